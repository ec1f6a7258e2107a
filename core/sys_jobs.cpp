// Worker job queues: per-type lock-free rings, the handler table, the
// workers' drain and the waits that help run jobs.
//
// A producer reserves bytes with an interlocked add on the write position,
// copies its record in and publishes it through the commit position, strictly
// in reservation order; the available count then lets one taker claim it.
// Takers move the read index with a compare-and-swap, so a record is copied
// out before anyone can reuse its slot: the pending count (added and not yet
// finished) never exceeds the capacity, so no producer writes into a slot
// between the read index and the records still in the ring.
#include "core/sys_jobs_local.h"

#include <windows.h>

#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/sys_events.h"
#include "core/sys_thread.h"
#include "effects/effects.h"
#include "physics/physics.h"
#include "renderer/renderer.h"

// ---------------------------------------------------------------------------
// Handler adapters: most handlers take the record; a few take words of it.

namespace
{
const int *Jobs_Words(const void *record)
{
    return static_cast<const int *>(record);
}

void Jobs_AddSceneEntHandler(void *record)
{
    R_AddSceneEntJob(Jobs_Words(record)[0]);
}

void Jobs_CookieHandler(void *record)
{
    R_CookieJob(Jobs_Words(record)[1], Jobs_Words(record)[2]);
}

void Jobs_BoundEntHandler(void *record)
{
    R_BoundEntJob(Jobs_Words(record)[0]);
}

void Jobs_MarkVertsHandler(void *)
{
    FX_MarkVertsJob();
}

void Jobs_NonDependentHandler(void *record)
{
    if (FX_IsEnabled())
        FX_NonDependentJob(record);
}

// ---------------------------------------------------------------------------
// Ready checks: while a check fails the job stays queued.

volatile LONG s_waterJobCount;

// Only one "water" job at a time: the job that moves the counter from 0
// holds it until its handler is done.
bool Jobs_ClaimWaterJob()
{
    if (InterlockedIncrement(&s_waterJobCount) == 1)
        return true;
    InterlockedDecrement(&s_waterJobCount);
    return false;
}

void Jobs_ReleaseWaterJob()
{
    InterlockedDecrement(&s_waterJobCount);
}

bool Jobs_WaterSimReady()
{
    return R_IsFrameFenceDone(JOB_TYPE_WATER_SIM);
}

bool Jobs_FxVertsReady()
{
    return R_IsFrameFenceDone(JOB_TYPE_FX_VERTS);
}

bool Jobs_MarkVertsReady()
{
    return R_IsFrameFenceDone(JOB_TYPE_MARK_VERTS);
}

bool Jobs_SModelCacheReady()
{
    return R_IsFrameFenceDone(JOB_TYPE_SMODEL_CACHE);
}

// The renderer answers type 18 with its skinning fence.
bool Jobs_SkinModelReady()
{
    return R_IsFrameFenceDone(JOB_TYPE_SKIN_MODEL);
}

bool Jobs_FxRemainingReady();   // needs the queues, below

// ---------------------------------------------------------------------------
// The job types

struct JobTypeInfo
{
    const char *name;
    int recordSize;
    int capacity;
    bool warnWhenFull;
    JobReadyCheck readyCheck;       // null: always ready
    void (*release)();              // gives back what the ready check claimed
    JobHandler handler;
    int doneEvent;                  // ThreadEvent set after the handler, -1 for none
};

constexpr JobTypeInfo s_defaultJobTypes[JOB_TYPE_COUNT] = {
    {"water", 4, 16, true, Jobs_ClaimWaterJob, Jobs_ReleaseWaterJob, R_WaterImageJob, -1},
    {"water sim", 84, 8, true, Jobs_WaterSimReady, nullptr, R_WaterSimJob, -1},
    {"fx spot light", 32, 1, true, nullptr, nullptr, FX_SpotLightJob, EVENT_FX_SPOT_LIGHT_JOBS_DONE},
    {"fx non dependent", 32, 1, true, nullptr, nullptr, Jobs_NonDependentHandler, EVENT_FX_INDEPENDENT_JOBS_DONE},
    {"fx remaining", 32, 1, true, Jobs_FxRemainingReady, nullptr, R_FxRemainingJob, -1},
    {"cell static", 12, 256, true, nullptr, nullptr, R_CellStaticJob, -1},
    {"cell scene ent", 12, 512, true, nullptr, nullptr, R_CellSceneEntJob, -1},
    {"cell dyn model", 12, 512, true, nullptr, nullptr, R_CellDynModelJob, -1},
    {"cell dyn brush", 12, 512, true, nullptr, nullptr, R_CellDynBrushJob, -1},
    {"dpvs ent", 16, 2048, true, nullptr, nullptr, R_DpvsEntJob, -1},
    {"add scene ent", 4, 1, true, nullptr, nullptr, Jobs_AddSceneEntHandler, -1},
    {"spot shadow ent", 8, 256, true, nullptr, nullptr, R_SpotShadowEntJob, -1},
    {"cookie", 16, 1, true, nullptr, nullptr, Jobs_CookieHandler, -1},
    {"bound ent", 4, 256, true, nullptr, nullptr, Jobs_BoundEntHandler, -1},
    {"skin ent", 4, 1024, true, nullptr, nullptr, R_SkinEntJob, -1},
    {"fx verts", 76, 2, true, Jobs_FxVertsReady, nullptr, FX_VertsJob, -1},
    {"mark verts", 32, 1, true, Jobs_MarkVertsReady, nullptr, Jobs_MarkVertsHandler, -1},
    {"smodelcache", 4, 512, false, Jobs_SModelCacheReady, nullptr, R_SModelCacheJob, -1},
    {"skin model", 32, 1024, true, Jobs_SkinModelReady, nullptr, R_SkinModelJob, -1},
    {"nuge physics", JOB_CALLBACK_RECORD_BYTES, 6, true, nullptr, nullptr, Physics_CallbackJob, -1},
};

// The table in use; the test hooks change entries of it.
JobTypeInfo s_jobTypes[JOB_TYPE_COUNT] = {
    s_defaultJobTypes[0],  s_defaultJobTypes[1],  s_defaultJobTypes[2],  s_defaultJobTypes[3],
    s_defaultJobTypes[4],  s_defaultJobTypes[5],  s_defaultJobTypes[6],  s_defaultJobTypes[7],
    s_defaultJobTypes[8],  s_defaultJobTypes[9],  s_defaultJobTypes[10], s_defaultJobTypes[11],
    s_defaultJobTypes[12], s_defaultJobTypes[13], s_defaultJobTypes[14], s_defaultJobTypes[15],
    s_defaultJobTypes[16], s_defaultJobTypes[17], s_defaultJobTypes[18], s_defaultJobTypes[19],
};

// The ring buffers, one block carved up by Jobs_Init.
constexpr int Jobs_TotalBufferBytes()
{
    int total = 0;
    for (const JobTypeInfo &info : s_defaultJobTypes)
        total += info.recordSize * info.capacity;
    return total;
}
alignas(64) uint8_t s_jobBuffers[Jobs_TotalBufferBytes()];

static_assert(JOB_CALLBACK_RECORD_BYTES >= 15 * 4, "the callback record holds the descriptor word");
constexpr bool Jobs_RecordsFitTheTakersBuffer()
{
    for (const JobTypeInfo &info : s_defaultJobTypes)
    {
        if (info.recordSize > JOB_RECORD_MAX_BYTES || info.recordSize % 4 != 0)
            return false;
    }
    return true;
}
static_assert(Jobs_RecordsFitTheTakersBuffer(), "every record fits the taker's buffer");

JobQueue s_queues[JOB_TYPE_COUNT];
volatile LONG s_queuesReady;

// Threads blocked (at most 1 ms) on the job-available event.
volatile LONG s_waitingWorkers;
// Whether a producer has set the job-available event since the last drain
// cleared it: spares the system call when it is set already.
volatile LONG s_jobEventSignalled;
// The set, reset and wait calls made on the event (each a system call).
volatile LONG s_jobEventCalls;
// Jobs queued so far, over every queue (wrapping): a thread that looks for
// work between two drains waits for this to move, so jobs that are not
// ready, which stay available, do not keep it spinning. Each queue counts its
// own on its line, so the look that sees a job added brings in the line the
// taker claims it on, and a producer writes no line besides its queue's.
LONG Jobs_AddedSoFar()
{
    // Summed unsigned: the counts wrap, and only a change of the sum matters.
    unsigned long added = 0;
    for (const JobQueue &queue : s_queues)
        added += (unsigned long)queue.addedCount;
    return (LONG)added;
}

// How the calling thread's last wait on the job-available event ended, since
// its last drain: the drain clears the event when the wait found it set, or
// ran out while a producer had marked it set.
enum JobEventSeen
{
    JOB_EVENT_NOT_WAITED,
    JOB_EVENT_SET,
    JOB_EVENT_TIMED_OUT,
};
thread_local JobEventSeen tls_jobEventSeen = JOB_EVENT_NOT_WAITED;

// A thread that has just run jobs, or has just been woken for them, looks
// for more for this long before it blocks on the event. Every event
// operation is a round trip to the system (tens to hundreds of microseconds
// under the emulation layer), longer than many jobs last, so a burst of jobs
// a little after the last one should find the workers still looking.
constexpr int kJobSpinMicroseconds = 500;
LONGLONG s_jobSpinTicks;

// The queue the main thread waits on and the one another thread waits on
// (-1 when none): the workers drain it first. Each waiting thread also keeps
// its own, so that two other threads waiting at once, or a nested wait, do
// not end each other's wait early.
volatile LONG s_mainWaitedQueue = -1;
volatile LONG s_otherWaitedQueue = -1;
thread_local int tls_waitedQueue = -1;

// The worker dvars, found when first needed (the renderer registers
// "r_smp_worker" after the workers start).
const Dvar *s_smpAllowedDvar;
const Dvar *s_smpWorkerDvar;

// Workers: started disabled, each parks itself once through its start; a
// disabled worker suspends itself at the head of its loop, where it holds no
// claim and is not counted as waiting.
HANDLE s_workerHandles[JOB_MAX_WORKERS];
volatile LONG s_workerEnabled[JOB_MAX_WORKERS];
volatile LONG s_workerParked[JOB_MAX_WORKERS];
int s_workerCount;
bool s_workerEnablesApplied;

volatile LONG s_limitWarningNextTime;
volatile LONG s_limitWarningPrinted;

bool Jobs_FxRemainingReady()
{
    return s_queues[JOB_TYPE_FX_SPOT_LIGHT].pendingCount == 0 && s_queues[JOB_TYPE_FX_NON_DEPENDENT].pendingCount == 0;
}

bool Jobs_IsValidType(int type)
{
    return type >= 0 && type < JOB_TYPE_COUNT;
}

bool Jobs_AreQueuesEnabled()
{
    if (!s_queuesReady)
        return false;
    if (!s_smpAllowedDvar)
        s_smpAllowedDvar = Dvar_FindVar("sys_smp_allowed");
    if (!s_smpWorkerDvar)
        s_smpWorkerDvar = Dvar_FindVar("r_smp_worker");
    return s_smpAllowedDvar && s_smpAllowedDvar->current.enabled && s_smpWorkerDvar &&
           s_smpWorkerDvar->current.enabled;
}

void Jobs_SetJobEvent()
{
    InterlockedIncrement(&s_jobEventCalls);
    Sys_SetEvent(EVENT_JOB_AVAILABLE);
}

void Jobs_WakeWorkers()
{
    if (s_waitingWorkers > 0 && InterlockedExchange(&s_jobEventSignalled, 1) == 0)
        Jobs_SetJobEvent();
}

// The drain clears the event before it scans; the mark is dropped after the
// event, so a producer that found the mark still up added its job before the
// scan that follows and the scan sees it. A thread that has not waited since
// its last drain, or whose wait ran out while nobody had marked the event
// set, skips the system call: should the event still be set, its next wait
// ends at once and the drain after that clears it.
void Jobs_ClearJobEvent()
{
    JobEventSeen seen = tls_jobEventSeen;
    tls_jobEventSeen = JOB_EVENT_NOT_WAITED;
    if (seen == JOB_EVENT_NOT_WAITED || (seen == JOB_EVENT_TIMED_OUT && !s_jobEventSignalled))
        return;
    InterlockedIncrement(&s_jobEventCalls);
    Sys_ResetEvent(EVENT_JOB_AVAILABLE);
    InterlockedExchange(&s_jobEventSignalled, 0);
}

LONGLONG Jobs_Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// Blocks on the job-available event for at most 1 ms; true when the event
// ended the wait. After a spin (addedBefore: the count of jobs added that the
// spin watched) the thread looks once more after counting itself as waiting:
// a producer that added a job after the spin's last look either sees this
// thread waiting, and sets the event, or its job is seen here and the thread
// does not block.
bool Jobs_WaitForJobEvent(bool (*done)(), const LONG *addedBefore)
{
    InterlockedIncrement(&s_waitingWorkers);
    bool set = false;
    if (!addedBefore || !(Jobs_AddedSoFar() != *addedBefore || (done && done())))
    {
        InterlockedIncrement(&s_jobEventCalls);
        if (Sys_GetEventHandle(EVENT_JOB_AVAILABLE))
            set = Sys_WaitForEvent(EVENT_JOB_AVAILABLE, 1);
        else
            Sleep(1);
        tls_jobEventSeen = set ? JOB_EVENT_SET : JOB_EVENT_TIMED_OUT;
    }
    InterlockedDecrement(&s_waitingWorkers);
    return set;
}

// After a drain: watches the count of added jobs (from before the drain),
// and the predicate, until the deadline; true when a job was added, the
// predicate holds or the worker was disabled (look again), false when
// nothing turned up in time (wait on the event). Jobs that the drain left
// because they were not ready are looked at again after the event or the
// 1 ms wait, not in the spin.
bool Jobs_SpinForJobs(bool (*done)(), LONG addedBefore, LONGLONG until, const volatile LONG *enabled)
{
    for (int spin = 1;; ++spin)
    {
        if (Jobs_AddedSoFar() != addedBefore || (done && done()) || (enabled && !*enabled))
            return true;
        if (spin % 32 == 0)
        {
            if (Jobs_Ticks() - until >= 0)
                return false;
            // On a machine with more runnable threads than processors, a
            // looking thread lets the others run (the one that is about to
            // add the next jobs among them).
            SwitchToThread();
            continue;
        }
        YieldProcessor();
    }
}

// The renderer's limit warning 35 ("r_warningRepeatDelay" seconds between
// two prints, 5 when the renderer has not registered it).
void Jobs_LimitWarning(int type)
{
    int now = Sys_Milliseconds();
    LONG next = s_limitWarningNextTime;
    if (s_limitWarningPrinted && now - next < 0)
        return;
    const Dvar *delay = Dvar_FindVar("r_warningRepeatDelay");
    float seconds = delay && delay->type == DVAR_TYPE_FLOAT ? delay->current.value : 5.0f;
    if (InterlockedCompareExchange(&s_limitWarningNextTime, now + (LONG)(seconds * 1000.0f), next) != next)
        return;     // another thread prints this one
    InterlockedExchange(&s_limitWarningPrinted, 1);
    Com_PrintWarning(CON_CHANNEL_GFX, "worker command size exceeded for type %i\n", type);
}

int Jobs_Modulo(int value, int size)
{
    int r = value % size;
    return r < 0 ? r + size : r;
}

// Spins until the records reserved before this one are published.
void Jobs_Publish(JobQueue *queue, int position)
{
    int spins = 0;
    while (queue->commitPosition != position)
    {
        if (++spins < 64)
            YieldProcessor();
        else if (!SwitchToThread())
            Sleep(0);
    }
    InterlockedCompareExchange(&queue->commitPosition, (position + queue->recordSize) % queue->bufferSize, position);
}

bool Jobs_ClaimAvailable(JobQueue *queue)
{
    // Never drives the count below zero, so a taker stopped between two
    // steps here hides no job from the others.
    LONG available = queue->availableCount;
    while (available > 0)
    {
        LONG seen = InterlockedCompareExchange(&queue->availableCount, available - 1, available);
        if (seen == available)
            return true;
        available = seen;
    }
    return false;
}

// The read index counts on past the capacity and wraps at a multiple of it,
// so a taker that stalls between its copy and its compare-and-swap cannot be
// fooled by an index that came round to the same value.
LONG Jobs_NextReadIndex(const JobQueue *queue, LONG index)
{
    LONG wrap = (LONG)queue->capacity * (0x40000000 / queue->capacity);
    return index + 1 >= wrap ? 0 : index + 1;
}

int Jobs_RunQueueDry(int type, bool (*predicate)(), bool *ran)
{
    while (Jobs_RunOneFromQueue(type))
    {
        *ran = true;
        if (predicate && predicate())
            return 1;
    }
    return 0;
}

int Jobs_CurrentWaitedQueue()
{
    LONG waited = s_mainWaitedQueue;
    if (waited < 0)
        waited = s_otherWaitedQueue;
    return Jobs_IsValidType(waited) ? (int)waited : -1;
}

// One drain; with a predicate it stops as soon as that holds (1). ranAny,
// when given, is set when any job ran.
int Jobs_Drain(bool (*predicate)(), bool *ranAny = nullptr)
{
    if (predicate && predicate())
        return 1;
    Jobs_ClearJobEvent();
    bool ran;
    do
    {
        ran = false;
        int waited = Jobs_CurrentWaitedQueue();
        if (waited >= 0 && s_queues[waited].availableCount > 0 && Jobs_RunQueueDry(waited, predicate, &ran))
            return 1;
        for (int type = 0; type < JOB_TYPE_COUNT; ++type)
        {
            if (Jobs_RunQueueDry(type, predicate, &ran))
                return 1;
        }
        if (ran && ranAny)
            *ranAny = true;
        if (predicate && predicate())
            return 1;
    } while (ran);
    return 0;
}

void Jobs_WorkerThread(unsigned threadIndex)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
        Sys_Error("%s", Com_GetErrorMessage());
    R_ReleaseDeviceLock();

