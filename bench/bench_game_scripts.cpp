// Level scripts calling the game's builtins, each beside its plainest peer:
// a loop calling the builtin isdefined against the same loop calling an
// empty script function (the builtin call should cost no more than the
// script call). Each case runs one level thread from game code and checks
// what it left in level.result.
#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/bench_script_instance.h"
#include "game/game.h"
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kCalls = 100000;

const char kScript[] = "nothing(x) {}\n"
                       "callbuiltin(n) { x = 1; for (i = 0; i < n; i++) isdefined(x); level.result = i; }\n"
                       "callscript(n) { x = 1; for (i = 0; i < n; i++) nothing(x); level.result = i; }\n";

enum Case
{
    CASE_BUILTIN,
    CASE_SCRIPT,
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
    const char *const names[CASE_COUNT] = {"callbuiltin", "callscript"};
    for (int i = 0; i < CASE_COUNT; ++i)
        w.handles[i] = (unsigned)(Scr_GetFunctionCodePos(kInst, "maps/bench", names[i]) - Scr_GetProgramStart(kInst));
    Scr_EndCompile(kInst);
    Scr_CreateGlobalObjects(kInst);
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
        state.PauseTiming();
        ran = ran && LevelInt("result") == kCalls;
        state.ResumeTiming();
    }
    if (!ran)
        state.SkipWithError("the loop did not make every call");
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["time_per_call"] = benchmark::Counter((double)state.iterations() * kCalls,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
