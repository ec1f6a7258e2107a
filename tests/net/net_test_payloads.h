// Payloads for the compression and channel tests: bytes drawn like game
// traffic (mostly zeros and small numbers), random bytes, and raw deflate
// streams made with zlib.
#pragma once

#include <stdint.h>

#include <vector>

#include <zlib.h>

#include "tests/support/test_random.h"

namespace netpayload
{
// Bytes shaped like the traffic the static code was built for.
inline std::vector<uint8_t> GameLike(testrandom::Random &rng, size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (uint8_t &b : bytes)
    {
        uint32_t pick = rng.Below(100);
        if (pick < 30)
            b = 0;
        else if (pick < 60)
            b = (uint8_t)rng.Below(16);
        else if (pick < 66)
            b = 0xFF;
        else if (pick < 85)
            b = (uint8_t)('a' + rng.Below(26));
        else
            b = (uint8_t)rng.Next();
    }
    return bytes;
}

inline std::vector<uint8_t> RandomBytes(testrandom::Random &rng, size_t length)
{
    std::vector<uint8_t> bytes(length);
    for (uint8_t &b : bytes)
        b = (uint8_t)rng.Next();
    return bytes;
}

// A raw deflate stream (no header, 8 KB window) of the bytes.
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t> &bytes, int level = Z_DEFAULT_COMPRESSION)
{
    z_stream stream = {};
    deflateInit2(&stream, level, Z_DEFLATED, -13, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&stream, (uLong)bytes.size()) + 16);
    stream.next_in = const_cast<Bytef *>(bytes.data());
    stream.avail_in = (uInt)bytes.size();
    stream.next_out = out.data();
    stream.avail_out = (uInt)out.size();
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
}   // namespace netpayload
