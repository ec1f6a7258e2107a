// The fast-file reader: overlapped 256 KB reads into the two halves of one
// input buffer, inflate of the zone stream, the file head checks, the zone
// load sequence and the progress estimate.
#include "database/db_layout.h"

#include <windows.h>
#include <zlib.h>

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "client/client.h"
#include "core/core.h"

namespace
{
enum DbLongRead
{
    DB_LONG_READ_NONE,
    DB_LONG_READ_ASKED,
    DB_LONG_READ_TAKEN,
};

// How the zone stream stopped, at the inflated byte count where it did.
enum DbStreamEnd
{
    DB_END_NONE,
    DB_END_STREAM,          // the deflate stream's own end
    DB_END_INFLATE,         // inflate failed with endResult
    DB_END_INPUT,           // the file ended, no read left
    DB_END_READ,            // a read failed or could not be issued
};

struct XFileReader
{
    HANDLE file;
    uint64_t fileSize;
    char zoneName[MAX_ZONE_NAME];
    XZone *zone;
    int allocType;
    bool countsForProgress;
    bool open;
    // The reads and the inflate stream belong to whichever thread inflates:
    // the loading thread, or the inflater once it has been handed the zone.
    // A read's completion routine runs on the thread that issued it.
    int readsInFlight;
    bool endOfFile;                 // no further read can be issued
    bool readFailed;                // a read completed with an error
    bool issueFailed;               // a read could not be issued
    bool readAhead;                 // issue the next read once one has arrived
    OVERLAPPED overlapped;
    uint64_t nextOffset;
    volatile LONG completions;      // reads completed, counted by the completion routine
    DWORD lastBytes;                // bytes of the last completed read
    z_stream stream;
    bool streamOpen;
    char *inputStart;               // the 512 KB input buffer
    char *inputEnd;
    // Inflated bytes ahead of the walkers, in a ring that the inflater fills
    // a chunk at a time. The counts run over the whole stream (modulo 2^32,
    // a multiple of the ring's size).
    char *ring;
    std::atomic<uint32_t> written;      // inflated bytes handed out, by the inflater
    std::atomic<uint32_t> consumed;     // bytes the walkers have taken
    uint32_t readPos;                   // the walkers' own count
    uint32_t seen;                      // the written count the walkers last saw
    uint32_t published;                 // the count the inflater was last told
    // How the stream stopped: set before the written count reaches endAt.
    std::atomic<bool> ended;
    int endKind;
    int endResult;
    bool endOnPass;
    uint32_t endAt;
    // The inflater thread: whether this zone was handed to it, and whether
    // it still works on it.
    bool threaded;
    std::atomic<bool> inflaterBusy;
    std::atomic<bool> stop;
    std::atomic<bool> inflaterWaits;    // for room in the ring
    std::atomic<bool> inflaterReads;    // for a read
    // A long read handed to the inflater: its place, its first stream byte
    // and its size; the written count at which the inflater took it.
    std::atomic<int> longRead;
    char *longDest;
    uint32_t longStart;
    uint32_t longSize;
    uint32_t longFrom;
};

XFileReader db_reader;
const DbLoaderHooks *db_hooks;
uint64_t db_inflateAheadFrom = DB_READ_BLOCK_SIZE;
HANDLE db_inflaterWork;
HANDLE db_inflaterIdle;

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

[[noreturn]] void DB_ReadError()
{
    DB_CloseXFile();
    DB_RaiseError("Read error of file '%s'", db_reader.zoneName);
}

// ---- Waiting on a count another thread changes ----

// Waiting on an address where the system has it (a kernel wait, woken by
// the other side), a yield where it does not.
typedef BOOL(WINAPI *WaitOnAddressFn)(volatile VOID *, PVOID, SIZE_T, DWORD);
typedef VOID(WINAPI *WakeByAddressFn)(PVOID);
WaitOnAddressFn db_waitOnAddress;
WakeByAddressFn db_wakeByAddress;

void DB_FindAddressWaits()
{
    HMODULE module = GetModuleHandleA("kernelbase.dll");
    if (!module)
        return;
    db_waitOnAddress = (WaitOnAddressFn)(void *)GetProcAddress(module, "WaitOnAddress");
    db_wakeByAddress = (WakeByAddressFn)(void *)GetProcAddress(module, "WakeByAddressAll");
    if (!db_waitOnAddress || !db_wakeByAddress)
        db_waitOnAddress = nullptr;
}

// Waits while *count still holds value. While the other side works (it is
// about to change the count) this spins: a wait in the system costs a wake
// that may come a scheduler's tick later. Otherwise (it waits for the disk,
// or the walkers stand still) a short spin, then a wait of a millisecond at
// most, cut short by the other side's wake.
void DB_WaitWhile(std::atomic<uint32_t> *count, uint32_t value, bool otherSideWorks, int *spins)
{
    if (++*spins < (otherSideWorks ? 1 << 16 : 64))
    {
        for (int i = 0; i < 16; ++i)
            YieldProcessor();
        return;
    }
    if (db_waitOnAddress)
        db_waitOnAddress(count, &value, sizeof(value), 1);
    else
        Sleep(0);
}

void DB_Wake(std::atomic<uint32_t> *count)
{
    if (db_waitOnAddress)
        db_wakeByAddress(count);
}

// ---- Reads ----

void CALLBACK DB_ReadComplete(DWORD errorCode, DWORD bytes, LPOVERLAPPED)
{
    if (errorCode && errorCode != ERROR_HANDLE_EOF)
        db_reader.readFailed = true;
    db_reader.lastBytes = errorCode ? 0 : bytes;
    InterlockedIncrement(&db_reader.completions);
}

// Waits for the oldest read in flight and hands its bytes to inflate.
void DB_WaitXFileStage()
{
    LONG target = db_reader.completions;
    --db_reader.readsInFlight;
    while (db_reader.completions == target)
        SleepEx(INFINITE, TRUE);
    InterlockedIncrement(&db_blocksRead);
    if (db_reader.lastBytes < DB_READ_BLOCK_SIZE)
        db_reader.endOfFile = true;
    db_reader.stream.avail_in += db_reader.lastBytes;
}

// Waits for every read in flight; their bytes are not wanted.
void DB_DrainReads()
{
    while (db_reader.readsInFlight)
    {
        LONG target = db_reader.completions;
        --db_reader.readsInFlight;
        while (db_reader.completions == target)
            SleepEx(INFINITE, TRUE);
    }
}

void DB_IssueRead()
{
    if (!DB_ReadXFileStage() && !db_reader.endOfFile)
        DB_ReadError();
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

void DB_SetInflateAheadFrom(uint64_t fileBytes)
{
    db_inflateAheadFrom = fileBytes;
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

bool DB_ReadXFileStage()
{
    if (db_reader.endOfFile || db_reader.readFailed || db_reader.issueFailed)
        return false;
    DB_WaitForZoneReadEvent();
    db_reader.overlapped.Offset = (DWORD)db_reader.nextOffset;
    db_reader.overlapped.OffsetHigh = (DWORD)(db_reader.nextOffset >> 32);
    char *dest = db_reader.inputStart + db_reader.nextOffset % DB_INPUT_BUFFER_SIZE;
    if (!ReadFileEx(db_reader.file, dest, DB_READ_BLOCK_SIZE, &db_reader.overlapped, DB_ReadComplete))
    {
        if (GetLastError() == ERROR_HANDLE_EOF)
            db_reader.endOfFile = true;
        else
            db_reader.issueFailed = true;
        return false;
    }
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

// ---- The inflating side ----

// Records how the stream stopped, then hands out the bytes before it.
void DB_EndStream(int kind, int result, uint32_t at)
{
    db_reader.endKind = kind;
    db_reader.endResult = result;
    // inflate goes on decoding past a full output until it has a byte to
    // write, so most failures count once the reads reach the bytes they came
    // after; the end of the stream, and a match reaching before the stream's
    // start (found only when its bytes are written), count once a read
    // wants a byte past them.
    db_reader.endOnPass = kind != DB_END_INFLATE || (result == Z_DATA_ERROR && db_reader.stream.msg &&
                                                     !strcmp(db_reader.stream.msg, "invalid distance too far back"));
    db_reader.endAt = at;
    db_reader.ended.store(true, std::memory_order_release);
    db_reader.written.store(at, std::memory_order_release);
    DB_Wake(&db_reader.written);
}

// Inflates at most room bytes into out, the stream's bytes from the written
// count on, and hands out each inflate call's bytes at once. It stops at the
// end of the input at hand once it has given something, and waits for a
// read only when it has nothing. False once the stream has stopped (its end
// recorded) or the reader is being closed.
bool DB_InflateChunk(char *out, uint32_t room)
{
    z_stream &stream = db_reader.stream;
    const uint32_t start = db_reader.written.load(std::memory_order_relaxed);
    stream.next_out = (Bytef *)out;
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
                DB_EndStream(result == Z_STREAM_END ? DB_END_STREAM : DB_END_INFLATE, result, start + produced);
                return false;
            }
            if ((char *)stream.next_in == db_reader.inputEnd)
                stream.next_in = (Bytef *)db_reader.inputStart;
            if (produced)
            {
                db_reader.written.store(start + produced, std::memory_order_release);
                DB_Wake(&db_reader.written);
            }
            if (!stream.avail_out || (produced && !stream.avail_in))
                return true;
            if (stream.avail_in)
                continue;
        }
        uint32_t produced = room - stream.avail_out;
        if (!db_reader.readsInFlight && !DB_ReadXFileStage())
        {
            DB_EndStream(db_reader.issueFailed || db_reader.readFailed ? DB_END_READ : DB_END_INPUT, Z_OK,
                         start + produced);
            return false;
        }
        if (db_reader.stop.load(std::memory_order_relaxed))
            return false;
        db_reader.inflaterReads.store(true, std::memory_order_relaxed);
        DB_WaitXFileStage();
        db_reader.inflaterReads.store(false, std::memory_order_relaxed);
        if (db_reader.readFailed)
        {
            DB_EndStream(DB_END_READ, Z_OK, start + produced);
            return false;
        }
        if (db_reader.readAhead)
            DB_ReadXFileStage();
    }
}

// A long read the walkers hand to the inflater: it inflates the read's
// bytes from where it stands straight into their place; those it had put
// in the ring before, the walkers copy.
bool DB_TakeLongRead()
{
    uint32_t at = db_reader.written.load(std::memory_order_relaxed);
    if (db_reader.longRead.load(std::memory_order_acquire) != DB_LONG_READ_ASKED || at - db_reader.longStart >=
                                                                                        db_reader.longSize)
        return false;
    db_reader.longFrom = at;
    int asked = DB_LONG_READ_ASKED;
    if (!db_reader.longRead.compare_exchange_strong(asked, DB_LONG_READ_TAKEN, std::memory_order_acq_rel))
        return false;
    return true;
}

bool DB_InflateLongRead()
{
    for (;;)
    {
        uint32_t at = db_reader.written.load(std::memory_order_relaxed);
        uint32_t done = at - db_reader.longStart;
        if (done == db_reader.longSize)
            return true;
        if (db_reader.stop.load(std::memory_order_relaxed) ||
            !DB_InflateChunk(db_reader.longDest + done, db_reader.longSize - done))
            return false;
    }
}

// Inflates up to the next chunk boundary of the ring, once the walkers have
// left that room free (without the inflater they have taken every byte
// before they ask for more), or into the place of a long read they hand it.
bool DB_FillRingChunk()
{
    if (db_reader.threaded && DB_TakeLongRead())
        return DB_InflateLongRead();
    uint32_t at = db_reader.written.load(std::memory_order_relaxed);
    uint32_t room = DB_RING_CHUNK - at % DB_RING_CHUNK;
    for (int spins = 0; db_reader.threaded;)
    {
        uint32_t consumed = db_reader.consumed.load(std::memory_order_seq_cst);
        if (at + room - consumed <= DB_RING_SIZE)
            break;
        if (db_reader.stop.load(std::memory_order_relaxed))
            return false;
        if (DB_TakeLongRead())
            return DB_InflateLongRead();
        db_reader.inflaterWaits.store(true, std::memory_order_seq_cst);
        if (db_reader.consumed.load(std::memory_order_seq_cst) == consumed)
            DB_WaitWhile(&db_reader.consumed, consumed, true, &spins);
        db_reader.inflaterWaits.store(false, std::memory_order_relaxed);
    }
    return DB_InflateChunk(db_reader.ring + at % DB_RING_SIZE, room);
}

// The inflater thread: handed a zone after its head, it inflates the rest
// into the ring as the walkers make room, until the stream stops or the
// reader is closed. Nothing here raises: how the stream stopped is left for
// the walkers, which raise it where their reads reach it.
DWORD WINAPI DB_InflaterMain(void *)
{
    for (;;)
    {
        WaitForSingleObject(db_inflaterWork, INFINITE);
        if (!db_reader.readsInFlight)
            DB_ReadXFileStage();
        while (!db_reader.stop.load(std::memory_order_relaxed) && DB_FillRingChunk())
        {
        }
        DB_DrainReads();
        db_reader.inflaterBusy.store(false, std::memory_order_release);
        SetEvent(db_inflaterIdle);
    }
}

void DB_StartInflater()
{
    if (!db_inflaterWork)
    {
        DB_FindAddressWaits();
        db_inflaterWork = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        db_inflaterIdle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = db_inflaterWork && db_inflaterIdle
                            ? CreateThread(nullptr, 0, DB_InflaterMain, nullptr, 0, nullptr)
                            : nullptr;
        if (!thread)
            Sys_Error("Failed to create the zone inflater thread");
        CloseHandle(thread);
    }
    db_reader.readAhead = true;
    db_reader.threaded = true;
    db_reader.inflaterBusy.store(true, std::memory_order_relaxed);
    ResetEvent(db_inflaterIdle);
    SetEvent(db_inflaterWork);
}

} // namespace

