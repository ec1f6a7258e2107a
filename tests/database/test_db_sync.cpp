// The hand-off: notifications around asset changes in their order, the
// Database thread's own lookups, the lost-device pause, and lookups from
// three threads while zones load and unload.
#include <atomic>

#include "tests/database/db_test_zone.h"

namespace
{
using namespace dbtest;

void *g_watched;   // a record whose contents the recorders report

class SyncTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AddZone("code_post_gfx", {{ASSET_TYPE_STRINGTABLE, "mp/defaultStringTable.csv", 1},
                                  {ASSET_TYPE_LOCALIZE, "CGAME_UNKNOWN", 1}});
        Load("code_post_gfx", ZONE_FLAG_CODE_POST_GFX);
    }
};

TEST_F(SyncTest, NotificationsSurroundEveryChangeOfVisibleRecordsInOrder)
{
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, "wall", 8}});
    AddZone("patch", {{ASSET_TYPE_STRINGTABLE, "wall", 0x200}, {ASSET_TYPE_STRINGTABLE, "new_in_patch", 2}});

    // Only new names: no begin or end, but the renderer and the weapon
    // tables still hear of the batch.
    db_services = RecordingServices();
    Load("common", ZONE_FLAG_COMMON);
    EXPECT_EQ((std::vector<std::string>{"R_SetAssetsChanged", "BG_RebuildWeaponTables"}), g_calls);

    // An override: the layers drop their cached pointers before the copy
    // and take them again after it.
    g_watched = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "wall").data;
    db_services.soundBeginAssetChange = [] {
        RecordCall(("SND_BeginAssetChange@" + std::to_string(RecordStamp(ASSET_TYPE_STRINGTABLE, g_watched))).c_str());
    };
    db_services.soundEndAssetChange = [] {
        RecordCall(("SND_EndAssetChange@" + std::to_string(RecordStamp(ASSET_TYPE_STRINGTABLE, g_watched))).c_str());
    };
    g_calls.clear();
    Load("patch", ZONE_FLAG_PATCH);
    EXPECT_EQ((std::vector<std::string>{"R_ReleaseStaticModelLighting", "SND_BeginAssetChange@8",
                                        "Com_DetachAllDObjs", "FX_GetCurrentTime", "FX_RewindEffects(now)",
                                        "R_SetAssetsChanged", "SND_EndAssetChange@512", "Com_RebuildAllDObjs",
                                        "FX_RestartMarkedEffects", "R_SetAssetsChanged", "BG_RebuildWeaponTables"}),
              g_calls);

    // Dropping a zone is a change too; nothing is queued after it.
    g_calls.clear();
    Load(nullptr, 0, ZONE_FLAG_PATCH);
    EXPECT_EQ((std::vector<std::string>{"R_ReleaseStaticModelLighting", "SND_BeginAssetChange@512",
                                        "Com_DetachAllDObjs", "FX_GetCurrentTime", "FX_RewindEffects(now)",
                                        "SND_EndAssetChange@8", "Com_RebuildAllDObjs", "FX_RestartMarkedEffects",
                                        "R_SetAssetsChanged", "BG_RebuildWeaponTables"}),
              g_calls);
}

TEST_F(SyncTest, TheDatabaseThreadsOwnLookupsNeverWait)
{
    static void *s_found;
    static bool s_wasDefault;
    OnAssetAdded([](const std::string &, const char *asset, int) {
        // The batch is not handed over yet, and the main thread waits.
        if (strcmp(asset, "present"))
            return;
        s_found = DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "absent").data;
        s_wasDefault = DB_IsDefaultAsset(ASSET_TYPE_STRINGTABLE, "absent");
    });
    AddZone("common", {{ASSET_TYPE_STRINGTABLE, "present", 8}});
    Load("common", ZONE_FLAG_COMMON);
    ASSERT_NE(nullptr, s_found);
    EXPECT_TRUE(s_wasDefault);
    EXPECT_EQ(s_found, DB_FindAssetHeader(ASSET_TYPE_STRINGTABLE, "absent").data);
}

