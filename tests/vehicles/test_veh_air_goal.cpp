// Scripted flight to a goal: the speed gained within the yaw error, stopping
// on the goal and hovering there, the yaw controller's overshoot, the goal
// notifies, the hover offsets from the shared generator, and the driver's
// controls while scripts fly.
#include <gtest/gtest.h>

#include "tests/animation/dobj_test_support.h"
#include "tests/vehicles/veh_air_fixture.h"
#include "vehicles/veh_air_local.h"

namespace
{
using vehair::AirTest;
using vehair::CountOf;
using vehair::g_notifies;

TEST_F(AirTest, TheYawErrorScalesTheAccelerationAwayToNothingAtThirtyDegrees)
{
    struct Case
    {
        float yawError;
        float share;
    } cases[] = {{0.0f, 1.0f}, {20.0f, 1.0f / 3.0f}, {30.0f, 0.0f}, {45.0f, 0.0f}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.yawError);
        ResetFlight();
        veh->goalPos = Vec3{1000, 0, 0};
        veh->angles.y = -c.yawError;
        veh->goalSpeed = 500.0f;
        veh->accelRate = veh->decelRate = 100.0f;
        Step();
        EXPECT_NEAR(100.0f * 0.05f * c.share, veh->speed, 1e-4f);
        EXPECT_NEAR(100.0f * 0.05f * c.share, veh->velocity.x, 1e-4f);
        EXPECT_FLOAT_EQ(0.0f, veh->velocity.y);
        EXPECT_FLOAT_EQ(-c.yawError, veh->angles.y);   // no yaw speed: it cannot turn
    }
}

TEST_F(AirTest, StopAtGoalWithoutAHoverRadiusStopsExactlyOnTheGoalAndHovers)
{
    veh->goalPos = Vec3{300, 0, 50};
    veh->origin = Vec3{0, 0, 50};
    veh->stopAtGoal = 1;
    veh->goalSpeed = 200.0f;
    veh->accelRate = veh->decelRate = 100.0f;
    int steps = 0;
    while (veh->airState == VEH_AIR_TO_GOAL && steps < 400)
    {
        Step();
        ++steps;
        ASSERT_LE(veh->origin.x, 300.0f + 1e-3f) << "step " << steps;
    }
    ASSERT_EQ(VEH_AIR_HOVER, veh->airState);
    EXPECT_NEAR(300.0f, veh->origin.x, 1e-3f);
    EXPECT_EQ(0.0f, veh->origin.y);
    EXPECT_EQ(0.0f, veh->speed);
    EXPECT_TRUE(Vec3Compare(Vec3{0, 0, 0}, veh->velocity));
    EXPECT_TRUE(Vec3Compare(Vec3{0, 0, 0}, veh->accel));
    EXPECT_EQ(1, CountOf("goal"));
    // Hovering on the goal with no radius: it stays.
    const Vec3 stopped = veh->origin;
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_NEAR(stopped.x, veh->origin.x, 1e-3f);
    EXPECT_EQ(1, CountOf("goal"));
}

TEST_F(AirTest, GoalAndNearGoalAreNotifiedWhenTheStepReachesThem)
{
    veh->goalPos = Vec3{200, 0, 0};
    veh->nearGoalDist = 100.0f;
    veh->speed = 400.0f;
    veh->velocity = Vec3{400, 0, 0};
    veh->goalSpeed = 400.0f;
    veh->accelRate = veh->decelRate = 100.0f;
    std::vector<float> nearAt, goalAt;
    for (int i = 0; i < 12 && CountOf("goal") == 0; ++i)
    {
        const float dist = veh->goalPos.x - veh->origin.x;
        const size_t before = g_notifies.size();
        Step();
        for (size_t n = before; n < g_notifies.size(); ++n)
            (g_notifies[n].name == "goal" ? goalAt : nearAt).push_back(dist);
    }
    ASSERT_EQ(1u, goalAt.size());
    EXPECT_LE(goalAt[0], veh->speed * 0.05f);
    EXPECT_GT(goalAt[0] + 20.0f, veh->speed * 0.05f);
    ASSERT_FALSE(nearAt.empty());
    for (float d : nearAt)
        EXPECT_LT(d, 100.0f);
    EXPECT_EQ(VEH_AIR_TO_GOAL, veh->airState);   // without stopAtGoal it flies on
}

