// Water images: the animated spectrum against a plain double-precision
// transform, the texture chain the job uploads, its device lock, and the
// picmip reduction and grid checks of loaded spectra.
#include <gtest/gtest.h>

#include <math.h>

#include <atomic>
#include <thread>
#include <vector>

#include "renderer/device/r_dvars.h"
#include "renderer/image/r_water_local.h"
#include "renderer/r_image.h"
#include "tests/renderer/r_image_test.h"
#include "tests/support/test_random.h"

namespace
{
struct Spectrum
{
    std::vector<GfxComplex> h0;
    std::vector<float> omega;
    GfxWater water = {};

    Spectrum(int side, float time)
        : h0((size_t)side * side), omega((size_t)side * side)
    {
        water.time = time;
        water.h0 = h0.data();
        water.omega = omega.data();
        water.N = side;
        water.M = side;
    }
};

// Random waves; every eighth cell still, amplitudes large enough that some
// magnitudes saturate.
void FillRandom(Spectrum *s, uint32_t seed)
{
    testrandom::Random rng(seed);
    std::uniform_real_distribution<float> amplitude(-1.0f, 1.0f);
    std::uniform_real_distribution<float> frequency(0.1f, 20.0f);
    const float scale = (float)s->h0.size() * 0.4f;
    for (size_t i = 0; i < s->h0.size(); ++i)
    {
        s->h0[i].real = amplitude(rng) * scale;
        s->h0[i].imag = amplitude(rng) * scale;
        s->omega[i] = rng.Below(8) == 0 ? 0.0f : frequency(rng);
    }
}

// The job's bytes computed the slow way: each cell's phase from sin() in
// double precision, a direct 2-D sum with a positive exponent, then the
// saturating pack.
std::vector<uint8_t> ReferencePixels(const GfxWater &w)
{
    const int n = w.N;
    const double turn = 6.283185307179586;
    std::vector<double> re((size_t)n * n), im((size_t)n * n);
    for (int i = 0; i < n * n; ++i)
    {
        if (w.omega[i] == 0.0f)
            continue;
        float phase = w.time * 162.97466f * w.omega[i];
        int k = (int)phase & 1023;
        re[i] = sin(((k + 255) & 1023) * turn / 1024) * w.h0[i].real;
        im[i] = sin(k * turn / 1024) * w.h0[i].imag;
    }
    // Along each row, then along each column.
    std::vector<double> rowRe((size_t)n * n), rowIm((size_t)n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            for (int v = 0; v < n; ++v)
            {
                double a = turn * v * c / n;
                rowRe[r * n + c] += re[r * n + v] * cos(a) - im[r * n + v] * sin(a);
                rowIm[r * n + c] += re[r * n + v] * sin(a) + im[r * n + v] * cos(a);
            }
    std::vector<uint8_t> pixels((size_t)n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
        {
            double zr = 0, zi = 0;
            for (int u = 0; u < n; ++u)
            {
                double a = turn * u * r / n;
                zr += rowRe[u * n + c] * cos(a) - rowIm[u * n + c] * sin(a);
                zi += rowRe[u * n + c] * sin(a) + rowIm[u * n + c] * cos(a);
            }
            double magnitude = sqrt(zr * zr + zi * zi) / (n * n);
            pixels[r * n + c] = (uint8_t)(std::min(1.0, magnitude) * 255.999);
        }
    return pixels;
}

class WaterImageTest : public rimagetest::ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        R_InitWaterTables();
    }
};

TEST_F(WaterImageTest, PixelsMatchADirectTransform)
{
    struct Case
    {
        int side;
        float time;
        uint32_t seed;
    };
    const Case cases[] = {{4, 0.37f, 1}, {4, 0.0f, 2}, {64, 12.5f, 3}, {64, 0.9f, 4}, {16, -3.25f, 5}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.side << " x " << c.side << " at " << c.time);
        Spectrum s(c.side, c.time);
        FillRandom(&s, c.seed);
        std::vector<uint8_t> pixels(s.h0.size());
        R_WaterBuildPixels(&s.water, pixels.data());
        std::vector<uint8_t> expected = ReferencePixels(s.water);
        int saturated = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            // Single against double precision may land either side of a step.
            ASSERT_LE(abs(pixels[i] - expected[i]), 1) << "cell " << i;
            saturated += pixels[i] == 255;
        }
        EXPECT_GT(saturated, 0);
        EXPECT_LT(saturated, (int)pixels.size());
    }
}

