// Anim trees: nodes under their ancestors in anim-index order, the pool's
// limit, the newest of two copies, bone maps, the queries, copying trees,
// the sync group's "void_loop" stand-in, and the debug display.
#include <gtest/gtest.h>

#include "tests/animation/xanim_tree_test_support.h"

using namespace treetest;

namespace
{
// Frames over the rate of 30 give the length, so 30 looping frames last one second. Both bones
// hold still, and "ghost" is in none of the test models, which gives the bone maps an unmatched
// bone.
aw::AnimFile Simple(int frames, bool looping, std::vector<aw::Notetrack> notes = {})
{
    aw::AnimFile file;
    file.frameCount = (uint16_t)frames;
    file.looping = looping;
    file.frameRate = 30;
    aw::RotKey key;
    key.z = 1000;
    file.bones = {animtest::Bone("j1", true, animtest::Rot({0}, {key})), animtest::Bone("ghost", true, {})};
    file.notetracks = notes;
    return file;
}

class XAnimTreeTest : public TreeTest
{
protected:
    // root: [1 blend "walks", 2 anim "idle"]; 1: [3 anim "walk", 4 anim "run"]
    void Build(bool names = false)
    {
        list = List(5);
        list.Blend(0, 1, 2);
        list.Blend(1, 3, 2);
        list.Anim(2, 0, Parts("idle", Simple(10, false)));
        list.Anim(3, 1, Parts("walk", Simple(30, true)));
        list.Anim(4, 1, Parts("run", Simple(20, true)));
        if (names)
        {
            // The list keeps only the pointer to this table, so the table must be static to
            // outlive Build. Names are ordered by entry index.
            static const char *text[] = {"root", "walks", "idle", "walk", "run"};
            list.anims->debugName = "set";
            list.anims->debugAnimNames = text;
        }
        XModel *model = store.Make("m", {{"root", -1, {}, 0}, {"j1", 0, {}, 0}, {"j2", 1, {}, 0}});
        Create(list, {{model, 0, 0}});
    }
    List list;
};

TEST_F(XAnimTreeTest, NodesComeUnderTheirAncestorsInIndexOrder)
{
    Build();
    // Nodes are created from the highest entry down, so the sibling order checked below can only
    // come from the insertion. This first call also has to create the missing root and blend 1.
    unsigned run = XAnimCreateInfo(obj.tree, &obj, 4);
    unsigned walk = XAnimCreateInfo(obj.tree, &obj, 3);
    unsigned idle = XAnimCreateInfo(obj.tree, &obj, 2);
    unsigned root = XAnim_TreeRoot(obj.tree);
    unsigned walks = Node(1);
    ASSERT_NE(root, 0u);
    // The root was created only as an ancestor, and still starts with goal weight and rate 1; with
    // 0 it would silence everything below it.
    EXPECT_EQ(XAnim_Info(root)->goalWeight, 1.0f);
    EXPECT_EQ(XAnim_Info(root)->rate, 1.0f);
    EXPECT_EQ(XAnim_Info(root)->firstChild, walks);
    EXPECT_EQ(XAnim_Info(walks)->next, idle);
    EXPECT_EQ(XAnim_Info(walks)->firstChild, walk);
    EXPECT_EQ(XAnim_Info(walk)->next, run);
    EXPECT_EQ(XAnim_Info(run)->prev, walk);
    EXPECT_EQ(XAnim_Info(run)->parent, walks);
    EXPECT_EQ(XAnim_Info(walk)->u.parts, list.anims->entries[3].u.parts);
    EXPECT_EQ(XAnim_Info(walks)->u.blend.firstChild, 3);
    EXPECT_EQ(Node(4), run);
    EXPECT_EQ(XAnimFindInfo(obj.tree, 4, walks), run);
    // The third argument limits the search to the nodes below it. Idle exists but hangs from the
    // root, so the result is 0.
    EXPECT_EQ(XAnimFindInfo(obj.tree, 2, walks), 0u);

    // Bone maps: "j1" is model bone 1, "ghost" none; equal maps are shared.
    const uint8_t *map = XAnim_MapBytes(XAnim_Info(walk)->animToModel);
    // Byte 16 holds the number of animation bones, and from byte 17 on there is one model bone for
    // each. The bytes before it are a bit mask of the model bones in use, with bone 0 in the
    // highest bit: 0x80000000 >> 1 is 0x40000000, whose 0x40 is byte 3 in little-endian order.
    EXPECT_EQ(map[16], 2);
    EXPECT_EQ(map[17], XANIM_BONE_NONE);   // "ghost": no keys, first in rotation order
    EXPECT_EQ(map[18], 1);
    EXPECT_EQ(map[3], 0x40);               // bone 1: 0x40000000 of word 0
    EXPECT_EQ(XAnim_Info(walk)->animToModel, XAnim_Info(run)->animToModel);

    int free = XAnim_FreeInfoCount();
    XAnimFreeInfo(obj.tree, walks);
    // Freeing a node frees its whole subtree: walks, walk and run. Idle must then become the first
    // child, with its prev link reset to 0.
    EXPECT_EQ(XAnim_FreeInfoCount(), free + 3);
    EXPECT_EQ(XAnim_Info(root)->firstChild, idle);
    EXPECT_EQ(XAnim_Info(idle)->prev, 0u);
    XAnimFreeInfo(obj.tree, root);
    EXPECT_EQ(XAnim_TreeRoot(obj.tree), 0u);
    // One less than the array size, because index 0 means "no node" and is not handed out.
    EXPECT_EQ(XAnim_FreeInfoCount(), XANIM_INFO_COUNT - 1);
}

TEST_F(XAnimTreeTest, ThePoolHolds4095Nodes)
{
    XAnimParts *parts = Parts("idle", Simple(10, false));
    // One entry for the root plus XANIM_INFO_COUNT children, so the list has more entries than the
    // pool has nodes and it is the pool that runs out.
    List big(XANIM_INFO_COUNT + 1);
    big.Blend(0, 1, XANIM_INFO_COUNT);
    for (unsigned i = 1; i <= XANIM_INFO_COUNT; ++i)
        big.Anim(i, 0, parts);
    XModel *model = store.Make("m", {{"root", -1, {}, 0}, {"j1", 0, {}, 0}});
    Create(big, {{model, 0, 0}});
    // Stops at child 4093. The first call also takes a node for the root, which makes 4094 of the
    // 4095 in use.
    for (unsigned i = 1; i < XANIM_INFO_COUNT - 2; ++i)
        XAnimCreateInfo(obj.tree, &obj, i);
    EXPECT_EQ(XAnim_FreeInfoCount(), 1);       // the root and 4093 children in use
    // The 4095th node fits; the 4096th does not.
    modeltest::Raised raised = modeltest::RaiseOf([&] {
        XAnimCreateInfo(obj.tree, &obj, XANIM_INFO_COUNT - 2);
        XAnimCreateInfo(obj.tree, &obj, XANIM_INFO_COUNT - 1);
    });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, ERR_LITERAL_MARKER "exceeded maximum number of anim info");
    // Zero free nodes shows that the first of the two calls took the last node and the second one
    // raised the error.
    EXPECT_EQ(XAnim_FreeInfoCount(), 0);
    XAnimFreeInfo(obj.tree, XAnim_TreeRoot(obj.tree));
    EXPECT_EQ(XAnim_FreeInfoCount(), XANIM_INFO_COUNT - 1);
}

