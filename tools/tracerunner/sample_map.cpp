// Writes the trace runner's sample map: a floor, a block, a 45-degree ramp,
// a water volume, a door model and a terrain patch with a border, with the
// two primary lights every level has. With "--damaged-lights" the light lump
// is cut short of a whole record, which the runner must refuse.
//
//   tracerunner_samplemap <output file> [--damaged-lights]
#include <stdio.h>

#include <string>

#include "tools/mapwriter/mapwriter.h"
#include "tools/tool_files.h"

namespace mw = mapwriter;

namespace
{
const char kUsage[] = "usage: tracerunner_samplemap <output file> [--damaged-lights]\n"
                      "  writes the trace runner's sample map; --damaged-lights cuts its light lump short\n";

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material)
{
    float mins[3] = {x0, y0, z0}, maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, material);
}
} // namespace

int main(int argc, char **argv)
{
    if (toolfiles::AsksForHelp(argc, argv))
    {
        fputs(kUsage, stdout);
        return 0;
    }
    bool damaged = argc == 3 && std::string(argv[2]) == "--damaged-lights";
    if ((argc != 2 && !damaged) || argv[1][0] == '-')
    {
        fputs(kUsage, stderr);
        return 2;
    }
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}, {"ramp", 0x20, 1}, {"water", 0, 0x20}, {"door", 0x80, 1},
                      {"ground", 0x100, 1}};
    layout.brushes.push_back(Box(-512, -512, -16, 512, 512, 0, 0));
    layout.brushes.push_back(Box(100, -32, 0, 164, 32, 64, 0));
    mw::Brush ramp = Box(-200, -64, 0, -100, 64, 100, 1);
    const float slope[3] = {-0.70710678f, 0, 0.70710678f};
    mw::AddSide(layout, ramp, slope, 141.421356f, 1);
    layout.brushes.push_back(ramp);
    layout.brushes.push_back(Box(300, 300, 0, 400, 400, 64, 2));
    layout.models.push_back({Box(-8, -64, 0, 8, 64, 96, 3)});
    mw::Patch patch;
    patch.material = 4;
    patch.verts = {600, 0, 20, 700, 100, 20, 700, 0, 20, 600, 100, 20};
    patch.tris = {0, 1, 2, 0, 3, 1};
    patch.walkableEdges = {0, 0, 0, 0, 0, 1};
    patch.borders = {1, 0, 700, 20, 0, -100, 100};
    layout.patches.push_back(patch);
    layout.leafBrushes = 1;
    const uint32_t version = 22;
    std::vector<mw::Lump> lumps = mw::WorldLumps(mw::BuildWorld(layout), version);
    mw::WorldRecord record;
    record.lights.resize(2);
    record.lights[1].type = 1;
    for (mw::PrimaryLight &light : record.lights)
        light.rotationLimit = 1.0f;
    for (const mw::Lump &lump : mw::WorldRecordLumps(record, version))
    {
        lumps.push_back(lump);
        if (damaged && lumps.back().id == 43)
            lumps.back().bytes.pop_back();
    }
    std::vector<uint8_t> bytes = mw::BuildDirectory(version, lumps);
    std::string error;
    if (!toolfiles::WriteWhole(argv[1], std::string(bytes.begin(), bytes.end()), &error))
    {
        fprintf(stderr, "tracerunner_samplemap: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
