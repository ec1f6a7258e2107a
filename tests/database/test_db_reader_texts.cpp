// Texts in the zone stream: read up to their NUL through the reader's
// bytes inflated ahead, whole wherever they fall against them, and refused
// when their NUL does not come inside their block.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_test.h"
#include "tools/zonewriter/zonewriter.h"

using namespace ffzone;

namespace
{
struct Localized
{
    const char *value;
    const char *name;
};

class ReaderTextTest : public ZoneTest
{
};

std::string Text(size_t length, uint32_t seed)
{
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i)
        text[i] = (char)('a' + (seed + i * 7) % 26);
    return text;
}

// Texts of every length from one byte to more than the reader inflates
// ahead at a time, so that texts start, end and lie across the ends of its
// staged bytes and of its 256 KB reads; each arrives whole, with the one
// that follows it.
TEST_F(ReaderTextTest, TextsArriveWholeWhereverTheyFallAgainstTheStagedBytes)
{
    std::vector<size_t> lengths = {1, 2, 3, 255, 4095, 70000, 262143, 262144, 262145, 600000};
    // Every length around the 16-byte steps the search takes, so texts start
    // and end at every place in them.
    for (size_t length = 1; length <= 40; ++length)
        lengths.push_back(length);
    for (size_t i = 0; lengths.size() < 400; ++i)
        lengths.push_back(1 + (i * 2654435761u) % 9000);
    ZwZone *zone = ZW_CreateZone();
    std::vector<std::string> names, values;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        names.push_back("TEXT_" + std::to_string(i));
        values.push_back(Text(lengths[i], (uint32_t)i));
        ZW_AddLocalize(zone, names.back().c_str(), values.back().c_str());
    }
    LoadResult result = LoadZone(zone, "testzone");
    ZW_DestroyZone(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(lengths.size(), harness.added.size());
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        const Localized *entry = (const Localized *)harness.added[i].header;
        ASSERT_STREQ(names[i].c_str(), entry->name) << i;
        ASSERT_EQ(values[i].size(), strlen(entry->value)) << names[i];
        EXPECT_EQ(0, memcmp(values[i].data(), entry->value, values[i].size())) << names[i];
    }
}

// The last text of block 4 is a localized entry's name; with the block one
// byte short its NUL falls outside, and the zone is refused, however long
// the text (shorter than, as long as, and longer than the staged bytes).
TEST_F(ReaderTextTest, ATextWhoseNulFallsOutsideItsBlockRefusesTheZone)
{
    const size_t lengths[] = {10, 15, 16, 17, 33, 262144, 300000};
    for (size_t length : lengths)
    {
        for (uint32_t cut : {0u, 1u})
        {
            ZwZone *zone = ZW_CreateZone();
            std::string name = Text(length, 3);
            ZW_AddLocalize(zone, name.c_str(), "value");
            std::vector<uint8_t> stream;
            std::string error;
            ASSERT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
            ZW_DestroyZone(zone);
            std::string inflated(stream.begin(), stream.end());
            ASSERT_EQ('\0', inflated.back());
            ASSERT_EQ(0, memcmp(name.data(), inflated.data() + inflated.size() - 1 - length, length));
            // The size of block 4 in the zone's size record.
            uint32_t block4;
            memcpy(&block4, inflated.data() + 8 + 4 * XFILE_BLOCK_VIRTUAL, 4);
            block4 -= cut;
            memcpy(&inflated[8 + 4 * XFILE_BLOCK_VIRTUAL], &block4, 4);
            LoadResult result = LoadBytes(&harness, ZoneFile(inflated));
            EXPECT_EQ(cut == 0, result.loaded) << length << " " << cut << ": " << result.error;
            if (cut)
            {
                EXPECT_EQ("Fastfile for zone 'testzone' is corrupt or unreadable.", result.error) << length;
            }
            FreeZone(&harness);
        }
    }
}
} // namespace
