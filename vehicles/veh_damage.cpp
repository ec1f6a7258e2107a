// Damage and vehicles: which hits a vehicle takes, crushing what a moving
// vehicle runs into, and what pain and death do to it and its driver.
#include "vehicles/vehicles.h"

#include <math.h>

#include "core/core.h"
#include "game/game.h"
#include "gameshared/gameshared.h"
#include "script/script.h"

namespace
{
enum
{
    DAMAGE_ARMOR_PIERCING = 0x2,
    PROJ_EXPLOSION_HEAVY = 6,   // "heavy explosive"
};

const VehicleInfo *InfoOf(const GameEntity *ent)
{
    return ent->vehicle ? VEH_GetVehicleInfo(ent->vehicle->infoIndex) : nullptr;
}

// Null for no weapon; an index outside the table answers the table's first.
const WeaponDef *WeaponOf(int weapon)
{
    return weapon > 0 ? BG_GetWeaponDef(weapon) : nullptr;
}

// Grenades, projectiles and mines shake the body.
bool IsExplosiveWeapon(int weapon)
{
    const WeaponDef *def = WeaponOf(weapon);
    return def && (def->weaponType == WEAPTYPE_GRENADE || def->weaponType == WEAPTYPE_PROJECTILE ||
                   def->weaponType == WEAPTYPE_MINE);
}

// A hit without a direction has nothing to shake the body along.
void JoltFromHit(GameEntity *ent, int weapon, const float *dir)
{
    if (dir && IsExplosiveWeapon(weapon))
        VEH_JoltBody(ent, Vec3{dir[0], dir[1], dir[2]}, 1.0f, 0.0f, 0.0f);
}

// The physics vehicle's own response to a hit: an impulse at the point
// (a hit without a direction pushes nothing).
void PhysicsVehicleHit(GameEntity *vehicle, const Vec3 &point, const float *dir, int damage, int meansOfDeath)
{
    if (dir)
        VEH_PhysicsDamageImpulse(vehicle, meansOfDeath, Vec3{dir[0], dir[1], dir[2]}, point, damage);
}

GameEntity *OwnerOf(GameEntity *ent)
{
    return EntHandle_GetEnt(&ent->ownerNum);
}

bool OnTurret(const GameEntity *ent)
{
    const int eFlags = ent->client ? ent->client->ps.eFlags : ent->s.lerp.eFlags;
    return (eFlags & EF_TURRET_ACTIVE) != 0;
}

// The damage of running into something at that facing and speed; 0 for none.
int CollisionDamage(const VehicleInfo &info, float facing, float speed)
{
    if (facing < VEH_CRUSH_MIN_FACING || speed < VEH_CRUSH_MIN_SPEED)
        return 0;
    const float excess = speed - VEH_CRUSH_MIN_SPEED;
    const float k =
        info.collisionSpeed > 0.0f ? fminf(1.0f, excess / info.collisionSpeed) : (excess > 0.0f ? 1.0f : 0.0f);
    const float damage = (facing - VEH_CRUSH_MIN_FACING) * k * 5.0f * info.collisionDamage;
    // A definition's huge collisionDamage still gives a damage an int holds.
    return damage >= (float)VEH_CRUSH_DAMAGE ? VEH_CRUSH_DAMAGE : (int)damage;
}
}   // namespace

bool VEH_IgnoresDamage(GameEntity *vehicle, int damageFlags, int meansOfDeath, int weapon)
{
    static const VehicleInfo kNoDamageKeys = {};
    const VehicleInfo *found = InfoOf(vehicle);
    const VehicleInfo &info = found ? *found : kNoDamageKeys;
    const bool piercing = (damageFlags & DAMAGE_ARMOR_PIERCING) && info.armorPiercingDamage;
    bool takes;
    switch (meansOfDeath)
    {
    case MOD_PISTOL_BULLET:
    case MOD_RIFLE_BULLET:
        takes = info.bulletDamage || piercing;
        break;
    case MOD_GRENADE:
    case MOD_GRENADE_SPLASH:
    {
        const WeaponDef *def = WeaponOf(weapon);
        if (def && def->projExplosionType == PROJ_EXPLOSION_HEAVY)
            takes = info.heavyExplosiveDamage != 0;
        else
            takes = piercing || info.grenadeDamage;
        break;
    }
    case MOD_PROJECTILE:
        takes = piercing || info.projectileDamage;
        break;
    case MOD_PROJECTILE_SPLASH:
        takes = info.projectileSplashDamage != 0;
        break;
    case MOD_EXPLOSIVE:
        takes = true;
        break;
    default:
        takes = false;
        break;
    }
    return !takes;
}

void VEH_Touch(GameEntity *vehicle, GameEntity *toucher, int)
{
    // Script movers are among the touchers the vehicle looks at, but nothing
    // moves them aside or hurts them: only players and soldiers are crushed.
    if (toucher->s.eType != ET_PLAYER && toucher->s.eType != ET_ACTOR)
        return;
    if (!toucher->takedamage || toucher->tagInfo)
        return;
    const VehicleInfo *info = InfoOf(vehicle);
    const Vehicle *veh = vehicle->vehicle;
    if (!info || info->collisionDamage <= 0.0f)
        return;
    Vec3 heading;
    if (Vec3NormalizeTo(veh->velocity, heading) < 0.001f)
        return;
    GameEntity *owner = OwnerOf(vehicle);
    GameEntity *attacker = owner ? owner : vehicle;
    Vec2 toToucher = {toucher->currentOrigin.x - vehicle->currentOrigin.x,
                      toucher->currentOrigin.y - vehicle->currentOrigin.y};
    Vec2Normalize(toToucher);
    const float *point = &toucher->currentOrigin.x;
    if (toucher->client && (toucher->client->ps.pm_flags & PMF_PRONE))
    {
        G_Damage(toucher, vehicle, attacker, &heading.x, point, VEH_CRUSH_DAMAGE, 0, MOD_CRUSH, 0, 0, 0, 0);
        return;
    }
    const float facing = heading.x * toToucher.x + heading.y * toToucher.y;
    const int damage = CollisionDamage(*info, facing, fabsf(veh->speed));
    if (damage > 0)
        G_Damage(toucher, vehicle, attacker, &heading.x, point, damage, 0, MOD_CRUSH, 0, 0, 0, 0);
}

void VEH_Pain(GameEntity *vehicle, GameEntity *, int damage, const float *point, int meansOfDeath, const float *dir,
              int, int weapon)
{
    JoltFromHit(vehicle, weapon, dir);
    if (vehicle->vehicle && vehicle->vehicle->physVehicle && point)
        PhysicsVehicleHit(vehicle, Vec3{point[0], point[1], point[2]}, dir, damage, meansOfDeath);
}

void VEH_Die(GameEntity *vehicle, GameEntity *, GameEntity *attacker, int damage, int meansOfDeath, int weapon,
             const float *dir, int)
{
    if (GameEntity *owner = OwnerOf(vehicle))
    {
        Scr_AddInt(SCRIPTINSTANCE_SERVER, 1);
        Scr_Notify(owner, scr_const.vehicle_death, 1);
        // The owner's notify may have freed him.
        if (owner->inUse && !OnTurret(owner))
            G_PlayerLeaveVehicle(owner);
    }
    if (attacker)
        JoltFromHit(vehicle, weapon, dir);
    if (vehicle->vehicle && vehicle->vehicle->physVehicle)
        PhysicsVehicleHit(vehicle, vehicle->currentOrigin, dir, damage, meansOfDeath);
}
