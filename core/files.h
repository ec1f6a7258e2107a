// File system: relative names over the search path, handles, reading and
// writing. Handles are small integers; 0 means no file.
#pragma once

#include <stddef.h>

typedef int FileHandle;

void FS_InitFilesystem();
bool FS_Initialized();
void FS_Shutdown();          // closes all files and frees the search path
void FS_CloseAll();

// Writing in the per-user game folder.
FileHandle FS_FOpenFileWrite(const char *relativeName);
FileHandle FS_FOpenFileAppend(const char *relativeName);
int FS_Write(const void *buffer, int length, FileHandle f);
void FS_Flush(FileHandle f);
void FS_FCloseFile(FileHandle f);

// Reading through the search path; returns the length or -1, and the handle.
int FS_FOpenFileRead(const char *relativeName, FileHandle *f);
int FS_Read(void *buffer, int length, FileHandle f);

// Set when a file is read while a level plays; taking it clears it.
bool FS_TakeFileReadDuringPlayFlag();

// The folder that written files go to.
const char *FS_GetUserFolder();
