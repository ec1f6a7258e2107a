// The job workers running jobs that do real work (about 5 us each): the
// throughput of a batch with 2, 4 and 8 workers, and the latency of one job
// from being added to being finished, for the lock-free job queues against
// a queue a programmer would write on the system's critical section and
// condition variables (same 4-byte records, same capacity, same jobs). In
// both the producer only adds and waits, without running jobs itself, so
// every job passes through the queue and runs on a worker. Every job writes
// its result to its own slot; the results are checked after the timed loop.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdint.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "bench/bench_workers.h"
#include "core/core.h"
#include "core/sys_jobs_local.h"

namespace
{
constexpr int kJobType = JOB_TYPE_SKIN_ENT;   // 4-byte records, 1024 of them
constexpr int kCapacity = 1024;
constexpr int kBatch = 4000;
constexpr double kJobUs = 5.0;

int g_workSteps = 1;   // set so that one job takes about kJobUs
uint32_t g_results[kBatch];
uint32_t g_expected[kBatch];
double g_ticksPerUs;

double NowUs()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / g_ticksPerUs;
}

// A chain of dependent integer steps: nothing to vectorise or skip.
uint32_t Work(uint32_t seed)
{
    uint32_t x = seed * 2654435761u + 1;
    for (int k = 0; k < g_workSteps; ++k)
    {
        x = x * 1664525u + 1013904223u;
        x ^= x >> 13;
    }
    return x;
}

void RunJob(void *record)
{
    int n = *(const int *)record;
    g_results[n] = Work((uint32_t)n);
}

void CalibrateWork()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerUs = (double)frequency.QuadPart / 1e6;
    g_workSteps = 1000;
    uint32_t sink = 0;
    double started = NowUs();
    for (int n = 0; n < 2000; ++n)
        sink += Work((uint32_t)n);
    double perStep = (NowUs() - started) / (2000.0 * g_workSteps);
    benchmark::DoNotOptimize(sink);
    g_workSteps = std::max(1, (int)(kJobUs / perStep));
    for (int n = 0; n < kBatch; ++n)
        g_expected[n] = Work((uint32_t)n);
}

void EnsureJobs()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    CalibrateWork();
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    benchworkers::StartWorkers(kJobType, RunJob);
}

// Every job of the first count ran once its result is in its slot.
bool CheckResults(int count)
{
    bool right = std::equal(g_results, g_results + count, g_expected);
    std::fill(g_results, g_results + count, 0u);
    return right;
}

void ReportLatencies(benchmark::State &state, std::vector<double> &latencies)
{
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[(latencies.size() - 1) * 99 / 100];
}

// ---------------------------------------------------------------------------
// The job queues

void AddAndWaitForRoom(const JobQueue *queue, int *record)
{
    while (queue->pendingCount >= queue->capacity)
        YieldProcessor();
    Jobs_AddJob(kJobType, record);
}

void WaitForAllJobs()
{
    while (!Jobs_AreAllJobsDone())
        YieldProcessor();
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
    state.counters["job_us"] = kJobUs;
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
    for (auto _ : state)
    {
        double added = NowUs();
        AddAndWaitForRoom(queue, &n);
        WaitForAllJobs();
        latencies.push_back(NowUs() - added);
        if (++n == kBatch)
        {
            right = CheckResults(n) && right;
            n = 0;
        }
    }
    right = CheckResults(n) && right;
    ReportLatencies(state, latencies);
    benchworkers::SetWorkers(0);
    if (!right)
        state.SkipWithError("a job's result is wrong");
}
BENCHMARK(BM_JobQueueLatency)->ArgName("workers")->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The peer: a ring of records behind one critical section, workers sleeping
// on a condition variable.

struct CsQueue
{
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE jobReady;
    CONDITION_VARIABLE spaceFree;
    CONDITION_VARIABLE allDone;
    int records[kCapacity];
    int readIndex;
    int count;     // queued, not taken
    int pending;   // queued, not finished
    bool quit;
};

void CsQueue_Init(CsQueue *queue)
{
    InitializeCriticalSection(&queue->lock);
    InitializeConditionVariable(&queue->jobReady);
    InitializeConditionVariable(&queue->spaceFree);
    InitializeConditionVariable(&queue->allDone);
    queue->readIndex = 0;
    queue->count = 0;
    queue->pending = 0;
    queue->quit = false;
}

void CsQueue_Worker(CsQueue *queue)
{
    EnterCriticalSection(&queue->lock);
    for (;;)
    {
        while (!queue->quit && queue->count == 0)
            SleepConditionVariableCS(&queue->jobReady, &queue->lock, INFINITE);
        if (queue->quit)
            break;
        int record = queue->records[queue->readIndex];
        queue->readIndex = (queue->readIndex + 1) % kCapacity;
        --queue->count;
        WakeConditionVariable(&queue->spaceFree);
        LeaveCriticalSection(&queue->lock);
        RunJob(&record);
        EnterCriticalSection(&queue->lock);
        if (--queue->pending == 0)
            WakeAllConditionVariable(&queue->allDone);
    }
    LeaveCriticalSection(&queue->lock);
}

void CsQueue_Add(CsQueue *queue, int record)
{
    EnterCriticalSection(&queue->lock);
    while (queue->count == kCapacity)
        SleepConditionVariableCS(&queue->spaceFree, &queue->lock, INFINITE);
    queue->records[(queue->readIndex + queue->count) % kCapacity] = record;
    ++queue->count;
    ++queue->pending;
    LeaveCriticalSection(&queue->lock);
    WakeConditionVariable(&queue->jobReady);
}

void CsQueue_WaitAllDone(CsQueue *queue)
{
    EnterCriticalSection(&queue->lock);
    while (queue->pending != 0)
        SleepConditionVariableCS(&queue->allDone, &queue->lock, INFINITE);
    LeaveCriticalSection(&queue->lock);
}

// The queue and its workers for one case.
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
        peer->workers.emplace_back(CsQueue_Worker, &peer->queue);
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
    state.counters["job_us"] = kJobUs;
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
        double added = NowUs();
        CsQueue_Add(&peer->queue, n);
        CsQueue_WaitAllDone(&peer->queue);
        latencies.push_back(NowUs() - added);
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
} // namespace
