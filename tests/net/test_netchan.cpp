// The network channel: what goes out whole and what in fragments, the
// acknowledged resends, the sequence rules, the checks every fragment passes
// before any of it is kept, and whole messages through a lossy layer on the
// loopback queues and on UDP over 127.0.0.1.
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net.h"
#include "net/net_chan_local.h"
#include "net/net_sockets.h"
#include "tests/net/net_test_env.h"
#include "tests/net/net_test_payloads.h"
#include "tests/support/test_errors.h"

namespace
{
// The two ends of one connection, both set up with qport 77, each with two message buffers of its
// own. The channels are given raw pointers into these vectors, so a copy of this struct would
// share the first one's buffers, and a resize after set-up would leave a channel pointing at freed
// memory.
struct Ends
{
    std::vector<uint8_t> buffers[4];
    NetChan server, client;
    explicit Ends(NetAdr serverSees = nettest::Loopback(0), NetAdr clientSees = nettest::Loopback())
    {
        for (auto &b : buffers)
            b.resize(NETCHAN_MAX_MESSAGE);
        Netchan_Setup(NS_SERVER, &server, serverSees, 77, buffers[0].data(), NETCHAN_MAX_MESSAGE, buffers[1].data(),
                      NETCHAN_MAX_MESSAGE);
        Netchan_Setup(NS_CLIENT, &client, clientSees, 77, buffers[2].data(), NETCHAN_MAX_MESSAGE, buffers[3].data(),
                      NETCHAN_MAX_MESSAGE);
    }
};

// Takes every loopback packet instead of queueing it.
struct Recorder
{
    // The write hook is a lambda that captures nothing, so it cannot reach a Recorder object; the
    // list is static instead. Only one Recorder at a time makes sense, and a new one empties the
    // list for its test. Packets of both ends land in the same list, in the order they were
    // written.
    static std::vector<std::vector<uint8_t>> &Packets()
    {
        static std::vector<std::vector<uint8_t>> packets;
        return packets;
    }
    Recorder()
    {
        Packets().clear();
        // Starts from the system's calls and replaces only the loopback write, so the other
        // entries stay usable.
        NetSocketCalls calls = NET_SystemSocketCalls();
        calls.loopWrite = [](int, int, const uint8_t *data, int length, int)
        { Packets().emplace_back(data, data + length); };
        NET_SetSocketCalls(&calls);
    }
    ~Recorder() { NET_SetSocketCalls(nullptr); }
};

// Reads a little-endian word: the bytes 01 00 00 80 give 0x80000001. The top byte is widened to
// unsigned first, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Word(const std::vector<uint8_t> &p, int at = 0)
{
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | ((uint32_t)p[at + 3] << 24);
}

int Short(const std::vector<uint8_t> &p, int at)
{
    return p[at] | (p[at + 1] << 8);
}

// A fragment as the server side sends it.
std::vector<uint8_t> Fragment(uint32_t sequence, int index, int last, int size, int length, int dataBytes, uint8_t fill,
                              bool acks = false)
{
    // The sequence number shares its word with flags: bit 31 marks a fragment, bit 30 asks for
    // acknowledgements. Sequence 1 with acks becomes 0xC0000001.
    uint32_t word = sequence | 0x80000000u | (acks ? 0x40000000u : 0);
    // The ten header bytes: the word, the fragment's index, the last index, the fragment size and
    // the length of this piece, the last two as little-endian shorts. 1164 is written as 8C 04.
    std::vector<uint8_t> p = {(uint8_t)word,   (uint8_t)(word >> 8),  (uint8_t)(word >> 16), (uint8_t)(word >> 24),
                              (uint8_t)index,  (uint8_t)last,         (uint8_t)size,         (uint8_t)(size >> 8),
                              (uint8_t)length, (uint8_t)(length >> 8)};
    // The number of data bytes is separate from the length in the header, so a test can claim 500
    // bytes and supply 400, or pass 0 and append real data itself.
    p.insert(p.end(), (size_t)dataBytes, fill);
    return p;
}

struct Processed
{
    bool ready;
    std::vector<uint8_t> message;   // from the reading position on
};

// Feeds one packet to a channel as if it had just been received into the message. A completed
// message is found in that same buffer, which is why the buffer has room for the longest message
// and not just for a packet. It is shared by all calls, so the result is copied out before
// returning.
Processed Process(NetChan *chan, const std::vector<uint8_t> &packet)
{
    static std::vector<uint8_t> buffer(NETCHAN_MAX_MESSAGE + 16);
    memcpy(buffer.data(), packet.data(), packet.size());
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    msg.curSize = (int)packet.size();
    Processed p = {Netchan_Process(chan, &msg), {}};
    if (p.ready)
        p.message.assign(buffer.begin() + msg.readCount, buffer.begin() + msg.curSize);
    return p;
}

// Repeatable bytes for a seed. Random data shows a fragment put in the wrong place, which a single
// fill value would hide.
std::vector<uint8_t> Pattern(size_t length, uint32_t seed = 5)
{
    testrandom::Random rng(seed);
    return netpayload::RandomBytes(rng, length);
}

// Covers both sides of the limit: 1163 bytes still go whole, while 1164 already go as one full
// fragment, with no empty fragment after it.
TEST(NetchanTest, WholeMessagesAndFragments)
{
    struct Case
    {
        int length;
        bool acks;
        std::vector<int> fragments;   // lengths sent; empty: one whole packet
    } cases[] = {
        {1163, false, {}},
        {1164, false, {1164}},
        {3000, false, {1164, 1164, 672}},
        {NETCHAN_MAX_MESSAGE, false, {}},
    };
    // The longest message, 131072 bytes, is 112 full fragments (130368 bytes) and a last one of
    // 704, so 113 packets with the last index 112.
    cases[3].fragments.assign(112, 1164);
    cases[3].fragments.push_back(NETCHAN_MAX_MESSAGE - 112 * 1164);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.length);
        nettest::Reset();
        Ends ends;
        Recorder recorder;
        std::vector<uint8_t> data = Pattern((size_t)c.length);
        ASSERT_TRUE(Netchan_Transmit(&ends.server, c.length, data.data(), c.acks, false));
        // Netchan_Transmit has already sent the first fragment; each call here sends one more.
        // Without acknowledgements the flag drops once the last one is out.
        while (ends.server.unsentFragments)
            Netchan_TransmitNextFragment(&ends.server);
        EXPECT_EQ(ends.server.outgoingSequence, 2) << "the message counts as sent";
        auto &packets = Recorder::Packets();
        if (c.fragments.empty())
        {
            ASSERT_EQ(packets.size(), 1u);
            EXPECT_EQ(Word(packets[0]), 1u);
            // A whole packet from the server is the four-byte sequence word and the data; no qport
            // is in it. A fragment has ten bytes of header instead.
            EXPECT_EQ(packets[0].size(), (size_t)c.length + 4);
            EXPECT_EQ(Process(&ends.client, packets[0]).message, data);
            continue;
        }
        ASSERT_EQ(packets.size(), c.fragments.size());
        Processed last = {};
        for (size_t i = 0; i < packets.size(); ++i)
        {
            const std::vector<uint8_t> &p = packets[i];
            // All fragments of a message carry the same sequence number, 1 here, and are told
            // apart by the index in byte 4.
            EXPECT_EQ(Word(p), 0x80000001u);
            EXPECT_EQ(p[4], i);
            EXPECT_EQ(p[5], c.fragments.size() - 1) << "the last index";
            EXPECT_EQ(Short(p, 6), 1164);
            EXPECT_EQ(Short(p, 8), c.fragments[i]);
            EXPECT_EQ(p.size(), (size_t)c.fragments[i] + 10);
            last = Process(&ends.client, p);
            // Only the packet that completes the set reports a message; those before it are stored
            // and answer false.
            EXPECT_EQ(last.ready, i + 1 == packets.size());
        }
        EXPECT_EQ(last.message, data);
        EXPECT_EQ(ends.client.incomingSequence, 1);
    }
}

