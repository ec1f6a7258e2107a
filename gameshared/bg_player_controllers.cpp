// The bone-controller angles that turn a player's upper body toward the view,
// roll it for leaning and shift the model sideways; they move toward their
// targets at a fixed rate.
#include <math.h>

#include "core/core.h"
#include "gameshared/bg_dvars.h"
#include "gameshared/bg_player_anim.h"

namespace
{
// In a 50 ms frame a rotation moves by at most 18 degrees per component, and the translation by at
// most 5 units.
const float kControllerDegreesPerMs = 0.36f;
const float kTranslationUnitsPerMs = 0.1f;

float DvarValueOr(const Dvar *dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// A missing dvar gives zeros, so a blend scaled by it leaves that bone unturned.
Vec3 DvarVec3(const Dvar *dvar)
{
    if (!dvar)
        return {0.0f, 0.0f, 0.0f};
    return {dvar->current.vector[0], dvar->current.vector[1], dvar->current.vector[2]};
}

Vec3 Scaled(const Vec3 &blend, const Vec3 &angles)
{
    return {blend.x * angles.x, blend.y * angles.y, blend.z * angles.z};
}

// Tests the raw condition bits, so it also matches when other move types are set alongside.
bool MoveTypeIs(const ClientInfo *ci, int a, int b)
{
    const uint64_t bits = ci->clientConditions[ANIM_COND_MOVETYPE];
    return (bits & (((uint64_t)1 << a) | ((uint64_t)1 << b))) != 0;
}
}   // namespace

// Computes where the bones should end up without touching the client's current angles;
// BG_UpdatePlayerControllers does the easing. The caller's array must hold CLIENTINFO_CONTROLLERS
// entries, as all of them are cleared first.
void BG_GetPlayerControllerTargets(const EntityState *es, const ClientInfo *ci, Vec3 *targets)
{
    for (int i = 0; i < CLIENTINFO_CONTROLLERS; ++i)
        targets[i] = {0.0f, 0.0f, 0.0f};
    const int eFlags = es->lerp.eFlags;
    // Leaving with zero targets lets the update ease the body back to neutral instead of snapping
    // it there.
    if ((eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) || MoveTypeIs(ci, ANIM_MT_SWIM, ANIM_MT_SWIMBK))
        return;
    const bool climbing = MoveTypeIs(ci, ANIM_MT_CLIMBUP, ANIM_MT_CLIMBDOWN);
    const bool crouched = (eFlags & EF_CROUCHING) != 0;

    Vec3 head = ci->playerAngles;
    Vec3 torso = {climbing ? 0.0f : AngleNormalize180(ci->torso.pitchAngle), ci->torso.yawAngle, 0.0f};
    if (eFlags & EF_PRONE)
        torso.x *= torso.x > 0.0f ? 0.5f : 0.25f;
    const Vec3 legs = {0.0f, ci->legs.yawAngle, 0.0f};
    // Turns world angles into offsets from the part below. The head must come first, while torso
    // still holds world angles: with view yaw 90, torso 60 and legs 20, the head gets 30 and the
    // torso 40.
    AnglesSubtract(head, torso, head);
    AnglesSubtract(torso, legs, torso);

    // Eases the lean out near its end while keeping its sign: half a lean gives 0.75, a full one
    // 1. At 0.75 the roll is about 34.7 degrees.
    const float lean = ci->lerpLean * (2.0f - fabsf(ci->lerpLean));
    torso.z = lean * 46.25f;
    head.z = lean * 46.25f;
    float shiftScale;
    if (lean > 0.0f)
        shiftScale =
            DvarValueOr(crouched ? bgdvar.player_lean_shift_crouch_right : bgdvar.player_lean_shift_right, 0.0f);
    else
        shiftScale = DvarValueOr(crouched ? bgdvar.player_lean_shift_crouch_left : bgdvar.player_lean_shift_left, 0.0f);
    // The sideways shift has the opposite sign to the lean. At zero lean the left-hand dvar is
    // picked, but the product is still zero.
    const float shift = -(lean * shiftScale);
    const float legsYaw = AngleNormalize180(ci->legs.yawAngle - ci->playerAngles.y);
    const float torsoPitch = es->un2.anim.fTorsoPitch;
    const float waistPitch = es->un2.anim.fWaistPitch;

    if (eFlags & EF_PRONE)
    {
        if (lean != 0.0f)
            head.z *= 0.5f;
        // The body offset follows the torso's yaw against the legs. Facing straight ahead leaves
        // just the lean shift; at 90 degrees the model moves 24 units back and 12 sideways.
        const float c = cosf(torso.y * COM_DEG2RAD);
        const float s = sinf(torso.y * COM_DEG2RAD);
        targets[PLAYER_CONTROLLER_BACK_LOW] = {0.0f, torso.z * -1.2f, torso.z * 0.3f};
        targets[PLAYER_CONTROLLER_BACK_MID] = {0.0f, torso.y * 0.1f - torso.z * 0.2f, torso.z * 0.2f};
        targets[PLAYER_CONTROLLER_BACK_UP] = {torso.x, torso.y * 0.8f + torso.z, torso.z * -0.2f};
        targets[PLAYER_CONTROLLER_LEGS] = {torsoPitch, legsYaw, 0.0f};
        Vec3 &move = targets[PLAYER_CONTROLLER_TRANSLATION];
        move = {(1.0f - c) * -24.0f, shift - s * 12.0f, 0.0f};
        // Applies only when torso yaw and lean have the same sign, adding to the sideways offset:
        // at 90 degrees and a lean of 0.75 it is 12 units more.
        if (s * lean > 0.0f)
            move.y -= (1.0f - c) * lean * 16.0f;
    }
    else
    {
        if (lean != 0.0f)
        {
            float rotate;
            if (lean > 0.0f)
                rotate = DvarValueOr(
                    crouched ? bgdvar.player_lean_rotate_crouch_right : bgdvar.player_lean_rotate_right, 1.0f);
            else
                rotate = DvarValueOr(crouched ? bgdvar.player_lean_rotate_crouch_left : bgdvar.player_lean_rotate_left,
                                     1.0f);
            // Scaled before the blends below, so back, neck and head follow the dvar; the legs'
            // roll uses the unscaled lean.
            torso.z *= rotate;
            head.z *= rotate;
        }
        targets[PLAYER_CONTROLLER_BACK_LOW] = Scaled(DvarVec3(bgdvar.player_AimBlend_Back_Low), torso);
        targets[PLAYER_CONTROLLER_BACK_MID] = Scaled(DvarVec3(bgdvar.player_AimBlend_Back_Mid), torso);
        targets[PLAYER_CONTROLLER_BACK_UP] = Scaled(DvarVec3(bgdvar.player_AimBlend_Back_Up), torso);
        targets[PLAYER_CONTROLLER_LEGS] = {0.0f, legsYaw, lean * 3.7500002f};
        targets[PLAYER_CONTROLLER_TRANSLATION] = {0.0f, shift, 0.0f};
    }
    // The lower back and the pelvis get opposite amounts. A torso pitch of 10 with a waist pitch
    // of 4 adds 6 to the back and gives the pelvis -6.
    if (torsoPitch != 0.0f || waistPitch != 0.0f)
    {
        targets[PLAYER_CONTROLLER_BACK_LOW].x += torsoPitch - waistPitch;
        targets[PLAYER_CONTROLLER_PELVIS] = {waistPitch - torsoPitch, 0.0f, 0.0f};
    }
    // Comes last because both branches above may still change the head's roll.
    targets[PLAYER_CONTROLLER_NECK] = Scaled(DvarVec3(bgdvar.player_AimBlend_Neck), head);
    targets[PLAYER_CONTROLLER_HEAD] = Scaled(DvarVec3(bgdvar.player_AimBlend_Head), head);
}

// Moves the stored controllers toward fresh targets. The rotation loop stops at
// PLAYER_CONTROLLER_TRANSLATION, so that entry must stay behind the rotations in the enum.
void BG_UpdatePlayerControllers(const EntityState *es, ClientInfo *ci, int frameTime)
{
    Vec3 targets[CLIENTINFO_CONTROLLERS];
    BG_GetPlayerControllerTargets(es, ci, targets);
    const float maxTurn = kControllerDegreesPerMs * (float)frameTime;
    for (int i = 0; i < PLAYER_CONTROLLER_TRANSLATION; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            const float off = targets[i][k] - ci->controllers[i][k];
            if (off > maxTurn)
                ci->controllers[i][k] += maxTurn;
            else if (off < -maxTurn)
                ci->controllers[i][k] -= maxTurn;
            else
                ci->controllers[i][k] = targets[i][k];
        }
    }
    // The translation is stepped as one vector, so the model shifts in a straight line. With an
    // offset of (3, 4, 0) and a 10 ms frame, the step of 1 against a distance of 5 gives (0.6,
    // 0.8, 0).
    Vec3 &move = ci->controllers[PLAYER_CONTROLLER_TRANSLATION];
    const Vec3 &target = targets[PLAYER_CONTROLLER_TRANSLATION];
    const Vec3 off = {target.x - move.x, target.y - move.y, target.z - move.z};
    const float distance = sqrtf(off.x * off.x + off.y * off.y + off.z * off.z);
    const float step = kTranslationUnitsPerMs * (float)frameTime;
    // Also catches a distance of zero, which would otherwise be a divisor below.
    if (distance <= step)
        move = target;
    else
    {
        const float f = step / distance;
        move = {move.x + off.x * f, move.y + off.y * f, move.z + off.z * f};
    }
}
