// The textures a video decodes into, on the recording device: locks for the
// decoder between frames, and the dirty regions and copies to the device
// textures once a frame is decoded.
#include <gtest/gtest.h>

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/platform.h"
#include "renderer/r_image.h"
#include "renderer/r_video.h"
#include "tests/support/fake_d3d9.h"

namespace
{
// Both sizes are even, so a chrominance plane is exactly 32 x 16 and halved rectangle corners lose
// nothing to rounding.
constexpr int kWidth = 64;
constexpr int kHeight = 32;

// Two frame buffers of system-memory planes paired with device planes, the
// chrominance planes at half size; the decoder writes buffer 1 next.
class VideoTexturesTest : public ::testing::TestWithParam<bool>
{
protected:
    // The test parameter becomes hasAlpha, yet the alpha textures are created either way. That
    // lets the tests without alpha check that those textures are left alone instead of merely
    // missing.
    void SetUp() override
    {
        faked3d::Reset();
        device_ = faked3d::NewDevice();
        ASSERT_NE(nullptr, device_);
        video_.frameCount = 2;
        video_.nextFrame = 1;
        video_.hasAlpha = GetParam();
        for (VideoFrameBuffer &frame : video_.frames)
        {
            for (int plane = 0; plane < VIDEO_PLANE_COUNT; ++plane)
            {
                bool chroma = plane == VIDEO_PLANE_CHROMA_RED || plane == VIDEO_PLANE_CHROMA_BLUE;
                UINT width = chroma ? kWidth / 2 : kWidth, height = chroma ? kHeight / 2 : kHeight;
                VideoPlaneTextures &textures = frame.textures[plane];
                ASSERT_EQ(D3D_OK, device_->CreateTexture(width, height, 1, 0, D3DFMT_L8, D3DPOOL_SYSTEMMEM,
                                                         &textures.system, nullptr));
                ASSERT_EQ(D3D_OK, device_->CreateTexture(width, height, 1, 0, D3DFMT_L8, D3DPOOL_DEFAULT,
                                                         &textures.device, nullptr));
            }
        }
        // Drops the CreateTexture calls above, so that a test counts only what it causes itself.
        faked3d::ClearCalls();
    }
    // GoogleTest calls this even after a failed assertion in SetUp, when some textures or the
    // device may still be null, hence the checks. The textures are released before the device that
    // made them.
    void TearDown() override
    {
        for (VideoFrameBuffer &frame : video_.frames)
        {
            for (VideoPlaneTextures &textures : frame.textures)
            {
                if (textures.system)
                    textures.system->Release();
                if (textures.device)
                    textures.device->Release();
            }
        }
        if (device_)
            device_->Release();
        faked3d::Reset();
    }

    // The number of planes in use, which also serves as the loop bound. It relies on the alpha
    // index coming after those of the planes that every video has.
    int Planes() const { return GetParam() ? VIDEO_PLANE_COUNT : VIDEO_PLANE_ALPHA; }

