// Image decoding and the water image job.
//
// Entropy-coded levels beside zlib: 50 photograph-like 256 x 256 pictures
// (smooth gradients, grain and hard-edged shapes, made here from a fixed
// seed) written by the image writer as entropy-coded RGB files (format 7)
// and read back through the pixel reader on the file in memory (R, G, B, A
// out); against zlib's inflate of the same pixels deflated at level 6, as
// their RGB bytes and as the RGBA bytes the reader gives. Speeds compare in
// pixels per second (items) and output bytes; "storedBytes" is what each
// keeps of the 50 pictures and "bytesVsZlib" the files' bytes over zlib's of
// the RGB bytes (the aim: at least half zlib's speed, at most 1.1 times its
// bytes). The pictures decode to exactly their pixels, or the case fails.
//
// DXT: whole 512 x 512 levels of random DXT1 and DXT5 blocks decoded to RGBA,
// in MB/s of RGBA out.
//
// Water: one R_WaterImageJob on a 64 x 64 spectrum, with its seven uploads
// to a dynamic L8 texture of the recording fake of Direct3D 9 (call log off),
// against a 1 ms budget; "budgetShare" is the job's share of it (the aim: at
// most 0.3).
#include <benchmark/benchmark.h>

#include <windows.h>
#include <zlib.h>

#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "renderer/image/r_image_file.h"
#include "renderer/image/r_water_local.h"
#include "renderer/r_local.h"
#include "tests/support/fake_d3d9.h"
#include "tools/imagewriter/imagewriter.h"

