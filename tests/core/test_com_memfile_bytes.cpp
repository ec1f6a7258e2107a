// Single bytes in memory files: staged like the other appends, the staging
// flushed before a byte would pass its limit, read back one at a time.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/core.h"

namespace
{
TEST(MemFileByteTest, BytesFillTheStagingToItsLimitThenFlushFirst)
{
    auto file = std::make_unique<MemoryFile>();
    std::vector<uint8_t> buffer(1 << 17);
    MemFile_InitForWriting(file.get(), buffer.data(), (int)buffer.size(), false, MEMFILE_PLAIN);
    std::vector<uint8_t> staged(MEMFILE_STAGING_LIMIT - 1, 0x5a);
    MemFile_AppendBytes(file.get(), (int)staged.size(), staged.data());
    MemFile_WriteByte(file.get(), 0x01);
    EXPECT_EQ(MEMFILE_STAGING_LIMIT, file->stagedCount) << "the last byte the staging holds";
    EXPECT_EQ(4, file->pos);
    MemFile_WriteByte(file.get(), 0x02);
    EXPECT_EQ(1, file->stagedCount) << "flushed, then staged";
    EXPECT_EQ(4 + MEMFILE_STAGING_LIMIT, file->pos);
    MemFile_WriteByte(file.get(), 0xff);
    MemFile_EndSegment(file.get());
    ASSERT_FALSE(file->hasError);

    auto reader = std::make_unique<MemoryFile>();
    MemFile_InitForReading(reader.get(), buffer.data(), file->pos, false, MEMFILE_PLAIN);
    std::vector<uint8_t> back(staged.size());
    MemFile_ReadData(reader.get(), (int)back.size(), back.data());
    EXPECT_EQ(staged, back);
    EXPECT_EQ(0x01, MemFile_ReadByte(reader.get()));
    EXPECT_EQ(0x02, MemFile_ReadByte(reader.get()));
    EXPECT_EQ(0xff, MemFile_ReadByte(reader.get()));
    EXPECT_FALSE(reader->hasError);
    EXPECT_EQ(0, MemFile_ReadByte(reader.get())) << "past the segment's end";
    EXPECT_TRUE(reader->hasError);
}
}   // namespace
