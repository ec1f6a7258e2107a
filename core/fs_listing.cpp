// Listing files through the search path: the names of one folder level
// across every location (or every name that matches a filter), for menus, the
// console and asset loaders; the list of mod folders.
#include "core/files.h"
#include "core/fs_purelist.h"
#include "core/fs_searchpath.h"

#include <string.h>

#include "core/com_string.h"
#include "core/dvar.h"
#include "core/universal/com_memory.h"

namespace
{
// Gathers file or folder names from the search path into one list without duplicates, handed on as
// a pointer table or as text packed in a caller's buffer. FS_ListFilteredFiles walks the locations
// in order: FS_ListArchive scans an archive, Sys_ListFiles reads a disk folder, and both feed
// FS_AppendUniqueName, which copies names into a hunk made for that call. The table lives in that
// hunk until it is given to Sys_FreeFileList. The mod list goes its own way, from the mods folder
// on disk straight to packed pairs of name and description.
constexpr int FS_LIST_HUNK_SIZE = 0x20000;
// One pointer more than the names allowed, for the null that closes the table.
constexpr int FS_LIST_CAPACITY = FS_MAX_LISTED_FILES + 1;
constexpr int FS_MOD_DESCRIPTION_SIZE = 48;

struct FileList
{
    HunkUser *hunk;
    const char **names;
    int count;
};

bool FS_IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The scan ignores case, so the spelling met first in search order is the one kept. Once
// FS_MAX_LISTED_FILES names are held, further ones are dropped without notice.
void FS_AppendUniqueName(FileList *list, const char *name)
{
    if (list->count >= FS_MAX_LISTED_FILES)
        return;
    for (int i = 0; i < list->count; ++i)
    {
        if (!I_stricmp(list->names[i], name))
            return;
    }
    list->names[list->count++] = Hunk_UserCopyString(name, list->hunk);
}

// Separators of a member name, a trailing one not counted; *lastSeparator is
// the index of the last counted one, 0 when there is none.
int FS_MemberDepth(const char *name, int *lastSeparator)
{
    int len = (int)strlen(name);
    // The folder entry maps/mp/ thus gives depth 1 with its last separator at 4, just as the file
    // maps/a.cfg does, so both count as contents of maps.
    if (len && name[len - 1] == '/')
        --len;
    int depth = 0;
    *lastSeparator = 0;
    for (int i = 0; i < len; ++i)
    {
        if (name[i] == '/')
        {
            ++depth;
            *lastSeparator = i;
        }
    }
    return depth;
}

// The extension comes without its dot: cfg accepts a.cfg but not acfg.
bool FS_HasExtension(const char *name, const char *extension)
{
    int nameLen = (int)strlen(name);
    int extLen = (int)strlen(extension);
    if (!extLen)
        return true;
    return nameLen > extLen && name[nameLen - extLen - 1] == '.' && !I_stricmp(name + nameLen - extLen, extension);
}

void FS_ListArchive(FileList *list, const SearchPathArchive *zqd, const char *path, int pathLength, int pathDepth,
                    const char *extension, bool wantFolders, const char *filter)
{
    const ZqdFileEntry *entries = (const ZqdFileEntry *)zqd->entryBlock;
    char trimmed[FS_MAX_OSPATH];
    for (int i = 0; i < zqd->memberCount; ++i)
    {
        const char *name = entries[i].name;
        if (filter)
        {
            // With a filter the whole member name is matched and listed; path, depth and extension
            // play no part.
            if (Com_FilterPath(filter, name))
                FS_AppendUniqueName(list, name);
            continue;
        }
        int lastSeparator;
        // Depth leaves only the folder's direct contents. The separator test also keeps
        // name[pathLength] below inside the string: for path maps, ab/c has its separator at 2 and
        // is passed over before index 4 is read.
        if (FS_MemberDepth(name, &lastSeparator) != pathDepth || lastSeparator < pathLength)
            continue;
        if (pathLength && (name[pathLength] != '/' || I_strnicmp(name, path, pathLength)))
            continue;
        int nameLen = (int)strlen(name);
        bool isFolder = nameLen && name[nameLen - 1] == '/';
        // A folder is found by its own entry with a closing slash, not from the paths of files
        // inside it.
        if (wantFolders ? !isFolder : !FS_HasExtension(name, extension))
            continue;
        const char *rest = name + pathLength + (pathLength ? 1 : 0);
        I_strncpyz(trimmed, rest, sizeof(trimmed));
        if (wantFolders)
        {
            int len = (int)strlen(trimmed);
            if (len)
                trimmed[len - 1] = 0;
        }
        if (trimmed[0])
            FS_AppendUniqueName(list, trimmed);
    }
}
} // namespace

