// The path nodes of sentients: the cached nearest node, the node tracked
// under the owner, claims, the blocking of nodes that face a claimed one,
// and the eye, head and velocity that the AI reads of an owner.
#include "game/g_local.h"

#include "ai/ai.h"
#include "core/core.h"

namespace
{
enum
{
    NODE_SEARCH_TYPES = PATH_ANY_NODE_TYPE,
    NODE_FLAG_HELD = 0x40,          // a held node is claimed at once while its hold lasts
    NODE_FLAG_BLOCKABLE = 0x8000,   // covering nodes that block the ones facing them
    NODE_BLOCK_TYPE_MASK = 0x41FFC,
    NODE_BLOCK_MAX_NODES = 64,
    NODE_BLOCK_INTERVAL = 4950,
    NODE_BLOCK_MILLISECONDS = 5000,
};
constexpr float kNodeSearchHeight = 64.0f;
constexpr float kNodeSearchRadius = 192.0f;
constexpr float kZombieNodeSearchRadius = 512.0f;
constexpr float kZombieMoveLimitSq = 2500.0f;   // 50 units
constexpr float kNodeBlockRadius = 80.0f;

// The search of the path code; without a best node, the candidate nearest
// to the point stands in with the fallback mark.
PathNode *SearchNode(const Vec3 &origin, int typeFilter, float height, float radius, bool *fallback)
{
    PathNode *candidates[PATH_MAX_CANDIDATES];
    int count = 0;
    *fallback = false;
    if (PathNode *best = Path_NearestNode(origin, typeFilter, height, radius, candidates, PATH_MAX_CANDIDATES, &count))
        return best;
    *fallback = true;
    PathNode *nearest = nullptr;
    float nearestDistSq = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float distSq = Vec3DistanceSq(Path_NodeOrigin(candidates[i]), origin);
        if (!nearest || distSq < nearestDistSq)
        {
            nearest = candidates[i];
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
}   // namespace

PathNode *Sentient_NearestNode(Sentient *sentient)
{
    GameEntity *ent = sentient->ent;
    const bool zombieMode = Dvar_GetBool("zombiemode");
    if (sentient->nearestNodeValid)
    {
        const bool movedPlayer = zombieMode && ent->client &&
                                 Vec3DistanceSq(ent->currentOrigin, sentient->nearestNodePos) > kZombieMoveLimitSq;
        if (!movedPlayer)
            return sentient->nearestNode;
    }
    const Vec3 origin = ent->currentOrigin;
    bool fallback = false;
    PathNode *node = SearchNode(origin, NODE_SEARCH_TYPES, kNodeSearchHeight, kNodeSearchRadius, &fallback);
    if (!node && zombieMode && !ent->client)
        node = SearchNode(origin, NODE_SEARCH_TYPES, kNodeSearchHeight, kZombieNodeSearchRadius, &fallback);
    sentient->nearestNode = node;
    sentient->nearestNodeFallback = (node && !fallback) ? 0 : 1;
    sentient->nearestNodeValid = 1;
    sentient->nearestNodePos = origin;
    return node;
}

PathNode *Sentient_NearestNodeFiltered(Sentient *sentient, int typeFilter, float height, float radius)
{
    bool fallback = false;
    return SearchNode(sentient->ent->currentOrigin, typeFilter, height, radius, &fallback);
}

void Sentient_UpdateTrackedNode(Sentient *sentient)
{
    if (sentient->trackedNodeTime == level.time)
        return;
    sentient->trackedNodeTime = level.time;
    if (PathNode *node = Path_NodeFromPosition(sentient->ent->currentOrigin, sentient->trackedNode))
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
    if ((Path_NodeFlags(node) & NODE_FLAG_HELD) && level.time < Path_NodeHoldTime(node))
        Path_ClaimNode(node, sentient);
    else
        Path_RequestClaimNode(node, sentient);
}

void Sentient_UpdateNodeBlocking(Sentient *sentient)
{
    if (level.time < sentient->nextNodeCheckTime)
        return;
    sentient->nextNodeCheckTime = level.time + NODE_BLOCK_INTERVAL;
    PathNode *claimed = sentient->node;
    if (!claimed || !(Path_NodeFlags(claimed) & NODE_FLAG_BLOCKABLE))
        return;
    const Vec3 at = Path_NodeOrigin(claimed);
    const Vec2 facing = Path_NodeFacing(claimed);
    PathNode *nodes[NODE_BLOCK_MAX_NODES];
    const int count =
        Path_NodesInRadius(at, kNodeBlockRadius, kNodeBlockRadius, NODE_BLOCK_TYPE_MASK, nodes, NODE_BLOCK_MAX_NODES);
    for (int i = 0; i < count; ++i)
    {
        PathNode *other = nodes[i];
        if (other == claimed || !(Path_NodeFlags(other) & NODE_FLAG_BLOCKABLE) || !Path_NodeTeamTime(other))
            continue;
        const Vec2 dir = HorizontalDirection(Path_NodeOrigin(other), at);
        if (Vec2Dot(dir, facing) <= -0.5f && Vec2Dot(Path_NodeFacing(other), dir) >= 0.5f)
            Path_BlockNodeForTeam(other, sentient->team, NODE_BLOCK_MILLISECONDS);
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
