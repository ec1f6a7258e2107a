// Loading a large generated map (65,000 brushes, the most a collision map
// can number, and about 200,000 terrain triangles) into the collision map,
// against reading the same file into memory through the file system.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "collision/cm_local.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "tests/support/test_files.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
constexpr int BRUSH_COLUMNS = 260, BRUSH_ROWS = 250;   // 65,000 brushes
constexpr int TERRAIN_VERTS = 225;                     // 224 x 224 squares, both diagonals: 200,704 triangles

// Both are filled once by EnsureMap and only read afterwards: the exit handler needs the folder,
// and the cases need the size for their throughput and for the check on a read's length.
std::string g_root;
size_t g_fileSize;

// Runs at process exit. The file system is shut down before the folder goes, because Windows
// normally refuses to delete a file that is still open.
void RemoveBenchTree()
{
    FS_Shutdown();
    testfiles::RemoveTree(g_root);
}

// Builds the map from the loop indices alone, with nothing random, so every run measures the same
// map. Brushes lie at zero and above in x and y, while the terrain ends at -10000 + 32 * 224 =
// -2832, so the two never overlap.
std::vector<uint8_t> BuildLargeMap()
{
    mapwriter::MapSource source;
    mapwriter::WorldDesc &w = source.world;
    w.materials = {{"floor", 0x100, 1}, {"ground", 0x200, 1}};
    for (int i = 0; i < BRUSH_COLUMNS; ++i)
        for (int j = 0; j < BRUSH_ROWS; ++j)
        {
            mapwriter::BrushDesc b{};
            b.material = 0;
            b.mins[0] = 40.0f * i;
            b.mins[1] = 40.0f * j;
            b.mins[2] = 0;
            b.maxs[0] = b.mins[0] + 32;
            b.maxs[1] = b.mins[1] + 32;
            // Tops vary from 16 to 79: column 3, row 5 gives 21 + 15 = 36, so a top at 52.
            b.maxs[2] = 16.0f + (float)((i * 7 + j * 3) % 64);
            w.brushes.push_back(b);
        }
    mapwriter::TerrainDesc terrain{};
    terrain.material = 1;
    // A corner depends only on its grid indices, so neighbouring squares share exactly the same
    // points and the surface has no cracks. Corner (2, 3) is at -9936, -9904 with height (26 + 87)
    // % 48 = 17.
    auto point = [](int x, int y, float *out) {
        out[0] = -10000.0f + 32.0f * x;
        out[1] = -10000.0f + 32.0f * y;
        out[2] = (float)((x * 13 + y * 29) % 48);
    };
    for (int x = 0; x + 1 < TERRAIN_VERTS; ++x)
        for (int y = 0; y + 1 < TERRAIN_VERTS; ++y)
        {
            float p[4][3];
            point(x, y, p[0]);
            point(x + 1, y, p[1]);
            point(x + 1, y + 1, p[2]);
            point(x, y + 1, p[3]);
            // The first two triangles split the square along corners 0-2, the last two along 1-3,
            // and all four wind the same way.
            static const int corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};
            for (const auto &c : corners)
            {
                mapwriter::TriangleDesc tri;
                for (int k = 0; k < 3; ++k)
                    memcpy(tri.v[k], p[c[k]], sizeof(tri.v[k]));
                terrain.triangles.push_back(tri);
            }
        }
    w.terrain.push_back(terrain);
    w.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    source.record.lights = mapwriter::DefaultPrimaryLights();
    return mapwriter::BuildMapFile(source);
}

// Every case calls this before its timed loop, and the library may call a case several times while
// it settles the iteration count. The static flag makes the set-up happen once per process.
void EnsureMap()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    _putenv("VARNHOLD_UNATTENDED=1");
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    Com_InitHunkMemoryOfSize(256 << 20);

    // The process id keeps two runs at the same time out of each other's folder; the removal
    // clears what an earlier process with the same id left.
    g_root = testfiles::WorkingFolder() + "\\bench_mapload_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_root);
    std::string main = g_root + "\\base\\main";
    // Loose maps are read from a mod's folder, not from the game's own.
    std::string mod = g_root + "\\appdata\\mods\\bench";
    testfiles::MakeFolders(main);
    testfiles::MakeFolders(mod + "\\maps");
    testfiles::MakeFolders(g_root + "\\appdata");
    std::vector<uint8_t> map = BuildLargeMap();
    g_fileSize = map.size();
    if (!testfiles::WriteWholeFile(main + "\\fileSysCheck.cfg", "// bench\n") ||
        !testfiles::WriteWholeFile(mod + "\\maps\\large.d3dbsp", std::string(map.begin(), map.end())))
        abort();
    std::atexit(RemoveBenchTree);
    // The paths are set before the file system starts. Below the appdata folder, mods/bench is the
    // mod folder the map was just written to.
    Dvar_SetFromStringByName("fs_basepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_homepath", (g_root + "\\base").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_localAppData", (g_root + "\\appdata").c_str(), DVAR_SOURCE_INTERNAL);
    Dvar_SetFromStringByName("fs_game", "mods/bench", DVAR_SOURCE_INTERNAL);
    FS_InitFilesystem();
}

// The whole level load of the collision map: the file read into memory and
// checked, then every collision record built from it.
void BM_CM_LoadLargeMap(benchmark::State &state)
{
    EnsureMap();
    for (auto _ : state)
    {
        // The reset is inside the timed loop, so its cost counts as part of each load.
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
        Hunk_ShutdownMemory();
        Com_LoadBsp("maps/large.d3dbsp");
        int checksum;
        CM_LoadMap("large", &checksum);
        Com_FreeBsp();
        // A load that comes up short is reported as an error instead of passing for a fast one.
        if (cm_clipMap.numBrushes != BRUSH_COLUMNS * BRUSH_ROWS)
            state.SkipWithError("the map did not load whole");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)g_fileSize);
    // The counters must be read before the clip map is cleared below, or they would show zero.
    state.counters["brushes"] = cm_clipMap.numBrushes;
    state.counters["triangles"] = cm_clipMap.triCount;
    state.counters["fileMB"] = (double)g_fileSize / (1 << 20);
    memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    Hunk_ShutdownMemory();
}
BENCHMARK(BM_CM_LoadLargeMap)->Unit(benchmark::kMillisecond);

// The file step alone: read whole, checksummed and its header checked.
void BM_Com_LoadBspOnly(benchmark::State &state)
{
    EnsureMap();
    for (auto _ : state)
    {
        // No collision records are built here, so the full load's extra time over this case is
        // mostly the cost of building them.
        Com_LoadBsp("maps/large.d3dbsp");
        Com_FreeBsp();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)g_fileSize);
}
BENCHMARK(BM_Com_LoadBspOnly)->Unit(benchmark::kMillisecond);

// The peer: the same file read into memory by the file system, nothing more.
void BM_FS_ReadLargeMap(benchmark::State &state)
{
    EnsureMap();
    for (auto _ : state)
    {
        void *data = nullptr;
        int length = FS_ReadFile("maps/large.d3dbsp", &data);
        if (length != (int)g_fileSize || !data)
            state.SkipWithError("the file was not read");
        FS_FreeFile(data);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)g_fileSize);
}
BENCHMARK(BM_FS_ReadLargeMap)->Unit(benchmark::kMillisecond);
} // namespace
