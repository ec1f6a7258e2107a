// The physical-memory pool "main" that holds zone data: one committed block
// used as a double-ended stack. The low stack serves allocations that outlive
// the level, the high stack those of the level. Every allocation belongs to a
// named group (a zone); groups are freed whole, newest first.
#pragma once

enum
{
    PMEM_STACK_LOW = 0,
    PMEM_STACK_HIGH = 1,
    PMEM_STACK_COUNT = 2,
    PMEM_MAX_GROUPS = 32,
    PMEM_MAIN_SIZE = 0x12c00000,   // 300 MB
};

struct PhysicalMemoryGroup
{
    const char *name;
    int pos;            // the stack's pos when the group began
};

struct PhysicalMemoryStack
{
    const char *activeName;    // group being allocated, or null
    int groupCount;
    // Low stack: bytes used from the start. High stack: offset of its lowest
    // used byte (starts at the pool's size).
    int pos;
    PhysicalMemoryGroup groups[PMEM_MAX_GROUPS];   // oldest first
};
static_assert(sizeof(PhysicalMemoryStack) == 268, "PhysicalMemoryStack layout");

struct PhysicalMemoryPool
{
    const char *name;
    char *buffer;
    PhysicalMemoryStack stacks[PMEM_STACK_COUNT];
    int size;
};
static_assert(sizeof(PhysicalMemoryPool) == 548, "PhysicalMemoryPool layout");

// Bytes missing for the last allocation (0 when it fitted); the zone loader
// reads it for its message.
extern int physicalMemoryShortfall;

// Commits the 300 MB pool once; a second call does nothing.
void PMem_Init();
// The same with a given size; a pool that already exists is released first.
// Used by tests to work with a small pool.
void PMem_InitWithSize(int size);
// Gives the pool back to the system (tests; the program keeps it for life).
void PMem_Release();
const PhysicalMemoryPool *PMem_GetPool();

// Opening and closing a named group on a stack (allocType is the stack).
void PMem_BeginAlloc(const char *name, int allocType);
void PMem_EndAlloc(const char *name, int allocType);
void *PMem_Alloc(int size, int alignment, int allocType);
// Frees the group named by this very pointer, which must be the newest of the
// stack; an unknown name is ignored.
void PMem_Free(const char *name, int allocType);
void PMem_Report();
