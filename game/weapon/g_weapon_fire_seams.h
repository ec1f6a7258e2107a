// What weapon fire asks of the flame system (not built yet: the least the
// firing code needs) and of the vehicles.
#pragma once

#include "core/core.h"

struct FlameStreamRequest;
struct GameEntity;
struct Matrix43;
struct PlayerState;

// The flame system's server stream of the shooter.
void Flame_UpdateServerStream(int entnum, const FlameStreamRequest *request, int time);
// What the stand-in was last handed, for the tests.
struct FlameStreamCalls
{
    int count;
    int lastEntnum;
    int lastTime;
    uint8_t lastFiring;
    Vec3 lastOrigin;
    Vec3 lastAngles;
    const void *lastTable;
};
extern FlameStreamCalls g_flameStreamCalls;

// Vehicles: the world matrix of the vehicle's barrel bone (false: it has
// none); the seat's heat copied into the player's (the seat's weapon is
// G_GetVehicleSeatWeapon of the weapons header).
bool G_GetVehicleBarrelMatrix(GameEntity *vehicle, Matrix43 *out);
void G_CopyVehicleSeatHeat(GameEntity *player, int weapon);
