// Stand-ins until cover lands: they record their calls and give the answers tests set.
#include "ai/ai_anim_seams.h"

#include <string.h>

#include "ai/ai.h"
#include "game/game.h"

ActorAnimSeams g_actorAnimSeams;

void Actor_ResetAnimSeams()
{
    memset(&g_actorAnimSeams, 0, sizeof(g_actorAnimSeams));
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
