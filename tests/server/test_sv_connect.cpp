// Joining the server as scripted exchanges of fake peers: challenges, the
// connect and its refusals, rates and names from the user info, the
// statistics upload, the game state, entry into the world and drops.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/server/sv_peer_env.h"
#include "tests/support/test_random.h"
#include "tests/support/test_scr_strings.h"

namespace
{
using namespace svpeer;

// Outside the local network: challenges and pings count.
const Peer kFar = IpPeer(203, 0, 113, 5, 28960, 1111);
const Peer kFarOtherPort = IpPeer(203, 0, 113, 5, 28961, 1111);
const Peer kOther = IpPeer(198, 51, 100, 7, 28960, 2222);
const Peer kLan = IpPeer(192, 168, 1, 20, 28960, 3333);
const Peer kLoop = LoopbackPeer(4444);

using ConnectTest = PeerTest;

TEST_F(ConnectTest, AnotherProtocolIsRefusedAndLeavesNoState)
{
    const int challenge = Challenge(kFar);
    Outbox().clear();
    Text(kFar, "connect \"\\protocol\\61\\challenge\\" + std::to_string(challenge) + "\\qport\\1111\"");
    EXPECT_EQ((std::vector<std::string>{"error\nEXE_SERVER_IS_DIFFERENT_VER\x15VRN_Ash\n"}), TextsTo(kFar));
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
        EXPECT_EQ(SV_CS_FREE, svs.clients[i].state);
    EXPECT_TRUE(GameLog().empty());
    EXPECT_EQ(challenge, Challenge(kFar)) << "the challenge was not used";
}

TEST_F(ConnectTest, OnePeerGetsOneChallengeUntilAConnectUsesIt)
{
    const int first = Challenge(kFar);
    EXPECT_EQ(first, Challenge(kFar));
    EXPECT_NE(first, Challenge(kOther));
    Outbox().clear();
    Text(kFar, ConnectText(kFar, first, "\\name\\far"));
    ASSERT_EQ("connectResponse ", LastTextTo(kFar));
    EXPECT_NE(first, Challenge(kFar)) << "a used challenge takes a new record";
}

TEST_F(ConnectTest, WithEveryChallengeRecordTakenTheOldestIsReused)
{
    for (int i = 0; i < SV_MAX_CHALLENGES; ++i)
    {
        svs.challenges[i].address = kOther.adr;
        svs.challenges[i].address.ip[3] = (uint8_t)i;
        svs.challenges[i].address.ip[2] = (uint8_t)(i >> 8);
        svs.challenges[i].time = 50000 + (i == 700 ? -1 : i);
        svs.challenges[i].challenge = i;
    }
    const int challenge = Challenge(kFar);
    EXPECT_TRUE(NET_CompareAdr(kFar.adr, svs.challenges[700].address));
    EXPECT_EQ(challenge, svs.challenges[700].challenge);
    EXPECT_EQ(svs.time, svs.challenges[700].firstTime);
}

TEST_F(ConnectTest, ChallengesComeFromTheSystemsRandomSource)
{
    srand(7);
    const int first = Challenge(kFar);
    memset(svs.challenges, 0, sizeof(svs.challenges));
    srand(7);
    EXPECT_NE(first, Challenge(kFar)) << "the C library's generator does not decide it";
}

TEST_F(ConnectTest, RefusalsAreErrorTexts)
{
    // A number the server never gave.
    const int challenge = Challenge(kFar);
    Outbox().clear();
    Text(kFar, ConnectText(kFar, challenge + 1, ""));
    EXPECT_EQ("error\nEXE_BAD_CHALLENGE", LastTextTo(kFar));

    // The loopback slot is taken.
    ASSERT_EQ("connectResponse ", Connect(kLoop));
    svs.time += 5000;
    Outbox().clear();
    Text(LoopbackPeer(4445), ConnectText(LoopbackPeer(4445), 0, ""));
    EXPECT_EQ("error\nEXE_ERR_HOSTALREADYCONNECTED", LastTextTo(kLoop));

    // Without join in progress no peer outside the party gets a slot.
    SetDvar("party_joinInProgressAllowed", "0");
    EXPECT_EQ("error\nEXE_ERR_CANNOTJOININPROGRESS", Connect(kOther));
    SetDvar("party_joinInProgressAllowed", "1");

    // The game's own refusal.
    Refusal() = "GAME_BANNED";
    EXPECT_EQ("error\nGAME_BANNED", Connect(kOther));
    EXPECT_EQ(SV_CS_FREE, svs.clients[1].state);
    Refusal() = nullptr;
}

TEST_F(ConnectTest, PrivateSlotsNeedTheNonEmptyPrivatePassword)
{
    SetDvar("sv_privateClients", "2");
    // No private password: an empty password opens nothing.
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\a\\password\\"));
    EXPECT_EQ(SV_CS_CONNECTED, svs.clients[2].state);
    ASSERT_EQ("connectResponse ", Connect(kOther, "\\name\\b\\password\\wrong"));
    EXPECT_EQ(SV_CS_CONNECTED, svs.clients[3].state);
    EXPECT_EQ("error\nEXE_SERVERISFULL", Connect(kLan, "\\name\\c"));
    // The right password reaches the private slots.
    SetDvar("sv_privatePassword", "opensesame");
    EXPECT_EQ("error\nEXE_SERVERISFULL", Connect(kLan, "\\name\\c\\password\\opensesamE"));
    ASSERT_EQ("connectResponse ", Connect(kLan, "\\name\\c\\password\\opensesame"));
    EXPECT_EQ(SV_CS_CONNECTED, svs.clients[0].state);
}

TEST_F(ConnectTest, AReconnectWithinTheLimitGetsNoReply)
{
    ASSERT_EQ("connectResponse ", Connect(kFar));
    svs.time += 2999;
    Outbox().clear();
    Text(kFar, ConnectText(kFar, 0, ""));
    EXPECT_TRUE(Outbox().empty());
    // Later a reconnect of a connected peer names the qport.
    svs.time += 1;
    EXPECT_EQ("error\nEXE_ERR_QPORT", Connect(kFar));
}

// A connect sent again after its answer was lost (the same challenge, once
// the reconnect limit has passed) is answered again while the slot waits for
// the statistics; a connect with another challenge, or one to a slot further
// in, is still refused.
TEST_F(ConnectTest, TheSameConnectAgainIsAnsweredAgainUntilTheStatisticsArrive)
{
    const int challenge = Challenge(kFar);
    Text(kFar, ConnectText(kFar, challenge, "\\name\\far"));
    ServerClient *cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ASSERT_NE(cl, nullptr);
    ASSERT_EQ(SV_CS_CONNECTED, cl->state);
    const int lastConnect = cl->lastConnectTime;
    svs.time += 3000;
    Outbox().clear();
    Text(kFar, ConnectText(kFar, challenge, "\\name\\far"));
    EXPECT_EQ((std::vector<std::string>{"connectResponse "}), TextsTo(kFar));
    EXPECT_EQ(SV_CS_CONNECTED, cl->state);
    EXPECT_EQ(lastConnect, cl->lastConnectTime) << "the slot is kept as it was";
    EXPECT_EQ(1, SV_CountConnectedClients());
    EXPECT_EQ("error\nEXE_ERR_QPORT", Connect(kFar)) << "a new challenge is a new connect";
    cl->state = SV_CS_ACTIVE;
    Outbox().clear();
    Text(kFar, ConnectText(kFar, challenge, "\\name\\far"));
    EXPECT_EQ((std::vector<std::string>{"error\nEXE_ERR_QPORT"}), TextsTo(kFar));
}

TEST_F(ConnectTest, RatesFromTheUserInfo)
{
    struct Case
    {
        Peer peer;
        const char *info;
        int rate;
    };
    const Case cases[] = {
        {kFar, "", 5000},
        {kFar, "\\rate\\", 5000},
        {kFar, "\\rate\\999", 1000},
        {kFar, "\\rate\\25000", 25000},
        {kFar, "\\rate\\90001", 90000},
        {kLan, "\\rate\\2000", 99999},
        {kLoop, "", 99999},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.info);
        SV_ClearClientSlots();
        memset(svs.challenges, 0, sizeof(svs.challenges));
        ASSERT_EQ("connectResponse ", Connect(c.peer, c.info));
        const ServerClient *cl = SV_FindClientByAddress(c.peer.adr, c.peer.qport);
        ASSERT_TRUE(cl);
        EXPECT_EQ(c.rate, cl->rate);
        EXPECT_EQ(50, cl->snapshotMsec);
        EXPECT_EQ(-1, cl->gamestateMessageNum);
    }
}

