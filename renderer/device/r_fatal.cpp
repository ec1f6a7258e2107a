// Start-up failures the program cannot continue from: the banner on "gfx",
// the reason, then the DirectX error box, which ends the process.
#include "renderer/r_local.h"

#include <dxerr9.h>

#include "core/core.h"

const char *R_ErrorDescription(HRESULT hr)
{
    return DXGetErrorString9A(hr);
}

void R_FatalInitError(const char *text)
{
    Com_Printf(CON_CHANNEL_GFX,
               "********** DirectX returned an unrecoverable error code during initialization  **********\n");
    Com_Printf(CON_CHANNEL_GFX,
               "********** Initialization also happens while playing if DirectX loses a device **********\n");
    Com_Printf(CON_CHANNEL_GFX,
               "********** Consult the readme for how to continue from this problem            **********\n");
    Com_Printf(CON_CHANNEL_GFX, "\n%s\n", text);
    Sys_DirectXErrorBox();
}

void R_FatalLockError(HRESULT hr)
{
    Com_Printf(CON_CHANNEL_GFX,
               "********** DirectX failed a call to lock a vertex buffer or an index buffer **********\n");
    Com_Printf(CON_CHANNEL_GFX, "********** error information:  %s\n", R_ErrorDescription(hr));
    Sys_DirectXErrorBox();
}
