// Random numbers.
#include "core/com_random.h"

#include <math.h>
#include <stdlib.h>

static uint32_t s_randomSeed = 0x89abcdef;

void Com_RandomSeed(uint32_t seed)
{
    s_randomSeed = seed;
}

uint32_t Com_GetRandomSeed()
{
    return s_randomSeed;
}

int Com_RandomInt()
{
    s_randomSeed = Com_NextRandomState(s_randomSeed);
    return (int)(s_randomSeed >> 17);
}

float Com_RandomFloat()
{
    return (float)Com_RandomInt() / 32768.0f;
}

float Com_RandomRange(float low, float high)
{
    const int draw = Com_RandomInt();
    // Dividing by 32768 keeps the step even: for 10 to 20, a draw of 16384 gives 15.
    return low + (float)draw * (high - low) / 32768.0f;
}

float RandomFloatSigned()
{
    return (float)rand() / 32768.0f * 2.0f - 1.0f;
}

void RandomGaussianPair(float &a, float &b)
{
    float u, v, s;
    do
    {
        u = (float)rand() / 32768.0f * 2.0f - 1.0f;
        v = (float)rand() / 32768.0f * 2.0f - 1.0f;
        // Only points inside the unit circle are kept, which makes the direction uniform. The
        // origin is rejected too, since the logarithm and the division below need a nonzero s.
        s = u * u + v * v;
    } while (s <= 0.0f || s > 1.0f);
    const float f = sqrtf(-2.0f * logf(s) / s);
    a = u * f;
    b = v * f;
}
