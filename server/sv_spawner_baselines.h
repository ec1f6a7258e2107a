// The snapshot baselines of actor spawners: the entity state an actor spawned
// from each spawner starts from, numbered from 1 in the order they were made.
#pragma once

struct EntityState;

enum
{
    SV_MAX_SPAWNER_BASELINES = 350,
};

int SV_GetSpawnerBaselineCount();
// Appends the state under the next number, which it returns; 0 when the list
// is full (nothing stored).
int SV_AddSpawnerBaseline(const EntityState &state);
const EntityState *SV_GetSpawnerBaseline(int baselineNum);   // null for a number not stored
void SV_ClearSpawnerBaselines();