TEST_F(ConnectTest, ClientsAreMatchedByAddressPortAndQport)
{
    ASSERT_EQ("connectResponse ", Connect(kFar));
    ServerClient *cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ASSERT_TRUE(cl);
    EXPECT_EQ(nullptr, SV_FindClientByAddress(kFarOtherPort.adr, kFar.qport));
    EXPECT_EQ(-1, SV_FindClientNumByAddress(kFar.adr, kFar.qport + 1));
    // Another port with the same qport is another peer: it takes nothing over.
    Outbox().clear();
    Deliver(kFarOtherPort, ChannelPacket(kFarOtherPort, 1, 0, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"disconnect"}), TextsTo(kFarOtherPort));
    EXPECT_TRUE(NET_CompareAdr(kFar.adr, cl->netchan.remoteAddress));
    Text(kFarOtherPort, "stats", StatsTail(kFar.qport, 0, StatsPartSize(0), 1));
    EXPECT_EQ(0, cl->statPacketsReceived);
    // "XX" keeps only its own peer's slot alive.
    cl->lastPacketTime = 0;
    Text(kFarOtherPort, "XX");
    EXPECT_EQ(0, cl->lastPacketTime);
    Text(kFar, "XX");
    EXPECT_EQ(svs.time, cl->lastPacketTime);
    // So does voice.
    const std::vector<uint8_t> voice = {(uint8_t)(kFar.qport & 0xFF), (uint8_t)(kFar.qport >> 8), 0};
    cl->lastPacketTime = 0;
    Text(kFarOtherPort, "v", voice);
    EXPECT_EQ(0, cl->lastPacketTime);
    Text(kFar, "v", voice);
    EXPECT_EQ(svs.time, cl->lastPacketTime);
}

