// The client side of the protocol: the connect exchange, the server
// messages and game state read from hand-built messages, the packets the
// client writes, and seeded damage of server messages into the parser.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "client/cl_net_local.h"
#include "tests/client/cl_net_fixture.h"
#include "tests/net/net_damage.h"
#include "tests/support/test_cycle_counts.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
using ClNetTest = cltest::NetTest;

// ---------------------------------------------------------------------------
// Connect

TEST_F(ClNetTest, TheConnectExchangeRunsFromChallengeToTheFirstChannelPacket)
{
    auto conn = cltest::NewConnection();
    CL_NetConnect(conn.get(), cltest::Loopback(), 4242, "\\name\\Tester", 1000);
    auto sent = cltest::TakeServerPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("getchallenge", cltest::Text(sent[0]));

    // Another address is not the server's: nothing changes.
    NetAdr other = {};
    other.type = NA_IP;
    other.ip[0] = 10;
    EXPECT_FALSE(cltest::FromServer(conn.get(), "challengeResponse 1", other));
    EXPECT_EQ(CA_CONNECTING, conn->state);

    ASSERT_TRUE(cltest::FromServer(conn.get(), "challengeResponse -77"));
    EXPECT_EQ(CA_CHALLENGING, conn->state);
    sent = cltest::TakeServerPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("connect \"\\name\\Tester\\protocol\\62\\challenge\\-77\\qport\\4242\"", cltest::Text(sent[0]));

    // The statistics: seven packets of 1240 bytes, the last 752, each
    // "stats", the qport and its number.
    ASSERT_TRUE(cltest::FromServer(conn.get(), "connectResponse main", cltest::Loopback(), 1000));
    EXPECT_EQ(CA_SENDINGSTATS, conn->state);
    sent = cltest::TakeServerPackets();
    ASSERT_EQ(7u, sent.size());
    for (int n = 0; n < 7; ++n)
    {
        const std::vector<uint8_t> &p = sent[n];
        ASSERT_EQ(4u + 6 + 3 + (n < 6 ? 1240u : 752u), p.size()) << n;
        EXPECT_EQ(0, memcmp(p.data() + 4, "stats", 6));
        EXPECT_EQ(4242, p[10] | (p[11] << 8));
        EXPECT_EQ(n, p[12]);
    }

    // Only what is still missing goes again, once the answer is late.
    ASSERT_TRUE(cltest::FromServer(conn.get(), "statResponse 64"));
    CL_NetFrame(conn.get(), 1000 + CL_NET_RESEND_MSEC - 1);
    EXPECT_TRUE(cltest::TakeServerPackets().empty());
    CL_NetFrame(conn.get(), 1000 + CL_NET_RESEND_MSEC);
    sent = cltest::TakeServerPackets();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(6, sent[0][12]);

    ASSERT_TRUE(cltest::FromServer(conn.get(), "statResponse 0"));
    EXPECT_EQ(CA_LOADING, conn->state);
    sent = cltest::TakeServerPackets();
    ASSERT_EQ(1u, sent.size());
    const std::vector<uint8_t> &p = sent[0];
    ASSERT_GE(p.size(), 15u);
    EXPECT_EQ(1u, p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24)) << "the channel's first message";
    EXPECT_EQ(4242, p[4] | (p[5] << 8));
    EXPECT_EQ(0, p[6]) << "no server id yet";
    EXPECT_EQ((uint32_t)CA_LOADING << 28, p[11] | (p[12] << 8) | (p[13] << 16) | ((uint32_t)p[14] << 24));
}

