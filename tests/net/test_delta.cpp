// The field coder: what each coding costs, what it reads back, the ranged
// floats and their warnings, entity indexes, and origins held inside the
// sendable range of the map centre.
#include <math.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>

#include "gameshared/gameshared.h"
#include "tests/net/test_delta_env.h"

namespace
{
const int kTime = 10000;

struct FieldResult
{
    int bits;        // written
    uint32_t read;   // read back against the same old word
    bool changed;    // the writer's answer
    // -1 when the reader overflowed, otherwise simply the writer's count: it tells of an overrun
    // and is not a length measured on reading.
    int readBits;    // what the reader consumed
};

// One field of a one-word record, written and read back.
FieldResult Code(int code, int hint, uint32_t oldW, uint32_t newW, int time = kTime)
{
    const NetField field = {"f", 0, code, (uint8_t)hint};
    deltatest::Message m;
    FieldResult r;
    r.changed = MSG_WriteDeltaField(&m.msg, time, &oldW, &newW, &field, false);
    r.bits = m.Bits();
    m.Rewind();
    // A pattern that no row expects, so a reader that leaves the output alone when the field is
    // unchanged is caught: it has to copy the old word.
    r.read = 0xDEADBEEF;
    MSG_ReadDeltaField(&m.msg, time, &oldW, &r.read, &field, false, false);
    r.readBits = m.msg.overflowed ? -1 : r.bits;
    return r;
}

// Values are compared as bit patterns, so +0 and -0, which compare equal as floats, stay distinct
// in the tables.
uint32_t F(float f)
{
    return deltatest::Bits(f);
}

class DeltaFieldTest : public ::testing::Test
{
protected:
    void SetUp() override { deltatest::Reset(); }
};

TEST_F(DeltaFieldTest, WhatEachChangeCosts)
{
    struct Case
    {
        const char *what;
        // A plain positive number is an unsigned field of that many bits, a negative one a signed
        // field: -8 sends 0xFFFFFFF0 (-16) in eight bits and extends the sign on reading.
        int code;
        int hint;
        uint32_t oldW;
        uint32_t newW;
        // Includes the leading changed bit unless the hint drops it. A 9-bit xor costs 11:
        // changed, non-zero, then 9 bits. NETF_HINT_NO_ZERO saves the non-zero bit, so 7 bits cost
        // 8; NETF_HINT_ALWAYS saves the changed bit, so 4 bits cost 5.
        int bits;
        // Not always the word sent, as several codings lose detail: 1250 in hundreds returns as
        // 1200, colour alpha 0x80 as 0x84, and 0x1FF sent as a byte as 0xFF.
        uint32_t read;
    };
    // The cost depends on the range a change fits. Differences take 3 bits plus 7, 13, 24 or 32:
    // 63 costs 10, 64 costs 16 and 4096 costs 27. The subtraction wraps, so 0x80000010 -
    // 0x7FFFFFF0 is just 32 and costs 10. An origin costs 9 for a move of -64 to 63, else 2 bits
    // plus 18 for x and y or 17 for z. Font scale has 64 steps of 0.1, from 1.0 to 7.3, in 6 bits
    // plus the changed bit.
    const Case cases[] = {
        {"float 3 -> -7: small-integer form", NETF_FLOAT, 0, F(3.0f), F(-7.0f), 16, F(-7.0f)},
        {"float 3 -> 0.5: long form", NETF_FLOAT, 0, F(3.0f), F(0.5f), 35, F(0.5f)},
        {"float 3 -> +0", NETF_FLOAT, 0, F(3.0f), F(0.0f), 3, F(0.0f)},
        {"float 3 -> -0", NETF_FLOAT, 0, F(3.0f), F(-0.0f), 3, F(-0.0f)},
        {"float 5000 -> 7: the old value lies outside the small form", NETF_FLOAT, 0, F(5000.0f), F(7.0f), 35, F(7.0f)},
        {"float unchanged", NETF_FLOAT, 0, F(3.0f), F(3.0f), 1, F(3.0f)},
        {"small float 3 -> -7", NETF_FLOAT_SMALL, 0, F(3.0f), F(-7.0f), 15, F(-7.0f)},
        {"small float 3 -> 2048: past its range", NETF_FLOAT_SMALL, 0, F(3.0f), F(2048.0f), 35, F(2048.0f)},
        {"small float -> -0 takes the long form", NETF_FLOAT_SMALL, 0, F(3.0f), F(-0.0f), 35, F(-0.0f)},
        {"small float -> +0", NETF_FLOAT_SMALL, 0, F(3.0f), F(0.0f), 2, F(0.0f)},
        {"origin x moved 63 units", NETF_ORIGIN_X, 0, F(100.0f), F(163.0f), 9, F(163.0f)},
        {"origin x moved 64 units", NETF_ORIGIN_X, 0, F(100.0f), F(164.0f), 20, F(164.0f)},
        {"origin y moved -64 units", NETF_ORIGIN_Y, 0, F(100.0f), F(36.0f), 9, F(36.0f)},
        {"origin z moved 64 units", NETF_ORIGIN_Z, 0, F(100.0f), F(164.0f), 19, F(164.0f)},
        {"origin rounds halves up", NETF_ORIGIN_X, 0, F(0.0f), F(10.5f), 9, F(11.0f)},
        {"opaque white -> transparent white", NETF_COLOR, 0, 0xFFFFFFFFu, 0x00FFFFFFu, 2, 0x00FFFFFFu},
        {"transparent -> opaque", NETF_COLOR, 0, 0x00102030u, 0xFF102030u, 2, 0xFF102030u},
        {"colour alpha alone", NETF_COLOR, 0, 0xFF102030u, 0x80102030u, 8, 0x84102030u},
        {"colour rgb and alpha", NETF_COLOR, 0, 0xFF102030u, 0xF8112233u, 32, 0xFF112233u},
        {"time 300 ms before the message time", NETF_TIME, 0, 0, (uint32_t)(kTime - 300), 34, kTime - 300},
        {"time 255 ms before", NETF_TIME, 0, 0, (uint32_t)(kTime - 255), 10, kTime - 255},
        {"time after the message time", NETF_TIME, 0, 0, (uint32_t)(kTime + 1), 34, kTime + 1},
        {"difference 63", NETF_INT_DIFF, 0, 1000, 1063, 10, 1063},
        {"difference 64", NETF_INT_DIFF, 0, 1000, 1064, 16, 1064},
        {"difference -64", NETF_INT_DIFF, 0, 1000, 936, 10, 936},
        {"difference -65", NETF_INT_DIFF, 0, 1000, 935, 16, 935},
        {"difference 4095", NETF_INT_DIFF, 0, 0, 4095, 16, 4095},
        {"difference 4096", NETF_INT_DIFF, 0, 0, 4096, 27, 4096},
        {"difference -4097", NETF_INT_DIFF, 0, 0, (uint32_t)-4097, 27, (uint32_t)-4097},
        {"difference 2^23 - 1", NETF_INT_DIFF, 0, 0, (1u << 23) - 1, 27, (1u << 23) - 1},
        {"difference -2^23", NETF_INT_DIFF, 0, 0, (uint32_t) - (1 << 23), 27, (uint32_t) - (1 << 23)},
        {"difference 2^23", NETF_INT_DIFF, 0, 0, 1u << 23, 35, 1u << 23},
        {"difference across the int range", NETF_INT_DIFF, 0, 0x7FFFFFF0u, 0x80000010u, 10, 0x80000010u},
        {"ground: the world", NETF_GROUND_ENTITY, 0, 5, MSG_WORLD_ENTITY, 2, MSG_WORLD_ENTITY},
        {"ground: none", NETF_GROUND_ENTITY, 0, 5, 0, 3, 0},
        {"ground: an entity", NETF_GROUND_ENTITY, 0, 5, 700, 13, 700},
        {"flags: one bit", NETF_ENTITY_FLAGS, 0, 0x1u, 0x80000001u, 7, 0x80000001u},
        {"flags: two bits carry all four bytes", NETF_ENTITY_FLAGS, 0, 0, 0x81000001u, 34, 0x81000001u},
        {"int: zero", 9, 0, 300, 0, 2, 0},
        {"int: xor of 9 bits", 9, 0, 300, 301, 11, 301},
        {"signed int reads back sign-extended", -8, 0, 0, 0xFFFFFFF0u, 10, 0xFFFFFFF0u},
        {"int 32 bits", 32, 0, 0x12345678u, 0x87654321u, 34, 0x87654321u},
        {"no zero bit: zero still costs its bits", 7, NETF_HINT_NO_ZERO, 3, 0, 8, 0},
        {"zero-two: two", 11, NETF_HINT_ZERO_TWO, 3, 2, 3, 2},
        {"zero-two: zero", 11, NETF_HINT_ZERO_TWO, 3, 0, 2, 0},
        {"zero-two: other", 11, NETF_HINT_ZERO_TWO, 3, 9, 14, 9},
        {"always sent: no changed bit", 4, NETF_HINT_ALWAYS, 3, 3, 5, 3},
        {"angle with zero bit: zero", NETF_ANGLE16_ZERO, 0, F(45.0f), F(0.0f), 2, F(0.0f)},
        {"angle with zero bit: 90", NETF_ANGLE16_ZERO, 0, 0, F(90.0f), 18, F(90.0f)},
        {"angle: -90", NETF_ANGLE16, 0, 0, F(-90.0f), 17, F(-90.0f)},
        {"xor 32", NETF_XOR32, 0, 0xF0F0F0F0u, 0x0F0F0F0Fu, 33, 0x0F0F0F0Fu},
        {"byte", NETF_BYTE, 0, 0, 0x1FFu, 9, 0xFFu},
        {"short reads back signed", NETF_SHORT, 0, 0, 0xFFFEu, 17, 0xFFFFFFFEu},
        {"hundreds", NETF_HUNDREDS, 0, 0, 1250, 8, 1200},
        {"font scale", NETF_FONT_SCALE, 0, F(1.0f), F(2.5f), 7, F(2.5f)},
        {"font scale 0 is held at the smallest", NETF_FONT_SCALE, 0, F(1.0f), F(0.0f), 7, F(1.0f)},
        {"font scale 9 is held at the largest", NETF_FONT_SCALE, 0, F(1.0f), F(9.0f), 7, F(7.3f)},
        {"ranged 0..1, shortcut 0", NETF_RANGED_1_1000_SC, 0, F(0.5f), F(0.0f), 3, F(0.0f)},
        {"ranged 0..1, shortcut 1", NETF_RANGED_1_1000_SC, 0, F(0.5f), F(1.0f), 3, F(1.0f)},
        {"ranged 0..1 by 1000", NETF_RANGED_1_1000_SC, 0, F(0.5f), F(0.25f), 12, F(0.25f)},
        {"ranged 0..3, shortcut 1", NETF_RANGED_3_100, 0, F(2.0f), F(1.0f), 3, F(1.0f)},
        {"ranged 0..3 by 100", NETF_RANGED_3_100, 0, F(2.0f), F(2.5f), 11, F(2.5f)},
        {"ranged 0..1.5 by 10", NETF_RANGED_15_10, 0, F(0.0f), F(0.2f), 5, F(0.2f)},
        {"ranged -1..1 by 100", NETF_RANGED_SIGNED_100, 0, F(0.0f), F(-1.0f), 9, F(-1.0f)},
        {"ranged 0..1 by 100", NETF_RANGED_1_100, 0, F(0.0f), F(0.5f), 8, F(0.5f)},
        {"ranged clamps", NETF_RANGED_1_1000, 0, F(0.0f), F(7.0f), 11, F(1.0f)},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const FieldResult r = Code(c.code, c.hint, c.oldW, c.newW);
        EXPECT_EQ(c.bits, r.bits);
        EXPECT_EQ(c.read, r.read) << deltatest::Float(r.read);
        EXPECT_NE(-1, r.readBits) << "the reader ran past what was written";
    }
}

// The age of the time is divided by 50 and the remainder dropped. An age of 399 gives 7 steps,
// which fit the 5-bit form and read back as 350; 12799 gives 255 steps in 11 bits, and from 256
// steps on the exact time goes in full for 35. A time 49 ms ahead comes to no steps and reads back
// as the message time, but 50 ms ahead takes the full form.
TEST_F(DeltaFieldTest, AnimationTimesGoInFiftyMillisecondSteps)
{
    struct Case
    {
        int newTime;
        int bits;
        int read;
    };
    // The field is always sent: no changed bit.
    const Case cases[] = {
        {kTime, 1, kTime},
        {kTime - 49, 1, kTime},
        {kTime - 50, 5, kTime - 50},
        {kTime - 399, 5, kTime - 350},
        {kTime - 400, 11, kTime - 400},
        {kTime - 12799, 11, kTime - 12750},
        {kTime - 12800, 35, kTime - 12800},
        {kTime + 50, 35, kTime + 50},
        {kTime + 49, 1, kTime},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.newTime);
        const FieldResult r = Code(NETF_ANIM_TIME, NETF_HINT_ALWAYS, 0, (uint32_t)c.newTime);
        EXPECT_EQ(c.bits, r.bits);
        EXPECT_EQ(c.read, (int)r.read);
    }
}