// Follows one message of three fragments through a loss: fragment 1 is held back, the client's
// mask tells the server which one is missing, and only that one is sent again. The recorder stands
// between the ends, so each packet moves only when the test hands it over.
TEST(NetchanTest, AcknowledgedFragmentsWaitForEveryAcknowledgement)
{
    nettest::Reset();
    Ends ends;
    Recorder recorder;
    std::vector<uint8_t> data = Pattern(3000);
    auto &packets = Recorder::Packets();
    ASSERT_TRUE(Netchan_Transmit(&ends.server, 3000, data.data(), true, false));
    Netchan_TransmitNextFragment(&ends.server);
    Netchan_TransmitNextFragment(&ends.server);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(Word(packets[0]), 0xC0000001u) << "acknowledgements wanted";
    Netchan_TransmitNextFragment(&ends.server);   // nothing left this pass
    EXPECT_EQ(packets.size(), 3u);
    EXPECT_EQ(ends.server.unsentFragments, 1) << "unsent until acknowledged";

    // The client gets fragments 0 and 2 and acknowledges each with its mask.
    std::vector<uint8_t> f0 = packets[0], f1 = packets[1], f2 = packets[2];
    // From here the list collects the client's acknowledgements, so the server's fragments were
    // copied out first.
    packets.clear();
    EXPECT_FALSE(Process(&ends.client, f0).ready);
    EXPECT_FALSE(Process(&ends.client, f2).ready);
    ASSERT_EQ(packets.size(), 2u);
    // Masks add up, so the second acknowledgement also covers fragment 0. The first one is never
    // given to the server, as if it had been lost, and that does no harm.
    std::vector<uint8_t> ack = packets[1];
    // Bit 31 together with bit 29 marks an acknowledgement; the low bits name the message it
    // belongs to.
    EXPECT_EQ(Word(ack), 0xA0000001u);
    EXPECT_EQ(Short(ack, 4), 77) << "the client's qport";
    // The received mask starts at byte 12 and is four words long, one bit for each fragment index:
    // 0x5 is bits 0 and 2.
    EXPECT_EQ(Word(ack, 12), 0x5u) << "fragments 0 and 2 received";
    packets.clear();
    EXPECT_FALSE(Process(&ends.server, ack).ready);
    EXPECT_EQ(Netchan_NextFragmentLength(&ends.server), 1164);
    Netchan_TransmitNextFragment(&ends.server);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], f1) << "only the missing one is sent again";
    Netchan_TransmitNextFragment(&ends.server);
    EXPECT_EQ(packets.size(), 1u);
    packets.clear();
    Processed whole = Process(&ends.client, f1);
    ASSERT_TRUE(whole.ready);
    EXPECT_EQ(whole.message, data);
    ASSERT_EQ(packets.size(), 1u);
    Process(&ends.server, packets[0]);
    // With every fragment acknowledged there is nothing left to send, yet the message is closed
    // only by the next call to Netchan_TransmitNextFragment, which clears the flag and moves the
    // sequence on to 2.
    EXPECT_EQ(Netchan_NextFragmentLength(&ends.server), 0);
    Netchan_TransmitNextFragment(&ends.server);
    EXPECT_EQ(ends.server.unsentFragments, 0);
    EXPECT_EQ(ends.server.outgoingSequence, 2);

    // A repeat of the completed message is acknowledged whole.
    packets.clear();
    // The sender may have missed the final acknowledgement and still be resending. The client
    // answers with all 128 bits set, although the message had three fragments, so that the sender
    // can finish.
    EXPECT_FALSE(Process(&ends.client, f2).ready);
    ASSERT_EQ(packets.size(), 1u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Word(packets[0], 12 + 4 * k), 0xFFFFFFFFu);
}

