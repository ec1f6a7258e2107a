// The server's start-up: its dvars and commands, the first start and a
// latched change of the client count.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/g_local.h"
#include "server/sv_local.h"
#include "tests/server/sv_test_env.h"
#include "tests/support/test_fs.h"

namespace
{
// The callback that fills this list receives only a command name, so the result has to live at
// file level. Names are appended in walk order and nothing empties the list by itself: each walk
// needs a clear() first, or names from the walk before would shift the positions and double the
// counts.
std::vector<std::string> g_commandNames;
void CollectCommand(const char *name)
{
    g_commandNames.push_back(name);
}

// Each test gets its own hunk and an empty console capture, while the dvars are started once for
// the suite and carry over. A test that changes a dvar therefore has to put it back.
class ServerInitTest : public ::testing::Test
{
protected:
    // The dvar test calls neither SV_Init nor SV_Startup, so this one call is what it relies on
    // for the registrations it reads.
    static void SetUpTestSuite() { svtest::StartServerDvarsOnce(); }
    void SetUp() override
    {
        // 8 << 20 is 8388608 bytes. The memory must be there before a test body starts the server,
        // and TearDown gives it back.
        Com_InitHunkMemoryOfSize(8 << 20);
        // Two tests search this text for messages that must or must not appear, so output left by
        // an earlier test could decide their result.
        fstest::g_console.clear();
        Sys_SetConsoleCapture(fstest::CaptureConsole);
    }
    void TearDown() override
    {
        // A fatal assertion leaves the test body early but TearDown still runs, so the server is
        // stopped here even when the test already did so or never started it. This comes first,
        // while the hunk still exists and the console is still captured.
        SV_Shutdown("EXE_SERVERQUIT");
        Sys_SetConsoleCapture(nullptr);
        Hunk_ShutdownMemory();
        Com_ReleaseHunkMemory();
    }
};

TEST_F(ServerInitTest, RegistersItsDvarsInOrderWithTheirTypesDefaultsRangesAndFlags)
{
    // One row for each server dvar, in registration order. The range columns are compared for int
    // and float dvars only; the zeros in string and bool rows are fillers. They are doubles
    // because a double holds both int limits exactly, where a float would round 2147483647 up.
    struct Case
    {
        const char *name;
        int type;
        const char *value;   // the default as text
        double min;
        double max;
        int flags;
    };
    const double kMax = 2147483647.0;
    const double kMin = -2147483648.0;
    const Case cases[] = {
        {"g_gameskill", DVAR_TYPE_INT, "1", 0, 3, 0x64},
        {"g_player_maxhealth", DVAR_TYPE_INT, "100", 10, 2000, 0x2060},
        {"player_damageMultiplier", DVAR_TYPE_FLOAT, "1", 0, 1000, 0x3000},
        {"player_healthEasy", DVAR_TYPE_INT, "500", 10, 2000, 0x2000},
        {"player_healthMedium", DVAR_TYPE_INT, "275", 10, 2000, 0x2000},
        {"player_healthHard", DVAR_TYPE_INT, "165", 10, 2000, 0x2000},
        {"player_healthFu", DVAR_TYPE_INT, "115", 10, 2000, 0x2000},
        {"player_deathInvulnerableTime", DVAR_TYPE_INT, "1000", 0, kMax, 0x3080},
        {"g_gametype", DVAR_TYPE_STRING, "cmp", 0, 0, 0x24},
        {"sv_keywords", DVAR_TYPE_STRING, "", 0, 0, 0x4},
        {"protocol", DVAR_TYPE_INT, "62", 62, 62, 0x44},
        {"mapname", DVAR_TYPE_STRING, "", 0, 0, 0x44},
        {"sv_lastSaveCommitedToDevice", DVAR_TYPE_STRING, "", 0, 0, 0x1},
        {"sv_lastSaveGame", DVAR_TYPE_STRING, "", 0, 0, 0x1},
        {"sv_saveOnStartMap", DVAR_TYPE_BOOL, "1", 0, 0, 0x1004},
        {"sv_saveGameAvailable", DVAR_TYPE_BOOL, "0", 0, 0, 0x44},
        {"sv_saveDeviceAvailable", DVAR_TYPE_BOOL, "0", 0, 0, 0x44},
        {"sv_saveGameNotReadable", DVAR_TYPE_BOOL, "0", 0, 0, 0x44},
        {"sv_privateClients", DVAR_TYPE_INT, "0", 0, 4, 0x4},
        {"sv_maxclients", DVAR_TYPE_INT, "4", 1, 4, 0x25},
        {"sv_hostname", DVAR_TYPE_STRING, "VrnAshHost", 0, 0, 0x5},
        {"sv_clientSideBullets", DVAR_TYPE_BOOL, "1", 0, 0, 0x8},
        {"sv_clientSideVehicles", DVAR_TYPE_BOOL, "1", 0, 0, 0x8},
        {"penetrationCount", DVAR_TYPE_INT, "2", 0, 5, 0x4},
        {"fxfrustumCutoff", DVAR_TYPE_FLOAT, "1000", 0, 5000, 0x4},
        {"sv_SnapshotManLaw", DVAR_TYPE_BOOL, "1", 0, 0, 0x8},
        {"sv_SnapshotPeek", DVAR_TYPE_BOOL, "1", 0, 0, 0x10},
        {"sv_FakeRemoteClient", DVAR_TYPE_BOOL, "0", 0, 0, 0x40},
        {"sv_maxRate", DVAR_TYPE_INT, "7000", 0, 25000, 0x5},
        {"sv_useAnimAcks", DVAR_TYPE_INT, "1", 0, 1, 0x5},
        {"sv_useAnimCulling", DVAR_TYPE_INT, "1", 0, 1, 0x5},
        {"sv_netcull_msgsize_threshold", DVAR_TYPE_INT, "3000", 0, 25000, 0x5},
        {"sv_netcull_animcmdsize_threshold", DVAR_TYPE_INT, "2000", 0, 25000, 0x5},
        {"sv_minPing", DVAR_TYPE_INT, "0", 0, 999, 0x5},
        {"sv_maxPing", DVAR_TYPE_INT, "0", 0, 999, 0x5},
        {"sv_floodProtect", DVAR_TYPE_BOOL, "1", 0, 0, 0x5},
        {"sv_showCommands", DVAR_TYPE_BOOL, "0", 0, 0, 0},
        {"sv_HostBandwidthMinimumPerPlayer", DVAR_TYPE_INT, "65536", 0, 262144, 0x5},
        {"sv_allowAnonymous", DVAR_TYPE_BOOL, "0", 0, 0, 0x4},
        {"sv_disableClientConsole", DVAR_TYPE_BOOL, "0", 0, 0, 0x4},
        {"sv_privatePassword", DVAR_TYPE_STRING, "", 0, 0, DVAR_SECRET},
        {"sv_allowDownload", DVAR_TYPE_BOOL, "1", 0, 0, 0x1},
        {"sv_zqds", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_zqdNames", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_referencedZqds", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_referencedZqdNames", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_FFCheckSums", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_FFNames", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_referencedFFCheckSums", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_referencedFFNames", DVAR_TYPE_STRING, "", 0, 0, 0x48},
        {"sv_voice", DVAR_TYPE_BOOL, "0", 0, 0, 0xD},
        {"sv_voiceQuality", DVAR_TYPE_INT, "3", 0, 9, 0x8},
        {"sv_cheats", DVAR_TYPE_BOOL, "0", 0, 0, 0x18},
        {"sv_serverid", DVAR_TYPE_INT, "0", kMin, kMax, 0x48},
        {"sv_pure", DVAR_TYPE_BOOL, "0", 0, 0, 0xC},
        {"sv_fps", DVAR_TYPE_INT, "20", 10, 1000, 0},
        {"sv_timeout", DVAR_TYPE_INT, "240", 0, 1800, 0},
        {"sv_connectTimeout", DVAR_TYPE_INT, "45", 0, 1800, 0},
        {"sv_showPingSpam", DVAR_TYPE_INT, "0", 0, 1, 0},
        {"sv_zombietime", DVAR_TYPE_INT, "2", 0, 1800, 0},
        {"sv_reconnectlimit", DVAR_TYPE_INT, "3", 0, 1800, 0x1},
        {"sv_padPackets", DVAR_TYPE_INT, "0", 0, kMax, 0},
        {"sv_allowedClan1", DVAR_TYPE_STRING, "", 0, 0, 0},
        {"sv_allowedClan2", DVAR_TYPE_STRING, "", 0, 0, 0},
        {"sv_packet_info", DVAR_TYPE_BOOL, "0", 0, 0, 0},
        {"sv_useVIS", DVAR_TYPE_BOOL, "1", 0, 0, 0},
        {"sv_showAverageBPS", DVAR_TYPE_BOOL, "0", 0, 0, 0},
        {"sv_kickBanTime", DVAR_TYPE_FLOAT, "300", 0, 3600, 0},
        {"sv_botsPressAttackBtn", DVAR_TYPE_BOOL, "1", 0, 0, 0},
        {"sv_mapRotation", DVAR_TYPE_STRING, "", 0, 0, 0},
        {"sv_mapRotationCurrent", DVAR_TYPE_STRING, "", 0, 0, 0},
        {"sv_debugRate", DVAR_TYPE_BOOL, "0", 0, 0, 0},
        {"sv_debugReliableCmds", DVAR_TYPE_BOOL, "0", 0, 0, 0},
        {"nextmap", DVAR_TYPE_STRING, "", 0, 0, 0},
        {"com_movieIsPlaying", DVAR_TYPE_BOOL, "0", 0, 0, 0},
        {"sv_clientArchive", DVAR_TYPE_BOOL, "1", 0, 0, 0},
    };
    // The count is checked before names are fetched by index, so the loop cannot ask for an entry
    // past the end. It also means a newly registered dvar fails here until it has a row at its own
    // position.
    ASSERT_EQ((int)(sizeof(cases) / sizeof(cases[0])), SV_GetServerDvarCount());
    int index = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, SV_GetServerDvarName(index++)) << "registration order";
        const Dvar *dvar = Dvar_FindVar(c.name);
        ASSERT_NE(nullptr, dvar);
        EXPECT_EQ(c.type, dvar->type);
        // Flags of the table; others may only add the external mark, and the
        // renderer's registration (a restarted listen server starts it) makes
        // "sv_cheats" read-only.
        uint16_t others = DVAR_EXTERNAL;
        // Bits in this mask are cleared from the dvar before the comparison, so a row must not
        // list them: a flag both masked and expected could not match. The extra allowance is for
        // this one name, so a read-only mark on another dvar still fails unless its row has it.
        if (!strcmp(c.name, "sv_cheats"))
            others |= DVAR_READ_ONLY;
        EXPECT_EQ(c.flags, dvar->flags & ~others);
        // The reset value is compared, not the current one, which a start or another test may have
        // changed. Going through text lets one column serve every type.
        EXPECT_STREQ(c.value, Dvar_ValueToString(dvar, dvar->reset));
        if (c.type == DVAR_TYPE_INT)
        {
            EXPECT_EQ(c.min, (double)dvar->domain.integer.min);
            EXPECT_EQ(c.max, (double)dvar->domain.integer.max);
        }
        else if (c.type == DVAR_TYPE_FLOAT)
        {
            EXPECT_EQ(c.min, (double)dvar->domain.value.min);
            EXPECT_EQ(c.max, (double)dvar->domain.value.max);
        }
    }
    // This dvar is registered as well but has no row: the table matches the counted list name for
    // name, so it stands outside that list and only its presence is checked.
    EXPECT_NE(nullptr, Dvar_FindVar("sv_localCommandFile"));

