// The physics vehicle's controller on the rigid-body library's wheels: engine
// force with its boosts, reverse and peel-out braking, wheel torques,
// steering axles and drive shares, spring shift, wheel spin and engine load,
// tyre friction, the upright constraint, treads and wheel damage.
#include "tests/vehicles/veh_nitrous_fixture.h"

namespace
{
using nitroustest::NitrousTest;
using nitroustest::TANK_INFO;
using nitroustest::WHEELED_INFO;

// Supplies the two vehicles of these tests, a car with four wheels and a tank with six, and a
// helper that runs a single drive update. The tests then set wheels, ground contact and flags by
// hand and call one part of the controller at a time.
class NitrousControlTest : public NitrousTest
{
protected:
    // ASSERT macros work only in functions that return void, so this uses EXPECT and each test
    // asserts the returned pointer again. The conditional keeps the second check from reading
    // through a null record.
    NitrousVehicle *Car()
    {
        NitrousVehicle *veh = Record(400, "nitrous_car", WHEELED_INFO);
        EXPECT_NE(nullptr, veh);
        EXPECT_NE(nullptr, veh ? veh->body : nullptr);
        return veh;
    }
    NitrousVehicle *Tank()
    {
        NitrousVehicle *veh = Record(401, "nitrous_six", TANK_INFO);
        EXPECT_NE(nullptr, veh);
        return veh;
    }
    // Drive values of one step from controls, as the step computes them.
    static void Drive(NitrousVehicle *veh, float throttle, float forwardSpeed, float steer = 0.0f)
    {
        // Throttle and steering go straight into the record, and Moving gives the body the same
        // forward speed, because the update ends with a forwardSpeed that matches the body. The
        // control flags are cleared so that those found afterwards come from this step. The hand
        // brake is not reset, and a value set by the caller stays in effect.
        veh->throttle = throttle;
        veh->steer = steer;
        veh->forwardSpeed = forwardSpeed;
        Moving(veh, forwardSpeed);
        veh->controlFlags = 0;
        NitrousVeh_UpdateDrive(veh, 0.05f);
    }
};

// The boost falls in a straight line from 2.5 at rest to 1 at 300. At 150 it is 1.75, so the full
// force of 300 becomes 525. Reverse scales both force and top speed by 0.8, and half throttle
// halves the force before the boost.
TEST_F(NitrousControlTest, TheLowSpeedBoostFallsFromTwoAndAHalfAtRestToOneAt300)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    struct Case
    {
        float throttle;
        float speed;
        float force;       // engineForce
        float driveSpeed;  // maxSpeed
    } cases[] = {
        {1.0f, 0.0f, 300.0f * 2.5f, 1100.0f},
        {1.0f, 150.0f, 300.0f * 1.75f, 1100.0f},
        {1.0f, 300.0f, 300.0f, 1100.0f},
        {1.0f, 600.0f, 300.0f, 1100.0f},
        {0.5f, 0.0f, 150.0f * 2.5f, 1100.0f},
        // Reverse: top speed and force by the reverse scale.
        {-1.0f, 0.0f, 240.0f * 2.5f, 880.0f},
        // No throttle: the floor of 2.
        {0.0f, 0.0f, 2.0f, 1100.0f},
    };
    for (const Case &c : cases)
    {
        Drive(veh, c.throttle, c.speed);
        EXPECT_FLOAT_EQ(c.force, veh->engineForce) << c.throttle << " at " << c.speed;
        EXPECT_FLOAT_EQ(c.driveSpeed, veh->maxSpeed) << c.throttle << " at " << c.speed;
        EXPECT_NEAR(c.speed, veh->forwardSpeed, 1e-3f);
    }
    // Four-wheel drive doubles the force under the hand brake.
    veh->handBrake = 1.0f;
    // At a speed of 300 the boost is 1, so the doubling from 300 to 600 is due to the hand brake
    // alone.
    Drive(veh, 1.0f, 300.0f);
    EXPECT_FLOAT_EQ(600.0f, veh->engineForce);
}

