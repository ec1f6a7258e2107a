// What the actor code asks of the server game: the level's entity count,
// the entity whose think runs and whether the level is still loading, and the
// damage, trigger, weapon-name and view services it calls.
#pragma once

#include "core/core.h"
#include "game/g_taglink.h"
#include "game/weapon/g_grenade_claim.h"

struct Actor;
struct GameEntity;
struct PlayerState;
struct Sentient;
struct SpawnVars;

int G_EntityCount();        // one past the highest entity slot handed out
int G_RunningEntityNum();   // -1 outside the entity pass
bool G_LevelIsLoading();    // the map's entities or a saved game are being loaded

// What spawners read of the level.
bool G_EntityArrayReady();   // the entity and client arrays of the level are set up
int G_GetAILimit();          // the most actors that spawning allows; 0 no limit
// The parsed block of the map entity being spawned.
const SpawnVars *G_LevelSpawnVars();

// Whether an explosion at the point reaches a body at the target origin
// (coneCos -1: no cone; heightOffset 0: the target's sentient eye).
int G_CanRadiusDamage(GameEntity *inflictor, GameEntity *target, const float *targetOrigin, const float *point,
                      float radius, float coneCos, const float *coneDir, float heightOffset, int useMidpoint,
                      int contentsMask);
// Whether a living player or actor stands in the box of a body at the
// entity's origin (15 either way horizontally, 0 to 70 up).
bool G_SpotWouldTelefrag(const GameEntity *ent);
// A copy of an entity: every field of the entity field table (strings with a
// new reference), and the script variables onto the copy's script object.
void G_CopyEntityFields(GameEntity *dst, const GameEntity *src);
void G_CopyEntityScriptVariables(GameEntity *dst, const GameEntity *src);

void G_Damage(GameEntity *targ, GameEntity *inflictor, GameEntity *attacker, const float *dir, const float *point,
              int damage, int dflags, int meansOfDeath, int weapon, int hitLoc, int partIndex, ScrStringId partName);
const char *G_GetMeansOfDeathName(int meansOfDeath);
const char *G_GetHitLocationName(int hitLoc);
const char *G_GetWeaponName(int weapon);
int G_GetEntityWeapon(const GameEntity *ent);
void G_TouchTriggers(GameEntity *ent);
// The entity's own touch handler (its handler row's), when it has one.
void G_CallTouchHandler(GameEntity *ent, GameEntity *other, int touched);
void G_GetPlayerViewOrigin(const PlayerState *ps, float *out);
void Sentient_InvalidateNearestNode(Sentient *sentient);

// One actor shot: the aim axes (forward is the chosen direction), the muzzle
// and the direction its flash tag points.
struct ActorFireShot
{
    Vec3 forward;
    Vec3 right;
    Vec3 up;
    Vec3 muzzle;
    Vec3 muzzleForward;
};
// The entity's weapon fired along the shot by its type with no spread:
// bullets, a rocket at the target, or a flame step, each followed by
// "EV_FIRE_WEAPON"; other types fire nothing. False when nothing fired.
bool G_FireActorWeapon(GameEntity *ent, int weapon, const ActorFireShot *shot, GameEntity *target);
// A blow along the shot: the game's zombie-mode dog strike at the level time
// with the dvars' reach, otherwise range 64 with the clients rewound to the
// level time. Returns the entity hit.
GameEntity *G_ActorMeleeHit(GameEntity *ent, int weapon, const ActorFireShot *shot, bool dogStrike);
