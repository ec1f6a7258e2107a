// Damaged zones through the real load path, shared by the zone fuzz program's
// load mode and the seeded load-mutation test. Four good zones are written
// by the zone writer: a base zone with the default asset of every kind used
// (unloading a zone with an asset whose kind has a default name but no
// default loaded ends the program), a zone of assets (models, materials, technique sets, images, sounds,
// effects, a weapon, raw files, ...) with by-name references, a map zone
// (collision, world, game and render maps, whose records are the pools' one
// static record), and a small zone queued behind the damaged one. Each case
// damages a copy of the base, asset or map zone (so every asset of it
// overrides one that is loaded, or is refused as an override), queues
// it through DB_LoadZoneList for the Database thread to load and link, lets
// the main thread's sync raise its error and remove it, then asks the main
// thread's lookups about every asset of the good zones, unloads, and asks
// again. A fifth zone, of the gameplay and interface layouts (physics,
// effects, a destructible, impact effects, a weapon, a font and menus; some
// under the default names of their kinds), is written but never loaded good:
// its damaged copies load over the good zones, overriding those defaults,
// and their unload must bring the defaults back.
#pragma once

#include <windows.h>

#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/core.h"
#include "database/database.h"
#include "database/db_local.h"
#include "database/db_stream.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "tests/support/ff_corpus_gameplay.h"
#include "tests/support/ff_image_zones.h"
#include "tests/support/ff_model_zones.h"
#include "tests/support/ff_mutate_structure.h"
#include "tests/support/ff_render_device.h"
#include "tests/support/ff_zone.h"
#include "tests/support/ff_zone_maps.h"
#include "tests/support/test_files.h"
#include "tools/zonewriter/zonewriter.h"
#include "tests/support/test_scr_strings.h"

