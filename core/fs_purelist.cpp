// The archive lists by which a client and a server agree on content: the
// loaded and referenced archive checksums, the pure list that restricts the
// client to the server's archives, and the work-out of which archives and
// fast files the client lacks.
#include <windows.h>

#include "core/files.h"
#include "core/fs_handles.h"
#include "core/fs_purelist.h"
#include "core/fs_searchpath.h"

#include <stdlib.h>
#include <string.h>

#include "client/client.h"
#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/universal/com_memory.h"
#include "sound/sound.h"
#include "ui/ui.h"

// Writes the checksums and names of archives as blank-separated texts, keeps the pure list taken
// from such texts, and works out which of a server's archives and fast files are not here.
// FS_SetPureList splits its two texts, compares them with the referenced archives and the list in
// force, and takes over the name copies; FS_IsZqdOnPureList then answers from that list. The
// compare functions fill a caller's buffer and share one result code, which
// FS_FindMissingDownloads merges. The texts handed out lie in static buffers, so a later call can
// overwrite an earlier result.
int fs_numPure;
// Checksum i and name i describe one archive, for i below fs_numPure. A count of 0 means no
// restriction, not that nothing is allowed.
int fs_pureChecksums[FS_MAX_PURE_ZQDS];
const char *fs_pureNames[FS_MAX_PURE_ZQDS];

namespace
{
// Filled by both the loaded and the referenced list, so a caller who needs both must copy the
// first checksum text before asking for the second.
char fs_checksumText[FS_LIST_TEXT_SIZE];
char fs_nameText[FS_LIST_TEXT_SIZE];
char fs_referencedNameText[FS_LIST_TEXT_SIZE];
// Shared in the same way by the two functions that return pure checksums.
char fs_pureChecksumText[FS_LIST_TEXT_SIZE];

const char *FS_GameFolder()
{
    return fs_gameDirVar ? fs_gameDirVar->current.string : "";
}

bool FS_BeginsWithNoCase(const char *text, const char *start)
{
    return !I_strnicmp(text, start, (int)strlen(start));
}

bool FS_IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The list owns a copy of each name.
const char *FS_CopyName(const char *text, int length)
{
    char *copy = (char *)Z_Malloc(length + 1);
    memcpy(copy, text, (size_t)length);
    copy[length] = 0;
    return copy;
}

// Splits at blanks; at most max tokens are used.
int FS_SplitChecksums(const char *text, int *checksums, int max)
{
    int count = 0;
    const char *s = text ? text : "";
    while (*s && count < max)
    {
        while (FS_IsBlank(*s))
            ++s;
        // The checksum texts built here end in a blank; without this test that blank would add a
        // false entry of 0.
        if (!*s)
            break;
        // A token that is no number still takes a place as 0, which keeps the count in step with
        // the names: "12 -7 x" gives 12, -7, 0 and count 3.
        checksums[count++] = atoi(s);
        while (*s && !FS_IsBlank(*s))
            ++s;
    }
    return count;
}

// The names array receives fresh copies that the caller must release or pass on. Tokens beyond max
// are ignored.
int FS_SplitNames(const char *text, const char **names, int max)
{
    int count = 0;
    const char *s = text ? text : "";
    while (*s && count < max)
    {
        while (FS_IsBlank(*s))
            ++s;
        if (!*s)
            break;
        const char *start = s;
        while (*s && !FS_IsBlank(*s))
            ++s;
        names[count++] = FS_CopyName(start, (int)(s - start));
    }
    return count;
}

// The first count entries must be copies from FS_CopyName. Clearing them keeps the static tables
// from holding freed pointers.
void FS_ReleaseNames(const char **names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Z_Free((void *)names[i]);
        names[i] = nullptr;
    }
}

// Texts built from a server's lists are cut when they do not fit.
void FS_AppendCut(char *buffer, int size, const char *text)
{
    // The buffer must already be terminated. With size 8, adding "defghij" to "abc" stops at
    // "abcdefg", leaving the last byte for the null.
    int len = (int)strlen(buffer);
    while (*text && len < size - 1)
        buffer[len++] = *text++;
    buffer[len] = 0;
}

