// What the ground-motion tests share: a vehicle record on an entity with a
// definition of their own, and recorders of the notifies and touches.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "script/script.h"
#include "vehicles/veh_ground_local.h"

namespace vehground
{
struct Event
{
    int ent;
    std::string what;   // a notify's name, or "touch handler"
    int param;          // the other entity, -1 none
};
inline std::vector<Event> g_events;

inline void RecordNotify(GameEntity *ent, ScrStringId name, GameEntity *param)
{
    g_events.push_back({ent->s.number, name ? Scr_StringFromId(name, SCRIPTINSTANCE_SERVER) : "?",
                        param ? param->s.number : -1});
}

inline void RecordTouch(GameEntity *ent, GameEntity *other)
{
    g_events.push_back({ent->s.number, "touch handler", other->s.number});
}

inline void InstallRecorders()
{
    g_events.clear();
    veh_groundHooks = {RecordNotify, RecordTouch, nullptr};
}

inline int Count(const std::string &what)
{
    int n = 0;
    for (const Event &e : g_events)
        n += e.what == what;
    return n;
}

const int kVehicleEnt = 100;

// A record as spawning leaves it: zeroes, no path, an empty geometry
// gatherer and empty wheel caches.
inline void ResetRecord(Vehicle *veh, int entNum)
{
    memset(static_cast<void *>(veh), 0, sizeof(Vehicle));
    VEH_ResetPathPos(&veh->pathPos);
    veh->entNum = entNum;
    veh->waitNode = -1;
    veh->waitSpeed = -1.0f;
    CM_InitGeomVisitor(&veh->collision.geomVisitor);
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
        veh->collision.cachedBrush[w] = -1;
}

// Vehicle record 0 on entity 100, of definition 0 (its type given).
inline GameEntity *MakeVehicle(int16_t type)
{
    VEH_ClearVehicles();
    veh_infoTable.count = 1;
    veh_infoTable.infos[0] = VehicleInfo{};
    veh_infoTable.infos[0].type = type;
    GameEntity *ent = &g_entities[kVehicleEnt];
    ent->s.number = kVehicleEnt;
    ent->inUse = 1;
    ent->s.eType = ET_VEHICLE;
    Vehicle *veh = &g_vehicles[0];
    ResetRecord(veh, kVehicleEnt);
    ent->vehicle = veh;
    return ent;
}
}   // namespace vehground
