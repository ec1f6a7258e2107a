// Asset database internals shared by its own files: the zone records, the
// zone memory blocks, and the meeting points of the zone loader (the stream
// and its walkers) with the zone list, the asset hash and the hand-off.
// Nothing outside database/ (and its tests) includes this header.
#pragma once

#include <stdint.h>

#include "database/database.h"

// The seven memory blocks of a zone, in stream order.
enum XFileBlock
{
    XFILE_BLOCK_TEMP = 0,
    XFILE_BLOCK_RUNTIME = 1,
    XFILE_BLOCK_LARGE_RUNTIME = 2,
    XFILE_BLOCK_PHYSICAL_RUNTIME = 3,
    XFILE_BLOCK_VIRTUAL = 4,
    XFILE_BLOCK_LARGE = 5,
    XFILE_BLOCK_PHYSICAL = 6,
    MAX_XFILE_COUNT = 7,
};

struct XZoneMemoryBlock
{
    char *data;
    uint32_t size;
};
static_assert(sizeof(XZoneMemoryBlock) == 8, "XZoneMemoryBlock layout");

// A loaded zone: its index (1..32) into the zone-name slots, its flags and
// the blocks that hold its data until it is removed.
struct XZone
{
    int index;
    uint32_t flags;
    XZoneMemoryBlock blocks[MAX_XFILE_COUNT];
    int allocType;                      // the physical-memory end it came from
};

// The inflated head of a zone file.
struct XFileSizes
{
    uint32_t size;
    uint32_t externalSize;
    uint32_t blockSize[MAX_XFILE_COUNT];
};
static_assert(sizeof(XFileSizes) == 36, "XFileSizes layout");

// ---- Zone list side (zones, hash, linking, hand-off) used by the loader ----

// Allocates the zone's blocks from the physical-memory pool at allocType;
// raises the allocation error (code 1) when the pool is short.
void DB_AllocZoneMemory(const uint32_t *blockSize, const char *zoneName, XZone *zone, int allocType);
// Sets the in-use flag of the hash entry that holds this pool record.
void DB_MarkAssetInUse(XAssetType type, void *record);
// DB_AddAsset for a loaded menu; stores the pool record back into *menu and
// points every item's parent at it.
void DB_AddMenuAsset(void **menu);
// Waits (without limit) until other threads allow zone reading again.
void DB_WaitForZoneReadEvent();
// One zone of the current batch fewer still to load.
void DB_DecrementBatchCount();
// A zone has finished loading (read by the asset lookup).
void DB_SetZoneFinishedLoading();
// Images whose pixel data was deferred while the zone streamed.
void DB_LoadDelayedImages();
// The name of a loaded zone by index (1..32), "" when the slot is free.
const char *DB_GetZoneName(int zoneIndex);

// ---- Loader side (zone stream and walkers) used by the zone list ----

// Prepares the reader for one zone: an open overlapped file, its size, the
// zone's name and record, the allocation end, and whether the load counts
// for the progress display (zone flag 0x10).
void DB_PrepareXFileReader(void *fileHandle, uint64_t fileSize, const char *zoneName, XZone *zone,
                           int allocType, bool countsForProgress);
// Loads the prepared zone; closes the file; failures raise code 1.
void DB_LoadXFile();
// Clears the four progress counters before each zone.
void DB_ResetZoneProgress();
float DB_GetLoadProgress();
// Mark pass over one loaded pool record (its references and script strings).
void Mark_XAsset(XAssetType type, XAssetHeader header);
