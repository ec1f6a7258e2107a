// The back end's source and command-buffer states when the device is created.
#include "renderer/backend/rb_draw_local.h"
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
    // Nothing is known of the device's constants: the first use of each sends it.
    R_ClearShaderConstantCaches(&gfxCmdBufState);
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
}
