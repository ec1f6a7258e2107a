// Weapon sway: the first-person weapon lags behind a turn of the view, by the
// hip or aiming sway settings of the weapon in use.
#include "gameshared/bg_misc.h"

#include "core/core.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
struct SwaySettings
{
    float maxAngle;
    float lerpSpeed;
    float pitchScale;
    float yawScale;
    float horizScale;
    float vertScale;
};

float Lerp(float from, float to, float frac)
{
    return from + (to - from) * frac;
}

SwaySettings SwayFor(const WeaponDef *def, float adsFrac)
{
    SwaySettings s = {def->swayMaxAngle, def->swayLerpSpeed,  def->swayPitchScale,
                      def->swayYawScale, def->swayHorizScale, def->swayVertScale};
    if (!def->aimDownSight)
        return s;
    s.maxAngle = Lerp(s.maxAngle, def->adsSwayMaxAngle, adsFrac);
    s.lerpSpeed = Lerp(s.lerpSpeed, def->adsSwayLerpSpeed, adsFrac);
    s.pitchScale = Lerp(s.pitchScale, def->adsSwayPitchScale, adsFrac);
    s.yawScale = Lerp(s.yawScale, def->adsSwayYawScale, adsFrac);
    s.horizScale = Lerp(s.horizScale, def->adsSwayHorizScale, adsFrac);
    s.vertScale = Lerp(s.vertScale, def->adsSwayVertScale, adsFrac);
    return s;
}

float Clamp(float value, float limit)
{
    if (value > limit)
        return limit;
    if (value < -limit)
        return -limit;
    return value;
}
}   // namespace

void BG_ComputeWeaponSway(const PlayerState *ps, int frameTimeMs, float swayScale, Vec3 &previousViewAngles,
                          Vec3 &swayOffsets, Vec3 &swayAngles)
{
    if (frameTimeMs == 0)
        return;
    const int weapon = (ps->weapFlags & 0x2) ? ps->offHandIndex : ps->weapon;
    const WeaponDef *def = BG_GetWeaponDef(weapon);
    // A scope fills the view: its weapon holds still while aimed.
    if (def->aimDownSight && ps->fWeaponPosFrac > 0.0f && def->adsOverlayReticle)
        return;

    const SwaySettings s = SwayFor(def, ps->fWeaponPosFrac);
    const float dt = (float)frameTimeMs * 0.001f;
    // The turn per 60th of a second, so that the sway does not depend on the
    // frame rate.
    const float perTick = 1.0f / (dt * 60.0f);
    const float pitch = Clamp(AngleDelta(ps->viewangles[0], previousViewAngles.x) * perTick, s.maxAngle);
    const float yaw = Clamp(AngleDelta(ps->viewangles[1], previousViewAngles.y) * perTick, s.maxAngle);

    swayOffsets.y = DiffTrack(yaw * s.horizScale * swayScale, swayOffsets.y, s.lerpSpeed, dt);
    swayOffsets.z = DiffTrack(pitch * s.vertScale * swayScale, swayOffsets.z, s.lerpSpeed, dt);
    swayAngles.x = DiffTrackAngle(pitch * s.pitchScale * swayScale, swayAngles.x, s.lerpSpeed, dt);
    swayAngles.y = DiffTrackAngle(yaw * s.yawScale * swayScale, swayAngles.y, s.lerpSpeed, dt);

    previousViewAngles = Vec3{ps->viewangles[0], ps->viewangles[1], ps->viewangles[2]};
}
