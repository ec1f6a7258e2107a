// Sampling animation data: the blend calculation of a 128-bone object
// playing one loaded animation (every bone's rotation and translation at one
// time: key search, the two keys around it, interpolation, blending),
// against a plain read of the same stream bytes (ReadStream below says how).
// Both report the animation's stream bytes per second, so the ratio says how
// close sampling comes to touching the data at memory speed.
//   BM_Calc/<kind> and BM_ReadStreams/<kind>, kind 0: 128 bones looping
//   over 31 frames (u8 indices); kind 1: 128 bones over 400 frames with long
//   tracks (u16 indices, coarse tables). Sampling is credited with every
//   stream byte, though of a long track it reads only the coarse table and
//   the few indices and keys around the time: kind 1 can pass the plain read.
#include <benchmark/benchmark.h>

#include <emmintrin.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "animation/xanim_data_local.h"
#include "animation/xanim_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "script/script.h"
#include "bench/bench_anim_file.h"
#include "bench/bench_anim_model.h"
#include "tools/animwriter/animwriter.h"

namespace
{
using benchanim::g_file;
using benchanim::ReadFile;
using benchanim::Alloc;
using benchanim::Discard;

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

// An object playing a tree of one animation (the root and the animation at
// full weight) over the 128-bone model.
struct Player
{
    DObj obj;
    BoneMatrix mats[DOBJ_MAX_PARTS];
};

Player *MakePlayer(int kind)
{
    static Player *players[2];
    if (players[kind])
        return players[kind];
    XAnimParts *parts = Load(kind);
    static bool ready = false;
    if (!ready)
    {
        MT_InitArena(0);
        XAnimInit();
        ready = true;
    }
    int size = (int)offsetof(XAnim, entries) + 2 * (int)sizeof(XAnimEntry);
    XAnim *anims = (XAnim *)Alloc(size);
    anims->size = 2;
    anims->entries[0].numChildren = 1;
    anims->entries[0].u.blend.firstChild = 1;
    anims->entries[1].isAnim = 1;
    anims->entries[1].u.parts = parts;
    Player *player = new Player;
    // Every bone of the animation lands on a model bone.
    DObjModel model = {benchanim::ChainModel("bone", 0, 128), 0, 0};
    DObjCreate(&player->obj, XAnimCreateTree(anims, Alloc), &model, 1, 1);
    player->obj.skel.mat = player->mats;
    XAnimSetGoalWeightLimited(&player->obj, 1, 1.0f, 0, 1, 0, 0, false);
    players[kind] = player;
    return player;
}

const uint32_t kAllBones[4] = {~0u, ~0u, ~0u, ~0u};

// The blend calculation of every bone at one time: each bone's track keys
// searched and interpolated, the rotations blended and normalised.
void BM_Calc(benchmark::State &state)
{
    const int kind = (int)state.range(0);
    Player *player = MakePlayer(kind);
    DObj *obj = &player->obj;
    float time = 0;
    for (auto _ : state)
    {
        // A time below 1 that wanders over the whole animation.
        time += 0.6180339f;
        if (time >= 1)
            time -= 1;
        XAnimSetTime(obj->tree, 1, time * 0.999f);
        memset(obj->skel.partBits, 0, sizeof(obj->skel.partBits));
        XAnimCalc(obj, kAllBones);
        benchmark::DoNotOptimize(player->mats[127]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * StreamBytes(Load(kind)));
}
BENCHMARK(BM_Calc)->Arg(0)->Arg(1);

// The reference: every byte of the six streams read once, in place, with
// aligned 16-byte loads summed into four vector registers (a stream's
// unaligned first and last bytes one at a time), nothing written back. The
// loads are spelt out, so every build and every run times the same
// instructions whatever the streams' addresses, at the widest plain read a
// 32-bit program with SSE2 makes.
uint32_t ReadStream(const void *data, int size)
{
    const uint8_t *p = (const uint8_t *)data;
    const uint8_t *end = p + size;
    uint32_t bytes = 0;
    for (; p < end && ((uintptr_t)p & 15); ++p)
        bytes += *p;
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    for (; end - p >= 64; p += 64)
    {
        a = _mm_add_epi32(a, _mm_load_si128((const __m128i *)p));
        b = _mm_add_epi32(b, _mm_load_si128((const __m128i *)(p + 16)));
        c = _mm_add_epi32(c, _mm_load_si128((const __m128i *)(p + 32)));
        d = _mm_add_epi32(d, _mm_load_si128((const __m128i *)(p + 48)));
    }
    for (; end - p >= 16; p += 16)
        a = _mm_add_epi32(a, _mm_load_si128((const __m128i *)p));
    for (; p < end; ++p)
        bytes += *p;
    __m128i sum = _mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return bytes + (uint32_t)_mm_cvtsi128_si32(sum);
}

void BM_ReadStreams(benchmark::State &state)
{
    const XAnimParts *p = Load((int)state.range(0));
    for (auto _ : state)
    {
        uint32_t sum = ReadStream(p->byteStream, p->byteStreamCount);
        sum ^= ReadStream(p->shortStream, 2 * p->shortStreamCount);
        sum ^= ReadStream(p->floatStream, 4 * p->floatStreamCount);
        sum ^= ReadStream(p->shortKeys, 2 * p->shortKeysCount);
        sum ^= ReadStream(p->byteKeys, p->byteKeysCount);
        sum ^= ReadStream(p->frameIndices, 2 * p->frameIndicesCount);
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * StreamBytes(p));
}
BENCHMARK(BM_ReadStreams)->Arg(0)->Arg(1);
} // namespace