// A field counts as changed when its coded form changes, not its raw bits. Angles move in steps of
// 360 / 65536, about 0.0055 degrees, so 0.001 apart is equal and 0.01 is not; 370 and 10 are one
// angle. Origins round to whole units: 10.2 and 9.6 both become 10, while 10.4 and 10.5 become 10
// and 11. Ranged values clamp first, so -3 equals -1 in a range that starts at -1. Plain floats
// and times are compared exactly.
TEST_F(DeltaFieldTest, QuantisedCodingsCountNearValuesAsUnchanged)
{
    struct Case
    {
        int code;
        uint32_t a;
        uint32_t b;
        bool equal;
    };
    const Case cases[] = {
        {NETF_ANGLE16, F(10.0f), F(10.001f), true},
        {NETF_ANGLE16, F(10.0f), F(10.01f), false},
        {NETF_ANGLE16_ZERO, F(370.0f), F(10.0f), true},
        {NETF_ORIGIN_X, F(10.2f), F(9.6f), true},
        {NETF_ORIGIN_Z, F(10.4f), F(10.5f), false},
        {NETF_HUNDREDS, 150, 199, true},
        {NETF_HUNDREDS, 199, 200, false},
        {NETF_RANGED_1_1000, F(0.5f), F(0.5004f), true},
        {NETF_RANGED_1_1000, F(0.5f), F(0.5006f), false},
        {NETF_RANGED_15_10, F(0.0f), F(0.04f), true},
        {NETF_RANGED_SIGNED_100, F(-3.0f), F(-1.0f), true},
        {NETF_FLOAT, F(1.0f), F(1.0000001f), false},
        {NETF_FLOAT, F(0.0f), F(-0.0f), false},
        {NETF_TIME, 5, 6, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.equal, MSG_ValuesAreEqual((int32_t)c.a, (int32_t)c.b, c.code));
        EXPECT_EQ(!c.equal, Code(c.code, 0, c.a, c.b).changed);
    }
}

