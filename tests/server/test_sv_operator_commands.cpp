// The operator's commands as scripted tables: registration, the player
// lookups, kicks and bans with "ban.txt" and the temporary bans, status and
// user info, the map rotation, refused names, console chat and the
// per-player options.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fs_handles.h"
#include "game/g_local.h"
#include "server/sv_local.h"
#include "server/sv_operator_local.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/ban_list_damage.h"
#include "tests/support/sv_client_recorder.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"

namespace
{
// The remote clients share this address; the status test expects it in its row as 10.0.0.7.
const uint8_t kAddress[4] = {10, 0, 0, 7};

// The sizes are compared first because the subtraction is unsigned and would wrap for a tail
// longer than the text.
bool EndsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && !text.compare(text.size() - tail.size(), tail.size(), tail);
}

// Filled by CollectCommand in the order the console walks its commands. It must be cleared before
// a walk, or the names of the last one stay in front.
std::vector<std::string> g_commandNames;
void CollectCommand(const char *name)
{
    g_commandNames.push_back(name);
}

class OperatorCommandTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    // No map is spawned here. The tests get a file tree of their own, empty client slots and a
    // server that is merely marked as running, which is enough for the commands to act on the
    // slots.
    void SetUp() override
    {
        root = fstest::MakeRoot("svoperator");
        fileSystem.Start(root);
        Dvar_SetBool(useFastFile, false);
        // Dvars outlive a test, so this registers the limit only when nothing in the process has
        // done so yet. The value is then set either way.
        if (!Dvar_FindVar("sv_maxclients"))
            Dvar_RegisterInt("sv_maxclients", 4, 1, 4, 0, "The maximum number of clients that can connect");
        Dvar_SetIntByName("sv_maxclients", 4);
        SV_ClearClientSlots();
        SV_ClearTemporaryBans();
        SV_SetClientGameCalls(&svrecorder::kClientRecorder);
        svrecorder::g_gameLog.clear();
        Dvar_SetBool(sv_running, true);
        // A fixed clock for the times that the tests compare with: the end of a kick ban and the
        // age of the last packet in the status table.
        svs.time = 10000;
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
    }
    // The dvars, slots, bans and restart request are global, so what a test leaves there would
    // show in the next one. The file system stops before its tree is removed.
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        SV_ClearMapRestartRequest();
        Dvar_SetBool(sv_running, false);
        SV_ClearClientSlots();
        SV_ClearTemporaryBans();
        SV_SetClientGameCalls(nullptr);
        svs.time = 0;
        fileSystem.Stop();
        fstest::RemoveTree(root);
    }
    // Puts the local player in slot 0. It is occupied as a local client without an address, and
    // the kick and ban commands refuse to drop it.
    static ServerClient *Host()
    {
        ServerClient *cl = &svs.clients[0];
        SV_OccupySlot(cl, true, nullptr, "\\name\\Host");
        cl->state = SV_CS_ACTIVE;
        return cl;
    }
    // Puts an active remote player in a slot. extraInfo goes straight behind the name in the user
    // info, so it must start with a backslash, as in "\rate\5000". The guid is set after the slot
    // is occupied and is what bans go by; 0 stands for a player who cannot be banned.
    static ServerClient *Remote(int slot, const char *name, int guid, const char *extraInfo = "")
    {
        ServerClient *cl = &svs.clients[slot];
        SV_OccupySlot(cl, false, kAddress, (std::string("\\name\\") + name + extraInfo).c_str());
        cl->state = SV_CS_ACTIVE;
        cl->guid = guid;
        return cl;
    }
    // The commands queued for the client since its last acknowledge.
    static std::vector<std::string> Queued(const ServerClient *cl)
    {
        std::vector<std::string> texts;
        for (int n = cl->reliable.acknowledge + 1; n <= cl->reliable.sequence; ++n)
            texts.push_back(SV_ReliableCommand(cl, n)->text);
        return texts;
    }
    // Clears the capture first, so the result is what this one command printed and messages can be
    // compared whole.
    static std::string Run(const char *text)
    {
        fstest::g_console.clear();
        Cmd_ExecuteServerString(text);
        return fstest::g_console;
    }
    std::string root;
    fstest::OwnFileSystem fileSystem;
};