namespace ffload
{
using ffzone::MutatedZone;
using ffzone::Random;
using ffzone::WrittenZone;

enum LoadOutcome
{
    LOAD_LOADED,
    LOAD_REFUSED,          // with one of the loader's messages
    LOAD_HANG,             // the Database thread did not finish in time
    LOAD_REFUSED_OTHERWISE,
    LOAD_WRONG_ANSWER,     // a lookup of a good zone's asset answered wrong
};

// The loader's refusals, by the start of their message.
enum Refusal
{
    REFUSAL_CORRUPT,
    REFUSAL_EMPTY,
    REFUSAL_VERSION,
    REFUSAL_UNSUPPORTED,
    REFUSAL_READ,
    REFUSAL_ALLOCATE,
    REFUSAL_OVERRIDE,
    REFUSAL_DEFAULT,
    REFUSAL_BSP,
    REFUSAL_POOL,
    REFUSAL_IMAGE,
    REFUSAL_COUNT,
    REFUSAL_NONE = REFUSAL_COUNT,
};

inline const char *RefusalName(int refusal)
{
    static const char *const names[REFUSAL_COUNT] = {"corrupt",  "empty",    "version", "unsupported", "read",
                                                     "allocate", "override", "default", "bsp",         "pool",
                                                     "image"};
    return refusal >= 0 && refusal < REFUSAL_COUNT ? names[refusal] : "none";
}

inline int ClassifyRefusal(const std::string &message)
{
    struct Pattern
    {
        const char *start;
        const char *contains;
        int refusal;
    };
    static const Pattern patterns[] = {
        {"Fastfile for zone '", "' is corrupt or unreadable.", REFUSAL_CORRUPT},
        {"Fastfile for zone '", "' appears corrupt or unreadable (code ", REFUSAL_CORRUPT},
        {"Fastfile for zone '", "' is empty.", REFUSAL_EMPTY},
        {"Fastfile for zone '", "' is out of date (version ", REFUSAL_VERSION},
        {"Fastfile for zone '", "' is newer than client executable (version ", REFUSAL_VERSION},
        {"Fastfile for zone '", "' could not be loaded (", REFUSAL_UNSUPPORTED},
        {"Read error of file '", "", REFUSAL_READ},
        {"Could not allocate ", " for zone '", REFUSAL_ALLOCATE},
        {"Attempting to override asset '", "' with zone '", REFUSAL_OVERRIDE},
        {"Could not load default asset '", "Tried to load asset '", REFUSAL_DEFAULT},
        {"Couldn't find the bsp for this map.", "", REFUSAL_BSP},
        {"Exceeded limit of ", " assets.", REFUSAL_POOL},
        {"Couldn't load image '", "'", REFUSAL_IMAGE},
    };
    for (const Pattern &p : patterns)
    {
        if (message.rfind(p.start, 0) == 0 && message.find(p.contains) != std::string::npos)
            return p.refusal;
    }
    return REFUSAL_NONE;
}

// How far the damaged zone's stream was read before it was refused: the
// start of the first asset it did not add, as a quarter of the stream; 4
// when every asset was added (the damage lay after the last).
enum
{
    DEPTH_BUCKETS = 5,
};
inline const char *DepthName(int bucket)
{
    static const char *const names[DEPTH_BUCKETS] = {"q1", "q2", "q3", "q4", "all"};
    return bucket >= 0 && bucket < DEPTH_BUCKETS ? names[bucket] : "?";
}

struct CaseResult
{
    LoadOutcome outcome = LOAD_LOADED;
    int refusal = REFUSAL_NONE;
    int mutation = 0;
    int depth = 0;          // a DEPTH_BUCKETS bucket, for refused zones
    int assetsAdded = 0;    // of the damaged zone, before it was refused
    std::string message;    // the error the main thread saw
    std::string detail;     // what went wrong, for a fault
};

constexpr const char *kBaseZone = "fz_base";
constexpr const char *kAssetZone = "fz_assets";
constexpr const char *kMapZone = "fz_map";
constexpr const char *kDamagedZone = "fz_damaged";
constexpr const char *kAfterZone = "fz_after";
constexpr const char *kGameplayZone = "fz_gameplay";
constexpr uint32_t kBaseFlags = ZONE_FLAG_COMMON;
constexpr uint32_t kAssetFlags = ZONE_FLAG_UI_OR_MAP;
constexpr uint32_t kMapFlags = ZONE_FLAG_MAP_PATCH;
// The damaged zones load as a mod: the highest priority, so each of their
// assets overrides a loaded one, and a damaged one drops to the menus.
constexpr uint32_t kDamagedFlags = ZONE_FLAG_MOD;

// Counts the damaged zone's assets as the Database thread links them
// through the database's own DB_AddAsset.
inline volatile LONG g_damagedAdded;
inline XAssetHeader CountingAddAsset(XAssetType type, XAssetHeader header)
{
    XAssetHeader added = DB_AddAsset(type, header);
    int zone = DB_GetLoadingZoneIndex();
    if (zone && !strcmp(DB_GetZoneName(zone), kDamagedZone))
        InterlockedIncrement(&g_damagedAdded);
    return added;
}
inline const DbLoaderHooks g_countingHooks = {nullptr, CountingAddAsset, nullptr, nullptr, nullptr};

// Runs fn at a restart point; the error's text, or empty when none.
template <typename Fn>
std::string ErrorOf(Fn fn, bool *raised)
{
    ComRestartPoint restartPoint;
    *raised = false;
    if (Com_SetRestartPoint(restartPoint) == 0)
    {
        fn();
        return std::string();
    }
    *raised = true;
    com_errorEntered = 0;
    return Com_GetErrorMessage();
}

// The default asset of each kind the zones use, and a raw file and a
// localized text of the base zone's own.
inline void AddBaseAssets(ZwZone *zone)
{
    for (int type : {ZW_TYPE_XANIM, ZW_TYPE_XMODEL, ZW_TYPE_MATERIAL, ZW_TYPE_TECHSET, ZW_TYPE_SOUND,
                     ZW_TYPE_LOADED_SOUND})
        ZW_AddNamedAsset(zone, type, DB_GetDefaultAssetName(type));
    // The default image becomes a texture: one texel of A8R8G8B8.
    ZW_AddImage(zone, ffimages::Describe({DB_GetDefaultAssetName(ASSET_TYPE_IMAGE), 3, 1, 0, 1, 1, 1, 21,
                                          ffimages::Counting(4, 1)}));
    for (int type : {ZW_TYPE_PHYSPRESET, ZW_TYPE_PHYSCONSTRAINTS, ZW_TYPE_FONT, ZW_TYPE_MENUFILE, ZW_TYPE_MENU,
                     ZW_TYPE_WEAPON, ZW_TYPE_FX, ZW_TYPE_IMPACTFX})
        ZW_AddDefaultAsset(zone, type, DB_GetDefaultAssetName(type));
    ZW_AddLightDef(zone, DB_GetDefaultAssetName(ASSET_TYPE_LIGHTDEF), ZwRec{nullptr, 0});
    ZW_AddLocalize(zone, DB_GetDefaultAssetName(ASSET_TYPE_LOCALIZE), "unknown");
    const char *cells[] = {"default"};
    ZW_AddStringTable(zone, DB_GetDefaultAssetName(ASSET_TYPE_STRINGTABLE), 1, 1, cells);
    ZW_AddRawFile(zone, "fz/base.cfg", "set base 1", 10);
    ZW_AddLocalize(zone, "FZ_BASE", "from the base zone");
}

// The asset zone: the model and sound layouts, a model written from its
// description (its materials asked for by name from zones that do not have
// them), effects that name others by name (one of this zone, one that no
// zone has), a weapon with sounds by name, and plain assets.
inline void AddAssetZoneAssets(ZwZone *zone)
{
    ffzone::AddModelSoundAssets(zone);
    ffzone::AddDescribedSoldier(zone);
    std::vector<ZwEffectElem> elems(2);
    elems[0].type = 9;
    elems[0].visuals.resize(1);
    elems[0].visuals[0].text = "fz/visual";
    elems[0].effects[0] = "fz/spark";
    elems[0].effects[1] = "fz/nowhere";
    elems[1].type = 7;
    elems[1].countA = 2;
    ZW_AddEffectDef(zone, "fz/burst", elems);
    ZW_AddEffectDef(zone, "fz/spark", {});
    ZwWeaponDef weapon;
    weapon.texts = {{0, "fz_rifle"}, {2180, "rifle text"}};
    weapon.sounds = {{388, "null"}};
    weapon.scriptStrings = {{224, "tag_origin"}};
    ZW_AddWeaponDef(zone, weapon);
    ZW_AddPhysPreset(zone, "fz_phys", "phys_text");
    ZW_AddRawFile(zone, "fz/assets.cfg", "set assets 1", 12);
    ZW_AddRawFile(zone, "fz/base.cfg", "set base 2", 10);   // overrides the base zone's
    ZW_AddLocalize(zone, "FZ_ASSETS", "from the asset zone");
    const char *cells[] = {"a", "b", nullptr, "d"};
    ZW_AddStringTable(zone, "fz/table.csv", 2, 2, cells);
    for (const ffimages::ZoneImage &image : ffimages::SampleImages())
        ZW_AddImage(zone, ffimages::Describe(image));
}

// One map of each kind the database keeps in a single static record.
inline void AddMapZoneAssets(ZwZone *zone)
{
    static const char *const mapName = "maps/fz_map.d3dbsp";
    ZwColMap colMap = ffzone::SampleColMap(mapName);
    static const char ents[] = "{\n\"classname\" \"worldspawn\"\n}\n";
    colMap.mapEnts = ZW_BuildMapEnts(zone, mapName, ents, sizeof(ents));
    ZW_AddColMap(zone, ZW_TYPE_COL_MAP_MP, colMap);
    ZW_AddComMap(zone, ffzone::SampleComMap(mapName));
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, ffzone::SampleGameMap(mapName));
    ZwGfxMap gfxMap = ffzone::SampleGfxMap(mapName);
    ffzone::SampleGfxMapLight(zone, &gfxMap, "light_sun");
    ZW_AddGfxMap(zone, gfxMap);
}

