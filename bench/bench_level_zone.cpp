// Loading a zone of a level's size and mix through the whole database path:
// from DB_LoadZoneList to the hand-off at DB_SyncLoadedAssets on the main
// thread (the Database thread's reads and inflate, pool allocation, the
// walkers, every asset's linking), against reading the same file in one
// piece and inflating it into a buffer of its full size (zlib checks the
// inflated bytes' checksum at the stream's end; the size is checked too):
// a floor that any load of the file stands on, with the file in the
// system's cache (warm) and read from the disk (cold).
//
// The zone is written once per run by our zone writer from generated
// sources: models with their materials, technique sets and images,
// animations, loaded sounds with their alias lists, the default game's
// script tree and generated level scripts, the test level's collision and
// common maps from its description, menus, string tables and localized
// texts. Both cases report the inflated stream's bytes per second.
//
// The memory cases load the zone once through each side and give the
// working set the load first touched: its peak while loading and what it
// holds at the end ("settled": the loaded zone; for the peer the inflated
// stream, its file buffer freed), in MB above the working set before it, and
// the settled bytes per asset; for the database also the zone's block bytes,
// for the peer the bytes zlib asked for. The reader's own buffers (512 KB of
// input, 256 KB inflated ahead), kept by the process once it has loaded a
// zone, are resident by then and do not show in these figures.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <zlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_database.h"
#include "bench/bench_input.h"
#include "core/core.h"
#include "database/db_local.h"
#include "script/script.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_zone.h"
#include "tests/support/test_files.h"
#include "tools/mapwriter/mapwriter.h"
#include "tools/zonewriter/zonewriter.h"

namespace
{
const char *const kZoneName = "bench_level";
constexpr int kModels = 60;
constexpr int kImages = 120;          // two per model
constexpr int kTechSets = 8;
constexpr int kAnims = 160;
constexpr int kSounds = 80;
constexpr int kMenus = 24;
constexpr int kLevelScripts = 40;

std::string g_folder;
std::string g_path;
uint64_t g_inflated;
uint64_t g_fileBytes;
int g_assets;

// Bytes that deflate about as a level's compressed textures and sounds do:
// a slow ramp with a little noise.
std::vector<uint8_t> Content(size_t size, ffzone::Random &rng)
{
    std::vector<uint8_t> bytes(size);
    uint32_t base = rng.Below(256);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(base + i / 64 + (rng.Below(16) == 0 ? rng.Below(256) : rng.Below(4)));
    return bytes;
}

// The source tree (its data folder): a missing folder or file stops the
// program.
std::string SourceFolder()
{
    return BenchDataFolder() + "/..";
}

std::string ReadText(const std::string &path)
{
    return BenchReadInput(path);
}

// The script tree the common zone holds: every "rawfile" line of its
// description that names a script.
void AddScriptTree(ZwZone *zone)
{
    std::string zones = SourceFolder() + "/data/zones/";
    std::istringstream lines(ReadText(zones + "common.zone"));
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string kind, name, file;
        if (!(words >> kind >> name >> file) || kind != "rawfile" || name.find(".gsc") == std::string::npos)
            continue;
        std::string text = ReadText(zones + file);
        ZW_AddRawFile(zone, name.c_str(), text.data(), (uint32_t)text.size());
    }
}

// A level script of the usual shape: threads that wait, loop over entities
// and call each other.
std::string LevelScript(int file)
{
    std::string text = "#include maps\\_utility;\n\n";
    for (int f = 0; f < 40; ++f)
    {
        std::string n = std::to_string(file) + "_" + std::to_string(f);
        text += "event_" + n + "()\n{\n\ttrigger = getent(\"trigger_" + n + "\", \"targetname\");\n"
                "\ttrigger waittill(\"trigger\");\n\tguys = getentarray(\"guy_" + n + "\", \"script_noteworthy\");\n"
                "\tfor (i = 0; i < guys.size; i++)\n\t\tguys[i] thread spawn_" + n + "();\n"
                "\tlevel notify(\"event_" + n + "_done\");\n}\n\n"
                "spawn_" + n + "()\n{\n\tself endon(\"death\");\n\tself.goalradius = 64;\n"
                "\tself setgoalnode(getnode(self.target, \"targetname\"));\n\twait 0.5;\n}\n\n";
    }
    return text;
}