// The threshold is strict: 190 changes nothing and 191 multiplies both values by four. Driving at
// 300 keeps the low-speed boost at 1, so it does not mix into the numbers.
TEST_F(NitrousControlTest, GSpeedAbove190QuadruplesTopSpeedAndEngineForce)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    Dvar_SetIntByName("g_speed", 190);
    Drive(veh, 1.0f, 300.0f);
    EXPECT_FLOAT_EQ(1100.0f, veh->maxSpeed);
    EXPECT_FLOAT_EQ(300.0f, veh->engineForce);
    Dvar_SetIntByName("g_speed", 191);
    Drive(veh, 1.0f, 300.0f);
    EXPECT_FLOAT_EQ(4400.0f, veh->maxSpeed);
    EXPECT_FLOAT_EQ(1200.0f, veh->engineForce);
}

// The added force is the full force of 300 times a climb factor, then reduced by steering. A
// forward z of 0.2 gives a factor of 0.5 and adds 150; steering at 0.5 halves that to 75. The
// low-speed boost multiplies the sum, so the first case gives 450 times 2.5, or 1125.
TEST_F(NitrousControlTest, HillAssistAddsForceClimbingAndNoneDownhill)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    struct Case
    {
        float forwardZ;
        float steer;
        float force;
    } cases[] = {
        {0.2f, 0.0f, (300.0f + 150.0f) * 2.5f},    // k 0.5
        {0.2f, 0.5f, (300.0f + 75.0f) * 2.5f},     // straight ahead counts most
        {0.6f, 0.0f, (300.0f + 300.0f) * 2.5f},    // k clamped to 1
        {-0.2f, 0.0f, 300.0f * 2.5f},              // downhill: none
    };
    for (const Case &c : cases)
    {
        // The pitch has to be set before the drive update that reads it.
        Pitched(veh, c.forwardZ);
        Drive(veh, 1.0f, 0.0f, c.steer);
        EXPECT_NEAR(c.force, veh->engineForce, 1e-2f) << c.forwardZ << " steer " << c.steer;
    }
}

// Braking in place of reversing needs a forward speed above 10 and at least two wheels down. One
// wheel, or a speed of exactly 10, gives reverse at once. Under forward throttle, rolling back at
// 200 brakes and rolling back at 100 does not.
TEST_F(NitrousControlTest, ReverseAbove10ForwardBrakesFirstWithTwoCornerWheelsDown)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    struct Case
    {
        float throttle;
        float speed;
        int wheelsDown;
        int flag;
    } cases[] = {
        {-1.0f, 20.0f, 2, NITROUS_CONTROL_BRAKE},
        {-1.0f, 20.0f, 1, NITROUS_CONTROL_REVERSE},
        {-1.0f, 10.0f, 4, NITROUS_CONTROL_REVERSE},
        {-1.0f, -50.0f, 4, NITROUS_CONTROL_REVERSE},
        // Full throttle while rolling back faster than the peel-out speed brakes.
        {1.0f, -200.0f, 4, NITROUS_CONTROL_BRAKE},
        {1.0f, -100.0f, 4, 0},
    };
    for (const Case &c : cases)
    {
        veh->wheelsOnGround = c.wheelsDown;
        Drive(veh, c.throttle, c.speed);
        // Only the brake and reverse bits are compared, so an expected 0 means neither of them and
        // says nothing about other control flags.
        EXPECT_EQ(c.flag, veh->controlFlags & (NITROUS_CONTROL_BRAKE | NITROUS_CONTROL_REVERSE))
            << c.throttle << " at " << c.speed << " with " << c.wheelsDown;
    }
}

