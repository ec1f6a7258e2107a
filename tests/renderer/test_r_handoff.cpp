// The hand-off of finished frames to a real Backend thread, with a recording
// back end in place of the frame's execution: one frame in flight at most,
// every frame once and in order, remote screen updates, the inline frame,
// the idle wait and errors on the Backend thread.
#include "tests/renderer/r_device_test.h"

#include <atomic>
#include <mutex>
#include <random>
#include <stdexcept>

#include <stdio.h>

#include "client/client.h"
#include "core/core.h"
#include "core/sys_jobs_local.h"
#include "database/db_local.h"
#include "renderer/device/r_dvars.h"
#include "renderer/r_backend_local.h"

namespace
{
using rdevicetest::DeviceTest;

// What the recording back end saw.
struct Recording
{
    std::atomic<int> handedOff{0};       // frames executed by the Backend thread
    std::atomic<int> inlineFrames{0};     // frames begun on another path
    std::atomic<int> inlineOnBackend{0};  // of those, on the Backend thread
    std::atomic<int> presents{0};
    // Faults: two frames in flight, a frame out of order, a frame torn by a
    // change made while it ran, a frame executed before its jobs finished.
    std::atomic<int> overlaps{0};
    std::atomic<int> outOfOrder{0};
    std::atomic<int> torn{0};
    std::atomic<int> jobsUnfinished{0};
    std::atomic<int> lastSequence{-1};    // the sequence number of the last handed-off frame
    std::atomic<int> throwInLoadingScreen{0};
    std::atomic<int> throwInFrame{0};
    std::atomic<int> delayMicros{0};
    std::atomic<bool> checkTorn{false};
    std::atomic<bool> checkJobs{false};   // every job of a frame finished before the frame executes
    std::atomic<bool> holdPresent{false};  // a frame's present waits while this is set (5 s at most)
    // The loading screen waits (1 s at most) for the database to let the
    // Backend hand loaded zones over itself, and counts it when it did.
    std::atomic<bool> awaitBackendSync{false};
    std::atomic<bool> awaitingBackendSync{false};   // the loading screen has begun that wait
    std::atomic<int> backendSyncAllowed{0};
};
Recording g_rec;

void CheckFrameJobsDone(int sequence);

void ExpectNoFaults()
{
    EXPECT_EQ(0, g_rec.overlaps.load());
    EXPECT_EQ(0, g_rec.outOfOrder.load());
    EXPECT_EQ(0, g_rec.torn.load());
    EXPECT_EQ(0, g_rec.jobsUnfinished.load());
}

// The sequence number that the test's frames carry as the red of their clear.
int SequenceOf(const BackEndFrameData *frame)
{
    if (!frame->execStart)
        return -1;
    for (const uint8_t *at = frame->execStart;;)
    {
        const RenderCmdHeader *cmd = (const RenderCmdHeader *)at;
        if (cmd->id == RC_END_OF_LIST)
            return -1;
        if (cmd->id == RC_CLEAR_SCREEN)
            return (int)((const GfxCmdClearScreen *)cmd)->color[0];
        at += cmd->byteCount;
    }
}

void Pause()
{
    int micros = g_rec.delayMicros.load();
    if (micros > 0)
        Sleep(micros >= 1000 ? micros / 1000 : 0);
}

// The test's frames run once each and in order, whichever way they run, and
// only after their jobs are done.
int CheckSequence(const BackEndFrameData *frame)
{
    int sequence = SequenceOf(frame);
    if (g_rec.checkJobs.load())
        CheckFrameJobsDone(sequence);
    if (sequence >= 0)
    {
        if (sequence != g_rec.lastSequence.load() + 1)
            ++g_rec.outOfOrder;
        g_rec.lastSequence.store(sequence);
    }
    return sequence;
}

void RecordExecuteFrame()
{
    BackEndFrameData *frame = r_handoff.backEndFrame.load();
    if (g_rec.throwInFrame.load())
        Com_Error(ERR_DROP, "%s", "the back end broke inside a frame");
    // A second frame handed off before this one is done, or the front end
    // filling the buffer being executed, is two frames in flight.
    if (r_handoff.handoffFrame.load() || frame == r_handoff.backEndData)
        ++g_rec.overlaps;
    int sequence = CheckSequence(frame);
    int clearBefore = r_clear->current.integer;
    Pause();
    if (SequenceOf(frame) != sequence)
        ++g_rec.torn;
    ++g_rec.handedOff;
    Sys_SignalBackEndDone();
    // The throttle and the present come after the frame is done.
    Pause();
    if (g_rec.holdPresent.load())
    {
        // As the present's waits do, the held one gives up the device lock.
        int released = R_ReleaseDeviceLock();
        for (int i = 0; i < 5000 && g_rec.holdPresent.load(); ++i)
            Sleep(1);
        if (released)
            R_AcquireDeviceLock();
    }
    ++g_rec.presents;
    if (g_rec.checkTorn.load() && r_clear->current.integer != clearBefore)
        ++g_rec.torn;
}

void RecordBeginFrame(BackEndFrameData *frame)
{
    ++g_rec.inlineFrames;
    if (Sys_IsMainThread())
        CheckSequence(frame);
    if (Sys_IsRenderThread())
    {
        ++g_rec.inlineOnBackend;
        if (g_rec.throwInLoadingScreen.exchange(0))
            Com_Error(ERR_DROP, "%s", "the loading screen broke");
        if (g_rec.awaitBackendSync.load())
        {
            g_rec.awaitingBackendSync = true;
            for (int i = 0; i < 1000 && !DB_IsBackendSyncAllowed(); ++i)
                Sleep(1);
            if (DB_IsBackendSyncAllowed())
                ++g_rec.backendSyncAllowed;
            g_rec.awaitBackendSync = false;
        }
        // The loading screen's frame paces itself as the present does, with
        // the device lock given up.
        int released = R_ReleaseDeviceLock();
        Sleep(1);
        if (released)
            R_AcquireDeviceLock();
    }
}

void RecordNothing() {}

void RecordSwap()
{
    ++g_rec.presents;
}

const RBackEndFrameFns kRecordingFns = {RecordExecuteFrame, RecordBeginFrame, RecordNothing, RecordNothing, RecordSwap};

class HandoffTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Fast files only while the test runs: the renderer's start and
        // shutdown would load and unload zones with them.
        useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
        Dvar_SetBool(useFastFile, false);
        // One Backend thread running the hand-off for the whole program.
        static bool spawned;
        if (!spawned)
        {
            ASSERT_TRUE(Sys_SpawnRenderThread(RB_BackendThread));
            spawned = true;
        }
        Sys_SetEvent(EVENT_DEVICE_USABLE);
        g_rec.handedOff = 0;
        g_rec.inlineFrames = 0;
        g_rec.inlineOnBackend = 0;
        g_rec.presents = 0;
        g_rec.overlaps = 0;
        g_rec.outOfOrder = 0;
        g_rec.torn = 0;
        g_rec.jobsUnfinished = 0;
        g_rec.lastSequence = -1;
        g_rec.throwInFrame = 0;
        g_rec.throwInLoadingScreen = 0;
        g_rec.awaitBackendSync = false;
        g_rec.awaitingBackendSync = false;
        g_rec.backendSyncAllowed = 0;
        g_rec.delayMicros = 0;
        g_rec.checkTorn = false;
        g_rec.checkJobs = false;
        g_rec.holdPresent = false;
        R_SetBackEndFrameFns(&kRecordingFns);
        Start();
        R_InitRenderCommands();
        R_SetRendererRegistered(true);
        Dvar_SetBool(r_smp_backend, true);
        Dvar_SetBool(useFastFile, true);
        // Multi-threading is allowed once the renderer is up: its dvars are
        // registered as on a machine that does not allow it.
        smpAllowed = Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading");
        Dvar_SetBool(smpAllowed, true);
        sequence = 0;
    }

    void TearDown() override
    {
        R_EndAllRemoteScreenUpdates();
        R_WaitForBackEnd();
        R_SetBackEndFrameFns(nullptr);
        Dvar_SetBool(r_smp_backend, true);
        Dvar_SetBool(useFastFile, false);
        Dvar_SetBool(smpAllowed, false);
        DeviceTest::TearDown();
    }

    // One frame in the frame drivers' order whose clear carries the next
    // sequence number.
    void Frame()
    {
        R_BeginFrame();
        R_ClearNextViewCommands();
        R_SetFrameExecStart();
        R_AddCmdSetScreenProjection();
        const float color[4] = {(float)sequence++, 0.0f, 0.0f, 1.0f};
        R_AddCmdClearScreenColor(color);
        R_FinishFrameCommands();
        R_EndFrame(R_FRAME_ALL);
    }

    static void WaitUntil(const std::atomic<bool> &flag, bool value)
    {
        for (int i = 0; i < 5000 && flag.load() != value; ++i)
            Sleep(1);
    }

    const Dvar *smpAllowed = nullptr;
    const Dvar *useFastFile = nullptr;
    int sequence = 0;
};

