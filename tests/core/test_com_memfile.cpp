// Memory files: zero-run coding, deflate segments, segment walking and the
// handling of corrupt and truncated images.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/support/test_guard.h"

namespace
{

typedef std::vector<uint8_t> Bytes;

const char *const kReadFailureText = ERR_LITERAL_MARKER "Trying to read corrupted file";
const char *const kWriteFailureText = ERR_LITERAL_MARKER "Trying to write corrupted file";
const char *const kEndSegmentFailureText = ERR_LITERAL_MARKER "MemFile_EndSegment: Out of memory";

Bytes Zeros(size_t n)
{
    return Bytes(n, 0);
}

// Bytes none of whose 8-byte words is zero.
Bytes Filled(size_t n, uint8_t first = 1)
{
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (uint8_t)(first + i % 250);
    return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Pseudo-random bytes: they neither compress nor hold zero words.
Bytes Noise(size_t n, uint32_t seed = 99)
{
    Bytes bytes(n);
    uint32_t state = seed;
    for (size_t i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = (uint8_t)((state >> 24) | 1);
    }
    return bytes;
}

// Pseudo-random bytes with runs of zero words, as saved-game records have.
Bytes Record(size_t n, uint32_t seed)
{
    Bytes bytes(n);
    uint32_t state = seed;
    for (size_t i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const bool zeroStretch = ((i / 200) + seed) % 3 != 0;
        bytes[i] = zeroStretch ? 0 : (uint8_t)(state >> 24);
    }
    return bytes;
}

int32_t Int32At(const uint8_t *at)
{
    return (int32_t)((uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24));
}

void PutInt32(Bytes &image, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[offset + i] = (uint8_t)((uint32_t)value >> (8 * i));
}

// A segment image as the writer lays it out: length, then coded bytes.
Bytes Segment(const Bytes &coded)
{
    Bytes image(4);
    PutInt32(image, 0, (int32_t)(coded.size() + 4));
    image.insert(image.end(), coded.begin(), coded.end());
    return image;
}

// A copy of an image that ends exactly where a no-access page begins: any
// read past its end faults.
using GuardedImage = testguard::GuardedBuffer;

// Memory files are large; tests keep theirs off the stack.
struct MemFileTest : ::testing::Test
{
    MemoryFile *file = new MemoryFile;
    ~MemFileTest() override { delete file; }

    // Writes the blocks through MemFile_WriteData into segment 0 and returns
    // the finished image.
    Bytes WriteBlocks(const std::vector<Bytes> &blocks, MemFileCoding coding)
    {
        Bytes buffer(1 << 20);
        MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, coding);
        for (const Bytes &block : blocks)
            MemFile_WriteData(file, (int)block.size(), block.data());
        MemFile_EndSegment(file);
        EXPECT_FALSE(file->hasError);
        buffer.resize((size_t)file->pos);
        return buffer;
    }
};

// ---------------------------------------------------------------------------
// Zero-run coding

struct CodingCase
{
    const char *name;
    std::vector<Bytes> blocks;
    Bytes coded;
};

TEST_F(MemFileTest, ZeroRunCodingOfBlocks)
{
    const Bytes word = Filled(8, 0x11);
    const Bytes words128 = Filled(128 * 8);
    const CodingCase cases[] = {
        {"16 zero bytes", {Zeros(16)}, {0x82}},
        {"zero word then non-zero word", {Cat({Zeros(8), word})}, Cat({{0x81, 0x01}, word})},
        {"1016 zero words", {Zeros(1016 * 8)}, {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0x88}},
        {"126 zero words", {Zeros(126 * 8)}, {0xFE}},
        {"3 zero bytes", {Zeros(3)}, {0xFF, 0x03, 0x00, 0x00, 0x00}},
        {"3 bytes", {{7, 8, 9}}, {0xFF, 0x03, 7, 8, 9}},
        {"128 non-zero words", {words128},
         Cat({{0x7F}, Bytes(words128.begin(), words128.begin() + 1016), {0x01},
              Bytes(words128.begin() + 1016, words128.end())})},
        {"127 non-zero words", {Filled(127 * 8)}, Cat({{0x7F}, Filled(127 * 8)})},
        {"12 zero bytes", {Zeros(12)}, {0x81, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00}},
        {"word, zero word, word", {Cat({word, Zeros(8), word})}, Cat({{0x01}, word, {0x81, 0x01}, word})},
        {"a word with one zero byte is literal", {{0, 0, 0, 5, 0, 0, 0, 0}}, {0x01, 0, 0, 0, 5, 0, 0, 0, 0}},
        {"runs do not continue into the next block", {Zeros(8), Zeros(8), Zeros(4)},
         {0x81, 0x81, 0xFF, 0x04, 0, 0, 0, 0}},
        {"empty block", {Bytes()}, {}},
    };
    for (const CodingCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes image = WriteBlocks(c.blocks, MEMFILE_ZERO_RUN);
        // Segment 0's length, stored at offset 0, counts its own 4 bytes.
        EXPECT_EQ(image, Segment(c.coded));

        Bytes all;
        for (const Bytes &block : c.blocks)
            all.insert(all.end(), block.begin(), block.end());
        GuardedImage guarded(image);
        MemFile_InitForReading(file, guarded.data, guarded.size, false, MEMFILE_ZERO_RUN);
        Bytes back(all.size());
        MemFile_ReadData(file, (int)back.size(), back.data());
        EXPECT_FALSE(file->hasError);
        EXPECT_EQ(back, all);
    }
}

TEST_F(MemFileTest, StagedAppendsAreCodedAsOneBlockAtTheFlush)
{
    Bytes buffer(4096);
    MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, MEMFILE_ZERO_RUN);
    MemFile_AppendInt(file, 0);
    MemFile_AppendInt(file, 0);
    MemFile_AppendInt(file, 0x04030201);
    MemFile_WriteCString(file, "abc");
    EXPECT_EQ(file->pos, 4); // all still staged
    MemFile_WriteData(file, 8, Zeros(8).data());
    MemFile_EndSegment(file);
    buffer.resize((size_t)file->pos);
    EXPECT_EQ(buffer, Segment({0x81, 0x01, 1, 2, 3, 4, 'a', 'b', 'c', 0, 0x81}));
}

