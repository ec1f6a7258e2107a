// The behaviour-state machine against a recording table: request sequences
// give the handler calls made when the queue is applied and the final real
// and queued stacks; the merge table, the push rules with their refusals
// and pre-pops, failed starts and resumes, death and requests after it, and
// the queue's limit.
#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_phys_local.h"
#include "ai/ai_state_seams.h"
#include "ai/ai_states.h"
#include "core/core.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_console.h"

namespace
{
// Handlers are plain function pointers with no context argument, so the recorders share their log
// and their settings through these globals. SetUp resets them before each test.
std::vector<std::string> g_calls;
// Bit S belongs to state S: a value of 8 makes the start of state 3 fail and leaves the others
// succeeding.
unsigned g_failingStarts;    // state bits whose start returns false
unsigned g_failingResumes;   // state bits whose resume returns false
// Returned by the recorded think of whichever state is called, so a test can tell that the result
// is passed through unchanged.
int g_thinkResult;

// Log("finish", 1, 3) appends "finish1(3)": the slot, the state whose handler ran, then its
// argument. The expected strings in the tests are written in this form and compared exactly.
void Log(const char *slot, int state, int arg)
{
    g_calls.push_back(std::string(slot) + std::to_string(state) + "(" + std::to_string(arg) + ")");
}

// The state number is a template parameter, which gives each state a function of its own. That is
// how the log shows which row of the table was called, even when the argument names another state.
template <int S> bool RecStart(Actor *, int arg)
{
    // Logged before the result is worked out, so a start that fails still shows in the sequence,
    // as in "start3(3) start1(1)".
    Log("start", S, arg);
    return !(g_failingStarts & (1u << S));
}
template <int S> void RecFinish(Actor *, int arg) { Log("finish", S, arg); }
template <int S> void RecSuspend(Actor *, int arg) { Log("suspend", S, arg); }
template <int S> bool RecResume(Actor *, int arg)
{
    // As with start, a refused resume is logged too; what the machine does about it follows in the
    // log.
    Log("resume", S, arg);
    return !(g_failingResumes & (1u << S));
}
template <int S> int RecThink(Actor *)
{
    g_calls.push_back("think" + std::to_string(S));
    return g_thinkResult;
}
// A null entity is logged as -1, which lets the test with damaged fields pass nullptr here.
template <int S> void RecTouch(Actor *, GameEntity *other) { Log("touch", S, other ? other->s.number : -1); }
// Only the damage is logged; the attacker, points and other arguments are dropped, so tests can
// pass null and zeros for them.
template <int S> void RecPain(Actor *, GameEntity *, int damage, const Vec3 &, int, const Vec3 &, int)
{
    Log("pain", S, damage);
}
template <int S> constexpr ActorStateHandlers Row()
{
    // The order must match the fields of ActorStateHandlers. Finish and suspend have the same
    // signature, as do start and resume, so swapping such a pair would still compile and log the
    // wrong slot name.
    return {RecStart<S>, RecFinish<S>, RecSuspend<S>, RecResume<S>, RecThink<S>, RecTouch<S>, RecPain<S>};
}
// Indexed by state number, so Row<7> must sit at index 7. Entry 0 stays empty: its slots are null,
// as in the built-in human table.
const ActorStateHandlers kRecording[AIS_COUNT] = {
    {},      Row<1>(), Row<2>(), Row<3>(), Row<4>(), Row<5>(),
    Row<6>(), Row<7>(), Row<8>(), Row<9>(), Row<10>(),
};

// An empty list gives "", which is what the sequence cases expect when no handler may run.
std::string Join(const std::vector<std::string> &parts)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

// The level is the index of the top entry, not a count, so the loop includes it: entries 4 and 7
// with level 1 give "4 7". A negative level gives an empty string.
std::string Stack(const int *stack, int level)
{
    std::string text;
    for (int i = 0; i <= level; ++i)
        text += (i ? " " : "") + std::to_string(stack[i]);
    return text;
}

Actor s_actor;   // constructed once: its collision visitor keeps its vtable

// Runs the machine with the recording table in place of both species' handlers. A test puts a
// stack in place with Place, makes requests through Requests or direct calls, then compares
// g_calls and the two stacks.
class ActorStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        // The memset wiped the entity numbers as well, and RecTouch logs them, so they are filled
        // in again.
        for (int i = 0; i < MAX_GENTITIES; ++i)
            g_entities[i].s.number = i;
        // Differs from the 0 that ResetActor puts in stateStartTime, so a start time that was
        // stamped can be told from one that was not.
        level.time = 1000;
        g_calls.clear();
        g_failingStarts = 0;
        g_failingResumes = 0;
        g_thinkResult = ACTOR_THINK_DONE;
        // Emptied before the capture begins, because the queue-limit test counts the lines of the
        // whole buffer.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        Actor_ClearStateSeamCalls();
        ResetActor(ACTOR_SPECIES_HUMAN_TYPE);
        // The swap hands back the table that was in place. It is kept for TearDown, since the
        // tables outlive this fixture and later tests would otherwise run the recorders.
        previousHuman = Actor_SwapStateTable(AI_STATE_SPECIES_HUMAN, kRecording);
        previousDog = Actor_SwapStateTable(AI_STATE_SPECIES_DOG, kRecording);
    }
    void TearDown() override
    {
        Actor_SwapStateTable(AI_STATE_SPECIES_HUMAN, previousHuman);
        Actor_SwapStateTable(AI_STATE_SPECIES_DOG, previousDog);
        Sys_SetConsoleCapture(nullptr);
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
    }
    enum
    {
        ACTOR_SPECIES_HUMAN_TYPE = 0,
        // This number appears in the text of the expected warning, "actor entity 9".
        ENT = 9,
    };
    // The actor is one static object reused by all these tests, so what a test relies on has to be
    // set again here or in the test itself; fields not listed keep their values from the test
    // before.
    void ResetActor(int type)
    {
        Actor &a = s_actor;
        a.ent = &g_entities[ENT];
        a.sentient = &sentient[0];
        g_entities[ENT].inUse = 1;
        g_entities[ENT].actor = &a;
        sentient[0].ent = a.ent;
        a.type = type;
        memset(a.stateStack, 0, sizeof(a.stateStack));
        memset(a.subState, 0, sizeof(a.subState));
        // Fills the unused entries with a value that is no state or kind, so reading beyond
        // transitionCount would not pass for a harmless zero.
        memset(a.transitions, 0xEE, sizeof(a.transitions));
        memset(a.queuedStack, 0, sizeof(a.queuedStack));
        // The real and the queued stack have to agree while no transition waits; both begin as
        // exposed alone, at level 0.
        a.stateStack[0] = a.queuedStack[0] = AIS_EXPOSED;
        a.stateLevel = a.queuedLevel = 0;
        a.stateStartTime = 0;
        a.transitionCount = 0;
        // The actor begins alive for the machine. The "d" request clears this flag, and the tests
        // expect requests made after that to be dropped.
        a.physics.physicsActive = 1;
        // Standing still on the world: the movement of a think's tail traces nothing.
        a.physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        a.physics.moveDelta = Vec3{0, 0, 0};
        g_entities[ENT].s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        a.path.pointCount = 0;
        // Both flags start at 1 so that a test can see a push clear them.
        a.requestarrivalnotify = 1;
        a.runToFlag = 1;
    }
    // Puts the stack in place as if it had been applied: "1 7" is exposed
    // with pain above it.
    static void Place(const std::string &stack)
    {
        // Writes the stacks directly: nothing is queued and no handler runs. There is no bounds
        // check, so the text must hold between one and ACTOR_STATE_STACK states.
        std::istringstream in(stack);
        // Starts one below the bottom, so the first number read lands at index 0; "1 7" ends with
        // level 1.
        int level = -1;
        int state;
        while (in >> state)
        {
            ++level;
            s_actor.stateStack[level] = s_actor.queuedStack[level] = state;
        }
        s_actor.stateLevel = s_actor.queuedLevel = level;
    }
    // Runs the requests: "s3" set, "p7" push (its result is logged as
    // "p7=0" when refused), "o" pop, "d" the death of Actor_Die (the state
    // entered, then the physics flag cleared), "a" apply the queue.
    static void Requests(const std::string &ops)
    {
        std::istringstream in(ops);
        std::string op;
        while (in >> op)
        {
            Actor *a = &s_actor;
            // "p10" gives 10. A lone letter gives 0, which the pop, death and apply requests do
            // not use.
            const int state = op.size() > 1 ? atoi(op.c_str() + 1) : 0;
            switch (op[0])
            {
            case 's':
                Actor_SetState(a, state);
                break;
            case 'p':
                // A refusal goes into the same log as the handler calls, so its place shows when
                // it happened: in "p7=0 suspend1(8) start8(8)" the push was turned down before the
                // queue was applied.
                if (!Actor_PushState(a, state))
                    g_calls.push_back(op + "=0");
                break;
            case 'o':
                Actor_PopState(a);
                break;
            case 'd':
                // Death is requested while physicsActive is still 1; the requests that follow it
                // in the string meet the cleared flag.
                Actor_EnterDeathState(a);
                a->physics.physicsActive = 0;
                break;
            case 'a':
                Actor_ApplyTransitions(a);
                break;
            default:
                // A mistyped letter fails the test but does not stop it, so the remaining requests
                // still run.
                ADD_FAILURE() << "unknown request " << op;
            }
        }
    }

    Sentient *const sentient = g_sentients;   // pool sentients: only these own path nodes
    const ActorStateHandlers *previousHuman = nullptr;
    const ActorStateHandlers *previousDog = nullptr;
};

