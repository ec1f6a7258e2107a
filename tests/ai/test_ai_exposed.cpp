// The exposed state: the sub-state rules (100 combat, 101 non-combat, 102
// reacquire move, 103 flashbanged), a flashbanged actor that stays exposed
// beside a live grenade, the stop rule, the debug orient override, and the
// reacquire operations that act only on an exposed actor with an enemy.
#include "tests/ai/ai_state_fixture.h"   // first: it brings the system headers

#include <limits.h>

#include "core/dvar.h"

namespace
{
using aistatetest::ActorStateTest;

class ExposedTest : public ActorStateTest
{
protected:
    void TearDown() override
    {
        if (Dvar_FindVar("ai_moveOrientMode"))
            Dvar_SetIntByName("ai_moveOrientMode", 0);
        ActorStateTest::TearDown();
    }
};

// The rules from each sub-state, with and without an enemy in sight.
TEST_F(ExposedTest, SubStateRules)
{
    struct Case
    {
        const char *what;
        int from;
        bool enemy;
        bool seen;        // seen just now (and so recently)
        bool flashbanged;
        int pathPoints;
        int to;
    } cases[] = {
        {"flashbanged wins", 100, true, true, true, 0, 103},
        {"no enemy", 100, false, false, false, 0, 101},
        {"no enemy, from reacquire", 102, false, false, false, 3, 101},
        {"flashbang over, enemy unseen", 103, true, false, false, 0, 101},
        {"flashbang over, enemy seen", 103, true, true, false, 0, 100},
        {"non-combat sees the enemy", 101, true, true, false, 0, 100},
        {"non-combat, enemy unseen", 101, true, false, false, 0, 101},
        {"reacquire path ran out", 102, true, false, false, 0, 100},
        {"reacquire goes on", 102, true, false, false, 3, 102},
        {"combat stays", 100, true, false, false, 0, 100},
    };
    for (const Case &c : cases)
    {
        EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
        if (c.enemy)
            GiveEnemy({2000, 200, 8});
        ActorSentientInfo &info = actor->sentientInfo[1];
        info.visible = c.seen ? 1 : 0;
        info.lastVisibleTime = c.seen ? level.time : 0;
        actor->flashbanged = c.flashbanged;
        actor->path.pointCount = (int16_t)c.pathPoints;
        actor->subState[0] = c.from;
        Actor_Exposed_UpdateSubState(actor);
        EXPECT_EQ(c.to, actor->subState[0]) << c.what;
    }
    actor->path.pointCount = 0;
}

// A flashbanged actor with a live grenade beside it stays exposed and plays
// its flashbanged script; once the flashbang is over it reacts.
TEST_F(ExposedTest, AFlashbangedActorBesideALiveGrenadeStaysExposed)
{
    GameEntity *grenade = &g_entities[14];
    grenade->inUse = 1;
    grenade->currentOrigin = actor->ent->currentOrigin;
    EntHandle_SetEnt(&actor->grenade, grenade);
    actor->flashbanged = 1;
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor));
    EXPECT_EQ(103, SubState());
    EXPECT_STREQ("exposed_flashbanged", actor->subStateName);
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_FLASHED], actor->animScriptEntry);
    EXPECT_EQ(AI_ANIM_GRAVITY, actor->animMode);
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);

    actor->flashbanged = 0;
    level.time += 50;
    Actor_Exposed_Think(actor);
    EXPECT_EQ(1, actor->transitionCount) << "the grenade state is asked for";
    EXPECT_EQ(AIS_GRENADE, actor->queuedStack[0]);
    actor->transitionCount = 0;
    actor->queuedStack[0] = AIS_EXPOSED;
}

// The stop rule: inside a goal of radius above 30 the actor stops only at
// least (radius - 30) from the goal's centre; a radius of 30 or less always
// stops; a may-move test passed within the last 1000 ms, a kept node or a
// goal at the enemy holds the rule back.
TEST_F(ExposedTest, TheStopRule)
{
    struct Case
    {
        const char *what;
        float radius;
        float offset;   // from the goal's centre along x
        int mayMoveAgo;
        bool keepNode;
        int goalKind;
        bool stops;
    } cases[] = {
        {"small goal", 30, 0, 5000, false, 0, true},
        {"near the centre", 100, 69, 5000, false, 0, false},
        {"at radius - 30", 100, 70, 5000, false, 0, true},
        {"may-move 999 ms ago", 100, 80, 999, false, 0, false},
        {"may-move 1000 ms ago", 100, 80, 1000, false, 0, true},
        {"keeps its node", 30, 0, 5000, true, 0, false},
        {"goal at the enemy", 30, 0, 5000, false, ACTOR_GOAL_KIND_ENEMY, false},
    };
    for (const Case &c : cases)
    {
        actor->codeGoal.pos = actor->ent->currentOrigin;
        actor->codeGoal.pos.x -= c.offset;
        actor->codeGoal.radius = c.radius;
        actor->lastMayMoveTime = level.time - c.mayMoveAgo;
        actor->keepclaimednode = c.keepNode;
        actor->codeGoalKind = c.goalKind;
        actor->animMode = AI_ANIM_GRAVITY;
        actor->movemode = AI_MOVE_WALK;
        Actor_Exposed_StopRule(actor);
        EXPECT_EQ(c.stops, actor->movemode == AI_MOVE_STOP && actor->animMode == AI_ANIM_CODE) << c.what;
    }
    actor->animMode = AI_ANIM_CODE;
    actor->movemode = AI_MOVE_WALK;
    actor->keepclaimednode = 0;
    actor->codeGoalKind = 0;
    actor->codeGoal.radius = 10;
    Actor_Exposed_StopRule(actor);
    EXPECT_EQ(AI_MOVE_WALK, actor->movemode) << "animation mode 1 is left alone";
}

