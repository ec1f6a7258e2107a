// A turned brush model reports walkable from the normal in the world.
#include "tests/collision/cm_trace_worlds.h"

using namespace cmtest;

namespace
{
const int SOLID = 1;

struct TurnedCase
{
    const char *name;
    Vec3 angles;
    Vec3 start, end;   // relative to the model's origin
    float normalZ;
    int walkable;
};

TEST_F(TraceTest, TurnedModelIsWalkableByItsNormalInTheWorld)
{
    Load(RoomLayout());
    const Vec3 origin = {500, 0, 200};
    // The door is 16 thick in its own x, 128 wide in y and 96 tall in z.
    const TurnedCase cases[] = {
        // Pitched 90: the door lies flat, its local -x face up.
        {"pitched door from above", {90, 0, 0}, {48, 0, 300}, {48, 0, -300}, 1.0f, 1},
        // Rolled 90: its local top faces sideways.
        {"rolled door from one side", {0, 0, 90}, {0, -300, 48}, {0, 300, 48}, 0.0f, 0},
        {"rolled door from the other side", {0, 0, 90}, {0, 300, 48}, {0, -300, 48}, 0.0f, 0},
        {"upright door from above", {0, 0, 0}, {0, 0, 300}, {0, 0, 48}, 1.0f, 1},
    };
    for (const TurnedCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        TraceResult r = Fresh();
        CM_TransformedBoxTrace(&r, Vec3Add(origin, c.start), Vec3Add(origin, c.end), V(0, 0, 0), V(0, 0, 0), 1,
                               SOLID, origin, c.angles);
        ASSERT_LT(r.fraction, 1.0f);
        EXPECT_EQ(r.startsolid, 0);
        EXPECT_NEAR(fabsf(r.normal.z), c.normalZ, 1e-4f);
        EXPECT_EQ(r.walkable, c.walkable);
    }
}
} // namespace
