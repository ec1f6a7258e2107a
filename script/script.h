// Script compiler and virtual machine: the operations that the core start-up,
// frame loop and error clean-up use of it, and the record types that other
// subsystems pass through.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The two script instances: server scripts (.gsc) and client scripts (.csc).
enum ScrInstance
{
    SCRIPTINSTANCE_SERVER = 0,
    SCRIPTINSTANCE_CLIENT = 1,
    SCRIPTINSTANCE_COUNT = 2,
};

// A reference to an interned, reference-counted script string; 0 is none.
typedef uint16_t ScrStringId;

// User flags of interned strings.
enum ScrStringUser
{
    SCR_STRING_USER_CONST = 0x1,    // game and client-game constant strings
    SCR_STRING_USER_LOADING = 0x2,  // held while scripts load
    SCR_STRING_USER_ZONE = 0x4,     // used by loaded asset data
    SCR_STRING_USER_UNLOADING = 0x8 // transient mark while zones unload
};

// Variable pools of one instance: object ids 1..24575, child ids 24576..90110.
enum
{
    SCR_VARIABLE_OBJECT_FIRST = 1,
    SCR_VARIABLE_OBJECT_END = 24576,
    SCR_VARIABLE_CHILD_FIRST = 24576,
    SCR_VARIABLE_CHILD_END = 90111,
};

// ---------------------------------------------------------------------------
// Script memory tree: one buddy arena per instance of 65,536 units of 12
// bytes; a block of class k is 2^k units at a multiple of 2^k, named by the
// index of its first unit (its node index). Free blocks of each class sit in
// a binary trie ordered by address with a fixed priority per address.

enum
{
    MT_NODE_SIZE = 12,
    MT_NODE_BITS = 16,
    MT_NODE_COUNT = 1 << MT_NODE_BITS,
    MT_SIZE_CLASS_COUNT = MT_NODE_BITS + 1,
    MT_MAX_ALLOC_SIZE = 65535,
};

// The first unit of a free block: its two trie links (0 is the empty link,
// node 0 is never handed out). An allocated block belongs to its owner.
enum
{
    MT_LEFT = 0,
    MT_RIGHT = 1,
};
struct MemoryNode
{
    uint16_t link[2];   // MT_LEFT, MT_RIGHT
    uint32_t unused[2];
};
static_assert(sizeof(MemoryNode) == 12, "MemoryNode layout");

struct MemoryTree
{
    MemoryNode nodes[MT_NODE_COUNT];
    uint16_t heads[MT_SIZE_CLASS_COUNT];   // trie root per class, 0 when empty
};

// Arena start of each instance, published by MT_InitArena.
extern char *mt_arenaBase[SCRIPTINSTANCE_COUNT];

void MT_InitArena(int inst);
int MT_GetSize(int numBytes, int inst);                 // size class; raises above 65,535 bytes
unsigned MT_AllocIndex(int inst, int numBytes);         // raises when the arena is exhausted
void *MT_AllocBlock(int numBytes, int inst);
void MT_FreeIndex(int numBytes, int inst, unsigned nodeNum);
void MT_Free(void *p, int numBytes, int inst);
void MT_DumpFreeBuckets(int inst);
// As MT_AllocIndex, but 0 when no block is free, so that a caller holding its
// own lock can release it before reporting with MT_ReportAllocFailure.
unsigned MT_TryAllocIndex(int inst, int numBytes);
[[noreturn]] void MT_ReportAllocFailure(const char *name, int numBytes, int inst);
int MT_GetPriority(unsigned nodeNum);
const MemoryTree *MT_GetTree(int inst);                  // read-only view for diagnostics

inline void *MT_NodeAddress(int inst, unsigned nodeNum)
{
    return mt_arenaBase[inst] + MT_NODE_SIZE * nodeNum;
}

// ---------------------------------------------------------------------------
// Script string table: every script text interned once per instance,
// reference-counted, and named by the node index of its memory-tree block.

// A string block: one 32-bit word (reference count in bits 0-15, user flags
// in 16-23, length with the terminating zero modulo 256 in 24-31), then the
// text with its zero. The word changes only through interlocked operations.
struct RefString
{
    volatile uint32_t data;
    char str[1];
};
static_assert(offsetof(RefString, str) == 4, "RefString layout");

enum
{
    SCR_STRING_HASH_SIZE = 25000,   // entry 0 heads the free list, 1..24,999 are buckets
    SCR_STRING_BUCKET_COUNT = SCR_STRING_HASH_SIZE - 1,
    SCR_MAX_LOWERCASE_LENGTH = 8192,
    SCR_MAX_FILENAME_LENGTH = 1024,
};

