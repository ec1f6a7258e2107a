// The compiled map file: loading the whole file, handing out lumps in place,
// rewriting it with one lump replaced and reading the path lump alone.
#include <windows.h>

#include "collision/cm_bspfile.h"

#include <string.h>

#include "collision/collision.h"
#include "core/core.h"

// Keeps one map image in memory and finds lumps inside it without copying them. Loading reads a
// whole file and hands it to Com_AdoptBsp, which checks the header and becomes its holder; the
// lump getters then return pointers into that buffer, good only until the image is replaced or
// freed. Two header forms are understood, a fixed table of lengths and offsets and, in later
// versions, a directory of ids and lengths. Saving builds a second image beside the first, puts it
// on disk through a rename, and then drops the loaded one.
ComBspFile comBsp;

namespace
{
const uint32_t BSP_MAGIC = 0x50534249u;   // "IBSP"
const uint32_t BSP_VERSION_MIN = 6;
const uint32_t BSP_VERSION_MAX = 31;
// From this version on, the header holds a lump count and then (id, length) pairs. Below it, the
// lump id is an index into a fixed table of (length, offset) pairs.
const uint32_t BSP_VERSION_DIRECTORY = 19;
const int BSP_SAVE_MAX_LUMPS = 100;
const int BSP_PATH_LUMP = 40;

// Borrowed pointer into the loaded image, not a copy, so it must not be freed by itself.
uint8_t *savedPathLump;

// Put together byte by byte, so p needs no alignment: the bytes 49 42 53 50 in hex give
// 0x50534249.
uint32_t ReadU32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

void WriteU32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

uint32_t Align4(uint32_t n)
{
    return (n + 3) & ~3u;
}

// Finds a lump's length and offset; false when it is absent.
bool FindLump(int lumpId, uint32_t *length, uint64_t *offset)
{
    // Reads the header without checking sizes; Com_AdoptBsp has already made sure that the whole
    // table is within the file. The offset found here is not yet checked against the file's end.
    uint32_t version = ReadU32(comBsp.header + 4);
    if (version >= BSP_VERSION_DIRECTORY)
    {
        uint32_t count = ReadU32(comBsp.header + 8);
        // Directory entries carry no offset. Lumps lie one after another behind the directory,
        // each padded to 4 bytes, so the offset is a running sum: with two entries of 5 and 8
        // bytes, the first lump is at 12 + 16 = 28 and the second at 28 + 8 = 36.
        uint64_t running = 12 + 8ull * count;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t *entry = comBsp.header + 12 + 8 * i;
            uint32_t entryLength = ReadU32(entry + 4);
            // The first entry with the id wins, which matches the one that Com_BuildBspWithLump
            // replaces.
            if ((int)ReadU32(entry) == lumpId)
            {
                *length = entryLength;
                *offset = running;
                return true;
            }
            running += ((uint64_t)entryLength + 3) & ~3ull;
        }
        return false;
    }
    // A version without a fixed table has a count of 0, so every id is refused here.
    if (lumpId < 0 || lumpId >= Com_BspFixedLumpCount(version))
        return false;
    *length = ReadU32(comBsp.header + 8 + 8 * lumpId);
    *offset = ReadU32(comBsp.header + 12 + 8 * lumpId);
    return true;
}

void ForgetBsp()
{
    // Bytes adopted without ownership belong to someone else and are only let go of.
    if (comBsp.owned && comBsp.header)
        Z_Free(comBsp.header);
    // Clears the name too, and leaves the null header that stands for "no map loaded" everywhere
    // else.
    memset(&comBsp, 0, sizeof(comBsp));
}

// Names that content supplies may only lead below the game's folders.
bool IsUnsafeName(const char *name)
{
    if (!name[0] || name[0] == '/' || name[0] == '\\')
        return true;
    // Refuses ".." anywhere, even inside a file name such as "a..b", and any colon, which rules
    // out drive letters.
    return strstr(name, "..") != nullptr || strchr(name, ':') != nullptr;
}
} // namespace

bool Com_IsUnsafeContentName(const char *name)
{
    return IsUnsafeName(name);
}

