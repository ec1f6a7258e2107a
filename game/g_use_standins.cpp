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
    for (int &hint : g_useStandins.vehicleUseHint)
        hint = -1;
    for (int &seat : g_useStandins.playerSeat)
        seat = -1;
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

GameEntity *VEH_GetPlayerVehicle(const GameEntity *player)
{
    if (!player || !player->client || player->s.number < 0 || player->s.number >= MAX_GAME_CLIENTS)
        return nullptr;
    const int vehicle = g_useStandins.playerVehicle[player->s.number];
    return vehicle > 0 && vehicle <= MAX_GENTITIES ? &g_entities[vehicle - 1] : nullptr;
}

int VEH_GetDefFlags(const GameEntity *vehicle)
{
    return ValidEnt(vehicle) ? g_useStandins.vehicleDefFlags[vehicle->s.number] : 0;
}

int VEH_GetUseHint(GameEntity *vehicle, GameEntity *player, const char **side)
{
    static const char *const kSides[] = {"front", "back", "left", "right"};
    Record("VEH_GetUseHint", vehicle, player ? player->s.number : -1);
    if (!ValidEnt(vehicle))
    {
        if (side)
            *side = "invalid";
        return -1;
    }
    const int seat = g_useStandins.vehicleSeatSide[vehicle->s.number];
    if (side)
        *side = seat >= 0 && seat < 4 ? kSides[seat] : "invalid";
    return g_useStandins.vehicleUseHint[vehicle->s.number];
}

const char *VEH_GetLookAtString(const GameEntity *vehicle, int which)
{
    return ValidEnt(vehicle) && (which == 0 || which == 1) ? g_useStandins.vehicleLookAt[vehicle->s.number][which]
                                                           : nullptr;
}

int VEH_GetTeam(const GameEntity *vehicle)
{
    return ValidEnt(vehicle) ? g_useStandins.vehicleTeam[vehicle->s.number] : 0;
}

int VEH_GetPlayerSeat(const GameEntity *vehicle, const GameEntity *player)
{
    if (!ValidEnt(vehicle) || !player || player->s.number < 0 || player->s.number >= MAX_GAME_CLIENTS)
        return -1;
    return g_useStandins.playerSeat[player->s.number];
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
