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
    int writeFailed;   // a write to the file did not reach the disk whole
    char name[FS_MAX_OSPATH];
};

extern FileHandleSlot fsh[FS_MAX_FILE_HANDLES];
extern int mainThreadFileTouched;   // set by every main-thread read open
extern int looseFileMarker;         // a loose file was read: part of the pure checksums

// A free slot of the set, claimed for the caller (its file is non-null from
// here on), or 0. The open that took it fills it or gives it back with
// FS_FCloseFile.
FileHandle FS_HandleForFile(int handleSet);

// Tests only: the writes of the file system fail as on a full disk, from the
// given write on (1: the next one) until the fault is cleared. A short write
// puts half of its bytes in the file and reports none taken; a lost write is
// taken as a buffered write is, but never reaches the file, whose close then
// fails.
enum FsWriteFault
{
    FS_WRITE_FAULT_NONE,
    FS_WRITE_FAULT_SHORT,
    FS_WRITE_FAULT_LOST,
};
void FS_SetWriteFaultForTest(FsWriteFault fault, int fromWrite = 1);
