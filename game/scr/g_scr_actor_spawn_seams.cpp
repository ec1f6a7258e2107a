// Stand-in until the AI and the weapons code exist: the throw solvers and launchers record and answer.
#include "game/scr/g_scr_actor_spawn_seams.h"

#include <string.h>

#include "game/g_local.h"

ActorSpawnSeamCalls g_actorSpawnSeamCalls;

void G_ResetActorSpawnSeamCalls()
{
    memset(&g_actorSpawnSeamCalls, 0, sizeof(g_actorSpawnSeamCalls));
    g_actorSpawnSeamCalls.grenadeThrower = -1;
    g_actorSpawnSeamCalls.projectileOwner = -1;
}

int Actor_GetGrenadeWeapon(const Actor *)
{
    return g_actorSpawnSeamCalls.grenadeWeapon;
}

void Actor_Grenade_StartPoint(Actor *, const Vec3 &, const Vec3 &, int, Vec3 *start)
{
    *start = g_actorSpawnSeamCalls.startPoint;
}

namespace
{
bool Solve(int solver, Vec3 *velocity)
{
    ActorSpawnSeamCalls &c = g_actorSpawnSeamCalls;
    ++c.solverCalls[solver];
    if (!c.solverFinds[solver])
        return false;
    *velocity = c.solverVelocity[solver];
    return true;
}
}   // namespace

bool Actor_Grenade_DistanceVelocity(const Vec3 &, const Vec3 &, Vec3 *velocity)
{
    return Solve(ACTOR_GRENADE_SOLVER_DISTANCE, velocity);
}

bool Actor_Grenade_BallisticVelocity(const Vec3 &, const Vec3 &, bool highArc, Vec3 *velocity)
{
    return Solve(highArc ? ACTOR_GRENADE_SOLVER_HIGH_ARC : ACTOR_GRENADE_SOLVER_LOW_ARC, velocity);
}

bool Actor_Grenade_HintVelocity(Actor *, const Vec3 &, const Vec3 &, Vec3 *velocity)
{
    return Solve(ACTOR_GRENADE_SOLVER_HINT, velocity);
}

bool Actor_Grenade_CheckThrow(Actor *, const Vec3 &, const Vec3 &, int)
{
    ++g_actorSpawnSeamCalls.checkThrowCount;
    return g_actorSpawnSeamCalls.throwClear;
}

GameEntity *G_FireGrenade(GameEntity *thrower, const Vec3 &start, const Vec3 &velocity, int weapon, GameEntity *,
                          int flag, int fuseMs)
{
    ActorSpawnSeamCalls &c = g_actorSpawnSeamCalls;
    ++c.grenadeCount;
    c.grenadeThrower = thrower ? thrower->s.number : -1;
    c.grenadeStart = start;
    c.grenadeVelocity = velocity;
    c.grenadeWeaponFired = weapon;
    c.grenadeFlag = flag;
    c.grenadeFuseMs = fuseMs;
    return c.grenadeResult;
}

namespace
{
void RecordProjectile(const Vec3 &start, const Vec3 &dir, GameEntity *owner, int weapon)
{
    ActorSpawnSeamCalls &c = g_actorSpawnSeamCalls;
    c.projectileOwner = owner ? owner->s.number : -1;
    c.projectileWeapon = weapon;
    c.projectileStart = start;
    c.projectileDir = dir;
}
}   // namespace

GameEntity *G_FireGrenadeLauncher(const Vec3 &start, const Vec3 &dir, int weapon, GameEntity *owner, int)
{
    ++g_actorSpawnSeamCalls.launcherCount;
    RecordProjectile(start, dir, owner, weapon);
    return nullptr;
}

GameEntity *G_FireRocketLauncher(const Vec3 &start, const Vec3 &dir, GameEntity *, GameEntity *owner, int weapon)
{
    ++g_actorSpawnSeamCalls.rocketCount;
    RecordProjectile(start, dir, owner, weapon);
    return nullptr;
}