TEST_F(SyncTest, ALostDeviceWaitsForTheAssetBeingAddedAndResetsAtOnceWhenIdle)
{
    // No load in progress: the recovery goes ahead at once.
    DB_BeginRecoverLostDevice();
    DB_EndRecoverLostDevice();

    static std::atomic<int> s_added;
    static std::atomic<int> s_addedAtReset;
    static std::atomic<int> s_addedAfterWait;
    static std::atomic<int> s_pausesDuringReset;
    s_pausesDuringReset = 0;
    s_added = 0;
    s_addedAtReset = -1;
    s_addedAfterWait = -1;
    std::vector<TestAsset> assets;
    for (int i = 0; i < 50; ++i)
        assets.push_back({ASSET_TYPE_LOCALIZE, "lost" + std::to_string(i), 8});
    AddZone("common", assets);
    OnAssetAdded([](const std::string &zone, const char *, int added) {
        if (zone != "common")
            return;
        s_added = added;
        // After the first asset, hold the load until the renderer asks.
        if (added == 1)
        {
            while (!DB_IsDeviceRecoveryPending())
                Sleep(0);
        }
    });

    struct Renderer
    {
        static DWORD WINAPI Run(LPVOID)
        {
            while (s_added < 1)
                Sleep(0);
            DB_BeginRecoverLostDevice();
            s_addedAtReset = s_added.load();
            // The device reset: the loader must stay put. It looks again
            // every 25 ms; once it has looked twice more it has had its
            // chance to go on, however slow the machine.
            int pauses = DB_GetLostDevicePauseCount();
            DWORD start = GetTickCount();
            while (DB_GetLostDevicePauseCount() < pauses + 2 && s_added < 2 && GetTickCount() - start < 10000)
                Sleep(1);
            s_pausesDuringReset = DB_GetLostDevicePauseCount() - pauses;
            s_addedAfterWait = s_added.load();
            DB_EndRecoverLostDevice();
            return 0;
        }
    };
    HANDLE renderer = CreateThread(nullptr, 0, Renderer::Run, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, renderer);
    Load("common", ZONE_FLAG_COMMON);
    WaitForSingleObject(renderer, INFINITE);
    CloseHandle(renderer);

    // The second asset was linked, but the loader went no further.
    EXPECT_EQ(1, s_addedAtReset.load());
    EXPECT_GE(s_pausesDuringReset.load(), 2);
    EXPECT_EQ(1, s_addedAfterWait.load());
    EXPECT_EQ(50, s_added.load());
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, "lost49"));
}

// A zone of the high end waits on the Database thread while "$init" is under
// way; the events queued for the main thread meanwhile stay queued for it.
TEST_F(SyncTest, AZoneWaitingForInitLeavesTheMainThreadsEventsQueued)
{
    AddZone("common", {{ASSET_TYPE_LOCALIZE, "after_init", 8}});
    Sys_DiscardPendingEvents();
    struct InitGuard
    {
        InitGuard() { com_initInProgress = true; }
        ~InitGuard() { com_initInProgress = false; }
    } init;
    Sys_QueEvent(0, SE_KEY, 77, 1, 0, nullptr);
    XZoneRequest request = {"common", ZONE_FLAG_COMMON, 0};
    DB_LoadZoneList(&request, 1, false);

    // The thread tells of its wait as it begins it; what it would take off
    // the queue it takes at once. It is given 200 ms to be sure, after which
    // the start-up ends.
    DWORD start = GetTickCount();
    while (LogText().find("Waiting for $init to finish") == std::string::npos && GetTickCount() - start < 10000)
        Sleep(1);
    ASSERT_NE(std::string::npos, LogText().find("Waiting for $init to finish"));
    start = GetTickCount();
    while (GetTickCount() - start < 200)
        Sleep(1);
    com_initInProgress = false;
    DB_WaitForLoader();

    SysEvent event;
    Sys_GetEvent(&event);
    EXPECT_EQ(SE_KEY, event.evType);
    EXPECT_EQ(77, event.evValue);
    EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, "after_init"));
}

// ---------------------------------------------------------------------------
// Lookups from three threads while zones come and go

constexpr int kStable = 200;    // "common": never overridden nor unloaded
constexpr int kChurn = 200;     // "churn", the first half overridden by "churnpatch"
constexpr int kRounds = 20;

std::vector<std::string> g_stableNames;
std::vector<std::string> g_churnNames;
std::vector<void *> g_stableRecords;
std::atomic<bool> g_stop;
std::atomic<int> g_faults;
std::atomic<long> g_backendLookups;
std::atomic<long> g_databaseLookups;

