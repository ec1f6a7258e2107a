// What the client connection does with the server's client slots: user
// info and names, admission of remote peers, the follow cycle over four
// clients and voice.
#include "tests/game/client/g_client_fixture.h"

#include "game/client/g_ip_filter.h"
#include "server/sv_client_local.h"

using namespace gclienttest;

namespace
{
// Checks how the game's client code works with the server's slots. User info is put into a slot
// first, and ClientUserinfoChanged then carries it into the client record. Remote peers come in
// through ConnectRemote, which gives an empty text on admission and otherwise the reason for the
// refusal. The follow and voice fixtures fill all the slots and bring them into one common state,
// from which the tests change single fields. Client 0 is the local player throughout.
std::string Ran()
{
    return Dvar_GetString("ran");
}

TEST_F(ClientTest, UserinfoGivesNameClanAndItemPrediction)
{
    // The name loses its two leading spaces and both colour codes, and the ten letters of the clan
    // tag are cut to seven.
    SV_SetUserinfo(0, "\\name\\  ^3Gun^7ner\\clanAbbrev\\ABCDEFGHIJ\\cg_predictItems\\0");
    ClientUserinfoChanged(0);
    EXPECT_STREQ("Gunner", client->clientState.name);
    EXPECT_STREQ("Gunner", client->netname);
    EXPECT_STREQ("ABCDEFG", client->clientState.clanAbbrev);
    EXPECT_EQ(0, client->predictItemPickup);
    // The shared client info gets the cleaned name as well, not the raw one.
    EXPECT_STREQ("Gunner", BG_GetServerClientInfo(0)->name);

    // This string has no clan key, so the old tag must be cleared and not carried over.
    SV_SetUserinfo(0, "\\name\\Other\\cg_predictItems\\1");
    ClientUserinfoChanged(0);
    EXPECT_STREQ("Other", client->clientState.name);
    EXPECT_STREQ("", client->clientState.clanAbbrev);
    EXPECT_EQ(1, client->predictItemPickup);
}

TEST_F(ClientTest, UserinfoWithAQuoteOrASemicolonBecomesBadinfo)
{
    // The character counts anywhere in the string: in the third case the name is fine and only the
    // clan tag holds a semicolon, yet the name is replaced and the tag emptied.
    for (const char *userinfo : {"\\name\\Evil\"Name", "\\name\\Evil;quit", "\\name\\Ok\\clanAbbrev\\a;b"})
    {
        SV_SetUserinfo(0, userinfo);
        ClientUserinfoChanged(0);
        EXPECT_STREQ("badinfo", client->clientState.name) << userinfo;
        EXPECT_STREQ("badinfo", client->netname) << userinfo;
        EXPECT_STREQ("", client->clientState.clanAbbrev) << userinfo;
    }
}

TEST_F(ClientTest, LongUserinfoIsCutTo1535Characters)
{
    // The name's value starts at 1530: five of its characters fit.
    std::string userinfo = "\\pad\\" + std::string(1530 - 11, 'p') + "\\name\\ABCDEFGHIJ";
    // Guards the sum: 5 characters of "\pad\", 1519 of filling and 6 of "\name\" make 1530, so
    // positions 1530 to 1534 are the last ones kept.
    ASSERT_EQ(1530u, userinfo.find("ABCDEFGHIJ"));
    SV_SetUserinfo(0, userinfo.c_str());
    ClientUserinfoChanged(0);
    EXPECT_STREQ("ABCDE", client->clientState.name);
}

// Admission of remote peers: the IP filter and the password.
class ClientAdmissionTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        G_ClearIPFilters();
        // Taken after the base set-up and before a remote peer connects, so it shows the remote
        // slots while they are free.
        memcpy(before, g_clients, sizeof(before));
    }
    // The filter list and the dvars are global; a password left behind would turn away the remote
    // peers of later tests.
    void TearDown() override
    {
        G_ClearIPFilters();
        fstest::SetDvar("g_banIPs", "");
        fstest::SetDvar("g_password", "");
        ClientTest::TearDown();
    }
    // The remote slot after a refusal is as it was before.
    void ExpectSlotUntouched(int clientNum)
    {
        // Compares raw bytes, padding included, which works because the snapshot is a plain memory
        // copy of the same records.
        EXPECT_EQ(0, memcmp(&before[clientNum], &g_clients[clientNum], sizeof(GameClient))) << clientNum;
        EXPECT_EQ(nullptr, g_entities[clientNum].sentient);
        EXPECT_EQ(0, g_entities[clientNum].inUse);
        EXPECT_EQ(SV_CS_FREE, SV_GetClientState(clientNum));
    }
    GameClient before[MAX_GAME_CLIENTS];
};

