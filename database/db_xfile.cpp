// The fast-file reader: 256 KB reads into the two halves of one input buffer,
// made by a thread of the reader's own while the Database thread inflates the
// other half, inflate of the zone stream, the file head checks, the zone load
// sequence and the progress estimate.
#include "database/db_layout.h"

#include <windows.h>
#include <emmintrin.h>
#include <zlib.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "client/client.h"
#include "core/core.h"

namespace
{
// How a read ended: done (its result in the bytes and the error), or refused
// as it was issued, at the end of the file or for another reason.
enum XFileReadOutcome
{
    XFILE_READ_DONE,
    XFILE_READ_EOF_AT_ISSUE,
    XFILE_READ_REFUSED,
};

struct XFileRead
{
    uint64_t offset;
    char *dest;
    XFileReadOutcome outcome;
    DWORD error;
    DWORD bytes;
};

// The reader's own thread. Under the host here every wait for an overlapped
// read, and every look at an event, is a round trip to the host's server
// (a read of a file in its cache is done in the calling thread anyway), so
// the Database thread hands each read to this thread, which makes it as a
// plain positioned read, while the Database thread inflates the other half.
// The two meet through counters in memory under a slim lock: asking and
// taking a read that is done cost no call into the system, and a side waits
// (on the condition, a wait in user space) only when the other is not ready,
// so a read from the disk still sleeps. One read is asked for at a time.
struct XFileReadThread
{
    HANDLE thread;
    HANDLE stopEvent;               // set to end a wait for the read event
    SRWLOCK lock;
    CONDITION_VARIABLE changed;     // a read asked for, done, or the stop
    volatile LONG asked;            // reads asked for (by the Database thread)
    volatile LONG done;             // reads done (by the reader's thread)
    bool stop;
    bool ended;                     // it went after the file's last read
    XFileRead read;                 // the one asked for, then its result
};

struct XFileReader
{
    HANDLE file;
    uint64_t fileSize;
    char zoneName[MAX_ZONE_NAME];
    XZone *zone;
    int allocType;
    bool countsForProgress;
    int readsInFlight;
    bool endOfFile;                 // no further read can be issued
    bool readFailed;                // a read completed with an error
    bool threaded;                  // reads go through the reader's thread
    bool inFlightHere;              // the read in flight was made in this one
    XFileRead inlineRead;           // its result
    uint64_t nextOffset;
    DWORD lastBytes;                // bytes of the last completed read
    z_stream stream;
    bool streamOpen;
    char *inputStart;               // the 512 KB input buffer
    char *inputEnd;
    bool open;
    // Inflated bytes not yet handed out, and how the stream stopped after
    // them (Z_OK: it did not): a failure that counts once the reads reach
    // it, or only once they want a byte past it.
    alignas(16) char stage[DB_STAGE_SIZE];
    uint32_t stagePos;
    uint32_t stageEnd;
    int pendingResult;
    bool pendingOnPass;
};

XFileReader db_reader;
// Files up to this size are read without the reader's thread.
constexpr uint64_t DB_THREADED_FILE_SIZE = 4 * DB_INPUT_BUFFER_SIZE;
XFileReadThread db_readThread = {nullptr, nullptr, SRWLOCK_INIT, CONDITION_VARIABLE_INIT, 0, 0, false, false, {}};
const DbLoaderHooks *db_hooks;

// Progress estimate: written by the Database thread (blocks), by renderer
// threads (external bytes done), read by any thread.
volatile LONG db_blocksRead;
volatile LONG db_totalBlocks;
volatile LONG db_externalExpected;
volatile LONG db_externalDone;

const char DB_MAGIC[] = "ZQffu100";
const char DB_MAGIC_OLD[] = "ZQff0100";

[[noreturn]] void DB_RaiseError(const char *fmt, ...) VRN_PRINTF(1, 2);

void DB_RaiseError(const char *fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof(text), fmt, ap);
    va_end(ap);
    Com_Error(ERR_DROP, "%s", text);
    // A load cannot go on past its error, even where a drop is ignored.
    Sys_Error("%s", text);
}

