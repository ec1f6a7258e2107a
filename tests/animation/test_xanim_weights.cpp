// Goal weights, rates and time as tables of cases: the setters' thresholds
// and blend times, knobs and ancestors, clearing, restarts, the advance with
// its wrap and clamp, sync groups in step, and the start time in
// milliseconds.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "tests/animation/xanim_tree_test_support.h"

using namespace treetest;

namespace
{
class WeightTest : public TreeTest
{
protected:
    // root: [1 anim "loop", 2 anim "once", 3 sync blend]; 3: [4 "loop", 5 "slow"]
    void Build()
    {
        list = List(6);
        list.Blend(0, 1, 3);
        list.Blend(3, 4, 2, XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_ROOT);
        XAnimParts *loop = Parts("loop", Cycle(true));
        list.Anim(1, 0, loop);
        list.Anim(2, 0, Parts("once", Cycle(false)));
        list.Anim(4, 3, loop);
        aw::AnimFile slow = Cycle(true);
        slow.frameRate = 15;        // frequency 0.5
        list.Anim(5, 3, Parts("slow", slow));
        XModel *model = store.Make("m", {{"root", -1, {}, 0}, {"j1", 0, {}, 0}});
        Create(list, {{model, 0, 0}});
    }
    void Step(float seconds) { XAnimUpdateClientFrame(&obj, seconds, 0); }
    List list;
};

TEST_F(WeightTest, SettingGoals)
{
    Build();
    // Goals below 0.001 are 0: the limited setter makes no node for it, the
    // plain one does.
    EXPECT_EQ(XAnimSetGoalWeightLimited(&obj, 1, 0.0009f, 0.2f, 1, 0, 0, false), 0);
    EXPECT_EQ(Node(1), 0u);
    XAnimSetGoalWeight(&obj, 1, 0.0009f, 0.2f, 1, 0, 0, false);
    ASSERT_NE(Node(1), 0u);
    EXPECT_EQ(Info(1)->goalWeight, 0.0f);
    EXPECT_EQ(Info(1)->weight, 0.0f);

    // Blending up from 0 starts at goal x 0.001; blend time 0 sets the weight.
    XAnimSetGoalWeight(&obj, 2, 0.8f, 0.5f, 1.5f, 0, 0, false);
    EXPECT_FLOAT_EQ(Info(2)->weight, 0.8f * 0.001f);
    EXPECT_FLOAT_EQ(Info(2)->blendTime, 0.5f);
    EXPECT_FLOAT_EQ(Info(2)->rate, 1.5f);
    EXPECT_EQ(Info(2)->weightSet, 0);
    XAnimSetGoalWeight(&obj, 1, 0.6f, 0, 1, 0, 0, false);
    EXPECT_FLOAT_EQ(Info(1)->weight, 0.6f);
    EXPECT_EQ(Info(1)->weightSet, 1);
    // The root always takes goal 1 at once.
    XAnimSetGoalWeight(&obj, 0, 0.2f, 3.0f, 2, 0, 0, false);
    EXPECT_EQ(Info(0)->goalWeight, 1.0f);
    EXPECT_EQ(Info(0)->rate, 1.0f);

    // Blend times of a new goal over a node at weight 0.5, old goal 1,
    // 0.3 s left of its blend.
    struct Case
    {
        float goal, blend, want;
    };
    const Case cases[] = {
        {1.2f, 0.4f, 0.4f},         // beyond both: the full new time
        {0.9f, 0.2f, 0.2f},         // between: the shorter, but at least b x (0.4 / 0.9)
        {0.9f, 1.0f, 0.4444444f},   // between: 0.3 left is less than 1 x 0.4 / 0.9
        {0.25f, 0.8f, 0.8f},        // below the weight, old goal above: the full time
        {0.5f, 0.6f, 0.6f},         // equal to the weight
    };
    for (const Case &c : cases)
    {
        XAnimInfo *info = Info(1);
        info->weight = 0.5f;
        info->goalWeight = 1.0f;
        info->blendTime = 0.3f;
        XAnimSetGoalWeight(&obj, 1, c.goal, c.blend, 1, 0, 0, false);
        EXPECT_NEAR(info->blendTime, c.want, 1e-6f) << c.goal << " " << c.blend;
    }
}

TEST_F(WeightTest, KnobsAncestorsAndClearing)
{
    Build();
    // Setting a child of the sync node raises the sync node's goal to 1.
    XAnimSetGoalWeight(&obj, 4, 1.0f, 0.2f, 1, 0, 0, false);
    EXPECT_EQ(Info(3)->goalWeight, 1.0f);
    EXPECT_FLOAT_EQ(Info(3)->blendTime, 0.2f);
    // The limited setter leaves ancestors alone.
    XAnimClearGoalWeightByIndex(obj.tree, 3, 0.1f);
    XAnimSetGoalWeightLimited(&obj, 5, 1.0f, 0.2f, 1, 0, 0, false);
    EXPECT_EQ(Info(3)->goalWeight, 0.0f);

    // A knob fades its siblings over the largest weight change times the
    // blend time.
    XAnimSetGoalWeight(&obj, 1, 0.6f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 2, 0.3f, 0, 1, Str("note"), 0, false);
    XAnimSetGoalWeightKnob(&obj, 1, 1.0f, 0.5f, 1, 0, false);
    EXPECT_EQ(Info(2)->goalWeight, 0.0f);
    // The largest change: the node's own, |1 - 0.6|, over 2's 0.3 and 3's 0.001.
    EXPECT_FLOAT_EQ(Info(2)->blendTime, 0.5f * 0.4f);
    EXPECT_EQ(Info(2)->notifyName, 0);
    // With blend time 0 the siblings drop at once.
    XAnimSetGoalWeightKnob(&obj, 2, 1.0f, 0, 1, 0, false);
    EXPECT_EQ(Info(1)->weight, 0.0f);
    EXPECT_EQ(Info(1)->weightSet, 1);

    // Clearing with blend time 0 drops the weight, and the next time update
    // frees the node.
    XAnimClearGoalWeightByIndex(obj.tree, 2, 0);
    EXPECT_EQ(Info(2)->weight, 0.0f);
    Step(0.05f);
    EXPECT_EQ(Node(2), 0u);

    // KnobAll from an anim up to a root anim that is not its ancestor: 1.
    EXPECT_EQ(XAnimSetGoalWeightKnobAll(&obj, 4, 3, 1.0f, 0, 1, 0, 0, false), 0);
    EXPECT_EQ(XAnimSetGoalWeightKnobAll(&obj, 4, 2, 1.0f, 0, 1, 0, 0, false), 1);
}

TEST_F(WeightTest, WeightsMoveTowardTheirGoals)
{
    Build();
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0.4f, 1, 0, 0, false);
    struct Case
    {
        float step, weight, blendLeft;
    };
    const Case cases[] = {
        {0.1f, 0.001f + 0.999f * 0.25f, 0.3f},
        {0.1f, 0.001f + 0.999f * 0.5f, 0.2f},
        {0.3f, 1.0f, 0.0f},     // a step past the blend time reaches the goal
    };
    for (const Case &c : cases)
    {
        XAnimUpdateWeightsOnly(&obj, c.step);
        EXPECT_NEAR(Info(1)->weight, c.weight, 1e-5f);
        EXPECT_NEAR(Info(1)->blendTime, c.blendLeft, 1e-6f);
    }
    // A node below a parent of weight 0 jumps to its goal.
    XAnimSetGoalWeightLimited(&obj, 5, 0.7f, 1.0f, 1, 0, 0, false);
    XAnimUpdateWeightsOnly(&obj, 0.05f);
    EXPECT_FLOAT_EQ(Info(5)->weight, 0.7f);
}

