// Float helpers the movement and view code share.
#include "gameshared/bg_misc.h"

#include <math.h>

float FloatSin(float x)
{
    return sinf(x);
}

int FloatRoundToInt(float x)
{
    return (int)lrintf(x + 9.3132257e-10f);
}

float ClampFloat(float value, float min, float max)
{
    if (value <= min)
        return min;
    if (value >= max)
        return max;
    return value;
}
