// The movement driver: steps of one command, traces and the touch list.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "core/core.h"

PmoveCallbacks pmoveCallbacks[2];
const Vec3 playerMins = {-15.0f, -15.0f, 0.0f};
const Vec3 playerStandMaxs = {15.0f, 15.0f, 70.0f};
const Vec3 playerCrouchMaxs = {15.0f, 15.0f, 50.0f};
const Vec3 playerProneMaxs = {15.0f, 15.0f, 30.0f};

namespace
{
// Weapon states the driver tests.
enum
{
    WEAPSTATE_READY = 0,
    WEAPSTATE_FIRING = 5,
    WEAPSTATE_RECHAMBERING = 7,
    WEAPSTATE_RELOAD_LAST = 11,
    WEAPSTATE_TURRET = 26,
    WEAPSTATE_TURRET_BREAKDOWN = 27,
    WEAPSTATE_TURRET_LAST = 28,
};

enum
{
    EF_MOUNTED = 0x300,   // on a turret or a deployed weapon
    EF_FIRING = 0x40,
    EF_MELEE_MIRROR = 0x20000,
    EF_VEHICLE = 0x4000,
    WEAPFLAG_OFFHAND_RECHAMBER = 0x8,
    WEAPFLAG_BREAKING_DOWN = 0x1000,
    // Contents a player passes through once it starts inside them: other
    // players and the clip of bodies and vehicles.
    CONTENTS_PASS_WHEN_INSIDE = 0x2000000 | 0x8000 | 0x4000,
    MANTLE_FLAGS_CLEARED_EACH_STEP = 0x50,
    CODE_WARNING_COLLISION = 8,
    CODE_WARNING_MS = 3000,
};

// The fixed growth of the gathered box, so that the next steps' boxes stay
// inside it and the visitor keeps its lists.
const Vec3 gatherExtent = {70.0f, 70.0f, 20.0f};
// Every content: the trace filters by its own mask, so one list serves
// every mask the movement code traces with.
const int gatherMask = -1;

bool PM_OnTurret(const PlayerState *ps)
{
    return (ps->eFlags & EF_MOUNTED) != 0;
}

bool PM_ClipEmpty(const PlayerState *ps, const WeaponDef *def)
{
    if (def->clipSize == 0)
        return false;
    int clip = def->clipIndex;
    if (clip < 0 || clip >= MAX_CLIP_INDEXES)
        return true;
    return ps->ammoclip[clip] <= 0;
}

void PM_ZeroMoves(PmoveContext *pm)
{
    pm->cmd.forwardmove = 0;
    pm->cmd.rightmove = 0;
}

void PM_NoGround(PlayerState *ps, PmoveLocals *pml)
{
    ps->groundEntityNum = CM_ENTITYNUM_NONE;
    pml->walking = 0;
    pml->groundPlane = 0;
}

// Leaving the ladder outside the moves that check it.
void PM_LeaveLadder(PlayerState *ps)
{
    if (ps->pm_flags & PMF_LADDER)
    {
        ps->pm_flags &= ~PMF_LADDER;
        ps->pm_flags |= PMF_LADDER_LEFT;
    }
}

void PM_FilterCommand(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    bool stop = true;
    if ((ps->pm_flags & PMF_FROZEN) || ps->weaponstate == WEAPSTATE_TURRET)
        pm->cmd.buttons &= 0x1300;
    else if (ps->pm_flags & PMF_MOVE_LOCKED)
        pm->cmd.buttons &= 0x1301;
    else if (PM_WeaponFreezesMovement(ps))
        pm->cmd.buttons &= ~0x4c0;
    else
        stop = false;
    if (stop)
    {
        PM_ZeroMoves(pm);
        PmVec(ps->velocity) = Vec3{0.0f, 0.0f, 0.0f};
    }
    if (ps->locationSelectionInfo)
    {
        pm->cmd.buttons &= 0x1b02;
        PM_ZeroMoves(pm);
    }
}

// Held still while aiming prone: released when the player stops being able
// to aim that way, or pushes a move harder than the last command did.
void PM_UpdateProneHold(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    // Only a player held still has aiming to give up: a prone player who
    // starts to crawl without it keeps aiming as it was.
    if (!(ps->pm_flags & PMF_PRONE_HELD_STILL))
        return;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    if (PM_GetEffectiveStance(ps) != PM_EFF_STANCE_PRONE || (def->adsOverlayReticle && ps->fWeaponPosFrac > 0.0f) ||
        PM_OnTurret(ps))
    {
        ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
        return;
    }
    bool grew =
        abs(pm->cmd.forwardmove) > abs(pm->oldcmd.forwardmove) || abs(pm->cmd.rightmove) > abs(pm->oldcmd.rightmove);
    if (grew)
    {
        if (BG_ReleaseWeaponForMovement(ps))
        {
            ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
            BG_ResetAds(ps);
        }
    }
    else if (!(ps->pm_flags & PMF_SIGHT_AIMING) &&
             ((ps->weaponstate >= 0 && ps->weaponstate <= 4) || ps->weaponstate == WEAPSTATE_RECHAMBERING))
        ps->pm_flags &= ~PMF_PRONE_HELD_STILL;
}

void PM_UpdateFiringFlag(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if (pm->cmd.buttons & BUTTON_MELEE_MIRROR)
        ps->eFlags |= EF_MELEE_MIRROR;
    else
        ps->eFlags &= ~EF_MELEE_MIRROR;
    ps->eFlags &= ~EF_FIRING;
    if (ps->pm_flags & PMF_MOVE_LOCKED || PM_OnTurret(ps))
        return;
    if (ps->weaponstate != WEAPSTATE_READY && ps->weaponstate != WEAPSTATE_FIRING)
        return;
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    if (PM_ClipEmpty(ps, def) || !BG_WeaponMayFire(ps) || (ps->weapFlags & WEAPFLAG_OFFHAND_RECHAMBER))
        return;
    if (((pm->cmd.buttons & BUTTON_ATTACK) && ps->waterLevel < 3) || ps->weaponTime > 0)
        ps->eFlags |= EF_FIRING;
}

void PM_SetDirectionFlag(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if (pm->cmd.forwardmove < 0)
        ps->pm_flags |= PMF_BACKWARDS;
    else if (pm->cmd.forwardmove > 0 || pm->cmd.rightmove != 0)
        ps->pm_flags &= ~PMF_BACKWARDS;
}

void PM_LinkedStep(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    PM_LeaveLadder(ps);
    ps->groundEntityNum = CM_ENTITYNUM_NONE;
    PmVec(ps->velocity) = Vec3{0.0f, 0.0f, 0.0f};
    if (ps->pm_flags & PMF_SCRIPTED_ANIM)
        PM_UpdateScriptedAnim(pm);
    BG_UpdateAdsButton(pm);
    PM_UpdateSprint(pm, pml);
    PM_UpdateAimWalk(pm);
    PM_DropTimers(ps, pml);
    PM_CheckDuck(pm, pml);
    PM_Footsteps(pm, pml);
    BG_RunWeaponStep(pm, pml->msec, pml->frametime);
    if ((ps->eFlags & EF_VEHICLE) && ps->vehiclePos == 0 && ps->viewlocked_entNum != CM_ENTITYNUM_NONE)
    {
        const PmoveCallbacks &row = PM_Callbacks(pm);
        if (row.vehicleCommand)
            row.vehicleCommand(pm->localClientNum, ps->viewlocked_entNum, &pm->cmd);
    }
}

void PM_FlyingStep(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    BG_UpdateAdsButton(pm);
    PM_UpdateSprint(pm, pml);
    if (ps->pm_type == PM_FROZEN)
    {
        BG_UpdateAdsFraction(pm, pml->frametime);
        return;
    }
    PM_UpdateAimWalk(pm);
    PM_DropTimers(ps, pml);
    if (ps->pm_type == PM_NOCLIP)
        PM_NoclipMove(pm, pml);
    else if (ps->pm_type == PM_UFO)
        PM_UFOMove(pm, pml);
    else
    {
        PM_CheckDuck(pm, pml);
        PM_SpectatorMove(pm, pml);
    }
    BG_UpdateAdsFraction(pm, pml->frametime);
}

// The turret breaks down when its clip runs dry or the turret is gone.
void PM_CheckTurretBreakdown(PlayerState *ps)
{
    if (ps->weaponstate == WEAPSTATE_TURRET && PM_OnTurret(ps))
        ps->weaponstate = WEAPSTATE_TURRET_BREAKDOWN;
    if (ps->weaponstate != WEAPSTATE_TURRET_BREAKDOWN || (ps->weapFlags & WEAPFLAG_BREAKING_DOWN))
        return;
    if (PM_ClipEmpty(ps, BG_GetWeaponDef(ps->weapon)) || !PM_OnTurret(ps))
    {
        ps->weapFlags |= WEAPFLAG_BREAKING_DOWN;
        BG_AddPredictableEventToPlayerstate(EV_WEAPON_BREAKING_DOWN, 0, ps);
    }
}

void PM_MountedStep(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    PM_NoGround(ps, pml);
    PmVec(ps->velocity) = Vec3{0.0f, 0.0f, 0.0f};
    BG_UpdateAdsButton(pm);
    PM_UpdateSprint(pm, pml);
    PM_UpdateAimWalk(pm);
    BG_UpdateNightVision(pm);
    PM_DropTimers(ps, pml);
    PM_CheckDuck(pm, pml);
    BG_UpdateAdsFraction(pm, pml->frametime);
    PM_Footsteps(pm, pml);
    if (ps->weaponstate < WEAPSTATE_TURRET || ps->weaponstate > WEAPSTATE_TURRET_LAST)
        BG_SetWeaponReady(ps);
    BG_RunWeaponStepRestricted(pm, pml->msec, pml->frametime);
}

// A move that got less than half as far as the velocity says was blocked:
// the velocity becomes what was really moved. A fall from rest moves exactly
// half of its end speed; the margin keeps rounding of the origin from taking
// that for a block. The velocity is kept whole so that the server and the
// predicting client stay in step.
void PM_FinishVelocity(PlayerState *ps, const PmoveLocals *pml)
{
    Vec3 moved = Vec3Sub(PmVec(ps->origin), pml->previous_origin);
    Vec3 &velocity = PmVec(ps->velocity);
    float ft = pml->frametime;
    if (Vec3LengthSq(velocity) * 0.25f > Vec3LengthSq(moved) / (ft * ft) * 1.01f)
        velocity = Vec3Scale(moved, 1.0f / ft);
    float f = ft > 1.0f ? 1.0f : ft;
    ps->oldVelocity[0] += (velocity.x - ps->oldVelocity[0]) * f;
    ps->oldVelocity[1] += (velocity.y - ps->oldVelocity[1]) * f;
    for (int i = 0; i < 3; ++i)
        ps->velocity[i] = (float)FloatRoundToInt(ps->velocity[i]);
}

void PM_NormalStep(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    PM_CheckTurretBreakdown(ps);
    if (PM_OnTurret(ps))
    {
        PM_MountedStep(pm, pml);
        return;
    }
    if (!(ps->pm_flags & PMF_MANTLE))
    {
        BG_UpdateAdsButton(pm);
        PM_UpdateSprint(pm, pml);
        PM_UpdateAimWalk(pm);
        PM_CheckDuck(pm, pml);
        PM_GroundTrace(pm, pml);
    }
    Mantle_Check(pm, pml);
    if (ps->pm_flags & PMF_MANTLE)
    {
        PM_NoGround(ps, pml);
        BG_UpdateAdsButton(pm);
        PM_UpdateSprint(pm, pml);
        PM_UpdateAimWalk(pm);
        PM_CheckDuck(pm, pml);
        Mantle_Move(pm, pml);
        BG_RunWeaponStep(pm, pml->msec, pml->frametime);
        return;
    }
    if (ps->pm_flags & PMF_SCRIPTED_ANIM)
        PM_UpdateScriptedAnim(pm);
    if (ps->pm_flags & PMF_PRONE)
        PM_CheckProneGround(pm, pml);
    PM_DropTimers(ps, pml);
    if (ps->pm_type >= PM_LASTSTAND && pml->walking)
        PM_DeadMove(ps, pml);
    PM_CheckLadderMove(pm, pml);
    if (ps->pm_flags & PMF_LADDER)
        PM_LadderMove(pm, pml);
    else if (ps->waterLevel >= 3)
        PM_WaterMove(pm, pml);
    else if (pml->walking)
        PM_WalkMove(pm, pml);
    else
        PM_AirMove(pm, pml);
    PM_GroundTrace(pm, pml);
    PM_Footsteps(pm, pml);
    BG_RunWeaponStep(pm, pml->msec, pml->frametime);
    PM_FoliageSounds(pm);
    PM_FinishVelocity(ps, pml);
}
}   // namespace

