// Sending a client's message: its parts in order, fragments by bit count,
// the overflow recovery and the disconnect after it, the rates, the pace and
// records of a sent message, the scripts' network budget, the network
// warning, the voice queue and the average line.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "server/sv_send_local.h"
#include "server/sv_snapshot_local.h"
#include "tests/server/sv_peer_env.h"
#include "tests/server/sv_snapshot_reader.h"
#include "tests/support/test_random.h"

namespace
{
using svpeer::Outbox;
using testconsole::g_console;

const uint8_t kFarAddress[4] = {81, 2, 3, 4};   // not on the local network

// The fixture keeps one active client in slot 0 and the address its packets go to. The tests read
// back what sending left behind: packets in the outbox, console text and the client's own fields.
class SendTest : public svpeer::PeerTest
{
protected:
    ServerClient *cl = nullptr;
    svpeer::Peer peer = {};

    void SetUp() override
    {
        svpeer::PeerTest::SetUp();
        cl = Occupy(0, false);
        svsnap::UseSlotRings(svs.time, nullptr);
        Dvar_SetIntByName("sv_maxRate", 0);
        Dvar_SetIntByName("sv_padPackets", 0);
    }
    // Dvars outlive a test, so the maximum rate and the average line are put back here, where it
    // happens even after a failed ASSERT has left the test body early.
    void TearDown() override
    {
        sv_snapshotContext = SnapshotContext{};
        Dvar_SetIntByName("sv_maxRate", 7000);
        Dvar_SetBoolByName("sv_showAverageBPS", false);
        svpeer::PeerTest::TearDown();
    }

    // The console lines checked later name the client "sender" from this user info. The state is
    // set to active by hand, without a connection being made. Calling it again for slot 0 starts
    // that client afresh for the next case.
    ServerClient *Occupy(int slot, bool local)
    {
        ServerClient *client = &svs.clients[slot];
        SV_OccupySlot(client, local, kFarAddress, "\\name\\sender\\rate\\25000\\snaps\\20");
        client->state = SV_CS_ACTIVE;
        if (slot == 0)
            peer.adr = client->netchan.remoteAddress;
        return client;
    }

    // The payload of the last channel packet to the client, decompressed
    // behind its four raw bytes.
    std::vector<uint8_t> LastMessage()
    {
        // Searches from the newest packet back. Of a 30-byte packet, bytes 0 to 3 are left out, 4
        // to 7 are copied raw and the other 22 are decompressed. This suits a message that went in
        // one packet, which is what the tests that call it send.
        for (auto it = Outbox().rbegin(); it != Outbox().rend(); ++it)
        {
            if (it->OutOfBand() || !NET_CompareAdr(it->to, peer.adr) || it->data.size() < 8)
                continue;
            std::vector<uint8_t> out(4 + NETCHAN_MAX_MESSAGE);
            memcpy(out.data(), it->data.data() + 4, 4);
            const int length = MSG_DecompressPacket((int)it->data.size() - 8, it->data.data() + 8, out.data() + 4);
            out.resize(4 + (length > 0 ? length : 0));
            return out;
        }
        return {};
    }

    void Queue(const char *text) { SV_AddServerCommand(cl, 1, text); }

