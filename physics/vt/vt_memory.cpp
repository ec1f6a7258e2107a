// The rigid-body library's frame: host callbacks, the memory wrappers, file
// loading, the shared scratch block, the timer and the memory queries.
#include "physics/vt/vt_local.h"

#include "physics/vt/vt_platform.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Holds the library's one shared state, through which the functions below route memory, messages,
// files and profiling. Each service goes to the host's callback when one is set; memory and files
// otherwise fall back to the platform layer, while messages and profile zones are dropped.
// Callbacks should be set before the first allocation and kept, because a block must be freed by
// the same side that allocated it.
VT_Library vt_lib;

void VT_SetCallbacks(const VT_Callbacks *callbacks)
{
    vt_lib.callbacks = *callbacks;
}

const VT_Callbacks *VT_GetCallbacks()
{
    return &vt_lib.callbacks;
}

// True means there was no sink to take the text; false means it was handed over.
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
    // Longer messages are cut to 511 characters and a terminator.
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
    // Counted per call, even when the allocation fails. VT_MemFree counts down per call too, null
    // included, so the count balances only when the calls are paired.
    vt_lib.allocationCount.fetch_add(1);
    void *block;
    // The platform path raises a zero size to 1, so an empty request still gets a block of its
    // own.
    if (vt_lib.callbacks.allocate)
        block = vt_lib.callbacks.allocate(size, alignment, flags);
    else
        block = VT_PlatformAlignedAlloc(size > 0 ? size : 1, alignment > 0 ? alignment : 1);
    if (!block && size != 0 && !(flags & VT_ALLOC_QUIET))
        VT_Printf("Memory allocation failed. %d bytes, %d align", size, alignment);
    return block;
}

// Leaves the allocation count alone, since a resized block takes the place of the old one.
void *VT_MemRealloc(void *block, int size, int alignment, int flags)
{
    void *result;
    if (vt_lib.callbacks.reallocate)
        result = vt_lib.callbacks.reallocate(block, size, alignment, flags);
    else
        result = VT_PlatformAlignedRealloc(block, size, alignment > 0 ? alignment : 1);
    // A null result for size zero is a release and not a failure, so it is not reported.
    if (!result && size != 0 && !(flags & VT_ALLOC_QUIET))
        VT_Print("Memory reallocation failed.");
    return result;
}

void VT_MemFree(void *block)
{
    vt_lib.allocationCount.fetch_sub(1);
    if (vt_lib.callbacks.free)
        vt_lib.callbacks.free(block);
    else if (block)
        VT_PlatformAlignedFree(block);
}

int VT_GetAllocationCount()
{
    return vt_lib.allocationCount.load();
}

bool VT_LoadFile(const char *name, VT_FileBuffer *out, int alignment, int flags)
{
    if (vt_lib.callbacks.fileLoad)
        return vt_lib.callbacks.fileLoad(name, out, alignment, flags);

    char path[VT_PATH_BYTES];
    size_t prefix = strlen(vt_lib.dataPath);
    // The data path is joined as it stands, so it must end in its own separator: "data/" and
    // "a.bin" become "data/a.bin". A name that already starts with it is not prefixed twice. The
    // comparison runs before the slashes are turned, so both must use the same kind.
    if (prefix && strncmp(name, vt_lib.dataPath, prefix) != 0)
        snprintf(path, sizeof(path), "%s%s", vt_lib.dataPath, name);
    else
        snprintf(path, sizeof(path), "%s", name);
    for (char *c = path; *c; ++c)
    {
        if (*c == '/')
            *c = '\\';
    }
    return VT_PlatformLoadFile(path, out, alignment, flags);
}

void VT_FreeFileBuffer(VT_FileBuffer *buffer)
{
    if (vt_lib.callbacks.fileRelease)
    {
        vt_lib.callbacks.fileRelease(buffer);
        return;
    }
    // Matches the count taken by VT_MemAlloc when the platform loader made the buffer.
    vt_lib.allocationCount.fetch_sub(1);
    if (vt_lib.callbacks.free)
        vt_lib.callbacks.free(buffer->data);
    else if (buffer->data)
        VT_PlatformAlignedFree(buffer->data);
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
    // Counted only once the block exists, so a failed acquire needs no release. All holders get
    // the same block and share its contents.
    ++vt_lib.scratchHolders;
    return vt_lib.scratch;
}

// Returns 1 while other holders remain, and 0 when the block was freed or nobody held it.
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
    return VT_PlatformGetTicks();
}

int VT_GetVersion()
{
    return VT_VERSION;
}

uint32_t VT_GetFreePhysicalMemory()
{
    return VT_PlatformGetFreePhysicalMemory();
}

void VT_ResetStatistics()
{
    vt_lib.statistics[0] = 0;
    vt_lib.statistics[1] = 0;
}

void VT_SetProfileCallbacks(const VT_ProfileCallbacks *hooks)
{
    // Null clears every hook, which turns profiling off.
    if (hooks)
        vt_lib.profile = *hooks;
    else
        vt_lib.profile = VT_ProfileCallbacks{};
}

void VT_ProfileBegin(int zone)
{
    if (vt_lib.profile.zoneBegin)
        vt_lib.profile.zoneBegin(zone);
}

void VT_ProfileEnd(int zone)
{
    if (vt_lib.profile.zoneEnd)
        vt_lib.profile.zoneEnd(zone);
}

bool VT_InCollision()
{
    return vt_lib.inCollision != 0;
}