void DB_StopInflater()
{
    if (!db_reader.threaded)
        return;
    db_reader.stop.store(true, std::memory_order_seq_cst);
    DB_Wake(&db_reader.consumed);
    WaitForSingleObject(db_inflaterIdle, INFINITE);
    db_reader.threaded = false;
}

namespace
{
// ---- The walkers' side ----

[[noreturn]] void DB_RaiseStreamEnd()
{
    switch (db_reader.endKind)
    {
    case DB_END_INFLATE:
        DB_InflateFailed(db_reader.endResult);
    case DB_END_READ:
        DB_ReadError();
    default:
        // The zone stream or the file ended while the walkers still want bytes.
        DB_ZoneCorrupt();
    }
}

// The walkers have taken bytes up to readPos: a failure of the stream right
// after them counts now, and the inflater may reuse their room. It only
// fills whole chunks, so it is told of their count as it passes the end of
// a chunk (and before they wait for it).
void DB_PublishConsumed()
{
    db_reader.published = db_reader.readPos;
    db_reader.consumed.store(db_reader.readPos, std::memory_order_seq_cst);
    if (db_reader.inflaterWaits.load(std::memory_order_seq_cst))
        DB_Wake(&db_reader.consumed);
}

inline void DB_Consumed()
{
    if (db_reader.readPos == db_reader.seen && db_reader.ended.load(std::memory_order_acquire) &&
        db_reader.endAt == db_reader.readPos && !db_reader.endOnPass)
        DB_InflateFailed(db_reader.endResult);
    if (db_reader.threaded && (db_reader.readPos ^ db_reader.published) >= DB_RING_CHUNK)
        DB_PublishConsumed();
}

// The inflated bytes at hand after the walkers' count, at least one: waits
// for the inflater (or, without it, inflates them here); raises how the
// stream stopped when no byte comes.
uint32_t DB_AwaitBytes()
{
    for (int spins = 0;;)
    {
        uint32_t written = db_reader.written.load(std::memory_order_acquire);
        if (written != db_reader.readPos)
        {
            db_reader.seen = written;
            return written - db_reader.readPos;
        }
        if (db_reader.ended.load(std::memory_order_acquire) && db_reader.endAt == db_reader.readPos)
            DB_RaiseStreamEnd();
        if (!db_reader.threaded)
            DB_FillRingChunk();
        else if (!spins && db_reader.published != db_reader.readPos)
            DB_PublishConsumed();
        else
            DB_WaitWhile(&db_reader.written, written, !db_reader.inflaterReads.load(std::memory_order_relaxed),
                         &spins);
    }
}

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

// The run of inflated bytes at hand that lies in one piece in the ring.
uint32_t DB_RunAtHand()
{
    uint32_t atHand = db_reader.seen - db_reader.readPos;
    if (!atHand)
        atHand = DB_AwaitBytes();
    uint32_t toEnd = DB_RING_SIZE - db_reader.readPos % DB_RING_SIZE;
    return atHand < toEnd ? atHand : toEnd;
}
} // namespace

