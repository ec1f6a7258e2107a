// The physics vehicle's driver input: the movement callback's copy of the
// command, a wheeled vehicle's buttons, the tank's stick with its dead zone,
// the camera-relative heading seek and the tank's governor.
#include "tests/vehicles/veh_nitrous_fixture.h"

namespace
{
using nitroustest::EnsureInt;
using nitroustest::NitrousTest;
using nitroustest::TANK_INFO;
using nitroustest::WHEELED_INFO;

UserCmd Cmd(int buttons, int forwardmove, int rightmove)
{
    UserCmd cmd = {};
    cmd.buttons = buttons;
    cmd.forwardmove = (int8_t)forwardmove;
    cmd.rightmove = (int8_t)rightmove;
    return cmd;
}

TEST_F(NitrousTest, TheMovementCallbackCopiesTheCommandForTheNextStep)
{
    NitrousVehicle *veh = Record(500, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, veh);
    veh->hasCmd = 0;
    const UserCmd cmd = Cmd(NITROUS_BUTTON_THROTTLE, 0, 64);
    NitrousVeh_ServerSetUserCmd(0, 500, &cmd);
    EXPECT_EQ(1, veh->hasCmd);
    EXPECT_EQ(0, memcmp(&cmd, &veh->lastCmd, sizeof(cmd)));
    NitrousVeh_ApplyInput(veh);
    EXPECT_EQ(1.0f, veh->throttle);
    EXPECT_EQ(-0.5f, veh->steer);
    EXPECT_EQ(0, veh->hasCmd) << "consumed";
    veh->throttle = 0.25f;
    NitrousVeh_ApplyInput(veh);
    EXPECT_EQ(0.25f, veh->throttle) << "no new command: nothing changes";

    // The client finds its record by entity number, its own ones too.
    NitrousVehicle *local = NitrousVeh_Acquire(1500);
    ASSERT_NE(nullptr, local);
    NitrousVeh_ClientSetUserCmd(0, 1500, &cmd);
    EXPECT_EQ(1, local->hasCmd);
    // A vehicle without a record, or no vehicle at all: nothing.
    NitrousVeh_ServerSetUserCmd(0, 501, &cmd);
    NitrousVeh_ServerSetUserCmd(0, -1, &cmd);
    NitrousVeh_ServerSetUserCmd(0, 5000, &cmd);
    NitrousVeh_ClientSetUserCmd(0, 4000, &cmd);
}

TEST_F(NitrousTest, AWheeledVehicleDrivesByItsButtons)
{
    NitrousVehicle *veh = Record(510, "nitrous_car", WHEELED_INFO);
    ASSERT_NE(nullptr, veh);
    struct Case
    {
        int buttons;
        int rightmove;
        float throttle;
        float handBrake;
        float steer;
    } cases[] = {
        {NITROUS_BUTTON_THROTTLE, 0, 1.0f, 0.0f, 0.0f},
        {NITROUS_BUTTON_REVERSE, 0, -1.0f, 0.0f, 0.0f},
        {NITROUS_BUTTON_THROTTLE | NITROUS_BUTTON_REVERSE, 0, 1.0f, 0.0f, 0.0f},
        {NITROUS_BUTTON_HAND_BRAKE, -128, 0.0f, 1.0f, 1.0f},
        {0, 127, 0.0f, 0.0f, -127.0f / 128.0f},
        {0x40000, 32, 0.0f, 0.0f, -0.25f},
    };
    for (const Case &c : cases)
    {
        veh->brake = 1.0f;
        veh->lastCmd = Cmd(c.buttons, 0, c.rightmove);
        veh->hasCmd = 1;
        NitrousVeh_ApplyInput(veh);
        EXPECT_EQ(c.throttle, veh->throttle) << std::hex << c.buttons;
        EXPECT_EQ(c.handBrake, veh->handBrake) << std::hex << c.buttons;
        EXPECT_FLOAT_EQ(c.steer, veh->steer) << c.rightmove;
        EXPECT_EQ(0.0f, veh->brake);
        EXPECT_EQ(10.0f, veh->coastDamping);
    }
}

TEST_F(NitrousTest, TheTankStickHasADeadZoneOf40)
{
    NitrousVehicle *tank = Record(520, "nitrous_six", TANK_INFO);
    ASSERT_NE(nullptr, tank);
    const float full = 87.0f / 88.0f * 128.0f;   // a shaped full stick
    struct Case
    {
        int forwardmove;
        int rightmove;
        float forwardSpeed;
        float throttle;
        float steer;
    } cases[] = {
        {39, 39, 0.0f, 0.0f, 0.0f},
        {-39, 0, 0.0f, 0.0f, 0.0f},
        {127, 0, 0.0f, full / 129.0f, 0.0f},
        {-127, 0, 0.0f, -full / 129.0f, 0.0f},
        // A pure turn: full steer (not halved), a little throttle.
        {0, 127, 0.0f, 0.25f * full / 129.0f, -1.0f},
        {0, -127, 0.0f, 0.25f * full / 129.0f, 1.0f},
        // Half a turn: the steering is halved.
        {127, 127, 0.0f, hypotf(full / 129.0f, 0.25f * 0.70710678f * full / 129.0f), -0.25f},
        // Backing up while rolling forward turns the steering over.
        {-127, 127, 100.0f, -hypotf(full / 129.0f, 0.25f * 0.70710678f * full / 129.0f), 0.25f},
        // A full reverse stick byte (-128) shapes to 128: straight back it is
        // 128 / 129; with a hard turn the length would pass 1 and is held there.
        {-128, 0, 0.0f, -128.0f / 129.0f, 0.0f},
        {-128, -113, 0.0f, -1.0f, 0.5f * 0.63846f * 0.63846f},
        {-128, -128, 0.0f, -1.0f, 0.25f},
    };
    for (const Case &c : cases)
    {
        tank->forwardSpeed = c.forwardSpeed;
        tank->lastCmd = Cmd(0, c.forwardmove, c.rightmove);
        tank->hasCmd = 1;
        NitrousVeh_ApplyInput(tank);
        EXPECT_NEAR(c.throttle, tank->throttle, 1e-5f) << c.forwardmove << " " << c.rightmove;
        EXPECT_NEAR(c.steer, tank->steer, 1e-5f) << c.forwardmove << " " << c.rightmove;
        EXPECT_EQ(0.0f, tank->brake);
        EXPECT_EQ(0.0f, tank->handBrake);
    }
}

TEST_F(NitrousTest, TheTanksGovernorCutsThrottlePastItsTopSpeed)
{
    NitrousVehicle *tank = Record(530, "nitrous_six", TANK_INFO);
    ASSERT_NE(nullptr, tank);
    struct Case
    {
        int forwardmove;
        float forwardSpeed;
        bool cut;
    } cases[] = {{127, 1101.0f, true}, {127, 1099.0f, false}, {-127, -1101.0f, true}, {-127, 1101.0f, false}};
    for (const Case &c : cases)
    {
        tank->forwardSpeed = c.forwardSpeed;
        tank->lastCmd = Cmd(0, c.forwardmove, 0);
        tank->hasCmd = 1;
        NitrousVeh_ApplyInput(tank);
        EXPECT_EQ(c.cut, tank->throttle == 0.0f) << c.forwardmove << " at " << c.forwardSpeed;
    }
}

TEST_F(NitrousTest, SeekingAHeadingSteersTowardsItOrBacksAround)
{
    NitrousVehicle *car = Record(540, "nitrous_car", WHEELED_INFO);
    NitrousVehicle *tank = Record(541, "nitrous_six", TANK_INFO);
    ASSERT_NE(nullptr, car);
    ASSERT_NE(nullptr, tank);
    struct Case
    {
        bool tank;
        float heading;
        float magnitude;
        float bias;
        float forwardSpeed;   // also the body's speed along its forward axis
        float throttle;
        float steer;
        float brake;
        float handBrake;
    } cases[] = {
        {false, 15.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.0f},
        {false, 90.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {true, 90.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.9f, 0.0f, 0.0f},
        {true, -50.0f, 0.5f, 0.0f, 0.0f, 0.5f, -0.5f, 0.0f, 0.0f},
        // Behind: back towards it.
        {true, 180.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f},
        {true, 150.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.3f, 0.0f, 0.0f},
        // Pushing forward widens the arc ahead: 35 x bias + 100.
        {true, 130.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
        {true, 130.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.5f, 0.0f, 0.0f},
        // Rolling back while heading forward: brake and steer the other way.
        {false, 15.0f, 1.0f, 0.0f, -10.0f, 1.0f, -0.5f, 1.0f, 0.0f},
        // Fast and far off: the hand brake.
        {false, 90.0f, 1.0f, 0.0f, 250.0f, 1.0f, 1.0f, 0.0f, 1.0f},
        {false, 90.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases)
    {
        NitrousVehicle *veh = c.tank ? tank : car;
        veh->forwardSpeed = c.forwardSpeed;
        Moving(veh, c.forwardSpeed);
        NitrousVeh_SeekHeading(veh, c.heading, c.magnitude, c.bias);
        SCOPED_TRACE(testing::Message() << (c.tank ? "tank " : "car ") << c.heading << " x" << c.magnitude);
        EXPECT_NEAR(c.throttle, veh->throttle, 1e-5f);
        EXPECT_NEAR(c.steer, veh->steer, 1e-5f);
        EXPECT_EQ(c.brake, veh->brake);
        EXPECT_EQ(c.handBrake, veh->handBrake);
    }
    EXPECT_EQ(30.0f, car->coastDamping) << "seeking coasts a wheeled vehicle harder";
}

TEST_F(NitrousTest, TheCameraModeSeeksTheStickHeadingFromTheDriversView)
{
    EnsureInt("vehControlMode", 1);
    NitrousVehicle *tank = Record(550, "nitrous_six", TANK_INFO);
    ASSERT_NE(nullptr, tank);
    // No driver: nothing changes.
    tank->throttle = 0.3f;
    tank->lastCmd = Cmd(0, 127, 0);
    tank->hasCmd = 1;
    NitrousVeh_ApplyInput(tank);
    EXPECT_EQ(0.3f, tank->throttle);

    // A driver looking along +y pushes the stick ahead: the tank turns left towards it.
    GameEntity &driver = g_entities[3];
    driver.client = &g_clients[3];
    driver.client->ps.viewangles[1] = 90.0f;
    g_entities[550].ownerNum.number = 4;
    tank->lastCmd = Cmd(0, 127, 0);
    tank->hasCmd = 1;
    NitrousVeh_ApplyInput(tank);
    EXPECT_NEAR(87.0f / 88.0f, tank->throttle, 1e-5f);
    EXPECT_NEAR(0.9f, tank->steer, 1e-4f);
    g_entities[550].ownerNum.number = 0;
}
}   // namespace
