// Anim trees: the node pool and its free list, creating, finding and freeing
// nodes under their ancestors, the per-object bone maps, copying trees, the
// queries and the debug display.
#include "animation/xanim_local.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "animation/xanim_data_local.h"
#include "core/core.h"
#include "database/database.h"
#include "script/script.h"

// Keeps the nodes of all anim trees in one fixed pool and links them by 16-bit indices, with index
// 0 meaning "no node" and slot 0 serving as head of the free list. XAnimInit must run first.
// XAnim_AllocInfo then takes slots off the list and XAnimFreeInfo puts them back, both keeping
// siblings sorted by animation index, an order that the searches, the weight copy and the weight
// comparison rely on. Changes stamp the root's slot from a shared counter, so a tree's generation
// shows whether it has altered. Bone maps and notify names are counted script strings that a node
// holds and gives up when it is freed.
XAnimInfo g_xanimInfo[XANIM_INFO_COUNT];
// Indexed like the pool, but read only at the slot of a tree's root; stamps in other slots are
// leftovers without meaning.
uint64_t g_xanimRootStamp[XANIM_INFO_COUNT];

namespace
{
// Shared by all trees and never reset, not even by XAnimInit, so no two stamps are equal and a
// slot reused by another tree cannot repeat an earlier generation.
uint64_t xanim_stampCount;
}

// Climbs from any node to its root and stamps that slot. The node must still be linked to its
// parent, so freeing code calls this before unlinking and allocating code after the parent is set.
void XAnim_NodeChanged(unsigned node)
{
    // The parents lead to the root; a damaged chain ends the walk at the pool's size.
    for (unsigned steps = 0; node && steps < XANIM_INFO_COUNT; ++steps)
    {
        const unsigned parent = XAnim_Info(node)->parent;
        if (!parent)
            break;
        node = parent;
    }
    if (node)
        g_xanimRootStamp[node] = ++xanim_stampCount;
}

void XAnim_TreeChanged(const XAnimTree *tree)
{
    const unsigned root = XAnim_TreeRoot(tree);
    if (root)
        g_xanimRootStamp[root] = ++xanim_stampCount;
}

// Returns 0 for a tree without nodes. Real stamps start at 1 because the counter is incremented
// before use, so 0 cannot be mistaken for one.
uint64_t XAnimGetTreeGeneration(const XAnimTree *tree)
{
    const unsigned root = XAnim_TreeRoot(tree);
    return root ? g_xanimRootStamp[root] : 0;
}