// One row of the sequence test. The stacks and calls are compared as whole strings, so order and
// single spaces matter, and an empty calls string means that no handler may run.
struct SequenceCase
{
    const char *what;
    const char *initial;   // the applied stack
    unsigned failingStarts;
    unsigned failingResumes;
    const char *requests;
    const char *calls;    // the handler calls, in order
    const char *stack;    // the real stack afterwards
    const char *queued;   // the queued stack afterwards
};

// B(3) is 8, the bit that RecStart<3> and RecResume<3> look at.
constexpr unsigned B(int state) { return 1u << state; }

// In these rows finish and suspend are given the state that comes next, resume the state that was
// left, and start its own state. So "o a" on "4 7" reads "finish7(4) resume4(7)". Calls made at
// request time come first: in "d p8 s3 o p7 a" the finish7(6) precedes p8=0, so pain ended inside
// the death request, while finish1(6) start6(6) waited for the apply.
const SequenceCase kSequences[] = {
    {"a set replaces the top", "1", 0, 0, "s3 a", "finish1(3) start3(3)", "3", "3"},
    {"set then set: only the last is applied", "1", 0, 0, "s3 s4 a", "finish1(4) start4(4)", "4", "4"},
    {"push then pop cancel: nothing is called", "1", 0, 0, "p7 o a", "", "1", "1"},
    {"push then set merge into a set of the top", "1", 0, 0, "p7 s3 a", "finish1(3) start3(3)", "3", "3"},
    {"set then pop merge into the pop", "1 7", 0, 0, "s9 o a", "finish7(1) resume1(7)", "1", "1"},
    {"pop then set stay two", "1 7", 0, 0, "o s3 a", "finish7(1) resume1(7) finish1(3) start3(3)", "3", "3"},
    {"a push suspends the state below", "1", 0, 0, "p7 a", "suspend1(7) start7(7)", "1 7", "1 7"},
    {"a pop finishes the top and resumes the state below", "4 7", 0, 0, "o a", "finish7(4) resume4(7)", "4", "4"},
    {"pain over animcustom pops it first (the pair becomes a set)", "1 9", 0, 0, "p7 a", "finish9(7) start7(7)",
     "1 7", "1 7"},
    {"pain over pain restarts it", "1 7", 0, 0, "p7 a", "finish7(7) start7(7)", "1 7", "1 7"},
    {"pain over animscripted is refused", "1 8", 0, 0, "p7 a", "p7=0", "1 8", "1 8"},
    {"pain over negotiation is refused", "1 10", 0, 0, "p7 a", "p7=0", "1 10", "1 10"},
    {"animscripted over pain pops pain", "1 7", 0, 0, "p8 a", "finish7(8) start8(8)", "1 8", "1 8"},
    {"animscripted over negotiation pops it", "1 10", 0, 0, "p8 a", "finish10(8) start8(8)", "1 8", "1 8"},
    {"animcustom over negotiation is refused", "1 10", 0, 0, "p9 a", "p9=0", "1 10", "1 10"},
    {"negotiation over animscripted is refused", "1 8", 0, 0, "p10 a", "p10=0", "1 8", "1 8"},
    {"negotiation over animcustom pops it", "1 9", 0, 0, "p10 a", "finish9(10) start10(10)", "1 10", "1 10"},
    {"a refused push after a queued one looks at the queued stack", "1", 0, 0, "p8 p7 a", "p7=0 suspend1(8) start8(8)",
     "1 8", "1 8"},
    {"a failed start on a set leaves exposed", "1", B(3), 0, "s3 a", "finish1(3) start3(3) start1(1)", "1", "1"},
    {"a failed start on a push resumes the state below, without its finish", "4", B(7), 0, "p7 a",
     "suspend4(7) start7(7) resume4(7)", "4", "4"},
    {"a bottom state that cannot resume becomes exposed", "4", B(7), B(4), "p7 a",
     "suspend4(7) start7(7) resume4(7) finish4(1) start1(1)", "1", "1"},
    {"a pop onto a bottom that cannot resume", "3 9", 0, B(3), "o a", "finish9(3) resume3(9) finish3(1) start1(1)",
     "1", "1"},
    {"death while in pain: pain finishes at once, the rest when applied", "1 7", 0, 0, "d a",
     "finish7(6) finish1(6) start6(6)", "6", "6"},
    {"death drops queued requests before it", "1", 0, 0, "s3 p7 d a", "finish1(6) start6(6)", "6", "6"},
    {"requests after death are dropped", "1 7", 0, 0, "d p8 s3 o p7 a", "finish7(6) p8=0 p7=0 finish1(6) start6(6)",
     "6", "6"},
    {"a pop of the bottom state is ignored", "1", 0, 0, "o a", "", "1", "1"},
};