TEST_F(MemFileTest, ZeroRunsContinueAcrossReads)
{
    GuardedImage guarded(Segment({0x82}));
    MemFile_InitForReading(file, guarded.data, guarded.size, false, MEMFILE_ZERO_RUN);
    Bytes first(4, 0xAA), second(12, 0xAA);
    MemFile_ReadData(file, 4, first.data());
    MemFile_ReadData(file, 12, second.data());
    EXPECT_FALSE(file->hasError);
    EXPECT_EQ(first, Zeros(4));
    EXPECT_EQ(second, Zeros(12));
}

// ---------------------------------------------------------------------------
// Round trips

class MemFileRoundTrip : public MemFileTest, public ::testing::WithParamInterface<MemFileCoding>
{
};

TEST_P(MemFileRoundTrip, SegmentsReadBackInAnyOrder)
{
    const MemFileCoding coding = GetParam();
    const Bytes big = Record(100000, 3);
    const Bytes medium = Record(5000, 7);

    Bytes buffer(1 << 20, 0xCD);
    MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, coding);
    EXPECT_TRUE(file->isWriting);
    // Segment 0: small values through the staging buffer.
    MemFile_AppendInt(file, 0x12345678);
    MemFile_AppendInt(file, -2);
    MemFile_WriteCString(file, "levelname");
    MemFile_WriteCString(file, "");
    // Segment 1: a block too large for staging, between small values.
    MemFile_StartSegment(file, 1);
    MemFile_AppendInt(file, 77);
    MemFile_WriteData(file, (int)big.size(), big.data());
    MemFile_AppendBytes(file, 3, "xyz");
    // Segment 2: many small appends that overflow staging several times.
    MemFile_StartSegment(file, 2);
    for (int i = 0; i < 40; ++i)
        MemFile_AppendBytes(file, (int)medium.size() - i, medium.data());
    MemFile_AppendBytes(file, (int)big.size(), big.data()); // larger than staging: written directly
    // Segment 3: empty.
    MemFile_StartSegment(file, 3);
    MemFile_EndSegment(file);
    const int length = file->pos;
    MemFile_EndSegment(file); // no segment open: the image stays as it is
    ASSERT_FALSE(file->hasError);
    ASSERT_EQ(file->pos, length);
    buffer.resize((size_t)length);

    // Segment k lies at the sum of the lengths before it.
    int offset = 0;
    for (int k = 0; k < 4; ++k)
    {
        ASSERT_LE(offset + 4, length);
        const int32_t segmentLength = Int32At(buffer.data() + offset);
        ASSERT_GE(segmentLength, 4);
        offset += segmentLength;
    }
    EXPECT_EQ(offset, length);
    if (coding == MEMFILE_DEFLATE)
    {
        // zlib header of a 16 KB window at the fastest level.
        EXPECT_EQ(buffer[4], 0x68);
        EXPECT_EQ(buffer[5], 0x05);
    }
    if (coding == MEMFILE_ZERO_RUN)
    {
        // Mostly zero records shrink to their literal part.
        EXPECT_LT(length, (int)(big.size() + 3 * big.size() / 4));
    }

    const Bytes image = buffer;
    GuardedImage guarded(image);
    MemFile_InitForReading(file, guarded.data, guarded.size, false, coding);
    EXPECT_FALSE(file->isWriting);

    MemFile_MoveToSegment(file, 2);
    Bytes chunk;
    const int chunkSizes[] = {1, 7, 13, 4096, 8, 3};
    for (int i = 0; i < 40; ++i)
    {
        // Read each appended record back in uneven pieces.
        const int n = (int)medium.size() - i;
        Bytes back((size_t)n);
        int done = 0;
        for (int piece = 0; done < n; ++piece)
        {
            int take = chunkSizes[(piece + i) % 6];
            if (take > n - done)
                take = n - done;
            MemFile_ReadData(file, take, back.data() + done);
            done += take;
        }
        ASSERT_EQ(back, Bytes(medium.begin(), medium.begin() + n)) << "record " << i;
    }
    Bytes bigBack(big.size());
    MemFile_ReadData(file, (int)bigBack.size(), bigBack.data());
    EXPECT_EQ(bigBack, big);

    MemFile_MoveToSegment(file, 0);
    EXPECT_EQ(MemFile_ReadInt(file), 0x12345678);
    EXPECT_EQ(MemFile_ReadInt(file), -2);
    EXPECT_STREQ(MemFile_ReadString(file), "levelname");
    EXPECT_STREQ(MemFile_ReadString(file), "");

    MemFile_MoveToSegment(file, 1);
    EXPECT_EQ(MemFile_ReadInt(file), 77);
    std::fill(bigBack.begin(), bigBack.end(), 0xEE);
    MemFile_ReadData(file, (int)bigBack.size(), bigBack.data());
    EXPECT_EQ(bigBack, big);
    char tail[4] = {};
    MemFile_ReadData(file, 3, tail);
    EXPECT_STREQ(tail, "xyz");

    MemFile_MoveToSegment(file, 3);
    EXPECT_FALSE(file->hasError);
    MemFile_EndSegment(file);
    EXPECT_EQ(file->segmentIndex, -1);
    EXPECT_FALSE(file->hasError);

    // Reading never writes into the image.
    EXPECT_EQ(0, memcmp(guarded.data, image.data(), image.size()));
}