void FS_SetText(char *buffer, int size, const char *text)
{
    buffer[0] = 0;
    FS_AppendCut(buffer, size, text);
}

// Unlike the texts sent out, this counts localized archives too.
bool FS_ChecksumIsLoaded(int checksum)
{
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && sp->zqd->checksum == checksum)
            return true;
    }
    return false;
}

void FS_AppendReferenced(int checksum, const char *folderName, const char *baseName)
{
    // Each checksum is followed by a blank, while names have one only between them: "11 22 " goes
    // with "main/a main/b". The splitters read both forms.
    I_strncat(fs_checksumText, sizeof(fs_checksumText), va("%i ", checksum));
    if (fs_referencedNameText[0])
        I_strncat(fs_referencedNameText, sizeof(fs_referencedNameText), " ");
    I_strncat(fs_referencedNameText, sizeof(fs_referencedNameText), va("%s/%s", folderName, baseName));
}

void FS_GetExeFolder(char *folder, int size)
{
    char path[MAX_PATH];
    DWORD len = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A length equal to the buffer size means the path was cut, so it is treated as a failure and
    // gives an empty folder.
    if (!len || len >= sizeof(path))
        path[0] = 0;
    char *cut = nullptr;
    for (char *s = path; *s; ++s)
    {
        if (*s == '\\' || *s == '/' || *s == ':')
            cut = s;
    }
    if (cut)
        *cut = 0;
    I_strncpyz(folder, path, size);
}

// The size of a zone file at one of the database's locations: 0 the
// language folder of the program, 1 the mod folder, 2 the user map's folder.
int FS_ZoneFileSize(const char *zoneName, int locationKind)
{
    char path[FS_MAX_OSPATH * 2];
    const char *localAppData = fs_localAppData ? fs_localAppData->current.string : "";
    if (locationKind == 0)
    {
        char exeFolder[FS_MAX_OSPATH];
        FS_GetExeFolder(exeFolder, sizeof(exeFolder));
        const char *language = Loc_GetLanguageName(FS_CurrentLanguage());
        Com_sprintf(path, sizeof(path), "%s\\zone\\%s\\%s.ff", exeFolder, language ? language : "english", zoneName);
    }
    else if (locationKind == 1)
    {
        Com_sprintf(path, sizeof(path), "%s\\%s\\%s.ff", localAppData, FS_GameFolder(), zoneName);
    }
    else
    {
        char mapName[FS_MAX_FOLDER_NAME];
        I_strncpyz(mapName, zoneName, sizeof(mapName));
        // A load zone lies in the folder of its map: mymap_load is looked up as
        // usermaps\mymap\mymap_load.ff.
        if (char *load = strstr(mapName, "_load"))
            *load = 0;
        Com_sprintf(path, sizeof(path), "%s\\%s\\%s\\%s.ff", localAppData, "usermaps", mapName, zoneName);
    }
    // A missing file and a directory both give 0, which the caller also takes to mean that there
    // is no local file to report.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (int)data.nFileSizeLow;
}
} // namespace

// ---------------------------------------------------------------------------
// Loaded and referenced lists

void FS_LoadedZqdChecksumsAndNames(const char **checksums, const char **names)
{
    fs_checksumText[0] = 0;
    fs_nameText[0] = 0;
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        // Localized archives stay out, so a difference in language does not show in the lists.
        if (!sp->zqd || sp->isLocalized)
            continue;
        I_strncat(fs_checksumText, sizeof(fs_checksumText), va("%i ", sp->zqd->checksum));
        if (fs_nameText[0])
            I_strncat(fs_nameText, sizeof(fs_nameText), " ");
        // The base name alone, without the folder that the referenced list puts before it.
        I_strncat(fs_nameText, sizeof(fs_nameText), sp->zqd->baseName);
    }
    *checksums = fs_checksumText;
    *names = fs_nameText;
}

const char *FS_LoadedZqdPureChecksums()
{
    fs_pureChecksumText[0] = 0;
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && !sp->isLocalized)
            I_strncat(fs_pureChecksumText, sizeof(fs_pureChecksumText), va("%i ", sp->zqd->seededChecksum));
    }
    return fs_pureChecksumText;
}

