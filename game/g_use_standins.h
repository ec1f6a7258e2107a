// Stand-in: what player use and the use methods ask of turrets, vehicles and actors,
// recorded until built.
#pragma once

#include <stdint.h>

#include "game/g_records.h"

struct PathNode;

enum
{
    USE_STANDIN_CALLS_KEPT = 32,
    USE_STANDIN_ACTORS = 32,   // AI_MAX_ACTORS
    USE_STANDIN_SENTIENTS = 36,
    VEHICLE_DEF_SEAT_SELECTION = 0x8,
};

// One recorded call: the stand-in's name, the entity it was made for (-1
// none) and a second entity or value.
struct UseStandinCall
{
    const char *name;
    int entnum;
    int other;
};
struct UseStandins
{
    int callCount;
    UseStandinCall calls[USE_STANDIN_CALLS_KEPT];
    // Vehicles by entity number; players by client number.
    int playerVehicle[MAX_GAME_CLIENTS];   // entity number + 1 of the vehicle the player uses, 0 none
    int vehicleDefFlags[1024];             // VEHICLE_DEF_SEAT_SELECTION
    int vehicleSeatSide[1024];             // 0 front, 1 back, 2 left, 3 right, other invalid
    int vehicleUseHint[1024];              // hint-string index for the player, -1 none
    const char *vehicleLookAt[1024][2];    // the definition's two look-at strings (null none)
    int vehicleTeam[1024];
    int playerSeat[MAX_GAME_CLIENTS];      // the seat the player takes: 0 driver, 1..4 gunners, -1 none
    // Actors by actor slot.
    int actorNodeUseCount[USE_STANDIN_ACTORS];            // times the actor has used its claimed node
    // Smoke between any two points: when set, the blocker visibility answered.
    uint8_t smokeSet;
    float smokeVisibility;
};
extern UseStandins g_useStandins;
void G_ResetUseStandins();   // the defaults above and no calls
const UseStandinCall *G_FindUseStandinCall(const char *name, int start = 0);
int G_CountUseStandinCalls(const char *name);

// Vehicles.
GameEntity *VEH_GetPlayerVehicle(const GameEntity *player);
int VEH_GetDefFlags(const GameEntity *vehicle);
// The side of the vehicle the player stands at (out, a name) and the hint
// string index the vehicle offers him, -1 none.
int VEH_GetUseHint(GameEntity *vehicle, GameEntity *player, const char **side);
const char *VEH_GetLookAtString(const GameEntity *vehicle, int which);
int VEH_GetTeam(const GameEntity *vehicle);
int VEH_GetPlayerSeat(const GameEntity *vehicle, const GameEntity *player);   // 0 driver, 1..4 gunners, -1 none
// Actors' use of their claimed node.
int Actor_GetNodeUseCount(const Actor *actor);
// The smoke between two points: the share of visibility left (1 clear).
float FX_GetBlockerVisibility(const Vec3 &start, const Vec3 &end);
