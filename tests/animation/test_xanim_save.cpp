// Saving and restoring anim trees through a memory file: every node field
// round trips, the stream's layout pinned byte by byte, a stream naming an
// entry past the list refused, and damaged streams never crash.
#include <gtest/gtest.h>

#include <memory>

#include "core/com_memfile.h"
#include "tests/animation/xanim_tree_test_support.h"
#include "tests/support/test_random.h"

using namespace treetest;

namespace
{
// The single rotation key on frame 0 holds one pose for all 20 frames, so looping is the only
// thing that differs between the samples.
aw::AnimFile Plain(bool looping)
{
    aw::AnimFile file;
    file.frameCount = 20;
    file.looping = looping;
    aw::RotKey key;
    key.z = 500;
    file.bones = {animtest::Bone("j1", true, animtest::Rot({0}, {key}))};
    return file;
}

class SaveTest : public TreeTest
{
protected:
    // root: [1 sync blend, 2 anim]; 1: [3, 4 anims]
    void Build()
    {
        // Child runs are consecutive entries: the root's run starts at 1 and holds 1 and 2, and
        // blend 1's run starts at 3 and holds 3 and 4. The two animations below the looping sync
        // blend must loop themselves.
        list = List(5);
        list.Blend(0, 1, 2);
        list.Blend(1, 3, 2, XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_ROOT);
        list.Anim(2, 0, Parts("two", Plain(false)));
        list.Anim(3, 1, Parts("three", Plain(true)));
        list.Anim(4, 1, Parts("four", Plain(true)));
        XModel *model = store.Make("m", {{"root", -1, {}, 0}, {"j1", 0, {}, 0}});
        Create(list, {{model, 0, 0}});
    }

    static std::vector<uint8_t> Save(const XAnimTree *tree) { return SaveTree(tree); }
    static bool Load(const std::vector<uint8_t> &image, XAnimTree *tree) { return LoadTree(image, tree); }

    // Lists a node before its children and follows siblings through next. Index 0 ends both walks,
    // since it stands for no node. Two copies of a restarted entry are siblings, so both are
    // listed.
    static void PreOrder(unsigned node, std::vector<unsigned> *out)
    {
        out->push_back(node);
        for (unsigned c = XAnim_Info(node)->firstChild; c; c = XAnim_Info(c)->next)
            PreOrder(c, out);
    }