TEST_F(XAnimTreeTest, Queries)
{
    Build();
    // Without nodes.
    EXPECT_TRUE(XAnimIsFinished(obj.tree, 3));
    EXPECT_TRUE(XAnimIsOff(obj.tree, 3));
    EXPECT_EQ(XAnimGetWeight(obj.tree, 3), 0.0f);
    // The list does place 3 below 1, but these queries look at the tree's nodes, and there are
    // none yet.
    EXPECT_FALSE(XAnimHasChildren(obj.tree, 1));
    EXPECT_FALSE(XAnimIsAncestorOf(obj.tree, 1, 3));

    XAnimSetGoalWeight(&obj, 3, 0.5f, 0.2f, 1, 0, 0, false);
    XAnimInfo *walk = Info(3);
    // With a blend time of 0.2 the weight still starts at 0. The node does not count as off,
    // because its goal is 0.5.
    EXPECT_FALSE(XAnimIsOff(obj.tree, 3));
    EXPECT_TRUE(XAnimHasChildren(obj.tree, 1));
    EXPECT_TRUE(XAnimIsAncestorOf(obj.tree, 1, 3));
    EXPECT_TRUE(XAnimIsAncestorOf(obj.tree, 3, 3));
    EXPECT_FALSE(XAnimIsAncestorOf(obj.tree, 3, 1));
    // Looping is a property of the data, so this query takes the list and needs no node. A blend
    // entry has no data of its own and reports false.
    EXPECT_TRUE(XAnimIsLooped(list.anims, 3));
    EXPECT_FALSE(XAnimIsLooped(list.anims, 2));
    EXPECT_FALSE(XAnimIsLooped(list.anims, 1));

    struct Case
    {
        float oldTime, time;
        int16_t oldCycles, cycles;
        bool finished;
    };
    // An animation counts as finished in a step when its time went backwards, its cycle count
    // changed or its time reached 1. The third case needs the counts, since equal times alone look
    // like standing still.
    const Case cases[] = {
        {0.2f, 0.4f, 0, 0, false},
        {0.9f, 0.1f, 0, 0, true},     // wrapped
        {0.4f, 0.4f, 0, 1, true},     // a whole cycle
        {0.9f, 1.0f, 0, 0, true},     // at the end
    };
    for (const Case &c : cases)
    {
        walk->oldTime = c.oldTime;
        walk->time = c.time;
        walk->oldCycleCount = c.oldCycles;
        walk->cycleCount = c.cycles;
        EXPECT_EQ(XAnimIsFinished(obj.tree, 3), c.finished) << c.oldTime << " " << c.time;
    }
    EXPECT_FALSE(XAnimIsFadingOut(Node(3)));
    // Only blend 1 loses its goal; walk keeps its own 0.5. The check must therefore climb through
    // the parents to see the fade.
    XAnimClearGoalWeightByIndex(obj.tree, 1, 0.5f);
    EXPECT_TRUE(XAnimIsFadingOut(Node(3)));     // through its parent

    // The sample was built without any notetracks, so this "end" mark is one that every loaded
    // animation here gets by itself.
    EXPECT_TRUE(XAnimHasNotetrack(list.anims, 3, Str("end")));
    EXPECT_FALSE(XAnimHasNotetrack(list.anims, 3, Str("fire")));
}

