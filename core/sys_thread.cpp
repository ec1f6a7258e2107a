// Engine threads: the slot table, the one trampoline every engine thread
// starts in, per-thread contexts, processor placement, the thread events,
// the indexed critical sections and the thread-owned spin lock.

#include "core/sys_thread.h"
#include "core/sys_thread_local.h"

#include <windows.h>

#include "core/com_print.h"
#include "core/dvar.h"
#include "party/party.h"
#include "renderer/renderer.h"

static_assert(sizeof(jmp_buf) == 64, "a restart point holds a 64-byte jump buffer");

// ---------------------------------------------------------------------------
// Thread table and names

struct ThreadSlot
{
    // Zero while no thread has been made for the slot. Other threads read it without a lock to ask
    // who they are.
    volatile unsigned id;
    HANDLE handle;
    ThreadRoutine routine;
};

static ThreadSlot s_threads[THREAD_COUNT];

// Indexed by the THREAD_ constants, so the order here must follow theirs.
static const char *const s_threadNames[THREAD_COUNT] = {
    "Main",    "Backend", "Worker0",   "Worker1",   "Worker2",  "Worker3", "Worker4",
    "Worker5", "Worker6", "Worker7",   "occlusion", "Cinematic", "Database", "Stream",
};

// ---------------------------------------------------------------------------
// Per-thread contexts: one set of buffers per slot, reached through the
// thread-local block.

struct alignas(8) TraceRecordArea
{
    // Raw storage that Sys_InstallThreadContext hands out as a CollisionTraceRecord, so it must be
    // at least as large as that type.
    unsigned char bytes[20];
};

static VaTextArea s_textAreas[THREAD_COUNT];
static TraceRecordArea s_traceRecords[THREAD_COUNT];
static InfoValueArea s_infoValueAreas[THREAD_COUNT];
static ThreadContext s_contexts[THREAD_COUNT];

struct ThreadLocalBlock
{
    ThreadContext *context;     // null on threads the engine did not start
    unsigned threadId;          // 0 until first asked
    bool pmemNamedAllocMark;
};

// Starts zeroed in each new thread: no context, no cached id, mark off.
static thread_local ThreadLocalBlock tls_block;

// Must run on the thread it serves, because it writes that thread's own tls_block. The buffers are
// static and belong to the slot, so two live threads must never share an index.
static void Sys_InstallThreadContext(unsigned threadIndex)
{
    ThreadContext *context = &s_contexts[threadIndex];
    context->text = &s_textAreas[threadIndex];
    // No restart point until the thread's own code arms one.
    context->restartPoint = nullptr;
    context->traceRecord = reinterpret_cast<CollisionTraceRecord *>(s_traceRecords[threadIndex].bytes);
    context->infoValues = &s_infoValueAreas[threadIndex];
    tls_block.context = context;
}

ThreadContext *Sys_GetThreadContext()
{
    return tls_block.context;
}

// Asks the system once per thread and then answers from the thread-local copy, on foreign threads
// too. Zero can stand for "not asked yet" because Windows gives no thread the id 0.
unsigned Sys_GetCurrentThreadId()
{
    if (!tls_block.threadId)
        tls_block.threadId = GetCurrentThreadId();
    return tls_block.threadId;
}

// The address belongs to the calling thread's block and must not be used after that thread has
// ended.
bool *Sys_PMemNamedAllocMark()
{
    return &tls_block.pmemNamedAllocMark;
}

// ---------------------------------------------------------------------------
// Critical sections

static CRITICAL_SECTION s_criticalSections[CRITSECT_COUNT];
// Lets one caller create the sections while others arriving at the same time wait for it to
// finish.
static INIT_ONCE s_criticalSectionsOnce = INIT_ONCE_STATIC_INIT;
static volatile LONG s_criticalSectionsReady;

