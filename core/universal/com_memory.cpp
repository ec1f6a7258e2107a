// The hunk with its permanent and temporary parts at both ends, the
// file-data table, user hunks, the debug user hunk, heap and page blocks, and
// the "meminfo" report.
#include "core/universal/com_memory.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "core/cmd.h"
#include "core/com_error.h"
#include "core/com_main.h"
#include "core/com_print.h"
#include "core/com_string.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/sys_events.h"
#include "core/universal/physicalmemory.h"
#include "animation/animation.h"
#include "database/database.h"
#include "game/game.h"
#include "renderer/renderer.h"
#include "script/script.h"

// Reserves one address range for the hunk and commits pages just where its ends are in use: low
// memory grows up from the base and high memory down from the top, each with a temporary part
// beyond its permanent part. Allocations and resets move the marks in the shared hunk record, then
// call Hunk_SyncCommittedPages to match the pages to them. File-data records can lie in that
// memory, so a reset must unlink the records it frees before their pages go. User hunks are
// separate chains of blocks that commit pages as they fill, and the heap and page functions depend
// on neither.
unsigned char scratchStack[SCRATCH_STACK_SIZE];
int scratchPos;
int wholeFileBuffersOut;

namespace
{
// Failures name this file as the messages have always named it.
const char *const MEMORY_SOURCE_NAME = "universal/com_memory";
// Constants in place of __LINE__, so a reported failure keeps its number when the code around it
// moves.
const int OOM_LINE_COMMIT = 391;
const int OOM_LINE_Z_MALLOC = 533;
const int OOM_LINE_HUNK_RESERVE = 1414;

const int HUNK_PAGE_SIZE = 4096;
// Ranges up to this size ask for MEM_TOP_DOWN, which makes Windows choose high addresses for a new
// reservation.
const int TOP_DOWN_LIMIT = 128 * 1024;
const int MEGABYTE = 1024 * 1024;
// Hunk_FreeTempMemory repeats the rounding to this value to find where the newest header must
// start, so both functions have to use the same one.
const int TEMP_ALIGN = 16;
const int USER_HUNK_ALIGN = 32;
const int DEBUG_HUNK_SIZE = 32 * 1024 * 1024;

// File-data types whose data holds references that their subsystem must
// release when the entry is dropped: the model subsystem's, and destructible
// definitions read from files (their piece labels).
enum
{
    FILE_DATA_ANIM_LIST = 2,
    FILE_DATA_MODEL_BONE_NAMES = 4,
    FILE_DATA_ANIM_NAMES = 6,
    FILE_DATA_MODEL = 5,
    FILE_DATA_DESTRUCTIBLE_DEF = 9,
};

// Low marks count bytes from the base, high marks count bytes down from the end. The permanent
// mark of an end never exceeds its temporary mark, and lowTemp + highTemp never exceeds total. A
// null base means that there is no hunk.
HunkMemory hunk;
// Committed pages: [0, committedLowEnd) and [committedHighStart, total), as
// offsets from the base, both on page boundaries.
int committedLowEnd;
// Equal to hunk.total while no page of the high end is committed.
int committedHighStart;

// New records go to the front of their bucket, so a later record hides an earlier one of the same
// name and type.
FileDataEntry *fileDataBuckets[FILE_DATA_BUCKETS];
// Kept apart from the buckets, so Hunk_FindDataForFile does not find these records.
FileDataEntry *animListChain;

HunkUser *debugUser;

ConsoleCommand Com_Meminfo_f_VAR;
ConsoleCommand Com_PMeminfo_f_VAR;

[[noreturn]] void Hunk_OutOfMemory(int line)
{
    Sys_OutOfMemErrorInternal(MEMORY_SOURCE_NAME, line);
}

int PageUp(int offset)
{
    // 5000 becomes 8192, while 4096 and 0 stay as they are.
    return (int)(((unsigned)offset + HUNK_PAGE_SIZE - 1) & ~(unsigned)(HUNK_PAGE_SIZE - 1));
}

int PageDown(int offset)
{
    // 5000 becomes 4096.
    return offset & ~(HUNK_PAGE_SIZE - 1);
}

char *AlignPointer(char *p, int alignment)
{
    // The mask is right only for a power of two: 16 gives 15, whose bits are the ones to clear.
    uintptr_t mask = (uintptr_t)alignment - 1;
    return (char *)(((uintptr_t)p + mask) & ~mask);
}

bool IsPowerOfTwo(int value)
{
    // Subtracting 1 flips the lowest set bit and those under it, so a single set bit leaves
    // nothing: 16 & 15 is 0, but 12 & 11 is 8.
    return value > 0 && (value & (value - 1)) == 0;
}

bool FastFilesInUse()
{
    return useFastFile && useFastFile->current.enabled;
}

void Hunk_CommitRange(char *start, int size)
{
    if (size <= 0)
        return;
    DWORD type = MEM_COMMIT;
    if (size <= TOP_DOWN_LIMIT)
        type |= MEM_TOP_DOWN;
    // Committing a page that is already committed leaves its contents alone, so the two ends may
    // both commit a page they share.
    if (!VirtualAlloc(start, (SIZE_T)size, type, PAGE_READWRITE))
        Hunk_OutOfMemory(OOM_LINE_COMMIT);
}

void Hunk_DecommitRange(char *start, int size)
{
    // The guard matters for 0 as well: VirtualFree with size 0 at the base would decommit the
    // whole reservation. Hunk_SyncCommittedPages also passes sizes that are zero or negative when
    // the other end covers the range.
    if (size > 0)
        VirtualFree(start, (SIZE_T)size, MEM_DECOMMIT);
}

// Makes the committed pages exactly those that hold used bytes of either end.
// A page shared by the two ends stays committed while either uses it.
void Hunk_SyncCommittedPages()
{
    if (!hunk.base)
        return;
    int wantLowEnd = PageUp(hunk.lowTemp);
    // With a total of 65536 and 5000 high bytes in use, the high part starts at 60536 and its
    // first page at 57344.
    int wantHighStart = PageDown(hunk.total - hunk.highTemp);
    if (wantLowEnd > hunk.total)
        wantLowEnd = hunk.total;
    if (wantHighStart < 0)
        wantHighStart = 0;

    // Both ends grow before either shrinks.
    if (wantLowEnd > committedLowEnd)
        Hunk_CommitRange(hunk.base + committedLowEnd, wantLowEnd - committedLowEnd);
    if (wantHighStart < committedHighStart)
        Hunk_CommitRange(hunk.base + wantHighStart, committedHighStart - wantHighStart);

    if (wantLowEnd < committedLowEnd)
    {
        // Stops where the high end's pages begin. If low pages reached 12288, now need 4096, and
        // the high end needs everything from 8192, only 4096 to 8192 is given back.
        int end = committedLowEnd < wantHighStart ? committedLowEnd : wantHighStart;
        Hunk_DecommitRange(hunk.base + wantLowEnd, end - wantLowEnd);
    }
    if (wantHighStart > committedHighStart)
    {
        // The mirror case: pages that the low end still needs are left out.
        int start = committedHighStart > wantLowEnd ? committedHighStart : wantLowEnd;
        Hunk_DecommitRange(hunk.base + start, wantHighStart - start);
    }
    committedLowEnd = wantLowEnd;
    committedHighStart = wantHighStart;
}

void Hunk_ReleaseFileData(FileDataEntry *entry)
{
    // Reads the entry and its data, so it must run while their pages are still committed. Types
    // without a case hold nothing to release.
    switch (entry->type)
    {
    case FILE_DATA_ANIM_LIST:
        XAnimReleaseList((XAnim *)entry->data);
        break;
    case FILE_DATA_MODEL_BONE_NAMES:
        XModelReleaseBoneNames((XModel *)entry->data);
        break;
    case FILE_DATA_ANIM_NAMES:
        XAnimReleaseNames((XAnimParts *)entry->data);
        break;
    case FILE_DATA_DESTRUCTIBLE_DEF:
        DestructibleDef_ReleaseStrings((DestructibleDef *)entry->data);
        break;
    default:
        break;
    }
}

void Hunk_DropFileDataInChain(FileDataEntry **link, const char *low, const char *high)
{
    // Walks by the address of the link rather than of the entry, so the head of the chain and
    // later entries are removed the same way.
    while (*link)
    {
        FileDataEntry *entry = *link;
        const char *record = (const char *)entry;
        // The address of the record decides, not that of the data it points to.
        if (record >= low && record < high)
        {
            *link = entry->next;
            Hunk_ReleaseFileData(entry);
        }
        else
        {
            link = &entry->next;
        }
    }
}

// Unlinks every entry whose record lies in the free middle of the hunk.
void Hunk_DropFreedFileData()
{
    if (!hunk.base)
        return;
    // Bounded by the permanent marks, so records in temporary memory are dropped too.
    const char *low = hunk.base + hunk.lowPermanent;
    const char *high = hunk.base + hunk.total - hunk.highPermanent;
    for (int i = 0; i < FILE_DATA_BUCKETS; ++i)
        Hunk_DropFileDataInChain(&fileDataBuckets[i], low, high);
    Hunk_DropFileDataInChain(&animListChain, low, high);
}

FileDataEntry *Hunk_NewFileDataEntry(const char *name, int type, void *data, HunkAllocFunc alloc)
{
    size_t length = strlen(name);
    // The name is stored inside the record, right behind its fields, with room for the terminator.
    // The allocator passed in decides how long the record lives.
    FileDataEntry *entry = (FileDataEntry *)alloc((int)(offsetof(FileDataEntry, name) + length + 1));
    entry->data = data;
    entry->type = (uint8_t)type;
    memcpy(entry->name, name, length + 1);
    return entry;
}

// An array filled by a listing; entries beyond its capacity are left out.
struct DataList
{
    void **array;
    int capacity;
    int count;
};

void Hunk_AddDataToList(DataList *list, void *data)
{
    // A list with capacity 0 is never written to, so its array may be null.
    if (list->count < list->capacity)
        list->array[list->count++] = data;
}

// Gives the renderer's typed enumerators a callback that matches; user must point to a DataList.
template <typename T> void Hunk_AddToList(T *data, void *user)
{
    Hunk_AddDataToList((DataList *)user, data);
}

void Hunk_AddAssetToList(XAssetHeader header, void *user)
{
    Hunk_AddDataToList((DataList *)user, header.data);
}

void Hunk_PrintMemInfo()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%8i bytes total hunk\n", hunk.total);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%8i low permanent\n", hunk.lowPermanent);
    // The figure is the mark itself and so includes the permanent part: 1000 permanent and 300
    // temporary bytes print as 1300.
    if (hunk.lowTemp != hunk.lowPermanent)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%8i low temp\n", hunk.lowTemp);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%8i high permanent\n", hunk.highPermanent);
    if (hunk.highTemp != hunk.highPermanent)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%8i high temp\n", hunk.highTemp);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
    // Counts the permanent parts only.
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%8i total hunk in use\n", hunk.lowPermanent + hunk.highPermanent);
    if (FastFilesInUse())
        PMem_Report();
    Com_Printf(CON_CHANNEL_DONT_FILTER, "\n");
}

