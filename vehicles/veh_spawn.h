// Setting a vehicle up on an entity spawned at run time.
#pragma once

struct GameEntity;

enum
{
    VEH_TYPE_NAME_SIZE = 64,
};

// Takes a free vehicle record for the entity (ent->vehicle) and sets it up
// as a vehicle of the named type; a drop error "Hit max vehicle count" when
// all 64 records are used.
void G_SpawnVehicle(GameEntity *ent, const char *vehicleType);

// What the stand-in was asked: the vehicles it set up and the last one's
// entity number and type.
struct VehicleSpawnCalls
{
    int count;
    int lastEntity;
    char lastType[VEH_TYPE_NAME_SIZE];
};
extern VehicleSpawnCalls g_vehicleSpawnCalls;