namespace
{
uint16_t xanim_endString;

// Needs no special case for the ends: the free list is a ring through slot 0, so prev and next
// always name a valid slot. Sibling lists end in 0 instead and must not be unlinked with this.
void XAnim_UnlinkFree(unsigned index)
{
    XAnimInfo *info = XAnim_Info(index);
    XAnim_Info(info->prev)->next = info->next;
    XAnim_Info(info->next)->prev = info->prev;
}

// Model bone names, in model order, hashed by name id.
struct XAnimBoneHash
{
    // Open addressing with linear probing. A name of 0 marks an empty slot, which is why unnamed
    // bones cannot be entered.
    uint16_t name[XANIM_BONE_HASH_SIZE];
    uint16_t index[XANIM_BONE_HASH_SIZE];
};

void XAnim_BuildBoneHash(const DObj *obj, XAnimBoneHash *hash)
{
    memset(hash, 0, sizeof(*hash));
    // Without an object the table stays empty and each lookup answers XANIM_BONE_NONE.
    // XAnimLoadInfos builds its maps that way, and XAnimResetAnimMap can fill them in once an
    // object is at hand.
    if (!obj)
        return;
    int bone = 0;
    for (int m = 0; m < obj->numModels; ++m)
    {
        const XModel *model = obj->models[m];
        if (!model)
            continue;
        // The bone number runs on across the models and also counts unnamed bones: with models of
        // 20 and 5 bones, bone 2 of the second is number 22.
        for (int b = 0; b < model->numBones; ++b, ++bone)
        {
            uint16_t name = model->boneNames[b];
            if (!name)
                continue;
            unsigned slot = name % XANIM_BONE_HASH_SIZE;
            // A name that occurs in two models takes a second slot further along the probe path,
            // so a lookup meets the bone of the earlier model first.
            for (int probe = 0; probe < XANIM_BONE_HASH_SIZE && hash->name[slot]; ++probe)
                slot = (slot + 1) % XANIM_BONE_HASH_SIZE;
            if (hash->name[slot])
                return;     // more bones than slots: the rest stay unknown
            hash->name[slot] = name;
            hash->index[slot] = (uint16_t)bone;
        }
    }
}

unsigned XAnim_LookupBone(const XAnimBoneHash *hash, uint16_t name)
{
    unsigned slot = name % XANIM_BONE_HASH_SIZE;
    // An empty slot proves the name absent, since entries are never removed from the table. The
    // probe count ends the search when the table is full.
    for (int probe = 0; probe < XANIM_BONE_HASH_SIZE && hash->name[slot]; ++probe)
    {
        if (hash->name[slot] == name)
            return hash->index[slot];
        slot = (slot + 1) % XANIM_BONE_HASH_SIZE;
    }
    return XANIM_BONE_NONE;
}

void XAnim_ReleaseNotify(XAnimInfo *info)
{
    if (info->notifyName)
        Scr_ReleaseString(info->notifyName, 0);
    info->notifyName = 0;
}

// The target must be a node fresh from XAnim_AllocInfo: its notifyName is overwritten without a
// release, so a name already held there would lose its count. Parent, siblings and bone map are
// left alone.
void XAnim_CopyNode(XAnimInfo *to, const XAnimInfo *from)
{
    // Copies the playback state as one raw block that begins at the time field, the same block the
    // save code writes. A state field is carried over here only if it lies within XANIM_STATE_SIZE
    // bytes of time.
    memcpy(&to->time, &from->time, XANIM_STATE_SIZE);
    XAnim_NodeChanged((unsigned)(to - g_xanimInfo));
    to->notifyChild = from->notifyChild;
    to->notifyIndex = from->notifyIndex;
    to->notifyType = from->notifyType;
    to->notifyName = from->notifyName;
    if (to->notifyName)
        Scr_AddRefToStringId(to->notifyName, 0);
}

void XAnim_CloneChildren(XAnimTree *to, const XAnimTree *from, unsigned fromNode, unsigned toParent)
{
    for (unsigned c = XAnim_Info(fromNode)->firstChild; c; c = XAnim_Info(c)->next)
    {
        const XAnimInfo *src = XAnim_Info(c);
        // XAnim_AllocInfo takes over the reference passed to it, so the copy needs one of its own
        // besides the source's.
        if (src->animToModel)
            Scr_AddRefToStringId(src->animToModel, 0);
        // Inserting after equals keeps several copies of one animation in their source order.
        unsigned copy = XAnim_AllocInfo(to, src->animIndex, toParent, src->animToModel, true);
        XAnim_CopyNode(XAnim_Info(copy), src);
        XAnim_CloneChildren(to, from, c, copy);
    }
}

// Sets the targets of a whole subtree to zero with no blend time. The current weight is not
// touched here.
void XAnim_ClearAll(unsigned node)
{
    XAnimInfo *info = XAnim_Info(node);
    info->goalWeight = 0;
    info->blendTime = 0;
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        XAnim_ClearAll(c);
}

// Makes the children of one node match those of another, level by level. With source children 4
// and 9 and destination children 2, 4 and 7, walking backwards creates 9, clears 7, pairs 4 with 4
// and finally clears 2. Unmatched destination nodes are cleared, not freed.
void XAnim_CopyWeights(DObj *obj, const XAnimTree *from, unsigned fromNode, unsigned toNode)
{
    XAnimTree *tree = obj->tree;
    // Destination children are sorted by anim index; walk both from the end.
    unsigned dst = XAnim_Info(toNode)->firstChild;
    unsigned lastDst = 0;
    for (unsigned d = dst; d; d = XAnim_Info(d)->next)
        lastDst = d;
    unsigned lastSrc = 0;
    for (unsigned s = XAnim_Info(fromNode)->firstChild; s; s = XAnim_Info(s)->next)
        lastSrc = s;
    unsigned d = lastDst;
    // Going from the end pairs duplicates last with last, so when the source has fewer copies of
    // an animation, the earlier copies in the destination are the ones cleared.
    for (unsigned s = lastSrc; s; s = XAnim_Info(s)->prev)
    {
        const XAnimInfo *src = XAnim_Info(s);
        while (d && XAnim_Info(d)->animIndex > src->animIndex)
        {
            XAnim_ClearAll(d);
            d = XAnim_Info(d)->prev;
        }
        unsigned match;
        if (d && XAnim_Info(d)->animIndex == src->animIndex)
        {
            match = d;
            d = XAnim_Info(d)->prev;
        }
        else
        {
            if (src->animToModel)
                Scr_AddRefToStringId(src->animToModel, 0);
            // The new node goes in behind d, so the backward walk does not meet it again.
            match = XAnim_AllocInfo(tree, src->animIndex, toNode, src->animToModel, true);
            XAnimInfo *made = XAnim_Info(match);
            made->notifyIndex = -1;
        }
        XAnimInfo *m = XAnim_Info(match);
        m->time = src->oldTime;
        m->cycleCount = src->oldCycleCount;
        m->goalWeight = src->goalWeight;
        m->rate = src->rate;
        m->blendTime = src->blendTime;
        // Without weightSet the destination keeps its own current weight, which is 0 for a node
        // just made.
        if (src->weightSet)
            m->weight = src->weight;
        XAnim_CopyWeights(obj, from, s, match);
    }
    for (; d; d = XAnim_Info(d)->prev)
        XAnim_ClearAll(d);
}

int XAnim_Depth(unsigned node)
{
    int depth = 0;
    for (unsigned p = XAnim_Info(node)->parent; p; p = XAnim_Info(p)->parent)
        ++depth;
    return depth;
}

// Write position in a caller's buffer. The used count leaves out the terminator and stays at most
// size - 1, so appending can always resume on the terminating zero.
struct XAnimText
{
    char *buffer;
    int size;
    int used;
};

void XAnim_Append(XAnimText *text, const char *fmt, ...) VRN_PRINTF(2, 3);
void XAnim_Append(XAnimText *text, const char *fmt, ...)
{
    if (text->used >= text->size - 1)
        return;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(text->buffer + text->used, (size_t)(text->size - text->used), fmt, args);
    va_end(args);
    if (n > 0)
        text->used += n;
    // vsnprintf returns the length the full text would have had. With size 10 and 6 used, an
    // 8-character text stores 3 characters and a terminator, used becomes 14 and is cut back to 9,
    // and later appends do nothing.
    if (text->used > text->size - 1)
        text->used = text->size - 1;
}

void XAnim_DisplayNode(const XAnimTree *tree, unsigned node, XAnimText *text)
{
    const XAnimInfo *info = XAnim_Info(node);
    for (int i = 0, depth = XAnim_Depth(node); i < depth; ++i)
        XAnim_Append(text, " ");
    const char *color = "";
    // Zero weight is tested first, so a node about to fade in from 0 still shows ^0. After that,
    // ^4 marks a rising weight and ^1 a falling one.
    if (info->weight == 0.0f)
        color = "^0";
    else if (info->goalWeight > info->weight)
        color = "^4";
    else if (info->goalWeight < info->weight)
        color = "^1";
    const char *name = XAnimGetAnimDebugName(info->animIndex, tree->anims);
    const char *notify = info->notifyName ? Scr_StringFromId(info->notifyName, 0) : nullptr;
    if (XAnim_IsAnimNode(tree, info))
    {
        float frequency = info->u.parts ? info->u.parts->frequency : 0.0f;
        float delta = info->time - info->oldTime;
        // Time runs from 0 to 1, so a negative step means it wrapped: from 0.9 to 0.1 gives -0.8,
        // corrected to 0.2. Divided by a frequency of 0.5 that is 0.4 of real time.
        if (delta < 0)
            delta += 1.0f;
        float realDelta = frequency != 0.0f ? delta / frequency : 0.0f;
        if (notify)
            XAnim_Append(text, "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f, (realtimedelta) %.2f, '%s'\n",
                         color, name, info->weight, info->goalWeight, info->rate, info->oldTime, info->time, realDelta,
                         notify);
        else
            XAnim_Append(text, "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f, (realtimedelta) %.2f\n",
                         color, name, info->weight, info->goalWeight, info->rate, info->oldTime, info->time, realDelta);
    }
    else if (XAnim_IsSyncNode(tree, info))
    {
        if (notify)
            XAnim_Append(text, "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f, '%s'\n", color, name,
                         info->weight, info->goalWeight, info->rate, info->oldTime, info->time, notify);
        else
            XAnim_Append(text, "%s%s: (weight) %.2f -> %.2f, (rate) %.2f, (time) %.2f -> %.2f\n", color, name,
                         info->weight, info->goalWeight, info->rate, info->oldTime, info->time);
    }
    else if (notify)
        XAnim_Append(text, "%s%s: (weight) %.2f -> %.2f, '%s'\n", color, name, info->weight, info->goalWeight, notify);
    else
        XAnim_Append(text, "%s%s: (weight) %.2f -> %.2f\n", color, name, info->weight, info->goalWeight);
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        XAnim_DisplayNode(tree, c, text);
}
} // namespace

