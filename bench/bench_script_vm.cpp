// The interpreter side by side with Lua 5.4 in one run: recursive fib(27),
// a numeric loop of 10^7 steps with locals and arithmetic, string building,
// field and array access, and one frame of resuming 10,000 waiting threads
// against resuming 10,000 coroutines. The interpreter timed here is the real
// one; opcodes per second come from bench_script_vm_ops, whose copy of the
// interpreter counts them.
//
// The Lua side is written as a Lua programmer would write it: local
// functions and variables, and the level table a local that the functions
// hold as an upvalue, so no global is looked up inside a case. Each case
// does the same steps as the script's: the same arithmetic (the loop's sum
// fits in 32 bits on both sides), the strings joined two at a time as the
// script's s + "ab" + i is ((s + "ab") + i), the same field and array reads
// and stores, and a wake that counts itself in a field of level. After the
// timed runs both results are checked against the expected value.
#include <benchmark/benchmark.h>

#include <string>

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
    "local level = {}\n"
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function runfib() level.result = fib(27) end\n"
    "function loop() local s = 0 local k = 3 for i = 0, 9999999 do local t = i % 100 * k s = s + t - i % 7 end\n"
    "  level.result = s end\n"
    "function strings() local n = 0 for j = 0, 1999 do local s = '' for i = 0, 49 do s = (s .. 'ab') .. i end\n"
    "  n = n + #s end level.result = n end\n"
    "function fields() local a = {} for i = 0, 99 do a[i] = i end level.x = 0 level.s = {} level.s.y = 1\n"
    "  for k = 0, 999999 do level.x = level.x + a[k % 100] + level.s.y end level.result = level.x end\n"
    "local yield, resume = coroutine.yield, coroutine.resume\n"
    "local sleepers = {}\n"
    "local function sleeper() while true do yield(0.05) level.wakes = level.wakes + 1 end end\n"
    "function spawnsleepers(n) level.wakes = 0 for i = 1, n do\n"
    "  local co = coroutine.create(sleeper) resume(co) sleepers[i] = co end end\n"
    "function resumeall() for i = 1, #sleepers do resume(sleepers[i]) end end\n"
    "function levelint(name) return math.tointeger(level[name]) or 0 end\n";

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

int LuaLevelInt(const char *field)
{
    lua_State *L = Lua();
    lua_getglobal(L, "levelint");
    lua_pushstring(L, field);
    lua_call(L, 1, 1);
    const int result = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    return result;
}

// Fails the benchmark when a side computed something else than expected.
void Check(benchmark::State &state, int got, long long expected)
{
    if (got != expected)
        state.SkipWithError(("computed " + std::to_string(got) + ", expected " + std::to_string(expected)).c_str());
}

void RunScript(benchmark::State &state, int which)
{
    World();
    for (auto _ : state)
        RunCase(which);
    Check(state, LevelInt("result"), kExpected[which]);
}

// The case's function is looked up once; each run calls it from C.
void RunLua(benchmark::State &state, const char *function, int which)
{
    lua_State *L = Lua();
    lua_getglobal(L, function);
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    Check(state, LuaLevelInt("result"), kExpected[which]);
}

void BM_Script_Fib27(benchmark::State &state) { RunScript(state, CASE_FIB); }
void BM_Lua_Fib27(benchmark::State &state) { RunLua(state, "runfib", CASE_FIB); }
void BM_Script_Loop1e7(benchmark::State &state) { RunScript(state, CASE_LOOP); }
void BM_Lua_Loop1e7(benchmark::State &state) { RunLua(state, "loop", CASE_LOOP); }
void BM_Script_Strings(benchmark::State &state) { RunScript(state, CASE_STRINGS); }
void BM_Lua_Strings(benchmark::State &state) { RunLua(state, "strings", CASE_STRINGS); }
void BM_Script_Fields(benchmark::State &state) { RunScript(state, CASE_FIELDS); }
void BM_Lua_Fields(benchmark::State &state) { RunLua(state, "fields", CASE_FIELDS); }

// Every frame wakes each thread once, and each wake counts itself.
void BM_Script_Resume10k(benchmark::State &state)
{
    World();
    StartSleepers();
    for (auto _ : state)
        Scr_RunFrame(kInst);
    state.counters["threads"] = kThreads;
    Check(state, LevelInt("wakes"), (long long)state.iterations() * kThreads);
    Scr_FreeThreads(kInst);
}

void BM_Lua_Resume10k(benchmark::State &state)
{
    lua_State *L = Lua();
    lua_getglobal(L, "spawnsleepers");
    lua_pushinteger(L, kThreads);
    lua_call(L, 1, 0);
    lua_getglobal(L, "resumeall");
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    state.counters["threads"] = kThreads;
    Check(state, LuaLevelInt("wakes"), (long long)state.iterations() * kThreads);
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
