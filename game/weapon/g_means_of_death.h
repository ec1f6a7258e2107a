// The means of death: what a hit or a death was dealt by, for the damage
// code, the scripts (by name) and the parts that tell hits apart. Included by
// game/game.h.
#pragma once

enum MeansOfDeath
{
    MOD_UNKNOWN = 0,
    MOD_PISTOL_BULLET = 1,
    MOD_RIFLE_BULLET = 2,
    MOD_GRENADE = 3,
    MOD_GRENADE_SPLASH = 4,
    MOD_PROJECTILE = 5,
    MOD_PROJECTILE_SPLASH = 6,
    MOD_MELEE = 7,
    MOD_BAYONET = 8,
    MOD_HEAD_SHOT = 9,
    MOD_CRUSH = 10,
    MOD_TELEFRAG = 11,
    MOD_FALLING = 12,
    MOD_SUICIDE = 13,
    MOD_TRIGGER_HURT = 14,
    MOD_EXPLOSIVE = 15,
    MOD_IMPACT = 16,
    MOD_BURNED = 17,
    MOD_HIT_BY_OBJECT = 18,
    MOD_DROWN = 19,
    MOD_COUNT = 20,
};
