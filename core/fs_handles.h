// The file system's handle table: one slot per open file. Only the file
// system's own units and the tests include this header.
#pragma once

#include <stdint.h>

#include "core/fs_searchpath.h"

struct FileHandleSlot
{
    void *file;                   // FILE, or the archive reader of a member
    int isPrivateReader;          // the reader is this handle's own copy
    int flushOnWrite;
    int fileSize;                 // recorded by the readers that open by mode
    int memberPos;
    SearchPathArchive *archive;   // null for an OS file
    int streamed;
    char name[FS_MAX_OSPATH];
};

extern FileHandleSlot fsh[FS_MAX_FILE_HANDLES];
extern int mainThreadFileTouched;   // set by every main-thread read open
extern int looseFileMarker;         // a loose file was read: part of the pure checksums

// A free slot of the set, claimed for the caller (its file is non-null from
// here on), or 0. The open that took it fills it or gives it back with
// FS_FCloseFile.
FileHandle FS_HandleForFile(int handleSet);
