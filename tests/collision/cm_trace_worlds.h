// Worlds the trace tests share: a room of brushes (floor, block, ramp,
// slopes of normal z 0.7 and 0.69, a water volume, a door model) and a
// terrain world of flat triangle patches with walkable edge bits and a
// border.
#pragma once

#include <math.h>

#include "tests/collision/cm_test_support.h"

namespace cmtest
{
namespace mw = mapwriter;

enum RoomMaterial
{
    MAT_FLOOR,      // surface 0x10
    MAT_RAMP,       // surface 0x20
    MAT_SLOPE,      // surface 0x40
    MAT_WATER,      // contents 0x20
    MAT_DOOR,       // surface 0x80
    MAT_CLIP,       // contents 0x10000
};

enum RoomBrush
{
    BRUSH_FLOOR,
    BRUSH_BLOCK,
    BRUSH_RAMP,
    BRUSH_SLOPE70,
    BRUSH_SLOPE69,
    BRUSH_WATER,
};

inline mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material)
{
    return mw::BoxBrush(x0, y0, z0, x1, y1, z1, material);
}

// A box whose top is cut by a slope falling towards -x: normal (-sqrt(1 - z^2), 0, z) through (x0, 0, z0).
inline mw::Brush SlopedBox(mw::WorldLayout &layout, float x0, float y0, float z0, float x1, float y1, float z1,
                           float normalZ, int16_t material)
{
    mw::Brush b = Box(x0, y0, z0, x1, y1, z1, material);
    float n[3] = {-sqrtf(1.0f - normalZ * normalZ), 0.0f, normalZ};
    mw::AddSide(layout, b, n, n[0] * x0 + n[2] * z0, (uint32_t)material);
    return b;
}

inline mw::WorldLayout RoomLayout()
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1},   {"ramp", 0x20, 1},      {"slope", 0x40, 1},
                      {"water", 0, 0x20},   {"door", 0x80, 1},      {"clip", 0, 0x10000}};
    layout.brushes.push_back(Box(-512, -512, -16, 512, 512, 0, MAT_FLOOR));
    layout.brushes.push_back(Box(100, -32, 0, 164, 32, 64, MAT_FLOOR));
    // 45 degrees: the surface runs from (-200, 0) to (-100, 100) in x and z.
    layout.brushes.push_back(SlopedBox(layout, -200, -64, 0, -100, 64, 100, 0.70710678f, MAT_RAMP));
    layout.brushes.push_back(SlopedBox(layout, -200, 200, 0, -100, 300, 100, 0.7f, MAT_SLOPE));
    layout.brushes.push_back(SlopedBox(layout, -200, 350, 0, -100, 450, 100, 0.69f, MAT_SLOPE));
    layout.brushes.push_back(Box(300, 300, 0, 400, 400, 64, MAT_WATER));
    layout.models.push_back({Box(-8, -64, 0, 8, 64, 96, MAT_DOOR)});
    layout.leafBrushes = 1;
    return layout;
}

enum TerrainMaterial
{
    TMAT_GROUND,   // surface 0x100
    TMAT_WATER,    // contents 0x21: water counts as one-sided even when rays are double-sided
};

// A flat square patch at height z over [x0, x0 + 100] x [y0, y0 + 100], two
// triangles facing up: (0,0) (100,100) (100,0) and (0,0) (0,100) (100,100).
inline mw::Patch FlatPatch(float x0, float y0, float z, uint16_t material)
{
    mw::Patch p;
    p.material = material;
    p.verts = {x0, y0, z, x0 + 100, y0 + 100, z, x0 + 100, y0, z, x0, y0 + 100, z};
    p.tris = {0, 1, 2, 0, 3, 1};
    return p;
}

// Patch 0 at the origin (edge bits chosen by the caller), patch 1 one-sided
// water at x 300, patch 2 ground at x 600 with a border along its x = 700 side.
inline mw::WorldLayout TerrainLayout(const std::vector<uint8_t> &walkableEdges)
{
    mw::WorldLayout layout;
    layout.materials = {{"ground", 0x100, 1}, {"water", 0x200, 0x21}};
    mw::Patch ground = FlatPatch(0, 0, 0, TMAT_GROUND);
    ground.walkableEdges = walkableEdges;
    layout.patches.push_back(ground);
    layout.patches.push_back(FlatPatch(300, 0, 0, TMAT_WATER));
    mw::Patch bordered = FlatPatch(600, 0, 0, TMAT_GROUND);
    // The vertical plane x = 700 facing +x, over y 0..100 (sigma -100..0 along (0, -1)), at height 0.
    bordered.borders = {1, 0, 700, 0, 0, -100, 100};
    layout.patches.push_back(bordered);
    return layout;
}

inline Vec3 V(float x, float y, float z)
{
    return Vec3{x, y, z};
}

inline TraceResult Fresh()
{
    TraceResult r;
    CM_ClearTraceResult(&r);
    return r;
}

// Fixture: loads a generated world; the double-sided switch is reset after.
class TraceTest : public CollisionTest
{
protected:
    void TearDown() override
    {
        if (const Dvar *d = Dvar_FindVar("doublesided_raycasts"))
            Dvar_SetBool(d, false);
        CollisionTest::TearDown();
    }
    void Load(const mw::World &world)
    {
        Raised raised = LoadClipMap(mw::WorldMapFile(world));
        ASSERT_EQ(raised.code, -1) << raised.message;
    }
    void Load(const mw::WorldLayout &layout) { Load(mw::BuildWorld(layout)); }
};
} // namespace cmtest
