// Record deltas: the tables against their records, random records through
// every table and back, removals, the trial that drops trailing unchanged
// fields, the anim command's default base, the debug output, and what the
// readers do with counts and indexes no record has.
#include <math.h>
#include <stddef.h>
#include <string.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/g_anim_cmds.h"
#include "gameshared/gameshared.h"
#include "tests/net/test_delta_env.h"
#include "tests/support/test_random.h"

namespace
{
// The message time. Old records are mostly built with kTime - 50, so time fields differ between
// the old and the new record.
const int kTime = 50000;
// Each case draws from its own stream made of this seed, a name and an index, so a failing case
// does not depend on the cases run before it.
const uint32_t kSeed = 20261230;

using deltatest::Bits;
using deltatest::Float;

int32_t Word(const void *record, int offset)
{
    int32_t w;
    memcpy(&w, (const uint8_t *)record + offset, 4);
    return w;
}

void SetWord(void *record, int offset, uint32_t w)
{
    memcpy((uint8_t *)record + offset, &w, 4);
}

// Joins a field table to the size of the record it describes, so records of different types can be
// filled and compared as plain runs of words. The rows are borrowed from the coder.
struct Table
{
    const char *what;
    const NetField *fields;
    int count;
    int recordSize;
};

// The order is relied on elsewhere: the round trips pick tables 0 to 4 by position, and
// TablesFitTheirRecords pairs its expected counts with the same sequence. A new table in the
// middle would shift them all.
std::vector<Table> AllTables()
{
    std::vector<Table> tables;
    int n;
    const NetField *f = MSG_GetClientStateFields(&n);
    tables.push_back({"ClientState", f, n, (int)sizeof(ClientState)});
    f = MSG_GetActorStateFields(&n);
    tables.push_back({"ActorState", f, n, (int)sizeof(ActorState)});
    f = MSG_GetAnimCommandFields(&n);
    tables.push_back({"AnimCommand", f, n, (int)sizeof(AnimCommand)});
    f = MSG_GetObjectiveFields(&n);
    tables.push_back({"ObjectiveState", f, n, (int)sizeof(ObjectiveState)});
    f = MSG_GetHudElemFields(&n);
    tables.push_back({"HudElem", f, n, (int)sizeof(HudElem)});
    // The loop below indexes this with each type up to and including ET_EVENTS, so it needs
    // ET_EVENTS + 1 labels.
    static const char *const kTypes[] = {"eType 0",  "eType 1",  "eType 2",  "eType 3",  "eType 4",
                                         "eType 5",  "eType 6",  "eType 7",  "eType 8",  "eType 9",
                                         "eType 10", "eType 11", "eType 12", "eType 13", "eType 14",
                                         "eType 15", "eType 16", "eType 17", "eType 18", "eType 19"};
    for (int t = 0; t <= ET_EVENTS; ++t)
    {
        f = MSG_GetEntityFieldTable(t, &n);
        tables.push_back({kTypes[t], f, n, (int)sizeof(EntityState)});
    }
    return tables;
}

// A random word the field's coding can carry in each of its forms.
uint32_t RandomWord(testrandom::Random &rng, const NetField &f, uint32_t oldW, int time)
{
    const int code = f.bits;
    // One draw in eight is zero and one in eight repeats the old word, whatever the coding, so
    // unchanged fields turn up in every kind of row.
    const uint32_t pick = rng.Below(8);
    if (pick == 0)
        return 0;
    if (pick == 1)
        return oldW;
    // The word is not cut to the field's width; Close masks what was sent before comparing. One
    // draw in three is 0 to 3, to exercise small values as well.
    if ((code >= 1 && code <= 32) || (code <= -1 && code >= -32))
        return rng.Below(3) ? rng.Next() : (uint32_t)rng.Below(4);
    switch (code)
    {
    case NETF_FLOAT:
    case NETF_FLOAT_SMALL:
        switch (rng.Below(4))
        {
        case 0:
            return Bits((float)((int)rng.Below(8192) - 4096));
        // Differs from zero in the sign bit alone, so it fails Close if the coder treats it as
        // plain zero.
        case 1:
            return Bits(-0.0f);
        case 2:
            // Any bit pattern may come up, NaN included, which is why Close compares these floats
            // as words: a NaN is not equal to itself as a float.
            return rng.Next();
        default:
            return Bits(((float)rng.Below(100000) - 50000.0f) * 0.37f);
        }
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    case NETF_ORIGIN_Z:
    {
        // Inside the sendable range of the test's centre.
        const float range = code == NETF_ORIGIN_Z ? 60000.0f : 120000.0f;
        // Half the draws stay near the old position: from 100 the result lies between 36.25 and
        // 164.25. The added quarter makes the value need rounding when the old one is whole.
        if (rng.Below(2))
            return Bits(Float(oldW) + (float)((int)rng.Below(129) - 64) + 0.25f);
        return Bits(((float)rng.Below(1000000) / 1000000.0f * 2.0f - 1.0f) * range);
    }
    case NETF_ANGLE16:
    case NETF_ANGLE16_ZERO:
        // Covers -720 to 719.99, so angles beyond one turn are sent as well and may come back a
        // whole number of turns away.
        return Bits((float)rng.Below(144000) / 100.0f - 720.0f);
    case NETF_TIME:
        return (uint32_t)(rng.Below(2) ? time - (int)rng.Below(400) : (int)rng.Next());
    case NETF_ANIM_TIME:
        return (uint32_t)(rng.Below(3) ? time - (int)rng.Below(20000) : time + (int)rng.Below(1000));
    case NETF_INT_DIFF:
    {
        // The sum adds a difference from -2^s to 2^s - 1: for s = 6 that is -64 to 63, and for s =
        // 31 the full 32-bit range. Unsigned arithmetic lets the result wrap without undefined
        // overflow.
        const int shifts[] = {0, 6, 12, 23, 31};
        const int s = shifts[rng.Below(5)];
        return oldW + (rng.Next() >> (31 - s)) - (1u << s);
    }
    case NETF_GROUND_ENTITY:
        return rng.Below(2) ? (uint32_t)MSG_WORLD_ENTITY : rng.Below(1024);
    case NETF_ENTITY_FLAGS:
        // Half the draws flip exactly one bit of the old flags; the rest replace the whole word.
        return rng.Below(2) ? oldW ^ (1u << rng.Below(32)) : rng.Next();
    case NETF_COLOR:
        // One draw in three keeps the old colour and sets alpha to 0 or 255, so a change of alpha
        // alone is covered.
        return rng.Below(3) ? rng.Next() : (oldW & 0xFFFFFF) | (rng.Below(2) ? 0xFF000000u : 0);
    case NETF_FONT_SCALE:
        return Bits(1.0f + (float)rng.Below(64) * 0.1f);
    case NETF_HUNDREDS:
        // Mostly not whole hundreds, so the remainder has to be dropped: 1250 is expected back as
        // 1200.
        return rng.Below(12800);
    case NETF_BYTE:
    case NETF_SHORT:
    case NETF_XOR32:
        return rng.Next();
    default:
        // Ranged floats, a little past their ends now and then.
        return Bits((float)rng.Below(4000) / 1000.0f - 1.2f);
    }
}

// The shorter way round the circle, from 0 to 180. fmodf keeps the sign of its first argument,
// hence the added turn: for 1 and 359 it gives -358, then 2, and for 359 and 1 it gives 358, which
// also ends as 2.
float AngleDistance(float a, float b)
{
    float d = fmodf(a - b, 360.0f);
    if (d < 0)
        d += 360.0f;
    return d > 180.0f ? 360.0f - d : d;
}

// Whether what was read is what was sent, to the coding's precision.
bool Close(const NetField &f, uint32_t sent, uint32_t read, uint32_t oldW, bool unchanged)
{
    const int code = f.bits;
    // An unsent field must hold the old word bit for bit, even when the sent word differed in a
    // way the coder counts as equal.
    if (unchanged)
        return read == oldW;
    if ((code >= 1 && code <= 32) || (code <= -1 && code >= -32))
    {
        const int n = code < 0 ? -code : code;
        const uint32_t mask = n == 32 ? 0xFFFFFFFFu : (1u << n) - 1;
        uint32_t want = sent & mask;
        // Widths below 32 are sign-extended by hand: with code -4 a sent 0xD has bit 3 set and
        // must read as 0xFFFFFFFD, which is -3.
        if (code < 0 && n < 32 && (want & (1u << (n - 1))))
            want |= ~mask;
        return read == want;
    }
    switch (code)
    {
    case NETF_ORIGIN_X:
    case NETF_ORIGIN_Y:
    case NETF_ORIGIN_Z:
        // Halves round upwards: 12.5 becomes 13 and -12.5 becomes -12. roundf would give -13 for
        // the second, so it can not stand in here.
        return read == Bits(floorf(Float(sent) + 0.5f));
    case NETF_ANGLE16:
    case NETF_ANGLE16_ZERO:
        // A sent word of all zero bits must come back exactly. -0.0 has its sign bit set and takes
        // the tolerance below instead.
        if (code == NETF_ANGLE16_ZERO && sent == 0)
            return read == 0;
        // One step of a turn cut into 65536, about 0.0055 degrees, plus a little for float error.
        return AngleDistance(Float(sent), Float(read)) <= 360.0f / 65536.0f + 1e-4f;
    case NETF_ANIM_TIME:
    {
        // Taken in 64 bits, since the difference of two arbitrary 32-bit times can overflow an
        // int.
        const int64_t d = (int64_t)(int32_t)sent - (int32_t)read;
        return d >= -49 && d <= 49;
    }
    case NETF_COLOR:
        return ((sent ^ read) & 0xFFFFFF) == 0 && (sent >> 27) == (read >> 27);
    case NETF_FONT_SCALE:
        // The sent scale is first clamped to 1.0 to 7.3, so a sent 0 is expected back as 1.0. The
        // tolerance is half of a 0.1 step with some slack.
        return fabsf(fminf(fmaxf(Float(sent), 1.0f), 7.3f) - Float(read)) < 0.051f;
    case NETF_HUNDREDS:
        // Either whole hundreds or the number of hundreds cut to seven bits is accepted. Up to
        // 12799 the two agree; 12900 could read as 12900 or as 100.
        return read == (uint32_t)((int32_t)sent / 100 * 100) || read == (((uint32_t)((int32_t)sent / 100) & 127) * 100);
    case NETF_BYTE:
        return read == (sent & 0xFF);
    case NETF_SHORT:
        return read == (uint32_t)(int32_t)(int16_t)(sent & 0xFFFF);
    case NETF_FLOAT:
    case NETF_FLOAT_SMALL:
    case NETF_TIME:
    case NETF_INT_DIFF:
    case NETF_GROUND_ENTITY:
    case NETF_ENTITY_FLAGS:
    case NETF_XOR32:
        // These must return the same bits, except that a ground entity may also come back as its
        // low ten bits: 1030 may read as 6.
        return read == sent || (code == NETF_GROUND_ENTITY && read == (sent & 0x3FF));
    default:
        return MSG_ValuesAreEqual((int32_t)sent, (int32_t)read, code);
    }
}

// A record of the table's words: random against the old one, with a share
// of fields left as they were.
void RandomRecord(testrandom::Random &rng, const Table &t, const void *old, void *out, int time)
{
    // A caller may randomise a record in place, and memcpy must not be given overlapping memory.
    // In place, each row still sees its own old word, because it is read before the write and no
    // two rows share a word.
    if (out != old)
        memcpy(out, old, (size_t)t.recordSize);
    for (int i = 0; i < t.count; ++i)
    {
        const NetField &f = t.fields[i];
        SetWord(out, f.offset, RandomWord(rng, f, (uint32_t)Word(old, f.offset), time));
    }
}

// Each field of `read` against what was sent; the words no row covers keep
// the old record's.
void ExpectClose(const Table &t, const void *old, const void *sent, const void *read, int from, int numberOffset)
{
    // `from` skips leading rows that the caller checks itself, such as an entity's type.
    // `numberOffset` names the word holding the record's number or state, which is not compared
    // here; -1 means there is none.
    std::set<int> covered;
    for (int i = from; i < t.count; ++i)
    {
        const NetField &f = t.fields[i];
        covered.insert(f.offset);
        const uint32_t o = (uint32_t)Word(old, f.offset);
        const uint32_t s = (uint32_t)Word(sent, f.offset);
        const uint32_t r = (uint32_t)Word(read, f.offset);
        // A field that is always sent is coded even when unchanged.
        const bool kept = f.changeHints != NETF_HINT_ALWAYS && MSG_ValuesAreEqual((int32_t)o, (int32_t)s, f.bits);
        EXPECT_TRUE(Close(f, s, r, o, kept)) << t.what << " " << f.name << ": old " << o << " sent " << s << " ("
                                             << Float(s) << ") read " << r << " (" << Float(r) << ")";
    }
    // Callers often fill the read record with 0xCC first, so a word the reader forgot to copy from
    // the old record fails here.
    for (int off = 0; off < t.recordSize; off += 4)
    {
        // With `from` above zero the first row is not in `covered`, so its word has to be left out
        // by hand.
        if (off == numberOffset || covered.count(off) || (from > 0 && off == t.fields[0].offset))
            continue;
        EXPECT_EQ(Word(old, off), Word(read, off)) << t.what << " word at " << off;
    }
}

class DeltaRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        deltatest::Reset();
        // The origin ranges in RandomWord are chosen for this centre, so moving it far may put
        // positions outside what can be sent.
        const float centre[3] = {1000.0f, -2000.0f, 300.0f};
        MSG_SetMapCenter(centre);
    }
};

