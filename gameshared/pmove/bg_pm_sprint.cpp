// Sprinting, the bayonet charge and foliage sounds.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>

#include "core/core.h"

namespace
{
enum
{
    SPRINT_TIME_LIMIT = 16383,   // what the sprint fields of the state can carry
    SPRINT_JUMP_PENALTY_MSEC = 800,
    SPRINT_START_BUTTONS = 0xc435,
    SPRINT_CONTINUE_BUTTONS = 0xc735,
    SPRINT_START_FLAGS = PMF_SHELLSHOCKED | PMF_SIGHT_AIMING | PMF_LADDER | PMF_MANTLE,
    SPRINT_CONTINUE_FLAGS = PMF_SHELLSHOCKED | PMF_SIGHT_AIMING | PMF_LADDER,
    CONTENTS_FOLIAGE = 0x2,
    MELEE_CHARGE_DEBUG_DIST = 250,
};

bool PM_WeaponBlocksSprint(const PlayerState *ps)
{
    return ps->weaponstate >= 13 && ps->weaponstate <= 21;
}

bool PM_SprintStartBlocked(const PmoveContext *pm)
{
    const PlayerState *ps = pm->ps;
    if (ps->pm_flags & PMF_LADDER)
        return true;
    if (ps->waterLevel >= 2)
        return true;
    if (pm->cmd.forwardmove <= bgdvar.player_sprintForwardMinimum->current.integer)
        return true;
    if ((pm->cmd.buttons & SPRINT_START_BUTTONS) || ps->leanf != 0.0f || (ps->pm_flags & SPRINT_START_FLAGS))
        return true;
    // Right after a jump the weapon's state does not keep the sprint back.
    if ((ps->pm_flags & PMF_JUMPING) && ps->pm_time == 0)
        return false;
    return PM_WeaponBlocksSprint(ps);
}

bool PM_SprintContinueBlocked(const PmoveContext *pm)
{
    const PlayerState *ps = pm->ps;
    return ps->waterLevel >= 2 || (ps->pm_flags & SPRINT_CONTINUE_FLAGS) ||
           pm->cmd.forwardmove <= bgdvar.player_sprintForwardMinimum->current.integer ||
           (pm->cmd.buttons & SPRINT_CONTINUE_BUTTONS) || ps->leanf != 0.0f || PM_WeaponBlocksSprint(ps);
}

void PM_EndSprint(PmoveContext *pm, int now, int delay)
{
    PlayerState *ps = pm->ps;
    ps->sprintState.sprintDelay = delay;
    ps->sprintState.lastSprintEnd = now;
    ps->pm_flags &= ~PMF_SPRINTING;
    if (pm->cmd.buttons & BUTTON_SPRINT)
        ps->sprintState.sprintButtonUpRequired = 1;
}

bool PM_RoomForBox(PmoveContext *pm, const Vec3 &maxs)
{
    TraceResult trace;
    const Vec3 &origin = PmVec(pm->ps->origin);
    PM_Trace(pm, &trace, origin, playerMins, maxs, origin, pm->ps->clientNum, pm->tracemask);
    return !trace.allsolid && !trace.startsolid;
}

void PM_EndMeleeCharge(PlayerState *ps)
{
    // Only a charge that ran caps the upward speed: a player who was not
    // charging keeps the launch of a jump or a blast.
    const bool charging = (ps->pm_flags & PMF_MELEE_CHARGE) != 0;
    ps->pm_flags &= ~PMF_MELEE_CHARGE;
    ps->meleeChargeYaw = 0.0f;
    ps->meleeChargeDist = 0;
    ps->meleeChargeTime = 0;
    if (charging && bgdvar.player_bayonetLaunchProof->current.enabled)
    {
        const float cap = bgdvar.player_bayonetLaunchZCap->current.value;
        if (ps->velocity[2] > cap)
            ps->velocity[2] = cap;
    }
}
}   // namespace

int BG_GetMaxSprintTime(const PlayerState *ps)
{
    float seconds;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
        seconds = bgdvar.vehicle_perk_boost_duration_seconds->current.value;
    else
        seconds = BG_GetWeaponDef(ps->weapon)->sprintDurationScale * bgdvar.player_sprintTime->current.value;
    float msec = seconds * 1000.0f;
    if (BG_HasPerk(ps->perks, PERK_LONGERSPRINT))
        msec *= bgdvar.perk_sprintMultiplier->current.value;
    // Limit before the conversion: a large multiplier must not overflow it.
    if (!(msec > 0.0f))
        return 0;
    if (msec >= (float)SPRINT_TIME_LIMIT)
        return SPRINT_TIME_LIMIT;
    return (int)msec;
}

