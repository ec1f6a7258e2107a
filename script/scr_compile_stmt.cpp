// Statements and the function frame: assignments, increments, returns, the
// thread statements, "if", "else", the loops, "break", "continue",
// developer blocks and the profiling marks; then the frame of a function
// with its parameters.
#include "script/scr_compiler_local.h"

namespace
{
// Emits the code of statements and of function frames from the parse tree. Scr_CompileFunction
// stores the parameters and starts the body, Scr_CompileStatement dispatches on the node kind and
// recurses into branches and loops, and Scr_NextStatement opens nested brace lists without
// recursion. Two things travel down: the scope block, whose abort state tells whether control gets
// past a statement, and isLast, which lets a branch end the function on the spot. Forward jumps go
// out with empty operands and are patched once their target is reached. Loop state, code mode and
// checksum are per instance, so nested constructs save and restore them.
bool Scr_IsUndefinedLiteral(const ScrSlot *expr)
{
    return expr[0] == NODE_PRIMITIVE_EXPRESSION && Scr_NodeOf(expr[1])[0] == NODE_UNDEFINED;
}

// New records go to the front, so the list runs from the latest jump to the earliest. The order
// does not matter, since all of them get the same target. Records live in compile memory and are
// not freed one by one.
void Scr_AddJump(ScrJumpRecord **list, uint8_t *operand, uint8_t *after)
{
    ScrJumpRecord *j = static_cast<ScrJumpRecord *>(Scr_CompileAlloc(sizeof(ScrJumpRecord)));
    j->operand = operand;
    j->after = after;
    j->next = *list;
    *list = j;
}


void Scr_CompileAssignment(int inst, ScrSlot *s, ScrLocalBlock *block)
{
    ScrSlot *var = Scr_NodeOf(s[1]);
    ScrSlot *expr = Scr_NodeOf(s[2]);
    // Assigning the literal undefined to an array element or a field has an opcode of its own and
    // compiles no value. A plain variable meets neither test and takes the general path at the
    // end.
    if (Scr_IsUndefinedLiteral(expr) && var[0] == NODE_ARRAY_VARIABLE)
    {
        Scr_CompileArrayElementTarget(inst, var, block);
        Scr_EmitOpcode(inst, 36, -1, 0);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        return;
    }
    if (Scr_IsUndefinedLiteral(expr) && var[0] == NODE_FIELD_VARIABLE)
    {
        Scr_CompileFieldObject(inst, Scr_NodeOf(var[1]), (int)var[3], block);
        Scr_EmitOpcode(inst, 47, 0, 0);
        Scr_EmitCanonicalName(inst, (ScrStringId)var[2]);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        return;
    }
    // The code for the value comes before the code for the target, so the value is already on the
    // stack when the target's reference is formed.
    Scr_CompileExpressionValue(inst, expr, block);
    Scr_CompileVariableRef(inst, var, block);
    Scr_EmitOpcode(inst, 57, -1, 0);
    Scr_RecordSourcePos(inst, (int)s[3], 0);
}

void Scr_CompileThreadStatement(int inst, ScrSlot *s, ScrLocalBlock *block)
{
    ScrSlot *object = Scr_NodeOf(s[1]);
    switch (s[0])
    {
    case NODE_WAITTILL:
    {
        // The first item of the list is the event name. The items after it are names of local
        // variables, not expressions.
        ScrSlot *first = Scr_ListFirst(Scr_NodeOf(s[2]));
        Scr_CompileExpressionValue(inst, Scr_NodeOf(Scr_NodeOf(first[0])[0]), block);
        Scr_CompilePrimitiveValue(inst, object, block);
        // The -2 balances the two values compiled just before, the event name and the object.
        Scr_EmitOpcode(inst, 120, -2, 0);
        // Noted directly behind the opcode and before what follows it. The other waiting
        // statements keep the same order.
        Scr_RecordResumePoint(inst, block);
        Scr_RecordSourcePos(inst, (int)s[4], 0);
        Scr_RecordSourcePos(inst, (int)s[4], 0);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        Scr_RecordSourcePos(inst, (int)Scr_NodeOf(first[0])[1], 0);
        for (ScrSlot *e = Scr_NodeOf(first[1]); e; e = Scr_NodeOf(e[1]))
        {
            ScrSlot *item = Scr_NodeOf(e[0]);
            // The look-up may create the slot: its opcode comes first.
            const int index = Scr_LocalIndex(inst, block, (ScrStringId)item[0], (int)item[1], true);
            Scr_EmitOpcode(inst, 51, 0, 0);
            Scr_EmitByte(inst, index);
            Scr_RecordSourcePos(inst, (int)item[1], 0);
        }
        Scr_EmitOpcode(inst, 52, 0, 0);
        break;
    }
    case NODE_WAITTILLMATCH:
    {
        ScrSlot *first = Scr_ListFirst(Scr_NodeOf(s[2]));
        int n = 0;
        // The values to match go first, in written order, then the event name and finally the
        // object. With n = 3 that makes five values, which the opcode takes off as -(3 + 2).
        for (ScrSlot *e = Scr_NodeOf(first[1]); e; e = Scr_NodeOf(e[1]), ++n)
            Scr_CompileExpressionValue(inst, Scr_NodeOf(Scr_NodeOf(e[0])[0]), block);
        Scr_CompileExpressionValue(inst, Scr_NodeOf(Scr_NodeOf(first[0])[0]), block);
        Scr_CompilePrimitiveValue(inst, object, block);
        Scr_EmitOpcode(inst, 119, -(n + 2), 0);
        Scr_RecordResumePoint(inst, block);
        Scr_RecordSourcePos(inst, (int)s[4], 0);
        Scr_RecordSourcePos(inst, (int)s[4], 0);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        Scr_RecordSourcePos(inst, (int)Scr_NodeOf(first[0])[1], 0);
        for (ScrSlot *e = Scr_NodeOf(first[1]); e; e = Scr_NodeOf(e[1]))
            Scr_RecordSourcePos(inst, (int)Scr_NodeOf(e[0])[1], 0);
        // The count is one byte: a longer list would match fewer values.
        if (n > 255)
            Scr_CompileError(inst, (int)s[4], "waittillmatch has more than 255 values to match");
        Scr_EmitByte(inst, n);
        Scr_EmitOpcode(inst, 52, 0, 0);
        break;
    }
    case NODE_NOTIFY:
    {
        ScrSlot *args = Scr_NodeOf(s[2]);
        const int n = Scr_ExprListCount(args);
        // Opens the argument list with one extra stack slot. With two arguments and the object
        // that makes 1 + 2 + 1 = 4, the same 4 that -(n + 2) takes off below.
        Scr_EmitOpcode(inst, 123, 1, 0);
        Scr_RecordSourcePos(inst, (int)s[3], SOURCEPOS_STATEMENT);
        Scr_CompileArgs(inst, args, block);
        Scr_CompilePrimitiveValue(inst, object, block);
        Scr_EmitOpcode(inst, 121, -(n + 2), 0);
        Scr_RecordSourcePos(inst, (int)s[4], SOURCEPOS_NOTIFY);
        ScrSlot *last = nullptr;
        // The list is linked forward, so finding the last argument takes a walk. Without arguments
        // this position record is left out.
        for (ScrSlot *e = Scr_ExprListFirst(args); e; e = Scr_NodeOf(e[1]))
            last = Scr_NodeOf(e[0]);
        if (last)
            Scr_RecordSourcePos(inst, (int)last[1], 0);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        break;
    }
    case NODE_ENDON:
        Scr_CompileExpressionValue(inst, Scr_NodeOf(s[2]), block);
        Scr_CompilePrimitiveValue(inst, object, block);
        Scr_EmitOpcode(inst, 122, -2, 0);
        Scr_RecordSourcePos(inst, (int)s[4], 0);
        break;
    default:
        break;
    }
}

// The opcode of a conditional jump on c, with its u16 operand's address.
uint8_t *Scr_CompileCondition(int inst, ScrSlot *cond, int pos, ScrLocalBlock *block)
{
    Scr_CompileExpressionValue(inst, cond, block);
    Scr_EmitOpcode(inst, 94, -1, 0);
    Scr_RecordSourcePos(inst, pos, 0);
    // The operand has two bytes and is still empty. The caller must fill it through
    // Scr_PatchShortJump once the code to be skipped has been emitted.
    return Scr_EmitPlaceholder(inst, 2);
}

// Closes a branch in one of two ways. As the function's last statement it ends with opcode 0,
// which NODE_END and the end of a function emit too. Otherwise the branch's own locals are
// removed, so the code behind it finds the locals of the outer scope.
void Scr_CloseBranch(int inst, ScrLocalBlock *branch, bool isLast, int endPos)
{
    uint32_t before = scr_checksum[inst];
    if (isLast)
    {
        Scr_EmitOpcode(inst, 0, 0, 0);
        Scr_RecordSourcePos(inst, endPos, SOURCEPOS_STATEMENT);
    }
    else
        Scr_RemoveOwnLocals(inst, branch);
    // Whatever was emitted above counts as exactly 1 in the checksum, so the sum depends neither
    // on the way taken nor on the number of locals removed.
    scr_checksum[inst] = before + 1;
}

void Scr_CompileIf(int inst, ScrSlot *s, bool isLast, int endPos, ScrLocalBlock *block)
{
    uint8_t *jump = Scr_CompileCondition(inst, Scr_NodeOf(s[1]), (int)s[3], block);
    ScrLocalBlock *then = Scr_NodeOf(s[4]) ? reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[4])) : nullptr;
    Scr_AlignBlock(inst, then, block);
    Scr_CompileStatement(inst, Scr_NodeOf(s[2]), isLast, endPos, then);
    Scr_CloseBranch(inst, then, isLast, endPos);
    // A false condition lands behind the branch's closing code. The outer block's abort state is
    // left alone, because a return inside the branch says nothing about this path.
    Scr_PatchShortJump(inst, jump, Scr_CodeEnd(inst), (int)s[3]);
}

