// The goal-volume debug view: the cover nodes an actor may choose among,
// those of its goal radius that lie in its goal volume, drawn as the node
// views draw a node.
#include "ai/ai_cover.h"

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/game.h"
#include "server/server.h"

namespace
{
const int kShownCandidates = 512;
}   // namespace

void Actor_DebugDrawGoalCover(Actor *actor)
{
    const ActorGoal &goal = actor->codeGoal;
    GameEntity *volume = goal.volume;
    if (!volume)
        return;
    static PathNodeCandidate found[kShownCandidates];
    const int count =
        Path_NodesInRadius(goal.pos, found, kShownCandidates, AI_COVER_NODE_TYPE_MASK, goal.radius, goal.height);
    for (int i = 0; i < count && i < kShownCandidates; ++i)
    {
        const PathNode *node = found[i].node;
        if (SV_EntityContact(&node->origin.x, &node->origin.x, volume))
            Path_DrawNode(node);
    }
}
