// Goals and path requests against hand-built graphs, with a level script
// that logs the actor's notifies: an actor in its goal asks for nothing,
// failures 500 ms apart each print and send "bad_path" with the last
// search's goal, a suppressed actor stays quiet unless "ai_badPathSpam",
// fixed nodes send "node_not_safe", "node_taken" and "start_move", and
// "keepclaimednodeingoal" lets go once the goal moves off the node.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <limits.h>

#include <algorithm>
#include <vector>

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_console.h"

namespace
{
// The level script's f hands entity 9 to five watcher threads. Each one loops on waittill and
// writes a log line, so a test can compare the notifies as text. watchEntity logs whether the
// entity passed along is number 10, which is why the tests expect "node_taken 1" and not an entity
// number. The endon lines matter because the loops have no other exit: TearDown sends
// "stopwatching" to finish them.
const char kLevel[] = R"(
f()
{
    e = getent(9);
    e thread watchVector("bad_path");
    e thread watchEntity("node_not_safe");
    e thread watchEntity("node_taken");
    e thread watchPlain("start_move");
    e thread watchPlain("goal_changed");
}
watchVector(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name, where);
        log(name, where);
    }
}
watchEntity(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name, who);
        log(name, who == getent(10));
    }
}
watchPlain(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name);
        log(name);
    }
}
)";

// This text is also the beginning of kSuppressed, so counting it in the console finds the
// suppressed lines too. A test that wants only plain failures has to subtract the count of
// kSuppressed.
const char kFailure[] = "AI (entity 9, origin 0.0 0.0 0.0) couldn't find path to goal.";
const char kSuppressed[] = "AI (entity 9, origin 0.0 0.0 0.0) couldn't find path to goal. Maybe suppressed.";

// Counts the places where the text occurs. The search resumes one character after the last hit, so
// overlapping hits would count separately; the failure lines searched for here cannot overlap
// themselves.
int CountOf(const std::string &text, const std::string &what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The lines of a log in sorted order: threads woken by one frame's notifies
// run in an order of their own.
std::string Sorted(const std::string &log)
{
    // Sorting makes the comparison independent of thread order, so expected texts must list their
    // lines alphabetically: "goal_changed" before "node_taken" or "start_move". Each line gets its
    // newline back, and an empty log stays empty.
    std::vector<std::string> lines = testconsole::Lines(log);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string &line : lines)
        out += line + "\n";
    return out;
}

