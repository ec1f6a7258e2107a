// Display objects: keeping an object over an asset reload, the bone queries
// by model and by family, claiming bones, LOD surface bits and base poses of
// merged objects.
#include "tests/animation/dobj_test_support.h"

using namespace modeltest;

namespace
{
bool SameMatrix(const BoneMatrix &a, const BoneMatrix &b)
{
    for (int k = 0; k < 4; ++k)
        if (fabsf(a.quat[k] - b.quat[k]) > 1e-5f)
            return false;
    return Near(a.trans, b.trans) && fabsf(a.transWeight - b.transWeight) < 1e-5f;
}

Vec3 Apply(const BoneMatrix &mat, const Vec3 &p)
{
    Vec3 out;
    BoneMatrix_TransformPoint(&out, &mat, p);
    return out;
}

// The reload puts new content into the same model records (they never
// move); here the body gains a bone before its weapon tag.
TEST_F(DObjTest, ArchiveKeepsTheObjectOverAnAssetReload)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"tag_weapon", 0, {3, 4, 0}, 0}});
    XModel *gun = store.Make("gun", {{"gun_root", -1, {}, 0}});
    XModel *cape = store.Make("cape", {{"root", -1, {}, 0}, {"cape", 0, {}, 0}});
    XAnimTree tree = {};
    Create({{body, 0, 0}, {gun, Name("tag_weapon"), 1}, {cape, 0, 1}});
    ASSERT_EQ(DObjGetAttachment(&obj, 1), 1);
    ASSERT_EQ(DObjGetDuplicateSource(&obj, 3), 0);
    obj.tree = &tree;
    obj.hidePartBits[0] = 0x10000000u;
    obj.ownerClient = 2;
    obj.flags = DOBJ_FLAG_SERVER | DOBJ_FLAG_LOCAL_PLAYER | 0x80;

    DObjArchive(&obj);
    XModel *bigger = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 1}, 0},
                                         {"tag_weapon", 1, {3, 4, 0}, 0}});
    *body = *bigger;
    DObjUnarchive(&obj);

    EXPECT_EQ(obj.numModels, 3);
    EXPECT_EQ(obj.numBones, 6);
    EXPECT_EQ(DObjGetModel(&obj, 0), body);
    EXPECT_EQ(DObjGetAttachment(&obj, 1), 2);       // found again by name
    EXPECT_EQ(DObjGetAttachment(&obj, 2), 255);
    EXPECT_EQ(DObjGetDuplicateSource(&obj, 4), 0);  // melded again
    EXPECT_EQ(obj.ignoreCollision, 0x6u);
    EXPECT_EQ(obj.tree, &tree);
    EXPECT_EQ(obj.entnum, 7);
    EXPECT_EQ(obj.hidePartBits[0], 0x10000000u);
    EXPECT_EQ(obj.ownerClient, 2);
    EXPECT_EQ(obj.flags, DOBJ_FLAG_SERVER | DOBJ_FLAG_LOCAL_PLAYER);
    EXPECT_EQ(obj.skel.mat, nullptr);
    EXPECT_EQ(Console().find("WARNING"), std::string::npos) << Console();
}

