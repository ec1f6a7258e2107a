// The hand-off of finished loads to the main thread, the notifications
// around every change of visible asset records, the images a zone defers,
// and the pause that lets the renderer recover a lost device mid-load.
#include <string.h>
#include <windows.h>

#include "animation/animation.h"
#include "core/core.h"
#include "database/db_local.h"
#include "effects/effects.h"
#include "gameshared/gameshared.h"
#include "party/party.h"
#include "renderer/renderer.h"
#include "sound/sound.h"

DbServices db_services = {
    R_ReleaseStaticModelLighting,
    SND_BeginAssetChange,
    Com_DetachAllDObjs,
    FX_GetCurrentTime,
    FX_RewindEffects,
    SND_EndAssetChange,
    Com_RebuildAllDObjs,
    FX_RestartMarkedEffects,
    R_SetAssetsChanged,
    BG_RebuildWeaponTables,
    Live_KeepAlive,
};

namespace
{
bool db_assetChangeInProgress;
volatile LONG db_backendWaitCount;
volatile LONG db_recoveryPending;
// Set only by the Database thread, and only while it is idle or inside a
// pause, so a recovery that sees it set knows the thread will not touch the
// device until the recovery ends.
volatile LONG db_safePoint = 1;
volatile LONG db_lostDevicePauses;
volatile LONG db_batchLoadedBytes;
SRWLOCK db_syncLock = SRWLOCK_INIT;
SRWLOCK db_pendingErrorLock = SRWLOCK_INIT;
char db_pendingError[512];
int db_pendingErrorCode;

// An event that was never created (no Database thread) counts as set:
// without a loader nothing is ever pending.
bool DB_TestEvent(ThreadEvent event)
{
    if (!Sys_GetEventHandle(event))
        return true;
    if (Sys_IsEventSet(event))
        return true;
    db_services.keepAlive();
    return false;
}

int DB_OpenImageFile(const char *name, int *file)
{
    return FS_FOpenFileReadAux(name, file);
}

void DB_LoadDelayedImage(void *image)
{
    int bytes = R_DelayLoadImage((GfxImage *)image, DB_OpenImageFile);
    if (bytes > 0)
        InterlockedExchangeAdd(&db_batchLoadedBytes, bytes);
}
} // namespace

bool DB_IsSyncedEvent()
{
    return DB_TestEvent(EVENT_DATABASE_SYNCED);
}

bool DB_IsIdleEvent()
{
    return DB_TestEvent(EVENT_DATABASE_IDLE);
}

bool DB_IsBackendSyncAllowed()
{
    return db_backendWaitCount > 0;
}

void DB_BeginBackendWait()
{
    InterlockedIncrement(&db_backendWaitCount);
}

void DB_EndBackendWait()
{
    InterlockedDecrement(&db_backendWaitCount);
}

// ---------------------------------------------------------------------------
// Notifications

void DB_BeginAssetChange()
{
    if (db_assetChangeInProgress)
        return;
    db_assetChangeInProgress = true;
    db_services.releaseStaticModelLighting();
    db_services.soundBeginAssetChange();
    db_services.detachDObjs();
    db_services.fxRewind(db_services.fxCurrentTime());
}

void DB_EndAssetChange()
{
    if (!db_assetChangeInProgress)
        return;
    db_assetChangeInProgress = false;
    db_services.soundEndAssetChange();
    db_services.rebuildDObjs();
    db_services.fxRestartMarked();
    db_services.rendererAssetsChanged();
    db_services.rebuildWeaponTables();
}

void DB_ReleaseRendererBindings()
{
    R_WaitForBackEnd();
    bool acquired = R_AcquireDeviceLock() != 0;
    R_UnbindAllImages();
    if (acquired)
        R_ReleaseDeviceLock();
}

// ---------------------------------------------------------------------------
// The hand-off

void DB_HandOffLoadedAssets(bool raisePendingError)
{
    if (DB_IsSyncedEvent())
    {
        if (raisePendingError && Sys_IsMainThread())
            DB_RaisePendingLoadError();
        return;
    }
    // Only a finished batch is handed over: while the Database thread still
    // loads, the overrides it queues are not complete.
    if (!DB_IsIdleEvent())
        return;
    AcquireSRWLockExclusive(&db_syncLock);
    if (Sys_GetEventHandle(EVENT_DATABASE_SYNCED) && Sys_IsEventSet(EVENT_DATABASE_SYNCED))
    {
        ReleaseSRWLockExclusive(&db_syncLock);
        return;
    }
    if (DB_GetCopyInfoCount() == 0)
    {
        db_services.rendererAssetsChanged();
        db_services.rebuildWeaponTables();
        Sys_SetEvent(EVENT_DATABASE_SYNCED);
        ReleaseSRWLockExclusive(&db_syncLock);
        if (raisePendingError && Sys_IsMainThread())
            DB_RaisePendingLoadError();
        return;
    }
    bool onMain = Sys_IsMainThread();
    int reopened = 0;
    if (onMain)
    {
        // The Backend may finish this hand-off itself while the main thread
        // waits for it; the lock above is released for that time.
        ReleaseSRWLockExclusive(&db_syncLock);
        reopened = R_EndAllRemoteScreenUpdates();
        AcquireSRWLockExclusive(&db_syncLock);
        if (DB_GetCopyInfoCount() == 0)
        {
            ReleaseSRWLockExclusive(&db_syncLock);
            for (int i = 0; i < reopened; ++i)
                R_BeginRemoteScreenUpdate();
            if (raisePendingError)
                DB_RaisePendingLoadError();
            return;
        }
    }
    DB_BeginAssetChange();
    DB_LockWrite();
    for (int i = 0; i < DB_GetCopyInfoCount(); ++i)
        DB_LinkDeferredEntry(DB_GetCopyInfo(i));
    DB_ClearCopyInfo();
    DB_UnlockWrite();
    db_services.rendererAssetsChanged();
    DB_EndAssetChange();
    for (int i = 0; i < reopened; ++i)
        R_BeginRemoteScreenUpdate();
    Sys_SetEvent(EVENT_DATABASE_SYNCED);
    ReleaseSRWLockExclusive(&db_syncLock);
    if (raisePendingError && onMain)
        DB_RaisePendingLoadError();
}