// Fixture with one axis actor on entity 9 and one allied sentient on entity 10, standing on a
// small graph. A test sets a goal, steps time with Frame and reads the notifies through Scripts.
// The actor, sentient and entity arrays are globals shared with other tests, so SetUp fills in the
// state and TearDown unhooks it again.
class ActorGoalTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        // Must agree with getent(9) in the level script and with the entity number in the two
        // failure texts.
        ENT = 9,
        OTHER = 10,
        // A line 0-1-2 of path nodes 100 apart; 3-4 far away, linked only to each other.
        NEAR_END = 2,
        ISLAND = 3,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        // The dvar may already exist from an earlier test, so it is registered only when missing.
        // The value is then set in either case, because a found dvar could still hold what another
        // test gave it.
        if (!Dvar_FindVar("ai_badPathSpam"))
            Dvar_RegisterBool("ai_badPathSpam", false, 0, "Write debugging information for a bad AI paths");
        Dvar_SetBoolByName("ai_badPathSpam", false);
        ASSERT_TRUE(LoadLevelWithEntities(kLevel));
        level.time = 1000;
        BuildGraph();
        // The sentients are cleared before ResetActor and the code below fill slots 0 and 1;
        // clearing them later would wipe both.
        memset(g_sentients, 0, sizeof(g_sentients));
        EntHandle_Init();
        actor = &g_actors[0];
        ResetActor();
        GameEntity &other = g_entities[OTHER];
        other.inUse = 1;
        other.health = 100;
        other.sentient = &g_sentients[1];
        g_sentients[1] = Sentient{};
        g_sentients[1].ent = &other;
        g_sentients[1].inUse = 1;
        g_sentients[1].team = SENTIENT_TEAM_ALLIES;
        // Starts the watcher threads, which have to be waiting before the first Frame or its
        // notifies would find no listener. Log and console are emptied afterwards so that each
        // test begins with nothing recorded.
        Run("f");
        scrvm::g_log.clear();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // The notify goes to the actor's entity, so it has to be sent while actor->ent is still
        // set, and the waiting threads must run once for the endon to take effect before the
        // fixture is torn down.
        Scr_Notify(actor->ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        Scr_RunWaitingThreads(scrvm::g_inst);
        g_entities[ENT].actor = nullptr;
        actor->ent = nullptr;
        actor->sentient = nullptr;
        actor->inUse = 0;
        memset(g_sentients, 0, sizeof(g_sentients));
        Dvar_SetBoolByName("ai_badPathSpam", false);
        GScrTest::TearDown();
    }
    void BuildGraph()
    {
        path_test::Begin();
        for (int i = 0; i < 3; ++i)
            path_test::AddNode(NODE_PATHNODE, Vec3{100.0f * i, 0, 0});
        path_test::AddNode(NODE_PATHNODE, Vec3{1000, 0, 0});
        path_test::AddNode(NODE_PATHNODE, Vec3{1100, 0, 0});
        // The links decide reachability: 0-1 and 1-2 make the line walkable in both directions,
        // 3-4 is a separate pair. Links name nodes by index, so the nodes must be added first, and
        // Finish comes after both.
        path_test::LinkBoth(0, 1);
        path_test::LinkBoth(1, 2);
        path_test::LinkBoth(3, 4);
        path_test::Finish();
    }
    // Puts the actor back to a known start: exposed state, no path, no wait times, no suppression
    // and no known enemies. g_actors is global, so a field a test changes and this function leaves
    // out would carry over into the next test.
    void ResetActor()
    {
        GameEntity &ent = g_entities[ENT];
        ent.inUse = 1;
        ent.actor = actor;
        ent.sentient = &g_sentients[0];
        ent.health = 100;
        ent.currentOrigin = Vec3{0, 0, 0};
        Sentient &s = g_sentients[0];
        s = Sentient{};
        s.ent = &ent;
        s.inUse = 1;
        s.team = SENTIENT_TEAM_AXIS;
        actor->ent = &ent;
        actor->sentient = &s;
        actor->inUse = 1;
        actor->type = 0;
        memset(actor->stateStack, 0, sizeof(actor->stateStack));
        memset(actor->subState, 0, sizeof(actor->subState));
        actor->stateStack[0] = AIS_EXPOSED;
        actor->stateLevel = 0;
        memset(&actor->path, 0, sizeof(actor->path));
        actor->path.lookaheadArea = PATH_LOOKAHEAD_AREA_START;
        actor->path.dodgeEntity = ACTOR_NONE_ENTNUM;
        actor->nextPathTime = actor->noPathUntil = 0;
        actor->blockedBy = nullptr;
        actor->blockedByEntity = nullptr;
        actor->keepclaimednode = actor->keepclaimednodeingoal = 0;
        actor->fixednode = 0;
        // The distance that the fixed node tests measure against: an enemy 40 from the goal is
        // inside it, one at 70 is outside. The volume below is zeroed, so the radius alone
        // decides.
        actor->fixednodesaferadius = 64.0f;
        memset(&actor->fixedNodeSafeVolume, 0, sizeof(actor->fixedNodeSafeVolume));
        actor->closeToEnemy = actor->noPathReport = actor->goalChanged = actor->startMoveSent = 0;
        actor->runToFlag = actor->requestarrivalnotify = 0;
        actor->suppressionstarttime = 0;
        memset(actor->suppressors, 0, sizeof(actor->suppressors));
        memset(actor->sentientInfo, 0, sizeof(actor->sentientInfo));
        actor->meleeattackdist = 0.0f;
        actor->badplaceawareness = 0.75f;
        // INT_MIN puts the start of the exposed state as far back as an int allows. Subtracting it
        // from a positive level time would overflow an int.
        actor->exposedStartTime = INT_MIN;
        actor->exposedduration = 5000;
        actor->animScriptEntry = nullptr;
        actor->pathenemyfightdist = 128.0f;
        // The goal is centred on the actor's own origin with radius 64, so a test that sets no
        // other goal starts with the actor inside it.
        SetGoal(Vec3{0, 0, 0}, 64.0f, nullptr);
        actor->codeGoal = actor->scriptGoal;
    }
    // Replaces the script goal only. Tests that need the code goal to match from the start copy it
    // over themselves, and the keepclaimednodeingoal test uses the difference between the two as a
    // moved goal.
    void SetGoal(const Vec3 &pos, float radius, PathNode *node)
    {
        actor->scriptGoal = ActorGoal{};
        actor->scriptGoal.pos = pos;
        actor->scriptGoal.radius = radius;
        actor->scriptGoal.height = 80.0f;
        actor->scriptGoal.node = node;
    }
    std::string Scripts()
    {
        // Notifies sent during a frame reach the script threads only when these are run here. The
        // log is cleared first, so the result holds just what was logged since the last call, and
        // a second call without a frame between returns an empty text.
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        return scrvm::g_log;
    }
    // One driver frame at a level time.
    void Frame(int time)
    {
        level.time = time;
        // The two updates are alternatives, and the actor's fixednode byte picks one. A test of
        // fixed nodes must set that byte before its first Frame.
        if (actor->fixednode)
            Actor_UpdateFixedNodePath(actor);
        else
            Actor_UpdatePathToGoal(actor);
    }
    Actor *actor = nullptr;
};

