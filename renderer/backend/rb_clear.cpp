// The colour the frame buffer is cleared to, chosen by "r_clear", and the
// screen clear of the render command lists.
#include "renderer/backend/rb_frame.h"

#include <math.h>

#include "core/core.h"
#include "renderer/device/r_dvars.h"

namespace
{
enum RClearMode
{
    R_CLEAR_NEVER = 0,
    R_CLEAR_DEV_ONLY_BLINK = 1,
    R_CLEAR_BLINK = 2,
    R_CLEAR_STEADY = 3,
    R_CLEAR_FOG_COLOR = 4,
};

void R_ColorOfDvar(const Dvar *dvar, float color[4])
{
    for (int i = 0; i < 3; ++i)
        color[i] = dvar->current.color[i] / 255.0f;
    color[3] = 1.0f;
}

uint8_t R_PackComponent(float value)
{
    int byte = (int)floorf(value * 255.0f + 0.5f);
    return (uint8_t)(byte < 0 ? 0 : byte > 255 ? 255 : byte);
}
} // namespace

bool R_GetClearColor(float color[4])
{
    int mode = r_clear->current.integer;
    if (mode == R_CLEAR_DEV_ONLY_BLINK && Dvar_GetInt("developer") == 0)
        mode = R_CLEAR_NEVER;
    if (mode == R_CLEAR_FOG_COLOR)
    {
        float fog[3];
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
        R_ColorOfDvar((Sys_Milliseconds() & 512) ? r_clearColor2 : r_clearColor, color);
        return true;
    }
}

D3DCOLOR R_PackColor(const float color[4])
{
    return D3DCOLOR_ARGB(R_PackComponent(color[3]), R_PackComponent(color[0]), R_PackComponent(color[1]),
                         R_PackComponent(color[2]));
}

void R_ClearScreenInternal(DWORD whichToClear, const float color[4], float depth, int stencil)
{
    if (r_logFile->current.integer)
    {
        RB_LogPrint("---------- R_ClearScreenInternal\n");
        if (whichToClear & D3DCLEAR_TARGET)
            RB_LogPrint(va("---------- (*) color %g %g %g %g\n", color[0], color[1], color[2], color[3]));
        if (whichToClear & D3DCLEAR_ZBUFFER)
            RB_LogPrint(va("---------- (*) depth %g\n", depth));
        if (whichToClear & D3DCLEAR_STENCIL)
            RB_LogPrint(va("---------- (*) stencil %i\n", stencil));
        RB_LogPrint("device->Clear( 0, 0, whichToClear, color, depth, stencil )\n");
    }
    r_dx.device->Clear(0, nullptr, whichToClear, R_PackColor(color), depth, (DWORD)stencil);
}

// While the pixel-cost display shows its colours, the colour buffer holds
// them and is not cleared.
void RB_ClearScreenCmd(const void **cursor)
{
    const GfxCmdClearScreen *cmd = (const GfxCmdClearScreen *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;

    RB_EndTessSurfaceIfPending();
    int which = cmd->whichToClear;
    if (r_showPixelCost->current.integer > 2)
    {
        if (which == R_CLEAR_COLOR_BIT)
            return;
        which &= ~R_CLEAR_COLOR_BIT;
    }
    DWORD flags = 0;
    if (which & R_CLEAR_COLOR_BIT)
        flags |= D3DCLEAR_TARGET;
    if (which & R_CLEAR_DEPTH_BIT)
        flags |= D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    if (flags)
        R_ClearScreenInternal(flags, cmd->color, cmd->depth, cmd->stencil);
}

void RB_ProjectionCmd(const void **cursor)
{
    const GfxCmdProjection *cmd = (const GfxCmdProjection *)*cursor;
    *cursor = (const uint8_t *)*cursor + cmd->header.byteCount;

    RB_EndTessSurfaceIfPending();
    if (cmd->mode == R_PROJECTION_2D)
        R_Set2D();
    else
        R_Set3D();
}
