// The dog's exposed state and what it uses: the chase, the four melee
// attack spots around its enemy and the combat script. The state's slots
// are declared with the other states (ai/ai_state_seams.h).
#pragma once

#include "ai/ai.h"
#include "ai/ai_actor_local.h"

// The dog's box for its spot tests, relative to its origin or a spot.
const Vec3 kDogSpotMins = {-15.0f, -15.0f, 18.0f};
const Vec3 kDogSpotMaxs = {15.0f, 15.0f, 72.0f};

// Whether the dog attacks now; goalSet tells that an attack spot became its
// code goal.
bool Actor_Dog_CheckAttack(Actor *actor, Sentient *enemy, bool *goalSet);
// Takes one of the enemy's four spots around target for the dog (false: none free or standable).
bool Actor_Dog_FindAttackSpot(Actor *actor, const Vec3 &target, Vec3 *spot);
// Where the dog aims its attack at the enemy, and how near it must be.
float Actor_Dog_GetTargetPos(Sentient *enemy, Actor *actor, Vec3 *target);
void Actor_Dog_SetAttackGoal(Actor *actor, const Vec3 &position);
void Actor_Dog_PathToEnemy(Actor *actor);
void Actor_Dog_SetCombatScript(Actor *actor);
bool Actor_Dog_CombatScriptBusy(const Actor *actor);
// Gives back every spot the dog holds, around any sentient: the dog died,
// was freed, or its enemy changed.
void Actor_Dog_ReleaseAttackSpots(const Actor *actor);