void AddModels(ZwZone *zone, ffzone::Random &rng)
{
    std::vector<ZwRec> techSets;
    char name[64];
    for (int t = 0; t < kTechSets; ++t)
    {
        snprintf(name, sizeof(name), "mc_lit_%d", t);
        ZwRec set = ZW_BuildTechSet(zone, ffzone::SampleTechSet(name));
        ZW_AddAsset(zone, ZW_TYPE_TECHSET, set, true);
        techSets.push_back(set);
    }
    static std::vector<std::string> names;
    names.reserve(4 * kModels);
    std::vector<const char *> bones;
    static std::vector<std::string> boneNames;
    for (int b = 0; b < 24; ++b)
        boneNames.push_back(b ? "j_bone_" + std::to_string(b) : "tag_origin");
    for (const std::string &b : boneNames)
        bones.push_back(b.c_str());
    for (int m = 0; m < kModels; ++m)
    {
        ZwXModelDesc model;
        names.push_back("level/model_" + std::to_string(m));
        model.name = names.back().c_str();
        model.boneNames = bones;
        model.rootBoneCount = 1;
        const size_t moved = bones.size() - 1;
        model.parents.assign(moved, 1);   // each bone's parent is the one before it
        model.quats = ffzone::Pattern(moved * 8, 10);
        model.trans = ffzone::Pattern(moved * 16, 11);
        model.partClassification = ffzone::Pattern(bones.size(), 12);
        model.baseMats = ffzone::Pattern(bones.size() * 32, 13);
        model.boneInfo = ffzone::Pattern(bones.size() * 40, 14);
        model.surfs.resize(2);
        model.materials.resize(2);
        for (int s = 0; s < 2; ++s)
        {
            ZwXModelSurf &surf = model.surfs[(size_t)s];
            surf.weightCounts[0] = 5;
            surf.weightCounts[1] = -1;
            surf.weights = {1, 2};
            surf.verts = Content(32 * (400 + rng.Below(800)), rng);
            surf.vertList = ffzone::SampleTriangles();
            surf.blocks.resize(1);
            surf.blocks[0].verts = ffzone::SampleTreeNodes();
            surf.blocks[0].tris = {0, 1, 0x8000};

            ZwImageDesc image;
            names.push_back("level/image_" + std::to_string(m) + "_" + std::to_string(s));
            image.name = names.back().c_str();
            image.hasLoadDef = true;
            image.data = Content(16384 + rng.Below(49152), rng);
            ZwMaterialDesc material;
            names.push_back("level/mtl_" + std::to_string(m) + "_" + std::to_string(s));
            material.name = names.back().c_str();
            material.techSet.asset = techSets[(size_t)(m + s) % techSets.size()];
            material.techSet.kind = ZW_LINK_ALIAS_REF;
            material.textures.resize(1);
            material.textures[0].semantic = 2;
            material.textures[0].image.asset = ZW_BuildImage(zone, image);
            material.constants = ffzone::Pattern(64, 8);
            material.stateBits = ffzone::Pattern(8, 9);
            model.materials[(size_t)s].asset = ZW_BuildMaterial(zone, material);
            model.materials[(size_t)s].kind = ZW_LINK_FOLLOWS_ALIAS;
        }
        model.collVolumes = {ffzone::Pattern(96, 18)};
        ZW_AddXModel(zone, model);
    }
}

void AddAnims(ZwZone *zone, ffzone::Random &rng)
{
    static std::vector<std::string> names, boneNames;
    names.reserve(kAnims);
    for (int b = 0; b < 24; ++b)
        boneNames.push_back(b ? "j_bone_" + std::to_string(b) : "tag_origin");
    for (int a = 0; a < kAnims; ++a)
    {
        ZwXAnimDesc anim;
        names.push_back("level_anim_" + std::to_string(a));
        anim.name = names.back().c_str();
        anim.frameCount = (uint16_t)(30 + rng.Below(200));
        for (const std::string &b : boneNames)
            anim.boneNames.push_back(b.c_str());
        anim.notetracks.resize(1);
        anim.notetracks[0].name = "end";
        // Bones without keys, each bone's translation index first in the
        // byte stream, so the streams hold together as zones must give them;
        // the rest of each stream is content the tracks do not reach.
        const uint8_t categories[9] = {24, 0, 0, 0, 0, 0, 0, 0, 24};
        memcpy(anim.plain16 + 2, categories, sizeof(categories));
        anim.dataByte = Content(800 + rng.Below(2400), rng);
        for (uint8_t b = 0; b < 24; ++b)
            anim.dataByte[b] = b;
        anim.dataShort.resize(1000 + rng.Below(3000));
        for (uint16_t &v : anim.dataShort)
            v = (uint16_t)rng.Below(65536);
        anim.dataInt.resize(50 + rng.Below(200));
        for (uint32_t &v : anim.dataInt)
            v = rng.Below(1u << 30);
        anim.randomDataShort.assign(200 + rng.Below(400), 7);
        anim.randomDataByte = Content(200 + rng.Below(300), rng);
        anim.indices.resize(anim.frameCount);
        for (size_t i = 0; i < anim.indices.size(); ++i)
            anim.indices[i] = (uint16_t)i;
        ZW_AddXAnim(zone, anim);
    }
}

