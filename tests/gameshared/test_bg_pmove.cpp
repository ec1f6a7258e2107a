// The movement driver: how a command's time is cut into steps, what a step
// leaves in the player state, the touch list, the collision gathered for
// traces, and repeatable results.
#include "tests/support/weapon_table.h"
#include "tests/gameshared/pm_core_support.h"

#include <string.h>

#include "core/com_main.h"

namespace
{
using pmtest::Box;
using pmtest::EmptyLayout;
using pmtest::PmCoreTest;

struct StepCase
{
    int ahead;                   // the command's time after commandTime
    std::vector<int> stepEnds;   // after commandTime
};

class PmoveStepTest : public PmCoreTest, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(PmoveStepTest, CutsTheCommandIntoSteps)
{
    const StepCase &c = GetParam();
    LoadFloor();
    RecordTraceTimes();
    const int start = ps.commandTime;
    // Every step refreshes the player's animation conditions.
    uint64_t &vehicleName = globalScriptData->clientinfo[ps.clientNum].clientConditions[ANIM_COND_VEHICLE_NAME];
    vehicleName = 7;
    Run(c.ahead, 0, 127);
    std::vector<int> expected;
    for (int end : c.stepEnds)
        expected.push_back(start + end);
    EXPECT_EQ(expected, traceTimes);
    EXPECT_EQ(c.stepEnds.empty() ? 7u : 255u, vehicleName);
    EXPECT_EQ(c.ahead < 0 ? start : start + c.ahead, ps.commandTime);
}

std::vector<int> LastSecondSteps()
{
    std::vector<int> ends;
    for (int t = 4000 + 66; t < 5000; t += 66)
        ends.push_back(t);
    ends.push_back(5000);
    return ends;
}

INSTANTIATE_TEST_SUITE_P(Commands, PmoveStepTest,
                         ::testing::Values(StepCase{150, {66, 132, 150}}, StepCase{0, {}}, StepCase{-30, {}},
                                           StepCase{66, {66}}, StepCase{5000, LastSecondSteps()}));

// A step's own length stays within 1-200 ms whatever the command time says:
// the legs timer loses the step's length, and a step from rest in the air
// gains gravity x length of downward speed.
TEST_F(PmCoreTest, AStepLastsOneToTwoHundredMilliseconds)
{
    LoadFloor();
    struct
    {
        int ahead, msec;
        float speed;
    } cases[] = {{5000, 200, -160.0f}, {-4000, 1, 0.0f}, {0, 1, 0.0f}, {50, 50, -40.0f}};
    for (const auto &c : cases)
    {
        ps.commandTime = 10000;
        ps.legsTimer = 1000;
        PmVec(ps.origin) = Vec3{0, 0, 500};
        PmVec(ps.velocity) = Vec3{0, 0, 0};
        ps.groundEntityNum = CM_ENTITYNUM_NONE;
        PmoveContext *ctx = Context();
        ctx->cmd.serverTime = ps.commandTime + c.ahead;
        PmoveSingle(ctx);
        EXPECT_EQ(ctx->cmd.serverTime, ps.commandTime) << c.ahead;
        EXPECT_EQ(1000 - c.msec, ps.legsTimer) << c.ahead;
        if (c.speed != 0.0f)
        {
            EXPECT_EQ(c.speed, ps.velocity[2]) << c.ahead;
        }
    }
}

TEST_F(PmCoreTest, EveryVelocityComponentIsWholeAfterANormalStep)
{
    LoadFloor();
    const int lengths[] = {17, 33, 66, 150, 7, 41};
    for (int i = 0; i < 6; ++i)
    {
        Run(lengths[i], i == 3 ? BUTTON_JUMP : 0, 127, i % 2 ? 90 : -37, Vec3{0, 0, 0});
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Whole(ps.velocity[k])) << "command " << i << " axis " << k << " " << ps.velocity[k];
    }
    EXPECT_GT(Velocity().x, 0.0f);
}

