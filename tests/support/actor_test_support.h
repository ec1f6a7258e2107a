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

// Entity entnum in use with a soldier's bounds at the origin, carrying
// sentient slot of the team that sees 8192 units.
inline GameEntity *PlaceSentient(int slot, int entnum, Vec3 origin, int team)
{
    GameEntity *ent = &g_entities[entnum];
    ent->inUse = 1;
    ent->s.number = entnum;
    ent->currentOrigin = origin;
    ent->mins = Vec3{-15, -15, 0};
    ent->maxs = Vec3{15, 15, 72};
    ent->absmin = Vec3Add(origin, ent->mins);
    ent->absmax = Vec3Add(origin, ent->maxs);
    Sentient *s = &g_sentients[slot];
    s->ent = ent;
    s->team = team;
    s->inUse = 1;
    s->maxvisibledist = 8192.0f;
    ent->sentient = s;
    return ent;
}

// A human soldier of the team on entity number entnum, standing still under
// code control in the exposed state, with a fresh sentient and a soldier's
// bounds on the world's floor; the slot's other fields stay as they are.
inline void SetUpStandingSoldier(Actor *actor, GameEntity *ent, int entnum, Sentient *sentient, int team)
{
    *sentient = Sentient{};
    sentient->ent = ent;
    sentient->team = team;
    sentient->inUse = 1;
    ent->s.number = entnum;
    ent->inUse = 1;
    ent->actor = actor;
    ent->sentient = sentient;
    ent->mins = Vec3{-15, -15, 0};
    ent->maxs = Vec3{15, 15, 72};
    ent->contents = ACTOR_CONTENTS;
    ent->s.groundEntityNum = ACTOR_WORLD_ENTNUM;
    actor->ent = ent;
    actor->sentient = sentient;
    actor->inUse = 1;
    actor->type = ACTOR_SPECIES_HUMAN;
    actor->stateStack[0] = AIS_EXPOSED;
    actor->stateLevel = 0;
    actor->animMode = AI_ANIM_CODE;
    actor->movemode = AI_MOVE_STOP;
    actor->nextPathTime = 0;
    actor->blockedBy = nullptr;
    actor->blockedByEntity = nullptr;
    memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
}
}   // namespace actortest