namespace
{
const int kPictures = 50;
const int kSide = 256;

struct Picture
{
    std::vector<uint8_t> rgb;        // R, G, B
    std::vector<uint8_t> file;       // the ".zqi" file
    std::vector<uint8_t> deflated[2];   // zlib, level 6: the RGB bytes, the RGBA bytes
};

struct PictureSet
{
    std::vector<Picture> pictures;
    size_t fileBytes = 0;
    size_t deflatedBytes[2] = {};
    std::string error;
};

// A picture as a camera might give it: a few broad colour gradients, shapes
// with hard edges and their own shading, and grain over everything.
std::vector<uint8_t> PhotographLike(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> grain(0.0f, 2.5f);
    float base[3], slopeX[3], slopeY[3], wave[3], phase[3];
    for (int c = 0; c < 3; ++c)
    {
        base[c] = 40 + 150 * unit(rng);
        slopeX[c] = (unit(rng) - 0.5f) * 0.6f;
        slopeY[c] = (unit(rng) - 0.5f) * 0.6f;
        wave[c] = 25 * unit(rng);
        phase[c] = 6.28f * unit(rng);
    }
    struct Shape
    {
        bool disc;
        float x, y, size, tilt;
        float colour[3];
    };
    std::vector<Shape> shapes(3 + rng() % 5);
    for (Shape &s : shapes)
    {
        s.disc = rng() % 2;
        s.x = kSide * unit(rng);
        s.y = kSide * unit(rng);
        s.size = 15 + 60 * unit(rng);
        s.tilt = (unit(rng) - 0.5f) * 0.8f;
        for (float &c : s.colour)
            c = 255 * unit(rng);
    }
    const float frequency = 0.01f + 0.03f * unit(rng);
    std::vector<uint8_t> rgb((size_t)kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            float value[3];
            for (int c = 0; c < 3; ++c)
                value[c] = base[c] + slopeX[c] * x + slopeY[c] * y +
                           wave[c] * sinf(frequency * (x + 0.7f * y) + phase[c]);
            for (const Shape &s : shapes)
            {
                const float dx = x - s.x, dy = y - s.y;
                const bool inside = s.disc ? dx * dx + dy * dy < s.size * s.size
                                           : fabsf(dx) < s.size && fabsf(dy) < s.size * 0.6f;
                if (inside)
                    for (int c = 0; c < 3; ++c)
                        value[c] = s.colour[c] + s.tilt * (dx + dy);
            }
            for (int c = 0; c < 3; ++c)
            {
                const float v = value[c] + grain(rng);
                rgb[((size_t)y * kSide + x) * 3 + c] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return rgb;
}

PictureSet &Pictures()
{
    static PictureSet set;
    if (!set.pictures.empty() || !set.error.empty())
        return set;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    std::mt19937 rng(20261231);
    for (int i = 0; i < kPictures; ++i)
    {
        Picture picture;
        picture.rgb = PhotographLike(rng);
        std::vector<uint8_t> rgba((size_t)kSide * kSide * 4);
        for (size_t p = 0; p < (size_t)kSide * kSide; ++p)
        {
            rgba[p * 4 + 0] = picture.rgb[p * 3 + 0];
            rgba[p * 4 + 1] = picture.rgb[p * 3 + 1];
            rgba[p * 4 + 2] = picture.rgb[p * 3 + 2];
            rgba[p * 4 + 3] = 255;
        }
        iw::Image image = iw::MakeImage(iw::FORMAT_CODED_RGB8, 0, kSide, kSide, {rgba});
        if (!iw::WriteZqi(image, &picture.file, &set.error))
            return set;
        const std::vector<uint8_t> *plain[2] = {&picture.rgb, &rgba};
        for (int k = 0; k < 2; ++k)
        {
            std::vector<uint8_t> &deflated = picture.deflated[k];
            uLongf deflatedSize = compressBound((uLong)plain[k]->size());
            deflated.resize(deflatedSize);
            if (compress2(deflated.data(), &deflatedSize, plain[k]->data(), (uLong)plain[k]->size(), 6) != Z_OK)
            {
                set.error = "deflate failed";
                return set;
            }
            deflated.resize(deflatedSize);
            set.deflatedBytes[k] += deflatedSize;
        }
        set.fileBytes += picture.file.size();
        set.pictures.push_back(std::move(picture));
    }
    return set;
}

int64_t Pixels(const PictureSet &set)
{
    return (int64_t)set.pictures.size() * kSide * kSide;
}

void BM_EntropyDecode(benchmark::State &state)
{
    PictureSet &set = Pictures();
    if (!set.error.empty())
    {
        state.SkipWithError(set.error.c_str());
        return;
    }
    // Each picture reads back to exactly its pixels.
    for (const Picture &picture : set.pictures)
    {
        ImageRgba rgba;
        if (!Image_LoadRgbaFromBuffer(&rgba, "bench", picture.file.data(), (int)picture.file.size()))
        {
            state.SkipWithError("the pixel reader refused a picture");
            return;
        }
        bool same = rgba.width == kSide && rgba.height == kSide;
        for (size_t p = 0; same && p < (size_t)kSide * kSide; ++p)
            same = memcmp(&rgba.pixels[p * 4], &picture.rgb[p * 3], 3) == 0;
        Image_FreeRgba(&rgba);
        if (!same)
        {
            state.SkipWithError("a picture did not read back to its pixels");
            return;
        }
    }
    for (auto _ : state)
    {
        for (const Picture &picture : set.pictures)
        {
            ImageRgba rgba;
            Image_LoadRgbaFromBuffer(&rgba, "bench", picture.file.data(), (int)picture.file.size());
            benchmark::DoNotOptimize(rgba.pixels);
            Image_FreeRgba(&rgba);
        }
    }
    // The pixel reader gives R, G, B, A.
    state.SetItemsProcessed(state.iterations() * Pixels(set));
    state.SetBytesProcessed(state.iterations() * Pixels(set) * 4);
    state.counters["storedBytes"] = (double)set.fileBytes;
    state.counters["bytesVsZlib"] = (double)set.fileBytes / (double)set.deflatedBytes[0];
}
BENCHMARK(BM_EntropyDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State &state)
{
    PictureSet &set = Pictures();
    if (!set.error.empty())
    {
        state.SkipWithError(set.error.c_str());
        return;
    }
    const int channels = (int)state.range(0);
    const int k = channels == 3 ? 0 : 1;
    std::vector<uint8_t> out((size_t)kSide * kSide * channels);
    for (auto _ : state)
    {
        for (const Picture &picture : set.pictures)
        {
            uLongf size = (uLongf)out.size();
            const std::vector<uint8_t> &deflated = picture.deflated[k];
            if (uncompress(out.data(), &size, deflated.data(), (uLong)deflated.size()) != Z_OK)
            {
                state.SkipWithError("inflate failed");
                return;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Pixels(set));
    state.SetBytesProcessed(state.iterations() * Pixels(set) * channels);
    state.counters["storedBytes"] = (double)set.deflatedBytes[k];
}
// The pictures' RGB bytes, and the RGBA bytes the pixel reader gives.
BENCHMARK(BM_ZlibInflate)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_DxtDecode(benchmark::State &state)
{
    const int format = (int)state.range(0);
    const int side = 512;
    const int blockBytes = format == IMAGE_FILE_DXT1 ? 8 : 16;
    std::vector<uint8_t> blocks((size_t)(side / 4) * (side / 4) * blockBytes);
    std::mt19937 rng(format);
    for (uint8_t &b : blocks)
        b = (uint8_t)rng();
    std::vector<uint8_t> rgba((size_t)side * side * 4);
    for (auto _ : state)
    {
        Image_DecodeDxtLevel(format, blocks.data(), side, side, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)rgba.size());
}
BENCHMARK(BM_DxtDecode)->Arg(IMAGE_FILE_DXT1)->Arg(IMAGE_FILE_DXT5)->Unit(benchmark::kMicrosecond);

void BM_WaterImageJob64(benchmark::State &state)
{
    if (!Dvar_IsInitialized())
        Dvar_Init();
    R_RegisterDvars();
    faked3d::Reset();
    faked3d::SetCallLog(false);
    if (!r_dx.device)
        r_dx.device = faked3d::NewDevice();
    R_InitWaterTables();

    const int side = 64;
    std::vector<GfxComplex> h0((size_t)side * side);
    std::vector<float> omega((size_t)side * side);
    std::mt19937 rng(64);
    std::uniform_real_distribution<float> amplitude(-300.0f, 300.0f);
    std::uniform_real_distribution<float> frequency(0.5f, 12.0f);
    for (size_t i = 0; i < h0.size(); ++i)
    {
        h0[i] = {amplitude(rng), amplitude(rng)};
        omega[i] = frequency(rng);
    }
    GfxImage image = {};
    image.name = "bench_water";
    if (R_Create2DTexture(&image, R_IMAGE_FLAG_DYNAMIC, side, side, 0, D3DFMT_L8) != D3D_OK)
    {
        state.SkipWithError("no water texture");
        return;
    }
    GfxWater water = {};
    water.h0 = h0.data();
    water.omega = omega.data();
    water.N = side;
    water.M = side;
    water.image = &image;
    GfxWater *record = &water;
    LARGE_INTEGER ticksPerSecond, start, end;
    QueryPerformanceFrequency(&ticksPerSecond);
    QueryPerformanceCounter(&start);
    for (auto _ : state)
    {
        water.time += 0.016f;
        R_WaterImageJob(&record);
    }
    QueryPerformanceCounter(&end);
    R_ReleaseImage(&image);
    // Milliseconds per job: its share of the 1 ms budget.
    const double milliseconds = 1000.0 * (double)(end.QuadPart - start.QuadPart) / (double)ticksPerSecond.QuadPart;
    state.counters["budgetShare"] = state.iterations() ? milliseconds / (double)state.iterations() : 0.0;
}
BENCHMARK(BM_WaterImageJob64)->Unit(benchmark::kMicrosecond);
} // namespace
