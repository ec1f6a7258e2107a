// Sight on a box world: a floor, a wall across +y, a foliage volume across
// -y and a low wall across -x; an axis actor at the origin looking along +x
// with its eye 64 units up (its entity has no model).
#include <gtest/gtest.h>

#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/client/g_cmds.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "game/g_use_standins.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/actor_test_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
const float kNoFog = 3.4028235e38f;

class SensesTest : public cmtest::WorldTest
{
protected:
    enum
    {
        ENT = 10,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        ResetActors();
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        G_ResetUseStandins();
        g_fogSightLimitSquared = kNoFog;
        level.time = 1000;
        path_test::Begin();
        path_test::Finish();

        mapwriter::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}, {"leaves", 0, 0x2}};
        Box(layout, {-1024, -1024, -16}, {1024, 1024, 0}, 0);
        Box(layout, {-300, 290, 0}, {300, 310, 300}, 0);      // the wall
        Box(layout, {-300, -60, 0}, {300, -40, 300}, 1);      // the foliage
        Box(layout, {-310, -300, 0}, {-290, 300, 40}, 0);     // the low wall
        Load(mapwriter::BuildWorld(layout));

        actor = AddActor(0, ENT, {0, 0, 0}, SENTIENT_TEAM_AXIS);
    }
    void TearDown() override
    {
        ResetActors();
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_entities, 0, sizeof(g_entities));
        G_ResetUseStandins();
        g_fogSightLimitSquared = kNoFog;
        path_test::Begin();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    // The actor holds a collision visitor with a vtable: only the fields
    // sight touches are cleared.
    static void ResetActors()
    {
        for (Actor &a : g_actors)
        {
            a.ent = nullptr;
            a.sentient = nullptr;
            a.inUse = 0;
            a.sightUpdateTime = 0;
            a.sightTraceCount = 0;
            a.eye = ActorEyeCache{};
            a.flash = ActorEyeCache{};
            a.ignoreclosefoliage = 0;
            a.flashbanged = 0;
            a.favoriteenemy = SentientHandle{};
            a.lastenemysightpos = Vec3{0, 0, 0};
            a.lastEnemySightPosValid = 0;
            a.turret = nullptr;
            for (ActorSentientInfo &info : a.sentientInfo)
                info = ActorSentientInfo{};
            memset(a.sightBlockers, 0, sizeof(a.sightBlockers));
        }
    }
    static void Box(mapwriter::WorldLayout &layout, Vec3 mins, Vec3 maxs, int16_t material)
    {
        layout.brushes.push_back(mapwriter::BoxBrush(&mins.x, &maxs.x, material));
    }
    static GameEntity *AddSentient(int slot, int entnum, Vec3 origin, int team)
    {
        return actortest::PlaceSentient(slot, entnum, origin, team);
    }
    static Actor *AddActor(int slot, int entnum, Vec3 origin, int team)
    {
        GameEntity *ent = AddSentient(slot, entnum, origin, team);
        Actor *a = &g_actors[slot];
        a->ent = ent;
        a->sentient = ent->sentient;
        a->inUse = 1;
        a->lookforward = Vec3{1, 0, 0};
        a->fovcosine = 0.01f;
        a->maxsightdistsqrd = 8192.0f * 8192.0f;
        ent->actor = a;
        return a;
    }
    // A target sentient (no actor) whose eye is its origin.
    static GameEntity *Target(int slot, Vec3 origin)
    {
        return AddSentient(slot, 20 + slot, origin, SENTIENT_TEAM_ALLIES);
    }
    void SetEnemy(GameEntity *enemy) { EntHandle_SetEnt(&actor->sentient->enemy, enemy); }
    bool Sees(GameEntity *target, float fov = 0.0f, float maxDistSq = 0.0f)
    {
        return Actor_CanSeeEntity(actor, target, fov, maxDistSq);
    }
    void NextFrame(int ms = 50) { level.time += ms; }

    Actor *actor = nullptr;
};

