// Local variables: the scan pass that fills one scope block per scope with
// the names assigned in it, and the emission-time rules that create slots on
// first use, look names up and remove slots when scopes end.
#include "script/scr_compiler_local.h"

#include <stdlib.h>
#include <string.h>

namespace
{
// Compile-time memory of one file: blocks, block lists and jump records,
// given back in one step when the file's compile ends.
struct ScrCompileArena
{
    // With 8-byte pointers the header takes 16 bytes, so the subtraction in data makes a chunk
    // exactly 65,536 bytes.
    struct Chunk
    {
        Chunk *next;
        int used;
        alignas(8) char data[64 * 1024 - 16];
    };
    // Newest chunk first. Only this one serves requests; room left in older chunks stays unused
    // until the memory is given back.
    Chunk *chunks;
};
ScrCompileArena scr_arena;

// The index returned is also the name's bit number in assignedBits, so the names and the bits must
// be moved together.
int Scr_FindName(const ScrLocalBlock *block, uint32_t name)
{
    for (int i = 0; i < block->nameCount; ++i)
    {
        if (block->names[i] == name)
            return i;
    }
    return -1;
}

// Does not look for duplicates: callers search with Scr_FindName first, since a second entry for a
// name would shift the indexes behind it.
void Scr_AppendName(ScrLocalBlock *block, uint32_t name)
{
    if (block->nameCount >= SCR_MAX_LOCALS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "LOCAL_VAR_STACK_SIZE exceeded");
    block->names[block->nameCount++] = name;
}

// Once a block has aborted, what follows in it is unreachable and adds no names. A repeated name
// keeps its first index.
void Scr_AddLocalName(ScrLocalBlock *block, uint32_t name)
{
    if (block->abortState != SCR_ABORT_NONE || Scr_FindName(block, name) >= 0)
        return;
    Scr_AppendName(block, name);
}

// Moves the name at index `from` to index `to` (to <= from), its assigned
// bit with it, the names between shifting up by one.
void Scr_MoveName(ScrLocalBlock *block, int from, int to)
{
    // Name and bit are saved first because the loop overwrites index `from`. With names a b c d,
    // from 3 and to 1, the result is a d b c, and bits 0b1000 become 0b0010.
    uint32_t name = block->names[from];
    bool bit = (block->assignedBits >> from) & 1;
    for (int i = from; i > to; --i)
    {
        block->names[i] = block->names[i - 1];
        if ((block->assignedBits >> (i - 1)) & 1)
            block->assignedBits |= 1ull << i;
        else
            block->assignedBits &= ~(1ull << i);
    }
    block->names[to] = name;
    if (bit)
        block->assignedBits |= 1ull << to;
    else
        block->assignedBits &= ~(1ull << to);
}

// A nested block starts with the outer names in the same order, and with the outer abort state, so
// a scan inside unreachable code adds nothing. No name is public until Scr_TransferBlock or
// Scr_AlignBlock makes it so.
ScrLocalBlock *Scr_CopyBlock(const ScrLocalBlock *block)
{
    ScrLocalBlock *copy = Scr_AllocBlock();
    *copy = *block;
    copy->publicCount = 0;
    return copy;
}

// Makes the names of `from` the leading names of `to`, in the same order, so that an index means
// the same variable in both. From a b c into a x c: b is appended and moved to 1, c moves to 2,
// giving a b c x with publicCount 3; x stays the nested block's own.
void Scr_TransferBlock(const ScrLocalBlock *from, ScrLocalBlock *to)
{
    if (from->abortState != SCR_ABORT_NONE)
        return;
    for (int i = 0; i < from->nameCount; ++i)
    {
        int at = Scr_FindName(to, from->names[i]);
        if (at < 0)
        {
            Scr_AppendName(to, from->names[i]);
            at = to->nameCount - 1;
        }
        // Indexes below i already hold the earlier names of `from`, so `at` is never below i, as
        // Scr_MoveName requires.
        Scr_MoveName(to, at, i);
    }
    to->publicCount = from->nameCount;
}

// Appends to target the names that all sources share. Sources a x y and a y z with target a give a
// y. With a single source every name of it is taken over, which Scr_ScanLoop relies on.
void Scr_MergeBlocks(ScrLocalBlock *target, ScrLocalBlock **sources, int count)
{
    if (target->abortState != SCR_ABORT_NONE || count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        sources[i]->abortState = SCR_ABORT_NONE;
    // A shared name must be in the first source too, so its names are the only candidates, and
    // their order sets the order in target.
    const ScrLocalBlock *first = sources[0];
    for (int i = 0; i < first->nameCount; ++i)
    {
        uint32_t name = first->names[i];
        if (Scr_FindName(target, name) >= 0)
            continue;
        bool everywhere = true;
        for (int j = 1; j < count && everywhere; ++j)
            everywhere = Scr_FindName(sources[j], name) >= 0;
        if (everywhere)
            Scr_AppendName(target, name);
    }
}

// Keeps the pointer, not a copy: names that Scr_TransferBlock puts into the block later are still
// seen when the list is merged.
void Scr_AddToBlockList(ScrBlockList *list, ScrLocalBlock *block)
{
    if (list->count >= SCR_MAX_BLOCK_LIST)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_SWITCH_CASES exceeded");
    list->blocks[list->count++] = block;
}

// The base local name of an assignment target, 0 when it is not a local.
uint32_t Scr_AssignedLocalName(const ScrSlot *var)
{
    // Each pass strips one index: for a[1][2] it goes through two array nodes before it reaches
    // the local a.
    for (;;)
    {
        if (var[0] == NODE_LOCAL_VARIABLE)
            return var[1];
        if (var[0] != NODE_ARRAY_VARIABLE)
            return 0;
        const ScrSlot *array = Scr_NodeOf(var[1]);
        if (array[0] != NODE_VARIABLE)
            return 0;
        var = Scr_NodeOf(array[1]);
    }
}

// Brace blocks scan into the same block as their list.
void Scr_ScanList(int inst, ScrSlot *list, ScrLocalBlock *block)
{
    ScrStatementWalk walk;
    Scr_BeginStatementWalk(&walk, inst, list, false);
    bool last;
    while (ScrSlot *s = Scr_NextStatement(&walk, &last))
        Scr_ScanStatementLocals(inst, s, block);
}

// Where break and continue record the block they leave from. A null list means the path is not
// recorded. Loops and switches save this state and restore it afterwards, because they nest.
struct ScrScanContext
{
    ScrBlockList *breakBlocks;
    ScrBlockList *continueBlocks;
};
ScrScanContext scr_scan;

// The first statement runs once in any case, so it scans into the outer block itself. The body and
// the last statement get copies, whose names are then merged out and put in the outer order.
void Scr_ScanLoop(int inst, ScrSlot *first, ScrSlot *body, ScrSlot *last, ScrSlot *cond, ScrSlot *bodySlot,
                  ScrSlot *lastSlot, ScrLocalBlock *block)
{
    if (first)
        Scr_ScanStatementLocals(inst, first, block);
    // An endless loop is left through its breaks, so names assigned on all break paths hold after
    // it. Other loops can also end by their condition; the null list then also keeps their breaks
    // out of an enclosing list.
    const bool endless = Scr_IsEndlessCondition(cond);
    ScrScanContext saved = scr_scan;
    scr_scan.continueBlocks = Scr_NewBlockList();
    scr_scan.breakBlocks = endless ? Scr_NewBlockList() : nullptr;
    ScrLocalBlock *bodyBlock = Scr_CopyBlock(block);
    *bodySlot = Scr_SlotOf(bodyBlock);
    Scr_ScanStatementLocals(inst, body, bodyBlock);
    // Falling off the end of the body leads to the next round just as continue does, so it joins
    // the same list.
    if (bodyBlock->abortState == SCR_ABORT_NONE)
        Scr_AddToBlockList(scr_scan.continueBlocks, bodyBlock);
    ScrBlockList *continues = scr_scan.continueBlocks;
    ScrBlockList *breaks = scr_scan.breakBlocks;
    scr_scan = saved;
    // Merged before the body, so new names of the last statement get lower indexes than new names
    // of the body.
    if (last)
    {
        ScrLocalBlock *lastBlock = Scr_CopyBlock(block);
        *lastSlot = Scr_SlotOf(lastBlock);
        Scr_ScanStatementLocals(inst, last, lastBlock);
        Scr_MergeBlocks(block, &lastBlock, 1);
        Scr_TransferBlock(block, lastBlock);
    }
    // Merged one at a time, so a name assigned on any path to the next round is taken over. The
    // breaks below are merged together and yield only what they all share.
    for (int i = 0; i < continues->count; ++i)
        Scr_MergeBlocks(block, &continues->blocks[i], 1);
    if (breaks)
        Scr_MergeBlocks(block, breaks->blocks, breaks->count);
    // Must come after all merges, so that every name the outer block gained is public in the body
    // too.
    Scr_TransferBlock(block, bodyBlock);
}

// Each label starts a fresh copy of the outer block, and the statements after it scan into the
// newest copy. A case that falls into the next label does not reach the end of the switch by
// itself, so its block is not recorded.
void Scr_ScanSwitch(int inst, ScrSlot *list, ScrLocalBlock *block)
{
    ScrScanContext saved = scr_scan;
    // Only break paths are limited; the labels' blocks are found again in
    // their nodes.
    ScrBlockList *breaks = Scr_NewBlockList();
    // Only the break list is replaced: a continue inside the switch still belongs to the enclosing
    // loop.
    scr_scan.breakBlocks = breaks;
    ScrLocalBlock *current = nullptr;
    bool hasDefault = false;
    // One above the return state means that no case has aborted yet; the lowest abort state found
    // replaces it.
    int abortState = SCR_ABORT_RETURN + 1;
    for (ScrSlot *e = Scr_ListFirst(list); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *statement = Scr_NodeOf(e[0]);
        if (statement[0] == NODE_CASE || statement[0] == NODE_DEFAULT)
        {
            ScrLocalBlock *caseBlock = Scr_CopyBlock(block);
            if (statement[0] == NODE_CASE)
                statement[3] = Scr_SlotOf(caseBlock);
            else
            {
                statement[2] = Scr_SlotOf(caseBlock);
                hasDefault = true;
            }
            current = caseBlock;
            continue;
        }
        // Statements before the first label, or after a case has ended, cannot be reached and are
        // not scanned.
        if (!current)
            continue;
        Scr_ScanStatementLocals(inst, statement, current);
        if (current->abortState == SCR_ABORT_BREAK)
        {
            // A break ends only the switch, so it must not count as an abort of the code around
            // it.
            current->abortState = SCR_ABORT_NONE;
            current = nullptr;
        }
        else if (current->abortState != SCR_ABORT_NONE)
        {
            if (current->abortState < abortState)
                abortState = current->abortState;
            current = nullptr;
        }
    }
    scr_scan = saved;
    // Without a default the value may match no label, so nothing assigned inside is certain
    // afterwards, and the outer block stays as it was.
    if (!hasDefault)
        return;
    // The final case running off the end leaves the switch just as a break does.
    if (current)
        Scr_AddToBlockList(breaks, current);
    if (block->abortState == SCR_ABORT_NONE)
    {
        // One break path is enough to make the code after the switch reachable. The state is set
        // before the merge and the transfers, since these do nothing for an aborted block.
        block->abortState = breaks->count ? SCR_ABORT_NONE : (abortState > SCR_ABORT_RETURN ? 0 : abortState);
        Scr_MergeBlocks(block, breaks->blocks, breaks->count);
        for (ScrSlot *e = Scr_ListFirst(list); e; e = Scr_NodeOf(e[1]))
        {
            const ScrSlot *statement = Scr_NodeOf(e[0]);
            if (statement[0] == NODE_CASE)
                Scr_TransferBlock(block, reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(statement[3])));
            else if (statement[0] == NODE_DEFAULT)
                Scr_TransferBlock(block, reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(statement[2])));
        }
    }
}
} // namespace

