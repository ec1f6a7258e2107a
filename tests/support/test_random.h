// The one seeded generator of the tests and the fuzz programs, so a seed
// names one run of cases.
//
// A run draws each case, or each file of a case, from a stream of its own:
// Stream(seed, name, index) derives it from the run's seed and the case's
// name and index, never from where the case comes in one shared sequence. A
// case added to a table, dropped from it or moved draws nothing from the
// other cases' streams, so they keep the input they had; and a case a fuzz
// run found is drawn again on its own from its seed.
//
// Random is also a uniform random bit generator, for the standard library's
// distributions: `std::uniform_real_distribution<float> unit(-1, 1); unit(rng)`.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace testrandom
{
struct Random
{
    using result_type = uint32_t;

    uint32_t state;   // never 0
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1)
    {
        if (!state)
            state = 1;
    }
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return UINT32_MAX; }
    result_type operator()() { return Next(); }
};

// Spreads every input bit over the whole word (a finaliser of a 32-bit hash),
// so neighbouring seeds and indices start streams far apart.
inline uint32_t Mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// Bytes folded into a running 32-bit digest (FNV-1a; start from
// kDigestStart): tests and benchmarks that pin results to the bit compare
// one such digest of everything a run leaves.
constexpr uint32_t kDigestStart = 2166136261u;
inline uint32_t DigestBytes(uint32_t digest, const void *data, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i)
        digest = (digest ^ p[i]) * 16777619u;
    return digest;
}

// The stream of the case named name (or of the file of a case), number index
// of its kind, in the run of seed.
inline Random Stream(uint32_t seed, const char *name, uint32_t index = 0)
{
    uint32_t h = kDigestStart;
    for (const char *c = name; *c; ++c)
        h = (h ^ (uint8_t)*c) * 16777619u;
    return Random(Mix(Mix(seed ^ Mix(h)) + index * 0x9e3779b9u));
}
} // namespace testrandom
