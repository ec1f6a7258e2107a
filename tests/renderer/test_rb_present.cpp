// The present on the recording device with a scripted cooperative level:
// the Backend thread waits in the present until the main thread's device
// test has recovered the device, the main thread's own present tests the
// device itself, the main thread's wait for an idle back end tests the
// device for a present that waits, and the GPU throttle polls the previous
// frame's fence.
#include "tests/renderer/rb_frame_test.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <thread>

#include "sound/sound.h"

namespace
{
using rbframetest::BackEndFrameTest;
using rdevicetest::DeviceTest;

const std::string kLost = " -> 0x88760868";       // D3DERR_DEVICELOST
const std::string kNotReset = " -> 0x88760869";   // D3DERR_DEVICENOTRESET

// While the device is lost, each device test keeps the window answering by
// taking one event and dropping it; what the event carried (a console line's
// text) goes back to its allocator with it.
int g_freedEventData;

TEST_F(BackEndFrameTest, TheBackendThreadWaitsInThePresentUntilTheMainThreadHasRecoveredTheDevice)
{
    g_freedEventData = 0;
    SysEventHooks hooks = {};
    hooks.freeEventData = [](void *data)
    {
        ++g_freedEventData;
        free(data);
    };
    Sys_SetEventHooks(&hooks);
    Sys_DiscardPendingEvents();
    char *line = static_cast<char *>(malloc(5));
    memcpy(line, "echo", 5);
    Sys_QueEvent(0, SE_CONSOLE, 0, 0, 5, line);

    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICELOST;
    std::atomic<int> presents{0};
    auto present = [&] {
        int locked = R_AcquireDeviceLock();
        RB_PresentFrame();
        ++presents;
        if (locked)
            R_ReleaseDeviceLock();
    };
    std::thread backEnd(present);
    while (Sys_IsEventSet(EVENT_DEVICE_USABLE))
        std::this_thread::yield();

    // Lost: the device test waits for the back end to give the device up.
    RB_CheckDevice();
    EXPECT_TRUE(rb_frame.deviceReleased);
    EXPECT_TRUE(SND_IsPausedForLostDevice());
    EXPECT_EQ(0, faked3d::LiveDefaultPoolObjects());
    RB_CheckDevice();   // still lost: nothing more is released
    EXPECT_FALSE(Sys_IsEventSet(EVENT_DEVICE_USABLE));
    EXPECT_EQ(1, g_freedEventData);
    Sys_SetEventHooks(nullptr);

    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICENOTRESET;
    RB_CheckDevice();
    EXPECT_FALSE(rb_frame.deviceReleased);
    EXPECT_FALSE(Sys_IsEventSet(EVENT_DEVICE_USABLE));
    EXPECT_EQ(0, presents.load());

    RB_CheckDevice();   // the reset left the device usable
    backEnd.join();
    EXPECT_EQ(1, presents.load());
    EXPECT_FALSE(SND_IsPausedForLostDevice());

    std::thread nextFrame(present);
    nextFrame.join();
    EXPECT_EQ((std::vector<std::string>{"Present" + kLost, "TestCooperativeLevel" + kLost,
                                        "TestCooperativeLevel" + kLost, "TestCooperativeLevel" + kNotReset, "Reset",
                                        "TestCooperativeLevel", "Issue 8 flags=0x1", "Present",
                                        "Issue 8 flags=0x1"}),
              CallsOf({"Present", "TestCooperativeLevel", "Reset", "Issue 8"}));
}

// The renderer on the recording device with the real Backend thread running
// its own back end.
class ThreadedPresentTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // One Backend thread for the whole program: another suite of the
        // program may have started it already.
        void *backEnd = Sys_GetThreadHandle(THREAD_BACKEND);
        if (!backEnd || WaitForSingleObject(backEnd, 0) != WAIT_TIMEOUT)
        {
            ASSERT_TRUE(Sys_SpawnRenderThread(RB_BackendThread));
        }
        Sys_SetEvent(EVENT_DEVICE_USABLE);
        R_SetBackEndFrameFns(nullptr);
        Start();
        R_InitRenderCommands();
        R_SetRendererRegistered(true);
        Dvar_SetBool(r_smp_backend, true);
        smpAllowed = Dvar_RegisterBool("sys_smp_allowed", true, DVAR_WRITE_PROTECTED, "Allow multi-threading");
        Dvar_SetBool(smpAllowed, true);
    }

    void TearDown() override
    {
        R_WaitForBackEnd();
        Dvar_SetBool(smpAllowed, false);
        DeviceTest::TearDown();
    }

    const Dvar *smpAllowed = nullptr;
};