TEST_F(PmCoreTest, TheTouchListHoldsThirtyTwoDistinctEntities)
{
    LoadFloor();
    PmoveContext *ctx = Context();
    ctx->numtouch = 0;
    PM_AddTouchEnt(ctx, CM_ENTITYNUM_WORLD);
    PM_AddTouchEnt(ctx, CM_ENTITYNUM_NONE);
    PM_AddTouchEnt(ctx, 5);
    PM_AddTouchEnt(ctx, 5);
    EXPECT_EQ(1, ctx->numtouch);
    for (int i = 0; i < 40; ++i)
        PM_AddTouchEnt(ctx, 100 + i);
    ASSERT_EQ(PMOVE_MAX_TOUCH, ctx->numtouch);
    EXPECT_EQ(5, ctx->touchents[0]);
    EXPECT_EQ(130, ctx->touchents[31]);
}

// Walking into one entity for several steps lists it once; the ground
// entity joins the list too, the world never does.
TEST_F(PmCoreTest, TouchedEntitiesOfACommandAreListedOnce)
{
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.models.push_back({Box(-8, -8, 0, 8, 8, 80)});
    layout.models.push_back({Box(-64, -64, 0, 64, 64, 4)});
    LoadLayout(layout);
    LinkModel(20, 1, {-8, -8, 0}, {8, 8, 80}, {40, 0, 0});
    LinkModel(21, 2, {-64, -64, 0}, {64, 64, 4}, {0, 0, 0});
    PmVec(ps.origin) = Vec3{0, 0, 4};
    PmoveContext *ctx = Run(300, 0, 127);
    ASSERT_EQ(2, ctx->numtouch);
    EXPECT_EQ(21, ctx->touchents[0]);
    EXPECT_EQ(20, ctx->touchents[1]);
    EXPECT_EQ(21, ps.groundEntityNum);
    EXPECT_LT(ps.origin[0], 40.0f - 8.0f - 15.0f + 0.01f);
}

// More than 200 brushes around the player: the list is given up (the trace
// then walks the whole world), the warning shows, and the player still
// collides with what is there.
TEST_F(PmCoreTest, AFullCollisionListRaisesTheWarningAndIsReset)
{
    const Dvar *savedStatmon = com_statmon;
    com_statmon = Dvar_RegisterBool("com_statmon", true, 0, "Draw stats monitor");
    Dvar_SetBool(com_statmon, true);
    Com_ClearCodeWarnings();

    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    // Small blocks overhead, out of the standing player's way.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            layout.brushes.push_back(Box(-60.0f + 8 * i, -60.0f + 8 * j, 80, -56.0f + 8 * i, -56.0f + 8 * j, 84));
    layout.brushes.push_back(Box(60, -100, 0, 76, 100, 100));   // a wall ahead
    LoadLayout(layout);

    PmoveContext *ctx = Run(50);
    EXPECT_TRUE(Com_IsCodeWarningActive(8));
    EXPECT_FALSE(Com_IsCodeWarningActive(7));
    EXPECT_EQ(0, ctx->collision.count);
    for (int i = 0; i < 40; ++i)
        Run(50, 0, 127);
    EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    EXPECT_NEAR(0.0f, ps.origin[2], 0.25f);
    EXPECT_NEAR(60.0f - 15.0f, ps.origin[0], 0.25f);

    Com_ClearCodeWarnings();
    Dvar_SetBool(com_statmon, false);
    com_statmon = savedStatmon;
}

TEST_F(PmCoreTest, AFewBrushesAreGatheredWithoutWarning)
{
    const Dvar *savedStatmon = com_statmon;
    com_statmon = Dvar_RegisterBool("com_statmon", true, 0, "Draw stats monitor");
    Dvar_SetBool(com_statmon, true);
    Com_ClearCodeWarnings();
    LoadFloor();
    PmoveContext *ctx = Run(50);
    EXPECT_GT(ctx->collision.count, 0);
    EXPECT_FALSE(Com_IsCodeWarningActive(8));
    Dvar_SetBool(com_statmon, false);
    com_statmon = savedStatmon;
}

