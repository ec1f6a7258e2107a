// The level exit: the fade and its timers, the victory screen, the next map,
// continuing from a save, and the names that may reach the command buffer.
#include "tests/game/g_frame_fixture.h"

#include <algorithm>

#include "game/g_configstrings.h"
#include "tests/support/test_sv_ring.h"
#include "tests/support/test_engine_clock.h"

using namespace gframetest;

namespace
{
std::vector<std::string> g_commands;

void RecordCommand()
{
    std::string line = Cmd_Argv(0);
    for (int i = 1; i < Cmd_Argc(); ++i)
        line += std::string(" ") + Cmd_Argv(i);
    g_commands.push_back(line);
}

ConsoleCommand g_spmapCmd, g_spdevmapCmd, g_cinematicCmd, g_disconnectCmd, g_continueCmd, g_injectCmd;

class LevelExitTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        Cmd_AddCommand("spmap", RecordCommand, &g_spmapCmd);
        Cmd_AddCommand("spdevmap", RecordCommand, &g_spdevmapCmd);
        Cmd_AddCommand("cinematic", RecordCommand, &g_cinematicCmd);
        Cmd_AddCommand("disconnect", RecordCommand, &g_disconnectCmd);
        Cmd_AddCommand("loadgame_continue", RecordCommand, &g_continueCmd);
        Cmd_AddCommand("t_inject", RecordCommand, &g_injectCmd);
        g_commands.clear();
        player = &g_entities[0];
        player->inUse = 1;
        player->health = 100;
        player->classname = Scr_InternString("player", 0, 1);
        testsvring::Listen();
    }
    void TearDown() override
    {
        testsvring::Unlisten();
        player->classname = 0;
        player->inUse = 0;
        for (const char *name : {"spmap", "spdevmap", "cinematic", "disconnect", "loadgame_continue", "t_inject"})
            Cmd_RemoveCommand(name);
        GameFrameTest::TearDown();
    }
    std::vector<std::string> SentCommands()
    {
        std::vector<std::string> sent;
        for (int i = 0; i < testsvring::Count(); ++i)
            sent.push_back(testsvring::Get(i)->text);
        return sent;
    }
    std::vector<std::string> ExecutedCommands()
    {
        Cbuf_Execute(0, 0);
        return g_commands;
    }
    // Requests the exit and runs frames until the exit timer has fired.
    void RunExit()
    {
        level.exitRequested = 1;
        RunFrame();
        const int exitTime = level.exitTime;
        ASSERT_NE(0, exitTime);
        while (level.time < exitTime)
        {
            EXPECT_TRUE(ExecutedCommands().empty()) << "at " << level.time;
            RunFrame();
        }
        EXPECT_EQ(0, level.exitTime);
    }
    GameEntity *player = nullptr;
};

TEST_F(LevelExitTest, TheFadeRunsItsTimerAndThenMovesToTheNextMap)
{
    level.exitFadeTime = 500;
    snprintf(level.nextMap, sizeof(level.nextMap), "%s", "maps_b/next-2");
    level.exitRequested = 1;
    RunFrame();
    EXPECT_EQ(0, level.exitRequested);
    EXPECT_EQ(level.time + 1500, level.exitTime);
    EXPECT_EQ(4, Dvar_GetInt("g_reloading"));
    EXPECT_EQ((std::vector<std::string>{"U 1 250 1250", "q 0 1500\n"}), SentCommands());
    const int exitTime = level.exitTime;
    G_RunFrame(exitTime - 1);
    EXPECT_TRUE(ExecutedCommands().empty());
    G_RunFrame(exitTime);
    EXPECT_EQ((std::vector<std::string>{"spmap maps_b/next-2"}), ExecutedCommands());
}