TEST_F(XAnimTreeTest, FindsTheNewestCopyAfterARestart)
{
    Build();
    XAnimSetGoalWeight(&obj, 3, 1.0f, 0, 1, 0, 0, false);
    unsigned old = Node(3);
    // Moves the first copy to the middle, so that the time tells the copies apart after the
    // restart.
    XAnim_Info(old)->time = XAnim_Info(old)->oldTime = 0.5f;
    XAnimSetGoalWeight(&obj, 3, 1.0f, 0.3f, 1, 0, 0, true);
    // The search returns the first matching sibling. That is why the new copy has to stand in
    // front of the old one.
    unsigned fresh = Node(3);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(XAnim_Info(fresh)->next, old);        // placed before the old copy
    EXPECT_EQ(XAnim_Info(fresh)->time, 0.0f);
    EXPECT_EQ(XAnim_Info(old)->goalWeight, 0.0f);   // the old one fades out
    // The old copy fades out over the same 0.3 that the new one was given to blend in.
    EXPECT_FLOAT_EQ(XAnim_Info(old)->blendTime, 0.3f);
    EXPECT_EQ(XAnimGetTime(obj.tree, 3), 0.0f);
}

TEST_F(XAnimTreeTest, AChildsNodeBelowItsParentsIsTheOneTheSearchFromTheRootFinds)
{
    Build();
    // Compares a lookup among the parent's children with a search from the root, for each entry
    // except the root, which has no parent. On the empty tree the parent is node 0, and both must
    // give 0.
    auto expectSame = [&](const char *when) {
        for (unsigned e = 1; e < 5; ++e)
            EXPECT_EQ(XAnimFindChildInfo(Node(list.anims->entries[e].parent), e), Node(e)) << when << " " << e;
    };
    expectSame("empty");
    XAnimSetGoalWeight(&obj, 3, 1.0f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 3, 1.0f, 0.3f, 1, 0, 0, true);   // two copies of walk
    XAnimSetGoalWeight(&obj, 4, 0.5f, 0, 1, 0, 0, false);
    expectSame("walk restarted");
    // Entry 1 now has two nodes as well, so both searches must also agree on which copy of the
    // parent to go below.
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0.3f, 1, 0, 0, true);   // the blend itself restarted
    expectSame("walks restarted");
    EXPECT_EQ(XAnimGetInfoWeight(Node(4)), XAnimGetWeight(obj.tree, 4));
    EXPECT_EQ(XAnimGetInfoWeight(0), 0.0f);

    // walk and run at their weights in one walk of the children, each as XAnimGetWeight gives it.
    XAnimSetGoalWeight(&obj, 3, 0.25f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 4, 0.75f, 0, 1, 0, 0, false);
    const float weights[2] = {XAnimGetWeight(obj.tree, 3), XAnimGetWeight(obj.tree, 4)};
    unsigned infos[2] = {};
    // Takes a parent node, the first child entry, a count and the expected weights. On a match it
    // also hands back the nodes it found; the array may be null, as in the calls below.
    EXPECT_TRUE(XAnimChildWeightsAre(Node(1), 3, 2, weights, infos));
    EXPECT_EQ(infos[0], Node(3));
    EXPECT_EQ(infos[1], Node(4));
    const float other[2] = {weights[0], weights[1] + 0.5f};
    EXPECT_FALSE(XAnimChildWeightsAre(Node(1), 3, 2, other, nullptr));
    const float none[2] = {0.0f, 0.0f};
    EXPECT_TRUE(XAnimChildWeightsAre(0, 3, 2, none, nullptr));   // no node: all weigh 0
}

