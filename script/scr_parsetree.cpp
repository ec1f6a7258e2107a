// Parse tree memory: every node, list header and list entry of one file
// comes from a user hunk that is released whole when the file's compile
// ends (kept, emptied, for the next file of the load) and destroyed when
// the load ends or a compile error unwinds it.
#include "script/scr_compiler_local.h"

namespace
{
const int SCR_NODE_COMMIT_AHEAD = 64 * 1024;
const int SCR_NODE_MAX_BLOCKS = 4096;

// The node memory of one instance. The hunk of a file whose compile ended
// is kept as the spare of the load and emptied for the next file: its
// blocks, already committed, are used again from their start instead of
// being given back to the system and taken anew for every file.
struct ScrNodeMemory
{
    HunkUser *hunk;    // the file being parsed and compiled, null otherwise
    HunkUser *spare;   // emptied, waiting for the next file of the load
    HunkUser *blocks[SCR_NODE_MAX_BLOCKS];
    char *dataStart[SCR_NODE_MAX_BLOCKS];
    int blockCount;
};
ScrNodeMemory scr_nodes[SCRIPTINSTANCE_COUNT];

int Scr_FindNodeBlock(const ScrNodeMemory &m, const HunkUser *block)
{
    for (int i = m.blockCount - 1; i >= 0; --i)
    {
        if (m.blocks[i] == block)
            return i;
    }
    return -1;
}

void Scr_DestroyNodeHunk(ScrNodeMemory &m, HunkUser *hunk)
{
    if (!hunk)
        return;
    Hunk_UserDestroy(hunk);
    m.blockCount = 0;
}
} // namespace

void Scr_InitAllocNode(int inst)
{
    ScrNodeMemory &m = scr_nodes[inst];
    if (m.hunk)
    {
        Scr_DestroyNodeHunk(m, m.hunk);
        m.hunk = nullptr;
    }
    if (m.spare)
    {
        // Empty every block; allocation starts over in the first.
        for (int i = 0; i < m.blockCount; ++i)
            m.blocks[i]->pos = m.dataStart[i];
        m.spare->current = m.spare;
        m.hunk = m.spare;
        m.spare = nullptr;
        return;
    }
    m.hunk = Hunk_UserCreate(0x10000, "Scr_InitAllocNode", false, 7);
    m.blockCount = 1;
    m.blocks[0] = m.hunk;
    m.dataStart[0] = m.hunk->pos;
}

void Scr_ShutdownAllocNode(int inst)
{
    ScrNodeMemory &m = scr_nodes[inst];
    Scr_DestroyNodeHunk(m, m.hunk);
    m.hunk = nullptr;
    Scr_DestroyNodeHunk(m, m.spare);
    m.spare = nullptr;
}

void Scr_ReleaseAllocNode(int inst)
{
    ScrNodeMemory &m = scr_nodes[inst];
    if (!m.hunk)
        return;
    Scr_DestroyNodeHunk(m, m.spare);
    m.spare = m.hunk;
    m.hunk = nullptr;
}

bool Scr_HasNodeMemory(int inst)
{
    return scr_nodes[inst].hunk != nullptr;
}

ScrSlot *Scr_AllocNodeSlots(int count)
{
    ScrNodeMemory &m = scr_nodes[scr_parseInst];
    HunkUser *hunk = m.hunk;
    const int size = count * 4;
    for (;;)
    {
        // Nodes are 4-byte multiples, so the fill position stays aligned;
        // room already committed is taken without the hunk's call.
        HunkUser *block = hunk->current;
        char *p = block->pos;
        if (((uintptr_t)p & 3) == 0 && p + size <= block->committedEnd)
        {
            block->pos = p + size;
            return reinterpret_cast<ScrSlot *>(p);
        }
        // A block kept from an earlier file follows: go on in it.
        if (block->next && p + size > block->end && Scr_FindNodeBlock(m, block->next) >= 0)
        {
            hunk->current = block->next;
            continue;
        }
        break;
    }
    ScrSlot *node = static_cast<ScrSlot *>(Hunk_UserAlloc(hunk, size, 4));
    HunkUser *block = hunk->current;
    if (Scr_FindNodeBlock(m, block) < 0 && m.blockCount < SCR_NODE_MAX_BLOCKS)
    {
        m.blocks[m.blockCount] = block;
        m.dataStart[m.blockCount] = reinterpret_cast<char *>(node);
        ++m.blockCount;
    }
    // Commit a good stretch ahead in one step rather than page by page: the
    // stretch is allocated and handed back at once, leaving it committed.
    const int room = (int)(block->end - block->pos);
    const int ahead = room < SCR_NODE_COMMIT_AHEAD ? room & ~3 : SCR_NODE_COMMIT_AHEAD;
    if (ahead > 0)
    {
        char *start = block->pos;
        Hunk_UserAlloc(hunk, ahead, 4);
        block->pos = start;
    }
    return node;
}

