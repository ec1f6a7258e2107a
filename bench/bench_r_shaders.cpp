// Registering 200 shader variants with the system's D3DX compiler: cold (the
// cache folder emptied, so every variant compiles) against warm (every
// variant comes from the cache). The variants are one template of a vertex
// and a pixel shader, told apart by a define and a constant, over one
// library file. Both ways must give the same byte code. The paired case runs
// a cold and a warm round per iteration and reports the median of the warm
// to cold ratios; the aim is at most 0.05. Within a run the sources and
// cache entries are kept in memory and only looked at (size and write
// time), so a warm round opens no file; the warm round of a new run, which
// reads every source and entry once, is a case of its own, and is paired
// with opening and reading the same files alone: under the emulation layer a
// file open costs about 0.15 ms whatever the threads, so the two files a
// variant already come to about a fifth of a cold round. Two cases show
// what reading costs: the sources through the search path, and their texts
// assembled, which a hit needs to find its entry.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "core/core.h"
#include "renderer/material/r_shader_local.h"
#include "tests/support/test_files.h"

#if __has_include("bench/bench_r_shaders_parse.h")
#include "bench/bench_r_shaders_parse.h"
#endif

namespace
{
constexpr int VARIANT_COUNT = 200;   // half vertex, half pixel shaders

std::string g_root;
std::string g_cacheFolder;

std::string VariantName(int variant)
{
    char name[32];
    snprintf(name, sizeof(name), "variant_%03d_%s.hlsl", variant / 2, variant % 2 ? "ps" : "vs");
    return name;
}

// A lit template: four-bone skinning with fog in the vertex shader, eight
// point lights with specular in the pixel shader.
std::string VariantText(int variant)
{
    char head[160];
    snprintf(head, sizeof(head),
             "#define VARIANT %d\n#include \"lib/bench_common.hlsl\"\nstatic const float tint = %d.0 / 256.0;\n",
             variant / 2, variant / 2);
    if (variant % 2 == 0)
        return std::string(head) +
               "VertexOut vs_main(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0,\n"
               "                  float4 weights : BLENDWEIGHT, float4 color : COLOR0)\n"
               "{\n"
               "    VertexOut o;\n"
               "    float4 p = mul(position, boneMatrix[0]) * weights.x + mul(position, boneMatrix[1]) * weights.y +\n"
               "               mul(position, boneMatrix[2]) * weights.z + mul(position, boneMatrix[3]) * weights.w;\n"
               "    float3 n = mul(normal, (float3x3)boneMatrix[0]) * weights.x + mul(normal, (float3x3)boneMatrix[1]) "
               "* weights.y;\n"
               "    o.position = mul(p, worldViewProjectionMatrix) * (1.0 + tint);\n"
               "    o.worldPos = mul(p, worldMatrix).xyz;\n"
               "    o.normal = normalize(mul(n, (float3x3)worldMatrix));\n"
               "    o.uv = uv * VARIANT;\n"
               "    o.color = FOG(length(o.worldPos - eyePosition.xyz) * fogDensity) * color;\n"
               "    return o;\n"
               "}\n";
    return std::string(head) +
           "float4 ps_main(float3 worldPos : TEXCOORD1, float3 normal : TEXCOORD2, float2 uv : TEXCOORD0,\n"
           "               float4 color : COLOR0) : COLOR\n"
           "{\n"
           "    float3 n = normalize(normal);\n"
           "    float3 v = normalize(eyePosition.xyz - worldPos);\n"
           "    float3 lit = ambientColor.rgb * tint;\n"
           "    LIGHT(0) LIGHT(1) LIGHT(2) LIGHT(3) LIGHT(4) LIGHT(5) LIGHT(6) LIGHT(7)\n"
           "    return colorMap.Sample(colorMapSampler, uv) * float4(lit, 1.0) * color;\n"
           "}\n";
}

void RemoveBenchTree()
{
    FS_Shutdown();
    testfiles::RemoveTree(g_root);
}

void EnsureTree()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    g_root = testfiles::WorkingFolder() + "\\bench_r_shaders_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_root);
    // Loose files are read from the shared folder; main holds only the start-up marker.
    std::string main = g_root + "\\base\\main";
    std::string shared = g_root + "\\base\\main_shared";
    testfiles::MakeFolders(shared + "\\shaders\\lib");
    testfiles::MakeFolders(g_root + "\\appdata");
    bool written = testfiles::WriteWholeFile(main + "\\fileSysCheck.cfg", "// bench\n") &&
                   testfiles::WriteWholeFile(
                       shared + "\\shaders\\lib\\bench_common.hlsl",
                       "float4x4 worldViewProjectionMatrix;\n"
                       "float4x4 worldMatrix;\n"
                       "float4x4 boneMatrix[4];\n"
                       "float4 eyePosition;\n"
                       "float4 ambientColor;\n"
                       "float4 lightPosition[8];\n"
                       "float4 lightColor[8];\n"
                       "float fogDensity;\n"
                       "float specularPower;\n"
                       "Texture2D colorMap;\n"
                       "SamplerState colorMapSampler;\n"
                       "struct VertexOut\n"
                       "{\n"
                       "    float4 position : POSITION;\n"
                       "    float2 uv : TEXCOORD0;\n"
                       "    float3 worldPos : TEXCOORD1;\n"
                       "    float3 normal : TEXCOORD2;\n"
                       "    float4 color : COLOR0;\n"
                       "};\n"
                       "/* terms shared by the variants (the compiler here\n"
                       "   calls no functions of our own) */\n"
                       "#define FOG(d) float4(saturate(1.0 - d), saturate(1.0 - d * 0.5), 1.0, 1.0)\n"
                       "#define LIGHT(i) { float3 l = lightPosition[i].xyz - worldPos; \\\n"
                       "    float fall = saturate(1.0 - dot(l, l) * lightPosition[i].w); l = normalize(l); \\\n"
                       "    float3 h = normalize(l + v); \\\n"
                       "    lit += lightColor[i].rgb * fall * (saturate(dot(n, l)) + \\\n"
                       "        pow(saturate(dot(n, h)), specularPower)); }\n");
    for (int i = 0; i < VARIANT_COUNT && written; ++i)
        written = testfiles::WriteWholeFile(shared + "\\shaders\\" + VariantName(i), VariantText(i));
    if (!written)
        abort();
    std::atexit(RemoveBenchTree);
    Dvar_SetFromStringByName("fs_basepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (g_root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
    g_cacheFolder = g_root + "\\appdata\\shadercache2";
}

// A fresh hunk and library, the registries empty (and, cold, the cache too).
void StartRound(bool cold)
{
    Material_ClearShaderRegistries();
    Material_ClearShaderLibrary();
    Com_InitHunkMemoryOfSize(32 << 20);
    R_LoadShaderLibrary();
    if (cold)
    {
        testfiles::RemoveTree(g_cacheFolder);
        Material_ResetShaderCacheCleanup();
    }
}

// Registers every variant; its byte code joined, or empty when one failed.
std::vector<uint8_t> RegisterAll()
{
    std::vector<uint8_t> code;
    for (int i = 0; i < VARIANT_COUNT; ++i)
    {
        const GfxShaderLoadDef *loadDef = nullptr;
        std::string name = VariantName(i);
        if (i % 2)
        {
            MaterialPixelShader *ps = Material_RegisterPixelShader(1, name.c_str(), 30);
            loadDef = ps ? &ps->loadDef : nullptr;
        }
        else
        {
            MaterialVertexShader *vs = Material_RegisterVertexShader(1, name.c_str(), 30);
            loadDef = vs ? &vs->loadDef : nullptr;
        }
        if (!loadDef)
            return {};
        const uint8_t *bytes = (const uint8_t *)loadDef->program;
        code.insert(code.end(), bytes, bytes + loadDef->programSize * 4);
    }
    return code;
}

double TimedRound(bool cold, std::vector<uint8_t> *code)
{
    StartRound(cold);
    auto start = std::chrono::steady_clock::now();
    *code = RegisterAll();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RegisterShaderVariantsCold(benchmark::State &state)
{
    EnsureTree();
    for (auto _ : state)
    {
        state.PauseTiming();
        StartRound(true);
        state.ResumeTiming();
        if (RegisterAll().empty())
            state.SkipWithError("a variant did not compile");
    }
    state.counters["variants"] = VARIANT_COUNT;
}
BENCHMARK(BM_RegisterShaderVariantsCold)->Unit(benchmark::kMillisecond);

void BM_RegisterShaderVariantsWarm(benchmark::State &state)
{
    EnsureTree();
    std::vector<uint8_t> cold;
    TimedRound(true, &cold);
    for (auto _ : state)
    {
        state.PauseTiming();
        StartRound(false);
        state.ResumeTiming();
        if (RegisterAll() != cold || cold.empty())
            state.SkipWithError("the cached code differs from the compiled code");
    }
    state.counters["variants"] = VARIANT_COUNT;
}
BENCHMARK(BM_RegisterShaderVariantsWarm)->Unit(benchmark::kMillisecond);

void BM_RegisterShaderVariantsWarmOverCold(benchmark::State &state)
{
    EnsureTree();
    std::vector<double> ratios;
    double coldSeconds = 0;
    double warmSeconds = 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> coldCode;
        std::vector<uint8_t> warmCode;
        double cold = TimedRound(true, &coldCode);
        int compiles = Material_ShaderCompileCount();
        double warm = TimedRound(false, &warmCode);
        if (coldCode.empty() || coldCode != warmCode)
            state.SkipWithError("the cached code differs from the compiled code");
        if (Material_ShaderCompileCount() != compiles)
            state.SkipWithError("a warm round compiled");
        ratios.push_back(warm / cold);
        coldSeconds += cold;
        warmSeconds += warm;
    }
    double ratio = BenchMedian(ratios);
    state.counters["cold_ms"] = 1000.0 * coldSeconds / (double)ratios.size();
    state.counters["warm_ms"] = 1000.0 * warmSeconds / (double)ratios.size();
    state.counters["warm_over_cold"] = ratio;
    printf("shader variants: warm/cold = %.4f (aim: at most 0.05)\n", ratio);
}
BENCHMARK(BM_RegisterShaderVariantsWarmOverCold)->Unit(benchmark::kMillisecond)->Iterations(3);

// A warm round as the first one of a run: nothing kept in memory, so every
// source and cache entry is opened and read (two files a variant).
void BM_RegisterShaderVariantsWarmNewRun(benchmark::State &state)
{
    EnsureTree();
    std::vector<uint8_t> cold;
    TimedRound(true, &cold);
    for (auto _ : state)
    {
        state.PauseTiming();
        Material_ForgetShaderFiles();
        StartRound(false);
        state.ResumeTiming();
        if (RegisterAll() != cold || cold.empty())
            state.SkipWithError("the cached code differs from the compiled code");
    }
    state.counters["variants"] = VARIANT_COUNT;
}
BENCHMARK(BM_RegisterShaderVariantsWarmNewRun)->Unit(benchmark::kMillisecond);

// What a new run cannot go below on this platform: opening, reading and
// closing the same files (every variant's source, the library file and every
// cache entry) with the plain system calls, nothing else done. Paired with a
// cold round and the new run's warm round, each iteration; the medians of the
// three ratios are printed.
std::vector<std::string> ListFolder(const std::string &folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(folder + "\\" + found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

// Bytes read from all the files, or -1 when one does not open.
long long ReadFilesPlainly(const std::vector<std::string> &paths)
{
    static std::vector<char> buffer(1 << 20);
    long long total = 0;
    for (const std::string &path : paths)
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return -1;
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), (DWORD)buffer.size(), &got, nullptr))
            got = 0;
        total += got;
        CloseHandle(file);
    }
    return total;
}

