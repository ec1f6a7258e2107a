// What the threat code shares between its files.
#pragma once

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"

namespace ai_threat
{
constexpr int kSeenWindowMsec = 9999;   // sight or an attack counts this long
constexpr int kKnownWindowMsec = 10000;

// What an actor knows of a sentient: its slot in the knowledge table.
ActorSentientInfo &InfoOf(Actor *actor, const Sentient *sentient);
int CoveringFireThreat(Actor *actor, Sentient *target);
}   // namespace ai_threat
