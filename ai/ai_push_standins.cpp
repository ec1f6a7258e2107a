// Stand-in: a pushed actor's yaw and movement refresh are only recorded until the actor records hold them.
#include "ai/ai.h"

#include <string.h>

ActorPushStandin g_actorPushStandins[AI_MAX_ACTORS];

namespace
{
ActorPushStandin *StandinOf(const Actor *actor)
{
    const ptrdiff_t slot = actor - g_actors;
    return actor && slot >= 0 && slot < AI_MAX_ACTORS ? &g_actorPushStandins[slot] : nullptr;
}
}   // namespace

void Actor_ClearPushStandins()
{
    memset(g_actorPushStandins, 0, sizeof(g_actorPushStandins));
}

void Actor_AddPushedYaw(Actor *actor, float yaw)
{
    if (ActorPushStandin *standin = StandinOf(actor))
    {
        standin->pushedYaw += yaw;
        ++standin->yawCalls;
    }
}

void Actor_RefreshAfterPush(Actor *actor)
{
    if (ActorPushStandin *standin = StandinOf(actor))
        ++standin->refreshes;
}
