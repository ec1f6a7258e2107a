// One Lua peer of bench_script_vm: the cases written as a Lua programmer
// would write them, run through whichever Lua build the including file's
// headers name (lua_stock.cpp: the stock build with 64-bit integers and
// doubles; lua_32.cpp: the build with 32-bit integers and floats, as the
// engine's script values are). Both builds are compiled with the engine's
// own flags (tools/deps.sh).
//
// Local functions and variables, the level table a local that the
// functions hold as an upvalue (so no global is looked up inside a case),
// numeric for loops, and s .. 'ab' .. i joined in one step as Lua joins a
// chain. Each case does the same work as the script's and reaches the same
// result, which is checked after the timed runs.
//
// Memory is Lua's own count: an allocator that keeps the bytes in use and
// their peak, which is what lua_gc(LUA_GCCOUNT) reports as well.
#include <stdlib.h>

#include <string>

#include "bench/luapeer/lua_peer_api.h"

namespace
{
const char kLua[] =
    "local level = {}\n"
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function runfib() level.result = fib(27) end\n"
    "function loop() local s = 0 local k = 3 for i = 0, 9999999 do local t = i % 100 * k s = s + t - i % 7 end\n"
    "  level.result = s end\n"
    "function strings() local n = 0 for j = 0, 1999 do local s = '' for i = 0, 49 do s = s .. 'ab' .. i end\n"
    "  n = n + #s end level.result = n end\n"
    "function fields() local a = {} for i = 0, 99 do a[i] = i end level.x = 0 level.s = {} level.s.y = 1\n"
    "  for k = 0, 999999 do level.x = level.x + a[k % 100] + level.s.y end level.result = level.x end\n"
    "local yield, resume = coroutine.yield, coroutine.resume\n"
    "local sleepers = {}\n"
    "local function sleeper() while true do yield(0.05) level.wakes = level.wakes + 1 end end\n"
    "function spawnsleepers(n) level.wakes = 0 for i = 1, n do\n"
    "  local co = coroutine.create(sleeper) resume(co) sleepers[i] = co end end\n"
    "function resumeall() for i = 1, #sleepers do resume(sleepers[i]) end end\n"
    "function freesleepers() sleepers = {} end\n"
    "function levelint(name) return math.tointeger(level[name]) or 0 end\n";

struct Counts
{
    size_t now = 0;
    size_t peak = 0;
};
Counts g_counts;

void *CountingAlloc(void *ud, void *ptr, size_t osize, size_t nsize)
{
    Counts *c = static_cast<Counts *>(ud);
    if (ptr)
        c->now -= osize;
    if (nsize == 0)
    {
        free(ptr);
        return nullptr;
    }
    void *p = realloc(ptr, nsize);
    if (p)
        c->now += nsize;
    else if (ptr)
        c->now += osize;
    if (c->now > c->peak)
        c->peak = c->now;
    return p;
}

lua_State *Lua()
{
    static lua_State *L = nullptr;
    if (!L)
    {
        L = lua_newstate(CountingAlloc, &g_counts);
        luaL_openlibs(L);
        if (luaL_dostring(L, kLua) != LUA_OK)
            fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
    }
    return L;
}

int LevelInt(const char *field)
{
    lua_State *L = Lua();
    lua_getglobal(L, "levelint");
    lua_pushstring(L, field);
    lua_call(L, 1, 1);
    const int result = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    return result;
}

size_t GcCount(lua_State *L)
{
    return (size_t)lua_gc(L, LUA_GCCOUNT) * 1024 + (size_t)lua_gc(L, LUA_GCCOUNTB);
}

// A full collection first, so that the peak is the case's own.
void StartCounting(lua_State *L)
{
    lua_gc(L, LUA_GCCOLLECT);
    g_counts.peak = g_counts.now;
}

void Check(benchmark::State &state, int got, long long expected)
{
    if (got != expected)
        state.SkipWithError(("computed " + std::to_string(got) + ", expected " + std::to_string(expected)).c_str());
}

void ReportMemory(benchmark::State &state, size_t before)
{
    state.counters["peak_kB"] = (double)(g_counts.peak - before) / 1024.0;
    state.counters["used_kB"] = (double)GcCount(Lua()) / 1024.0;
}

// The case's function is looked up once; each run calls it from C.
void Run(benchmark::State &state, const char *function, long long expected)
{
    lua_State *L = Lua();
    StartCounting(L);
    const size_t before = g_counts.now;
    lua_getglobal(L, function);
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    ReportMemory(state, before);
    Check(state, LevelInt("result"), expected);
}

// Every resume wakes each coroutine once, and each wake counts itself.
void Resume(benchmark::State &state, int threads)
{
    lua_State *L = Lua();
    StartCounting(L);
    const size_t before = g_counts.now;
    lua_getglobal(L, "spawnsleepers");
    lua_pushinteger(L, threads);
    lua_call(L, 1, 0);
    lua_gc(L, LUA_GCCOLLECT);
    state.counters["B/thread"] = (double)(g_counts.now - before) / threads;
    lua_getglobal(L, "resumeall");
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        lua_call(L, 0, 0);
    }
    lua_pop(L, 1);
    state.counters["threads"] = threads;
    ReportMemory(state, before);
    Check(state, LevelInt("wakes"), (long long)state.iterations() * threads);
    lua_getglobal(L, "freesleepers");
    lua_call(L, 0, 0);
    lua_gc(L, LUA_GCCOLLECT);
}
} // namespace
