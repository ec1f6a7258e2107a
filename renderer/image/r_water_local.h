// What the water image job's tests and benchmark reach past the public calls.
#pragma once

#include <stdint.h>

#include "renderer/image/r_water_image.h"

enum
{
    R_WATER_SINE_COUNT = 1024,
};

// Entry i is sin(i x 360 / 1024 degrees).
extern float r_waterSine[R_WATER_SINE_COUNT];

// Steps 1 to 3 of the job: animates the spectrum at the record's time,
// transforms it and packs the magnitudes into N x M bytes. The grid must be
// valid (R_IsValidWaterGrid).
void R_WaterBuildPixels(const GfxWater *water, uint8_t *pixels);
