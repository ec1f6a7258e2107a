// A video that plays onto textures: its frame buffers, each plane a
// system-memory texture the decoder writes through a lock and a device
// texture the renderer samples, and the buffer description the decoder reads.
#pragma once

#include <d3d9.h>
#include <stdint.h>

enum VideoPlane
{
    VIDEO_PLANE_LUMINANCE,
    VIDEO_PLANE_CHROMA_RED,
    VIDEO_PLANE_CHROMA_BLUE,
    VIDEO_PLANE_ALPHA,   // only when the video has alpha
    VIDEO_PLANE_COUNT
};

enum
{
    VIDEO_MAX_FRAME_BUFFERS = 2
};

struct VideoPlaneTextures
{
    IDirect3DTexture9 *system;   // locked for the decoder
    IDirect3DTexture9 *device;   // what the renderer samples
};

// Where the decoder writes one plane; a null pointer while unlocked.
struct VideoPlaneBuffer
{
    void *pixels;
    int32_t pitch;
};

struct VideoFrameBuffer
{
    VideoPlaneTextures textures[VIDEO_PLANE_COUNT];
    VideoPlaneBuffer planes[VIDEO_PLANE_COUNT];
};

// Stand-in: the least of the cinematics' video record that the video textures need.
struct VideoTextures
{
    int32_t frameCount;      // frame buffers in use, at most VIDEO_MAX_FRAME_BUFFERS
    int32_t nextFrame;       // the buffer the decoder writes next
    bool hasAlpha;
    VideoFrameBuffer frames[VIDEO_MAX_FRAME_BUFFERS];
};
