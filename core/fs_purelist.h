// The pure list: the server's archives that the client may read. Only the
// file system's own units and the tests include this header.
#pragma once

#include "core/fs_searchpath.h"

struct ServerZqdList;
struct ServerFastFileList;

extern int fs_numPure;
extern int fs_pureChecksums[FS_MAX_PURE_ZQDS];
extern const char *fs_pureNames[FS_MAX_PURE_ZQDS];

bool FS_IsZqdOnPureList(const SearchPathArchive *zqd);
// The same over given server lists (the two above use the client's).
int FS_CompareZqdList(const ServerZqdList *server, char *buffer, int bufferSize, bool downloadString);
int FS_CompareFastFileList(const ServerFastFileList *server, char *buffer, int bufferSize, bool downloadString);
