// The pain, animscripted and animcustom states on an actor whose entity
// level scripts watch: the "pain" and "begin_custom_anim" notifies, the
// animation scripts the states set, the pain event told to the team, the
// pops when their scripts end, and what the script states take from the
// actor (its node, its path, its pushability).
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <string>

#include "ai/ai.h"
#include "ai/ai_phys_local.h"
#include "ai/ai_state_seams.h"
#include "ai/ai_states.h"
#include "game/client/g_client_think_standins.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
using scrvm::HandleOf;

Actor s_actor;   // constructed once: its collision visitor keeps its vtable
bool g_hold;     // the animation scripts run until they are killed

// holding(): whether the animation scripts are to keep running.
void Bi_Holding() { Scr_AddInt(scrvm::g_inst, g_hold ? 1 : 0); }

ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (!strcmp(*name, "holding"))
        return Bi_Holding;
    return gscrtest::Lookup(name, developer);
}

// The level: watchers log the notifies of entity 9 with the level time; the
// animation scripts end at once unless holding() says they are to run until
// they are killed.
const char kLevel[] = R"(
f()
{
    e = getent(9);
    e thread watch("pain");
    e thread watch("begin_custom_anim");
    e thread watch("killanimscript");
}
watch(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name);
        log(name, gettime());
    }
}
pain_script()
{
    self endon("killanimscript");
    if (holding())
        self waittill("forever");
}
scripted_script()
{
    self endon("killanimscript");
    if (holding())
        self waittill("forever");
}
custom_script()
{
    self endon("killanimscript");
    if (holding())
        self waittill("forever");
}
)";

class ActorScriptStateTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        ENT = 9,
        ATTACKER = 3,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        functionLookup = Functions;
        g_hold = false;
        ASSERT_TRUE(Load(kLevel, {"f", "pain_script", "scripted_script", "custom_script"}, true));
        Scr_CreateConstStrings();   // the notifies the states send by their constant names
        ScrClassRecord &rec = scr_varPub[scrvm::g_inst].classes[SCR_CLASS_ENTITY];
        if (!rec.entArrayId)
            rec.entArrayId = (uint16_t)Scr_AllocArray(scrvm::g_inst);
        savedLists[0] = g_animScriptsBySpecies[0];
        savedLists[1] = g_animScriptsBySpecies[1];
        scripts = AnimScriptList{};
        scripts.named[ANIMSCRIPT_PAIN].func = (int)HandleOf("pain_script");
        scripts.named[ANIMSCRIPT_SCRIPTED].func = (int)HandleOf("scripted_script");
        g_animScriptsBySpecies[0] = &scripts;
        g_animScriptsBySpecies[1] = &scripts;
        G_ResetClientThinkStandins();
        Actor_ClearStateSeamCalls();
        path_test::Begin();
        level.time = 1000;
        BuildActor();
        Run("f");
        EXPECT_EQ("", scrvm::g_log);
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        Actor_KillAnimScript(&s_actor);
        Scr_Notify(s_actor.ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        g_entities[ENT].actor = nullptr;
        g_animScriptsBySpecies[0] = savedLists[0];
        g_animScriptsBySpecies[1] = savedLists[1];
        path_test::Begin();
        G_ResetClientThinkStandins();
        GScrTest::TearDown();
    }
    void BuildActor()
    {
        Actor &a = s_actor;
        GameEntity &ent = g_entities[ENT];
        ent.inUse = 1;
        ent.actor = &a;
        ent.sentient = &sentient;
        ent.currentOrigin = Vec3{100, 200, 8};
        sentient = Sentient{};
        sentient.ent = &ent;
        sentient.team = SENTIENT_TEAM_AXIS;
        sentient.lastPosition = ent.currentOrigin;
        a.ent = &ent;
        a.sentient = &sentient;
        a.type = 0;
        for (int i = 0; i < ACTOR_STATE_STACK; ++i)
            a.stateStack[i] = a.queuedStack[i] = AIS_NONE;
        a.stateStack[0] = a.queuedStack[0] = AIS_EXPOSED;
        a.stateLevel = a.queuedLevel = 0;
        a.transitionCount = 0;
        a.physics.physicsActive = 1;
        a.physics.velocity = Vec3{5, 6, 7};
        a.physics.moveDelta = Vec3{1, 2, 3};
        // Standing on the world: the states' moves trace nothing.
        a.physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        ent.s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        a.path.pointCount = 0;
        a.animScriptEntry = nullptr;
        a.animScriptThread = 0;
        a.customAnimScript = AnimScript{};
        a.forcedAnimMode = 0;
        a.animMode = AI_ANIM_CODE;
        a.movemode = AI_MOVE_RUN;
        a.scriptChanged = 0;
        a.pushable = 1;
        a.keepclaimednode = 1;
        a.keepclaimednodeingoal = 1;
        a.keepnodeduringscriptedanim = 0;
        a.requestarrivalnotify = 0;
        a.runToFlag = 0;
        a.fixednode = 0;
        a.flashbanged = 0;
        a.favoriteenemy = SentientHandle{};
        a.sightUpdateTime = 0;
        a.subStateName = nullptr;
    }
    // Runs the script threads woken this frame (the notifies' waiters).
    static std::string Scripts()
    {
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        return scrvm::g_log;
    }
    // Runs think iterations as the actor's think does: apply, think, until a
    // think is done for the frame.
    int Think()
    {
        int result;
        int guard = 0;
        do
        {
            if (s_actor.transitionCount)
                Actor_ApplyTransitions(&s_actor);
            result = Actor_CallStateThink(&s_actor);
        } while (result == ACTOR_THINK_AGAIN && ++guard < 10);
        EXPECT_LT(guard, 10) << "the think loop did not settle";
        return result;
    }

    // Runs the current state's think until it pops, and applies the pop: the
    // state below does not think, so what the popped state left stays to see.
    int ThinkUntilPopped()
    {
        if (s_actor.transitionCount)
            Actor_ApplyTransitions(&s_actor);
        const int result = Actor_CallStateThink(&s_actor);
        if (result == ACTOR_THINK_AGAIN && s_actor.transitionCount)
            Actor_ApplyTransitions(&s_actor);
        return result;
    }

    static std::string Stack()
    {
        std::string text;
        for (int i = 0; i <= s_actor.stateLevel; ++i)
            text += (i ? " " : "") + std::to_string(s_actor.stateStack[i]);
        return text;
    }

    AnimScriptList scripts{};
    AnimScriptList *savedLists[2] = {};
    Sentient sentient{};
};

