// The rigid-body library's frame: host callbacks, the memory wrappers, file
// loading, the shared scratch block, the timer and the memory queries.
#include "physics/vt/vt_local.h"

#include <malloc.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <windows.h>
#include <psapi.h>

VT_Library vt_lib;

void VT_SetCallbacks(const VT_Callbacks *callbacks)
{
    vt_lib.callbacks = *callbacks;
}

const VT_Callbacks *VT_GetCallbacks()
{
    return &vt_lib.callbacks;
}

bool VT_Print(const char *text)
{
    if (!vt_lib.callbacks.messageSink)
        return true;
    vt_lib.callbacks.messageSink(text);
    return false;
}

int VT_Printf(const char *format, ...)
{
    if (!vt_lib.callbacks.messageSink)
        return 0;
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return vt_lib.callbacks.messageSink(text);
}

void VT_SetDataPath(const char *path)
{
    snprintf(vt_lib.dataPath, sizeof(vt_lib.dataPath), "%s", path ? path : "");
}

void *VT_MemAlloc(int size, int alignment, int flags)
{
    InterlockedIncrement(&vt_lib.allocationCount);
    void *block;
    if (vt_lib.callbacks.allocate)
        block = vt_lib.callbacks.allocate(size, alignment, flags);
    else
        block = _aligned_malloc(size > 0 ? size : 1, alignment > 0 ? alignment : 1);
    if (!block && size != 0 && !(flags & VT_ALLOC_QUIET))
        VT_Printf("Memory allocation failed. %d bytes, %d align", size, alignment);
    return block;
}

void *VT_MemRealloc(void *block, int size, int alignment, int flags)
{
    void *result;
    if (vt_lib.callbacks.reallocate)
        result = vt_lib.callbacks.reallocate(block, size, alignment, flags);
    else
        result = _aligned_realloc(block, size, alignment > 0 ? alignment : 1);
    if (!result && size != 0 && !(flags & VT_ALLOC_QUIET))
        VT_Print("Memory reallocation failed.");
    return result;
}

void VT_MemFree(void *block)
{
    InterlockedDecrement(&vt_lib.allocationCount);
    if (vt_lib.callbacks.free)
        vt_lib.callbacks.free(block);
    else if (block)
        _aligned_free(block);
}

int VT_GetAllocationCount()
{
    return vt_lib.allocationCount;
}

bool VT_LoadFile(const char *name, VT_FileBuffer *out, int alignment, int flags)
{
    if (vt_lib.callbacks.fileLoad)
        return vt_lib.callbacks.fileLoad(name, out, alignment, flags);

    char path[MAX_PATH];
    size_t prefix = strlen(vt_lib.dataPath);
    if (prefix && strncmp(name, vt_lib.dataPath, prefix) != 0)
        snprintf(path, sizeof(path), "%s%s", vt_lib.dataPath, name);
    else
        snprintf(path, sizeof(path), "%s", name);
    for (char *c = path; *c; ++c)
    {
        if (*c == '/')
            *c = '\\';
    }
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
    bool ok = out->data && (size == 0 || (ReadFile(file, out->data, size, &read, nullptr) && read == size));
    CloseHandle(file);
    if (!ok && out->data)
    {
        VT_MemFree(out->data);
        out->data = nullptr;
    }
    return ok;
}

void VT_FreeFileBuffer(VT_FileBuffer *buffer)
{
    if (vt_lib.callbacks.fileRelease)
    {
        vt_lib.callbacks.fileRelease(buffer);
        return;
    }
    InterlockedDecrement(&vt_lib.allocationCount);
    if (vt_lib.callbacks.free)
        vt_lib.callbacks.free(buffer->data);
    else if (buffer->data)
        _aligned_free(buffer->data);
    buffer->data = nullptr;
    buffer->size = 0;
    buffer->extra = 0;
}

void *VT_AcquireScratch()
{
    if (!vt_lib.scratch)
    {
        vt_lib.scratch = VT_MemAlloc(VT_SCRATCH_BYTES, 16, 0);
        if (!vt_lib.scratch)
            return nullptr;
    }
    ++vt_lib.scratchHolders;
    return vt_lib.scratch;
}

int VT_ReleaseScratch()
{
    if (vt_lib.scratchHolders <= 0)
        return 0;
    if (--vt_lib.scratchHolders > 0)
        return 1;
    VT_MemFree(vt_lib.scratch);
    vt_lib.scratch = nullptr;
    return 0;
}

uint64_t VT_GetTicks()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return (uint64_t)counter.QuadPart;
}

int VT_GetVersion()
{
    return VT_VERSION;
}

uint32_t VT_GetFreePhysicalMemory()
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
    if (counters.PeakWorkingSetSize >= status.dwTotalPhys)
        return 0;
    return (uint32_t)(status.dwTotalPhys - counters.PeakWorkingSetSize);
}

void VT_ResetStatistics()
{
    vt_lib.statistics[0] = 0;
    vt_lib.statistics[1] = 0;
}

void VT_SetProfileCallbacks(const VT_ProfileCallbacks *hooks)
{
    if (hooks)
        vt_lib.profile = *hooks;
    else
        vt_lib.profile = VT_ProfileCallbacks{};
}

bool VT_InCollision()
{
    return vt_lib.inCollision != 0;
}
