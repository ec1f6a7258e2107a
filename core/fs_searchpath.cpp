// The search path: the ordered list of folders and "zqd" archives that every
// relative name is looked up through, built at start-up and on restart; the
// archives' hashed member tables and checksums; the file-system dvars.
#include <windows.h>
#include <shlobj.h>

#include "core/files.h"
#include "core/fs_handles.h"
#include "core/fs_searchpath.h"
#include "core/fs_zipreader.h"

#include <minizip/unzip.h>

#include <stdlib.h>
#include <string.h>

#include "core/cmd.h"
#include "core/com_checksum.h"
#include "core/com_error.h"
#include "core/com_main.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/sys_info.h"
#include "core/universal/com_memory.h"
#include "sound/sound.h"
#include "ui/ui.h"

// Builds a lookup list in which, among the non-localized places, a later addition overrides an
// earlier one. FS_Startup reads the path dvars and adds folders in rising priority;
// FS_AddSearchFolder links a folder and has FS_LoadZqdsInFolder sort, open and link the archives
// in it. The list owns its elements, their archives and the open zip readers until FS_CloseAll
// frees them. FS_InitFilesystem does the first build; FS_Restart tears the list down, builds it
// again and falls back to the last folders that worked if the default config can't be read.
SearchPath *searchPathHead;
// Holds the last non-localized folder that FS_AddSearchFolder newly linked, so the order of calls
// in FS_Startup decides it. FS_GetUserFolder builds on it.
char currentGameFolder[FS_MAX_OSPATH];
// Goes into each archive's seededChecksum while the archive loads, so a new value has to be in
// place before the search path is built. Zero means no seed.
int checksumFeed;
// Sum of the members stored from the loaded archives. FS_LoadZipFile adds to it and FS_CloseAll
// sets it back to zero.
int fs_zqdMemberCount;
// Separate records, not pointers into the search path, so they stay valid after the archives
// themselves are freed.
ReferencedZqd *fs_referencedZqds;

// These pointers are null until FS_RegisterSettings has run, which is why the helpers below test
// for null before they read a value.
const Dvar *fs_debug;
const Dvar *fs_copyfiles;
const Dvar *fs_cdpath;
const Dvar *fs_basepath;
const Dvar *fs_basegame;
const Dvar *fs_gameDirVar;
const Dvar *fs_ignoreLocalized;
const Dvar *fs_homepath;
const Dvar *fs_personalDocuments;
const Dvar *fs_localAppData;
const Dvar *fs_restrict;
const Dvar *fs_usedevdir;

