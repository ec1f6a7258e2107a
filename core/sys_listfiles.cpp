// OS folder listings for the file system: one level of a folder's entries,
// gathered as pointers on the shared scratch stack and handed out as one
// array in a user hunk of their own.
#include <windows.h>

#include "core/files.h"

#include <string.h>

#include "core/com_error.h"
#include "core/com_string.h"
#include "core/universal/com_memory.h"

namespace
{
// Bytes reserved for one listing: 128 KB that the copied names and the final pointer array share.
constexpr int SYS_LIST_HUNK_SIZE = 0x20000;
constexpr int SYS_LIST_SCRATCH_SIZE = 0x8000;   // 8191 name pointers and the end

// Windows reports . and .. as entries of ordinary folders; without this test they would be listed
// as subfolders. The comparison keeps case, so a folder named "cvs" is still listed.
bool Sys_IsSkippedFolder(const char *name)
{
    return !strcmp(name, ".") || !strcmp(name, "..") || !strcmp(name, "CVS");
}

} // namespace

// The caller owns the returned array and gives it back through Sys_FreeFileList. Null with a count
// of 0 means that nothing matched or that the search could not start. A filter decides alone, over
// files and folders alike; without one, either folders or files are listed, never both.
const char **Sys_ListFiles(const char *folder, const char *extension, const char *filter, int *count,
                           bool wantSubfolders)
{
    *count = 0;
    if (!extension)
        extension = "";
    if (!strcmp(extension, "/"))
        wantSubfolders = true;

    char search[FS_MAX_OSPATH * 2];
    // With a filter the search must return every entry, because the filter and not the extension
    // decides below.
    if (!filter && extension[0] && strcmp(extension, "/") != 0)
        Com_sprintf(search, sizeof(search), "%s\\*.%s", folder, extension);
    else
        Com_sprintf(search, sizeof(search), "%s\\*", folder);

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(search, &data);
    if (find == INVALID_HANDLE_VALUE)
        return nullptr;

    HunkUser *hunk = Hunk_UserCreate(SYS_LIST_HUNK_SIZE, "Sys_ListFiles", false, 0);
    if (!hunk)
        Sys_OutOfMemErrorInternal("universal/com_memory", 391);

    // The names are gathered as pointers on the scratch stack; the stack's
    // position goes back when the array is built.
    int savedScratchPos = scratchPos;
    if (scratchPos + SYS_LIST_SCRATCH_SIZE > SCRATCH_STACK_SIZE)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Sys_ListFiles: scratch stack exhausted");
    const char **gathered = (const char **)(scratchStack + scratchPos);
    scratchPos += SYS_LIST_SCRATCH_SIZE;

    char wildcard[FS_MAX_OSPATH];
    Com_sprintf(wildcard, sizeof(wildcard), "*.%s", extension);
    int found = 0;
    do
    {
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // In a do-while loop, continue jumps to the condition, so FindNextFileA still moves on to
        // the next entry.
        if (isFolder && Sys_IsSkippedFolder(data.cFileName))
            continue;
        if (filter)
        {
            char path[MAX_PATH + 2];
            Com_sprintf(path, sizeof(path), "\\%s", data.cFileName);
            if (!Com_FilterPath(filter, path))
                continue;
            gathered[found++] = Hunk_UserCopyString(path, hunk);
        }
        else
        {
            if (wantSubfolders != isFolder)
                continue;
            // The name is matched again because the system also compares a pattern with short 8.3
            // names: a search for *.htm can return page.html.
            if (!isFolder && extension[0] && I_stricmpwild(wildcard, data.cFileName) != 0)
                continue;
            gathered[found++] = Hunk_UserCopyString(data.cFileName, hunk);
        }
    } while (found < FS_MAX_LISTED_FILES && FindNextFileA(find, &data));
    FindClose(find);

    const char **list = nullptr;
    // Three names take five pointers: hunk, a, b, c, null. The caller gets the address of a, so
    // the hunk is found at list[-1] and a walk ends at the null.
    if (found)
    {
        // The hunk's own pointer stands in front of the names.
        list = (const char **)Hunk_UserAlloc(hunk, (found + 2) * (int)sizeof(const char *), 4);
        list[0] = (const char *)hunk;
        memcpy(list + 1, gathered, (size_t)found * sizeof(const char *));
        list[found + 1] = nullptr;
        ++list;
    }
    scratchPos = savedScratchPos;
    if (!list)
    {
        // No list goes out through which the hunk could be freed later, so it is freed here.
        Hunk_UserDestroy(hunk);
        return nullptr;
    }
    *count = found;
    return list;
}

// Takes only an array from Sys_ListFiles: the hunk in front of it holds the names and the array
// itself, so both go at once.
void Sys_FreeFileList(const char **list)
{
    if (!list)
        return;
    Hunk_UserDestroy((HunkUser *)list[-1]);
}

// Stops at the first entry that counts. A folder that holds nothing but a CVS folder is reported
// as empty, and so is one that cannot be searched.
bool Sys_DirectoryHasContents(const char *folder)
{
    char search[FS_MAX_OSPATH * 2];
    Com_sprintf(search, sizeof(search), "%s\\*", folder);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(search, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool hasContents = false;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !Sys_IsSkippedFolder(data.cFileName))
        {
            hasContents = true;
            break;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return hasContents;
}
