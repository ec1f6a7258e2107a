// The player's view: its direction (tilted with the ground the player stands
// on) and the eye position with view bob and lean.
#include "gameshared/bg_misc.h"

#include <math.h>

#include "core/core.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
constexpr int LADDER_BOB_DELAY_MS = 500;   // no ladder bob right after a jump
constexpr float MIN_EYE_HEIGHT = 8.0f;
}   // namespace

// Any of the three outputs may be null when the ground is tilted; on level ground the pointers go
// on to AngleVectors as they are.
void BG_GetPlayerViewDirection(const PlayerState *ps, Vec3 *forward, Vec3 *right, Vec3 *up)
{
    const Vec3 viewAngles = {ps->viewangles[0], ps->viewangles[1], ps->viewangles[2]};
    const Vec3 tilt = {ps->groundTiltAngles[0], ps->groundTiltAngles[1], ps->groundTiltAngles[2]};
    if (tilt.x == 0.0f && tilt.y == 0.0f && tilt.z == 0.0f)
    {
        AngleVectors(viewAngles, forward, right, up);
        return;
    }
    Axis3 view, tiltAxis, axis;
    AnglesToAxis(viewAngles, view);
    AnglesToAxis(tilt, tiltAxis);
    // The order matters: the view is turned first and the ground's tilt applied to the result.
    MatrixMultiply(view, tiltAxis, axis);
    if (forward)
        *forward = axis[0];
    // The second axis points left, hence the negation.
    if (right)
        *right = Vec3Negate(axis[1]);
    if (up)
        *up = axis[2];
}

// Starts from the origin raised by the view height, then adds bob and lean. The bg_bobMax dvar
// must be registered beforehand, as it is read without a fallback.
void BG_GetPlayerEyePosition(const PlayerState *ps, int time, Vec3 &out)
{
    out = Vec3{ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};

    float speed;
    // On a ladder the climbing speed drives the bob. With a jump at 1000, time 1300 still gives
    // none and 1500 does.
    if (ps->pm_flags & PMF_LADDER)
        speed = (time - ps->jumpTime >= LADDER_BOB_DELAY_MS) ? fabsf(ps->velocity[2]) : 0.0f;
    else
        speed = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);

    const float maximum = bgdvar.bg_bobMax->current.value;
    out.z += BG_GetVerticalBob(ps, ps->bobCycle, speed, maximum);
    const float side = BG_GetHorizontalBob(ps, ps->bobCycle, speed, maximum);
    Vec3 right;
    BG_GetPlayerViewDirection(ps, nullptr, &right, nullptr);
    out = Vec3Mad(out, side, right);

    if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        AddLeanToPosition(out, ps->viewangles[1], ps->leanf);

    // Checked last because bob and lean can both lower the eye: with the origin at height 100 it
    // stays at 108 or above.
    if (out.z < ps->origin[2] + MIN_EYE_HEIGHT)
        out.z = ps->origin[2] + MIN_EYE_HEIGHT;
}