TEST_F(ActorGoalTest, StandingInTheGoalWithoutAClaimedNodeAsksForNothing)
{
    // The counter is global to the path code and keeps rising, so tests compare it with a value
    // taken beforehand instead of with a fixed number.
    const uint32_t searches = g_pathLevel.searchCounter;
    Frame(1000);
    Frame(1050);
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_EQ(searches, g_pathLevel.searchCounter) << "no search ran";
    EXPECT_EQ("", Scripts());
    EXPECT_EQ("", testconsole::g_console);
    EXPECT_TRUE(Actor_IsInGoal(actor));

    // The same actor holding a node 100 units off is not in its goal: it walks there.
    g_sentients[0].node = Path_NodeAt(1);
    EXPECT_FALSE(Actor_IsInGoal(actor));
}

TEST_F(ActorGoalTest, AGoalAtTheLineEndGivesAPathThatIsKeptWhileItReachesTheGoal)
{
    // The line's end is at x = 200, and with a radius of 4 the actor at the origin is well outside
    // the goal and has to walk.
    SetGoal(Path_NodeAt(NEAR_END)->origin, 4.0f, nullptr);
    Frame(1000);
    ASSERT_GT(actor->path.pointCount, 1);
    EXPECT_TRUE(Actor_AtPoint(actor->path.pathgoalpos, Path_NodeAt(NEAR_END)->origin));
    const uint32_t searches = g_pathLevel.searchCounter;
    Frame(1050);
    EXPECT_EQ(searches, g_pathLevel.searchCounter) << "the path already ends in the goal";

    // A route cut to the points kept, with 8 or fewer left, never counts as reaching the goal.
    actor->path.flags |= PATH_FLAG_CUT;
    // Three points is under the limit of 8, so together with the cut flag the path no longer
    // counts as reaching the goal, even though its end position is unchanged.
    actor->path.pointCount = 3;
    EXPECT_TRUE(Actor_FindPathToCodeGoal(actor));
    EXPECT_EQ(searches + 1, g_pathLevel.searchCounter) << "searched again";
}

TEST_F(ActorGoalTest, FailuresAreFiveHundredMillisecondsApartAndEachPrintsAndSendsBadPath)
{
    SetGoal(Path_NodeAt(ISLAND)->origin, 4.0f, nullptr);
    Frame(1000);
    EXPECT_EQ(0, actor->path.pointCount);
    // The failure at 1000 sets both times to 1000 + 500 = 1500. The frames from 1050 to 1450 fall
    // before that and ask for nothing; the one at exactly 1500 asks again, so the limit itself is
    // no longer part of the wait.
    EXPECT_EQ(1500, actor->nextPathTime);
    EXPECT_EQ(1500, actor->noPathUntil);
    EXPECT_EQ(1, CountOf(testconsole::g_console, kFailure)) << testconsole::g_console;
    EXPECT_EQ("bad_path (1000, 0, 0)\n", Scripts()) << "the goal position of the last search";
    for (int t = 1050; t < 1500; t += 50)
        Frame(t);
    EXPECT_EQ(1, CountOf(testconsole::g_console, kFailure)) << "no request before 500 ms";
    EXPECT_EQ("", Scripts());
    Frame(1500);
    EXPECT_EQ(2, CountOf(testconsole::g_console, kFailure));
    EXPECT_EQ("bad_path (1000, 0, 0)\n", Scripts());
    EXPECT_EQ(2000, actor->nextPathTime);
}

