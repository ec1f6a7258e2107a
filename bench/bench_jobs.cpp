// Throughput of empty jobs through the workers: the lock-free job queues
// with 2, 4 and 8 workers against a bounded queue guarded by a mutex and
// condition variables that runs the same jobs (same record size, same
// capacity). In both the producer only adds: it waits while the queue is
// full instead of running the job itself, and waits for the last job without
// helping, so every job passes through the queue and runs on a worker.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_workers.h"
#include "core/core.h"
#include "core/sys_jobs_local.h"

namespace
{
constexpr int kJobType = JOB_TYPE_SKIN_ENT;   // 4-byte records, 1024 of them
constexpr int kBatch = 20000;

void EmptyJob(void *record)
{
    benchmark::DoNotOptimize(record);
}

void EnsureJobs()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    benchworkers::StartWorkers(kJobType, EmptyJob);
}

void BM_LockFreeQueue(benchmark::State &state)
{
    EnsureJobs();
    benchworkers::SetWorkers((int)state.range(0));
    const JobQueue *queue = Jobs_GetQueue(kJobType);
    int record = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < kBatch; ++n)
        {
            while (queue->pendingCount >= queue->capacity)
                YieldProcessor();
            record = n;
            Jobs_AddJob(kJobType, &record);
        }
        while (!Jobs_AreAllJobsDone())
            YieldProcessor();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    benchworkers::SetWorkers(0);
}
BENCHMARK(BM_LockFreeQueue)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same ring of 4-byte records behind one mutex.
struct MutexQueue
{
    std::mutex lock;
    std::condition_variable jobReady;
    std::condition_variable spaceFree;
    std::condition_variable allDone;
    int records[1024];
    int readIndex = 0;
    int count = 0;          // queued, not taken
    int pending = 0;        // queued, not finished
    bool quit = false;
};

void MutexQueue_Finish(MutexQueue *queue)
{
    std::lock_guard<std::mutex> hold(queue->lock);
    --queue->pending;
    queue->spaceFree.notify_one();
    if (queue->pending == 0)
        queue->allDone.notify_all();
}

bool MutexQueue_TryTake(MutexQueue *queue, int *record)
{
    if (queue->count == 0)
        return false;
    *record = queue->records[queue->readIndex];
    queue->readIndex = (queue->readIndex + 1) % 1024;
    --queue->count;
    return true;
}

void MutexQueue_Worker(MutexQueue *queue)
{
    for (;;)
    {
        int record;
        {
            std::unique_lock<std::mutex> hold(queue->lock);
            queue->jobReady.wait(hold, [queue] { return queue->quit || queue->count > 0; });
            if (queue->quit)
                return;
            MutexQueue_TryTake(queue, &record);
        }
        EmptyJob(&record);
        MutexQueue_Finish(queue);
    }
}

// Pending counts taken jobs until they finish, as the job queues do.
void MutexQueue_Add(MutexQueue *queue, int record)
{
    std::unique_lock<std::mutex> hold(queue->lock);
    queue->spaceFree.wait(hold, [queue] { return queue->pending < 1024; });
    queue->records[(queue->readIndex + queue->count) % 1024] = record;
    ++queue->count;
    ++queue->pending;
    queue->jobReady.notify_one();
}

void MutexQueue_WaitAllDone(MutexQueue *queue)
{
    std::unique_lock<std::mutex> hold(queue->lock);
    queue->allDone.wait(hold, [queue] { return queue->pending == 0; });
}

void BM_MutexQueue(benchmark::State &state)
{
    EnsureJobs();
    MutexQueue *queue = new MutexQueue;
    std::vector<std::thread> workers;
    for (int i = 0; i < state.range(0); ++i)
        workers.emplace_back(MutexQueue_Worker, queue);
    for (auto _ : state)
    {
        for (int n = 0; n < kBatch; ++n)
            MutexQueue_Add(queue, n);
        MutexQueue_WaitAllDone(queue);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    {
        std::lock_guard<std::mutex> hold(queue->lock);
        queue->quit = true;
        queue->jobReady.notify_all();
    }
    for (std::thread &worker : workers)
        worker.join();
    delete queue;
}
BENCHMARK(BM_MutexQueue)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
