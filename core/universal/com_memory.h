// Hunk, temporary memory, user hunks, the file-data table, the shared scratch
// stack and general heap and page memory.
//
// The hunk is one block of address space reserved once and committed page by
// page as it fills. Its low end grows up from the base and its high end grows
// down from the top; each end has a permanent part and temporary blocks on top
// of it. Committed memory is exactly the pages that hold used bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The shared scratch stack: one buffer with a position, emptied by the error
// clean-up. A user saves scratchPos, raises it by the size of its block, works
// from the saved position and writes the saved value back when done.
enum { SCRATCH_STACK_SIZE = 524288 };
extern unsigned char scratchStack[SCRATCH_STACK_SIZE];
extern int scratchPos;

// The number of whole-file buffers of the file system that live in low
// temporary memory; the hunk may not be (re)initialised while any is out.
extern int wholeFileBuffersOut;

// Hunk sizes chosen by Com_InitHunkMemory.
enum
{
    HUNK_SIZE_DEFAULT = 0x10000000,          // 256 MB
    HUNK_SIZE_FAST_FILE = 0xa00000,          // 10 MB with "useFastFile"
    HUNK_SIZE_REFLECTION_PROBES = 0x12c00000 // 300 MB with "r_reflectionProbeGenerate"
};

// The hunk's marks: bytes in use from each end. The temp marks count the
// temporary blocks on top of the permanent part (each at least its permanent
// mark). base is null and total 0 until the hunk is reserved.
struct HunkMemory
{
    char *base;
    int total;
    int lowPermanent;
    int lowTemp;
    int highPermanent;
    int highTemp;
};

// The 16 bytes in front of every temporary block of the low end.
const uint32_t HUNK_TEMP_MAGIC = 0x89537892u;
const uint32_t HUNK_TEMP_MAGIC_FREED = 0x89537893u;
struct HunkTempHeader
{
    uint32_t magic;
    int size;          // bytes by which the block advanced low temp, header and alignment included
    int unused[2];
};
static_assert(sizeof(HunkTempHeader) == 16, "HunkTempHeader layout");

// Reserves the hunk (its size from the dvars) and registers "meminfo" and
// "pmeminfo". Fatal while file buffers are still out.
void Com_InitHunkMemory();
// The same with a given size (rounded up to whole pages); a hunk that already
// exists is released first. Used by tests to work with a small hunk.
void Com_InitHunkMemoryOfSize(int total);
// Gives the hunk's address space back to the system (tests; the program keeps
// its hunk for the whole run).
void Com_ReleaseHunkMemory();
const HunkMemory *Hunk_GetMemory();
bool Hunk_DataOnHunk(const void *data);

// Permanent blocks, zeroed. Note the argument order: alignment (a power of
// two), then size. A block that does not fit is a drop error; so is a low
// (high) permanent block while low (high) temporary blocks are live.
void *Hunk_AllocLowAlign(int alignment, int size);
void *Hunk_AllocAlign(int alignment, int size);
// 4-byte aligned forms, usable as the allocator of Hunk_SetDataForFile.
void *Hunk_AllocLow(int size);
void *Hunk_Alloc(int size);

// Temporary blocks of the low end, not zeroed, freed newest first. Before the
// hunk exists they come from the heap.
void *Hunk_AllocateTempMemory(int size);
// True when Hunk_AllocateTempMemory of the size would succeed; a caller that
// holds something an error must not strand (a file handle) asks first.
bool Hunk_TempMemoryFits(int size);
void Hunk_FreeTempMemory(void *block);
void Hunk_ClearTempMemory();
// Temporary blocks of the high end: 16-byte aligned, not zeroed, dropped all
// at once by Hunk_ClearTempMemoryHigh.
void *Hunk_AllocateTempMemoryHigh(int size);
void Hunk_ClearTempMemoryHigh();

// Low permanent memory back to a mark taken from Hunk_GetLowMark.
int Hunk_GetLowMark();
void Hunk_ResetLowToMark(int mark);
// Level reset: all four marks back to 0, file data dropped, every page
// decommitted.
void Hunk_ShutdownMemory();

// File-data table: data loaded from a named file, found again by name (without
// case) and type byte. Entries are allocated by the caller's allocator (one of
// the hunk's permanent allocations) and dropped when the part of the hunk they
// lie in is freed.
typedef void *(*HunkAllocFunc)(int size);
enum { FILE_DATA_BUCKETS = 1024 };
struct FileDataEntry
{
    void *data;
    FileDataEntry *next;
    uint8_t type;
    char name[1];      // terminated text inside the record
};
static_assert(sizeof(FileDataEntry) == 12, "FileDataEntry layout");

const char *Hunk_SetDataForFile(const char *name, int type, void *data, HunkAllocFunc alloc);
void *Hunk_FindDataForFile(const char *name, int type);
void *Hunk_FindDataForFileInternal(int bucket, const char *name, int type);
// The model subsystem's animation lists (file-data type 2) that lie in the
// hunk, kept on a chain of their own.
void Hunk_AddAnimListData(const char *name, void *data, HunkAllocFunc alloc);
// Asset type (5 models, 6 materials, 7 technique sets, 8 images; any type
// with fast files, whose assets the asset database lists) -> count of data
// pointers written into the array of arraySize entries; entries beyond its
// size are left out, so a caller that wants them all gives room for all.
int Hunk_ListFileDataOfType(int type, void **array, int arraySize);

// User hunks: named chains of reserved blocks, committed page by page.
struct HunkUser
{
    HunkUser *current;      // the block allocations come from (first block only)
    HunkUser *next;
    int reserveSize;
    char *end;
    char *pos;
    char *committedEnd;
    const char *name;
    bool fixedSize;         // running out is fatal instead of adding a block
};
static_assert(sizeof(HunkUser) == 32, "HunkUser layout");

// type is the caller's memory-tracking type; it does not change the hunk.
HunkUser *Hunk_UserCreate(int maxSize, const char *name, bool fixed, int type);
void *Hunk_UserAlloc(HunkUser *user, int size, int alignment);
char *Hunk_UserCopyString(const char *text, HunkUser *user);
void Hunk_UserDestroy(HunkUser *user);

// The debug user hunk (32 MB, growing), emptied at every level reset.
void Hunk_InitDebugMemory();
void Hunk_ShutdownDebugMemory();
void Hunk_ClearDebugMemory();
void *Hunk_AllocDebugMem(int size);

// Heap blocks (zeroed; failure is the out-of-memory stop) and committed page
// blocks (zeroed; null on failure).
void *Z_Malloc(int size);
void Z_Free(void *block);
void *Z_VirtualAlloc(int size);
void Z_VirtualFree(void *block);

// Reads the used hunk once so that its pages are resident.
void Com_TouchMemory();
// Interns text in the server script string table and stores it in the slot,
// releasing the slot's previous string.
void Com_ReplaceInternedString(const char *text, const char **slot);

void Com_Meminfo_f();