int Com_BspFixedLumpCount(uint32_t version)
{
    // Indexed by version less 6: version 6 has 41 lumps and version 18, the last of the fixed
    // form, has 47.
    static const int lumpCounts[] = {41, 41, 42, 43, 43, 43, 43, 44, 44, 44, 46, 46, 47};
    if (version < BSP_VERSION_MIN || version >= BSP_VERSION_DIRECTORY)
        return 0;
    return lumpCounts[version - BSP_VERSION_MIN];
}

uint32_t Com_GetBspVersion()
{
    return comBsp.header ? ReadU32(comBsp.header + 4) : 0;
}

bool Com_IsBspLoaded()
{
    return comBsp.header != nullptr;
}

const char *Com_GetBspName()
{
    return comBsp.name;
}

uint32_t Com_GetBspChecksum()
{
    return comBsp.checksum;
}

// Checks only that the header and its table fit, not the lumps. Each size test comes before the
// read it guards. A directory of 3 lumps needs 12 + 24 = 36 bytes; version 6 needs 8 + 41 * 8 =
// 336.
bool Com_BspHeaderTruncated()
{
    if (comBsp.fileSize < 8)
        return true;
    uint32_t version = ReadU32(comBsp.header + 4);
    if (version >= BSP_VERSION_DIRECTORY)
    {
        if (comBsp.fileSize < 12)
            return true;
        return (uint64_t)comBsp.fileSize < 12 + 8ull * ReadU32(comBsp.header + 8);
    }
    return (uint64_t)comBsp.fileSize < 8 + 8ull * Com_BspFixedLumpCount(version);
}

// With owned set, bytes must come from Z_Malloc and are freed by this module from here on, even
// when the map is refused. The path must not point at comBsp.name, because the first step wipes
// it.
void Com_AdoptBsp(const char *path, uint8_t *bytes, uint32_t size, bool owned)
{
    ForgetBsp();
    comBsp.header = bytes;
    comBsp.fileSize = size;
    comBsp.owned = owned;
    comBsp.checksum = Com_Crc32(0, bytes, (int)size);
    // A file too short to hold a version counts as version 0; the size test below then refuses it
    // before the magic is read.
    uint32_t version = size >= 8 ? ReadU32(bytes + 4) : 0;
    if (size < 8 || ReadU32(bytes) != BSP_MAGIC || version < BSP_VERSION_MIN || version > BSP_VERSION_MAX ||
        Com_BspHeaderTruncated())
    {
        // The image was installed before the checks, so one call both frees it and resets the
        // state. This has to come before the error, which does not return here.
        ForgetBsp();
        Com_Error(ERR_DROP, "EXE_ERR_WRONG_MAP_VERSION_NUM" ERR_LITERAL_MARKER "%s", path);
    }
    Com_sprintf(comBsp.name, sizeof(comBsp.name), "%s", path);
}

void Com_LoadBsp(const char *path)
{
    if (IsUnsafeName(path))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_LoadBsp: refusing the map path '%s'", path);
    FileHandle f = 0;
    int length = FS_FOpenFileRead(path, &f);
    if (!f || length < 0)
        Com_Error(ERR_DROP, "EXE_ERR_COULDNT_LOAD" ERR_LITERAL_MARKER "%s", path);
    // An empty file still gets one byte of memory; it then fails the header check in Com_AdoptBsp.
    uint8_t *bytes = (uint8_t *)Z_Malloc(length ? length : 1);
    int got = FS_Read(bytes, length, f);
    FS_FCloseFile(f);
    if (got != length)
    {
        Z_Free(bytes);
        Com_Error(ERR_DROP, "EXE_ERR_COULDNT_LOAD" ERR_LITERAL_MARKER "%s", path);
    }
    Com_AdoptBsp(path, bytes, (uint32_t)length, true);
}

void Com_FreeBsp()
{
    ForgetBsp();
}

void CM_FreeLoadedMapFile()
{
    ForgetBsp();
    savedPathLump = nullptr;
}

