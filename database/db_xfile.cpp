// The fast-file reader: 256 KB reads into the two halves of one input buffer
// (for a large file made by a read thread while the other half inflates),
// inflate of the zone stream by the reader's worker into a ring ahead of the
// walk, the file head checks, the zone load sequence and the progress
// estimate.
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

// How the worker's inflate of a zone stopped, at the inflated byte count
// where it did.
enum XFileStreamEnd
{
    XFILE_END_NONE,
    XFILE_END_STREAM,       // the deflate stream's own end
    XFILE_END_INFLATE,      // inflate failed with endResult
    XFILE_END_INPUT,        // the file ended, no read left
    XFILE_END_READ,         // a read failed
};

struct XFileReader
{
    HANDLE file;
    uint64_t fileSize;
    char zoneName[MAX_ZONE_NAME];
    XZone *zone;
    int allocType;
    bool countsForProgress;
    // The reads and the inflate stream belong to the loading thread until the
    // zone's head is checked, then to the worker until the close stops it.
    int readsInFlight;
    bool endOfFile;                 // no further read can be issued
    bool readFailed;                // a read completed with an error
    bool threaded;                  // reads go through the reader's thread
    bool inFlightHere;              // the read in flight was made in this one
    bool onWorker;                  // the worker owns the stream and the reads
    XFileRead inlineRead;           // its result
    uint64_t nextOffset;
    DWORD lastBytes;                // bytes of the last completed read
    z_stream stream;
    bool streamOpen;
    char *inputStart;               // the 512 KB input buffer
    char *inputEnd;
    bool open;
    // The inflated stream, DB_RING_SIZE bytes of it at a time. The counts run
    // over the whole stream (modulo 2^32, a multiple of the ring's size):
    // written by the worker, consumed as the loading thread last told it.
    char *ring;
    alignas(64) volatile uint32_t written;
    alignas(64) volatile uint32_t consumed;
    // The loading thread's own: its count, the written count it last saw,
    // and the consumed count it last told.
    alignas(64) uint32_t readPos;
    uint32_t seen;
    uint32_t told;
    // How the stream stopped: set before the written count reaches endAt.
    // A failure the walk's reads reach counts then (endOnReach), others once
    // they want a byte past it.
    volatile LONG ended;
    int endKind;
    int endResult;
    bool endOnReach;
    uint32_t endAt;
};

// The reader's worker. Waking a thread costs tens of microseconds under the
// host here, a thread's start and end together more than a millisecond, so
// the worker is started once and parked between loads. Each side tells the
// other through counts in memory; a side that finds nothing to do spins a
// little, then sleeps on a condition, and is woken only when it said so.
struct XFileWorker
{
    HANDLE thread;
    HANDLE stopEvent;               // ends the worker's wait for the read event
    bool stopEventSet;              // (the loading thread's) set by the last stop
    SRWLOCK lock;
    CONDITION_VARIABLE toWorker;    // a load, room in the ring, the stop
    CONDITION_VARIABLE toLoader;    // inflated bytes, the end, idle
    volatile LONG jobs;             // loads handed to the worker
    volatile LONG busy;             // 1 while it works on one
    volatile LONG stop;             // the load is to stop
    volatile LONG quit;             // the thread is to end
    volatile LONG workerSleeps;
    volatile LONG loaderSleeps;
    volatile LONG inEventWait;      // the worker waits for the read event
    volatile LONG workerWorks;      // it inflates (not waiting for a read, room or a load)
    volatile LONG loaderWorks;      // the loading thread walks (not waiting for bytes)
};

XFileReader db_reader;
// Files up to this size are read without the reader's thread.
constexpr uint64_t DB_THREADED_FILE_SIZE = 4 * DB_INPUT_BUFFER_SIZE;
XFileReadThread db_readThread = {nullptr, nullptr, SRWLOCK_INIT, CONDITION_VARIABLE_INIT, 0, 0, false, false, {}};
XFileWorker db_worker = {nullptr, nullptr, false, SRWLOCK_INIT, CONDITION_VARIABLE_INIT, CONDITION_VARIABLE_INIT,
                         0, 0, 0, 0, 0, 0, 0, 0, 1};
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
        // one asked for: the thread goes at once, so that its end, which
        // costs the host's server a while, overlaps the inflate and the walk
        // of the last bytes instead of holding up the file's close.
        const bool last = t.read.outcome != XFILE_READ_DONE || t.read.error || t.read.bytes < DB_READ_BLOCK_SIZE;
        AcquireSRWLockExclusive(&t.lock);
        __atomic_store_n(&t.done, t.done + 1, __ATOMIC_RELEASE);
        t.ended = last;
        ReleaseSRWLockExclusive(&t.lock);
        // The reader's worker may wait on the same condition for a read.
        WakeAllConditionVariable(&t.changed);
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
    // The reader's worker may wait on the same condition for a read.
    WakeAllConditionVariable(&t.changed);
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

