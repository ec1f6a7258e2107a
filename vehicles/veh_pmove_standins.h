// Stand-in until vehicles can be driven: what player movement and the server's movement callbacks ask of them, recorded.
#pragma once

#include "gameshared/gameshared.h"

struct GameEntity;

// Puts a player into a vehicle seat.
void VEH_LinkPlayer(GameEntity *vehicle, GameEntity *player, int seat);
// The model name of a vehicle entity (a script string) for its animations.
unsigned VEH_GetVehicleModelName(int localClientNum, int entityNum);

struct VehiclePmoveStandin
{
    int linkCalls;
    int lastLinkVehicle, lastLinkPlayer, lastLinkSeat;
    int modelNameCalls;
    int lastModelEntity;
    unsigned modelNameAnswer;
};
extern VehiclePmoveStandin g_vehiclePmoveStandin;
void VEH_ResetPmoveStandin();
