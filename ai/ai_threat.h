// Threat and enemy choice: at a fixed interval each actor scores every known
// sentient of the enemy team (sight, distance, accuracy, attackers, biases)
// and keeps the best as its enemy through Sentient_SetEnemy.
#pragma once

#include <stdint.h>

struct Actor;
struct Sentient;

// The score of a sentient that is no candidate.
const int32_t ACTOR_THREAT_NONE = INT32_MIN;

// At spawn: no favourite enemy, and the first threat update's time.
void Actor_InitThreat(Actor *actor);
// Spreads the actors' threat updates over "ai_threatUpdateInterval".
void Actor_InitThreatUpdateTime(Actor *actor);
// The enemy choice (from the sight update and at spawn).
void Actor_UpdateThreat(Actor *actor);
// The score of a sentient for an actor, or ACTOR_THREAT_NONE.
int32_t Actor_ThreatOfSentient(Actor *actor, Sentient *sentient);
// "flagenemyunattackable": in the exposed state the enemy is passed over
// until it is seen again.
void Actor_FlagEnemyUnattackable(Actor *actor);
// Every sentient of the enemy team becomes attackable again.
void Actor_ClearUnattackableFlags(Actor *actor);
