// File handles: opening files for reading through the search path (archive
// members or loose files), reading, writing, appending and closing them,
// whole-file reads and writes, and the OS path, folder, rename, copy and
// delete operations; plus the rules for relative names.
#include <windows.h>

#include "core/files.h"
#include "core/fs_handles.h"
#include "core/fs_purelist.h"
#include "core/fs_searchpath.h"
#include "core/fs_zipreader.h"

#include <minizip/unzip.h>

#include <limits.h>
#include <share.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/sys_thread.h"
#include "core/universal/com_memory.h"

FileHandleSlot fsh[FS_MAX_FILE_HANDLES];
int mainThreadFileTouched;
int looseFileMarker;
uint8_t modFolderOverride;

namespace
{
struct HandleRange
{
    int first;
    int last;
};
const HandleRange fs_handleSets[FS_HANDLE_SET_COUNT] = {{1, 49}, {50, 59}, {60, 60}, {61, 61}};

// What a slot's file holds from the moment FS_HandleForFile claims it until
// the open that claimed it stores the real file or gives the slot back.
char fs_claimedSlotMarker;
void *const FS_CLAIMED_SLOT = &fs_claimedSlotMarker;

// Members read for these purposes do not count as a reference to the archive.
const char *const fs_unreferencedExtensions[] = {".hlsl", ".txt", ".cfg", ".levelshots", ".menu", ".arena", ".str"};

bool FS_IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

int FS_FoldPathChar(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    if (c == '\\' || c == ':')
        return '/';
    return c;
}

bool FS_DebugOn()
{
    return fs_debug && fs_debug->current.integer;
}

const char *FS_DvarText(const Dvar *dvar)
{
    return dvar ? dvar->current.string : "";
}

bool FS_EndsWithNoCase(const char *text, const char *end)
{
    size_t textLen = strlen(text);
    size_t endLen = strlen(end);
    return textLen >= endLen && !I_stricmp(text + textLen - endLen, end);
}

bool FS_IsCfgName(const char *name)
{
    return !I_stricmp(Com_GetExtension(name), ".cfg");
}

bool FS_IsValidHandle(FileHandle f)
{
    return f > 0 && f < FS_MAX_FILE_HANDLES;
}

bool FS_OSFileExists(const char *osPath)
{
    if (!osPath[0])
        return false;
    DWORD attributes = GetFileAttributesA(osPath);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Paths below a base path and one relative name, without a trailing
// separator ("base\\name").
void FS_BuildBasePath(const char *base, const char *name, char *out)
{
    FS_BuildOSPath(base, name, "", out, true);
    size_t len = strlen(out);
    if (len && out[len - 1] == '\\')
        out[len - 1] = 0;
}

// Gives a slot back: its fields are cleared first and the file last, so a
// thread that claims it next finds it empty.
void FS_ClearSlot(FileHandle f)
{
    FileHandleSlot *slot = &fsh[f];
    memset((char *)slot + sizeof(slot->file), 0, sizeof(*slot) - sizeof(slot->file));
    InterlockedExchangePointer((void *volatile *)&slot->file, nullptr);
}


bool FS_CountsAsReference(const char *name)
{
    for (const char *extension : fs_unreferencedExtensions)
    {
        if (FS_EndsWithNoCase(name, extension))
            return false;
    }
    return true;
}

// Whether a member's bytes can hold the size its directory entry gives: a
// stored member is its data, and deflate gives at most 1032 bytes for each
// byte of its stream (a 258-byte match in two bits). A few bytes claiming
// hundreds of megabytes would otherwise have a whole-file read take a buffer
// of that size before a byte is inflated.
bool FS_MemberSizeFitsData(const unz_file_info &info)
{
    if (info.compression_method == 0)
        return info.uncompressed_size == info.compressed_size;
    return (uint64_t)info.uncompressed_size <= (uint64_t)info.compressed_size * 1032u;
}

enum MemberOpenResult
{
    MEMBER_OPENED,
    MEMBER_DAMAGED,       // the walk goes on
    MEMBER_NO_READER,     // no reader for a handle of a non-main set
};

MemberOpenResult FS_OpenArchiveMember(FileHandle f, SearchPathArchive *zqd, const ZqdFileEntry *entry,
                                      const char *name, int handleSet, int *length)
{
    void *reader;
    bool isPrivate = false;
    if (InterlockedCompareExchange(&zqd->readerInUse, 1, 0) == 0)
    {
        reader = zqd->reader;
    }
    else
    {
        reader = FS_ZipReopen(zqd->osPath, zqd->reader);
        if (!reader)
        {
            if (handleSet != FS_HANDLE_SET_MAIN)
                return MEMBER_NO_READER;
            FS_ClearSlot(f);
            Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Couldn't reopen %s", zqd->osPath);
        }
        isPrivate = true;
    }

    // The information is asked for before the open, while the directory
    // entry that going to the position read is still in the reader's buffer.
    // A member too large for the length an open returns (and for the
    // terminated buffer of a whole-file read), or larger than its bytes can
    // hold, cannot be read; only a damaged directory entry gives one in an
    // archive of this program.
    unz_file_info info;
    if (FS_ZipGoToPosition(reader, entry->pos) != UNZ_OK ||
        unzGetCurrentFileInfo(reader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size >= (uLong)INT_MAX || !FS_MemberSizeFitsData(info) ||
        unzOpenCurrentFile(reader) != UNZ_OK)
    {
        // A damaged member is reported and left alone; a later location may
        // still hold the name.
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: %s in %s is damaged and cannot be read\n", name, zqd->osPath);
        unzCloseCurrentFile(reader);
        if (isPrivate)
            unzClose(reader);
        else
            InterlockedExchange(&zqd->readerInUse, 0);
        return MEMBER_DAMAGED;
    }

    FileHandleSlot *slot = &fsh[f];
    slot->file = reader;
    slot->isPrivateReader = isPrivate ? 1 : 0;
    slot->flushOnWrite = 0;
    slot->archive = zqd;
    slot->memberPos = entry->pos;
    I_strncpyz(slot->name, name, sizeof(slot->name));
    *length = (int)info.uncompressed_size;
    return MEMBER_OPENED;
}

// Whether a member read to its end matches the check value of its directory
// entry (a loose file has none). The member is closed; the handle's own close
// then finds nothing more to close.
bool FS_MemberCheckHolds(FileHandle f)
{
    const FileHandleSlot *slot = &fsh[f];
    return !slot->archive || unzCloseCurrentFile(slot->file) != UNZ_CRCERROR;
}

// The existence check: no restriction applies, and the order of the search
// does not change the answer, so the archives are asked through the name
// table at once and only the folders are walked.
int FS_FileExistsOnSearchPath(const char *name, FsNameHolders holders)
{
    const SearchPath *location;
    const ZqdFileEntry *entry;
    while (FS_NextNameHolder(&holders, &location, &entry))
    {
        if (FS_UseSearchPath(location))
            return 1;
    }
    char osPath[FS_MAX_OSPATH];
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (!sp->searchFolder || !FS_UseSearchPath(sp))
            continue;
        FS_BuildOSPath(sp->searchFolder->path, sp->searchFolder->folder, name, osPath, true);
        if (osPath[0])
        {
            if (FILE *fp = fopen(osPath, "rb"))
            {
                fclose(fp);
                return 1;
            }
        }
    }
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Names

// The cleaned name as the name table asks for it: folded, padded with zeros
// (FS_MAX_OSPATH + 4 bytes), with its length and hash.
namespace
{
struct FoldedName
{
    char text[FS_MAX_OSPATH + 4];
    int length;
    uint32_t hash;
};
} // namespace

// FS_CleanRelativePath, giving the cleaned name's folded form as well, from
// the same pass.
static bool FS_CleanRelativePathFolded(const char *name, char *out, FoldedName *lookup)
{
    out[0] = 0;
    if (!name)
        return false;
    while (FS_IsSeparator(*name))
        ++name;
    // A name holding ".." or "::" anywhere is refused, and so is one whose
    // cleaned form would not fit; either way the output is empty. Every
    // character that needs a look ('.', the separators, ':' and the end)
    // folds to '/' or below, so one test keeps the others on the quick path.
    char *folded = lookup->text;
    int len = 0;
    for (const char *s = name;; ++s)
    {
        char c = *s;
        unsigned char f = fs_pathFold.fold[(unsigned char)c];
        if (f <= '/')
        {
            if (!c)
                break;
            if ((c == '.' || c == ':') && s[1] == c)
            {
                out[0] = 0;
                return false;
            }
            if (FS_IsSeparator(c))
            {
                if (s > name && FS_IsSeparator(s[-1]))
                    continue;
                c = '/';
            }
            else if (c == '.' && (!s[1] || FS_IsSeparator(s[1])))
            {
                continue;
            }
        }
        if (len >= FS_MAX_OSPATH - 1)
        {
            out[0] = 0;
            return false;
        }
        out[len] = c;
        folded[len] = (char)f;
        ++len;
    }
    out[len] = 0;
    memset(folded + len, 0, 4);
    lookup->length = len;
    lookup->hash = FS_NameIndexHashOfFolded(folded, len);
    return true;
}

bool FS_CleanRelativePath(const char *name, char *out)
{
    FoldedName lookup;
    return FS_CleanRelativePathFolded(name, out, &lookup);
}

bool FS_NamesMatch(const char *a, const char *b)
{
    // Names mostly agree character for character (an archive's names are
    // stored lower-cased, and so are most names asked for); folding is only
    // needed where they differ.
    for (;; ++a, ++b)
    {
        int ca = (unsigned char)*a;
        int cb = (unsigned char)*b;
        if (ca == cb)
        {
            if (!ca)
                return true;
            continue;
        }
        if (FS_FoldPathChar(ca) != FS_FoldPathChar(cb))
            return false;
    }
}

void FS_ForwardSlashes(char *text)
{
    for (; *text; ++text)
    {
        if (*text == '\\' || *text == ':')
            *text = '/';
    }
}

bool FS_IsSafeFileName(const char *name)
{
    if (!name || !name[0] || name[0] == '.' || strlen(name) >= FS_MAX_OSPATH)
        return false;
    for (const char *s = name; *s; ++s)
    {
        if (*s == '.')
        {
            if (s[1] == '.')
                return false;
            continue;
        }
        if (!Com_IsWordChar((unsigned char)*s))
            return false;
    }
    return true;
}

namespace
{
// Every separated part must be a safe name; folders take no '.'.
bool FS_PartsAreSafe(const char *name, bool allowDots)
{
    if (!name || !name[0] || strlen(name) >= FS_MAX_OSPATH)
        return false;
    char part[FS_MAX_OSPATH];
    const char *s = name;
    for (;;)
    {
        int len = 0;
        while (*s && !FS_IsSeparator(*s))
            part[len++] = *s++;
        part[len] = 0;
        if (!FS_IsSafeFileName(part))
            return false;
        if (!allowDots && strchr(part, '.'))
            return false;
        if (!*s)
            return true;
        ++s;
    }
}
} // namespace

bool FS_IsSafeFolderName(const char *name)
{
    return FS_PartsAreSafe(name, false);
}

bool FS_IsSafeRelativeName(const char *name)
{
    return FS_PartsAreSafe(name, true);
}

bool FS_IsProtectedFileName(const char *name)
{
    static const char *const protectedExtensions[] = {".zqd", ".ff", ".exe", ".dll"};
    if (!name)
        return false;
    // The system drops trailing dots and blanks from a file name, so
    // "x.zqd." and "x.zqd " name the archive "x.zqd".
    size_t length = strlen(name);
    while (length && (name[length - 1] == '.' || name[length - 1] == ' '))
        --length;
    for (const char *extension : protectedExtensions)
    {
        size_t extensionLength = strlen(extension);
        if (length >= extensionLength && !I_strnicmp(name + length - extensionLength, extension, (int)extensionLength))
            return true;
    }
    return false;
}

bool FS_IsValidModFolder(const char *gameFolder)
{
    if (!gameFolder || !gameFolder[0])
        return true;
    if (strlen(gameFolder) >= FS_MAX_FOLDER_NAME)
        return false;
    if (I_strnicmp(gameFolder, "mods", 4) || !FS_IsSeparator(gameFolder[4]))
        return false;
    const char *mod = gameFolder + 5;
    return FS_IsSafeFolderName(mod) && !strchr(mod, '/') && !strchr(mod, '\\');
}

// ---------------------------------------------------------------------------
// OS paths and folders

void FS_BuildOSPath(const char *base, const char *gameFolder, const char *name, char *out, bool quiet)
{
    if (!gameFolder || !gameFolder[0])
        gameFolder = currentGameFolder;
    if (!base)
        base = "";
    if (!name)
        name = "";
    out[0] = 0;
    // The relative parts never climb out of the base path.
    if (strstr(gameFolder, "..") || strstr(gameFolder, "::") || strstr(name, "..") || strstr(name, "::"))
    {
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: refusing unsafe path \"%s/%s\"\n", gameFolder, name);
        return;
    }
    if (strlen(base) + strlen(gameFolder) + strlen(name) + 2 > FS_MAX_OSPATH - 1)
    {
        if (quiet)
            return;
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "FS_BuildOSPath: os path length exceeded\n");
    }

    // base '/' folder '/' name; in the relative parts ':' reads as '/'.
    // Every run of separators then becomes one '\\'.
    char joined[FS_MAX_OSPATH * 2];
    int len = 0;
    const char *parts[3] = {base, gameFolder, name};
    for (int p = 0; p < 3; ++p)
    {
        if (p)
            joined[len++] = '/';
        for (const char *s = parts[p]; *s; ++s)
            joined[len++] = (p && *s == ':') ? '/' : *s;
    }
    joined[len] = 0;
    int outLen = 0;
    for (int i = 0; i < len; ++i)
    {
        if (FS_IsSeparator(joined[i]))
        {
            if (outLen && out[outLen - 1] == '\\')
                continue;
            out[outLen++] = '\\';
        }
        else
        {
            out[outLen++] = joined[i];
        }
    }
    out[outLen] = 0;
}

int FS_MakeFoldersForPath(const char *osPath)
{
    if (strstr(osPath, "..") || strstr(osPath, "::"))
    {
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: refusing to create relative path \"%s\"\n", osPath);
        return 1;
    }
    char path[FS_MAX_OSPATH * 2];
    I_strncpyz(path, osPath, sizeof(path));
    for (char *s = path + 1; *s; ++s)
    {
        if (*s == '\\')
        {
            *s = 0;
            CreateDirectoryA(path, nullptr);
            *s = '\\';
        }
    }
    return 0;
}