TEST(NetchanTest, RepeatsAndLatePacketsAreDropped)
{
    nettest::Reset();
    Ends ends;
    Recorder recorder;
    // The first packet may skip ahead: 5 is taken on a fresh channel. After that, 5 and anything
    // below it is refused.
    std::vector<uint8_t> five = {5, 0, 0, 0, 'a'};
    std::vector<uint8_t> four = {4, 0, 0, 0, 'b'};
    EXPECT_TRUE(Process(&ends.client, five).ready);
    EXPECT_FALSE(Process(&ends.client, five).ready) << "a repeat";
    EXPECT_FALSE(Process(&ends.client, four).ready) << "late";
    nettest::SetDvar("showdrop", "1");
    std::string out = nettest::Console([&] { Process(&ends.client, four); });
    EXPECT_NE(out.find("Out of order packet 4 at 5"), std::string::npos) << out;
    EXPECT_FALSE(Process(&ends.client, Fragment(5, 0, 0, 1164, 10, 10, 1)).ready) << "a repeat fragment without acks";
    // Index and last index are equal here, so the index is not past the last; but the mask has
    // only 128 bits, and 200 lies outside it.
    EXPECT_FALSE(Process(&ends.client, Fragment(9, 200, 200, 1164, 1164, 1164, 1)).ready) << "index 200";
    // The refused fragment did not use up sequence 9: a good message with that number is still
    // accepted.
    EXPECT_TRUE(Process(&ends.client, Fragment(9, 0, 0, 1164, 10, 10, 1)).ready);
}