TEST_F(OperatorCommandTest, EveryCommandIsAConsolePlaceholderInOrderAndASecondRegistrationKeepsTheFirst)
{
    // The expected registration order. The position checks below rely on it, so a new command
    // belongs here at the place where it is registered.
    const char *const order[] = {
        "fast_restart",      "map_restart",     "checkpoint_restart", "spmap",           "map",
        "devmap",            "spdevmap",        "loadgame",           "nextlevel",       "loadgame_continue",
        "heartbeat",         "onlykick",        "banUser",            "banClient",       "kick",
        "tempBanUser",       "tempBanClient",   "unbanUser",          "clientkick",      "status",
        "serverinfo",        "systeminfo",      "dumpuser",           "map_rotate",      "gameCompleteStatus",
        "killserver",        "setPerk",         "collectible_list",   "collectible_add", "collectible_remove",
        "collectible_clear", "collectible_reset"};
    // Running a command moves it to the front of the console's list: the
    // order shows on a fresh registration. The server commands stay, and
    // the second registration of each keeps the first.
    for (const char *name : order)
        Cmd_RemoveCommand(name);
    SV_AddOperatorCommands();
    for (const char *name : order)
    {
        EXPECT_NE(std::string::npos,
                  fstest::g_console.find(std::string("Cmd_AddServerCommand: ") + name + " already defined\n"))
            << name;
    }
    g_commandNames.clear();
    Cmd_ForEachCommand(CollectCommand);
    std::vector<size_t> positions;
    for (const char *name : order)
    {
        const ConsoleCommand *cmd = Cmd_FindCommand(name);
        ASSERT_NE(nullptr, cmd) << name;
        // The console entry holds a shared stub for all these names. The real handler sits in the
        // server's own list and is reached through it.
        EXPECT_EQ(Cmd_ServerCommandStub, cmd->function) << name;
        const auto at = std::find(g_commandNames.begin(), g_commandNames.end(), name);
        // The ASSERT above has shown that the command exists, so the search finds it and the
        // distance is a real position.
        positions.push_back((size_t)(at - g_commandNames.begin()));
    }
    // The list walks either way; without a dedicated server the chat
    // commands are left out, so the others are neighbours.
    const bool forward = positions.front() < positions.back();
    // A step of exactly one also proves that no other command was registered in between.
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_EQ(positions[i - 1] + (forward ? 1 : -1), positions[i]) << order[i];
    for (const char *name : {"map", "devmap", "spmap", "spdevmap"})
    {
        EXPECT_STREQ("maps", Cmd_FindCommand(name)->autoCompleteDir) << name;
        EXPECT_STREQ("d3dbsp", Cmd_FindCommand(name)->autoCompleteExt) << name;
    }
    EXPECT_STREQ("save", Cmd_FindCommand("loadgame")->autoCompleteDir);
    EXPECT_STREQ("svg", Cmd_FindCommand("loadgame")->autoCompleteExt);
    EXPECT_EQ(nullptr, Cmd_FindCommand("say"));
    EXPECT_EQ(nullptr, Cmd_FindCommand("tell"));
    // A program that turns dedicated gets them, once.
    SV_AddChatCommands();
    EXPECT_EQ(nullptr, Cmd_FindCommand("say"));
    ASSERT_NE(nullptr, dedicated);
    const int wasDedicated = dedicated->current.integer;
    Dvar_SetIntByName("dedicated", 1);
    // Two calls in a row: the second must notice the commands itself, since the loop below expects
    // no "already defined" line for them.
    SV_AddChatCommands();
    SV_AddChatCommands();
    // Put back before the checks, so that a failing ASSERT cannot leave the process dedicated for
    // the tests that follow.
    Dvar_SetIntByName("dedicated", wasDedicated);
    for (const char *name : {"say", "tell"})
    {
        ASSERT_NE(nullptr, Cmd_FindCommand(name)) << name;
        EXPECT_EQ(Cmd_ServerCommandStub, Cmd_FindCommand(name)->function);
        EXPECT_EQ(std::string::npos, fstest::g_console.find(std::string("Cmd_AddCommand: ") + name + " already"));
        // The command list is global too, and the first test of this file expects its commands to
        // be neighbours, so the chat commands do not stay.
        Cmd_RemoveCommand(name);
    }

    // This time the placeholders exist, so the message comes from Cmd_AddCommand and not from
    // Cmd_AddServerCommand. The count of "kick" below shows that no second entry was made.
    SV_AddOperatorCommands();
    for (const char *name : order)
    {
        EXPECT_NE(std::string::npos, fstest::g_console.find(std::string("Cmd_AddCommand: ") + name + " already defined\n"))
            << name;
    }
    g_commandNames.clear();
    Cmd_ForEachCommand(CollectCommand);
    EXPECT_EQ(1, std::count(g_commandNames.begin(), g_commandNames.end(), std::string("kick")));
    // The console line reaches the server handler.
    Remote(1, "Remote", 5);
    // Goes in through the console and not through Cmd_ExecuteServerString as the other tests do,
    // so it covers the way from the stub to the server's handler.
    Cmd_ExecuteString(0, 0, "clientkick 1");
    EXPECT_EQ(SV_CS_ZOMBIE, svs.clients[1].state);
}

