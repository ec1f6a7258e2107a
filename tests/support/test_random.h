// A small deterministic generator for the seeded mutation tests and fuzz
// programs, so a seed names one run of cases.
#pragma once

#include <stdint.h>

namespace testrandom
{
struct Random
{
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};
} // namespace testrandom
