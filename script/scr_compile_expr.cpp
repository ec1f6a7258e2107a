// Expressions: literals and constant folding, the built-in objects, variable
// reads, references and field objects, the boolean operators, vectors,
// ".size", animation references and function values.
#include "script/scr_compiler_local.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

namespace
{
ScrConstant Scr_MakeConstant(uint32_t value, int type, int pos)
{
    ScrConstant c;
    c.value = value;
    c.type = type;
    c.pos = pos;
    return c;
}

// Evaluates an operator on two constants with the interpreter's own
// routine; its script error becomes the compile error.
ScrConstant Scr_FoldBinary(int inst, int op, const ScrConstant &l, const ScrConstant &r, int pos)
{
    ScrStackValue left{l.value, (uint32_t)l.type};
    ScrStackValue right{r.value, (uint32_t)r.type};
    jmp_buf jump;
    // The handler in force is put back on both paths. Left in place, it would point into the frame
    // of a function that has already returned. The variable is not changed after setjmp, so its
    // value is still defined after the jump.
    jmp_buf *saved = scr_errorJump[inst];
    Scr_ClearErrorMessage(inst);
    scr_errorJump[inst] = &jump;
    if (setjmp(jump) == 0)
    {
        // The result replaces the left operand, with its type, which may differ from the type it
        // had before.
        Scr_EvalBinaryOperator(inst, op, &left, &right);
        scr_errorJump[inst] = saved;
    }
    else
    {
        scr_errorJump[inst] = saved;
        char message[1024];
        // The text is copied before the message is cleared, and passed on through "%s" so that a
        // percent sign in it is not read as a format.
        snprintf(message, sizeof(message), "%s", scr_varPub[inst].errorMessage ? scr_varPub[inst].errorMessage : "");
        Scr_ClearErrorMessage(inst);
        Scr_CompileError(inst, pos, "%s", message);
    }
    return Scr_MakeConstant(left.value, (int)left.type, pos);
}

// A parenthesised list of one expression is that expression: it is looked
// through without a call, so deep parentheses cost no native stack.
ScrSlot *Scr_SkipParentheses(ScrSlot *e)
{
    while (e[0] == NODE_PRIMITIVE_EXPRESSION)
    {
        const ScrSlot *p = Scr_NodeOf(e[1]);
        if (p[0] != NODE_EXPRESSION_LIST)
            break;
        const ScrSlot *first = Scr_ExprListFirst(Scr_NodeOf(p[1]));
        // A second entry means a real list, such as a vector, and an empty list has no first
        // entry; both are left for Scr_CompilePrimitive to judge. For ((a)) the loop runs twice
        // and returns the node of a.
        if (!first || first[1])
            break;
        e = Scr_NodeOf(Scr_NodeOf(first[0])[0]);
    }
    return e;
}

bool Scr_IsOperatorNode(const ScrSlot *e)
{
    return e[0] == NODE_BINARY || e[0] == NODE_BOOL_OR || e[0] == NODE_BOOL_AND;
}

bool Scr_IsUnaryNode(const ScrSlot *e)
{
    return e[0] == NODE_BOOL_NOT || e[0] == NODE_BOOL_COMPLEMENT;
}

// The nodes of a chain from its innermost one out, in compile memory: the
// chains the grammar builds («a + b + c ...», «!!!a») have no length limit,
// so they are walked with this list instead of one call per node.
struct ScrChainLink
{
    ScrSlot *node;
    ScrChainLink *next;
};

// Links go in at the front. The walk starts at the outermost node, so the innermost one ends up at
// the head and is compiled first.
ScrChainLink *Scr_PushChainLink(ScrChainLink *list, ScrSlot *node)
{
    ScrChainLink *link = static_cast<ScrChainLink *>(Scr_CompileAlloc(sizeof(ScrChainLink)));
    link->node = node;
    link->next = list;
    return link;
}

// A chain of binary and boolean operators down its left operands: the
// innermost left operand first, then each operator with its right operand
// on the way out, folding while both sides are constants.
bool Scr_CompileOperatorChain(int inst, ScrSlot *e, ScrLocalBlock *block, ScrConstant *out)
{
    ScrChainLink *chain = nullptr;
    // Parentheses around a left operand do not end the chain: ((a + b)) + c is walked as a + b +
    // c. Right operands are compiled by a nested call instead.
    for (; Scr_IsOperatorNode(e); e = Scr_SkipParentheses(Scr_NodeOf(e[1])))
        chain = Scr_PushChainLink(chain, e);
    ScrConstant acc;
    bool constant = Scr_CompileExpression(inst, e, block, &acc);
    // For 1 + 2 + x the accumulator begins as 1 and is folded with 2 into 3. The next link finds x
    // not constant, so the addition is emitted and nothing further out is folded with the
    // accumulator.
    for (; chain; chain = chain->next)
    {
        ScrSlot *n = chain->node;
        if (n[0] != NODE_BINARY)
        {
            // The left value has to be on the stack when the jump opcode tests it, so a constant
            // is emitted here; boolean operators are never folded.
            if (constant)
                Scr_EmitConstant(inst, acc);
            constant = false;
            Scr_EmitOpcode(inst, n[0] == NODE_BOOL_OR ? 97 : 96, -1, 0);
            Scr_RecordSourcePos(inst, (int)n[3], 0);
            // The jump distance is unknown until the right operand is compiled. The opcode takes
            // the left value off the depth count and the right operand adds its own, so the whole
            // expression counts as one value.
            uint8_t *operand = Scr_EmitPlaceholder(inst, 2);
            Scr_CompileExpressionValue(inst, Scr_NodeOf(n[2]), block);
            Scr_EmitOpcode(inst, 91, 0, 0);
            Scr_RecordSourcePos(inst, (int)n[4], 0);
            // The target lies behind opcode 91, so that opcode applies only when the right operand
            // was evaluated. In a && b || c the first jump lands on the opcode that begins the ||
            // step.
            Scr_PatchShortJump(inst, operand, Scr_CodeEnd(inst), (int)n[5]);
            continue;
        }
        const int op = (int)n[3];
        const int pos = (int)n[4];
        // The left constant is handed over before the right side is compiled, because its value
        // must lie below the right one if code is needed after all.
        if (constant)
            Scr_PushConstant(inst, acc);
        ScrConstant r;
        const bool rightConstant = Scr_CompileExpression(inst, Scr_NodeOf(n[2]), block, &r);
        if (constant && rightConstant)
        {
            ScrConstant l;
            // Both sides are known, so the left one is withdrawn again and no code is written for
            // either; the folded value carries on as the next left operand.
            Scr_PopConstant(inst, &l);
            acc = Scr_FoldBinary(inst, op, l, r, pos);
            continue;
        }
        // A right constant was only returned, not emitted, so it is written out now, above the
        // left value.
        if (rightConstant)
            Scr_EmitConstant(inst, r);
        Scr_EmitOpcode(inst, op, -1, 0);
        Scr_RecordSourcePos(inst, pos, 0);
        constant = false;
    }
    if (constant)
        *out = acc;
    return constant;
}

// «!» and «~» applied to one another: the innermost operand, then each
// operator from the inside out.
void Scr_CompileUnaryChain(int inst, ScrSlot *e, ScrLocalBlock *block)
{
    ScrChainLink *chain = nullptr;
    for (; Scr_IsUnaryNode(e); e = Scr_SkipParentheses(Scr_NodeOf(e[1])))
        chain = Scr_PushChainLink(chain, e);
    Scr_CompileExpressionValue(inst, e, block);
    for (; chain; chain = chain->next)
    {
        ScrSlot *n = chain->node;
        Scr_EmitOpcode(inst, n[0] == NODE_BOOL_NOT ? 92 : 93, 0, 0);
        Scr_RecordSourcePos(inst, (int)n[2], 0);
    }
}

// A vector from a list of three: folded when all three are constants.
bool Scr_CompileVector(int inst, ScrSlot *head, int listPos, ScrLocalBlock *block, ScrConstant *out)
{
    bool allConstant = true;
    ScrSlot *items[3];
    int n = 0;
    for (ScrSlot *entry = Scr_ExprListFirst(head); entry; entry = Scr_NodeOf(entry[1]))
    {
        ScrSlot *item = Scr_NodeOf(entry[0]);
        items[n++] = item;
        ScrConstant c;
        bool constant = Scr_CompileExpression(inst, Scr_NodeOf(item[0]), block, &c);
        // Constants are held back only while every entry so far was constant. After the first one
        // that is not, later constants are emitted directly, which keeps the values in list order.
        if (constant && allConstant)
            Scr_PushConstant(inst, c);
        else if (constant)
            Scr_EmitConstant(inst, c);
        else
            allConstant = false;
    }
    if (allConstant)
    {
        float v[3];
        // Popped in source order: the list runs from the last element.
        for (int i = 0; i < 3; ++i)
        {
            ScrConstant c;
            Scr_PopConstant(inst, &c);
            // The conversion goes through int to keep the sign: the bits 0xFFFFFFFF become -1.0
            // and not about 4.29 billion. A float constant already holds its own bits and is
            // copied unchanged.
            if (c.type == SCR_TYPE_INT)
                v[i] = (float)(int)c.value;
            else if (c.type == SCR_TYPE_FLOAT)
                memcpy(&v[i], &c.value, 4);
            else
                Scr_CompileError(inst, c.pos, "type %s is not a float", Scr_GetTypeName((unsigned)c.type));
        }
        float *vector = Scr_AllocVector(inst);
        vector[0] = v[0];
        vector[1] = v[1];
        vector[2] = v[2];
        *out = Scr_MakeConstant(Scr_SlotOf(vector), SCR_TYPE_VECTOR, listPos);
        return true;
    }
    // Three values become one. The position of the list is recorded first and those of the entries
    // after it, all for this same opcode.
    Scr_EmitOpcode(inst, 126, -2, 0);
    Scr_RecordSourcePos(inst, listPos, 0);
    for (int i = 0; i < n; ++i)
        Scr_RecordSourcePos(inst, (int)items[i][1], 0);
    return false;
}

void Scr_EmitLocalRead(int inst, int index)
{
    // The first six locals have opcodes of their own: index 3 gives opcode 27. From index 6 on,
    // opcode 30 is followed by the index as a byte.
    if (index <= 5)
        Scr_EmitOpcode(inst, 24 + index, 1, 0);
    else
    {
        Scr_EmitOpcode(inst, 30, 1, 0);
        Scr_EmitByte(inst, index);
    }
}

void Scr_CompileAnimation(int inst, ScrSlot *e)
{
    ScrCompileState &cs = scr_compile[inst];
    Scr_EmitOpcode(inst, 19, 1, 0);
    uint8_t *placeholder = Scr_EmitPlaceholder(inst, 4);
    memset(placeholder, 0xFF, 4);
    // Tested before the animation tree, so discarded code may name an animation in a file without
    // #using_animtree; only the name's string reference has to be released.
    if (cs.codeMode == SCR_CODE_DISCARDED)
    {
        Scr_ReleaseString((ScrStringId)e[1], inst);
        return;
    }
    if (cs.animTree < 0)
        Scr_CompileError(inst, (int)e[2], "#using_animtree was not specified");
    Scr_EmitAnimation(inst, placeholder, (ScrStringId)e[1], (int)e[2]);
}
} // namespace

