// The prone blend's state and fraction, the prone pitch blend as the
// animation commands clients replay, and the actor's tree operations.
#include "tests/ai/ai_anim_fixture.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "tests/support/test_console.h"

namespace
{
using aianimtest::AnimScriptTest;

// The sign of the duration gives the direction of the blend: positive blends into prone, negative
// out of it, and zero means no blend is running. The corpse tilt comes before the dog tilt in the
// arguments, so a lone fourth argument marks a corpse. The pitches stay zero.
ActorProne Record(uint8_t active, int start, int duration, uint8_t corpseTilt = 0, uint8_t dogTilt = 0)
{
    ActorProne p{};
    p.active = active;
    p.transitionStart = start;
    p.transitionDuration = duration;
    p.corpseTilt = corpseTilt;
    p.dogTilt = dogTilt;
    return p;
}

// The query also writes to the record, so each case checks the answer together with the active
// flag and the duration left behind. The end time itself, 1000 + 500 = 1500, still counts as
// blending; the record settles one millisecond later.
TEST(ActorProneTest, IsProneSettlesFinishedBlendsAsItAnswers)
{
    const struct
    {
        ActorProne prone;
        int time;
        bool prone_;
        uint8_t activeAfter;
        int durationAfter;
    } cases[] = {
        {Record(0, 0, 0), 10, false, 0, 0},
        {Record(1, 0, 0, 1), 10, false, 1, 0},         // a tilted corpse is not prone
        {Record(1, 0, 0, 0, 1), 10, false, 1, 0},      // nor a tilted dog
        {Record(1, 0, 0), 10, true, 1, 0},
        {Record(1, 1000, 500), 1500, true, 1, 500},    // blending in, not yet past its end
        {Record(1, 1000, 500), 1501, true, 1, 0},      // past it: steady
        {Record(1, 1000, -500), 1500, true, 1, -500},  // blending out
        {Record(1, 1000, -500), 1501, false, 0, -500}, // done: the record goes off
    };
    for (const auto &c : cases)
    {
        // A copy takes the writes, so the table keeps the original duration for the failure
        // message.
        ActorProne p = c.prone;
        EXPECT_EQ(BG_ActorIsProne(&p, c.time), c.prone_) << c.time << " " << c.prone.transitionDuration;
        EXPECT_EQ(p.active, c.activeAfter) << c.time;
        EXPECT_EQ(p.transitionDuration, c.durationAfter) << c.time;
    }
}

// Worked from the table: 100 ms into a 400 ms blend gives 100 / 400 = 0.25 going in and 1 - 0.25 =
// 0.75 coming out. Past the end, a blend in stays active with its duration zeroed, while a blend
// out clears the active flag and keeps its duration.
TEST(ActorProneTest, TheFractionFollowsTheBlendAndIgnoresTheTilts)
{
    const struct
    {
        ActorProne prone;
        int time;
        float fraction;
        uint8_t activeAfter;
        int durationAfter;
    } cases[] = {
        {Record(0, 0, 0), 10, 0.0f, 0, 0},
        {Record(1, 0, 0, 1, 1), 10, 1.0f, 1, 0},
        {Record(1, 1000, 400), 1100, 0.25f, 1, 400},
        {Record(1, 1000, 400), 1400, 1.0f, 1, 400},
        {Record(1, 1000, 400), 1401, 1.0f, 1, 0},
        {Record(1, 1000, -400), 1100, 0.75f, 1, -400},
        {Record(1, 1000, -400), 1401, 0.0f, 0, -400},
    };
    for (const auto &c : cases)
    {
        ActorProne p = c.prone;
        EXPECT_FLOAT_EQ(BG_ActorGetProneFraction(&p, c.time), c.fraction) << c.time << " " << c.prone.transitionDuration;
        EXPECT_EQ(p.active, c.activeAfter) << c.time;
        EXPECT_EQ(p.transitionDuration, c.durationAfter) << c.time;
    }
}

class ActorAnimTreeTest : public AnimScriptTest
{
protected:
    // The base fixture goes first because the tree is looked up from its actor and the print
    // filter takes its entity's number.
    void SetUp() override
    {
        AnimScriptTest::SetUp();
        tree = Actor_GetAnimTreeForActor(actor);
        // Command lines are printed for the entity with this number alone, so the console tests
        // count this actor's lines and no others.
        Dvar_SetIntByName("g_dumpAnimsCommands", ent->s.number);
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // The setting is global and would otherwise stay in force after this fixture, so it goes
        // back to a number that no test entity uses.
        Dvar_SetIntByName("g_dumpAnimsCommands", -1);
        AnimScriptTest::TearDown();
    }
    // The entity's commands, oldest first.
    std::vector<AnimCommand> Commands() const
    {
        std::vector<AnimCommand> out;
        for (const AnimCommand &c : g_animCommands)
        {
            // A slot zeroed by the tests' memset has no command time and is skipped, so the result
            // holds what was queued since the last wipe.
            if (c.cmdTime && c.entNum == ent->s.number)
                out.push_back(c);
        }
        // Slot order need not be the order of issue, so the sequence number decides. The slope
        // test relies on this when it matches command i to animation i + 1.
        std::sort(out.begin(), out.end(),
                  [](const AnimCommand &a, const AnimCommand &b) { return a.cmdSequence < b.cmdSequence; });
        return out;
    }
    size_t Count(const std::string &text) const
    {
        size_t n = 0;
        // The search resumes one character after each match, so overlapping matches count too.
        for (size_t at = testconsole::g_console.find(text); at != std::string::npos;
             at = testconsole::g_console.find(text, at + 1))
            ++n;
        return n;
    }
    XAnimTree *tree = nullptr;
};

// generic_human of the least level: 1 stand_idle, 2 move, 3 walk_forward.
TEST_F(ActorAnimTreeTest, EachSlotHasItsOwnTreeOfTheHumanList)
{
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->anims, g_scr_data.genericHumanTree);
    EXPECT_NE(Actor_GetAnimTreeForActor(&g_actors[1]), tree);
    EXPECT_EQ(Actor_GetAnimTree(ent), tree);
    ent->actor = nullptr;
    EXPECT_EQ(Actor_GetAnimTree(ent), nullptr);
    ent->actor = actor;
}

