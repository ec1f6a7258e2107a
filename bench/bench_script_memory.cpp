// Costs of the script system's memory: memory-tree churn against the C
// runtime's malloc/free on one size mix, and string interning and lookup
// against std::unordered_map<std::string, int> on the same names: 20,000
// short identifiers, and 2,000 long texts of one length (255 characters, the
// shortest that takes the long-text hash, and 300).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/core.h"
#include "script/script.h"

namespace
{
const int kInst = SCRIPTINSTANCE_CLIENT;

void EnsureReady()
{
    static bool ready = false;
    if (!ready)
    {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        Scr_InitStrings(SCRIPTINSTANCE_CLIENT);
        ready = true;
    }
}

// ---------------------------------------------------------------------------
// Alloc/free churn: 1,024 live blocks; each step frees one and allocates a
// new one of a size drawn from the script system's mix: mostly short
// strings, vectors, saved stacks and now and then a large block.

const int kSlots = 1024;
const int kSteps = 1 << 16;

struct ChurnPlan
{
    int initialSize[kSlots];
    int slot[kSteps];
    int size[kSteps];
};

int DrawSize(std::mt19937 &rng)
{
    int pick = (int)(rng() % 1000);
    if (pick < 700)
        return 5 + (int)(rng() % 60);        // strings
    if (pick < 900)
        return 16;                           // vectors
    if (pick < 995)
        return 64 + (int)(rng() % 960);      // saved stacks and records
    return 2048 + (int)(rng() % 6144);       // large blocks
}

const ChurnPlan &GetChurnPlan()
{
    static ChurnPlan plan;
    static bool made = false;
    if (!made)
    {
        std::mt19937 rng(12345);
        for (int i = 0; i < kSlots; ++i)
            plan.initialSize[i] = DrawSize(rng);
        for (int i = 0; i < kSteps; ++i)
        {
            plan.slot[i] = (int)(rng() % kSlots);
            plan.size[i] = DrawSize(rng);
        }
        made = true;
    }
    return plan;
}

void BM_MemoryTreeChurn(benchmark::State &state)
{
    EnsureReady();
    MT_InitArena(kInst);
    const ChurnPlan &plan = GetChurnPlan();
    static unsigned node[kSlots];
    static int size[kSlots];
    for (int i = 0; i < kSlots; ++i)
    {
        size[i] = plan.initialSize[i];
        node[i] = MT_AllocIndex(kInst, size[i]);
    }
    int step = 0;
    for (auto _ : state)
    {
        int s = plan.slot[step];
        MT_FreeIndex(size[s], kInst, node[s]);
        size[s] = plan.size[step];
        node[s] = MT_AllocIndex(kInst, size[s]);
        benchmark::DoNotOptimize(node[s]);
        step = (step + 1) & (kSteps - 1);
    }
    for (int i = 0; i < kSlots; ++i)
        MT_FreeIndex(size[i], kInst, node[i]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoryTreeChurn);

void BM_MallocChurn(benchmark::State &state)
{
    EnsureReady();
    const ChurnPlan &plan = GetChurnPlan();
    static void *block[kSlots];
    for (int i = 0; i < kSlots; ++i)
        block[i] = malloc((size_t)plan.initialSize[i]);
    int step = 0;
    for (auto _ : state)
    {
        int s = plan.slot[step];
        free(block[s]);
        block[s] = malloc((size_t)plan.size[step]);
        benchmark::DoNotOptimize(block[s]);
        step = (step + 1) & (kSteps - 1);
    }
    for (int i = 0; i < kSlots; ++i)
        free(block[i]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MallocChurn);

// ---------------------------------------------------------------------------
// Interning and lookup: the same 20,000 distinct names for both sides.

const int kNames = 20000;

// Long texts: many of one length, which a hash of the length alone would
// put in one bucket. An arena of 65,536 units holds at most 2,047 blocks of
// 256 bytes or more, so each long set has 2,000 texts.
const int kLongNames = 2000;

enum NameKind
{
    NAMES_SHORT = 0,     // 20,000 identifiers of 4 to 24 characters
    NAMES_LONG = 1,      // 2,000 texts of 255 characters
    NAMES_LONG300 = 2,   // 2,000 texts of 300 characters
    NAME_KIND_COUNT = 3,
};

const int kLongLength[NAME_KIND_COUNT] = {0, 255, 300};

const std::vector<std::string> &GetNames(int kind)
{
    static std::vector<std::string> names[NAME_KIND_COUNT];
    std::vector<std::string> &list = names[kind];
    if (list.empty())
    {
        static const unsigned seeds[NAME_KIND_COUNT] = {99u, 77u, 55u};
        std::mt19937 rng(seeds[kind]);
        const char alphabet[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
        std::unordered_set<std::string> seen;
        int count = kind == NAMES_SHORT ? kNames : kLongNames;
        while ((int)list.size() < count)
        {
            int length = kind == NAMES_SHORT ? 4 + (int)(rng() % 21) : kLongLength[kind];
            std::string name;
            name += alphabet[rng() % 26];
            while ((int)name.size() < length)
                name += alphabet[rng() % 37];
            if (seen.insert(name).second)
                list.push_back(name);
        }
    }
    return list;
}

// A fixed random order of lookups into a name list.
const std::vector<int> &GetLookupOrder(int kind)
{
    static std::vector<int> orders[NAME_KIND_COUNT];
    std::vector<int> &order = orders[kind];
    if (order.empty())
    {
        int count = (int)GetNames(kind).size();
        std::mt19937 rng(4242);
        order.resize(1 << 16);
        for (int &i : order)
            i = (int)(rng() % count);
    }
    return order;
}

// Cost of one pass through a critical section, which every tree operation
// and every string lookup takes once.
void BM_CriticalSectionPass(benchmark::State &state)
{
    EnsureReady();
    for (auto _ : state)
    {
        Sys_EnterCriticalSection(CRITSECT_MEMORY_TREE);
        Sys_LeaveCriticalSection(CRITSECT_MEMORY_TREE);
    }
}
BENCHMARK(BM_CriticalSectionPass);

// Interning every name into an empty table (the release afterwards is not
// timed).
void BM_ScrInternNew(benchmark::State &state)
{
    EnsureReady();
    Scr_InitStrings(kInst);
    const std::vector<std::string> &names = GetNames((int)state.range(0));
    const int count = (int)names.size();
    static ScrStringId ids[kNames];
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
            ids[i] = Scr_InternStringOfLength(kInst, names[i].c_str(), 0, (int)names[i].size() + 1);
        state.PauseTiming();
        for (int i = 0; i < count; ++i)
            Scr_ReleaseString(ids[i], kInst);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScrInternNew)->Arg(NAMES_SHORT)->Arg(NAMES_LONG)->Arg(NAMES_LONG300)->Unit(benchmark::kMicrosecond);

void BM_MapInsertNew(benchmark::State &state)
{
    const std::vector<std::string> &names = GetNames((int)state.range(0));
    const int count = (int)names.size();
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            std::unordered_map<std::string, int> map;
            map.reserve((size_t)count);
            state.ResumeTiming();
            for (int i = 0; i < count; ++i)
                map.emplace(names[i], i);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MapInsertNew)->Arg(NAMES_SHORT)->Arg(NAMES_LONG)->Arg(NAMES_LONG300)->Unit(benchmark::kMicrosecond);

// Lookup of a name that is there, in random order.
void BM_ScrFindExisting(benchmark::State &state)
{
    EnsureReady();
    Scr_InitStrings(kInst);
    const std::vector<std::string> &names = GetNames((int)state.range(0));
    const int count = (int)names.size();
    const std::vector<int> &order = GetLookupOrder((int)state.range(0));
    std::vector<unsigned> ids((size_t)count);
    for (int i = 0; i < count; ++i)
        ids[(size_t)i] = Scr_InternStringOfLength(kInst, names[i].c_str(), 0, (int)names[i].size() + 1);
    size_t step = 0;
    bool right = true;
    for (auto _ : state)
    {
        const std::string &name = names[order[step]];
        right = right && Scr_FindStringOfLength(kInst, name.c_str(), (int)name.size() + 1) == ids[order[step]];
        step = (step + 1) & (order.size() - 1);
    }
    Scr_InitStrings(kInst);
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("a lookup did not find the name's string");
}
BENCHMARK(BM_ScrFindExisting)->Arg(NAMES_SHORT)->Arg(NAMES_LONG)->Arg(NAMES_LONG300);

// Interning a name that is there (with a user flag, so that the count does
// not grow: the hit path of constant and zone strings).
void BM_ScrInternExisting(benchmark::State &state)
{
    EnsureReady();
    Scr_InitStrings(kInst);
    const std::vector<std::string> &names = GetNames((int)state.range(0));
    const int count = (int)names.size();
    const std::vector<int> &order = GetLookupOrder((int)state.range(0));
    std::vector<unsigned> ids((size_t)count);
    for (int i = 0; i < count; ++i)
        ids[(size_t)i] =
            Scr_InternStringOfLength(kInst, names[i].c_str(), SCR_STRING_USER_CONST, (int)names[i].size() + 1);
    size_t step = 0;
    bool right = true;
    for (auto _ : state)
    {
        const std::string &name = names[order[step]];
        right = right && Scr_InternStringOfLength(kInst, name.c_str(), SCR_STRING_USER_CONST,
                                                  (int)name.size() + 1) == ids[order[step]];
        step = (step + 1) & (order.size() - 1);
    }
    Scr_InitStrings(kInst);
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("interning a name that is there gave another string");
}
BENCHMARK(BM_ScrInternExisting)->Arg(NAMES_SHORT)->Arg(NAMES_LONG)->Arg(NAMES_LONG300);

void BM_MapFindExisting(benchmark::State &state)
{
    const std::vector<std::string> &names = GetNames((int)state.range(0));
    const int count = (int)names.size();
    const std::vector<int> &order = GetLookupOrder((int)state.range(0));
    std::unordered_map<std::string, int> map;
    map.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
        map.emplace(names[i], i);
    size_t step = 0;
    bool right = true;
    for (auto _ : state)
    {
        auto found = map.find(names[order[step]]);
        right = right && found != map.end() && found->second == order[step];
        step = (step + 1) & (order.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("a lookup did not find the name's string");
}
BENCHMARK(BM_MapFindExisting)->Arg(NAMES_SHORT)->Arg(NAMES_LONG)->Arg(NAMES_LONG300);

void BM_MapInternExisting(benchmark::State &state)
{
    const std::vector<std::string> &names = GetNames((int)state.range(0));
    const int count = (int)names.size();
    const std::vector<int> &order = GetLookupOrder((int)state.range(0));
    std::unordered_map<std::string, int> map;
    map.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
        map.emplace(names[i], i);
    size_t step = 0;
    bool right = true;
    for (auto _ : state)
    {
        auto entry = map.try_emplace(names[order[step]], 0);
        right = right && !entry.second && entry.first->second == order[step];
        step = (step + 1) & (order.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("interning a name that is there gave another string");
}
BENCHMARK(BM_MapInternExisting)->Arg(NAMES_SHORT)->Arg(NAMES_LONG)->Arg(NAMES_LONG300);
} // namespace
