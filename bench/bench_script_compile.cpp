// Compile time of a generated set of level scripts of about 2 MB (many
// functions with loops, calls, fields and strings), in MB of source per
// second, side by side with Lua 5.4 loading equivalent generated source
// through luaL_loadbuffer (parse and byte code, no run).
//
// A level's script load with includes: BM_LevelScriptLoad/0 the default
// game's script tree (every script the common zone holds, each loaded by
// name, the files they include read and compiled once), /1 a generated set
// of the same shape, ten times its size: files that include shared utility
// files and call their functions. Sources are the database's raw files, as
// a game with fast files reads them. BM_LuaLevelSetLoad/1 loads the same
// generated program written in Lua, one chunk per file.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_input.h"
#include "bench/bench_script_instance.h"
#include "database/db_local.h"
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

// ---- A level's script set with includes ----

struct LevelSet
{
    std::vector<std::string> names;   // without ".gsc": the names the load asks for
    std::vector<std::string> texts;
    std::vector<std::string> lua;     // the generated set's program in Lua, one chunk per file
    size_t bytes = 0;
    size_t luaBytes = 0;
};

// The default game's tree: the ".gsc" raw files of the common zone's
// description. Without its folder, its description or a file it names the
// program stops: a tree of no files would time nothing.
LevelSet DefaultTree()
{
    std::string zones = BenchDataFolder() + "/zones/";
    LevelSet set;
    std::istringstream lines(BenchReadInput(zones + "common.zone"));
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string kind, name, file;
        if (!(words >> kind >> name >> file) || kind != "rawfile" || name.size() < 4 ||
            name.compare(name.size() - 4, 4, ".gsc") != 0)
            continue;
        set.names.push_back(name.substr(0, name.size() - 4));
        set.texts.push_back(BenchReadInput(zones + file));
        set.bytes += set.texts.back().size();
    }
    if (set.names.empty())
        BenchInputMissing("the scripts of \"" + zones + "common.zone\" (it names none)");
    return set;
}

// The tree's shape: a few utility files that many small files include, each
// file a handful of short functions calling the utilities. Ten utility
// files and as many files that include one each as the size asks for; six
// functions a file keep their count well inside the zone's 1024 raw files
// while the default tree grows.
LevelSet GeneratedTree(size_t targetBytes)
{
    const int kEventsPerFile = 6;
    LevelSet set;
    const int utilities = 10;
    for (int u = 0; u < utilities; ++u)
    {
        std::string n = std::to_string(u);
        std::string gsc, lua;
        for (int f = 0; f < 6; ++f)
        {
            std::string fn = "util" + n + "_" + std::to_string(f);
            gsc += fn + "(ent, value)\n{\n\tif (!isdefined(ent.flags))\n\t\tent.flags = [];\n"
                   "\tent.flags[value] = true;\n\tent notify(\"flag_set\", value);\n\treturn value + 1;\n}\n\n";
            lua += "function " + fn + "(ent, value)\n\tif ent.flags == nil then\n\t\tent.flags = {}\n\tend\n"
                   "\tent.flags[value] = true\n\tnotify(ent, \"flag_set\", value)\n\treturn value + 1\nend\n\n";
        }
        set.names.push_back("maps/_util" + n);
        set.texts.push_back(gsc);
        set.lua.push_back(lua);
    }
    for (int i = 0; set.bytes < targetBytes; ++i)
    {
        std::string n = std::to_string(i), u = std::to_string(i % utilities);
        std::string gsc = "#include maps\\_util" + u + ";\n\n", lua;
        for (int f = 0; f < kEventsPerFile; ++f)
        {
            std::string fn = "event" + n + "_" + std::to_string(f);
            gsc += fn + "()\n{\n\tlevel endon(\"end_" + n + "\");\n\tcount = util" + u + "_" +
                   std::to_string(f) + "(level, " + std::to_string(f) + ");\n"
                   "\tfor (i = 0; i < count; i++)\n\t\tlevel notify(\"tick\", i);\n\treturn count;\n}\n\n";
            lua += "function " + fn + "()\n\tlocal count = util" + u + "_" + std::to_string(f) + "(level, " +
                   std::to_string(f) + ")\n\tfor i = 0, count - 1 do\n\t\tnotify(level, \"tick\", i)\n\tend\n"
                   "\treturn count\nend\n\n";
        }
        set.names.push_back("maps/gen_" + n);
        set.texts.push_back(gsc);
        set.lua.push_back(lua);
        for (size_t k = set.texts.size() - (i ? 1 : utilities + 1); k < set.texts.size(); ++k)
        {
            set.bytes += set.texts[k].size();
            set.luaBytes += set.lua[k].size();
        }
    }
    return set;
}

