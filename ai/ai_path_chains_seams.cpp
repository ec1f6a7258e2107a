// What the friendly-chain choice asks of node claims.
#include "ai/ai_path_local.h"

#include "game/game.h"

// Stand-in until node claims land: a node can be claimed once its free time has passed.
bool Path_CanClaimNode(PathNode *node, Sentient *)
{
    return node->freeTime < G_LevelTime();
}