// The worker's wait for the read event, ended by the stop of its load (then
// false). The stop is told after it is set, and the worker looks at it after
// saying it waits, so one of the two sees the other.
bool DB_WorkerWaitForZoneReadEvent()
{
    XFileWorker &w = db_worker;
    InterlockedExchange(&w.inEventWait, 1);
    bool allowed = !w.stop && DB_WaitForZoneReadEventOrStop(w.stopEvent);
    InterlockedExchange(&w.inEventWait, 0);
    return allowed;
}

// Asks for the read of 256 KB at offset into dest, or makes it at once in
// this thread (here).
void DB_AskRead(uint64_t offset, char *dest, bool here)
{
    db_reader.inFlightHere = here;
    if (here)
    {
        if (!db_reader.onWorker)
            DB_WaitForZoneReadEvent();
        else if (!DB_WorkerWaitForZoneReadEvent())
        {
            // The load stops: the read is not made.
            db_reader.inlineRead.outcome = XFILE_READ_REFUSED;
            return;
        }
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
// file in the system's cache), after a short spin, or after a real wait. A
// stop of the read thread (the load stops) ends the wait: the read counts as
// refused.
const XFileRead &DB_TakeRead()
{
    static const XFileRead stopped = {0, nullptr, XFILE_READ_REFUSED, 0, 0};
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
    while (t.done != t.asked && !t.stop)
        SleepConditionVariableSRW(&t.changed, &t.lock, INFINITE, 0);
    bool done = t.done == t.asked;
    ReleaseSRWLockExclusive(&t.lock);
    return done ? t.read : stopped;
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
    // The worker counts reads as it takes them: the count is taken and
    // cleared in one, so that none is lost in between.
    LONG total = (LONG)((db_reader.fileSize + DB_READ_BLOCK_SIZE - 1) / DB_READ_BLOCK_SIZE);
    LONG readBefore = InterlockedExchange(&db_blocksRead, 0);
    InterlockedExchange(&db_totalBlocks, total - readBefore);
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

// ---- Waiting on the other side ----

// A wait spins a little before it sleeps, longer while the other side works
// (it is about to hand over; a wake would cost each hand-off a call into the
// system, and its sleeper a scheduler's delay).
constexpr int DB_SPINS_BEFORE_SLEEP = 4000;
constexpr int DB_SPINS_WHILE_WORKING = 1 << 17;

// Wakes the side that said it sleeps on that condition. The change it waits
// for was stored before; the full barrier of the exchange orders that store
// before the look at the sleeper's flag, as the sleeper's own exchange
// orders its flag before its look at the change.
void DB_WakeSleeper(volatile LONG *sleeps, CONDITION_VARIABLE *condition)
{
    XFileWorker &w = db_worker;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (!__atomic_load_n(sleeps, __ATOMIC_RELAXED))
        return;
    AcquireSRWLockExclusive(&w.lock);
    ReleaseSRWLockExclusive(&w.lock);
    WakeAllConditionVariable(condition);
}

// Waits until ready() holds: a spin, then a sleep on the condition (woken by
// DB_WakeSleeper). The spin is long while *otherWorks says the other side
// works, short once it waits itself (for a read, or asleep).
template <class Ready>
void DB_WaitUntil(volatile LONG *sleeps, CONDITION_VARIABLE *condition, const volatile LONG *otherWorks,
                  Ready &&ready)
{
    for (int spin = 0; spin < DB_SPINS_WHILE_WORKING; ++spin)
    {
        if (ready())
            return;
        if (spin >= DB_SPINS_BEFORE_SLEEP && !__atomic_load_n(otherWorks, __ATOMIC_RELAXED))
            break;
        _mm_pause();
    }
    XFileWorker &w = db_worker;
    AcquireSRWLockExclusive(&w.lock);
    InterlockedExchange(sleeps, 1);
    while (!ready())
        SleepConditionVariableSRW(condition, &w.lock, INFINITE, 0);
    InterlockedExchange(sleeps, 0);
    ReleaseSRWLockExclusive(&w.lock);
}

// ---- The inflating side (the worker, or the loading thread without one) ----

// Records how the stream stopped, then hands out the bytes before it.
void DB_EndStream(int kind, int result, bool onReach, uint32_t at)
{
    db_reader.endKind = kind;
    db_reader.endResult = result;
    db_reader.endOnReach = onReach;
    db_reader.endAt = at;
    __atomic_store_n(&db_reader.ended, 1, __ATOMIC_RELEASE);
    __atomic_store_n(&db_reader.written, at, __ATOMIC_RELEASE);
    DB_WakeSleeper(&db_worker.loaderSleeps, &db_worker.toLoader);
}

// Takes the next read's bytes for inflate and asks for the one after; false,
// with the end recorded, when there is none (the file ended, or a read
// failed or could not be made).
bool DB_TakeNextInput()
{
    if (!db_reader.readsInFlight && !DB_ReadXFileStage())
    {
        DB_EndStream(db_reader.readFailed ? XFILE_END_READ : XFILE_END_INPUT, Z_OK, false, db_reader.written);
        return false;
    }
    DB_WaitXFileStage();
    if (db_reader.readFailed)
    {
        DB_EndStream(XFILE_END_READ, Z_OK, false, db_reader.written);
        return false;
    }
    if (!db_reader.onWorker || !__atomic_load_n(&db_worker.stop, __ATOMIC_ACQUIRE))
        DB_ReadXFileStage();
    return true;
}

// The same, said to the walk as a wait: it waits for a read itself, and
// does better to sleep than to spin.
bool DB_TakeInput()
{
    __atomic_store_n(&db_worker.workerWorks, 0, __ATOMIC_RELAXED);
    bool taken = DB_TakeNextInput();
    __atomic_store_n(&db_worker.workerWorks, 1, __ATOMIC_RELAXED);
    return taken;
}

// One step of inflate into the ring: one inflate call into the room after
// the written count (at most DB_RING_CHUNK bytes), or the next read's bytes
// when the input is used up. The bytes of each call are handed out at once.
// False once the stream has stopped (its end recorded).
//
// A zone fails where it would if every read were inflated on its own:
// inflate goes on decoding past a full output until it has a byte to write,
// so a failure found by the call that gave the bytes before it counts once
// the walk's reads reach them; one found only after a further read, the end
// of the stream, and a match reaching before the stream's start (found only
// when its bytes are written), count once a read wants a byte past them. A
// file cut short after the last byte the walk reads loads: every byte it
// asked for was in it.
bool DB_InflateStep(uint32_t room)
{
    z_stream &stream = db_reader.stream;
    if (!stream.avail_in)
        return DB_TakeInput();
    uint32_t written = db_reader.written;
    stream.next_out = (Bytef *)db_reader.ring + (written & (DB_RING_SIZE - 1));
    stream.avail_out = room;
    // The input the inflate call reads next, on its way to the cache.
    if (stream.avail_in > DB_INFLATE_PREFETCH)
        __builtin_prefetch(stream.next_in + DB_INFLATE_PREFETCH);
    int result = inflate(&stream, Z_SYNC_FLUSH);
    uint32_t produced = room - stream.avail_out;
    if (result != Z_OK)
    {
        bool onPass = result == Z_STREAM_END ||
                      (result == Z_DATA_ERROR && stream.msg && !strcmp(stream.msg, "invalid distance too far back"));
        DB_EndStream(result == Z_STREAM_END ? XFILE_END_STREAM : XFILE_END_INFLATE, result, !onPass && produced,
                     written + produced);
        return false;
    }
    if ((char *)stream.next_in == db_reader.inputEnd)
        stream.next_in = (Bytef *)db_reader.inputStart;
    if (produced)
    {
        __atomic_store_n(&db_reader.written, written + produced, __ATOMIC_RELEASE);
        DB_WakeSleeper(&db_worker.loaderSleeps, &db_worker.toLoader);
    }
    return true;
}

// The room for the next inflate call: contiguous after the written count,
// at most a chunk.
uint32_t DB_RingRoom()
{
    uint32_t written = db_reader.written;
    uint32_t free = DB_RING_SIZE - (written - __atomic_load_n(&db_reader.consumed, __ATOMIC_ACQUIRE));
    uint32_t toEnd = DB_RING_SIZE - (written & (DB_RING_SIZE - 1));
    uint32_t room = free < toEnd ? free : toEnd;
    return room < (uint32_t)DB_RING_CHUNK ? room : (uint32_t)DB_RING_CHUNK;
}

// The worker's work on one load: inflate until the stream stops or the
// load is stopped, waiting for room while the ring is full.
void DB_WorkOnLoad()
{
    XFileWorker &w = db_worker;
    for (;;)
    {
        if (__atomic_load_n(&w.stop, __ATOMIC_ACQUIRE))
            return;
        // Inflate calls of a whole chunk where the ring allows: fewer calls,
        // each copying its window.
        uint32_t room = DB_RingRoom();
        if (room < DB_RING_CHUNK && room < DB_RING_SIZE - (db_reader.written & (DB_RING_SIZE - 1)))
        {
            DB_WaitUntil(&w.workerSleeps, &w.toWorker, &w.loaderWorks, [&] {
                return __atomic_load_n(&w.stop, __ATOMIC_ACQUIRE) ||
                       DB_RING_SIZE - (db_reader.written - __atomic_load_n(&db_reader.consumed, __ATOMIC_ACQUIRE)) >=
                           DB_RING_CHUNK;
            });
            continue;
        }
        if (!DB_InflateStep(room))
            return;
    }
}

DWORD WINAPI DB_WorkerMain(void *)
{
    XFileWorker &w = db_worker;
    LONG handled = 0;
    for (;;)
    {
        DB_WaitUntil(&w.workerSleeps, &w.toWorker, &w.workerWorks, [&] {
            return __atomic_load_n(&w.jobs, __ATOMIC_ACQUIRE) != handled ||
                   __atomic_load_n(&w.quit, __ATOMIC_ACQUIRE);
        });
        if (__atomic_load_n(&w.jobs, __ATOMIC_ACQUIRE) == handled)
            return 0;
        handled = w.jobs;
        __atomic_store_n(&w.workerWorks, 1, __ATOMIC_RELAXED);
        DB_WorkOnLoad();
        __atomic_store_n(&w.workerWorks, 0, __ATOMIC_RELAXED);
        __atomic_store_n(&w.busy, 0, __ATOMIC_RELEASE);
        DB_WakeSleeper(&w.loaderSleeps, &w.toLoader);
    }
}

// Hands the zone's stream, its head checked, to the worker.
void DB_HandToWorker()
{
    XFileWorker &w = db_worker;
    if (w.stopEventSet)
    {
        ResetEvent(w.stopEvent);
        w.stopEventSet = false;
    }
    w.stop = 0;
    w.busy = 1;
    db_reader.onWorker = true;
    __atomic_store_n(&w.jobs, w.jobs + 1, __ATOMIC_RELEASE);
    DB_WakeSleeper(&w.workerSleeps, &w.toWorker);
}

// Stops the worker's work on the load and waits until it is idle; a read it
// makes ends first, a wait for the read event or for a read at once.
void DB_StopWorkerLoad()
{
    XFileWorker &w = db_worker;
    InterlockedExchange(&w.stop, 1);
    if (w.inEventWait)
    {
        SetEvent(w.stopEvent);
        w.stopEventSet = true;
    }
    if (__atomic_load_n(&w.busy, __ATOMIC_ACQUIRE) && db_readThread.thread)
    {
        DB_TellReadThreadToStop();
        SetEvent(db_readThread.stopEvent);
    }
    DB_WakeSleeper(&w.workerSleeps, &w.toWorker);
    DB_WaitUntil(&w.loaderSleeps, &w.toLoader, &w.workerWorks,
                 [&] { return !__atomic_load_n(&w.busy, __ATOMIC_ACQUIRE); });
    db_reader.onWorker = false;
}

// ---- The walk's side ----

// Raises the error of the stream's end, which the walk wants a byte past.
[[noreturn]] void DB_RaiseStreamEnd()
{
    switch (db_reader.endKind)
    {
    case XFILE_END_INFLATE:
        DB_InflateFailed(db_reader.endResult);
    case XFILE_END_READ:
        DB_CloseXFile();
        DB_RaiseError("Read error of file '%s'", db_reader.zoneName);
    default:
        // The zone stream (or the file) ended while the walk still wants bytes.
        DB_ZoneCorrupt();
    }
}

// Tells the worker how far the walk has read, once a chunk's worth more.
inline void DB_TellConsumed()
{
    if (db_reader.readPos - db_reader.told < DB_RING_CHUNK)
        return;
    db_reader.told = db_reader.readPos;
    __atomic_store_n(&db_reader.consumed, db_reader.readPos, __ATOMIC_RELEASE);
    DB_WakeSleeper(&db_worker.workerSleeps, &db_worker.toWorker);
}

// The inflated bytes after the walk's count, once there are some: waits for
// the worker (or inflates here without one); raises the stream's end when
// the stream stopped there.
__attribute__((noinline)) uint32_t DB_WaitForInflated()
{
    XFileReader &r = db_reader;
    r.told = r.readPos;
    __atomic_store_n(&r.consumed, r.readPos, __ATOMIC_RELEASE);
    if (r.onWorker)
    {
        DB_WakeSleeper(&db_worker.workerSleeps, &db_worker.toWorker);
        __atomic_store_n(&db_worker.loaderWorks, 0, __ATOMIC_RELAXED);
        DB_WaitUntil(&db_worker.loaderSleeps, &db_worker.toLoader, &db_worker.workerWorks, [&] {
            // The end is told before the last bytes: it counts only once
            // the walk has every byte before it.
            return __atomic_load_n(&r.written, __ATOMIC_ACQUIRE) != r.readPos ||
                   (__atomic_load_n(&r.ended, __ATOMIC_ACQUIRE) && r.endAt == r.readPos);
        });
        __atomic_store_n(&db_worker.loaderWorks, 1, __ATOMIC_RELAXED);
    }
    else
    {
        while (r.written == r.readPos && !r.ended)
            DB_InflateStep(DB_RingRoom());
    }
    r.seen = __atomic_load_n(&r.written, __ATOMIC_ACQUIRE);
    if (r.seen == r.readPos)
        DB_RaiseStreamEnd();
    return r.seen - r.readPos;
}

// After the walk's reads took every byte it has seen: the failure the
// stream stopped with counts when they reached it.
inline void DB_CheckReached()
{
    XFileReader &r = db_reader;
    if (r.readPos == r.seen && __atomic_load_n(&r.ended, __ATOMIC_ACQUIRE) && r.readPos == r.endAt &&
        r.endOnReach)
        DB_InflateFailed(r.endResult);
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
// The bytes of a text at from, up to and with its NUL, but at most take
// (at least 1) bytes: searched 16 bytes at a time. The ring is 16-aligned
// and a multiple of 16 long, so aligned loads never leave it; bytes before
// from or past take that a load sees are masked out.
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
} // namespace

// Every read is copied out of the ring, in pieces where it wraps or where it
// waits for the worker.
void DB_ReadXFile(void *dest, uint32_t size)
{
    XFileReader &r = db_reader;
    char *out = (char *)dest;
    while (size)
    {
        uint32_t avail = r.seen - r.readPos;
        if (!avail)
        {
            r.seen = __atomic_load_n(&r.written, __ATOMIC_ACQUIRE);
            avail = r.seen - r.readPos;
            if (!avail)
                avail = DB_WaitForInflated();
        }
        uint32_t at = r.readPos & (DB_RING_SIZE - 1);
        uint32_t toEnd = DB_RING_SIZE - at;
        uint32_t take = avail < size ? avail : size;
        take = take < toEnd ? take : toEnd;
        DB_CopyBytes(out, r.ring + at, take);
        r.readPos += take;
        out += take;
        size -= take;
    }
    DB_CheckReached();
    DB_TellConsumed();
}

uint32_t DB_ReadXFileText(char *dest, uint32_t room)
{
    // The bytes come as DB_ReadXFile gives them one at a time: every byte
    // counts a failure whose bytes it was the last of. Whole runs of the
    // ring are searched and copied at once.
    XFileReader &r = db_reader;
    uint32_t done = 0;
    while (done < room)
    {
        uint32_t avail = r.seen - r.readPos;
        if (!avail)
        {
            r.seen = __atomic_load_n(&r.written, __ATOMIC_ACQUIRE);
            avail = r.seen - r.readPos;
            if (!avail)
                avail = DB_WaitForInflated();
        }
        uint32_t at = r.readPos & (DB_RING_SIZE - 1);
        uint32_t toEnd = DB_RING_SIZE - at;
        uint32_t take = avail < room - done ? avail : room - done;
        take = take < toEnd ? take : toEnd;
        const char *from = r.ring + at;
        uint32_t copied = DB_TextRunLength(from, take);
        DB_CopyBytes(dest + done, from, copied);
        char c = from[copied - 1];
        r.readPos += copied;
        done += copied;
        DB_CheckReached();
        if (!c)
            break;
    }
    DB_TellConsumed();
    return done;
}

uint32_t DB_ReadXFileTexts(char *dest, uint32_t room, uint32_t count, uint32_t *ends)
{
    // Byte for byte the reads of DB_ReadXFileText one text after another:
    // the failure checks fall on the same bytes, the run is only searched
    // and copied a ring's run at a time instead of a text at a time.
    XFileReader &r = db_reader;
    uint32_t done = 0;
    uint32_t found = 0;
    if (!count)
        return 0;
    while (done < room)
    {
        uint32_t avail = r.seen - r.readPos;
        if (!avail)
        {
            r.seen = __atomic_load_n(&r.written, __ATOMIC_ACQUIRE);
            avail = r.seen - r.readPos;
            if (!avail)
                avail = DB_WaitForInflated();
        }
        uint32_t at = r.readPos & (DB_RING_SIZE - 1);
        uint32_t toEnd = DB_RING_SIZE - at;
        uint32_t take = avail < room - done ? avail : room - done;
        take = take < toEnd ? take : toEnd;
        const char *from = r.ring + at;
        uint32_t copied = DB_TextRunEnds(from, take, done, count, ends, &found);
        DB_CopyBytes(dest + done, from, copied);
        r.readPos += copied;
        done += copied;
        DB_CheckReached();
        if (found == count)
            break;
    }
    DB_TellConsumed();
    return found;
}

void DB_CloseXFile()
{
    if (!db_reader.inputStart || !db_reader.open)
        return;
    db_reader.open = false;
    // The worker stops first: the stream, the reads and the buffers are its
    // until it is idle.
    if (db_reader.onWorker)
        DB_StopWorkerLoad();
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

bool DB_StartReaderWorker()
{
    XFileWorker &w = db_worker;
    if (w.thread)
        return true;
    if (!w.stopEvent)
        w.stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!w.stopEvent)
        return false;
    w.quit = 0;
    w.thread = CreateThread(nullptr, 0, DB_WorkerMain, nullptr, 0, nullptr);
    return w.thread != nullptr;
}

void DB_StopReaderWorker()
{
    XFileWorker &w = db_worker;
    if (!w.thread)
        return;
    InterlockedExchange(&w.quit, 1);
    DB_WakeSleeper(&w.workerSleeps, &w.toWorker);
    WaitForSingleObject(w.thread, INFINITE);
    CloseHandle(w.thread);
    w.thread = nullptr;
}

bool DB_IsReaderWorkerParked()
{
    XFileWorker &w = db_worker;
    return w.thread && !db_reader.onWorker && !__atomic_load_n(&w.busy, __ATOMIC_ACQUIRE);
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
        db_reader.ring = (char *)VirtualAlloc(nullptr, DB_RING_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (!db_reader.inputStart || !db_reader.ring)
            Sys_OutOfMemError();
        db_reader.inputEnd = db_reader.inputStart + DB_INPUT_BUFFER_SIZE;
    }
    db_reader.file = (HANDLE)fileHandle;
    db_reader.fileSize = fileSize;
    I_strncpyz(db_reader.zoneName, zoneName, sizeof(db_reader.zoneName));
    db_reader.zone = zone;
    db_reader.allocType = allocType;
    db_reader.countsForProgress = countsForProgress;
    // A worker or thread a load left would read into the buffers this one
    // uses.
    if (db_reader.onWorker)
        DB_StopWorkerLoad();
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
    db_reader.written = 0;
    db_reader.consumed = 0;
    db_reader.readPos = 0;
    db_reader.seen = 0;
    db_reader.told = 0;
    db_reader.ended = 0;
    db_reader.endKind = XFILE_END_NONE;
    db_reader.endResult = Z_OK;
    db_reader.endOnReach = false;
    db_reader.endAt = 0;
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
    // The read thread makes the next read while the head is checked; reads
    // made in line are the worker's.
    if (db_reader.threaded)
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
    // From here the worker reads and inflates ahead of the walk; without one
    // the walk's reads inflate as they need.
    if (DB_StartReaderWorker())
        DB_HandToWorker();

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
