// Linking: overrides by zone priority in place, older versions coming back
// at unload, default copies for references and unloaded assets, menus.
#include "animation/animation.h"
#include "tests/database/db_test_zone.h"

#include "animation/animation.h"

namespace
{
using namespace dbtest;

class LinkTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1},
                                  {ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN", 1},
                                  {ASSET_TYPE_MENU, "default_menu", 1}});
        Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    }
};

TEST_F(LinkTest, APatchOverridesInPlaceAtTheSyncAndItsUnloadBringsTheOlderDataBack)
{
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, "wall", 8}});
    Load("common", ZONE_FLAG_COMMON);
    void *wall = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "wall").data;
    ASSERT_EQ(8u, RecordStamp(ASSET_TYPE_STRINGTABLE, wall));

    AddZone("patch", {{ASSET_TYPE_STRINGTABLE, "wall", 0x200}});
    XZoneRequest request = {"patch", ZONE_FLAG_PATCH, 0};
    DB_LoadZoneList(&request, 1, false);
    Sys_SyncDatabase();   // loaded, not handed over yet
    EXPECT_EQ(8u, RecordStamp(ASSET_TYPE_STRINGTABLE, wall));
    EXPECT_EQ(1, DB_GetCopyInfoCount());
    DB_SyncLoadedAssets();
    EXPECT_EQ(0x200u, RecordStamp(ASSET_TYPE_STRINGTABLE, wall));
    EXPECT_EQ(wall, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "wall").data);

    int versions = 0;
    DB_EnumAssets(ASSET_TYPE_STRINGTABLE, [](XAssetHeader, void *n) { ++*(int *)n; }, &versions, true);
    EXPECT_EQ(3, versions);   // the default, and "wall" twice

    Load(nullptr, 0, ZONE_FLAG_PATCH);
    EXPECT_EQ(8u, RecordStamp(ASSET_TYPE_STRINGTABLE, wall));
    EXPECT_EQ(wall, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "wall").data);
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "wall"));
}

// The enumeration of a type sees its entries whichever way their records
// came: none before a zone brings any, records never used, and after an
// unload the freed ones taken again.
TEST_F(LinkTest, EnumerationSeesEveryEntryOfATypeAcrossUnloadsAndReloads)
{
    auto count = [] {
        int n = 0;
        DB_EnumAssets(ASSET_TYPE_RAWFILE, [](XAssetHeader, void *p) { ++*(int *)p; }, &n, true);
        return n;
    };
    EXPECT_EQ(0, count());
    AddZone("common", {{ASSET_TYPE_RAWFILE, "a.cfg", 1}, {ASSET_TYPE_RAWFILE, "b.cfg", 2}});
    AddZone("patch", {{ASSET_TYPE_RAWFILE, "a.cfg", 3}});
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Load("common", ZONE_FLAG_COMMON);
        EXPECT_EQ(2, count());
        Load("patch", ZONE_FLAG_PATCH);
        EXPECT_EQ(3, count());      // "a.cfg" twice
        Load(nullptr, 0, ZONE_FLAG_PATCH);
        EXPECT_EQ(2, count());
        Load(nullptr, 0, ZONE_FLAG_COMMON);
        EXPECT_EQ(0, count());      // no defaults for raw files
    }
}

TEST_F(LinkTest, AWaitedLoadAppliesItsOverridesBeforeItReturns)
{
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, "wall", 8}});
    AddZone("mod", {{ASSET_TYPE_STRINGTABLE, "wall", 0x800}});
    Load("common", ZONE_FLAG_COMMON);
    void *wall = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "wall").data;
    XZoneRequest request = {"mod", ZONE_FLAG_MOD, 0};
    DB_LoadZoneList(&request, 1, true);
    EXPECT_EQ(0, DB_GetCopyInfoCount());
    EXPECT_EQ(0x800u, RecordStamp(ASSET_TYPE_STRINGTABLE, wall));
    // Later batches queue their overrides again.
    AddZone("patch", {{ASSET_TYPE_STRINGTABLE, "wall", 0x200}});
    request = {"patch", ZONE_FLAG_PATCH, 0};
    DB_LoadZoneList(&request, 1, false);
    Sys_SyncDatabase();
    EXPECT_EQ(0, DB_GetCopyInfoCount());   // lower than the mod: straight into the chain
    DB_SyncLoadedAssets();
    EXPECT_EQ(0x800u, RecordStamp(ASSET_TYPE_STRINGTABLE, wall));
}