TEST_F(WaterImageTest, StillCellsStayFlatAndTimeZeroUsesTheEntry255StepsOn)
{
    EXPECT_FLOAT_EQ(r_waterSine[255], (float)sin(89.6484375 * 3.141592653589793 / 180));
    EXPECT_FLOAT_EQ(r_waterSine[256], 1.0f);

    // One wave in cell 0: every output cell is |sine[255] x re| / 16. With
    // the entry 256 (exactly 1) the byte would be 200, and a cosine in the
    // imaginary part would add the large imaginary amplitude.
    Spectrum s(4, 0.0f);
    s.h0[0] = {16.0f * 200.001f / 255.999f, 900.0f};
    s.omega[0] = 3.0f;
    // A cell that does not move contributes nothing at any time.
    s.h0[5] = {5000.0f, 5000.0f};
    std::vector<uint8_t> pixels(16);
    R_WaterBuildPixels(&s.water, pixels.data());
    EXPECT_EQ(std::vector<uint8_t>(16, 199), pixels);

    s.h0[0] = {};
    for (float time : {0.0f, 1.5f, 100.25f})
    {
        s.water.time = time;
        R_WaterBuildPixels(&s.water, pixels.data());
        EXPECT_EQ(std::vector<uint8_t>(16, 0), pixels) << time;
    }
}

// Level `level` of a 2-D L8 texture as the fake keeps it.
std::vector<uint8_t> ReadLevel(GfxImage *image, int level)
{
    D3DSURFACE_DESC desc;
    EXPECT_EQ(D3D_OK, image->texture.map->GetLevelDesc(level, &desc));
    D3DLOCKED_RECT rect;
    EXPECT_EQ(D3D_OK, image->texture.map->LockRect(level, &rect, nullptr, D3DLOCK_READONLY));
    std::vector<uint8_t> bytes;
    for (UINT row = 0; row < desc.Height; ++row)
    {
        const uint8_t *from = static_cast<const uint8_t *>(rect.pBits) + row * rect.Pitch;
        bytes.insert(bytes.end(), from, from + desc.Width);
    }
    image->texture.map->UnlockRect(level);
    return bytes;
}

std::vector<uint8_t> BoxHalf(const std::vector<uint8_t> &pixels, int side)
{
    std::vector<uint8_t> half((size_t)(side / 2) * (side / 2));
    for (int r = 0; r < side / 2; ++r)
        for (int c = 0; c < side / 2; ++c)
            half[r * (side / 2) + c] = (uint8_t)((pixels[2 * r * side + 2 * c] + pixels[2 * r * side + 2 * c + 1] +
                                                  pixels[(2 * r + 1) * side + 2 * c] +
                                                  pixels[(2 * r + 1) * side + 2 * c + 1]) >>
                                                 2);
    return half;
}

class WaterJobTest : public WaterImageTest
{
protected:
    void SetUp() override
    {
        WaterImageTest::SetUp();
        Start();
    }
    // A water image as the zones make it: dynamic L8, the whole chain.
    static GfxImage *MakeImage(const char *name, int side, int levels = 0)
    {
        GfxImage *image = R_AllocImage(name, R_IMAGE_SOURCE_WATER, R_IMAGE_SEMANTIC_WATER, 0);
        EXPECT_EQ(D3D_OK, R_Create2DTexture(image, R_IMAGE_FLAG_DYNAMIC, side, side, levels, D3DFMT_L8));
        return image;
    }
};

