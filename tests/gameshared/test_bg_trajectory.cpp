// Trajectories: positions and velocities per type and time, the errors of
// unknown types, and the sendable range.
#include <gtest/gtest.h>

#include <string>

#include "gameshared/gameshared.h"
#include "tests/support/test_errors.h"

namespace
{
// A start other than 0 shows up code that uses the absolute time instead of the time since the
// start: at 1500 only 500 ms have passed.
constexpr int kStart = 1000;
constexpr int kDuration = 500;

// The three base values differ, so a mixed-up axis gives a wrong number. Everything not set here
// is zero from the initialiser.
Trajectory Make(int type, float dx, float dy, float dz, int duration = kDuration)
{
    Trajectory tr = {};
    tr.trType = type;
    tr.trTime = kStart;
    tr.trDuration = duration;
    tr.trBase[0] = 10.0f;
    tr.trBase[1] = 20.0f;
    tr.trBase[2] = 30.0f;
    tr.trDelta[0] = dx;
    tr.trDelta[1] = dy;
    tr.trDelta[2] = dz;
    return tr;
}

// The same row serves both tables: expected is a position in the first test and a velocity in the
// second.
struct Case
{
    const char *what;
    int type;
    float delta[3];
    int duration;
    int time;
    float expected[3];
};

// Taking expected as a reference to an array lets the compiler insist on exactly three elements;
// the tolerance covers rounding in the sine and the squares.
void ExpectNear(const float (&expected)[3], const float *actual, const char *what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-3f) << what << " [" << i << "]";
}
}   // namespace

TEST(BgTrajectoryTest, PositionsByTypeAndTime)
{
    // Delta is in units per second, so linear at 1500 is 10 + 100 x 0.5 = 60. Gravity is 800:
    // after one second z is 30 + 200 - 400 = -170. Accelerate reaches delta at the end of its
    // duration, a rate of 100 / 0.5 = 200: midway it has moved 0.5 x 200 x 0.25 x 0.25 = 6.25.
    // Decelerate covers 100 x 0.25 - 6.25 = 18.75 in the same time, and both have moved 25 at the
    // end.
    const Case cases[] = {
        {"stationary", TR_STATIONARY, {100, 0, 0}, kDuration, 1500, {10, 20, 30}},
        {"interpolated", TR_INTERPOLATE, {100, 0, 0}, kDuration, 1500, {10, 20, 30}},
        {"linear", TR_LINEAR, {100, 0, 0}, kDuration, 1500, {60, 20, 30}},
        {"linear before its start goes back", TR_LINEAR, {100, 0, 0}, kDuration, 500, {-40, 20, 30}},
        {"linear to a stop before its start", TR_LINEAR_STOP, {100, 0, 0}, kDuration, 500, {10, 20, 30}},
        {"linear to a stop midway", TR_LINEAR_STOP, {100, 0, 0}, kDuration, 1250, {35, 20, 30}},
        {"linear to a stop after its end", TR_LINEAR_STOP, {100, 0, 0}, kDuration, 9000, {60, 20, 30}},
        {"sine at a quarter period", TR_SINE, {100, 0, 0}, 1000, 1250, {110, 20, 30}},
        {"sine at three quarters", TR_SINE, {100, 0, 0}, 1000, 1750, {-90, 20, 30}},
        {"gravity after a second", TR_GRAVITY, {100, 0, 200}, kDuration, 2000, {110, 20, -170}},
        {"accelerate midway", TR_ACCELERATE, {100, 0, 0}, kDuration, 1250, {16.25f, 20, 30}},
        {"accelerate after its end", TR_ACCELERATE, {100, 0, 0}, kDuration, 5000, {35, 20, 30}},
        {"decelerate midway", TR_DECELERATE, {100, 0, 0}, kDuration, 1250, {28.75f, 20, 30}},
        {"decelerate after its end", TR_DECELERATE, {100, 0, 0}, kDuration, 5000, {35, 20, 30}},
        {"type 8 as stationary", 8, {100, 0, 0}, kDuration, 1500, {10, 20, 30}},
        {"type 9 as linear", 9, {100, 0, 0}, kDuration, 1500, {60, 20, 30}},
        {"type 10 as linear", 10, {100, 0, 0}, kDuration, 1500, {60, 20, 30}},
        {"type 11 as gravity", 11, {100, 0, 200}, kDuration, 2000, {110, 20, -170}},
        {"type 12 as stationary", 12, {100, 0, 0}, kDuration, 1500, {10, 20, 30}},
    };
    for (const Case &c : cases)
    {
        const Trajectory tr = Make(c.type, c.delta[0], c.delta[1], c.delta[2], c.duration);
        // No row expects -1 in any element, so an output left unwritten fails, even for types that
        // return the base unchanged.
        float out[3] = {-1, -1, -1};
        BG_EvaluateTrajectory(&tr, c.time, out);
        ExpectNear(c.expected, out, c.what);
    }
}

