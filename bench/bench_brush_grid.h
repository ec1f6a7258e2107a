// The trace benchmarks' world: a square grid of boxes of random sizes, one
// to a cell, a third of them with a sloped top so that side planes are
// traced too; and the one seeded generator they draw it and their traces
// from (a linear congruential step a draw).
#pragma once

#include <math.h>
#include <stdint.h>

#include "tools/mapwriter/mapwriter.h"

constexpr float BENCH_GRID_SPACING = 96.0f;   // one brush per cell of this size

inline float BenchGridRandom(uint32_t *seed, float lo, float hi)
{
    *seed = *seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * (float)(*seed >> 8) / 16777216.0f;
}

// The world of that many brushes, and the side of the square it covers.
inline mapwriter::World BenchBrushGrid(int brushes, float *side)
{
    mapwriter::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}, {"slope", 0x20, 1}};
    const float spacing = BENCH_GRID_SPACING;
    int perRow = (int)ceilf(sqrtf((float)brushes));
    *side = perRow * spacing;
    uint32_t seed = 7;
    for (int i = 0; i < brushes; ++i)
    {
        float x = (i % perRow) * spacing, y = (i / perRow) * spacing;
        float w = BenchGridRandom(&seed, 16, 56), d = BenchGridRandom(&seed, 16, 56);
        float h = BenchGridRandom(&seed, 24, 160);
        float ox = BenchGridRandom(&seed, 0, spacing - w), oy = BenchGridRandom(&seed, 0, spacing - d);
        float mins[3] = {x + ox, y + oy, 0}, maxs[3] = {x + ox + w, y + oy + d, h};
        mapwriter::Brush b = mapwriter::BoxBrush(mins, maxs, 0);
        if (i % 3 == 0)
        {
            const float n[3] = {-0.5f, 0.0f, 0.8660254f};
            mapwriter::AddSide(layout, b, n, n[0] * mins[0] + n[2] * (h * 0.5f), 1);
        }
        layout.brushes.push_back(b);
    }
    layout.leafBrushes = 4;
    return mapwriter::BuildWorld(layout);
}
