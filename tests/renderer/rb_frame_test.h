// A back end on the recording device: a started renderer, the Backend
// thread's events, and frames whose command lists the tests write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "renderer/backend/rb_frame.h"
#include "renderer/device/r_dvars.h"
#include "tests/renderer/r_device_test.h"
#include "tests/support/test_errors.h"

namespace rbframetest
{
// A command list as the front end's writers leave it.
class CmdList
{
public:
    template <typename T> void Add(const T &cmd)
    {
        const uint8_t *at = (const uint8_t *)&cmd;
        bytes_.insert(bytes_.end(), at, at + sizeof(T));
    }
    void Clear(int which, float r, float g, float b, float a)
    {
        GfxCmdClearScreen cmd = {};
        cmd.header = {RC_CLEAR_SCREEN, sizeof(cmd)};
        cmd.whichToClear = (uint8_t)which;
        cmd.depth = 1.0f;
        cmd.color[0] = r;
        cmd.color[1] = g;
        cmd.color[2] = b;
        cmd.color[3] = a;
        Add(cmd);
    }
    void Projection(int mode)
    {
        GfxCmdProjection cmd = {{RC_PROJECTION, sizeof(cmd)}, mode};
        Add(cmd);
    }
    uint8_t *End()
    {
        Add(RenderCmdHeader{RC_END_OF_LIST, 4});
        return bytes_.data();
    }

private:
    std::vector<uint8_t> bytes_;
};

class BackEndFrameTest : public rdevicetest::DeviceTest
{
protected:
    void SetUp() override
    {
        // The Backend thread's events are made by its starter.
        if (!Sys_GetEventHandle(EVENT_DEVICE_USABLE))
        {
            ASSERT_TRUE(Sys_SpawnRenderThread([](unsigned) {}));
        }
        DeviceTest::SetUp();
        Start();
        Sys_SetEvent(EVENT_DEVICE_USABLE);
        rb_frame = RBackEndFrameGlobals{};
        frame.reset(new BackEndFrameData());
        frame->frameFlags = R_FRAME_ALL;
        Dvar_ClearModified(r_gamma);
        Dvar_ClearModified(r_ignorehwgamma);
    }

    void TearDown() override
    {
        frame.reset();
        DeviceTest::TearDown();
    }

    // The inline frame's steps, on this thread, with the device lock.
    void RunFrame()
    {
        int locked = R_AcquireDeviceLock();
        RB_BeginFrame(frame.get());
        RB_Draw3DViews();
        RB_EndFrame();
        if (locked)
            R_ReleaseDeviceLock();
    }

public:
    // The calls logged since the last ClearCalls that begin with one of the
    // prefixes, in order.
    static std::vector<std::string> CallsOf(const std::vector<std::string> &prefixes)
    {
        std::vector<std::string> kept;
        for (const std::string &call : faked3d::Calls())
        {
            for (const std::string &prefix : prefixes)
            {
                if (call.compare(0, prefix.size(), prefix) == 0)
                {
                    kept.push_back(call);
                    break;
                }
            }
        }
        return kept;
    }

protected:
    std::unique_ptr<BackEndFrameData> frame;
    CmdList cmds;
};
} // namespace rbframetest
