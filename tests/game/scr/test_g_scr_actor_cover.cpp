// The actor methods of cover and reacquiring through level scripts on a
// soldier in a generated room with two cover nodes: the cover list taken
// from its end, the node-keeping errors of usecovernode, the reacquire
// path checks, the enemy-node test and the engagement distances stored
// before their errors.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <ostream>
#include <string>

#include "ai/ai.h"
#include "game/scr/g_scr_tables.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_console.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
enum
{
    SOLDIER = 20,   // the actor, in slot 0
    CRATE = 21,     // no actor
    VOLUME = 22,    // a cylinder of radius 50 round (0, -200), 100 high
    ENEMY = 23,
};

struct RoomWorld : cmtest::WorldTest
{
    void Begin()
    {
        SetUp();
        Load(mapwriter::BuildWorld(cmtest::RoomLayout()));
    }
    void End() { TearDown(); }
    void TestBody() override {}
};

// node(i): path node i; isfloat(v): 1 for a float value.
void Bi_Node()
{
    Scr_AddPathnode(Path_NodeAt(Scr_GetInt(kInst, 0)));
}
void Bi_IsFloat()
{
    Scr_AddInt(kInst, Scr_GetType(kInst, 0) == SCR_TYPE_FLOAT);
}

ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "node"))
        return Bi_Node;
    if (!strcmp(*name, "isfloat"))
        return Bi_IsFloat;
    return gscrtest::Lookup(name, developer);
}

ScrBuiltinFunc Methods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Nodes: 0 a path node at (0, -200, 0) linked with 1, a cover stand at
// (100, -200, 0) facing 90 degrees; 2 a path node without links; 3 a cover
// stand at (-100, -200, 0) facing 90 degrees, linked with 0; 4 a cover
// stand at (300, 300, 0) facing 90 degrees without links.
class ActorCoverMethodsTest : public gscrtest::GScrTest
{
protected:
    RoomWorld world;

    void SetUp() override
    {
        world.Begin();
        GScrTest::SetUp();
        SV_SetGameEntityPools(g_entities, MAX_GENTITIES, (int)sizeof(GameEntity), nullptr, 0, nullptr, 0, nullptr, 0);
        SV_ClearWorld();
        CM_SetTraceThreadSlot(0);
        EntHandle_Init();
        EntHandle_ClearSentientLists();
        methodLookup = Methods;
        // The stance names are compared as the game's constants.
        beforeCompile = [] { Scr_CreateConstStrings(); };
        level.time = 5000;
        level.initializing = 0;
        path_test::Begin();
        path_test::AddNode(NODE_PATHNODE, {0, -200, 0});
        path_test::AddNode(NODE_COVER_STAND, {100, -200, 0}, PNF_ANGLE_VALID, 90.0f);
        path_test::AddNode(NODE_PATHNODE, {300, 300, 0});
        path_test::AddNode(NODE_COVER_STAND, {-100, -200, 0}, PNF_ANGLE_VALID, 90.0f);
        path_test::LinkBoth(0, 1);
        path_test::LinkBoth(0, 3);
        path_test::AddNode(NODE_COVER_STAND, {300, 300, 0}, PNF_ANGLE_VALID, 90.0f);
        path_test::Finish();

        actortest::ClearActors();
        memset(&g_sentients[0], 0, sizeof(g_sentients[0]));
        GameEntity &ent = g_entities[SOLDIER];
        ent.inUse = 1;
        ent.currentOrigin = {0, -200, 1};   // a unit over the floor, as spawning leaves it
        ent.sentient = &g_sentients[0];
        g_sentients[0].inUse = 1;
        actor = actortest::MakeActor(0, &ent, &g_sentients[0]);
        actor->physics.clipMask = ACTOR_CLIP_MASK;
        actor->allowedStances = 7;
        for (ActorGoal *goal : {&actor->codeGoal, &actor->scriptGoal})
        {
            goal->pos = ent.currentOrigin;
            goal->radius = 4;
            goal->height = 80;
        }
        g_entities[CRATE].inUse = 1;
        GameEntity &volume = g_entities[VOLUME];
        volume.inUse = 1;
        volume.svFlags = 0x20;
        volume.currentOrigin = {0, -200, 0};
        volume.mins = {-50, -50, 0};
        volume.maxs = {50, 50, 100};
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        EndScripts();
        actortest::ClearActors();
        path_test::Begin();
        CM_SetTraceThreadSlot(-1);
        GScrTest::TearDown();
        world.End();
    }

