// The interpreter side by side with Lua 5.4 in one run: recursive fib(27),
// a numeric loop of 10^7 steps with locals and arithmetic, string building,
// field and array access, and one frame of resuming 10,000 waiting threads
// against resuming 10,000 coroutines. The Lua case calls the same function
// from C. The interpreter timed here is the real one; opcodes per second
// come from bench_script_vm_ops, whose copy of the interpreter counts them.
#include <benchmark/benchmark.h>

#include "bench/bench_script_vm.h"

extern "C" {
#include "lua5.4/lauxlib.h"
#include "lua5.4/lua.h"
#include "lua5.4/lualib.h"
}

namespace
{
using namespace scrbench;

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

void RunScript(benchmark::State &state, int which)
{
    World();
    for (auto _ : state)
        RunCase(which);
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

void BM_Script_Fib27(benchmark::State &state) { RunScript(state, CASE_FIB); }
void BM_Lua_Fib27(benchmark::State &state) { RunLua(state, "runfib"); }
void BM_Script_Loop1e7(benchmark::State &state) { RunScript(state, CASE_LOOP); }
void BM_Lua_Loop1e7(benchmark::State &state) { RunLua(state, "loop"); }
void BM_Script_Strings(benchmark::State &state) { RunScript(state, CASE_STRINGS); }
void BM_Lua_Strings(benchmark::State &state) { RunLua(state, "strings"); }
void BM_Script_Fields(benchmark::State &state) { RunScript(state, CASE_FIELDS); }
void BM_Lua_Fields(benchmark::State &state) { RunLua(state, "fields"); }

void BM_Script_Resume10k(benchmark::State &state)
{
    World();
    StartSleepers();
    for (auto _ : state)
        Scr_RunFrame(kInst);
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
