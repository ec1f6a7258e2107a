// vrn_mapc <source.map> <out.d3dbsp> [<out.ff>]: builds a compiled map file
// from its plain-text description (see tools/mapwriter/mapwriter.h) and, with
// a third name, the map's zone: its collision map and world record under
// "maps/<name>.d3dbsp", <name> being the zone file's name without ".ff".
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/mapwriter/mapwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
// Written beside the target and renamed, so a failed build leaves no half file.
bool WriteWhole(const char *path, const std::vector<uint8_t> &bytes)
{
    std::string temporary = std::string(path) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
        if (!out)
        {
            fprintf(stderr, "vrn_mapc: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    std::remove(path);
    if (std::rename(temporary.c_str(), path) != 0)
    {
        fprintf(stderr, "vrn_mapc: cannot write %s\n", path);
        return false;
    }
    return true;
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
    std::vector<uint8_t> bytes;
    std::string error;
    bool built = ZW_WriteZone(zone, &bytes, &error);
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
    if (argc != 3 && argc != 4)
    {
        fprintf(stderr, "usage: vrn_mapc <source.map> <out.d3dbsp> [<out.ff>]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "vrn_mapc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    mapwriter::MapSource source;
    std::string error;
    if (!mapwriter::ParseMapSource(text.str(), &source, &error))
    {
        fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteWhole(argv[2], mapwriter::BuildMapFile(source)))
        return 1;
    if (argc == 4 && !BuildZone(source, argv[3]))
        return 1;
    return 0;
}
