// The game state of a saved game against the file system, both ways.
//
// The level: the archive tests' level (tests/support/game_state_level.h: two
// actors fighting over a path graph with claims, bad places, a corpse, a
// destructible, an attractor, a turret, a tag link, a hud element) filled
// out to a full one: 32 actors, each with a path of 16 points; all 256 bad
// places; all 512 destructibles, each on an entity of its own; and every
// entity slot below the world entity in use (1,022).
//
// BM_SaveVsFileWrite: the game state written into a memory file through
// G_WriteGame against writing the same bytes to a file of the same size
// (open, write, close). BM_LoadVsFileRead: the image loaded back through
// G_SetSavedGameSource and G_LoadGame against reading the file back (open,
// read, close). "ratio" is ours over the file's time, median of the rounds
// (aim: at most 3, "aim met" / "NOT MET" in the label); "ours_ms" and
// "file_ms" are each side's median time. Both sides are
// checked: a load must end whole and save again to the same bytes, the file
// must read back equal.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include "bench/bench_engine_start.h"
#include "bench/bench_stats.h"
#include "tests/support/game_state_level.h"

namespace
{
using namespace gamestatelevel;

const double kRatioAim = 3.0;
const int kPathPoints = 16;
const int kFirstExtraActorEnt = 100;   // actors 2..31
const int kFirstDestructibleEnt = 200; // the other 511 destructibles
const char kPeerFile[] = "bench_saves_peer.bin";

// Actors, bad places and destructibles to the pools' limits, the rest of
// the entity slots in use.
void FillLevel()
{
    for (int slot = 2; slot < AI_MAX_ACTORS; ++slot)
    {
        const int team = (slot & 1) ? SENTIENT_TEAM_ALLIES : SENTIENT_TEAM_AXIS;
        BuildActor(slot, kFirstExtraActorEnt + slot, team, Vec3{slot * 32.0f, 200.0f, 0.0f});
        Actor *actor = &g_actors[slot];
        for (int i = 0; i < kPathPoints; ++i)
        {
            actor->path.points[i].position = Vec3{i * 50.0f, 200.0f + slot, 0.0f};
            actor->path.points[i].node = i % NODES;
        }
        actor->path.pointCount = kPathPoints;
        EntHandle_SetEnt(&g_sentients[slot].enemy, &g_entities[slot & 1 ? AXIS_ENT : ALLY_ENT]);
    }
    char name[32];
    for (int i = 2; i < BADPLACE_MAX; ++i)   // the level has two
    {
        snprintf(name, sizeof(name), "place%d", i);
        const BadPlaceArc arc{Vec3{i * 16.0f, -300.0f, 0}, 48, 64, 0, 360};
        Badplace_AddCylinder(&arc, Str(name), 0, 1 << (i & 1 ? SENTIENT_TEAM_ALLIES : SENTIENT_TEAM_AXIS));
    }
    int ent = kFirstDestructibleEnt;
    for (int r = 0; r < DESTRUCTIBLE_POOL_SIZE; ++r)
    {
        Destructible &record = g_serverDestructibles.records[r];
        if (record.entityNum != ENTITYNUM_NONE)
            continue;
        GameEntity *piece = Use(ent, "script_model");
        record.entityNum = ent++;
        record.pieceHealth[0] = 10 + r % 90;
        piece->destructible = &record;
    }
    g_serverDestructibles.inUseCount = DESTRUCTIBLE_POOL_SIZE;
    for (int num = 0; num < ENTITYNUM_WORLD; ++num)
        if (!g_entities[num].inUse)
            Use(num, "script_origin")->currentOrigin = Vec3{(float)num, 0, 0};
}

// The game state saved into the buffer; its size, or -1 for an overflow.
std::vector<uint8_t> g_buffer(16 << 20);
int SaveInto(std::vector<uint8_t> *buffer)
{
    static MemoryFile file;
    MemFile_InitForWriting(&file, buffer->data(), (int)buffer->size(), false, MEMFILE_PLAIN);
    G_WriteGame(&file);
    return file.hasError ? -1 : file.pos;
}

bool WritePeer(const std::vector<uint8_t> &image)
{
    FILE *fp = fopen(kPeerFile, "wb");
    if (!fp)
        return false;
    const bool whole = fwrite(image.data(), 1, image.size(), fp) == image.size();
    return fclose(fp) == 0 && whole;
}

bool ReadPeer(std::vector<uint8_t> *out)
{
    FILE *fp = fopen(kPeerFile, "rb");
    if (!fp)
        return false;
    const bool whole = fread(out->data(), 1, out->size(), fp) == out->size();
    fclose(fp);
    return whole;
}

// The image of the full level, saved once.
std::vector<uint8_t> SaveLevel()
{
    benchstart::StartCoreOnce(32 << 20);
    StartBareLevel();
    BuildLevel();
    FillLevel();
    const int size = SaveInto(&g_buffer);
    return size > 0 ? std::vector<uint8_t>(g_buffer.begin(), g_buffer.begin() + size) : std::vector<uint8_t>();
}
const std::vector<uint8_t> &LevelImage()
{
    static const std::vector<uint8_t> image = SaveLevel();
    return image;
}

// Rounds of the race, ours against the file's; the median ratio in the
// label.
template <class Ours, class Peer>
void Race(benchmark::State &state, const std::vector<uint8_t> &image, Ours &&ours, Peer &&peer)
{
    std::vector<double> ratios, oursTimes, peerTimes;
    int round = 0;
    for (auto _ : state)
    {
        double oursSeconds = 0.0, peerSeconds = 0.0;
        BenchTimePairedRound(round++, ours, peer, &oursSeconds, &peerSeconds);
        ratios.push_back(oursSeconds / peerSeconds);
        oursTimes.push_back(oursSeconds);
        peerTimes.push_back(peerSeconds);
    }
    const double ratio = BenchMedian(ratios);
    state.counters["ratio"] = ratio;
    // Each side's median on its own: the file's time moves with the machine.
    state.counters["ours_ms"] = BenchMedian(oursTimes) * 1e3;
    state.counters["file_ms"] = BenchMedian(peerTimes) * 1e3;
    state.counters["image_kb"] = (double)image.size() / 1024.0;
    BenchLabelAim(state, "ratio", ratio, kRatioAim, true);
}

// The last save of the buffer (size bytes) is the image.
bool SavedAsImage(int size, const std::vector<uint8_t> &image)
{
    return size == (int)image.size() && memcmp(g_buffer.data(), image.data(), image.size()) == 0;
}

void BM_SaveVsFileWrite(benchmark::State &state)
{
    const std::vector<uint8_t> &image = LevelImage();
    if (image.empty())
    {
        state.SkipWithError("the level did not save");
        return;
    }
    int size = 0;
    bool written = true;
    Race(
        state, image, [&] { size = SaveInto(&g_buffer); }, [&] { written = WritePeer(image) && written; });
    std::vector<uint8_t> back(image.size());
    if (!SavedAsImage(size, image))
        state.SkipWithError("the level saved to other bytes");
    else if (!written || !ReadPeer(&back) || back != image)
        state.SkipWithError("the file did not read back equal");
}
BENCHMARK(BM_SaveVsFileWrite)->Unit(benchmark::kMillisecond);

void BM_LoadVsFileRead(benchmark::State &state)
{
    const std::vector<uint8_t> &image = LevelImage();
    if (image.empty() || !WritePeer(image))
    {
        state.SkipWithError("the level did not save");
        return;
    }
    std::vector<uint8_t> back(image.size());
    int failedLoads = 0;
    bool read = true;
    Race(
        state, image, [&] { failedLoads += LoadImage(image).code != -1; },
        [&] { read = ReadPeer(&back) && read; });
    if (failedLoads)
        state.SkipWithError("a load of the level did not end whole");
    else if (!SavedAsImage(SaveInto(&g_buffer), image))
        state.SkipWithError("the loaded level saved to other bytes");
    else if (!read || back != image)
        state.SkipWithError("the file did not read back equal");
}
BENCHMARK(BM_LoadVsFileRead)->Unit(benchmark::kMillisecond);
}   // namespace