void Com_PMeminfo_f() {}

HunkUser *Hunk_UserCreateBlock(int maxSize, const char *name, bool fixed)
{
    int reserve = PageUp(maxSize > HUNK_PAGE_SIZE ? maxSize : HUNK_PAGE_SIZE);
    DWORD type = MEM_RESERVE;
    if (reserve <= TOP_DOWN_LIMIT)
        type |= MEM_TOP_DOWN;
    char *block = (char *)VirtualAlloc(nullptr, (SIZE_T)reserve, type, PAGE_READWRITE);
    if (!block)
        Hunk_OutOfMemory(OOM_LINE_COMMIT);
    // Commits just the first page, which holds the HunkUser header; Hunk_UserAlloc commits more as
    // the block fills.
    if (!VirtualAlloc(block, HUNK_PAGE_SIZE, MEM_COMMIT, PAGE_READWRITE))
        Hunk_OutOfMemory(OOM_LINE_COMMIT);
    HunkUser *user = (HunkUser *)block;
    // A new block starts as its own current block; when it extends a hunk, the first block's
    // pointer is moved to it.
    user->current = user;
    user->next = nullptr;
    user->reserveSize = reserve;
    user->end = block + reserve;
    user->pos = AlignPointer(block + sizeof(HunkUser), USER_HUNK_ALIGN);
    user->committedEnd = block + PageUp((int)(user->pos - block));
    // Keeps the pointer, not a copy, so the text must outlive the hunk.
    user->name = name;
    user->fixedSize = fixed;
    return user;
}

