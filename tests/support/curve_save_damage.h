// The script curves' saved-game block written from its layout, not from the
// pool's record: 32 records of 3668 bytes, little-endian, inside a
// memory-file image of plain coding (segment 0's length word first). A
// record is 100 nodes of 36 bytes (position, tangent, segment length,
// distance as floats, a passed byte, 3 pad bytes), then at 3600 the notify
// and camera entity numbers (int32), the level-notify byte (3608), speed
// (float, 3612), node count (int32, 3616), in-use byte (3620), type (int32,
// 3624), total length (float, 3628), debug-draw byte (3632), debug colour (4
// floats, 3636), colour-used and stopped bytes (3652, 3653), client and
// server positions (floats, 3656, 3660) and the slot's index (int32, 3664).
// Seeded damage of such a block and what a sound reader does with it, for
// the mutation test and the fuzz program.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "game/game.h"
#include "tests/support/test_random.h"
#include "vehicles/vehicles.h"

namespace curvesavedamage
{
const int kCurves = 32;
const int kNodes = 100;
const int kNodeBytes = 36;
const int kRecordBytes = 3668;
const int kNotifyEnt = 3600, kCameraEnt = 3604, kNotifyLevel = 3608, kSpeed = 3612, kNodeCount = 3616,
          kInUse = 3620, kType = 3624, kTotalLength = 3628, kDrawDebug = 3632, kDebugColor = 3636,
          kUseDebugColor = 3652, kStopped = 3653, kClientPos = 3656, kServerPos = 3660, kIndex = 3664;
const int kEntityNone = 1023;

inline void PutInt(uint8_t *at, int32_t v)
{
    memcpy(at, &v, 4);
}
inline void PutFloat(uint8_t *at, float v)
{
    memcpy(at, &v, 4);
}
inline int32_t GetInt(const uint8_t *at)
{
    int32_t v;
    memcpy(&v, at, 4);
    return v;
}
inline float GetFloat(const uint8_t *at)
{
    float v;
    memcpy(&v, at, 4);
    return v;
}

// An empty slot as the pool starts it.
inline void PutEmpty(uint8_t *r, int slot)
{
    memset(r, 0, kRecordBytes);
    PutInt(r + kNotifyEnt, kEntityNone);
    PutInt(r + kCameraEnt, kEntityNone);
    PutFloat(r + kSpeed, 12.0f);
    r[kStopped] = 1;
    PutInt(r + kIndex, slot);
}

// A timed curve in use through `nodes` points along x, 100 units and a
// second apart, half flown.
inline void PutInUse(uint8_t *r, int slot, int nodes)
{
    PutEmpty(r, slot);
    for (int n = 0; n < nodes; ++n)
    {
        uint8_t *node = r + n * kNodeBytes;
        PutFloat(node + 0, 100.0f * n);
        PutFloat(node + 4, 20.0f);
        PutFloat(node + 8, 300.0f + n);
        PutFloat(node + 12, 1.0f);
        PutFloat(node + 24, n + 1 < nodes ? 1.0f : 0.0f);
        PutFloat(node + 28, (float)n);
        node[32] = n < nodes / 2 ? 1 : 0;
    }
    PutInt(r + kNodeCount, nodes);
    r[kInUse] = 1;
    PutInt(r + kType, 2);
    PutFloat(r + kTotalLength, (float)(nodes - 1));
    r[kStopped] = 0;
    PutFloat(r + kServerPos, (nodes - 1) * 0.5f);
    PutFloat(r + kClientPos, (nodes - 1) * 0.5f);
}

inline std::vector<uint8_t> SampleBlock()
{
    std::vector<uint8_t> block((size_t)kCurves * kRecordBytes);
    for (int i = 0; i < kCurves; ++i)
    {
        uint8_t *r = block.data() + (size_t)i * kRecordBytes;
        if (i == 3 || i == 17)
            PutInUse(r, i, i == 3 ? 14 : 100);
        else
            PutEmpty(r, i);
    }
    return block;
}

// The memory-file image of a block: the segment's length word, then the block.
inline std::vector<uint8_t> Image(const std::vector<uint8_t> &block)
{
    std::vector<uint8_t> image(4 + block.size());
    if (!block.empty())
        memcpy(image.data() + 4, block.data(), block.size());
    PutInt(image.data(), (int32_t)image.size());
    return image;
}

// One damaged copy: a few fields of a record changed (counts, indices,
// entity numbers, flag bytes, floats made infinite or not a number), or any
// byte, sometimes cut short.
inline std::vector<uint8_t> Damage(testrandom::Random &rng, std::vector<uint8_t> image)
{
    static const int kFields[] = {kNotifyEnt, kCameraEnt, kNotifyLevel, kNodeCount, kInUse, kType,
                                  kTotalLength, kDrawDebug, kUseDebugColor, kStopped, kIndex, kSpeed};
    const int flips = 1 + (int)rng.Below(3);
    for (int f = 0; f < flips && image.size() > 8; ++f)
    {
        const size_t record = 4 + (size_t)rng.Below(kCurves) * kRecordBytes;
        size_t at;
        switch (rng.Below(4))
        {
        case 0:
            at = record + kFields[rng.Below(sizeof(kFields) / sizeof(kFields[0]))] + rng.Below(4);
            break;
        case 1:   // a node's passed byte or a float of it
            at = record + rng.Below(kNodes) * kNodeBytes + (rng.Below(2) ? 32 : 4 * rng.Below(8));
            break;
        case 2:
        {
            const size_t field = record + (rng.Below(2) ? kTotalLength : rng.Below(kNodes) * kNodeBytes + 24);
            if (field + 4 <= image.size())
                PutFloat(image.data() + field, rng.Below(2) ? NAN : -INFINITY);
            continue;
        }
        default:
            at = 4 + rng.Below((uint32_t)(image.size() - 4));
            break;
        }
        if (at < image.size())
            image[at] = rng.Below(3) ? (uint8_t)rng() : (uint8_t)(image[at] ^ (1u << rng.Below(8)));
    }
    if (rng.Below(6) == 0 && image.size() > 5)
        image.resize(4 + rng.Below((uint32_t)(image.size() - 4)));
    PutInt(image.data(), (int32_t)image.size());
    return image;
}

inline bool Flag(uint8_t b)
{
    return b <= 1;
}

// Whether a sound reader takes the image.
inline bool Accepts(const std::vector<uint8_t> &image)
{
    if (image.size() < 4 + (size_t)kCurves * kRecordBytes)
        return false;
    for (int i = 0; i < kCurves; ++i)
    {
        const uint8_t *r = image.data() + 4 + (size_t)i * kRecordBytes;
        const int nodes = GetInt(r + kNodeCount);
        const int type = GetInt(r + kType);
        const int notify = GetInt(r + kNotifyEnt), camera = GetInt(r + kCameraEnt);
        if (GetInt(r + kIndex) != i || nodes < 0 || nodes > kNodes || type < 0 || type > 3)
            return false;
        if (notify < 0 || notify > kEntityNone || camera < 0 || camera > kEntityNone)
            return false;
        for (int b : {kNotifyLevel, kInUse, kDrawDebug, kUseDebugColor, kStopped})
        {
            if (!Flag(r[b]))
                return false;
        }
        for (int off : {kSpeed, kTotalLength, kClientPos, kServerPos, kDebugColor, kDebugColor + 4, kDebugColor + 8,
                        kDebugColor + 12})
        {
            if (!isfinite(GetFloat(r + off)))
                return false;
        }
        if (GetFloat(r + kTotalLength) < 0.0f)
            return false;
        for (int n = 0; n < nodes; ++n)
        {
            const uint8_t *node = r + n * kNodeBytes;
            if (!Flag(node[32]))
                return false;
            for (int k = 0; k < 8; ++k)
            {
                if (!isfinite(GetFloat(node + 4 * k)))
                    return false;
            }
            if (GetFloat(node + 24) < 0.0f)
                return false;
        }
    }
    return true;
}

// Loads an image through the vehicle code (a file whose errors are not
// fatal); true when it was taken.
inline bool Load(const uint8_t *image, int size)
{
    static MemoryFile file;
    MemFile_InitForReading(&file, image, size, false, MEMFILE_PLAIN);
    return VEH_LoadCurves(&file);
}
inline bool Load(const std::vector<uint8_t> &image)
{
    return Load(image.data(), (int)image.size());
}

inline std::vector<uint8_t> Snapshot()
{
    const uint8_t *pool = reinterpret_cast<const uint8_t *>(g_scriptCurves);
    return std::vector<uint8_t>(pool, pool + (size_t)kCurves * kRecordBytes);
}

// "" when the reader did what a sound reader does: took a sound block whole,
// or refused a bad one and kept the pool as it was.
inline std::string Check(const std::vector<uint8_t> &image, bool loaded, const std::vector<uint8_t> &before)
{
    const std::vector<uint8_t> now = Snapshot();
    if (Accepts(image))
    {
        if (!loaded)
            return "a sound block was refused";
        // The entity numbers are taken again from the level's entities.
        for (int i = 0; i < kCurves; ++i)
        {
            const size_t r = (size_t)i * kRecordBytes;
            if (memcmp(now.data() + r, image.data() + 4 + r, kNotifyEnt) ||
                memcmp(now.data() + r + kSpeed, image.data() + 4 + r + kSpeed, kRecordBytes - kSpeed))
                return "a loaded curve differs from the block";
        }
        return "";
    }
    if (loaded)
        return "a bad block was accepted";
    if (now != before)
        return "a refused block changed the pool";
    return "";
}
}   // namespace curvesavedamage