// The rules are tried in the order hand brake, brake, forward, reverse, coast. The hand brake
// applies to the back wheels only, so under throttle the front pair still drives while slots 2 and
// 3 get a damping torque of 10000. The brake holds for all four and beats forward.
TEST_F(NitrousControlTest, EachWheelTakesTheFirstTorqueRuleThatMatches)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    veh->maxSpeed = 900.0f;
    veh->engineForce = 500.0f;
    struct Expect
    {
        int mode;   // 0 drive, 1 damping
        float value;   // drive speed or damping torque
    };
    // The drive speed is angular: the top speed divided by the wheel radius, here 900 / 15 = 60
    // radians per second. Reverse uses the same value with its sign turned.
    const float spin = 900.0f / 15.0f;
    struct Case
    {
        int control;
        Expect wheels[4];
    } cases[] = {
        {NITROUS_CONTROL_HAND_BRAKE | NITROUS_CONTROL_FORWARD,
         {{0, spin}, {0, spin}, {1, 10000.0f}, {1, 10000.0f}}},
        {NITROUS_CONTROL_BRAKE | NITROUS_CONTROL_FORWARD, {{1, 100.0f}, {1, 100.0f}, {1, 100.0f}, {1, 100.0f}}},
        {NITROUS_CONTROL_FORWARD, {{0, spin}, {0, spin}, {0, spin}, {0, spin}}},
        {NITROUS_CONTROL_REVERSE, {{0, -spin}, {0, -spin}, {0, -spin}, {0, -spin}}},
        {NITROUS_CONTROL_COAST, {{1, 10.0f}, {1, 10.0f}, {1, 10.0f}, {1, 10.0f}}},
        {0, {{1, 0.0f}, {1, 0.0f}, {1, 0.0f}, {1, 0.0f}}},
    };
    for (const Case &c : cases)
    {
        veh->controlFlags = c.control;
        NitrousVeh_ApplyWheelTorques(veh);
        for (int slot = 0; slot < 4; ++slot)
        {
            const VT_WheelConstraint *wheel = veh->wheel[slot];
            EXPECT_EQ(c.wheels[slot].mode, wheel->mode) << c.control << " slot " << slot;
            // The mode decides which fields count, so a driven wheel is checked for speed and
            // torque and a damped one for its damping alone.
            if (wheel->mode == 0)
            {
                EXPECT_FLOAT_EQ(c.wheels[slot].value, wheel->driveSpeed) << c.control << " slot " << slot;
                // Each driven wheel gets the whole engine force as its torque, not a share of it.
                EXPECT_FLOAT_EQ(500.0f, wheel->driveTorque);
            }
            else
            {
                EXPECT_FLOAT_EQ(c.wheels[slot].value, wheel->brakeTorque) << c.control << " slot " << slot;
            }
        }
    }
    // Rear drive: the front wheels roll free under throttle.
    Params(WHEELED_INFO).tractionType = VEH_TRACTION_BACK;
    // The changed traction type takes effect in the wheel torques once the parameters are applied
    // again. A free wheel is one in damping mode with a torque of 0.
    NitrousVeh_ApplyParams(nullptr, veh, 0);
    veh->controlFlags = NITROUS_CONTROL_FORWARD;
    NitrousVeh_ApplyWheelTorques(veh);
    EXPECT_EQ(1, veh->wheel[0]->mode);
    EXPECT_EQ(0.0f, veh->wheel[0]->brakeTorque);
    EXPECT_EQ(0, veh->wheel[2]->mode);
}

// The boost is 1 until the stuck time passes 0.4 s and then grows by 30 for each second.
// NitrousVeh_StuckBoost adds the step to stuckTime itself, so the steps accumulate: 0.5 s gives 1
// + 30 x 0.1 = 4, 1.0 s gives 19, and 2.0 s would give 49 but stops at 40.
TEST_F(NitrousControlTest, TheTanksStuckBoostGrowsAfterFourTenthsOfASecondToAtMost40)
{
    NitrousVehicle *tank = Tank();
    ASSERT_NE(nullptr, tank);
    tank->throttle = 1.0f;
    tank->steer = 0.0f;
    Moving(tank, 0.0f);
    struct Step
    {
        float dt;
        float boost;
    } steps[] = {{0.2f, 1.0f}, {0.2f, 1.0f}, {0.1f, 4.0f}, {0.5f, 19.0f}, {1.0f, 40.0f}};
    for (const Step &s : steps)
        EXPECT_NEAR(s.boost, NitrousVeh_StuckBoost(tank, s.dt), 1e-3f) << tank->stuckTime;
    // Turning on the spot counts too; moving resets it.
    tank->steer = 0.8f;
    // The stuck time keeps running from the steps above, so the boost is still at its limit.
    EXPECT_NEAR(40.0f, NitrousVeh_StuckBoost(tank, 0.1f), 1e-3f);
    Moving(tank, 50.0f);
    tank->steer = 0.0f;
    EXPECT_EQ(1.0f, NitrousVeh_StuckBoost(tank, 0.1f));
    EXPECT_EQ(0.0f, tank->stuckTime);
    // A throttle of 0.1 is too small to count as trying to move, so even a full second at rest
    // gives no boost.
    tank->throttle = 0.1f;
    Moving(tank, 0.0f);
    EXPECT_EQ(1.0f, NitrousVeh_StuckBoost(tank, 1.0f));

    // The tank's force: boost x throttle x 6 / wheels down (at least 2) x accel x mass.
    tank->throttle = 1.0f;
    // Clearing the stuck time and moving at 300 leaves only the ground factor. With six wheels
    // down it is 6 / 6 and the force is 300. With one down the divisor is still 2, so it is 6 / 2
    // and the force is 900.
    tank->stuckTime = 0.0f;
    SetGround(tank, 6);
    tank->forwardSpeed = 300.0f;
    Moving(tank, 300.0f);
    NitrousVeh_UpdateDrive(tank, 0.05f);
    EXPECT_FLOAT_EQ(300.0f, tank->engineForce);
    SetGround(tank, 1);
    NitrousVeh_UpdateDrive(tank, 0.05f);
    EXPECT_FLOAT_EQ(900.0f, tank->engineForce);
}