TEST_F(ThreadedPresentTest, TheIdleWaitTestsTheDeviceWhileTheBackendThreadsPresentWaitsForIt)
{
    faked3d::GetScript().presentResults = {D3DERR_DEVICELOST};
    faked3d::GetScript().cooperativeLevel = D3DERR_DEVICENOTRESET;
    R_BeginFrame();
    R_SetFrameExecStart();
    R_AddCmdSetScreenProjection();
    R_AddCmdClearScreen();
    R_FinishFrameCommands();
    R_EndFrame(R_FRAME_ALL);

    // Only the main thread's device test lets the present go on; should the
    // wait not run it, the watchdog does what it would have, and says so.
    std::atomic<bool> waited{false};
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 10000 && !waited.load(); ++i)
            Sleep(1);
        if (!waited.load())
        {
            rescued = true;
            Sys_SetEvent(EVENT_DEVICE_USABLE);
        }
    });
    R_WaitForBackEnd();
    waited = true;
    watchdog.join();
    EXPECT_FALSE(rescued.load());
    EXPECT_TRUE(Sys_IsEventSet(EVENT_DEVICE_USABLE));
    EXPECT_FALSE(rb_frame.deviceReleased);
    EXPECT_EQ(
        (std::vector<std::string>{"Present" + kLost, "TestCooperativeLevel" + kNotReset, "Reset", "TestCooperativeLevel"}),
        BackEndFrameTest::CallsOf({"Present", "TestCooperativeLevel", "Reset"}));
}

TEST_F(BackEndFrameTest, ThePresentOnTheMainThreadTestsTheDeviceUntilItIsUsable)
{
    faked3d::GetScript().presentResults = {D3DERR_DEVICELOST};
    faked3d::FailNext("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    int locked = R_AcquireDeviceLock();
    RB_PresentFrame();
    EXPECT_EQ(locked, R_ReleaseDeviceLock());   // taken back
    EXPECT_TRUE(Sys_IsEventSet(EVENT_DEVICE_USABLE));
    EXPECT_EQ((std::vector<std::string>{"Present" + kLost, "TestCooperativeLevel" + kNotReset, "Reset",
                                        "TestCooperativeLevel", "Issue 8 flags=0x1"}),
              CallsOf({"Present", "TestCooperativeLevel", "Reset", "Issue 8"}));
}

TEST_F(BackEndFrameTest, TheThrottlePollsThePreviousFramesFenceUntilTheGpuHasPassedIt)
{
    struct Case
    {
        const char *what;
        bool fenced;
        int pendingPolls;
        HRESULT answer;
        int polls;
    } cases[] = {
        {"no fence in the slot", false, 0, S_OK, 0},
        {"passed at once", true, 0, S_OK, 1},
        {"passed at the fourth poll", true, 3, S_OK, 4},
        {"device lost", true, 0, D3DERR_DEVICELOST, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        rb_frame.backEndFrameCount = 1;
        for (IDirect3DQuery9 *&fence : r_dx.frameFences)
            fence = nullptr;
        if (c.fenced)
            RB_IssueFence(&r_dx.frameFences[1 % RB_FenceSlotCount()]);
        rb_frame.backEndFrameCount = 2;
        faked3d::GetScript().queryPendingPolls = c.pendingPolls;
        faked3d::GetScript().queryGetData = c.answer;
        faked3d::ClearCalls();
        RB_WaitForPreviousFrameFence();
        EXPECT_EQ(c.polls, faked3d::CountCalls("GetData 8"));
    }
    faked3d::GetScript().queryGetData = S_OK;
}

TEST_F(BackEndFrameTest, TheThrottleGivesTheDeviceUpBetweenItsPolls)
{
    // The back end holds the device lock while it waits for a fence the GPU
    // has not passed; the main thread can still take the lock, and only what
    // it does then lets the fence pass.
    rb_frame.backEndFrameCount = 1;
    RB_IssueFence(&r_dx.frameFences[1 % RB_FenceSlotCount()]);
    rb_frame.backEndFrameCount = 2;
    faked3d::GetScript().queryGetData = S_FALSE;
    faked3d::ClearCalls();
    std::atomic<bool> returned{false};
    std::thread backEnd([&] {
        int locked = R_AcquireDeviceLock();
        RB_WaitForPreviousFrameFence();
        returned = true;
        if (locked)
            R_ReleaseDeviceLock();
    });
    // Taken between polls: the call log is only written under the lock.
    int polls = 0;
    while (polls < 3)
    {
        ASSERT_EQ(1, R_AcquireDeviceLock());
        polls = faked3d::CountCalls("GetData 8");
        if (polls >= 3)
            faked3d::GetScript().queryGetData = S_OK;
        R_ReleaseDeviceLock();
        std::this_thread::yield();
    }
    backEnd.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(polls + 1, faked3d::CountCalls("GetData 8"));
}

TEST_F(BackEndFrameTest, WithHardwareGammaIgnoredAGammaChangeOnlyClearsItsFlags)
{
    ASSERT_TRUE(vidConfig.deviceSupportsGamma);
    Dvar_SetBool(r_ignorehwgamma, true);
    Dvar_SetFloat(r_gamma, 1.4f, DVAR_SOURCE_INTERNAL);
    RB_SwapBuffers();
    EXPECT_EQ(0, faked3d::CountCalls("SetGammaRamp"));
    EXPECT_FALSE(r_gamma->modified);
    EXPECT_FALSE(r_ignorehwgamma->modified);
    Dvar_SetBool(r_ignorehwgamma, false);
    Dvar_SetFloat(r_gamma, 1.0f, DVAR_SOURCE_INTERNAL);
    Dvar_ClearModified(r_gamma);
    Dvar_ClearModified(r_ignorehwgamma);
}
} // namespace