// The velocities are kept as the client game has always read them: the sine
// without its phase rate, accelerate as delta times dt squared.
TEST(BgTrajectoryTest, VelocitiesByTypeAndTime)
{
    // The end itself still counts as moving: 1500 gives the full velocity and 1501 gives zero. The
    // sine is 0.5 x 100 x cos of the phase, so 50 at the start and -50 half a period later.
    // Gravity takes 800 a second off z: 200 - 800 = -600. Accelerate midway is 100 x 0.25 x 0.25 =
    // 6.25.
    const Case cases[] = {
        {"stationary", TR_STATIONARY, {100, 0, 0}, kDuration, 1500, {0, 0, 0}},
        {"interpolated", TR_INTERPOLATE, {100, 0, 0}, kDuration, 1500, {0, 0, 0}},
        {"linear", TR_LINEAR, {100, 5, 0}, kDuration, 1500, {100, 5, 0}},
        {"linear to a stop at its end", TR_LINEAR_STOP, {100, 0, 0}, kDuration, 1500, {100, 0, 0}},
        {"linear to a stop after its end", TR_LINEAR_STOP, {100, 0, 0}, kDuration, 1501, {0, 0, 0}},
        {"sine at its start: half the amplitude", TR_SINE, {100, 0, 0}, 1000, 1000, {50, 0, 0}},
        {"sine at half a period", TR_SINE, {100, 0, 0}, 1000, 1500, {-50, 0, 0}},
        {"gravity after a second", TR_GRAVITY, {100, 0, 200}, kDuration, 2000, {100, 0, -600}},
        {"accelerate midway", TR_ACCELERATE, {100, 0, 0}, kDuration, 1250, {6.25f, 0, 0}},
        {"accelerate after its end", TR_ACCELERATE, {100, 0, 0}, kDuration, 1501, {0, 0, 0}},
        {"decelerate midway", TR_DECELERATE, {100, 0, 0}, kDuration, 1250, {25, 0, 0}},
        {"decelerate after its end", TR_DECELERATE, {100, 0, 0}, kDuration, 1501, {0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        const Trajectory tr = Make(c.type, c.delta[0], c.delta[1], c.delta[2], c.duration);
        float out[3] = {-1, -1, -1};
        BG_EvaluateTrajectoryDelta(&tr, c.time, out);
        ExpectNear(c.expected, out, c.what);
    }
}

TEST(BgTrajectoryTest, UnknownTypesAreErrors)
{
    // 13 is the first number past the last type with a position; -1 shows that negative types are
    // caught too and printed with their sign.
    for (int type : {13, 99, -1})
    {
        const Trajectory tr = Make(type, 1, 2, 3);
        float out[3];
        // RaiseOf runs the call and hands back the code and text of the error it raised, so the
        // test goes on after a drop. The output is not looked at.
        const testerrors::Raised raised = testerrors::RaiseOf([&] { BG_EvaluateTrajectory(&tr, 1500, out); });
        EXPECT_EQ(ERR_DROP, raised.code) << type;
        EXPECT_NE(std::string::npos,
                  raised.message.find("BG_EvaluateTrajectory: unknown trType: " + std::to_string(type)))
            << raised.message;
    }
    // Types 8 to 12 have positions but no velocity.
    for (int type : {8, 9, 10, 11, 12, 13})
    {
        const Trajectory tr = Make(type, 1, 2, 3);
        float out[3];
        const testerrors::Raised raised = testerrors::RaiseOf([&] { BG_EvaluateTrajectoryDelta(&tr, 1500, out); });
        EXPECT_EQ(ERR_DROP, raised.code) << type;
        EXPECT_NE(std::string::npos,
                  raised.message.find("BG_EvaluateTrajectoryDelta: unknown trType: " + std::to_string(type)))
            << raised.message;
    }
}

TEST(BgTrajectoryTest, SendableRangeEndsAtWholeUnits)
{
    struct RangeCase
    {
        float centre[3];
        float point[3];
        bool inRange;
    };
    // The limit applies to the offset from the centre: 131072 along x and y, but half of that,
    // 65536, along z. In the row with a centre, 132072 - 1000 = 131072, -132072 + 1000 = -131072
    // and 66036 - 500 = 65536 all lie exactly on it. 3e9 does not fit a 32-bit integer and must
    // still come out as too far.
    const RangeCase cases[] = {
        {{0, 0, 0}, {131072, 0, 0}, true},
        {{0, 0, 0}, {131073, 0, 0}, false},
        {{0, 0, 0}, {131072.9f, 0, 0}, true},   // truncated to 131072
        {{0, 0, 0}, {-131072, 0, 0}, true},
        {{0, 0, 0}, {-131073, 0, 0}, false},
        {{0, 0, 0}, {0, 131073, 0}, false},
        {{0, 0, 0}, {0, 0, 65536}, true},
        {{0, 0, 0}, {0, 0, 65537}, false},
        {{0, 0, 0}, {0, 0, -65537}, false},
        {{1000, -1000, 500}, {132072, -132072, 66036}, true},
        {{0, 0, 0}, {3e9f, 0, 0}, false},
    };
    for (const RangeCase &c : cases)
        EXPECT_EQ(c.inRange, BG_IsPointInSendableRange(c.centre, c.point))
            << c.point[0] << " " << c.point[1] << " " << c.point[2];
}
