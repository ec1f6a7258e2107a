// A client's messages: operation codes, reliable client commands in
// sequence, flood protection, the server's own commands (user info, mute,
// disconnect), batches of keyed user commands into the game, the server-id
// rules, and a seeded run of damaged payloads into a connected slot.
#include <gtest/gtest.h>

#include <limits.h>

#include <string>
#include <vector>

#include "gameshared/weapon/bg_weapons.h"
#include "tests/server/sv_client_message_fixture.h"
#include "tests/support/test_random.h"
#include "tests/support/test_engine_clock.h"

namespace
{
using svmsgtest::g_calls;
using svmsgtest::g_console;
using svmsgtest::g_thoughts;
using ClientMessageTest = svmsgtest::ClientMessageTest;
using svmsgtest::ClientPacket;

bool Has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(ClientMessageTest, AnUnknownOperationWarnsAfterTheCommandsBeforeIt)
{
    Run(Packet().Command(1, "say hello").Op(5).Moves(1));
    EXPECT_EQ(std::vector<std::string>{"command 1 say hello"}, GameCommands());
    EXPECT_TRUE(Has(g_console, "WARNING: bad command byte 5 for client 1\n")) << g_console;
    EXPECT_EQ(0, ThinkCount());
    EXPECT_EQ(SV_CS_ACTIVE, cl->state);
}

TEST_F(ClientMessageTest, CommandsRunOnceInSequenceAndAGapDropsTheClient)
{
    Dvar_SetBoolByName("sv_floodProtect", false);
    Run(Packet().Command(1, "say one").Command(1, "say one again").Command(2, "say two").End());
    EXPECT_EQ((std::vector<std::string>{"command 1 say one", "command 1 say two"}), GameCommands());
    EXPECT_EQ(2, cl->lastClientCommand);
    EXPECT_STREQ("say two", cl->lastClientCommandText);

    // Two ahead: one command is lost between them.
    Run(Packet().Command(4, "say four").Command(5, "say five").End());
    EXPECT_TRUE(Has(g_console, "Client Peer lost 1 clientCommands\n")) << g_console;
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_TRUE(Has(g_console, "EXE_LOSTRELIABLECOMMANDS")) << g_console;
    EXPECT_EQ(2u, GameCommands().size());
}

TEST_F(ClientMessageTest, ACommandCutOffByTheEndOfThePacketDoesNotRun)
{
    ClientPacket packet = Packet();
    packet.Command(1, "say whole");
    packet.msg.curSize -= 3;   // the string's end and its zero are gone
    Run(packet);
    EXPECT_TRUE(GameCommands().empty());
    EXPECT_EQ(0, cl->lastClientCommand);
}

// Within 800 ms of the last command a remote active client's next one is
// held back from the game; scoreboard, team and menu-response commands
// always pass, and the server's own commands run though held back.
TEST_F(ClientMessageTest, FloodProtectionHoldsBackTheGamesCommandsButExemptOnes)
{
    Run(Packet()
            .Command(1, "say first")
            .Command(2, "say second")
            .Command(3, "score 1")
            .Command(4, "team allies")
            .Command(5, "mr 1 2")
            .Command(6, "muteplayer 2")
            .Command(7, "userinfo \"\\name\\Renamed\"")
            .End());
    EXPECT_EQ((std::vector<std::string>{"command 1 say first", "command 1 score 1", "command 1 team allies",
                                        "command 1 mr 1 2"}),
              GameCommands());
    EXPECT_TRUE(Has(g_console, "client text ignored for Peer: say second\n")) << g_console;
    EXPECT_EQ(1, cl->mutedSpeakers[2]);
    EXPECT_STREQ("Renamed", cl->name);
    EXPECT_EQ(7, cl->lastClientCommand);   // held back, yet not lost

    svs.time += SV_FLOOD_MSEC;
    Run(Packet().Command(8, "say later").End());
    EXPECT_EQ("command 1 say later", GameCommands().back());

    Run(Packet().Command(9, "disconnect").End());
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_TRUE(Has(g_console, "EXE_DISCONNECTED")) << g_console;
}

TEST_F(ClientMessageTest, FloodProtectionSparesLoopbackLoadingAndAServerWithoutIt)
{
    const auto burst = [&]
    {
        Run(Packet().Command(1, "say a").Command(2, "say b").End());
        return GameCommands().size();
    };
    Reconnect(NA_LOOPBACK);
    EXPECT_EQ(2u, burst());
    Reconnect();
    cl->state = SV_CS_LOADING;
    cl->lastServerId = sv_serverId;
    EXPECT_EQ(2u, burst());
    Reconnect();
    Dvar_SetBoolByName("sv_floodProtect", false);
    EXPECT_EQ(2u, burst());
    Dvar_SetBoolByName("sv_floodProtect", true);
    Reconnect();
    EXPECT_EQ(1u, burst());
}

// The host's own leaving ends its server. A dedicated server has no host
// player: its first peer takes slot 0 and leaves alone like any other, and
// only the last client to leave starts the server again.
TEST_F(ClientMessageTest, OnlyTheHostOrADedicatedServersLastClientLeavingEndsTheServer)
{
    const Dvar *dedicatedDvar = Dvar_FindVar("dedicated");
    if (!dedicatedDvar)
        dedicatedDvar = Dvar_RegisterInt("dedicated", 0, 0, 2, 0, "dedicated");
    const int wasDedicated = dedicatedDvar->current.integer;
    const bool wasRunning = sv_running->current.enabled;
    Dvar_SetBool(sv_running, true);
    struct Case
    {
        int dedicated, type;
        bool withSecondPeer, ends;
    } cases[] = {
        {0, NA_IP, false, false},
        {0, NA_IP, true, false},
        {0, NA_LOOPBACK, true, true},
        {1, NA_IP, true, false},
    };
    for (const Case &c : cases)
    {
        Dvar_SetIntByName("dedicated", c.dedicated);
        svs.killServer = false;
        ServerClient *second = nullptr;
        if (c.withSecondPeer)
        {
            Reconnect(NA_IP, 2);
            second = cl;
        }
        Reconnect(c.type, 0);
        Run(Packet().Command(1, "disconnect").End());
        EXPECT_EQ(SV_CS_ZOMBIE, cl->state) << c.dedicated << " " << c.type;
        EXPECT_EQ(c.ends, svs.killServer) << c.dedicated << " " << c.type << " " << c.withSecondPeer;
        if (c.dedicated && second)
        {
            // The last one leaving empties the dedicated server.
            cl = second;
            Run(Packet().Command(1, "disconnect").End());
            EXPECT_TRUE(svs.killServer);
        }
        SV_ClearClientSlots();
    }
    svs.killServer = false;
    Dvar_SetIntByName("dedicated", wasDedicated);
    Dvar_SetBool(sv_running, wasRunning);
}

TEST_F(ClientMessageTest, MuteTakesTheFourSlotsOnly)
{
    Dvar_SetBoolByName("sv_floodProtect", false);
    Run(Packet()
            .Command(1, "muteplayer 2")
            .Command(2, "muteplayer 3")
            .Command(3, "unmuteplayer 2")
            .Command(4, "muteplayer 4")
            .Command(5, "unmuteplayer -1")
            .Command(6, "muteplayer 99999999999")
            .End());
    EXPECT_EQ(0, cl->mutedSpeakers[2]);
    EXPECT_EQ(1, cl->mutedSpeakers[3]);
    EXPECT_TRUE(Has(g_console, "Invalid mute client 4\n")) << g_console;
    EXPECT_TRUE(Has(g_console, "Invalid unmute client -1\n")) << g_console;
    EXPECT_TRUE(Has(g_console, "Invalid mute client 2147483647\n")) << g_console;
    EXPECT_TRUE(GameCommands().empty());
}

TEST_F(ClientMessageTest, UserinfoReplacesTheInfoAndTellsTheGame)
{
    Run(Packet().Command(1, "userinfo \"\\name\\Other\\rate\\25000\"").End());
    EXPECT_STREQ("\\name\\Other\\rate\\25000", cl->userinfo);
    EXPECT_STREQ("Other", cl->name);
    EXPECT_EQ("userinfo 1", g_calls.back());
}

// The batch is keyed and counted: 1 to 32 commands run in time order, each
// once; a batch outside that count runs nothing.
TEST_F(ClientMessageTest, ABatchOfOneTo32CommandsRunsAndOthersAreRefused)
{
    Run(Packet().Moves(32).End());
    ASSERT_EQ(32, ThinkCount());
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(svmsgtest::kServerTime - 99 + i, g_thoughts[(size_t)i].serverTime);
        EXPECT_EQ(i, g_thoughts[(size_t)i].forwardmove);
    }
    EXPECT_EQ("time 1 " + std::to_string(svmsgtest::kServerTime - 99), g_calls[0]);
    EXPECT_FLOAT_EQ(10.0f, cl->reportedPosition[0]);
    EXPECT_EQ(0x41200003, cl->reportedValue);

