// Aiming and shooting: every actor shot is judged a hit or a miss against the
// actor's final accuracy (its own accuracy, the target's, the weapon's
// accuracy graph over distance and, against a player, his stance, sideways
// speed and visible part), then aimed at a random point on the target's body
// or just beside it, kept within 15 degrees of the muzzle, and fired by the
// game's weapon code.
#pragma once

#include "core/core.h"
#include "game/game.h"

struct Actor;
struct GameEntity;
struct Sentient;
struct WeaponDef;

enum
{
    AI_ACCURACY_GRAPH_VS_AI = 0,
    AI_ACCURACY_GRAPH_VS_PLAYER = 1,
};

// The distance at which the graphs reach their last knot (x 1).
constexpr float AI_ACCURACY_GRAPH_RANGE = 4000.0f;
// The muzzle's reach: a shot further off its forward is pulled onto this cone.
constexpr float AI_SHOT_MUZZLE_CONE_COS = 0.96592f;
constexpr float AI_SHOT_MUZZLE_CONE_DEGREES = 15.0f;

// The axes (forward is replaced by the chosen direction) and the muzzle.
typedef ActorFireShot ActorShotContext;

// The graph at x (0..1): linear between the knots around x, -1 beyond the
// last knot. A weapon without the graph ends the level.
float Actor_AccuracyGraphValue(const WeaponDef *weapDef, int graph, float x);
// The threat score's view of a sentient's fire at a distance.
float Actor_GetAccuracyAtDistance(const Sentient *sentient, float distance);
// The final accuracy against the actor's enemy, 0..1; kept in finalaccuracy.
float Actor_UpdateFinalAccuracy(Actor *actor, const WeaponDef *weapDef, float accuracyMod);
// The player's stance and sideways-speed factors of the final accuracy.
float Actor_PlayerStanceFactor(int pmFlags);
float Actor_PlayerLateralFactor(const Vec3 &actorOrigin, const Vec3 &playerOrigin, const Vec3 &playerVelocity);
// The visible part of a player (0.1 .. 1) from four points of his body.
float Actor_GetPlayerSightFraction(Actor *actor, Sentient *player);
// "updateplayersightaccuracy": the fraction for a player enemy, else 1.
void Actor_UpdatePlayerSightAccuracy(Actor *actor);

void Actor_BuildShotContext(Actor *actor, ActorShotContext *shot);
// Aim points: each writes the unit direction from the muzzle into forward.
// acc is the final accuracy.
void Actor_AimAtBody(ActorShotContext *shot, Sentient *target, float acc);
void Actor_AimNearMiss(ActorShotContext *shot, Sentient *target, float acc);
void Actor_AimAtPointSpread(ActorShotContext *shot, const Vec3 &point);
void Actor_AimNearMissFromPoint(ActorShotContext *shot, const Vec3 &point);
void Actor_ClampShotToMuzzle(ActorShotContext *shot);

// One shot at the enemy (or the position when given); a second shot, blank
// or blow in one level time is ignored.
void Actor_Shoot(Actor *actor, float accuracyMod, const Vec3 *position);
void Actor_ShootBlank(Actor *actor);
GameEntity *Actor_Melee(Actor *actor, const Vec3 *direction);
// The actor's weapon by its name: registered while the level may register.
int Actor_GetWeaponIndex(const Actor *actor);

// Counters of the shots judged (the actor record keeps them).
void Actor_InitAim(Actor *actor);