// The cone and distance test: one row per edge.
TEST_F(SensesTest, FieldOfViewAndDistance)
{
    g_fogSightLimitSquared = 500.0f * 500.0f;
    const Vec3 eye = {0, 0, 64};
    struct Row
    {
        const char *what;
        Vec3 point;
        float fov, maxDistSq;
        bool inside;
    } rows[] = {
        {"no limit sees past the fog", {900, 0, 64}, 0.0f, 0.0f, true},
        {"a limit brings the fog limit", {900, 0, 64}, 0.0f, 1e8f, false},
        {"within both limits", {400, 0, 64}, 0.0f, 1e8f, true},
        {"beyond the caller's limit", {400, 0, 64}, 0.0f, 300.0f * 300.0f, false},
        {"no cone sees behind", {-100, 0, 64}, 0.0f, 0.0f, true},
        {"a cone does not", {-100, 0, 64}, 0.01f, 0.0f, false},
        {"the cone's edge is inside", {5, 0, 64}, 1.0f, 0.0f, true},
        {"just off a cone of 1", {5, 0.01f, 64}, 1.0f, 0.0f, false},
        {"straight above is outside a 0.5 cone", {0, 0, 164}, 0.5f, 0.0f, false},
        {"far above is outside a narrow cone", {100, 0, 300}, 0.5f, 0.0f, false},
        {"inside a 0.5 cone", {100, 50, 100}, 0.5f, 0.0f, true},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.inside, Actor_PointInFieldOfView(actor, eye, row.point, row.fov, row.maxDistSq)) << row.what;
}

// The eye without a model: 64 above the origin, looking along lookforward;
// others see an eye that strayed from the body 56 above the origin.
TEST_F(SensesTest, EyeFallsBackWithoutTheTag)
{
    actor->ent->currentOrigin = Vec3{10, 20, 30};
    const Vec3 eye = Actor_GetCurrentEyePosition(actor);
    EXPECT_FLOAT_EQ(94.0f, eye.z);
    EXPECT_FLOAT_EQ(10.0f, eye.x);
    EXPECT_FLOAT_EQ(1.0f, Actor_GetEyeDirection(actor).x);
    actor->ent->currentOrigin = Vec3{500, 20, 30};
    EXPECT_FLOAT_EQ(10.0f, Actor_GetCurrentEyePosition(actor).x) << "computed once a level time";
    actor->ent->absmin = Vec3{485, 5, 30};
    actor->ent->absmax = Vec3{515, 35, 102};
    const Vec3 seen = Actor_GetEyePosition(actor);
    EXPECT_FLOAT_EQ(500.0f, seen.x) << "the stored eye is far from the body";
    EXPECT_FLOAT_EQ(86.0f, seen.z);
    Vec3 flash;
    EXPECT_FALSE(Actor_GetFlashTag(actor, &flash, nullptr));
}

// Walls block; foliage blocks only beyond "ai_foliageSeeThroughDist" (128),
// or, with ignoreclosefoliage, only beyond that distance from the eye; smoke
// blocks below a visibility of 0.2.
TEST_F(SensesTest, WallsFoliageAndSmoke)
{
    struct Row
    {
        const char *what;
        Vec3 target;
        int ignoreCloseFoliage;
        bool seen;
    } rows[] = {
        {"open floor", {200, 0, 64}, 0, true},
        {"before the wall", {0, 250, 64}, 0, true},
        {"behind the wall", {0, 400, 64}, 0, false},
        {"foliage 100 away", {0, -100, 64}, 0, true},
        {"foliage 200 away", {0, -200, 64}, 0, false},
        {"close foliage ignored", {0, -200, 64}, 1, true},
        {"close foliage ignored, wall still blocks", {0, 400, 64}, 1, false},
        {"ignored foliage, near target", {0, -100, 64}, 1, true},
    };
    int slot = 1;
    for (const Row &row : rows)
    {
        actor->ignoreclosefoliage = row.ignoreCloseFoliage;
        EXPECT_EQ(row.seen, Sees(Target(slot++, row.target))) << row.what;
    }
    actor->ignoreclosefoliage = 0;
    g_useStandins.smokeSet = 1;
    g_useStandins.smokeVisibility = 0.2f;
    EXPECT_TRUE(Sees(Target(slot++, {200, 0, 64}))) << "smoke of exactly 0.2 still lets sight through";
    g_useStandins.smokeVisibility = 0.19f;
    EXPECT_FALSE(Sees(Target(slot++, {200, 0, 64})));
}

// The current enemy and the favourite enemy are seen without the cone; a
// target of maxvisibledist 0 is seen at any distance.
TEST_F(SensesTest, EnemiesAreSeenBehindAndMaxVisibleDistZeroLiftsTheLimit)
{
    GameEntity *behind = Target(1, {-200, 0, 64});
    EXPECT_FALSE(Sees(behind, actor->fovcosine, actor->maxsightdistsqrd));
    SetEnemy(behind);
    EXPECT_TRUE(Sees(behind, actor->fovcosine, actor->maxsightdistsqrd));
    GameEntity *favourite = Target(2, {-200, 100, 64});
    EXPECT_FALSE(Sees(favourite, actor->fovcosine, actor->maxsightdistsqrd));
    actor->favoriteenemy.number = 3;
    EXPECT_TRUE(Sees(favourite, actor->fovcosine, actor->maxsightdistsqrd));

    g_fogSightLimitSquared = 500.0f * 500.0f;
    GameEntity *far = Target(3, {900, 0, 64});
    EXPECT_FALSE(Sees(far, actor->fovcosine, actor->maxsightdistsqrd)) << "beyond the fog";
    far->sentient->maxvisibledist = 0.0f;
    NextFrame();
    EXPECT_TRUE(Sees(far, actor->fovcosine, actor->maxsightdistsqrd));
    EXPECT_EQ(level.time, actor->sentientInfo[3].lastVisibleTime) << "recorded";
    far->currentOrigin = Vec3{0, 400, 64};
    NextFrame();
    EXPECT_FALSE(Sees(far, actor->fovcosine, actor->maxsightdistsqrd));
    EXPECT_EQ(0, actor->sentientInfo[3].visible) << "a miss of such a sentient is recorded too";
    EXPECT_EQ(level.time, actor->sentientInfo[3].lastCheckTime);
}