void AddSounds(ZwZone *zone, ffzone::Random &rng)
{
    static std::vector<std::string> names;
    names.reserve(2 * kSounds);
    for (int s = 0; s < kSounds; ++s)
    {
        names.push_back("level/sound_" + std::to_string(s) + ".wav");
        std::vector<uint8_t> samples = Content(8192 + rng.Below(32768), rng);
        ZwRec loaded = ZW_BuildLoadedSound(zone, names.back().c_str(), samples.data(), (uint32_t)samples.size());
        names.push_back("level_sound_" + std::to_string(s));
        ZwSoundAliasListDesc list;
        list.name = names.back().c_str();
        list.aliases.resize(1);
        list.aliases[0].aliasName = list.name;
        list.aliases[0].hasFile = true;
        list.aliases[0].file.kind = 1;
        list.aliases[0].file.loaded.asset = loaded;
        ZW_AddSoundAliasList(zone, list);
    }
}

void AddMapAndMenus(ZwZone *zone)
{
    mapwriter::MapSource source;
    std::string error;
    if (!mapwriter::ParseMapSource(ReadText(SourceFolder() + "/data/maps/proving_ground.map"), &source, &error))
    {
        fprintf(stderr, "bench_level_zone: the test level's description: %s\n", error.c_str());
        abort();
    }
    mapwriter::World world = mapwriter::BuildWorld(source.world);
    mapwriter::AddWorldToZone(zone, ZW_TYPE_COL_MAP_SP,
                              mapwriter::CompileClipMap(world, source.modelBoxes, kZoneName),
                              mapwriter::CompileWorldRecord(source.record, source.version), kZoneName);

    static std::vector<std::string> names;
    names.reserve(2 * kMenus);
    std::vector<ZwLinkedAsset> menus;
    for (int m = 0; m < kMenus; ++m)
    {
        ZwMenuDef menu;
        names.push_back("level_menu_" + std::to_string(m));
        menu.window.name = names.back().c_str();
        menu.keyHandlers = {{1, "close self"}, {27, "close self; open main"}};
        menu.items.resize(8);
        for (size_t i = 0; i < menu.items.size(); ++i)
        {
            menu.items[i].type = 13;
            menu.items[i].text = "@MENU_LEVEL_OBJECTIVE";
            menu.items[i].window.name = "objective";
        }
        menus.push_back(ZW_Follows(ZW_BuildMenuDef(zone, menu), true));
    }
    ZW_AddMenuFile(zone, "ui/level.menu", menus);
    for (const ZwLinkedAsset &menu : menus)
        ZW_AddAssetRef(zone, ZW_TYPE_MENU, menu.asset);
    for (int l = 0; l < 200; ++l)
    {
        names.push_back("LEVEL_TEXT_" + std::to_string(l));
        ZW_AddLocalize(zone, names.back().c_str(), "Reach the objective before the enemy holds it.");
    }
}

void RemoveFolder()
{
    testfiles::RemoveTree(g_folder);
}

void StartDatabase()
{
    BenchInitDatabaseServices(128 * 1024 * 1024);

    g_folder = testfiles::WorkingFolder() + "\\bench_level_zone_" + std::to_string(GetCurrentProcessId());
    testfiles::RemoveTree(g_folder);
    testfiles::MakeFolders(g_folder + "\\zone\\english");
    atexit(RemoveFolder);
    ffzone::Random rng(2024);
    ZwZone *zone = ZW_CreateZone();
    AddModels(zone, rng);
    AddAnims(zone, rng);
    AddSounds(zone, rng);
    AddScriptTree(zone);
    for (int s = 0; s < kLevelScripts; ++s)
    {
        std::string text = LevelScript(s);
        std::string name = "maps/bench_level_" + std::to_string(s) + ".gsc";
        ZW_AddRawFile(zone, name.c_str(), text.data(), (uint32_t)text.size());
    }
    AddMapAndMenus(zone);
    std::vector<uint8_t> stream, file;
    std::string error;
    g_path = g_folder + "\\zone\\english\\" + kZoneName + ".ff";
    if (!ZW_BuildStream(zone, &stream, &error) || !ZW_Pack(stream, ZW_DefaultOptions(), &file, &error) ||
        !ffzone::WriteFile(g_path, std::string(file.begin(), file.end())))
    {
        fprintf(stderr, "bench_level_zone: could not write the zone: %s\n", error.c_str());
        abort();
    }
    g_assets = (int)ZW_AssetCount(zone);
    ZW_DestroyZone(zone);
    g_inflated = stream.size();
    g_fileBytes = file.size();

    BenchSpawnDatabase(g_folder.c_str());
}

