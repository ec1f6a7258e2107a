// Stand-in until the weapons code exists: missile explosions are recorded for the tests.
#include "game/weapon/g_missile_seams.h"

#include "game/g_local.h"

MissileSeamCalls g_missileSeamCalls = {0, -1, -1};

void G_ResetMissileSeamCalls()
{
    g_missileSeamCalls = {0, -1, -1};
}

void G_ExplodeMissile(GameEntity *ent)
{
    ++g_missileSeamCalls.explodeCount;
    g_missileSeamCalls.lastExploded = ent ? ent->s.number : -1;
    const GameEntity *owner = ent ? EntHandle_GetEnt(&ent->ownerNum) : nullptr;
    g_missileSeamCalls.lastOwner = owner ? owner->s.number : -1;
}