namespace
{
FsWriteFault FS_NextWriteFault();

const char FS_TEMP_SUFFIX[] = ".tmp";

// A whole file goes to "<osPath>.tmp", opened for this writer alone (a second
// writer of the same file fails to open it rather than mixing its bytes in),
// and takes the file's name only once every byte reached the disk; whatever
// fails after the open, the old file stays, the temporary goes and the
// warning names the file. -1: the temporary could not be opened (nothing
// said); 0: not written; 1: written.
int FS_WriteBesideAndMove(const char *osPath, const char *name, const void *buffer, size_t length, bool textMode)
{
    char tempPath[FS_MAX_OSPATH * 2 + sizeof(FS_TEMP_SUFFIX)];
    FILE *fp = nullptr;
    if (Com_sprintf(tempPath, sizeof(tempPath), "%s%s", osPath, FS_TEMP_SUFFIX) >= 0)
        fp = _fsopen(tempPath, textMode ? "wt" : "wb", _SH_DENYRW);
    if (!fp)
        return -1;
    bool whole = true;
    switch (FS_NextWriteFault())
    {
    case FS_WRITE_FAULT_SHORT:
        fwrite(buffer, 1, length / 2, fp);
        whole = false;
        break;
    case FS_WRITE_FAULT_LOST:
        whole = false;
        break;
    default:
        whole = fwrite(buffer, 1, length, fp) == length;
        break;
    }
    // The close writes what is still buffered: a full disk may show only here.
    whole = !fclose(fp) && whole;
    if (whole && MoveFileExA(tempPath, osPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 1;
    DeleteFileA(tempPath);
    Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Failed to write %s\n", name);
    return 0;
}
}   // namespace

bool FS_CopyFile(const char *fromOSPath, const char *toOSPath)
{
    FILE *from = fopen(fromOSPath, "rb");
    if (!from)
        return false;
    fseek(from, 0, SEEK_END);
    long length = ftell(from);
    fseek(from, 0, SEEK_SET);
    if (length < 0)
        length = 0;
    unsigned char *buffer = (unsigned char *)Z_Malloc((int)length + 1);
    if ((long)fread(buffer, 1, (size_t)length, from) != length)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Short read in FS_CopyFile()\n");
    fclose(from);

    if (FS_MakeFoldersForPath(toOSPath))
    {
        Z_Free(buffer);
        return false;
    }
    // A copy the disk does not take whole is no reason to stop the program,
    // and no cut copy is left to be read in place of the file.
    const bool copied = FS_WriteBesideAndMove(toOSPath, toOSPath, buffer, (size_t)length, false) == 1;
    Z_Free(buffer);
    return copied;
}

// ---------------------------------------------------------------------------
// Handles and reading

FileHandle FS_HandleForFile(int handleSet)
{
    if (handleSet < 0 || handleSet >= FS_HANDLE_SET_COUNT)
        handleSet = FS_HANDLE_SET_MAIN;
    const HandleRange &range = fs_handleSets[handleSet];
    for (int i = range.first; i <= range.last; ++i)
    {
        // Claimed here, so that another thread drawing from the same set
        // cannot be handed this slot before the open fills it.
        if (!fsh[i].file &&
            !InterlockedCompareExchangePointer((void *volatile *)&fsh[i].file, FS_CLAIMED_SLOT, nullptr))
            return i;
    }
    if (handleSet == FS_HANDLE_SET_MAIN)
    {
        for (int i = 1; i < FS_MAX_FILE_HANDLES; ++i)
            Com_Printf(CON_CHANNEL_FILES, "FILE %2i: '%s' 0x%x\n", i, fsh[i].name, (unsigned)(uintptr_t)fsh[i].file);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "FS_HandleForFile: none free");
    }
    Com_PrintWarning(CON_CHANNEL_FILES, "FILE %2i: '%s' 0x%x\n", range.first, fsh[range.first].name,
                     (unsigned)(uintptr_t)fsh[range.first].file);
    Com_PrintWarning(CON_CHANNEL_FILES, "FS_HandleForFile: none free (%d)\n", handleSet);
    return 0;
}

int FS_FOpenFileReadForThread(const char *name, FileHandle *file, int handleSet)
{
    char cleanName[FS_MAX_OSPATH];
    FoldedName lookup;
    if (!FS_CleanRelativePathFolded(name, cleanName, &lookup))
    {
        if (file)
            *file = 0;
        return -1;
    }
    const FsNameHolders holders = FS_FindNameHolders(lookup.text, lookup.length, lookup.hash);
    if (!file)
        return FS_FileExistsOnSearchPath(cleanName, holders);

    *file = 0;
    FileHandle f = FS_HandleForFile(handleSet);
    if (!f)
        return -1;
    bool quiet = handleSet != FS_HANDLE_SET_MAIN;
    bool debugPrint = FS_DebugOn() && handleSet == FS_HANDLE_SET_MAIN;
    const SearchPathArchive *impureArchive = nullptr;
    bool forbiddenLooseFile = false;
    char osPath[FS_MAX_OSPATH];
    // The archives that hold the name come from the name table; the walk
    // below keeps the search order and its rules.

    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (SearchPathArchive *zqd = sp->zqd)
        {
            const ZqdFileEntry *entry = FS_NameHolderEntry(holders, sp);
            if (!entry || !FS_UseSearchPath(sp))
                continue;
            if (!modFolderOverride && !sp->isLocalized && !sp->isExempt && !FS_IsZqdOnPureList(zqd))
            {
                impureArchive = zqd;
                continue;
            }
            if (!zqd->isReferenced && FS_CountsAsReference(cleanName))
            {
                zqd->isReferenced = 1;
                if (!sp->isLocalized)
                    FS_AddZqdToReferencedList(zqd);
            }
            int length = 0;
            MemberOpenResult result = FS_OpenArchiveMember(f, zqd, entry, cleanName, handleSet, &length);
            if (result == MEMBER_NO_READER)
            {
                FS_ClearSlot(f);
                return -1;
            }
            if (result == MEMBER_DAMAGED)
                continue;
            if (debugPrint)
                Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileRead: %s (found in '%s')\n", cleanName, zqd->osPath);
            *file = f;
            return length;
        }

        SearchFolder *folder = sp->searchFolder;
        if (!folder || !FS_UseSearchPath(sp))
            continue;
        bool isCfg = FS_IsCfgName(cleanName);
        bool restricted = sp->isMainFolder || (fs_restrict && fs_restrict->current.enabled) || fs_numPure;
        bool allowed = !restricted || sp->isLocalized || sp->isExempt || isCfg;
        FS_BuildOSPath(folder->path, folder->folder, cleanName, osPath, quiet);
        if (!osPath[0])
            continue;
        if (!allowed)
        {
            // Only remembered, so that the refusal can name the rule.
            if (FILE *probe = fopen(osPath, "rb"))
            {
                fclose(probe);
                forbiddenLooseFile = true;
            }
            continue;
        }
        FILE *fp = fopen(osPath, "rb");
        if (!fp)
            continue;
        if (!sp->isLocalized && !sp->isExempt && !isCfg)
            looseFileMarker = rand() + 1;
        FileHandleSlot *slot = &fsh[f];
        slot->file = fp;
        slot->isPrivateReader = 0;
        slot->flushOnWrite = 0;
        slot->archive = nullptr;
        I_strncpyz(slot->name, cleanName, sizeof(slot->name));
        if (debugPrint)
            Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileRead: %s (found in '%s/%s')\n", cleanName, folder->path,
                       folder->folder);
        if (fs_copyfiles && fs_copyfiles->current.enabled && !I_stricmp(folder->path, FS_DvarText(fs_cdpath)))
        {
            char copyPath[FS_MAX_OSPATH];
            FS_BuildOSPath(FS_DvarText(fs_basepath), folder->folder, cleanName, copyPath, quiet);
            if (copyPath[0])
                FS_CopyFile(osPath, copyPath);
        }
        *file = f;
        return FS_GetHandleLength(f);
    }

    FS_ClearSlot(f);
    if (debugPrint)
        Com_Printf(CON_CHANNEL_FILES, "Can't find %s\n", cleanName);
    if (impureArchive)
        Com_Error(ERR_DROP, "Impure client detected. Invalid .ZQD files referenced!\n%s", impureArchive->osPath);
    if (forbiddenLooseFile)
    {
        if (fs_numPure || (fs_restrict && fs_restrict->current.enabled))
            Com_Printf(CON_CHANNEL_FILES, "Error: %s must be in an ZQD\n", cleanName);
        else
            Com_Printf(CON_CHANNEL_FILES, "Error: %s must be in an ZQD or not in the main directory\n", cleanName);
        return -2;
    }
    return -1;
}

