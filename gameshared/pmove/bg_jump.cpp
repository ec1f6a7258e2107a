// Jumping: the jump start, ladder push-off and the landing slowdown.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>
#include <stdint.h>

#include "core/core.h"

namespace
{
// Decides when a player may jump, launches him, and slows him once he lands. Jump_Check holds the
// conditions; when they pass it calls Jump_Start for the velocity, Jump_AddEvent for the sound
// and, on a ladder, Jump_PushOffLadder. Jump_Start leaves PMF_JUMPING set, pm_time at 0 and the
// take-off height in jumpOriginZ. Jump_ApplySlowdown reads that 0 as a fresh landing and starts
// the timer, which Jump_GetLandFactor and the next Jump_Start then turn into a scale.
enum
{
    JUMP_REPEAT_MS = 500,
    JUMP_SLOWDOWN_MS = 1800,
    JUMP_SLOWDOWN_SHORT_MS = 1200,
    JUMP_SLOWDOWN_FULL_MS = 1700,
    SURF_NO_FOOTSTEPS = 0x2000,
    SURFACE_WATER = 20,
    SURFACE_LADDER = 21,
};

bool PM_SlowdownEnabled()
{
    return bgdvar.jump_slowdownEnable->current.enabled;
}

// How much weaker a jump or how much stronger the friction is while the
// landing slowdown runs: from 1 up to 2.5 at 1700 ms and more.
float Jump_SlowdownScale(int pmTime)
{
    // Linear up to the cap: 850 ms gives 1 + 850 * 1.5 / 1700 = 1.75.
    if (pmTime < JUMP_SLOWDOWN_FULL_MS)
        return 1.0f + (float)pmTime * 1.5f / (float)JUMP_SLOWDOWN_FULL_MS;
    return 2.5f;
}

void Jump_EndJumpState(PlayerState *ps)
{
    ps->pm_flags &= ~PMF_JUMPING;
    ps->jumpOriginZ = 0.0f;
}
}   // namespace

bool Jump_Check(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_flags & (PMF_NO_JUMP | PMF_MOVE_LOCKED | PMF_MANTLE))
        return false;
    if (ps->pm_type > PM_LASTSTAND_LINKED)
        return false;
    // Wide arithmetic: the jump time is a stamp of any earlier command.
    int64_t sinceJump = (int64_t)ps->commandTime - ps->jumpTime;
    // A negative difference, a jump stamped later than this command, does not block the jump.
    if (sinceJump >= 0 && sinceJump < JUMP_REPEAT_MS)
        return false;
    if (PM_GetEffectiveStance(ps) != PM_EFF_STANCE_DEFAULT)
        return false;
    if (!(pm->cmd.buttons & BUTTON_JUMP))
        return false;
    if (pm->oldcmd.buttons & BUTTON_JUMP)
    {
        // Held since the last command: one jump per press.
        pm->cmd.buttons &= ~BUTTON_JUMP;
        return false;
    }
    Jump_Start(pm, pml, bgdvar.jump_height->current.value);
    // Has to run before the push-off, which clears the PMF_LADDER flag that picks the ladder
    // sound.
    Jump_AddEvent(ps, pml);
    if (ps->pm_flags & PMF_LADDER)
        Jump_PushOffLadder(ps, pml);
    BG_AnimScriptEvent(ps, pm->cmd.forwardmove < 0 ? ANIM_ET_JUMPBK : ANIM_ET_JUMP, false, true);
    return true;
}

void Jump_Start(PmoveContext *pm, PmoveLocals *pml, float height)
{
    PlayerState *ps = pm->ps;
    // From v^2 = 2gh: gravity 800 and height 39 give 62400, a take-off speed of about 250.
    float speedSq = 2.0f * (float)ps->gravity * height;
    // Reads pm_time before it is reset below. The scale divides the squared speed, so it is the
    // height that shrinks: at 1700 ms a jump reaches 1/2.5 of its normal height.
    if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time <= JUMP_SLOWDOWN_MS && PM_SlowdownEnabled())
        speedSq /= Jump_SlowdownScale(ps->pm_time);
    pml->walking = 0;
    pml->groundPlane = 0;
    ps->groundEntityNum = CM_ENTITYNUM_NONE;
    ps->jumpOriginZ = ps->origin[2];
    ps->jumpTime = ps->commandTime;
    ps->velocity[2] = speedSq > 0.0f ? sqrtf(speedSq) : 0.0f;
    // pm_time is shared with the hard landing timer, so the flags that give it that meaning go
    // when it is reset.
    ps->pm_flags &= ~(PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK);
    ps->pm_flags |= PMF_JUMPING;
    ps->pm_time = 0;
    ps->sprintState.sprintButtonUpRequired = 0;
    ps->aimSpreadScale += bgdvar.jump_spreadAdd->current.value;
    if (ps->aimSpreadScale > 255.0f)
        ps->aimSpreadScale = 255.0f;
}