// Checks what the word helpers of the other tests take for granted: rows start on whole words, end
// inside the record and do not overlap.
TEST_F(DeltaRecordTest, TablesFitTheirRecords)
{
    struct Count
    {
        const char *what;
        int count;
    };
    const Count counts[] = {
        {"ClientState", 36}, {"ActorState", 29}, {"AnimCommand", 10}, {"ObjectiveState", 6}, {"HudElem", 40},
        {"eType 0", 69},     {"eType 1", 69},    {"eType 2", 68},     {"eType 3", 69},       {"eType 4", 69},
        {"eType 5", 69},     {"eType 6", 68},    {"eType 7", 69},     {"eType 8", 67},       {"eType 9", 69},
        {"eType 10", 69},    {"eType 11", 69},   {"eType 12", 69},    {"eType 13", 66},      {"eType 14", 69},
        {"eType 15", 69},    {"eType 16", 69},   {"eType 17", 69},    {"eType 18", 69},      {"eType 19", 69}};
    const std::vector<Table> tables = AllTables();
    // Must stop the test on failure, since the loop uses one index for both lists.
    ASSERT_EQ(sizeof(counts) / sizeof(counts[0]), tables.size());
    for (size_t k = 0; k < tables.size(); ++k)
    {
        const Table &t = tables[k];
        SCOPED_TRACE(t.what);
        EXPECT_EQ(counts[k].count, t.count);
        std::set<int> offsets;
        for (int i = 0; i < t.count; ++i)
        {
            const NetField &f = t.fields[i];
            EXPECT_EQ(0, f.offset % 4) << f.name;
            // The HudElem table is exempt, as it may carry word 0 like any other field.
            if (strcmp(t.what, "HudElem") != 0)
            {
                EXPECT_GE(f.offset, 4) << f.name << ": word 0 is the record's number or state";
            }
            EXPECT_LE(f.offset + 4, t.recordSize) << f.name;
            EXPECT_TRUE(offsets.insert(f.offset).second) << f.name << " shares its word";
        }
    }
    // Row 0 of every entity table is the type; types 19 and up share one
    // table, and the types without one of their own use the general one.
    int n;
    int m;
    for (int t = 0; t <= ET_EVENTS; ++t)
    {
        const NetField *f = MSG_GetEntityFieldTable(t, &n);
        EXPECT_STREQ("eType", f[0].name);
        EXPECT_EQ(4, f[0].offset);
        EXPECT_EQ(8, f[0].bits);
    }
    // The pointers are compared, not the contents: both types must get the very same table. Two
    // count variables are used because both calls stand in one expression.
    EXPECT_EQ(MSG_GetEntityFieldTable(ET_EVENTS, &n), MSG_GetEntityFieldTable(ET_EVENTS + 100, &m));
    for (int t : {5, 14, 15, 17})
        EXPECT_EQ(MSG_GetEntityFieldTable(0, &n), MSG_GetEntityFieldTable(t, &m)) << t;
    EXPECT_EQ(nullptr, MSG_GetEntityFieldTable(-1, &n));

    // The anim command's record is the game's; the table addresses it.
    const NetField *a = MSG_GetAnimCommandFields(&n);
    // Listed in the table's own row order. The loop indexes this list by the table's row count, so
    // a row added there needs an entry here.
    const struct
    {
        const char *name;
        size_t offset;
    } anim[] = {{"cmdTime", offsetof(AnimCommand, cmdTime)},
                {"weight", offsetof(AnimCommand, weight)},
                {"cmdSequence", offsetof(AnimCommand, cmdSequence)},
                {"animIndex", offsetof(AnimCommand, animIndex)},
                {"entNum", offsetof(AnimCommand, entNum)},
                {"flags", offsetof(AnimCommand, flags)},
                {"time", offsetof(AnimCommand, time)},
                {"cmdType", offsetof(AnimCommand, cmdType)},
                {"rootAnimIndex", offsetof(AnimCommand, rootAnimIndex)},
                {"rate", offsetof(AnimCommand, rate)}};
    for (int i = 0; i < n; ++i)
    {
        EXPECT_STREQ(anim[i].name, a[i].name);
        EXPECT_EQ((int)anim[i].offset, a[i].offset) << a[i].name;
    }
}

