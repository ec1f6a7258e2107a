// Stand-in: the actors' awareness of sentients until the actor records keep their own; tests fill the table.
#include "ai/ai.h"

#include <stddef.h>
#include <string.h>

int g_actorSentientAwareness[AI_MAX_ACTORS][AI_AWARENESS_SENTIENTS];

int Actor_GetSentientAwareness(const Actor *actor, int sentientSlot)
{
    const ptrdiff_t slot = actor - g_actors;
    if (slot < 0 || slot >= AI_MAX_ACTORS || sentientSlot < 0 || sentientSlot >= AI_AWARENESS_SENTIENTS)
        return 0;
    return g_actorSentientAwareness[slot][sentientSlot];
}

void Actor_ClearSentientAwareness()
{
    memset(g_actorSentientAwareness, 0, sizeof(g_actorSentientAwareness));
}
