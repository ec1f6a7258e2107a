// The actor methods of animation modes, prediction, script-state tracking,
// prone and the last move's hits, called by level scripts on an actor's
// entity through the game's method lookup.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_anim_cmds.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
// The scripts name these entities by literal number, getent(9) in Run() and getent(10) in the
// first test, so a change here has to be made in those strings too.
enum
{
    ENT = 9,
    PLAIN_ENT = 10,   // an entity without an actor
    OBSTACLE_ENT = 11,
    SLOT = 2,
};

// Gives the game's method table the signature that the fixture's methodLookup expects, so script
// calls in these tests reach the real methods.
ScrBuiltinFunc GameMethods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

class ActorAnimMethodsTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the method lookup is then put in place before any
        // script runs.
        GScrTest::SetUp();
        methodLookup = GameMethods;
        Scr_CreateConstStrings();
        path_test::Begin();
        level.time = 1000;
        // The actor is a global slot shared between tests, so the fields that the methods read or
        // write are reset one by one.
        Actor &a = Act();
        GameEntity &ent = g_entities[ENT];
        ent.inUse = 1;
        ent.actor = &a;
        ent.sentient = &sentient;
        ent.currentOrigin = Vec3{100, 200, 8};
        sentient = Sentient{};
        sentient.ent = &ent;
        a.ent = &ent;
        a.sentient = &sentient;
        a.type = 0;
        for (int i = 0; i < ACTOR_STATE_STACK; ++i)
            a.stateStack[i] = a.queuedStack[i] = AIS_NONE;
        // The running and the queued stack both hold one state at level 0, which means nothing is
        // pushed. The cover arrival test raises queuedLevel to leave this condition.
        a.stateStack[0] = a.queuedStack[0] = AIS_EXPOSED;
        a.stateLevel = a.queuedLevel = 0;
        a.transitionCount = 0;
        a.animMode = AI_ANIM_CODE;
        a.forcedAnimMode = 0;
        // Neither 0 nor the 3 that "noclip" stands for, so the first test can tell that a refused
        // traversemode call left it alone.
        a.traverseMode = 2;
        a.path.pointCount = 0;
        // No hit, the world as ground and no collision: the first line of WhatTheLastMoveRanInto
        // expects exactly this, and gethityaw raises on it.
        a.physics.hitEntity = ACTOR_NONE_ENTNUM;
        a.physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        a.physics.clipMask = ACTOR_CLIP_MASK;
        a.physics.collided = 0;
        a.scriptstate = a.lastscriptstate = a.statechangereason = 0;
        // Zero factors mean that the prone anim nodes were not set, which is what makes enterprone
        // raise in ArgumentErrors.
        a.proneDownFactor = a.proneUpFactor = 0.0f;
        a.prone = ActorProne{};
        a.codeOrient = ActorOrient{AI_ORIENT_FIXED, 0, 0, 0};
        a.scriptOrient = ActorOrient{};
        a.desiredangle = 0.0f;
        a.lookAt = ActorLookAt{};
        a.physics.velocity = Vec3{0, 0, 0};
        g_entities[PLAIN_ENT].inUse = 1;
        g_entities[OBSTACLE_ENT].inUse = 1;
        // With this flag the entity is reported as "obstacle" when it is hit; PLAIN_ENT has no
        // flags and serves as the contrast.
        g_entities[OBSTACLE_ENT].flags = 0x400;
    }
    void TearDown() override
    {
        Actor &a = Act();
        // The level's end took the strings with it.
        a.scriptstate = a.lastscriptstate = a.statechangereason = 0;
        // A test that leaves a prediction open would leak it into the next.
        Actor_EndPrediction(&a);
        // Cut after Actor_EndPrediction, so that an open prediction is put back while the actor
        // and its entity are still linked.
        g_entities[ENT].actor = nullptr;
        path_test::Begin();
        GScrTest::TearDown();
    }
    static Actor &Act() { return g_actors[SLOT]; }
    // Runs the body with a as the actor's entity.
    std::string Run(const std::string &body) { return RunBody("a = getent(9);\n" + body); }

    Sentient sentient{};
};

