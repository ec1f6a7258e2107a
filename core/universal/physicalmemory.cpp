// The physical-memory pool: committed once, then handed out from its two ends
// in named groups that are freed newest first.
#include "core/universal/physicalmemory.h"

#include <windows.h>

#include <string.h>

#include "core/com_error.h"
#include "core/com_print.h"

// Hands out one committed block from both ends: the low stack's position climbs from 0, the high
// stack's descends from the pool size, and the free space is the gap between them. A group records
// only its stack's position at the moment it began, so freeing it restores that position and gives
// up everything allocated since. The positions, groups and this shortfall are shared static state
// that the code changes without locking.
int physicalMemoryShortfall;

namespace
{
const char *const PMEM_SOURCE_NAME = "universal/physicalmemory";
const int OOM_LINE_LOW_STACK = 966;
const int OOM_LINE_HIGH_STACK = 1000;

PhysicalMemoryPool pmem;

double PMem_Megabytes(int bytes)
{
    return bytes * (1.0 / (1024.0 * 1024.0));
}

const char *PMem_GroupName(const PhysicalMemoryGroup &group)
{
    return group.name ? group.name : "";
}

PhysicalMemoryStack *PMem_Stack(int allocType)
{
    if (allocType != PMEM_STACK_LOW && allocType != PMEM_STACK_HIGH)
        Com_Error(ERR_FATAL, "physical memory stack %i does not exist", allocType);
    return &pmem.stacks[allocType];
}
} // namespace

// Any earlier pool is released first, so pointers into it become invalid.
void PMem_InitWithSize(int size)
{
    PMem_Release();
    char *buffer = (char *)VirtualAlloc(nullptr, (SIZE_T)size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!buffer)
        Sys_OutOfMemErrorInternal(PMEM_SOURCE_NAME, __LINE__);
    memset(&pmem, 0, sizeof(pmem));
    pmem.name = "main";
    pmem.buffer = buffer;
    pmem.stacks[PMEM_STACK_HIGH].pos = size;
    pmem.size = size;
    physicalMemoryShortfall = 0;
}

// Does nothing while a pool exists, so a size chosen through PMem_InitWithSize stays in force.
void PMem_Init()
{
    if (pmem.buffer)
        return;
    PMem_InitWithSize(PMEM_MAIN_SIZE);
}

void PMem_Release()
{
    if (pmem.buffer)
        VirtualFree(pmem.buffer, 0, MEM_RELEASE);
    memset(&pmem, 0, sizeof(pmem));
}

const PhysicalMemoryPool *PMem_GetPool()
{
    return &pmem;
}

// The pool must already exist: creating it later, from PMem_Alloc, clears both stacks and this
// group with them. Only the name pointer is kept, so the text must outlive the group.
void PMem_BeginAlloc(const char *name, int allocType)
{
    PhysicalMemoryStack *stack = PMem_Stack(allocType);
    // The group table is fixed; one more group would write past it.
    if (stack->groupCount >= PMEM_MAX_GROUPS)
        Com_Error(ERR_FATAL, "too many physical memory groups (%i) for '%s'", PMEM_MAX_GROUPS, name);
    stack->activeName = name;
    stack->groups[stack->groupCount].name = name;
    stack->groups[stack->groupCount].pos = stack->pos;
    ++stack->groupCount;
}

// Leaves the group and its memory in place; only PMem_Free gives the space back.
void PMem_EndAlloc(const char *name, int allocType)
{
    (void)name;
    PMem_Stack(allocType)->activeName = nullptr;
}

