// Animation-script control over a started level's scripts: the switch and
// the refresh of a script, its kill, and the script each situation chooses.
#include "tests/ai/ai_anim_fixture.h"

namespace
{
using aianimtest::AnimScriptTest;

TEST_F(AnimScriptTest, ASwitchKillsTheOldScriptFirstAndStartsTheNewOneFresh)
{
    AnimScript *combat = Entry(ANIMSCRIPT_COMBAT);
    AnimScript *stop = Entry(ANIMSCRIPT_STOP);
    ASSERT_TRUE(combat && combat->func && stop && stop->func);

    Actor_SetAnimScript(actor, combat, AI_MOVE_STOP, AI_ANIM_GRAVITY);
    EXPECT_EQ(Log(), "start combat;");
    EXPECT_TRUE(Actor_AnimScriptThreadAlive(actor));

    // What a script leaves behind goes with it.
    actor->scriptChanged = 1;
    actor->safetochangescript = 0;
    actor->pushable = 0;
    actor->keepclaimednode = 1;
    actor->keepclaimednodeingoal = 1;
    actor->runToFlag = 1;
    actor->requestarrivalnotify = 1;
    actor->forcedAnimMode = AI_ANIM_NOPHYSICS;
    actor->scriptOrient.mode = AI_ORIENT_ENEMY;   // "face default" hands it to the states
    ent->flags |= FL_ANIMS_RUN_BY_OWNER;
    actor->scriptstate = Scr_InternString("hiding", SCRIPTINSTANCE_SERVER, 1);
    actor->statechangereason = Scr_InternString("because", SCRIPTINSTANCE_SERVER, 1);
    const unsigned oldThread = actor->animScriptThread;
    ClearLog();

    Actor_SetAnimScript(actor, stop, AI_MOVE_STOP_SOON, AI_ANIM_CODE);
    EXPECT_EQ(Log(), "killed combat;start stop;");
    EXPECT_EQ(actor->animScriptEntry, stop);
    EXPECT_NE(actor->animScriptThread, 0u);
    EXPECT_NE(actor->animScriptThread, oldThread);
    EXPECT_EQ(actor->movemode, AI_MOVE_STOP_SOON);
    EXPECT_EQ(actor->animMode, AI_ANIM_CODE);
    EXPECT_EQ(actor->forcedAnimMode, 0);
    EXPECT_EQ(actor->scriptChanged, 0);
    EXPECT_EQ(actor->safetochangescript, 1);
    EXPECT_EQ(actor->pushable, 1);
    EXPECT_EQ(actor->keepclaimednode + actor->keepclaimednodeingoal + actor->runToFlag + actor->requestarrivalnotify, 0);
    EXPECT_EQ(ent->flags & FL_ANIMS_RUN_BY_OWNER, 0);
    EXPECT_EQ(actor->scriptstate, 0);
    EXPECT_EQ(actor->statechangereason, 0);
    EXPECT_EQ(actor->scriptOrient.mode, AI_ORIENT_NONE);
    EXPECT_EQ(actor->codeOrient.mode, AI_ORIENT_ENEMY);
}

TEST_F(AnimScriptTest, ReSettingTheScriptNotifiesMovemodeOncePerChangeAndKeepsAForcedMode)
{
    AnimScript *move = Entry(ANIMSCRIPT_MOVE);
    Actor_SetAnimScript(actor, move, AI_MOVE_WALK, AI_ANIM_GRAVITY);
    EXPECT_EQ(Log(), "start move;");
    const unsigned thread = actor->animScriptThread;

    const struct
    {
        int moveMode;
        int forced;
        const char *log;
        int animMode;
    } steps[] = {
        {AI_MOVE_WALK, 0, "", AI_ANIM_GRAVITY},                  // nothing changed
        {AI_MOVE_RUN, 0, "movemode move;", AI_ANIM_GRAVITY},     // one change, one notify
        {AI_MOVE_RUN, 0, "", AI_ANIM_GRAVITY},
        {AI_MOVE_RUN, AI_ANIM_NOPHYSICS, "", AI_ANIM_NOPHYSICS},   // "animmode" forced it
        {AI_MOVE_STOP, AI_ANIM_NOPHYSICS, "movemode move;", AI_ANIM_NOPHYSICS},
    };
    for (const auto &s : steps)
    {
        ClearLog();
        actor->forcedAnimMode = s.forced;
        Actor_SetAnimScript(actor, move, s.moveMode, AI_ANIM_GRAVITY);
        EXPECT_EQ(Log(), s.log) << s.moveMode << " " << s.forced;
        EXPECT_EQ(actor->movemode, s.moveMode);
        EXPECT_EQ(actor->animMode, s.animMode);
        EXPECT_EQ(actor->animScriptThread, thread) << "the script keeps running";
    }
    // A different script drops the forced mode.
    ClearLog();
    Actor_SetAnimScript(actor, Entry(ANIMSCRIPT_STOP), AI_MOVE_STOP, AI_ANIM_GRAVITY);
    EXPECT_EQ(Log(), "killed move;start stop;");
    EXPECT_EQ(actor->animMode, AI_ANIM_GRAVITY);
    EXPECT_EQ(actor->forcedAnimMode, 0);
}

TEST_F(AnimScriptTest, KillingTheScriptNotifiesItOnceAndForgetsTheThread)
{
    Actor_SetAnimScript(actor, Entry(ANIMSCRIPT_COMBAT), AI_MOVE_STOP, AI_ANIM_GRAVITY);
    ClearLog();
    actor->runToFlag = 1;
    Actor_KillAnimScript(actor);
    EXPECT_EQ(Log(), "killed combat;");
    EXPECT_EQ(actor->animScriptEntry, nullptr);
    EXPECT_EQ(actor->animScriptThread, 0u);
    EXPECT_EQ(actor->runToFlag, 0);
    EXPECT_FALSE(Actor_AnimScriptThreadAlive(actor));
    ClearLog();
    actor->runToFlag = 1;
    Actor_KillAnimScript(actor);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(actor->runToFlag, 1) << "no script: nothing to end";
}

TEST_F(AnimScriptTest, AScriptThatEndsByItselfLeavesItsIdStoredButNotAlive)
{
    Actor_SetAnimScript(actor, Entry(ANIMSCRIPT_PAIN), AI_MOVE_STOP, AI_ANIM_GRAVITY);
    EXPECT_EQ(Log(), "start pain;");
    EXPECT_NE(actor->animScriptThread, 0u);
    EXPECT_FALSE(Actor_AnimScriptThreadAlive(actor));
    // A script entry without a function starts nothing.
    AnimScript none = {0, 0};
    Actor_SetAnimScript(actor, &none, AI_MOVE_STOP, AI_ANIM_CODE);
    EXPECT_EQ(actor->animScriptThread, 0u);
    EXPECT_EQ(actor->animScriptEntry, &none);
}

// The end-approach rules: walking gives way to the stop script when the
// approach ends less than 200 ms from now, running at 200 ms already.
TEST_F(AnimScriptTest, TheStopRulesOfWalkingRunningAndArriving)
{
    enum Call
    {
        WALK,
        RUN,
        ARRIVE,
        OR_WALK,
    };
    const struct
    {
        Call call;
        int approachIn;   // ms from now; INT32_MIN: none set
        float speed;
        int slot;
        int moveMode;
    } cases[] = {
        {WALK, INT32_MIN, 0, ANIMSCRIPT_MOVE, AI_MOVE_WALK},
        {WALK, 199, 0, ANIMSCRIPT_STOP, AI_MOVE_STOP_SOON},
        {WALK, 200, 0, ANIMSCRIPT_MOVE, AI_MOVE_WALK},
        {WALK, -50, 0, ANIMSCRIPT_STOP, AI_MOVE_STOP_SOON},
        {RUN, 200, 0, ANIMSCRIPT_STOP, AI_MOVE_STOP_SOON},
        {RUN, 201, 0, ANIMSCRIPT_MOVE, AI_MOVE_RUN},
        {RUN, INT32_MIN, 0, ANIMSCRIPT_MOVE, AI_MOVE_RUN},
        {ARRIVE, 199, 0, ANIMSCRIPT_COVER_ARRIVAL, AI_MOVE_STOP_SOON},
        {ARRIVE, 200, 0, ANIMSCRIPT_MOVE, AI_MOVE_RUN},
        {OR_WALK, INT32_MIN, 0.99f, ANIMSCRIPT_STOP, AI_MOVE_STOP_SOON},
        {OR_WALK, INT32_MIN, 1.0f, ANIMSCRIPT_MOVE, AI_MOVE_WALK},
    };
    for (const auto &c : cases)
    {
        ResetActor();
        actor->scriptChanged = 1;
        actor->path.endApproachTime = c.approachIn == INT32_MIN ? 0 : level.time + c.approachIn;
        actor->physics.velocity = {c.speed * 0.6f, c.speed * 0.8f, 50.0f};   // only the horizontal speed counts
        switch (c.call)
        {
        case WALK:
            Actor_SetWalkScript(actor);
            break;
        case RUN:
            Actor_SetRunScript(actor);
            break;
        case ARRIVE:
            Actor_SetRunOrArrive(actor, Entry(ANIMSCRIPT_COVER_ARRIVAL));
            break;
        case OR_WALK:
            Actor_SetScriptOrWalk(actor, Entry(ANIMSCRIPT_STOP));
            break;
        }
        EXPECT_EQ(actor->animScriptEntry, Entry(c.slot)) << c.call << " " << c.approachIn << " " << c.speed;
        EXPECT_EQ(actor->movemode, c.moveMode) << c.call << " " << c.approachIn;
        EXPECT_EQ(actor->animMode, AI_ANIM_CODE);
        EXPECT_EQ(actor->scriptChanged, 0);
        Actor_KillAnimScript(actor);
    }
}

TEST_F(AnimScriptTest, APushingEntityTurnsStandingWalkingAndCombatIntoMakingWay)
{
    GameEntity *pusher = G_Spawn();
    const struct
    {
        bool pushed;
        float speed;
        int call;   // 0 standing (cover_stand), 1 walk, 2 combat
        int slot;
        int moveMode;
        int animMode;
    } cases[] = {
        {false, 5, 0, ANIMSCRIPT_COVER_STAND, AI_MOVE_STOP, AI_ANIM_CODE},
        {true, 0, 0, ANIMSCRIPT_COVER_STAND, AI_MOVE_STOP_SOON, AI_ANIM_CODE},
        {true, 5, 0, ANIMSCRIPT_MOVE, AI_MOVE_WALK, AI_ANIM_CODE},
        {true, 0, 1, ANIMSCRIPT_STOP, AI_MOVE_STOP_SOON, AI_ANIM_CODE},
        {false, 0, 2, ANIMSCRIPT_COMBAT, AI_MOVE_STOP, AI_ANIM_GRAVITY},
        {true, 0, 2, ANIMSCRIPT_COMBAT, AI_MOVE_STOP, AI_ANIM_CODE},
    };
    for (const auto &c : cases)
    {
        ResetActor();
        EntHandle_SetEnt(&actor->pushEnt, c.pushed ? pusher : nullptr);
        actor->physics.velocity = {c.speed, 0, 0};
        actor->blockedBy = actor;
        actor->blockedByEntity = pusher;
        if (c.call == 0)
            Actor_SetStandingScript(actor, Entry(ANIMSCRIPT_COVER_STAND));
        else if (c.call == 1)
            Actor_SetWalkScript(actor);
        else
            Actor_SetCombatScript(actor);
        EXPECT_EQ(actor->animScriptEntry, Entry(c.slot)) << c.pushed << " " << c.call << " " << c.speed;
        EXPECT_EQ(actor->movemode, c.moveMode) << c.pushed << " " << c.call;
        EXPECT_EQ(actor->animMode, c.animMode) << c.pushed << " " << c.call;
        if (c.call == 2)
        {
            EXPECT_TRUE(!actor->blockedBy && !actor->blockedByEntity);
        }
        Actor_KillAnimScript(actor);
    }
    EntHandle_SetEnt(&actor->pushEnt, nullptr);

    // Standing and combat look for nearby actors first: one close by becomes the pusher.
    GameEntity *nearby = G_Spawn();
    Actor &other = g_actors[1];
    other.ent = nearby;
    other.inUse = 1;
    nearby->actor = &other;
    nearby->currentOrigin = Vec3{actor->ent->currentOrigin.x + 10, actor->ent->currentOrigin.y, actor->ent->currentOrigin.z};
    ResetActor();
    Actor_SetCombatScript(actor);
    EXPECT_EQ(nearby, EntHandle_GetEnt(&actor->pushEnt));
    Actor_KillAnimScript(actor);
    EntHandle_SetEnt(&actor->pushEnt, nullptr);
    other.inUse = 0;
    other.ent = nullptr;
    nearby->actor = nullptr;
}

// The claimed-node rule by where the node lies: it holds for a node at the
// actor, not for one far away (no keep flag: a script change clears those).
void HoldClaimedNode(Actor *actor, PathNode *node, bool holds)
{
    actor->keepclaimednode = 0;
    actor->keepclaimednodeingoal = 0;
    const Vec3 &at = actor->ent->currentOrigin;
    node->origin = Vec3{at.x + (holds ? 0.0f : 1000.0f), at.y, at.z};
}

// An enemy seen just now standing on the node: the node cannot cover it, so
// the node is not safe. Without one, nothing threatens the node.
void SetSeenEnemyAtNode(Actor *actor, const PathNode *node, bool seen)
{
    Sentient &other = g_sentients[1];
    GameEntity *enemy = &g_entities[40];
    if (!seen)
    {
        EntHandle_SetEnt(&actor->sentient->enemy, nullptr);
        return;
    }
    // Its handle names it by its number, which an earlier suite may have left otherwise.
    enemy->s.number = 40;
    enemy->inUse = 1;
    enemy->currentOrigin = node->origin;
    other = Sentient{};
    other.inUse = 1;
    other.ent = enemy;
    other.team = SENTIENT_TEAM_ALLIES;
    enemy->sentient = &other;
    EntHandle_SetEnt(&actor->sentient->enemy, enemy);
    ActorSentientInfo &info = actor->sentientInfo[1];
    info = ActorSentientInfo{};
    info.lastKnownTime = level.time;
    info.lastKnownPos = enemy->currentOrigin;
    info.lastCheckTime = level.time;
    info.visible = 1;
}

// A node given up is released at once and becomes the previous node; one
// kept stays claimed.
void ExpectGivenUp(const Sentient &self, PathNode *node, bool givenUp)
{
    EXPECT_EQ(givenUp ? nullptr : node, self.node);
    EXPECT_EQ(givenUp ? node : nullptr, self.prevnode);
}

// A held cover node gives its own script; a node that serves one but is not
// safe is given up unless it is fixed.
TEST_F(AnimScriptTest, TheStopAndCombatScriptsOfAClaimedCoverNode)
{
    static PathNode node, otherNode;
    AnimScript *coverStand = Entry(ANIMSCRIPT_COVER_STAND);
    // A sighting recorded at level time 0 counts as none.
    level.time = 5000;
    const struct
    {
        int type;
        bool holds;
        int nodeType, nodeFlags;
        bool enemyAtNode, fixedAtGoal, fixedElsewhere;
        int stopSlot;   // what the stop script is
        bool givenUp;   // the node released, now the previous one
    } cases[] = {
        {0, false, NODE_COVER_STAND, 0, false, false, false, ANIMSCRIPT_STOP, false},   // the claimed-node rule fails
        {0, true, NODE_PATHNODE, 0, false, false, false, ANIMSCRIPT_STOP, false},       // no cover script for the node
        // serves, safe, no script
        {0, true, NODE_PATHNODE, PNF_ANGLE_VALID, false, false, false, ANIMSCRIPT_STOP, false},
        {0, true, NODE_COVER_STAND, 0, false, false, false, ANIMSCRIPT_COVER_STAND, false},
        {0, true, NODE_COVER_STAND, 0, true, false, false, ANIMSCRIPT_STOP, true},     // unsafe: given up
        {0, true, NODE_COVER_STAND, 0, true, true, false, ANIMSCRIPT_STOP, false},      // fixed nodes are kept
        {0, true, NODE_COVER_STAND, 0, false, true, false, ANIMSCRIPT_COVER_STAND, false},
        {0, true, NODE_COVER_STAND, 0, false, false, true, ANIMSCRIPT_STOP, false},     // fixed at another node
        {1, true, NODE_COVER_STAND, 0, false, false, false, ANIMSCRIPT_STOP, false},    // dogs have no cover
    };
    for (const auto &c : cases)
    {
        ResetActor();
        memset(g_sentients, 0, sizeof(g_sentients));
        actor->type = c.type;
        Sentient &self = g_sentients[0];
        self.inUse = 1;
        self.ent = ent;
        self.team = SENTIENT_TEAM_AXIS;
        self.node = &node;
        actor->sentient = &self;
        node = PathNode{};
        node.type = (uint16_t)c.nodeType;
        node.spawnflags = (uint16_t)c.nodeFlags;
        actor->fixednode = c.fixedAtGoal || c.fixedElsewhere;
        actor->scriptGoal.node = c.fixedElsewhere ? &otherNode : &node;
        HoldClaimedNode(actor, &node, c.holds);
        SetSeenEnemyAtNode(actor, &node, c.enemyAtNode);
        EXPECT_EQ(Actor_GetStopScript(actor), Actor_GetAnimScript(actor, c.stopSlot))
            << c.type << c.holds << c.nodeType << c.enemyAtNode << c.fixedAtGoal << c.fixedElsewhere;
        ExpectGivenUp(self, &node, c.givenUp);
        if (c.type != 0)
            continue;
        // The combat script takes the same cover script, standing under code control.
        self.node = &node;
        self.prevnode = nullptr;
        HoldClaimedNode(actor, &node, c.holds);
        actor->exposedStartTime = INT32_MIN;
        Actor_SetCombatScript(actor);
        const bool covered = c.stopSlot == ANIMSCRIPT_COVER_STAND;
        EXPECT_EQ(actor->animScriptEntry, covered ? coverStand : Entry(ANIMSCRIPT_COMBAT));
        EXPECT_EQ(actor->animMode, covered ? AI_ANIM_CODE : AI_ANIM_GRAVITY);
        ExpectGivenUp(self, &node, c.givenUp);
        Actor_KillAnimScript(actor);
    }
    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
    memset(g_sentients, 0, sizeof(g_sentients));
}

TEST_F(AnimScriptTest, AtAFixedNodeTheExposedWaitRunsTwoSecondsBeforeCoverAgain)
{
    static Sentient sentient;
    static PathNode coverNode;
    PathNode *node = &coverNode;
    coverNode = PathNode{};
    coverNode.type = NODE_COVER_STAND;
    sentient = Sentient{};
    sentient.node = node;
    actor->sentient = &sentient;
    actor->fixednode = 1;
    actor->scriptGoal.node = node;
    HoldClaimedNode(actor, node, true);

    // Leaving the cover script for combat starts the exposed wait.
    actor->exposedStartTime = level.time - 1999;
    Actor_SetCombatScript(actor);
    EXPECT_EQ(actor->animScriptEntry, Entry(ANIMSCRIPT_COMBAT));
    EXPECT_EQ(actor->exposedStartTime, level.time);
    // Still in combat: the wait keeps its start.
    actor->exposedStartTime = level.time - 1000;
    Actor_SetCombatScript(actor);
    EXPECT_EQ(actor->exposedStartTime, level.time - 1000);
    // Once 2 s have passed the node's script comes back.
    actor->exposedStartTime = level.time - 2000;
    Actor_SetCombatScript(actor);
    EXPECT_EQ(actor->animScriptEntry, Entry(ANIMSCRIPT_COVER_STAND));
    EXPECT_EQ(actor->movemode, AI_MOVE_STOP);
    EXPECT_EQ(actor->animMode, AI_ANIM_CODE);
}

TEST_F(AnimScriptTest, TheDeathScriptKeepsAForcedAnimationMode)
{
    Actor_SetDeathScript(actor);
    EXPECT_EQ(Log(), "start death;");
    EXPECT_EQ(actor->animMode, AI_ANIM_GRAVITY);
    Actor_KillAnimScript(actor);
    actor->forcedAnimMode = AI_ANIM_NOPHYSICS;
    actor->scriptChanged = 1;
    Actor_SetDeathScript(actor);
    EXPECT_EQ(actor->animScriptEntry, Entry(ANIMSCRIPT_DEATH));
    EXPECT_EQ(actor->movemode, AI_MOVE_STOP);
    EXPECT_EQ(actor->animMode, AI_ANIM_NOPHYSICS);
    EXPECT_EQ(actor->scriptChanged, 0);
}
}   // namespace
