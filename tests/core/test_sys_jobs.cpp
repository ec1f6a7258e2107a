// Worker job queues: jobs run on the workers and on the threads that wait,
// none is lost or run twice under load, full queues run the job at once, the
// ready checks hold jobs back in order, and the waits end when they should.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/sys_jobs_local.h"
#include "tests/support/test_console.h"

namespace
{
using testconsole::CaptureConsole;
using testconsole::g_console;
// ---------------------------------------------------------------------------
// Shared recording state of the test handlers

constexpr int kMaxIds = 1 << 19;

std::atomic<int> g_hits[kMaxIds];
std::atomic<int> g_torn;
std::atomic<int> g_ran;
std::atomic<int> g_onMain;
std::atomic<int> g_onOther;

// Order of the runs: the ids as they ran.
std::atomic<int> g_orderCount;
int g_order[8192];

unsigned g_mainThreadId;

void ResetRecords()
{
    for (auto &hit : g_hits)
        hit.store(0, std::memory_order_relaxed);
    g_torn = 0;
    g_ran = 0;
    g_onMain = 0;
    g_onOther = 0;
    g_orderCount = 0;
}

// A record is the id in its first word, and every further word derived from
// the id, so a handler sees a record that was copied half-written.
void FillRecord(int *words, int wordCount, int id)
{
    words[0] = id;
    for (int w = 1; w < wordCount; ++w)
        words[w] = id * 31 + w * 7919;
}

int CheckRecord(const void *record, int wordCount)
{
    const int *words = static_cast<const int *>(record);
    int id = words[0];
    for (int w = 1; w < wordCount; ++w)
    {
        if (words[w] != id * 31 + w * 7919)
            ++g_torn;
    }
    return id;
}

void NoteRun(int id)
{
    if (id >= 0 && id < kMaxIds)
        g_hits[id].fetch_add(1);
    ++g_ran;
    if (GetCurrentThreadId() == g_mainThreadId)
        ++g_onMain;
    else
        ++g_onOther;
    int slot = g_orderCount.fetch_add(1);
    if (slot < (int)(sizeof(g_order) / sizeof(g_order[0])))
        g_order[slot] = id;
}

int WordsOf(int type)
{
    return Jobs_GetQueue(type)->recordSize / 4;
}

template <int Type>
void CountingHandler(void *record)
{
    NoteRun(CheckRecord(record, WordsOf(Type)));
}

void AddJobWithId(int type, int id)
{
    int words[JOB_RECORD_MAX_BYTES / 4];
    FillRecord(words, WordsOf(type), id);
    Jobs_AddJob(type, words);
}

void WaitForCondition(bool (*condition)(), int timeoutMs)
{
    int start = Sys_Milliseconds();
    while (!condition() && Sys_Milliseconds() - start < timeoutMs)
        Sleep(1);
}

// A ready check that counts the times a thread other than the main one asked
// and was told no: once a worker has been refused, it has looked at the job
// and left it, however slow the machine. The check it watches is the
// queue's own (or the one a test gives).
JobReadyCheck g_watchedCheck;
std::atomic<int> g_workerRefusals;

bool WatchedReadyCheck()
{
    bool ready = g_watchedCheck();
    if (!ready && GetCurrentThreadId() != g_mainThreadId)
        ++g_workerRefusals;
    return ready;
}

void WatchReadyCheck(int type, JobReadyCheck check)
{
    g_workerRefusals = 0;
    JobReadyCheck own = Jobs_SetReadyCheck(type, WatchedReadyCheck);
    g_watchedCheck = check ? check : own;
}

// Refused twice, or (the fault the test looks for) run.
bool WorkersRefusedTwice()
{
    return g_workerRefusals >= 2 || g_ran > 0;
}

// ---------------------------------------------------------------------------
// Fixture: the dvars the queues read, the job-available event and eight
// workers, started once per process; each test enables the workers it wants.

void IdleBackend(unsigned) {}

// The threads the loader has started (it calls this in each new thread once
// the system has set it up, before its routine), by id.
constexpr int kMaxStartedThreads = 256;
std::atomic<unsigned> g_startedThreadIds[kMaxStartedThreads];
std::atomic<int> g_startedThreadCount;

void NTAPI NoteStartedThread(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH)
        return;
    int slot = g_startedThreadCount.fetch_add(1);
    if (slot < kMaxStartedThreads)
        g_startedThreadIds[slot] = GetCurrentThreadId();
}

bool HasThreadStarted(unsigned id)
{
    int count = g_startedThreadCount.load();
    for (int i = 0; i < count && i < kMaxStartedThreads; ++i)
    {
        if (g_startedThreadIds[i] == id)
            return true;
    }
    return false;
}

