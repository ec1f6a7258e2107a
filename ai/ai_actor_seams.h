// What the actor lifecycle calls of the behaviour that is not built yet:
// paths, eyes and sight, orientation, aim, threat,
// look-at, node caches, goals and spawners. Each does the
// least the lifecycle needs; the counts let tests see the think's order.
#pragma once

#include "ai/ai_actor_local.h"
#include "ai/ai_aim.h"
#include "ai/ai_state_seams.h"

struct GameEntity;
struct Sentient;

// The order in which the think reached the steps below, by a letter each
// (a log of at most 63 letters): S suppression, T transitions,
// O fast objects, K state think, L link, N node cache, U look-at,
// G goal notifies, M model record.
struct ActorSeamLog
{
    char steps[64];
    int count;
};
extern ActorSeamLog g_actorSeamLog;
void Actor_SeamLogClear();

void Actor_SeamLogStep(char step);

bool Actor_HasPath(const Actor *actor);
void Actor_InitPathBookkeeping(Actor *actor);
bool Sentient_CheckNodeCache(Sentient *sentient, bool originChanged);
GameEntity *G_GetOriginalOwner(const GameEntity *inflictor);   // who threw a thrown-back grenade first
