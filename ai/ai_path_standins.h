// What the sentient and player code use of the path graph: node searches,
// claims, blocking a node for a team, and what they read of one node.
#pragma once

#include "core/core.h"

struct PathNode;
struct Sentient;

enum
{
    PATH_MAX_CANDIDATES = 64,   // candidates a nearest-node search hands back
    PATH_STANDIN_MAX_NODES = 64,
    PATH_STANDIN_MAX_BLOCKS = 16,
    PATH_ANY_NODE_TYPE = -2,   // a type filter that takes every node
};

// The best node for the point within radius (horizontally) and height
// (vertically), or null; every node of the filter in that space goes into
// the candidates, up to the capacity.
PathNode *Path_NearestNode(const Vec3 &point, int typeFilter, float height, float radius, PathNode **candidates,
                           int capacity, int *candidateCount);
// The node that the point lies at, searched from a known node (null: from
// nowhere); null when none is found.
PathNode *Path_NodeFromPosition(const Vec3 &point, PathNode *start);
// The nodes within radius and height of the point whose type bit (1 << type)
// is in the mask; returns the count written.
int Path_NodesInRadius(const Vec3 &point, float radius, float height, int typeMask, PathNode **out, int capacity);

// The sentient claims the node at once; its previous claim is released with
// a 5000 ms hold.
void Path_ClaimNode(PathNode *node, Sentient *sentient);
// The regular claim, which the path code may turn down for a held node.
void Path_RequestClaimNode(PathNode *node, Sentient *sentient);
// Releases the sentient's claim, reserving the node for that many ms.
void Path_RelinquishNode(Sentient *sentient, int milliseconds);
// Keeps the node from the team for that many ms, releasing a claim of it by
// that team.
void Path_BlockNodeForTeam(PathNode *node, int team, int milliseconds);

Vec3 Path_NodeOrigin(const PathNode *node);
int Path_NodeType(const PathNode *node);
int Path_NodeFlags(const PathNode *node);
Vec2 Path_NodeFacing(const PathNode *node);     // unit vector of the node's yaw
int Path_NodeClaimWord(const PathNode *node);   // non-zero while the node is claimed
int Path_NodeHoldTime(const PathNode *node);    // level time the node is held until
int Path_NodeTeamTime(const PathNode *node);    // non-zero: a team time is set

// Stand-in records: the tests place nodes here; with none placed every
// search finds nothing.
struct PathNodeStandin
{
    Vec3 origin;
    int type;
    int flags;
    float yaw;
    bool reachable;        // the nearest-node search takes it, not only lists it
    Sentient *claimedBy;   // the claim word
    int holdTime;
    int teamTime;
};
struct PathBlockCall
{
    PathNode *node;
    int team;
    int milliseconds;
};
struct PathStandinCalls
{
    int nearestSearches;
    Vec3 nearestPoint;
    int nearestTypeFilter;
    float nearestHeight, nearestRadius;
    int positionSearches;
    PathNode *positionStart;
    int directClaims, requestedClaims, relinquishes;
    int relinquishMilliseconds;
    int radiusSearches;
    Vec3 radiusPoint;
    float radiusRadius, radiusHeight;
    int radiusTypeMask, radiusCapacity;
    int blockCount;
    PathBlockCall blocks[PATH_STANDIN_MAX_BLOCKS];
};
extern PathStandinCalls g_pathStandinCalls;
void Path_ClearStandinNodes();                                // also clears the recorded calls
PathNode *Path_AddStandinNode(const PathNodeStandin &node);   // null when full
PathNodeStandin *Path_GetStandinNode(PathNode *node);
