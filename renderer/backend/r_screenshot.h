// Screenshots, level shots, saved-game thumbnails and cube-map shots: what the
// renderer drew, read back and written to files.
#pragma once

#include <stdint.h>

enum
{
    R_TGA_HEADER_SIZE = 18,
    R_LEVELSHOT_SIZE = 128,
    R_SAVEGAME_SHOT_SIZE = 512,
    R_SCREENSHOT_MAX_NUMBER = 9999,
    R_SCREENSHOT_JPEG_QUALITY = 90,
    R_CUBE_FACE_COUNT = 6,
};

// The next number tried for "shot%04i" names; it only grows during a run.
extern int r_screenshotCounter;

// Screenshots are read from the back buffer by the back end at the end of
// the frame after the command, before that frame is presented: under Wine the
// front buffer does not hold the presented image. "r_screenshotFrontBuffer"
// reads the visible image at once instead.
void R_RegisterScreenshotDvars();
// The back end, once per frame before Present: takes the screenshots asked
// for since the last frame.
void RB_TakePendingScreenshots();
int R_PendingScreenshotCount();

// Names taken from a command line keep to letters, digits, '_', '-' and '/',
// and are neither empty nor absolute.
bool R_IsSafeScreenshotName(const char *name);

void R_LevelShot();
void R_SaveGameShot(const char *name);
// False when the screen could not be read (nothing is written) or the file
// could not be written (the file system says why).
bool R_ScreenshotTga(int width, int height, const char *name);
bool R_ScreenshotJpeg(int width, int height, const char *name);
bool R_ReadFrontBuffer(int width, int height, uint8_t *pixelsOut);
bool R_ReadBackBuffer(int x, int y, int width, int height, uint8_t *pixelsOut);
uint8_t *R_TakeResampledScreenshot(int width, int height, int headerBytes);
void R_ResampleRGB(int srcWidth, int dstWidth, int srcHeight, int dstHeight, uint8_t *pixels);
// A zeroed block from the C heap; failing is the fatal out-of-memory error.
uint8_t *R_ScreenshotAlloc(int bytes);
// Reverses the order of `rows` rows of `rowBytes` bytes.
void R_FlipRows(uint8_t *pixels, int rowBytes, int rows);
// The 18-byte header of an uncompressed true-colour TGA.
void R_WriteTgaHeader(uint8_t *header, int width, int height, int bitsPerPixel, int descriptor);

// The JPEG writer: 3 bytes per pixel, red, green, blue, rows top to bottom;
// false when the file could not be written.
bool R_WriteJpeg(const char *name, int quality, int width, int height, const uint8_t *pixels);

// Cube-map shots: faces 1 to 6.
struct CubemapShotState
{
    uint16_t cubeShotSize;
    uint16_t cubeShotActive;
    uint8_t *faces[R_CUBE_FACE_COUNT + 1];   // blue, green, red, alpha; [0] unused
};
extern CubemapShotState r_cubeShot;

void R_BeginCubemapShot(int size);
void R_RestoreFrameBufferViewport();
void R_CubemapShotCaptureFace(int face);
void R_CubemapShotWriteFace(const char *fileName, int face, float n0, float n1);
void R_CubemapShotLighting(const float lightingColour[3]);
float R_FresnelReflectance(float n0, float n1, float cosine);
// Reflection probes: the six captured faces of 256 x 256 each shrunk to
// 64 x 64, colour-corrected and written to out with its mip chain behind it
// (face after face, R_PROBE_FACE_CHAIN_BYTES each); the faces are freed.
// False, with nothing written and nothing freed, when a face is missing or
// the shot was not 256 square.
enum
{
    R_PROBE_CAPTURE_SIZE = 256,
    R_PROBE_FACE_SIZE = 64,
    R_PROBE_FACE_CHAIN_BYTES = 4 * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1),
};
bool R_ProbeBuildFaces(uint8_t *out);
// The scene code's colour correction of the six 64 x 64 faces (faces[0] to
// faces[5]) and its filter from one mip level to the next, half its size.
void R_ProbeColorCorrectFaces(uint8_t *const faces[R_CUBE_FACE_COUNT]);
void R_ProbeFilterMip(const uint8_t *src, int srcSize, uint8_t *dst);
// The direction of texel (u, v) of a face of the given size, not normalised.
void R_CubemapFaceDirection(int face, int size, float u, float v, float dir[3]);
// The Fresnel alpha of every texel of a face's 4-byte pixels.
void R_SetCubemapFaceFresnelAlpha(uint8_t *pixels, int face, int size, float n0, float n1);