TEST_F(DObjTest, BoneQueriesByModelAndFamily)
{
    // body: root with five children; gun (attached) and a second "Body"
    // model sharing bone names with the first.
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"a", 0, {}, 0}, {"b", 0, {}, 0}, {"c", 0, {}, 0},
                                       {"d", 0, {}, 0}, {"e", 0, {}, 0}, {"a_tip", 1, {}, 0}});
    XModel *gun = store.Make("gun", {{"gun_root", -1, {}, 0}, {"clip", 0, {}, 0}});
    XModel *twin = store.Make("Body", {{"twin_root", -1, {}, 0}, {"a", 0, {}, 0}});
    Create({{body, 0, 0}, {gun, Name("c"), 0}, {twin, Name("root"), 0}});

    struct Case
    {
        const char *model, *bone;
        uint8_t cacheIn;
        bool found;
        uint8_t cacheOut;
    };
    const Case cases[] = {
        {"gun", "clip", 254, true, 8},
        {"GUN", "clip", 8, true, 8},        // the cached bone of a model of that name
        {"gun", "a", 254, false, 255},      // only the named model's bones count
        {"gun", "a", 1, false, 255},        // nor does a cached bone of another model
        {"body", "a", 254, true, 1},        // the first model of that name (any case) wins
        {"body", "twin_root", 254, true, 9},
        {"body", "clip", 255, false, 255},
    };
    for (const Case &c : cases)
    {
        uint8_t cache = c.cacheIn;
        EXPECT_EQ(DObjGetModelBoneIndex(&obj, c.model, Name(c.bone), &cache), c.found) << c.model << " " << c.bone;
        EXPECT_EQ(cache, c.cacheOut) << c.model << " " << c.bone << " " << (int)c.cacheIn;
    }

    int model = -1;
    EXPECT_TRUE(DObjFindModelForBone(&obj, Name("a"), &model));
    EXPECT_EQ(model, 0);
    EXPECT_TRUE(DObjFindModelForBone(&obj, Name("clip"), &model));
    EXPECT_EQ(model, 1);
    EXPECT_FALSE(DObjFindModelForBone(&obj, Name("none"), &model));
    uint8_t index = 0;
    EXPECT_TRUE(DObjGetRootModelBoneIndex(&obj, Name("a_tip"), &index));
    EXPECT_EQ(index, 6);
    EXPECT_FALSE(DObjGetRootModelBoneIndex(&obj, Name("clip"), &index));
    EXPECT_EQ(index, 255);

    EXPECT_EQ(DObjGetParentBone(&obj, 6), 1);
    EXPECT_EQ(DObjGetParentBone(&obj, 8), 0);       // within the gun
    EXPECT_EQ(DObjGetParentBone(&obj, 7), -1);      // a root bone
    EXPECT_EQ(DObjGetParentBone(&obj, 11), -1);     // beyond the bones
    int children[DOBJ_MAX_CHILD_BONES + 1] = {};
    ASSERT_EQ(DObjGetChildBones(&obj, 0, children), 4);   // at most four of the five
    EXPECT_EQ(children[0], 1);
    EXPECT_EQ(children[3], 4);
    ASSERT_EQ(DObjGetChildBones(&obj, 7, children), 1);
    EXPECT_EQ(children[0], 8);
    EXPECT_EQ(DObjGetChildBones(&obj, 8, children), 0);

    XBoneInfo infos[3][7] = {};
    body->boneInfo = infos[0];
    gun->boneInfo = infos[1];
    twin->boneInfo = infos[2];
    const XBoneInfo *out[11] = {};
    DObjGetModelBoneInfos(&obj, out);
    EXPECT_EQ(out[6], &infos[0][6]);
    EXPECT_EQ(out[7], &infos[1][0]);
    EXPECT_EQ(out[10], &infos[2][1]);
}

