// Technique files parsed by the real loader against one plain tokenizer
// pass (Com_Parse) over the same texts: 64 generated techniques of four
// passes each, every pass binding its shaders' parameters one by one, with
// comments, vertex mappings and a declTypes block. The shaders are warm (in
// the registry) and the state map registered, so the loader's time is the
// parse, the argument checks and the constant tables it reads. Both sides
// read the same texts from memory and are timed in paired rounds (which goes
// first alternates); each side's result is checked: the tokenizer's token
// count, and the loader's records against those the files loaded into. The
// case reports the median of the rounds' ratios of the loader's speed over
// the tokenizer's, "parseOverTokenizer" (aim: at least 0.5), and the load
// with its file reads apart ("load_KBps": the search path's probes dominate
// it under Wine). Included by a benchmark program; the case starts its own
// file system over a tree of its own and shuts it down again, so other cases
// of that program start theirs.
#pragma once

#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "renderer/material/r_shader_local.h"
#include "renderer/material/r_technique_local.h"
#include "tests/support/test_files.h"

namespace benchtechparse
{
constexpr int TECHNIQUE_FILES = 64;
constexpr int SHADER_PAIRS = 4;

inline std::string ShaderName(int pair, bool pixel)
{
    return "tp_" + std::to_string(pair) + (pixel ? "_ps.hlsl" : "_vs.hlsl");
}

inline std::string VertexShaderText(int pair)
{
    return "row_major float4x4 worldViewProjectionMatrix;\n"
           "float4 windDirection;\n"
           "float4 codeMeshArg[2];\n"
           "float4 materialWave;\n"
           "struct VsIn { float4 position : POSITION; float3 normal : NORMAL; float2 uv : TEXCOORD0;"
           " float4 color : COLOR0; };\n"
           "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; float3 normal : TEXCOORD1;"
           " float4 color : COLOR0; };\n"
           "VsOut vs_main(VsIn v)\n"
           "{\n"
           "    VsOut o;\n"
           "    float4 p = v.position + windDirection * materialWave.x + codeMeshArg[0] * codeMeshArg[1].x;\n"
           "    o.position = mul(p, worldViewProjectionMatrix);\n"
           "    o.uv = v.uv * " +
           std::to_string(pair + 1) +
           ".0;\n"
           "    o.normal = v.normal;\n"
           "    o.color = v.color;\n"
           "    return o;\n"
           "}\n";
}

inline std::string PixelShaderText(int pair)
{
    return "Texture2D colorMap;\nSamplerState colorMapSampler;\n"
           "Texture2D normalMap;\nSamplerState normalMapSampler;\n"
           "Texture2D detailMap;\nSamplerState detailMapSampler;\n"
           "float4 fogColor;\nfloat4 fogConsts;\nfloat4 materialColor;\nfloat4 tint;\nfloat4 __zero;\n"
           "float4 ps_main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float4 color : COLOR0) : COLOR\n"
           "{\n"
           "    float4 c = colorMap.Sample(colorMapSampler, uv) * detailMap.Sample(detailMapSampler, uv * " +
           std::to_string(pair + 2) +
           ".0);\n"
           "    float3 n = normalMap.Sample(normalMapSampler, uv).xyz * normal;\n"
           "    c.rgb = lerp(c.rgb * n.z, fogColor.rgb, saturate(fogConsts.x));\n"
           "    return c * materialColor * tint * color + __zero;\n"
           "}\n";
}

inline std::string PassText(int technique, int pass)
{
    int pair = (technique + pass) % SHADER_PAIRS;
    char text[2048];
    snprintf(text, sizeof(text),
             "{\n"
             "    // pass %d of technique %d\n"
             "    stateMap \"default\";\n"
             "    vertexShader 3.0 \"%s\"\n"
             "    {\n"
             "        worldViewProjectionMatrix = constant.worldViewProjectionMatrix;\n"
             "        windDirection = constant.windDirection;\n"
             "        codeMeshArg = constant.codeMeshArg;\n"
             "        materialWave = material.waveParms%d;  /* one name per technique */\n"
             "    }\n"
             "    pixelShader 3.0 \"%s\"\n"
             "    {\n"
             "        colorMapSampler = material.colorMap;\n"
             "        normalMapSampler = material.normalMap;\n"
             "        detailMapSampler = sampler.white;\n"
             "        fogColor = constant.fogColor;\n"
             "        fogConsts = constant.fogConsts;\n"
             "        materialColor = constant.materialColor;\n"
             "        tint = float4(0.25, 0.5, -0.75, 1);\n"
             "    }\n"
             "    vertex.position = code.position;\n"
             "    vertex.normal = code.normal;\n"
             "    vertex.texcoord[0] = code.texcoord[0];\n"
             "    vertex.color[0] = code.color;\n"
             "    declTypes { float4 float3 float2 color }\n"
             "}\n",
             pass, technique, ShaderName(pair, false).c_str(), technique % 8, ShaderName(pair, true).c_str());
    return text;
}

inline std::string TechniqueText(int technique)
{
    std::string text = "// generated technique " + std::to_string(technique) + "\n";
    for (int pass = 0; pass < 4; ++pass)
        text += PassText(technique, pass);
    return text;
}

inline std::string TechniqueName(int technique)
{
    return "tp_" + std::to_string(technique);
}

struct Environment
{
    std::string root;
    std::vector<std::string> names;
    std::vector<std::string> texts;
    size_t bytes = 0;
    size_t tokens = 0;                  // what the tokenizer finds in the texts
    std::vector<uint32_t> signatures;   // of the records the files loaded into
    std::vector<MaterialTechnique *> parsed;
};

inline Environment &Env()
{
    static Environment env;
    return env;
}

// The tree and a file system over it; the dvar system when none runs yet.
inline void StartEnvironment()
{
    Environment &env = Env();
    if (!Dvar_IsInitialized())
    {
        Sys_InitCriticalSections();
        Sys_InitMainThread();
        Dvar_Init();
    }
    if (env.root.empty())
    {
        env.root = testfiles::WorkingFolder() + "\\bench_technique_parse_" + std::to_string(GetCurrentProcessId());
        testfiles::RemoveTree(env.root);
        std::string shared = env.root + "\\base\\main_shared";
        testfiles::MakeFolders(env.root + "\\appdata");
        bool written = testfiles::WriteWholeFile(env.root + "\\base\\main\\fileSysCheck.cfg", "// bench\n");
        const char *sections[] = {"alphaTest",  "blendFunc",  "separateAlphaBlendFunc", "cullFace", "depthTest",
                                  "depthWrite", "colorWrite", "polygonOffset",          "stencil",  "wireframe"};
        std::string stateMap;
        for (const char *section : sections)
            stateMap += std::string(section) + " { default: passthrough; }\n";
        written = written && testfiles::WriteWholeFile(shared + "\\statemaps\\default.sm", stateMap);
        for (int pair = 0; pair < SHADER_PAIRS && written; ++pair)
            written =
                testfiles::WriteWholeFile(shared + "\\shaders\\" + ShaderName(pair, false), VertexShaderText(pair)) &&
                testfiles::WriteWholeFile(shared + "\\shaders\\" + ShaderName(pair, true), PixelShaderText(pair));
        for (int t = 0; t < TECHNIQUE_FILES && written; ++t)
        {
            env.names.push_back(TechniqueName(t));
            env.texts.push_back(TechniqueText(t));
            env.bytes += env.texts.back().size();
            written =
                testfiles::WriteWholeFile(shared + "\\techniques\\" + TechniqueName(t) + ".tech", env.texts.back());
        }
        if (!written)
            abort();
    }
    Dvar_SetFromStringByName("fs_basepath", (env.root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (env.root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (env.root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
}

inline void ClearRegistries()
{
    Material_ClearTechniqueRegistries();
    Material_ClearShaderRegistries();
    Material_ClearStateMaps();
    Material_ClearShaderLibrary();
}

// What a technique record holds, as one checksum: its flags, and per pass
// the shared records it points at, the argument groups and the arguments.
inline uint32_t Signature(const MaterialTechnique *technique)
{
    if (!technique)
        return 0;
    uint32_t crc = Com_Crc32(0, &technique->flags, sizeof(technique->flags));
    crc = Com_Crc32(crc, &technique->passCount, sizeof(technique->passCount));
    for (int p = 0; p < technique->passCount; ++p)
    {
        const MaterialPass &pass = technique->passArray[p];
        const void *shared[] = {pass.vertexDecl, pass.vertexShader, pass.pixelShader,
                                Material_TechniqueStateMap(technique, p)};
        crc = Com_Crc32(crc, shared, sizeof(shared));
        const uint8_t counts[] = {pass.perPrimArgCount, pass.perObjArgCount, pass.stableArgCount,
                                  pass.customSamplerFlags};
        crc = Com_Crc32(crc, counts, sizeof(counts));
        int argCount = pass.perPrimArgCount + pass.perObjArgCount + pass.stableArgCount;
        crc = Com_Crc32(crc, pass.args, (int)(sizeof(MaterialShaderArgument) * argCount));
    }
    return crc;
}

inline size_t CountTokens()
{
    size_t tokens = 0;
    for (const std::string &text : Env().texts)
    {
        const char *p = text.c_str();
        Com_BeginParseSession("tokenizer");
        Com_SetParseSpaceDelimited(0);
        Com_SetParseNegativeNumbers(1);
        while (*Com_Parse(&p))
            ++tokens;
        Com_EndParseSession();
    }
    return tokens;
}

// A fresh hunk with the shaders registered and the state map loaded: every
// technique loaded once from its file, which gives the records each round
// must build again.
inline bool StartRound()
{
    Environment &env = Env();
    ClearRegistries();
    Com_InitHunkMemoryOfSize(16 << 20);
    R_LoadShaderLibrary();
    env.signatures.clear();
    for (int t = 0; t < TECHNIQUE_FILES; ++t)
    {
        MaterialTechnique *technique = Material_LoadTechnique(TechniqueName(t).c_str(), 1);
        if (!technique)
            return false;
        env.signatures.push_back(Signature(technique));
    }
    env.tokens = CountTokens();
    return true;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The loader with its file reads.
inline double LoadAll()
{
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < TECHNIQUE_FILES; ++t)
        if (!Material_LoadTechnique(TechniqueName(t).c_str(), 1))
            abort();
    return SecondsSince(start);
}

// The loader's parse of the texts the tokenizer reads; the records are
// checked after the timing.
inline void ParseAll()
{
    Environment &env = Env();
    env.parsed.clear();
    for (int t = 0; t < TECHNIQUE_FILES; ++t)
        env.parsed.push_back(Material_ParseTechniqueText(env.names[t].c_str(), env.texts[t].c_str(), 1));
}

inline bool ParsedAsLoaded()
{
    const Environment &env = Env();
    if (env.parsed.size() != env.signatures.size())
        return false;
    for (size_t t = 0; t < env.parsed.size(); ++t)
        if (!env.parsed[t] || Signature(env.parsed[t]) != env.signatures[t])
            return false;
    return true;
}
}   // namespace benchtechparse

// Each iteration: one paired round of the loader's parse and the tokenizer
// over the same texts, then the load with its file reads, then a fresh start
// (untimed).
inline void BM_TechniqueParseOverTokenizer(benchmark::State &state)
{
    using namespace benchtechparse;
    StartEnvironment();
    Environment &env = Env();
    env.parsed.reserve(TECHNIQUE_FILES);
    if (!StartRound())
    {
        state.SkipWithError("a generated technique did not load");
        ClearRegistries();
        FS_Shutdown();
        return;
    }
    std::vector<double> ratios, parseKBps, tokenKBps, loadKBps;
    const double kb = (double)env.bytes / 1024.0;
    bool same = true;
    int round = 0;
    for (auto _ : state)
    {
        double parseSeconds = 0, tokenSeconds = 0;
        size_t tokens = 0;
        BenchTimePairedRound(
            round++, [] { ParseAll(); }, [&] { tokens = CountTokens(); }, &parseSeconds, &tokenSeconds);
        same = same && tokens == env.tokens && ParsedAsLoaded();
        double loadSeconds = LoadAll();
        state.SetIterationTime(parseSeconds);
        ratios.push_back(tokenSeconds / parseSeconds);
        parseKBps.push_back(kb / parseSeconds);
        tokenKBps.push_back(kb / tokenSeconds);
        loadKBps.push_back(kb / loadSeconds);
        state.PauseTiming();
        same = StartRound() && same;
        state.ResumeTiming();
    }
    if (!same)
        state.SkipWithError("a round's records or tokens differ from the files' own");
    const double median = BenchMedian(ratios);
    state.counters["parse_KBps"] = BenchMedian(parseKBps);
    state.counters["tokenizer_KBps"] = BenchMedian(tokenKBps);
    state.counters["load_KBps"] = BenchMedian(loadKBps);
    state.counters["parseOverTokenizer"] = median;
    BenchLabelAim(state, "parse/tokenizer", median, 0.5, false, 2);
    printf("technique parsing: %.0f KB/s (%.0f KB/s with the file reads), tokenizer %.0f KB/s, ratio %.3f "
           "(aim: at least 0.5)\n",
           BenchMedian(parseKBps), BenchMedian(loadKBps), BenchMedian(tokenKBps), median);
    ClearRegistries();
    Com_ReleaseHunkMemory();
    FS_Shutdown();
}
BENCHMARK(BM_TechniqueParseOverTokenizer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);
