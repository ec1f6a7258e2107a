// The field coder: one row of a field table, an old and a new record, and
// the coding the row names. Every field is one 32-bit word; an unchanged one
// costs a single 0 bit (none for a field that is always sent). The special
// codings exist because most changes are small: times just before the
// message time, origins a few units from the last, small whole-number
// floats, single flag bits.
#include "net/net_delta_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"

namespace
{
// The map centre in whole units, as the absolute origin forms use it.
int g_mapCenter[3];
// The centre exactly as it was set. MSG_GetMapCenter hands this copy back, while the origin
// codings work from the whole-unit g_mapCenter; MSG_SetMapCenter fills both together.
float g_mapCenterFloat[3];

// Copies the bits rather than converting the value, so -0.0 and NaN keep their exact words. memcpy
// avoids the undefined behaviour of reading a float through an integer pointer.
uint32_t FloatBits(float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

float BitsFloat(uint32_t u)
{
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// Truncation toward zero as the processor does it: a value outside the int
// range (or NaN) gives INT32_MIN.
int32_t TruncToInt(float v)
{
    // The test is negated so that NaN, which fails both comparisons, takes the INT32_MIN branch
    // too. Both bounds are powers of two, which a float holds exactly.
    if (!(v >= -2147483648.0f && v < 2147483648.0f))
        return INT32_MIN;
    return (int32_t)v;
}

// Turns degrees into 1/65536ths of a circle, dropping the fraction and whole turns. 1 degree is
// 182.04 steps and gives 182; 361 degrees is 65718 steps and also gives 182 after the mask. NaN
// and values beyond the int range give 0, the low half of INT32_MIN.
int Angle16(float degrees)
{
    return TruncToInt(degrees * (65536.0f / 360.0f)) & 0xFFFF;
}

// The inverse of Angle16, except that the int16_t cast puts the result in [-180, 180). 359 degrees
// is sent as 65353, which is -183 here and comes back as about -1.005.
float ShortToAngle(int value)
{
    return (float)(int16_t)value * (360.0f / 65536.0f);
}

// A float's small-integer form: o when the value truncated lies in
// [-limit, limit - 1].
bool SmallTrunc(float v, int limit, int *out)
{
    // The lower bound is limit + 1 because truncation moves toward zero: with a limit of 4096,
    // -4096.5 becomes -4096 and still fits, while 4096.0 does not. NaN fails the test, so the cast
    // below stays within range.
    if (!(v > -(float)(limit + 1) && v < (float)limit))
        return false;
    *out = (int)v;
    return true;
}

// A whole value in [-limit, limit - 1]; -0.0 has no such form.
bool SmallIntegral(uint32_t bits, int limit, int *out)
{
    const float v = BitsFloat(bits);
    // -0.0 is refused because the integer 0 would come back as +0.0, a different word. The range
    // test comes before the cast, which is undefined for values an int cannot hold.
    if (bits == 0x80000000u || !(v >= -(float)limit && v <= (float)(limit - 1)))
        return false;
    const int i = (int)v;
    if ((float)i != v)
        return false;
    *out = i;
    return true;
}

// ---------------------------------------------------------------------------
// Origins: whole units; absolute values within 2^17 (z 2^16) of the centre.

struct OriginAxis
{
    int axis;
    // Offsets from the centre run from -half to half - 1.
    int half;
    // Width of an offset once half is added: 2 * half values, so 2^18 of them take 18 bits.
    int bits;
};

// The caller must pass one of the three origin codes; whatever is not X or Y is treated as Z.
OriginAxis OriginAxisOf(int code)
{
    if (code == NETF_ORIGIN_X)
        return {0, 1 << 17, 18};
    if (code == NETF_ORIGIN_Y)
        return {1, 1 << 17, 18};
    return {2, 1 << 16, 17};
}

// Rounded (halves up) and held inside the sendable range around the centre:
// an absolute value outside it would wrap to the far side of the map.
int OriginUnits(float v, const OriginAxis &a, bool *clamped)
{
    // Worked in double so that the limits and the rounded value are exact before the final cast to
    // int.
    const double lo = (double)g_mapCenter[a.axis] - a.half;
    const double hi = (double)g_mapCenter[a.axis] + a.half - 1;
    double d = floor((double)v + 0.5);
    bool outside = false;
    // Negated so that NaN lands on the low limit instead of reaching the cast.
    if (!(d >= lo))
    {
        d = lo;
        outside = true;
    }
    else if (d > hi)
    {
        d = hi;
        outside = true;
    }
    // Callers that need no report pass null.
    if (clamped)
        *clamped = outside;
    return (int)d;
}

bool IsOriginCode(int code)
{
    return code == NETF_ORIGIN_X || code == NETF_ORIGIN_Y || code == NETF_ORIGIN_Z;
}

// Relies on the numeric order of the codes: NETF_RANGED_1_1000_SC is the lowest of the span and
// NETF_RANGED_1_1000 the highest. A new code placed inside the span also needs a case in RangedOf,
// or it gets the default parameters.
bool IsRangedCode(int code)
{
    return code == NETF_RANGED_SIGNED_100 || (code <= NETF_RANGED_1_1000 && code >= NETF_RANGED_1_1000_SC);
}

struct RangedParams
{
    float min;
    float max;
    // Steps per unit: 100 sends hundredths.
    float precision;
    // Whether 0 and 1 have two-bit forms of their own. Writer and reader must agree on it, since
    // it adds a leading bit to the other values.
    bool shortcuts;
};

RangedParams RangedOf(int code)
{
    switch (code)
    {
    case NETF_RANGED_SIGNED_100:
        return {-1.0f, 1.0f, 100.0f, false};
    case NETF_RANGED_1_1000:
        return {0.0f, 1.0f, 1000.0f, false};
    case NETF_RANGED_1_100:
        return {0.0f, 1.0f, 100.0f, false};
    case NETF_RANGED_3_100:
        return {0.0f, 3.0f, 100.0f, true};
    case NETF_RANGED_15_10:
        return {0.0f, 1.5f, 10.0f, false};
    default:
        return {0.0f, 1.0f, 1000.0f, true};
    }
}

// Used for the debug print alone: it picks between showing a decoded word as a float and as an
// integer.
bool IsFloatCode(int code)
{
    return code == NETF_FLOAT || code == NETF_FLOAT_SMALL || code == NETF_ANGLE16 || code == NETF_ANGLE16_ZERO ||
           code == NETF_FONT_SCALE || IsOriginCode(code) || IsRangedCode(code);
}

// ---------------------------------------------------------------------------
// Ranged floats.

struct RangedSpace
{
    // Highest step number: the span of values times the precision.
    double range;
    int bits;
    bool tooLarge;
};

// Derives the wire width from the range, on both ends alike, so no width is sent. 0 to 1.5 at
// precision 10 gives 15 steps and 4 bits; 0 to 3 at precision 100 gives 300 steps and 9 bits.
RangedSpace SpaceOf(float min, float max, float precision)
{
    RangedSpace s;
    s.range = ((double)max - (double)min) * (double)precision;
    // Negated so that a NaN range counts as too large as well.
    s.tooLarge = !(s.range <= 4294967296.0);
    s.bits = 0;
    if (!s.tooLarge && s.range >= 1.0)
    {
        const uint64_t r = (uint64_t)s.range;
        // Counts the bits of the highest step number: for 100 the shifts reach 0 at 7.
        while (s.bits < 32 && (r >> s.bits))
            ++s.bits;
    }
    return s;
}

// Holds the value inside [min, max] and returns its nearest step above min. With 0 to 1 at
// precision 100, 0.337 becomes 33.7 + 0.5 and so step 34. Quantising the decoded 0.34 gives 34
// again, which lets a reader that holds decoded values find the same base as the writer.
uint32_t Quantise(float v, float min, float max, float precision, double range)
{
    double c = v;
    if (!(c >= min))   // NaN too
        c = min;
    if (c > max)
        c = max;
    double q = (c - min) * precision + 0.5;
    // The added half must not push the top value past the last step.
    if (q > range)
        q = range;
    return (uint32_t)(uint64_t)q;
}

// ---------------------------------------------------------------------------
// Integers.

void WriteInteger(Msg *msg, const NetField *f, uint32_t oldW, uint32_t newW)
{
    // A negative code marks a signed field; the width is its magnitude. WriteInteger ignores the
    // sign otherwise, as ReadInteger alone has to restore it.
    const int n = f->bits < 0 ? -f->bits : f->bits;
    if (f->changeHints != NETF_HINT_NO_ZERO)
    {
        // Zero costs one bit here, whatever the width and the old value. A field with
        // NETF_HINT_NO_ZERO saves that bit on its other values.
        if (newW == 0)
        {
            MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        if (f->changeHints == NETF_HINT_ZERO_TWO)
        {
            if (newW == 2)
            {
                MSG_WriteBit1(msg);
                return;
            }
            MSG_WriteBit0(msg);
        }
    }
    // The XOR leaves zeros where the bits agree. ReadInteger undoes it with the same old word, so
    // both ends must hold the same base in these n bits.
    MSG_WriteBits(msg, (int)(newW ^ oldW), n);
}

uint32_t ReadInteger(Msg *msg, const NetField *f, uint32_t oldW)
{
    const int n = f->bits < 0 ? -f->bits : f->bits;
    if (f->changeHints != NETF_HINT_NO_ZERO)
    {
        if (!MSG_ReadBit(msg))
            return 0;
        if (f->changeHints == NETF_HINT_ZERO_TWO && MSG_ReadBit(msg))
            return 2;
    }
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for full width.
    const uint32_t mask = n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1);
    uint32_t v = ((uint32_t)MSG_ReadBits(msg, n) ^ oldW) & mask;
    // Sign extension: with bits = -5 and an old value of 0, -3 arrives as 29 (11101); bit 4 is
    // set, so the upper bits are filled and it is -3 again.
    if (f->bits < 0 && n < 32 && (v & (1u << (n - 1))))
        v |= ~mask;
    return v;
}

// Sends the change between two small whole numbers, or failing that the raw XOR of the words. The
// new value must be exactly whole, but the old one is merely a base and may be truncated, as
// ReadSmallFloat truncates it in the same way. limit must equal 2^(lowBits + 7), so that the low
// bits and one byte hold the offset.
void WriteSmallFloat(Msg *msg, uint32_t oldW, uint32_t newW, int limit, int lowBits)
{
    int v;
    int o;
    if (SmallIntegral(newW, limit, &v) && SmallTrunc(BitsFloat(oldW), limit, &o))
    {
        MSG_WriteBit0(msg);
        // Adding limit makes both numbers non-negative. From 10 to 12 with limit 4096 this is 4106
        // ^ 4108 = 6, sent as 6 in the low bits and a zero byte.
        const int x = (v + limit) ^ (o + limit);
        MSG_WriteBits(msg, x, lowBits);
        MSG_WriteByte(msg, x >> lowBits);
        return;
    }
    MSG_WriteBit1(msg);
    MSG_WriteLong(msg, (int)(newW ^ oldW));
}

uint32_t ReadSmallFloat(Msg *msg, uint32_t oldW, int limit, int lowBits)
{
    if (MSG_ReadBit(msg))
        return (uint32_t)MSG_ReadLong(msg) ^ oldW;
    int o;
    if (!SmallTrunc(BitsFloat(oldW), limit, &o))
        o = 0;   // the writer never chose this form: any value will do
    const uint32_t low = (uint32_t)MSG_ReadBits(msg, lowBits);
    const uint32_t high = (uint32_t)MSG_ReadByte(msg) & 0xFF;
    // Puts the two parts together again; the mask keeps x within lowBits + 8 bits whatever the
    // reads returned.
    const int x = (int)((low + (high << lowBits)) & ((1u << (lowBits + 8)) - 1));
    return FloatBits((float)((x ^ (o + limit)) - limit));
}

// Returns the number of the single bit in which the words differ, or -1 when they are equal or
// differ in several.
int OneBitDifference(uint32_t a, uint32_t b)
{
    const uint32_t d = a ^ b;
    // d & (d - 1) clears the lowest set bit, so anything left means at least two. Ruling out d ==
    // 0 here also guarantees that the loop below ends.
    if (!d || (d & (d - 1)))
        return -1;
    int bit = 0;
    while (!(d & (1u << bit)))
        ++bit;
    return bit;
}

// Codes from 1 to 32 and -1 to -32 are plain integer widths; the others name a special coding.
// Each branch must match its counterpart in ReadValue bit for bit, since nothing in the stream
// marks where a field ends, and one bit too many would shift all that follows.
void WriteValue(Msg *msg, int time, const NetField *f, uint32_t oldW, uint32_t newW)
{
    const int code = f->bits;
    if ((code >= 1 && code <= 32) || (code <= -1 && code >= -32))
    {
        WriteInteger(msg, f, oldW, newW);
        return;
    }
    switch (code)
    {
    case NETF_FLOAT:
        if (newW == 0)
        {
            // Two zero bits: the first says "no small or raw form follows", the second tells +0.0
            // from -0.0.
            MSG_WriteBits(msg, 0, 2);
            return;
        }
        if (newW == 0x80000000u)
        {
            MSG_WriteBits(msg, 2, 2);   // 0 then 1
            return;
        }
        MSG_WriteBit1(msg);
        WriteSmallFloat(msg, oldW, newW, 4096, 5);
        return;
    case NETF_FLOAT_SMALL:
        if (newW == 0)
        {
            MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        WriteSmallFloat(msg, oldW, newW, 2048, 4);
        return;
    case NETF_ANGLE16_ZERO:
        if (newW == 0)
        {
            MSG_WriteBit0(msg);
            return;
        }
        MSG_WriteBit1(msg);
        MSG_WriteShort(msg, Angle16(BitsFloat(newW)));
        return;
    case NETF_ANGLE16:
        MSG_WriteShort(msg, Angle16(BitsFloat(newW)));
        return;
    case NETF_XOR32:
        MSG_WriteLong(msg, (int)(newW ^ oldW));
        return;
    case NETF_BYTE:
        MSG_WriteByte(msg, (int)(newW & 0xFF));
        return;
    case NETF_SHORT:
        MSG_WriteShort(msg, (int)(newW & 0xFFFF));
        return;
    case NETF_HUNDREDS:
        // Whole hundreds, remainder dropped: 250 is sent as 2 and read as 200. Seven bits reach
        // 12700.
        MSG_WriteBits(msg, (int32_t)newW / 100, 7);
        return;
    case NETF_FONT_SCALE:
    {
        // Held inside the 6-bit scale: a scale of 0 would otherwise wrap to 6.4.
        float scaled = floorf((BitsFloat(newW) - 1.0f) * 10.0f + 0.5f);
        // Negated so that NaN becomes 0 too. The scale covers 1.0 to 7.3 in tenths: 1.25 is sent
        // as 3 and read as 1.3.
        if (!(scaled >= 0.0f))
            scaled = 0.0f;
        if (scaled > 63.0f)
            scaled = 63.0f;
        MSG_WriteBits(msg, (int)scaled, 6);
        return;
    }
    case NETF_TIME:
    {
        // Taken in 64 bits so that times far apart cannot overflow. At message time 10000, a time
        // of 9900 goes out as 100 in 9 bits in all; a time in the future takes the raw form.
        const int64_t d = (int64_t)(int32_t)newW - time;
        if (d >= -255 && d <= 0)
        {
            MSG_WriteBit0(msg);
            MSG_WriteBits(msg, (int)-d, 8);
            return;
        }
        MSG_WriteBit1(msg);
        MSG_WriteLong(msg, (int)newW);
        return;
    }
    case NETF_ANIM_TIME:
    {
        // Steps of 50 ms, truncated toward zero, so the result can lie up to 49 ms nearer the
        // message time. At time 10000, 9870 is -130 ms, hence 2 steps back, and is read as 9900.
        // Anything less than 50 ms away on either side is read as the message time itself.
        const int64_t q = ((int64_t)(int32_t)newW - time) / 50;
        if (q == 0)
            MSG_WriteBit0(msg);
        else if (q > -8 && q < 0)
        {
            // Low bit first, the prefixes are 0, then 10, 110 and 111, matching the order of
            // single-bit reads in ReadValue.
            MSG_WriteBits(msg, 1, 2);
            MSG_WriteBits(msg, (int)-q, 3);
        }
        else if (q > -256 && q <= -8)
        {
            MSG_WriteBits(msg, 3, 3);
            MSG_WriteBits(msg, (int)-q, 8);
        }
        else
        {
            MSG_WriteBits(msg, 7, 3);
            MSG_WriteLong(msg, (int)newW);
        }
        return;
    }
    case NETF_INT_DIFF:
    {
        // Subtracted as unsigned words, so it wraps instead of overflowing; ReadValue adds it back
        // with the same wrap. The two-bit prefix picks a signed width of 7, 13, 24 or 32 bits.
        const int32_t d = (int32_t)(newW - oldW);
        if (d >= -64 && d <= 63)
        {
            MSG_WriteBits(msg, 0, 2);
            MSG_WriteBits(msg, d, 7);
        }
        else if (d >= -4096 && d <= 4095)
        {
            MSG_WriteBits(msg, 1, 2);
            MSG_WriteBits(msg, d, 13);
        }
        else if (d >= -(1 << 23) && d < (1 << 23))
        {
            MSG_WriteBits(msg, 2, 2);
            MSG_WriteByte(msg, d & 0xFF);
            MSG_WriteShort(msg, (d >> 8) & 0xFFFF);
        }
        else
        {
            MSG_WriteBits(msg, 3, 2);
            MSG_WriteLong(msg, d);
        }
        return;
    }
    case NETF_GROUND_ENTITY:
        if (newW == MSG_WORLD_ENTITY)
            MSG_WriteBit1(msg);
        else if (newW == 0)
            MSG_WriteBits(msg, 2, 2);   // 0 then 1
        else
        {
            MSG_WriteBits(msg, 0, 2);
            MSG_WriteBits(msg, (int)newW, 10);
        }
        return;
    case NETF_ENTITY_FLAGS:
    {
        // A single flipped flag costs 6 bits instead of 33. Equal words, which a forced send can
        // bring here, give -1 and take the full form.
        const int bit = OneBitDifference(oldW, newW);
        if (bit >= 0)
        {
            MSG_WriteBit0(msg);
            MSG_WriteBits(msg, bit, 5);
            return;
        }
        // All four bytes: the top byte holds flags too.
        MSG_WriteBit1(msg);
        MSG_WriteLong(msg, (int)newW);
        return;
    }
    case NETF_COLOR:
    {
        const uint32_t oldA = oldW >> 24;
        const uint32_t newA = newW >> 24;
        const bool sameRgb = ((oldW ^ newW) & 0xFFFFFF) == 0;
        // Switching between fully clear and fully opaque with the same colour is one bit: the
        // reader derives the new alpha from the old one.
        if (sameRgb && ((oldA == 255 && newA == 0) || (oldA == 0 && newA == 255)))
        {
            MSG_WriteBit1(msg);
            return;
        }
        MSG_WriteBit0(msg);
        if (sameRgb)
            MSG_WriteBit1(msg);
        else
        {
            MSG_WriteBit0(msg);
            MSG_WriteByte(msg, (int)(newW & 0xFF));
            MSG_WriteByte(msg, (int)((newW >> 8) & 0xFF));
            MSG_WriteByte(msg, (int)((newW >> 16) & 0xFF));
        }
        // Alpha keeps its top 5 bits. The reader copies their top bits into the gap, so 0 and 255
        // survive exactly, which the one-bit switch above depends on; 200 is sent as 25 and read
        // as 206.
        MSG_WriteBits(msg, (int)(newA >> 3), 5);
        return;
    }
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    case NETF_ORIGIN_Z:
    {
        const OriginAxis a = OriginAxisOf(code);
        bool clamped = false;
        const int n = OriginUnits(BitsFloat(newW), a, &clamped);
        // The old value is rounded and clamped like the new one, so a writer holding 100.3 and a
        // reader holding the decoded 100 start from the same base.
        const int o = OriginUnits(BitsFloat(oldW), a, nullptr);
        if (clamped)
            Com_DevPrintf(CON_CHANNEL_SERVER, "^3%s %g lies beyond the sendable range of the map centre; sent as %i\n",
                          f->name, BitsFloat(newW), n);
        const int d = n - o;
        // Steps of -64 to 63 units are sent as 0 to 127, 8 bits in all against 18 or 19 for the
        // absolute form.
        if (d >= -64 && d <= 63)
        {
            MSG_WriteBit0(msg);
            MSG_WriteBits(msg, d + 64, 7);
            return;
        }
        MSG_WriteBit1(msg);
        const int c = g_mapCenter[a.axis];
        // Both positions become non-negative offsets from the low edge of the range before the
        // XOR. The reader needs the same map centre, or the position it decodes is wrong.
        MSG_WriteBits(msg, (o - c + a.half) ^ (n - c + a.half), a.bits);
        return;
    }
    default:
        if (IsRangedCode(code))
        {
            const RangedParams r = RangedOf(code);
            MSG_WriteRangedFloat(msg, BitsFloat(oldW), BitsFloat(newW), r.min, r.max, r.precision, r.shortcuts);
            return;
        }
        // Not a coding of any table: the raw word keeps both ends in step.
        MSG_WriteLong(msg, (int)(newW ^ oldW));
        return;
    }
}

// Undoes WriteValue branch by branch. oldW must be the base the writer used, and time the same
// message time. The masks hold each part to its width whatever the bit reader returns.
uint32_t ReadValue(Msg *msg, int time, const NetField *f, uint32_t oldW)
{
    const int code = f->bits;
    if ((code >= 1 && code <= 32) || (code <= -1 && code >= -32))
        return ReadInteger(msg, f, oldW);
    switch (code)
    {
    case NETF_FLOAT:
        if (!MSG_ReadBit(msg))
            return MSG_ReadBit(msg) == 1 ? 0x80000000u : 0;
        return ReadSmallFloat(msg, oldW, 4096, 5);
    case NETF_FLOAT_SMALL:
        if (!MSG_ReadBit(msg))
            return 0;
        return ReadSmallFloat(msg, oldW, 2048, 4);
    case NETF_ANGLE16_ZERO:
        if (!MSG_ReadBit(msg))
            return 0;
        return FloatBits(ShortToAngle(MSG_ReadShort(msg)));
    case NETF_ANGLE16:
        return FloatBits(ShortToAngle(MSG_ReadShort(msg)));
    case NETF_XOR32:
        return (uint32_t)MSG_ReadLong(msg) ^ oldW;
    case NETF_BYTE:
        return (uint32_t)MSG_ReadByte(msg) & 0xFF;
    case NETF_SHORT:
        // Sign-extended, unlike NETF_BYTE: a word of 65535 is read as -1.
        return (uint32_t)(int32_t)(int16_t)MSG_ReadShort(msg);
    case NETF_HUNDREDS:
        return (uint32_t)((MSG_ReadBits(msg, 7) & 0x7F) * 100);
    case NETF_FONT_SCALE:
        return FloatBits((float)(MSG_ReadBits(msg, 6) & 63) * 0.1f + 1.0f);
    case NETF_TIME:
        if (!MSG_ReadBit(msg))
            return (uint32_t)time - ((uint32_t)MSG_ReadBits(msg, 8) & 0xFF);
        return (uint32_t)MSG_ReadLong(msg);
    case NETF_ANIM_TIME:
        if (!MSG_ReadBit(msg))
            return (uint32_t)time;
        if (!MSG_ReadBit(msg))
            return (uint32_t)time - 50u * ((uint32_t)MSG_ReadBits(msg, 3) & 7);
        if (!MSG_ReadBit(msg))
            return (uint32_t)time - 50u * ((uint32_t)MSG_ReadBits(msg, 8) & 0xFF);
        return (uint32_t)MSG_ReadLong(msg);
    case NETF_INT_DIFF:
    {
        uint32_t d;
        switch (MSG_ReadBits(msg, 2) & 3)
        {
        case 0:
            d = (uint32_t)MSG_ReadBits(msg, 7) & 0x7F;
            // Extends the sign of the 7-bit form: -5 arrives as 0x7B, has bit 6 set and becomes
            // 0xFFFFFFFB. The 13-bit and 24-bit forms do the same with their own top bits.
            d = (d & 0x40) ? d | ~0x7Fu : d;
            break;
        case 1:
            d = (uint32_t)MSG_ReadBits(msg, 13) & 0x1FFF;
            d = (d & 0x1000) ? d | ~0x1FFFu : d;
            break;
        case 2:
            d = ((uint32_t)MSG_ReadByte(msg) & 0xFF) | (((uint32_t)MSG_ReadShort(msg) & 0xFFFF) << 8);
            d = (d & 0x800000) ? d | ~0xFFFFFFu : d;
            break;
        default:
            d = (uint32_t)MSG_ReadLong(msg);
            break;
        }
        return oldW + d;
    }
    case NETF_GROUND_ENTITY:
        if (MSG_ReadBit(msg))
            return MSG_WORLD_ENTITY;
        if (MSG_ReadBit(msg))
            return 0;
        return (uint32_t)MSG_ReadBits(msg, 10) & 0x3FF;
    case NETF_ENTITY_FLAGS:
        if (!MSG_ReadBit(msg))
            return oldW ^ (1u << (MSG_ReadBits(msg, 5) & 31));
        return (uint32_t)MSG_ReadLong(msg);
    case NETF_COLOR:
    {
        if (MSG_ReadBit(msg))
            return (oldW & 0xFFFFFF) | ((oldW >> 24) == 0 ? 0xFF000000u : 0);
        uint32_t rgb = oldW & 0xFFFFFF;
        if (!MSG_ReadBit(msg))
        {
            rgb = (uint32_t)MSG_ReadByte(msg) & 0xFF;
            rgb |= ((uint32_t)MSG_ReadByte(msg) & 0xFF) << 8;
            rgb |= ((uint32_t)MSG_ReadByte(msg) & 0xFF) << 16;
        }
        const uint32_t v = (uint32_t)MSG_ReadBits(msg, 5) & 31;
        return rgb | (((v << 3) | (v >> 2)) << 24);
    }
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    case NETF_ORIGIN_Z:
    {
        const OriginAxis a = OriginAxisOf(code);
        const int o = OriginUnits(BitsFloat(oldW), a, nullptr);
        if (!MSG_ReadBit(msg))
            return FloatBits((float)(o + (MSG_ReadBits(msg, 7) & 0x7F) - 64));
        const int c = g_mapCenter[a.axis];
        const int x = MSG_ReadBits(msg, a.bits) & ((1 << a.bits) - 1);
        return FloatBits((float)((x ^ (o - c + a.half)) - a.half + c));
    }
    default:
        if (IsRangedCode(code))
        {
            const RangedParams r = RangedOf(code);
            return FloatBits(MSG_ReadRangedFloat(msg, BitsFloat(oldW), r.min, r.max, r.precision, r.shortcuts));
        }
        return (uint32_t)MSG_ReadLong(msg) ^ oldW;
    }
}
}   // namespace

// The readers ask for their switches once per record: the answer of the
// last lookup stands while the dvar still bears the name, or, for a dvar not
// registered, while no dvar has been added since.
int Net_DebugDvarInt(const char *name)
{
    struct Entry
    {
        const char *name;
        const Dvar *dvar;
        int count;
    };
    // Filled in order and never emptied, so a name's own entry is met before a free one. A fifth
    // name finds no place and is looked up on each call.
    static Entry cache[4];
    if (!Dvar_IsInitialized())
        return 0;
    Entry *entry = nullptr;
    for (Entry &e : cache)
    {
        // Compares addresses, not text, and the address is kept. Callers should therefore pass a
        // string literal or another string that outlives the cache.
        if (e.name == name || !e.name)
        {
            entry = &e;
            break;
        }
    }
    const Dvar *dvar;
    if (entry && entry->name == name &&
        (entry->dvar ? entry->dvar->name && !strcmp(entry->dvar->name, name) : entry->count == Dvar_GetCount()))
        dvar = entry->dvar;
    else
    {
        dvar = Dvar_FindVar(name);
        if (entry)
            *entry = {name, dvar, Dvar_GetCount()};
    }
    if (!dvar)
        return 0;
    return dvar->type == DVAR_TYPE_BOOL ? (dvar->current.enabled ? 1 : 0) : dvar->current.integer;
}

// Must be given the same centre on both ends before origins are coded, because the range limits
// and the absolute forms are counted from it.
void MSG_SetMapCenter(const float centre[3])
{
    for (int i = 0; i < 3; ++i)
    {
        // Whole units, as both ends prepare them (half a unit added, then
        // truncated); a centre far outside any map is held where the offsets
        // still fit an int.
        double c = trunc((double)centre[i] + 0.5);
        // NaN fails the comparison and goes to the low limit. The bound of 2^30 leaves room to add
        // or subtract an axis half without leaving int.
        if (!(c >= -1073741824.0))
            c = -1073741824.0;
        if (c > 1073741824.0)
            c = 1073741824.0;
        g_mapCenter[i] = (int)c;
        g_mapCenterFloat[i] = centre[i];
    }
}

void MSG_GetMapCenter(float centre[3])
{
    for (int i = 0; i < 3; ++i)
        centre[i] = g_mapCenterFloat[i];
}

// Asks whether two words look the same once sent, so that a change too small for a lossy coding
// costs just the unchanged bit. For NETF_HUNDREDS 210 and 290 are equal. Codings without a case
// count as different as soon as the words differ.
bool MSG_ValuesAreEqual(int32_t oldWord, int32_t newWord, int bits)
{
    if (oldWord == newWord)
        return true;
    const float oldF = BitsFloat((uint32_t)oldWord);
    const float newF = BitsFloat((uint32_t)newWord);
    switch (bits)
    {
    case NETF_ANGLE16_ZERO:
    case NETF_ANGLE16:
        return Angle16(oldF) == Angle16(newF);
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    case NETF_ORIGIN_Z:
    {
        const OriginAxis a = OriginAxisOf(bits);
        return OriginUnits(oldF, a, nullptr) == OriginUnits(newF, a, nullptr);
    }
    case NETF_HUNDREDS:
        return oldWord / 100 == newWord / 100;
    default:
        if (IsRangedCode(bits))
        {
            const RangedParams r = RangedOf(bits);
            // With a null message the function writes nothing and returns the XOR of the two
            // quantised values, which is 0 when they share a step.
            return MSG_WriteRangedFloat(nullptr, oldF, newF, r.min, r.max, r.precision, r.shortcuts) == 0;
        }
        return false;
    }
}

bool MSG_WriteDeltaField(Msg *msg, int time, const void *from, const void *to, const NetField *field, bool forceSend)
{
    // A forced field is coded against 0 and leaves the old record unread. The reader must then
    // pass noXor, so that it decodes against 0 as well.
    const uint32_t oldW = forceSend ? 0 : (uint32_t)NetField_Word(from, field);
    const uint32_t newW = (uint32_t)NetField_Word(to, field);
    const bool changed = !MSG_ValuesAreEqual((int32_t)oldW, (int32_t)newW, field->bits);
    // NETF_HINT_ALWAYS fields carry no changed bit, so they are written in full even when equal.
    if (field->changeHints != NETF_HINT_ALWAYS)
    {
        if (!changed && !forceSend)
        {
            MSG_WriteBit0(msg);
            return false;
        }
        MSG_WriteBit1(msg);
    }
    WriteValue(msg, time, field, oldW, newW);
    // Tells whether the value differs from its base, not whether it was written: a forced field of
    // 0 is written and still returns false.
    return changed;
}

// Counterpart of MSG_WriteDeltaField. It stores a word in the new record on both paths, so that
// record needs no prior copy of the old one for this field.
void MSG_ReadDeltaField(Msg *msg, int time, const void *from, void *to, const NetField *field, bool print, bool noXor)
{
    const uint32_t oldW = noXor ? 0 : (uint32_t)NetField_Word(from, field);
    if (field->changeHints != NETF_HINT_ALWAYS && !MSG_ReadBit(msg))
    {
        // With noXor this stores 0, not the word from the old record.
        NetField_SetWord(to, field, (int32_t)oldW);
        return;
    }
    const uint32_t v = ReadValue(msg, time, field, oldW);
    NetField_SetWord(to, field, (int32_t)v);
    if (print)
    {
        if (IsFloatCode(field->bits))
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s:%f ", field->name, (double)BitsFloat(v));
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s:%i ", field->name, (int32_t)v);
    }
}

int MSG_WriteRangedFloat(Msg *msg, float oldValue, float newValue, float min, float max, float precision,
                         bool shortcuts)
{
    const RangedSpace s = SpaceOf(min, max, precision);
    if (s.tooLarge)
    {
        // Past 2^32 steps quantising would save nothing, so the raw words are XORed, and the
        // reader makes the same choice from the same parameters.
        const uint32_t x = FloatBits(oldValue) ^ FloatBits(newValue);
        if (msg)
        {
            Com_PrintWarning(CON_CHANNEL_SERVER, "The numerical space defined by range/precision combination is too "
                                                 "large. No compression performed.\n");
            if (!x)
                Com_PrintWarning(CON_CHANNEL_SERVER, "MSG_WriteRangedFloat writing 0.\n");
            MSG_WriteLong(msg, (int)x);
        }
        return (int)x;
    }
    const uint32_t qOld = Quantise(oldValue, min, max, precision, s.range);
    const uint32_t qNew = Quantise(newValue, min, max, precision, s.range);
    const uint32_t x = qOld ^ qNew;
    // A null message asks for the comparison alone, as MSG_ValuesAreEqual does; nothing is written
    // or printed.
    if (!msg)
        return (int)x;
    if (!x)
        Com_PrintWarning(CON_CHANNEL_SERVER, "MSG_WriteRangedFloat writing %d bits of 0.\n", s.bits);
    if (shortcuts)
    {
        // Compares steps, not floats, so a value that rounds to 0 also takes the short form. Low
        // bit first, 0 is sent as 1 then 0, 1 as 1 then 1, and other values start with a 0 bit.
        if (qNew == Quantise(0.0f, min, max, precision, s.range))
        {
            MSG_WriteBits(msg, 1, 2);
            return (int)x;
        }
        if (qNew == Quantise(1.0f, min, max, precision, s.range))
        {
            MSG_WriteBits(msg, 3, 2);
            return (int)x;
        }
        MSG_WriteBit0(msg);
    }
    // A range below one step has no bits to send; the reader then returns min.
    if (s.bits)
        MSG_WriteBits(msg, (int)x, s.bits);
    return (int)x;
}

float MSG_ReadRangedFloat(Msg *msg, float oldValue, float min, float max, float precision, bool shortcuts)
{
    const RangedSpace s = SpaceOf(min, max, precision);
    if (s.tooLarge)
        return BitsFloat((uint32_t)MSG_ReadLong(msg) ^ FloatBits(oldValue));
    if (shortcuts && MSG_ReadBit(msg))
        return MSG_ReadBit(msg) == 1 ? 1.0f : 0.0f;
    uint32_t v = 0;
    if (s.bits)
    {
        const uint32_t mask = s.bits == 32 ? 0xFFFFFFFFu : ((1u << s.bits) - 1);
        // The old value is quantised just as the writer did it, which turns the XOR back into the
        // new step number.
        v = ((uint32_t)MSG_ReadBits(msg, s.bits) & mask) ^ Quantise(oldValue, min, max, precision, s.range);
    }
    return (float)((double)v / precision + min);
}

// Codes a number relative to the last one in this message, which makes ascending lists cheap.
// After 5, number 6 takes 1 bit; 12 takes 6 bits as a step of 7; 4 lies behind and takes 12 bits
// in full. Widths other than 10 have no short step, just the increment or the full number.
void MSG_WriteEntityIndex(Msg *msg, int number, int indexBits)
{
    const int64_t diff = (int64_t)number - msg->lastEntityRef;
    if (diff == 1)
        MSG_WriteBit1(msg);
    else
    {
        MSG_WriteBit0(msg);
        if (indexBits == 10)
        {
            if (diff >= 16 || diff < 0)
            {
                MSG_WriteBit1(msg);
                MSG_WriteBits(msg, number, 10);
            }
            else
            {
                MSG_WriteBit0(msg);
                MSG_WriteBits(msg, (int)diff, 4);
            }
        }
        else
            MSG_WriteBits(msg, number, indexBits);
    }
    // Both ends update this after each number, so entries must be read in the order they were
    // written.
    msg->lastEntityRef = number;
}

// Mirrors MSG_WriteEntityIndex and needs the same indexBits. The result lies in [0, 2^indexBits -
// 1] even for a bad stream, so it can index a list of that size.
int MSG_ReadEntityIndex(Msg *msg, int indexBits)
{
    const bool show = Net_DebugDvarInt("msg_printEntityNums") != 0;
    int64_t number;
    if (MSG_ReadBit(msg) == 1)
    {
        // Added in 64 bits so that the sum cannot overflow before the range check below.
        number = (int64_t)msg->lastEntityRef + 1;
        if (show)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Entity num: 1 bit (inc)\n");
    }
    else if (indexBits != 10)
    {
        number = MSG_ReadBits(msg, indexBits) & ((1 << indexBits) - 1);
        if (show)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Entity num: %i bits (full)\n", indexBits + 1);
    }
    else if (MSG_ReadBit(msg) == 1)
    {
        number = MSG_ReadBits(msg, 10) & 0x3FF;
        if (show)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Entity num: %i bits (full)\n", indexBits + 2);
    }
    else
    {
        number = (int64_t)msg->lastEntityRef + (MSG_ReadBits(msg, 4) & 15);
        if (show)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "Entity num: %i bits (delta)\n", 6);
    }
    // The increment and the short step can run past the end: after 1023 with 10 bits, an increment
    // gives 1024. The message is then marked overflowed and 1023 is returned.
    if (number < 0 || number >= (1 << indexBits))
    {
        // A damaged stream: a number no list holds.
        msg->overflowed = 1;
        number = (1 << indexBits) - 1;
    }
    if (show)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Read entity num %i\n", (int)number);
    msg->lastEntityRef = (int)number;
    return (int)number;
}
