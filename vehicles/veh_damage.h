// What damage does to vehicles: which hits count, crushing what a moving
// vehicle runs into, the pain and death of a vehicle and the short body
// shake (jolt) that hits give. Included by vehicles/vehicles.h.
#pragma once

struct GameEntity;
struct Vec3;

enum
{
    VEH_CRUSH_DAMAGE = 999999,   // a prone player under a moving vehicle
};

// Duration and step of a jolt: a sine of period 0.5 s dying away over 1.3 s.
constexpr float VEH_JOLT_TIME = 1.3f;          // s
constexpr float VEH_JOLT_TIME_STEP = 0.05f;    // s per think
constexpr float VEH_JOLT_PHASE_STEP = 36.0f;   // degrees per think
// Below this speed (2 mph, in units/s) nothing is crushed.
constexpr float VEH_CRUSH_MIN_SPEED = 35.2f;
// Running into something counts only this squarely (cosine of the angle
// between the vehicle's heading and the line to the toucher).
constexpr float VEH_CRUSH_MIN_FACING = 0.8f;

// True when the hit must be ignored: by means of death, the definition's
// damage keys decide (bullets: bulletDamage, or armour piercing with
// armorPiercingDamage; grenades: heavyExplosiveDamage alone for a heavy
// explosive, else armour piercing with armorPiercingDamage or
// grenadeDamage; projectiles: armour piercing with armorPiercingDamage or
// projectileDamage; projectile splash: projectileSplashDamage); explosives
// always count, any other means never. Called by the game's damage code.
bool VEH_IgnoresDamage(GameEntity *vehicle, int damageFlags, int meansOfDeath, int weapon);
// The touch, pain and die routines of the vehicle handler rows.
void VEH_Touch(GameEntity *vehicle, GameEntity *toucher, int touched);
void VEH_Pain(GameEntity *vehicle, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
              const float *dir, int hitLoc, int weapon);
void VEH_Die(GameEntity *vehicle, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath, int weapon,
             const float *dir, int hitLoc);
// Starts a jolt along the direction: pitch and roll split by the direction
// against the vehicle's forward and left axes, scaled by maxBodyPitch and
// maxBodyRoll times the intensity (0..1); the speed and acceleration limits
// that player helicopter control keeps while it lasts. Nothing for a vehicle
// of the physics model.
void VEH_JoltBody(GameEntity *vehicle, const Vec3 &dir, float intensity, float speedFactor, float accel);
// One think's step of the jolt: the body's pitch and roll in the network
// state follow the dying sine.
void VEH_UpdateJolt(GameEntity *vehicle);
