// CRC-32 and MD4.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "core/core.h"

namespace
{

// Returns the digest as 32 lowercase digits, high nibble of each byte first, so results compare
// directly with the expected strings.
std::string Hex(const uint8_t digest[16])
{
    // Two digits for each of 16 bytes plus the terminator. Each snprintf ends its pair with a null
    // that the next pair overwrites; the last one lands in text[32].
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// Sets MD4's standard initial chaining values and a zero bit count by hand. This must come before
// the first Md4_Update, which continues from whatever state and count it finds.
void Md4Start(Md4Context &ctx)
{
    memset(&ctx, 0xcc, sizeof(ctx)); // the buffer's content must not matter
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.count[0] = 0;
    ctx.count[1] = 0;
}

// Digests the text in pieces of at most chunk bytes. chunk must not be 0, or pos would never
// advance. Empty text skips the loop, so Md4_Final runs on a freshly started context.
std::string Md4Of(const std::string &text, size_t chunk)
{
    Md4Context ctx;
    Md4Start(ctx);
    for (size_t pos = 0; pos < text.size(); pos += chunk)
    {
        // The last piece may be shorter: 80 characters in chunks of 63 go in as 63 and then 17.
        const size_t n = text.size() - pos < chunk ? text.size() - pos : chunk;
        Md4_Update(&ctx, text.data() + pos, (unsigned)n);
    }
    uint8_t digest[16];
    Md4_Final(&ctx, digest);
    return Hex(digest);
}

// 80 bytes are one full 64-byte block plus 16 left over, so both the block path and the buffered
// tail are exercised.
const char *const kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

} // namespace

TEST(ComCrc32, CheckValuesAndContinuation)
{
    const char *digits = "123456789";
    EXPECT_EQ(Com_Crc32(0, digits, 9), 0xCBF43926u);

    const char *fox = "The quick brown fox jumps over the lazy dog";
    const int len = (int)strlen(fox);
    EXPECT_EQ(Com_Crc32(0, fox, len), 0x414FA339u);

    // Any split point chains to the value of the whole buffer.
    for (int split = 0; split <= len; ++split)
        EXPECT_EQ(Com_Crc32(Com_Crc32(0, fox, split), fox + split, len - split), 0x414FA339u) << split;
    EXPECT_EQ(Com_Crc32(Com_Crc32(0, digits, 4), digits + 4, 5), 0xCBF43926u);
}

TEST(ComCrc32, EmptyBufferReturnsStartValue)
{
    EXPECT_EQ(Com_Crc32(0, "", 0), 0u);
    EXPECT_EQ(Com_Crc32(0xCBF43926u, "x", 0), 0xCBF43926u);
    // A null buffer is empty too (zlib alone would answer 0 here).
    EXPECT_EQ(Com_Crc32(0x12345678u, nullptr, 0), 0x12345678u);
    // A negative length counts as empty too: the start value comes back and the data is ignored.
    EXPECT_EQ(Com_Crc32(0x12345678u, "abc", -1), 0x12345678u);
}

TEST(ComMd4, Rfc1320Vectors)
{
    struct Case
    {
        const char *text;
        const char *digest;
    };
    const Case cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "043f8582f241db351ce627e153e7f0e4"},
        {kDigits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const Case &c : cases)
    {
        // Whole, byte by byte, and in chunks that straddle block boundaries.
        for (size_t chunk : {(size_t)1000, (size_t)1, (size_t)7, (size_t)63, (size_t)64})
            EXPECT_EQ(Md4Of(c.text, chunk), c.digest) << '"' << c.text << "\" chunk " << chunk;
    }
}

TEST(ComMd4, CountAndFinalClear)
{
    Md4Context ctx;
    Md4Start(ctx);
    Md4_Update(&ctx, kDigits80, 80);
    // The count is in bits, not bytes: 80 * 8 = 640.
    EXPECT_EQ(ctx.count[0], 640u);
    EXPECT_EQ(ctx.count[1], 0u);
    // The first 64 bytes were compressed; the remaining 16 wait at the front of the buffer.
    EXPECT_EQ(memcmp(ctx.buffer, kDigits80 + 64, 16), 0);

    uint8_t digest[16];
    Md4_Final(&ctx, digest);
    EXPECT_EQ(Hex(digest), "e33b4ddc9c38f2199c3e7b164fcc0536");
    Md4Context zero;
    memset(&zero, 0, sizeof(zero));
    // Md4Start filled the context with 0xcc, so zeros throughout can only come from Md4_Final
    // clearing it.
    EXPECT_EQ(memcmp(&ctx, &zero, sizeof(ctx)), 0);
}

TEST(ComMd4, TransformIsOneBlockOfCompression)
{
    uint8_t block[64];
    for (int i = 0; i < 64; ++i)
        block[i] = (uint8_t)(i * 37 + 11);

    Md4Context viaUpdate, viaTransform;
    Md4Start(viaUpdate);
    Md4Start(viaTransform);
    Md4_Update(&viaUpdate, block, 64);
    Md4_Transform(&viaTransform, block);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viaTransform.state[i], viaUpdate.state[i]);
    // The compression function leaves the bit count alone.
    EXPECT_EQ(viaTransform.count[0], 0u);
    EXPECT_EQ(viaTransform.count[1], 0u);
}

TEST(ComMd4, DigestWithPrefixWord)
{
    uint8_t digest[16];
    // 0x64636261 is "abcd" in little-endian byte order.
    const char *rest = "efghijklmnopqrstuvwxyz";
    // The length leaves out the prefix: 4 + 22 letters give the 26-letter alphabet vector.
    Md4_DigestWithPrefixWord(rest, (unsigned)strlen(rest), 0x64636261u, digest);
    EXPECT_EQ(Hex(digest), "d79e1c308aa5bbcdeea8ed63df412da9");

    // 0x34333231 is "1234" in memory, so the prefix and the other 76 digits make up kDigits80.
    Md4_DigestWithPrefixWord(kDigits80 + 4, 76, 0x34333231u, digest);
    EXPECT_EQ(Hex(digest), "e33b4ddc9c38f2199c3e7b164fcc0536");

    // An empty buffer digests the word's four bytes alone.
    const uint32_t word = 0xdeadbeefu;
    Md4_DigestWithPrefixWord(nullptr, 0, word, digest);
    const std::string bytes = {'\xef', '\xbe', '\xad', '\xde'};
    EXPECT_EQ(Hex(digest), Md4Of(bytes, 4));
}