// A player who starts inside another player's box passes through it for the
// rest of the command, and the other player is touched.
TEST_F(PmCoreTest, StartingInsideAPlayerPassesThroughItForTheCommand)
{
    LoadFloor();
    LinkBox(2, {-15, -15, 0}, {15, 15, 70}, {10, 0, 0}, 0x2000000);
    PmoveContext *ctx = Run(200, 0, 127);
    EXPECT_EQ(0, ctx->tracemask & 0x2000000);
    EXPECT_EQ(0x2810011 & ~0x200C000, ctx->tracemask);
    ASSERT_GE(ctx->numtouch, 1);
    EXPECT_EQ(2, ctx->touchents[0]);
    EXPECT_GT(ps.origin[0], 20.0f);
}

// Stuck in the floor and in walls: the first free offset of the fixed order
// (up, up and level, level, down, then the diagonals) is taken and the player
// is put back on the floor.
TEST_F(PmCoreTest, AllSolidTakesTheFirstFreeOffset)
{
    struct
    {
        bool wallPlusX, wallMinusX, wallMinusY;
        float x, y;
    } cases[] = {
        {false, false, false, 0, 0},
        {true, false, false, -1, 0},
        {false, true, false, 1, 0},
        {false, true, true, 1, 1},
    };
    for (const auto &c : cases)
    {
        mapwriter::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        if (c.wallPlusX)
            layout.brushes.push_back(Box(14.5f, -100, 0, 40, 100, 100));
        if (c.wallMinusX)
            layout.brushes.push_back(Box(-40, -100, 0, -14.5f, 100, 100));
        if (c.wallMinusY)
            layout.brushes.push_back(Box(-100, -40, 0, 100, -14.5f, 100));
        LoadLayout(layout);
        PmVec(ps.origin) = Vec3{0, 0, -0.5f};
        ps.groundEntityNum = CM_ENTITYNUM_WORLD;
        PmoveContext *ctx = Context();
        ctx->mins = playerMins;
        ctx->maxs = playerStandMaxs;
        PmoveLocals pml = {};
        PM_GroundTrace(ctx, &pml);
        EXPECT_FLOAT_EQ(c.x, ps.origin[0]) << c.wallPlusX << c.wallMinusX << c.wallMinusY;
        EXPECT_FLOAT_EQ(c.y, ps.origin[1]) << c.wallPlusX << c.wallMinusX << c.wallMinusY;
        EXPECT_NEAR(0.0f, ps.origin[2], 0.2f);
        EXPECT_EQ(1, pml.walking);
        EXPECT_EQ(CM_ENTITYNUM_WORLD, ps.groundEntityNum);
    }
}

TEST_F(PmCoreTest, AllSolidWithNoFreeOffsetLeavesNoGround)
{
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-100, -100, -100, 100, 100, 100));
    LoadLayout(layout);
    ps.pm_flags = PMF_JUMPING;
    ps.jumpOriginZ = 5.0f;
    ps.groundEntityNum = CM_ENTITYNUM_WORLD;
    PmoveContext *ctx = Context();
    ctx->mins = playerMins;
    ctx->maxs = playerStandMaxs;
    PmoveLocals pml = {};
    pml.walking = pml.groundPlane = pml.almostGround = 1;
    PM_GroundTrace(ctx, &pml);
    EXPECT_EQ(CM_ENTITYNUM_NONE, ps.groundEntityNum);
    EXPECT_EQ(0, pml.walking | pml.groundPlane | pml.almostGround);
    EXPECT_EQ(0, ps.pm_flags & PMF_JUMPING);
    EXPECT_EQ(0.0f, ps.jumpOriginZ);
    EXPECT_EQ(0.0f, ps.origin[2]);
}

