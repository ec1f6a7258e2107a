// Stand-in until vehicles can be driven: the driving commands the server's movement callbacks hand them, recorded.
#pragma once

#include "gameshared/gameshared.h"

struct GameEntity;

// Hands a command to the vehicle the player drives.
void VEH_PlayerCommand(int localClientNum, int entityNum, const UserCmd *cmd);

struct VehiclePmoveStandin
{
    int commandCalls;
    int lastCommandEntity;
    UserCmd lastCommand;
};
extern VehiclePmoveStandin g_vehiclePmoveStandin;
void VEH_ResetPmoveStandin();
