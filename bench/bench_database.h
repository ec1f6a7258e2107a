// What the zone benchmarks share: the services a zone load needs and the
// Database thread, the plain peer's read-whole-and-inflate of a zone file,
// and the memory figures beside the times: the working set watched while a
// piece of work runs, and a count of the bytes zlib asks for.
#pragma once

#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_stats.h"
#include "client/client.h"
#include "core/core.h"
#include "database/db_local.h"
#include "renderer/renderer.h"
#include "script/script.h"

// Critical sections, the main thread, dvars, a pool of the given size and
// the server's string table: what loading a zone needs before the thread.
inline void BenchInitDatabaseServices(int poolBytes)
{
    Sys_InitCriticalSections();
    Sys_InitMainThread();
    Dvar_Init();
    PMem_InitWithSize(poolBytes);
    Scr_InitStrings(SCRIPTINSTANCE_SERVER);
}

inline void BenchSpawnDatabase(const char *zoneFolder)
{
    DB_SetZoneBaseFolder(zoneFolder);
    if (!Sys_SpawnDatabaseThread(DB_ThreadMain))
        Sys_Error("Failed to create database thread");
}

// Requests the client's start-up zones as the renderer's start does.
inline void BenchLoadCommonZones()
{
    RendererParams params;
    CL_FillRendererParams(&params);
    R_LoadZonesOfParams(&params);
}

// Inflates a zone file read whole (its 12-byte header skipped) into out in
// one call, with zlib's own allocator or the counting one. Returns zlib's
// result; *total gets the bytes written.
inline int BenchInflateZoneFileWith(const unsigned char *in, size_t got, unsigned char *out, size_t outSize,
                                    uint64_t *total, alloc_func zalloc, free_func zfree)
{
    z_stream stream = {};
    stream.zalloc = zalloc;
    stream.zfree = zfree;
    inflateInit2(&stream, 15);
    stream.next_in = (Bytef *)in + 12;
    stream.avail_in = got > 12 ? (uInt)(got - 12) : 0;
    stream.next_out = out;
    stream.avail_out = (uInt)outSize;
    int result = inflate(&stream, Z_FINISH);
    if (total)
        *total = stream.total_out;
    inflateEnd(&stream);
    return result;
}

// The bytes a zone file read whole (its 12-byte header skipped) inflates to,
// or -1 when its stream does not inflate to its end: what a peer's
// one-call inflate is then checked against.
inline int64_t BenchInflatedZoneBytes(const unsigned char *in, size_t got)
{
    z_stream stream = {};
    if (got <= 12 || inflateInit2(&stream, 15) != Z_OK)
        return -1;
    stream.next_in = (Bytef *)in + 12;
    stream.avail_in = (uInt)(got - 12);
    static unsigned char chunk[64 * 1024];
    int result = Z_OK;
    while (result == Z_OK)
    {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    int64_t total = (int64_t)stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END ? total : -1;
}

inline int BenchInflateZoneFile(const unsigned char *in, size_t got, unsigned char *out, size_t outSize,
                                uint64_t *total)
{
    return BenchInflateZoneFileWith(in, got, out, outSize, total, Z_NULL, Z_NULL);
}

// ---- Memory beside time ----

inline size_t BenchWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

// The working set while a piece of work runs, from a thread of its own that
// reads it without pause: its highest value and its value at the end, each
// above the value at the start. Only pages first touched during the work
// count, so each side starts from memory that is not yet resident (fresh
// allocations; for the database, the physical-memory pool's pages given
// back first, as in a process that has loaded nothing).
class BenchMemoryWatch
{
  public:
    void Start()
    {
        m_base = BenchWorkingSet();
        m_peak = m_base;
        m_stop = false;
        m_thread = std::thread([this] {
            while (!m_stop)
            {
                size_t now = BenchWorkingSet();
                if (now > m_peak)
                    m_peak = now;
            }
        });
    }
    void Stop()
    {
        m_stop = true;
        m_thread.join();
        m_end = BenchWorkingSet();
        if (m_end > m_peak)
            m_peak = m_end;
    }
    double PeakMB() const { return (double)(m_peak - m_base) / 1e6; }
    double EndMB() const { return m_end > m_base ? (double)(m_end - m_base) / 1e6 : 0.0; }

  private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    size_t m_base = 0;
    size_t m_peak = 0;
    size_t m_end = 0;
};

// Gives the physical-memory pool's pages back to the system and commits them
// again untouched (no zone may be loaded): the next zone's blocks are then
// counted in the working set as they fill, as in a fresh process.
inline void BenchDropPoolPages()
{
    const PhysicalMemoryPool *pool = PMem_GetPool();
    if (!pool->buffer)
        return;
    VirtualFree(pool->buffer, (SIZE_T)pool->size, MEM_DECOMMIT);
    if (!VirtualAlloc(pool->buffer, (SIZE_T)pool->size, MEM_COMMIT, PAGE_READWRITE))
        Sys_Error("could not commit the physical-memory pool again");
}

// zlib's allocator with a count of the bytes it holds and the most it held.
struct BenchZlibCount
{
    static inline size_t live;
    static inline size_t peak;
    static void *Alloc(void *, unsigned items, unsigned size)
    {
        size_t bytes = (size_t)items * size;
        size_t *block = (size_t *)calloc(1, bytes + sizeof(size_t) * 2);
        if (!block)
            return nullptr;
        block[0] = bytes;
        live += bytes;
        if (live > peak)
            peak = live;
        return block + 2;
    }
    static void Free(void *, void *address)
    {
        if (!address)
            return;
        size_t *block = (size_t *)address - 2;
        live -= block[0];
        free(block);
    }
};

inline int BenchInflateZoneFileCounted(const unsigned char *in, size_t got, unsigned char *out, size_t outSize,
                                       uint64_t *total)
{
    return BenchInflateZoneFileWith(in, got, out, outSize, total, BenchZlibCount::Alloc, BenchZlibCount::Free);
}

// ---- Cold reads ----

// True under the emulation layer, whose file system passes reads on to the
// host's without the unbuffered flag.
inline bool BenchUnderWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Makes the next read of a file come from the disk, not from the system's
// file cache. On Windows an unbuffered open (FILE_FLAG_NO_BUFFERING, as the
// database opens zones; the cold peer opens its file the same way) does not
// go through the cache, so nothing needs doing. Under Wine the flag is not
// passed on, and the host's cache keeps the file: the host's dd drops its
// pages (count=0 with oflag=nocache drops the whole file; the file is
// written and synced, so every page is clean). A host program started from
// here gives no handle to wait on, so its shell writes dd's exit status into
// a file of its own when it is done. False, with the reason, when that
// cannot be done here.
inline bool BenchEvictFile(const std::string &path, std::string *why)
{
    if (!BenchUnderWine())
        return true;
    typedef char *(CDECL * UnixName)(const WCHAR *);
    UnixName unixName = (UnixName)(void *)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    const char *const shell = "Z:\\bin\\sh";
    if (!unixName || GetFileAttributesA(shell) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesA("Z:\\bin\\dd") == INVALID_FILE_ATTRIBUTES)
    {
        *why = "the file cannot be made cold here: under Wine the host's cache keeps it, and the host has no "
               "/bin/sh and /bin/dd to drop it";
        return false;
    }
    std::string done = path + ".evicted";
    DeleteFileA(done.c_str());
    WCHAR wide[MAX_PATH];
    char *hostPath = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) ? unixName(wide) : nullptr;
    char *hostDone = MultiByteToWideChar(CP_ACP, 0, done.c_str(), -1, wide, MAX_PATH) ? unixName(wide) : nullptr;
    std::string command;
    if (hostPath && hostDone && !strchr(hostPath, '\'') && !strchr(hostDone, '\''))
        command = std::string(shell) + " -c \"/bin/dd if=/dev/null of='" + hostPath +
                  "' oflag=nocache conv=notrunc,fdatasync count=0 status=none; echo $? > '" + hostDone + "'\"";
    if (hostPath)
        HeapFree(GetProcessHeap(), 0, hostPath);
    if (hostDone)
        HeapFree(GetProcessHeap(), 0, hostDone);
    if (command.empty())
    {
        *why = "the file cannot be made cold here: it has no host path that the host's shell can take";
        return false;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        *why = "the file cannot be made cold here: the host's shell could not be started";
        return false;
    }
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
    // The status is written when dd is done; a partly written file reads empty.
    char status[8] = {};
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(1))
    {
        HANDLE file = CreateFileA(done.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        DWORD got = 0;
        bool read = ReadFile(file, status, sizeof(status) - 1, &got, nullptr) && got > 0;
        CloseHandle(file);
        if (read && strchr(status, '\n'))
            break;
        memset(status, 0, sizeof(status));
    }
    DeleteFileA(done.c_str());
    if (strcmp(status, "0\n") != 0)
    {
        *why = status[0] ? "the file cannot be made cold here: the host's dd could not drop its pages"
                         : "the file cannot be made cold here: the host's dd did not finish within 30 s";
        return false;
    }
    return true;
}