static BOOL CALLBACK Sys_CreateCriticalSections(PINIT_ONCE, PVOID, PVOID *)
{
    for (int i = 0; i < CRITSECT_COUNT; ++i)
        InitializeCriticalSection(&s_criticalSections[i]);
    // Raised only after the whole loop. If it came earlier, another thread could skip the set-up
    // and enter a section that is not initialised yet.
    InterlockedExchange(&s_criticalSectionsReady, 1);
    return TRUE;
}

void Sys_InitCriticalSections()
{
    InitOnceExecuteOnce(&s_criticalSectionsOnce, Sys_CreateCriticalSections, nullptr, nullptr);
}

void Sys_EnterCriticalSection(int index)
{
    // A section taken before start-up created them would be garbage; create
    // them on the spot instead.
    if (!s_criticalSectionsReady)
        Sys_InitCriticalSections();
    // The owner may enter again without blocking, but each entry needs its own leave. The index is
    // not checked.
    EnterCriticalSection(&s_criticalSections[index]);
}

void Sys_LeaveCriticalSection(int index)
{
    LeaveCriticalSection(&s_criticalSections[index]);
}

// Never waits for the owner. True means the section is held and must be left; the thread that
// already holds it also gets true.
bool Sys_TryEnterCriticalSection(int index)
{
    if (!s_criticalSectionsReady)
        Sys_InitCriticalSections();
    return TryEnterCriticalSection(&s_criticalSections[index]) != FALSE;
}

// ---------------------------------------------------------------------------
// Processor placement

