// Stand-in until node give-up lands: it counts its calls for tests.
#include "ai/ai_anim_seams.h"

#include <string.h>

#include "ai/ai.h"
#include "game/game.h"

ActorAnimSeams g_actorAnimSeams;

void Actor_ResetAnimSeams()
{
    memset(&g_actorAnimSeams, 0, sizeof(g_actorAnimSeams));
}

void Actor_GiveUpNode(Actor *)
{
    ++g_actorAnimSeams.giveUpCalls;
}
