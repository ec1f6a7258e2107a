// The job workers running jobs of real work: each job traces a player-sized
// capsule along a few short paths through a world of 10,000 brushes (the
// kind of work the game hands its workers), writing a digest of the results
// to its own slot, checked after the timed loop against the same traces run
// on the main thread. Two figures: the throughput of a batch with 2, 4 and 8
// workers, and the latency of one job from being added to being finished
// with 2 and 8 workers, on its own for each queue and as a race of the two
// in paired blocks (the figure to hold against the aim on a busy machine).
//
// The peer is the queue a programmer would write on the system's critical
// section and condition variables (same 4-byte records, same capacity, same
// jobs), written for the same use as ours: its workers, like ours, keep
// looking for jobs for half a millisecond after their last one before they
// sleep, and its producer looks for the end of the batch the same while
// before it sleeps; threads only wake sleepers that are there. In both the
// producer only adds and waits, without running jobs itself, so every job
// passes through the queue and runs on a worker. The latency cases also give
// the job system's calls on its job-available event per job: the cost of
// workers that stopped looking (a machine with more runnable threads than
// processors takes their processors away for longer than the spin).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_stats.h"
#include "bench/bench_workers.h"
#include "collision/collision.h"
#include "core/core.h"
#include "core/sys_jobs_local.h"
#include "bench/bench_brush_grid.h"
#include "tools/mapwriter/mapwriter.h"

namespace mw = mapwriter;

namespace
{
constexpr int kJobType = JOB_TYPE_SKIN_ENT;   // 4-byte records, 1024 of them
constexpr int kCapacity = 1024;
constexpr int kBatch = 4000;
constexpr int kTracesPerJob = 4;
constexpr int kBrushes = 10000;
// How long a thread that found work, or was woken, keeps looking before it
// sleeps: the job system's own figure, used by the peer too.
constexpr int kSpinMicroseconds = 500;

const Vec3 kPlayerMins = {-15, -15, -36}, kPlayerMaxs = {15, 15, 36};

struct TraceQuery
{
    Vec3 start, end;
};

std::vector<uint8_t> g_mapFile;
std::vector<TraceQuery> g_queries;   // kTracesPerJob for each job
uint32_t g_results[kBatch];
uint32_t g_expected[kBatch];
double g_ticksPerUs;
LONGLONG g_spinTicks;   // kSpinMicroseconds
double g_jobUs;   // one job's time on the main thread, for the output

double NowUs()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / g_ticksPerUs;
}

uint32_t g_seed;
float Random(float lo, float hi)
{
    return BenchGridRandom(&g_seed, lo, hi);
}

// One job's work: its traces, the fractions, end positions and contents
// folded into one word.
uint32_t TraceJob(int n)
{
    uint32_t digest = 2166136261u;
    for (int k = 0; k < kTracesPerJob; ++k)
    {
        const TraceQuery &q = g_queries[(size_t)(n * kTracesPerJob + k)];
        TraceResult r;
        CM_ClearTraceResult(&r);
        CM_BoxTrace(&r, q.start, q.end, kPlayerMins, kPlayerMaxs, 0, 1);
        uint32_t words[3];
        memcpy(&words[0], &r.fraction, 4);
        memcpy(&words[1], &r.normal.z, 4);
        words[2] = (uint32_t)r.contents;
        for (uint32_t w : words)
            digest = (digest ^ w) * 16777619u;
    }
    return digest;
}

void RunJob(void *record)
{
    int n = *(const int *)record;
    g_results[n] = TraceJob(n);
}

void BuildWorldAndExpectations()
{
    Com_InitDvars();
    // The world is a map file built here, not a zone.
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(64 << 20);
    float side = 0;
    g_mapFile = mw::WorldMapFile(BenchBrushGrid(kBrushes, &side));
    Com_AdoptBsp("maps/bench_jobs.d3dbsp", g_mapFile.data(), (uint32_t)g_mapFile.size(), false);
    int checksum = 0;
    CM_LoadMap("bench_jobs", &checksum);
    g_seed = 99;
    for (int i = 0; i < kBatch * kTracesPerJob; ++i)
    {
        TraceQuery q;
        q.start = Vec3{Random(0, side), Random(0, side), Random(40, 120)};
        float yaw = Random(0, 6.2831853f);
        q.end = Vec3{q.start.x + 128 * cosf(yaw), q.start.y + 128 * sinf(yaw), q.start.z + Random(-30, 30)};
        g_queries.push_back(q);
    }
    for (int n = 0; n < kBatch; ++n)
        g_expected[n] = TraceJob(n);
    // A second pass, timed: the jobs' own time, and traces that give the
    // same answers every time (or no result could be checked).
    double started = NowUs();
    bool same = true;
    for (int n = 0; n < kBatch; ++n)
        same = TraceJob(n) == g_expected[n] && same;
    g_jobUs = (NowUs() - started) / kBatch;
    if (!same)
        Sys_Error("the traces of the jobs are not repeatable");
}