// Returns true when the expression is a constant, which is then in *out and not yet on the stack,
// so the caller must emit or fold it. On false *out is not set, and the value has been left to
// emitted code.
bool Scr_CompileExpression(int inst, ScrSlot *e, ScrLocalBlock *block, ScrConstant *out)
{
    e = Scr_SkipParentheses(e);
    switch (e[0])
    {
    case NODE_PRIMITIVE_EXPRESSION:
        return Scr_CompilePrimitive(inst, Scr_NodeOf(e[1]), block, out);
    case NODE_BOOL_OR:
    case NODE_BOOL_AND:
    case NODE_BINARY:
        // One check covers the whole chain, since its left operands are walked in a loop; nesting
        // on the right side comes back here and is checked again. The position slot differs
        // between binary and boolean nodes.
        Scr_CheckCompileStack(inst, (int)e[0] == NODE_BINARY ? (int)e[4] : (int)e[5]);
        return Scr_CompileOperatorChain(inst, e, block, out);
    case NODE_BOOL_NOT:
    case NODE_BOOL_COMPLEMENT:
        Scr_CheckCompileStack(inst, (int)e[2]);
        Scr_CompileUnaryChain(inst, e, block);
        return false;
    default:
        return false;
    }
}

// For callers that need the value on the stack in either case: a constant is emitted, anything
// else has already produced its code.
void Scr_CompileExpressionValue(int inst, ScrSlot *e, ScrLocalBlock *block)
{
    ScrConstant c;
    if (Scr_CompileExpression(inst, e, block, &c))
        Scr_EmitConstant(inst, c);
}

