// Ground driving and the collision move: a vehicle left alone slows by at
// most its acceleration and never slides sideways, the driver's bytes speed
// it up and turn it, the clip against planes (walkable from normal z 0.7,
// overbounce), the unit steps out of solid in their order, steps of 18
// units (none while rising), a stop in a corner, the body pitching with its
// wheels up a step and off a ledge, and the server's command hand-over with
// bad vehicle numbers.
#include "tests/vehicles/veh_drive_fixture.h"

namespace
{
using vehdrive::Block;
using vehdrive::DriveTest;

TEST_F(DriveTest, WithoutInputAVehicleSlowsByAtMostItsAccelerationAndNeverSlides)
{
    BuildWorld();
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{0, 0, 0});
    const float step = veh_infoTable.infos[0].accel * VEH_FRAME_TIME;
    struct Case
    {
        const char *what;
        bool driver;
        Vec3 velocity;
    } cases[] = {
        {"no driver", false, {300, 0, 0}},
        {"a driver who does nothing", true, {300, 0, 0}},
        {"sideways motion", false, {200, 4, 0}},
        {"backwards", true, {-150, 0, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        veh->origin = Vec3{0, 0, 0};
        veh->angles = Vec3{0, 0, 0};
        veh->angularVelocity = Vec3{0, 0, 0};
        veh->velocity = c.velocity;
        veh->localVelocity = Vec3{c.velocity.x, -c.velocity.y, c.velocity.z};   // forward, right, up at yaw 0
        veh->occupant[0] = VEH_ENTNUM_NONE;
        veh->flags &= ~VEH_FLAG_DRIVER;   // as getting out leaves it
        if (c.driver)
            SeatDriver();
        Command(0, 0);
        for (int think = 0; think < 5; ++think)
        {
            const float before = veh->speed = fabsf(veh->localVelocity.x);
            Drive();
            EXPECT_LE(veh->speed, before);
            EXPECT_GE(veh->speed, before - step - 0.01f);
            EXPECT_NEAR(0.0f, veh->localVelocity.y, 1e-3f);
            EXPECT_NEAR(0.0f, veh->origin.z, 0.25f) << "it stays on the floor";
        }
        EXPECT_NEAR(0.0f, veh->origin.y, 1.0f);
        EXPECT_EQ(0.0f, veh->angles.y);
    }
}

TEST_F(DriveTest, TheDriversBytesSpeedUpTurnAndLookSteersByHisView)
{
    // Some 6200 units straight ahead at speed: all of it on the floor, where
    // the body stays level (over the floor's edge it would pitch down with
    // its falling wheels, and the speed along it take in the fall).
    BuildWorld({}, 4096);
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{-3500, 0, 0});
    const VehicleInfo &info = veh_infoTable.infos[0];
    GameClient *client = SeatDriver();
    Command(127, 0);
    Drive();
    EXPECT_NEAR(info.accel * VEH_FRAME_TIME, veh->localVelocity.x, 0.01f);
    EXPECT_NE(0, client->ps.eFlags & VEH_DRIVE_STEERING);
    for (int think = 0; think < 200; ++think)
        Drive();
    EXPECT_NEAR(info.maxSpeed, veh->speed, 0.5f) << "the definition's top speed";
    veh->maxSpeedOverride = 100;
    for (int think = 0; think < 100; ++think)
        Drive();
    EXPECT_NEAR(100.0f, veh->speed, 0.5f) << "the script's top speed";

    // A right turn turns clockwise, within the rates.
    veh->maxSpeedOverride = 0;
    Command(0, 127);
    Drive();
    EXPECT_NEAR(-info.rotAccel * VEH_FRAME_TIME, veh->angularVelocity.y, 1e-3f);
    EXPECT_LT(veh->angles.y, 0.0f);
    for (int think = 0; think < 100; ++think)
        Drive();
    EXPECT_NEAR(-info.rotRate, veh->angularVelocity.y, 1e-3f);

    // Looking about steers towards his view and hands steering back.
    veh->angularVelocity = Vec3{0, 0, 0};
    veh->angles = Vec3{0, 10, 0};
    client->ps.viewangles[1] = 20;
    Command(0, 127, VEH_DRIVE_LOOK_BUTTON);
    Drive();
    EXPECT_GT(veh->angularVelocity.y, 0.0f) << "towards the view, not the right byte";
    EXPECT_EQ(0, client->ps.eFlags & VEH_DRIVE_STEERING);

    // No input while the movement flags hold the vehicle.
    client->ps.pm_flags = 0x400;
    veh->velocity = veh->localVelocity = Vec3{0, 0, 0};
    veh->angularVelocity = Vec3{0, 0, 0};
    Command(127, 127);
    Drive();
    EXPECT_EQ(0.0f, veh->speed);
    EXPECT_EQ(0.0f, veh->angularVelocity.y);
}

TEST_F(DriveTest, ClippingKeepsHorizontalMotionOnWalkableGroundAndOverbouncesOffTheRest)
{
    const float n70 = sqrtf(1.0f - 0.49f), n69 = sqrtf(1.0f - 0.69f * 0.69f);
    struct Case
    {
        const char *what;
        Vec3 velocity, normal, expected;
    } cases[] = {
        {"walkable at 0.7: the horizontal motion survives", {100, 0, 0}, {-n70, 0, 0.7f}, {70, 0, 100 * n70}},
        {"0.69 is a wall: the part into it goes, times 1.01", {100, 0, 0}, {-n69, 0, 0.69f},
         {100 - n69 * n69 * 101, 0, 0.69f * n69 * 101}},
        {"into a wall: 1.01", {-100, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"away from a wall: 0.990099", {100, 0, 0}, {1, 0, 0}, {100 - 100 / 1.01f, 0, 0}},
        {"falling steeply onto the floor: a wall's clip", {1, 0, -100}, {0, 0, 1}, {1, 0, 1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const Vec3 out = VEH_ClipVelocity(c.velocity, c.normal);
        EXPECT_NEAR(c.expected.x, out.x, 1e-3f);
        EXPECT_NEAR(c.expected.y, out.y, 1e-3f);
        EXPECT_NEAR(c.expected.z, out.z, 1e-3f);
    }

    // Walkable ground, and leaving it upwards.
    Vehicle veh{};
    struct Ground
    {
        float fraction, normalZ;
        Vec3 velocity;
        bool walkable;
    } grounds[] = {
        {0.5f, 0.7f, {100, 0, 0}, true},   {0.5f, 0.69f, {100, 0, 0}, false}, {1.0f, 1.0f, {0, 0, 0}, false},
        {0.5f, 1.0f, {0, 0, 11}, false},   {0.5f, 1.0f, {0, 0, 10}, true},
    };
    for (const Ground &g : grounds)
    {
        SCOPED_TRACE(std::to_string(g.normalZ) + " " + std::to_string(g.velocity.z));
        CM_ClearTraceResult(&veh_groundTrace);
        veh_groundTrace.fraction = g.fraction;
        veh_groundTrace.normal = Vec3{sqrtf(1.0f - g.normalZ * g.normalZ), 0, g.normalZ};
        veh.velocity = g.velocity;
        EXPECT_EQ(g.walkable, VEH_OnWalkableGround(&veh));
    }
}

TEST_F(DriveTest, AVehicleInSolidStepsOutAlongTheFirstFreeUnitOffset)
{
    const Vec3 expected[26] = {
        {0, 0, 1},   {-1, 0, 1},   {0, -1, 1},  {1, 0, 1},   {0, 1, 1},   {-1, 0, 0},   {0, -1, 0},
        {1, 0, 0},   {0, 1, 0},    {0, 0, -1},  {-1, 0, -1}, {0, -1, -1}, {1, 0, -1},   {0, 1, -1},
        {-1, -1, 1}, {1, -1, 1},   {1, 1, 1},   {-1, 1, 1},  {-1, -1, 0}, {1, -1, 0},   {1, 1, 0},
        {-1, 1, 0},  {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},  {-1, 1, -1},
    };
    for (int i = 0; i < 26; ++i)
        EXPECT_TRUE(Vec3Compare(expected[i], veh_unstickOffsets[i])) << i;

    // Walls to the -x and +y sides of the box at the origin, and a pillar.
    BuildWorld({{-100, -200, 0, -kHalf, 200, 200}, {-200, kHalf, 0, 200, 100, 200}, {500, -100, 0, 600, 100, 200}});
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{0, 0, 0});
    struct Case
    {
        const char *what;
        Vec3 origin, moved;   // the step taken, before the unit down
    } cases[] = {
        {"sunk into the floor: up", {300, 0, -0.5f}, {0, 0, 1}},
        {"in the -x wall: +x and up", {-0.5f, -100, 0}, {1, 0, 1}},
        {"in the +y wall: -y and up", {100, 0.5f, 0}, {0, -1, 1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        veh->origin = c.origin;
        EXPECT_TRUE(VEH_GroundTrace(VehicleEnt()));
        EXPECT_NEAR(c.origin.x + c.moved.x, veh->origin.x, 1e-4f);
        EXPECT_NEAR(c.origin.y + c.moved.y, veh->origin.y, 1e-4f);
        EXPECT_NEAR(0.0f, veh->origin.z, 0.2f) << "placed on the floor by the trace down";
        EXPECT_LT(veh_groundTrace.fraction, 1.0f);
        EXPECT_FALSE(veh_groundTrace.startsolid);
    }
    // Deep inside the pillar nothing frees it: stuck, where it was.
    veh->origin = Vec3{550, 0, 50};
    EXPECT_FALSE(VEH_GroundTrace(VehicleEnt()));
    EXPECT_TRUE(Vec3Compare(Vec3{550, 0, 50}, veh->origin));
    // Driving a stuck vehicle leaves it in place, sound. (Driven: a vehicle
    // nobody drives would have its height put on its wheels' plane.)
    SeatDriver();
    veh->velocity = veh->localVelocity = Vec3{100, 0, 0};
    Drive();
    EXPECT_TRUE(Vec3Compare(Vec3{550, 0, 50}, veh->origin));
    EXPECT_TRUE(vehdrive::Finite(veh->velocity));
}

TEST_F(DriveTest, DrivingClimbsStepsOf18UnitsButNotHigher)
{
    struct Case
    {
        float height;
        bool climbs;
    } cases[] = {{8, true}, {16, true}, {18, true}, {19, false}, {24, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.height);
        BuildWorld({{200, -400, 0, 2000, 400, c.height}});
        Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{0, 0, 0});
        SeatDriver();
        Command(127, 0);
        veh->velocity = veh->localVelocity = Vec3{300, 0, 0};
        float noseUp = 0, noseDown = 0;
        for (int think = 0; think < 40; ++think)
        {
            Drive();
            ASSERT_TRUE(vehdrive::Finite(veh->origin));
            noseUp = fminf(noseUp, veh->angles.x);
            noseDown = fmaxf(noseDown, veh->angles.x);
            EXPECT_NEAR(0.0f, veh->angles.z, 1e-4f) << "square on: no roll";
        }
        // The body follows its wheels: nose up while only the front pair is
        // on the step (the pitch tracking towards the wheels' slope), level
        // again once all four are; a vehicle stopped at a step too high never
        // has a wheel on it.
        EXPECT_LE(noseDown, 0.0f);
        EXPECT_NEAR(0.0f, veh->angles.x, 0.01f) << "level at the end";
        if (c.climbs)
        {
            EXPECT_GT(veh->origin.x, 200 + kHalf);
            EXPECT_NEAR(c.height, veh->origin.z, 0.25f);
            EXPECT_LT(noseUp, -c.height * 0.25f) << "over a quarter degree a unit of step";
        }
        else
        {
            EXPECT_LE(veh->origin.x, 200 - kHalf);
            EXPECT_GT(veh->origin.x, 200 - kHalf - 1);
            EXPECT_NEAR(0.0f, veh->origin.z, 0.25f);
            EXPECT_EQ(0.0f, noseUp);
        }
        EXPECT_NEAR(0.0f, veh->origin.y, 0.5f);
        Com_FreeBsp();
    }
}

TEST_F(DriveTest, NoStepIsTakenWhileRisingAndACornerStopsTheVehicle)
{
    // A ledge whose top is 10 units above a vehicle in the air beside it.
    BuildWorld({{100, -400, 0, 400, 400, 110}, {-400, 300, 0, 400, 400, 300}});
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{0, 0, 100});
    CM_ClearTraceResult(&veh_groundTrace);
    struct Case
    {
        float vz;
        bool steps;
    } cases[] = {{50, false}, {0, true}, {-50, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.vz);
        veh->origin = Vec3{60, 0, 100};
        veh->velocity = Vec3{400, 0, c.vz};
        VEH_StepSlideMove(VehicleEnt(), false);
        if (c.steps)
        {
            EXPECT_GT(veh->origin.x, 100 - kHalf + 1) << "onto the ledge";
            EXPECT_NEAR(110.0f, veh->origin.z, 0.25f);
        }
        else
        {
            EXPECT_NEAR(100 - kHalf, veh->origin.x, 0.5f) << "stopped at its side";
            EXPECT_GT(veh->origin.z, 100.0f);
        }
    }

    // Into the corner of the ledge and the +y wall: it stops against both,
    // its velocity following neither through.
    veh->origin = Vec3{100 - kHalf - 20, 300 - kHalf - 20, 100};
    veh->velocity = Vec3{800, 800, 0};
    for (int i = 0; i < 4; ++i)
        VEH_SlideMove(VehicleEnt(), false);
    EXPECT_LE(veh->origin.x, 100 - kHalf + 0.01f);
    EXPECT_LE(veh->origin.y, 300 - kHalf + 0.01f);
    EXPECT_NEAR(0.0f, veh->velocity.x, 10.0f);
    EXPECT_NEAR(0.0f, veh->velocity.y, 10.0f);
}

TEST_F(DriveTest, OffALedgeGravityPullsAVehicleDown)
{
    BuildWorld({{-400, -400, 0, 100, 400, 64}});
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{0, 0, 64});
    veh->velocity = veh->localVelocity = Vec3{400, 0, 0};
    SeatDriver();
    Command(127, 0);
    float lowest = 64, noseDown = 0;
    for (int think = 0; think < 30; ++think)
    {
        Drive();
        lowest = fminf(lowest, veh->origin.z);
        EXPECT_GE(veh->origin.z, -0.25f);
        noseDown = fmaxf(noseDown, veh->angles.x);
    }
    EXPECT_GT(veh->origin.x, 100 + kHalf);
    EXPECT_NEAR(0.0f, veh->origin.z, 0.25f) << "landed on the floor";
    EXPECT_NEAR(0.0f, veh->velocity.z, 1.0f);
    // The front wheels fall from the ledge first: the body pitches nose down
    // after them, and levels out on the floor.
    EXPECT_GT(noseDown, 10.0f);
    EXPECT_NEAR(0.0f, veh->angles.x, 0.1f);
    for (int w = 0; w < 4; ++w)
        EXPECT_NEAR(0.0f, veh->wheelHeight[w], 0.25f) << w;
}

// The server movement's hand-over names the vehicle by number: numbers out
// of range, free entities and entities without a vehicle are let go.
TEST_F(DriveTest, TheCommandHandOverLetsBadVehicleNumbersGo)
{
    BuildWorld();
    Vehicle *veh = Spawn(VEH_WHEELS4, Vec3{0, 0, 0});
    UserCmd cmd{};
    cmd.forwardmove = 127;
    g_entities[7].inUse = 1;
    for (int num : {-1, (int)MAX_GENTITIES, 100000, 7, 8, (int)VehicleEnt()->s.number})
    {
        SCOPED_TRACE(num);
        NitrousVeh_ServerSetUserCmd(0, num, &cmd);
        NitrousVeh_ServerSetUserCmd(0, num, nullptr);
    }
    EXPECT_TRUE(Vec3Compare(Vec3{0, 0, 0}, veh->velocity)) << "the think reads the driver's command itself";
}
}   // namespace