// A missing or empty lump gives null and a count of 0, which callers can take as "none". A lump
// that is present but malformed is a drop error instead. elementSize must not be 0.
const void *Com_CheckBspLump(int lumpId, uint32_t elementSize, int *count)
{
    *count = 0;
    uint32_t length = 0;
    uint64_t offset = 0;
    if (!comBsp.header || !FindLump(lumpId, &length, &offset) || length == 0)
        return nullptr;
    // Both in 64 bits: a forged offset near 4 GB must not wrap into range.
    if (offset + length > comBsp.fileSize)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "LoadMap: lump %i extends past end of file", lumpId);
    // The division rounds down, so multiplying back exposes a remainder: 50 bytes of 12-byte
    // elements give 4, and 48 is not 50.
    uint32_t elements = length / elementSize;
    if (elements * elementSize != length)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "LoadMap: lump %i has funny size", lumpId);
    *count = (int)elements;
    return comBsp.header + offset;
}

const void *Com_GetBspLump(int lumpId, uint32_t elementSize, int *count)
{
    return Com_CheckBspLump(lumpId, elementSize, count);
}

// Makes a complete new image in which one lump is replaced, added or, with length 0, left out. The
// loaded image is not changed. The caller gets the buffer and must Z_Free it; failures are drop
// errors, so the return value is true whenever it returns.
bool Com_BuildBspWithLump(int lumpId, const void *data, uint32_t length, uint8_t **out, uint32_t *outSize)
{
    *out = nullptr;
    *outSize = 0;
    if (!comBsp.header || ReadU32(comBsp.header + 4) < BSP_VERSION_DIRECTORY)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_SaveBspLump: %s is not of the lump-directory form", comBsp.name);
    uint32_t oldCount = ReadU32(comBsp.header + 8);
    struct Entry
    {
        uint32_t id, length;
        const uint8_t *bytes;
    };
    // Entries only point at their bytes, in the old image or in data, so both must stay in place
    // until the copy loop has run.
    Entry entries[BSP_SAVE_MAX_LUMPS];
    int count = 0;
    bool replaced = false;
    uint64_t running = 12 + 8ull * oldCount;
    for (uint32_t i = 0; i < oldCount; ++i)
    {
        uint32_t id = ReadU32(comBsp.header + 12 + 8 * i);
        uint32_t entryLength = ReadU32(comBsp.header + 16 + 8 * i);
        // The sum moves on before the entry is handled, because a removed lump leaves the loop
        // body early and its bytes must still be counted for the lumps behind it.
        uint64_t at = running;
        running += ((uint64_t)entryLength + 3) & ~3ull;
        Entry e = {id, entryLength, nullptr};
        // The new lump takes the old one's place in the order. A later entry with the same id is
        // copied as it is.
        if ((int)id == lumpId && !replaced)
        {
            replaced = true;
            if (!length)
                continue;
            e.length = length;
            e.bytes = (const uint8_t *)data;
        }
        else
        {
            if (at + entryLength > comBsp.fileSize)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "LoadMap: lump %i extends past end of file", (int)id);
            e.bytes = comBsp.header + at;
        }
        if (count == BSP_SAVE_MAX_LUMPS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_SaveBspLump: %s has more than %i lumps", comBsp.name,
                      BSP_SAVE_MAX_LUMPS);
        entries[count++] = e;
    }
    // An id the map did not have goes at the end; removing one that is absent changes no lump.
    if (!replaced && length)
    {
        if (count == BSP_SAVE_MAX_LUMPS)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_SaveBspLump: %s has more than %i lumps", comBsp.name,
                      BSP_SAVE_MAX_LUMPS);
        entries[count++] = {(uint32_t)lumpId, length, (const uint8_t *)data};
    }
    uint64_t total = 12 + 8ull * count;
    for (int i = 0; i < count; ++i)
        total += Align4(entries[i].length);
    // The size is passed on as an int to the allocation and to the file write.
    if (total > 0x7fffffffu)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Com_SaveBspLump: %s would grow past 2 GB", comBsp.name);
    uint8_t *bytes = (uint8_t *)Z_Malloc((int)total);
    // Zeroes the up to 3 padding bytes behind each lump, which the copies below do not touch.
    memset(bytes, 0, (size_t)total);
    WriteU32(bytes, BSP_MAGIC);
    // The result carries the newest version, whichever directory version was loaded.
    WriteU32(bytes + 4, BSP_VERSION_MAX);
    WriteU32(bytes + 8, (uint32_t)count);
    // Must advance exactly as FindLump does, since the file stores no offsets to correct a
    // difference.
    uint32_t at = 12 + 8 * count;
    for (int i = 0; i < count; ++i)
    {
        WriteU32(bytes + 12 + 8 * i, entries[i].id);
        WriteU32(bytes + 16 + 8 * i, entries[i].length);
        memcpy(bytes + at, entries[i].bytes, entries[i].length);
        at += Align4(entries[i].length);
    }
    *out = bytes;
    *outSize = (uint32_t)total;
    return true;
}