// The recorded references come first, then unreferenced archives of the mod and of user maps. Both
// texts are built entry by entry in the same order, so position links a checksum to its name.
void FS_ReferencedZqdChecksumsAndNames(const char **checksums, const char **names)
{
    fs_checksumText[0] = 0;
    fs_referencedNameText[0] = 0;
    for (const ReferencedZqd *ref = fs_referencedZqds; ref; ref = ref->next)
        FS_AppendReferenced(ref->checksum, ref->folderName, ref->baseName);
    const char *gameFolder = FS_GameFolder();
    if (gameFolder[0])
    {
        // A mod's own archives and user maps always travel with the list.
        for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
        {
            const SearchPathArchive *zqd = sp->zqd;
            // The flag skips archives that the loop above is expected to have written, so they are
            // not listed twice.
            if (!zqd || sp->isLocalized || zqd->isReferenced)
                continue;
            // The mod folder must match whole, but user maps match by prefix because each map has
            // a folder below usermaps.
            if (!I_stricmp(zqd->folderName, gameFolder) || FS_BeginsWithNoCase(zqd->folderName, "usermaps"))
                FS_AppendReferenced(zqd->checksum, zqd->folderName, zqd->baseName);
        }
    }
    *checksums = fs_checksumText;
    *names = fs_referencedNameText;
}

// Writes "@ ", the seeded checksums, the loose file marker if set, and a closing number made of
// the feed, the checksums and their count by exclusive or. Feed 5 with checksums 9 and 12 gives 5
// ^ 9 ^ 12 = 0, then 0 ^ 2 = 2, so the text is "@ 9 12 2 ".
const char *FS_ReferencedZqdPureChecksums()
{
    FS_SetText(fs_pureChecksumText, sizeof(fs_pureChecksumText), "@ ");
    int running = checksumFeed;
    int count = 0;
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (!sp->zqd || sp->isLocalized || !sp->zqd->isReferenced)
            continue;
        I_strncat(fs_pureChecksumText, sizeof(fs_pureChecksumText), va("%i ", sp->zqd->seededChecksum));
        running ^= sp->zqd->seededChecksum;
        ++count;
    }
    // The marker is written but enters neither the running value nor the count.
    if (looseFileMarker)
        I_strncat(fs_pureChecksumText, sizeof(fs_pureChecksumText), va("%i ", looseFileMarker));
    // Two equal checksums cancel each other in the running value; the count still tells that they
    // were there.
    I_strncat(fs_pureChecksumText, sizeof(fs_pureChecksumText), va("%i ", running ^ count));
    return fs_pureChecksumText;
}

// ---------------------------------------------------------------------------
// The pure list

bool FS_IsZqdOnPureList(const SearchPathArchive *zqd)
{
    if (!fs_numPure)
        return true;
    for (int i = 0; i < fs_numPure; ++i)
    {
        // The checksum alone decides here; the names matter when lists are compared in
        // FS_SetPureList.
        if (fs_pureChecksums[i] == zqd->checksum)
            return true;
    }
    return false;
}

void FS_FreeFileList(int *count, const char **names)
{
    FS_ReleaseNames(names, *count);
    *count = 0;
}

void FS_ClearPureList()
{
    FS_FreeFileList(&fs_numPure, fs_pureNames);
}