bool Hunk_UserFits(const HunkUser *block, const char *start, int size)
{
    // Aligning can push start past the end, so that is tested before the subtraction. Comparing
    // with the remaining bytes avoids an overflow in start + size.
    return size >= 0 && (uintptr_t)start <= (uintptr_t)block->end &&
           (uintptr_t)size <= (uintptr_t)block->end - (uintptr_t)start;
}
} // namespace

// ---------------------------------------------------------------------------
// The hunk

void Com_InitHunkMemoryOfSize(int total)
{
    if (wholeFileBuffersOut)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk initialization failed. File system load stack not zero");
    if (hunk.base)
        Com_ReleaseHunkMemory();

    int size = PageUp(total > 0 ? total : HUNK_PAGE_SIZE);
    char *base = (char *)VirtualAlloc(nullptr, (SIZE_T)size, MEM_RESERVE, PAGE_READWRITE);
    if (!base)
        Hunk_OutOfMemory(OOM_LINE_HUNK_RESERVE);
    hunk.base = base;
    hunk.total = size;
    hunk.lowPermanent = hunk.lowTemp = 0;
    hunk.highPermanent = hunk.highTemp = 0;
    committedLowEnd = 0;
    committedHighStart = size;
    Hunk_DropFreedFileData();
    Hunk_DecommitRange(hunk.base, hunk.total);

    // A second initialization finds the commands in place and does not add them again.
    if (!Cmd_FindCommand("meminfo"))
        Cmd_AddCommand("meminfo", Com_Meminfo_f, &Com_Meminfo_f_VAR);
    if (!Cmd_FindCommand("pmeminfo"))
        Cmd_AddCommand("pmeminfo", Com_PMeminfo_f, &Com_PMeminfo_f_VAR);
}

