// Zones: which requests drop which zones, missing zones, the zone count,
// zone paths and the names allowed in them, mod and user-map locations.
#include "tests/database/db_test_zone.h"

#include "tests/support/test_cycle_counts.h"

namespace
{
using namespace dbtest;
using testconsole::SendStdoutToStderr;

class ZoneTest : public DatabaseTest
{
protected:
    // The five start-up zones in one list, as the renderer's start asks.
    void LoadStartupZones()
    {
        for (const char *name : {"code_post_gfx", "localized_common", "common", "ui", "patch"})
            AddZone(name, {});
        Load({{"code_post_gfx", ZONE_FLAG_CODE_POST_GFX, 0},
              {"ui", ZONE_FLAG_UI_OR_MAP, 0},
              {"localized_common", ZONE_FLAG_LOCALIZED_COMMON, 0},
              {"common", ZONE_FLAG_COMMON, 0},
              {"patch", ZONE_FLAG_PATCH, 0}});
    }

    // A map's zones in the order and with the flags the level start uses.
    void LoadMap(const std::string &map, std::vector<TestAsset> assets = {})
    {
        for (const std::string &name : {map + "_load", "localized_" + map, map + "_patch"})
            AddZone(name, {});
        AddZone(map, std::move(assets));
        Load((map + "_load").c_str(), ZONE_FLAG_MAP_LOAD, 0x160);
        Load(("localized_" + map).c_str(), ZONE_FLAG_LOCALIZED_MAP, 0x112);
        Load((map + "_patch").c_str(), ZONE_FLAG_MAP_PATCH, 0x150);
        Load(map.c_str(), ZONE_FLAG_UI_OR_MAP, 0x50);
    }
};

TEST_F(ZoneTest, LoadingAMapDropsThePreviousMapAndUiButNeverTheCommonZones)
{
    LoadStartupZones();
    LoadMap("m1", {{ASSET_TYPE_RAWFILE, "maps/m1.gsc", 1}});
    EXPECT_EQ((std::vector<std::string>{"code_post_gfx", "localized_common", "common", "patch", "m1_load",
                                        "localized_m1", "m1_patch", "m1"}),
              LoadedZoneNames());
    EXPECT_FALSE(DB_IsZoneLoaded("ui"));
    EXPECT_EQ(1u, StampOf(ASSET_TYPE_RAWFILE, "maps/m1.gsc"));

    LoadMap("m2");
    EXPECT_EQ((std::vector<std::string>{"code_post_gfx", "localized_common", "common", "patch", "m2_load",
                                        "localized_m2", "m2_patch", "m2"}),
              LoadedZoneNames());
    EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "maps/m1.gsc").data);

    // Back to the menus: "ui" drops the map's zones again.
    Load("ui", ZONE_FLAG_UI_OR_MAP, 0x172);
    EXPECT_EQ((std::vector<std::string>{"code_post_gfx", "localized_common", "common", "patch", "ui"}),
              LoadedZoneNames());
}

TEST_F(ZoneTest, MissingOptionalZonesOnlyWarnAndAMissingPatchLoadsDefault)
{
    struct Case
    {
        const char *name;
        uint32_t flags;
        bool haveDefault;
        std::vector<std::string> loaded;
    };
    const Case cases[] = {
        {"m_load", ZONE_FLAG_MAP_LOAD, false, {}},
        {"localized_m", ZONE_FLAG_LOCALIZED_MAP, false, {}},
        {"m_patch", ZONE_FLAG_MAP_PATCH, false, {}},
        {"m_patch", ZONE_FLAG_MAP_PATCH, true, {"default"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.haveDefault ? " with default" : ""));
        if (c.haveDefault)
            AddZone("default", {});
        g_console.clear();
        EXPECT_EQ("<no error>", DropErrorOf([&] { Load(c.name, c.flags); }));
        std::string log = LogText();
        EXPECT_NE(std::string::npos, log.find("WARNING: Could not find zone '" + ZonePath(c.name) + "'\n")) << log;
        EXPECT_EQ(c.loaded, LoadedZoneNames());
        DB_UnloadAllZones();
    }
}