const PmoveCallbacks &PM_Callbacks(const PmoveContext *pm)
{
    return pmoveCallbacks[pm->side ? PMOVE_SIDE_SERVER : PMOVE_SIDE_CLIENT];
}

// The mantle blocker request of the context is left alone here: the caller
// clears it before each call and the mantle code alone raises or clears it.
void Pmove(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    if ((ps->pm_flags & PMF_FROZEN) || ps->weaponstate == WEAPSTATE_TURRET)
    {
        pm->cmd.buttons &= 0x300;
        PM_ZeroMoves(pm);
    }
    else if (ps->pm_flags & PMF_MOVE_LOCKED)
    {
        pm->cmd.buttons &= 0x301;
        PM_ZeroMoves(pm);
    }
    const int finalTime = pm->cmd.serverTime;
    // Wide arithmetic: the game may set the command time anywhere.
    if ((int64_t)finalTime < (int64_t)ps->commandTime)
        return;
    if ((int64_t)finalTime - ps->commandTime > 1000)
        ps->commandTime = finalTime - 1000;
    pm->numtouch = 0;
    while (ps->commandTime != finalTime)
    {
        int msec = finalTime - ps->commandTime;
        if (msec > PMOVE_MAX_STEP_MSEC)
            msec = PMOVE_MAX_STEP_MSEC;
        pm->cmd.serverTime = ps->commandTime + msec;
        PmoveSingle(pm);
        // The step's own command time is the command's end; anything that
        // moved it elsewhere must not keep the loop running.
        ps->commandTime = pm->cmd.serverTime;
        pm->oldcmd = pm->cmd;
    }
}

