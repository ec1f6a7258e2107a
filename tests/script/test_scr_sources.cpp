// Where a script's text comes from: raw files of the loaded zones, loose
// files that win in mod and developer play, and the texts a saved game
// carried.
#include "tests/support/test_heap.h"

#include "game/game.h"
#include "tests/database/db_test_zone.h"
#include "tests/script/scr_load_test_support.h"
#include "tests/support/test_random.h"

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
        // As the game's start: the common zone's weapons fall back to the
        // "null" sound of "code_post_gfx".
        Load({{"code_post_gfx", ZONE_FLAG_CODE_POST_GFX, 0}, {"common", ZONE_FLAG_COMMON, 0}});
    }
};

// Against the game's own function and method tables, so that a name the
// game does not have fails here as it would in a level start.
TEST_F(ScrGameFolderTest, TheEntryPointsALevelStartAsksForAllCompile)
{
    scrload::BeginLoad(SCRIPTINSTANCE_SERVER, false, false);
    Scr_SetBuiltinLookups(SCRIPTINSTANCE_SERVER, GScr_LookupFunction, GScr_LookupMethod);
    fstest::SetDvar("useFastFile", "1");
    std::vector<int> handles(64, 0);
    ScrFunctionList list = {(int)handles.size(), 0, handles.data()};
    ASSERT_EQ("", scrload::Guarded([&] {
                  Scr_LoadAnimScriptLabels(&list);
                  GScr_LoadScriptAndLabel(&list, "maps/sample_level", SCRIPTINSTANCE_SERVER, "main");
                  GScr_LoadScriptAndLabel(&list, "maps/proving_ground", SCRIPTINSTANCE_SERVER, "main");
              }))
        << testconsole::g_console;
    ASSERT_EQ(SCR_ANIMSCRIPT_LABEL_COUNT + 2, list.count);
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
// Script texts carried in a save file after the memory file: written from
// the buffers marked for saving, read back as the pending texts that the
// next load takes, or stepped over; bad counts and lengths are refused.
class ScrSavedTextsTest : public ScrSourceTest
{
protected:
    static const int kServer = SCRIPTINSTANCE_SERVER;

    void SetUp() override
    {
        ScrSourceTest::SetUp();
        Scr_FreeSourceBuffers(kServer);
        Scr_ClearSavedSourceTexts(kServer);
    }

    void TearDown() override
    {
        Scr_FreeSourceBuffers(kServer);
        Scr_ClearSavedSourceTexts(kServer);
        ScrSourceTest::TearDown();
    }

    // The save file as the reader opens it: a file of the search path.
    void WriteFile(const std::vector<uint8_t> &bytes)
    {
        fstest::WriteText(base + "\\main_shared\\texts.sav", std::string(bytes.begin(), bytes.end()));
    }

    // What the writer wrote into the user folder.
    static std::vector<uint8_t> ReadWritten()
    {
        std::string text;
        testfiles::ReadWholeFile(std::string(FS_GetUserFolder()) + "\\texts.sav", &text);
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // Runs read or skip on the file with the two debug bytes given; the
    // drop error's text, empty when none.
    static std::string ReadTexts(bool skip, uint8_t keepsDebug, uint8_t developerScript, int *left = nullptr)
    {
        static uint8_t image[6];
        const uint8_t bytes[6] = {6, 0, 0, 0, keepsDebug, developerScript};
        memcpy(image, bytes, 6);
        static MemoryFile file;
        MemFile_InitForReading(&file, image, 6, true, MEMFILE_PLAIN);
        FileHandle f = 0;
        FS_FOpenFileRead("texts.sav", &f);
        std::string error;
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) == 0)
        {
            if (skip)
                Scr_SkipSourceTexts(&file, f);
            else
                Scr_ReadSourceTexts(&file, f);
        }
        else
        {
            com_errorEntered = 0;
            error = Com_GetErrorMessage();
        }
        if (left)
        {
            char rest[64];
            *left = FS_Read(rest, sizeof(rest), f);
        }
        FS_FCloseFile(f);
        return error;
    }

    static std::string NextText(const char *name)
    {
        ScrSourceText out;
        if (!Scr_ReadFileForInstance(name, nullptr, kServer, &out))
            return "<missing>";
        std::string text(out.text, (size_t)out.length);
        Scr_ReleaseSourceText(&out);
        return text;
    }
};

