// Actor records for the tests of code that reads them: a slot made in use
// for an entity and a sentient, without the spawn road.
#pragma once

#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_local.h"

namespace actortest
{
// Empties a slot; the collision visitor is constructed again.
inline void ClearActor(Actor *actor)
{
    memset(static_cast<void *>(actor), 0, sizeof(*actor));
    CM_InitGeomVisitor(&actor->physics.geomVisitor);
}

inline void ClearActors()
{
    for (Actor &actor : g_actors)
        ClearActor(&actor);
}

// The slot in use for the entity and sentient, in the exposed state.
inline Actor *MakeActor(int slot, GameEntity *ent, Sentient *sentient)
{
    Actor *actor = &g_actors[slot];
    ClearActor(actor);
    actor->inUse = 1;
    actor->ent = ent;
    actor->sentient = sentient;
    actor->stateStack[0] = AIS_EXPOSED;
    actor->queuedStack[0] = AIS_EXPOSED;
    actor->activatecrosshair = 1;
    actor->field24 = -1;
    actor->state.lookAtEntNum = ACTOR_NONE_ENTNUM;
    if (ent)
        ent->actor = actor;
    if (sentient)
        sentient->ent = ent;
    return actor;
}
}   // namespace actortest