TEST_P(MemFileRoundTrip, ReadingPastTheSegmentsDataFails)
{
    const MemFileCoding coding = GetParam();
    Bytes buffer(4096);
    MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, coding);
    MemFile_AppendInt(file, 5);
    MemFile_EndSegment(file);
    buffer.resize((size_t)file->pos);

    GuardedImage guarded(buffer);
    MemFile_InitForReading(file, guarded.data, guarded.size, false, coding);
    EXPECT_EQ(MemFile_ReadInt(file), 5);
    EXPECT_FALSE(file->hasError);
    uint8_t extra[4] = {9, 9, 9, 9};
    MemFile_ReadData(file, 4, extra);
    EXPECT_TRUE(file->hasError);
    EXPECT_EQ(Bytes(extra, extra + 4), Zeros(4));
}

// A segment that another follows ends at its own length, not at the end of
// the image: reading on must not hand out the next segment's length word or
// coded bytes as data.
TEST_P(MemFileRoundTrip, ReadingPastASegmentFollowedByAnotherFails)
{
    const MemFileCoding coding = GetParam();
    const Bytes next = Filled(64, 0x21);
    Bytes buffer(4096);
    MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, coding);
    MemFile_AppendInt(file, 5);
    MemFile_StartSegment(file, 1);
    MemFile_AppendBytes(file, (int)next.size(), next.data());
    MemFile_EndSegment(file);
    ASSERT_FALSE(file->hasError);
    buffer.resize((size_t)file->pos);
    GuardedImage guarded(buffer);

    struct Start
    {
        const char *name;
        bool moveToSegment0;
    };
    const Start starts[] = {{"from the initialisation", false}, {"after moving to segment 0", true}};
    for (const Start &start : starts)
    {
        SCOPED_TRACE(start.name);
        MemFile_InitForReading(file, guarded.data, guarded.size, false, coding);
        if (start.moveToSegment0)
            MemFile_MoveToSegment(file, 0);
        EXPECT_EQ(MemFile_ReadInt(file), 5);
        ASSERT_FALSE(file->hasError);
        uint8_t extra[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        MemFile_ReadData(file, 8, extra);
        EXPECT_TRUE(file->hasError);
        EXPECT_EQ(Bytes(extra, extra + 8), Zeros(8));
    }

    // The following segment still reads whole, and no further.
    MemFile_InitForReading(file, guarded.data, guarded.size, false, coding);
    MemFile_MoveToSegment(file, 1);
    Bytes back(next.size());
    MemFile_ReadData(file, (int)back.size(), back.data());
    EXPECT_FALSE(file->hasError);
    EXPECT_EQ(back, next);
    EXPECT_EQ(MemFile_ReadInt(file), 0);
    EXPECT_TRUE(file->hasError);
}