TEST_F(AirTest, AHoverRadiusArrivesWithinItBelowTwoMilesAnHour)
{
    struct Case
    {
        float radius;
        int slowing;
        float dist;
        float speed;
        bool arrived;
    } cases[] = {
        {50.0f, 0, 50.0f, 35.1f, true},  {50.0f, 0, 50.0f, 35.2f, false}, {50.0f, 0, 50.5f, 0.0f, false},
        {0.0f, 1, 10.0f, 0.0f, true},    {0.0f, 0, 10.0f, 0.0f, false},   {0.0f, 0, 0.0f, 0.0f, true},
        {0.0f, 1, 10.0f, 0.001f, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.dist << " " << c.speed);
        ResetFlight();
        g_notifies.clear();
        veh->stopAtGoal = 1;
        veh->hoverRadius = c.radius;
        veh->slowingToGoal = c.slowing;
        veh->speed = c.speed;
        veh->velocity = Vec3{c.speed, 0, 0};
        veh->accel = Vec3{1, 0, 0};
        VEH_CheckGoalReached(veh, c.dist);
        EXPECT_EQ(c.arrived ? VEH_AIR_HOVER : VEH_AIR_TO_GOAL, veh->airState);
        EXPECT_EQ(c.arrived ? 1 : 0, CountOf("goal"));
        // Only a stop without a radius clears the motion.
        EXPECT_EQ(c.arrived && c.radius == 0.0f ? 0.0f : 1.0f, veh->accel.x);
    }
}

// Steps the yaw from 0 towards a goal yaw of 60: where the turn first
// slowed (the error and rate before that step and at it), and the largest
// change of the rate in a step after the turn reversed past the goal.
struct YawTurn
{
    float errorBefore, rateBefore, error, rate;
    bool reversed;
    float largestChangeAfter;
};

YawTurn TurnToSixty(Vehicle *veh, float overshoot)
{
    veh->angles.y = 0.0f;
    veh->angularVelocity.y = 0.0f;
    veh->goalYaw = 60.0f;
    veh->goalYawSet = 1;
    veh->yawSpeed = 90.0f;
    veh->yawAccel = veh->yawDecel = 90.0f;
    veh->yawOvershoot = overshoot;
    veh->yawOvershootDamped = 0;
    YawTurn turn{-1.0f, 0.0f, -1.0f, 0.0f, false, 0.0f};
    float lastError = 60.0f, lastRate = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        const float error = veh->goalYaw - veh->angles.y;
        const float rate = veh->angularVelocity.y;
        VEH_TurnTowardsYaw(veh, veh->goalYaw, true);
        const float newRate = veh->angularVelocity.y;
        if (turn.error < 0.0f && rate > 0.0f && newRate < rate)
        {
            turn.errorBefore = lastError;
            turn.rateBefore = lastRate;
            turn.error = error;
            turn.rate = rate;
        }
        if (turn.reversed)
            turn.largestChangeAfter = fmaxf(turn.largestChangeAfter, fabsf(newRate - rate));
        if (rate > 0.0f && newRate <= 0.0f && veh->angles.y > veh->goalYaw)
            turn.reversed = true;
        lastError = error;
        lastRate = rate;
    }
    return turn;
}

TEST_F(AirTest, AnOvershootOfAHalfBrakesAtHalfTheStoppingAngleAndAReversalDampsTheYawToAFifth)
{
    // The braking starts in whole steps, so even without an overshoot the
    // yaw passes the goal a little and turns back damped.
    for (float overshoot : {0.0f, 0.5f})
    {
        SCOPED_TRACE(overshoot);
        g_notifies.clear();
        const YawTurn turn = TurnToSixty(veh, overshoot);
        const float share = 1.0f - overshoot;
        ASSERT_GT(turn.error, 0.0f);
        EXPECT_GT(turn.errorBefore, turn.rateBefore * turn.rateBefore / (2.0f * 90.0f) * share);
        EXPECT_LE(turn.error, turn.rate * turn.rate / (2.0f * 90.0f) * share);
        EXPECT_TRUE(turn.reversed);
        EXPECT_EQ(1, veh->yawOvershootDamped);
        EXPECT_FLOAT_EQ(90.0f * 0.2f * 0.05f, turn.largestChangeAfter);
        // It settles on the goal yaw and stays there; every pass notified.
        EXPECT_FLOAT_EQ(60.0f, veh->angles.y);
        EXPECT_EQ(0.0f, veh->angularVelocity.y);
        EXPECT_GE(CountOf("goal_yaw"), 2);
    }
}