// Queued behind the damaged zone in some cases: it must load only when the
// damaged zone did.
inline void AddAfterZoneAssets(ZwZone *zone)
{
    ZW_AddRawFile(zone, "fz/after.cfg", "set after 1", 11);
    ZW_AddLocalize(zone, "FZ_ASSETS", "from the zone after");
}

// What a lookup of one asset of the good zones answers, as first loaded.
struct Expected
{
    XAssetType type;
    std::string name;
    void *header;
    bool isDefault;
    std::vector<char> record;
};

inline int NameOffsetOf(XAssetType type)
{
    return type == ASSET_TYPE_IMAGE ? 32 : type == ASSET_TYPE_LOCALIZE ? 4 : 0;
}

class LoadFuzz
{
public:
    // Once per process, on the main thread, after Sys_InitMainThread: the
    // Database thread, the good zones written under folder and loaded.
    // A second start in the same process unloads what the first loaded.
    bool Start(const std::string &folder, std::string *error)
    {
        static bool started;
        if (!started)
        {
            Dvar_Init();
            PMem_InitWithSize(64 * 1024 * 1024);
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
            DB_SetLoaderHooks(&g_countingHooks);
            if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
            {
                *error = "the Database thread did not start";
                return false;
            }
            started = true;
        }
        DB_UnloadAllZones();
        folder_ = folder;
        zoneFolder_ = folder + "\\zone\\english";
        testfiles::MakeFolders(zoneFolder_);
        DB_SetZoneBaseFolder(folder_.c_str());
        // The render map's vertex data goes into buffers of a fake device,
        // which the zones keep (nothing gives a map's buffers back yet); the
        // zones' images become its textures.
        ffdevice::StartDevice(false);
        if (!R_AreDvarsRegistered())
            R_RegisterDvars();
        WrittenZone after;
        if (!Write(AddBaseAssets, &base_, kBaseZone, error) || !Write(AddAssetZoneAssets, &assets_, kAssetZone, error) ||
            !Write(AddMapZoneAssets, &map_, kMapZone, error) || !Write(AddAfterZoneAssets, &after, kAfterZone, error) ||
            !Write(ffzone::AddGameplayAssets, &gameplay_, kGameplayZone, error))
            return false;
        XZoneRequest requests[] = {{kBaseZone, kBaseFlags, 0}, {kAssetZone, kAssetFlags, 0}, {kMapZone, kMapFlags, 0}};
        bool raised;
        std::string message = ErrorOf(
            [&] {
                DB_LoadZoneList(requests, GoodZones(), false);
                DB_WaitForLoader();
            },
            &raised);
        if (raised || DB_GetLoadedZoneCount() != GoodZones())
        {
            *error = "the good zones do not load: " + message;
            return false;
        }
        RememberAll();
        std::string wrong = Check(true);
        if (!wrong.empty())
        {
            *error = "the good zones answer wrong before any damage: " + wrong;
            return false;
        }
        return true;
    }

