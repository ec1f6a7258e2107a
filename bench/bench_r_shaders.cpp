// Registering 200 shader variants with the system's D3DX compiler: cold (the
// cache folder emptied, so every variant compiles) against warm (every
// variant comes from the cache). The variants are one template of a vertex
// and a pixel shader, told apart by a define and a constant, over one
// library file. Both ways must give the same byte code. The paired case runs
// a cold and a warm round per iteration and reports the median of the warm
// to cold ratios; the aim is at most 0.05. Within a run the sources and
// cache entries are kept in memory and only looked at (size and write
// time), so a warm round opens no file. A new run takes them from the
// snapshot that the run before wrote, after one listing of each folder;
// its rounds are cases of their own, paired with a new run without the
// snapshot (every source and entry opened and read: under the emulation
// layer a file open costs about 0.15 ms whatever the threads) and with the
// same files opened and read alone. Two cases show what reading costs: the
// sources through the search path, and their texts assembled, which a hit
// needs to find its entry.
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
    // A game folder's files were installed before the run: a file written in
    // the last moments is read again each time, as its time may not yet show
    // a second change.
    for (int i = 0; i < VARIANT_COUNT && written; ++i)
        written = testfiles::WriteWholeFile(shared + "\\shaders\\" + VariantName(i), VariantText(i)) &&
                  testfiles::SetWrittenAgo(shared + "\\shaders\\" + VariantName(i), 3600);
    if (!written || !testfiles::SetWrittenAgo(shared + "\\shaders\\lib\\bench_common.hlsl", 3600))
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