TEST_F(ClNetTest, RefusalsAndStrayTextsEndOrLeaveTheConnect)
{
    struct Case
    {
        const char *text;
        int stateAfter;
        const char *reason;
    } cases[] = {
        {"error\nEXE_BAD_CHALLENGE", CA_DISCONNECTED, "EXE_BAD_CHALLENGE"},
        {"error\nEXE_SERVER_IS_DIFFERENT_VER\x15VRN_Ash\n", CA_DISCONNECTED, "EXE_SERVER_IS_DIFFERENT_VERVRN_Ash"},
        {"challengeResponse 12x", CA_CONNECTING, ""},
        {"challengeResponse", CA_CONNECTING, ""},
        {"connectResponse main", CA_CONNECTING, ""},   // out of turn
        {"statResponse 0", CA_CONNECTING, ""},
        {"disconnect", CA_CONNECTING, ""},   // a stale one from a former connection
        {"print\nhello", CA_CONNECTING, ""},
    };
    for (const Case &c : cases)
    {
        auto conn = cltest::NewConnection();
        CL_NetConnect(conn.get(), cltest::Loopback(), 1, "", 0);
        cltest::FromServer(conn.get(), c.text);
        EXPECT_EQ(c.stateAfter, conn->state) << c.text;
        EXPECT_STREQ(c.reason, conn->reason) << c.text;
        NET_ClearLoopback();
    }
    // A refusal after the challenge, a disconnect once connected.
    auto conn = cltest::NewConnection();
    CL_NetConnect(conn.get(), cltest::Loopback(), 1, "", 0);
    cltest::FromServer(conn.get(), "challengeResponse 5");
    cltest::FromServer(conn.get(), "error\nEXE_SERVERISFULL");
    EXPECT_STREQ("EXE_SERVERISFULL", conn->reason);
    CL_NetConnect(conn.get(), cltest::Loopback(), 1, "", 0);
    cltest::FromServer(conn.get(), "challengeResponse 5");
    cltest::FromServer(conn.get(), "disconnect EXE_TIMEDOUT");
    EXPECT_EQ(CA_DISCONNECTED, conn->state);
    EXPECT_STREQ("EXE_TIMEDOUT", conn->reason);
}

// ---------------------------------------------------------------------------
// Server messages

TEST_F(ClNetTest, AGameStateFillsTheConfigStringsBaselinesAndTheKeyFeed)
{
    auto conn = cltest::LoadingConnection();
    conn->serverMessageSequence = 3;
    ASSERT_TRUE(cltest::Parse(conn.get(), cltest::ServerMessage(0, cltest::SampleGameState())));
    EXPECT_EQ(CA_PRIMED, conn->state);
    EXPECT_EQ(5, conn->serverCommandSequence);
    EXPECT_EQ(0x35, conn->serverId);
    EXPECT_EQ(2, conn->clientNum);
    EXPECT_EQ(0x1234, conn->checksumFeed);
    EXPECT_EQ(3, conn->gameStateMessageNum);
    EXPECT_STREQ("mp/playeranim.script", CL_NetConfigString(conn.get(), 20));
    EXPECT_STREQ("proving_ground", CL_NetConfigString(conn.get(), 21));
    EXPECT_STREQ("", CL_NetConfigString(conn.get(), 22));
    EXPECT_STREQ("", CL_NetConfigString(conn.get(), -1));
    EXPECT_STREQ("", CL_NetConfigString(conn.get(), CL_NET_MAX_CONFIGSTRINGS));
    ASSERT_TRUE(conn->baselineSet[7]);
    EXPECT_EQ(1, conn->baselines[7].eType);
    EXPECT_EQ(64.0f, conn->baselines[7].lerp.pos.trBase[0]);
    EXPECT_FALSE(conn->baselineSet[6]);
}

