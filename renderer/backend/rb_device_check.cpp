// The device test that drives lost-device recovery: what depends on the
// device goes when it is lost, the device is reset once it can be, and the
// front end may hand frames off again once it tests usable.
#include "renderer/backend/rb_frame.h"

#include <windows.h>

#include "core/core.h"
#include "party/party.h"
#include "sound/sound.h"

namespace
{
void RB_ReleaseDeviceOnce()
{
    if (rb_frame.deviceReleased)
        return;
    R_ReleaseLostDevice();
    R_ReleaseDeviceResources();
    rb_frame.deviceReleased = true;
}
} // namespace

void RB_CheckDevice()
{
    int locked = R_AcquireDeviceLock();
    HRESULT hr = r_dx.device->TestCooperativeLevel();
    switch (hr)
    {
    case D3DERR_DEVICELOST:
    {
        RB_ReleaseDeviceOnce();
        SND_PauseForLostDevice(true);
        Live_FrameIfDue();
        Sys_PumpAndDropEvent();
        // A window closed while the device is lost must still quit: the
        // waits for a usable device end so that the queued "quit" runs.
        if (Sys_WasMainWindowClosed())
            Sys_SetEvent(R_EVENT_DEVICE_USABLE);
        Sleep(5);
        break;
    }
    case D3DERR_DEVICENOTRESET:
        RB_ReleaseDeviceOnce();
        if (R_RecoverLostDevice())
            rb_frame.deviceReleased = false;
        break;
    case D3D_OK:
        Sys_SetEvent(R_EVENT_DEVICE_USABLE);
        if (rb_frame.lastDeviceResult != D3D_OK)
            SND_PauseForLostDevice(false);
        break;
    default:
        if (locked)
            R_ReleaseDeviceLock();
        Com_Error(ERR_FATAL, "Direct3DDevice9::Present failed: %s\n", R_ErrorDescription(hr));
    }
    rb_frame.lastDeviceResult = hr;
    if (locked)
        R_ReleaseDeviceLock();
}