TEST_F(ActorGoalTest, ASuppressedActorPrintsOnlyWithBadPathSpamButAlwaysSendsBadPath)
{
    SetGoal(Path_NodeAt(ISLAND)->origin, 4.0f, nullptr);
    struct Case
    {
        const char *what;
        int startTime;
        int recordTime;
        bool spam;
        int plain, suppressed;
    };
    // Each row gives the time suppression started, the time in one suppressor record, the spam
    // switch and the expected counts. Either time being set is enough to make the actor
    // suppressed; the last row clears both and must print the plain text.
    const Case cases[] = {
        {"suppression start time", 900, 0, false, 0, 0},
        {"a record in use", 0, 950, false, 0, 0},
        {"with the spam switch", 900, 0, true, 0, 1},
        {"not suppressed", 0, 0, true, 1, 0},
    };
    int time = 1000;
    for (const Case &c : cases)
    {
        testconsole::g_console.clear();
        actor->suppressionstarttime = c.startTime;
        actor->suppressors[2].time = c.recordTime;
        Dvar_SetBoolByName("ai_badPathSpam", c.spam);
        Frame(time);
        // A step of 500 lands each case exactly on the retry time set by the one before, so each
        // frame makes one new failure. With a smaller step the later cases would see no request at
        // all.
        time += 500;
        // A suppressed line matches both texts. With the spam switch on, both counts are 1, giving
        // 1 - 1 = 0 plain lines and 1 suppressed line.
        EXPECT_EQ(c.plain, CountOf(testconsole::g_console, kFailure) - CountOf(testconsole::g_console, kSuppressed))
            << c.what;
        EXPECT_EQ(c.suppressed, CountOf(testconsole::g_console, kSuppressed)) << c.what;
        EXPECT_EQ("bad_path (1000, 0, 0)\n", Scripts()) << c.what;
    }
}

TEST_F(ActorGoalTest, TheDogsQuietFailureWaitsWithoutAReport)
{
    SetGoal(Path_NodeAt(ISLAND)->origin, 4.0f, nullptr);
    // With this byte set, a failure moves noPathUntil only. nextPathTime keeps the 0 from
    // ResetActor, and neither the print nor "bad_path" follows.
    actor->noPathReport = 1;
    Frame(1000);
    EXPECT_EQ(1500, actor->noPathUntil);
    EXPECT_EQ(0, actor->nextPathTime) << "only the quiet wait";
    EXPECT_EQ("", Scripts());
    EXPECT_EQ("", testconsole::g_console);
}