// Coded against zero, 301 goes out as it is: the changed bit, the non-zero bit and 9 value bits.
// Against 300 the value would be 301 ^ 300 = 1, so writer and reader must both be told; a mismatch
// would give a wrong number.
TEST_F(DeltaFieldTest, ForcedFieldsGoAgainstZeroAndTheReaderTakesZeroWithoutXor)
{
    const NetField field = {"f", 0, 9, 0};
    const uint32_t oldW = 300;
    const uint32_t newW = 301;
    deltatest::Message m;
    EXPECT_TRUE(MSG_WriteDeltaField(&m.msg, kTime, &oldW, &newW, &field, true));
    EXPECT_EQ(11, m.Bits());
    m.Rewind();
    uint32_t read = 0;
    MSG_ReadDeltaField(&m.msg, kTime, &oldW, &read, &field, false, true);
    EXPECT_EQ(newW, read);

    // An unchanged field is still coded when forced.
    deltatest::Message same;
    MSG_WriteDeltaField(&same.msg, kTime, &newW, &newW, &field, true);
    EXPECT_EQ(11, same.Bits());
}

// The float is turned into a step number within its range, and that step is xored with the old
// value's step; the function returns the xor. A range of 0 to 1 by 1000 has 1001 steps, hence 10
// bits.
TEST_F(DeltaFieldTest, RangedFloatsAndTheirWarnings)
{
    std::string out = deltatest::Captured(
        []
        {
            deltatest::Message m;
            // Unchanged and forced: nothing but zero bits to write.
            EXPECT_EQ(0, MSG_WriteRangedFloat(&m.msg, 0.5f, 0.5f, 0.0f, 1.0f, 1000.0f, false));
            EXPECT_EQ(10, m.Bits());
        });
    EXPECT_NE(std::string::npos, out.find("MSG_WriteRangedFloat writing 10 bits of 0.\n")) << out;

    // Without a message it only computes.
    out = deltatest::Captured(
        []
        {
            EXPECT_EQ(0, MSG_WriteRangedFloat(nullptr, 0.5f, 0.5f, 0.0f, 1.0f, 1000.0f, false));
            EXPECT_EQ(500 ^ 250, MSG_WriteRangedFloat(nullptr, 0.5f, 0.25f, 0.0f, 1.0f, 1000.0f, false));
        });
    EXPECT_EQ("", out);

    // A space past 2^32 steps is sent whole.
    out = deltatest::Captured(
        []
        {
            deltatest::Message m;
            // 1e6 * 1e4 is 1e10 steps, above 2^32 (about 4.29e9), so the float's own 32 bits are
            // sent and nothing is rounded.
            MSG_WriteRangedFloat(&m.msg, 1.5f, 2.5f, 0.0f, 1e6f, 1e4f, false);
            EXPECT_EQ(32, m.Bits());
            m.Rewind();
            EXPECT_EQ(2.5f, MSG_ReadRangedFloat(&m.msg, 1.5f, 0.0f, 1e6f, 1e4f, false));
            deltatest::Message zero;
            MSG_WriteRangedFloat(&zero.msg, 1.5f, 1.5f, 0.0f, 1e6f, 1e4f, false);
        });
    EXPECT_NE(std::string::npos, out.find("The numerical space defined by range/precision combination is too large. "
                                          "No compression performed.\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find("MSG_WriteRangedFloat writing 0.\n")) << out;

    // Both shortcuts, and the plain form behind its 0 bit.
    struct Case
    {
        float value;
        int bits;
        float read;
    };
    // 0.0004 is 0.4 of a step and rounds to step 0, so it takes the shortcut and reads back as
    // plain 0. 0.3 costs the 0 bit plus 10 bits for step 300.
    const Case cases[] = {{0.0f, 2, 0.0f}, {1.0f, 2, 1.0f}, {0.0004f, 2, 0.0f}, {0.3f, 11, 0.3f}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.value);
        deltatest::Message m;
        MSG_WriteRangedFloat(&m.msg, 0.7f, c.value, 0.0f, 1.0f, 1000.0f, true);
        EXPECT_EQ(c.bits, m.Bits());
        m.Rewind();
        EXPECT_FLOAT_EQ(c.read, MSG_ReadRangedFloat(&m.msg, 0.7f, 0.0f, 1.0f, 1000.0f, true));
    }
}

// The cost depends on the gap from lastEntityRef, which each write moves on. With 10-bit indexes
// the next number takes 1 bit, a gap of up to 15 takes 2 bits plus 4, and anything further takes 2
// bits plus the full 10.
TEST_F(DeltaFieldTest, EntityIndexesTakeOneSixOrTwelveBits)
{
    deltatest::Message m;
    m.msg.lastEntityRef = -1;
    // From -1, 0 and 1 are each the next number. 17 is 16 past 1, one too far for the 6-bit form,
    // so it goes in full; 18 is the next number again.
    const int numbers[] = {0, 1, 17, 18, 300, 1023};
    const int bits[] = {1, 1, 12, 1, 12, 12};
    for (int i = 0; i < 6; ++i)
    {
        const int before = m.Bits();
        MSG_WriteEntityIndex(&m.msg, numbers[i], 10);
        EXPECT_EQ(bits[i], m.Bits() - before) << numbers[i];
    }
    int before = m.Bits();
    // Set by hand so that 115 lies exactly 15 ahead, the widest gap of the 6-bit form. The reading
    // half sets the same value at the same point.
    m.msg.lastEntityRef = 100;
    MSG_WriteEntityIndex(&m.msg, 115, 10);
    EXPECT_EQ(6, m.Bits() - before);
    before = m.Bits();
    MSG_WriteEntityIndex(&m.msg, 3, 5);   // other lists: the number in its bits
    EXPECT_EQ(6, m.Bits() - before);

    Dvar_SetBoolByName("msg_printEntityNums", true);
    const std::string out = deltatest::Captured(
        [&]
        {
            m.Rewind();
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(numbers[i], MSG_ReadEntityIndex(&m.msg, 10));
            m.msg.lastEntityRef = 100;
            EXPECT_EQ(115, MSG_ReadEntityIndex(&m.msg, 10));
            EXPECT_EQ(3, MSG_ReadEntityIndex(&m.msg, 5));
        });
    EXPECT_EQ(0, m.msg.overflowed);
    EXPECT_NE(std::string::npos, out.find("Entity num: 1 bit (inc)\nRead entity num 0\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Entity num: 12 bits (full)\nRead entity num 17\n")) << out;
    EXPECT_NE(std::string::npos, out.find("Entity num: 6 bits (delta)\nRead entity num 115\n")) << out;
}

// The 6-bit form adds a 4-bit gap to the last number, so 1020 + 15 = 1035 can be spelled although
// the list ends at 1023. The reader must flag the message and still return a number below 1024, so
// that a caller that indexes an array before looking at the flag stays inside it.
TEST_F(DeltaFieldTest, AnIndexPastItsListMarksTheMessage)
{
    deltatest::Message m;
    m.msg.lastEntityRef = 1020;
    MSG_WriteBit0(&m.msg);
    MSG_WriteBit0(&m.msg);
    MSG_WriteBits(&m.msg, 15, 4);   // 1020 + 15
    m.Rewind();
    m.msg.lastEntityRef = 1020;
    const int number = MSG_ReadEntityIndex(&m.msg, 10);
    EXPECT_EQ(1, m.msg.overflowed);
    EXPECT_LT(number, 1024);
}

// Absolute origins are sent as offsets from the map centre in 18 bits (17 for
// z): one past the edge is held at the edge, with a warning, where it would
// once have wrapped to the far side of the map.
TEST_F(DeltaFieldTest, OriginsBeyondTheSendableRangeAreHeldAtItsEdge)
{
    Dvar_SetIntByName("developer", 1);
    struct Case
    {
        float centre[3];
        int axis;
        float value;
        float read;
        bool warned;
        // In each row the opposite of warned: the range test and the coder must draw the edge at
        // the same place.
        bool sendable;
    };
    // 18 signed bits span -131072 to 131071 and 17 bits span -65536 to 65535, so the range reaches
    // one unit further down than up. NAN is held at the lower edge rather than turned into an
    // arbitrary number.
    const Case cases[] = {
        {{0, 0, 0}, 0, 131071.0f, 131071.0f, false, true},
        {{0, 0, 0}, 0, 131073.0f, 131071.0f, true, false},
        {{0, 0, 0}, 1, -131071.0f, -131071.0f, false, true},
        {{0, 0, 0}, 1, -131073.0f, -131072.0f, true, false},
        {{0, 0, 0}, 2, 65535.0f, 65535.0f, false, true},
        {{0, 0, 0}, 2, 65537.0f, 65535.0f, true, false},
        {{0, 0, 0}, 2, -65537.0f, -65536.0f, true, false},
        {{5000, -7000, 300}, 0, 5000.0f + 131071.0f, 5000.0f + 131071.0f, false, true},
        // Both ends take the centre plus half a unit, truncated: -7000 counts as -6999.
        {{5000, -7000, 300}, 1, -7000.0f - 131073.0f, -6999.0f - 131072.0f, true, false},
        {{5000, -7000, 300}, 1, -7000.0f - 131071.0f, -7000.0f - 131071.0f, false, true},
        {{5000, -7000, 300}, 2, 300.0f + 65537.0f, 300.0f + 65535.0f, true, false},
        {{0, 0, 0}, 0, NAN, -131072.0f, true, false},
    };
    const int codes[3] = {NETF_ORIGIN_X, NETF_ORIGIN_Y, NETF_ORIGIN_Z};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.axis << " " << c.value);
        MSG_SetMapCenter(c.centre);
        FieldResult r;
        // The old value is the centre itself, so each tested value has moved far more than 64
        // units and must take the absolute form, the one these limits apply to.
        const std::string out =
            deltatest::Captured([&] { r = Code(codes[c.axis], 0, F(c.centre[c.axis]), F(c.value)); });
        EXPECT_EQ(c.read, deltatest::Float(r.read));
        EXPECT_EQ(c.warned, out.find("beyond the sendable range of the map centre") != std::string::npos) << out;
        float point[3] = {c.centre[0], c.centre[1], c.centre[2]};
        point[c.axis] = c.value;
        EXPECT_EQ(c.sendable, BG_IsPointInSendableRange(c.centre, point));
    }
    // The half unit must survive: the getter returns the centre as it was set, and rounding
    // belongs to the coding.
    const float set[3] = {5000.5f, -7000, 300};
    MSG_SetMapCenter(set);
    float centre[3];
    MSG_GetMapCenter(centre);
    EXPECT_EQ(5000.5f, centre[0]);
    EXPECT_EQ(-7000.0f, centre[1]);
}