// Holds the interned "end" only once XAnimInit has run; before that it is 0.
uint16_t XAnim_EndString()
{
    return xanim_endString;
}

void XAnimInit()
{
    for (unsigned i = 0; i < XANIM_INFO_COUNT; ++i)
    {
        XAnimInfo *info = XAnim_Info(i);
        memset(info, 0, sizeof(*info));
        // Links all slots into one ring, slot 0 following the last. Adding the count before
        // subtracting 1 keeps the unsigned sum from wrapping at i = 0. In a pool not yet set up,
        // slot 0 has next 0, which XAnim_AllocInfo reads as full.
        info->prev = (uint16_t)((i + XANIM_INFO_COUNT - 1) % XANIM_INFO_COUNT);
        info->next = (uint16_t)((i + 1) % XANIM_INFO_COUNT);
        info->notifyIndex = -1;
        // Every slot afresh: no tree of the old pool may match its generation.
        g_xanimRootStamp[i] = ++xanim_stampCount;
    }
    xanim_endString = Scr_InternString("end", 0, 0);
    XAnimSetKeepNames(Dvar_GetBool("developer"));
}

int XAnim_FreeInfoCount()
{
    int count = 0;
    // Slot 0 is the list head and is not counted, so the result is at most XANIM_INFO_COUNT - 1.
    // The count also bounds the walk should the ring be damaged.
    for (unsigned i = XAnim_Info(0)->next; i && count < XANIM_INFO_COUNT; i = XAnim_Info(i)->next)
        ++count;
    return count;
}

