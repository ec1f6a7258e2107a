// Internals of the team moves shared by the check, the blocker tests and the
// dodge.
#pragma once

#include <math.h>

#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "game/g_sentient.h"

inline Actor *TeamMove_ActorOf(const Sentient *sentient)
{
    return sentient && sentient->ent ? sentient->ent->actor : nullptr;
}

inline float TeamMove_Dot2(const float a[2], const float b[2])
{
    return a[0] * b[0] + a[1] * b[1];
}

// The teams that are enemies (axis and allies of each other).
inline bool TeamMove_AreEnemies(const Actor *actor, const Sentient *other)
{
    const int enemyTeam = actor->sentient ? Actor_GetEnemyTeam(actor->sentient->team) : 0;
    return enemyTeam != 0 && other->team == enemyTeam;
}

// The arrival check of a moving actor that asked for one or whose goal moved.
void Actor_CheckArrival(Actor *actor);