int FS_FOpenFileRead(const char *name, FileHandle *file)
{
    mainThreadFileTouched = 1;
    return FS_FOpenFileReadForThread(name, file, FS_HANDLE_SET_MAIN);
}

int FS_FOpenFileReadAux(const char *name, FileHandle *file)
{
    return FS_FOpenFileReadForThread(name, file, FS_HANDLE_SET_AUX);
}

int FS_Read(void *buffer, int length, FileHandle f)
{
    if (!FS_IsValidHandle(f) || !fsh[f].file || length <= 0)
        return 0;
    FileHandleSlot *slot = &fsh[f];
    if (slot->archive)
        return unzReadCurrentFile(slot->file, buffer, (unsigned)length);

    FILE *fp = (FILE *)slot->file;
    unsigned char *out = (unsigned char *)buffer;
    int done = 0;
    bool triedAgain = false;
    while (done < length)
    {
        size_t got = fread(out + done, 1, (size_t)(length - done), fp);
        if (got == 0)
        {
            if (ferror(fp))
            {
                if (f >= fs_handleSets[FS_HANDLE_SET_STREAM].first && f <= fs_handleSets[FS_HANDLE_SET_STREAM].last)
                    return -1;
                Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "FS_Read: -1 bytes read");
            }
            if (triedAgain)
                return done;
            triedAgain = true;
            continue;
        }
        done += (int)got;
    }
    return length;
}

