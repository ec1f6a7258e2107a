// Loose-file shaders: the library of "shaders/lib/" files, the assembly of a
// shader's text, its compilation, the on-disk cache of compiled code and the
// per-renderer registries of compiled shaders.
#pragma once

#include <string.h>

#include "renderer/material/r_material_local.h"

enum
{
    SHADER_LIBRARY_MAX_FILES = 1024,
    SHADER_INCLUDE_NAME_SIZE = 256,   // 255 characters
    // Deeper nesting than this is a loop or a mistake: the assembly fails.
    SHADER_MAX_INCLUDE_DEPTH = 32,
    SHADER_CACHE_VERSION = 2,
    SHADER_CACHE_MAX_CODE = 256 * 1024,
    SHADER_COMPILE_FLAGS = D3DXSHADER_SKIPVALIDATION | D3DXSHADER_USE_LEGACY_D3DX9_31_DLL,
};
static_assert(SHADER_COMPILE_FLAGS == 0x10002, "compile flags");

// ---------------------------------------------------------------------------
// Library

struct ShaderLibraryFile
{
    const char *name;   // "lib/" and the file name
    const char *text;   // NUL-terminated
    int length;
};

void R_LoadShaderLibrary();
// Forgets the library (its files live on the hunk).
void Material_ClearShaderLibrary();
const ShaderLibraryFile *Material_FindShaderLibraryFile(const char *name);
int Material_ShaderLibraryFileCount();

// ---------------------------------------------------------------------------
// Files kept in memory: a source, library file or cache entry is read once
// and then only looked at (its size and write time) each time it is wanted.
// A changed, moved or missing file is read again. What is kept is saved in
// a snapshot for the next run, which takes it for the files that a listing
// of their folders shows unchanged, instead of opening each again.

// The text of a game file ("shaders/..."), NUL-terminated, or null when it
// cannot be read; valid until the next call of this or the cache's read.
const char *Material_ReadShaderFile(const char *name, int *length);
// The bytes of the cache entry at the OS path, when it has at most maxLength
// of them; null otherwise. Valid until the next call.
const uint8_t *Material_ReadShaderCacheFile(const char *osPath, int maxLength, int *length);
// Keeps the bytes just written to the cache entry at the OS path, through
// its still open handle (all written and flushed).
void Material_KeepWrittenShaderCacheFile(const char *osPath, void *osHandle, const uint8_t *bytes, int length);
// Forgets every file kept (as a new run of the program would start).
void Material_ForgetShaderFiles();
// Files opened and read since start, sources and cache entries (tests and
// benchmarks count them).
int Material_ShaderFileReadCount();
// Writes the snapshot of the files kept, when they changed since it was
// last read or written: the next run then takes them from it in one read.
void Material_SaveShaderFiles();

// ---------------------------------------------------------------------------
// Snapshot of the kept files, in the cache folder's "files" folder

enum
{
    SHADER_FILES_MAX_BYTES = 64 << 20,   // all the bytes kept
    SHADER_SNAPSHOT_VERSION = 1,
    SHADER_SNAPSHOT_MAX_RECORDS = 2 * 16384,
    SHADER_SNAPSHOT_HEADER_SIZE = 20,
    SHADER_SNAPSHOT_RECORD_HEAD_SIZE = 24,
    // The bytes kept and each record's head, key and OS path.
    SHADER_SNAPSHOT_MAX_BYTES = SHADER_FILES_MAX_BYTES +
                                SHADER_SNAPSHOT_MAX_RECORDS * (SHADER_SNAPSHOT_RECORD_HEAD_SIZE + 2 * 256) +
                                SHADER_SNAPSHOT_HEADER_SIZE,
};

struct ShaderFileSnapshotRecord
{
    bool isCacheEntry;
    const char *key;      // a source's game name, an entry's OS path
    const char *osPath;
    const uint8_t *bytes;
    int length;           // also the file's size
    uint64_t writeTime;   // 100 ns units
};

// The snapshot's OS path; false when there is no per-user folder.
bool Material_ShaderFileSnapshotPath(char *osPath /* FS_MAX_OSPATH */);
// True for an OS path of an entry of the cache in use.
bool Material_IsShaderCacheEntryPath(const char *osPath);
// The records of a snapshot, pointing into it; false (none taken) for a
// damaged or unknown one.
bool Material_ParseShaderFileSnapshot(const uint8_t *file, int length, ShaderFileSnapshotRecord *records,
                                      int maxRecords, int *count);