    const std::vector<Expected> &Expectations() const { return expected_; }

    // Whether Start loads the map zone among the good ones: a damaged level
    // zone takes the place of the level the map zone stands for (one
    // collision map at a time).
    bool withMapZone = true;

    // Runs on the main thread after a damaged zone loaded, before it is
    // unloaded: what its assets give the subsystems that use them; a
    // non-empty answer is a wrong answer.
    std::function<std::string()> afterLoad;

    // One case: the damaged zone of seed, loaded, looked up, unloaded.
    CaseResult Run(uint32_t seed, unsigned hangMs)
    {
        Random rng = testrandom::Stream(seed, "zone load");
        uint32_t pick = rng.Below(10);
        const WrittenZone &source = pick < 5 ? assets_ : pick < 8 ? base_ : map_;
        MutatedZone damaged = ffzone::MutateStructure(source, rng);
        bool after = rng.Below(4) == 0;
        CaseResult result = RunFile(damaged.file, after, hangMs, &source);
        result.mutation = damaged.kind;
        return result;
    }

    // One case of the gameplay zone: its damaged copy of seed, loaded,
    // looked up, unloaded.
    CaseResult RunGameplay(uint32_t seed, unsigned hangMs)
    {
        Random rng = testrandom::Stream(seed, "gameplay zone load");
        MutatedZone damaged = ffzone::MutateStructure(gameplay_, rng);
        bool after = rng.Below(4) == 0;
        CaseResult result = RunFile(damaged.file, after, hangMs, &gameplay_);
        result.mutation = damaged.kind;
        return result;
    }