// The caller owns the returned table and frees it with Sys_FreeFileList. A failure or an empty
// result gives null with *count at 0.
const char **FS_ListFilteredFiles(SearchPath *searchList, const char *path, const char *extension,
                                  const char *filter, bool allowLooseFiles, int *count)
{
    *count = 0;
    if (!path)
        return nullptr;
    if (!extension)
        extension = "";
    char cleanPath[FS_MAX_OSPATH];
    if (!FS_CleanRelativePath(path, cleanPath))
        return nullptr;
    bool wantFolders = !strcmp(extension, "/");
    int pathLength = (int)strlen(cleanPath);
    if (pathLength && FS_IsSeparator(cleanPath[pathLength - 1]))
        --pathLength;
    // Counts levels to match FS_MemberDepth of the folder's contents: the root is 0, maps is 1,
    // maps/mp and maps/mp/ are both 2.
    int pathDepth = cleanPath[0] ? 1 : 0;
    for (const char *s = cleanPath; *s; ++s)
    {
        if (FS_IsSeparator(*s))
            ++pathDepth;
    }
    if (pathLength < (int)strlen(cleanPath))
        --pathDepth;   // a trailing separator adds no level

    FileList list;
    list.hunk = Hunk_UserCreate(FS_LIST_HUNK_SIZE, "FS_ListFilteredFiles", false, 0);
    // The hunk's own pointer stands in the word before the names.
    const char **block = (const char **)Hunk_UserAlloc(list.hunk, (FS_LIST_CAPACITY + 1) * (int)sizeof(char *), 4);
    block[0] = (const char *)list.hunk;
    list.names = block + 1;
    list.count = 0;

    // With fs_numPure at 3 and allowLooseFiles false this is false, and disk folders are skipped.
    bool looseAllowed = allowLooseFiles || !((fs_restrict && fs_restrict->current.enabled) || fs_numPure);
    char folderPath[FS_MAX_OSPATH];
    for (SearchPath *sp = searchList; sp; sp = sp->next)
    {
        if (!FS_UseSearchPath(sp))
            continue;
        if (sp->zqd)
        {
            // Localized archives are listed even when the pure list does not hold them.
            if (sp->isLocalized || FS_IsZqdOnPureList(sp->zqd))
                FS_ListArchive(&list, sp->zqd, cleanPath, pathLength, pathDepth, extension, wantFolders, filter);
            continue;
        }
        if (!sp->searchFolder || !looseAllowed)
            continue;
        FS_BuildOSPath(sp->searchFolder->path, sp->searchFolder->folder, cleanPath, folderPath, true);
        int len = (int)strlen(folderPath);
        if (!len)
            continue;
        if (folderPath[len - 1] == '\\')
            folderPath[len - 1] = 0;
        int found = 0;
        const char **names = Sys_ListFiles(folderPath, extension, filter, &found, wantFolders);
        for (int i = 0; i < found; ++i)
            FS_AppendUniqueName(&list, names[i]);
        // The names were copied into the list's own hunk, so this location's table can go.
        Sys_FreeFileList(names);
    }

    if (!list.count)
    {
        Hunk_UserDestroy(list.hunk);
        return nullptr;
    }
    // The count is at most FS_MAX_LISTED_FILES, so the null lands at worst in the spare slot.
    list.names[list.count] = nullptr;
    *count = list.count;
    return list.names;
}

// Packs the names one after another, each with its null, and returns how many fitted, not how many
// were found. The buffer needs at least one byte, as it is cleared before a size is checked.
int FS_GetFileList(const char *path, const char *extension, bool allowLooseFiles, char *buffer, int bufferSize)
{
    buffer[0] = 0;
    if (path && !strcmp(path, "$modlist"))
        return FS_ListModFolders(buffer, bufferSize);
    int count = 0;
    const char **names = FS_ListFilteredFiles(searchPathHead, path, extension, nullptr, allowLooseFiles, &count);
    int used = 0;
    int copied = 0;
    for (int i = 0; i < count; ++i)
    {
        int len = (int)strlen(names[i]);
        // With bufferSize 16, two names of six letters fit (6 + 0 + 2 = 8, then 6 + 7 + 2 = 15); a
        // third of one letter gives 1 + 14 + 2 = 17 and ends the list.
        if (len + used + 2 >= bufferSize)
            break;
        memcpy(buffer + used, names[i], (size_t)len + 1);
        used += len + 1;
        ++copied;
    }
    Sys_FreeFileList(names);
    return copied;
}

