// Path graph internals shared by its topics (nodes, claims, disconnections,
// chains, storage, building, searches, script and debug views).
#pragma once

#include "ai/ai_path.h"

// The bounds over spawned nodes every topic iterates by.
inline uint32_t Path_SpawnedNodeCount()
{
    return g_pathLevel.spawnedNodeCount;
}

// ---- Graph storage (the path lump, the zone's graph, the level start) ----
// A plain map name: letters, digits, '_' and '-', at most 63 characters.
bool Path_IsSafeMapName(const char *name);
// Reads a path lump (outside input) into the level's nodes: false, with the
// graph cleared, for a missing, damaged or other-version lump; a node count
// that differs from the level's ends the level.
bool Path_ReadLump(const uint8_t *lump, uint32_t length);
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
