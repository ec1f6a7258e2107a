// Attractors and repulsors: the pool of slots, how they bend a drifting
// projectile's flight, their release with the entity they follow, and their
// debug drawing.
#include "game/weapon/g_missile_local.h"

#include <math.h>
#include <string.h>

#include "game/g_debug_draw.h"

MissileAttractor g_missileAttractors[MAX_MISSILE_ATTRACTORS];

namespace
{
const float kTiny = 0.00001f;
const float kTwoOverPi = 0.63661977f;
const float kAttractorCapGain = 20.0f;   // 1 / the frame: never past the attractor in one frame

Vec3 SlotPoint(const MissileAttractor &slot)
{
    if (slot.entityNum == ENTITYNUM_NONE)
        return slot.point;
    return g_entities[slot.entityNum].currentOrigin;
}

// The push of one slot on a missile at base flying along the unit u with
// speed; zero when it does not count.
Vec3 SlotForce(const MissileAttractor &slot, const Vec3 &base, const Vec3 &u, float speed)
{
    const Vec3 d = Vec3Sub(SlotPoint(slot), base);
    const float ahead = Vec3Dot(d, u);
    if (ahead <= 0)
        return {0, 0, 0};
    const Vec3 across = Vec3Mad(d, -ahead, u);
    float offLine = Vec3Length(across);
    Vec3 e = {0, 0, -1};
    if (offLine < kTiny)
    {
        if (slot.attractor)
            return {0, 0, 0};
    }
    else
    {
        e = Vec3Scale(across, 1.0f / offLine);
    }
    // A repulsor never pushes down: above the line it pushes straight up.
    if (!slot.attractor && e.z > 0)
    {
        e = {0, 0, -1};
        offLine = 0;
    }
    const float distance = Vec3Length(d);
    if (distance > slot.maxDist)
        return {0, 0, 0};
    float k = atanf(offLine / ahead) * kTwoOverPi;
    if (!slot.attractor)
        k -= 1.0f;
    float g = k * (1.0f - distance / slot.maxDist) * slot.strength;
    if (slot.attractor)
    {
        const float cap = speed * (offLine / ahead) * kAttractorCapGain;
        if (g > cap)
            g = cap;
    }
    return Vec3Scale(e, g);
}
}   // namespace

void G_ClearMissileAttractors()
{
    memset(g_missileAttractors, 0, sizeof(g_missileAttractors));
}

void G_RemoveEntityAttractors(GameEntity *ent)
{
    for (MissileAttractor &slot : g_missileAttractors)
    {
        if (slot.inUse && slot.entityNum == ent->s.number)
            memset(&slot, 0, sizeof(slot));
    }
}

void G_MissileApplyAttractors(GameEntity *ent)
{
    Trajectory &pos = ent->s.lerp.pos;
    const Vec3 v = {pos.trDelta[0], pos.trDelta[1], pos.trDelta[2]};
    const float s = Vec3Length(v);
    if (s < kTiny)
        return;
    const Vec3 u = Vec3Scale(v, 1.0f / s);
    const Vec3 base = {pos.trBase[0], pos.trBase[1], pos.trBase[2]};
    const float speed = (float)MissileWeapon(ent)->projectileSpeed;
    Vec3 force = {0, 0, 0};
    for (const MissileAttractor &slot : g_missileAttractors)
    {
        if (slot.inUse)
            force = Vec3Add(force, SlotForce(slot, base, u, speed));
    }
    if (force.x == 0 && force.y == 0 && force.z == 0)
        return;
    // Steering turns the missile and never changes its speed.
    Vec3 bent = Vec3Mad(v, MISSILE_STEP_SECONDS, force);
    Vec3Normalize(bent);
    bent = Vec3Scale(bent, speed);
    pos.trDelta[0] = bent.x;
    pos.trDelta[1] = bent.y;
    pos.trDelta[2] = bent.z;
    Vec3 angles;
    Vec3ToAngles(bent, angles);
    ent->s.lerp.apos.trBase[0] = angles.x;
    ent->s.lerp.apos.trBase[1] = angles.y;
    ent->s.lerp.apos.trBase[2] = angles.z;
}

void G_MissileDrawAttractors()
{
    const float green[4] = {0, 1, 0, 1};
    const float orange[4] = {1, 0.7f, 0, 1};
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const MissileAttractor &slot : g_missileAttractors)
    {
        if (!slot.inUse)
            continue;
        const Vec3 centre = SlotPoint(slot);
        for (const Vec3 &normal : axes)
            G_DebugCircle(centre, normal, 10.0f, slot.attractor ? green : orange, 1, 1);
    }
}
