// Vehicles for the seat and rider tests: definitions put straight into the
// level's table, models from text descriptions (the model writer's), and a
// vehicle made by hand (no model) for tests of the game's callers that need
// a rider and nothing more.
#pragma once

#include <math.h>
#include <string.h>

#include <string>

#include "game/g_local.h"
#include "tests/collision/cm_test_support.h"
#include "tools/modelwriter/modelwriter.h"
#include "vehicles/vehicles.h"

namespace vehseats
{
// A definition at the end of the level's table; its index.
inline int AddInfo(const char *name, VehicleType type, int drivable, int seats, int gunners)
{
    const int index = veh_infoTable.count++;
    VehicleInfo &info = veh_infoTable.infos[index];
    memset(&info, 0, sizeof(info));
    snprintf(info.name, sizeof(info.name), "%s", name);
    info.type = (int16_t)type;
    info.isDrivable = drivable;
    info.numberOfSeats = seats;
    info.numberOfGunners = gunners;
    // The vehicle file's 60, 90, 120 and 120 degrees, as loaded: cosines of the halves.
    const float halves[VEH_MANTLE_COUNT] = {30.0f, 45.0f, 60.0f, 60.0f};
    for (int i = 0; i < VEH_MANTLE_COUNT; ++i)
        info.mantleAngle[i] = cosf(halves[i] * 3.14159265f / 180.0f);
    return index;
}

// The model files of a text description, served to the model loader.
inline bool AddSourceModel(const std::string &name, const std::string &text, std::string *error)
{
    mw::ModelSource source;
    if (!mw::ParseModelSource(text, &source, error))
        return false;
    for (const auto &file : mw::ModelSourceFiles(source, name))
        cmtest::g_modelFiles[file.first] = file.second;
    return true;
}

// A record of the pool for an entity without a model: no bones, the box
// 60 high, usable.
inline Vehicle *MakeVehicleByHand(GameEntity *ent, int infoIndex)
{
    Vehicle *veh = nullptr;
    for (Vehicle &v : g_vehicles)
    {
        if (v.entNum == VEH_ENTNUM_NONE)
        {
            veh = &v;
            break;
        }
    }
    if (!veh)
        return nullptr;
    veh->entNum = ent->s.number;
    veh->infoIndex = (int16_t)infoIndex;
    veh->flags = 0;
    veh->team = 0;
    veh->targetNames[0] = veh->targetNames[1] = 0;
    veh->turretHasTarget = 0;
    veh->turretTargetEnt = VEH_ENTNUM_NONE;
    veh->mins = Vec3{-50, -50, 0};
    veh->maxs = Vec3{50, 50, 60};
    memset(&veh->bones, 0xff, sizeof(veh->bones));
    for (int32_t &seat : veh->occupant)
        seat = VEH_ENTNUM_NONE;
    ent->vehicle = veh;
    ent->s.eType = ET_VEHICLE;
    ent->classname = scr_const.script_vehicle;
    ent->contents = VEH_CONTENTS_USABLE;
    ent->health = 100;
    return veh;
}

// What a link leaves behind that the game's callers read: the occupant, the
// owners and the player's riding flags.
inline void SeatByHand(GameEntity *vehicle, GameEntity *player, int seat)
{
    vehicle->vehicle->occupant[seat] = player->s.number;
    if (seat == 0)
        EntHandle_SetEnt(&vehicle->ownerNum, player);
    EntHandle_SetEnt(&player->ownerNum, vehicle);
    player->client->ps.eFlags |= VEH_EF_SEATED;
    player->client->ps.viewlocked_entNum = vehicle->s.number;
    player->client->ps.vehiclePos = seat;
}
}   // namespace vehseats