// On success the loaded image is gone, and every lump pointer taken from it with it; reload then
// reads the map again under the same name, otherwise no map is loaded.
void Com_SaveBspLump(int lumpId, const void *data, uint32_t length, int reload)
{
    uint8_t *bytes;
    uint32_t size;
    Com_BuildBspWithLump(lumpId, data, length, &bytes, &size);
    // Copied because ForgetBsp clears comBsp.name before the reload needs it.
    char name[64];
    Com_sprintf(name, sizeof(name), "%s", comBsp.name);
    char tempName[80];
    Com_sprintf(tempName, sizeof(tempName), "%s.tmp", name);
    // The new file replaces the loose file the level was read from, so that
    // the reload reads what was written; a map read from an archive is
    // written to the per-user (or mod) folder instead. Either way it goes
    // through a temporary file beside the target and a rename, and no
    // read-only attribute is cleared.
    char fromPath[FS_MAX_OSPATH];
    char toPath[FS_MAX_OSPATH];
    uint64_t looseSize = 0;
    uint64_t looseTime = 0;
    const bool inPlace = FS_FindLooseFileForRead(name, toPath, &looseSize, &looseTime);
    if (inPlace)
        Com_sprintf(fromPath, sizeof(fromPath), "%s.tmp", toPath);
    else
    {
        Com_sprintf(fromPath, sizeof(fromPath), "%s\\%s", FS_GetUserFolder(), tempName);
        Com_sprintf(toPath, sizeof(toPath), "%s\\%s", FS_GetUserFolder(), name);
    }
    for (char *c = fromPath; *c; ++c)
        *c = *c == '/' ? '\\' : *c;
    for (char *c = toPath; *c; ++c)
        *c = *c == '/' ? '\\' : *c;
    // A read-only map stays as it is: the rename alone would not refuse to
    // replace it everywhere.
    DWORD attributes = GetFileAttributesA(toPath);
    FileHandle f = 0;
    // Written in binary: a text-mode write would turn every byte 10 into two.
    if ((attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) &&
        (inPlace || !FS_MakeFoldersForPath(fromPath)))
        f = FS_FOpenFileWriteToOSPath(fromPath, tempName);
    // Still 0 when the target is read-only, when its folders could not be made or when the open
    // failed. The old map is untouched in each case.
    if (!f)
    {
        Z_Free(bytes);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Failed to open file %s for writing", name);
    }
    int written = FS_Write(bytes, (int)size, f);
    // The close writes the last buffered bytes: a map cut there must not
    // take the old one's place.
    const bool closed = FS_FCloseWrittenFile(f);
    // Freed before the checks, so the error paths below have only the temporary file to remove.
    Z_Free(bytes);
    if (written != (int)size || !closed)
    {
        DeleteFileA(fromPath);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Failed to open file %s for writing", name);
    }
    // Until this succeeds, the target keeps its old contents.
    if (!MoveFileExA(fromPath, toPath, MOVEFILE_REPLACE_EXISTING))
    {
        DeleteFileA(fromPath);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Failed to open file %s for writing", name);
    }
    ForgetBsp();
    if (reload)
        Com_LoadBsp(name);
}