// The frame jobs of the 10,000-frame run: each record carries the sequence
// number of the frame it belongs to, and a frame may be handed to the back end
// only once every job of it has finished.
const int kRunFrames = 10000;
std::atomic<int> g_jobsAdded[kRunFrames];
std::atomic<int> g_jobsDone[kRunFrames];
std::atomic<int> g_jobsOnWorkers;

void FrameJob(void *record)
{
    int frame = *(const int *)record;
    // A little work, so that the hand-off finds jobs still running.
    if (frame % 3 == 0)
    {
        LARGE_INTEGER now, until;
        QueryPerformanceCounter(&until);
        until.QuadPart += 2000;
        do
            QueryPerformanceCounter(&now);
        while (now.QuadPart < until.QuadPart);
    }
    if (!Sys_IsMainThread())
        ++g_jobsOnWorkers;
    ++g_jobsDone[frame];
}

void CheckFrameJobsDone(int sequence)
{
    if (sequence >= 0 && sequence < kRunFrames && g_jobsDone[sequence].load() != g_jobsAdded[sequence].load())
        ++g_rec.jobsUnfinished;
}

// Ends the test program when a run outlives its time: a hang is a failure
// with a message, never a stuck test.
class Watchdog
{
public:
    explicit Watchdog(DWORD milliseconds) : m_done(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_limit(milliseconds)
    {
        m_thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    }
    ~Watchdog()
    {
        SetEvent(m_done);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        CloseHandle(m_done);
    }
    std::atomic<int> frame{0};

private:
    static DWORD WINAPI Run(void *self)
    {
        Watchdog *dog = (Watchdog *)self;
        if (WaitForSingleObject(dog->m_done, dog->m_limit) == WAIT_TIMEOUT)
        {
            fprintf(stderr, "the hand-off hung at frame %d (handed off %d, jobs on workers %d)\n", dog->frame.load(),
                    g_rec.handedOff.load(), g_jobsOnWorkers.load());
            fflush(stderr);
            ExitProcess(3);
        }
        return 0;
    }
    HANDLE m_done;
    HANDLE m_thread;
    DWORD m_limit;
};

// Turns every worker thread on for the fixture's lifetime (the hand-off
// applies the change at its next frame) and back off afterwards.
class RealWorkers
{
public:
    RealWorkers() { Set(true); }
    ~RealWorkers()
    {
        Set(false);
        Jobs_ApplyWorkerEnables();
        for (int type = JOB_TYPE_FX_SPOT_LIGHT; type < JOB_TYPE_COUNT; ++type)
            Jobs_SetHandler(type, nullptr);
    }

private:
    static void Set(bool on)
    {
        for (int i = 0; i < Jobs_GetWorkerCount(); ++i)
        {
            char name[32];
            snprintf(name, sizeof(name), "r_smp_worker_thread%d", i);
            if (const Dvar *enable = Dvar_FindVar(name))
                Dvar_SetBool(enable, on);
        }
    }
};

TEST_F(HandoffTest, TenThousandFramesRunOneAtATimeOnceEachAndInOrder)
{
    Watchdog watchdog(60000);
    Jobs_StartWorkerThreads();
    ASSERT_GE(Jobs_GetWorkerCount(), 2);
    for (int type = JOB_TYPE_FX_SPOT_LIGHT; type < JOB_TYPE_COUNT; ++type)
        Jobs_SetHandler(type, FrameJob);
    RealWorkers workers;
    for (int i = 0; i < kRunFrames; ++i)
        g_jobsAdded[i] = g_jobsDone[i] = 0;
    g_jobsOnWorkers = 0;
    g_rec.checkJobs = true;

    std::mt19937 random(73);
    int record[JOB_RECORD_MAX_BYTES / 4] = {};
    for (int frame = 0; frame < kRunFrames; ++frame)
    {
        watchdog.frame = frame;
        unsigned roll = random() % 100;
        if (roll < 2)
        {
            R_BeginRemoteScreenUpdate();
            if (roll == 0)
                R_BeginRemoteScreenUpdate();
            Sleep(random() % 2);
            R_EndAllRemoteScreenUpdates();
        }
        // Jobs of the frame queues, which the hand-off waits for.
        record[0] = sequence;
        for (unsigned jobs = random() % 4; jobs > 0; --jobs)
        {
            ++g_jobsAdded[sequence];
            Jobs_AddJob(JOB_TYPE_FX_SPOT_LIGHT + (int)(random() % (JOB_TYPE_COUNT - JOB_TYPE_FX_SPOT_LIGHT)), record);
        }
        g_rec.delayMicros = (random() % 50 == 0) ? 1000 : 0;
        // Now and then a frame runs inline, waiting for its jobs itself.
        Dvar_SetBool(r_smp_backend, random() % 10 != 0);
        Frame();
    }
    R_WaitForBackEnd();
    g_rec.checkJobs = false;
    ExpectNoFaults();
    int inlineOnMain = g_rec.inlineFrames.load() - g_rec.inlineOnBackend.load();
    EXPECT_GT(inlineOnMain, 0);
    EXPECT_EQ(kRunFrames, g_rec.handedOff.load() + inlineOnMain);
    EXPECT_EQ(kRunFrames - 1, g_rec.lastSequence.load());
    // The workers really took jobs, so the hand-off waited for other threads.
    EXPECT_GT(g_jobsOnWorkers.load(), 0);
}

// A frame handed off while the previous one still presents waits in the slot;
// a remote update opened then must not let the loading screen's frames, which
// fill the frame buffers in turn, overwrite it before it runs.
TEST_F(HandoffTest, AFrameWaitingInTheSlotRunsBeforeTheLoadingScreen)
{
    Watchdog watchdog(30000);
    g_rec.holdPresent = true;
    Frame();
    Frame();
    ASSERT_NE(nullptr, r_handoff.handoffFrame.load());
    R_BeginRemoteScreenUpdate();
    g_rec.holdPresent = false;
    WaitUntil(r_handoff.remoteActive, true);
    R_EndAllRemoteScreenUpdates();
    R_WaitForBackEnd();
    ExpectNoFaults();
    EXPECT_EQ(2, g_rec.handedOff.load());
    EXPECT_EQ(1, g_rec.lastSequence.load());
    EXPECT_GT(g_rec.inlineOnBackend.load(), 0);
}

// Frames that the main thread ends while its update is open run inline, also
// before the thread has shown that it entered its loading-screen loop.
TEST_F(HandoffTest, FramesEndedInsideAnOpenUpdateRunInline)
{
    Watchdog watchdog(30000);
    // The main thread draws under the device lock, which keeps the loading
    // screen's frames out of the buffer it records into.
    int locked = R_AcquireDeviceLock();
    R_BeginRemoteScreenUpdate();
    Frame();
    Frame();
    R_EndAllRemoteScreenUpdates();
    if (locked)
        R_ReleaseDeviceLock();
    R_WaitForBackEnd();
    EXPECT_EQ(0, g_rec.handedOff.load());
    EXPECT_EQ(2, g_rec.inlineFrames.load() - g_rec.inlineOnBackend.load());
    EXPECT_FALSE(r_handoff.remoteActive.load());
}

TEST_F(HandoffTest, InlineModePresentsInsideEndFrame)
{
    Dvar_SetBool(r_smp_backend, false);
    Frame();
    EXPECT_EQ(1, g_rec.presents.load());
    EXPECT_EQ(1, g_rec.inlineFrames.load());
    EXPECT_EQ(0, g_rec.inlineOnBackend.load());
    EXPECT_EQ(0, g_rec.handedOff.load());
}

TEST_F(HandoffTest, HandedOffFramesReturnFromEndFrameAtOnce)
{
    Frame();
    R_WaitForBackEnd();
    EXPECT_EQ(1, g_rec.handedOff.load());
    EXPECT_EQ(0, g_rec.inlineFrames.load());
}

TEST_F(HandoffTest, NestedRemoteUpdatesWakeTheThreadOnceAndOnlyTheLastEndWaits)
{
    R_BeginRemoteScreenUpdate();
    R_BeginRemoteScreenUpdate();
    R_BeginRemoteScreenUpdate();
    EXPECT_EQ(3, r_handoff.remoteNesting.load());
    WaitUntil(r_handoff.remoteActive, true);
    ASSERT_TRUE(r_handoff.remoteActive.load());

    R_EndRemoteScreenUpdate();
    R_EndRemoteScreenUpdate();
    EXPECT_TRUE(r_handoff.remoteActive.load());
    EXPECT_EQ(1, r_handoff.remoteNesting.load());
    EXPECT_EQ(1, R_EndAllRemoteScreenUpdates());
    // The last end returned only after the thread had left its loop.
    EXPECT_FALSE(r_handoff.remoteActive.load());
    EXPECT_EQ(0, r_handoff.remoteAck.load());
    R_WaitForBackEnd();
    int drawn = g_rec.inlineOnBackend.load();
    EXPECT_GT(drawn, 0);
    // A second wake-up would have been left in the event for the thread.
    Sleep(20);
    EXPECT_EQ(drawn, g_rec.inlineOnBackend.load());
    EXPECT_FALSE(Sys_IsEventSet(R_EVENT_BACKEND_WORK));
}

// A look-up on the loading screen that needs loaded zones handed over would
// otherwise wait for the main thread, which waits for the loading screen.
TEST_F(HandoffTest, WhileTheLastEndWaitsTheBackendMayHandLoadedZonesOverItself)
{
    EXPECT_FALSE(DB_IsBackendSyncAllowed());
    // The loading screen's first frame waits until the end below lets it.
    g_rec.awaitBackendSync = true;
    R_BeginRemoteScreenUpdate();
    WaitUntil(g_rec.awaitingBackendSync, true);
    ASSERT_TRUE(g_rec.awaitingBackendSync.load());
    R_EndRemoteScreenUpdate();
    EXPECT_EQ(1, g_rec.backendSyncAllowed.load());
    EXPECT_FALSE(DB_IsBackendSyncAllowed());
}

TEST_F(HandoffTest, EndAllRemoteUpdatesGivesTheCountThatBeginUpdatesRestores)
{
    R_BeginRemoteScreenUpdates(2);
    EXPECT_EQ(2, R_EndAllRemoteScreenUpdates());
    EXPECT_EQ(0, r_handoff.remoteNesting.load());
    R_BeginRemoteScreenUpdates(2);
    EXPECT_EQ(2, r_handoff.remoteNesting.load());
    EXPECT_EQ(2, R_EndAllRemoteScreenUpdates());
}

TEST_F(HandoffTest, RemoteUpdatesNeedFastFilesAndAClientThatIsNotActive)
{
    Dvar_SetBool(useFastFile, false);
    R_BeginRemoteScreenUpdate();
    EXPECT_EQ(0, r_handoff.remoteNesting.load());
    Dvar_SetBool(useFastFile, true);
    clientConnectionState = 10;
    R_BeginRemoteScreenUpdate();
    EXPECT_EQ(0, r_handoff.remoteNesting.load());
    clientConnectionState = 0;
}

TEST_F(HandoffTest, AnErrorWhileTheLoadingScreenDrawsEndsTheLoopAndTheThreadWaitsAgain)
{
    g_rec.throwInLoadingScreen = 1;
    R_BeginRemoteScreenUpdate();
    Sleep(20);
    R_EndRemoteScreenUpdate();
    EXPECT_FALSE(r_handoff.remoteActive.load());
    EXPECT_EQ(0, r_handoff.remoteNesting.load());
    // The thread takes frames again.
    Frame();
    R_WaitForBackEnd();
    EXPECT_EQ(1, g_rec.handedOff.load());
    ExpectNoFaults();
}

TEST_F(HandoffTest, TheIdleWaitLetsNoDvarChangeTearAFrame)
{
    g_rec.checkTorn = true;
    g_rec.delayMicros = 1000;
    for (int frame = 0; frame < 1000; ++frame)
    {
        if (frame % 100 == 0)
            g_rec.delayMicros = (frame / 100) % 2 ? 0 : 1000;
        Frame();
        R_WaitForBackEnd();
        Dvar_SetInt(r_clear, frame % 4, DVAR_SOURCE_INTERNAL);
    }
    R_WaitForBackEnd();
    ExpectNoFaults();
    EXPECT_EQ(1000, g_rec.handedOff.load());
}

using HandoffDeathTest = HandoffTest;

TEST_F(HandoffDeathTest, AnErrorInsideAHandedOffFrameEndsTheProcessWithItsText)
{
    EXPECT_EXIT(
        {
            testconsole::SendStdoutToStderr();
            g_rec.throwInFrame = 1;
            Frame();
            Sleep(5000);
        },
        [](int code) { return code != 0; }, "the back end broke inside a frame");
}
} // namespace
