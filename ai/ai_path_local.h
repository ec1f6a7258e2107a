// Path graph internals shared by its topics (nodes, claims, disconnections,
// chains, storage, building, searches, script and debug views).
#pragma once

#include "ai/ai_path.h"

// The bounds over spawned nodes every topic iterates by.
inline uint32_t Path_SpawnedNodeCount()
{
    return g_pathLevel.spawnedNodeCount;
}
