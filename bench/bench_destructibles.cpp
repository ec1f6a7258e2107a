// Destructibles: one blast over 512 destructibles of 32 pieces against the
// per-piece lookups and damage calls it makes, done alone (aim: at most
// 1.5x); and a definition file read and parsed against a plain split of its
// info string into pairs (aim: at least 0.3x the split's speed).
#include <benchmark/benchmark.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench/bench_info_split.h"
#include "bench/fuzz/fuzz_file_system.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/weapon/g_combat.h"
#include "script/script.h"
#include "tests/support/destructible_file_damage.h"
#include "tests/support/test_files.h"

namespace
{
// The blast cases share one static field and the parse cases share definition files on disk.
// Whichever case runs first builds them, so any case can run alone or in any order.
const int kCount = DESTRUCTIBLE_POOL_SIZE;
const int kPieces = DESTRUCTIBLE_MAX_PIECES;
const double kBlastAim = 1.5;
// A ratio of speeds: if the split takes 30 microseconds, the load may take up to 100.
const double kParseAim = 0.3;

// The definition points into pieces, and entities and records point at each other, so a Field must
// not be copied and its vectors must not grow once built.
struct Field
{
    DestructiblePiece pieces[kPieces];
    DestructibleDef def;
    std::vector<GameEntity> ents;
    std::vector<Destructible> records;
};

Field &TheField()
{
    static Field f;
    static bool built;
    if (built)
        return f;
    built = true;
    // Only the address of this byte is used, as a non-null model pointer; there is no XModel
    // behind it to read.
    static char model;
    memset(f.pieces, 0, sizeof(f.pieces));
    for (DestructiblePiece &p : f.pieces)
    {
        // One state and health no blast wears through: the pieces never change state.
        p.maxHealth = 30000;
        p.states[0].model = (XModel *)(void *)&model;
        p.explosiveDamageScale = 1.0f;
        p.damageEntity = 0.5f;
        p.parentPiece = 0xFF;
    }
    f.def = {"bench", nullptr, kPieces, f.pieces, 0};
    // Both vectors get their full size before the loop takes addresses of their elements.
    f.ents.resize(kCount);
    f.records.resize(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        memset(&f.ents[i], 0, sizeof(GameEntity));
        memset(&f.records[i], 0, sizeof(Destructible));
        f.records[i].def = &f.def;
        f.records[i].entityNum = i;
        // The record is all this call is given, so its definition is set first.
        G_DestructibleSetUpPieces(&f.records[i]);
        f.ents[i].s.number = i;
        f.ents[i].destructible = &f.records[i];
        // Rows of 32, 16 units apart: entity 37 stands at (80, 16).
        f.ents[i].currentOrigin = {(float)(i % 32) * 16.0f, (float)(i / 32) * 16.0f, 0.0f};
    }
    return f;
}

// Puts back the health the last blast took, so damage never adds up over iterations. Both blast
// cases call it inside the timed loop and pay the same for it.
void Refill(Field &f)
{
    for (Destructible &r : f.records)
        for (int p = 0; p < kPieces; ++p)
            r.pieceHealth[p] = 30000;
}

const float kCentre[3] = {256.0f, 128.0f, 0.0f};

void BM_BlastOver512Destructibles(benchmark::State &state)
{
    Field &f = TheField();
    for (auto _ : state)
    {
        Refill(f);
        float total = 0.0f;
        // The centre lies inside the grid and the farthest corner is about 286 units away, so
        // every entity is within the 1024 radius.
        for (GameEntity &ent : f.ents)
            total += G_DestructibleRadiusDamage(&ent, kCentre, 100.0f, 10.0f, 1024.0f, MOD_GRENADE_SPLASH, nullptr);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCount * kPieces);
}
BENCHMARK(BM_BlastOver512Destructibles)->Unit(benchmark::kMicrosecond);

// What the blast does per piece, alone: the piece's point, its distance and
// the damage call.
void BM_BlastLookupsAndDamageAlone(benchmark::State &state)
{
    Field &f = TheField();
    // A fixed direction needs no division by the distance, which is zero for entity 272, standing
    // exactly at the centre.
    const float dir[3] = {0.0f, 0.0f, 1.0f};
    for (auto _ : state)
    {
        Refill(f);
        float total = 0.0f;
        for (GameEntity &ent : f.ents)
        {
            for (int p = 0; p < kPieces; ++p)
            {
                const Vec3 at = ent.currentOrigin;
                const float dx = at.x - kCentre[0], dy = at.y - kCentre[1], dz = at.z - kCentre[2];
                const float d = sqrtf(dx * dx + dy * dy + dz * dz);
                // The same 100, 10 and 1024 as in the blast case; change them together. Entity 0
                // is about 286.2 away, giving about 74.8, which the call receives as 74.
                const float damage = 10.0f + (1.0f - d / 1024.0f) * 90.0f;
                const float point[3] = {at.x, at.y, at.z};
                G_DestructiblePieceDamage(&ent, p, (int)damage, point, dir, MOD_GRENADE_SPLASH, true, nullptr);
                total += damage;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["aim"] = kBlastAim;
    state.SetItemsProcessed(state.iterations() * kCount * kPieces);
}
BENCHMARK(BM_BlastLookupsAndDamageAlone)->Unit(benchmark::kMicrosecond);

bool StartFiles()
{
    // 0 is not tried, -1 failed, 1 ready. It is set to -1 before the work, so after an early
    // return later calls report failure without initialising anything twice.
    static int started;
    if (started)
        return started > 0;
    started = -1;
    fuzzfs::StartQuietFileReader("bench_destructibles", {"destructibledef", "destructiblepiece"});
    Com_InitHunkMemoryOfSize(16 << 20);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
    const std::string shared = fuzzfs::Root() + "\\base\\main_shared\\";
    ddw::Pairs pairs;
    for (int p = 0; p < kPieces; ++p)
    {
        const std::string n = std::to_string(p);
        pairs.push_back({"piece" + n, "bench_piece"});
        pairs.push_back({"piece" + n + "Health", "100"});
        pairs.push_back({"parentDamage" + n, "25"});
        pairs.push_back({"explosiveDamageScale" + n, "1.5"});
    }
    std::string def, piece, error;
    // The checks stop at the first failure, so nothing reaches the disk unless both texts were
    // made.
    if (!ddw::WriteFile(ddw::KIND_DEF, pairs, &def, &error) ||
        !ddw::WriteFile(ddw::KIND_PIECE, {{"model", "bench_model"}, {"breakHealthD1", "50"}}, &piece, &error) ||
        !testfiles::WriteWholeFile(shared + "destructibledef\\bench", def) ||
        !testfiles::WriteWholeFile(shared + "destructiblepiece\\bench_piece", piece))
        return false;
    started = 1;
    return true;
}

void BM_DefinitionFileParsed(benchmark::State &state)
{
    if (!StartFiles())
    {
        state.SkipWithError("the definition files could not be written");
        return;
    }
    // Taken after the set-up, so resetting to it frees only what a load took. Without the reset,
    // repeated loads would pile up in the 16 MB hunk.
    const int mark = Hunk_GetLowMark();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(DestructibleDef_Load("bench"));
        Hunk_ResetLowToMark(mark);
    }
}
BENCHMARK(BM_DefinitionFileParsed)->Unit(benchmark::kMicrosecond);

// The same definition's text split into its pairs, nothing more.
void BM_DefinitionTextSplitAlone(benchmark::State &state)
{
    if (!StartFiles())
    {
        state.SkipWithError("the definition files could not be written");
        return;
    }
    // Read once, outside the timing. The first 15 characters are dropped before the split, and
    // substr throws if the text is shorter than that.
    const std::string text =
        testfiles::ReadWholeFile(fuzzfs::Root() + "\\base\\main_shared\\destructibledef\\bench").substr(15);
    for (auto _ : state)
        benchmark::DoNotOptimize(benchinfo::SplitPairs(text.c_str()));
    state.counters["aim"] = kParseAim;
}
BENCHMARK(BM_DefinitionTextSplitAlone)->Unit(benchmark::kMicrosecond);
}   // namespace