void Com_InitHunkMemory()
{
    if (wholeFileBuffersOut)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk initialization failed. File system load stack not zero");
    // Comes before the lookup of r_reflectionProbeGenerate below.
    R_ReflectionProbeRegisterDvars();
    int total = HUNK_SIZE_DEFAULT;
    if (FastFilesInUse())
        total = HUNK_SIZE_FAST_FILE;
    const Dvar *probes = Dvar_FindVar("r_reflectionProbeGenerate");
    // Tested last, so the size for reflection probes wins over the one for fast files.
    if (probes && probes->current.enabled)
        total = HUNK_SIZE_REFLECTION_PROBES;
    Com_InitHunkMemoryOfSize(total);
}

void Com_ReleaseHunkMemory()
{
    if (!hunk.base)
        return;
    // Unlinks the file data and releases its references while the records can still be read.
    Hunk_ShutdownMemory();
    // MEM_RELEASE requires size 0 and the address that the reservation returned.
    VirtualFree(hunk.base, 0, MEM_RELEASE);
    // The null base sends later temporary allocations to the heap.
    hunk = HunkMemory();
    committedLowEnd = 0;
    committedHighStart = 0;
}

const HunkMemory *Hunk_GetMemory()
{
    return &hunk;
}

bool Hunk_DataOnHunk(const void *data)
{
    const char *p = (const char *)data;
    // Tests the whole reservation, so an address in the free middle counts as on the hunk although
    // its page may not be committed.
    return hunk.base && p >= hunk.base && p < hunk.base + hunk.total;
}

void *Hunk_AllocLowAlign(int alignment, int size)
{
    if (!IsPowerOfTwo(alignment))
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk_AllocLowAlign: alignment %i is not a power of two", alignment);
    // A permanent block would land on top of the live temporary blocks.
    if (hunk.lowTemp != hunk.lowPermanent)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Hunk_AllocLowAlign failed on %i bytes: low temporary memory is in use up to %i "
                                     "bytes, above the low permanent end at %i",
                  size, hunk.lowTemp, hunk.lowPermanent);
    // From a low mark of 10, 20 bytes aligned to 16 start at 16 and end at 36. The sums are 64
    // bits wide so that a huge size cannot wrap past the test below.
    long long start = ((long long)hunk.lowPermanent + alignment - 1) & ~(long long)(alignment - 1);
    long long newLow = start + size;
    // Measured against highTemp, so live temporary blocks of the other end are respected. An exact
    // fit is allowed.
    if (size < 0 || newLow + hunk.highTemp > hunk.total)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Hunk_AllocLowAlign failed on %i bytes (total %i MB, low %i MB, high %i MB)", size,
                  hunk.total / MEGABYTE, (int)(newLow / MEGABYTE), hunk.highTemp / MEGABYTE);
    hunk.lowPermanent = hunk.lowTemp = (int)newLow;
    // Must come before the memset, which would otherwise write to uncommitted pages.
    Hunk_SyncCommittedPages();
    char *block = hunk.base + start;
    // A page that stayed committed can still hold bytes of earlier blocks.
    if (size)
        memset(block, 0, (size_t)size);
    return block;
}

void *Hunk_AllocAlign(int alignment, int size)
{
    if (!IsPowerOfTwo(alignment))
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk_AllocAlign: alignment %i is not a power of two", alignment);
    if (hunk.highTemp != hunk.highPermanent)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Hunk_AllocAlign failed on %i bytes: high temporary memory is in use up to %i "
                                     "bytes, above the high permanent end at %i",
                  size, hunk.highTemp, hunk.highPermanent);
    // Rounds the distance from the top: with 10 bytes in use, 20 bytes aligned to 16 give 45
    // rounded down to 32, so the block starts 32 bytes below the end. The total is a multiple of
    // the page size, so the start is aligned for alignments up to a page.
    long long newHigh = ((long long)hunk.highPermanent + size + alignment - 1) & ~(long long)(alignment - 1);
    if (size < 0 || hunk.lowTemp + newHigh > hunk.total)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hunk_AllocAlign failed on %i bytes (total %i MB, low %i MB, high %i MB)",
                  size, hunk.total / MEGABYTE, hunk.lowTemp / MEGABYTE, (int)(newHigh / MEGABYTE));
    hunk.highPermanent = hunk.highTemp = (int)newHigh;
    Hunk_SyncCommittedPages();
    char *block = hunk.base + hunk.total - hunk.highPermanent;
    if (size)
        memset(block, 0, (size_t)size);
    return block;
}

