// Display objects over in-memory models.
#include <windows.h>

#include <atomic>
#include <thread>

#include "tests/animation/dobj_test_support.h"

using namespace modeltest;

TEST_F(DObjTest, MergesUpTo128Bones)
{
    XModel *a = store.Chain("a", 64, "a");
    XModel *b = store.Chain("b", 64, "b");
    Create({{a, 0, 0}, {b, Name("a63"), 0}});
    EXPECT_EQ(obj.numBones, 128);
    EXPECT_EQ(obj.numModels, 2);
    EXPECT_EQ(obj.entnum, 7);
    EXPECT_EQ(obj.ownerClient, 255);
    EXPECT_EQ(DObjGetAttachment(&obj, 0), 255);
    EXPECT_EQ(DObjGetAttachment(&obj, 1), 63);
    EXPECT_EQ(obj.duplicatePartsSize, 17);
    DObjFree(&obj);

    XModel *c = store.Chain("c", 65, "c");
    Raised raised = RaiseOf([&] { Create({{a, 0, 0}, {c, 0, 0}}); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, ERR_LITERAL_MARKER "dobj for xmodel 'a' has more than 128 bones (see console for details)");
    EXPECT_NE(Console().find("Model 'c':\nBone 64: 'c0'\n"), std::string::npos);
    EXPECT_NE(Console().find("Bone 128: 'c64'\n"), std::string::npos);
    memset(&obj, 0, sizeof(obj));
}

TEST_F(DObjTest, AttachingOnATagAndTheRadius)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"tag_weapon", 0, {3, 4, 0}, 0}}, 20.0f);
    XModel *gun = store.Make("gun", {{"gun_root", -1, {}, 0}}, 18.0f);
    XModel *hat = store.Make("hat", {{"hat_root", -1, {}, 0}}, 1.0f);
    Create({{body, 0, 0}, {gun, Name("tag_weapon"), 1}, {hat, Name("tag_missing"), 0}});
    EXPECT_EQ(DObjGetAttachment(&obj, 1), 1);
    EXPECT_EQ(DObjGetAttachment(&obj, 2), 255);
    EXPECT_EQ(obj.ignoreCollision, 0x2u);
    EXPECT_FLOAT_EQ(obj.radius, 18.0f + 5.0f);
    EXPECT_NE(Console().find("WARNING: Part 'tag_missing' not found in model 'body' or any of its descendants\n"),
              std::string::npos);
    DObjFree(&obj);

    Create({{hat, 0, 0}});
    EXPECT_FLOAT_EQ(obj.radius, 1.0f);
}

TEST_F(DObjTest, BoneIndexCache)
{
    XModel *m0 = store.Make("m0", {{"root", -1, {}, 0}, {"shared", 0, {}, 0}});
    XModel *m1 = store.Make("m1", {{"m1_root", -1, {}, 0}});
    XModel *m2 = store.Make("m2", {{"m2_root", -1, {}, 0}, {"shared", 0, {}, 0}});
    Create({{m0, 0, 0}, {m1, Name("root"), 0}, {m2, Name("root"), 0}});
    struct Case
    {
        const char *bone;
        uint8_t cacheIn;
        bool found;
        uint8_t cacheOut;
    };
    const Case cases[] = {
        {"shared", 254, true, 1},       // model 0's bone wins over model 2's
        {"m2_root", 254, true, 3},
        {"m2_root", 3, true, 3},        // the cached bone is still right
        {"m2_root", 0, true, 3},        // a stale cache searches again
        {"nothing", 254, false, 255},
        {"root", 255, false, 255},      // known absent: no search
    };
    for (const Case &c : cases)
    {
        uint8_t cache = c.cacheIn;
        EXPECT_EQ(DObjGetBoneIndex(&obj, Name(c.bone), &cache), c.found) << c.bone << " " << (int)c.cacheIn;
        EXPECT_EQ(cache, c.cacheOut) << c.bone << " " << (int)c.cacheIn;
    }
    EXPECT_STREQ(DObjGetBoneName(&obj, 2), "m1_root");
    EXPECT_EQ(DObjGetBoneName(&obj, 5), nullptr);
}