TEST_F(ZoneTest, AMissingMapZoneDropsToTheMenusOnTheMainThread)
{
    std::string path = ZonePath("nosuchmap");
    EXPECT_EQ("ERROR: Could not find zone '" + path + "'\n",
              DropErrorOf([this] { Load("nosuchmap", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    // The Database thread lives on and the error is raised once.
    AddZone("realmap", {{ASSET_TYPE_RAWFILE, "maps/realmap.gsc", 5}});
    EXPECT_EQ("<no error>", DropErrorOf([this] { Load("realmap", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ(5u, StampOf(ASSET_TYPE_RAWFILE, "maps/realmap.gsc"));
}

TEST_F(ZoneTest, TooManyZonesIsADropError)
{
    std::vector<std::string> names;
    std::vector<XZoneRequest> requests;
    for (int i = 0; i < MAX_ZONES + 1; ++i)
        names.push_back("z" + std::to_string(i));
    for (const std::string &name : names)
        requests.push_back({name.c_str(), ZONE_FLAG_UI_OR_MAP, 0});
    EXPECT_EQ("Max zone count exceeded", DropErrorOf([&] { Load(requests); }));
    requests.pop_back();
    for (const std::string &name : names)
        AddZone(name, {});
    EXPECT_EQ("<no error>", DropErrorOf([&] { Load(requests); }));
    EXPECT_EQ(MAX_ZONES, DB_GetLoadedZoneCount());
}

TEST_F(ZoneTest, ZonePathsAndTheNamesTheyAccept)
{
    struct Case
    {
        int location;
        const char *zone;
        const char *game;
        std::string path;   // empty: refused
    };
    const std::string localAppData = root + "\\appdata";
    const Case cases[] = {
        {ZONE_LOCATION_LANGUAGE, "common", "", base + "\\zone\\english\\common.ff"},
        {ZONE_LOCATION_MOD, "mod", "mods/ok", localAppData + "\\mods/ok\\mod.ff"},
        {ZONE_LOCATION_USERMAPS, "um_load", "mods/ok", localAppData + "\\usermaps\\um\\um_load.ff"},
        {ZONE_LOCATION_USERMAPS, "um", "mods/ok", localAppData + "\\usermaps\\um\\um.ff"},
        {ZONE_LOCATION_LANGUAGE, "sub/zone_1", "", base + "\\zone\\english\\sub/zone_1.ff"},
        {ZONE_LOCATION_LANGUAGE, "../common", "", ""},
        {ZONE_LOCATION_LANGUAGE, "a\\b", "", ""},
        {ZONE_LOCATION_LANGUAGE, "a.b", "", ""},
        {ZONE_LOCATION_LANGUAGE, "a b", "", ""},
        {ZONE_LOCATION_LANGUAGE, "/abs", "", ""},
        {ZONE_LOCATION_LANGUAGE, "c:x", "", ""},
        {ZONE_LOCATION_LANGUAGE, "", "", ""},
        {ZONE_LOCATION_MOD, "mod", "", ""},
        {ZONE_LOCATION_MOD, "mod", "../elsewhere", ""},
        {ZONE_LOCATION_MOD, "mod", "notmods/x", ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " in " + c.game);
        fstest::SetDvar("fs_game", c.game);
        g_console.clear();
        char path[MAX_PATH];
        bool built = DB_GetZonePath(c.location, c.zone, path, sizeof(path));
        EXPECT_EQ(!c.path.empty(), built);
        EXPECT_EQ(c.path, path);
        if (!built)
        {
            EXPECT_NE(std::string::npos, g_console.find("refused")) << g_console;
        }
    }
    fstest::SetDvar("fs_game", "");
}

TEST_F(ZoneTest, ARefusedNameLoadsNothing)
{
    fstest::WriteText(base + "\\zone\\evil.ff", "");
    EXPECT_EQ("ERROR: Could not find zone '../evil'\n",
              DropErrorOf([this] { Load("../evil", ZONE_FLAG_UI_OR_MAP, 0); }));
    EXPECT_EQ(0, DB_GetLoadedZoneCount());
}

TEST_F(ZoneTest, ModZonesComeFromTheirFoldersInOrder)
{
    const std::string modFolder = root + "\\appdata\\mods/m\\";
    AddZone("common", {{ASSET_TYPE_RAWFILE, "where", 0}});
    fstest::WriteText(modFolder + "common.ff", "");   // not a zone: never read
    AddZone("mod", {}, modFolder + "mod.ff");
    AddZone("modonly", {}, modFolder + "modonly.ff");
    AddZone("um", {}, root + "\\appdata\\usermaps\\um\\um.ff");
    fstest::WriteText(ZonePath("mod"), "");   // never taken for "mod"

    EXPECT_FALSE(DB_ModZoneExists());
    fstest::SetDvar("fs_game", "mods/m");
    EXPECT_TRUE(DB_ModZoneExists());
    Load({{"common", ZONE_FLAG_COMMON, 0},
          {"mod", ZONE_FLAG_MOD, 0},
          {"modonly", ZONE_FLAG_UI_OR_MAP, 0},
          {"um", ZONE_FLAG_UI_OR_MAP, 0}});
    ASSERT_EQ(4, DB_GetLoadedZoneCount());
    const int expected[] = {ZONE_LOCATION_LANGUAGE, ZONE_LOCATION_MOD, ZONE_LOCATION_MOD, ZONE_LOCATION_USERMAPS};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], g_zoneNames[DB_GetLoadedZone(i)->index].location) << LoadedZoneNames()[i];
    fstest::SetDvar("fs_game", "");
}

TEST_F(ZoneTest, AUserMapOfAModAddsItsFolderBeforeItsZonesLoad)
{
    const std::string mapFolder = root + "\\appdata\\usermaps\\um1\\";
    AddZone("um1", {{ASSET_TYPE_RAWFILE, "maps/um1.gsc", 3}}, mapFolder + "um1.ff");
    fstest::WriteZip(mapFolder + "um1.zqd", {{"um1_note.txt", "from the user map"}});

    // Without a mod the folder is not searched.
    DB_AddUserMapDirectory("um1");
    EXPECT_EQ("<missing>", fstest::ReadThroughSearchPath("um1_note.txt"));

    fstest::SetDvar("fs_game", "mods/m");
    EXPECT_EQ("<no error>", DropErrorOf([] {
                  Com_LoadMapZones("um1");
                  DB_WaitForLoader();
              }));
    EXPECT_EQ("from the user map", fstest::ReadThroughSearchPath("um1_note.txt"));
    EXPECT_EQ(3u, StampOf(ASSET_TYPE_RAWFILE, "maps/um1.gsc"));
    fstest::SetDvar("fs_game", "");
}

// A map's localized and patch zones are named from the map's name: one too
// long for a zone's name is a zone that is not there (the patch's place goes
// to "default"), never the zone its cut name would be.
TEST_F(ZoneTest, AMapsZoneNamesTooLongForAZoneAreMissingZonesNotCutOnes)
{
    struct Case
    {
        int length;           // of the map's name
        bool localizedFits;   // "localized_" + name
        bool patchFits;       // name + "_patch"
    };
    const Case cases[] = {
        {53, true, true}, {54, false, true}, {57, false, true}, {58, false, false}, {MAX_ZONE_NAME - 1, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::string map = "m" + std::string((size_t)c.length - 1, 'x');
        const std::string localized = "localized_" + map;
        const std::string patch = map + "_patch";
        AddZone("default", {});
        AddZone(map, {{ASSET_TYPE_RAWFILE, "maps/long.gsc", 1}});
        if (c.localizedFits)
            AddZone(localized, {});
        else
            AddZone(localized.substr(0, MAX_ZONE_NAME - 1), {{ASSET_TYPE_RAWFILE, "cut/localized", 2}});
        if (c.patchFits)
            AddZone(patch, {});
        else if (patch.substr(0, MAX_ZONE_NAME - 1) != map)
            AddZone(patch.substr(0, MAX_ZONE_NAME - 1), {{ASSET_TYPE_RAWFILE, "cut/patch", 3}});

        const std::string loadError = DropErrorOf(
            [&]
            {
                Com_LoadMapZones(map.c_str());
                DB_WaitForLoader();
            });
        EXPECT_EQ("<no error>", loadError);
        if (!c.localizedFits)
        {
            EXPECT_NE(std::string::npos, LogText().find("Zone name '" + localized + "' refused")) << LogText();
        }
        std::vector<std::string> expected;
        if (c.localizedFits)
            expected.push_back(localized);
        expected.push_back(c.patchFits ? patch : "default");
        expected.push_back(map);
        EXPECT_EQ(expected, LoadedZoneNames());
        EXPECT_EQ(1u, StampOf(ASSET_TYPE_RAWFILE, "maps/long.gsc"));
        EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "cut/localized").data);
        EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "cut/patch").data);
        DB_UnloadAllZones();
    }

    // The load zone the same way (a missing one leaves nothing loaded): at the
    // longest map name its cut name is the map's own zone.
    for (int length : {58, 59, MAX_ZONE_NAME - 1})
    {
        SCOPED_TRACE(length);
        const std::string map = "m" + std::string((size_t)length - 1, 'x');
        const std::string load = map + "_load";
        const bool fits = load.size() < MAX_ZONE_NAME;
        AddZone("default", {});
        AddZone(map, {{ASSET_TYPE_RAWFILE, "maps/long.gsc", 1}});
        if (fits)
            AddZone(load, {});
        else if (load.substr(0, MAX_ZONE_NAME - 1) != map)
            AddZone(load.substr(0, MAX_ZONE_NAME - 1), {{ASSET_TYPE_RAWFILE, "cut/load", 2}});
        DropErrorOf(
            [&]
            {
                Com_LoadMapLoadZone(map.c_str());
                DB_WaitForLoader();
            });
        EXPECT_EQ(fits ? std::vector<std::string>{load} : std::vector<std::string>{}, LoadedZoneNames());
        EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "maps/long.gsc").data);
        EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "cut/load").data);
        DB_UnloadAllZones();
    }
}

