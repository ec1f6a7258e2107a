// Script string table: interning and finding, chain placement and
// move-to-front, reference counts and user flags, freeing from two engine
// threads at once, the limits (table full, lower-case length, file names)
// and the derived interning helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/core.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_CLIENT;

unsigned EntryState(const ScrStringHashEntry &e)
{
    return e.statusNext & SCR_HASH_STATE_MASK;
}

unsigned EntryNext(const ScrStringHashEntry &e)
{
    return e.statusNext & SCR_HASH_NEXT_MASK;
}

int StringsInUse(int inst)
{
    const ScrStringTable *table = Scr_GetStringTable(inst);
    int count = 0;
    for (int i = 1; i < SCR_STRING_HASH_SIZE; ++i)
        count += EntryState(table->entries[i]) != SCR_HASH_STATE_FREE;
    return count;
}

// The free list is circular and doubly linked through entry 0; each chain is
// circular through its head; every entry is in exactly one of them; every
// string sits in the chain of its own bucket and carries its length byte.
::testing::AssertionResult TableIsConsistent(int inst)
{
    const ScrStringHashEntry *e = Scr_GetStringTable(inst)->entries;
    std::vector<int> seen(SCR_STRING_HASH_SIZE, 0);
    if (EntryState(e[0]) != SCR_HASH_STATE_FREE)
        return ::testing::AssertionFailure() << "entry 0 is not free";
    unsigned prev = 0;
    int steps = 0;
    for (unsigned cur = EntryNext(e[0]); cur != 0; prev = cur, cur = EntryNext(e[cur]))
    {
        if (++steps >= SCR_STRING_HASH_SIZE || seen[cur]++)
            return ::testing::AssertionFailure() << "free list loops at " << cur;
        if (EntryState(e[cur]) != SCR_HASH_STATE_FREE)
            return ::testing::AssertionFailure() << "entry " << cur << " on the free list is in use";
        if (e[cur].value != prev)
            return ::testing::AssertionFailure() << "entry " << cur << " has a wrong previous link";
    }
    if (e[0].value != prev)
        return ::testing::AssertionFailure() << "entry 0 has a wrong previous link";
    for (unsigned b = 1; b < SCR_STRING_HASH_SIZE; ++b)
    {
        if (EntryState(e[b]) != SCR_HASH_STATE_HEAD)
            continue;
        unsigned x = b;
        steps = 0;
        do
        {
            if (++steps >= SCR_STRING_HASH_SIZE || seen[x]++)
                return ::testing::AssertionFailure() << "chain " << b << " loops at " << x;
            if (x != b && EntryState(e[x]) != SCR_HASH_STATE_MOVABLE)
                return ::testing::AssertionFailure() << "member " << x << " of chain " << b << " has state "
                                                     << EntryState(e[x]);
            ScrStringId id = (ScrStringId)e[x].value;
            if (!id)
                return ::testing::AssertionFailure() << "entry " << x << " holds no string";
            const char *text = Scr_StringFromId(id, inst);
            int length = (int)strlen(text) + 1;
            if (Scr_HashString(length, text) != b)
                return ::testing::AssertionFailure() << "\"" << text << "\" is in chain " << b;
            if ((Scr_GetRefString(id, inst)->data >> 24) != ((unsigned)length & 0xFF))
                return ::testing::AssertionFailure() << "\"" << text << "\" has a wrong length byte";
            if (Scr_GetStringLength(id, inst) != length - 1)
                return ::testing::AssertionFailure() << "\"" << text << "\" recovers a wrong length";
            x = EntryNext(e[x]);
        } while (x != b);
    }
    for (int i = 1; i < SCR_STRING_HASH_SIZE; ++i)
        if (seen[i] != 1)
            return ::testing::AssertionFailure() << "entry " << i << " is in " << seen[i] << " lists";
    return ::testing::AssertionSuccess();
}

// Every block went back and merged: the arena's start-up layout.
::testing::AssertionResult ArenaIsEmpty(int inst)
{
    const MemoryTree *tree = MT_GetTree(inst);
    for (int k = 0; k < MT_NODE_BITS; ++k)
    {
        unsigned node = tree->heads[k];
        if (node != 1u << k || tree->nodes[node].link[MT_LEFT] || tree->nodes[node].link[MT_RIGHT])
            return ::testing::AssertionFailure() << "class " << k << " is not back to one block";
    }
    return ::testing::AssertionSuccess();
}

// A text of the given bucket, made from the prefix and a counter.
std::string TextOfBucket(unsigned bucket, const char *prefix)
{
    char text[64];
    for (int n = 0;; ++n)
    {
        snprintf(text, sizeof(text), "%s%d", prefix, n);
        if (Scr_HashString((int)strlen(text) + 1, text) == bucket)
            return text;
    }
}

class StringTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        Scr_InitStrings(SCRIPTINSTANCE_CLIENT);
    }
    const ScrStringHashEntry *Entries(int inst = kInst) { return Scr_GetStringTable(inst)->entries; }
};

