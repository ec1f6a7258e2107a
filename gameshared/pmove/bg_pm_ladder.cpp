// Ladders: finding one ahead and climbing it.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>

#include "core/core.h"

namespace
{
enum
{
    SURF_LADDER = 0x8,
    // Measured from jumpTime: 299 ms after a jump no ladder can be held, at 300 it can.
    LADDER_JUMP_GRACE_MSEC = 300,
};

Vec3 PM_FlatNormal(const Vec3 &v)
{
    Vec3 flat = {v.x, v.y, 0.0f};
    Vec3Normalize(flat);
    return flat;
}

bool PM_TraceHitsLadder(PmoveContext *pm, const Vec3 &mins, const Vec3 &maxs, const Vec3 &dir, float reach,
                        TraceResult *trace)
{
    const Vec3 &origin = PmVec(pm->ps->origin);
    const Vec3 end = Vec3Mad(origin, reach, dir);
    PM_PlayerTrace(pm, trace, origin, mins, maxs, end, pm->ps->clientNum, pm->tracemask);
    return trace->fraction < 1.0f && (trace->surfaceFlags & SURF_LADDER);
}
}   // namespace

// Taking a new ladder needs two hits, one along the level view and one straight into the surface
// found. A player already on a ladder needs only the first; losing it sets PMF_LADDER_LEFT, which
// bars ladders until a step with walking set clears it.
void PM_CheckLadderMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (pml->walking)
        ps->pm_flags &= ~PMF_LADDER_LEFT;
    // While a hard landing or knockback timer runs no new ladder is sought, but a player already
    // climbing is still handled.
    if (ps->pm_time && (ps->pm_flags & (PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK)) && !(ps->pm_flags & PMF_LADDER))
        return;

    const float reach = pml->walking ? 8.0f : 30.0f;
    Vec3 dir;
    // Off the floor the trace goes into the held ladder whatever the view, so a climber can look
    // around without losing it.
    if ((ps->pm_flags & PMF_LADDER) && !pml->walking)
        dir = Vec3Negate(PmVec(ps->vLadderVec));
    else
        dir = PM_FlatNormal(pml->forward);

    bool onLadder = false;
    if (ps->pm_type < PM_DEAD && !(ps->pm_flags & (PMF_LADDER_LEFT | PMF_PRONE)) &&
        ps->commandTime - ps->jumpTime >= LADDER_JUMP_GRACE_MSEC)
    {
        // A narrower box than the player's, lifted off the floor, so that the
        // ladder is found by the body and not by the feet on a step.
        const Vec3 mins = {pm->mins.x + 6.0f, pm->mins.y + 6.0f, 8.0f};
        // The top stays at 8 or above, since a lower one would put it beneath the raised bottom.
        const Vec3 maxs = {pm->maxs.x - 6.0f, pm->maxs.y - 6.0f, pm->maxs.z > 8.0f ? pm->maxs.z : 8.0f};
        TraceResult trace;
        if (PM_TraceHitsLadder(pm, mins, maxs, dir, reach, &trace) && (!pml->walking || pm->cmd.forwardmove > 0))
        {
            if (ps->pm_flags & PMF_LADDER)
                onLadder = true;
            else
            {
                PmVec(ps->vLadderVec) = trace.normal;
                TraceResult confirm;
                if (PM_TraceHitsLadder(pm, mins, maxs, Vec3Negate(trace.normal), reach, &confirm))
                {
                    ps->pm_flags |= PMF_LADDER;
                    onLadder = true;
                }
            }
        }
    }

    if (!onLadder && (ps->pm_flags & PMF_LADDER))
    {
        ps->pm_flags = (ps->pm_flags & ~PMF_LADDER) | PMF_LADDER_LEFT;
        if (!pml->walking)
            BG_AnimScriptEvent(ps, ANIM_ET_JUMP, false, true);
    }

    if (ps->pm_type >= PM_DEAD)
    {
        ps->groundEntityNum = CM_ENTITYNUM_NONE;
        pml->walking = 0;
        pml->groundPlane = 0;
        pml->almostGround = 0;
    }
}

void PM_LadderMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (Jump_Check(pm, pml))
    {
        PM_AirMove(pm, pml);
        return;
    }

    const Vec3 &normal = PmVec(ps->vLadderVec);
    // Looking a little down still climbs; looking well down descends.
    const float climb = ClampFloat((pml->forward.z + 0.25f) * 2.5f, -1.0f, 1.0f);

    const Vec3 flatRight = PM_FlatNormal(pml->right);
    // Taking out the part along the normal makes sideways input slide across the ladder instead of
    // pushing into or off it.
    Vec3 ladderRight = Vec3Mad(flatRight, -Vec3Dot(flatRight, normal), normal);
    Vec3Normalize(ladderRight);

    const float scale = PM_CmdScale(ps, &pm->cmd);
    const float fmove = pm->cmd.forwardmove;
    const float rmove = pm->cmd.rightmove;
    Vec3 wishvel = Vec3Scale(ladderRight, rmove * scale * 0.2f);
    // climb is 0.625 for a level view, 0 at forward.z -0.25 and -1 from -0.65 down; backward input
    // reverses the direction.
    wishvel.z += fmove * scale * climb * 0.5f;
    Vec3 wishdir = wishvel;
    const float wishspeed = Vec3Normalize(wishdir);
    PM_Accelerate(ps, pml, wishdir, wishspeed, 9.0f);

    Vec3 &velocity = PmVec(ps->velocity);
    if (pm->cmd.forwardmove == 0)
    {
        // Gravity acts as a brake both ways and stops at zero: with gravity 800 and a frametime of
        // 0.05, 100 becomes 60 and -30 becomes 0, so an idle climber comes to hang still.
        const float decay = (float)ps->gravity * pml->frametime;
        if (velocity.z > 0.0f)
            velocity.z = velocity.z - decay > 0.0f ? velocity.z - decay : 0.0f;
        else
            velocity.z = velocity.z + decay < 0.0f ? velocity.z + decay : 0.0f;
    }
    if (pm->cmd.rightmove == 0)
    {
        const float side = Vec3Dot(velocity, flatRight);
        velocity = Vec3Mad(velocity, -side, flatRight);
        // This is the part of the side speed that is lost: at a frametime of 0.05, a speed of 100
        // loses 80 and leaves 20. The minimum of 1 brings small remainders to a full stop.
        float keep = 16.0f * pml->frametime * side;
        if (fabsf(keep) < 1.0f)
            keep = keep < 0.0f ? -1.0f : 1.0f;
        if (fabsf(side) > fabsf(keep))
            velocity = Vec3Mad(velocity, side - keep, flatRight);
    }
    // Velocity is first flattened onto the ladder's plane, then given 50 into it. A motionless
    // player passes the test below as well, both sides being zero, and so is held too.
    if (!pml->walking)
    {
        velocity = Vec3Mad(velocity, -Vec3Dot(velocity, normal), normal);
        // Climbing more than sliding sideways: hold the player against it.
        if (velocity.z * velocity.z >= velocity.x * velocity.x + velocity.y * velocity.y)
            velocity = Vec3Mad(velocity, -50.0f, normal);
    }

    PM_StepSlideMove(pm, pml, false);

    // The yaw from the view to the ladder: facing it gives 0, while a view yaw 90 degrees greater
    // gives -90, stored as -75.
    const float facing = AngleNormalize180(Vec2ToYaw(normal) + 180.0f - ps->viewangles[1]);
    ps->movementDir = (int)ClampFloat(facing, -75.0f, 75.0f);
}