// The array has its full size from the start, so adding never moves it; both parts live until
// Scr_FreeCompileMemory.
ScrBlockList *Scr_NewBlockList()
{
    ScrBlockList *list = static_cast<ScrBlockList *>(Scr_CompileAlloc(sizeof(ScrBlockList)));
    list->blocks = static_cast<ScrLocalBlock **>(Scr_CompileAlloc(sizeof(ScrLocalBlock *) * SCR_MAX_BLOCK_LIST));
    list->count = 0;
    return list;
}

int Scr_NestingStatementPos(const ScrSlot *s)
{
    // The position each kind of statement that holds statements is known by.
    switch (s[0])
    {
    case NODE_STATEMENT_LIST:
    case NODE_DEVELOPER_STATEMENT_LIST:
        return (int)s[2];
    case NODE_IF:
    case NODE_SWITCH:
        return (int)s[3];
    case NODE_IF_ELSE:
    case NODE_WHILE:
        return (int)s[4];
    case NODE_FOR:
        return (int)s[6];
    // A negative result tells Scr_ScanStatementLocals that there is no nesting and no stack check
    // to make.
    default:
        return -1;
    }
}

// Hands out memory from the newest chunk by advancing `used`. The memory is not cleared, and
// single allocations cannot be given back.
void *Scr_CompileAlloc(int size)
{
    // Rounds up to a multiple of 8, so the next allocation stays aligned: 13 becomes 16, and 16
    // stays 16.
    size = (size + 7) & ~7;
    ScrCompileArena::Chunk *c = scr_arena.chunks;
    if (!c || c->used + size > (int)sizeof(c->data))
    {
        // A request larger than an empty chunk would not fit in a new one either, so it stops
        // here.
        if (size > (int)sizeof(c->data))
            Sys_Error("Scr_CompileAlloc: %d bytes", size);
        c = static_cast<ScrCompileArena::Chunk *>(malloc(sizeof(ScrCompileArena::Chunk)));
        if (!c)
            Sys_Error("Scr_CompileAlloc: out of memory");
        c->next = scr_arena.chunks;
        c->used = 0;
        scr_arena.chunks = c;
    }
    void *p = c->data + c->used;
    c->used += size;
    return p;
}

