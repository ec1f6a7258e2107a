// Float helpers the movement and view code share.
#include "gameshared/bg_misc.h"

#include <math.h>

float FloatSin(float x)
{
    return sinf(x);
}

int FloatRoundToInt(float x)
{
    // The nudge of 2^-30 makes a half round up; in float it would vanish
    // against any value above 2^-6, so the sum is formed in double.
    return (int)lrint((double)x + 9.31322574615478515625e-10);
}

float ClampFloat(float value, float min, float max)
{
    if (value <= min)
        return min;
    if (value >= max)
        return max;
    return value;
}