// The same service for a node that is not wrapped in an expression, such as the object of a method
// call.
void Scr_CompilePrimitiveValue(int inst, ScrSlot *e, ScrLocalBlock *block)
{
    ScrConstant c;
    if (Scr_CompilePrimitive(inst, e, block, &c))
        Scr_EmitConstant(inst, c);
}

bool Scr_CompilePrimitive(int inst, ScrSlot *e, ScrLocalBlock *block, ScrConstant *out)
{
    // These kinds can nest and lead back into this function, so the native stack is checked for
    // them first; the remaining ones skip the check.
    switch (e[0])
    {
    case NODE_VARIABLE:
    case NODE_EXPRESSION_LIST:
    case NODE_SIZE:
        Scr_CheckCompileStack(inst, (int)e[2]);
        break;
    case NODE_CALL_EXPRESSION:
    {
        const ScrSlot *call = Scr_NodeOf(e[1]);
        // A plain call keeps its position in slot 3 and a method call in slot 5, as
        // Scr_CompileCall and Scr_CompileMethodCall read them.
        Scr_CheckCompileStack(inst, (int)(call[0] == NODE_CALL ? call[3] : call[5]));
        break;
    }
    default:
        break;
    }
    switch (e[0])
    {
    case NODE_INTEGER:
        *out = Scr_MakeConstant(e[1], SCR_TYPE_INT, (int)e[2]);
        return true;
    case NODE_FLOAT:
        *out = Scr_MakeConstant(e[1], SCR_TYPE_FLOAT, (int)e[2]);
        return true;
    // Unsigned subtraction wraps without undefined behaviour: 5 becomes 0xFFFFFFFB, which is -5,
    // and 0x80000000 stays as it is.
    case NODE_MINUS_INTEGER:
        *out = Scr_MakeConstant(0u - e[1], SCR_TYPE_INT, (int)e[2]);
        return true;
    // Flips only the sign bit: 1.0, stored as 0x3F800000, becomes 0xBF800000, and 0.0 becomes
    // -0.0.
    case NODE_MINUS_FLOAT:
        *out = Scr_MakeConstant(e[1] ^ 0x80000000u, SCR_TYPE_FLOAT, (int)e[2]);
        return true;
    case NODE_STRING:
    case NODE_ISTRING:
        // A string constant owns one reference, which its emission or a
        // folding operator consumes; a literal compiled a second time
        // (compound assignments) takes its own instead of the tree's.
        if (scr_compile[inst].keepReferences)
            Scr_AddRefToStringId((ScrStringId)e[1], inst);
        *out = Scr_MakeConstant(e[1], e[0] == NODE_STRING ? SCR_TYPE_STRING : SCR_TYPE_ISTRING, (int)e[2]);
        return true;
    case NODE_UNDEFINED:
        *out = Scr_MakeConstant(0, SCR_TYPE_UNDEFINED, (int)e[1]);
        return true;
    // True and false are the integers 1 and 0, so they take part in folding like any other
    // integer.
    case NODE_TRUE:
        *out = Scr_MakeConstant(1, SCR_TYPE_INT, (int)e[1]);
        return true;
    case NODE_FALSE:
        *out = Scr_MakeConstant(0, SCR_TYPE_INT, (int)e[1]);
        return true;
    case NODE_VARIABLE:
        Scr_CompileVariableRead(inst, Scr_NodeOf(e[1]), block);
        return false;
    // A function used as a value goes straight to a script function reference, without the builtin
    // lookup that calls make.
    case NODE_FUNCTION:
        Scr_EmitOpcode(inst, 21, 1, 0);
        Scr_RecordSourcePos(inst, (int)e[2], SOURCEPOS_CALL);
        Scr_EmitFunctionRef(inst, Scr_NodeOf(e[1]), (int)e[2]);
        return false;
    case NODE_CALL_EXPRESSION:
    {
        ScrSlot *call = Scr_NodeOf(e[1]);
        if (call[0] == NODE_CALL)
            Scr_CompileCall(inst, call, block, false);
        else
            Scr_CompileMethodCall(inst, call, block, false);
        return false;
    }
    case NODE_SELF:
        Scr_EmitOpcode(inst, 15, 1, 0);
        return false;
    case NODE_LEVEL:
        Scr_EmitOpcode(inst, 16, 1, 0);
        return false;
    case NODE_GAME:
        Scr_EmitOpcode(inst, 17, 1, 0);
        return false;
    case NODE_ANIM:
        Scr_EmitOpcode(inst, 18, 1, 0);
        return false;
    case NODE_EXPRESSION_LIST:
    {
        ScrSlot *head = Scr_NodeOf(e[1]);
        int count = Scr_ExprListCount(head);
        // Reached when the list did not come through Scr_CompileExpression, as with the object of
        // a method call or the operand of ".size". A constant inside is still passed back as one.
        if (count == 1)
            return Scr_CompileExpression(inst, Scr_NodeOf(Scr_NodeOf(Scr_ExprListFirst(head)[0])[0]), block, out);
        if (count == 3)
            return Scr_CompileVector(inst, head, (int)e[2], block, out);
        Scr_CompileError(inst, (int)e[2], "expression list must have 1 or 3 parameters");
        return false;
    }
    case NODE_SIZE:
        Scr_CompilePrimitiveValue(inst, Scr_NodeOf(e[1]), block);
        Scr_EmitOpcode(inst, 118, 0, 0);
        Scr_RecordSourcePos(inst, (int)e[2], 0);
        return false;
    case NODE_EMPTY_ARRAY:
        Scr_EmitOpcode(inst, 37, 1, 0);
        Scr_RecordSourcePos(inst, (int)e[1], 0);
        return false;
    case NODE_ANIMATION:
        Scr_CompileAnimation(inst, e);
        return false;
    // The tree number is emitted at once and not returned as a constant, so it never takes part in
    // folding.
    case NODE_ANIMTREE:
        if (scr_compile[inst].animTree < 0)
            Scr_CompileError(inst, (int)e[1], "#using_animtree was not specified");
        Scr_EmitInteger(inst, scr_compile[inst].animTree, (int)e[1]);
        return false;
    case NODE_BREAKON:
        Scr_CompileError(inst, (int)e[3], "illegal function name");
        return false;
    default:
        return false;
    }
}