// Gives the path lump from the loaded map, or else from the file on disk without loading the rest.
// The first is a pointer into the map image, the second a temporary block from the high end of the
// hunk, so the two live for different times. Null with length 0 means there is none or it could
// not be read.
const void *Com_GetBspPathLump(const char *mapName, int *length)
{
    *length = 0;
    // A loaded map is used whatever mapName says.
    if (comBsp.header)
    {
        int count;
        // An element size of 1 makes the count the length in bytes.
        const void *data = Com_GetBspLump(BSP_PATH_LUMP, 1, &count);
        *length = count;
        savedPathLump = (uint8_t *)const_cast<void *>(data);
        return data;
    }
    if (IsUnsafeName(mapName))
        return nullptr;
    char path[FS_MAX_OSPATH];
    Com_sprintf(path, sizeof(path), "maps/%s.d3dbsp", mapName);
    FileHandle f = 0;
    int fileLength = FS_FOpenFileRead(path, &f);
    if (!f || fileLength < 8)
    {
        if (f)
            FS_FCloseFile(f);
        return nullptr;
    }
    // The whole header is small next to the file; read it, then the lump.
    uint8_t head[12];
    uint8_t *result = nullptr;
    // The file is only read forward, so this position tells how far the lump still lies ahead.
    uint64_t consumed = 8;   // bytes read from the file so far
    if (FS_Read(head, 8, f) == 8 && ReadU32(head) == BSP_MAGIC)
    {
        uint32_t version = ReadU32(head + 4);
        uint32_t lumpLength = 0;
        uint64_t offset = 0;
        bool found = false;
        if (version >= BSP_VERSION_DIRECTORY && FS_Read(head + 8, 4, f) == 4)
        {
            consumed += 4;
            uint32_t count = ReadU32(head + 8);
            uint64_t running = 12 + 8ull * count;
            // Same running sum as in FindLump, but read entry by entry, so the directory needs no
            // buffer whatever its count.
            for (uint32_t i = 0; i < count && !found; ++i)
            {
                uint8_t entry[8];
                if (FS_Read(entry, 8, f) != 8)
                    break;
                consumed += 8;
                if (ReadU32(entry) == BSP_PATH_LUMP)
                {
                    found = true;
                    lumpLength = ReadU32(entry + 4);
                    offset = running;
                }
                running += ((uint64_t)ReadU32(entry + 4) + 3) & ~3ull;
            }
        }
        else if (Com_BspFixedLumpCount(version) > BSP_PATH_LUMP)
        {
            // 320 bytes are the 40 table entries before the path lump's own, which is read next;
            // with it, 328 bytes of the table are used.
            uint8_t skip[320];
            uint8_t entry[8];
            if (FS_Read(skip, 320, f) == 320 && FS_Read(entry, 8, f) == 8)
            {
                consumed += 328;
                found = true;
                lumpLength = ReadU32(entry);
                offset = ReadU32(entry + 4);
            }
        }
        // The lump must end within the file, have a length that fits an int, and start no earlier
        // than the current position, as there is no way back to bytes already read.
        if (found && lumpLength && offset + lumpLength <= (uint64_t)fileLength && lumpLength < 0x7fffffffu &&
            offset >= consumed)
        {
            // Only the header and the one lump are read: the bytes between
            // them are passed through a small buffer, never kept.
            uint8_t skip[4096];
            uint64_t toSkip = offset - consumed;
            while (toSkip)
            {
                // Skipping 10000 bytes takes reads of 4096, 4096 and 1808.
                int chunk = toSkip < sizeof(skip) ? (int)toSkip : (int)sizeof(skip);
                if (FS_Read(skip, chunk, f) != chunk)
                    break;
                toSkip -= (uint64_t)chunk;
            }
            // A short read breaks off with bytes left to skip; reading on from there would return
            // the wrong data.
            if (!toSkip)
            {
                uint8_t *data = (uint8_t *)Hunk_AllocateTempMemoryHigh((int)lumpLength);
                if (FS_Read(data, (int)lumpLength, f) == (int)lumpLength)
                {
                    // Set only after a full read, so a lump that is cut short is reported as none.
                    result = data;
                    *length = (int)lumpLength;
                }
            }
        }
    }
    if (f)
        FS_FCloseFile(f);
    return result;
}