    // Runs the body as f() with s the soldier, c the crate and v the volume;
    // gives the log with each error cut to "ERR <message>".
    std::string Run(const std::string &body, bool developerScript = false,
                    const std::function<void()> &beforeRun = nullptr)
    {
        EndScripts();
        scrvm::g_log.clear();
        functionLookup = Functions;
        if (!Load("f()\n{\ns = getent(20); c = getent(21); v = getent(22);\n" + body + "\n}\n", {"f"}, true,
                  developerScript))
            return "compile failed";
        for (int c = 0; c < SCR_CLASS_COUNT; ++c)
            Scr_AllocClassArrays(kInst, c);
        G_RegisterScriptFields();
        Path_AddScriptFields();
        if (beforeRun)
            beforeRun();
        scrvm::VmTest::Run("f");
        return scrvm::Summarize(scrvm::g_log);
    }
    void EndScripts()
    {
        if (!levelUp)
            return;
        ReleaseClassArrays();
        EndLevel();
    }
    GameEntity &Soldier() { return g_entities[SOLDIER]; }

    Actor *actor = nullptr;
};


// An allied enemy in front of both cover nodes, known where it stands.
void GiveEnemy(Actor *actor)
{
    GameEntity &e = g_entities[ENEMY];
    e.inUse = 1;
    e.health = 100;
    e.currentOrigin = {0, 700, 0};
    Sentient &s = g_sentients[1];
    memset(&s, 0, sizeof(s));
    s.inUse = 1;
    s.ent = &e;
    s.team = SENTIENT_TEAM_ALLIES;
    e.sentient = &s;
    g_sentients[0].team = SENTIENT_TEAM_AXIS;
    EntHandle_SetEnt(&g_sentients[0].enemy, &e);
    ActorSentientInfo &info = actor->sentientInfo[1];
    info.lastKnownTime = level.time;
    info.lastKnownPos = e.currentOrigin;
    info.lastCheckTime = level.time;
    info.visible = 1;
}

TEST_F(ActorCoverMethodsTest, TheCoverListIsUsedFromItsEnd)
{
    EXPECT_EQ("ERR not an actor\n", Run("c findcovernode();"));
    EXPECT_EQ("0\n", Run("s findcovernode(); log(isdefined(s getcovernode()));")) << "no enemy";
    GiveEnemy(actor);
    actor->codeGoal.radius = 300;
    const std::string log = Run("s findcovernode(); a = s getcovernode(); b = s getcovernode();"
                                "log(a.origin[0] + b.origin[0]); log(isdefined(s getcovernode()));");
    EXPECT_EQ("0\n0\n", log) << "both cover nodes, then nothing";
    EXPECT_EQ(0, actor->coverListCount);
    Run("s findcovernode();");
    ASSERT_EQ(2, actor->coverListCount);
    PathNode *best = actor->coverList[1];
    EXPECT_EQ("1\n", Run("n = s getcovernode(); b = s findbestcovernode(); log(n.origin == b.origin);"));
    EXPECT_EQ(best, actor->coverList[1]);
    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
}

// usecovernode: fixedNode first, then keepclaimednode (or a kept claimed
// node still in the goal); a kept node outside the goal is let go.
TEST_F(ActorCoverMethodsTest, UseCoverNodeKeepRules)
{
    struct Case
    {
        bool fixedNode, keep, keepInGoal, claimedInGoal;
        const char *log;
        bool keepInGoalAfter;
    } cases[] = {
        {true, true, false, false, "ERR cannot change node when using fixedNode mode\n", false},
        {false, true, false, false, "ERR cannot change node when keepclaimednode is set\n", false},
        {false, false, true, true, "ERR cannot change node when keepclaimednode is set\n", true},
        {false, false, true, false, "0\n", false},
    };
    for (const Case &c : cases)
    {
        actor->fixednode = c.fixedNode;
        actor->keepclaimednode = c.keep;
        actor->keepclaimednodeingoal = c.keepInGoal;
        actor->codeGoal.pos = c.claimedInGoal ? Path_NodeAt(1)->origin : Soldier().currentOrigin;
        Path_RelinquishNode(&g_sentients[0], 0);
        if (c.keepInGoal)
            Sentient_ClaimNode(Path_NodeAt(1), &g_sentients[0]);
        EXPECT_EQ(c.log, Run("r = s usecovernode(node(1)); if (isdefined(r)) log(r);")) << c.log;
        EXPECT_EQ(c.keepInGoalAfter, actor->keepclaimednodeingoal != 0) << c.log;
    }
    actor->fixednode = actor->keepclaimednode = actor->keepclaimednodeingoal = 0;
    Path_RelinquishNode(&g_sentients[0], 0);
}

