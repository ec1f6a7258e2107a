// The walled arena that the missile benchmarks fly over: a wooden floor
// (top at z 0) size units square from the origin, walls 512 high round it
// and nine pillars 64 across and 256 high at its quarter points.
#pragma once

#include <stdint.h>

#include <vector>

#include "gameshared/gameshared.h"
#include "tools/mapwriter/mapwriter.h"

namespace benchgame
{
inline mapwriter::Brush ArenaBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mapwriter::BoxBrush(mins, maxs, 0);
}

inline std::vector<uint8_t> ArenaMap(float size)
{
    mapwriter::WorldLayout layout;
    layout.materials = {{"wood", (uint32_t)SURF_TYPE_WOOD << 20, 1}};
    layout.brushes.push_back(ArenaBox(-64, -64, -32, size + 64, size + 64, 0));
    layout.brushes.push_back(ArenaBox(-64, -64, 0, 0, size + 64, 512));
    layout.brushes.push_back(ArenaBox(size, -64, 0, size + 64, size + 64, 512));
    layout.brushes.push_back(ArenaBox(0, -64, 0, size, 0, 512));
    layout.brushes.push_back(ArenaBox(0, size, 0, size, size + 64, 512));
    for (int i = 1; i < 4; ++i)
        for (int j = 1; j < 4; ++j)
        {
            const float cx = size * (float)i / 4.0f, cy = size * (float)j / 4.0f;
            layout.brushes.push_back(ArenaBox(cx - 32, cy - 32, 0, cx + 32, cy + 32, 256));
        }
    return mapwriter::WorldMapFile(mapwriter::BuildWorld(layout));
}
}   // namespace benchgame