TEST_F(DeltaRecordTest, RandomEntitiesRoundTripAgainstZeroAndAnOldRecord)
{
    // Covers each type with a table of its own or a shared one, and 60 as an example beyond
    // ET_EVENTS.
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 60};
    for (int type : types)
    {
        for (uint32_t i = 0; i < 40; ++i)
        {
            SCOPED_TRACE(testing::Message() << "eType " << type << " case " << i);
            // With 40 cases per type, the factor of 1000 keeps the streams of different types
            // apart: type 2, case 5 uses index 2005.
            testrandom::Random rng = testrandom::Stream(kSeed, "entity", (uint32_t)type * 1000 + i);
            int count;
            const NetField *fields = MSG_GetEntityFieldTable(type, &count);
            const Table t = {"entity", fields, count, (int)sizeof(EntityState)};
            EntityState zero = {};
            EntityState old = {};
            // Even cases are coded against a zero record, odd ones against a random record built
            // for an earlier time.
            if (i % 2)
            {
                RandomRecord(rng, t, &zero, &old, kTime - 50);
                old.eType = type;
            }
            old.number = (int)rng.Below(1024);
            EntityState sent;
            RandomRecord(rng, t, &old, &sent, kTime);
            // The type is itself a row, so RandomRecord has overwritten it. It must be put back,
            // or the coder would choose another table than the one used for the comparison.
            sent.eType = type;
            sent.number = old.number;

            deltatest::Message m;
            m.msg.lastEntityRef = -1;
            // Forced, because an entity equal to the old one would otherwise write nothing and
            // leave no index to read.
            MSG_WriteDeltaEntity(&m.msg, kTime, &old, &sent, MSG_DELTA_FORCE);
            ASSERT_EQ(0, m.msg.overflowed);
            m.Rewind();
            EntityState read;
            memset(&read, 0xCC, sizeof(read));
            const int number = MSG_ReadEntityIndex(&m.msg, 10);
            EXPECT_EQ(sent.number, number);
            MSG_ReadDeltaEntity(&m.msg, kTime, &old, &read, number);
            EXPECT_EQ(0, m.msg.overflowed);
            // Reading every byte shows that writer and reader agree on the length, which matching
            // fields alone would not prove.
            EXPECT_EQ(m.msg.readCount, m.msg.curSize) << "the reader stopped short";
            EXPECT_EQ(sent.number, read.number);
            EXPECT_EQ(type, read.eType);
            ExpectClose(t, &old, &sent, &read, 1, 0);
        }
    }
}