namespace
{
// Added in this order, so for one base path the last is searched first: "raw", then "raw_shared",
// "devraw" and "devraw_shared".
const char *const fs_devFolders[] = {"devraw_shared", "devraw", "raw_shared", "raw"};
const char *const fs_userFolderSuffix = "\\Norvane\\VrnAsh";
const char *const fs_localizedPrefix = "localized_";
// Has to equal the length of fs_localizedPrefix: the prefix is overwritten in place with as many
// blanks and later put back, without moving the rest of the name.
constexpr int FS_LOCALIZED_PREFIX_LEN = 10;

bool fs_initialized;
// Keeps the list of supported languages to one printing, however many badly named archives turn
// up.
bool fs_supportedLanguagesPrinted;
const Dvar *fs_locLanguage;
// Base path and fs_game of the last start that found its config file. FS_Restart returns to them
// when a new game folder fails; an empty base means there is nothing to return to.
char fs_lastValidBase[FS_MAX_OSPATH];
char fs_lastValidGame[FS_MAX_OSPATH];
char fs_userFolder[FS_MAX_OSPATH];

// A dvar not yet registered reads as "", so callers can compare and print without a null test. The
// result points at the dvar's own string and is not a copy.
const char *FS_DvarText(const Dvar *dvar)
{
    return dvar ? dvar->current.string : "";
}

bool FS_DvarSet(const Dvar *dvar)
{
    return dvar && dvar->current.string[0];
}

bool FS_SameText(const char *a, const char *b)
{
    return !I_stricmp(a, b);
}

bool FS_UseDevDir()
{
    return fs_usedevdir && fs_usedevdir->current.enabled;
}

// A size of zero still asks for one byte, so an archive without members gets real blocks that are
// freed like the others. Callers count on the memory being zeroed: bucket heads, link pointers and
// unset fields are not cleared by hand.
void *FS_AllocZeroed(int size)
{
    return Z_Malloc(size > 0 ? size : 1);
}

void FS_FreeBlock(void *block)
{
    Z_Free(block);
}

// "path\\dir" without a trailing separator.
void FS_BuildOSFolder(const char *path, const char *dir, char *out)
{
    FS_BuildOSPath(path, dir, "", out, true);
    // The empty file name can leave a separator at the end; it is cut off here. An empty result
    // stays empty, and callers test for that before they use the folder.
    size_t len = strlen(out);
    if (len && out[len - 1] == '\\')
        out[len - 1] = 0;
}

// A non-localized location goes to the head of the list; a localized one goes
// after the leading run of non-localized locations, so every non-localized
// location is searched first and the latest addition first within a group.
void FS_InsertSearchPath(SearchPath *sp)
{
    FS_SearchPathChanged();
    if (!sp->isLocalized)
    {
        sp->next = searchPathHead;
        searchPathHead = sp;
        return;
    }
    // Walks by the address of the link, so inserting at the head, in the middle or at the end is
    // the same step. With A and B non-localized and L1 localized, adding L2 to A, B, L1 gives A,
    // B, L2, L1.
    SearchPath **link = &searchPathHead;
    while (*link && !(*link)->isLocalized)
        link = &(*link)->next;
    sp->next = *link;
    *link = sp;
}

// True for the folder itself and for anything below it: for "main", both "main" and "main/english"
// match, while "main_shared" doesn't, because the character after the match must be a separator or
// the end.
bool FS_FolderIs(const char *folder, const char *dir)
{
    size_t len = strlen(dir);
    return !I_strnicmp(folder, dir, (int)len) && (!folder[len] || folder[len] == '/' || folder[len] == '\\');
}

void FS_ReportBadArchive(const char *osPath)
{
    Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: zqd file %s is not a readable zip archive; skipped\n", osPath);
}

// Gives a power of two, as the mask in FS_HashFileName needs. Below the cap it is larger than the
// member count: 0 members give 1 bucket, 5 give 8, and 8 give 16. Past the cap the chains just
// grow longer.
int FS_BucketCountFor(int memberCount)
{
    int buckets = 1;
    while (buckets <= memberCount && buckets < FS_MAX_ZQD_BUCKETS)
        buckets <<= 1;
    return buckets;
}

// Walks the whole central directory once; false when an entry cannot be
// read or the walk ends before the count the directory's end record gives.
bool FS_ScanZipDirectory(unzFile zip, int memberCount, int *storedCount, int *namesLength)
{
    // The two totals fix the size of the blocks that FS_LoadZipFile fills on its own pass, so both
    // passes have to leave out the same names and measure length in the same way.
    char name[FS_MAX_OSPATH];
    *storedCount = 0;
    *namesLength = 0;
    if (!memberCount)
        return true;
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return false;
    for (int i = 0; i < memberCount; ++i)
    {
        // The unzip library ends the name with a zero only when it is shorter than the buffer. The
        // length test below therefore has to come before strlen.
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // A name too long to be asked for is left out of the table.
        if (info.size_filename < sizeof(name))
        {
            *namesLength += (int)strlen(name) + 1;
            ++*storedCount;
        }
        // Each step but the last must succeed, and the last must report the end of the list. With
        // 3 members, the first two calls return UNZ_OK and the third UNZ_END_OF_LIST_OF_FILE; a
        // directory with more or fewer entries than its end record says is refused.
        int err = unzGoToNextFile(zip);
        if (i + 1 < memberCount ? err != UNZ_OK : err != UNZ_END_OF_LIST_OF_FILE)
            return false;
    }
    return true;
}

int FS_CompareSortNames(const void *a, const void *b)
{
    // qsort hands over pointers to the array's elements, and the elements are themselves string
    // pointers, hence the extra dereference.
    return FS_CompareZqdNames(*(const char *const *)a, *(const char *const *)b);
}

void FS_ReplaceLocalizedPrefix(char *name, bool toBlanks)
{
    if (toBlanks)
    {
        // The match is case-sensitive: a name that begins with "Localized_" is left alone and
        // later treated as non-localized.
        if (!strncmp(name, fs_localizedPrefix, FS_LOCALIZED_PREFIX_LEN))
            memset(name, ' ', FS_LOCALIZED_PREFIX_LEN);
    }
    else
    {
        // Writes without looking at what is there, so it may be called only on a name that
        // FS_IsBlankedLocalized has accepted.
        memcpy(name, fs_localizedPrefix, FS_LOCALIZED_PREFIX_LEN);
    }
}

bool FS_IsBlankedLocalized(const char *name)
{
    // A shorter name fails at its terminating zero, so the loop doesn't read past the end.
    for (int i = 0; i < FS_LOCALIZED_PREFIX_LEN; ++i)
    {
        if (name[i] != ' ')
            return false;
    }
    return true;
}

void FS_EnsureLanguageDvar()
{
    // A "set" line may have made it an external text dvar: registering makes
    // it the integer the filter reads.
    fs_locLanguage = Dvar_FindVar("loc_language");
    if (!fs_locLanguage || fs_locLanguage->type != DVAR_TYPE_INT)
        fs_locLanguage = Dvar_RegisterInt("loc_language", 0, 0, FS_LANGUAGE_COUNT - 1, DVAR_ARCHIVE | DVAR_LATCHED,
                                          "Language");
}

void FS_SetUpLocalization()
{
    Loc_CreateStringTable();
    Loc_ClearStringTable();
    Loc_InitLanguages();
    FS_EnsureLanguageDvar();
}

void FS_RememberValidFolders()
{
    // Called only once the config file has been found, so a folder that failed the test is not
    // stored as a fallback.
    I_strncpyz(fs_lastValidBase, FS_DvarText(fs_basepath), sizeof(fs_lastValidBase));
    I_strncpyz(fs_lastValidGame, FS_DvarText(fs_gameDirVar), sizeof(fs_lastValidGame));
}
} // namespace

// ---------------------------------------------------------------------------
// Names and languages

int FS_HashFileName(const char *name, int bucketCount)
{
    // The mask works as a remainder only for a power of two. It also brings a negative hash into
    // the range 0 to bucketCount - 1.
    return FS_FileNameHash(name) & (bucketCount - 1);
}

// Stops at the first dot, so names that differ only in extension share a bucket, and the full name
// must still be compared after a lookup. Case and slash direction don't matter. For "AB.txt": 97 *
// 119 + 98 * 120 = 23303; xor with 23303 >> 10 = 22 gives 23313, which is bucket 1 of 8.
int FS_FileNameHash(const char *name)
{
    uint32_t h = 0;
    for (int i = 0; name[i] && name[i] != '.'; ++i)
    {
        // Bytes above 127 count as negative values here. The sum is kept unsigned so that it wraps
        // around instead of overflowing a signed integer.
        int c = (signed char)name[i];
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (c == '\\')
            c = '/';
        h += (uint32_t)(c * (i + 119));
    }
    int32_t hs = (int32_t)h;
    return hs ^ (hs >> 10) ^ (hs >> 20);
}

