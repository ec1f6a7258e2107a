// Stand-in: actors' node use and smoke between points, with the tests'
// answers.
#include "game/g_use_standins.h"

#include <string.h>

#include "ai/ai.h"
#include "game/g_local.h"
#include "game/g_sentient.h"

UseStandins g_useStandins;

namespace
{
int ActorSlot(const Actor *actor)
{
    const int slot = (int)(actor - g_actors);
    return actor && slot >= 0 && slot < USE_STANDIN_ACTORS ? slot : -1;
}
}   // namespace

void G_ResetUseStandins()
{
    memset(&g_useStandins, 0, sizeof(g_useStandins));
}

int Actor_GetNodeUseCount(const Actor *actor)
{
    const int slot = ActorSlot(actor);
    return slot < 0 ? 0 : g_useStandins.actorNodeUseCount[slot];
}

// Stand-in until effect blockers land: no smoke unless a test sets some.
float FX_GetBlockerVisibility(const Vec3 &, const Vec3 &)
{
    return g_useStandins.smokeSet ? g_useStandins.smokeVisibility : 1.0f;
}
