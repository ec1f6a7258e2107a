// The timed radius damage block of saved games: a count (4 bytes) and that
// many 36-byte records. The block is written here from that layout, not from
// the game's record, and a bad block must change nothing.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/com_memfile.h"
#include "core/core.h"
#include "game/g_frame.h"
#include "tests/support/test_random.h"

namespace
{
struct LayoutRecord
{
    float origin[3];
    int32_t endTime;
    float radiusSquared;
    int32_t damage;
    int32_t interval;
    int32_t meansOfDeath;
    int32_t spare;
};
static_assert(sizeof(LayoutRecord) == 36, "saved record layout");

// A memory-file image of plain coding: segment 0's length word, then the block.
std::vector<uint8_t> BlockImage(int32_t count, const std::vector<LayoutRecord> &records)
{
    std::vector<uint8_t> image(8 + records.size() * sizeof(LayoutRecord));
    const int32_t segmentLength = (int32_t)image.size();
    memcpy(image.data(), &segmentLength, 4);
    memcpy(image.data() + 4, &count, 4);
    if (!records.empty())
        memcpy(image.data() + 8, records.data(), records.size() * sizeof(LayoutRecord));
    return image;
}

std::vector<LayoutRecord> SampleRecords(int n)
{
    std::vector<LayoutRecord> records(n);
    for (int i = 0; i < n; ++i)
        records[i] = {{(float)i, 2.0f * i, -3.0f}, 1000 + i, 64.0f * i, 5 + i, 250, 9, -1};
    return records;
}

bool Load(const std::vector<uint8_t> &image, bool fatal = false)
{
    static MemoryFile file;
    MemFile_InitForReading(&file, image.data(), (int)image.size(), fatal, MEMFILE_PLAIN);
    return G_LoadTimedRadiusDamage(&file);
}

// A known list to tell whether a failed load wrote anything.
void SetKnownList()
{
    G_ClearTimedRadiusDamage();
    for (int i = 0; i < 3; ++i)
    {
        g_timedRadiusDamage[i].endTime = 77 + i;
        g_timedRadiusDamage[i].damage = 40;
    }
    g_timedRadiusDamageCount = 3;
}

bool KnownListIntact()
{
    if (g_timedRadiusDamageCount != 3)
        return false;
    for (int i = 0; i < MAX_TIMED_RADIUS_DAMAGE; ++i)
    {
        const int expectEnd = i < 3 ? 77 + i : 0;
        if (g_timedRadiusDamage[i].endTime != expectEnd || g_timedRadiusDamage[i].damage != (i < 3 ? 40 : 0))
            return false;
    }
    return true;
}

TEST(TimedRadiusDamageSaveTest, TheBlockReadsBackFieldByField)
{
    const std::vector<LayoutRecord> records = SampleRecords(MAX_TIMED_RADIUS_DAMAGE);
    ASSERT_TRUE(Load(BlockImage(MAX_TIMED_RADIUS_DAMAGE, records)));
    ASSERT_EQ(MAX_TIMED_RADIUS_DAMAGE, g_timedRadiusDamageCount);
    const TimedRadiusDamage &last = g_timedRadiusDamage[511];
    EXPECT_EQ(511.0f, last.origin.x);
    EXPECT_EQ(1022.0f, last.origin.y);
    EXPECT_EQ(1511, last.endTime);
    EXPECT_EQ(64.0f * 511, last.radiusSquared);
    EXPECT_EQ(516, last.damage);
    EXPECT_EQ(250, last.interval);
    EXPECT_EQ(9, last.meansOfDeath);
    EXPECT_EQ(-1, last.spare);

    // Written again, the block is the same bytes.
    static uint8_t buffer[8 + MAX_TIMED_RADIUS_DAMAGE * 36 + 64];
    static MemoryFile out;
    MemFile_InitForWriting(&out, buffer, sizeof(buffer), false, MEMFILE_PLAIN);
    G_ArchiveTimedRadiusDamage(&out);
    ASSERT_FALSE(out.hasError);
    const std::vector<uint8_t> expected = BlockImage(MAX_TIMED_RADIUS_DAMAGE, records);
    ASSERT_GE(out.pos, (int)expected.size());
    EXPECT_EQ(0, memcmp(buffer + 4, expected.data() + 4, expected.size() - 4));
}

TEST(TimedRadiusDamageSaveTest, ABadCountOrShortBlockFailsAndWritesNothing)
{
    struct Case
    {
        const char *name;
        int32_t count;
        int records;
    };
    const Case cases[] = {
        {"one above the list", MAX_TIMED_RADIUS_DAMAGE + 1, MAX_TIMED_RADIUS_DAMAGE + 1},
        {"huge", 0x7fffffff, 4},
        {"negative", -1, 0},
        {"most negative", INT32_MIN, 0},
        {"short of its records", 5, 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SetKnownList();
        EXPECT_FALSE(Load(BlockImage(c.count, SampleRecords(c.records))));
        EXPECT_TRUE(KnownListIntact());
    }
    SetKnownList();
    ComRestartPoint restartPoint;
    bool raised = false;
    if (Com_SetRestartPoint(restartPoint) == 0)
        Load(BlockImage(MAX_TIMED_RADIUS_DAMAGE + 1, SampleRecords(2)), true);
    else
        raised = true;
    com_errorEntered = 0;
    EXPECT_TRUE(raised);
    EXPECT_TRUE(KnownListIntact());
    EXPECT_TRUE(Load(BlockImage(0, {})));
    EXPECT_EQ(0, g_timedRadiusDamageCount);
}

// Seeded damage of a valid block: bytes changed at random, the block cut at
// random. A load that succeeds took a count within the list and no more
// records than the block held; one that fails left the list alone.
TEST(TimedRadiusDamageSaveTest, DamagedBlocksNeverOverrunTheList)
{
    for (int round = 0; round < 400; ++round)
    {
        testrandom::Random random = testrandom::Stream(20261228u, "timed radius damage block", round);
        const int n = (int)(random() % 40);
        std::vector<uint8_t> image = BlockImage(n, SampleRecords(n));
        const int flips = 1 + (int)(random() % 4);
        for (int f = 0; f < flips; ++f)
        {
            // Most changes go into the count, where they matter most.
            const size_t at = random() % 2 ? 4 + random() % 4 : 4 + random() % (image.size() - 4);
            image[at] = (uint8_t)random();
        }
        if (random() % 4 == 0)
            image.resize(4 + random() % (image.size() - 3));
        int32_t count = 0;
        if (image.size() >= 8)
            memcpy(&count, image.data() + 4, 4);
        SetKnownList();
        SCOPED_TRACE(round);
        if (Load(image))
        {
            EXPECT_GE(count, 0);
            EXPECT_LE(count, MAX_TIMED_RADIUS_DAMAGE);
            EXPECT_EQ(count, g_timedRadiusDamageCount);
            EXPECT_LE(8 + (size_t)count * 36, image.size());
        }
        else
        {
            EXPECT_TRUE(KnownListIntact());
        }
    }
}
}   // namespace