namespace
{
// Copies the ring's bytes from the walkers' count up to end into out.
void DB_CopyFromRing(char *out, uint32_t end)
{
    while (db_reader.readPos != end)
    {
        uint32_t run = DB_RunAtHand();
        uint32_t take = run < end - db_reader.readPos ? run : end - db_reader.readPos;
        DB_CopyBytes(out, db_reader.ring + db_reader.readPos % DB_RING_SIZE, take);
        db_reader.readPos += take;
        out += take;
        DB_Consumed();
    }
}

// A long read on the inflater: handed to it, the bytes it put in the ring
// before it took the read are copied, the rest arrive in place. Once the
// walkers have copied every byte from the ring, they take the read back
// (when the inflater has not taken it meanwhile).
void DB_ReadLongOnInflater(char *out, uint32_t size)
{
    const uint32_t start = db_reader.readPos;
    db_reader.longDest = out;
    db_reader.longStart = start;
    db_reader.longSize = size;
    db_reader.longRead.store(DB_LONG_READ_ASKED, std::memory_order_seq_cst);
    if (db_reader.inflaterWaits.load(std::memory_order_seq_cst))
        DB_Wake(&db_reader.consumed);
    for (int spins = 0;;)
    {
        if (db_reader.longRead.load(std::memory_order_acquire) == DB_LONG_READ_TAKEN)
            break;
        uint32_t written = db_reader.written.load(std::memory_order_acquire);
        if (written == db_reader.readPos)
        {
            // Nothing at hand, and the stream stopped before the inflater
            // took the read: the walkers raise what it left.
            if (db_reader.ended.load(std::memory_order_acquire) && db_reader.endAt == written)
            {
                int asked = DB_LONG_READ_ASKED;
                if (db_reader.longRead.compare_exchange_strong(asked, DB_LONG_READ_NONE))
                    DB_RaiseStreamEnd();
                continue;
            }
            if (!spins && db_reader.published != db_reader.readPos)
                DB_PublishConsumed();
            DB_WaitWhile(&db_reader.written, written, !db_reader.inflaterReads.load(std::memory_order_relaxed),
                         &spins);
            continue;
        }
        uint32_t end = written - start < size ? written : start + size;
        DB_CopyFromRing(out + (db_reader.readPos - start), end);
        if (end == start + size)
        {
            int asked = DB_LONG_READ_ASKED;
            if (db_reader.longRead.compare_exchange_strong(asked, DB_LONG_READ_NONE))
                return;
            break;
        }
    }
    // Taken: the bytes before longFrom are in the ring, the rest in place.
    DB_CopyFromRing(out + (db_reader.readPos - start), db_reader.longFrom);
    for (int spins = 0;;)
    {
        uint32_t written = db_reader.written.load(std::memory_order_acquire);
        if (written - start >= size)
            break;
        if (db_reader.ended.load(std::memory_order_acquire) && db_reader.endAt == written)
        {
            // The stream stopped inside the read: its bytes up to there came.
            db_reader.longRead.store(DB_LONG_READ_NONE, std::memory_order_relaxed);
            db_reader.readPos = written;
            db_reader.seen = written;
            DB_Consumed();
            DB_RaiseStreamEnd();
        }
        DB_WaitWhile(&db_reader.written, written, !db_reader.inflaterReads.load(std::memory_order_relaxed), &spins);
    }
    db_reader.longRead.store(DB_LONG_READ_NONE, std::memory_order_relaxed);
    db_reader.readPos = start + size;
    db_reader.seen = db_reader.readPos;
    DB_Consumed();
}
} // namespace