TEST_F(DeltaRecordTest, RandomListRecordsRoundTrip)
{
    const std::vector<Table> tables = AllTables();
    // Each row holds a position in AllTables, the width of the record's index and the number of
    // records that width can name: 2 bits for 4, 5 for 32 and 10 for 1024.
    const struct
    {
        int table;
        int indexBits;
        int limit;
    } lists[] = {{0, 2, 4}, {1, 5, 32}, {2, 10, 1024}};
    for (const auto &l : lists)
    {
        const Table &t = tables[(size_t)l.table];
        for (uint32_t i = 0; i < 200; ++i)
        {
            SCOPED_TRACE(testing::Message() << t.what << " case " << i);
            testrandom::Random rng = testrandom::Stream(kSeed, t.what, i);
            std::vector<uint8_t> zero((size_t)t.recordSize, 0);
            std::vector<uint8_t> old((size_t)t.recordSize, 0);
            const void *base = zero.data();
            // Without an old record an anim command is coded against the default command, not
            // zeros, so the reader has to be given that same base.
            if (l.table == 2)
                base = MSG_GetDefaultAnimCommand();
            if (i % 2)
            {
                // `base` must be read before it is redirected on the next line: the old record is
                // derived from the starting base and then takes its place.
                RandomRecord(rng, t, base, old.data(), kTime - 50);
                base = old.data();
            }
            std::vector<uint8_t> sent((size_t)t.recordSize);
            RandomRecord(rng, t, base, sent.data(), kTime);
            const int number = (int)rng.Below((uint32_t)l.limit);
            SetWord(sent.data(), 0, (uint32_t)number);

            deltatest::Message m;
            m.msg.lastEntityRef = -1;
            // In even cases the writer gets null while the reader gets the explicit base, so the
            // test also pins which record null stands for.
            const bool oldGiven = i % 2;
            if (l.table == 0)
                MSG_WriteDeltaClient(&m.msg, kTime, oldGiven ? (const ClientState *)base : nullptr,
                                     (const ClientState *)sent.data(), true);
            else if (l.table == 1)
                MSG_WriteDeltaActor(&m.msg, kTime, oldGiven ? (const ActorState *)base : nullptr,
                                    (const ActorState *)sent.data(), true);
            else
                MSG_WriteDeltaAnimCmd(&m.msg, kTime, oldGiven ? (const AnimCommand *)base : nullptr,
                                      (const AnimCommand *)sent.data(), true);
            MSG_WriteBit0(&m.msg);   // the list's end
            ASSERT_EQ(0, m.msg.overflowed);
            m.Rewind();
            std::vector<uint8_t> read((size_t)t.recordSize, 0xCC);
            ASSERT_EQ(1, MSG_ReadBit(&m.msg));
            EXPECT_EQ(number, MSG_ReadEntityIndex(&m.msg, l.indexBits));
            // 0 means that a record was read; a removed one gives 1, as the removal test expects
            // of MSG_ReadDeltaClient.
            EXPECT_EQ(0, MSG_ReadDeltaStruct(&m.msg, kTime, base, read.data(), number, t.count, t.fields));
            EXPECT_EQ(0, MSG_ReadBit(&m.msg));
            EXPECT_EQ(0, m.msg.overflowed);
            EXPECT_EQ(number, Word(read.data(), 0));
            ExpectClose(t, base, sent.data(), read.data(), 0, 0);
        }
    }
}

