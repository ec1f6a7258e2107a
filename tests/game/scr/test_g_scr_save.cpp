// The save builtins through level scripts: the file names and fields of the
// queued request, the refusals before anything is queued, the commit of a
// waiting save by its id, and what scripts learn of the last save and load.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "game/save/g_save_local.h"
#include "game/game.h"
#include "server/sv_local.h"
#include "server/sv_save_local.h"
#include "tests/game/scr/g_scr_builtin_test_support.h"
#include "tests/support/test_engine_clock.h"

namespace
{
ScrBuiltinFunc Functions(const char **name, int *developer)
{
    if (ScrBuiltinFunc helper = gscrtest::Lookup(name, developer))
        return helper;
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetFunction(name, developer));
}

class ScriptSaveTest : public gscrtest::GScrTest
{
protected:
    void SetUp() override
    {
        GScrTest::SetUp();
        Dvar_RegisterString("mapname", "", 0, "The current map name");
        if (!Dvar_FindVar("g_reloading"))
            Dvar_RegisterInt("g_reloading", 0, 0, 4, 0x40, "True if the game is reloading");
        Dvar_SetIntByName("g_reloading", 0);
        SV_ClearSaveQueue();
        SV_SetRestartStateForTest(0);
        SaveGame_ResetForTest();
        svs.time = 1000;
        g_entities[0].health = 100;
    }
    void TearDown() override
    {
        SV_SetRestartStateForTest(0);
        SV_ClearSaveQueue();
        SaveGame_ResetForTest();
        GScrTest::TearDown();
    }
    // Loading the test level names the map "maps/test": the body runs on "proving_ground".
    std::string Run(const std::string &body)
    {
        return RunBodyWith("setmapname(\"proving_ground\");\n" + body, Functions);
    }
};

struct QueuedCase
{
    const char *body;
    const char *log;
    const char *file;
    const char *description;
    const char *screenShot;
    int kind;
    int suppressNotify;
};

TEST_F(ScriptSaveTest, TheRequestNamesTheMapAndCarriesTheScriptsFields)
{
    const QueuedCase cases[] = {
        {"savegame(\"levelstart\");", "", "proving_ground", "", "$default", 2, 0},
        {"savegame(\"LevelStart\");", "", "proving_ground", "", "$default", 2, 0},
        {"savegame(\"bridge\");", "", "proving_ground-bridge", "", "$default", 2, 0},
        {"savegame(\"\");", "", "proving_ground-auto", "", "$default", 2, 0},
        {"savegame(\"cp_2-b\", &\"GAME_CHECKPOINT\", \"shot_cp2\", 7);", "", "proving_ground-cp_2-b", "GAME_CHECKPOINT",
         "shot_cp2", 2, 1},
        {"log(savegamenocommit(\"tower\", &\"GAME_TOWER\", \"shot\", 0));", "1\n", "proving_ground-tower", "GAME_TOWER",
         "shot", 1, 0},
    };
    for (const QueuedCase &c : cases)
    {
        SCOPED_TRACE(c.body);
        SV_ClearSaveQueue();
        SaveGame_ResetForTest();   // automatic saves count from 1 again
        EXPECT_EQ(c.log, Run(c.body));
        ASSERT_EQ(1, SV_GetQueuedSaveCount());
        const SvSaveRequest *r = SV_GetQueuedSave(0);
        EXPECT_STREQ(c.file, r->name);
        EXPECT_STREQ(c.description, r->description);
        EXPECT_STREQ(c.screenShot, r->screenShotName);
        EXPECT_EQ(1, r->type);
        EXPECT_EQ(c.kind, r->flags);
        EXPECT_EQ(c.suppressNotify, r->suppressNotify);
    }
}

TEST_F(ScriptSaveTest, AFileNameKeepsSixtyThreeCharacters)
{
    EXPECT_EQ("", Run("savegame(\"" + std::string(80, 'x') + "\");"));
    ASSERT_EQ(1, SV_GetQueuedSaveCount());
    EXPECT_EQ("proving_ground-" + std::string(63 - 15, 'x'), SV_GetQueuedSave(0)->name);
}