// One read of 256 KB at its offset: a plain positioned read on a handle
// opened for plain reading; on one opened for overlapped reading (a caller's
// own) it is waited for by its result.
void DB_PerformRead(HANDLE file, XFileRead *read)
{
    OVERLAPPED overlapped;
    memset(&overlapped, 0, sizeof(overlapped));
    overlapped.Offset = (DWORD)read->offset;
    overlapped.OffsetHigh = (DWORD)(read->offset >> 32);
    read->error = 0;
    read->bytes = 0;
    if (!ReadFile(file, read->dest, DB_READ_BLOCK_SIZE, nullptr, &overlapped))
    {
        DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING)
        {
            read->outcome = error == ERROR_HANDLE_EOF ? XFILE_READ_EOF_AT_ISSUE : XFILE_READ_REFUSED;
            return;
        }
    }
    DWORD bytes = 0;
    read->error = GetOverlappedResult(file, &overlapped, &bytes, TRUE) ? 0 : GetLastError();
    read->bytes = bytes;
    read->outcome = XFILE_READ_DONE;
}

DWORD WINAPI DB_ReadThreadMain(void *)
{
    XFileReadThread &t = db_readThread;
    for (;;)
    {
        AcquireSRWLockExclusive(&t.lock);
        while (!t.stop && t.asked == t.done)
            SleepConditionVariableSRW(&t.changed, &t.lock, INFINITE, 0);
        bool stop = t.stop;
        ReleaseSRWLockExclusive(&t.lock);
        if (stop)
            return 0;
        // Reading pauses while the read event is clear; the stop ends the wait.
        if (!DB_WaitForZoneReadEventOrStop(t.stopEvent))
            return 0;
        DB_PerformRead(db_reader.file, &t.read);
        // A read that ends the file (short, refused or failed) is the last
        // the Database thread asks for: the thread goes at once, so that its
        // end, which costs the host's server a while, overlaps the walk of
        // the last bytes instead of holding up the file's close.
        const bool last = t.read.outcome != XFILE_READ_DONE || t.read.error || t.read.bytes < DB_READ_BLOCK_SIZE;
        AcquireSRWLockExclusive(&t.lock);
        __atomic_store_n(&t.done, t.done + 1, __ATOMIC_RELEASE);
        t.ended = last;
        ReleaseSRWLockExclusive(&t.lock);
        WakeConditionVariable(&t.changed);
        if (last)
            return 0;
    }
}

// Starts the reader's thread for this file; false (the reads are then made in
// the calling thread) when it cannot be started.
bool DB_StartReadThread()
{
    XFileReadThread &t = db_readThread;
    if (!t.stopEvent)
        t.stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!t.stopEvent)
        return false;
    ResetEvent(t.stopEvent);
    t.asked = 0;
    t.done = 0;
    t.stop = false;
    t.ended = false;
    t.thread = CreateThread(nullptr, 0, DB_ReadThreadMain, nullptr, 0, nullptr);
    return t.thread != nullptr;
}

// Tells the reader's thread to end once it has made the read it is making.
void DB_TellReadThreadToStop()
{
    XFileReadThread &t = db_readThread;
    AcquireSRWLockExclusive(&t.lock);
    t.stop = true;
    ReleaseSRWLockExclusive(&t.lock);
    WakeConditionVariable(&t.changed);
}

// Ends the reader's thread and waits until it has gone; a read it is making
// ends first, a wait for the read event at once.
void DB_StopReadThread()
{
    XFileReadThread &t = db_readThread;
    if (!t.thread)
        return;
    // A thread that went after the file's last read waits for nothing: it
    // is only waited for until it has gone.
    AcquireSRWLockExclusive(&t.lock);
    const bool ended = t.ended;
    ReleaseSRWLockExclusive(&t.lock);
    if (!ended)
    {
        DB_TellReadThreadToStop();
        SetEvent(t.stopEvent);
    }
    WaitForSingleObject(t.thread, INFINITE);
    CloseHandle(t.thread);
    t.thread = nullptr;
}

// Asks for the read of 256 KB at offset into dest, or makes it at once in
// this thread (here).
void DB_AskRead(uint64_t offset, char *dest, bool here)
{
    db_reader.inFlightHere = here;
    if (here)
    {
        DB_WaitForZoneReadEvent();
        db_reader.inlineRead.offset = offset;
        db_reader.inlineRead.dest = dest;
        DB_PerformRead(db_reader.file, &db_reader.inlineRead);
        return;
    }
    XFileReadThread &t = db_readThread;
    AcquireSRWLockExclusive(&t.lock);
    t.read.offset = offset;
    t.read.dest = dest;
    ++t.asked;
    ReleaseSRWLockExclusive(&t.lock);
    WakeConditionVariable(&t.changed);
}