TEST_F(AirTest, TheDesiredYawPrefersTheLookAtEntityThenAReachableGoalYawThenATargetYaw)
{
    const Vec3 toGoal{0, 1, 0};   // yaw 90
    EXPECT_FLOAT_EQ(90.0f, VEH_GetDesiredYaw(toGoal, veh));
    veh->airState = VEH_AIR_HOVER;
    veh->angles.y = 12.0f;
    EXPECT_FLOAT_EQ(12.0f, VEH_GetDesiredYaw(toGoal, veh));
    veh->targetYawSet = 1;
    veh->targetYaw = 33.0f;
    EXPECT_FLOAT_EQ(33.0f, VEH_GetDesiredYaw(toGoal, veh));
    // A goal yaw while hovering at rest: turning takes longer than stopping.
    veh->goalYawSet = 1;
    veh->goalYaw = 170.0f;
    veh->yawSpeed = 45.0f;
    veh->yawAccel = 90.0f;
    veh->decelRate = 100.0f;
    EXPECT_FLOAT_EQ(170.0f, VEH_GetDesiredYaw(toGoal, veh));
    // Slowing from a speed that takes 10 s to stop: too early for the goal yaw.
    veh->airState = VEH_AIR_TO_GOAL;
    veh->slowingToGoal = 1;
    veh->speed = 1000.0f;
    EXPECT_FLOAT_EQ(33.0f, VEH_GetDesiredYaw(toGoal, veh));
    GameEntity *lookAt = &g_entities[41];
    lookAt->s.number = 41;
    lookAt->currentOrigin = Vec3{-10, 0, 0};
    EntHandle_SetEnt(&veh->targetEnt, lookAt);
    EXPECT_FLOAT_EQ(180.0f, VEH_GetDesiredYaw(toGoal, veh));
    EntHandle_SetEnt(&veh->targetEnt, nullptr);
}

TEST_F(AirTest, HoverOffsetsComeFromTheSharedGeneratorPulledBackByHalfTheLastOne)
{
    veh->airState = VEH_AIR_HOVER;
    veh->hoverRadius = 100.0f;
    veh->goalPos = Vec3{500, 500, 200};
    veh->origin = veh->goalPos;
    Com_RandomSeed(12345);
    Step();
    EXPECT_FLOAT_EQ(23.14453125f, veh->hoverOffset.x);
    EXPECT_FLOAT_EQ(-41.51611328125f, veh->hoverOffset.y);
    EXPECT_FLOAT_EQ(78.717041015625f, veh->hoverOffset.z);
    // Not yet near the new offset: no draw.
    const uint32_t seed = Com_GetRandomSeed();
    Step();
    EXPECT_EQ(seed, Com_GetRandomSeed());
    veh->origin = Vec3Add(veh->goalPos, veh->hoverOffset);
    veh->velocity = Vec3{0, 0, 0};
    Step();
    EXPECT_FLOAT_EQ(-32.48291015625f - 23.14453125f * 0.5f, veh->hoverOffset.x);
    EXPECT_FLOAT_EQ(17.78564453125f + 41.51611328125f * 0.5f, veh->hoverOffset.y);
    EXPECT_FLOAT_EQ(71.42333984375f - 78.717041015625f * 0.5f, veh->hoverOffset.z);
    // No radius: the offset is zero and nothing is drawn.
    veh->hoverRadius = 0.0f;
    veh->origin = Vec3Add(veh->goalPos, veh->hoverOffset);
    const uint32_t before = Com_GetRandomSeed();
    Step();
    EXPECT_TRUE(Vec3Compare(Vec3{0, 0, 0}, veh->hoverOffset));
    EXPECT_EQ(before, Com_GetRandomSeed());
}