    // A message over its own buffer that ran out of room.
    void FinishOverflowed(uint8_t *data, int size)
    {
        Msg msg;
        MSG_Init(&msg, data, size);
        MSG_WriteLong(&msg, cl->lastClientCommand);
        // Ends when the message marks itself overflowed; 64 bytes hold at most sixteen longs. The
        // rebuilt message is held to the same small buffer, so the length of the queued commands
        // decides whether the recovery works.
        while (!msg.overflowed)
            MSG_WriteLong(&msg, 0x12345678);
        SV_FinishClientMessage(&msg, cl);
    }
};

TEST_F(SendTest, AMessageCarriesCommandsSnapshotDownloadAndEndInThatOrder)
{
    cl->lastClientCommand = 42;
    Queue("x one");
    Queue("x two");
    // A download of an empty file: its end block is all that goes.
    strcpy(cl->download.name, "mods/m/zq_empty.zqd");
    // A non-zero handle is enough to make the download count as under way. No file is opened, so
    // both fields are cleared again below before anything else can take the handle for a real one.
    cl->download.file = 1;
    // On just for the opening call, which is the one that lists the commands. The printed list
    // counts from 0, while the same commands carry the numbers 1 and 2 in the message.
    Dvar_SetBoolByName("sv_debugReliableCmds", true);
    Msg msg;
    SV_BeginClientMessage(cl, &msg);
    Dvar_SetBoolByName("sv_debugReliableCmds", false);
    EXPECT_NE(std::string::npos, g_console.find("Client sender has the following un-ack'd reliable commands:\n"
                                                "Sending sender un-ack'd cmd 0: time: 100000 x one\n"
                                                "Sending sender un-ack'd cmd 1: time: 100000 x two\n"))
        << g_console;
    SV_WriteClientSnapshot(&msg, cl);
    // Finishing adds the download block and the closing 11 behind the snapshot and sends the
    // result, so it has to come last.
    SV_FinishClientMessage(&msg, cl);
    cl->download.file = 0;
    cl->download.name[0] = 0;

    std::vector<uint8_t> bytes = LastMessage();
    ASSERT_FALSE(bytes.empty());
    Msg in;
    memset(&in, 0, sizeof(in));
    MSG_InitReadOnly(&in, bytes.data(), (int)bytes.size());
    MSG_BeginReading(&in);
    EXPECT_EQ(42, MSG_ReadLong(&in));
    char text[1024];
    for (int n = 1; n <= 2; ++n)
    {
        EXPECT_EQ(8, MSG_ReadByte(&in));
        EXPECT_EQ(n, MSG_ReadLong(&in));
        MSG_ReadString(&in, text, sizeof(text));
    }
    EXPECT_STREQ("x two", text);
    EXPECT_EQ(2, cl->reliable.sent);
    // The reader takes the snapshot from the same message, so it must stop exactly at its end; a
    // wrong length would show in the next byte not being 9.
    const svsnap::Snapshot snap = svsnap::ReadSnapshot(&in, nullptr);
    EXPECT_TRUE(snap.ended);
    EXPECT_EQ(svs.time, snap.serverTime);
    EXPECT_EQ(9, MSG_ReadByte(&in)) << "the download block";
    EXPECT_EQ(0, MSG_ReadLong(&in));
    EXPECT_EQ(0, MSG_ReadLong(&in));
    EXPECT_EQ(0, MSG_ReadShort(&in));
    EXPECT_EQ(11, MSG_ReadByte(&in));
    EXPECT_FALSE(in.overflowed);
    EXPECT_EQ(in.curSize, in.readCount);
}

TEST_F(SendTest, FragmentsFollowTheBitCountAndFourAskForAcknowledgements)
{
    struct Case
    {
        int bits;
        bool needsFragments;
        bool acks;
    } cases[] = {
        {9312, false, false},   // 1164 bytes go whole
        {9313, true, false},
        {3493 * 8 - 1, true, false},   // three fragments
        {3493 * 8, true, true},        // a fourth: each is acknowledged
    };
    static uint8_t data[8192];
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.bits);
        Msg msg;
        MSG_Init(&msg, data, (int)sizeof(data));
        // The last two cases are both 3493 bytes long, (27943 + 7) / 8 and (27944 + 7) / 8, so
        // their different answers show that the decision rests on the bit count and not on
        // curSize.
        msg.curSize = (c.bits + 7) / 8;
        msg.bit = c.bits;
        // The call also records in the message whether it needs fragments, so it has to run before
        // that flag is read.
        EXPECT_EQ(c.acks, SV_MessageWantsFragmentAcks(&msg));
        EXPECT_EQ(c.needsFragments, msg.needsFragments != 0);
    }
}