// Ends the life of every block and list, including those whose addresses are stored in nodes; none
// may be followed after this call.
void Scr_FreeCompileMemory()
{
    // One chunk stays for the next file; the rest go back.
    ScrCompileArena::Chunk *keep = nullptr;
    while (scr_arena.chunks)
    {
        ScrCompileArena::Chunk *c = scr_arena.chunks;
        scr_arena.chunks = c->next;
        if (!keep)
            keep = c;
        else
            free(c);
    }
    if (keep)
    {
        keep->used = 0;
        keep->next = nullptr;
    }
    scr_arena.chunks = keep;
}

ScrLocalBlock *Scr_AllocBlock()
{
    ScrLocalBlock *block = static_cast<ScrLocalBlock *>(Scr_CompileAlloc(sizeof(ScrLocalBlock)));
    memset(block, 0, sizeof(*block));
    return block;
}

// A loop condition that is a non-zero int or float literal (or none at all)
// never ends the loop.
bool Scr_IsEndlessCondition(const ScrSlot *cond)
{
    if (!cond || cond[0] == NODE_NOP)
        return true;
    if (cond[0] == NODE_EXPRESSION)
        cond = Scr_NodeOf(cond[1]);
    while (cond[0] == NODE_PRIMITIVE_EXPRESSION)
    {
        const ScrSlot *p = Scr_NodeOf(cond[1]);
        switch (p[0])
        {
        case NODE_INTEGER:
        case NODE_MINUS_INTEGER:
            return p[1] != 0;
        case NODE_FLOAT:
        case NODE_MINUS_FLOAT:
            // The mask drops the sign bit, so negative zero counts as zero as well.
            return (p[1] & 0x7FFFFFFF) != 0;
        case NODE_TRUE:
            return true;
        case NODE_EXPRESSION_LIST:
        {
            const ScrSlot *first = Scr_ExprListFirst(Scr_NodeOf(p[1]));
            // Only parentheses around exactly one expression are looked through; an empty list or
            // a second entry makes the condition count as not endless.
            if (!first || first[1])
                return false;
            cond = Scr_NodeOf(Scr_NodeOf(first[0])[0]);
            // Continues the while loop, so nested parentheses such as ((1)) are unwrapped one
            // level per pass.
            continue;
        }
        default:
            return false;
        }
    }
    return false;
}