TEST_F(ActorScriptStateTest, PainStartsThePainScriptAndNotifies)
{
    s_actor.path.pointCount = 4;
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    Actor_ApplyTransitions(&s_actor);
    EXPECT_EQ("1 7", Stack());
    EXPECT_EQ(1000, s_actor.painStateField);
    EXPECT_EQ(0, s_actor.path.pointCount) << "the path is given up";
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_PAIN], s_actor.animScriptEntry);
    EXPECT_EQ(AI_MOVE_STOP, s_actor.movemode);
    EXPECT_EQ(AI_ANIM_GRAVITY, s_actor.animMode);
    EXPECT_EQ(0, s_actor.scriptChanged);
    EXPECT_EQ("pain 1000\n", Scripts());
}

// The pain script ends at once; the state still stays for its first frame
// and pops in the next, where the bottom state resumes.
TEST_F(ActorScriptStateTest, PainDoesNotPopInTheFrameItStarted)
{
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_EQ("1 7", Stack());
    EXPECT_STREQ("pain", s_actor.subStateName);
    EXPECT_EQ(1, s_actor.codeOrient.mode);
    EXPECT_EQ(AIPHYS_ANIM_GRAVITY, AIPhys_FrameMode(&s_actor.physics, level.time)) << "the common tail moved the actor";
    EXPECT_EQ(level.time, s_actor.sightUpdateTime) << "the sight update ran";

    level.time += 50;
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_EQ("1", Stack()) << "popped once its script had ended";
    EXPECT_EQ(0, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent")) << "no attacker, no event";
}

// With an attacker left when pain ends, its finish tells the team.
TEST_F(ActorScriptStateTest, PainFinishTellsTheTeamOfAnAttacker)
{
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    Think();
    sentient.attacker = &g_entities[ATTACKER];
    level.time += 50;
    Think();
    EXPECT_EQ("1", Stack());
    const ClientThinkStandinCall *event = G_FindClientThinkStandinCall("Actor_BroadcastPointEvent");
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(ENT, event->entnum);
    EXPECT_EQ(AI_EVENT_TYPE_PAIN, event->arg);
    EXPECT_EQ(1 << SENTIENT_TEAM_AXIS, event->extra[0]) << "the actor's own team";
    EXPECT_FLOAT_EQ(200.0f, event->point[1]);
    EXPECT_EQ(nullptr, sentient.attacker);
}

// While the pain script runs, the state stays; from 500 ms on an attacker is
// told to the team once, and the same script is only refreshed each frame.
TEST_F(ActorScriptStateTest, PainTellsTheTeamAfterHalfASecond)
{
    g_hold = true;
    sentient.attacker = &g_entities[ATTACKER];
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    Think();
    const uint16_t thread = s_actor.animScriptThread;
    ASSERT_TRUE(Actor_AnimScriptThreadAlive(&s_actor));
    for (int t = 1050; t < 1500; t += 50)
    {
        level.time = t;
        EXPECT_EQ(ACTOR_THINK_DONE, Think());
    }
    EXPECT_EQ(0, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent")) << "not before 500 ms";
    EXPECT_EQ(&g_entities[ATTACKER], sentient.attacker);
    level.time = 1500;
    Think();
    EXPECT_EQ(1, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent"));
    EXPECT_EQ(nullptr, sentient.attacker);
    level.time = 1550;
    Think();
    EXPECT_EQ(1, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent")) << "told once";
    EXPECT_EQ("1 7", Stack());
    EXPECT_EQ(thread, s_actor.animScriptThread) << "the running pain script was kept, not restarted";

    // The script ends: the next think pops pain, the bottom state resumes.
    Actor_KillAnimScript(&s_actor);
    level.time = 1600;
    Think();
    EXPECT_EQ("1", Stack());
}

// A pain over pain restarts the state with a fresh start time.
TEST_F(ActorScriptStateTest, PainOverPainStartsAgain)
{
    g_hold = true;
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    Think();
    Scripts();
    level.time = 1200;
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    Actor_ApplyTransitions(&s_actor);
    EXPECT_EQ("1 7", Stack());
    EXPECT_EQ(1200, s_actor.painStateField);
    EXPECT_EQ("pain 1200\n", Scripts());
}

TEST_F(ActorScriptStateTest, AnimCustomStaysWhileItsScriptRuns)
{
    g_hold = true;
    s_actor.customAnimScript.func = (int)HandleOf("custom_script");
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_ANIMCUSTOM));
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_EQ("1 9", Stack());
    EXPECT_EQ(&s_actor.customAnimScript, s_actor.animScriptEntry);
    EXPECT_EQ(AI_ANIM_GRAVITY, s_actor.animMode) << "gravity when no mode is forced";
    EXPECT_STREQ("animcustom", s_actor.subStateName);
    EXPECT_EQ(AIPHYS_ANIM_GRAVITY, AIPhys_FrameMode(&s_actor.physics, level.time));
    EXPECT_EQ(level.time, s_actor.sightUpdateTime);
    // Pain over animcustom pops it first.
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    Think();
    EXPECT_EQ("1 7", Stack());
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_PAIN], s_actor.animScriptEntry);
}

