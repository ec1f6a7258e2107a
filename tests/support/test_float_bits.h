// A float's bits and back, for tests that compare results to the bit.
#pragma once

#include <stdint.h>
#include <string.h>

inline uint32_t Bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    return u;
}

inline float FromBits(uint32_t u)
{
    float f;
    memcpy(&f, &u, sizeof(f));
    return f;
}
