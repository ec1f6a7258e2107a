// A box narrower on y than on x and z: its capsule still reaches its radius
// on y, and the leaf and split culls must reach as far as the brush test, so
// an unrelated brush in the wall's leaf changes nothing.
#include "tests/collision/cm_trace_worlds.h"

using namespace cmtest;

namespace
{
const int SOLID = 1;

// A wall 10 units to the side of the path, alone in its leaf or with a brush
// far behind the path that widens the leaf's bounds over it.
mw::WorldLayout WallLayout(bool unrelated)
{
    mw::WorldLayout layout;
    layout.materials = {{"wall", 0x10, 1}};
    layout.brushes.push_back(Box(100, 10, 0, 116, 100, 64, 0));
    if (unrelated)
        layout.brushes.push_back(Box(-60, -100, 0, -40, -90, 64, 0));
    layout.leafBrushes = 8;
    return layout;
}

struct ReachCase
{
    const char *name;
    Vec3 mins, maxs;
    float fraction;   // 1: a miss
};

const ReachCase kCases[] = {
    // Radius 16 on x and y: the capsule overlaps the wall's y range.
    {"narrow on y", {-16, -4, -16}, {16, 4, 16}, (100 - 16 - 0.125f) / 200},
    // Radius 4: the capsule stays 6 units clear although the box is wide on y.
    {"narrow on x", {-4, -16, -16}, {4, 16, 16}, 1.0f},
};

TEST_F(TraceTest, BoxNarrowOnOneAxisGivesTheSameAnswerWhateverElseIsInTheLeaf)
{
    for (bool unrelated : {false, true})
    {
        Load(WallLayout(unrelated));
        for (const ReachCase &c : kCases)
        {
            SCOPED_TRACE(std::string(c.name) + (unrelated ? ", with an unrelated brush" : ", wall alone"));
            TraceResult r = Fresh();
            CM_BoxTrace(&r, V(0, 0, 32), V(200, 0, 32), c.mins, c.maxs, 0, SOLID);
            EXPECT_NEAR(r.fraction, c.fraction, 1e-4f);
            EXPECT_EQ(r.startsolid, 0);
            if (c.fraction < 1.0f)
            {
                EXPECT_NEAR(r.normal.x, -1.0f, 1e-4f);
                EXPECT_EQ(r.surfaceFlags, 0x10);
            }
            bool blocked = CM_BoxSightTrace(0, V(0, 0, 32), V(200, 0, 32), c.mins, c.maxs, 0, SOLID) != 0;
            EXPECT_EQ(blocked, c.fraction < 1.0f);
            // Standing in the wall's x range: inside exactly when the sweep hits.
            TraceResult in = Fresh();
            CM_BoxTrace(&in, V(108, 0, 32), V(108, 0, 32), c.mins, c.maxs, 0, SOLID);
            EXPECT_EQ(in.startsolid, c.fraction < 1.0f);
        }
        TearDown();
        SetUp();
    }
}
} // namespace