TEST_F(DObjTest, ClaimingBonesAndLodSurfaceBits)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {}, 0}});
    XModel *gun = store.Make("gun", {{"gun_root", -1, {}, 0}, {"clip", 0, {}, 0}});
    Create({{body, 0, 0}, {gun, Name("spine"), 0}});

    const uint32_t someBones[4] = {0xe0000000u, 0, 0, 0};  // bones 0 to 2
    obj.skel.mat = mats;
    DObjSetLocalBone(nullptr, &obj, 1, someBones, {0, 0, 0});
    struct Claim
    {
        int bone;
        bool result;
    };
    const Claim claims[] = {{2, true}, {1, false}, {3, true}, {4, false}, {-1, false}};
    for (const Claim &c : claims)
        EXPECT_EQ(DObjClaimBone(c.bone, &obj, someBones), c.result) << c.bone;
    EXPECT_EQ(obj.skel.partBits[DOBJ_SKEL_SET][0], 0x60000000u);   // 1 set, 2 claimed, 3 left alone
    EXPECT_EQ(obj.skel.partBits[DOBJ_SKEL_CALC][0], 0x20000000u);
    EXPECT_FALSE(DObjClaimBone(2, &obj, someBones));                // claimed once a frame

    body->numLods = 2;
    body->lodInfo[1] = {100.0f, 3, 0, {0xc0000000u, 0, 0, 0x1u}, 1, 0};
    gun->lodInfo[0] = {100.0f, 2, 0, {0x40000000u, 0, 0, 0}, 0, 0};
    uint32_t bits[4];
    const int bothDrawn[2] = {1, 0};
    EXPECT_EQ(DObjGetLodSurfaceBits(&obj, bits, bothDrawn), 5);
    EXPECT_EQ(bits[0], 0xd0000000u);    // the gun's clip is merged bone 3
    EXPECT_EQ(bits[3], 0x1u);           // model 0's bits as they are
    const int gunOnly[2] = {-1, 0};
    EXPECT_EQ(DObjGetLodSurfaceBits(&obj, bits, gunOnly), 2);
    EXPECT_EQ(bits[0], 0x10000000u);
    EXPECT_EQ(bits[3], 0u);
}

// The spine turns 90 degrees about z at (0, 0, 10); the gun hangs on it with
// its barrel 5 along its x; a melded cape repeats the spine.
TEST_F(DObjTest, BasePoseOfMergedBones)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 10}, 23170}});
    XModel *gun = store.Make("gun", {{"gun", -1, {}, 0}, {"barrel", 0, {5, 0, 0}, 0}});
    XModel *cape = store.Make("cape", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 10}, 23170}, {"cape", 1, {0, -1, 0}, 0}});
    Create({{body, 0, 0}, {gun, Name("spine"), 0}, {cape, 0, 0}});

    BoneMatrix base;
    DObjGetBasePoseMatrix(&base, &obj, 1);
    EXPECT_TRUE(SameMatrix(base, body->baseMat[1]));
    DObjGetBasePoseMatrix(&base, &obj, 3);
    EXPECT_TRUE(Near(Apply(base, {0, 0, 0}), {0, 5, 10}));
    EXPECT_TRUE(Near(Apply(base, {1, 0, 0}), {0, 6, 10}));       // the gun's x is the model's y
    DObjGetBasePoseMatrix(&base, &obj, 6);                        // the cape, 1 along the spine's -y
    EXPECT_TRUE(Near(Apply(base, {0, 0, 0}), {1, 0, 10}));
    DObjGetBasePoseMatrix(&base, &obj, 20);
    EXPECT_TRUE(Near(Apply(base, {1, 2, 3}), {1, 2, 3}));

    // The whole base skeleton: duplicates copy their source; posing this
    // frame does not change it.
    obj.skel.mat = mats;
    DObjSetControlBoneAngles(1, &obj, kAllBones, {0, 45, 0});
    Pose(kAllBones);
    BoneMatrix skeleton[DOBJ_MAX_PARTS];
    DObjCalcBaseSkeleton(&obj, kAllBones, skeleton);
    EXPECT_TRUE(SameMatrix(skeleton[5], skeleton[1]));
    EXPECT_TRUE(SameMatrix(skeleton[1], body->baseMat[1]));
    EXPECT_FALSE(SameMatrix(mats[1], body->baseMat[1]));

    // The inverse axis undoes the bone's transform.
    Matrix43 axis;
    BoneMatrix_ToInverseAxis(&axis, &skeleton[3]);
    Vec3 p = Apply(skeleton[3], {1, 2, 3});
    Vec3 back = {axis[3].x, axis[3].y, axis[3].z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            back[j] += p[i] * axis[i][j];
    EXPECT_TRUE(Near(back, {1, 2, 3}));
    Vec3 inPlace = {1, 2, 3};
    BoneMatrix_TransformPointInPlace(&inPlace, &skeleton[3]);
    EXPECT_TRUE(Near(inPlace, p));
}
} // namespace