// Each a game state damaged in one way: refused with its reason, the
// connection ended.
TEST_F(ClNetTest, AGameStateThatIsNotSoundEndsTheConnectionWithItsReason)
{
    struct Case
    {
        const char *what;
        void (*write)(Msg *m);
        const char *reason;
    } cases[] = {
        {"count above the table",
         [](Msg *m)
         {
             MSG_WriteByte(m, SVC_CONFIGSTRING);
             MSG_WriteShort(m, 3057);
         },
         "CL_ParseGamestate: bad config string count"},
        {"an index that goes back",
         [](Msg *m) {
             cltest::WriteConfigStrings(m, {{30, "a"}, {29, "b"}});
         },
         "CL_ParseGamestate: bad config string index"},
        {"an index repeated",
         [](Msg *m) {
             cltest::WriteConfigStrings(m, {{30, "a"}, {30, "b"}});
         },
         "CL_ParseGamestate: bad config string index"},
        {"more entries than sent",
         [](Msg *m)
         {
             MSG_WriteByte(m, SVC_CONFIGSTRING);
             MSG_WriteShort(m, 2);
             MSG_WriteBit1(m);
             MSG_WriteBigString(m, "only one");
         },
         "CL_ParseGamestate: bad config string index"},
        {"a client number outside the slots",
         [](Msg *m)
         {
             MSG_WriteByte(m, SVC_EOF);
             MSG_WriteLong(m, 4);
             MSG_WriteLong(m, 0);
         },
         "CL_ParseGamestate: bad client number"},
        {"an unknown section", [](Msg *m) { MSG_WriteByte(m, 12); }, "CL_ParseGamestate: bad command byte"},
        {"cut before the end", [](Msg *) {}, "CL_ParseGamestate: read past end of server message"},
        {"no dynamic entity section",
         [](Msg *m)
         {
             MSG_WriteByte(m, SVC_EOF);
             MSG_WriteLong(m, 0);
             MSG_WriteLong(m, 0);
             MSG_WriteByte(m, SVC_DESTRUCTIBLES);
         },
         "CL_ParseGamestate: no dynamic entities"},
    };
    for (const Case &c : cases)
    {
        auto conn = cltest::LoadingConnection();
        cltest::Body b;
        MSG_WriteByte(&b.msg, SVC_GAMESTATE);
        MSG_WriteLong(&b.msg, 0);
        c.write(&b.msg);
        EXPECT_FALSE(cltest::Parse(conn.get(), cltest::ServerMessage(0, b.Bytes()))) << c.what;
        EXPECT_EQ(CA_DISCONNECTED, conn->state) << c.what;
        EXPECT_STREQ(c.reason, conn->reason) << c.what;
    }
}

TEST_F(ClNetTest, ServerCommandsAreKeptOnceInOrderAndTheWeaponCommandSelects)
{
    auto conn = cltest::LoadingConnection();
    conn->state = CA_ACTIVE;
    const auto commands = [](std::vector<std::pair<int, std::string>> list)
    {
        cltest::Body b;
        for (const auto &c : list)
        {
            MSG_WriteByte(&b.msg, SVC_SERVERCOMMAND);
            MSG_WriteLong(&b.msg, c.first);
            MSG_WriteString(&b.msg, c.second.c_str());
        }
        MSG_WriteByte(&b.msg, SVC_EOF);
        return cltest::ServerMessage(0, b.Bytes());
    };
    ASSERT_TRUE(cltest::Parse(conn.get(), commands({{1, "a 3"}, {2, "e \"hello\""}})));
    EXPECT_EQ(2, conn->serverCommandSequence);
    EXPECT_EQ(3, conn->selectedWeapon);
    // Repeated until acknowledged: a number already had is not run again.
    ASSERT_TRUE(cltest::Parse(conn.get(), commands({{1, "a 9"}, {2, "a 9"}, {3, "a 128"}, {4, "a 4x"}})));
    EXPECT_EQ(4, conn->serverCommandSequence);
    EXPECT_EQ(3, conn->selectedWeapon);
    EXPECT_STREQ("a 4x", conn->serverCommands[4]);
    // A number further ahead than any server's ring holds ends the connection.
    EXPECT_FALSE(cltest::Parse(conn.get(), commands({{4 + 129, "a 1"}})));
    EXPECT_STREQ("CL_ParseServerMessage: bad server command sequence", conn->reason);

    // Dropped while in the game: 'w' carries the reason.
    conn = cltest::LoadingConnection();
    conn->state = CA_ACTIVE;
    ASSERT_TRUE(cltest::Parse(conn.get(), commands({{1, "w \"EXE_PLAYERKICKED\""}})));
    EXPECT_EQ(CA_DISCONNECTED, conn->state);
    EXPECT_STREQ("EXE_PLAYERKICKED", conn->reason);
}

