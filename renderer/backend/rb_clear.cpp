// The colour the frame buffer is cleared to, chosen by "r_clear", and the
// screen clear of the render command lists.
#include "renderer/backend/rb_frame.h"

#include "core/core.h"
#include "renderer/backend/rb_draw_local.h"
#include "renderer/device/r_dvars.h"

namespace
{
// Values of r_clear. R_GetClearColor resolves them, so callers see only a colour and a yes or no.
enum RClearMode
{
    R_CLEAR_NEVER = 0,
    R_CLEAR_DEV_ONLY_BLINK = 1,
    R_CLEAR_BLINK = 2,
    R_CLEAR_STEADY = 3,
    R_CLEAR_FOG_COLOR = 4,
};

// Scales the dvar's components by 1/255, so 51 becomes 0.2, and forces alpha to 1.
void R_ColorOfDvar(const Dvar *dvar, float color[4])
{
    for (int i = 0; i < 3; ++i)
        color[i] = dvar->current.color[i] / 255.0f;
    color[3] = 1.0f;
}

} // namespace

// Returns whether to clear. The colour is written on every path, as zeros when the answer is
// false.
bool R_GetClearColor(float color[4])
{
    int mode = r_clear->current.integer;
    if (mode == R_CLEAR_DEV_ONLY_BLINK && Dvar_GetInt("developer") == 0)
        mode = R_CLEAR_NEVER;
    if (mode == R_CLEAR_FOG_COLOR)
    {
        float fog[3];
        // Without fog the mode stays R_CLEAR_FOG_COLOR and falls to the default case below.
        if (R_GetFrameFog(fog))
        {
            color[0] = fog[0];
            color[1] = fog[1];
            color[2] = fog[2];
            color[3] = 1.0f;
            return true;
        }
    }
    switch (mode)
    {
    case R_CLEAR_NEVER:
        color[0] = color[1] = color[2] = color[3] = 0.0f;
        return false;
    case R_CLEAR_STEADY:
        R_ColorOfDvar(r_clearColor, color);
        return true;
    default:   // the blinks, and fog colour without fog
        // Bit 512 of the millisecond clock flips every 512 ms: 600 picks r_clearColor2, 1100 picks
        // r_clearColor.
        R_ColorOfDvar((Sys_Milliseconds() & 512) ? r_clearColor2 : r_clearColor, color);
        return true;
    }
}

// While the pixel-cost display shows its colours, the colour buffer holds
// them and is not cleared.
void RB_ClearScreenCmd(const void **cursor)
{
    // The cursor moves past the command first, so the early return below still leaves it on the
    // next one.
    const GfxCmdClearScreen *cmd = (const GfxCmdClearScreen *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;

    RB_EndTessSurfaceIfPending();
    int which = cmd->whichToClear;
    if (rb_pixelCost.mode > 2)
    {
        if (which == R_CLEAR_COLOR_BIT)
            return;
        which &= ~R_CLEAR_COLOR_BIT;
    }
    DWORD flags = 0;
    if (which & R_CLEAR_COLOR_BIT)
        flags |= D3DCLEAR_TARGET;
    // One depth bit clears both depth and stencil.
    if (which & R_CLEAR_DEPTH_BIT)
        flags |= D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (flags)
        R_ClearScreenInternal(&gfxCmdBufState, flags, cmd->color, cmd->depth, cmd->stencil);
}

void RB_ProjectionCmd(const void **cursor)
{
    const GfxCmdProjection *cmd = (const GfxCmdProjection *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;

    // Vertices still pending were batched under the old projection and must be drawn before it
    // changes.
    RB_EndTessSurfaceIfPending();
    if (cmd->mode == R_PROJECTION_2D)
        R_Set2D(&gfxCmdBufSourceState);
    else
        R_Set3D(&gfxCmdBufSourceState);
}
