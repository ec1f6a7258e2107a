// Stand-in: a handful of path nodes placed by the tests until the path graph is built and loaded.
#include "ai/ai.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "game/game.h"

// Answers path queries by scanning a fixed array of records, and notes call counts and arguments
// in g_pathStandinCalls. A PathNode pointer given out here is really the address of a
// PathNodeStandin, so it must be read through these functions and not as a PathNode. A claim is
// held on both sides, in the record's claimedBy and the sentient's node, and Claim and Release
// change the two together.
PathStandinCalls g_pathStandinCalls;

namespace
{
PathNodeStandin g_nodes[PATH_STANDIN_MAX_NODES];
int g_nodeCount;

// The range test covers only filled slots, so null, foreign pointers and nodes from before a clear
// with no refill give null.
PathNodeStandin *RecordOf(PathNode *node)
{
    PathNodeStandin *rec = reinterpret_cast<PathNodeStandin *>(node);
    return rec >= g_nodes && rec < g_nodes + g_nodeCount ? rec : nullptr;
}

const PathNodeStandin *RecordOf(const PathNode *node)
{
    return RecordOf(const_cast<PathNode *>(node));
}

PathNode *NodeOf(PathNodeStandin &rec)
{
    return reinterpret_cast<PathNode *>(&rec);
}

// The space is an upright cylinder with its edges included; height counts both up and down, so 64
// spans 128 units.
bool Within(const PathNodeStandin &n, const Vec3 &point, float radius, float height)
{
    const float dx = n.origin.x - point.x;
    const float dy = n.origin.y - point.y;
    return dx * dx + dy * dy <= radius * radius && fabsf(n.origin.z - point.z) <= height;
}

// Negative masks are handled first: PATH_ANY_NODE_TYPE is -2, whose lowest bit is clear, and would
// shut out type 0 if read as bits. Mask 12 takes types 2 and 3. The range check keeps the shift
// defined.
bool TypeMatches(int type, int typeMask)
{
    return typeMask < 0 || (type >= 0 && type < 32 && (typeMask & (1 << type)));
}

void Release(Sentient *sentient, int milliseconds)
{
    if (PathNodeStandin *old = RecordOf(sentient->node))
    {
        if (old->claimedBy == sentient)
            old->claimedBy = nullptr;
        // Stored as an absolute level time: released at 10000 with 5000 ms, the node is held until
        // 15000.
        old->holdTime = G_LevelTime() + milliseconds;
    }
    sentient->node = nullptr;
}

void Claim(PathNode *node, Sentient *sentient)
{
    PathNodeStandin *rec = RecordOf(node);
    // An unknown node leaves the sentient's present claim alone.
    if (!rec)
        return;
    // Claiming the node already held skips the release, so it sets no hold time.
    if (sentient->node && sentient->node != node)
        Release(sentient, 5000);
    // The former claimant loses its pointer directly, without Release, so a takeover leaves the
    // hold time unchanged.
    if (rec->claimedBy && rec->claimedBy != sentient)
        rec->claimedBy->node = nullptr;
    rec->claimedBy = sentient;
    sentient->node = node;
}
}   // namespace

// Sentients are not touched, so their node pointers outlive the records.
void Path_ClearStandinNodes()
{
    memset(g_nodes, 0, sizeof(g_nodes));
    g_nodeCount = 0;
    memset(&g_pathStandinCalls, 0, sizeof(g_pathStandinCalls));
}

PathNode *Path_AddStandinNode(const PathNodeStandin &node)
{
    if (g_nodeCount >= PATH_STANDIN_MAX_NODES)
        return nullptr;
    // The record is copied; later edits to it go through Path_GetStandinNode.
    g_nodes[g_nodeCount] = node;
    return NodeOf(g_nodes[g_nodeCount++]);
}

PathNodeStandin *Path_GetStandinNode(PathNode *node)
{
    return RecordOf(node);
}

