// Water images: a water surface's wave spectrum, animated each frame into an
// 8-bit height texture by a worker job, and reduced by "r_picmip_water" when
// it is loaded.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct GfxImage;

struct GfxComplex
{
    float real;
    float imag;
};
static_assert(sizeof(GfxComplex) == 8, "GfxComplex layout");

// The water record, owned by the renderer world; zones store it in this
// layout, which a material's water definition shares.
struct GfxWater
{
    float time;          // seconds: the frame time of the last update
    GfxComplex *h0;      // initial spectrum, N x M
    float *omega;        // angular frequency of each cell, radians per second
    int M;               // grid height
    int N;               // grid width
    float horizontalLength;
    float verticalLength;
    float gravity;
    float windSpeed;
    float windDirection[2];
    float amplitude;
    float codeConstant[4];
    GfxImage *image;
};
static_assert(sizeof(GfxWater) == 68 && offsetof(GfxWater, M) == 12 && offsetof(GfxWater, N) == 16 &&
                  offsetof(GfxWater, image) == 64,
              "GfxWater layout");

enum
{
    R_WATER_MAX_SIDE = 64,
    R_WATER_MAX_CELLS = R_WATER_MAX_SIDE * R_WATER_MAX_SIDE,
};

// A grid the job can animate: square, a power of two, at most 64 x 64. A
// water record read from a zone or a material file with any other grid is
// refused, since the job's shared work buffers hold 64 x 64 cells.
bool R_IsValidWaterGrid(int N, int M);

// Reduces a spectrum just read from a zone by "r_picmip_water" (none in a
// process without the renderer's dvars), keeping every 2^p-th row and column
// down to 4 x 4, so the grid matches the water image the zone's load made at
// the reduced size. A grid the job cannot animate is refused with a message
// and left as 0 x 0, which no job uploads.
void R_ApplyWaterPicmip(GfxWater *water);

// The one place that queues a water image job for the record.
void R_QueueWaterImageJob(GfxWater *water);