void Scr_CompileIfElse(int inst, ScrSlot *s, bool isLast, int endPos, ScrLocalBlock *block)
{
    uint8_t *jump = Scr_CompileCondition(inst, Scr_NodeOf(s[1]), (int)s[4], block);
    ScrLocalBlock *branches[2] = {reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[6])),
                                  reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[7]))};
    ScrLocalBlock *reaching[2];
    int n = 0;
    Scr_AlignBlock(inst, branches[0], block);
    Scr_CompileStatement(inst, Scr_NodeOf(s[2]), isLast, endPos, branches[0]);
    Scr_RemoveOwnLocals(inst, branches[0]);
    // A branch is collected if control can run off its end. When both branches return, n stays 0;
    // when one does, the merge looks at the other alone.
    if (branches[0]->abortState == SCR_ABORT_NONE)
        reaching[n++] = branches[0];
    uint32_t before = scr_checksum[inst];
    uint8_t *skip = nullptr;
    if (isLast)
    {
        // Opcode 0 with four filler bytes takes as much room as the jump with its operand, so the
        // code size does not depend on isLast. The fixed step of 1 below does the same for the
        // checksum.
        Scr_EmitOpcode(inst, 0, 0, 0);
        Scr_EmitPlaceholder(inst, 4);
        Scr_RecordSourcePos(inst, endPos, SOURCEPOS_STATEMENT);
    }
    else
    {
        Scr_EmitOpcode(inst, 98, 0, 0);
        Scr_RecordSourcePos(inst, (int)s[5], SOURCEPOS_STATEMENT);
        skip = Scr_EmitPlaceholder(inst, 4);
    }
    scr_checksum[inst] = before + 1;
    // Patched after the jump over the else part has been emitted, so a false condition lands at
    // the start of the else branch and not on that jump.
    Scr_PatchShortJump(inst, jump, Scr_CodeEnd(inst), (int)s[4]);
    Scr_AlignBlock(inst, branches[1], block);
    Scr_CompileStatement(inst, Scr_NodeOf(s[3]), isLast, endPos, branches[1]);
    Scr_CloseBranch(inst, branches[1], isLast, endPos);
    if (branches[1]->abortState == SCR_ABORT_NONE)
        reaching[n++] = branches[1];
    // The skip exists only when the statement is not last. In the other case the first branch has
    // already ended the function.
    if (skip)
        Scr_PatchLongJump(skip, Scr_CodeEnd(inst));
    // Has to wait until both branches are finished, since their abort states and locals are final
    // only then.
    Scr_MergeReachingBlocks(block, reaching, n);
}