TEST_F(XAnimTreeTest, CloneAndCopyWeights)
{
    Build();
    // A blend time of 0 sets the weight at once and marks it as set directly. Entry 2 below blends
    // over 0.5, so only its goal changes. The copy further down treats the two differently.
    XAnimSetGoalWeight(&obj, 3, 0.7f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 2, 0.4f, 0.5f, 2, Str("note"), 3, false);
    Info(3)->time = 0.25f;
    XAnimTree copy = {};
    XAnimCloneTree(&copy, obj.tree);
    unsigned idle = XAnimFindInfo(&copy, 2, 0);
    ASSERT_NE(idle, 0u);
    EXPECT_NE(idle, Node(2));
    EXPECT_FLOAT_EQ(XAnim_Info(idle)->goalWeight, 0.4f);
    EXPECT_FLOAT_EQ(XAnim_Info(idle)->rate, 2.0f);
    EXPECT_STREQ(Scr_StringFromId(XAnim_Info(idle)->notifyName, 0), "note");
    EXPECT_EQ(XAnim_Info(idle)->notifyType, 3);
    EXPECT_FLOAT_EQ(XAnimGetTime(&copy, 3), 0.25f);

    // A second object follows the copy: old times, goals, rates; the weight
    // only where the source set it directly.
    DObj other;
    XAnimTree *tree = XAnimCreateTree(list.anims, modeltest::Alloc);
    DObjCreate(&other, tree, obj.models, obj.numModels, 9);
    // This entry plays only in the second object, so the copy has to bring its goal down to 0.
    XAnimSetGoalWeight(&other, 4, 1.0f, 0, 1, 0, 0, false);
    // Makes the old time (0.2) differ from the time (0.25), so the result shows which of them the
    // copy takes.
    XAnim_Info(XAnimFindInfo(&copy, 3, 0))->oldTime = 0.2f;
    XAnimCopyTreeWeights(&other, &copy);
    EXPECT_FLOAT_EQ(XAnimGetTime(tree, 3), 0.2f);
    EXPECT_FLOAT_EQ(XAnimGetWeight(tree, 3), 0.7f);                // set directly: weightSet
    EXPECT_FLOAT_EQ(XAnim_Info(XAnimFindInfo(tree, 2, 0))->goalWeight, 0.4f);
    EXPECT_FLOAT_EQ(XAnim_Info(XAnimFindInfo(tree, 2, 0))->blendTime, 0.5f);
    EXPECT_EQ(XAnim_Info(XAnimFindInfo(tree, 4, 0))->goalWeight, 0.0f);   // not in the source
    XAnimFreeInfo(tree, XAnim_TreeRoot(tree));
    DObjFree(&other);
    XAnimFreeInfo(&copy, XAnim_TreeRoot(&copy));
}

