// Worker job queues: the renderer's front end, the effects and the rigid-body
// library split their per-frame work into small jobs. Each job type has its
// own lock-free ring of fixed-size records; producers copy a record in and
// wake the workers, and the workers (and every thread that waits for a
// result) take records out and run them through one handler table. With the
// worker threads off a job runs at once on the producing thread.
#pragma once

#include <stdint.h>

enum JobType
{
    JOB_TYPE_WATER = 0,              // "water"
    JOB_TYPE_WATER_SIM = 1,          // "water sim"
    JOB_TYPE_FX_SPOT_LIGHT = 2,      // "fx spot light"
    JOB_TYPE_FX_NON_DEPENDENT = 3,   // "fx non dependent"
    JOB_TYPE_FX_REMAINING = 4,       // "fx remaining"
    JOB_TYPE_CELL_STATIC = 5,        // "cell static"
    JOB_TYPE_CELL_SCENE_ENT = 6,     // "cell scene ent"
    JOB_TYPE_CELL_DYN_MODEL = 7,     // "cell dyn model"
    JOB_TYPE_CELL_DYN_BRUSH = 8,     // "cell dyn brush"
    JOB_TYPE_DPVS_ENT = 9,           // "dpvs ent"
    JOB_TYPE_ADD_SCENE_ENT = 10,     // "add scene ent"
    JOB_TYPE_SPOT_SHADOW_ENT = 11,   // "spot shadow ent"
    JOB_TYPE_COOKIE = 12,            // "cookie"
    JOB_TYPE_BOUND_ENT = 13,         // "bound ent"
    JOB_TYPE_SKIN_ENT = 14,          // "skin ent"
    JOB_TYPE_FX_VERTS = 15,          // "fx verts"
    JOB_TYPE_MARK_VERTS = 16,        // "mark verts"
    JOB_TYPE_SMODEL_CACHE = 17,      // "smodelcache"
    JOB_TYPE_SKIN_MODEL = 18,        // "skin model"
    JOB_TYPE_CALLBACK = 19,          // "nuge physics": the rigid-body library's callback jobs
    JOB_TYPE_COUNT = 20,
};

enum
{
    JOB_RECORD_MAX_BYTES = 200,      // a taker copies a record into a local buffer of this size
    JOB_CALLBACK_RECORD_BYTES = 68,  // type 19; its 15th word points to the callback descriptor
    JOB_MAX_WORKERS = 8,             // slots THREAD_WORKER0 .. THREAD_WORKER7
};

// One queue per job type, each on its own 128-byte line. Every index and
// count changes only through interlocked operations.
struct alignas(128) JobQueue
{
    volatile long readIndex;       // records taken so far (wraps at a large multiple of capacity)
    volatile long writePosition;   // bytes reserved (kept bounded, taken modulo bufferSize)
    volatile long commitPosition;  // bytes published, modulo bufferSize
    volatile long pendingCount;    // added and not yet finished
    volatile long availableCount;  // published and not yet taken
    int recordSize;
    uint8_t *buffer;
    int bufferSize;
    int capacity;                  // bufferSize / recordSize
    volatile long addedCount;      // records queued so far (wraps): what threads that look for work watch
};
static_assert(sizeof(JobQueue) == 128, "JobQueue takes one 128-byte line");

// Set-up: every queue's record size and buffer, then Jobs_Reset. Jobs_Reset
// empties every queue; call it only while no job is pending.
void Jobs_Init();
void Jobs_Reset();

// Queues a copy of the record, or runs the job at once on the calling thread
// (worker threads off, queues not set up, or the queue full; a full queue
// prints the renderer's limit warning first, except for "smodelcache").
// Types outside 0 to 19 are ignored.
void Jobs_AddJob(int type, const void *record);
void Jobs_AddCallbackJob(const void *record);   // type 19, a 68-byte record

// Runs a job's handler on the calling thread.
void Jobs_RunJob(int type, void *record);
// Takes and runs one job of a type: 1 when it ran one, 0 when none could be
// taken (empty, or the head of the queue is not ready yet).
int Jobs_RunOneFromQueue(int type);
// The workers' drain: the waited-on queue first, then every queue in order,
// until a pass runs nothing.
void Jobs_RunAllQueues();
// Runs jobs until the predicate holds (1) or a pass runs nothing (0).
int Jobs_RunUntil(bool (*predicate)());
// Returns when the predicate holds, running jobs meanwhile; gives up the
// renderer's device lock while it waits.
void Jobs_WaitUntil(bool (*done)());
// Returns when the queue has no pending job; the caller helps run jobs and
// the workers drain that queue first.
void Jobs_WaitForQueue(int type);
void Jobs_WaitForCallbackJobs();

bool Jobs_IsCurrentQueueEmpty();   // the calling thread's waited queue has no pending job
bool Jobs_AreFrameJobsDone();      // types 2 to 19 have no pending job
bool Jobs_AreAllJobsDone();        // no queue has a pending job

// Worker threads: with "sys_smp_allowed" set, sets up the queues and creates
// "r_smp_worker_threads" workers (slots THREAD_WORKER0 upwards), suspended.
// A worker that cannot be created is the fatal error "Failed to create
// thread". A second call keeps the workers that exist.
void Jobs_StartWorkerThreads();
// Called once a frame by the renderer's hand-off: applies the enable dvars
// "r_smp_worker_thread0".."7" that changed (every one on the first call, so
// the workers start then), after the Backend thread and all jobs are done.
// A missing enable dvar counts as set.
void Jobs_ApplyWorkerEnables();
int Jobs_GetWorkerCount();         // workers created
bool Jobs_IsWorkerRunning(int worker);

const char *Jobs_GetQueueName(int type);   // the profiling name; "" outside 0 to 19
const JobQueue *Jobs_GetQueue(int type);   // null outside 0 to 19

// Only one "water" job runs at a time: the queue's ready check claims this
// counter and the type's handler gives it back when R_WaterImageJob returns
// (R_WaterImageJob itself leaves the counter alone).
int Jobs_GetWaterJobCount();