TEST_F(LinkTest, TheHigherPriorityZoneWinsWhicheverLoadsFirst)
{
    const uint32_t orders[2][2] = {{ZONE_FLAG_LOCALIZED_COMMON, ZONE_FLAG_COMMON},
                                   {ZONE_FLAG_COMMON, ZONE_FLAG_LOCALIZED_COMMON}};
    for (const auto &order : orders)
    {
        SCOPED_TRACE(order[0]);
        AddZone("localized_common", {{ASSET_TYPE_STRINGTABLE, "both", 1}});
        AddZone("common", {{ASSET_TYPE_STRINGTABLE, "both", 8}});
        for (uint32_t flags : order)
            Load(flags == ZONE_FLAG_COMMON ? "common" : "localized_common", flags);
        EXPECT_EQ(8u, StampOf(ASSET_TYPE_STRINGTABLE, "both"));
        // The bucket holds the winner, its older version hangs below it.
        std::vector<uint32_t> stamps;
        DB_EnumAssets(ASSET_TYPE_STRINGTABLE,
                      [](XAssetHeader h, void *v) {
                          if (!strcmp(h.stringTable->name, "both"))
                              ((std::vector<uint32_t> *)v)->push_back(RecordStamp(ASSET_TYPE_STRINGTABLE, h.data));
                      },
                      &stamps, true);
        EXPECT_EQ((std::vector<uint32_t>{8, 1}), stamps);
        Load({{nullptr, 0, order[1]}, {nullptr, 0, order[0]}});   // newest first
        EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "both"));
    }
}

TEST_F(LinkTest, ReferencesAndOverridesOfTypesWithoutDefaults)
{
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, ",elsewhere", 9}, {ASSET_TYPE_RAWFILE, "a.cfg", 1}});
    AddZone("patch", {{ASSET_TYPE_RAWFILE, "a.cfg", 2}});
    Load("common", ZONE_FLAG_COMMON);
    // A reference to a name nobody provides is a default copy under it.
    EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "elsewhere"));
    EXPECT_EQ(1u, StampOf(ASSET_TYPE_STRINGTABLE, "elsewhere"));
    EXPECT_EQ(2, DB_ListAssetsOfType(ASSET_TYPE_STRINGTABLE, nullptr));   // with the default
    Load("patch", ZONE_FLAG_PATCH);
    EXPECT_EQ(2u, StampOf(ASSET_TYPE_RAWFILE, "a.cfg"));
}

TEST_F(LinkTest, AnUnloadedAssetInUseBecomesADefaultCopyAndOneUnusedGoes)
{
    AddZone("m1", {{ASSET_TYPE_STRINGTABLE, "held", 3}, {ASSET_TYPE_STRINGTABLE, "unheld", 4}});
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    void *held = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "held").data;
    ASSERT_EQ(3u, RecordStamp(ASSET_TYPE_STRINGTABLE, held));

    Load(nullptr, 0, 0x50);
    EXPECT_EQ(1u, RecordStamp(ASSET_TYPE_STRINGTABLE, held));   // a copy of the default
    EXPECT_STREQ("held", DB_GetXAssetName(ASSET_TYPE_STRINGTABLE, held));
    EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "held"));
    EXPECT_EQ(held, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "held").data);
    EXPECT_EQ(2, DB_ListAssetsOfType(ASSET_TYPE_STRINGTABLE, nullptr));   // the default and "held"

    // Loaded again, the default copy turns into the asset in the same record.
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    EXPECT_EQ(3u, RecordStamp(ASSET_TYPE_STRINGTABLE, held));
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "held"));
}

