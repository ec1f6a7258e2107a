// Walking and air moves: friction, acceleration and the command scales.
#include "gameshared/pmove/bg_pmove_local.h"

#include <math.h>
#include <stdlib.h>

#include "core/core.h"

namespace
{
enum
{
    SURF_SLICK = 0x2,
};

float PM_Dvar(const Dvar *dvar)
{
    return dvar->current.value;
}

// Ground that gives no grip: PM_Friction skips its ground part, and PM_WalkMove drops the
// acceleration to 1 and lets gravity act. The three uses must agree, or a knocked back player
// would be braked at once.
bool PM_OnSlickOrKnockedBack(const PlayerState *ps, const PmoveLocals *pml)
{
    return (pml->groundTrace.surfaceFlags & SURF_SLICK) || (ps->pm_flags & PMF_TIME_KNOCKBACK);
}

bool PM_ProneAiming(const PlayerState *ps)
{
    return (ps->pm_flags & PMF_PRONE) && ps->fWeaponPosFrac > 0.0f;
}

// The flying types' and the spectator's speed factors.
float PM_MoveTypeScale(const PlayerState *ps, float ufoScale)
{
    // The caller chooses the UFO factor: PM_CmdScale passes a fixed 6, PM_CmdScaleFly a dvar.
    switch (ps->pm_type)
    {
    case PM_NOCLIP:
        return 3.0f;
    case PM_UFO:
        return ufoScale;
    case PM_SPECTATOR:
        return PM_Dvar(bgdvar.player_spectateSpeedScale);
    default:
        return 1.0f;
    }
}

// The view's forward and right vectors made level.
void PM_FlatViewVectors(const PmoveLocals *pml, Vec3 &forward, Vec3 &right)
{
    // Normalizing again after dropping z keeps the walking speed independent of pitch. Looking 60
    // degrees down leaves a level length of 0.5, which would otherwise halve the forward part.
    forward = pml->forward;
    forward.z = 0.0f;
    Vec3Normalize(forward);
    right = pml->right;
    right.z = 0.0f;
    Vec3Normalize(right);
}
}   // namespace

void PM_Friction(PlayerState *ps, PmoveLocals *pml)
{
    Vec3 &velocity = PmVec(ps->velocity);
    Vec3 v = velocity;
    // On the ground the vertical part is left out of the measured speed, but the scaling at the
    // end still applies to the whole velocity.
    if (pml->walking)
        v.z = 0.0f;
    float speed = Vec3Length(v);
    // Below 1 unit the player stops outright, vertical part included. This also keeps speed from
    // being zero in the division below.
    if (speed < 1.0f)
    {
        velocity = Vec3{0.0f, 0.0f, 0.0f};
        return;
    }
    float drop = 0.0f;
    if (ps->waterLevel <= 1)
    {
        if (ps->pm_flags & PMF_MELEE_CHARGE)
            drop = PM_Dvar(bgdvar.player_meleeChargeFriction) * pml->frametime;
        else if (pml->walking && !PM_OnSlickOrKnockedBack(ps, pml))
        {
            float stopspeed = PM_Dvar(bgdvar.stopspeed);
            // Below stopspeed the drop stays constant, so a slow player comes to rest instead of
            // fading out endlessly. With stopspeed 100, friction 5 and a 0.05 s frame, speed 40
            // loses 25 and speed 200 loses 50.
            float control = speed < stopspeed ? stopspeed : speed;
            if (ps->pm_flags & PMF_TIME_HARDLANDING)
                control *= 0.3f;
            else if (ps->pm_flags & PMF_JUMPING)
                control *= Jump_GetLandFactor(ps);
            drop = PM_Dvar(bgdvar.friction) * pml->frametime * control;
        }
    }
    // Water drag grows with depth and adds to ground friction at level 1. At level 2 a 0.05 s
    // frame takes a tenth of the speed.
    drop += (float)ps->waterLevel * speed * pml->frametime;
    if (ps->pm_type == PM_SPECTATOR)
        drop += 5.0f * speed * pml->frametime;
    float newspeed = speed - drop;
    if (newspeed < 0.0f)
        newspeed = 0.0f;
    velocity = Vec3Scale(velocity, newspeed / speed);
}