    g_thoughts.clear();
    Run(Packet().Moves(33).End());
    EXPECT_TRUE(Has(g_console, "cmdCount > MAX_PACKET_USERCMDS\n")) << g_console;
    EXPECT_EQ(0, ThinkCount());
    ClientPacket none = Packet();
    none.Op(0);
    MSG_WriteByte(&none.msg, 0);
    Run(none);
    EXPECT_TRUE(Has(g_console, "cmdCount < 1\n")) << g_console;
    EXPECT_EQ(0, ThinkCount());
}

TEST_F(ClientMessageTest, OldAndOutOfOrderCommandsAreSkipped)
{
    Run(Packet().Moves(4,
                       [](UserCmd &cmd, int i)
                       {
                           // The second is later than the last one of the batch, the third no
                           // later than what already ran.
                           if (i == 1)
                               cmd.serverTime += 100;
                           if (i == 2)
                               cmd.serverTime = svmsgtest::kServerTime - 100;
                       }));
    ASSERT_EQ(2, ThinkCount());
    EXPECT_EQ(0, g_thoughts[0].forwardmove);
    EXPECT_EQ(3, g_thoughts[1].forwardmove);
}

TEST_F(ClientMessageTest, AWeaponThePlayerDoesNotHoldRunsAsTheCurrentOne)
{
    const WeaponTable saved = bg_weaponTable;
    bg_weaponTable.count = 10;
    Run(Packet().Moves(4,
                       [](UserCmd &cmd, int i)
                       {
                           const uint8_t weapons[] = {svmsgtest::kHeldWeapon, 7, 11, 200};
                           cmd.weapon = weapons[i];
                           cmd.offHandIndex = i == 0 ? svmsgtest::kHeldWeapon : 9;
                       }));
    bg_weaponTable = saved;
    ASSERT_EQ(4, ThinkCount());
    EXPECT_EQ(svmsgtest::kHeldWeapon, g_thoughts[0].weapon);
    EXPECT_EQ(svmsgtest::kHeldWeapon, g_thoughts[0].offHandIndex);
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(svmsgtest::kCurrentWeapon, g_thoughts[(size_t)i].weapon) << i;
        EXPECT_EQ(svmsgtest::kCurrentOffhand, g_thoughts[(size_t)i].offHandIndex) << i;
    }
}