// The pointer leads into the script string itself, so it is valid only while a reference to that
// string is held.
const uint8_t *XAnim_MapBytes(uint16_t animToModel)
{
    return (const uint8_t *)Scr_GetRefString(animToModel, 0)->str;
}

// Packs the map into a script string: 16 bytes of bone mask, the bone count at byte 16, then one
// object bone number per animation bone from XANIM_MAP_HEADER on, and a closing zero. The caller
// owns the returned reference, usually passing it on to XAnim_AllocInfo.
uint16_t XAnim_CreateAnimToModel(const DObj *obj, const XAnimParts *parts)
{
    XAnimBoneHash hash;
    XAnim_BuildBoneHash(obj, &hash);
    uint8_t bytes[XANIM_MAP_HEADER + 256 + 1];
    memset(bytes, 0, sizeof(bytes));
    int count = parts ? parts->numBones : 0;
    bytes[16] = (uint8_t)count;
    uint32_t mask[4] = {};
    for (int i = 0; i < count; ++i)
    {
        unsigned bone = parts->names[i] ? XAnim_LookupBone(&hash, parts->names[i]) : (unsigned)XANIM_BONE_NONE;
        if (bone >= DOBJ_MAX_PARTS)
            bone = XANIM_BONE_NONE;
        else
            mask[bone >> 5] |= 0x80000000u >> (bone & 31);
        bytes[XANIM_MAP_HEADER + i] = (uint8_t)bone;
    }
    memcpy(bytes, mask, 16);
    // The length is passed explicitly because the bytes are binary and may contain zeros.
    return Scr_InternStringOfLength(0, (const char *)bytes, 0, XANIM_MAP_HEADER + count + 1);
}

// Takes over the reference to animToModel, also when the pool is exhausted. A parent of 0 makes
// the node the tree's root, replacing the recorded index without freeing an earlier root, so
// callers make sure there is none.
unsigned XAnim_AllocInfo(XAnimTree *tree, unsigned animIndex, unsigned parent, uint16_t animToModel, bool afterEquals)
{
    unsigned index = XAnim_Info(0)->next;
    if (!index)
    {
        if (animToModel)
            Scr_ReleaseString(animToModel, 0);
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "exceeded maximum number of anim info");
    }
    XAnim_UnlinkFree(index);
    XAnimInfo *info = XAnim_Info(index);
    memset(info, 0, sizeof(*info));
    info->notifyIndex = -1;
    info->animIndex = (uint16_t)animIndex;
    info->animToModel = animToModel;
    info->parent = (uint16_t)parent;
    // The node keeps its own copy of the entry's data pointer or blend settings, so a later change
    // to the entry does not reach it.
    const XAnimEntry *entry = XAnim_Entry(tree, animIndex);
    if (entry->isAnim)
        info->u.parts = entry->u.parts;
    else
    {
        info->u.blend.flags = entry->u.blend.flags;
        info->u.blend.firstChild = entry->u.blend.firstChild;
    }
    if (!parent)
    {
        XAnim_SetTreeRoot(tree, index);
        XAnim_NodeChanged(index);
        return index;
    }
    XAnimInfo *p = XAnim_Info(parent);
    unsigned before = 0, after = 0;
    for (unsigned c = p->firstChild; c; c = XAnim_Info(c)->next)
    {
        unsigned ci = XAnim_Info(c)->animIndex;
        // Keeps children in ascending order. Adding another 5 to 3, 5, 8 puts it before the old 5
        // without afterEquals, so searches find the newest copy first, and behind it with
        // afterEquals, which preserves the order when copying or loading.
        if (ci > animIndex || (ci == animIndex && !afterEquals))
        {
            before = c;
            break;
        }
        after = c;
    }
    info->prev = (uint16_t)after;
    info->next = (uint16_t)before;
    if (after)
        XAnim_Info(after)->next = (uint16_t)index;
    else
        p->firstChild = (uint16_t)index;
    if (before)
        XAnim_Info(before)->prev = (uint16_t)index;
    XAnim_NodeChanged(index);
    return index;
}