TEST_F(ConnectTest, OnlyTheLoopbackAddressIsLocal)
{
    ASSERT_EQ("connectResponse ", Connect(kLoop));
    const Peer home = IpPeer(127, 0, 0, 1, 28960, 5555);
    ASSERT_EQ("connectResponse ", Connect(home));
    const int homeNum = SV_FindClientNumByAddress(home.adr, home.qport);
    EXPECT_TRUE(SV_IsClientLocal(0));
    EXPECT_FALSE(SV_IsClientLocal(homeNum)) << "a socket peer on this machine is still remote";
}

TEST_F(ConnectTest, NamesAndUserInfoStayWithinTheirRecords)
{
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\a;b\\clanAbbrev\\;x\x14yz12"));
    ServerClient *cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ASSERT_TRUE(cl);
    EXPECT_STREQ("ab", cl->name);
    EXPECT_STREQ("xyz1", cl->clanAbbrev);
    SV_SetUserinfo(SV_ClientNum(cl), "\\name\\a\x14"
                                     "b\x15"
                                     "c\x01"
                                     "d\x7F"
                                     "e\x1F"
                                     "f");
    EXPECT_STREQ("abcdef", cl->name);
    // A quote inside an info value ends up nowhere either.
    SV_SetUserinfo(SV_ClientNum(cl), "\\name\\say \"hi\"\\clanAbbrev\\\\\\\\");
    EXPECT_STREQ("say hi", cl->name);
    // 64 KB of user info and a 10 KB name.
    std::string huge = "\\name\\" + std::string(10 * 1024, 'n') + "\\rate\\" + std::string(54 * 1024, '9');
    SV_SetUserinfo(SV_ClientNum(cl), huge.c_str());
    EXPECT_EQ(SV_USERINFO_SIZE - 1, (int)strlen(cl->userinfo));
    EXPECT_EQ(SV_CLIENT_NAME_SIZE - 1, (int)strlen(cl->name));
    SV_UserinfoChanged(cl);
    EXPECT_EQ(SV_CLIENT_NAME_SIZE - 1, (int)strlen(cl->name));
    // Stray backslashes.
    SV_SetUserinfo(SV_ClientNum(cl), "\\\\\\name\\\\\\\\x\\");
    EXPECT_LT((int)strlen(cl->name), SV_CLIENT_NAME_SIZE);
    EXPECT_EQ(nullptr, strchr(cl->name, '\\'));
}

