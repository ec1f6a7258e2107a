// The vehicles of a saved game: every record in use as its image through the
// vehicle table with its definition's name, and the definitions' sound slots.
// A record read back is checked whole (its entity, path nodes, curve, seats
// and targets) before the level may use it: a bad one refuses the save.
#include "game/save/g_archive_local.h"

#include <float.h>
#include <string.h>

#include "animation/animation.h"
#include "core/core.h"
#include "game/g_local.h"
#include "script/script.h"
#include "vehicles/vehicles.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// A vehicle's live code state: its physics body (a pointer of the physics
// code), the wheel traces' caches and the world-geometry visitor with its
// vtable. None of it is ever a save's bytes; a load starts it afresh.
void ResetLiveState(Vehicle *veh, bool keepVisitor)
{
    veh->physVehicle = nullptr;
    VehicleCollision &c = veh->collision;
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
    {
        c.wheelTraceFloats[w] = FLT_MAX;
        c.cachedBrush[w] = -1;
    }
    if (!keepVisitor)
        memset(static_cast<void *>(&c.geomVisitor), 0, sizeof(c.geomVisitor));
}

bool NodeIndexOk(int index)
{
    return index >= -1 && index < g_vehicleNodeCount;
}

bool EntityNumberOk(int32_t number)
{
    return number >= 0 && number <= VEH_ENTNUM_NONE;
}

bool PathNodeCopyOk(const VehicleNode &node)
{
    return NodeIndexOk(node.index) && NodeIndexOk(node.next) && NodeIndexOk(node.prev);
}

// A definition name as the vehicle files are named: never a path.
bool PlainDefinitionName(const char *name)
{
    if (!name[0] || strlen(name) >= VEH_INFO_NAME_SIZE)
        return false;
    for (const char *c = name; *c; ++c)
    {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// What a vehicle record read back must hold before anything walks it; null
// when it is sound, else what is wrong.
const char *CheckVehicle(const Vehicle &veh, int index)
{
    if (veh.entNum < 0 || veh.entNum >= VEH_ENTNUM_NONE)
        return "a vehicle of no entity";
    const GameEntity &ent = g_entities[veh.entNum];
    if (!ent.inUse || ent.vehicle != &g_vehicles[index])
        return "a vehicle whose entity is not its own";
    const VehiclePathPos &pos = veh.pathPos;
    if (!NodeIndexOk(pos.node) || !PathNodeCopyOk(pos.switchNode) || !PathNodeCopyOk(pos.savedNode) ||
        !NodeIndexOk(veh.waitNode))
        return "a vehicle path node outside the node table";
    if (veh.curveIndex < -1 || veh.curveIndex >= SCRIPT_CURVE_COUNT)
        return "a vehicle curve outside the curve pool";
    if (!EntityNumberOk(veh.turretTargetEnt))
        return "a vehicle turret target outside the entities";
    for (const VehicleGunnerTarget &target : veh.gunnerTarget)
    {
        if (!EntityNumberOk(target.entNum))
            return "a gunner target outside the entities";
    }
    for (int32_t occupant : veh.occupant)
    {
        if (!EntityNumberOk(occupant))
            return "a vehicle seat holding no entity";
    }
    const int32_t *bones = &veh.bones.player;
    for (size_t b = 0; b < sizeof(veh.bones) / sizeof(int32_t); ++b)
    {
        if (bones[b] < -1 || bones[b] >= DOBJ_BONE_UNKNOWN)
            return "a vehicle bone outside a model's bones";
    }
    return nullptr;
}

void ReadVehicle(MemoryFile *file, int index)
{
    Vehicle *veh = &g_vehicles[index];
    // The visitor is the record's own code state: kept across the image.
    static uint8_t visitor[sizeof(veh->collision.geomVisitor)];
    memcpy(visitor, static_cast<const void *>(&veh->collision.geomVisitor), sizeof(visitor));
    G_ReadRecord(g_vehicleSaveFields, veh, (int)sizeof(Vehicle), file);
    memcpy(static_cast<void *>(&veh->collision.geomVisitor), visitor, sizeof(visitor));
    ResetLiveState(veh, true);
    CM_InitGeomVisitor(&veh->collision.geomVisitor);
    char name[256];
    Archive_ReadShortName(file, name, (int)sizeof(name));
    if (const char *wrong = CheckVehicle(*veh, index))
    {
        veh->entNum = VEH_ENTNUM_NONE;
        Archive_Refuse(wrong);
    }
    if (!PlainDefinitionName(name))
    {
        veh->entNum = VEH_ENTNUM_NONE;
        Archive_Refuse("a vehicle definition name that is no plain name");
    }
    const int info = VEH_FindVehicleInfo(name);
    if (info < 0)
    {
        veh->entNum = VEH_ENTNUM_NONE;
        Archive_Refuse("a vehicle of no definition");
    }
    veh->infoIndex = (int16_t)info;
    g_entities[veh->entNum].s.un2.vehicleState.vehicleType = info;
}
} // namespace

void G_WriteVehicles(MemoryFile *file)
{
    // Big enough for a record; the original keeps its live state.
    alignas(Vehicle) static uint8_t scratch[sizeof(Vehicle)];
    for (const Vehicle &veh : g_vehicles)
    {
        const bool used = veh.entNum != VEH_ENTNUM_NONE;
        MemFile_AppendInt(file, used ? 1 : 0);
        if (!used)
            continue;
        memcpy(scratch, static_cast<const void *>(&veh), sizeof(scratch));
        ResetLiveState(reinterpret_cast<Vehicle *>(scratch), false);
        G_WriteRecord(g_vehicleSaveFields, scratch, (int)sizeof(Vehicle), file);
        const VehicleInfo *info = VEH_GetVehicleInfo(veh.infoIndex);
        Archive_WriteShortName(file, info ? info->name : "");
    }
}

void G_ReadVehicles(MemoryFile *file)
{
    for (int i = 0; i < VEH_MAX_VEHICLES; ++i)
    {
        const int32_t used = MemFile_ReadInt(file);
        Archive_CheckFile(file, "a cut-short block");
        if (used != 0 && used != 1)
            Archive_Refuse("an in-use flag that is neither set nor clear");
        g_vehicles[i].entNum = VEH_ENTNUM_NONE;
        if (used)
            ReadVehicle(file, i);
    }
    // An entity may name only a vehicle that names it back.
    for (const GameEntity &ent : g_entities)
    {
        if (ent.inUse && ent.vehicle && ent.vehicle->entNum != ent.s.number)
            Archive_Refuse("an entity of a vehicle the save does not hold");
    }
}

void G_WriteVehicleSounds(MemoryFile *file)
{
    VEH_SaveInfoSounds(file);
}

void G_ReadVehicleSounds(MemoryFile *file)
{
    if (!VEH_LoadInfoSounds(file))
        Archive_Refuse("the vehicle sounds");
}

void G_ForgetVehicles()
{
    // The records may hold part of a save: only their slots are freed.
    VEH_ClearVehicles();
    for (Vehicle &veh : g_vehicles)
        ResetLiveState(&veh, true);
}
