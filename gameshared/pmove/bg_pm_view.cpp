// View angles with their clamps, and leaning.
#include <math.h>

#include "core/core.h"
#include "gameshared/pmove/bg_pmove_local.h"
#include "gameshared/pmove/bg_stance_standins.h"

namespace
{
const int kWeaponStateDeployed = 26;

bool IsLinkedType(int pmType)
{
    return pmType == PM_NORMAL_LINKED || pmType == PM_LASTSTAND_LINKED || pmType == PM_DEAD_LINKED;
}

// Keeps the view pitch inside the configured limits; what the command asked
// beyond them goes into delta_angles so that turning back answers at once.
void PM_ClampViewPitch(PlayerState *ps)
{
    // Both limits are magnitudes. Positive pitch looks down, so the upward limit is negated before
    // it is compared.
    const float up = bgdvar.player_view_pitch_up->current.value;
    const float down = bgdvar.player_view_pitch_down->current.value;
    const float pitch = AngleNormalize180(ps->viewangles[0]);
    if (pitch > down)
    {
        // With a limit of 85 and a pitch of 100, delta_angles loses 15, so the same command gives
        // 85 again on the next call.
        ps->delta_angles[0] += down - pitch;
        ps->viewangles[0] = down;
    }
    else if (pitch < -up)
    {
        ps->delta_angles[0] += -up - pitch;
        ps->viewangles[0] = -up;
    }
}

// Keeps one view angle within range of base, the excess into delta_angles.
void ClampAngle(PlayerState *ps, int axis, float base, float range)
{
    const float diff = AngleDelta(ps->viewangles[axis], base);
    float excess = 0.0f;
    if (diff > range)
        excess = diff - range;
    else if (diff < -range)
        excess = diff + range;
    if (excess == 0.0f)
        return;
    // The excess is signed and leaves both values, which keeps the command plus delta_angles equal
    // to the view. With base 10, range 45 and a view at 70, the excess is 15 and the view becomes
    // 55.
    ps->viewangles[axis] = AngleNormalize360(ps->viewangles[axis] - excess);
    ps->delta_angles[axis] -= excess;
}

float MoveToward(float value, float goal, float step)
{
    if (value < goal)
        return fminf(value + step, goal);
    return fmaxf(value - step, goal);
}
}   // namespace

void PM_UpdateViewAngles(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_type == PM_FROZEN)
        return;
    // This relies on the numeric order of the PM_ types. Types from PM_DEAD up keep their old
    // angles, but the clamps below still apply to them.
    if (ps->pm_type < PM_DEAD)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The low 16 bits hold a full turn, so 0x4000 becomes 90 degrees and negative values
            // wrap round.
            const float commanded = (float)(pm->cmd.angles[i] & 0xffff) * (360.0f / 65536.0f);
            ps->viewangles[i] = AngleNormalize360(commanded + ps->delta_angles[i]);
        }
        PM_ClampViewPitch(ps);
    }
    if ((IsLinkedType(ps->pm_type) && !(ps->pm_flags & PMF_LINKED_FREE_LOOK)) ||
        (ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)))
    {
        for (int axis = 0; axis < 2; ++axis)
        {
            // A range of 180 or more leaves the axis free, while a range of 0 pins it to the base.
            if (ps->viewAngleClampRange[axis] < 180.0f)
                ClampAngle(ps, axis, ps->viewAngleClampBase[axis], ps->viewAngleClampRange[axis]);
        }
        return;
    }
    if (ps->pm_flags & PMF_MANTLE)
        Mantle_CapView(ps);
    const float ladderCap = bgdvar.bg_ladder_yawcap->current.value;
    // A cap of 0 turns the limit off, and a player standing on ground at the ladder may turn
    // freely.
    if ((ps->pm_flags & PMF_LADDER) && ps->groundEntityNum == CM_ENTITYNUM_NONE && ladderCap != 0.0f)
    {
        const float facing = Vec2ToYaw(PmVec(ps->vLadderVec)) + 180.0f;
        ClampAngle(ps, 1, facing, ladderCap);
    }
    if ((ps->pm_flags & PMF_PRONE) && !BG_HasScriptedPronePose(ps->clientNum))
        PM_UpdateProneTurning(pm, pml);
    // These types skip leaning because PM_CmdScaleFly reads the lean buttons as a third movement
    // axis.
    if (ps->pm_type == PM_NOCLIP || ps->pm_type == PM_UFO || ps->pm_type == PM_SPECTATOR)
        return;
    PM_UpdateLean(pm, pml);
}

void PM_UpdateLean(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    const bool linked = IsLinkedType(ps->pm_type);
    float input = 0.0f;
    if (pm->cmd.buttons & BUTTON_LEAN_RIGHT)
        input += 1.0f;
    if (pm->cmd.buttons & BUTTON_LEAN_LEFT)
        input -= 1.0f;
    // The input is cleared instead of returning here, so a lean already under way still eases back
    // to upright.
    if (ps->weaponstate == kWeaponStateDeployed || (ps->pm_flags & (PMF_FROZEN | PMF_NO_LEAN)) ||
        ps->pm_type > PM_LASTSTAND_LINKED || (ps->groundEntityNum == CM_ENTITYNUM_NONE && !linked) ||
        (ps->eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)))
        input = 0.0f;

    const bool low = ps->viewHeightTarget == PM_VIEWHEIGHT_PRONE ||
                     (ps->viewHeightTarget == PM_VIEWHEIGHT_LASTSTAND && ps->waterLevel == 0);
    const float limit = low ? 0.25f : 0.5f;
    // The step is a share of the limit, so a full lean takes 350 ms from upright and 280 ms to
    // undo, whatever the stance. Standing, a 35 ms step adds 0.05.
    if (input != 0.0f)
        ps->leanf = MoveToward(ps->leanf, input * limit, (float)pml->msec / 350.0f * limit);
    else
        ps->leanf = MoveToward(ps->leanf, 0.0f, (float)pml->msec / 280.0f * limit);

    if (ps->leanf == 0.0f || linked)
        return;
    // The eye may only lean as far as the room beside it allows; the full
    // lean's offset eases as f (2 - |f|), so a free fraction t of its path
    // allows the lean 1 - sqrt(1 - t).
    const Vec3 boxMins = {-8.0f, -8.0f, -8.0f};
    const Vec3 boxMaxs = {8.0f, 8.0f, 8.0f};
    Vec3 eye = PmVec(ps->origin);
    eye.z += ps->viewHeightCurrent;
    Vec3 leaned = eye;
    // The trace runs to a full lean of 1 even though leanf stops at 0.5, because the formula below
    // needs the fraction of the whole path. A fraction of 0.75 gives room for 0.5, so it does not
    // hinder a standing lean; 0.36 allows 0.2, and 0 forces the eye upright.
    AddLeanToPosition(leaned, ps->viewangles[1], ps->leanf > 0.0f ? 1.0f : -1.0f);
    TraceResult trace;
    PM_Trace(pm, &trace, eye, boxMins, boxMaxs, leaned, ps->clientNum, pm->tracemask);
    const float room = 1.0f - sqrtf(1.0f - trace.fraction);
    if (fabsf(ps->leanf) > room)
        ps->leanf = ps->leanf > 0.0f ? room : -room;
}
