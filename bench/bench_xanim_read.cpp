// Sampling animation data: a pass over a loaded animation's streams that
// decodes every bone's rotation and translation at one time (key search,
// the two keys around it, interpolation), against a plain read of the same
// stream bytes. Both report the animation's stream bytes per second, so the
// ratio says how close sampling comes to touching the data at memory speed.
//   BM_Sample/<kind> and BM_ReadStreams/<kind>, kind 0: 128 bones looping
//   over 31 frames (u8 indices); kind 1: 128 bones over 400 frames with long
//   tracks (u16 indices, coarse tables).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "animation/xanim_data_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "tools/animwriter/animwriter.h"

namespace
{
std::string g_file;

int ReadFile(const char *, void **buffer)
{
    *buffer = malloc(g_file.size() + 1);
    memcpy(*buffer, g_file.data(), g_file.size());
    return (int)g_file.size();
}

void *Alloc(int size)
{
    return calloc(1, (size_t)size);
}

void Discard(const char *) {}

// 128 bones over the categories: animated full and simple rotations, single
// keys, still bones; animated 8-bit and 16-bit translations, single ones.
aw::AnimFile Animation(int kind)
{
    aw::AnimFile file;
    file.frameCount = kind == 0 ? 30 : 400;
    file.looping = kind == 0;
    int frames = aw::Frames(file);
    for (int b = 0; b < 128; ++b)
    {
        aw::Bone bone;
        bone.name = "bone" + std::to_string(b);
        bone.simple = b % 4 == 1;
        int keys = b % 8 == 7 ? 1 : b % 16 == 6 ? 0 : kind == 0 ? frames : (b % 3 == 0 ? 300 : 65 + b);
        for (int k = 0; k < keys; ++k)
        {
            bone.rot.frames.push_back((uint16_t)(keys >= frames ? k : (k * (frames - 1)) / (keys - 1 ? keys - 1 : 1)));
            aw::RotKey key;
            key.x = (int16_t)(bone.simple ? 0 : 1000 + 10 * k);
            key.z = (int16_t)(300 * k % 20000);
            bone.rot.keys.push_back(key);
        }
        int moves = b % 5 == 0 ? (kind == 0 ? frames : 100) : b % 5 == 1 ? 1 : 0;
        if (moves == 1)
            bone.trans = aw::OneTrans(1, 2, 3);
        else if (moves > 1)
        {
            const float mins[3] = {-1, -2, -3}, size[3] = {2, 4, 6};
            std::vector<uint16_t> at;
            std::vector<aw::TransKey> values(moves);
            for (int k = 0; k < moves; ++k)
            {
                at.push_back((uint16_t)(moves >= frames ? k : (k * (frames - 1)) / (moves - 1)));
                values[k].q[0] = (uint16_t)(k * 2);
                values[k].q[1] = (uint16_t)(k * 5);
            }
            bone.trans = aw::Trans(at, b % 10 == 0, mins, size, values);
        }
        file.bones.push_back(bone);
    }
    return file;
}

XAnimParts *Load(int kind)
{
    static bool ready = false;
    if (!ready)
    {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        Sys_SetConsoleCapture(Discard);
        Com_InitHunkMemoryOfSize(1 << 20);
        Scr_InitStrings(0);
        XAnim_SetFileHooks(ReadFile, free);
        ready = true;
    }
    static XAnimParts *loaded[2];
    if (!loaded[kind])
    {
        g_file = aw::WriteAnim(Animation(kind));
        loaded[kind] = XAnimLoadFile("bench", Alloc);
        if (!loaded[kind])
            abort();
    }
    return loaded[kind];
}

int StreamBytes(const XAnimParts *p)
{
    return p->byteStreamCount + 2 * p->shortStreamCount + 4 * p->floatStreamCount + 2 * p->shortKeysCount +
           p->byteKeysCount + 2 * p->frameIndicesCount;
}

struct SampledBone
{
    float q[4];
    float t[3];
    float weight;
};

// Key interval j (index[j] <= f < index[j + 1], 0 <= j < count - 1): first
// the proportional guess from the time, then halving on the side it missed.
template <typename Index> int FindInterval(const Index *index, int count, int f, float time)
{
    int intervals = count - 1;
    int j = (int)((float)intervals * time);
    if (j >= intervals)
        j = intervals - 1;
    int lo, hi;
    if ((int)index[j] > f)
    {
        lo = 0;
        hi = j;
    }
    else if ((int)index[j + 1] <= f)
    {
        lo = j + 1;
        hi = intervals;
    }
    else
        return j;
    while (hi - lo > 1)
    {
        int mid = (lo + hi) >> 1;
        if ((int)index[mid] <= f)
            lo = mid;
        else
            hi = mid;
    }
    return lo < intervals ? lo : intervals - 1;
}

// The reading cursors of one pass over the streams.
struct Cursors
{
    const uint8_t *bytes;
    const int16_t *shorts;
    const float *floats;
    const int16_t *shortKeys;
    const uint8_t *byteKeys;
    const uint16_t *frameIndices;
};

// Finds the interval of a track of k + 1 keys at frame time ft, consuming
// its frame indices from the cursors; returns j and the fraction.
int TrackKey(Cursors *at, bool small, int k, float ft, float time, float *frac)
{
    int f = (int)ft;
    int j;
    int first, next;
    if (small)
    {
        const uint8_t *index = at->bytes;
        at->bytes += k + 1;
        j = FindInterval(index, k + 1, f, time);
        first = index[j];
        next = index[j + 1];
    }
    else if (k < 64)
    {
        const uint16_t *index = (const uint16_t *)at->shorts;
        at->shorts += k + 1;
        j = FindInterval(index, k + 1, f, time);
        first = index[j];
        next = index[j + 1];
    }
    else
    {
        const uint16_t *coarse = (const uint16_t *)at->shorts;
        int entries = ((k - 1) >> 8) + 2;
        at->shorts += entries;
        const uint16_t *index = at->frameIndices;
        at->frameIndices += k + 1;
        int block = FindInterval(coarse, entries, f, time);
        int begin = 256 * block;
        int end = begin + 256 < k ? begin + 256 : k;
        float within = (float)k * time - (float)begin;
        within = within < 0 ? 0 : within / (float)(end - begin);
        j = begin + FindInterval(index + begin, end - begin + 1, f, within > 1 ? 1 : within);
        first = index[j];
        next = index[j + 1];
    }
    float t = (ft - (float)first) / (float)(next - first);
    *frac = t < 0 ? 0 : t > 1 ? 1 : t;
    return j;
}

void Sample(const XAnimParts *p, float time, SampledBone *out)
{
    const float scale = 1.0f / 32767.0f;
    bool small = p->numframes < 256;
    float ft = time * (float)p->numframes;
    Cursors at = {p->byteStream, p->shortStream, p->floatStream, p->shortKeys, p->byteKeys, p->frameIndices};
    int b = 0;
    for (int i = 0; i < p->categoryCounts[0]; ++i, ++b)
        out[b] = {{0, 0, 0, 1}, {0, 0, 0}, 0};
    for (int cat = 1; cat <= 2; ++cat)
    {
        int comps = cat == 1 ? 2 : 4;
        for (int i = 0; i < p->categoryCounts[cat]; ++i, ++b)
        {
            int k = *at.shorts++;
            const int16_t *keys = at.shortKeys;
            at.shortKeys += comps * (k + 1);
            float frac;
            int j = TrackKey(&at, small, k, ft, time, &frac);
            const int16_t *a = keys + comps * j;
            const int16_t *c = a + comps;
            float w0 = (1 - frac) * scale, w1 = frac * scale;
            SampledBone &bone = out[b];
            if (comps == 2)
            {
                bone.q[0] = bone.q[1] = 0;
                bone.q[2] = w0 * a[0] + w1 * c[0];
                bone.q[3] = w0 * a[1] + w1 * c[1];
            }
            else
            {
                for (int n = 0; n < 4; ++n)
                    bone.q[n] = w0 * a[n] + w1 * c[n];
            }
        }
    }
    for (int i = 0; i < p->categoryCounts[3]; ++i, ++b)
    {
        out[b].q[0] = out[b].q[1] = 0;
        out[b].q[2] = at.shorts[0] * scale;
        out[b].q[3] = at.shorts[1] * scale;
        at.shorts += 2;
    }
    for (int i = 0; i < p->categoryCounts[4]; ++i, ++b)
    {
        for (int n = 0; n < 4; ++n)
            out[b].q[n] = at.shorts[n] * scale;
        at.shorts += 4;
    }
    for (int cat = 5; cat <= 6; ++cat)
    {
        for (int i = 0; i < p->categoryCounts[cat]; ++i)
        {
            SampledBone &bone = out[*at.bytes++];
            int k = *at.shorts++;
            const float *range = at.floats;
            at.floats += 6;
            const uint8_t *byteKeys = at.byteKeys;
            const uint16_t *shortKeys = (const uint16_t *)at.shortKeys;
            if (cat == 5)
                at.byteKeys += 3 * (k + 1);
            else
                at.shortKeys += 3 * (k + 1);
            float frac;
            int j = TrackKey(&at, small, k, ft, time, &frac);
            for (int n = 0; n < 3; ++n)
            {
                float v0 = cat == 5 ? byteKeys[3 * j + n] : shortKeys[3 * j + n];
                float v1 = cat == 5 ? byteKeys[3 * j + 3 + n] : shortKeys[3 * j + 3 + n];
                bone.t[n] = range[n] + range[3 + n] * ((1 - frac) * v0 + frac * v1);
            }
            bone.weight = 1;
        }
    }
    for (int i = 0; i < p->categoryCounts[7]; ++i)
    {
        SampledBone &bone = out[*at.bytes++];
        for (int n = 0; n < 3; ++n)
            bone.t[n] = at.floats[n];
        at.floats += 3;
        bone.weight = 1;
    }
    for (int i = 0; i < p->categoryCounts[8]; ++i)
        out[*at.bytes++].weight = 1;
}

void BM_Sample(benchmark::State &state)
{
    const XAnimParts *p = Load((int)state.range(0));
    SampledBone bones[256];
    float time = 0;
    for (auto _ : state)
    {
        // A time below 1 that wanders over the whole animation.
        time += 0.6180339f;
        if (time >= 1)
            time -= 1;
        Sample(p, time * 0.999f, bones);
        benchmark::DoNotOptimize(bones);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * StreamBytes(p));
}
BENCHMARK(BM_Sample)->Arg(0)->Arg(1);

// Copies a stream out: a plain read (and write) of its bytes.
uint8_t g_copy[1 << 18];
size_t Copy(size_t at, const void *data, int size)
{
    if (size)
        memcpy(g_copy + at, data, (size_t)size);
    return at + (size_t)size;
}

void BM_ReadStreams(benchmark::State &state)
{
    const XAnimParts *p = Load((int)state.range(0));
    for (auto _ : state)
    {
        size_t at = Copy(0, p->byteStream, p->byteStreamCount);
        at = Copy(at, p->shortStream, 2 * p->shortStreamCount);
        at = Copy(at, p->floatStream, 4 * p->floatStreamCount);
        at = Copy(at, p->shortKeys, 2 * p->shortKeysCount);
        at = Copy(at, p->byteKeys, p->byteKeysCount);
        at = Copy(at, p->frameIndices, 2 * p->frameIndicesCount);
        benchmark::DoNotOptimize(at);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * StreamBytes(p));
}
BENCHMARK(BM_ReadStreams)->Arg(0)->Arg(1);
} // namespace