// Every method of these families first checks that it was called on an
// actor; on any other entity it raises and does nothing more.
TEST_F(ActorAnimMethodsTest, MethodsOnAnEntityWithoutAnActorRaise)
{
    // One or two methods of each family, each with arguments that would be valid on an actor, so
    // the missing actor is the reason for the error.
    for (const char *call :
         {"animmode(\"nophysics\")", "traversemode(\"noclip\")", "beginprediction()", "gethitenttype()", "knockback(0)",
          "trackscriptstate(\"a\", \"b\")", "enterprone(1)", "clearpitchorient()"})
    {
        SCOPED_TRACE(call);
        // The second log line shows that the script goes on after the error, and the single error
        // line that the method stopped at the first check.
        EXPECT_EQ("ERR not an actor\nafter\n",
                  RunBody(std::string("e = getent(10);\ne ") + call + ";\nlog(\"after\");"));
        EXPECT_EQ(0, g_entities[PLAIN_ENT].flags);
    }
    // The "noclip" call would have written 3 if it had reached an actor.
    EXPECT_EQ(2, Act().traverseMode);
}

// The flag marks the "nophysics" mode alone. Every later animmode call drops it before looking at
// the name, so it goes even when the name turns out to be illegal.
TEST_F(ActorAnimMethodsTest, NoPhysicsSetsTheOwnerFlagAndAnyLaterModeClearsIt)
{
    GameEntity &ent = g_entities[ENT];
    EXPECT_EQ("", Run("a animmode(\"nophysics\");"));
    EXPECT_EQ(FL_ANIMS_RUN_BY_OWNER, ent.flags & FL_ANIMS_RUN_BY_OWNER);
    EXPECT_EQ(AI_ANIM_NOPHYSICS, Act().animMode);
    EXPECT_EQ(AI_ANIM_NOPHYSICS, Act().forcedAnimMode);

    struct Row
    {
        const char *name;
        int mode;
    };
    for (Row row : {Row{"gravity", 4}, Row{"nogravity", 6}, Row{"angle deltas", 3}, Row{"zonly_physics", 7},
                    Row{"none", 0}, Row{"normal", 1}})
    {
        SCOPED_TRACE(row.name);
        // Set again by hand for each row; otherwise the first mode would clear it and the others
        // would prove nothing.
        ent.flags |= FL_ANIMS_RUN_BY_OWNER;
        EXPECT_EQ("", Run(std::string("a animmode(\"") + row.name + "\");"));
        EXPECT_EQ(0, ent.flags & FL_ANIMS_RUN_BY_OWNER);
        EXPECT_EQ(row.mode, Act().animMode);
    }
    // An illegal mode raises, after the flag has gone; the mode stays.
    ent.flags |= FL_ANIMS_RUN_BY_OWNER;
    // Mode names are matched by case, so "Gravity" is refused although "gravity" is accepted.
    EXPECT_EQ("ERR illegal call to animmode()\n", Run("a animmode(\"Gravity\");"));
    EXPECT_EQ(0, ent.flags & FL_ANIMS_RUN_BY_OWNER);
    // Still the mode of the last row, "normal".
    EXPECT_EQ(1, Act().animMode);
}

// The optional second argument decides whether the path is cleared, and leaving it out counts as
// 1. The mode "none" keeps the path even without the argument.
TEST_F(ActorAnimMethodsTest, AnimModeClearsThePathUnlessNoneOrAskedNotTo)
{
    struct Row
    {
        const char *call;
        bool cleared;
    };
    for (Row row : {Row{"animmode(\"gravity\")", true}, Row{"animmode(\"gravity\", 1)", true},
                    Row{"animmode(\"gravity\", 0)", false}, Row{"animmode(\"none\")", false}})
    {
        SCOPED_TRACE(row.call);
        // Restored for each row, since a row that clears the path would otherwise hide what the
        // next one does.
        Act().path.pointCount = 3;
        EXPECT_EQ("", Run(std::string("a ") + row.call + ";"));
        EXPECT_EQ(row.cleared, Act().path.pointCount == 0);
    }
}