// A running "scripted" script without a scripted animation on the entity
// has nothing to play: the state pops.
TEST_F(ActorScriptStateTest, AnimScriptedWithoutAnAnimationPops)
{
    g_hold = true;
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_ANIMSCRIPTED));
    EXPECT_EQ(ACTOR_THINK_AGAIN, ThinkUntilPopped());
    EXPECT_EQ("1", Stack());
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_SCRIPTED], s_actor.animScriptEntry);
    EXPECT_EQ(0, s_actor.pushable);
}

TEST_F(ActorScriptStateTest, AnimCustomNotifiesAndRunsTheActorsScript)
{
    s_actor.customAnimScript.func = (int)HandleOf("custom_script");
    s_actor.forcedAnimMode = AI_ANIM_NOPHYSICS;
    s_actor.path.pointCount = 2;
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_ANIMCUSTOM));
    Actor_ApplyTransitions(&s_actor);
    EXPECT_EQ("begin_custom_anim 1000\n", Scripts());
    // The script ended at once: its think pops.
    EXPECT_EQ(ACTOR_THINK_AGAIN, ThinkUntilPopped());
    EXPECT_EQ("1", Stack());
    EXPECT_EQ(AI_ANIM_NOPHYSICS, s_actor.animMode) << "the forced mode in place of gravity";
    EXPECT_EQ(1, s_actor.scriptChanged);
    EXPECT_EQ(0, s_actor.path.pointCount);
    EXPECT_EQ(0, s_actor.keepclaimednode);
    EXPECT_EQ(0, s_actor.keepclaimednodeingoal);
}