// The read asked for, once it is done: taken without a wait when it is (a
// file in the system's cache), after a short spin, or after a real wait.
const XFileRead &DB_TakeRead()
{
    if (db_reader.inFlightHere)
        return db_reader.inlineRead;
    XFileReadThread &t = db_readThread;
    for (int spin = 0; spin < 1000; ++spin)
    {
        if (__atomic_load_n(&t.done, __ATOMIC_ACQUIRE) == t.asked)
            return t.read;
        _mm_pause();
    }
    AcquireSRWLockExclusive(&t.lock);
    while (t.done != t.asked)
        SleepConditionVariableSRW(&t.changed, &t.lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&t.lock);
    return t.read;
}

// Waits until the read in flight is done and takes its result: false when it
// was refused as it was issued (then it counts for no block read).
bool DB_WaitReadInFlight()
{
    --db_reader.readsInFlight;
    const XFileRead &read = DB_TakeRead();
    db_reader.lastBytes = 0;
    switch (read.outcome)
    {
    case XFILE_READ_DONE:
        if (read.error && read.error != ERROR_HANDLE_EOF)
            db_reader.readFailed = true;
        db_reader.lastBytes = read.error ? 0 : read.bytes;
        return true;
    case XFILE_READ_EOF_AT_ISSUE:
        db_reader.endOfFile = true;
        return false;
    case XFILE_READ_REFUSED:
        db_reader.readFailed = true;
        return false;
    }
    return false;
}

// Waits for the oldest read in flight and hands its bytes to inflate.
void DB_WaitXFileStage()
{
    if (DB_WaitReadInFlight())
        InterlockedIncrement(&db_blocksRead);
    if (db_reader.lastBytes < DB_READ_BLOCK_SIZE)
        db_reader.endOfFile = true;
    // No read can be asked for any more: the thread goes while the rest
    // inflates, so that the close finds it gone.
    if ((db_reader.endOfFile || db_reader.readFailed) && db_readThread.thread)
        DB_TellReadThreadToStop();
    db_reader.stream.avail_in += db_reader.lastBytes;
}

void DB_IssueRead()
{
    if (!DB_ReadXFileStage() && !db_reader.endOfFile)
    {
        DB_CloseXFile();
        DB_RaiseError("Read error of file '%s'", db_reader.zoneName);
    }
}

void *DB_InflateAlloc(void *opaque, unsigned items, unsigned size)
{
    return db_hooks && db_hooks->inflateAlloc ? db_hooks->inflateAlloc(opaque, items, size)
                                              : calloc(items, size);
}

void DB_InflateFree(void *, void *address)
{
    free(address);
}

void DB_StartProgress(const XFileSizes &sizes)
{
    LONG total = (LONG)((db_reader.fileSize + DB_READ_BLOCK_SIZE - 1) / DB_READ_BLOCK_SIZE);
    InterlockedExchange(&db_totalBlocks, total - db_blocksRead);
    InterlockedExchange(&db_blocksRead, 0);
    InterlockedExchange(&db_externalExpected, (LONG)sizes.externalSize - db_externalDone);
    InterlockedExchange(&db_externalDone, 0);
    CL_SetLoadProgressTotal(1);
}

void DB_AllocBlocks(const XFileSizes &sizes)
{
    if (db_hooks && db_hooks->allocZoneMemory)
        db_hooks->allocZoneMemory(sizes.blockSize, db_reader.zone);
    else
        DB_AllocZoneMemory(sizes.blockSize, db_reader.zoneName, db_reader.zone, db_reader.allocType);
}
} // namespace

// ---------------------------------------------------------------------------
// Hooks

void DB_SetLoaderHooks(const DbLoaderHooks *hooks)
{
    db_hooks = hooks;
}

const DbLoaderHooks *DB_GetLoaderHooks()
{
    return db_hooks;
}

// ---------------------------------------------------------------------------
// Reading

const char *DB_GetLoadingZoneName()
{
    return db_reader.zoneName;
}

