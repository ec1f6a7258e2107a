// The server's snapshots against zlib on the same records, in one run:
//   BM_SnapshotSend / BM_SnapshotZlib: 1,000 server frames of four active
//     clients on the local network (a message every frame unless fragments
//     of the last one are still going out, one a pass) in a world of 1,022
//     moving entities of mixed types (bench/bench_entity_world.h; entities
//     0 to 3 are the clients' players), the game's linking and the clients'
//     side untimed: each client acknowledges every message and every
//     fragment at once. Ours: `SV_SendClientSnapshots`, each snapshot
//     delta-coded against the message the client acknowledged, compressed
//     and handed to its channel; the counter of_50ms_frame is one frame's
//     cost over the 50 ms frame (aim: at most 0.1). zlib: each snapshot's
//     raw records (its player state, entity states and client states, as
//     the server's frame holds them) deflated on its own (a reset stream,
//     default level), timed alone. Counters: snapshots (per client),
//     bytes_per_snapshot (ours: the sent size with the four raw bytes) and
//     entities_per_snapshot; the zlib case also gives ratio_to_zlib, ours
//     over its bytes (aim: at most 0.3x).
#include <benchmark/benchmark.h>

#include <winsock2.h>

#include <string.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_engine_start.h"
#include "bench/bench_entity_world.h"
#include "bench/bench_sample_world.h"
#include "bench/bench_server_frame.h"
#include "core/core.h"
#include "game/g_records.h"
#include "net/net.h"
#include "net/net_sockets.h"
#include "script/script.h"
#include "server/sv_client_local.h"
#include "server/sv_local.h"
#include "server/sv_snapshot_local.h"

