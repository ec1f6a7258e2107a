// The negotiation state: the begin node's traversal script carries the actor
// over what walking cannot cross, and once the script is over the actor
// searches on from the end node.
#include "ai/ai_state_seams.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_actor_path_local.h"
#include "game/game.h"

namespace
{
enum
{
    TRAVERSE_GRAVITY = 1,
    TRAVERSE_NOGRAVITY = 2,
    TRAVERSE_NOCLIP = 3,
};

// The traversal's "traversemode" picks how its animation moves the actor.
int TraversalAnimMode(const Actor *actor)
{
    if (actor->forcedAnimMode)
        return actor->forcedAnimMode;
    switch (actor->traverseMode)
    {
    case TRAVERSE_GRAVITY:
        return AI_ANIM_GRAVITY;
    case TRAVERSE_NOCLIP:
        return AI_ANIM_NOCLIP;
    default:
        return AI_ANIM_NOGRAVITY;
    }
}

bool PathEndsAtNegotiation(const ActorPath &path)
{
    return path.pointCount > 0 && path.endIndex > 0 && path.endIndex < path.pointCount;
}

// The actor stands at the end node now, whether or not it has left the
// landing point: the next search starts there.
void CacheEndNode(Actor *actor)
{
    const ActorPath &path = actor->path;
    Sentient *sentient = actor->sentient;
    if (!sentient || !PathEndsAtNegotiation(path))
        return;
    PathNode *end = Path_PointNode(&path, path.endIndex - 1);
    if (!end)
        return;
    sentient->nearestNode = end;
    sentient->nearestNodeFallback = 0;
    sentient->nearestNodeValid = 1;
}

// A search that finds no route leaves the old path, which leads back to the
// begin node just crossed: the actor would walk back and traverse again.
// Such a path is dropped; the goal's next request finds a new one.
void SearchOnFromEndNode(Actor *actor)
{
    ActorPath &path = actor->path;
    const int endNode = PathEndsAtNegotiation(path) ? path.points[path.endIndex - 1].node : -1;
    Actor_Repath(actor);
    if (path.pointCount > 0 && (endNode < 0 || path.points[path.pointCount - 1].node != endNode))
        Actor_ClearPath(actor);
}
}   // namespace

bool Actor_Negotiation_Start(Actor *actor, int)
{
    if (!PathEndsAtNegotiation(actor->path))
        return false;
    Actor_SetOrientMode(actor, AI_ORIENT_FIXED);
    actor->traverseMode = TRAVERSE_NOGRAVITY;
    actor->prevMoveDir[0] = actor->prevMoveDir[1] = 0.0f;
    return true;
}

int Actor_Negotiation_Think(Actor *actor)
{
    Actor_SetAnimScript(actor, &actor->customAnimScript, AI_MOVE_STOP, TraversalAnimMode(actor));
    if (!actor->inUse || !actor->ent)
        return ACTOR_THINK_DONE;   // the scripts that ran on the switch freed the actor
    actor->scriptChanged = 1;
    actor->pushable = 0;
    if (Actor_AnimScriptThreadAlive(actor))
    {
        actor->subStateName = "negotiation";
        Actor_UpdateSight(actor);
        Actor_UpdateMovement(actor);
        return ACTOR_THINK_DONE;
    }

    // The traversal is over (or its script was killed).
    CacheEndNode(actor);
    Actor_SetArrivalOffset(actor, Vec3{0.0f, 0.0f, 0.0f});
    actor->physics.moveDelta = Vec3{0.0f, 0.0f, 0.0f};
    const float yaw = actor->desiredangle * (3.14159265f / 180.0f);
    actor->prevMoveDir[0] = cosf(yaw);
    actor->prevMoveDir[1] = sinf(yaw);
    SearchOnFromEndNode(actor);
    Actor_PopState(actor);
    // Think again only when the pop is really queued, so a refused pop cannot spin the loop.
    return actor->transitionCount ? ACTOR_THINK_AGAIN : ACTOR_THINK_DONE;
}