const LevelSet &LevelSets(int which)
{
    static LevelSet sets[2];
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        sets[0] = DefaultTree();
        sets[1] = GeneratedTree(10 * sets[0].bytes);
    }
    return sets[which];
}

// Builtins of the default game's tree and the generated set: any name not
// defined in a script is taken as a builtin that does nothing.
ScrBuiltinFunc Bench_AnyFunction(const char **, int *)
{
    return Bench_Noop;
}

// The sets' files as the database's raw files, found by the loader the way
// a game with fast files finds them.
void Bench_AddRawFiles()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    Dvar_Init();
    Dvar_RegisterBool("useFastFile", true, 0, "");
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
    Dvar_RegisterString("fs_game", "", 0, "");
    for (int which = 0; which < 2; ++which)
    {
        const LevelSet &set = LevelSets(which);
        for (size_t i = 0; i < set.names.size(); ++i)
        {
            RawFile *raw = new RawFile;
            std::string *name = new std::string(set.names[i] + ".gsc");
            raw->name = name->c_str();
            raw->len = (int)set.texts[i].size();
            raw->buffer = set.texts[i].c_str();
            XAssetHeader header;
            header.rawfile = raw;
            DB_AddAsset(ASSET_TYPE_RAWFILE, header);
        }
    }
}

void BM_LevelScriptLoad(benchmark::State &state)
{
    scrbench::StartCompiler(kInst, Bench_AnyFunction);
    Scr_SetBuiltinLookups(kInst, Bench_AnyFunction, Bench_AnyFunction);
    Bench_AddRawFiles();
    const LevelSet &set = LevelSets((int)state.range(0));
    for (auto _ : state)
    {
        ComRestartPoint restartPoint;
        if (Com_SetRestartPoint(restartPoint) != 0)
        {
            state.SkipWithError(Com_GetErrorMessage());
            com_errorEntered = 0;
            break;
        }
        Scr_BeginLoadScripts(kInst, 0);
        for (const std::string &name : set.names)
            if (!Scr_LoadScriptByName(name.c_str(), kInst))
            {
                state.SkipWithError("a script of the set was not found");
                break;
            }
        Scr_EndLoadScripts(kInst);
        Scr_FreeScripts(kInst);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)set.bytes);
    state.counters["files"] = (double)set.names.size();
    state.counters["source_bytes"] = (double)set.bytes;
}
BENCHMARK(BM_LevelScriptLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The generated set's program in Lua: every file loaded once, as the script
// load compiles each file once however many include it. Bytes per second
// are of the script source, so both sides are credited with the same work.
void BM_LuaLevelSetLoad(benchmark::State &state)
{
    const LevelSet &set = LevelSets((int)state.range(0));
    lua_State *L = luaL_newstate();
    for (auto _ : state)
    {
        for (const std::string &text : set.lua)
        {
            if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK)
            {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
            lua_pop(L, 1);
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    lua_close(L);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)set.bytes);
    state.counters["files"] = (double)set.lua.size();
    state.counters["lua_source_bytes"] = (double)set.luaBytes;
}
BENCHMARK(BM_LuaLevelSetLoad)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
