// Packing float colours into the four bytes that entity states carry.
#include "gameshared/gameshared.h"

#include <math.h>

namespace
{
// A nudge of 2^-30 lifts values that land a hair below a half.
constexpr float kPackBias = 9.31322574615478515625e-10f;
}   // namespace

void Byte4PackRgba(const float *colour, uint8_t *out)
{
    for (int i = 0; i < 4; ++i)
    {
        const float scaled = colour[i] * 255.0f + kPackBias;
        // Out-of-range and NaN components are held to the byte's ends before
        // rounding, which is only defined inside the integer range.
        if (!(scaled > 0.0f))
            out[i] = 0;
        else if (scaled >= 255.0f)
            out[i] = 255;
        else
            out[i] = (uint8_t)lrintf(scaled);
    }
}
