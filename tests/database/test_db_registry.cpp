// Asset types and the asset hash: names and buckets, lookups with default
// copies, the pool and entry-pool limits, and the missing-asset reports.
#include "tests/database/db_test_zone.h"

namespace
{
using namespace dbtest;

// The expected numbers are unreduced hashes compared with buckets, so they hold only while the
// table has more than 8871 buckets. The comparison cases below then check which names count as one
// asset.
TEST(AssetHash, BucketsFollowTheNameRuleAndTheTypeSeedsTheHash)
{
    // Worked by hand: 6, then 6*31+'a' = 283, then 283*31+'b' = 8871.
    EXPECT_EQ(8871u, DB_HashForName(ASSET_TYPE_MATERIAL, "ab"));
    // Capitals are lowered before they enter the sum, so "AB" goes through the same 283 to 8871.
    EXPECT_EQ(8871u, DB_HashForName(ASSET_TYPE_MATERIAL, "AB"));
    // The seed is multiplied by 31 for every character, so in a two-character name a step of one
    // in the type moves the hash by 31 * 31 = 961.
    EXPECT_NE(DB_HashForName(ASSET_TYPE_MATERIAL, "ab"), DB_HashForName(ASSET_TYPE_IMAGE, "ab"));
    // One character after the seed 6 * 31 = 186: only A-Z are lowered, the
    // characters around them and bytes above 127 count as they are.
    const struct
    {
        const char *name;
        unsigned hash;
    } oneCharacter[] = {
        {"A", 186 + 'a'}, {"Z", 186 + 'z'}, {"@", 186 + '@'},  {"[", 186 + '['},
        {"`", 186 + '`'}, {"{", 186 + '{'}, {"\\", 186 + '/'}, {"\xC9", 186 + 0xC9},
    };
    // "\xC9" gives 186 + 201 = 387. Read as a signed char it would be -55 and give 131, so this
    // row holds the hash to unsigned bytes. The backslash gives 186 + 47 = 233, the value of '/'.
    for (const auto &c : oneCharacter)
        EXPECT_EQ(c.hash, DB_HashForName(ASSET_TYPE_MATERIAL, c.name)) << c.name;

    // Names compare without regard to letter case (A-Z alone); the two
    // separators share a bucket but name different assets.
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
        // False claims nothing about the buckets, since different names may land in one by chance.
        bool sameBucket;
    };
    // "menux" and "men" catch a comparison that stops at the end of the shorter name. The last
    // pair differs by 32, as 'A' and 'a' do, yet lies outside A-Z and must stay two names.
    const Case cases[] = {
        {"ui/menu.menu", "UI/Menu.MENU", true, true},
        {"ui/menu.menu", "ui\\menu.menu", false, true},
        {"mc\\wall", "MC\\WALL", true, true},
        {"ui/menu.menu", "ui/menu.menux", false, false},
        {"ui/menu.menu", "ui/menu.men", false, false},
        {"", "", true, true},
        {"a_b", "a-b", false, false},
        {"\xC9", "\xE9", false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(c.same, DB_AssetNamesMatch(c.a, c.b));
        // Asked both ways round, so the longer name of a prefix pair is tried on either side.
        EXPECT_EQ(c.same, DB_AssetNamesMatch(c.b, c.a));
        if (c.sameBucket)
        {
            EXPECT_EQ(DB_HashForName(ASSET_TYPE_MENU, c.a), DB_HashForName(ASSET_TYPE_MENU, c.b));
        }
    }
}

// Pins table rows that other tests lean on, such as the 50 string tables of the pool limit test. A
// change to a record's layout or a pool's size has to be repeated here.
TEST(AssetTypes, RecordSizesPoolsAndDefaultsOfTheTable)
{
    struct Case
    {
        XAssetType type;
        const char *name;
        // Bytes in a record with 4-byte pointers: a localize record is two of them, 8 in all.
        int size;
        // Records the type's pool holds. It can be 0 while the record has a size, as for
        // game_map_mp.
        int pool;
        // Null for a type that has no default asset.
        const char *defaultName;
    };
    const Case cases[] = {
        {ASSET_TYPE_XMODELPIECES, "xmodelpieces", 12, 64, nullptr},
        {ASSET_TYPE_PHYSCONSTRAINTS, "physconstraints", 2440, 64, "default"},
        {ASSET_TYPE_XMODEL, "xmodel", 228, 1000, "void"},
        {ASSET_TYPE_IMAGE, "image", 36, 2400, "$white"},
        {ASSET_TYPE_COL_MAP_MP, "col_map_mp", 332, 1, nullptr},
        {ASSET_TYPE_GAME_MAP_MP, "game_map_mp", 44, 0, nullptr},
        {ASSET_TYPE_UI_MAP, "ui_map", 0, 0, nullptr},
        {ASSET_TYPE_MENU, "menu", 288, 640, "default_menu"},
        {ASSET_TYPE_LOCALIZE, "localize", 8, 10240, "CGAME_UNKNOWN"},
        {ASSET_TYPE_WEAPON, "weapon", 2476, 256, "defaultweapon"},
        {ASSET_TYPE_SNDDRIVERGLOBALS, "snddriverglobals", 23556, 1, nullptr},
        {ASSET_TYPE_RAWFILE, "rawfile", 12, 1024, nullptr},
        {ASSET_TYPE_STRINGTABLE, "stringtable", 16, 50, "mp/defaultStringTable.csv"},
        {ASSET_TYPE_PACKINDEX, "packindex", 28, 16, nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, DB_GetXAssetTypeName(c.type));
        EXPECT_EQ(c.size, DB_GetXAssetTypeSize(c.type));
        EXPECT_EQ(c.pool, DB_GetXAssetPoolSize(c.type));
        if (c.defaultName)
            EXPECT_STREQ(c.defaultName, DB_GetDefaultAssetName(c.type));
        else
            EXPECT_EQ(nullptr, DB_GetDefaultAssetName(c.type));
    }
}

TEST_F(DatabaseTest, NamesDifferingInCaseAreOneAssetInSeparatorTwoAndTypesAreIndependent)
{
    // The stamps 7, 8 and 9 tell the three bricks apart, so a lookup that lands on the wrong
    // record shows up as a wrong number.
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1},
                       {ASSET_TYPE_STRINGTABLE, "mc/wall\\brick", 7},
                       {ASSET_TYPE_STRINGTABLE, "mc/wall/brick", 8},
                       {ASSET_TYPE_LOCALIZE, "mc/wall\\brick", 9}});
    Load("common", ZONE_FLAG_COMMON);
    // One bucket, two assets: each name finds its own, whatever its case.
    ASSERT_EQ(DB_HashForName(ASSET_TYPE_STRINGTABLE, "mc/wall\\brick"),
              DB_HashForName(ASSET_TYPE_STRINGTABLE, "mc/wall/brick"));
    void *viaBackslash = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "MC/Wall\\Brick").data;
    void *viaSlash = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "MC/Wall/Brick").data;
    EXPECT_NE(viaBackslash, viaSlash);
    EXPECT_EQ(7u, RecordStamp(ASSET_TYPE_STRINGTABLE, viaBackslash));
    EXPECT_EQ(8u, RecordStamp(ASSET_TYPE_STRINGTABLE, viaSlash));
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "mc/wall/brick"));
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "mc/wall\\brick"));
    EXPECT_EQ(9u, StampOf(ASSET_TYPE_LOCALIZE, "mc/wall\\brick"));   // its name lies at offset 4
    // The localized string has no version under the other separator.
    EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, "mc/wall/brick", false).data);
    // The default table and the two bricks. The lookups in other letter cases made no copies, and
    // the localized string of the same name counts under its own type.
    EXPECT_EQ(3, DB_ListAssetsOfType(ASSET_TYPE_STRINGTABLE, nullptr));
}

