// The small complex Fourier transform of the water image jobs: 2^n points,
// n at most 8, in place, with the exponent's sign positive (an unscaled
// inverse transform).
#pragma once

#include "renderer/image/r_water_image.h"

enum
{
    R_FFT_MAX_LOG2 = 8,
    R_FFT_TABLE_SIZE = 1 << R_FFT_MAX_LOG2,
};

void R_FFTInitTables();
void R_FFT(GfxComplex *values, int log2Count);
