// File system: relative names looked up through one ordered search path of
// folders (loose files) and "zqd" zip archives; a fixed table of handles for
// reading and writing; listings, the file-system console commands and the
// archive checksum lists by which a client and a server agree on content.
//
// Relative names use '/' ('\\' and ':' read as '/'), compare without regard
// to case and may not contain ".." or "::". Handles are small integers; 0
// means no file. OS paths are built with '\\'.
#pragma once

#include <stddef.h>
#include <stdint.h>

// <windows.h> turns the name SearchPath into the Win32 function SearchPathA;
// the file system's record keeps its own name. Units that include
// <windows.h> include it before this header.
#ifdef SearchPath
#undef SearchPath
#endif

struct SearchPath;   // the search path's records are the file system's own

typedef int FileHandle;

enum
{
    FS_MAX_OSPATH = 256,            // OS paths and relative names: 255 characters
    FS_MAX_FOLDER_NAME = 64,        // a search folder's name: 63 characters
    FS_LANGUAGE_COUNT = 15,
    FS_MAX_ZQD_FILES = 1024,        // archives used from one folder
    FS_MAX_ZQD_BUCKETS = 2048,
    FS_MAX_FILE_HANDLES = 62,       // slots 0..61; slot 0 is never handed out
    FS_MAX_LISTED_FILES = 8191,
    FS_MAX_PURE_ZQDS = 1024,
    FS_LIST_TEXT_SIZE = 8192,
    FS_PRINTF_SIZE = 4096,
};

// Each kind of caller draws its handles from a range of its own.
enum FsHandleSet
{
    FS_HANDLE_SET_MAIN = 0,     // slots 1..49: the main thread
    FS_HANDLE_SET_STREAM = 1,   // slots 50..59: the sound Stream thread
    FS_HANDLE_SET_AUX = 2,      // slot 60: FS_FOpenFileReadAux
    FS_HANDLE_SET_APPEND = 3,   // slot 61: appends from other threads
    FS_HANDLE_SET_COUNT = 4,
};

// ---------------------------------------------------------------------------
// Set by the server spawn and the client connection while a mod folder is
// active: every archive may then be read whatever the pure list says.
extern uint8_t modFolderOverride;

// ---------------------------------------------------------------------------
// Search paths and archives

void FS_InitFilesystem();
bool FS_Initialized();
void FS_Restart(int checksumFeed);
void FS_CloseAll();
void FS_Shutdown();   // at quit: closes everything and forgets the search path
void FS_ClearReferencedZqds();
void FS_AddUserMapDirectory(const char *dir);
int FS_HashFileName(const char *name, int bucketCount);
int FS_ComparePathsNoCase(const char *a, const char *b);
// True when some localized location of the search path has the language.
bool FS_LanguageHasAssets(int language);

// The shell folder (created when missing) followed by "\\Norvane\\VrnAsh".
void FS_GetUserFolder(int shellFolderId, char *buffer /* FS_MAX_OSPATH */);
// The folder that FS_FOpenFileWrite writes to: "fs_homepath" and the current
// game folder.
const char *FS_GetUserFolder();

// ---------------------------------------------------------------------------
// Names

// Drops leading separators and '.' segments and merges runs of separators;
// false for a name with ".." or "::" or longer than 255 characters.
bool FS_CleanRelativePath(const char *name, char *out /* FS_MAX_OSPATH */);
bool FS_NamesMatch(const char *a, const char *b);
void FS_ForwardSlashes(char *text);
// Names that come from outside (archive files found on disk, map, mod and
// user-map folders, names sent by a server) are used only when each of their
// '/'-separated parts holds letters, digits, '_', '-' and single '.' only.
bool FS_IsSafeFileName(const char *name);      // one part, '.' allowed
bool FS_IsSafeFolderName(const char *name);    // parts without '.'
bool FS_IsSafeRelativeName(const char *name);  // parts, '.' allowed
// True for a name that would overwrite an archive or a program (".zqd",
// ".ff", ".exe", ".dll", without case): commands that write a file named by
// the user refuse such names.
bool FS_IsProtectedFileName(const char *name);
// "fs_game" must be empty or "mods/" followed by a safe folder name.
bool FS_IsValidModFolder(const char *gameFolder);

// ---------------------------------------------------------------------------
// Handles, reading and writing

int FS_FOpenFileReadForThread(const char *name, FileHandle *file, int handleSet);
int FS_FOpenFileRead(const char *name, FileHandle *file);
int FS_FOpenFileReadAux(const char *name, FileHandle *file);
int FS_Read(void *buffer, int length, FileHandle f);
int FS_Write(const void *buffer, int length, FileHandle f);
int FS_Printf(FileHandle f, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 2, 3)))
#endif
    ;