TEST_F(DatabaseTest, MissingAssetsGetOneDefaultCopyExceptRawFilesAndLocalizedStrings)
{
    // Both defaults must be loaded before the misses below, because a copy is made from the type's
    // default.
    AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 5}, {ASSET_TYPE_SOUND, "null", 6}});
    Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);

    // Emptied so that the searches below see the output of this one lookup and not that of the
    // zone load.
    g_console.clear();
    void *copy = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "no/such").data;
    ASSERT_NE(nullptr, copy);
    // The miss is reported; no wait for an asset is.
    EXPECT_NE(std::string::npos, g_console.find("Could not load stringtable \"no/such\".\n")) << g_console;
    EXPECT_EQ(std::string::npos, g_console.find("Waited")) << g_console;
    // The copy is a record of its own: it carries the default's stamp 5 but the name that was
    // asked for.
    EXPECT_NE(DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv").data, copy);
    EXPECT_EQ(5u, RecordStamp(ASSET_TYPE_STRINGTABLE, copy));
    EXPECT_STREQ("no/such", DB_GetXAssetName(ASSET_TYPE_STRINGTABLE, copy));
    // A second miss of the name, in another case, returns the first copy instead of taking another
    // record.
    EXPECT_EQ(copy, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "NO/SUCH").data);
    EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "no/such"));

    // A default sound plays nothing: its alias list is emptied.
    const char *sound = (const char *)DB_FindAssetHeader(ASSET_TYPE_SOUND, "no_sound").data;
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(0, *(const int *)(sound + 8));
    EXPECT_EQ(nullptr, *(void *const *)(sound + 4));

    for (XAssetType type : {ASSET_TYPE_RAWFILE, ASSET_TYPE_LOCALIZE})
    {
        SCOPED_TRACE(DB_GetXAssetTypeName(type));
        EXPECT_EQ(nullptr, DB_FindAssetHeader(type, "no/such").data);
        // The failed lookup leaves no entry behind, so repeated misses of these types do not use
        // up their pools.
        EXPECT_EQ(0, DB_ListAssetsOfType(type, nullptr));
    }
}

