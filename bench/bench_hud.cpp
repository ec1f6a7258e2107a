// Hud elements beside the plainest code that does the same visible work:
// the copy of a full pool of 1024 elements (owned in turn by each of the four
// clients and by all of them, so that every client still gets its 31) into
// the four clients' player states, against copying each client's 31
// elements from a ready array into the same player states. Both leave the
// same hud arrays, which is checked.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/bench_hud_curves.h"
#include "game/g_local.h"

namespace
{
const int kClients = 4;
const int kOwnerKinds = kClients + 1;   // each client, then every client

HudElem g_expected[kClients][MAX_HUDELEMS_PLAYER];

void FillPool()
{
    for (int i = 0; i < MAX_HUDELEMS; ++i)
    {
        GameHudElem &hud = g_hudelems[i];
        HudElem_SetDefaults(&hud);
        hud.elem.x = (float)i;
        hud.elem.type = 1 + i % (HE_TYPE_COUNT - 1);
        hud.ownerNum = i % kOwnerKinds == kClients ? HUDELEM_OWNER_ALL : i % kOwnerKinds;
    }
    // What each client must see: the 31 lowest of its own and the shared ones.
    for (int c = 0; c < kClients; ++c)
    {
        int copied = 0;
        for (int i = 0; i < MAX_HUDELEMS && copied < MAX_HUDELEMS_PLAYER; ++i)
        {
            if (g_hudelems[i].ownerNum == c || g_hudelems[i].ownerNum == HUDELEM_OWNER_ALL)
                g_expected[c][copied++] = g_hudelems[i].elem;
        }
    }
    memset(g_clients, 0, sizeof(g_clients));
}

bool ClientsSeeTheirElements()
{
    for (int c = 0; c < kClients; ++c)
    {
        if (memcmp(g_clients[c].ps.hud, g_expected[c], sizeof(g_expected[c])))
            return false;
    }
    return true;
}

void BM_HudCopyFullPool(benchmark::State &state)
{
    FillPool();
    for (auto _ : state)
    {
        for (int c = 0; c < kClients; ++c)
            HudElem_CopyForClient(&g_clients[c], c, HUDELEM_UPDATE_ARCHIVAL_AND_CURRENT);
        benchmark::ClobberMemory();
    }
    if (!ClientsSeeTheirElements())
        state.SkipWithError("a client's hud elements differ from the 31 it should see");
    state.SetItemsProcessed(state.iterations() * kClients * MAX_HUDELEMS_PLAYER);
}

void BM_HudCopyFullPoolPlain(benchmark::State &state)
{
    FillPool();
    for (auto _ : state)
    {
        for (int c = 0; c < kClients; ++c)
            memcpy(g_clients[c].ps.hud, g_expected[c], sizeof(g_expected[c]));
        benchmark::ClobberMemory();
    }
    if (!ClientsSeeTheirElements())
        state.SkipWithError("a client's hud elements differ from the 31 it should see");
    state.SetItemsProcessed(state.iterations() * kClients * MAX_HUDELEMS_PLAYER);
}
}   // namespace

BENCHMARK(BM_HudCopyFullPool);
BENCHMARK(BM_HudCopyFullPoolPlain);
