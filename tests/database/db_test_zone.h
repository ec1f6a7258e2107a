// Database tests: a file system over a tree of the test's own, the Database
// thread, and zones written by our zone writer that load through the real
// zone reader.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "database/db_local.h"
#include "database/db_stream.h"
#include "script/script.h"
#include "tests/support/test_fs.h"
#include "tools/zonewriter/zonewriter.h"

namespace dbtest
{
using fstest::g_console;

// One asset of a test zone and a stamp its record carries, so a test can
// tell versions apart and a half-copied record shows.
//
// Raw files, string tables and localized strings are written as themselves:
// the stamp is their text (a raw file's length must match it). Records of
// types whose layouts the loader does not read yet are written as a raw file
// named "~<type>~<stamp>" whose text is the asset's name; when the loader adds
// it, the test's add routine links a record of the real type in its place,
// every 32-bit word but the name holding the stamp.
struct TestAsset
{
    XAssetType type;
    std::string name;
    uint32_t stamp;
};

inline bool IsWrittenAsItself(XAssetType type)
{
    return type == ASSET_TYPE_RAWFILE || type == ASSET_TYPE_STRINGTABLE || type == ASSET_TYPE_LOCALIZE ||
           type == ASSET_TYPE_PACKINDEX;
}

inline int NameOffset(XAssetType type)
{
    return type == ASSET_TYPE_IMAGE ? 32 : type == ASSET_TYPE_LOCALIZE ? 4 : 0;
}

inline uint32_t ParseStamp(const char *text)
{
    if (!text || !text[0])
        return 0xFFFFFFFFu;
    char *end = nullptr;
    unsigned long value = strtoul(text, &end, 10);
    return *end ? 0xFFFFFFFFu : (uint32_t)value;
}

// The stamp of a record, or 0xFFFFFFFF when its parts disagree.
inline uint32_t RecordStamp(XAssetType type, const void *record)
{
    switch (type)
    {
    case ASSET_TYPE_RAWFILE:
    {
        const RawFile *rawfile = (const RawFile *)record;
        if (!rawfile->buffer || (size_t)rawfile->len != strlen(rawfile->buffer))
            return 0xFFFFFFFFu;
        return ParseStamp(rawfile->buffer);
    }
    case ASSET_TYPE_STRINGTABLE:
    {
        const StringTable *table = (const StringTable *)record;
        if (table->columnCount != 1 || table->rowCount != 1 || !table->values)
            return 0xFFFFFFFFu;
        return ParseStamp(table->values[0]);
    }
    case ASSET_TYPE_LOCALIZE:
        return ParseStamp(*(const char *const *)record);
    case ASSET_TYPE_PACKINDEX:
    case ASSET_TYPE_TECHSET:
        return ((const uint32_t *)record)[1];
    default:
        break;
    }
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

// Writes a zone of the assets with the zone writer; false with the message
// when it cannot be built.
inline bool WriteTestZone(const std::string &path, const std::vector<TestAsset> &assets, std::string *error)
{
    ZwZone *zone = ZW_CreateZone();
    std::vector<std::string> texts;
    texts.reserve(assets.size());
    for (const TestAsset &asset : assets)
    {
        texts.push_back(std::to_string(asset.stamp));
        const std::string &text = texts.back();
        switch (asset.type)
        {
        case ASSET_TYPE_RAWFILE:
            ZW_AddRawFile(zone, asset.name.c_str(), text.c_str(), (uint32_t)text.size());
            break;
        case ASSET_TYPE_STRINGTABLE:
        {
            const char *cells[] = {text.c_str()};
            ZW_AddStringTable(zone, asset.name.c_str(), 1, 1, cells);
            break;
        }
        case ASSET_TYPE_LOCALIZE:
            ZW_AddLocalize(zone, asset.name.c_str(), text.c_str());
            break;
        case ASSET_TYPE_PACKINDEX:
        {
            // The stamp in the header's first word (the record's word 1).
            uint8_t header[20] = {};
            memcpy(header, &asset.stamp, 4);
            ZW_AddPackIndex(zone, asset.name.c_str(), header, nullptr, 0);
            break;
        }
        default:
        {
            std::string standIn = "~" + std::to_string((int)asset.type) + "~" + text;
            ZW_AddRawFile(zone, standIn.c_str(), asset.name.c_str(), (uint32_t)asset.name.size());
            break;
        }
        }
    }
    std::vector<uint8_t> file;
    bool built = ZW_WriteZone(zone, &file, error);
    ZW_DestroyZone(zone);
    if (!built)
        return false;
    testfiles::MakeFolders(path.substr(0, path.find_last_of('\\')));
    if (!testfiles::WriteWholeFile(path, std::string(file.begin(), file.end())))
    {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// Runs on the Database thread after each asset of a zone is linked, with the
// zone's name, the asset's name and how many of the zone's assets are in.
using AssetAddedFn = std::function<void(const std::string &zone, const char *asset, int added)>;
inline std::mutex g_hookLock;
inline AssetAddedFn g_onAssetAdded;
inline int g_addedInZone;
inline int g_addedZoneIndex;

// Links a record of a type the loader does not read yet in place of its
// stand-in raw file.
inline XAssetHeader AddStandInAsset(const RawFile *standIn)
{
    int type = atoi(standIn->name + 1);
    uint32_t stamp = (uint32_t)strtoul(strchr(standIn->name + 1, '~') + 1, nullptr, 10);
    static char record[4096];
    XAssetType assetType = (XAssetType)type;
    int size = DB_GetXAssetTypeSize(assetType);
    for (int offset = 0; offset + 4 <= size; offset += 4)
        memcpy(record + offset, &stamp, 4);
    const char *name = standIn->buffer;   // in the zone's memory
    memcpy(record + NameOffset(assetType), &name, sizeof(name));
    XAssetHeader header;
    header.data = record;
    if (assetType == ASSET_TYPE_TECHSET)
    {
        // The renderer walks a set's techniques when it unloads it: none
        // here, the stamp in the plain word, the set its own variant.
        memset(record + 8, 0, size - 8);
        void *self = record;
        memcpy(record + 8, &self, sizeof(self));
    }
    if (assetType == ASSET_TYPE_MENU)
    {
        memset(record + 4, 0, size - 4);   // no items
        void *menu = record;
        DB_AddMenuAsset(&menu);
        header.data = menu;
        return header;
    }
    return DB_AddAsset(assetType, header);
}

inline XAssetHeader TestAddAsset(XAssetType type, XAssetHeader header)
{
    const char *assetName = DB_GetXAssetName(type, header.data);
    XAssetHeader added;
    if (type == ASSET_TYPE_RAWFILE && assetName && assetName[0] == '~')
    {
        assetName = header.rawfile->buffer;
        added = AddStandInAsset(header.rawfile);
    }
    else
    {
        added = DB_AddAsset(type, header);
    }
    AssetAddedFn fn;
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        fn = g_onAssetAdded;
    }
    int zoneIndex = DB_GetLoadingZoneIndex();
    if (zoneIndex != g_addedZoneIndex)
    {
        g_addedZoneIndex = zoneIndex;
        g_addedInZone = 0;
    }
    ++g_addedInZone;
    if (fn)
        fn(DB_GetZoneName(zoneIndex), assetName, g_addedInZone);
    return added;
}

inline void OnAssetAdded(AssetAddedFn fn)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_onAssetAdded = std::move(fn);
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
    ComRestartPoint restartPoint;
    if (Com_SetRestartPoint(restartPoint) == 0)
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
        static DbLoaderHooks hooks = {};
        hooks.addAsset = TestAddAsset;
        DB_SetLoaderHooks(&hooks);
        OnAssetAdded(nullptr);
        g_addedZoneIndex = -1;
        static bool spawned;
        if (!spawned)
            spawned = Sys_SpawnDatabaseThread(DB_ThreadMain);
        ASSERT_TRUE(spawned);
        g_calls.clear();
    }

    void TearDown() override
    {
        db_services = savedServices;
        DropErrorOf([] { DB_WaitForLoader(); });
        DB_UnloadAllZones();
        OnAssetAdded(nullptr);
        DB_SetLoaderHooks(nullptr);
        DB_SetZoneBaseFolder(nullptr);
        fstest::SetDvar("logfile", "0");
        Com_CloseLogFile();
        fstest::TreeTest::TearDown();
    }

    std::string ZonePath(const std::string &name)
    {
        return base + "\\zone\\english\\" + name + ".ff";
    }

    // A zone file on disk, written by the zone writer.
    void AddZone(const std::string &name, const std::vector<TestAsset> &assets, const std::string &path = "")
    {
        std::string error;
        ASSERT_TRUE(WriteTestZone(path.empty() ? ZonePath(name) : path, assets, &error)) << error;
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
