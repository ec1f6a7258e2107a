// Point contents of the temporary box, the model every entity without a
// brush model is traced as: its own bounds and contents, per thread.
#include "tests/collision/cm_trace_worlds.h"

#include <thread>

using namespace cmtest;

namespace
{
const int WATER = 0x20, SLIME = 0x4;

struct BoxPoint
{
    Vec3 point;
    int contents;
};

void ExpectContents(ClipHandle box, const BoxPoint *points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(::testing::Message() << points[i].point.x << " " << points[i].point.y << " " << points[i].point.z);
        EXPECT_EQ(CM_PointContents(points[i].point, box), points[i].contents);
    }
}

TEST_F(TraceTest, TemporaryBoxHasPointContentsOfItsOwnThread)
{
    Load(RoomLayout());
    ClipHandle box = CM_TempBoxModel(V(-10, -10, -20), V(10, 10, 20), WATER);
    const BoxPoint mine[] = {
        {{0, 0, 0}, WATER}, {{10, 0, 0}, WATER},   // a point on a face counts
        {{0, 0, -20}, WATER}, {{10.5f, 0, 0}, 0}, {{0, 0, 21}, 0}, {{55, 55, 55}, 0},
    };
    ExpectContents(box, mine, 6);
    // Placed at an entity's origin and turned.
    EXPECT_EQ(CM_TransformedPointContents(V(105, 0, 0), box, V(100, 0, 0), V(0, 0, 0)), WATER);
    // Rolled 90 degrees the box is long on y, not on z.
    EXPECT_EQ(CM_TransformedPointContents(V(100, 15, 100), box, V(100, 0, 100), V(0, 0, 90)), WATER);
    EXPECT_EQ(CM_TransformedPointContents(V(100, 0, 115), box, V(100, 0, 100), V(0, 0, 90)), 0);
    EXPECT_EQ(CM_TransformedPointContents(V(100, 0, 115), box, V(100, 0, 100), V(0, 0, 0)), WATER);

    // Any other handle past the inline models reads as the same box.
    EXPECT_EQ(CM_PointContents(V(0, 0, 0), 5000), WATER);
    TraceResult viaBox = Fresh(), viaOther = Fresh();
    CM_BoxTrace(&viaBox, V(-50, 0, 0), V(50, 0, 0), V(0, 0, 0), V(0, 0, 0), box, WATER);
    CM_BoxTrace(&viaOther, V(-50, 0, 0), V(50, 0, 0), V(0, 0, 0), V(0, 0, 0), 5000, WATER);
    EXPECT_LT(viaBox.fraction, 1.0f);
    EXPECT_EQ(viaOther.fraction, viaBox.fraction);
    EXPECT_EQ(CM_BoxSightTrace(0, V(-50, 0, 0), V(50, 0, 0), V(0, 0, 0), V(0, 0, 0), 5000, WATER), 1);

    // Another thread's box is its own and leaves this one alone.
    ASSERT_NE(CM_GetTraceThreadContext(1), nullptr);
    std::thread other([] {
        CM_SetTraceThreadSlot(1);
        ClipHandle theirs = CM_TempBoxModel(V(50, 50, 50), V(60, 60, 60), SLIME);
        const BoxPoint points[] = {{{55, 55, 55}, SLIME}, {{0, 0, 0}, 0}};
        ExpectContents(theirs, points, 2);
    });
    other.join();
    ExpectContents(box, mine, 6);
}
} // namespace
