// Packet compression: the static code itself (pinned by a checksum of its
// code lengths), the round trip, the raw fall-back and its tie rule, the
// bound on what is written, and the raw-deflate mode on reading.
#include <string.h>

#include <gtest/gtest.h>

#include <vector>

#include "net/net.h"
#include "tests/net/net_test_payloads.h"
#include "tests/support/test_guard.h"
#include "tests/support/test_random.h"

namespace
{
std::vector<uint8_t> Compress(const std::vector<uint8_t> &bytes)
{
    // The destination ends at a no-access page right after 1 + length bytes.
    testguard::GuardedBuffer dest(bytes.size() + 1);
    int length = MSG_CompressPacket((int)bytes.size(), bytes.data(), dest.data);
    EXPECT_LE(length, (int)bytes.size() + 1);
    return std::vector<uint8_t>(dest.data, dest.data + length);
}

std::vector<uint8_t> Decompress(const std::vector<uint8_t> &packet)
{
    testguard::GuardedBuffer source(packet);
    testguard::GuardedBuffer dest(HUFF_MAX_OUTPUT);
    int length = MSG_DecompressPacket((int)packet.size(), source.data, dest.data);
    return std::vector<uint8_t>(dest.data, dest.data + length);
}

TEST(HuffmanTest, TheCodeIsTheOneBothEndsBuild)
{
    uint8_t lengths[HUFF_SYMBOL_COUNT];
    MSG_HuffmanCodeLengths(lengths);
    // A complete prefix code: the lengths fill the code space exactly.
    double space = 0;
    for (uint8_t length : lengths)
    {
        ASSERT_GE(length, 1);
        ASSERT_LE(length, 30);
        space += 1.0 / (double)(1u << length);
    }
    EXPECT_DOUBLE_EQ(space, 1.0);
    EXPECT_LT(lengths[0], lengths[1]) << "zero bytes have the shortest code";
    EXPECT_LE(lengths[0], 3);
    // A change of the weights or of the sort's tie order changes the code,
    // and a peer with the old code would read garbage.
    uint32_t hash = 2166136261u;
    for (uint8_t length : lengths)
        hash = (hash ^ length) * 16777619u;
    EXPECT_EQ(hash, 3645232195u) << "code lengths checksum";
}

TEST(HuffmanTest, PayloadsRoundTrip)
{
    for (int i = 0; i < 60; ++i)
    {
        SCOPED_TRACE(i);
        testrandom::Random rng = testrandom::Stream(20261229, "huffman payload", (uint32_t)i);
        size_t length = rng.Below(i < 30 ? 64 : 3000);
        std::vector<uint8_t> bytes = i % 3 ? netpayload::GameLike(rng, length) : netpayload::RandomBytes(rng, length);
        std::vector<uint8_t> packet = Compress(bytes);
        ASSERT_FALSE(packet.empty());
        std::vector<uint8_t> back = Decompress(packet);
        // Padding bits of the last byte may decode into a few extra bytes,
        // which every message's own end marker leaves unread.
        ASSERT_GE(back.size(), bytes.size());
        EXPECT_LE(back.size(), bytes.size() + 8);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
        if (i % 3 && length > 100)
        {
            EXPECT_EQ(packet[0], HUFF_MODE_STATIC);
        }
    }
}

TEST(HuffmanTest, ModesOfSmallAndIncompressiblePayloads)
{
    EXPECT_EQ(Compress({}), std::vector<uint8_t>{HUFF_MODE_STATIC}) << "empty is the mode byte alone";
    EXPECT_TRUE(Decompress({HUFF_MODE_STATIC}).empty());

    testrandom::Random rng(7);
    std::vector<uint8_t> noise = netpayload::RandomBytes(rng, 900);
    std::vector<uint8_t> packet = Compress(noise);
    ASSERT_EQ(packet.size(), noise.size() + 1);
    EXPECT_EQ(packet[0], HUFF_MODE_RAW);
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), packet.begin() + 1));
    EXPECT_EQ(Decompress(packet), noise);

    // Two bytes whose codes are 16 bits together: a tie keeps the code.
    uint8_t lengths[HUFF_SYMBOL_COUNT];
    MSG_HuffmanCodeLengths(lengths);
    std::vector<uint8_t> tie;
    for (int a = 0; a < 256 && tie.empty(); ++a)
        for (int b = 0; b < 256 && tie.empty(); ++b)
            if (lengths[a] + lengths[b] == 16)
                tie = {(uint8_t)a, (uint8_t)b};
    ASSERT_FALSE(tie.empty());
    packet = Compress(tie);
    EXPECT_EQ(packet.size(), 3u);
    EXPECT_EQ(packet[0], HUFF_MODE_STATIC);
    std::vector<uint8_t> back = Decompress(packet);
    ASSERT_GE(back.size(), 2u);
    EXPECT_EQ(back[0], tie[0]);
    EXPECT_EQ(back[1], tie[1]);
}

TEST(HuffmanTest, DeflateIsReadAndOnlyWholeStreamsCount)
{
    testrandom::Random rng(11);
    std::vector<uint8_t> bytes = netpayload::GameLike(rng, 5000);
    std::vector<uint8_t> stream = netpayload::Deflate(bytes);
    std::vector<uint8_t> packet = {HUFF_MODE_DEFLATE};
    packet.insert(packet.end(), stream.begin(), stream.end());
    EXPECT_EQ(Decompress(packet), bytes);

    std::vector<uint8_t> cut(packet.begin(), packet.end() - 3);
    EXPECT_TRUE(Decompress(cut).empty()) << "a cut stream";

    std::vector<uint8_t> limit(HUFF_MAX_OUTPUT, 0);
    packet = {HUFF_MODE_DEFLATE};
    stream = netpayload::Deflate(limit);
    packet.insert(packet.end(), stream.begin(), stream.end());
    EXPECT_EQ(Decompress(packet).size(), (size_t)HUFF_MAX_OUTPUT) << "exactly the output's room";
    limit.push_back(0);
    packet = {HUFF_MODE_DEFLATE};
    stream = netpayload::Deflate(limit);
    packet.insert(packet.end(), stream.begin(), stream.end());
    EXPECT_TRUE(Decompress(packet).empty()) << "one byte past the output's room";

    EXPECT_TRUE(Decompress({3, 1, 2, 3}).empty()) << "mode 3";
    EXPECT_TRUE(Decompress({0xFF}).empty());
}

TEST(HuffmanTest, DecodingStopsAtTheEndOfTheOutput)
{
    // More zero bytes than the output holds, coded at a few bits each.
    std::vector<uint8_t> zeros(HUFF_MAX_OUTPUT + 5000, 0);
    std::vector<uint8_t> packet = Compress(zeros);
    ASSERT_EQ(packet[0], HUFF_MODE_STATIC);
    EXPECT_EQ(Decompress(packet).size(), (size_t)HUFF_MAX_OUTPUT);
    std::vector<uint8_t> raw(HUFF_MAX_OUTPUT + 10, 0x42);
    raw[0] = HUFF_MODE_RAW;
    EXPECT_EQ(Decompress(raw).size(), (size_t)HUFF_MAX_OUTPUT);
}
}   // namespace