TEST_F(StringTableTest, InternsEachTextOnceAndCountsItsReferences)
{
    EXPECT_EQ(nullptr, Scr_StringFromId(0, kInst));
    ScrStringId empty = Scr_InternString("", kInst, 0);
    EXPECT_NE(0, empty);
    EXPECT_STREQ("", Scr_StringFromId(empty, kInst));
    EXPECT_EQ(0, Scr_GetStringLength(empty, kInst));

    ScrStringId a = Scr_InternString("origin", kInst, 0);
    ScrStringId b = Scr_InternStringOfLength(kInst, "origin", 0, 7);
    EXPECT_EQ(a, b);
    EXPECT_STREQ("origin", Scr_StringFromId(a, kInst));
    EXPECT_EQ(6, Scr_GetStringLength(a, kInst));
    EXPECT_EQ(2u, Scr_GetStringRefCount(a, kInst));
    EXPECT_EQ(0u, Scr_GetStringUsers(a, kInst));
    EXPECT_EQ(a, Scr_FindString("origin", kInst));
    EXPECT_EQ(2u, Scr_GetStringRefCount(a, kInst)) << "a lookup adds no reference";
    EXPECT_EQ(0, Scr_FindString("Origin", kInst)) << "strings keep their case";

    // Each instance has its own table.
    EXPECT_EQ(0, Scr_FindString("origin", SCRIPTINSTANCE_SERVER));

    Scr_ReleaseString(a, kInst);
    EXPECT_EQ(a, Scr_FindString("origin", kInst));
    Scr_ReleaseString(a, kInst);
    EXPECT_EQ(0, Scr_FindString("origin", kInst));
    Scr_ReleaseString(empty, kInst);
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, UserFlagsOwnOneReferenceUntilTheirUserLetsGo)
{
    ScrStringId id = Scr_InternString("angles", kInst, 0);
    EXPECT_EQ(id, Scr_InternString("angles", kInst, SCR_STRING_USER_CONST));
    EXPECT_EQ(id, Scr_InternConstString("angles", kInst));
    EXPECT_EQ(2u, Scr_GetStringRefCount(id, kInst));
    EXPECT_EQ((unsigned)SCR_STRING_USER_CONST, Scr_GetStringUsers(id, kInst));

    // A new string starts with exactly the given flags and count 1.
    ScrStringId held = Scr_InternString("only_const", kInst, SCR_STRING_USER_CONST | SCR_STRING_USER_LOADING);
    EXPECT_EQ(1u, Scr_GetStringRefCount(held, kInst));
    EXPECT_EQ(3u, Scr_GetStringUsers(held, kInst));

    Scr_ReleaseStringsOfUser(kInst, SCR_STRING_USER_CONST);
    EXPECT_EQ(1u, Scr_GetStringRefCount(id, kInst)) << "the caller's reference stays";
    EXPECT_EQ(0u, Scr_GetStringUsers(id, kInst));
    EXPECT_EQ(0, Scr_FindString("only_const", kInst)) << "a string only a user held is freed";
    Scr_ReleaseString(id, kInst);

    // Handing a reference over to a user.
    ScrStringId t = Scr_InternString("transfer", kInst, 0);
    Scr_TransferRefToUser(t, SCR_STRING_USER_LOADING, kInst);
    EXPECT_EQ(1u, Scr_GetStringRefCount(t, kInst));
    EXPECT_EQ((unsigned)SCR_STRING_USER_LOADING, Scr_GetStringUsers(t, kInst));
    EXPECT_EQ(t, Scr_InternString("transfer", kInst, 0));
    Scr_TransferRefToUser(t, SCR_STRING_USER_LOADING, kInst);
    EXPECT_EQ(1u, Scr_GetStringRefCount(t, kInst)) << "the user already held one: the caller's goes";
    Scr_AddStringUser(SCR_STRING_USER_CONST, Scr_GetRefString(t, kInst));
    EXPECT_EQ(2u, Scr_GetStringRefCount(t, kInst));
    EXPECT_EQ(3u, Scr_GetStringUsers(t, kInst));
    Scr_ReleaseStringsOfUser(kInst, SCR_STRING_USER_LOADING | SCR_STRING_USER_CONST);
    EXPECT_EQ(1u, Scr_GetStringRefCount(t, kInst)) << "one pass drops one reference per string";
    Scr_ReleaseString(t, kInst);

    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, ZoneUserIsMarkedOnceAndRecycledThroughTheUnloadMark)
{
    const int server = SCRIPTINSTANCE_SERVER;
    ScrStringId kept = Scr_InternString("tag_origin", server, SCR_STRING_USER_ZONE);
    ScrStringId dropped = Scr_InternString("tag_flash", server, 0);
    Scr_AddStringUserForZone(dropped);
    Scr_AddStringUserForZone(dropped);
    Scr_AddStringUserForZone(0);
    EXPECT_EQ(2u, Scr_GetStringRefCount(dropped, server));
    EXPECT_EQ((unsigned)SCR_STRING_USER_ZONE, Scr_GetStringUsers(dropped, server));
    Scr_ReleaseString(dropped, server);   // only the zone holds it now

    // Unloading: every zone mark becomes the transient mark, the remaining
    // zone marks its string again, the transient user goes.
    Scr_ShiftZoneStringUser();
    EXPECT_EQ((unsigned)SCR_STRING_USER_UNLOADING, Scr_GetStringUsers(kept, server));
    EXPECT_EQ(1u, Scr_GetStringRefCount(kept, server));
    Scr_AddStringUserForZone(kept);
    EXPECT_EQ(2u, Scr_GetStringRefCount(kept, server));
    Scr_ReleaseStringsOfUser(server, SCR_STRING_USER_UNLOADING);
    EXPECT_EQ(kept, Scr_FindString("tag_origin", server));
    EXPECT_EQ(1u, Scr_GetStringRefCount(kept, server));
    EXPECT_EQ((unsigned)SCR_STRING_USER_ZONE, Scr_GetStringUsers(kept, server));
    EXPECT_EQ(0, Scr_FindString("tag_flash", server));

    Scr_ReleaseStringsOfUser(server, SCR_STRING_USER_ZONE);
    EXPECT_EQ(0, StringsInUse(server));
    EXPECT_TRUE(ArenaIsEmpty(server));
}

