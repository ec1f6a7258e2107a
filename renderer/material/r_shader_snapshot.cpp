// The snapshot of the shader files kept in memory: one file beside the cache
// entries that a new run reads in one go instead of opening every source,
// library file and entry again. It holds each kept file's key, OS path,
// bytes and write time. A record is taken only when a listing of its folder
// shows the file with the record's size and write time; a bad snapshot is
// not taken at all. What it says is never more than a hint: every file is
// still looked at (its size, time and place on the search path) when it is
// wanted, and a cache entry is still checked whole against its text.
//
// Layout (little-endian): "VSFS", version, record count, body length and
// the body's CRC-32, then per record its kind (0 a source, 1 a cache
// entry), key length, OS path length, byte length, write time (low and high
// words), the key and OS path each with a NUL, and the bytes.
#include "renderer/material/r_shader_local.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/core.h"

namespace
{
const char SNAPSHOT_MAGIC[4] = {'V', 'S', 'F', 'S'};
enum
{
    SNAPSHOT_HEADER_SIZE = SHADER_SNAPSHOT_HEADER_SIZE,
    SNAPSHOT_RECORD_HEAD_SIZE = SHADER_SNAPSHOT_RECORD_HEAD_SIZE,
    // Few folders hold shaders: the cache's and "shaders" and "shaders/lib"
    // of each search folder. Records of folders past these are not taken.
    SNAPSHOT_MAX_FOLDERS = 64,
};

void PutWord(uint8_t *at, uint32_t word)
{
    memcpy(at, &word, 4);
}

// A string of the given length followed by its NUL, with no NUL inside.
bool IsTerminatedString(const uint8_t *at, uint32_t length)
{
    return at[length] == 0 && !memchr(at, 0, length);
}

// Where a record's file lies: the length of its folder in the OS path (up
// to the last separator), or 0 when it names no folder.
int FolderLength(const char *osPath)
{
    const char *back = strrchr(osPath, '\\');
    const char *slash = strrchr(osPath, '/');
    const char *last = back > slash ? back : slash;
    return last && last != osPath && last[1] ? (int)(last - osPath) : 0;
}

struct ListedName
{
    const char *name;   // after the folder's separator
    int record;
};

int CompareListedNames(const void *a, const void *b)
{
    return I_stricmp(((const ListedName *)a)->name, ((const ListedName *)b)->name);
}

// A folder's records, their names sorted, to be marked as its listing shows them.
struct FolderRecords
{
    const ListedName *names;
    int nameCount;
    const ShaderFileSnapshotRecord *records;
    bool *holds;
    uint64_t *lastAccess;
};

// Marks the records of the listed file that have its size and write time.
void MarkListed(const char *name, uint64_t size, uint64_t writeTime, uint64_t lastAccess, void *context)
{
    const FolderRecords *folder = (const FolderRecords *)context;
    // The first name not before the listed one, then every one equal to it.
    int low = 0;
    int high = folder->nameCount;
    while (low < high)
    {
        int mid = (low + high) / 2;
        if (I_stricmp(folder->names[mid].name, name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    for (int i = low; i < folder->nameCount && !I_stricmp(folder->names[i].name, name); ++i)
    {
        const ShaderFileSnapshotRecord &record = folder->records[folder->names[i].record];
        folder->holds[folder->names[i].record] = size == (uint64_t)record.length && writeTime == record.writeTime;
        folder->lastAccess[folder->names[i].record] = lastAccess;
    }
}

void ListFolder(const char *folder, FolderRecords *records)
{
    char pattern[FS_MAX_OSPATH + 2];
    if (Com_sprintf(pattern, sizeof(pattern), "%s\\*", folder) >= (int)sizeof(pattern))
        return;
    WIN32_FIND_DATAA found;
    HANDLE find =
        FindFirstFileExA(pattern, FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        MarkListed(found.cFileName, (uint64_t)found.nFileSizeHigh << 32 | found.nFileSizeLow,
                   Material_FileTimeValue(found.ftLastWriteTime), Material_FileTimeValue(found.ftLastAccessTime),
                   records);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}
}   // namespace

bool Material_ParseShaderFileSnapshot(const uint8_t *file, int length, ShaderFileSnapshotRecord *records,
                                      int maxRecords, int *count)
{
    *count = 0;
    if (!file || length < SNAPSHOT_HEADER_SIZE || memcmp(file, SNAPSHOT_MAGIC, 4))
        return false;
    uint32_t recordCount = Material_ReadShaderWord(file + 8);
    if (Material_ReadShaderWord(file + 4) != SHADER_SNAPSHOT_VERSION || recordCount > (uint32_t)maxRecords ||
        recordCount > (uint32_t)SHADER_SNAPSHOT_MAX_RECORDS)
        return false;
    if (Material_ReadShaderWord(file + 12) != (uint32_t)(length - SNAPSHOT_HEADER_SIZE) ||
        Material_ReadShaderWord(file + 16) != Com_Crc32(0, file + SNAPSHOT_HEADER_SIZE, length - SNAPSHOT_HEADER_SIZE))
        return false;
    const uint8_t *at = file + SNAPSHOT_HEADER_SIZE;
    const uint8_t *end = file + length;
    for (uint32_t i = 0; i < recordCount; ++i)
    {
        if (end - at < SNAPSHOT_RECORD_HEAD_SIZE)
            return false;
        uint32_t kind = Material_ReadShaderWord(at);
        uint32_t keyLength = Material_ReadShaderWord(at + 4);
        uint32_t pathLength = Material_ReadShaderWord(at + 8);
        uint32_t byteLength = Material_ReadShaderWord(at + 12);
        uint64_t writeTime = (uint64_t)Material_ReadShaderWord(at + 20) << 32 | Material_ReadShaderWord(at + 16);
        at += SNAPSHOT_RECORD_HEAD_SIZE;
        if (kind > 1 || !keyLength || keyLength >= FS_MAX_OSPATH || !pathLength || pathLength >= FS_MAX_OSPATH ||
            byteLength > (uint32_t)SHADER_FILES_MAX_BYTES)
            return false;
        // Each length is bounded above, so the sum cannot wrap.
        if ((uint64_t)(end - at) < (uint64_t)keyLength + 1 + pathLength + 1 + byteLength)
            return false;
        const uint8_t *key = at;
        const uint8_t *osPath = key + keyLength + 1;
        if (!IsTerminatedString(key, keyLength) || !IsTerminatedString(osPath, pathLength))
            return false;
        // A cache entry is known by its OS path alone.
        if (kind == 1 && strcmp((const char *)key, (const char *)osPath))
            return false;
        ShaderFileSnapshotRecord &record = records[i];
        record.isCacheEntry = kind == 1;
        record.key = (const char *)key;
        record.osPath = (const char *)osPath;
        record.bytes = osPath + pathLength + 1;
        record.length = (int)byteLength;
        record.writeTime = writeTime;
        at = record.bytes + byteLength;
    }
    if (at != end)
        return false;
    *count = (int)recordCount;
    return true;
}

uint8_t *Material_PackShaderFileSnapshot(const ShaderFileSnapshotRecord *records, int count, int *length)
{
    *length = 0;
    uint64_t total = SNAPSHOT_HEADER_SIZE;
    for (int i = 0; i < count; ++i)
        total += SNAPSHOT_RECORD_HEAD_SIZE + strlen(records[i].key) + 1 + strlen(records[i].osPath) + 1 +
                 (uint64_t)records[i].length;
    if (count > SHADER_SNAPSHOT_MAX_RECORDS || total > (uint64_t)0x7FFFFFFF)
        return nullptr;
    uint8_t *file = (uint8_t *)malloc((size_t)total);
    if (!file)
        return nullptr;
    memcpy(file, SNAPSHOT_MAGIC, 4);
    PutWord(file + 4, SHADER_SNAPSHOT_VERSION);
    PutWord(file + 8, (uint32_t)count);
    PutWord(file + 12, (uint32_t)(total - SNAPSHOT_HEADER_SIZE));
    uint8_t *at = file + SNAPSHOT_HEADER_SIZE;
    for (int i = 0; i < count; ++i)
    {
        const ShaderFileSnapshotRecord &record = records[i];
        uint32_t keyLength = (uint32_t)strlen(record.key);
        uint32_t pathLength = (uint32_t)strlen(record.osPath);
        PutWord(at, record.isCacheEntry ? 1 : 0);
        PutWord(at + 4, keyLength);
        PutWord(at + 8, pathLength);
        PutWord(at + 12, (uint32_t)record.length);
        PutWord(at + 16, (uint32_t)record.writeTime);
        PutWord(at + 20, (uint32_t)(record.writeTime >> 32));
        at += SNAPSHOT_RECORD_HEAD_SIZE;
        memcpy(at, record.key, keyLength + 1);
        at += keyLength + 1;
        memcpy(at, record.osPath, pathLength + 1);
        at += pathLength + 1;
        memcpy(at, record.bytes, (size_t)record.length);
        at += record.length;
    }
    PutWord(file + 16, Com_Crc32(0, file + SNAPSHOT_HEADER_SIZE, (int)(total - SNAPSHOT_HEADER_SIZE)));
    *length = (int)total;
    return file;
}

bool Material_IsShaderSourcePathOf(const char *osPath, const char *name)
{
    if (strpbrk(osPath, "*?") || strstr(osPath, ".."))
        return false;
    size_t pathLength = strlen(osPath);
    size_t nameLength = strlen(name);
    if (!nameLength || pathLength <= nameLength)
        return false;
    const char *tail = osPath + pathLength - nameLength;
    if (tail[-1] != '\\' && tail[-1] != '/')
        return false;
    // The search path's own rule for equal names: case and slashes aside.
    return FS_ComparePathsNoCase(tail, name) == 0;
}

void Material_ListShaderFileStamps(const ShaderFileSnapshotRecord *records, int count, bool *holds,
                                   uint64_t *lastAccess)
{
    memset(holds, 0, (size_t)count * sizeof(bool));
    memset(lastAccess, 0, (size_t)count * sizeof(uint64_t));
    if (count <= 0)
        return;
    int *folderOf = (int *)malloc((size_t)count * sizeof(int));
    ListedName *names = (ListedName *)malloc((size_t)count * sizeof(ListedName));
    char(*folders)[FS_MAX_OSPATH] = (char(*)[FS_MAX_OSPATH])malloc(SNAPSHOT_MAX_FOLDERS * FS_MAX_OSPATH);
    if (!folderOf || !names || !folders)
    {
        free(folderOf);
        free(names);
        free(folders);
        return;
    }
    int folderCount = 0;
    int cacheFolder = -1;
    for (int i = 0; i < count; ++i)
    {
        folderOf[i] = -1;
        // Only the folders this run would read from are listed: an entry of
        // the cache in use, a source at its own name below a folder.
        const ShaderFileSnapshotRecord &record = records[i];
        if (record.isCacheEntry ? !Material_IsShaderCacheEntryPath(record.osPath)
                                : !Material_IsShaderSourcePathOf(record.osPath, record.key))
            continue;
        int folderLength = FolderLength(record.osPath);
        if (!folderLength)
            continue;
        int folder = 0;
        while (folder < folderCount &&
               (strncmp(folders[folder], records[i].osPath, (size_t)folderLength) || folders[folder][folderLength]))
            ++folder;
        if (folder == folderCount)
        {
            if (folderCount == SNAPSHOT_MAX_FOLDERS)
                continue;
            memcpy(folders[folder], records[i].osPath, (size_t)folderLength);
            folders[folder][folderLength] = 0;
            ++folderCount;
        }
        folderOf[i] = folder;
        if (record.isCacheEntry)
            cacheFolder = folder;
    }
    for (int folder = 0; folder < folderCount; ++folder)
    {
        int nameCount = 0;
        for (int i = 0; i < count; ++i)
        {
            if (folderOf[i] == folder)
                names[nameCount++] = {records[i].osPath + strlen(folders[folder]) + 1, i};
        }
        qsort(names, (size_t)nameCount, sizeof(ListedName), CompareListedNames);
        FolderRecords listed = {names, nameCount, records, holds, lastAccess};
        // The cache folder is listed once a run anyway, to age it out.
        if (folder != cacheFolder || !Material_CleanUpShaderCacheListing(MarkListed, &listed))
            ListFolder(folders[folder], &listed);
    }
    free(folderOf);
    free(names);
    free(folders);
}

uint8_t *Material_ReadShaderFileSnapshot(const char *osPath, int *length)
{
    uint8_t *snapshot = nullptr;
    *length = 0;
    HANDLE handle =
        CreateFileA(osPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size;
    bool whole = false;
    if (GetFileSizeEx(handle, &size) && size.QuadPart >= SNAPSHOT_HEADER_SIZE &&
        size.QuadPart <= SHADER_SNAPSHOT_MAX_BYTES)
    {
        // One byte more than the size asks for: a file that grew since is refused.
        snapshot = (uint8_t *)malloc((size_t)size.QuadPart + 1);
        DWORD read = 0;
        whole = snapshot && ReadFile(handle, snapshot, (DWORD)size.QuadPart + 1, &read, nullptr) &&
                read == (DWORD)size.QuadPart;
        *length = (int)read;
    }
    CloseHandle(handle);
    if (!whole)
    {
        free(snapshot);
        snapshot = nullptr;
        *length = 0;
    }
    return snapshot;
}

bool Material_WriteShaderFileSnapshot(const char *osPath, const uint8_t *file, int length)
{
    // Written beside it and then put in its place, so that a run that stops
    // half-way leaves the old snapshot or none, never half of one.
    char temporary[FS_MAX_OSPATH];
    if (Com_sprintf(temporary, sizeof(temporary), "%s.%lu", osPath, GetCurrentProcessId()) >= FS_MAX_OSPATH ||
        FS_MakeFoldersForPath(temporary))
        return false;
    HANDLE handle = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool whole = WriteFile(handle, file, (DWORD)length, &written, nullptr) && written == (DWORD)length;
    whole = CloseHandle(handle) && whole;
    if (whole && MoveFileExA(temporary, osPath, MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(temporary);
    return false;
}
