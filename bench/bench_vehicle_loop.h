// The vehicle benchmarks' path loops: nodes spawned from map text into the
// node table, and vehicles placed along the loop as the think finds them.
#pragma once

#include <string.h>

#include <string>

#include "core/core.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace benchveh
{
// Node i of a closed loop of count corners, named "<prefix>_<i>", 32 up,
// its speed (mph) slow at even corners and fast at odd ones, a look-ahead of
// 0.5 s.
inline bool SpawnLoopNode(const char *prefix, const float (*corners)[2], int count, int i, const char *slow,
                          const char *fast)
{
    const std::string name = std::string("\"") + prefix + "_";
    std::string text = "{\n\"classname\" \"info_vehicle_node\"\n";
    text += "\"targetname\" " + name + std::to_string(i) + "\"\n";
    text += "\"target\" " + name + std::to_string((i + 1) % count) + "\"\n";
    text += "\"origin\" \"" + std::to_string((int)corners[i][0]) + " " + std::to_string((int)corners[i][1]) + " 32\"\n";
    text += std::string("\"speed\" \"") + (i % 2 ? fast : slow) + "\"\n\"lookahead\" \"0.5\"\n}\n";
    static SpawnVars vars;
    G_SetEntityTokenPosition(text.c_str());
    const bool parsed = G_ParseSpawnVars(&vars);
    G_SetEntityTokenPosition(nullptr);
    if (!parsed)
        return false;
    SP_info_vehicle_node(&vars, false);
    return true;
}

// Record i on entity firstEntity + i: a linked running vehicle of the
// definition 0 with a box of the half size given, on its path from node
// i % nodeCount, stepsApart steps further on for each round of the loop
// that the vehicles before it fill.
inline GameEntity *PlaceOnLoop(int firstEntity, int i, int nodeCount, int stepsApart, float half)
{
    GameEntity *ent = &g_entities[firstEntity + i];
    Vehicle *veh = &g_vehicles[i];
    ent->inUse = 1;
    ent->health = 100;
    ent->handler = VEH_HANDLER_THINK;
    ent->s.eType = ET_VEHICLE;
    ent->contents = VEH_CONTENTS;
    ent->clipmask = VEH_CLIPMASK;
    ent->mins = Vec3{-half, -half, 0};
    ent->maxs = Vec3{half, half, 2 * half};
    ent->vehicle = veh;
    memset(static_cast<void *>(veh), 0, sizeof(Vehicle));
    CM_InitGeomVisitor(&veh->collision.geomVisitor);
    for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
        veh->collision.cachedBrush[w] = -1;
    VEH_ResetPathPos(&veh->pathPos);
    veh->entNum = ent->s.number;
    veh->infoIndex = 0;
    veh->flags = VEH_FLAG_FOLLOW_PATH;
    veh->waitNode = -1;
    veh->waitSpeed = -1.0f;
    veh->turretTargetEnt = VEH_ENTNUM_NONE;
    veh->mins = ent->mins;
    veh->maxs = ent->maxs;
    VEH_InitPathPos(&veh->pathPos, i % nodeCount);
    for (int s = 0; s < i / nodeCount * stepsApart; ++s)
        VEH_StepPathPos(&veh->pathPos, veh->waitNode);
    veh->origin = veh->prevOrigin = ent->currentOrigin = veh->pathPos.position;
    veh->angles = veh->prevAngles = ent->currentAngles = veh->pathPos.angles;
    SV_LinkEntity(ent);
    return ent;
}
}   // namespace benchveh