    int worker = (int)threadIndex - THREAD_WORKER0;
    bool lookAgain = false;
    bool spun = false;
    LONG added = 0;
    LONGLONG spinUntil = 0;
    InterlockedExchange(&s_workerParked[worker], 0);
    for (;;)
    {
        if (!s_workerEnabled[worker])
        {
            InterlockedExchange(&s_workerParked[worker], 1);
            SuspendThread(GetCurrentThread());
            InterlockedExchange(&s_workerParked[worker], 0);
            lookAgain = spun = false;
            continue;
        }
        // A producer that adds again soon after keeps the workers busy
        // without a trip through the event: after a drain that ran jobs, a
        // wake by the event or a spin that saw a job added (taken by another
        // thread or not), a worker keeps looking at the rings for a while
        // before it waits. An idle worker only waits, 1 ms at a time.
        bool woken = false;
        if (!lookAgain)
            woken = Jobs_WaitForJobEvent(nullptr, spun ? &added : nullptr);
        added = Jobs_AddedSoFar();
        bool ran = false;
        Jobs_Drain(nullptr, &ran);
        if (ran || woken || lookAgain)
            spinUntil = Jobs_Ticks() + s_jobSpinTicks;
        lookAgain = Jobs_SpinForJobs(nullptr, added, spinUntil, &s_workerEnabled[worker]);
        spun = true;
    }
}

