// Senses: where an actor looks from, what it can see, and what it remembers
// of every sentient it has seen or heard.
#pragma once

#include "core/core.h"

struct Actor;
struct ActorSentientInfo;
struct GameEntity;
struct Sentient;

enum
{
    AI_SIGHT_MASK_FOLIAGE_BLOCKS = 0x280d803,
    AI_SIGHT_MASK_FOLIAGE_CLEAR = 0x280d801,
    AI_SHOT_MASK = 0x200c861,
    AI_BODY_BOX_MASK = 0x1801,
    AI_ENEMY_SIGHT_CACHE_MS = 250,   // the enemy's recorded visibility stays fresh this long
    AI_KNOWLEDGE_FRESH_MS = 10000,   // a sighting or a known position stays fresh this long
};

// The smallest smoke visibility through which sight still passes.
constexpr float AI_MIN_SMOKE_VISIBILITY = 0.2f;

// Eye and weapon flash, each refreshed at most once a level time.
Vec3 Actor_GetCurrentEyePosition(Actor *actor);
Vec3 Actor_GetEyeDirection(Actor *actor);   // horizontal unit vector
bool Actor_GetFlashTag(Actor *actor, Vec3 *position, Vec3 *forward);   // false: no "tag_flash"

// Sight tests. A fovCosine of 0 is no cone, a maxDistSq of 0 no distance limit.
bool Actor_PointInFieldOfView(Actor *actor, const Vec3 &eye, const Vec3 &point, float fovCosine, float maxDistSq);
bool Actor_SightTrace(Actor *actor, const Vec3 &eye, const Vec3 &point, int targetEntityNumber);
bool Actor_CanSeePoint(Actor *actor, float fovCosine, float maxDistSq, int targetEntityNumber, const Vec3 &point);
bool Actor_CanSeeEntity(Actor *actor, GameEntity *entity, float fovCosine, float maxDistSq);
bool Actor_CanSeeSentientCached(Sentient *sentient, Actor *actor, int maxAgeMs);
bool Actor_CanSeeEnemy(Actor *actor);
bool Actor_EnemyNodeSeesActorNode(Actor *actor);
bool Actor_EnemyVisibleOrRecentlySeen(Actor *actor);
bool Actor_EnemyKnownRecently(Actor *actor, bool skipNodeTest);
bool Actor_IsShotClear(const Vec3 &muzzle, const Vec3 &target, Actor *actor);
bool Actor_CanShootEnemy(Actor *actor);
// Whether any of 11 points of a standing body box at origin sees the eye.
bool Actor_PointSeesBodyBox(const Vec3 &eye, const Vec3 &origin, int passEnt1, int passEnt2);

// Knowledge.
void Actor_RecordVisibility(bool visible, ActorSentientInfo *info, Actor *actor, GameEntity *entity);
void Actor_UpdateLastKnownPos(Actor *actor, Sentient *sentient);
void Actor_UpdateLastEnemySightPos(Actor *actor);
// The per-frame sweep: at most one sight trace to the stalest enemy.
void Actor_UpdateVisibility(Actor *actor);

// What turrets and the measurement of a player's visible part decide of the eye.
bool Actor_IsUsingTurret(const Actor *actor);
bool Turret_GetFlashForPoint(Actor *actor, const Vec3 &point, Vec3 *flash);
bool Turret_GetFlashForSentient(Actor *actor, const Sentient *sentient, Vec3 *flash);
bool Actor_GetPlayerSightEye(const Actor *actor, Vec3 *eye);
// The world geometry gathered for that measurement (false, and the whole
// world, outside it or when the gathering overflowed).
struct TraceGeometryEntry;
bool Actor_GetPlayerSightGeometry(const Actor *actor, const TraceGeometryEntry **list, int *count);