// Which workers had been through their start when the call that created
// them returned (-1: this process's start made no workers).
int g_workersCreatedAtStart = -1;
bool g_workerStartedAtStart[JOB_MAX_WORKERS];

const Dvar *g_smpAllowed;
const Dvar *g_smpWorker;
const Dvar *g_repeatDelay;   // the renderer's limit-warning delay
// Dvar records keep the registrant's name text.
const char *const kWorkerEnableNames[JOB_MAX_WORKERS] = {
    "r_smp_worker_thread0", "r_smp_worker_thread1", "r_smp_worker_thread2", "r_smp_worker_thread3",
    "r_smp_worker_thread4", "r_smp_worker_thread5", "r_smp_worker_thread6", "r_smp_worker_thread7",
};
const Dvar *g_workerEnables[JOB_MAX_WORKERS];

void SetWorkers(int enabled)
{
    for (int i = 0; i < JOB_MAX_WORKERS; ++i)
        Dvar_SetBool(g_workerEnables[i], i < enabled);
    Jobs_ApplyWorkerEnables();
}

int RunningWorkers()
{
    int running = 0;
    for (int i = 0; i < Jobs_GetWorkerCount(); ++i)
        running += Jobs_IsWorkerRunning(i) ? 1 : 0;
    return running;
}

class JobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        g_mainThreadId = GetCurrentThreadId();
        g_smpAllowed = Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading");
        Dvar_SetBool(g_smpAllowed, true);
        g_smpWorker = Dvar_RegisterBool("r_smp_worker", true, 0, "Process renderer front end in a separate thread");
        Dvar_SetBool(g_smpWorker, true);
        const Dvar *threads = Dvar_RegisterInt("r_smp_worker_threads", 8, 2, 8, 0, "Number of worker threads");
        Dvar_SetInt(threads, 8, DVAR_SOURCE_INTERNAL);
        for (int i = 0; i < JOB_MAX_WORKERS; ++i)
            g_workerEnables[i] = Dvar_RegisterBool(kWorkerEnableNames[i], true, 0, "Enable worker thread");
        g_repeatDelay = Dvar_RegisterFloat("r_warningRepeatDelay", 5.0f, 0.0f, 30.0f, 0, "Warning delay");
        Dvar_SetFloat(g_repeatDelay, 5.0f, DVAR_SOURCE_INTERNAL);
        if (const Dvar *filter = Dvar_FindVar("com_filter_output"))
            Dvar_SetBool(filter, false);

        // The Backend thread's starter creates the job-available event. The
        // idle Backend thread ends at once: wait for it, so that it is not
        // still ending when a short test ends the process.
        if (!Sys_GetEventHandle(EVENT_JOB_AVAILABLE))
        {
            ASSERT_TRUE(Sys_SpawnRenderThread(IdleBackend));
            HANDLE backend = static_cast<HANDLE>(Sys_GetThreadHandle(THREAD_BACKEND));
            ASSERT_EQ(WaitForSingleObject(backend, 10000), WAIT_OBJECT_0);
        }
        int workersBefore = Jobs_GetWorkerCount();
        Jobs_StartWorkerThreads();
        ASSERT_EQ(Jobs_GetWorkerCount(), JOB_MAX_WORKERS);
        if (workersBefore < JOB_MAX_WORKERS)
        {
            g_workersCreatedAtStart = JOB_MAX_WORKERS - workersBefore;
            for (int i = workersBefore; i < JOB_MAX_WORKERS; ++i)
                g_workerStartedAtStart[i] = HasThreadStarted(Sys_GetThreadIdOfSlot(THREAD_WORKER0 + (unsigned)i));
        }
        ResetRecords();
        g_console.clear();
        Sys_SetConsoleCapture(CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetBool(g_smpWorker, true);
        Dvar_SetBool(g_smpAllowed, true);
        Jobs_WaitUntil(Jobs_AreAllJobsDone);
        SetWorkers(0);
        for (int type = 0; type < JOB_TYPE_COUNT; ++type)
        {
            Jobs_SetHandler(type, nullptr);
            Jobs_SetReadyCheck(type, nullptr);
        }
        EXPECT_EQ(Jobs_GetWaterJobCount(), 0);
    }
};

// ---------------------------------------------------------------------------