TEST_F(WeightTest, TimeAdvances)
{
    Build();
    struct Case
    {
        unsigned anim;
        float start;
        float rate;
        std::vector<float> steps;
        float time;
        int cycles;
    };
    const Case cases[] = {
        {2, 0.95f, 1, {0.1f}, 0.99999988f, 0},          // the end clamps first ...
        {2, 0.95f, 1, {0.1f, 0.1f}, 1.0f, 0},           // ... and reaches 1 next time
        {1, 0.0f, 1, {2.3f}, 0.3f, 2},                  // a loop wraps cycle by cycle
        {1, 0.7f, 1, {2.6f}, 0.3f, 3},                  // past 1 by 2.3: three more cycles
        {1, 0.7f, 2, {0.2f}, 0.1f, 1},                  // the rate scales the step
        {1, 0.5f, 0, {1.0f}, 0.5f, 0},                  // rate 0 stands still
        {1, 0.5f, 1, {0.5f}, 0.0f, 1},                  // a loop that lands on 1 wraps
        {2, 0.5f, 1, {0.5f}, 0.99999988f, 0},           // a one-shot that lands on 1 clamps
    };
    for (const Case &c : cases)
    {
        XAnimSetGoalWeight(&obj, c.anim, 1.0f, 0, c.rate, 0, 0, false);
        XAnimSetTime(obj.tree, c.anim, c.start);
        for (float s : c.steps)
            Step(s);
        EXPECT_NEAR(Info(c.anim)->time, c.time, 2e-6f) << c.anim << " " << c.start;
        EXPECT_EQ(Info(c.anim)->cycleCount, c.cycles) << c.anim << " " << c.start;
        if (c.time == 1.0f)
        {
            EXPECT_EQ(Info(c.anim)->time, 1.0f);
        }
        XAnimClearGoalWeightByIndex(obj.tree, c.anim, 0);
        Step(0);
    }
}