// A body with a spine turned 90 degrees about z, a gun hung on the spine
// whose barrel stands 5 units along the gun's x, the barrel turned by a
// controller.
TEST_F(DObjTest, SkeletonEqualsAHandComputation)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 10}, 23170}});
    XModel *gun = store.Make("gun", {{"gun", -1, {}, 0}, {"barrel", 0, {5, 0, 0}, 0}});
    Create({{body, 0, 0}, {gun, Name("spine"), 0}});

    uint32_t mask[4];
    DObjGetHierarchyBits(&obj, 3, mask);
    EXPECT_EQ(mask[0], 0xf0000000u);
    // A bone index outside the object's bones (the first one past them, far
    // past them, below them) leaves the mask empty.
    for (int outside : {4, 9, -1})
    {
        DObjGetHierarchyBits(&obj, outside, mask);
        EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], 0u) << outside;
    }

    obj.skel.mat = mats;
    const uint32_t barrelOnly[4] = {0x10000000u, 0, 0, 0};
    DObjSetControlBoneAngles(3, &obj, barrelOnly, {0, 90, 0});
    Pose(kAllBones);

    // Rotation and position of each bone, by hand: spine = Rz(90) at
    // (0, 0, 10); the gun sits on it; the barrel is 5 along the gun's x,
    // which is the model's y, and its controller turns it a further 90.
    struct Expect
    {
        int bone;
        Vec3 origin, xAxis;
    };
    const Expect expects[] = {
        {0, {0, 0, 0}, {1, 0, 0}},
        {1, {0, 0, 10}, {0, 1, 0}},
        {2, {0, 0, 10}, {0, 1, 0}},
        {3, {0, 5, 10}, {-1, 0, 0}},
    };
    for (const Expect &e : expects)
    {
        Vec3 origin, tip;
        BoneMatrix_TransformPoint(&origin, &mats[e.bone], {0, 0, 0});
        BoneMatrix_TransformPoint(&tip, &mats[e.bone], {1, 0, 0});
        Vec3 axis = {tip.x - origin.x, tip.y - origin.y, tip.z - origin.z};
        EXPECT_TRUE(Near(origin, e.origin)) << e.bone << ": " << origin.x << " " << origin.y << " " << origin.z;
        EXPECT_TRUE(Near(axis, e.xAxis)) << e.bone << ": " << axis.x << " " << axis.y << " " << axis.z;
    }

    // A controller after the bone was posed this frame changes nothing.
    BoneMatrix before = mats[1];
    DObjSetControlBoneAngles(1, &obj, kAllBones, {0, 45, 0});
    Pose(kAllBones);
    EXPECT_EQ(memcmp(&before, &mats[1], sizeof(before)), 0);
}

TEST_F(DObjTest, MeldedBonesFollowTheirSources)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 10}, 23170}});
    XModel *armour = store.Make("armour", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 99}, 0}});
    XModel *cape = store.Make("cape", {{"cape_root", -1, {}, 0}});
    Create({{body, 0, 0}, {armour, 0, 0}, {cape, 0, 0}});
    EXPECT_EQ(obj.duplicatePartsSize, 16 + 4 + 1);
    EXPECT_NE(Console().find("WARNING: Attempting to meld model, but root part 'cape_root' of model 'cape' not "
                             "found in model 'body' or any of its descendants\n"),
              std::string::npos);

    uint32_t mask[4];
    DObjGetHierarchyBits(&obj, 3, mask);
    EXPECT_EQ(mask[0], 0xd0000000u);    // bone 0, the spine it duplicates, itself
    Pose(kAllBones);
    EXPECT_EQ(memcmp(&mats[2], &mats[0], sizeof(BoneMatrix)), 0);
    EXPECT_EQ(memcmp(&mats[3], &mats[1], sizeof(BoneMatrix)), 0);

    testconsole::g_console.clear();
    DObjDumpInfo(&obj);
    EXPECT_EQ(Console(), "\nModels:\n0: 'body'\n2: 'armour'\n4: 'cape'\n"
                         "\nBones:\nBone 0: 'root'\nBone 1: 'spine'\nBone 2: 'root'\nBone 3: 'spine'\nBone 4: 'cape_root'\n"
                         "\nPart duplicates:\n2 ('root') -> 0 ('root')\n3 ('spine') -> 1 ('spine')\n\n");
}