INSTANTIATE_TEST_SUITE_P(Codings, MemFileRoundTrip,
                         ::testing::Values(MEMFILE_PLAIN, MEMFILE_ZERO_RUN, MEMFILE_DEFLATE),
                         [](const ::testing::TestParamInfo<MemFileCoding> &p) {
                             return p.param == MEMFILE_PLAIN      ? std::string("Plain")
                                    : p.param == MEMFILE_ZERO_RUN ? std::string("ZeroRun")
                                                                     : std::string("Deflate");
                         });

// ---------------------------------------------------------------------------
// Corrupt and truncated images

Bytes WriteImage(MemFileCoding coding, const std::vector<Bytes> &segments)
{
    MemoryFile *file = new MemoryFile;
    Bytes buffer(1 << 18);
    MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, coding);
    for (size_t k = 0; k < segments.size(); ++k)
    {
        if (k)
            MemFile_StartSegment(file, (int)k);
        MemFile_WriteData(file, (int)segments[k].size(), segments[k].data());
    }
    MemFile_EndSegment(file);
    buffer.resize((size_t)file->pos);
    delete file;
    return buffer;
}

// The action a corrupt-image case runs on the opened file.
enum ReadAction
{
    READ_SEGMENT0_16,  // ReadData of 16 bytes in segment 0
    READ_SEGMENT0_1,
    READ_SEGMENT0_7,
    READ_SEGMENT0_17,
    READ_SEGMENT0_ALL, // ReadData of the deflate case's whole content
    MOVE_TO_0,
    MOVE_TO_1,
    MOVE_TO_3,
    READ_STRING,
    NOTHING,           // the initialisation alone must fail
};

struct CorruptCase
{
    const char *name;
    MemFileCoding coding;
    Bytes image;
    ReadAction action;
};

const int kDeflateContent = 3000;