    List list;
};

TEST_F(SaveTest, EveryNodeFieldRoundTrips)
{
    Build();
    // The leaves get their weights before sync blend 1, because setting the blend picks the
    // heaviest animation below it as its notify child. Here that is 3, at 0.6 against 0.4.
    XAnimSetGoalWeight(&obj, 3, 0.6f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 4, 0.4f, 0.3f, 1.25f, Str("four"), 9, false);
    XAnimSetGoalWeight(&obj, 1, 0.8f, 0.2f, 1.5f, Str("sync"), 3, false);
    XAnimSetGoalWeight(&obj, 2, 0.5f, 0.7f, 0.5f, Str("end"), 1, false);
    // A restart leaves two copies of entry 2, the newer first.
    Info(2)->time = Info(2)->oldTime = 0.4f;
    // The last argument asks for a restart. The old copy stays as a sibling with goal 0, so the
    // walk gives root, 1, 3, 4, new 2, old 2: six nodes.
    XAnimSetGoalWeight(&obj, 2, 0.5f, 0.25f, 1, Str("end"), 2, true);
    std::vector<unsigned> nodes;
    PreOrder(XAnim_TreeRoot(obj.tree), &nodes);
    ASSERT_EQ(nodes.size(), 6u);
    // Each float gets its own value, rising by 0.01 per field, so a swapped or shifted field
    // cannot compare equal by chance. Six nodes with four steps each end near 0.25, still below a
    // full cycle.
    float v = 0.01f;
    for (unsigned n : nodes)
    {
        XAnimInfo *info = XAnim_Info(n);
        info->time = v += 0.01f;
        info->oldTime = v += 0.01f;
        info->cycleCount = (int16_t)(n * 3);
        info->oldCycleCount = (int16_t)(n * 5);
        info->blendTime = v += 0.01f;
        info->weight = v += 0.01f;
        info->weightSet = (uint8_t)(n & 1);
        // Gives -1, 0 or 1 by pool index. For n % 3 == 0 the unsigned subtraction wraps around,
        // and the cast to 16 bits turns that into -1.
        info->notifyIndex = (int16_t)(n % 3 - 1);
    }

    std::vector<uint8_t> image = Save(obj.tree);
    XAnimTree loaded = {list.anims, 0};
    ASSERT_TRUE(Load(image, &loaded));
    // A node in the stream has no bone map, so the maps must be rebuilt against the object's model
    // before animToModel can be compared.
    XAnimResetAnimMap(&obj, XAnim_TreeRoot(&loaded));
    std::vector<unsigned> back;
    PreOrder(XAnim_TreeRoot(&loaded), &back);
    ASSERT_EQ(back.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        SCOPED_TRACE(i);
        const XAnimInfo *a = XAnim_Info(nodes[i]);
        const XAnimInfo *b = XAnim_Info(back[i]);
        EXPECT_EQ(b->animIndex, a->animIndex);
        // Compares the state bit for bit as one block that starts at time, so the state fields
        // must stay together in the struct. The notify fields lie outside this block and are
        // checked one by one.
        EXPECT_EQ(memcmp(&a->time, &b->time, XANIM_STATE_SIZE), 0);
        EXPECT_EQ(b->notifyIndex, a->notifyIndex);
        EXPECT_EQ(b->notifyChild, a->notifyChild);
        EXPECT_EQ(b->notifyType, a->notifyType);
        EXPECT_EQ(b->notifyName, a->notifyName);    // the same interned text
        EXPECT_EQ(b->animToModel, a->animToModel);  // the same bone map once reset
        EXPECT_EQ(b->u.parts, a->u.parts);
        // Both trees hold nodes from one pool at the same time, so their indices differ. Parents
        // are therefore matched by the entry they play.
        EXPECT_EQ(XAnim_Info(b->parent)->animIndex, XAnim_Info(a->parent)->animIndex);
    }
    EXPECT_EQ(XAnim_Info(back[4])->next, back[5]);  // the two copies of 2 in their order
    EXPECT_EQ(XAnimFindInfo(&loaded, 2, 0), back[4]);
    EXPECT_EQ(XAnim_Info(back[5])->goalWeight, 0.0f);
    EXPECT_EQ(Info(1)->notifyChild, 3);
    XAnimFreeInfo(&loaded, XAnim_TreeRoot(&loaded));
}

TEST_F(SaveTest, TheStreamLayout)
{
    Build();
    // root, 1, 3, 2: a root whose first child has one child.
    XAnimSetGoalWeight(&obj, 3, 1.0f, 0, 1, 0, 0, false);
    // The type 0x0102 and the notifyIndex 0x0304 each have two different bytes, so the comparison
    // below also fixes the byte order: low byte first.
    XAnimSetGoalWeight(&obj, 2, 1.0f, 0, 1, Str("end"), 0x0102, false);
    Info(2)->notifyIndex = 0x0304;
    std::vector<uint8_t> image = Save(obj.tree);
    // Four 16-bit values, one byte telling whether a name follows, then the raw state. A change to
    // XANIM_STATE_SIZE moves every later node in the stream.
    const int block = 2 + 2 + 2 + 2 + 1 + XANIM_STATE_SIZE;     // a node without a name
    ASSERT_EQ(image.size(), 4u + 4 * block + 4 + 2);            // "end" and its NUL, the terminator
    const uint8_t *p = image.data() + 4;                        // past the segment's length
    EXPECT_EQ(p[0] | p[1] << 8, 0);
    EXPECT_EQ(p[2] | p[3] << 8, 0xFFFF);                        // notifyIndex -1
    EXPECT_EQ(p[8], 0);                                         // no notify name
    float weight;
    // The state starts at byte 9 of the block and this weight 24 bytes into it. That offset is not
    // aligned for a float, hence the copy.
    memcpy(&weight, p + 9 + 24, 4);
    EXPECT_EQ(weight, 1.0f);
    EXPECT_EQ(p[block] | p[block + 1] << 8, 1);
    EXPECT_EQ(p[2 * block] | p[2 * block + 1] << 8, 3);
    const uint8_t *two = p + 3 * block;
    // Entry 2, notifyIndex, a zero pair, the type, then the name flag 1 and the text with its NUL.
    // The flag is not a length: "end" has three letters.
    const uint8_t head[] = {2, 0, 0x04, 0x03, 0, 0, 0x02, 0x01, 1, 'e', 'n', 'd', 0};
    EXPECT_EQ(memcmp(two, head, sizeof(head)), 0);
    EXPECT_EQ(image[image.size() - 2], 0xFF);
    EXPECT_EQ(image[image.size() - 1], 0xFF);

    // A tree without a root writes the terminator alone.
    XAnimTree empty = {list.anims, 0};
    EXPECT_EQ(Save(&empty).size(), 4u + 2);
}

TEST_F(SaveTest, AnEntryPastTheListIsRefused)
{
    Build();
    XAnimSetGoalWeight(&obj, 4, 1.0f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, Str("sync"), 0, false);
    std::vector<uint8_t> image = Save(obj.tree);
    // Loaded against a shorter list (the tree file changed since the save).
    List shorter(4);
    // Entries 0 to 3 keep their places and kinds. Only blend 1's run shrinks from two children to
    // one, so entry 4 is the sole mismatch.
    shorter.Blend(0, 1, 2);
    shorter.Blend(1, 3, 1, XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_ROOT);
    shorter.Anim(2, 0, list.anims->entries[2].u.parts);
    shorter.Anim(3, 1, list.anims->entries[3].u.parts);
    XAnimTree tree = {shorter.anims, 0};
    // The bad entry comes third in the stream, after the root and 1. The unchanged count shows
    // that a refused load keeps no nodes from the part it had already read.
    int free = XAnim_FreeInfoCount();
    testconsole::g_console.clear();
    EXPECT_FALSE(Load(image, &tree));
    EXPECT_NE(Console().find("ERROR: saved anim tree names animation 4 of a tree of 4\n"), std::string::npos);
    EXPECT_EQ(XAnim_TreeRoot(&tree), 0u);
    EXPECT_EQ(XAnim_FreeInfoCount(), free);
    // A notify child past the list drives nothing.
    Info(1)->notifyChild = 4;
    image = Save(obj.tree);
    XAnimTree same = {list.anims, 0};
    List three(5);
    memcpy(three.anims->entries, list.anims->entries, sizeof(XAnimEntry) * 5);
    // The list still has five entries, but 4 is no longer an animation. The load succeeds and only
    // resets the stored notify child to 0.
    three.anims->entries[4].isAnim = 0;
    same.anims = three.anims;
    EXPECT_TRUE(Load(image, &same));
    EXPECT_EQ(XAnim_Info(XAnimFindInfo(&same, 1, 0))->notifyChild, 0);
    XAnimFreeInfo(&same, XAnim_TreeRoot(&same));
}

TEST_F(SaveTest, DamagedStreamsNeverCrash)
{
    Build();
    XAnimSetGoalWeight(&obj, 3, 0.5f, 0.1f, 1, Str("three"), 0, false);
    XAnimSetGoalWeight(&obj, 4, 0.5f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 2, 0.5f, 0, 1, Str("two"), 0, false);
    const std::vector<uint8_t> image = Save(obj.tree);
    const int free = XAnim_FreeInfoCount();
    // Each seed gives the same damage on every run, so the seed printed on failure is enough to
    // repeat it.
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        testrandom::Random rng(seed);
        std::vector<uint8_t> damaged = image;
        // Overwrites one to four bytes. Positions start at 4, so the segment's length is left as
        // written and the damage lands in the node data or terminator.
        for (uint32_t n = 1 + rng.Below(4); n; --n)
            damaged[4 + rng.Below((uint32_t)damaged.size() - 4)] = (uint8_t)rng.Next();
        if (rng.Below(4) == 0)
            damaged.resize(4 + rng.Below((uint32_t)damaged.size() - 4));
        XAnimTree tree = {list.anims, 0};
        // A refusal, a raised error and a successful load are all accepted here, so the result is
        // ignored. What counts is that the process survives and no node is lost.
        modeltest::RaiseOf([&] { Load(damaged, &tree); });
        if (XAnim_TreeRoot(&tree))
        {
            // Whatever came back plays and poses.
            DObj other;
            DObjCreate(&other, &tree, obj.models, obj.numModels, 3);
            XAnimResetAnimMap(&other, XAnim_TreeRoot(&tree));
            BoneMatrix m[DOBJ_MAX_PARTS];
            other.skel.mat = m;
            XAnimUpdateClientFrame(&other, 0.05f, XANIM_UPDATE_SERVER_NOTIFY | XANIM_UPDATE_CLIENT_NOTIFY);
            // The root is read again because the advance ran on damaged state; posing is skipped
            // if no tree is left.
            if (XAnim_TreeRoot(&tree))
                XAnimCalc(&other, modeltest::kAllBones);
            XAnimFreeInfo(&tree, XAnim_TreeRoot(&tree));
            DObjFree(&other);
        }
        ASSERT_EQ(XAnim_FreeInfoCount(), free) << "seed " << seed;
    }
}
} // namespace