TEST_F(NitrousControlTest, SmallSteeringKeepsAxlesStraightAndTurningSharesAverageOne)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    // Wrong axles and scales are written first, so the test fails unless the update puts the
    // neutral values back. The wheel array can have slots that the car does not fill, hence the
    // null check.
    for (VT_WheelConstraint *wheel : veh->wheel)
        if (wheel)
        {
            wheel->axle[0] = 0.5f;
            wheel->scale1 = wheel->scale2 = 3.0f;
        }
    // Full steering is 0.6 radians, so 0.008 gives 0.0048. The step of a whole second is long
    // enough for the angle to arrive there.
    veh->steer = 0.008f;   // 0.0048 rad
    NitrousVeh_UpdateSteering(veh, 1.0f);
    EXPECT_NEAR(0.0048f, veh->steerAngle, 1e-6f);
    for (int slot = 0; slot < 4; ++slot)
    {
        const VT_WheelConstraint *wheel = veh->wheel[slot];
        EXPECT_EQ(0.0f, wheel->axle[0]);
        EXPECT_EQ(1.0f, wheel->axle[1]);
        EXPECT_EQ(1.0f, wheel->scale1);
        EXPECT_EQ(1.0f, wheel->scale2);
    }

    // The angle moves at the steering rate: 5 rad/s.
    veh->steerAngle = 0.0f;
    // At 5 radians per second a step of 0.05 s turns the wheels by 0.25. The next step could turn
    // them much further but stops at the target of 0.6.
    veh->steer = 1.0f;
    NitrousVeh_UpdateSteering(veh, 0.05f);
    EXPECT_NEAR(0.25f, veh->steerAngle, 1e-6f);
    NitrousVeh_UpdateSteering(veh, 1.0f);
    EXPECT_NEAR(0.6f, veh->steerAngle, 1e-6f);
    float sum = 0.0f;
    int driven = 0;
    for (int slot = 0; slot < 4; ++slot)
    {
        const VT_WheelConstraint *wheel = veh->wheel[slot];
        // Each axle must stay a unit vector without a vertical part, whatever its direction.
        EXPECT_NEAR(1.0f, hypotf(wheel->axle[0], wheel->axle[1]), 1e-5f) << slot;
        EXPECT_EQ(0.0f, wheel->axle[2]);
        sum += wheel->scale2;
        ++driven;
    }
    EXPECT_NEAR(1.0f, sum / driven, 1e-5f);
    // Turning left: the centre lies to the left, behind the front axle.
    const float radius = veh->wheelbase / tanf(0.6f);
    // The turn centre lies on the line of the back axle, one radius to the left. Each front axle
    // points from its wheel's anchor to that centre.
    const float cx = veh->frontAxleX - veh->wheelbase, cy = veh->frontAxleY + radius;
    const VT_WheelConstraint *front = veh->wheel[0];
    const float dx = cx - front->anchor[0], dy = cy - front->anchor[1];
    const float d = hypotf(dx, dy);
    EXPECT_NEAR(dx / d, front->axle[0], 1e-5f);
    EXPECT_NEAR(dy / d, front->axle[1], 1e-5f);
    // The first scale compares the wheel's distance from the turn centre with that of the middle
    // of the front axle. A wheel on the inside gets the smaller value because its path is shorter.
    EXPECT_NEAR(d / hypotf(radius, veh->wheelbase), front->scale1, 1e-5f);
    // The back wheels do not steer: their axles stay.
    EXPECT_EQ(0.0f, veh->wheel[2]->axle[0]);
    EXPECT_GT(veh->wheel[1]->scale1, veh->wheel[0]->scale1) << "the outer (right) wheel runs the longer way";
}