void Jobs_ResumeWorker(int worker)
{
    InterlockedExchange(&s_workerEnabled[worker], 1);
    // A worker that saw itself disabled may not have suspended itself yet:
    // resume until it is seen running.
    while (s_workerParked[worker])
    {
        ResumeThread(s_workerHandles[worker]);
        if (s_workerParked[worker])
            Sleep(0);
    }
}

void Jobs_SuspendWorker(int worker)
{
    InterlockedExchange(&s_workerEnabled[worker], 0);
    while (!s_workerParked[worker])
    {
        Jobs_SetJobEvent();
        Sleep(0);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Set-up

void Jobs_Init()
{
    uint8_t *buffer = s_jobBuffers;
    for (int type = 0; type < JOB_TYPE_COUNT; ++type)
    {
        JobQueue *queue = &s_queues[type];
        queue->recordSize = s_defaultJobTypes[type].recordSize;
        queue->bufferSize = s_defaultJobTypes[type].recordSize * s_defaultJobTypes[type].capacity;
        queue->buffer = buffer;
        buffer += queue->bufferSize;
    }
    s_smpAllowedDvar = nullptr;
    s_smpWorkerDvar = nullptr;
    InterlockedExchange(&s_limitWarningPrinted, 0);   // the warning starts over
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency))
        s_jobSpinTicks = frequency.QuadPart * kJobSpinMicroseconds / 1000000;
    Jobs_Reset();
    InterlockedExchange(&s_queuesReady, 1);
}

