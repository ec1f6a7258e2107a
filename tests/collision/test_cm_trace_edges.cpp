// Traces at their edges: a box cut by a side plane of axial normal, where
// every sum is exact (a point on that side is inside, as on the box's own
// faces, and a sweep that reaches the box's face at the very fraction at
// which it leaves the side plane touches the brush at one point only and is
// no hit), and model handles just past the inline models.
#include "tests/collision/cm_trace_worlds.h"

using namespace cmtest;

namespace
{
// The box [0, 10]^3 with the side y <= 5.
mw::WorldLayout CutBoxLayout()
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}};
    mw::Brush box = Box(0, 0, 0, 10, 10, 10, 0);
    const float normal[3] = {0, 1, 0};
    mw::AddSide(layout, box, normal, 5, 0);
    layout.brushes.push_back(box);
    return layout;
}

TEST_F(TraceTest, ASidePlaneHoldsThePointsOnItAndAGrazeAtItsEdgeIsNoHit)
{
    Load(CutBoxLayout());
    EXPECT_EQ(CM_PointContents(V(5, 5, 5), 0), 1);
    EXPECT_EQ(CM_PointContents(V(5, 4.99f, 5), 0), 1);
    EXPECT_EQ(CM_PointContents(V(5, 5.01f, 5), 0), 0);

    const Vec3 none = V(0, 0, 0);
    struct Case
    {
        const char *what;
        Vec3 start, end;
        float fraction;
    } cases[] = {
        // x = 0 less the surface epsilon is reached at 8 / 16; y = 5 is left at 1 / 2.
        {"graze", V(-8.125f, 4, 5), V(7.875f, 6, 5), 1.0f},
        // Half a unit lower, y = 5 is left at 3 / 4: the face is hit.
        {"cut", V(-8.125f, 3.5f, 5), V(7.875f, 5.5f, 5), 0.5f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TraceResult r = Fresh();
        CM_BoxTrace(&r, c.start, c.end, none, none, 0, 1);
        EXPECT_EQ(r.fraction, c.fraction);
        EXPECT_EQ(r.startsolid, 0);
    }
}

// Handles past the inline models, whichever, are the calling thread's
// temporary box: a capsule, which the corner of a box of its bounds would
// strike and it does not.
TEST_F(TraceTest, AnyHandlePastTheInlineModelsIsTheTemporaryCapsule)
{
    Load(RoomLayout());
    ASSERT_EQ(cm_clipMap.numSubModels, 2);
    CM_TempBoxModel(V(-16, -16, -16), V(16, 16, 48), 1);
    const Vec3 sphereMins = V(-8, -8, -8), sphereMaxs = V(8, 8, 8);
    for (ClipHandle handle : {(ClipHandle)CM_TEMP_BOX_HANDLE, (ClipHandle)2, (ClipHandle)7})
    {
        SCOPED_TRACE(handle);
        TraceResult corner = Fresh();
        CM_BoxTrace(&corner, V(30, 30, 60), V(30, 30, -20), sphereMins, sphereMaxs, handle, 1);
        EXPECT_EQ(corner.fraction, 1.0f);
        TraceResult top = Fresh();
        CM_BoxTrace(&top, V(0, 0, 100), V(0, 0, 0), sphereMins, sphereMaxs, handle, 1);
        EXPECT_NEAR(top.fraction, 0.44f - 0.125f * 68 / 6800, 1e-5f);
    }
}
} // namespace
