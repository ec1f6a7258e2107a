// What the rest of the actor code asks of the suppression records: whether
// an actor is suppressed, blocked or waiting, the half-planes its searches
// and moves keep to, whose side a sentient is on, and whether it is at cover.
#include "ai/ai_suppression.h"

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_sentient.h"
#include "game/game.h"

namespace
{
const float kAtCoverRadius = 32.0f;   // 2-D; the height allowance is the usual 80


bool InUse(const ActorSuppressor &record) { return record.time != 0; }

int CopyPlanes(const Actor *actor, bool friendlyOnly, float normals[][2], float *distances)
{
    int count = 0;
    for (const ActorSuppressor &record : actor->suppressors)
    {
        if (!InUse(record) || (friendlyOnly && !record.friendly))
            continue;
        normals[count][0] = record.normal[0];
        normals[count][1] = record.normal[1];
        distances[count] = record.distance;
        ++count;
    }
    return count;
}

bool IsCoverType(int type)
{
    return (type >= NODE_COVER_STAND && type <= NODE_CONCEALMENT_PRONE) || type == NODE_TURRET;
}
}   // namespace

bool Actor_IsSuppressed(const Actor *actor)
{
    if (actor->suppressionstarttime > 0)
        return true;
    for (const ActorSuppressor &record : actor->suppressors)
        if (InUse(record))
            return true;
    return false;
}

bool Actor_HasFriendlyFireBlock(const Actor *actor)
{
    for (const ActorSuppressor &record : actor->suppressors)
        if (InUse(record) && record.friendly)
            return true;
    return false;
}

bool Actor_IsSuppressionWaiting(const Actor *actor)
{
    if (actor->ignoresuppression)
        return false;
    const int now = G_LevelTime();
    for (const ActorSuppressor &record : actor->suppressors)
        if (InUse(record) && !record.friendly && now - record.time < actor->suppressionwait)
            return true;
    return false;
}

int Actor_GetSuppressionPlanes(const Actor *actor, float normals[][2], float *distances)
{
    return CopyPlanes(actor, false, normals, distances);
}

int Actor_GetFriendlyFirePlanes(const Actor *actor, float normals[][2], float distances[])
{
    return CopyPlanes(actor, true, normals, distances);
}

bool Actor_IsEnemyTeam(const Actor *actor, const Sentient *sentient)
{
    if (!actor->sentient || !sentient)
        return false;
    const int team = actor->sentient->team;
    if (team < SENTIENT_TEAM_FREE || team > SENTIENT_TEAM_DEAD || sentient->team < 0 || sentient->team >= 32)
        return false;
    // Teams without an enemy have the team free's bit, as in a team mask.
    return sentient->team == Actor_GetEnemyTeam(team);
}

bool Actor_IsAtCover(Actor *actor)
{
    Sentient *sentient = actor->sentient;
    if (!sentient || !actor->ent)
        return false;
    const Vec3 &origin = actor->ent->currentOrigin;
    if (sentient->node && Actor_WithinRadius(sentient->node->origin, origin, kAtCoverRadius))
        return true;
    const PathNode *nearest = Sentient_NearestNode(sentient);
    return nearest && IsCoverType(nearest->type) && Actor_WithinRadius(nearest->origin, origin, kAtCoverRadius);
}
