// Snapshots of the kept shader files damaged one way at a time, for the
// seeded mutation test and the long fuzz runs: bits flipped, a length or
// count set to an edge value, cut short, junk at the end. Most damages then
// put the header's body length and CRC-32 right again, so that the damage
// reaches the record reader and not only the checksum.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_random.h"

namespace snapshotdamage
{
constexpr size_t kHeaderSize = 20;
constexpr size_t kRecordHeadSize = 24;

inline uint32_t Word(const std::string &file, size_t at)
{
    uint32_t word = 0;
    if (at + 4 <= file.size())
        memcpy(&word, file.data() + at, 4);
    return word;
}

inline void PutWord(std::string &file, size_t at, uint32_t word)
{
    if (at + 4 <= file.size())
        memcpy(&file[at], &word, 4);
}

// The header's body length and CRC-32 made to fit the body again.
inline void Reseal(std::string &file)
{
    if (file.size() < kHeaderSize)
        return;
    PutWord(file, 12, (uint32_t)(file.size() - kHeaderSize));
    PutWord(file, 16, Com_Crc32(0, file.data() + kHeaderSize, (int)(file.size() - kHeaderSize)));
}

// Where the records' heads of a sound snapshot begin.
inline std::vector<size_t> RecordHeads(const std::string &file)
{
    std::vector<size_t> heads;
    size_t at = kHeaderSize;
    for (uint32_t i = 0; i < Word(file, 8) && at + kRecordHeadSize <= file.size(); ++i)
    {
        heads.push_back(at);
        at += kRecordHeadSize + (size_t)Word(file, at + 4) + 1 + Word(file, at + 8) + 1 + Word(file, at + 12);
    }
    return heads;
}

inline std::string Damage(testrandom::Random &rng, std::string file)
{
    static const uint32_t kEdges[] = {
        0, 1, 2, 255, 256, 0x10000, 64u << 20, (64u << 20) + 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    const uint32_t edge = kEdges[rng.Below(sizeof(kEdges) / sizeof(kEdges[0]))];
    const std::vector<size_t> heads = RecordHeads(file);
    bool reseal = rng.Below(4) != 0;
    switch (rng.Below(6))
    {
    case 0:
        for (uint32_t n = 1 + rng.Below(4); n && !file.empty(); --n)
            file[rng.Below((uint32_t)file.size())] ^= (char)(1u << rng.Below(8));
        break;
    case 1:
        // A field of one record's head: kind, a length, or the write time.
        if (!heads.empty())
            PutWord(file, heads[rng.Below((uint32_t)heads.size())] + 4 * rng.Below(6), edge);
        break;
    case 2:
        // The version or the record count.
        PutWord(file, rng.Below(2) ? 4 : 8, rng.Below(2) ? edge : Word(file, 8) + 1 - 2 * rng.Below(2));
        break;
    case 3:
        file.resize(rng.Below((uint32_t)file.size() + 1));
        break;
    case 4:
        for (uint32_t n = 1 + rng.Below(64); n; --n)
            file.push_back((char)rng.Next());
        break;
    default:
        // A NUL of a key or path gone, or one put inside it.
        if (!heads.empty())
        {
            size_t head = heads[rng.Below((uint32_t)heads.size())];
            size_t key = head + kRecordHeadSize;
            size_t at = rng.Below(2) ? key + Word(file, head + 4) : key + rng.Below(Word(file, head + 4) + 1);
            if (at < file.size())
                file[at] = file[at] ? 0 : 'x';
        }
        break;
    }
    if (reseal)
        Reseal(file);
    return file;
}
}   // namespace snapshotdamage
