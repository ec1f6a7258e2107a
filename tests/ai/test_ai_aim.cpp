// Aiming on a box world: a floor, a low wall (top at z 50) across x 300 for
// y in -300..300 and a tall wall across x 300 for y in 700..1300. The axis
// actor stands at the origin looking along +x, its eye 64 up (no model, so
// the muzzle is the eye); its targets are plain sentients, actors and
// players. The weapons are the test table's records with graphs of our own.
#include <gtest/gtest.h>

#include <float.h>
#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/client/g_cmds.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_errors.h"
#include "tests/support/weapon_table.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
const float kNoFog = 3.4028235e38f;
const float kDegToRad = 0.017453292519943295f;

// A graph falling from 1 at the muzzle to 0.2 at the last knot.
float kFalling[3][2] = {{0.0f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.2f}};
// A graph whose last knot stops short of x 1.
float kShort[2][2] = {{0.0f, 1.0f}, {0.8f, 0.6f}};
float kFlat[2][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}};

class AimTest : public cmtest::WorldTest
{
protected:
    enum
    {
        ENT = 10,
        PLAYER_ENT = 1,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_clients, 0, sizeof(g_clients));
        actortest::ClearActors();
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        g_fogSightLimitSquared = kNoFog;
        level.time = 1000;
        path_test::Begin();
        path_test::Finish();
        savedTable = bg_weaponTable;
        weapontest::ResetTestWeaponTable();
        // The actors' weapon: no name gives index 0, a type that fires nothing.
        WeaponDef &gun = weapontest::testWeaponDefs[0];
        gun.internalName = "rifle";
        gun.weaponType = WEAPTYPE_BOMB;
        SetGraph(gun, AI_ACCURACY_GRAPH_VS_AI, kFalling, 3);
        SetGraph(gun, AI_ACCURACY_GRAPH_VS_PLAYER, kFalling, 3);

        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        Box(layout, {-1024, -1024, -16}, {4096, 2048, 0});
        Box(layout, {290, -300, 0}, {310, 300, 50});     // the low wall
        Box(layout, {290, 700, 0}, {310, 1300, 300});    // the tall wall
        Load(mapwriter::BuildWorld(layout));

        actor = AddActor(0, ENT, {0, 0, 0}, SENTIENT_TEAM_AXIS);
        G_SetRandomSeed(12345);
    }
    void TearDown() override
    {
        bg_weaponTable = savedTable;
        actortest::ClearActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_clients, 0, sizeof(g_clients));
        g_fogSightLimitSquared = kNoFog;
        path_test::Begin();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    static void SetGraph(WeaponDef &def, int graph, float (*knots)[2], int count)
    {
        def.accuracyGraphKnots[graph] = knots;
        def.accuracyGraphKnotCount[graph] = count;
    }
    static void Box(mapwriter::WorldLayout &layout, Vec3 mins, Vec3 maxs)
    {
        layout.brushes.push_back(mapwriter::BoxBrush(&mins.x, &maxs.x, 0));
    }
    static GameEntity *AddSentient(int slot, int entnum, Vec3 origin, int team)
    {
        GameEntity *ent = actortest::PlaceSentient(slot, entnum, origin, team);
        ent->sentient->attackeraccuracy = 1.0f;
        return ent;
    }
    static Actor *AddActor(int slot, int entnum, Vec3 origin, int team)
    {
        GameEntity *ent = AddSentient(slot, entnum, origin, team);
        Actor *a = actortest::MakeActor(slot, ent, ent->sentient);
        a->lookforward = Vec3{1, 0, 0};
        a->lookright = Vec3{0, -1, 0};
        a->lookup = Vec3{0, 0, 1};
        a->fovcosine = 0.01f;
        a->maxsightdistsqrd = 8192.0f * 8192.0f;
        a->accuracy = 1.0f;
        a->playerSightAccuracy = 1.0f;
        Actor_InitAim(a);
        return a;
    }
    // A plain sentient target of the allies (no actor, no client); its eye is its origin.
    static GameEntity *Target(Vec3 origin) { return AddSentient(2, 20, origin, SENTIENT_TEAM_ALLIES); }
    // A player standing at the origin, his view 60 up.
    static GameEntity *Player(Vec3 origin)
    {
        GameEntity *ent = AddSentient(1, PLAYER_ENT, origin, SENTIENT_TEAM_ALLIES);
        ent->client = &g_clients[0];
        PlayerState &ps = ent->client->ps;
        ps.origin[0] = origin.x;
        ps.origin[1] = origin.y;
        ps.origin[2] = origin.z;
        ps.viewHeightCurrent = 60.0f;
        return ent;
    }
    void SetEnemy(GameEntity *enemy) { EntHandle_SetEnt(&actor->sentient->enemy, enemy); }
    float Final(float mod = 1.0f) { return Actor_UpdateFinalAccuracy(actor, &weapontest::testWeaponDefs[0], mod); }

    static float AngleBetween(const Vec3 &a, const Vec3 &b)
    {
        float c = Vec3Dot(a, b) / (Vec3Length(a) * Vec3Length(b));
        c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
        return acosf(c) / kDegToRad;
    }

    Actor *actor = nullptr;
    WeaponTable savedTable{};
};

