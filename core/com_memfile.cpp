// Memory files: segmented file images in memory with plain, zero-run or
// deflate coding of the segments.
#include "core/com_memfile.h"

#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"

namespace
{

const char *const kWriteFailure = "Trying to write corrupted file";
const char *const kReadFailure = "Trying to read corrupted file";
const char *const kEndSegmentFailure = "MemFile_EndSegment: Out of memory";

// Deflate parameters of written segments; any stream is read back with the
// full window.
const int kDeflateLevel = 1;
const int kDeflateWindowBits = 14;
const int kDeflateMemLevel = 1;
const int kInflateWindowBits = 15;

// Zero-run coding: the unit is an 8-byte word.
const int kWordSize = 8;
const int kMaxLiteralWords = 0x7F;
const int kMaxZeroWords = 0x7E;
const uint8_t kZeroRunBase = 0x80;
const uint8_t kTailMarker = 0xFF;

int32_t MemFile_GetInt32At(const uint8_t *at)
{
    return (int32_t)((uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24));
}

void MemFile_PutInt32At(uint8_t *at, int32_t value)
{
    const uint32_t bits = (uint32_t)value;
    at[0] = (uint8_t)bits;
    at[1] = (uint8_t)(bits >> 8);
    at[2] = (uint8_t)(bits >> 16);
    at[3] = (uint8_t)(bits >> 24);
}

// Ends the zlib state of the open segment, if any is live. zlib clears the
// state pointer when a stream ends or fails to start, which is what tells a
// live stream apart.
void MemFile_EndStream(MemoryFile *file)
{
    if (file->stream.state == Z_NULL)
        return;
    if (file->isWriting)
        deflateEnd(&file->stream);
    else
        inflateEnd(&file->stream);
    file->stream.state = Z_NULL;
}

// The first failure: the file stops working, its zlib state is released, and
// the failure is raised or reported.
void MemFile_Fail(MemoryFile *file, const char *text)
{
    file->hasError = true;
    file->stagedCount = 0;
    file->literalPending = 0;
    file->zerosPending = 0;
    MemFile_EndStream(file);
    if (file->errorIsFatal)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", text);
    Com_PrintError(CON_CHANNEL_FILES, "%s\n", text);
}

void MemFile_ResetRecord(MemoryFile *file, uint8_t *buffer, int size, bool errorIsFatal, MemFileCoding coding,
                         bool writing)
{
    file->buffer = buffer;
    file->bufferSize = size;
    file->pos = 4;
    file->stagedCount = 0;
    file->segmentIndex = 0;
    file->segmentStart = 0;
    file->literalPending = 0;
    file->zerosPending = 0;
    file->errorIsFatal = errorIsFatal;
    file->hasError = false;
    file->compress = coding == MEMFILE_DEFLATE;
    file->zeroRunCoding = coding == MEMFILE_ZERO_RUN;
    file->isWriting = writing;
    memset(&file->stream, 0, sizeof(file->stream));
}

// Copies coded output into the image; output that would pass the end of the
// buffer is the write failure and nothing of it is written.
bool MemFile_Emit(MemoryFile *file, const void *bytes, int count)
{
    if (count > file->bufferSize - file->pos)
    {
        MemFile_Fail(file, kWriteFailure);
        return false;
    }
    memcpy(file->buffer + file->pos, bytes, (size_t)count);
    file->pos += count;
    return true;
}

bool MemFile_EmitByte(MemoryFile *file, uint8_t value)
{
    return MemFile_Emit(file, &value, 1);
}

bool MemFile_EmitLiteralRun(MemoryFile *file, const uint8_t *words, int wordCount)
{
    if (1 + wordCount * kWordSize > file->bufferSize - file->pos)
    {
        MemFile_Fail(file, kWriteFailure);
        return false;
    }
    file->buffer[file->pos++] = (uint8_t)wordCount;
    memcpy(file->buffer + file->pos, words, (size_t)(wordCount * kWordSize));
    file->pos += wordCount * kWordSize;
    return true;
}

bool MemFile_IsZeroWord(const uint8_t *word)
{
    for (int i = 0; i < kWordSize; ++i)
    {
        if (word[i])
            return false;
    }
    return true;
}

// Codes one block on its own: its whole words as literal and zero runs, then
// the n mod 8 tail bytes.
void MemFile_ZeroRunCodeBlock(MemoryFile *file, const uint8_t *data, int count)
{
    const int wordCount = count / kWordSize;
    const uint8_t *literalStart = nullptr;
    int literalWords = 0;
    int zeroWords = 0;

    for (int w = 0; w < wordCount; ++w)
    {
        const uint8_t *word = data + w * kWordSize;
        if (MemFile_IsZeroWord(word))
        {
            if (literalWords)
            {
                if (!MemFile_EmitLiteralRun(file, literalStart, literalWords))
                    return;
                literalWords = 0;
            }
            if (++zeroWords == kMaxZeroWords)
            {
                if (!MemFile_EmitByte(file, (uint8_t)(kZeroRunBase + zeroWords)))
                    return;
                zeroWords = 0;
            }
        }
        else
        {
            if (zeroWords)
            {
                if (!MemFile_EmitByte(file, (uint8_t)(kZeroRunBase + zeroWords)))
                    return;
                zeroWords = 0;
            }
            if (!literalWords)
                literalStart = word;
            if (++literalWords == kMaxLiteralWords)
            {
                if (!MemFile_EmitLiteralRun(file, literalStart, literalWords))
                    return;
                literalWords = 0;
            }
        }
    }
    if (literalWords && !MemFile_EmitLiteralRun(file, literalStart, literalWords))
        return;
    if (zeroWords && !MemFile_EmitByte(file, (uint8_t)(kZeroRunBase + zeroWords)))
        return;

    const int tail = count % kWordSize;
    if (tail)
    {
        uint8_t coded[2 + kWordSize];
        coded[0] = kTailMarker;
        coded[1] = (uint8_t)tail;
        memcpy(coded + 2, data + wordCount * kWordSize, (size_t)tail);
        MemFile_Emit(file, coded, 2 + tail);
    }
}

// Feeds a block to the segment's deflate stream without flushing it; the
// stream's output runs on from pos in the rest of the buffer.
void MemFile_DeflateBlock(MemoryFile *file, const uint8_t *data, int count)
{
    if (file->stream.state == Z_NULL)
    {
        // No segment is open to take the bytes.
        MemFile_Fail(file, kWriteFailure);
        return;
    }
    file->stream.next_in = (Bytef *)data;
    file->stream.avail_in = (uInt)count;
    const int result = deflate(&file->stream, Z_NO_FLUSH);
    file->pos = (int)(file->stream.next_out - file->buffer);
    file->stream.next_in = Z_NULL;
    if (result == Z_STREAM_ERROR || file->stream.avail_in != 0)
    {
        file->stream.avail_in = 0;
        MemFile_Fail(file, kWriteFailure);
    }
}

void MemFile_CodeBlock(MemoryFile *file, const uint8_t *data, int count)
{
    if (count <= 0)
        return;
    if (file->zeroRunCoding)
        MemFile_ZeroRunCodeBlock(file, data, count);
    else if (file->compress)
        MemFile_DeflateBlock(file, data, count);
    else
        MemFile_Emit(file, data, count);
}

bool MemFile_StartDeflate(MemoryFile *file)
{
    memset(&file->stream, 0, sizeof(file->stream));
    file->stream.next_out = file->buffer + file->pos;
    file->stream.avail_out = (uInt)(file->bufferSize - file->pos);
    if (deflateInit2(&file->stream, kDeflateLevel, Z_DEFLATED, kDeflateWindowBits, kDeflateMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
    {
        file->stream.state = Z_NULL;
        MemFile_Fail(file, kWriteFailure);
        return false;
    }
    return true;
}

// Opens the segment at the given offset for reading: checks that its length
// lies within the data, and starts inflate over its coded bytes.
void MemFile_OpenReadSegment(MemoryFile *file, int offset)
{
    if (offset > file->bufferSize - 4)
    {
        MemFile_Fail(file, kReadFailure);
        return;
    }
    const int32_t length = MemFile_GetInt32At(file->buffer + offset);
    if (length < 4 || length > file->bufferSize - offset)
    {
        MemFile_Fail(file, kReadFailure);
        return;
    }
    file->segmentStart = offset;
    file->pos = offset + 4;
    if (!file->compress)
        return;

    memset(&file->stream, 0, sizeof(file->stream));
    file->stream.next_in = file->buffer + file->pos;
    file->stream.avail_in = (uInt)(length - 4);
    if (inflateInit2(&file->stream, kInflateWindowBits) != Z_OK)
    {
        file->stream.state = Z_NULL;
        MemFile_Fail(file, kReadFailure);
    }
}

// Inflates exactly count bytes of the open segment's stream.
bool MemFile_InflateData(MemoryFile *file, int count, uint8_t *destination)
{
    if (file->stream.state == Z_NULL)
        return false; // no segment open, or its stream already ended
    file->stream.next_out = destination;
    file->stream.avail_out = (uInt)count;
    const int result = inflate(&file->stream, Z_FINISH);
    file->pos = (int)(file->stream.next_in - file->buffer);
    const bool complete = file->stream.avail_out == 0;
    file->stream.next_out = Z_NULL;
    file->stream.avail_out = 0;
    if (result == Z_STREAM_END)
    {
        inflateEnd(&file->stream);
        file->stream.state = Z_NULL;
        return complete;
    }
    // Z_BUF_ERROR is the normal answer when the stream goes on past this read.
    return complete && (result == Z_OK || result == Z_BUF_ERROR);
}

// The end of the segment being read, from the length field at its start;
// -1 when that field is missing or does not fit the data. Plain and zero-run
// reads stop there, so that a read past a segment's data fails instead of
// handing out the next segment's length word as data.
int MemFile_ReadSegmentEnd(const MemoryFile *file)
{
    const int start = file->segmentStart;
    if (start < 0 || start > file->bufferSize - 4)
        return -1;
    const int32_t length = MemFile_GetInt32At(file->buffer + start);
    if (length < 4 || length > file->bufferSize - start)
        return -1;
    return start + length;
}

// Takes the zero-run coding's next control byte: a tail marker with its
// literal count, a run of zero words or a run of literal words. False when
// the byte or the marker's count lies at or beyond the segment's end.
inline bool MemFile_TakeControl(MemoryFile *file, int end)
{
    const uint8_t *const data = file->buffer;
    if (file->pos < 0 || file->pos >= end)
        return false;
    const uint8_t control = data[file->pos++];
    if (control == kTailMarker)
    {
        if (file->pos >= end)
            return false;
        file->literalPending = data[file->pos++];
    }
    else if (control & kZeroRunBase)
    {
        file->zerosPending = (control - kZeroRunBase) * kWordSize;
    }
    else
    {
        file->literalPending = control * kWordSize;
    }
    return true;
}

// Decodes count bytes of zero-run coding; runs may continue across reads.
// Nothing is taken from at or beyond the end of the segment.
bool MemFile_ZeroRunDecode(MemoryFile *file, int count, uint8_t *destination, int end)
{
    const uint8_t *const data = file->buffer;
    int done = 0;
    while (done < count)
    {
        if (file->literalPending > 0)
        {
            int take = count - done;
            if (take > file->literalPending)
                take = file->literalPending;
            const int left = end - file->pos;
            if (take > left)
                take = left;
            if (take <= 0)
                return false;
            memcpy(destination + done, data + file->pos, (size_t)take);
            file->pos += take;
            file->literalPending -= take;
            done += take;
        }
        else if (file->zerosPending > 0)
        {
            int take = count - done;
            if (take > file->zerosPending)
                take = file->zerosPending;
            memset(destination + done, 0, (size_t)take);
            file->zerosPending -= take;
            done += take;
        }
        else
        {
            if (!MemFile_TakeControl(file, end))
                return false;
        }
    }
    return true;
}

} // namespace

void MemFile_InitForWriting(MemoryFile *file, void *buffer, int size, bool errorIsFatal, MemFileCoding coding)
{
    MemFile_ResetRecord(file, (uint8_t *)buffer, size, errorIsFatal, coding, true);
    if (size < 4 || !buffer)
    {
        file->pos = 0;
        MemFile_Fail(file, kWriteFailure);
        return;
    }
    if (file->compress)
        MemFile_StartDeflate(file);
}

void MemFile_InitForReading(MemoryFile *file, const void *buffer, int dataSize, bool errorIsFatal,
                            MemFileCoding coding)
{
    MemFile_ResetRecord(file, (uint8_t *)buffer, dataSize, errorIsFatal, coding, false);
    if (!buffer)
        file->bufferSize = 0;
    // A compressed segment needs its length to bound the stream's input; the
    // other codings read segment 0 on from offset 4 as it stands.
    if (file->compress)
        MemFile_OpenReadSegment(file, 0);
}

void MemFile_StartSegment(MemoryFile *file, int index)
{
    if (file->hasError)
        return;
    if (file->segmentIndex != -1)
    {
        MemFile_EndSegment(file);
        if (file->hasError)
            return;
    }
    if (file->pos > file->bufferSize - 4)
    {
        MemFile_Fail(file, kWriteFailure);
        return;
    }
    file->segmentStart = file->pos;
    file->segmentIndex = index;
    file->pos += 4;
    if (file->compress)
        MemFile_StartDeflate(file);
}

void MemFile_EndSegment(MemoryFile *file)
{
    if (file->hasError || file->segmentIndex == -1)
        return;
    if (!file->isWriting)
    {
        // A reader only closes the segment; the image stays as it was read.
        MemFile_EndStream(file);
        file->segmentIndex = -1;
        return;
    }

    if (file->zeroRunCoding || !file->compress)
    {
        MemFile_FlushBuffer(file);
        if (file->hasError)
            return;
    }
    else
    {
        file->stream.next_in = (Bytef *)file->staging;
        file->stream.avail_in = (uInt)file->stagedCount;
        const int result = deflate(&file->stream, Z_FINISH);
        file->pos = (int)(file->stream.next_out - file->buffer);
        file->stagedCount = 0;
        if (result != Z_STREAM_END)
        {
            MemFile_Fail(file, kEndSegmentFailure);
            return;
        }
        MemFile_EndStream(file);
    }
    file->segmentIndex = -1;
    MemFile_PutInt32At(file->buffer + file->segmentStart, file->pos - file->segmentStart);
}

void MemFile_MoveToSegment(MemoryFile *file, int index)
{
    if (file->hasError)
        return;
    MemFile_EndStream(file);
    file->segmentIndex = index;
    file->literalPending = 0;
    file->zerosPending = 0;
    if (index < 0)
    {
        MemFile_Fail(file, kReadFailure);
        return;
    }

    int offset = 0;
    for (int i = 0; i < index; ++i)
    {
        if (offset > file->bufferSize - 4)
        {
            MemFile_Fail(file, kReadFailure);
            return;
        }
        const int32_t length = MemFile_GetInt32At(file->buffer + offset);
        if (length < 4 || length > file->bufferSize - offset)
        {
            MemFile_Fail(file, kReadFailure);
            return;
        }
        offset += length;
    }
    MemFile_OpenReadSegment(file, offset);
}

void MemFile_AppendBytes(MemoryFile *file, int count, const void *bytes)
{
    if (file->hasError || count <= 0)
        return;
    if (count > MEMFILE_STAGING_LIMIT - file->stagedCount)
    {
        MemFile_WriteData(file, count, bytes);
        return;
    }
    memcpy(file->staging + file->stagedCount, bytes, (size_t)count);
    file->stagedCount += count;
}

void MemFile_AppendInt(MemoryFile *file, int32_t value)
{
    if (file->hasError)
        return;
    if (file->stagedCount + 4 > MEMFILE_STAGING_LIMIT)
    {
        MemFile_FlushBuffer(file);
        if (file->hasError)
            return;
    }
    MemFile_PutInt32At((uint8_t *)file->staging + file->stagedCount, value);
    file->stagedCount += 4;
}

void MemFile_WriteByte(MemoryFile *file, uint8_t value)
{
    if (file->hasError)
        return;
    if (file->stagedCount + 1 > MEMFILE_STAGING_LIMIT)
    {
        MemFile_FlushBuffer(file);
        if (file->hasError)
            return;
    }
    file->staging[file->stagedCount++] = (char)value;
}

void MemFile_WriteCString(MemoryFile *file, const char *text)
{
    MemFile_AppendBytes(file, (int)strlen(text) + 1, text);
}

void MemFile_FlushBuffer(MemoryFile *file)
{
    if (file->hasError)
        return;
    const int count = file->stagedCount;
    file->stagedCount = 0;
    MemFile_CodeBlock(file, (const uint8_t *)file->staging, count);
}

void MemFile_WriteData(MemoryFile *file, int count, const void *bytes)
{
    if (file->hasError)
        return;
    MemFile_FlushBuffer(file);
    if (file->hasError)
        return;
    MemFile_CodeBlock(file, (const uint8_t *)bytes, count);
}

void MemFile_ReadData(MemoryFile *file, int count, void *destination)
{
    if (count == 0)
        return;
    if (count < 0)
    {
        if (!file->hasError)
            MemFile_Fail(file, kReadFailure);
        return;
    }
    uint8_t *const out = (uint8_t *)destination;
    if (file->hasError)
    {
        memset(out, 0, (size_t)count);
        return;
    }

    bool complete;
    if (file->compress)
    {
        complete = MemFile_InflateData(file, count, out);
    }
    else if (file->zeroRunCoding)
    {
        const int end = MemFile_ReadSegmentEnd(file);
        complete = end >= 0 && MemFile_ZeroRunDecode(file, count, out, end);
    }
    else
    {
        const int end = MemFile_ReadSegmentEnd(file);
        complete = end >= 0 && file->pos >= 0 && file->pos <= end && count <= end - file->pos;
        if (complete)
        {
            memcpy(out, file->buffer + file->pos, (size_t)count);
            file->pos += count;
        }
    }
    if (!complete)
    {
        // No partly filled record is handed on as if it had been read.
        memset(out, 0, (size_t)count);
        MemFile_Fail(file, kReadFailure);
    }
}

int32_t MemFile_ReadInt(MemoryFile *file)
{
    uint8_t bytes[4];
    MemFile_ReadData(file, 4, bytes);
    return MemFile_GetInt32At(bytes);
}

uint8_t MemFile_ReadByte(MemoryFile *file)
{
    uint8_t value;
    MemFile_ReadData(file, 1, &value);
    return value;
}

namespace
{
// The failure of a text read at its len-th byte, as reading that byte alone
// would have it: the byte zeroed, the failure, an empty text.
const char *MemFile_FailText(MemoryFile *file, int len)
{
    if (len < MEMFILE_STAGING_SIZE)
        file->staging[len] = 0;
    MemFile_Fail(file, kReadFailure);
    file->staging[0] = 0;
    return file->staging;
}

// A text of a plain or zero-run image, read a run at a time: the terminator
// is searched for in the image's own bytes, never past the segment's end or
// the staging's size. Position, runs and failures end as a read of one byte
// after another leaves them.
const char *MemFile_ReadTextInRuns(MemoryFile *file, int end)
{
    const uint8_t *const data = file->buffer;
    char *const text = file->staging;
    int len = 0;
    while (len < MEMFILE_STAGING_SIZE)
    {
        const bool literal = !file->zeroRunCoding || file->literalPending > 0;
        if (literal)
        {
            int take = MEMFILE_STAGING_SIZE - len;
            if (file->zeroRunCoding && take > file->literalPending)
                take = file->literalPending;
            if (file->pos < 0 || file->pos > end)
                return MemFile_FailText(file, len);
            if (take > end - file->pos)
                take = end - file->pos;
            if (take <= 0)
                return MemFile_FailText(file, len);
            const uint8_t *zero = (const uint8_t *)memchr(data + file->pos, 0, (size_t)take);
            const int used = zero ? (int)(zero - (data + file->pos)) + 1 : take;
            memcpy(text + len, data + file->pos, (size_t)used);
            file->pos += used;
            if (file->zeroRunCoding)
                file->literalPending -= used;
            if (zero)
                return text;
            len += used;
        }
        else if (file->zerosPending > 0)
        {
            text[len] = 0;
            file->zerosPending -= 1;
            return text;
        }
        else
        {
            if (!MemFile_TakeControl(file, end))
                return MemFile_FailText(file, len);
        }
    }
    text[0] = 0;
    MemFile_Fail(file, kReadFailure);
    return text;
}
} // namespace

const char *MemFile_ReadString(MemoryFile *file)
{
    if (!file->hasError && !file->compress)
    {
        const int end = MemFile_ReadSegmentEnd(file);
        if (end >= 0)
            return MemFile_ReadTextInRuns(file, end);
    }
    for (int len = 0; len < MEMFILE_STAGING_SIZE; ++len)
    {
        MemFile_ReadData(file, 1, file->staging + len);
        if (file->hasError)
        {
            file->staging[0] = 0;
            return file->staging;
        }
        if (!file->staging[len])
            return file->staging;
    }
    file->staging[0] = 0;
    MemFile_Fail(file, kReadFailure);
    return file->staging;
}
