// Stand-in: turrets, vehicles and actors' node use, recorded with the tests'
// answers.
#include "game/g_use_standins.h"

#include <string.h>

#include "ai/ai.h"
#include "game/g_local.h"
#include "game/g_sentient.h"

UseStandins g_useStandins;

namespace
{
void Record(const char *name, const GameEntity *ent, int other = -1)
{
    const int index = g_useStandins.callCount++;
    if (index >= USE_STANDIN_CALLS_KEPT)
        return;
    g_useStandins.calls[index] = UseStandinCall{name, ent ? ent->s.number : -1, other};
}

int ActorSlot(const Actor *actor)
{
    const int slot = (int)(actor - g_actors);
    return actor && slot >= 0 && slot < USE_STANDIN_ACTORS ? slot : -1;
}

bool ValidEnt(const GameEntity *ent)
{
    return ent && ent->s.number >= 0 && ent->s.number < MAX_GENTITIES;
}
}   // namespace

void G_ResetUseStandins()
{
    memset(&g_useStandins, 0, sizeof(g_useStandins));
}

const UseStandinCall *G_FindUseStandinCall(const char *name, int start)
{
    const int kept =
        g_useStandins.callCount < USE_STANDIN_CALLS_KEPT ? g_useStandins.callCount : USE_STANDIN_CALLS_KEPT;
    for (int i = start < 0 ? 0 : start; i < kept; ++i)
        if (!strcmp(g_useStandins.calls[i].name, name))
            return &g_useStandins.calls[i];
    return nullptr;
}

int G_CountUseStandinCalls(const char *name)
{
    int count = 0;
    for (const UseStandinCall *call = G_FindUseStandinCall(name); call;
         call = G_FindUseStandinCall(name, (int)(call - g_useStandins.calls) + 1))
        ++count;
    return count;
}

int VEH_GetWeapon(const GameEntity *vehicle)
{
    return ValidEnt(vehicle) ? g_useStandins.vehicleWeapon[vehicle->s.number] : 0;
}

bool VEH_GetGunnerBone(const GameEntity *vehicle, int seat, Vec3 *origin, Vec3 *forward)
{
    Record("VEH_GetGunnerBone", vehicle, seat);
    if (!ValidEnt(vehicle) || !g_useStandins.gunnerTagReported[vehicle->s.number])
        return false;
    *origin = g_useStandins.gunnerTagOrigin[vehicle->s.number];
    *forward = g_useStandins.gunnerTagForward[vehicle->s.number];
    return true;
}

int Actor_GetNodeUseCount(const Actor *actor)
{
    const int slot = ActorSlot(actor);
    return slot < 0 ? 0 : g_useStandins.actorNodeUseCount[slot];
}

// Stand-in until effect blockers land: no smoke unless a test sets some.
float FX_GetBlockerVisibility(const Vec3 &, const Vec3 &)
{
    return g_useStandins.smokeSet ? g_useStandins.smokeVisibility : 1.0f;
}