// Gives a full ordering for sorting, not just equality. Letter case is ignored for A to Z, and
// '\\', ':' and '/' count as one character. Where one name is the start of the other, the shorter
// comes first.
int FS_ComparePathsNoCase(const char *a, const char *b)
{
    for (;; ++a, ++b)
    {
        int ca = (unsigned char)*a;
        int cb = (unsigned char)*b;
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca == '\\' || ca == ':')
            ca = '/';
        if (cb == '\\' || cb == ':')
            cb = '/';
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

// Skips the prefix by length without checking it, so it takes both the real and the blanked form.
// "localized_english_zqd01.zqd" gives "english", as the underscore ends the run of letters. A name
// shorter than the prefix, or with no letter after it, gives "".
void FS_LanguageOfZqdName(const char *name, char *language, int size)
{
    int len = 0;
    const char *s = name + FS_LOCALIZED_PREFIX_LEN;
    if (strlen(name) >= (size_t)FS_LOCALIZED_PREFIX_LEN)
    {
        while (len < size - 1 && ((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z')))
            language[len++] = *s++;
    }
    language[len] = 0;
}

// Names in their sorting form: "localized_" stands as ten blanks.
int FS_CompareZqdNames(const char *a, const char *b)
{
    if (FS_IsBlankedLocalized(a) && FS_IsBlankedLocalized(b))
    {
        char languageA[FS_MAX_FOLDER_NAME];
        char languageB[FS_MAX_FOLDER_NAME];
        FS_LanguageOfZqdName(a, languageA, sizeof(languageA));
        FS_LanguageOfZqdName(b, languageB, sizeof(languageB));
        // English sorts before the other languages and is therefore linked first; the archives
        // linked after it go in front of it in the localized group.
        bool englishA = !I_stricmp(languageA, "english");
        bool englishB = !I_stricmp(languageB, "english");
        if (englishA != englishB)
            return englishA ? -1 : 1;
    }
    return FS_ComparePathsNoCase(a, b);
}

int FS_CurrentLanguage()
{
    // A dvar that is missing or holds a value outside the language table counts as language 0, so
    // the result can index the table directly.
    if (!fs_locLanguage)
        return 0;
    int language = fs_locLanguage->current.integer;
    return (language < 0 || language >= FS_LANGUAGE_COUNT) ? 0 : language;
}

// The list holds places for every language that was found; the choice is made here at lookup. Code
// that walks the list and wants only the active places has to ask this for each element.
bool FS_UseSearchPath(const SearchPath *sp)
{
    if (!sp->isLocalized)
        return true;
    if (fs_ignoreLocalized && fs_ignoreLocalized->current.enabled)
        return false;
    return sp->language == FS_CurrentLanguage();
}

// Looks at the list itself and not through FS_UseSearchPath, so it also answers for languages that
// are not selected, and even while localized files are being ignored.
bool FS_LanguageHasAssets(int language)
{
    for (const SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->isLocalized && sp->language == language)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Archives

SearchPathArchive *FS_LoadZipFile(const char *osPath, const char *zipFileName)
{
    // Works in two passes: the first checks the directory and counts, the second fills blocks of
    // exactly that size. A failure in either pass closes the reader and returns null, and the
    // caller goes on without the archive.
    unzFile zip = FS_ZipOpenKeepingDirectory(osPath);
    if (!zip)
    {
        FS_ReportBadArchive(osPath);
        return nullptr;
    }
    unz_global_info global;
    int storedCount = 0;
    int namesLength = 0;
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK ||
        !FS_ScanZipDirectory(zip, (int)global.number_entry, &storedCount, &namesLength))
    {
        FS_ReportBadArchive(osPath);
        unzClose(zip);
        return nullptr;
    }

    int bucketCount = FS_BucketCountFor(storedCount);
    // One block holds the entry array with the name text right behind it. For 3 members whose
    // names take 30 bytes with their zeros, it is 3 entries plus 30 bytes, and one free releases
    // both.
    char *entryBlock = (char *)FS_AllocZeroed(storedCount * (int)sizeof(ZqdFileEntry) + namesLength);
    uint32_t *crcList = (uint32_t *)FS_AllocZeroed(storedCount * 4);
    SearchPathArchive *zqd =
        (SearchPathArchive *)FS_AllocZeroed((int)sizeof(SearchPathArchive) + bucketCount * (int)sizeof(ZqdFileEntry *));
    // The bucket table lies directly behind the archive struct in the same allocation, so it has
    // no free of its own.
    zqd->buckets = (ZqdFileEntry **)(zqd + 1);
    zqd->bucketCount = bucketCount;
    zqd->entryBlock = entryBlock;

    // Second pass: the entries in directory order, each pushed at the head of
    // its bucket, so of two members with one name the later one is found.
    ZqdFileEntry *entries = (ZqdFileEntry *)entryBlock;
    char *names = entryBlock + storedCount * (int)sizeof(ZqdFileEntry);
    int crcCount = 0;
    int stored = 0;
    // An archive without members is accepted even if there is no first file to go to; it ends up
    // with one empty bucket.
    bool intact = unzGoToFirstFile(zip) == UNZ_OK || !global.number_entry;
    for (uLong i = 0; intact && i < global.number_entry; ++i)
    {
        char name[FS_MAX_OSPATH];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
        {
            intact = false;
            break;
        }
        if (info.size_filename < sizeof(name))
        {
            // The blocks have room for just what the first pass counted. If this pass meets one
            // more name, the archive is dropped before anything is written past the end; the test
            // after the loop catches too few.
            if (stored == storedCount)
            {
                intact = false;
                break;
            }
            // Empty members, folder entries among them, stay out of the checksum, so crcCount can
            // be smaller than the number stored but never larger.
            if (info.uncompressed_size > 0)
                crcList[crcCount++] = (uint32_t)info.crc;
            int len = (int)strlen(name);
            // Names are kept in lower case, with the terminating zero copied by the same loop.
            // Slashes are left as they are.
            for (int c = 0; c <= len; ++c)
                names[c] = (name[c] >= 'A' && name[c] <= 'Z') ? (char)(name[c] + ('a' - 'A')) : name[c];
            ZqdFileEntry *entry = &entries[stored++];
            // The offset of the member's directory record, by which the unzip library can return
            // to the member without walking the directory again.
            entry->pos = (int)unzGetOffset(zip);
            entry->name = names;
            int bucket = FS_HashFileName(names, bucketCount);
            entry->next = zqd->buckets[bucket];
            zqd->buckets[bucket] = entry;
            names += len + 1;
        }
        unzGoToNextFile(zip);
    }
    if (!intact || stored != storedCount)
    {
        FS_ReportBadArchive(osPath);
        FS_FreeBlock(crcList);
        FS_FreeBlock(entryBlock);
        FS_FreeBlock(zqd);
        unzClose(zip);
        return nullptr;
    }

    // A checksum over the members' CRCs in directory order. Packing the same contents at another
    // compression level leaves it unchanged; changing a member or the order changes it. A member's
    // name has no part in it.
    zqd->checksum = (int)Com_Crc32(0, crcList, crcCount * 4);
    zqd->seededChecksum = checksumFeed ? (int)Com_Crc32((uint32_t)checksumFeed, crcList, crcCount * 4) : zqd->checksum;
    FS_FreeBlock(crcList);

    I_strncpyz(zqd->osPath, osPath, sizeof(zqd->osPath));
    I_strncpyz(zqd->baseName, zipFileName, sizeof(zqd->baseName));
    size_t baseLen = strlen(zqd->baseName);
    // "zq_01.zqd" becomes "zq_01". A name that is nothing but the extension is left whole, so it
    // doesn't end up empty.
    if (baseLen > 4 && !I_stricmp(zqd->baseName + baseLen - 4, ".zqd"))
        zqd->baseName[baseLen - 4] = 0;
    // From here the archive owns the open reader, and FS_FreeSearchPath closes it.
    zqd->reader = zip;
    zqd->memberCount = storedCount;
    zqd->readerInUse = 0;
    fs_zqdMemberCount += storedCount;
    return zqd;
}

// Doesn't unlink the element, so the caller must read its next pointer first, as FS_CloseAll does.
// The reader has to be closed before the archive struct that holds it is freed.
void FS_FreeSearchPath(SearchPath *sp)
{
    if (SearchPathArchive *zqd = sp->zqd)
    {
        if (zqd->reader)
        {
            unzCloseCurrentFile(zqd->reader);
            unzClose(zqd->reader);
        }
        FS_FreeBlock(zqd->entryBlock);
        FS_FreeBlock(zqd);
    }
    if (sp->searchFolder)
        FS_FreeBlock(sp->searchFolder);
    FS_FreeBlock(sp);
}

// Links the archives in sorted order, so the last name wins. With "localized_english_a", "zq_00"
// and "zq_01" the search order becomes zq_01, zq_00, then the English archive. An archive that is
// refused is skipped and the rest still load.
void FS_LoadZqdsInFolder(const char *path, const char *dir)
{
    char folderPath[FS_MAX_OSPATH];
    FS_BuildOSFolder(path, dir, folderPath);
    if (!folderPath[0])
        return;
    int count = 0;
    const char **list = Sys_ListFiles(folderPath, "zqd", nullptr, &count, false);
    if (!list)
        return;
    if (count > FS_MAX_ZQD_FILES)
    {
        // "%1/%1" is the message's own text: no counts are filled in.
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Exceeded max number of zqd files in %s/%s (%%1/%%1)\n", path,
                         dir);
        count = FS_MAX_ZQD_FILES;
    }
    // Only the "main" folder directly under the base path demands the "zq_" prefix further down.
    // Its language subfolders and the other roots take any plain name.
    bool isBaseFolder = FS_SameText(dir, "main") && FS_SameText(path, FS_DvarText(fs_basepath));

    // Working copies: "localized_" becomes ten blanks so such names sort first.
    char (*sortNames)[FS_MAX_OSPATH] = (char (*)[FS_MAX_OSPATH])FS_AllocZeroed(count * FS_MAX_OSPATH);
    const char **order = (const char **)FS_AllocZeroed(count * (int)sizeof(const char *));
    int usable = 0;
    for (int i = 0; i < count; ++i)
    {
        // Archive names come from the disk: only plain names build paths.
        if (!FS_IsSafeFileName(list[i]))
        {
            Com_PrintWarning(CON_CHANNEL_FILES,
                             "WARNING: zqd file %s/%s/%s skipped: a zqd name may hold only letters, digits, '_', "
                             "'-' and '.'\n",
                             path, dir, list[i]);
            continue;
        }
        I_strncpyz(sortNames[usable], list[i], FS_MAX_OSPATH);
        FS_ReplaceLocalizedPrefix(sortNames[usable], true);
        order[usable] = sortNames[usable];
        ++usable;
    }
    qsort(order, (size_t)usable, sizeof(order[0]), FS_CompareSortNames);

    // Tested with FS_FolderIs because the folder may be a language subfolder such as
    // "main/english", whose archives get the same flags as those of "main".
    bool isMainFolder = FS_FolderIs(dir, "main");
    bool isExempt = FS_FolderIs(dir, "players");
    if (FS_UseDevDir())
    {
        isMainFolder = false;
        isExempt = true;
    }

    for (int i = 0; i < usable; ++i)
    {
        char name[FS_MAX_OSPATH];
        I_strncpyz(name, order[i], sizeof(name));
        bool localized = FS_IsBlankedLocalized(name);
        int language = 0;
        if (localized)
        {
            // The real prefix has to be back before the name is used in a message or a path,
            // because the blanked form doesn't exist on disk.
            FS_ReplaceLocalizedPrefix(name, false);
            char languageName[FS_MAX_FOLDER_NAME];
            FS_LanguageOfZqdName(name, languageName, sizeof(languageName));
            if (!languageName[0])
            {
                Com_PrintWarning(CON_CHANNEL_FILES,
                                 "WARNING: Localized assets zqd file %s/%s/%s has invalid name (no language "
                                 "specified). Proper naming convention is: localized_[language]_zqd#.zqd\n",
                                 path, dir, name);
                continue;
            }
            // The word after the prefix must be a known language. Its index goes into the search
            // path element, where FS_UseSearchPath compares it with the current language.
            if (!Loc_LanguageIndexFromName(languageName, &language))
            {
                Com_PrintWarning(CON_CHANNEL_FILES,
                                 "WARNING: Localized assets zqd file %s/%s/%s has invalid name (bad language name "
                                 "specified). Proper naming convention is: localized_[language]_zqd#.zqd\n",
                                 path, dir, name);
                if (!fs_supportedLanguagesPrinted)
                {
                    fs_supportedLanguagesPrinted = true;
                    Com_Printf(CON_CHANNEL_FILES, "Supported languages are:\n");
                    for (int n = 0; n < FS_LANGUAGE_COUNT; ++n)
                        Com_Printf(CON_CHANNEL_FILES, "    %s\n", Loc_GetLanguageName(n));
                }
                continue;
            }
        }
        else if (isBaseFolder && I_strnicmp(name, "zq_", 3))
        {
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: Invalid ZQD %s in \\main.\n", name);
            continue;
        }

        char osPath[FS_MAX_OSPATH];
        FS_BuildOSPath(path, dir, name, osPath, true);
        if (!osPath[0])
            continue;
        SearchPathArchive *zqd = FS_LoadZipFile(osPath, name);
        if (!zqd)
            continue;
        // The folder is stored as it was passed in; FS_AddUserMapDirectory compares against it to
        // see whether a map folder is already loaded.
        I_strncpyz(zqd->folderName, dir, sizeof(zqd->folderName));
        SearchPath *sp = (SearchPath *)FS_AllocZeroed(sizeof(SearchPath));
        sp->zqd = zqd;
        sp->isLocalized = localized ? 1 : 0;
        sp->language = language;
        sp->isMainFolder = isMainFolder ? 1 : 0;
        sp->isExempt = isExempt ? 1 : 0;
        FS_InsertSearchPath(sp);
    }

    FS_FreeBlock(order);
    FS_FreeBlock(sortNames);
    Sys_FreeFileList(list);
}

// ---------------------------------------------------------------------------
// Folders

void FS_AddSearchFolder(const char *path, const char *dir, int localized, int language)
{
    // Adding a folder twice changes nothing: the first addition keeps its place and its localized
    // setting, and a differing second one only prints a warning.
    if (!FS_IsSafeFolderName(dir))
    {
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: game folder \"%s\" refused: not a plain folder name\n", dir);
        return;
    }
    if (language < 0 || language >= FS_LANGUAGE_COUNT)
        language = 0;
    // A folder name cut to the room would be another folder (the game
    // folder itself, for a localized one of a long name): a name that does
    // not fit is not searched.
    char folder[FS_MAX_FOLDER_NAME];
    if (localized)
    {
        if (Com_sprintf(folder, sizeof(folder), "%s/%s", dir, Loc_GetLanguageName(language)) < 0)
            return;
    }
    else
    {
        if (strlen(dir) >= sizeof(folder))
        {
            Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: game folder \"%s\" refused: longer than %i characters\n", dir,
                             (int)sizeof(folder) - 1);
            return;
        }
        I_strncpyz(folder, dir, sizeof(folder));
    }

    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        // Archive elements have no searchFolder and are passed over; only loose folders are
        // compared, ignoring case.
        if (!sp->searchFolder || !FS_SameText(sp->searchFolder->path, path) ||
            !FS_SameText(sp->searchFolder->folder, folder))
            continue;
        if ((sp->isLocalized != 0) != (localized != 0))
            Com_PrintWarning(CON_CHANNEL_FILES,
                             "WARNING: game folder %s/%s added as both localized & non-localized. Using folder as "
                             "%s\n",
                             path, folder, sp->isLocalized ? "localized" : "non-localized");
        if (sp->isLocalized && sp->language != language)
            Com_PrintWarning(CON_CHANNEL_FILES,
                             "WARNING: game folder %s/%s re-added as localized folder with different language\n", path,
                             folder);
        return;
    }

    if (localized)
    {
        char folderPath[FS_MAX_OSPATH];
        FS_BuildOSFolder(path, folder, folderPath);
        // A localized folder that is missing or empty is left out without a message, since one is
        // tried for every language. A non-localized folder is linked without this test.
        if (!folderPath[0] || !Sys_DirectoryHasContents(folderPath))
            return;
    }
    else
    {
        I_strncpyz(currentGameFolder, folder, sizeof(currentGameFolder));
    }

    SearchPath *sp = (SearchPath *)FS_AllocZeroed(sizeof(SearchPath));
    sp->searchFolder = (SearchFolder *)FS_AllocZeroed(sizeof(SearchFolder));
    I_strncpyz(sp->searchFolder->path, path, sizeof(sp->searchFolder->path));
    I_strncpyz(sp->searchFolder->folder, folder, sizeof(sp->searchFolder->folder));
    sp->isLocalized = localized ? 1 : 0;
    sp->language = localized ? language : 0;
    if (FS_UseDevDir())
    {
        sp->isMainFolder = 0;
        sp->isExempt = 1;
    }
    else
    {
        sp->isMainFolder = FS_SameText(dir, "main") ? 1 : 0;
        sp->isExempt = FS_SameText(dir, "players") ? 1 : 0;
    }
    // The folder has to be linked before its archives: they then land in front of it, so a
    // non-localized archive is searched before the loose files of its folder.
    FS_InsertSearchPath(sp);
    FS_LoadZqdsInFolder(path, folder);
}

