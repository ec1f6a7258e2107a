// Ground detection: the ground trace, leaving solid, and missing the ground.
#include "gameshared/pmove/bg_pmove_local.h"

#include "core/core.h"

namespace
{
// One unit around the origin: up first, then level, then down; the axes
// before the diagonals.
const Vec3 allSolidOffsets[26] = {
    {0, 0, 1},   {-1, 0, 1},  {0, -1, 1},  {1, 0, 1},  {0, 1, 1},    {-1, 0, 0},  {0, -1, 0}, {1, 0, 0},   {0, 1, 0},
    {0, 0, -1},  {-1, 0, -1}, {0, -1, -1}, {1, 0, -1}, {0, 1, -1},   {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},   {-1, 1, 1},
    {-1, -1, 0}, {1, -1, 0},  {1, 1, 0},   {-1, 1, 0}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
};

// Used where the box is stuck, so almostGround is cleared too; PM_GroundTraceMissed measures it
// instead.
void PM_NoGroundAtAll(PlayerState *ps, PmoveLocals *pml)
{
    ps->groundEntityNum = CM_ENTITYNUM_NONE;
    pml->walking = 0;
    pml->groundPlane = 0;
    pml->almostGround = 0;
}

void PM_PlayJumpAnim(PmoveContext *pm)
{
    BG_AnimScriptEvent(pm->ps, pm->cmd.forwardmove < 0 ? ANIM_ET_JUMPBK : ANIM_ET_JUMP, false, true);
}

Vec3 PM_TraceEnd(const Vec3 &start, const Vec3 &end, const TraceResult &trace)
{
    return Vec3Lerp(start, end, trace.fraction);
}

// The world and the no-entity number pass without asking, and so does any entity when the side has
// no mayStandOn callback.
bool PM_MayStandOn(const PmoveContext *pm, int entityNum)
{
    if (entityNum == CM_ENTITYNUM_WORLD || entityNum == CM_ENTITYNUM_NONE)
        return true;
    const PmoveCallbacks &row = PM_Callbacks(pm);
    return !row.mayStandOn || row.mayStandOn(pm->localClientNum, entityNum) != 0;
}
}   // namespace

// Traces the player's box from 0.25 above the origin to 0.25 below it and sorts the result into no
// ground, leaving it, no footing, or standing. A fraction of 0.5 puts the floor exactly at the
// origin's height.
void PM_GroundTrace(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    Vec3 start = PmVec(ps->origin);
    start.z += 0.25f;
    Vec3 end = PmVec(ps->origin);
    end.z -= 0.25f;
    TraceResult trace;
    PM_PlayerTrace(pm, &trace, start, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
    // Stored at once because PM_CheckProneGround reads the plane from here; a retrace has to store
    // its result again.
    pml->groundTrace = trace;

    if (trace.allsolid && !PM_CorrectAllSolid(pm, pml, &trace))
        return;
    if (trace.startsolid)
    {
        start.z -= 0.001f;
        PM_PlayerTrace(pm, &trace, start, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
        pml->groundTrace = trace;
        if (trace.startsolid)
        {
            PM_NoGroundAtAll(ps, pml);
            return;
        }
    }
    if (trace.fraction == 1.0f)
    {
        PM_GroundTraceMissed(pm, pml);
        return;
    }
    const Vec3 &velocity = PmVec(ps->velocity);
    // Speed away from the plane decides, not upward speed alone: running uphill with velocity
    // (200, 0, 50) and normal (-0.24, 0, 0.97) gives about 0.5 and stays grounded, while 200
    // straight up from a floor leaves it.
    if (!(ps->pm_flags & PMF_LADDER) && velocity.z > 0.0f && Vec3Dot(velocity, trace.normal) > 10.0f)
    {
        PM_PlayJumpAnim(pm);
        ps->groundEntityNum = CM_ENTITYNUM_NONE;
        pml->walking = 0;
        pml->groundPlane = 0;
        return;
    }
    int entityNum = CM_TraceGetHitEntityNum(&trace);
    if (!trace.walkable || !PM_MayStandOn(pm, entityNum))
    {
        // A surface is there but gives no footing: groundPlane is set as on a floor, so walking is
        // what tells the two apart.
        pml->groundPlane = 1;
        pml->walking = 0;
        pml->almostGround = 1;
        ps->groundEntityNum = CM_ENTITYNUM_NONE;
        ps->pm_flags &= ~PMF_JUMPING;
        ps->jumpOriginZ = 0.0f;
        return;
    }
    pml->groundPlane = 1;
    pml->walking = 1;
    pml->almostGround = 1;
    // groundEntityNum still holds the previous state here, which is how a landing is noticed;
    // assigning it first would hide that.
    if (ps->groundEntityNum == CM_ENTITYNUM_NONE)
        PM_CrashLand(pm, pml);
    ps->groundEntityNum = entityNum;
    PM_AddTouchEnt(pm, entityNum);
}

// Takes the first offset at which the box is free, moves the origin there and drops it onto what
// lies below. On success the caller goes on with the trace left in its argument; on failure the
// ground state is already cleared.
bool PM_CorrectAllSolid(PmoveContext *pm, PmoveLocals *pml, TraceResult *trace)
{
    PlayerState *ps = pm->ps;
    for (const Vec3 &offset : allSolidOffsets)
    {
        Vec3 point = Vec3Add(PmVec(ps->origin), offset);
        PM_PlayerTrace(pm, trace, point, pm->mins, pm->maxs, point, ps->clientNum, pm->tracemask);
        if (trace->startsolid)
            continue;
        PmVec(ps->origin) = point;
        Vec3 down = point;
        // From the offset one unit up, 1.25 down ends 0.25 below the old origin, the same depth
        // PM_GroundTrace probes.
        down.z -= 1.25f;
        PM_PlayerTrace(pm, trace, point, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
        pml->groundTrace = *trace;
        PmVec(ps->origin) = PM_TraceEnd(point, down, *trace);
        return true;
    }
    PM_NoGroundAtAll(ps, pml);
    ps->pm_flags &= ~PMF_JUMPING;
    ps->jumpOriginZ = 0.0f;
    return false;
}

void PM_GroundTraceMissed(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    const Vec3 &origin = PmVec(ps->origin);
    TraceResult trace;
    Vec3 down = origin;
    if (ps->groundEntityNum != CM_ENTITYNUM_NONE)
    {
        // Just left the ground: a drop of more than one step starts the
        // falling animation.
        down.z -= 64.0f;
        PM_PlayerTrace(pm, &trace, origin, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
        // A fraction of 1/64 on this 64 unit trace is one unit, the same distance the airborne
        // branch probes.
        if (trace.fraction < 1.0f)
            pml->almostGround = trace.fraction < 1.0f / 64.0f;
        else
        {
            pml->almostGround = 0;
            PM_PlayJumpAnim(pm);
        }
    }
    else
    {
        down.z -= 1.0f;
        PM_PlayerTrace(pm, &trace, origin, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
        pml->almostGround = trace.fraction < 1.0f;
    }
    // Cleared only after the branch above has used the old value.
    ps->groundEntityNum = CM_ENTITYNUM_NONE;
    pml->groundPlane = 0;
    pml->walking = 0;
}