// Both kinds of record share one message and carry no marker between them, so they must be read in
// the order written: if the objective's reader stops at the wrong bit, the HUD elements are
// misread too.
TEST_F(DeltaRecordTest, RandomObjectivesAndHudElementsRoundTrip)
{
    const std::vector<Table> tables = AllTables();
    for (uint32_t i = 0; i < 100; ++i)
    {
        SCOPED_TRACE(i);
        testrandom::Random rng = testrandom::Stream(kSeed, "objective and hud", i);
        ObjectiveState oldObj = {};
        if (i % 2)
            RandomRecord(rng, tables[3], &oldObj, &oldObj, kTime);
        ObjectiveState sentObj;
        RandomRecord(rng, tables[3], &oldObj, &sentObj, kTime);

        HudElem oldHud[MSG_HUD_ELEM_COUNT] = {};
        HudElem sentHud[MSG_HUD_ELEM_COUNT] = {};
        // The two counts are drawn separately, each from 0 to the full array, so lists grow,
        // shrink, start empty and become empty.
        const int oldCount = (int)rng.Below(MSG_HUD_ELEM_COUNT + 1);
        const int sentCount = (int)rng.Below(MSG_HUD_ELEM_COUNT + 1);
        for (int j = 0; j < oldCount; ++j)
        {
            RandomRecord(rng, tables[4], &oldHud[j], &oldHud[j], kTime);
            // Set after the random words, which may have left a zero type: zero marks a free
            // element and would shorten the list.
            oldHud[j].type = 1 + (int)rng.Below(15);
        }
        for (int j = 0; j < sentCount; ++j)
        {
            // From `oldCount` on the old element is all zero, so a new element is coded as a
            // change from nothing.
            RandomRecord(rng, tables[4], &oldHud[j], &sentHud[j], kTime);
            sentHud[j].type = 1 + (int)rng.Below(15);
            // What the table does not carry stays on the server.
            for (int off = 24; off < 36; off += 4)
                SetWord(&sentHud[j], off, (uint32_t)Word(&oldHud[j], off));
        }

        deltatest::Message m;
        MSG_WriteDeltaObjective(&m.msg, kTime, &oldObj, &sentObj);
        MSG_WriteDeltaHudElem(&m.msg, kTime, oldHud, sentHud);
        ASSERT_EQ(0, m.msg.overflowed);
        m.Rewind();
        ObjectiveState readObj = oldObj;
        HudElem readHud[MSG_HUD_ELEM_COUNT];
        MSG_ReadDeltaObjective(&m.msg, kTime, &oldObj, &readObj);
        MSG_ReadDeltaHudElem(&m.msg, kTime, oldHud, readHud);
        EXPECT_EQ(0, m.msg.overflowed);
        ExpectClose(tables[3], &oldObj, &sentObj, &readObj, 0, 0);
        for (int j = 0; j < MSG_HUD_ELEM_COUNT; ++j)
        {
            SCOPED_TRACE(j);
            // With 5 old and 3 sent elements, 0 to 2 are compared in full and 3 and 4 must have
            // type 0. Elements past both counts are not checked.
            if (j < sentCount)
            {
                // -1, since no word of an element is set apart as its number: word 0 is compared
                // like the rest.
                ExpectClose(tables[4], &oldHud[j], &sentHud[j], &readHud[j], 0, -1);
            }
            else if (j < oldCount)
            {
                EXPECT_EQ(0, readHud[j].type) << "an element past the count is cleared";
            }
        }
    }
}

