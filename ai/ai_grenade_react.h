// The grenade state's parts: noticing and ignoring a grenade, the escape
// choice, the throw-back decision and the seven sub-states. Main thread only.
#pragma once

#include "ai/ai.h"
#include "ai/ai_actor_local.h"

struct GrenadeClaim;
struct WeaponDef;

enum ActorGrenadeSubState
{
    AI_GRENADE_FLEE = 300,          // run along the current path
    AI_GRENADE_TAKECOVER = 301,     // run to the claimed escape node, then take cover there
    AI_GRENADE_COWER = 302,         // crouch in place
    AI_GRENADE_COMBAT = 303,        // stay and fight
    AI_GRENADE_COVERATTACK = 304,   // fight from the cover node
    AI_GRENADE_ACQUIRE = 305,       // go to the grenade to pick it up
    AI_GRENADE_THROWBACK = 306,     // play the return throw
};

// The grenade's weapon; null for none or one not loaded.
const WeaponDef *Actor_GrenadeWeapon(const GameEntity *grenade);
// The reach of the grenade's explosion that actors keep out of: 1.1 x its
// weapon's explosion radius.
float Actor_GrenadeDangerRadius(const GameEntity *grenade);
// The grenade's parent when it is a sentient of the actor's enemy team.
GameEntity *Actor_GrenadeEnemyThrower(const Actor *actor, GameEntity *grenade);

// Noticing.
bool Actor_RollGrenadeAwareness(Actor *actor);
void Actor_PredictGrenadeLanding(GameEntity *grenade);
bool Actor_ShouldIgnoreGrenade(Actor *actor, GameEntity *grenade);

// Escape. The flee plane: the allowed side is n . x <= d; false (no plane)
// without an enemy entity.
bool Actor_GetGrenadeFleePlane(Actor *actor, float normal[2], float *distance);
// Writes the chosen sub-state (300, 301 or 302).
void Actor_Grenade_ChooseEscape(Actor *actor, bool replan);

// Throw-back.
bool Actor_CheckGrenadeThrowBackArc(Actor *actor, const Vec3 &landing, const Vec3 &target, Vec3 *start,
                                    Vec3 *velocity);
Vec3 Actor_GetGrenadePickupPoint(const Actor *actor, const Vec3 &reference);
bool Actor_Grenade_TryThrowBack(Actor *actor);
void Actor_Grenade_Decide(Actor *actor);
// True when the actor left the state (safe where it stands as the claimant).
bool Actor_Grenade_Reconsider(Actor *actor, bool avoidOnly);

// Sub-states; acquire and throw-back answer an ActorThinkResult.
void Actor_Grenade_Flee(Actor *actor);
void Actor_Grenade_TakeCover(Actor *actor);
void Actor_Grenade_Cower(Actor *actor);
void Actor_Grenade_Combat(Actor *actor);
void Actor_Grenade_CoverAttack(Actor *actor);
int Actor_Grenade_Acquire(Actor *actor);
int Actor_Grenade_ThrowBack(Actor *actor);