// An actor may stop its path to fight only from well inside its goal (the
// goal shrunk by min(64, half its radius)), at its claimed node, or when it is
// held up behind another actor.
TEST_F(ExposedTest, MayFightFromHereOnlyWellInsideTheGoal)
{
    path_test::Begin();
    path_test::AddNode(NODE_PATHNODE, {100, 200, 8});
    path_test::Finish();
    PathNode *node = Path_NodeAt(0);
    Actor other{};
    struct Case
    {
        const char *what;
        float radius;
        float offset;   // of the goal's centre from the actor, along x
        bool claimNode;
        bool blocked;
        bool may;
    } cases[] = {
        {"near the centre", 200, 100, false, false, true},
        {"at radius - 64", 200, 136, false, false, true},
        {"in the goal's outer 64 units", 200, 150, false, false, false},
        {"small goal, inside half its radius", 40, 19, false, false, true},
        {"small goal, outside half its radius", 40, 30, false, false, false},
        {"outside the goal", 200, 250, false, false, false},
        {"outside the goal but blocked", 200, 250, false, true, true},
        {"at its claimed node on the rim", 200, 190, true, false, true},
    };
    for (const Case &c : cases)
    {
        actor->codeGoal.pos = actor->ent->currentOrigin;
        actor->codeGoal.pos.x += c.offset;
        actor->codeGoal.radius = c.radius;
        actor->blockedBy = c.blocked ? &other : nullptr;
        actor->sentient->node = c.claimNode ? node : nullptr;
        EXPECT_EQ(c.may, Actor_MayFightFromHere(actor)) << c.what;
    }
    actor->blockedBy = nullptr;
    actor->sentient->node = nullptr;
}

// Standing in combat with no enemy in sight the actor faces its enemy; with
// no enemy it stands in non-combat and, with a pending turn, turns once.
TEST_F(ExposedTest, StandingCombatAndNonCombat)
{
    GiveEnemy({2000, 200, 8});
    actor->subState[0] = 100;
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_STREQ("exposed_combat", actor->subStateName);
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_COMBAT], actor->animScriptEntry);
    EXPECT_EQ(AI_ORIENT_ENEMY, actor->codeOrient.mode);

    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
    g_sentients[1].inUse = 0;   // gone, so no new choice brings it back
    actor->sentientInfo[1] = ActorSentientInfo{};
    actor->codeGoal.radius = actor->scriptGoal.radius = 64;
    actor->pendingTurnYaw = 45.0f;
    level.time += 50;
    Think();
    EXPECT_EQ(101, SubState());
    EXPECT_STREQ("noncombat_stop", actor->subStateName);
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);
    EXPECT_EQ(0.0f, actor->pendingTurnYaw) << "the turn is taken once";
    level.time += 50;
    Think();
    EXPECT_EQ(AI_ORIENT_ENEMY, actor->codeOrient.mode);
}

// The reacquire operations need an enemy and the exposed state; a step of 0
// units or with the enemy straight above does nothing; reacquiremove needs
// path points.
TEST_F(ExposedTest, ReacquireNeedsAnEnemyAndTheExposedState)
{
    actor->coverCandidateCount = 3;
    Actor_FindReacquireNode(actor);
    EXPECT_EQ(0, actor->coverCandidateCount) << "no enemy: the list empties";
    EXPECT_FALSE(Actor_ReacquireStep(actor, 32.0f));

    actor->subState[0] = 100;
    GiveEnemy({100, 200, 300});   // straight above
    EXPECT_FALSE(Actor_ReacquireStep(actor, 32.0f));
    GiveEnemy({800, 200, 8});
    EXPECT_FALSE(Actor_ReacquireStep(actor, 0.0f));
    EXPECT_EQ(100, SubState()) << "no step taken";

    EXPECT_FALSE(Actor_ReacquireMove(actor)) << "no path";
    EXPECT_FALSE(Actor_HasReacquirePath(actor));
    actor->stateStack[0] = AIS_GRENADE;
    actor->coverCandidateCount = 2;
    EXPECT_EQ(nullptr, Actor_NextReacquireNode(actor));
    EXPECT_EQ(0, actor->coverCandidateCount);
    actor->stateStack[0] = AIS_EXPOSED;
}
}   // namespace

namespace
{
// A walk in non-combat faces its motion; "ai_moveOrientMode" overrides that.
TEST_F(ExposedTest, NonCombatMovesFaceTheirMotionUnlessTheDebugModeSaysOtherwise)
{
    path_test::Begin();
    path_test::AddNode(NODE_PATHNODE, {100, 200, 8});
    path_test::AddNode(NODE_PATHNODE, {400, 200, 8});
    path_test::LinkBoth(0, 1);
    path_test::Finish();
    if (!Dvar_FindVar("ai_moveOrientMode"))
        Dvar_RegisterInt("ai_moveOrientMode", 0, 0, 6, 0, "ai_moveOrientMode");
    for (int forced : {0, (int)AI_ORIENT_ENEMY})
    {
        Dvar_SetIntByName("ai_moveOrientMode", forced);
        actor->scriptGoal.pos = actor->codeGoal.pos = Vec3{400, 200, 8};
        actor->nextPathTime = 0;
        actor->subState[0] = 101;
        level.time += 50;
        Think();
        ASSERT_GT(actor->path.pointCount, 0) << "a path to the goal";
        EXPECT_STREQ("noncombat_move", actor->subStateName);
        EXPECT_EQ(forced ? forced : (int)AI_ORIENT_MOTION, actor->codeOrient.mode) << forced;
    }
}
}   // namespace