void Counters(benchmark::State &state)
{
    state.SetBytesProcessed((int64_t)(g_inflated * state.iterations()));
    state.counters["inflated_MB"] = (double)g_inflated / 1e6;
    state.counters["file_MB"] = (double)g_fileBytes / 1e6;
    state.counters["assets"] = g_assets;
}

std::once_flag g_started;

bool LoadZone()
{
    XZoneRequest request = {kZoneName, ZONE_FLAG_MAP_LOAD, 0};
    DB_LoadZoneList(&request, 1, false);
    DB_WaitForLoader();   // ends with the hand-off
    // The last asset of each kind is there, with its data.
    return DB_IsZoneLoaded(kZoneName) &&
           !DB_IsDefaultAsset(ASSET_TYPE_XMODEL, ("level/model_" + std::to_string(kModels - 1)).c_str()) &&
           !DB_IsDefaultAsset(ASSET_TYPE_XANIM, ("level_anim_" + std::to_string(kAnims - 1)).c_str()) &&
           !DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, "LEVEL_TEXT_199");
}

bool MakeCold(benchmark::State &state)
{
    std::string why;
    if (BenchEvictFile(g_path, &why))
        return true;
    state.SkipWithError(("cold: " + why).c_str());
    return false;
}

void BM_LevelZoneLoad(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    bool cold = state.range(0) != 0;
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            bool evicted = MakeCold(state);
            state.ResumeTiming();
            if (!evicted)
                break;
        }
        bool loaded = LoadZone();
        state.PauseTiming();
        DB_UnloadAllZones();
        state.ResumeTiming();
        if (!loaded)
        {
            state.SkipWithError("the level zone did not load");
            break;
        }
    }
    Counters(state);
}
BENCHMARK(BM_LevelZoneLoad)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer's buffers: whole pages, so that a cold read may go unbuffered.
struct PeerBuffers
{
    size_t inSize = 0;
    unsigned char *in = nullptr;
    unsigned char *out = nullptr;
    void Allocate()
    {
        inSize = ((size_t)g_fileBytes + 4095) & ~(size_t)4095;
        in = (unsigned char *)VirtualAlloc(nullptr, inSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        out = (unsigned char *)VirtualAlloc(nullptr, (size_t)g_inflated, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!in || !out)
            abort();
    }
    void FreeIn()
    {
        VirtualFree(in, 0, MEM_RELEASE);
        in = nullptr;
    }
    void FreeOut()
    {
        VirtualFree(out, 0, MEM_RELEASE);
        out = nullptr;
    }
};

// The whole file read with one call (unbuffered when cold, as the database
// opens zones), inflated with one call; true when it gave the stream.
bool ReadAndInflate(PeerBuffers &buffers, bool cold, bool countZlib)
{
    HANDLE file = CreateFileA(g_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              cold ? FILE_FLAG_NO_BUFFERING : 0, nullptr);
    DWORD got = 0;
    bool read = file != INVALID_HANDLE_VALUE && ReadFile(file, buffers.in, (DWORD)buffers.inSize, &got, nullptr) &&
                got == g_fileBytes;
    CloseHandle(file);
    uint64_t total = 0;
    int result = countZlib ? BenchInflateZoneFileCounted(buffers.in, got, buffers.out, (size_t)g_inflated, &total)
                           : BenchInflateZoneFile(buffers.in, got, buffers.out, (size_t)g_inflated, &total);
    return read && result == Z_STREAM_END && total == g_inflated;
}

void BM_LevelZoneReadAndInflate(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    bool cold = state.range(0) != 0;
    PeerBuffers buffers;
    buffers.Allocate();
    // Memory that has been in use, as the database's pool is.
    memset(buffers.in, 0, buffers.inSize);
    memset(buffers.out, 0, (size_t)g_inflated);
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            bool evicted = MakeCold(state);
            state.ResumeTiming();
            if (!evicted)
                break;
        }
        if (!ReadAndInflate(buffers, cold, false))
        {
            state.SkipWithError("the zone file did not inflate to its stream");
            break;
        }
        benchmark::DoNotOptimize(buffers.out);
    }
    buffers.FreeIn();
    buffers.FreeOut();
    Counters(state);
    state.SetLabel("floor: the file's read and inflate alone, no assets");
}
BENCHMARK(BM_LevelZoneReadAndInflate)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The race in one case (BenchZoneRace): ours and the peer back to back in
// each round.
void BM_LevelZoneRace(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    const bool cold = state.range(0) != 0;
    PeerBuffers buffers;
    buffers.Allocate();
    memset(buffers.in, 0, buffers.inSize);
    memset(buffers.out, 0, (size_t)g_inflated);
    BenchZoneRace(
        state, g_path, cold, [] { return LoadZone(); },
        [] {
            DB_UnloadAllZones();
            return true;
        },
        [&] { return ReadAndInflate(buffers, cold, false); });
    buffers.FreeIn();
    buffers.FreeOut();
    Counters(state);
}
BENCHMARK(BM_LevelZoneRace)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// The floor of a loader that streams: the file read 256 KB at a time, each
// piece inflated as it comes into 256 KB of staged bytes that are copied on
// into the stream's buffer, as a zone's bytes must be spread over its
// blocks (zlib keeps its window across the calls). Not a race: it tells how
// much of the distance to the one-piece floor is the streaming itself.
void BM_LevelZoneStreamedInflate(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    const DWORD readSize = 262144;
    std::vector<unsigned char> input(readSize), stage(readSize), out((size_t)g_inflated);
    for (auto _ : state)
    {
        HANDLE file = CreateFileA(g_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        z_stream stream = {};
        inflateInit2(&stream, 15);
        int result = Z_OK;
        size_t total = 0;
        bool head = true;
        DWORD got = 0;
        while (result == Z_OK && ReadFile(file, input.data(), readSize, &got, nullptr) && got)
        {
            stream.next_in = input.data() + (head ? 12 : 0);
            stream.avail_in = got - (head ? 12 : 0);
            head = false;
            while (stream.avail_in && result == Z_OK)
            {
                stream.next_out = stage.data();
                stream.avail_out = readSize;
                result = inflate(&stream, Z_SYNC_FLUSH);
                size_t produced = readSize - stream.avail_out;
                if (total + produced > out.size())
                {
                    result = Z_DATA_ERROR;
                    break;
                }
                memcpy(out.data() + total, stage.data(), produced);
                total += produced;
            }
        }
        inflateEnd(&stream);
        CloseHandle(file);
        if (result != Z_STREAM_END || total != g_inflated)
        {
            state.SkipWithError("the zone file did not inflate to its stream");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Counters(state);
    state.SetLabel("floor of a streaming loader: reads and inflate in 256 KB steps, no assets");
}
BENCHMARK(BM_LevelZoneStreamedInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelZoneLoadMemory(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    for (auto _ : state)
    {
        BenchDropPoolPages();
        BenchMemoryWatch watch;
        watch.Start();
        bool loaded = LoadZone();
        watch.Stop();
        double blockBytes = 0;
        for (int i = 0; i < DB_GetLoadedZoneCount(); ++i)
            for (const XZoneMemoryBlock &block : DB_GetLoadedZone(i)->blocks)
                blockBytes += block.size;
        DB_UnloadAllZones();
        if (!loaded)
        {
            state.SkipWithError("the level zone did not load");
            break;
        }
        state.counters["peak_MB"] = watch.PeakMB();
        state.counters["settled_MB"] = watch.EndMB();
        state.counters["zone_blocks_MB"] = blockBytes / 1e6;
        state.counters["settled_bytes_per_asset"] = watch.EndMB() * 1e6 / g_assets;
    }
    Counters(state);
}
BENCHMARK(BM_LevelZoneLoadMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelZoneReadAndInflateMemory(benchmark::State &state)
{
    std::call_once(g_started, StartDatabase);
    for (auto _ : state)
    {
        BenchZlibCount::live = 0;
        BenchZlibCount::peak = 0;
        BenchMemoryWatch watch;
        watch.Start();
        PeerBuffers buffers;
        buffers.Allocate();
        bool inflated = ReadAndInflate(buffers, false, true);
        buffers.FreeIn();
        watch.Stop();
        buffers.FreeOut();
        if (!inflated)
        {
            state.SkipWithError("the zone file did not inflate to its stream");
            break;
        }
        state.counters["peak_MB"] = watch.PeakMB();
        state.counters["settled_MB"] = watch.EndMB();
        state.counters["zlib_peak_bytes"] = (double)BenchZlibCount::peak;
        state.counters["settled_bytes_per_asset"] = watch.EndMB() * 1e6 / g_assets;
    }
    Counters(state);
}
BENCHMARK(BM_LevelZoneReadAndInflateMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