TEST_F(OperatorCommandTest, PlayerLookupsAndUsagesRefuseWithTheirMessageAndDropNobody)
{
    Host();
    Remote(1, "Remote", 5);
    struct Case
    {
        const char *command;
        const char *message;
    };
    // The first four rows show the order of the slot checks. "1x" and "-1" are not plain digits
    // and fail as numbers, 9 is a number but lies past the 4 slots, and 3 is a valid slot that
    // nobody occupies. The rest have an unknown name or the wrong number of arguments.
    const Case cases[] = {
        {"clientkick 1x", "Bad slot number: 1x\n"},
        {"clientkick -1", "Bad slot number: -1\n"},
        {"clientkick 9", "Bad client slot: 9\n"},
        {"clientkick 3", "Client 3 is not active\n"},
        {"kick nobody", "Player nobody is not on the server\n"},
        {"kick", "Usage: kick <player name>\nkick all = kick everyone\n"},
        {"tempBanUser a b", "Usage: tempBanUser <player name>\ntempBanUser all = kick everyone\n"},
        {"clientkick", "Usage: clientkick <client number>\n"},
        {"banUser", "Usage: banUser <player name>\n"},
        {"banClient", "Usage: banClient <client number>\n"},
        {"unbanUser", "Usage: unban <client name>\n"},
        {"dumpuser", "Usage: info <userid>\n"},
        {"setPerk", "No player specified.\n"},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.message, Run(c.command)) << c.command;
        // Slot 1 is the one a loose parser would hit, for instance by reading "1x" as 1, so it is
        // checked after every row.
        EXPECT_EQ(SV_CS_ACTIVE, svs.clients[1].state) << c.command;
    }
    EXPECT_TRUE(svrecorder::g_gameLog.empty());

    // Without a running server the commands say so; the lookups are silent.
    Dvar_SetBool(sv_running, false);
    for (const char *command : {"kick Remote", "clientkick 1", "banUser Remote", "banClient 1", "status",
                                "dumpuser Remote"})
        EXPECT_EQ("Server is not running.\n", Run(command)) << command;
    // "setPerk" looks its player up and gives up without a word, where the commands above print
    // the reason.
    EXPECT_EQ("", Run("setPerk Remote specialty_longersprint"));
    EXPECT_EQ(SV_CS_ACTIVE, svs.clients[1].state);
}