void FS_AddSearchFolderWithLanguages(const char *dir, const char *path)
{
    // The plain folder is added after its language versions. The two parameters here are in the
    // opposite order to those of FS_AddSearchFolder.
    for (int language = FS_LANGUAGE_COUNT - 1; language >= 0; --language)
        FS_AddSearchFolder(path, dir, 1, language);
    FS_AddSearchFolder(path, dir, 0, 0);
}

void FS_AddUserMapDirectory(const char *dir)
{
    // The folder name may come from a server: it must be a plain map folder.
    if (!dir || I_strnicmp(dir, "usermaps", 8) || (dir[8] != '/' && dir[8] != '\\') || !FS_IsSafeFolderName(dir))
    {
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: user map folder \"%s\" refused\n", dir ? dir : "");
        return;
    }
    // The check goes by loaded archives, so a folder that gave none is simply looked through again
    // on the next call. The folder's loose files are not added to the search path here.
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd && FS_SameText(sp->zqd->folderName, dir))
            return;
    }
    if (FS_DvarSet(fs_localAppData))
        FS_LoadZqdsInFolder(FS_DvarText(fs_localAppData), dir);
}

// ---------------------------------------------------------------------------
// Referenced archives

void FS_ClearReferencedZqds()
{
    while (fs_referencedZqds)
    {
        ReferencedZqd *next = fs_referencedZqds->next;
        FS_FreeBlock(fs_referencedZqds);
        fs_referencedZqds = next;
    }
}

