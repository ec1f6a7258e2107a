// What the actor lifecycle's files share: the think's test hook and the
// queued-stack test of delayed death.
#pragma once

#include "ai/ai_actor_seams.h"

// Tests replace the state think to drive the think's loop; null runs the
// current state's think slot.
struct ActorThinkHooks
{
    int (*stateThink)(Actor *actor);
    void (*stateTouch)(Actor *actor, GameEntity *other);
    // Takes the whole touch handler, for tests of the touch pass itself.
    void (*touch)(GameEntity *self, GameEntity *other, int touched);
};
extern ActorThinkHooks g_actorThinkHooks;

// The queued state stack holds animscripted (8) or negotiation (10): a lethal
// hit waits until they are gone.
bool Actor_QueuedStackHoldsScriptedOrNegotiation(const Actor *actor);
