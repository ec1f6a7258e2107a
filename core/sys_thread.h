// Engine threads, their per-thread contexts, the indexed critical sections,
// the thread events and the thread-owned spin lock.
#pragma once

#include <setjmp.h>
#include <stdint.h>

enum ThreadIndex
{
    THREAD_MAIN = 0,
    THREAD_BACKEND = 1,
    THREAD_WORKER0 = 2,
    THREAD_WORKER7 = 9,
    THREAD_OCCLUSION = 10,
    THREAD_CINEMATIC = 11,
    THREAD_DATABASE = 12,
    THREAD_STREAM = 13,
    THREAD_COUNT = 14,
};

enum CriticalSectionIndex
{
    CRITSECT_FX = 0,
    CRITSECT_SOUND_OCCLUSION = 1,
    CRITSECT_CONSOLE = 2,
    CRITSECT_COM_ERROR = 4,
    CRITSECT_CODE_WARNING = 5,
    CRITSECT_DEBUG_DRAW = 6,
    CRITSECT_FX_MARKS = 7,
    CRITSECT_FX_ELEMS = 8,
    CRITSECT_FX_POOL = 9,
    CRITSECT_SCRIPT_STRING = 11,
    CRITSECT_MEMORY_TREE = 12,
    CRITSECT_SYS_EVENT_QUEUE = 14,
    CRITSECT_FATAL_ERROR = 16,
    CRITSECT_RD_DEVICE_LOCK = 17,
    CRITSECT_RD_DEVICE_LOCK_OWNER = 18,
    CRITSECT_MISSING_ASSET = 19,
    // Taken together, the physics locks go LINK first, then CREATE, as the step and the physics vehicles take
    // them; only G_CreatePhysicsObject takes CREATE first, which holds while every taker is on the main thread.
    CRITSECT_PHYSICS_CREATE = 20,
    CRITSECT_PHYSICS_LINK = 21,
    CRITSECT_DESTRUCTIBLE = 22,
    CRITSECT_ONLINE_TASK = 23,
    CRITSECT_SOUND_REQUEST = 24,
    CRITSECT_CINEMATIC = 25,
    CRITSECT_CINEMATIC_TARGET = 26,
    CRITSECT_PHYSICS_MEMORY = 29,
    CRITSECT_FLAME_FIRST = 31,
    CRITSECT_FLAME_LAST = 39,
    CRITSECT_CBUF = 42,
    CRITSECT_SCRIPT_CURVE = 43,
    CRITSECT_COUNT = 47,
};

// va's rotating text buffers: 16 of 1024 characters and the next index.
struct VaTextArea
{
    char buffers[16][1024];
    int index;
};
static_assert(sizeof(VaTextArea) == 16388, "VaTextArea layout");

// Info_ValueForKey results: two alternating buffers per thread, so results of
// different threads never overwrite each other.
struct InfoValueArea
{
    char buffers[2][8192];
    int index;
};

struct CollisionTraceRecord; // owned by the collision model (20 bytes)
struct ComRestartPoint;      // the error mechanism's (core/com_error.h)

struct ThreadContext
{
    VaTextArea *text;
    ComRestartPoint *restartPoint;      // the error restart point in force; null when none
    CollisionTraceRecord *traceRecord;
    InfoValueArea *infoValues;
};

// The calling thread's context; null on a thread that is not an engine thread.
ThreadContext *Sys_GetThreadContext();
unsigned Sys_GetCurrentThreadId();      // cached in the thread-local block
bool *Sys_PMemNamedAllocMark();         // per-thread mark of the physical-memory pool

typedef void (*ThreadRoutine)(unsigned threadIndex);

void Sys_InitCriticalSections();
void Sys_EnterCriticalSection(int index);
void Sys_LeaveCriticalSection(int index);

void Sys_InitMainThread();
int Sys_GetProcessorCount();          // reads the process affinity mask, keeps the placement

// Processor placement derived from a process affinity mask: the processor
// count (1 to 8) and the eight masks that "sys_lockThreads" pins threads to.
struct ProcessorPlacement
{
    int count;
    unsigned processMask;
    unsigned lockMasks[8];
};
void Sys_ComputeProcessorPlacement(unsigned processMask, ProcessorPlacement *placement);
// The mask a slot is pinned to while threads are locked; false when the slot
// stays free (one processor, or a slot the lock leaves alone).
bool Sys_GetLockedAffinityMask(const ProcessorPlacement *placement, unsigned threadIndex, unsigned *mask);
// A slot's ideal processor for a processor count; -1 when none is set.
int Sys_GetIdealProcessor(unsigned threadIndex, int processorCount);

bool Sys_CreateThread(ThreadRoutine routine, unsigned threadIndex);
void Sys_ResumeThread(unsigned threadIndex);
void *Sys_GetThreadHandle(unsigned threadIndex);
unsigned Sys_GetThreadIdOfSlot(unsigned threadIndex);
void Sys_SetThreadName(unsigned threadId, const char *name);
const char *Sys_GetThreadName(unsigned threadIndex);
bool Sys_IsMainThread();
bool Sys_IsRenderThread();
bool Sys_IsDatabaseThread();
bool Sys_IsStreamThread();
void Sys_SuspendOtherThreads();
void Sys_LockThreadAffinity();
void Sys_UnlockThreadAffinity();

bool Sys_SpawnRenderThread(ThreadRoutine routine);
bool Sys_SpawnDatabaseThread(ThreadRoutine routine);
bool Sys_SpawnStreamThread(ThreadRoutine routine);
void Sys_SpawnOcclusionThread(ThreadRoutine routine);
bool Sys_SpawnCinematicThread(ThreadRoutine routine);

// Thread events (see the starters above for who creates which).
enum ThreadEvent
{
    EVENT_BACKEND_WORK,
    EVENT_BACKEND_DONE,
    EVENT_BACKEND_FRAME_FINISHED,
    EVENT_JOB_AVAILABLE,
    EVENT_FX_SPOT_LIGHT_JOBS_DONE,
    EVENT_FX_INDEPENDENT_JOBS_DONE,
    EVENT_DEVICE_USABLE,
    EVENT_ZONE_QUEUED,
    EVENT_DATABASE_IDLE,
    EVENT_DATABASE_SYNCED,
    EVENT_FILE_READS_ALLOWED,
    EVENT_STREAMING_ALLOWED,
    EVENT_STREAM_THREAD_IDLE,
    EVENT_STREAM_REQUEST,
    EVENT_OCCLUSION_REQUEST,
    EVENT_CINEMATIC_IDLE,
    EVENT_CINEMATIC_REQUEST,
    EVENT_COUNT,
};
void *Sys_GetEventHandle(ThreadEvent event);   // null until its starter ran
void Sys_SetEvent(ThreadEvent event);
void Sys_ResetEvent(ThreadEvent event);
bool Sys_IsEventSet(ThreadEvent event);       // on an automatic-reset event a hit consumes it
bool Sys_WaitForEvent(ThreadEvent event, unsigned timeoutMs);

void Sys_SignalBackEndDone();
void Sys_ServiceBackendOnMainThread();
void Sys_SyncDatabase();
enum { STREAM_REQUEST_KIND_COUNT = 11 };
void Sys_RequestStream(int kind);
int Sys_WaitStreamRequest();   // -1 when the Stream thread's events do not exist

// Recursive spin lock owned by one thread.
struct SpinLock
{
    volatile int64_t owner;   // owning thread id in the low word, 0 when free
    int count;
    volatile int64_t *ownerPtr;
};
void Sys_EnterSpinLock(SpinLock *lock);
void Sys_LeaveSpinLock(SpinLock *lock);