ScrSlot *Scr_NewNode(int kind, int count, const ScrSlot *slots)
{
    ScrSlot *node = Scr_AllocNodeSlots(count + 1);
    node[0] = (ScrSlot)kind;
    for (int i = 0; i < count; ++i)
        node[i + 1] = slots[i];
    return node;
}

ScrSlot *Scr_Node0(int kind)
{
    return Scr_NewNode(kind, 0, nullptr);
}

ScrSlot *Scr_Node1(int kind, ScrSlot a)
{
    return Scr_NewNode(kind, 1, &a);
}

ScrSlot *Scr_Node2(int kind, ScrSlot a, ScrSlot b)
{
    const ScrSlot s[] = {a, b};
    return Scr_NewNode(kind, 2, s);
}

ScrSlot *Scr_Node3(int kind, ScrSlot a, ScrSlot b, ScrSlot c)
{
    const ScrSlot s[] = {a, b, c};
    return Scr_NewNode(kind, 3, s);
}

ScrSlot *Scr_Node4(int kind, ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d)
{
    const ScrSlot s[] = {a, b, c, d};
    return Scr_NewNode(kind, 4, s);
}

ScrSlot *Scr_Node5(int kind, ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e)
{
    const ScrSlot s[] = {a, b, c, d, e};
    return Scr_NewNode(kind, 5, s);
}

ScrSlot *Scr_Node6(ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e, ScrSlot f)
{
    const ScrSlot s[] = {a, b, c, d, e, f};
    return Scr_NewNode(NODE_THREAD, 6, s);
}

ScrSlot *Scr_Node7(ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e, ScrSlot f, ScrSlot g)
{
    const ScrSlot s[] = {a, b, c, d, e, f, g};
    return Scr_NewNode(NODE_IF_ELSE, 7, s);
}

ScrSlot *Scr_Node8(ScrSlot a, ScrSlot b, ScrSlot c, ScrSlot d, ScrSlot e, ScrSlot f, ScrSlot g, ScrSlot h)
{
    const ScrSlot s[] = {a, b, c, d, e, f, g, h};
    return Scr_NewNode(NODE_FOR, 8, s);
}

ScrSlot *Scr_NewList()
{
    ScrSlot *entry = Scr_AllocNodeSlots(2);
    entry[0] = Scr_SlotOf(Scr_Node0(NODE_NOP));
    entry[1] = 0;
    ScrSlot *list = Scr_AllocNodeSlots(2);
    list[0] = Scr_SlotOf(entry);
    list[1] = Scr_SlotOf(entry);
    return list;
}

void Scr_AppendList(ScrSlot *list, ScrSlot value)
{
    ScrSlot *entry = Scr_AllocNodeSlots(2);
    entry[0] = value;
    entry[1] = 0;
    Scr_NodeOf(list[1])[1] = Scr_SlotOf(entry);
    list[1] = Scr_SlotOf(entry);
}

ScrSlot *Scr_NewExpressionList()
{
    return Scr_Node0(NODE_NOP);
}

void Scr_PrependExpressionList(ScrSlot *head, ScrSlot value)
{
    ScrSlot *entry = Scr_AllocNodeSlots(2);
    entry[0] = value;
    entry[1] = head[0];
    head[0] = Scr_SlotOf(entry);
}

ScrSlot *Scr_NewItem(ScrSlot value, int pos)
{
    ScrSlot *item = Scr_AllocNodeSlots(2);
    item[0] = value;
    item[1] = (ScrSlot)pos;
    return item;
}

int Scr_ExprListCount(const ScrSlot *head)
{
    int n = 0;
    for (const ScrSlot *e = Scr_ExprListFirst(head); e; e = Scr_NodeOf(e[1]))
        ++n;
    return n;
}