void PmoveSingle(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    BG_UpdateConditionsFromPlayerState(pm);
    ps->waterLevel = 0;
    if (ps->pm_flags & PMF_MELEE_CHARGE)
        pm->cmd.forwardmove = 127;
    PM_FilterCommand(pm);

    ps->pm_flags &= ~PMF_STANCE_REFUSED;
    if (ps->pm_type >= PM_DEAD)
        pm->tracemask &= ~CONTENTS_PASS_WHEN_INSIDE;
    PM_UpdateProneHold(pm);
    if ((ps->pm_flags & PMF_SIGHT_AIMING) && PM_GetEffectiveStance(ps) == PM_EFF_STANCE_PRONE)
    {
        const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
        if (!(def->adsOverlayReticle && ps->fWeaponPosFrac > 0.0f))
            PM_ZeroMoves(pm);
    }
    PM_UpdateFiringFlag(pm);
    if (ps->pm_type < PM_DEAD && !(pm->cmd.buttons & (BUTTON_ATTACK | BUTTON_PRONE)))
        ps->pm_flags &= ~PMF_MOVE_LOCKED;

    PmoveLocals pml = {};
    int64_t msec = (int64_t)pm->cmd.serverTime - ps->commandTime;
    if (msec < 1)
        msec = 1;
    else if (msec > 200)
        msec = 200;
    pml.msec = (int)msec;
    ps->commandTime = pm->cmd.serverTime;
    pml.previous_origin = PmVec(ps->origin);
    pml.previous_velocity = PmVec(ps->velocity);
    pml.frametime = (float)pml.msec * 0.001f;

    BG_UpdateAimSpreadScale(pm, pml.msec, pml.frametime);
    PM_UpdateViewAngles(pm, &pml);
    ps->waterLevel = PM_GetWaterLevel(pm, PmVec(ps->origin));
    AngleVectors(PmVec(ps->viewangles), &pml.forward, &pml.right, &pml.up);

    PM_SetDirectionFlag(pm);
    if (ps->pm_type >= PM_LASTSTAND ||
        (PM_GetEffectiveStance(ps) == PM_EFF_STANCE_PRONE && (ps->pm_flags & PMF_PRONE_HELD_STILL)))
        PM_ZeroMoves(pm);
    ps->mantleState.flags &= ~MANTLE_FLAGS_CLEARED_EACH_STEP;
    PM_CheckMeleeCharge(pm, &pml);

    switch (ps->pm_type)
    {
    case PM_NORMAL_LINKED:
    case PM_DEAD_LINKED:
        PM_LinkedStep(pm, &pml);
        break;
    case PM_NOCLIP:
    case PM_UFO:
    case PM_SPECTATOR:
    case PM_FROZEN:
        PM_FlyingStep(pm, &pml);
        break;
    case PM_LASTSTAND:
    case PM_LASTSTAND_LINKED:
        if (ps->weaponstate == WEAPSTATE_TURRET)
            BG_SetWeaponReady(ps);
        ps->eFlags &= ~EF_MOUNTED;
        PM_NormalStep(pm, &pml);
        break;
    default:
        PM_NormalStep(pm, &pml);
        break;
    }
}