TEST_F(WaterJobTest, UploadsEveryLevelDownToOneTexel)
{
    Spectrum s(64, 2.75f);
    FillRandom(&s, 11);
    s.water.image = MakeImage("water_job_64", 64);
    ASSERT_EQ(7u, s.water.image->texture.map->GetLevelCount());
    std::vector<uint8_t> expected(s.h0.size());
    R_WaterBuildPixels(&s.water, expected.data());

    faked3d::ClearCalls();
    R_QueueWaterImageJob(&s.water);
    Jobs_WaitUntil(Jobs_AreAllJobsDone);
    EXPECT_EQ(0, Jobs_GetWaterJobCount());
    EXPECT_EQ(7, faked3d::CountCalls("LockRect"));

    for (int level = 0, side = 64; level < 7; ++level, side /= 2)
    {
        SCOPED_TRACE(level);
        EXPECT_EQ(expected, ReadLevel(s.water.image, level));
        if (side > 1)
            expected = BoxHalf(expected, side);
    }
}

TEST_F(WaterJobTest, UploadsOnlyUnderTheDeviceLock)
{
    Spectrum s(4, 1.0f);
    FillRandom(&s, 12);
    s.water.image = MakeImage("water_job_lock", 4);
    faked3d::ClearCalls();

    ASSERT_EQ(1, R_AcquireDeviceLock());
    std::atomic<bool> done{false};
    std::thread worker([&] {
        GfxWater *record = &s.water;
        R_WaterImageJob(&record);
        done = true;
    });
    Sleep(100);
    EXPECT_FALSE(done.load());
    EXPECT_EQ(0, faked3d::CountCalls("LockRect"));
    R_ReleaseDeviceLock();
    worker.join();
    EXPECT_EQ(3, faked3d::CountCalls("LockRect"));   // 4, 2, 1
}

TEST_F(WaterJobTest, AnImageThatDoesNotFitItsGridIsLeftAlone)
{
    // A chain shorter than the grid's gets the levels it has.
    Spectrum s(16, 1.0f);
    FillRandom(&s, 13);
    s.water.image = MakeImage("water_job_short", 16, 2);
    faked3d::ClearCalls();
    GfxWater *record = &s.water;
    R_WaterImageJob(&record);
    EXPECT_EQ(2, faked3d::CountCalls("LockRect"));

    // A texture smaller than the grid gets nothing, and one message.
    s.water.image = MakeImage("water_job_small", 8);
    faked3d::ClearCalls();
    testconsole::g_console.clear();
    R_WaterImageJob(&record);
    R_WaterImageJob(&record);
    EXPECT_EQ(0, faked3d::CountCalls("LockRect"));
    const std::string message = "water image 'water_job_small' is 8 x 8, but its grid is 16 x 16\n";
    const size_t first = testconsole::g_console.find(message);
    EXPECT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, testconsole::g_console.find(message, first + 1));
}

// The job's pixels are one byte each: a texture of the grid's size in
// another format (a zone may give any) gets nothing, and one message.
TEST_F(WaterJobTest, AnImageThatIsNotLuminanceIsLeftAlone)
{
    Spectrum s(16, 1.0f);
    FillRandom(&s, 14);
    GfxWater *record = &s.water;
    for (D3DFORMAT format : {(D3DFORMAT)MAKEFOURCC('D', 'X', 'T', '1'), D3DFMT_A8R8G8B8})
    {
        SCOPED_TRACE((int)format);
        GfxImage *image = R_AllocImage(format == D3DFMT_A8R8G8B8 ? "water_job_argb" : "water_job_dxt1",
                                       R_IMAGE_SOURCE_WATER, R_IMAGE_SEMANTIC_WATER, 0);
        ASSERT_EQ(D3D_OK, R_Create2DTexture(image, R_IMAGE_FLAG_DYNAMIC, 16, 16, 0, format));
        s.water.image = image;
        faked3d::ClearCalls();
        testconsole::g_console.clear();
        R_WaterImageJob(&record);
        R_WaterImageJob(&record);
        EXPECT_EQ(0, faked3d::CountCalls("LockRect"));
        const std::string message =
            std::string("water image '") + image->name + "' is not an 8-bit luminance texture\n";
        const size_t first = testconsole::g_console.find(message);
        EXPECT_NE(std::string::npos, first);
        EXPECT_EQ(std::string::npos, testconsole::g_console.find(message, first + 1));
    }
}

