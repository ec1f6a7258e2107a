// Random player states for the coder's tests, fuzz program and benchmark:
// every table row gets a value its coding can carry, and a decoded word is
// compared with what was sent within that coding's quantisation.
#pragma once

#include <math.h>
#include <string.h>

#include <string>

#include "gameshared/bg_records.h"
#include "net/net.h"
#include "tests/support/test_random.h"

namespace deltaps
{
// The word is copied as raw bits, so a row of whatever type (int, float, packed bytes) can be
// handled alike, and memcpy keeps the read free of alignment and aliasing trouble. The offset is
// in bytes and needs four bytes of the record behind it.
inline int32_t Word(const void *record, int offset)
{
    int32_t w;
    memcpy(&w, (const uint8_t *)record + offset, 4);
    return w;
}

inline void SetWord(void *record, int offset, int32_t w)
{
    memcpy((uint8_t *)record + offset, &w, 4);
}

// Gives the bit pattern, not a conversion: 1.0f becomes 0x3F800000, while a cast would give 1.
inline int32_t FloatWord(float f)
{
    int32_t w;
    memcpy(&w, &f, 4);
    return w;
}

inline float WordFloat(int32_t w)
{
    float f;
    memcpy(&f, &w, 4);
    return f;
}

// A value the coding `bits` carries.
inline int32_t RandomWord(testrandom::Random &rng, int bits)
{
    // A positive coding is an unsigned width: 5 gives 0 to 31. Width 32 takes the whole word by
    // itself because shifting a 32-bit value by 32 is undefined.
    if (bits > 0)
        return (int32_t)(bits == 32 ? rng.Next() : rng.Next() & ((1u << bits) - 1));
    // Codings from -1 to -32 are signed widths, and lower values go to the named codings below.
    // The two shifts copy the sign bit upwards: for -8 a drawn 0xFF becomes 0xFF000000 and then
    // -1.
    if (bits >= -32 && bits < 0)
    {
        const int n = -bits;
        const uint32_t v = n == 32 ? rng.Next() : rng.Next() & ((1u << n) - 1);
        return n == 32 ? (int32_t)v : (int32_t)(v << (32 - n)) >> (32 - n);
    }
    switch (bits)
    {
    case NETF_FLOAT:
    case NETF_FLOAT_SMALL:
    {
        const int span = bits == NETF_FLOAT ? 4096 : 2048;
        // Half the draws are whole numbers, from -4096 to 4095 for NETF_FLOAT and -2048 to 2047
        // for the small one. The others are mostly fractions between -2500 and 2500, so both kinds
        // of value get sent.
        if (rng.Below(2))
            return FloatWord((float)((int)rng.Below(2 * span) - span));
        return FloatWord(((float)rng.Next() / 4294967296.0f - 0.5f) * 5000.0f);
    }
    case NETF_ANGLE16:
    case NETF_ANGLE16_ZERO:
        return FloatWord((float)rng.Below(36000) * 0.01f - 180.0f);
    case NETF_XOR32:
    case NETF_INT_DIFF:
    case NETF_TIME:
        return (int32_t)rng.Next();
    case NETF_ENTITY_FLAGS:
        return (int32_t)(rng.Next() & 0xffffff);
    case NETF_COLOR:
        return (int32_t)rng.Next();
    case NETF_FONT_SCALE:
        return FloatWord(1.0f + (float)rng.Below(64) * 0.1f);
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
        return FloatWord((float)((int)rng.Below(200000) - 100000));
    case NETF_ORIGIN_Z:
        return FloatWord((float)((int)rng.Below(100000) - 50000));
    case NETF_SHORT:
        // The cast sets the range and the sign: a drawn 0xFFFF is stored as -1, not 65535.
        return (int16_t)rng.Next();
    case NETF_BYTE:
        return (int32_t)(rng.Next() & 0xff);
    case NETF_HUNDREDS:
        // Whole hundreds from 0 to 12700, so no remainder is there to be lost.
        return (int32_t)rng.Below(128) * 100;
    case NETF_GROUND_ENTITY:
        return (int32_t)rng.Below(1024);
    case NETF_RANGED_SIGNED_100:
        // Below(2001) reaches 2000, so both ends, -1.0 and 1.0, can be drawn; the ranges below
        // include their ends the same way.
        return FloatWord((float)rng.Below(2001) / 1000.0f - 1.0f);
    case NETF_RANGED_15_10:
        return FloatWord((float)rng.Below(1501) / 1000.0f);
    case NETF_RANGED_3_100:
        return FloatWord((float)rng.Below(3001) / 1000.0f);
    default:   // the 0 .. 1 ranges
        return FloatWord((float)rng.Below(1001) / 1000.0f);
    }
}

// Whether a decoded word carries what was sent under the coding `bits`.
inline bool SameUnderCoding(int32_t got, int32_t sent, int bits)
{
    // The coder's own idea of equality comes first; the switch adds tolerance just for codings
    // that lose precision beyond it.
    if (got == sent || MSG_ValuesAreEqual(got, sent, bits))
        return true;
    switch (bits)
    {
    case NETF_COLOR:   // alpha travels in its top five bits
        // The xor leaves the bits that differ. Alpha 0xFF that comes back as 0xF8 passes, since
        // both give 31 after the shift by 27.
        return ((got ^ sent) & 0x00ffffff) == 0 && ((uint32_t)got >> 27) == ((uint32_t)sent >> 27);
    case NETF_FONT_SCALE:
        // RandomWord steps these by 0.1, so a neighbouring step does not pass as the value sent.
        return fabsf(WordFloat(got) - WordFloat(sent)) < 0.01f;
    case NETF_FLOAT:
    case NETF_FLOAT_SMALL:   // +0 and -0 are told apart, NaN bits kept: equal bits only
    default:
        return false;
    }
}

// Rows are drawn with repetition and a new value may equal the old one, so `changes` is an upper
// limit on the rows that differ. The table must have at least one row.
inline void RandomFields(testrandom::Random &rng, void *record, const NetField *fields, int count, int changes)
{
    for (int i = 0; i < changes; ++i)
    {
        const NetField &f = fields[rng.Below((uint32_t)count)];
        SetWord(record, f.offset, RandomWord(rng, f.bits));
    }
}

// A player state with `changes` random rows and a few of every array.
inline void RandomPlayerState(testrandom::Random &rng, PlayerState *ps, int changes)
{
    int count = 0;
    const NetField *fields = MSG_GetPlayerStateFields(&count);
    RandomFields(rng, ps, fields, count, changes);
    ps->stats[rng.Below(3)] = (int16_t)rng.Next();
    ps->stats[3] = (int)rng.Below(4);
    ps->stats[4] = (int)rng.Below(256);
    // Left alone in half the calls, so a state built on an older one also leaves this stat
    // unchanged at times.
    if (rng.Below(2))
        ps->stats[5] = (int)rng.Next();
    for (int i = 0; i < 4; ++i)
    {
        ps->ammo[rng.Below(MAX_AMMO_INDEXES)] = (int)rng.Below(1024);
        ps->ammoclip[rng.Below(MAX_CLIP_INDEXES)] = (int)rng.Below(128);
        ps->heatpercent[rng.Below(MAX_WEAPONS)] = (float)rng.Below(101);
        ps->overheat[rng.Below(MAX_WEAPONS)] = (uint8_t)rng.Below(2);
    }
    if (rng.Below(2))
    {
        int objCount = 0;
        const NetField *objFields = MSG_GetObjectiveFields(&objCount);
        ObjectiveState &o = ps->objectives[rng.Below(MAX_OBJECTIVES)];
        // 0 to 7 is the range that the mask in Mismatch keeps.
        o.state = (int)rng.Below(8);
        RandomFields(rng, &o, objFields, objCount, 3);
    }
    if (rng.Below(2))
    {
        int hudCount = 0;
        const NetField *hudFields = MSG_GetHudElemFields(&hudCount);
        // The elements in use lead; the first free one ends the list.
        int used = 0;
        // The bound is tested before the element is read, so a full list stops the search without
        // reading past the array.
        while (used < MAX_HUDELEMS_PLAYER && ps->hud[used].type)
            ++used;
        const int add = (int)rng.Below(3);
        for (int i = 0; i < add && used < MAX_HUDELEMS_PLAYER; ++i, ++used)
        {
            RandomFields(rng, &ps->hud[used], hudFields, hudCount, 6);
            // Set after the random rows, since a row that covers the type could have written 0 and
            // ended the list at this element.
            ps->hud[used].type = 1 + (int)rng.Below(15);
        }
        // Skipped for an empty list, which has no element to choose from.
        if (used)
            RandomFields(rng, &ps->hud[rng.Below((uint32_t)used)], hudFields, hudCount, 2);
        // The change just made may have zeroed a type in the middle. With three in use and
        // hud[1].type at 0, the list would end after one element and hud[2] would be cut off, so
        // such a type becomes 1.
        for (int i = 0; i < used; ++i)
            if (!ps->hud[i].type)
                ps->hud[i].type = 1;
    }
    if (rng.Below(2))
        ps->weaponmodels[rng.Below(MAX_WEAPONS)] = (uint8_t)rng.Next();
}

// What a decoded state got wrong against the state sent over the old one
// (empty when nothing): every row within its coding (the view angles stay
// old unless their conditions held), the arrays as sent.
inline std::string Mismatch(const PlayerState *from, const PlayerState *to, const PlayerState *got)
{
    int count = 0;
    const NetField *fields = MSG_GetPlayerStateFields(&count);
    // If none of these holds, NETF_ANGLE16 rows are expected to keep the value from `from`.
    // NETF_ANGLE16_ZERO rows are compared with `to` in either case.
    const bool viewSent = (to->otherFlags & 0x2) || ((from->eFlags ^ to->eFlags) & 0x2) ||
                          to->viewlocked_entNum != 1023 || to->pm_type == 5;
    for (int i = 0; i < count; ++i)
    {
        const NetField &f = fields[i];
        const int32_t want = f.bits == NETF_ANGLE16 && !viewSent ? Word(from, f.offset) : Word(to, f.offset);
        // The first wrong row ends the check. Both numbers are raw words printed as integers, so a
        // float 1.0 shows as 1065353216.
        if (!SameUnderCoding(Word(got, f.offset), want, f.bits))
            return std::string(f.name) + ": " + std::to_string(Word(got, f.offset)) + " for " + std::to_string(want);
    }
    // These arrays are compared byte for byte with no tolerance, so RandomPlayerState must fill
    // them with values that survive coding exactly.
    struct Array
    {
        const char *name;
        const void *got, *want;
        size_t size;
    } arrays[] = {
        {"stats", got->stats, to->stats, sizeof(to->stats)},
        {"ammo", got->ammo, to->ammo, sizeof(to->ammo)},
        {"ammoclip", got->ammoclip, to->ammoclip, sizeof(to->ammoclip)},
        {"heatpercent", got->heatpercent, to->heatpercent, sizeof(to->heatpercent)},
        {"overheat", got->overheat, to->overheat, sizeof(to->overheat)},
        {"weaponmodels", got->weaponmodels, to->weaponmodels, sizeof(to->weaponmodels)},
    };
    for (const Array &a : arrays)
        if (memcmp(a.got, a.want, a.size))
            return a.name;
    int objCount = 0;
    const NetField *objFields = MSG_GetObjectiveFields(&objCount);
    for (int o = 0; o < MAX_OBJECTIVES; ++o)
    {
        // Three bits of the state are expected back: a sent 9 would have to read as 1.
        if (got->objectives[o].state != (to->objectives[o].state & 7))
            return "objective " + std::to_string(o) + " state";
        for (int i = 0; i < objCount; ++i)
            if (!SameUnderCoding(Word(&got->objectives[o], objFields[i].offset),
                                 Word(&to->objectives[o], objFields[i].offset), objFields[i].bits))
                return "objective " + std::to_string(o) + " " + objFields[i].name;
    }
    int hudCount = 0;
    const NetField *hudFields = MSG_GetHudElemFields(&hudCount);
    // Slots behind the last element in use are compared too, so an old element left there is
    // reported when `to` no longer holds it.
    for (int h = 0; h < MAX_HUDELEMS_PLAYER; ++h)
        for (int i = 0; i < hudCount; ++i)
            if (!SameUnderCoding(Word(&got->hud[h], hudFields[i].offset), Word(&to->hud[h], hudFields[i].offset),
                                 hudFields[i].bits))
                return "hud " + std::to_string(h) + " " + hudFields[i].name;
    return "";
}
}   // namespace deltaps