    // The gameplay zone as written, undamaged.
    std::string GameplayFile() const { return ffzone::ZoneFile(gameplay_.stream); }

    // A zone file loaded in the damaged zone's place (with the small zone
    // behind it when after), looked up, unloaded; source, when given, is
    // the zone it was made from, for the depth.
    CaseResult RunFile(const std::string &file, bool after, unsigned hangMs, const WrittenZone *source = nullptr)
    {
        CaseResult result;
        if (!testfiles::WriteWholeFile(zoneFolder_ + "\\" + kDamagedZone + ".ff", file))
        {
            result.outcome = LOAD_REFUSED_OTHERWISE;
            result.detail = "the damaged zone could not be written";
            return result;
        }
        InterlockedExchange(&g_damagedAdded, 0);
        XZoneRequest requests[] = {{kDamagedZone, kDamagedFlags, 0}, {kAfterZone, kDamagedFlags, 0}};
        bool hung = false;
        bool raised;
        result.message = ErrorOf(
            [&] {
                DB_LoadZoneList(requests, after ? 2 : 1, false);
                if (!Sys_WaitForEvent(EVENT_DATABASE_IDLE, hangMs))
                {
                    hung = true;
                    return;
                }
                DB_WaitForLoader();
            },
            &raised);
        result.assetsAdded = (int)g_damagedAdded;
        if (hung)
        {
            result.outcome = LOAD_HANG;
            result.detail = "the Database thread did not finish the damaged zone";
            return result;
        }
        bool damagedLoaded = IsLoaded(kDamagedZone);
        bool afterLoaded = IsLoaded(kAfterZone);
        if (raised)
        {
            result.refusal = ClassifyRefusal(result.message);
            result.outcome = result.refusal == REFUSAL_NONE ? LOAD_REFUSED_OTHERWISE : LOAD_REFUSED;
            result.depth = source ? Depth(*source, result.assetsAdded) : 0;
            if (damagedLoaded || afterLoaded)
                return Wrong(result, "a refused zone or the one behind it is still loaded");
        }
        else if (!damagedLoaded || afterLoaded != after)
        {
            return Wrong(result, "the damaged zone loaded without being in the zone list");
        }
        if (result.outcome == LOAD_REFUSED_OTHERWISE)
            return result;
        std::string wrong = Check(!damagedLoaded);
        if (!wrong.empty())
            return Wrong(result, "after the load: " + wrong);
        if (damagedLoaded && afterLoad)
        {
            wrong = afterLoad();
            if (!wrong.empty())
                return Wrong(result, "using the loaded zone: " + wrong);
        }
        XZoneRequest unload = {nullptr, 0, kDamagedFlags};
        std::string unloadError = ErrorOf([&] { DB_LoadZoneList(&unload, 1, false); }, &raised);
        if (raised)
            return Wrong(result, "unloading the damaged zone raised: " + unloadError);
        if (DB_GetLoadedZoneCount() != GoodZones())
            return Wrong(result, "unloading left " + std::to_string(DB_GetLoadedZoneCount()) + " zones");
        // What a level reset does before the next level looks its assets up:
        // the in-use flags cleared. A default that the damaged zone's unload
        // kept in use (an asset of it that a looked-up one names) then goes
        // at the next unload's sweep, as it would between levels; without the
        // reset such defaults stay for good, and over a long run they fill
        // their pools and the script strings.
        DB_ClearInUseFlags();
        wrong = Check(true);
        if (!wrong.empty())
            return Wrong(result, "after the unload: " + wrong);
        return result;
    }

private:
    bool Write(void (*add)(ZwZone *), WrittenZone *out, const char *name, std::string *error)
    {
        ZwZone *zone = ZW_CreateZone();
        add(zone);
        bool built = ffzone::WriteWithFields(zone, out, error);
        ZW_DestroyZone(zone);
        if (!built)
        {
            *error = std::string(name) + " does not build: " + *error;
            return false;
        }
        if (!testfiles::WriteWholeFile(zoneFolder_ + "\\" + name + ".ff", ffzone::ZoneFile(out->stream)))
        {
            *error = std::string("cannot write ") + name;
            return false;
        }
        return true;
    }