// ---- The load against its peer, round by round ----

// One round of a race on a zone file: ours and the peer each run once and
// timed (seconds), which of them goes first alternating with the round, so
// that the machine's load falls on both alike; when cold, the file is made
// cold before each (not timed). Each side returns whether it gave its whole
// result; after ours, oursAfter (not timed) checks what it loaded and puts
// things back for the next round. False, with the reason, when a side failed
// or the file could not be made cold.
template <class Ours, class OursAfter, class Peer>
bool BenchZoneRaceRound(int round, const std::string &path, bool cold, Ours &&ours, OursAfter &&oursAfter,
                        Peer &&peer, double *oursSeconds, double *peerSeconds, std::string *why)
{
    for (int turn = 0; turn < 2; ++turn)
    {
        const bool oursNow = (turn == 0) == ((round & 1) == 0);
        if (cold && !BenchEvictFile(path, why))
            return false;
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        bool whole = oursNow ? ours() : peer();
        QueryPerformanceCounter(&end);
        QueryPerformanceFrequency(&frequency);
        *(oursNow ? oursSeconds : peerSeconds) = (double)(end.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
        if (oursNow)
            whole = oursAfter() && whole;
        if (!whole)
        {
            *why = oursNow ? "the zone did not load whole" : "the peer did not give the whole stream";
            return false;
        }
    }
    return true;
}

// The race in one case: a round of BenchZoneRaceRound an iteration, ours as
// the time shown, and the median of the rounds' ratios (the peer's time over
// ours) as a counter and as the label against the aim of 0.95.
template <class Ours, class OursAfter, class Peer>
void BenchZoneRace(benchmark::State &state, const std::string &path, bool cold, Ours &&ours, OursAfter &&oursAfter,
                   Peer &&peer)
{
    std::vector<double> ratios;
    std::string why;
    int round = 0;
    for (auto _ : state)
    {
        double oursSeconds = 0, peerSeconds = 0;
        if (!BenchZoneRaceRound(round++, path, cold, ours, oursAfter, peer, &oursSeconds, &peerSeconds, &why))
        {
            state.SkipWithError(why.c_str());
            break;
        }
        state.SetIterationTime(oursSeconds);
        ratios.push_back(peerSeconds / oursSeconds);
    }
    state.counters["ratio"] = BenchMedian(ratios);
    BenchLabelAim(state, "median ratio", BenchMedian(ratios), 0.95, false, 2);
}
