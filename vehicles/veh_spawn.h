// Setting a vehicle up on an entity spawned at run time, and the pool of
// records vehicles take.
#pragma once

struct GameEntity;
struct VehiclePathPos;

enum
{
    VEH_TYPE_NAME_SIZE = 64,
};

// Takes a free vehicle record for the entity (ent->vehicle) and sets it up
// as a vehicle of the named type; a drop error "Hit max vehicle count [64]"
// when all 64 records are used.
void G_SpawnVehicle(GameEntity *ent, const char *vehicleType);
// Game start: every record free (entity number 1023), its path position reset.
void VEH_ClearVehicles();
// The records in use.
int VEH_CountVehicles();
// Gives the entity's record back to the pool.
void VEH_ReleaseRecord(GameEntity *ent);
// A path position on no path: no node, both node copies unset.
void VEH_ResetPathPos(VehiclePathPos *pos);
// The builtin "getnumvehicles": the records in use.
void GScr_GetNumVehicles();

// What the stand-in was asked: the vehicles it set up and the last one's
// entity number and type.
struct VehicleSpawnCalls
{
    int count;
    int lastEntity;
    char lastType[VEH_TYPE_NAME_SIZE];
};
extern VehicleSpawnCalls g_vehicleSpawnCalls;