namespace
{
FsWriteFault fs_writeFault;
int fs_writesBeforeFault;

// The fault the next write meets; none outside the tests.
FsWriteFault FS_NextWriteFault()
{
    if (fs_writeFault == FS_WRITE_FAULT_NONE)
        return FS_WRITE_FAULT_NONE;
    if (fs_writesBeforeFault > 0)
    {
        --fs_writesBeforeFault;
        return FS_WRITE_FAULT_NONE;
    }
    return fs_writeFault;
}
}   // namespace

void FS_SetWriteFaultForTest(FsWriteFault fault, int fromWrite)
{
    fs_writeFault = fault;
    fs_writesBeforeFault = fromWrite > 1 ? fromWrite - 1 : 0;
}

int FS_Write(const void *buffer, int length, FileHandle f)
{
    if (!FS_IsValidHandle(f) || !fsh[f].file || fsh[f].archive)
        return 0;
    if (length <= 0)
        return 0;
    FILE *fp = (FILE *)fsh[f].file;
    const unsigned char *in = (const unsigned char *)buffer;
    switch (FS_NextWriteFault())
    {
    case FS_WRITE_FAULT_SHORT:
        fwrite(in, 1, (size_t)(length / 2), fp);
        fsh[f].writeFailed = 1;
        return 0;
    case FS_WRITE_FAULT_LOST:
        fsh[f].writeFailed = 1;
        return length;
    default:
        break;
    }
    int done = 0;
    bool triedAgain = false;
    while (done < length)
    {
        size_t written = fwrite(in + done, 1, (size_t)(length - done), fp);
        if (written == 0)
        {
            if (ferror(fp) || triedAgain)
            {
                fsh[f].writeFailed = 1;
                return 0;
            }
            triedAgain = true;
            continue;
        }
        done += (int)written;
    }
    if (fsh[f].flushOnWrite)
        fflush(fp);
    return length;
}

