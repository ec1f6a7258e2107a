// The rigid-body library's operating-system calls (vt_platform.h).
#include "physics/vt/vt_platform.h"

#include "physics/vt/vt_local.h"

#include <stdlib.h>

#include <windows.h>
#include <psapi.h>

// Wraps the Windows calls the library needs: the performance counter, file reading, aligned
// memory, thread yielding and a pointer compare-exchange. File buffers come from VT_MemAlloc, so
// they follow the host's allocator and the allocation count, while the aligned functions here are
// what VT_MemAlloc itself falls back on.
uint64_t VT_PlatformGetTicks()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (uint64_t)counter.QuadPart;
}

bool VT_PlatformLoadFile(const char *path, VT_FileBuffer *out, int alignment, int flags)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(file, nullptr);
    // A file the buffer's signed size cannot describe is not loaded.
    if (size == INVALID_FILE_SIZE || size > 0x7fffffffu)
    {
        CloseHandle(file);
        return false;
    }
    out->size = (int)size;
    out->data = VT_MemAlloc((int)size, alignment, flags);
    DWORD read = 0;
    // An empty file succeeds without a read as long as it got a block. A short read counts as a
    // failure, and the block is then given back.
    bool ok = out->data && (size == 0 || (ReadFile(file, out->data, size, &read, nullptr) && read == size));
    CloseHandle(file);
    if (!ok && out->data)
    {
        VT_MemFree(out->data);
        out->data = nullptr;
    }
    return ok;
}

// The total physical memory less this process's peak working set, not what is free at the moment.
// Zero also stands for a failed query.
uint32_t VT_PlatformGetFreePhysicalMemory()
{
    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    (void)GetCurrentProcess();
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    if (!process)
        return 0;
    PROCESS_MEMORY_COUNTERS counters;
    BOOL ok = GetProcessMemoryInfo(process, &counters, sizeof(counters));
    CloseHandle(process);
    if (!ok)
        return 0;
    // The subtraction is unsigned and would wrap to a huge value.
    if (counters.PeakWorkingSetSize >= status.dwTotalPhys)
        return 0;
    return (uint32_t)(status.dwTotalPhys - counters.PeakWorkingSetSize);
}

void *VT_PlatformAlignedAlloc(size_t size, size_t alignment)
{
    return _aligned_malloc(size, alignment);
}

// The block must come from VT_PlatformAlignedAlloc, with the same alignment.
void *VT_PlatformAlignedRealloc(void *block, size_t size, size_t alignment)
{
    return _aligned_realloc(block, size, alignment);
}

void VT_PlatformAlignedFree(void *block)
{
    _aligned_free(block);
}

uint32_t VT_PlatformThreadId()
{
    return (uint32_t)GetCurrentThreadId();
}

void VT_PlatformSwitchThread()
{
    // SwitchToThread returns zero when no other thread was ready to run on this processor;
    // Sleep(0) then offers the slice more widely.
    if (!SwitchToThread())
        Sleep(0);
}

void VT_PlatformSleepZero()
{
    Sleep(0);
}

void VT_PlatformSpinPause()
{
    YieldProcessor();
}

// Returns the value found at the target; the exchange took place only if that equals comparand.
void *VT_PlatformCompareExchangePointer(void *volatile *target, void *exchange, void *comparand)
{
    return InterlockedCompareExchangePointer(target, exchange, comparand);
}