TEST_F(StringTableTest, LongTextsHashByContentAndRecoverTheirOwnEnds)
{
    std::string t254(254, 'q'), t255(255, 'q');
    uint32_t h = 0;
    for (int i = 0; i <= 254; ++i)
        h = h * 31 + (uint32_t)(int)(signed char)t254.c_str()[i];
    EXPECT_EQ(h % 24999 + 1, Scr_HashString(255, t254.c_str()));
    // Texts of 256 bytes and more spread by their content, not only by
    // their length: 300-byte texts that differ in one place (anywhere) do
    // not share a chain.
    std::set<unsigned> buckets;
    for (int i = 0; i < 200; ++i)
    {
        std::string text(299, 'p');
        text[(i * 37) % 299] = (char)('A' + i % 26);
        text[(i * 101) % 299] = (char)('a' + i / 26);
        unsigned b = Scr_HashString(300, text.c_str());
        EXPECT_GE(b, 1u);
        EXPECT_LE(b, 24999u);
        buckets.insert(b);
    }
    EXPECT_GE(buckets.size(), 190u);
    // Signed characters take part as negative values.
    EXPECT_EQ((uint32_t)(-56 * 31) % 24999 + 1, Scr_HashString(2, "\xc8"));

    // 256 and 512 characters share the length byte; the longer one starts
    // with the shorter one.
    std::string t256(256, 'x'), t512 = t256 + std::string(256, 'y');
    ScrStringId s256 = Scr_InternString(t256.c_str(), kInst, 0);
    ScrStringId s512 = Scr_InternString(t512.c_str(), kInst, 0);
    ScrStringId s255 = Scr_InternString(t255.c_str(), kInst, 0);
    EXPECT_NE(s256, s512);
    EXPECT_EQ(256, Scr_GetStringLength(s256, kInst));
    EXPECT_EQ(512, Scr_GetStringLength(s512, kInst));
    EXPECT_EQ(255, Scr_GetStringLength(s255, kInst));
    EXPECT_EQ(t512, Scr_StringFromId(s512, kInst));
    EXPECT_EQ(s256, Scr_FindString(t256.c_str(), kInst));
    EXPECT_EQ(s512, Scr_FindString(t512.c_str(), kInst));
    EXPECT_EQ(0, Scr_FindString((t256 + "x").c_str(), kInst));
    // Same length, different texts: one bucket, two strings.
    std::string other512 = std::string(511, 'x') + "z";
    ScrStringId o512 = Scr_InternString(other512.c_str(), kInst, 0);
    EXPECT_NE(s512, o512);
    EXPECT_EQ(s512, Scr_FindString(t512.c_str(), kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));

    for (ScrStringId id : {s256, s512, s255, o512})
        Scr_ReleaseString(id, kInst);
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, ChainsPlaceNewStringsAtTheHeadAndMoveFoundOnesThere)
{
    const unsigned bucket = 4321;
    std::string ta = TextOfBucket(bucket, "a"), tb = TextOfBucket(bucket, "b"), tc = TextOfBucket(bucket, "c");
    ScrStringId a = Scr_InternString(ta.c_str(), kInst, 0);
    ScrStringId b = Scr_InternString(tb.c_str(), kInst, 0);
    ScrStringId c = Scr_InternString(tc.c_str(), kInst, 0);
    const ScrStringHashEntry *e = Entries();
    ASSERT_EQ(SCR_HASH_STATE_HEAD, EntryState(e[bucket]));
    EXPECT_EQ(c, e[bucket].value);
    unsigned second = EntryNext(e[bucket]);
    unsigned third = EntryNext(e[second]);
    EXPECT_EQ(b, e[second].value);
    EXPECT_EQ(a, e[third].value);
    EXPECT_EQ(bucket, EntryNext(e[third]));

    // Finding the third moves it to the head, the former head right behind.
    EXPECT_EQ(a, Scr_FindString(ta.c_str(), kInst));
    EXPECT_EQ(a, e[bucket].value);
    EXPECT_EQ(c, e[EntryNext(e[bucket])].value);
    EXPECT_EQ(b, e[EntryNext(e[EntryNext(e[bucket])])].value);
    EXPECT_TRUE(TableIsConsistent(kInst));
    // Interning finds and moves the same way.
    EXPECT_EQ(b, Scr_InternString(tb.c_str(), kInst, 0));
    EXPECT_EQ(b, e[bucket].value);
    Scr_ReleaseString(b, kInst);

    // Releasing the head string leaves the other two findable.
    Scr_ReleaseString(b, kInst);
    EXPECT_EQ(0, Scr_FindString(tb.c_str(), kInst));
    EXPECT_EQ(a, Scr_FindString(ta.c_str(), kInst));
    EXPECT_EQ(c, Scr_FindString(tc.c_str(), kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    // A member in the middle, then the last one.
    Scr_ReleaseString(a, kInst);
    EXPECT_EQ(c, Scr_FindString(tc.c_str(), kInst));
    Scr_ReleaseString(c, kInst);
    EXPECT_EQ(SCR_HASH_STATE_FREE, EntryState(e[bucket]));
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, NewHeadDisplacesAnotherChainsMemberWithoutChangingIds)
{
    // The first free entry is entry 1: a member of chain 777 lands there.
    std::string ta = TextOfBucket(777, "m"), tb = TextOfBucket(777, "n"), tc = TextOfBucket(1, "h");
    ScrStringId a = Scr_InternString(ta.c_str(), kInst, 0);
    ScrStringId b = Scr_InternString(tb.c_str(), kInst, 0);
    const ScrStringHashEntry *e = Entries();
    ASSERT_EQ(SCR_HASH_STATE_MOVABLE, EntryState(e[1]));
    ASSERT_EQ(a, e[1].value);

    ScrStringId c = Scr_InternString(tc.c_str(), kInst, 0);
    EXPECT_EQ(SCR_HASH_STATE_HEAD, EntryState(e[1]));
    EXPECT_EQ(c, e[1].value);
    EXPECT_EQ(1u, EntryNext(e[1]));
    EXPECT_EQ(a, Scr_FindString(ta.c_str(), kInst));
    EXPECT_EQ(b, Scr_FindString(tb.c_str(), kInst));
    EXPECT_EQ(c, Scr_FindString(tc.c_str(), kInst));
    EXPECT_STREQ(ta.c_str(), Scr_StringFromId(a, kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));

    for (ScrStringId id : {a, b, c})
        Scr_ReleaseString(id, kInst);
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, ReleasingAUserLooksAgainAtAnEntryAMemberMovedInto)
{
    // The member sits in entry 1, already passed when the scan frees the
    // head of chain 5000 and the member moves into it.
    std::string ta = TextOfBucket(5000, "p"), tb = TextOfBucket(5000, "r");
    ScrStringId a = Scr_InternString(ta.c_str(), kInst, SCR_STRING_USER_LOADING);
    ScrStringId b = Scr_InternString(tb.c_str(), kInst, SCR_STRING_USER_LOADING);
    ASSERT_EQ(a, Entries()[1].value);
    ASSERT_EQ(b, Entries()[5000].value);
    Scr_ReleaseStringsOfUser(kInst, SCR_STRING_USER_LOADING);
    EXPECT_EQ(0, Scr_FindString(ta.c_str(), kInst));
    EXPECT_EQ(0, Scr_FindString(tb.c_str(), kInst));
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, ReplaceAndSetKeepTheSlotsReferencesRight)
{
    ScrStringId a = Scr_InternString("alpha", kInst, 0);
    uint16_t slot = 0;
    Scr_ReplaceString(kInst, a, &slot);
    EXPECT_EQ(a, slot);
    EXPECT_EQ(2u, Scr_GetStringRefCount(a, kInst));
    Scr_ReplaceString(kInst, a, &slot);
    EXPECT_EQ(2u, Scr_GetStringRefCount(a, kInst)) << "replacing an id by itself";
    Scr_ReplaceString(kInst, 0, &slot);
    EXPECT_EQ(0, slot);
    EXPECT_EQ(1u, Scr_GetStringRefCount(a, kInst));
    Scr_ReleaseString(a, kInst);

    uint16_t serverSlot = 0;
    Scr_SetStringFromText("first", &serverSlot);
    ScrStringId first = serverSlot;
    EXPECT_STREQ("first", Scr_StringFromId(first, SCRIPTINSTANCE_SERVER));
    Scr_SetStringFromText("second", &serverSlot);
    EXPECT_EQ(0, Scr_FindString("first", SCRIPTINSTANCE_SERVER));
    Scr_ReleaseString(serverSlot, SCRIPTINSTANCE_SERVER);
    EXPECT_EQ(0, StringsInUse(SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(0, StringsInUse(kInst));
}

TEST_F(StringTableTest, LowercaseFormsAndTheirLengthLimit)
{
    ScrStringId lower = Scr_InternString("mixedcase", kInst, 0);
    EXPECT_EQ(lower, Scr_FindLowercaseString("MiXeDcAsE", kInst));
    EXPECT_EQ(lower, Scr_InternLowercaseStringOfLength(kInst, "MIXEDCASE", 0, 10));
    EXPECT_EQ(2u, Scr_GetStringRefCount(lower, kInst));

    ScrStringId mixed = Scr_InternString("MixedCase", kInst, 0);
    EXPECT_EQ(lower, Scr_LowercaseStringId(kInst, mixed, 0));
    EXPECT_EQ(0, Scr_FindString("MixedCase", kInst)) << "the given id's reference went";
    EXPECT_EQ(3u, Scr_GetStringRefCount(lower, kInst));
    EXPECT_EQ(lower, Scr_LowercaseStringId(kInst, lower, 0));
    EXPECT_EQ(3u, Scr_GetStringRefCount(lower, kInst));

    ScrStringId server = Scr_InternLowercaseString("Server_Name");
    EXPECT_STREQ("server_name", Scr_StringFromId(server, SCRIPTINSTANCE_SERVER));

    // 8,192 bytes with the zero pass; one more does not.
    std::string fits(8191, 'A'), tooLong(8192, 'A');
    ScrStringId big = Scr_InternLowercaseStringOfLength(kInst, fits.c_str(), 0, 8192);
    EXPECT_EQ(std::string(8191, 'a'), Scr_StringFromId(big, kInst));
    EXPECT_EQ(0, Scr_FindLowercaseString(tooLong.c_str(), kInst));
    ScrStringId upper = Scr_InternString(tooLong.c_str(), kInst, 0);
    EXPECT_EQ(upper, Scr_LowercaseStringId(kInst, upper, 0)) << "too long: the same id, nothing released";
    EXPECT_EQ(1u, Scr_GetStringRefCount(upper, kInst));
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_InternLowercaseStringOfLength(kInst, tooLong.c_str(), 0, 8193);
        ADD_FAILURE() << "no error raised";
    }
    else
    {
        EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
        // The message is cut at the error buffer's size.
        std::string message = Com_GetErrorMessage();
        std::string expected = "max string length exceeded: \"" + tooLong.substr(0, 64);
        EXPECT_EQ(expected, message.substr(0, expected.size()));
    }
}

TEST_F(StringTableTest, NumbersAndVectorsInternTheirPrintedForms)
{
    Vec3 v = {1.0f, 2.5f, -3.0f};
    struct Case
    {
        ScrStringId id;
        const char *text;
    } cases[] = {
        {Scr_InternIntString(-42, kInst), "-42"},
        {Scr_InternFloatString(0.5f, kInst), "0.5"},
        {Scr_InternFloatString(1e20f, kInst), "1e+20"},
        {Scr_InternVectorString(v, kInst), "(1, 2.5, -3)"},
    };
    for (const Case &c : cases)
    {
        EXPECT_STREQ(c.text, Scr_StringFromId(c.id, kInst));
        EXPECT_EQ(1u, Scr_GetStringRefCount(c.id, kInst));
    }
    // Ints are written without the formatter: the edges of its output.
    for (int value : {0, 9, 10, -9, -10, 1000000000, INT32_MAX, INT32_MIN, INT32_MIN + 1})
    {
        char expected[32];
        snprintf(expected, sizeof(expected), "%i", value);
        char text[SCR_INT_TEXT_SIZE];
        EXPECT_EQ((int)strlen(expected), Scr_IntToText(value, text));
        EXPECT_STREQ(expected, text);
        EXPECT_STREQ(expected, Scr_StringFromId(Scr_InternIntString(value, kInst), kInst));
    }
    EXPECT_TRUE(TableIsConsistent(kInst));
}

// Texts of one bucket are told apart by their bytes, wherever they differ:
// raising one character by 1 and lowering the next by 31 keeps the hash.
TEST_F(StringTableTest, TextsOfOneHashDifferingAnywhereAreDistinct)
{
    std::vector<int> lengths;
    for (int n = 2; n <= 40; ++n)
        lengths.push_back(n);
    for (int n : {64, 100, 200})
        lengths.push_back(n);
    for (int n : lengths)
    {
        std::string base;
        for (int i = 0; i < n; ++i)
            base += (char)('a' + i % 20);
        ScrStringId baseId = Scr_InternString(base.c_str(), kInst, 0);
        std::vector<ScrStringId> ids;
        for (int i = 0; i + 1 < n; ++i)
        {
            std::string variant = base;
            variant[i] = (char)(variant[i] + 1);
            variant[i + 1] = (char)(variant[i + 1] - 31);
            ASSERT_EQ(Scr_HashString(n + 1, base.c_str()), Scr_HashString(n + 1, variant.c_str()));
            ScrStringId id = Scr_InternString(variant.c_str(), kInst, 0);
            EXPECT_NE(baseId, id) << n << " bytes, differing at " << i;
            EXPECT_EQ(variant, Scr_StringFromId(id, kInst));
            EXPECT_EQ(baseId, Scr_FindString(base.c_str(), kInst));
            ids.push_back(id);
        }
        EXPECT_TRUE(TableIsConsistent(kInst));
        Scr_ReleaseString(baseId, kInst);
        for (ScrStringId id : ids)
            Scr_ReleaseString(id, kInst);
    }
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

// Joining on to a string whose only reference the caller gives up may reuse
// its block; a string anyone else still holds, one a user owns, one whose
// joined form needs a bigger block, or one whose joined text exists already
// must come through as if a new string were made and the old one released.
TEST_F(StringTableTest, JoiningKeepsEveryOtherHoldersText)
{
    struct Case
    {
        const char *name;
        std::string head;
        const char *tail;
        int extraRefs;        // references someone else holds on the head
        unsigned userFlags;   // a user that owns the head too
        bool joinedExists;
    } cases[] = {
        {"sole reference", "alone", "12", 0, 0, false},
        {"empty tail", "alone", "", 0, 0, false},
        {"held twice", "shared", "12", 1, 0, false},
        {"user owned", "owned", "12", 0, SCR_STRING_USER_CONST, false},
        {"next block size", std::string(19, 'q'), "1", 0, 0, false},
        {"joined exists", "again", "12", 0, 0, true},
        {"long join", std::string(250, 'l'), "0123456789", 0, 0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string whole = c.head + c.tail;
        ScrStringId existing = c.joinedExists ? Scr_InternString(whole.c_str(), kInst, 0) : 0;
        ScrStringId head = Scr_InternString(c.head.c_str(), kInst, 0);
        if (c.userFlags)
            Scr_InternString(c.head.c_str(), kInst, c.userFlags);
        for (int i = 0; i < c.extraRefs; ++i)
            Scr_AddRefToStringId(head, kInst);
        ScrStringId joined = Scr_InternConcatText(kInst, head, (int)c.head.size(), c.tail, (int)strlen(c.tail));
        EXPECT_EQ(whole, Scr_StringFromId(joined, kInst));
        EXPECT_EQ(joined, Scr_FindString(whole.c_str(), kInst));
        EXPECT_EQ(c.joinedExists ? 2u : 1u, Scr_GetStringRefCount(joined, kInst));
        if (existing)
        {
            EXPECT_EQ(existing, joined);
        }
        bool headKept = c.extraRefs || c.userFlags || !*c.tail;
        if (headKept)
        {
            EXPECT_EQ(head, Scr_FindString(c.head.c_str(), kInst));
            EXPECT_EQ(c.head, Scr_StringFromId(head, kInst));
        }
        else
        {
            EXPECT_EQ(0, Scr_FindString(c.head.c_str(), kInst));
        }
        EXPECT_TRUE(TableIsConsistent(kInst));
        Scr_ReleaseString(joined, kInst);
        if (existing)
            Scr_ReleaseString(existing, kInst);
        for (int i = 0; i < c.extraRefs; ++i)
            Scr_ReleaseString(head, kInst);
        if (c.userFlags)
            Scr_ReleaseStringsOfUser(kInst, c.userFlags);
        EXPECT_TRUE(TableIsConsistent(kInst));
        EXPECT_TRUE(ArenaIsEmpty(kInst)) << "every block went back with its own size";
    }
}

TEST_F(StringTableTest, CanonicalFilenames)
{
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"\\\\Maps\\\\MP//Test.GSC", "maps/mp/test.gsc"},
        {"animscripts/combat", "animscripts/combat"},
        {"a/", "a/"},
        {"a\\\\", "a/"},
        {"//", ""},
        {"a\x01" "b", "ab"},
        {"a\x01/b", "ab"},
        {"\xc4" "Bc", "\xc4" "bc"},
    };
    char out[SCR_MAX_FILENAME_LENGTH];
    for (const Case &c : cases)
    {
        Scr_CanonicalFilename(c.in, out);
        EXPECT_STREQ(c.out, out) << c.in;
    }
    ScrStringId id = Scr_InternCanonicalFilename(kInst, "\\Maps\\Intro");
    EXPECT_STREQ("maps/intro", Scr_StringFromId(id, kInst));

    std::string longest(1023, 'f'), tooLong(1024, 'f');
    Scr_CanonicalFilename(("//" + longest).c_str(), out);
    EXPECT_EQ(longest, out);
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        Scr_CanonicalFilename(tooLong.c_str(), out);
        ADD_FAILURE() << "no error raised";
    }
    else
    {
        EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
        EXPECT_EQ("Filename '" + tooLong + "' exceeds maximum length of 1024", Com_GetErrorMessage());
    }
}

// ---------------------------------------------------------------------------
// Limits and threads

std::atomic<int> g_lookupDone;
ScrStringId g_lookupResult;
void LookupRoutine(unsigned)
{
    g_lookupResult = Scr_FindString("s0", kInst);
    g_lookupDone = 1;
}

bool WaitForSlot(unsigned slot, DWORD timeoutMs)
{
    HANDLE handle = Sys_GetThreadHandle(slot);
    return handle && WaitForSingleObject(handle, timeoutMs) == WAIT_OBJECT_0;
}

TEST_F(StringTableTest, TheLastEntryIsTakenAndOneMoreStringFails)
{
    static std::vector<ScrStringId> ids;
    ids.clear();
    char text[16];
    volatile int i = 0;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        for (;; i = i + 1)
        {
            snprintf(text, sizeof(text), "s%x", (int)i);
            ids.push_back(Scr_InternString(text, kInst, 0));
        }
    }
    EXPECT_EQ(24999, (int)i) << "the 24,999th string is the last one";
    EXPECT_EQ(24999u, ids.size());
    EXPECT_EQ(ERR_DROP, Com_GetLastErrorCode());
    EXPECT_STREQ("\x15" "exceeded maximum number of script strings\n", Com_GetErrorMessage());
    com_errorEntered = 0;
    EXPECT_EQ(24999, StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    // Strings already there are still found.
    EXPECT_EQ(ids[0], Scr_InternString("s0", kInst, 0));
    Scr_ReleaseString(ids[0], kInst);

    // The error left the table's lock: another thread gets in.
    g_lookupDone = 0;
    ASSERT_TRUE(Sys_CreateThread(LookupRoutine, THREAD_WORKER0 + 3));
    Sys_ResumeThread(THREAD_WORKER0 + 3);
    ASSERT_TRUE(WaitForSlot(THREAD_WORKER0 + 3, 10000)) << "the table's lock is still held";
    EXPECT_EQ(1, g_lookupDone.load());
    EXPECT_EQ(ids[0], g_lookupResult);

    for (ScrStringId id : ids)
        Scr_ReleaseString(id, kInst);
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

const int kChurnNames = 48;
char g_churnNames[kChurnNames][24];
struct ChurnState
{
    unsigned seed;
    std::atomic<int> failures;
    std::atomic<int> done;
};
ChurnState g_churn[2];

// Interns, checks and releases names that the other thread works on too, so
// that one thread's release to zero meets the other's interning and freeing.
void ChurnRoutine(unsigned slot)
{
    ChurnState &state = g_churn[slot - THREAD_WORKER0];
    std::mt19937 rng(state.seed);
    for (int n = 0; n < 40000; ++n)
    {
        int j = (int)(rng() % kChurnNames);
        ScrStringId id = Scr_InternString(g_churnNames[j], kInst, 0);
        if (!id || strcmp(Scr_StringFromId(id, kInst), g_churnNames[j]))
            ++state.failures;
        if (!(rng() & 3) && Scr_FindString(g_churnNames[j], kInst) != id)
            ++state.failures;
        if (!(rng() & 7))
        {
            // A second reference, dropped right away.
            if (Scr_InternString(g_churnNames[j], kInst, 0) != id)
                ++state.failures;
            Scr_ReleaseString(id, kInst);
        }
        Scr_ReleaseString(id, kInst);
    }
    state.done = 1;
}

TEST_F(StringTableTest, TwoEngineThreadsInternAndFreeTheSameStrings)
{
    for (int j = 0; j < kChurnNames; ++j)
        snprintf(g_churnNames[j], sizeof(g_churnNames[j]), "thread_name_%d", j);
    // The main thread keeps a reference to a few of them all along.
    std::vector<ScrStringId> held;
    for (int j = 0; j < kChurnNames; j += 6)
        held.push_back(Scr_InternString(g_churnNames[j], kInst, 0));

    for (int t = 0; t < 2; ++t)
    {
        g_churn[t].seed = 11u + (unsigned)t;
        g_churn[t].failures = 0;
        g_churn[t].done = 0;
        ASSERT_TRUE(Sys_CreateThread(ChurnRoutine, THREAD_WORKER0 + t));
    }
    Sys_ResumeThread(THREAD_WORKER0);
    Sys_ResumeThread(THREAD_WORKER0 + 1);
    ASSERT_TRUE(WaitForSlot(THREAD_WORKER0, 120000));
    ASSERT_TRUE(WaitForSlot(THREAD_WORKER0 + 1, 120000));
    EXPECT_EQ(1, g_churn[0].done.load());
    EXPECT_EQ(1, g_churn[1].done.load());
    EXPECT_EQ(0, g_churn[0].failures.load());
    EXPECT_EQ(0, g_churn[1].failures.load());

    // The held strings kept their ids and counts; all others are gone.
    for (size_t k = 0; k < held.size(); ++k)
    {
        EXPECT_EQ(held[k], Scr_FindString(g_churnNames[k * 6], kInst));
        EXPECT_EQ(1u, Scr_GetStringRefCount(held[k], kInst));
    }
    EXPECT_EQ((int)held.size(), StringsInUse(kInst));
    EXPECT_TRUE(TableIsConsistent(kInst));
    for (ScrStringId id : held)
        Scr_ReleaseString(id, kInst);
    EXPECT_EQ(0, StringsInUse(kInst));
    EXPECT_TRUE(ArenaIsEmpty(kInst));
}

TEST_F(StringTableTest, QuitClearsTheOpenMarks)
{
    EXPECT_TRUE(Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER));
    Scr_ClearStringTableOpenMarks();
    EXPECT_FALSE(Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER));
    EXPECT_FALSE(Scr_IsStringTableOpen(SCRIPTINSTANCE_CLIENT));
}
} // namespace