void Jobs_Reset()
{
    for (int type = 0; type < JOB_TYPE_COUNT; ++type)
    {
        JobQueue *queue = &s_queues[type];
        InterlockedExchange(&queue->readIndex, 0);
        InterlockedExchange(&queue->writePosition, 0);
        InterlockedExchange(&queue->commitPosition, 0);
        InterlockedExchange(&queue->pendingCount, 0);
        InterlockedExchange(&queue->availableCount, 0);
        InterlockedExchange(&queue->addedCount, 0);
        queue->capacity = queue->recordSize ? queue->bufferSize / queue->recordSize : 0;
    }
    InterlockedExchange(&s_waterJobCount, 0);
}

// ---------------------------------------------------------------------------
// Adding and running jobs

void Jobs_AddJob(int type, const void *record)
{
    if (!Jobs_IsValidType(type))
        return;
    const JobTypeInfo *info = &s_jobTypes[type];

    if (Jobs_AreQueuesEnabled())
    {
        JobQueue *queue = &s_queues[type];
        if (InterlockedIncrement(&queue->pendingCount) <= queue->capacity)
        {
            int reserved = InterlockedExchangeAdd(&queue->writePosition, queue->recordSize);
            int position = Jobs_Modulo(reserved, queue->bufferSize);
            if (position == 0)
                InterlockedExchangeAdd(&queue->writePosition, -queue->bufferSize);
            memcpy(queue->buffer + position, record, (size_t)queue->recordSize);
            Jobs_Publish(queue, position);
            InterlockedIncrement(&queue->availableCount);
            InterlockedIncrement(&queue->addedCount);
            Jobs_WakeWorkers();
            return;
        }
        if (info->warnWhenFull)
            Jobs_LimitWarning(type);
        InterlockedDecrement(&queue->pendingCount);
    }

    // At once, on this thread.
    JobReadyCheck ready = info->readyCheck;
    if (ready)
    {
        while (!ready())
            Sleep(1);
    }
    uint8_t copy[JOB_RECORD_MAX_BYTES];
    memcpy(copy, record, (size_t)info->recordSize);
    Jobs_RunJob(type, copy);
}