TEST_F(ScrSavedTextsTest, TextsGoIntoTheSaveFileAndComeBackForTheNextLoad)
{
    Scr_SetDebugFlags(kServer, true, false);
    Scr_AddSourceBuffer(kServer, "maps/a.gsc", nullptr, "a()\n{\n}\n", 8);
    Scr_AddSourceBuffer(kServer, "maps/gone.gsc", nullptr, nullptr, -1);
    Scr_AddSourceBuffer(kServer, "maps/b.gsc", nullptr, "b(){}", 5);
    Scr_AddSourceBuffer(kServer, "maps/empty.gsc", nullptr, "", 0);
    FileHandle f = FS_FOpenFileWrite("texts.sav");
    ASSERT_NE(0, f);
    int bytes = 100;
    Scr_WriteSourceTexts(f, &bytes);
    FS_FCloseFile(f);
    // Count 4; "a" with its line breaks as zero bytes; the missing file -1;
    // "b"; the empty file, its length alone.
    const std::vector<uint8_t> golden = {4,    0,    0,    0, 8, 0, 0, 0,   'a', '(', ')', 0,   '{', 0, '}', 0, 0xFF,
                                         0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 'b', '(', ')', '{', '}', 0,   0, 0,   0};
    const std::vector<uint8_t> written = ReadWritten();
    EXPECT_EQ(golden, written);
    EXPECT_EQ(100 + (int)golden.size(), bytes);
    WriteFile(written);

    Scr_FreeSourceBuffers(kServer);
    Scr_SetDebugFlags(kServer, false, false);
    int left = -1;
    EXPECT_EQ("", ReadTexts(false, 1, 1, &left));
    EXPECT_EQ(0, left);
    EXPECT_TRUE(Scr_IsDeveloperScript(kServer));
    EXPECT_EQ("a()\n{\n}\n", NextText("maps/a.gsc"));
    EXPECT_EQ("<missing>", NextText("maps/gone.gsc"));
    EXPECT_EQ("b(){}", NextText("maps/b.gsc"));
    EXPECT_EQ("", NextText("maps/empty.gsc")) << "an empty file is not a missing one";
    EXPECT_TRUE(Scr_SourcesFromSaveGame(kServer));

    // Skipping steps over all of them and leaves nothing pending.
    Scr_FreeSourceBuffers(kServer);
    EXPECT_EQ("", ReadTexts(true, 1, 0, &left));
    EXPECT_EQ(0, left);
    EXPECT_FALSE(Scr_IsDeveloperScript(kServer));
    EXPECT_FALSE(Scr_SourcesFromSaveGame(kServer));
    // Without the debug byte nothing follows the memory file.
    EXPECT_EQ("", ReadTexts(false, 0, 0, &left));
    EXPECT_EQ((int)golden.size(), left);
}

TEST_F(ScrSavedTextsTest, NothingIsWrittenWithoutDebugInformation)
{
    Scr_SetDebugFlags(kServer, false, false);
    Scr_AddSourceBuffer(kServer, "maps/a.gsc", nullptr, "a(){}", 5);
    FileHandle f = FS_FOpenFileWrite("texts.sav");
    int bytes = 0;
    Scr_WriteSourceTexts(f, &bytes);
    FS_FCloseFile(f);
    EXPECT_EQ(0, bytes);
    EXPECT_TRUE(ReadWritten().empty());
}

TEST_F(ScrSavedTextsTest, BadCountsAndLengthsAreRefused)
{
    struct Case
    {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    const Case cases[] = {
        {"negative count", {0xFB, 0xFF, 0xFF, 0xFF}, "bad file count"},
        {"count past any load", {0, 0, 0, 0x40}, "bad file count"},
        {"length below -1", {2, 0, 0, 0, 1, 0, 0, 0, 'x', 0xFE, 0xFF, 0xFF, 0xFF}, "bad text length"},
        {"length past any file", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "bad text length"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(c.bytes);
        for (bool skip : {false, true})
        {
            const std::string error = ReadTexts(skip, 1, 0);
            EXPECT_NE(std::string::npos, error.find("Scr_ReadSourceTexts: corrupt source texts")) << error;
            EXPECT_NE(std::string::npos, error.find(c.message)) << error;
            EXPECT_EQ("<missing>", NextText("maps/x.gsc")) << "nothing stays pending";
            Scr_FreeSourceBuffers(kServer);
        }
    }
}
// A length refused after texts were read gives their memory back: loading
// the damaged save again and again does not use up the process's memory.
TEST_F(ScrSavedTextsTest, RefusedTextsKeepNoMemory)
{
    const uint32_t length = 64 * 1024;
    std::vector<uint8_t> bytes = {2, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(length >> (8 * i)));
    bytes.insert(bytes.end(), length, 'x');
    bytes.insert(bytes.end(), {0xFE, 0xFF, 0xFF, 0xFF});
    WriteFile(bytes);
    EXPECT_NE(std::string::npos, ReadTexts(false, 1, 0).find("bad text length"));
    const size_t before = HeapBytesInUse();
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(std::string::npos, ReadTexts(false, 1, 0).find("bad text length"));
    const size_t after = HeapBytesInUse();
    EXPECT_LT(after, before + 4 * length) << (after - before) << " bytes more in use";

    // Nor is any held once the error is raised: after a good read, which
    // keeps nothing but the texts it hands on, the refused one ends where it
    // began.
    WriteFile({1, 0, 0, 0, 1, 0, 0, 0, 'a'});
    EXPECT_EQ("", ReadTexts(false, 1, 0));
    Scr_ClearSavedSourceTexts(kServer);
    WriteFile(bytes);
    const size_t idle = HeapBytesInUse();
    EXPECT_NE(std::string::npos, ReadTexts(false, 1, 0).find("bad text length"));
    const size_t refused = HeapBytesInUse();
    EXPECT_LT(refused, idle + length / 2) << (refused - idle) << " bytes more in use";
}

TEST_F(ScrSavedTextsTest, DamagedTextsLoadOrAreRefused)
{
    const std::vector<uint8_t> good = {2, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 'b', 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 60; ++i)
    {
        testrandom::Random rng = testrandom::Stream(5, "saved source texts", i);
        std::vector<uint8_t> b = good;
        const size_t at = rng.Below((uint32_t)b.size());
        if (rng.Below(3) == 0)
            b.resize(at);
        else
            b[at] = (uint8_t)rng.Below(256);
        WriteFile(b);
        const std::string error = ReadTexts(rng.Below(2) != 0, 1, 0);
        EXPECT_TRUE(error.empty() || error.find("Scr_ReadSourceTexts: corrupt source texts") != std::string::npos)
            << error;
        Scr_ClearSavedSourceTexts(kServer);
    }
}

} // namespace
