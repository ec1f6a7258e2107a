// Saving and restoring anim trees: a tree is written as a pre-order stream of
// its nodes keyed by animation-list index (node indices are not stable) and
// rebuilt on loading under the nodes read before it.
#include "animation/xanim_local.h"

#include <string.h>

#include <vector>

#include "core/core.h"
#include "script/script.h"

namespace
{
// Each value goes whole into the staging buffer, flushed first when it would
// not fit.
void XAnim_Write(MemoryFile *file, int size, const void *bytes)
{
    if (file->stagedCount + size > MEMFILE_STAGING_LIMIT)
        MemFile_FlushBuffer(file);
    MemFile_AppendBytes(file, size, bytes);
}

void XAnim_WriteShort(MemoryFile *file, uint16_t value)
{
    uint8_t bytes[2] = {(uint8_t)(value & 0xFF), (uint8_t)(value >> 8)};
    XAnim_Write(file, 2, bytes);
}

uint16_t XAnim_ReadShort(MemoryFile *file)
{
    uint8_t bytes[2];
    MemFile_ReadData(file, 2, bytes);
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

void XAnim_SaveInfoData(MemoryFile *file, const XAnimInfo *info)
{
    XAnim_WriteShort(file, (uint16_t)info->notifyIndex);
    XAnim_WriteShort(file, info->notifyChild);
    XAnim_WriteShort(file, info->notifyType);
    const uint8_t hasName = info->notifyName ? 1 : 0;
    XAnim_Write(file, 1, &hasName);
    if (hasName)
    {
        const char *text = Scr_StringFromId(info->notifyName, 0);
        XAnim_Write(file, (int)strlen(text) + 1, text);
    }
    XAnim_Write(file, XANIM_STATE_SIZE, &info->time);
}

void XAnim_LoadInfoData(MemoryFile *file, const XAnimTree *tree, XAnimInfo *info)
{
    info->notifyIndex = (int16_t)XAnim_ReadShort(file);
    uint16_t notifyChild = XAnim_ReadShort(file);
    info->notifyType = XAnim_ReadShort(file);
    uint8_t hasName = 0;
    MemFile_ReadData(file, 1, &hasName);
    if (info->notifyName)
        Scr_ReleaseString(info->notifyName, 0);
    info->notifyName = 0;
    if (hasName)
    {
        const char *text = MemFile_ReadString(file);
        info->notifyName = Scr_InternString(text ? text : "", 0, 0);
    }
    MemFile_ReadData(file, XANIM_STATE_SIZE, &info->time);
    // The notify child names an entry of the list; one beyond it came from a
    // different list and drives nothing.
    if (notifyChild >= (unsigned)tree->anims->size || !tree->anims->entries[notifyChild].isAnim)
        notifyChild = 0;
    info->notifyChild = notifyChild;
}
} // namespace

void XAnimSaveInfos(const XAnimTree *tree, MemoryFile *file, unsigned node)
{
    if (!node)
        return;
    const XAnimInfo *info = XAnim_Info(node);
    XAnim_WriteShort(file, info->animIndex);
    XAnim_SaveInfoData(file, info);
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        XAnimSaveInfos(tree, file, c);
}

bool XAnimLoadInfos(MemoryFile *file, XAnimTree *tree)
{
    if (!tree->anims)
        return true;
    const XAnim *anims = tree->anims;
    // The stream is in pre-order, so a node's parent is the node of the
    // parent entry read last; several copies of one entry (a restart fading
    // out) come back in their saved order.
    std::vector<uint16_t> lastNode((size_t)anims->size, 0);
    for (;;)
    {
        unsigned animIndex = XAnim_ReadShort(file);
        if (animIndex == XANIM_SAVE_END || file->hasError)
            return !file->hasError;
        if (animIndex >= (unsigned)anims->size)
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: saved anim tree names animation %u of a tree of %d\n", animIndex,
                           anims->size);
            XAnimFreeInfo(tree, XAnim_TreeRoot(tree));
            return false;
        }
        unsigned node;
        if (animIndex == 0)
            node = XAnim_EnsureInfo(tree, 0);
        else
        {
            const XAnimEntry &entry = anims->entries[animIndex];
            unsigned parent = lastNode[entry.parent];
            if (!parent || XAnim_Info(parent)->animIndex != entry.parent || parent == 0)
                node = XAnim_CreateInfo(tree, nullptr, animIndex);
            else
            {
                uint16_t map = entry.isAnim ? XAnim_CreateAnimToModel(nullptr, entry.u.parts) : 0;
                node = XAnim_AllocInfo(tree, animIndex, parent, map, true);
            }
        }
        lastNode[animIndex] = (uint16_t)node;
        XAnim_LoadInfoData(file, tree, XAnim_Info(node));
        XAnim_NodeChanged(node);
    }
}
