// Setting a vehicle up on an entity spawned at run time, and the pool of
// records vehicles take.
#pragma once

struct GameEntity;
struct Vec3;

enum
{
    VEH_TYPE_NAME_SIZE = 64,
    VEH_MODEL_NAME_SIZE = 1024,   // a model's config string
};

// Takes a free vehicle record for the entity (ent->vehicle) and sets it up
// as a vehicle of the named type, its first think 50 ms later; drop errors
// "Hit max vehicle count [64]" when all 64 records are used and "Can't find
// info for script vehicle [<type>]". Map vehicles defer their collision map
// until the game has spawned every entity.
void G_SpawnVehicle(GameEntity *ent, const char *vehicleType, bool deferCollmap);
// The collision map of the vehicle's model: the brush model of the
// "script_vehicle_collmap" entity of the same model name (case and a leading
// "xmodel/" aside) becomes the vehicle's collision, contents 0x800000
// (0xa00000 usable); a collmap entity without a brush model is a warning.
// The map's vehicles take theirs once every map entity exists.
void VEH_ApplyCollmap(GameEntity *ent);
void VEH_ApplyCollmaps();
// The thinks of handler rows 9 (the first, 50 ms after spawn) and 10 (every
// 50 ms after), and the freeing of a vehicle (handler row 11, the record free).
void VEH_InitThink(GameEntity *ent);
void VEH_Think(GameEntity *ent);
void VEH_FreeVehicle(GameEntity *ent);
// The vehicle's network position from an origin, angles and velocity (origin
// and velocity cut to whole units): unchanged values neither rewrite the
// trajectories nor link the entity again.
void VEH_SetEntityState(GameEntity *ent, const Vec3 &origin, const Vec3 &angles, const Vec3 &velocity);
// An entity freed that carries the turret-target flag (0x800000): no vehicle's turret aims at it any more.
void VEH_ClearTargetEntity(GameEntity *ent);
// The turret's loop sound while it turns, its stop sound when it stops.
void VEH_UpdateTurretSound(GameEntity *ent);
// Game start: every record free (entity number 1023), its path position reset.
void VEH_ClearVehicles();
// The records in use.
int VEH_CountVehicles();
// Gives the entity's record back to the pool.
void VEH_ReleaseRecord(GameEntity *ent);
// Where a tag of the vehicle is in the world; false when its model lacks it.
bool VEH_TagPosition(GameEntity *ent, const char *tag, Vec3 *out);
// Entity information of a running vehicle (handler row 10) under
// "g_entinfo": its goal and motion lines, and its speeds (in miles per hour)
// and yaw rates as text; nothing past "g_entinfo_maxdist".
void VEH_EntInfo(GameEntity *ent, const float *viewOrigin);
// With "g_vehicleDebug": the box's height, the use reach and the entry
// points as circles, drawn at the end of each think.
void VEH_DrawDebug(GameEntity *ent);
// The vehicle entity a vehicle method is called on (its number below
// 0x10000): the script errors "entity %i is not a script_vehicle" and
// "entity %i doesn't have a script_vehicle" give null.
GameEntity *VEH_GetVehicleEntity(int entNum);
// The builtin "getnumvehicles": the records in use.
void GScr_GetNumVehicles();
