// Delta-coded snapshots against zlib on the same records, in one run:
//   BM_DeltaWrite / BM_ZlibDeflate: 1,000 frames of a world of 1,022 moving
//     entities of mixed types (numbers 0 .. 1021: 1022 is the world and 1023
//     ends the list) and a player state. Ours: each frame's entity list as
//     the snapshot writes it (index, removal bit, source 1 and the changed
//     fields, MSG_WriteDeltaEntity with flags 0x400 | 0x800 | 1, the index
//     1023 at the end) and the player state, each against the previous
//     frame. zlib: the same frame's raw records (1,022 x 280 + 8,364 bytes)
//     deflated frame by frame (a reset stream, default level). Counters:
//     bytes_out, bytes_per_frame, entity_deltas (written per second).
//     Aim: at most 0.25x zlib's bytes, at most 1.0x its time.
//   BM_DeltaRead / BM_ZlibInflate: the same frames read back, ours against
//     the reader's own previous frame. Counter: entity_deltas (read per
//     second).
// Before timing, each side's results are checked once over all frames: ours
// decoded equal to the world within each field's quantisation, zlib's
// inflated equal byte for byte. A failed check is the case's error.
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/bench_entity_world.h"
#include "core/core.h"
#include "gameshared/bg_records.h"
#include "net/net.h"
#include "tests/net/test_delta_ps_samples.h"
#include "tests/support/test_random.h"

