// The snapshot baselines of actor spawners, kept for the snapshot code.
#include "server/server.h"

namespace
{
// Only the first g_spawnerBaselineCount entries are valid: a clear resets the count alone, and old
// states stay unread until overwritten.
EntityState g_spawnerBaselines[SV_MAX_SPAWNER_BASELINES];
int g_spawnerBaselineCount;
}   // namespace

int SV_GetSpawnerBaselineCount()
{
    return g_spawnerBaselineCount;
}

int SV_AddSpawnerBaseline(const EntityState &state)
{
    if (g_spawnerBaselineCount >= SV_MAX_SPAWNER_BASELINES)
        return 0;
    g_spawnerBaselines[g_spawnerBaselineCount++] = state;
    return g_spawnerBaselineCount;
}

const EntityState *SV_GetSpawnerBaseline(int baselineNum)
{
    // Number 1 is entry 0. 0 is the full-list answer of SV_AddSpawnerBaseline, so it gives null.
    if (baselineNum < 1 || baselineNum > g_spawnerBaselineCount)
        return nullptr;
    return &g_spawnerBaselines[baselineNum - 1];
}

void SV_ClearSpawnerBaselines()
{
    g_spawnerBaselineCount = 0;
}