TEST_F(WeightTest, RestartsAndStartTimes)
{
    Build();
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, 0, 0, false);
    unsigned node = Node(1);
    // Never started: a restart changes nothing.
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0.5f, 1, 0, 0, true);
    EXPECT_EQ(Node(1), node);
    EXPECT_EQ(Info(1)->next, 0u);
    // Restarting with blend time 0 resets the time in place.
    Step(0.25f);
    EXPECT_NEAR(Info(1)->time, 0.25f, 1e-6f);
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, 0, 0, true);
    EXPECT_EQ(Node(1), node);
    EXPECT_EQ(Info(1)->time, 0.0f);
    // A node that wrapped in the last update is not restarted.
    Step(1.1f);
    EXPECT_EQ(Info(1)->cycleCount, 1);
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, 0, 0, true);
    EXPECT_NEAR(Info(1)->time, 0.1f, 1e-5f);

    // A start time in milliseconds, only before the animation moved.
    XAnimSetGoalWeight(&obj, 2, 1.0f, 0, 2, 0, 0, false);
    XAnimStartAtMsec(&obj, 2, 200);
    EXPECT_NEAR(Info(2)->time, 2 * 0.2f * 1.0f, 1e-6f);
    XAnimStartAtMsec(&obj, 2, 100);
    EXPECT_NEAR(Info(2)->time, 0.4f, 1e-6f);
    XAnimSetTime(obj.tree, 2, 0);
    XAnimStartAtMsec(&obj, 2, 5000);
    EXPECT_FLOAT_EQ(Info(2)->time, 0.999f);
    // Just past the end (1.2 here) is clamped as well.
    XAnimSetTime(obj.tree, 2, 0);
    XAnimStartAtMsec(&obj, 2, 600);
    EXPECT_FLOAT_EQ(Info(2)->time, 0.999f);
}

TEST_F(WeightTest, SyncGroupsKeepInStep)
{
    Build();
    XAnimSetGoalWeight(&obj, 4, 0.5f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 5, 0.5f, 0, 1, 0, 0, false);
    // Average frequency of the group: (1 x 0.5 + 0.5 x 0.5) / 1 = 0.75.
    EXPECT_FLOAT_EQ(XAnimGetAverageRateFrequency(obj.tree, Node(3)), 0.75f);
    Step(1.0f);
    EXPECT_NEAR(Info(3)->time, 0.75f, 1e-6f);
    EXPECT_EQ(Info(4)->time, Info(3)->time);
    EXPECT_EQ(Info(5)->time, Info(3)->time);
    Step(0.5f);
    EXPECT_NEAR(Info(3)->time, 0.125f, 1e-5f);
    EXPECT_EQ(Info(3)->cycleCount, 1);
    EXPECT_EQ(Info(5)->cycleCount, 1);
    // A member that stops playing falls back to the group's time.
    XAnimSetGoalWeight(&obj, 5, 0.0f, 0, 1, 0, 0, false);
    Info(5)->time = 0.9f;
    XAnimUpdateWeightsOnly(&obj, 0.0f);
    EXPECT_EQ(Info(5)->time, Info(3)->time);
}

// A weight that a fade leaves below the blend floor is taken to its goal
// times 0.001 at once: a fade to 0 ends there, and the node is not kept for
// one more update with a weight too small to show; just above the floor
// the fade goes on.
TEST_F(WeightTest, FadesBelowTheFloorEndAtTheirGoal)
{
    Build();
    struct Case
    {
        float blendTime;
        float weight;   // after one 0.05 s step from weight 1 toward goal 0
    };
    const Case cases[] = {
        {0.05000002f, 0.0f},   // leaves about 4e-7
        {0.0500001f, 2.0e-6f},
    };
    for (const Case &c : cases)
    {
        XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, 0, 0, false);
        XAnimSetGoalWeight(&obj, 1, 0.0f, c.blendTime, 1, 0, 0, false);
        XAnimUpdateWeightsOnly(&obj, 0.05f);
        if (c.weight == 0.0f)
            EXPECT_EQ(Info(1)->weight, 0.0f) << c.blendTime;
        else
            EXPECT_NEAR(Info(1)->weight, c.weight, 0.5e-6f) << c.blendTime;
    }
}