TEST_F(ConnectTest, StatisticsArriveInAnyOrderAndGateTheGameState)
{
    ASSERT_EQ("connectResponse ", Connect(kFar));
    ServerClient *cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ASSERT_TRUE(cl);
    Outbox().clear();
    for (int n : {6, 0, 1, 2, 3, 4, 5})
        Text(kFar, "stats", StatsTail(kFar.qport, n, StatsPartSize(n), (uint8_t)(n + 1)));
    EXPECT_EQ((std::vector<std::string>{"statResponse 63", "statResponse 62", "statResponse 60", "statResponse 56",
                                        "statResponse 48", "statResponse 32", "statResponse 0"}),
              TextsTo(kFar));
    EXPECT_EQ(7, cl->stats[SV_CLIENT_STATS_SIZE - 1]);
    EXPECT_EQ(1, cl->stats[0]);
    // Bad numbers and short parts change nothing.
    cl->statPacketsReceived = 0;
    Outbox().clear();
    Text(kFar, "stats", StatsTail(kFar.qport, 7, 100, 9));
    Text(kFar, "stats", StatsTail(kFar.qport, 255, 100, 9));
    Text(kFar, "stats", StatsTail(kFar.qport, 6, StatsPartSize(6) - 1, 9));
    EXPECT_TRUE(TextsTo(kFar).empty());
    EXPECT_EQ(0, cl->statPacketsReceived);
    EXPECT_EQ(7, cl->stats[SV_CLIENT_STATS_SIZE - 1]);
    // Without them the game state is refused.
    SV_SendClientGameState(cl);
    EXPECT_EQ(SV_CS_ZOMBIE, cl->state);
    EXPECT_EQ("disconnect EXE_NEEDSTATS", LastTextTo(kFar));
}

// The client side of the loopback channel, reading what the server sent.
struct GameStateReader
{
    NetChan chan;
    uint8_t fragments[NETCHAN_MAX_MESSAGE];
    uint8_t message[NETCHAN_MAX_MESSAGE + 8];
    uint8_t expanded[HUFF_MAX_OUTPUT];
    int length = 0;

    GameStateReader()
    {
        Netchan_Setup(NS_CLIENT, &chan, LoopbackPeer(0).adr, 0, nullptr, 0, fragments, (int)sizeof(fragments));
    }
    // Feeds every recorded channel packet; true once a whole message is read.
    bool Feed()
    {
        for (const Sent &s : Outbox())
        {
            if (s.OutOfBand() || s.to.type != NA_LOOPBACK)
                continue;
            Msg msg;
            MSG_Init(&msg, message, (int)sizeof(message));
            memcpy(message, s.data.data(), s.data.size());
            msg.curSize = (int)s.data.size();
            if (!Netchan_Process(&chan, &msg))
                continue;
            // The sequence word, the four raw bytes, the compressed rest.
            memcpy(expanded, message + 4, 4);
            length = 4 + MSG_DecompressPacket(msg.curSize - 8, message + 8, expanded + 4);
            return true;
        }
        return false;
    }
};

