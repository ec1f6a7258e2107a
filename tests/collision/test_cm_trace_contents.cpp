// A trace that starts in a volume and leaves it takes contents and surface
// from the brush it hits, in whichever order the leaf lists the two.
#include "tests/collision/cm_trace_worlds.h"

using namespace cmtest;

namespace
{
const int SOLID = 1, WATER = 0x20;

enum
{
    WALL_MAT,
    WATER_MAT,
};

mw::WorldLayout WaterAndWall(bool wallFirst)
{
    mw::WorldLayout layout;
    layout.materials = {{"wall", 0x10, SOLID}, {"water", 0, WATER}};
    mw::Brush water = Box(0, -50, 0, 100, 50, 64, WATER_MAT);
    mw::Brush wall = Box(150, -50, 0, 166, 50, 64, WALL_MAT);
    layout.brushes.push_back(wallFirst ? wall : water);
    layout.brushes.push_back(wallFirst ? water : wall);
    layout.leafBrushes = 8;
    return layout;
}

TEST_F(TraceTest, ContentsComeFromTheBrushThatSetTheFraction)
{
    for (bool wallFirst : {true, false})
    {
        SCOPED_TRACE(wallFirst ? "wall listed first" : "water listed first");
        Load(WaterAndWall(wallFirst));
        // Out of the water into the wall.
        TraceResult r = Fresh();
        CM_BoxTrace(&r, V(50, 0, 32), V(200, 0, 32), V(0, 0, 0), V(0, 0, 0), 0, SOLID | WATER);
        EXPECT_NEAR(r.fraction, (100 - 0.125f) / 150, 1e-4f);
        EXPECT_EQ(r.startsolid, 1);
        EXPECT_EQ(r.allsolid, 0);
        EXPECT_EQ(r.contents, SOLID);
        EXPECT_EQ(r.surfaceFlags, 0x10);
        // Wholly inside the water: the all-solid brush gives the contents.
        r = Fresh();
        CM_BoxTrace(&r, V(20, 0, 32), V(80, 0, 32), V(0, 0, 0), V(0, 0, 0), 0, SOLID | WATER);
        EXPECT_EQ(r.allsolid, 1);
        EXPECT_EQ(r.contents, WATER);
        EXPECT_EQ(r.surfaceFlags, 0);
        // Out of the water into nothing: nothing was hit.
        r = Fresh();
        CM_BoxTrace(&r, V(50, 0, 32), V(50, 0, 100), V(0, 0, 0), V(0, 0, 0), 0, SOLID | WATER);
        EXPECT_EQ(r.fraction, 1.0f);
        EXPECT_EQ(r.startsolid, 1);
        EXPECT_EQ(r.contents, 0);
        TearDown();
        SetUp();
    }
}
} // namespace
