// Bullet penetration: how deep a bullet may travel inside a surface, by the
// weapon's penetration class and the surface type, from the table
// "info/bullet_penetration_sp"; and the step that moves a bullet's next trace
// past what the last one hit.
#pragma once

#include <stdint.h>

#include "collision/collision.h"
#include "core/core.h"

struct WeaponDef;
struct GameEntity;

enum
{
    PENETRATE_TYPE_NONE = 0,
    PENETRATE_TYPE_SMALL = 1,
    PENETRATE_TYPE_MEDIUM = 2,
    PENETRATE_TYPE_LARGE = 3,
    PENETRATE_TYPE_COUNT = 4,
    BULLET_PEN_SURFACE_COUNT = 31,
    BULLET_PEN_KEY_CHARS = 256,   // a key name and its terminator
};

// One segment of one bullet.
struct BulletFireParams
{
    int weaponEntIndex;   // the firing weapon's owner; 1022 when none
    int ignoreEntIndex;   // what the next trace passes through
    float damageMultiplier;
    int methodOfDeath;
    Vec3 origStart;   // the muzzle
    Vec3 start;       // start of the next trace
    Vec3 end;
    Vec3 dir;   // unit direction from origStart to end
};
static_assert(sizeof(BulletFireParams) == 64, "BulletFireParams layout");

// One trace of a bullet.
struct BulletTraceResult
{
    TraceResult trace;
    GameEntity *hitEnt;   // null for the world
    Vec3 hitPos;
    uint8_t ignoreHitEnt;
    int depthSurfaceType;
};

// Loads the table once per process; later calls do nothing. A missing or bad
// file is a drop error and leaves the table unloaded.
void BG_LoadBulletPenetrationTable();
// 0 for surface type 0 (and for types outside the table), else the depth of
// the weapon's penetration class on that surface.
float BG_GetSurfacePenetrationDepth(const WeaponDef *weapDef, int surfaceType);
// Records what the trace hit as the entity the next trace ignores and moves
// the next trace's start past the surface by dist; false for a grazing hit
// on the world, which the bullet does not pass through.
bool BG_AdvanceTrace(BulletFireParams *bp, BulletTraceResult *br, float dist);
// Fills row (31 depths, surface-type order) from the "<size>_<surface>" keys
// of info; drop errors for a key name that does not fit and for a depth that
// does not parse as a finite number.
void BG_ParseBulletPenetrationRow(const char *info, const char *sizeName, float *row);

// The seeded generator that server and client share, so that both make the
// same bullet spread: seed = seed * 214013 + 2531011, a draw is bits 17..31
// of the new seed, the value draw / 32768 (0 to just under 1).
float BG_RandomFloatSeeded(uint32_t *seed);
// A point of the unit disc from the seed, advancing it twice (angle, then
// radius); the radius is not square-rooted, so points crowd toward the
// centre.
void Bullet_RandomSpread(uint32_t *seed, float *outRight, float *outUp);