struct RefusedCase
{
    const char *body;
    const char *error;
};

// A save name becomes part of a file's path: whatever could name another
// folder, a device or a stream is refused before the request is queued.
TEST_F(ScriptSaveTest, RefusedSavesQueueNothing)
{
    const char *const badName =
        "ERR Illegal save name \"%s\": a save name may hold only letters, digits, '_' and '-'\n";
    const RefusedCase names[] = {
        {"..", ".."},       {"../cfg", "../cfg"}, {"a/b", "a/b"}, {"a\\\\b", "a\\b"},   {"c:", "c:"},
        {"con:x", "con:x"}, {"a b", "a b"},       {"a.b", "a.b"}, {"save%s", "save%s"},
    };
    for (const RefusedCase &c : names)
    {
        SCOPED_TRACE(c.body);
        char expected[256];
        snprintf(expected, sizeof(expected), badName, c.error);
        EXPECT_EQ(expected, Run(std::string("savegame(\"") + c.body + "\");"));
        EXPECT_EQ(std::string(expected), Run(std::string("savegamenocommit(\"") + c.body + "\");"));
        EXPECT_EQ(0, SV_GetQueuedSaveCount());
    }

    g_entities[0].health = 0;
    EXPECT_EQ("ERR Attempting to save while dead\n", Run("savegame(\"bridge\");"));
    EXPECT_EQ("ERR Attempting to save while dead\n", Run("x = savegamenocommit(\"bridge\");"));
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
}

TEST_F(ScriptSaveTest, OneAutosaveAServerFrameAndNoneWhileReloading)
{
    EXPECT_EQ("1\nERR Attempting to save multiple times in a single frame.\n",
              Run("log(savegamenocommit(\"a\"));\nsavegame(\"b\");"));
    EXPECT_EQ(1, SV_GetQueuedSaveCount());
    EXPECT_TRUE(SV_ProcessPendingSaves());   // the server frame writes it
    EXPECT_EQ("2\n", Run("log(savegamenocommit(\"b\"));"));

    EXPECT_TRUE(SV_ProcessPendingSaves());
    Dvar_SetIntByName("g_reloading", 1);
    EXPECT_EQ("ERR Attempting to save during a restart.\n", Run("savegame(\"c\");"));
    Dvar_SetIntByName("g_reloading", 0);
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
    EXPECT_EQ("3\n", Run("log(savegamenocommit(\"c\"));"));
}

TEST_F(ScriptSaveTest, ASaveClearsTheEnginesOwnCommit)
{
    SaveGame_SetCommittedByCode(true);
    Run("savegame(\"bridge\");");
    EXPECT_FALSE(SaveGame_IsCommittedByCode());
}

struct CommitCase
{
    const char *name;
    int pendingState;
    int pendingId;
    int lastId;
    bool committedByCode;
    int argument;
    const char *log;
    int commits;
};

TEST_F(ScriptSaveTest, CommitSaveCommitsOnlyTheWaitingSaveOfItsId)
{
    const CommitCase cases[] = {
        {"its own id", 4, 3, 0, false, 3, "", 1},
        {"another id", 4, 3, 0, false, 2, "ERR Save Commit attempted on incorrect save currentsave:2, commit:3\n", 0},
        {"nothing waits, no last id", 0, 0, 0, false, 5, "", 0},
        {"nothing waits, the last id", 5, 3, 3, false, 3, "", 0},
        {"nothing waits, another id", 5, 3, 3, false, 4,
         "ERR Save Commit attempted with no valid committable save available\n", 0},
        {"the engine committed it", 4, 3, 0, true, 9, "", 0},
    };
    for (const CommitCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        SaveGame_ResetForTest();
        SaveGame_SetPendingForTest(c.pendingState, c.pendingId);
        SaveGame_SetLastSaveForTest(c.lastId, false, false);
        SaveGame_SetCommittedByCode(c.committedByCode);
        EXPECT_EQ(c.log, Run("commitsave(" + std::to_string(c.argument) + ");"));
        EXPECT_EQ(c.commits, SaveGame_GetCommitCountForTest());
        EXPECT_FALSE(SaveGame_IsCommittedByCode());
    }
}

