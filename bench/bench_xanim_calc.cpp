// The blend calculation: skeletons of 128 bones, each blending four
// animations (long tracks with coarse tables, looping tracks with u8
// indices, single keys and still bones) at their own times, posed on one
// thread and spread over the worker queue.
//   BM_CalcOneThread: every skeleton on the calling thread.
//   BM_CalcWorkers/<n>/<per job>: the same skeletons as jobs of <per job>
//   skeletons on n workers; the caller only queues and waits, so each
//   skeleton is posed on a worker.
//   BM_CalcMainAgainstWorker: passes on the calling thread and on one worker
//   in turn, so that both see the machine in the same state.
//   BM_CalcThreads/<n>: a control without the job queue: n plain threads,
//   started once a case, each posing its share of the skeletons once a pass.
// Every case runs one untimed pass first and then reports skeletons per
// second over all passes (items) and in its best pass (best_per_s), and
// us_per_skel, the time one skeleton takes on the thread that poses it
// (timed around each job or share, so the queue's own cost and idle workers
// are left out). The parallel cases add busy (that time over n times the
// wall time: what the queue and the balance of the jobs give away) and
// scaling (their best pass against n times the best one-thread pass of this
// run). All cases pose the same objects into the same output memory.
//
// On a shared virtual machine the speed of one thread drifts by up to half
// from minute to minute with the same code and memory: compare cases of one
// run, run it two or three times (--benchmark_repetitions=3, and
// --benchmark_enable_random_interleaving=true spreads the cases over the
// run) and read scaling together with busy and us_per_skel.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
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
#include "bench/bench_anim_model.h"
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

struct Scene
{
    XAnim *anims;
    DObj objs[kSkeletons];
    // One page-aligned block, so that every skeleton's 4 KB of output starts
    // on a cache line of its own and neighbouring jobs never share a line.
    BoneMatrix *mats;
};

Scene *g_scene;
std::vector<BoneMatrix> g_referenceMats;   // every skeleton posed once before the cases
const uint32_t kAllBones[4] = {~0u, ~0u, ~0u, ~0u};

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
    DObjModel models[2] = {{benchanim::ChainModel("b", 0, 64), 0, 0},
                           {benchanim::ChainModel("b", 64, 64), 0, 0}};
    size_t matBytes = (size_t)kSkeletons * DOBJ_MAX_PARTS * sizeof(BoneMatrix);
    scene->mats = (BoneMatrix *)VirtualAlloc(nullptr, matBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!scene->mats)
        abort();
    memset(scene->mats, 0, matBytes);   // every page faulted in before any case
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
    // Every skeleton posed once on this thread: what each case must make.
    for (int s = 0; s < kSkeletons; ++s)
    {
        memset(scene->objs[s].skel.partBits, 0, sizeof(scene->objs[s].skel.partBits));
        XAnimCalc(&scene->objs[s], kAllBones);
    }
    g_referenceMats.assign(scene->mats, scene->mats + (size_t)kSkeletons * DOBJ_MAX_PARTS);
    return scene;
}

// Time spent posing, per thread, each tally on its own line.
struct alignas(64) Tally
{
    std::atomic<int64_t> ticks;
};
constexpr int kMaxTallies = 16;
Tally g_tallies[kMaxTallies];
std::atomic<int> g_nextTally{0};
thread_local int tls_tally = -1;

int64_t Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double Seconds(int64_t ticks)
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return (double)f.QuadPart;
    }();
    return (double)ticks / frequency;
}

void ClearTallies()
{
    for (Tally &tally : g_tallies)
        tally.ticks.store(0);
}

double TalliedSeconds()
{
    int64_t total = 0;
    for (const Tally &tally : g_tallies)
        total += tally.ticks.load();
    return Seconds(total);
}

void Pose(DObj *obj)
{
    memset(obj->skel.partBits, 0, sizeof(obj->skel.partBits));
    XAnimCalc(obj, kAllBones);
    benchmark::DoNotOptimize(obj->skel.mat[127]);
}

// Poses skeletons first .. end - 1 and adds the time to this thread's tally
// (threads of later cases may come round to a tally in use: the add is
// atomic).
void PoseRange(int first, int end)
{
    if (tls_tally < 0)
        tls_tally = g_nextTally.fetch_add(1) % kMaxTallies;
    int64_t start = Now();
    for (int s = first; s < end; ++s)
        Pose(&g_scene->objs[s]);
    g_tallies[tls_tally].ticks.fetch_add(Now() - start);
}

// A job's record: its first skeleton and how many follow.
struct PoseRecord
{
    int16_t first;
    int16_t count;
};
static_assert(sizeof(PoseRecord) == 4, "fits the job type's records");

void PoseJob(void *record)
{
    const PoseRecord *job = (const PoseRecord *)record;
    PoseRange(job->first, job->first + job->count);
}

// The caller's wait for the workers: a short spin, then it gives its
// processor away on every look, so that on a busy machine it does not take
// the place of a worker.
template <typename DoneFn> void WaitFor(DoneFn done)
{
    for (int spins = 0; !done(); ++spins)
    {
        if (spins < 64)
            YieldProcessor();
        else
            SwitchToThread();
    }
}

bool WorkersDone()
{
    return Jobs_AreAllJobsDone();
}

// The best pass of the one-thread case in this run, the scaling reference.
double g_bestOneThreadPass;

