// Level scripts calling the game's builtins, each beside its plainest peer:
// a loop calling the builtin isdefined against the same loop calling an
// empty script function (the builtin call should cost no more than the
// script call), and getentarray over 1,000 entities against a plain loop
// over the same entities' targetnames collecting the same ones into a script
// array of its own. Each script
// case runs one level thread from game code and checks what it left in
// level.result.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/bench_script_instance.h"
#include "game/g_local.h"
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kCalls = 100000;
const int kEntities = 1000;   // in use from slot 0 on; every other one a "crate"
const int kCrates = kEntities / 2;

const char kScript[] = "nothing(x) {}\n"
                       "callbuiltin(n) { x = 1; for (i = 0; i < n; i++) isdefined(x); level.result = i; }\n"
                       "callscript(n) { x = 1; for (i = 0; i < n; i++) nothing(x); level.result = i; }\n"
                       "crates() { a = getentarray(\"crate\", \"targetname\"); level.result = a.size; }\n"
                       "nocrates() { a = getentarray(\"nobody\", \"targetname\"); level.result = a.size; }\n";

enum Case
{
    CASE_BUILTIN,
    CASE_SCRIPT,
    CASE_ENTARRAY,
    CASE_ENTARRAY_EMPTY,
    CASE_COUNT,
};

// The game's own function table: isdefined is its row.
ScrBuiltinFunc GameFunctions(const char **name, int *developer)
{
    return Scr_GetFunction(name, developer);
}

unsigned FrozenClock()
{
    return 0;
}

struct ScriptWorld
{
    unsigned handles[CASE_COUNT];
    bool ready = false;
};

ScriptWorld &World()
{
    static ScriptWorld w;
    if (w.ready)
        return w;
    scrbench::StartCompiler(kInst, GameFunctions);
    Scr_InitInstance(kInst);
    // The loop guard watches a clock that stands still: the long loops run.
    Scr_SetLoopClock(FrozenClock);
    Scr_BeginCompile(kInst);
    Scr_CompileScriptText(kInst, "maps/bench", kScript, (int)strlen(kScript));
    const char *const names[CASE_COUNT] = {"callbuiltin", "callscript", "crates", "nocrates"};
    for (int i = 0; i < CASE_COUNT; ++i)
        w.handles[i] = (unsigned)(Scr_GetFunctionCodePos(kInst, "maps/bench", names[i]) - Scr_GetProgramStart(kInst));
    Scr_EndCompile(kInst);
    Scr_CreateGlobalObjects(kInst);
    // The entity class and its fields, as a level start makes them.
    for (int c = 0; c < SCR_CLASS_COUNT; ++c)
        Scr_AllocClassArrays(kInst, c);
    G_RegisterScriptFields();
    memset(&level, 0, sizeof(level));
    memset(g_entities, 0, sizeof(g_entities));
    for (int i = 0; i < kEntities; ++i)
    {
        GameEntity &ent = g_entities[i];
        ent.s.number = i;
        ent.inUse = 1;
        Scr_SetStringFromText(i % 2 ? "barrel" : "crate", &ent.targetname);
    }
    level.num_entities = kEntities;
    w.ready = true;
    return w;
}

int LevelInt(const char *field)
{
    ScrStackValue v = Scr_EvalFieldValue(kInst, scr_varPub[kInst].levelId, Scr_GetCanonicalId(field, kInst));
    const int result = v.type == SCR_TYPE_INT ? (int)v.value : 0;
    Scr_ReleaseStackSlot(kInst, &v);
    return result;
}

void RunCalls(benchmark::State &state, Case which)
{
    const unsigned handle = World().handles[which];
    bool ran = true;
    for (auto _ : state)
    {
        Scr_AddInt(kInst, kCalls);
        Scr_ReleaseObject(Scr_ExecLevelThread(kInst, handle, 1), kInst);
        ran = ran && LevelInt("result") == kCalls;
    }
    if (!ran)
        state.SkipWithError("the loop did not make every call");
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["time_per_call"] = benchmark::Counter((double)state.iterations() * kCalls,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunEntArray(benchmark::State &state, Case which, int expected)
{
    const unsigned handle = World().handles[which];
    bool found = true;
    for (auto _ : state)
    {
        Scr_ReleaseObject(Scr_ExecLevelThread(kInst, handle, 0), kInst);
        // Checked inside the timed loop, as the peer checks its own: pausing
        // the timers costs more than the check.
        found = found && LevelInt("result") == expected;
    }
    if (!found)
        state.SkipWithError("getentarray did not find every crate");
    state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_GetEntArray(benchmark::State &state)
{
    RunEntArray(state, CASE_ENTARRAY, kCrates);
}

// The same scan finding nothing: the thread, the call and the walk over the
// entities without the array's elements.
void BM_GetEntArrayNoMatch(benchmark::State &state)
{
    RunEntArray(state, CASE_ENTARRAY_EMPTY, 0);
}

// Releases the value on top of the stack that game code pushed outside any
// call, as a thread's return value is released.
void DropPushedValue()
{
    ScrVm &vm = scr_vm[kInst];
    Scr_ReleaseStackSlot(kInst, vm.argTop);
    --vm.argTop;
    --vm.pushedCount;
}

// The peer: the same entities, the same field compared with the same id, the
// matches collected in order into the same kind of array the builtin gives
// back: a new script array on the stack, one entity element per match, whose
// size is read and which is then released, as the script's local is when
// its thread ends.
void BM_GetEntArrayPlain(benchmark::State &state)
{
    World();
    const ScrStringId crate = Scr_FindString("crate", kInst);
    bool found = true;
    for (auto _ : state)
    {
        Scr_MakeArray(kInst);
        GameEntity *last = nullptr;
        for (int i = 0; i < level.num_entities; ++i)
        {
            GameEntity *ent = &g_entities[i];
            if (ent->inUse && ent->targetname == crate)
            {
                Scr_AddEntity(ent);
                Scr_AddArrayElement(kInst);
                last = ent;
            }
        }
        const unsigned array = scr_vm[kInst].argTop->value;
        found = found && Scr_GetArraySize(kInst, array) == (unsigned)kCrates && last == &g_entities[kEntities - 2];
        DropPushedValue();
    }
    if (!found)
        state.SkipWithError("the plain loop did not find every crate");
    state.SetItemsProcessed(state.iterations() * kEntities);
}

void BM_IsDefinedCalls(benchmark::State &state)
{
    RunCalls(state, CASE_BUILTIN);
}

void BM_EmptyScriptCalls(benchmark::State &state)
{
    RunCalls(state, CASE_SCRIPT);
}
}   // namespace

BENCHMARK(BM_IsDefinedCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyScriptCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetEntArray)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetEntArrayNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetEntArrayPlain)->Unit(benchmark::kMicrosecond);