void PM_Accelerate(PlayerState *ps, const PmoveLocals *pml, const Vec3 &wishdir, float wishspeed, float accel)
{
    Vec3 &velocity = PmVec(ps->velocity);
    // On a ladder the velocity is pulled straight towards the wished one, so sideways or surplus
    // speed is removed too. The push is capped at the remaining difference and cannot overshoot.
    if (ps->pm_flags & PMF_LADDER)
    {
        Vec3 push = Vec3Sub(Vec3Scale(wishdir, wishspeed), velocity);
        float pushLength = Vec3Normalize(push);
        float canPush = accel * pml->frametime * wishspeed;
        if (canPush > pushLength)
            canPush = pushLength;
        velocity = Vec3Mad(velocity, canPush, push);
        return;
    }
    // The limit covers just the speed along wishdir. Speed across it is left alone, and a player
    // already faster than wishspeed that way is not slowed here.
    float add = wishspeed - Vec3Dot(velocity, wishdir);
    if (add <= 0.0f)
        return;
    float stopspeed = PM_Dvar(bgdvar.stopspeed);
    // The stopspeed floor gives slow moves a brisk start: with accel 9, 0.05 s and stopspeed 100,
    // a wish of 60 may gain 45 in one frame.
    float accelspeed = accel * pml->frametime * (wishspeed < stopspeed ? stopspeed : wishspeed);
    if (accelspeed > add)
        accelspeed = add;
    velocity = Vec3Mad(velocity, accelspeed, wishdir);
}

float PM_CmdScale(const PlayerState *ps, const UserCmd *cmd)
{
    int f = cmd->forwardmove, r = cmd->rightmove;
    int most = abs(f) > abs(r) ? abs(f) : abs(r);
    if (most == 0)
        return 0.0f;
    float total = sqrtf((float)(f * f + r * r));
    // The caller multiplies this by the length of the command vector, so total cancels out and a
    // diagonal is no faster than a straight move. Inputs of 127 and 127 give ps->speed, and 64
    // alone gives about half.
    float scale = (float)ps->speed * (float)most / (127.0f * total);
    if ((ps->pm_flags & PMF_AIM_WALK) || ps->leanf != 0.0f)
        scale *= 0.4f;
    return scale * PM_MoveTypeScale(ps, 6.0f);
}

float PM_CmdScaleFly(const PmoveContext *pm, const UserCmd *cmd)
{
    const PlayerState *ps = pm->ps;
    int f = cmd->forwardmove, r = cmd->rightmove;
    int u = ((cmd->buttons & BUTTON_LEAN_RIGHT) ? 127 : 0) - ((cmd->buttons & BUTTON_LEAN_LEFT) ? 127 : 0);
    int most = abs(f);
    if (abs(r) > most)
        most = abs(r);
    if (abs(u) > most)
        most = abs(u);
    if (most == 0)
        return 0.0f;
    float total = sqrtf((float)(f * f + r * r + u * u));
    float scale = (float)ps->speed * (float)most / (127.0f * total);
    if ((ps->pm_flags & PMF_AIM_WALK) || ps->leanf != 0.0f)
        scale *= 0.4f;
    return scale * PM_MoveTypeScale(ps, PM_Dvar(bgdvar.cg_ufo_scaler));
}

