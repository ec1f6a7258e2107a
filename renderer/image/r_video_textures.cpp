// The textures a video decodes into: locked for the decoder between frames,
// unlocked and copied to the device textures once a frame is decoded.

#include "renderer/r_image.h"

#include "platform/platform.h"
#include "renderer/r_video.h"

namespace
{
int VideoPlaneCount(const VideoTextures *video)
{
    return video->hasAlpha ? VIDEO_PLANE_COUNT : VIDEO_PLANE_ALPHA;
}

// A record whose count lies outside its buffers would reach past them.
int VideoFrameCount(const VideoTextures *video)
{
    if (video->frameCount < 0)
        return 0;
    return video->frameCount > VIDEO_MAX_FRAME_BUFFERS ? VIDEO_MAX_FRAME_BUFFERS : video->frameCount;
}

void AddDirtyRegion(IDirect3DTexture9 *texture, int x, int y, int width, int height)
{
    RECT rect = {x, y, x + width, y + height};
    texture->AddDirtyRect(&rect);
}
}   // namespace

void R_LockVideoTextures(VideoTextures *video)
{
    int planeCount = VideoPlaneCount(video);
    int frameCount = VideoFrameCount(video);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        VideoFrameBuffer &buffer = video->frames[frame];
        // Only the buffer the decoder writes next is written; the others are read as references.
        DWORD flags = frame == video->nextFrame ? 0 : D3DLOCK_READONLY;
        for (int plane = 0; plane < planeCount; ++plane)
        {
            D3DLOCKED_RECT locked;
            if (buffer.textures[plane].system->LockRect(0, &locked, nullptr, flags) != D3D_OK)
                continue;
            buffer.planes[plane].pitch = locked.Pitch;
            buffer.planes[plane].pixels = locked.pBits;
        }
    }
}

void R_UnlockVideoTextures(IDirect3DDevice9 *device, VideoTextures *video, BinkVideo *handle)
{
    int planeCount = VideoPlaneCount(video);
    int frameCount = VideoFrameCount(video);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        VideoFrameBuffer &buffer = video->frames[frame];
        for (int plane = 0; plane < planeCount; ++plane)
        {
            buffer.textures[plane].system->UnlockRect(0);
            buffer.planes[plane].pixels = nullptr;
        }
    }

    int rectCount = BinkGetRects(handle, 0);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        VideoFrameBuffer &buffer = video->frames[frame];
        for (int i = 0; i < rectCount; ++i)
        {
            const BinkRect &r = handle->rects[i];
            AddDirtyRegion(buffer.textures[VIDEO_PLANE_LUMINANCE].system, r.x, r.y, r.width, r.height);
            // The chrominance planes hold one sample per 2 x 2 luminance pixels.
            AddDirtyRegion(buffer.textures[VIDEO_PLANE_CHROMA_RED].system, r.x / 2, r.y / 2, r.width / 2,
                           r.height / 2);
            AddDirtyRegion(buffer.textures[VIDEO_PLANE_CHROMA_BLUE].system, r.x / 2, r.y / 2, r.width / 2,
                           r.height / 2);
            if (video->hasAlpha)
                AddDirtyRegion(buffer.textures[VIDEO_PLANE_ALPHA].system, r.x, r.y, r.width, r.height);
        }
        for (int plane = 0; plane < planeCount; ++plane)
            device->UpdateTexture(buffer.textures[plane].system, buffer.textures[plane].device);
    }
}