void DB_ZoneCorrupt()
{
    DB_CloseXFile();
    DB_RaiseError("Fastfile for zone '%s' is corrupt or unreadable.", db_reader.zoneName);
}

// The read goes to the reader's thread (a read refused as it is issued, or
// one that fails, is a read error when its bytes are wanted, as a read that
// fails later is); the end of the file shows when the read is taken.
bool DB_ReadXFileStage()
{
    if (db_reader.endOfFile || db_reader.readFailed)
        return false;
    bool here = !db_reader.threaded;
    if (db_reader.threaded && !db_readThread.thread)
    {
        // The first read is wanted at once: it is made here while the thread
        // starts.
        if (!DB_StartReadThread())
            db_reader.threaded = false;
        here = true;
    }
    DB_AskRead(db_reader.nextOffset, db_reader.inputStart + db_reader.nextOffset % DB_INPUT_BUFFER_SIZE, here);
    db_reader.nextOffset += DB_READ_BLOCK_SIZE;
    ++db_reader.readsInFlight;
    return true;
}

namespace
{
[[noreturn]] void DB_InflateFailed(int result)
{
    DB_CloseXFile();
    DB_RaiseError("Fastfile for zone '%s' appears corrupt or unreadable (code %i.)", db_reader.zoneName,
                  result + 110);
}

// Inflates into dest, at most room bytes, and returns what it produced: at
// least need bytes, more when input at hand gives them. A zone fails where it
// would if every read were inflated on its own: inflate goes on decoding past
// a full output until it has a byte to write, so most errors count once the
// reads reach the bytes they came after; the end of the stream, and a match
// reaching before the stream's start (found only when its bytes are written),
// count once a read wants a byte past them. A failure that does not count yet
// waits for the reads that reach it. A file cut short after the last byte the
// walkers read loads: every byte they asked for was in it.
uint32_t DB_InflateInto(char *dest, uint32_t room, uint32_t need)
{
    z_stream &stream = db_reader.stream;
    if (db_reader.pendingResult == Z_STREAM_END)
        DB_ZoneCorrupt();
    if (db_reader.pendingResult != Z_OK)
        DB_InflateFailed(db_reader.pendingResult);
    stream.next_out = (Bytef *)dest;
    stream.avail_out = room;
    for (;;)
    {
        if (stream.avail_in)
        {
            // The input the inflate call reads next, on its way to the cache.
            if (stream.avail_in > DB_INFLATE_PREFETCH)
                __builtin_prefetch(stream.next_in + DB_INFLATE_PREFETCH);
            int result = inflate(&stream, Z_SYNC_FLUSH);
            uint32_t produced = room - stream.avail_out;
            if (result != Z_OK)
            {
                bool onPass = result == Z_STREAM_END ||
                              (result == Z_DATA_ERROR && stream.msg &&
                               !strcmp(stream.msg, "invalid distance too far back"));
                if (produced < need || (produced == need && !onPass))
                {
                    // The zone stream ended while the walkers still want bytes.
                    if (result == Z_STREAM_END)
                        DB_ZoneCorrupt();
                    DB_InflateFailed(result);
                }
                db_reader.pendingResult = result;
                db_reader.pendingOnPass = onPass;
                return produced;
            }
            if (db_reader.open && (char *)stream.next_in == db_reader.inputEnd)
                stream.next_in = (Bytef *)db_reader.inputStart;
            if (!stream.avail_out)
                return produced;
            if (stream.avail_in)
                continue;
        }
        uint32_t produced = room - stream.avail_out;
        if (produced >= need)
            return produced;
        // The file ended (or a read failed) while the walkers still want bytes.
        if (!db_reader.readsInFlight)
            DB_ZoneCorrupt();
        DB_WaitXFileStage();
        if (db_reader.readFailed)
        {
            DB_CloseXFile();
            DB_RaiseError("Read error of file '%s'", db_reader.zoneName);
        }
        if (db_reader.open)
            DB_IssueRead();
    }
}
} // namespace

