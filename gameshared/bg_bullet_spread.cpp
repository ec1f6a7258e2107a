// The seeded generator of bullet spread, shared by the server's bullets and
// the client's impact drawing so that both place a pellet alike.
#include "gameshared/bg_bullet_pen.h"

#include <math.h>

#include "core/core.h"

float BG_RandomFloatSeeded(uint32_t *seed)
{
    *seed = Com_NextRandomState(*seed);
    return (float)((*seed >> 17) & 0x7fff) / 32768.0f;
}

void Bullet_RandomSpread(uint32_t *seed, float *outRight, float *outUp)
{
    const float angle = BG_RandomFloatSeeded(seed) * 360.0f * COM_DEG2RAD;
    const float radius = BG_RandomFloatSeeded(seed);
    *outRight = cosf(angle) * radius;
    *outUp = sinf(angle) * radius;
}
