// What the miscellaneous entity methods ask of the vehicles: whether a
// vehicle's physics state is set up. The per-client stats are the server's
// (SV_GetClientStat); the used-weapon sets and missile target offsets are the
// weapons code's.
#pragma once

#include "core/core.h"

struct Vehicle;

enum
{
    MAX_CLIENT_STATS = 3500,
    CLIENT_STATS_FIRST_INT = 2000,   // indexes below are bytes
    CLIENT_STATS_LAST_INT = 3497,    // indexes above read as 0
};

// Vehicles: whether the vehicle's physics state is set up.
bool VEH_HasPhysicsState(const Vehicle *vehicle);

// What the stand-ins keep, for tests.
struct EntityMiscSeamState
{
    bool vehiclePhysics;   // what VEH_HasPhysicsState answers
};
extern EntityMiscSeamState g_entityMiscSeams;
void G_ResetEntityMiscSeams();