static ProcessorPlacement s_placement = {1, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Number of locks in force. Threads are pinned when it goes from 0 to 1 and released when it
// returns to 0.
static volatile LONG s_affinityLockCount;

// Turns the process's processor mask into a count from 1 to 8 and the masks used for pinning. Mask
// 0xB has bits 0, 1 and 3: the count is 3, lockMasks[0] is 1, [1] is 8, [2] is 2, and the rest
// stay 0xB.
void Sys_ComputeProcessorPlacement(unsigned processMask, ProcessorPlacement *placement)
{
    int bits[32];
    int bitCount = 0;
    for (int bit = 0; bit < 32; ++bit)
    {
        if (processMask & (1u << bit))
            bits[bitCount++] = bit;
    }

    placement->processMask = processMask;
    for (int i = 0; i < 8; ++i)
        placement->lockMasks[i] = processMask;

    // Also covers a mask of 0 from a failed query, so the count is never below 1.
    if (bitCount <= 1)
    {
        placement->count = 1;
        return;
    }

    placement->count = bitCount > 8 ? 8 : bitCount;
    if (bitCount > 4)
        return;     // enough processors: every thread may run anywhere

    // The first two masks take the lowest and the highest processor, so the main and Backend
    // threads never share one. Processors in between go to the later masks: 0xF gives 1, 8, 2 and
    // 4.
    placement->lockMasks[0] = 1u << bits[0];
    placement->lockMasks[1] = 1u << bits[bitCount - 1];
    if (bitCount >= 3)
        placement->lockMasks[2] = 1u << bits[1];
    if (bitCount == 4)
        placement->lockMasks[3] = 1u << bits[2];
}

// False means the thread is not to be pinned, and the mask is left untouched. Above four
// processors the result is true, but the masks hold the whole process mask, so pinning restricts
// nothing.
bool Sys_GetLockedAffinityMask(const ProcessorPlacement *placement, unsigned threadIndex, unsigned *mask)
{
    int n = placement->count;
    if (n <= 1)
        return false;

    int maskIndex;
    switch (threadIndex)
    {
    case THREAD_MAIN:
        maskIndex = 0;
        break;
    case THREAD_BACKEND:
        maskIndex = 1;
        break;
    case THREAD_DATABASE:
        // With two processors the Database thread shares the Backend's; from three on it shares
        // mask 2 with the first worker.
        maskIndex = n < 3 ? 1 : 2;
        break;
    case THREAD_WORKER0:
        if (n < 3)
            return false;
        maskIndex = 2;
        break;
    case THREAD_WORKER0 + 1:
        if (n < 4)
            return false;
        maskIndex = 3;
        break;
    default:
        return false;
    }
    *mask = placement->lockMasks[maskIndex];
    return true;
}

// Returns a processor number, not a mask, or -1 for no preference, as for the workers. With four
// processors, main gets 0, Backend 1, Database and Stream 2, occlusion and Cinematic 3. The system
// takes this as a hint, unlike an affinity mask.
int Sys_GetIdealProcessor(unsigned threadIndex, int n)
{
    switch (threadIndex)
    {
    case THREAD_MAIN:
        return 0;
    case THREAD_BACKEND:
        return n == 1 ? 0 : 1;
    case THREAD_OCCLUSION:
    case THREAD_CINEMATIC:
        return n <= 3 ? 0 : 3;
    case THREAD_DATABASE:
        return n == 1 ? 0 : n == 2 ? 1 : 2;
    case THREAD_STREAM:
        return n <= 2 ? 0 : 2;
    default:
        return -1;
    }
}

// Recomputes s_placement on each call, which the pinning and the ideal processors depend on. A
// failed query counts as one processor; twelve usable ones are reported as 8.
int Sys_GetProcessorCount()
{
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        processMask = 0;
    Sys_ComputeProcessorPlacement(static_cast<unsigned>(processMask), &s_placement);
    return s_placement.count;
}

static void Sys_ApplyIdealProcessor(unsigned threadIndex)
{
    int processor = Sys_GetIdealProcessor(threadIndex, s_placement.count);
    if (processor >= 0 && s_threads[threadIndex].handle)
        SetThreadIdealProcessor(s_threads[threadIndex].handle, static_cast<DWORD>(processor));
}

// Lock and unlock walk the same list, so whatever was pinned is released. It must contain each
// slot for which Sys_GetLockedAffinityMask can return true.
static const unsigned s_lockedSlots[] = {THREAD_MAIN, THREAD_BACKEND, THREAD_DATABASE, THREAD_WORKER0, THREAD_WORKER0 + 1};

void Sys_LockThreadAffinity()
{
    if (s_placement.count <= 1)
        return;
    // Only the first of several nested locks pins, and it reaches only threads that exist at that
    // moment.
    if (InterlockedIncrement(&s_affinityLockCount) != 1)
        return;
    for (unsigned slot : s_lockedSlots)
    {
        unsigned mask;
        if (s_threads[slot].handle && Sys_GetLockedAffinityMask(&s_placement, slot, &mask))
            SetThreadAffinityMask(s_threads[slot].handle, mask);
    }
}

void Sys_UnlockThreadAffinity()
{
    if (s_placement.count <= 1)
        return;
    // An unlock without a lock (the switch starts out off) must not drive
    // the count below zero, or the next lock would not pin anything.
    LONG count = s_affinityLockCount;
    for (;;)
    {
        if (count <= 0)
            return;
        // The decrement takes effect only if nobody changed the count in between. If it was read
        // as 2 and another thread has just made it 1, seen is 1 and the loop tries again from 1 to
        // 0.
        LONG seen = InterlockedCompareExchange(&s_affinityLockCount, count - 1, count);
        if (seen == count)
            break;
        count = seen;
    }
    // Holds the value before the decrement, so 1 means that this call ended the last lock.
    if (count != 1)
        return;
    for (unsigned slot : s_lockedSlots)
    {
        if (s_threads[slot].handle)
            SetThreadAffinityMask(s_threads[slot].handle, s_placement.processMask);
    }
}

// ---------------------------------------------------------------------------
// Thread naming: the debugger picks the name up from a first-chance
// exception; a vectored handler swallows it so that nothing else sees it,
// whether or not a debugger is attached.

static const DWORD MS_VC_EXCEPTION = 0x406D1388;

#pragma pack(push, 8)
// The debugger reads these fields straight from the exception's arguments, so their order and
// packing are fixed.
struct ThreadNameInfo
{
    DWORD type;         // always 0x1000
    LPCSTR name;
    DWORD threadId;     // -1 for the calling thread
    DWORD flags;
};
#pragma pack(pop)

static LONG CALLBACK Sys_ThreadNameExceptionHandler(PEXCEPTION_POINTERS info)
{
    // Continuing makes RaiseException return to Sys_SetThreadName as if nothing had happened.
    if (info->ExceptionRecord->ExceptionCode == MS_VC_EXCEPTION)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

typedef HRESULT(WINAPI *SetThreadDescriptionFn)(HANDLE, PCWSTR);
static SetThreadDescriptionFn s_setThreadDescription;
static INIT_ONCE s_threadNamingOnce = INIT_ONCE_STATIC_INIT;

static BOOL CALLBACK Sys_InitThreadNaming(PINIT_ONCE, PVOID, PVOID *)
{
    // The 1 puts the handler at the front of the chain, ahead of handlers registered earlier.
    AddVectoredExceptionHandler(1, Sys_ThreadNameExceptionHandler);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // Looked up by name because older Windows lacks the function; the pointer then stays null and
    // that step is skipped.
    if (kernel)
        s_setThreadDescription = reinterpret_cast<SetThreadDescriptionFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
    return TRUE;
}

void Sys_SetThreadName(unsigned threadId, const char *name)
{
    InitOnceExecuteOnce(&s_threadNamingOnce, Sys_InitThreadNaming, nullptr, nullptr);

    ThreadNameInfo info;
    info.type = 0x1000;
    info.name = name;
    info.threadId = threadId;
    info.flags = 0;
    // The flag value 0 keeps the exception continuable, which the handler relies on. The structure
    // is passed as pointer-sized arguments: 16 bytes make four in a 32-bit build.
    RaiseException(MS_VC_EXCEPTION, 0, sizeof(info) / sizeof(ULONG_PTR), reinterpret_cast<const ULONG_PTR *>(&info));

    // Newer systems also keep a name the system's own tools show.
    if (s_setThreadDescription)
    {
        WCHAR wide[64];
        // A name that does not fit into 64 characters with its terminator makes the conversion
        // return 0, and only this second naming is left out.
        if (MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64) > 0)
        {
            if (threadId == 0xFFFFFFFFu)
            {
                s_setThreadDescription(GetCurrentThread(), wide);
            }
            else
            {
                HANDLE thread = OpenThread(THREAD_SET_LIMITED_INFORMATION, FALSE, threadId);
                if (thread)
                {
                    s_setThreadDescription(thread, wide);
                    CloseHandle(thread);
                }
            }
        }
    }
}

const char *Sys_GetThreadName(unsigned threadIndex)
{
    return threadIndex < THREAD_COUNT ? s_threadNames[threadIndex] : "";
}

// ---------------------------------------------------------------------------
// Creating threads

void Sys_InitMainThread()
{
    // GetCurrentThread returns a pseudo-handle that means "whoever uses it". Another thread
    // pinning or suspending through it would act on itself, so a real handle is made for the
    // table.
    HANDLE handle = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    s_threads[THREAD_MAIN].handle = handle;
    s_threads[THREAD_MAIN].id = GetCurrentThreadId();
    // Computes the placement here, before the starters use it for their threads.
    Sys_GetProcessorCount();
    if (handle)
        SetThreadIdealProcessor(handle, 0);
    tls_block.threadId = GetCurrentThreadId();
    Sys_InstallThreadContext(THREAD_MAIN);
}

// The system starts a thread with its stack aligned to 4 bytes only, while
// the compiler keeps 16-byte alignment for the vector code and the aligned
// scratch records the routines put on the stack: realign once here.
__attribute__((force_align_arg_pointer)) static DWORD WINAPI Sys_ThreadTrampoline(LPVOID parameter)
{
    // The index travels as the pointer value itself, so there is nothing to allocate or free.
    unsigned threadIndex = static_cast<unsigned>(reinterpret_cast<uintptr_t>(parameter));
    Sys_SetThreadName(0xFFFFFFFFu, s_threadNames[threadIndex]);
    tls_block.threadId = GetCurrentThreadId();
    Sys_InstallThreadContext(threadIndex);
    s_threads[threadIndex].routine(threadIndex);
    return 0;
}

// Leaves the thread suspended until Sys_ResumeThread. That lets the handle and id reach the slot
// first, so the routine can already recognise itself with tests such as Sys_IsDatabaseThread, and
// the caller can set the priority before it runs.
bool Sys_CreateThread(ThreadRoutine routine, unsigned threadIndex)
{
    if (threadIndex >= THREAD_COUNT || !routine)
        return false;

    ThreadSlot *slot = &s_threads[threadIndex];
    // Stored before the thread exists, because the trampoline takes its routine from the slot.
    slot->routine = routine;
    DWORD id = 0;
    HANDLE handle = CreateThread(nullptr, 0, Sys_ThreadTrampoline, reinterpret_cast<LPVOID>(uintptr_t(threadIndex)),
                                 CREATE_SUSPENDED, &id);
    if (!handle)
    {
        slot->handle = nullptr;
        slot->id = 0;
        Com_Printf(CON_CHANNEL_ERROR, "error %d while creating thread %d\n", static_cast<int>(GetLastError()),
                   static_cast<int>(threadIndex));
        return false;
    }
    slot->handle = handle;
    slot->id = id;
    Sys_SetThreadName(id, s_threadNames[threadIndex]);
    return true;
}

void Sys_ResumeThread(unsigned threadIndex)
{
    if (threadIndex < THREAD_COUNT && s_threads[threadIndex].handle)
        ResumeThread(s_threads[threadIndex].handle);
}

void *Sys_GetThreadHandle(unsigned threadIndex)
{
    return threadIndex < THREAD_COUNT ? s_threads[threadIndex].handle : nullptr;
}

unsigned Sys_GetThreadIdOfSlot(unsigned threadIndex)
{
    return threadIndex < THREAD_COUNT ? s_threads[threadIndex].id : 0;
}

// The test against 0 keeps an unused slot from matching. The index is not checked; the callers
// pass constants.
static bool Sys_IsThreadOfSlot(unsigned threadIndex)
{
    unsigned id = s_threads[threadIndex].id;
    return id != 0 && id == Sys_GetCurrentThreadId();
}

bool Sys_IsMainThread()
{
    return Sys_IsThreadOfSlot(THREAD_MAIN);
}

bool Sys_IsRenderThread()
{
    return Sys_IsThreadOfSlot(THREAD_BACKEND);
}

bool Sys_IsDatabaseThread()
{
    return Sys_IsThreadOfSlot(THREAD_DATABASE);
}

bool Sys_IsStreamThread()
{
    return Sys_IsThreadOfSlot(THREAD_STREAM);
}

// Reaches only threads in the table. A suspended thread keeps the locks it holds, so the caller
// must not wait for one afterwards.
void Sys_SuspendOtherThreads()
{
    unsigned self = Sys_GetCurrentThreadId();
    for (int i = 0; i < THREAD_COUNT; ++i)
    {
        if (s_threads[i].handle && s_threads[i].id && s_threads[i].id != self)
            SuspendThread(s_threads[i].handle);
    }
}

// ---------------------------------------------------------------------------
// Thread events

static HANDLE s_events[EVENT_COUNT];
// The creation that the tests make fail (1 the next), 0 for none.
static int s_eventCreationsBeforeFault;

// With 3, the next two creations succeed, the third fails and later ones succeed again. Zero or a
// negative number switches the fault off.
void Sys_FailEventCreationForTest(int creation)
{
    s_eventCreationsBeforeFault = creation > 0 ? creation : 0;
}

static HANDLE Sys_CreateEventObject(bool manualReset, bool initialState)
{
    if (s_eventCreationsBeforeFault > 0 && --s_eventCreationsBeforeFault == 0)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return CreateEventA(nullptr, manualReset ? TRUE : FALSE, initialState ? TRUE : FALSE, nullptr);
}

// A starter that runs again keeps the existing event (somebody may hold or
// wait on it) and only puts it back into its initial state. False when the
// event cannot be made: a missing event reads as "no such thread" to the
// waits and tests of the other threads, so its thread must not start.
static bool Sys_CreateThreadEvent(ThreadEvent event, bool manualReset, bool initialState)
{
    if (!s_events[event])
    {
        s_events[event] = Sys_CreateEventObject(manualReset, initialState);
        if (!s_events[event])
        {
            Com_Printf(CON_CHANNEL_ERROR, "error %d while creating thread event %d\n", static_cast<int>(GetLastError()),
                       static_cast<int>(event));
            return false;
        }
        return true;
    }
    if (initialState)
        SetEvent(s_events[event]);
    else
        ResetEvent(s_events[event]);
    return true;
}

void *Sys_GetEventHandle(ThreadEvent event)
{
    return s_events[event];
}

// An event that was never created is skipped, so callers need not know whether its thread was
// started.
void Sys_SetEvent(ThreadEvent event)
{
    if (s_events[event])
        SetEvent(s_events[event]);
}

void Sys_ResetEvent(ThreadEvent event)
{
    if (s_events[event])
        ResetEvent(s_events[event]);
}

// On an auto-reset event a true answer also uses up the signal, so a waiting thread would no
// longer see it.
bool Sys_IsEventSet(ThreadEvent event)
{
    return s_events[event] && WaitForSingleObject(s_events[event], 0) == WAIT_OBJECT_0;
}

// False covers a timeout, a failed wait and a missing event alike; with a missing event it returns
// at once, whatever the timeout.
bool Sys_WaitForEvent(ThreadEvent event, unsigned timeoutMs)
{
    return s_events[event] && WaitForSingleObject(s_events[event], timeoutMs) == WAIT_OBJECT_0;
}

// ---------------------------------------------------------------------------
// Starters

static void Sys_PlaceThread(unsigned threadIndex, int priority)
{
    SetThreadPriority(s_threads[threadIndex].handle, priority);
    Sys_ApplyIdealProcessor(threadIndex);
}

// The events come before the thread, so the routine never finds one missing. The two flags are
// manual reset and initial state: the "done" events start set, so that a wait before any work was
// handed over does not hang. After a failure the events already made stay and are reused on the
// next try.
bool Sys_SpawnRenderThread(ThreadRoutine routine)
{
    if (!Sys_CreateThreadEvent(EVENT_BACKEND_WORK, false, false) ||
        !Sys_CreateThreadEvent(EVENT_BACKEND_DONE, true, true) ||
        !Sys_CreateThreadEvent(EVENT_BACKEND_FRAME_FINISHED, true, true) ||
        !Sys_CreateThreadEvent(EVENT_JOB_AVAILABLE, true, false) ||
        !Sys_CreateThreadEvent(EVENT_FX_SPOT_LIGHT_JOBS_DONE, true, true) ||
        !Sys_CreateThreadEvent(EVENT_FX_INDEPENDENT_JOBS_DONE, true, true) ||
        !Sys_CreateThreadEvent(EVENT_DEVICE_USABLE, true, true) || !Sys_CreateThread(routine, THREAD_BACKEND))
        return false;
    // Done while the thread is still suspended, so it runs at this priority from its first
    // instruction.
    Sys_PlaceThread(THREAD_BACKEND, THREAD_PRIORITY_ABOVE_NORMAL);
    Sys_ResumeThread(THREAD_BACKEND);
    return true;
}

bool Sys_SpawnDatabaseThread(ThreadRoutine routine)
{
    // The only auto-reset event here: each signal releases one wait. The others are states that
    // stay set until somebody resets them.
    if (!Sys_CreateThreadEvent(EVENT_ZONE_QUEUED, false, false) ||
        !Sys_CreateThreadEvent(EVENT_DATABASE_IDLE, true, true) ||
        !Sys_CreateThreadEvent(EVENT_DATABASE_SYNCED, true, true) ||
        !Sys_CreateThreadEvent(EVENT_FILE_READS_ALLOWED, true, true) || !Sys_CreateThread(routine, THREAD_DATABASE))
        return false;
    Sys_PlaceThread(THREAD_DATABASE, THREAD_PRIORITY_NORMAL);
    Sys_ResumeThread(THREAD_DATABASE);
    return true;
}

bool Sys_SpawnStreamThread(ThreadRoutine routine)
{
    // Both states start unset: Sys_WaitStreamRequest reports the thread idle itself, and then
    // blocks until streaming is allowed.
    if (!Sys_CreateThreadEvent(EVENT_STREAMING_ALLOWED, true, false) ||
        !Sys_CreateThreadEvent(EVENT_STREAM_THREAD_IDLE, true, false) ||
        !Sys_CreateThreadEvent(EVENT_STREAM_REQUEST, false, false) || !Sys_CreateThread(routine, THREAD_STREAM))
        return false;
    Sys_ResumeThread(THREAD_STREAM);
    Sys_PlaceThread(THREAD_STREAM, THREAD_PRIORITY_NORMAL);
    return true;
}

// Returns nothing, so a caller cannot tell from the call whether the thread started.
void Sys_SpawnOcclusionThread(ThreadRoutine routine)
{
    if (!Sys_CreateThreadEvent(EVENT_OCCLUSION_REQUEST, false, false) || !Sys_CreateThread(routine, THREAD_OCCLUSION))
        return;
    Sys_PlaceThread(THREAD_OCCLUSION, THREAD_PRIORITY_BELOW_NORMAL);
    Sys_ResumeThread(THREAD_OCCLUSION);
}

bool Sys_SpawnCinematicThread(ThreadRoutine routine)
{
    if (!Sys_CreateThreadEvent(EVENT_CINEMATIC_IDLE, true, true) ||
        !Sys_CreateThreadEvent(EVENT_CINEMATIC_REQUEST, true, false) || !Sys_CreateThread(routine, THREAD_CINEMATIC))
        return false;
    Sys_ResumeThread(THREAD_CINEMATIC);
    Sys_PlaceThread(THREAD_CINEMATIC, THREAD_PRIORITY_ABOVE_NORMAL);
    return true;
}

// ---------------------------------------------------------------------------
// Hand-offs between the threads

void Sys_SignalBackEndDone()
{
    Sys_SetEvent(EVENT_BACKEND_DONE);
    // Also wakes the threads that wait for jobs, not only those waiting for the Backend.
    Sys_SetEvent(EVENT_JOB_AVAILABLE);
}

void Sys_ServiceBackendOnMainThread()
{
    if (!Sys_IsMainThread() || Dvar_GetInt("dedicated") != 0)
        return;
    // Without a Backend thread there is nothing to service, and polling
    // events that do not exist would never end.
    if (!s_events[EVENT_BACKEND_DONE] || !s_events[EVENT_DEVICE_USABLE])
        return;
    // Both events are manual reset, so polling them does not use up their signals. The loop ends
    // when both are found set.
    while (!Sys_IsEventSet(EVENT_BACKEND_DONE) || !Sys_IsEventSet(EVENT_DEVICE_USABLE))
        R_ServiceMainThreadStep();
}

// Waits until the Database thread is idle. The device lock is given up for that time, so a thread
// that needs it can get on, and is taken back only if this call released it.
void Sys_SyncDatabase()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Database: Assets Sync Started\n");
    bool released = R_ReleaseDeviceLock() != 0;
    if (s_events[EVENT_DATABASE_IDLE])
    {
        // Each 500 ms without the signal brings one Live_KeepAlive, so a long wait does not starve
        // it.
        while (WaitForSingleObject(s_events[EVENT_DATABASE_IDLE], 500) == WAIT_TIMEOUT)
            Live_KeepAlive();
    }
    if (released)
        R_AcquireDeviceLock();
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Database: Assets Sync Finished\n");
}