int FS_Printf(FileHandle f, const char *fmt, ...)
{
    char text[FS_PRINTF_SIZE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    text[sizeof(text) - 1] = 0;
    return FS_Write(text, (int)strlen(text), f);
}

void FS_Flush(FileHandle f)
{
    if (FS_IsValidHandle(f) && fsh[f].file && !fsh[f].archive)
        fflush((FILE *)fsh[f].file);
}

void FS_FCloseFile(FileHandle f)
{
    if (!FS_IsValidHandle(f))
        return;
    FileHandleSlot *slot = &fsh[f];
    if (slot->file && slot->file != FS_CLAIMED_SLOT)
    {
        if (slot->archive)
        {
            unzCloseCurrentFile(slot->file);
            if (slot->isPrivateReader)
                unzClose(slot->file);
            else
                InterlockedExchange(&slot->archive->readerInUse, 0);
        }
        else
        {
            fclose((FILE *)slot->file);
        }
    }
    FS_ClearSlot(f);
}

bool FS_FCloseWrittenFile(FileHandle f)
{
    if (!FS_IsValidHandle(f))
        return false;
    FileHandleSlot *slot = &fsh[f];
    if (!slot->file || slot->file == FS_CLAIMED_SLOT || slot->archive)
    {
        FS_FCloseFile(f);
        return false;
    }
    FILE *fp = (FILE *)slot->file;
    bool whole = !slot->writeFailed && !ferror(fp);
    // The close writes what is still buffered: a full disk may show only here.
    whole = !fclose(fp) && whole;
    FS_ClearSlot(f);
    return whole;
}

int FS_GetHandleLength(FileHandle f)
{
    if (!FS_IsValidHandle(f) || !fsh[f].file)
        return 0;
    if (fsh[f].archive)
    {
        unz_file_info info;
        if (unzGetCurrentFileInfo(fsh[f].file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return 0;
        return (int)info.uncompressed_size;
    }
    FILE *fp = (FILE *)fsh[f].file;
    long pos = ftell(fp);
    fseek(fp, 0, SEEK_END);
    long end = ftell(fp);
    fseek(fp, pos, SEEK_SET);
    return (int)end;
}

int FS_ReadFile(const char *name, void **buffer)
{
    if (!name || !name[0])
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "FS_ReadFile with empty name\n");
    mainThreadFileTouched = 1;
    FileHandle f = 0;
    int length = FS_FOpenFileReadForThread(name, &f, FS_HANDLE_SET_MAIN);
    if (length < 0 || !f)
    {
        if (buffer)
            *buffer = nullptr;
        return -1;
    }
    if (!buffer)
    {
        FS_FCloseFile(f);
        return length;
    }
    // A buffer that cannot be had is a drop error: the handle, and with it
    // perhaps an archive's shared reader, is given back before it is raised.
    if (!Hunk_TempMemoryFits(length + 1))
        FS_FCloseFile(f);
    char *data = (char *)Hunk_AllocateTempMemory(length + 1);
    ++wholeFileBuffersOut;
    int got = FS_Read(data, length, f);
    // A member read whole is held to the check value its directory entry
    // gives: damaged bytes that still decode (or a stored member's) are not
    // handed out as the file.
    bool damaged = got == length && !FS_MemberCheckHolds(f);
    if (damaged)
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: %s in %s is damaged and cannot be read\n", fsh[f].name,
                         fsh[f].archive->osPath);
    FS_FCloseFile(f);
    if (got != length || damaged)
    {
        // A damaged member or a file that shrank: nobody gets half a file.
        if (!damaged)
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: FS_ReadFile: could only read %d of %d bytes of %s\n",
                             got < 0 ? 0 : got, length, name);
        Hunk_FreeTempMemory(data);
        --wholeFileBuffersOut;
        *buffer = nullptr;
        return -1;
    }
    data[length] = 0;
    *buffer = data;
    return length;
}