void DB_SyncLoadedAssets()
{
    DB_HandOffLoadedAssets(true);
}

void DB_PollLoader()
{
    if (!DB_TestEvent(EVENT_DATABASE_SYNCED) && DB_TestEvent(EVENT_DATABASE_IDLE))
        DB_SyncLoadedAssets();
}

void DB_WaitForLoader()
{
    R_BeginRemoteScreenUpdate();
    Sys_SyncDatabase();
    R_EndRemoteScreenUpdate();
    db_services.keepAlive();
    DB_SyncLoadedAssets();
}

void DB_SetPendingLoadError(const char *message, int code)
{
    AcquireSRWLockExclusive(&db_pendingErrorLock);
    if (!db_pendingError[0] || (code == ERR_FATAL && db_pendingErrorCode != ERR_FATAL))
    {
        I_strncpyz(db_pendingError, message, sizeof(db_pendingError));
        db_pendingErrorCode = code;
    }
    ReleaseSRWLockExclusive(&db_pendingErrorLock);
}

void DB_RaisePendingLoadError()
{
    DB_RemoveFailedZones();
    char message[sizeof(db_pendingError)];
    AcquireSRWLockExclusive(&db_pendingErrorLock);
    I_strncpyz(message, db_pendingError, sizeof(message));
    int code = db_pendingErrorCode;
    db_pendingError[0] = 0;
    ReleaseSRWLockExclusive(&db_pendingErrorLock);
    if (message[0])
        Com_Error(code, "%s", message);
}

// ---------------------------------------------------------------------------
// Images whose pixel data a zone deferred

void DB_LoadDelayedImages()
{
    InterlockedExchange(&db_batchLoadedBytes, 0);
    DB_EnumAssets(ASSET_TYPE_IMAGE, [](XAssetHeader header, void *) { DB_LoadDelayedImage(header.data); }, nullptr,
                  false);
    for (int i = 0; i < DB_GetCopyInfoCount(); ++i)
    {
        XAssetEntry *entry = DB_GetCopyInfo(i);
        if (entry->type == ASSET_TYPE_IMAGE)
            DB_LoadDelayedImage(entry->header.data);
    }
}

// ---------------------------------------------------------------------------
// Lost-device pause

void DB_BeginRecoverLostDevice()
{
    InterlockedExchange(&db_recoveryPending, 1);
    while (InterlockedCompareExchange(&db_safePoint, 0, 0) == 0)
        Sleep(0);
}

// The end only clears the pending flag. Whether the Database thread is loading
// at this moment only that thread knows, so the safe point is its own to set
// and clear: a pause clears it before it looks at the flag again.
void DB_EndRecoverLostDevice()
{
    InterlockedExchange(&db_recoveryPending, 0);
}

bool DB_IsDeviceRecoveryPending()
{
    return InterlockedCompareExchange(&db_recoveryPending, 0, 0) != 0;
}

int DB_GetLostDevicePauseCount()
{
    return (int)InterlockedCompareExchange(&db_lostDevicePauses, 0, 0);
}

// The safe point is cleared before the pending flag is read, so a recovery
// that begins at the same moment either sees the load start or is seen by it.
void DB_LostDevicePauseAtZoneStart()
{
    InterlockedExchange(&db_safePoint, 0);
    while (DB_IsDeviceRecoveryPending())
    {
        InterlockedIncrement(&db_lostDevicePauses);
        InterlockedExchange(&db_safePoint, 1);
        Sleep(25);
        InterlockedExchange(&db_safePoint, 0);
    }
}

void DB_LostDevicePauseAfterAsset()
{
    // Asked after every asset: the pending flag is one plain read (no locked
    // instruction), the thread's identity a look into its thread-local block.
    if (!__atomic_load_n(&db_recoveryPending, __ATOMIC_ACQUIRE) || !Sys_IsDatabaseThread())
        return;
    // As at the zone's start: the thread leaves the pause with the safe point
    // cleared, since it goes on with the load.
    while (DB_IsDeviceRecoveryPending())
    {
        InterlockedIncrement(&db_lostDevicePauses);
        InterlockedExchange(&db_safePoint, 1);
        Sleep(25);
        InterlockedExchange(&db_safePoint, 0);
    }
}

void DB_LostDeviceZoneEnd()
{
    InterlockedExchange(&db_safePoint, 1);
}
