// The message bit stream: bit fields sharing the bit byte with byte values,
// the room rules of the writers, reads past the end and across split data.
#include <string.h>

#include <gtest/gtest.h>

#include <vector>

#include "net/net.h"
#include "tests/support/test_random.h"

namespace
{
// Each test drives a Msg through the MSG_Write calls, checks the exact bytes they leave in the
// buffer, and often turns the same bytes into a read-only message to get the values back. Bit
// fields live in a bit byte that stays open while whole bytes are appended after it, so the
// expected arrays show bits landing in an earlier byte than values written before them. The
// overflowed flag carries failure on both sides. Reading must be started with MSG_BeginReading
// after MSG_InitReadOnly.
struct Written
{
    uint8_t buffer[64];
    Msg msg;
    // A smaller size gives a short message for the room tests; it must not exceed the 64 bytes of
    // buffer.
    explicit Written(int size = 64)
    {
        memset(buffer, 0, sizeof(buffer));
        MSG_Init(&msg, buffer, size);
    }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(buffer, buffer + msg.curSize); }
    // Reads back what was written.
    void Rewind()
    {
        // curSize is passed by value, so it is read before the call sets up the same msg again as
        // a reader.
        MSG_InitReadOnly(&msg, buffer, msg.curSize);
        MSG_BeginReading(&msg);
    }
};

TEST(MsgTest, BitFieldsShareTheBitByteWithBytesBetween)
{
    Written w;
    MSG_WriteBits(&w.msg, 5, 3);
    MSG_WriteByte(&w.msg, 0xAB);
    MSG_WriteBits(&w.msg, 0x3F, 6);
    // 5 fills bits 0 to 2 of the first byte. Five of the six ones fill bits 3 to 7, giving 0xFD,
    // and the sixth opens a new bit byte behind 0xAB, giving 0x01.
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0xFD, 0xAB, 0x01}));
    // The bit position counts from the start of the buffer: byte 2 times 8, plus the one bit used
    // there.
    EXPECT_EQ(w.msg.bit, 17);
    EXPECT_EQ(w.msg.overflowed, 0);
    // Single bits go on filling the bit byte at the end.
    MSG_WriteBit1(&w.msg);
    MSG_WriteBit0(&w.msg);
    MSG_WriteBit1(&w.msg);
    MSG_WriteShort(&w.msg, -2);
    // The three single bits take bits 1 to 3 of the third byte: 0x01 + 0x02 + 0x08 = 0x0B. The
    // short follows low byte first.
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0xFD, 0xAB, 0x0B, 0xFE, 0xFF}));

    w.Rewind();
    EXPECT_EQ(w.msg.readOnly, 1);
    EXPECT_EQ(MSG_ReadBits(&w.msg, 3), 5);
    EXPECT_EQ(MSG_ReadByte(&w.msg), 0xAB);
    EXPECT_EQ(MSG_ReadBits(&w.msg, 6), 0x3F);
    EXPECT_EQ(MSG_ReadBit(&w.msg), 1);
    EXPECT_EQ(MSG_ReadBit(&w.msg), 0);
    EXPECT_EQ(MSG_ReadBit(&w.msg), 1);
    EXPECT_EQ(MSG_ReadShort(&w.msg), -2);
    EXPECT_EQ(w.msg.overflowed, 0);
}

TEST(MsgTest, WholeByteFieldsNeverTouchTheBitByte)
{
    Written w;
    MSG_WriteBit1(&w.msg);
    // Widths that are a multiple of 8 go out as whole bytes, so the bit byte opened above still
    // has seven free bits afterwards.
    MSG_WriteBits(&w.msg, 0x12345678, 32);
    MSG_WriteBits(&w.msg, -1, 16);
    MSG_WriteBits(&w.msg, 0x1FF, 9);   // one bit into the bit byte, the byte after
    // The ninth bit of the last field turns 0x01 into 0x03 in the first byte; its other eight bits
    // are the final 0xFF.
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0x03, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF}));
    w.Rewind();
    EXPECT_EQ(MSG_ReadBit(&w.msg), 1);
    EXPECT_EQ(MSG_ReadBits(&w.msg, 32), 0x12345678);
    EXPECT_EQ(MSG_ReadBits(&w.msg, 16), 0xFFFF) << "fields read back unsigned";
    EXPECT_EQ(MSG_ReadBits(&w.msg, 9), 0x1FF);
}