void PM_GatherEntityCollision(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                              colgeom_visitor_inlined_t<PMOVE_COLLISION_RESULTS> *visitor)
{
    Vec3 boxMins, boxMaxs;
    // Plain comparisons: fminf and fmaxf are library calls on this target,
    // and this runs before every trace.
    for (int i = 0; i < 3; ++i)
    {
        const float low = start[i] < end[i] ? start[i] : end[i];
        const float high = start[i] < end[i] ? end[i] : start[i];
        boxMins[i] = low + mins[i] - 1.0f;
        boxMaxs[i] = high + maxs[i] + 1.0f;
    }
    visitor->query_box(boxMins, boxMaxs, gatherMask, gatherExtent);
    if (visitor->count >= PMOVE_COLLISION_RESULTS)
    {
        // A full list may miss geometry: an empty one makes the trace walk
        // the whole world instead.
        Com_SetCodeWarning(CODE_WARNING_MS, CODE_WARNING_COLLISION, "code_warning_collision");
        visitor->count = 0;
    }
}

void PM_Trace(PmoveContext *pm, TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
              const Vec3 &end, int passEntityNum, int contentMask)
{
    PM_GatherEntityCollision(start, end, mins, maxs, &pm->collision);
    PM_Callbacks(pm).trace(results, start, mins, maxs, end, passEntityNum, contentMask, pm->collision.entries,
                           pm->collision.count);
}