TEST_F(SendTest, AFragmentedMessageGoesInOnePassOrWholeAndIsPacedByItsSize)
{
    std::vector<uint8_t> payload(6000);
    // Random bytes hardly compress, so the message stays above four fragments (4 * 1164 = 4656
    // bytes) when it is sent. The fixed seed repeats the same bytes from run to run.
    testrandom::Random rng = testrandom::Stream(20261230, "fragments");
    for (uint8_t &b : payload)
        b = (uint8_t)rng.Next();
    static uint8_t buffer[6100];
    for (bool acks : {false, true})
    {
        SCOPED_TRACE(acks);
        cl = Occupy(0, false);
        cl->rate = 25000;
        Outbox().clear();
        Msg msg;
        MSG_Init(&msg, buffer, (int)sizeof(buffer));
        MSG_WriteData(&msg, payload.data(), (int)payload.size());
        EXPECT_TRUE(SV_MessageWantsFragmentAcks(&msg));
        // Sending advances the sequence, so it is noted first. The frame records form a ring of
        // 16: sequence 18 would use record 2.
        const int sequence = cl->netchan.outgoingSequence;
        SV_SendMessageToClient(&msg, cl, acks);
        const int size = cl->frames[sequence & 15].messageSize;
        EXPECT_GT(size, 4 * 1164);
        EXPECT_EQ((size + 1163) / 1164, (int)Outbox().size()) << "every fragment went in this frame";
        EXPECT_EQ(acks, cl->netchan.unsentFragments != 0) << "acknowledged fragments wait for their answers";
        // The whole size counts here, not one fragment of it: 6000 bytes at a rate of 25000 take
        // (6000 + 64) * 1000 / 25000 = 242 ms.
        EXPECT_EQ(svs.time + SV_MessageRateMsec(cl, size), cl->nextSnapshotTime);
    }
}

TEST_F(SendTest, AnOverflowedMessageIsRebuiltFromTheCommandsThatFit)
{
    Queue("x kept");
    Queue("x also kept");
    // Room enough for the rebuilt message: 4 bytes for the client's command number, 12 and 17 for
    // the two commands with their type, number and closing zero, and 1 for the end marker, 34 of
    // 64.
    uint8_t data[64];
    FinishOverflowed(data, (int)sizeof(data));
    EXPECT_NE(std::string::npos, g_console.find("WARNING: msg overflowed for sender, trying to recover\n"));
    EXPECT_NE(std::string::npos, g_console.find("-- Unacknowledged Server Commands for client 0:sender --\n"
                                                "cmd     1: "));
    EXPECT_NE(std::string::npos, g_console.find(": x also kept\n----------\n"));
    EXPECT_EQ(SV_CS_ACTIVE, cl->state);
    EXPECT_EQ(2, cl->reliable.sent);
    std::vector<uint8_t> bytes = LastMessage();
    Msg in;
    memset(&in, 0, sizeof(in));
    MSG_InitReadOnly(&in, bytes.data(), (int)bytes.size());
    MSG_BeginReading(&in);
    MSG_ReadLong(&in);
    char text[1024];
    for (int n = 1; n <= 2; ++n)
    {
        EXPECT_EQ(8, MSG_ReadByte(&in));
        EXPECT_EQ(n, MSG_ReadLong(&in));
        MSG_ReadString(&in, text, sizeof(text));
    }
    EXPECT_EQ(11, MSG_ReadByte(&in)) << "no snapshot in the rebuilt message";
    EXPECT_EQ(in.curSize, in.readCount);
}

TEST_F(SendTest, AClientWhoseCommandsAloneOverflowIsToldAndDropped)
{
    struct Case
    {
        int state;
        bool recovers;   // tried again with its commands
    } cases[] = {
        {SV_CS_ACTIVE, true},
        {SV_CS_CONNECTED, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.state);
        cl = Occupy(0, false);
        cl->state = c.state;
        // With its type, number and closing zero this command takes 106 bytes, more than the whole
        // 64-byte buffer, so leaving out the snapshot cannot help.
        Queue(std::string(100, 'x').c_str());
        g_console.clear();
        Outbox().clear();
        uint8_t data[64];
        FinishOverflowed(data, (int)sizeof(data));
        EXPECT_EQ(c.recovers, g_console.find("-- Unacknowledged Server Commands") != std::string::npos);
        EXPECT_NE(std::string::npos, g_console.find("WARNING: client disconnected for msg overflow: sender\n"));
        const std::vector<std::string> texts = svpeer::TextsTo(peer);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ("disconnect", texts.front()) << "told before the drop's own texts";
        EXPECT_STREQ("EXE_SERVERMESSAGEOVERFLOW", SV_GetDropReason(0));
        EXPECT_NE(SV_CS_ACTIVE, cl->state);
    }
}

