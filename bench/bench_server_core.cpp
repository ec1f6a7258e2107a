// The server's own costs around the game: config-string changes with the
// commands they queue for four clients, side by side with interning the same
// texts alone (the least a change must do).
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "script/script.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "tests/support/test_scr_strings.h"

// The frame's own work for four clients around a null game frame.
#include "bench/bench_server_frame.h"

namespace
{
const int kChanges = 1000;
const int kFirstIndex = 20;
const int kAckEvery = 32;   // the clients acknowledge a snapshot's worth of commands

std::vector<std::string> g_texts[2];

void EnsureServer()
{
    static bool ready;
    if (ready)
        return;
    ready = true;
    if (!Dvar_IsInitialized())
        Dvar_Init();
    testscr::InitStrings(SCRIPTINSTANCE_SERVER);
    SV_ClearServer();
    SV_ResetConfigstrings();
    sv.state = SS_GAME;
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        ServerClient *cl = SV_ClientSlot(i);
        cl->state = SV_CS_ACTIVE;
        cl->netchan.remoteAddress.type = NA_LOOPBACK;
    }
    for (int set = 0; set < 2; ++set)
    {
        for (int i = 0; i < kChanges; ++i)
        {
            char text[64];
            snprintf(text, sizeof(text), "models/set%d/prop_%04d", set, i);
            g_texts[set].push_back(text);
        }
    }
}

void AcknowledgeAll()
{
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        SvReliableRing &ring = SV_ClientSlot(i)->reliable;
        ring.sent = ring.sequence;
        ring.acknowledge = ring.sequence;
    }
}

double TimeConfigstrings(int set)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kChanges; ++i)
    {
        SV_SetConfigstring(kFirstIndex + i, g_texts[set][(size_t)i].c_str());
        if (i % kAckEvery == kAckEvery - 1)
            AcknowledgeAll();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    AcknowledgeAll();
    return seconds;
}

// The same texts interned in their place, the old ones released.
double TimeInterning(int set, std::vector<ScrStringId> &held)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kChanges; ++i)
    {
        const std::string &text = g_texts[set][(size_t)i];
        const ScrStringId id = Scr_InternStringOfLength(SCRIPTINSTANCE_SERVER, text.c_str(), 0, (int)text.size() + 1);
        if (held[(size_t)i])
            Scr_ReleaseString(held[(size_t)i], SCRIPTINSTANCE_SERVER);
        held[(size_t)i] = id;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Median over the rounds of interning's time over the changes' time: the
// share of a change that interning is (aim: at least 0.3).
void BM_ConfigstringChangesVsInterning(benchmark::State &state)
{
    EnsureServer();
    std::vector<ScrStringId> held((size_t)kChanges, 0);
    std::vector<double> changes, interning, ratio;
    int round = 0;
    for (auto _ : state)
    {
        const int set = round & 1;
        double t[2];
        if (round & 2)
        {
            t[1] = TimeInterning(set, held);
            t[0] = TimeConfigstrings(set);
        }
        else
        {
            t[0] = TimeConfigstrings(set);
            t[1] = TimeInterning(set, held);
        }
        ++round;
        changes.push_back(t[0] * 1e6);
        interning.push_back(t[1] * 1e6);
        ratio.push_back(t[1] / t[0]);
    }
    for (ScrStringId id : held)
    {
        if (id)
            Scr_ReleaseString(id, SCRIPTINSTANCE_SERVER);
    }
    char text[64];
    SV_GetConfigstring(kFirstIndex + kChanges - 1, text, (int)sizeof(text));
    if (strcmp(text, g_texts[(round - 1) & 1][(size_t)kChanges - 1].c_str()))
        state.SkipWithError("the last config string does not hold its text");
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        if (SV_ClientSlot(i)->pendingDropReason[0])
            state.SkipWithError("a client's ring overflowed");
    }
    state.counters["changes_us"] = BenchMedian(changes);
    state.counters["interning_us"] = BenchMedian(interning);
    state.counters["interning_over_changes"] = BenchMedian(ratio);
}
BENCHMARK(BM_ConfigstringChangesVsInterning)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
} // namespace

// Last: the frame case shuts the server down when it is done.
namespace
{
const bool frameRegistered = (RegisterServerFrameBench(), true);
}   // namespace
