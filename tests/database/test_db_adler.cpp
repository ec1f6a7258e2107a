// The zone stream's check value as the reader works it out: the same sum as
// zlib's for every length and start, byte values that make its sums largest,
// and sums carried on from one part of a stream to the next.
#include <gtest/gtest.h>

#include <zlib.h>

#include <stdint.h>

#include <vector>

#include "database/db_stream.h"

namespace
{
std::vector<unsigned char> Bytes(size_t size, uint32_t seed, bool allHigh)
{
    std::vector<unsigned char> bytes(size + 16);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = allHigh ? 0xFF : (unsigned char)(seed >> 16);
    }
    return bytes;
}

// Lengths around a 16-byte step and around the run after which the sums are
// reduced, each from an aligned and an unaligned start.
TEST(DbAdler32, MatchesZlibForEveryLengthAndStart)
{
    const uint32_t sizes[] = {0, 1, 7, 15, 16, 17, 31, 33, 5535, 5551, 5552, 5553, 5568, 11104, 11105, 65536, 300007};
    for (bool allHigh : {false, true})
    {
        for (uint32_t size : sizes)
        {
            std::vector<unsigned char> bytes = Bytes(size, size, allHigh);
            for (uint32_t start : {0u, 3u})
            {
                const unsigned char *p = bytes.data() + start;
                EXPECT_EQ(adler32(1, p, size), DB_Adler32(1, p, size))
                    << "size " << size << " start " << start << (allHigh ? " 0xFF" : "");
            }
        }
    }
}

// A sum carried on, from large values of both halves, is zlib's sum of the
// bytes as one run, wherever the stream is cut.
TEST(DbAdler32, CarriesOnAcrossParts)
{
    std::vector<unsigned char> bytes = Bytes(40000, 7, false);
    const uint32_t whole = adler32(1, bytes.data(), 40000);
    for (uint32_t cut : {1u, 16u, 5551u, 5553u, 20000u, 39999u})
    {
        uint32_t sum = DB_Adler32(1, bytes.data(), cut);
        EXPECT_EQ(whole, DB_Adler32(sum, bytes.data() + cut, 40000 - cut)) << "cut " << cut;
    }
    const uint32_t high = (65520u << 16) | 65520u;
    std::vector<unsigned char> ff = Bytes(20000, 0, true);
    for (uint32_t size : {1u, 16u, 5552u, 20000u})
        EXPECT_EQ(adler32(high, ff.data(), size), DB_Adler32(high, ff.data(), size)) << "size " << size;
}
} // namespace
