// The archive reader: minizip over a buffered Win32 file of our own, so that
// an archive holds no C-runtime stream (a folder may hold 1024 archives, more
// than the runtime's stream table) and directory walks cost no system call
// per field; and the two operations the file system adds to the reader.
#include <windows.h>

#include "core/files.h"
#include "core/fs_zipreader.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <string.h>

#include "core/universal/com_memory.h"

namespace
{
constexpr int ZIP_STREAM_BUFFER = 4096;
// A central directory kept in memory is at most this large; a larger one is
// read through the buffer as any other part of the file.
constexpr uint64_t ZIP_DIRECTORY_CACHE_LIMIT = 16u << 20;

struct ZipStream
{
    HANDLE file;
    uint64_t size;
    uint64_t pos;          // the reader's position
    uint64_t bufferStart;  // file offset of buffer[0]
    int bufferLength;
    int error;
    // The file from the central directory to its end, read once (null when
    // not kept): opening a member then reads only its local header.
    unsigned char *directory;
    uint64_t directoryStart;
    uint32_t directoryLength;
    unsigned char buffer[ZIP_STREAM_BUFFER];
};

// The stream the last FS_ZipOpen of this thread opened.
thread_local ZipStream *zipLastOpened;

bool ZipStream_ReadAt(ZipStream *stream, uint64_t offset, void *out, DWORD size, DWORD *got)
{
    LARGE_INTEGER to;
    to.QuadPart = (LONGLONG)offset;
    *got = 0;
    if (!SetFilePointerEx(stream->file, to, nullptr, FILE_BEGIN) || !ReadFile(stream->file, out, size, got, nullptr))
    {
        stream->error = 1;
        return false;
    }
    return true;
}

voidpf ZCALLBACK ZipStream_Open(voidpf, const void *filename, int mode)
{
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    HANDLE file = CreateFileA((const char *)filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
    {
        CloseHandle(file);
        return nullptr;
    }
    ZipStream *stream = (ZipStream *)Z_Malloc(sizeof(ZipStream));
    stream->file = file;
    stream->size = (uint64_t)size.QuadPart;
    zipLastOpened = stream;
    return stream;
}

uLong ZCALLBACK ZipStream_Read(voidpf, voidpf opaqueStream, void *buf, uLong size)
{
    ZipStream *stream = (ZipStream *)opaqueStream;
    unsigned char *out = (unsigned char *)buf;
    uLong done = 0;
    while (done < size)
    {
        uint64_t pos = stream->pos;
        if (stream->directory && pos >= stream->directoryStart &&
            pos < stream->directoryStart + stream->directoryLength)
        {
            uLong offset = (uLong)(pos - stream->directoryStart);
            uLong take = (uLong)stream->directoryLength - offset;
            if (take > size - done)
                take = size - done;
            memcpy(out + done, stream->directory + offset, take);
            done += take;
            stream->pos += take;
            continue;
        }
        if (pos >= stream->bufferStart && pos < stream->bufferStart + (uint64_t)stream->bufferLength)
        {
            uLong offset = (uLong)(pos - stream->bufferStart);
            uLong take = (uLong)stream->bufferLength - offset;
            if (take > size - done)
                take = size - done;
            memcpy(out + done, stream->buffer + offset, take);
            done += take;
            stream->pos += take;
            continue;
        }
        if (pos >= stream->size)
            break;
        DWORD got = 0;
        if (size - done >= (uLong)ZIP_STREAM_BUFFER)
        {
            // Large reads (member data) go straight to the caller.
            if (!ZipStream_ReadAt(stream, pos, out + done, (DWORD)(size - done), &got) || !got)
                break;
            done += got;
            stream->pos += got;
            continue;
        }
        stream->bufferStart = pos;
        stream->bufferLength = 0;
        if (!ZipStream_ReadAt(stream, pos, stream->buffer, ZIP_STREAM_BUFFER, &got) || !got)
            break;
        stream->bufferLength = (int)got;
    }
    return done;
}

uLong ZCALLBACK ZipStream_Write(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK ZipStream_Tell(voidpf, voidpf opaqueStream)
{
    return ((ZipStream *)opaqueStream)->pos;
}

long ZCALLBACK ZipStream_Seek(voidpf, voidpf opaqueStream, ZPOS64_T offset, int origin)
{
    ZipStream *stream = (ZipStream *)opaqueStream;
    uint64_t base;
    switch (origin)
    {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = stream->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = stream->size;
        break;
    default:
        return -1;
    }
    stream->pos = base + offset;
    return 0;
}

int ZCALLBACK ZipStream_Close(voidpf, voidpf opaqueStream)
{
    ZipStream *stream = (ZipStream *)opaqueStream;
    CloseHandle(stream->file);
    if (stream->directory)
        Z_Free(stream->directory);
    Z_Free(stream);
    return 0;
}

int ZCALLBACK ZipStream_Error(voidpf, voidpf opaqueStream)
{
    return ((ZipStream *)opaqueStream)->error;
}

zlib_filefunc64_def zipStreamFunctions = {
    ZipStream_Open, ZipStream_Read, ZipStream_Write, ZipStream_Tell,
    ZipStream_Seek, ZipStream_Close, ZipStream_Error, nullptr,
};
} // namespace

void *FS_ZipOpen(const char *osPath)
{
    return unzOpen2_64(osPath, &zipStreamFunctions);
}

void *FS_ZipOpenKeepingDirectory(const char *osPath)
{
    zipLastOpened = nullptr;
    unzFile zip = FS_ZipOpen(osPath);
    ZipStream *stream = zipLastOpened;
    zipLastOpened = nullptr;
    if (!zip || !stream)
        return zip;
    // The first directory record's position is where the directory starts
    // (the reader has checked it lies within the file); the rest of the
    // file, the directory's end record and comment, is small.
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return zip;
    uint64_t start = (uint64_t)unzGetOffset64(zip);
    if (start >= stream->size || stream->size - start > ZIP_DIRECTORY_CACHE_LIMIT)
        return zip;
    uint32_t length = (uint32_t)(stream->size - start);
    unsigned char *directory = (unsigned char *)Z_Malloc((int)length);
    DWORD got = 0;
    if (!ZipStream_ReadAt(stream, start, directory, length, &got) || got != length)
    {
        // Read through the buffer as before; the reader sees the error.
        Z_Free(directory);
        return zip;
    }
    stream->directory = directory;
    stream->directoryStart = start;
    stream->directoryLength = length;
    return zip;
}

void *FS_ZipReopen(const char *osPath, void *reader)
{
    if (!reader)
        return nullptr;
    unz_global_info shared;
    if (unzGetGlobalInfo(reader, &shared) != UNZ_OK)
        return nullptr;
    unzFile copy = FS_ZipOpen(osPath);
    if (!copy)
        return nullptr;
    // The name table belongs to the shared reader's archive; a file that no
    // longer has the same directory cannot serve it.
    unz_global_info info;
    if (unzGetGlobalInfo(copy, &info) != UNZ_OK || info.number_entry != shared.number_entry)
    {
        unzClose(copy);
        return nullptr;
    }
    return copy;
}

int FS_ZipGoToPosition(void *reader, int pos)
{
    if (!reader)
        return UNZ_PARAMERROR;
    return unzSetOffset(reader, (uLong)(unsigned)pos);
}