// Returns the existing node of an entry or makes it along with its missing ancestors. The
// recursion follows the entries' parents and ends at entry 0, so each parent chain must lead
// there.
unsigned XAnim_EnsureInfo(XAnimTree *tree, unsigned animIndex)
{
    if (animIndex == 0)
    {
        unsigned root = XAnim_TreeRoot(tree);
        if (root)
            return root;
        root = XAnim_AllocInfo(tree, 0, 0, 0, false);
        XAnimInfo *info = XAnim_Info(root);
        info->goalWeight = 1.0f;
        info->weight = 1.0f;
        info->rate = 1.0f;
        // XAnim_AllocInfo stamped the root before these weights were set, so it is stamped again.
        XAnim_NodeChanged(root);
        return root;
    }
    unsigned parent = XAnim_EnsureInfo(tree, XAnim_Entry(tree, animIndex)->parent);
    for (unsigned c = XAnim_Info(parent)->firstChild; c; c = XAnim_Info(c)->next)
    {
        if (XAnim_Info(c)->animIndex == animIndex)
            return c;
    }
    // Nodes made on this path carry no bone map, even for an animation; XAnimResetAnimMap supplies
    // one.
    return XAnim_AllocInfo(tree, animIndex, parent, 0, false);
}

// Unlike XAnim_EnsureInfo, adds a new node even when the entry already has one, which is how an
// old copy can fade out beside a restarted one. Entry 0 is the exception, as a tree has a single
// root.
unsigned XAnim_CreateInfo(XAnimTree *tree, const DObj *obj, unsigned animIndex)
{
    if (animIndex == 0)
        return XAnim_EnsureInfo(tree, 0);
    unsigned parent = XAnim_EnsureInfo(tree, XAnim_Entry(tree, animIndex)->parent);
    const XAnimEntry *entry = XAnim_Entry(tree, animIndex);
    uint16_t map = entry->isAnim ? XAnim_CreateAnimToModel(obj, entry->u.parts) : 0;
    return XAnim_AllocInfo(tree, animIndex, parent, map, false);
}

unsigned XAnimCreateInfo(XAnimTree *tree, const DObj *obj, unsigned animIndex)
{
    return XAnim_CreateInfo(tree, obj, animIndex);
}

XAnimTree *XAnimCreateTree(XAnim *anims, XAnimAllocFn alloc)
{
    XAnimTree *tree = (XAnimTree *)alloc((int)sizeof(XAnimTree));
    tree->anims = anims;
    tree->infoIndex = 0;
    return tree;
}

// Searches depth first from start, or from the root when start is 0, and returns 0 if nothing
// matches.
unsigned XAnimFindInfo(const XAnimTree *tree, unsigned animIndex, unsigned start)
{
    if (!start)
        start = XAnim_TreeRoot(tree);
    if (!start)
        return 0;
    const XAnimInfo *info = XAnim_Info(start);
    if (info->animIndex == animIndex)
        return start;
    for (unsigned c = info->firstChild; c;)
    {
        unsigned found = XAnimFindInfo(tree, animIndex, c);
        if (found)
            return found;
        unsigned index = XAnim_Info(c)->animIndex;
        // Only the first of several sibling copies is searched; the rest are skipped with their
        // subtrees. Among children 5, 5 and 8 the search enters the first 5 and then 8.
        do
            c = XAnim_Info(c)->next;
        while (c && XAnim_Info(c)->animIndex == index);
    }
    return 0;
}

