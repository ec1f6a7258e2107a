// What the spawn code's stand-ins were asked to do, for the tests: each call
// names the routine and the entity (-1 for none).
#pragma once

struct SpawnStandinCall
{
    const char *routine;
    int entnum;
};

enum
{
    SPAWN_STANDIN_CALLS_KEPT = 256,
};

int G_GetSpawnStandinCallCount();
const SpawnStandinCall *G_GetSpawnStandinCall(int index);   // the first SPAWN_STANDIN_CALLS_KEPT
void G_ClearSpawnStandinCalls();