// The shift depends only on the sign of the throttle once its size is above 0.5: 0.6 and 1.0 give
// the same amount, and exactly 0.5 gives none. What the front wheels gain the back wheels lose,
// and reverse swaps the signs.
TEST_F(NitrousControlTest, ThrottleShiftsSpringRateBetweenTheAxles)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    // The expected spring rate without a shift, from how far the anchor lies from the origin along
    // the car. An anchor at half the wheelbase gives 2 x 0.5 x 20 = 20. Slots 1 and 3 stand for
    // their axles, as both wheels of an axle take the same rate.
    auto K = [&](int slot) {
        return 2.0f * (1.0f - fminf(1.0f, fabsf(veh->wheel[slot]->anchor[0]) / veh->wheelbase)) * 20.0f;
    };
    // The shift is a quarter of the rate of 20, which makes 5.
    const float T = 0.25f * 1.0f * 20.0f;
    struct Case
    {
        float throttle;
        float shift;
    } cases[] = {{1.0f, T}, {0.6f, T}, {0.5f, 0.0f}, {0.0f, 0.0f}, {-0.6f, -T}};
    for (const Case &c : cases)
    {
        veh->throttle = c.throttle;
        NitrousVeh_UpdateSuspension(veh, 0.05f);
        EXPECT_NEAR(K(1) + c.shift, veh->wheel[0]->p[3], 1e-4f) << c.throttle;
        EXPECT_NEAR(K(1) + c.shift, veh->wheel[1]->p[3], 1e-4f) << c.throttle;
        EXPECT_NEAR(K(3) - c.shift, veh->wheel[2]->p[3], 1e-4f) << c.throttle;
        EXPECT_NEAR(K(3) - c.shift, veh->wheel[3]->p[3], 1e-4f) << c.throttle;
    }
}

// Full throttle at a low speed adds 4 radians to a driven wheel in a step of 0.1 s. From 0 the
// engine load goes half of the way to its target in that step, so a target of 0.8 gives 0.4.
TEST_F(NitrousControlTest, PeelOutSpinsTheDrivenWheelsAndLoadsTheEngine)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    SetGround(veh, 4);
    veh->controlFlags = NITROUS_CONTROL_FORWARD;
    // The wheels need to be in drive mode before the suspension update, because the extra spin is
    // for driven wheels.
    NitrousVeh_ApplyWheelTorques(veh);
    veh->throttle = 1.0f;
    veh->forwardSpeed = 100.0f;
    veh->engineLoad = 0.0f;
    const float before = veh->wheel[0]->spinAngle;
    NitrousVeh_UpdateSuspension(veh, 0.1f);
    EXPECT_NEAR(before + 4.0f, veh->wheel[0]->spinAngle, 1e-5f);
    EXPECT_NEAR(0.8f * 0.5f, veh->engineLoad, 1e-6f);
    EXPECT_EQ(4, veh->wheelsOnGround);

    // Past the peel-out speed the load follows the speed and throttle.
    veh->forwardSpeed = 550.0f;
    veh->engineLoad = 0.0f;
    NitrousVeh_UpdateSuspension(veh, 0.1f);
    EXPECT_NEAR(before + 4.0f, veh->wheel[0]->spinAngle, 1e-5f);
    EXPECT_NEAR(0.5f * 0.5f, veh->engineLoad, 1e-6f);
    // A driven wheel in the air spins above 0.7 throttle.
    SetGround(veh, 0);
    veh->throttle = 0.8f;
    NitrousVeh_UpdateSuspension(veh, 0.1f);
    EXPECT_NEAR(before + 8.0f, veh->wheel[0]->spinAngle, 1e-5f);
    EXPECT_EQ(0, veh->wheelsOnGround);
}