int PM_GetSprintLeft(const PlayerState *ps, int now)
{
    const int maxTime = BG_GetMaxSprintTime(ps);
    const SprintState &sprint = ps->sprintState;
    if (bgdvar.player_sprintUnlimited->current.enabled || sprint.lastSprintStart == 0)
        return maxTime;
    int left;
    if (ps->pm_flags & PMF_SPRINTING)
        left = sprint.lastSprintStart + sprint.sprintStartMaxLength - now;
    else
    {
        left = (sprint.lastSprintStart + sprint.sprintStartMaxLength - sprint.lastSprintEnd) +
               (now - sprint.lastSprintEnd);
        if (sprint.sprintDelay)
            left -= (int)(bgdvar.player_sprintRechargePause->current.value * 1000.0f);
    }
    if (left < 0)
        return 0;
    return left < maxTime ? left : maxTime;
}

void PM_UpdateSprint(PmoveContext *pm, const PmoveLocals *)
{
    PlayerState *ps = pm->ps;
    SprintState &sprint = ps->sprintState;
    const int now = ps->commandTime;
    if (!(pm->cmd.buttons & BUTTON_SPRINT))
        sprint.sprintButtonUpRequired = 0;

    if ((ps->pm_type != PM_NORMAL && ps->pm_type != PM_NORMAL_LINKED) || BG_GetMaxSprintTime(ps) <= 0)
    {
        if (ps->pm_flags & PMF_SPRINTING)
            PM_EndSprint(pm, now, 0);
        return;
    }

    if (ps->pm_flags & PMF_SPRINTING)
    {
        if (bgdvar.player_sprintUnlimited->current.enabled ||
            now - sprint.lastSprintStart < sprint.sprintStartMaxLength)
        {
            if (PM_SprintContinueBlocked(pm))
            {
                PM_EndSprint(pm, now, 0);
                if (pm->cmd.buttons & BUTTON_JUMP)
                    sprint.lastSprintEnd += SPRINT_JUMP_PENALTY_MSEC;
            }
        }
        else
            PM_EndSprint(pm, now, 1);
        return;
    }

    if (sprint.sprintDelay &&
        now - sprint.lastSprintEnd < (int)(bgdvar.player_sprintRechargePause->current.value * 1000.0f))
        return;
    if (!(pm->cmd.buttons & BUTTON_SPRINT) || (ps->pm_flags & PMF_NO_SPRINT) || sprint.sprintButtonUpRequired)
        return;
    if (PM_SprintStartBlocked(pm))
        return;
    // Sprinting stands the player up: there must be room for it.
    if ((ps->pm_flags & PMF_PRONE) && !PM_RoomForBox(pm, playerCrouchMaxs))
        return;
    if ((ps->pm_flags & (PMF_PRONE | PMF_DUCKED)) && !PM_RoomForBox(pm, playerStandMaxs))
        return;
    const int left = PM_GetSprintLeft(ps, now);
    if ((float)left > bgdvar.player_sprintMinTime->current.value * 1000.0f)
    {
        sprint.sprintStartMaxLength = left;
        sprint.lastSprintStart = now;
        ps->pm_flags |= PMF_SPRINTING;
    }
}

void PM_GetMeleeChargeVelocity(const PlayerState *ps, Vec3 *velocity, int *chargeTime)
{
    float dist = (float)ps->meleeChargeDist;
    if (BG_GetWeaponDef(ps->weapon)->bayonet)
        dist -= (float)bgdvar.player_bayonetTargetDist->current.integer;
    const float friction = bgdvar.player_meleeChargeFriction->current.value;
    // The speed that friction brings to rest over the distance; a target
    // already closer than the stop distance backs the player off.
    float speed = sqrtf(2.0f * friction * fabsf(dist));
    if (dist < 0.0f)
        speed = -speed;
    const float yaw = ps->meleeChargeYaw * COM_DEG2RAD;
    velocity->x = cosf(yaw) * speed;
    velocity->y = sinf(yaw) * speed;
    velocity->z = ps->velocity[2];
    *chargeTime = (int)(speed / friction * 1000.0f);
}