// Each row runs as a test of its own with a fresh SetUp, so no row sees the stack or the log of
// another.
class ActorStateSequenceTest : public ActorStateTest, public ::testing::WithParamInterface<SequenceCase>
{
};

TEST_P(ActorStateSequenceTest, CallsAndStacks)
{
    const SequenceCase &c = GetParam();
    // Place logs nothing, so the log begins with the first request.
    Place(c.initial);
    g_failingStarts = c.failingStarts;
    g_failingResumes = c.failingResumes;
    Requests(c.requests);
    EXPECT_EQ(c.calls, Join(g_calls)) << c.what;
    EXPECT_EQ(c.stack, Stack(s_actor.stateStack, s_actor.stateLevel)) << c.what;
    EXPECT_EQ(c.queued, Stack(s_actor.queuedStack, s_actor.queuedLevel)) << c.what;
    // The rows all end with an apply, so nothing may be left waiting in the queue.
    EXPECT_EQ(0, s_actor.transitionCount) << c.what;
}

// The rows are numbered in the test names, so inserting one in the middle renumbers those after
// it; the failure messages carry the row's own text.
INSTANTIATE_TEST_SUITE_P(Sequences, ActorStateSequenceTest, ::testing::ValuesIn(kSequences));

TEST_F(ActorStateTest, RequestsShowInTheQueuedStackBeforeTheyAreApplied)
{
    // Pain may not sit above animcustom, so the push first queues a pop of 9. The pop and the push
    // of 7 then fold into one set of 7, and the queued stack goes from "1 9" to "1 7".
    Place("1 9");
    EXPECT_EQ(1, Actor_PushState(&s_actor, AIS_PAIN));
    EXPECT_EQ("1 7", Stack(s_actor.queuedStack, s_actor.queuedLevel));
    EXPECT_EQ("1 9", Stack(s_actor.stateStack, s_actor.stateLevel)) << "nothing runs before the queue is applied";
    ASSERT_EQ(1, s_actor.transitionCount) << "the pre-pop and the push merged";
    EXPECT_EQ(AI_TRANSITION_SET, s_actor.transitions[0].kind);
    EXPECT_EQ(AIS_PAIN, s_actor.transitions[0].state);
    EXPECT_TRUE(g_calls.empty());
    // Cleared by the request itself, not by its application: both were 1 after ResetActor.
    EXPECT_EQ(0, s_actor.requestarrivalnotify);
    EXPECT_EQ(0, s_actor.runToFlag);
}