float PM_CmdScaleWalk(const PmoveContext *pm, const UserCmd *cmd)
{
    const PlayerState *ps = pm->ps;
    float f = (float)cmd->forwardmove, r = (float)cmd->rightmove;
    float forwardScaled = f < 0.0f ? f * PM_Dvar(bgdvar.player_backSpeedScale) : f;
    float rightScaled = r * PM_Dvar(bgdvar.player_strafeSpeedScale);
    float most = fabsf(forwardScaled) > fabsf(rightScaled) ? fabsf(forwardScaled) : fabsf(rightScaled);
    if (most == 0.0f)
        return 0.0f;
    // The total uses the unscaled inputs, so the back and strafe factors really lower the speed.
    // Full backward at a back scale of 0.7 gives 0.7 of it; on a diagonal the larger scaled axis
    // decides.
    float total = sqrtf(f * f + r * r);
    float scale = (float)ps->speed * most / (127.0f * total);
    bool proneAiming = PM_ProneAiming(ps);
    // These conditions share one factor, so leaning while aiming does not slow the player twice.
    if ((ps->pm_flags & PMF_AIM_WALK) || ps->leanf != 0.0f || proneAiming)
        scale *= 0.4f;
    if ((ps->pm_flags & PMF_SPRINTING) && ps->viewHeightTarget == PM_VIEWHEIGHT_STAND)
        scale *= PM_Dvar(bgdvar.player_sprintSpeedScale);
    if (ps->pm_type == PM_NOCLIP)
        scale *= 3.0f;
    else if (ps->pm_type == PM_UFO)
        scale *= 6.0f;
    else
    {
        scale *= PM_GetStanceSpeedScale(ps);
        // Each level takes a quarter off, so level 2 halves the speed.
        if (ps->waterLevel > 0)
            scale *= 1.0f - (float)ps->waterLevel * 0.25f;
    }
    const WeaponDef *def = BG_GetWeaponDef(ps->weapon);
    // The aiming scale also applies when moveSpeedScale is zero; if both are zero, the weapon
    // leaves the speed unchanged.
    if (def->moveSpeedScale > 0.0f && !(ps->pm_flags & PMF_AIM_WALK) && !proneAiming)
        scale *= def->moveSpeedScale;
    else if (def->adsMoveSpeedScale > 0.0f)
        scale *= def->adsMoveSpeedScale;
    if ((ps->pm_flags & PMF_SHELLSHOCKED) && bgdvar.bg_shock_movement->current.enabled)
        scale *= 0.4f;
    return scale * ps->moveSpeedScaleMultiplier;
}

float PM_GetStanceSpeedScale(const PlayerState *ps)
{
    if (ps->viewHeightLerpTime)
    {
        // The blend lasts 400 ms. Halfway from crouch to prone gives 0.4, between 0.65 and 0.15.
        // Changes not handled here take the new stance's speed as soon as its flag is set.
        float p = (float)(ps->commandTime - ps->viewHeightLerpTime) * 0.0025f;
        if (ps->viewHeightLerpTarget == PM_VIEWHEIGHT_PRONE)
            return p > 1.0f ? 0.15f : (1.0f - p) * 0.65f + p * 0.15f;
        if (ps->viewHeightLerpTarget == PM_VIEWHEIGHT_CROUCH && !ps->viewHeightLerpDown)
            return p > 1.0f ? 0.65f : (1.0f - p) * 0.15f + p * 0.65f;
    }
    if (ps->pm_flags & PMF_PRONE)
        return 0.15f;
    if (ps->pm_flags & PMF_DUCKED)
        return 0.65f;
    return 1.0f;
}

// The direction of the commanded move relative to the view, in degrees
// (0 forward, 90 left); a backward move faces the legs forward again. It
// keeps its value while there is no move.
void PM_SetMovementDir(PmoveContext *pm, PmoveLocals *)
{
    int f = pm->cmd.forwardmove, r = pm->cmd.rightmove;
    if (f == 0 && r == 0)
        return;
    float dir = atan2f((float)-r, (float)f) * COM_RAD2DEG;
    // Backing to the right gives -135 degrees, which becomes 45; straight back becomes 0.
    if (f < 0)
        dir = AngleNormalize180(dir + 180.0f);
    pm->ps->movementDir = FloatRoundToInt(dir);
}

