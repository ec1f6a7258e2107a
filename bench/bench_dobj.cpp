// Display-object throughput: skeletons of 128-bone characters (a 64-bone
// body and a 64-bone rig hung on its tag) computed from scratch each frame,
// on the calling thread and through the worker queues with 2, 4 and 8
// workers (eight objects a job; the producer only adds and waits, so every
// skeleton is made on a worker, under the object's lock as renderer jobs
// take it), checked against the skeletons made on the main thread before
// the cases; and hit-box traces against 64 posed characters.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "bench/bench_workers.h"
#include "core/core.h"
#include "core/sys_jobs_local.h"
#include "script/script.h"

namespace
{
constexpr int kJobType = JOB_TYPE_SKIN_ENT;   // 4-byte records: the first object's index
constexpr int kObjects = 1024;                // skeletons per frame
// Objects per job: one job per skeleton would measure the queue (about a
// million empty jobs a second with eight workers), not the skeletons.
constexpr int kObjectsPerJob = 8;
constexpr int kCharacters = 64;               // hit-box targets

// ---- Models built straight into records ----

struct ModelData
{
    XModel model;
    std::vector<uint16_t> names;
    std::vector<uint8_t> parents, classes;
    std::vector<int16_t> quats;
    std::vector<float> trans;
    std::vector<BoneMatrix> baseMat;
    std::vector<XBoneInfo> boneInfo;
};
std::deque<ModelData> g_models;

// A spine of `chain` bones, each 1.1 units above the last and turned a little,
// with the rest of the bones branching off it as limbs.
XModel *MakeModel(const char *name, const char *prefix, int bones, int chain)
{
    g_models.emplace_back();
    ModelData &d = g_models.back();
    memset(&d.model, 0, sizeof(d.model));
    std::mt19937 random(bones * 31 + chain);
    std::uniform_int_distribution<int> turn(-3000, 3000);
    for (int b = 0; b < bones; ++b)
    {
        std::string bone = std::string(prefix) + std::to_string(b);
        d.names.push_back(Scr_InternString(bone.c_str(), 0, 0));
        d.classes.push_back((uint8_t)(b % 5));
        float half = b == 0 ? 6.0f : 1.5f;
        XBoneInfo info = {};
        info.bounds[0] = {-half, -half, -half};
        info.bounds[1] = {half, half, half};
        info.radiusSquared = 3 * half * half;
        d.boneInfo.push_back(info);
        if (b == 0)
            continue;
        int parent = b < chain ? b - 1 : (b * 7) % chain;
        d.parents.push_back((uint8_t)(b - parent));
        int16_t stored[3] = {(int16_t)turn(random), (int16_t)turn(random), (int16_t)turn(random)};
        int16_t q[4];
        XModelReadQuat(stored, q);
        d.quats.insert(d.quats.end(), q, q + 4);
        if (b < chain)
            d.trans.insert(d.trans.end(), {0.0f, 0.0f, 1.1f, 0.0f});
        else
            d.trans.insert(d.trans.end(), {2.0f, 0.5f, -0.5f, 0.0f});
    }
    d.baseMat.resize((size_t)bones);
    XModelParts parts = {(uint8_t)bones, 1, d.names.data(), d.parents.data(), d.quats.data(), d.trans.data(),
                         d.classes.data(), d.baseMat.data()};
    XModelCalcBasePose(&parts);
    XModelCopyParts(&parts, &d.model);
    d.model.name = name;
    d.model.boneInfo = d.boneInfo.data();
    d.model.numLods = 1;
    d.model.lodInfo[0].dist = 1000000.0f;
    d.model.radius = 40.0f;
    return &d.model;
}

struct World
{
    DObj objects[kObjects];
    std::vector<BoneMatrix> mats;   // kObjects x 128
};
World *g_world;
std::vector<BoneMatrix> g_referenceMats;   // every skeleton made once on the main thread
const uint32_t kAllBones[DOBJ_PART_WORDS] = {~0u, ~0u, ~0u, ~0u};

// One frame's skeleton of one object, as a renderer job makes it: under the
// lock, fresh skeleton state, every bone.
void PoseObject(int index)
{
    DObj *obj = &g_world->objects[index];
    DObjLockSkeleton(obj);
    memset(obj->skel.partBits, 0, sizeof(obj->skel.partBits));
    obj->skel.mat = &g_world->mats[(size_t)DOBJ_MAX_PARTS * index];
    DObjCalcSkeleton(obj, kAllBones);
    DObjUnlockSkeleton(obj);
}

void PoseJob(void *record)
{
    int first = *(const int *)record;
    for (int i = first; i < first + kObjectsPerJob && i < kObjects; ++i)
        PoseObject(i);
}

void EnsureWorld()
{
    if (g_world)
        return;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    Scr_InitStrings(0);
    MT_InitArena(0);
    XModel *body = MakeModel("body", "j_", 64, 24);
    XModel *rig = MakeModel("rig", "r_", 64, 16);
    uint16_t tag = body->boneNames[20];
    g_world = new World;
    g_world->mats.resize((size_t)DOBJ_MAX_PARTS * kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        DObjModel list[2] = {{body, 0, 0}, {rig, tag, 0}};
        DObjCreate(&g_world->objects[i], nullptr, list, 2, (uint16_t)(i + 1));
    }

    for (int i = 0; i < kObjects; ++i)
        PoseObject(i);
    g_referenceMats = g_world->mats;
    benchworkers::StartWorkers(kJobType, PoseJob);
}

// The skeletons made since the matrices were cleared are the main thread's.
void ClearSkeletons()
{
    std::fill(g_world->mats.begin(), g_world->mats.end(), BoneMatrix{});
}

bool SkeletonsRight()
{
    return memcmp(g_world->mats.data(), g_referenceMats.data(), g_referenceMats.size() * sizeof(BoneMatrix)) == 0;
}

void BM_SkeletonOneThread(benchmark::State &state)
{
    EnsureWorld();
    ClearSkeletons();
    for (auto _ : state)
        for (int i = 0; i < kObjects; ++i)
            PoseObject(i);
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["bones"] = g_world->objects[0].numBones;
    if (!SkeletonsRight())
        state.SkipWithError("a skeleton differs from the one made before the case");
}
BENCHMARK(BM_SkeletonOneThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SkeletonWorkers(benchmark::State &state)
{
    EnsureWorld();
    benchworkers::SetWorkers((int)state.range(0));
    const JobQueue *queue = Jobs_GetQueue(kJobType);
    ClearSkeletons();
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; i += kObjectsPerJob)
        {
            while (queue->pendingCount >= queue->capacity)
                YieldProcessor();
            Jobs_AddJob(kJobType, &i);
        }
        while (!Jobs_AreAllJobsDone())
            YieldProcessor();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    benchworkers::SetWorkers(0);
    if (!SkeletonsRight())
        state.SkipWithError("a skeleton made on a worker differs from the main thread's");
}
BENCHMARK(BM_SkeletonWorkers)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);


// Each character posed once; one segment per character across its body at
// a random height, in the character's own space.
void BM_TraceHitBoxes(benchmark::State &state)
{
    EnsureWorld();
    for (int i = 0; i < kCharacters; ++i)
        PoseObject(i);
    // Classes 0 to 4: 0 takes the class of the bone hung from, 3 (say the
    // head) wins over the rest.
    const uint8_t hitTable[8] = {1, 2, 2, 3, 2, 0, 0, 0};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(-5.0f, 40.0f), side(-8.0f, 8.0f);
    Vec3 starts[kCharacters], ends[kCharacters];
    for (int i = 0; i < kCharacters; ++i)
    {
        starts[i] = {-60.0f, side(random), height(random)};
        ends[i] = {60.0f, side(random), height(random)};
    }
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kCharacters; ++i)
        {
            DObjTrace trace = {};
            trace.fraction = 1.0f;
            DObjTraceHitBoxes(&g_world->objects[i], starts[i], ends[i], hitTable, &trace);
            hits += trace.boneIndex != DOBJ_BONE_UNKNOWN;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.counters["hit share"] = state.iterations() ? (double)hits / ((double)state.iterations() * kCharacters) : 0;
}
BENCHMARK(BM_TraceHitBoxes)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