TEST_F(JobsTest, QueueTableGivesNamesSizesAndCapacities)
{
    struct Case
    {
        int type;
        const char *name;
        int recordSize;
        int capacity;
    };
    const Case cases[] = {
        {0, "water", 4, 16},          {1, "water sim", 84, 8},      {2, "fx spot light", 32, 1},
        {3, "fx non dependent", 32, 1}, {4, "fx remaining", 32, 1}, {5, "cell static", 12, 256},
        {6, "cell scene ent", 12, 512}, {7, "cell dyn model", 12, 512}, {8, "cell dyn brush", 12, 512},
        {9, "dpvs ent", 16, 2048},    {10, "add scene ent", 4, 1},  {11, "spot shadow ent", 8, 256},
        {12, "cookie", 16, 1},        {13, "bound ent", 4, 256},    {14, "skin ent", 4, 1024},
        {15, "fx verts", 76, 2},      {16, "mark verts", 32, 1},    {17, "smodelcache", 4, 512},
        {18, "skin model", 32, 1024}, {19, "nuge physics", 68, 6},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(Jobs_GetQueueName(c.type), c.name);
        const JobQueue *queue = Jobs_GetQueue(c.type);
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->recordSize, c.recordSize);
        EXPECT_EQ(queue->capacity, c.capacity);
        EXPECT_EQ(queue->bufferSize, c.recordSize * c.capacity);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(queue) % 128, 0u);
    }
    EXPECT_STREQ(Jobs_GetQueueName(20), "");
    EXPECT_EQ(Jobs_GetQueue(-1), nullptr);

    // Types outside the table are ignored.
    int word = 0;
    Jobs_AddJob(20, &word);
    Jobs_RunJob(-1, &word);
    EXPECT_EQ(Jobs_RunOneFromQueue(20), 0);
    EXPECT_TRUE(Jobs_AreAllJobsDone());
}

// With the worker threads off every job runs on the caller, after its ready
// check has said ready.
int g_notReadyAnswers;
int g_readyQuestions;

bool ReadyAfterThreeNoes()
{
    ++g_readyQuestions;
    return g_readyQuestions > g_notReadyAnswers;
}

TEST_F(JobsTest, WorkerThreadsOffRunsTheJobAtOnceAfterItsReadyCheck)
{
    struct Case
    {
        bool smpWorker;
        bool smpAllowed;
    };
    const Case cases[] = {{false, true}, {true, false}, {false, false}};
    SetWorkers(2);
    Jobs_SetHandler(JOB_TYPE_SMODEL_CACHE, CountingHandler<JOB_TYPE_SMODEL_CACHE>);
    Jobs_SetReadyCheck(JOB_TYPE_SMODEL_CACHE, ReadyAfterThreeNoes);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.smpWorker);
        SCOPED_TRACE(c.smpAllowed);
        ResetRecords();
        Dvar_SetBool(g_smpWorker, c.smpWorker);
        Dvar_SetBool(g_smpAllowed, c.smpAllowed);
        g_notReadyAnswers = 3;
        g_readyQuestions = 0;
        AddJobWithId(JOB_TYPE_SMODEL_CACHE, 42);
        EXPECT_EQ(g_ran.load(), 1);
        EXPECT_EQ(g_onMain.load(), 1);
        EXPECT_EQ(g_hits[42].load(), 1);
        EXPECT_EQ(g_readyQuestions, 4);
        EXPECT_EQ(Jobs_GetQueue(JOB_TYPE_SMODEL_CACHE)->pendingCount, 0);
    }
}

// Many producers, takers and queue sizes at once: every job runs exactly
// once and no record is seen half-written.
constexpr int kStressTypes[] = {JOB_TYPE_WATER_SIM, JOB_TYPE_CELL_STATIC, JOB_TYPE_DPVS_ENT, JOB_TYPE_FX_VERTS,
                                JOB_TYPE_CALLBACK};
constexpr int kStressProducers = 4;
constexpr int kStressJobsPerType = 12000;
constexpr int kNestedBase = 1 << 18;

// Jobs add jobs too, as the effects' late update does.
void NestingCellHandler(void *record)
{
    int id = CheckRecord(record, WordsOf(JOB_TYPE_CELL_STATIC));
    NoteRun(id);
    if (id % 4 == 0)
        AddJobWithId(JOB_TYPE_SKIN_ENT, kNestedBase + id / 4);
}

int StressId(int producer, int typeIndex, int n)
{
    return (producer * 5 + typeIndex) * kStressJobsPerType + n;
}

void StressProducer(int producer, bool waitOwnQueues)
{
    for (int n = 0; n < kStressJobsPerType; ++n)
    {
        for (int t = 0; t < 5; ++t)
            AddJobWithId(kStressTypes[t], StressId(producer, t, n));
    }
    if (waitOwnQueues)
    {
        for (int type : kStressTypes)
            Jobs_WaitForQueue(type);
    }
}

