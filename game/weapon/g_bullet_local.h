// Internals of the bullets for their tests and benchmark: the priority map of
// the locational trace and a hook that sees every trace a bullet makes.
#pragma once

#include <stdint.h>

#include "game/weapon/g_bullet.h"

// Called after each trace of Bullet_Trace while set (null in the game).
typedef void (*BulletTraceHook)(const BulletFireParams *bp, const TraceResult *result);
extern BulletTraceHook g_bulletTraceHook;

// The hit-location priorities the weapon's traces use.
const uint8_t *Bullet_HitLocationPriorities(const WeaponDef *weapDef);
