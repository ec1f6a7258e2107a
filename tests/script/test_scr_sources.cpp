// Where a script's text comes from: raw files of the loaded zones, loose
// files that win in mod and developer play, and the texts a saved game
// carried.
#include "tests/database/db_test_zone.h"
#include "tests/script/scr_load_test_support.h"

namespace
{
class ScrSourceTest : public dbtest::DatabaseTest
{
protected:
    void SetUp() override
    {
        dbtest::DatabaseTest::SetUp();
        scrload::RegisterDvars();
    }

    void TearDown() override
    {
        for (int inst = 0; inst < SCRIPTINSTANCE_COUNT; ++inst)
        {
            Scr_FreeScripts(inst);
            Scr_ForgetLoadTables(inst);
            Scr_SetDebugFlags(inst, false, false);
        }
        fstest::SetDvar("fs_game", "");
        fstest::SetDvar("developer", "0");
        fstest::SetDvar("useFastFile", "0");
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
        fstest::SetDvar("fs_game", c.game);
        fstest::SetDvar("developer", c.developer);
        fstest::SetDvar("useFastFile", c.fastFile);
        scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
        const std::string name = "maps/r" + std::to_string(i);
        scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, name.c_str());
        ASSERT_TRUE(r.ok) << r.error;
        const bool zone = Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, name.c_str(), "fromzone") != 0;
        const bool disk = Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, name.c_str(), "fromdisk") != 0;
        const std::string got = !r.table ? "missing" : zone ? "zone" : disk ? "disk" : "?";
        EXPECT_EQ(c.expect, got);
        Scr_FreeScripts(SCRIPTINSTANCE_SERVER);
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
    fstest::SetDvar("useFastFile", "1");
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    scrload::LoadResult r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/level");
    EXPECT_EQ("unknown function", r.error);   // "done" is not written anywhere

    LoadRawFileZone({{"maps/level.gsc", "#include maps\\_util;\nmain() { helper(); }\ndone() {}"},
                     {"maps/_util.gsc", "helper() { maps\\level::done(); }"},
                     {"clientscripts/level.csc", "main() {}"}});
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    r = scrload::Load(SCRIPTINSTANCE_SERVER, "maps/level");
    ASSERT_TRUE(r.ok && r.table) << r.error;
    EXPECT_EQ(scrload::CodeOf(SCRIPTINSTANCE_SERVER, "maps/_util", "helper"),
              scrload::FirstCallTarget(SCRIPTINSTANCE_SERVER, "maps/level", "main"));
    EXPECT_EQ(scrload::CodeOf(SCRIPTINSTANCE_SERVER, "maps/level", "done"),
              scrload::FirstCallTarget(SCRIPTINSTANCE_SERVER, "maps/_util", "helper"));
    EXPECT_EQ(0, Scr_FindFunctionHandle(SCRIPTINSTANCE_SERVER, "maps/level", "loose"));

    scrload::BeginLoad(SCRIPTINSTANCE_CLIENT, false, false);
    EXPECT_NE(0u, scrload::Load(SCRIPTINSTANCE_CLIENT, "clientscripts/level").table);
}
} // namespace