TEST_F(ConnectTest, TheGameStateCarriesItsSectionsAndLeavesOutPresets)
{
    if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
        testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    SV_ClearServer();
    SV_ResetConfigstrings();
    SV_ClearSpawnerBaselines();
    for (int i = 0; i < 1024; ++i)
        SV_SvEntityForNum(i)->baselinePresent = 0;
    const NetConfigstringPreset *presets = NET_ConfigstringPresets();
    // Every preset holds its text (in another case from 1413 on), except one
    // emptied and one changed; one string without a preset is set.
    for (int i = 0; i < NET_CONFIGSTRING_PRESET_COUNT; ++i)
        SV_SetConfigstring(presets[i].index, presets[i].text);
    SV_SetConfigstring(presets[1].index, "");
    SV_SetConfigstring(presets[2].index, "changed");
    SV_SetConfigstring(presets[NET_CONFIGSTRING_PRESET_COUNT - 1].index, "HUD_STATUS_DEAD");
    SV_SetConfigstring(12, "twelve");
    SV_SetConfigstring(14, "fourteen");   // an index without a preset
    sv.checksumFeed = 0x1234567;

    ASSERT_EQ("connectResponse ", Connect(kLoop));
    ServerClient *cl = &svs.clients[0];
    SendAllStats(kLoop);
    SV_SendServerCommand(cl, 1, "print \"hello\"");
    Outbox().clear();
    SV_SendClientGameState(cl);
    EXPECT_EQ(SV_CS_LOADING, cl->state);
    EXPECT_EQ(1, cl->gamestateMessageNum);
    for (int frame = 0; frame < 64 && cl->netchan.unsentFragments; ++frame)
        SV_SendClientMessages();
    GameStateReader reader;
    ASSERT_TRUE(reader.Feed());

    Msg msg;
    MSG_InitReadOnly(&msg, reader.expanded, reader.length);
    MSG_BeginReading(&msg);
    EXPECT_EQ(0, MSG_ReadLong(&msg));
    EXPECT_EQ(8, MSG_ReadByte(&msg)) << "the pending reliable command";
    EXPECT_EQ(1, MSG_ReadLong(&msg));
    char text[1024];
    MSG_ReadString(&msg, text, sizeof(text));
    EXPECT_STREQ("print \"hello\"", text);
    EXPECT_EQ(1, MSG_ReadByte(&msg));
    EXPECT_EQ(1, MSG_ReadLong(&msg));
    EXPECT_EQ(2, MSG_ReadByte(&msg));
    const int count = MSG_ReadShort(&msg);
    struct Entry
    {
        int index;
        std::string text;
        bool explicitIndex;
    };
    std::vector<Entry> entries;
    int previous = -1;
    for (int i = 0; i < count && !msg.overflowed; ++i)
    {
        Entry e;
        e.explicitIndex = !MSG_ReadBit(&msg);
        e.index = e.explicitIndex ? MSG_ReadBits(&msg, 12) : previous + 1;
        e.text = MSG_ReadBigString(&msg);
        previous = e.index;
        entries.push_back(e);
    }
    std::vector<int> indexes;
    for (const Entry &e : entries)
        indexes.push_back(e.index);
    EXPECT_EQ((std::vector<int>{12, 14, presets[1].index, presets[2].index}), indexes);
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("twelve", entries[0].text);
    EXPECT_TRUE(entries[2].explicitIndex) << "an emptied preset names its index";
    EXPECT_EQ("", entries[2].text);
    EXPECT_EQ("changed", entries[3].text);
    EXPECT_EQ(11, MSG_ReadByte(&msg)) << "no baselines in an empty level";
    EXPECT_EQ(0, MSG_ReadLong(&msg));
    EXPECT_EQ(0x1234567, MSG_ReadLong(&msg));
    EXPECT_EQ(5, MSG_ReadByte(&msg));
    EXPECT_FALSE(msg.overflowed);
    SV_ClearServer();
}

TEST_F(ConnectTest, AnUnacknowledgedFragmentedMessageDoesNotHoldTheGameStateBack)
{
    ASSERT_EQ("connectResponse ", Connect(kLoop));
    ServerClient *cl = &svs.clients[0];
    SendAllStats(kLoop);
    // A long message of fragments that want acknowledgements no peer sends.
    std::vector<uint8_t> bytes(20000);
    testrandom::Random rng = testrandom::Stream(20261230, "fragments");
    for (uint8_t &b : bytes)
        b = (uint8_t)rng.Next();
    Msg msg;
    MSG_Init(&msg, bytes.data(), (int)bytes.size());
    msg.curSize = (int)bytes.size();
    SV_SendMessageToClient(&msg, cl, true);
    ASSERT_TRUE(cl->netchan.unsentFragments);
    const int queued = cl->netchan.outgoingSequence;
    SV_SendClientGameState(cl);
    EXPECT_EQ(SV_CS_LOADING, cl->state);
    EXPECT_EQ(queued + 1, cl->gamestateMessageNum) << "the old message was given up after one pass";
}

