// The world's sun at load: the sun file named after the map sets the sun
// dvars and the world's sun from them, a missing file leaves the world
// without a sun (a warning only), the coronas of the last level are
// forgotten; on the recording device the loaded sun is measured and drawn.
// "r_loadsun" and "r_savesun" read and write the same files.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "renderer/r_local.h"
#include "renderer/r_world_local.h"
#include "tests/renderer/rb_sun_test.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/sun_file_damage.h"
#include "tests/support/test_console.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_zones.h"

namespace
{
// Every sun dvar back at its default, so that one test's file does not
// reach the next.
void ResetSunDvars()
{
    for (const char *name : r_sunDvarNames)
        if (const Dvar *dvar = Dvar_FindVar(name))
            Dvar_Reset(dvar, DVAR_SOURCE_INTERNAL);
}

const char kSunFile[] = "r_sunsprite_size \"24\"\n"
                        "r_sunflare_max_size \"1200\"\n"
                        "r_sunflare_max_angle \"60\"\n"
                        "r_sunblind_fadeout \"2.5\"\n"
                        "r_sun_fx_position \"0 0 0\"\n";

class WorldSunTest : public rbsuntest::SunTest
{
protected:
    void SetUp() override
    {
        SunTest::SetUp();
        root = fstest::MakeRoot("wsun");
        files.Start(root);
        ResetSunDvars();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }

    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        ResetSunDvars();
        files.Stop();
        testfiles::RemoveTree(root);
        SunTest::TearDown();
    }

    void PutSunFile(const char *name, const std::string &text)
    {
        fstest::WriteText(root + "\\base\\main_shared\\sun\\" + name + ".sun", text);
    }

    static bool Printed(const std::string &text) { return testconsole::g_console.find(text) != std::string::npos; }

    std::string root;
    fstest::OwnFileSystem files;
};

TEST_F(WorldSunTest, TheMapsSunFileGivesTheWorldItsSunWhichIsThenMeasuredAndDrawn)
{
    PutSunFile("suntest", kSunFile);
    world.sun = GfxSunSettings{};
    R_LoadWorldSun(&world, "maps/mp/suntest.d3dbsp");
    const GfxSunSettings &sun = world.sun;
    ASSERT_EQ(1, sun.hasSun) << testconsole::g_console;
    EXPECT_FLOAT_EQ(24.0f, sun.spriteSize);
    EXPECT_FLOAT_EQ(600.0f, sun.flareMaxHalfSize);
    EXPECT_FLOAT_EQ(0.5f, sun.flareMaxCos);
    EXPECT_EQ(2500, sun.blindFadeOutMs);
    // What the file leaves out keeps the dvar's default.
    EXPECT_EQ(1000, sun.flareFadeInMs);
    EXPECT_NEAR(cosf(45.0f * 0.01745329252f), sun.flareMinCos, 1e-6f);
    EXPECT_NE(nullptr, sun.spriteMaterial);
    EXPECT_NE(nullptr, sun.flareMaterial);
    EXPECT_NEAR(1.0f, sun.sunDirection[0], 1e-6f);
    EXPECT_NEAR(0.0f, sun.sunDirection[1], 1e-6f);
    EXPECT_NEAR(0.0f, sun.sunDirection[2], 1e-6f);
    EXPECT_EQ(24.0f, Dvar_FindVar("r_sunsprite_size")->current.value);

    // The view looks down +x, at the sun: each frame issues the query around
    // the sun quad and draws the sprite facing the eye.
    defaultAnswer.pixels = 256;
    for (int i = 0; i < 4; ++i)
        SunFrame();
    EXPECT_EQ(4, Count("Issue 9 flags=0x2"));
    EXPECT_FLOAT_EQ(1.0f, r_sunQueryState[0].sunDot);
    EXPECT_FLOAT_EQ(1.0f, r_sunQueryState[0].visibility);
    EXPECT_GT(r_sunQueryState[0].flareFade, 0.0f);
}

TEST_F(WorldSunTest, WithoutASunFileTheWorldHasNoSunAndOnlyAWarningIsPrinted)
{
    world.sun.hasSun = 1;
    R_LoadWorldSun(&world, "maps/nosun.d3dbsp");
    EXPECT_TRUE(Printed("WARNING: couldn't load sun file 'sun/nosun.sun'")) << testconsole::g_console;
    EXPECT_FALSE(Printed("ERROR")) << testconsole::g_console;
    EXPECT_EQ(0, world.sun.hasSun);
    for (int i = 0; i < 3; ++i)
        SunFrame();
    EXPECT_EQ(0, Count("Issue"));

    // No map name reads nothing at all.
    testconsole::g_console.clear();
    world.sun.hasSun = 1;
    R_LoadWorldSun(&world, "maps/.d3dbsp");
    EXPECT_EQ(0, world.sun.hasSun);
    EXPECT_FALSE(Printed("sun file")) << testconsole::g_console;
}