void PM_CheckMeleeCharge(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (bgdvar.player_bayonetLaunchDebugging->current.enabled && (pm->cmd.buttons & BUTTON_MELEE))
    {
        pm->cmd.meleeChargeYaw = ps->viewangles[1];
        pm->cmd.meleeChargeDist = MELEE_CHARGE_DEBUG_DIST;
    }
    if (!(ps->pm_flags & PMF_MELEE_CHARGE) || ps->pm_type != PM_NORMAL || (ps->eFlags & EF_TURRET_ACTIVE) ||
        (ps->pm_flags & (PMF_MANTLE | PMF_LADDER)))
    {
        PM_EndMeleeCharge(ps);
        return;
    }

    bool recompute = ps->meleeChargeTime <= 0;
    if (BG_GetWeaponDef(ps->weapon)->bayonet)
    {
        // The client keeps the distance to the target up to date.
        ps->meleeChargeYaw = pm->cmd.meleeChargeYaw;
        ps->meleeChargeDist = pm->cmd.meleeChargeDist;
        recompute = true;
    }
    if (recompute)
    {
        Vec3 velocity;
        PM_GetMeleeChargeVelocity(ps, &velocity, &ps->meleeChargeTime);
        PmVec(ps->velocity) = velocity;
    }

    ps->meleeChargeTime -= pml->msec;
    if (bgdvar.player_bayonetLaunchProof->current.enabled)
    {
        // A slope or a push must not turn the charge into a launch.
        const float cap = bgdvar.player_bayonetLaunchZCap->current.value;
        const float horizontal = sqrtf(ps->velocity[0] * ps->velocity[0] + ps->velocity[1] * ps->velocity[1]);
        if (ps->velocity[2] > cap)
        {
            ps->velocity[2] = cap;
            ps->meleeChargeTime = 0;
        }
        if (ps->velocity[2] > horizontal)
        {
            ps->velocity[2] = horizontal;
            ps->meleeChargeTime = 0;
        }
    }
    // A negative time (a target inside the stop distance) ends it as well.
    if (ps->meleeChargeTime <= 0)
        PM_EndMeleeCharge(ps);
}

void PM_StartMeleeCharge(PlayerState *ps, float yaw, int distance)
{
    if (distance == 0)
    {
        PM_EndMeleeCharge(ps);
        return;
    }
    ps->pm_flags |= PMF_MELEE_CHARGE;
    ps->meleeChargeYaw = yaw;
    ps->meleeChargeDist = distance;
}

void PM_FoliageSounds(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    const int now = ps->commandTime;
    const float minSpeed = bgdvar.bg_foliagesnd_minspeed->current.value;
    if (pm->xyspeed < minSpeed)
    {
        if (now - ps->foliageSoundTime >= bgdvar.bg_foliagesnd_resetinterval->current.integer)
            ps->foliageSoundTime = 0;
        return;
    }

    const float maxSpeed = bgdvar.bg_foliagesnd_maxspeed->current.value;
    float fraction = 1.0f;
    if (maxSpeed > minSpeed)
        fraction = ClampFloat((pm->xyspeed - minSpeed) / (maxSpeed - minSpeed), 0.0f, 1.0f);
    const int slow = bgdvar.bg_foliagesnd_slowinterval->current.integer;
    const int fast = bgdvar.bg_foliagesnd_fastinterval->current.integer;
    const int interval = slow + (int)((float)(fast - slow) * fraction);
    if (now - ps->foliageSoundTime < interval)
        return;

    const Vec3 mins = Vec3Scale(pm->mins, 0.75f);
    const Vec3 maxs = {pm->maxs.x * 0.75f, pm->maxs.y * 0.75f, pm->maxs.z * 0.9f};
    const Vec3 &origin = PmVec(ps->origin);
    TraceResult trace;
    PM_Trace(pm, &trace, origin, mins, maxs, origin, ps->clientNum, CONTENTS_FOLIAGE);
    if (trace.startsolid || trace.allsolid)
    {
        BG_AddPredictableEventToPlayerstate(EV_FOLIAGE_SOUND, 0, ps);
        ps->foliageSoundTime = now;
    }
}