TEST_F(ConnectTest, AMoveEntersTheWorldAndDropsTellEveryone)
{
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\far\\clanAbbrev\\CL"));
    ASSERT_EQ("connectResponse ", Connect(kOther, "\\name\\other"));
    ServerClient *away = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ServerClient *other = SV_FindClientByAddress(kOther.adr, kOther.qport);
    ASSERT_TRUE(away && other);
    away->state = SV_CS_LOADING;
    other->state = SV_CS_ACTIVE;   // unreliable commands reach clients in the world
    UserCmd cmd = {};
    cmd.serverTime = 4321;
    SV_ClientEnterWorld(away, &cmd);
    EXPECT_EQ(SV_CS_ACTIVE, away->state);
    EXPECT_EQ(4321, away->lastUsercmd.serverTime);
    EXPECT_EQ(-1, away->deltaMessage);
    EXPECT_EQ("begin " + std::to_string(SV_ClientNum(away)), GameLog().back());

    // An active client hears 'w'; the others 'e' with the marked name and 'K'.
    const int farNum = SV_ClientNum(away);
    SV_DropClient(away, "EXE_PLAYERKICKED");
    EXPECT_EQ(SV_CS_ZOMBIE, away->state);
    auto lastCommand = [](const ServerClient *cl, int back)
    { return std::string(SV_ReliableCommand(cl, cl->reliable.sequence - back)->text); };
    EXPECT_EQ("K " + std::to_string(farNum), lastCommand(other, 0));
    EXPECT_EQ("e \"\x15[CL]far^7 \x14\x14"
              "EXE_PLAYERKICKED\"",
              lastCommand(other, 1));
    EXPECT_EQ("w \"EXE_PLAYERKICKED\"", lastCommand(away, 0));
    // A reason that is no key carries the name; a leave says so to the others.
    SV_DropClient(away, "again");
    EXPECT_EQ("K " + std::to_string(farNum), lastCommand(other, 0)) << "a zombie is left alone";
    Outbox().clear();
    other->state = SV_CS_LOADING;
    SV_DropClient(other, "EXE_DISCONNECTED");
    EXPECT_EQ("disconnect EXE_DISCONNECTED", LastTextTo(kOther)) << "not yet in the world: out of band";
}

// A map change tells the remote clients that have the game state out of band;
// a client still connecting and the local client hear nothing.
TEST_F(ConnectTest, AMapChangeTellsTheRemoteClientsThatHaveTheGameState)
{
    ASSERT_EQ("connectResponse ", Connect(kLoop));
    ASSERT_EQ("connectResponse ", Connect(kFar));
    ASSERT_EQ("connectResponse ", Connect(kOther));
    ASSERT_EQ("connectResponse ", Connect(kLan));
    ServerClient *local = SV_FindClientByAddress(kLoop.adr, kLoop.qport);
    ServerClient *loading = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ServerClient *active = SV_FindClientByAddress(kOther.adr, kOther.qport);
    ServerClient *connected = SV_FindClientByAddress(kLan.adr, kLan.qport);
    ASSERT_TRUE(local && loading && active && connected);
    local->state = SV_CS_ACTIVE;
    loading->state = SV_CS_LOADING;
    active->state = SV_CS_ACTIVE;
    connected->state = SV_CS_CONNECTED;
    Outbox().clear();
    SV_Engine()->sendLoadingNewMap("second", "cmp");
    const std::vector<std::string> told = {"loadingnewmap\nsecond\ncmp"};
    EXPECT_EQ(told, TextsTo(kFar));
    EXPECT_EQ(told, TextsTo(kOther));
    EXPECT_TRUE(TextsTo(kLan).empty());
    EXPECT_TRUE(TextsTo(kLoop).empty());
}

// A freed slot leaves the session; in a party game (system link or online) a
// player whom the party does not know is named on the console.
TEST_F(ConnectTest, AFreedSlotOfAPartyGameNamesAPlayerThePartyDoesNotKnow)
{
    for (const char *name : {"systemlinkparty", "onlinegame"})
    {
        if (!Dvar_FindVar(name))
            Dvar_RegisterBool(name, false, 0, "External Dvar");
    }
    ASSERT_EQ("connectResponse ", Connect(kFar));
    ServerClient *cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ASSERT_TRUE(cl);
    const std::string missing = std::string("Couldn't find ") + NET_AdrToString(kFar.adr) + " in the party list\n";
    const struct
    {
        const char *set;   // the dvar set for the run, null for none
        bool named;
    } cases[] = {{nullptr, false}, {"systemlinkparty", true}, {"onlinegame", true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.set ? c.set : "neither");
        if (c.set)
            Dvar_SetBoolByName(c.set, true);
        testconsole::g_console.clear();
        SV_RemoveClientFromSession(cl);
        EXPECT_EQ(c.named, testconsole::g_console.find(missing) != std::string::npos) << testconsole::g_console;
        if (c.set)
            Dvar_SetBoolByName(c.set, false);
    }
}

