// Saved-game blocks of the fire manager written from their layout, not from
// the manager's record: the cell count, the burn map (32 bytes a cell) and
// 256 fire records of 28 bytes (position x, y, z floats, next time, cell,
// spread probability, sub-cell x and y, stage, one pad byte), little-endian,
// inside a memory-file image of plain coding (segment 0's length word first).
// Seeded damage of such a block, and what a sound read of a damaged block must
// have done, for the mutation test and the fuzz program.
#pragma once

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "collision/collision.h"
#include "core/core.h"
#include "gameshared/bg_fire_local.h"
#include "tests/support/test_random.h"

namespace firesavedamage
{
const int kRecordBytes = 28;
const int kRecords = 256;
const int kCellBytes = 32;

// A level of 3 x 2 cells, three of them burnable.
struct Level
{
    uint8_t masks[3][32];
    ComBurnCell cells[3];
    ComWorldRecord world;
};

inline void SetUpLevel(Level *level)
{
    memset(level, 0, sizeof(*level));
    memset(level->masks[0], 0xff, 32);
    memset(level->masks[1], 0xff, 32);
    memset(level->masks[2], 0x0f, 32);
    const int at[3][2] = {{0, 0}, {1, 0}, {2, 1}};
    for (int i = 0; i < 3; ++i)
        level->cells[i] = ComBurnCell{at[i][0], at[i][1], level->masks[i]};
    level->world.burnCellCount = 3;
    level->world.burnCells = level->cells;
    level->world.burnMaxs[0] = 3;
    level->world.burnMaxs[1] = 2;
    const float mins[2] = {0.0f, 0.0f};
    const float maxs[2] = {1151.0f, 767.0f};
    FireMgr_Shutdown();
    FireMgr_Init();
    FireMgr_SetUpMap(mins, maxs, &level->world);
}

inline void PutRecord(std::vector<uint8_t> *out, float x, float y, float z, int32_t time, int32_t cell, float p,
                      uint8_t subX, uint8_t subY, uint8_t stage)
{
    uint8_t r[kRecordBytes] = {};
    const float pos[3] = {x, y, z};
    memcpy(r, pos, 12);
    memcpy(r + 12, &time, 4);
    memcpy(r + 16, &cell, 4);
    memcpy(r + 20, &p, 4);
    r[24] = subX;
    r[25] = subY;
    r[26] = stage;
    out->insert(out->end(), r, r + kRecordBytes);
}

// A block of cellCount cells with a few burned bits and some active records.
inline std::vector<uint8_t> SampleBlock(int cellCount)
{
    std::vector<uint8_t> block(4);
    memcpy(block.data(), &cellCount, 4);
    for (int c = 0; c < cellCount * kCellBytes; ++c)
        block.push_back((uint8_t)(c * 37 + 11));
    for (int i = 0; i < kRecords; ++i)
    {
        if (i % 5 == 0)
            PutRecord(&block, 30.0f + i, 40.0f, 8.0f, 1000 + i, i % cellCount, 0.5f, (uint8_t)(i % 16),
                      (uint8_t)((i / 16) % 16), (uint8_t)(i % 4));
        else
            PutRecord(&block, 0.0f, 0.0f, 0.0f, 0, -1, 0.0f, 0, 0, 0);
    }
    return block;
}

// The memory-file image of a block: the segment's length word, then the block.
inline std::vector<uint8_t> Image(const std::vector<uint8_t> &block)
{
    std::vector<uint8_t> image(4 + block.size());
    if (!block.empty())
        memcpy(image.data() + 4, block.data(), block.size());
    const int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    return image;
}

// One damaged copy: a few bytes changed (most in the count and in the cell,
// sub-cell and stage fields, where the reader's checks are), sometimes cut.
inline std::vector<uint8_t> Damage(testrandom::Random &rng, std::vector<uint8_t> image)
{
    const int flips = 1 + (int)(rng() % 4);
    const size_t recordsAt =
        image.size() >= 4 + (size_t)kRecords * kRecordBytes ? image.size() - (size_t)kRecords * kRecordBytes : 8;
    for (int f = 0; f < flips && image.size() > 8; ++f)
    {
        size_t at;
        switch (rng() % 4)
        {
        case 0:   // the cell count
            at = 4 + rng() % 4;
            break;
        case 1:   // a record's cell
            at = recordsAt + (rng() % kRecords) * kRecordBytes + 16 + rng() % 4;
            break;
        case 2:   // a record's sub-cells and stage
            at = recordsAt + (rng() % kRecords) * kRecordBytes + 24 + rng() % 3;
            break;
        default:
            at = 4 + rng() % (image.size() - 4);
            break;
        }
        if (at < image.size())
            image[at] = rng() % 3 ? (uint8_t)rng() : (uint8_t)(image[at] ^ (1u << (rng() % 8)));
    }
    if (rng() % 5 == 0 && image.size() > 5)
        image.resize(4 + rng() % (image.size() - 4));
    const int32_t length = (int32_t)image.size();
    memcpy(image.data(), &length, 4);
    return image;
}

// Whether a sound reader takes the image for a level of cellCount cells.
inline bool Accepts(const std::vector<uint8_t> &image, int cellCount)
{
    if (image.size() < 8)
        return false;
    int32_t count;
    memcpy(&count, image.data() + 4, 4);
    if (count != cellCount)
        return false;
    const size_t recordsAt = 8 + (size_t)cellCount * kCellBytes;
    if (image.size() < recordsAt + (size_t)kRecords * kRecordBytes)
        return false;
    for (int i = 0; i < kRecords; ++i)
    {
        const uint8_t *r = image.data() + recordsAt + (size_t)i * kRecordBytes;
        int32_t cell;
        memcpy(&cell, r + 16, 4);
        if (cell == -1)
            continue;
        if (cell < 0 || cell >= cellCount || r[24] >= 16 || r[25] >= 16 || r[26] > 3)
            return false;
    }
    return true;
}

// Loads an image through the manager (non-fatal file); "" when it loaded,
// else the drop error's text.
inline std::string Load(const uint8_t *image, int size)
{
    static MemoryFile file;
    MemFile_InitForReading(&file, image, size, false, MEMFILE_PLAIN);
    std::string message;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
        FireMgr_LoadGame(&file);
    else
        message = Com_GetLastErrorCode() == ERR_DROP ? Com_GetErrorMessage() : "<not a drop error>";
    com_errorEntered = 0;
    return message;
}
inline std::string Load(const std::vector<uint8_t> &image)
{
    return Load(image.data(), (int)image.size());
}

// "" when the manager did what a sound reader does with the image: took the
// whole block, or refused it with one of its messages and kept the map and
// records it had (before: the map and records as they were).
inline std::string Check(const std::vector<uint8_t> &image, const std::string &message,
                         const std::vector<uint8_t> &before)
{
    const int cellCount = fireMgr.cellCount;
    const size_t mapBytes = (size_t)cellCount * kCellBytes;
    std::vector<uint8_t> now(fireMgr.burnMap, fireMgr.burnMap + mapBytes);
    const uint8_t *records = reinterpret_cast<const uint8_t *>(fireMgr.fires);
    now.insert(now.end(), records, records + (size_t)kRecords * kRecordBytes);
    if (Accepts(image, cellCount))
    {
        if (!message.empty())
            return "a sound block was refused: " + message;
        if (memcmp(now.data(), image.data() + 8, now.size()))
            return "the loaded map or records differ from the block";
        return "";
    }
    if (message.empty())
        return "a bad block was accepted";
    if (message.find("Fire manager:  Load Game") == std::string::npos)
        return "refused with another message: " + message;
    if (now != before)
        return "a refused block changed the map or records";
    return "";
}

inline std::vector<uint8_t> Snapshot()
{
    std::vector<uint8_t> out(fireMgr.burnMap, fireMgr.burnMap + (size_t)fireMgr.cellCount * kCellBytes);
    const uint8_t *records = reinterpret_cast<const uint8_t *>(fireMgr.fires);
    out.insert(out.end(), records, records + (size_t)kRecords * kRecordBytes);
    return out;
}
}   // namespace firesavedamage