// Reads shorter than the stage (record heads, the bytes of a text one at a
// time, small arrays) are served from bytes inflated ahead, so each costs a
// copy instead of an inflate call, and inflate decodes in its fast path,
// which needs room for a few hundred bytes of output; longer reads are
// inflated in place.
namespace
{
// Most reads are a record of a few words: copied in line, not by a call
// (the loop must stay a loop, not become one).
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void DB_CopyBytes(char *to, const char *from,
                                                                                 uint32_t size)
{
    if (size > 64)
    {
        memcpy(to, from, size);
        return;
    }
    for (; size >= 4; size -= 4, to += 4, from += 4)
        memcpy(to, from, 4);
    for (; size; --size)
        *to++ = *from++;
}
// The bytes of a text at from, up to and with its NUL, but at most take
// (at least 1) bytes: searched 16 bytes at a time. The stage is 16-aligned,
// so aligned loads never leave it; bytes before from or past take that a
// load sees are masked out.
uint32_t DB_TextRunLength(const char *from, uint32_t take)
{
    const char *base = (const char *)((uintptr_t)from & ~(uintptr_t)15);
    uint32_t skip = (uint32_t)(from - base);
    const __m128i zero = _mm_setzero_si128();
    uint32_t mask = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i *)base), zero));
    mask &= 0xFFFFu << skip;
    uint32_t seen = 16 - skip;          // bytes of from the loads have covered
    while (!mask)
    {
        if (seen >= take)
            return take;
        base += 16;
        mask = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i *)base), zero));
        seen += 16;
    }
    uint32_t length = (uint32_t)(base - from) + (uint32_t)__builtin_ctz(mask) + 1;
    return length < take ? length : take;
}
// The ends of up to want - *found more texts among the take (at least 1)
// bytes at from, found 16 bytes at a time as above: each end, counted from
// the run's start (from is at bytes into it), goes to ends[*found++]. Returns
// the bytes up to and with the last NUL taken when the run's last text ended
// here, else take.
uint32_t DB_TextRunEnds(const char *from, uint32_t take, uint32_t at, uint32_t want, uint32_t *ends,
                        uint32_t *found)
{
    const char *base = (const char *)((uintptr_t)from & ~(uintptr_t)15);
    uint32_t skip = (uint32_t)(from - base);
    const __m128i zero = _mm_setzero_si128();
    uint32_t mask = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i *)base), zero));
    mask &= 0xFFFFu << skip;
    uint32_t n = *found;
    for (;;)
    {
        for (; mask; mask &= mask - 1)
        {
            // Unsigned: base - from wraps, the sum does not (the bit is past skip).
            uint32_t offset = (uint32_t)(base - from) + (uint32_t)__builtin_ctz(mask);
            if (offset >= take)
            {
                *found = n;
                return take;
            }
            ends[n++] = at + offset + 1;
            if (n == want)
            {
                *found = n;
                return offset + 1;
            }
        }
        base += 16;
        if ((uint32_t)(base - from) >= take)
        {
            *found = n;
            return take;
        }
        mask = (uint32_t)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128((const __m128i *)base), zero));
    }
}
// The reads have reached the bytes an inflate error came after.
inline void DB_FailAtStageEnd()
{
    if (db_reader.stagePos == db_reader.stageEnd && db_reader.pendingResult != Z_OK && !db_reader.pendingOnPass)
        DB_InflateFailed(db_reader.pendingResult);
}

// Refills the empty stage for one byte and takes it: the byte that refills
// counts no failure yet.
inline char DB_RefillStageForByte()
{
    db_reader.stageEnd = DB_InflateInto(db_reader.stage, DB_STAGE_SIZE, 1);
    db_reader.stagePos = 1;
    return db_reader.stage[0];
}
} // namespace

void DB_ReadXFile(void *dest, uint32_t size)
{
    char *out = (char *)dest;
    uint32_t staged = db_reader.stageEnd - db_reader.stagePos;
    if (staged)
    {
        uint32_t take = staged < size ? staged : size;
        DB_CopyBytes(out, db_reader.stage + db_reader.stagePos, take);
        db_reader.stagePos += take;
        out += take;
        size -= take;
        DB_FailAtStageEnd();
    }
    if (!size)
        return;
    if (size >= DB_STAGE_SIZE)
    {
        DB_InflateInto(out, size, size);
        return;
    }
    db_reader.stageEnd = DB_InflateInto(db_reader.stage, DB_STAGE_SIZE, size);
    DB_CopyBytes(out, db_reader.stage, size);
    db_reader.stagePos = size;
}

