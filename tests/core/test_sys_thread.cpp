// Engine threads: slots and contexts, restart points, critical sections,
// the spin lock, stream requests and processor placement.

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/rw_lock.h"
#include "core/sys_thread_local.h"

namespace
{

// Waits for an engine thread's routine to return.
bool WaitForSlot(unsigned slot, DWORD timeoutMs = 10000)
{
    HANDLE handle = Sys_GetThreadHandle(slot);
    return handle && WaitForSingleObject(handle, timeoutMs) == WAIT_OBJECT_0;
}

struct ContextProbe
{
    volatile LONG ran;
    ThreadContext *context;
    ThreadContext copy;
    unsigned cachedId;
    unsigned systemId;
    unsigned routineArgument;
    bool isMain;
    char vaText[64];
};
ContextProbe g_probe;

void ProbeRoutine(unsigned threadIndex)
{
    g_probe.routineArgument = threadIndex;
    g_probe.context = Sys_GetThreadContext();
    if (g_probe.context)
        g_probe.copy = *g_probe.context;
    g_probe.cachedId = Sys_GetCurrentThreadId();
    g_probe.systemId = GetCurrentThreadId();
    g_probe.isMain = Sys_IsMainThread();
    strcpy(g_probe.vaText, va("worker %d", 42));
    InterlockedExchange(&g_probe.ran, 1);
}

TEST(SysThread, EngineThreadStartsSuspendedInItsSlotWithItsOwnContext)
{
    const unsigned slot = THREAD_WORKER0 + 2;
    EXPECT_STREQ("Worker2", Sys_GetThreadName(slot));
    EXPECT_STREQ("Main", Sys_GetThreadName(THREAD_MAIN));
    EXPECT_STREQ("Database", Sys_GetThreadName(THREAD_DATABASE));

    memset(&g_probe, 0, sizeof(g_probe));
    ASSERT_TRUE(Sys_CreateThread(ProbeRoutine, slot));
    ASSERT_NE(nullptr, Sys_GetThreadHandle(slot));
    EXPECT_EQ(unsigned(GetThreadId(Sys_GetThreadHandle(slot))), Sys_GetThreadIdOfSlot(slot));

    // Created suspended: nothing runs until it is resumed.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(Sys_GetThreadHandle(slot), 100));
    EXPECT_EQ(0, g_probe.ran);

    const char *mainText = va("main %d", 7);
    Sys_ResumeThread(slot);
    ASSERT_TRUE(WaitForSlot(slot));
    ASSERT_EQ(1, g_probe.ran);

    EXPECT_EQ(slot, g_probe.routineArgument);
    EXPECT_EQ(g_probe.systemId, g_probe.cachedId);
    EXPECT_EQ(Sys_GetThreadIdOfSlot(slot), g_probe.systemId);
    EXPECT_FALSE(g_probe.isMain);
    EXPECT_TRUE(Sys_IsMainThread());

    ThreadContext *mainContext = Sys_GetThreadContext();
    ASSERT_NE(nullptr, mainContext);
    ASSERT_NE(nullptr, g_probe.context);
    EXPECT_NE(mainContext, g_probe.context);
    EXPECT_NE(mainContext->text, g_probe.copy.text);
    EXPECT_NE(mainContext->traceRecord, g_probe.copy.traceRecord);
    EXPECT_NE(mainContext->infoValues, g_probe.copy.infoValues);
    EXPECT_NE(nullptr, g_probe.copy.text);
    EXPECT_EQ(nullptr, g_probe.copy.restartPoint);   // none until the routine arms one
    EXPECT_NE(nullptr, g_probe.copy.traceRecord);
    EXPECT_NE(nullptr, g_probe.copy.infoValues);

    // Each thread formats into its own buffers.
    EXPECT_STREQ("worker 42", g_probe.vaText);
    EXPECT_STREQ("main 7", mainText);
}

DWORD WINAPI ForeignThread(LPVOID out)
{
    *static_cast<ThreadContext **>(out) = Sys_GetThreadContext();
    return 0;
}

TEST(SysThread, ThreadNotStartedByTheEngineHasNoContext)
{
    ThreadContext *seen = reinterpret_cast<ThreadContext *>(1);
    HANDLE thread = CreateThread(nullptr, 0, ForeignThread, &seen, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    EXPECT_EQ(nullptr, seen);
}

volatile LONG g_namingExceptionsSeen;

LONG CALLBACK CountNamingExceptions(PEXCEPTION_POINTERS info)
{
    if (info->ExceptionRecord->ExceptionCode == 0x406D1388)
        InterlockedIncrement(&g_namingExceptionsSeen);
    return EXCEPTION_CONTINUE_SEARCH;
}

typedef HRESULT(WINAPI *GetThreadDescriptionFn)(HANDLE, PWSTR *);

// The naming exception is for a debugger only: no handler of the program
// sees it, and where the system keeps thread descriptions the name is kept.
TEST(SysThread, NamingAThreadIsSwallowedAndKeptAsItsDescription)
{
    Sys_SetThreadName(0xFFFFFFFFu, "Main");   // the engine's handler is in place from here on
    PVOID handler = AddVectoredExceptionHandler(0, CountNamingExceptions);
    ASSERT_NE(nullptr, handler);
    InterlockedExchange(&g_namingExceptionsSeen, 0);
    Sys_SetThreadName(0xFFFFFFFFu, "Namer one");
    Sys_SetThreadName(GetCurrentThreadId(), "Namer two");
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(0, g_namingExceptionsSeen);

    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDescription = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    auto getDescription = reinterpret_cast<GetThreadDescriptionFn>(
        reinterpret_cast<void (*)()>(kernel ? GetProcAddress(kernel, "GetThreadDescription") : nullptr));
    if (setDescription && getDescription)
    {
        PWSTR description = nullptr;
        ASSERT_TRUE(SUCCEEDED(getDescription(GetCurrentThread(), &description)));
        ASSERT_NE(nullptr, description);
        EXPECT_EQ(0, wcscmp(description, L"Namer two"));
        LocalFree(description);
    }
    Sys_SetThreadName(0xFFFFFFFFu, "Main");
}

volatile LONG g_unwound;
volatile LONG g_fellThrough;

void DropRoutine(unsigned)
{
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Com_Error(ERR_DROP, "thread drop test");
        InterlockedExchange(&g_fellThrough, 1);
    }
    else
    {
        InterlockedExchange(&g_unwound, 1);
    }
}

TEST(SysThread, EngineThreadCatchesItsOwnErrorAtItsRestartPoint)
{
    const unsigned slot = THREAD_WORKER0 + 3;
    g_unwound = 0;
    g_fellThrough = 0;
    ASSERT_TRUE(Sys_CreateThread(DropRoutine, slot));
    Sys_ResumeThread(slot);
    ASSERT_TRUE(WaitForSlot(slot));
    EXPECT_EQ(1, g_unwound);
    EXPECT_EQ(0, g_fellThrough);
}

// Several engine threads bump unguarded counters under the locks; a lock
// that lets two threads in loses increments.
const int kStressThreads = 4;
const int kStressRounds = 3000;
volatile int g_sectionCounters[CRITSECT_COUNT];
volatile int g_spinCounter;
SpinLock g_stressLock;

void BumpSlowly(volatile int *counter)
{
    int value = *counter;
    if ((value & 63) == 0)
        Sleep(0);
    *counter = value + 1;
}

void SectionStressRoutine(unsigned)
{
    for (int round = 0; round < kStressRounds; ++round)
    {
        for (int section = 0; section < CRITSECT_COUNT; ++section)
        {
            Sys_EnterCriticalSection(section);
            Sys_EnterCriticalSection(section);  // re-entrant for its owner
            BumpSlowly(&g_sectionCounters[section]);
            Sys_LeaveCriticalSection(section);
            Sys_LeaveCriticalSection(section);
        }
    }
}

void SpinStressRoutine(unsigned)
{
    for (int round = 0; round < kStressRounds * 10; ++round)
    {
        Sys_EnterSpinLock(&g_stressLock);
        BumpSlowly(&g_spinCounter);
        Sys_EnterSpinLock(&g_stressLock);
        BumpSlowly(&g_spinCounter);
        Sys_LeaveSpinLock(&g_stressLock);
        Sys_LeaveSpinLock(&g_stressLock);
    }
}

void RunOnWorkerSlots(ThreadRoutine routine)
{
    for (int i = 0; i < kStressThreads; ++i)
        ASSERT_TRUE(Sys_CreateThread(routine, THREAD_WORKER0 + i));
    for (int i = 0; i < kStressThreads; ++i)
        Sys_ResumeThread(THREAD_WORKER0 + i);
    for (int i = 0; i < kStressThreads; ++i)
        ASSERT_TRUE(WaitForSlot(THREAD_WORKER0 + i, 120000));
}

TEST(SysThread, CriticalSectionsHoldUnderStress)
{
    memset(const_cast<int *>(g_sectionCounters), 0, sizeof(g_sectionCounters));
    RunOnWorkerSlots(SectionStressRoutine);
    for (int section = 0; section < CRITSECT_COUNT; ++section)
        EXPECT_EQ(kStressThreads * kStressRounds, g_sectionCounters[section]) << "section " << section;
}

TEST(SysThread, SpinLockHoldsUnderStress)
{
    memset(&g_stressLock, 0, sizeof(g_stressLock));
    g_spinCounter = 0;
    RunOnWorkerSlots(SpinStressRoutine);
    EXPECT_EQ(kStressThreads * kStressRounds * 10 * 2, g_spinCounter);
    EXPECT_EQ(0, g_stressLock.owner);
}

// Two writers change a pair of counters together under the write side while
// three readers check under the read side that the pair always agrees.
TEST(SysThread, ReaderWriterSpinLockHoldsUnderStress)
{
    static RwSpinLock lock;
    static volatile int first;
    static volatile int second;
    static std::atomic<int> writersLeft;
    static std::atomic<long> torn;
    constexpr int kWrites = 20000;
    first = second = 0;
    writersLeft = 2;
    torn = 0;
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
    {
        threads.emplace_back([] {
            for (int n = 0; n < kWrites; ++n)
            {
                RwSpinLock_LockWrite(&lock);
                first = first + 1;
                for (int k = 0; k < 20; ++k)   // a window for a reader that got in
                    YieldProcessor();
                second = second + 1;
                RwSpinLock_UnlockWrite(&lock);
            }
            --writersLeft;
        });
    }
    for (int r = 0; r < 3; ++r)
    {
        threads.emplace_back([] {
            while (writersLeft > 0)
            {
                RwSpinLock_LockRead(&lock);
                int a = first;
                int b = second;
                RwSpinLock_UnlockRead(&lock);
                torn += a != b;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(2 * kWrites, first);
    EXPECT_EQ(2 * kWrites, second);
    EXPECT_EQ(0, torn);
    EXPECT_EQ(0, lock.readCount);
    EXPECT_EQ(0, lock.writeCount);
}

SpinLock g_heldLock;
volatile LONG g_contenderId;
volatile LONG g_contenderGotLock;
volatile LONG g_leavesStarted;   // leaves the owner has begun
volatile LONG g_leavesAtEntry;   // as the contender saw them once inside

void ContenderRoutine(unsigned)
{
    InterlockedExchange(&g_contenderId, (LONG)GetCurrentThreadId());
    Sys_EnterSpinLock(&g_heldLock);
    InterlockedExchange(&g_leavesAtEntry, g_leavesStarted);
    InterlockedExchange(&g_contenderGotLock, 1);
    Sys_LeaveSpinLock(&g_heldLock);
}

// The processor time a thread has used, in 100 ns units.
int64_t ThreadTime(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user))
        return 0;
    auto ticks = [](const FILETIME &t) { return (int64_t)t.dwHighDateTime << 32 | t.dwLowDateTime; };
    return ticks(kernel) + ticks(user);
}

// Until the contender has spun on the lock for another 20 ms of its own
// processor time (however long that takes the machine) or got in.
void LetTheContenderSpin(HANDLE contender)
{
    int64_t from = ThreadTime(contender);
    DWORD start = GetTickCount();
    while (!g_contenderGotLock && ThreadTime(contender) - from < 200000 && GetTickCount() - start < 20000)
        Sleep(1);
}

TEST(SysThread, SpinLockEnteredThreeTimesNeedsThreeLeaves)
{
    const unsigned slot = THREAD_WORKER0 + 5;
    memset(&g_heldLock, 0, sizeof(g_heldLock));
    g_contenderId = 0;
    g_contenderGotLock = 0;
    g_leavesStarted = 0;
    g_leavesAtEntry = -1;

    for (int i = 0; i < 3; ++i)
        Sys_EnterSpinLock(&g_heldLock);
    EXPECT_EQ(3, g_heldLock.count);
    EXPECT_EQ(static_cast<int64_t>(GetCurrentThreadId()), g_heldLock.owner);

    ASSERT_TRUE(Sys_CreateThread(ContenderRoutine, slot));
    Sys_ResumeThread(slot);
    while (!g_contenderId)
        Sleep(0);
    HANDLE contender = OpenThread(THREAD_QUERY_INFORMATION, FALSE, (DWORD)g_contenderId);
    ASSERT_NE(nullptr, contender);

    for (int leave = 0; leave < 3; ++leave)
    {
        LetTheContenderSpin(contender);
        EXPECT_EQ(0, g_contenderGotLock) << "after " << leave << " leaves";
        InterlockedIncrement(&g_leavesStarted);
        Sys_LeaveSpinLock(&g_heldLock);
    }

    ASSERT_TRUE(WaitForSlot(slot));
    CloseHandle(contender);
    EXPECT_EQ(1, g_contenderGotLock);
    EXPECT_EQ(3, g_leavesAtEntry) << "the contender got in before the last leave";
    EXPECT_EQ(0, g_heldLock.owner);
}

volatile LONG g_sectionTaken;
volatile LONG g_sectionTried;   // 1 taken at once, 2 refused

void SectionTakerRoutine(unsigned)
{
    bool took = Sys_TryEnterCriticalSection(CRITSECT_CBUF);
    if (took)
        Sys_LeaveCriticalSection(CRITSECT_CBUF);
    InterlockedExchange(&g_sectionTried, took ? 1 : 2);
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    InterlockedExchange(&g_sectionTaken, 1);
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
}

TEST(SysThread, SecondInitLeavesHeldSectionsAlone)
{
    const unsigned slot = THREAD_WORKER0 + 6;
    g_sectionTaken = 0;
    g_sectionTried = 0;
    Sys_EnterCriticalSection(CRITSECT_CBUF);
    Sys_InitCriticalSections();
    ASSERT_TRUE(Sys_CreateThread(SectionTakerRoutine, slot));
    Sys_ResumeThread(slot);
    // Another thread's try while this one holds the section must be refused.
    while (!g_sectionTried)
        Sleep(0);
    EXPECT_EQ(2, g_sectionTried);
    EXPECT_EQ(0, g_sectionTaken);
    Sys_LeaveCriticalSection(CRITSECT_CBUF);
    ASSERT_TRUE(WaitForSlot(slot));
    EXPECT_EQ(1, g_sectionTaken);
}

volatile LONG g_streamResults[3];
volatile LONG g_streamResultCount;
volatile LONG g_streamAllowedAtReturn[3];
volatile LONG g_lateRequestMade;
volatile LONG g_lateRequestAtReturn[3];
HANDLE g_streamReturned;   // automatic reset: set after each call comes back

void StreamRoutine(unsigned)
{
    for (int i = 0; i < 3; ++i)
    {
        g_streamResults[i] = Sys_WaitStreamRequest();
        // What held when the call came back, so that an early return shows
        // however late the test looks.
        g_streamAllowedAtReturn[i] = Sys_IsEventSet(EVENT_STREAMING_ALLOWED);
        g_lateRequestAtReturn[i] = g_lateRequestMade;
        InterlockedIncrement(&g_streamResultCount);
        SetEvent(g_streamReturned);
    }
}

// Whether an event is signalled, without taking an automatic-reset one.
bool EventIsSignalled(HANDLE event)
{
    struct BasicInformation
    {
        int type;
        LONG state;
    } info = {0, 0};
    typedef LONG(NTAPI * QueryEvent)(HANDLE, int, void *, ULONG, ULONG *);
    static QueryEvent query = (QueryEvent)(void *)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryEvent");
    return query && query(event, 0, &info, sizeof(info), nullptr) == 0 && info.state != 0;
}

TEST(SysThread, StreamRequestsComeLowestKindFirstOnePerCall)
{
    g_streamResultCount = 0;
    g_lateRequestMade = 0;
    g_streamReturned = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(nullptr, g_streamReturned);
    ASSERT_TRUE(Sys_SpawnStreamThread(StreamRoutine));
    EXPECT_TRUE(Sys_WaitForEvent(EVENT_STREAM_THREAD_IDLE, 10000));
    HANDLE request = Sys_GetEventHandle(EVENT_STREAM_REQUEST);

    // Kinds out of range are ignored: they raise no request.
    Sys_RequestStream(STREAM_REQUEST_KIND_COUNT);
    Sys_RequestStream(-1);
    EXPECT_FALSE(EventIsSignalled(request));
    // Raised together while streaming is not allowed yet. The thread stays
    // parked until it is: given time, it neither comes back nor takes the
    // request event (a thread waiting for requests already would have taken
    // it the moment it was set).
    Sys_RequestStream(7);
    Sys_RequestStream(3);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(g_streamReturned, 200));
    EXPECT_EQ(0, g_streamResultCount);
    EXPECT_TRUE(EventIsSignalled(request)) << "the request was taken before streaming was allowed";
    EXPECT_TRUE(Sys_IsEventSet(EVENT_STREAM_THREAD_IDLE));
    Sys_SetEvent(EVENT_STREAMING_ALLOWED);

    for (int wait = 0; wait < 1000 && g_streamResultCount < 2; ++wait)
        Sleep(10);
    ASSERT_EQ(2, g_streamResultCount);
    EXPECT_EQ(3, g_streamResults[0]);
    EXPECT_EQ(7, g_streamResults[1]);
    EXPECT_EQ(1, g_streamAllowedAtReturn[0]);
    EXPECT_EQ(1, g_streamAllowedAtReturn[1]);

    // The third call finds nothing raised and waits for the next request:
    // the request event, still up from the first requests, is taken by that
    // wait, and the call comes back only after the next request.
    DWORD start = GetTickCount();
    while (EventIsSignalled(request) && GetTickCount() - start < 10000)
        Sleep(1);
    EXPECT_FALSE(EventIsSignalled(request));
    EXPECT_EQ(2, g_streamResultCount);
    InterlockedExchange(&g_lateRequestMade, 1);
    Sys_RequestStream(10);
    ASSERT_TRUE(WaitForSlot(THREAD_STREAM));
    EXPECT_EQ(10, g_streamResults[2]);
    EXPECT_EQ(1, g_lateRequestAtReturn[2]);
    EXPECT_FALSE(Sys_IsEventSet(EVENT_STREAM_THREAD_IDLE));
    CloseHandle(g_streamReturned);
    g_streamReturned = nullptr;
}

void EndAtOnce(unsigned)
{
}

DWORD WINAPI WaitOnHandle(void *handle)
{
    return WaitForSingleObject((HANDLE)handle, 10000);
}

// What the engine answers about the database's manual-reset events and what
// the system's events hold agree after every change, a change made twice
// included, and a thread waiting on the handle itself wakes when the event is
// set; a starter that runs again puts the events back into their initial
// state.
TEST(SysThread, ManualEventStateAgreesWithTheSystemsEvent)
{
    ASSERT_TRUE(Sys_SpawnDatabaseThread(EndAtOnce));
    ASSERT_TRUE(WaitForSlot(THREAD_DATABASE));
    HANDLE synced = Sys_GetEventHandle(EVENT_DATABASE_SYNCED);
    ASSERT_NE(nullptr, synced);
    EXPECT_TRUE(Sys_IsEventSet(EVENT_DATABASE_SYNCED));
    EXPECT_TRUE(Sys_IsEventSet(EVENT_DATABASE_IDLE));

    struct Step
    {
        bool set;
        bool expected;
    };
    const Step steps[] = {{false, false}, {false, false}, {true, true}, {true, true}, {false, false}};
    for (const Step &step : steps)
    {
        if (step.set)
            Sys_SetEvent(EVENT_DATABASE_SYNCED);
        else
            Sys_ResetEvent(EVENT_DATABASE_SYNCED);
        EXPECT_EQ(step.expected, Sys_IsEventSet(EVENT_DATABASE_SYNCED));
        EXPECT_EQ(step.expected, EventIsSignalled(synced));
        EXPECT_EQ(step.expected, Sys_WaitForEvent(EVENT_DATABASE_SYNCED, 0));
    }

    HANDLE waiter = CreateThread(nullptr, 0, WaitOnHandle, synced, 0, nullptr);
    ASSERT_NE(nullptr, waiter);
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(waiter, 100));
    Sys_SetEvent(EVENT_DATABASE_SYNCED);
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(waiter, 10000));
    DWORD waited = 0;
    GetExitCodeThread(waiter, &waited);
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), waited);
    CloseHandle(waiter);

    Sys_ResetEvent(EVENT_DATABASE_SYNCED);
    Sys_ResetEvent(EVENT_DATABASE_IDLE);
    ASSERT_TRUE(Sys_SpawnDatabaseThread(EndAtOnce));
    ASSERT_TRUE(WaitForSlot(THREAD_DATABASE));
    EXPECT_EQ(synced, Sys_GetEventHandle(EVENT_DATABASE_SYNCED));
    for (ThreadEvent event : {EVENT_DATABASE_SYNCED, EVENT_DATABASE_IDLE})
    {
        EXPECT_TRUE(Sys_IsEventSet(event));
        EXPECT_TRUE(EventIsSignalled(Sys_GetEventHandle(event)));
    }
}