TEST_F(ConnectTest, AReasonThatIsNoKeyCarriesTheName)
{
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\far"));
    ASSERT_EQ("connectResponse ", Connect(kOther, "\\name\\other"));
    ServerClient *away = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ServerClient *other = SV_FindClientByAddress(kOther.adr, kOther.qport);
    away->state = SV_CS_ACTIVE;
    other->state = SV_CS_ACTIVE;
    SV_DropClient(away, "cheating");
    EXPECT_STREQ("w \"far^7 cheating\"", SV_ReliableCommand(away, away->reliable.sequence)->text);
    EXPECT_STREQ("e \"\x15"
                 "far^7 \x14"
                 "cheating\"",
                 SV_ReliableCommand(other, other->reliable.sequence - 1)->text);
}
// At shutdown each remote client hears why as a dropped client would: one in
// the world by the command 'w', one still joining out of band, since it runs
// no server commands yet; the local player hears nothing.
// The game's event carriers count the connected clients off the loopback:
// the local player is none of them.
TEST_F(ConnectTest, RemoteClientsAreTheConnectedSlotsOffTheLoopback)
{
    EXPECT_EQ(0, SV_CountRemoteClients());
    ASSERT_EQ("connectResponse ", Connect(kLoop));
    EXPECT_EQ(0, SV_CountRemoteClients());
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\far"));
    EXPECT_EQ(1, SV_CountRemoteClients());
    SV_FindClientByAddress(kFar.adr, kFar.qport)->state = SV_CS_ZOMBIE;
    EXPECT_EQ(0, SV_CountRemoteClients()) << "a zombie is gone";
}

TEST_F(ConnectTest, TheShutdownTellsEachRemoteClientAsADropWould)
{
    ASSERT_EQ("connectResponse ", Connect(kLoop));
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\far"));
    ASSERT_EQ("connectResponse ", Connect(kOther, "\\name\\other"));
    ASSERT_EQ("connectResponse ", Connect(kLan, "\\name\\lan"));
    ServerClient *local = SV_FindClientByAddress(kLoop.adr, kLoop.qport);
    ServerClient *joining = SV_FindClientByAddress(kFar.adr, kFar.qport);
    ServerClient *loading = SV_FindClientByAddress(kLan.adr, kLan.qport);
    ServerClient *playing = SV_FindClientByAddress(kOther.adr, kOther.qport);
    ASSERT_TRUE(local && joining && loading && playing);
    local->state = SV_CS_ACTIVE;
    loading->state = SV_CS_LOADING;
    playing->state = SV_CS_ACTIVE;
    const struct
    {
        const char *reason;
        const char *command;   // what the client in the world is sent
    } cases[] = {
        {"EXE_SERVERKILLED", "w \"EXE_SERVERKILLED\""},
        {"host gone", "w \"other^7 host gone\""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.reason);
        Outbox().clear();
        const int localQueued = local->reliable.sequence;
        SV_FinalMessage(c.reason);
        EXPECT_EQ(std::string("disconnect ") + c.reason, LastTextTo(kFar));
        EXPECT_EQ(std::string("disconnect ") + c.reason, LastTextTo(kLan));
        EXPECT_TRUE(TextsTo(kOther).empty());
        EXPECT_TRUE(TextsTo(kLoop).empty());
        EXPECT_STREQ(c.command, SV_ReliableCommand(playing, playing->reliable.sequence)->text);
        EXPECT_EQ(localQueued, local->reliable.sequence) << "the local player is not told";
    }
}
// A peer that stops part way through its join: what it sent last starts the
// connect time-out, the server's own replies do not hold the slot, and the
// time-out ends the join with its reason.
TEST_F(ConnectTest, APeerThatStopsPartWayThroughTheJoinIsDroppedAfterTheConnectTimeOut)
{
    struct Case
    {
        const char *name;
        int statsAt;      // msec after the connect when the statistics come; -1 never
        int statsCount;   // of the seven
    } cases[] = {
        {"silent after the connect", -1, 0},
        {"silent after three of the statistics", 10000, 3},
        {"silent after all the statistics", 20000, SV_STATS_PACKET_COUNT},
    };
    const int timeout = 45000;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SV_ClearClientSlots();
        memset(svs.challenges, 0, sizeof(svs.challenges));
        svs.time = 100000;
        ASSERT_EQ("connectResponse ", Connect(kFar));
        ServerClient *cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
        ASSERT_TRUE(cl);
        const int start = svs.time;
        const int lastHeard = start + (c.statsAt < 0 ? 0 : c.statsAt);
        int droppedAt = -1;
        for (svs.time = start + 1000; svs.time <= lastHeard + timeout + 10000 && droppedAt < 0; svs.time += 1000)
        {
            if (svs.time == start + c.statsAt)
                for (int n = 0; n < c.statsCount; ++n)
                    Text(kFar, "stats", StatsTail(kFar.qport, n, StatsPartSize(n), (uint8_t)n));
            SV_CheckTimeouts();
            if (cl->state == SV_CS_ZOMBIE)
                droppedAt = svs.time;
        }
        EXPECT_GT(droppedAt, lastHeard + timeout) << "dropped before its time-out";
        EXPECT_LE(droppedAt, lastHeard + timeout + 10000) << "still waiting on a peer that said nothing more";
        EXPECT_EQ("disconnect EXE_TIMEDOUT", LastTextTo(kFar));
    }
}