TEST_F(JobsTest, StressRunsEveryJobExactlyOnce)
{
    static_assert(kStressProducers * 5 * kStressJobsPerType <= kNestedBase, "ids stay apart");
    SetWorkers(4);
    Jobs_SetHandler(JOB_TYPE_WATER_SIM, CountingHandler<JOB_TYPE_WATER_SIM>);
    Jobs_SetHandler(JOB_TYPE_CELL_STATIC, NestingCellHandler);
    Jobs_SetHandler(JOB_TYPE_DPVS_ENT, CountingHandler<JOB_TYPE_DPVS_ENT>);
    Jobs_SetHandler(JOB_TYPE_FX_VERTS, CountingHandler<JOB_TYPE_FX_VERTS>);
    Jobs_SetHandler(JOB_TYPE_CALLBACK, CountingHandler<JOB_TYPE_CALLBACK>);
    Jobs_SetHandler(JOB_TYPE_SKIN_ENT, CountingHandler<JOB_TYPE_SKIN_ENT>);

    std::vector<std::thread> producers;
    for (int p = 1; p < kStressProducers; ++p)
        producers.emplace_back(StressProducer, p, p % 2 == 1);
    StressProducer(0, false);
    for (std::thread &producer : producers)
        producer.join();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);

    EXPECT_EQ(g_torn.load(), 0);
    int missing = 0;
    int doubled = 0;
    int total = kStressProducers * 5 * kStressJobsPerType;
    for (int id = 0; id < total; ++id)
    {
        int hits = g_hits[id].load();
        missing += hits == 0;
        doubled += hits > 1;
    }
    for (int p = 0; p < kStressProducers; ++p)
    {
        for (int n = 0; n < kStressJobsPerType; n += 4)
        {
            int hits = g_hits[kNestedBase + StressId(p, 1, n) / 4].load();
            missing += hits == 0;
            doubled += hits > 1;
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(g_ran.load(), total + total / 5 / 4);
    EXPECT_GT(g_onOther.load(), 0);
    for (int type = 0; type < JOB_TYPE_COUNT; ++type)
    {
        const JobQueue *queue = Jobs_GetQueue(type);
        EXPECT_EQ(queue->pendingCount, 0) << type;
        EXPECT_EQ(queue->availableCount, 0) << type;
    }
}

// A full queue never blocks: the job after the last free record runs at
// once on the producer, with the limit warning except for "smodelcache".
TEST_F(JobsTest, FullQueueRunsTheNextJobAtOnce)
{
    struct Case
    {
        int type;
        bool warns;
    };
    const Case cases[] = {{JOB_TYPE_WATER, true}, {JOB_TYPE_SMODEL_CACHE, false}, {JOB_TYPE_CALLBACK, true}};
    SetWorkers(0);
    Dvar_SetFloat(g_repeatDelay, 0.0f, DVAR_SOURCE_INTERNAL);   // every warning prints
    Jobs_SetHandler(JOB_TYPE_WATER, CountingHandler<JOB_TYPE_WATER>);
    Jobs_SetHandler(JOB_TYPE_SMODEL_CACHE, CountingHandler<JOB_TYPE_SMODEL_CACHE>);
    Jobs_SetHandler(JOB_TYPE_CALLBACK, CountingHandler<JOB_TYPE_CALLBACK>);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        ResetRecords();
        g_console.clear();
        int capacity = Jobs_GetQueue(c.type)->capacity;
        for (int id = 0; id < capacity; ++id)
            AddJobWithId(c.type, id);
        EXPECT_EQ(g_ran.load(), 0);
        EXPECT_EQ(Jobs_GetQueue(c.type)->pendingCount, capacity);
        EXPECT_EQ(g_console.find("worker command size exceeded"), std::string::npos);

        AddJobWithId(c.type, capacity);
        EXPECT_EQ(g_ran.load(), 1);
        EXPECT_EQ(g_hits[capacity].load(), 1);
        std::string warning = va("worker command size exceeded for type %i\n", c.type);
        EXPECT_EQ(g_console.find(warning) != std::string::npos, c.warns) << g_console;

        // The queued ones wait for someone to run them, in the order added.
        Jobs_WaitUntil(Jobs_AreAllJobsDone);
        EXPECT_EQ(g_ran.load(), capacity + 1);
        EXPECT_EQ(g_onMain.load(), capacity + 1);
        for (int i = 1; i <= capacity; ++i)
            EXPECT_EQ(g_order[i], i - 1);
    }
    EXPECT_EQ(Jobs_GetWaterJobCount(), 0);
}

// "water" jobs share their work buffers: never two at a time, whether taken
// from the queue or run at once by a producer whose queue is full.
std::atomic<int> g_waterInside;
std::atomic<int> g_waterMaxInside;