TEST_F(ActorGoalTest, FixedNodesWaitWhileTheirGoalIsNotSafeOrTheNodeIsTaken)
{
    PathNode *node = Path_NodeAt(NEAR_END);
    SetGoal(node->origin, 64.0f, node);
    actor->codeGoal = actor->scriptGoal;
    actor->fixednode = 1;
    // An enemy known 1 s ago, 40 units from the goal.
    ActorSentientInfo &info = actor->sentientInfo[1];
    // Slot 1 of sentientInfo stands for g_sentients[1], whose entity is number 10; that is why the
    // watcher logs 1. The sighting at 900 is 100 ms old in the first frame, and 40 units lies
    // inside the safe radius of 64.
    info.lastKnownTime = 900;
    info.lastKnownPos = Vec3{node->origin.x + 40.0f, 0, 0};
    Frame(1000);
    EXPECT_EQ("node_not_safe 1\n", Scripts());
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_EQ(1500, actor->nextPathTime);

    // Known too long ago, or exempt, or outside the radius: no longer unsafe.
    info.lastKnownTime = 1500 - 10000;
    // The frame is at 1500 because the unsafe node set nextPathTime to that value. The sighting is
    // now 10000 ms old and no longer counts.
    Frame(1500);
    EXPECT_EQ("goal_changed\nstart_move\n", Sorted(Scripts())) << "forgotten: the node is claimed, the move starts";
    // Path, claim and startMoveSent are all reset so that the next frame starts the move afresh.
    // If startMoveSent stayed set, "start_move" would not be sent a second time for the same goal.
    Actor_ClearPath(actor);
    Sentient_ClaimNode(nullptr, &g_sentients[0]);
    actor->startMoveSent = 0;
    info.lastKnownTime = 1900;
    // The exemption is a field of the enemy's actor, so entity 10 borrows actor slot 1 for this
    // case. Both changes are undone right after the frame; otherwise the radius case below would
    // pass because of the exemption.
    g_entities[OTHER].actor = &g_actors[1];
    g_actors[1].ignoreforfixednodesafecheck = 1;
    Frame(2000);
    EXPECT_EQ("goal_changed\nstart_move\n", Sorted(Scripts())) << "exempt from the check";
    g_entities[OTHER].actor = nullptr;
    g_actors[1].ignoreforfixednodesafecheck = 0;
    // The claim is kept this time, so the frame makes no new claim and logs "start_move" without
    // "goal_changed".
    Actor_ClearPath(actor);
    actor->startMoveSent = 0;
    info.lastKnownPos.x = node->origin.x + 70.0f;
    Frame(2500);
    EXPECT_EQ("start_move\n", Scripts()) << "beyond the safe radius";
    EXPECT_GT(actor->path.pointCount, 0);
    EXPECT_EQ(&g_sentients[0], Path_GetNodeOwner(node)) << "the free node is claimed";
    Frame(2550);
    EXPECT_EQ("", Scripts()) << "once for the goal";

    // An enemy in the goal once the move has started does not stop it.
    info.lastKnownPos.x = node->origin.x;
    Frame(2600);
    EXPECT_EQ("", Scripts());
    EXPECT_GT(actor->path.pointCount, 0);

    // A new goal node held by the other sentient: "node_taken", and the actor waits.
    Actor_ClearPath(actor);
    PathNode *held = Path_NodeAt(1);
    Sentient_ClaimNode(held, &g_sentients[1]);
    SetGoal(held->origin, 64.0f, held);
    // Takes the enemy out of the safety question, so that the other sentient's claim on node 1 is
    // the one reason left to wait.
    info.lastKnownTime = 0;
    Frame(3000);
    EXPECT_EQ("goal_changed\nnode_taken 1\n", Sorted(Scripts()));
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_EQ(0, actor->startMoveSent) << "a goal change lets the next move start again";
}

TEST_F(ActorGoalTest, WithoutASafeRadiusOrVolumeNoEnemyMakesTheNodeUnsafe)
{
    PathNode *node = Path_NodeAt(NEAR_END);
    SetGoal(node->origin, 64.0f, node);
    actor->codeGoal = actor->scriptGoal;
    actor->fixednode = 1;
    // The enemy is recent and stands right on the node, so any radius above zero would include it.
    // With radius 0 and the zeroed volume there is no area to check, and the move starts.
    actor->fixednodesaferadius = 0.0f;
    actor->sentientInfo[1].lastKnownTime = 900;
    actor->sentientInfo[1].lastKnownPos = node->origin;
    Frame(1000);
    EXPECT_EQ("goal_changed\nstart_move\n", Sorted(Scripts())) << "the claim of the goal node counts as a change";
}

TEST_F(ActorGoalTest, KeepClaimedNodeInGoalClearsItselfWhenTheGoalMoves)
{
    PathNode *node = Path_NodeAt(0);
    Sentient_ClaimNode(node, &g_sentients[0]);
    actor->keepclaimednodeingoal = 1;
    SetGoal(Path_NodeAt(NEAR_END)->origin, 64.0f, nullptr);
    actor->codeGoal = actor->scriptGoal;
    // The code goal stays around node 0 while the script goal is already at the line's end. The
    // first check therefore still finds the claimed node in the goal, and the frame then takes
    // over the new goal and sees the node outside it.
    actor->codeGoal.pos = node->origin;
    EXPECT_TRUE(Actor_KeepsClaimedNode(actor)) << "the node lies in the goal";

    // The script goal moved to the line's end: the byte clears and the actor paths there.
    Frame(1000);
    EXPECT_EQ(0, actor->keepclaimednodeingoal);
    EXPECT_GT(actor->path.pointCount, 0);
    EXPECT_EQ("goal_changed\n", Scripts());
    EXPECT_FALSE(Actor_KeepsClaimedNode(actor));
}

TEST_F(ActorGoalTest, AKeptClaimedNodeDropsThePath)
{
    SetGoal(Path_NodeAt(NEAR_END)->origin, 4.0f, nullptr);
    Frame(1000);
    ASSERT_GT(actor->path.pointCount, 0);
    actor->keepclaimednode = 1;
    Frame(1050);
    EXPECT_EQ(0, actor->path.pointCount);
    // Dropping the path also sets the next request to 1050 + 500 = 1550.
    EXPECT_EQ(1550, actor->nextPathTime);
}