TEST_F(ScriptSaveTest, TheIdThatSaveGameNoCommitReturnsCommitsOnce)
{
    EXPECT_EQ("1\n", Run("log(savegamenocommit(\"bridge\"));"));
    SaveGame_SetPendingForTest(SAVE_PENDING_WRITTEN, SV_GetQueuedSave(0)->saveId);   // the frame wrote it
    EXPECT_EQ("", Run("commitsave(1);\ncommitsave(1);"));
    EXPECT_EQ(1, SaveGame_GetCommitCountForTest());
}

// A loaded save is the last save: the thread it restores, waiting to commit
// the save's own id, finds it committed, whatever later saves of another
// play were committed before the load.
TEST_F(ScriptSaveTest, TheRestoredCommitOfALoadedSaveIsNoError)
{
    SaveGame_SetPendingForTest(SAVE_PENDING_WRITTEN, 9);
    ASSERT_TRUE(SaveGame_Commit());

    // The load of a save of id 5 from its file.
    SaveGame_InitBuffers();
    SaveGame *loaded = SaveGame_GetCurrent();
    loaded->header.saveId = 5;
    SaveGame_BeginRead(loaded, 0, 0);
    SaveGame_FinishLoad(loaded);

    EXPECT_EQ("", Run("commitsave(5);"));
    EXPECT_EQ("ERR Save Commit attempted with no valid committable save available\n", Run("commitsave(9);"));
}

TEST_F(ScriptSaveTest, WhatScriptsLearnOfTheLastSaveAndLoad)
{
    const struct
    {
        bool gameFileError;
        bool clientFileError;
        const char *log;
    } saved[] = {{false, false, "1\n"}, {true, false, "0\n"}, {false, true, "0\n"}, {true, true, "0\n"}};
    for (const auto &c : saved)
    {
        SaveGame_SetLastSaveForTest(2, c.gameFileError, c.clientFileError);
        EXPECT_EQ(c.log, Run("log(issavesuccessful());"));
    }
    SaveGame_SetLastLoadTimeForTest(Sys_Milliseconds());
    EXPECT_EQ("1\n", Run("log(issaverecentlyloaded());"));
    SaveGame_SetLastLoadTimeForTest(Sys_Milliseconds() - 2500);
    EXPECT_EQ("0\n", Run("log(issaverecentlyloaded());"));
}

// The load's time is on the engine clock, which turns negative after 24.8
// days of running and wraps after 49.7: a load is recent for two seconds
// after it, and no load (0) is not recent once the clock reads negative.
TEST_F(ScriptSaveTest, ALoadIsRecentForTwoSecondsWhereverTheClockReads)
{
    testclock::EngineClock clock;
    const struct
    {
        unsigned loaded;
        unsigned now;
        const char *log;
    } cases[] = {
        {0x7FFFFFFFu - 500, 0x7FFFFFFFu + 1000, "1\n"},   // over the turn to negative
        {0xFFFFFFFFu - 500, 1000, "1\n"},                 // over the wrap
        {0x7FFFFFFFu - 500, 0x7FFFFFFFu + 2000, "0\n"},
        {0, 0x80000010u, "0\n"},   // never loaded, the clock negative
        {0, 0xF0000000u, "0\n"},
        {1000, 1000 + 0x80000000u + 5, "0\n"},   // a load 24.8 days ago
    };
    for (const auto &c : cases)
    {
        SaveGame_SetLastLoadTimeForTest((int)c.loaded);
        clock = c.now;
        EXPECT_EQ(c.log, Run("log(issaverecentlyloaded());")) << c.loaded << " at " << c.now;
    }
    SaveGame_SetLastLoadTimeForTest(0);
}
}   // namespace