void *Hunk_AllocLow(int size)
{
    return Hunk_AllocLowAlign(4, size);
}

void *Hunk_Alloc(int size)
{
    return Hunk_AllocAlign(4, size);
}

bool Hunk_TempMemoryFits(int size)
{
    // Without a hunk, Hunk_AllocateTempMemory turns to the heap, so there is no hunk limit to
    // test.
    if (!hunk.base)
        return size >= 0;
    // Must use the same rounding and header size as Hunk_AllocateTempMemory, or the answer would
    // differ from what the allocation does.
    long long start = ((long long)hunk.lowTemp + TEMP_ALIGN - 1) & ~(long long)(TEMP_ALIGN - 1);
    long long newLow = start + (long long)sizeof(HunkTempHeader) + size;
    return size >= 0 && newLow + hunk.highTemp <= hunk.total;
}

void *Hunk_AllocateTempMemory(int size)
{
    // Such a block has no header, so it must also be freed while there is no hunk;
    // Hunk_FreeTempMemory chooses its path by the same test.
    if (!hunk.base)
        return Z_Malloc(size);
    int oldLow = hunk.lowTemp;
    long long start = ((long long)oldLow + TEMP_ALIGN - 1) & ~(long long)(TEMP_ALIGN - 1);
    long long newLow = start + (long long)sizeof(HunkTempHeader) + size;
    long long excess = newLow + hunk.highTemp - hunk.total;
    if (size < 0 || excess > 0)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Hunk_AllocateTempMemory: failed on %i bytes (total %i MB, low %i MB, high %i MB), "
                                     "needs %i more hunk bytes",
                  size + (int)sizeof(HunkTempHeader), hunk.total / MEGABYTE, (int)(newLow / MEGABYTE),
                  hunk.highTemp / MEGABYTE, (int)excess);
    hunk.lowTemp = (int)newLow;
    Hunk_SyncCommittedPages();
    HunkTempHeader *header = (HunkTempHeader *)(hunk.base + start);
    header->magic = HUNK_TEMP_MAGIC;
    // Includes the alignment gap, so that freeing restores the old mark exactly. From a mark of
    // 100 the header starts at 112, and a 50-byte request records 62 plus the header size.
    header->size = hunk.lowTemp - oldLow;
    // Unlike permanent blocks, the memory is not cleared and may hold old bytes.
    return header + 1;
}

void Hunk_FreeTempMemory(void *block)
{
    if (!block)
        return;
    if (!hunk.base)
    {
        Z_Free(block);
        return;
    }
    char *p = (char *)block;
    // Checked before the header is read. An address equal to the low temp mark is valid, since a
    // block of size 0 ends where it starts.
    if (p < hunk.base + (int)sizeof(HunkTempHeader) || p > hunk.base + hunk.lowTemp)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk_FreeTempMemory: bad magic");
    HunkTempHeader *header = (HunkTempHeader *)block - 1;
    if (header->magic != HUNK_TEMP_MAGIC)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk_FreeTempMemory: bad magic");
    // Only the newest block may go: lowering low temp under a newer block
    // would decommit the pages it still uses.
    int start = (int)((char *)header - hunk.base);
    int oldLow = hunk.lowTemp - header->size;
    // Repeats the allocation's rounding: an old mark of 100 must lead back to a header at 112. For
    // an older block the result does not match its header.
    if (header->size < (int)sizeof(HunkTempHeader) || oldLow < hunk.lowPermanent ||
        ((oldLow + TEMP_ALIGN - 1) & ~(TEMP_ALIGN - 1)) != start)
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "Hunk_FreeTempMemory: the block is not the newest temporary block");
    // Written before the sync, which may decommit the header's page. If the page stays, a second
    // free of the block meets the wrong magic.
    header->magic = HUNK_TEMP_MAGIC_FREED;
    hunk.lowTemp = oldLow;
    Hunk_SyncCommittedPages();
}

