// Actor grenade throws on a generated floor with a wall: the named solvers
// and their speed limit, the arc check's landings (short of the aim on the
// floor and on the wall, on an enemy, above the apex), friends near the
// target, the throw check's aim (scatter, bounce correction, hints), the hint
// search and spawn limit, the hint solvers and the launch elevations.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/test_errors.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
enum
{
    ACTOR_ENT = 10,
    OTHER_ENT = 11,
    FRAG = 6,
};
const float kWallX = 981;   // the wall's face toward the actor
const float kSlabX = -1900, kSlabY = 1900;   // a slab of surface type 31, top at z 8

float Speed(const Vec3 &v)
{
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Where a flight from start with v is after t seconds, under the fall of a
// flying grenade.
Vec3 Flight(const Vec3 &start, const Vec3 &v, float t)
{
    Trajectory tr{};
    tr.trType = TR_GRAVITY;
    tr.trTime = 0;
    for (int i = 0; i < 3; ++i)
    {
        tr.trBase[i] = start[i];
        tr.trDelta[i] = v[i];
    }
    float out[3];
    BG_EvaluateTrajectory(&tr, (int)lroundf(t * 1000.0f), out);
    return Vec3{out[0], out[1], out[2]};
}

// A floor 4096 units across with its top at z 0 and a wall 300 high whose
// face is at x 981, from y -200 to 200.
class GrenadeThrowTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        level.time = 1000;
        path_test::Begin();
        path_test::Finish();
        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}, {"odd", 31u << 20, 0x1}};
        const float floorMins[3] = {-2048, -2048, -16}, floorMaxs[3] = {2048, 2048, 0};
        const float wallMins[3] = {kWallX, -200, 0}, wallMaxs[3] = {kWallX + 16, 200, 300};
        layout.brushes.push_back(mapwriter::BoxBrush(floorMins, floorMaxs, 0));
        layout.brushes.push_back(mapwriter::BoxBrush(wallMins, wallMaxs, 0));
        // A slab in a far corner whose surface type (31) is past the
        // weapons' bounce tables.
        layout.brushes.push_back(mapwriter::BoxBrush(kSlabX - 50, kSlabY - 50, 0, kSlabX + 50, kSlabY + 50, 8, 1));
        Load(mapwriter::BuildWorld(layout));

        weapontest::ResetTestWeaponTable();
        weapontest::testWeaponDefs[FRAG].explosionRadius = 256;

        memset(g_sentients, 0, sizeof(g_sentients));
        actor = &g_actors[0];
        memset(static_cast<void *>(actor), 0, sizeof(*actor));
        CM_InitGeomVisitor(&actor->physics.geomVisitor);
        GameEntity *ent = &g_entities[ACTOR_ENT];
        ent->inUse = 1;
        ent->s.number = ACTOR_ENT;
        ent->actor = actor;
        ent->sentient = &g_sentients[0];
        g_sentients[0] = Sentient{};
        g_sentients[0].inUse = 1;
        g_sentients[0].ent = ent;
        g_sentients[0].team = SENTIENT_TEAM_AXIS;
        actor->ent = ent;
        actor->sentient = &g_sentients[0];
        actor->inUse = 1;
        actor->grenadeweapon = FRAG;
        actor->stateStack[0] = AIS_EXPOSED;
        Actor_ClearGrenadeHints();
        G_SetRandomSeed(1234);
    }
    void TearDown() override
    {
        Actor_ClearGrenadeHints();
        actor->inUse = 0;
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_entities, 0, sizeof(g_entities));
        path_test::Begin();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }

    // A sentient of the team standing at the point: a linked box 30 wide
    // and 72 high, of actor contents.
    GameEntity *Stand(int team, const Vec3 &at)
    {
        GameEntity *ent = &g_entities[OTHER_ENT];
        ent->inUse = 1;
        ent->s.number = OTHER_ENT;
        ent->currentOrigin = at;
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 72};
        ent->contents = ACTOR_CONTENTS;
        ent->sentient = &g_sentients[1];
        g_sentients[1] = Sentient{};
        g_sentients[1].inUse = 1;
        g_sentients[1].ent = ent;
        g_sentients[1].team = team;
        SV_LinkEntity(ent);
        return ent;
    }
    void AddHint(const Vec3 &at)
    {
        GameEntity *ent = G_Spawn();
        ent->currentOrigin = at;
        SP_info_grenade_hint(ent);
    }

    Actor *actor = nullptr;
};