// A count at its ceiling stays there instead of carrying into the flags;
// such a string is kept for good.
TEST_F(StringTableTest, ReferenceCountSaturatesBelowTheUserFlags)
{
    ScrStringId id = Scr_InternString("many", kInst, 0);
    for (int i = 1; i < 65536; ++i)
        Scr_InternString("many", kInst, 0);
    EXPECT_EQ(65535u, Scr_GetStringRefCount(id, kInst));
    EXPECT_EQ(0u, Scr_GetStringUsers(id, kInst)) << "no reference carried into the user flags";
    Scr_InternString("many", kInst, SCR_STRING_USER_CONST);
    EXPECT_EQ(65535u, Scr_GetStringRefCount(id, kInst));
    EXPECT_EQ((unsigned)SCR_STRING_USER_CONST, Scr_GetStringUsers(id, kInst));
    for (int i = 0; i < 70000; ++i)
        Scr_ReleaseString(id, kInst);
    EXPECT_EQ(id, Scr_FindString("many", kInst)) << "a saturated string is never freed";
    EXPECT_TRUE(TableIsConsistent(kInst));
}

namespace
{
// Death-test regexes do not cross lines: the child writes its report as one.
void ReportToStderr(const char *text)
{
    for (; *text; ++text)
        fputc(*text == '\n' ? '|' : *text, stderr);
}
} // namespace