void Jobs_AddCallbackJob(const void *record)
{
    Jobs_AddJob(JOB_TYPE_CALLBACK, record);
}

void Jobs_RunJob(int type, void *record)
{
    if (!Jobs_IsValidType(type))
        return;
    Jobs_WakeWorkers();
    const JobTypeInfo *info = &s_jobTypes[type];
    JobHandler handler = info->handler;
    void (*release)() = info->release;
    int doneEvent = info->doneEvent;
    handler(record);
    if (release)
        release();
    if (doneEvent >= 0)
        Sys_SetEvent((ThreadEvent)doneEvent);
}

int Jobs_RunOneFromQueue(int type)
{
    if (!Jobs_IsValidType(type) || !s_queuesReady)
        return 0;
    JobQueue *queue = &s_queues[type];
    if (!Jobs_ClaimAvailable(queue))
        return 0;

    const JobTypeInfo *info = &s_jobTypes[type];
    uint8_t record[JOB_RECORD_MAX_BYTES];
    for (;;)
    {
        LONG index = queue->readIndex;
        memcpy(record, queue->buffer + (index % queue->capacity) * queue->recordSize, (size_t)queue->recordSize);
        JobReadyCheck ready = info->readyCheck;
        void (*release)() = info->release;
        if (ready && !ready())
        {
            InterlockedIncrement(&queue->availableCount);
            return 0;
        }
        if (InterlockedCompareExchange(&queue->readIndex, Jobs_NextReadIndex(queue, index), index) == index)
            break;
        if (ready && release)
            release();
    }

    Jobs_RunJob(type, record);
    InterlockedDecrement(&queue->pendingCount);
    Jobs_WakeWorkers();
    return 1;
}