TEST(PmoveStanceTest, EffectiveStanceComesFromTheEyeHeightTarget)
{
    struct
    {
        int target, waterLevel, stance;
    } cases[] = {
        {11, 0, PM_EFF_STANCE_PRONE},  {40, 3, PM_EFF_STANCE_DUCKED}, {60, 0, PM_EFF_STANCE_DEFAULT},
        {22, 0, PM_EFF_STANCE_PRONE},  {22, 1, PM_EFF_STANCE_DUCKED}, {22, 2, PM_EFF_STANCE_DEFAULT},
        {8, 0, PM_EFF_STANCE_DEFAULT},
    };
    for (const auto &c : cases)
    {
        PlayerState state = {};
        state.viewHeightTarget = c.target;
        state.waterLevel = c.waterLevel;
        EXPECT_EQ(c.stance, PM_GetEffectiveStance(&state)) << c.target << " " << c.waterLevel;
    }
}

TEST(PmoveTimerTest, TheMovementTimerEndClearsKnockbackAndHardLanding)
{
    PlayerState state = {};
    PmoveLocals pml = {};
    pml.msec = 50;
    state.pm_flags = PMF_TIME_KNOCKBACK | PMF_TIME_HARDLANDING | PMF_JUMPING;
    state.pm_time = 80;
    state.legsTimer = 30;
    state.torsoTimer = 120;
    PM_DropTimers(&state, &pml);
    EXPECT_EQ(30, state.pm_time);
    EXPECT_EQ(PMF_TIME_KNOCKBACK | PMF_TIME_HARDLANDING | PMF_JUMPING, state.pm_flags);
    EXPECT_EQ(0, state.legsTimer);
    EXPECT_EQ(70, state.torsoTimer);
    PM_DropTimers(&state, &pml);
    EXPECT_EQ(0, state.pm_time);
    EXPECT_EQ(PMF_JUMPING, state.pm_flags);
    EXPECT_EQ(20, state.torsoTimer);
}

TEST_F(PmCoreTest, TheAimingWalkNeedsTheAimButtonWhileAimingUpright)
{
    LoadFloor();
    struct
    {
        int buttons, flags, weaponstate;
        bool aimWalk;
    } cases[] = {
        {BUTTON_ADS, PMF_SIGHT_AIMING, 0, true},
        {0, PMF_SIGHT_AIMING, 0, false},
        {BUTTON_ADS, 0, 0, false},
        {BUTTON_ADS, PMF_SIGHT_AIMING | PMF_PRONE, 0, false},
        {BUTTON_ADS, PMF_SIGHT_AIMING, 7, false},
        {BUTTON_ADS, PMF_SIGHT_AIMING, 11, false},
        {BUTTON_ADS, PMF_SIGHT_AIMING, 12, true},
    };
    for (const auto &c : cases)
    {
        ps.pm_flags = c.flags | (c.aimWalk ? 0 : PMF_AIM_WALK);
        ps.weaponstate = c.weaponstate;
        PmoveContext *ctx = Context();
        ctx->cmd.buttons = c.buttons;
        PM_UpdateAimWalk(ctx);
        EXPECT_EQ(c.aimWalk, (ps.pm_flags & PMF_AIM_WALK) != 0) << c.buttons << " " << c.flags << " " << c.weaponstate;
    }
}

// The same commands from the same state give the same bytes.
TEST_F(PmCoreTest, TheSameCommandsGiveTheSameState)
{
    mapwriter::WorldLayout layout = EmptyLayout();
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(Box(100, -40, 0, 140, 40, 16));      // a step
    layout.brushes.push_back(Box(200, -300, 0, 220, 300, 200));   // a wall
    LoadLayout(layout);
    PlayerState start = ps;
    PlayerState results[2];
    for (PlayerState &result : results)
    {
        ps = start;
        pm.reset();
        for (int i = 0; i < 60; ++i)
            Run(10 + (i * 7) % 60, (i % 9 == 4) ? BUTTON_JUMP : 0, 127, (i % 5) * 30 - 60,
                Vec3{0, (float)(i % 4) * 10, 0});
        result = ps;
    }
    EXPECT_EQ(0, memcmp(&results[0], &results[1], sizeof(PlayerState)));
    EXPECT_GT(results[0].origin[0], 100.0f);
}
}   // namespace