TEST_F(ActorStateTest, TheBottomStateTakesTheStartTime)
{
    Requests("s3 a");
    EXPECT_EQ(1000, s_actor.stateStartTime);
    // The clock moves between the steps, so the time found in the field tells which step wrote it.
    level.time = 1500;
    Requests("p7 a");
    EXPECT_EQ(1000, s_actor.stateStartTime) << "a push leaves the bottom's time";
    // The stack is "3 7" here. Popping 7 asks 3 to resume, which now fails, so exposed is started
    // at the bottom and takes the time 2000.
    g_failingResumes = B(3);
    level.time = 2000;
    Requests("o a");
    EXPECT_EQ(2000, s_actor.stateStartTime) << "exposed in place of a bottom that cannot resume";
}

TEST_F(ActorStateTest, SlotCallsReachTheCurrentState)
{
    // Two states, so that a call reaching the bottom one would show as think4 in place of think7.
    Place("4 7");
    // Differs from the result SetUp chose, so the check proves that the handler's own result comes
    // back.
    g_thinkResult = ACTOR_THINK_AGAIN;
    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_CallStateThink(&s_actor));
    Actor_CallStateTouch(&s_actor, &g_entities[3]);
    Actor_CallStatePain(&s_actor, nullptr, 25, Vec3{}, 0, Vec3{}, 0);
    // Start is told which state to run: row 4 is called although 7 is on top, and 7 is still the
    // current state afterwards.
    EXPECT_TRUE(Actor_CallStateStart(&s_actor, AIS_BADPLACE_FLEE));
    EXPECT_EQ("think7 touch7(3) pain7(25) start4(4)", Join(g_calls));
    EXPECT_EQ(AIS_PAIN, Actor_GetCurrentState(&s_actor));
}

// Twenty unmergeable transitions before the queue is applied: eleven are
// kept, the rest are dropped with a warning, and nothing past the queue is
// written (the count and the queued stack follow it in the record).
TEST_F(ActorStateTest, TheTwelfthUnmergeableTransitionIsDropped)
{
    Place("1");
    int kept = 0;
    for (int i = 0; i < 20; ++i)
        kept += Actor_QueueTransition(&s_actor, AI_TRANSITION_PUSH, AIS_PAIN + (i % 4)) ? 1 : 0;
    EXPECT_EQ(ACTOR_MAX_TRANSITIONS, kept);
    EXPECT_EQ(ACTOR_MAX_TRANSITIONS, s_actor.transitionCount);
    EXPECT_EQ("1", Stack(s_actor.queuedStack, s_actor.queuedLevel));
    // The eleventh entry came from i = 10, and 10 % 4 is 2, so it holds state 9: the first eleven
    // were kept in order and the later ones overwrote nothing.
    EXPECT_EQ(AIS_PAIN + 10 % 4, s_actor.transitions[10].state);
    const std::vector<std::string> lines = testconsole::Lines(testconsole::g_console);
    // One warning for each dropped request: 20 made less 11 kept.
    ASSERT_EQ(9u, lines.size()) << testconsole::g_console;
    EXPECT_EQ("actor entity 9: state request dropped, 11 transitions already queued this frame", lines[0]);

    // A request that merges with the last one still goes in.
    EXPECT_TRUE(Actor_QueueTransition(&s_actor, AI_TRANSITION_POP, AIS_NONE));
    EXPECT_EQ(10, s_actor.transitionCount) << "the pop cancelled the last push";
    EXPECT_TRUE(Actor_QueueTransition(&s_actor, AI_TRANSITION_PUSH, AIS_PAIN));
    EXPECT_EQ(ACTOR_MAX_TRANSITIONS, s_actor.transitionCount);
    // The set merges with the last push into a set, which then merges with the push before it, and
    // so on down, so eleven entries shrink to one even though the queue had no room.
    EXPECT_TRUE(Actor_QueueTransition(&s_actor, AI_TRANSITION_SET, AIS_GRENADE));
    EXPECT_EQ(1, s_actor.transitionCount) << "a set after the full queue folds every push before it";
    EXPECT_EQ(AI_TRANSITION_SET, s_actor.transitions[0].kind);
    EXPECT_EQ(AIS_GRENADE, s_actor.transitions[0].state);
}

TEST_F(ActorStateTest, DeadActorsKeepOnlyTheFirstTransition)
{
    // Queues the set to death and clears physicsActive, which makes the actor dead for the
    // requests below.
    Requests("d");
    EXPECT_EQ(0, Actor_PushState(&s_actor, AIS_PAIN)) << "not queued, so the caller keeps the death script";
    // Gives no result to check, so the count and the surviving entry have to show that it was
    // dropped.
    Actor_SetState(&s_actor, AIS_EXPOSED);
    ASSERT_EQ(1, s_actor.transitionCount);
    EXPECT_EQ(AIS_DEATH, s_actor.transitions[0].state);
    EXPECT_EQ("6", Stack(s_actor.queuedStack, s_actor.queuedLevel)) << "dropped requests leave the queued stack";
}

TEST_F(ActorStateTest, OnlyPainAndTheScriptStatesArePushed)
{
    // The pushable states are 7 to 10. These are values outside that range, among them 11, the
    // first number past the table, and a negative one, which must be refused before it is used as
    // an index.
    for (int state : {0, 1, 2, 6, 11, -1})
        EXPECT_EQ(0, Actor_PushState(&s_actor, state)) << state;
    EXPECT_EQ(0, s_actor.transitionCount);
}

