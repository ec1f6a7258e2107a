// Guided rockets: the turn-circle and height laws of the sidewinder and the
// hellfire, the javelin's climb, its end and its turn, one 50 ms frame at a
// time in the missiles' box world.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "game/g_targets.h"
#include "game/weapon/g_missile_local.h"
#include "tests/game/weapon/g_missile_fixture.h"

namespace
{
using gmissiletest::MissileTest;

enum
{
    // A weapon slot of its own: SetUp fills it with a copy of the rocket, so the tests can change
    // it without touching ROCKET.
    GUIDED = 12,
};

const float kSpeed = 1000;
const float kMaxAccel = 2000;   // the tightest turn: 1000² / 2000 = 500

class GuidedMissileTest : public MissileTest
{
protected:
    void SetUp() override
    {
        MissileTest::SetUp();
        WeaponDef &guided = Weapon(GUIDED);
        // The copy has to come before the fields below, which it would otherwise overwrite. The
        // base SetUp runs earlier still, as the rocket's definition and the spawning depend on it.
        guided = Weapon(gmissiletest::ROCKET);
        guided.internalName = "guided_rocket";
        guided.guidedMissileType = GUIDED_SIDEWINDER;
        guided.projectileSpeed = (int)kSpeed;
        guided.maxSteeringAccel = kMaxAccel;
        guided.projectileLifetime = 30;
        target = G_Spawn();
    }

    // A guided rocket from start along dir, at full speed, steering to the target.
    GameEntity *Launch(const Vec3 &start, Vec3 dir = {1, 0, 0})
    {
        // The rocket gets the target entity, not a position, so a test may place the target before
        // or after the launch.
        GameEntity *rocket = G_FireRocket(Thrower(), GUIDED, start, dir, {0, 0, 0}, target, nullptr);
        EXPECT_NE(nullptr, rocket);
        return rocket;
    }
    void PlaceTarget(const Vec3 &at) { G_SetOrigin(target, &at.x); }
    // Sets the base, the velocity and currentOrigin together, so the steering finds the same place
    // whichever it reads. trTime stays as it is: this prepares a direct steering call, not a new
    // flight.
    static void SetFlight(GameEntity *rocket, const Vec3 &base, const Vec3 &velocity)
    {
        Trajectory &pos = rocket->s.lerp.pos;
        for (int i = 0; i < 3; ++i)
        {
            pos.trBase[i] = (&base.x)[i];
            pos.trDelta[i] = (&velocity.x)[i];
        }
        rocket->currentOrigin = base;
    }
    static Vec3 Velocity(const GameEntity *rocket)
    {
        const float *v = rocket->s.lerp.pos.trDelta;
        return {v[0], v[1], v[2]};
    }
    static float AngleBetween(const Vec3 &a, const Vec3 &b)
    {
        const float c = Vec3Dot(a, b) / (Vec3Length(a) * Vec3Length(b));
        // Rounding can push the cosine of two parallel vectors just over 1, where acosf returns
        // NaN. Neither vector may have zero length.
        return acosf(c > 1 ? 1 : c) * 180.0f / 3.14159265f;
    }