namespace
{
using benchentities::Deflater;
using benchentities::kEntities;
using benchentities::World;

const int kFrames = 1000;
const int kListEnd = 1023;
const int kDeltaFlags = MSG_DELTA_REMOVE_BIT | MSG_DELTA_SOURCE | MSG_SOURCE_DELTA;
const size_t kRawFrameBytes = kEntities * sizeof(EntityState) + sizeof(PlayerState);

// One frame's message: the entity list and the player state, each against
// the previous frame.
void WriteFrame(Msg *msg, uint8_t *buffer, int size, const std::vector<EntityState> &prev, const PlayerState *prevPs,
                const World &w)
{
    MSG_Init(msg, buffer, size);
    msg->lastEntityRef = -1;
    for (int i = 0; i < kEntities; ++i)
        MSG_WriteDeltaEntity(msg, w.time, &prev[(size_t)i], &w.ents[(size_t)i], kDeltaFlags);
    MSG_WriteEntityIndex(msg, kListEnd, 10);
    MSG_WriteDeltaPlayerstate(nullptr, msg, w.time, prevPs, w.ps.get());
}

// Reads one frame into ents and ps (which hold the previous frame); the
// entity deltas read, or -1 when the message did not read soundly.
int ReadFrame(const std::vector<uint8_t> &bytes, int time, std::vector<EntityState> &ents,
              std::vector<EntityState> &scratch, PlayerState *ps, PlayerState *psScratch)
{
    Msg msg;
    memset(&msg, 0, sizeof(msg));
    MSG_InitReadOnly(&msg, const_cast<uint8_t *>(bytes.data()), (int)bytes.size());
    MSG_BeginReading(&msg);
    msg.lastEntityRef = -1;
    int read = 0;
    for (;;)
    {
        const int number = MSG_ReadEntityIndex(&msg, 10);
        if (msg.overflowed)
            return -1;
        if (number == kListEnd)
            break;
        if (number < 0 || number >= kEntities || MSG_ReadEntityDeltaSource(&msg) != MSG_SOURCE_DELTA)
            return -1;
        scratch[(size_t)number] = ents[(size_t)number];
        MSG_ReadDeltaEntity(&msg, time, &scratch[(size_t)number], &ents[(size_t)number], number);
        ++read;
    }
    memcpy(psScratch, ps, sizeof(PlayerState));
    MSG_ReadDeltaPlayerstate(&msg, time, psScratch, ps);
    return msg.overflowed ? -1 : read;
}

// What a decoded frame got wrong against the world (empty when nothing).
std::string FrameMismatch(const World &w, const std::vector<EntityState> &ents, const PlayerState *prevPs,
                          const PlayerState *ps)
{
    for (int i = 0; i < kEntities; ++i)
    {
        const EntityState &want = w.ents[(size_t)i];
        const EntityState &got = ents[(size_t)i];
        if (got.number != want.number || got.eType != want.eType)
            return "entity " + std::to_string(i) + ": number or type";
        int count = 0;
        const NetField *fields = MSG_GetEntityFieldTable(want.eType, &count);
        for (int f = 0; f < count; ++f)
            if (!deltaps::SameUnderCoding(deltaps::Word(&got, fields[f].offset), deltaps::Word(&want, fields[f].offset),
                                          fields[f].bits))
                return "entity " + std::to_string(i) + " " + fields[f].name;
    }
    const std::string wrong = deltaps::Mismatch(prevPs, w.ps.get(), ps);
    return wrong.empty() ? wrong : "player state " + wrong;
}

struct Inflater
{
    z_stream stream = {};
    Inflater() { inflateInit2(&stream, -15); }
    ~Inflater() { inflateEnd(&stream); }
    size_t Run(const std::vector<uint8_t> &in, uint8_t *out, size_t room)
    {
        inflateReset(&stream);
        stream.next_in = const_cast<Bytef *>(in.data());
        stream.avail_in = (uInt)in.size();
        stream.next_out = out;
        stream.avail_out = (uInt)room;
        return inflate(&stream, Z_FINISH) == Z_STREAM_END ? stream.total_out : 0;
    }
};

const int kMessageRoom = 1 << 20;

void Prepare()
{
    static bool done;
    if (done)
        return;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    MSG_InitHuffman();
    const float centre[3] = {0, 0, 0};
    MSG_SetMapCenter(centre);
    done = true;
}

// Every frame's message, written once for the read benchmark.
struct Messages
{
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> times;
};

const Messages &AllMessages()
{
    static Messages all;
    if (!all.frames.empty())
        return all;
    Prepare();
    World w;
    w.Start();
    std::vector<EntityState> prev = w.ents;
    std::unique_ptr<PlayerState> prevPs(new PlayerState(*w.ps));
    std::vector<uint8_t> buffer(kMessageRoom);
    Msg msg;
    for (int f = 0; f < kFrames; ++f)
    {
        prev = w.ents;
        *prevPs = *w.ps;
        w.Step();
        WriteFrame(&msg, buffer.data(), kMessageRoom, prev, prevPs.get(), w);
        all.frames.emplace_back(buffer.begin(), buffer.begin() + msg.curSize);
        all.times.push_back(w.time);
    }
    return all;
}

void BM_DeltaWrite(benchmark::State &state)
{
    Prepare();
    World w;
    std::vector<EntityState> prev(kEntities);
    std::unique_ptr<PlayerState> prevPs(new PlayerState);
    std::vector<uint8_t> buffer(kMessageRoom);
    Msg msg;
    size_t total = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        w.Start();
        total = 0;
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
        {
            state.PauseTiming();
            prev = w.ents;
            *prevPs = *w.ps;
            w.Step();
            state.ResumeTiming();
            WriteFrame(&msg, buffer.data(), kMessageRoom, prev, prevPs.get(), w);
            if (msg.overflowed)
            {
                state.SkipWithError("a frame overflowed its message");
                return;
            }
            total += (size_t)msg.curSize;
        }
    }
    state.counters["bytes_out"] = (double)total;
    state.counters["bytes_per_frame"] = (double)total / kFrames;
    state.counters["entity_deltas"] =
        benchmark::Counter((double)state.iterations() * kFrames * kEntities, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeltaWrite)->Unit(benchmark::kMillisecond);

// The deflated frames, kept from the first pass that makes them (the
// deflate benchmark's, else the inflate benchmark's own).
std::vector<std::vector<uint8_t>> g_packed;

void BM_ZlibDeflate(benchmark::State &state)
{
    Prepare();
    World w;
    std::vector<uint8_t> raw(kRawFrameBytes), out(kRawFrameBytes + 4096);
    Deflater deflater;
    size_t total = 0;
    const bool keep = g_packed.empty();
    for (auto _ : state)
    {
        state.PauseTiming();
        w.Start();
        total = 0;
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
        {
            state.PauseTiming();
            w.Step();
            w.Raw(raw.data());
            state.ResumeTiming();
            const size_t n = deflater.Run(raw.data(), raw.size(), out.data(), out.size());
            if (!n)
            {
                state.SkipWithError("deflate did not finish a frame");
                return;
            }
            total += n;
            if (keep && g_packed.size() < (size_t)kFrames)
            {
                state.PauseTiming();
                g_packed.emplace_back(out.begin(), out.begin() + (long)n);
                state.ResumeTiming();
            }
        }
    }
    state.counters["bytes_out"] = (double)total;
    state.counters["bytes_per_frame"] = (double)total / kFrames;
    state.counters["entity_deltas"] =
        benchmark::Counter((double)state.iterations() * kFrames * kEntities, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZlibDeflate)->Unit(benchmark::kMillisecond);

void BM_DeltaRead(benchmark::State &state)
{
    const Messages &all = AllMessages();
    World w;
    w.Start();
    std::vector<EntityState> ents = w.ents, scratch(kEntities);
    std::unique_ptr<PlayerState> ps(new PlayerState(*w.ps)), psScratch(new PlayerState);
    std::unique_ptr<PlayerState> prevPs(new PlayerState);
    // The check: every frame decoded against the reader's own last frame.
    for (int f = 0; f < kFrames; ++f)
    {
        *prevPs = *ps;
        w.Step();
        if (ReadFrame(all.frames[(size_t)f], all.times[(size_t)f], ents, scratch, ps.get(), psScratch.get()) < 0)
        {
            state.SkipWithError(("frame " + std::to_string(f) + " did not read soundly").c_str());
            return;
        }
        const std::string wrong = FrameMismatch(w, ents, prevPs.get(), ps.get());
        if (!wrong.empty())
        {
            state.SkipWithError(("frame " + std::to_string(f) + ": " + wrong).c_str());
            return;
        }
    }
    World start;
    start.Start();
    int64_t read = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ents = start.ents;
        *ps = *start.ps;
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f)
            read += ReadFrame(all.frames[(size_t)f], all.times[(size_t)f], ents, scratch, ps.get(), psScratch.get());
    }
    state.counters["entity_deltas"] = benchmark::Counter((double)read, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeltaRead)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State &state)
{
    Prepare();
    World w;
    w.Start();
    std::vector<uint8_t> raw(kRawFrameBytes), out(kRawFrameBytes + 4096), back(kRawFrameBytes);
    Deflater deflater;
    Inflater inflater;
    const bool make = g_packed.size() != (size_t)kFrames;
    if (make)
        g_packed.clear();
    const std::vector<std::vector<uint8_t>> &packed = g_packed;
    // The check: every frame inflates to its raw records.
    for (int f = 0; f < kFrames; ++f)
    {
        w.Step();
        w.Raw(raw.data());
        if (make)
            g_packed.emplace_back(out.begin(),
                                  out.begin() + (long)deflater.Run(raw.data(), raw.size(), out.data(), out.size()));
        if (inflater.Run(packed[(size_t)f], back.data(), back.size()) != raw.size() || back != raw)
        {
            state.SkipWithError(("frame " + std::to_string(f) + " did not inflate to its records").c_str());
            return;
        }
    }
    for (auto _ : state)
    {
        for (const std::vector<uint8_t> &p : packed)
            benchmark::DoNotOptimize(inflater.Run(p, back.data(), back.size()));
    }
    state.counters["entity_deltas"] =
        benchmark::Counter((double)state.iterations() * kFrames * kEntities, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
}   // namespace
