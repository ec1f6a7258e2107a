// What the miscellaneous entity methods ask of the weapons code and the AI:
// the used-weapon sets, missile target offsets and the actor fields the
// methods set. The per-client stats are the server's (SV_GetClientStat).
#pragma once

#include "core/core.h"

struct Actor;
struct GameEntity;
struct Vehicle;

enum
{
    MAX_CLIENT_STATS = 3500,
    CLIENT_STATS_FIRST_INT = 2000,   // indexes below are bytes
    CLIENT_STATS_LAST_INT = 3497,    // indexes above read as 0
    USED_WEAPON_WORDS = 4,           // 128 bits, one per weapon index
};

// Weapons code: the set of weapons the client has used.
const uint32_t *G_GetUsedWeaponSet(int clientNum);
// Weapons code: the target offset of a missile.
void G_SetMissileTargetOffset(GameEntity *missile, const Vec3 &offset);
// Vehicles: whether the vehicle's physics state is set up.
bool VEH_HasPhysicsState(const Vehicle *vehicle);

// What the stand-ins keep, for tests.
struct EntityMiscSeamState
{
    uint32_t usedWeapons[4][USED_WEAPON_WORDS];
    Vec3 missileOffset;
    int missileOffsetWrites;
    bool vehiclePhysics;   // what VEH_HasPhysicsState answers
};
extern EntityMiscSeamState g_entityMiscSeams;
void G_ResetEntityMiscSeams();
