// Stand-ins until orientation, node claims, cover and corpses land: they record their calls and give the answers tests set.
#include "ai/ai_anim_seams.h"

#include <string.h>

#include "ai/ai.h"
#include "game/game.h"

ActorAnimSeams g_actorAnimSeams;

void Actor_ResetAnimSeams()
{
    memset(&g_actorAnimSeams, 0, sizeof(g_actorAnimSeams));
}

void Actor_SetDefaultOrient(Actor *)
{
    ++g_actorAnimSeams.defaultOrientCalls;
}

bool Actor_ClaimedNodeHolds(Actor *)
{
    return g_actorAnimSeams.claimedNodeHolds;
}

bool Actor_CheckCoverNodeSafety(Actor *, PathNode *, AnimScript **entry)
{
    *entry = g_actorAnimSeams.coverScript;
    return g_actorAnimSeams.coverNodeServes;
}

void Actor_GiveUpNode(Actor *)
{
    ++g_actorAnimSeams.giveUpCalls;
}

XAnimTree *ActorCorpse_GetAnimTree(const GameEntity *corpse)
{
    const int n = corpse->s.number;
    return n >= 0 && n < 1024 ? g_actorAnimSeams.corpseTree[n] : nullptr;
}

bool ActorCorpse_IsHuman(const GameEntity *corpse)
{
    const int n = corpse->s.number;
    return n >= 0 && n < 1024 && !g_actorAnimSeams.corpseNonHuman[n];
}