TEST(MsgTest, RandomFieldsReadBackAsWritten)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        testrandom::Random rng(seed);
        // A field adds at most 4 bytes, so 150 fields need 600 at most and the writes cannot run
        // out of room.
        uint8_t buffer[1024];
        Msg msg;
        MSG_Init(&msg, buffer, sizeof(buffer));
        struct Field
        {
            int kind, bits;
            uint32_t value;
        };
        std::vector<Field> fields;
        for (int i = 0; i < 150; ++i)
        {
            // Braces evaluate their parts left to right, so a seed always gives the same fields.
            // Only kind 0 uses the width, which runs from 1 to 32.
            Field f = {(int)rng.Below(4), 1 + (int)rng.Below(32), rng.Next()};
            if (f.kind == 0)
            {
                MSG_WriteBits(&msg, (int)f.value, f.bits);
                // A 32-bit field needs no mask, and shifting by 32 would be undefined. Narrower
                // ones keep just the bits that were sent, for the comparison later.
                if (f.bits < 32)
                    f.value &= (1u << f.bits) - 1;
            }
            else if (f.kind == 1)
            {
                MSG_WriteByte(&msg, (int)f.value);
                f.value &= 0xFF;
            }
            else if (f.kind == 2)
            {
                MSG_WriteLong(&msg, (int)f.value);
            }
            else
            {
                f.value &= 1;
                f.value ? MSG_WriteBit1(&msg) : MSG_WriteBit0(&msg);
            }
            fields.push_back(f);
        }
        ASSERT_EQ(msg.overflowed, 0);
        MSG_InitReadOnly(&msg, buffer, msg.curSize);
        MSG_BeginReading(&msg);
        for (size_t i = 0; i < fields.size(); ++i)
        {
            const Field &f = fields[i];
            // Reads must follow the order and widths of the writes, since the stream holds no
            // field boundaries. The casts let a long with its top bit set compare equal to the
            // stored unsigned value.
            uint32_t got = f.kind == 0   ? (uint32_t)MSG_ReadBits(&msg, f.bits)
                           : f.kind == 1 ? (uint32_t)MSG_ReadByte(&msg)
                           : f.kind == 2 ? (uint32_t)MSG_ReadLong(&msg)
                                         : (uint32_t)MSG_ReadBit(&msg);
            ASSERT_EQ(got, f.value) << "field " << i;
        }
        EXPECT_EQ(msg.overflowed, 0);
        // The reader has opened the same bit bytes as the writer, so no byte is left over.
        EXPECT_EQ(msg.readCount, msg.curSize);
    }
}

TEST(MsgTest, WritersThatDoNotFitWriteNothing)
{
    struct Case
    {
        const char *name;
        int room;   // bytes left
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*write)(Msg *);
        bool fits;
    } cases[] = {
        {"bits with 3 left, even one", 3, [](Msg *m) { MSG_WriteBits(m, 1, 1); }, false},
        {"bits with 4 left", 4, [](Msg *m) { MSG_WriteBits(m, -1, 32); }, true},
        {"long with 3 left", 3, [](Msg *m) { MSG_WriteLong(m, 7); }, false},
        {"long with 4 left", 4, [](Msg *m) { MSG_WriteLong(m, 7); }, true},
        {"short with 1 left", 1, [](Msg *m) { MSG_WriteShort(m, 7); }, false},
        {"byte with none left", 0, [](Msg *m) { MSG_WriteByte(m, 7); }, false},
        {"new bit byte with none left", 0, [](Msg *m) { MSG_WriteBit1(m); }, false},
        {"data one too long", 5, [](Msg *m) { MSG_WriteData(m, "abcdef", 6); }, false},
        {"data that fits", 6, [](Msg *m) { MSG_WriteData(m, "abcdef", 6); }, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Written w(10);
        // Filling 10 - room bytes leaves exactly the wanted room: room 3 writes seven digits. No
        // bit byte is open afterwards, so a bit write has to ask for new space.
        MSG_WriteData(&w.msg, "0123456789", 10 - c.room);
        std::vector<uint8_t> before = w.Bytes();
        c.write(&w.msg);
        EXPECT_EQ(w.msg.overflowed, c.fits ? 0 : 1);
        if (!c.fits)
        {
            // A refused write leaves both the size and the earlier bytes alone, with no partial
            // value.
            EXPECT_EQ(w.Bytes(), before);
        }
    }
    // A bit into a partly used bit byte needs no room at the end.
    Written w(2);
    // The bit byte and the 9 use up both bytes; the second bit still fits because it goes back
    // into byte 0, making 0x03.
    MSG_WriteBit1(&w.msg);
    MSG_WriteByte(&w.msg, 9);
    MSG_WriteBit1(&w.msg);
    EXPECT_EQ(w.msg.overflowed, 0);
    EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0x03, 0x09}));
}

