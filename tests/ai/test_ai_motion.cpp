// Per-frame motion and goal upkeep without a world: the bend and turn-blend
// factors of the path step, "stop_soon" and "run" (watched by a level
// script), the 500 ms glide onto the path end, the move history's ring, the
// code goal's kinds, the friendly-chain follower's level-ending error, the
// skip-trace decision and the small queries.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <math.h>

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_badplace.h"
#include "game/g_entity_pool.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_errors.h"

namespace
{
// Checks the actor's per-frame motion helpers by calling them directly on a hand-built actor and
// path and comparing the step, flags and goal they leave behind. The fixture ties one pooled actor
// to the entity that this level script watches; a test then sets positions, calls one helper per
// 50 ms frame, lets the waiting script threads run and reads their log. Actors, entities, the path
// graph and level.time are globals shared by the tests, so a test that borrows more of them puts
// them back before it ends.
const char kLevel[] = R"(
f()
{
    e = getent(9);
    e thread watch("stop_soon");
    e thread watch("run");
}
watch(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name, dist);
        if (isdefined(dist))
            log(name, int(dist));
        else
            log(name);
    }
}
)";

// The expected scale is the cosine of a third of the bend angle, never below 0.6. A cosine of 0 is
// 90 degrees, and cos 30 = 0.866; a cosine of 0.5 is 60 degrees, and cos 20 = 0.940. For -0.95 the
// third is about 54 degrees, whose cosine of 0.589 is raised to 0.6. The input 2.0 shows that a
// cosine beyond 1 counts as no bend.
TEST(ActorPathStep, BendsSlowTheStepToACubeRootOfTheirAngle)
{
    const struct
    {
        float cosine, scale;
    } cases[] = {
        {1.0f, 1.0f}, {0.0f, 0.8660254f}, {-1.0f, 0.6f}, {0.5f, 0.9396926f}, {-0.95f, 0.6f}, {2.0f, 1.0f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(c.scale, Actor_BendStepScale(c.cosine), 1e-5f) << c.cosine;
}

// e = (20 x - b/2) / (b/2), b 190 for humans and 300 for dogs, clamped to 0..1.
TEST(ActorPathStep, TurnBlendGrowsWithSpeedAndDogsBlendLater)
{
    Actor human = {};
    Actor dog = {};
    dog.type = ACTOR_SPECIES_DOG;
    // A step is the distance of one 50 ms frame, so 20 times the step is the speed per second. For
    // the dog's last row 20 * 9.5 = 190 and (190 - 150) / 150 = 0.2667, while the same step
    // already gives a human the full blend: (190 - 95) / 95 = 1.
    const struct
    {
        const Actor *actor;
        float step, blend;
    } cases[] = {
        {&human, 4.75f, 0.0f}, {&human, 7.125f, 0.5f}, {&human, 9.5f, 1.0f},
        {&human, 20.0f, 1.0f}, {&human, 1.0f, 0.0f},   {&dog, 7.5f, 0.0f},
        {&dog, 11.25f, 0.5f},  {&dog, 15.0f, 1.0f},    {&dog, 9.5f, 0.2666667f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(c.blend, Actor_TurnBlendFraction(c.actor, c.step), 1e-5f) << c.step << " " << c.actor->type;
}

// Holds one actor with its entity and a level script that logs the two notifies. SetUp links actor
// and entity both ways and resets the fields the helpers read; TearDown undoes the links, because
// both objects are pool globals that outlive the test.
class ActorMotionTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        // Must equal the number given to getent in kLevel, or the script would watch another
        // entity and the log would stay empty.
        ENT = 9,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        ASSERT_TRUE(LoadLevelWithEntities(kLevel));
        level.time = 1010;
        actor = &g_actors[0];
        ent = &g_entities[ENT];
        ent->inUse = 1;
        ent->actor = actor;
        ent->currentOrigin = Vec3{0, 0, 0};
        actor->ent = ent;
        actor->inUse = 1;
        actor->type = 0;
        actor->animMode = AI_ANIM_CODE;
        actor->movemode = AI_MOVE_RUN;
        actor->pathFlag = 0;
        actor->meleeattackdist = 0;
        actor->closeToEnemy = 0;
        actor->requestarrivalnotify = 0;
        EntHandle_Init();
        // The pooled actor may still hold handles from an earlier test, so they are zeroed as raw
        // memory once the handle table has been reset.
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
        memset(&actor->goalEntity, 0, sizeof(actor->goalEntity));
        Path_Init(&actor->path);
        Actor_ClearMoveHistory(actor);
        // Runs only after the entity is in use, since the script looks it up. The watchers must be
        // waiting before a test's first notify, because a notify wakes only threads that already
        // wait for it.
        Run("f");
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        // Ends both watcher threads through their endon. It has to come before the links are cut,
        // as the notify is sent on actor->ent.
        Scr_Notify(actor->ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        ent->actor = nullptr;
        actor->ent = nullptr;
        actor->inUse = 0;
        // Tests point this at a Sentient on their own stack, which is gone by now.
        actor->sentient = nullptr;
        GScrTest::TearDown();
    }
    // Returns what the watchers logged for the notifies sent since the last call. A notify only
    // makes them ready and they log when run here, so clearing the log first loses nothing.
    std::string Scripts()
    {
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        return scrvm::g_log;
    }
    // A two-point path from the actor to the end point, the final approach pending.
    void TwoPointPath(const Vec3 &end)
    {
        ActorPath &p = actor->path;
        // Points are stored goal first: index 0 is the end and index 1 the start. The start is the
        // entity's present origin, so a test must place the entity before it calls this.
        p.points[1].position = ent->currentOrigin;
        p.points[1].node = -1;
        p.points[0].position = end;
        p.points[0].node = -1;
        const float dx = end.x - ent->currentOrigin.x, dy = end.y - ent->currentOrigin.y;
        const float length = sqrtf(dx * dx + dy * dy);
        // The direction points from the end back to the start, against the walk, and height is
        // left out. From the origin to (300, 0, 0) it is (-1, 0) with length 300. An end on top of
        // the actor gets a zero direction instead of a division by zero.
        p.points[0].direction[0] = length > 0 ? -dx / length : 0;
        p.points[0].direction[1] = length > 0 ? -dy / length : 0;
        p.points[0].length = length;
        p.pointCount = p.builtPointCount = 2;
        p.endIndex = 0;
        p.currentPoint = ent->currentOrigin;
        p.currentSegmentLength = length;
        p.pathgoalpos = end;
        p.flags = PATH_FLAG_LOOKAHEAD_END | PATH_FLAG_FINAL_APPROACH;
    }
    Actor *actor = nullptr;
    GameEntity *ent = nullptr;
};

// Entering the stop distance sends "stop_soon" with the distance once;
// leaving it sends "run" once; inside, no glide runs.
TEST_F(ActorMotionTest, StopSoonOnceOnEnteringAndRunOnceOnLeaving)
{
    TwoPointPath(Vec3{300, 0, 0});
    actor->path.stopanimdistsq = 100.0f * 100.0f;
    // The end is at x = 300 and the stop distance is 100. At 210 there are 90 left, so the notify
    // goes out; 230 and 260 are still inside and stay silent. Back at 150 the actor is outside
    // again, which sends "run" and rearms the first notify, so 250 reports 50.
    const struct
    {
        float x;
        const char *log;
    } frames[] = {
        {0, ""},        {150, ""}, {210, "stop_soon 90\n"}, {230, ""}, {260, ""},
        {150, "run\n"}, {100, ""}, {250, "stop_soon 50\n"},
    };
    for (const auto &f : frames)
    {
        ent->currentOrigin.x = f.x;
        // A known step is set afresh each frame, so a glide that overwrote it would show in the
        // check below.
        actor->physics.moveDelta = Vec3{1, 0, 0};
        Actor_UpdatePathEndArrival(actor);
        EXPECT_EQ(f.log, Scripts()) << f.x;
        EXPECT_EQ(0, actor->path.endApproachTime) << "no glide with a stop distance";
        EXPECT_FLOAT_EQ(1.0f, actor->physics.moveDelta.x) << "the step stays as it was";
        level.time += 50;
    }

    // A path that was cut short does not end at the goal: no "stop_soon".
    actor->path.stopSoonNotified = 0;
    // The actor still stands at 250, only 50 from the end, and the notified mark has just been
    // cleared, so the cut flag alone holds the notify back.
    actor->path.flags |= PATH_FLAG_CUT;
    Actor_UpdatePathEndArrival(actor);
    EXPECT_EQ("", Scripts());
}

// Ten frames of (2 - h) h of what is left, h = 50 / time left, lay the actor
// exactly on the corner; the next frame clears the path.
TEST_F(ActorMotionTest, GlideCoversTheLastCornerInExactly500Ms)
{
    ent->currentOrigin = Vec3{0, 0, 0};
    TwoPointPath(Vec3{12, 5, 0});
    actor->physics.velocity = Vec3{100, 0, 0};   // (13)^2 <= 100^2 / 16
    const int start = level.time;
    // A frame leaves (1 - h)^2 of the remaining way, so after k frames ((10 - k) / 10)^2 of the
    // whole is left: 0.81 after the first, 0.01 (0.13 of 13 units) after the ninth. In the tenth,
    // 50 ms remain, h is 1 and the step takes all the rest.
    for (int frame = 0; frame < 10; ++frame)
    {
        Actor_UpdatePathEndArrival(actor);
        // The end time is set by the first call and must not move with later ones, or h would
        // never reach 1.
        ASSERT_EQ(start + 500, actor->path.endApproachTime) << frame;
        // The helper only writes the step into moveDelta; here the test stands in for the physics
        // and applies it.
        ent->currentOrigin = Vec3Add(ent->currentOrigin, actor->physics.moveDelta);
        if (frame < 9)
        {
            EXPECT_GT(fabsf(ent->currentOrigin.x - 12.0f) + fabsf(ent->currentOrigin.y - 5.0f), 1e-3f) << frame;
        }
        level.time += 50;
    }
    EXPECT_NEAR(12.0f, ent->currentOrigin.x, 1e-4f);
    EXPECT_NEAR(5.0f, ent->currentOrigin.y, 1e-4f);
    EXPECT_EQ(2, actor->path.pointCount) << "the path lasts to the glide's end";
    // This eleventh call comes at start + 500, when the glide's time has run out.
    Actor_UpdatePathEndArrival(actor);
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_EQ(0, actor->path.endApproachTime);
    EXPECT_NEAR(0.0f, actor->physics.moveDelta.x, 1e-4f);
}

TEST_F(ActorMotionTest, GlideStartsOnlyWithinAQuarterSecondOfTheEnd)
{
    TwoPointPath(Vec3{40, 0, 0});
    actor->physics.velocity = Vec3{100, 0, 0};   // 40 > 100 / 4
    Actor_UpdatePathEndArrival(actor);
    EXPECT_EQ(0, actor->path.endApproachTime);
    // 160 / 4 is exactly the 40 units left, so the limit itself still starts the glide.
    actor->physics.velocity = Vec3{160, 0, 0};
    Actor_UpdatePathEndArrival(actor);
    EXPECT_EQ(level.time + 500, actor->path.endApproachTime);
    // Without the final approach pending nothing starts.
    actor->path.endApproachTime = 0;
    actor->path.flags = 0;
    Actor_UpdatePathEndArrival(actor);
    EXPECT_EQ(0, actor->path.endApproachTime);
}

// At the Begin node of a negotiation the actor pushes the negotiation state,
// takes the node's animation script and steps onto the corner; a glide or a
// corner still far away hands over nothing.
TEST_F(ActorMotionTest, AtTheBeginNodeTheNegotiationTakesOver)
{
    path_test::Begin();
    const int begin = path_test::AddNode(NODE_NEGOTIATION_BEGIN, Vec3{50, 0, 0});
    path_test::Finish();
    g_path.nodes[begin].animscript = Scr_InternString("jump_over", SCRIPTINSTANCE_SERVER, 1);
    // One exposed state with nothing queued and a zero count, so that a count of 1 below can only
    // be the negotiation's push.
    actor->stateStack[0] = AIS_EXPOSED;
    actor->stateLevel = 0;
    actor->queuedStack[0] = AIS_EXPOSED;
    actor->queuedLevel = 0;
    actor->transitionCount = 0;
    actor->customAnimScript = AnimScript{};
    ent->currentOrigin = Vec3{49.9f, 0, 0};
    TwoPointPath(Vec3{200, 0, 0});
    ActorPath &p = actor->path;
    // Three points: the start, the Begin node (the end of following), the goal.
    p.points[2] = p.points[1];
    p.points[1].position = Vec3{50, 0, 0};
    p.points[1].node = begin;
    p.pointCount = p.builtPointCount = 3;
    p.endIndex = 1;
    actor->physics.velocity = Vec3{10, 0, 0};   // 0.1^2 <= 0.005 * 100

    // Distance and speed already allow the handover here, which leaves the running glide as the
    // only reason to refuse.
    p.endApproachTime = level.time + 100;
    EXPECT_FALSE(Actor_CheckPathEndNegotiation(actor)) << "not during a glide";
    p.endApproachTime = 0;
    // The squared distance is now 100, far over the 0.005 * 100 = 0.5 that this velocity allows.
    ent->currentOrigin.x = 40.0f;
    EXPECT_FALSE(Actor_CheckPathEndNegotiation(actor)) << "the corner is 10 away";
    EXPECT_EQ(0, actor->transitionCount);

    ent->currentOrigin.x = 49.9f;
    EXPECT_TRUE(Actor_CheckPathEndNegotiation(actor));
    EXPECT_EQ(1, actor->transitionCount) << "the negotiation state was pushed";
    EXPECT_STREQ("jump_over", Scr_StringFromId(actor->customAnimScript.name, SCRIPTINSTANCE_SERVER));
    // The step is the rest of the way to the corner, 50 - 49.9, and not a full animation step.
    EXPECT_NEAR(0.1f, actor->physics.moveDelta.x, 1e-4f);

    // The script name, the queued state and the graph live in globals, so they are reset for the
    // tests that follow.
    Scr_ReplaceString(SCRIPTINSTANCE_SERVER, 0, &actor->customAnimScript.name);
    actor->transitionCount = 0;
    actor->queuedLevel = 0;
    path_test::Begin();
}

// The ring has ten slots: ten advances replace every slot, nine keep the oldest.
TEST_F(ActorMotionTest, MoveHistoryKeepsTenSlots)
{
    // A frame is 50 ms and the ring advances on frames divisible by ten. Frames 1 to 9 therefore
    // share one slot, and each adds a tenth of its move: 9 * 0.1 = 0.9.
    level.time = 50;   // frame 1: not an advance
    for (int frame = 1; frame < 10; ++frame)
    {
        Actor_AddMoveHistory(actor, 1.0f, 0.0f);
        level.time += 50;
    }
    EXPECT_NEAR(0.9f, Actor_GetMoveHistorySum(actor).x, 1e-5f);
    int advances = 0;
    float sumAfterNine = 0.0f;
    for (int frame = 10; frame < 110; ++frame)
    {
        if (frame % 10 == 0)
            ++advances;
        Actor_AddMoveHistory(actor, 0.0f, 1.0f);
        // The advances so far came at frames 10, 20, ... 90. The tenth, at frame 100, reuses the
        // slot that holds the x moves and empties it.
        if (frame == 99)
            sumAfterNine = Actor_GetMoveHistorySum(actor).x;
        level.time += 50;
    }
    EXPECT_EQ(10, advances);
    EXPECT_GT(sumAfterNine, 0.0f) << "the first slot is still in the ring after nine advances";
    EXPECT_FLOAT_EQ(0.0f, Actor_GetMoveHistorySum(actor).x) << "and gone after ten";
    EXPECT_GT(Actor_GetMoveHistorySum(actor).y, 1.0f);
    EXPECT_EQ(0.0f, Actor_GetMoveHistorySum(actor).z);
    EXPECT_GE(actor->moveHistory.index, 0);
    EXPECT_LT(actor->moveHistory.index, ACTOR_MOVE_HISTORY);

    Actor_ClearMoveHistory(actor);
    EXPECT_FLOAT_EQ(0.0f, Actor_GetMoveHistorySum(actor).y);
}

// A turn of more than 90 degrees and back is smoothed: the middle slot takes
// the newest value before the slots older than the newest are scaled by 1/2,
// 2/3, ... in age order.
TEST_F(ActorMotionTest, MoveHistoryZigzagIsSmoothed)
{
    ActorMoveHistory &h = actor->moveHistory;
    // Slot 2 is the newest, 1 and 0 are older. The signs +, -, + make two turns of 180 degrees,
    // which is the zigzag.
    h.index = 2;
    h.dirs[0][0] = 1.0f;
    h.dirs[1][0] = -1.0f;
    h.dirs[2][0] = 1.0f;
    Actor_AdvanceMoveHistory(actor);
    EXPECT_EQ(3, h.index);
    EXPECT_FLOAT_EQ(1.0f, h.dirs[2][0]) << "the newest is not scaled";
    EXPECT_FLOAT_EQ(1.0f / 2.0f, h.dirs[1][0]) << "took the newest value, then age 1";
    // An age n slot is multiplied by n / (n + 1) at each advance. Over several advances the
    // factors multiply up, so a move's weight runs 1, 1/2, 1/3 and so on as it ages.
    EXPECT_FLOAT_EQ(2.0f / 3.0f, h.dirs[0][0]);
    // The slot just opened starts empty, ready for the moves to come.
    EXPECT_FLOAT_EQ(0.0f, h.dirs[3][0]);

    // Without a zigzag the middle slot keeps its own value.
    h = ActorMoveHistory{};
    h.index = 2;
    h.dirs[0][0] = 1.0f;
    h.dirs[1][1] = 1.0f;
    h.dirs[2][0] = -1.0f;
    Actor_AdvanceMoveHistory(actor);
    // Both turns are exactly 90 degrees, which is not more than 90, so the middle slot is only
    // scaled. Had it taken the newest value, it would hold -0.5 in x and nothing in y.
    EXPECT_FLOAT_EQ(0.0f, h.dirs[1][0]);
    EXPECT_FLOAT_EQ(1.0f / 2.0f, h.dirs[1][1]);
}

// Kinds 0 to 3 by what the actor follows; radius and height per kind.
TEST_F(ActorMotionTest, CodeGoalKinds)
{
    // A local stands in for the actor's sentient, so the pointer to it has to be dropped before
    // the test returns.
    Sentient self = {};
    self.ent = ent;
    self.team = SENTIENT_TEAM_AXIS;
    memset(&self.enemy, 0, sizeof(self.enemy));
    actor->sentient = &self;
    actor->scriptGoal.pos = Vec3{10, 20, 30};
    actor->scriptGoal.radius = 100.0f;
    actor->scriptGoal.height = 40.0f;
    actor->scriptGoal.node = nullptr;
    actor->scriptGoal.volume = nullptr;
    actor->codeGoal = ActorGoal{};
    actor->chainnode = nullptr;
    actor->followmin = -5;
    actor->followmax = -1;
    // Lies under the floor of 4 that the enemy goal's radius is checked against at the end.
    actor->pathenemyfightdist = 2.0f;
    actor->runToFlag = 0;

    // 0: the script goal.
    Actor_UpdateCodeGoal(actor);
    EXPECT_EQ(ACTOR_GOAL_KIND_SCRIPT, actor->codeGoalKind);
    EXPECT_FLOAT_EQ(20.0f, actor->codeGoal.pos.y);
    EXPECT_FLOAT_EQ(100.0f, actor->codeGoal.radius);
    EXPECT_FLOAT_EQ(80.0f, actor->codeGoal.height) << "at least 80";
    self.inmeleecharge = 1;
    Actor_UpdateCodeGoal(actor);
    EXPECT_FLOAT_EQ(64.0f, actor->codeGoal.radius) << "a melee charge keeps the goal within 64";
    self.inmeleecharge = 0;

    // 1: a goal entity without a sentient.
    GameEntity &thing = g_entities[30];
    thing.inUse = 1;
    thing.currentOrigin = Vec3{-50, 0, 0};
    thing.sentient = nullptr;
    EntHandle_SetEnt(&actor->goalEntity, &thing);
    actor->runToFlag = 1;
    Actor_UpdateCodeGoal(actor);
    EXPECT_EQ(ACTOR_GOAL_KIND_ENTITY, actor->codeGoalKind);
    EXPECT_FLOAT_EQ(-50.0f, actor->codeGoal.pos.x);
    EXPECT_EQ(0, actor->runToFlag) << "the goal moved";

    // 2: a friendly sentient followed on a chain, the chain node's radius kept.
    path_test::Begin();
    const int chainNode = path_test::AddNode(NODE_PATHNODE, Vec3{70, 0, 0});
    path_test::Finish();
    g_path.nodes[chainNode].radius = 48.0f;
    Sentient friendSentient = {};
    friendSentient.team = SENTIENT_TEAM_AXIS;
    friendSentient.ent = &thing;
    thing.sentient = &friendSentient;
    actor->followmin = 0;
    actor->followmax = 2;
    Actor_UpdateCodeGoal(actor);
    EXPECT_EQ(ACTOR_GOAL_KIND_FOLLOW, actor->codeGoalKind);
    // The actor's own x of 0 differs from the leader's -50 and the script goal's 10, so the value
    // tells which position was taken.
    EXPECT_FLOAT_EQ(ent->currentOrigin.x, actor->codeGoal.pos.x) << "no chain node yet: stay";
    actor->chainnode = &g_path.nodes[chainNode];
    Actor_UpdateCodeGoal(actor);
    EXPECT_FLOAT_EQ(70.0f, actor->codeGoal.pos.x);
    EXPECT_EQ(actor->chainnode, actor->codeGoal.node);
    EXPECT_FLOAT_EQ(48.0f, actor->codeGoal.radius);
    // An enemy sentient is only a goal entity (kind 1).
    friendSentient.team = SENTIENT_TEAM_ALLIES;
    Actor_UpdateCodeGoal(actor);
    EXPECT_EQ(ACTOR_GOAL_KIND_ENTITY, actor->codeGoalKind);

    // 3: the enemy's last known position.
    EntHandle_SetEnt(&self.enemy, &thing);
    // sentientInfo is indexed by the enemy's place in g_sentients, so the enemy must be a pool
    // entry here and not the local friendSentient.
    const int enemyIndex = 5;
    friendSentient.ent = &thing;
    Sentient *saved = thing.sentient;
    thing.sentient = &g_sentients[enemyIndex];
    g_sentients[enemyIndex].ent = &thing;
    // Differs from the entity's real origin, which shows that the goal uses the remembered
    // position and not the true one.
    actor->sentientInfo[enemyIndex].lastKnownPos = Vec3{5, 6, 7};
    // The goal entity and the chain node are both still set, so the result also shows that
    // closeToEnemy wins over them.
    actor->closeToEnemy = 1;
    Actor_UpdateCodeGoal(actor);
    EXPECT_EQ(ACTOR_GOAL_KIND_ENEMY, actor->codeGoalKind);
    EXPECT_FLOAT_EQ(6.0f, actor->codeGoal.pos.y);
    EXPECT_FLOAT_EQ(4.0f, actor->codeGoal.radius) << "at least 4";
    EXPECT_EQ(nullptr, actor->codeGoal.node);

    actor->closeToEnemy = 0;
    // The handles are let go while the entity they name is still in use; only then is its slot
    // given back.
    EntHandle_SetEnt(&self.enemy, nullptr);
    EntHandle_SetEnt(&actor->goalEntity, nullptr);
    thing.sentient = saved;
    g_sentients[enemyIndex] = Sentient{};
    thing.sentient = nullptr;
    thing.inUse = 0;
    actor->chainnode = nullptr;
    actor->sentient = nullptr;
    path_test::Begin();
}

TEST_F(ActorMotionTest, ArrivalRequestClearsWhenTheGoalMoved)
{
    actor->codeGoal.pos = Vec3{1, 2, 3};
    actor->requestarrivalnotify = 1;
    // The position passed in is compared with codeGoal.pos. The same point keeps the request, and
    // in the next call a difference of 1 in height alone is enough to clear it.
    Actor_ClearArrivalIfGoalMoved(actor, Vec3{1, 2, 3});
    EXPECT_EQ(1, actor->requestarrivalnotify);
    Actor_ClearArrivalIfGoalMoved(actor, Vec3{1, 2, 4});
    EXPECT_EQ(0, actor->requestarrivalnotify);
}

TEST_F(ActorMotionTest, FollowingALeaderOnNoChainEndsTheLevel)
{
    Sentient self = {};
    self.ent = ent;
    actor->sentient = &self;
    ent->targetname = Scr_InternString("bob", SCRIPTINSTANCE_SERVER, 1);
    ent->currentOrigin = Vec3{10.4f, -20, 30};
    GameEntity &leaderEnt = g_entities[31];
    leaderEnt.inUse = 1;
    leaderEnt.targetname = Scr_InternString("alice", SCRIPTINSTANCE_SERVER, 1);
    leaderEnt.currentOrigin = Vec3{100, 200, 0};
    Sentient leader = {};
    leader.ent = &leaderEnt;
    // The missing chain node is what raises the error.
    leader.friendlyChainNode = nullptr;
    // RaiseOf catches the error and returns its code and text, so the test can go on to check both
    // and clean up.
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Actor_FollowChainNode(actor, &leader, 0, 2); });
    EXPECT_EQ(ERR_DROP, raised.code);
    // Coordinates appear as whole numbers: the x of 10.4 is printed as 10.
    EXPECT_EQ("Sentient bob at (10 -20 30) is following the sentient alice at (100 200 0) that is not on a friendly "
              "chain",
              raised.message);
    ent->targetname = 0;
    leaderEnt.targetname = 0;
    leaderEnt.inUse = 0;
    actor->sentient = nullptr;
}

// The lookahead's step trace runs on the frames that walk the path and no
// other: still, stopping, pushed or animation-driven actors skip it.
TEST_F(ActorMotionTest, SkipTraceFollowsWhetherTheFrameWalksThePath)
{
    GameEntity &pusher = g_entities[32];
    pusher.inUse = 1;
    // Each row that skips differs from the first row in one field alone: the move mode, the number
    // of points, the pusher or the animation mode. Every one of them is thus enough by itself to
    // skip the trace.
    const struct
    {
        int animMode, movemode, points;
        bool pushed, skip;
    } cases[] = {
        {AI_ANIM_CODE, AI_MOVE_RUN, 2, false, false},       {AI_ANIM_CODE, AI_MOVE_WALK, 2, false, false},
        {AI_ANIM_CODE, AI_MOVE_STOP, 2, false, true},       {AI_ANIM_CODE, AI_MOVE_RUN, 0, false, true},
        {AI_ANIM_CODE, AI_MOVE_RUN, 2, true, true},         {AI_ANIM_GRAVITY, AI_MOVE_RUN, 2, false, true},
        {AI_ANIM_CODE, AI_MOVE_STOP_SOON, 2, false, false},
    };
    for (const auto &c : cases)
    {
        actor->animMode = c.animMode;
        actor->movemode = (uint8_t)c.movemode;
        actor->path.pointCount = (int16_t)c.points;
        EntHandle_SetEnt(&actor->pushEnt, c.pushed ? &pusher : nullptr);
        EXPECT_EQ(c.skip, Actor_PathSkipTrace(actor)) << c.animMode << " " << c.movemode << " " << c.points;
        // Ties the two queries together: Actor_IsMoving has to account for the animation and move
        // modes, while an empty path and a pusher are added here.
        EXPECT_EQ(!c.skip, Actor_IsMoving(actor) && c.points > 0 && !c.pushed) << "walks exactly when it traces";
    }
    EntHandle_SetEnt(&actor->pushEnt, nullptr);
    pusher.inUse = 0;
}

TEST_F(ActorMotionTest, NearClaimedNodeAndCompassIndex)
{
    path_test::Begin();
    const int n = path_test::AddNode(NODE_PATHNODE, Vec3{30, 10, 70});
    path_test::Finish();
    Sentient self = {};
    self.ent = ent;
    self.team = SENTIENT_TEAM_ALLIES;
    actor->sentient = &self;
    EXPECT_FALSE(Actor_IsNearClaimedNode(actor)) << "no claimed node";
    self.node = &g_path.nodes[n];
    // Distance across and height are limited separately, as the straight distance here is about
    // 76.8. The next two checks break one limit each: (30, 12) is 32.3 across, and 81 is too high
    // even with nothing across.
    EXPECT_TRUE(Actor_IsNearClaimedNode(actor)) << "31.6 across, 70 high";
    g_path.nodes[n].origin = Vec3{30, 12, 70};
    EXPECT_FALSE(Actor_IsNearClaimedNode(actor));
    g_path.nodes[n].origin = Vec3{0, 0, 81};
    EXPECT_FALSE(Actor_IsNearClaimedNode(actor));

    actor->drawoncompass = 1;
    Actor_SetDrawCompassFriendlies(1);
    // The result is the actor's index in g_actors, 0 here, and not the entity number 9 that was
    // passed in; -1 means nothing to draw. Each later check takes away one condition: the allied
    // team, the actor's own flag, then the global switch.
    EXPECT_EQ(0, Actor_GetCompassActorIndex(ENT));
    self.team = SENTIENT_TEAM_AXIS;
    EXPECT_EQ(-1, Actor_GetCompassActorIndex(ENT));
    self.team = SENTIENT_TEAM_ALLIES;
    actor->drawoncompass = 0;
    EXPECT_EQ(-1, Actor_GetCompassActorIndex(ENT));
    actor->drawoncompass = 1;
    // The switch belongs to no actor and is left off for the tests that follow.
    Actor_SetDrawCompassFriendlies(0);
    EXPECT_EQ(-1, Actor_GetCompassActorIndex(ENT));
    EXPECT_EQ(-1, Actor_GetCompassActorIndex(-3));
    EXPECT_EQ(-1, Actor_GetCompassActorIndex(5000));
    actor->sentient = nullptr;
    path_test::Begin();
}
}   // namespace