void FS_FreeFile(void *buffer)
{
    if (!buffer)
        return;
    --wholeFileBuffersOut;
    Hunk_FreeTempMemory(buffer);
}

// ---------------------------------------------------------------------------
// Writing

namespace
{
// A handle taken for writing holds the open file and its name.
FileHandle FS_TakeWriteSlot(FileHandle f, FILE *fp, const char *name)
{
    FileHandleSlot *slot = &fsh[f];
    slot->file = fp;
    slot->archive = nullptr;
    slot->flushOnWrite = 0;
    slot->writeFailed = 0;
    I_strncpyz(slot->name, name, sizeof(slot->name));
    return f;
}
} // namespace

FileHandle FS_FOpenFileWriteToOSPath(const char *osPath, const char *name)
{
    if (!osPath[0])
        return 0;
    FileHandle f = FS_HandleForFile(FS_HANDLE_SET_MAIN);
    if (!f)
        return 0;
    FILE *fp = fopen(osPath, "wb");
    if (!fp)
    {
        FS_ClearSlot(f);
        return 0;
    }
    return FS_TakeWriteSlot(f, fp, name);
}

FileHandle FS_FOpenFileWriteToDirForThread(const char *name, const char *folder, const char *basePath)
{
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(basePath, folder, name, osPath, false);
    if (!osPath[0])
        return 0;
    if (FS_DebugOn())
        Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileWriteToDirForThread: %s\n", osPath);
    if (FS_MakeFoldersForPath(osPath))
        return 0;
    return FS_FOpenFileWriteToOSPath(osPath, name);
}

FileHandle FS_FOpenFileWriteForThread(const char *name)
{
    return FS_FOpenFileWriteToDirForThread(name, currentGameFolder, FS_DvarText(fs_homepath));
}