// A map restart moves the server id's low bits on; the client learns the new
// id from the system info's change, whole ('d') or in pieces ('x', 'y', 'z'),
// and leaves texts it cannot read alone.
TEST_F(ClNetTest, TheSystemInfosChangeGivesTheServerIdAMapRestartMovedOn)
{
    auto conn = cltest::LoadingConnection();
    conn->state = CA_ACTIVE;
    conn->serverId = 0x20;
    const std::string info = "\\sv_pure\\0\\sv_serverid\\33";
    struct Case
    {
        std::vector<std::string> commands;
        int serverId;
    };
    char hex[32];
    snprintf(hex, sizeof(hex), "%x", (unsigned)info.size());
    // A good server sends a system info this long in pieces; whole, it would
    // not fit the room the client reads one entry into.
    const std::string longInfo = "\\pad\\" + std::string(900, 'p') + info;
    char longHex[32];
    snprintf(longHex, sizeof(longHex), "%x", (unsigned)longInfo.size());
    const Case cases[] = {
        {{"d 1 " + std::string(hex) + " " + info}, 33},
        {{"d 0 3 abc 1 " + std::string(hex) + " " + info}, 33},   // behind another entry
        {{"d 2 " + std::string(hex) + " " + info}, 0x20},         // another config string
        {{"d 1 ff " + info}, 0x20},                               // longer than the command
        {{"d 1 zz " + info}, 0x20},
        {{"x 1 " + std::string(hex) + " " + info.substr(0, 10), "y " + info.substr(10, 7), "z " + info.substr(17)}, 33},
        {{"y " + info.substr(10, 7), "z " + info.substr(17)}, 0x20},   // pieces without their start
        {{"x 5 " + std::string(hex) + " " + info.substr(0, 10), "z " + info.substr(10)}, 0x20},
        {{"x 1 ffffff " + info.substr(0, 10), "z " + info.substr(10)}, 0x20},   // past the client's room
        {{"d 1 " + std::string(longHex) + " " + longInfo}, 0x20},   // one entry past the client's room
    };
    for (const Case &c : cases)
    {
        conn->serverId = 0x20;
        conn->systemInfoLength = -1;
        for (const std::string &command : c.commands)
            CL_NetServerCommand(conn.get(), command.c_str());
        EXPECT_EQ(c.serverId, conn->serverId) << c.commands[0];
        EXPECT_EQ(CA_ACTIVE, conn->state);
    }
}