uint32_t DB_ReadXFileText(char *dest, uint32_t room)
{
    // The bytes come as DB_ReadXFile gives them one at a time: a byte that
    // refills the stage counts no failure yet, every other byte counts one
    // whose bytes it was the last of. Whole runs of the stage are searched
    // and copied at once.
    uint32_t done = 0;
    while (done < room)
    {
        if (db_reader.stagePos == db_reader.stageEnd)
        {
            const char c = DB_RefillStageForByte();
            dest[done++] = c;
            if (!c)
                return done;
            continue;
        }
        uint32_t staged = db_reader.stageEnd - db_reader.stagePos;
        uint32_t take = staged < room - done ? staged : room - done;
        const char *from = db_reader.stage + db_reader.stagePos;
        uint32_t copied = DB_TextRunLength(from, take);
        DB_CopyBytes(dest + done, from, copied);
        char c = from[copied - 1];
        db_reader.stagePos += copied;
        done += copied;
        DB_FailAtStageEnd();
        if (!c)
            return done;
    }
    return done;
}

uint32_t DB_ReadXFileTexts(char *dest, uint32_t room, uint32_t count, uint32_t *ends)
{
    // Byte for byte the reads of DB_ReadXFileText one text after another:
    // the failure checks fall on the same bytes, the run is only searched
    // and copied a stage's run at a time instead of a text at a time.
    uint32_t done = 0;
    uint32_t found = 0;
    if (!count)
        return 0;
    while (done < room)
    {
        if (db_reader.stagePos == db_reader.stageEnd)
        {
            const char c = DB_RefillStageForByte();
            dest[done++] = c;
            if (!c)
            {
                ends[found++] = done;
                if (found == count)
                    return found;
            }
            continue;
        }
        uint32_t staged = db_reader.stageEnd - db_reader.stagePos;
        uint32_t take = staged < room - done ? staged : room - done;
        const char *from = db_reader.stage + db_reader.stagePos;
        uint32_t copied = DB_TextRunEnds(from, take, done, count, ends, &found);
        DB_CopyBytes(dest + done, from, copied);
        db_reader.stagePos += copied;
        done += copied;
        DB_FailAtStageEnd();
        if (found == count)
            return found;
    }
    return found;
}