TEST_F(DeltaFieldTest, ChangedFieldsPrintTheirValuesWhenAsked)
{
    const NetField ints = {"count", 0, 8, 0};
    const NetField floats = {"scale", 0, NETF_FLOAT, 0};
    const uint32_t oldW = 0;
    const uint32_t newI = 12;
    const uint32_t newF = F(2.5f);
    deltatest::Message m;
    MSG_WriteDeltaField(&m.msg, kTime, &oldW, &newI, &ints, false);
    MSG_WriteDeltaField(&m.msg, kTime, &oldW, &newF, &floats, false);
    MSG_WriteDeltaField(&m.msg, kTime, &oldW, &oldW, &ints, false);
    const std::string out = deltatest::Captured(
        [&]
        {
            m.Rewind();
            uint32_t read;
            MSG_ReadDeltaField(&m.msg, kTime, &oldW, &read, &ints, true, false);
            MSG_ReadDeltaField(&m.msg, kTime, &oldW, &read, &floats, true, false);
            MSG_ReadDeltaField(&m.msg, kTime, &oldW, &read, &ints, true, false);
        });
    // Three fields were read, but the last has old and new equal and so prints nothing; the output
    // is compared whole to show that.
    EXPECT_EQ("count:12 scale:2.500000 ", out);
}
}   // namespace
