// Seeded damage of what arrives from the network, shared by the mutation
// tests and the fuzz programs: message bit streams read back by the script
// that wrote them, compressed payloads of every mode, and packet and
// fragment sequences into the channel. Each case returns what was unsound
// about the outcome (empty when nothing), and reads its input from buffers
// fenced by no-access pages, so a read or write past one faults.
#pragma once

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/net.h"
#include "net/net_sockets.h"
#include "tests/net/net_test_payloads.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace netdamage
{
// One damage of bytes: flipped bytes, a cut, inserted or overwritten runs, or
// (now and then) none; tells whether anything changed.
inline bool Damage(testrandom::Random &rng, std::vector<uint8_t> &bytes)
{
    // The copy is needed because a chosen damage can leave the bytes as they were: two flips of
    // one byte may cancel out, a cut may keep the full length, and a fill may write the value
    // already there. Callers hold undamaged data to exact results, so the return value comes from
    // the comparison and not from the case taken.
    const std::vector<uint8_t> before = bytes;
    switch (rng.Below(6))
    {
    case 0:
        break;
    case 1:
        // The XOR value is 1 to 255, never 0, so each single flip changes its byte.
        for (uint32_t n = 1 + rng.Below(4); n && !bytes.empty(); --n)
            bytes[rng.Below((uint32_t)bytes.size())] ^= (uint8_t)(1 + rng.Below(255));
        break;
    case 2:
        // The new length runs from 0 to the full size, so the result may be empty and callers must
        // cope with that.
        bytes.resize(rng.Below((uint32_t)bytes.size() + 1));
        break;
    case 3:
    {
        size_t at = rng.Below((uint32_t)bytes.size() + 1);
        std::vector<uint8_t> run = netpayload::RandomBytes(rng, 1 + rng.Below(16));
        bytes.insert(bytes.begin() + (long)at, run.begin(), run.end());
        break;
    }
    case 4:
        if (!bytes.empty())
        {
            size_t at = rng.Below((uint32_t)bytes.size());
            size_t n = std::min<size_t>(bytes.size() - at, 1 + rng.Below(32));
            uint8_t fill = rng.Below(2) ? 0xFF : (uint8_t)rng.Next();
            memset(bytes.data() + at, fill, n);
        }
        break;
    default:
        if (!bytes.empty())
            bytes[rng.Below((uint32_t)bytes.size())] = rng.Below(2) ? 0 : 0xFF;
        break;
    }
    return bytes != before;
}

// ---------------------------------------------------------------------------
// Message bit streams

enum OpKind
{
    OP_BITS,
    OP_BIT,
    OP_BYTE,
    OP_SHORT,
    OP_LONG,
    OP_INT64,
    OP_STRING,
    OP_BIGSTRING,
    OP_DATA,
    OP_ANGLE,
    OP_KIND_COUNT
};

// One field of the script that MsgCase writes and then reads back. `bits` counts only for OP_BITS
// and `text` only for the strings and raw data; the other kinds use `value`.
struct Op
{
    OpKind kind;
    int bits;
    uint32_t value;
    std::string text;
};

inline std::string RandomText(testrandom::Random &rng, size_t length)
{
    // The alphabet holds the characters that the string readers translate (0x92 and '%') and no
    // zero byte, so c_str() carries the whole text.
    static const char alphabet[] = "abc XYZ019%\x92\n\"\\;";
    std::string s;
    for (size_t i = 0; i < length; ++i)
        s += alphabet[rng.Below(sizeof(alphabet) - 1)];
    return s;
}

// What a reader should return for a written string: 0x92 becomes an apostrophe in both kinds, '%'
// becomes '.' only in big strings. "5%" is thus expected as "5%" from a plain string and as "5."
// from a big one.
inline std::string Translated(const std::string &s, bool big)
{
    std::string out;
    for (char c : s)
        out += (uint8_t)c == 0x92 ? '\'' : (big && c == '%') ? '.' : c;
    return out;
}

// Writes a random script of fields, damages the bytes, then reads them with the same script. Exact
// values are compared only if the bytes are unchanged; the limits on the cursor and on string
// lengths hold for damaged streams too.
inline std::string MsgCase(testrandom::Random &rng)
{
    std::vector<Op> ops;
    // Room for the largest script: 60 fields of at most 39 characters and a terminator come to
    // 2400 bytes, so an overflow while writing is reported as an error.
    std::vector<uint8_t> buffer(4096);
    Msg msg;
    MSG_Init(&msg, buffer.data(), (int)buffer.size());
    for (uint32_t n = 1 + rng.Below(60); n; --n)
    {
        Op op = {(OpKind)rng.Below(OP_KIND_COUNT), 1 + (int)rng.Below(32), rng.Next(), {}};
        switch (op.kind)
        {
        case OP_BITS:
            MSG_WriteBits(&msg, (int)op.value, op.bits);
            break;
        case OP_BIT:
            // The value is cut to the bit that is written, because the reading loop compares with
            // the stored value without a mask.
            op.value &= 1;
            op.value ? MSG_WriteBit1(&msg) : MSG_WriteBit0(&msg);
            break;
        case OP_BYTE:
            MSG_WriteByte(&msg, (int)op.value);
            break;
        case OP_SHORT:
            MSG_WriteShort(&msg, (int)op.value);
            break;
        case OP_LONG:
        case OP_INT64:
            MSG_WriteLong(&msg, (int)op.value);
            // The second half is the complement of the first, so the reader can check both with
            // one XOR and needs no second stored value.
            if (op.kind == OP_INT64)
                MSG_WriteLong(&msg, (int)~op.value);
            break;
        case OP_STRING:
        case OP_BIGSTRING:
            op.text = RandomText(rng, rng.Below(40));
            // A big string may be read back through MSG_ReadStringLine, and the comparison expects
            // the whole text, so no newline may stand in it.
            std::replace(op.text.begin(), op.text.end(), '\n', ' ');
            op.kind == OP_STRING ? MSG_WriteString(&msg, op.text.c_str()) : MSG_WriteBigString(&msg, op.text.c_str());
            break;
        case OP_DATA:
            op.text = RandomText(rng, rng.Below(20));
            MSG_WriteData(&msg, op.text.data(), (int)op.text.size());
            break;
        case OP_ANGLE:
            MSG_WriteAngle16(&msg, (float)(int)(op.value % 720) - 360.0f);
            break;
        default:
            break;
        }
        // Stored after the write, so that the script holds the adjusted value and text and not the
        // first random ones.
        ops.push_back(op);
    }
    if (msg.overflowed)
        return "the good stream overflowed";
    std::vector<uint8_t> bytes(buffer.begin(), buffer.begin() + msg.curSize);
    const bool damaged = Damage(rng, bytes);

    // The received bytes, split in two buffers now and then.
    size_t cut = rng.Below(3) ? bytes.size() : rng.Below((uint32_t)bytes.size() + 1);
    std::vector<uint8_t> head(bytes.begin(), bytes.begin() + (long)cut), tail(bytes.begin() + (long)cut, bytes.end());
    // Both parts are made read-only below, so a reader that writes into its source faults just as
    // one that runs past the end does.
    testguard::GuardedBuffer first(head), second(tail);
    if (!first.ok || !second.ok || !first.MakeReadOnly() || !second.MakeReadOnly())
        return "no fenced buffer";
    Msg in;
    memset(&in, 0, sizeof(in));
    MSG_InitReadOnly(&in, first.data, (int)head.size());
    in.splitData = tail.empty() ? nullptr : second.data;
    in.splitSize = (int)tail.size();
    MSG_BeginReading(&in);
    for (const Op &op : ops)
    {
        const bool textual = op.kind == OP_STRING || op.kind == OP_BIGSTRING || op.kind == OP_DATA;
        // Text fields leave both numbers at 0 and number fields leave both texts empty, so one
        // comparison at the end of the loop serves all kinds.
        uint32_t got = 0, expected = textual ? 0 : op.value;
        std::string text, expectedText;
        switch (op.kind)
        {
        case OP_BITS:
            got = (uint32_t)MSG_ReadBits(&in, op.bits);
            // Shifting a 32-bit value by 32 is undefined, so a full-width field skips the mask.
            // With 5 bits the mask is 31.
            if (op.bits < 32)
                expected &= (1u << op.bits) - 1;
            break;
        case OP_BIT:
            got = (uint32_t)MSG_ReadBit(&in);
            break;
        case OP_BYTE:
            got = (uint32_t)MSG_ReadByte(&in);
            expected &= 0xFF;
            break;
        case OP_SHORT:
            got = (uint32_t)MSG_ReadShort(&in);
            // The short comes back sign-extended: a written 0x8000 is expected as 0xFFFF8000.
            expected = (uint32_t)(int)(int16_t)expected;
            break;
        case OP_LONG:
            got = (uint32_t)MSG_ReadLong(&in);
            break;
        case OP_INT64:
        {
            uint64_t value = (uint64_t)MSG_ReadInt64(&in);
            // The halves are v and ~v, so their XOR is all ones whichever half comes first.
            got = (uint32_t)value ^ (uint32_t)(value >> 32);
            expected = 0xFFFFFFFFu;
            break;
        }
        case OP_STRING:
        {
            char dest[64];
            MSG_ReadString(&in, dest, (int)rng.Below(2) ? 16 : 64);
            text = dest;
            if (text.size() >= 64)
                return "a string longer than its buffer";
            expectedText = Translated(op.text, false);
            // The size given to the reader is not kept, so a result of at most 15 characters is
            // compared as a prefix: a 30-character text that comes back with 15 is checked over
            // its first 15.
            if (expectedText.size() > 15 && text.size() <= 15)
                expectedText.resize(text.size());
            break;
        }
        case OP_BIGSTRING:
        {
            // Both readers must accept the same written string, so one is picked at random. A null
            // here leads to the line reader.
            const char *big = rng.Below(2) ? MSG_ReadBigString(&in) : nullptr;
            char line[MSG_STRING_LINE_SIZE];
            if (!big)
            {
                MSG_ReadStringLine(&in, line);
                big = line;
            }
            text = big;
            if (text.find('%') != std::string::npos)
                return "a big string kept a '%'";
            expectedText = Translated(op.text, true);
            break;
        }
        case OP_DATA:
        {
            char dest[20];
            MSG_ReadData(&in, dest, (int)op.text.size());
            // Raw data has no terminator, so the length comes from the script. It is at most 19,
            // which fits `dest`, and the text is expected without translation.
            text.assign(dest, op.text.size());
            expectedText = op.text;
            break;
        }
        case OP_ANGLE:
            got = (uint32_t)MSG_ReadShort(&in);
            // The angle's value is not compared. The read only moves the cursor on by a short, and
            // a wrong width would show up in the fields that follow.
            expected = got;
            break;
        default:
            break;
        }
        if (in.readCount > (int)bytes.size())
            return "the read cursor ran past the end";
        if (!damaged && (got != expected || text != expectedText))
            return "an undamaged stream read back differently: field " + std::to_string(&op - ops.data()) +
                   " of kind " + std::to_string(op.kind) + " read '" + text + "' for '" + expectedText + "'";
    }
    if (!damaged && in.overflowed)
        return "an undamaged stream overflowed";
    return std::string();
}

// ---------------------------------------------------------------------------
// Compressed payloads

inline std::string PayloadCase(testrandom::Random &rng)
{
    // Three lengths in four stay below 1300; the rest go up to 19999.
    size_t length = rng.Below(rng.Below(4) ? 1300 : 20000);
    std::vector<uint8_t> bytes = rng.Below(3)   ? netpayload::GameLike(rng, length)
                                 : rng.Below(2) ? netpayload::RandomBytes(rng, length)
                                                : std::vector<uint8_t>(length, 0);
    std::vector<uint8_t> packet;
    if (rng.Below(4))
    {
        // The compressor may use one byte more than the input, so the fence stands right behind
        // that byte.
        testguard::GuardedBuffer dest(length + 1);
        int written = MSG_CompressPacket((int)length, bytes.data(), dest.data);
        if (written < 1 || written > (int)length + 1)
            return "the code wrote outside its room";
        packet.assign(dest.data, dest.data + written);
    }
    else
    {
        packet = netpayload::Deflate(bytes);
        // Deflated data made by the test helper has no mode byte yet, and the decompressor picks
        // its method from the first byte.
        packet.insert(packet.begin(), HUFF_MODE_DEFLATE);
    }
    bool damaged = Damage(rng, packet);
    if (rng.Below(20) == 0 && !packet.empty())
    {
        packet[0] = (uint8_t)rng.Below(5);
        // Counted as damage even if the same mode was drawn, which only skips the exact
        // comparison.
        damaged = true;
    }
    testguard::GuardedBuffer source(packet), dest(HUFF_MAX_OUTPUT);
    if (!source.ok || !dest.ok || !source.MakeReadOnly())
        return "no fenced buffer";
    int got = MSG_DecompressPacket((int)packet.size(), source.data, dest.data);
    if (got < 0 || got > HUFF_MAX_OUTPUT)
        return "a decompressed length out of range";
    // An undamaged packet has at least its mode byte, so packet[0] is readable here. The output
    // may be longer than the input was, but must begin with it.
    if (!damaged && packet[0] <= HUFF_MODE_DEFLATE &&
        (got < (int)length || memcmp(dest.data, bytes.data(), length) != 0))
        return "an undamaged payload did not come back";
    return std::string();
}

// ---------------------------------------------------------------------------
// Packets into the channel

// What the channel sends, kept instead of queued.
inline std::vector<std::vector<uint8_t>> &Sent()
{
    // One list takes the packets of both directions, so NetchanCase empties it between the
    // sender's turn and the receiver's.
    static std::vector<std::vector<uint8_t>> sent;
    return sent;
}

struct Capture
{
    Capture()
    {
        Sent().clear();
        NetSocketCalls calls = NET_SystemSocketCalls();
        calls.loopWrite = [](int, int, const uint8_t *data, int length, int)
        { Sent().emplace_back(data, data + length); };
        NET_SetSocketCalls(&calls);
    }
    // Run on every way out of NetchanCase, including its early error returns, so the capturing
    // calls do not stay set for later code.
    ~Capture() { NET_SetSocketCalls(nullptr); }
};

// Sends one message from a server channel, disturbs the packets, feeds them to a client channel
// and returns the client's replies to the server. Exact delivery is demanded only while no packet
// was damaged and no junk added; the buffer limits hold in every case.
inline std::string NetchanCase(testrandom::Random &rng)
{
    Capture capture;
    NetAdr loop = {};
    loop.type = NA_LOOPBACK;
    // The sender: one message, whole or in fragments, maybe acknowledged.
    std::vector<uint8_t> unsent(NETCHAN_MAX_MESSAGE), senderFragments(NETCHAN_MAX_MESSAGE);
    NetChan server;
    Netchan_Setup(NS_SERVER, &server, loop, 0, unsent.data(), NETCHAN_MAX_MESSAGE, senderFragments.data(),
                  NETCHAN_MAX_MESSAGE);
    server.outgoingSequence = 1 + (int)rng.Below(1000);
    const int firstSequence = server.outgoingSequence;
    size_t length = rng.Below(4) ? rng.Below(12000) : rng.Below(NETCHAN_MAX_MESSAGE + 1);
    std::vector<uint8_t> message = netpayload::RandomBytes(rng, length);
    const bool acks = rng.Below(2) != 0;
    Netchan_Transmit(&server, (int)length, message.data(), acks, false);
    for (int guard = 0; server.unsentFragments && guard < 300; ++guard)
    {
        Netchan_TransmitNextFragment(&server);
        // No reply reaches the sender during this loop, so with acknowledgements on it stops once
        // a resend pass begins.
        if (acks && server.resendPass > 0)
            break;
    }
    std::vector<std::vector<uint8_t>> packets = Sent();
    Sent().clear();

    // What arrives: shuffled, repeated, damaged and some junk.
    std::vector<std::vector<uint8_t>> arriving;
    bool anyDamaged = false;
    for (const auto &p : packets)
    {
        for (uint32_t copies = rng.Below(8) ? 1 : 2; copies; --copies)
        {
            std::vector<uint8_t> q = p;
            // The |= does not short-circuit, so later packets still get damaged after the first
            // one was.
            if (rng.Below(4) == 0)
                anyDamaged |= Damage(rng, q);
            arriving.push_back(q);
        }
    }
    for (uint32_t n = rng.Below(3); n; --n)
    {
        std::vector<uint8_t> junk = netpayload::RandomBytes(rng, rng.Below(1300));
        if (junk.size() >= 4 && rng.Below(2))
            junk[3] |= 0x80;
        arriving.push_back(junk);
        anyDamaged = true;
    }
    for (size_t i = arriving.size(); i > 1; --i)
        std::swap(arriving[i - 1], arriving[rng.Below((uint32_t)i)]);

    // The receiver, with its buffers fenced; now and then too small.
    const int fragmentRoom = rng.Below(4) ? NETCHAN_MAX_MESSAGE : (int)rng.Below(20000);
    const int messageRoom = rng.Below(4) ? NETCHAN_MAX_MESSAGE + 16 : (int)rng.Below(20000) + 1300;
    // The room can be 0; the buffer then has one byte while the channel is still told 0.
    testguard::GuardedBuffer fragments((size_t)std::max(fragmentRoom, 1));
    testguard::GuardedBuffer received((size_t)messageRoom);
    std::vector<uint8_t> clientUnsent(16);
    if (!fragments.ok || !received.ok)
        return "no fenced buffer";
    NetChan client;
    Netchan_Setup(NS_CLIENT, &client, loop, 0, clientUnsent.data(), 16, fragments.data, fragmentRoom);
    int delivered = 0;
    for (const auto &p : arriving)
    {
        if ((int)p.size() > messageRoom)
            continue;
        memcpy(received.data, p.data(), p.size());
        Msg msg;
        MSG_Init(&msg, received.data, messageRoom);
        // The message is told the packet's length but keeps the whole room as its capacity, since
        // the finished message is read from this same buffer below.
        msg.curSize = (int)p.size();
        int before = client.incomingSequence;
        if (Netchan_Process(&client, &msg))
        {
            ++delivered;
            int got = msg.curSize - msg.readCount;
            if (client.incomingSequence < before)
                return "the incoming sequence went back";
            if (msg.curSize > messageRoom || got < 0)
                return "a message larger than its buffer";
            if (!anyDamaged && client.incomingSequence == firstSequence &&
                (got != (int)length || memcmp(received.data + msg.readCount, message.data(), length) != 0))
                return "an undamaged message arrived changed";
        }
        if (client.fragmentLength < 0 || client.fragmentLength > fragmentRoom)
            return "reassembly went past its buffer";
    }
    if (!anyDamaged && delivered > 1)
        return "a message was delivered twice";
    // A message of NETCHAN_FRAGMENT_SIZE or more must also fit the reassembly buffer. With 5000
    // bytes, a message room of 5003 is too small, because 5004 are needed.
    bool fits = (int)length + 4 <= messageRoom && ((int)length < NETCHAN_FRAGMENT_SIZE || (int)length <= fragmentRoom);
    if (!anyDamaged && !acks && fits && !delivered)
        return "an undamaged message was lost";

    // The acknowledgements go back, some damaged, into the sender.
    std::vector<std::vector<uint8_t>> acksBack = Sent();
    for (auto &a : acksBack)
    {
        if (rng.Below(3) == 0)
            Damage(rng, a);
        std::vector<uint8_t> copy = a;
        // Damage can cut a reply to nothing. The buffer keeps one byte, while the message below is
        // given the true length of 0.
        copy.resize(std::max<size_t>(copy.size(), 1));
        testguard::GuardedBuffer ackBuffer(copy);
        Msg msg;
        MSG_Init(&msg, ackBuffer.data, (int)a.size());
        msg.curSize = (int)a.size();
        Netchan_Process(&server, &msg);
    }
    for (int guard = 0; server.unsentFragments && guard < 300; ++guard)
        Netchan_TransmitNextFragment(&server);
    return std::string();
}
}   // namespace netdamage
