// Small motion queries: moving, near the claimed node, the compass index and
// the one-frame animation prediction of "predictanim".
#include "ai/ai.h"

#include <math.h>

#include "ai/ai_actor_local.h"
#include "ai/ai_badplace.h"
#include "animation/animation.h"
#include "game/g_sentient.h"
#include "game/game.h"

bool Actor_IsNearClaimedNode(const Actor *actor)
{
    // An actor without a sentient gets the same answer as one that has claimed no node.
    const PathNode *node = actor->sentient ? actor->sentient->node : nullptr;
    if (!node)
        return false;
    const Vec3 d = Vec3Sub(node->origin, actor->ent->currentOrigin);
    // The range is a flat circle of 32 units with its own height band of 80, so a node 10 units
    // away but 100 above does not count.
    return d.x * d.x + d.y * d.y <= 32.0f * 32.0f && fabsf(d.z) <= 80.0f;
}

bool Actor_IsMoving(const Actor *actor)
{
    return actor->animMode == AI_ANIM_CODE && actor->movemode != AI_MOVE_STOP;
}

int Actor_GetCompassActorIndex(int entityNum)
{
    // The range test has to come before the lookup below, which indexes g_entities with the number
    // unchecked.
    if (!Actor_GetDrawCompassFriendlies() || entityNum < 0 || entityNum >= CM_ENTITYNUM_NONE)
        return -1;
    const GameEntity *ent = &g_entities[entityNum];
    const Actor *actor = ent->inUse ? ent->actor : nullptr;
    if (!actor || !actor->drawoncompass || !actor->sentient || actor->sentient->team != SENTIENT_TEAM_ALLIES)
        return -1;
    return Actor_SlotNumber(actor);
}

int Actor_PredictAnimFrame(Actor *actor, bool stopAtEnd)
{
    GameEntity *ent = actor->ent;
    // Cleared ahead of the object lookup, so the flag is gone even when there is no object and 0
    // is returned.
    ent->flags &= ~FL_ANIMS_CHANGED;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return 0;
    return XAnimUpdateServerFrame(obj, stopAtEnd);
}
