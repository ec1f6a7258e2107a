// The swinging yaw and pitch of a player's legs and torso: the torso follows
// the view, the legs follow the movement, each at the swing speed.
#include <math.h>

#include "core/core.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_player_anim.h"

namespace
{
enum
{
    EF_FROZEN_BODY = 0x8000,   // the body turns with the view at once
};

float DvarValueOr(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// Scans upward from bit 0, so the lowest move type wins when several are set: bits 3 and 7 give 3.
// An empty mask also gives 0, the same answer as bit 0 alone.
int LowestMoveType(const ClientInfo *ci)
{
    const uint64_t bits = ci->clientConditions[ANIM_COND_MOVETYPE];
    for (int i = 0; i < 64; ++i)
    {
        if (bits & ((uint64_t)1 << i))
            return i;
    }
    return 0;
}

// Without a legs animation the flags are 0, so BG_PlayerAngles takes its non-strafing path for the
// legs.
int LegsFlags(const ClientInfo *ci)
{
    const PlayerAnimEntry *entry = (const PlayerAnimEntry *)ci->legs.animation;
    return entry ? entry->flags : 0;
}
}   // namespace

void BG_SwingAngles(float destination, float swingTolerance, float clampTolerance, float speed, float *angle,
                    int *swinging)
{
    // A resting angle inside the tolerance leaves here, before the clamp at the end. With a
    // tolerance of 0 only an exact match stays at rest.
    if (!*swinging)
    {
        const float off = AngleNormalize180(*angle - destination);
        if (off <= swingTolerance && off >= -swingTolerance)
            return;
        *swinging = 1;
    }
    const float swing = AngleNormalize180(destination - *angle);
    // The step shrinks with the distance left, and the floor of 0.5 keeps the last degrees from
    // dragging on. At 40 degrees off, speed 0.2 and a 50 ms frame, the scale is 2 and the step 20
    // degrees; at 4 degrees off the floor allows 5, so the angle lands.
    float scale = fabsf(swing) * 0.05f;
    if (scale < 0.5f)
        scale = 0.5f;
    const int frametime = globalScriptData ? globalScriptData->frametime : 0;
    float move = (float)frametime * scale * speed;
    if (swing >= 0.0f)
    {
        if (move >= swing)
        {
            move = swing;
            *swinging = 0;
        }
        *angle = AngleNormalize360(*angle + move);
    }
    else
    {
        if (move >= -swing)
        {
            move = -swing;
            *swinging = 0;
        }
        *angle = AngleNormalize360(*angle - move);
    }
    // Measured again after the step, so a destination that jumped far away pulls the angle along
    // in the same frame. The difference stays within 180 degrees, which means a clamp of 360 has
    // no effect.
    const float behind = AngleNormalize180(destination - *angle);
    if (behind > clampTolerance)
        *angle = AngleNormalize360(destination - clampTolerance);
    else if (behind < -clampTolerance)
        *angle = AngleNormalize360(destination + clampTolerance);
}

// Sets the swing flags first, then swings torso yaw, legs yaw and torso pitch. It reads the legs
// animation chosen by an earlier RunLerpFrame, and the frame time that BG_RunPlayerAnimation
// stored just before.
void BG_PlayerAngles(const EntityState *es, ClientInfo *ci)
{
    const int eFlags = es->lerp.eFlags;
    const float headYaw = AngleNormalize360(ci->playerAngles.y);
    const int moveType = LowestMoveType(ci);
    const bool mounted = (eFlags & EF_TURRET_ACTIVE) != 0;
    const bool climbing = moveType == ANIM_MT_CLIMBUP || moveType == ANIM_MT_CLIMBDOWN;
    const bool idle = moveType == ANIM_MT_IDLE || moveType == ANIM_MT_IDLECR;
    const float swingSpeed = DvarValueOr(bgdvar.bg_swingSpeed, 0.2f);

    // Raising the flags by hand bypasses the swing tolerance, so a moving player's legs turn even
    // when they are less than the tolerance off.
    if (mounted || climbing || (eFlags & EF_FROZEN_BODY) || !idle)
    {
        ci->torso.yawing = 1;
        ci->torso.pitching = 1;
        ci->legs.yawing = 1;
    }
    else if (eFlags & EF_FIRING)
        ci->torso.yawing = 1;

    float torsoDest;
    float torsoClamp;
    if ((eFlags & (EF_DEAD | EF_FROZEN_BODY | EF_PRONE | EF_ADS)))
    {
        torsoDest = headYaw;
        torsoClamp = 90.0f;
    }
    else if (eFlags & EF_FIRING)
    {
        torsoDest = headYaw;
        torsoClamp = 45.0f;
    }
    else if (climbing)
    {
        torsoDest = headYaw + ci->lerpMoveDir;
        torsoClamp = 360.0f;
    }
    else
    {
        torsoDest = headYaw + DvarValueOr(bgdvar.player_move_factor_on_torso, 0.0f) * ci->lerpMoveDir;
        torsoClamp = 90.0f;
    }
    BG_SwingAngles(torsoDest, 0.0f, torsoClamp, swingSpeed, &ci->torso.yawAngle, &ci->torso.yawing);

    if (eFlags & EF_PRONE)
        ci->legs.yawAngle = headYaw;
    else if (LegsFlags(ci) & (ANIMFL_STRAFE_LEFT | ANIMFL_STRAFE_RIGHT))
        BG_SwingAngles(headYaw, 0.0f, 150.0f, swingSpeed, &ci->legs.yawAngle, &ci->legs.yawing);
    else
    {
        // The tolerance counts only while the legs rest: by default they stay planted until the
        // view has turned more than 20 degrees, then swing all the way round.
        const float tolerance = ci->legs.yawing ? 0.0f : DvarValueOr(bgdvar.bg_legYawTolerance, 20.0f);
        BG_SwingAngles(headYaw + ci->lerpMoveDir, tolerance, 150.0f, swingSpeed, &ci->legs.yawAngle, &ci->legs.yawing);
    }
    // Runs after the swings because it overwrites their yaw; the swing flags keep what
    // BG_SwingAngles left in them.
    if (mounted)
    {
        ci->legs.yawAngle = headYaw;
        ci->torso.yawAngle = headYaw;
    }
    else if (climbing)
    {
        ci->legs.yawAngle = AngleNormalize360(headYaw + ci->lerpMoveDir);
        ci->torso.yawAngle = ci->legs.yawAngle;
    }

    float pitchDest = 0.0f;
    // The view pitch is doubled as a destination: looking 20 degrees down aims the torso at 40.
    if (!(eFlags & EF_DEAD) && !mounted && !climbing && !(eFlags & EF_FROZEN_BODY))
        pitchDest = AngleNormalize180(ci->playerAngles.x) * 2.0f;
    BG_SwingAngles(pitchDest, 0.0f, 45.0f, 0.15f, &ci->torso.pitchAngle, &ci->torso.pitching);
}
