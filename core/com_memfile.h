// Memory files: a file image in memory, written and read sequentially and
// divided into numbered segments that a reader can jump to. Saved games are
// written into them. Each segment starts with its int32 length (those 4 bytes
// included) followed by its coded bytes: plain, zero-run coded, or one zlib
// stream.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <zlib.h>

// The staging buffer of the append operations; at most 32759 bytes wait in it.
#define MEMFILE_STAGING_SIZE 32760
#define MEMFILE_STAGING_LIMIT (MEMFILE_STAGING_SIZE - 1)

// How the bytes of every segment of a file are stored; chosen when the file
// is set up. Saved games use the zero-run coding.
enum MemFileCoding
{
    MEMFILE_PLAIN = 0,
    MEMFILE_DEFLATE = 1,  // one zlib stream per segment
    MEMFILE_ZERO_RUN = 2, // run-length coding of zero 8-byte words
};

struct MemoryFile
{
    uint8_t *buffer;     // the file image
    int bufferSize;      // writing: bytes available; reading: bytes of data
    int pos;             // writing: bytes used; reading: read position
    int stagedCount;     // bytes waiting in staging
    int segmentIndex;    // the open segment; -1 when none is open
    int segmentStart;    // offset of the open segment's length field
    int literalPending;  // zero-run reading: literal bytes left in the run
    int zerosPending;    // zero-run reading: zero bytes left in the run
    bool errorIsFatal;   // failures raise a drop error instead of only setting hasError
    bool hasError;       // set by the first failure; later operations do nothing
    bool compress;       // segments are zlib streams
    bool zeroRunCoding;  // segments use the zero-run coding
    bool isWriting;      // 1 for a file being written, 0 for one being read
    z_stream stream;     // deflate or inflate state of the open segment
    char staging[MEMFILE_STAGING_SIZE]; // append staging; MemFile_ReadString's text
};

static_assert(offsetof(MemoryFile, errorIsFatal) == 32, "MemoryFile layout");
static_assert(offsetof(MemoryFile, stream) == 40, "MemoryFile layout");
static_assert(offsetof(MemoryFile, staging) == 40 + sizeof(z_stream), "MemoryFile layout");

// Set-up. Both forget whatever the record held before. Writing opens
// segment 0 (pos 4: its length goes at offset 0 when it ends). Reading starts
// in segment 0 at offset 4; the reader never writes into the image.
void MemFile_InitForWriting(MemoryFile *file, void *buffer, int size, bool errorIsFatal, MemFileCoding coding);
void MemFile_InitForReading(MemoryFile *file, const void *buffer, int dataSize, bool errorIsFatal,
                            MemFileCoding coding);

// Segments. Starting a segment ends the open one. Ending a segment of a file
// being read only closes it (and its inflate state).
void MemFile_StartSegment(MemoryFile *file, int index);
void MemFile_EndSegment(MemoryFile *file);
void MemFile_MoveToSegment(MemoryFile *file, int index);

// Writing.
void MemFile_AppendBytes(MemoryFile *file, int count, const void *bytes);
void MemFile_AppendInt(MemoryFile *file, int32_t value);
void MemFile_WriteByte(MemoryFile *file, uint8_t value);
void MemFile_WriteCString(MemoryFile *file, const char *text);
void MemFile_FlushBuffer(MemoryFile *file);
void MemFile_WriteData(MemoryFile *file, int count, const void *bytes);

// Reading. A read that cannot be completed (corrupt or truncated image, or a
// read past the end of the current segment) is the failure "Trying to read
// corrupted file"; the destination is then zero filled, as it is for every
// read after a failure.
void MemFile_ReadData(MemoryFile *file, int count, void *destination);
int32_t MemFile_ReadInt(MemoryFile *file);
uint8_t MemFile_ReadByte(MemoryFile *file);
const char *MemFile_ReadString(MemoryFile *file);