void OverlapWaterHandler(void *record)
{
    int inside = ++g_waterInside;
    int seen = g_waterMaxInside.load();
    while (inside > seen && !g_waterMaxInside.compare_exchange_weak(seen, inside))
    {
    }
    for (int spin = 0; spin < 20000; ++spin)
        YieldProcessor();
    --g_waterInside;
    NoteRun(CheckRecord(record, 1));
}

void AddWaterJobs(int first, int count)
{
    for (int id = first; id < first + count; ++id)
        AddJobWithId(JOB_TYPE_WATER, id);
}

TEST_F(JobsTest, TwoWaterJobsNeverRunAtOnce)
{
    SetWorkers(4);
    g_waterInside = 0;
    g_waterMaxInside = 0;
    Jobs_SetHandler(JOB_TYPE_WATER, OverlapWaterHandler);
    std::thread other(AddWaterJobs, 1000, 150);
    AddWaterJobs(0, 150);
    other.join();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    EXPECT_EQ(g_ran.load(), 300);
    EXPECT_EQ(g_waterMaxInside.load(), 1);
    EXPECT_EQ(Jobs_GetWaterJobCount(), 0);
}

// "fx remaining" is held back while an "fx spot light" or "fx non
// dependent" job is pending; those set their done events when finished.
std::atomic<bool> g_releaseFx;
std::atomic<bool> g_fxStarted;
std::atomic<int> g_fxFinishedAt;
std::atomic<int> g_remainingRanAt;
std::atomic<int> g_sequence;

void BlockingFxHandler(void *)
{
    g_fxStarted = true;
    while (!g_releaseFx)
        Sleep(1);
    g_fxFinishedAt = ++g_sequence;
}

void RemainingHandler(void *)
{
    g_remainingRanAt = ++g_sequence;
}

bool RemainingRefusedTwiceOrRan()
{
    return g_workerRefusals >= 2 || g_remainingRanAt != 0;
}

bool FxStarted()
{
    return g_fxStarted;
}

bool RemainingRan()
{
    return g_remainingRanAt != 0;
}

TEST_F(JobsTest, FxRemainingWaitsForTheFxJobsBeforeIt)
{
    struct Case
    {
        int type;
        ThreadEvent doneEvent;
    };
    const Case cases[] = {{JOB_TYPE_FX_SPOT_LIGHT, EVENT_FX_SPOT_LIGHT_JOBS_DONE},
                          {JOB_TYPE_FX_NON_DEPENDENT, EVENT_FX_INDEPENDENT_JOBS_DONE}};
    SetWorkers(2);
    Jobs_SetHandler(JOB_TYPE_FX_REMAINING, RemainingHandler);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.type);
        g_releaseFx = false;
        g_fxStarted = false;
        g_fxFinishedAt = 0;
        g_remainingRanAt = 0;
        Jobs_SetHandler(c.type, BlockingFxHandler);
        Sys_ResetEvent(c.doneEvent);

        int record[8] = {};
        Jobs_AddJob(c.type, record);
        WaitForCondition(FxStarted, 10000);
        g_releaseFx = !g_fxStarted;     // a failed start must not leave the job blocking
        ASSERT_TRUE(g_fxStarted);
        WatchReadyCheck(JOB_TYPE_FX_REMAINING, nullptr);
        Jobs_AddJob(JOB_TYPE_FX_REMAINING, record);
        WaitForCondition(RemainingRefusedTwiceOrRan, 10000);
        // Not an assertion: the fx job must still be let go below.
        EXPECT_GE(g_workerRefusals.load(), 2) << "the free worker never looked at the held job";
        EXPECT_EQ(g_remainingRanAt.load(), 0);
        EXPECT_EQ(Jobs_GetQueue(JOB_TYPE_FX_REMAINING)->pendingCount, 1);
        EXPECT_FALSE(Sys_IsEventSet(c.doneEvent));

        g_releaseFx = true;
        WaitForCondition(RemainingRan, 10000);
        EXPECT_GT(g_remainingRanAt.load(), g_fxFinishedAt.load());
        EXPECT_TRUE(Sys_IsEventSet(c.doneEvent));
        Jobs_SetHandler(c.type, nullptr);
        Jobs_SetReadyCheck(JOB_TYPE_FX_REMAINING, nullptr);
    }
}

// A job whose ready check fails stays queued, and the queue keeps its order.
std::atomic<bool> g_cacheReady;

bool CacheReady()
{
    return g_cacheReady;
}

bool HundredRan()
{
    return g_ran >= 100;
}