TEST_F(ActorAnimMethodsTest, TraverseModes)
{
    struct Row
    {
        const char *name;
        int mode;
    };
    for (Row row : {Row{"gravity", 1}, Row{"nogravity", 2}, Row{"noclip", 3}})
    {
        // Reset to a value that none of the rows expects, so each call has to write its own.
        Act().traverseMode = 0;
        EXPECT_EQ("", Run(std::string("a traversemode(\"") + row.name + "\");"));
        EXPECT_EQ(row.mode, Act().traverseMode);
    }
    // Like the anim modes, these names are matched by case, and a refused name leaves the 3 of the
    // last row in place.
    EXPECT_EQ("ERR traverseMode must be 'gravity', 'nogravity', or 'noclip'\n", Run("a traversemode(\"NoClip\");"));
    EXPECT_EQ(3, Act().traverseMode);
}

// A prediction saves the movement at its begin and puts it back at its end. A begin or end without
// its partner raises, and the refused second begin must not disturb the prediction that is already
// open.
TEST_F(ActorAnimMethodsTest, PredictionPairsAndPutsTheMovementBack)
{
    EXPECT_EQ("ERR endPrediction already called\n", Run("a endprediction();"));
    // lerpposition is refused in any other mode, see ArgumentErrors.
    Act().animMode = AI_ANIM_NOPHYSICS;
    EXPECT_EQ("ERR beginPrediction already called\n", Run("a beginprediction();\n"
                                                          "a lerpposition((110, 200, 8), (0, 90, 0));\n"
                                                          "a beginprediction();"));
    GameEntity &ent = g_entities[ENT];
    // The second begin raised, but the first prediction stays open, so the lerped position still
    // stands after the script has ended.
    EXPECT_FLOAT_EQ(110.0f, ent.currentOrigin.x);
    // The step of 10 units from x 100 to 110 over 0.05 s gives 10 / 0.05 = 200.
    EXPECT_FLOAT_EQ(200.0f, Act().physics.velocity.x) << "the step over one 50 ms frame";
    // Lerping takes the actor off its ground; the end of the prediction has to bring the world
    // back as the ground entity.
    EXPECT_EQ(ACTOR_NONE_ENTNUM, Act().physics.groundEntNum);
    EXPECT_EQ("", Run("a endprediction();"));
    EXPECT_FLOAT_EQ(100.0f, ent.currentOrigin.x);
    EXPECT_FLOAT_EQ(0.0f, ent.currentAngles.y);
    EXPECT_EQ(ACTOR_WORLD_ENTNUM, Act().physics.groundEntNum);
    EXPECT_EQ("ERR endPrediction already called\n", Run("a endprediction();"));
    // After the unpaired end a new prediction opens as usual.
    EXPECT_EQ("", Run("a beginprediction();\na endprediction();"));
}