// What a hostile host can put in the commands the connection runs, through
// the whole message: arguments missing, out of range, past the number range
// or longer than the room they go to leave the connection as it was, and a
// system info in pieces is taken up to its room's last byte and no further.
TEST_F(ClNetTest, HostileServerCommandTextsLeaveTheConnectionAsItWas)
{
    const std::string tail = "\\sv_serverid\\33";
    // A system info of `length` characters, in the pieces a server cuts.
    const auto pieced = [&](size_t length, const char *declared)
    {
        const std::string info = "\\pad\\" + std::string(length - 5 - tail.size(), 'p') + tail;
        std::vector<std::string> list = {std::string("x 1 ") + declared + " " + info.substr(0, 495)};
        for (size_t at = 495; at < info.size(); at += 495)
            list.push_back((at + 495 < info.size() ? "y " : "z ") + info.substr(at, 495));
        return list;
    };
    struct Case
    {
        const char *what;
        std::vector<std::string> commands;
        int serverId;
    };
    const Case cases[] = {
        {"no entries", {"d"}, 0x20},
        {"an index alone", {"d 1"}, 0x20},
        {"no length", {"d 1 "}, 0x20},
        {"a negative length", {"d 1 -1 " + tail}, 0x20},
        {"a length past the number range", {"d 1 ffffffffffffffffffff " + tail}, 0x20},
        {"an index past the number range", {"d ffffffffffffffffffff f " + tail}, 0x20},
        {"a start with nothing", {"x"}, 0x20},
        {"a start without its length", {"x 1", "z " + tail}, 0x20},
        {"a bare piece and end", {"y", "z"}, 0x20},
        {"a weapon missing", {"a"}, 0x20},
        {"a negative weapon", {"a -1"}, 0x20},
        {"a weapon past the number range", {"a 99999999999999999999"}, 0x20},
        {"a system info filling its room", pieced(CL_NET_SYSTEM_INFO_SIZE - 1, "1fff"), 33},
        {"a system info one past its room", pieced(CL_NET_SYSTEM_INFO_SIZE, "1fff"), 0x20},
    };
    for (const Case &c : cases)
    {
        auto conn = cltest::LoadingConnection();
        conn->state = CA_ACTIVE;
        conn->serverId = 0x20;
        conn->selectedWeapon = 3;
        cltest::Body b;
        int sequence = 0;
        for (const std::string &command : c.commands)
        {
            MSG_WriteByte(&b.msg, SVC_SERVERCOMMAND);
            MSG_WriteLong(&b.msg, ++sequence);
            MSG_WriteString(&b.msg, command.c_str());
        }
        MSG_WriteByte(&b.msg, SVC_EOF);
        ASSERT_FALSE(b.msg.overflowed) << c.what;
        EXPECT_TRUE(cltest::Parse(conn.get(), cltest::ServerMessage(0, b.Bytes()))) << c.what;
        EXPECT_EQ(CA_ACTIVE, conn->state) << c.what;
        EXPECT_EQ(c.serverId, conn->serverId) << c.what;
        EXPECT_EQ(3, conn->selectedWeapon) << c.what;
        EXPECT_EQ(sequence, conn->serverCommandSequence) << c.what;
    }

    // A drop's reason longer than the record's room is cut to it.
    auto conn = cltest::LoadingConnection();
    conn->state = CA_ACTIVE;
    CL_NetServerCommand(conn.get(), ("w \"" + std::string(1000, 'r') + "\"").c_str());
    EXPECT_EQ(CA_DISCONNECTED, conn->state);
    EXPECT_EQ(std::string(CL_NET_REASON_SIZE - 1, 'r'), conn->reason);
}

TEST_F(ClNetTest, TheAcknowledgedClientCommandOnlyMovesWithinWhatWasSent)
{
    auto conn = cltest::LoadingConnection();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CL_NetAddReliableCommand(conn.get(), "say hi"));
    cltest::Body b;
    MSG_WriteByte(&b.msg, SVC_EOF);
    const std::vector<uint8_t> body = b.Bytes();
    ASSERT_TRUE(cltest::Parse(conn.get(), cltest::ServerMessage(2, body)));
    EXPECT_EQ(2, conn->reliableAcknowledge);
    for (int bad : {7, 1, -1, 0x0FFFFFFF})
    {
        ASSERT_TRUE(cltest::Parse(conn.get(), cltest::ServerMessage(bad, body))) << bad;
        EXPECT_EQ(2, conn->reliableAcknowledge) << bad;
    }
    // A full ring takes no more.
    for (int i = 3; i < 2 + CL_NET_COMMAND_RING; ++i)
        ASSERT_TRUE(CL_NetAddReliableCommand(conn.get(), "say hi")) << i;
    EXPECT_FALSE(CL_NetAddReliableCommand(conn.get(), "say hi"));
}