// Returns 1 when an archive already referenced is not on the new list, by checksum and base name,
// and 0 otherwise. The new list is put in force in either case. The work arrays are static, so
// calls must not overlap.
int FS_SetPureList(const char *checksumText, const char *nameText)
{
    static int checksums[FS_MAX_PURE_ZQDS];
    static const char *names[FS_MAX_PURE_ZQDS];
    int checksumCount = FS_SplitChecksums(checksumText, checksums, FS_MAX_PURE_ZQDS);
    int nameCount = FS_SplitNames(nameText, names, FS_MAX_PURE_ZQDS);
    if (checksumCount != nameCount)
    {
        // The copies are released first because Com_Error does not come back here.
        FS_ReleaseNames(names, nameCount);
        Com_Error(ERR_DROP, "zqd sum/name mismatch");
    }
    int count = checksumCount;

    int result = 0;
    // An empty list lifts the restriction, so there is nothing the referenced archives could
    // violate.
    if (count)
    {
        for (const ReferencedZqd *ref = fs_referencedZqds; ref && !result; ref = ref->next)
        {
            bool listed = false;
            for (int i = 0; i < count && !listed; ++i)
                listed = checksums[i] == ref->checksum && !I_stricmp(names[i], ref->baseName);
            if (!listed)
                result = 1;
        }
    }
    // Order does not matter: with 7 and 9 in force, the same archives arriving as 9 and 7 return 0
    // and leave streamed sounds and the loose file marker alone.
    if (!result && count == fs_numPure)
    {
        bool same = true;
        for (int i = 0; i < count && same; ++i)
        {
            bool found = false;
            for (int j = 0; j < fs_numPure && !found; ++j)
                found = fs_pureChecksums[j] == checksums[i] && !I_stricmp(fs_pureNames[j], names[i]);
            same = found;
        }
        if (same)
        {
            FS_ReleaseNames(names, count);
            return 0;
        }
    }

    SND_StopChannels(SND_STOP_STREAMED);
    // The old copies must be freed before their slots are overwritten.
    FS_ClearPureList();
    for (int i = 0; i < count; ++i)
    {
        fs_pureChecksums[i] = checksums[i];
        fs_pureNames[i] = names[i];
        // The pure list now owns the copy; the work table gives up its pointer so that the name
        // has one owner.
        names[i] = nullptr;
    }
    fs_numPure = count;
    if (count)
        Com_Printf(CON_CHANNEL_FILES, "Connected to a pure server.\n");
    // From here on the marker appears in the pure checksums only after another loose file has been
    // read.
    looseFileMarker = 0;
    return result;
}

// Both arrays need room for FS_MAX_PURE_ZQDS entries. On success the caller owns the name copies.
// Pointers already in the array are overwritten, not freed, so an old list has to go through
// FS_FreeFileList first. Checksums without names are an error, but two empty texts give 0.
int FS_ParseChecksumList(const char *checksumText, const char *nameText, int *checksums, const char **names)
{
    int count = FS_SplitChecksums(checksumText, checksums, FS_MAX_PURE_ZQDS);
    if (nameText && nameText[0])
    {
        int nameCount = FS_SplitNames(nameText, names, FS_MAX_PURE_ZQDS);
        if (nameCount != count)
        {
            FS_ReleaseNames(names, nameCount);
            Com_Error(ERR_DROP, "file sum/name mismatch");
        }
    }
    else if (count)
    {
        Com_Error(ERR_DROP, "file sum/name mismatch");
    }
    return count;
}

// ---------------------------------------------------------------------------
// What the client lacks

int FS_CompareZqds(char *buffer, int bufferSize, bool downloadString)
{
    return FS_CompareZqdList(CL_GetServerZqdList(), buffer, bufferSize, downloadString);
}