TEST_F(ActorAnimMethodsTest, ArgumentErrors)
{
    struct Row
    {
        const char *body;
        const char *log;
    };
    // The rows share one actor, so their order matters. The lerpposition row needs the mode from
    // SetUp and must come before the row that switches to "nophysics", as that mode then stays for
    // the rest. trackscriptstate takes exactly two arguments, so both one and three are refused.
    const Row rows[] = {
        {"a lerpposition((1, 2, 3), (0, 0, 0));", "ERR cannot lerp position if animMode is not 'nophysics'\n"},
        {"a animmode(\"nophysics\");\na predictoriginandangles();", "ERR cannot predict when using no physics\n"},
        {"a gethityaw();", "ERR nothing was hit\n"},
        {"a trackscriptstate(\"a\");", "ERR trackScriptState newStateName, reasonForTransition\n"},
        {"a trackscriptstate(\"a\", \"b\", \"c\");", "ERR trackScriptState newStateName, reasonForTransition\n"},
        {"a enterprone(0.5);", "ERR Must call SetProneAnimNodes before calling EnterProne\n"},
        {"a setproneanimnodes(0, 10);", "ERR Down angle (parameter 1) must be set to be less than 0.\n"},
        {"a setproneanimnodes(-10, 0);", "ERR Up angle (parameter 2) must be set to be greater than 0.\n"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(row.log, Run(row.body));
    }
    // In the last setproneanimnodes row the down angle of -10 is valid and the up angle is not,
    // yet nothing was stored: both angles are checked before either factor is written.
    EXPECT_EQ(0.0f, Act().proneDownFactor);
    EXPECT_EQ(0, Act().prone.active);
}

TEST_F(ActorAnimMethodsTest, TrackScriptStateKeepsTheLastStateAndRefusesARepeat)
{
    // One level: the strings the actor keeps last as long as the level.
    EXPECT_EQ("ERR trackScriptState should only be called on script state transitions.  Called for state flee from "
              "state flee.\n",
              Run("a trackscriptstate(\"cover\", \"start\");\n"
                  "a trackscriptstate(\"flee\", \"hurt\");\n"
                  "a trackscriptstate(\"flee\", \"again\");"));
    EXPECT_STREQ("flee", Scr_StringFromId(Act().scriptstate, scrvm::g_inst));
    // After the accepted change from "cover" to "flee" the previous state was "cover". Finding
    // "flee" here shows that the refused third call had already shifted the record.
    EXPECT_STREQ("flee", Scr_StringFromId(Act().lastscriptstate, scrvm::g_inst));
    EXPECT_STREQ("again", Scr_StringFromId(Act().statechangereason, scrvm::g_inst)) << "written before the error";
}

// The methods read fields that a move leaves in the physics record, so the test fills them by hand
// and runs no move.
TEST_F(ActorAnimMethodsTest, WhatTheLastMoveRanInto)
{
    Actor &a = Act();
    EXPECT_EQ("none world 0\n", Run("log(a gethitenttype(), a getgroundenttype(), a isdeflected());"));
    a.physics.hitEntity = OBSTACLE_ENT;
    // A plain entity without the obstacle flag is reported as "world", the same as the world
    // itself.
    a.physics.groundEntNum = PLAIN_ENT;
    a.physics.hitNormal[0] = 0.0f;
    // The yaw points into the surface, against its normal: a normal along +y has yaw 90, and 90 +
    // 180 gives the 270 expected below.
    a.physics.hitNormal[1] = 1.0f;
    a.physics.collided = 1;
    EXPECT_EQ("obstacle world 1 270\n",
              Run("log(a gethitenttype(), a getgroundenttype(), a isdeflected(), a gethityaw());"));
    a.physics.hitEntity = ACTOR_WORLD_ENTNUM;
    a.physics.groundEntNum = ACTOR_NONE_ENTNUM;
    // A normal without a horizontal part has no direction to turn around, and the yaw comes out as
    // 0. This is not the error case, which needs no hit at all.
    a.physics.hitNormal[0] = a.physics.hitNormal[1] = 0.0f;
    EXPECT_EQ("world none 0\n", Run("log(a gethitenttype(), a getgroundenttype(), a gethityaw());"));
}

// Both switches work by the absence of something: pushplayer(1) takes a bit out of the clip mask,
// and knockback turned on clears an entity flag.
TEST_F(ActorAnimMethodsTest, PushPlayerAndKnockbackSwitches)
{
    Actor &a = Act();
    GameEntity &ent = g_entities[ENT];
    EXPECT_EQ("", Run("a pushplayer(1);\na knockback(2);"));
    EXPECT_EQ(0, a.physics.clipMask & 0x2000000);
    // The argument 2 is not taken as true: it sets the flag that holds knockback off.
    EXPECT_EQ(0x20, ent.flags & 0x20) << "only exactly 1 turns knockback on";
    EXPECT_EQ("", Run("a pushplayer(0);\na knockback(1);"));
    EXPECT_EQ(0x2000000, a.physics.clipMask & 0x2000000);
    EXPECT_EQ(0, ent.flags & 0x20);
}

// The actor's prone state and the dog tilt end together; the corpse tilt in the same record is
// left alone.
TEST_F(ActorAnimMethodsTest, ClearPitchOrientLeavesTheCorpseTilt)
{
    Actor &a = Act();
    a.prone.active = 1;
    a.prone.dogTilt = 1;
    a.prone.corpseTilt = 1;
    EXPECT_EQ("", Run("a clearpitchorient();"));
    EXPECT_EQ(0, a.prone.active);
    EXPECT_EQ(0, a.prone.dogTilt);
    EXPECT_EQ(1, a.prone.corpseTilt);
}

TEST_F(ActorAnimMethodsTest, NegotiationNodesOfThePath)
{
    Actor &a = Act();
    EXPECT_EQ("undefined undefined\n", Run("log(a getnegotiationstartnode(), a getnegotiationendnode());"));
    // Points alone are not enough: with endIndex 0 the path still has no negotiation start node to
    // give.
    a.path.pointCount = 3;
    a.path.endIndex = 0;
    EXPECT_EQ("undefined\n", Run("log(a getnegotiationstartnode());"));
}

// When accepted, the call does several things at once: it queues the state, clears the path, stops
// the actor, turns the code's orientation to the given yaw and takes the script's orientation out
// of use. With a state already pushed, none of this may happen.
TEST_F(ActorAnimMethodsTest, CoverArrivalIsQueuedOnlyWithoutAPushedState)
{
    Actor &a = Act();
    a.path.pointCount = 2;
    a.physics.velocity = Vec3{5, 6, 7};
    EXPECT_EQ("", Run("a startcoverarrival((110, 190, 8), 45);"));
    EXPECT_EQ(1, a.transitionCount);
    EXPECT_EQ(AIS_COVER_ARRIVAL, a.transitions[0].state);
    EXPECT_EQ(0, a.path.pointCount);
    EXPECT_FLOAT_EQ(0.0f, a.physics.velocity.x);
    EXPECT_FLOAT_EQ(45.0f, a.codeOrient.desiredYaw);
    EXPECT_EQ(AI_ORIENT_NONE, a.scriptOrient.mode);

    // Cleared so that the check below counts what the second call queues, not what is left of the
    // first.
    a.transitionCount = 0;
    a.queuedLevel = 1;
    a.physics.velocity = Vec3{5, 6, 7};
    EXPECT_EQ("", Run("a startcoverarrival((110, 190, 8), 45);"));
    EXPECT_EQ(0, a.transitionCount);
    EXPECT_FLOAT_EQ(5.0f, a.physics.velocity.x) << "nothing at all happens";
}
// Only the script's orientation record is expected to change here. Modes that follow something
// else, such as the enemy or the goal, set the mode and leave the yaw alone, so the 5 put in
// before each call has to come back.
TEST_F(ActorAnimMethodsTest, OrientModeWritesTheScriptRecord)
{
    Actor &a = Act();
    struct Row
    {
        const char *args;
        int mode;
        float desiredYaw;
    };
    // The yaws follow from the actor's place at (100, 200, 8): 370 wraps to 10, the direction (0,
    // -2) is 270 whatever its z, and the point (100, 300) lies straight along +y at 90. "face
    // current" takes the 33 from desiredangle.
    const Row rows[] = {
        {"\"face angle\", 370", AI_ORIENT_FIXED, 10.0f},
        {"\"face direction\", (0, -2, 7)", AI_ORIENT_FIXED, 270.0f},
        {"\"face point\", (100, 300, 8)", AI_ORIENT_FIXED, 90.0f},
        {"\"face enemy\"", AI_ORIENT_ENEMY, 5.0f},
        {"\"face enemy or motion\"", AI_ORIENT_ENEMY_OR_MOTION, 5.0f},
        {"\"face goal\"", AI_ORIENT_GOAL, 5.0f},
        {"\"face motion\"", AI_ORIENT_MOTION, 5.0f},
        {"\"face current\"", AI_ORIENT_FIXED, 33.0f},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.args);
        a.scriptOrient = ActorOrient{AI_ORIENT_NONE, 0.0f, 5.0f, 5.0f};
        a.desiredangle = 33.0f;
        EXPECT_EQ("", Run(std::string("a orientmode(") + row.args + ");"));
        EXPECT_EQ(row.mode, a.scriptOrient.mode);
        EXPECT_NEAR(row.desiredYaw, a.scriptOrient.desiredYaw, 1e-3f);
        EXPECT_FLOAT_EQ(0.0f, g_entities[ENT].currentAngles.y) << "no immediate turn was asked";
    }
}