TEST_F(LevelExitTest, WhereTheExitGoes)
{
    struct Case
    {
        const char *name;
        int victory, continueFromSave, cheats;
        const char *nextMap, *cinematic;
        std::vector<std::string> executed;
        const char *lastSent;
    };
    const Case cases[] = {
        {"next map with cheats", 0, 0, 1, "m2", "", {"spdevmap m2"}, "q 0 1000\n"},
        {"no next map", 0, 0, 0, "", "", {"disconnect"}, "q 0 1000\n"},
        {"continue from save", 0, 1, 0, "m2", "", {"loadgame_continue"}, "q 0 1000\n"},
        {"victory and cinematic", 1, 0, 0, "m2", "outro_1", {"cinematic outro_1 0"}, "E 1 0 1"},
        {"victory alone", 1, 0, 0, "m2", "", {}, "1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        testsvring::Listen();
        g_commands.clear();
        Dvar_SetIntByName("g_reloading", 0);
        Dvar_SetBoolByName("sv_cheats", c.cheats != 0);
        level.victoryScreen = c.victory;
        level.continueFromSave = c.continueFromSave;
        snprintf(level.nextMap, sizeof(level.nextMap), "%s", c.nextMap);
        snprintf(level.cinematicOnExit, sizeof(level.cinematicOnExit), "%s", c.cinematic);
        RunExit();
        EXPECT_EQ(c.executed, ExecutedCommands());
        const std::vector<std::string> sent = SentCommands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(c.lastSent, sent.back());
        EXPECT_EQ(0, level.victoryScreen);
        EXPECT_EQ(0, level.continueFromSave);
        EXPECT_EQ(0, level.cinematicOnExit[0]);
    }
}

// The victory screen's sound mix names the "victoryscreen" shell shock by
// its slot among the shocks the level registered (0 when none did).
TEST_F(LevelExitTest, TheVictoryScreenNamesItsShellShockByItsSlot)
{
    for (bool registered : {false, true})
    {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        if (registered)
        {
            ASSERT_EQ(1, G_ShellShockIndex("default"));
            ASSERT_EQ(2, G_ShellShockIndex("victoryscreen"));
        }
        testsvring::Listen();
        Dvar_SetIntByName("g_reloading", 0);
        level.victoryScreen = 1;
        RunExit();
        const std::vector<std::string> sent = SentCommands();
        const std::string mix = registered ? "E 1 2 1" : "E 1 0 1";
        EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), mix)) << testing::PrintToString(sent);
    }
    SV_SetConfigstring(CS_SHELLSHOCKS + 1, "");
    SV_SetConfigstring(CS_SHELLSHOCKS + 2, "");
}

// A fade as long as a script or a saved game may give, or one begun late in
// the level, still waits: the fade's delays and the level time they end at
// stop at the int range's end instead of wrapping to a time long gone.
TEST_F(LevelExitTest, ALongFadeOrALateOneStillWaitsItsTime)
{
    struct Case
    {
        int fade;
        int start;
    };
    const Case cases[] = {
        {2147483520, 1000},   // the longest exit time a script may give
        {2147483000, 600000},
        {1000000000, 1200000000},   // the longest the fade dvar gives, late in a level
        {500, 2147483000},          // a short fade 24.8 days into the level
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fade << " from " << c.start);
        Dvar_SetIntByName("g_reloading", 0);
        testsvring::Listen();
        G_RunFrame(c.start);
        level.exitFadeTime = c.fade;
        level.exitRequested = 1;
        G_RunFrame(c.start + GAME_FRAME_MSEC);
        EXPECT_GT(level.exitTime, level.time) << "the level has not ended yet";
        for (const std::string &sent : SentCommands())
        {
            int a = 0, b = 0, d = 0;
            if (sscanf(sent.c_str(), "U %d %d %d", &a, &b, &d) == 3)
            {
                EXPECT_GT(d, 0) << sent;
            }
            else if (sscanf(sent.c_str(), "q %d %d", &a, &b) == 2)
            {
                EXPECT_GT(b, 0) << sent;
            }
        }
        G_RunFrame(c.start + 2 * GAME_FRAME_MSEC);
        EXPECT_TRUE(ExecutedCommands().empty()) << "no move to the next map a frame later";
        level.exitTime = 0;
    }
}

TEST_F(LevelExitTest, ADeadPlayerGetsNoFadeButTheLevelStillEnds)
{
    player->health = 0;
    snprintf(level.nextMap, sizeof(level.nextMap), "%s", "m3");
    RunExit();
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ((std::vector<std::string>{"spmap m3"}), ExecutedCommands());
}

TEST_F(LevelExitTest, TheContinueDeadlineFollowsTheRealTimeClock)
{
    level.continueDeadline = Sys_Milliseconds() + 60000;
    RunFrame();
    EXPECT_TRUE(ExecutedCommands().empty());
    // A deadline of 0 means none: the clock may still read 1 this early.
    const int now = Sys_Milliseconds();
    level.continueDeadline = now > 1 ? now - 1 : -1;
    RunFrame();
    EXPECT_EQ(0, level.continueDeadline);
    EXPECT_EQ((std::vector<std::string>{"loadgame_continue"}), ExecutedCommands());
}