// Hash entry word 0: next index (bits 0-15) and state (bits 16-17).
enum
{
    SCR_HASH_NEXT_MASK = 0xFFFF,
    SCR_HASH_STATE_MASK = 0x30000,
    SCR_HASH_STATE_FREE = 0,
    SCR_HASH_STATE_MOVABLE = 0x10000,   // chain member stored away from its bucket
    SCR_HASH_STATE_HEAD = 0x20000,      // head of its bucket's chain
};

struct ScrStringHashEntry
{
    uint32_t statusNext;
    uint32_t value;   // string id when in use, previous free entry when free
};
static_assert(sizeof(ScrStringHashEntry) == 8, "ScrStringHashEntry layout");

struct ScrStringTable
{
    ScrStringHashEntry entries[SCR_STRING_HASH_SIZE];
    uint32_t relocationMarker;   // set when a chain member moves into its head entry
    bool open;
};

struct Vec3;

void Scr_InitStrings(int inst);
const char *Scr_StringFromId(ScrStringId id, int inst);
RefString *Scr_GetRefString(ScrStringId id, int inst);
int Scr_GetStringLength(ScrStringId id, int inst);
unsigned Scr_GetStringRefCount(ScrStringId id, int inst);
unsigned Scr_GetStringUsers(ScrStringId id, int inst);
unsigned Scr_HashString(int length, const char *text);
ScrStringId Scr_FindStringOfLength(int inst, const char *text, int length);
ScrStringId Scr_FindString(const char *text, int inst);
ScrStringId Scr_FindLowercaseString(const char *text, int inst);
ScrStringId Scr_InternStringOfLength(int inst, const char *text, unsigned userFlags, int length);
ScrStringId Scr_InternString(const char *text, int inst, unsigned userFlags);
ScrStringId Scr_InternLowercaseStringOfLength(int inst, const char *text, unsigned userFlags, int length);
ScrStringId Scr_InternLowercaseString(const char *text);
ScrStringId Scr_LowercaseStringId(int inst, ScrStringId id, unsigned userFlags);
ScrStringId Scr_InternConstString(const char *text, int inst);
ScrStringId Scr_InternIntString(int value, int inst);
ScrStringId Scr_InternFloatString(float value, int inst);
ScrStringId Scr_InternVectorString(const Vec3 &vector, int inst);
void Scr_CanonicalFilename(const char *text, char *out);   // out holds SCR_MAX_FILENAME_LENGTH bytes
ScrStringId Scr_InternCanonicalFilename(int inst, const char *text);
void Scr_AddStringUser(unsigned userFlags, RefString *block);
void Scr_AddStringUserForZone(ScrStringId id);
void Scr_TransferRefToUser(ScrStringId id, unsigned userFlags, int inst);
void Scr_ReleaseString(ScrStringId id, int inst);
void Scr_FreeString(int inst, ScrStringId id, RefString *block, int length);
void Scr_ReplaceString(int inst, ScrStringId newId, uint16_t *slot);
void Scr_SetStringFromText(const char *text, uint16_t *slot);
void Scr_ReleaseStringsOfUser(int inst, unsigned userFlags);
void Scr_ShiftZoneStringUser();
void Scr_ClearStringTableOpenMarks();   // at quit: both tables count as closed
bool Scr_IsStringTableOpen(int inst);
const ScrStringTable *Scr_GetStringTable(int inst);   // read-only view for diagnostics

// Services of the interpreter that the memory tree and the string table
// report through.
void Scr_Error(int inst, const char *message, bool terminal);
void Scr_DumpScriptThreads(int inst);

// Variables and instance lifecycle.
void Scr_InitVariableFreeList(unsigned first, unsigned end, int inst);
void Scr_InitInstance(int inst);
void Scr_InitInterpreterState(int inst);
void Scr_CreateGlobalObjects(int inst);
void Scr_FreeGlobalObjects(int inst, bool freeGameVariable);
void Scr_FreeInstanceVariables(int inst);
void Scr_Shutdown(int inst);            // ends the instance's level: scripts, objects, strings
bool Scr_IsActive();

// Debug settings copied in by the common code.
void Scr_SetDebugFlags(int inst, bool developer, bool developerScript);
void Scr_SetInterpreterDeveloper(bool developer);
bool Scr_IsDeveloper(int inst);
bool Scr_IsDeveloperScript(int inst);
bool Scr_IsInterpreterDeveloper();

// Per-frame resumption of waiting threads.
void Scr_RunFrame(int inst);
void Scr_RunWaitingThreads(int inst);