void Scr_CompileVariableRead(int inst, ScrSlot *var, ScrLocalBlock *block)
{
    if (var[0] == NODE_ARRAY_VARIABLE || var[0] == NODE_FIELD_VARIABLE)
        Scr_CheckCompileStack(inst, (int)var[3]);
    switch (var[0])
    {
    case NODE_LOCAL_VARIABLE:
        Scr_EmitLocalRead(inst, Scr_LocalIndex(inst, block, (ScrStringId)var[1], (int)var[2], false));
        Scr_RecordSourcePos(inst, (int)var[2], 0);
        break;
    // The index goes on the stack first and the array above it; opcode 32 takes both and leaves
    // the element, hence -1.
    case NODE_ARRAY_VARIABLE:
        Scr_CompileExpressionValue(inst, Scr_NodeOf(var[2]), block);
        Scr_CompilePrimitiveValue(inst, Scr_NodeOf(var[1]), block);
        Scr_EmitOpcode(inst, 32, -1, 0);
        Scr_RecordSourcePos(inst, (int)var[4], 0);
        break;
    // Scr_CompileFieldObject leaves the depth unchanged, because the object is not kept on the
    // value stack; the opcode that reads the field therefore adds one.
    case NODE_FIELD_VARIABLE:
        Scr_CompileFieldObject(inst, Scr_NodeOf(var[1]), (int)var[3], block);
        Scr_EmitOpcode(inst, 42, 1, 0);
        Scr_EmitCanonicalName(inst, (ScrStringId)var[2]);
        Scr_RecordSourcePos(inst, (int)var[3], 0);
        break;
    case NODE_SELF_FIELD:
        Scr_CompileError(inst, (int)var[2], "self field can only be used in the script debugger");
        break;
    case NODE_DEBUGGER_VARIABLE:
        Scr_CompileError(inst, (int)var[2], "$ can only be used in the script debugger");
        break;
    default:
        break;
    }
}