// Writes the zone to path (its folders made) and destroys it.
void WriteZoneFile(ZwZone *zone, const std::string &path)
{
    std::vector<uint8_t> file;
    std::string error;
    bool built = ZW_WriteZone(zone, &file, &error);
    ZW_DestroyZone(zone);
    ASSERT_TRUE(built) << error;
    testfiles::MakeFolders(path.substr(0, path.find_last_of('\\')));
    ASSERT_TRUE(testfiles::WriteWholeFile(path, std::string(file.begin(), file.end())));
}

// A zone of one technique set whose technique 3 is named.
void AddTechSetZone(const std::string &path, const char *techniqueName)
{
    ZwZone *zone = ZW_CreateZone();
    ZwTechSetDesc set;
    set.name = "ts";
    set.techniques[3].present = true;
    set.techniques[3].name = techniqueName;
    ZW_AddTechSet(zone, set);
    WriteZoneFile(zone, path);
}

// A zone of one animation "walk" over the bones, none of them with keys.
void AddAnimZone(const std::string &path, const std::vector<const char *> &bones)
{
    ZwZone *zone = ZW_CreateZone();
    ZwXAnimDesc anim;
    anim.name = "walk";
    anim.frameCount = 1;
    anim.boneNames = bones;
    anim.plain16[2 + XANIM_ROT_NONE] = (uint8_t)bones.size();
    anim.plain16[2 + XANIM_TRANS_NONE] = (uint8_t)bones.size();
    for (size_t i = 0; i < bones.size(); ++i)
        anim.dataByte.push_back((uint8_t)i);   // the bones the translations list
    ZW_AddXAnim(zone, anim);
    WriteZoneFile(zone, path);
}

// What an older version of an asset uses stays loaded while it waits below
// the newer one: another zone's unload keeps its script strings, and they
// are what it shows when it comes back.
TEST_F(LinkTest, AnOlderVersionKeepsItsScriptStringsThroughAnotherZonesUnload)
{
    AddAnimZone(ZonePath("common"), {"tag_origin", "j_older_only"});
    AddAnimZone(ZonePath("patch"), {"tag_origin"});
    AddZone("m1", {{ASSET_TYPE_STRINGTABLE, "wall", 3}});
    Load("common", ZONE_FLAG_COMMON);
    Load("patch", ZONE_FLAG_PATCH);
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    const XAnimParts *walk = (const XAnimParts *)DB_FindAssetHeader(ASSET_TYPE_XANIM, "walk").data;
    ASSERT_NE(nullptr, walk);
    ASSERT_EQ(1, walk->numBones);

    Load(nullptr, 0, 0x50);   // the map goes
    const char older[] = "j_older_only";
    EXPECT_NE(0u, Scr_FindStringOfLength(SCRIPTINSTANCE_SERVER, older, (int)sizeof(older)));

    Load(nullptr, 0, ZONE_FLAG_PATCH);
    ASSERT_EQ(2, walk->numBones);
    EXPECT_STREQ(older, Scr_StringFromId(walk->names[1], SCRIPTINSTANCE_SERVER));
}

// Word 8 of a technique set is the record itself, whichever zone's data it
// shows: after an override in either order and after the override goes.
TEST_F(LinkTest, ATechniqueSetPointsAtItselfThroughOverridesAndTheirUnload)
{
    auto selfOf = [](void *set) { return *(void **)((char *)set + 8); };
    auto techniqueName = [](void *set) { return **(const char ***)((char *)set + 12 + 4 * 3); };
    // The map zone's memory is at the other end of the pool, so the patch
    // can go first whichever loaded first.
    AddTechSetZone(ZonePath("m1"), "older");
    AddTechSetZone(ZonePath("patch"), "newer");
    for (bool patchFirst : {false, true})
    {
        SCOPED_TRACE(patchFirst ? "patch first" : "map first");
        if (patchFirst)
            Load("patch", ZONE_FLAG_PATCH);
        Load("m1", ZONE_FLAG_UI_OR_MAP);
        if (!patchFirst)
            Load("patch", ZONE_FLAG_PATCH);
        void *set = DB_FindAssetHeader(ASSET_TYPE_TECHSET, "ts").data;
        ASSERT_NE(nullptr, set);
        EXPECT_STREQ("newer", techniqueName(set));
        EXPECT_EQ(set, selfOf(set));

        Load(nullptr, 0, ZONE_FLAG_PATCH);
        EXPECT_EQ(set, DB_FindAssetHeader(ASSET_TYPE_TECHSET, "ts").data);
        EXPECT_STREQ("older", techniqueName(set));
        EXPECT_EQ(set, selfOf(set));
        DB_UnloadAllZones();
        Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    }
}

