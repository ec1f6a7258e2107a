// What a search of the asset hash finds while a zone loads and after: names
// that share a bucket or their whole hash, letter case and separators,
// references by name to an asset found, to one later in the same zone and to
// one in no zone, and one name given twice by a zone.
#include "tests/database/db_test_zone.h"

#include <stdio.h>

namespace
{
using namespace dbtest;

class NameSearchTest : public DatabaseTest
{
};

// Two names of one bucket whose whole hashes differ.
void FindBucketPair(std::string *a, std::string *b)
{
    char name[32];
    for (int i = 0; i < 100000; ++i)
    {
        snprintf(name, sizeof(name), "NS_BUCKET_%d", i);
        unsigned hash = DB_NameHash(ASSET_TYPE_LOCALIZE, name);
        for (int j = 0; j < i; ++j)
        {
            char other[32];
            snprintf(other, sizeof(other), "NS_BUCKET_%d", j);
            unsigned otherHash = DB_NameHash(ASSET_TYPE_LOCALIZE, other);
            if (otherHash != hash && DB_HashForName(ASSET_TYPE_LOCALIZE, other) == DB_HashForName(ASSET_TYPE_LOCALIZE, name))
            {
                *a = other;
                *b = name;
                return;
            }
        }
    }
}

TEST_F(NameSearchTest, NamesOfOneBucketOrOneHashReferencesAndRepeatsFindWhatTheyName)
{
    // "kaz" and "kb[" hash alike: 'a' * 31 + 'z' == 'b' * 31 + '['.
    ASSERT_EQ(DB_NameHash(ASSET_TYPE_LOCALIZE, "NS_kaz"), DB_NameHash(ASSET_TYPE_LOCALIZE, "NS_kb["));
    ASSERT_EQ(DB_NameHash(ASSET_TYPE_RAWFILE, "ns/dir\\file"), DB_NameHash(ASSET_TYPE_RAWFILE, "ns/dir/file"));
    std::string first, second;
    FindBucketPair(&first, &second);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(DB_HashForName(ASSET_TYPE_LOCALIZE, first.c_str()), DB_HashForName(ASSET_TYPE_LOCALIZE, second.c_str()));

    AddZone("names", {{ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN", 1},
                      {ASSET_TYPE_LOCALIZE, "NS_kaz", 10},
                      {ASSET_TYPE_LOCALIZE, ",NS_kb[", 0},      // before its asset: a default copy
                      {ASSET_TYPE_LOCALIZE, "NS_kb[", 11},
                      {ASSET_TYPE_LOCALIZE, ",ns_KAZ", 0},      // found, in another case
                      {ASSET_TYPE_LOCALIZE, first, 20},
                      {ASSET_TYPE_LOCALIZE, "," + second, 0},   // its bucket holds only another name
                      {ASSET_TYPE_LOCALIZE, second, 21},
                      {ASSET_TYPE_LOCALIZE, ",NS_NOWHERE", 0},
                      {ASSET_TYPE_LOCALIZE, "NS_DUP", 40},
                      {ASSET_TYPE_LOCALIZE, "ns_dup", 41},
                      {ASSET_TYPE_RAWFILE, "ns/dir\\file", 50},
                      {ASSET_TYPE_RAWFILE, "ns/dir/file", 51}});
    Load("names", ZONE_FLAG_UI_OR_MAP);
    ASSERT_EQ((std::vector<std::string>{"names"}), LoadedZoneNames());

    struct Case
    {
        XAssetType type;
        std::string name;
        uint32_t stamp;
        bool isDefault;
    };
    const Case cases[] = {
        {ASSET_TYPE_LOCALIZE, "NS_kaz", 10, false},
        {ASSET_TYPE_LOCALIZE, "NS_KAZ", 10, false},
        {ASSET_TYPE_LOCALIZE, "NS_kb[", 11, false},
        {ASSET_TYPE_LOCALIZE, "ns_KB[", 11, false},
        {ASSET_TYPE_LOCALIZE, first, 20, false},
        {ASSET_TYPE_LOCALIZE, second, 21, false},
        {ASSET_TYPE_LOCALIZE, "NS_NOWHERE", 1, true},   // the default's text under its own name
        {ASSET_TYPE_LOCALIZE, "NS_DUP", 41, false},     // the later version shows
        {ASSET_TYPE_RAWFILE, "ns/dir\\file", 50, false},
        {ASSET_TYPE_RAWFILE, "NS/DIR/FILE", 51, false},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.stamp, StampOf(c.type, c.name.c_str())) << c.name;
        EXPECT_EQ(c.isDefault, DB_IsDefaultAsset(c.type, c.name.c_str())) << c.name;
        void *record = DB_FindAssetHeader(c.type, c.name.c_str()).data;
        ASSERT_NE(nullptr, record) << c.name;
        EXPECT_TRUE(DB_AssetNamesMatch(DB_GetXAssetName(c.type, record), c.name.c_str())) << c.name;
    }
    // A name of a full bucket that no zone gave is not found.
    EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, "NS_kbz").data);
    // References add no entries of their own; the copy for the name of no
    // zone is one, and the repeated name one entry with an older version.
    EXPECT_EQ(7, DB_ListAssetsOfType(ASSET_TYPE_LOCALIZE, nullptr));
    EXPECT_EQ(2, DB_ListAssetsOfType(ASSET_TYPE_RAWFILE, nullptr));
}

