// Technique files read through the real loader against one plain tokenizer
// pass (Com_Parse) over the same texts: 64 generated techniques of four
// passes each, every pass binding its shaders' parameters one by one, with
// comments, vertex mappings and a declTypes block. The shaders are warm (in
// the registry) and the state map registered, so the loader's time is the
// parse, the argument checks and the constant tables it reads. The paired
// case times both per iteration and reports the loader's speed over the
// tokenizer's: "loadOverTokenizer" with the loader's file reads, and
// "parseOverTokenizer" without them (the load less a read of the same files,
// which the search path's probes dominate under Wine; aim: at least 0.5).
// Included by a
// benchmark program; the case starts its own file system over a tree of its
// own and shuts it down again, so other cases of that program start theirs.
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
    std::vector<std::string> texts;
    size_t bytes = 0;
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

// A fresh hunk with the shaders registered and the state map loaded: every
// technique loaded once.
inline bool StartRound()
{
    ClearRegistries();
    Com_InitHunkMemoryOfSize(16 << 20);
    R_LoadShaderLibrary();
    for (int t = 0; t < TECHNIQUE_FILES; ++t)
        if (!Material_LoadTechnique(TechniqueName(t).c_str(), 1))
            return false;
    return true;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double LoadAll()
{
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < TECHNIQUE_FILES; ++t)
        if (!Material_LoadTechnique(TechniqueName(t).c_str(), 1))
            abort();
    return SecondsSince(start);
}

// What the loader's read of the files costs alone (the search path's probes
// dominate it under Wine).
inline double ReadAll()
{
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < TECHNIQUE_FILES; ++t)
    {
        void *buffer = nullptr;
        if (FS_ReadFile(("techniques/" + TechniqueName(t) + ".tech").c_str(), &buffer) < 0)
            abort();
        FS_FreeFile(buffer);
    }
    return SecondsSince(start);
}

inline double TokenizeAll()
{
    auto start = std::chrono::steady_clock::now();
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
    benchmark::DoNotOptimize(tokens);
    return SecondsSince(start);
}
}   // namespace benchtechparse

// Each iteration: a warm round of all 64 techniques through the loader, a
// read of their files, and the tokenizer over the same texts.
inline void BM_TechniqueParseOverTokenizer(benchmark::State &state)
{
    using namespace benchtechparse;
    StartEnvironment();
    if (!StartRound())
    {
        state.SkipWithError("a generated technique did not load");
        ClearRegistries();
        FS_Shutdown();
        return;
    }
    double loadSeconds = 0, readSeconds = 0, tokenSeconds = 0;
    int rounds = 0;
    for (auto _ : state)
    {
        double load = LoadAll();
        double read = ReadAll();
        double tokens = TokenizeAll();
        loadSeconds += load;
        readSeconds += read;
        tokenSeconds += tokens;
        ++rounds;
        state.SetIterationTime(load);
        state.PauseTiming();
        StartRound();
        state.ResumeTiming();
    }
    double kb = (double)Env().bytes / 1024.0 * rounds;
    double parseSeconds = loadSeconds - readSeconds;
    if (parseSeconds < 1e-6)
        parseSeconds = 1e-6;
    state.counters["load_KBps"] = kb / loadSeconds;
    state.counters["parse_KBps"] = kb / parseSeconds;
    state.counters["tokenizer_KBps"] = kb / tokenSeconds;
    state.counters["loadOverTokenizer"] = tokenSeconds / loadSeconds;
    state.counters["parseOverTokenizer"] = tokenSeconds / parseSeconds;
    printf("technique parsing: %.0f KB/s (%.0f KB/s with the file reads), tokenizer %.0f KB/s, ratio %.3f "
           "(aim: at least 0.5)\n",
           kb / parseSeconds, kb / loadSeconds, kb / tokenSeconds, tokenSeconds / parseSeconds);
    ClearRegistries();
    Com_ReleaseHunkMemory();
    FS_Shutdown();
}
BENCHMARK(BM_TechniqueParseOverTokenizer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
