// The path nodes of sentients: the cached nearest node, the node tracked
// under the owner, claims, the blocking of nodes that face a claimed one,
// and the eye, head and velocity that the AI reads of an owner.
#include "game/g_local.h"

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "core/core.h"

namespace
{
enum
{
    // Every node type but BAD NODE; DONTLINK nodes stay out (bit 0 clear).
    NODE_SEARCH_TYPES = (int)0xFFFFFFFE,
    NODE_SEARCH_MAX_CANDIDATES = 64,
    NODE_BLOCK_TYPE_MASK = 0x41FFC,   // cover, concealment and turret nodes
    NODE_BLOCK_MAX_NODES = 64,
    NODE_BLOCK_INTERVAL = 4950,
};
constexpr float kNodeSearchRadius = 192.0f;
constexpr float kZombieNodeSearchRadius = 512.0f;
constexpr float kZombieMoveLimitSq = 2500.0f;   // 50 units
constexpr float kNodeBlockRadius = 80.0f;

// The search of the path code; without a best node, the candidate nearest
// to the point stands in with the fallback mark.
PathNode *SearchNode(const Vec3 &origin, int typeMask, float radius, bool *fallback)
{
    PathNodeCandidate candidates[NODE_SEARCH_MAX_CANDIDATES];
    int count = 0;
    *fallback = false;
    if (PathNode *best = Path_NearestNode(origin, candidates, NODE_SEARCH_MAX_CANDIDATES, typeMask, radius, nullptr, 0,
                                          &count, false))
        return best;
    *fallback = true;
    PathNode *nearest = nullptr;
    float nearestDistSq = 0.0f;
    for (int i = 0; i < count && i < NODE_SEARCH_MAX_CANDIDATES; ++i)
    {
        const float distSq = Vec3DistanceSq(candidates[i].node->origin, origin);
        if (!nearest || distSq < nearestDistSq)
        {
            nearest = candidates[i].node;
            nearestDistSq = distSq;
        }
    }
    return nearest;
}

Vec2 HorizontalDirection(const Vec3 &from, const Vec3 &to)
{
    Vec2 dir = {to.x - from.x, to.y - from.y};
    Vec2Normalize(dir);
    return dir;
}

Vec2 Forward(const PathNode *node)
{
    return Vec2{node->forward[0], node->forward[1]};
}
}   // namespace

PathNode *Sentient_NearestNode(Sentient *sentient)
{
    GameEntity *ent = sentient->ent;
    // Every sighting and heard event asks: "zombiemode" is read only where it counts.
    if (sentient->nearestNodeValid)
    {
        const bool movedPlayer = ent && ent->client && Dvar_GetBool("zombiemode") &&
                                 Vec3DistanceSq(ent->currentOrigin, sentient->nearestNodePos) > kZombieMoveLimitSq;
        if (!movedPlayer)
            return sentient->nearestNode;
    }
    const Vec3 origin = ent->currentOrigin;
    bool fallback = false;
    PathNode *node = SearchNode(origin, NODE_SEARCH_TYPES, kNodeSearchRadius, &fallback);
    if (!node && !ent->client && Dvar_GetBool("zombiemode"))
        node = SearchNode(origin, NODE_SEARCH_TYPES, kZombieNodeSearchRadius, &fallback);
    sentient->nearestNode = node;
    sentient->nearestNodeFallback = (node && !fallback) ? 0 : 1;
    sentient->nearestNodeValid = 1;
    sentient->nearestNodePos = origin;
    return node;
}

PathNode *Sentient_NearestNodeFiltered(Sentient *sentient, int typeMask, float radius)
{
    bool fallback = false;
    return SearchNode(sentient->ent->currentOrigin, typeMask, radius, &fallback);
}

void Sentient_UpdateTrackedNode(Sentient *sentient)
{
    if (sentient->trackedNodeTime == level.time)
        return;
    sentient->trackedNodeTime = level.time;
    bool fallback = false;
    if (PathNode *node = SearchNode(sentient->ent->currentOrigin, NODE_SEARCH_TYPES, kNodeSearchRadius, &fallback))
        if (!fallback)
            sentient->trackedNode = node;
}

void Sentient_ClaimNode(PathNode *node, Sentient *sentient)
{
    if (sentient->node == node)
        return;
    sentient->prevnode = sentient->node;
    if (sentient->node)
        Path_RelinquishNode(sentient, 0);
    if (!node)
        return;
    // A held PRIORITY node may still go to a nearer teammate: the full claim
    // with its kicks; any other node is simply taken.
    if ((node->spawnflags & PNF_PRIORITY) && node->freeTime >= level.time)
        Path_ClaimNode(sentient, node);
    else
        Path_RecordClaim(node, sentient);
}

void Sentient_UpdateNodeBlocking(Sentient *sentient)
{
    if (level.time < sentient->nextNodeCheckTime)
        return;
    sentient->nextNodeCheckTime = level.time + NODE_BLOCK_INTERVAL;
    PathNode *claimed = sentient->node;
    if (!claimed || !(claimed->spawnflags & PNF_ANGLE_VALID))
        return;
    const Vec3 at = claimed->origin;
    const Vec2 facing = Forward(claimed);
    PathNodeCandidate nodes[NODE_BLOCK_MAX_NODES];
    const int count =
        Path_NodesInRadius(at, nodes, NODE_BLOCK_MAX_NODES, NODE_BLOCK_TYPE_MASK, kNodeBlockRadius, kNodeBlockRadius);
    for (int i = 0; i < count; ++i)
    {
        PathNode *other = nodes[i].node;
        if (other == claimed || !(other->spawnflags & PNF_ANGLE_VALID) || other->freeTime == PATH_FREE_TIME_HELD)
            continue;
        const Vec2 dir = HorizontalDirection(other->origin, at);
        if (Vec2Dot(dir, facing) <= -0.5f && Vec2Dot(Forward(other), dir) >= 0.5f)
            Path_MarkNodeInvalid(other, sentient->team);
    }
}

void Sentient_GetEyePosition(const Sentient *sentient, Vec3 *out)
{
    GameEntity *ent = sentient->ent;
    if (ent->actor)
    {
        Actor_UpdateEyeInformation(ent->actor);
        *out = Actor_GetEyePosition(ent->actor);
    }
    else if (ent->client)
        G_GetPlayerViewOrigin(&ent->client->ps, &out->x);
    else
        *out = ent->currentOrigin;
}

void Sentient_GetHeadPosition(const Sentient *sentient, Vec3 *out)
{
    GameEntity *ent = sentient->ent;
    if (ent->actor)
        *out = Actor_GetEyePosition(ent->actor);
    else if (ent->client)
        G_GetPlayerViewOrigin(&ent->client->ps, &out->x);
    else
        *out = ent->currentOrigin;
}

void Sentient_GetVelocity(const Sentient *sentient, Vec3 *out)
{
    GameEntity *ent = sentient->ent;
    if (ent->actor)
        *out = Actor_GetVelocity(ent->actor);
    else if (ent->client)
        *out = Vec3{ent->client->ps.velocity[0], ent->client->ps.velocity[1], ent->client->ps.velocity[2]};
    else
        *out = Vec3{0, 0, 0};
}