// Times each pass (after one untimed pass) and sets the counters.
template <typename PassFn> void RunPasses(benchmark::State &state, int threads, PassFn pass)
{
    size_t matBytes = g_referenceMats.size() * sizeof(BoneMatrix);
    memset(g_scene->mats, 0, matBytes);
    pass();
    ClearTallies();
    double best = 1e30;
    int64_t total = 0;
    for (auto _ : state)
    {
        int64_t start = Now();
        pass();
        int64_t ticks = Now() - start;
        total += ticks;
        if (Seconds(ticks) < best)
            best = Seconds(ticks);
    }
    double skeletons = (double)state.iterations() * kSkeletons;
    state.SetItemsProcessed(state.iterations() * kSkeletons);
    state.counters["us_per_skel"] = TalliedSeconds() * 1e6 / skeletons;
    state.counters["best_per_s"] = kSkeletons / best;
    if (memcmp(g_scene->mats, g_referenceMats.data(), matBytes) != 0)
        state.SkipWithError("a skeleton differs from the one posed before the cases");
    if (threads == 0)
    {
        if (g_bestOneThreadPass == 0 || best < g_bestOneThreadPass)
            g_bestOneThreadPass = best;
        return;
    }
    state.counters["busy"] = TalliedSeconds() / (threads * Seconds(total));
    if (g_bestOneThreadPass > 0)
        state.counters["scaling"] = g_bestOneThreadPass / (threads * best);
}

void BM_CalcOneThread(benchmark::State &state)
{
    EnsureScene();
    RunPasses(state, 0, [] { PoseRange(0, kSkeletons); });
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
    const int workers = (int)state.range(0);
    const int perJob = (int)state.range(1);
    const JobQueue *queue = Jobs_GetQueue(kJobType);
    benchworkers::SetWorkers(workers);
    RunPasses(state, workers, [perJob, queue] {
        for (int first = 0; first < kSkeletons; first += perJob)
        {
            // A full queue would run the job on this thread: wait instead.
            WaitFor([queue] { return queue->pendingCount < queue->capacity; });
            PoseRecord job = {(int16_t)first, (int16_t)perJob};
            Jobs_AddJob(kJobType, &job);
        }
        WaitFor(WorkersDone);
    });
    benchworkers::SetWorkers(0);
}
// Workers, then skeletons a job: the headline cases pose 8 a job; the sweep
// at 8 workers shows what the queue costs a job.
BENCHMARK(BM_CalcWorkers)
    ->Args({2, 8})->Args({4, 8})->Args({8, 8})
    ->Args({8, 1})->Args({8, 2})->Args({8, 4})->Args({8, 16})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// The cost of a skeleton on the calling thread against on one worker, in
// alternating passes, so both see the machine in the same state: main_ms and
// worker_ms are the best pass of each, ratio worker over main.
void BM_CalcMainAgainstWorker(benchmark::State &state)
{
    EnsureScene();
    EnsureWorkers();
    benchworkers::SetWorkers(1);
    double bestMain = 1e30, bestWorker = 1e30;
    for (auto _ : state)
    {
        int64_t start = Now();
        PoseRange(0, kSkeletons);
        int64_t posed = Now();
        for (int first = 0; first < kSkeletons; first += 8)
        {
            PoseRecord job = {(int16_t)first, 8};
            Jobs_AddJob(kJobType, &job);
        }
        WaitFor(WorkersDone);
        bestMain = std::min(bestMain, Seconds(posed - start));
        bestWorker = std::min(bestWorker, Seconds(Now() - posed));
    }
    state.counters["main_ms"] = bestMain * 1e3;
    state.counters["worker_ms"] = bestWorker * 1e3;
    state.counters["ratio"] = bestWorker / bestMain;
    benchworkers::SetWorkers(0);
}
BENCHMARK(BM_CalcMainAgainstWorker)->UseRealTime()->Unit(benchmark::kMillisecond);

// n plain threads kept for the whole case: a pass wakes them all and waits
// until each has posed its share.
struct ThreadGang
{
    std::mutex lock;
    std::condition_variable start;
    int generation = 0;
    bool quit = false;
    std::atomic<int> remaining{0};
    std::vector<std::thread> threads;

    explicit ThreadGang(int count)
    {
        for (int t = 0; t < count; ++t)
            threads.emplace_back([this, t, count] { Run(t * kSkeletons / count, (t + 1) * kSkeletons / count); });
    }

    ~ThreadGang()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            quit = true;
        }
        start.notify_all();
        for (std::thread &thread : threads)
            thread.join();
    }

    void Run(int first, int end)
    {
        int seen = 0;
        for (;;)
        {
            {
                std::unique_lock<std::mutex> hold(lock);
                start.wait(hold, [&] { return quit || generation != seen; });
                if (quit)
                    return;
                seen = generation;
            }
            PoseRange(first, end);
            remaining.fetch_sub(1);
        }
    }

    void Pass()
    {
        remaining.store((int)threads.size());
        {
            std::lock_guard<std::mutex> hold(lock);
            ++generation;
        }
        start.notify_all();
        WaitFor([this] { return remaining.load() == 0; });
    }
};

void BM_CalcThreads(benchmark::State &state)
{
    EnsureScene();
    const int count = (int)state.range(0);
    ThreadGang gang(count);
    RunPasses(state, count, [&gang] { gang.Pass(); });
}
BENCHMARK(BM_CalcThreads)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