// After the zone goes, the entries in use become default copies under their
// names and are still found by them, and a zone that brings one of them
// again replaces the copy.
TEST_F(NameSearchTest, CopiesLeftByAnUnloadAreFoundUntilAZoneBringsTheirNamesAgain)
{
    AddZone("base", {{ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN", 1}});
    AddZone("m1", {{ASSET_TYPE_LOCALIZE, "NS_kaz", 10}, {ASSET_TYPE_LOCALIZE, "NS_kb[", 11}});
    AddZone("m2", {{ASSET_TYPE_LOCALIZE, ",NS_kb[", 0}, {ASSET_TYPE_LOCALIZE, "NS_kaz", 12}});
    Load("base", ZONE_FLAG_COMMON);
    Load("m1", ZONE_FLAG_UI_OR_MAP, 0);
    EXPECT_EQ(10u, StampOf(ASSET_TYPE_LOCALIZE, "NS_kaz"));   // both now in use
    EXPECT_EQ(11u, StampOf(ASSET_TYPE_LOCALIZE, "NS_kb["));
    Load("m2", ZONE_FLAG_UI_OR_MAP, ZONE_FLAG_UI_OR_MAP);
    EXPECT_EQ((std::vector<std::string>{"base", "m2"}), LoadedZoneNames());
    EXPECT_EQ(12u, StampOf(ASSET_TYPE_LOCALIZE, "NS_kaz"));
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, "NS_kaz"));
    EXPECT_EQ(1u, StampOf(ASSET_TYPE_LOCALIZE, "NS_kb["));
    EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, "NS_kb["));
    EXPECT_EQ(3, DB_ListAssetsOfType(ASSET_TYPE_LOCALIZE, nullptr));
}
// A copy left by an unload while the string table is full keeps an empty
// name in the bucket of its old one; when the two buckets are one, a search
// for the empty name finds that copy.
TEST_F(NameSearchTest, ACopyWhoseNameTheFullStringTableRefusedIsFoundByTheEmptyName)
{
    const unsigned emptyBucket = DB_HashForName(ASSET_TYPE_STRINGTABLE, "");
    std::string held;
    for (int i = 0; held.empty() && i < 1000000; ++i)
    {
        std::string name = "maps/held_" + std::to_string(i) + ".csv";
        if (DB_HashForName(ASSET_TYPE_STRINGTABLE, name.c_str()) == emptyBucket)
            held = name;
    }
    ASSERT_FALSE(held.empty());
    AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1}});
    AddZone("m1", {{ASSET_TYPE_STRINGTABLE, held, 5}});
    AddZone("m2", {{ASSET_TYPE_STRINGTABLE, "maps/m2.csv", 4}});
    Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    Load("m1", ZONE_FLAG_UI_OR_MAP, 0x50);
    void *record = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, held.c_str()).data;
    ASSERT_NE(nullptr, record);
    // The table filled up to its last entry.
    static std::vector<ScrStringId> fill;
    fill.clear();
    DropErrorOf([] {
        for (int n = 0;; ++n)
            fill.push_back(Scr_InternString(("fill" + std::to_string(n)).c_str(), SCRIPTINSTANCE_SERVER, 0));
    });
    Load("m2", ZONE_FLAG_UI_OR_MAP, 0x50);
    EXPECT_STREQ("", DB_GetXAssetName(ASSET_TYPE_STRINGTABLE, record));
    EXPECT_EQ(record, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "").data);
    for (ScrStringId id : fill)
        Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
}
// The hash worked several characters at a time against the plain one, for
// every length around its steps and the characters that fold or border them.
TEST(NameHash, MatchesTheHashOfOneCharacterAtATime)
{
    const char pattern[] = "aZ\\b@[`{/\xC3\xFFQ9_\\Mz";
    for (int type : {0, (int)ASSET_TYPE_LOCALIZE, (int)ASSET_TYPE_RAWFILE})
    {
        for (size_t start = 0; start < 4; ++start)
        {
            for (size_t length = 0; start + length < sizeof(pattern); ++length)
            {
                std::string name(pattern + start, length);
                unsigned expected = (unsigned)type;
                for (unsigned char ch : name)
                {
                    unsigned c = ch >= 'A' && ch <= 'Z' ? ch + 32u : ch;
                    expected = expected * 31 + (c == '\\' ? '/' : c);
                }
                SCOPED_TRACE(name);
                uint32_t counted = 0xFFFFFFFFu;
                EXPECT_EQ(expected, DB_NameHashAndLength(type, name.c_str(), &counted));
                EXPECT_EQ(length, counted);
                EXPECT_EQ(expected, DB_NameHash(type, name.c_str()));
            }
        }
    }
}
} // namespace