// Each call here has to leave the record as it was, whether it raises or quietly does nothing.
TEST_F(ActorAnimMethodsTest, OrientModeErrorsAndTheNoOpFacePoint)
{
    Actor &a = Act();
    const ActorOrient before = {AI_ORIENT_NONE, 0.0f, 5.0f, 5.0f};
    struct Row
    {
        const char *args;
        const char *log;
    };
    // The last row's point is 0.5 units away on the ground and 82 above. It still counts as the
    // actor's own place, so height plays no part in the distance.
    const Row rows[] = {
        {"\"face direction\", (0, 0, 1)", "ERR cannot face (0, 0, *)\n"},
        // The report's first line; the whole text is checked below.
        {"\"Face angle\", 10",
         "ERR orientMode must be 'face angle', 'face current', 'face direction', 'face enemy', 'face enemy or "
         "motion', 'face goal', 'face motion', 'face point', or 'face default'\n"},
        // At the actor's own origin (less than a unit away) nothing changes, not even with an immediate turn.
        {"\"face point\", (100.5, 200, 90), 1", ""},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.args);
        a.scriptOrient = before;
        EXPECT_EQ(row.log, Run(std::string("a orientmode(") + row.args + ");"));
        // Compares the whole record, so a mode or angle written before the refusal would also be
        // noticed.
        EXPECT_EQ(0, memcmp(&before, &a.scriptOrient, sizeof(before)));
        EXPECT_FLOAT_EQ(0.0f, g_entities[ENT].currentAngles.y);
    }
    // The log is searched directly, because the report spans several lines and the rows above
    // match just the first of them.
    Run("a orientmode(\"face\");");
    EXPECT_NE(std::string::npos,
              scrvm::g_log.find("or 'face default'\n'face direction' and 'face point' take a second argument that "
                                "is a vector giving the way to face\n'face angle' takes a second argument that is a "
                                "yaw angle\n"));
}