void Scr_ScanFunctionLocals(int inst, ScrSlot *thread)
{
    scr_compile[inst].mustBeAssigned = false;
    // Drops list pointers from an earlier function, whose memory may already have been given back.
    scr_scan = ScrScanContext();
    ScrLocalBlock *block = Scr_AllocBlock();
    thread[6] = Scr_SlotOf(block);
    // Parameters are added before the body is scanned, so they take the lowest indexes in their
    // declared order.
    for (ScrSlot *e = Scr_ListFirst(Scr_NodeOf(thread[2])); e; e = Scr_NodeOf(e[1]))
        Scr_AddLocalName(block, Scr_NodeOf(e[0])[0]);
    Scr_ScanList(inst, Scr_NodeOf(thread[3]), block);
}

// Records only which names exist and where paths end. The assigned bits stay clear here;
// Scr_LocalIndex sets them during emission.
void Scr_ScanStatementLocals(int inst, ScrSlot *s, ScrLocalBlock *block)
{
    const int nestingPos = Scr_NestingStatementPos(s);
    if (nestingPos >= 0)
        Scr_CheckCompileStack(inst, nestingPos);
    switch (s[0])
    {
    case NODE_ASSIGNMENT:
    case NODE_INC:
    case NODE_DEC:
    case NODE_BINARY_EQUALS:
        if (uint32_t name = Scr_AssignedLocalName(Scr_NodeOf(s[1])))
            Scr_AddLocalName(block, name);
        break;
    case NODE_RETURN:
    case NODE_END:
        // The first abort wins: a return after a break is unreachable and must not change the
        // state.
        if (block->abortState == SCR_ABORT_NONE)
            block->abortState = SCR_ABORT_RETURN;
        break;
    case NODE_IF:
    {
        // The body may be skipped, so its new names stay its own and its abort does not stop the
        // outer block. Only the order of the outer names is passed in.
        ScrLocalBlock *then = Scr_CopyBlock(block);
        s[4] = Scr_SlotOf(then);
        Scr_ScanStatementLocals(inst, Scr_NodeOf(s[2]), then);
        Scr_TransferBlock(block, then);
        break;
    }
    case NODE_IF_ELSE:
    {
        ScrLocalBlock *branches[2] = {Scr_CopyBlock(block), Scr_CopyBlock(block)};
        s[6] = Scr_SlotOf(branches[0]);
        s[7] = Scr_SlotOf(branches[1]);
        Scr_ScanStatementLocals(inst, Scr_NodeOf(s[2]), branches[0]);
        Scr_ScanStatementLocals(inst, Scr_NodeOf(s[3]), branches[1]);
        if (block->abortState == SCR_ABORT_NONE)
        {
            int a = branches[0]->abortState, b = branches[1]->abortState;
            // The code after is unreachable only when both branches abort, as a single branch
            // without an abort gives the lower state.
            block->abortState = a < b ? a : b;
            // A branch that aborts has no say in what is assigned afterwards: if one branch sets x
            // and the other returns, x belongs to the outer block.
            ScrLocalBlock *reaching[2];
            int n = 0;
            for (ScrLocalBlock *branch : branches)
            {
                if (branch->abortState == SCR_ABORT_NONE)
                    reaching[n++] = branch;
            }
            Scr_MergeBlocks(block, reaching, n);
            Scr_TransferBlock(block, branches[0]);
            Scr_TransferBlock(block, branches[1]);
        }
        break;
    }
    case NODE_WHILE:
        Scr_ScanLoop(inst, nullptr, Scr_NodeOf(s[2]), nullptr, Scr_NodeOf(s[1]), &s[5], nullptr, block);
        break;
    case NODE_FOR:
    {
        ScrSlot *last = Scr_NodeOf(s[3]);
        Scr_ScanLoop(inst, Scr_NodeOf(s[1]), Scr_NodeOf(s[4]), last, Scr_NodeOf(s[2]), &s[7], &s[8], block);
        break;
    }
    case NODE_STATEMENT_LIST:
        Scr_ScanList(inst, Scr_NodeOf(s[1]), block);
        break;
    case NODE_DEVELOPER_STATEMENT_LIST:
    {
        // As with a plain if, nothing is merged back: names first assigned here stay in this
        // block.
        ScrLocalBlock *dev = Scr_CopyBlock(block);
        s[3] = Scr_SlotOf(dev);
        Scr_ScanList(inst, Scr_NodeOf(s[1]), dev);
        Scr_TransferBlock(block, dev);
        break;
    }
    case NODE_WAITTILL:
    {
        ScrSlot *e = Scr_ListFirst(Scr_NodeOf(s[2]));
        // The first entry of the list is skipped; the ones after it are names that the statement
        // assigns.
        for (e = e ? Scr_NodeOf(e[1]) : nullptr; e; e = Scr_NodeOf(e[1]))
            Scr_AddLocalName(block, Scr_NodeOf(e[0])[0]);
        break;
    }
    case NODE_SWITCH:
        Scr_ScanSwitch(inst, Scr_NodeOf(s[2]), block);
        break;
    case NODE_BREAK:
        if (block->abortState == SCR_ABORT_NONE)
        {
            // Recorded before the state is set; the check above keeps a block from being listed
            // twice by a second break.
            if (scr_scan.breakBlocks)
                Scr_AddToBlockList(scr_scan.breakBlocks, block);
            block->abortState = SCR_ABORT_BREAK;
        }
        break;
    case NODE_CONTINUE:
        if (block->abortState == SCR_ABORT_NONE)
        {
            if (scr_scan.continueBlocks)
                Scr_AddToBlockList(scr_scan.continueBlocks, block);
            block->abortState = SCR_ABORT_CONTINUE;
        }
        break;
    default:
        break;
    }
}