// The graph between its knots, at them, and past the last one.
TEST_F(AimTest, TheGraphInterpolatesBetweenKnotsAndGivesMinusOnePastTheLast)
{
    WeaponDef def = {};
    SetGraph(def, AI_ACCURACY_GRAPH_VS_AI, kFalling, 3);
    SetGraph(def, AI_ACCURACY_GRAPH_VS_PLAYER, kShort, 2);
    const struct
    {
        int graph;
        float x, expected;
    } rows[] = {
        {AI_ACCURACY_GRAPH_VS_AI, 0.0f, 1.0f},      {AI_ACCURACY_GRAPH_VS_AI, 0.25f, 0.75f},
        {AI_ACCURACY_GRAPH_VS_AI, 0.5f, 0.5f},      {AI_ACCURACY_GRAPH_VS_AI, 0.75f, 0.35f},
        {AI_ACCURACY_GRAPH_VS_AI, 1.0f, 0.2f},      {AI_ACCURACY_GRAPH_VS_PLAYER, 0.4f, 0.8f},
        {AI_ACCURACY_GRAPH_VS_PLAYER, 0.8f, 0.6f},  {AI_ACCURACY_GRAPH_VS_PLAYER, 0.81f, -1.0f},
        {AI_ACCURACY_GRAPH_VS_PLAYER, 1.0f, -1.0f},
    };
    for (const auto &row : rows)
        EXPECT_NEAR(row.expected, Actor_AccuracyGraphValue(&def, row.graph, row.x), 1e-6f)
            << "graph " << row.graph << " x " << row.x;
    // A graph of one knot has no span to read.
    SetGraph(def, AI_ACCURACY_GRAPH_VS_AI, kFalling, 1);
    EXPECT_EQ(-1.0f, Actor_AccuracyGraphValue(&def, AI_ACCURACY_GRAPH_VS_AI, 0.0f));
}