TEST_F(LinkTest, MenusPointTheirItemsAtTheStableRecordAndKeepTheirState)
{
    // Builds a menu with two items and adds it while the zone holding its
    // marker loads; each version keeps its records apart, as two zones'
    // memory would.
    struct MenuVersion
    {
        char record[288];
        char items[2][376];
        char *itemPtrs[2];
    };
    static MenuVersion s_versions[2];
    static char *s_menu;
    static uint32_t s_itemFlags[2];
    auto addMenu = [](MenuVersion *v) {
        memset(v, 0, sizeof(*v));
        static const char *names[] = {"pausemenu", "resume", "quit"};
        memcpy(v->record, &names[0], 4);
        int count = 2;
        memcpy(v->record + 164, &count, 4);
        v->itemPtrs[0] = v->items[0];
        v->itemPtrs[1] = v->items[1];
        char **itemPtrs = v->itemPtrs;
        memcpy(v->record + 284, &itemPtrs, 4);
        memcpy(v->items[0], &names[1], 4);
        memcpy(v->items[1], &names[2], 4);
        memcpy(v->items[0] + 80, &s_itemFlags[0], 4);
        memcpy(v->items[1] + 80, &s_itemFlags[1], 4);
        void *added = v->record;
        DB_AddMenuAsset(&added);
        s_menu = (char *)added;
    };
    OnAssetAdded([addMenu](const std::string &, const char *asset, int) {
        if (!strncmp(asset, "menu_v", 6))
            addMenu(&s_versions[asset[6] - '0']);
    });
    s_itemFlags[0] = 0x6;
    s_itemFlags[1] = 0x6;
    AddZone("ui", {{ASSET_TYPE_RAWFILE, "menu_v0", 1}});
    Load("ui", ZONE_FLAG_UI_OR_MAP);
    char *menu = s_menu;
    ASSERT_EQ(menu, DB_FindAssetHeader(ASSET_TYPE_MENU, "pausemenu").data);
    char **items;
    memcpy(&items, menu + 284, 4);
    void *parent;
    memcpy(&parent, items[0] + 232, 4);
    EXPECT_EQ(menu, parent);

    // The running state: the menu visible, "resume" focused.
    int menuFlags = 0x4;
    int resumeFlags = 0x6;
    memcpy(menu + 80, &menuFlags, 4);
    memcpy(items[0] + 80, &resumeFlags, 4);

    // A patch's version of the menu arrives with "quit" focused: the menu
    // keeps the old flags and the old items' flags, without the focus bit.
    s_itemFlags[0] = 0x1;
    s_itemFlags[1] = 0x3;
    AddZone("patch", {{ASSET_TYPE_RAWFILE, "menu_v1", 2}});
    Load("patch", ZONE_FLAG_PATCH);
    EXPECT_EQ(menu, s_menu);
    memcpy(&items, menu + 284, 4);
    int flags[3];
    memcpy(&flags[0], menu + 80, 4);
    memcpy(&flags[1], items[0] + 80, 4);
    memcpy(&flags[2], items[1] + 80, 4);
    EXPECT_EQ(0x4, flags[0]);
    EXPECT_EQ(0x4, flags[1]);   // "resume" took 0x6, then lost 0x2
    EXPECT_EQ(0x4, flags[2]);   // "quit" took the old 0x6 too, then lost 0x2
    memcpy(&parent, items[1] + 232, 4);
    EXPECT_EQ(menu, parent);
}