// Appends, so the list keeps the order in which archives were first referenced. An archive counts
// as listed when both checksum and base name match; the same name with other contents gets a
// record of its own.
void FS_AddZqdToReferencedList(SearchPathArchive *zqd)
{
    ReferencedZqd **link = &fs_referencedZqds;
    for (; *link; link = &(*link)->next)
    {
        if ((*link)->checksum == zqd->checksum && !strcmp((*link)->baseName, zqd->baseName))
            return;
    }
    ReferencedZqd *ref = (ReferencedZqd *)FS_AllocZeroed(sizeof(ReferencedZqd));
    ref->checksum = zqd->checksum;
    I_strncpyz(ref->baseName, zqd->baseName, sizeof(ref->baseName));
    I_strncpyz(ref->folderName, zqd->folderName, sizeof(ref->folderName));
    *link = ref;
}

// ---------------------------------------------------------------------------
// Dvars, start-up, restart and shutdown

void FS_GetUserFolder(int shellFolderId, char *buffer)
{
    // The buffer must have room for FS_MAX_OSPATH characters. The suffix is added one character at
    // a time and is cut where the room ends.
    char folder[MAX_PATH];
    Sys_GetShellFolder(shellFolderId, folder);
    I_strncpyz(buffer, folder, FS_MAX_OSPATH);
    size_t len = strlen(buffer);
    for (const char *s = fs_userFolderSuffix; *s && len < FS_MAX_OSPATH - 1; ++s)
        buffer[len++] = *s;
    buffer[len] = 0;
}