void *PMem_Alloc(int size, int alignment, int allocType)
{
    PMem_Init();
    PhysicalMemoryStack *stack = PMem_Stack(allocType);
    if (alignment < 1)
        alignment = 1;
    // The mask rounds correctly only for powers of two. The 64-bit arithmetic keeps a large size
    // from wrapping past the bounds checks.
    long long mask = (long long)alignment - 1;
    PhysicalMemoryStack &low = pmem.stacks[PMEM_STACK_LOW];
    PhysicalMemoryStack &high = pmem.stacks[PMEM_STACK_HIGH];

    if (allocType == PMEM_STACK_LOW)
    {
        // Rounds up: position 100 with alignment 16 starts at 112, and 50 bytes then move the
        // position to 162.
        long long start = ((long long)low.pos + mask) & ~mask;
        long long newPos = start + size;
        physicalMemoryShortfall = 0;
        if (size < 0 || newPos > high.pos)
        {
            physicalMemoryShortfall = (int)(newPos - high.pos);
            Com_PrintError(CON_CHANNEL_SYSTEM, "Need %i more bytes of '%s' physical ram for alloc to succeed\n",
                           physicalMemoryShortfall, pmem.name);
            Sys_OutOfMemErrorInternal(PMEM_SOURCE_NAME, OOM_LINE_LOW_STACK);
        }
        stack->pos = (int)newPos;
        return pmem.buffer + start;
    }

    // The high end subtracts the size and then rounds down: position 1000, size 50 and alignment
    // 16 give 950, then 944. The padding lies above the block.
    long long start = ((long long)high.pos - size) & ~mask;
    physicalMemoryShortfall = 0;
    if (size < 0 || start < low.pos)
    {
        physicalMemoryShortfall = (int)(low.pos - start);
        Sys_OutOfMemErrorInternal(PMEM_SOURCE_NAME, OOM_LINE_HIGH_STACK);
    }
    stack->pos = (int)start;
    return pmem.buffer + start;
}

void PMem_Free(const char *name, int allocType)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "PMem_Free( %s, %d )\n", name ? name : "", allocType);
    PhysicalMemoryStack *stack = PMem_Stack(allocType);
    int index = -1;
    for (int i = stack->groupCount - 1; i >= 0; --i)
    {
        // Compares pointers, not text, so the caller must pass the same pointer it gave
        // PMem_BeginAlloc.
        if (stack->groups[i].name == name)
        {
            index = i;
            break;
        }
    }
    // A null name can match a group whose name was already cleared, so it is turned away here as
    // well.
    if (index < 0 || !name)
        return;
    // Cleared before the order check, so a group freed too early keeps its slot but is marked for
    // the loop below to drop once it is on top.
    stack->groups[index].name = nullptr;
    if (index != stack->groupCount - 1)
        Com_Error(ERR_FATAL, "free does not match allocation");
    // Drop the group and any older ones whose names were already cleared.
    while (stack->groupCount > 0 && !stack->groups[stack->groupCount - 1].name)
    {
        --stack->groupCount;
        stack->pos = stack->groups[stack->groupCount].pos;
    }
}

void PMem_Report()
{
    const PhysicalMemoryStack &high = pmem.stacks[PMEM_STACK_HIGH];
    const PhysicalMemoryStack &low = pmem.stacks[PMEM_STACK_LOW];
    for (int i = 0; i < high.groupCount; ++i)
    {
        // A high group ends where the next newer one began. With groups begun at 1000 and 900 and
        // the position now at 700, the sizes are 100 and 200.
        int below = i + 1 < high.groupCount ? high.groups[i + 1].pos : high.pos;
        Com_Printf(CON_CHANNEL_SYSTEM, "%-18.18s %5.1f\n", PMem_GroupName(high.groups[i]),
                   PMem_Megabytes(high.groups[i].pos - below));
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "free physical      %5.1f\n", PMem_Megabytes(high.pos - low.pos));
    // Newest first, so the whole report runs from the top of the pool down to its base.
    for (int i = low.groupCount - 1; i >= 0; --i)
    {
        int above = i + 1 < low.groupCount ? low.groups[i + 1].pos : low.pos;
        Com_Printf(CON_CHANNEL_SYSTEM, "%-18.18s %5.1f\n", PMem_GroupName(low.groups[i]),
                   PMem_Megabytes(above - low.groups[i].pos));
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "------------------------\n");
}