TEST_F(ClientMessageTest, ACommandTimeFarAheadOfTheServerIsDropped)
{
    Run(Packet().Moves(2, [](UserCmd &cmd, int i)
                       { cmd.serverTime = svmsgtest::kServerTime + SV_COMMAND_TIME_AHEAD_MSEC + i; }));
    ASSERT_EQ(1, ThinkCount());
    EXPECT_EQ(svmsgtest::kServerTime + SV_COMMAND_TIME_AHEAD_MSEC, g_thoughts[0].serverTime);
    EXPECT_TRUE(Has(g_console, "Invalid command time 120001 from client Peer, current server time is 100000"))
        << g_console;
    EXPECT_EQ(svmsgtest::kServerTime + SV_COMMAND_TIME_AHEAD_MSEC, cl->lastUsercmd.serverTime);
}

// The delta base is a message the server sent; a batch for a reliable
// acknowledge the ring no longer (or not yet) holds is not read.
TEST_F(ClientMessageTest, AcknowledgesTheServerCannotHoldGiveNoDeltaAndNoMoves)
{
    Run(Packet().Moves(1));
    EXPECT_EQ(39, cl->deltaMessage);
    EXPECT_GT(cl->frames[39 % SV_SNAPSHOT_FRAME_COUNT].messageAcked, 0);
    Run(Packet().Moves(1, {}, false));
    EXPECT_EQ(-1, cl->deltaMessage);

    cl->messageAcknowledge = 40;   // ahead of the last message sent (39)
    cl->frames[40 % SV_SNAPSHOT_FRAME_COUNT].messageAcked = -1;
    Run(Packet().Moves(1));
    EXPECT_EQ(-1, cl->deltaMessage);
    EXPECT_EQ(-1, cl->frames[40 % SV_SNAPSHOT_FRAME_COUNT].messageAcked);
    EXPECT_EQ(3, ThinkCount());

    const int acknowledges[] = {0x0FFFFFFF, 5 - SV_RELIABLE_COMMANDS, 5 - (1 << 27)};
    for (int acknowledge : acknowledges)
    {
        cl->reliable.sequence = 5;
        cl->reliable.acknowledge = acknowledge;
        Run(Packet().Moves(1));
        EXPECT_EQ(3, ThinkCount()) << acknowledge;
    }
}

// The acknowledge is stamped with the engine clock as it reads, negative
// after 24.8 days of running too; only a reading of 0 or -1 (what a frame
// not yet acknowledged holds) moves on to 1.
TEST_F(ClientMessageTest, TheAcknowledgeTimeIsTheEngineClocksReadingOnceItIsNegative)
{
    testclock::EngineClock clock;
    const struct
    {
        unsigned reading;
        int stamp;
    } cases[] = {{0x80000010u, INT_MIN + 16}, {0xFFFFFF00u, -256}, {0xFFFFFFFFu, 1}, {0u, 1}};
    for (const auto &c : cases)
    {
        clock = c.reading;
        cl->frames[39 % SV_SNAPSHOT_FRAME_COUNT].messageAcked = -1;
        Run(Packet().Moves(1));
        EXPECT_EQ(c.stamp, cl->frames[39 % SV_SNAPSHOT_FRAME_COUNT].messageAcked) << c.reading;
    }
}

