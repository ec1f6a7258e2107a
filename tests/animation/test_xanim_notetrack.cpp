// Notetracks and root motion: the script notifies of an advance in order
// (through a recording stand-in of the script side), the server step that
// stops at the next mark, sync groups' marks, the client queue with its
// fractions across a wrap and its 512 entries, and root motion of one
// animation and of a tree, across a wrap too.
#include <gtest/gtest.h>

#include <cmath>

#include "core/sys_thread.h"
#include "tests/animation/xanim_tree_test_support.h"
#include "tests/support/anim_samples.h"

using namespace treetest;

namespace
{
using Notes = std::vector<std::string>;

class NotetrackTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        Sys_InitMainThread();
    }
    // root: [1, 2 anims, 3 sync blend]; 3: [4, 5 anims]
    void Build(const aw::AnimFile &one, const aw::AnimFile &two, uint16_t entnum = 8)
    {
        list = List(6);
        list.Blend(0, 1, 3);
        list.Blend(3, 4, 2, XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_ROOT);
        list.Anim(1, 0, Parts("one", one));
        list.Anim(2, 0, Parts("two", two));
        list.Anim(4, 3, list.anims->entries[1].u.parts);
        list.Anim(5, 3, list.anims->entries[2].u.parts);
        XModel *model = store.Make("m", {{"root", -1, {}, 0}, {"j1", 0, {}, 0}});
        Create(list, {{model, 0, 0}}, entnum);
    }
    void Play(unsigned anim, float time, const char *notify = "n", uint16_t type = 0)
    {
        XAnimSetGoalWeight(&obj, anim, 1.0f, 0, 1, notify ? Str(notify) : 0, type, false);
        XAnimSetTime(obj.tree, anim, time);
    }
    Notes Advance(float step, int flags = XANIM_UPDATE_SERVER_NOTIFY)
    {
        g_notes.clear();
        XAnimUpdateClientFrame(&obj, step, flags);
        return g_notes;
    }
    List list;
};