TEST_F(ClNetTest, AnIllegibleOperationOrABrokenPayloadEndsTheConnection)
{
    struct Case
    {
        std::vector<uint8_t> packet;
        const char *reason;
    } cases[] = {
        {cltest::ServerMessage(0, {12}), "CL_ParseServerMessage: Illegible server message"},
        {cltest::ServerMessage(0, {SVC_SERVERCOMMAND, 1}), "CL_ParseServerMessage: server command cut short"},
        {{0, 0, 0}, "CL_ParseServerMessage: message cut short"},
        {{0, 0, 0, 0}, "CL_ParseServerMessage: bad compressed message"},
        {{0, 0, 0, 0, 7, 1, 2}, "CL_ParseServerMessage: bad compressed message"},
        {cltest::ServerMessage(0, {SVC_DOWNLOAD, 1, 0, 0, 0, 0xff, 0x7f}), "CL_ParseDownload: bad block size"},
    };
    for (const Case &c : cases)
    {
        auto conn = cltest::LoadingConnection();
        EXPECT_FALSE(cltest::Parse(conn.get(), c.packet)) << c.reason;
        EXPECT_STREQ(c.reason, conn->reason);
    }
    // A download block and a refusal are stepped over; a snapshot ends what
    // the connection reads.
    auto conn = cltest::LoadingConnection();
    cltest::Body b;
    MSG_WriteByte(&b.msg, SVC_DOWNLOAD);
    MSG_WriteLong(&b.msg, 0);
    MSG_WriteLong(&b.msg, -1);
    MSG_WriteString(&b.msg, "EXE_AUTODL_FILENOTONSERVER\x15x.zqd");
    MSG_WriteByte(&b.msg, SVC_DOWNLOAD);
    MSG_WriteLong(&b.msg, 1);
    MSG_WriteShort(&b.msg, 3);
    MSG_WriteData(&b.msg, "abc", 3);
    MSG_WriteByte(&b.msg, SVC_SNAPSHOT);
    MSG_WriteByte(&b.msg, 99);
    EXPECT_TRUE(cltest::Parse(conn.get(), cltest::ServerMessage(0, b.Bytes())));
    EXPECT_EQ(CA_LOADING, conn->state);
}

// ---------------------------------------------------------------------------
// Packets

// What the server reads of a client packet, by the layout: the channel's
// words, the head, then the operations.
struct ReadPacket
{
    int sequence = 0, qport = 0, serverId = 0, messageAck = 0;
    uint32_t stateWord = 0;
    std::vector<std::pair<int, std::string>> commands;
    std::vector<UserCmd> moves;
    float position[3] = {};
    int value = 0;
    bool ended = false;
};

ReadPacket Decode(std::vector<uint8_t> p, int key, const UserCmd &serverBase)
{
    ReadPacket r;
    Msg m = {};
    MSG_InitReadOnly(&m, p.data(), (int)p.size());
    MSG_BeginReading(&m);
    r.sequence = MSG_ReadLong(&m);
    r.qport = MSG_ReadShort(&m) & 0xffff;
    r.serverId = MSG_ReadByte(&m);
    r.messageAck = MSG_ReadLong(&m);
    r.stateWord = (uint32_t)MSG_ReadLong(&m);
    static uint8_t body[HUFF_MAX_OUTPUT];
    const int n = MSG_DecompressPacket(m.curSize - m.readCount, p.data() + m.readCount, body);
    Msg b = {};
    MSG_InitReadOnly(&b, body, n);
    MSG_BeginReading(&b);
    for (int guard = 0; guard < 300 && !b.overflowed; ++guard)
    {
        const int op = MSG_ReadBits(&b, 3);
        if (op == CLC_CLIENT_COMMAND)
        {
            const int seq = MSG_ReadLong(&b);
            char text[1024];
            MSG_ReadString(&b, text, sizeof(text));
            r.commands.push_back({seq, text});
        }
        else if (op == CLC_MOVE || op == CLC_MOVE_NO_DELTA)
        {
            const int count = MSG_ReadByte(&b);
            UserCmd old = serverBase;
            for (int i = 0; i < count; ++i)
            {
                UserCmd cmd;
                MSG_ReadDeltaUsercmd(&b, key, &old, &cmd);
                r.moves.push_back(cmd);
                old = cmd;
            }
            for (float &f : r.position)
            {
                const int bits = MSG_ReadLong(&b);
                memcpy(&f, &bits, 4);
            }
            r.value = MSG_ReadLong(&b);
        }
        else
        {
            r.ended = op == CLC_EOF;
            break;
        }
    }
    return r;
}

