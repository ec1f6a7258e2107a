// A display object's animation tree: attaching a tree that already plays
// maps its animations' bones onto the new object's models, and the skeleton
// of an object whose tree turns one bone, against a hand computation.
#include "tests/animation/xanim_tree_test_support.h"

namespace
{
using treetest::List;

// One frame that turns bone "j1" a quarter turn about z.
aw::AnimFile TurnJ1()
{
    aw::AnimFile file;
    aw::Bone bone;
    bone.name = "j1";
    bone.rot.keys = {aw::RotKey{0, 0, 23170}};   // sin 45 degrees in 1/32767
    file.bones = {bone};
    return file;
}

class DObjTreeTest : public treetest::TreeTest
{
protected:
    // root: [1 the turning animation]
    List TurnList()
    {
        List list(2);
        list.Blend(0, 1, 1);
        list.Anim(1, 0, Parts("turn", TurnJ1()));
        return list;
    }

    // The node's bone map: the model bone of the animation's one bone and
    // the mask's first word.
    void MapOf(unsigned anim, int *bone, uint32_t *mask0)
    {
        const uint8_t *map = reinterpret_cast<const uint8_t *>(Scr_StringFromId(Info(anim)->animToModel, 0));
        memcpy(mask0, map, 4);
        ASSERT_EQ(map[16], 1) << "one animation bone";
        *bone = map[17];
    }
};

TEST_F(DObjTreeTest, SettingAPlayingTreeRebuildsItsBoneMaps)
{
    List list = TurnList();
    XModel *first = store.Make("first", {{"root", -1, {}, 0}, {"j1", 0, {1, 0, 0}, 0}});
    Create(list, {{first, 0, 0}});
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, 0, 0, false);
    int bone;
    uint32_t mask;
    MapOf(1, &bone, &mask);
    EXPECT_EQ(bone, 1);
    EXPECT_EQ(mask, 0x40000000u);

    struct Case
    {
        const char *what;
        std::vector<modeltest::BoneSpec> bones;
        int bone;
        uint32_t mask;
    };
    const Case cases[] = {
        {"the bone further down", {{"root", -1, {}, 0}, {"x", 0, {}, 0}, {"j1", 1, {}, 0}}, 2, 0x20000000u},
        // A bone the models lack is marked outside 0..127, so bone 127 stays usable.
        {"no such bone", {{"root", -1, {}, 0}, {"x", 0, {}, 0}}, 255, 0u},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        DObjModel model = {store.Make(c.what, c.bones), 0, 0};
        DObj other;
        DObjCreate(&other, obj.tree, &model, 1, 9);
        MapOf(1, &bone, &mask);
        EXPECT_EQ(bone, c.bone);
        EXPECT_EQ(mask, c.mask);
        // Setting it back on the first object maps it as at first.
        DObjSetTree(&obj, obj.tree);
        MapOf(1, &bone, &mask);
        EXPECT_EQ(bone, 1);
        other.tree = nullptr;
        DObjFree(&other);
    }

    // A tree without nodes, and no tree, are only stored.
    XAnimTree *empty = XAnimCreateTree(list.anims, modeltest::Alloc);
    DObj other;
    DObjModel model = {first, 0, 0};
    DObjCreate(&other, empty, &model, 1, 9);
    EXPECT_EQ(other.tree, empty);
    DObjSetTree(&other, nullptr);
    EXPECT_EQ(other.tree, nullptr);
    DObjFree(&other);
}

// root at the origin, j1 one unit along x from it and turned a quarter turn
// about z by the animation, j2 one unit along x from j1 and not animated:
// j1 sits at (1, 0, 0) turned 90 degrees; j2 takes j1's turn, and its offset
// (1, 0, 0) turned by it is (0, 1, 0), so it sits at (1, 1, 0).
TEST_F(DObjTreeTest, SkeletonOfATreeThatTurnsOneBone)
{
    List list = TurnList();
    XModel *model =
        store.Make("arm", {{"root", -1, {}, 0}, {"j1", 0, {1, 0, 0}, 0}, {"j2", 1, {1, 0, 0}, 0}});
    Create(list, {{model, 0, 0}});
    XAnimSetGoalWeightLimited(&obj, 1, 1.0f, 0, 1, 0, 0, false);
    memset(&obj.skel, 0, sizeof(obj.skel));
    obj.skel.mat = mats;
    DObjCalcSkeleton(&obj, modeltest::kAllBones);

    const float h = 23170.0f / 32767.0f;
    struct Expected
    {
        float q[4];
        float t[3];
    };
    const Expected expected[3] = {
        {{0, 0, 0, 1}, {0, 0, 0}},
        {{0, 0, h, h}, {1, 0, 0}},
        {{0, 0, h, h}, {1, 1, 0}},
    };
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE(b);
        const BoneMatrix &m = mats[b];
        // The rotation may come back at any length; its direction matters.
        const float len = sqrtf(m.quat.x * m.quat.x + m.quat.y * m.quat.y + m.quat.z * m.quat.z + m.quat.w * m.quat.w);
        ASSERT_GT(len, 0.0f);
        const float q[4] = {m.quat.x / len, m.quat.y / len, m.quat.z / len, m.quat.w / len};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i], expected[b].q[i], 1e-4f) << "quat " << i;
        EXPECT_NEAR(m.transWeight, 2.0f / (len * len), 1e-4f);
        EXPECT_NEAR(m.trans.x, expected[b].t[0], 1e-4f);
        EXPECT_NEAR(m.trans.y, expected[b].t[1], 1e-4f);
        EXPECT_NEAR(m.trans.z, expected[b].t[2], 1e-4f);
    }
}
} // namespace
