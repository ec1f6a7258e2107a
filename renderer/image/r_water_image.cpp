// The water image job: animate the spectrum with the sine table, transform
// it with the small inverse Fourier transform, pack the magnitudes into bytes
// and upload them with their box-filtered mip chain.
#include "renderer/image/r_water_local.h"

#include <windows.h>

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "renderer/device/r_dvars.h"
#include "renderer/image/r_fft.h"
#include "renderer/r_image.h"
#include "renderer/r_local.h"

float r_waterSine[R_WATER_SINE_COUNT];

namespace
{
// Shared by every water job; only one runs at a time (the job queue's claim
// of the pending-water-job counter).
GfxComplex s_waterCells[R_WATER_MAX_CELLS];
alignas(16) uint8_t s_waterPixels[R_WATER_MAX_CELLS];
// The last image whose size did not fit its grid, so that a bad surface is
// reported once rather than every frame.
const GfxImage *s_lastMismatchedImage;

// 1024 / (2 pi): phase in sine-table steps per radian.
constexpr float R_WATER_PHASE_SCALE = 162.97466f;

int R_Log2(int value)
{
    int log2 = 0;
    while ((1 << log2) < value)
        ++log2;
    return log2;
}

// The truncation of the processor's conversion, without its undefined cases
// in the language: out of range (and NaN) gives the integer indefinite value.
int R_TruncToInt(float value)
{
    if (value > -2147483648.0f && value < 2147483648.0f)
        return (int)value;
    return (int)0x80000000u;
}

void R_TransposeSquare(GfxComplex *cells, int side)
{
    for (int r = 1; r < side; ++r)
    {
        for (int c = 0; c < r; ++c)
        {
            GfxComplex swap = cells[r * side + c];
            cells[r * side + c] = cells[c * side + r];
            cells[c * side + r] = swap;
        }
    }
}

void R_UploadWaterLevel(GfxImage *image, int level, const uint8_t *pixels)
{
    if (image->mapType == R_IMAGE_MAPTYPE_3D)
        Image_UploadVolumeLevel(image, D3DFMT_L8, level, pixels);
    else
        Image_UploadLevel(D3DFMT_L8, 0, pixels, image, level);
}

// The image must hold the grid's pixels: its texture exists, is L8 and level
// 0 has the grid's size. Gives the number of levels the texture has.
int R_WaterImageLevels(GfxImage *image, int N, int M)
{
    if (!image || !image->mapType || !image->texture.basemap)
        return 0;
    if (image->width != N || image->height != M || image->depth > 1)
    {
        if (s_lastMismatchedImage != image)
        {
            s_lastMismatchedImage = image;
            Com_PrintError(8, "water image '%s' is %i x %i, but its grid is %i x %i\n", image->name, image->width,
                           image->height, N, M);
        }
        return 0;
    }
    // The pixels are one byte each: a texture of another format (a zone's
    // say) would take them at its own pitch, past the end of smaller levels.
    if (Image_GetLevelFormat(image) != D3DFMT_L8)
    {
        if (s_lastMismatchedImage != image)
        {
            s_lastMismatchedImage = image;
            Com_PrintError(8, "water image '%s' is not an 8-bit luminance texture\n", image->name);
        }
        return 0;
    }
    return (int)image->texture.basemap->GetLevelCount();
}
} // namespace

bool R_IsValidWaterGrid(int N, int M)
{
    return N == M && N >= 1 && N <= R_WATER_MAX_SIDE && (N & (N - 1)) == 0;
}

void R_InitWaterTables()
{
    for (int i = 0; i < R_WATER_SINE_COUNT; ++i)
        r_waterSine[i] = (float)sin(i * (6.283185307179586 / R_WATER_SINE_COUNT));
    R_FFTInitTables();
}