TEST_F(ActorAnimTreeTest, TheTreeOperationsQueueTheirCommandsAndPrintTheirLines)
{
    const struct
    {
        int op;
        int cmdType;
        int flags;
        float weight, time, rate;
        const char *label, *tail;   // the names between them are the list's, when it keeps them
    } cases[] = {
        {0, ANIMCMD_SET, 0, 0.5f, 0.2f, 1.0f, "Actor SetAnim (tree=", "root=none weight=0.500000 time=0.200000 rate=1.000000"},
        {1, ANIMCMD_SET, ANIMCMD_FLAG_FULL, 0.75f, 0.3f, 2.0f, "Actor SetAnim (tree=", "root=none weight=0.750000 time=0.300000 rate=2.000000"},
        {2, ANIMCMD_CLEAR, 0, 0.0f, 0.0f, 1.0f, "ClearAnim (tree=", "root=none weight=0.000000 time=0.000000 rate=1.000000"},
        {3, ANIMCMD_CLEAR_CHILDREN, 0, 0.0f, 0.0f, 1.0f, "ClearAnimStrict (tree=", "root=none weight=0.000000 time=0.000000 rate=1.000000"},
    };
    for (const auto &c : cases)
    {
        // Queue and console are both emptied, so the single command and the line found below can
        // come only from this case's call.
        memset(g_animCommands, 0, sizeof(g_animCommands));
        testconsole::g_console.clear();
        switch (c.op)
        {
        case 0:
            // This call takes no rate, yet its command must carry 1.0. It also leaves the flags at
            // 0, where the full set in the next case raises ANIMCMD_FLAG_FULL.
            Actor_SetAnimLimited(actor, tree, 3, c.weight, c.time);
            break;
        case 1:
            Actor_SetAnim(actor, tree, 3, c.weight, c.time, c.rate);
            break;
        case 2:
            Actor_ClearAnim(actor, tree, 3);
            break;
        default:
            Actor_ClearAnimStrict(actor, tree, 3);
            break;
        }
        const std::vector<AnimCommand> cmds = Commands();
        ASSERT_EQ(cmds.size(), 1u) << c.op;
        EXPECT_EQ(cmds[0].cmdType, c.cmdType) << c.op;
        EXPECT_EQ(cmds[0].animIndex, 3);
        EXPECT_EQ(cmds[0].flags, c.flags) << c.op;
        EXPECT_FLOAT_EQ(cmds[0].weight, c.weight);
        EXPECT_FLOAT_EQ(cmds[0].time, c.time);
        EXPECT_FLOAT_EQ(cmds[0].rate, c.rate);
        // The labels include the opening bracket, so "ClearAnim (" cannot match a "ClearAnimStrict
        // (" line. The tail is then searched from the label onwards, not from the start of the
        // console.
        const size_t at = testconsole::g_console.find(c.label);
        ASSERT_NE(at, std::string::npos) << testconsole::g_console;
        EXPECT_NE(testconsole::g_console.find(std::string(c.tail) + " level time=0)\n", at), std::string::npos)
            << testconsole::g_console;
    }
    // Another entity's number prints nothing; an animation outside the list does nothing.
    Dvar_SetIntByName("g_dumpAnimsCommands", ent->s.number + 1);
    memset(g_animCommands, 0, sizeof(g_animCommands));
    testconsole::g_console.clear();
    Actor_SetAnimLimited(actor, tree, 3, 1.0f, 0.0f);
    Actor_SetAnim(actor, tree, 4000, 1.0f, 0.0f, 1.0f);
    Actor_ClearAnimStrict(actor, nullptr, 3);
    // The one command is the limited set, queued although nothing was printed; index 4000 and the
    // null tree add none.
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Count("SetAnim"), 0u);
}

