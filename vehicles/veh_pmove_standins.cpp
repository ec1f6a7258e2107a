// Stand-in: driving commands recorded until vehicles can be driven.
#include "vehicles/vehicles.h"

#include "game/game.h"

VehiclePmoveStandin g_vehiclePmoveStandin = {0, -1, {}};

void VEH_ResetPmoveStandin()
{
    g_vehiclePmoveStandin = VehiclePmoveStandin{0, -1, {}};
}

void VEH_PlayerCommand(int, int entityNum, const UserCmd *cmd)
{
    ++g_vehiclePmoveStandin.commandCalls;
    g_vehiclePmoveStandin.lastCommandEntity = entityNum;
    g_vehiclePmoveStandin.lastCommand = *cmd;
}
