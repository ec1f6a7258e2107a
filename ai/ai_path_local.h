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