TEST_F(OperatorCommandTest, KickingAllWithOnlyTheHostTellsEveryClientOnceAndDropsNobody)
{
    ServerClient *host = Host();
    // "all" skips the host, and with no one else to drop the command ends in the message for an
    // unknown player.
    EXPECT_EQ("Player all is not on the server\n", Run("kick all"));
    const std::vector<std::string> queued = Queued(host);
    // Counts the message rather than comparing the whole queue, so other commands to the host may
    // stand beside it.
    EXPECT_EQ(1, std::count(queued.begin(), queued.end(), std::string("e \"EXE_CANNOTKICKHOSTPLAYER\"")));
    EXPECT_EQ(SV_CS_ACTIVE, host->state);
    EXPECT_TRUE(svrecorder::g_gameLog.empty());
}

TEST_F(OperatorCommandTest, AKickDropsByNameOrNumberAndKeepsTheGuidOutForTheKickBanTime)
{
    Host();
    ServerClient *remote = Remote(1, "^1Rem^7ote", 77);
    Remote(2, "Cheater", 88);
    Remote(3, "Quiet", 99);
    // The drop prints its own line before the kick's.
    EXPECT_TRUE(EndsWith(Run("kick REMOTE"), "\nRemote (guid 77) was kicked.\n"));
    EXPECT_EQ(SV_CS_ZOMBIE, remote->state);
    EXPECT_STREQ("EXE_PLAYERKICKED", SV_GetDropReason(1));
    // The kick stamps the client with the server's present time, so its wait as a zombie counts
    // from now.
    EXPECT_EQ(svs.time, remote->lastPacketTime);
    EXPECT_TRUE(EndsWith(Run("tempBanClient 2"), "\nCheater (guid 88) was kicked for cheating\n"));
    // "onlykick" prints no line of its own, yet the player is dropped and, as the check of guid 99
    // below shows, kept out like the others.
    EXPECT_EQ(std::string::npos, Run("onlykick quiet").find("was kicked"));
    EXPECT_EQ(SV_CS_ZOMBIE, svs.clients[3].state);

    // A kicked guid stays out for "sv_kickBanTime" seconds; 0 never does.
    Dvar_SetFloatByName("sv_kickBanTime", 300.0f);
    EXPECT_STREQ("EXE_PLAYERKICKED", SV_BanRefusal(77));
    EXPECT_STREQ("EXE_PLAYERKICKED", SV_BanRefusal(99));
    EXPECT_EQ(nullptr, SV_BanRefusal(55));
    EXPECT_EQ(nullptr, SV_BanRefusal(0));
    // The kicks happened at 10000, so the ban covers 300000 ms from there. At 309999 the guid is
    // still refused, and one millisecond later, at 310000, it may return.
    svs.time += 300 * 1000 - 1;
    EXPECT_STREQ("EXE_PLAYERKICKED", SV_BanRefusal(88));
    svs.time += 1;
    EXPECT_EQ(nullptr, SV_BanRefusal(88));
}