// The index, then a reference to the array an element of it is written
// through: a variable or "game"; anything else cannot be assigned to.
void Scr_CompileArrayElementTarget(int inst, ScrSlot *var, ScrLocalBlock *block)
{
    Scr_CompileExpressionValue(inst, Scr_NodeOf(var[2]), block);
    ScrSlot *array = Scr_NodeOf(var[1]);
    if (array[0] == NODE_VARIABLE)
        Scr_CompileVariableRef(inst, Scr_NodeOf(array[1]), block);
    else if (array[0] == NODE_GAME)
        Scr_EmitOpcode(inst, 20, 0, 0);
    else
        Scr_CompileError(inst, (int)var[3], "not an lvalue");
}

// Selects the place to write to without leaving anything on the value stack. An array element
// pushes its index and opcode 35 takes it off again; the other forms do not change the depth.
void Scr_CompileVariableRef(int inst, ScrSlot *var, ScrLocalBlock *block)
{
    if (var[0] == NODE_ARRAY_VARIABLE || var[0] == NODE_FIELD_VARIABLE)
        Scr_CheckCompileStack(inst, (int)var[3]);
    switch (var[0])
    {
    case NODE_LOCAL_VARIABLE:
    {
        int index = Scr_LocalIndex(inst, block, (ScrStringId)var[1], (int)var[2], true);
        // Local 0 has an opcode without an operand; every other index follows opcode 55 as a byte.
        if (index == 0)
            Scr_EmitOpcode(inst, 54, 0, 0);
        else
        {
            Scr_EmitOpcode(inst, 55, 0, 0);
            Scr_EmitByte(inst, index);
        }
        Scr_RecordSourcePos(inst, (int)var[2], 0);
        break;
    }
    case NODE_ARRAY_VARIABLE:
    {
        Scr_CompileArrayElementTarget(inst, var, block);
        Scr_EmitOpcode(inst, 35, -1, 0);
        Scr_RecordSourcePos(inst, (int)var[4], 0);
        break;
    }
    case NODE_FIELD_VARIABLE:
        Scr_CompileFieldObject(inst, Scr_NodeOf(var[1]), (int)var[3], block);
        Scr_EmitOpcode(inst, 46, 0, 0);
        Scr_EmitCanonicalName(inst, (ScrStringId)var[2]);
        Scr_RecordSourcePos(inst, (int)var[3], 0);
        break;
    case NODE_SELF_FIELD:
    case NODE_DEBUGGER_VARIABLE:
        Scr_CompileError(inst, (int)var[2], "$ and self field can only be used in the script debugger");
        break;
    default:
        break;
    }
}

