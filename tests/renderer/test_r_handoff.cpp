// The hand-off of finished frames to a real Backend thread, with a recording
// back end in place of the frame's execution: one frame in flight at most,
// every frame once and in order, remote screen updates, the inline frame,
// the idle wait and errors on the Backend thread.
#include "tests/renderer/r_device_test.h"

#include <atomic>
#include <mutex>
#include <random>
#include <stdexcept>

#include "client/client.h"
#include "core/core.h"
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
    std::atomic<int> faults{0};           // overlap, order or torn-frame faults
    std::atomic<int> lastSequence{-1};    // the sequence number of the last handed-off frame
    std::atomic<int> throwInLoadingScreen{0};
    std::atomic<int> throwInFrame{0};
    std::atomic<int> delayMicros{0};
    std::atomic<bool> checkTorn{false};
};
Recording g_rec;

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

void RecordExecuteFrame()
{
    BackEndFrameData *frame = r_handoff.backEndFrame.load();
    if (g_rec.throwInFrame.load())
        Com_Error(ERR_DROP, "%s", "the back end broke inside a frame");
    // A second frame handed off before this one is done, or the front end
    // filling the buffer being executed, is two frames in flight.
    if (r_handoff.handoffFrame.load() || frame == r_handoff.backEndData)
        ++g_rec.faults;
    int sequence = SequenceOf(frame);
    if (sequence >= 0)
    {
        if (sequence != g_rec.lastSequence.load() + 1)
            ++g_rec.faults;
        g_rec.lastSequence.store(sequence);
    }
    int clearBefore = r_clear->current.integer;
    Pause();
    if (SequenceOf(frame) != sequence)
        ++g_rec.faults;
    ++g_rec.handedOff;
    Sys_SignalBackEndDone();
    // The throttle and the present come after the frame is done.
    Pause();
    ++g_rec.presents;
    if (g_rec.checkTorn.load() && r_clear->current.integer != clearBefore)
        ++g_rec.faults;
}

void RecordBeginFrame(BackEndFrameData *)
{
    ++g_rec.inlineFrames;
    if (Sys_IsRenderThread())
    {
        ++g_rec.inlineOnBackend;
        if (g_rec.throwInLoadingScreen.exchange(0))
            Com_Error(ERR_DROP, "%s", "the loading screen broke");
        Sleep(1);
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
        smpAllowed = Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading");
        Dvar_SetBool(smpAllowed, true);
        useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "Load assets from fast files");
        Dvar_SetBool(useFastFile, true);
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
        g_rec.faults = 0;
        g_rec.lastSequence = -1;
        g_rec.throwInFrame = 0;
        g_rec.throwInLoadingScreen = 0;
        g_rec.delayMicros = 0;
        g_rec.checkTorn = false;
        R_SetBackEndFrameFns(&kRecordingFns);
        Start();
        R_InitRenderCommands();
        R_SetRendererRegistered(true);
        Dvar_SetBool(r_smp_backend, true);
        sequence = 0;
    }

    void TearDown() override
    {
        R_EndAllRemoteScreenUpdates();
        R_WaitForBackEnd();
        R_SetBackEndFrameFns(nullptr);
        Dvar_SetBool(r_smp_backend, true);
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

struct JobRecord
{
    int words[32];
};

TEST_F(HandoffTest, TenThousandFramesRunOneAtATimeOnceEachAndInOrder)
{
    Jobs_StartWorkerThreads();
    std::mt19937 random(73);
    JobRecord record = {};
    for (int frame = 0; frame < 10000; ++frame)
    {
        unsigned roll = random() % 100;
        if (roll < 2)
        {
            R_BeginRemoteScreenUpdate();
            if (roll == 0)
                R_BeginRemoteScreenUpdate();
            Sleep(random() % 2);
            R_EndAllRemoteScreenUpdates();
        }
        // Jobs of the frame queues that the hand-off waits for (the scene's
        // queues, whose handlers take any record).
        static const int kTypes[] = {5, 6, 7, 8, 9, 11, 14};
        for (unsigned jobs = random() % 3; jobs > 0; --jobs)
            Jobs_AddJob(kTypes[random() % 7], &record);
        g_rec.delayMicros = (random() % 50 == 0) ? 1000 : 0;
        Frame();
    }
    R_WaitForBackEnd();
    EXPECT_EQ(0, g_rec.faults.load());
    EXPECT_EQ(10000, g_rec.handedOff.load());
    EXPECT_EQ(9999, g_rec.lastSequence.load());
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
    EXPECT_EQ(0, R_EndAllRemoteScreenUpdates() - 1);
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
    EXPECT_EQ(0, g_rec.faults.load());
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
    EXPECT_EQ(0, g_rec.faults.load());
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