// Versions of one name in the order the lookups fall back through them.
std::vector<uint32_t> VersionStamps(const char *name)
{
    struct Walk
    {
        const char *name;
        std::vector<uint32_t> stamps;
    } walk = {name, {}};
    DB_EnumAssets(ASSET_TYPE_STRINGTABLE,
                  [](XAssetHeader h, void *v) {
                      Walk *w = (Walk *)v;
                      if (!strcmp(h.stringTable->name, w->name))
                          w->stamps.push_back(RecordStamp(ASSET_TYPE_STRINGTABLE, h.data));
                  },
                  &walk, true);
    return walk.stamps;
}

TEST_F(LinkTest, OfTwoZonesOfEqualPriorityTheOneLoadedLaterWins)
{
    AddZone("m1", {{ASSET_TYPE_STRINGTABLE, "wall", 3}});
    AddZone("m2", {{ASSET_TYPE_STRINGTABLE, "wall", 5}});
    AddZone("patch", {{ASSET_TYPE_STRINGTABLE, "wall", 9}});
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    Load("m2", ZONE_FLAG_UI_OR_MAP);
    EXPECT_EQ(5u, StampOf(ASSET_TYPE_STRINGTABLE, "wall"));
    EXPECT_EQ((std::vector<uint32_t>{5, 3}), VersionStamps("wall"));
    Load(nullptr, 0, ZONE_FLAG_UI_OR_MAP);

    // Below a zone of higher priority the later one is the first older
    // version: it is what comes back when that zone goes.
    Load("patch", ZONE_FLAG_PATCH);
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    Load("m2", ZONE_FLAG_UI_OR_MAP);
    EXPECT_EQ(9u, StampOf(ASSET_TYPE_STRINGTABLE, "wall"));
    EXPECT_EQ((std::vector<uint32_t>{9, 5, 3}), VersionStamps("wall"));
    Load(nullptr, 0, ZONE_FLAG_PATCH);
    EXPECT_EQ(5u, StampOf(ASSET_TYPE_STRINGTABLE, "wall"));
}

TEST_F(LinkTest, DefaultCopiesComeFromTheOldestVersionOfTheDefaultAsset)
{
    AddZone("patch", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 0x40}});
    AddZone("m1", {{ASSET_TYPE_STRINGTABLE, ",elsewhere", 7}});
    Load("patch", ZONE_FLAG_PATCH);
    ASSERT_EQ(0x40u, StampOf(ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv"));
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "elsewhere"));
    EXPECT_EQ(1u, StampOf(ASSET_TYPE_STRINGTABLE, "elsewhere"));
}
// Names of every length up to past the 16-byte steps of the text reader, in
// mixed letter case and with separators: each is found whatever case it is
// asked in, never under the other separator, and a zone loaded later that
// spells it in the other case overrides it at the sync.
TEST_F(LinkTest, NamesOfEveryLengthAndCaseLinkAndOverrideAsOne)
{
    std::vector<TestAsset> first, later;
    std::vector<std::string> names;
    for (int length = 1; length <= 48; ++length)
    {
        std::string name;
        for (int i = 0; i < length; ++i)
            name += i % 7 == 6 ? '/' : (char)((i % 2 ? 'a' : 'A') + (length + i) % 26);
        std::string other = name;
        for (char &c : other)
            c = c >= 'a' && c <= 'z' ? (char)(c - 32) : c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
        names.push_back(name);
        first.push_back({ASSET_TYPE_LOCALIZE, name, (uint32_t)length});
        later.push_back({ASSET_TYPE_LOCALIZE, other, (uint32_t)(100 + length)});
    }
    AddZone("common", first);
    AddZone("patch", later);
    Load("common", ZONE_FLAG_COMMON);
    for (size_t i = 0; i < names.size(); ++i)
    {
        std::string upper = names[i], backslashed = names[i];
        for (char &c : upper)
            c = c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
        for (char &c : backslashed)
            c = c == '/' ? '\\' : c;
        EXPECT_EQ(i + 1, StampOf(ASSET_TYPE_LOCALIZE, upper.c_str())) << names[i];
        if (backslashed != names[i])
        {
            EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, backslashed.c_str()).data) << names[i];
        }
    }
    EXPECT_EQ(names.size() + 1, (size_t)DB_ListAssetsOfType(ASSET_TYPE_LOCALIZE, nullptr));
    Load("patch", ZONE_FLAG_PATCH);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(101 + i, StampOf(ASSET_TYPE_LOCALIZE, names[i].c_str())) << names[i];
    EXPECT_EQ(names.size() + 1, (size_t)DB_ListAssetsOfType(ASSET_TYPE_LOCALIZE, nullptr));
}