TEST_F(ActorGoalTest, AGoalNodeIsClaimedAndWalkedToAndNotWalkedOnceThere)
{
    PathNode *node = Path_NodeAt(NEAR_END);
    SetGoal(node->origin, 64.0f, node);
    actor->codeGoal = actor->scriptGoal;
    Frame(1000);
    EXPECT_GT(actor->path.pointCount, 1);
    EXPECT_TRUE(Actor_AtPoint(actor->path.pathgoalpos, node->origin));
    EXPECT_EQ(node, g_sentients[0].node) << "the chosen node is claimed";
    EXPECT_EQ("goal_changed\n", Scripts()) << "a new claim counts as a goal change";

    // Standing on the node: no path, in the goal.
    Actor_ClearPath(actor);
    // The path is cleared and the actor placed on the node by hand, so a path found in the next
    // frame could come only from a new request.
    actor->ent->currentOrigin = node->origin;
    Frame(1050);
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_TRUE(Actor_IsInGoal(actor));
    EXPECT_EQ("", Scripts());
}

TEST_F(ActorGoalTest, ARunToPositionThatFailsGivesTheOldPathBackAndDropsTheRequest)
{
    SetGoal(Path_NodeAt(NEAR_END)->origin, 4.0f, nullptr);
    actor->codeGoal = actor->scriptGoal;
    Frame(1000);
    ASSERT_GT(actor->path.pointCount, 0);
    // A copy by value, because the failed run below overwrites actor->path before the old route is
    // put back.
    const ActorPath before = actor->path;
    actor->runToFlag = 1;
    actor->requestarrivalnotify = 1;
    // The island cannot be reached, so this request fails; the second one, to node 1, succeeds and
    // keeps runToFlag at 1.
    actor->runToPos = Path_NodeAt(ISLAND)->origin;
    Actor_RunToPos(actor);
    EXPECT_EQ(before.pointCount, actor->path.pointCount);
    EXPECT_TRUE(Actor_AtPoint(actor->path.pathgoalpos, before.pathgoalpos));
    EXPECT_EQ(0, actor->runToFlag);
    EXPECT_EQ(0, actor->requestarrivalnotify);

    actor->runToFlag = 1;
    actor->runToPos = Path_NodeAt(1)->origin;
    Actor_RunToPos(actor);
    EXPECT_EQ(1, actor->runToFlag);
    EXPECT_TRUE(Actor_AtPoint(actor->path.pathgoalpos, Path_NodeAt(1)->origin));
}

// The copy set aside holds a usage of the negotiation the old path ends at:
// whichever path stays, the other's usage goes, so the count comes back.
TEST_F(ActorGoalTest, ARunToPositionLeavesTheNegotiationUsageItFound)
{
    struct Case
    {
        const char *what;
        int runToNode;
        int usage;   // of the Begin node afterwards
    };
    // The old path holds one usage of its Begin node. A successful run to node 1 discards that
    // path, so the count falls from 1 to 0; a failed run to the island keeps the path, so the
    // count must still be 1.
    const Case cases[] = {
        {"the new route replaces the old", 1, 0},
        {"the old path comes back", ISLAND, 1},
    };
    for (const Case &c : cases)
    {
        SetGoal(Path_NodeAt(NEAR_END)->origin, 4.0f, nullptr);
        actor->codeGoal = actor->scriptGoal;
        Actor_ClearPath(actor);
        actor->ent->currentOrigin = Vec3{0, 0, 0};
        ASSERT_TRUE(Actor_FindPathToCodeGoal(actor)) << c.what;
        ASSERT_GT(actor->path.pointCount, 1) << c.what;
        // The path as if it ended at a negotiation whose Begin node is its point 1.
        actor->path.endIndex = 1;
        PathNode *begin = Path_NodeAt(actor->path.points[1].node);
        begin->usageCount = 1;
        actor->runToFlag = 1;
        actor->runToPos = Path_NodeAt(c.runToNode)->origin;
        Actor_RunToPos(actor);
        EXPECT_EQ(c.usage, begin->usageCount) << c.what;
        // The graph is shared by both cases, so the count set by hand is taken back before the
        // next path is built.
        begin->usageCount = 0;
    }
}