TEST_F(DeltaRecordTest, RemovalsOfEntitiesAndListRecords)
{
    EntityState gone = {};
    gone.number = 5;
    EntityState kept = {};
    kept.number = 7;
    kept.eType = ET_ITEM;
    EntityState moved = kept;
    moved.lerp.pos.trBase[0] = 12.0f;
    ClientState client = {};
    client.clientIndex = 2;

    deltatest::Message m;
    m.msg.lastEntityRef = -1;
    // A null new record asks for a removal, which the reader sees as an index followed by
    // MSG_DELTA_REMOVED, with no fields behind it.
    MSG_WriteDeltaEntity(&m.msg, kTime, &gone, nullptr, 0);
    // These flags make the writer put the removal bit and the source between index and fields, so
    // the reader must call MSG_ReadEntityDeltaSource first. The forced entities of the round trip
    // have neither and go straight to their fields.
    MSG_WriteDeltaEntity(&m.msg, kTime, &kept, &moved, MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | MSG_SOURCE_DELTA);
    // A new index list starts here. The reader sets the same value at the same place below, or the
    // client's index would be decoded from a different starting point.
    m.msg.lastEntityRef = -1;
    MSG_WriteDeltaClient(&m.msg, kTime, &client, nullptr, false);
    MSG_WriteBit0(&m.msg);

    m.Rewind();
    EXPECT_EQ(5, MSG_ReadEntityIndex(&m.msg, 10));
    EXPECT_EQ(MSG_DELTA_REMOVED, MSG_ReadEntityDeltaSource(&m.msg));
    EXPECT_EQ(7, MSG_ReadEntityIndex(&m.msg, 10));
    EXPECT_EQ(MSG_SOURCE_DELTA, MSG_ReadEntityDeltaSource(&m.msg));
    EntityState read;
    MSG_ReadDeltaEntity(&m.msg, kTime, &kept, &read, 7);
    EXPECT_EQ(12.0f, read.lerp.pos.trBase[0]);
    m.msg.lastEntityRef = -1;
    EXPECT_EQ(1, MSG_ReadBit(&m.msg));
    EXPECT_EQ(2, MSG_ReadEntityIndex(&m.msg, 2));
    ClientState readClient;
    // 1 reports the removal.
    EXPECT_EQ(1, MSG_ReadDeltaClient(&m.msg, kTime, &client, &readClient, 2));
    EXPECT_EQ(0, MSG_ReadBit(&m.msg));
    EXPECT_EQ(0, m.msg.overflowed);
}

// The writer tries every field and rolls back to behind the last changed
// one: the message is then what writing only up to that field gives, and an
// unchanged entity leaves it exactly as it was.
TEST_F(DeltaRecordTest, TrailingUnchangedFieldsAndUnchangedEntitiesLeaveNoTrace)
{
    int count;
    const NetField *fields = MSG_GetEntityFieldTable(ET_GENERAL, &count);
    EntityState old = {};
    old.number = 100;
    old.lerp.pos.trBase[0] = 50.0f;
    old.lerp.pos.trBase[1] = 60.0f;
    EntityState moved = old;
    moved.lerp.pos.trBase[1] = 70.0f;   // row 4
    // The bytes and bit counts below hold only while this field is row 4, so a reordered table
    // stops the test here.
    ASSERT_STREQ("lerp.pos.trBase[1]", fields[4].name);

    // Writes one entity into a fresh message and keeps the number of bits it took. A negative
    // `fieldCount` takes the ordinary path, which finds its table itself and ignores `f`.
    struct Run
    {
        deltatest::Message m;
        int bits;
        Run(const EntityState &a, const EntityState &b, int flags, int fieldCount, const NetField *f)
        {
            m.msg.lastEntityRef = -1;
            MSG_WriteBits(&m.msg, 5, 3);   // a partial bit byte before the entity
            bits = fieldCount < 0 ? MSG_WriteDeltaEntity(&m.msg, kTime, &a, &b, flags)
                                  : MSG_WriteDeltaEntityFields(&m.msg, kTime, &a, &b, flags, fieldCount, f);
        }
    };
    const Run whole(old, moved, 0, -1, fields);
    // What writing only up to the changed field gives.
    deltatest::Message upTo5;
    // The expected message is built by hand: the same three leading bits, the index, a count of 5
    // in seven bits, and rows 0 to 4.
    upTo5.msg.lastEntityRef = -1;
    MSG_WriteBits(&upTo5.msg, 5, 3);
    MSG_WriteEntityIndex(&upTo5.msg, 100, 10);
    MSG_WriteBits(&upTo5.msg, 5, 7);
    for (int i = 0; i < 5; ++i)
        MSG_WriteDeltaField(&upTo5.msg, kTime, &old, &moved, &fields[i], false);
    EXPECT_EQ(whole.m.Bytes(), upTo5.Bytes());
    // The bit position must match as well as the bytes, because whatever is written next continues
    // from it.
    EXPECT_EQ(whole.m.msg.bit, upTo5.msg.bit);
    // The index (12), the count (7), four unchanged fields and the fifth (9).
    EXPECT_EQ(12 + 7 + 4 + 9, whole.bits);
    {
        deltatest::Message m = whole.m;
        // Copying the Message copies its buffer, but the copied `data` pointer still leads to the
        // original's bytes, so it is pointed at the copy's own buffer before reading.
        m.msg.data = m.buffer.data();
        m.Rewind();
        EXPECT_EQ(5, MSG_ReadBits(&m.msg, 3));
        EXPECT_EQ(100, MSG_ReadEntityIndex(&m.msg, 10));
        EXPECT_EQ(5, MSG_ReadBits(&m.msg, 7));
    }

    const Run same(old, old, 0, -1, fields);
    EXPECT_EQ(0, same.bits);
    // What remains is the three bits written before the entity, whose value 5 is the whole
    // message.
    EXPECT_EQ(3, same.m.Bits());
    EXPECT_EQ(std::vector<uint8_t>{5}, same.m.Bytes());
    // Forced: the index and a count of 0.
    const Run forced(old, old, MSG_DELTA_FORCE, -1, fields);
    EXPECT_EQ(12 + 7, forced.bits);
}

