// Where a script's text comes from: raw files of the loaded zones, loose
// files that win in mod and developer play, and the texts a saved game
// carried.
#include "tests/database/db_test_zone.h"
#include "tests/script/scr_load_test_support.h"

namespace
{
// The client instance: the server instance's strings also hold the dvars'
// texts, among them the game folder read here, which starting that table
// over would leave pointing at freed blocks.
const int kInst = SCRIPTINSTANCE_CLIENT;

class ScrSourceTest : public dbtest::DatabaseTest
{
protected:
    void SetUp() override
    {
        scrload::CloseStringTables();
        dbtest::DatabaseTest::SetUp();
        scrload::RegisterDvars();
        SetGame("");
    }

    void TearDown() override
    {
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        {
            Scr_FreeScripts(inst);
            Scr_ForgetLoadTables(inst);
            Scr_SetDebugFlags(inst, false, false);
        }
        fstest::SetDvar("developer", "0");
        fstest::SetDvar("useFastFile", "0");
        scrload::CloseStringTables();
        dbtest::DatabaseTest::TearDown();
    }

    // A zone of raw files, written by the zone writer and loaded in place
    // of any zone loaded before.
    void LoadRawFileZone(const scrload::Files &files)
    {
        DB_UnloadAllZones();
        testfiles::MakeFolders(base + "\\zone\\english");
        ZwZone *zone = ZW_CreateZone();
        for (const auto &f : files)
            ZW_AddRawFile(zone, f.first.c_str(), f.second.data(), (uint32_t)f.second.size());
        std::string error;
        ASSERT_TRUE(ZW_WriteZoneFile(zone, ZonePath("scripts").c_str(), &error)) << error;
        ZW_DestroyZone(zone);
        Load("scripts", ZONE_FLAG_COMMON);
    }

    // The game folder read here, set with the string tables closed so that
    // its text is of the dvars' own store (see CloseStringTables); the
    // server instance's table then opens again empty, the client
    // instance's with the next load.
    static void SetGame(const char *game)
    {
        scrload::CloseStringTables();
        fstest::SetDvar("fs_game", game);
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    }

    void WriteLoose(const scrload::Files &files)
    {
        for (const auto &f : files)
            fstest::WriteText(base + "\\main_shared\\" + f.first, f.second);
    }
};

TEST_F(ScrSourceTest, RawFilesUnlessAModOrDeveloperModeLetsLooseFilesWin)
{
    struct Case
    {
        const char *game;
        const char *developer;
        const char *fastFile;
        bool loose, raw;
        const char *expect;   // "zone", "disk" or "missing"
    } cases[] = {
        {"", "0", "1", true, true, "zone"},
        {"", "0", "1", false, true, "zone"},
        {"", "0", "1", true, false, "missing"},
        {"", "0", "0", true, true, "disk"},
        {"", "0", "0", false, true, "missing"},
        {"", "1", "1", true, true, "disk"},
        {"", "1", "1", false, true, "zone"},
        {"", "1", "0", false, true, "missing"},
        {"mods/test", "0", "1", true, true, "disk"},
        {"mods/test", "0", "1", false, true, "zone"},
    };
    scrload::Files zoneFiles, looseFiles;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const std::string name = "maps/r" + std::to_string(i) + ".gsc";
        if (cases[i].raw)
            zoneFiles[name] = "fromzone() {}";
        if (cases[i].loose)
            looseFiles[name] = "fromdisk() {}";
    }
    LoadRawFileZone(zoneFiles);
    WriteLoose(looseFiles);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case &c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        SetGame(c.game);
        scrload::BeginLoad(kInst, false, false);
        fstest::SetDvar("developer", c.developer);
        fstest::SetDvar("useFastFile", c.fastFile);
        const std::string name = "maps/r" + std::to_string(i);
        scrload::LoadResult r = scrload::Load(kInst, name.c_str());
        ASSERT_TRUE(r.ok) << r.error;
        const bool zone = Scr_FindFunctionHandle(kInst, name.c_str(), "fromzone") != 0;
        const bool disk = Scr_FindFunctionHandle(kInst, name.c_str(), "fromdisk") != 0;
        const std::string got = !r.table ? "missing" : zone ? "zone" : disk ? "disk" : "?";
        EXPECT_EQ(c.expect, got) << "fs_game '" << Dvar_GetString("fs_game") << "' developer "
                                 << Dvar_GetInt("developer") << " useFastFile " << Dvar_GetBool("useFastFile");
        Scr_FreeScripts(kInst);
    }
}

