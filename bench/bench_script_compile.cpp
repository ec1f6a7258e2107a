// Compile time of a generated set of level scripts of about 2 MB (many
// functions with loops, calls, fields and strings), in MB of source per
// second, side by side with Lua 5.4 loading equivalent generated source
// through luaL_loadbuffer (parse and byte code, no run).
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "bench/bench_script_instance.h"
#include "script/scr_compiler_local.h"

extern "C" {
#include "lua5.4/lauxlib.h"
#include "lua5.4/lua.h"
}

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kFiles = 16;
const int kFunctionsPerFile = 245;
const int kFilesPerLoad = 4;

std::string ScriptFunction(int file, int k)
{
    const std::string n = std::to_string(file) + "_" + std::to_string(k);
    return "func_" + n + "(a, b)\n{\n"
           "\ttotal = 0;\n"
           "\tfor (i = 0; i < a; i++)\n\t{\n"
           "\t\ttotal += helper_" + n + "(i, b) * 3;\n"
           "\t\tif (total > 1000 && b != 2)\n\t\t\tlevel.counter++;\n"
           "\t\telse\n\t\t\tself notify(\"tick\", i, \"phase_" + n + "\");\n"
           "\t}\n"
           "\twhile (total > 0)\n\t{\n"
           "\t\ttotal -= 7;\n"
           "\t\tname = \"label_" + n + "_\" + total;\n"
           "\t\tprint(name, \"some text that a level script would show\", 1.5, level.players[0].origin);\n"
           "\t\tif (isdefined(level.flag) && level.flag == \"ready\")\n\t\t\tbreak;\n"
           "\t}\n"
           "\treturn total + a * (b - 1);\n}\n\n"
           "helper_" + n + "(x, y)\n{\n\tresult = x * y + 1;\n\treturn result;\n}\n\n";
}

std::string LuaFunction(int file, int k)
{
    const std::string n = std::to_string(file) + "_" + std::to_string(k);
    return "function func_" + n + "(a, b)\n"
           "\tlocal total = 0\n"
           "\tfor i = 0, a - 1 do\n"
           "\t\ttotal = total + helper_" + n + "(i, b) * 3\n"
           "\t\tif total > 1000 and b ~= 2 then\n\t\t\tlevel.counter = level.counter + 1\n"
           "\t\telse\n\t\t\tnotify(self, \"tick\", i, \"phase_" + n + "\")\n"
           "\t\tend\n\tend\n"
           "\twhile total > 0 do\n"
           "\t\ttotal = total - 7\n"
           "\t\tlocal name = \"label_" + n + "_\" .. total\n"
           "\t\tprint(name, \"some text that a level script would show\", 1.5, level.players[1].origin)\n"
           "\t\tif level.flag ~= nil and level.flag == \"ready\" then\n\t\t\tbreak\n\t\tend\n"
           "\tend\n"
           "\treturn total + a * (b - 1)\nend\n\n"
           "function helper_" + n + "(x, y)\n\tlocal result = x * y + 1\n\treturn result\nend\n\n";
}

struct SourceSet
{
    std::vector<std::string> files;
    size_t bytes = 0;
};

const SourceSet &Scripts()
{
    static SourceSet set;
    if (set.files.empty())
    {
        for (int f = 0; f < kFiles; ++f)
        {
            std::string text;
            for (int k = 0; k < kFunctionsPerFile; ++k)
                text += ScriptFunction(f, k);
            set.bytes += text.size();
            set.files.push_back(text);
        }
    }
    return set;
}

const SourceSet &LuaSources()
{
    static SourceSet set;
    if (set.files.empty())
    {
        for (int f = 0; f < kFiles; ++f)
        {
            std::string text;
            for (int k = 0; k < kFunctionsPerFile; ++k)
                text += LuaFunction(f, k);
            set.bytes += text.size();
            set.files.push_back(text);
        }
    }
    return set;
}

void Bench_Noop() {}

ScrBuiltinFunc Bench_Functions(const char **name, int *)
{
    std::string n = *name;
    return n == "print" || n == "isdefined" ? Bench_Noop : nullptr;
}

void Bench_StartScripts()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    scrbench::StartCompiler(kInst, Bench_Functions);
}

// One pass over the set: loads of four files each.
size_t Bench_CompileSet(const SourceSet &set)
{
    size_t code = 0;
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) != 0)
    {
        fprintf(stderr, "compile error: %s\n", Com_GetErrorMessage());
        exit(1);
    }
    for (int f = 0; f < kFiles; ++f)
    {
        if (f % kFilesPerLoad == 0)
        {
            if (f)
                code += (size_t)(Scr_GetProgramEnd(kInst) - Scr_GetProgramStart(kInst));
            Scr_ClearCanonicalIds(kInst);
            Scr_BeginCompile(kInst);
        }
        char name[32];
        snprintf(name, sizeof(name), "maps/bench_%d", f);
        const std::string &text = set.files[(size_t)f];
        Scr_CompileScriptText(kInst, name, text.data(), (int)text.size());
    }
    code += (size_t)(Scr_GetProgramEnd(kInst) - Scr_GetProgramStart(kInst));
    Scr_EndCompile(kInst);
    return code;
}

void BM_ScriptCompile(benchmark::State &state)
{
    Bench_StartScripts();
    const SourceSet &set = Scripts();
    size_t code = 0;
    for (auto _ : state)
        code = Bench_CompileSet(set);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)set.bytes);
    state.counters["source_bytes"] = (double)set.bytes;
    state.counters["code_bytes"] = (double)code;
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMillisecond);

// The scanner and parser alone, building the trees of the same set.
void BM_ScriptParseOnly(benchmark::State &state)
{
    Bench_StartScripts();
    const SourceSet &set = Scripts();
    for (auto _ : state)
    {
        for (const std::string &text : set.files)
        {
            Scr_InitAllocNode(kInst);
            ScrParseRoot root;
            Scr_ParseText(kInst, text.data(), (int)text.size(), &root);
            Scr_ReleaseAllocNode(kInst);
        }
    }
    Scr_ShutdownAllocNode(kInst);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)set.bytes);
}
BENCHMARK(BM_ScriptParseOnly)->Unit(benchmark::kMillisecond);

// The scanner alone (tokens and their interned names and strings).
void BM_ScriptScanOnly(benchmark::State &state)
{
    Bench_StartScripts();
    const SourceSet &set = Scripts();
    for (auto _ : state)
    {
        for (const std::string &text : set.files)
        {
            Scr_BeginScan(kInst, text.data(), (int)text.size());
            uint32_t value;
            int pos;
            while (Scr_ScanToken(&value, &pos))
                ;
        }
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)set.bytes);
}
BENCHMARK(BM_ScriptScanOnly)->Unit(benchmark::kMillisecond);

void BM_LuaLoad(benchmark::State &state)
{
    const SourceSet &set = LuaSources();
    lua_State *L = luaL_newstate();
    for (auto _ : state)
    {
        for (const std::string &text : set.files)
        {
            if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK)
            {
                fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
                exit(1);
            }
            lua_pop(L, 1);
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    lua_close(L);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)set.bytes);
    state.counters["source_bytes"] = (double)set.bytes;
}
BENCHMARK(BM_LuaLoad)->Unit(benchmark::kMillisecond);
} // namespace
