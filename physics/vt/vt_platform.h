// The rigid-body library's few calls into the operating system, in one place
// so that everything else of it is plain C++: the timer, files when the host
// gives no loader, the memory figures, aligned blocks when the host gives no
// allocator, and what its spin locks and lock-free carving need of threads.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct VT_FileBuffer;

// The high-resolution counter.
uint64_t VT_PlatformGetTicks();

// Reads the whole file at path into a block of VT_MemAlloc (alignment and
// flags passed on); out's size is set once the file is open and its size
// known. False when the file cannot be opened, its size does not fit the
// buffer's signed size, or it cannot be read (no block is kept then).
bool VT_PlatformLoadFile(const char *path, VT_FileBuffer *out, int alignment, int flags);

// Physical memory not taken by this process's peak working set; 0 when the
// figures cannot be had.
uint32_t VT_PlatformGetFreePhysicalMemory();

// Aligned blocks of the C run-time (a size of 0 still gives a block).
void *VT_PlatformAlignedAlloc(size_t size, size_t alignment);
void *VT_PlatformAlignedRealloc(void *block, size_t size, size_t alignment);
void VT_PlatformAlignedFree(void *block);

// The calling thread's id (never 0).
uint32_t VT_PlatformThreadId();
// Gives the processor to another ready thread, else gives up the time slice.
void VT_PlatformSwitchThread();
// Gives up the rest of the time slice.
void VT_PlatformSleepZero();
// Tells the processor that the thread spins.
void VT_PlatformSpinPause();

// Atomically: *target = exchange when *target == comparand; the value
// *target held. A full barrier.
void *VT_PlatformCompareExchangePointer(void *volatile *target, void *exchange, void *comparand);
