// Hitscan bullets on the server: one shot of pellets inside a spread cone,
// each traced through the world and the entities with hit locations,
// damaging what it meets with range falloff, telling the AI, making the
// impact events the clients draw, and passing through thin surfaces.
#pragma once

#include "core/core.h"
#include "gameshared/gameshared.h"

struct GameEntity;
struct WeaponDef;

enum
{
    BULLET_MAX_SIMPLE_SEGMENTS = 12,
    BULLET_TRACE_CONTENTS = 0x280E833,
    BULLET_SPREAD_RANGE = 8192,   // every weapon but a "spread" one

    // Bits of a hit's surface flags.
    BULLET_SURF_NO_IMPACT = 0x4,      // no impact effects
    BULLET_SURF_PASS_SIMPLE = 0x10,   // simple bullets pass through
    BULLET_SURF_NO_TYPE = 0x100,      // the surface type counts as 0
    BULLET_SURF_FLESH = 0x700000,     // a sentient's surface without flags

    // Bullet_Process's hit flags.
    BULLET_HIT_HEAD = 0x1,
    BULLET_HIT_KILLED = 0x2,

    // Impact event flags (un1 of EV_BULLET_HIT).
    BULLET_IMPACT_EXIT = 0x4,

    // dflags the bullets add.
    BULLET_DAMAGE_ARMOR_PIERCING = 0x2,
    BULLET_DAMAGE_PENETRATION = 0x8,

    AI_EVENT_GUNSHOT = 10,
    AI_EVENT_SILENCED_SHOT = 11,
    AI_EVENT_BULLET = 14,
};

// What the caller knows of the weapon that fires.
struct BulletWeaponParams
{
    const WeaponDef *weapDef;
    Vec3 muzzleTrace;   // the muzzle point
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

// One shot: shotCount pellets over minDamageRange for a "spread" weapon,
// else one bullet over 8192 units; the clients are rewound to gameTime for
// the call. weaponOwner null gives 1022 as the weapon's entity.
void Bullet_Fire(GameEntity *attacker, float spreadDegrees, const BulletWeaponParams *wp, const GameEntity *weaponOwner,
                 int gameTime);

// The damage of the hit: falloff from origStart unless the attacker is an
// actor, player damage against a player, times the damage multiplier.
int Bullet_GetDamage(const WeaponDef *weapDef, const BulletTraceResult *br, const BulletFireParams *bp,
                     const GameEntity *attacker);
// One trace of a segment; false when nothing was hit. A surface type of 0
// takes defaultSurfaceType (0 none) unless surface flag 0x100 forced it.
bool Bullet_Trace(const BulletFireParams *bp, const WeaponDef *weapDef, const GameEntity *attacker,
                  BulletTraceResult *br, int defaultSurfaceType);
// Whether the segment passes through what it hit: the attacker itself, an
// actor's own parent or team mates, or a player hit more than 8 units
// sideways from its eye.
bool Bullet_ShouldPassThrough(const GameEntity *attacker, const BulletFireParams *bp, const BulletTraceResult *br);
// Deals with one hit: AI events, damage triggers along the segment, the
// impact event when drawImpact, dynamic entities and the hit entity's
// damage; hitFlags gets BULLET_HIT_HEAD and BULLET_HIT_KILLED.
void Bullet_Process(const BulletFireParams *bp, const WeaponDef *weapDef, GameEntity *attacker, int dflags,
                    BulletTraceResult *br, bool drawImpact, int *hitFlags);
// The impact's temporary entity, or null when none is sent.
GameEntity *Bullet_ImpactEvent(const GameEntity *attacker, const BulletTraceResult *br, const BulletFireParams *bp,
                               const WeaponDef *weapDef, int flags);
void Bullet_SendAIEvents(const Vec3 &start, const BulletFireParams *bp, GameEntity *attacker, const Vec3 &hitPos,
                         const WeaponDef *weapDef);
// At most 12 segments, passing only what a simple bullet passes.
void Bullet_FireSimple(BulletFireParams *bp, const WeaponDef *weapDef, GameEntity *attacker);
// Through up to "penetrationCount" surfaces, the damage multiplier lowered by
// the thickness crossed against the depth the table allows.
void Bullet_FirePenetrate(BulletFireParams *bp, const WeaponDef *weapDef, GameEntity *attacker);

// The surface type of a hit's surface flags (0 .. 31).
inline int Bullet_SurfaceType(int surfaceFlags)
{
    return (surfaceFlags >> 20) & 31;
}