    // The descriptions a player reads in the console for the time-outs and
    // the debugging switches.
    const struct
    {
        const char *name;
        const char *description;
    } described[] = {
        {"sv_timeout", "seconds without any message"},
        {"sv_connectTimeout", "seconds without any message when a client is loading"},
        {"sv_zombietime", "seconds to sync messages after disconnect"},
        {"sv_reconnectlimit", "minimum seconds between connect messages"},
        {"sv_packet_info", "Enable packet info debugging information"},
        {"sv_debugReliableCmds", "Enable debugging information for 'reliable' commands"},
    };
    for (const auto &d : described)
    {
        SCOPED_TRACE(d.name);
        const Dvar *dvar = Dvar_FindVar(d.name);
        ASSERT_NE(nullptr, dvar);
        EXPECT_STREQ(d.description, dvar->description);
    }
}

TEST_F(ServerInitTest, RegistersTheGameCommandsInOrderAndTheOperatorCommandsOnceOnly)
{
    const char *const order[] = {"update_sv_savegameavailable",
                                 "scriptUsage",
                                 "difficultyEasy",
                                 "difficultyMedium",
                                 "difficultyHard",
                                 "difficultyFu",
                                 "stringUsage",
                                 "devsave",
                                 "savegame_lastcommit"};
    // Running a command moves it to the front of the console's list, and
    // other tests of this program run some of these: the order shows on a
    // fresh registration. The operator commands' own order is their table's.
    for (const char *name : order)
        Cmd_RemoveCommand(name);
    SV_Init();
    g_commandNames.clear();
    Cmd_ForEachCommand(CollectCommand);
    std::vector<size_t> positions;
    for (const char *name : order)
    {
        // A missing name has to stop the test here, because end() would otherwise be stored as a
        // position and spoil the neighbour check.
        const auto at = std::find(g_commandNames.begin(), g_commandNames.end(), name);
        ASSERT_NE(g_commandNames.end(), at) << name;
        positions.push_back((size_t)(at - g_commandNames.begin()));
    }
    // The list walks either way; the commands are neighbours in one direction.
    const bool forward = positions.front() < positions.back();
    // Each command must sit exactly one place from the one before it, so a foreign command in
    // between fails too. In a backward walk the positions might run 12, 11, 10. The -1 is
    // converted to size_t and wraps, and 12 plus it gives 11 as intended.
    for (size_t i = 1; i < positions.size(); ++i)
    {
        EXPECT_EQ(positions[i - 1] + (forward ? 1 : -1), positions[i]) << order[i];
    }

    // A second start-up finds its game commands registered and adds the
    // operator commands no more.
    SV_Init();
    // The names were removed before the first SV_Init, so these messages come from the second one
    // and show that it tried to register every game command again.
    for (const char *name : order)
    {
        const std::string line = std::string("Cmd_AddCommand: ") + name + " already defined\n";
        EXPECT_NE(std::string::npos, fstest::g_console.find(line)) << fstest::g_console;
    }
    EXPECT_EQ(std::string::npos, fstest::g_console.find("fast_restart already defined")) << fstest::g_console;
    g_commandNames.clear();
    Cmd_ForEachCommand(CollectCommand);
    // A count of exactly one catches both a command lost by the second start and one entered
    // twice.
    EXPECT_EQ(1, std::count(g_commandNames.begin(), g_commandNames.end(), std::string("devmap")));
}