// On level ground the grip is 2.3 sideways and 2.5 forwards. The brake lowers the forward value to
// 2.3; a skid lowers both to 0.5, but throttle keeps the forward one. Tilting leaves them whole at
// an up z of 0.96, cuts them to about 0.59 at 0.8, and to 0.15 at 0.1.
TEST_F(NitrousControlTest, TyreFrictionFollowsBrakeSkidAndSlope)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    NitrousParams &p = Params(WHEELED_INFO);
    p.tireFricHandBrake = 0.5f;
    struct Case
    {
        float upZ;
        float brake;
        float handBrake;
        float throttle;
        float side;
        float forward;
    } cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 2.3f, 2.5f},
        {1.0f, 1.0f, 0.0f, 0.0f, 2.3f, 2.3f},
        {1.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f},    // skidding, no throttle
        {1.0f, 0.0f, 1.0f, 1.0f, 0.5f, 2.5f},    // skidding under throttle
        {0.96f, 0.0f, 0.0f, 0.0f, 2.3f, 2.5f},
        {0.8f, 0.0f, 0.0f, 0.0f, 2.3f * 0.8f * 0.7368421f, 2.5f * 0.8f * 0.7368421f},
        {0.1f, 0.0f, 0.0f, 0.0f, 2.3f * 0.15f, 2.5f * 0.15f},
    };
    for (const Case &c : cases)
    {
        // Pitched takes the z of the forward vector, while the cases give that of the up vector.
        // The two are the sides of a unit triangle, so an up z of 0.8 becomes 0.6.
        Pitched(veh, sqrtf(1.0f - c.upZ * c.upZ));
        veh->brake = c.brake;
        veh->handBrake = c.handBrake;
        veh->throttle = c.throttle;
        // Without this reset the skid of a hand brake case would last into the next one and give
        // it the low friction.
        veh->handBrakeSkidTime = 0.0f;
        NitrousVeh_UpdateTireFriction(veh, 0.05f);
        EXPECT_NEAR(c.side, veh->tireFrictionSide, 1e-5f) << c.upZ << " " << c.brake << " " << c.handBrake;
        EXPECT_NEAR(c.forward, veh->tireFrictionFwd, 1e-5f) << c.upZ << " " << c.brake << " " << c.handBrake;
    }
    // The skid lasts 0.3 s after the hand brake lets go.
    Pitched(veh, 0.0f);
    veh->handBrake = 1.0f;
    NitrousVeh_UpdateTireFriction(veh, 0.05f);
    veh->handBrake = 0.0f;
    // After 0.2 s without the hand brake the skid is still on; the second step brings the total to
    // 0.4 s, past the limit of 0.3, and the grip returns.
    NitrousVeh_UpdateTireFriction(veh, 0.2f);
    EXPECT_NEAR(0.5f, veh->tireFrictionSide, 1e-6f);
    NitrousVeh_UpdateTireFriction(veh, 0.2f);
    EXPECT_NEAR(2.3f, veh->tireFrictionSide, 1e-6f);
}

// The constraint does not exist until a full step has run, so NitrousVeh_Step must come before the
// direct calls to NitrousVeh_UpdateUpright.
TEST_F(NitrousControlTest, TheFirstStepMakesTheUprightConstraintAndItsSwitchesFollowTheWheels)
{
    NitrousVehicle *veh = Car();
    ASSERT_NE(nullptr, veh);
    EXPECT_EQ(nullptr, veh->upright);
    veh->hasCmd = 0;
    NitrousVeh_Step(veh, 0.05f);
    ASSERT_NE(nullptr, veh->upright);
    EXPECT_EQ(100.0f, veh->upright->limit1);
    EXPECT_EQ(50.0f, veh->upright->limit2);
    EXPECT_EQ(1, veh->upright->flag1);
    // The second switch is on only when no wheel is down and the body has no contact rows. The
    // rows are set by hand here so that each of the two conditions can be tested while the other
    // one holds.
    veh->body->body->rowCount = 0;
    SetGround(veh, 0);
    NitrousVeh_UpdateUpright(veh);
    EXPECT_EQ(1, veh->upright->flag2) << "in the air with no contact";
    SetGround(veh, 1);
    NitrousVeh_UpdateUpright(veh);
    EXPECT_EQ(0, veh->upright->flag2);
    SetGround(veh, 0);
    veh->body->body->rowCount = 3;
    NitrousVeh_UpdateUpright(veh);
    EXPECT_EQ(0, veh->upright->flag2) << "lying on its side";
    // Its strengths follow a reload.
    Params(WHEELED_INFO).rollResistance = 40.0f;
    // Applying the parameters again updates the limits of the constraint that already exists.
    NitrousVeh_ApplyParams(nullptr, veh, 0);
    EXPECT_EQ(40.0f, veh->upright->limit1);
}

