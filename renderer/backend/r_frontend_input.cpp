// The front end's code-constant input: what the renderer dvars put into the
// shaders' constants, kept on the main thread and copied into each scene
// view's constant block.
#include "renderer/r_local.h"

#include "renderer/device/r_dvars.h"

#include <string.h>

GfxCmdBufInput gfxFrontEndCmdBufInput;

void R_SetFrontEndCodeConstant(int index, float x, float y, float z, float w)
{
    if (index < 0 || index >= R_CODE_CONSTANT_INPUT_COUNT)
        return;
    float *c = gfxFrontEndCmdBufInput.consts[index];
    c[0] = x;
    c[1] = y;
    c[2] = z;
    c[3] = w;
}

void R_InitCodeConstants()
{
    // A restarted renderer keeps nothing of the previous start's constants.
    memset(&gfxFrontEndCmdBufInput, 0, sizeof(gfxFrontEndCmdBufInput));
    // The frame start sets the feather only when its dvar changes; a new
    // dvar is not marked changed, so the start gives it its value.
    if (r_outdoorFeather)
    {
        const float feather = r_outdoorFeather->current.value;
        R_SetFrontEndCodeConstant(CONST_SRC_CODE_OUTDOOR_FEATHER_PARMS, feather, feather, feather, feather);
    }
    // Stand-in: the code sampler table, until the scene code fills it.
}
