// Missiles: hand and launcher grenades, rockets, fire bottles and their fire
// blobs, the effect entities that smoke and flash grenades leave, and the
// explosions that end them. A missile is an entity of type 4 whose weapon and
// handler row (14 grenade, 15 timed effect, 16 rocket) choose its behaviour;
// the game frame runs each one once a frame through G_RunMissile.
#pragma once

#include "game/g_local.h"

struct MemoryFile;
struct TraceResult;

// The missile part of an entity, kept in its kind-specific state. The
// guided-missile target (and a thrown-back grenade's first thrower) is the
// entity's missileTarget handle, right behind it.
struct MissileState
{
    GameEntity *heldBy;      // the actor that claims (and holds) it for a throw-back
    Vec3 predictLand;        // predicted resting point; all zero = not predicted
    int predictTime;         // level time at which the predicted flight ends
    int lastPingTime;        // of the last "grenade_ping"
    float destabilizeTime;   // ms after pos.trTime before drift, then the drift interval
    int spawnTime;           // level time the fuse was set
    float travelled;         // distance flown; -1e10 once a dud
    Vec3 restNormal;         // of the surface it rests on
    int throwerTeam;         // 0 none
    int pickupStarted;       // an actor began the throw-back animation
    Vec3 drift;              // curvature acceleration, or pitch/yaw/roll drift rates (degrees/s)
    Vec3 targetOffset;       // guided missiles: added to the target's origin
    int javelinState;
    int javelinDirect;
};
static_assert(sizeof(MissileState) == 88, "MissileState layout");

enum
{
    MISSILE_CLIPMASK = 0x280E091,
    MISSILE_HANDLER_GRENADE = 14,
    MISSILE_HANDLER_TIMED_EFFECT = 15,
    MISSILE_HANDLER_ROCKET = 16,
    // entity-state flags
    MISSILE_EF_HIDDEN = 0x20,
    MISSILE_EF_NEW_EFFECT = 0x10,
    MISSILE_EF_ROCKET = 0x400,
    MISSILE_EF_TIMED = 0x4000,
    MISSILE_EF_BOUNCE = 0x1000000,
    // entity flags
    MISSILE_FL_NO_DESTABILIZE = 0x20000,
    MISSILE_FL_DESTABILIZING = 0x10000,
    MISSILE_FL_ATTRACTED = 0x1000000,
    // server flag bit 0 while an actor holds the grenade in its hand
    MISSILE_SVF_HELD = 0x1,
};
// A missile's distance flown once it is a dud: it never arms again.
constexpr float MISSILE_TRAVELLED_DUD = -1e10f;

MissileState *G_MissileState(GameEntity *ent);
const MissileState *G_MissileState(const GameEntity *ent);

// Launches. The owner is never null; weaponModel is a weapon-model index;
// rotate asks for tumbling; the fuse is in ms.
GameEntity *G_FireGrenade(GameEntity *owner, const Vec3 &start, const Vec3 &velocity, int weapon, int weaponModel,
                          bool rotate, int fuseMs);
// A grenade's flight from now on: a gravity arc from start with the velocity
// (kept exact), its current origin at start; the angles are left alone.
void G_SetGrenadeFlight(GameEntity *grenade, const Vec3 &start, const Vec3 &velocity);
// dir is normalised in place; addedVelocity (the firer's own motion) is added
// to the launch velocity; target and targetOffset (null: zero) are for guided
// missiles.
GameEntity *G_FireRocket(GameEntity *owner, int weapon, const Vec3 &start, Vec3 &dir, const Vec3 &addedVelocity,
                         GameEntity *target, const Vec3 *targetOffset);
// The same on a gravity trajectory whose launch velocity is the given one.
GameEntity *G_FireGravityRocket(GameEntity *owner, int weapon, const Vec3 &start, Vec3 &dir, const Vec3 &velocity,
                                GameEntity *target, const Vec3 *targetOffset);