// Even slots are the left side and odd slots the right. A lost tread halves the radius of its
// three wheels from 15 to 7.5 and sets the speed scale to 0, while a name that is no tread changes
// neither.
TEST_F(NitrousControlTest, ADestroyedTreadLowersItsSideAndEndsPoweredDriving)
{
    NitrousVehicle *tank = Tank();
    ASSERT_NE(nullptr, tank);
    NitrousVeh_TreadDestroyed(tank, "front_armor_destroyed");
    EXPECT_EQ(1.0f, tank->speedScale);
    NitrousVeh_TreadDestroyed(tank, "left_tread_destroyed");
    for (int slot : {0, 4, 2})
        EXPECT_EQ(7.5f, tank->wheel[slot]->p[0]) << slot;
    for (int slot : {1, 5, 3})
        EXPECT_EQ(15.0f, tank->wheel[slot]->p[0]) << slot;
    EXPECT_EQ(0.0f, tank->speedScale);
    NitrousVeh_TreadDestroyed(tank, "right_tread_destroyed");
    EXPECT_EQ(7.5f, tank->wheel[3]->p[0]);
    // Full throttle now drives the wheels at no speed.
    tank->throttle = 1.0f;
    tank->forwardSpeed = 0.0f;
    NitrousVeh_UpdateDrive(tank, 0.05f);
    // The top speed is multiplied by the speed scale, so it is 0 at full throttle, and so is the
    // drive speed derived from it. The wheels are still in drive mode, but with a target of
    // standing still.
    EXPECT_EQ(0.0f, tank->maxSpeed);
    tank->controlFlags = NITROUS_CONTROL_FORWARD;
    NitrousVeh_ApplyWheelTorques(tank);
    EXPECT_EQ(0.0f, tank->wheel[0]->driveSpeed);
}

// State 2 leaves 0.65 of the radius of 15, which is 9.75; states 3 and -1 leave a tenth, 1.5;
// states 0 and 1 keep it whole. Two naming schemes lead to the same slots: left_wheel_01_jnt and
// tag_wheel_front_left both mean slot 0.
TEST_F(NitrousControlTest, WheelDamageShrinksTheWheelByItsState)
{
    NitrousVehicle *tank = Tank();
    ASSERT_NE(nullptr, tank);
    struct Case
    {
        const char *joint;
        int state;
        int slot;
        float radius;
    } cases[] = {
        {"left_wheel_01_jnt", 2, 0, 15.0f * 0.65f},
        {"right_wheel_01_jnt", 3, 1, 1.5f},
        {"left_wheel_02_jnt", -1, 2, 1.5f},
        {"right_wheel_02_jnt", 1, 3, 15.0f},
        {"tag_wheel_middle_left", 2, 4, 15.0f * 0.65f},
        {"tag_wheel_front_left", 0, 0, 15.0f},
    };
    // The cases build on each other. The last one sets slot 0 back to state 0 after the first one
    // damaged it, and the full 15 shows that the radius is worked out from the undamaged size and
    // not from the current one.
    for (const Case &c : cases)
    {
        NitrousVeh_SetWheelDamage(tank, c.state, Scr_InternString(c.joint, SCRIPTINSTANCE_SERVER, 0));
        EXPECT_EQ(c.state, tank->wheelDamage[c.slot]) << c.joint;
        EXPECT_NEAR(c.radius, tank->wheel[c.slot]->p[0], 1e-5f) << c.joint;
    }
    // An unknown joint, or none, changes nothing.
    NitrousVeh_SetWheelDamage(tank, 3, Scr_InternString("middle_wheel_jnt", SCRIPTINSTANCE_SERVER, 0));
    NitrousVeh_SetWheelDamage(tank, 3, 0);
    // No case above touches slot 5, so it shows whether the two ignored calls wrote there.
    EXPECT_EQ(15.0f, tank->wheel[5]->p[0]);
    EXPECT_EQ(0, tank->wheelDamage[5]);
}
}   // namespace