TEST_F(DatabaseTest, MissingDefaultIsADropErrorNamingBothAssets)
{
    // No zone is loaded here, so even the default is missing. A material names both assets in the
    // error, while a collision map gets a message of its own naming the bsp.
    EXPECT_EQ("Could not load default asset '$default' for asset type 'material'.\nTried to load asset 'wall'.",
              DropErrorOf([] { DB_FindAssetHeader(ASSET_TYPE_MATERIAL, "wall"); }));
    EXPECT_EQ("Couldn't find the bsp for this map.  Please build the fast file associated with maps/x.d3dbsp and "
              "try again.",
              DropErrorOf([] { DB_FindAssetHeader(ASSET_TYPE_COL_MAP_SP, "maps/x.d3dbsp"); }));
    // The lock was released before the error: a lookup still works.
    EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "x.cfg").data);
}

TEST_F(DatabaseTest, ThePoolLimitListsEveryNameThenDrops)
{
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1}});
    Load("common", ZONE_FLAG_COMMON);
    // The default already holds one of the 50 records, so the 49 copies t1 to t49 fill the pool
    // exactly and the next miss is the one that fails.
    for (int i = 1; i < 50; ++i)
        ASSERT_NE(nullptr, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, ("t" + std::to_string(i)).c_str()).data);
    g_console.clear();
    EXPECT_EQ("Exceeded limit of 50 'stringtable' assets.\n",
              DropErrorOf([] { DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "one_too_many"); }));
    size_t limit = g_console.find("Exceeded limit of 50 'stringtable' assets.\n");
    ASSERT_NE(std::string::npos, limit);
    std::string listing = g_console.substr(limit);
    // The newline on both sides keeps "t1" from being satisfied by "t10" or "t19".
    for (const char *name : {"\nmp/defaultStringTable.csv\n", "\nt1\n", "\nt49\n"})
        EXPECT_NE(std::string::npos, listing.find(name)) << name;
    EXPECT_EQ(std::string::npos, listing.find("one_too_many\n"));
    // The refused lookup neither added an entry nor took one away.
    EXPECT_EQ(50, DB_ListAssetsOfType(ASSET_TYPE_STRINGTABLE, nullptr));
}

