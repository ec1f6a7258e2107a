// Least forms of the zone-list services that the zone loader calls, until the
// zone list, the asset hash and the hand-off take their place.
#include "database/db_local.h"

#include <windows.h>

#include "core/core.h"

namespace
{
const char *const db_blockNames[MAX_XFILE_COUNT] = {"temp",    "runtime", "large_runtime", "physical_runtime",
                                                     "virtual", "large",   "physical"};
const int db_blockKinds[MAX_XFILE_COUNT] = {0, 1, 1, 2, 1, 1, 2};
} // namespace

void DB_AllocZoneMemory(const uint32_t *blockSize, const char *zoneName, XZone *zone, int allocType)
{
    uint64_t total = 0;
    for (int i = 0; i < MAX_XFILE_COUNT; ++i)
    {
        zone->blocks[i].data = nullptr;
        zone->blocks[i].size = 0;
        if (!blockSize[i])
            continue;
        // Kinds 0 and 1 have room for a terminating zero after the block.
        uint64_t bytes = (uint64_t)blockSize[i] + (db_blockKinds[i] <= 1 ? 15 : 0);
        char *data = bytes <= 0x7FFFFFFF ? (char *)PMem_Alloc((int)bytes, 4096, allocType) : nullptr;
        if (!data)
            Com_Error(ERR_DROP, "Could not allocate %.2f MB of type '%s' for zone '%s' needed an additional %.2f MB",
                      blockSize[i] / 1048576.0, db_blockNames[i], zoneName, physicalMemoryShortfall / 1048576.0);
        zone->blocks[i].data = data;
        zone->blocks[i].size = blockSize[i];
        total += blockSize[i];
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "used %0.2f MB memory in DB alloc\n", total / 1048576.0);
}

void DB_MarkAssetInUse(XAssetType, void *) {}

void DB_AddMenuAsset(void **menu)
{
    XAssetHeader header;
    header.data = *menu;
    *menu = DB_AddAsset(ASSET_TYPE_MENU, header).data;
}

void DB_WaitForZoneReadEvent()
{
    // No wait before the Database thread's events exist.
    Sys_WaitForEvent(EVENT_FILE_READS_ALLOWED, INFINITE);
}

void DB_DecrementBatchCount() {}

void DB_SetZoneFinishedLoading() {}

void DB_LoadDelayedImages() {}

const char *DB_GetZoneName(int)
{
    return "";
}
