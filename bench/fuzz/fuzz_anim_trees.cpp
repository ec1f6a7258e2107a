// Long runs of damaged saved anim trees through the tree loader:
//   fuzz_anim_trees [seed [count]]. Each case changes a few bytes of a saved
// tree (sync group, notify names, a restarted copy) or cuts it short, loads
// it, then plays and poses whatever came back and frees it. Prints the
// outcome counts; a crash, a hang or a node not returned to the pool ends
// the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "animation/xanim_data_local.h"
#include "animation/xanim_local.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/com_memfile.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "bench/bench_anim_file.h"
#include "tools/animwriter/animwriter.h"

namespace
{
using benchanim::g_file;
using benchanim::ReadFile;
using benchanim::Alloc;
using benchanim::Discard;

// Builds a three-bone animation, packs it into g_file and loads it through the file hooks. Each
// call reuses the name "fz", so g_file has to be replaced before XAnimLoadFile runs.
XAnimParts *Animation(bool looping, int frames)
{
    aw::AnimFile file;
    file.frameCount = (uint16_t)frames;
    file.looping = looping;
    for (int b = 0; b < 3; ++b)
    {
        aw::Bone bone;
        bone.name = "b" + std::to_string(b);
        bone.simple = b == 1;
        for (int k = 0; k < 4; ++k)
        {
            // Spreads four keys from the first frame to the last: 22 frames give 0, 7, 14 and 21.
            // Below 4 frames the division would repeat an index.
            bone.rot.frames.push_back((uint16_t)(k * (frames - 1) / 3));
            aw::RotKey key;
            key.z = (int16_t)(k * 3000);
            bone.rot.keys.push_back(key);
        }
        bone.trans = aw::OneTrans(1, 2, 3);
        file.bones.push_back(bone);
    }
    file.notetracks = {{"a", 1}, {"b", (uint16_t)(frames / 2)}};
    g_file = aw::WriteAnim(file);
    XAnimParts *parts = XAnimLoadFile("fz", Alloc);
    if (!parts)
        abort();
    return parts;
}

// Builds the model by hand as a chain of three bones. Its bone names, b0 to b2, are the ones
// Animation() writes, so the tracks find bones to drive.
XModel *Model()
{
    XModelParts *parts = (XModelParts *)Alloc(sizeof(XModelParts));
    const int count = 3;
    parts->numBones = count;
    parts->numRootBones = 1;
    parts->boneNames = (XModelBoneName *)Alloc(2 * count);
    parts->parentList = (uint8_t *)Alloc(count);
    parts->partClassification = (uint8_t *)Alloc(count);
    parts->quats = (int16_t *)Alloc(8 * count);
    parts->trans = (float *)Alloc(12 * count);
    parts->baseMat = (BoneMatrix *)Alloc((int)sizeof(BoneMatrix) * count);
    for (int b = 0; b < count; ++b)
    {
        parts->boneNames[b] = Scr_InternString(("b" + std::to_string(b)).c_str(), 0, 0);
        // The root has no parent entry or local rotation, so these arrays start at the first
        // non-root bone: bone 2 uses parentList[1] and quats[4] to quats[7].
        if (b == 0)
            continue;
        parts->parentList[b - 1] = 1;
        // 32767 is the full scale of a signed 16-bit component. Set in the fourth place alone, it
        // makes an identity rotation.
        parts->quats[4 * (b - 1) + 3] = 32767;
    }
    // Needs the parents and local rotations filled in above, so it comes after the loop.
    XModelCalcBasePose(parts);
    XModel *model = (XModel *)Alloc(sizeof(XModel));
    XModelCopyParts(parts, model);
    model->name = "fz";
    return model;
}

// 0 loaded, 1 refused, 2 an error unwound the load.
int Load(MemoryFile *file, const std::vector<uint8_t> &image, XAnimTree *tree)
{
    ComRestartPoint point;
    // Returns a second time, with a nonzero value, when an error unwinds the load. The tree may by
    // then hold some nodes, which main still has to free.
    if (Com_SetRestartPoint(point) != 0)
    {
        com_errorEntered = 0;
        return 2;
    }
    MemFile_InitForReading(file, image.data(), (int)image.size(), true, MEMFILE_PLAIN);
    return XAnimLoadInfos(file, tree) ? 0 : 1;
}

// Empty hooks: playing a damaged tree can raise notifies, and they end here without running any
// script.
void Notify(int, uint16_t, uint16_t) {}
void Run() {}
} // namespace