// The snapshot of the records, allocated with malloc; null when it cannot be made.
uint8_t *Material_PackShaderFileSnapshot(const ShaderFileSnapshotRecord *records, int count, int *length);
// True when the OS path ends in the game name ("shaders/a.hlsl") below a
// folder, and names no pattern and no parent folder.
bool Material_IsShaderSourcePathOf(const char *osPath, const char *name);
// Lists once each folder that this run reads the records' files from (the
// cache's, and those holding a source at its own name) and marks the
// records whose file it shows with the record's size and write time; for
// those, lastAccess gets the file's last access time (100 ns units).
void Material_ListShaderFileStamps(const ShaderFileSnapshotRecord *records, int count, bool *holds,
                                   uint64_t *lastAccess);
// The snapshot's bytes, in one read, allocated with malloc, or null.
uint8_t *Material_ReadShaderFileSnapshot(const char *osPath, int *length);
bool Material_WriteShaderFileSnapshot(const char *osPath, const uint8_t *file, int length);

// ---------------------------------------------------------------------------
// Text assembly

struct ShaderIncludeRecord
{
    int inputLine;   // the file's line at outputLine
    int outputLine;
    char fileName[SHADER_INCLUDE_NAME_SIZE];
};

struct ShaderText
{
    char *text;
    int used;
    int capacity;
    int line;   // current output line, from 1
    bool overflowed;
    bool recordsExceeded;
    int includeCount;
    ShaderIncludeRecord includes[R_SHADER_MAX_INCLUDE_FILES];
};

// Assembles the defines block, "shaders/<name>" and the library files it
// includes into memory (R_SHADER_TEXT_SIZE_LIMIT bytes); the text's length,
// or 0 after printing why it failed.
int Material_AssembleShaderText(ShaderText *buffer, const char *name, bool isPixelShader, char *memory);
// The include file and line that the first line number of a compiler message
// maps to ("name:line:column:" or "name(line,column)" / "name(line)").
const char *Material_FileIncludeFileAndLineNumber(const ShaderText *buffer, const char *message, int *line);

// ---------------------------------------------------------------------------
// Cache: files "<entry>_<target>_<crc>_c<compiler>" in "shadercache2" of the
// per-user folder.

// The compiler's identity in cache names: D3DX_SDK_VERSION for the system's
// compiler, 0 for one a test handed in.
unsigned Material_ShaderCompilerVersion();
// The cache file's OS path for the text; false when there is no per-user
// folder (no cache).
bool Material_ShaderCachePath(const char *entryPoint, const char *target, const char *text, int length,
                              char *osPath /* 256 */);
// The cached code for the text, or null (a miss). Ages out old entries first,
// once per run.
ID3DXBuffer *Material_FindCachedShader(const char *entryPoint, const char *target, const char *text, int length,
                                       bool isPixelShader);
void Material_CacheShader(const char *entryPoint, const char *target, const char *text, int length, ID3DXBuffer *code);
// A file time of the system as one count of 100 ns units.
struct _FILETIME;
uint64_t Material_FileTimeValue(const struct _FILETIME &time);
// Lets the next lookup age the cache out again (tests).
void Material_ResetShaderCacheCleanup();
// Ages the cache out now, when this run has not yet, and hands each entry
// left (its name in the cache folder, size, write time and last access) to
// the visitor: the one listing of the folder serves both. False when it was
// done before.
typedef void (*ShaderCacheFileVisitor)(const char *name, uint64_t size, uint64_t writeTime, uint64_t lastAccess,
                                       void *context);
bool Material_CleanUpShaderCacheListing(ShaderCacheFileVisitor visit, void *context);
// True for a name the cache writes: only such files are ever deleted.
bool Material_IsShaderCacheFileName(const char *name);
// What a cache file holds, checked against the text: null for a bad or
// stale file.
ID3DXBuffer *Material_ReadCachedShader(const uint8_t *file, int fileLength, const char *text, int length,
                                       bool isPixelShader);

// ---------------------------------------------------------------------------
// Compilation

// Compiler calls since start (tests and benchmarks count them).
int Material_ShaderCompileCount();
// A little-endian word of a cache entry or a program, at any alignment.
inline uint32_t Material_ReadShaderWord(const uint8_t *at)
{
    uint32_t word;
    memcpy(&word, at, 4);
    return word;
}
bool Material_IsShaderCodeValid(const uint32_t *code, int byteLength, bool isPixelShader);
