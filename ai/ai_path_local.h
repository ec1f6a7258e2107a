// Path graph internals shared by its topics (nodes, claims, disconnections,
// chains, storage, building, searches, script and debug views).
#pragma once

#include "ai/ai_path.h"

// The bounds over spawned nodes every topic iterates by.
inline uint32_t Path_SpawnedNodeCount()
{
    return g_pathLevel.spawnedNodeCount;
}

// ---- Node spawning and level set-up ----
// normalize360: the yaw in [0, 360).
float Path_NormalizeYaw(float yaw);
// The node's forward (cosine and sine of its yaw).
void Path_ComputeForward(PathNode *node);
// Whether the key names a node script field (case ignored): those keys fill
// the node record, every other key becomes a script variable of the node.
bool Path_IsNodeFieldName(const char *key);
// Whether the level's content comes from fast files ("useFastFile").
bool Path_UsingFastFiles();

// ---- Script fields, built-ins and debug views ----
// One row of the node field table; a row with a getter reads through it,
// any other through the typed read at its offset.
struct PathNodeScriptField
{
    const char *name;
    int ofs;    // byte offset in PathNode
    int type;   // GameFieldType
    void (*getter)(PathNode *node);
};
enum
{
    PATH_NODE_FIELD_COUNT = 11,
};
// The row named so (case ignored), null when none.
const PathNodeScriptField *Path_FindScriptField(const char *name);
// The scratch path of the built-in "findpath" and of the find-path tool.
ActorPath *Path_ScriptScratchPath();
void Path_ClearScriptScratchPath();   // each level start

// ---- Searches ----
// One search over the graph: the common best-first loop with the variant's
// goal test, estimate and node filter. The request wrappers fill it.
enum PathSearchVariant
{
    PATH_SEARCH_TO_NODE,
    PATH_SEARCH_TO_NODE_INSIDE_PLANES,
    PATH_SEARCH_AWAY,
    PATH_SEARCH_AWAY_INSIDE_PLANES,
    PATH_SEARCH_GOAL_AREA,
    PATH_SEARCH_GOAL_AREA_INSIDE_PLANES,
    PATH_SEARCH_TO_NODE_CLOSEST,
    PATH_SEARCH_VISIBLE_NODE,
    PATH_SEARCH_FLOOD,
    PATH_SEARCH_DIRECT,
};
enum
{
    PATH_MAX_HALF_PLANES = 5,   // four lines of fire and the extra plane of an away request
};
struct PathSearch
{
    int variant;
    int team;                       // whose bad-place counts close links
    bool ignoreBadPlaces;           // goal-node searches only
    PathNode *startNode;
    PathNode *goalNode;             // goal-node, closest and direct searches
    Vec3 goalPos;                   // what the estimate measures to
    bool hasGoalPos;                // false: the latest search goal reads 0, 0, 0
    Vec3 startPos;                  // the overlap record: start position and penalty per user
    float negotiationPenalty;
    const PathHalfPlane *planes;
    int planeCount;
    Vec3 point;                     // away searches
    float radius;
    const ActorGoal *goal;          // goal-area searches
    float distanceSquared;
    int visibleNode;                // goal-area and visible-node searches
    PathFloodResult *flood;
    float normal[2];                // direct search: the reference line
    float offset;
    PathNode *fallback;             // away: the farthest node expanded; closest: the nearest to the goal
    float fallbackDistSq;
};
// The node at which the search stopped, or null when the open list ran empty.
PathNode *Path_Search(PathSearch *search);
bool Path_InsidePlanes(const Vec3 &origin, const PathHalfPlane *planes, int planeCount);

// ---- Graph storage (the path lump, the zone's graph, the level start) ----
// A plain map name: letters, digits, '_' and '-', at most 63 characters.
bool Path_IsSafeMapName(const char *name);
// Reads a path lump (outside input) into the level's nodes: false, with the
// graph cleared, for a missing, damaged or other-version lump; a node count
// that differs from the level's ends the level.
bool Path_ReadLump(const uint8_t *lump, uint32_t length);
// Whether the read may convert links with the processor's byte shuffle where
// it has one (the default); without, it takes the lane moves every processor
// has, with the same result. Returns the setting before.
bool Path_AllowLumpByteShuffle(bool allowed);
// The lump of the level's graph; out holds Path_LumpCapacity() bytes (0 when
// that would not fit in memory). Returns the bytes written.
uint32_t Path_LumpCapacity();
uint32_t Path_WriteLump(uint8_t *out);
// Frees a lump buffer that was filled but never handed to the map file.
void Path_FreeUnsavedLump();
// Checks a zone's graph record (outside input) and installs it as the
// level's graph; false, with the reason, when it is damaged.
bool Path_InstallZoneGraph(const PathData *asset, const char **reason);
// What ends the process after a "g_connectpaths" 2 run (the process-id file
// is deleted and the process exits with 0); tests give their own, null
// restores it.
void Path_SetExitHandler(void (*exitProcess)());