// Dogs have no turret, grenade or cover-arrival state: a request for one
// calls nothing of the missing row and leaves the dog exposed.
TEST_F(ActorStateTest, ADogAskedForAStateItLacksStaysExposed)
{
    // The recording table has rows for 2, 3 and 5, so it has to go for a missing row to be met at
    // all. TearDown puts the earlier table back.
    Actor_SwapStateTable(AI_STATE_SPECIES_DOG, nullptr);
    ResetActor(AI_STATE_SPECIES_DOG);
    Place("1");
    // Besides the three states a dog lacks, 0 names no state and 99 lies far outside the table;
    // they must end the same way.
    for (int state : {2, 3, 5, 0, 99})
    {
        Actor_SetState(&s_actor, state);
        Actor_ApplyTransitions(&s_actor);
        EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(&s_actor)) << state;
        // The result matters to a caller that repeats the think while it is told to go again: done
        // ends that loop.
        EXPECT_EQ(ACTOR_THINK_DONE, Actor_CallStateThink(&s_actor)) << state;
    }
}

TEST_F(ActorStateTest, TheBuiltInTablesHaveTheirRows)
{
    const ActorStateHandlers *human = g_humanStateTable;
    const ActorStateHandlers *dog = g_dogStateTable;
    EXPECT_EQ(nullptr, human[AIS_NONE].start);
    EXPECT_EQ(nullptr, dog[AIS_TURRET].think);
    EXPECT_EQ(nullptr, dog[AIS_GRENADE].start);
    EXPECT_EQ(nullptr, dog[AIS_COVER_ARRIVAL].resume);
    // Begins at exposed because row 0 is meant to be empty.
    for (int state = AIS_EXPOSED; state < AIS_COUNT; ++state)
    {
        const ActorStateHandlers &h = human[state];
        EXPECT_TRUE(h.start && h.finish && h.suspend && h.resume && h.think && h.touch && h.pain) << state;
        if (state == AIS_BADPLACE_FLEE || state >= AIS_DEATH)
        {
            // Comparing bytes is enough here: a row is a run of function pointers, with no padding
            // between them to differ.
            EXPECT_EQ(0, memcmp(&h, &dog[state], sizeof(h))) << "the dog shares the human row " << state;
        }
    }
    EXPECT_EQ(&Actor_Pain_Start, human[AIS_PAIN].start);
    EXPECT_EQ(&Actor_Pain_Finish, human[AIS_PAIN].finish);
    EXPECT_EQ(&Actor_StateStartOk, human[AIS_ANIMSCRIPTED].start);
    EXPECT_EQ(&Actor_AnimScripted_Finish, human[AIS_ANIMSCRIPTED].finish);
    EXPECT_EQ(&Actor_AnimCustom_Start, human[AIS_ANIMCUSTOM].start);
    EXPECT_EQ(&Actor_StateStartOk, human[AIS_EXPOSED].resume);
    EXPECT_EQ(dog[AIS_EXPOSED].finish, dog[AIS_EXPOSED].suspend) << "the dog's suspend is its finish";
    EXPECT_EQ(human[AIS_GRENADE].finish, human[AIS_GRENADE].suspend);
}

// The shared suspend and resume run the current state's finish and start.
TEST_F(ActorStateTest, DefaultSuspendAndResumeRunFinishAndStart)
{
    Place("4");
    Actor_DefaultSuspend(&s_actor, AIS_PAIN);
    // The resume passes on what the start returns, so a failing start must come back as false.
    g_failingStarts = B(4);
    EXPECT_FALSE(Actor_DefaultResume(&s_actor, AIS_PAIN));
    // Both handlers get the state passed in, 7, so start logs 4(7) here and not its own number as
    // in the sequence cases.
    EXPECT_EQ("finish4(7) start4(7)", Join(g_calls));
}

// A player the actor ran into makes it give up its path; anyone else does not.
TEST_F(ActorStateTest, DefaultTouchClearsThePathForAPlayerInTheWay)
{
    // Only its address matters: an entity with a client pointer counts as a player.
    GameClient client{};
    g_entities[2].client = &client;
    // The path is cleared only if two things hold: the touched entity is the one the last move
    // hit, and it is a player. The three calls break the first, then the second, then neither.
    s_actor.physics.hitEntity = 2;
    s_actor.path.pointCount = 3;
    Actor_DefaultTouch(&s_actor, &g_entities[4]);
    EXPECT_EQ(3, s_actor.path.pointCount) << "not the entity of the last move";
    s_actor.physics.hitEntity = 4;
    Actor_DefaultTouch(&s_actor, &g_entities[4]);
    EXPECT_EQ(3, s_actor.path.pointCount) << "not a player";
    s_actor.physics.hitEntity = 2;
    Actor_DefaultTouch(&s_actor, &g_entities[2]);
    EXPECT_EQ(0, s_actor.path.pointCount);
    // The client is a local variable while g_entities is global, so the pointer is removed before
    // it would dangle.
    g_entities[2].client = nullptr;
}
}   // namespace