// The loop fields of the compile state that an inner loop overwrites. Scr_CompileLoop keeps one
// copy per nesting level in its own frame.
struct ScrLoopContext
{
    bool canBreak, canContinue;
    ScrJumpRecord *breakJumps, *continueJumps;
    ScrLocalBlock *breakBlock;
    ScrBlockList *breakBlocks;
};

ScrLoopContext Scr_SaveLoop(int inst)
{
    const ScrCompileState &cs = scr_compile[inst];
    return {cs.canBreak, cs.canContinue, cs.breakJumps, cs.continueJumps, cs.breakBlock, cs.breakBlocks};
}

void Scr_RestoreLoop(int inst, const ScrLoopContext &c)
{
    ScrCompileState &cs = scr_compile[inst];
    cs.canBreak = c.canBreak;
    cs.canContinue = c.canContinue;
    cs.breakJumps = c.breakJumps;
    cs.continueJumps = c.continueJumps;
    cs.breakBlock = c.breakBlock;
    cs.breakBlocks = c.breakBlocks;
}

// The loop from its condition on: "while" and "for" share it.
void Scr_CompileLoop(int inst, ScrSlot *cond, int condPos, ScrSlot *body, ScrSlot *post, ScrLocalBlock *postBlock,
                     int keywordPos, ScrLocalBlock *bodyBlock, ScrLocalBlock *block)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrLoopContext saved = Scr_SaveLoop(inst);
    cs.canBreak = true;
    cs.canContinue = true;
    cs.breakJumps = nullptr;
    cs.continueJumps = nullptr;
    // A break inside the loop removes locals down to the public count of this block.
    cs.breakBlock = bodyBlock;
    cs.breakBlocks = nullptr;

    Scr_AlignBlock(inst, bodyBlock, block);
    // The body's public locals are created ahead of loopStart, so the jump back does not create
    // them again. The outer block takes over their count because they remain after the loop.
    Scr_CreatePublicLocals(inst, bodyBlock);
    block->createdCount = bodyBlock->createdCount;
    if (postBlock)
        Scr_AlignBlock(inst, postBlock, block);
    uint8_t *loopStart = Scr_CodeEnd(inst);

    bool endless = false;
    uint8_t *exitJump = nullptr;
    ScrConstant c;
    // A missing condition, as in for (;;), leaves no test to exit by.
    if (!cond || cond[0] == NODE_NOP)
        endless = true;
    else
    {
        ScrSlot *expr = cond[0] == NODE_EXPRESSION ? Scr_NodeOf(cond[1]) : cond;
        // A true result means the expression is a constant in c and has no code yet. A number is
        // settled here: false is an error, and true drops the test altogether. A constant of
        // another type is emitted and tested when the script runs.
        if (Scr_CompileExpression(inst, expr, block, &c))
        {
            if (c.type == SCR_TYPE_INT || c.type == SCR_TYPE_FLOAT)
            {
                ScrStackValue v{c.value, (uint32_t)c.type};
                Scr_CastBool(inst, &v);
                if (!v.value)
                    Scr_CompileError(inst, condPos, "conditional expression cannot be always false");
                endless = true;
            }
            else
                Scr_EmitConstant(inst, c);
        }
        if (!endless)
        {
            Scr_EmitOpcode(inst, 94, -1, 0);
            Scr_RecordSourcePos(inst, condPos, 0);
            exitJump = Scr_EmitPlaceholder(inst, 2);
        }
    }
    // In compile memory: loops nest as deep as the parser allows.
    ScrBlockList *breakBlocks = endless ? Scr_NewBlockList() : nullptr;
    cs.breakBlocks = breakBlocks;

    Scr_CompileStatement(inst, body, false, 0, bodyBlock);
    // A break or continue ends one pass of the body and is settled once the body is done. A return
    // is kept, because it leaves the function and not just the loop.
    if (bodyBlock->abortState != SCR_ABORT_RETURN)
        bodyBlock->abortState = SCR_ABORT_NONE;
    // Continue jumps land in front of the post statement, so a for loop still takes its step
    // before the next test.
    Scr_FillJumps(cs.continueJumps, Scr_CodeEnd(inst));
    if (post)
    {
        Scr_CompileStatement(inst, post, false, 0, postBlock);
    }
    Scr_EmitOpcode(inst, 99, 0, 0);
    Scr_RecordSourcePos(inst, keywordPos, 0);
    if (body[0] == NODE_STATEMENT_LIST)
        Scr_RecordSourcePos(inst, (int)body[3], SOURCEPOS_STATEMENT);
    uint8_t *back = Scr_EmitPlaceholder(inst, 2);
    // The distance runs backward from the byte after the operand. With loopStart at offset 100 and
    // the operand at 140 it is 142 - 100 = 42, stored low byte first as 42 and 0. More than 65535
    // does not fit in the two bytes.
    ptrdiff_t distance = (back + 2) - loopStart;
    if (distance > 0xFFFF)
        Scr_CompileError(inst, keywordPos, "jump too long");
    back[0] = (uint8_t)distance;
    back[1] = (uint8_t)(distance >> 8);
    // The failed test and the breaks share one target, the first byte behind the jump back.
    if (exitJump)
        Scr_PatchShortJump(inst, exitJump, Scr_CodeEnd(inst), condPos);
    Scr_FillJumps(cs.breakJumps, Scr_CodeEnd(inst));
    // Must come after both lists are filled, because it puts the outer loop's lists back in their
    // place.
    Scr_RestoreLoop(inst, saved);
    // If nothing breaks out of the endless loop, the merge gets a count of 0, just as when both
    // branches of an if and else return.
    if (breakBlocks)
        Scr_MergeReachingBlocks(block, breakBlocks->blocks, breakBlocks->count);
}

