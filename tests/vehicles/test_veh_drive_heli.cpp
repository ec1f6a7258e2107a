// Helicopter control: the stick's square onto the unit circle, dead zones
// and movement scaling, the altitude and yaw of the three control modes,
// flight towards the stick's speeds, soft collisions that brake to reach an
// obstacle after the look-ahead time, the predicted collision before the
// real one, the tilt reset, and a hover jitter that stays zero.
#include "tests/vehicles/veh_drive_fixture.h"

namespace
{
using vehdrive::DriveTest;
using vehdrive::g_notifies;

// The expected pairs fit scaling both axes by the larger one over their length: 100 and 30 are
// 0.787 and 0.236, length 0.822, so forward becomes 0.787 x 0.787 / 0.822 = 0.754.
TEST_F(DriveTest, StickBytesMapOntoTheCircleWithDeadZonesAndScaling)
{
    struct Case
    {
        int forward, strafe, altitude, yaw;
        bool scale;
        // Altitude 39 is expected as the plain 39 / 127, so a dead zone cuts small values to zero
        // without stretching what lies beyond it.
        HeliAxes expected;
    } cases[] = {
        {127, 127, 0, 0, false, {0.7071f, 0.7071f, 0, 0}},
        {127, 127, 0, 0, true, {0.7071f, 0.7071f, 0, 0}},
        {127, 51, 0, 0, false, {0.9285f, 0.3729f, 0, 0}},
        {127, 51, 0, 0, true, {0.9285f, 0.1659f, 0, 0}},
        {-127, 0, 0, 0, true, {-1, 0, 0, 0}},
        {-128, 0, 0, 0, true, {-1, 0, 0, 0}},                 // past the stick's range
        {100, 30, 0, 0, false, {0.7542f, 0, 0, 0}},            // strafe inside its dead zone
        {0, 0, 39, -37, true, {0, 0, 39 / 127.0f, 0}},         // 0.307 is outside, 0.291 inside
        {0, 0, 127, -128, true, {0, 0, 1, -1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.forward) + " " + std::to_string(c.strafe) + " " + std::to_string(c.altitude) +
                     " " + std::to_string(c.yaw) + (c.scale ? " scaled" : ""));
        // The dvar keeps its value from row to row, so each row sets it, even to false.
        Dvar_SetBoolByName("vehHelicopterScaleMovement", c.scale);
        const HeliAxes a = VEH_HelicopterStick(c.forward, c.strafe, c.altitude, c.yaw);
        EXPECT_NEAR(c.expected.forward, a.forward, 1e-3f);
        EXPECT_NEAR(c.expected.strafe, a.strafe, 1e-3f);
        EXPECT_NEAR(c.expected.altitude, a.altitude, 1e-3f);
        EXPECT_NEAR(c.expected.yaw, a.yaw, 1e-3f);
    }
}

// Mode 0 reads both values from the stick. Mode 1 takes yaw from the bumpers and mode 2 takes
// altitude from them; the stick axis they replace is ignored, and both bumpers together cancel to
// 0.
TEST_F(DriveTest, TheControlModesTakeAltitudeAndYawFromTheStickOrTheBumpers)
{
    const int both = VEH_DRIVE_BUMPER_LEFT | VEH_DRIVE_BUMPER_RIGHT;
    struct Case
    {
        int mode, buttons;
        int8_t stick0, stick1;
        int altitude, yaw;
    } cases[] = {
        {0, both, 40, -60, 40, -60},
        {1, VEH_DRIVE_BUMPER_RIGHT, 40, -60, 40, 127},
        {1, VEH_DRIVE_BUMPER_LEFT, 40, -60, 40, -127},
        {1, both, 40, -60, 40, 0},
        {2, VEH_DRIVE_BUMPER_LEFT, 40, -60, 127, -60},
        {2, VEH_DRIVE_BUMPER_RIGHT, 40, -60, -127, -60},
        {2, both, 40, -60, 0, -60},
        {2, 0, 40, -60, 0, -60},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.buttons));
        Dvar_SetIntByName("vehHelicopterYawAltitudeControls", c.mode);
        UserCmd cmd{};
        cmd.buttons = c.buttons;
        cmd.moveValues[0] = c.stick0;
        cmd.moveValues[1] = c.stick1;
        // No row expects 99, so an output left unwritten fails.
        int altitude = 99, yaw = 99;
        VEH_HelicopterRightStick(cmd, &altitude, &yaw);
        EXPECT_EQ(c.altitude, altitude);
        EXPECT_EQ(c.yaw, yaw);
    }
}

