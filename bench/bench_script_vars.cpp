// Costs of the script variable pools against std::unordered_map doing the
// same work: finding and setting fields by name on an object with 1,000
// fields, and building, walking and freeing an array of 10,000 elements.
// Names are the interned string ids the compiler hands the interpreter, so
// the map is keyed by the same integers; values are the same 8-byte records.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "bench/bench_script_instance.h"
#include "core/core.h"
#include "script/scr_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kFields = 1000;
const int kElements = 10000;
const int kOrderSize = 1 << 16;
const uint32_t kElementSum = (uint32_t)kElements * (kElements - 1) / 2;   // a[i] = i

struct Value
{
    uint32_t value;
    uint32_t type;
};

void ResetInstance()
{
    scrbench::ResetVariables(kInst);
}

// ---------------------------------------------------------------------------
// Fields by name: 1,000 field names of the kind scripts use, interned into a
// fresh table, and a fixed random order of accesses to them.

struct FieldSet
{
    std::vector<unsigned> names;
    std::vector<int> order;
};

const FieldSet &MakeFields()
{
    static FieldSet set;
    ResetInstance();
    set.names.clear();
    std::mt19937 rng(2024);
    static const char *const stems[] = {"origin", "health", "target", "script_", "team", "goal", "anim", "state"};
    for (int i = 0; i < kFields; ++i)
    {
        char name[32];
        snprintf(name, sizeof(name), "%s%d", stems[rng() % 8], i);
        set.names.push_back(Scr_InternString(name, kInst, SCR_STRING_USER_CONST));
    }
    if (set.order.empty())
    {
        set.order.resize(kOrderSize);
        for (int &i : set.order)
            i = (int)(rng() % kFields);
    }
    return set;
}

// An object holding every field, each set to its number.
unsigned MakeFieldObject(const FieldSet &set)
{
    unsigned object = Scr_AllocStruct(kInst);
    for (int i = 0; i < kFields; ++i)
        Scr_SetVariableValue(kInst, {(uint32_t)i, SCR_TYPE_INT}, Scr_GetVariable(kInst, object, set.names[i]));
    return object;
}

std::unordered_map<unsigned, Value> MakeFieldMap(const FieldSet &set)
{
    std::unordered_map<unsigned, Value> map;
    for (int i = 0; i < kFields; ++i)
        map[set.names[i]] = {(uint32_t)i, SCR_TYPE_INT};
    return map;
}

// Reading a field that is there: its record by name, then its value.
void BM_ScrFieldFind(benchmark::State &state)
{
    const FieldSet &set = MakeFields();
    unsigned object = MakeFieldObject(set);
    int step = 0;
    bool right = true;
    for (auto _ : state)
    {
        unsigned record = Scr_FindVariable(object, set.names[set.order[step]], kInst);
        uint32_t value = record ? Scr_ChildEntry(kInst, record)->u.value : ~0u;
        right = right && value == (uint32_t)set.order[step];
        step = (step + 1) & (kOrderSize - 1);
    }
    Scr_ReleaseObject(object, kInst);
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("a field read another value than its own");
}
BENCHMARK(BM_ScrFieldFind);

void BM_MapFieldFind(benchmark::State &state)
{
    const FieldSet &set = MakeFields();
    std::unordered_map<unsigned, Value> map = MakeFieldMap(set);
    int step = 0;
    bool right = true;
    for (auto _ : state)
    {
        auto found = map.find(set.names[set.order[step]]);
        uint32_t value = found != map.end() ? found->second.value : ~0u;
        right = right && value == (uint32_t)set.order[step];
        step = (step + 1) & (kOrderSize - 1);
    }
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("a field read another value than its own");
}
BENCHMARK(BM_MapFieldFind);

// Assigning a field by name (found, or made when missing), which releases
// the old value.
void BM_ScrFieldSet(benchmark::State &state)
{
    const FieldSet &set = MakeFields();
    unsigned object = MakeFieldObject(set);
    int step = 0;
    for (auto _ : state)
    {
        unsigned record = Scr_GetVariable(kInst, object, set.names[set.order[step]]);
        Scr_SetVariableValue(kInst, {(uint32_t)step, SCR_TYPE_INT}, record);
        step = (step + 1) & (kOrderSize - 1);
    }
    // The field the last step set holds that step's value.
    int last = (step - 1) & (kOrderSize - 1);
    unsigned record = Scr_FindVariable(object, set.names[set.order[last]], kInst);
    bool right = record && Scr_ChildEntry(kInst, record)->u.value == (uint32_t)last;
    Scr_ReleaseObject(object, kInst);
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("the last field set does not hold its value");
}
BENCHMARK(BM_ScrFieldSet);