// The layout generation moves when an object is built or freed (an object
// built again in its place included), never with what reads or poses it.
TEST_F(DObjTest, TheLayoutGenerationMovesWithEveryBuildAndFree)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 10}, 0}});
    const uint64_t start = DObjGetLayoutGeneration();
    Create({{body, 0, 0}});
    const uint64_t built = DObjGetLayoutGeneration();
    EXPECT_NE(start, built);
    uint8_t cache = DOBJ_BONE_UNKNOWN;
    EXPECT_TRUE(DObjGetBoneIndex(&obj, Name("spine"), &cache));
    uint32_t mask[4];
    DObjGetHierarchyBits(&obj, 1, mask);
    Pose(kAllBones);
    EXPECT_EQ(built, DObjGetLayoutGeneration()) << "reading and posing";
    DObjFree(&obj);
    const uint64_t freed = DObjGetLayoutGeneration();
    EXPECT_NE(built, freed);
    Create({{body, 0, 0}});
    EXPECT_NE(freed, DObjGetLayoutGeneration()) << "built again in its place";
}

// A bone's hierarchy bits, walked up from the bone, are those the completion
// over every bone gives: melded bones (their sources), an attached model (its
// tag) and plain parents, for every bone of the object.
TEST_F(DObjTest, HierarchyBitsOfEachBoneAreTheCompletionsOfThatBone)
{
    XModel *body = store.Make("body", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 10}, 0}, {"head", 1, {0, 0, 5}, 0}});
    XModel *armour = store.Make("armour", {{"root", -1, {}, 0}, {"spine", 0, {0, 0, 99}, 0}, {"plate", 1, {}, 0}});
    XModel *gun = store.Make("gun", {{"gun", -1, {}, 0}, {"barrel", 0, {5, 0, 0}, 0}, {"sight", 1, {}, 0}});
    Create({{body, 0, 0}, {armour, 0, 0}, {gun, Name("head"), 0}});
    ASSERT_EQ(9, obj.numBones);
    for (int bone = 0; bone < obj.numBones; ++bone)
    {
        uint32_t walked[4], completed[4] = {};
        DObjGetHierarchyBits(&obj, bone, walked);
        completed[0] = 0x80000000u | (0x80000000u >> bone);
        DObjCompleteHierarchyBits(&obj, completed);
        EXPECT_EQ(0, memcmp(walked, completed, sizeof(walked))) << bone << ": " << std::hex << walked[0] << " vs "
                                                               << completed[0];
    }
}

TEST_F(DObjTest, DumpWithoutDuplicatesAndWithoutObject)
{
    XModel *solo = store.Make("solo", {{"root", -1, {}, 0}});
    Create({{solo, 0, 0}});
    DObjDumpInfo(&obj);
    DObjDumpInfo(nullptr);
    EXPECT_EQ(Console(), "\nModels:\n0: 'solo'\n\nBones:\nBone 0: 'root'\n\nNo part duplicates.\n\nNo Dobj\n");
}