// Selects the object whose field is used next, with no net change in depth: a variable or call
// pushes its value and opcode 89 takes it off, while self, level and anim have opcodes that push
// nothing.
void Scr_CompileFieldObject(int inst, ScrSlot *e, int pos, ScrLocalBlock *block)
{
    Scr_CheckCompileStack(inst, pos);
    // A parenthesised object is looked through in place.
    for (;;)
    {
        if (e[0] != NODE_EXPRESSION_LIST)
            break;
        ScrSlot *head = Scr_NodeOf(e[1]);
        if (Scr_ExprListCount(head) != 1)
            break;
        ScrSlot *item = Scr_NodeOf(Scr_ExprListFirst(head)[0]);
        ScrSlot *expr = Scr_NodeOf(item[0]);
        // An operator inside the parentheses, as in (a + b).x, ends the walk with the list still
        // in e, which then fails below as "not an object".
        if (expr[0] != NODE_PRIMITIVE_EXPRESSION)
            break;
        e = Scr_NodeOf(expr[1]);
        // The position moves inward with the node, so an error points at what stands inside the
        // parentheses.
        pos = (int)item[1];
    }
    switch (e[0])
    {
    case NODE_VARIABLE:
        Scr_CompileVariableRead(inst, Scr_NodeOf(e[1]), block);
        Scr_EmitOpcode(inst, 89, -1, 0);
        return;
    case NODE_CALL_EXPRESSION:
        Scr_CompilePrimitiveValue(inst, e, block);
        Scr_EmitOpcode(inst, 89, -1, 0);
        return;
    case NODE_SELF:
        Scr_EmitOpcode(inst, 38, 0, 0);
        return;
    case NODE_LEVEL:
        Scr_EmitOpcode(inst, 13, 0, 0);
        return;
    case NODE_ANIM:
        Scr_EmitOpcode(inst, 14, 0, 0);
        return;
    // Literals, "game" and vectors end up here: none of them can have a field.
    default:
        break;
    }
    Scr_CompileError(inst, pos, "not an object");
}