// Frees the node with its whole subtree; index 0 is ignored. The index must not be used
// afterwards, as the slot is the next one to be handed out.
void XAnimFreeInfo(XAnimTree *tree, unsigned index)
{
    if (!index)
        return;
    // Has to come first, while the parent link still leads to the root.
    XAnim_NodeChanged(index);
    XAnimInfo *info = XAnim_Info(index);
    if (info->animToModel)
    {
        Scr_ReleaseString(info->animToModel, 0);
        info->animToModel = 0;
    }
    // Each call unlinks the first child and moves firstChild to the next one, so the loop ends
    // once it is 0.
    while (info->firstChild)
        XAnimFreeInfo(tree, info->firstChild);
    // A first child is unlinked through its parent's firstChild, and a root through the tree,
    // which then has no nodes and reports generation 0.
    if (info->prev)
        XAnim_Info(info->prev)->next = info->next;
    else if (info->parent)
        XAnim_Info(info->parent)->firstChild = info->next;
    else if (tree && XAnim_TreeRoot(tree) == index)
        XAnim_SetTreeRoot(tree, 0);
    if (info->next)
        XAnim_Info(info->next)->prev = info->prev;
    XAnim_ReleaseNotify(info);
    info->notifyIndex = -1;
    XAnimInfo *head = XAnim_Info(0);
    info->prev = 0;
    info->next = head->next;
    // With an empty list head->next is 0, so this sets the head's own prev and the ring closes
    // again with one slot.
    XAnim_Info(head->next)->prev = (uint16_t)index;
    head->next = (uint16_t)index;
}

// Rebuilds the maps of a subtree for the models of the object. It must run after the object's
// models change, since the maps hold bone numbers that depend on the order and size of the models.
void XAnimResetAnimMap(const DObj *obj, unsigned index)
{
    if (!index)
        return;
    XAnimInfo *info = XAnim_Info(index);
    // Every animation node gets the object's map, also one that had none.
    if (obj->tree ? XAnim_IsAnimNode(obj->tree, info) : info->animToModel != 0)
    {
        uint16_t old = info->animToModel;
        info->animToModel = XAnim_CreateAnimToModel(obj, info->u.parts);
        // The old map is released only after the new one is in place.
        if (old)
            Scr_ReleaseString(old, 0);
    }
    for (unsigned c = info->firstChild; c; c = XAnim_Info(c)->next)
        XAnimResetAnimMap(obj, c);
}

// The two trees must be distinct, because the target is emptied before the source is read.
void XAnimCloneTree(XAnimTree *to, const XAnimTree *from)
{
    XAnimFreeInfo(to, XAnim_TreeRoot(to));
    to->anims = from->anims;
    unsigned root = XAnim_TreeRoot(from);
    if (!root)
        return;
    unsigned copy = XAnim_AllocInfo(to, 0, 0, 0, true);
    XAnim_CopyNode(XAnim_Info(copy), XAnim_Info(root));
    XAnim_CloneChildren(to, from, root, copy);
}

void XAnimCopyTreeWeights(DObj *obj, const XAnimTree *from)
{
    XAnimTree *tree = obj->tree;
    if (!tree)
        return;
    // Runs with a time step of 0 before the nodes are walked, and the root is read after it.
    XAnimUpdateWeightsOnly(obj, 0.0f);
    unsigned root = XAnim_TreeRoot(tree);
    unsigned fromRoot = XAnim_TreeRoot(from);
    XAnim_TreeChanged(tree);
    if (!fromRoot)
    {
        if (root)
            XAnim_ClearAll(root);
        return;
    }
    if (!root)
        root = XAnim_EnsureInfo(tree, 0);
    // Copies begin with the root's children; the root's own weights stay as they are.
    XAnim_CopyWeights(obj, from, fromRoot, root);
}

float XAnimGetWeight(const XAnimTree *tree, unsigned animIndex)
{
    unsigned info = XAnimFindInfo(tree, animIndex, 0);
    return info ? XAnim_Info(info)->weight : 0.0f;
}

unsigned XAnimFindChildInfo(unsigned parentInfo, unsigned animIndex)
{
    if (!parentInfo)
        return 0;
    for (unsigned c = XAnim_Info(parentInfo)->firstChild; c; c = XAnim_Info(c)->next)
    {
        const unsigned index = XAnim_Info(c)->animIndex;
        if (index == animIndex)
            return c;
        // Children are sorted, so a larger index means the wanted one is absent.
        if (index > animIndex)
            break;
    }
    return 0;
}

// Checks entries first to first + count - 1 against the weights by exact comparison, a missing
// child counting as 0. With children 5 and 7 at weight 1 and first 5, the weights 1, 0, 1 match.
// When infos is given it receives the node indices, complete only if the result is true.
bool XAnimChildWeightsAre(unsigned parentInfo, unsigned first, unsigned count, const float *weights, unsigned *infos)
{
    // One walk of the children: they are kept in entry order.
    unsigned c = parentInfo ? XAnim_Info(parentInfo)->firstChild : 0;
    for (unsigned k = 0; k < count; ++k)
    {
        const unsigned entry = first + k;
        while (c && XAnim_Info(c)->animIndex < entry)
            c = XAnim_Info(c)->next;
        const unsigned info = c && XAnim_Info(c)->animIndex == entry ? c : 0;
        if ((info ? XAnim_Info(info)->weight : 0.0f) != weights[k])
            return false;
        if (infos)
            infos[k] = info;
    }
    return true;
}