TEST_F(OperatorCommandTest, BansAppendToTheBanFileAndUnbanRemovesEveryLineOfTheName)
{
    ServerClient *host = Host();
    ServerClient *unknown = Remote(1, "Nobody", 0);
    // A guid of 0 cannot tell one player from another, so nothing is written and the player stays.
    EXPECT_EQ("Can't ban user, GUID is 0\n", Run("banUser Nobody"));
    EXPECT_EQ(SV_CS_ACTIVE, unknown->state);
    Run("banClient 0");
    // The one command is the notice that the host cannot be kicked; the host is neither dropped
    // nor banned.
    EXPECT_EQ(1u, Queued(host).size());
    EXPECT_EQ(SV_CS_ACTIVE, host->state);

    Remote(2, "^3Bad", 1234);
    Run("banClient 2");
    // A line holds the guid, a space and the name without its colour codes. The unban compares
    // names against this form.
    EXPECT_EQ("1234 Bad\r\n", fstest::ReadThroughSearchPath("ban.txt"));
    EXPECT_EQ(SV_CS_ZOMBIE, svs.clients[2].state);
    EXPECT_STREQ("EXE_PLAYERKICKED_COOP", SV_GetDropReason(2));
    // The connect check reads the file.
    EXPECT_STREQ("EXE_PLAYERKICKED_COOP", SV_BanRefusal(1234));
    Remote(3, "Again", 1234);
    // The guid decides, not the name: "Again" was never banned, but 1234 is in the file. The
    // player is not dropped either.
    EXPECT_EQ("This GUID (1234) is already banned\n", Run("banUser Again"));
    EXPECT_EQ(SV_CS_ACTIVE, svs.clients[3].state);

    // Names compare without regard to case and must end their line.
    const char *list = "5 bad\r\n6 Other\r\n7 BAD\n8 badder\r\n";
    FS_WriteFileToDir("ban.txt", "players", Dvar_GetString("fs_localAppData"), list, (int)strlen(list));
    EXPECT_EQ("unbanned 2 user(s) named Bad\n", Run("unbanUser ^2Bad"));
    EXPECT_EQ("6 Other\r\n8 badder\r\n", fstest::ReadThroughSearchPath("ban.txt"));
    EXPECT_EQ(nullptr, SV_BanRefusal(5));
    EXPECT_EQ("no banned user has name Bad\n", Run("unbanUser Bad"));
}

// A ban list edited by hand, damaged: a ban added to it is then refused at the
// connect check and leaves every earlier line as it was; an unban removes
// exactly the lines of that name, the last line too when no line end
// follows it, and keeps every other line byte for byte.
TEST_F(OperatorCommandTest, SeededDamagedBanListsKeepTheirLinesThroughBansAndUnbans)
{
    const std::string good = bandamage::SampleList();
    for (uint32_t i = 0; i < 300; ++i)
    {
        // The case number selects its own random stream, so a failing case can be repeated without
        // running those before it.
        testrandom::Random rng = testrandom::Stream(20270104, "ban list", i);
        const std::string text = bandamage::Damage(rng, good);
        SCOPED_TRACE("case " + std::to_string(i));
        // The length comes from the string and not from strlen, so a zero byte in the damaged text
        // would not cut the file short.
        FS_WriteFileToDir("ban.txt", "players", Dvar_GetString("fs_localAppData"), text.data(), (int)text.size());
        // Takes one of two paths at random: a ban added to the damaged list, or an unban from it.
        if (rng.Below(2))
        {
            // The client banned by an earlier case still sits in slot 1 as a zombie, so the slots
            // are emptied first.
            SV_ClearClientSlots();
            Remote(1, "Newcomer", 424242);
            Run("banClient 1");
            const std::string after = fstest::ReadThroughSearchPath("ban.txt");
            ASSERT_STREQ("EXE_PLAYERKICKED_COOP", SV_BanRefusal(424242)) << after;
            // CheckBan compares the file before and after. An empty string means it found nothing
            // wrong; any other text becomes the failure message.
            ASSERT_EQ("", bandamage::CheckBan(text, after)) << after;
            continue;
        }
        const std::string name = bandamage::kNames[rng.Below(5)];
        int removed = 0;
        // The expected file is worked out from the text alone, before the command runs, along with
        // the number of lines that go.
        const std::string kept = bandamage::AfterUnban(text, name, &removed);
        const std::string printed = Run(("unbanUser " + name).c_str());
        const std::string after = fstest::ReadThroughSearchPath("ban.txt");
        if (!removed)
        {
            EXPECT_EQ("no banned user has name " + name + "\n", printed);
            // With no match the file must be identical, damage included: the command may not tidy
            // lines it does not understand.
            ASSERT_EQ(text, after);
            continue;
        }
        EXPECT_EQ("unbanned " + std::to_string(removed) + " user(s) named " + name + "\n", printed);
        ASSERT_EQ(kept, after) << "unbanUser " << name << " of\n" << text;
    }
}