TEST(NetchanTest, BadFragmentsAreDroppedWithTheReason)
{
    // Each bad fragment breaks one rule. The arguments after the sequence are index, last index,
    // size, length and real data bytes, so 500, 400 is a header that promises more than the packet
    // holds. The last two cases need a partly received message to conflict with.
    struct Case
    {
        const char *name;
        std::vector<std::vector<uint8_t>> before;   // accepted fragments first
        std::vector<uint8_t> bad;
        const char *reason;
    } cases[] = {
        {"size other than 1164", {}, Fragment(3, 0, 1, 1000, 1000, 1000, 1), "size is not 1164"},
        {"length above 1164", {}, Fragment(3, 1, 1, 1164, 1165, 1165, 1), "length does not match"},
        {"length unlike the data", {}, Fragment(3, 1, 1, 1164, 500, 400, 1), "length does not match"},
        {"index above the last", {}, Fragment(3, 2, 1, 1164, 10, 10, 1), "index past the last"},
        {"short fragment not the last", {}, Fragment(3, 0, 2, 1164, 100, 100, 1), "short fragment"},
        {"last index changes",
         {Fragment(3, 0, 2, 1164, 1164, 1164, 1)},
         Fragment(3, 1, 1, 1164, 9, 9, 2),
         "last index changed"},
        {"older message",
         {Fragment(4, 0, 1, 1164, 1164, 1164, 1)},
         Fragment(3, 1, 1, 1164, 9, 9, 2),
         "older than the message"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        nettest::Reset();
        nettest::SetDvar("showdrop", "1");
        Ends ends;
        for (const auto &p : c.before)
            ASSERT_FALSE(Process(&ends.client, p).ready);
        // The first mask word covers indexes 0 to 31, enough for these cases. It and the length
        // are noted before the bad packet and must be the same after it, or a later good fragment
        // would complete a spoiled message.
        uint32_t mask = ends.client.fragmentMask[0];
        int length = ends.client.fragmentLength;
        std::string out = nettest::Console([&] { EXPECT_FALSE(Process(&ends.client, c.bad).ready); });
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        EXPECT_EQ(ends.client.fragmentMask[0], mask) << "nothing of it kept";
        EXPECT_EQ(ends.client.fragmentLength, length);
    }
    // The message the bad ones would have spoiled still arrives whole.
    nettest::Reset();
    // The last fragment arrives first, then a fragment 0 of only 30 bytes, which is refused
    // without marking index 0 as received. The full fragment 0 can therefore still fill the gap,
    // giving 1164 ones and 20 twos.
    Ends ends;
    EXPECT_FALSE(Process(&ends.client, Fragment(3, 1, 1, 1164, 20, 20, 2)).ready);
    EXPECT_FALSE(Process(&ends.client, Fragment(3, 0, 1, 1164, 30, 30, 9)).ready);
    Processed whole = Process(&ends.client, Fragment(3, 0, 1, 1164, 1164, 1164, 1));
    ASSERT_TRUE(whole.ready);
    std::vector<uint8_t> expected(1164, 1);
    expected.insert(expected.end(), 20, 2);
    EXPECT_EQ(whole.message, expected);
}

// Netchan_ProcessPacket of a packet that lies elsewhere (as a loopback entry
// handed out in place does), into a message over another buffer.
Processed ProcessInPlace(NetChan *chan, const std::vector<uint8_t> &packet)
{
    static std::vector<uint8_t> buffer(NETCHAN_MAX_MESSAGE + 16);
    const std::vector<uint8_t> before = packet;
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    // The message starts out empty: the packet's bytes and length are passed separately, and the
    // channel puts what is to be read into the message's own buffer.
    Processed p = {Netchan_ProcessPacket(chan, packet.data(), (int)packet.size(), &msg), {}};
    if (p.ready)
        p.message.assign(buffer.begin() + msg.readCount, buffer.begin() + msg.curSize);
    EXPECT_EQ(packet, before) << "the packet is only read";
    return p;
}

// A packet read where it lies gives what the same packet received into the
// message gives: the answer, the message from its reading position on, and
// the channel's state after it, through whole messages, drops, fragments
// (bad ones among them) and acknowledgements.
TEST(NetchanTest, PacketsReadInPlaceActAsPacketsReadIntoTheMessage)
{
    std::vector<uint8_t> data = Pattern(3000);
    // Cuts the 3000 bytes into real fragments of message 2: Fragment supplies just the header and
    // the matching slice is appended. Index 2 starts at byte 2328 and has the remaining 672.
    auto piece = [&](int index, int length, bool acks)
    {
        std::vector<uint8_t> p = Fragment(2, index, 2, 1164, length, 0, 0, acks);
        p.insert(p.end(), data.begin() + index * 1164, data.begin() + index * 1164 + length);
        return p;
    };
    // The server's packets have the qport, 77 as a short, after the sequence word. The packets cut
    // short end inside the sequence word, or inside the fragment header after the flag has
    // announced one.
    struct Case
    {
        const char *name;
        bool serverSide;   // the packets come to the server end (they carry a qport)
        std::vector<std::vector<uint8_t>> packets;
    } cases[] = {
        {"whole, repeated and late", false, {{5, 0, 0, 0, 'a'}, {5, 0, 0, 0, 'a'}, {4, 0, 0, 0, 'b'}, {6, 0, 0, 0}}},
        {"to the server", true, {{5, 0, 0, 0, 77, 0, 'a', 'b'}, {1, 0}}},
        {"fragments out of order", false, {piece(2, 672, false), piece(0, 1164, false), piece(1, 1164, false)}},
        {"bad fragments among good ones",
         false,
         {Fragment(3, 1, 1, 1164, 20, 20, 2), Fragment(3, 0, 1, 1000, 1000, 1000, 1),
          Fragment(3, 1, 1, 1164, 500, 400, 1), Fragment(3, 0, 1, 1164, 30, 30, 9),
          Fragment(3, 0, 1, 1164, 1164, 1164, 1), Fragment(3, 1, 1, 1164, 9, 9, 2)}},
        {"acknowledged, with a repeat of the whole",
         false,
         {piece(0, 1164, true), piece(0, 1164, true), piece(2, 672, true), piece(1, 1164, true), piece(1, 1164, true)}},
        {"cut short", false, {{1, 0}, {0x02, 0, 0, 0x80, 0}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        nettest::Reset();
        // Two separate pairs get the same packets, one by each way of reading. They are kept for
        // the whole case, so a difference in state left by one packet also shows on the packets
        // after it.
        Ends copied, inPlace;
        Recorder recorder;
        NetChan *a = c.serverSide ? &copied.server : &copied.client;
        NetChan *b = c.serverSide ? &inPlace.server : &inPlace.client;
        for (size_t i = 0; i < c.packets.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Cleared before each of the two runs, so that the acknowledgements of one are not
            // counted for the other.
            Recorder::Packets().clear();
            Processed x = Process(a, c.packets[i]);
            std::vector<std::vector<uint8_t>> acksOfCopied = Recorder::Packets();
            Recorder::Packets().clear();
            Processed y = ProcessInPlace(b, c.packets[i]);
            EXPECT_EQ(x.ready, y.ready);
            EXPECT_EQ(x.message, y.message);
            EXPECT_EQ(acksOfCopied, Recorder::Packets()) << "the same acknowledgements";
            EXPECT_EQ(a->incomingSequence, b->incomingSequence);
            EXPECT_EQ(a->fragmentSequence, b->fragmentSequence);
            EXPECT_EQ(a->fragmentLength, b->fragmentLength);
            EXPECT_EQ(0, memcmp(a->fragmentMask, b->fragmentMask, sizeof(a->fragmentMask)));
        }
    }
}

// The queue hands its packets out in place, in order, the oldest lost when
// the writer is more than 16 ahead; a long message read that way (with and
// without acknowledgements, which go back the same way) arrives whole, and
// the sender may reuse its buffer at once: the channel and the queue keep
// copies.
TEST(NetchanTest, ALongMessageThroughTheQueuesReadInPlace)
{
    nettest::Reset();
    // One packet more than the queue holds: number 0 is overwritten, so reading begins with 1 and
    // ends after 16.
    for (int i = 0; i < 17; ++i)
    {
        uint8_t packet[8] = {(uint8_t)i, 0, 0, 0, 1, 2, 3, (uint8_t)(i * 3)};
        ASSERT_TRUE(NET_SendLoopPacket(NS_SERVER, 8, packet, nettest::Loopback(0)));
    }
    NetAdr from;
    int length = -1;
    for (int i = 1; i < 17; ++i)
    {
        const uint8_t *packet = NET_TakeLoopPacket(NS_CLIENT, &from, &length);
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(length, 8);
        EXPECT_EQ(packet[0], i);
        EXPECT_EQ(packet[7], (uint8_t)(i * 3));
        EXPECT_EQ(from.type, NA_LOOPBACK);
    }
    EXPECT_EQ(NET_TakeLoopPacket(NS_CLIENT, &from, &length), nullptr);

    for (int acks = 0; acks < 2; ++acks)
    {
        SCOPED_TRACE(acks);
        nettest::Reset();
        Ends ends;
        std::vector<uint8_t> data = Pattern(100000, 9), sent = data;
        ASSERT_TRUE(Netchan_Transmit(&ends.server, (int)sent.size(), sent.data(), acks != 0, false));
        // Overwrites the caller's buffer while most of the message is still unsent. If later
        // fragments were read from it, the client would receive 0xEE bytes.
        std::fill(sent.begin(), sent.end(), 0xEE);
        static std::vector<uint8_t> buffer(NETCHAN_MAX_MESSAGE + 16);
        std::vector<std::vector<uint8_t>> delivered;
        // 100000 bytes are 86 fragments, one sent per round, so 1000 rounds are ample and only
        // stop a transfer that got stuck. Emptying both queues every round keeps the writer from
        // running more than 16 packets ahead.
        for (int round = 0; round < 1000 && ends.server.unsentFragments; ++round)
        {
            for (int side = 0; side < 2; ++side)
            {
                NetChan *chan = side == NS_CLIENT ? &ends.client : &ends.server;
                // The packet lies in the queue's own entry, so it is processed before the next one
                // is taken.
                while (const uint8_t *packet = NET_TakeLoopPacket(side, &from, &length))
                {
                    Msg msg;
                    MSG_Init(&msg, buffer.data(), (int)buffer.size());
                    if (Netchan_ProcessPacket(chan, packet, length, &msg))
                        delivered.emplace_back(buffer.begin() + msg.readCount, buffer.begin() + msg.curSize);
                }
            }
            Netchan_TransmitNextFragment(&ends.server);
        }
        // Without acknowledgements the flag drops as soon as the last fragment is sent, and the
        // loop above ends before the client has read it. This picks it up.
        while (const uint8_t *packet = NET_TakeLoopPacket(NS_CLIENT, &from, &length))
        {
            Msg msg;
            MSG_Init(&msg, buffer.data(), (int)buffer.size());
            if (Netchan_ProcessPacket(&ends.client, packet, length, &msg))
                delivered.emplace_back(buffer.begin() + msg.readCount, buffer.begin() + msg.curSize);
        }
        EXPECT_EQ(ends.server.unsentFragments, 0);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0], data);
    }
}

TEST(NetchanTest, LimitsOfMessagesAndReliableCommands)
{
    nettest::Reset();
    Ends ends;
    std::vector<uint8_t> data(NETCHAN_MAX_MESSAGE + 1);
    testerrors::Raised raised =
        testerrors::RaiseOf([&] { Netchan_Transmit(&ends.server, (int)data.size(), data.data(), false, false); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("Netchan_Transmit: length = 131073"), std::string::npos) << raised.message;

    // The slot holds 512 bytes with the terminator, so 600 characters are cut to 511.
    char slot[NETCHAN_RELIABLE_COMMAND_SIZE];
    std::string text(600, 'c');
    std::string out = nettest::Console([&] { Netchan_CopyReliableCommand(text.c_str(), slot); });
    EXPECT_EQ(std::string(slot), std::string(511, 'c'));
    EXPECT_NE(out.find("WARNING: Reliable command is too long (600/512)"), std::string::npos) << out;
    // Characters are replaced while copying: the percent sign becomes a dot and byte 0x92 a plain
    // apostrophe.
    Netchan_CopyReliableCommand("print \"100%\x92\"", slot);
    EXPECT_STREQ(slot, "print \"100.'\"");
    out = nettest::Console([&] { Netchan_CopyReliableCommand("", slot); });
    EXPECT_NE(out.find("WARNING: Empty reliable command"), std::string::npos);
}

// Sends one message from the server end to the client end through the lossy
// layer until it is delivered or the sender is done; what arrived.
struct LossyRun
{
    bool udp;
    std::vector<std::vector<uint8_t>> delivered;

    // Hands over what has arrived. The queues are read until empty, but a datagram may take a
    // moment, so on UDP each released packet gets one wait and one read; socketPackets is used
    // only there.
    void Pump(Ends &ends, int socketPackets)
    {
        static std::vector<uint8_t> buffer(NETCHAN_MAX_MESSAGE + 16);
        Msg msg;
        NetAdr from;
        auto handle = [&](NetChan *chan)
        {
            if (Netchan_Process(chan, &msg) && chan == &ends.client)
                delivered.emplace_back(buffer.begin() + msg.readCount, buffer.begin() + msg.curSize);
        };
        if (udp)
        {
            for (int i = 0; i < socketPackets; ++i)
            {
                MSG_Init(&msg, buffer.data(), (int)buffer.size());
                nettest::WaitForDatagram();
                if (!NET_GetPacket(&from, &msg))
                    continue;
                // On UDP both ends share one socket, so the address cannot tell whose packet it
                // is. The top byte of the sequence word does: 0xA0 is an acknowledgement for the
                // server, while 0xC0, a fragment wanting one, lacks bit 29 and goes to the client.
                bool ack = msg.curSize >= 4 && (buffer[3] & 0xA0) == 0xA0;
                handle(ack ? &ends.server : &ends.client);
            }
            return;
        }
        for (int side = 0; side < 2; ++side)
        {
            for (;;)
            {
                MSG_Init(&msg, buffer.data(), (int)buffer.size());
                if (!NET_GetLoopPacket(side, &from, &msg))
                    break;
                handle(side == NS_CLIENT ? &ends.client : &ends.server);
            }
        }
    }

    void Send(uint32_t seed, const std::vector<uint8_t> &data, bool acks)
    {
        NetAdr serverSees = udp ? nettest::OwnSocket() : nettest::Loopback(0);
        NetAdr clientSees = udp ? nettest::OwnSocket() : nettest::Loopback();
        Ends ends(serverSees, clientSees);
        nettest::LossyLayer lossy(seed, 10, 10);
        // A router flag on a socket address must not keep the packets away.
        Netchan_Transmit(&ends.server, (int)data.size(), data.data(), acks, true);
        for (int round = 0; round < 20000 && delivered.empty(); ++round)
        {
            // Noted before the transmit call, which may clear the flag: the round that finishes
            // sending still counts as a sending round, and the next one lets everything go.
            bool sending = ends.server.unsentFragments != 0;
            if (sending)
                Netchan_TransmitNextFragment(&ends.server);
            // While fragments are going out the layer may keep some back, which reorders them.
            // Once sending is over all are released, otherwise the loop could not reach its end
            // with packets still held.
            int released = sending ? lossy.MaybeRelease() : lossy.Release();
            Pump(ends, released);
            if (!sending && lossy.held.empty() && !ends.server.unsentFragments)
                break;
        }
        // A packet can still be held when the message is delivered. Handing it over now checks
        // that a late or repeated one does not deliver the message a second time.
        int released = lossy.Release();
        Pump(ends, released);
    }
};

void LossyMessages(bool udp)
{
    const int lengths[] = {10, 1163, 1164, 5000, 100000};
    int whole = 0, lost = 0;
    for (int acks = 0; acks < 2; ++acks)
    {
        for (int length : lengths)
        {
            for (uint32_t seed = 1; seed <= 4; ++seed)
            {
                SCOPED_TRACE(testing::Message() << "length " << length << " acks " << acks << " seed " << seed);
                if (acks && length < NETCHAN_FRAGMENT_SIZE)
                    continue;   // whole messages are never acknowledged
                nettest::Reset(udp);
                ASSERT_TRUE(!udp || NET_IsIPOpen());
                std::vector<uint8_t> data = Pattern((size_t)length, seed);
                LossyRun run = {udp, {}};
                // Seed and length together give every run its own stream, 6164 for seed 5 and
                // length 1164 being the pattern of the key. Acks are not part of it, so both
                // passes start the layer from the same number.
                run.Send(testrandom::Stream(20261229, udp ? "lossy udp" : "lossy loop", seed * 1000 + length).Next(),
                         data, acks != 0);
                ASSERT_LE(run.delivered.size(), 1u);
                if (acks)
                {
                    ASSERT_EQ(run.delivered.size(), 1u) << "acknowledged messages always arrive";
                }
                if (!run.delivered.empty())
                {
                    EXPECT_EQ(run.delivered[0], data);
                    ++whole;
                }
                else
                {
                    ++lost;
                }
            }
        }
    }
    // Both outcomes must occur over all runs. Without the count of lost messages the test would
    // also pass with a layer that drops nothing.
    EXPECT_GT(whole, 0);
    EXPECT_GT(lost, 0) << "the layer drops enough to lose some unacknowledged messages";
    NET_CloseSockets();
}

TEST(NetchanLossyTest, MessagesArriveWholeOrNotAtAllThroughTheQueues)
{
    LossyMessages(false);
}

TEST(NetchanLossyTest, MessagesArriveWholeOrNotAtAllOverUdp)
{
    LossyMessages(true);
}
}   // namespace

namespace
{
// The clock of the profile test. The time source is a lambda without captures, so the time has to
// live outside the test.
unsigned g_now;

TEST(NetProfileTest, PacketsAreRecordedOnTheEngineClock)
{
    nettest::Reset();
    g_now = 7000;
    Sys_SetTimeSource([] { return g_now; });
    Ends ends;
    Recorder recorder;
    std::vector<uint8_t> data = Pattern(3000);
    std::string out = nettest::Console(
        [&]
        {
            nettest::SetDvar("net_profile", "1");
            Netchan_Transmit(&ends.server, 10, data.data(), false, false);
        });
    EXPECT_NE(out.find("Net Profiling turned on: client1"), std::string::npos) << "no server runs: " << out;
    g_now += 250;
    // Only the first fragment goes out, since nothing asks for the next one. It is the newest
    // entry in the profile, after the 10-byte message.
    Netchan_Transmit(&ends.server, 3000, data.data(), false, false);
    const NetProfileStream &sent = ends.server.prof.send;
    // The entry before the current one in a ring. Adding the count less one steps back without
    // going negative: from index 0 it gives the last index.
    const NetProfilePacket &whole =
        sent.packets[(sent.currentPacket + NETPROF_PACKET_COUNT - 1) % NETPROF_PACKET_COUNT];
    const NetProfilePacket &fragment = sent.packets[sent.currentPacket];
    // 10 bytes of data and the four-byte header; the fragment below is 1164 and its ten.
    EXPECT_EQ(whole.size, 14);
    EXPECT_EQ(whole.fragment, 0);
    EXPECT_EQ(fragment.size, 1174);
    EXPECT_EQ(fragment.fragment, 1);
    EXPECT_EQ(fragment.time - whole.time, 250) << "times come from the engine clock";
    g_now += 40;
    Process(&ends.client, Recorder::Packets()[0]);
    const NetProfilePacket &in = ends.client.prof.receive.packets[ends.client.prof.receive.currentPacket];
    // 250 up to the fragment and 40 more: both ends take their times from the same clock. The
    // entry is read through a reference into the ring, so this has to come before the profile is
    // cleared.
    EXPECT_EQ(in.time - whole.time, 290);
    EXPECT_EQ(in.size, 14);
    out = nettest::Console(
        [&]
        {
            nettest::SetDvar("net_profile", "0");
            Netchan_Transmit(&ends.server, 10, data.data(), false, false);
        });
    EXPECT_NE(out.find("Net Profiling turned off"), std::string::npos) << out;
    EXPECT_EQ(ends.server.prof.send.packets[0].size, 0) << "the profile is cleared";
    // The test's clock stands still between its own steps, so it must not stay installed for the
    // tests that follow.
    Sys_SetTimeSource(nullptr);
}
}   // namespace
