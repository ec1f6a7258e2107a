// What the zone benchmarks share: the services a zone load needs and the
// Database thread, and the plain peer's read-whole-and-inflate of a zone file.
#pragma once

#include <windows.h>
#include <zlib.h>

#include <stdint.h>

#include "core/core.h"
#include "database/db_local.h"
#include "script/script.h"

// Critical sections, the main thread, dvars, a pool of the given size and
// the server's string table: what loading a zone needs before the thread.
inline void BenchInitDatabaseServices(int poolBytes)
{
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    PMem_InitWithSize(poolBytes);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
}

inline void BenchSpawnDatabase(const char *zoneFolder)
{
    DB_SetZoneBaseFolder(zoneFolder);
    if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
        Sys_Error("Failed to create database thread");
}

// Inflates a zone file read whole (its 12-byte header skipped) into out in
// one call. Returns zlib's result; *total gets the bytes written.
inline int BenchInflateZoneFile(const unsigned char *in, size_t got, unsigned char *out, size_t outSize,
                                uint64_t *total)
{
    z_stream stream = {};
    inflateInit2(&stream, 15);
    stream.next_in = (Bytef *)in + 12;
    stream.avail_in = got > 12 ? (uInt)(got - 12) : 0;
    stream.next_out = out;
    stream.avail_out = (uInt)outSize;
    int result = inflate(&stream, Z_FINISH);
    if (total)
        *total = stream.total_out;
    inflateEnd(&stream);
    return result;
}

// The bytes a zone file read whole (its 12-byte header skipped) inflates to,
// or -1 when its stream does not inflate to its end: what a peer's
// one-call inflate is then checked against.
inline int64_t BenchInflatedZoneBytes(const unsigned char *in, size_t got)
{
    z_stream stream = {};
    if (got <= 12 || inflateInit2(&stream, 15) != Z_OK)
        return -1;
    stream.next_in = (Bytef *)in + 12;
    stream.avail_in = (uInt)(got - 12);
    static unsigned char chunk[64 * 1024];
    int result = Z_OK;
    while (result == Z_OK)
    {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    int64_t total = (int64_t)stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END ? total : -1;
}