TEST_F(SendTest, RatesTakeBytesAndOverheadAgainstTheClientsRateUnderTheMaximum)
{
    // The 2000-byte case shows how the two differ: a snapshot takes (1164 + 64) * 1000 / 5000 =
    // 245 ms, a message (2000 + 64) * 1000 / 5000 = 412. The division drops the remainder. A
    // maximum of 0 sets no limit, while 500 is taken as 1000.
    struct Case
    {
        int rate;
        int maxRate;
        int bytes;
        int snapshotMsec;
        int messageMsec;
    } cases[] = {
        {5000, 0, 100, 32, 32},       // (100 + 64) * 1000 / 5000
        {5000, 0, 2000, 245, 412},    // a snapshot counts at most one fragment
        {5000, 2500, 100, 65, 65},    // the maximum is lower
        {5000, 500, 100, 164, 164},   // the maximum is never below 1000
        {0, 0, 936, 1000, 1000},      // no rate: 1000
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.rate);
        SCOPED_TRACE(c.maxRate);
        cl->rate = c.rate;
        Dvar_SetIntByName("sv_maxRate", c.maxRate);
        EXPECT_EQ(c.snapshotMsec, SV_SnapshotRateMsec(cl, c.bytes));
        EXPECT_EQ(c.messageMsec, SV_MessageRateMsec(cl, c.bytes));
        // Working out a rate raises too low a maximum in the dvar itself. Zero is left out because
        // it means no maximum.
        if (c.maxRate && c.maxRate < 1000)
        {
            EXPECT_EQ(1000, Dvar_GetInt("sv_maxRate"));
        }
    }
}

TEST_F(SendTest, ASentMessageSetsThePaceTheFrameRecordAndTheScriptBudget)
{
    struct Case
    {
        bool local;
        int state;
        int rate;
        int nextAfter;   // next message time minus server time; 0: what the rate takes
        int rateDelayed;
    } cases[] = {
        {false, SV_CS_ACTIVE, 25000, 50, 0},   // the snapshot interval
        {false, SV_CS_ACTIVE, 1000, 0, 1},     // the rate stretches it
        {false, SV_CS_CONNECTED, 25000, 1000, 0},
        {true, SV_CS_ACTIVE, 25000, -1, 0},   // loopback: every frame
    };
    static uint8_t data[64];
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.nextAfter);
        cl = Occupy(0, c.local);
        cl->state = c.state;
        cl->rate = c.rate;
        cl->snapshotMsec = 50;
        Msg msg;
        MSG_Init(&msg, data, (int)sizeof(data));
        MSG_WriteLong(&msg, 7);
        MSG_WriteByte(&msg, 11);
        const int sequence = cl->netchan.outgoingSequence;
        // The clock may still read 0 this early in the process: the frame's
        // send time is told apart from a stale one by a mark set before.
        cl->frames[sequence & 15].messageSent = -7;
        const int before = Sys_Milliseconds();
        SV_SendMessageToClient(&msg, cl, false);
        const int after = Sys_Milliseconds();
        EXPECT_EQ(sequence + 1, cl->netchan.outgoingSequence);
        const ClientSnapshotFrame &frame = cl->frames[sequence & 15];
        // For a message recorded as 8 bytes, (8 + 64) * 1000 / rate is 2 ms at 25000, so the
        // interval of 50 decides, but 72 ms at 1000, which is later and marks the client as rate
        // delayed.
        const int byRate = (frame.messageSize + 64) * 1000 / c.rate;
        EXPECT_EQ(svs.time + (c.nextAfter ? c.nextAfter : byRate), cl->nextSnapshotTime);
        EXPECT_EQ(c.rateDelayed, cl->rateDelayed);
        EXPECT_EQ(-1, frame.messageAcked);
        EXPECT_GT(frame.messageSize, 4);
        EXPECT_LT(frame.messageSize, 12);
        EXPECT_GE(frame.messageSent, before);
        EXPECT_LE(frame.messageSent, after);
    }

    // The first slot's message opens the budget; another slot's only raises it.
    ServerClient *second = Occupy(1, false);
    std::vector<uint8_t> payload(300);
    testrandom::Random rng = testrandom::Stream(20261230, "budget");
    for (uint8_t &b : payload)
        b = (uint8_t)rng.Next();
    // Sends random bytes and returns the size as recorded, which is the figure the budget is
    // compared with. The spawn count is set to 3 first, so a reading of 0 shows that this send
    // reset it, whichever slot it went to.
    auto send = [&](ServerClient *to, int bytes)
    {
        static uint8_t buffer[400];
        Msg msg;
        MSG_Init(&msg, buffer, (int)sizeof(buffer));
        MSG_WriteData(&msg, payload.data(), bytes);
        GScr_FrameSpawnCount = 3;
        SV_SendMessageToClient(&msg, to, false);
        EXPECT_EQ(0, GScr_FrameSpawnCount) << "the spawn count starts again";
        return to->frames[(to->netchan.outgoingSequence - 1) & 15].messageSize;
    };
    const int large = send(cl, 300);
    EXPECT_EQ(large, SV_GetMaxSnapshotSize());
    send(second, 100);
    EXPECT_EQ(large, SV_GetMaxSnapshotSize());
    // Slot 0 may also lower the budget: the same 100 bytes that changed nothing when sent to slot
    // 1 replace the larger figure here.
    const int small = send(cl, 100);
    EXPECT_EQ(small, SV_GetMaxSnapshotSize());
    const int larger = send(second, 300);
    EXPECT_EQ(larger, SV_GetMaxSnapshotSize());
}