namespace
{
// Frozen, locked or firing a weapon that freezes movement: the player does
// not move and loses its speed; the lock ends once attack and prone are up.
TEST_F(PmCoreTest, FrozenLockedOrFreezingWeaponStopsTheMove)
{
    LoadFloor();
    weapontest::testWeaponDefs[1].freezeMovementWhenFiring = true;
    struct
    {
        int flags, weaponstate, weapon, buttons;
        bool moves;
        int flagsAfter;
    } cases[] = {
        {PMF_FROZEN, 0, 0, 0, false, PMF_FROZEN},
        {PMF_MOVE_LOCKED, 0, 0, BUTTON_ATTACK, false, PMF_MOVE_LOCKED},
        {PMF_MOVE_LOCKED, 0, 0, BUTTON_PRONE, false, PMF_MOVE_LOCKED},
        {PMF_MOVE_LOCKED, 0, 0, 0, false, 0},
        {0, 5, 1, 0, false, 0},
        {0, 5, 2, 0, true, 0},
        {0, 0, 1, 0, true, 0},
    };
    for (const auto &c : cases)
    {
        PmVec(ps.origin) = Vec3{0, 0, 0.125f};
        PmVec(ps.velocity) = Vec3{100, 0, 0};
        ps.groundEntityNum = CM_ENTITYNUM_WORLD;
        ps.pm_flags = c.flags;
        ps.weaponstate = c.weaponstate;
        ps.weapon = c.weapon;
        Run(50, c.buttons, 127);
        if (c.moves)
            EXPECT_GT(ps.origin[0], 1.0f) << c.flags << " " << c.weaponstate << " " << c.weapon;
        else
        {
            EXPECT_EQ(0.0f, ps.origin[0]) << c.flags << " " << c.weaponstate << " " << c.weapon;
            EXPECT_EQ(0.0f, ps.velocity[0]) << c.flags << " " << c.weaponstate << " " << c.weapon;
        }
        EXPECT_EQ(c.flagsAfter, ps.pm_flags & (PMF_FROZEN | PMF_MOVE_LOCKED)) << c.flags << " " << c.buttons;
    }
}
} // namespace

namespace
{
bool HasEvent(const PlayerState &state, int event)
{
    for (int e : state.events)
        if (e == event)
            return true;
    return false;
}

// A prone aimer held still gives up aiming when it starts to crawl; one not
// held still keeps aiming and raises no reset.
TEST_F(PmCoreTest, CrawlingEndsAimingOnlyWhenHeldStill)
{
    LoadFloor();
    // The weapon in hand (the command's too) has a scope: with the scope up
    // a prone player aims without being held still.
    weapontest::testWeaponDefs[0].aimDownSight = 1;
    weapontest::testWeaponDefs[0].adsOverlayReticle = 1;
    for (bool heldStill : {true, false})
    {
        memset(ps.events, 0, sizeof(ps.events));
        ps.viewHeightTarget = PM_VIEWHEIGHT_PRONE;
        ps.pm_flags = PMF_PRONE | PMF_SIGHT_AIMING | (heldStill ? PMF_PRONE_HELD_STILL : 0);
        ps.fWeaponPosFrac = heldStill ? 0.0f : 1.0f;
        pm.reset();
        // The prone button keeps the player down; the sight button is held.
        Run(50, BUTTON_PRONE | BUTTON_ADS);
        Run(50, BUTTON_PRONE | BUTTON_ADS, 127);
        EXPECT_EQ(heldStill, HasEvent(ps, EV_RESET_ADS)) << heldStill;
        EXPECT_EQ(!heldStill, (ps.pm_flags & PMF_SIGHT_AIMING) != 0) << heldStill;
        EXPECT_EQ(0, ps.pm_flags & PMF_PRONE_HELD_STILL);
    }
}
} // namespace
