// Actor grenade throws: where a grenade leaves the hand, what it aims at, the
// launch velocity by one of the named solving methods, the check that the
// flight is clear and ends at the aim, that no friend stands near the target,
// and the level's grenade hints that give actors somewhere to throw over a
// blocked line. The throws are computed, never simulated: they are solved
// under the fall that grenades really fly with, so a solved arc is the flight
// the grenade then takes. Included through ai/ai.h; main thread only.
#pragma once

#include <stdint.h>

#include "core/core.h"

typedef uint16_t ScrStringId;

struct Actor;
struct GameEntity;

enum
{
    AI_GRENADE_HINTS_MAX = 512,
    AI_STATE_GRENADE = 3,   // the behaviour state of the grenade reactions
};

// The fall of every thrown or launched grenade (units/s²): the trajectory of
// a flying grenade uses it whatever "g_gravity" says, so the solvers do too.
constexpr float AI_GRENADE_GRAVITY = 800.0f;
// The launch speed of the "min energy", "min time" and "max time" methods
// and of the hint solvers, squared (900 units/s).
constexpr float AI_GRENADE_MAX_SPEED_SQ = 810000.0f;
// Content masks of the flight-path traces and of the aim traces.
enum
{
    AI_GRENADE_ARC_MASK = 0x280F091,
    AI_GRENADE_AIM_MASK = 0x811,
};

// The level's hint points, in spawn order until a hint throw sorts them.
int Actor_GetGrenadeHintCount();
const Vec3 *Actor_GetGrenadeHints();
void Actor_ClearGrenadeHints();   // every level starts without hints
// The spawn of "info_grenade_hint": keeps the point, frees the entity; the
// 513th ends the level.
void SP_info_grenade_hint(GameEntity *ent);

// base + the offset along the actor entity's forward, left and up axes.
Vec3 Actor_GetGrenadeThrowStart(const Actor *actor, const Vec3 &base, const Vec3 &offset);
// No sentient of a team other than the actor's enemy team (the actor itself
// included) stands within 1.1 x the weapon's explosion radius of the target.
bool Actor_GrenadeTargetClearOfFriends(const Actor *actor, int weapon, const Vec3 &target);
// A clear aim corrected for the roll of the grenade after it lands, from the
// bounce factors of the surface under the aim.
Vec3 Actor_GetGrenadeBounceAim(int weapon, const Vec3 &aim, const Vec3 &start);
// The hint nearest the target (2D, within 192, at most 10 below it) that
// lies between the start and the target; false when none.
bool Actor_FindGrenadeHint(const Vec3 &start, const Vec3 &target, Vec3 *hint);

// The solvers: each writes the velocity and ends in the arc check.
bool Actor_SolveGrenadeThrowMinEnergy(Actor *actor, const Vec3 &start, const Vec3 &aim, Vec3 *velocity);
// latest 0 "min time" (the flatter arc at 900), 1 "max time" (the lob).
bool Actor_SolveGrenadeThrowFixedSpeed(Actor *actor, const Vec3 &start, const Vec3 &aim, bool latest,
                                       Vec3 *velocity);
bool Actor_SolveGrenadeThrowInfiniteEnergy(Actor *actor, const Vec3 &start, const Vec3 &aim, Vec3 *velocity);
bool Actor_SolveGrenadeThrowThroughHint(Actor *actor, const Vec3 &start, const Vec3 &aim, Vec3 *velocity);
// The nearest hint that a "min time" throw reaches (sorts the hints by their
// distance from the start).
bool Actor_SolveGrenadeThrowToHint(Actor *actor, const Vec3 &start, Vec3 *velocity);
// The flight from start with the velocity ends at the aim without meeting
// anything on the way (a landing on the floor near the aim, or on an enemy,
// counts).
bool Actor_CheckGrenadeArc(Actor *actor, const Vec3 &start, const Vec3 &velocity, const Vec3 &aim);

// The throw check: target clear of friends, scatter, start, aim trace (bounce
// correction when clear, a hint when blocked) and the named method. An
// unknown method raises the script error and answers false.
bool Actor_CheckGrenadeThrow(Actor *actor, const Vec3 &base, const Vec3 &handOffset, const Vec3 &target,
                             const char *method, float scatter, bool allowWhileReacting, Vec3 *start,
                             Vec3 *velocity);
// The same at the actor's enemy with a second of lead; fills the throw
// target, the from-hand flag and the method name of the throw record.
bool Actor_CheckGrenadeThrowAtEnemy(Actor *actor, const Vec3 &base, const Vec3 &handOffset, ScrStringId method,
                                    float scatter, Vec3 *start, Vec3 *velocity);
// A launcher grenade at the fixed speed; offset null uses base as the start.
// The flatter of the two elevations that reach the target is tried first,
// then the steeper one.
bool Actor_SolveGrenadeLaunch(Actor *actor, const Vec3 &base, const Vec3 *offset, const Vec3 &target, float speed,
                              Vec3 *start, Vec3 *velocity);
// The two elevations (radians) at which speed reaches a point dist away
// horizontally and dz up; false when it cannot. low <= high.
bool Actor_GrenadeLaunchElevations(float dist, float dz, float speed, float *low, float *high);

// Reactions to live grenades (the grenade state, 3): noticing one, the
// danger it poses at a point, and the grenade in an actor's hand.
// The "grenade_ping" reaction, and "projectile_ping" of another's projectile.
void Actor_GrenadePing(Actor *actor, GameEntity *grenade);
// A grenade bounced off a body: predicted again, and its reacting actors
// think again about it.
void Actor_GrenadeBounced(GameEntity *grenade);
// The explosion of the actor's grenade at its landing point cannot reach the
// actor standing at the point (a flashbang is safe everywhere).
bool Actor_IsSafeFromGrenade(Actor *actor, const Vec3 &point);
// "pickupgrenade": the grenade goes into the hand ("tag_inhand").
void Actor_PickUpGrenade(Actor *actor);
// The grenade leaves the hand where the hand is; no claimant, no landing.
void Actor_ReleaseHeldGrenade(Actor *actor);
// A grenade the actor claims is let go of: out of the hand and falling.
void Actor_DropGrenade(Actor *actor);