// Returns 0 when nothing is missing, 1 with the missing archives in the buffer, and 2 when one
// cannot be fetched, with that name alone in the buffer.
int FS_CompareZqdList(const ServerZqdList *server, char *buffer, int bufferSize, bool downloadString)
{
    const char *gameFolder = FS_GameFolder();
    bool userMapsAdded = false;
    buffer[0] = 0;
    for (int i = 0; i < server->count; ++i)
    {
        const char *name = server->names[i];
        if (!name || !name[0])
            continue;
        // With a mod set, archives marked as the server's own are not asked of the client.
        if (gameFolder[0] && FS_IsServerZqd(name))
            continue;
        // Done once, for the first user map name, and ahead of the checksum test, so that archives
        // this puts on the search path can count as loaded.
        if (!userMapsAdded && FS_BeginsWithNoCase(name, "usermaps"))
        {
            userMapsAdded = true;
            // The 9 steps over "usermaps/". In usermaps/mymap/mymap the next slash is at 14, which
            // makes the folder usermaps/mymap; a name without that slash is an error.
            const char *slash = strlen(name) > 9 ? strchr(name + 9, '/') : nullptr;
            if (!slash)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Invalid ZQD info from server: %s", name);
            char mapFolder[FS_MAX_OSPATH];
            int len = (int)(slash - name);
            if (len >= FS_MAX_OSPATH)
                len = FS_MAX_OSPATH - 1;
            memcpy(mapFolder, name, (size_t)len);
            mapFolder[len] = 0;
            FS_AddUserMapDirectory(mapFolder);
        }
        if (FS_ChecksumIsLoaded(server->checksums[i]))
            continue;

        // A name that could reach outside the per-user folder is never
        // fetched; the server's list is outside input.
        bool downloadable = gameFolder[0] && FS_IsSafeRelativeName(name) &&
                            (FS_BeginsWithNoCase(name, gameFolder) || FS_BeginsWithNoCase(name, "usermaps")) &&
                            !FS_IsBaseZqd(name);
        if (!downloadable)
        {
            // Setting rather than appending drops the names gathered so far, since one archive
            // that cannot be fetched settles the result.
            FS_SetText(buffer, bufferSize, name);
            FS_AppendCut(buffer, bufferSize, ".zqd");
            return 2;
        }
        if (downloadString)
        {
            // The name stands twice, with an @ before each: mods/a/b gives
            // "@mods/a/b.zqd@mods/a/b.zqd". Entries follow one another without a line break.
            FS_AppendCut(buffer, bufferSize, va("@%s.zqd@%s.zqd", name, name));
        }
        else
        {
            FS_AppendCut(buffer, bufferSize, va("%s.zqd", name));
            if (FS_AppDataFileExists(va("%s.zqd", name)))
                FS_AppendCut(buffer, bufferSize, " (local file exists with wrong checksum)");
            FS_AppendCut(buffer, bufferSize, "\n");
        }
    }
    // The text itself serves as the flag, as each missing archive adds to it.
    if (!buffer[0])
        return 0;
    Com_Printf(CON_CHANNEL_FILES, "Need zqds: %s\n", buffer);
    return 1;
}

int FS_CompareFastFiles(char *buffer, int bufferSize, bool downloadString)
{
    return FS_CompareFastFileList(CL_GetServerFastFileList(), buffer, bufferSize, downloadString);
}

// Fast files are matched by size, not by checksum; the result codes are those of
// FS_CompareZqdList.
int FS_CompareFastFileList(const ServerFastFileList *server, char *buffer, int bufferSize, bool downloadString)
{
    const char *gameFolder = FS_GameFolder();
    int gameFolderLen = (int)strlen(gameFolder);
    buffer[0] = 0;
    for (int i = 0; i < server->count; ++i)
    {
        const char *name = server->names[i];
        if (!name || !name[0])
            continue;
        int nameLen = (int)strlen(name);
        int locationKind = 0;
        const char *zoneName = name;
        if (FS_BeginsWithNoCase(name, "mods") && nameLen > gameFolderLen + 1)
        {
            locationKind = 1;
            // With the game folder mods/abc, the name mods/abc/mod loses 8 + 1 characters and
            // leaves the zone mod.
            zoneName = name + gameFolderLen + 1;
        }
        else if (FS_BeginsWithNoCase(name, "usermaps") && nameLen > 9)
        {
            locationKind = 2;
            zoneName = name + 9;
        }
        // The zone name is a tail of the name and goes into a path by itself, so it is tested as
        // well. An unsafe name never reaches the disk.
        bool safe = FS_IsSafeRelativeName(name) && FS_IsSafeRelativeName(zoneName);
        int localSize = safe ? FS_ZoneFileSize(zoneName, locationKind) : 0;
        if (safe && localSize == server->sizes[i])
            continue;
        // Kind 0 is the program's own zone folder, which is not filled by download, so a wrong
        // size there ends the search.
        if (!safe || locationKind == 0)
        {
            FS_SetText(buffer, bufferSize, name);
            FS_AppendCut(buffer, bufferSize, ".ff");
            return 2;
        }

        char folder[FS_MAX_OSPATH];
        I_strncpyz(folder, name, sizeof(folder));
        char zonePart[FS_MAX_OSPATH];
        zonePart[0] = 0;
        // A listed user map has no folder level of its own, so one is made: usermaps/mymap_load
        // becomes usermaps/mymap plus /mymap_load. A mod's name already holds its whole path and
        // gets no second part.
        if (locationKind == 2)
        {
            if (char *load = strstr(folder, "_load"))
                *load = 0;
            Com_sprintf(zonePart, sizeof(zonePart), "/%s", zoneName);
        }
        if (downloadString)
        {
            FS_AppendCut(buffer, bufferSize, va("@%s%s.ff@%s%s.ff", folder, zonePart, folder, zonePart));
        }
        else
        {
            FS_AppendCut(buffer, bufferSize, va("%s%s.ff", folder, zonePart));
            if (localSize)
                FS_AppendCut(buffer, bufferSize, " (local file exists with wrong filesize)");
            FS_AppendCut(buffer, bufferSize, "\n");
        }
    }
    if (!buffer[0])
        return 0;
    Com_Printf(CON_CHANNEL_FILES, "Need FFs: %s\n", buffer);
    return 1;
}