// A ban list that cannot be written on a full disk stays as it was: the
// bans already in it are not lost, and an unban that did not happen is not
// reported as done.
TEST_F(OperatorCommandTest, ABanListWriteThatFailsKeepsTheListAndClaimsNothing)
{
    Host();
    const char *list = "5 Bad\r\n6 Other\r\n";
    // Checks that the starting list was really written. Otherwise the comparisons below would say
    // nothing about the faults.
    ASSERT_EQ(1, FS_WriteFileToDir("ban.txt", "players", Dvar_GetString("fs_localAppData"), list, (int)strlen(list)));
    for (FsWriteFault fault : {FS_WRITE_FAULT_SHORT, FS_WRITE_FAULT_LOST})
    {
        SCOPED_TRACE(fault);
        // The fault stays on for both the unban and the ban, and is switched off before the file
        // is read back.
        FS_SetWriteFaultForTest(fault);
        const std::string unban = Run("unbanUser Bad");
        Remote(2, "Worse", 77);
        Run("banClient 2");
        FS_SetWriteFaultForTest(FS_WRITE_FAULT_NONE);
        EXPECT_EQ(std::string::npos, unban.find("unbanned")) << unban;
        EXPECT_NE(std::string::npos, unban.find("Failed to write ban.txt")) << unban;
        EXPECT_EQ(list, fstest::ReadThroughSearchPath("ban.txt"));
        // The old ban must still be enforced at the connect check, not merely be present in the
        // file.
        EXPECT_STREQ("EXE_PLAYERKICKED_COOP", SV_BanRefusal(5));
        // The ban attempt used slot 2, so the slots are set up anew for the second kind of fault.
        SV_ClearClientSlots();
        Host();
    }
    // The same command succeeds once writes work again, so the failures left nothing behind that
    // blocks it.
    EXPECT_EQ("unbanned 1 user(s) named Bad\n", Run("unbanUser Bad"));
    EXPECT_EQ("6 Other\r\n", fstest::ReadThroughSearchPath("ban.txt"));
}

TEST_F(OperatorCommandTest, StatusPadsItsColumnsAndDumpuserLeavesOutThePassword)
{
    Host();
    ServerClient *remote = Remote(1, "^1Red", 1234, "\\password\\hunter2\\rate\\5000");
    // Wider than the four-digit column, so the row below shows it as 9999.
    remote->ping = 12345;
    remote->lastPacketTime = svs.time - 250;
    const std::string status = Run("status");
    EXPECT_EQ(0u, status.find(std::string("map: ") + Dvar_GetString("mapname") + "\n" +
                              "num score ping guid   name            lastmsg address               qport rate\n"))
        << status;
    // The name pads by its printable characters (the capture drops the
    // colour code in front).
    char row[256];
    // The score is 0, the last message is 250 ms old and the name's "^7" takes no width from its
    // column. The port and rate are read from the client and not written out, as the test does not
    // fix them.
    snprintf(row, sizeof(row), "  1     0 9999   1234 Red^7                 250 10.0.0.7:28960        %5i %5i\n",
             remote->netchan.qport, remote->rate);
    EXPECT_NE(std::string::npos, status.find(row)) << status;
    EXPECT_EQ('\n', status[status.size() - 2]) << "an empty line ends the table";

    const std::string user = Run("dumpuser Red");
    EXPECT_EQ(0u, user.find("userinfo\n--------\n")) << user;
    EXPECT_NE(std::string::npos, user.find("rate")) << user;
    EXPECT_EQ(std::string::npos, user.find("password")) << user;
    // The value is looked for as well as the key, so leaving out the word "password" alone would
    // not pass.
    EXPECT_EQ(std::string::npos, user.find("hunter2")) << user;
}