void R_WaterBuildPixels(const GfxWater *water, uint8_t *pixels)
{
    const int N = water->N;
    const int M = water->M;
    const int cellCount = N * M;

    // Animate: the real part uses the entry 255 steps on, the imaginary part
    // the entry itself.
    for (int i = 0; i < cellCount; ++i)
    {
        const float omega = water->omega[i];
        if (omega == 0.0f)
        {
            s_waterCells[i].real = 0.0f;
            s_waterCells[i].imag = 0.0f;
            continue;
        }
        const int k = R_TruncToInt(water->time * R_WATER_PHASE_SCALE * omega) & (R_WATER_SINE_COUNT - 1);
        s_waterCells[i].real = r_waterSine[(k + 255) & (R_WATER_SINE_COUNT - 1)] * water->h0[i].real;
        s_waterCells[i].imag = r_waterSine[k] * water->h0[i].imag;
    }

    // Transform the rows, then (transposed) the columns.
    const int log2N = R_Log2(N);
    for (int row = 0; row < M; ++row)
        R_FFT(s_waterCells + row * N, log2N);
    R_TransposeSquare(s_waterCells, N);
    for (int row = 0; row < N; ++row)
        R_FFT(s_waterCells + row * N, log2N);
    R_TransposeSquare(s_waterCells, N);

    // Pack the magnitudes, saturating at N x M.
    const float scale = 1.0f / (float)cellCount;
    for (int i = 0; i < cellCount; ++i)
    {
        const GfxComplex z = s_waterCells[i];
        float magnitude = sqrtf(z.real * z.real + z.imag * z.imag) * scale;
        if (!(magnitude < 1.0f))
            magnitude = 1.0f;
        pixels[i] = (uint8_t)(magnitude * 255.999f);
    }
}

void R_WaterImageJob(void *data)
{
    GfxWater *water = *static_cast<GfxWater **>(data);
    if (!water || !water->h0 || !water->omega || !R_IsValidWaterGrid(water->N, water->M))
        return;
    R_WaterBuildPixels(water, s_waterPixels);

    int locked = R_AcquireDeviceLock();
    GfxImage *image = water->image;
    const int levels = R_WaterImageLevels(image, water->N, water->M);
    if (levels > 0)
    {
        R_UploadWaterLevel(image, 0, s_waterPixels);
        const bool mipmapped = image->mapType != R_IMAGE_MAPTYPE_CUBE || r_dx.caps.supportsMipCubemap;
        int level = 1;
        for (int side = water->N; side >= 2 && mipmapped && level < levels; side /= 2, ++level)
        {
            Image_DownsampleBox(s_waterPixels, s_waterPixels, side, side);
            R_UploadWaterLevel(image, level, s_waterPixels);
        }
    }
    if (locked)
        R_ReleaseDeviceLock();
}

void R_ApplyWaterPicmip(GfxWater *water)
{
    const int N = water->N;
    const int M = water->M;
    if (!R_IsValidWaterGrid(N, M))
    {
        Com_PrintError(8, "water grid %i x %i is not square, a power of two and at most %i x %i\n", N, M,
                       R_WATER_MAX_SIDE, R_WATER_MAX_SIDE);
        water->N = 0;
        water->M = 0;
        return;
    }
    // A zone may leave out either table while its grid says it holds them.
    if (!water->h0 || !water->omega)
    {
        Com_PrintError(8, "water grid %i x %i has no spectrum\n", N, M);
        water->N = 0;
        water->M = 0;
        return;
    }
    // Grids of 4 or less are never reduced (nor enlarged).
    // A dedicated server reads the same zones without the renderer's dvars.
    const int picmip = r_picmip_water ? r_picmip_water->current.integer : 0;
    const int newN = N <= 4 ? N : (N >> picmip < 4 ? 4 : N >> picmip);
    const int newM = M <= 4 ? M : (M >> picmip < 4 ? 4 : M >> picmip);
    if (newN == N && newM == M)
        return;
    const int step = N / newN;
    for (int r = 0; r < newN; ++r)
    {
        for (int c = 0; c < newM; ++c)
        {
            water->h0[r * newN + c] = water->h0[r * step * N + c * step];
            water->omega[r * newN + c] = water->omega[r * step * N + c * step];
        }
    }
    water->N = newN;
    water->M = newM;
}

void R_QueueWaterImageJob(GfxWater *water)
{
    // The queue's ready check claims the pending-water-job counter before the
    // job runs and gives it back after, so jobs queued here never overlap.
    Jobs_AddJob(JOB_TYPE_WATER, &water);
}