// Fits a nested block to what the outer block has created by now. With outer names a b c, two
// slots created and a assigned, and a nested publicCount of 1, n is 2: b moves to index 1,
// publicCount becomes 2 and a counts as assigned.
void Scr_AlignBlock(int inst, ScrLocalBlock *nested, const ScrLocalBlock *outer)
{
    (void)inst;
    int n = nested->publicCount > outer->createdCount ? nested->publicCount : outer->createdCount;
    if (n > outer->nameCount)
        n = outer->nameCount;
    for (int i = 0; i < n; ++i)
    {
        uint32_t name = outer->names[i];
        int at = Scr_FindName(nested, name);
        if (at < 0)
        {
            Scr_AppendName(nested, name);
            at = nested->nameCount - 1;
        }
        if (at != i)
            Scr_MoveName(nested, at, i);
        // Slots that exist in the outer block must be public here, or Scr_RemoveOwnLocals would
        // remove them at the end of the nested block.
        if (nested->publicCount < i + 1)
            nested->publicCount = i + 1;
        if ((outer->assignedBits >> i) & 1)
            nested->assignedBits |= 1ull << i;
    }
    nested->createdCount = outer->createdCount;
    // The state left by the scan is cleared, because Scr_RemoveLocalsDownTo emits nothing for an
    // aborted block.
    nested->abortState = SCR_ABORT_NONE;
}