    GameEntity *target = nullptr;
};

// The missile at (0, 0, 500) heads along +x at 1000; its right is -y.
TEST_F(GuidedMissileTest, TheTurnCircleLawTurnsOnlyWhereTheCircleFits)
{
    struct Case
    {
        const char *name;
        Vec3 target;
        float lateralChange;   // of the y speed in one frame
    };
    // The largest change in one frame: 2000 times 0.05 s is 100.
    const float full = kMaxAccel * 0.05f;
    // The circle through the target has R = d² / (2 x side offset). For (1000, -100) that is
    // 1010000 / 200 = 5050, and 2 x 1000² / 5050 is about 396, or 19.8 in a frame. For (1000,
    // -1000) R is 1000 and the result just meets the limit of 2000. For (200, -200) R is 200,
    // tighter than 500, so there is no turn. Abeam, the border is 2 x (500 + 60) = 1120, between
    // 1100 and 1140.
    const Case cases[] = {
        {"abeam inside 2 x (rmin + 60)", {0, -1100, 500}, 0},
        {"abeam beyond it, on the right", {0, -1140, 500}, -full},
        {"abeam beyond it, on the left", {0, 1140, 500}, full},
        {"straight ahead", {2000, 0, 500}, 0},
        {"straight behind: the left turn", {-2000, 0, 500}, full},
        {"ahead on a circle of rmin and more: clamped", {1000, -1000, 500}, -full},
        {"ahead on a wide circle: 2 h² / R", {1000, -100, 500}, -2.0f * kSpeed * kSpeed / 5050.0f * 0.05f},
        {"ahead inside the tightest turn", {200, -200, 500}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GameEntity *rocket = Launch({0, 0, 500});
        PlaceTarget(c.target);
        SetFlight(rocket, {0, 0, 500}, {kSpeed, 0, 0});
        G_GuidedMissileUpdate(rocket);
        const Vec3 v = Velocity(rocket);
        EXPECT_NEAR(c.lateralChange, v.y, 0.01f);
        // The turn is added sideways and the forward speed is left alone, so after a full turn the
        // total is slightly above 1000 and not scaled back.
        EXPECT_EQ(kSpeed, v.x);
        EXPECT_EQ(0.0f, v.z) << "level with the target: no height change";
        G_FreeEntity(rocket);
    }
}

TEST_F(GuidedMissileTest, NoSteeringBeforeTheAccelerationTimeOrWithoutATarget)
{
    Weapon(GUIDED).timeToAccelerate = 1;
    GameEntity *rocket = Launch({0, 0, 500});
    PlaceTarget({0, -3000, 500});
    // 950 ms is one frame short of the acceleration time. The 50 added below reach exactly 1000,
    // where steering already begins, so the limit itself counts as accelerated.
    level.time += 950;
    SetFlight(rocket, {0, 0, 500}, {kSpeed, 0, 0});
    G_GuidedMissileUpdate(rocket);
    EXPECT_EQ(0.0f, Velocity(rocket).y);
    level.time += 50;
    G_GuidedMissileUpdate(rocket);
    EXPECT_NEAR(-kMaxAccel * 0.05f, Velocity(rocket).y, 0.01f);
    G_FreeEntity(target);
    // Needed because the last update left a y speed of -100, which would hide whether this one
    // steers.
    SetFlight(rocket, {0, 0, 500}, {kSpeed, 0, 0});
    G_GuidedMissileUpdate(rocket);
    EXPECT_EQ(0.0f, Velocity(rocket).y) << "the freed target cleared the handle";
}

TEST_F(GuidedMissileTest, ASidewinderHoldsTheSlopeToItsTarget)
{
    // 1000 ahead, 100 below: the line's vertical speed at 1000 closing is -100.
    GameEntity *rocket = Launch({0, 0, 500});
    PlaceTarget({1000, 0, 400});
    SetFlight(rocket, {0, 0, 500}, {kSpeed, 0, 0});
    G_GuidedMissileUpdate(rocket);
    // In one frame the missile covers 50 of the 1000 units, over which the line to the target
    // drops 5. Closing that gap within the frame takes 5 x 20 = 100 downward.
    EXPECT_NEAR(-100.0f, Velocity(rocket).z, 0.01f) << "the gap times 20 for one frame";
    PlaceTarget({-1000, 0, 400});
    SetFlight(rocket, {0, 0, 500}, {kSpeed, 0, 0});
    G_GuidedMissileUpdate(rocket);
    EXPECT_EQ(0.0f, Velocity(rocket).z) << "behind: no height change";
}

TEST_F(GuidedMissileTest, AHellfireClimbsUnderItsSlopeThenTracksAndNeverClimbsAgain)
{
    Weapon(GUIDED).guidedMissileType = GUIDED_HELLFIRE;
    // Read from the dvar, so the limits below follow its value instead of repeating it.
    const float maxSlope = Dvar_FindVar("missileHellfireMaxSlope")->current.value;
    GameEntity *rocket = Launch({-2500, -2500, 50});
    PlaceTarget({2500, -2500, 0});
    bool tracking = false;
    float highest = 0;
    int frames = 0;
    // The target is 5000 away, about 100 frames at full speed, so 200 is a generous end for a
    // rocket that never arrives.
    for (; frames < 200 && rocket->inUse && rocket->s.eType == ET_MISSILE; ++frames)
    {
        SCOPED_TRACE(frames);
        Step(rocket);
        // The step may have ended the flight, and then there is no flight velocity left to judge.
        if (!rocket->inUse || rocket->s.eType != ET_MISSILE)
            break;
        const Vec3 v = Velocity(rocket);
        const float h = sqrtf(v.x * v.x + v.y * v.y);
        EXPECT_LE(v.z, maxSlope * h + 0.01f);
        // This still holds the state of the previous frame, so the frame that switches to tracking
        // is not tested yet. From the next one on, the state must stay and the climb speed must
        // not pass its earlier peak.
        if (tracking)
        {
            // The hellfire keeps its flight state in trDuration of the trajectory.
            EXPECT_EQ(HELLFIRE_TRACKING, rocket->s.lerp.pos.trDuration);
            EXPECT_LE(v.z, highest + 0.01f) << "tracking, it never climbs again";
        }
        tracking = rocket->s.lerp.pos.trDuration == HELLFIRE_TRACKING;
        highest = v.z > highest ? v.z : highest;
    }
    EXPECT_TRUE(tracking || !rocket->inUse);
    EXPECT_NEAR(maxSlope * kSpeed, highest, 1.0f) << "the climb reached the slope limit";
    EXPECT_LT(frames, 200) << "the flight ends on its target";
    EXPECT_LT(Vec3Distance(rocket->currentOrigin, target->currentOrigin), 150.0f);
}

TEST_F(GuidedMissileTest, AJavelinClimbEndsAboveItsCeilingOnTheAngleOrTheDistance)
{
    Weapon(GUIDED).guidedMissileType = GUIDED_JAVELIN;
    struct Case
    {
        const char *name;
        int direct;
        float above;    // the missile over the target
        float behind;   // horizontally, heading toward the target
        float angleTop; // "missileJavClimbAngleTop"
        bool finished;
    };
    // The angle off the vertical is atan(behind / above). 5000 over 3100 gives 58 degrees, outside
    // the 50 allowed, and 2500 over 3100 gives 39, inside it. An angle of 0 switches to the
    // horizontal distance of 400. Direct fire has its own limit, between the 84 degrees of 500
    // over 50 and the 87 of 500 over 30, and needs no 3000 ceiling.
    const Case cases[] = {
        {"top attack under the 3000 ceiling", 0, 2900, 100, 50, false},
        {"top attack above it, 58 degrees off the vertical", 0, 3100, 5000, 50, false},
        {"top attack above it, 39 degrees off the vertical", 0, 3100, 2500, 50, true},
        {"top attack without the angle, within 400", 0, 3100, 350, 0, true},
        {"top attack without the angle, beyond 400", 0, 3100, 450, 0, false},
        {"direct fire above the target, 84 degrees", 1, 50, 500, 50, true},
        {"direct fire above the target, 87 degrees", 1, 30, 500, 50, false},
        {"direct fire below the target", 1, -50, 100, 50, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetFloat(Dvar_FindVar("missileJavClimbAngleTop"), c.angleTop, DVAR_SOURCE_INTERNAL);
        GameEntity *rocket = Launch({0, 0, 100});
        // Set after the launch, which picks the mode itself and would make this direct fire, as
        // the target is in no list.
        G_MissileState(rocket)->javelinDirect = c.direct;
        PlaceTarget({0, 0, 100});
        SetFlight(rocket, {-c.behind, 0, 100 + c.above}, {kSpeed, 0, 0});
        EXPECT_EQ(c.finished, Javelin_ClimbFinished(rocket, target->currentOrigin));
        G_FreeEntity(rocket);
    }
    // The dvar outlives the test, so it goes back to 50 whatever the last row used.
    Dvar_SetFloat(Dvar_FindVar("missileJavClimbAngleTop"), 50, DVAR_SOURCE_INTERNAL);
}

TEST_F(GuidedMissileTest, AJavelinClimbsTowardAPointAboveItsTarget)
{
    Weapon(GUIDED).guidedMissileType = GUIDED_JAVELIN;
    // A target listed in top-attack mode makes a top-attack launch.
    memset(g_targets, 0, sizeof(g_targets));
    g_targets[0].entity = target;
    g_targets[0].flags = TARGET_FLAG_ATTACK_MODE_TOP;
    g_targetCount = 1;
    GameEntity *rocket = Launch({0, 0, 100});
    // The list is emptied right after the launch. The mode is still top attack below, so it was
    // stored in the missile and is not looked up again.
    memset(g_targets, 0, sizeof(g_targets));
    g_targetCount = 0;
    MissileState *m = G_MissileState(rocket);
    EXPECT_EQ(0, m->javelinDirect);
    const Vec3 t = {1000, 0, 100};
    PlaceTarget(t);
    const Vec3 top = Javelin_ClimbAimPoint(rocket, t);
    EXPECT_EQ(1000.0f, top.x);
    EXPECT_EQ(15100.0f, top.z) << "15000 above in top attack";
    // Direct fire: 10000 above and 700 back toward the owner.
    m->javelinDirect = 1;
    GameEntity *owner = EntHandle_GetEnt(&rocket->ownerNum);
    ASSERT_NE(nullptr, owner);
    // Seen from the target at (1000, 0), the owner at (1000, -2000) lies straight along -y. 700
    // that way gives y -700 with x unchanged, and the height is 100 + 10000.
    owner->s.lerp.pos.trBase[0] = 1000;
    owner->s.lerp.pos.trBase[1] = -2000;
    target->s.lerp.pos.trBase[0] = 1000;
    target->s.lerp.pos.trBase[1] = 0;
    Vec3 direct = Javelin_ClimbAimPoint(rocket, t);
    EXPECT_NEAR(1000.0f, direct.x, 0.01f);
    EXPECT_NEAR(-700.0f, direct.y, 0.01f);
    EXPECT_EQ(10100.0f, direct.z);
    // Without an owner the climb leans back toward the missile itself.
    EntHandle_SetEnt(&rocket->ownerNum, nullptr);
    SetFlight(rocket, {0, 0, 100}, {kSpeed, 0, 0});
    direct = Javelin_ClimbAimPoint(rocket, t);
    // The missile is at x 0 and the target at 1000, so 700 back toward the missile leaves 300.
    EXPECT_NEAR(300.0f, direct.x, 0.01f);
    EXPECT_NEAR(0.0f, direct.y, 0.01f);
}

TEST_F(GuidedMissileTest, AJavelinTurnsAtItsRateAndPaysForTheTurnInSpeed)
{
    Weapon(GUIDED).guidedMissileType = GUIDED_JAVELIN;
    GameEntity *rocket = Launch({0, 0, 100});
    MissileState *m = G_MissileState(rocket);
    struct Case
    {
        const char *name;
        int state;
        float degrees;        // between the flight and the wanted direction (pitched up)
        float turned;         // of them in this frame
        float speed;
    };
    const float decel = Dvar_FindVar("missileJavTurnDecel")->current.value;
    // 60 degrees do not fit in a frame: a ninth of them, about 6.7, is turned and speed is lost.
    // 10 degrees fit, so thrust is added: 3000 x 0.05 = 150 in the descent, but nothing in the
    // climb, where 1000 is already the limit.
    const Case cases[] = {
        {"60 degrees: a = 45, 100 / 900 of the way, no thrust", JAVELIN_DESCENT, 60, 60.0f / 9.0f,
         kSpeed * (1 - 45.0f / 180.0f * decel)},
        {"10 degrees fit in the frame: descent thrust", JAVELIN_DESCENT, 10, 10, kSpeed + 3000 * 0.05f},
        {"10 degrees in the climb: thrust up to the climb limit", JAVELIN_CLIMB, 10, 10, 1000},
        {"on course", JAVELIN_DESCENT, 0, 0, kSpeed + 150},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // One rocket serves all rows, so its mode, state and flight are set anew for each.
        m->javelinDirect = 0;
        m->javelinState = c.state;
        const float r = c.degrees * 3.14159265f / 180.0f;
        const Vec3 wanted = {cosf(r), 0, sinf(r)};
        SetFlight(rocket, {0, 0, 100}, {kSpeed, 0, 0});
        Javelin_Steer(rocket, wanted);
        const Vec3 v = Velocity(rocket);
        EXPECT_NEAR(c.turned, AngleBetween({1, 0, 0}, v), 0.05f);
        EXPECT_NEAR(0.0f, v.y, 0.01f) << "the turn stays in the plane of the two directions";
        EXPECT_GT(v.z, -0.01f);
        EXPECT_NEAR(c.speed, Vec3Length(v), 0.05f);
    }
}

TEST_F(GuidedMissileTest, ATopAttackJavelinFallsClimbsAndDivesOntoItsTarget)
{
    WeaponDef &jav = Weapon(GUIDED);
    jav.guidedMissileType = GUIDED_JAVELIN;
    jav.projIgnitionDelay = 300;
    // Replaces the 1000 from SetUp, and has to be set before the launch: this flight starts slowly
    // and leaves the speed to the motor.
    jav.projectileSpeed = 200;
    PlaceTarget({2000, -2500, 0});
    GameEntity *rocket = Launch({-2000, -2500, 100}, {1, 0, 0});
    MissileState *m = G_MissileState(rocket);
    ASSERT_EQ(1, m->javelinDirect) << "no attack-mode target: direct fire";
    // Switched to top attack before the first step, so the whole flight follows that path although
    // the launch chose direct fire.
    m->javelinDirect = 0;
    int lastState = JAVELIN_SOFT_LAUNCH;
    int climbStart = -1;
    float highest = 0;
    int frames = 0;
    for (; frames < 600; ++frames)
    {
        Step(rocket);
        if (!rocket->inUse || rocket->s.eType != ET_MISSILE)
            break;
        // This relies on the order of the state values: soft launch, climb, descent, rising. A new
        // state has to be numbered by its place in the flight.
        ASSERT_GE(m->javelinState, lastState) << "the states never go back";
        // The negative start value makes this record the first climbing frame only.
        if (m->javelinState == JAVELIN_CLIMB && climbStart < 0)
            climbStart = level.time - rocket->s.lerp.u.missile.launchTime;
        lastState = m->javelinState;
        highest = rocket->currentOrigin.z > highest ? rocket->currentOrigin.z : highest;
    }
    EXPECT_EQ(JAVELIN_DESCENT, lastState);
    EXPECT_GE(climbStart, 300) << "the motor lights after the ignition delay";
    // The delay is noticed in whole frames, so the climb may show up to 50 ms late.
    EXPECT_LE(climbStart, 350);
    // The target is at height 0, and a top-attack climb does not end below 3000 over it.
    EXPECT_GT(highest, 3000.0f) << "above the top-attack ceiling";
    // Fewer than 600 means the loop was left because the flight ended, not because the frames ran
    // out.
    EXPECT_LT(frames, 600);
    EXPECT_LT(Vec3Distance(rocket->currentOrigin, target->currentOrigin), 150.0f);
}
}   // namespace
