// Texts read from memory files a run at a time end exactly as reading them a
// byte at a time would: the same text, position, runs and failure, on whole
// images and on damaged ones.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"

namespace
{
// The text as one-byte reads find it.
std::string ReadTextByBytes(MemoryFile *file)
{
    std::string text;
    for (int len = 0; len < MEMFILE_STAGING_SIZE; ++len)
    {
        uint8_t byte = 0;
        MemFile_ReadData(file, 1, &byte);
        if (file->hasError)
            return std::string();
        if (!byte)
            return text;
        text.push_back((char)byte);
    }
    MemFile_ReadData(file, -1, nullptr);   // the failure of a text too long
    return std::string();
}

// Two segments of texts and other bytes in blocks of every size, some
// staged, some written whole; one text longer than the staging.
std::vector<uint8_t> WriteImage(MemFileCoding coding, std::mt19937 &rng)
{
    std::vector<uint8_t> buffer(1 << 18);
    auto file = std::make_unique<MemoryFile>();
    MemFile_InitForWriting(file.get(), buffer.data(), (int)buffer.size(), false, coding);
    for (int segment = 1; segment <= 2; ++segment)
    {
        MemFile_StartSegment(file.get(), segment);
        for (int block = 0; block < 40; ++block)
        {
            std::vector<uint8_t> bytes(rng() % 90);
            for (uint8_t &b : bytes)
                b = rng() % 3 ? (uint8_t)('a' + rng() % 26) : 0;
            if (rng() % 2)
                MemFile_AppendBytes(file.get(), (int)bytes.size(), bytes.data());
            else
                MemFile_WriteData(file.get(), (int)bytes.size(), bytes.data());
        }
        if (segment == 2)
        {
            const std::vector<uint8_t> longText(MEMFILE_STAGING_SIZE + 10, 'x');
            MemFile_WriteData(file.get(), (int)longText.size(), longText.data());
        }
    }
    MemFile_EndSegment(file.get());
    EXPECT_FALSE(file->hasError);
    buffer.resize((size_t)file->pos);
    return buffer;
}

void Damage(std::vector<uint8_t> *image, std::mt19937 &rng)
{
    const int edits = 1 + (int)(rng() % 3);
    for (int e = 0; e < edits && image->size() > 8; ++e)
    {
        const size_t at = rng() % image->size();
        if (rng() % 4 == 0)
            image->resize(at);
        else
            (*image)[at] = (uint8_t)rng();
    }
}

// Both readers over the image, text after text, from each segment.
void ExpectSameReads(const std::vector<uint8_t> &image, MemFileCoding coding)
{
    auto runs = std::make_unique<MemoryFile>();
    auto bytes = std::make_unique<MemoryFile>();
    MemFile_InitForReading(runs.get(), image.data(), (int)image.size(), false, coding);
    MemFile_InitForReading(bytes.get(), image.data(), (int)image.size(), false, coding);
    for (int segment = 1; segment <= 2; ++segment)
    {
        MemFile_MoveToSegment(runs.get(), segment);
        MemFile_MoveToSegment(bytes.get(), segment);
        for (int read = 0; read < 400 && !runs->hasError; ++read)
        {
            const std::string byRuns = MemFile_ReadString(runs.get());
            const std::string byBytes = ReadTextByBytes(bytes.get());
            ASSERT_EQ(byBytes, byRuns) << "read " << read;
            ASSERT_EQ(bytes->hasError, runs->hasError) << "read " << read;
            ASSERT_EQ(bytes->pos, runs->pos) << "read " << read;
            ASSERT_EQ(bytes->literalPending, runs->literalPending) << "read " << read;
            ASSERT_EQ(bytes->zerosPending, runs->zerosPending) << "read " << read;
        }
    }
}

TEST(MemFileTextTest, TextsReadInRunsEndAsTextsReadByteByByte)
{
    for (MemFileCoding coding : {MEMFILE_PLAIN, MEMFILE_ZERO_RUN})
    {
        std::mt19937 rng(89u + (unsigned)coding);
        for (int round = 0; round < 60; ++round)
        {
            SCOPED_TRACE(testing::Message() << "coding " << coding << " round " << round);
            std::vector<uint8_t> image = WriteImage(coding, rng);
            if (round % 3)
                Damage(&image, rng);
            ExpectSameReads(image, coding);
        }
    }
}
} // namespace