void EnsureJobs()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerUs = (double)frequency.QuadPart / 1e6;
    g_spinTicks = frequency.QuadPart * kSpinMicroseconds / 1000000;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    // The workers' dvars first: the map sets up a trace context for each
    // worker that "r_smp_worker_threads" counts.
    benchworkers::StartWorkers(kJobType, RunJob);
    BuildWorldAndExpectations();
}

// Every job of the first count ran once its result is in its slot.
bool CheckResults(int count)
{
    bool right = std::equal(g_results, g_results + count, g_expected);
    std::fill(g_results, g_results + count, 0u);
    return right;
}

// How a thread looks for a condition while it spins, as the job system's
// own threads do: a pause between looks and, every 32 looks, the processor
// offered to another thread (on a machine with more runnable threads than
// processors, the one it waits for among them). With a spin time (ticks) it
// gives up after that long and returns false; with 0 it looks until the
// condition holds.
template <typename Condition> bool SpinFor(Condition ready, LONGLONG ticks)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    LONGLONG until = now.QuadPart + ticks;
    for (int spin = 1;; ++spin)
    {
        if (ready())
            return true;
        if (spin % 32 == 0)
        {
            if (ticks)
            {
                QueryPerformanceCounter(&now);
                if (now.QuadPart - until >= 0)
                    return false;
            }
            SwitchToThread();
            continue;
        }
        YieldProcessor();
    }
}

void ReportJobs(benchmark::State &state)
{
    state.counters["job_us"] = g_jobUs;
    state.counters["traces_per_job"] = kTracesPerJob;
}

void ReportLatencies(benchmark::State &state, std::vector<double> &latencies)
{
    ReportJobs(state);
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[(latencies.size() - 1) * 99 / 100];
}

// ---------------------------------------------------------------------------
// The job queues

// The job system has no blocking wait that leaves the jobs to the workers:
// the producer looks until there is room, or until every job is done.
void AddAndWaitForRoom(const JobQueue *queue, int *record)
{
    if (queue->pendingCount >= queue->capacity)
        SpinFor([queue] { return queue->pendingCount < queue->capacity; }, 0);
    Jobs_AddJob(kJobType, record);
}

void WaitForAllJobs()
{
    SpinFor(Jobs_AreAllJobsDone, 0);
}

// One job's latency (microseconds): added, run on a worker, seen done.
double OneJobOnQueues(const JobQueue *queue, int n)
{
    double added = NowUs();
    AddAndWaitForRoom(queue, &n);
    WaitForAllJobs();
    return NowUs() - added;
}