std::vector<CorruptCase> CorruptCases()
{
    std::vector<CorruptCase> cases;
    const Bytes literal16 = Segment(Cat({{0x02}, Filled(16)}));
    cases.push_back({"zero-run literal run cut short", MEMFILE_ZERO_RUN,
                     Bytes(literal16.begin(), literal16.begin() + 4 + 1 + 9), READ_SEGMENT0_16});
    cases.push_back({"zero-run tail marker without its count", MEMFILE_ZERO_RUN, Segment({0xFF}), READ_SEGMENT0_1});
    cases.push_back({"zero-run tail promises more bytes than remain", MEMFILE_ZERO_RUN, Segment({0xFF, 0x07, 1}),
                     READ_SEGMENT0_7});
    cases.push_back({"zero-run read past the coded bytes", MEMFILE_ZERO_RUN, Segment({0x82}), READ_SEGMENT0_17});
    cases.push_back({"plain read past the data", MEMFILE_PLAIN, Segment(Filled(10)), READ_SEGMENT0_16});
    cases.push_back({"plain image shorter than a length field", MEMFILE_PLAIN, {4, 0}, READ_SEGMENT0_1});

    Bytes tooLong = Segment({0x82});
    PutInt32(tooLong, 0, (int32_t)tooLong.size() + 1);
    cases.push_back({"segment length past the data", MEMFILE_ZERO_RUN, tooLong, MOVE_TO_0});
    Bytes zeroLength = WriteImage(MEMFILE_ZERO_RUN, {Zeros(16), Zeros(16)});
    PutInt32(zeroLength, 0, 0);
    cases.push_back({"segment length 0", MEMFILE_ZERO_RUN, zeroLength, MOVE_TO_1});
    Bytes negative = zeroLength;
    PutInt32(negative, 0, -8);
    cases.push_back({"negative segment length", MEMFILE_ZERO_RUN, negative, MOVE_TO_1});
    Bytes huge = zeroLength;
    PutInt32(huge, 0, 0x7FFFFFF0);
    cases.push_back({"huge segment length", MEMFILE_ZERO_RUN, huge, MOVE_TO_1});
    cases.push_back({"segment index beyond the last segment", MEMFILE_ZERO_RUN,
                     WriteImage(MEMFILE_ZERO_RUN, {Zeros(16), Zeros(16)}), MOVE_TO_3});
    cases.push_back({"length field cut short", MEMFILE_ZERO_RUN, {6, 0}, MOVE_TO_0});

    cases.push_back({"string without terminator before the end", MEMFILE_ZERO_RUN,
                     Segment({0xFF, 0x03, 'a', 'b', 'c'}), READ_STRING});
    cases.push_back({"string longer than the staging buffer", MEMFILE_ZERO_RUN,
                     WriteImage(MEMFILE_ZERO_RUN, {Bytes(40000, 'a')}), READ_STRING});

    const Bytes content = Record(kDeflateContent, 11);
    const Bytes deflated = WriteImage(MEMFILE_DEFLATE, {content, Zeros(64)});
    const int32_t length0 = Int32At(deflated.data());
    Bytes truncatedStream(deflated.begin(), deflated.begin() + length0 - 8);
    PutInt32(truncatedStream, 0, length0 - 8);
    cases.push_back({"deflate stream cut short", MEMFILE_DEFLATE, truncatedStream, READ_SEGMENT0_ALL});
    cases.push_back({"deflate image cut inside segment 0", MEMFILE_DEFLATE,
                     Bytes(deflated.begin(), deflated.begin() + length0 - 8), NOTHING});
    Bytes badHeader = deflated;
    badHeader[4] = 0x00;
    cases.push_back({"deflate stream with a bad header", MEMFILE_DEFLATE, badHeader, READ_SEGMENT0_16});
    Bytes badCheck = deflated;
    badCheck[(size_t)length0 - 1] ^= 0x5A;
    cases.push_back({"deflate stream with a bad check value", MEMFILE_DEFLATE, badCheck, READ_SEGMENT0_ALL});
    cases.push_back({"deflate read past the stream's end", MEMFILE_DEFLATE,
                     WriteImage(MEMFILE_DEFLATE, {Filled(10)}), READ_SEGMENT0_16});
    cases.push_back({"deflate segment index beyond the last segment", MEMFILE_DEFLATE, deflated, MOVE_TO_3});
    Bytes shortLength = deflated;
    PutInt32(shortLength, 0, 3);   // shorter than the length field itself
    cases.push_back({"deflate segment length below 4", MEMFILE_DEFLATE, shortLength, READ_SEGMENT0_16});
    return cases;
}