// Returns one shared buffer that the next call overwrites, so a caller that wants to keep the path
// has to copy it.
const char *FS_GetUserFolder()
{
    FS_BuildOSFolder(FS_DvarText(fs_homepath), currentGameFolder, fs_userFolder);
    return fs_userFolder;
}

void FS_RegisterSettings()
{
    char currentFolder[FS_MAX_OSPATH];
    // Windows returns 0 on failure and the needed size when the buffer is too small. In both cases
    // the default becomes empty, and FS_Startup adds nothing for an empty base path.
    DWORD len = GetCurrentDirectoryA(sizeof(currentFolder), currentFolder);
    if (!len || len >= sizeof(currentFolder))
        currentFolder[0] = 0;
    char documents[FS_MAX_OSPATH];
    char localAppData[FS_MAX_OSPATH];
    FS_GetUserFolder(CSIDL_PERSONAL, documents);
    FS_GetUserFolder(CSIDL_LOCAL_APPDATA, localAppData);

    fs_debug = Dvar_RegisterInt("fs_debug", 0, 0, 2, 0, "Enable file system debugging information");
    fs_copyfiles =
        Dvar_RegisterBool("fs_copyfiles", false, DVAR_WRITE_PROTECTED, "Copy all used files to another location");
    fs_cdpath = Dvar_RegisterString("fs_cdpath", "", DVAR_WRITE_PROTECTED, "CD path");
    fs_basepath = Dvar_RegisterString("fs_basepath", currentFolder, DVAR_FS_PATH | DVAR_WRITE_PROTECTED,
                                      "Base game path");
    fs_basegame = Dvar_RegisterString("fs_basegame", "", DVAR_WRITE_PROTECTED, "Base game name");
    fs_gameDirVar = Dvar_RegisterString("fs_game", "", DVAR_WRITE_PROTECTED | DVAR_SERVERINFO | DVAR_SYSTEMINFO,
                                        "Game data directory. Must be \"\" or a sub directory of 'mods/'.");
    fs_ignoreLocalized = Dvar_RegisterBool("fs_ignoreLocalized", false, DVAR_CHEAT_PROTECTED | DVAR_LATCHED,
                                           "Ignore localized files");
    fs_homepath = Dvar_RegisterString("fs_homepath", currentFolder, DVAR_FS_PATH | DVAR_WRITE_PROTECTED,
                                      "Game home path");
    fs_personalDocuments =
        Dvar_RegisterString("fs_personalDocuments", documents, DVAR_WRITE_PROTECTED, "user saved game path.");
    fs_localAppData =
        Dvar_RegisterString("fs_localAppData", localAppData, DVAR_WRITE_PROTECTED, "user application data path.");
    fs_restrict = Dvar_RegisterBool("fs_restrict", false, DVAR_WRITE_PROTECTED, "Restrict file access for demos etc.");
    fs_usedevdir = Dvar_RegisterBool("fs_usedevdir", false, DVAR_WRITE_PROTECTED, "Use development directories.");
}

