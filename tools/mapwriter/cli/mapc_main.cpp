// vrn_mapc [--render <zone source> --techsets <folder>] <source.map>
// <out.d3dbsp> [<out.ff>]: builds a compiled map file from its plain-text
// description (see tools/mapwriter/mapwriter.h) and, with a third name, the
// map's zone: its collision map and world record under "maps/<name>.d3dbsp",
// <name> being the zone file's name without ".ff", and its path graph
// ("game_map_sp", under the same name). With --render the zone
// also holds what the zone source gives (the world materials with their
// technique set and images, compiled sets from the --techsets folder) and the
// level's render part over them.
#include <stdio.h>
#include <string.h>

#include <string>

#include "tools/mapwriter/mapwriter.h"
#include "tools/tool_files.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
const char kUsage[] = "usage: vrn_mapc [--render <zone source> --techsets <folder>] <source.map> <out.d3dbsp> [<out.ff>]\n"
                      "  compiles a map description into a compiled map and, given <out.ff>, the map's zone\n"
                      "  (with --render, its drawn world over the zone source's materials)\n";

const char *g_renderSource;

bool WriteWhole(const char *path, const std::vector<uint8_t> &bytes)
{
    std::string error;
    if (toolfiles::WriteWhole(path, std::string(bytes.begin(), bytes.end()), &error))
        return true;
    fprintf(stderr, "vrn_mapc: %s\n", error.c_str());
    return false;
}

std::string ZoneMapName(const std::string &zonePath)
{
    size_t slash = zonePath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? zonePath : zonePath.substr(slash + 1);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ff") == 0)
        name.resize(name.size() - 3);
    return name;
}

bool BuildZone(const mapwriter::MapSource &source, const char *zonePath)
{
    const std::string assetName = "maps/" + ZoneMapName(zonePath) + ".d3dbsp";
    ZwZone *zone = ZW_CreateZone();
    mapwriter::AddWorldToZone(
        zone, ZW_TYPE_COL_MAP_MP,
        mapwriter::CompileClipMap(mapwriter::BuildWorld(source.world), source.modelBoxes, assetName),
        mapwriter::CompileWorldRecord(source.record, source.version), assetName);
    mapwriter::AddPathGraphToZone(zone, source.pathGraph, assetName);
    std::vector<uint8_t> bytes;
    std::string error;
    bool built = true;
    if (g_renderSource)
        built = ZW_ReadSource(zone, g_renderSource, nullptr, &error) &&
                mapwriter::AddRenderWorldToZone(zone, mapwriter::BuildRenderWorld(source.world), assetName, &error);
    built = built && ZW_WriteZone(zone, &bytes, &error);
    ZW_DestroyZone(zone);
    if (!built)
    {
        fprintf(stderr, "vrn_mapc: %s: %s\n", zonePath, error.c_str());
        return false;
    }
    return WriteWhole(zonePath, bytes);
}
}   // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    while (argc >= 3 && (strcmp(argv[1], "--render") == 0 || strcmp(argv[1], "--techsets") == 0))
    {
        if (strcmp(argv[1], "--render") == 0)
            g_renderSource = argv[2];
        else
            ZW_SetCompiledTechSetFolder(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 && argc != 4)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string text, error;
    if (!toolfiles::ReadWhole(argv[1], &text, &error, "the map source"))
    {
        fprintf(stderr, "vrn_mapc: %s\n", error.c_str());
        return 1;
    }
    mapwriter::MapSource source;
    if (!mapwriter::ParseMapSource(text, &source, &error))
    {
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteWhole(argv[2], mapwriter::BuildMapFile(source)))
        return 1;
    if (argc == 4 && !BuildZone(source, argv[3]))
    {
        // Both or neither: the map without its zone would not load as a level.
        remove(argv[2]);
        return 1;
    }
    return 0;
}