// Bytes a case's action asks ReadData for.
int ActionCount(ReadAction action)
{
    switch (action)
    {
    case READ_SEGMENT0_16:
        return 16;
    case READ_SEGMENT0_1:
        return 1;
    case READ_SEGMENT0_7:
        return 7;
    case READ_SEGMENT0_17:
        return 17;
    case READ_SEGMENT0_ALL:
        return kDeflateContent;
    default:
        return 0;
    }
}

void RunCorruptCase(MemoryFile *file, const CorruptCase &c, uint8_t *destination, const uint8_t *image, int size,
                    bool fatal)
{
    MemFile_InitForReading(file, image, size, fatal, c.coding);
    switch (c.action)
    {
    case READ_SEGMENT0_16:
    case READ_SEGMENT0_1:
    case READ_SEGMENT0_7:
    case READ_SEGMENT0_17:
    case READ_SEGMENT0_ALL:
        MemFile_ReadData(file, ActionCount(c.action), destination);
        break;
    case MOVE_TO_0:
        MemFile_MoveToSegment(file, 0);
        break;
    case MOVE_TO_1:
        MemFile_MoveToSegment(file, 1);
        break;
    case MOVE_TO_3:
        MemFile_MoveToSegment(file, 3);
        break;
    case READ_STRING:
        MemFile_ReadString(file);
        break;
    case NOTHING:
        break;
    }
}

TEST_F(MemFileTest, CorruptImagesSetTheErrorAndReadNothingOutside)
{
    for (const CorruptCase &c : CorruptCases())
    {
        SCOPED_TRACE(c.name);
        GuardedImage guarded(c.image);
        Bytes destination(kDeflateContent, 0xAB);
        RunCorruptCase(file, c, destination.data(), guarded.data, guarded.size, false);
        EXPECT_TRUE(file->hasError);
        // A failed read hands back no partly filled record: the bytes asked
        // for are zero, and nothing beyond them was touched.
        const size_t asked = (size_t)ActionCount(c.action);
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + asked), Zeros(asked));
        EXPECT_EQ(Bytes(destination.begin() + asked, destination.end()), Bytes(destination.size() - asked, 0xAB));
        // Every later operation does nothing and yields nothing.
        EXPECT_EQ(MemFile_ReadInt(file), 0);
        EXPECT_STREQ(MemFile_ReadString(file), "");
        uint8_t more[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        MemFile_ReadData(file, 8, more);
        EXPECT_EQ(Bytes(more, more + 8), Zeros(8));
        MemFile_MoveToSegment(file, 0);
        EXPECT_TRUE(file->hasError);
        MemFile_EndSegment(file);
    }
}

TEST_F(MemFileTest, CorruptImagesRaiseTheDropErrorOnFatalFiles)
{
    for (const CorruptCase &c : CorruptCases())
    {
        SCOPED_TRACE(c.name);
        GuardedImage guarded(c.image);
        Bytes destination(kDeflateContent, 0xAB);
        volatile bool unwound = false;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
            RunCorruptCase(file, c, destination.data(), guarded.data, guarded.size, true);
        else
            unwound = true;
        EXPECT_TRUE(unwound);
        EXPECT_EQ(Com_GetLastErrorCode(), ERR_DROP);
        EXPECT_STREQ(Com_GetErrorMessage(), kReadFailureText);
        EXPECT_TRUE(file->hasError);
        com_errorEntered = 0;
    }
}

// ---------------------------------------------------------------------------
// Writing past the buffer

struct OverflowCase
{
    const char *name;
    MemFileCoding coding;
    int bufferSize;
    int staged;       // bytes appended through staging
    bool stagedZeros; // the staged bytes are zeros (else noise)
    int direct;       // noise then written with MemFile_WriteData
    const char *failure;
};

void RunOverflowCase(MemoryFile *file, const OverflowCase &c, uint8_t *buffer, const Bytes &staged,
                     const Bytes &direct, bool fatal)
{
    MemFile_InitForWriting(file, buffer, c.bufferSize, fatal, c.coding);
    MemFile_AppendBytes(file, (int)staged.size(), staged.data());
    MemFile_WriteData(file, (int)direct.size(), direct.data());
    MemFile_EndSegment(file);
}