// A line naming no sun dvar is warned about and skipped; a file without a
// terminating zero, or with a zero inside, is read up to its end or the zero.
TEST_F(WorldSunTest, AnUnknownDvarIsSkippedWithAWarningAndTheRestApplies)
{
    PutSunFile("odd", std::string("r_sunflare_max_size \"800\"\nr_not_a_sun_dvar \"4\"\nr_sunsprite_size \"40\"\n") +
                          std::string(1, '\0') + "r_sunblind_fadeout \"9\"\n");
    R_LoadWorldSun(&world, "odd");
    EXPECT_TRUE(Printed("WARNING: unknown dvar 'r_not_a_sun_dvar' in file 'sun/odd.sun'")) << testconsole::g_console;
    EXPECT_EQ(1, world.sun.hasSun);
    EXPECT_FLOAT_EQ(400.0f, world.sun.flareMaxHalfSize);
    EXPECT_FLOAT_EQ(40.0f, world.sun.spriteSize);
    EXPECT_EQ(3000, world.sun.blindFadeOutMs);
}

// A damaged sun file still gives the world a sun inside what its dvars
// allow: a line the reader cannot use is warned about and skipped, and the
// loaded sun is then measured and drawn.
TEST_F(WorldSunTest, SeededDamagedSunFilesLoadSoundlyAndDraw)
{
    const std::string good = sundamage::SampleFile();
    defaultAnswer.pixels = 256;
    for (uint32_t i = 0; i < 300; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20270103, "sun file", i);
        PutSunFile("damaged", sundamage::Damage(rng, good));
        testconsole::g_console.clear();
        world.sun = GfxSunSettings{};
        R_LoadWorldSun(&world, "maps/damaged.d3dbsp");
        ASSERT_EQ("", sundamage::Check(world.sun)) << "case " << i << "\n" << testconsole::g_console;
        ASSERT_FALSE(Printed("ERROR")) << "case " << i << "\n" << testconsole::g_console;
        SunFrame();
        SunFrame();
        ResetSunDvars();
    }
}

// "r_loadsun" wants one name, cheats and a loaded world; "r_savesun" writes
// the sun dvars in the file's form, which "r_loadsun" then reads back.
TEST_F(WorldSunTest, TheSunCommandsCheckTheirArgumentsAndSaveWhatTheyLoad)
{
    auto run = [](const char *line, void (*command)()) {
        testconsole::g_console.clear();
        Cmd_TokenizeString(line);
        command();
        Cmd_EndTokenizedString();
    };
    const Dvar *cheats = Dvar_FindVar("sv_cheats");
    ASSERT_NE(nullptr, cheats);
    const bool savedCheats = cheats->current.enabled;
    Dvar_SetBool(cheats, true);

    run("r_loadsun a b", R_LoadSun_f);
    EXPECT_TRUE(Printed("USAGE: r_loadsun <sunname>\n  sunname must not have an extension\n"));
    run("r_savesun", R_SaveSun_f);
    EXPECT_TRUE(Printed("USAGE: r_savesun <sunname>\n  sunname must not have an extension\n"));

    Dvar_SetFromString(Dvar_FindVar("r_sunflare_max_size"), "1800", DVAR_SOURCE_CONSOLE);
    Dvar_SetFromString(Dvar_FindVar("r_sun_fx_position"), "-90 0 0", DVAR_SOURCE_CONSOLE);
    run("r_savesun saved", R_SaveSun_f);
    // The file goes to the game folder, where loose files other than the
    // configurations are not read: a designer moves it to main_shared.
    const std::string text = testfiles::ReadWholeFile(root + "\\base\\main\\sun\\saved.sun");
    EXPECT_EQ(0u, text.find("r_sunsprite_shader \"sun\"\nr_sunsprite_size \"16\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("r_sunflare_max_size \"1800\"\n")) << text;
    EXPECT_NE(std::string::npos, text.find("r_sun_fx_position \"-90 0 0\"\n")) << text;
    PutSunFile("saved", text);

    ResetSunDvars();
    world.sun = GfxSunSettings{};
    run("r_loadsun saved", R_LoadSun_f);
    EXPECT_EQ(1, world.sun.hasSun) << testconsole::g_console;
    EXPECT_FLOAT_EQ(900.0f, world.sun.flareMaxHalfSize);
    EXPECT_NEAR(1.0f, world.sun.sunDirection[2], 1e-6f);

    world.sun = GfxSunSettings{};
    Dvar_SetBool(cheats, false);
    run("r_loadsun saved", R_LoadSun_f);
    EXPECT_TRUE(Printed("You must have cheats enabled to use r_loadsun\n"));
    Dvar_SetBool(cheats, true);
    R_SetCurrentWorldForTest(nullptr);
    run("r_loadsun saved", R_LoadSun_f);
    EXPECT_TRUE(Printed("You can't r_loadsun while a map isn't loaded\n"));
    R_SetCurrentWorldForTest(&world);
    EXPECT_EQ(0, world.sun.hasSun);
    Dvar_SetBool(cheats, savedCheats);
}

