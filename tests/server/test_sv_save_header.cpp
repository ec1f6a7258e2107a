// Saved games as the server reads them: headers written from the layout
// (the versions read and refused, short and missing files), the map and
// campaign they name, refused when a name could act on a command line or a
// path, damaged headers from a seed, and the load commands that leave a save
// pending for the next server frame.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "game/save/g_save_local.h"
#include "game/game.h"
#include "server/sv_save_local.h"
#include "server/server.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/save_header_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"

using fstest::g_console;

namespace
{
// Counts overlapping hits too, because each search resumes one character after the last hit: "aa"
// is found twice in "aaa".
int CountOf(const std::string &text, const char *part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Gives each test a file tree of its own with the file system started on it. Dvars, the pending
// load and the save state are global and outlive a test, so both SetUp and TearDown put them back.
class SaveHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        svtest::StartServerDvarsOnce();
        com_errorEntered = 0;
        root = fstest::MakeRoot("svsave");
        // Ends in a backslash because Write appends the relative path directly.
        shared = root + "\\base\\main_shared\\";
        fstest::StartFileSystem(root);
        g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
        fstest::SetDvar("com_playerProfile", "pat");
        // Registered only when absent, since a dvar made by an earlier test is still there. These
        // are the switches that turn saving off, and the handlers under test may look them up.
        for (const char *name : {"arcademode", "onlinegame", "zombiemode", "credits_active"})
        {
            if (!Dvar_FindVar(name))
                Dvar_RegisterBool(name, false, 0, name);
        }
        if (!Dvar_FindVar("sv_lastSaveGame"))
            Dvar_RegisterString("sv_lastSaveGame", "", 0, "Last save game");
        SV_ClearPendingLoad();
        SaveGame_ResetForTest();
        // A running server takes a pending load at its next frame.
        wasRunning = Dvar_GetBool("sv_running");
        Dvar_SetBoolByName("sv_running", true);
    }
    void TearDown() override
    {
        // Puts back the value found in SetUp, so a test that stops the server does not leave it
        // stopped for the next one.
        Dvar_SetBoolByName("sv_running", wasRunning);
        Sys_SetConsoleCapture(nullptr);
        fstest::SetDvar("com_playerProfile", "");
        fstest::SetDvar("sv_lastSaveGame", "");
        Dvar_SetBoolByName("zombiemode", false);
        SV_ClearPendingLoad();
        SaveGame_ResetForTest();
        // The file system has to let go of its files before the tree is deleted, as Windows can
        // refuse to delete a file that is still open.
        FS_Shutdown();
        fstest::RemoveTree(root);
    }
    // Takes a path relative to main_shared with forward slashes and stores the file under the
    // Windows form: "save/a.svg" becomes root\base\main_shared\save\a.svg.
    void Write(const std::string &path, const std::string &bytes)
    {
        std::string file = shared + path;
        for (char &c : file)
        {
            if (c == '/')
                c = '\\';
        }
        fstest::WriteEveryByte(file, bytes);
    }
    // Runs a load command's handler on the server argument stack.
    static testerrors::Raised Run(void (*handler)(), const char *line)
    {
        Cmd_TokenizeServerString(line);
        // Catches an error the handler raises and returns its code and message. The tests read a
        // code of -1 as "no error raised".
        testerrors::Raised raised = testerrors::RaiseOf(handler);
        // Resets the argument stacks whole, so the next command starts from empty ones even when
        // the handler left through an error.
        Cmd_ResetArgStacks();
        return raised;
    }
    std::string root;
    std::string shared;
    bool wasRunning = false;
};

