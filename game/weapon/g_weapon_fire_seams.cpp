// The flame streams, vehicle barrels and turret heat that weapon fire hands
// its shots to, in their least form until those parts exist.
#include "game/weapon/g_weapon_fire_seams.h"
#include "game/weapon/g_weapons.h"

#include <string.h>

#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/weapon/g_weapon_fire.h"
#include "server/server.h"

FlameStreamCalls g_flameStreamCalls;

// Stand-in until the flame system's server streams land: the request is kept for the tests, no chunk flies.
void Flame_UpdateServerStream(int entnum, const FlameStreamRequest *request, int time)
{
    ++g_flameStreamCalls.count;
    g_flameStreamCalls.lastEntnum = entnum;
    g_flameStreamCalls.lastTime = time;
    g_flameStreamCalls.lastFiring = request->firing;
    g_flameStreamCalls.lastOrigin = request->origin;
    g_flameStreamCalls.lastAngles = request->angles;
    g_flameStreamCalls.lastTable = request->flameTable;
}

// Stand-in until vehicle definitions land: the barrel bone is the model's "tag_barrel"; no seat has a weapon or heat.
bool G_GetVehicleBarrelMatrix(GameEntity *vehicle, Matrix43 *out)
{
    const int bone = SV_DObjGetBoneIndex(vehicle, scr_const.tag_barrel);
    if (bone < 0)
        return false;
    G_DObjGetWorldBoneMatrix(vehicle, bone, out);
    return true;
}

int G_GetVehicleSeatWeapon(const PlayerState *)
{
    return 0;
}

void G_CopyVehicleSeatHeat(GameEntity *, int) {}

