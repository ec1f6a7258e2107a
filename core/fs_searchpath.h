// The file system's search path: its records and list, the archive checksum
// state and the file-system dvars. Only the file system's own units, the
// core units that walk the search path, the tests and the script runner include this header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/files.h"

// <windows.h> may have come after core/files.h (through the public header);
// the record keeps its own name here as well.
#ifdef SearchPath
#undef SearchPath
#endif

struct Dvar;

// ---------------------------------------------------------------------------
// Search path records

// One member of an archive, found through the archive's name hash.
struct ZqdFileEntry
{
    int pos;                // the member's central-directory position
    const char *name;       // lower-cased member name
    ZqdFileEntry *next;     // next entry of the same bucket
};

struct SearchFolder
{
    char path[FS_MAX_OSPATH];     // base path, such as "fs_basepath"
    char folder[FS_MAX_OSPATH];   // folder below it; "dir/language" when localized
};

// One allocation: the record followed by its bucket array.
struct SearchPathArchive
{
    char osPath[FS_MAX_OSPATH];
    char baseName[FS_MAX_OSPATH];     // file name without ".zqd"
    char folderName[FS_MAX_OSPATH];   // the folder argument it was found under
    void *reader;                     // shared archive reader, opened once
    int checksum;                     // CRC-32 of the member CRC list, seed 0
    int seededChecksum;               // the same seeded with checksumFeed
    volatile long readerInUse;        // claimed 0 -> 1 by a handle
    int memberCount;
    uint8_t isReferenced;
    int bucketCount;
    ZqdFileEntry **buckets;
    char *entryBlock;                 // every ZqdFileEntry, then every name
};

struct SearchPath
{
    SearchPath *next;
    SearchPathArchive *zqd;       // exactly one of zqd and searchFolder is set
    SearchFolder *searchFolder;
    int isLocalized;
    int isMainFolder;             // loose files here are restricted
    int isExempt;                 // "players": never restricted, no pure check
    int language;                 // 0..14 for a localized location
};

struct ReferencedZqd
{
    ReferencedZqd *next;
    int checksum;
    char baseName[FS_MAX_OSPATH];
    char folderName[FS_MAX_OSPATH];
};

// ---------------------------------------------------------------------------
// State

extern SearchPath *searchPathHead;
extern char currentGameFolder[FS_MAX_OSPATH];
extern int checksumFeed;
extern int fs_zqdMemberCount;             // members of all loaded archives
extern ReferencedZqd *fs_referencedZqds;  // in order of first reference

extern const Dvar *fs_debug;
extern const Dvar *fs_copyfiles;
extern const Dvar *fs_cdpath;
extern const Dvar *fs_basepath;
extern const Dvar *fs_basegame;
extern const Dvar *fs_gameDirVar;
extern const Dvar *fs_ignoreLocalized;
extern const Dvar *fs_homepath;
extern const Dvar *fs_personalDocuments;
extern const Dvar *fs_localAppData;
extern const Dvar *fs_restrict;
extern const Dvar *fs_usedevdir;

// ---------------------------------------------------------------------------
// Building the search path

void FS_Startup(const char *gameName);
void FS_RegisterSettings();
void FS_FileSysCheck();
void FS_AddZqdToReferencedList(SearchPathArchive *zqd);
void FS_AddSearchFolder(const char *path, const char *dir, int localized, int language);
void FS_AddSearchFolderWithLanguages(const char *dir, const char *path);
void FS_LoadZqdsInFolder(const char *path, const char *dir);
SearchPathArchive *FS_LoadZipFile(const char *osPath, const char *zipFileName);
void FS_FreeSearchPath(SearchPath *sp);
// Archive names in their sorting form, "localized_" written as ten blanks.
int FS_CompareZqdNames(const char *a, const char *b);
// The language of "localized_<language>_...": the letters after the prefix.
void FS_LanguageOfZqdName(const char *name, char *language, int size);
// True when the location takes part under the current language filter.
bool FS_UseSearchPath(const SearchPath *sp);
// A member name's hash before it is cut to an archive's bucket count (a
// power of two): FS_HashFileName is this masked with the count less one, so
// a walk over many archives hashes the name once.
int FS_FileNameHash(const char *name);

// ---------------------------------------------------------------------------
// The name table over every archive on the search path (fs_nameindex.cpp)

// The file system's folding of a name's characters: A-Z to lower case, '\\'
// and ':' to '/'.
struct FsPathFold
{
    unsigned char fold[256];
};
extern const FsPathFold fs_pathFold;

// The archives that hold one name, in search order.
struct FsNameHolders
{
    const void *record;   // the name's record in the table, null when no archive holds it
    int next;             // where FS_NextNameHolder is: -2 at the record's own holder
};

// The table's hash of a folded name followed by zeros up to the next
// multiple of four bytes past its end.
uint32_t FS_NameIndexHashOfFolded(const char *folded, int length);
// The holders of a folded name (padded as above, its hash given); builds the
// table first when the search path changed since it was built.
FsNameHolders FS_FindNameHolders(const char *folded, int length, uint32_t hash);
// Takes the first holder off the list: false when there is none.
bool FS_NextNameHolder(FsNameHolders *holders, const SearchPath **location, const ZqdFileEntry **entry);
// The entry of the name in one location, or null when it does not hold it.
const ZqdFileEntry *FS_NameHolderEntry(FsNameHolders holders, const SearchPath *location);
// Every change of the search path's list calls this; the table is built
// again when next asked.
void FS_SearchPathChanged();
// Frees the table (the search path is going away).
void FS_ReleaseNameIndex();