// One flag per kind, not a queue: several requests of a kind before it is picked up count as one.
static volatile LONG s_streamRequests[STREAM_REQUEST_KIND_COUNT];

void Sys_RequestStream(int kind)
{
    if (kind < 0 || kind >= STREAM_REQUEST_KIND_COUNT)
        return;
    // The flag must be raised before the event. The other way round, the Stream thread could wake,
    // find no flag and sleep again with the request unseen.
    InterlockedExchange(&s_streamRequests[kind], 1);
    Sys_SetEvent(EVENT_STREAM_REQUEST);
}

// Returns the next requested kind, or -1 at once when the events do not exist. The lowest kind
// goes first: with 0 and 2 pending, this call returns 0 and the next one 2.
int Sys_WaitStreamRequest()
{
    if (!s_events[EVENT_STREAM_THREAD_IDLE] || !s_events[EVENT_STREAMING_ALLOWED] || !s_events[EVENT_STREAM_REQUEST])
        return -1;

    SetEvent(s_events[EVENT_STREAM_THREAD_IDLE]);
    WaitForSingleObject(s_events[EVENT_STREAMING_ALLOWED], INFINITE);
    for (;;)
    {
        for (int kind = 0; kind < STREAM_REQUEST_KIND_COUNT; ++kind)
        {
            if (s_streamRequests[kind])
            {
                // The idle state ends before the flag is cleared, so there is no moment when the
                // thread looks idle and the request is already gone.
                ResetEvent(s_events[EVENT_STREAM_THREAD_IDLE]);
                // Cleared before the work starts, so a request that arrives during the work raises
                // the flag again and is served by a later call.
                InterlockedExchange(&s_streamRequests[kind], 0);
                return kind;
            }
        }
        // The event is auto-reset and remembers a signal, so a request made between the scan and
        // this wait ends the wait at once. A leftover signal costs only one more scan.
        WaitForSingleObject(s_events[EVENT_STREAM_REQUEST], INFINITE);
    }
}

