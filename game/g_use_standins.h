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
    int vehicleWeapon[1024];               // the vehicle's weapon index, 0 none
    uint8_t gunnerTagReported[1024];       // the vehicle reports its gunner seats' tags
    Vec3 gunnerTagOrigin[1024];            // where a reported gunner bone stands
    Vec3 gunnerTagForward[1024];           // and where it points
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
int VEH_GetWeapon(const GameEntity *vehicle);   // 0 none
// The world placement of the gunner bone of the seat; false when the vehicle
// does not report the seat's tag.
bool VEH_GetGunnerBone(const GameEntity *vehicle, int seat, Vec3 *origin, Vec3 *forward);
// Actors' use of their claimed node.
int Actor_GetNodeUseCount(const Actor *actor);
// The smoke between two points: the share of visibility left (1 clear).
float FX_GetBlockerVisibility(const Vec3 &start, const Vec3 &end);