void DB_CloseXFile()
{
    if (!db_reader.inputStart || !db_reader.open)
        return;
    db_reader.open = false;
    // A read the thread is making ends first; one it waits to make (the read
    // event clear) is not made. A read made in this thread is done already.
    DB_StopReadThread();
    db_reader.readsInFlight = 0;
    if (db_reader.streamOpen)
    {
        inflateEnd(&db_reader.stream);
        db_reader.streamOpen = false;
    }
    CloseHandle(db_reader.file);
    db_reader.file = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------
// Loading a zone

void DB_PrepareXFileReader(void *fileHandle, uint64_t fileSize, const char *zoneName, XZone *zone,
                           int allocType, bool countsForProgress)
{
    if (!db_reader.inputStart)
    {
        // Page-aligned, as unbuffered reads require.
        db_reader.inputStart = (char *)VirtualAlloc(nullptr, DB_INPUT_BUFFER_SIZE, MEM_RESERVE | MEM_COMMIT,
                                                    PAGE_READWRITE);
        if (!db_reader.inputStart)
            Sys_OutOfMemError();
        db_reader.inputEnd = db_reader.inputStart + DB_INPUT_BUFFER_SIZE;
    }
    db_reader.file = (HANDLE)fileHandle;
    db_reader.fileSize = fileSize;
    I_strncpyz(db_reader.zoneName, zoneName, sizeof(db_reader.zoneName));
    db_reader.zone = zone;
    db_reader.allocType = allocType;
    db_reader.countsForProgress = countsForProgress;
    // A thread a load left would read into the buffer this one uses.
    DB_StopReadThread();
    db_reader.readsInFlight = 0;
    db_reader.endOfFile = false;
    db_reader.readFailed = false;
    // A small file gains less from the overlap than the thread's start
    // costs: its reads are made in this thread (the size of a pipe is not
    // known).
    db_reader.threaded = fileSize == 0 || fileSize > DB_THREADED_FILE_SIZE;
    db_reader.inFlightHere = false;
    memset(&db_reader.inlineRead, 0, sizeof(db_reader.inlineRead));
    db_reader.nextOffset = 0;
    memset(&db_reader.stream, 0, sizeof(db_reader.stream));
    db_reader.stream.next_in = (Bytef *)db_reader.inputStart;
    db_reader.streamOpen = false;
    db_reader.open = true;
    db_reader.stagePos = 0;
    db_reader.stageEnd = 0;
    db_reader.pendingResult = Z_OK;
    db_reader.pendingOnPass = false;
}

void DB_LoadXFile()
{
    DB_IssueRead();
    if (!db_reader.readsInFlight)
    {
        DB_CloseXFile();
        DB_RaiseError("Fastfile for zone '%s' is empty.", db_reader.zoneName);
    }
    DB_WaitXFileStage();
    if (db_reader.readFailed)
    {
        DB_CloseXFile();
        DB_RaiseError("Read error of file '%s'", db_reader.zoneName);
    }
    if (!db_reader.stream.avail_in)
    {
        DB_CloseXFile();
        DB_RaiseError("Fastfile for zone '%s' is empty.", db_reader.zoneName);
    }
    DB_IssueRead();

    z_stream &stream = db_reader.stream;
    if (stream.avail_in < 12)
        DB_ZoneCorrupt();
    char magic[8];
    memcpy(magic, stream.next_in, 8);
    uint32_t version;
    memcpy(&version, stream.next_in + 8, 4);
    stream.next_in += 12;
    stream.avail_in -= 12;
    bool current = !memcmp(magic, DB_MAGIC, 8);
    if (!current && memcmp(magic, DB_MAGIC_OLD, 8))
        DB_ZoneCorrupt();
    if (version != DB_FILE_VERSION)
    {
        DB_CloseXFile();
        if (version > DB_FILE_VERSION)
            DB_RaiseError("Fastfile for zone '%s' is newer than client executable (version %d, expecting %d)",
                          db_reader.zoneName, (int)version, DB_FILE_VERSION);
        DB_RaiseError("Fastfile for zone '%s' is out of date (version %d, expecting %d)", db_reader.zoneName,
                      (int)version, DB_FILE_VERSION);
    }
    stream.zalloc = DB_InflateAlloc;
    stream.zfree = DB_InflateFree;
    if (inflateInit2(&stream, 15) != Z_OK)
    {
        DB_CloseXFile();
        DB_RaiseError("Fastfile for zone '%s' could not be loaded (%s)", db_reader.zoneName, "init failed");
    }
    db_reader.streamOpen = true;
    if (!current)
    {
        DB_CloseXFile();
        DB_RaiseError("Fastfile for zone '%s' could not be loaded (%s)", db_reader.zoneName, "file not supported");
    }

    XFileSizes sizes;
    DB_ReadXFile(&sizes, sizeof(sizes));
    if (db_reader.countsForProgress && db_reader.fileSize + sizes.externalSize >= 1048576)
        DB_StartProgress(sizes);
    Com_Printf(CON_CHANNEL_SYSTEM, "Loading fastfile '%s'\n", db_reader.zoneName);
    DB_AllocBlocks(sizes);
    DB_InitStreams(db_reader.zone->blocks);

    Load_XAssetListHeader();
    DB_DecrementBatchCount();
    DB_ReadDeferredStreams();
    DB_LoadDelayedImages();
    DB_SetZoneFinishedLoading();
    DB_CloseXFile();
    DB_ShutdownStreams();
}

// ---------------------------------------------------------------------------
// Progress

void DB_ResetZoneProgress()
{
    InterlockedExchange(&db_blocksRead, 0);
    InterlockedExchange(&db_totalBlocks, 0);
    InterlockedExchange(&db_externalExpected, 0);
    InterlockedExchange(&db_externalDone, 0);
}

void DB_AddExternalProgress(int bytes)
{
    InterlockedExchangeAdd(&db_externalDone, bytes);
}

float DB_GetLoadProgress()
{
    LONG total = db_totalBlocks;
    if (!total)
        return 0.0f;
    double expected = (double)db_externalExpected;
    double done = (double)db_externalDone;
    double blocks = (double)db_blocksRead;
    double numerator = fmin(done, expected) + fmin(blocks, (double)total) * DB_READ_BLOCK_SIZE;
    double denominator = expected + (double)total * DB_READ_BLOCK_SIZE;
    return denominator > 0.0 ? (float)(numerator / denominator) : 0.0f;
}
