// What the built-in images ask of the renderer world: its outdoor mask and
// its pixel-cost colour ramp.
#pragma once

#include <stdint.h>

enum
{
    R_OUTDOOR_MASK_SIDE = 512,
    R_OUTDOOR_MASK_BYTES = R_OUTDOOR_MASK_SIDE * R_OUTDOOR_MASK_SIDE,
    R_PIXEL_COST_RAMP_BYTES = 1024,   // 256 texels of blue, green, red, 255
};

void R_BuildOutdoorMask(uint8_t *mask);
void R_BuildPixelCostRamp(uint8_t *ramp);
