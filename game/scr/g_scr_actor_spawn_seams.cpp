// Stand-in until the AI exists: the throw solvers record and answer.
#include "game/scr/g_scr_actor_spawn_seams.h"

#include <string.h>

#include "game/g_local.h"

// One shared record holds both the preset answers and the call counts of the grenade functions
// below. A caller resets it, fills in the answers, runs the throw code and then reads the counts.
ActorSpawnSeamCalls g_actorSpawnSeamCalls;

void G_ResetActorSpawnSeamCalls()
{
    // After the reset each solver reports failure and a throw is not clear, until the record is
    // filled in again.
    memset(&g_actorSpawnSeamCalls, 0, sizeof(g_actorSpawnSeamCalls));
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
    // Counted before the answer is chosen, so failed attempts show up too. On failure velocity is
    // left unwritten.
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
    // Throw checks have a counter of their own, apart from the solvers.
    ++g_actorSpawnSeamCalls.checkThrowCount;
    return g_actorSpawnSeamCalls.throwClear;
}