void BM_MapFieldSet(benchmark::State &state)
{
    const FieldSet &set = MakeFields();
    std::unordered_map<unsigned, Value> map = MakeFieldMap(set);
    int step = 0;
    for (auto _ : state)
    {
        map[set.names[set.order[step]]] = {(uint32_t)step, SCR_TYPE_INT};
        step = (step + 1) & (kOrderSize - 1);
    }
    int last = (step - 1) & (kOrderSize - 1);
    auto found = map.find(set.names[set.order[last]]);
    bool right = found != map.end() && found->second.value == (uint32_t)last;
    state.SetItemsProcessed(state.iterations());
    if (!right)
        state.SkipWithError("the last field set does not hold its value");
}
BENCHMARK(BM_MapFieldSet);

// ---------------------------------------------------------------------------
// Arrays: a[i] = i for 10,000 keys into a new array, one walk over every
// element in the container's own order, then the array goes. The map is
// made anew each time, as a script's array is.

void BM_ScrArrayBuildWalk(benchmark::State &state)
{
    ResetInstance();
    bool right = true;
    for (auto _ : state)
    {
        unsigned array = Scr_AllocArray(kInst);
        for (int i = 0; i < kElements; ++i)
        {
            unsigned id = Scr_GetArrayVariable(i, kInst, array);
            Scr_SetVariableValue(kInst, {(uint32_t)i, SCR_TYPE_INT}, Scr_RecordOfId(kInst, id));
        }
        uint32_t sum = 0;
        for (unsigned id = Scr_GetFirstChildId(array, kInst); id; id = Scr_GetNextSiblingId(kInst, id))
            sum += Scr_ChildEntry(kInst, Scr_RecordOfId(kInst, id))->u.value;
        right = right && sum == kElementSum;
        Scr_ReleaseObject(array, kInst);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    if (!right)
        state.SkipWithError("the walk summed other values than the array holds");
}
BENCHMARK(BM_ScrArrayBuildWalk)->Unit(benchmark::kMicrosecond);

void BM_MapArrayBuildWalk(benchmark::State &state)
{
    bool right = true;
    for (auto _ : state)
    {
        std::unordered_map<int, Value> map;
        for (int i = 0; i < kElements; ++i)
            map[i] = {(uint32_t)i, SCR_TYPE_INT};
        uint32_t sum = 0;
        for (const auto &element : map)
            sum += element.second.value;
        right = right && sum == kElementSum;
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    if (!right)
        state.SkipWithError("the walk summed other values than the array holds");
}
BENCHMARK(BM_MapArrayBuildWalk)->Unit(benchmark::kMicrosecond);

// The walk alone, by index as a script's for loop does it: a[i] for every
// key of a built array.
void BM_ScrArrayIndexWalk(benchmark::State &state)
{
    ResetInstance();
    unsigned array = Scr_AllocArray(kInst);
    for (int i = 0; i < kElements; ++i)
        Scr_SetVariableValue(kInst, {(uint32_t)i, SCR_TYPE_INT},
                             Scr_RecordOfId(kInst, Scr_GetArrayVariable(i, kInst, array)));
    bool right = true;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < kElements; ++i)
            sum += Scr_ChildEntry(kInst, Scr_FindArrayVariable(array, i, kInst))->u.value;
        right = right && sum == kElementSum;
    }
    Scr_ReleaseObject(array, kInst);
    state.SetItemsProcessed(state.iterations() * kElements);
    if (!right)
        state.SkipWithError("the walk summed other values than the array holds");
}
BENCHMARK(BM_ScrArrayIndexWalk)->Unit(benchmark::kMicrosecond);

void BM_MapArrayIndexWalk(benchmark::State &state)
{
    std::unordered_map<int, Value> map;
    for (int i = 0; i < kElements; ++i)
        map[i] = {(uint32_t)i, SCR_TYPE_INT};
    bool right = true;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < kElements; ++i)
            sum += map.find(i)->second.value;
        right = right && sum == kElementSum;
    }
    state.SetItemsProcessed(state.iterations() * kElements);
    if (!right)
        state.SkipWithError("the walk summed other values than the array holds");
}
BENCHMARK(BM_MapArrayIndexWalk)->Unit(benchmark::kMicrosecond);
} // namespace
