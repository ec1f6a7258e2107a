// The flame streams, vehicle barrels and turret heat that weapon fire hands
// its shots to; the flame streams in their least form until the flame
// system exists.
#include "game/weapon/g_weapon_fire_seams.h"
#include "game/weapon/g_weapons.h"

#include <string.h>

#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/weapon/g_weapon_fire.h"
#include "gameshared/gameshared.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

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

// The barrel bone of a vehicle's model is its "tag_barrel".
bool G_GetVehicleBarrelMatrix(GameEntity *vehicle, Matrix43 *out)
{
    const int bone = SV_DObjGetBoneIndex(vehicle, scr_const.tag_barrel);
    if (bone < 0)
        return false;
    G_DObjGetWorldBoneMatrix(vehicle, bone, out);
    return true;
}

// The weapon of the rider's seat: the vehicle's own for the driver's seat,
// the definition's gunner weapon for seats 1 to 4, else none.
int G_GetVehicleSeatWeapon(const PlayerState *ps)
{
    if (ps->clientNum < 0 || ps->clientNum >= MAX_GAME_CLIENTS)
        return 0;
    const GameEntity *vehicle = VEH_GetPlayerVehicle(&g_entities[ps->clientNum]);
    if (!vehicle)
        return 0;
    if (ps->vehiclePos == 0)
        return vehicle->s.weapon;
    return ps->vehiclePos <= VEH_GUNNER_COUNT ? VEH_GetSeatWeapon(vehicle, ps->vehiclePos) : 0;
}

// A gunner seat keeps the heat of its weapon; its rider's view of that
// weapon's heat follows the seat.
void G_CopyVehicleSeatHeat(GameEntity *player, int weapon)
{
    PlayerState &ps = player->client->ps;
    const GameEntity *vehicle = VEH_GetPlayerVehicle(player);
    const int seat = ps.vehiclePos;
    if (!vehicle || !vehicle->vehicle || seat < 1 || seat > VEH_GUNNER_COUNT)
        return;
    const int slot = BG_GetWeaponDef(weapon)->heatIndex;
    if (slot < 0 || slot >= MAX_WEAPONS)
        return;
    const VehicleGunner &gunner = vehicle->vehicle->gunner[seat - 1];
    ps.heatpercent[slot] = gunner.heat;
    ps.overheat[slot] = gunner.overheated ? 1 : 0;
}