TEST_F(ZoneTest, ZoneMemoryComesFromThePoolAndAShortPoolIsReported)
{
    XZone zone = {};
    uint32_t sizes[MAX_XFILE_COUNT] = {100, 0, 0, 0, 4096, 0, 8192};
    PMem_BeginAlloc("memtest", PMEM_STACK_LOW);
    DB_AllocZoneMemory(sizes, "memtest", &zone, PMEM_STACK_LOW);
    EXPECT_NE(nullptr, zone.blocks[0].data);
    EXPECT_EQ(100u, zone.blocks[0].size);
    EXPECT_EQ(nullptr, zone.blocks[1].data);
    EXPECT_EQ(0u, (uintptr_t)zone.blocks[6].data % 4096);
    EXPECT_EQ(8192u, zone.blocks[6].size);

    uint32_t huge[MAX_XFILE_COUNT] = {0, 0, 0, 0, 0, 64u * 1024 * 1024, 0};
    std::string error = DropErrorOf([&] { DB_AllocZoneMemory(huge, "memtest", &zone, PMEM_STACK_LOW); });
    EXPECT_EQ(0u, error.find("Could not allocate 64.00 MB of type 'large' for zone 'memtest' needed an additional "))
        << error;
    PMem_EndAlloc("memtest", PMEM_STACK_LOW);
    PMem_Free("memtest", PMEM_STACK_LOW);
}