void Scr_CompileBreakOrContinue(int inst, ScrSlot *s, ScrLocalBlock *block)
{
    ScrCompileState &cs = scr_compile[inst];
    const bool isBreak = s[0] == NODE_BREAK;
    // Besides a use outside a loop, this rejects a break or continue behind a return, break or
    // continue in the same block, where control cannot arrive.
    if (!(isBreak ? cs.canBreak : cs.canContinue) || !block || block->abortState != SCR_ABORT_NONE)
        Scr_CompileError(inst, (int)s[1], isBreak ? "illegal break statement" : "illegal continue statement");
    if (isBreak)
    {
        // Null when the loop has an exit test, and then no block is recorded.
        if (cs.breakBlocks)
        {
            if (cs.breakBlocks->count >= SCR_MAX_BLOCK_LIST)
                Com_Error(ERR_DROP, ERR_LITERAL_MARKER "MAX_SWITCH_CASES exceeded");
            cs.breakBlocks->blocks[cs.breakBlocks->count++] = block;
        }
        // The jump skips the usual removal at the end of the block, so it is done here. The loop
        // body's public locals stay, since they were created before the loop began.
        Scr_RemoveLocalsDownTo(inst, block, cs.breakBlock ? cs.breakBlock->publicCount : block->publicCount);
        block->abortState = SCR_ABORT_BREAK;
    }
    else
    {
        // Only the locals of this block go, since the loop carries on with the rest.
        Scr_RemoveOwnLocals(inst, block);
        block->abortState = SCR_ABORT_CONTINUE;
    }
    Scr_EmitOpcode(inst, 98, 0, 0);
    Scr_RecordSourcePos(inst, (int)s[1], SOURCEPOS_STATEMENT);
    uint8_t *operand = Scr_EmitPlaceholder(inst, 4);
    // The target becomes known at the end of the loop, so the operand is put on a list for
    // Scr_FillJumps. Discarded bytes get no record: by then other code has been written over them,
    // and the patch would damage it.
    if (cs.codeMode != SCR_CODE_DISCARDED)
        Scr_AddJump(isBreak ? &cs.breakJumps : &cs.continueJumps, operand, operand + 4);
}