void FS_Flush(FileHandle f);
void FS_FCloseFile(FileHandle f);
// Closes a file opened for writing; false when a write to it or the close
// itself (the last buffered bytes) did not reach the disk.
bool FS_FCloseWrittenFile(FileHandle f);
int FS_GetHandleLength(FileHandle f);
// Reads a whole file into a terminated buffer that the caller gives back with
// FS_FreeFile; returns the length, or -1 with *buffer set to null. A null
// buffer asks for the length only.
int FS_ReadFile(const char *name, void **buffer);
void FS_FreeFile(void *buffer);
// Whole files: written beside their place ("<name>.tmp", opened by one
// writer at a time) and moved over the old file only once every byte is on
// the disk, so a failed write leaves the old file as it was. 1 when written,
// 0 (with a message) when not.
int FS_WriteFile(const char *name, const void *buffer, int length);
// As FS_WriteFile, in text mode: each line feed goes to the disk as CR LF.
int FS_WriteTextFile(const char *name, const char *text);
int FS_WriteFileToDir(const char *name, const char *folder, const char *basePath, const void *buffer, int length);
FileHandle FS_FOpenFileWrite(const char *name, bool useLocalAppData = false);
FileHandle FS_FOpenFileAppend(const char *name, bool useLocalAppData = false);
FileHandle FS_FOpenFileWriteForThread(const char *name);
FileHandle FS_FOpenFileWriteToDirForThread(const char *name, const char *folder, const char *basePath);
FileHandle FS_FOpenFileWriteToOSPath(const char *osPath, const char *name);
FileHandle FS_FOpenFileOverWrite(const char *name);
int FS_SV_FOpenFileRead(const char *name, FileHandle *file);
bool FS_AppDataFileExists(const char *name);
bool FS_SubtitleFileExists();
void FS_BuildOSPath(const char *base, const char *gameFolder, const char *name, char *out /* FS_MAX_OSPATH */,
                    bool quiet);
int FS_MakeFoldersForPath(const char *osPath);
// False when the source is missing or the copy did not reach the disk whole
// (the old copy, if any, then stays).
bool FS_CopyFile(const char *fromOSPath, const char *toOSPath);
// Moves a file of the per-user "players" folder over another in one step;
// false (both files as they were) when it cannot.
bool FS_Rename(const char *from, const char *to);
// Below "fs_localAppData"; the source stays when neither the rename nor the
// copy that stands in for it succeeds.
void FS_SV_Rename(const char *from, const char *to);
bool FS_Delete(const char *name);
bool FS_DeletePlayerFile(const char *name);
int FS_GetLooseFilePath(char *osPath /* FS_MAX_OSPATH */, const char *name);
// The loose file that FS_FOpenFileRead would open for the name, by the same
// search order and rules, with its size and last write time (100 ns units),
// without opening it; false when it would come from an archive, be refused
// or is not found. A true answer counts as a read of the file.
bool FS_FindLooseFileForRead(const char *name, char *osPath /* FS_MAX_OSPATH */, uint64_t *size,
                             uint64_t *writeTime);
// Set when a file was read on the main thread; taking it clears it.
bool FS_TakeFileReadDuringPlayFlag();

// ---------------------------------------------------------------------------
// Listings and commands

// File lists are arrays of names ended by a null pointer, allocated in a user
// hunk whose pointer stands in the word before the first name; they are given
// back with Sys_FreeFileList.
const char **FS_ListFilteredFiles(SearchPath *searchList, const char *path, const char *extension,
                                  const char *filter, bool allowLooseFiles, int *count);
int FS_GetFileList(const char *path, const char *extension, bool allowLooseFiles, char *buffer, int bufferSize);
int FS_ListModFolders(char *buffer, int bufferSize);
const char **FS_ListFilteredFilesInLocation(int *count);
void FS_SortNameList(const char **names, int count);
void FS_RegisterCommands();
void FS_RemoveCommands();
void FS_PrintSearchPath(bool skipOtherLanguages);

// Folder entries of the OS, one level. The extension "/" (or wantSubfolders)
// asks for subfolders; a filter matches "\\" + name, which is also the name
// returned.
const char **Sys_ListFiles(const char *folder, const char *extension, const char *filter, int *count,
                           bool wantSubfolders);
void Sys_FreeFileList(const char **list);
bool Sys_DirectoryHasContents(const char *folder);

// ---------------------------------------------------------------------------
// Loaded, referenced and pure archive lists; what the client lacks

void FS_LoadedZqdChecksumsAndNames(const char **checksums, const char **names);
const char *FS_LoadedZqdPureChecksums();
void FS_ReferencedZqdChecksumsAndNames(const char **checksums, const char **names);
const char *FS_ReferencedZqdPureChecksums();
int FS_SetPureList(const char *checksumText, const char *nameText);
void FS_ClearPureList();
int FS_ParseChecksumList(const char *checksumText, const char *nameText, int *checksums, const char **names);
// Releases each name of a checksum list, clears the array and the count.
void FS_FreeFileList(int *count, const char **names);
int FS_FindMissingDownloads(bool downloadString, char *buffer, int bufferSize);
int FS_CompareZqds(char *buffer, int bufferSize, bool downloadString);
int FS_CompareFastFiles(char *buffer, int bufferSize, bool downloadString);
bool FS_IsBaseZqd(const char *name);
bool FS_IsServerZqd(const char *name);
const char *FS_ShortMapName(const char *name);
int FS_CurrentLanguage();   // "loc_language", 0 outside 0..14