TEST_F(DatabaseTest, TheEntryPoolLimitIsADropError)
{
    // The pools together hold more records than the entry pool has slots.
    const XAssetType types[] = {ASSET_TYPE_SOUND, ASSET_TYPE_XANIM, ASSET_TYPE_TECHSET, ASSET_TYPE_IMAGE,
                                ASSET_TYPE_MATERIAL, ASSET_TYPE_LOADED_SOUND, ASSET_TYPE_XMODEL, ASSET_TYPE_MENU,
                                ASSET_TYPE_FX, ASSET_TYPE_WEAPON, ASSET_TYPE_PHYSPRESET, ASSET_TYPE_PHYSCONSTRAINTS,
                                ASSET_TYPE_MENUFILE, ASSET_TYPE_STRINGTABLE, ASSET_TYPE_LIGHTDEF, ASSET_TYPE_FONT};
    std::vector<TestAsset> defaults;
    // One default for each type lets every miss below make a copy. Without it the loop would end
    // in the missing-default error instead.
    for (XAssetType type : types)
        defaults.push_back({type, DB_GetDefaultAssetName(type), 1});
    AddZone("code_post_gfx", defaults);
    Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);

    std::string error = DropErrorOf([&] {
        for (XAssetType type : types)
        {
            // Starts at 1 because the default holds one record. No type's own pool can then
            // overflow, which leaves the entry pool as the limit that is reached.
            for (int i = 1; i < DB_GetXAssetPoolSize(type); ++i)
                DB_FindAssetHeader(type, ("e" + std::to_string(i)).c_str());
        }
    });
    EXPECT_EQ("Could not allocate asset - increase XASSET_ENTRY_POOL_SIZE", error);
    int total = 0;
    for (XAssetType type : types)
        total += DB_ListAssetsOfType(type, nullptr);
    // One less than the pool's size, since slot 0 is not handed out: the first entry allocated has
    // index 1.
    EXPECT_EQ(XASSET_ENTRY_POOL_SIZE - 1, total);
}

TEST_F(DatabaseTest, MissingAssetsAreLoggedInDeveloperModeButNotEveryType)
{
    AddZone("common", {{ASSET_TYPE_WEAPON, "defaultweapon", 1},
                       {ASSET_TYPE_MATERIAL, "$default", 1},
                       {ASSET_TYPE_SOUND, "null", 1},
                       {ASSET_TYPE_MENU, "default_menu", 1}});
    Load("common", ZONE_FLAG_COMMON);
    fstest::SetDvar("developer", "1");
    DB_FindAssetHeader(ASSET_TYPE_WEAPON, "ak");
    DB_FindAssetHeader(ASSET_TYPE_SOUND, "bang");
    DB_FindAssetHeader(ASSET_TYPE_MENU, "pause");
    DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, "MENU_X");
    DB_FindAssetHeader(ASSET_TYPE_MATERIAL, "mtl_a");
    DB_FindAssetHeader(ASSET_TYPE_MATERIAL, "mtl_b", false, -1);   // not reported
    fstest::SetDvar("developer", "0");
    DB_FindAssetHeader(ASSET_TYPE_MATERIAL, "mtl_c");
    std::string log = ReadWrittenText("missingasset.csv");
    // The two lines must be adjacent. The sound, the menu and the localized string were looked up
    // between them, so this also shows that those wrote nothing. The weapon's name is logged with
    // "sp/" before it.
    EXPECT_NE(std::string::npos, log.find("weapon,sp/ak\nmaterial,mtl_a\n")) << log;
    for (const char *absent : {"bang", "pause", "MENU_X", "mtl_b", "mtl_c"})
        EXPECT_EQ(std::string::npos, log.find(absent)) << absent;
}

TEST_F(DatabaseTest, MissingAssetReportsFollowTheirTypeRules)
{
    struct Case
    {
        XAssetType type;
        const char *name;
        // Milliseconds spent waiting. The sound rows show that a long wait is reported even for a
        // type whose plain miss is silent.
        int waited;
        bool locWarnings;
        const char *expected;   // null: nothing printed
    };
    const Case cases[] = {
        {ASSET_TYPE_MATERIAL, "m", 0, false, "Could not load material \"m\".\n"},
        {ASSET_TYPE_MATERIAL, "m", 250, false, "Waited 250 msec for missing asset \"m\".\n"},
        {ASSET_TYPE_SOUND, "s", 0, false, nullptr},
        {ASSET_TYPE_SOUND, "s", 101, false, "Waited 101 msec for missing asset \"s\".\n"},
        {ASSET_TYPE_RAWFILE, "a.cfg", 0, false, nullptr},
        {ASSET_TYPE_RAWFILE, "a.gsc", 0, false, "Could not load rawfile \"a.gsc\".\n"},
        {ASSET_TYPE_LOCALIZE, "K", 0, false, nullptr},
        {ASSET_TYPE_LOCALIZE, "K", 0, true, "Could not load localize \"K\".\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(DB_GetXAssetTypeName(c.type)) + " " + std::to_string(c.waited));
        // Set for every row, so that no row inherits the value of the one before.
        fstest::SetDvar("loc_warnings", c.locWarnings ? "1" : "0");
        // Rows that expect silence compare the whole console with "", so text left by an earlier
        // row would fail them.
        g_console.clear();
        DB_ReportMissingAsset(c.type, c.name, c.waited);
        if (c.expected)
            EXPECT_NE(std::string::npos, g_console.find(c.expected)) << g_console;
        else
            EXPECT_EQ("", g_console);
    }
    fstest::SetDvar("loc_warnings", "0");
}
} // namespace

