// Saved-game blocks of the missile attractor pool written from their layout,
// not from the game's record: for each of the 32 slots a byte 1 and its 28
// bytes (in-use byte, attractor byte, two spare bytes, int32 entity number,
// three floats of the point, float strength, float range), or a byte 0;
// inside a memory-file image of plain coding (segment 0's length word
// first). Seeded damage of such a block, and what a sound read of a damaged
// block must have done, for the mutation test and the fuzz program.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/com_memfile.h"
#include "game/g_local.h"
#include "game/weapon/g_missile.h"
#include "tests/support/test_random.h"

namespace attractorsavedamage
{
const int kSlots = 32;
const int kSlotBytes = 28;
const int kFixedPoint = 1023;

struct LayoutSlot
{
    uint8_t inUse;
    uint8_t attractor;
    uint8_t spare[2];
    int32_t entityNum;
    float point[3];
    float strength;
    float maxDist;
};
static_assert(sizeof(LayoutSlot) == kSlotBytes, "saved attractor slot layout");

struct Block
{
    LayoutSlot slots[kSlots];
    bool present[kSlots];
};

// The image: the length word, then the 32 slots.
inline std::vector<uint8_t> BlockImage(const Block &block)
{
    std::vector<uint8_t> image(4, 0);
    for (int i = 0; i < kSlots; ++i)
    {
        image.push_back(block.present[i] ? 1 : 0);
        if (block.present[i])
        {
            const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&block.slots[i]);
            image.insert(image.end(), bytes, bytes + kSlotBytes);
        }
    }
    const int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    return image;
}

// Up to eight slots, on fixed points or on the entity given.
inline Block SampleBlock(testrandom::Random &rng, int entityNum)
{
    Block block = {};
    const int used = (int)(rng() % 9);
    for (int n = 0; n < used; ++n)
    {
        const int i = (int)(rng() % kSlots);
        block.present[i] = true;
        block.slots[i] = {1, (uint8_t)(rng() % 2), {0, 0}, rng() % 2 ? entityNum : kFixedPoint,
                          {(float)(rng() % 1000), -5.0f, 30.0f}, (float)(rng() % 500) - 100.0f,
                          1.0f + (float)(rng() % 2000)};
    }
    return block;
}

// Bytes changed at random (most in the slots' markers and numbers), or the
// block cut (its length word left as it was).
inline std::vector<uint8_t> Damage(testrandom::Random &rng, std::vector<uint8_t> image)
{
    const int flips = 1 + (int)(rng() % 4);
    for (int f = 0; f < flips; ++f)
        image[4 + rng() % (image.size() - 4)] = (uint8_t)rng();
    if (rng() % 4 == 0)
        image.resize(4 + rng() % (image.size() - 3));
    return image;
}

inline bool Load(const uint8_t *data, size_t size)
{
    static MemoryFile file;
    MemFile_InitForReading(&file, data, (int)size, false, MEMFILE_PLAIN);
    return G_LoadMissileAttractors(&file);
}

inline bool SlotIsSound(const LayoutSlot &s)
{
    if (s.inUse != 1 || s.attractor > 1 || s.entityNum < 0 || s.entityNum > kFixedPoint)
        return false;
    if (s.entityNum != kFixedPoint && !g_entities[s.entityNum].inUse)
        return false;
    for (float v : s.point)
        if (!isfinite(v))
            return false;
    return isfinite(s.strength) && isfinite(s.maxDist) && s.maxDist > 0;
}

// What a sound read does with the image, against the pool before it
// (before) and after it: empty when the read did that.
inline std::string Check(const std::vector<uint8_t> &image, bool loaded, const std::vector<uint8_t> &before)
{
    LayoutSlot expected[kSlots] = {};
    // The segment is read up to the end its length word gives, and a word
    // that claims more than the image holds (a cut image keeps its word) is
    // refused before the block is read.
    int32_t length = 0;
    memcpy(&length, image.data(), 4);
    bool sound = length >= 4 && (size_t)length <= image.size();
    const size_t end = sound ? (size_t)length : 0;
    size_t at = 4;
    for (int i = 0; i < kSlots && sound; ++i)
    {
        if (at + 1 > end)
        {
            sound = false;
            break;
        }
        if (!image[at++])
            continue;
        if (at + kSlotBytes > end)
        {
            sound = false;
            break;
        }
        memcpy(&expected[i], image.data() + at, kSlotBytes);
        at += kSlotBytes;
        sound = SlotIsSound(expected[i]);
    }
    const uint8_t *pool = reinterpret_cast<const uint8_t *>(g_missileAttractors);
    if (sound != loaded)
        return loaded ? "a bad block was accepted" : "a sound block was refused";
    if (!loaded)
        return memcmp(pool, before.data(), before.size()) ? "a refused block changed the pool" : "";
    return memcmp(pool, expected, sizeof(expected)) ? "the pool is not the block's" : "";
}

inline std::vector<uint8_t> PoolBytes()
{
    const uint8_t *pool = reinterpret_cast<const uint8_t *>(g_missileAttractors);
    return std::vector<uint8_t>(pool, pool + sizeof(g_missileAttractors));
}
}   // namespace attractorsavedamage