TEST_F(ActorScriptStateTest, AnimScriptedLetsGoOfTheNodeUnlessToldToKeepIt)
{
    PathNode *node = Path_NodeAt(path_test::AddNode(NODE_PATHNODE, Vec3{100, 200, 8}));
    path_test::Finish();
    for (int keep = 0; keep < 2; ++keep)
    {
        Actor_KillAnimScript(&s_actor);   // the last round's script thread goes back
        BuildActor();
        s_actor.keepnodeduringscriptedanim = (uint8_t)keep;
        Path_ClaimNode(&sentient, node);
        ASSERT_EQ(node, sentient.node);
        ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_ANIMSCRIPTED));
        EXPECT_EQ(ACTOR_THINK_AGAIN, ThinkUntilPopped());
        EXPECT_EQ("1", Stack()) << "no scripted animation plays: the state pops";
        EXPECT_EQ(0, s_actor.pushable);
        EXPECT_EQ(1, s_actor.scriptChanged);
        if (keep)
        {
            EXPECT_EQ(node, sentient.node) << "kept";
        }
        else
        {
            EXPECT_EQ(nullptr, sentient.node);
            EXPECT_EQ(node, sentient.prevnode);
            EXPECT_EQ(0, s_actor.keepclaimednode);
        }
        Path_RelinquishNode(&sentient, 0);
    }
}

// The entity method "animscripted" hands the actor over: the animscripted
// state is pushed and the running animation script ends; "stopanimscripted"
// pops the state only while it is the current one.
TEST_F(ActorScriptStateTest, TheAnimScriptedMethodsPushAndPopTheScriptedState)
{
    g_hold = true;
    s_actor.customAnimScript.func = (int)HandleOf("custom_script");
    ASSERT_EQ(1, Actor_PushState(&s_actor, AIS_ANIMCUSTOM));
    Think();
    ASSERT_EQ("1 9", Stack());
    Scripts();
    Actor_BeginAnimScripted(&s_actor);
    EXPECT_EQ("killanimscript 1000\n", Scripts());
    EXPECT_EQ(AIS_ANIMSCRIPTED, s_actor.queuedStack[s_actor.queuedLevel]);
    Actor_ApplyTransitions(&s_actor);
    EXPECT_EQ("1 8", Stack()) << "animcustom gives way to animscripted";

    Actor_EndAnimScripted(&s_actor);
    Actor_ApplyTransitions(&s_actor);
    EXPECT_EQ("1", Stack());
    Actor_EndAnimScripted(&s_actor);   // no longer current: nothing to pop
    EXPECT_EQ(0, s_actor.transitionCount);

    // A push the state machine refuses (animscripted over animscripted)
    // leaves the animation script running.
    s_actor.stateStack[1] = s_actor.queuedStack[1] = AIS_ANIMSCRIPTED;
    s_actor.stateLevel = s_actor.queuedLevel = 1;
    Scripts();
    Actor_BeginAnimScripted(&s_actor);
    EXPECT_EQ("", Scripts());
    EXPECT_EQ(1, s_actor.queuedLevel);
}
}   // namespace
