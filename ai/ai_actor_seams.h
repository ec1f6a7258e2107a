// What the actor lifecycle calls of its paths and eyes, and the log of the
// think's steps that lets tests see their order.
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