void Scr_CompileDeveloperBlock(int inst, ScrSlot *s, ScrLocalBlock *block)
{
    ScrCompileState &cs = scr_compile[inst];
    // Fails for a developer block inside another and also for one inside a developer function,
    // whose whole body is compiled in one of the other two modes.
    if (cs.codeMode != SCR_CODE_NORMAL)
        Scr_CompileError(inst, (int)s[2], "cannot recurse /#");
    // Put back at the end in both cases, so the statements of the block do not count in the
    // checksum whether or not they are kept.
    const uint32_t checksum = scr_checksum[inst];
    ScrLocalBlock *dev = reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[3]));
    Scr_AlignBlock(inst, dev, block);
    if (Scr_IsDeveloperScript(inst))
    {
        cs.codeMode = SCR_CODE_DEVELOPER;
        Scr_CompileStatementList(inst, Scr_NodeOf(s[1]), false, 0, dev);
        Scr_RemoveOwnLocals(inst, dev);
    }
    else
    {
        // Comes before the marks below are taken. What it emits belongs to the code ahead of the
        // block and must not be cut off with it.
        Scr_FlushConstants(inst);
        uint8_t *fill = Scr_CodeEnd(inst);
        uint8_t *lastOpcode = cs.lastOpcode;
        uint8_t *prevOpcode = cs.prevOpcode;
        const int depth = cs.stackDepth;
        // The block is compiled so that its errors show up. Then the code end, both opcode
        // pointers and the stack depth go back to the saved values, and the following code
        // continues as if the block were absent.
        cs.codeMode = SCR_CODE_DISCARDED;
        Scr_CompileStatementList(inst, Scr_NodeOf(s[1]), false, 0, dev);
        Scr_SetCodeEnd(inst, fill);
        cs.lastOpcode = lastOpcode;
        cs.prevOpcode = prevOpcode;
        cs.stackDepth = depth;
    }
    scr_checksum[inst] = checksum;
    // Going back to normal is right because the test at the top let no other mode through.
    cs.codeMode = SCR_CODE_NORMAL;
}

} // namespace

