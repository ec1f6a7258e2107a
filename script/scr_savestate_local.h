// Internals shared by the writer and the reader of saved script state: the
// two index tables of an instance, the recent-index cache and the layout of
// a waiting thread's saved stack block.
#pragma once

#include "script/scr_vm_local.h"

enum
{
    SCR_SAVE_MAX_OBJECTS = VARIABLELIST_OBJECT_COUNT,
    SCR_SAVE_CACHE_SLOTS = 16,
    SCR_SAVE_CACHE_CODES = 32,
    // Saved stack block: resume position u32, value count u16, block size
    // u16, local object u16, time byte u8; then 5 bytes a value.
    SCR_STACK_POS = 0,
    SCR_STACK_COUNT = 4,
    SCR_STACK_SIZE = 6,
    SCR_STACK_LOCAL = 8,
    SCR_STACK_TIME = 10,
    SCR_STACK_HEADER = 11,
    SCR_STACK_VALUE_SIZE = 5,
};

struct ScrSaveTables
{
    uint16_t indexOfObject[SCR_SAVE_MAX_OBJECTS + 1];   // object id -> save index, 0 when absent
    uint16_t objectOfIndex[SCR_SAVE_MAX_OBJECTS + 1];   // save index -> object id
    unsigned count;
    unsigned processed;   // marking: objects whose references were followed
};
extern ScrSaveTables scr_saveTables[SCRIPTINSTANCE_COUNT];

// One cache for the whole program: saves and loads never interleave.
struct ScrIndexCache
{
    unsigned slots[SCR_SAVE_CACHE_SLOTS];
    unsigned writePos;
};
extern ScrIndexCache scr_indexCache;

inline void Scr_ResetIndexCache()
{
    for (unsigned &s : scr_indexCache.slots)
        s = 0;
    scr_indexCache.writePos = 0;
}

inline void Scr_PushIndexCache(unsigned v)
{
    scr_indexCache.slots[scr_indexCache.writePos] = v;
    scr_indexCache.writePos = (scr_indexCache.writePos + SCR_SAVE_CACHE_SLOTS - 1) % SCR_SAVE_CACHE_SLOTS;
}

// The save index a non-zero cache code stands for.
inline unsigned Scr_IndexOfCacheCode(unsigned code)
{
    unsigned slot = (scr_indexCache.writePos + ((code + 1) >> 1)) % SCR_SAVE_CACHE_SLOTS;
    return scr_indexCache.slots[slot] + (code & 1);
}