TEST_F(ActorGoalTest, RepathSearchesToThePathsGoalAgainAndAsksForAFreshLookahead)
{
    SetGoal(Path_NodeAt(NEAR_END)->origin, 4.0f, nullptr);
    actor->codeGoal = actor->scriptGoal;
    Frame(1000);
    ASSERT_GT(actor->path.pointCount, 0);
    const Vec3 goal = actor->path.pathgoalpos;
    const uint32_t searches = g_pathLevel.searchCounter;
    // The actor stands elsewhere now, so its stored nearest node is marked invalid as well; the
    // new search should start from node 1 and not from where the actor was.
    actor->ent->currentOrigin = Path_NodeAt(1)->origin;
    g_sentients[0].nearestNodeValid = 0;
    Actor_Repath(actor);
    EXPECT_EQ(searches + 1, g_pathLevel.searchCounter);
    EXPECT_TRUE(Actor_AtPoint(actor->path.pathgoalpos, goal));
    EXPECT_TRUE(actor->path.flags & PATH_FLAG_RESET_AREA);
    Actor_ClearPath(actor);
    Actor_Repath(actor);
    EXPECT_EQ(searches + 1, g_pathLevel.searchCounter) << "nothing to plan again without a path";
}

TEST_F(ActorGoalTest, TheGoalNodeChoiceTakesTheClaimedNodeInTheGoalThenTheGoalsOwnNode)
{
    PathNode *claimedNode = Path_NodeAt(1);
    PathNode *goalNode = Path_NodeAt(NEAR_END);
    struct Case
    {
        const char *what;
        bool claimed, withGoalNode, enemy;
        float goalX, radius;
        PathNode *chosen;
    };
    // The claimed node is at x = 100 and the goal's node at x = 200, 100 apart, so a goal of
    // radius 64 centred on one leaves the other outside. goalX thus selects which node lies in the
    // goal.
    const Case cases[] = {
        {"the claimed node in the goal", true, true, false, 100, 64, claimedNode},
        {"the goal's node when the claimed one lies outside", true, true, false, 200, 64, goalNode},
        {"the goal's node outside its own goal", false, true, false, 100, 64, nullptr},
        {"no node at all", false, false, false, 200, 64, nullptr},
        {"with an enemy: no cover found, the claimed node in the goal", true, true, true, 100, 64, claimedNode},
        {"with an enemy the goal's node is not taken", false, true, true, 200, 64, nullptr},
    };
    for (const Case &c : cases)
    {
        // Passing null releases the claim of the previous case, which would otherwise still be a
        // candidate.
        Sentient_ClaimNode(c.claimed ? claimedNode : nullptr, &g_sentients[0]);
        EntHandle_SetEnt(&g_sentients[0].enemy, c.enemy ? &g_entities[OTHER] : nullptr);
        actor->codeGoal = ActorGoal{};
        actor->codeGoal.pos = Vec3{c.goalX, 0, 0};
        actor->codeGoal.radius = c.radius;
        actor->codeGoal.height = 80.0f;
        actor->codeGoal.node = c.withGoalNode ? goalNode : nullptr;
        EXPECT_EQ(c.chosen, Actor_ChooseGoalNode(actor)) << c.what;
    }
    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
}

TEST(ActorGoalTests, AtNodeWithinFifteenAndAtPointWithinTwoBothEightyHigh)
{
    PathNode node = {};
    struct Case
    {
        Vec3 at;
        bool atNode, atPoint;
    };
    // Horizontal distance and height are tested apart, and the limits are inclusive. (9, 12) is
    // exactly 15 away, since 81 + 144 = 225, so it is at the node. (2, 0, 80) passes both checks
    // although its straight-line distance is over 80.
    const Case cases[] = {
        {{0, 0, 0}, true, true},        {{2, 0, 80}, true, true},      {{0, 2.01f, 0}, true, false},
        {{15, 0, -80}, true, false},    {{9, 12, 0}, true, false},     {{15.01f, 0, 0}, false, false},
        {{0, 0, 80.5f}, false, false},  {{1, 1, -81}, false, false},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.atNode, Actor_AtNode(c.at, &node)) << c.at.x << " " << c.at.y << " " << c.at.z;
        EXPECT_EQ(c.atPoint, Actor_AtPoint(c.at, node.origin)) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
}
} // namespace