// The tree's weight generation: every write of weights or nodes moves it to a
// value never seen before; times alone (set, started, advanced) keep it.
TEST_F(WeightTest, TheGenerationMovesWithEveryWeightOrNodeWriteAndNotWithTime)
{
    Build();
    XAnimTree *tree = obj.tree;
    EXPECT_EQ(0u, XAnimGetTreeGeneration(tree)) << "an empty tree";
    XAnimTree *other = XAnimCreateTree(list.anims, modeltest::Alloc);
    XAnimCreateInfo(other, &obj, 4);
    XAnimSetGoalWeight(&obj, 2, 1.0f, 0.0f, 1.0f, 0, 0, false);
    std::set<uint64_t> seen = {XAnimGetTreeGeneration(tree)};
    struct Case
    {
        const char *what;
        std::function<void()> prepare, write;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"a goal weight that makes its node", nullptr, [&] { XAnimSetGoalWeight(&obj, 1, 1, 0, 1, 0, 0, false); }, true},
        {"the same goal weight again", nullptr, [&] { XAnimSetGoalWeight(&obj, 1, 1, 0, 1, 0, 0, false); }, true},
        {"a blend begun", nullptr, [&] { XAnimSetGoalWeight(&obj, 2, 0.5f, 0.2f, 1, 0, 0, false); }, true},
        {"weights moving toward their goals", nullptr, [&] { Step(0.05f); }, true},
        {"a step of settled weights", [&] { Step(0.5f); }, [&] { Step(0.05f); }, false},
        {"a time set", nullptr, [&] { XAnimSetTime(tree, 1, 0.5f); }, false},
        {"a start time", [&] { XAnimSetGoalWeightLimited(&obj, 4, 1, 0, 1, 0, 0, false); },
         [&] { XAnimStartAtMsec(&obj, 4, 100); }, false},
        {"a server frame of settled weights", nullptr, [&] { XAnimUpdateServerFrame(&obj, false); }, false},
        {"a weight cleared", nullptr, [&] { XAnimClearGoalWeightByIndex(tree, 2, 0.0f); }, true},
        {"a server frame freeing a faded node", nullptr, [&] { XAnimUpdateServerFrame(&obj, false); }, true},
        {"a blend's children cleared", nullptr, [&] { XAnimClearTreeGoalWeights(3, tree, 0.1f); }, true},
        {"a knob", nullptr, [&] { XAnimSetGoalWeightKnob(&obj, 4, 1, 0, 1, 0, false); }, true},
        {"a knob to an ancestor", nullptr, [&] { XAnimSetGoalWeightKnobAll(&obj, 5, 0, 1, 0, 1, 0, 0, false); }, true},
        {"an animation restarted",
         [&] {
             XAnimSetGoalWeight(&obj, 1, 1, 0, 1, 0, 0, false);
             XAnimUpdateServerFrame(&obj, false);
         },
         [&] { XAnimSetGoalWeight(&obj, 1, 1, 0.2f, 1, 0, 0, true); }, true},
        {"a node freed", nullptr, [&] { XAnimFreeInfo(tree, Node(1)); }, true},
        {"weights copied from another tree", nullptr, [&] { XAnimCopyTreeWeights(&obj, other); }, true},
        {"the tree cloned from another", nullptr, [&] { XAnimCloneTree(tree, other); }, true},
        {"the tree reloaded", nullptr, [&] { ASSERT_TRUE(LoadTree(SaveTree(tree), tree)); }, true},
    };
    for (const Case &c : cases)
    {
        if (c.prepare)
            c.prepare();
        const uint64_t before = XAnimGetTreeGeneration(tree);
        seen.insert(before);
        c.write();
        const uint64_t after = XAnimGetTreeGeneration(tree);
        if (c.moves)
        {
            EXPECT_NE(0u, after) << c.what;
            EXPECT_FALSE(seen.count(after)) << c.what << ": a value seen before";
        }
        else
            EXPECT_EQ(before, after) << c.what;
        seen.insert(after);
    }
    XAnimFreeInfo(other, XAnim_TreeRoot(other));
    // A pool started again gives the tree's root slot a value never seen.
    XAnimInit();
    EXPECT_FALSE(seen.count(XAnimGetTreeGeneration(tree)));
    XAnim_SetTreeRoot(tree, 0);
}
} // namespace