// Archives are checked before fast files, and one that cannot be fetched ends the work at once.
// Otherwise 1 means that either list has something missing.
int FS_FindMissingDownloads(bool downloadString, char *buffer, int bufferSize)
{
    buffer[0] = 0;
    int zqdResult = FS_CompareZqds(buffer, bufferSize, downloadString);
    if (zqdResult == 2)
        return 2;
    int used = (int)strlen(buffer);
    // The second text starts on the null of the first, so it follows on directly, and clearing it
    // leaves the first whole. After 40 characters in a buffer of 1024, it has 984 bytes.
    char *rest = buffer + used;
    int fastFileResult = FS_CompareFastFiles(rest, bufferSize - used, downloadString);
    if (fastFileResult == 2)
    {
        // Moves the fast file's name to the front, over the archives listed before it, so that the
        // caller reads just that name. The two ranges may overlap, hence memmove.
        memmove(buffer, rest, strlen(rest) + 1);
        return 2;
    }
    return (zqdResult == 1 || fastFileResult == 1) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Names

bool FS_IsBaseZqd(const char *name)
{
    char text[FS_MAX_FOLDER_NAME];
    I_strncpyz(text, name, sizeof(text));
    for (int i = 0; i < 32; ++i)
    {
        // Covers main/zq_00 to main/zq_31; the number always has two digits.
        if (FS_NamesMatch(text, va("%s/zq_%02d", "main", i)))
            return true;
    }
    const char *localized = strstr(text, "localized_");
    if (!localized)
        return false;
    char prefix[FS_MAX_FOLDER_NAME];
    // In main/localized_english_zq03 the mark starts at 5, so the prefix is 5 + 10 = 15 characters
    // long and english_zq03 is left. The text is shorter than its buffer, so the prefix and its
    // null fit.
    int prefixLen = (int)(localized - text) + 10;
    memcpy(prefix, text, (size_t)prefixLen);
    prefix[prefixLen] = 0;
    if (!FS_NamesMatch(prefix, va("%s/localized_", "main")))
        return false;
    char rest[FS_MAX_FOLDER_NAME];
    I_strncpyz(rest, localized + 10, sizeof(rest));
    I_strlwr(rest);
    for (int i = 0; i < 32; ++i)
    {
        // Localized archives carry the number without the second underscore, and it may stand
        // anywhere in the rest.
        if (strstr(rest, va("_zq%02d", i)))
            return true;
    }
    return false;
}

bool FS_IsServerZqd(const char *name)
{
    // I_strlwr changes its argument, so the test works on a copy and the mark is found in either
    // case.
    char text[FS_MAX_FOLDER_NAME];
    I_strncpyz(text, name, sizeof(text));
    I_strlwr(text);
    return strstr(text, "_svr_") != nullptr;
}

// The result lies in a static buffer that the next call overwrites.
const char *FS_ShortMapName(const char *name)
{
    static char shortName[FS_MAX_FOLDER_NAME];
    if (!I_strnicmp(name, "maps/mp/", 8))
        name += 8;
    I_strncpyz(shortName, name, sizeof(shortName));
    int len = (int)strlen(shortName);
    if (len >= 3 && !I_stricmp(shortName + len - 3, "bsp"))
        shortName[len >= 7 ? len - 7 : 0] = 0;
    for (char *s = shortName; *s; ++s)
    {
        // No percent sign remains, so the name cannot act as a directive if it ends up in a format
        // string.
        if (*s == '%')
            *s = '_';
    }
    return shortName;
}