void BM_RegisterShaderVariantsWarmNewRunOverTheFilesAlone(benchmark::State &state)
{
    EnsureTree();
    std::vector<double> newRunOverCold;
    std::vector<double> newRunOverFiles;
    std::vector<double> filesOverCold;
    for (auto _ : state)
    {
        std::vector<uint8_t> coldCode;
        std::vector<uint8_t> warmCode;
        double cold = TimedRound(true, &coldCode);
        std::vector<std::string> paths = ListFolder(g_cacheFolder);
        size_t entries = paths.size();
        for (int i = 0; i < VARIANT_COUNT; ++i)
            paths.push_back(g_root + "\\base\\main_shared\\shaders\\" + VariantName(i));
        paths.push_back(g_root + "\\base\\main_shared\\shaders\\lib\\bench_common.hlsl");
        Material_ForgetShaderFiles();
        double newRun = TimedRound(false, &warmCode);
        auto start = std::chrono::steady_clock::now();
        long long bytes = ReadFilesPlainly(paths);
        double files = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (coldCode.empty() || coldCode != warmCode)
            state.SkipWithError("the cached code differs from the compiled code");
        if (entries != (size_t)VARIANT_COUNT || bytes <= 0)
            state.SkipWithError("the cache does not hold one entry a variant");
        newRunOverCold.push_back(newRun / cold);
        newRunOverFiles.push_back(newRun / files);
        filesOverCold.push_back(files / cold);
    }
    state.counters["newrun_over_cold"] = BenchMedian(newRunOverCold);
    state.counters["newrun_over_files"] = BenchMedian(newRunOverFiles);
    state.counters["files_over_cold"] = BenchMedian(filesOverCold);
    printf("shader variants, a new run: warm/cold = %.4f; warm/the same files opened and read alone = %.2f; "
           "the files alone/cold = %.4f\n",
           BenchMedian(newRunOverCold), BenchMedian(newRunOverFiles), BenchMedian(filesOverCold));
}
BENCHMARK(BM_RegisterShaderVariantsWarmNewRunOverTheFilesAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading each variant's source through the search path, and assembling its
// text (from the kept files after the first round).
void BM_ShaderVariantSourcesRead(benchmark::State &state)
{
    EnsureTree();
    for (auto _ : state)
    {
        for (int i = 0; i < VARIANT_COUNT; ++i)
        {
            void *data = nullptr;
            if (FS_ReadFile(va("shaders/%s", VariantName(i).c_str()), &data) < 0)
                state.SkipWithError("a variant is missing");
            else
                FS_FreeFile(data);
        }
    }
}
BENCHMARK(BM_ShaderVariantSourcesRead)->Unit(benchmark::kMillisecond);

void BM_ShaderVariantTextsAssembled(benchmark::State &state)
{
    EnsureTree();
    StartRound(false);
    static ShaderText text;
    std::vector<char> memory(R_SHADER_TEXT_SIZE_LIMIT);
    for (auto _ : state)
    {
        for (int i = 0; i < VARIANT_COUNT; ++i)
        {
            if (!Material_AssembleShaderText(&text, VariantName(i).c_str(), i % 2, memory.data()))
                state.SkipWithError("a variant did not assemble");
        }
    }
}
BENCHMARK(BM_ShaderVariantTextsAssembled)->Unit(benchmark::kMillisecond);
}   // namespace