void Jobs_RunAllQueues()
{
    Jobs_Drain(nullptr);
}

int Jobs_RunUntil(bool (*predicate)())
{
    return Jobs_Drain(predicate);
}

void Jobs_WaitUntil(bool (*done)())
{
    bool released = R_ReleaseDeviceLock() != 0;
    // Like a worker, the waiting thread keeps looking for a while after it
    // last ran a job (or was woken) before it blocks: the job it waits for
    // usually ends on a worker soon, and then no one needs the event.
    LONGLONG spinUntil = Jobs_Ticks() + s_jobSpinTicks;
    bool lookAgain = true;
    LONG added = 0;
    while (!done())
    {
        if (!lookAgain && Jobs_WaitForJobEvent(done, &added))
            spinUntil = Jobs_Ticks() + s_jobSpinTicks;
        added = Jobs_AddedSoFar();
        bool ran = false;
        if (Jobs_Drain(done, &ran))
            break;
        if (ran)
            spinUntil = Jobs_Ticks() + s_jobSpinTicks;
        lookAgain = Jobs_SpinForJobs(done, added, spinUntil, nullptr);
    }
    if (released)
        R_AcquireDeviceLock();
}

void Jobs_WaitForQueue(int type)
{
    if (!Jobs_IsValidType(type))
        return;
    volatile LONG *entry = Sys_IsMainThread() ? &s_mainWaitedQueue : &s_otherWaitedQueue;
    LONG previousEntry = InterlockedExchange(entry, type);
    int previousOwn = tls_waitedQueue;
    tls_waitedQueue = type;
    if (s_queues[type].pendingCount > 0)
    {
        Jobs_WakeWorkers();
        Jobs_WaitUntil(Jobs_IsCurrentQueueEmpty);
    }
    tls_waitedQueue = previousOwn;
    InterlockedExchange(entry, previousEntry);
}