// The slope blend: down and up factors are the inverses of the down and up
// angles, so that a slope of the down angle gives the down animation alone.
TEST_F(ActorAnimTreeTest, TheProneBlendWeighsTheSlopeAnimationsAndIsNotReappliedUnchanged)
{
    actor->proneAnims[0] = 1;
    actor->proneAnims[1] = 2;
    actor->proneAnims[2] = 3;
    // The pitch difference times a factor is the slope weight: -10 * (1 / -20) = 0.5 down, 20 * (1
    // / 40) = 0.5 up. A difference of 60 would give 1.5 and is held at 0.99, leaving 0.01 for the
    // level animation. From 350 to 10 the raw difference is -340, which wraps to 20.
    actor->proneDownFactor = 1.0f / -20.0f;
    actor->proneUpFactor = 1.0f / 40.0f;
    const struct
    {
        float pitch1, pitch2;
        float down, level, up;
    } cases[] = {
        {5, -5, 0.5f, 0.5f, 0.0f},      // sloping down by 10
        {0, 20, 0.0f, 0.5f, 0.5f},      // up by 20
        {0, 60, 0.0f, 0.01f, 0.99f},    // the slope weight stops at 0.99
        {350, 10, 0.0f, 0.5f, 0.5f},    // the difference is taken to -180..180
        {0, 0, 0.0f, 1.0f, 0.0f},
    };
    for (const auto &c : cases)
    {
        memset(g_animCommands, 0, sizeof(g_animCommands));
        actor->prone.groundPitch1 = c.pitch1;
        actor->prone.groundPitch2 = c.pitch2;
        // Passing false applies the blend even if the difference has not changed, so every case
        // gets its three commands.
        Actor_UpdateProne(actor, false);
        const std::vector<AnimCommand> cmds = Commands();
        ASSERT_EQ(cmds.size(), 3u) << c.pitch1 << " " << c.pitch2;
        // The level animation takes what the slope leaves, so the three weights of each case add
        // up to 1.
        const float expected[3] = {c.down, c.level, c.up};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(cmds[i].animIndex, i + 1);
            EXPECT_EQ(cmds[i].cmdType, ANIMCMD_SET);
            EXPECT_EQ(cmds[i].flags, 0) << "limited: the parents stay";
            EXPECT_NEAR(cmds[i].weight, expected[i], 1e-5f) << c.pitch1 << " " << c.pitch2 << " " << i;
            EXPECT_FLOAT_EQ(cmds[i].time, 0.05f);
        }
        EXPECT_FLOAT_EQ(actor->proneLastPitchDiff, AngleNormalize180(c.pitch2 - c.pitch1));
    }
    // Measured again on the same ground, the blend stays as it is.
    Actor_UpdateProne(actor, true);
    // The first measuring call may find a pitch other than the last case's and send a new blend,
    // so its lines are dropped and only the repeat is judged.
    testconsole::g_console.clear();
    Actor_UpdateProne(actor, true);
    EXPECT_EQ(Count("Actor SetAnim"), 0u) << testconsole::g_console;
    Actor_UpdateProne(actor, false);
    EXPECT_EQ(Count("Actor SetAnim"), 3u) << "without a measure the blend is forced";
}
}   // namespace