void CheckStable(int i, bool checkPointer)
{
    void *record = DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, g_stableNames[i].c_str()).data;
    if (!record || RecordStamp(ASSET_TYPE_LOCALIZE, record) != 8 || (checkPointer && record != g_stableRecords[i]))
        ++g_faults;
}

void BackendLookups(unsigned)
{
    std::vector<void *> seen(kChurn, nullptr);
    while (!g_stop)
    {
        for (int i = 0; i < kStable; ++i)
            CheckStable(i, true);
        for (int i = 0; i < kChurn; ++i)
        {
            void *record = DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, g_churnNames[i].c_str(), false, 0).data;
            if (!record || (seen[i] && seen[i] != record))
                ++g_faults;
            seen[i] = record;
        }
        ++g_backendLookups;
    }
}

TEST_F(SyncTest, LookupsFromThreeThreadsSeeNoTornRecordAndLoseNoEntry)
{
    g_stableNames.clear();
    g_churnNames.clear();
    std::vector<TestAsset> stable;
    std::vector<TestAsset> churn;
    std::vector<TestAsset> patch;
    for (int i = 0; i < kStable; ++i)
    {
        g_stableNames.push_back("stable/" + std::to_string(i));
        stable.push_back({ASSET_TYPE_LOCALIZE, g_stableNames.back(), 8});
    }
    for (int i = 0; i < kChurn; ++i)
    {
        g_churnNames.push_back("churn\\" + std::to_string(i));
        churn.push_back({ASSET_TYPE_LOCALIZE, g_churnNames.back(), 0x10});
        if (i < kChurn / 2)
            patch.push_back({ASSET_TYPE_LOCALIZE, "CHURN\\" + std::to_string(i), 0x100});   // case aside, the same name
    }
    AddZone("common", stable);
    AddZone("churn", churn);
    AddZone("churnpatch", patch);
    Load("common", ZONE_FLAG_COMMON);
    g_stableRecords.clear();
    for (const std::string &name : g_stableNames)
        g_stableRecords.push_back(DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, name.c_str()).data);

    XZoneRequest round[] = {{"churn", ZONE_FLAG_UI_OR_MAP, 0x150}, {"churnpatch", ZONE_FLAG_MAP_PATCH, 0}};
    Load({round[0], round[1]});
    std::vector<void *> churnRecords;
    for (const std::string &name : g_churnNames)
        churnRecords.push_back(DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, name.c_str()).data);

    // The Database thread reads while it loads.
    OnAssetAdded([](const std::string &zone, const char *, int added) {
        if (zone != "churn" || added != kChurn)
            return;
        for (int i = 0; i < kStable; ++i)
            CheckStable(i, true);
        ++g_databaseLookups;
    });
    g_stop = false;
    g_faults = 0;
    g_backendLookups = 0;
    g_databaseLookups = 0;
    ASSERT_TRUE(Sys_CreateThread(BackendLookups, THREAD_BACKEND));
    Sys_ResumeThread(THREAD_BACKEND);
    for (int r = 0; r < kRounds; ++r)
    {
        DB_LoadZoneList(round, 2, false);
        for (int i = 0; i < kStable; ++i)
            CheckStable(i, true);
        DB_WaitForLoader();
        for (int i = 0; i < kChurn; ++i)
        {
            void *record = DB_FindAssetHeader(ASSET_TYPE_LOCALIZE, g_churnNames[i].c_str()).data;
            uint32_t expected = i < kChurn / 2 ? 0x100 : 0x10;
            if (record != churnRecords[i] || RecordStamp(ASSET_TYPE_LOCALIZE, record) != expected)
                ++g_faults;
        }
    }
    while (g_backendLookups < 2)
        Sleep(1);
    g_stop = true;
    WaitForSingleObject(Sys_GetThreadHandle(THREAD_BACKEND), INFINITE);

    EXPECT_EQ(0, g_faults.load());
    EXPECT_GE(g_databaseLookups.load(), kRounds);
    EXPECT_EQ(1 + kStable + kChurn, DB_ListAssetsOfType(ASSET_TYPE_LOCALIZE, nullptr));
    for (const std::string &name : g_churnNames)
        EXPECT_FALSE(DB_IsDefaultAsset(ASSET_TYPE_LOCALIZE, name.c_str())) << name;
}
} // namespace
