// Spawning vehicles and turrets at run time, and the test for a free turret
// record.
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "vehicles/vehicles.h"

namespace
{
// Spawns vehicles and turrets for scripts. Each spawn builtin reads its parameters into locals,
// checks the origin, takes an entity from G_Spawn, fills in its names and position, hands it to
// the vehicle or turret code and pushes it as the script's result. Both share
// GScr_FrameSpawnCount, raised before the entity is taken.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // Room for 255 characters and the terminator; I_strncpyz cuts a longer name short.
    SPAWN_NAME_SIZE = 256,
};
}   // namespace

void GScr_SpawnVehicle()
{
    char model[SPAWN_NAME_SIZE];
    I_strncpyz(model, Scr_GetString(kInst, 0), sizeof(model));
    const ScrStringId targetname = Scr_GetConstString(kInst, 1);
    char vehicleType[SPAWN_NAME_SIZE];
    I_strncpyz(vehicleType, Scr_GetString(kInst, 2), sizeof(vehicleType));
    Vec3 origin, angles;
    Scr_GetVector(kInst, 3, &origin.x);
    Scr_GetVector(kInst, 4, &angles.x);
    // The sixth parameter is optional: a call with 5 fails this test, so index 5 is not read and
    // no destructible is looked up.
    const bool destructible = Scr_GetNumParam(kInst) > 5;
    char destructibleDef[SPAWN_NAME_SIZE] = "";
    if (destructible)
        I_strncpyz(destructibleDef, Scr_GetString(kInst, 5), sizeof(destructibleDef));
    GScr_CheckSpawnRange("vehicle", origin);
    ++GScr_FrameSpawnCount;
    GameEntity *ent = G_Spawn();
    Scr_SetStringFromText("script_vehicle", &ent->classname);
    G_SetModel(ent, model);
    Scr_ReplaceString(kInst, targetname, &ent->targetname);
    ent->currentOrigin = origin;
    ent->currentAngles = angles;
    if (destructible)
        G_DestructibleIndex(destructibleDef);
    G_SpawnVehicle(ent, vehicleType, false);
    Scr_AddEntity(ent);
}

void GScr_SpawnTurret()
{
    const ScrStringId classname = Scr_GetConstString(kInst, 0);
    Vec3 origin;
    Scr_GetVector(kInst, 1, &origin.x);
    char weaponInfo[SPAWN_NAME_SIZE];
    I_strncpyz(weaponInfo, Scr_GetString(kInst, 2), sizeof(weaponInfo));
    GScr_CheckSpawnRange("entity", origin);
    // A classname of script_origin leaves the frame's spawn count unchanged; any other adds one.
    if (strcmp(Scr_StringFromId(classname, kInst), "script_origin") != 0)
        ++GScr_FrameSpawnCount;
    GameEntity *ent = G_Spawn();
    Scr_ReplaceString(kInst, classname, &ent->classname);
    ent->currentOrigin = origin;
    G_SpawnTurret(ent, weaponInfo, true);
    Scr_AddEntity(ent);
}

void GScr_CanSpawnTurret()
{
    Scr_AddInt(kInst, G_CanSpawnTurret() ? 1 : 0);
}
