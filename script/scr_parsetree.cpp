// Parse tree memory: every node, list header and list entry of one file
// comes from a user hunk that is destroyed whole when the file's compile
// ends, normally or by an error.
#include "script/scr_compiler_local.h"

namespace
{
HunkUser *scr_nodeHunk[SCRIPTINSTANCE_COUNT];
const int SCR_NODE_COMMIT_AHEAD = 64 * 1024;
} // namespace

void Scr_InitAllocNode(int inst)
{
    if (scr_nodeHunk[inst])
        Hunk_UserDestroy(scr_nodeHunk[inst]);
    scr_nodeHunk[inst] = Hunk_UserCreate(0x10000, "Scr_InitAllocNode", false, 7);
}

void Scr_ShutdownAllocNode(int inst)
{
    if (scr_nodeHunk[inst])
    {
        Hunk_UserDestroy(scr_nodeHunk[inst]);
        scr_nodeHunk[inst] = nullptr;
    }
}

bool Scr_HasNodeMemory(int inst)
{
    return scr_nodeHunk[inst] != nullptr;
}

ScrSlot *Scr_AllocNodeSlots(int count)
{
    // Nodes are 4-byte multiples, so the fill position stays aligned; room
    // already committed is taken without the hunk's call.
    HunkUser *block = scr_nodeHunk[scr_parseInst]->current;
    char *p = block->pos;
    if (((uintptr_t)p & 3) == 0 && p + count * 4 <= block->committedEnd)
    {
        block->pos = p + count * 4;
        return reinterpret_cast<ScrSlot *>(p);
    }
    // Commit a good stretch ahead in one step rather than page by page: the
    // stretch is allocated and handed back at once, leaving it committed.
    HunkUser *hunk = scr_nodeHunk[scr_parseInst];
    ScrSlot *node = static_cast<ScrSlot *>(Hunk_UserAlloc(hunk, count * 4, 4));
    block = hunk->current;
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
