// Stand-ins: spawn routines and services of later work; each records its call and places its entity.
#include <string.h>

#include "collision/collision.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn_standins.h"
#include "server/server.h"

namespace
{
SpawnStandinCall g_standinCalls[SPAWN_STANDIN_CALLS_KEPT];
int g_standinCallCount;

void Record(const char *routine, const GameEntity *ent)
{
    if (g_standinCallCount < SPAWN_STANDIN_CALLS_KEPT)
        g_standinCalls[g_standinCallCount] = SpawnStandinCall{routine, ent ? ent->s.number : -1};
    ++g_standinCallCount;
}

// The entity of the class, as its routine would leave it: of its type and,
// unless the clients never see it, linked where the block placed it.
void Place(const char *routine, GameEntity *ent, int eType, bool link)
{
    Record(routine, ent);
    ent->s.eType = eType;
    if (link)
        SV_LinkEntity(ent);
}
}   // namespace

// clang-format off
int G_GetSpawnStandinCallCount() { return g_standinCallCount; }
const SpawnStandinCall *G_GetSpawnStandinCall(int index) { return index >= 0 && index < g_standinCallCount && index < SPAWN_STANDIN_CALLS_KEPT ? &g_standinCalls[index] : nullptr; }
void G_ClearSpawnStandinCalls() { g_standinCallCount = 0; }

void Actor_PrepareSpawnerBaseline(GameEntity *ent) { Place("Actor_PrepareSpawnerBaseline", ent, ET_ACTOR, false); }
// clang-format on