void FS_Startup(const char *gameName)
{
    Com_Printf(CON_CHANNEL_FILES, "----- FS_Startup -----\n");
    FS_RegisterSettings();
    FS_EnsureLanguageDvar();

    // "fs_game" reaches OS paths: only a folder below "mods/" is taken.
    if (!FS_IsValidModFolder(FS_DvarText(fs_gameDirVar)))
    {
        Com_PrintWarning(CON_CHANNEL_FILES,
                         "WARNING: fs_game \"%s\" refused: it must be \"\" or a sub directory of 'mods/'\n",
                         FS_DvarText(fs_gameDirVar));
        Dvar_SetString(fs_gameDirVar, "");
    }

    const char *basePath = FS_DvarText(fs_basepath);
    const char *homePath = FS_DvarText(fs_homepath);
    const char *cdPath = FS_DvarText(fs_cdpath);
    const char *localAppData = FS_DvarText(fs_localAppData);
    bool haveBase = FS_DvarSet(fs_basepath);
    bool haveHome = FS_DvarSet(fs_homepath);
    bool haveCd = FS_DvarSet(fs_cdpath);
    // By default home and base are the same folder; this keeps the home steps below from adding
    // the base folders a second time.
    bool homeDiffers = haveHome && !FS_SameText(homePath, basePath);

    if (haveBase)
    {
        if (FS_UseDevDir())
        {
            for (const char *dev : fs_devFolders)
                FS_AddSearchFolderWithLanguages(dev, basePath);
        }
        // The player folder goes in before the game folders, so a file of the same name in a game
        // folder is found first.
        if (localAppData[0])
            FS_AddSearchFolderWithLanguages("players", localAppData);
    }
    if (homeDiffers && FS_UseDevDir())
    {
        for (const char *dev : fs_devFolders)
            FS_AddSearchFolderWithLanguages(dev, homePath);
    }
    if (haveCd && !FS_SameText(cdPath, basePath))
    {
        if (FS_UseDevDir())
        {
            for (const char *dev : fs_devFolders)
                FS_AddSearchFolderWithLanguages(dev, cdPath);
        }
        FS_AddSearchFolderWithLanguages(gameName, cdPath);
    }
    if (haveBase)
    {
        // For "main" this gives "main_shared". It is added before the game folder, so "main"
        // overrides it, and a differing home path overrides both.
        char shared[FS_MAX_FOLDER_NAME];
        Com_sprintf(shared, sizeof(shared), "%s_shared", gameName);
        FS_AddSearchFolderWithLanguages(shared, basePath);
        FS_AddSearchFolderWithLanguages(gameName, basePath);
        if (homeDiffers)
            FS_AddSearchFolderWithLanguages(gameName, homePath);
    }

    // Added after the standard game's folders, so its files override theirs.
    const char *baseGame = FS_DvarText(fs_basegame);
    if (baseGame[0] && FS_SameText(gameName, "main") && !FS_SameText(baseGame, gameName))
    {
        if (haveCd)
            FS_AddSearchFolderWithLanguages(baseGame, cdPath);
        if (haveBase)
            FS_AddSearchFolderWithLanguages(baseGame, basePath);
        if (homeDiffers)
            FS_AddSearchFolderWithLanguages(baseGame, homePath);
    }

    // Read only now, after a refused value has been replaced by "". The game folder comes last, so
    // its files win over everything added above.
    const char *gameFolder = FS_DvarText(fs_gameDirVar);
    if (gameFolder[0] && FS_SameText(gameName, "main") && !FS_SameText(gameFolder, gameName))
    {
        if (haveCd)
            FS_AddSearchFolderWithLanguages(gameFolder, cdPath);
        if (localAppData[0])
        {
            // These three are added without language versions. The game folder is linked after
            // "mods" and "usermaps" and is therefore searched before them.
            FS_AddSearchFolder(localAppData, "mods", 0, 0);
            FS_AddSearchFolder(localAppData, "usermaps", 0, 0);
            FS_AddSearchFolder(localAppData, gameFolder, 0, 0);
        }
        if (homeDiffers)
            FS_AddSearchFolderWithLanguages(gameFolder, homePath);
    }

    FS_RegisterCommands();
    FS_PrintSearchPath(true);
    // The list now matches fs_game, so only a later change should count as modified.
    Dvar_ClearModified(fs_gameDirVar);
    Com_Printf(CON_CHANNEL_FILES, "----------------------\n");
    Com_Printf(CON_CHANNEL_FILES, "%d files in zqd files\n", fs_zqdMemberCount);
}