TEST_F(SaveHeaderTest, HeadersOfBothVersionsReadAndOthersAreRefusedWithTheirMessage)
{
    // Versions 295 and 296 are both read, although the refusal of 297 names only 296 as expected.
    // Each refusal has a message of its own, so the table also tells which check turned the file
    // down.
    const struct
    {
        const char *name;
        std::string bytes;   // empty: no file
        bool read;
        const char *printed;
    } cases[] = {
        {"v295", savedamage::Header(295, "bog", "american"), true, ""},
        {"v296", savedamage::Header(296, "bog", "american"), true, ""},
        {"v297", savedamage::Header(297, "bog", "american"), false, "Bad save version 297, expecting 296\n"},
        {"short", savedamage::Header(296, "bog", "american").substr(0, 1175), false, "Bad save read.\n"},
        {"missing", "", false, "Can't find savegame save/missing.svg\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("save/") + c.name + ".svg";
        if (!c.bytes.empty())
            Write(path, c.bytes);
        g_console.clear();
        SvSaveHeader header;
        EXPECT_EQ(c.read, SV_ReadSaveHeader(path.c_str(), &header));
        // Compares the whole console text, so a header that is read must print nothing and a
        // refused one exactly its one message.
        EXPECT_EQ(c.printed, g_console);
        if (c.read)
        {
            EXPECT_STREQ("bog", header.mapName);
        }
    }
}

TEST_F(SaveHeaderTest, TheMapNameComesFromTheHeaderAndTheCampaignGoesToItsDvar)
{
    // Slashes inside a map name are allowed; it is the climb with ".." that the next test expects
    // to be refused.
    Write("save/a.svg", savedamage::Header(296, "maps/sp/bog_b", "british"));
    char map[SV_MAP_NAME_SIZE];
    ASSERT_TRUE(SV_GetSaveMapName("save/a.svg", map, (int)sizeof(map)));
    EXPECT_STREQ("maps/sp/bog_b", map);
    const Dvar *campaign = Dvar_FindVar("ui_campaign");
    ASSERT_NE(nullptr, campaign);
    EXPECT_STREQ("british", campaign->current.string);
    // The campaign from the save is only the current value. The reset value stays "american", so
    // resetting the dvar does not bring back the campaign of a loaded save.
    EXPECT_STREQ("american", campaign->reset.string);
    EXPECT_EQ(0x1000, campaign->flags);

    // A map name too long for the caller's buffer is refused, never cut.
    char small[8];
    // The name has 13 characters and needs 14 bytes with its terminator, against the 8 offered
    // here.
    EXPECT_FALSE(SV_GetSaveMapName("save/a.svg", small, (int)sizeof(small)));
}

TEST_F(SaveHeaderTest, NamesThatCouldActOnACommandOrAPathAreRefused)
{
    const std::string full(64, 'm');   // fills the field: no terminator
    const struct
    {
        const char *what;
        std::string map;
        std::string campaign;
    } cases[] = {
        {"command in the map", "bog;quit", "american"},
        {"line in the map", "bog\nquit", "american"},
        {"climb in the map", "../../players/cfg", "american"},
        {"drive in the map", "c:bog", "american"},
        {"empty map", "", "american"},
        {"unterminated map", full, "american"},
        {"command in the campaign", "bog", "a\"b"},
        {"unterminated campaign", "bog", full},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set again for each case, so the check at the end of the loop sees a change made by this
        // case and not one left by an earlier case.
        fstest::SetDvar("ui_campaign", "american");
        Write("save/bad.svg", savedamage::Header(296, c.map, c.campaign));
        char map[SV_MAP_NAME_SIZE] = "unchanged";
        g_console.clear();
        EXPECT_FALSE(SV_GetSaveMapName("save/bad.svg", map, (int)sizeof(map)));
        EXPECT_NE(std::string::npos, g_console.find("Bad map or campaign name in savegame save/bad.svg\n"))
            << g_console;
        // This also covers the rows where only the campaign is bad: both names must pass before
        // the map is handed to the caller.
        EXPECT_STREQ("unchanged", map);
        EXPECT_STREQ("american", Dvar_GetString("ui_campaign"));
    }
}

TEST_F(SaveHeaderTest, DamagedHeadersGiveUsableNamesOrNone)
{
    const std::string good = savedamage::SampleHeader();
    for (uint32_t i = 0; i < 400; ++i)
    {
        // Each case draws from a stream picked by its own index, so the number in a failure
        // message is enough to repeat that damage without running the cases before it.
        testrandom::Random rng = testrandom::Stream(71, "save header", i);
        Write("save/damaged.svg", savedamage::Damage(rng, good));
        char map[SV_MAP_NAME_SIZE];
        // Refusing a damaged header is a valid result. Only names that were accepted are checked,
        // the map from the buffer and the campaign from the dvar that the same call has set.
        if (!SV_GetSaveMapName("save/damaged.svg", map, (int)sizeof(map)))
            continue;
        EXPECT_EQ("", savedamage::CheckName("map", map)) << "case " << i;
        EXPECT_EQ("", savedamage::CheckName("campaign", Dvar_GetString("ui_campaign"))) << "case " << i;
    }
}

TEST_F(SaveHeaderTest, AMapExistsWhenItsCompiledFileOpens)
{
    Write("maps/bog.d3dbsp", "map");
    EXPECT_TRUE(SV_MapExists("bog"));
    EXPECT_EQ("", g_console);
    const std::string longName(60, 'b');   // "maps/" and ".d3dbsp" would not fit
    // A decoy under the first 52 letters of the long name, a path of 5 + 52 + 7 = 64 characters. A
    // lookup that cut the name to fit could open this file and wrongly report the map as found.
    Write("maps/" + longName.substr(0, 52) + ".d3dbsp", "map");
    for (const std::string &name : {std::string("fog"), longName})
    {
        SCOPED_TRACE(name);
        g_console.clear();
        EXPECT_FALSE(SV_MapExists(name.c_str()));
        EXPECT_NE(std::string::npos, g_console.find("Can't find map " + name + "\n")) << g_console;
    }
}

TEST_F(SaveHeaderTest, LoadGameLeavesTheSaveOfTheProfileFolderPending)
{
    const std::string tooLong(130, 'x');
    // The rows show how the path is built: the profile folder goes in front, ".svg" is added
    // unless the name already ends in it in either case, and a leading "save\" is not doubled.
    // None of these files is written, because with the server running the command only records the
    // path.
    const struct
    {
        const char *line;
        const char *pending;
        const char *printed;
    } cases[] = {
        {"loadgame bridge", "profiles/pat/save/bridge.svg", ""},
        {"loadgame bridge.SVG", "profiles/pat/save/bridge.SVG", ""},
        {"loadgame save\\bridge", "profiles/pat/save/bridge.svg", ""},
        {"loadgame internal/vid_restart", "profiles/pat/save/internal/vid_restart.svg", ""},
        {"loadgame", "", "You must specify a savegame to load\n"},
        {"loadgame \"\"", "", "You must specify a savegame to load\n"},
        {"loadgame a;quit", "", "Bad savegame name"},
        {"loadgame ../../cfg", "", "Bad savegame name"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        SV_ClearPendingLoad();
        g_console.clear();
        // Bad names are refused with a printed message, not with an error, so the code is -1 in
        // every row.
        EXPECT_EQ(-1, Run(SV_LoadGame_f, c.line).code);
        EXPECT_STREQ(c.pending, SV_GetPendingLoad());
        if (c.printed[0])
        {
            EXPECT_NE(std::string::npos, g_console.find(c.printed)) << g_console;
        }
        else
        {
            EXPECT_EQ("", g_console);
        }
    }

    // Names that do not fit are refused whole, never cut to another save.
    const std::string longs[] = {"loadgame " + tooLong, "loadgame save/" + tooLong,
                                 "loadgame " + std::string(120, 'y')};
    // The last name has only 120 letters, but "profiles/pat/save/" and ".svg" bring it to 18 + 120
    // + 4 = 142 characters. The length that counts is that of the finished path, not of the
    // argument.
    for (const std::string &line : longs)
    {
        SCOPED_TRACE(line);
        SV_SetPendingLoad("profiles/pat/save/earlier.svg");
        g_console.clear();
        Run(SV_LoadGame_f, line.c_str());
        EXPECT_NE(std::string::npos, g_console.find("is too long")) << g_console;
        // Either result is accepted, an empty pending load or the earlier one untouched; what must
        // not appear is a shortened form of the refused name.
        EXPECT_TRUE(!SV_HasPendingLoad() || !strcmp("profiles/pat/save/earlier.svg", SV_GetPendingLoad()));
        EXPECT_EQ(std::string::npos, std::string(SV_GetPendingLoad()).find("yyy"));
    }

    // With no profile selected (none can be here) the save lies under the
    // game's own "save" folder.
    fstest::SetDvar("com_playerProfile", "");
    SV_ClearPendingLoad();
    g_console.clear();
    Run(SV_LoadGame_f, "loadgame bridge");
    EXPECT_EQ("", g_console);
    EXPECT_STREQ("save/bridge.svg", SV_GetPendingLoad());
}

TEST_F(SaveHeaderTest, ThePendingLoadIsTakenOnceWithItsMap)
{
    Write("profiles/pat/save/bridge.svg", savedamage::Header(296, "bridge_map", "american"));
    SV_SetPendingLoad("profiles/pat/save/bridge.svg");
    ASSERT_TRUE(SV_HasPendingLoad());
    char name[SV_SAVE_PATH_SIZE];
    char map[SV_MAP_NAME_SIZE];
    // Taking the load reads the save's header for the map, fills both buffers and empties the
    // pending name, which is why the second call below fails.
    ASSERT_TRUE(SV_TakePendingLoad(name, (int)sizeof(name), map, (int)sizeof(map)));
    EXPECT_STREQ("profiles/pat/save/bridge.svg", name);
    EXPECT_STREQ("bridge_map", map);
    EXPECT_FALSE(SV_HasPendingLoad());
    EXPECT_FALSE(SV_TakePendingLoad(name, (int)sizeof(name), map, (int)sizeof(map)));

    // A save whose header cannot be read leaves nothing pending either.
    SV_SetPendingLoad("profiles/pat/save/gone.svg");
    EXPECT_FALSE(SV_TakePendingLoad(name, (int)sizeof(name), map, (int)sizeof(map)));
    EXPECT_FALSE(SV_HasPendingLoad());
}

TEST_F(SaveHeaderTest, ContinueLoadsTheLastSaveOrRaisesThatNoneIsThere)
{
    Write("profiles/pat/save/last.svg", savedamage::Header(296, "bog", "american"));
    Write("profiles/pat/save/old.svg", savedamage::Header(295, "bog", "american"));
    // Version 295 passes SV_ReadSaveHeader, yet continuing from it is refused. A save held in
    // memory counts without a file. The last row puts its name in memory as well, so only the
    // check of the name itself can refuse it.
    const struct
    {
        const char *what;
        const char *lastSave;
        bool disabled;
        const char *inMemory;
        bool loads;
    } cases[] = {
        {"the file, current version", "profiles/pat/save/last.svg", false, "", true},
        {"the file, older version", "profiles/pat/save/old.svg", false, "", false},
        {"held in memory only", "profiles/pat/save/mem.svg", false, "profiles/pat/save/mem.svg", true},
        {"no file", "profiles/pat/save/none.svg", false, "", false},
        {"saves disabled", "profiles/pat/save/last.svg", true, "", false},
        {"a name for a command line", "x;quit", false, "x;quit", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        fstest::SetDvar("sv_lastSaveGame", c.lastSave);
        Dvar_SetBoolByName("zombiemode", c.disabled);
        SaveGame_SetCurrentForTest(c.inMemory);
        SV_ClearPendingLoad();
        g_console.clear();
        const testerrors::Raised raised = Run(SV_LoadGameContinue_f, "loadgame_continue");
        if (c.loads)
        {
            EXPECT_EQ(-1, raised.code);
            EXPECT_STREQ(c.lastSave, SV_GetPendingLoad());
            continue;
        }
        // Unlike "loadgame", which prints its refusals, continuing raises a drop, with the same
        // message whatever the reason.
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(ERR_LITERAL_MARKER "Unable to find save.", raised.message);
        EXPECT_FALSE(SV_HasPendingLoad());
    }
}

// A server that does not run takes the load at once: the save's map command
// waits in the command buffer; with nothing to take, no save is there.
TEST_F(SaveHeaderTest, AStoppedServerTakesTheLoadAtOnce)
{
    Write("profiles/pat/save/last.svg", savedamage::Header(296, "bog", "american"));
    Dvar_SetBoolByName("sv_running", false);
    // Empties the command buffer, so the count further down sees only the map commands queued by
    // this test.
    Cbuf_Init();
    fstest::SetDvar("sv_lastSaveGame", "profiles/pat/save/last.svg");
    EXPECT_EQ(-1, Run(SV_LoadGameContinue_f, "loadgame_continue").code);
    EXPECT_FALSE(SV_HasPendingLoad());
    // "last" resolves to the same file through the profile folder, so both commands queue a map
    // command for the map "bog".
    EXPECT_EQ(-1, Run(SV_LoadGame_f, "loadgame last").code);
    EXPECT_FALSE(SV_HasPendingLoad());
    g_console.clear();
    // Both map commands run and read the save's map, which the test does not have.
    Cbuf_Execute(0, 0);
    EXPECT_EQ(2, CountOf(g_console, "Can't find map")) << g_console;

    // The header names a map, yet the file went after the check: the pending
    // change takes nothing.
    SaveGame_SetCurrentForTest("profiles/pat/save/gone.svg");
    // No such file is written. The entry in memory gets the name past the first check, then taking
    // the load fails to read a header, and that failure must raise the same error as a save that
    // was not found.
    fstest::SetDvar("sv_lastSaveGame", "profiles/pat/save/gone.svg");
    const testerrors::Raised raised = Run(SV_LoadGameContinue_f, "loadgame_continue");
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Unable to find save.", raised.message);
    // Drops whatever is still queued, so that it does not run in a later test.
    Cbuf_Init();
}
}   // namespace
