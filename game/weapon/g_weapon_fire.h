// Weapon fire on the server: what one shot of a player, actor, turret or
// vehicle does in the world (bullets, thrown and launched grenades, rockets,
// flame, napalm blobs, melee blows), the per-frame flame stream and weapon
// heat, and the record of which weapons each client has used.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

struct GameEntity;
struct PlayerState;
struct TraceResult;
struct WeaponDef;

enum
{
    WEAPON_USE_CLIENTS = 4,
    WEAPON_USE_WORDS = 4,   // 128 weapons, one bit each

    MELEE_TRACE_CONTENTS = 0x280E091,
    MELEE_SURF_NO_HIT = 0x10,      // a surface with this flag does not stop a blow
    MELEE_CHARGE_DAMAGE_CAP = 80,  // the most a melee charge deals

    ROCKET_PLAYER_PUSH = 64,           // units per second a rocket pushes its player back
    FLAME_BADPLACE_INTERVAL = 125,     // ms between a player's flame bad places
    FLAME_BADPLACE_RADIUS = 480,
    FLAME_BADPLACE_HALF_ARC = 20,      // degrees either side of the yaw
    FLAME_BADPLACE_MAX_PITCH = 50,     // degrees; aimed lower, no bad place

    EF_WEAPON_FIRING = 0x40,
    EF_USING_TURRET = 0x300,
    EF_USING_VEHICLE = 0x4000,
    EF_GRENADE_NO_DESTABILISE = 0x20000,   // entity flags of a launched grenade
    WEAPON_LOCK_FINALISED = 0x2,
    WEAPON_STATE_FIRING = 5,
    WATER_LEVEL_NO_FIRE = 3,   // from this water level on, flame and heat stop
};

// One shot's axis and muzzle, built afresh for every shot.
struct WeaponFireParms
{
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    Vec3 muzzleTrace;   // where the shot is traced from
    Vec3 gunForward;    // the flash tag's direction; actors only
    const WeaponDef *weapDef;
};
static_assert(sizeof(WeaponFireParms) == 64 && offsetof(WeaponFireParms, muzzleTrace) == 36 &&
                  offsetof(WeaponFireParms, gunForward) == 48 && offsetof(WeaponFireParms, weapDef) == 60,
              "WeaponFireParms layout");

// What the flame system is handed for one shooter each call.
struct FlameStreamRequest
{
    uint8_t firing;
    uint8_t reserved;
    Vec3 origin;
    Vec3 angles;
    Vec3 scale;
    Vec3 entityOrigin;
    const void *flameTable;
    int damage;
    float damageDuration;
    float damageInterval;
};
static_assert(sizeof(FlameStreamRequest) == 68 && offsetof(FlameStreamRequest, origin) == 4 &&
                  offsetof(FlameStreamRequest, flameTable) == 52 && offsetof(FlameStreamRequest, damageInterval) == 64,
              "FlameStreamRequest layout");

// The game's generator wrapped: low + (high - low) * draw / 32768; a draw
// scaled into [-1, 1); a point of the unit disc whose radius is not
// square-rooted (points gather towards the centre).
int G_RandomIntRange(int low, int high);
float G_RandomSignedFloat();
void G_RandomPointInUnitDisc(float *x, float *y);

// The axis and muzzle of any shooter: a player's gun angles from the eye, a
// vehicle's barrel, a turret's "tag_flash", else an actor's flash tag or eye.
// The caller sets weapDef.
void G_CalcWeaponFireParms(GameEntity *ent, WeaponFireParms *wp);
// The fire parameters of the player's active weapon at this moment.
void G_CalcClientWeaponFire(GameEntity *player, WeaponFireParms *wp = nullptr);

// The weapon-use record: firing sets the client's bit of the weapon.
void G_MarkWeaponUsed(int clientNum, const WeaponDef *weapDef);
bool G_HasUsedWeapon(int clientNum, int weapon);
// The client's WEAPON_USE_WORDS words of used-weapon bits; an empty set for a
// number that names no client.
const uint32_t *G_GetUsedWeaponSet(int clientNum);

// One shot of the player's current weapon at the server time of the shot.
void G_FireWeapon(GameEntity *player, int fireTime);

// Grenades and rockets; each returns the new missile.
GameEntity *G_ThrowGrenade(const WeaponFireParms *wp, GameEntity *thrower, int weapon, int weaponModel);
GameEntity *G_FireGrenadeLauncher(const WeaponFireParms *wp, GameEntity *shooter, int weapon, int weaponModel);
GameEntity *G_FireRocketLauncher(const WeaponFireParms *wp, float spread, GameEntity *shooter, int weapon,
                                 const Vec3 &addVelocity, GameEntity *target, const Vec3 &targetOffset);
GameEntity *G_FireVehicleRocketLauncher(const WeaponFireParms *wp, float spread, GameEntity *shooter, int weapon,
                                        const Vec3 &addVelocity, GameEntity *target, const Vec3 &targetOffset);
// The player's offhand weapon thrown.
void G_UseOffhandWeapon(GameEntity *player);
// The entity takes damage, is not other, both are players and it lives.
bool G_IsLivingOtherPlayer(const GameEntity *ent, const GameEntity *other);

// Melee: the probes (the centre, then four corners and two edge sweeps when
// width or height is above 0); the blow, returning the entity hit or null;
// the blow with the other players rewound; the player's swing.
bool G_MeleeTrace(const WeaponFireParms *wp, GameEntity *attacker, int damage, float range, float width, float height,
                  TraceResult *trace, Vec3 *endPos);
GameEntity *G_MeleeHit(const WeaponFireParms *wp, GameEntity *attacker, float range, float width, float height);
GameEntity *G_MeleeHitAtTime(int serverTime, const WeaponFireParms *wp, GameEntity *attacker, float range, float width,
                             float height);
void G_MeleeAttack(GameEntity *player, int fireTime);

// Flame weapons: one firing step, the per-frame upkeep, and whether the
// entity's weapon is a gas weapon.
void G_FireFlamethrower(const WeaponFireParms *wp, GameEntity *shooter);
void G_UpdateFlameStream(GameEntity *ent);
bool G_IsGasWeaponOf(GameEntity *ent);
// At registration: a gas weapon without a third-person flame table fires
// nothing; says so once for the weapon.
void G_CheckFlameWeapon(const WeaponDef *weapDef);

// The heat of a player's overheating weapons, his turret and vehicle seat.
void G_UpdateWeaponHeat(GameEntity *player);