void PM_WalkMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    if (ps->pm_flags & PMF_JUMPING)
        Jump_ApplySlowdown(ps);
    // The sprint's strafe scale works on a copy so that the next step's
    // previous command is the one the player sent.
    UserCmd cmd = pm->cmd;
    if (ps->pm_flags & PMF_SPRINTING)
        cmd.rightmove = (int8_t)((float)cmd.rightmove * PM_Dvar(bgdvar.player_sprintStrafeSpeedScale));
    // A jump started here hands the whole step to PM_AirMove, which applies its own friction and
    // reads the unscaled command.
    if (Jump_Check(pm, pml))
    {
        PM_AirMove(pm, pml);
        return;
    }
    // Friction must come before PM_Accelerate, which then restores what was lost up to the wished
    // speed.
    PM_Friction(ps, pml);
    float scale = PM_CmdScaleWalk(pm, &cmd);
    if (ps->damageTimer > 0)
    {
        float maxTime = PM_Dvar(bgdvar.player_dmgtimer_maxTime);
        // The slowdown fades as the timer runs out: with minScale 0.4, a timer at half of maxTime
        // gives 0.8. A maxTime of 0 skips the division.
        if (maxTime != 0.0f)
            scale *= 1.0f - (float)ps->damageTimer * PM_Dvar(bgdvar.player_dmgtimer_minScale) / maxTime;
        ps->damageTimer = ps->damageTimer > pml->msec ? ps->damageTimer - pml->msec : 0;
    }

    Vec3 forward, right;
    PM_FlatViewVectors(pml, forward, right);
    Vec3 wishvel = Vec3Add(Vec3Scale(forward, (float)cmd.forwardmove), Vec3Scale(right, (float)cmd.rightmove));
    Vec3 wishdir;
    float wishspeed = Vec3NormalizeTo(wishvel, wishdir) * scale;
    // The speed is taken before the direction is fitted to the ground, so a slope does not change
    // wishspeed.
    PM_ProjectVelocity(wishdir, pml->groundTrace.normal, wishdir);

    float accel;
    // Missing grip is tested first and overrides the stance rates.
    if (PM_OnSlickOrKnockedBack(ps, pml))
        accel = 1.0f;
    else if (ps->pm_flags & PMF_PRONE)
        accel = 19.0f;
    else if (ps->pm_flags & PMF_DUCKED)
        accel = 12.0f;
    else
        accel = 9.0f;
    if (ps->pm_flags & PMF_TIME_HARDLANDING)
        accel *= 0.25f;
    PM_Accelerate(ps, pml, wishdir, wishspeed, accel);

    Vec3 &velocity = PmVec(ps->velocity);
    // Gravity has to be added before the projection, which turns it into a slide down the slope.
    // With normal grip it is left out, so a standing player does not creep downhill.
    if (PM_OnSlickOrKnockedBack(ps, pml))
        velocity.z -= (float)ps->gravity * pml->frametime;
    PM_ProjectVelocity(velocity, pml->groundTrace.normal, velocity);
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        PM_StepSlideMove(pm, pml, false);
    PM_SetMovementDir(pm, pml);
}

void PM_AirMove(PmoveContext *pm, PmoveLocals *pml)
{
    PlayerState *ps = pm->ps;
    PM_Friction(ps, pml);
    float scale = PM_CmdScale(ps, &pm->cmd);
    Vec3 forward, right;
    PM_FlatViewVectors(pml, forward, right);
    Vec3 wishvel = Vec3Add(Vec3Scale(forward, (float)pm->cmd.forwardmove), Vec3Scale(right, (float)pm->cmd.rightmove));
    wishvel.z = 0.0f;
    Vec3 wishdir;
    float wishspeed = Vec3NormalizeTo(wishvel, wishdir) * scale;
    // The rate of 1, against 9 for standing on the ground, leaves little steering in the air.
    PM_Accelerate(ps, pml, wishdir, wishspeed, 1.0f);
    // A plane can be touched without walking on it, so the velocity is clipped against it before
    // the move.
    if (pml->groundPlane)
        PM_ClipVelocity(PmVec(ps->velocity), pml->groundTrace.normal, PmVec(ps->velocity));
    PM_StepSlideMove(pm, pml, true);
    PM_SetMovementDir(pm, pml);
}