// Points every jump of the list at the same address. An empty list is fine and patches nothing.
void Scr_FillJumps(ScrJumpRecord *list, const uint8_t *target)
{
    for (ScrJumpRecord *j = list; j; j = j->next)
        Scr_PatchLongJump(j->operand, target);
}

// Also true when nothing follows at all. With developer script off, an if followed by one
// developer block still counts as the last statement; with it on, that block emits code and the if
// does not count.
bool Scr_OnlyDiscardedFollow(int inst, const ScrSlot *entry)
{
    for (const ScrSlot *e = Scr_NodeOf(entry[1]); e; e = Scr_NodeOf(e[1]))
    {
        if (Scr_IsDeveloperScript(inst) || Scr_NodeOf(e[0])[0] != NODE_DEVELOPER_STATEMENT_LIST)
            return false;
    }
    return true;
}

// Remembers where to go on in the enclosing list, and with which flag, once a nested list is used
// up.
struct ScrStatementWalk::Outer
{
    ScrSlot *next;
    bool isLast;
    Outer *outer;
};

void Scr_BeginStatementWalk(ScrStatementWalk *walk, int inst, ScrSlot *list, bool isLast)
{
    *walk = {inst, Scr_ListFirst(list), isLast, nullptr};
}

// Hands out one statement per call, entering brace lists on the way. The chain of Outer records
// replaces recursion, so deeply nested braces cost compile memory and not stack. Null means the
// outermost list is finished.
ScrSlot *Scr_NextStatement(ScrStatementWalk *walk, bool *last)
{
    for (;;)
    {
        ScrSlot *e = walk->entry;
        // Also the way out of an empty brace list, which has no first entry. The loop then tries
        // the enclosing list, which may be at its end as well.
        if (!e)
        {
            ScrStatementWalk::Outer *outer = walk->outer;
            if (!outer)
                return nullptr;
            walk->entry = outer->next;
            walk->isLast = outer->isLast;
            walk->outer = outer->outer;
            continue;
        }
        // A statement is last if it ends its list and that list is itself last. In a function body
        // { A; { B; C } }, C is last and B is not. With a D behind the inner braces, C is no
        // longer last either.
        ScrSlot *s = Scr_NodeOf(e[0]);
        *last = walk->isLast && Scr_OnlyDiscardedFollow(walk->inst, e);
        if (s[0] != NODE_STATEMENT_LIST)
        {
            walk->entry = Scr_NodeOf(e[1]);
            return s;
        }
        // The rest of the current list is set aside with its own flag before the walk moves into
        // the inner one.
        auto *o = static_cast<ScrStatementWalk::Outer *>(Scr_CompileAlloc(sizeof(ScrStatementWalk::Outer)));
        *o = {Scr_NodeOf(e[1]), walk->isLast, walk->outer};
        walk->outer = o;
        walk->entry = Scr_ListFirst(Scr_NodeOf(s[1]));
        walk->isLast = *last;
    }
}

void Scr_CompileStatementList(int inst, ScrSlot *list, bool isLast, int endPos, ScrLocalBlock *block)
{
    // A brace block compiles in the same scope as its list.
    ScrStatementWalk walk;
    Scr_BeginStatementWalk(&walk, inst, list, isLast);
    bool last;
    while (ScrSlot *s = Scr_NextStatement(&walk, &last))
        Scr_CompileStatement(inst, s, last, endPos, block);
}

