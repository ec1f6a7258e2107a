// Sampling animation data: the blend calculation of a 128-bone object
// playing one loaded animation (every bone's rotation and translation at one
// time: key search, the two keys around it, interpolation, blending),
// against memory bandwidth: a plain read of many copies of the same stream
// bytes, more of them than the last-level cache holds (ReadStream below says
// how). Sampling is credited only with the bytes it must read at a time (each
// track's key count, the two frame indices and the two keys around the time,
// a one-key track's key, each bone's index byte; a long track's coarse table
// is passed over, the search starting next to the interval), never with the
// rest of a track, so the ratio of the two bytes-per-second figures says what
// share of memory bandwidth sampling consumes as useful data.
//   BM_Calc/<kind> and BM_ReadStreams/<kind>, kind 0: 128 bones looping
//   over 31 frames (u8 indices); kind 1: 128 bones over 400 frames with long
//   tracks (u16 indices, coarse tables).
#include <benchmark/benchmark.h>

#include <emmintrin.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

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

// What sampling one time must read of the animation's streams, and every
// stream byte, both from the description the file was written from:
// `all` is checked against the loaded record's stream sizes, so the model
// follows the loader's layout.
struct StreamModel
{
    int all = 0;
    int read = 0;
};

StreamModel Model(const aw::AnimFile &file)
{
    const int frames = aw::Frames(file);
    const bool small = frames - 1 < XANIM_SMALL_INDEX_FRAMES;
    StreamModel m;
    // An animated track of `keys` keys: its count, its indices (behind a
    // coarse table of every 256th one when long, which sampling skips), its
    // keys.
    auto track = [&](int keys, int keyBytes)
    {
        int k = keys - 1;
        int index = small ? 1 : 2;
        int coarse = !small && k >= XANIM_COARSE_MIN_KEYS - 1 ? ((k - 1) >> 8) + 2 : 0;
        m.all += 2 + keys * index + 2 * coarse + keys * keyBytes;
        m.read += 2 + 2 * index + 2 * keyBytes;
    };
    for (const aw::Bone &bone : file.bones)
    {
        int keyBytes = bone.simple ? 4 : 8;
        size_t keys = bone.rot.keys.size();
        if (keys == 1)
        {
            m.all += keyBytes;
            m.read += keyBytes;
        }
        else if (keys > 1)
            track((int)keys, keyBytes);
        m.all += 1;   // the bone's translation index
        m.read += 1;
        if (bone.trans.keys.size() > 1)
        {
            m.all += 24;
            m.read += 24;
            track((int)bone.trans.keys.size(), bone.trans.small ? 3 : 6);
        }
        else if (bone.trans.hasOne)
        {
            m.all += 12;
            m.read += 12;
        }
    }
    return m;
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
    StreamModel model = Model(Animation(kind));
    if (model.all != StreamBytes(Load(kind)))
        state.SkipWithError("the stream model does not match the loaded animation");
    state.SetBytesProcessed((int64_t)state.iterations() * model.read);
    state.counters["read_bytes"] = model.read;
    state.counters["stream_bytes"] = model.all;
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

// Copies of the animation's six streams, one after another as the loader
// lays them out, until they fill twice the last-level cache (32 MB here).
constexpr size_t kReadSetBytes = 64u << 20;

struct StreamCopy
{
    const void *data[6];
    int size[6];
};

const std::vector<StreamCopy> &ReadSet(int kind, uint32_t *expected)
{
    static std::vector<StreamCopy> sets[2];
    static std::vector<char> memory[2];
    static uint32_t sums[2];
    std::vector<StreamCopy> &set = sets[kind];
    if (set.empty())
    {
        const XAnimParts *p = Load(kind);
        const void *data[6] = {p->byteStream, p->shortStream, p->floatStream,
                               p->shortKeys,  p->byteKeys,    p->frameIndices};
        const int size[6] = {p->byteStreamCount,  2 * p->shortStreamCount, 4 * p->floatStreamCount,
                             2 * p->shortKeysCount, p->byteKeysCount,       2 * p->frameIndicesCount};
        size_t copyBytes = 0;
        for (int i = 0; i < 6; ++i)
            copyBytes += ((size_t)size[i] + 15) & ~(size_t)15;
        size_t copies = kReadSetBytes / copyBytes + 1;
        memory[kind].resize(copies * copyBytes + 16);
        char *at = (char *)(((uintptr_t)memory[kind].data() + 15) & ~(uintptr_t)15);
        for (size_t c = 0; c < copies; ++c)
        {
            StreamCopy copy;
            for (int i = 0; i < 6; ++i)
            {
                if (size[i])
                    memcpy(at, data[i], (size_t)size[i]);
                copy.data[i] = at;
                copy.size[i] = size[i];
                at += ((size_t)size[i] + 15) & ~(size_t)15;
            }
            set.push_back(copy);
        }
        // Every copy sums as the first does.
        uint32_t sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += ReadStream(set[0].data[i], set[0].size[i]);
        sums[kind] = sum;
    }
    *expected = sums[kind];
    return set;
}

void BM_ReadStreams(benchmark::State &state)
{
    const int kind = (int)state.range(0);
    uint32_t expected = 0;
    const std::vector<StreamCopy> &set = ReadSet(kind, &expected);
    int64_t bytes = 0;
    for (int i = 0; i < 6; ++i)
        bytes += set[0].size[i];
    bytes *= (int64_t)set.size();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const StreamCopy &copy : set)
            for (int i = 0; i < 6; ++i)
                sum += ReadStream(copy.data[i], copy.size[i]);
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
        if (sum != expected * (uint32_t)set.size())
        {
            state.SkipWithError("the plain read summed other bytes than the streams hold");
            break;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * bytes);
    state.counters["set_MB"] = (double)bytes / 1e6;
}
BENCHMARK(BM_ReadStreams)->Arg(0)->Arg(1);
} // namespace
