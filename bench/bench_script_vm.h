// The script cases of the interpreter benchmarks, shared by the timed
// program (bench_script_vm, side by side with Lua) and the counting one
// (bench_script_vm_ops, whose copy of the interpreter counts opcodes):
// recursive fib(27), a numeric loop of 10^7 steps with locals and
// arithmetic, string building, field and array access, and 10,000 threads
// that wait and wake every frame. Each case runs one level thread from game
// code.
#pragma once

#include <string.h>

#include "bench/bench_script_instance.h"
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"

namespace scrbench
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kThreads = 10000;

enum Case
{
    CASE_FIB,
    CASE_LOOP,
    CASE_STRINGS,
    CASE_FIELDS,
    CASE_SPAWN_SLEEPERS,
    CASE_COUNT,
};

const char kScript[] =
    "fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
    "runfib() { level.result = fib(27); }\n"
    "loop() { s = 0; k = 3; for (i = 0; i < 10000000; i++) { t = i % 100 * k; s = s + t - i % 7; } level.result = s; }\n"
    "strings() { n = 0; for (j = 0; j < 2000; j++) { s = \"\"; for (i = 0; i < 50; i++) s = s + \"ab\" + i; n += s.size; }\n"
    "  level.result = n; }\n"
    "fields() { a = []; for (i = 0; i < 100; i++) a[i] = i; level.x = 0; level.s = spawnstruct(); level.s.y = 1;\n"
    "  for (k = 0; k < 1000000; k++) { level.x = level.x + a[k % 100] + level.s.y; } level.result = level.x; }\n"
    "sleeper() { for (;;) { wait 0.05; level.wakes++; } }\n"
    "spawnsleepers(n) { level.wakes = 0; for (i = 0; i < n; i++) thread sleeper(); }\n";

// What each case leaves in level.result (the sleepers count their wakes in
// level.wakes instead): the peer in Lua must reach the same. The loop's sum
// stays below 2^31, so that the script's 32-bit ints and Lua's 64-bit ones
// agree: 3 x (i % 100) summed is 1,485,000,000, less 29,999,994 for i % 7.
const int kFibResult = 196418;
const int kLoopResult = 1455000006;
// 2000 strings of "ab" and the numbers 0 to 49: 100 + 10 + 80 characters.
const int kStringsResult = 2000 * 190;
// Each step adds k % 100 and 1.
const int kFieldsResult = 10000 * 4950 + 1000000;
const int kExpected[] = {kFibResult, kLoopResult, kStringsResult, kFieldsResult};

inline void Bi_SpawnStruct()
{
    unsigned s = Scr_AllocStruct(kInst);
    Scr_AddObject(kInst, s);
    Scr_ReleaseObject(s, kInst);
}

inline ScrBuiltinFunc Functions(const char **name, int *)
{
    return strcmp(*name, "spawnstruct") == 0 ? Bi_SpawnStruct : nullptr;
}

inline unsigned FrozenClock()
{
    return 0;
}

struct ScriptWorld
{
    unsigned handles[CASE_COUNT];
    const char *names[CASE_COUNT] = {"runfib", "loop", "strings", "fields", "spawnsleepers"};
    bool ready = false;
};

inline ScriptWorld &World()
{
    static ScriptWorld w;
    if (w.ready)
        return w;
    StartCompiler(kInst, Functions);
    Scr_InitInstance(kInst);
    // The loop guard watches a clock that stands still: the long loops run.
    Scr_SetLoopClock(FrozenClock);
    Scr_BeginCompile(kInst);
    Scr_CompileScriptText(kInst, "maps/bench", kScript, (int)strlen(kScript));
    for (int i = 0; i < CASE_COUNT; ++i)
        w.handles[i] =
            (unsigned)(Scr_GetFunctionCodePos(kInst, "maps/bench", w.names[i]) - Scr_GetProgramStart(kInst));
    Scr_EndCompile(kInst);
    Scr_CreateGlobalObjects(kInst);
    w.ready = true;
    return w;
}

// The int in a field of level (0 when it is not an int), to check what a
// case computed.
inline int LevelInt(const char *field)
{
    ScrStackValue v = Scr_EvalFieldValue(kInst, scr_varPub[kInst].levelId, Scr_GetCanonicalId(field, kInst));
    const int result = v.type == SCR_TYPE_INT ? (int)v.value : 0;
    Scr_ReleaseStackSlot(kInst, &v);
    return result;
}

// One run of a case that ends: its level thread from start to finish.
inline void RunCase(int which)
{
    Scr_ReleaseObject(Scr_ExecLevelThread(kInst, World().handles[which], 0), kInst);
}

// Starts the sleepers and steps the frame in which they first wait; every
// frame from then on wakes them all.
inline void StartSleepers()
{
    Scr_AddInt(kInst, kThreads);
    Scr_ReleaseObject(Scr_ExecLevelThread(kInst, World().handles[CASE_SPAWN_SLEEPERS], 1), kInst);
    Scr_RunFrame(kInst);
}
} // namespace scrbench
