// Animation-list records, until the list builder brings them into the
// public header: a flat array of entries, entry 0 the root; an entry is one
// animation or a blend node over the numChildren consecutive entries from
// firstChild.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct XAnimParts;

enum XAnimBlendFlags
{
    XANIM_FLAG_SYNC_LOOP = 0x01,
    XANIM_FLAG_SYNC_NONLOOP = 0x02,
    XANIM_FLAG_SYNC_ROOT = 0x04,
    XANIM_FLAG_ADDITIVE = 0x10,
};

struct XAnimEntry
{
    uint16_t isAnim;        // 1 animation, 0 blend node
    uint16_t numChildren;   // 0 for an animation
    uint16_t parent;        // the parent blend entry (0 for the root and its children)
    union
    {
        XAnimParts *parts;   // animation: its data
        struct
        {
            uint16_t flags;        // XAnimBlendFlags
            uint16_t firstChild;
        } blend;
    } u;
};

struct XAnim
{
    const char *debugName;          // the set's name, only while names are kept
    int size;                       // number of entries
    const char **debugAnimNames;    // entry names, only while names are kept (else null)
    XAnimEntry entries[1];          // size entries
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(XAnimEntry) == 12, "XAnimEntry layout");
static_assert(offsetof(XAnim, entries) == 12, "XAnim layout");
#endif