void Scr_CompileStatement(int inst, ScrSlot *s, bool isLast, int endPos, ScrLocalBlock *block)
{
    ScrCompileState &cs = scr_compile[inst];
    // A negative position means the statement needs no check. For the others the stack is measured
    // before the recursion goes further down.
    const int nestingPos = Scr_NestingStatementPos(s);
    if (nestingPos >= 0)
        Scr_CheckCompileStack(inst, nestingPos);
    switch (s[0])
    {
    case NODE_ASSIGNMENT:
        Scr_CompileAssignment(inst, s, block);
        break;
    case NODE_BINARY_EQUALS:
    {
        ScrSlot *var = Scr_NodeOf(s[1]);
        // The variable node is compiled twice, here as a read and below as the target. The flag is
        // on for this first time alone, because the node is still needed afterwards.
        cs.keepReferences = true;
        Scr_CompileVariableRead(inst, var, block);
        cs.keepReferences = false;
        Scr_CompileExpressionValue(inst, Scr_NodeOf(s[2]), block);
        // The opcode of the operator comes from the node itself, so one case serves all the
        // compound assignments.
        Scr_EmitOpcode(inst, (int)s[3], -1, 0);
        Scr_RecordSourcePos(inst, (int)s[4], 0);
        Scr_CompileVariableRef(inst, var, block);
        Scr_EmitOpcode(inst, 57, -1, 0);
        break;
    }
    case NODE_INC:
    case NODE_DEC:
        // The flag covers just the forming of the reference. The next opcode adds one value and
        // the one after it takes it off, so the stack ends where it began.
        cs.mustBeAssigned = true;
        Scr_CompileVariableRef(inst, Scr_NodeOf(s[1]), block);
        cs.mustBeAssigned = false;
        Scr_EmitOpcode(inst, s[0] == NODE_INC ? 100 : 101, 1, 0);
        Scr_RecordSourcePos(inst, (int)s[2], 0);
        Scr_EmitOpcode(inst, 57, -1, 0);
        break;
    case NODE_RETURN:
        // The first statement that ends the block decides. A state set earlier by a break or
        // another return is not replaced.
        if (block && block->abortState == SCR_ABORT_NONE)
            block->abortState = SCR_ABORT_RETURN;
        Scr_CompileExpressionValue(inst, Scr_NodeOf(s[1]), block);
        Scr_EmitOpcode(inst, 1, -1, 0);
        Scr_RecordSourcePos(inst, (int)s[2], 0);
        break;
    case NODE_END:
        if (block && block->abortState == SCR_ABORT_NONE)
            block->abortState = SCR_ABORT_RETURN;
        Scr_EmitOpcode(inst, 0, 0, 0);
        Scr_RecordSourcePos(inst, (int)s[1], SOURCEPOS_STATEMENT);
        break;
    case NODE_WAIT:
        Scr_CompileExpressionValue(inst, Scr_NodeOf(s[1]), block);
        Scr_EmitOpcode(inst, 76, -1, 0);
        Scr_RecordResumePoint(inst, block);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        Scr_RecordSourcePos(inst, (int)s[3], 0);
        Scr_RecordSourcePos(inst, (int)s[2], 0);
        break;
    case NODE_WAITTILLFRAMEEND:
        Scr_EmitOpcode(inst, 77, 0, 0);
        Scr_RecordResumePoint(inst, block);
        Scr_RecordSourcePos(inst, (int)s[1], SOURCEPOS_STATEMENT);
        break;
    case NODE_WAITTILL:
    case NODE_WAITTILLMATCH:
    case NODE_NOTIFY:
    case NODE_ENDON:
        Scr_CompileThreadStatement(inst, s, block);
        break;
    case NODE_CALL_EXPRESSION_STATEMENT:
    {
        ScrSlot *call = Scr_NodeOf(s[1]);
        if (call[0] == NODE_CALL)
            Scr_CompileCall(inst, call, block, true);
        else
            Scr_CompileMethodCall(inst, call, block, true);
        break;
    }
    case NODE_PROF_BEGIN:
    case NODE_PROF_END:
        // The node's string reference is dropped in both modes, while the marks themselves go out
        // for developer script alone.
        Scr_ReleaseString((ScrStringId)s[1], inst);
        if (Scr_IsDeveloperScript(inst))
        {
            Scr_EmitOpcode(inst, s[0] == NODE_PROF_BEGIN ? 133 : 134, 0, 0);
            Scr_EmitByte(inst, 0);
        }
        break;
    case NODE_CASE:
        // A case label that arrives here is being compiled as an ordinary statement, where it has
        // no meaning.
        Scr_CompileError(inst, (int)s[2], "illegal case statement");
        break;
    case NODE_DEFAULT:
        Scr_CompileError(inst, (int)s[1], "illegal default statement");
        break;
    case NODE_STATEMENT_LIST:
        // Reached when a list is the body of a branch or loop. Lists directly inside lists have
        // already been opened by Scr_NextStatement.
        Scr_CompileStatementList(inst, Scr_NodeOf(s[1]), isLast, endPos, block);
        break;
    case NODE_DEVELOPER_STATEMENT_LIST:
        Scr_CompileDeveloperBlock(inst, s, block);
        break;
    case NODE_IF:
        Scr_CompileIf(inst, s, isLast, endPos, block);
        break;
    case NODE_IF_ELSE:
        Scr_CompileIfElse(inst, s, isLast, endPos, block);
        break;
    case NODE_WHILE:
        // The loop is not told about isLast: the jump back has to follow the body, so no branch in
        // there may end the function just by its place.
        Scr_CompileLoop(inst, Scr_NodeOf(s[1]), (int)s[3], Scr_NodeOf(s[2]), nullptr, nullptr, (int)s[4],
                        reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[5])), block);
        break;
    case NODE_FOR:
        // The first part belongs to the surrounding block and is emitted ahead of the loop start,
        // so it runs once.
        Scr_CompileStatement(inst, Scr_NodeOf(s[1]), false, endPos, block);
        // An empty step arrives as a NODE_NOP node and is passed as null, which makes
        // Scr_CompileLoop go straight to the jump back.
        Scr_CompileLoop(inst, Scr_NodeOf(s[2]), (int)s[5], Scr_NodeOf(s[4]),
                        Scr_NodeOf(s[3])[0] == NODE_NOP ? nullptr : Scr_NodeOf(s[3]),
                        reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[8])), (int)s[6],
                        reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(s[7])), block);
        break;
    case NODE_BREAK:
    case NODE_CONTINUE:
        Scr_CompileBreakOrContinue(inst, s, block);
        break;
    case NODE_SWITCH:
        Scr_CompileSwitch(inst, s, isLast, endPos, block);
        break;
    default:
        break;
    }
}