// The third argument has to be above 0 to turn the entity itself. The angle is brought into 0 to
// 360 on the way, so -100 becomes 260, and the code's orientation takes it over as well, so that
// it agrees with the new facing.
TEST_F(ActorAnimMethodsTest, OrientModeTurnsAtOnceWithAPositiveThirdArgument)
{
    Actor &a = Act();
    EXPECT_EQ("", Run("a orientmode(\"face angle\", 100, 0);"));
    EXPECT_FLOAT_EQ(0.0f, g_entities[ENT].currentAngles.y);
    EXPECT_EQ("", Run("a orientmode(\"face angle\", -100, 1);"));
    EXPECT_FLOAT_EQ(260.0f, g_entities[ENT].currentAngles.y);
    EXPECT_FLOAT_EQ(260.0f, a.codeOrient.desiredYaw);
}

// The result is the direction of motion relative to the entity's yaw of 45. Velocity comes first,
// then the path's lookahead direction, and with neither the angle is 0.
TEST_F(ActorAnimMethodsTest, MotionAngleFromTheVelocityThenThePath)
{
    Actor &a = Act();
    g_entities[ENT].currentAngles = Vec3{0, 45, 0};
    EXPECT_EQ("0\n", Run("log(a getmotionangle());"));
    a.path.pointCount = 2;
    // The path leads along -x at yaw 180, and 180 - 45 = 135.
    a.path.lookaheaddir = Vec3{-1, 0, 0};
    EXPECT_EQ("135\n", Run("log(a getmotionangle());"));
    // The velocity along -y has yaw -90, and -90 - 45 = -135; the path is ignored while the actor
    // moves fast enough.
    a.physics.velocity = Vec3{0, -10, 0};
    EXPECT_EQ("-135\n", Run("log(a getmotionangle());"));
    // The speed is about 0.7, so the path decides again and 135 returns.
    a.physics.velocity = Vec3{0.5f, 0.5f, 0};   // too slow to count
    EXPECT_EQ("135\n", Run("log(a getmotionangle());"));
    // A team without enemies has no likely enemy path: nothing comes back.
    EXPECT_EQ("undefined\n", Run("log(a getanglestolikelyenemypath());"));
}