// With fast files a missing animation is the database's default made under
// its name: in a looping sync group it is taken for "void_loop" like the
// loose files' stand-in, while an animation the zones hold still has to
// agree with its group.
TEST_F(LinkTest, AMissingAnimationInALoopingSyncGroupBecomesTheLoopingVoid)
{
    AddZone("common",
            {{ASSET_TYPE_XANIM, "void", 0}, {ASSET_TYPE_XANIM, "void_loop", 0}, {ASSET_TYPE_XANIM, "walk", 0}});
    Load("common", ZONE_FLAG_COMMON);
    if (!Dvar_FindVar("useFastFile"))
        Dvar_RegisterBool("useFastFile", false, 0, "");
    fstest::SetDvar("useFastFile", "1");
    XAnimSetKeepNames(true);
    static char arena[4096];
    static int used;
    used = 0;
    XAnimAllocFn bump = [](int size) -> void *
    {
        void *p = arena + used;
        used += (size + 7) & ~7;
        return p;
    };
    auto build = [&](const char *anim)
    {
        XAnim *anims = XAnimCreateAnims("sync", 2, bump);
        XAnimBlend(anims, 0, "root", 1, 1, XANIM_FLAG_SYNC_LOOP);
        XAnimCreate(anims, anim, 1);
        return anims;
    };
    XAnim *missing = build("absent");
    EXPECT_STREQ("^3absent (missing)", XAnimGetAnimDebugName(1, missing));
    EXPECT_EQ("<no error>", DropErrorOf([&] { XAnimSetupSync(missing, 0); }));
    EXPECT_EQ(DB_FindAssetHeader(ASSET_TYPE_XANIM, "void_loop").data, missing->entries[1].u.parts);

    XAnim *found = build("walk");
    EXPECT_STREQ("walk", XAnimGetAnimDebugName(1, found));
    EXPECT_NE(std::string::npos, DropErrorOf([&] { XAnimSetupSync(found, 0); })
                                     .find("animation 'walk' in 'sync' cannot be sync looping and nonlooping"));
    XAnimSetKeepNames(false);
    fstest::SetDvar("useFastFile", "0");
}

// A model the zones lack is the default's copy, bad by the database's word
// and not by its own bad byte, which it copies from the default.
TEST_F(LinkTest, AMissingModelIsBadOnlyWithFastFiles)
{
    AddZone("common", {{ASSET_TYPE_XMODEL, "void", 0}, {ASSET_TYPE_XMODEL, "crate", 0}});
    Load("common", ZONE_FLAG_COMMON);
    if (!Dvar_FindVar("useFastFile"))
        Dvar_RegisterBool("useFastFile", false, 0, "");
    XModel *missing = (XModel *)DB_FindAssetHeader(ASSET_TYPE_XMODEL, "absent").data;
    XModel *found = (XModel *)DB_FindAssetHeader(ASSET_TYPE_XMODEL, "crate").data;
    ASSERT_NE(missing, nullptr);
    ASSERT_EQ(missing->bad, 0);
    fstest::SetDvar("useFastFile", "1");
    EXPECT_TRUE(XModelBad(missing));
    EXPECT_FALSE(XModelBad(found));
    fstest::SetDvar("useFastFile", "0");
    EXPECT_FALSE(XModelBad(missing));
}
} // namespace
