// Long runs of damaged animation files through the animation loader:
//   fuzz_anims [seed [count]]. Each case changes a few bytes of a sample
// animation (small or wide frame indices, a delta part, every storage
// category, notetracks) or cuts it short, then loads it and walks the
// record's streams by their counts. Prints the outcome counts; a crash, a
// hang or a record whose streams do not hold together ends the run. Each
// loaded record is also damaged in memory, as a zone could deliver it, and
// the check of outside records must refuse it or the walk must take it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "animation/xanim_data_local.h"
#include "bench/fuzz/fuzz_watch.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "bench/bench_anim_file.h"
#include "tools/animwriter/animwriter.h"

namespace
{
using benchanim::g_file;
using benchanim::ReadFile;
using benchanim::Discard;

void FreeFile(void *buffer)
{
    free(buffer);
}

aw::AnimFile Sample(uint16_t frames)
{
    aw::AnimFile file;
    file.frameCount = frames;
    file.looping = frames < 100;
    file.hasDelta = true;
    file.deltaRot.frames = {0, 3};
    file.deltaRot.z = {5, -30000};
    const float mins[3] = {0, 0, 0}, size[3] = {1, 2, 3};
    aw::TransKey a, b;
    b.q[0] = 200;
    file.deltaTrans = aw::Trans({0, 4}, true, mins, size, {a, b});
    aw::Bone full;
    full.name = "full";
    full.rot.frames = {1, 2, 4};
    full.rot.keys.resize(3);
    full.rot.keys[1].x = -30000;
    full.trans = aw::Trans({0, 2}, false, mins, size, {a, b});
    aw::Bone simple;
    simple.name = "simple";
    simple.simple = true;
    simple.flip = true;
    for (int i = 0; i < 70; ++i)
    {
        simple.rot.frames.push_back((uint16_t)i);
        simple.rot.keys.push_back({});
    }
    aw::Bone one;
    one.name = "one";
    one.rot.keys.resize(1);
    one.trans = aw::OneTrans(1, 2, 3);
    aw::Bone still;
    still.name = "still";
    file.bones = {full, simple, one, still};
    file.notetracks = {{"a", 1}, {"b", 3}};
    return file;
}

// False when the streams do not hold what their counts say: exactly that
// (as the loader packs them), or at least that.
bool Walk(const XAnimParts *p, bool exact = true)
{
    int small = p->numframes < 256;
    int b = 0, s = 0, f = 0, sk = 0, bk = 0, fi = 0;
    auto indices = [&](int k) {
        if (small)
            b += k + 1;
        else if (k < 64)
            s += k + 1;
        else
        {
            fi += k + 1;
            s += ((k - 1) >> 8) + 2;
        }
    };
    int animated = p->categoryCounts[1] + p->categoryCounts[2];
    for (int i = 0; i < animated; ++i)
    {
        if (s >= p->shortStreamCount)
            return false;
        int k = p->shortStream[s++];
        sk += (k + 1) * (i < p->categoryCounts[1] ? 2 : 4);
        indices(k);
    }
    s += 2 * p->categoryCounts[3] + 4 * p->categoryCounts[4];
    int moving = p->categoryCounts[5] + p->categoryCounts[6];
    for (int t = 0; t < p->numBones; ++t)
    {
        if (b >= p->byteStreamCount || p->byteStream[b++] >= p->numBones)
            return false;
        if (t < moving)
        {
            if (s >= p->shortStreamCount)
                return false;
            int k = p->shortStream[s++];
            f += 6;
            if (t < p->categoryCounts[5])
                bk += 3 * (k + 1);
            else
                sk += 3 * (k + 1);
            indices(k);
        }
        else if (t < moving + p->categoryCounts[7])
            f += 3;
    }
    if (!exact)
        return b <= p->byteStreamCount && s <= p->shortStreamCount && f <= p->floatStreamCount &&
               sk <= p->shortKeysCount && bk <= p->byteKeysCount && fi <= p->frameIndicesCount;
    return b == p->byteStreamCount && s == p->shortStreamCount && f == p->floatStreamCount &&
           sk == p->shortKeysCount && bk == p->byteKeysCount && fi == p->frameIndicesCount;
}
} // namespace

int main(int argc, char **argv)
{
    unsigned seed = argc > 1 ? (unsigned)strtoul(argv[1], nullptr, 0) : 1;
    long count = argc > 2 ? strtol(argv[2], nullptr, 0) : 100000;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Sys_SetConsoleCapture(Discard);
    Com_InitHunkMemoryOfSize(8 << 20);
    Scr_InitStrings(0);
    XAnim_SetFileHooks(ReadFile, FreeFile);
    const std::string good[] = {aw::WriteAnim(Sample(20)), aw::WriteAnim(Sample(300))};
    std::mt19937 rng(seed);
    long loaded = 0;
    fuzzwatch::Start(seed);
    // One random stream runs through all the cases: a hang or crash names
    // the run's seed, and done= the case.
    fuzzwatch::g_currentSeed = seed;
    for (long i = 0; i < count; ++i)
    {
        fuzzwatch::g_progress = i;
        Hunk_ShutdownMemory();
        g_file = good[rng() % 2];
        if (rng() % 8 == 0)
            g_file.resize(rng() % g_file.size());
        else
        {
            for (int k = 1 + (int)(rng() % 6); k > 0; --k)
                g_file[rng() % g_file.size()] = (char)rng();
        }
        XAnimParts *parts = XAnimLoadFile("fz", Hunk_AllocLow);
        if (!parts)
            continue;
        ++loaded;
        if (!Walk(parts) || !XAnimIsWellFormed(parts))
        {
            printf("seed %u case %ld: the streams do not match their counts\n", seed, i);
            return 1;
        }
        // The same record damaged as a zone could deliver it: the check of
        // outside records takes only what the walk takes.
        XAnimParts damaged = *parts;
        std::vector<int16_t> shorts(parts->shortStream, parts->shortStream + parts->shortStreamCount);
        std::vector<uint8_t> bytes(parts->byteStream, parts->byteStream + parts->byteStreamCount);
        switch (rng() % 4)
        {
        case 0:
            damaged.categoryCounts[rng() % 9] += (uint8_t)(rng() % 5 - 2);
            break;
        case 1:
            if (!shorts.empty())
                shorts[rng() % shorts.size()] = (int16_t)rng();
            break;
        case 2:
            if (!bytes.empty())
                bytes[rng() % bytes.size()] = (uint8_t)rng();
            break;
        default:
            damaged.numframes = (uint16_t)(rng() % 600);
            break;
        }
        damaged.shortStream = shorts.data();
        damaged.byteStream = bytes.data();
        if (XAnimIsWellFormed(&damaged) && !Walk(&damaged, false))
        {
            printf("seed %u case %ld: a damaged record passed the check\n", seed, i);
            return 1;
        }
        XAnimReleaseNames(parts);
    }
    printf("seed %u: %ld cases, %ld loaded, %ld refused\n", seed, count, loaded, count - loaded);
    return 0;
}