    static void Remember(XAssetHeader header, void *data)
    {
        ((std::vector<void *> *)data)->push_back(header.data);
    }

    // Every entry of the good zones, default copies among them.
    void RememberAll()
    {
        for (int type = 0; type < ASSET_TYPE_COUNT; ++type)
        {
            std::vector<void *> headers;
            DB_EnumAssets((XAssetType)type, Remember, &headers, false);
            for (void *header : headers)
            {
                const char *name = DB_GetXAssetName(type, header);
                if (!name)
                    continue;
                Expected e;
                e.type = (XAssetType)type;
                e.name = name;
                e.header = header;
                e.isDefault = DB_IsDefaultAsset(e.type, name);
                e.record.assign((const char *)header, (const char *)header + DB_GetXAssetTypeSize(type));
                expected_.push_back(e);
            }
        }
    }

    static bool IsLoaded(const char *zoneName)
    {
        for (int i = 0; i < DB_GetLoadedZoneCount(); ++i)
        {
            if (!strcmp(DB_GetZoneName(DB_GetLoadedZone(i)->index), zoneName))
                return true;
        }
        return false;
    }

    static int Depth(const WrittenZone &zone, int added)
    {
        std::vector<uint32_t> roots;
        for (const ZwField &f : zone.fields)
        {
            if (f.kind == ZW_FIELD_ASSET_ROOT)
                roots.push_back(f.streamOffset);
        }
        if ((size_t)added >= roots.size())
            return DEPTH_BUCKETS - 1;
        uint64_t quarter = (uint64_t)roots[added] * 4 / zone.stream.size();
        return (int)(quarter > 3 ? 3 : quarter);
    }

    static CaseResult Wrong(CaseResult result, const std::string &detail)
    {
        result.outcome = LOAD_WRONG_ANSWER;
        result.detail = detail;
        return result;
    }

    // Every asset of the good zones is found where it was, under its name;
    // with exact, also with the same default state and record bytes.
    std::string Check(bool exact)
    {
        for (const Expected &e : expected_)
        {
            std::string what = std::string(DB_GetXAssetTypeName(e.type)) + " '" + e.name + "'";
            void *header = nullptr;
            bool raised;
            std::string error = ErrorOf([&] { header = DB_FindAssetHeader(e.type, e.name.c_str(), false).data; },
                                        &raised);
            if (raised)
                return what + ": the lookup raised " + error;
            if (header != e.header)
                return what + " is another record";
            // Names match whatever their case: a loaded override may spell
            // the name otherwise.
            const char *name = DB_GetXAssetName(e.type, header);
            if (!name || (exact ? e.name != name : I_stricmp(e.name.c_str(), name) != 0))
                return what + " is named '" + (name ? name : "(null)") + "'";
            // A technique set's word 8 points at its own record, whichever
            // version's data it shows.
            void *self = nullptr;
            if (e.type == ASSET_TYPE_TECHSET)
                memcpy(&self, (const char *)header + 8, sizeof(self));
            if (e.type == ASSET_TYPE_TECHSET && self != header)
                return what + " does not point at its own record";
            if (!exact)
                continue;
            if (DB_IsDefaultAsset(e.type, e.name.c_str()) != e.isDefault)
                return what + (e.isDefault ? " is no longer a default copy" : " became a default copy");
            int nameAt = NameOffsetOf(e.type);
            for (size_t i = 0; i < e.record.size(); ++i)
            {
                if ((int)i >= nameAt && (int)i < nameAt + 4)
                    continue;
                if (((const char *)header)[i] != e.record[i])
                    return what + " changed at byte " + std::to_string(i);
            }
        }
        return std::string();
    }

    static constexpr int kGoodZones = 3;
    int GoodZones() const { return withMapZone ? kGoodZones : kGoodZones - 1; }
    std::string folder_;
    std::string zoneFolder_;
    WrittenZone base_;
    WrittenZone assets_;
    WrittenZone map_;
    WrittenZone gameplay_;
    std::vector<Expected> expected_;
};
} // namespace ffload