// A zone whose file ends part-way: the first assets link before the reader
// runs out of bytes.
void WriteDamagedZone(const std::string &path, const std::vector<TestAsset> &first)
{
    std::vector<TestAsset> assets = first;
    for (int i = 0; i < 400; ++i)
        assets.push_back({ASSET_TYPE_RAWFILE, "pad/" + std::to_string(i), (uint32_t)(i * 2654435761u)});
    std::string error;
    ASSERT_TRUE(WriteTestZone(path, assets, &error)) << error;
    std::string bytes = testfiles::ReadWholeFile(path);
    ASSERT_TRUE(testfiles::WriteWholeFile(path, bytes.substr(0, bytes.size() * 2 / 3)));
}

TEST_F(ZoneTest, ADamagedMapModOrUserMapZoneDropsToTheMenusAndLeavesNothingBehind)
{
    const std::string localAppData = root + "\\appdata";
    struct Case
    {
        const char *zone;
        uint32_t flags;
        std::string path;
        bool wait;
    };
    const Case cases[] = {
        {"m1", ZONE_FLAG_UI_OR_MAP, "", false},
        {"m1_load", ZONE_FLAG_MAP_LOAD, "", false},
        {"mod", ZONE_FLAG_MOD, localAppData + "\\mods/m\\mod.ff", true},
        {"um", ZONE_FLAG_UI_OR_MAP, localAppData + "\\usermaps\\um\\um.ff", false},
    };
    AddZone("common", {{ASSET_TYPE_RAWFILE, "shared.cfg", 8}, {ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN", 1}});
    Load("common", ZONE_FLAG_COMMON);
    void *shared = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "shared.cfg").data;
    void *held = nullptr;
    fstest::SetDvar("fs_game", "mods/m");
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.zone);
        // It overrides a common asset and brings one that is looked up
        // while it loads.
        WriteDamagedZone(c.path.empty() ? ZonePath(c.zone) : c.path,
                         {{ASSET_TYPE_RAWFILE, "shared.cfg", 0x55}, {ASSET_TYPE_LOCALIZE, "ZONE_HELD", 7}});
        OnAssetAdded([&held](const std::string &, const char *asset, int) {
            if (!strcmp(asset, "ZONE_HELD"))
                held = DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, "ZONE_HELD").data;
        });
        held = nullptr;
        XZoneRequest request = {c.zone, c.flags, 0};
        std::string error = DropErrorOf([&] {
            DB_LoadZoneList(&request, 1, c.wait);
            DB_WaitForLoader();
        });
        EXPECT_EQ(std::string("Fastfile for zone '") + c.zone + "' is corrupt or unreadable.", error);
        EXPECT_EQ((std::vector<std::string>{"common"}), LoadedZoneNames());
        EXPECT_EQ(shared, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "shared.cfg").data);
        EXPECT_EQ(8u, StampOf(ASSET_TYPE_RAWFILE, "shared.cfg"));
        EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "pad/0").data);
        // A record somebody was handed stays valid: a default copy now.
        ASSERT_NE(nullptr, held);
        EXPECT_TRUE(DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, "ZONE_HELD"));
        EXPECT_EQ(1u, RecordStamp(ASSET_TYPE_LOCALIZE, held));
        OnAssetAdded(nullptr);
    }
    fstest::SetDvar("fs_game", "");
    // The Database thread lives on.
    AddZone("m2", {{ASSET_TYPE_RAWFILE, "maps/m2.gsc", 2}});
    EXPECT_EQ("<no error>", DropErrorOf([this] { Load("m2", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ(2u, StampOf(ASSET_TYPE_RAWFILE, "maps/m2.gsc"));
}

TEST_F(ZoneTest, TheZonesAfterADamagedOneInItsBatchAreNotLoaded)
{
    // Both take their memory from the same end of the pool, the damaged
    // one first.
    WriteDamagedZone(ZonePath("m_load"), {});
    AddZone("m_patch", {{ASSET_TYPE_RAWFILE, "maps/m_patch.gsc", 4}});
    XZoneRequest batch[] = {{"m_load", ZONE_FLAG_MAP_LOAD, 0}, {"m_patch", ZONE_FLAG_MAP_PATCH, 0}};
    EXPECT_EQ("Fastfile for zone 'm_load' is corrupt or unreadable.", DropErrorOf([&] {
                  DB_LoadZoneList(batch, 2, false);
                  DB_WaitForLoader();
              }));
    EXPECT_NE(std::string::npos,
              LogText().find("WARNING: zone 'm_patch' not loaded: an earlier zone of its batch failed\n"));
    EXPECT_EQ(0, DB_GetLoadedZoneCount());
    EXPECT_EQ("<no error>", DropErrorOf([this] { Load("m_patch", ZONE_FLAG_MAP_PATCH); }));
    EXPECT_EQ(4u, StampOf(ASSET_TYPE_RAWFILE, "maps/m_patch.gsc"));
}

// A refused override leaves the one static map record as the loaded map
// has it.
TEST_F(ZoneTest, ARefusedOverrideOfAMapLeavesTheMapRecordAsItWas)
{
    AddZone("m1", {{ASSET_TYPE_COM_MAP, "maps/m1.d3dbsp", 1}});
    AddZone("m1_patch", {{ASSET_TYPE_COM_MAP, "maps/m1.d3dbsp", 2}});
    Load("m1", ZONE_FLAG_UI_OR_MAP);
    void *map = DB_FindAssetHeader(ASSET_TYPE_COM_MAP, "maps/m1.d3dbsp").data;
    ASSERT_NE(nullptr, map);
    const char *name = DB_GetXAssetName(ASSET_TYPE_COM_MAP, map);
    EXPECT_EQ("Attempting to override asset 'maps/m1.d3dbsp' from zone 'm1' with zone 'm1_patch'",
              DropErrorOf([this] { Load("m1_patch", ZONE_FLAG_MAP_PATCH); }));
    EXPECT_EQ((std::vector<std::string>{"m1"}), LoadedZoneNames());
    EXPECT_EQ(map, DB_FindAssetHeader(ASSET_TYPE_COM_MAP, "maps/m1.d3dbsp").data);
    EXPECT_EQ(1u, RecordStamp(ASSET_TYPE_COM_MAP, map));
    EXPECT_EQ(name, DB_GetXAssetName(ASSET_TYPE_COM_MAP, map));
    EXPECT_STREQ("maps/m1.d3dbsp", name);
}

// With no zone loaded that brings the default localized string, the damaged
// zone's own entries simply go and its own message is what is raised.
TEST_F(ZoneTest, ADamagedZoneBeforeAnyDefaultIsLoadedGivesItsOwnMessage)
{
    WriteDamagedZone(ZonePath("m1"), {{ASSET_TYPE_LOCALIZE, "ZONE_FIRST", 3}});
    EXPECT_EQ("Fastfile for zone 'm1' is corrupt or unreadable.",
              DropErrorOf([this] { Load("m1", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ(0, DB_GetLoadedZoneCount());
    EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, "ZONE_FIRST").data);
    EXPECT_EQ(nullptr, DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "pad/0").data);
    AddZone("m2", {{ASSET_TYPE_LOCALIZE, "ZONE_FIRST", 4}});
    EXPECT_EQ("<no error>", DropErrorOf([this] { Load("m2", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ(4u, StampOf(ASSET_TYPE_LOCALIZE, "ZONE_FIRST"));
}

// A lookup made while a damaged zone is queued answers; the zone's error
// waits for the frame's own sync point.
TEST_F(ZoneTest, ALookupNeverRaisesAnotherZonesLoadError)
{
    AddZone("common", {{ASSET_TYPE_RAWFILE, "shared.cfg", 8}});
    Load("common", ZONE_FLAG_COMMON);
    WriteDamagedZone(ZonePath("m1"), {});
    XZoneRequest request = {"m1", ZONE_FLAG_UI_OR_MAP, 0};
    DB_LoadZoneList(&request, 1, false);
    void *absent = &request;
    void *shared = nullptr;
    EXPECT_EQ("<no error>", DropErrorOf([&] {
                  absent = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "maps/m1.gsc").data;   // waits for the load
                  shared = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, "shared.cfg").data;
              }));
    EXPECT_EQ(nullptr, absent);
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(8u, RecordStamp(ASSET_TYPE_RAWFILE, shared));
    EXPECT_EQ("Fastfile for zone 'm1' is corrupt or unreadable.", DropErrorOf([] { DB_WaitForLoader(); }));
    EXPECT_EQ((std::vector<std::string>{"common"}), LoadedZoneNames());
}

// A name too long for the script string table is refused before the hash's
// lock is taken: a zone that references one is refused with its message, a
// lookup raises the table's own error, and the Database thread and later
// lookups carry on.
TEST_F(ZoneTest, ANameTooLongForTheStringTableRaisesWithoutTheLockHeld)
{
    AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1}});
    Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    const std::string longName(70000, 'a');
    AddZone("m1", {{ASSET_TYPE_STRINGTABLE, "," + longName, 2}});
    EXPECT_EQ("Fastfile for zone 'm1' is corrupt or unreadable.",
              DropErrorOf([this] { Load("m1", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ((std::vector<std::string>{"code_post_gfx"}), LoadedZoneNames());
    std::string error = DropErrorOf([&] { DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, longName.c_str()); });
    EXPECT_NE(std::string::npos, error.find("failed memory allocation for script usage")) << error;

    AddZone("m2", {{ASSET_TYPE_STRINGTABLE, "maps/m2.csv", 4}});
    EXPECT_EQ("<no error>", DropErrorOf([this] { Load("m2", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ(4u, StampOf(ASSET_TYPE_STRINGTABLE, "maps/m2.csv"));
    EXPECT_EQ(1u, StampOf(ASSET_TYPE_STRINGTABLE, "absent.csv"));   // a default copy
}

// The longest name the string table takes: its text, its zero and the
// block's 4-byte header in one block of at most 65535 bytes. A reference's
// name counts with its ','.
TEST_F(ZoneTest, ANameOfTheStringTablesLimitLoadsAndOneByteMoreIsRefused)
{
    AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1}});
    Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    struct Case
    {
        const char *zone;
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"m_fits", std::string(65530, 'f'), true},
        {"m_over", std::string(65531, 'o'), false},
        {"m_ref_fits", "," + std::string(65529, 'r'), true},
        {"m_ref_over", "," + std::string(65530, 's'), false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.zone);
        AddZone(c.zone, {{ASSET_TYPE_STRINGTABLE, c.name, 6}});
        std::string error = DropErrorOf([&] { Load(c.zone, ZONE_FLAG_UI_OR_MAP, 0x50); });
        if (c.loads)
        {
            EXPECT_EQ("<no error>", error);
            const char *found = c.name[0] == ',' ? c.name.c_str() + 1 : c.name.c_str();
            EXPECT_NE(nullptr, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, found).data);
        }
        else
        {
            EXPECT_EQ(std::string("Fastfile for zone '") + c.zone + "' is corrupt or unreadable.", error);
        }
    }
}

// Interns new strings until the server string table is full; their ids,
// for the caller to release.
std::vector<ScrStringId> FillStringTable()
{
    static std::vector<ScrStringId> ids;
    static char text[16];
    static int n;
    ids.clear();
    n = 0;
    std::string error = DropErrorOf([] {
        for (;; ++n)
        {
            snprintf(text, sizeof(text), "fill%x", n);
            ids.push_back(Scr_InternString(text, SCRIPTINSTANCE_SERVER, 0));
        }
    });
    EXPECT_NE(std::string::npos, error.find("exceeded maximum number of script strings")) << error;
    return ids;
}

DWORD WINAPI TakeAndLeaveTheWriteLock(void *)
{
    DB_LockWrite();
    DB_UnlockWrite();
    return 0;
}

// Whether another thread gets the asset hash's write lock within 10 s. When
// it does not, the lock an error left held is let go so the test can end.
bool WriteLockIsFree()
{
    HANDLE thread = CreateThread(nullptr, 0, TakeAndLeaveTheWriteLock, nullptr, 0, nullptr);
    bool free = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    if (!free)
    {
        DB_UnlockWrite();
        WaitForSingleObject(thread, 10000);
    }
    CloseHandle(thread);
    return free;
}

// Entries in use become default copies when their zone goes, by a later
// load or because the zone failed; their names then need strings of their
// own, which they get when the table has room. With the table full the
// unload still ends, without an error and with the lock free, the copy's
// name no longer the freed zone's, and a failed zone gives its own message.
TEST_F(ZoneTest, EntriesInUseOfAnUnloadedZoneKeepTheirNamesAndAFullStringTableRaisesNothingUnderTheLock)
{
    struct Case
    {
        const char *name;
        bool damaged;
        bool full;
        std::string error;
        std::vector<std::string> loaded;
    };
    const std::string corrupt = "Fastfile for zone 'm1' is corrupt or unreadable.";
    const Case cases[] = {
        {"a later load drops it", false, false, "<no error>", {"code_post_gfx", "m2"}},
        {"a later load drops it, table full", false, true, "<no error>", {"code_post_gfx", "m2"}},
        {"it fails", true, false, corrupt, {"code_post_gfx"}},
        {"it fails, table full", true, true, corrupt, {"code_post_gfx"}},
    };
    AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1}});
    Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    AddZone("m2", {{ASSET_TYPE_STRINGTABLE, "maps/m2.csv", 4}});
    int n = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A name of its own, which no earlier case put in the table.
        static std::string heldName;
        heldName = "maps/held" + std::to_string(n++) + ".csv";
        const std::vector<TestAsset> assets = {{ASSET_TYPE_STRINGTABLE, heldName, 5}};
        std::vector<ScrStringId> fill;
        void *held = nullptr;
        std::string error;
        if (c.damaged)
        {
            WriteDamagedZone(ZonePath("m1"), assets);
            if (c.full)
                fill = FillStringTable();
            OnAssetAdded([&held](const std::string &, const char *asset, int) {
                if (heldName == asset)
                    held = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, asset).data;
            });
            error = DropErrorOf([this] { Load("m1", ZONE_FLAG_UI_OR_MAP, 0x50); });
            OnAssetAdded(nullptr);
        }
        else
        {
            AddZone("m1", assets);
            Load("m1", ZONE_FLAG_UI_OR_MAP, 0x50);
            held = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, heldName.c_str()).data;
            if (c.full)
                fill = FillStringTable();
            error = DropErrorOf([this] { Load("m2", ZONE_FLAG_UI_OR_MAP, 0x50); });
        }
        EXPECT_EQ(c.error, error);
        EXPECT_TRUE(WriteLockIsFree()) << "the asset hash's write lock is still held";
        EXPECT_EQ(c.loaded, LoadedZoneNames());
        // The record handed out stays valid: a default copy.
        ASSERT_NE(nullptr, held);
        EXPECT_EQ(1u, RecordStamp(ASSET_TYPE_STRINGTABLE, held));
        EXPECT_EQ(c.full ? "" : heldName, DB_GetXAssetName(ASSET_TYPE_STRINGTABLE, held));
        for (ScrStringId id : fill)
            Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
    }
    // Loads carry on once the table has room again.
    EXPECT_EQ("<no error>", DropErrorOf([this] { Load("m2", ZONE_FLAG_UI_OR_MAP, 0x50); }));
    EXPECT_EQ(4u, StampOf(ASSET_TYPE_STRINGTABLE, "maps/m2.csv"));
}

