// The zone reader and the zone stream: reading a fast file (asynchronous
// 256 KB reads, inflate), the seven memory blocks with their positions, the
// position stack, deferred reads and alias slots. Every operation here checks
// what the zone asks for against the blocks the zone declared; anything out of
// range ends the load with the corrupt-zone error. Internal to database/.
#pragma once

#include <stdint.h>

#include "database/db_local.h"

enum
{
    DB_FILE_VERSION = 387,
    DB_READ_BLOCK_SIZE = 262144,            // one read
    DB_INPUT_BUFFER_SIZE = 524288,          // two halves, one read in flight
    DB_INFLATE_PREFETCH = 512,              // input fetched ahead of inflate
    DB_STAGE_SIZE = 1048576,                // inflated ahead for shorter reads (large: fewer inflate calls, each copying its window)
    DB_STREAM_STACK_SIZE = 64,
    DB_DEFERRED_MAX = 4096,
    DB_MAX_WALK_DEPTH = 256,                // nesting of recursive records
};

// Stream reference markers of pointer fields.
enum : uint32_t
{
    DB_STREAM_NULL = 0,
    DB_STREAM_FOLLOWS = 0xFFFFFFFFu,        // -1: the data follows
    DB_STREAM_FOLLOWS_ALIAS = 0xFFFFFFFEu,  // -2: an asset follows and gets an alias slot
};

// ---- Reader ----

// Raises "Fastfile for zone '%s' is corrupt or unreadable." (code 1) after
// closing the reader. Never returns.
[[noreturn]] void DB_ZoneCorrupt();
// Inflates exactly size bytes into dest; a zone that ends first is corrupt.
// Up to DB_STAGE_SIZE bytes may be inflated ahead of what was asked for; a
// failure of the stream among them is raised when they are asked for.
void DB_ReadXFile(void *dest, uint32_t size);
// Reads a NUL-terminated text of at most room bytes into dest, as that many
// one-byte DB_ReadXFile calls would, stopping after the NUL; returns the
// bytes read (room when no NUL came).
uint32_t DB_ReadXFileText(char *dest, uint32_t room);
// Reads count NUL-terminated texts that follow one another, in at most room
// bytes in all, into dest, as DB_ReadXFileText would one after another;
// ends[i] gets the bytes read up to and with text i's NUL. Returns the texts
// read whole: fewer than count only when all room bytes were read and the
// last text had no NUL in them.
uint32_t DB_ReadXFileTexts(char *dest, uint32_t room, uint32_t count, uint32_t *ends);
// Issues the next 256 KB read; false when nothing was issued (end of file).
bool DB_ReadXFileStage();
// Waits for the reads in flight, ends the inflate stream, closes the file.
void DB_CloseXFile();
const char *DB_GetLoadingZoneName();

// ---- Stream ----

void DB_InitStreams(XZoneMemoryBlock *blocks);
// Releases what the stream kept for one zone (reference tables).
void DB_ShutdownStreams();
void DB_PushStreamPos(int blockIndex);
void DB_PopStreamPos();
int DB_GetStreamBlock();
// The current position of the current block.
char *DB_GetStreamPos();
// Rounds the current block's position up to align (a power of two, counted
// from the block's base, which is page-aligned) and returns it.
char *DB_AlignStreamPos(uint32_t align);
// Bytes left in the current block after its position.
uint32_t DB_StreamBytesLeft();
// Consumes size bytes at dest, which must be the current position: read for
// blocks 0, 4, 5, 6; zero-filled for block 1; deferred for blocks 2 and 3.
// Passing the end of the block is corrupt. Nothing when !atStreamStart or
// size is 0.
void Load_Stream(bool atStreamStart, void *dest, uint32_t size);
void DB_ReadDeferredStreams();

// ---- Test hooks ----

// Every member may be null: the loader then uses the database's own service.
struct DbLoaderHooks
{
    // In place of DB_AllocZoneMemory: fills zone->blocks from blockSize. Each
    // block of index 0, 1, 2, 4 or 5 must have one byte of room after its size.
    void (*allocZoneMemory)(const uint32_t *blockSize, XZone *zone);
    // In place of DB_AddAsset.
    XAssetHeader (*addAsset)(XAssetType type, XAssetHeader header);
    // In place of DB_FindAssetHeader(type, name, true, -1).
    XAssetHeader (*findAssetHeader)(XAssetType type, const char *name);
    // In place of SND_AddPackFileIndex.
    void (*addPackFileIndex)(void *packIndex);
    // zlib's allocator for the inflate stream (null: zlib's own).
    void *(*inflateAlloc)(void *opaque, unsigned items, unsigned size);
};
void DB_SetLoaderHooks(const DbLoaderHooks *hooks);   // null restores the services
const DbLoaderHooks *DB_GetLoaderHooks();

// Progress of the zone being loaded: the renderer adds each image's bytes and
// 10000 for each shader it creates while the zone loads.
void DB_AddExternalProgress(int bytes);
