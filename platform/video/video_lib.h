// The video library's frame query that the renderer's video textures need:
// which rectangles of the current frame the decoder changed.
// Stand-in for the video library, which this target lacks: the handle holds only the changed rectangles.
#pragma once

#include <stdint.h>

// A changed region of a frame, in luminance pixels.
struct BinkRect
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

enum
{
    BINK_MAX_RECTS = 8
};

// A video of the library, as far as the frame query reads it.
struct BinkVideo
{
    int32_t rectCount;               // rectangles the current frame changed
    BinkRect rects[BINK_MAX_RECTS];  // the first rectCount are valid
};

// (video handle, flags) -> the count of changed rectangles of the current
// frame, readable in handle->rects; 0 for no handle.
int BinkGetRects(BinkVideo *video, uint32_t flags);
