// Stand-in: vehicle seats and model names recorded until vehicles can be driven.
#include "vehicles/vehicles.h"

#include "game/game.h"

// Counts link and model name requests and keeps the arguments of the latest in one global, where
// -1 means no call since the reset.
VehiclePmoveStandin g_vehiclePmoveStandin = {0, -1, -1, -1, 0, -1, 0};

void VEH_ResetPmoveStandin()
{
    g_vehiclePmoveStandin = VehiclePmoveStandin{0, -1, -1, -1, 0, -1, 0};
}

void VEH_LinkPlayer(GameEntity *vehicle, GameEntity *player, int seat)
{
    ++g_vehiclePmoveStandin.linkCalls;
    g_vehiclePmoveStandin.lastLinkVehicle = vehicle->s.number;
    g_vehiclePmoveStandin.lastLinkPlayer = player->s.number;
    g_vehiclePmoveStandin.lastLinkSeat = seat;
}

// Answers with whatever modelNameAnswer holds, 0 after a reset.
unsigned VEH_GetVehicleModelName(int, int entityNum)
{
    ++g_vehiclePmoveStandin.modelNameCalls;
    g_vehiclePmoveStandin.lastModelEntity = entityNum;
    return g_vehiclePmoveStandin.modelNameAnswer;
}