// usecovernode takes a reachable node: claimed, the list emptied, combat.
TEST_F(ActorCoverMethodsTest, UseCoverNodeClaimsAReachableNode)
{
    GiveEnemy(actor);
    actor->codeGoal.radius = 300;
    actor->coverListCount = 5;
    actor->subState[0] = 101;
    EXPECT_EQ("1\n", Run("log(s usecovernode(node(1)));"));
    EXPECT_EQ(Path_NodeAt(1), g_sentients[0].node);
    EXPECT_EQ(0, actor->coverListCount);
    EXPECT_EQ(100, actor->subState[0]);
    EXPECT_EQ("0\n", Run("log(s usecovernode(node(2)));")) << "turned away from the enemy";
    EXPECT_EQ(Path_NodeAt(1), g_sentients[0].node);
    EXPECT_EQ(0, actor->coverRetryTime);
    actor->nextPathTime = 0;
    EXPECT_EQ("0\n", Run("log(s usecovernode(node(4)));")) << "no way to it";
    EXPECT_EQ(level.time + 500, actor->coverRetryTime);
    EXPECT_EQ(Path_NodeAt(1), g_sentients[0].node) << "the held node stays";
    Path_RelinquishNode(&g_sentients[0], 0);
    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
}

// The engagement distances are stored before the order check raises.
TEST_F(ActorCoverMethodsTest, EngagementDistancesStoreBeforeTheirErrors)
{
    EXPECT_EQ("ERR Min dist falloff must be <= min dist. [100.000000 < 200.000000]\n",
              Run("s setengagementmindist(100, 200);"));
    EXPECT_FLOAT_EQ(100.0f, actor->engagemindist);
    EXPECT_FLOAT_EQ(200.0f, actor->engageminfalloffdist);
    EXPECT_EQ("ERR Max dist falloff must be >= max dist. [500.000000 > 400.000000]\n",
              Run("s setengagementmaxdist(500, 400);"));
    EXPECT_FLOAT_EQ(500.0f, actor->engagemaxdist);
    EXPECT_FLOAT_EQ(400.0f, actor->engagemaxfalloffdist);
    EXPECT_EQ("", Run("s setengagementmindist(300, 300); s setengagementmaxdist(900, 1200);"));
    EXPECT_FLOAT_EQ(1200.0f, actor->engagemaxfalloffdist);
}

// The reacquire path methods refuse a path that no reacquire request made;
// without an enemy the requests leave no path, and the enemy-node test is 0.
TEST_F(ActorCoverMethodsTest, ReacquirePathChecks)
{
    actor->path.pointCount = 2;
    actor->path.points[0].position = {300, 300, 0};
    actor->path.points[1].position = Soldier().currentOrigin;
    EXPECT_EQ("ERR TrimPathToAttack may only called after calling FindReacquireDirectPath or "
              "FindReacquireProximatePath\n",
              Run("s trimpathtoattack();"));
    EXPECT_EQ("ERR ReacquireMove may only called after calling FindReacquireDirectPath or "
              "FindReacquireProximatePath\n",
              Run("s reacquiremove();"));
    EXPECT_EQ("0\n0\n", Run("s findreacquiredirectpath(); log(s reacquiremove()); log(s canattackenemynode());"));
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_EQ("0\n", Run("log(s reacquirestep(32));"));
}

// A path another request makes in place of a reacquire path is not one the
// reacquire methods may trim or move along.
TEST_F(ActorCoverMethodsTest, AnotherPathRequestEndsTheReacquirePath)
{
    GiveEnemy(actor);
    actor->codeGoal.radius = 300;
    // As findreacquiredirectpath leaves its path: marked for the walk back from its goal.
    actor->path.pointCount = 2;
    actor->path.points[0].position = {300, 300, 0};
    actor->path.points[1].position = Soldier().currentOrigin;
    actor->attackTrimIndex = 3;
    actor->attackTrimStep = -2;
    EXPECT_EQ("1\n", Run("log(s usecovernode(node(1)));"));
    ASSERT_GT(actor->path.pointCount, 0) << "the cover request made a path";
    EXPECT_EQ("ERR TrimPathToAttack may only called after calling FindReacquireDirectPath or "
              "FindReacquireProximatePath\n",
              Run("s trimpathtoattack();"));
    EXPECT_EQ("ERR ReacquireMove may only called after calling FindReacquireDirectPath or "
              "FindReacquireProximatePath\n",
              Run("s reacquiremove();"));
    Path_RelinquishNode(&g_sentients[0], 0);
    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
}
}   // namespace
