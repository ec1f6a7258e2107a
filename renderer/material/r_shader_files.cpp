// Shader files kept in memory across registrations. Opening a file costs far
// more than asking for its size and write time, so a source, library file or
// cache entry is read once and then only looked at each time it is wanted;
// a file whose size, write time or place on the search path changed, or
// that is gone, is read again. A file
// written in the last moments is not trusted by its time alone, because a
// second change within the file system's time resolution would keep it.
// What is kept goes into a snapshot at shutdown, which the next run takes
// for the files that a listing of their folders shows unchanged. An entry
// taken so is never opened, yet the cache ages out entries by their last
// access: the first hit on one whose last access is a day old or more sets
// that time to now, as a read of the file would.
#include "renderer/material/r_shader_local.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
enum
{
    REMEMBERED_SLOTS = 16384,   // per kind; more sources than the registries hold
    REMEMBERED_MAX_BYTES = SHADER_FILES_MAX_BYTES,
};
// Write times this close to the moment of looking may still change unseen:
// two seconds covers the coarsest file system in use (FAT). A cache entry
// that changed unseen is still checked whole against the text on every hit,
// so a finer resolution will do for it.
constexpr uint64_t SOURCE_SETTLE_TIME = 2 * 10000000ull;   // 100 ns units
constexpr uint64_t CACHE_SETTLE_TIME = 10000000ull / 10;
// The cache's age-out counts in days, so a last access a day old is as good
// as now; younger ones are left alone, which spares most runs any touch.
constexpr uint64_t ACCESS_REFRESH_AGE = 24ull * 3600 * 10000000ull;

struct RememberedFile
{
    char *key;      // the game name of a source, the OS path of a cache entry
    char osPath[FS_MAX_OSPATH];
    uint64_t size;
    uint64_t writeTime;
    bool trusted;   // the stamp was taken after the file had settled
    // An entry taken from the snapshot, last read a day ago or more: its
    // first hit marks it read.
    bool accessStale;
    char *bytes;    // NUL-terminated; null when the file could not be read
    int length;
};

struct RememberedFiles
{
    RememberedFile *slots[REMEMBERED_SLOTS];
    int count;
};

RememberedFiles s_sources;
RememberedFiles s_cacheEntries;
int64_t s_rememberedBytes;
int s_readCount;
// What is kept differs from the snapshot on disk.
bool s_changedSinceSnapshot;
bool s_snapshotTaken;

uint64_t Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return Material_FileTimeValue(now);
}

