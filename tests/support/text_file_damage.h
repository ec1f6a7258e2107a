// The edits that every damaged text file of the mutation tests and fuzz
// programs takes, whatever its format: cut short, odd bytes put in, or
// pieces of the format's own interesting texts inserted somewhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "tests/support/test_random.h"

namespace textdamage
{
// Kind 0 cuts the text short, 1 writes up to eight odd bytes (a zero among
// them), 2 and 3 insert one to insertMost of the pieces. Any other kind is
// left to the caller (false).
template <size_t N>
inline bool CommonEdit(testrandom::Random &rng, std::string &bytes, uint32_t kind, const char *const (&pieces)[N],
                       uint32_t insertMost)
{
    switch (kind)
    {
    case 0:
        bytes.resize(rng.Below((uint32_t)bytes.size() + 1));
        return true;
    case 1:
        for (uint32_t n = 1 + rng.Below(8); n > 0; --n)
            bytes[rng.Below((uint32_t)bytes.size())] = (char)rng.Below(256);
        return true;
    case 2:
    case 3:
        for (uint32_t n = 1 + rng.Below(insertMost); n > 0; --n)
            bytes.insert(rng.Below((uint32_t)bytes.size() + 1), pieces[rng.Below((uint32_t)N)]);
        return true;
    default:
        return false;
    }
}

// A line of the text, from a place in it to its end, added times more at the end.
inline void RepeatLine(testrandom::Random &rng, std::string &bytes, int times)
{
    const size_t start = rng.Below((uint32_t)bytes.size());
    const size_t end = bytes.find('\n', start);
    const std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    for (int n = 0; n < times; ++n)
        bytes += line;
}
}   // namespace textdamage
