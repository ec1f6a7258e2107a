// What the threat score needs of the aim code.
#include "ai/ai_threat_local.h"

#include "core/dvar.h"

namespace
{
float DvarFloat(const char *name)
{
    const Dvar *dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.value : 0.0f;
}
}   // namespace

// Stand-in until the aim code lands: a player's accuracy from the near and far dvars; an actor's is 0.
float Actor_GetAccuracyAtDistance(const Sentient *sentient, float distance)
{
    if (!sentient->ent || !sentient->ent->client)
        return 0.0f;
    const float nearAccuracy = DvarFloat("ai_playerNearAccuracy");
    const float nearRange = DvarFloat("ai_playerNearRange");
    const float farAccuracy = DvarFloat("ai_playerFarAccuracy");
    const float farRange = DvarFloat("ai_playerFarRange");
    float accuracy;
    if (distance <= nearRange)
        accuracy = nearAccuracy;
    else if (distance >= farRange)
        accuracy = farAccuracy;
    else
        accuracy = nearAccuracy + (farAccuracy - nearAccuracy) * (distance - nearRange) / (farRange - nearRange);
    return 5.0f * accuracy;
}
