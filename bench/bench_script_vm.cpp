// The interpreter side by side with Lua 5.4 in one run: recursive fib(27),
// a numeric loop of 10^7 steps with locals and arithmetic, string building,
// field and array access, and one frame of resuming 10,000 waiting threads
// against resuming 10,000 coroutines. Each script case runs one level
// thread from game code; the Lua case calls the same function from C.
// The script cases also report opcodes executed per second, from a counter
// that only this program's build of the interpreter keeps.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"

extern "C" {
#include "lua5.4/lauxlib.h"
#include "lua5.4/lua.h"
#include "lua5.4/lualib.h"
}

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kThreads = 10000;

const char kScript[] =
    "fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
    "runfib() { level.result = fib(27); }\n"
    "loop() { s = 0; k = 3; for (i = 0; i < 10000000; i++) { t = i * k; s = s + t - i % 7; } level.result = s; }\n"
    "strings() { n = 0; for (j = 0; j < 2000; j++) { s = \"\"; for (i = 0; i < 50; i++) s = s + \"ab\" + i; n += s.size; }\n"
    "  level.result = n; }\n"
    "fields() { a = []; for (i = 0; i < 100; i++) a[i] = i; level.x = 0; level.s = spawnstruct(); level.s.y = 1;\n"
    "  for (k = 0; k < 1000000; k++) { level.x = level.x + a[k % 100] + level.s.y; } level.result = level.x; }\n"
    "sleeper() { for (;;) wait 0.05; }\n"
    "spawnsleepers(n) { for (i = 0; i < n; i++) thread sleeper(); }\n";

const char kLua[] =
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function runfib() level.result = fib(27) end\n"
    "function loop() local s = 0 local k = 3 for i = 0, 9999999 do local t = i * k s = s + t - i % 7 end\n"
    "  level.result = s end\n"
    "function strings() local n = 0 for j = 0, 1999 do local s = '' for i = 0, 49 do s = s .. 'ab' .. i end\n"
    "  n = n + #s end level.result = n end\n"
    "function fields() local a = {} for i = 0, 99 do a[i] = i end level.x = 0 level.s = {} level.s.y = 1\n"
    "  for k = 0, 999999 do level.x = level.x + a[k % 100] + level.s.y end level.result = level.x end\n"
    "level = {}\n"
    "sleepers = {}\n"
    "function spawnsleepers(n) for i = 1, n do\n"
    "  local co = coroutine.create(function() while true do coroutine.yield() end end)\n"
    "  coroutine.resume(co) sleepers[i] = co end end\n"
    "function resumeall() local resume = coroutine.resume for i = 1, #sleepers do resume(sleepers[i]) end end\n";

void Bi_SpawnStruct()
{
    unsigned s = Scr_AllocStruct(kInst);
    Scr_AddObject(kInst, s);
    Scr_ReleaseObject(s, kInst);
}

ScrBuiltinFunc Functions(const char **name, int *)
{
    return strcmp(*name, "spawnstruct") == 0 ? Bi_SpawnStruct : nullptr;
}

unsigned FrozenClock()
{
    return 0;
}

struct ScriptWorld
{
    unsigned handles[8];
    const char *names[8] = {"runfib", "loop", "strings", "fields", "spawnsleepers"};
    bool ready = false;
};

ScriptWorld &World()
{
    static ScriptWorld w;
    if (w.ready)
        return w;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Scr_InitStrings(kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_OBJECT_FIRST, SCR_VARIABLE_OBJECT_END, kInst);
    Scr_InitVariableFreeList(SCR_VARIABLE_CHILD_FIRST, SCR_VARIABLE_CHILD_END, kInst);
    Scr_ClearClassTable(kInst);
    Scr_SetDebugFlags(kInst, false, false);
    Scr_SetBuiltinLookups(kInst, Functions, nullptr);
    Scr_InitInstance(kInst);
    // The loop guard watches a clock that stands still: the long loops run.
    Scr_SetLoopClock(FrozenClock);
    Scr_BeginCompile(kInst);
    Scr_CompileScriptText(kInst, "maps/bench", kScript, (int)strlen(kScript));
    for (int i = 0; i < 5; ++i)
        w.handles[i] =
            (unsigned)(Scr_GetFunctionCodePos(kInst, "maps/bench", w.names[i]) - Scr_GetProgramStart(kInst));
    Scr_EndCompile(kInst);
    Scr_CreateGlobalObjects(kInst);
    w.ready = true;
    return w;
}

lua_State *Lua()
{
    static lua_State *L = nullptr;
    if (!L)
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_dostring(L, kLua) != LUA_OK)
            fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    }
    return L;
}

void ReportOps(benchmark::State &state, unsigned long long before)
{
    state.counters["ops"] = benchmark::Counter((double)(scr_vmOpCount - before), benchmark::Counter::kIsRate);
}

void RunScript(benchmark::State &state, int which)
{
    ScriptWorld &w = World();
    const unsigned long long before = scr_vmOpCount;
    for (auto _ : state)
        Scr_ReleaseObject(Scr_ExecLevelThread(kInst, w.handles[which], 0), kInst);
    ReportOps(state, before);
}

void RunLua(benchmark::State &state, const char *function)
{
    lua_State *L = Lua();
    for (auto _ : state)
    {
        lua_getglobal(L, function);
        lua_call(L, 0, 0);
    }
}

void BM_Script_Fib27(benchmark::State &state) { RunScript(state, 0); }
void BM_Lua_Fib27(benchmark::State &state) { RunLua(state, "runfib"); }
void BM_Script_Loop1e7(benchmark::State &state) { RunScript(state, 1); }
void BM_Lua_Loop1e7(benchmark::State &state) { RunLua(state, "loop"); }
void BM_Script_Strings(benchmark::State &state) { RunScript(state, 2); }
void BM_Lua_Strings(benchmark::State &state) { RunLua(state, "strings"); }
void BM_Script_Fields(benchmark::State &state) { RunScript(state, 3); }
void BM_Lua_Fields(benchmark::State &state) { RunLua(state, "fields"); }

void BM_Script_Resume10k(benchmark::State &state)
{
    ScriptWorld &w = World();
    Scr_AddInt(kInst, kThreads);
    Scr_ReleaseObject(Scr_ExecLevelThread(kInst, w.handles[4], 1), kInst);
    // The sleepers wake every frame from the next one on.
    Scr_RunFrame(kInst);
    const unsigned long long before = scr_vmOpCount;
    for (auto _ : state)
        Scr_RunFrame(kInst);
    ReportOps(state, before);
    state.counters["threads"] = kThreads;
    Scr_FreeThreads(kInst);
}

void BM_Lua_Resume10k(benchmark::State &state)
{
    lua_State *L = Lua();
    lua_getglobal(L, "spawnsleepers");
    lua_pushinteger(L, kThreads);
    lua_call(L, 1, 0);
    for (auto _ : state)
    {
        lua_getglobal(L, "resumeall");
        lua_call(L, 0, 0);
    }
    state.counters["threads"] = kThreads;
}
} // namespace

BENCHMARK(BM_Script_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Loop1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Loop1e7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Strings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Script_Resume10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lua_Resume10k)->Unit(benchmark::kMillisecond);