// Entries linked by name, with the older versions they override.
int LinkedEntryCount()
{
    int count = 0;
    for (int bucket = 0; bucket < ASSET_HASH_SIZE; ++bucket)
    {
        for (XAssetEntry *entry = DB_EntryAt(*DB_HashBucket(bucket)); entry; entry = DB_EntryAt(entry->nextHash))
        {
            for (XAssetEntry *version = entry; version; version = DB_EntryAt(version->nextOverride))
                ++count;
        }
    }
    return count;
}

// A player goes from the menus to a level and back for hours: each round
// gives back what it took (heap, handles, threads, names, asset entries).
TEST_F(ZoneTest, AMapLoadedAndDroppedAgainAndAgainLeavesNothingBehind)
{
    LoadStartupZones();
    const std::vector<TestAsset> assets = {{ASSET_TYPE_RAWFILE, "maps/m1.gsc", 1},
                                           {ASSET_TYPE_RAWFILE, "maps/m1_fx.gsc", 2}};
    int entries = 0;
    const std::string growth = testcycle::GrowthOver(
        [&]() -> std::string
        {
            LoadMap("m1", assets);
            if (!DB_IsZoneLoaded("m1"))
                return "the map's zone did not load";
            Load("ui", ZONE_FLAG_UI_OR_MAP, 0x172);
            if (DB_IsZoneLoaded("m1"))
                return "the map's zone stayed";
            if (entries && LinkedEntryCount() != entries)
                return "asset entries " + std::to_string(entries) + " -> " + std::to_string(LinkedEntryCount());
            entries = LinkedEntryCount();
            return "";
        });
    EXPECT_EQ("", growth);
}

