// The blend calculation: skeletons of 128 bones, each blending four
// animations (long tracks with coarse tables, looping tracks with u8
// indices, single keys and still bones) at their own times, posed on one
// thread and spread over the worker queue.
//   BM_CalcOneThread: every skeleton on the calling thread.
//   BM_CalcWorkers/<n>: the same skeletons as jobs on n workers; the caller
//   only queues and waits, so each skeleton is posed on a worker.
//   BM_CalcThreads/<n>: a control without the job queue: n plain threads,
//   each posing its share of the skeletons once a pass.
// Both report skeletons per second (items); scaling is the ratio of the
// worker rate to the one-thread rate over n.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "animation/xanim_data_local.h"
#include "animation/xanim_local.h"
#include "bench/bench_workers.h"
#include "core/core.h"
#include "core/sys_jobs_local.h"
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

// Objects share trees (the calculation only reads them): enough skeletons a
// pass that waking the workers does not dominate it.
constexpr int kTrees = 256;
constexpr int kSkeletons = 2048;
constexpr int kPerJob = 8;
constexpr int kJobType = JOB_TYPE_SKIN_ENT;   // 4-byte records

aw::AnimFile Animation(int kind)
{
    aw::AnimFile file;
    file.frameCount = kind % 2 == 0 ? 30 : 400;
    file.looping = kind % 2 == 0;
    int frames = aw::Frames(file);
    for (int b = 0; b < 128; ++b)
    {
        aw::Bone bone;
        bone.name = "b" + std::to_string(b);
        bone.simple = (b + kind) % 4 == 1;
        int keys = b % 8 == 7 ? 1 : b % 16 == 6 ? 0 : kind % 2 == 0 ? frames : (b % 3 == 0 ? 300 : 65 + b);
        for (int k = 0; k < keys; ++k)
        {
            bone.rot.frames.push_back((uint16_t)(keys >= frames ? k : (k * (frames - 1)) / (keys - 1 ? keys - 1 : 1)));
            aw::RotKey key;
            key.x = (int16_t)(bone.simple ? 0 : 1000 + 10 * k + 100 * kind);
            key.z = (int16_t)((300 * k + 700 * kind) % 20000);
            bone.rot.keys.push_back(key);
        }
        if (b % 5 == 1)
            bone.trans = aw::OneTrans(1, 2, 3);
        else if (b % 5 == 0)
        {
            int moves = kind % 2 == 0 ? frames : 100;
            const float mins[3] = {-1, -2, -3}, size[3] = {2, 4, 6};
            std::vector<uint16_t> at;
            std::vector<aw::TransKey> values((size_t)moves);
            for (int k = 0; k < moves; ++k)
            {
                at.push_back((uint16_t)(moves >= frames ? k : (k * (frames - 1)) / (moves - 1)));
                values[(size_t)k].q[0] = (uint16_t)(k * 2);
                values[(size_t)k].q[1] = (uint16_t)(k * 5);
            }
            bone.trans = aw::Trans(at, b % 10 == 0, mins, size, values);
        }
        file.bones.push_back(bone);
    }
    return file;
}

// A chain of bones "b<first>".. as one model record.
XModel *Model(int first, int count)
{
    XModelParts *parts = (XModelParts *)Alloc(sizeof(XModelParts));
    parts->numBones = (uint8_t)count;
    parts->numRootBones = 1;
    parts->boneNames = (XModelBoneName *)Alloc(2 * count);
    parts->parentList = (uint8_t *)Alloc(count);
    parts->partClassification = (uint8_t *)Alloc(count);
    parts->quats = (int16_t *)Alloc(8 * count);
    parts->trans = (float *)Alloc(12 * count);
    parts->baseMat = (BoneMatrix *)Alloc((int)sizeof(BoneMatrix) * count);
    for (int b = 0; b < count; ++b)
    {
        parts->boneNames[b] = Scr_InternString(("b" + std::to_string(first + b)).c_str(), 0, 0);
        if (b == 0)
            continue;
        parts->parentList[b - 1] = 1;
        parts->quats[4 * (b - 1) + 3] = 32767;
        parts->trans[3 * (b - 1)] = 1;
    }
    XModelCalcBasePose(parts);
    XModel *model = (XModel *)Alloc(sizeof(XModel));
    XModelCopyParts(parts, model);
    model->name = "bench";
    return model;
}

