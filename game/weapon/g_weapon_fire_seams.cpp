// The missiles, flame streams, vehicle barrels and turret heat that weapon
// fire hands its shots to, in their least form until those parts exist.
#include "game/weapon/g_weapon_fire_seams.h"

#include <string.h>

#include "game/g_frame.h"
#include "game/g_local.h"
#include "game/g_taglink.h"
#include "game/weapon/g_weapon_fire.h"
#include "server/server.h"

FlameStreamCalls g_flameStreamCalls;

namespace
{
const int STANDIN_MISSILE_LIFETIME = 30000;   // ms

GameEntity *SpawnMissile(GameEntity *owner, const Vec3 &start, const Vec3 &velocity, int weapon, int trType)
{
    GameEntity *missile = G_Spawn();
    G_SetOrigin(missile, &start.x);
    missile->s.eType = ET_MISSILE;
    missile->s.weapon = weapon;
    missile->s.lerp.pos.trType = trType;
    missile->s.lerp.pos.trTime = level.time;
    memcpy(missile->s.lerp.pos.trDelta, &velocity.x, sizeof(missile->s.lerp.pos.trDelta));
    EntHandle_SetEnt(&missile->ownerNum, owner);
    missile->handler = ENTITY_HANDLER_FREE_AT_THINK;
    missile->nextthink = level.time + STANDIN_MISSILE_LIFETIME;
    return missile;
}
}   // namespace

// Stand-in until missiles land: the missile is spawned on its launch motion and freed when its fuse runs out (else after 30 s); it does not fly.
GameEntity *G_FireGrenade(GameEntity *owner, const Vec3 &start, const Vec3 &velocity, int weapon, int weaponModel,
                          bool, int fuseTime)
{
    GameEntity *grenade = SpawnMissile(owner, start, velocity, weapon, TR_GRAVITY);
    grenade->s.weaponModel = weaponModel;
    if (fuseTime > 0)
        grenade->nextthink = level.time + fuseTime;
    return grenade;
}

GameEntity *G_FireRocket(GameEntity *owner, int weapon, const Vec3 &start, Vec3 *dir, const Vec3 &addVelocity,
                         GameEntity *, const Vec3 *)
{
    Vec3Normalize(*dir);
    const float speed = (float)BG_GetWeaponDef(weapon)->projectileSpeed;
    return SpawnMissile(owner, start, Vec3Mad(addVelocity, speed, *dir), weapon, TR_LINEAR);
}

GameEntity *G_FireGravityRocket(GameEntity *owner, int weapon, const Vec3 &start, Vec3 *dir, const Vec3 &velocity,
                                GameEntity *, const Vec3 *)
{
    Vec3Normalize(*dir);
    return SpawnMissile(owner, start, velocity, weapon, TR_GRAVITY);
}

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

// Stand-in until turrets land: turrets keep no heat, and no mountable weapon deploys.
void G_HeatPlayerTurret(GameEntity *, float) {}

void G_FinishDeployingWeapon(GameEntity *) {}
