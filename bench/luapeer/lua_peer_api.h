// The two Lua peers of bench_script_vm, each a table of its cases
// (luapeer/lua_peer.h is their one body).
#pragma once

#include <benchmark/benchmark.h>

struct LuaPeer
{
    // Runs the case's Lua function per iteration and checks its result.
    void (*run)(benchmark::State &state, const char *function, long long expected);
    // Starts that many waiting coroutines and resumes them all per iteration.
    void (*resume)(benchmark::State &state, int threads);
};

extern const LuaPeer kLuaStock;   // 64-bit integers, doubles
extern const LuaPeer kLua32;      // LUA_32BITS: 32-bit integers, floats