UserCmd Move(int time, int forward, int yaw, int weapon, int buttons = 0)
{
    UserCmd cmd = {};
    cmd.serverTime = time;
    cmd.forwardmove = (int8_t)forward;
    cmd.angles[1] = yaw;
    cmd.weapon = (uint8_t)weapon;
    cmd.buttons = buttons;
    return cmd;
}

// The first move of a packet reads back the same whatever base the server
// codes it against (the player state the client does not have), and the
// key is the one both ends compute.
TEST_F(ClNetTest, APacketCarriesTheHeadTheUnacknowledgedCommandsAndKeyedMovesAnyBaseReadsAlike)
{
    auto conn = cltest::LoadingConnection();
    ASSERT_TRUE(cltest::Parse(conn.get(), cltest::ServerMessage(0, cltest::SampleGameState(0x35))));
    conn->serverMessageSequence = 9;
    Netchan_Setup(NS_CLIENT, &conn->netchan, cltest::Loopback(), 77, conn->unsentBuffer,
                  (int)sizeof(conn->unsentBuffer), conn->fragmentBuffer, (int)sizeof(conn->fragmentBuffer));
    ASSERT_TRUE(CL_NetAddReliableCommand(conn.get(), "say one"));
    ASSERT_TRUE(CL_NetAddReliableCommand(conn.get(), "say two"));
    conn->reliableAcknowledge = 1;
    const UserCmd moves[] = {Move(300, 127, 0x4000, 3, 0x400), Move(350, 127, 0x4000, 3), Move(400, -20, 12, 5)};
    for (const UserCmd &m : moves)
        CL_NetAddMove(conn.get(), &m);
    conn->reportedPosition[1] = -200.5f;
    conn->reportedValue = 42;
    CL_NetWritePacket(conn.get());
    EXPECT_EQ(CA_ACTIVE, conn->state);
    const auto sent = cltest::TakeServerPackets();
    ASSERT_EQ(1u, sent.size());

    const int key = MSG_UsercmdKey(0x1234, 9, conn->serverCommands[5]);
    UserCmd bases[3] = {};
    bases[1] = Move(0, 127, 0x4000, 3, 0x400);   // equal to the first move in the short-form fields
    bases[2] = Move(0, 5, 77, 100, 0x7ffffff);
    for (const UserCmd &base : bases)
    {
        const ReadPacket r = Decode(sent[0], key, base);
        EXPECT_EQ(1, r.sequence);
        EXPECT_EQ(77, r.qport);
        EXPECT_EQ(0x35, r.serverId);
        EXPECT_EQ(9, r.messageAck);
        EXPECT_EQ(((uint32_t)CA_ACTIVE << 28) | 5u, r.stateWord);
        EXPECT_EQ((std::vector<std::pair<int, std::string>>{{2, "say two"}}), r.commands);
        ASSERT_EQ(3u, r.moves.size());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(0, memcmp(&moves[i], &r.moves[i], sizeof(UserCmd))) << i;
        EXPECT_EQ(-200.5f, r.position[1]);
        EXPECT_EQ(42, r.value);
        EXPECT_TRUE(r.ended);
    }

    // Nothing new: the last move goes again (the server does not run it
    // twice); more than 32 queued keep the newest 32.
    CL_NetWritePacket(conn.get());
    ReadPacket again = Decode(cltest::TakeServerPackets().at(0), key, UserCmd{});
    ASSERT_EQ(1u, again.moves.size());
    EXPECT_EQ(400, again.moves[0].serverTime);
    for (int i = 0; i < 40; ++i)
    {
        const UserCmd m = Move(1000 + i, 0, 0, 0);
        CL_NetAddMove(conn.get(), &m);
    }
    CL_NetWritePacket(conn.get());
    ReadPacket many = Decode(cltest::TakeServerPackets().at(0), key, UserCmd{});
    ASSERT_EQ(32u, many.moves.size());
    EXPECT_EQ(1008, many.moves[0].serverTime);
}