TEST_F(WaterImageTest, PicmipKeepsEverySecondRowAndColumnDownToFour)
{
    struct Case
    {
        int picmip;
        int side;
        int expected;
    };
    const Case cases[] = {{1, 64, 32}, {1, 8, 4}, {1, 4, 4}, {1, 2, 2}, {0, 64, 64}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "picmip " << c.picmip << " on " << c.side);
        Dvar_SetInt(r_picmip_water, c.picmip, DVAR_SOURCE_INTERNAL);
        Spectrum s(c.side, 0.0f);
        for (int i = 0; i < c.side * c.side; ++i)
        {
            s.h0[i] = {(float)i, (float)-i};
            s.omega[i] = (float)i + 0.5f;
        }
        R_ApplyWaterPicmip(&s.water);
        ASSERT_EQ(c.expected, s.water.N);
        ASSERT_EQ(c.expected, s.water.M);
        const int step = c.side / c.expected;
        for (int r = 0; r < c.expected; ++r)
            for (int col = 0; col < c.expected; ++col)
            {
                const int old = r * step * c.side + col * step;
                ASSERT_EQ((float)old, s.h0[r * c.expected + col].real) << r << "," << col;
                ASSERT_EQ((float)-old, s.h0[r * c.expected + col].imag);
                ASSERT_EQ((float)old + 0.5f, s.omega[r * c.expected + col]);
            }
    }

    // A process without the renderer's dvars (a dedicated server) reads the
    // same zones and keeps the spectrum whole.
    const auto registered = r_picmip_water;
    r_picmip_water = nullptr;
    Spectrum whole(64, 0.0f);
    R_ApplyWaterPicmip(&whole.water);
    r_picmip_water = registered;
    EXPECT_EQ(64, whole.water.N);
    EXPECT_EQ(64, whole.water.M);
}

TEST_F(WaterImageTest, GridsTheJobCannotHoldAreRefused)
{
    Dvar_SetInt(r_picmip_water, 1, DVAR_SOURCE_INTERNAL);
    const int grids[][2] = {{64, 32}, {48, 48}, {128, 128}, {0, 0}, {-64, -64}, {3, 3}};
    for (const auto &grid : grids)
    {
        SCOPED_TRACE(testing::Message() << grid[0] << " x " << grid[1]);
        GfxWater water = {};
        water.N = grid[0];
        water.M = grid[1];
        testconsole::g_console.clear();
        R_ApplyWaterPicmip(&water);
        EXPECT_NE(std::string::npos, testconsole::g_console.find(
                                         va("water grid %i x %i is not square, a power of two and at most 64 x 64\n",
                                            grid[0], grid[1])));
        EXPECT_EQ(0, water.N);
        EXPECT_EQ(0, water.M);
        // The job refuses the grid as read, before touching the missing arrays.
        water.N = grid[0];
        water.M = grid[1];
        GfxWater *record = &water;
        R_WaterImageJob(&record);
    }
}

// A zone's special texture may leave out either table while its grid says it
// holds them: the grid is refused as read, and the job touches nothing.
TEST_F(WaterImageTest, AGridWithoutItsTablesIsRefused)
{
    Dvar_SetInt(r_picmip_water, 1, DVAR_SOURCE_INTERNAL);
    for (int missing = 0; missing < 2; ++missing)
    {
        SCOPED_TRACE(missing ? "omega" : "h0");
        Spectrum s(16, 1.0f);
        FillRandom(&s, 15);
        if (missing)
            s.water.omega = nullptr;
        else
            s.water.h0 = nullptr;
        testconsole::g_console.clear();
        R_ApplyWaterPicmip(&s.water);
        EXPECT_NE(std::string::npos, testconsole::g_console.find("water grid 16 x 16 has no spectrum\n"));
        EXPECT_EQ(0, s.water.N);
        EXPECT_EQ(0, s.water.M);
        s.water.N = 16;
        s.water.M = 16;
        GfxWater *record = &s.water;
        R_WaterImageJob(&record);
    }
}
} // namespace