void Hunk_ClearTempMemory()
{
    // Whole-file buffers live in low temporary memory: once it is cleared
    // none is out any more, even when an error unwound past the FS_FreeFile
    // of its reader (a failing command inside an executed file).
    wholeFileBuffersOut = 0;
    if (!hunk.base)
        return;
    hunk.lowTemp = hunk.lowPermanent;
    Hunk_SyncCommittedPages();
}

void *Hunk_AllocateTempMemoryHigh(int size)
{
    // High temporary blocks carry no header and cannot be freed singly; Hunk_ClearTempMemoryHigh
    // drops them together. With no hunk the total is 0, so a positive size fails.
    long long newHigh = ((long long)hunk.highTemp + size + TEMP_ALIGN - 1) & ~(long long)(TEMP_ALIGN - 1);
    if (size < 0 || hunk.lowTemp + newHigh > hunk.total)
        Com_Error(ERR_DROP,
                  ERR_LITERAL_MARKER "Hunk_AllocateTempMemoryHigh: failed on %i bytes (total %i MB, low %i MB, high %i MB)",
                  size, hunk.total / MEGABYTE, hunk.lowTemp / MEGABYTE, (int)(newHigh / MEGABYTE));
    hunk.highTemp = (int)newHigh;
    Hunk_SyncCommittedPages();
    return hunk.base + hunk.total - hunk.highTemp;
}

void Hunk_ClearTempMemoryHigh()
{
    if (!hunk.base)
        return;
    hunk.highTemp = hunk.highPermanent;
    Hunk_SyncCommittedPages();
}

int Hunk_GetLowMark()
{
    return hunk.lowPermanent;
}

void Hunk_ResetLowToMark(int mark)
{
    if (!hunk.base)
        return;
    // A mark above the present end would declare memory permanent that was never allocated.
    if (mark < 0 || mark > hunk.lowPermanent)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Hunk_ResetLowToMark: mark %i is outside the low permanent memory (%i bytes)",
                  mark, hunk.lowPermanent);
    // Low temporary blocks are discarded along with the permanent memory above the mark.
    hunk.lowPermanent = hunk.lowTemp = mark;
    // Must precede the sync, because dropping a record reads it and the sync may decommit its
    // page.
    Hunk_DropFreedFileData();
    Hunk_SyncCommittedPages();
}

void Hunk_ShutdownMemory()
{
    if (!hunk.base)
        return;
    // The address range stays reserved, so the hunk can be filled again without a new
    // initialization.
    hunk.lowPermanent = hunk.lowTemp = 0;
    hunk.highPermanent = hunk.highTemp = 0;
    Hunk_DropFreedFileData();
    Hunk_SyncCommittedPages();
}

// ---------------------------------------------------------------------------
// File data

const char *Hunk_SetDataForFile(const char *name, int type, void *data, HunkAllocFunc alloc)
{
    FileDataEntry *entry = Hunk_NewFileDataEntry(name, type, data, alloc);
    FileDataEntry **bucket = &fileDataBuckets[FS_HashFileName(name, FILE_DATA_BUCKETS)];
    entry->next = *bucket;
    *bucket = entry;
    // The record's own copy of the name, valid as long as the record's memory is.
    return entry->name;
}

void *Hunk_FindDataForFileInternal(int bucket, const char *name, int type)
{
    if (bucket < 0 || bucket >= FILE_DATA_BUCKETS)
        return nullptr;
    for (FileDataEntry *entry = fileDataBuckets[bucket]; entry; entry = entry->next)
    {
        // The name is compared without regard to case, and the type must match too, since one name
        // can have records of several types.
        if (entry->type == type && !I_stricmp(entry->name, name))
            return entry->data;
    }
    return nullptr;
}

void *Hunk_FindDataForFile(const char *name, int type)
{
    return Hunk_FindDataForFileInternal(FS_HashFileName(name, FILE_DATA_BUCKETS), name, type);
}

void Hunk_AddAnimListData(const char *name, void *data, HunkAllocFunc alloc)
{
    FileDataEntry *entry = Hunk_NewFileDataEntry(name, FILE_DATA_ANIM_LIST, data, alloc);
    entry->next = animListChain;
    animListChain = entry;
}

