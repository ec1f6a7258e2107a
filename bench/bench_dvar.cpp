// Costs of the console-variable table: finding a dvar by name in a full
// table, and running a configuration file of "set" lines through the command
// layer.
//
// The lookup's peers are standard hash maps of the same records under the
// system's slim reader-writer lock (the dvar table is under its own lock),
// doing the lookup's work: from the C string a caller has, with the case of
// letters folded, as dvar names compare. Two ways a C++ programmer would
// write it: a map whose hash and equality fold case, and a map of lower-cased
// keys asked with the name lower-cased into a buffer first. A third map is
// given a ready, case-sensitive key: it does less than the lookup must and
// is a floor, not a race (its label says so).
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "core/dvar_local.h"

namespace
{
constexpr int BENCH_DVAR_COUNT = 4000;
constexpr int BENCH_NAME_SIZE = 32;

char g_names[BENCH_DVAR_COUNT][BENCH_NAME_SIZE];
const Dvar *g_expected[BENCH_DVAR_COUNT];
std::vector<std::string_view> g_keys;
std::unordered_map<std::string_view, const Dvar *> g_map;
SRWLOCK g_mapLock = SRWLOCK_INIT;

inline unsigned char FoldAscii(unsigned char c)
{
    return (unsigned char)(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// FNV-1a over the folded characters.
struct FoldHash
{
    size_t operator()(std::string_view s) const
    {
        uint32_t h = 2166136261u;
        for (unsigned char c : s)
            h = (h ^ FoldAscii(c)) * 16777619u;
        return h;
    }
};

struct FoldEqual
{
    bool operator()(std::string_view a, std::string_view b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (FoldAscii((unsigned char)a[i]) != FoldAscii((unsigned char)b[i]))
                return false;
        }
        return true;
    }
};

std::unordered_map<std::string_view, const Dvar *, FoldHash, FoldEqual> g_foldMap;
std::vector<std::string> g_lowerNames;   // the lower-cased map's keys point here
std::unordered_map<std::string_view, const Dvar *> g_lowerMap;

// Registration keeps the caller's name pointers, so they live in a static
// table. Names are spread the way real ones are: a subsystem prefix and a
// word.
void EnsureTable()
{
    static bool ready = false;
    if (ready)
        return;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Cbuf_Init();
    Cmd_Init();
    static const char *const prefixes[] = {"cg_", "sv_", "r_", "snd_", "ai_", "ui_", "g_", "cl_"};
    for (int i = 0; i < BENCH_DVAR_COUNT; ++i)
    {
        snprintf(g_names[i], BENCH_NAME_SIZE, "%sbenchSetting%04d", prefixes[i % 8], i);
        g_expected[i] = Dvar_RegisterInt(g_names[i], i, 0, 1 << 20, 0, "bench");
        g_keys.emplace_back(g_names[i]);
        g_map.emplace(g_keys.back(), g_expected[i]);
        g_foldMap.emplace(g_keys.back(), g_expected[i]);
    }
    g_lowerNames.reserve(BENCH_DVAR_COUNT);
    for (int i = 0; i < BENCH_DVAR_COUNT; ++i)
    {
        std::string lower = g_names[i];
        for (char &c : lower)
            c = (char)FoldAscii((unsigned char)c);
        g_lowerNames.push_back(lower);
        g_lowerMap.emplace(g_lowerNames.back(), g_expected[i]);
    }
    ready = true;
}

// The table's shape as it is: every dvar in the process (the system's own
// too), how long the chains of its buckets are, and how many names a lookup
// of one of the benchmark's names compares on average (the records of its
// bucket whose second hash, which the lookup keeps beside each record,
// equals its own).
struct ChainCount
{
    int inBucket[DVAR_HASH_SIZE];
    int dvars;
    std::vector<std::pair<uint64_t, const Dvar *>> sums;
};

uint64_t NameSum(const char *name)
{
    uint32_t poly = 0;
    for (int i = 0; name[i]; ++i)
        poly = poly * 33 + FoldAscii((unsigned char)name[i]);
    return ((uint64_t)Dvar_GenerateHashValue(name) << 32) | poly;
}

void CountChain(Dvar *dvar, void *userData)
{
    ChainCount *count = (ChainCount *)userData;
    ++count->inBucket[Dvar_GenerateHashValue(dvar->name)];
    ++count->dvars;
    count->sums.push_back({NameSum(dvar->name), dvar});
}

void ReportChains(benchmark::State &state)
{
    ChainCount count = {};
    Dvar_ForEachInHashOrder(CountChain, &count);
    int used = 0;
    for (int n : count.inBucket)
        used += n != 0;
    std::unordered_map<uint64_t, int> sameSum;
    for (const auto &entry : count.sums)
        ++sameSum[entry.first];
    double compared = 0;
    for (int i = 0; i < BENCH_DVAR_COUNT; ++i)
        compared += sameSum[NameSum(g_names[i])];
    state.counters["dvars"] = count.dvars;
    state.counters["chain_avg"] = used ? (double)count.dvars / used : 0.0;
    state.counters["compared_avg"] = compared / BENCH_DVAR_COUNT;
}

void BM_DvarFindVar(benchmark::State &state)
{
    EnsureTable();
    int i = 0;
    long wrong = 0;
    for (auto _ : state)
    {
        wrong += Dvar_FindVar(g_names[i]) != g_expected[i];
        i = (i + 7) % BENCH_DVAR_COUNT;
    }
    ReportChains(state);
    if (wrong)
        state.SkipWithError("a lookup found the wrong dvar");
}
BENCHMARK(BM_DvarFindVar);

// The fair peers. The names asked for are the registered spellings; the
// folding is what a lookup pays for all the same.
void BM_UnorderedMapFindFolding(benchmark::State &state)
{
    EnsureTable();
    int i = 0;
    long wrong = 0;
    for (auto _ : state)
    {
        const char *name = g_names[i];
        const Dvar *found = nullptr;
        AcquireSRWLockShared(&g_mapLock);
        auto it = g_foldMap.find(std::string_view(name));
        if (it != g_foldMap.end())
            found = it->second;
        ReleaseSRWLockShared(&g_mapLock);
        wrong += found != g_expected[i];
        i = (i + 7) % BENCH_DVAR_COUNT;
    }
    if (wrong)
        state.SkipWithError("a lookup found the wrong dvar");
}
BENCHMARK(BM_UnorderedMapFindFolding);

void BM_UnorderedMapFindLowered(benchmark::State &state)
{
    EnsureTable();
    int i = 0;
    long wrong = 0;
    for (auto _ : state)
    {
        const char *name = g_names[i];
        char lower[256];
        size_t len = 0;
        for (; name[len] && len < sizeof(lower); ++len)
            lower[len] = (char)FoldAscii((unsigned char)name[len]);
        const Dvar *found = nullptr;
        if (!name[len])
        {
            AcquireSRWLockShared(&g_mapLock);
            auto it = g_lowerMap.find(std::string_view(lower, len));
            if (it != g_lowerMap.end())
                found = it->second;
            ReleaseSRWLockShared(&g_mapLock);
        }
        wrong += found != g_expected[i];
        i = (i + 7) % BENCH_DVAR_COUNT;
    }
    if (wrong)
        state.SkipWithError("a lookup found the wrong dvar");
}
BENCHMARK(BM_UnorderedMapFindLowered);

// A floor, not a race: the key is ready (no strlen) and compared with its
// case (no folding).
void BM_UnorderedMapFindReadyKey(benchmark::State &state)
{
    EnsureTable();
    int i = 0;
    long wrong = 0;
    for (auto _ : state)
    {
        const Dvar *found = nullptr;
        AcquireSRWLockShared(&g_mapLock);
        auto it = g_map.find(g_keys[i]);
        if (it != g_map.end())
            found = it->second;
        ReleaseSRWLockShared(&g_mapLock);
        wrong += found != g_expected[i];
        i = (i + 7) % BENCH_DVAR_COUNT;
    }
    state.SetLabel("floor: ready case-sensitive key, less work than a dvar lookup");
    if (wrong)
        state.SkipWithError("a lookup found the wrong dvar");
}
BENCHMARK(BM_UnorderedMapFindReadyKey);

// The lookup and the fair peers in rounds run back to back (4,096 lookups
// each, the order turned every round), so that a loaded machine slows all
// three alike: the counters are the medians over the rounds of the peer's
// time over ours (above 1: ours is faster).
const Dvar *PeerFindFolding(const char *name)
{
    const Dvar *found = nullptr;
    AcquireSRWLockShared(&g_mapLock);
    auto it = g_foldMap.find(std::string_view(name));
    if (it != g_foldMap.end())
        found = it->second;
    ReleaseSRWLockShared(&g_mapLock);
    return found;
}

const Dvar *PeerFindLowered(const char *name)
{
    char lower[256];
    size_t len = 0;
    for (; name[len] && len < sizeof(lower); ++len)
        lower[len] = (char)FoldAscii((unsigned char)name[len]);
    if (name[len])
        return nullptr;
    const Dvar *found = nullptr;
    AcquireSRWLockShared(&g_mapLock);
    auto it = g_lowerMap.find(std::string_view(lower, len));
    if (it != g_lowerMap.end())
        found = it->second;
    ReleaseSRWLockShared(&g_mapLock);
    return found;
}

template <typename Find>
double TimeRound(Find find, long *wrong)
{
    auto start = std::chrono::steady_clock::now();
    int i = 0;
    for (int n = 0; n < BENCH_DVAR_COUNT; ++n)
    {
        *wrong += find(g_names[i]) != g_expected[i];
        i = (i + 7) % BENCH_DVAR_COUNT;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DvarFindVarPaired(benchmark::State &state)
{
    EnsureTable();
    std::vector<double> vsFolding, vsLowered, ours;
    long wrong = 0;
    int round = 0;
    for (auto _ : state)
    {
        double t[3] = {1.0, 1.0, 1.0};
        for (int k = 0; k < 3; ++k)
        {
            int which = (k + round) % 3;
            if (which == 0)
                t[0] = TimeRound(Dvar_FindVar, &wrong);
            else if (which == 1)
                t[1] = TimeRound(PeerFindFolding, &wrong);
            else
                t[2] = TimeRound(PeerFindLowered, &wrong);
        }
        ++round;
        ours.push_back(t[0] / BENCH_DVAR_COUNT * 1e9);
        vsFolding.push_back(t[1] / t[0]);
        vsLowered.push_back(t[2] / t[0]);
    }
    state.counters["ours_ns"] = BenchMedian(ours);
    state.counters["vs_folding"] = BenchMedian(vsFolding);
    state.counters["vs_lowered"] = BenchMedian(vsLowered);
    if (wrong)
        state.SkipWithError("a lookup found the wrong dvar");
}
BENCHMARK(BM_DvarFindVarPaired)->Unit(benchmark::kMicrosecond);

// Two 16 KB configurations that set the same dvars to different values, so
// every line is a real change.
std::string MakeConfig(int offset)
{
    std::string text = "// generated by Varnhold, do not modify\n";
    for (int i = 0; text.size() < 16384 - 64; ++i)
    {
        char line[96];
        snprintf(line, sizeof(line), "set %s \"%d\"\n", g_names[(i * 13) % BENCH_DVAR_COUNT], i + offset);
        text += line;
    }
    return text;
}

void BM_ExecConfig16K(benchmark::State &state)
{
    EnsureTable();
    const std::string texts[2] = {MakeConfig(0), MakeConfig(1)};
    int lines = 0;
    for (char c : texts[0])
        lines += c == '\n';
    int n = 0;
    for (auto _ : state)
    {
        Cbuf_ExecuteBuffer(0, 0, texts[n & 1].c_str());
        ++n;
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)texts[0].size());
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ExecConfig16K)->Unit(benchmark::kMicrosecond);
} // namespace