namespace
{
FileHandle FS_OpenUserFile(const char *name, bool useLocalAppData, int handleSet, const char *mode,
                           const char *caller)
{
    FileHandle f = FS_HandleForFile(handleSet);
    if (!f)
        return 0;
    char osPath[FS_MAX_OSPATH];
    const char *base = FS_DvarText(useLocalAppData ? fs_localAppData : fs_homepath);
    FS_BuildOSPath(base, currentGameFolder, name, osPath, true);
    if (!osPath[0] && handleSet == FS_HANDLE_SET_MAIN)
    {
        // The main thread's path-length error, raised with the slot given back.
        FS_ClearSlot(f);
        FS_BuildOSPath(base, currentGameFolder, name, osPath, false);
        return 0;
    }
    FILE *fp = nullptr;
    if (osPath[0])
    {
        if (FS_DebugOn())
            Com_Printf(CON_CHANNEL_FILES, "%s: %s\n", caller, osPath);
        if (!FS_MakeFoldersForPath(osPath))
            fp = fopen(osPath, mode);
    }
    if (!fp)
    {
        FS_ClearSlot(f);
        return 0;
    }
    return FS_TakeWriteSlot(f, fp, name);
}
} // namespace

FileHandle FS_FOpenFileWrite(const char *name, bool useLocalAppData)
{
    return FS_OpenUserFile(name, useLocalAppData, FS_HANDLE_SET_MAIN, "w+t", "FS_FOpenFileWrite");
}

FileHandle FS_FOpenFileAppend(const char *name, bool useLocalAppData)
{
    int handleSet = Sys_IsMainThread() ? FS_HANDLE_SET_MAIN : FS_HANDLE_SET_APPEND;
    return FS_OpenUserFile(name, useLocalAppData, handleSet, "at", "FS_FOpenFileAppend");
}