namespace
{
// The sight update and the common think tail over hand-built path nodes.
class ActorThinkTailTest : public ActorStateTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it zeroes the entities and sentients and resets the actor, which
        // would undo the settings below.
        ActorStateTest::SetUp();
        // A dvar stays registered from one test to the next, so it is added only when it is not
        // there yet.
        if (!Dvar_FindVar("zombiemode"))
            Dvar_RegisterBool("zombiemode", false, 0, "Zombie mode");
        EntHandle_Init();
        path_test::Begin();
        g_entities[ENT].currentOrigin = Vec3{0, 0, 0};
        sentient[0].team = SENTIENT_TEAM_ALLIES;
        sentient[0].node = nullptr;
        sentient[0].prevnode = nullptr;
        s_actor.requestarrivalnotify = 0;
        // With the keep flags off, the claim step is free to let a node go; a test that wants it
        // kept sets the flag itself.
        s_actor.keepclaimednode = 0;
        s_actor.keepclaimednodeingoal = 0;
        s_actor.fixednode = 0;
        s_actor.nextPathTime = 0;
        s_actor.animMode = AI_ANIM_CODE;
        s_actor.flashbanged = 0;
        s_actor.favoriteenemy = SentientHandle{};
        s_actor.sightUpdateTime = 0;
        s_actor.pushEnt = EntHandle{};
    }
    void TearDown() override
    {
        // The handle is released while its entity still exists; the base TearDown wipes the
        // entities.
        EntHandle_SetEnt(&s_actor.pushEnt, nullptr);
        path_test::Begin();
        ActorStateTest::TearDown();
    }
    // A node linked to a far anchor (node 0), so that the nearest-node
    // search takes it by its box.
    static PathNode *Node(const Vec3 &origin, int type = 2, int flags = 0x8000)
    {
        // The anchor must be the first node added, because the link below names it by index 0.
        if (!g_path.nodeCount)
            path_test::AddNode(NODE_PATHNODE, Vec3{4000, 4000, 0});
        const int index = path_test::AddNode(type, origin, (uint16_t)flags);
        path_test::LinkBoth(index, 0);
        path_test::Finish();
        return Path_NodeAt(index);
    }
};

TEST_F(ActorThinkTailTest, SightUpdatesOncePerLevelTimeAndNotWhileFlashed)
{
    const Dvar *interval = Dvar_FindVar("ai_threatUpdateInterval");
    if (!interval)
        interval = Dvar_RegisterInt("ai_threatUpdateInterval", 500, 0, INT_MAX, 0, "Threat update interval");
    // Set even when the dvar already existed, since the times expected below count on 500.
    Dvar_SetInt(interval, 500, DVAR_SOURCE_INTERNAL);
    // Due at once: the first call runs the threat update and moves the next one to 1500, and the
    // second call at the same level time changes nothing.
    s_actor.nextThreatUpdate = level.time;
    Actor_UpdateSight(&s_actor);
    Actor_UpdateSight(&s_actor);
    EXPECT_EQ(level.time, s_actor.sightUpdateTime);
    EXPECT_EQ(level.time + 500, s_actor.nextThreatUpdate) << "one threat update";
    level.time += 50;
    g_entities[ENT + 1].currentOrigin = Vec3{300, 40, 0};
    sentient[1].ent = &g_entities[ENT + 1];
    // The handle's number is the sentient's index plus one, so 2 means sentient[1] and
    // sentientInfo[1].
    s_actor.favoriteenemy.number = 2;
    Actor_UpdateSight(&s_actor);
    EXPECT_EQ(level.time - 50 + 500, s_actor.nextThreatUpdate) << "not before its interval";
    EXPECT_EQ(level.time, s_actor.sentientInfo[1].lastKnownTime) << "the favourite enemy is always known";
    EXPECT_FLOAT_EQ(300.0f, s_actor.sentientInfo[1].lastKnownPos.x);
    level.time += 50;
    // At 1100 the flashed actor learns nothing, so the enemy's last known time stays 1050, yet
    // sightUpdateTime still moves to 1100.
    s_actor.flashbanged = 1;
    Actor_UpdateSight(&s_actor);
    EXPECT_EQ(level.time - 50, s_actor.sentientInfo[1].lastKnownTime);
    EXPECT_EQ(level.time, s_actor.sightUpdateTime) << "the flashed frame counts as updated";
    sentient[1].ent = nullptr;
    // ResetActor does not touch sentientInfo, so what was learned here would stay in the shared
    // actor for later tests.
    s_actor.sentientInfo[1] = ActorSentientInfo{};
}

// The claimed node is let go once the actor (or its path's end) is away
// from it and its path time has come; a cover node with the claim flag at
// the reference point is claimed when free.
TEST_F(ActorThinkTailTest, ClaimedNodeFollowsTheReferencePoint)
{
    // 300 units from the actor, which stands at the origin. The steps below remove one reason for
    // keeping the node at a time, until none is left.
    PathNode *far = Node(Vec3{300, 0, 0});
    Path_ClaimNode(&sentient[0], far);
    s_actor.nextPathTime = level.time + 1;
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(far, sentient[0].node) << "the path time has not come";
    s_actor.nextPathTime = level.time;
    s_actor.keepclaimednode = 1;
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(far, sentient[0].node) << "kept by the actor";
    s_actor.keepclaimednode = 0;
    s_actor.path.pointCount = 2;
    // About 11 units from the node across the ground and 60 above it, which still counts as ending
    // there.
    s_actor.path.pathgoalpos = Vec3{305, 10, 60};
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(far, sentient[0].node) << "the path ends at it";
    s_actor.path.pointCount = 0;

    Actor_FinishThink(&s_actor);
    EXPECT_EQ(nullptr, sentient[0].node) << "let go";
    EXPECT_EQ(far, sentient[0].prevnode);

    PathNode *here = Node(Vec3{5, 5, 0});
    // The cached nearest node dates from before this node was added; marking it invalid makes the
    // next think search again.
    sentient[0].nearestNodeValid = 0;
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(here, sentient[0].node) << "the cover node at the actor is claimed";
    EXPECT_EQ(AIPHYS_WALK, AIPhys_FrameMode(&s_actor.physics, level.time)) << "the movement update runs in the tail";
}