// The real-time clock counts from the process's start and turns negative
// after 24.8 days: the death screen's wait still ends when its time is up,
// not at once and not never.
TEST_F(LevelExitTest, TheContinueDeadlineHoldsWhenTheRealTimeClockTurnsNegative)
{
    testclock::EngineClock clock;
    Dvar_SetIntByName("g_deathDelay", 2500);
    // The wait is 3500 ms (the delay and a second); each start puts the
    // turn to negative, or the deadline at 0, somewhere within it.
    const unsigned starts[] = {0x7FFFFFFFu - 1000, 0x7FFFFFFFu - 3000, 0x7FFFFFFFu - 3550, 0u - 3500, 0x80000000u};
    for (unsigned start : starts)
    {
        clock = start;
        Dvar_SetIntByName("g_reloading", 0);
        G_MissionFailed();
        ASSERT_NE(0, level.continueDeadline) << start;
        for (unsigned waited : {500u, 3400u})
        {
            clock = start + waited;
            RunFrame();
            EXPECT_TRUE(ExecutedCommands().empty()) << "after " << waited << " ms from " << start;
        }
        clock = start + 3600;
        RunFrame();
        EXPECT_EQ(0, level.continueDeadline) << start;
        EXPECT_EQ((std::vector<std::string>{"loadgame_continue"}), ExecutedCommands()) << "from " << start;
        g_commands.clear();
    }
    Dvar_SetIntByName("g_reloading", 0);
    Dvar_SetIntByName("g_deathDelay", 4000);
}

// Level scripts name the next map and the exit cinematic: a name that
// carries a command separator must not reach the command buffer.
TEST_F(LevelExitTest, ANameThatCouldCarryASecondCommandRunsNothing)
{
    const std::string longest(63, 'a');
    struct Case
    {
        std::string name;
        bool runs;
    };
    const Case names[] = {{"m1;t_inject", false}, {"m1\nt_inject", false}, {"m1\rt_inject", false},
                          {"m1 t_inject", false}, {"m1\"", false},         {longest, true},
                          {"a-b_c/D9", true}};
    for (int cinematic = 0; cinematic < 2; ++cinematic)
    {
        for (const Case &c : names)
        {
            SCOPED_TRACE(c.name + (cinematic ? " as cinematic" : " as map"));
            g_commands.clear();
            testconsole::g_console.clear();
            Sys_SetConsoleCapture(testconsole::CaptureConsole);
            Dvar_SetIntByName("g_reloading", 0);
            level.victoryScreen = cinematic;
            snprintf(level.nextMap, sizeof(level.nextMap), "%s", cinematic ? "m2" : c.name.c_str());
            snprintf(level.cinematicOnExit, sizeof(level.cinematicOnExit), "%s", cinematic ? c.name.c_str() : "");
            RunExit();
            const std::vector<std::string> executed = ExecutedCommands();
            if (c.runs)
            {
                ASSERT_EQ(1u, executed.size());
                EXPECT_EQ(std::string(cinematic ? "cinematic " : "spmap ") + c.name + (cinematic ? " 0" : ""),
                          executed[0]);
            }
            else
            {
                EXPECT_TRUE(executed.empty()) << executed.front();
                EXPECT_NE(std::string::npos, testconsole::g_console.find("is not a plain name"));
            }
        }
    }
    // 64 characters do not fit the level's name fields: refused as well.
    EXPECT_FALSE(G_IsValidLevelExitName(std::string(64, 'a').c_str()));
    EXPECT_FALSE(G_IsValidLevelExitName(""));
}

TEST_F(LevelExitTest, LevelSpawnedResetsTheClientsViews)
{
    level.continueDeadline = 5;
    Dvar_SetIntByName("g_reloading", 4);
    G_LevelSpawned(nullptr);
    EXPECT_EQ((std::vector<std::string>{"q 1 0", "U 0 0 0", "A 0 0 0 0", "X 0 1 1", "Y 0", "4 0 0", "0 0"}),
              SentCommands());
    EXPECT_EQ(0, level.continueDeadline);
    EXPECT_EQ(0, Dvar_GetInt("g_reloading"));
    EXPECT_EQ(0, level.loadType);
}
}   // namespace