TEST_F(JobsTest, NotReadyJobsStayQueuedAndRunInOrderOnceReady)
{
    SetWorkers(1);
    g_cacheReady = false;
    WatchReadyCheck(JOB_TYPE_SMODEL_CACHE, CacheReady);
    Jobs_SetHandler(JOB_TYPE_SMODEL_CACHE, CountingHandler<JOB_TYPE_SMODEL_CACHE>);
    for (int id = 0; id < 100; ++id)
        AddJobWithId(JOB_TYPE_SMODEL_CACHE, id);
    WaitForCondition(WorkersRefusedTwice, 10000);
    EXPECT_GE(g_workerRefusals.load(), 2) << "the worker never looked at the jobs";
    EXPECT_EQ(g_ran.load(), 0);
    EXPECT_EQ(Jobs_GetQueue(JOB_TYPE_SMODEL_CACHE)->pendingCount, 100);
    EXPECT_EQ(Jobs_RunOneFromQueue(JOB_TYPE_SMODEL_CACHE), 0);
    EXPECT_FALSE(Jobs_AreFrameJobsDone());

    g_cacheReady = true;
    WaitForCondition(HundredRan, 10000);
    ASSERT_EQ(g_ran.load(), 100);
    EXPECT_EQ(g_onOther.load(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(g_order[i], i);
}

std::atomic<int> g_readyChecks;

bool CountedCacheReady()
{
    ++g_readyChecks;
    return g_cacheReady;
}

bool OneRan()
{
    return g_ran.load() == 1;
}

// A job that is not ready still counts as available. A worker that finds
// only such a job waits on its event (at most 1 ms) between looks; one that
// spins looks thousands of times a millisecond.
TEST_F(JobsTest, WorkerWaitsInsteadOfSpinningOnAJobThatIsNotReady)
{
    SetWorkers(1);
    g_cacheReady = false;
    g_readyChecks = 0;
    Jobs_SetReadyCheck(JOB_TYPE_SMODEL_CACHE, CountedCacheReady);
    Jobs_SetHandler(JOB_TYPE_SMODEL_CACHE, CountingHandler<JOB_TYPE_SMODEL_CACHE>);
    AddJobWithId(JOB_TYPE_SMODEL_CACHE, 1);

    int start = Sys_Milliseconds();
    int checksBefore = g_readyChecks.load();
    Sleep(300);   // only lets time pass; the bound below is on the rate
    int elapsed = Sys_Milliseconds() - start;
    int checks = g_readyChecks.load() - checksBefore;
    EXPECT_GT(checks, 0);
    EXPECT_LE(checks, 5 * elapsed + 50) << "over " << elapsed << " ms";
    EXPECT_EQ(g_ran.load(), 0);

    g_cacheReady = true;
    WaitForCondition(OneRan, 10000);
    EXPECT_EQ(g_ran.load(), 1);
}

// With every worker off, a thread that waits runs the jobs itself, in ring
// order across the wrap of the ring; the frame and all-jobs predicates tell
// the queue groups apart.
TEST_F(JobsTest, WaitingThreadRunsTheJobsItself)
{
    SetWorkers(0);
    Jobs_SetHandler(JOB_TYPE_DPVS_ENT, CountingHandler<JOB_TYPE_DPVS_ENT>);
    Jobs_SetHandler(JOB_TYPE_WATER_SIM, CountingHandler<JOB_TYPE_WATER_SIM>);
    EXPECT_TRUE(Jobs_AreAllJobsDone());
    EXPECT_TRUE(Jobs_AreFrameJobsDone());

    int next = 0;
    for (int round = 0; round < 3; ++round)
    {
        for (int n = 0; n < 1500; ++n)
            AddJobWithId(JOB_TYPE_DPVS_ENT, next++);
        // Every worker is parked (suspended, holding no claim): nothing can
        // take the jobs until this thread waits.
        EXPECT_EQ(RunningWorkers(), 0);
        EXPECT_EQ(g_ran.load(), round * 1500);
        EXPECT_FALSE(Jobs_AreFrameJobsDone());
        Jobs_WaitForQueue(JOB_TYPE_DPVS_ENT);
        EXPECT_EQ(Jobs_GetQueue(JOB_TYPE_DPVS_ENT)->pendingCount, 0);
    }
    EXPECT_EQ(g_ran.load(), 4500);
    EXPECT_EQ(g_onMain.load(), 4500);
    for (int i = 0; i < 4500; ++i)
        ASSERT_EQ(g_order[i], i);

    // "water sim" is not a frame job.
    AddJobWithId(JOB_TYPE_WATER_SIM, 9000);
    EXPECT_TRUE(Jobs_AreFrameJobsDone());
    EXPECT_FALSE(Jobs_AreAllJobsDone());
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    EXPECT_EQ(g_hits[9000].load(), 1);
}

TEST_F(JobsTest, WaitForAnEmptyQueueReturnsAtOnceLeavingTheEvent)
{
    SetWorkers(0);
    Sys_SetEvent(EVENT_JOB_AVAILABLE);
    Jobs_WaitForQueue(JOB_TYPE_CELL_STATIC);
    Jobs_WaitForCallbackJobs();
    EXPECT_TRUE(Sys_IsEventSet(EVENT_JOB_AVAILABLE));
    EXPECT_TRUE(Jobs_IsCurrentQueueEmpty());
    Sys_ResetEvent(EVENT_JOB_AVAILABLE);
}

// Every set or reset of the job-available event is a round trip to the
// system, slower under the emulation layer than many jobs last. A thread
// that waits for a queue and runs its jobs itself, with nobody blocked on
// the event, needs neither.
TEST_F(JobsTest, AWaitThatRunsTheJobsItselfLeavesTheEventAlone)
{
    SetWorkers(0);
    Jobs_SetHandler(JOB_TYPE_DPVS_ENT, CountingHandler<JOB_TYPE_DPVS_ENT>);
    int callsBefore = Jobs_GetJobEventCalls();
    for (int id = 0; id < 200; ++id)
    {
        AddJobWithId(JOB_TYPE_DPVS_ENT, id);
        Jobs_WaitForQueue(JOB_TYPE_DPVS_ENT);
    }
    EXPECT_EQ(g_onMain.load(), 200);
    EXPECT_EQ(Jobs_GetJobEventCalls() - callsBefore, 0);
}

// The producer adds its next job a little after the worker ran the last one
// (a tenth of a millisecond of other work, as a world step between its
// solver phases): the worker is still looking at the rings and takes it
// without waiting on the event, and without anyone setting or resetting it.
// Only jobs added within 0.3 ms of the last one's end count: a busy machine
// may stop the producer for longer, and a worker that looked in vain for
// longer than it looks rightly waits.
LONGLONG Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::atomic<LONGLONG> g_lastJobEnd;

template <int Type> void TimedHandler(void *record)
{
    CountingHandler<Type>(record);
    g_lastJobEnd = Ticks();
}

// The jobs go to an early, a middle and the last queue in turn: a looking
// worker watches what is added to every queue.
TEST_F(JobsTest, AWorkerTakesTheNextJobAddedSoonAfterWithoutTheEvent)
{
    SetWorkers(1);
    const int types[] = {JOB_TYPE_CELL_STATIC, JOB_TYPE_DPVS_ENT, JOB_TYPE_CALLBACK};
    Jobs_SetHandler(JOB_TYPE_CELL_STATIC, TimedHandler<JOB_TYPE_CELL_STATIC>);
    Jobs_SetHandler(JOB_TYPE_DPVS_ENT, TimedHandler<JOB_TYPE_DPVS_ENT>);
    Jobs_SetHandler(JOB_TYPE_CALLBACK, TimedHandler<JOB_TYPE_CALLBACK>);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const LONGLONG gap = frequency.QuadPart / 10000, soon = 3 * gap;   // 0.1 ms, 0.3 ms
    constexpr int kJobs = 200;
    int soonJobs = 0, soonJobsWithCalls = 0;
    g_lastJobEnd = Ticks();
    for (int id = 0; id < kJobs; ++id)
    {
        while (Ticks() - g_lastJobEnd < gap)
            YieldProcessor();
        int callsBefore = Jobs_GetJobEventCalls();
        LONGLONG lastEnd = g_lastJobEnd;
        AddJobWithId(types[id % 3], id);
        bool isSoon = Ticks() - lastEnd < soon;
        while (!Jobs_AreAllJobsDone())   // the worker alone runs it
            YieldProcessor();
        if (isSoon && id > 0)
        {
            ++soonJobs;
            soonJobsWithCalls += Jobs_GetJobEventCalls() != callsBefore;
        }
    }
    EXPECT_EQ(g_onOther.load(), kJobs);
    // Each job the worker had to be woken for costs a wait, a set and a
    // reset; one it missed while looking, a wait that runs out. A worker
    // that does not keep looking needs them for every job; the scheduler of
    // a busy machine may make some jobs need them (up to one in nine seen
    // with every core taken).
    EXPECT_GE(soonJobs, kJobs / 4);
    EXPECT_LE(soonJobsWithCalls, soonJobs / 4) << "of " << soonJobs << " jobs added soon after the last";
}

// The per-worker enable dvars start and stop the workers; a disabled worker
// takes nothing.
bool TenRan()
{
    return g_ran >= 10;
}

// A worker is started disabled: it has been through its start and parked
// itself by the time the start returns, before any enable is applied. A
// thread the system never started (created suspended, never resumed) may
// make the emulation layer fault as the process ends, and a quit or an error
// can come before the enables, or with a worker disabled for good.
TEST_F(JobsTest, StartedWorkersHaveRunAndParkedThemselves)
{
    // Only this fixture starts workers in this program, so one of its set-ups
    // has seen them made.
    ASSERT_GE(g_workersCreatedAtStart, 0);
    for (int i = JOB_MAX_WORKERS - g_workersCreatedAtStart; i < JOB_MAX_WORKERS; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(g_workerStartedAtStart[i]);
    }
    EXPECT_EQ(RunningWorkers(), 0);
}

TEST_F(JobsTest, EnableDvarsStartAndStopTheWorkers)
{
    SetWorkers(0);
    EXPECT_EQ(RunningWorkers(), 0);
    Jobs_SetHandler(JOB_TYPE_BOUND_ENT, CountingHandler<JOB_TYPE_BOUND_ENT>);
    for (int id = 0; id < 10; ++id)
        AddJobWithId(JOB_TYPE_BOUND_ENT, id);
    EXPECT_EQ(RunningWorkers(), 0);
    EXPECT_EQ(g_ran.load(), 0);
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    EXPECT_EQ(g_onMain.load(), 10);

    ResetRecords();
    Dvar_SetBool(g_workerEnables[3], true);
    Jobs_ApplyWorkerEnables();
    EXPECT_EQ(RunningWorkers(), 1);
    EXPECT_TRUE(Jobs_IsWorkerRunning(3));
    for (int id = 0; id < 10; ++id)
        AddJobWithId(JOB_TYPE_BOUND_ENT, id);
    WaitForCondition(TenRan, 10000);
    EXPECT_EQ(g_ran.load(), 10);
    EXPECT_EQ(g_onOther.load(), 10);

    // Unchanged dvars change nothing.
    Jobs_ApplyWorkerEnables();
    EXPECT_EQ(RunningWorkers(), 1);
    Dvar_SetBool(g_workerEnables[3], false);
    Jobs_ApplyWorkerEnables();
    EXPECT_EQ(RunningWorkers(), 0);
}

// Two threads other than the main thread wait at once, each for its own
// queue: neither returns while its own queue still has jobs.
std::atomic<bool> g_callbackWaiterWaiting;

void SlowCallbackHandler(void *record)
{
    Sleep(4);
    NoteRun(CheckRecord(record, JOB_CALLBACK_RECORD_BYTES / 4));
}

void SlowCellHandler(void *record)
{
    Sleep(1);
    NoteRun(CheckRecord(record, WordsOf(JOB_TYPE_CELL_DYN_MODEL)));
}

std::atomic<int> g_callbackPendingAtReturn;
std::atomic<int> g_cellPendingAtReturn;

void CallbackWaiter()
{
    for (int id = 0; id < 6; ++id)
        AddJobWithId(JOB_TYPE_CALLBACK, id);
    g_callbackWaiterWaiting = true;
    Jobs_WaitForCallbackJobs();
    g_callbackPendingAtReturn = Jobs_GetQueue(JOB_TYPE_CALLBACK)->pendingCount;
}

void CellWaiter()
{
    while (!g_callbackWaiterWaiting)
        Sleep(0);
    AddJobWithId(JOB_TYPE_CELL_DYN_MODEL, 100);
    Jobs_WaitForQueue(JOB_TYPE_CELL_DYN_MODEL);
    g_cellPendingAtReturn = Jobs_GetQueue(JOB_TYPE_CELL_DYN_MODEL)->pendingCount;
}

TEST_F(JobsTest, TwoOtherThreadsWaitEachForItsOwnQueue)
{
    SetWorkers(1);
    Jobs_SetHandler(JOB_TYPE_CALLBACK, SlowCallbackHandler);
    Jobs_SetHandler(JOB_TYPE_CELL_DYN_MODEL, SlowCellHandler);
    for (int round = 0; round < 5; ++round)
    {
        ResetRecords();
        g_callbackWaiterWaiting = false;
        g_callbackPendingAtReturn = -1;
        g_cellPendingAtReturn = -1;
        std::thread callbacks(CallbackWaiter);
        std::thread cells(CellWaiter);
        callbacks.join();
        cells.join();
        EXPECT_EQ(g_callbackPendingAtReturn.load(), 0);
        EXPECT_EQ(g_cellPendingAtReturn.load(), 0);
        Jobs_WaitUntil(Jobs_AreAllJobsDone);
        EXPECT_EQ(g_ran.load(), 7);
    }
}
} // namespace

extern "C" __attribute__((used, section(".CRT$XLX"))) const PIMAGE_TLS_CALLBACK vrn_noteStartedJobThread =
    NoteStartedThread;
