// File system, first layer: a single folder (the working folder) serves as
// both the search path and the per-user game folder.
#include "core/files.h"

#include <stdio.h>
#include <string.h>

#include "core/com_print.h"

namespace
{
// Gives out small integer handles for C stdio streams kept in one fixed table. An open checks the
// name, finds a free slot and stores the stream there; reads, writes and flushes turn the handle
// back into its stream, and a close empties the slot for reuse. Slot 0 is never handed out, so 0
// means failure.
constexpr int MAX_FILE_HANDLES = 64;

struct FileHandleData
{
    FILE *file;
};

FileHandleData fsh[MAX_FILE_HANDLES];
bool fs_initialized;
bool fs_fileReadDuringPlay;

// Relative names may not climb out of the game folder.
bool FS_IsSafeRelativeName(const char *name)
{
    if (!name || !name[0] || name[0] == '/' || name[0] == '\\')
        return false;
    // Refuses ".." anywhere, so "maps/../x" fails and so does "a..b"; a ':' fails too, which keeps
    // out drive prefixes such as "c:x".
    if (strstr(name, "..") || strstr(name, "::") || strchr(name, ':'))
        return false;
    return true;
}

FileHandle FS_HandleForFile()
{
    for (int i = 1; i < MAX_FILE_HANDLES; ++i)
    {
        if (!fsh[i].file)
            return i;
    }
    return 0;
}

FileHandle FS_OpenWithMode(const char *relativeName, const char *mode)
{
    if (!FS_IsSafeRelativeName(relativeName))
    {
        Com_PrintWarning(CON_CHANNEL_FILES, "WARNING: refusing to open '%s'\n", relativeName ? relativeName : "");
        return 0;
    }
    FileHandle h = FS_HandleForFile();
    if (!h)
        return 0;
    // The slot is filled only after fopen succeeds, so a failed open leaves it free with nothing
    // to undo.
    FILE *fp = fopen(relativeName, mode);
    if (!fp)
        return 0;
    fsh[h].file = fp;
    return h;
}

FILE *FS_FileForHandle(FileHandle f)
{
    // Out-of-range handles and empty slots both come back as null, so callers need only one test.
    if (f <= 0 || f >= MAX_FILE_HANDLES)
        return nullptr;
    return fsh[f].file;
}
} // namespace

void FS_InitFilesystem()
{
    fs_initialized = true;
}

bool FS_Initialized()
{
    return fs_initialized;
}

void FS_CloseAll()
{
    for (int i = 1; i < MAX_FILE_HANDLES; ++i)
        FS_FCloseFile(i);
}

void FS_Shutdown()
{
    FS_CloseAll();
    fs_initialized = false;
}

FileHandle FS_FOpenFileWrite(const char *relativeName)
{
    return FS_OpenWithMode(relativeName, "wb");
}

FileHandle FS_FOpenFileAppend(const char *relativeName)
{
    return FS_OpenWithMode(relativeName, "ab");
}

int FS_Write(const void *buffer, int length, FileHandle f)
{
    FILE *fp = FS_FileForHandle(f);
    // A length of -1 cast to size_t would become a huge count.
    if (!fp || length <= 0)
        return 0;
    return (int)fwrite(buffer, 1, (size_t)length, fp);
}

void FS_Flush(FileHandle f)
{
    if (FILE *fp = FS_FileForHandle(f))
        fflush(fp);
}

void FS_FCloseFile(FileHandle f)
{
    if (FILE *fp = FS_FileForHandle(f))
    {
        fclose(fp);
        // Without this a second close would hand fclose a stream already closed.
        fsh[f].file = nullptr;
    }
}

int FS_FOpenFileRead(const char *relativeName, FileHandle *f)
{
    *f = FS_OpenWithMode(relativeName, "rb");
    FILE *fp = FS_FileForHandle(*f);
    if (!fp)
        return -1;
    // Measures by seeking to the end, then rewinds so the first read starts at byte 0.
    fseek(fp, 0, SEEK_END);
    long len = ftell(fp);
    fseek(fp, 0, SEEK_SET);
    return (int)len;
}

int FS_Read(void *buffer, int length, FileHandle f)
{
    FILE *fp = FS_FileForHandle(f);
    if (!fp || length <= 0)
        return 0;
    return (int)fread(buffer, 1, (size_t)length, fp);
}

const char *FS_GetUserFolder()
{
    return ".";
}

bool FS_TakeFileReadDuringPlayFlag()
{
    bool flag = fs_fileReadDuringPlay;
    fs_fileReadDuringPlay = false;
    return flag;
}