TEST_F(ScrSourceTest, ATreeOfRawFilesLinksFromTheZone)
{
    LoadRawFileZone({{"maps/level.gsc", "#include maps\\_util;\nmain() { helper(); }"},
                     {"maps/_util.gsc", "helper() { maps\\level::done(); }"},
                     {"clientscripts/level.csc", "main() {}"}});
    // Raw files keep their own text: "maps/level.gsc" also names a loose
    // file here, which the zone's copy beats.
    WriteLoose({{"maps/level.gsc", "loose() {}"}});
    scrload::BeginLoad(kInst, false, false);
    fstest::SetDvar("useFastFile", "1");
    scrload::LoadResult r = scrload::Load(kInst, "maps/level");
    EXPECT_EQ("unknown function", r.error);   // "done" is not written anywhere

    LoadRawFileZone({{"maps/level.gsc", "#include maps\\_util;\nmain() { helper(); }\ndone() {}"},
                     {"maps/_util.gsc", "helper() { maps\\level::done(); }"},
                     {"clientscripts/level.csc", "main() {}"}});
    scrload::BeginLoad(kInst, false, false);
    r = scrload::Load(kInst, "maps/level");
    ASSERT_TRUE(r.ok && r.table) << r.error;
    EXPECT_EQ(scrload::CodeOf(kInst, "maps/_util", "helper"),
              scrload::FirstCallTarget(kInst, "maps/level", "main"));
    EXPECT_EQ(scrload::CodeOf(kInst, "maps/level", "done"),
              scrload::FirstCallTarget(kInst, "maps/_util", "helper"));
    EXPECT_EQ(0, Scr_FindFunctionHandle(kInst, "maps/level", "loose"));

    EXPECT_NE(0u, scrload::Load(kInst, "clientscripts/level").table);
}
} // namespace

namespace
{
// The default game folder's own script tree, from its common zone.
class ScrGameFolderTest : public ScrSourceTest
{
protected:
    void SetUp() override
    {
        ScrSourceTest::SetUp();
        DB_SetZoneBaseFolder(VRN_GAME_DIR);
        Load("common", ZONE_FLAG_COMMON);
    }
};

TEST_F(ScrGameFolderTest, TheEntryPointsALevelStartAsksForAllCompile)
{
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    fstest::SetDvar("useFastFile", "1");
    std::vector<int> handles(64, 0);
    ScrFunctionList list = {(int)handles.size(), 0, handles.data()};
    ASSERT_EQ("", scrload::Guarded([&] {
                  Scr_LoadAnimScriptLabels(&list);
                  GScr_LoadScriptAndLabel(&list, "maps/sample_level", SCRIPTINSTANCE_SERVER, "main");
              }));
    ASSERT_EQ(SCR_ANIMSCRIPT_LABEL_COUNT + 1, list.count);
    for (int i = 0; i < list.count; ++i)
        EXPECT_NE(0, handles[(size_t)i]) << i;
    // The level's includes were compiled with it.
    EXPECT_NE(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/_utility", "flag_wait"));
    EXPECT_NE(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/_load", "finish_load"));
    Scr_EndLoadScripts(SCRIPTINSTANCE_SERVER);

    scrload::BeginLoad(SCRIPTINSTANCE_CLIENT, false, false);
    list = {SCR_CLIENT_FUNCTION_LIST_SIZE, 0, handles.data()};
    ASSERT_EQ("", scrload::Guarded([&] { Scr_LoadClientScriptLabels(&list, "sample_level"); }));
    ASSERT_EQ(SCR_CLIENT_LABEL_COUNT, list.count);
    for (int i = 0; i < list.count; ++i)
        EXPECT_NE(0, handles[(size_t)i]) << i;
    Scr_EndLoadScripts(SCRIPTINSTANCE_CLIENT);
}

TEST_F(ScrGameFolderTest, DeveloperScriptsCompileTooWithTheirSourcePositions)
{
    // With developer scripts on, the level's /# ... #/ code is compiled, and
    // the tables map its code back to the zone's text.
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, true, true);
    fstest::SetDvar("useFastFile", "1");
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/sample_level");
    ASSERT_TRUE(r.ok && r.table) << r.error;
    const uint8_t *intro = scrload::CodeOf(SCRIPTINSTANCE_SERVER, "maps/sample_level", "intro");
    ASSERT_NE(nullptr, intro);
    const int index = Scr_GetSourceBufferIndex(SCRIPTINSTANCE_SERVER, intro);
    EXPECT_STREQ("maps/sample_level.gsc", Scr_GetSourceBufferName(SCRIPTINSTANCE_SERVER, index));
    int length = 0;
    const char *text = Scr_GetSourceBufferText(SCRIPTINSTANCE_SERVER, index, &length);
    ASSERT_NE(nullptr, text);
    int pos = -1, flags = 0;
    ASSERT_TRUE(Scr_FindSourcePos(SCRIPTINSTANCE_SERVER, intro, 0, &pos, &flags));
    EXPECT_EQ(std::string(text, (size_t)length).find("intro()\n"), (size_t)pos);
}
} // namespace
