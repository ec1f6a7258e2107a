// The back end's command-buffer state when the device is created.
#include "renderer/backend/rb_state_local.h"

void R_InitCmdBufState()
{
    // Stand-in: the source state's code-constant defaults, until the shader arguments exist.
    gfxCmdBufState.prim.device = r_dx.device;
    R_SetTextureFilterTable();
    R_InitStateCache();
    R_SetRenderTargetSize(&gfxCmdBufSourceState, R_RENDERTARGET_FRAME_BUFFER);
    R_SetRenderTarget(&gfxCmdBufSourceState, &gfxCmdBufState, R_RENDERTARGET_FRAME_BUFFER);
}