// An automatic-reset event is taken by the look that finds it set.
TEST(SysThread, AutomaticEventIsTakenByTheLookThatFindsItSet)
{
    Sys_SpawnOcclusionThread(EndAtOnce);
    ASSERT_TRUE(WaitForSlot(THREAD_OCCLUSION));
    Sys_SetEvent(EVENT_OCCLUSION_REQUEST);
    Sys_SetEvent(EVENT_OCCLUSION_REQUEST);
    EXPECT_TRUE(Sys_IsEventSet(EVENT_OCCLUSION_REQUEST));
    EXPECT_FALSE(Sys_IsEventSet(EVENT_OCCLUSION_REQUEST));
    Sys_SetEvent(EVENT_OCCLUSION_REQUEST);
    EXPECT_TRUE(Sys_WaitForEvent(EVENT_OCCLUSION_REQUEST, 0));
    EXPECT_FALSE(Sys_WaitForEvent(EVENT_OCCLUSION_REQUEST, 0));
}

TEST(SysThread, ProcessorPlacementFromAffinityMask)
{
    struct Case
    {
        unsigned processMask;
        int count;
        unsigned lockMasks[8];
    };
    const unsigned all4 = 0xF;
    const Case cases[] = {
        {0x0, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {0x1, 1, {0x1, 0x1, 0x1, 0x1, 0x1, 0x1, 0x1, 0x1}},
        {0x20, 1, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
        {0x3, 2, {0x1, 0x2, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3}},
        {0x15, 3, {0x1, 0x10, 0x4, 0x15, 0x15, 0x15, 0x15, 0x15}},
        {all4, 4, {0x1, 0x8, 0x2, 0x4, all4, all4, all4, all4}},
        {0x1F, 5, {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}},
        {0xFFF, 8, {0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF}},
        {0xFFFFFFFF, 8, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
    };
    for (const Case &c : cases)
    {
        ProcessorPlacement placement;
        Sys_ComputeProcessorPlacement(c.processMask, &placement);
        EXPECT_EQ(c.count, placement.count) << std::hex << c.processMask;
        EXPECT_EQ(c.processMask, placement.processMask);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(c.lockMasks[i], placement.lockMasks[i]) << std::hex << c.processMask << " mask " << i;
    }
}

TEST(SysThread, LockedAffinityPerSlot)
{
    // Four processors: each locked thread on its own processor.
    ProcessorPlacement four;
    Sys_ComputeProcessorPlacement(0xF, &four);
    struct Pin
    {
        unsigned slot;
        bool pinned;
        unsigned mask;
    };
    const Pin fourPins[] = {
        {THREAD_MAIN, true, 0x1},      {THREAD_BACKEND, true, 0x8},  {THREAD_DATABASE, true, 0x2},
        {THREAD_WORKER0, true, 0x2},   {THREAD_WORKER0 + 1, true, 0x4}, {THREAD_WORKER0 + 2, false, 0},
        {THREAD_STREAM, false, 0},     {THREAD_CINEMATIC, false, 0}, {THREAD_OCCLUSION, false, 0},
    };
    for (const Pin &pin : fourPins)
    {
        unsigned mask = 0;
        EXPECT_EQ(pin.pinned, Sys_GetLockedAffinityMask(&four, pin.slot, &mask)) << "slot " << pin.slot;
        if (pin.pinned)
        {
            EXPECT_EQ(pin.mask, mask) << "slot " << pin.slot;
        }
    }

    // Two processors: the Database shares the Backend's, the workers stay free.
    ProcessorPlacement two;
    Sys_ComputeProcessorPlacement(0x3, &two);
    unsigned mask = 0;
    EXPECT_TRUE(Sys_GetLockedAffinityMask(&two, THREAD_DATABASE, &mask));
    EXPECT_EQ(0x2u, mask);
    EXPECT_FALSE(Sys_GetLockedAffinityMask(&two, THREAD_WORKER0, &mask));

    // Twelve processors: counted as 8, and a locked thread may run anywhere.
    ProcessorPlacement twelve;
    Sys_ComputeProcessorPlacement(0xFFF, &twelve);
    for (unsigned slot = 0; slot < THREAD_COUNT; ++slot)
    {
        if (Sys_GetLockedAffinityMask(&twelve, slot, &mask))
        {
            EXPECT_EQ(0xFFFu, mask) << "slot " << slot;
        }
    }

    // One processor: locking does nothing.
    ProcessorPlacement one;
    Sys_ComputeProcessorPlacement(0x1, &one);
    for (unsigned slot = 0; slot < THREAD_COUNT; ++slot)
        EXPECT_FALSE(Sys_GetLockedAffinityMask(&one, slot, &mask)) << "slot " << slot;
}

TEST(SysThread, IdealProcessorByProcessorCount)
{
    struct Row
    {
        unsigned slot;
        int ideal[8];   // for n = 1 .. 8
    };
    const Row rows[] = {
        {THREAD_MAIN, {0, 0, 0, 0, 0, 0, 0, 0}},
        {THREAD_BACKEND, {0, 1, 1, 1, 1, 1, 1, 1}},
        {THREAD_WORKER0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {THREAD_WORKER7, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {THREAD_OCCLUSION, {0, 0, 0, 3, 3, 3, 3, 3}},
        {THREAD_CINEMATIC, {0, 0, 0, 3, 3, 3, 3, 3}},
        {THREAD_DATABASE, {0, 1, 2, 2, 2, 2, 2, 2}},
        {THREAD_STREAM, {0, 0, 2, 2, 2, 2, 2, 2}},
    };
    for (const Row &row : rows)
    {
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(row.ideal[n - 1], Sys_GetIdealProcessor(row.slot, n)) << "slot " << row.slot << " n " << n;
    }
}

TEST(SysThread, ProcessorCountFollowsTheProcessAffinity)
{
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
    ProcessorPlacement expected;
    Sys_ComputeProcessorPlacement(static_cast<unsigned>(processMask), &expected);
    EXPECT_EQ(expected.count, Sys_GetProcessorCount());
}

TEST(SysThread, LockingThreadsPinsTheMainThreadOnFourProcessors)
{
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
    if ((processMask & 0xF) != 0xF || !SetProcessAffinityMask(GetCurrentProcess(), 0xF))
        GTEST_SKIP() << "needs processors 0 to 3";
    ASSERT_EQ(4, Sys_GetProcessorCount());
    SetThreadAffinityMask(GetCurrentThread(), 0xF);

    // A stray unlock first must not spoil the next lock.
    Sys_UnlockThreadAffinity();
    Sys_LockThreadAffinity();
    Sys_LockThreadAffinity();
    EXPECT_EQ(DWORD_PTR(0x1), SetThreadAffinityMask(GetCurrentThread(), 0x1));
    Sys_UnlockThreadAffinity();
    EXPECT_EQ(DWORD_PTR(0x1), SetThreadAffinityMask(GetCurrentThread(), 0x1));   // still locked once
    Sys_UnlockThreadAffinity();
    EXPECT_EQ(DWORD_PTR(0xF), SetThreadAffinityMask(GetCurrentThread(), 0xF));

    SetProcessAffinityMask(GetCurrentProcess(), processMask);
    SetThreadAffinityMask(GetCurrentThread(), processMask);
    Sys_GetProcessorCount();
}

} // namespace

// A starter whose n-th event the system cannot make starts no thread (the
// other threads would read the missing event as "no such thread" and stop
// waiting for it, or wait on nothing and spin) and says so; once the system
// gives the handles again the next start makes the missing events and the
// thread. Each case runs in a fresh process, where no event exists yet.
TEST(SysThreadDeathTest, AStarterWhoseEventCannotBeMadeStartsNoThreadAndTheNextStartsWhole)
{
    const struct
    {
        const char *label;
        int events;
        unsigned slot;
        bool (*spawn)();
    } starters[] = {
        {"render", 7, THREAD_BACKEND, [] { return Sys_SpawnRenderThread(EndAtOnce); }},
        {"database", 4, THREAD_DATABASE, [] { return Sys_SpawnDatabaseThread(EndAtOnce); }},
        {"stream", 3, THREAD_STREAM, [] { return Sys_SpawnStreamThread(EndAtOnce); }},
        {"cinematic", 2, THREAD_CINEMATIC, [] { return Sys_SpawnCinematicThread(EndAtOnce); }},
        {"occlusion", 1, THREAD_OCCLUSION,
         []
         {
             Sys_SpawnOcclusionThread(EndAtOnce);
             return Sys_GetThreadHandle(THREAD_OCCLUSION) != nullptr;
         }},
    };
    for (const auto &starter : starters)
    {
        for (int failing = 1; failing <= starter.events; ++failing)
        {
            SCOPED_TRACE(std::string(starter.label) + " event " + std::to_string(failing));
            EXPECT_EXIT(
                {
                    Sys_FailEventCreationForTest(failing);
                    const bool started = starter.spawn();
                    const bool thread = Sys_GetThreadHandle(starter.slot) != nullptr;
                    Sys_FailEventCreationForTest(0);
                    const bool again = starter.spawn() && WaitForSlot(starter.slot);
                    fprintf(stderr, "started %d thread %d again %d\n", started, thread, again);
                    exit(0);
                },
                ::testing::ExitedWithCode(0), "started 0 thread 0 again 1");
        }
    }
}
