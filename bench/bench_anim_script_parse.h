// The player animation script's load against one plain tokenizer pass over
// the same text: a generated script of the size of a full game's (30 move
// types and 25 events of 8 items of 2 commands, 300 animations). The load
// reads the file, parses it twice and builds the "multiplayer" tree between
// the passes; its time over the tokenizer's is the "ratio" counter of the
// last case. The tree's build (references, animation loads) and the file's
// read cost the same whatever the parser does, so that case also reports
// "parseRatio": the two passes, i.e. the load less the build of the same
// tree alone and less a read of the same file, over the tokenizer (aim: 4
// or below). Included by a benchmark program; each case starts and stops the
// script's environment (tests/support/anim_script_load.h) around its loop.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "tests/support/anim_script_load.h"
#include "tools/animscriptwriter/animscriptwriter.h"

namespace benchanimscript
{
inline const asw::Script &Script()
{
    static const asw::Script script = []
    {
        asw::GenerateParams params;
        params.moveTypes = 30;
        params.items = 8;
        params.commands = 2;
        params.animations = 300;
        return asw::Generate(params);
    }();
    return script;
}

inline const std::string &ScriptText()
{
    static const std::string text = asw::Write(Script());
    return text;
}

inline const std::set<std::string> &Names()
{
    static const std::set<std::string> names = asw::AnimationNames(Script());
    return names;
}

// The environment of one case with the script written: each case starts it
// and stops it again (its file system, hunk and server script instance), so
// that the cases of the program that includes this leave one another alone
// as long as they also start what they use.
struct Session
{
    animscriptload::Env env;
    Session()
    {
        static const bool once = []
        {
            _putenv("VARNHOLD_UNATTENDED=1");
            Sys_InitCriticalSections();
            Sys_InitMainThread();
            Sys_SetConsoleCapture(animscriptload::DiscardConsole);
            return true;
        }();
        (void)once;
        env.Start();
        env.Write(ScriptText(), Names());
    }
    ~Session() { env.Stop(); }
};

// One pass of the shared tokenizer over the text; the count of its tokens.
inline int TokenizeOnce(const std::string &text)
{
    Com_BeginParseSession("bench_anim_script_parse");
    const char *data = text.c_str();
    int tokens = 0;
    for (;;)
    {
        const char *token = Com_Parse(&data);
        if (!data || !*token)
            break;
        ++tokens;
    }
    Com_EndParseSession();
    return tokens;
}
}   // namespace benchanimscript

static void BM_AnimScriptLoad(benchmark::State &state)
{
    benchanimscript::Session session;
    animscriptload::Env &env = session.env;
    for (auto _ : state)
    {
        const std::string message = env.Load();
        if (!message.empty())
        {
            state.SkipWithError(message.c_str());
            break;
        }
        state.SetIterationTime(env.lastLoadSeconds);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)benchanimscript::ScriptText().size());
}
BENCHMARK(BM_AnimScriptLoad)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The tree's part of a load alone.
static void BM_AnimScriptTreeBuild(benchmark::State &state)
{
    benchanimscript::Session session;
    animscriptload::Env &env = session.env;
    for (auto _ : state)
    {
        const double seconds = env.TreeOnly(benchanimscript::Names());
        if (seconds < 0)
        {
            state.SkipWithError("the tree did not build");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_AnimScriptTreeBuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_AnimScriptTokenize(benchmark::State &state)
{
    benchanimscript::Session session;   // the same start as the load's: parse sessions and memory
    const std::string &text = benchanimscript::ScriptText();
    for (auto _ : state)
        benchmark::DoNotOptimize(benchanimscript::TokenizeOnce(text));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_AnimScriptTokenize)->Unit(benchmark::kMicrosecond);

// All four in turn; "ratio" is the load's time over the tokenizer's,
// "parseRatio" the load's less the tree's and the read's over the
// tokenizer's. Each is the median of its iterations: a file read under
// load varies by more than the difference the ratio is to show.
static void BM_AnimScriptLoadOverTokenize(benchmark::State &state)
{
    benchanimscript::Session session;
    animscriptload::Env &env = session.env;
    const std::string &text = benchanimscript::ScriptText();
    std::vector<double> load, tokenize, tree, read;
    for (auto _ : state)
    {
        const std::string message = env.Load();
        if (!message.empty())
        {
            state.SkipWithError(message.c_str());
            break;
        }
        load.push_back(env.lastLoadSeconds);
        tree.push_back(std::max(0.0, env.TreeOnly(benchanimscript::Names())));
        read.push_back(std::max(0.0, env.ReadOnly()));
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(benchanimscript::TokenizeOnce(text));
        tokenize.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double tokenizeMedian = BenchMedian(tokenize);
    const double loadMedian = BenchMedian(load);
    state.counters["ratio"] = tokenizeMedian > 0 ? loadMedian / tokenizeMedian : 0;
    state.counters["parseRatio"] =
        tokenizeMedian > 0
            ? (loadMedian - BenchMedian(tree) - BenchMedian(read)) / tokenizeMedian
            : 0;
    state.counters["readUs"] = 1e6 * BenchMedian(read);
}
BENCHMARK(BM_AnimScriptLoadOverTokenize)->Unit(benchmark::kMicrosecond);
