// What magic grenades and magic bullets ask of the AI and of the weapons
// code: an actor's grenade throw solvers and the grenade and rocket
// launchers.
#pragma once

#include "core/core.h"

struct Actor;
struct GameEntity;
struct WeaponDef;

// An actor's grenade weapon, 0 for none.
int Actor_GetGrenadeWeapon(const Actor *actor);
// The actor's start point of a throw from origin toward target.
void Actor_Grenade_StartPoint(Actor *actor, const Vec3 &origin, const Vec3 &target, int weapon, Vec3 *start);
// The solvers of a throw from start at target; each writes the velocity and
// says whether it found one.
bool Actor_Grenade_DistanceVelocity(const Vec3 &start, const Vec3 &target, Vec3 *velocity);
bool Actor_Grenade_BallisticVelocity(const Vec3 &start, const Vec3 &target, bool highArc, Vec3 *velocity);
bool Actor_Grenade_HintVelocity(Actor *actor, const Vec3 &start, const Vec3 &target, Vec3 *velocity);
// Whether the flight of a throw is clear.
bool Actor_Grenade_CheckThrow(Actor *actor, const Vec3 &start, const Vec3 &velocity, int weapon);


// What the stand-ins were asked and answer, for tests.
enum
{
    ACTOR_GRENADE_SOLVER_DISTANCE,
    ACTOR_GRENADE_SOLVER_LOW_ARC,
    ACTOR_GRENADE_SOLVER_HIGH_ARC,
    ACTOR_GRENADE_SOLVER_HINT,
    ACTOR_GRENADE_SOLVER_COUNT,
};
struct ActorSpawnSeamCalls
{
    // the throw solvers
    int grenadeWeapon;                              // what Actor_GetGrenadeWeapon gives
    Vec3 startPoint;                                // what Actor_Grenade_StartPoint writes
    bool solverFinds[ACTOR_GRENADE_SOLVER_COUNT];   // what each solver answers
    Vec3 solverVelocity[ACTOR_GRENADE_SOLVER_COUNT];
    int solverCalls[ACTOR_GRENADE_SOLVER_COUNT];
    bool throwClear;   // what Actor_Grenade_CheckThrow answers
    int checkThrowCount;
};
extern ActorSpawnSeamCalls g_actorSpawnSeamCalls;
void G_ResetActorSpawnSeamCalls();