TEST_F(ClientAdmissionTest, RemotePeerIsAdmittedWithoutFilterOrPassword)
{
    fstest::SetDvar("ran", "");
    EXPECT_EQ("", ConnectRemote(1));
    EXPECT_EQ(CLIENT_CONNECTED, g_clients[1].connected);
    EXPECT_EQ(0, g_clients[1].isLocal);
    EXPECT_EQ("CodeCallback_PlayerConnect", Ran());
}

TEST_F(ClientAdmissionTest, BannedAddressIsRefused)
{
    G_AddIPFilter("10.0.0.2");
    fstest::SetDvar("ran", "");
    EXPECT_EQ("GAME_BANNED", ConnectRemote(1, kPlayerUserinfo, 2));
    ExpectSlotUntouched(1);
    // The refusal comes before the script hears of the player.
    EXPECT_EQ("", Ran());
    fstest::SetDvar("g_banIPs", "");   // the list itself still bans
    EXPECT_EQ("GAME_BANNED", ConnectRemote(1, kPlayerUserinfo, 2));
    EXPECT_EQ("", ConnectRemote(1, kPlayerUserinfo, 3));   // another address
}

TEST_F(ClientAdmissionTest, AddressNamedByTheBanDvarIsRefused)
{
    fstest::SetDvar("g_banIPs", "192.168.1.1 10.0.0.0 ");   // 10.0.0.x, any last octet
    EXPECT_EQ("GAME_BANNED", ConnectRemote(2, kPlayerUserinfo, 77));
    ExpectSlotUntouched(2);
    fstest::SetDvar("g_banIPs", "10.0.1.0");
    EXPECT_EQ("", ConnectRemote(2, kPlayerUserinfo, 77));
}

TEST_F(ClientAdmissionTest, WrongPasswordIsRefusedAndNeverShown)
{
    fstest::SetDvar("g_password", "hunter2");
    testconsole::g_console.clear();
    Sys_SetConsoleCapture(testconsole::CaptureConsole);
    // In order: no password, an empty one, one character short, one too many, a different case and
    // a different last character. The comparison is therefore over the whole text and
    // case-sensitive.
    for (const char *userinfo :
         {"\\name\\P", "\\name\\P\\password\\", "\\name\\P\\password\\hunter", "\\name\\P\\password\\hunter22",
          "\\name\\P\\password\\Hunter2", "\\name\\P\\password\\hunter3"})
    {
        EXPECT_EQ("GAME_INVALIDPASSWORD", ConnectRemote(1, userinfo)) << userinfo;
        ExpectSlotUntouched(1);
    }
    // The same slot takes the right password after six refusals, so they left nothing behind that
    // blocks it.
    EXPECT_EQ("", ConnectRemote(1, "\\name\\P\\password\\hunter2"));
    Sys_SetConsoleCapture(nullptr);
    // The shorter "hunter" also finds "hunter2", "hunter22" and "hunter3" in the captured text.
    EXPECT_EQ(std::string::npos, testconsole::g_console.find("hunter")) << testconsole::g_console;
}