namespace
{
using benchentities::kEntities;
using benchentities::World;

const int kFrames = 1000;
const int kClients = SV_MAX_CLIENTS;
const float kHalfWorld = 20000;

GameEntity g_entities[kEntities];
GameClient g_gameClients[kClients];
std::vector<uint8_t> g_mapFile;

void NoInit(int, bool, const char *, bool, bool, SaveGame **out)
{
    if (out)
        *out = nullptr;
}
void NoFrame(int) {}
void NoShutdown(bool) {}

int CountSend(SOCKET, const char *, int length, const sockaddr *, int)
{
    return length;
}

void StartServerOnce()
{
    static bool started;
    if (started)
        return;
    started = true;
    benchserverframe::InitServerOnce();
    Sys_SetConsoleCapture(benchstart::DiscardConsole);
    Dvar_SetBool(useFastFile, false);
    Com_InitHunkMemoryOfSize(16 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    benchworld::LoadSampleWorld(kHalfWorld, &g_mapFile);
    SV_ClearWorld();
    MSG_InitHuffman();
    NetSocketCalls calls = NET_SystemSocketCalls();
    calls.sendTo = CountSend;
    NET_SetSocketCalls(&calls);
}

// The world's states into the game's entities, linked where they stand.
void CopyWorld(const World &w)
{
    for (int i = 0; i < kEntities; ++i)
    {
        GameEntity &e = g_entities[i];
        e.s = w.ents[(size_t)i];
        e.currentOrigin = {e.s.lerp.pos.trBase[0], e.s.lerp.pos.trBase[1], e.s.lerp.pos.trBase[2]};
        SV_LinkEntity(&e);
    }
    for (int c = 0; c < kClients; ++c)
    {
        PlayerState &ps = g_gameClients[c].ps;
        const int commandTime = w.ps->commandTime;
        ps = *w.ps;
        ps.clientNum = c;
        ps.commandTime = commandTime;
        ps.origin[0] += 160.0f * (float)c;
        for (int k = 0; k < 3; ++k)
            g_entities[c].s.lerp.pos.trBase[k] = ps.origin[k];
        g_entities[c].s.eType = ET_PLAYER;
        g_entities[c].s.clientNum = c;
    }
}

// A fresh level: the world at its start, four clients in it, nothing sent.
void StartLevel(World *w)
{
    StartServerOnce();
    static const SvGameModuleCalls nullGame = {NoInit, NoFrame, NoShutdown, [] {}};
    SV_SetGameModuleCalls(&nullGame);
    if (!svs.initialized)
        SV_Startup();
    // The rings start empty, as at a map spawn.
    memset(svs.snapshotEntities.written, 0, sizeof(svs.snapshotEntities.written));
    memset(svs.snapshotClients.written, 0, sizeof(svs.snapshotClients.written));
    memset(svs.snapshotActors.written, 0, sizeof(svs.snapshotActors.written));
    memset(svs.snapshotAnimCommands.written, 0, sizeof(svs.snapshotAnimCommands.written));
    memset(svs.snapshotRings, 0, sizeof(svs.snapshotRings));
    sv.state = SS_GAME;
    svs.time = 100000;
    memset(g_entities, 0, sizeof(g_entities));
    memset(g_gameClients, 0, sizeof(g_gameClients));
    SV_SetGameEntityPools(g_entities, kEntities, (int)sizeof(GameEntity), g_gameClients, (int)sizeof(GameClient),
                          nullptr, 0, nullptr, 0);
    w->Start();
    for (EntityState &e : w->ents)
        e.lerp.pos.trBase[2] = (float)((int)e.lerp.pos.trBase[2] % 400);   // inside the box's height
    for (int i = 0; i < kEntities; ++i)
    {
        g_entities[i].mins = {-16, -16, 0};
        g_entities[i].maxs = {16, 16, 72};
        g_entities[i].contents = 1;
    }
    CopyWorld(*w);
    for (int c = 0; c < kClients; ++c)
    {
        ServerClient *cl = &svs.clients[c];
        NetAdr adr = {};
        adr.type = NA_IP;
        adr.ip[0] = 192;
        adr.ip[1] = 168;
        adr.ip[2] = 1;
        adr.ip[3] = (uint8_t)(20 + c);
        adr.port = (uint16_t)BigShort(28960);
        adr.routerSlot = NET_ROUTER_SLOT_SOCKET;
        SV_TakeSlot(cl, adr, 0x100 + c, "\\name\\bench\\rate\\25000\\snaps\\20");
        SV_UserinfoChanged(cl);
        cl->state = SV_CS_ACTIVE;
        cl->reportedConnectionState = 10;   // in the game
        cl->gentity = &g_entities[c];
        cl->nextSnapshotTime = svs.time;
    }
}

// The clients and the entities go; the server and its map stay for the
// next case.
void StopLevel()
{
    for (GameEntity &e : g_entities)
    {
        if (e.linked)
            SV_UnlinkEntity(&e);
    }
    SV_FreeAllClients();
    SV_ClearClientSlots();
}

// The next frame: the world moves, the game links it, the clients have
// acknowledged the last whole message each.
void NextFrame(World *w)
{
    w->Step();
    svs.time += benchentities::kFrameMsec;
    CopyWorld(*w);
    for (int c = 0; c < kClients; ++c)
    {
        ServerClient *cl = &svs.clients[c];
        const int last = cl->netchan.outgoingSequence - 1;
        if (last < 1)
            continue;
        cl->deltaMessage = last;
        cl->messageAcknowledge = last;
        SV_SnapshotFrame(cl, last)->messageAcked = svs.time;
    }
}

// After a pass: every fragment that went out is acknowledged, as a client
// on the local network does before the next pass.
void AcknowledgeFragments()
{
    for (int c = 0; c < kClients; ++c)
    {
        NetChan &chan = svs.clients[c].netchan;
        if (!chan.unsentFragments)
            continue;
        for (int i = 0; i < NETCHAN_MAX_FRAGMENTS; ++i)
        {
            if (chan.fragmentSendCount[i])
                chan.fragmentMask[i >> 5] |= 1u << (i & 31);
        }
    }
}

// The snapshot a pass wrote for a client, or null when it wrote none (the
// client was still taking the last one's fragments).
const ClientSnapshotFrame *NewSnapshot(int c, int *lastSequence)
{
    ServerClient *cl = &svs.clients[c];
    const int sequence = cl->netchan.outgoingSequence - (cl->netchan.unsentFragments ? 0 : 1);
    const ClientSnapshotFrame *frame = SV_SnapshotFrame(cl, sequence);
    if (sequence == *lastSequence || frame->serverTime != svs.time)
        return nullptr;
    *lastSequence = sequence;
    return frame;
}

// The raw records of a client's frame: its player state, its entity and
// client states out of the slot's rings.
size_t RawRecords(int c, const ClientSnapshotFrame *frame, uint8_t *out)
{
    const SvSnapshotRings &rings = svs.snapshotRings[c];
    size_t at = 0;
    memcpy(out, &frame->ps, sizeof(PlayerState));
    at += sizeof(PlayerState);
    for (int k = 0; k < frame->numEntities; ++k, at += sizeof(EntityState))
        memcpy(out + at, &rings.entities[(frame->firstEntity + k) % SV_SNAPSHOT_ENTITIES], sizeof(EntityState));
    for (int k = 0; k < frame->numClients; ++k, at += sizeof(ClientState))
        memcpy(out + at, &rings.clients[(frame->firstClient + k) % SV_SNAPSHOT_CLIENTS], sizeof(ClientState));
    return at;
}

struct Totals
{
    double bytes = 0;
    double zlibBytes = 0;
    double entities = 0;
    double snapshots = 0;
    int lastSequence[kClients] = {};
    void Add(const ClientSnapshotFrame *frame)
    {
        bytes += frame->messageSize;
        entities += frame->numEntities;
        ++snapshots;
    }
    // The counters of a run that sent the world now and then (every client a
    // snapshot at least every tenth frame, most of the world in each), with
    // the case's bytes per snapshot; false, with the case's error, for any
    // other run.
    bool Report(benchmark::State &state, double caseBytes) const
    {
        if (snapshots < (double)kFrames * kClients / 10 || entities < snapshots * kEntities / 2)
        {
            state.SkipWithError("the clients did not get snapshots of the world");
            return false;
        }
        state.counters["snapshots"] = snapshots / kClients;
        state.counters["bytes_per_snapshot"] = caseBytes / snapshots;
        state.counters["entities_per_snapshot"] = entities / snapshots;
        return true;
    }
};

void BM_SnapshotSend(benchmark::State &state)
{
    Totals totals;
    double seconds = 0;
    std::unique_ptr<World> w(new World);
    for (auto _ : state)
    {
        state.PauseTiming();
        StartLevel(w.get());
        totals = Totals();
        seconds = 0;
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
        {
            state.PauseTiming();
            NextFrame(w.get());
            state.ResumeTiming();
            const auto begin = std::chrono::steady_clock::now();
            SV_SendClientSnapshots();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            state.PauseTiming();
            for (int c = 0; c < kClients; ++c)
            {
                if (const ClientSnapshotFrame *frame = NewSnapshot(c, &totals.lastSequence[c]))
                    totals.Add(frame);
            }
            AcknowledgeFragments();
            state.ResumeTiming();
        }
        state.PauseTiming();
        StopLevel();
        state.ResumeTiming();
    }
    if (totals.Report(state, totals.bytes))
        state.counters["of_50ms_frame"] = seconds / kFrames / 0.05;
}
BENCHMARK(BM_SnapshotSend)->Unit(benchmark::kMillisecond);

void BM_SnapshotZlib(benchmark::State &state)
{
    Totals totals;
    std::unique_ptr<World> w(new World);
    const size_t room = sizeof(PlayerState) + SV_SNAPSHOT_MAX_LIST * sizeof(EntityState) +
                        SV_MAX_CLIENTS * sizeof(ClientState);
    std::vector<uint8_t> raw(room), out(room + 4096);
    benchentities::Deflater deflater;
    for (auto _ : state)
    {
        state.PauseTiming();
        StartLevel(w.get());
        totals = Totals();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
        {
            state.PauseTiming();
            NextFrame(w.get());
            SV_SendClientSnapshots();
            state.ResumeTiming();
            for (int c = 0; c < kClients; ++c)
            {
                state.PauseTiming();
                const ClientSnapshotFrame *frame = NewSnapshot(c, &totals.lastSequence[c]);
                if (!frame)
                {
                    state.ResumeTiming();
                    continue;
                }
                const size_t size = RawRecords(c, frame, raw.data());
                totals.Add(frame);
                state.ResumeTiming();
                const size_t packed = deflater.Run(raw.data(), size, out.data(), out.size());
                if (!packed)
                {
                    state.SkipWithError("deflate did not finish a snapshot");
                    return;
                }
                totals.zlibBytes += (double)packed;
            }
            state.PauseTiming();
            AcknowledgeFragments();
            state.ResumeTiming();
        }
        state.PauseTiming();
        StopLevel();
        state.ResumeTiming();
    }
    if (totals.Report(state, totals.zlibBytes))
        state.counters["ratio_to_zlib"] = totals.bytes / totals.zlibBytes;
}
BENCHMARK(BM_SnapshotZlib)->Unit(benchmark::kMillisecond);
}   // namespace
