// The server frame's own work around a null game frame: four clients (the
// loopback one and three remote), pings over their snapshot frames, the
// pre-game step, the time-outs and the frame statistics. The counter
// "of_50ms_frame" is the cost of one frame as a share of the 50 ms frame
// length at the default "sv_fps".
#pragma once

#include <benchmark/benchmark.h>

#include <string.h>

#include <chrono>

#include "core/core.h"
#include "server/sv_local.h"

namespace benchserverframe
{
inline void NoInit(int, bool, const char *, bool, bool, SaveGame **out)
{
    if (out)
        *out = nullptr;
}
inline void NoFrame(int) {}
inline void NoShutdown(bool) {}

inline void InitServerOnce()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Com_InitParse();
    if (!Dvar_IsInitialized())
        Dvar_Init();
    Cbuf_Init();
    Cmd_Init();
    Com_InitDvars();
    SV_Init();
}

inline void BM_ServerFrameWork(benchmark::State &state)
{
    InitServerOnce();
    static const SvGameModuleCalls nullGame = {NoInit, NoFrame, NoShutdown, [] {}};
    static GameEntity players[SV_MAX_CLIENTS];
    SV_SetGameModuleCalls(&nullGame);
    SV_Startup();
    sv.state = SS_GAME;
    sv.timeResidual = 0;
    svs.time = 1000;
    svs.levelStartSave = SV_LEVEL_SAVE_DONE;
    for (int i = 0; i < SV_MAX_CLIENTS; ++i)
    {
        ServerClient *cl = &svs.clients[i];
        cl->state = SV_CS_ACTIVE;
        cl->netchan.remoteAddress.type = i == 0 ? NA_LOOPBACK : NA_IP;
        cl->gentity = &players[i];
        players[i].health = 100;
        for (int f = 0; f < SV_SNAPSHOT_FRAME_COUNT; ++f)
        {
            cl->frames[f].messageSent = f * 50;
            cl->frames[f].messageAcked = f * 50 + 40 + i;
        }
    }
    dvar_modifiedFlags = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        for (ServerClient &cl : svs.clients)
            cl.lastPacketTime = svs.time;
        SV_Frame(50);
        if (svs.time > 0x60000000)
            svs.time = 1000;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    benchmark::DoNotOptimize(svs.clients[1].ping);
    // Wall-clock time per frame over the 50 ms frame.
    if (state.iterations() > 0)
        state.counters["of_50ms_frame"] = seconds / (double)state.iterations() / 0.05;
    memset(svs.clients, 0, sizeof(svs.clients));
    SV_Shutdown("EXE_SERVERQUIT");
    SV_SetGameModuleCalls(nullptr);
}
}   // namespace benchserverframe

inline void RegisterServerFrameBench()
{
    benchmark::RegisterBenchmark("BM_ServerFrameWork", benchserverframe::BM_ServerFrameWork);
}
