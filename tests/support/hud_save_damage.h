// Saved-game blocks of hud elements written from their layout, not from the
// game's record: each element in use as an int16 pool index and its 176-byte
// record (44 words: the 172-byte element with its type first, then the
// owner), then int16 -1; inside a memory-file image of plain coding
// (segment 0's length word first). Seeded damage of such a block, and what a
// sound read of a damaged block must have done, for the mutation test and
// the fuzz program.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/com_memfile.h"
#include "game/g_local.h"
#include "tests/support/test_random.h"

namespace hudsavedamage
{
const int kRecordWords = 44;
const int kRecordBytes = kRecordWords * 4;
const int kPoolSize = 1024;
const int kTypeCount = 12;

struct LayoutRecord
{
    int32_t words[kRecordWords];   // words[0] type, words[43] owner
};
static_assert(sizeof(LayoutRecord) == kRecordBytes, "saved hud element layout");

struct Entry
{
    int16_t index;
    LayoutRecord record;
};

inline LayoutRecord SampleRecord(int index, int type)
{
    LayoutRecord r;
    for (int w = 0; w < kRecordWords; ++w)
        r.words[w] = index * 100 + w;
    r.words[0] = type;
    r.words[kRecordWords - 1] = index % 3 ? 1023 : index % 4;
    return r;
}

// The image: the length word, then the entries and the end mark.
inline std::vector<uint8_t> BlockImage(const std::vector<Entry> &entries, bool endMark = true)
{
    std::vector<uint8_t> image(4);
    for (const Entry &e : entries)
    {
        const uint8_t *index = reinterpret_cast<const uint8_t *>(&e.index);
        image.insert(image.end(), index, index + 2);
        const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&e.record);
        image.insert(image.end(), bytes, bytes + kRecordBytes);
    }
    if (endMark)
    {
        image.push_back(0xff);
        image.push_back(0xff);
    }
    const int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    return image;
}

// n elements in use at spread indexes, of every type 1..11.
inline std::vector<Entry> SampleEntries(testrandom::Random &rng, int n)
{
    std::vector<Entry> entries;
    int index = (int)(rng() % 8);
    for (int i = 0; i < n && index < kPoolSize; ++i)
    {
        entries.push_back(Entry{(int16_t)index, SampleRecord(index, 1 + i % (kTypeCount - 1))});
        index += 1 + (int)(rng() % 40);
    }
    return entries;
}

// One damaged copy: a few bytes changed (most in the index words and the
// types, where the reader's checks are), sometimes cut short.
inline std::vector<uint8_t> Damage(testrandom::Random &rng, std::vector<uint8_t> image)
{
    const int flips = 1 + (int)(rng() % 4);
    const size_t entryBytes = 2 + kRecordBytes;
    for (int f = 0; f < flips && image.size() > 4; ++f)
    {
        const size_t entries = (image.size() - 4) / entryBytes;
        size_t at;
        switch (rng() % 3)
        {
        case 0:   // an index word
            at = 4 + (entries ? rng() % entries : 0) * entryBytes + rng() % 2;
            break;
        case 1:   // a type word
            at = 4 + (entries ? rng() % entries : 0) * entryBytes + 2 + rng() % 4;
            break;
        default:
            at = 4 + rng() % (image.size() - 4);
            break;
        }
        if (at < image.size())
            image[at] = (uint8_t)rng();
    }
    if (rng() % 4 == 0 && image.size() > 5)
        image.resize(4 + rng() % (image.size() - 4));
    const int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    return image;
}

// What a sound read of the image gives: the pool (every record, zero where
// none was read) and whether the block is accepted.
struct Expected
{
    bool accepted;
    std::vector<LayoutRecord> pool;
};

inline Expected Read(const std::vector<uint8_t> &image)
{
    Expected out{false, std::vector<LayoutRecord>(kPoolSize)};
    memset(out.pool.data(), 0, out.pool.size() * sizeof(LayoutRecord));
    size_t at = 4;
    for (;;)
    {
        if (at + 2 > image.size())
            break;
        int16_t index;
        memcpy(&index, image.data() + at, 2);
        at += 2;
        if (index == -1)
        {
            out.accepted = true;
            return out;
        }
        if (index < 0 || index >= kPoolSize || at + kRecordBytes > image.size())
            break;
        LayoutRecord record;
        memcpy(&record, image.data() + at, kRecordBytes);
        at += kRecordBytes;
        if (record.words[0] < 0 || record.words[0] >= kTypeCount)
            break;
        out.pool[index] = record;
    }
    memset(out.pool.data(), 0, out.pool.size() * sizeof(LayoutRecord));
    return out;
}

// Reads an image through the game's reader (non-fatal file).
inline bool Load(const uint8_t *image, int size)
{
    static MemoryFile file;
    MemFile_InitForReading(&file, image, size, false, MEMFILE_PLAIN);
    return HudElem_ReadSaved(&file);
}
inline bool Load(const std::vector<uint8_t> &image)
{
    return Load(image.data(), (int)image.size());
}

// "" when the game's pool and result agree with the sound read, else what
// differs.
inline std::string Check(const std::vector<uint8_t> &image, bool loaded)
{
    const Expected expected = Read(image);
    if (loaded != expected.accepted)
        return loaded ? "a bad block was accepted" : "a sound block was refused";
    for (int i = 0; i < kPoolSize; ++i)
    {
        if (memcmp(&g_hudelems[i], &expected.pool[i], kRecordBytes))
            return "pool record " + std::to_string(i) + " differs from the block";
    }
    return "";
}
}   // namespace hudsavedamage