TEST_F(ClientAdmissionTest, LocalClientIsAlwaysAdmitted)
{
    fstest::SetDvar("g_password", "secret");
    G_AddIPFilter("0.0.0.0");   // matches every address
    EXPECT_EQ(nullptr, G_CheckClientAdmission(0, "\\name\\Local"));
    // Frees the slot so that the connect below is a first one and not a restart.
    ClientDisconnect(0);
    EXPECT_EQ(nullptr, ClientConnect(0, 0));
    // Shows that the filter does work on a remote peer; the ban is the reason given although a
    // password is set too.
    EXPECT_EQ("GAME_BANNED", ConnectRemote(3));
}
// Four clients: 0 the local spectator, 1 to 3 remote partners.
class FollowTest : public ClientTest
{
protected:
    // The base set-up connects client 0, then the other slots are filled. The 0x4 bit is what
    // makes G_GetClientPlayerState deliver a state, and the cycle passes over clients without it.
    void SetUp() override
    {
        ClientTest::SetUp();
        for (int i = 1; i < MAX_GAME_CLIENTS; ++i)
            ASSERT_EQ("", ConnectRemote(i));
        for (GameClient &c : g_clients)
            c.ps.otherFlags |= 0x4;   // every one has a state to show
        client->sessionState = SESSION_SPECTATOR;
    }
};

