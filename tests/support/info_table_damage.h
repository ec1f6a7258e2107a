// One damage of a definition file's text, for the seeded mutation tests and
// the long fuzz runs of its reader: cut short, odd bytes, an interesting text
// of the reader's own inserted, a long key or value, text near or past the
// loader's limit, or the pairs repeated.
#pragma once

#include <stddef.h>

#include <string>

#include "tests/support/test_random.h"

namespace infotabledamage
{
// headerLength: the bytes of the file's header word.
template <size_t N>
inline std::string Damage(testrandom::Random &rng, const std::string &good, const char *const (&inserts)[N],
                          size_t headerLength)
{
    std::string bytes = good;
    switch (rng() % 6)
    {
    case 0:   // cut short, perhaps inside the header word
        bytes.resize(rng() % (bytes.size() + 1));
        break;
    case 1:   // odd bytes, a zero among them
        for (int n = 1 + (int)(rng() % 8); n > 0; --n)
            bytes[rng() % bytes.size()] = (char)(rng() % 256);
        break;
    case 2:   // an interesting text somewhere
        bytes.insert(rng() % (bytes.size() + 1), inserts[rng() % N]);
        break;
    case 3:   // a long value or key
        bytes.insert(rng() % (bytes.size() + 1), std::string(100 + rng() % 4000, (char)('0' + rng() % 10)));
        break;
    case 4:   // a text near or past the loader's limit
        bytes += std::string(7000 + rng() % 4000, (rng() % 2) ? '9' : 'a');
        break;
    default:   // the pairs repeated
    {
        std::string body = bytes.substr(headerLength);
        for (int n = 1 + (int)(rng() % 4); n > 0; --n)
            bytes += body;
        break;
    }
    }
    return bytes;
}
}   // namespace infotabledamage