namespace
{
// Records come in index order, a freed one first, as from a free list linked
// over the whole pool in index order; after the pools are set up again the
// first record comes back cleared, and the one record of a map type is free
// again whatever the slots held before.
TEST_F(DatabaseTest, RecordsAndEntriesComeInIndexOrderAndFreedOnesFirst)
{
    // Held over all the direct pool calls below and released at the end of the test.
    DB_LockWrite();
    DB_InitPools();
    char *a = (char *)DB_AllocAssetHeader(ASSET_TYPE_MATERIAL);
    char *b = (char *)DB_AllocAssetHeader(ASSET_TYPE_MATERIAL);
    char *c = (char *)DB_AllocAssetHeader(ASSET_TYPE_MATERIAL);
    // 112 is the size of a material record, so neighbours in the pool are that far apart.
    EXPECT_EQ(112, b - a);
    EXPECT_EQ(112, c - b);
    // Dirties the first record, so that the zeros found after the pools are set up again must come
    // from the clearing.
    memset(a, 0x5A, 112);
    // Freed from the middle: the next allocation returns b, and the one after it goes on behind c.
    DB_FreeAssetHeader(ASSET_TYPE_MATERIAL, b);
    EXPECT_EQ(b, DB_AllocAssetHeader(ASSET_TYPE_MATERIAL));
    EXPECT_EQ(c + 112, DB_AllocAssetHeader(ASSET_TYPE_MATERIAL));

    XAssetEntry *first = DB_AllocAssetEntry(ASSET_TYPE_RAWFILE, 1);
    XAssetEntry *second = DB_AllocAssetEntry(ASSET_TYPE_RAWFILE, 1);
    XAssetEntry *third = DB_AllocAssetEntry(ASSET_TYPE_RAWFILE, 1);
    EXPECT_EQ(1, DB_EntryIndex(first));
    EXPECT_EQ(2, DB_EntryIndex(second));
    DB_FreeAssetEntry(second);
    EXPECT_EQ(2, DB_EntryIndex(DB_AllocAssetEntry(ASSET_TYPE_RAWFILE, 1)));
    // With index 2 reused, the next entry follows the third: index 4.
    EXPECT_EQ(DB_EntryIndex(third) + 1, DB_EntryIndex(DB_AllocAssetEntry(ASSET_TYPE_RAWFILE, 1)));
    XAssetEntry *map = DB_AllocAssetEntry(ASSET_TYPE_COM_MAP, 1);
    ASSERT_NE(nullptr, map->header.data);

    // Nothing allocated above is freed first, so the set-up alone has to make every record and
    // entry available again.
    DB_InitPools();
    char *again = (char *)DB_AllocAssetHeader(ASSET_TYPE_MATERIAL);
    EXPECT_EQ(a, again);
    EXPECT_EQ(std::string(112, '\0'), std::string(again, 112));
    EXPECT_EQ(1, DB_EntryIndex(DB_AllocAssetEntry(ASSET_TYPE_RAWFILE, 1)));
    EXPECT_EQ(map->header.data, DB_AllocAssetEntry(ASSET_TYPE_COM_MAP, 1)->header.data);
    // Drops this test's allocations, so the pools are left as freshly set up.
    DB_InitPools();
    DB_UnlockWrite();
}
} // namespace