struct Scene
{
    XAnim *anims;
    DObj objs[kSkeletons];
    std::vector<BoneMatrix> mats;
};

Scene *g_scene;

Scene *EnsureScene()
{
    if (g_scene)
        return g_scene;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(Discard);
    Com_InitHunkMemoryOfSize(16 << 20);
    Scr_InitStrings(0);
    MT_InitArena(0);
    XAnim_SetFileHooks(ReadFile, free);
    XAnimInit();
    Scene *scene = new Scene;
    int size = (int)offsetof(XAnim, entries) + 5 * (int)sizeof(XAnimEntry);
    scene->anims = (XAnim *)Alloc(size);
    scene->anims->size = 5;
    XAnimEntry *e = scene->anims->entries;
    e[0].numChildren = 4;
    e[0].u.blend.firstChild = 1;
    for (int a = 1; a <= 4; ++a)
    {
        g_file = aw::WriteAnim(Animation(a - 1));
        e[a].isAnim = 1;
        e[a].u.parts = XAnimLoadFile("bench", Alloc);
        if (!e[a].u.parts)
            abort();
    }
    DObjModel models[2] = {{Model(0, 64), 0, 0}, {Model(64, 64), 0, 0}};
    scene->mats.resize((size_t)kSkeletons * DOBJ_MAX_PARTS);
    const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (int s = 0; s < kSkeletons; ++s)
    {
        DObj *obj = &scene->objs[s];
        XAnimTree *tree = s < kTrees ? XAnimCreateTree(scene->anims, Alloc) : scene->objs[s % kTrees].tree;
        DObjCreate(obj, tree, models, 2, (uint16_t)(s + 1));
        obj->skel.mat = &scene->mats[(size_t)s * DOBJ_MAX_PARTS];
        if (s >= kTrees)
            continue;
        for (unsigned a = 1; a <= 4; ++a)
        {
            XAnimSetGoalWeightLimited(obj, a, weights[a - 1], 0, 1, 0, 0, false);
            XAnimSetTime(obj->tree, a, (float)((s * 37 + a * 11) % 100) / 100.0f);
        }
    }
    g_scene = scene;
    return scene;
}

const uint32_t kAllBones[4] = {~0u, ~0u, ~0u, ~0u};

void Pose(DObj *obj)
{
    memset(obj->skel.partBits, 0, sizeof(obj->skel.partBits));
    XAnimCalc(obj, kAllBones);
    benchmark::DoNotOptimize(obj->skel.mat[127]);
}

void PoseJob(void *record)
{
    int first = *(const int *)record;
    for (int s = first; s < first + kPerJob; ++s)
        Pose(&g_scene->objs[s]);
}

void BM_CalcOneThread(benchmark::State &state)
{
    Scene *scene = EnsureScene();
    for (auto _ : state)
    {
        for (int s = 0; s < kSkeletons; ++s)
            Pose(&scene->objs[s]);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(BM_CalcOneThread)->UseRealTime()->Unit(benchmark::kMillisecond);

void EnsureWorkers()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    benchworkers::StartWorkers(kJobType, PoseJob);
}

void BM_CalcWorkers(benchmark::State &state)
{
    EnsureScene();
    EnsureWorkers();
    benchworkers::SetWorkers((int)state.range(0));
    for (auto _ : state)
    {
        for (int first = 0; first < kSkeletons; first += kPerJob)
            Jobs_AddJob(kJobType, &first);
        while (!Jobs_AreAllJobsDone())
            YieldProcessor();
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
    benchworkers::SetWorkers(0);
}
BENCHMARK(BM_CalcWorkers)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
void BM_CalcThreads(benchmark::State &state)
{
    Scene *scene = EnsureScene();
    const int count = (int)state.range(0);
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < count; ++t)
        {
            threads.emplace_back([scene, t, count] {
                for (int s = t * kSkeletons / count; s < (t + 1) * kSkeletons / count; ++s)
                    Pose(&scene->objs[s]);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(BM_CalcThreads)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
