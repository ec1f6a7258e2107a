// Stand-in until the weapons code and the AI exist: plain records that tests set and read.
#include "game/scr/g_scr_entity_misc_seams.h"

#include <string.h>

EntityMiscSeamState g_entityMiscSeams = {{{0}}, {0, 0, 0}, 0, false};

void G_ResetEntityMiscSeams()
{
    memset(&g_entityMiscSeams, 0, sizeof(g_entityMiscSeams));
}

namespace
{
bool ValidClient(int clientNum)
{
    return clientNum >= 0 && clientNum < 4;
}
}   // namespace

const uint32_t *G_GetUsedWeaponSet(int clientNum)
{
    static const uint32_t kNone[USED_WEAPON_WORDS] = {};
    return ValidClient(clientNum) ? g_entityMiscSeams.usedWeapons[clientNum] : kNone;
}

void G_SetMissileTargetOffset(GameEntity *, const Vec3 &offset)
{
    g_entityMiscSeams.missileOffset = offset;
    ++g_entityMiscSeams.missileOffsetWrites;
}

bool VEH_HasPhysicsState(const Vehicle *)
{
    return g_entityMiscSeams.vehiclePhysics;
}