const OverflowCase kOverflowCases[] = {
    {"plain block", MEMFILE_PLAIN, 64, 10, false, 100, kWriteFailureText},
    {"plain staging flush", MEMFILE_PLAIN, 64, 100, false, 0, kWriteFailureText},
    {"zero-run literal run", MEMFILE_ZERO_RUN, 64, 0, false, 200, kWriteFailureText},
    {"zero-run tail", MEMFILE_ZERO_RUN, 12, 0, false, 7, kWriteFailureText},
    {"zero-run staged zeros", MEMFILE_ZERO_RUN, 4, 16, true, 0, kWriteFailureText},
    {"buffer without room for the length", MEMFILE_ZERO_RUN, 3, 0, false, 0, kWriteFailureText},
    {"deflate stream output", MEMFILE_DEFLATE, 1024, 0, false, 200000, kWriteFailureText},
    {"deflate segment end", MEMFILE_DEFLATE, 40, 100, false, 0, kEndSegmentFailureText},
};

TEST_F(MemFileTest, WritesPastTheBufferFailWithoutWritingOutsideIt)
{
    for (const OverflowCase &c : kOverflowCases)
    {
        SCOPED_TRACE(c.name);
        // The file gets the front of a larger buffer; the rest must stay.
        const Bytes staged = c.stagedZeros ? Zeros((size_t)c.staged) : Noise((size_t)c.staged);
        const Bytes direct = Noise((size_t)c.direct, 7);
        Bytes buffer((size_t)c.bufferSize + 4096, 0xC3);
        RunOverflowCase(file, c, buffer.data(), staged, direct, false);
        EXPECT_TRUE(file->hasError);
        EXPECT_LE(file->pos, c.bufferSize);
        EXPECT_EQ(Bytes(buffer.begin() + c.bufferSize, buffer.end()), Bytes(4096, 0xC3));

        // Nothing more happens after the failure.
        const int pos = file->pos;
        MemFile_AppendInt(file, 1);
        MemFile_FlushBuffer(file);
        MemFile_StartSegment(file, 1);
        MemFile_EndSegment(file);
        EXPECT_EQ(file->pos, pos);
        EXPECT_EQ(file->stagedCount, 0);

        Bytes fatalBuffer((size_t)c.bufferSize + 4096, 0xC3);
        volatile bool unwound = false;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
            RunOverflowCase(file, c, fatalBuffer.data(), staged, direct, true);
        else
            unwound = true;
        EXPECT_TRUE(unwound);
        EXPECT_STREQ(Com_GetErrorMessage(), c.failure);
        EXPECT_TRUE(file->hasError);
        EXPECT_EQ(Bytes(fatalBuffer.begin() + c.bufferSize, fatalBuffer.end()), Bytes(4096, 0xC3));
        com_errorEntered = 0;
    }
}

TEST_F(MemFileTest, SegmentLengthsAreWrittenWhenEachSegmentEnds)
{
    Bytes buffer(256, 0xEE);
    MemFile_InitForWriting(file, buffer.data(), (int)buffer.size(), false, MEMFILE_ZERO_RUN);
    EXPECT_EQ(file->segmentIndex, 0);
    EXPECT_EQ(file->pos, 4);
    MemFile_StartSegment(file, 1); // ends the empty segment 0
    EXPECT_EQ(Int32At(buffer.data()), 4);
    EXPECT_EQ(file->segmentStart, 4);
    EXPECT_EQ(file->pos, 8);
    MemFile_AppendInt(file, 0);
    MemFile_AppendInt(file, 0);
    MemFile_StartSegment(file, 5);
    EXPECT_EQ(Int32At(buffer.data() + 4), 5); // length and the one byte 0x81
    EXPECT_EQ(buffer[8], 0x81);
    MemFile_EndSegment(file);
    EXPECT_EQ(file->segmentIndex, -1);
    EXPECT_EQ(Int32At(buffer.data() + 9), 4);
    EXPECT_FALSE(file->hasError);
}

} // namespace