TEST_F(ActorThinkTailTest, ANodeHeldByAnotherIsNotClaimed)
{
    // Within reach and carrying the claim flag, so the other sentient's claim is the one thing in
    // the way.
    PathNode *here = Node(Vec3{5, 5, 0});
    Path_ClaimNode(&sentient[1], here);
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(nullptr, sentient[0].node);
    EXPECT_EQ(0, sentient[0].nearestNodeValid) << "the nearest-node cache is refreshed next time";

    Path_RelinquishNode(&sentient[1], 0);
    // About 2.8 units away against 7 for the first node, which is free again by now. Only the
    // nearest node is considered, so the free one behind it is not taken instead.
    Node(Vec3{2, 2, 0}, 2, 0);   // nearer, without the claim flag
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(nullptr, sentient[0].node) << "the nearest node has no claim flag";
}

// A pusher standing on the claimed node takes it: the node is marked
// invalid for the actor's team, and a path that ends there is given up.
TEST_F(ActorThinkTailTest, APusherOnTheClaimedNodeTakesIt)
{
    PathNode *node = Node(Vec3{400, 0, 0});
    GameEntity &pusher = g_entities[12];
    pusher.inUse = 1;
    // 20 units from the node at 400, too far to count as standing on it.
    pusher.currentOrigin = Vec3{420, 0, 0};
    EntHandle_SetEnt(&s_actor.pushEnt, &pusher);
    s_actor.keepclaimednode = 1;   // the claim step leaves the node alone
    Path_ClaimNode(&sentient[0], node);
    s_actor.path.pointCount = 3;
    s_actor.path.pathgoalpos = Vec3{401, 0, 0};
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(node, sentient[0].node) << "20 units away";
    // The array is indexed by team number minus one.
    EXPECT_EQ(0, node->invalidTime[SENTIENT_TEAM_ALLIES - 1]);

    // About 11 units off across the ground and 70 above: close enough, so the height does not rule
    // it out.
    pusher.currentOrigin = Vec3{410, 5, 70};
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(nullptr, sentient[0].node) << "the actor's team is kept off the node";
    // 1000 + 5000: the node stays barred to this team until 6000, while the other team's entry
    // remains 0.
    EXPECT_EQ(level.time + 5000, node->invalidTime[SENTIENT_TEAM_ALLIES - 1]);
    EXPECT_EQ(0, node->invalidTime[SENTIENT_TEAM_AXIS - 1]);
    EXPECT_EQ(0, s_actor.path.pointCount) << "the path ended at the node";

    // Wiped so that the node can be claimed again and the mark checked below is a new one. The
    // pusher has not moved, so the next think takes the node once more.
    node->invalidTime[SENTIENT_TEAM_ALLIES - 1] = 0;
    Path_ClaimNode(&sentient[0], node);
    ASSERT_EQ(node, sentient[0].node);
    s_actor.path.pointCount = 3;
    // Earlier the path ended 1 unit from the node and was given up; at 3 units it is kept,
    // although the node itself is lost.
    s_actor.path.pathgoalpos = Vec3{403, 0, 0};
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(nullptr, sentient[0].node);
    EXPECT_EQ(level.time + 5000, node->invalidTime[SENTIENT_TEAM_ALLIES - 1]);
    EXPECT_EQ(3, s_actor.path.pointCount) << "a path ending 3 units off stays";
}

// A straight path of 1000 units along x from the origin.
ActorPath &StraightPath(ActorPath &path, float segmentLength)
{
    // Points are stored from the goal backwards: index 0 is the end at 1000 and the last index is
    // the start.
    Path_Init(&path);
    path.points[1] = PathPoint{{0, 0, 0}, {0, 0}, 0, -1};
    path.points[0] = PathPoint{{1000, 0, 0}, {1, 0}, 1000, -1};
    path.pointCount = path.builtPointCount = 2;
    // The length left on the current segment, so it has to fit the point reached: 1000 at the
    // start, 600 for an actor that has come 400 along.
    path.currentSegmentLength = segmentLength;
    path.pathgoalpos = Vec3{1000, 0, 0};
    return path;
}

TEST_F(ActorThinkTailTest, ThePathIsKeptUpOutsideCodeMotion)
{
    // The actor stands 300 along the path.
    ActorPath &path = StraightPath(s_actor.path, 1000);
    sentient[0].lastPosition = Vec3{0, 0, 0};
    // Differs from lastPosition, so the actor counts as moved. It stands 40 to the side;
    // projecting drops that and gives x = 300, with 1000 - 300 = 700 left.
    g_entities[ENT].currentOrigin = Vec3{300, 40, 0};
    Actor_FinishThink(&s_actor);
    EXPECT_EQ(0.0f, path.currentPoint.x) << "code motion keeps its own path";
    s_actor.animMode = AI_ANIM_GRAVITY;
    Actor_FinishThink(&s_actor);
    EXPECT_NEAR(300.0f, path.currentPoint.x, 0.01f) << "moved by other means: projected onto the path";
    EXPECT_NEAR(700.0f, path.currentSegmentLength, 0.01f);
    EXPECT_GE(path.lookaheadArea, 1024.0f);
    // ResetActor only empties the point count, so the remaining path fields are cleared here for
    // the next test.
    Path_Init(&path);
}