void PM_PlayerTrace(PmoveContext *pm, TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs,
                    const Vec3 &end, int passEntityNum, int contentMask)
{
    PM_Trace(pm, results, start, mins, maxs, end, passEntityNum, contentMask);
    if (!results->startsolid || !(results->contents & CONTENTS_PASS_WHEN_INSIDE))
        return;
    PM_AddTouchEnt(pm, CM_TraceGetHitEntityNum(results));
    pm->tracemask &= ~CONTENTS_PASS_WHEN_INSIDE;
    PM_Trace(pm, results, start, mins, maxs, end, passEntityNum, contentMask & ~CONTENTS_PASS_WHEN_INSIDE);
}

void PM_AddTouchEnt(PmoveContext *pm, int entityNum)
{
    // Only real entities: the world and "nothing" are never touched.
    if (entityNum < 0 || entityNum >= CM_ENTITYNUM_WORLD)
        return;
    if (pm->numtouch < 0 || pm->numtouch >= PMOVE_MAX_TOUCH)
        return;
    for (int i = 0; i < pm->numtouch; ++i)
        if (pm->touchents[i] == entityNum)
            return;
    pm->touchents[pm->numtouch++] = entityNum;
}

int PM_GetEffectiveStance(const PlayerState *ps)
{
    switch (ps->viewHeightTarget)
    {
    case PM_VIEWHEIGHT_PRONE:
        return PM_EFF_STANCE_PRONE;
    case PM_VIEWHEIGHT_CROUCH:
        return PM_EFF_STANCE_DUCKED;
    case PM_VIEWHEIGHT_LASTSTAND:
        if (ps->waterLevel == 0)
            return PM_EFF_STANCE_PRONE;
        if (ps->waterLevel == 1)
            return PM_EFF_STANCE_DUCKED;
        return PM_EFF_STANCE_DEFAULT;
    default:
        return PM_EFF_STANCE_DEFAULT;
    }
}

bool PM_WeaponFreezesMovement(const PlayerState *ps)
{
    return ps->weaponstate == WEAPSTATE_FIRING && BG_GetWeaponDef(ps->weapon)->freezeMovementWhenFiring;
}

void PM_DropTimers(PlayerState *ps, PmoveLocals *pml)
{
    if (ps->pm_time)
    {
        if (pml->msec >= ps->pm_time)
        {
            ps->pm_flags &= ~(PMF_TIME_HARDLANDING | PMF_TIME_KNOCKBACK);
            ps->pm_time = 0;
        }
        else
            ps->pm_time -= pml->msec;
    }
    if (ps->legsTimer > 0)
        ps->legsTimer = ps->legsTimer > pml->msec ? ps->legsTimer - pml->msec : 0;
    if (ps->torsoTimer > 0)
        ps->torsoTimer = ps->torsoTimer > pml->msec ? ps->torsoTimer - pml->msec : 0;
}

void PM_UpdateAimWalk(PmoveContext *pm)
{
    PlayerState *ps = pm->ps;
    bool reloadingOrRechambering =
        ps->weaponstate >= WEAPSTATE_RECHAMBERING && ps->weaponstate <= WEAPSTATE_RELOAD_LAST;
    if ((pm->cmd.buttons & BUTTON_ADS) && (ps->pm_flags & PMF_SIGHT_AIMING) && !(ps->pm_flags & PMF_PRONE) &&
        !reloadingOrRechambering)
        ps->pm_flags |= PMF_AIM_WALK;
    else
        ps->pm_flags &= ~PMF_AIM_WALK;
}