TEST_F(AirTest, ATankDrivesAlongItsHeadingAndTheBodyOfAHelicopterPitchesIntoItsAcceleration)
{
    veh->goalPos = Vec3{1000, 300, 0};
    veh->goalSpeed = 500.0f;
    veh->accelRate = veh->decelRate = 200.0f;
    SetType(VEH_TANK, 200.0f);
    veh->angles.y = 10.0f;   // 6.7 degrees off the goal
    // A tank conforms to the ground by its six wheels (here over no ground,
    // so all six fall alike and the body stays level).
    Com_InitDObjs();
    modeltest::ModelStore store;
    std::vector<modeltest::BoneSpec> bones = {{"tag_origin", -1, {}, 0}};
    for (int w = 0; w < 6; ++w)
        bones.push_back({veh_wheelTags[w], 0, Vec3{70.0f - 70.0f * (w / 2), w % 2 ? -50.0f : 50.0f, 16.0f}, 0});
    XModel *model = store.Make("tank", bones);
    const DObj *obj = Com_ServerDObjCreate(ent->s.number, &model, 1, nullptr);
    ASSERT_NE(nullptr, obj);
    for (int w = 0; w < 6; ++w)
    {
        uint8_t index = DOBJ_BONE_UNKNOWN;
        ASSERT_TRUE(DObjGetBoneIndex(obj, Scr_FindString(veh_wheelTags[w], SCRIPTINSTANCE_SERVER), &index));
        veh->bones.wheel[w] = index;
    }
    Step();
    Com_ServerDObjRelease(ent->s.number);
    ASSERT_GT(veh->speed, 0.0f);
    Vec3 forward;
    AngleVectors(veh->angles, &forward, nullptr, nullptr);
    EXPECT_NEAR(forward.x * veh->speed, veh->velocity.x, 1e-4f);
    EXPECT_NEAR(forward.y * veh->speed, veh->velocity.y, 1e-4f);

    ResetFlight();
    SetType(VEH_HELICOPTER, 200.0f);
    veh->goalPos = Vec3{1000, 0, 0};
    veh->goalSpeed = 500.0f;
    veh->accelRate = veh->decelRate = 200.0f;
    veh->maxPitch = 20.0f;
    veh->maxRoll = 30.0f;
    veh->maxPitchRate = veh->maxRollRate = 50.0f;
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_GT(veh->angles.x, 0.0f);   // nose down into the acceleration
    EXPECT_LE(veh->angles.x, 20.0f);
    EXPECT_NEAR(0.0f, veh->angles.z, 1e-4f);
}

TEST_F(AirTest, WhileScriptsFlyTheDriverDoesNotSteerAndLooksWithinTheTurretSpans)
{
    VehicleInfo &info = veh_infoTable.infos[0];
    info.turretVertSpanUp = 10.0f;
    info.turretVertSpanDown = 20.0f;
    info.turretHorizSpanRight = 30.0f;
    info.turretHorizSpanLeft = 40.0f;
    GameEntity *driver = &g_entities[0];
    GameClient *client = &g_clients[0];
    driver->client = client;
    client->ps.eFlags = VEH_PS_STEERING | 0x4000;
    client->linkViewFraction = 1.0f;
    client->linkState[0] = 1;   // a link flag, not the view's share: left alone
    veh->occupant[0] = 0;
    veh->airState = VEH_AIR_NONE;
    Step();
    EXPECT_EQ(0x4000, client->ps.eFlags);
    EXPECT_EQ(0.0f, client->linkViewFraction);
    EXPECT_EQ(1, client->linkState[0]);
    EXPECT_FLOAT_EQ(-10.0f, client->linkArcs[0]);
    EXPECT_FLOAT_EQ(20.0f, client->linkArcs[1]);
    EXPECT_FLOAT_EQ(-30.0f, client->linkArcs[2]);
    EXPECT_FLOAT_EQ(40.0f, client->linkArcs[3]);
    driver->client = nullptr;
}
}   // namespace