float XAnimGetInfoWeight(unsigned info)
{
    return info ? XAnim_Info(info)->weight : 0.0f;
}

float XAnimGetTime(const XAnimTree *tree, unsigned animIndex)
{
    unsigned info = XAnimFindInfo(tree, animIndex, 0);
    return info ? XAnim_Info(info)->time : 0.0f;
}

bool XAnimIsFinished(const XAnimTree *tree, unsigned animIndex)
{
    unsigned index = XAnimFindInfo(tree, animIndex, 0);
    if (!index)
        return true;
    const XAnimInfo *info = XAnim_Info(index);
    // A time that went backwards or a higher cycle count means the animation passed its end during
    // the last step; exactly 1.0 means it stopped there. An animation without a node counts as
    // finished.
    return info->oldTime > info->time || info->time == 1.0f || info->cycleCount > info->oldCycleCount;
}

bool XAnimIsOff(const XAnimTree *tree, unsigned animIndex)
{
    unsigned index = XAnimFindInfo(tree, animIndex, 0);
    if (!index)
        return true;
    const XAnimInfo *info = XAnim_Info(index);
    return info->goalWeight < XANIM_WEIGHT_EPSILON && info->weight < XANIM_WEIGHT_EPSILON;
}

// A node also counts as fading out when any ancestor's goal is near zero, whatever its own goal
// is.
bool XAnimIsFadingOut(unsigned index)
{
    for (; index; index = XAnim_Info(index)->parent)
    {
        if (XAnim_Info(index)->goalWeight < XANIM_WEIGHT_EPSILON)
            return true;
    }
    return false;
}

bool XAnimHasChildren(const XAnimTree *tree, unsigned animIndex)
{
    unsigned index = XAnimFindInfo(tree, animIndex, 0);
    return index && XAnim_Info(index)->firstChild;
}

// Counts a node as its own ancestor, since the climb starts at the node itself. Both entries need
// a node in the tree.
bool XAnimIsAncestorOf(const XAnimTree *tree, unsigned ancestor, unsigned animIndex)
{
    unsigned a = XAnimFindInfo(tree, ancestor, 0);
    unsigned n = XAnimFindInfo(tree, animIndex, 0);
    if (!a || !n)
        return false;
    for (; n; n = XAnim_Info(n)->parent)
    {
        if (n == a)
            return true;
    }
    return false;
}

bool XAnimIsLooped(const XAnim *anims, unsigned animIndex)
{
    const XAnimEntry &entry = anims->entries[animIndex];
    if (entry.isAnim)
        return entry.u.parts && entry.u.parts->looping;
    return (entry.u.blend.flags & XANIM_FLAG_SYNC_LOOP) != 0;
}

bool XAnimIsPrimitive(const XAnim *anims, unsigned animIndex)
{
    return anims->entries[animIndex].isAnim != 0;
}

unsigned XAnimGetNumChildren(const XAnim *anims, unsigned animIndex)
{
    if (!anims || animIndex >= (unsigned)anims->size)
        return 0;
    const XAnimEntry &entry = anims->entries[animIndex];
    return entry.isAnim ? 0 : entry.numChildren;
}

unsigned XAnimGetChildAt(const XAnim *anims, unsigned animIndex, unsigned childIndex)
{
    if (childIndex >= XAnimGetNumChildren(anims, animIndex))
        return 0;
    // The children of a blend entry lie next to each other in the list: with firstChild 12, child
    // 2 is entry 14. Entry 0 is the root and no one's child, so 0 can stand for "none".
    const unsigned child = anims->entries[animIndex].u.blend.firstChild + childIndex;
    return child < (unsigned)anims->size ? child : 0;
}

int XAnimGetNumFrames(const XAnim *anims, unsigned animIndex)
{
    const XAnimEntry &entry = anims->entries[animIndex];
    return entry.isAnim && entry.u.parts ? entry.u.parts->numframes : 0;
}

float XAnimGetLength(const XAnim *anims, unsigned animIndex)
{
    const XAnimEntry &entry = anims->entries[animIndex];
    if (!entry.isAnim || !entry.u.parts)
        return 0.0f;
    // The frame rate comes from the file unchecked: no rate has no length.
    const XAnimParts *parts = entry.u.parts;
    // 60 frames at a rate of 30 give a length of 2 seconds.
    return parts->framerate > 0.0f ? (float)parts->numframes / parts->framerate : 0.0f;
}