void Jump_AddEvent(PlayerState *ps, PmoveLocals *pml)
{
    if (ps->pm_flags & PMF_LADDER)
    {
        BG_AddPredictableEventToPlayerstate(EV_JUMP, SURFACE_LADDER, ps);
        return;
    }
    int surfaceFlags = pml->groundTrace.surfaceFlags;
    // Tested before the water, so such a surface stays silent even when wet.
    if (surfaceFlags & SURF_NO_FOOTSTEPS)
        return;
    if (ps->waterLevel > 0)
    {
        BG_AddPredictableEventToPlayerstate(EV_JUMP, SURFACE_WATER, ps);
        return;
    }
    int surface = (surfaceFlags & SURF_TYPE_MASK) >> SURF_TYPE_SHIFT;
    if (surface)
        BG_AddPredictableEventToPlayerstate(EV_JUMP, surface, ps);
}

// Replaces the horizontal velocity with a push along the level view direction and keeps three
// quarters of the vertical speed.
void Jump_PushOffLadder(PlayerState *ps, PmoveLocals *pml)
{
    ps->velocity[2] *= 0.75f;
    Vec3 dir = pml->forward;
    dir.z = 0.0f;
    Vec3Normalize(dir);
    const Vec3 &normal = PmVec(ps->vLadderVec);
    float into = Vec3Dot(dir, normal);
    // The normal points away from the ladder, so a negative dot product means he looks into it.
    // The direction is then mirrored: view (1,0) against normal (-1,0) gives into = -1 and a push
    // along (-1,0).
    if (into < 0.0f)
    {
        dir = Vec3Sub(dir, Vec3Scale(normal, 2.0f * into));
        Vec3Normalize(dir);
    }
    float push = bgdvar.jump_ladderPushVel->current.value;
    ps->velocity[0] = dir.x * push;
    ps->velocity[1] = dir.y * push;
    ps->pm_flags &= ~PMF_LADDER;
}

void Jump_ApplySlowdown(PlayerState *ps)
{
    float factor = 1.0f;
    // The timers set below stop at 1800, so a larger value was set elsewhere, for example by a
    // hard landing, and the jump state ends.
    if (ps->pm_time >= JUMP_SLOWDOWN_MS + 1)
    {
        Jump_EndJumpState(ps);
        factor = 0.65f;
    }
    else if (ps->pm_time == 0)
    {
        // Just landed: below the take-off height plus a step the slowdown
        // runs long; a landing higher up is shorter and harder.
        if (ps->origin[2] < ps->jumpOriginZ + 18.0f)
        {
            ps->pm_time = JUMP_SLOWDOWN_MS;
            factor = 0.65f;
        }
        else
        {
            ps->pm_time = JUMP_SLOWDOWN_SHORT_MS;
            factor = 0.5f;
        }
    }
    // With the slowdown disabled the timer is still set; just the velocity is left alone.
    if (PM_SlowdownEnabled())
        PmVec(ps->velocity) = Vec3Scale(PmVec(ps->velocity), factor);
}

float Jump_GetLandFactor(PlayerState *ps)
{
    if (ps->pm_time > JUMP_SLOWDOWN_MS)
    {
        Jump_EndJumpState(ps);
        return 1.0f;
    }
    return PM_SlowdownEnabled() ? Jump_SlowdownScale(ps->pm_time) : 1.0f;
}

void Jump_ClampVelocity(PlayerState *ps, const Vec3 &origin)
{
    // The height still to be gained before the jump's peak. With jump height 39 and the player 19
    // above take-off, 20 remain, and gravity 800 allows sqrt(2 * 800 * 20), about 179 upward.
    float room = bgdvar.jump_height->current.value + ps->jumpOriginZ - origin.z;
    if (room < 0.1f)
    {
        ps->velocity[2] = 0.0f;
        return;
    }
    float most = sqrtf(2.0f * (float)ps->gravity * room);
    if (ps->velocity[2] > most)
        ps->velocity[2] = most;
}