TEST_F(OperatorCommandTest, TheRotationSetsTheGameTypeStartsTheMapAndStartsOverWhenUsedUp)
{
    Dvar_SetStringByName("sv_mapRotation", "gametype cmp map nowhere");
    // An empty current rotation makes the command copy "sv_mapRotation" and work through that.
    // Both passes use the list up, so the second one has to start over.
    Dvar_SetStringByName("sv_mapRotationCurrent", "");
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::string log = Run("map_rotate");
        EXPECT_NE(std::string::npos, log.find("Setting g_gametype: cmp.\n")) << log;
        const size_t setting = log.find("Setting map: nowhere.\n");
        ASSERT_NE(std::string::npos, setting) << log;
        // The map command runs at once.
        EXPECT_NE(std::string::npos, log.find("Can't find map nowhere\n", setting)) << log;
        EXPECT_STREQ("", Dvar_GetString("sv_mapRotationCurrent"));
    }
    EXPECT_STREQ("cmp", Dvar_GetString("g_gametype"));

    struct Case
    {
        const char *rotation;
        const char *message;
        bool restart;   // ends like "fast_restart"
    };
    // A rotation that yields no map falls back to a restart. "gametype cmp" sets the type and then
    // runs out, so it counts as one too. A refused map name is different: it prints its message
    // and asks for no restart.
    const Case cases[] = {
        {"gametype", "No gametype specified after 'gametype' keyword in sv_mapRotation - forcing map_restart.\n", true},
        {"map", "No map specified after 'map' keyword in sv_mapRotation - forcing map_restart.\n", true},
        {"bogus", "Unknown keyword 'bogus' in sv_mapRotation.\n", true},
        {"gametype cmp", "No map specified in sv_mapRotation - forcing map_restart.\n", true},
        {"map a;quit", "Refused map name \"a;quit\" in sv_mapRotation\n", false},
        {"map ../../x", "Refused map name \"../../x\" in sv_mapRotation\n", false},
    };
    for (const Case &c : cases)
    {
        // A request from the row before would make this one look as if it had restarted.
        SV_ClearMapRestartRequest();
        Dvar_SetStringByName("sv_mapRotation", c.rotation);
        Dvar_SetStringByName("sv_mapRotationCurrent", "");
        const std::string log = Run("map_rotate");
        EXPECT_NE(std::string::npos, log.find(c.message)) << c.rotation << ": " << log;
        EXPECT_EQ(std::string::npos, log.find("Can't find map")) << c.rotation;
        EXPECT_EQ(c.restart, SV_IsMapRestartRequested()) << c.rotation;
    }
}

TEST_F(OperatorCommandTest, MapNamesThatCouldLeaveTheMapsFolderOrCarryACommandAreRefused)
{
    for (const std::string &name : {std::string("../x"), std::string("a;quit"), std::string("a\\b"),
                                    std::string("a:b"), std::string("a b\"c")})
    {
        // The quotes keep a space or a semicolon inside the argument, so the name check sees it
        // and the command line is not split there.
        const std::string log = Run(("map \"" + name + "\"").c_str());
        EXPECT_NE(std::string::npos, log.find("Refused map name")) << name << ": " << log;
        EXPECT_EQ(std::string::npos, log.find("Can't find map")) << name;
    }
    // An accepted name is reduced first: the folders and the extension go and the letters become
    // lower case. Hyphen, underscore and digits are allowed. The file is missing, so the error
    // shows the name that was looked for.
    EXPECT_NE(std::string::npos, Run("map maps/mp/No-where_2.d3dbsp").find("Can't find map no-where_2\n"));
}

