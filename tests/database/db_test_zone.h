// Database tests: a file system over a tree of the test's own, the Database
// thread, and fake zones: an empty zone file on disk whose assets a routine
// of the test adds on the Database thread while the zone "loads".
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "database/db_local.h"
#include "script/script.h"
#include "tests/support/test_fs.h"

// The zone reader's stand-in calls this for every zone it "loads".
extern void (*db_standinZoneContent)(const char *zoneName, XZone *zone, int allocType);

namespace dbtest
{
using fstest::g_console;

// One asset of a fake zone: its name and a stamp that fills every other
// 32-bit word of its record, so a half-copied record shows.
struct FakeAsset
{
    XAssetType type;
    std::string name;
    uint32_t stamp;
};

struct FakeZone
{
    std::vector<FakeAsset> assets;
    std::function<void()> afterAssets;   // runs on the Database thread
    std::function<void(int added)> afterEachAsset;
};

inline XZone *g_currentZone;   // the zone being loaded (Database thread)
inline std::mutex g_zonesLock;
inline std::map<std::string, FakeZone> g_zones;

inline int NameOffset(XAssetType type)
{
    return type == ASSET_TYPE_IMAGE ? 32 : type == ASSET_TYPE_LOCALIZE ? 4 : 0;
}

inline void FillRecord(XAssetType type, char *record, const char *name, uint32_t stamp)
{
    int size = DB_GetXAssetTypeSize(type);
    for (int offset = 0; offset + 4 <= size; offset += 4)
        memcpy(record + offset, &stamp, 4);
    memcpy(record + NameOffset(type), &name, sizeof(name));
}

// The stamp of a record, or 0xFFFFFFFF when its words disagree.
inline uint32_t RecordStamp(XAssetType type, const void *record)
{
    const char *bytes = (const char *)record;
    int size = DB_GetXAssetTypeSize(type);
    uint32_t stamp = 0;
    bool first = true;
    for (int offset = 0; offset + 4 <= size; offset += 4)
    {
        if (offset == NameOffset(type))
            continue;
        uint32_t word;
        memcpy(&word, bytes + offset, 4);
        if (first)
            stamp = word;
        else if (word != stamp)
            return 0xFFFFFFFFu;
        first = false;
    }
    return stamp;
}

inline uint32_t StampOf(XAssetType type, const char *name)
{
    void *record = DB_FindAssetHeader(type, name).data;
    return record ? RecordStamp(type, record) : 0xDEADu;
}

// Adds the fake zone's assets from zone memory, as the zone reader would.
inline void FakeZoneContent(const char *zoneName, XZone *zone, int allocType)
{
    FakeZone fake;
    {
        std::lock_guard<std::mutex> lock(g_zonesLock);
        auto it = g_zones.find(zoneName);
        if (it != g_zones.end())
            fake = it->second;
    }
    uint32_t sizes[MAX_XFILE_COUNT] = {};
    sizes[XFILE_BLOCK_TEMP] = 32768;
    size_t names = 16;
    for (const FakeAsset &asset : fake.assets)
        names += asset.name.size() + 1;
    sizes[XFILE_BLOCK_VIRTUAL] = (uint32_t)names;
    DB_AllocZoneMemory(sizes, zoneName, zone, allocType);
    g_currentZone = zone;
    char *text = zone->blocks[XFILE_BLOCK_VIRTUAL].data;
    char *temp = zone->blocks[XFILE_BLOCK_TEMP].data;
    int added = 0;
    for (const FakeAsset &asset : fake.assets)
    {
        memcpy(text, asset.name.c_str(), asset.name.size() + 1);
        FillRecord(asset.type, temp, text, asset.stamp);
        text += asset.name.size() + 1;
        XAssetHeader header;
        header.data = temp;
        if (asset.type == ASSET_TYPE_MENU)
        {
            void *menu = temp;
            memset(temp + 4, 0, DB_GetXAssetTypeSize(ASSET_TYPE_MENU) - 4);
            DB_AddMenuAsset(&menu);
        }
        else
        {
            DB_AddAsset(asset.type, header);
        }
        ++added;
        if (fake.afterEachAsset)
            fake.afterEachAsset(added);
    }
    if (fake.afterAssets)
        fake.afterAssets();
}

// Records the services the database notifies, in order.
inline std::vector<std::string> g_calls;
inline void RecordCall(const char *name)
{
    g_calls.push_back(name);
}

inline DbServices RecordingServices()
{
    DbServices s = db_services;
    s.releaseStaticModelLighting = [] { RecordCall("R_ReleaseStaticModelLighting"); };
    s.soundBeginAssetChange = [] { RecordCall("SND_BeginAssetChange"); };
    s.detachDObjs = [] { RecordCall("Com_DetachAllDObjs"); };
    s.fxCurrentTime = [] {
        RecordCall("FX_GetCurrentTime");
        return 1234;
    };
    s.fxRewind = [](int time) { RecordCall(time == 1234 ? "FX_RewindEffects(now)" : "FX_RewindEffects(?)"); };
    s.soundEndAssetChange = [] { RecordCall("SND_EndAssetChange"); };
    s.rebuildDObjs = [] { RecordCall("Com_RebuildAllDObjs"); };
    s.fxRestartMarked = [] { RecordCall("FX_RestartMarkedEffects"); };
    s.rendererAssetsChanged = [] { RecordCall("R_SetAssetsChanged"); };
    s.rebuildWeaponTables = [] { RecordCall("BG_RebuildWeaponTables"); };
    return s;
}

template <typename Fn>
std::string DropErrorOf(Fn fn)
{
    if (Com_SetRestartPoint() == 0)
    {
        fn();
        return "<no error>";
    }
    com_errorEntered = 0;
    if (Com_GetLastErrorCode() != ERR_DROP)
        return "<not a drop error>";
    return Com_GetErrorMessage();
}

// A file system over a tree of the test's own, the zone folder in its base,
// and the Database thread with its events.
class DatabaseTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        fstest::StartFileSystem(root);
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
        Dvar_RegisterBool("loc_warnings", false, 0, "");
        Dvar_RegisterBool("loc_warningsAsErrors", false, 0, "");
        fstest::SetDvar("developer", "0");
        // The Database thread's messages reach the log, not the console window.
        Dvar_RegisterInt("logfile", 0, 0, 2, 0, "");
        fstest::SetDvar("logfile", "2");
        PMem_InitWithSize(16 * 1024 * 1024);
        Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        DB_SetZoneBaseFolder(base.c_str());
        savedServices = db_services;
        db_standinZoneContent = FakeZoneContent;
        static bool spawned;
        if (!spawned)
            spawned = Sys_SpawnDatabaseThread(DB_ThreadMain);
        ASSERT_TRUE(spawned);
        {
            std::lock_guard<std::mutex> lock(g_zonesLock);
            g_zones.clear();
        }
        g_calls.clear();
    }

    void TearDown() override
    {
        db_services = savedServices;
        DropErrorOf([] { DB_WaitForLoader(); });
        DB_UnloadAllZones();
        DB_SetZoneBaseFolder(nullptr);
        fstest::SetDvar("logfile", "0");
        Com_CloseLogFile();
        fstest::TreeTest::TearDown();
    }

    std::string ZonePath(const std::string &name)
    {
        return base + "\\zone\\english\\" + name + ".ff";
    }

    // A zone file on disk and the assets its load adds.
    void AddZone(const std::string &name, std::vector<FakeAsset> assets, std::function<void()> afterAssets = nullptr,
                 const std::string &path = "")
    {
        fstest::WriteText(path.empty() ? ZonePath(name) : path, "");
        std::lock_guard<std::mutex> lock(g_zonesLock);
        g_zones[name] = FakeZone{std::move(assets), std::move(afterAssets), nullptr};
    }

    void SetEachAsset(const std::string &name, std::function<void(int)> fn)
    {
        std::lock_guard<std::mutex> lock(g_zonesLock);
        g_zones[name].afterEachAsset = std::move(fn);
    }

    // Requests the zones and completes the load on the main thread.
    void Load(std::vector<XZoneRequest> requests)
    {
        DB_LoadZoneList(requests.data(), (int)requests.size(), false);
        DB_WaitForLoader();
    }

    void Load(const char *name, uint32_t flags, uint32_t freeFlags = 0)
    {
        Load({{name, flags, freeFlags}});
    }

    // A text file the program wrote, line ends as '\n'.
    static std::string ReadWrittenText(const char *name)
    {
        std::string text = testfiles::ReadWholeFile(std::string(FS_GetUserFolder()) + "\\" + name);
        std::string lines;
        for (char c : text)
        {
            if (c != '\r')
                lines += c;
        }
        return lines;
    }

    // Everything printed so far, from every thread.
    std::string LogText()
    {
        return ReadWrittenText("console.log");
    }

    std::vector<std::string> LoadedZoneNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < DB_GetLoadedZoneCount(); ++i)
            names.push_back(DB_GetZoneName(DB_GetLoadedZone(i)->index));
        return names;
    }

    DbServices savedServices;
};
} // namespace dbtest
