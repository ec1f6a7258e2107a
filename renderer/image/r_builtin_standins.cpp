// What the built-in images take from the renderer world before it exists.
#include "renderer/image/r_builtin_local.h"

#include <string.h>

// Stand-in until the renderer world exists: without a world nothing is outdoors.
void R_BuildOutdoorMask(uint8_t *mask)
{
    memset(mask, 0, R_OUTDOOR_MASK_BYTES);
}

// Stand-in until the renderer world's pixel-cost key table exists: a grey ramp from black to white.
void R_BuildPixelCostRamp(uint8_t *ramp)
{
    for (int i = 0; i < R_PIXEL_COST_RAMP_BYTES / 4; ++i)
    {
        ramp[i * 4 + 0] = (uint8_t)i;
        ramp[i * 4 + 1] = (uint8_t)i;
        ramp[i * 4 + 2] = (uint8_t)i;
        ramp[i * 4 + 3] = 255;
    }
}