bool OsFileStamp(const char *osPath, uint64_t *size, uint64_t *writeTime)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(osPath, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    *size = (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
    *writeTime = Material_FileTimeValue(data.ftLastWriteTime);
    return true;
}

// The file's bytes, NUL-terminated, in a buffer that the next call (for a
// source or a cache entry) reuses, or null. One open
// and one read: the stamp's size bounds the read, which must end there.
const uint8_t *ReadWholeOsFile(const char *osPath, uint64_t size, int *length)
{
    static uint8_t *s_buffer;
    static uint64_t s_bufferSize;
    if (size >= (uint64_t)REMEMBERED_MAX_BYTES)
        return nullptr;
    HANDLE handle =
        CreateFileA(osPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    uint64_t want = size + 1;
    if (want > s_bufferSize)
    {
        uint8_t *grown = (uint8_t *)realloc(s_buffer, (size_t)want);
        if (!grown)
        {
            CloseHandle(handle);
            return nullptr;
        }
        s_buffer = grown;
        s_bufferSize = want;
    }
    DWORD read = 0;
    bool whole = ReadFile(handle, s_buffer, (DWORD)want, &read, nullptr) && read == (DWORD)size;
    CloseHandle(handle);
    if (!whole)
        return nullptr;
    s_buffer[read] = 0;
    *length = (int)read;
    return s_buffer;
}

// The slot of the key (found or free), or null when the table is full.
RememberedFile **FindSlot(RememberedFiles *files, const char *key)
{
    uint32_t slot = Material_HashRegistryName(key) & (REMEMBERED_SLOTS - 1);
    for (int probes = 0; probes < REMEMBERED_SLOTS; ++probes)
    {
        RememberedFile *file = files->slots[slot];
        if (!file || !strcmp(file->key, key))
            return &files->slots[slot];
        slot = (slot + 1) & (REMEMBERED_SLOTS - 1);
    }
    return nullptr;
}

void DropBytes(RememberedFile *file)
{
    if (!file->bytes)
        return;
    s_changedSinceSnapshot = true;
    s_rememberedBytes -= file->length + 1;
    free(file->bytes);
    file->bytes = nullptr;
    file->length = 0;
}

// The record for the key, made when missing; null when no more fit.
RememberedFile *Record(RememberedFiles *files, const char *key)
{
    RememberedFile **slot = FindSlot(files, key);
    if (!slot)
        return nullptr;
    if (*slot)
        return *slot;
    // Three quarters full keeps the probes short.
    if (files->count >= REMEMBERED_SLOTS / 4 * 3)
        return nullptr;
    size_t keySize = strlen(key) + 1;
    RememberedFile *file = (RememberedFile *)calloc(1, sizeof(RememberedFile) + keySize);
    if (!file)
        return nullptr;
    file->key = (char *)(file + 1);
    memcpy(file->key, key, keySize);
    *slot = file;
    ++files->count;
    return file;
}

// Keeps a copy of the bytes under the stamp; false (nothing kept) when they
// would not fit.
bool Keep(RememberedFile *file, const void *bytes, int length, bool stamped, uint64_t size, uint64_t writeTime,
          uint64_t settleTime)
{
    DropBytes(file);
    file->trusted = false;
    file->accessStale = false;
    if (s_rememberedBytes + length + 1 > REMEMBERED_MAX_BYTES)
        return false;
    char *copy = (char *)malloc((size_t)length + 1);
    if (!copy)
        return false;
    memcpy(copy, bytes, (size_t)length);
    copy[length] = 0;
    s_rememberedBytes += length + 1;
    s_changedSinceSnapshot = true;
    file->bytes = copy;
    file->length = length;
    file->size = size;
    file->writeTime = writeTime;
    // A file that changed between the look and the read has the wrong stamp.
    file->trusted = stamped && size == (uint64_t)length && Now() >= writeTime + settleTime;
    return true;
}

bool StampHolds(const RememberedFile *file, uint64_t size, uint64_t writeTime)
{
    return file->bytes && file->trusted && file->size == size && file->writeTime == writeTime;
}

void Forget(RememberedFiles *files)
{
    for (RememberedFile *&file : files->slots)
    {
        if (!file)
            continue;
        DropBytes(file);
        free(file);
        file = nullptr;
    }
    files->count = 0;
}

// Sets the entry's last access to now, as reading it would, through a handle
// that may change its attributes only: the write time, which the snapshot's
// record is matched by, stays. A failure is no error: the entry then only
// ages out as it would have.
void MarkEntryRead(const char *osPath)
{
    HANDLE handle = CreateFileA(osPath, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SetFileTime(handle, nullptr, &now, nullptr);
    CloseHandle(handle);
}

// Takes the snapshot's records whose files are as it says, once a run,
// before any file is looked at.
void TakeSnapshot()
{
    if (s_snapshotTaken)
        return;
    s_snapshotTaken = true;
    char path[FS_MAX_OSPATH];
    int length = 0;
    uint8_t *snapshot =
        Material_ShaderFileSnapshotPath(path) ? Material_ReadShaderFileSnapshot(path, &length) : nullptr;
    if (!snapshot)
        return;
    // A record takes at least its head and two NULs.
    const int leastRecord = SHADER_SNAPSHOT_RECORD_HEAD_SIZE + 2;
    int maxRecords =
        length / leastRecord < SHADER_SNAPSHOT_MAX_RECORDS ? length / leastRecord : SHADER_SNAPSHOT_MAX_RECORDS;
    ShaderFileSnapshotRecord *records = (ShaderFileSnapshotRecord *)malloc((size_t)(maxRecords + 1) * sizeof(*records));
    bool *holds = (bool *)malloc((size_t)maxRecords + 1);
    uint64_t *lastAccess = (uint64_t *)malloc((size_t)(maxRecords + 1) * sizeof(uint64_t));
    int count = 0;
    if (!records || !holds || !lastAccess ||
        !Material_ParseShaderFileSnapshot(snapshot, length, records, maxRecords, &count))
    {
        free(records);
        free(holds);
        free(lastAccess);
        free(snapshot);
        s_changedSinceSnapshot = true;
        return;
    }
    Material_ListShaderFileStamps(records, count, holds, lastAccess);
    const uint64_t now = Now();
    bool allTaken = true;
    for (int i = 0; i < count; ++i)
    {
        const ShaderFileSnapshotRecord &record = records[i];
        bool isEntry = record.isCacheEntry;
        RememberedFile *file = nullptr;
        if (holds[i])
            file = Record(isEntry ? &s_cacheEntries : &s_sources, record.key);
        if (!file || file->bytes ||
            !Keep(file, record.bytes, record.length, true, (uint64_t)record.length, record.writeTime,
                  isEntry ? CACHE_SETTLE_TIME : SOURCE_SETTLE_TIME) ||
            !file->trusted)
        {
            allTaken = false;
            continue;
        }
        I_strncpyz(file->osPath, record.osPath, sizeof(file->osPath));
        file->accessStale = isEntry && lastAccess[i] <= now - ACCESS_REFRESH_AGE;
    }
    free(records);
    free(holds);
    free(lastAccess);
    free(snapshot);
    s_changedSinceSnapshot = !allTaken;
}

// The kept files worth a snapshot: those trusted by their stamp, and of
// entries, only the cache's in use.
int SnapshotRecords(const RememberedFiles *files, bool isCacheEntry, ShaderFileSnapshotRecord *records)
{
    int count = 0;
    for (const RememberedFile *file : files->slots)
    {
        if (!file)
            continue;
        // An entry's key is its OS path; a source read from an archive has none.
        const char *osPath = isCacheEntry ? file->key : file->osPath;
        if (!file->bytes || !file->trusted || !osPath[0] ||
            (isCacheEntry && !Material_IsShaderCacheEntryPath(file->key)))
            continue;
        records[count++] = {isCacheEntry, file->key, osPath, (const uint8_t *)file->bytes, file->length,
                            file->writeTime};
    }
    return count;
}
}   // namespace

void Material_ForgetShaderFiles()
{
    Forget(&s_sources);
    Forget(&s_cacheEntries);
    s_rememberedBytes = 0;
    s_changedSinceSnapshot = false;
    s_snapshotTaken = false;
}

void Material_SaveShaderFiles()
{
    char path[FS_MAX_OSPATH];
    if (!s_changedSinceSnapshot || !Material_ShaderFileSnapshotPath(path))
        return;
    ShaderFileSnapshotRecord *records =
        (ShaderFileSnapshotRecord *)malloc((size_t)(s_sources.count + s_cacheEntries.count + 1) * sizeof(*records));
    if (!records)
        return;
    int count = SnapshotRecords(&s_sources, false, records);
    count += SnapshotRecords(&s_cacheEntries, true, records + count);
    int length = 0;
    uint8_t *snapshot = Material_PackShaderFileSnapshot(records, count, &length);
    free(records);
    if (snapshot && Material_WriteShaderFileSnapshot(path, snapshot, length))
        s_changedSinceSnapshot = false;
    free(snapshot);
}

int Material_ShaderFileReadCount()
{
    return s_readCount;
}

const char *Material_ReadShaderFile(const char *name, int *length)
{
    TakeSnapshot();
    RememberedFile *file = Record(&s_sources, name);
    // Where the file system would read it from now: a file that another
    // folder of the search path now shadows has another path.
    char osPath[FS_MAX_OSPATH];
    uint64_t size = 0;
    uint64_t writeTime = 0;
    bool loose = FS_FindLooseFileForRead(name, osPath, &size, &writeTime);
    if (file && loose && !strcmp(file->osPath, osPath) && StampHolds(file, size, writeTime))
    {
        *length = file->length;
        return file->bytes;
    }
    // A loose file is read straight from where the file system found it.
    if (loose && size < (uint64_t)REMEMBERED_MAX_BYTES)
    {
        int read = 0;
        ++s_readCount;
        if (const uint8_t *bytes = ReadWholeOsFile(osPath, size, &read))
        {
            if (file && Keep(file, bytes, read, true, size, writeTime, SOURCE_SETTLE_TIME))
            {
                I_strncpyz(file->osPath, osPath, sizeof(file->osPath));
                *length = file->length;
                return file->bytes;
            }
            *length = read;
            return (const char *)bytes;
        }
    }
    // Through the file system (an archive's member, or a loose read that
    // did not go through). Its buffer is temporary hunk memory, given back
    // at once: the caller's own temporary memory is freed after this.
    void *data = nullptr;
    ++s_readCount;
    int read = FS_ReadFile(name, &data);
    if (read < 0 || !data)
    {
        if (file)
            DropBytes(file);
        return nullptr;
    }
    if (file && Keep(file, data, read, false, 0, 0, SOURCE_SETTLE_TIME))
    {
        FS_FreeFile(data);
        file->osPath[0] = 0;
        *length = file->length;
        return file->bytes;
    }
    // Not kept: a copy that lasts until the next call.
    static char *s_unkept;
    char *copy = (char *)realloc(s_unkept, (size_t)read + 1);
    if (copy)
    {
        s_unkept = copy;
        memcpy(copy, data, (size_t)read);
        copy[read] = 0;
    }
    FS_FreeFile(data);
    if (!copy)
        return nullptr;
    *length = read;
    return copy;
}

void Material_KeepWrittenShaderCacheFile(const char *osPath, void *osHandle, const uint8_t *bytes, int length)
{
    // The entry's write time is set back by the settling time: any later
    // write, in whatever tick of the file system's clock, then gives it
    // another time, so what was written needs no reading to be trusted.
    FILETIME written;
    uint64_t time = Now() - 2 * CACHE_SETTLE_TIME;
    written.dwLowDateTime = (DWORD)time;
    written.dwHighDateTime = (DWORD)(time >> 32);
    uint64_t size = 0;
    uint64_t writeTime = 0;
    RememberedFile *file = Record(&s_cacheEntries, osPath);
    if (!file)
        return;
    if (!SetFileTime((HANDLE)osHandle, nullptr, nullptr, &written) || !OsFileStamp(osPath, &size, &writeTime) ||
        size != (uint64_t)length)
    {
        DropBytes(file);
        return;
    }
    Keep(file, bytes, length, true, size, writeTime, CACHE_SETTLE_TIME);
}

const uint8_t *Material_ReadShaderCacheFile(const char *osPath, int maxLength, int *length)
{
    TakeSnapshot();
    uint64_t size = 0;
    uint64_t writeTime = 0;
    RememberedFile *file = Record(&s_cacheEntries, osPath);
    if (!OsFileStamp(osPath, &size, &writeTime) || size > (uint64_t)maxLength)
    {
        if (file)
            DropBytes(file);
        return nullptr;
    }
    if (file && StampHolds(file, size, writeTime))
    {
        if (file->accessStale)
        {
            file->accessStale = false;
            MarkEntryRead(osPath);
        }
        *length = file->length;
        return (const uint8_t *)file->bytes;
    }
    ++s_readCount;
    int read = 0;
    const uint8_t *bytes = ReadWholeOsFile(osPath, size, &read);
    if (!bytes)
    {
        if (file)
            DropBytes(file);
        return nullptr;
    }
    if (file && Keep(file, bytes, read, true, size, writeTime, CACHE_SETTLE_TIME))
    {
        *length = file->length;
        return (const uint8_t *)file->bytes;
    }
    *length = read;
    return bytes;
}

uint64_t Material_FileTimeValue(const FILETIME &time)
{
    return (uint64_t)time.dwHighDateTime << 32 | time.dwLowDateTime;
}
