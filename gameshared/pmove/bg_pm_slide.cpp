// The slide move and the stair-stepping slide move, with velocity clipping.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>
#include <stdlib.h>

#include "core/core.h"

namespace
{
enum
{
    SLIDE_BUMPS = 4,
    PLAYER_SLOTS = 4,   // entity numbers 0-3 are the players
};
const float STEP_SIZE = 18.0f;
const float STEP_SIZE_PRONE = 10.0f;
const float STEP_DOWN = 9.0f;

int PM_TraceEntity(const TraceResult &trace)
{
    return CM_TraceGetHitEntityNum(&trace);
}

Vec3 PM_TraceEnd(const Vec3 &start, const Vec3 &end, const TraceResult &trace)
{
    return Vec3Lerp(start, end, trace.fraction);
}

// Pushes the player down onto a floor within a step's reach.
void PM_StepDown(PmoveContext *pm, float distance)
{
    PlayerState *ps = pm->ps;
    Vec3 start = PmVec(ps->origin);
    Vec3 down = start;
    down.z -= distance;
    TraceResult trace;
    PM_PlayerTrace(pm, &trace, start, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
    if (trace.startsolid || trace.fraction >= 1.0f)
        return;
    PmVec(ps->origin) = PM_TraceEnd(start, down, trace);
    PM_ClipVelocity(PmVec(ps->velocity), trace.normal, PmVec(ps->velocity));
}
}   // namespace

void PM_ClipVelocity(const Vec3 &in, const Vec3 &normal, Vec3 &out)
{
    float into = Vec3Dot(in, normal);
    float backoff = into - fabsf(into) * 0.001f;
    out = Vec3Sub(in, Vec3Scale(normal, backoff));
}

void PM_ProjectVelocity(const Vec3 &velIn, const Vec3 &normal, Vec3 &velOut)
{
    float lengthSq2D = velIn.x * velIn.x + velIn.y * velIn.y;
    if (fabsf(normal.z) < 0.001f || lengthSq2D == 0.0f)
    {
        velOut = velIn;
        return;
    }
    float newZ = -(normal.x * velIn.x + normal.y * velIn.y) / normal.z;
    float s = sqrtf((velIn.z * velIn.z + lengthSq2D) / (newZ * newZ + lengthSq2D));
    if (s < 1.0f || newZ < 0.0f || velIn.z > 0.0f)
        velOut = Vec3{velIn.x * s, velIn.y * s, newZ * s};
    else
        velOut = velIn;
}

bool PM_AddClipPlane(PmClipPlanes *planes, const Vec3 &normal)
{
    if (planes->count >= PM_MAX_CLIP_PLANES)
        return false;
    planes->normals[planes->count++] = normal;
    return true;
}

void PM_SortPlanes(PmClipPlanes *planes, const Vec3 &velocity)
{
    // Insertion sort: stable, so equal planes keep the order they came in,
    // and the result is the same on every machine.
    for (int i = 1; i < planes->count; ++i)
    {
        Vec3 plane = planes->normals[i];
        float dot = Vec3Dot(plane, velocity);
        int j = i - 1;
        while (j >= 0 && Vec3Dot(planes->normals[j], velocity) > dot)
        {
            planes->normals[j + 1] = planes->normals[j];
            --j;
        }
        planes->normals[j + 1] = plane;
    }
}

bool PM_SlideMove(PmoveContext *pm, PmoveLocals *pml, bool gravity)
{
    PlayerState *ps = pm->ps;
    Vec3 &velocity = PmVec(ps->velocity);
    Vec3 &origin = PmVec(ps->origin);
    // What a running timer restores: the start velocity with this step's
    // gravity, so a player under a timer still falls.
    Vec3 primal = velocity;
    Vec3 endVelocity = velocity;
    if (gravity)
    {
        endVelocity.z = velocity.z - (float)ps->gravity * pml->frametime;
        velocity.z = (velocity.z + endVelocity.z) * 0.5f;
        primal.z = endVelocity.z;
        if (pml->groundPlane)
            PM_ClipVelocity(velocity, pml->groundTrace.normal, velocity);
    }

    PmClipPlanes planes = {};
    if (pml->groundPlane)
        PM_AddClipPlane(&planes, pml->groundTrace.normal);
    Vec3 direction;
    Vec3NormalizeTo(velocity, direction);
    PM_AddClipPlane(&planes, direction);

    float timeLeft = pml->frametime;
    int bump;
    for (bump = 0; bump < SLIDE_BUMPS; ++bump)
    {
        Vec3 end = Vec3Mad(origin, timeLeft, velocity);
        TraceResult trace;
        PM_PlayerTrace(pm, &trace, origin, pm->mins, pm->maxs, end, ps->clientNum, pm->tracemask);
        if (trace.allsolid)
        {
            velocity.z = 0.0f;
            return true;
        }
        if (trace.fraction > 0.0f)
            origin = PM_TraceEnd(origin, end, trace);
        if (trace.fraction == 1.0f)
            break;
        PM_AddTouchEnt(pm, PM_TraceEntity(trace));
        timeLeft -= timeLeft * trace.fraction;

        if (planes.count >= PM_MAX_CLIP_PLANES)
        {
            velocity = Vec3{0.0f, 0.0f, 0.0f};
            return true;
        }
        // The same plane again: nudge off it instead of clipping twice.
        int i;
        for (i = 0; i < planes.count; ++i)
        {
            if (Vec3Dot(trace.normal, planes.normals[i]) > 0.999f)
            {
                PM_ClipVelocity(velocity, trace.normal, velocity);
                velocity = Vec3Add(trace.normal, velocity);
                break;
            }
        }
        if (i < planes.count)
            continue;
        PM_AddClipPlane(&planes, trace.normal);
        PM_SortPlanes(&planes, velocity);

        for (i = 0; i < planes.count; ++i)
        {
            const Vec3 &plane = planes.normals[i];
            float into = Vec3Dot(velocity, plane);
            if (into >= 0.1f)
                continue;
            if (-into > pml->impactSpeed)
                pml->impactSpeed = -into;
            Vec3 clip, endClip;
            PM_ClipVelocity(velocity, plane, clip);
            PM_ClipVelocity(endVelocity, plane, endClip);
            bool stopped = false;
            for (int j = 0; j < planes.count && !stopped; ++j)
            {
                if (j == i)
                    continue;
                const Vec3 &second = planes.normals[j];
                if (Vec3Dot(clip, second) >= 0.1f)
                    continue;
                PM_ClipVelocity(clip, second, clip);
                PM_ClipVelocity(endClip, second, endClip);
                if (Vec3Dot(clip, plane) >= 0.0f)
                    continue;
                // Into both planes: slide along their crease.
                Vec3 crease = Vec3Cross(plane, second);
                Vec3Normalize(crease);
                clip = Vec3Scale(crease, Vec3Dot(crease, velocity));
                endClip = Vec3Scale(crease, Vec3Dot(crease, endVelocity));
                for (int k = 0; k < planes.count; ++k)
                {
                    if (k == i || k == j)
                        continue;
                    if (Vec3Dot(clip, planes.normals[k]) >= 0.1f)
                        continue;
                    stopped = true;
                    break;
                }
            }
            if (stopped)
            {
                velocity = Vec3{0.0f, 0.0f, 0.0f};
                return true;
            }
            velocity = clip;
            endVelocity = endClip;
            break;
        }
    }
    if (gravity)
        velocity = endVelocity;
    if (ps->pm_time)
        velocity = primal;
    return bump != 0;
}

void PM_StepSlideMove(PmoveContext *pm, PmoveLocals *pml, bool gravity)
{
    PlayerState *ps = pm->ps;
    Vec3 &origin = PmVec(ps->origin);
    Vec3 &velocity = PmVec(ps->velocity);

    // A climber is never on the ground here, even with his feet on the
    // floor: he steps up the ladder, not back down onto the floor.
    const bool onLadder = (ps->pm_flags & PMF_LADDER) != 0;
    const bool grounded = !onLadder && pml->groundPlane != 0;
    if (onLadder || (!grounded && (ps->pm_flags & PMF_JUMPING) && ps->pm_time))
    {
        ps->jumpOriginZ = 0.0f;
        ps->pm_flags &= ~PMF_JUMPING;
    }

    const Vec3 startOrigin = origin;
    const Vec3 startVelocity = velocity;
    const bool blocked = PM_SlideMove(pm, pml, gravity);
    float stepSize = (ps->pm_flags & PMF_PRONE) ? STEP_SIZE_PRONE : STEP_SIZE;
    bool jumpStep = false;

    if (!grounded)
    {
        float jumpTop = ps->jumpOriginZ + bgdvar.jump_height->current.value;
        if ((ps->pm_flags & PMF_JUMPING) && blocked && startOrigin.z < jumpTop)
        {
            // Up to the top of the jump arc, no higher.
            stepSize = bgdvar.jump_stepSize->current.value;
            if (stepSize > jumpTop - startOrigin.z)
                stepSize = jumpTop - startOrigin.z;
            if (stepSize < 1.0f)
                return;
            jumpStep = true;
        }
        else if (!((ps->pm_flags & PMF_LADDER) && startVelocity.z > 0.0f))
            return;
    }

    const Vec3 slideOrigin = origin;
    const Vec3 slideVelocity = velocity;
    float rise = 0.0f;
    bool raised = false;
    TraceResult trace;
    if (blocked || pml->groundTrace.normal.z < 0.9f)
    {
        Vec3 up = startOrigin;
        up.z += stepSize + 1.0f;
        PM_PlayerTrace(pm, &trace, startOrigin, pm->mins, pm->maxs, up, ps->clientNum, pm->tracemask);
        rise = (stepSize + 1.0f) * trace.fraction - 1.0f;
        if (rise >= 1.0f)
        {
            origin = startOrigin;
            origin.z += rise;
            velocity = startVelocity;
            PM_SlideMove(pm, pml, gravity);
            raised = true;
        }
        else
            rise = 0.0f;
    }

    bool undo = false;         // back to the plain slide, as it ended
    bool notFurther = false;   // back to it, then down onto the floor
    if (grounded || raised)
    {
        Vec3 start = origin;
        Vec3 down = origin;
        down.z -= rise + (grounded ? STEP_DOWN : 0.0f);
        PM_PlayerTrace(pm, &trace, start, pm->mins, pm->maxs, down, ps->clientNum, pm->tracemask);
        int hit = PM_TraceEntity(trace);
        if (trace.fraction < 1.0f && hit >= 0 && hit < PLAYER_SLOTS)
            undo = true;   // never onto another player
        else if (trace.fraction < 1.0f && !trace.walkable && trace.normal.z < 0.3f)
            undo = true;
        else if (trace.fraction < 1.0f)
        {
            origin = PM_TraceEnd(start, down, trace);
            PM_ProjectVelocity(velocity, trace.normal, velocity);
        }
        else
            origin.z -= rise;
    }

    if (raised && !undo)
    {
        // Keep the step only when it got further than the plain slide.
        Vec3 along;
        Vec3NormalizeTo(startVelocity, along);
        float stepped = Vec3Dot(Vec3Sub(origin, startOrigin), along);
        float plain = Vec3Dot(Vec3Sub(slideOrigin, startOrigin), along);
        notFurther = stepped - plain <= 0.001f;
    }
    if (undo || notFurther)
    {
        origin = slideOrigin;
        velocity = slideVelocity;
        if (notFurther && grounded)
            PM_StepDown(pm, STEP_DOWN);
    }

    if (jumpStep && origin.z > startOrigin.z)
        Jump_ClampVelocity(ps, origin);

    if (!grounded || ps->pm_type >= PM_DEAD)
        return;
    if ((ps->pm_flags & PMF_PRONE) && !PM_ProneMoveCheck(pm, pml))
        return;
    float delta = origin.z - startOrigin.z;
    if (fabsf(delta) <= 0.5f)
        return;
    int d = FloatRoundToInt(delta);
    if (d == 0)
        return;
    if (pm->stepTime < ps->commandTime - 1000 || pm->stepTime > ps->commandTime)
        pm->stepHeight = 0.0f;
    pm->stepHeight += (float)d;
    pm->stepTime = ps->commandTime;
    float ratio = fabsf(delta) / stepSize;
    if (ratio > 1.0f)
        ratio = 1.0f;
    velocity = Vec3Scale(velocity, (1.0f - ratio) * 0.8f + 0.2f);
    pm->xyspeed = sqrtf(velocity.x * velocity.x + velocity.y * velocity.y);
    if (abs(d) > 3 && ps->groundEntityNum != CM_ENTITYNUM_NONE)
    {
        int oldBobCycle = ps->bobCycle;
        float advance = fminf((float)abs(d) * 0.5f, 4.0f) * 1.25f + 7.0f;
        ps->bobCycle = (int)((float)oldBobCycle + advance) & 255;
        PM_FootstepEvent(pm, pml, oldBobCycle, ps->bobCycle, EV_FOOTSTEP_RUN);
    }
}