// ---------------------------------------------------------------------------
// Damaged server messages

std::vector<uint8_t> MessageOfCommands()
{
    cltest::Body b;
    for (int i = 1; i <= 3; ++i)
    {
        MSG_WriteByte(&b.msg, SVC_SERVERCOMMAND);
        MSG_WriteLong(&b.msg, i);
        MSG_WriteString(&b.msg, i == 2 ? "a 2" : "d 14 3 abc");
    }
    MSG_WriteByte(&b.msg, SVC_DOWNLOAD);
    MSG_WriteLong(&b.msg, 0);
    MSG_WriteLong(&b.msg, 10);
    MSG_WriteShort(&b.msg, 10);
    MSG_WriteData(&b.msg, "0123456789", 10);
    MSG_WriteByte(&b.msg, SVC_EOF);
    return b.Bytes();
}

// Bodies damaged before compression (the parser sees damaged structure) or
// whole packets damaged after it; each read from a buffer that ends at a
// no-access page. The outcome is a sound connection or one ended with a
// parser's reason, never a fault or a hang.
TEST_F(ClNetTest, SeededDamagedServerMessagesAreReadOrRefusedNeverOverrun)
{
    const std::vector<std::vector<uint8_t>> samples = {cltest::SampleGameState(), MessageOfCommands()};
    int refused = 0, read = 0;
    for (int i = 0; i < 600; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261230, "server message", (uint32_t)i);
        std::vector<uint8_t> body = samples[(size_t)i % samples.size()];
        std::vector<uint8_t> packet;
        if (rng.Below(4))
        {
            netdamage::Damage(rng, body);
            packet = cltest::ServerMessage((int)rng.Below(3), body);
        }
        else
        {
            packet = cltest::ServerMessage(0, body);
            netdamage::Damage(rng, packet);
        }
        testguard::GuardedBuffer guarded(packet);
        ASSERT_TRUE(guarded.ok || packet.empty());
        auto conn = cltest::LoadingConnection();
        const bool ok = cltest::Parse(conn.get(), guarded.data, guarded.size);
        if (ok)
        {
            ++read;
            EXPECT_NE(CA_DISCONNECTED, conn->state) << i;
            EXPECT_LE(conn->configStrings.used, CL_NET_CONFIGSTRING_CHARS) << i;
        }
        else
        {
            ++refused;
            EXPECT_EQ(CA_DISCONNECTED, conn->state) << i;
            EXPECT_EQ(0, strncmp(conn->reason, "CL_Parse", 8)) << i << ": " << conn->reason;
        }
    }
    EXPECT_GT(refused, 50);
    EXPECT_GT(read, 50);
}
// A client that joins, takes the game state and leaves, over and over, on
// the one connection record a client keeps: nothing is left behind.
TEST_F(ClNetTest, ConnectsAndDisconnectsAgainAndAgainLeaveNothingBehind)
{
    auto conn = cltest::NewConnection();
    const std::string growth = testcycle::GrowthOver(
        [&conn]() -> std::string
        {
            CL_NetConnect(conn.get(), cltest::Loopback(), 4242, "\\name\\Tester", 1000);
            if (!cltest::FromServer(conn.get(), "challengeResponse -77") ||
                !cltest::FromServer(conn.get(), "connectResponse main", cltest::Loopback(), 1000) ||
                !cltest::FromServer(conn.get(), "statResponse 0"))
                return "the connect exchange stopped in state " + std::to_string(conn->state);
            if (!cltest::Parse(conn.get(), cltest::ServerMessage(0, cltest::SampleGameState())) ||
                conn->state != CA_PRIMED)
                return "the game state was not taken";
            CL_NetEnd(conn.get(), "EXE_DISCONNECTED");
            cltest::TakeServerPackets();
            return "";
        });
    EXPECT_EQ("", growth);
}
}   // namespace