FileHandle FS_FOpenFileOverWrite(const char *name)
{
    char osPath[FS_MAX_OSPATH];
    if (FS_GetLooseFilePath(osPath, name) != 0)
        Com_Error(ERR_DROP,
                  "FS_FOpenFileOverWrite: Failed to open %s for writing.  It either does not exist or is in a zqd "
                  "file.",
                  name);
    if (FS_DebugOn())
        Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileOverWrite: %s\n", osPath);
    DWORD attributes = GetFileAttributesA(osPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(osPath, attributes & ~FILE_ATTRIBUTE_READONLY);
    return FS_FOpenFileWriteToOSPath(osPath, name);
}

namespace
{
int FS_WriteWholeFile(const char *osPath, const char *name, const void *buffer, int length, bool textMode)
{
    if (osPath[0])
    {
        if (FS_DebugOn())
            Com_Printf(CON_CHANNEL_FILES, "FS_FOpenFileWriteToDirForThread: %s\n", osPath);
        if (!FS_MakeFoldersForPath(osPath))
        {
            const int written = FS_WriteBesideAndMove(osPath, name, buffer, length > 0 ? (size_t)length : 0, textMode);
            if (written >= 0)
                return written;
        }
    }
    Com_Printf(CON_CHANNEL_FILES, "Failed to open %s\n", name);
    return 0;
}
}   // namespace

int FS_WriteFile(const char *name, const void *buffer, int length)
{
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(FS_DvarText(fs_homepath), currentGameFolder, name, osPath, false);
    return FS_WriteWholeFile(osPath, name, buffer, length, false);
}

int FS_WriteTextFile(const char *name, const char *text)
{
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(FS_DvarText(fs_homepath), currentGameFolder, name, osPath, false);
    return FS_WriteWholeFile(osPath, name, text, (int)strlen(text), true);
}

int FS_WriteFileToDir(const char *name, const char *folder, const char *basePath, const void *buffer, int length)
{
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(basePath, folder, name, osPath, false);
    return FS_WriteWholeFile(osPath, name, buffer, length, false);
}

// ---------------------------------------------------------------------------
// Files below the per-user folders

int FS_SV_FOpenFileRead(const char *name, FileHandle *file)
{
    *file = 0;
    FileHandle f = FS_HandleForFile(FS_HANDLE_SET_MAIN);
    if (!f)
        return 0;
    struct Try
    {
        const Dvar *base;
        const char *debugPrefix;
    };
    Try tries[4];
    int tryCount = 0;
    tries[tryCount++] = {fs_localAppData, "FS_SV_FOpenFileRead (fs_localAppData): "};
    if (I_stricmp(FS_DvarText(fs_homepath), FS_DvarText(fs_basepath)))
    {
        tries[tryCount++] = {fs_basepath, "FS_SV_FOpenFileRead (fs_basepath): "};
        tries[tryCount++] = {fs_localAppData, "FS_SV_FOpenFileRead (fs_savepath) : "};
    }
    tries[tryCount++] = {fs_cdpath, "FS_SV_FOpenFileRead (fs_cdpath) : "};

    char osPath[FS_MAX_OSPATH];
    FILE *fp = nullptr;
    for (int i = 0; i < tryCount && !fp; ++i)
    {
        const char *base = FS_DvarText(tries[i].base);
        if (!base[0])
            continue;
        FS_BuildBasePath(base, name, osPath);
        if (!osPath[0])
            continue;
        if (FS_DebugOn())
            Com_Printf(CON_CHANNEL_FILES, "%s%s\n", tries[i].debugPrefix, osPath);
        fp = fopen(osPath, "rb");
    }
    if (!fp)
    {
        FS_ClearSlot(f);
        return 0;
    }
    FileHandleSlot *slot = &fsh[f];
    slot->file = fp;
    slot->archive = nullptr;
    slot->flushOnWrite = 0;
    I_strncpyz(slot->name, name, sizeof(slot->name));
    *file = f;
    return FS_GetHandleLength(f);
}

bool FS_AppDataFileExists(const char *name)
{
    char osPath[FS_MAX_OSPATH];
    FS_BuildBasePath(FS_DvarText(fs_localAppData), name, osPath);
    return FS_OSFileExists(osPath);
}

bool FS_SubtitleFileExists()
{
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(FS_DvarText(fs_homepath), currentGameFolder, "soundaliases/subtitle.st", osPath, true);
    return FS_OSFileExists(osPath);
}

bool FS_Rename(const char *from, const char *to)
{
    char fromPath[FS_MAX_OSPATH];
    char toPath[FS_MAX_OSPATH];
    FS_BuildOSPath(FS_DvarText(fs_localAppData), "players", from, fromPath, false);
    FS_BuildOSPath(FS_DvarText(fs_localAppData), "players", to, toPath, false);
    if (!fromPath[0] || !toPath[0])
        return false;
    if (FS_DebugOn())
        Com_Printf(CON_CHANNEL_FILES, "FS_Rename: %s --> %s\n", fromPath, toPath);
    // One step: the file that has the name keeps it until the new one takes
    // it. Removing it first would lose it, and then the new file too, when
    // another program holds the name and the rename and the copy both fail.
    // The new name's folders are made first: a save may be the first of its
    // profile.
    return !FS_MakeFoldersForPath(toPath) &&
           MoveFileExA(fromPath, toPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

void FS_SV_Rename(const char *from, const char *to)
{
    char fromPath[FS_MAX_OSPATH];
    char toPath[FS_MAX_OSPATH];
    FS_BuildBasePath(FS_DvarText(fs_localAppData), from, fromPath);
    FS_BuildBasePath(FS_DvarText(fs_localAppData), to, toPath);
    if (!fromPath[0] || !toPath[0])
        return;
    if (FS_DebugOn())
        Com_Printf(CON_CHANNEL_FILES, "FS_SV_Rename: %s --> %s\n", fromPath, toPath);
    // The source goes only once its copy is whole: a copy the disk refused
    // would otherwise lose the file.
    if (rename(fromPath, toPath) && FS_CopyFile(fromPath, toPath))
        remove(fromPath);
}

bool FS_Delete(const char *name)
{
    if (!name || !name[0])
        return false;
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(FS_DvarText(fs_localAppData), currentGameFolder, name, osPath, true);
    return osPath[0] && !remove(osPath);
}

bool FS_DeletePlayerFile(const char *name)
{
    if (!name || !name[0])
        return false;
    char osPath[FS_MAX_OSPATH];
    FS_BuildOSPath(FS_DvarText(fs_localAppData), "players", name, osPath, true);
    return osPath[0] && !remove(osPath);
}

int FS_GetLooseFilePath(char *osPath, const char *name)
{
    osPath[0] = 0;
    char cleanName[FS_MAX_OSPATH];
    if (!FS_CleanRelativePath(name, cleanName))
        return -1;
    char candidate[FS_MAX_OSPATH];
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (!sp->searchFolder || !FS_UseSearchPath(sp))
            continue;
        FS_BuildOSPath(sp->searchFolder->path, sp->searchFolder->folder, cleanName, candidate, true);
        if (FS_OSFileExists(candidate))
        {
            I_strncpyz(osPath, candidate, FS_MAX_OSPATH);
            return 0;
        }
    }
    return -1;
}

bool FS_FindLooseFileForRead(const char *name, char *osPath, uint64_t *size, uint64_t *writeTime)
{
    osPath[0] = 0;
    char cleanName[FS_MAX_OSPATH];
    FoldedName lookup;
    if (!FS_CleanRelativePathFolded(name, cleanName, &lookup))
        return false;
    const FsNameHolders holders = FS_FindNameHolders(lookup.text, lookup.length, lookup.hash);
    bool isCfg = FS_IsCfgName(cleanName);
    char candidate[FS_MAX_OSPATH];
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd)
        {
            // An archive that holds the name comes first: no loose answer.
            if (FS_NameHolderEntry(holders, sp) && FS_UseSearchPath(sp))
                return false;
            continue;
        }
        SearchFolder *folder = sp->searchFolder;
        if (!folder || !FS_UseSearchPath(sp))
            continue;
        bool restricted = sp->isMainFolder || (fs_restrict && fs_restrict->current.enabled) || fs_numPure;
        if (restricted && !sp->isLocalized && !sp->isExempt && !isCfg)
            continue;
        FS_BuildOSPath(folder->path, folder->folder, cleanName, candidate, true);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!candidate[0] || !GetFileAttributesExA(candidate, GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        // A read that copies the file to the base path is the read's own.
        if (fs_copyfiles && fs_copyfiles->current.enabled && !I_stricmp(folder->path, FS_DvarText(fs_cdpath)))
            return false;
        mainThreadFileTouched = 1;
        if (!sp->isLocalized && !sp->isExempt && !isCfg)
            looseFileMarker = rand() + 1;
        I_strncpyz(osPath, candidate, FS_MAX_OSPATH);
        *size = (uint64_t)data.nFileSizeHigh << 32 | data.nFileSizeLow;
        *writeTime = (uint64_t)data.ftLastWriteTime.dwHighDateTime << 32 | data.ftLastWriteTime.dwLowDateTime;
        return true;
    }
    return false;
}

bool FS_TakeFileReadDuringPlayFlag()
{
    bool touched = mainThreadFileTouched != 0;
    mainThreadFileTouched = 0;
    return touched;
}