TEST(MsgTest, ReadsPastTheEndSetTheFlag)
{
    uint8_t data[3] = {0x11, 0x22, 0x33};
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, data, 3);
    MSG_BeginReading(&msg);
    EXPECT_EQ(MSG_ReadByte(&msg), 0x11);
    // Two bytes remain and a long needs four. Since the cursor stays at 1, the short below can
    // still read 0x22 and 0x33.
    EXPECT_EQ(MSG_ReadLong(&msg), -1);
    EXPECT_EQ(msg.overflowed, 1);
    EXPECT_EQ(msg.readCount, 1) << "a failed read does not move the cursor";
    // Cleared by hand so that the later check shows the flag being set anew.
    msg.overflowed = 0;
    EXPECT_EQ(MSG_ReadShort(&msg), 0x3322);
    EXPECT_EQ(MSG_ReadShort(&msg), -1);
    EXPECT_EQ(MSG_ReadByte(&msg), -1);
    EXPECT_EQ(MSG_ReadBit(&msg), -1);
    EXPECT_EQ(msg.overflowed, 1);
    uint8_t out[4] = {1, 2, 3, 4};
    // Data that cannot be read is filled with 0xFF for the requested length only; the third byte
    // keeps its value.
    MSG_ReadData(&msg, out, 2);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 3);

    // A 16-bit field whose second byte is missing has every high bit set.
    MSG_BeginReading(&msg);
    EXPECT_EQ(msg.overflowed, 0);
    MSG_ReadShort(&msg);
    // Only 0x33 is left. The missing second byte counts as -1, which moved up by 8 bits gives
    // 0xFFFFFF00.
    EXPECT_EQ((uint32_t)MSG_ReadBits(&msg, 16), 0xFFFFFF33u);
    EXPECT_EQ(msg.overflowed, 1);
}

TEST(MsgTest, SplitDataContinuesTheMessage)
{
    uint8_t first[3] = {0x01, 0x02, 0x03};
    uint8_t second[4] = {0x04, 0x05, 0x06, 0x07};
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, first, 3);
    // The second block is attached after the init and before reading begins; the 3 + 4 bytes then
    // read as one run of seven.
    msg.splitData = second;
    msg.splitSize = 4;
    MSG_BeginReading(&msg);
    EXPECT_EQ(MSG_ReadShort(&msg), 0x0201);
    EXPECT_EQ(MSG_ReadLong(&msg), 0x06050403) << "a long across the join";
    // The bit field takes the last byte, 0x07, as its bit byte, and its low three bits are all
    // ones. That leaves nothing for the byte read after it.
    EXPECT_EQ(MSG_ReadBits(&msg, 3), 7);
    EXPECT_EQ(MSG_ReadByte(&msg), -1);
    // Starting again moves the cursor to the front and clears the flag left by the failed read.
    MSG_BeginReading(&msg);
    uint8_t out[7];
    MSG_ReadData(&msg, out, 7);
    EXPECT_EQ(memcmp(out, "\x01\x02\x03\x04\x05\x06\x07", 7), 0);
    EXPECT_EQ(msg.overflowed, 0);
    MSG_BeginReading(&msg);
    MSG_ReadByte(&msg);
    MSG_ReadData(&msg, out, 5);
    // From offset 1 the copy takes two bytes of the first block and three of the second.
    EXPECT_EQ(memcmp(out, "\x02\x03\x04\x05\x06", 5), 0);
}
}   // namespace