TEST_F(SendTest, LargeMessagesRaiseTheNetworkWarningAndPauseVoice)
{
    Dvar_SetBoolByName("com_statmon", true);
    Com_ClearCodeWarnings();
    std::vector<uint8_t> payload(1400);
    testrandom::Random rng = testrandom::Stream(20261230, "large");
    static uint8_t buffer[1500];
    struct Case
    {
        int bytes;
        bool warning;
        bool voicePaused;
    } cases[] = {{700, false, false}, {900, true, false}, {1400, true, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.bytes);
        Com_ClearCodeWarnings();
        Dvar_SetIntByName("com_voip_resume_time", 0);
        // Random bytes keep the sent size near the written one. The warning starts somewhere
        // between 700 and 900 bytes, the voice pause between 900 and 1400.
        for (uint8_t &b : payload)
            b = (uint8_t)rng.Next();
        Msg msg;
        MSG_Init(&msg, buffer, (int)sizeof(buffer));
        MSG_WriteData(&msg, payload.data(), c.bytes);
        SV_SendMessageToClient(&msg, cl, false);
        EXPECT_EQ(c.warning, Com_IsCodeWarningActive(7));
        EXPECT_EQ(c.voicePaused, Dvar_GetInt("com_voip_resume_time") > Sys_Milliseconds());
    }
    Dvar_SetBoolByName("com_statmon", false);
    Com_ClearCodeWarnings();
}

TEST_F(SendTest, TheVoiceQueueHoldsFortyAndGoesOutAfterTheMessage)
{
    VoicePacket packet = {};
    for (int size : {0, 257})
    {
        packet.dataSize = size;
        SV_QueueVoicePacket(0, &packet, 2);
    }
    EXPECT_EQ(0, cl->voicePacketCount) << "sizes outside 1 .. 256 are refused";
    for (int i = 0; i < 41; ++i)
    {
        packet.dataSize = 1 + i;
        memset(packet.data, i, sizeof(packet.data));
        SV_QueueVoicePacket(0, &packet, i % 4);
    }
    ASSERT_EQ(40, cl->voicePacketCount) << "the 41st is dropped";

    // The queue is kept while the client is not in the world: the forty packets held back here go
    // out with the next call.
    cl->state = SV_CS_CONNECTED;
    SV_SendClientVoiceData(cl);
    EXPECT_TRUE(svpeer::TextsTo(peer).empty()) << "voice goes only to a client in the world";
    cl->state = SV_CS_ACTIVE;
    SV_SendClientVoiceData(cl);
    EXPECT_EQ(0, cl->voicePacketCount);
    const std::vector<std::string> texts = svpeer::TextsTo(peer);
    ASSERT_EQ(1u, texts.size());
    const std::string &v = texts[0];
    // The header is "v", a zero and the count; a packet adds its talker byte, its size byte and
    // its data. That makes 3 + 2 * 40 + (1 + 2 + ... + 40) = 903 bytes.
    size_t expected = 2 + 1;
    for (int i = 0; i < 40; ++i)
        expected += 2 + (size_t)(1 + i);
    ASSERT_EQ(expected, v.size());
    EXPECT_EQ(std::string("v\0", 2), v.substr(0, 2));
    EXPECT_EQ(40, (uint8_t)v[2]);
    size_t at = 3;
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(i % 4, (uint8_t)v[at]);
        EXPECT_EQ(1 + i, (uint8_t)v[at + 1]);
        EXPECT_EQ(i, (uint8_t)v[at + 2]);
        at += 2 + (size_t)(1 + i);
    }
}