void Scr_CompileFunction(int inst, ScrSlot *thread)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrLocalBlock *block = reinterpret_cast<ScrLocalBlock *>(Scr_NodeOf(thread[6]));
    // The limits tested at the end hold per function, so the depths start from zero for each one.
    cs.stackDepth = 0;
    cs.maxStackDepth = 0;
    cs.maxCallDepth = 0;
    for (ScrSlot *e = Scr_ListFirst(Scr_NodeOf(thread[2])); e; e = Scr_NodeOf(e[1]))
    {
        ScrSlot *item = Scr_NodeOf(e[0]);
        int index = Scr_LocalIndex(inst, block, (ScrStringId)item[0], (int)item[1], true);
        // Local 0 has a form without an operand. The others carry their index in one byte.
        if (index == 0)
            Scr_EmitOpcode(inst, 49, 0, 0);
        else
        {
            Scr_EmitOpcode(inst, 50, 0, 0);
            Scr_EmitByte(inst, index);
        }
        Scr_RecordSourcePos(inst, (int)item[1], 0);
    }
    Scr_EmitOpcode(inst, 53, 0, 0);
    Scr_RecordSourcePos(inst, (int)thread[4], 0);
    // The body as a whole is last, and this is where the flag passed down to nested statements
    // starts.
    Scr_CompileStatementList(inst, Scr_NodeOf(thread[3]), true, (int)thread[5], block);
    // Emitted even if the body has already ended itself, because the false path of a closing if
    // lands here.
    Scr_EmitOpcode(inst, 0, 0, 0);
    Scr_RecordSourcePos(inst, (int)thread[5], SOURCEPOS_STATEMENT);
    Scr_RecordSourcePos(inst, SOURCEPOS_END_OF_FUNCTION, 0);
    // One level of call depth weighs as much as 32 levels of stack depth. A call depth of 60 with
    // a stack depth of 127 gives 1920 + 127 = 2047 and passes, while 128 gives 2048 and is an
    // error.
    if (32 * cs.maxCallDepth + cs.maxStackDepth >= 2048)
        Scr_CompileError(inst, (int)thread[4], "function exceeds operand stack size");
}