// A read longer than the stage is inflated in place once the bytes at hand
// are taken (by the inflater, when the zone has one); every other read
// (record heads, texts, small arrays) is a copy out of the ring, so inflate
// decodes in its fast path, which needs room for a few hundred bytes of
// output.
void DB_ReadXFile(void *dest, uint32_t size)
{
    char *out = (char *)dest;
    if (size >= DB_STAGE_SIZE && db_reader.threaded)
    {
        DB_ReadLongOnInflater(out, size);
        return;
    }
    while (size)
    {
        if (size >= DB_STAGE_SIZE && db_reader.seen == db_reader.readPos)
        {
            uint32_t before = db_reader.written.load(std::memory_order_relaxed);
            if (before == db_reader.readPos && db_reader.ended.load(std::memory_order_relaxed) &&
                db_reader.endAt == before)
                DB_RaiseStreamEnd();
            DB_InflateChunk(out, size);
            uint32_t produced = db_reader.written.load(std::memory_order_relaxed) - before;
            db_reader.readPos += produced;
            db_reader.seen = db_reader.readPos;
            out += produced;
            size -= produced;
            DB_Consumed();
            continue;
        }
        uint32_t run = DB_RunAtHand();
        uint32_t take = run < size ? run : size;
        DB_CopyBytes(out, db_reader.ring + db_reader.readPos % DB_RING_SIZE, take);
        db_reader.readPos += take;
        out += take;
        size -= take;
        DB_Consumed();
    }
}