TEST_F(DObjTest, LodSelection)
{
    XModel *rigid = store.Make("rigid", {{"root", -1, {}, 0}});
    rigid->numLods = 3;
    rigid->lodInfo[0].dist = 100;
    rigid->lodInfo[1].dist = 200;
    rigid->lodInfo[2].dist = 400;
    XModel *skinned = store.Make("skinned", {{"root", -1, {}, 0}});
    *skinned = *rigid;
    skinned->skinnedLodRamp = 1;
    Create({{rigid, 0, 0}, {skinned, Name("root"), 0}});
    const DObjLodRamp ramps[2] = {{1.0f, 0.0f}, {2.0f, 10.0f}};
    struct Case
    {
        float distance;
        bool warm;
        int rigidLod, skinnedLod;
    };
    const Case cases[] = {
        {50, false, 0, 1},      // skinned: 2 * 50 + 10 = 110
        {100, false, 1, 2},     // a LOD is taken only below its distance
        {150, false, 1, 2},
        {399, false, 2, -1},
        {500, false, -1, -1},
        {500, true, 0, 0},
    };
    for (const Case &c : cases)
    {
        int lods[2];
        DObjSelectLods({c.distance * 2, 0, 0}, ramps, c.warm, {0, 0, 0}, &obj, 2.0f, lods);
        EXPECT_EQ(lods[0], c.rigidLod) << c.distance;
        EXPECT_EQ(lods[1], c.skinnedLod) << c.distance;
    }
}

// The main thread and three workers pose the same object, frame after frame,
// under its lock; each frame's first taker clears the skeleton, and every
// thread reads the same finished matrices.
TEST_F(DObjTest, ThreadsPoseOneObjectUnderItsLock)
{
    XModel *body = store.Chain("body", 64, "b");
    XModel *gun = store.Chain("gun", 64, "g");
    Create({{body, 0, 0}, {gun, Name("b63"), 0}});
    Pose(kAllBones);
    std::vector<BoneMatrix> reference(mats, mats + 128);

    const int frames = 300;
    std::atomic<int> frame{1};
    std::atomic<bool> done{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> calculations{0};
    auto poseOnce = [&] {
        uint32_t f = (uint32_t)frame.load();
        DObjLockSkeleton(&obj);
        if (obj.skel.timeStamp < f)
        {
            // A new frame: fresh skeleton state and memory.
            memset(&obj.skel, 0, sizeof(obj.skel));
            memset(mats, 0, sizeof(mats));
            obj.skel.timeStamp = f;
            obj.skel.mat = mats;
            ++calculations;
        }
        DObjCalcSkeleton(&obj, kAllBones);
        if (memcmp(mats, reference.data(), sizeof(BoneMatrix) * 128) != 0)
            ++mismatches;
        DObjUnlockSkeleton(&obj);
    };
    obj.skel.timeStamp = 0;
    std::vector<std::thread> workers;
    for (int t = 1; t < 4; ++t)
        workers.emplace_back([&] {
            while (!done.load())
                poseOnce();
        });
    for (int f = 1; f <= frames; ++f)
    {
        frame.store(f);
        poseOnce();
        poseOnce();
    }
    done.store(true);
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(calculations.load(), frames);     // once per frame, by whoever came first
    EXPECT_EQ(obj.lock, 0);
}

// A process that starts the engine again starts the server string table
// afresh: the display objects' shared empty-duplicates string of the old
// table is forgotten, not released into the new one (where its id names
// nothing, or someone else's string) nor handed to new objects.
TEST_F(DObjTest, ATableStartedAfreshForgetsTheOldEmptyDuplicatesString)
{
    Scr_InitStrings(0);
    XModel *model = store.Chain("restart_chain", 3, "bone");
    XModel *other = store.Chain("restart_other", 2, "other");
    Create({{model, 0, 0}, {other, 0, 0}});
    const ScrStringId before = obj.duplicateParts;
    DObjFree(&obj);
    memset(&obj, 0, sizeof(obj));
    Scr_InitStrings(0);
    const ScrStringId taken = Scr_InternStringOfLength(0, "x", 0, 1);   // the new table's first string
    Create({{model, 0, 0}, {other, 0, 0}});
    ASSERT_NE(0, before) << "two models without duplicates share the empty string";
    EXPECT_NE(0u, Scr_GetStringRefCount(obj.duplicateParts, 0)) << "a live string of the new table";
    DObjFree(&obj);
    memset(&obj, 0, sizeof(obj));
    DObjShutdown();   // releases only what the new table gave
    EXPECT_EQ(1u, Scr_GetStringRefCount(taken, 0)) << "another string's reference is left alone";
    Scr_ReleaseString(taken, 0);
}
