// The save queue: its refusals and their messages, the frame's writes in
// order with the queue and the frame's automatic-save mark emptied after
// them, the internal saves that reload themselves, and the end of a match.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "game/save/g_save_local.h"
#include "game/g_records.h"
#include "game/game.h"
#include "party/party.h"
#include "server/sv_save_local.h"
#include "server/server.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

using testconsole::g_console;

namespace
{
// Catches the commands a test expects in the command buffer: each name runs
// a recorder while the watch lives, then gets its own handler back.
class CommandWatch
{
public:
    explicit CommandWatch(std::vector<const char *> names)
    {
        Recorded().clear();
        for (const char *name : names)
        {
            ConsoleCommand *cmd = Cmd_FindCommand(name);
            if (cmd)
            {
                swapped_.push_back({cmd, cmd->function});
                cmd->function = Record;
                continue;
            }
            added_.emplace_back(new ConsoleCommand());
            Cmd_AddCommand(name, Record, added_.back().get());
        }
    }
    ~CommandWatch()
    {
        for (const auto &s : swapped_)
            s.first->function = s.second;
        for (const auto &cmd : added_)
            Cmd_RemoveCommand(cmd->name);
    }
    static std::vector<std::string> &Recorded()
    {
        static std::vector<std::string> recorded;
        return recorded;
    }

private:
    static void Record()
    {
        std::string line = Cmd_Argv(0);
        for (int i = 1; i < Cmd_Argc(); ++i)
            line += std::string(" ") + Cmd_Argv(i);
        Recorded().push_back(line);
    }
    std::vector<std::pair<ConsoleCommand *, ConsoleCommandHandler>> swapped_;
    std::vector<std::unique_ptr<ConsoleCommand>> added_;
};

void RegisterBoolOnce(const char *name)
{
    if (!Dvar_FindVar(name))
        Dvar_RegisterBool(name, false, 0, name);
}

class SaveQueueTest : public svtest::SlotsTest
{
protected:
    void SetUp() override
    {
        svtest::StartServerDvarsOnce();
        SlotsTest::SetUp();
        if (!Dvar_FindVar("g_reloading"))
            Dvar_RegisterInt("g_reloading", 0, 0, 4, 0x40, "True if the game is reloading");
        for (const char *name : {"arcademode", "onlinegame", "zombiemode", "credits_active"})
            RegisterBoolOnce(name);
        Dvar_SetIntByName("g_reloading", 0);
        SV_ClearSaveQueue();
        SaveGame_ResetForTest();
        Cbuf_Init();
        // A player who is alive: the game saves only then.
        g_entities[0].health = 100;
    }
    void TearDown() override
    {
        Dvar_SetIntByName("g_reloading", 0);
        for (const char *name : {"arcademode", "onlinegame", "zombiemode", "credits_active"})
            Dvar_SetBoolByName(name, false);
        SV_ClearSaveQueue();
        SaveGame_ResetForTest();
        Cbuf_Init();
        g_entities[0].health = 0;
        SlotsTest::TearDown();
    }
    static std::vector<std::string> WrittenNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < SaveGame_GetWriteCountForTest() && i < SAVE_WRITTEN_KEEP; ++i)
            names.push_back(SaveGame_GetWrittenForTest(i)->name);
        return names;
    }
};

TEST_F(SaveQueueTest, RequestsAreRefusedWhileReloadingForASecondAutosaveAndBeyondThree)
{
    struct Step
    {
        int type;
        const char *name;
        int id;
        const char *printed;
    };
    const Step steps[] = {
        {1, "first", 1, ""},
        {1, "second", -2, "Warning: Multiple Autosaves attempted in same frame. Save second ignored\n"},
        {2, "menu", 0, ""},
        {2, "console", 0, ""},
        {2, "fourth", -3, "Warning: Pending Saves limit exceeded. Save fourth ignored\n"},
    };
    for (const Step &s : steps)
    {
        SCOPED_TRACE(s.name);
        g_console.clear();
        EXPECT_EQ(s.id, SV_QueueSave(s.type, s.name, "", "", 6, 0));
        EXPECT_EQ(s.printed, g_console);
    }
    EXPECT_EQ(3, SV_GetQueuedSaveCount());

    // A reload refuses before anything else, as a number or as a text.
    SV_ClearSaveQueue();
    for (const char *reloading : {"1", "4"})
    {
        Dvar_SetFromStringByName("g_reloading", reloading, DVAR_SOURCE_INTERNAL);
        g_console.clear();
        EXPECT_EQ(-1, SV_QueueSave(1, "later", "", "", 6, 0));
        EXPECT_EQ("savegame request ignored\n", g_console);
    }
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
}