// ---------------------------------------------------------------------------
// Spin lock

static volatile int64_t *Sys_SpinLockWord(SpinLock *lock)
{
    // The lock word may lie outside the structure. The choice must not change while the lock is
    // held, or the leave would clear a different word.
    return lock->ownerPtr ? lock->ownerPtr : &lock->owner;
}

void Sys_EnterSpinLock(SpinLock *lock)
{
    volatile int64_t *word = Sys_SpinLockWord(lock);
    int64_t self = static_cast<int64_t>(Sys_GetCurrentThreadId());
    // Only the owner ever stores its own id, and the high word stays 0, so
    // a plain read is enough to recognise a recursive entry.
    if (*word == self)
    {
        // Touched only by the owner, so it needs no interlocked step.
        ++lock->count;
        return;
    }
    while (InterlockedCompareExchange64(reinterpret_cast<volatile LONG64 *>(word), self, 0) != 0)
    {
        // SwitchToThread only offers this processor to a thread that is ready on it; if there is
        // none, Sleep(0) gives way instead.
        if (!SwitchToThread())
            Sleep(0);
    }
    MemoryBarrier();
    lock->count = 1;
}

// Only the owner may call this. After two entries the count is 2: the first leave makes it 1 and
// keeps the lock, the second makes it 0 and frees it.
void Sys_LeaveSpinLock(SpinLock *lock)
{
    if (--lock->count > 0)
        return;
    // Keeps the writes made under the lock ahead of the release, so the next owner sees them.
    MemoryBarrier();
    InterlockedExchange64(reinterpret_cast<volatile LONG64 *>(Sys_SpinLockWord(lock)), 0);
}
