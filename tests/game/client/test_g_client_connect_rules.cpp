// The command time, the scoreboard, the snapshot's player state, voice, the
// game log and the level exit.
#include "tests/game/client/g_client_fixture.h"

#include <limits.h>

#include "game/client/g_client_follow_local.h"
#include "tests/support/test_sv_ring.h"

using namespace gclienttest;

namespace
{
// The hit tests may go back at most 400 ms and never ahead of the level.
TEST_F(ClientTest, CommandTimeStaysWithinTheRewindWindow)
{
    level.time = 100000;
    struct Case
    {
        int stamp;
        int antilag;
    };
    const Case cases[] = {
        {100000, 100000}, {105000, 100000},   // ahead: the level time
        {99800, 99800},   {99600, 99600},     // within 400 ms
        {99000, 99600},   {95000, 99600},     // too far back: 400 ms back
        {INT_MIN, 99600}, {INT_MAX, 100000}, {-5, 99600},
    };
    for (const Case &c : cases)
    {
        client->antilagTime = 0;
        G_SetClientCommandTime(0, c.stamp);
        EXPECT_EQ(c.antilag, client->antilagTime) << c.stamp;
    }
}

TEST_F(ClientTest, CommandTimeDoesNotGoBackWithinTheLevelFrame)
{
    level.time = 100000;
    client->antilagTime = 0;
    G_SetClientCommandTime(0, 99900);
    G_SetClientCommandTime(0, 99700);   // older than the one in use
    EXPECT_EQ(99900, client->antilagTime);
    level.time = 101000;   // the stored time fell out of the window
    G_SetClientCommandTime(0, 99950);
    EXPECT_EQ(100600, client->antilagTime);
    G_SetClientCommandTime(-1, 0);   // outside the slots: nothing
    G_SetClientCommandTime(MAX_GAME_CLIENTS, 0);
}

ScoreboardEntry Entry(int clientNum, int ping)
{
    return ScoreboardEntry{clientNum, ping, 1, 2, 3, 4, 5, 0x1f};
}

TEST_F(ClientTest, ScoreboardListsConnectedClientsInHex)
{
    client->statusIcon = 2;
    client->kills = 10;
    client->assists = 11;
    client->downs = 12;
    client->revives = 13;
    client->headshots = 255;
    g_clients[2].connected = CLIENT_CONNECTING;   // a connecting client shows ping -1
    g_clients[2].kills = 1;
    const int ping = SV_GetClientPing(0);

    // To everyone: the listener's ring and the player's.
    testsvring::Listen();
    G_SendScoreboardMessage(nullptr);
    ASSERT_EQ(2, testsvring::Count());
    const testsvring::Queued *sent = testsvring::Get(0);
    EXPECT_EQ(-1, sent->clientNum);
    char expected[256];
    snprintf(expected, sizeof(expected), "b 2  0 %x 2 a b c d ff 2 ffffffff 0 1 0 0 0 0", ping);
    EXPECT_STREQ(expected, sent->text);
    EXPECT_EQ(0, testsvring::Get(1)->clientNum);
    EXPECT_STREQ(expected, testsvring::Get(1)->text);
    testsvring::Unlisten();

    testsvring::Clear();
    G_SendScoreboardMessage(player);
    ASSERT_EQ(1, testsvring::Count());
    EXPECT_EQ(0, testsvring::Get(0)->clientNum);
    g_clients[2].connected = CLIENT_FREE;
}

TEST(ScoreboardCommandTest, EntriesPastTheTextLimitAreLeftOut)
{
    // Each entry " 0 ffffffff 1 2 3 4 5 1f" is the same length; 1400 / length fit.
    ScoreboardEntry entries[64];
    for (ScoreboardEntry &e : entries)
        e = Entry(0, -1);
    const int entryLength = (int)strlen(" 0 ffffffff 1 2 3 4 5 1f");
    const int fit = SCOREBOARD_TEXT_LIMIT / entryLength;
    char out[SCOREBOARD_COMMAND_SIZE];
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);

    ASSERT_TRUE(G_BuildScoreboardCommand(entries, fit, out));
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("too large"));
    EXPECT_EQ("b " + std::to_string(fit) + " ", std::string(out).substr(0, 3 + std::to_string(fit).size()));
    EXPECT_EQ(strlen(out), 3 + std::to_string(fit).size() + (size_t)(fit * entryLength));

    std::string exact;
    ASSERT_TRUE(G_BuildScoreboardCommand(entries, fit + 1, out));
    exact = out;
    ASSERT_TRUE(G_BuildScoreboardCommand(entries, 64, out));
    Sys_SetConsoleCapture(nullptr);
    EXPECT_EQ(exact, out);   // the cut is the same however many follow
    EXPECT_EQ(0, exact.find("b " + std::to_string(fit) + " "));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Scoreboard message too large: " +
                                                             std::to_string((fit + 1) * entryLength) + "\n"));
    EXPECT_LE(strlen(out), (size_t)SCOREBOARD_COMMAND_LIMIT);
}

