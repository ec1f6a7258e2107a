// What the missile files share among themselves.
#pragma once

#include "animation/animation.h"
#include "collision/collision.h"
#include "game/g_frame.h"
#include "game/weapon/g_missile.h"

struct WeaponDef;

enum
{
    SURF_TYPE_OF_FLESH = 7,
    SURF_TYPE_OF_GLASS = 9,
    SURF_TYPE_OF_WATER = 20,
    SURF_FLAG_SKY = 0x4,
    SURF_FLESH_FLAGS = 0x700000,
    CONTENTS_WATER_ONLY = 0x20,
    CONTENTS_NO_IMPACT = 0x800,
    CONTENTS_BODIES = 0x200C000,
    STICK_NONE = 0,
    STICK_ALL = 1,
    STICK_GROUND = 2,
    STICK_GROUND_KEEP_YAW = 3,
    PROJ_EXPLODE_GRENADE = 0,
    PROJ_EXPLODE_ROCKET = 1,
    PROJ_EXPLODE_FLASHBANG = 2,
    PROJ_EXPLODE_NONE = 3,
    PROJ_EXPLODE_DUD = 4,
    PROJ_EXPLODE_SMOKE = 5,
    PROJ_EXPLODE_HEAVY = 6,
    PROJ_EXPLODE_FIRE = 7,
    PROJ_EXPLODE_NAPALMBLOB = 8,
    GUIDED_NONE = 0,
    GUIDED_SIDEWINDER = 1,
    GUIDED_HELLFIRE = 2,
    GUIDED_JAVELIN = 3,
    GUIDED_BALLISTIC = 4,
    MISSILE_SMOKE_LINGER_MS = 61000,
    MISSILE_THINK_DEFAULT_MS = 30000,
    MISSILE_THINK_CAP_MS = 60000,
};

const float MISSILE_STEP_SECONDS = 0.05f;

inline const WeaponDef *MissileWeapon(const GameEntity *ent)
{
    return BG_GetWeaponDef(ent->s.weapon);
}

inline float MissileRandomUnit()   // [0, 1)
{
    return (float)G_RandomDraw() / 32768.0f;
}

inline int MissileSurfaceType(const TraceResult &trace)
{
    return (trace.surfaceFlags >> 20) & 31;
}

// The entity the trace hit: the world (1022) for world hits, the entity, or
// none (1023).
int G_MissileHitEntityNum(const TraceResult &trace);

// Launch (g_missile_launch.cpp).
int G_MissileThrowerTeam(GameEntity *thrower);

// Flight (g_missile_flight.cpp).
int G_MissilePassEntity(GameEntity *ent);
// The step end kept clear of surfaces for bounce-flag missiles; the trace may
// be replaced by the clearance trace.
void G_MissileKeepClear(GameEntity *ent, Trajectory *pos, TraceResult *trace, Vec3 *end, int passEntityNum,
                        const WeaponDef *weapDef);
// A glass entity hit: broken (unless predicting) and the step traced again
// through it.
void G_MissileBreakGlass(GameEntity *ent, TraceResult *trace, const Vec3 &start, const Vec3 &end, int passEntityNum,
                         int mask, bool predicting);

// Bounce and rest (g_missile_bounce.cpp): true when a bounce event is due.
bool G_BounceMissile(GameEntity *ent, const TraceResult &trace);
// The same reflection and rest rule on a copy of the position trajectory, for
// the prediction; true while it still moves.
// hitTime gives the velocity at the hit, restartTime the new trajectory's time.
bool G_PredictBounce(GameEntity *ent, Trajectory *pos, const TraceResult &trace, const Vec3 &end, int hitTime,
                     int restartTime);

// Impact (g_missile_impact.cpp).
void G_MissileImpact(GameEntity *ent, const TraceResult &trace, const Vec3 &dir, const Vec3 &endPos);

// Water (g_missile_water.cpp): whether a point lies in water, and where the
// effect of an explosion at it goes: false when it lies deeper than
// "missileWaterMaxDepth" (no effect).
bool G_MissileInWater(const Vec3 &point);
bool G_MissileWaterEffectPoint(const Vec3 &point, int passEntityNum, Vec3 *waterPoint, Vec3 *waterNormal);

// Fire bottles and blobs (g_missile_fire.cpp).
void G_FireNapalmBlobs(GameEntity *missile, int count);
GameEntity *G_SpawnFireBlob(GameEntity *missile, const Vec3 &point, const Vec3 &dir);

// What the missiles ask of subsystems still to come.
void G_GrenadeTouchTriggerDamage(GameEntity *grenade, const Vec3 &from, const Vec3 &to, int damage, int meansOfDeath);
void G_CheckHitTriggerDamage(GameEntity *attacker, const Vec3 &from, const Vec3 &to, int damage, int meansOfDeath);
void Actor_GrenadeBounced(GameEntity *grenade);

// Guided flight (g_missile_guided.cpp, g_missile_guided_javelin.cpp): the
// velocity's steering of one frame, before the position is integrated.
void G_GuidedMissileUpdate(GameEntity *ent);
// Guidance starts once timeToAccelerate has passed since the trajectory time.
bool G_GuidedMissileIsActive(GameEntity *ent);
// The target's current origin plus the missile's target offset.
Vec3 G_GuidedMissileTargetPos(GameEntity *ent);
// The guidance phases kept in the position trajectory's duration (hellfire)
// and in the missile state (javelin).
enum
{
    HELLFIRE_CLIMBING = 0,
    HELLFIRE_TRACKING = 1,
    JAVELIN_SOFT_LAUNCH = 0,
    JAVELIN_CLIMB = 1,
    JAVELIN_DESCENT = 2,
};
void Javelin_Update(GameEntity *ent, const WeaponDef *weapDef);
// Whether the climb is over for the aim point T.
bool Javelin_ClimbFinished(GameEntity *ent, const Vec3 &target);
Vec3 Javelin_ClimbAimPoint(GameEntity *ent, const Vec3 &target);
// Turns the velocity toward the unit direction wanted by at most the mode's
// turn rate for one frame, with the speed change that goes with it.
void Javelin_Steer(GameEntity *ent, const Vec3 &wanted);

// Attractors and repulsors (g_missile_attractor.cpp).
void G_MissileApplyAttractors(GameEntity *ent);
void G_MissileDrawAttractors();
float G_MissileConeCos(const WeaponDef *weapDef);
// The means of death of a missile's blast: its row's splash means, but a
// heavy explosive's grenade blast is an explosive's.
int G_MissileSplashMeansOfDeath(const GameEntity *ent, const WeaponDef *weapDef);