TEST_F(OperatorCommandTest, ConsoleChatGoesToEveryoneOrOneActiveClient)
{
    ServerClient *host = Host();
    ServerClient *remote = Remote(1, "Remote", 5);
    ServerClient *loading = Remote(2, "Loading", 6);
    loading->state = SV_CS_CONNECTED;
    // "say" and "tell" are not registered without a dedicated server, so the handlers are called
    // directly. They read their arguments from the tokenized line, which has to be ended again
    // after the call.
    auto run = [](const char *text, void (*handler)()) {
        Cmd_TokenizeServerString(text);
        handler();
        Cmd_EndTokenizedServerString();
    };
    run("say \"hello all\"", SV_ConSay_f);
    // The literal is split after \x15 because the "c" of "console" is a hex digit and would be
    // taken into the escape.
    EXPECT_EQ(std::vector<std::string>{"h \"\x15" "console: hello all\""}, Queued(host));
    EXPECT_EQ(std::vector<std::string>{"h \"\x15" "console: hello all\""}, Queued(remote));
    run("tell 1 just you", SV_ConTell_f);
    EXPECT_EQ(1u, Queued(host).size());
    EXPECT_EQ("h \"\x15" "console: just you\"", Queued(remote).back());
    // In turn: a client that is not active yet, a number with a letter behind it, a slot past the
    // last one, and no message at all.
    for (const char *text : {"tell 2 not loaded", "tell 1x hi", "tell 7 hi", "tell 1"})
        run(text, SV_ConTell_f);
    // One line from "say" and one from the accepted "tell"; the four refused ones added nothing.
    EXPECT_EQ(2u, Queued(remote).size());
    EXPECT_EQ(1u, Queued(host).size());
}

TEST_F(OperatorCommandTest, PerksAndCollectiblesChangeThePlayersMasks)
{
    // Static because the slots point at these until TearDown clears them, which is after the
    // locals of this body are gone.
    static GameEntity entities[2];
    static GameClient clients[2];
    for (int i = 0; i < 2; ++i)
    {
        ServerClient *cl = Remote(i, i ? "Second" : "First", 10 + i);
        // Static data keeps its values when the test is repeated in one process, so the masks are
        // cleared by hand.
        memset(&clients[i], 0, sizeof(clients[i]));
        entities[i].client = &clients[i];
        cl->gentity = &entities[i];
    }
    // The list reads slot 0's mask.
    const char *perk = BG_GetPerkName(PERK_LONGERSPRINT);
    Run((std::string("setPerk second ") + perk).c_str());
    // The perk's number is its bit in the mask. Only the named player gets it; the name was given
    // in lower case.
    EXPECT_EQ(1u << PERK_LONGERSPRINT, clients[1].ps.perks);
    EXPECT_EQ(0u, clients[0].ps.perks);
    Run("setPerk second no_such_perk");
    // An unknown perk name leaves the mask as it was.
    EXPECT_EQ(1u << PERK_LONGERSPRINT, clients[1].ps.perks);

    const std::string listed = Run("collectible_add collectible_card13");
    // The bit is the collectible's place in the game's list, not its card number: card 13 has bit
    // 9, or 512, and card 01 has bit 0. Unlike a perk, it goes to both players.
    EXPECT_EQ(1 << 9, clients[0].ps.collectibles);
    EXPECT_EQ(1 << 9, clients[1].ps.collectibles);
    EXPECT_EQ(0u, listed.find("Current Collectible Options:\n\tcollectible_card13\n\nAll Available Collectible "
                              "Options:\n\tcollectible_card01\n"))
        << listed;
    Run("collectible_add collectible_card01");
    Run("collectible_remove collectible_card13");
    // The mask was 512 + 1; removing card 13 takes out its own bit and leaves the 1 of card 01.
    EXPECT_EQ(1, clients[1].ps.collectibles);
    Run("collectible_add collectible_card99");
    EXPECT_EQ(1, clients[1].ps.collectibles);
    Run("collectible_clear");
    // The two masks are joined with OR, so the result is 0 only when both are empty.
    EXPECT_EQ(0, clients[0].ps.collectibles | clients[1].ps.collectibles);
}
}   // namespace