// Only a test at least as strict as the actor's own records a sighting and
// only one at least as loose records a miss.
TEST_F(SensesTest, RecordingFollowsTheTestsStrictness)
{
    GameEntity *side = Target(1, {0, 200, 64});   // 90 degrees off the eye direction
    ActorSentientInfo &info = actor->sentientInfo[1];
    EXPECT_TRUE(Sees(side, 0.0f, 0.0f)) << "a looser cone sees";
    EXPECT_EQ(0, info.lastCheckTime) << "but leaves the record unchanged";
    EXPECT_FALSE(Sees(side, 0.5f, actor->maxsightdistsqrd)) << "a stricter cone misses";
    EXPECT_EQ(0, info.lastCheckTime);
    EXPECT_FALSE(Sees(side, actor->fovcosine, actor->maxsightdistsqrd));
    EXPECT_EQ(level.time, info.lastCheckTime) << "the actor's own test records the miss";
    EXPECT_EQ(0, info.lastVisibleTime);

    GameEntity *ahead = Target(2, {200, 0, 64});
    EXPECT_FALSE(Sees(ahead, 0.9f, 100.0f * 100.0f + 1.0f)) << "beyond a stricter distance";
    EXPECT_EQ(0, actor->sentientInfo[2].lastCheckTime);
    EXPECT_TRUE(Sees(ahead, 0.9f, 300.0f * 300.0f));
    EXPECT_EQ(level.time, actor->sentientInfo[2].lastVisibleTime);
    EXPECT_EQ(level.time, actor->sentientInfo[2].lastKnownTime);
    EXPECT_FLOAT_EQ(200.0f, actor->sentientInfo[2].lastKnownPos.x);
}

// The sweep spends at most one trace a frame, on the stalest enemy for its
// distance; results recorded this frame are shared.
TEST_F(SensesTest, SweepTracesOncePerFrame)
{
    Target(1, {800, 0, 64});
    Target(2, {200, 0, 64});
    Target(3, {400, 0, 64});
    AddSentient(4, 30, {100, 0, 0}, SENTIENT_TEAM_AXIS);   // a friend is not swept
    Target(5, {0, 0, 0});                                   // at the very origin: skipped
    for (int frame = 0; frame < 3; ++frame)
    {
        const int before = actor->sightTraceCount;
        Actor_UpdateVisibility(actor);
        EXPECT_EQ(before + 1, actor->sightTraceCount) << frame;
        if (frame < 2)
            NextFrame();
    }
    // Never checked: the nearest first; then the stalest for its distance.
    EXPECT_EQ(1000, actor->sentientInfo[2].lastCheckTime);
    EXPECT_EQ(1050, actor->sentientInfo[3].lastCheckTime);
    EXPECT_EQ(1100, actor->sentientInfo[1].lastCheckTime);
    EXPECT_EQ(0, actor->sentientInfo[4].lastCheckTime) << "a friend is not swept";
    EXPECT_EQ(0, actor->sentientInfo[5].lastCheckTime);

    // Everything checked within 100 ms: every priority is 0, and past the
    // record of this very frame one is still traced.
    const int before = actor->sightTraceCount;
    Actor_UpdateVisibility(actor);
    EXPECT_EQ(before + 1, actor->sightTraceCount);

    g_sentients[0].team = SENTIENT_TEAM_NEUTRAL;
    NextFrame();
    Actor_UpdateVisibility(actor);
    EXPECT_EQ(before + 1, actor->sightTraceCount) << "a team without enemies sweeps nothing";
}