int main(int argc, char **argv)
{
    // Base 0 takes decimal, 0x hex and leading-zero octal; text that is no number gives 0.
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(Discard);
    Com_InitHunkMemoryOfSize(8 << 20);
    Scr_InitStrings(0);
    MT_InitArena(0);
    XAnim_SetFileHooks(ReadFile, free);
    XAnimInit();
    XAnimSetNotifyHooks(Notify, Run);

    // root: [1 sync blend, 2 anim, 3 additive]; 1: [4, 5]; 3: [6]
    int size = (int)offsetof(XAnim, entries) + 7 * (int)sizeof(XAnimEntry);
    XAnim *anims = (XAnim *)Alloc(size);
    anims->size = 7;
    XAnimEntry *e = anims->entries;
    e[0].numChildren = 3;
    e[0].u.blend.firstChild = 1;
    e[1].numChildren = 2;
    e[1].u.blend.firstChild = 4;
    e[1].u.blend.flags = XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_ROOT;
    e[3].numChildren = 1;
    e[3].u.blend.firstChild = 6;
    e[3].u.blend.flags = XANIM_FLAG_ADDITIVE;
    // Must agree with the firstChild and numChildren ranges above: node 1 covers 4 and 5, so both
    // name 1 as parent.
    const int parents[7] = {0, 0, 0, 0, 1, 1, 3};
    for (int i = 0; i < 7; ++i)
        e[i].parent = (uint16_t)parents[i];
    for (int i : {2, 4, 5, 6})
    {
        e[i].isAnim = 1;
        // Lengths differ per node: 16, 22, 25 and 28 frames for nodes 2, 4, 5 and 6. The sync node
        // thus has children of unequal length, 22 and 25.
        e[i].u.parts = Animation(i != 2, 10 + 3 * i);
    }
    DObjModel model = {Model(), 0, 0};
    DObj obj;
    DObjCreate(&obj, XAnimCreateTree(anims, Alloc), &model, 1, 5);
    std::vector<BoneMatrix> mats(DOBJ_MAX_PARTS);
    // One matrix buffer serves this object and the one made in each case; it has to outlive them.
    obj.skel.mat = mats.data();
    XAnimSetGoalWeight(&obj, 4, 0.6f, 0.2f, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj, 5, 0.4f, 0, 1.5f, Scr_InternString("five", 0, 0), 2, false);
    XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, Scr_InternString("sync", 0, 0), 1, false);
    XAnimSetGoalWeight(&obj, 2, 0.5f, 0, 1, Scr_InternString("end", 0, 0), 0, false);
    XAnimSetGoalWeight(&obj, 6, 1.0f, 0, 1, 0, 0, false);
    XAnimUpdateClientFrame(&obj, 0.3f, 0);
    XAnimSetGoalWeight(&obj, 2, 0.5f, 0.3f, 1, 0, 0, true);   // a restarted copy

    std::vector<uint8_t> image(1 << 16);
    MemoryFile *file = new MemoryFile;
    MemFile_InitForWriting(file, image.data(), (int)image.size(), true, MEMFILE_PLAIN);
    XAnimSaveInfos(obj.tree, file, XAnim_TreeRoot(obj.tree));
    const uint8_t end[2] = {0xFF, 0xFF};
    MemFile_AppendBytes(file, 2, end);
    MemFile_EndSegment(file);
    // Cut to the bytes written, after the end bytes and the segment's close, so that damage lands
    // in saved data and not in the unused rest of the 64 KB.
    image.resize((size_t)file->pos);
    // The baseline is taken while the original tree still holds its nodes. That tree is left alone
    // from here on, so each case must come back to exactly this count.
    const int freeCount = XAnim_FreeInfoCount();

    std::mt19937 rng(seed);
    long loaded = 0, refused = 0, raised = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        std::vector<uint8_t> damaged = image;
        if (rng() % 8 == 0)
            damaged.resize(4 + rng() % (damaged.size() - 4));
        else
        {
            for (int k = 1 + (int)(rng() % 6); k > 0; --k)
                damaged[4 + rng() % (damaged.size() - 4)] = (uint8_t)rng();
        }
        XAnimTree tree = {anims, 0};
        int outcome = Load(file, damaged, &tree);
        loaded += outcome == 0;
        refused += outcome == 1;
        raised += outcome == 2;
        // Tests the root, not the outcome: nodes left by a refused or unwound load are played and
        // freed too, or the count below would be short.
        if (XAnim_TreeRoot(&tree))
        {
            DObj other;
            DObjCreate(&other, &tree, &model, 1, 6);
            other.skel.mat = mats.data();
            // These nodes came from the file and not from XAnimSetGoalWeight on this object, so
            // their bone maps are reset for it before any update or pose.
            XAnimResetAnimMap(&other, XAnim_TreeRoot(&tree));
            XAnimUpdateServerFrame(&other, true);
            XAnimUpdateClientFrame(&other, 0.05f, XANIM_UPDATE_SERVER_NOTIFY | XANIM_UPDATE_CLIENT_NOTIFY);
            // 128 set bits, so that no part is left out of the pose.
            const uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
            XAnimCalc(&other, all);
            XAnimFreeInfo(&tree, XAnim_TreeRoot(&tree));
            DObjFree(&other);
        }
        if (XAnim_FreeInfoCount() != freeCount)
        {
            // Replaying a case means running those before it: case 42 of seed 7 needs the
            // arguments 7 43.
            printf("seed %u case %ld: nodes were not returned to the pool\n", seed, i);
            return 1;
        }
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused, %ld raised\n", seed, count, loaded, refused, raised);
    return 0;
}
