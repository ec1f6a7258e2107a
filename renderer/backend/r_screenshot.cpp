// Screenshots, level shots and saved-game thumbnails: the "screenshot" and
// "screenshotJpeg" commands choose the file, the back end reads the frame it
// is about to present and writes it as TGA or JPEG.
#include "renderer/backend/r_screenshot.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <vector>

#include "core/core.h"
#include "renderer/r_local.h"

// Turns console and saved-game requests into image files. With front-buffer reading on, a request
// is carried out at once on the calling thread; otherwise it waits in a small queue until
// RB_TakePendingScreenshots drains it. Both paths meet in R_TakeScreenshot, which picks the
// writer. The writers read the screen at display size into a heap buffer, put rows, channels and
// size into the form their format needs, write the file and free the buffer. rg_shotLock guards
// the queue and its count, and is not held while pixels are read or files written.
int r_screenshotCounter;

namespace
{
enum ScreenshotKind
{
    SHOT_JPEG = R_SCREENSHOT_JPEG,
    SHOT_TGA = R_SCREENSHOT_TGA,
    SHOT_LEVEL,
    SHOT_SAVEGAME,
};

struct ScreenshotRequest
{
    int kind;
    bool silent;
    // A TGA or JPEG request holds the whole path with extension; a saved-game request holds only
    // "save/..." and R_SaveGameShot adds the rest; a level shot leaves it empty.
    char name[FS_MAX_OSPATH];
};

enum
{
    R_MAX_PENDING_SCREENSHOTS = 4,
};

// Filled by the console on the main thread, emptied by the back end.
std::mutex rg_shotLock;
ScreenshotRequest rg_pendingShots[R_MAX_PENDING_SCREENSHOTS];
int rg_pendingShotCount;
const Dvar *r_screenshotFrontBuffer;

// Takes the name relative to the screenshots folder, so callers pass "shot0002.tga" without the
// "screenshots/" prefix used for writing.
bool R_ShotFileExists(const char *name)
{
    char osPath[FS_MAX_OSPATH * 2];
    snprintf(osPath, sizeof(osPath), "%s\\screenshots\\%s", FS_GetUserFolder(), name);
    FILE *f = fopen(osPath, "rb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

// Reads the screen at display size into 3-byte pixels (blue, green, red).
bool R_ReadScreen(int width, int height, uint8_t *pixels)
{
    // The pointer stays null until R_RegisterScreenshotDvars has run; until then the back buffer
    // is read.
    if (r_screenshotFrontBuffer && r_screenshotFrontBuffer->current.enabled)
        return R_ReadFrontBuffer(width, height, pixels);
    // The back buffer arrives as 4 bytes a pixel, so it needs its own scratch. Packing drops each
    // fourth byte: pixel 2 moves from bytes 8-10 to bytes 6-8.
    std::vector<uint8_t> wide((size_t)width * height * 4);
    if (!R_ReadBackBuffer(0, 0, width, height, wide.data()))
        return false;
    for (size_t i = 0, n = (size_t)width * height; i < n; ++i)
        memcpy(pixels + i * 3, wide.data() + i * 4, 3);
    return true;
}

// The JPEG writer takes red, green, blue; the screen reads blue, green, red.
void R_SwapRedBlue(uint8_t *pixels, int count)
{
    for (int i = 0; i < count; ++i)
    {
        uint8_t blue = pixels[i * 3];
        pixels[i * 3] = pixels[i * 3 + 2];
        pixels[i * 3 + 2] = blue;
    }
}

// Stand-in until the world loader: the loaded world is named by the server's "mapname".
const char *R_GetWorldBaseName()
{
    return Dvar_GetString("mapname");
}

void R_TakeScreenshot(const ScreenshotRequest &shot)
{
    const DisplayConfig *config = R_GetDisplayConfig();
    switch (shot.kind)
    {
    // Level shots and thumbnails return past the message at the end: the first prints its own line
    // whatever silent says, the second prints none.
    case SHOT_LEVEL:
        R_LevelShot();
        return;
    case SHOT_SAVEGAME:
        R_SaveGameShot(shot.name);
        return;
    case SHOT_TGA:
        if (!R_ScreenshotTga(config->displayWidth, config->displayHeight, shot.name))
            return;
        break;
    default:
        if (!R_ScreenshotJpeg(config->displayWidth, config->displayHeight, shot.name))
            return;
        break;
    }
    if (!shot.silent)
        Com_Printf(CON_CHANNEL_GFX, "Wrote %s\n", shot.name);
}

void R_QueueScreenshot(const ScreenshotRequest &shot)
{
    if (r_screenshotFrontBuffer && r_screenshotFrontBuffer->current.enabled)
    {
        // The screen is read on this thread, so the back end must have finished drawing first.
        R_WaitForBackEnd();
        R_TakeScreenshot(shot);
        return;
    }
    std::lock_guard<std::mutex> lock(rg_shotLock);
    // A full queue drops the new request and keeps the ones already waiting.
    if (rg_pendingShotCount == R_MAX_PENDING_SCREENSHOTS)
    {
        Com_Printf(CON_CHANNEL_GFX, "ScreenShot: Couldn't create a file\n");
        return;
    }
    rg_pendingShots[rg_pendingShotCount++] = shot;
}

void R_RefuseScreenshotName(const char *name)
{
    Com_Printf(CON_CHANNEL_GFX, "ScreenShot: refused the file name \"%s\"\n", name);
}

// True means the name was accepted, not that a file was written: a full queue or a failed write is
// not passed back.
bool R_QueueSaveGameShot(const char *name)
{
    // A thumbnail goes beside its saved game and nowhere else.
    if (strncmp(name, "save/", 5) || !R_IsSafeScreenshotName(name + 5))
    {
        R_RefuseScreenshotName(name);
        return false;
    }
    ScreenshotRequest shot = {};
    shot.kind = SHOT_SAVEGAME;
    Com_sprintf(shot.name, sizeof(shot.name), "%s", name);
    R_QueueScreenshot(shot);
    return true;
}
}   // namespace

bool R_QueueSaveGameThumbnail(const char *name)
{
    return name && R_IsRendererRunning() && R_QueueSaveGameShot(name);
}

// The memory is zeroed and is released with free. Callers write through the result without testing
// it, so the failure branch must not come back to them.
uint8_t *R_ScreenshotAlloc(int bytes)
{
    uint8_t *buffer = (uint8_t *)calloc(1, (size_t)bytes);
    if (!buffer)
    {
        Com_Printf(CON_CHANNEL_ERROR, "Failed to Z_Malloc %i bytes\n", bytes);
        Sys_OutOfMemErrorInternal("universal/com_memory", 533);
    }
    return buffer;
}

// Swaps rows from the outside inward: of five rows, 0 and 4 then 1 and 3 change places and row 2
// stays. Zero or one row is left alone.
void R_FlipRows(uint8_t *pixels, int rowBytes, int rows)
{
    std::vector<uint8_t> row((size_t)rowBytes);
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
    {
        memcpy(row.data(), pixels + (size_t)top * rowBytes, rowBytes);
        memcpy(pixels + (size_t)top * rowBytes, pixels + (size_t)bottom * rowBytes, rowBytes);
        memcpy(pixels + (size_t)bottom * rowBytes, row.data(), rowBytes);
    }
}

void R_RegisterScreenshotDvars()
{
    r_screenshotFrontBuffer = Dvar_RegisterBool("r_screenshotFrontBuffer", false, 0,
                                                "Read screenshots from the front buffer at once instead of from "
                                                "the back buffer at the end of the next frame");
}

// Accepted names are pasted into paths, so they must stay relative and carry no extension:
// "save/quick1" passes, while "shot.tga" fails on its dot and "c:x" on its colon.
bool R_IsSafeScreenshotName(const char *name)
{
    if (!name || !*name || *name == '/' || strlen(name) > 200 || strstr(name, ".."))
        return false;
    for (const char *c = name; *c; ++c)
    {
        bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '_' && *c != '-' && *c != '/')
            return false;
    }
    return true;
}

// The keywords are tested before a file name, so "levelshot" and "silent" cannot name a file. A
// single other argument is the name; no argument, "silent" or an unmatched longer command gets a
// numbered one.
void R_ScreenShot(int format)
{
    const char *extension = format == R_SCREENSHOT_JPEG ? "jpg" : "tga";
    ScreenshotRequest shot = {};
    shot.kind = format == R_SCREENSHOT_JPEG ? SHOT_JPEG : SHOT_TGA;
    const char *first = Cmd_Argv(1);
    if (!I_stricmp(first, "levelshot"))
    {
        shot.kind = SHOT_LEVEL;
        R_QueueScreenshot(shot);
        return;
    }
    if (!I_stricmp(first, "savegame") && Cmd_Argc() == 3)
    {
        const char *name = Cmd_Argv(2);
        if (*name)
            R_QueueSaveGameShot(name);
        return;
    }
    shot.silent = !I_stricmp(first, "silent");
    if (Cmd_Argc() == 2 && !shot.silent)
    {
        if (!R_IsSafeScreenshotName(first))
        {
            R_RefuseScreenshotName(first);
            return;
        }
        Com_sprintf(shot.name, sizeof(shot.name), "screenshots/%s.%s", first, extension);
    }
    else
    {
        char fileName[32];
        for (;;)
        {
            if (r_screenshotCounter > R_SCREENSHOT_MAX_NUMBER)
            {
                Com_Printf(CON_CHANNEL_GFX, "ScreenShot: Couldn't create a file\n");
                return;
            }
            snprintf(fileName, sizeof(fileName), "shot%04i.%s", r_screenshotCounter, extension);
            // Advancing before the file test keeps two commands issued before the queue drains
            // from picking the same number, as the first file is not on disk yet. With the counter
            // at 0 and shots 0000 and 0001 present, 0002 is chosen and the counter is left at 3.
            // Both extensions share the counter.
            ++r_screenshotCounter;
            if (!R_ShotFileExists(fileName))
                break;
        }
        Com_sprintf(shot.name, sizeof(shot.name), "screenshots/%s", fileName);
    }
    R_QueueScreenshot(shot);
}

int R_PendingScreenshotCount()
{
    std::lock_guard<std::mutex> lock(rg_shotLock);
    return rg_pendingShotCount;
}

void RB_TakePendingScreenshots()
{
    ScreenshotRequest shots[R_MAX_PENDING_SCREENSHOTS];
    int count;
    {
        std::lock_guard<std::mutex> lock(rg_shotLock);
        count = rg_pendingShotCount;
        // The copy lets the console queue more shots during the slow writes; those wait for the
        // next call. A byte copy works because the record holds only plain data.
        memcpy(shots, rg_pendingShots, sizeof(ScreenshotRequest) * count);
        rg_pendingShotCount = 0;
    }
    for (int i = 0; i < count; ++i)
        R_TakeScreenshot(shots[i]);
}

void R_WriteTgaHeader(uint8_t *header, int width, int height, int bitsPerPixel, int descriptor)
{
    memset(header, 0, R_TGA_HEADER_SIZE);
    // Type 2 is uncompressed true colour, stored blue, green, red as R_ReadScreen delivers it, so
    // TGA output needs no channel swap.
    header[2] = 2;
    // Sizes are stored low byte first: a width of 1920 is 0x780, giving 128 here and 7 in the next
    // byte.
    header[12] = (uint8_t)(width & 0xFF);
    header[13] = (uint8_t)(width >> 8);
    header[14] = (uint8_t)(height & 0xFF);
    header[15] = (uint8_t)(height >> 8);
    header[16] = (uint8_t)bitsPerPixel;
    header[17] = (uint8_t)descriptor;
}

void R_LevelShot()
{
    const char *world = R_GetWorldBaseName();
    // The map name becomes part of a path, so it must pass the same test as a typed name; an empty
    // one is refused.
    if (!R_IsSafeScreenshotName(world))
    {
        R_RefuseScreenshotName(world);
        return;
    }
    uint8_t *buffer = R_TakeResampledScreenshot(R_LEVELSHOT_SIZE, R_LEVELSHOT_SIZE, R_TGA_HEADER_SIZE);
    if (!buffer)
        return;
    R_WriteTgaHeader(buffer, R_LEVELSHOT_SIZE, R_LEVELSHOT_SIZE, 24, 0);
    // The file's origin is its bottom-left corner.
    R_FlipRows(buffer + R_TGA_HEADER_SIZE, R_LEVELSHOT_SIZE * 3, R_LEVELSHOT_SIZE);
    char name[FS_MAX_OSPATH];
    Com_sprintf(name, sizeof(name), "levelshots/%s.tga", world);
    char path[FS_MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "screenshots/%s", name);
    // Only the header and the resampled square are written; the buffer may be larger because it
    // first held the whole screen.
    const int written = FS_WriteFile(path, buffer, R_TGA_HEADER_SIZE + R_LEVELSHOT_SIZE * R_LEVELSHOT_SIZE * 3);
    free(buffer);
    if (written)
        Com_Printf(CON_CHANNEL_GFX, "Wrote %s\n", name);
}

void R_SaveGameShot(const char *name)
{
    uint8_t *buffer = R_TakeResampledScreenshot(R_SAVEGAME_SHOT_SIZE, R_SAVEGAME_SHOT_SIZE, 0);
    if (!buffer)
        return;
    // R_WriteJpeg expects red first. A name of "save/quick1" ends up as
    // "screenshots/save/quick1.jpg".
    R_SwapRedBlue(buffer, R_SAVEGAME_SHOT_SIZE * R_SAVEGAME_SHOT_SIZE);
    char path[FS_MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "screenshots/%s.jpg", name);
    R_WriteJpeg(path, R_SCREENSHOT_JPEG_QUALITY, R_SAVEGAME_SHOT_SIZE, R_SAVEGAME_SHOT_SIZE, buffer);
    free(buffer);
}

bool R_ScreenshotTga(int width, int height, const char *name)
{
    int bytes = R_TGA_HEADER_SIZE + width * height * 3;
    uint8_t *buffer = R_ScreenshotAlloc(bytes);
    bool read = R_ReadScreen(width, height, buffer + R_TGA_HEADER_SIZE);
    bool written = false;
    if (read)
    {
        // Descriptor 32 sets the bit that marks the first row as the top one, so the rows go out
        // as read, without the level shot's flip.
        R_WriteTgaHeader(buffer, width, height, 24, 32);
        written = FS_WriteFile(name, buffer, bytes) != 0;
    }
    free(buffer);
    return written;
}

bool R_ScreenshotJpeg(int width, int height, const char *name)
{
    uint8_t *buffer = R_ScreenshotAlloc(width * height * 3);
    bool read = R_ReadScreen(width, height, buffer);
    bool written = false;
    if (read)
    {
        R_SwapRedBlue(buffer, width * height);
        written = R_WriteJpeg(name, R_SCREENSHOT_JPEG_QUALITY, width, height, buffer);
    }
    free(buffer);
    return written;
}

uint8_t *R_TakeResampledScreenshot(int width, int height, int headerBytes)
{
    const DisplayConfig *config = R_GetDisplayConfig();
    int screenWidth = config->displayWidth;
    int screenHeight = config->displayHeight;
    // The screen is read and resampled in the same buffer, so each axis takes the larger size:
    // 512x512 from a 640x480 screen needs room for 640x512.
    int maxWidth = width > screenWidth ? width : screenWidth;
    int maxHeight = height > screenHeight ? height : screenHeight;
    uint8_t *buffer = R_ScreenshotAlloc(headerBytes + maxWidth * maxHeight * 3);
    if (!R_ReadScreen(screenWidth, screenHeight, buffer + headerBytes))
    {
        free(buffer);
        return nullptr;
    }
    R_ResampleRGB(screenWidth, width, screenHeight, height, buffer + headerBytes);
    return buffer;
}

namespace
{
uint8_t R_RoundToByte(double value)
{
    // The tiny extra term, 2 to the power -30, lets a sum that rounding error left just under a
    // half still round up: 126.4999999999 gives 127. Clamping comes before the cast, which could
    // not hold values outside 0 to 255.
    double rounded = floor(value + 0.5 + 1.0 / 1073741824.0);
    return (uint8_t)(rounded < 0.0 ? 0 : rounded > 255.0 ? 255 : rounded);
}

// Resamples `count` lines of `srcLength` pixels to `dstLength` pixels. A
// line's pixels lie `pixelStep` bytes apart and lines `lineStep` bytes apart,
// in the source as in the output.
void R_ResampleLines(const uint8_t *src, uint8_t *dst, int srcLength, int dstLength, int count, size_t srcPixelStep,
                     size_t srcLineStep, size_t dstPixelStep, size_t dstLineStep)
{
    double scale = (double)srcLength / dstLength;
    for (int line = 0; line < count; ++line)
    {
        const uint8_t *in = src + line * srcLineStep;
        uint8_t *out = dst + line * dstLineStep;
        for (int i = 0; i < dstLength; ++i)
        {
            double sum[3] = {0.0, 0.0, 0.0};
            if (dstLength < srcLength)
            {
                // Box filter: every source pixel weighted by its overlap.
                double start = i * scale;
                double end = start + scale;
                for (int s = (int)start; s < srcLength && s < end; ++s)
                {
                    // Going from 5 pixels to 2, scale is 2.5: output 0 weighs pixels 0, 1 and 2 by
                    // 1, 1 and 0.5, and output 1 takes the other half of pixel 2 plus pixels 3 and
                    // 4. Dividing by scale turns the sum into an average.
                    double overlap = (s + 1 < end ? s + 1 : end) - (s > start ? s : start);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += in[s * srcPixelStep + c] * overlap;
                }
                for (int c = 0; c < 3; ++c)
                    sum[c] /= scale;
            }
            else
            {
                // Lines up pixel centres, then blends two neighbours. From 2 pixels to 4, output 0
                // falls at -0.25 and is clamped to 0, while output 1 falls at 0.25 and takes three
                // quarters of pixel 0. Equal lengths give a plain copy.
                double at = (i + 0.5) * scale - 0.5;
                if (at < 0.0)
                    at = 0.0;
                int s = (int)at;
                if (s > srcLength - 1)
                    s = srcLength - 1;
                int next = s + 1 < srcLength ? s + 1 : s;
                double f = at - s;
                for (int c = 0; c < 3; ++c)
                    sum[c] = in[s * srcPixelStep + c] * (1.0 - f) + in[next * srcPixelStep + c] * f;
            }
            for (int c = 0; c < 3; ++c)
                out[i * dstPixelStep + c] = R_RoundToByte(sum[c]);
        }
    }
}
}   // namespace

void R_ResampleRGB(int srcWidth, int dstWidth, int srcHeight, int dstHeight, uint8_t *pixels)
{
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    // The result overwrites pixels, so the source is copied first. The caller's buffer must hold
    // the larger of the source and output images.
    std::vector<uint8_t> source(pixels, pixels + (size_t)srcWidth * srcHeight * 3);
    std::vector<uint8_t> rows((size_t)dstWidth * srcHeight * 3);
    R_ResampleLines(source.data(), rows.data(), srcWidth, dstWidth, srcHeight, 3, (size_t)srcWidth * 3, 3,
                    (size_t)dstWidth * 3);
    // The second pass treats each column as a line: stepping one pixel moves a whole row of
    // dstWidth * 3 bytes, and stepping one line moves 3 bytes.
    R_ResampleLines(rows.data(), pixels, srcHeight, dstHeight, dstWidth, (size_t)dstWidth * 3, 3, (size_t)dstWidth * 3,
                    3);
}