// Interning with a user flag gives the reference to the user, once however
// often the text is interned so: callers that release it as their own
// release one they never owned. The release that finds the string gone ends
// the process naming it, before it writes into the block, which the memory
// tree has taken back: whether its first word is left zero or now holds the
// tree's links.
TEST_F(StringTableTest, ReleasingAReferenceNeverOwnedIsReportedBeforeTheTreeIsWritten)
{
    _putenv("VARNHOLD_UNATTENDED=1");
    // Two holders of a user's single reference, as two entities with one
    // notify text: the second release finds the block freed.
    EXPECT_EXIT(
        {
            ScrStringId first = Scr_InternString("sounddone", kInst, SCR_STRING_USER_CONST);
            ScrStringId second = Scr_InternString("sounddone", kInst, SCR_STRING_USER_CONST);
            if (first != second || Scr_GetStringRefCount(first, kInst) != 1)
                exit(2);
            Scr_ReleaseString(first, kInst);
            Sys_SetConsoleCapture(ReportToStderr);
            Scr_ReleaseString(second, kInst);
            exit(3);
        },
        ::testing::ExitedWithCode(1), "Scr_ReleaseString: string \\d+ of script instance 1 has no reference to release");

    // A freed string whose block merged into its free buddy's: its first
    // word is left as the last release made it, with no count.
    EXPECT_EXIT(
        {
            ScrStringId ids[3];
            for (int i = 0; i < 3; ++i)
                ids[i] = Scr_InternString(("m" + std::to_string(i)).c_str(), kInst, 0);
            if (ids[2] != ids[1] + 1 || (ids[1] & 1))
                exit(2);
            Scr_ReleaseString(ids[1], kInst);
            Scr_ReleaseString(ids[2], kInst);
            if (MT_IsFreeStart(kInst, ids[2]))
                exit(2);
            Sys_SetConsoleCapture(ReportToStderr);
            Scr_ReleaseString(ids[2], kInst);
            exit(3);
        },
        ::testing::ExitedWithCode(1), "has no reference to release");

    // A freed string whose block became a free block with a child in the
    // tree: its first word is a nonzero link, no count.
    EXPECT_EXIT(
        {
            std::vector<ScrStringId> ids;
            for (int i = 0; i < 16; ++i)
                ids.push_back(Scr_InternString(("s" + std::to_string(i)).c_str(), kInst, 0));
            // Every odd one goes while its buddy stays: free blocks of one
            // class that cannot merge, linked to each other in the tree.
            ScrStringId linked = 0;
            for (ScrStringId id : ids)
                if (id & 1)
                    Scr_ReleaseString(id, kInst);
            for (ScrStringId id : ids)
                if ((id & 1) && MT_IsFreeStart(kInst, id) && (Scr_GetRefString(id, kInst)->data & 0xFFFF))
                    linked = id;
            if (!linked)
                exit(2);
            Sys_SetConsoleCapture(ReportToStderr);
            Scr_ReleaseString(linked, kInst);
            exit(3);
        },
        ::testing::ExitedWithCode(1), "has no reference to release");
}