// A dropped peer that keeps sending what a live one keeps its slot with: the
// slot still comes free at the zombie time-out, as for a silent one, and a
// newcomer to the full server gets in.
TEST_F(ConnectTest, ADroppedPeerThatKeepsSendingLosesItsSlotAtTheZombieTimeOut)
{
    using Packet = void (*)(const Peer &, int);
    struct Case
    {
        const char *name;
        Packet send;   // once a half second after the drop; null says nothing
    } cases[] = {
        {"silent", nullptr},
        {"keep-alive", [](const Peer &p, int) { Text(p, "XX"); }},
        {"statistics",
         [](const Peer &p, int n) {
             Text(p, "stats",
                  StatsTail(p.qport, n % SV_STATS_PACKET_COUNT, StatsPartSize(n % SV_STATS_PACKET_COUNT), 1));
         }},
        {"voice",
         [](const Peer &p, int) {
             Text(p, "v", {(uint8_t)(p.qport & 0xFF), (uint8_t)(p.qport >> 8), 0});
         }},
        {"channel", [](const Peer &p, int n) { Deliver(p, ChannelPacket(p, n + 1, 0, 0, 0)); }},
    };
    const int zombieTime = 2000;   // sv_zombietime's 2 seconds
    const Peer newcomer = IpPeer(198, 51, 100, 90, 28960, 9090);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        SV_ClearClientSlots();
        memset(svs.challenges, 0, sizeof(svs.challenges));
        svs.time = 100000;
        std::vector<Peer> peers;
        for (int i = 0; i < SV_GetMaxClients(); ++i)
        {
            peers.push_back(IpPeer(203, 0, 113, (uint8_t)(20 + i), 28960, 5000 + i));
            ASSERT_EQ("connectResponse ", Connect(peers.back()));
        }
        ASSERT_EQ("error\nEXE_SERVERISFULL", Connect(newcomer));
        const Peer &dropped = peers[0];
        ServerClient *cl = SV_FindClientByAddress(dropped.adr, dropped.qport);
        ASSERT_TRUE(cl);
        SV_DropClient(cl, "EXE_PLAYERKICKED");
        ASSERT_EQ(SV_CS_ZOMBIE, cl->state);
        const int dropAt = svs.time;
        Outbox().clear();
        int freedAt = -1;
        for (int n = 1; svs.time <= dropAt + zombieTime + 5000 && freedAt < 0; ++n)
        {
            svs.time += 500;
            if (c.send)
                c.send(dropped, n);
            SV_CheckTimeouts();
            if (cl->state == SV_CS_FREE)
                freedAt = svs.time;
        }
        if (freedAt < 0)
            ADD_FAILURE() << "the dropped peer still holds its slot";
        else
            EXPECT_EQ(dropAt + zombieTime + 500, freedAt) << "freed off the zombie time-out from the drop";
        int statReplies = 0;
        for (const std::string &text : TextsTo(dropped))
            statReplies += text.find("statResponse") == 0;
        EXPECT_EQ(0, statReplies) << "a dropped slot took statistics";
        EXPECT_EQ("connectResponse ", Connect(newcomer));
    }
}
}   // namespace