TEST_F(DeltaRecordTest, AnAnimCommandWithoutAnOldRecordIsCodedAgainstAFullWeightSet)
{
    // The values are pinned because both ends must start from the same default: a change on one
    // side alone would alter each field that was left unsent.
    const AnimCommand *base = MSG_GetDefaultAnimCommand();
    EXPECT_EQ(3, base->cmdType);
    EXPECT_EQ(1.0f, base->weight);
    EXPECT_EQ(1.0f, base->rate);
    EXPECT_EQ(0.2f, base->time);
    EXPECT_EQ(1, base->flags);
    EXPECT_EQ(0, base->cmdTime);
    EXPECT_EQ(0, base->entNum);

    AnimCommand cmd = *base;
    // The slot is the record's number. It travels as the index, not as a field, so it does not add
    // to the field count.
    cmd.slotIndex = 40;
    cmd.cmdTime = kTime;
    deltatest::Message m;
    m.msg.lastEntityRef = -1;
    // The list bit, a full index, the removed bit, the count bit, the count
    // and the time (one bit: at the message time); nothing else differs.
    EXPECT_EQ(1 + 12 + 1 + 1 + 4 + 1, MSG_WriteDeltaAnimCmd(&m.msg, kTime, nullptr, &cmd, false));
    cmd.entNum = 9;
    deltatest::Message m2;
    m2.msg.lastEntityRef = -1;
    MSG_WriteDeltaAnimCmd(&m2.msg, kTime, nullptr, &cmd, false);
    m2.Rewind();
    ASSERT_EQ(1, MSG_ReadBit(&m2.msg));
    ASSERT_EQ(40, MSG_ReadEntityIndex(&m2.msg, 10));
    AnimCommand read;
    int count;
    const NetField *fields = MSG_GetAnimCommandFields(&count);
    MSG_ReadDeltaStruct(&m2.msg, kTime, base, &read, 40, count, fields);
    // The whole record is compared, so the slot that the reader took from its number argument must
    // be right too.
    EXPECT_EQ(0, memcmp(&cmd, &read, sizeof(cmd)));
}

TEST_F(DeltaRecordTest, DebugOutputOfTheReaders)
{
    EntityState player = {};
    player.number = 3;
    player.eType = ET_PLAYER;
    player.lerp.pos.trBase[0] = 1010.0f;
    EntityState event = {};
    event.number = 40;
    // An event is a type past ET_EVENTS, and the readers print the difference: the (28) expected
    // below.
    event.eType = ET_EVENTS + 28;
    event.eventParm = 7;
    ClientState client = {};
    client.clientIndex = 1;
    client.team = 2;

    deltatest::Message m;
    m.msg.lastEntityRef = -1;
    MSG_WriteDeltaEntity(&m.msg, kTime, nullptr, &player, MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | MSG_SOURCE_NULL);
    MSG_WriteDeltaEntity(&m.msg, kTime, nullptr, &event, MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | MSG_SOURCE_BASELINE);
    MSG_WriteDeltaEntity(&m.msg, kTime, &event, nullptr, 0);
    m.msg.lastEntityRef = -1;
    MSG_WriteDeltaClient(&m.msg, kTime, nullptr, &client, false);

    Dvar_SetBoolByName("msg_dumpEnts", true);
    Dvar_SetIntByName("cl_shownet", 3);
    // The message was written outside the capture, so this text comes from the readers alone. They
    // must follow the writing order: two entities, a removal, then the client.
    const std::string out = deltatest::Captured(
        [&]
        {
            m.Rewind();
            EntityState read;
            for (int k = 0; k < 2; ++k)
            {
                const int n = MSG_ReadEntityIndex(&m.msg, 10);
                MSG_ReadEntityDeltaSource(&m.msg);
                MSG_ReadDeltaEntity(&m.msg, kTime, nullptr, &read, n);
            }
            // The removed entity has no fields, so no MSG_ReadDeltaEntity call follows its source.
            MSG_ReadEntityIndex(&m.msg, 10);
            MSG_ReadEntityDeltaSource(&m.msg);
            m.msg.lastEntityRef = -1;
            ClientState readClient;
            MSG_ReadBit(&m.msg);
            const int n = MSG_ReadEntityIndex(&m.msg, 2);
            MSG_ReadDeltaClient(&m.msg, kTime, nullptr, &readClient, n);
        });
    // Each line is searched for from its colon on, which leaves the text in front of it unpinned.
    EXPECT_NE(std::string::npos, out.find(":  nullstate: 3\n")) << out;
    EXPECT_NE(std::string::npos, out.find(":  baseline: 40\n")) << out;
    EXPECT_NE(std::string::npos, out.find(": #3   eType:1 lerp.pos.trBase[0]:1010.000000 \n")) << out;
    EXPECT_NE(std::string::npos, out.find("  3: changed ent, eType Player\n")) << out;
    EXPECT_NE(std::string::npos, out.find(" 40: changed ent, eType Event EV_")) << out;
    EXPECT_NE(std::string::npos, out.find(" (28)\n")) << out;
    EXPECT_NE(std::string::npos, out.find(": #40  remove\n")) << out;
    EXPECT_NE(std::string::npos, out.find(": #1   team:2 \n")) << out;

    const std::string written = deltatest::Captured(
        [&]
        {
            deltatest::Message w;
            MSG_WriteDeltaEntity(&w.msg, kTime, &event, nullptr, 0);
        });
    // A fresh message starts at position 0, so here the whole line can be compared, prefix
    // included.
    EXPECT_EQ("W|  0: #40  remove\n", written);

    // Off, nothing prints.
    Dvar_SetBoolByName("msg_dumpEnts", false);
    // Level 1 rather than 0: the setting is still on, yet too low for the readers' entity lines.
    Dvar_SetIntByName("cl_shownet", 1);
    const std::string quiet = deltatest::Captured(
        [&]
        {
            m.Rewind();
            EntityState read;
            const int n = MSG_ReadEntityIndex(&m.msg, 10);
            MSG_ReadEntityDeltaSource(&m.msg);
            MSG_ReadDeltaEntity(&m.msg, kTime, nullptr, &read, n);
        });
    EXPECT_EQ("", quiet);
}