TEST_F(ActorAnimMethodsTest, LookAtTargetAndSpeed)
{
    ActorLookAt &look = Act().lookAt;
    EXPECT_EQ("ERR LookAt Called without setLookAtAnimNodes being called first.\n", Run("a setlookat((1, 2, 3));"));
    EXPECT_EQ(0, look.hasTarget);
    // Stands in for the anim nodes that the first call missed; with it set, setlookat is accepted.
    look.animCentre = 4;
    look.maxSpeed = 5.0f;
    EXPECT_EQ("", Run("a setlookat((1, 2, 3), 15);"));
    EXPECT_EQ(1, look.hasTarget);
    EXPECT_FLOAT_EQ(3.0f, look.target.z);
    // The requested 15 is below the least speed of 20, which takes its place.
    EXPECT_FLOAT_EQ(20.0f, look.maxSpeed) << "raised to the least speed";
    EXPECT_EQ("", Run("a setlookat((1, 2, 3), 60);"));
    EXPECT_FLOAT_EQ(60.0f, look.maxSpeed);
    EXPECT_EQ("", Run("a stoplookat(10);"));
    EXPECT_EQ(0, look.hasTarget);
    // Stopping with a speed of 10 does not slow the turn back below the 60 already set, while the
    // 90 further down raises it.
    EXPECT_FLOAT_EQ(60.0f, look.maxSpeed);
    EXPECT_EQ("", Run("a stoplookat(90);"));
    EXPECT_FLOAT_EQ(90.0f, look.maxSpeed);
}
// An actor a fifth of the way into its 500 ms blend into prone.
void GoingProne(Actor &a)
{
    a.prone.active = 1;
    // With the level time set to 1100 the blend is 100 of its 500 ms along, a fraction of 0.2.
    a.prone.transitionStart = 1000;
    a.prone.transitionDuration = 500;
    a.physics.prone = 1;
    level.time = 1100;
}

// Leaving prone midway starts the blend-out from where the blend-in stands;
// clearpitchorient then ends it at once.
TEST_F(ActorAnimMethodsTest, ExitProneContinuesFromTheBlendsFraction)
{
    Actor &a = Act();
    GoingProne(a);
    EXPECT_FLOAT_EQ(0.2f, BG_ActorGetProneFraction(&a.prone, level.time));
    EXPECT_EQ("", Run("a exitprone(1.0);"));
    // The duration is kept in milliseconds, and its negative sign marks a blend out of prone.
    EXPECT_EQ(-1000, a.prone.transitionDuration);
    // The same fraction as before the call, so the body does not jump to fully prone before it
    // gets up.
    EXPECT_FLOAT_EQ(0.2f, BG_ActorGetProneFraction(&a.prone, level.time));
    // The physics leaves prone at once, while the visible blend is still running.
    EXPECT_EQ(0, a.physics.prone);
    EXPECT_TRUE(Actor_IsProneNow(&a)) << "still blending out";
    EXPECT_EQ("", Run("a clearpitchorient();"));
    EXPECT_FALSE(Actor_IsProneNow(&a));
    // Not prone: nothing to leave.
    EXPECT_EQ("", Run("a exitprone(0.5);"));
    // An accepted call would have stored -500; the old value shows that the call changed nothing
    // once the actor was no longer prone.
    EXPECT_EQ(-1000, a.prone.transitionDuration);
}