TEST_F(XAnimTreeTest, SyncGroupsTakeVoidLoopForAMissingAnimation)
{
    Build(true);
    // A local copy of the data is marked as the default, so the data shared through the store
    // stays as it was.
    XAnimParts missing = *list.anims->entries[2].u.parts;
    missing.isDefault = 1;
    list.anims->entries[2].u.parts = &missing;
    struct Case
    {
        unsigned entry;
        bool looping;
        const char *message;
    };
    // The last case fails because "void_loop" has not been added yet, so this table must run
    // before the Add below.
    const Case cases[] = {
        {3, true, ""},
        {2, false, ""},     // the default matches a non-looping group
        {3, false, ERR_LITERAL_MARKER "animation 'walk' in 'set' cannot be sync nonlooping and looping"},
        {2, true, ERR_LITERAL_MARKER "Cannot find 'xanim/void_loop'.\nThis is a default xanim file that you should have.\n"},
    };
    for (const Case &c : cases)
    {
        modeltest::Raised raised =
            modeltest::RaiseOf([&] { XAnimCheckSyncAnimation(list.anims, c.entry, c.looping, modeltest::Alloc); });
        EXPECT_EQ(raised.message, c.message) << c.entry;
    }
    // Swaps run's looping data for a non-looping one. The message still says 'run', since it uses
    // the list's kept name and not the data's name, "still".
    list.anims->entries[4].u.parts = Parts("still", Simple(10, false));
    modeltest::Raised raised =
        modeltest::RaiseOf([&] { XAnimCheckSyncAnimation(list.anims, 4, true, modeltest::Alloc); });
    EXPECT_EQ(raised.message, ERR_LITERAL_MARKER "animation 'run' in 'set' cannot be sync looping and nonlooping");

    Add("void_loop", Simple(1, true));
    XAnimCheckSyncAnimation(list.anims, 2, true, modeltest::Alloc);
    ASSERT_NE(list.anims->entries[2].u.parts, &missing);
    EXPECT_STREQ(list.anims->entries[2].u.parts->name, "void_loop");
    EXPECT_TRUE(list.anims->entries[2].u.parts->looping);
}

TEST_F(XAnimTreeTest, Display)
{
    Build(true);
    char buffer[XANIM_DISPLAY_SIZE];
    // A null tree and a tree without a root are reported differently. In the full display below,
    // the prefix appears on the first line only.
    XAnimDisplay(nullptr, "> ", buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "> NO TREE\n");
    XAnimDisplay(obj.tree, "> ", buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "> NO TREE CHILDREN\n");

    XAnimSetGoalWeight(&obj, 3, 0.5f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 4, 1.0f, 0.5f, 2, Str("runner"), 0, false);
    // A goal of 0 still creates a node when there is none, so idle shows up in the display.
    XAnimSetGoalWeight(&obj, 2, 0.0f, 0, 1, 0, 0, false);
    Info(3)->oldTime = 0.9f;
    Info(3)->time = 0.1f;
    // The flag is set on the node and not on the list entry. The flagged blend prints its rate and
    // times, while the root, without a flag, prints its weight alone.
    Info(1)->u.blend.flags |= XANIM_FLAG_SYNC_LOOP;
    // Each level is indented by one space. Run, still on its way from 0 to 1, is marked ^4; idle,
    // resting at 0, is marked ^0; walk, steady at 0.50, has no mark.
    XAnimDisplay(obj.tree, "> ", buffer, sizeof(buffer));
    // walk: 30 frames looping, frequency 1; (0.1 - 0.9 + 1) / 1 = 0.2.
    EXPECT_STREQ(buffer, "> root: (weight) 1.00 -> 1.00\n"
                         " walks: (weight) 1.00 -> 1.00, (rate) 1.00, (time) 0.00 -> 0.00\n"
                         "  walk: (weight) 0.50 -> 0.50, (rate) 1.00, (time) 0.90 -> 0.10, (realtimedelta) 0.20\n"
                         "  ^4run: (weight) 0.00 -> 1.00, (rate) 2.00, (time) 0.00 -> 0.00, (realtimedelta) 0.00, "
                         "'runner'\n"
                         " ^0idle: (weight) 0.00 -> 0.00, (rate) 1.00, (time) 0.00 -> 0.00, (realtimedelta) 0.00\n"
                         "\n");
    // Without kept names: the data's name, a blend node's index.
    list.anims->debugAnimNames = nullptr;
    EXPECT_STREQ(XAnimGetAnimDebugName(3, list.anims), "walk");
    EXPECT_STREQ(XAnimGetAnimDebugName(1, list.anims), "1");
    // Kept names are put back so that the last check shows the entry's name with the mark for
    // missing data.
    static const char *text[] = {"root", "walks", "idle", "walk", "run"};
    list.anims->debugAnimNames = text;
    XAnimParts missing = *list.anims->entries[2].u.parts;
    missing.isDefault = 1;
    list.anims->entries[2].u.parts = &missing;
    EXPECT_STREQ(XAnimGetAnimDebugName(2, list.anims), "^3idle (missing)");
}
} // namespace
