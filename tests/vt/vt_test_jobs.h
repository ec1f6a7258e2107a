// Job threads for the rigid-body library's own tests and benchmarks, in the
// place of the engine's job queues: the library's job callbacks over a ring
// of record copies that up to eight worker threads take from, the waiting
// thread helping until the ring is empty. Records are claimed with an atomic
// counter, so that a thread never waits on a lock to take one. As the
// engine's workers do, a worker that ran a job, was woken or saw a job
// queued (taken by another thread or not) watches the ring for half a
// millisecond before it sleeps, so that the jobs of a phase reach the
// workers and not only the waiting thread, and a sleeping worker looks
// again every millisecond. With no worker a job runs at once on the thread
// that queues it, as the engine's do with their workers off. Each record goes
// through a handler, which runs it unless a test counts it first. Jobs are
// queued from one thread at a time. Nothing of the engine or of a test
// framework.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "physics/vt/vt_library.h"

namespace vttest
{
// Runs a callback job record through its descriptor, as the engine's job
// handler does.
inline void RunJobRecord(void *record)
{
    const VT_JobDescriptor *descriptor = ((const VT_JobRecord *)record)->descriptor;
    if (descriptor && descriptor->run)
        descriptor->run(record);
}

class JobRunner
{
public:
    enum
    {
        kMaxWorkers = 8,
        kRingRecords = 64,   // far more than a phase queues before it waits
    };

    // The process's runner.
    static JobRunner &Get()
    {
        static JobRunner runner;
        return runner;
    }

    // Gives the library this runner's callbacks.
    static void Install()
    {
        const VT_JobCallbacks callbacks = {Queue, Wait, RunningWorkers};
        VT_SetJobCallbacks(&callbacks);
    }

    // n worker threads (0 to 8) take jobs once the call returns (they are
    // running by then); with none every job runs at once on the thread that
    // queues it.
    void SetWorkers(int n)
    {
        n = n < 0 ? 0 : (n > kMaxWorkers ? kMaxWorkers : n);
        Wait();
        if ((int)threads.size() == n)
            return;
        Stop();
        stopping = false;
        started = 0;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([this] { WorkerLoop(); });
        while (started.load() < n)
            std::this_thread::yield();
        workers = n;
    }

    int Workers() const { return workers; }

    // Each record goes to the handler (null: RunJobRecord); set it while no
    // job is queued.
    void SetHandler(void (*handler)(void *record)) { run = handler ? handler : RunJobRecord; }

    ~JobRunner() { Stop(); }

private:
    JobRunner() = default;
    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    static void Queue(const VT_JobRecord *record)
    {
        JobRunner &runner = Get();
        unsigned tail = runner.tail.load(std::memory_order_relaxed);
        // No worker, or a ring that could wrap onto a record still being
        // taken: the job runs at once.
        if (runner.workers == 0 || tail - runner.head.load() >= kRingRecords / 2)
        {
            VT_JobRecord copy = *record;
            runner.run.load()(&copy);
            return;
        }
        runner.ring[tail % kRingRecords] = *record;
        ++runner.pending;
        runner.tail.store(tail + 1, std::memory_order_release);
        // A worker that found the ring empty under the lock is waiting by
        // now, or will see the new tail.
        {
            std::lock_guard<std::mutex> hold(runner.sleepLock);
        }
        runner.jobReady.notify_one();
    }

    // The waiting thread takes what no worker has taken yet, then waits for
    // the jobs the workers run.
    static void Wait()
    {
        JobRunner &runner = Get();
        while (runner.RunOne())
        {
        }
        while (runner.pending.load() != 0)
            std::this_thread::yield();
    }

    static int RunningWorkers() { return Get().Workers(); }

    bool Available() const { return head.load() != tail.load(std::memory_order_acquire); }

    // Claims the next record and runs it; false when there was none.
    bool RunOne()
    {
        unsigned at = head.load();
        for (;;)
        {
            if (at == tail.load(std::memory_order_acquire))
                return false;
            if (head.compare_exchange_weak(at, at + 1))
                break;
        }
        VT_JobRecord record = ring[at % kRingRecords];
        run.load()(&record);
        --pending;
        return true;
    }

    void WorkerLoop()
    {
        ++started;
        for (;;)
        {
            if (stopping)
                return;
            if (RunOne())
                continue;
            bool sawJob = false;
            auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
            while (!(sawJob = Available()) && !stopping && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (sawJob)
                continue;
            std::unique_lock<std::mutex> hold(sleepLock);
            // A wake may reach a sleeping thread late: it looks again anyway.
            jobReady.wait_for(hold, std::chrono::milliseconds(1), [this] { return stopping || Available(); });
        }
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> hold(sleepLock);
            stopping = true;
        }
        jobReady.notify_all();
        for (std::thread &t : threads)
            t.join();
        threads.clear();
        workers = 0;
    }

    VT_JobRecord ring[kRingRecords] = {};
    std::atomic<unsigned> head{0};   // records claimed
    std::atomic<unsigned> tail{0};   // records published
    std::atomic<int> pending{0};     // queued or running
    std::atomic<bool> stopping{false};
    std::mutex sleepLock;
    std::condition_variable jobReady;
    std::vector<std::thread> threads;
    std::atomic<int> started{0};   // workers that have begun their loop
    std::atomic<int> workers{0};
    std::atomic<void (*)(void *)> run{RunJobRecord};
};
}   // namespace vttest