// The offset a guided missile adds to its target's origin ("missile_settarget").
void G_SetMissileTargetOffset(GameEntity *missile, const Vec3 &offset);

// One frame of a missile (entity type 4).
void G_RunMissile(GameEntity *ent);
// Think of rows 14 and 16 (fuse or lifetime over); also the "detonate" method.
void G_ExplodeMissile(GameEntity *ent);
// Think of row 15.
void G_TimedEffectThink(GameEntity *ent);
// G_MissileTrace (the missiles' point trace) is in game/g_trace.h.
// Where the missile's flight of the next duration ms ends, on a copy of it:
// the result is the missile's next think for bouncing missiles; without a
// landing (start in solid after the first step, or the sky) 0 and *landing
// untouched.
int G_PredictMissile(GameEntity *ent, int durationMs, Vec3 *landing, int *stopTime);

// A player's held grenade leaves his hand with its fuse running (a dying
// player's, one dropped under water, one whose suicide is switched off): a
// random velocity of up to 160 units/s on each axis from 40 units above his
// origin. *throwPoint (when given) takes that point even when the weapon is
// not loaded and no grenade leaves.
GameEntity *G_DropHeldGrenade(GameEntity *player, int weapon, Vec3 *throwPoint = nullptr);

// Attractors and repulsors that level scripts place: they bend the flight of
// drifting unguided projectiles toward (or away from) a point or an entity.
// The slot is its saved image; the slot index is the scripts' handle.
struct MissileAttractor
{
    uint8_t inUse;
    uint8_t attractor;   // 1 attractor, 0 repulsor
    uint8_t pad[2];      // saved as they are
    int32_t entityNum;   // the entity followed; ENTITYNUM_NONE for a fixed point
    Vec3 point;
    float strength;
    float maxDist;       // > 0
};
static_assert(sizeof(MissileAttractor) == 28, "MissileAttractor layout");
enum
{
    MAX_MISSILE_ATTRACTORS = 32,
};
extern MissileAttractor g_missileAttractors[MAX_MISSILE_ATTRACTORS];
// Every slot free: the level start.
void G_ClearMissileAttractors();
// Frees the slots that follow the entity (one carrying MISSILE_FL_ATTRACTED).
void G_RemoveEntityAttractors(GameEntity *ent);
// The pool's block of a saved game: per slot a byte 1 and its 28 bytes, or a
// byte 0. A bad block (a slot not in use, naming no entity in use or one
// past 1023, a value that is not finite, a range not above 0, short data)
// is reported, keeps the pool as it was and returns false.
void G_SaveMissileAttractors(MemoryFile *file);
bool G_LoadMissileAttractors(MemoryFile *file);

// The missile dvars, one table: the tuning ones, then the three debug ones.
struct MissileDvars
{
    const Dvar *missileHellfireMaxSlope;
    const Dvar *missileHellfireUpAccel;
    const Dvar *missileJavClimbHeightDirect;
    const Dvar *missileJavClimbHeightTop;
    const Dvar *missileJavClimbAngleDirect;
    const Dvar *missileJavClimbAngleTop;
    const Dvar *missileJavClimbCeilingDirect;
    const Dvar *missileJavClimbCeilingTop;
    const Dvar *missileJavTurnRateDirect;
    const Dvar *missileJavTurnRateTop;
    const Dvar *missileJavAccelClimb;
    const Dvar *missileJavAccelDescend;
    const Dvar *missileJavSpeedLimitClimb;
    const Dvar *missileJavSpeedLimitDescend;
    const Dvar *missileJavTurnDecel;
    const Dvar *missileJavClimbToOwner;
    const Dvar *missileWaterMaxDepth;
    const Dvar *missileMolotovBlobNum;
    const Dvar *missileMolotovBlobTime;
    const Dvar *missileDebugDraw;
    const Dvar *missileDebugText;
    const Dvar *missileDebugAttractors;
};
extern MissileDvars missileDvars;
void G_RegisterMissileDvars();
void G_RegisterMissileDebugDvars();