// The enemy's recorded visibility answers for 250 ms.
TEST_F(SensesTest, EnemySightIsCachedFor250Ms)
{
    SetEnemy(Target(1, {200, 0, 64}));
    EXPECT_TRUE(Actor_CanSeeEnemy(actor));
    const int traces = actor->sightTraceCount;
    EXPECT_EQ(1, traces);
    NextFrame(250);
    EXPECT_TRUE(Actor_CanSeeEnemy(actor));
    EXPECT_EQ(traces, actor->sightTraceCount);
    NextFrame(1);
    g_entities[21].currentOrigin = Vec3{0, 400, 64};
    EXPECT_FALSE(Actor_CanSeeEnemy(actor)) << "retraced behind the wall";
    EXPECT_EQ(traces + 1, actor->sightTraceCount);
    EntHandle_SetEnt(&actor->sentient->enemy, nullptr);
    EXPECT_FALSE(Actor_CanSeeEnemy(actor));
    EXPECT_FALSE(Actor_EnemyKnownRecently(actor, true));
}

// A sighting of the enemy is remembered for 10 s and writes the last
// enemy sight position in the frame it happened.
TEST_F(SensesTest, EnemyKnowledgeAges)
{
    GameEntity *enemy = Target(1, {200, 30, 64});
    SetEnemy(enemy);
    Actor_UpdateSight(actor);
    EXPECT_EQ(1, actor->lastEnemySightPosValid);
    EXPECT_FLOAT_EQ(30.0f, actor->lastenemysightpos.y);
    EXPECT_TRUE(Actor_EnemyVisibleOrRecentlySeen(actor));
    EXPECT_TRUE(Actor_EnemyKnownRecently(actor, true));
    enemy->currentOrigin = Vec3{0, 400, 64};
    NextFrame(9999);
    EXPECT_TRUE(Actor_EnemyVisibleOrRecentlySeen(actor));
    NextFrame(1);
    EXPECT_FALSE(Actor_EnemyVisibleOrRecentlySeen(actor));
    EXPECT_FALSE(Actor_EnemyKnownRecently(actor, false));
    Actor_UpdateSight(actor);
    EXPECT_FLOAT_EQ(30.0f, actor->lastenemysightpos.y) << "an unseen enemy leaves the position";
}

// One trace between two actors decides both views: the other actor's record
// is written by its own cone alone.
TEST_F(SensesTest, SightingIsMutual)
{
    Actor *other = AddActor(1, 11, {300, 0, 0}, SENTIENT_TEAM_ALLIES);
    other->lookforward = Vec3{-1, 0, 0};
    EXPECT_TRUE(Sees(other->ent, actor->fovcosine, actor->maxsightdistsqrd));
    EXPECT_EQ(0, other->sightTraceCount);
    EXPECT_EQ(level.time, other->sentientInfo[0].lastVisibleTime);
    NextFrame();
    other->lookforward = Vec3{1, 0, 0};
    other->eye.updateTime = 0;
    EXPECT_TRUE(Sees(other->ent, actor->fovcosine, actor->maxsightdistsqrd));
    EXPECT_EQ(0, other->sentientInfo[0].visible) << "looking away, it does not see back";
}

// The body box: any of its 11 points seeing the eye is enough.
TEST_F(SensesTest, BodyBoxSamples)
{
    const Vec3 eye = {-600, 0, 60};
    EXPECT_TRUE(Actor_PointSeesBodyBox(eye, {-200, 0, 0}, ENTITYNUM_NONE, ENTITYNUM_NONE))
        << "the box's top sees over the low wall";
    EXPECT_FALSE(Actor_PointSeesBodyBox({0, 600, 60}, {0, 0, 0}, ENTITYNUM_NONE, ENTITYNUM_NONE)) << "the wall";
    g_fogSightLimitSquared = 300.0f * 300.0f;
    EXPECT_TRUE(Actor_PointSeesBodyBox({350, 0, 60}, {0, 0, 0}, ENTITYNUM_NONE, ENTITYNUM_NONE))
        << "the fog counts the box as nearer";
    EXPECT_FALSE(Actor_PointSeesBodyBox({400, 0, 60}, {0, 0, 0}, ENTITYNUM_NONE, ENTITYNUM_NONE));
}

// A shot is clear through nothing, or to the enemy; the world stops it.
TEST_F(SensesTest, ShotClear)
{
    const Vec3 muzzle = {0, 0, 60};
    EXPECT_TRUE(Actor_IsShotClear(muzzle, {200, 0, 60}, actor));
    EXPECT_FALSE(Actor_IsShotClear(muzzle, {0, 400, 60}, actor));
    g_fogSightLimitSquared = 100.0f * 100.0f;
    EXPECT_FALSE(Actor_IsShotClear(muzzle, {200, 0, 60}, actor)) << "beyond the fog";
    SetEnemy(Target(1, {200, 0, 64}));
    EXPECT_FALSE(Actor_CanShootEnemy(actor)) << "no tag_flash";
}
}   // namespace