TEST_F(SaveQueueTest, TheRequestKeepsWhatTheRequesterGaveAndAutosavesCountOn)
{
    const std::string longName(80, 'n');
    EXPECT_EQ(1, SV_QueueSave(1, longName.c_str(), "Start Level Save", "$default", 6, 1));
    const SvSaveRequest *r = SV_GetQueuedSave(0);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(std::string(63, 'n'), r->name);
    EXPECT_STREQ("Start Level Save", r->description);
    EXPECT_STREQ("$default", r->screenShotName);
    EXPECT_EQ(1, r->type);
    EXPECT_EQ(6, r->flags);
    EXPECT_EQ(1, r->suppressNotify);
    EXPECT_EQ(nullptr, SV_GetQueuedSave(1));

    EXPECT_TRUE(SV_ProcessPendingSaves());
    // The frame's mark is gone with the writes: the next autosave is number 2.
    EXPECT_EQ(2, SV_QueueSave(1, "next", "", "", 2, 0));
}

TEST_F(SaveQueueTest, TheFrameWritesEveryRequestInOrderAndEmptiesTheQueue)
{
    EXPECT_FALSE(SV_ProcessPendingSaves());   // nothing queued
    SV_QueueSave(1, "a", "", "", 6, 0);
    SV_QueueSave(2, "b", "", "", 6, 0);
    SV_QueueSave(2, "c", "", "", 6, 0);

    // A commit still running holds every request back.
    SaveGame_SetCommitInProgressForTest(true);
    EXPECT_FALSE(SV_ProcessPendingSaves());
    EXPECT_EQ(3, SV_GetQueuedSaveCount());
    SaveGame_SetCommitInProgressForTest(false);

    // So does a reload, with its message, until it is over.
    Dvar_SetIntByName("g_reloading", 1);
    g_console.clear();
    EXPECT_FALSE(SV_ProcessPendingSaves());
    EXPECT_EQ("savegame request ignored\n", g_console);
    EXPECT_EQ(3, SV_GetQueuedSaveCount());
    EXPECT_EQ(0, SaveGame_GetWriteCountForTest());
    Dvar_SetIntByName("g_reloading", 0);

    EXPECT_TRUE(SV_ProcessPendingSaves());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), WrittenNames());
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
    EXPECT_FALSE(SV_ProcessPendingSaves());
    EXPECT_EQ(3, SaveGame_GetWriteCountForTest());
}

TEST_F(SaveQueueTest, TheLevelStartSaveGoesAloneAndAtOnce)
{
    SV_QueueSave(1, "earlier", "", "", 6, 0);   // this frame's automatic save
    SV_QueueSave(2, "menu", "", "", 6, 0);
    SV_QueueLevelStartSave("bog", false);
    EXPECT_EQ(std::vector<std::string>{"bog"}, WrittenNames());
    EXPECT_EQ(2, SaveGame_GetWrittenForTest(0)->flags);
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
}