int Hunk_ListFileDataOfType(int type, void **array, int arraySize)
{
    // A null array or a size below 1 gives capacity 0, so nothing is written and the loose-file
    // listing returns 0.
    DataList list = {array, array && arraySize > 0 ? arraySize : 0, 0};
    // With fast files the assets come from zones, not from loose files.
    if (FastFilesInUse())
    {
        DB_EnumAssets((XAssetType)type, Hunk_AddAssetToList, &list, false);
        return list.count;
    }
    switch (type)
    {
    case ASSET_TYPE_XMODEL:
        for (int i = 0; i < FILE_DATA_BUCKETS; ++i)
        {
            for (FileDataEntry *entry = fileDataBuckets[i]; entry; entry = entry->next)
            {
                // The buckets mix the types, so each one is walked in full. Records use their own
                // type numbers, not the asset types.
                if (entry->type == FILE_DATA_MODEL)
                    Hunk_AddDataToList(&list, entry->data);
            }
        }
        break;
    case ASSET_TYPE_MATERIAL:
        R_EnumMaterials(Hunk_AddToList<Material>, &list);
        break;
    case ASSET_TYPE_TECHSET:
        R_EnumTechniqueSets(Hunk_AddToList<TechniqueSet>, &list);
        break;
    case ASSET_TYPE_IMAGE:
        R_EnumImages(Hunk_AddToList<GfxImage>, &list);
        break;
    default:
        break;
    }
    return list.count;
}

// ---------------------------------------------------------------------------
// User hunks

HunkUser *Hunk_UserCreate(int maxSize, const char *name, bool fixed, int type)
{
    (void)type;
    return Hunk_UserCreateBlock(maxSize, name, fixed);
}

void *Hunk_UserAlloc(HunkUser *user, int size, int alignment)
{
    if (alignment < 1)
        alignment = 1;
    // Only the current block is tried; space left over in earlier blocks is not used again.
    HunkUser *block = user->current;
    char *start = AlignPointer(block->pos, alignment);
    while (!Hunk_UserFits(block, start, size))
    {
        // A fixed hunk never gains a block, and a negative size would fit in none.
        if (user->fixedSize || size < 0)
            Com_Error(ERR_FATAL, "Hunk_UserAlloc: out of memory");
        // A request larger than the usual block gets a block that holds it,
        // or no number of new blocks would ever fit it.
        int reserve = user->reserveSize;
        long long needed = (long long)USER_HUNK_ALIGN + alignment + size;
        // Keeps the size within an int, even after it is rounded up to a page.
        if (needed > 0x7fff0000LL)
            Hunk_OutOfMemory(OOM_LINE_COMMIT);
        if (needed > reserve)
            reserve = (int)needed;
        HunkUser *added = Hunk_UserCreateBlock(reserve, user->name, false);
        // Linked behind the current block, so the whole chain stays reachable from the first one,
        // as Hunk_UserDestroy needs.
        added->next = block->next;
        block->next = added;
        user->current = added;
        block = added;
        start = AlignPointer(block->pos, alignment);
    }
    block->pos = start + size;
    if (block->pos > block->committedEnd)
    {
        // The page boundary above pos: offset 5000 gives 8192, and an offset of exactly 8192 gives
        // 12288. The limit below keeps this inside the reservation.
        char *newEnd = (char *)(((uintptr_t)block->pos & ~(uintptr_t)(HUNK_PAGE_SIZE - 1)) + HUNK_PAGE_SIZE);
        if (newEnd > block->end)
            newEnd = block->end;
        int length = (int)(newEnd - block->committedEnd);
        DWORD type = MEM_COMMIT;
        if (length <= TOP_DOWN_LIMIT)
            type |= MEM_TOP_DOWN;
        if (!VirtualAlloc(block->committedEnd, (SIZE_T)length, type, PAGE_READWRITE))
            Hunk_OutOfMemory(OOM_LINE_COMMIT);
        block->committedEnd = newEnd;
    }
    // Not cleared here: newly committed pages come zeroed from Windows.
    return start;
}

char *Hunk_UserCopyString(const char *text, HunkUser *user)
{
    size_t length = strlen(text);
    char *copy = (char *)Hunk_UserAlloc(user, (int)length + 1, 1);
    memcpy(copy, text, length + 1);
    return copy;
}

void Hunk_UserDestroy(HunkUser *user)
{
    if (!user)
        return;
    HunkUser *block = user->next;
    while (block)
    {
        // The link lies inside the block about to be released, so it is read first.
        HunkUser *next = block->next;
        VirtualFree(block, 0, MEM_RELEASE);
        block = next;
    }
    VirtualFree(user, 0, MEM_RELEASE);
}

void Hunk_InitDebugMemory()
{
    if (!debugUser)
        debugUser = Hunk_UserCreate(DEBUG_HUNK_SIZE, "Hunk_InitDebugMemory", false, 0);
}

void Hunk_ShutdownDebugMemory()
{
    Hunk_UserDestroy(debugUser);
    debugUser = nullptr;
}