void BM_JobQueueThroughput(benchmark::State &state)
{
    EnsureJobs();
    benchworkers::SetWorkers((int)state.range(0));
    const JobQueue *queue = Jobs_GetQueue(kJobType);
    bool right = true;
    for (auto _ : state)
    {
        for (int n = 0; n < kBatch; ++n)
            AddAndWaitForRoom(queue, &n);
        WaitForAllJobs();
        state.PauseTiming();
        right = CheckResults(kBatch) && right;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ReportJobs(state);
    benchworkers::SetWorkers(0);
    if (!right)
        state.SkipWithError("a job's result is wrong");
}
BENCHMARK(BM_JobQueueThroughput)
    ->ArgName("workers")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_JobQueueLatency(benchmark::State &state)
{
    EnsureJobs();
    benchworkers::SetWorkers((int)state.range(0));
    const JobQueue *queue = Jobs_GetQueue(kJobType);
    std::vector<double> latencies;
    int n = 0;
    bool right = true;
    int eventCalls = Jobs_GetJobEventCalls();
    for (auto _ : state)
    {
        latencies.push_back(OneJobOnQueues(queue, n));
        if (++n == kBatch)
        {
            right = CheckResults(n) && right;
            n = 0;
        }
    }
    right = CheckResults(n) && right;
    ReportLatencies(state, latencies);
    // System calls on the job-available event per job (sets, resets and
    // waits of every thread): what workers that stopped looking cost.
    state.counters["event_calls_per_job"] =
        (double)(Jobs_GetJobEventCalls() - eventCalls) / (double)std::max<int64_t>(1, (int64_t)state.iterations());
    benchworkers::SetWorkers(0);
    if (!right)
        state.SkipWithError("a job's result is wrong");
}
BENCHMARK(BM_JobQueueLatency)->ArgName("workers")->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The peer: a ring of records behind one critical section, with condition
// variables for the workers, a producer that finds the ring full and one
// that waits for the end of a batch. Counts that threads look at while they
// spin are atomic; the ring itself changes only under the lock.

struct CsQueue
{
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE jobReady;
    CONDITION_VARIABLE spaceFree;
    CONDITION_VARIABLE allDone;
    int records[kCapacity];
    int readIndex;
    std::atomic<int> count;     // queued, not taken
    std::atomic<int> pending;   // queued, not finished
    int sleepingWorkers;        // under the lock
    int sleepingProducers;      // under the lock
    std::atomic<int> doneWaiters;
    std::atomic<bool> quit;
};

void CsQueue_Init(CsQueue *queue)
{
    // Threads that find the lock taken spin on it a while before they sleep.
    InitializeCriticalSectionAndSpinCount(&queue->lock, 4000);
    InitializeConditionVariable(&queue->jobReady);
    InitializeConditionVariable(&queue->spaceFree);
    InitializeConditionVariable(&queue->allDone);
    queue->readIndex = 0;
    queue->count = 0;
    queue->pending = 0;
    queue->sleepingWorkers = 0;
    queue->sleepingProducers = 0;
    queue->doneWaiters = 0;
    queue->quit = false;
}

// A worker looks for jobs for the spin time after its last job, or after it
// saw one that another worker took first; only a spin that found nothing
// sends it to sleep. A worker that sees a job while another thread holds
// the lock looks again instead of queueing on the lock (where it would
// sleep, and the holder would pay for waking it).
void CsQueue_Worker(CsQueue *queue, int traceSlot)
{
    CM_SetTraceThreadSlot(traceSlot);
    for (;;)
    {
        bool found = SpinFor(
            [queue] { return queue->count.load(std::memory_order_relaxed) > 0 || queue->quit; }, g_spinTicks);
        if (!found)
            EnterCriticalSection(&queue->lock);
        else if (!TryEnterCriticalSection(&queue->lock))
        {
            YieldProcessor();
            continue;
        }
        while (!found && !queue->quit && queue->count == 0)
        {
            ++queue->sleepingWorkers;
            SleepConditionVariableCS(&queue->jobReady, &queue->lock, INFINITE);
            --queue->sleepingWorkers;
        }
        if (queue->quit)
            break;
        if (queue->count == 0)
        {
            LeaveCriticalSection(&queue->lock);
            continue;
        }
        int record = queue->records[queue->readIndex];
        queue->readIndex = (queue->readIndex + 1) % kCapacity;
        --queue->count;
        bool wakeProducer = queue->sleepingProducers > 0;
        LeaveCriticalSection(&queue->lock);
        if (wakeProducer)
            WakeConditionVariable(&queue->spaceFree);
        RunJob(&record);
        // The waiter counts itself before it looks at the pending count, so
        // one of the two sees the other.
        if (queue->pending.fetch_sub(1) == 1 && queue->doneWaiters.load() > 0)
        {
            EnterCriticalSection(&queue->lock);
            LeaveCriticalSection(&queue->lock);
            WakeAllConditionVariable(&queue->allDone);
        }
    }
    LeaveCriticalSection(&queue->lock);
}

void CsQueue_Add(CsQueue *queue, int record)
{
    if (queue->count.load(std::memory_order_relaxed) == kCapacity)
        SpinFor([queue] { return queue->count.load(std::memory_order_relaxed) < kCapacity; }, g_spinTicks);
    EnterCriticalSection(&queue->lock);
    while (queue->count == kCapacity)
    {
        ++queue->sleepingProducers;
        SleepConditionVariableCS(&queue->spaceFree, &queue->lock, INFINITE);
        --queue->sleepingProducers;
    }
    queue->records[(queue->readIndex + queue->count) % kCapacity] = record;
    ++queue->pending;
    ++queue->count;
    bool wakeWorker = queue->sleepingWorkers > 0;
    LeaveCriticalSection(&queue->lock);
    if (wakeWorker)
        WakeConditionVariable(&queue->jobReady);
}

void CsQueue_WaitAllDone(CsQueue *queue)
{
    if (SpinFor([queue] { return queue->pending.load() == 0; }, g_spinTicks))
        return;
    EnterCriticalSection(&queue->lock);
    ++queue->doneWaiters;
    while (queue->pending.load() != 0)
        SleepConditionVariableCS(&queue->allDone, &queue->lock, INFINITE);
    --queue->doneWaiters;
    LeaveCriticalSection(&queue->lock);
}

// The queue and its workers for one case; each worker traces from the slot
// of the job worker it stands for.
struct CsQueuePeer
{
    CsQueue queue;
    std::vector<std::thread> workers;
};

CsQueuePeer *CsQueuePeer_Start(int workers)
{
    CsQueuePeer *peer = new CsQueuePeer;
    CsQueue_Init(&peer->queue);
    for (int i = 0; i < workers; ++i)
        peer->workers.emplace_back(CsQueue_Worker, &peer->queue, THREAD_WORKER0 + i);
    return peer;
}

void CsQueuePeer_Stop(CsQueuePeer *peer)
{
    EnterCriticalSection(&peer->queue.lock);
    peer->queue.quit = true;
    LeaveCriticalSection(&peer->queue.lock);
    WakeAllConditionVariable(&peer->queue.jobReady);
    for (std::thread &worker : peer->workers)
        worker.join();
    DeleteCriticalSection(&peer->queue.lock);
    delete peer;
}

double OneJobOnPeer(CsQueuePeer *peer, int n)
{
    double added = NowUs();
    CsQueue_Add(&peer->queue, n);
    CsQueue_WaitAllDone(&peer->queue);
    return NowUs() - added;
}

void BM_CsQueueThroughput(benchmark::State &state)
{
    EnsureJobs();
    CsQueuePeer *peer = CsQueuePeer_Start((int)state.range(0));
    bool right = true;
    for (auto _ : state)
    {
        for (int n = 0; n < kBatch; ++n)
            CsQueue_Add(&peer->queue, n);
        CsQueue_WaitAllDone(&peer->queue);
        state.PauseTiming();
        right = CheckResults(kBatch) && right;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ReportJobs(state);
    CsQueuePeer_Stop(peer);
    if (!right)
        state.SkipWithError("a job's result is wrong");
}
BENCHMARK(BM_CsQueueThroughput)
    ->ArgName("workers")
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_CsQueueLatency(benchmark::State &state)
{
    EnsureJobs();
    CsQueuePeer *peer = CsQueuePeer_Start((int)state.range(0));
    std::vector<double> latencies;
    int n = 0;
    bool right = true;
    for (auto _ : state)
    {
        latencies.push_back(OneJobOnPeer(peer, n));
        if (++n == kBatch)
        {
            right = CheckResults(n) && right;
            n = 0;
        }
    }
    right = CheckResults(n) && right;
    ReportLatencies(state, latencies);
    CsQueuePeer_Stop(peer);
    if (!right)
        state.SkipWithError("a job's result is wrong");
}
BENCHMARK(BM_CsQueueLatency)->ArgName("workers")->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The latency race: the two queues take turns within one case, a block of
// jobs each per round (which goes first alternating with the round), so the
// load of a shared machine falls on both alike. A block starts with a few
// jobs that are not timed, which bring its workers back from sleep (the
// other side's block was long enough for them to stop looking). The ratio
// of each round is the peer's mean latency over ours; the figure is the
// median of the rounds. The two sets of workers trace from the same slots,
// which is safe because every job is waited for before the next is added.
constexpr int kRaceWarmJobs = 16;
constexpr int kRaceJobs = 240;
static_assert(kRaceWarmJobs + kRaceJobs <= kBatch, "a block's jobs have their own results");

void BM_LatencyRace(benchmark::State &state)
{
    EnsureJobs();
    const int workers = (int)state.range(0);
    benchworkers::SetWorkers(workers);
    const JobQueue *queue = Jobs_GetQueue(kJobType);
    CsQueuePeer *peer = CsQueuePeer_Start(workers);
    bool right = true;
    auto block = [&right](auto &&oneJob) {
        for (int n = 0; n < kRaceWarmJobs; ++n)
            oneJob(n);
        double sum = 0;
        for (int n = kRaceWarmJobs; n < kRaceWarmJobs + kRaceJobs; ++n)
            sum += oneJob(n);
        right = CheckResults(kRaceWarmJobs + kRaceJobs) && right;
        return sum / kRaceJobs;
    };
    auto ours = [&] { return block([queue](int n) { return OneJobOnQueues(queue, n); }); };
    auto theirs = [&] { return block([peer](int n) { return OneJobOnPeer(peer, n); }); };
    std::vector<double> oursUs, peerUs, ratios;
    int round = 0;
    for (auto _ : state)
    {
        double a, b;
        if (round++ & 1)
        {
            b = theirs();
            a = ours();
        }
        else
        {
            a = ours();
            b = theirs();
        }
        oursUs.push_back(a);
        peerUs.push_back(b);
        ratios.push_back(b / a);
    }
    CsQueuePeer_Stop(peer);
    benchworkers::SetWorkers(0);
    ReportJobs(state);
    const double ratio = BenchMedian(ratios);
    state.counters["ours_us"] = BenchMedian(oursUs);
    state.counters["peer_us"] = BenchMedian(peerUs);
    state.counters["peer_over_ours"] = ratio;
    BenchLabelAim(state, "peer/ours", ratio, 1.0, false, 2);
    if (!right)
        state.SkipWithError("a job's result is wrong");
}
BENCHMARK(BM_LatencyRace)->ArgName("workers")->Arg(2)->Arg(8)->Iterations(200)->Unit(benchmark::kMillisecond);
} // namespace