// Creates the slots of all public names not yet created, in index order, so that removing the
// block's own locals later leaves exactly the public ones.
void Scr_CreatePublicLocals(int inst, ScrLocalBlock *block)
{
    while (block->createdCount < block->publicCount)
    {
        Scr_EmitOpcode(inst, 22, 0, 0);
        ScrStringId name = (ScrStringId)block->names[block->createdCount++];
        Scr_AddRefToStringId(name, inst);
        Scr_EmitCanonicalName(inst, name);
    }
}

// Returns the distance from the newest slot, so the result for a variable changes as slots are
// added. With names a b c and one slot created, looking up c creates b and c and returns 3 - 2 - 1
// = 0; a would then give 2.
int Scr_LocalIndex(int inst, ScrLocalBlock *block, ScrStringId name, int pos, bool assigning)
{
    if (!block)
    {
        Scr_CompileError(inst, pos, "unreachable code");
        return 0;   // only while errors are merely recorded
    }
    ScrCompileState &cs = scr_compile[inst];
    for (int i = 0; i < block->nameCount; ++i)
    {
        // Comes before the comparison because slots are created strictly in index order: every
        // name ahead of the wanted one needs its slot first.
        if (i == block->createdCount)
        {
            Scr_EmitOpcode(inst, 22, 0, 0);
            ScrStringId created = (ScrStringId)block->names[i];
            Scr_AddRefToStringId(created, inst);
            Scr_EmitCanonicalName(inst, created);
            ++block->createdCount;
        }
        if (block->names[i] != name)
            continue;
        // A slot may exist before its variable has a value. The first assignment sets the bit; a
        // read before that, or an assignment while mustBeAssigned is set, is an error.
        if (!((block->assignedBits >> i) & 1))
        {
            if (assigning && !cs.mustBeAssigned)
                block->assignedBits |= 1ull << i;
            else
                Scr_CompileError(inst, pos, "uninitialised variable '%s'", Scr_StringFromId(name, inst));
        }
        return block->createdCount - i - 1;
    }
    if (!assigning || cs.mustBeAssigned)
        Scr_CompileError(inst, pos, "uninitialised variable '%s'", Scr_StringFromId(name, inst));
    // The scan gives a name to every assignment it can reach, so an assigned name missing from the
    // block lies in code the scan took as unreachable.
    Scr_CompileError(inst, pos, "unreachable code");
    return 0;
}

