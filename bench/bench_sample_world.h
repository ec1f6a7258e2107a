// The collision world the benchmarks that move entities share: the map
// writer's sample world inside a box of the given half size on x and y,
// built as a map file and loaded as the map "bench".
#pragma once

#include <stdint.h>

#include <vector>

#include "collision/cm_bspfile.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "tools/mapwriter/mapwriter.h"

namespace benchworld
{
// The map file stays in *mapFile: the loaded map reads from it.
inline void LoadSampleWorld(float half, std::vector<uint8_t> *mapFile)
{
    mapwriter::World world = mapwriter::SampleWorld();
    world.models[0] = {{-half + 1, -half + 1, -511}, {half - 1, half - 1, 511}, 0, 0, 0, 2};
    *mapFile = mapwriter::BuildDirectory(22, mapwriter::WorldLumps(world, 22));
    Com_AdoptBsp("maps/bench.d3dbsp", mapFile->data(), (uint32_t)mapFile->size(), false);
    int checksum;
    CM_LoadMap("bench", &checksum);
    CM_LinkWorld();
}
}   // namespace benchworld
