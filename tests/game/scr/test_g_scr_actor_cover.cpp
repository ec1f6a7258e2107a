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
#include "tests/game/scr/g_scr_actor_method_fixture.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_console.h"

namespace
{
enum
{
    ENEMY = 23,
};

// Nodes besides the room's: 3 a cover stand at (-100, -200, 0) facing 90
// degrees, linked with 0; 4 a cover stand at (300, 300, 0) facing 90
// degrees without links.
class ActorCoverMethodsTest : public actormethodtest::SoldierRoomTest
{
protected:
    void AddMoreNodes() override
    {
        path_test::AddNode(NODE_COVER_STAND, {-100, -200, 0}, PNF_ANGLE_VALID, 90.0f);
        path_test::LinkBoth(0, 3);
        path_test::AddNode(NODE_COVER_STAND, {300, 300, 0}, PNF_ANGLE_VALID, 90.0f);
    }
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