// A time whose milliseconds an int cannot hold is no blend at all: leaving
// prone ends it at once, either way past the range.
TEST_F(ActorAnimMethodsTest, AProneTimePastTheIntRangeLeavesProneAtOnce)
{
    // 3000000 s are 3000000000 ms, above the int limit of 2147483647, and the negative time lies
    // as far below the lower limit.
    for (const char *call : {"a exitprone(3000000.0);", "a exitprone(-3000000.0);"})
    {
        Actor &a = Act();
        // Puts the actor back into the blend for each call, as the first one ends it.
        GoingProne(a);
        EXPECT_EQ("", Run(call)) << call;
        EXPECT_EQ(0, a.prone.active) << call;
        EXPECT_EQ(0, a.prone.transitionDuration) << call;
        EXPECT_EQ(0, a.physics.prone) << call;
    }
}

TEST_F(ActorAnimMethodsTest, AnimCustomQueuesItsStateAndNamesTheFunction)
{
    Actor &a = Act();
    // The body closes the function that RunBody wraps around it and opens g(), which the wrapper's
    // own closing brace then ends. That way the script has a second function to point at.
    EXPECT_EQ("", RunBody("a = getent(9);\na animcustom(::g);\n}\ng()\n{"));
    ASSERT_EQ(1, a.transitionCount);
    EXPECT_EQ(AIS_ANIMCUSTOM, a.transitions[0].state);
    EXPECT_NE(0, a.customAnimScript.func);
    EXPECT_STREQ("<custom>", Scr_StringFromId(a.customAnimScript.name, scrvm::g_inst));
    // Emptied so that the last check shows that the refused call stored no function.
    a.customAnimScript = AnimScript{};
    a.transitionCount = 0;
    a.queuedLevel = 0;
    EXPECT_EQ("ERR type int is not a function\n", Run("a animcustom(5);"));
    EXPECT_EQ(0, a.customAnimScript.func);
}

// The arrival clears the pending move, queues the negotiation state and hands the orientation from
// the script to the code. The yaw of 400 wraps to 40 and goes into both the current and the
// desired yaw, so no turn is left over.
TEST_F(ActorAnimMethodsTest, TraverseArrivalPushesNegotiationAndStops)
{
    Actor &a = Act();
    a.physics.moveDelta = Vec3{1, 2, 3};
    a.scriptOrient.mode = AI_ORIENT_ENEMY;
    EXPECT_EQ("", Run("a starttraversearrival((100, 200, 8), 400);"));
    ASSERT_EQ(1, a.transitionCount);
    EXPECT_EQ(AIS_NEGOTIATION, a.transitions[0].state);
    EXPECT_FLOAT_EQ(0.0f, a.physics.moveDelta.z);
    EXPECT_EQ(AI_ORIENT_NONE, a.scriptOrient.mode);
    EXPECT_NEAR(40.0f, a.codeOrient.yaw, 1e-4f);
    EXPECT_NEAR(40.0f, a.codeOrient.desiredYaw, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, a.codeOrient.pitch);
}

TEST_F(ActorAnimMethodsTest, AimAndPredictAnimResults)
{
    EXPECT_EQ("0.1 0\n", Run("log(a aimatpos((100, 300, 60)), a predictanim(1));"));
    // predictanim returned 0, and no change of animation may be signalled on the entity in that
    // case.
    EXPECT_EQ(0, g_entities[ENT].flags & FL_ANIMS_CHANGED);
}
}   // namespace