TEST_F(DriveTest, AHelicopterFliesTowardsTheSticksSpeedsTiltsAndLooksAboutWithinTheTurretSpans)
{
    BuildWorld();
    Vehicle *veh = Spawn(VEH_HELICOPTER, Vec3{0, 0, 500});
    GameClient *client = SeatDriver();
    Command(127, 0, 0, 127, 0);   // full forward, full climb
    float lastSpeed = 0;
    // The speed must grow at every think, which holds only while the helicopter is still below its
    // top speed; a longer loop could run into that limit.
    for (int think = 0; think < 20; ++think)
    {
        Drive();
        EXPECT_GT(veh->localVelocity.x, lastSpeed);
        // The gain is capped at 45 mph a second, which is 792 units/s a second at 17.6 units to
        // the mph. The 0.01 is for float rounding.
        EXPECT_LE(veh->localVelocity.x - lastSpeed, 45 * VEH_MPH_TO_UNITS * VEH_FRAME_TIME + 0.01f);
        lastSpeed = veh->localVelocity.x;
    }
    EXPECT_GT(veh->origin.x, 0.0f);
    EXPECT_GT(veh->origin.z, 500.0f);
    EXPECT_GT(veh->angles.x, 0.0f) << "the nose goes down to speed up";
    EXPECT_LE(veh->angles.x, 10.0f);
    EXPECT_NE(0, client->ps.eFlags & VEH_DRIVE_STEERING);
    EXPECT_EQ(0.0f, veh->jitter.smoothedOffset.x);
    EXPECT_EQ(0.0f, veh->jitter.smoothedOffset.z);

    // Yaw from the second stick axis.
    Command(0, 0, 0, 0, 127);
    Drive();
    EXPECT_GT(veh->angularVelocity.y, 0.0f);
    // No yaw was commanded before, so one think can build at most one frame's share of 90 degrees
    // a second.
    EXPECT_LE(veh->angularVelocity.y, 90 * VEH_FRAME_TIME + 1e-3f);

    // Looking about: no altitude or yaw, steering off, the view held within the spans.
    client->linkViewFraction = 1.0f;
    const float yawRate = veh->angularVelocity.y;
    Command(0, 0, VEH_DRIVE_LOOK_BUTTON, 127, 127);
    Drive();
    // The yaw axis is still held at full, so a falling rate shows that the look button takes the
    // stick away from the yaw.
    EXPECT_LT(veh->angularVelocity.y, yawRate);
    EXPECT_EQ(0, client->ps.eFlags & VEH_DRIVE_STEERING);
    // It was set to 1 just before, so zero here is the think's doing.
    EXPECT_EQ(0.0f, client->linkViewFraction);
    // The four arcs all differ, so a swapped pair or a lost sign would fail.
    EXPECT_EQ(-20.0f, client->linkArcs[0]);
    EXPECT_EQ(10.0f, client->linkArcs[1]);
    EXPECT_EQ(-30.0f, client->linkArcs[2]);
    EXPECT_EQ(40.0f, client->linkArcs[3]);

    // The tilt reset matches the current pitch and roll, at rest.
    veh->angles = Vec3{5, 90, -7};
    VEH_ResetHelicopterTilt(VehicleEnt());
    // The tilt is kept along the world's axes, not the vehicle's. The values fit 5 / 10 for the
    // pitch and -7 / 35 for the roll.
    EXPECT_NEAR(0.5f, veh->tiltState[1], 1e-5f) << "forward is +y at yaw 90";
    EXPECT_NEAR(-0.2f, veh->tiltState[0], 1e-5f) << "right is +x";
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(0.0f, veh->tiltState[i]);
}