// Returns the number of pairs, not of strings. A mod without a description file still gets an
// empty second string, so a reader can step two strings at a time.
int FS_ListModFolders(char *buffer, int bufferSize)
{
    buffer[0] = 0;
    char modsPath[FS_MAX_OSPATH];
    FS_BuildOSPath(fs_localAppData ? fs_localAppData->current.string : "", "mods", "", modsPath, true);
    int len = (int)strlen(modsPath);
    if (!len)
        return 0;
    if (modsPath[len - 1] == '\\')
        modsPath[len - 1] = 0;
    int folderCount = 0;
    const char **folders = Sys_ListFiles(modsPath, "/", nullptr, &folderCount, true);
    int used = 0;
    int entries = 0;
    for (int i = 0; i < folderCount; ++i)
    {
        const char *name = folders[i];
        // Folder names from the disk build paths: plain names only.
        if (!FS_IsSafeFolderName(name))
            continue;
        char description[FS_MOD_DESCRIPTION_SIZE + 1];
        description[0] = 0;
        FileHandle f = 0;
        int length = FS_SV_FOpenFileRead(va("mods/%s/description.txt", name), &f);
        if (f)
        {
            if (length > 0)
            {
                int got = FS_Read(description, length < FS_MOD_DESCRIPTION_SIZE ? length : FS_MOD_DESCRIPTION_SIZE, f);
                // A failed read leaves the text empty; a full one puts the null at index 48, the
                // last byte.
                description[got > 0 ? got : 0] = 0;
            }
            FS_FCloseFile(f);
        }
        int nameLen = (int)strlen(name);
        int descriptionLen = (int)strlen(description);
        // A pair goes in whole or not at all. Name test with a ten-letter description comes to 4 +
        // 1 + 10 + 1 + 0 + 2 = 18, so an empty buffer must have at least 19 bytes.
        if (nameLen + 1 + descriptionLen + 1 + used + 2 >= bufferSize)
            break;
        memcpy(buffer + used, name, (size_t)nameLen + 1);
        used += nameLen + 1;
        memcpy(buffer + used, description, (size_t)descriptionLen + 1);
        used += descriptionLen + 1;
        ++entries;
    }
    Sys_FreeFileList(folders);
    return entries;
}

// Runs FS_ListFilteredFiles over a filtered copy of the search path, so the real chain stays
// untouched.
const char **FS_ListFilteredFilesInLocation(int *count)
{
    HunkUser *hunk = Hunk_UserCreate(FS_LIST_HUNK_SIZE, "FS_ListFilteredFilesInLocation", false, 0);
    SearchPath *head = nullptr;
    SearchPath **tail = &head;
    for (SearchPath *sp = searchPathHead; sp; sp = sp->next)
    {
        const char *folder = sp->zqd ? sp->zqd->folderName : sp->searchFolder ? sp->searchFolder->folder : "";
        // These are prefixes: main_shared passes too. A location is skipped when none of the three
        // matches.
        if (I_strnicmp(folder, "main", 4) && I_strnicmp(folder, "dev", 3) && I_strnicmp(folder, "raw", 3))
            continue;
        SearchPath *copy = (SearchPath *)Hunk_UserAlloc(hunk, sizeof(SearchPath), 4);
        *copy = *sp;
        // The struct copy brought the real chain's link along; left in the last copy, it would
        // lead the walk back into locations filtered out here.
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    const char **list = FS_ListFilteredFiles(head, "physic", "", nullptr, false, count);
    // Frees the copied nodes; the returned names lie in a hunk of their own.
    Hunk_UserDestroy(hunk);
    return list;
}

// Moves the pointers in place. Names that compare equal keep their order, since only a strictly
// greater one is shifted.
void FS_SortNameList(const char **names, int count)
{
    // Insertion sort: listings are short and mostly ordered already.
    for (int i = 1; i < count; ++i)
    {
        const char *name = names[i];
        int j = i;
        while (j > 0 && FS_ComparePathsNoCase(names[j - 1], name) > 0)
        {
            names[j] = names[j - 1];
            --j;
        }
        names[j] = name;
    }
}