void Jobs_WaitForCallbackJobs()
{
    Jobs_WaitForQueue(JOB_TYPE_CALLBACK);
}

bool Jobs_IsCurrentQueueEmpty()
{
    int type = tls_waitedQueue;
    return !Jobs_IsValidType(type) || s_queues[type].pendingCount == 0;
}

bool Jobs_AreFrameJobsDone()
{
    for (int type = JOB_TYPE_FX_SPOT_LIGHT; type < JOB_TYPE_COUNT; ++type)
    {
        if (s_queues[type].pendingCount)
            return false;
    }
    return true;
}

bool Jobs_AreAllJobsDone()
{
    for (int type = 0; type < JOB_TYPE_COUNT; ++type)
    {
        if (s_queues[type].pendingCount)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Worker threads

void Jobs_StartWorkerThreads()
{
    if (!Dvar_GetBool("sys_smp_allowed"))
        return;
    if (!Jobs_AreAllJobsDone())
        Jobs_WaitUntil(Jobs_AreAllJobsDone);
    Jobs_Init();

    int count = Dvar_GetInt("r_smp_worker_threads");
    if (count > JOB_MAX_WORKERS)
        count = JOB_MAX_WORKERS;
    const int first = s_workerCount;
    for (int worker = first; worker < count; ++worker)
    {
        unsigned slot = THREAD_WORKER0 + (unsigned)worker;
        InterlockedExchange(&s_workerEnabled[worker], 0);
        InterlockedExchange(&s_workerParked[worker], 0);
        if (!Sys_CreateThread(Jobs_WorkerThread, slot))
            Com_Error(ERR_FATAL, "Failed to create thread");
        s_workerHandles[worker] = Sys_GetThreadHandle(slot);
        s_workerCount = worker + 1;
        // The worker runs through its start and parks itself, disabled, until
        // its enable turns it on. The emulation layer may fault while it ends
        // a process that still holds a thread the system has not started yet
        // (one created suspended and never resumed), and a quit or an error
        // can come before the first enables are applied, or with a worker
        // left disabled for good. They start side by side.
        ResumeThread(s_workerHandles[worker]);
    }
    for (int worker = first; worker < s_workerCount; ++worker)
    {
        while (!s_workerParked[worker])
            Sleep(0);
    }
}

static const char *const s_workerEnableNames[JOB_MAX_WORKERS] = {
    "r_smp_worker_thread0", "r_smp_worker_thread1", "r_smp_worker_thread2", "r_smp_worker_thread3",
    "r_smp_worker_thread4", "r_smp_worker_thread5", "r_smp_worker_thread6", "r_smp_worker_thread7",
};

void Jobs_ApplyWorkerEnables()
{
    const Dvar *enables[JOB_MAX_WORKERS] = {};
    bool apply[JOB_MAX_WORKERS] = {};
    bool any = false;
    for (int worker = 0; worker < s_workerCount; ++worker)
    {
        enables[worker] = Dvar_FindVar(s_workerEnableNames[worker]);
        apply[worker] = !s_workerEnablesApplied || (enables[worker] && enables[worker]->modified);
        any = any || apply[worker];
    }
    if (!any)
        return;

    R_WaitForBackEnd();
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    for (int worker = 0; worker < s_workerCount; ++worker)
    {
        if (!apply[worker])
            continue;
        if (enables[worker])
            Dvar_ClearModified(enables[worker]);
        bool enabled = !enables[worker] || enables[worker]->current.enabled;
        if (enabled && !s_workerEnabled[worker])
            Jobs_ResumeWorker(worker);
        else if (!enabled && s_workerEnabled[worker])
            Jobs_SuspendWorker(worker);
    }
    s_workerEnablesApplied = true;
}

int Jobs_GetWorkerCount()
{
    return s_workerCount;
}

bool Jobs_IsWorkerRunning(int worker)
{
    return worker >= 0 && worker < s_workerCount && s_workerEnabled[worker] && !s_workerParked[worker];
}

// ---------------------------------------------------------------------------
// Queries and test hooks

const char *Jobs_GetQueueName(int type)
{
    return Jobs_IsValidType(type) ? s_defaultJobTypes[type].name : "";
}

const JobQueue *Jobs_GetQueue(int type)
{
    return Jobs_IsValidType(type) ? &s_queues[type] : nullptr;
}

int Jobs_GetWaterJobCount()
{
    return (int)s_waterJobCount;
}

int Jobs_GetJobEventCalls()
{
    return (int)s_jobEventCalls;
}

JobHandler Jobs_SetHandler(int type, JobHandler handler)
{
    if (!Jobs_IsValidType(type))
        return nullptr;
    JobHandler previous = s_jobTypes[type].handler;
    s_jobTypes[type].handler = handler ? handler : s_defaultJobTypes[type].handler;
    return previous;
}

JobReadyCheck Jobs_SetReadyCheck(int type, JobReadyCheck check)
{
    if (!Jobs_IsValidType(type))
        return nullptr;
    JobReadyCheck previous = s_jobTypes[type].readyCheck;
    if (!check || check == s_defaultJobTypes[type].readyCheck)
    {
        s_jobTypes[type].readyCheck = s_defaultJobTypes[type].readyCheck;
        s_jobTypes[type].release = s_defaultJobTypes[type].release;
    }
    else
    {
        s_jobTypes[type].readyCheck = check;
        s_jobTypes[type].release = nullptr;
    }
    return previous;
}