void FS_FileSysCheck()
{
    FileHandle f = 0;
    // A missing file and an empty one both end the program. The handle is closed first whenever
    // one was given out.
    int length = FS_FOpenFileRead("fileSysCheck.cfg", &f);
    if (f)
        FS_FCloseFile(f);
    if (length <= 0)
        Com_Error(ERR_FATAL, "Couldn't load %s.  Make sure Varnhold is run from the correct folder.",
                  "fileSysCheck.cfg");
}

void FS_InitFilesystem()
{
    // A second call starts from an empty list; without this the new folders would be checked
    // against the old elements and skipped as duplicates.
    if (fs_initialized)
        FS_Shutdown();
    // These values have to be taken over before FS_Startup, which reads them to choose the
    // folders. Set later, they would not affect this build.
    Com_StartupVariable("fs_cdpath");
    Com_StartupVariable("fs_basepath");
    Com_StartupVariable("fs_homepath");
    Com_StartupVariable("fs_game");
    Com_StartupVariable("fs_copyfiles");
    Com_StartupVariable("fs_restrict");
    Com_StartupVariable("loc_language");
    Loc_RegisterDvars();
    FS_EnsureLanguageDvar();
    FS_Startup("main");
    fs_initialized = true;
    FS_SetUpLocalization();
    FS_FileSysCheck();
    FS_RememberValidFolders();
}

bool FS_Initialized()
{
    return fs_initialized;
}

void FS_Restart(int feed)
{
    // A dedicated server skips this part and the one-second wait. Otherwise sound has to be
    // stopped and its streams closed before FS_CloseAll closes the handles they use.
    if (!Dvar_GetInt("dedicated"))
    {
        // Streams hold file handles.
        SND_StopChannels(SND_STOP_ALL);
        Sleep(1000);
        SND_CloseAllStreams();
    }
    FS_CloseAll();
    // Has to be set before FS_Startup, because the archives work out their seeded checksums as
    // they are loaded.
    checksumFeed = feed;
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        if (sp->zqd)
            sp->zqd->isReferenced = 0;
    }
    FS_ClearReferencedZqds();
    FS_Startup("main");
    FS_SetUpLocalization();

    // With no buffer given, only the length is asked for. A missing or empty file marks the new
    // game folder as unusable.
    if (FS_ReadFile("default.cfg", nullptr) <= 0)
    {
        if (fs_lastValidBase[0])
        {
            FS_ClearPureList();
            Dvar_SetString(fs_basepath, fs_lastValidBase);
            Dvar_SetString(fs_gameDirVar, fs_lastValidGame);
            // Cleared before the call below so that the fallback is tried only once: if the old
            // folders fail too, the inner call finds an empty base and ends in the fatal error
            // instead of calling itself again.
            fs_lastValidBase[0] = 0;
            fs_lastValidGame[0] = 0;
            Dvar_SetBool(fs_restrict, false);
            FS_Restart(feed);
            // Raised only after the old search path is working again, so the error is handled with
            // files available.
            Com_Error(ERR_DROP, "Invalid game folder\n");
        }
        Com_Error(ERR_FATAL, "Couldn't load %s.  Make sure Varnhold is run from the correct folder.", "default.cfg");
    }
    // The player's config is run again only when the game folder has changed. This must come
    // before FS_RememberValidFolders, which overwrites the old name it compares with.
    if (I_stricmp(FS_DvarText(fs_gameDirVar), fs_lastValidGame) && !Com_SafeMode())
        Cbuf_AddText(0, va("exec %s\n", "config.cfg"));
    FS_RememberValidFolders();
}

// Leaves the referenced list and the pure list alone. FS_Restart depends on this: the pure list
// has to outlast a normal restart, while FS_Shutdown clears both.
void FS_CloseAll()
{
    Loc_DestroyStringTable();
    // Handles are closed before the search path is freed, since an open one may still read through
    // an archive's reader. Counting starts at 1 because handle 0 stands for no file.
    for (FileHandle f = 1; f < FS_MAX_FILE_HANDLES; ++f)
    {
        if (fsh[f].file)
            FS_FCloseFile(f);
    }
    while (searchPathHead)
    {
        SearchPath *next = searchPathHead->next;
        FS_FreeSearchPath(searchPathHead);
        searchPathHead = next;
    }
    FS_ReleaseNameIndex();
    fs_zqdMemberCount = 0;
    FS_RemoveCommands();
}

void FS_Shutdown()
{
    // After this FS_InitFilesystem can build everything anew; clearing the flag keeps it from
    // shutting down a second time.
    FS_CloseAll();
    FS_ClearReferencedZqds();
    FS_ClearPureList();
    fs_initialized = false;
}