// A save the game cannot write (an entity that points into the middle of a
// sentient record) drops the level from inside the frame's writes. The
// error's server shutdown gives back the requests the drop left queued: the
// next level writes none of them under its own state.
TEST_F(SaveQueueTest, ASaveThatDropsLeavesNoRequestForTheNextLevel)
{
    GameEntity &bad = g_entities[70];
    const GameEntity kept = bad;
    bad.inUse = 1;
    bad.sentient = reinterpret_cast<Sentient *>(reinterpret_cast<uint8_t *>(&g_sentients[0]) + 1);
    SV_QueueSave(1, "dropped", "", "", 2, 0);
    SV_QueueSave(2, "after it", "", "", 2, 0);
    const testerrors::Raised raised = testerrors::RaiseOf([] { SV_ProcessPendingSaves(); });
    bad = kept;
    ASSERT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("WriteField1")) << raised.message;
    Dvar_SetBoolByName("sv_running", true);
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_EQ(0, SV_GetQueuedSaveCount());
    const int writes = SaveGame_GetWriteCountForTest();
    EXPECT_FALSE(SV_ProcessPendingSaves());   // the next level's first frame
    EXPECT_EQ(writes, SaveGame_GetWriteCountForTest());
    EXPECT_GT(SV_QueueSave(1, "next level", "", "", 2, 0), 0) << "the next level's automatic save is its frame's first";
}

TEST_F(SaveQueueTest, OnlyTheInternalRestartSavesReloadThemselves)
{
    const struct
    {
        const char *name;
        const char *printed;
        std::vector<std::string> commands;
    } cases[] = {
        {"internal/vid_restart", "Game saved for vid_restart\n",
         {"disconnect", "vid_restart", "loadgame internal/vid_restart"}},
        {"internal/snd_restart", "Game saved for snd_restart\n",
         {"disconnect", "snd_restart", "loadgame internal/snd_restart"}},
        {"internal/vid_restart2", "", {}},
        {"Internal/vid_restart", "", {}},
        {"save/internal/vid_restart", "", {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        CommandWatch watch({"disconnect", "vid_restart", "snd_restart", "loadgame"});
        Cbuf_Init();
        // Committed without a device write, which would wait for the client.
        SV_QueueSave(1, c.name, "", "", 2, 0);
        g_console.clear();
        EXPECT_TRUE(SV_ProcessPendingSaves());
        const size_t said = g_console.find("Game saved for");
        EXPECT_EQ(c.printed, said == std::string::npos ? std::string() : g_console.substr(said));
        Cbuf_Execute(0, 0);
        EXPECT_EQ(c.commands, CommandWatch::Recorded());
    }
}

TEST_F(SaveQueueTest, SavesAreOffInArcadeOnlineZombieModesAndDuringTheCredits)
{
    EXPECT_FALSE(SV_SaveGamesDisabled());
    for (const char *name : {"arcademode", "onlinegame", "zombiemode", "credits_active"})
    {
        SCOPED_TRACE(name);
        Dvar_SetBoolByName(name, true);
        EXPECT_TRUE(SV_SaveGamesDisabled());
        Dvar_SetBoolByName(name, false);
    }
}

TEST_F(SaveQueueTest, AnInternalNameIsAPathComponentFollowedByASlash)
{
    const struct
    {
        const char *path;
        bool internal;
    } cases[] = {
        {"internal/vid_restart", true}, {"INTERNAL/x", true},      {"save/internal/x", true},
        {"save\\Internal/x", true},     {"internal\\x", false},    {"internal", false},
        {"save/internals/x", false},    {"xinternal/x", false},    {"", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.internal, SV_IsInternalSaveName(c.path));
    }
}

TEST_F(SaveQueueTest, TheMatchEndHandsOnResultsAndAsksTheServerToStop)
{
    svs.killServer = false;
    svs.killReason[0] = 0;
    SV_EndMatch();
    EXPECT_TRUE(svs.killServer);
    EXPECT_STREQ("EXE_MATCHENDED", svs.killReason);
    EXPECT_EQ("", g_console);

    // Online, a guest's server quits its host; an active slot outside the
    // party has no member to take its result.
    Dvar_SetBoolByName("onlinegame", true);
    Party_GetData(PARTY_INSTANCE_PARTY)->isHost = false;
    svs.clients[1].state = SV_CS_ACTIVE;
    svs.clients[2].state = SV_CS_CONNECTED;
    svs.killServer = false;
    SV_EndMatch();
    EXPECT_TRUE(svs.killServer);
    EXPECT_STREQ("hostquit", svs.killReason);
    EXPECT_EQ("Error: Unable to set last round results for client num: 1\n", g_console);
    svs.killServer = false;
    svs.killReason[0] = 0;
}
}   // namespace