TEST_F(GrenadeThrowTest, TheSolversKeepToTheirSpeedsAndFlyWhereSolved)
{
    const Vec3 start = {0, 0, 40};
    struct Case
    {
        const char *name;
        float distance;
        bool solved;
        float speed;   // of the solved throw
    } cases[] = {
        {"min energy", 800, true, 800},         // sqrt(800 x 800)
        {"min energy", 1100, false, 0},         // would need 938
        {"infinite energy", 1100, true, 938.08f},
        {"min time", 900, true, 900},
        {"max time", 900, true, 900},
        {"min time", 1100, false, 0},   // beyond reach at 900
        {"max time", 1100, false, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.distance);
        // Away from the wall: along -x.
        const Vec3 aim = {-c.distance, 0, 40};
        Vec3 v = {0, 0, 0};
        bool solved = false;
        if (!strcmp(c.name, "min energy"))
            solved = Actor_SolveGrenadeThrowMinEnergy(actor, start, aim, &v);
        else if (!strcmp(c.name, "infinite energy"))
            solved = Actor_SolveGrenadeThrowInfiniteEnergy(actor, start, aim, &v);
        else
            solved = Actor_SolveGrenadeThrowFixedSpeed(actor, start, aim, !strcmp(c.name, "max time"), &v);
        ASSERT_EQ(c.solved, solved);
        if (!solved)
            continue;
        EXPECT_NEAR(c.speed, Speed(v), 0.5f);
        // The flight of a grenade passes the aim at the solved time.
        const float t = -(aim.x - start.x) / -v.x;
        const Vec3 at = Flight(start, v, t);
        EXPECT_NEAR(aim.x, at.x, 1.0f);
        EXPECT_NEAR(aim.z, at.z, 1.0f);
    }

    Vec3 flat, lob;
    const Vec3 aim = {-900, 0, 40};
    ASSERT_TRUE(Actor_SolveGrenadeThrowFixedSpeed(actor, start, aim, false, &flat));
    ASSERT_TRUE(Actor_SolveGrenadeThrowFixedSpeed(actor, start, aim, true, &lob));
    EXPECT_LT(flat.z, lob.z) << "the lob takes longer";
    EXPECT_LT(fabsf(lob.x), fabsf(flat.x)) << "and crosses slower";
    Vec3 v;
    EXPECT_FALSE(Actor_SolveGrenadeThrowInfiniteEnergy(actor, start, start, &v)) << "no throw to its own start";
}

