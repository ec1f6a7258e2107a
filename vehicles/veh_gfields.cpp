// The script fields of vehicles: six fields of the Vehicle record that level
// scripts read and write on a vehicle entity (entity field indexes
// 0x8000 + row).
#include "vehicles/vehicles.h"

#include <stddef.h>

#include "core/core.h"
#include "game/game.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kEntityClass = 0;   // the entity class of the script machine
// The contents bit of a vehicle that players may use (spawn flag 1).
const int kUsableContents = VEH_CONTENTS_USABLE & ~VEH_CONTENTS;
static_assert(kUsableContents == 0x200000, "the usable-vehicle contents bit");

typedef void (*VehicleFieldRoutine)(Vehicle *vehicle, int row);

struct VehicleFieldDef
{
    const char *name;
    int ofs;                      // in Vehicle
    int type;                     // GameFieldType
    int mask;                     // of GFT_BITFLAG rows
    VehicleFieldRoutine setter;   // null: the typed store
    VehicleFieldRoutine getter;   // null: the typed read
};

void VEH_ReadOnlyField(Vehicle *vehicle, int row);
void VEH_SetMantleEnabled(Vehicle *vehicle, int row);

// The record holds a visitor with a vtable; offsetof still gives its plain
// fields' places with the compilers we build with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const VehicleFieldDef kVehicleFields[] = {
    {"vehspeed", offsetof(Vehicle, speed), GFT_FLOAT, 0, VEH_ReadOnlyField, nullptr},
    {"velocity", offsetof(Vehicle, velocity), GFT_VECTOR, 0, VEH_ReadOnlyField, nullptr},
    {"mantleenabled", offsetof(Vehicle, flags), GFT_BITFLAG, VEH_FLAG_MANTLE, VEH_SetMantleEnabled, nullptr},
    {"turretlocked", offsetof(Vehicle, flags), GFT_BITFLAG, VEH_FLAG_TURRET_LOCKED, nullptr, nullptr},
    {"noplayerdamage", offsetof(Vehicle, flags), GFT_BITFLAG, VEH_FLAG_NO_PLAYER_DAMAGE, nullptr, nullptr},
    {"turretrotscale", offsetof(Vehicle, turret.rotScale), GFT_FLOAT, 0, nullptr, nullptr},
    {nullptr, 0, 0, 0, nullptr, nullptr},
};
#pragma GCC diagnostic pop
const int kVehicleFieldCount = (int)(sizeof(kVehicleFields) / sizeof(kVehicleFields[0])) - 1;
static_assert(kVehicleFieldCount == 6, "the vehicle field table has six rows");

void VEH_ReadOnlyField(Vehicle *, int row)
{
    Scr_Errorf(kInst, false, "vehicle field %s is read-only", kVehicleFields[row].name);
}

// Mantling and the usable-vehicle contents bit go together.
void VEH_SetMantleEnabled(Vehicle *vehicle, int)
{
    GameEntity *ent = vehicle->entNum >= 0 && vehicle->entNum < MAX_GENTITIES ? &g_entities[vehicle->entNum] : nullptr;
    if (Scr_GetInt(kInst, 0))
    {
        vehicle->flags |= VEH_FLAG_MANTLE;
        if (ent)
            ent->contents |= kUsableContents;
    }
    else
    {
        vehicle->flags &= ~VEH_FLAG_MANTLE;
        if (ent)
            ent->contents &= ~kUsableContents;
    }
}

const VehicleFieldDef *FieldOf(int row)
{
    return row >= 0 && row < kVehicleFieldCount ? &kVehicleFields[row] : nullptr;
}
}   // namespace

void VEH_AddVehicleFields()
{
    for (int row = 0; row < kVehicleFieldCount; ++row)
        Scr_AddClassField(kEntityClass, kInst, kVehicleFields[row].name, GFIELD_CLASS_VEHICLE | row);
}

void VEH_SetVehicleField(int row, Vehicle *vehicle)
{
    const VehicleFieldDef *def = FieldOf(row);
    if (!def)
        return;
    if (def->setter)
        def->setter(vehicle, row);
    else
        Scr_SetGenericField(reinterpret_cast<uint8_t *>(vehicle), def->type, def->ofs, def->mask);
}

void VEH_GetVehicleField(int row, Vehicle *vehicle)
{
    const VehicleFieldDef *def = FieldOf(row);
    if (!def)
        return;
    if (def->getter)
        def->getter(vehicle, row);
    else
        Scr_GetGenericField(reinterpret_cast<uint8_t *>(vehicle), def->type, def->ofs, def->mask);
}