TEST_F(DriveTest, SoftCollisionsBrakeToReachTheObstacleAfterTheLookAheadTime)
{
    BuildWorld({{600, -1000, 0, 700, 1000, 1000}});
    // The origin is the middle of the box, so the front face touches the wall at x 600 when the
    // origin is still kHalf short of it.
    const float stop = 600 - kHalf;
    struct Case
    {
        bool soft;
        // The first two rows would travel 1000 and 750 units within the look-ahead time, past the
        // wall. The last travels 400, which needs no braking as long as kHalf is below 200.
        float lookahead, speed;
    } cases[] = {{true, 1.0f, 1000}, {true, 0.5f, 1500}, {false, 1.0f, 1000}, {true, 1.0f, 400}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.soft) + " " + std::to_string(c.lookahead) + " " + std::to_string(c.speed));
        Dvar_SetBoolByName("vehHelicopterSoftCollisions", c.soft);
        Dvar_SetFloatByName("vehHelicopterLookaheadTime", c.lookahead);
        Vehicle *veh = Spawn(VEH_HELICOPTER, Vec3{0, 0, 300});
        veh->velocity = veh->localVelocity = Vec3{c.speed, 0, 0};
        Drive();
        // Measured from the place before this think's move; starting at the new origin would count
        // the step just made twice. With a look-ahead of 0.5 the braked speed is therefore about
        // twice the distance.
        const float reach = veh->prevOrigin.x + veh->velocity.x * c.lookahead;
        if (c.soft && c.speed * c.lookahead > stop)
            EXPECT_NEAR(stop, reach, 12.0f) << "it would just reach the wall";
        else
            EXPECT_GT(veh->velocity.x, c.speed - 10.0f) << "nothing to brake for";
    }
}

TEST_F(DriveTest, APredictedCollisionIsNotifiedBeforeTheCollision)
{
    BuildWorld({{600, -1000, 0, 700, 1000, 1000}});
    Vehicle *veh = Spawn(VEH_HELICOPTER, Vec3{0, 0, 300});
    veh->velocity = Vec3{400, 100, 0};
    // The local sideways axis points right while world +y is left at yaw 0, hence the opposite
    // sign.
    veh->localVelocity = Vec3{400, -100, 0};
    // At 400 units/s, 60 thinks of a twentieth of a second would cover 1200 units, twice the way
    // to the wall, which leaves room for slowing down.
    for (int think = 0; think < 60; ++think)
        Drive();
    // This has to stop the test, since front() on an empty list is undefined.
    ASSERT_FALSE(g_notifies.empty());
    EXPECT_EQ("veh_predictedcollision", g_notifies.front().name);
    EXPECT_NEAR(-1.0f, g_notifies.front().first.x, 1e-4f) << "the wall's normal";
    size_t firstHit = 0;
    // The bound is tested before the element is read. With no collision the index ends at the
    // list's size, which the assertion below catches before it is used.
    while (firstHit < g_notifies.size() && g_notifies[firstHit].name != "veh_collision")
        ++firstHit;
    ASSERT_LT(firstHit, g_notifies.size()) << "it reached the wall";
    EXPECT_GT(firstHit, 0u);
    const vehdrive::Notified &hit = g_notifies[firstHit];
    // Positive x points into the wall, against the normal of -1 in the prediction.
    EXPECT_GT(hit.first.x, 0.0f) << "the part of the move the wall took";
    EXPECT_GT(hit.velocity.x, 0.0f) << "the velocity before the move";
    EXPECT_LE(veh->origin.x, 600 - kHalf + 0.01f);
}
}   // namespace
