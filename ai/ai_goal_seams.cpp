// Stand-ins for the cover and bad-place calls of the goal code.
#include "ai/ai_goal_seams.h"

#include "ai/ai_actor_local.h"

// Stand-in until cover lands: a node is usable when the sentient may claim it.
bool Actor_IsCoverNodeUsable(PathNode *node, Actor *actor)
{
    return node && actor->sentient && Path_CanClaimNode(node, actor->sentient);
}

// Stand-in until cover lands: the search finds no cover node.
int Actor_FindCoverNodes(Actor *, PathNode **, int) { return 0; }

// Stand-in until bad places land: no point lies in one.
bool Badplace_PointInAny(const Vec3 &) { return false; }