// A weapon without the graph it needs ends the level, naming the weapon.
TEST_F(AimTest, AMissingGraphEndsTheLevel)
{
    WeaponDef &gun = weapontest::testWeaponDefs[0];
    gun.accuracyGraphKnotCount[AI_ACCURACY_GRAPH_VS_AI] = 0;
    SetEnemy(Target({400, 0, 0}));
    testerrors::Raised raised = testerrors::RaiseOf([&] { Final(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("No 'AI vs AI' accuracy graph for weapon 'rifle'", raised.message);

    gun.accuracyGraphKnots[AI_ACCURACY_GRAPH_VS_PLAYER] = nullptr;
    SetEnemy(Player({400, 0, 0}));
    raised = testerrors::RaiseOf([&] { Final(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("No 'AI vs Player' accuracy graph for weapon 'rifle'", raised.message);
}

// The final accuracy against another AI: the graph at the distance (the
// last knot from 4000 units on), times both accuracies and the modifier,
// clamped to 0..1; a graph ending short of x 1 gives 0 far away.
TEST_F(AimTest, FinalAccuracyAgainstAnAI)
{
    const struct
    {
        float distance, accuracy, attacker, mod;
        bool shortGraph;
        float expected;
    } rows[] = {
        {0, 1, 1, 1, false, 1.0f},          {2000, 1, 1, 1, false, 0.5f},    {4000, 1, 1, 1, false, 0.2f},
        {9000, 1, 1, 1, false, 0.2f},       {2000, 0.5f, 0.5f, 2, false, 0.25f},
        {0, 3, 1, 1, false, 1.0f},          {2000, 1, 1, 0, false, 0.0f},    {4000, 1, 1, 1, true, 0.0f},
        {1000, 2, 1, 1, true, 1.0f},
    };
    GameEntity *target = Target({0, 0, 0});
    SetEnemy(target);
    for (const auto &row : rows)
    {
        target->currentOrigin = Vec3{row.distance, 0, 0};
        actor->accuracy = row.accuracy;
        target->sentient->attackeraccuracy = row.attacker;
        SetGraph(weapontest::testWeaponDefs[0], AI_ACCURACY_GRAPH_VS_AI, row.shortGraph ? kShort : kFalling,
                 row.shortGraph ? 2 : 3);
        EXPECT_NEAR(row.expected, Final(row.mod), 1e-6f) << "at " << row.distance;
        EXPECT_EQ(actor->finalaccuracy, Final(row.mod)) << "kept in the record";
    }
}

// Against a player: his stance (crouched 0x2 0.75, prone 0x1 0.5 whatever
// else is set), his sideways speed (1 - speed / 250, at least 0.1) and the
// visible part the actor measured last.
TEST_F(AimTest, FinalAccuracyAgainstAPlayer)
{
    SetGraph(weapontest::testWeaponDefs[0], AI_ACCURACY_GRAPH_VS_PLAYER, kFlat, 2);
    GameEntity *player = Player({400, 0, 0});
    SetEnemy(player);
    PlayerState &ps = player->client->ps;
    const struct
    {
        int pmFlags;
        Vec3 velocity;
        float sight, stance, lateral;
    } rows[] = {
        {0x0, {0, 0, 0}, 1.0f, 1.0f, 1.0f},      {0x2, {0, 250, 0}, 1.0f, 0.75f, 0.1f},
        {0x1, {0, 0, 0}, 1.0f, 0.5f, 1.0f},      {0x3, {0, 0, 0}, 1.0f, 0.5f, 1.0f},
        {0x0, {0, -125, 0}, 1.0f, 1.0f, 0.5f},   {0x0, {300, 0, 0}, 1.0f, 1.0f, 1.0f},
        {0x0, {0, 1000, 0}, 1.0f, 1.0f, 0.1f},   {0x0, {0, 0, 0}, 0.4f, 1.0f, 1.0f},
    };
    for (const auto &row : rows)
    {
        ps.pm_flags = row.pmFlags;
        ps.velocity[0] = row.velocity.x;
        ps.velocity[1] = row.velocity.y;
        ps.velocity[2] = row.velocity.z;
        actor->playerSightAccuracy = row.sight;
        EXPECT_FLOAT_EQ(row.stance, Actor_PlayerStanceFactor(row.pmFlags));
        EXPECT_NEAR(row.sight * row.stance * row.lateral, Final(), 1e-6f)
            << "flags " << row.pmFlags << " vy " << row.velocity.y;
    }
    // The distance is scaled for players only.
    ps.pm_flags = 0;
    ps.velocity[1] = 0;
    actor->playerSightAccuracy = 1.0f;
    SetGraph(weapontest::testWeaponDefs[0], AI_ACCURACY_GRAPH_VS_PLAYER, kFalling, 3);
    player->currentOrigin = Vec3{1000, 0, 0};
    EXPECT_NEAR(0.75f, Final(), 1e-6f);
    Dvar_RegisterFloat("ai_accuracyDistScale", 1.0f, FLT_MIN, FLT_MAX, 0, "");
    Dvar_SetFloatByName("ai_accuracyDistScale", 2.0f);
    EXPECT_NEAR(0.5f, Final(), 1e-6f);
    Dvar_SetFloatByName("ai_accuracyDistScale", 1.0f);
}

// The sideways speed is |vx u.y - vy u.x + vz u.z| for the unit direction u
// to the player: its vertical part is the vertical speed along u's own
// vertical part, not across it. Kept so, and pinned.
TEST_F(AimTest, TheLateralTermKeepsItsVerticalPart)
{
    const Vec3 actorAt = {0, 0, 0};
    const Vec3 above = {300, 0, 400};   // u = (0.6, 0, 0.8)
    EXPECT_NEAR(1.0f - 80.0f / 250.0f, Actor_PlayerLateralFactor(actorAt, above, {0, 0, 100}), 1e-5f);
    EXPECT_NEAR(1.0f - 60.0f / 250.0f, Actor_PlayerLateralFactor(actorAt, above, {0, 100, 0}), 1e-5f);
    EXPECT_NEAR(1.0f, Actor_PlayerLateralFactor(actorAt, {400, 0, 0}, {0, 0, 200}), 1e-6f)
        << "a level line has no vertical part to take";
}

// A player's visible part: the view (10), and three quarters, half and a
// quarter of the way up from his feet (30 each); 0.1 at the least.
TEST_F(AimTest, PlayerSightFractionCountsTheVisiblePoints)
{
    const struct
    {
        Vec3 origin;
        float expected;
    } rows[] = {
        {{200, 0, 0}, 1.0f},      // in the open before the low wall
        {{400, 0, 0}, 0.1f},      // behind the low wall, only the view shows
        {{400, 1000, 0}, 0.1f},   // behind the tall wall, nothing shows
        {{600, 0, 0}, 0.4f},      // farther behind the low wall, the view and three quarters up
    };
    actor->fovcosine = 0.0f;
    for (const auto &row : rows)
    {
        GameEntity *player = Player(row.origin);
        EXPECT_NEAR(row.expected, Actor_GetPlayerSightFraction(actor, player->sentient), 1e-6f)
            << row.origin.x << ", " << row.origin.y;
        ++level.time;
    }
    // The method's update: a player enemy's fraction, else 1.
    SetEnemy(Player({400, 0, 0}));
    Actor_UpdatePlayerSightAccuracy(actor);
    EXPECT_NEAR(0.1f, actor->playerSightAccuracy, 1e-6f);
    SetEnemy(Target({400, 0, 0}));
    Actor_UpdatePlayerSightAccuracy(actor);
    EXPECT_EQ(1.0f, actor->playerSightAccuracy);
    // The eye fixed for the measurement is let go afterwards.
    Vec3 eye;
    EXPECT_FALSE(Actor_GetPlayerSightEye(actor, &eye));
}

// A shot is pulled onto the 15-degree cone around the muzzle; within it, or
// within 15 degrees of straight behind, it stays.
TEST_F(AimTest, ShotsArePulledWithinFifteenDegreesOfTheMuzzle)
{
    const struct
    {
        float degrees, expected;
    } rows[] = {{20, 15}, {10, 10}, {90, 15}, {14.9f, 14.9f}, {180, 180}, {170, 170}, {160, 15}};
    for (const auto &row : rows)
    {
        ActorShotContext shot = {};
        shot.muzzleForward = Vec3{1, 0, 0};
        shot.up = Vec3{0, 0, 1};
        shot.forward = Vec3{cosf(row.degrees * kDegToRad), sinf(row.degrees * kDegToRad), 0};
        Actor_ClampShotToMuzzle(&shot);
        EXPECT_NEAR(row.expected, AngleBetween(shot.forward, shot.muzzleForward), 0.05f) << row.degrees;
        EXPECT_NEAR(1.0f, Vec3Length(shot.forward), 1e-5f);
        EXPECT_GE(shot.forward.y, -1e-6f) << "pulled towards the shot's own side";
    }
}

// Where hits and misses land on a target 400 units ahead at the muzzle's
// height: the offsets across (y) and up (z) at the target's distance.
TEST_F(AimTest, HitsLandOnTheBodyAndMissesBesideIt)
{
    struct Offsets
    {
        float across, up;
    };
    const auto aim = [this](void (*generator)(ActorShotContext *, Sentient *, float), Sentient *target, float acc,
                            float depth) {
        ActorShotContext shot;
        Actor_BuildShotContext(actor, &shot);
        generator(&shot, target, acc);
        const float t = depth / shot.forward.x;
        return Offsets{shot.forward.y * t, shot.muzzle.z + shot.forward.z * t - 64.0f};
    };
    GameEntity *player = Player({400, 0, 4});   // his view at the muzzle's height
    GameEntity *target = Target({400, 0, 64});
    for (int i = 0; i < 200; ++i)
    {
        const Offsets hit = aim(Actor_AimAtBody, player->sentient, 0.5f, 400.0f);
        EXPECT_TRUE(hit.across >= -8.01f && hit.across <= 8.01f) << hit.across;
        EXPECT_TRUE(hit.up <= 10.01f && hit.up >= -34.01f) << hit.up;
        const Offsets miss = aim(Actor_AimNearMiss, player->sentient, 0.5f, 384.0f);
        EXPECT_TRUE(fabsf(miss.across) >= 7.99f && fabsf(miss.across) <= 16.01f) << miss.across;
        const Offsets other = aim(Actor_AimNearMiss, target->sentient, 0.0f, 384.0f);
        EXPECT_TRUE(fabsf(other.across) >= 36.7f && fabsf(other.across) <= 46.75f) << other.across;
        EXPECT_TRUE(fabsf(other.up) <= 22.01f) << other.up;
        const Offsets sure = aim(Actor_AimAtBody, target->sentient, 1.0f, 400.0f);
        EXPECT_TRUE(fabsf(sure.across) <= 1.51f) << "a sure hit spreads 1.5 across: " << sure.across;
        EXPECT_TRUE(sure.up <= 10.01f && sure.up >= -12.01f) << sure.up;
    }
}

// The draws are taken in the order the formula reads: the side's sign,
// then across, then up.
TEST_F(AimTest, TheDrawsComeInTheFormulasOrder)
{
    GameEntity *target = Target({400, 0, 64});
    G_SetRandomSeed(777);
    const float sign = (float)G_RandomDraw() / 32768.0f <= 0.5f ? -1.0f : 1.0f;
    const float across = (float)G_RandomDraw() / 32768.0f;
    const float up = 2.0f * ((float)G_RandomDraw() / 32768.0f) - 1.0f;
    G_SetRandomSeed(777);
    ActorShotContext shot;
    Actor_BuildShotContext(actor, &shot);
    Actor_AimNearMiss(&shot, target->sentient, 0.5f);
    // dir is +x, up is +z, side = up x dir = +y.
    const Vec3 point = {384.0f, sign * (36.7423f + across * 10.0f * 0.5f), 64.0f + up * 0.5f * -22.0f};
    const Vec3 expected = Vec3Sub(point, shot.muzzle);
    EXPECT_LT(AngleBetween(expected, shot.forward), 0.01f);
}

// Final accuracy 1 always hits and 0 always misses, whatever the draws;
// the counters follow. One shot a level time.
TEST_F(AimTest, SureShotsHitAndHopelessOnesMiss)
{
    GameEntity *target = Target({400, 0, 0});
    SetEnemy(target);
    SetGraph(weapontest::testWeaponDefs[0], AI_ACCURACY_GRAPH_VS_AI, kFlat, 2);
    for (int i = 0; i < 100; ++i)
    {
        ++level.time;
        Actor_Shoot(actor, 1.0f, nullptr);
        Actor_Shoot(actor, 0.0f, nullptr);   // the same level time: ignored
    }
    EXPECT_EQ(100, actor->hits);
    EXPECT_EQ(0, actor->consecutiveMisses);
    EXPECT_EQ(1.0f, actor->finalaccuracy);
    for (int i = 0; i < 100; ++i)
    {
        ++level.time;
        Actor_Shoot(actor, 0.0f, nullptr);
    }
    EXPECT_EQ(100, actor->hits);
    EXPECT_EQ(100, actor->consecutiveMisses);
    EXPECT_EQ(0.0f, actor->finalaccuracy);
    EXPECT_EQ(0, g_entities[ENT].s.weapon) << "the entity carries the weapon's index";
}

// The accuracy the threat score gives a player: the near value within the
// near range, the far one beyond the far range, blended between; times 5.
TEST_F(AimTest, ThreatAccuracyOfAPlayerBlendsNearAndFar)
{
    GameEntity *player = Player({0, 0, 0});
    const struct
    {
        float distance, expected;
    } rows[] = {{0, 2.5f}, {800, 2.5f}, {1400, 1.5f}, {2000, 0.5f}, {5000, 0.5f}};
    for (const auto &row : rows)
        EXPECT_NEAR(row.expected, Actor_GetAccuracyAtDistance(player->sentient, row.distance), 1e-5f)
            << row.distance;
    // An actor holding no weapon is no threat of fire, and its score does not
    // stop at the missing graph of "none".
    weapontest::testWeaponDefs[0].accuracyGraphKnotCount[AI_ACCURACY_GRAPH_VS_AI] = 0;
    testerrors::Raised raised;
    float unarmed = -1.0f;
    raised = testerrors::RaiseOf([&] { unarmed = Actor_GetAccuracyAtDistance(actor->sentient, 2000.0f); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    EXPECT_EQ(0.0f, unarmed);
}
}   // namespace
