// Animation lists: building the flat entry array of an animation set (one
// block from the caller's allocator), its blend nodes with their child runs
// and flags, its animation entries, and the sync groups marked from the
// root down. Trees that play a list are built on top of it elsewhere.
#include "animation/xanim_data_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"

namespace
{
bool xanim_keepNames;

char *XAnimCopyName(const char *name, XAnimAllocFn alloc)
{
    const size_t length = strlen(name) + 1;
    char *copy = static_cast<char *>(alloc((int)length));
    memcpy(copy, name, length);
    return copy;
}

// Names copied into a list come from the allocator that made the list, so
// that they live exactly as long as it does.
XAnimAllocFn xanim_nameAlloc;

void XAnimStoreName(XAnim *anims, unsigned entry, const char *name)
{
    if (anims->debugAnimNames && xanim_nameAlloc)
        anims->debugAnimNames[entry] = XAnimCopyName(name, xanim_nameAlloc);
}

const char *XAnimEntryName(const XAnim *anims, unsigned entry, char *buffer, size_t size)
{
    if (anims->debugAnimNames && anims->debugAnimNames[entry])
        return anims->debugAnimNames[entry];
    snprintf(buffer, size, "%i", (int)entry);
    return buffer;
}

// Levels from a blend entry down its first children to an animation.
int XAnimDepthToAnimation(const XAnim *anims, unsigned entry)
{
    int depth = 0;
    while (!anims->entries[entry].isAnim && anims->entries[entry].numChildren && depth <= anims->size)
    {
        entry = anims->entries[entry].u.blend.firstChild;
        ++depth;
    }
    return depth;
}

void XAnimCheckSyncNode(XAnim *anims, unsigned entry, bool looping)
{
    XAnimEntry &e = anims->entries[entry];
    if (e.isAnim)
    {
        // The animation's own loop flag must agree with the group; a missing
        // one becomes "void_loop", loaded with the list's own allocator.
        XAnimCheckSyncAnimation(anims, entry, looping, xanim_nameAlloc);
        return;
    }
    if (e.u.blend.flags & (XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_NONLOOP))
    {
        char buffer[16];
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "duplicate declaration of animation sync in '%s', %d nodes above '%s'",
                  anims->debugName ? anims->debugName : "", XAnimDepthToAnimation(anims, entry),
                  XAnimEntryName(anims, entry, buffer, sizeof(buffer)));
    }
    e.u.blend.flags |= looping ? XANIM_FLAG_SYNC_LOOP : XANIM_FLAG_SYNC_NONLOOP;
    for (unsigned i = 0; i < e.numChildren; ++i)
        XAnimCheckSyncNode(anims, e.u.blend.firstChild + i, looping);
}
} // namespace

void XAnimSetKeepNames(bool keep)
{
    xanim_keepNames = keep;
}

bool XAnimKeepsNames()
{
    return xanim_keepNames;
}

// An entry's data as the tree build left it: with fast files the zone's
// asset (or its default), else what the loose-file table holds, which the
// build filled through XAnimFindData before it numbered the tree.
XAnimParts *XAnimFindPartsForList(const char *name)
{
    if (Dvar_GetBool("useFastFile"))
        return (XAnimParts *)DB_FindAssetHeader(ASSET_TYPE_XANIM, name).data;
    XAnimParts *parts = (XAnimParts *)Hunk_FindDataForFile(name, XANIM_FILE_DATA_PARTS);
    if (!parts)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cannot find xanim '%s'", name);
    return parts;
}

XAnim *XAnimCreateAnims(const char *treeName, int entryCount, XAnimAllocFn alloc)
{
    if (entryCount < 1 || entryCount > 0xFFFF)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "bad animation count %d in '%s'", entryCount, treeName);
    const int size = (int)offsetof(XAnim, entries) + entryCount * (int)sizeof(XAnimEntry);
    XAnim *anims = static_cast<XAnim *>(alloc(size));
    memset(anims, 0, (size_t)size);
    anims->size = entryCount;
    xanim_nameAlloc = alloc;
    if (xanim_keepNames)
    {
        anims->debugName = XAnimCopyName(treeName, alloc);
        anims->debugAnimNames = static_cast<const char **>(alloc(entryCount * (int)sizeof(const char *)));
        memset(anims->debugAnimNames, 0, (size_t)entryCount * sizeof(const char *));
    }
    if (Hunk_DataOnHunk(anims))
        Hunk_AddAnimListData(treeName, anims, alloc);
    return anims;
}

void XAnimReleaseList(XAnim *anims)
{
    anims->debugName = nullptr;
    if (anims->debugAnimNames)
    {
        for (int i = 0; i < anims->size; ++i)
            anims->debugAnimNames[i] = nullptr;
    }
    anims->debugAnimNames = nullptr;
}

void XAnimCreate(XAnim *anims, const char *name, unsigned entry)
{
    XAnimEntry &e = anims->entries[entry];
    e.isAnim = 1;
    e.numChildren = 0;
    e.u.parts = XAnimFindPartsForList(name);
    XAnimStoreName(anims, entry, name);
}

void XAnimBlend(XAnim *anims, unsigned entry, const char *name, unsigned firstChild, unsigned childCount,
                unsigned flags)
{
    if (firstChild + childCount > (unsigned)anims->size)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "animation '%s' has children past the end of '%s'", name,
                  anims->debugName ? anims->debugName : "");
    XAnimEntry &e = anims->entries[entry];
    e.isAnim = 0;
    e.numChildren = (uint16_t)childCount;
    e.u.blend.flags = (uint16_t)flags;
    e.u.blend.firstChild = (uint16_t)firstChild;
    for (unsigned i = 0; i < childCount; ++i)
        anims->entries[firstChild + i].parent = (uint16_t)entry;
    if (childCount && (flags & XANIM_FLAG_ADDITIVE))
    {
        // The root's parent is itself (0): the walk ends once it is checked.
        for (unsigned a = entry; a != 0;)
        {
            a = anims->entries[a].parent;
            if (!anims->entries[a].isAnim && (anims->entries[a].u.blend.flags & XANIM_FLAG_ADDITIVE))
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Do not nest additives");
        }
    }
    XAnimStoreName(anims, entry, name);
}

void XAnimSetupSync(XAnim *anims, unsigned entry)
{
    XAnimEntry &e = anims->entries[entry];
    if (e.isAnim)
        return;
    const unsigned sync = e.u.blend.flags & (XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_NONLOOP);
    if (sync == (XANIM_FLAG_SYNC_LOOP | XANIM_FLAG_SYNC_NONLOOP))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "animation cannot be sync looping and sync nonlooping");
    if (sync)
    {
        e.u.blend.flags |= XANIM_FLAG_SYNC_ROOT;
        for (unsigned i = 0; i < e.numChildren; ++i)
            XAnimCheckSyncNode(anims, e.u.blend.firstChild + i, sync == XANIM_FLAG_SYNC_LOOP);
        return;
    }
    for (unsigned i = 0; i < e.numChildren; ++i)
        XAnimSetupSync(anims, e.u.blend.firstChild + i);
}