class ZoneDeathTest : public ZoneTest
{
};

TEST_F(ZoneDeathTest, AMissingCommonZoneStopsTheProgram)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            ComRestartPoint restartPoint;
            if (Com_SetRestartPoint(restartPoint) == 0)
                Load("common", ZONE_FLAG_COMMON);
            else
                Com_ErrorCleanup();   // as the frame does
        },
        ::testing::ExitedWithCode(1), "ERROR: Could not find zone '.*common.ff'");
}

TEST_F(ZoneDeathTest, ADamagedCommonZoneStopsTheProgramWithItsMessage)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            WriteDamagedZone(ZonePath("common"), {});
            ComRestartPoint restartPoint;
            if (Com_SetRestartPoint(restartPoint) == 0)
                Load("common", ZONE_FLAG_COMMON);
            else
                Com_ErrorCleanup();
        },
        ::testing::ExitedWithCode(1), "Fastfile for zone 'common' is corrupt or unreadable.");
}

TEST_F(ZoneDeathTest, OverridingAnAssetOfATypeWithoutDefaultsStopsTheLoad)
{
    EXPECT_EXIT(
        {
            SendStdoutToStderr();
            AddZone("common", {{ASSET_TYPE_PACKINDEX, "barrel", 1}});
            AddZone("patch", {{ASSET_TYPE_PACKINDEX, "barrel", 2}});
            Load("common", ZONE_FLAG_COMMON);
            Load("patch", ZONE_FLAG_PATCH);
        },
        ::testing::ExitedWithCode(1), "Attempting to override asset 'barrel' from zone 'common' with zone 'patch'");
}
} // namespace