bool XAnimHasNotetrack(const XAnim *anims, unsigned animIndex, uint16_t name)
{
    const XAnimEntry &entry = anims->entries[animIndex];
    if (!entry.isAnim || !entry.u.parts)
        return false;
    for (int i = 0; i < entry.u.parts->notetrackCount; ++i)
    {
        if (entry.u.parts->notetracks[i].name == name)
            return true;
    }
    return false;
}

namespace
{
// Whether an animation stands for one that could not be found: the copy of
// "void" made for it from loose files, or with fast files the asset
// database's default made under its name.
bool XAnim_IsMissingData(const XAnimParts *parts)
{
    if (parts->isDefault)
        return true;
    return parts->name && Dvar_GetBool("useFastFile") && DB_IsDefaultAsset(ASSET_TYPE_XANIM, parts->name);
}
}   // namespace

// Formatted names alternate between two static buffers, so the results of two calls can be used in
// one message while a third call may overwrite the first. Names that need no formatting are
// returned directly from the list or the animation.
const char *XAnimGetAnimDebugName(unsigned animIndex, const XAnim *anims)
{
    static char text[2][256];
    static int which;
    char *out = text[which ^= 1];
    const XAnimEntry &entry = anims->entries[animIndex];
    const char *name = anims->debugAnimNames ? anims->debugAnimNames[animIndex] : nullptr;
    if (!name)
    {
        if (entry.isAnim && entry.u.parts && entry.u.parts->name)
            return entry.u.parts->name;
        snprintf(out, sizeof(text[0]), "%i", (int)animIndex);
        return out;
    }
    if (entry.isAnim && entry.u.parts && XAnim_IsMissingData(entry.u.parts))
    {
        snprintf(out, sizeof(text[0]), "^3%s (missing)", name);
        return out;
    }
    return name;
}

// The buffer must hold at least one byte, as it is terminated before anything is appended. Text
// that does not fit is cut off.
void XAnimDisplay(const XAnimTree *tree, const char *prefix, char *buffer, int size)
{
    XAnimText text = {buffer, size, 0};
    buffer[0] = 0;
    if (!tree)
    {
        XAnim_Append(&text, "%sNO TREE\n", prefix);
        return;
    }
    unsigned root = XAnim_TreeRoot(tree);
    if (!root)
    {
        XAnim_Append(&text, "%sNO TREE CHILDREN\n", prefix);
        return;
    }
    XAnim_Append(&text, "%s", prefix);
    XAnim_DisplayNode(tree, root, &text);
    XAnim_Append(&text, "\n");
}

void XAnimDisplayToConsole(const XAnimTree *tree, const char *prefix)
{
    char buffer[XANIM_DISPLAY_SIZE];
    XAnimDisplay(tree, prefix, buffer, (int)sizeof(buffer));
    // The text goes through "%s" because names in it could contain percent signs.
    Com_Printf(CON_CHANNEL_ANIM, "%s", buffer);
}

void XAnimCheckSyncAnimation(XAnim *anims, unsigned entry, bool looping, XAnimAllocFn alloc)
{
    XAnimEntry &e = anims->entries[entry];
    const XAnimParts *parts = e.u.parts;
    if (!e.isAnim || !parts || (parts->looping != 0) == looping)
        return;
    if (!XAnim_IsMissingData(parts))
    {
        Com_Error(ERR_DROP,
                  looping ? ERR_LITERAL_MARKER "animation '%s' in '%s' cannot be sync looping and nonlooping"
                          : ERR_LITERAL_MARKER "animation '%s' in '%s' cannot be sync nonlooping and looping",
                  XAnimGetAnimDebugName(entry, anims), anims->debugName ? anims->debugName : "");
    }
    static const char loopName[] = "void_loop";
    XAnimParts *loop = nullptr;
    if (Dvar_GetBool("useFastFile"))
        loop = (XAnimParts *)DB_FindAssetHeader(ASSET_TYPE_XANIM, loopName).data;
    if (!loop)
        loop = (XAnimParts *)Hunk_FindDataForFile(loopName, XANIM_FILE_DATA_PARTS);
    if (!loop)
    {
        loop = XAnimLoadFile(loopName, alloc);
        if (!loop)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Cannot find 'xanim/%s'.\nThis is a default xanim file that you should have.\n",
                      loopName);
        // Registers the data under its name, so the next call finds it with Hunk_FindDataForFile
        // instead of loading the file again.
        loop->name = Hunk_SetDataForFile(loopName, XANIM_FILE_DATA_PARTS, loop, alloc);
    }
    // XAnim_AllocInfo copies this pointer into each node, so the replacement reaches only nodes
    // allocated after this.
    e.u.parts = loop;
}
