// "switch": the case bodies in source order, then a table of keys (ints
// biased into 24 bits, string ids, 0 for "default") sorted from the
// largest key down, which the interpreter searches.
#include "script/scr_compiler_local.h"

#include <stdlib.h>
#include <string.h>

namespace
{
// Compiles one "switch" node into its value expression, an opcode with a forward distance to the
// table, the case bodies, and the key table itself. Scr_CompileSwitch walks the statement list
// once and records each label it emits, since the table can only be sized after the last body.
// Breaks inside the bodies work through the shared compile state, which is pointed at this switch
// and put back at the end, so switches can nest. The finished table is sorted, then checked for
// duplicates.
struct ScrCaseRecord
{
    uint32_t key;
    uint8_t *codePos;
    int sourcePos;
    ScrCaseRecord *next;
};

int Scr_CompareCaseKeys(const void *a, const void *b)
{
    // The first four bytes of an entry are its key. Comparing rather than subtracting keeps large
    // unsigned keys in order: 9 goes before 5, and 0 goes last.
    uint32_t ka, kb;
    memcpy(&ka, a, 4);
    memcpy(&kb, b, 4);
    return ka < kb ? 1 : ka > kb ? -1 : 0;
}

} // namespace

void Scr_CompileSwitch(int inst, ScrSlot *s, bool isLast, int endPos, ScrLocalBlock *block)
{
    ScrCompileState &cs = scr_compile[inst];
    const bool savedCanBreak = cs.canBreak;
    ScrJumpRecord *savedBreakJumps = cs.breakJumps;
    ScrLocalBlock *savedBreakBlock = cs.breakBlock;
    ScrBlockList *savedBreakBlocks = cs.breakBlocks;
    cs.canBreak = false;

    Scr_CompileExpressionValue(inst, Scr_NodeOf(s[1]), block);
    Scr_EmitOpcode(inst, 124, -1, 0);
    Scr_RecordSourcePos(inst, (int)s[3], 0);
    uint8_t *distance = Scr_EmitPlaceholder(inst, 4);
    // An empty list, so that only breaks of this switch are filled in at its end; the outer list
    // waits in savedBreakJumps.
    cs.breakJumps = nullptr;
    // In compile memory: switches nest as deep as the parser allows.
    ScrBlockList &breaks = *Scr_NewBlockList();
    cs.breakBlocks = &breaks;

    ScrCaseRecord *cases = nullptr;
    int caseCount = 0;
    bool hasDefault = false;
    ScrLocalBlock *current = nullptr;
    for (ScrSlot *e = Scr_ListFirst(Scr_NodeOf(s[2])); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *statement = Scr_NodeOf(e[0]);
        if (statement[0] == NODE_CASE || statement[0] == NODE_DEFAULT)
        {
            // The previous body falls through into this label, so its own locals are removed
            // before the label's block takes over.
            if (current)
            {
                cs.canBreak = false;
                Scr_RemoveOwnLocals(inst, current);
            }
            uint32_t key = 0;
            int pos;
            if (statement[0] == NODE_CASE)
            {
                current = reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(statement[3]));
                const ScrSlot *value = Scr_NodeOf(statement[1]);
                pos = (int)statement[2];
                if (value[0] == NODE_INTEGER)
                {
                    int v = (int)value[1];
                    if (v > VAR_INT_KEY_MAX || v < VAR_INT_KEY_MIN)
                        Scr_CompileError(inst, pos, "case index %d out of range", v);
                    key = Scr_IntKeyName(v);
                }
                else if (value[0] == NODE_STRING)
                {
                    // Held by the program like any string constant, and
                    // given up with the code of a discarded block.
                    key = value[1];
                    Scr_HoldConstString(inst, (ScrStringId)key);
                }
                else
                    Scr_CompileError(inst, pos, "case expression must be an int or string");
            }
            else
            {
                current = reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(statement[2]));
                pos = (int)statement[1];
                hasDefault = true;
            }
            if (cs.codeMode != SCR_CODE_DISCARDED)
            {
                // The table's count is 16 bits: a longer one would lose labels.
                if (caseCount == 0xFFFF)
                    Scr_CompileError(inst, pos, "switch has more than 65535 case labels");
                // The address is taken before Scr_AlignBlock runs, so code emitted there also runs
                // on a jump to the label. Prepending leaves the list in reverse source order.
                ScrCaseRecord *c = static_cast<ScrCaseRecord *>(Scr_CompileAlloc(sizeof(ScrCaseRecord)));
                *c = {key, Scr_CodeEnd(inst), pos, cases};
                cases = c;
                ++caseCount;
            }
            Scr_AlignBlock(inst, current, block);
            cs.breakBlock = current;
            cs.canBreak = true;
            continue;
        }
        // Also reached once a body has ended: in "case 1: break; x = 1;" the assignment has no
        // open block.
        if (!current)
            Scr_CompileError(inst, endPos, "missing case statement");
        Scr_CompileStatement(inst, statement, isLast && Scr_OnlyDiscardedFollow(inst, e), endPos, current);
        if (current->abortState != SCR_ABORT_NONE)
        {
            current = nullptr;
            cs.canBreak = false;
        }
    }
    if (current)
    {
        cs.canBreak = false;
        Scr_RemoveOwnLocals(inst, current);
    }
    // Without a default the switch may run no body at all, so the outer block can't take over what
    // the bodies have in common.
    if (hasDefault)
    {
        // The last body reaches the end without a break, so it joins the blocks that broke out.
        if (current)
        {
            if (breaks.count >= SCR_MAX_BLOCK_LIST)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_SWITCH_CASES exceeded");
            breaks.blocks[breaks.count++] = current;
        }
        Scr_MergeReachingBlocks(block, breaks.blocks, breaks.count);
    }

    Scr_EmitOpcode(inst, 125, 0, 0);
    Scr_RecordSourcePos(inst, (int)s[3], 0);
    uint8_t *count = Scr_EmitPlaceholder(inst, 2);
    Scr_PatchLongJump(distance, count);
    uint8_t *table = Scr_EmitPlaceholder(inst, 8 * caseCount);
    int i = 0;
    for (ScrCaseRecord *c = cases; c; c = c->next, ++i)
    {
        memcpy(table + 8 * i, &c->key, 4);
        uint32_t codePos = Scr_SlotOf(c->codePos);
        memcpy(table + 8 * i + 4, &codePos, 4);
    }
    qsort(table, (size_t)caseCount, 8, Scr_CompareCaseKeys);
    // Sorting has made equal keys neighbours, so one pass finds them. Two "default" labels are
    // caught too, as both have key 0.
    for (int k = 1; k < caseCount; ++k)
    {
        if (memcmp(table + 8 * (k - 1), table + 8 * k, 4) != 0)
            continue;
        uint32_t key;
        memcpy(&key, table + 8 * k, 4);
        // The list runs from the last label back, so of two equal labels the later one in the
        // source is reported.
        for (ScrCaseRecord *c = cases; c; c = c->next)
        {
            if (c->key == key)
            {
                Scr_CompileError(inst, c->sourcePos, "duplicate case expression");
                break;
            }
        }
    }
    // Low byte first: 300 labels are stored as 0x2C, 0x01.
    count[0] = (uint8_t)caseCount;
    count[1] = (uint8_t)(caseCount >> 8);
    // Breaks land behind the table, while a last body without one runs on into the opcode before
    // it.
    Scr_FillJumps(cs.breakJumps, Scr_CodeEnd(inst));

    cs.canBreak = savedCanBreak;
    cs.breakJumps = savedBreakJumps;
    cs.breakBlock = savedBreakBlock;
    cs.breakBlocks = savedBreakBlocks;
}
