// Seams of the behaviour states: the calls into actor topics that are built
// elsewhere, each with the least behaviour the actors need today.
#include "ai/ai_state_seams.h"

#include <math.h>

#include "ai/ai.h"
#include "game/game.h"

ActorStateSeamCalls g_actorStateSeamCalls;

void Actor_ClearStateSeamCalls() { g_actorStateSeamCalls = ActorStateSeamCalls{}; }