TEST_F(ServerInitTest, TheFirstStartSizesTheSnapshotBuffersAndRunsTheServer)
{
    // A first start is only tested if no server is running, which depends on the shutdown in the
    // previous test's TearDown.
    ASSERT_FALSE(Dvar_GetBool("sv_running"));
    SV_Startup();
    EXPECT_TRUE(svs.initialized);
    EXPECT_TRUE(Dvar_GetBool("sv_running"));
    // The client count test expects the same 5376 at counts from 1 to 4, so this size must not be
    // scaled by sv_maxclients.
    EXPECT_EQ(5376, svs.snapshotEntities.size);
    EXPECT_EQ(64, svs.snapshotClients.size);
    EXPECT_EQ(512, svs.snapshotActors.size);
    EXPECT_EQ(16384, svs.snapshotAnimCommands.size);
    EXPECT_FALSE(svDvars.maxclients->modified);
    // The shutdown clears the record as a whole, and an exit the level had
    // begun goes with it.
    level.exitTime = 5000;
    // This proves that setting exitTime is enough to begin an exit. Without it the check after the
    // shutdown could pass with nothing to clear.
    ASSERT_TRUE(G_IsLevelChanging());
    SV_Shutdown("EXE_SERVERQUIT");
    EXPECT_FALSE(G_IsLevelChanging());
    EXPECT_FALSE(svs.initialized);
    EXPECT_EQ(0, svs.snapshotEntities.size);
}

