// Goal state: whether the actor stands in its code or script goal, and the
// claimed-node rules that let it hold a node instead of walking on.
#include "ai/ai.h"

#include "ai/ai_actor_local.h"

namespace
{
// Answers whether an actor is in its goal and may stay at its claimed node. Being in the goal
// takes more than position: a path must end there too, and a claimed node must be reached or held.
// These queries are not free of side effects, as keepclaimednodeingoal is cleared once the node
// lies outside the goal.
PathNode *ClaimedNode(const Actor *actor) { return actor->sentient ? actor->sentient->node : nullptr; }

// The node must not be null; callers test it first.
bool NodeInCodeGoal(const Actor *actor, const PathNode *node)
{
    return Actor_PointInGoal(node->origin, &actor->codeGoal);
}
} // namespace

bool Actor_IsInGoal(Actor *actor)
{
    const Vec3 &origin = actor->ent->currentOrigin;
    if (!Actor_PointInGoal(origin, &actor->codeGoal))
        return false;
    PathNode *claimed = ClaimedNode(actor);
    if (actor->path.pointCount <= 0)
        return !claimed || Actor_ClaimedNodeHolds(actor);
    // An actor passing through the goal on its way elsewhere does not count as in it.
    if (!Actor_PointInGoal(actor->path.pathgoalpos, &actor->codeGoal))
        return false;
    if (claimed && !Actor_KeepsClaimedNode(actor))
        return Actor_AtPoint(claimed->origin, origin);
    return true;
}

bool Actor_IsInScriptGoal(Actor *actor)
{
    if (!Actor_PointInGoal(actor->ent->currentOrigin, &actor->scriptGoal))
        return false;
    return actor->path.pointCount <= 0 || Actor_PointInGoal(actor->path.pathgoalpos, &actor->scriptGoal);
}

bool Actor_ClaimedNodeHolds(Actor *actor)
{
    if (actor->keepclaimednode)
        return true;
    PathNode *claimed = ClaimedNode(actor);
    if (actor->keepclaimednodeingoal)
    {
        if (claimed && NodeInCodeGoal(actor, claimed))
            return true;
        // The goal moved away from the node: the actor goes on.
        actor->keepclaimednodeingoal = 0;
        return false;
    }
    // Standing at the node is enough here, whereas Actor_KeepsClaimedNode needs one of the keep
    // flags.
    return claimed && Actor_AtNode(actor->ent->currentOrigin, claimed);
}

bool Actor_KeepsClaimedNode(Actor *actor)
{
    if (actor->keepclaimednode)
        return true;
    if (!actor->keepclaimednodeingoal)
        return false;
    PathNode *claimed = ClaimedNode(actor);
    if (claimed && NodeInCodeGoal(actor, claimed))
        return true;
    actor->keepclaimednodeingoal = 0;
    return false;
}

bool Actor_CanFightFromHere(const Actor *actor)
{
    return actor->meleeattackdist != 0.0f && actor->closeToEnemy && actor->noPathReport;
}