void Scr_RemoveOwnLocals(int inst, ScrLocalBlock *block)
{
    Scr_RemoveLocalsDownTo(inst, block, block->publicCount);
}

// With five slots created and publicCount 2, the emitted count is 3. publicCount must not exceed
// createdCount, or the count would be negative. After an abort the end of the block is not
// reached, so nothing is emitted.
void Scr_RemoveLocalsDownTo(int inst, ScrLocalBlock *block, int publicCount)
{
    if (block->abortState != SCR_ABORT_NONE || block->createdCount == publicCount)
        return;
    Scr_EmitOpcode(inst, 23, 0, 0);
    Scr_EmitByte(inst, block->createdCount - publicCount);
    block->createdCount = publicCount;
}

// Joins the paths that meet after a statement: the smallest public count becomes the created
// count, and a variable counts as newly assigned only if every path assigned it, as 0b0111 and
// 0b0101 give 0b0101.
void Scr_MergeReachingBlocks(ScrLocalBlock *target, ScrLocalBlock **blocks, int count)
{
    // With no blocks the starting value of all ones would mark every variable as assigned.
    if (count <= 0)
        return;
    int created = blocks[0]->publicCount;
    uint64_t bits = ~0ull;
    for (int i = 0; i < count; ++i)
    {
        if (blocks[i]->publicCount < created)
            created = blocks[i]->publicCount;
        bits &= blocks[i]->assignedBits;
    }
    target->createdCount = created;
    target->assignedBits |= bits;
}
