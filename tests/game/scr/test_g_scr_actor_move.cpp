// The actor methods that move an actor, probe its moves and set its goals,
// through level scripts on a soldier standing in a generated room with a
// small hand-built path graph: teleports and their checks, the may-move
// probes, the path questions, stances, the goal setters and tests, and
// "forceteleport" outside developer scripts.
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

static bool operator==(const Vec3 &a, const Vec3 &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
static void PrintTo(const Vec3 &v, std::ostream *out)
{
    *out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace
{

class ActorMoveMethodsTest : public actormethodtest::SoldierRoomTest
{
};

TEST_F(ActorMoveMethodsTest, ArgumentErrorsAndTheActorCheck)
{
    struct Case
    {
        const char *call;
        const char *log;
    } cases[] = {
        {"c teleport((0, 0, 0));", "ERR not an actor\n"},
        {"c setgoalpos((0, 0, 0));", "ERR not an actor\n"},
        {"log(s allowedstances());", "ERR no stances given in allowedStances()\nundefined\n"},
        {"s allowedstances(\"fly\", \"stand\");", "ERR invalid stance 'fly' in allowedStances()\n"},
        {"s allowedstances(\"crouch\", \"Stand\");", "ERR invalid stance 'Stand' in allowedStances()\n"},
        {"s isstanceallowed(\"sit\");", "ERR invalid stance 'sit' in isStanceAllowed()\n"},
        {"s isingoal();", "ERR illegal call to isingoal()\n"},
        {"s isingoal((0, 0, 0), (1, 1, 1));", "ERR illegal call to isingoal()\n"},
        {"s setgoalentity(c); s setgoalvolume(v);", "ERR cannot set goal volume when a goal entity is set\n"},
        {"s setgoalpos((400, 0, 0)); s setgoalvolume(v);",
         "ERR cannot set goal volume which does not contain goal position (goal pt 400.000000, 0.000000, "
         "0.000000)\n"},
    };
    for (const Case &c : cases)
    {
        actor->allowedStances = 5;
        EXPECT_EQ(c.log, Run(c.call)) << c.call;
        if (strstr(c.call, "allowedstances"))
        {
            EXPECT_EQ(5, actor->allowedStances) << "a refused list leaves the stances: " << c.call;
        }
    }
}

TEST_F(ActorMoveMethodsTest, StancesAllowedHereAndOnTheWay)
{
    EXPECT_EQ("0 1 1\n", Run("s allowedstances(\"crouch\", \"prone\");\n"
                             "log(s isstanceallowed(\"stand\"), s isstanceallowed(\"crouch\"), "
                             "s isstanceallowed(\"prone\"));"));
    EXPECT_EQ(6, actor->allowedStances);
    // At a node that forbids crouching, only the actor's own bits count when
    // nothing of them is left.
    g_sentients[0].node = Path_NodeAt(0);
    Path_NodeAt(0)->spawnflags = PNF_DONTCROUCH | PNF_DONTPRONE;
    EXPECT_EQ("1 0\n", Run("s allowedstances(\"stand\", \"crouch\");\n"
                           "log(s isstanceallowed(\"stand\"), s isstanceallowed(\"crouch\"));"));
    EXPECT_EQ("0 1\n", Run("s allowedstances(\"crouch\");\n"
                           "log(s isstanceallowed(\"stand\"), s isstanceallowed(\"crouch\"));"));
}

TEST_F(ActorMoveMethodsTest, TeleportChecksAndTheTeleportBit)
{
    // Mid-stop, a 5-unit teleport is refused and changes nothing.
    actor->path.pointCount = 2;
    actor->path.endApproachTime = 4000;
    EXPECT_EQ("0\n", Run("log(s teleport((3, -196, 0)));"));
    EXPECT_EQ(Vec3({0, -200, 1}), Soldier().currentOrigin);
    EXPECT_EQ(2, actor->path.pointCount);
    EXPECT_EQ("1\n", Run("log(s forceteleport((3, -196, 0), (0, 45, 0)));"));
    EXPECT_EQ(Vec3({3, -196, 0}), Soldier().currentOrigin);
    EXPECT_EQ(Vec3({0, 45, 0}), Soldier().currentAngles);
    EXPECT_FLOAT_EQ(45.0f, actor->codeOrient.yaw);
    EXPECT_EQ(0, Soldier().s.lerp.eFlags & 2) << "an unlinked actor's forced teleport keeps the bit";

    // No player sees anything: farther than 128 units the bit toggles, from
    // 11 to 128 units (128 exactly too) it does not; each such move clears
    // the path.
    struct Case
    {
        Vec3 to;
        int bit;
    } cases[] = {{{3, -60, 0}, 2}, {{3, 10, 0}, 0}, {{3, 50, 0}, 0}, {{3, 178, 0}, 0}, {{3, 308.5f, 0}, 2}};
    int bit = Soldier().s.lerp.eFlags & 2;
    for (const Case &c : cases)
    {
        actor->path.pointCount = 2;
        actor->path.endApproachTime = 0;
        char call[96];
        snprintf(call, sizeof(call), "log(s teleport((%g, %g, %g), (0, 90, 0)));", c.to.x, c.to.y, c.to.z);
        EXPECT_EQ("1\n", Run(call)) << call;
        bit ^= c.bit;
        EXPECT_EQ(bit, Soldier().s.lerp.eFlags & 2) << call;
        EXPECT_EQ(c.to, Soldier().currentOrigin) << call;
        EXPECT_EQ(0, Soldier().s.lerp.pos.trType);
        EXPECT_FLOAT_EQ(c.to.y, Soldier().s.lerp.pos.trBase[1]);
        EXPECT_EQ(0, actor->path.pointCount) << "moved more than 10 units: " << call;
        EXPECT_FLOAT_EQ(90.0f, actor->codeOrient.yaw);
    }
}

// A player who sees where the actor would go keeps it where it is.
TEST_F(ActorMoveMethodsTest, TeleportInThePlayersViewFails)
{
    Sentient playerSentient = {};
    GameEntity &player = g_entities[0];
    const auto placePlayer = [&] {
        player.inUse = 1;
        player.classname = scr_const.player;
        player.currentOrigin = {0, -400, 60};
        player.sentient = &playerSentient;
        playerSentient.ent = &player;
    };
    EXPECT_EQ("0\n", Run("log(s teleport((0, -150, 1)));", false, placePlayer));
    EXPECT_EQ(Vec3({0, -200, 1}), Soldier().currentOrigin);
    // Within 10 units the view is not asked.
    EXPECT_EQ("1\n", Run("log(s teleport((0, -195, 1)));", false, placePlayer));
    EXPECT_EQ(Vec3({0, -195, 1}), Soldier().currentOrigin);
    player.sentient = nullptr;
}

TEST_F(ActorMoveMethodsTest, ForceTeleportRunsWithAndWithoutDeveloperScript)
{
    // The actor row's developer mark is not handed to the compiler: level
    // scripts may call forceteleport in every build.
    for (bool developerScript : {false, true})
    {
        Soldier().currentOrigin = {0, -200, 1};
        EXPECT_EQ("done\n", Run("s forceteleport((40, -200, 1)); log(\"done\");", developerScript));
        EXPECT_EQ(40.0f, Soldier().currentOrigin.x) << developerScript;
    }
}

TEST_F(ActorMoveMethodsTest, MayMoveProbesTheGroundDropsAndSteps)
{
    // The block stands at x 100..164, y -32..32, 64 high.
    struct Case
    {
        const char *call;
        const char *result;
    } cases[] = {
        {"s maymovetopoint((60, -200, 1))", "1"},
        {"s maymovefrompointtopoint((200, 0, 1), (260, 0, 1))", "1"},
        // Into the block.
        {"s maymovefrompointtopoint((60, 0, 1), (132, 0, 1))", "0"},
        // From the block's top 64 units down: a drop.
        {"s maymovefrompointtopoint((132, 0, 65), (200, 0, 1))", "0"},
    };
    for (const Case &c : cases)
    {
        actor->ent->currentOrigin = {0, -200, 1};
        EXPECT_EQ(std::string(c.result) + "\n", Run(std::string("log(") + c.call + ");")) << c.call;
    }
    level.time = 7000;
    Run("s maymovetopoint((30, -200, 1));");
    EXPECT_EQ(7000, Actor_GetLastMayMoveTime(actor));
    level.time = 8000;
    Run("s maymovefrompointtopoint((60, 0, 1), (132, 0, 1));");
    EXPECT_EQ(7000, Actor_GetLastMayMoveTime(actor)) << "a failed probe is not recorded";
}

TEST_F(ActorMoveMethodsTest, PathQuestions)
{
    EXPECT_EQ("1 1 0\n", Run("d = s withinapproxpathdist(100); log(isfloat(d), d, s ispathdirect());"));
    actor->path.pointCount = 2;
    actor->path.builtPointCount = 2;
    actor->path.lookaheaddist = 300;
    actor->path.flags = PATH_FLAG_LOOKAHEAD_END;
    EXPECT_EQ("1 0 1\n", Run("d = s withinapproxpathdist(100); log(isfloat(d), d, s ispathdirect());"));
    EXPECT_EQ("1\n", Run("log(s withinapproxpathdist(400));"));
}

TEST_F(ActorMoveMethodsTest, GoalPositionsNodesAndTheRunToPosition)
{
    // One or three arguments: no angles; two: the second.
    EXPECT_EQ("", Run("s setgoalpos((10, 20, 0), (0, 90, 0));"));
    EXPECT_EQ(Vec3({0, 90, 0}), actor->scriptGoal.angles);
    for (const char *call : {"s setgoalpos((10, 20, 0));", "s setgoalpos((10, 20, 0), (0, 90, 0), 1);"})
    {
        actor->keepclaimednode = 1;
        EXPECT_EQ("", Run(call)) << call;
        EXPECT_EQ(Vec3({10, 20, 0}), actor->scriptGoal.pos) << call;
        EXPECT_EQ(Vec3({0, 0, 0}), actor->scriptGoal.angles) << call;
        EXPECT_EQ(nullptr, actor->scriptGoal.node);
        EXPECT_EQ(0, actor->keepclaimednode);
    }

    EXPECT_EQ("", Run("s setgoalnode(node(1));"));
    EXPECT_EQ(Path_NodeAt(1), actor->scriptGoal.node);
    EXPECT_EQ(Vec3({100, -200, 0}), actor->scriptGoal.pos);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("does not have any path links"));
    // A node without links is reported and still becomes the goal.
    EXPECT_EQ("", Run("s setgoalnode(node(2));"));
    EXPECT_EQ(Path_NodeAt(2), actor->scriptGoal.node);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("AI 20's goal node at (300, 300, 0) does not have any "
                                                             "path links"))
        << testconsole::g_console;

    // The run-to position: "goal_changed" only for a new position (the
    // listener wakes at the frame after each call).
    Run("s thread listen();\n"
        "s setruntopos((5, 5, 0)); wait 0.05; s setruntopos((5, 5, 0)); wait 0.05; s setruntopos((5, 6, 0));\n"
        "}\n"
        "listen()\n"
        "{\n"
        "for (;;) { self waittill(\"goal_changed\"); log(\"changed\"); }");
    Frames(3);
    EXPECT_EQ("-- frame 0\nchanged\n-- frame 1\n-- frame 2\nchanged\n", scrvm::Summarize(scrvm::g_log));
    EXPECT_EQ(1, actor->runToFlag);
    EXPECT_EQ(Vec3({5, 6, 0}), actor->runToPos);
}

TEST_F(ActorMoveMethodsTest, GoalEntityVolumesAndGoalTests)
{
    EXPECT_EQ("1 0 1 0\n", Run("s setgoalvolume(v); a = s getgoalvolume() == v;\n"
                               "s cleargoalvolume(); b = isdefined(s getgoalvolume());\n"
                               "s setfixednodesafevolume(v); d = s getfixednodesafevolume() == v;\n"
                               "s clearfixednodesafevolume(); e = isdefined(s getfixednodesafevolume());\n"
                               "log(a, b, d, e);"));
    EXPECT_FLOAT_EQ(0.0f, Actor_GetFixedNodeSafeVolumeRadiusSq(actor));
    Run("s setfixednodesafevolume(v);");
    EXPECT_FLOAT_EQ(5000.0f, Actor_GetFixedNodeSafeVolumeRadiusSq(actor));

    // A goal entity drops the node and the volume.
    actor->scriptGoal.node = Path_NodeAt(1);
    actor->scriptGoal.volume = &g_entities[VOLUME];
    actor->runToFlag = 1;
    EXPECT_EQ("", Run("s setgoalentity(c);"));
    EXPECT_EQ(&g_entities[CRATE], EntHandle_GetEnt(&actor->goalEntity));
    EXPECT_EQ(nullptr, actor->scriptGoal.node);
    EXPECT_EQ(nullptr, actor->scriptGoal.volume);
    EXPECT_EQ(0, actor->runToFlag);

    // The code goal: radius 4, height 80 round (0, -200, 1); a node is near
    // within 15 across and 80 up.
    EXPECT_EQ("1 0 0 1 0 1\n", Run("log(s isingoal((3, -200, 70)), s isingoal((5, -200, 0)), "
                                   "s isingoal((0, -200, 82)), s nearnode(node(0)), s nearnode(node(1)), "
                                   "isdefined(s nearnode(node(0))));"));
    Soldier().currentOrigin = {88, -200, 40};
    EXPECT_EQ("1\n", Run("log(s nearnode(node(1)));"));
}
}   // namespace