TEST_F(GrenadeThrowTest, AnArcEndingShortOfTheAimCountsOnlyNearItOnTheFloor)
{
    Stand(SENTIENT_TEAM_ALLIES, {-500, 500, 0});
    struct Case
    {
        const char *what;
        Vec3 start, velocity, aim;
        bool accepted;
    } cases[] = {
        // Dropped straight down: the box's bottom meets the floor with its
        // centre 1 above it, so an aim below the floor is missed by 1 - z.
        {"3 short on the floor", {100, 100, 200}, {0, 0, 0}, {100, 100, -2}, true},
        {"20 short on the floor", {100, 100, 200}, {0, 0, 0}, {100, 100, -19}, true},
        {"40 short on the floor", {100, 100, 200}, {0, 0, 0}, {100, 100, -39}, false},
        {"reaching the aim", {100, 100, 200}, {0, 0, 0}, {100, 100, 5}, true},
        // A fast flat throw into the wall: its centre stops 20 short.
        {"20 short on the wall", {0, 0, 100}, {6324.56f, 0, 0}, {1000, 0, 90}, false},
        {"the aim above the apex", {0, 0, 0}, {0, 0, 100}, {0, 0, 100}, false},
        {"a miss beside the aim", {100, 100, 200}, {1, 0, 0}, {100, 100, 5}, false},
        {"dropped on an enemy", {-500, 500, 200}, {0, 0, 0}, {-500, 500, -50}, true},
        {"not a number", {0, 0, 100}, {NAN, 0, 0}, {100, 0, 90}, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Vec3 v = c.velocity;
        if (!strcmp(c.what, "20 short on the wall"))
        {
            // exactly the speed that reaches the aim in the time of the drop
            v.x = 1000.0f / sqrtf(2.0f * 10.0f / AI_GRENADE_GRAVITY);
        }
        EXPECT_EQ(c.accepted, Actor_CheckGrenadeArc(actor, c.start, v, c.aim));
    }
    g_sentients[1].team = SENTIENT_TEAM_AXIS;
    EXPECT_FALSE(Actor_CheckGrenadeArc(actor, {-500, 500, 200}, {0, 0, 0}, {-500, 500, -50}))
        << "a friend in the way refuses";
}

TEST_F(GrenadeThrowTest, FriendsNearTheTargetRefuseTheThrow)
{
    const float r = 1.1f * 256;
    struct Case
    {
        const char *what;
        int team;   // of the other sentient; 0 none
        Vec3 otherAt;
        Vec3 target;
        bool clear;
    } cases[] = {
        {"nobody near", 0, {}, {-600, 0, 0}, true},
        {"the actor itself", 0, {}, {r - 1, 0, 0}, false},
        {"a friend", SENTIENT_TEAM_AXIS, {-600, 0, 0}, {-600 + r - 1, 0, 0}, false},
        {"a friend just out of reach", SENTIENT_TEAM_AXIS, {-600, 0, 0}, {-600 + r + 1, 0, 0}, true},
        {"a neutral", SENTIENT_TEAM_NEUTRAL, {-600, 0, 0}, {-600, 0, 0}, false},
        {"an enemy", SENTIENT_TEAM_ALLIES, {-600, 0, 0}, {-600, 0, 0}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        g_sentients[1].inUse = 0;
        if (c.team)
            Stand(c.team, c.otherAt);
        EXPECT_EQ(c.clear, Actor_GrenadeTargetClearOfFriends(actor, FRAG, c.target));
        Vec3 start, v;
        if (!c.clear)
        {
            EXPECT_FALSE(Actor_CheckGrenadeThrow(actor, {0, 0, 0}, {0, 0, 40}, c.target, "min energy", 0, false,
                                                 &start, &v));
        }
    }
}

TEST_F(GrenadeThrowTest, TheThrowCheckAimsShortOfAClearTargetAndScattersWithTheGame)
{
    // Bounce factors of the floor's surface type 5: the grenade rolls on by
    // f = 0.2 + (0.4 - 0.2) x 0.9397 of the throw.
    WeaponDef &frag = weapontest::testWeaponDefs[FRAG];
    frag.parallelBounce[5] = 0.2f;
    frag.perpendicularBounce[5] = 0.4f;
    const float f = 0.2f + 0.2f * 0.9397f;
    const Vec3 start = {0, 0, 40};
    const Vec3 corrected = Actor_GetGrenadeBounceAim(FRAG, {-500, 0, 0}, start);
    EXPECT_NEAR(-500 * (1 - f), corrected.x, 0.01f);
    EXPECT_NEAR(40 - 40 * (1 - f), corrected.z, 0.01f);
    const Vec3 inAir = Actor_GetGrenadeBounceAim(FRAG, {-500, 0, 100}, start);
    EXPECT_EQ(-500.0f, inAir.x) << "nothing under the aim: surface 0, whose factors are 0";
    // A surface type past the tables rolls on as the default surface.
    frag.parallelBounce[0] = 0.1f;
    frag.perpendicularBounce[0] = 0.3f;
    const float f0 = 0.1f + 0.2f * 0.9397f;
    const Vec3 slabStart = {kSlabX + 500, kSlabY, 48};
    const Vec3 onSlab = Actor_GetGrenadeBounceAim(FRAG, {kSlabX, kSlabY, 8}, slabStart);
    EXPECT_NEAR(kSlabX + 500 - 500 * (1 - f0), onSlab.x, 0.01f);
    EXPECT_NEAR(48 - 40 * (1 - f0), onSlab.z, 0.01f);
    frag.parallelBounce[0] = frag.perpendicularBounce[0] = 0;

    actor->ent->currentAngles = {0, 180, 0};   // facing -x: the hand offset's forward is -x
    Vec3 out, v;
    ASSERT_TRUE(Actor_CheckGrenadeThrow(actor, {0, 0, 0}, {10, 0, 40}, {-500, 0, 0}, "min energy", 0, false, &out,
                                        &v));
    EXPECT_NEAR(-10, out.x, 0.001f);
    EXPECT_NEAR(40, out.z, 0.001f);

    // Scatter: two draws of the game's generator, x then y.
    G_SetRandomSeed(77);
    const float rx = (float)G_RandomDraw() / 16384.0f - 1.0f;
    const float ry = (float)G_RandomDraw() / 16384.0f - 1.0f;
    G_SetRandomSeed(77);
    frag.parallelBounce[5] = frag.perpendicularBounce[5] = 0;
    ASSERT_TRUE(Actor_CheckGrenadeThrow(actor, {0, 0, 0}, {10, 0, 40}, {-500, 0, 1}, "min energy", 50, false, &out,
                                        &v));
    const float t = (-500 + 50 * rx - out.x) / v.x;
    EXPECT_NEAR(50 * ry, v.y * t, 0.5f);

    GameEntity *grenade = G_Spawn();
    EntHandle_SetEnt(&actor->grenade, grenade);
    EXPECT_FALSE(Actor_CheckGrenadeThrow(actor, {0, 0, 0}, {10, 0, 40}, {-500, 0, 1}, "min energy", 0, false, &out,
                                         &v))
        << "reacting to a grenade";
    EXPECT_TRUE(Actor_CheckGrenadeThrow(actor, {0, 0, 0}, {10, 0, 40}, {-500, 0, 1}, "min energy", 0, true, &out, &v));
    EntHandle_SetEnt(&actor->grenade, nullptr);
}

TEST_F(GrenadeThrowTest, TheHintSearchKeepsTheNearestHintBetweenThrowerAndTarget)
{
    const Vec3 start = {0, 0, 40};
    const Vec3 target = {1000, 0, 0};
    struct Case
    {
        const char *what;
        Vec3 hint;
        bool used;
    } cases[] = {
        {"beyond the target's far side, nearer the thrower", {900, 0, 50}, true},
        {"10 below the target", {900, 0, -10}, true},
        {"11 below the target", {900, 0, -11}, false},
        {"192 from the target", {808, 0, 0}, true},
        {"193 from the target", {807, 0, 0}, false},
        {"behind the target", {1100, 0, 0}, false},
        {"beside the target", {1000 - 100 * 0.2588f, 100 * 0.9659f, 0}, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Actor_ClearGrenadeHints();
        AddHint(c.hint);
        EXPECT_EQ(1, Actor_GetGrenadeHintCount());
        Vec3 found = {};
        ASSERT_EQ(c.used, Actor_FindGrenadeHint(start, target, &found));
        if (c.used)
        {
            EXPECT_EQ(c.hint.x, found.x);
        }
    }
    Actor_ClearGrenadeHints();
    AddHint({850, 0, 0});
    AddHint({900, 10, 0});
    AddHint({900, -10, 0});
    Vec3 found;
    ASSERT_TRUE(Actor_FindGrenadeHint(start, target, &found));
    EXPECT_EQ(10.0f, found.y) << "the nearest to the target; of two as near, the first";
}

TEST_F(GrenadeThrowTest, TheFiveHundredThirteenthHintEndsTheLevel)
{
    for (int i = 0; i < AI_GRENADE_HINTS_MAX; ++i)
        AddHint({(float)i, 0, 0});
    EXPECT_EQ(AI_GRENADE_HINTS_MAX, Actor_GetGrenadeHintCount());
    EXPECT_EQ(511.0f, Actor_GetGrenadeHints()[511].x);
    testerrors::Raised raised = testerrors::RaiseOf([&] { AddHint({0, 0, 0}); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "MAX_GRENADE_HINTS (512) exceeded\n", raised.message);
    EXPECT_EQ(AI_GRENADE_HINTS_MAX, Actor_GetGrenadeHintCount());
}

TEST_F(GrenadeThrowTest, ABlockedThrowGoesOverAHint)
{
    // The wall stands between the actor and a target behind it; a hint
    // above the wall gives the arc.
    const Vec3 start = {700, 0, 40};
    const Vec3 target = {1100, 0, 0};
    Vec3 out, v;
    EXPECT_FALSE(Actor_CheckGrenadeThrow(actor, start, {0, 0, 0}, target, "min energy", 0, false, &out, &v))
        << "no hint: the blocked aim stays and the arc meets the wall";
    AddHint({1000, 0, 340});
    G_SetRandomSeed(5);
    const bool thrown = Actor_CheckGrenadeThrow(actor, start, {0, 0, 0}, target, "min energy", 0, false, &out, &v);
    EXPECT_TRUE(thrown) << "aimed at the hint, scattered within 15";

    // Through a hint: the parabola passes the hint and lands at the aim's
    // distance.
    Actor_ClearGrenadeHints();
    AddHint({990, 0, 330});
    const Vec3 aim = {1150, 0, 0};
    ASSERT_TRUE(Actor_SolveGrenadeThrowThroughHint(actor, start, aim, &v));
    const float tHint = (990 - start.x) / v.x;
    EXPECT_NEAR(330, Flight(start, v, tHint).z, 1.0f);
    const float tLand = (1150 - start.x) / v.x;
    EXPECT_NEAR(0, Flight(start, v, tLand).z, 1.0f);
    EXPECT_LE(v.x * v.x + v.z * v.z, AI_GRENADE_MAX_SPEED_SQ);
    Actor_ClearGrenadeHints();
    AddHint({990, 0, 0});
    EXPECT_FALSE(Actor_SolveGrenadeThrowThroughHint(actor, start, aim, &v)) << "a hint below the line";
}

TEST_F(GrenadeThrowTest, AThrowToTheNearestHintSortsTheList)
{
    AddHint({-800, 0, 0});
    AddHint({-2000, 0, 0});   // out of reach at 900
    AddHint({-300, 0, 0});
    Vec3 v;
    const Vec3 start = {0, 0, 40};
    ASSERT_TRUE(Actor_SolveGrenadeThrowToHint(actor, start, &v));
    const Vec3 *hints = Actor_GetGrenadeHints();
    EXPECT_EQ(-300.0f, hints[0].x);
    EXPECT_EQ(-800.0f, hints[1].x);
    EXPECT_EQ(-2000.0f, hints[2].x);
    EXPECT_NEAR(810000, v.x * v.x + v.z * v.z, 10) << "a min time throw";
    const float t = -300 / v.x;
    EXPECT_NEAR(0, Flight(start, v, t).z, 1.0f);
}

TEST_F(GrenadeThrowTest, TheLaunchTriesTheFlatterElevationFirst)
{
    float low, high;
    ASSERT_TRUE(Actor_GrenadeLaunchElevations(600, 0, 1000, &low, &high));
    // sin 2θ = g x / s² = 0.48
    EXPECT_NEAR(0.5f * asinf(0.48f), low, 1e-4f);
    EXPECT_NEAR(0.5f * (3.14159265f - asinf(0.48f)), high, 1e-4f);
    EXPECT_FALSE(Actor_GrenadeLaunchElevations(1300, 0, 1000, &low, &high)) << "beyond reach: 1250 at 45 degrees";
    EXPECT_FALSE(Actor_GrenadeLaunchElevations(0, 0, 1000, &low, &high));

    Vec3 start, v;
    const Vec3 base = {0, 0, 40};
    ASSERT_TRUE(Actor_SolveGrenadeLaunch(actor, base, nullptr, {-600, 0, 40}, 1000, &start, &v));
    EXPECT_NEAR(sinf(0.5f * asinf(0.48f)) * 1000, v.z, 0.5f) << "open sky: the flatter arc";
    EXPECT_NEAR(1000, Speed(v), 0.5f);
    // Behind the wall's top, the flat arc meets the wall and the lob clears it.
    ASSERT_TRUE(Actor_SolveGrenadeLaunch(actor, {900, 0, 40}, nullptr, {1300, 0, 40}, 1000, &start, &v));
    EXPECT_GT(v.z, 700.0f) << "the steeper arc";
    EXPECT_FALSE(Actor_SolveGrenadeLaunch(actor, base, nullptr, {0, 0, 500}, 1000, &start, &v))
        << "no horizontal distance";
    const Vec3 offset = {10, 0, 0};
    ASSERT_TRUE(Actor_SolveGrenadeLaunch(actor, base, &offset, {-600, 0, 40}, 1000, &start, &v));
    EXPECT_NEAR(10, start.x, 0.001f) << "facing +x: the offset moves the start";
}
}   // namespace