// A round as a new run of the program has it: nothing kept in memory, the
// cache aged out once, the library read, every variant registered and, at
// the end (not timed), the snapshot of the files read written for the next
// run. Cold,
// the cache folder is emptied first. Without the snapshot (today's way for
// a run whose previous one left none) it is put aside for the round, so that
// every source and entry is opened and read.
double NewRunRound(bool cold, bool snapshot, std::vector<uint8_t> *code)
{
    Material_ForgetShaderFiles();
    Material_ResetShaderCacheCleanup();
    Material_ClearShaderRegistries();
    Material_ClearShaderLibrary();
    Com_InitHunkMemoryOfSize(32 << 20);
    if (cold)
        testfiles::RemoveTree(g_cacheFolder);
    char path[FS_MAX_OSPATH];
    std::string aside;
    if (!snapshot && Material_ShaderFileSnapshotPath(path))
    {
        aside = std::string(path) + ".aside";
        MoveFileExA(path, aside.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    auto start = std::chrono::steady_clock::now();
    R_LoadShaderLibrary();
    *code = RegisterAll();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At the run's shutdown, left out of the time: the cold round then does
    // what it did before the snapshot, and a warm round has nothing to save.
    if (snapshot)
        Material_SaveShaderFiles();
    if (!aside.empty())
        MoveFileExA(aside.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    return seconds;
}

void BM_RegisterShaderVariantsWarmNewRun(benchmark::State &state)
{
    EnsureTree();
    std::vector<uint8_t> cold;
    NewRunRound(true, true, &cold);
    for (auto _ : state)
    {
        std::vector<uint8_t> warm;
        int reads = Material_ShaderFileReadCount();
        NewRunRound(false, state.range(0) != 0, &warm);
        if (warm != cold || cold.empty())
            state.SkipWithError("the cached code differs from the compiled code");
        state.counters["files_read"] = Material_ShaderFileReadCount() - reads;
    }
    state.counters["variants"] = VARIANT_COUNT;
}
BENCHMARK(BM_RegisterShaderVariantsWarmNewRun)->ArgName("snapshot")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Where a new run's warm round goes, in milliseconds (medians): taking the
// snapshot (its read, check and the listing of its folders), then the
// library and the registrations, which look at each file once more.
void BM_RegisterShaderVariantsWarmNewRunPhases(benchmark::State &state)
{
    EnsureTree();
    std::vector<uint8_t> cold;
    NewRunRound(true, true, &cold);
    std::vector<double> take;
    std::vector<double> library;
    std::vector<double> registration;
    for (auto _ : state)
    {
        Material_ForgetShaderFiles();
        Material_ResetShaderCacheCleanup();
        Material_ClearShaderRegistries();
        Material_ClearShaderLibrary();
        Com_InitHunkMemoryOfSize(32 << 20);
        auto start = std::chrono::steady_clock::now();
        int length = 0;
        Material_ReadShaderFile("shaders/lib/bench_common.hlsl", &length);
        auto taken = std::chrono::steady_clock::now();
        R_LoadShaderLibrary();
        auto loaded = std::chrono::steady_clock::now();
        if (RegisterAll() != cold || cold.empty())
            state.SkipWithError("the cached code differs from the compiled code");
        auto registered = std::chrono::steady_clock::now();
        take.push_back(std::chrono::duration<double, std::milli>(taken - start).count());
        library.push_back(std::chrono::duration<double, std::milli>(loaded - taken).count());
        registration.push_back(std::chrono::duration<double, std::milli>(registered - loaded).count());
    }
    state.counters["snapshot_ms"] = BenchMedian(take);
    state.counters["library_ms"] = BenchMedian(library);
    state.counters["registration_ms"] = BenchMedian(registration);
}
BENCHMARK(BM_RegisterShaderVariantsWarmNewRunPhases)->Unit(benchmark::kMillisecond)->Iterations(20);

// What reading would cost without the snapshot on this platform: opening,
// reading and closing the same files (every variant's source, the library
// file and every cache entry) with the plain system calls, nothing else
// done.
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

std::vector<std::string> VariantFiles()
{
    std::vector<std::string> paths = ListFolder(g_cacheFolder);
    for (int i = 0; i < VARIANT_COUNT; ++i)
        paths.push_back(g_root + "\\base\\main_shared\\shaders\\" + VariantName(i));
    paths.push_back(g_root + "\\base\\main_shared\\shaders\\lib\\bench_common.hlsl");
    return paths;
}

// The aim for a new run: per iteration a cold new run, then warm new runs
// with the snapshot and without it (in alternating order), the in-process
// warm round and the files opened and read alone; the medians of their
// ratios to the cold run are printed.
void BM_RegisterShaderVariantsWarmNewRunOverCold(benchmark::State &state)
{
    EnsureTree();
    std::vector<double> snapshotOverCold;
    std::vector<double> plainOverCold;
    std::vector<double> inProcessOverCold;
    std::vector<double> filesOverCold;
    int round = 0;
    for (auto _ : state)
    {
        std::vector<uint8_t> coldCode;
        std::vector<uint8_t> snapshotCode;
        std::vector<uint8_t> plainCode;
        std::vector<uint8_t> inProcessCode;
        double cold = NewRunRound(true, true, &coldCode);
        double withSnapshot = 0;
        double plain = 0;
        int compiles = Material_ShaderCompileCount();
        int reads = 0;
        BenchTimePairedRound(
            round++,
            [&]
            {
                int before = Material_ShaderFileReadCount();
                withSnapshot = NewRunRound(false, true, &snapshotCode);
                reads = Material_ShaderFileReadCount() - before;
            },
            [&] { plain = NewRunRound(false, false, &plainCode); }, &withSnapshot, &plain);
        double inProcess = TimedRound(false, &inProcessCode);
        std::vector<std::string> paths = VariantFiles();
        auto start = std::chrono::steady_clock::now();
        long long bytes = ReadFilesPlainly(paths);
        double files = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (coldCode.empty() || coldCode != snapshotCode || coldCode != plainCode || coldCode != inProcessCode)
            state.SkipWithError("the cached code differs from the compiled code");
        if (Material_ShaderCompileCount() != compiles)
            state.SkipWithError("a warm round compiled");
        if (reads != 0)
            state.SkipWithError("a new run with the snapshot read a source or an entry");
        if (paths.size() != (size_t)VARIANT_COUNT * 2 + 1 || bytes <= 0)
            state.SkipWithError("the cache does not hold one entry a variant");
        snapshotOverCold.push_back(withSnapshot / cold);
        plainOverCold.push_back(plain / cold);
        inProcessOverCold.push_back(inProcess / cold);
        filesOverCold.push_back(files / cold);
    }
    double ratio = BenchMedian(snapshotOverCold);
    state.counters["newrun_over_cold"] = ratio;
    state.counters["no_snapshot_over_cold"] = BenchMedian(plainOverCold);
    state.counters["in_process_over_cold"] = BenchMedian(inProcessOverCold);
    state.counters["files_over_cold"] = BenchMedian(filesOverCold);
    BenchLabelAim(state, "new run warm/cold", ratio, 0.05, true, 2);
    printf("shader variants, a new run: warm/cold = %.4f with the snapshot (aim: at most 0.05), %.4f without; "
           "in one run %.4f; the files opened and read alone/cold = %.4f\n",
           ratio, BenchMedian(plainOverCold), BenchMedian(inProcessOverCold), BenchMedian(filesOverCold));
}
BENCHMARK(BM_RegisterShaderVariantsWarmNewRunOverCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// What looking at the 200 cache entries costs, four ways: one listing of
// their folder (ANSI and wide), asking each file's size and time, and
// opening, reading and closing each. Microseconds a file, medians of the
// rounds.
void BM_ShaderCacheEntriesLookedAt(benchmark::State &state)
{
    EnsureTree();
    std::vector<uint8_t> code;
    NewRunRound(true, true, &code);
    std::vector<std::string> paths = ListFolder(g_cacheFolder);
    std::wstring widePattern;
    for (char c : g_cacheFolder + "\\*")
        widePattern += (wchar_t)(unsigned char)c;
    std::vector<double> listing;
    std::vector<double> wideListing;
    std::vector<double> stamps;
    std::vector<double> reads;
    auto timed = [](auto &&run)
    {
        auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t seen = 0;
    for (auto _ : state)
    {
        listing.push_back(timed(
            [&]
            {
                WIN32_FIND_DATAA found;
                HANDLE find = FindFirstFileExA((g_cacheFolder + "\\*").c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
                if (find == INVALID_HANDLE_VALUE)
                    return;
                do
                    seen += found.nFileSizeLow;
                while (FindNextFileA(find, &found));
                FindClose(find);
            }));
        wideListing.push_back(timed(
            [&]
            {
                WIN32_FIND_DATAW found;
                HANDLE find = FindFirstFileExW(widePattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                               nullptr, FIND_FIRST_EX_LARGE_FETCH);
                if (find == INVALID_HANDLE_VALUE)
                    return;
                do
                    seen += found.nFileSizeLow;
                while (FindNextFileW(find, &found));
                FindClose(find);
            }));
        stamps.push_back(timed(
            [&]
            {
                for (const std::string &path : paths)
                {
                    WIN32_FILE_ATTRIBUTE_DATA data;
                    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
                        seen += data.nFileSizeLow;
                }
            }));
        reads.push_back(timed([&] { seen += (uint64_t)ReadFilesPlainly(paths); }));
    }
    benchmark::DoNotOptimize(seen);
    double perFile = 1e6 / (double)(paths.empty() ? 1 : paths.size());
    state.counters["listing_us_a_file"] = BenchMedian(listing) * perFile;
    state.counters["wide_listing_us_a_file"] = BenchMedian(wideListing) * perFile;
    state.counters["stamp_us_a_file"] = BenchMedian(stamps) * perFile;
    state.counters["open_read_us_a_file"] = BenchMedian(reads) * perFile;
}
BENCHMARK(BM_ShaderCacheEntriesLookedAt)->Unit(benchmark::kMillisecond)->Iterations(20);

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