// What a peer sends is checked before it is used: each of these marks the
// message and leaves the record whole.
TEST_F(DeltaRecordTest, CountsAndIndexesNoRecordHasAreRefused)
{
    // The two steps are plain function pointers, so their lambdas can not capture anything. That
    // is why the old records below are static.
    struct Case
    {
        const char *what;
        void (*write)(Msg *msg);
        int (*read)(Msg *msg);   // 1 when the record stayed what it was
    };
    static ClientState oldClient;
    static HudElem oldHud[MSG_HUD_ELEM_COUNT];
    static EntityState oldEntity;
    // Statics outlive a run of the test, so they are filled again each time it starts.
    oldClient = {};
    oldClient.team = 1;
    memset(oldHud, 0, sizeof(oldHud));
    oldHud[0].type = 1;
    oldHud[0].x = 5.0f;
    oldEntity = {};
    oldEntity.eType = ET_FX;
    oldEntity.time2 = 99;
    const Case cases[] = {
        {"client count 40 of 36",
         [](Msg *msg)
         {
             // Not removed, changed, then a field count of 40. Six bits hold up to 63, so a count
             // beyond the 36 rows can arrive and has to be checked.
             MSG_WriteBit0(msg);
             MSG_WriteBit1(msg);
             MSG_WriteBits(msg, 40, 6);
         },
         [](Msg *msg)
         {
             ClientState read;
             MSG_ReadDeltaClient(msg, kTime, &oldClient, &read, 2);
             // A refused record still gets its number, 2, and keeps the old team.
             return read.team == 1 && read.clientIndex == 2 ? 1 : 0;
         }},
        {"hud element 31",
         [](Msg *msg)
         {
             MSG_WriteBits(msg, 1, 5);
             MSG_WriteBit1(msg);
             // Five bits can name element 31, which the array does not have; using it unchecked
             // would write past `read`.
             MSG_WriteBits(msg, 31, 5);
             MSG_WriteBits(msg, 3, 6);
         },
         [](Msg *msg)
         {
             HudElem read[MSG_HUD_ELEM_COUNT];
             MSG_ReadDeltaHudElem(msg, kTime, oldHud, read);
             return memcmp(read, oldHud, sizeof(read)) == 0 ? 1 : 0;
         }},
        {"hud field 40",
         [](Msg *msg)
         {
             MSG_WriteBits(msg, 1, 5);
             MSG_WriteBit1(msg);
             MSG_WriteBits(msg, 0, 5);
             // The table's 40 rows are numbered 0 to 39, so 40 is the first value past the end.
             MSG_WriteBits(msg, 40, 6);
         },
         [](Msg *msg)
         {
             HudElem read[MSG_HUD_ELEM_COUNT];
             MSG_ReadDeltaHudElem(msg, kTime, oldHud, read);
             return memcmp(read, oldHud, sizeof(read)) == 0 ? 1 : 0;
         }},
        {"entity count 68 of the FX table's 67",
         [](Msg *msg)
         {
             // The limit depends on the type, as the tables differ in length: 68 rows would suit a
             // type 2 entity but not this one. The type's own bit follows the count, and the old
             // record keeps it at ET_FX.
             MSG_WriteBits(msg, 68, 7);
             MSG_WriteBit0(msg);   // eType unchanged
         },
         [](Msg *msg)
         {
             EntityState read;
             MSG_ReadDeltaEntity(msg, kTime, &oldEntity, &read, 9);
             return read.eType == ET_FX && read.time2 == 99 && read.number == 9 ? 1 : 0;
         }},
        {"cache index 0", [](Msg *msg) { MSG_WriteBits(msg, 0, 10); },
         [](Msg *msg) { return MSG_ReadEntityDeltaBase(msg, MSG_SOURCE_CACHE, 30) == -1 ? 1 : 0; }},
        {"cache index past the cache", [](Msg *msg) { MSG_WriteBits(msg, 31, 10); },
         [](Msg *msg) { return MSG_ReadEntityDeltaBase(msg, MSG_SOURCE_CACHE, 30) == -1 ? 1 : 0; }},
        {"base entity outside the frame", [](Msg *msg) { MSG_WriteBits(msg, 600, 10); },
         [](Msg *msg) { return MSG_ReadEntityDeltaBase(msg, MSG_SOURCE_OTHER, 600) == -1 ? 1 : 0; }},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a new message, so an overflow mark left by one can not make the next one
        // pass.
        deltatest::Message m;
        c.write(&m.msg);
        m.Rewind();
        EXPECT_EQ(1, c.read(&m.msg));
        EXPECT_EQ(1, m.msg.overflowed);
    }
    // The last entries that do fit.
    deltatest::Message m;
    // The two limits differ: a cache index runs from 1 to 30 inclusive, so 30 is accepted and 0
    // and 31 were refused, while a base entity must be below 600, so 599 is the last.
    MSG_WriteBits(&m.msg, 30, 10);
    MSG_WriteBits(&m.msg, 599, 10);
    m.Rewind();
    EXPECT_EQ(30, MSG_ReadEntityDeltaBase(&m.msg, MSG_SOURCE_CACHE, 30));
    EXPECT_EQ(599, MSG_ReadEntityDeltaBase(&m.msg, MSG_SOURCE_OTHER, 600));
    EXPECT_EQ(0, m.msg.overflowed);
}
}   // namespace