// While "r_sun_from_dvars" is on, each scene follows the sun dvars.
TEST_F(WorldSunTest, WithSunFromDvarsEachSceneTakesTheSunDvars)
{
    world.sun = GfxSunSettings{};
    Dvar_SetFromString(Dvar_FindVar("r_sunflare_max_size"), "300", DVAR_SOURCE_CONSOLE);
    const RefDef refdef = {};
    Dvar_SetBool(r_sun_from_dvars, false);
    R_RenderScene(&refdef);
    EXPECT_EQ(0, world.sun.hasSun);
    Dvar_SetBool(r_sun_from_dvars, true);
    R_RenderScene(&refdef);
    Dvar_SetBool(r_sun_from_dvars, false);
    EXPECT_EQ(1, world.sun.hasSun);
    EXPECT_FLOAT_EQ(150.0f, world.sun.flareMaxHalfSize);
}
}   // namespace

namespace
{
const char kSunMapName[] = "maps/sunworld.d3dbsp";

// A world of no surfaces: all the sun needs is the level's name.
void AddEmptyWorld(ZwZone *zone)
{
    ZwGfxMap m{};
    m.name = kSunMapName;
    ZW_AddGfxMap(zone, m);
}

class WorldLoadSunTest : public ffzone::ZoneTest
{
protected:
    void SetUp() override
    {
        // Without a renderer the sun dvars are this test's own.
        if (!Dvar_FindVar(r_sunDvarNames[0]))
            R_RegisterSunDvars();
        root = fstest::MakeRoot("wlsun");
        files.Start(root);
        ResetSunDvars();
        savedClients = r_rendererParams.localClientCount;
        r_rendererParams.localClientCount = 1;
    }

    void TearDown() override
    {
        R_SetCurrentWorldFromMap(nullptr);
        r_rendererParams.localClientCount = savedClients;
        ResetSunDvars();
        files.Stop();
        testfiles::RemoveTree(root);
        ZoneTest::TearDown();
    }

    std::string root;
    fstest::OwnFileSystem files;
    int savedClients = 0;
};

// The world built from the level's render record takes the sun of the
// level's sun file, and the coronas the last level left are forgotten; a
// level without a render record has no world.
TEST_F(WorldLoadSunTest, ALoadedWorldTakesItsLevelsSunAndForgetsTheLastLevelsCoronas)
{
    fstest::WriteText(root + "\\base\\main_shared\\sun\\sunworld.sun", kSunFile);
    testzones::Zone zone;
    AddEmptyWorld(zone);
    ffzone::LoadResult result = LoadZone(zone, "sunworld");
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *map = Find(ASSET_TYPE_GFX_MAP, kSunMapName);
    ASSERT_NE(nullptr, map);

    CoronaState &coronas = r_coronaState[0];
    coronas.activeCount = 3;
    coronas.candidateCount = 2;
    coronas.active[0].inUse = true;
    R_LoadWorldFromMap(kSunMapName, map->header);
    const GfxWorld *world = R_GetCurrentWorld();
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(1, world->sun.hasSun);
    EXPECT_FLOAT_EQ(600.0f, world->sun.flareMaxHalfSize);
    EXPECT_FLOAT_EQ(24.0f, world->sun.spriteSize);
    EXPECT_EQ(0, world->coronaCount);
    EXPECT_EQ(0, coronas.activeCount);
    EXPECT_EQ(0, coronas.candidateCount);
    EXPECT_FALSE(coronas.active[0].inUse);

    R_LoadWorldFromMap(kSunMapName, nullptr);
    EXPECT_EQ(nullptr, R_GetCurrentWorld());
}
}   // namespace
