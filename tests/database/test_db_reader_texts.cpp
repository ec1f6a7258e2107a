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
// Cells of string tables, row by row: texts of every length from none to
// tens of kilobytes, null cells among them, in tables whose cells are more
// than the reader inflates ahead at a time, so that runs of cells cross its
// staged bytes' ends; each cell arrives whole where its pointer says.
TEST_F(ReaderTextTest, TableCellsArriveWholeAcrossTheStagedBytes)
{
    const int columns = 40, rows = 100, tables = 12;
    std::vector<std::vector<std::string>> texts(tables);
    std::vector<std::vector<bool>> isNull(tables);
    ZwZone *zone = ZW_CreateZone();
    size_t bytes = 0;
    for (int t = 0; t < tables; ++t)
    {
        std::vector<const char *> cells;
        for (int c = 0; c < columns * rows; ++c)
        {
            uint32_t pick = (uint32_t)(t * 7919 + c) * 2654435761u >> 8;
            size_t length = pick % 97 == 0 ? 20000 + pick % 3000 : pick % 71;
            texts[t].push_back(Text(length, pick));
            isNull[t].push_back(pick % 13 == 0);
            bytes += length + 1;
        }
        for (int c = 0; c < columns * rows; ++c)
            cells.push_back(isNull[t][c] ? nullptr : texts[t][c].c_str());
        std::string name = "mp/table_" + std::to_string(t) + ".csv";
        ZW_AddStringTable(zone, name.c_str(), columns, rows, cells.data());
    }
    ASSERT_GT(bytes, 2u * 1048576);
    LoadResult result = LoadZone(zone, "testzone");
    ZW_DestroyZone(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ((size_t)tables, harness.added.size());
    for (int t = 0; t < tables; ++t)
    {
        const StringTable *table = (const StringTable *)harness.added[t].header;
        ASSERT_EQ(columns, table->columnCount);
        ASSERT_EQ(rows, table->rowCount);
        for (int c = 0; c < columns * rows; ++c)
        {
            if (isNull[t][c])
            {
                ASSERT_EQ(nullptr, table->values[c]) << t << " " << c;
                continue;
            }
            ASSERT_NE(nullptr, table->values[c]) << t << " " << c;
            ASSERT_EQ(texts[t][c], table->values[c]) << t << " " << c;
        }
    }
}

// The inflated stream of one string table, the zone's last asset, whose
// cells are the stream's last bytes.
std::string TableStream(const std::vector<std::string> &cells)
{
    std::vector<const char *> pointers;
    for (const std::string &cell : cells)
        pointers.push_back(cell.c_str());
    ZwZone *zone = ZW_CreateZone();
    ZW_AddStringTable(zone, "mp/cut.csv", (int)cells.size(), 1, pointers.data());
    std::vector<uint8_t> stream;
    std::string error;
    EXPECT_TRUE(ZW_BuildStream(zone, &stream, &error)) << error;
    ZW_DestroyZone(zone);
    return std::string(stream.begin(), stream.end());
}

// A run of cells whose block ends before a cell's NUL (the last cell's, one
// in the middle, the first's), and a zone whose stream ends inside the run
// (in a cell, just after a NUL, one byte short), are refused with the
// corrupt-zone message; whole, the same zone loads.
TEST_F(ReaderTextTest, ARunOfCellsCutByItsBlockOrTheStreamRefusesTheZone)
{
    std::vector<std::string> cells;
    size_t cellBytes = 0;
    for (int c = 0; c < 300; ++c)
    {
        cells.push_back(Text(1 + c % 23, (uint32_t)c));
        cellBytes += cells.back().size() + 1;
    }
    const std::string stream = TableStream(cells);
    ASSERT_EQ(0, memcmp(cells.back().data(), stream.data() + stream.size() - 1 - cells.back().size(),
                        cells.back().size()));
    const std::string corrupt = "Fastfile for zone 'testzone' is corrupt or unreadable.";
    const uint32_t last = (uint32_t)cells.back().size() + 1;
    const struct
    {
        const char *what;
        uint32_t blockCut;     // bytes taken from block 4's size
        size_t streamCut;      // bytes taken from the stream's end
    } cases[] = {
        {"whole", 0, 0},
        {"the last cell's NUL outside its block", 1, 0},
        {"a middle cell's NUL outside its block", (uint32_t)cellBytes / 2, 0},
        {"the first cell's NUL outside its block", (uint32_t)cellBytes - 1, 0},
        {"the stream one byte short", 0, 1},
        {"the stream ending after a cell's NUL", 0, last},
        {"the stream ending inside a middle cell", 0, cellBytes / 2 + 3},
    };
    for (const auto &c : cases)
    {
        std::string inflated = stream.substr(0, stream.size() - c.streamCut);
        uint32_t block4;
        memcpy(&block4, inflated.data() + 8 + 4 * XFILE_BLOCK_VIRTUAL, 4);
        block4 -= c.blockCut;
        memcpy(&inflated[8 + 4 * XFILE_BLOCK_VIRTUAL], &block4, 4);
        LoadResult result = LoadBytes(&harness, ZoneFile(inflated));
        const bool whole = !c.blockCut && !c.streamCut;
        EXPECT_EQ(whole, result.loaded) << c.what << ": " << result.error;
        if (whole)
        {
            ASSERT_EQ(1u, harness.added.size());
            const StringTable *table = (const StringTable *)harness.added[0].header;
            for (size_t k = 0; k < cells.size(); ++k)
                ASSERT_EQ(cells[k], table->values[k]) << k;
        }
        else
        {
            EXPECT_EQ(corrupt, result.error) << c.what;
        }
        FreeZone(&harness);
    }
}

// A table whose cell pointers are longer than the staged bytes, so that they
// are inflated in place and its first cell starts the next fill of the
// stage: an empty first cell (its NUL the fill's first byte), then cells of
// a few bytes and empty ones, each where its pointer says.
TEST_F(ReaderTextTest, CellsAfterPointersInflatedInPlaceStartTheNextFill)
{
    const int columns = 1000, rows = 750;
    std::vector<std::string> texts;
    std::vector<const char *> cells;
    for (int c = 0; c < columns * rows; ++c)
        texts.push_back(c % 3 == 0 ? std::string() : Text((size_t)(c % 5), (uint32_t)c));
    for (const std::string &text : texts)
        cells.push_back(text.c_str());
    ASSERT_GT(cells.size() * 4, 2u * 1048576);
    ZwZone *zone = ZW_CreateZone();
    ZW_AddStringTable(zone, "mp/wide.csv", columns, rows, cells.data());
    LoadResult result = LoadZone(zone, "testzone");
    ZW_DestroyZone(zone);
    ASSERT_TRUE(result.loaded) << result.error;
    ASSERT_EQ(1u, harness.added.size());
    const StringTable *table = (const StringTable *)harness.added[0].header;
    for (size_t c = 0; c < texts.size(); ++c)
        ASSERT_EQ(texts[c], table->values[c]) << c;
}

} // namespace
