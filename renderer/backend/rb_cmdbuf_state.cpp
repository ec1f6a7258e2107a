// The back end's command-buffer state when the device is created.
#include "renderer/backend/rb_state_local.h"

#include <string.h>

void R_InitCmdBufState()
{
    // A default input provides no constant: every one starts unwritten.
    memset(&gfxDefaultCmdBufInput, 0, sizeof(gfxDefaultCmdBufInput));
    R_InitSourceState();
    gfxCmdBufState.prim.device = r_dx.device;
    R_SetTextureFilterTable();
    R_InitStateCache();
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
}