TEST_F(ServerInitTest, ALatchedClientCountNeverCutsOffASlotInUse)
{
    // The expected count is the larger of the latched value and the highest used slot plus one.
    // With slots 0 and 2 in use and 1 latched, that is max(1, 3) = 3; with no slot in use, the
    // latched value stands.
    struct Case
    {
        std::vector<int> usedSlots;
        int latched;
        int expected;
    };
    const Case cases[] = {
        {{0, 3}, 2, 4},   // slot 3 in use keeps four slots
        {{0, 2}, 1, 3},
        {{0}, 2, 2},
        {{}, 1, 1},
        {{1}, 4, 4},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.latched);
        SV_Startup();
        // The row needs 4 as the count in force, since the row before may have lowered it. The
        // later write from the console source is the one that must stay latched.
        Dvar_SetInt(svDvars.maxclients, 4, DVAR_SOURCE_INTERNAL);
        for (int slot : c.usedSlots)
        {
            svs.clients[slot].state = SV_CS_ACTIVE;
            // The id differs by slot, for instance 103 in slot 3, so the check after the change
            // shows that each record came back to its own place and not merely that some active
            // client did.
            svs.clients[slot].logId = 100 + slot;
        }
        const bool slot1Used = std::count(c.usedSlots.begin(), c.usedSlots.end(), 1) > 0;
        // A zombie must not count as a slot in use. In the row with no used slots it sits in slot
        // 1, yet the count still drops to 1.
        if (!slot1Used)
            svs.clients[1].state = SV_CS_ZOMBIE;
        Dvar_SetInt(svDvars.maxclients, c.latched, DVAR_SOURCE_CONSOLE);
        EXPECT_EQ(4, svDvars.maxclients->current.integer) << "latched until the next spawn";
        SV_ChangeMaxClients();
        EXPECT_EQ(c.expected, svDvars.maxclients->current.integer);
        for (int slot : c.usedSlots)
        {
            EXPECT_EQ(SV_CS_ACTIVE, svs.clients[slot].state) << slot;
            EXPECT_EQ(100 + slot, svs.clients[slot].logId) << slot;
        }
        // The zombie is only checked where the count really changes. In the row that stays at 4
        // because of slot 3, nothing is claimed about it.
        if (!slot1Used && c.expected != 4)
        {
            EXPECT_EQ(SV_CS_FREE, svs.clients[1].state) << "a client below CS_CONNECTED does not survive the change";
        }
        EXPECT_EQ(5376, svs.snapshotEntities.size);
        // These clients were made by writing two fields and never connected. They are wiped before
        // the shutdown so that it does not meet active slots with nothing behind them, and the
        // count returns to 4 for the next row.
        memset(svs.clients, 0, sizeof(svs.clients));
        Dvar_SetInt(svDvars.maxclients, 4, DVAR_SOURCE_INTERNAL);
        SV_Shutdown("EXE_SERVERQUIT");
    }
}
}   // namespace