PathNode *Path_NearestNode(const Vec3 &point, int typeFilter, float height, float radius, PathNode **candidates,
                           int capacity, int *candidateCount)
{
    PathStandinCalls &calls = g_pathStandinCalls;
    ++calls.nearestSearches;
    calls.nearestPoint = point;
    calls.nearestTypeFilter = typeFilter;
    calls.nearestHeight = height;
    calls.nearestRadius = radius;
    int count = 0;
    PathNode *best = nullptr;
    float bestDistSq = 0.0f;
    for (int i = 0; i < g_nodeCount; ++i)
    {
        PathNodeStandin &n = g_nodes[i];
        if (!TypeMatches(n.type, typeFilter) || !Within(n, point, radius, height))
            continue;
        // Candidates come in array order, unreachable ones included. A full list does not end the
        // scan, since a later record may still be the best.
        if (candidates && count < capacity)
            candidates[count++] = NodeOf(n);
        const float distSq = Vec3DistanceSq(n.origin, point);
        // Strictly nearer is required, so of two equally distant records the earlier wins.
        if (n.reachable && (!best || distSq < bestDistSq))
        {
            best = NodeOf(n);
            bestDistSq = distSq;
        }
    }
    if (candidateCount)
        *candidateCount = count;
    return best;
}

// The start node is recorded but does not steer the search. The inner call also counts as a
// nearest search and overwrites its noted arguments.
PathNode *Path_NodeFromPosition(const Vec3 &point, PathNode *start)
{
    ++g_pathStandinCalls.positionSearches;
    g_pathStandinCalls.positionStart = start;
    return Path_NearestNode(point, PATH_ANY_NODE_TYPE, 64.0f, 192.0f, nullptr, 0, nullptr);
}

int Path_NodesInRadius(const Vec3 &point, float radius, float height, int typeMask, PathNode **out, int capacity)
{
    PathStandinCalls &calls = g_pathStandinCalls;
    ++calls.radiusSearches;
    calls.radiusPoint = point;
    calls.radiusRadius = radius;
    calls.radiusHeight = height;
    calls.radiusTypeMask = typeMask;
    calls.radiusCapacity = capacity;
    int count = 0;
    // Stops once the output is full, and unlike the nearest search ignores whether a node is
    // reachable.
    for (int i = 0; i < g_nodeCount && count < capacity; ++i)
        if (TypeMatches(g_nodes[i].type, typeMask) && Within(g_nodes[i], point, radius, height))
            out[count++] = NodeOf(g_nodes[i]);
    return count;
}

void Path_ClaimNode(PathNode *node, Sentient *sentient)
{
    ++g_pathStandinCalls.directClaims;
    Claim(node, sentient);
}

// Takes the node exactly as Path_ClaimNode does; only the counter differs.
void Path_RequestClaimNode(PathNode *node, Sentient *sentient)
{
    ++g_pathStandinCalls.requestedClaims;
    Claim(node, sentient);
}

void Path_RelinquishNode(Sentient *sentient, int milliseconds)
{
    ++g_pathStandinCalls.relinquishes;
    g_pathStandinCalls.relinquishMilliseconds = milliseconds;
    Release(sentient, milliseconds);
}

void Path_BlockNodeForTeam(PathNode *node, int team, int milliseconds)
{
    PathStandinCalls &calls = g_pathStandinCalls;
    // Calls past the log's capacity go unrecorded but still release the claim below.
    if (calls.blockCount < PATH_STANDIN_MAX_BLOCKS)
        calls.blocks[calls.blockCount++] = PathBlockCall{node, team, milliseconds};
    PathNodeStandin *rec = RecordOf(node);
    // Released with 0 ms, the hold ends at the current level time. Another team's claim stays.
    if (rec && rec->claimedBy && rec->claimedBy->team == team)
        Release(rec->claimedBy, 0);
}

Vec3 Path_NodeOrigin(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    return rec ? rec->origin : Vec3{0, 0, 0};
}

int Path_NodeType(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    return rec ? rec->type : 0;
}

int Path_NodeFlags(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    return rec ? rec->flags : 0;
}

// An unknown node counts as yaw 0 and faces (1, 0), so the result has unit length either way.
Vec2 Path_NodeFacing(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    const float yaw = rec ? rec->yaw * COM_DEG2RAD : 0.0f;
    return Vec2{cosf(yaw), sinf(yaw)};
}

int Path_NodeClaimWord(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    return rec && rec->claimedBy ? 1 : 0;
}

int Path_NodeHoldTime(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    return rec ? rec->holdTime : 0;
}

int Path_NodeTeamTime(const PathNode *node)
{
    const PathNodeStandin *rec = RecordOf(node);
    return rec ? rec->teamTime : 0;
}
