// A lost device on the fake: the release before the reset, with its wait that
// gives the device lock up, and the recovery that rebuilds every object.
#include "tests/renderer/r_device_test.h"

#include "renderer/material/r_material_local.h"

#include <atomic>
#include <thread>

namespace
{
using rdevicetest::DeviceTest;
using rdevicetest::FirstMissingInOrder;

class LostDeviceTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        // The device-usable event is made by the Backend thread's starter.
        if (!Sys_GetEventHandle(EVENT_DEVICE_USABLE))
        {
            ASSERT_TRUE(Sys_SpawnRenderThread([](unsigned) {}));
        }
        DeviceTest::SetUp();
    }

    // What the back end does on a lost device before it tries to recover.
    void LoseDevice()
    {
        R_ReleaseLostDevice();
        R_ReleaseDeviceResources();
        testconsole::g_console.clear();
        faked3d::ClearCalls();
    }
};

const std::vector<std::string> kReleaseLines = {
    " - R_Cinematic_BeginLostDevice()...",
    "DB_BeginRecoverLostDevice()...",
    "R_ResetModelLighting()...",
    "R_ReleaseAllModels()...",
    "R_ReleaseLostImages()...",
    "Material_ReleaseAll()...",
    "R_ReleaseWorld()...",
};

const std::vector<std::string> kRecoverLines = {
    "Recovering lost device...",
    "R_ResetDevice()...",
    "R_ReloadWorld()...",
    "Material_ReloadAll()...",
    "R_ReloadLostImages()...",
    "R_OptimizeAllModels()...",
    "DB_EndRecoverLostDevice()...",
    "R_Cinematic_EndLostDevice()...",
    "R_AbortRenderCommands()...",
    "R_PushRemoteScreenUpdate()...",
    "Finished recovering lost device.",
};

TEST_F(LostDeviceTest, ReleasePrintsItsStepsInOrder)
{
    Start();
    R_ReleaseLostDevice();
    EXPECT_EQ(kReleaseLines, rdevicetest::ConsoleLines());
}

// The thread that checks the device holds the lock; the Backend thread must
// get it to notice the loss and clear the device-usable event.
TEST_F(LostDeviceTest, ReleaseGivesTheDeviceLockUpUntilTheDeviceIsNoLongerUsable)
{
    Sys_SetEvent(EVENT_DEVICE_USABLE);
    ASSERT_EQ(1, R_AcquireDeviceLock());
    std::atomic<bool> backEndHadTheLock{false};
    std::thread backEnd([&] {
        int taken = R_AcquireDeviceLock();
        backEndHadTheLock = taken == 1;
        Sys_ResetEvent(EVENT_DEVICE_USABLE);
        if (taken)
            R_ReleaseDeviceLock();
    });
    R_ReleaseLostDevice();
    backEnd.join();
    EXPECT_TRUE(backEndHadTheLock);
    EXPECT_EQ(1, R_ReleaseDeviceLock());   // taken back before the release went on
}

TEST_F(LostDeviceTest, ReleaseWithoutTheLockDoesNotTakeIt)
{
    R_ReleaseLostDevice();
    EXPECT_EQ(0, R_ReleaseDeviceLock());
}

TEST_F(LostDeviceTest, RecoveryFailsWhileResetFailsAndThenRebuildsEveryDefaultPoolObject)
{
    Start();
    int live = faked3d::LiveObjects();
    int defaultPool = faked3d::LiveDefaultPoolObjects();
    ASSERT_GT(defaultPool, 0);
    LoseDevice();
    EXPECT_EQ(0, faked3d::LiveDefaultPoolObjects());

    faked3d::GetScript().resetResults = {D3DERR_DEVICELOST};
    EXPECT_FALSE(R_RecoverLostDevice());
    EXPECT_EQ(std::vector<std::string>(kRecoverLines.begin(), kRecoverLines.begin() + 2),
              rdevicetest::ConsoleLines());
    EXPECT_EQ(0, faked3d::LiveDefaultPoolObjects());

    testconsole::g_console.clear();
    EXPECT_TRUE(R_RecoverLostDevice());
    EXPECT_EQ("", FirstMissingInOrder(kRecoverLines));
    EXPECT_EQ(defaultPool, faked3d::LiveDefaultPoolObjects());
    EXPECT_EQ(live, faked3d::LiveObjects());
    EXPECT_NE(nullptr, r_dx.eventQuery);
    EXPECT_NE(nullptr, r_dx.windows[0].swapChain);
}

TEST_F(LostDeviceTest, ResetKeepsTheWindowAndTheSettingsInUse)
{
    Start();
    LoseDevice();
    ASSERT_TRUE(R_ResetDevice());
    D3DPRESENT_PARAMETERS params = faked3d::LastPresentParameters();
    EXPECT_EQ(640u, params.BackBufferWidth);
    EXPECT_EQ(480u, params.BackBufferHeight);
    EXPECT_TRUE(params.Windowed);
    EXPECT_EQ(r_dx.windows[0].hwnd, params.hDeviceWindow);
    EXPECT_EQ(0, r_windowParams.x);
    EXPECT_EQ(0, r_windowParams.y);
}

// Reset gives the device's shader constants back unset, so the first draws
// after it send every code constant again, even one whose argument word and
// version are both 0 (code constant 0, its version restarted with the source).
TEST_F(LostDeviceTest, TheFirstDrawsAfterAResetSendEveryCodeConstantAgain)
{
    Start();
    LoseDevice();
    ASSERT_TRUE(R_RecoverLostDevice());
    faked3d::ClearCalls();

    MaterialShaderArgument vertexArg = {};
    vertexArg.type = MTL_ARG_CODE_VERTEX_CONST;
    MaterialShaderArgument pixelArg = {};
    pixelArg.type = MTL_ARG_CODE_PIXEL_CONST;
    ASSERT_EQ(0u, vertexArg.u.codeSampler);
    ASSERT_EQ(0, gfxCmdBufSourceState.constVersions[0]);
    R_SetVertexCodeConstant({&gfxCmdBufSourceState, &gfxCmdBufState}, &vertexArg);
    R_SetPassPixelArguments(&gfxCmdBufSourceState, &gfxCmdBufState, 1, &pixelArg);
    EXPECT_EQ(1, faked3d::CountCalls("SetVertexShaderConstantF"));
    EXPECT_EQ(1, faked3d::CountCalls("SetPixelShaderConstantF"));
}

class LostDeviceDeathTest : public LostDeviceTest
{
};

TEST_F(LostDeviceDeathTest, ResourcesThatCannotBeRebuiltAfterTheResetAreFatal)
{
    EXPECT_EXIT(
        {
            testconsole::SendStdoutToStderr();
            Sys_SetConsoleCapture(nullptr);
            Start();
            LoseDevice();
            faked3d::FailNext("CreateQuery", D3DERR_NOTAVAILABLE);
            R_RecoverLostDevice();
        },
        [](int code) { return code != 0; },
        "Consult the readme for how to continue from this problem +\\*+\\s+"
        "Couldn't reinitialize after a lost Direct3D device");
}
} // namespace
