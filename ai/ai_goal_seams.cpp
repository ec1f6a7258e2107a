// Stand-ins for the senses, cover, suppression and bad-place calls of the
// goal code.
#include "ai/ai_goal_seams.h"

#include "ai/ai_actor_local.h"

// The suppression state the records already hold; their half-planes are not kept yet.
bool Actor_IsSuppressed(const Actor *actor)
{
    if (actor->suppressionstarttime > 0)
        return true;
    for (const ActorSuppressor &record : actor->suppressors)
        if (record.time != 0)
            return true;
    return false;
}

// Stand-in until suppression lands: no record carries a half-plane.
int Actor_GetSuppressionPlanes(const Actor *, float[][2], float *) { return 0; }

// Stand-in until cover lands: a node is usable when the sentient may claim it.
bool Actor_IsCoverNodeUsable(PathNode *node, Actor *actor)
{
    return node && actor->sentient && Path_CanClaimNode(node, actor->sentient);
}

// Stand-in until cover lands: the search finds no cover node.
int Actor_FindCoverNodes(Actor *, PathNode **, int) { return 0; }

// Stand-in until bad places land: no point lies in one.
bool Badplace_PointInAny(const Vec3 &) { return false; }