TEST_F(NotetrackTest, ServerNotifiesInOrder)
{
    struct Case
    {
        const char *what;
        bool looping;
        std::vector<aw::Notetrack> marks;
        float start;
        std::vector<float> steps;
        std::vector<Notes> notes;
    };
    const Case cases[] = {
        {"a wrap: late marks, end, early marks", true, {{"early", 3}, {"late", 27}}, 0.85f, {0.3f},
         {{"7:n:late", "7:n:end", "7:n:early"}}},
        {"two marks in a step: the waiting threads run between them", true, {{"a", 6}, {"b", 12}}, 0.1f, {0.4f},
         {{"7:n:a", "|", "7:n:b"}}},
        {"a mark at the new time waits for the next step", true, {{"m", 15}}, 0.3f, {0.2f, 0.1f},
         {{}, {"7:n:m"}}},
        {"the end clamps, then notifies end", false, {{"m", 27}}, 0.8f, {0.5f, 0.1f}, {{"7:n:m"}, {"7:n:end"}}},
        {"standing at the end: end on every advance", false, {}, 1.0f, {0.1f, 0.1f}, {{"7:n:end"}, {"7:n:end"}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Build(Cycle(c.looping, c.marks), Cycle(false));
        Play(1, c.start);
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(Advance(c.steps[i]), c.notes[i]) << "step " << i;
        XAnimFreeInfo(obj.tree, XAnim_TreeRoot(obj.tree));
        DObjFree(&obj);
        memset(&obj, 0, sizeof(obj));
    }
}

TEST_F(NotetrackTest, NothingWithoutAnEntityOrANotifyName)
{
    Build(Cycle(true, {{"a", 6}}), Cycle(false), 0);
    Play(1, 0.1f);
    EXPECT_EQ(Advance(0.2f), Notes());
    DObjFree(&obj);
    Build(Cycle(true, {{"a", 6}}), Cycle(false));
    Play(1, 0.1f, nullptr);
    EXPECT_EQ(Advance(0.2f), Notes());
    // A fading node (goal 0) notifies nothing either.
    Play(1, 0.1f);
    XAnimClearGoalWeightByIndex(obj.tree, 1, 1.0f);
    XAnimSetGoalWeightLimited(&obj, 1, 0.0f, 1.0f, 1, Str("n"), 0, false);
    EXPECT_EQ(Advance(0.2f), Notes());
}

TEST_F(NotetrackTest, SyncGroupsUseTheirHeaviestAnimation)
{
    Build(Cycle(true, {{"from4", 6}}), Cycle(true, {{"from5", 12}}));
    // No weighted animation under the sync node yet: result 2.
    EXPECT_EQ(XAnimSetGoalWeight(&obj, 3, 1.0f, 0, 1, Str("sync"), 0, false), 2);
    XAnimSetGoalWeight(&obj, 4, 0.3f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 5, 0.7f, 0, 1, 0, 0, false);
    EXPECT_EQ(XAnimSetGoalWeight(&obj, 3, 1.0f, 0, 1, Str("sync"), 0, false), 0);
    EXPECT_EQ(Info(3)->notifyChild, 5);
    EXPECT_EQ(Advance(0.5f), (Notes{"7:sync:from5"}));
}

std::vector<float> g_times;
void AddTime(float time)
{
    g_times.push_back(time);
}

TEST_F(NotetrackTest, NotetrackTimesOfAName)
{
    Build(Cycle(true, {{"step", 3}, {"other", 6}, {"step", 24}}), Cycle(false));
    XAnimSetNotetrackTimeHook(AddTime);
    g_times.clear();
    XAnimAddNotetrackTimes(list.anims, 1, Str("step"));
    XAnimAddNotetrackTimes(list.anims, 3, Str("step"));     // a blend node has none
    XAnimSetNotetrackTimeHook(nullptr);
    EXPECT_EQ(g_times, (std::vector<float>{0.1f, 0.8f}));
}

TEST_F(NotetrackTest, TheServerStepStopsAtTheNextMark)
{
    Build(Cycle(false, {{"a", 9}, {"b", 10}}), Cycle(false));
    Play(1, 0.3f);
    XAnimUpdateWeightsOnly(&obj, 0.05f);
    struct Case
    {
        int result;
        Notes notes;
        float time;
    };
    // Mark a at the start (0.3) and b at 1/3 inside one 50 ms step: the step
    // stops just past each, then finishes at 0.35 without repeating them.
    const Case cases[] = {
        {1, {"7:n:a"}, 0.3f + 0.001f},
        {1, {"7:n:b"}, 1.0f / 3 + 0.001f},
        {0, {}, 0.35f},
    };
    for (const Case &c : cases)
    {
        g_notes.clear();
        EXPECT_EQ(XAnimUpdateServerFrame(&obj, true), c.result);
        EXPECT_EQ(g_notes, c.notes);
        EXPECT_NEAR(Info(1)->time, c.time, 1e-5f);
    }
    // Without the stop flag: the whole step, no notifies.
    XAnimUpdateWeightsOnly(&obj, 0.05f);
    g_notes.clear();
    EXPECT_EQ(XAnimUpdateServerFrame(&obj, false), 0);
    EXPECT_EQ(g_notes, Notes());
    EXPECT_NEAR(Info(1)->time, 0.40f, 1e-5f);
    // A node standing at the end finishes its step in one call.
    XAnimSetTime(obj.tree, 1, 1.0f);
    XAnimUpdateWeightsOnly(&obj, 0.05f);
    g_notes.clear();
    EXPECT_EQ(XAnimUpdateServerFrame(&obj, true), 0);
    EXPECT_EQ(g_notes, (Notes{"7:n:end"}));
}

// A one-shot reaching its end: the step that clamps it just short of 1
// passes no mark; the next one stops just past the "end" at 1 and notifies
// it, and the rest of that step finishes in one call (a node standing at
// the end notifies "end" with every advance).
TEST_F(NotetrackTest, TheServerStepStopsAtTheEndOfAOneShot)
{
    Build(Cycle(false), Cycle(false));
    Play(1, 0.98f);
    struct Case
    {
        bool newFrame;
        int result;
        Notes notes;
        float time;
    };
    const Case cases[] = {
        {true, 0, {}, 0.99999988f},
        {true, 1, {"7:n:end"}, 1.0f},
        {false, 0, {"7:n:end"}, 1.0f},
    };
    for (const Case &c : cases)
    {
        if (c.newFrame)
            XAnimUpdateWeightsOnly(&obj, 0.05f);
        g_notes.clear();
        EXPECT_EQ(XAnimUpdateServerFrame(&obj, true), c.result) << &c - cases;
        EXPECT_EQ(g_notes, c.notes) << &c - cases;
        EXPECT_EQ(Info(1)->time, c.time) << &c - cases;
    }
}

// The game steps a tree again for as long as the step stops at a mark, and
// a level script may set any non-negative rate. However slow (the extra
// millisecond past a mark then moves no time) or fast, a frame's steps come
// to an end; a slow node just short of a mark passes it once.
TEST_F(NotetrackTest, TheServerStepsOfAFrameEndAtAnyRate)
{
    struct Case
    {
        float rate;
        float start;
        int marks;   // notifies of the mark at 0.4 over the frames; -1: any
    };
    const float mark = 0.4f;
    const Case cases[] = {
        {1.0f, 0.0f, 0},
        {310.0f, 0.5f, -1},
        {1.0e-4f, mark - 0.4f * 1.0e-4f * 0.05f, 1},
        {1.0e-5f, mark - 0.4f * 1.0e-5f * 0.05f, 1},
        {1.0e-5f, mark - 0.9f * 1.0e-5f * 0.05f, 1},
        {3.0e-6f, mark - 0.1f * 3.0e-6f * 0.05f, 1},
        {1.0e-6f, mark - 0.4f * 1.0e-6f * 0.05f, 1},
        {1.0e30f, 0.5f, 0},
        {INFINITY, 0.0f, 0},
        {NAN, 0.5f, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " start " << c.start);
        Build(Cycle(true, {{"a", 6}, {"b", 12}}), Cycle(false));
        XAnimSetGoalWeight(&obj, 1, 1.0f, 0, c.rate, Str("n"), 0, false);
        XAnimSetTime(obj.tree, 1, c.start);
        int marks = 0;
        for (int frame = 0; frame < 3; ++frame)
        {
            XAnimUpdateWeightsOnly(&obj, 0.05f);
            g_notes.clear();
            int passes = 0;
            while (passes < 1000 && XAnimUpdateServerFrame(&obj, true))
                ++passes;
            EXPECT_LE(passes, 51) << "frame " << frame;
            for (const std::string &note : g_notes)
                marks += note == "7:n:b";
        }
        if (c.marks >= 0)
        {
            EXPECT_EQ(marks, c.marks);
        }
        XAnimFreeInfo(obj.tree, XAnim_TreeRoot(obj.tree));
        DObjFree(&obj);
        memset(&obj, 0, sizeof(obj));
    }
}

TEST_F(NotetrackTest, ClientQueue)
{
    Build(Cycle(true, {{"a", 6}, {"b", 24}}), Cycle(false));
    Play(1, 0.7f, nullptr, 5);
    Advance(0.6f, XANIM_UPDATE_CLIENT_NOTIFY);
    ASSERT_EQ(XAnimGetClientNotifyCount(), 3);
    struct Want
    {
        const char *name;
        float fraction;
    };
    const Want want[] = {{"b", 0.1f / 0.6f}, {"end", 0.3f / 0.6f}, {"a", 0.5f / 0.6f}};
    for (int i = 0; i < 3; ++i)
    {
        const XAnimClientNotify *n = XAnimGetClientNotify(i);
        EXPECT_STREQ(n->name, want[i].name);
        EXPECT_EQ(n->type, 5);
        EXPECT_NEAR(n->fraction, want[i].fraction, 1e-5f);
    }
    // The next update starts a new queue.
    Advance(0.05f, XANIM_UPDATE_CLIENT_NOTIFY);
    EXPECT_EQ(XAnimGetClientNotifyCount(), 0);
}

TEST_F(NotetrackTest, TheClientQueueHolds512)
{
    aw::AnimFile busy = Cycle(true);
    busy.frameCount = 250;
    busy.frameRate = 250;
    for (int f = 0; f < 200; ++f)
        busy.notetracks.push_back({"m" + std::to_string(f), (uint16_t)f});
    Build(busy, busy);
    // Three nodes each wrapping past all their marks: 603 marks for 512 places.
    for (unsigned anim : {1u, 2u, 4u})
        Play(anim, 0.9f, nullptr);
    Advance(0.99f, XANIM_UPDATE_CLIENT_NOTIFY);
    ASSERT_EQ(XAnimGetClientNotifyCount(), XANIM_CLIENT_NOTIFY_MAX);
    for (int i = 1; i < XANIM_CLIENT_NOTIFY_MAX; ++i)
        ASSERT_LE(XAnimGetClientNotify(i - 1)->fraction, XAnimGetClientNotify(i)->fraction) << i;
    EXPECT_EQ(XAnimGetClientNotify(XANIM_CLIENT_NOTIFY_MAX), nullptr);
}

class RootMotionTest : public NotetrackTest
{
protected:
    // 30 looping frames: 30 units along x over the loop, a turn of z from 0
    // to 5000 over the first half.
    static aw::AnimFile Walker()
    {
        aw::AnimFile file = Cycle(true);
        file.hasDelta = true;
        file.deltaRot.frames = {0, 15, 30};
        file.deltaRot.z = {0, 5000, 5000};
        const float mins[3] = {0, 0, 0}, size[3] = {30, 0, 0};
        file.deltaTrans = aw::Trans({0, 30}, true, mins, size, {animsamples::TKey(0, 0, 0), animsamples::TKey(255, 0, 0)});
        return file;
    }
};

TEST_F(RootMotionTest, OneAnimation)
{
    Build(Walker(), Cycle(false));
    Vec3 t;
    float yaw[2];
    XAnimCalcDelta(1, list.anims, &t, yaw, 0.5f);
    EXPECT_NEAR(t.x, 15.0f, 1e-4f);
    EXPECT_NEAR(yaw[0], 5000 / 32767.0f, 1e-6f);
    // Without a delta part: no motion, the yaw (0, 1).
    XAnimCalcDelta(2, list.anims, &t, yaw, 0.5f);
    EXPECT_EQ(t.x, 0.0f);
    EXPECT_EQ(yaw[1], 1.0f);

    struct Case
    {
        float t1, t2;
        float x;
        bool sameYaw;
    };
    const Case cases[] = {
        {0.6f, 0.9f, 9.0f, true},
        {0.8f, 0.2f, 12.0f, false},     // over the wrap: one loop's travel added
    };
    for (const Case &c : cases)
    {
        XAnimCalcRelDelta(1, list.anims, &t, yaw, c.t1, c.t2);
        // The turn is complete after frame 15: the motion is in that frame.
        float z = 5000 / 32767.0f, w = (float)floor(sqrt(32767.0 * 32767.0 - 5000.0 * 5000.0) + 0.5) / 32767.0f;
        float cs = 1 - 2 * z * z / (z * z + w * w), sn = 2 * z * w / (z * z + w * w);
        EXPECT_NEAR(t.x, c.x * cs, 1e-3f) << c.t1;
        EXPECT_NEAR(t.y, -c.x * sn, 1e-3f) << c.t1;
        if (c.sameYaw)
        {
            EXPECT_NEAR(yaw[0], 0.0f, 1e-5f);
            EXPECT_NEAR(yaw[1], 1.0f, 1e-4f);
        }
    }
}

TEST_F(RootMotionTest, Trees)
{
    aw::AnimFile still = Walker();
    still.deltaTrans = aw::OneTrans(0, 4, 0);
    still.deltaRot = aw::DeltaRot();
    Build(Walker(), still);
    XAnimSetGoalWeight(&obj, 1, 0.25f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 2, 0.75f, 0, 1, 0, 0, false);
    XAnimSetTime(obj.tree, 1, 0.2f);
    Vec3 t;
    float yaw[2];
    // By goal weights, at the nodes' times: the weighted average translation.
    XAnimCalcAbsDelta(&obj, 0, &t, yaw);
    EXPECT_NEAR(t.x, 0.25f * 6.0f, 1e-4f);
    EXPECT_NEAR(t.y, 0.75f * 4.0f, 1e-4f);
    // From the old times to the times over a wrap: 0.8 -> 0.2 of the walker.
    Info(1)->oldTime = 0.8f;
    XAnimCalcTreeRelDelta(&obj, &t, yaw, true);
    float z = 5000 / 32767.0f, w = (float)floor(sqrt(32767.0 * 32767.0 - 5000.0 * 5000.0) + 0.5) / 32767.0f;
    // The second time (0.2) is before the turn finished: frame flag 1 turns
    // by the yaw at 0.2 (z interpolated to 0.4 of 5000).
    float z2 = 0.4f * z * 32767.0f, w2 = 32767.0f + 0.4f * (w * 32767.0f - 32767.0f);
    float d = z2 * z2 + w2 * w2, cs = 1 - 2 * z2 * z2 / d, sn = 2 * z2 * w2 / d;
    EXPECT_NEAR(t.x, 0.25f * 12.0f * cs, 1e-3f);
    EXPECT_NEAR(t.y, -0.25f * 12.0f * sn, 1e-3f);
    // Nothing weighted: no motion, and the empty yaw is reported as (0, 1).
    XAnimClearGoalWeightByIndex(obj.tree, 1, 0);
    XAnimClearGoalWeightByIndex(obj.tree, 2, 0);
    XAnimCalcTreeRelDelta(&obj, &t, yaw, true);
    EXPECT_EQ(yaw[0], 0.0f);
    EXPECT_EQ(yaw[1], 1.0f);
    EXPECT_EQ(t.x, 0.0f);
}
} // namespace