// Whether the actor was moved is a question of its position's values: a
// coordinate that turned from 0 to -0 (or back) leaves it where it stood,
// and the path it follows is not projected again.
TEST_F(ActorThinkTailTest, AZeroThatChangesSignIsNoMove)
{
    ActorPath &path = StraightPath(s_actor.path, 600);
    // The actor stands at the origin, so a new projection would pull this back from 400 towards 0
    // and show itself at once.
    path.currentPoint = Vec3{400, 0, 0};
    // Far below the 1024 that the test above finds after a projection, so a change here would show
    // as well.
    path.lookaheadArea = 100.0f;
    s_actor.animMode = AI_ANIM_GRAVITY;
    struct Case
    {
        const char *name;
        Vec3 last, now;
    };
    // 0 and -0 compare equal as floats but differ in their bytes, so a byte comparison of the two
    // positions would report a move.
    const Case cases[] = {
        {"x from 0 to -0", {0.0f, 0, 0}, {-0.0f, 0, 0}},
        {"y and z from -0 to 0", {0, -0.0f, -0.0f}, {0, 0.0f, 0.0f}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        sentient[0].lastPosition = c.last;
        g_entities[ENT].currentOrigin = c.now;
        Actor_FinishThink(&s_actor);
        EXPECT_EQ(400.0f, path.currentPoint.x) << "not projected onto the path again";
        EXPECT_EQ(600.0f, path.currentSegmentLength);
        EXPECT_EQ(100.0f, path.lookaheadArea);
    }
    Path_Init(&path);
}
}   // namespace

namespace
{
// A restored record can hold any stack, level, queue and count: requests,
// the queue's application and the slot calls stay inside the record and
// leave it consistent, whatever was there.
TEST_F(ActorStateTest, DamagedMachineFieldsNeverReachPastTheRecord)
{
    // A fixed seed makes the rounds the same on each run, so a round number in a failure message
    // can be reached again.
    uint32_t seed = 0x5eed80b;
    const auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        // The upper half of the seed, so the result lies between 0 and 65535 and is not negative.
        return (int)(seed >> 16);
    };
    // Mixes four kinds of value: 0 to 11, around the real states; -1 to -3; 5 to 24, just past the
    // small limits; and numbers of any size, where 65535 * 40503 wraps to -1640603191.
    const auto wild = [&next] {
        switch (next() % 4)
        {
        case 0:
            return next() % 12;
        case 1:
            return -(next() % 3) - 1;
        case 2:
            return 5 + next() % 20;
        default:
            // Wrapped in unsigned: a product past the int range is undefined.
            return (int)((unsigned)next() * 40503u);
        }
    };
    for (int round = 0; round < 3000; ++round)
    {
        // Emptied each round so that the log does not grow through all 3000.
        g_calls.clear();
        for (int i = 0; i < ACTOR_STATE_STACK; ++i)
        {
            s_actor.stateStack[i] = wild();
            s_actor.queuedStack[i] = wild();
        }
        for (ActorStateTransition &t : s_actor.transitions)
            t = ActorStateTransition{wild(), wild()};
        s_actor.stateLevel = wild();
        s_actor.queuedLevel = wild();
        s_actor.transitionCount = wild();
        s_actor.physics.physicsActive = next() % 2;
        s_actor.type = next() % 3;
        // Sixteen random bits cover all the states, so starts and resumes fail in many
        // combinations.
        g_failingStarts = (unsigned)next();
        g_failingResumes = (unsigned)next();
        // A marker checked at the end of the round. The recording handlers leave the actor alone,
        // so a change could only come from the machine writing past the queued stack.
        s_actor.painStateField = 0x7a7a7a7a;   // the field after the queued stack
        s_actor.allowpain = 0x5a;
        for (int step = 0; step < 6; ++step)
        {
            bool request = true;
            // Values 5 and 6 both fall to the default, so applying the queue comes up about twice
            // as often as each other choice.
            switch (next() % 7)
            {
            case 0:
                Actor_SetState(&s_actor, wild());
                break;
            case 1:
                Actor_PushState(&s_actor, wild());
                break;
            case 2:
                Actor_PopState(&s_actor);
                break;
            case 3:
                Actor_EnterDeathState(&s_actor);
                break;
            case 4:
                Actor_CallStateThink(&s_actor);
                Actor_CallStateTouch(&s_actor, nullptr);
                // A slot call only has to stay inside the record; it need not repair the fields,
                // so damaged levels may still stand and the range checks are skipped.
                request = false;
                break;
            default:
                Actor_ApplyTransitions(&s_actor);
                ASSERT_EQ(0, s_actor.transitionCount);
                ASSERT_EQ(s_actor.stateLevel, s_actor.queuedLevel);
                break;
            }
            if (!request)
                continue;
            // Whatever the count and level were before, one request has to bring them back into
            // range.
            ASSERT_GE(s_actor.transitionCount, 0) << round;
            ASSERT_LE(s_actor.transitionCount, ACTOR_MAX_TRANSITIONS) << round;
            ASSERT_GE(s_actor.queuedLevel, 0) << round;
            ASSERT_LT(s_actor.queuedLevel, ACTOR_STATE_STACK) << round;
        }
        // The six steps may not have included an application, and the real level is only promised
        // to be in range after one.
        Actor_ApplyTransitions(&s_actor);
        ASSERT_EQ(0x7a7a7a7a, s_actor.painStateField) << round;
        ASSERT_EQ(0x5a, s_actor.allowpain) << round;
        ASSERT_GE(s_actor.stateLevel, 0) << round;
        ASSERT_LT(s_actor.stateLevel, ACTOR_STATE_STACK) << round;
    }
}
}   // namespace