TEST_F(SendTest, VoiceOfABadSizeEndsTheReading)
{
    svpeer::SetDvar("sv_voice", "1");
    cl->state = SV_CS_CONNECTED;
    ServerClient *listener = Occupy(1, false);
    // Being connected is enough to have voice queued, though sending it waits until the client is
    // active.
    listener->state = SV_CS_CONNECTED;
    for (int size : {0, 300})
    {
        SCOPED_TRACE(size);
        g_console.clear();
        uint8_t data[600] = {};
        Msg msg;
        MSG_Init(&msg, data, (int)sizeof(data));
        MSG_WriteByte(&msg, 2);
        MSG_WriteByte(&msg, 3);
        MSG_WriteData(&msg, "abc", 3);
        MSG_WriteByte(&msg, size);   // 300 does not fit the byte and reads as 44 bytes past the end
        Msg in;
        memset(&in, 0, sizeof(in));
        MSG_InitReadOnly(&in, data, msg.curSize);
        MSG_BeginReading(&in);
        // The first pass leaves a packet queued here, which would make the count 2 in the second.
        listener->voicePacketCount = 0;
        SV_RelayVoice(cl, &in);
        EXPECT_EQ(1, listener->voicePacketCount) << "the good packet before it was relayed";
        EXPECT_EQ(0, listener->voicePackets[0].talker);
        EXPECT_NE(std::string::npos, g_console.find("Received invalid voice packet of size " +
                                                    std::to_string(size & 0xFF) + " from sender\n"))
            << g_console;
    }
    svpeer::SetDvar("sv_voice", "0");
}

TEST_F(SendTest, TheAverageLineComparesSentBytesWithTheBytesBeforeCompression)
{
    Dvar_SetBoolByName("sv_showAverageBPS", true);
    static uint8_t buffer[600];
    for (int frame = 0; frame < 20; ++frame)
    {
        g_console.clear();
        SV_ResetFrameByteTotals();
        Msg msg;
        MSG_Init(&msg, buffer, (int)sizeof(buffer));
        MSG_WriteLong(&msg, frame);
        // The message comes to 4 + 100 * 4 = 404 bytes. Only the frame number differs from one to
        // the next, and it lies in the four raw bytes, so the frames compress alike.
        for (int i = 0; i < 100; ++i)
            MSG_WriteLong(&msg, 0);   // compresses well
        SV_SendMessageToClient(&msg, cl, false);
        // The 2 is the client count by which the per-client figure is divided, though the test
        // sends to one client. The line comes with the twentieth frame and not before.
        SV_ReportAverageBPS(2);
        if (frame < 19)
        {
            EXPECT_EQ(std::string::npos, g_console.find("bpspc(")) << frame;
        }
    }
    const size_t at = g_console.find("bpspc(");
    ASSERT_NE(std::string::npos, at) << g_console;
    float perClient, bps, ubps, cr, acr;
    int peak, upeak;
    ASSERT_EQ(7, sscanf(g_console.c_str() + at, "bpspc(%f) bps(%f) pk(%i) ubps(%f) upk(%i) cr(%f) acr(%f)", &perClient,
                        &bps, &peak, &ubps, &upeak, &cr, &acr));
    EXPECT_EQ(404.0f, ubps) << "each frame's 404 bytes as written";
    EXPECT_EQ(404, upeak);
    EXPECT_LT(bps, ubps);
    EXPECT_NEAR(bps / 2, perClient, 0.5f) << "printed without decimals";
    EXPECT_GT(cr, 50.0f);
    EXPECT_LT(cr, 100.0f);
    EXPECT_FLOAT_EQ(cr, acr);
}
}   // namespace