TEST_F(ClientMessageTest, ALoadingClientEntersTheWorldWithItsFirstMove)
{
    cl->state = SV_CS_LOADING;
    Run(Packet().Moves(2));
    EXPECT_EQ(SV_CS_ACTIVE, cl->state);
    // The first command took it in; the second one ran.
    ASSERT_EQ(1, ThinkCount());
    EXPECT_EQ(1, g_thoughts[0].forwardmove);
}

// A packet for another map resends the game state once the client has
// acknowledged past it; one for a map restart lets a loading client in.
TEST_F(ClientMessageTest, AnotherServerIdResendsTheGameStateOrEntersAfterARestart)
{
    cl->state = SV_CS_LOADING;
    cl->lastServerId = (uint8_t)(sv_serverId + 0x10);
    cl->messageAcknowledge = 0;
    cl->gamestateMessageNum = 20;
    Run(Packet().Command(1, "say ignored").Moves(1));
    EXPECT_FALSE(Has(g_console, "dropped gamestate")) << g_console;
    EXPECT_TRUE(GameCommands().empty());
    EXPECT_EQ(0, ThinkCount());

    cl->messageAcknowledge = 21;
    Run(Packet().Moves(1));
    EXPECT_TRUE(Has(g_console, "Peer : dropped gamestate, resending\n")) << g_console;
    EXPECT_EQ(SV_CS_LOADING, cl->state);
    EXPECT_EQ(40, cl->gamestateMessageNum);   // the channel's sequence when it went

    cl->lastServerId = (uint8_t)((sv_serverId & 0xF0) | ((sv_serverId + 1) & 0x0F));
    Run(Packet().Moves(1));
    EXPECT_EQ(SV_CS_ACTIVE, cl->state);
    EXPECT_EQ(0, ThinkCount());
}

// Damaged payloads, whatever their operations, counts and texts, end in a
// refusal or a drop of the client, never a fault or a hang.
TEST_F(ClientMessageTest, SeededDamagedPayloadsAreRefusedOrDropTheClient)
{
    Dvar_SetBoolByName("sv_floodProtect", false);
    for (int i = 0; i < 400; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261230, "client message", (uint32_t)i);
        Reconnect(rng.Below(2) ? NA_IP : NA_LOOPBACK);
        cl->state = rng.Below(4) ? SV_CS_ACTIVE : SV_CS_LOADING;
        cl->lastClientCommand = (int)rng.Below(3);
        ClientPacket packet = Packet();
        const int operations = 1 + (int)rng.Below(4);
        for (int op = 0; op < operations; ++op)
        {
            switch (rng.Below(4))
            {
            case 0:
                packet.Command(cl->lastClientCommand + 1 + op, op & 1 ? "nextdl 3" : "say x");
                break;
            case 1:
                packet.Moves(1 + (int)rng.Below(32));
                break;
            case 2:
                packet.Command((int)rng.Next(), "muteplayer 9");
                break;
            default:
                packet.Op((int)rng.Below(8));
                break;
            }
        }
        std::vector<uint8_t> payload(packet.data, packet.data + packet.msg.curSize);
        // Damage: flipped bits, cut ends, junk bytes; then compressed or raw.
        const int flips = (int)rng.Below(6);
        for (int f = 0; f < flips && !payload.empty(); ++f)
            payload[rng.Below((uint32_t)payload.size())] ^= (uint8_t)(1u << rng.Below(8));
        if (rng.Below(3) == 0 && !payload.empty())
            payload.resize(rng.Below((uint32_t)payload.size()));
        if (rng.Below(4) == 0)
            payload.push_back((uint8_t)rng.Next());
        std::vector<uint8_t> wire(payload.size() + 1);
        wire.resize((size_t)MSG_CompressPacket((int)payload.size(), payload.data(), wire.data()));
        if (rng.Below(5) == 0 && !wire.empty())
            wire[rng.Below((uint32_t)wire.size())] = (uint8_t)rng.Next();
        RunPayload(wire);
        ASSERT_TRUE(cl->state == SV_CS_ACTIVE || cl->state == SV_CS_LOADING || cl->state == SV_CS_ZOMBIE) << i;
        ASSERT_LE(ThinkCount(), 32 * operations) << i;
    }
}
}   // namespace