TEST_F(FollowTest, CycleStepsBothWaysWithWrapAround)
{
    // With nobody followed the cycle starts as if from 0, so one step forward gives 1.
    client->followClient = -1;
    EXPECT_EQ(1, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(1, client->followClient);
    EXPECT_EQ(1, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(2, client->followClient);
    // With four slots 3 + 1 wraps to 0 and 0 - 1 wraps to 3. The spectator's own slot is not left
    // out.
    client->followClient = 3;
    EXPECT_EQ(1, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(0, client->followClient);
    EXPECT_EQ(1, Cmd_FollowCycle_f(player, -1));
    EXPECT_EQ(3, client->followClient);
    EXPECT_EQ(SESSION_SPECTATOR, client->sessionState);
}

TEST_F(FollowTest, CycleSkipsClientsWithoutAStateAndStopsBackAtTheStart)
{
    // From 0 the step to 1 finds no state and goes on to 2.
    g_clients[1].ps.otherFlags = 0;
    client->followClient = 0;
    EXPECT_EQ(1, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(2, client->followClient);

    // From 3 with +1: 0, 1 and 2 have nothing to show; the cycle ends at 3.
    for (int i = 0; i < 3; ++i)
        g_clients[i].ps.otherFlags = 0;
    client->followClient = 3;
    // The 0 says that nothing changed: the search ends on coming back to its start, although
    // client 3 itself has a state.
    EXPECT_EQ(0, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(3, client->followClient);
}

TEST_F(FollowTest, CycleSkipsSlotsNotActiveOnTheServer)
{
    // Only the server's slot is freed; the game record of 2 still has its 0x4 bit, so it is the
    // server's state that rules it out.
    SV_FreeClientSlot(2);
    client->followClient = 1;
    EXPECT_EQ(1, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(3, client->followClient);
}

TEST_F(FollowTest, OnlyAFreeSpectatorCycles)
{
    client->followClient = 1;
    client->sessionState = SESSION_PLAYING;
    EXPECT_EQ(0, Cmd_FollowCycle_f(player, 1));
    client->sessionState = SESSION_SPECTATOR;
    // A set spectatorClient blocks the cycle even for a spectator, and the followed client stays
    // 1.
    client->spectatorClient = 2;   // told whom to follow
    EXPECT_EQ(0, Cmd_FollowCycle_f(player, 1));
    EXPECT_EQ(1, client->followClient);
}

TEST_F(FollowTest, DisconnectStopsTheSpectatorsFollowingTheClient)
{
    GameClient &watcher = g_clients[3];
    watcher.sessionState = SESSION_SPECTATOR;
    watcher.followClient = 2;
    client->followClient = 2;   // client 0 also follows 2
    g_clients[1].sessionState = SESSION_PLAYING;
    g_clients[1].followClient = 2;   // not a spectator: left alone
    // Spectators of client 2 must let go here, or they would go on following an empty slot.
    ClientDisconnect(2);
    EXPECT_EQ(-1, watcher.followClient);
    EXPECT_EQ(-1, client->followClient);
    EXPECT_EQ(2, g_clients[1].followClient);
}
// Voice over four clients, 0 the speaker: each case changes one thing.
class VoiceTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        for (int i = 1; i < MAX_GAME_CLIENTS; ++i)
            ASSERT_EQ("", ConnectRemote(i));
        // On one team and all playing, everyone but the speaker hears him; the tests depart from
        // this.
        for (GameClient &c : g_clients)
        {
            c.sessionState = SESSION_PLAYING;
            c.clientState.team = SENTIENT_TEAM_ALLIES;
        }
        // Four bytes without a terminator, so the data is compared by length.
        packet.dataSize = 4;
        memcpy(packet.data, "talk", 4);
    }
    void TearDown() override
    {
        for (const char *name : {"voice_global", "voice_localEcho", "voice_deadChat"})
            fstest::SetDvar(name, "0");
        ClientTest::TearDown();
    }
    // The listeners the server was handed the packet for, in slot order.
    std::string Listeners(int speaker = 0)
    {
        // The packet counts grow over the calls of one test, so a listener is recognised by the
        // change and not by the count itself.
        int counts[MAX_GAME_CLIENTS];
        for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
            counts[i] = SV_ClientSlot(i)->voicePacketCount;
        G_SendVoiceToClients(&g_entities[speaker], &packet);
        std::string heard;
        for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
        {
            const ServerClient *cl = SV_ClientSlot(i);
            if (cl->voicePacketCount == counts[i])
                continue;
            heard += std::to_string(i);
            // The newest packet is the last one counted; a slot whose count did not change was
            // skipped above.
            const VoicePacket &last = cl->voicePackets[cl->voicePacketCount - 1];
            // The set-up leaves the talker unset, so the number must come from the sending.
            EXPECT_EQ(speaker, last.talker);
            EXPECT_EQ(0, memcmp("talk", last.data, 4));
        }
        return heard;
    }
    VoicePacket packet;
};

TEST_F(VoiceTest, TeamsStatesEchoAndMutesChooseTheListeners)
{
    level.time = 3000;
    EXPECT_EQ("123", Listeners());
    EXPECT_EQ(3000, client->lastTalkTime);
    EXPECT_EQ(0, g_clients[1].lastTalkTime);

    // The changes add up: client 2 stays on the other team to the end and is heard of again only
    // with voice_global or a speaker without a team.
    g_clients[2].clientState.team = SENTIENT_TEAM_AXIS;
    EXPECT_EQ("13", Listeners());
    fstest::SetDvar("voice_global", "1");
    EXPECT_EQ("123", Listeners());
    fstest::SetDvar("voice_global", "0");
    client->clientState.team = 0;   // a speaker of no team reaches everybody
    EXPECT_EQ("123", Listeners());
    client->clientState.team = SENTIENT_TEAM_ALLIES;

    // Echo adds the speaker himself, while 2 is still left out for his team.
    fstest::SetDvar("voice_localEcho", "1");
    EXPECT_EQ("013", Listeners());
    fstest::SetDvar("voice_localEcho", "0");

    g_clients[1].sessionState = SESSION_DEAD;   // the dead hear the living only with dead chat
    EXPECT_EQ("3", Listeners());
    fstest::SetDvar("voice_deadChat", "1");
    EXPECT_EQ("13", Listeners());
    g_clients[3].sessionState = SESSION_SPECTATOR;   // neither dead nor in the speaker's state
    EXPECT_EQ("1", Listeners());
}

TEST_F(VoiceTest, IntermissionListenersHearOtherTeamsInIntermission)
{
    // Client 1 hears the speaker despite the other team because both are in intermission. Client 2
    // is on the speaker's team but still playing, so he does not.
    for (GameClient &c : g_clients)
        c.sessionState = SESSION_INTERMISSION;
    g_clients[1].clientState.team = SENTIENT_TEAM_AXIS;
    g_clients[2].sessionState = SESSION_PLAYING;
    EXPECT_EQ("13", Listeners());
}

TEST_F(VoiceTest, MutedSpeakersAndRefusedVoiceAreLeftOut)
{
    // Client 2 mutes speaker 0 but still takes voice; client 3 mutes nobody and takes no voice at
    // all.
    SV_SetClientVoiceFlags(2, 0, true, true);
    SV_SetClientVoiceFlags(3, 1, false, false);
    EXPECT_EQ("1", Listeners());
    EXPECT_EQ("02", Listeners(1));   // 2 muted only 0; 3 takes no voice
    // Client 1 was the last one able to hear speaker 0, so the list is now empty.
    ClientDisconnect(1);
    EXPECT_EQ("", Listeners());
}
}   // namespace