TEST_F(ClientTest, PlayerStateForTheSnapshotDropsTheHudElements)
{
    PlayerState out;
    memset(&out, 0x55, sizeof(out));
    client->ps.otherFlags = 0;
    EXPECT_EQ(0, G_GetClientPlayerState(0, &out));
    static const PlayerState kZero = {};
    EXPECT_EQ(0, memcmp(&kZero, &out, sizeof(out)));

    client->ps.otherFlags = 0x4;
    client->ps.origin[0] = 42.0f;
    client->ps.hud[0].type = 1;
    client->ps.hud[1].type = 2;
    client->ps.hud[1].x = 9.0f;
    client->ps.hud[3].type = 1;   // after the first empty one: copied as it is
    EXPECT_EQ(1, G_GetClientPlayerState(0, &out));
    EXPECT_FLOAT_EQ(42.0f, out.origin[0]);
    EXPECT_EQ(0, out.hud[0].type);
    EXPECT_EQ(0, out.hud[1].type);
    EXPECT_FLOAT_EQ(0.0f, out.hud[1].x);
    EXPECT_EQ(1, out.hud[3].type);
    EXPECT_EQ(2, client->ps.hud[1].type);   // the client's own state keeps them

    for (int i = 0; i < MAX_HUDELEMS_PLAYER; ++i)
        client->ps.hud[i].type = 1;
    EXPECT_EQ(1, G_GetClientPlayerState(0, &out));
    EXPECT_EQ(0, out.hud[MAX_HUDELEMS_PLAYER - 1].type);

    EXPECT_EQ(0, G_GetClientPlayerState(-1, &out));
    EXPECT_EQ(0, G_GetClientPlayerState(MAX_GAME_CLIENTS, &out));
}

TEST_F(ClientTest, ExitLevelRotatesTheMapAndSendsClientsBackToConnecting)
{
    static std::vector<std::string> s_ran;
    static ConsoleCommand s_rotate;
    s_ran.clear();
    Cmd_AddCommand(
        "map_rotate", [] { s_ran.push_back(Cmd_Argv(0)); }, &s_rotate);
    client->score = 40;
    g_clients[1].connected = CLIENT_CONNECTING;
    g_clients[1].score = 5;
    g_clients[2].score = 6;   // a free slot keeps what it has

    ExitLevel();
    Cbuf_Execute(0, 0);

    EXPECT_EQ(std::vector<std::string>{"map_rotate"}, s_ran);
    EXPECT_EQ(0, client->score);
    EXPECT_EQ(CLIENT_CONNECTING, client->connected);
    EXPECT_EQ(0, g_clients[1].score);
    EXPECT_EQ(CLIENT_CONNECTING, g_clients[1].connected);
    EXPECT_EQ(6, g_clients[2].score);
    EXPECT_EQ(CLIENT_FREE, g_clients[2].connected);
    Cmd_RemoveCommand("map_rotate");
    g_clients[1] = GameClient{};
    g_clients[2] = GameClient{};
}

// The text of a log in the game folder.
std::string GameLogText(const char *name)
{
    return testfiles::ReadTextFile(std::string(Dvar_GetString("fs_homepath")) + "\\main\\" + name);
}

// The log the level start opens from "g_log": lines stamped with the level
// time, appended, and nothing while it is closed.
TEST_F(ClientTest, GameLogStampsLinesWithTheLevelTime)
{
    ASSERT_NE(0, level.logFile);
    level.time = 754000;   // 12:34
    G_LogPrintf("Say;%d;%s\n", 3, "hello");
    level.time = 5000;
    ExitLevel();
    G_CloseGameLog();
    EXPECT_EQ(0, level.logFile);
    G_LogPrintf("closed\n");   // not written
    EXPECT_EQ(" 12:34 Say;3;hello\n  0:05 ExitLevel: executed\n", GameLogText("games_mp.log"));

    G_OpenGameLog();   // appends
    G_LogPrintf("again\n");
    G_CloseGameLog();
    EXPECT_EQ(" 12:34 Say;3;hello\n  0:05 ExitLevel: executed\n  0:05 again\n", GameLogText("games_mp.log"));
}

TEST_F(ClientTest, GameLogIsNotOpenedWithoutAName)
{
    G_CloseGameLog();
    fstest::SetDvar("g_log", "");
    G_OpenGameLog();
    EXPECT_EQ(0, level.logFile);
    G_LogPrintf("nowhere\n");
    fstest::SetDvar("g_log", "other.log");
    G_OpenGameLog();
    EXPECT_NE(0, level.logFile);
    G_LogPrintf("there\n");
    G_CloseGameLog();
    EXPECT_EQ("  0:00 there\n", GameLogText("other.log"));
    EXPECT_EQ("", GameLogText("games_mp.log"));
    fstest::SetDvar("g_log", "games_mp.log");
}

TEST_F(ClientTest, LevelShutdownClosesTheGameLog)
{
    ASSERT_NE(0, level.logFile);
    G_ShutdownGame(true);
    EXPECT_EQ(0, level.logFile);
    SaveGame *save = nullptr;
    G_InitGame(1234, false, "", false, false, &save);   // the next level; TearDown ends it
    EXPECT_NE(0, level.logFile);
}

}   // namespace
