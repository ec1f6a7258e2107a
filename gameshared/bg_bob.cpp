// View bob: the vertical and sideways factors of the bob cycle, scaled by the
// player's speed and stance.
#include "gameshared/bg_misc.h"

#include <math.h>

#include "gameshared/bg_dvars.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
constexpr float BOB_CYCLE_TO_RADIANS = 0.024639944f;   // 2 pi / 255
constexpr float TWO_PI = 6.2831855f;
constexpr float HALF_PI = 1.5707964f;

// A full turn is added, which leaves the sines taken from this angle unchanged: cycle 0 gives 2 pi
// and cycle 255 gives 4 pi.
float BobCycleRadians(int bobCycle)
{
    return (float)bobCycle * BOB_CYCLE_TO_RADIANS + TWO_PI;
}

bool IsSprinting(const PlayerState *ps)
{
    return (ps->pm_flags & PMF_SPRINTING) != 0;
}

// Component 0 is the horizontal amplitude, 1 the vertical.
const Dvar *VerticalAmplitude(const PlayerState *ps)
{
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
        return bgdvar.bg_bobAmplitudeProne;
    // Sprinting wins over crouching for the vertical bob only.
    if (IsSprinting(ps))
        return bgdvar.bg_bobAmplitudeSprinting;
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
        return bgdvar.bg_bobAmplitudeDucked;
    return bgdvar.bg_bobAmplitudeStanding;
}

const Dvar *HorizontalAmplitude(const PlayerState *ps)
{
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE)
        return bgdvar.bg_bobAmplitudeProne;
    // Crouching is tested before sprinting here, so with both set the default factor is 0.0075,
    // not the 0.02 of sprinting.
    if (ps->viewHeightTarget == PM_VIEWHEIGHT_CROUCH)
        return bgdvar.bg_bobAmplitudeDucked;
    if (IsSprinting(ps))
        return bgdvar.bg_bobAmplitudeSprinting;
    return bgdvar.bg_bobAmplitudeStanding;
}
}   // namespace

float BG_GetVerticalBob(const PlayerState *ps, int bobCycle, float speed, float maximum)
{
    const float phase = BobCycleRadians(bobCycle);
    // The cap applies after scaling: standing at speed 200 gives 0.007 * 200 = 1.4 with the
    // default dvar, unless maximum is lower.
    const float amplitude = fminf(maximum, VerticalAmplitude(ps)->current.vector[1] * speed);
    // The doubled angle gives two swings per cycle, and the quarter-turn shift makes the second
    // term a cosine. The sum runs from -1.2 to 0.8, so the result stays between -0.9 and 0.6 of
    // the amplitude.
    return (sinf(phase * 2.0f) + sinf(phase * 4.0f + HALF_PI) * 0.2f) * amplitude * 0.75f;
}

float BG_GetHorizontalBob(const PlayerState *ps, int bobCycle, float speed, float maximum)
{
    const float phase = BobCycleRadians(bobCycle);
    const float amplitude = fminf(maximum, HorizontalAmplitude(ps)->current.vector[0] * speed);
    return sinf(phase) * amplitude;
}