void Hunk_ClearDebugMemory()
{
    if (!debugUser)
        return;
    HunkUser *block = debugUser->next;
    while (block)
    {
        HunkUser *next = block->next;
        VirtualFree(block, 0, MEM_RELEASE);
        block = next;
    }
    debugUser->next = nullptr;
    debugUser->current = debugUser;
    // The first page holds the HunkUser header and must stay committed.
    char *firstPageEnd = (char *)debugUser + HUNK_PAGE_SIZE;
    if (debugUser->committedEnd > firstPageEnd)
        VirtualFree(firstPageEnd, (SIZE_T)(debugUser->committedEnd - firstPageEnd), MEM_DECOMMIT);
    debugUser->committedEnd = firstPageEnd;
    debugUser->pos = AlignPointer((char *)debugUser + sizeof(HunkUser), USER_HUNK_ALIGN);
    // Pages that were decommitted come back zeroed, but the first page keeps its contents and is
    // cleared by hand, so reused memory reads as zero like new memory.
    memset(debugUser->pos, 0, (size_t)(firstPageEnd - debugUser->pos));
}

void *Hunk_AllocDebugMem(int size)
{
    if (!debugUser)
        return nullptr;
    return Hunk_UserAlloc(debugUser, size, 4);
}

// ---------------------------------------------------------------------------
// Heap and page blocks

void *Z_Malloc(int size)
{
    // A request for 0 bytes gets 1, so that null always means failure. The block is zeroed, and a
    // negative size is treated as a failure.
    void *block = size >= 0 ? calloc(1, size ? (size_t)size : 1) : nullptr;
    if (!block)
    {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Failed to Z_Malloc %i bytes\n", size);
        // Does not return, so callers never receive null.
        Hunk_OutOfMemory(OOM_LINE_Z_MALLOC);
    }
    return block;
}

void Z_Free(void *block)
{
    free(block);
}

void *Z_VirtualAlloc(int size)
{
    if (size <= 0)
        return nullptr;
    DWORD type = MEM_RESERVE;
    if (size <= TOP_DOWN_LIMIT)
        type |= MEM_TOP_DOWN;
    void *block = VirtualAlloc(nullptr, (SIZE_T)size, type, PAGE_READWRITE);
    // Reports failure with null, unlike Z_Malloc, so callers must test the result.
    if (!block)
        return nullptr;
    if (!VirtualAlloc(block, (SIZE_T)size, MEM_COMMIT, PAGE_READWRITE))
    {
        // Gives the reserved addresses back when they could not be committed.
        VirtualFree(block, 0, MEM_RELEASE);
        return nullptr;
    }
    return block;
}

void Z_VirtualFree(void *block)
{
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

// ---------------------------------------------------------------------------
// Reports and small services

void Com_TouchMemory()
{
    int start = Sys_Milliseconds();
    // The words are whatever the hunk holds: sum them modulo 2^32.
    uint32_t sum = 0;
    if (hunk.base)
    {
        // A step of 256 bytes reads every page of the range 16 times, and volatile keeps the reads
        // from being optimized away. The loops stay within the permanent parts, because reading an
        // uncommitted page of the middle would fault.
        for (int i = 0; i + 4 <= hunk.lowPermanent; i += 256)
            sum += *(volatile uint32_t *)(hunk.base + i);
        for (int i = hunk.total - hunk.highPermanent; i + 4 <= hunk.total; i += 256)
            sum += *(volatile uint32_t *)(hunk.base + i);
    }
    Com_Printf(CON_CHANNEL_SYSTEM, "Com_TouchMemory: %i msec. Using sum: %d\n", Sys_Milliseconds() - start,
               (int)sum);
}

void Com_ReplaceInternedString(const char *text, const char **slot)
{
    // The new text is interned before the old string is released. If both are the same text, or
    // text points into the old string, the string keeps a reference throughout. A null text just
    // empties the slot.
    const char *interned = nullptr;
    if (text)
        interned = Scr_StringFromId(Scr_InternString(text, SCRIPTINSTANCE_SERVER, 0), SCRIPTINSTANCE_SERVER);
    if (*slot)
    {
        // The table finds a string by its text: interning it again yields its
        // id with one more reference, so two releases drop the slot's one.
        ScrStringId old = Scr_InternString(*slot, SCRIPTINSTANCE_SERVER, 0);
        if (old)
        {
            Scr_ReleaseString(old, SCRIPTINSTANCE_SERVER);
            Scr_ReleaseString(old, SCRIPTINSTANCE_SERVER);
        }
    }
    *slot = interned;
}

void Com_Meminfo_f()
{
    Hunk_PrintMemInfo();
}
