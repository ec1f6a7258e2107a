// Datagrams into the server: the dispatch of connectionless texts, the status
// and info replies, the header words of channel packets, and seeded damaged
// texts and statistics packets from four peers.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "animation/animation.h"
#include "tests/server/sv_peer_env.h"
#include "tests/support/test_random.h"

namespace
{
using namespace svpeer;

// The unknown-client test spells out this peer's address and port in the console line it expects,
// so a change here must be made there too.
const Peer kFar = IpPeer(203, 0, 113, 5, 28960, 1111);
const Peer kOther = IpPeer(198, 51, 100, 7, 28960, 2222);

using ConnectionlessTest = PeerTest;

TEST_F(ConnectionlessTest, StatusIsAnsweredInAnyCaseAndInfoIsLeftToTheParty)
{
    // The argument comes back as the challenge key: 77 sent, \challenge\77 in the reply.
    Text(kFar, "GETSTATUS 77");
    const std::string status = LastTextTo(kFar);
    EXPECT_EQ(0u, status.find("statusResponse\n")) << status;
    EXPECT_NE(std::string::npos, status.find("\\challenge\\77"));
    EXPECT_NE(std::string::npos, status.find("\\pswrd\\0"));
    EXPECT_NE(std::string::npos, status.find("\\mod\\"));
    // The status reply has to go first, or the emptiness check below would count it against the
    // three texts that must stay unanswered.
    Outbox().clear();
    Text(kFar, "getinfo 5");
    Text(kFar, "disconnect");
    Text(kFar, "nosuchcommand");
    EXPECT_TRUE(Outbox().empty());
}

TEST_F(ConnectionlessTest, TheStatusListsPlayersAndStaysWithin8192Characters)
{
    ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\far"));
    ASSERT_EQ("connectResponse ", Connect(kOther, "\\name\\other"));
    // The 1000-character challenge is echoed in the reply, so it competes for room with the player
    // lines, which must still be there. 8191 characters and a terminator fill 8192 bytes.
    Text(kFar, "getstatus " + std::string(1000, 'c'));
    const std::string status = LastTextTo(kFar);
    EXPECT_NE(std::string::npos, status.find("\"far\"\n"));
    EXPECT_NE(std::string::npos, status.find("\"other\"\n"));
    EXPECT_LE(status.size(), 8191u);
}

TEST_F(ConnectionlessTest, TheInfoReplyHasNoSessionSecretsAndStaysWithin1535Characters)
{
    Outbox().clear();
    // Called directly, because a getinfo datagram gets no answer here. The 3000-character host
    // name alone is longer than the whole reply may be.
    SV_SendInfoResponse(2, kFar.adr, std::string(3000, 'h').c_str(), "proving_ground", "cmp", "1234");
    std::string info = LastTextTo(kFar);
    EXPECT_EQ(0u, info.find("infoResponse\n"));
    EXPECT_LE(info.size(), 1535u);
    SV_SendInfoResponse(2, kFar.adr, "host", "proving_ground", "cmp", "1234");
    info = LastTextTo(kFar);
    // One unbroken string, so the order of the keys is checked along with their values.
    EXPECT_NE(std::string::npos, info.find("\\challenge\\1234\\protocol\\62\\hostname\\host\\mapname\\proving_ground"
                                           "\\clients\\2"));
    EXPECT_NE(std::string::npos, info.find("\\hostaddr\\"));
    EXPECT_EQ(std::string::npos, info.find("seckey"));
    EXPECT_EQ(std::string::npos, info.find("secid"));
}

TEST_F(ConnectionlessTest, ShortDatagramsAreChannelPacketsOfUnknownClients)
{
    testconsole::g_console.clear();
    // Three 0xFF bytes are one short of the four-byte marker that opens a connectionless text, so
    // the datagram goes the way of channel packets.
    Deliver(kFar, {0xFF, 0xFF, 0xFF});
    EXPECT_EQ((std::vector<std::string>{"disconnect"}), TextsTo(kFar));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Disconnecting unknown client 203.0.113.5:28960"));
}

TEST_F(ConnectionlessTest, TextsThatCouldSplitACommandNeverReachTheCommandBuffer)
{
    SetDvar("sv_hostname", "honest");
    // The separators differ: a semicolon, a quoted argument before one, a newline in the middle or
    // at the start, and a trailing semicolon. Each would set the host name if its tail ran as a
    // command.
    for (const char *text : {"XX;set sv_hostname pwned", "xx \"x\";set sv_hostname pwned", "xx\nset sv_hostname pwned",
                             "\nset sv_hostname pwned", "set sv_hostname pwned;", "vstr;set sv_hostname pwned"})
        Text(kFar, text);
    // A text that was merely queued would not show in the dvar yet, so the buffer has to run
    // before the check.
    Cbuf_Execute(0, 0);
    EXPECT_STREQ("honest", Dvar_GetString("sv_hostname"));
}

class ChannelHeaderTest : public PeerTest
{
protected:
    void SetUp() override
    {
        PeerTest::SetUp();
        ASSERT_EQ("connectResponse ", Connect(kFar, "\\name\\far"));
        cl = SV_FindClientByAddress(kFar.adr, kFar.qport);
        ASSERT_TRUE(cl);
        // Ten commands queued and sent with four acknowledged leaves 5 to 10 outstanding, the
        // starting point for the acknowledges the tests send.
        cl->reliable.sequence = cl->reliable.sent = 10;
        cl->reliable.acknowledge = 4;
        cl->lastPacketTime = 0;
    }
    // A packet of the next sequence; whether it reached the client's message.
    bool Send(int messageAck, uint32_t word)
    {
        // Cleared before each packet so that a match with svs.time can only come from this one and
        // not from an earlier packet at the same time.
        cl->lastPacketTime = 0;
        Deliver(kFar, ChannelPacket(kFar, ++sequence, SV_GetServerId(), messageAck, word));
        return cl->lastPacketTime == svs.time;
    }
    ServerClient *cl = nullptr;
    int sequence = 0;
};

TEST_F(ChannelHeaderTest, AReliableAcknowledgeOutsideTheRingEndsThePacket)
{
    // The word holds the connection state in its top 4 bits and the reliable acknowledge in the
    // low 28: (3 << 28) | 7 reads as state 3, acknowledge 7.
    EXPECT_TRUE(Send(0, (3u << 28) | 7));
    EXPECT_EQ(7, cl->reliable.acknowledge);
    EXPECT_EQ(3, cl->reportedConnectionState);
    // Never sent: refused, not stored.
    EXPECT_FALSE(Send(0, 0x0FFFFFFF));
    // One past the last command sent, the nearest value that must fail.
    EXPECT_FALSE(Send(0, 11));
    EXPECT_EQ(7, cl->reliable.acknowledge);
    // Queued but not yet sent: refused as well.
    cl->reliable.sent = 8;
    // Now sequence is 10 and sent is 8, so 9 exists in the ring but has not gone out. The limit is
    // sent, which makes 8 the highest value accepted.
    EXPECT_FALSE(Send(0, 9));
    EXPECT_EQ(7, cl->reliable.acknowledge);
    EXPECT_TRUE(Send(0, 8));
    EXPECT_EQ(8, cl->reliable.acknowledge);
    // Far behind: the ring counts everything as acknowledged.
    cl->reliable.sequence = cl->reliable.sent = (1 << 27) + 20;
    // The gap is exactly 1 << 27. The packet is refused, yet acknowledge still moves, up to
    // sequence.
    EXPECT_FALSE(Send(0, 20));
    EXPECT_EQ((1 << 27) + 20, cl->reliable.acknowledge);
    cl->reliable.sequence = cl->reliable.sent = 300;
    cl->reliable.acknowledge = 290;
    // The distance counts from sequence: 172 is 128 behind and fails, 173 is 127 behind and
    // passes, although both lie below the 290 stored above.
    EXPECT_FALSE(Send(0, 300 - 128));
    EXPECT_TRUE(Send(0, 300 - 127));
    // A negative message acknowledge ends it too.
    EXPECT_FALSE(Send(-5, 300));
}

TEST_F(ChannelHeaderTest, AStateChangeIsToldToEveryClient)
{
    Outbox().clear();
    // Acknowledge 4 repeats the stored value, so the state is all that changes. Sending the same
    // word again must announce nothing.
    EXPECT_TRUE(Send(0, (10u << 28) | 4));
    EXPECT_EQ((std::vector<std::string>{"newClientState " + std::to_string(SV_ClientNum(cl)) + " 10"}), TextsTo(kFar));
    Outbox().clear();
    EXPECT_TRUE(Send(0, (10u << 28) | 4));
    EXPECT_TRUE(TextsTo(kFar).empty());
}

// The commands of a client packet run between game frames: bones posed
// before it are of an older generation and are posed again.
TEST_F(ChannelHeaderTest, AClientPacketStartsANewSkeletonGeneration)
{
    static DObj obj;
    memset(&obj, 0, sizeof(obj));
    obj.numBones = 1;
    EXPECT_FALSE(SV_DObjIsBoneCalculated(0, &obj));
    // Bone 0 is the top bit of the first word. It is marked by hand, without posing anything, so
    // the packet below is what makes it stale.
    obj.skel.partBits[DOBJ_SKEL_CALC][0] = 0x80000000u;
    ASSERT_TRUE(SV_DObjIsBoneCalculated(0, &obj));
    EXPECT_TRUE(Send(0, 4));
    EXPECT_FALSE(SV_DObjIsBoneCalculated(0, &obj));
}

// Every packet that gets past its header tells the level script, a zombie's
// too; a packet the header refuses does not.
int g_snapshotsAcknowledged;
// The table is filled by position: the first three calls do nothing and the last one counts.
const SvGameModuleCalls kCountingGame = {[](int, bool, const char *, bool, bool, SaveGame **) {}, [](int) {},
                                         [](bool) {}, [] { ++g_snapshotsAcknowledged; }};

TEST_F(ChannelHeaderTest, EveryPacketPastItsHeaderTellsTheLevel)
{
    g_snapshotsAcknowledged = 0;
    SV_SetGameModuleCalls(&kCountingGame);
    EXPECT_TRUE(Send(0, 5));
    EXPECT_EQ(1, g_snapshotsAcknowledged);
    EXPECT_FALSE(Send(0, 0x0FFFFFFF));
    EXPECT_FALSE(Send(-5, 6));
    EXPECT_EQ(1, g_snapshotsAcknowledged);
    // For a zombie, Send returns false although the header was accepted, because lastPacketTime is
    // not updated. The counter going from 1 to 2 tells this apart from a refusal.
    cl->state = SV_CS_ZOMBIE;
    EXPECT_FALSE(Send(0, 6));
    EXPECT_EQ(2, g_snapshotsAcknowledged);
    SV_SetGameModuleCalls(nullptr);
}

// Seeded damaged connectionless texts and statistics packets from four peers
// into a server with clients in every state: refusals and drops only.
using ConnectionlessMutationTest = PeerTest;

TEST_F(ConnectionlessMutationTest, DamagedTextsAndStatsOfFourPeersAreRefusedOrDropped)
{
    const Peer peers[4] = {kFar, kOther, IpPeer(192, 168, 0, 9, 28960, 7), LoopbackPeer(9)};
    const char *const commands[] = {"getstatus",  "getinfo", "getchallenge", "connect", "stats", "v",
                                    "disconnect", "XX",      "GETSTATUS",    "Connect", ""};
    const char *const keys[] = {"protocol", "challenge", "qport", "name", "clanAbbrev", "rate", "snaps", "password"};
    for (int i = 0; i < 3000; ++i)
    {
        // Each case draws from its own stream, but the server's state carries over, so a failing
        // case number may need the cases before it to reproduce.
        testrandom::Random rng = testrandom::Stream(20261230, "connectionless", i);
        const Peer &peer = peers[rng.Below(4)];
        Peer sender = peer;
        // One datagram in eight comes from a known address with a random qport.
        if (rng.Below(8) == 0)
            sender.qport = (int)rng.Below(65536);
        std::string text = commands[rng.Below(sizeof(commands) / sizeof(commands[0]))];
        if (text == "connect" || text == "Connect")
        {
            std::string info = "\"";
            const int pairs = (int)rng.Below(12);
            for (int p = 0; p < pairs; ++p)
            {
                info += "\\";
                info += keys[rng.Below(sizeof(keys) / sizeof(keys[0]))];
                info += "\\";
                const int kind = (int)rng.Below(4);
                // Values are a random integer, the protocol number 62, up to 39 random bytes or up
                // to 2999. The bytes run from 1 to 255, so quotes, backslashes and newlines occur
                // but never a terminator.
                if (kind == 0)
                    info += std::to_string((int)rng.Next());
                else if (kind == 1)
                    info += "62";
                else
                    for (int c = (int)rng.Below(kind == 3 ? 3000 : 40); c > 0; --c)
                        info += (char)(1 + rng.Below(255));
            }
            // Half of the connects lack the closing quote.
            text += " " + info + (rng.Below(2) ? "\"" : "");
        }
        else
            for (int c = (int)rng.Below(60); c > 0; --c)
                text += (char)(rng.Below(4) ? ' ' + rng.Below(95) : 1 + rng.Below(255));
        std::vector<uint8_t> tail;
        if (rng.Below(2))
        {
            // The second argument runs from -1 to 7, and a quarter of the tails are then cut to a
            // random length, possibly zero. A tail can follow any command, not just stats.
            tail = StatsTail(sender.qport, (int)rng.Below(9) - 1, (int)rng.Below(1400), (uint8_t)rng.Next());
            if (rng.Below(4) == 0)
                tail.resize(rng.Below((unsigned)tail.size() + 1));
        }
        // Now and then a correct statistics part or a challenge, so connects go through.
        if (rng.Below(16) == 0)
            SendAllStats(peer);
        Text(sender, text, tail);
        if (rng.Below(32) == 0)
            svs.time += 4000;
        if (rng.Below(64) == 0)
        {
            // Drops about half of the occupied slots, so later datagrams also meet clients that
            // are on their way out.
            for (ServerClient &cl : svs.clients)
                if (cl.state != SV_CS_FREE && rng.Below(2))
                    SV_DropClient(&cl, "EXE_DISCONNECTED");
        }
        // Checked after every datagram, so a failure names the case that first broke a slot: state
        // in range, strings terminated within their sizes, and no character in a name that could
        // end a quoted string, split a command or separate info keys.
        for (const ServerClient &cl : svs.clients)
        {
            ASSERT_GE(cl.state, SV_CS_FREE) << "case " << i;
            ASSERT_LE(cl.state, SV_CS_ACTIVE) << "case " << i;
            ASSERT_LT(strlen(cl.userinfo), (size_t)SV_USERINFO_SIZE) << "case " << i;
            ASSERT_LT(strlen(cl.name), (size_t)SV_CLIENT_NAME_SIZE) << "case " << i;
            ASSERT_EQ(nullptr, strpbrk(cl.name, "\"\\;\x14\x15\n")) << "case " << i;
            ASSERT_LE(cl.statPacketsReceived, SV_STATS_COMPLETE) << "case " << i;
        }
        // Replies are not examined in this test; the clearing only keeps them from piling up over
        // 3000 cases.
        if (Outbox().size() > 256)
            Outbox().clear();
    }
}
}   // namespace