    IDirect3DDevice9 *device_ = nullptr;
    VideoTextures video_ = {};
};

TEST_P(VideoTexturesTest, LockStoresPitchAndPointerReadOnlyButTheBufferWrittenNext)
{
    // Only a recognisable non-null address to compare with; nothing reads or writes through it.
    void *const untouched = &video_;
    for (VideoFrameBuffer &frame : video_.frames)
        frame.planes[VIDEO_PLANE_ALPHA] = {untouched, 7};

    R_LockVideoTextures(&video_);

    for (int f = 0; f < 2; ++f)
    {
        const VideoFrameBuffer &frame = video_.frames[f];
        for (int plane = 0; plane < Planes(); ++plane)
        {
            SCOPED_TRACE(testing::Message() << "buffer " << f << " plane " << plane);
            // Starts as a value that matches neither expected result, since 0 is itself the answer
            // for a writable lock and could not show that the flags were filled in.
            DWORD flags = 0xffffffff;
            EXPECT_TRUE(faked3d::LevelLocked(frame.textures[plane].system, 0, &flags));
            EXPECT_EQ(f == video_.nextFrame ? 0u : (DWORD)D3DLOCK_READONLY, flags);
            bool chroma = plane == VIDEO_PLANE_CHROMA_RED || plane == VIDEO_PLANE_CHROMA_BLUE;
            // L8 takes one byte per texel, and the fake's rows carry no padding here, so the pitch
            // equals the plane's width: 64 or 32.
            EXPECT_EQ(chroma ? kWidth / 2 : kWidth, frame.planes[plane].pitch);
            EXPECT_NE(nullptr, frame.planes[plane].pixels);
            EXPECT_FALSE(faked3d::LevelLocked(frame.textures[plane].device, 0));
        }
        if (!GetParam())
        {
            EXPECT_FALSE(faked3d::LevelLocked(frame.textures[VIDEO_PLANE_ALPHA].system, 0));
            EXPECT_EQ(untouched, frame.planes[VIDEO_PLANE_ALPHA].pixels);
            EXPECT_EQ(7, frame.planes[VIDEO_PLANE_ALPHA].pitch);
        }
    }
    // One lock per plane in use of each buffer. The total also rules out a level being locked
    // twice.
    EXPECT_EQ(2 * Planes(), faked3d::CountCalls("LockRect"));

    // The decoder writes where the lock pointed; the pixels reach the level.
    static_cast<uint8_t *>(video_.frames[1].planes[VIDEO_PLANE_LUMINANCE].pixels)[kWidth + 3] = 0x5a;
    // Without a video handle there are no changed rectangles to ask for, but the planes still have
    // to be unlocked.
    R_UnlockVideoTextures(device_, &video_, nullptr);
    // With a pitch of 64, byte kWidth + 3 is 67, the fourth texel of the second row.
    EXPECT_EQ(0x5a, faked3d::TexelBytes(video_.frames[1].textures[VIDEO_PLANE_LUMINANCE].system, 0, 0)[kWidth + 3]);
}

TEST_P(VideoTexturesTest, FailedLockKeepsThePreviousPitchAndPointer)
{
    void *const previous = &video_;
    for (VideoFrameBuffer &frame : video_.frames)
        for (VideoPlaneBuffer &plane : frame.planes)
            plane = {previous, 3};
    // Only one call fails, so the checks below depend on the lock order: buffer 0 comes first, and
    // luminance is its first plane.
    faked3d::FailNext("LockRect", D3DERR_INVALIDCALL);

    R_LockVideoTextures(&video_);

    // The first lock (buffer 0, luminance) failed, the rest went on.
    EXPECT_EQ(previous, video_.frames[0].planes[VIDEO_PLANE_LUMINANCE].pixels);
    EXPECT_EQ(3, video_.frames[0].planes[VIDEO_PLANE_LUMINANCE].pitch);
    EXPECT_FALSE(faked3d::LevelLocked(video_.frames[0].textures[VIDEO_PLANE_LUMINANCE].system, 0));
    EXPECT_NE(previous, video_.frames[0].planes[VIDEO_PLANE_CHROMA_RED].pixels);
    EXPECT_EQ(kWidth / 2, video_.frames[0].planes[VIDEO_PLANE_CHROMA_RED].pitch);
    EXPECT_NE(previous, video_.frames[1].planes[VIDEO_PLANE_LUMINANCE].pixels);
}

TEST_P(VideoTexturesTest, UnlockMarksChangedRectanglesAndCopiesEveryPlane)
{
    BinkVideo handle = {};
    handle.rectCount = 2;
    handle.rects[0] = {0, 0, 16, 8};
    // Position, then size: the right edge is 32 + 32 = 64 and the bottom edge 16 + 16 = 32, the
    // far corner of the full-size plane.
    handle.rects[1] = {32, 16, 32, 16};
    R_LockVideoTextures(&video_);
    // The locks above are only preparation and must not enter the counts at the end.
    faked3d::ClearCalls();

    R_UnlockVideoTextures(device_, &video_, &handle);

    // Two entries for each rectangle, left-top and then right-bottom, so rectangle i is found at 2
    // * i and 2 * i + 1. The second list holds the same corners halved for chrominance.
    const std::vector<std::pair<LONG, LONG>> full = {{0, 0}, {16, 8}, {32, 16}, {64, 32}};
    const std::vector<std::pair<LONG, LONG>> half = {{0, 0}, {8, 4}, {16, 8}, {32, 16}};
    for (const VideoFrameBuffer &frame : video_.frames)
    {
        for (int plane = 0; plane < VIDEO_PLANE_COUNT; ++plane)
        {
            SCOPED_TRACE(testing::Message() << "plane " << plane);
            const VideoPlaneTextures &textures = frame.textures[plane];
            std::vector<RECT> dirty = faked3d::DirtyRects(textures.system);
            if (plane >= Planes())
            {
                EXPECT_TRUE(dirty.empty());
                EXPECT_EQ(nullptr, faked3d::UpdatedFrom(textures.device));
                continue;
            }
            EXPECT_FALSE(faked3d::LevelLocked(textures.system, 0));
            // The address was good only while the level was locked, so unlocking has to clear it
            // as well.
            EXPECT_EQ(nullptr, frame.planes[plane].pixels);
            bool chroma = plane == VIDEO_PLANE_CHROMA_RED || plane == VIDEO_PLANE_CHROMA_BLUE;
            const std::vector<std::pair<LONG, LONG>> &corners = chroma ? half : full;
            // Fatal on a mismatch, because the loop below indexes both entries.
            ASSERT_EQ(2u, dirty.size());
            for (size_t i = 0; i < 2; ++i)
            {
                EXPECT_EQ(corners[2 * i].first, dirty[i].left);
                EXPECT_EQ(corners[2 * i].second, dirty[i].top);
                EXPECT_EQ(corners[2 * i + 1].first, dirty[i].right);
                EXPECT_EQ(corners[2 * i + 1].second, dirty[i].bottom);
            }
            EXPECT_EQ(textures.system, faked3d::UpdatedFrom(textures.device));
        }
    }
    EXPECT_EQ(2 * Planes(), faked3d::CountCalls("UnlockRect"));
    EXPECT_EQ(2 * Planes(), faked3d::CountCalls("UpdateTexture"));
    // Two buffers times two rectangles, once for each plane in use.
    EXPECT_EQ(2 * 2 * Planes(), faked3d::CountCalls("AddDirtyRect"));
}

TEST_P(VideoTexturesTest, RectangleCountBeyondTheHandleIsCapped)
{
    BinkVideo handle = {};
    handle.rectCount = 1000;
    for (BinkRect &rect : handle.rects)
        rect = {0, 0, 2, 2};
    EXPECT_EQ(BINK_MAX_RECTS, BinkGetRects(&handle, 0));
    handle.rectCount = -1;
    EXPECT_EQ(0, BinkGetRects(&handle, 0));

    // The count is still -1, so no region is marked, yet every plane in use is copied. No lock
    // came before this call, and the copies do not depend on one.
    R_UnlockVideoTextures(device_, &video_, &handle);
    EXPECT_EQ(0, faked3d::CountCalls("AddDirtyRect"));
    EXPECT_EQ(2 * Planes(), faked3d::CountCalls("UpdateTexture"));
}

// Runs each test twice, and the lambda turns the parameter into a readable suffix for the test's
// name.
INSTANTIATE_TEST_SUITE_P(Alpha, VideoTexturesTest, ::testing::Bool(),
                         [](const testing::TestParamInfo<bool> &param) { return param.param ? "WithAlpha" : "NoAlpha"; });
}   // namespace