uint32_t DB_ReadXFileText(char *dest, uint32_t room)
{
    // The bytes come as DB_ReadXFile gives them one at a time; whole runs
    // at hand are searched and copied at once.
    uint32_t done = 0;
    while (done < room)
    {
        uint32_t run = DB_RunAtHand();
        uint32_t take = run < room - done ? run : room - done;
        // Texts are short: copied as they are searched, in line.
        const char *from = db_reader.ring + db_reader.readPos % DB_RING_SIZE;
        char *to = dest + done;
        uint32_t copied = 0;
        char c;
        do
        {
            c = from[copied];
            to[copied++] = c;
        } while (c && copied < take);
        db_reader.readPos += copied;
        done += copied;
        DB_Consumed();
        if (!c)
            return done;
    }
    return done;
}

void DB_CloseXFile()
{
    if (!db_reader.inputStart || !db_reader.open)
        return;
    db_reader.open = false;
    if (db_reader.threaded)
        DB_StopInflater();
    else
        DB_DrainReads();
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
        // Page-aligned, as unbuffered reads require; the ring follows.
        db_reader.inputStart = (char *)VirtualAlloc(nullptr, DB_INPUT_BUFFER_SIZE + DB_RING_SIZE,
                                                    MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!db_reader.inputStart)
            Sys_OutOfMemError();
        db_reader.inputEnd = db_reader.inputStart + DB_INPUT_BUFFER_SIZE;
        db_reader.ring = db_reader.inputEnd;
    }
    // A reader prepared again while its inflater still works stops it first.
    DB_StopInflater();
    db_reader.file = (HANDLE)fileHandle;
    db_reader.fileSize = fileSize;
    I_strncpyz(db_reader.zoneName, zoneName, sizeof(db_reader.zoneName));
    db_reader.zone = zone;
    db_reader.allocType = allocType;
    db_reader.countsForProgress = countsForProgress;
    db_reader.readsInFlight = 0;
    db_reader.endOfFile = false;
    db_reader.readFailed = false;
    memset(&db_reader.overlapped, 0, sizeof(db_reader.overlapped));
    db_reader.nextOffset = 0;
    memset(&db_reader.stream, 0, sizeof(db_reader.stream));
    db_reader.stream.next_in = (Bytef *)db_reader.inputStart;
    db_reader.streamOpen = false;
    db_reader.open = true;
    db_reader.issueFailed = false;
    db_reader.readAhead = true;
    db_reader.written.store(0, std::memory_order_relaxed);
    db_reader.consumed.store(0, std::memory_order_relaxed);
    db_reader.readPos = 0;
    db_reader.seen = 0;
    db_reader.published = 0;
    db_reader.ended.store(false, std::memory_order_relaxed);
    db_reader.endKind = DB_END_NONE;
    db_reader.stop.store(false, std::memory_order_relaxed);
    db_reader.inflaterWaits.store(false, std::memory_order_relaxed);
    db_reader.inflaterReads.store(false, std::memory_order_relaxed);
    db_reader.longRead.store(DB_LONG_READ_NONE, std::memory_order_relaxed);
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
    // A zone of more than a read or so is inflated on the inflater thread
    // once its head is read; until then every read is waited for here, so
    // that none is in flight (its completion would come to this thread).
    bool handOff = db_reader.fileSize > db_inflateAheadFrom;
    db_reader.readAhead = !handOff;
    if (!handOff)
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
    if (handOff)
        DB_StartInflater();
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
