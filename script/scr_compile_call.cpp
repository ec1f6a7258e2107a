// Calls: builtin functions and methods, script calls in all their forms
// (plain, method, through a function value, as a new thread), and the
// references to script functions that linking fills in.
#include "script/scr_compiler_local.h"

#include <string.h>

namespace
{
struct ScrCallShape
{
    ScrSlot *target;      // NODE_FUNCTION or NODE_FUNCTION_POINTER
    bool thread;
    int targetPos;
};

// Splits the node that says how a function is called. A thread node keeps its position one slot
// later than a plain one, hence kind[3] against kind[2].
ScrCallShape Scr_GetCallShape(ScrSlot *kind)
{
    ScrCallShape shape;
    shape.target = Scr_NodeOf(kind[1]);
    shape.thread = kind[0] == NODE_SCRIPT_THREAD_CALL;
    shape.targetPos = (int)(shape.thread ? kind[3] : kind[2]);
    return shape;
}

// The builtin a call names, or null when it is a script call: a function
// of the current file wins over a builtin; a builtin over an included one.
void *Scr_CallBuiltin(int inst, const ScrCallShape &shape, bool method, bool *developer)
{
    *developer = false;
    // Only a plain, unqualified name can mean a builtin: thread calls, function values and names
    // qualified with a file go to Scr_CompileScriptCall.
    if (shape.thread || shape.target[0] != NODE_FUNCTION)
        return nullptr;
    const ScrSlot *function = Scr_NodeOf(shape.target[1]);
    if (function[0] != NODE_LOCAL_FUNCTION)
        return nullptr;
    ScrStringId name = (ScrStringId)function[1];
    const ScrCompileState &cs = scr_compile[inst];
    if (cs.functionTable && Scr_FindVariable(cs.functionTable, name, inst))
        return nullptr;
    return Scr_FindBuiltin(inst, name, method, developer);
}

// The entries attach to cs.lastOpcode, so this has to run after the call opcode is emitted and
// before the next one, such as the opcode 88 that ends a call statement.
void Scr_RecordArgPositions(int inst, ScrSlot *args)
{
    for (ScrSlot *e = Scr_ExprListFirst(args); e; e = Scr_NodeOf(e[1]))
        Scr_RecordSourcePos(inst, (int)Scr_NodeOf(e[0])[1], 0);
}

// What Scr_EnterDeveloperCall found, for Scr_LeaveDeveloperCall to undo. The three pointers are
// set only when the call's code is to be thrown away.
struct ScrDeveloperCall
{
    bool entered;
    uint8_t *fill;
    uint8_t *lastOpcode;
    uint8_t *prevOpcode;
};

ScrDeveloperCall Scr_EnterDeveloperCall(int inst, bool developer, bool isStatement, int pos)
{
    ScrCompileState &cs = scr_compile[inst];
    ScrDeveloperCall d = {false, nullptr, nullptr, nullptr};
    // Inside developer or discarded code the mode already fits, so nothing is entered and the
    // matching leave does nothing.
    if (!developer || cs.codeMode != SCR_CODE_NORMAL)
        return d;
    // The call may be dropped from the code altogether, and an expression around it would then
    // lack its value; only a call used as a statement is accepted.
    if (!isStatement)
        Scr_CompileError(inst, pos,
                         "return value of developer command can not be accessed if not in a /# ... #/ comment");
    d.entered = true;
    if (Scr_IsDeveloperScript(inst))
        cs.codeMode = SCR_CODE_DEVELOPER;
    else
    {
        // The flush comes before the mode changes and before the code end is noted, so that
        // whatever it writes belongs to the code ahead of the call and is not cut off with it.
        Scr_FlushConstants(inst);
        cs.codeMode = SCR_CODE_DISCARDED;
        d.fill = Scr_CodeEnd(inst);
        d.lastOpcode = cs.lastOpcode;
        d.prevOpcode = cs.prevOpcode;
    }
    return d;
}

void Scr_LeaveDeveloperCall(int inst, const ScrDeveloperCall &d)
{
    if (!d.entered)
        return;
    ScrCompileState &cs = scr_compile[inst];
    if (cs.codeMode == SCR_CODE_DISCARDED)
    {
        // Nothing of the call stays, and no later opcode may merge with it.
        Scr_SetCodeEnd(inst, d.fill);
        cs.lastOpcode = d.lastOpcode;
        cs.prevOpcode = d.prevOpcode;
    }
    // Normal is the right mode to return to, since Scr_EnterDeveloperCall enters from no other.
    cs.codeMode = SCR_CODE_NORMAL;
}

void Scr_CompileBuiltinCall(int inst, ScrSlot *object, ScrSlot *args, const ScrCallShape &shape, void *handler,
                            bool developer, bool isStatement, int pos, ScrLocalBlock *block)
{
    ScrDeveloperCall d = Scr_EnterDeveloperCall(inst, developer, isStatement, pos);
    Scr_CompileArgs(inst, args, block);
    const int n = Scr_ExprListCount(args);
    if (n > SCR_MAX_BUILTIN_ARGS)
        Scr_CompileError(inst, pos, "parameter count exceeds 256");
    const ScrSlot *function = Scr_NodeOf(shape.target[1]);
    // The code refers to the builtin by its registered number, so the name's string reference is
    // given up here.
    Scr_ReleaseString((ScrStringId)function[1], inst);
    if (!object)
    {
        // Up to five arguments the opcode itself carries the count; beyond that a count byte
        // follows. Two arguments give opcode 64 and a stack change of -1: two values go and the
        // result comes.
        if (n <= 5)
            Scr_EmitOpcode(inst, 62 + n, 1 - n, 1);
        else
        {
            Scr_EmitOpcode(inst, 68, 1 - n, 1);
            Scr_EmitByte(inst, n);
        }
        Scr_RecordSourcePos(inst, pos, SOURCEPOS_BUILTIN);
    }
    else
    {
        // The object is compiled after the arguments and so lies above them. The call removes n
        // arguments and the object and leaves a result, which makes the change -n.
        Scr_CompilePrimitiveValue(inst, object, block);
        if (n <= 5)
            Scr_EmitOpcode(inst, 69 + n, -n, 1);
        else
        {
            Scr_EmitOpcode(inst, 75, -n, 1);
            Scr_EmitByte(inst, n);
        }
        Scr_RecordSourcePos(inst, shape.targetPos, SOURCEPOS_BUILTIN);
    }
    // The builtin's number follows the opcode, or the count byte where there is one.
    Scr_EmitShort(inst, (int)Scr_RegisterBuiltin(inst, handler));
    Scr_RecordArgPositions(inst, args);
    // A call leaves one value on the stack; as a statement nobody uses it, and opcode 88 takes it
    // off to bring the depth back to where it was.
    if (isStatement)
        Scr_EmitOpcode(inst, 88, -1, 0);
    Scr_LeaveDeveloperCall(inst, d);
}

// Pushes the arguments, then the object, then the function value, as far as the call has them, and
// picks an opcode for the combination. Each form leaves exactly one value. A method called through
// a function value with two arguments pushes 1 + 2 + 1 + 1 = 5, and opcode 83 changes the depth by
// -4.
void Scr_CompileScriptCall(int inst, ScrSlot *object, int objectPos, ScrSlot *args, const ScrCallShape &shape,
                           bool isStatement, int pos, ScrLocalBlock *block)
{
    (void)objectPos;
    const bool pointer = shape.target[0] == NODE_FUNCTION_POINTER;
    const int n = Scr_ExprListCount(args);
    // This extra slot exists only for calls that are not threads, which is why the stack changes
    // of the thread forms below are one higher.
    if (!shape.thread)
        Scr_EmitOpcode(inst, 78, 1, 0);
    Scr_CompileArgs(inst, args, block);
    if (object)
        Scr_CompilePrimitiveValue(inst, object, block);
    if (pointer)
        Scr_CompileExpressionValue(inst, Scr_NodeOf(shape.target[1]), block);
    int opcode, stackChange;
    if (!shape.thread)
    {
        if (!object)
        {
            opcode = pointer ? 81 : 80;
            stackChange = pointer ? -n - 1 : -n;
        }
        else
        {
            opcode = pointer ? 83 : 82;
            stackChange = pointer ? -n - 2 : -n - 1;
        }
    }
    else if (!object)
    {
        opcode = pointer ? 85 : 84;
        stackChange = pointer ? -n : -n + 1;
    }
    else
    {
        opcode = pointer ? 87 : 86;
        stackChange = pointer ? -n - 1 : -n;
    }
    ScrCompileState &cs = scr_compile[inst];
    Scr_EmitOpcode(inst, opcode, stackChange, 1);
    if (!shape.thread)
        Scr_RecordResumePoint(inst, block);
    // Must be set before the position is recorded, because Scr_RecordSourcePos strips the
    // statement flag otherwise.
    cs.statementStart = true;
    if (cs.stackDepth > cs.maxStackDepth)
        cs.maxStackDepth = cs.stackDepth;
    Scr_RecordSourcePos(inst, pos, SOURCEPOS_CALL);
    // The operands follow in a fixed order: the function reference unless the function came from
    // the stack, then the argument count for a thread.
    if (!pointer)
        Scr_EmitFunctionRef(inst, Scr_NodeOf(shape.target[1]), pos);
    if (shape.thread)
        Scr_EmitInt(inst, n);
    Scr_RecordArgPositions(inst, args);
    if (isStatement)
        Scr_EmitOpcode(inst, 88, -1, 0);
}

// The pending-reference entry of a function name in a table: an object with
// child 0 the count and children 1..n the placeholders' addresses.
void Scr_AddPendingRef(int inst, unsigned table, ScrStringId name, uint8_t *placeholder)
{
    unsigned record = Scr_FindVariable(table, name, inst);
    unsigned refs;
    // The first reference to a name creates its object. Three references to one function leave
    // child 0 at 3 and the placeholders in children 1, 2 and 3.
    if (!record)
    {
        record = Scr_GetVariable(inst, table, name);
        refs = Scr_AllocStruct(inst);
        Scr_SetVariableValue(inst, ScrStackValue{refs, SCR_TYPE_OBJECT}, record);
    }
    else
        refs = Scr_PeekVariableValue(inst, record).value;
    unsigned countRecord = Scr_GetVariable(inst, refs, Scr_IntKeyName(0));
    ScrStackValue count = Scr_PeekVariableValue(inst, countRecord);
    // A fresh count child holds no integer yet, so counting starts at 1.
    int n = count.type == SCR_TYPE_INT ? (int)count.value + 1 : 1;
    Scr_SetVariableValue(inst, ScrStackValue{(uint32_t)n, SCR_TYPE_INT}, countRecord);
    unsigned refRecord = Scr_GetVariable(inst, refs, Scr_IntKeyName(n));
    // The type keeps whether the reference came from developer code, since the compile mode of
    // that moment is gone by the time of linking.
    const unsigned type =
        scr_compile[inst].codeMode == SCR_CODE_DEVELOPER ? SCR_TYPE_DEVELOPER_CODEPOS : SCR_TYPE_CODEPOS;
    Scr_SetVariableValue(inst, ScrStackValue{Scr_SlotOf(placeholder), type}, refRecord);
}
} // namespace

// The list runs from the last argument to the first, so for f(a, b) the value of b is pushed first
// and a ends up above it.
void Scr_CompileArgs(int inst, ScrSlot *head, ScrLocalBlock *block)
{
    for (ScrSlot *e = Scr_ExprListFirst(head); e; e = Scr_NodeOf(e[1]))
        Scr_CompileExpressionValue(inst, Scr_NodeOf(Scr_NodeOf(e[0])[0]), block);
}

// Tries the name as a builtin function first and treats the call as a script call when that gives
// no handler.
void Scr_CompileCall(int inst, ScrSlot *call, ScrLocalBlock *block, bool isStatement)
{
    ScrCallShape shape = Scr_GetCallShape(Scr_NodeOf(call[1]));
    ScrSlot *args = Scr_NodeOf(call[2]);
    const int pos = (int)call[3];
    bool developerOnly;
    if (void *handler = Scr_CallBuiltin(inst, shape, false, &developerOnly))
    {
        Scr_CompileBuiltinCall(inst, nullptr, args, shape, handler, developerOnly, isStatement, pos, block);
        return;
    }
    Scr_CompileScriptCall(inst, nullptr, 0, args, shape, isStatement, pos, block);
}

// Works as Scr_CompileCall does, but looks among the builtin methods and hands the object on, to
// be compiled after the arguments.
void Scr_CompileMethodCall(int inst, ScrSlot *method, ScrLocalBlock *block, bool isStatement)
{
    ScrSlot *object = Scr_NodeOf(method[1]);
    ScrCallShape shape = Scr_GetCallShape(Scr_NodeOf(method[2]));
    ScrSlot *args = Scr_NodeOf(method[3]);
    const int pos = (int)method[5];
    bool developerOnly;
    if (void *handler = Scr_CallBuiltin(inst, shape, true, &developerOnly))
    {
        Scr_CompileBuiltinCall(inst, object, args, shape, handler, developerOnly, isStatement, pos, block);
        return;
    }
    Scr_CompileScriptCall(inst, object, (int)method[4], args, shape, isStatement, pos, block);
}

// Writes the four bytes that name a script function. They are filled at once if the function's
// file is already compiled; otherwise their address is queued under the function's name.
void Scr_EmitFunctionRef(int inst, ScrSlot *function, int pos)
{
    ScrCompileState &cs = scr_compile[inst];
    const bool far = function[0] == NODE_FAR_FUNCTION;
    const ScrStringId name = (ScrStringId)(far ? function[2] : function[1]);
    // Discarded code is never linked, so no reference is queued. The strings held by the node are
    // still released, and a reference into another file takes back its share of the precache
    // count.
    if (cs.codeMode == SCR_CODE_DISCARDED)
    {
        Scr_EmitPlaceholder(inst, 4);
        Scr_ReleaseString(name, inst);
        if (far)
        {
            Scr_ReleaseString((ScrStringId)function[1], inst);
            Scr_AdjustParsePrecacheCount(-1);
        }
        return;
    }
    uint8_t *placeholder = Scr_EmitPlaceholder(inst, 4);
    if (!far)
    {
        // A function of the same file may be defined further down, so even a local name is queued
        // rather than looked up here.
        if (cs.pendingRefTable)
            Scr_AddPendingRef(inst, cs.pendingRefTable, name, placeholder);
        return;
    }
    ScrStringId file = Scr_CompilePath(inst, (ScrStringId)function[1], (int)function[3]);
    Scr_AddPrecacheEntry(inst, file, (int)function[3], false);
    unsigned functionTable = Scr_GetCompiledFunctionTable(inst, file);
    if (functionTable)
    {
        // The other file is compiled, so its function must exist by now: a missing one is an error
        // here, not something to wait for. A developer function is accepted only from developer
        // code.
        unsigned record = Scr_FindVariable(functionTable, name, inst);
        ScrStackValue value = record ? Scr_PeekVariableValue(inst, record) : ScrStackValue{0, SCR_TYPE_UNDEFINED};
        if (value.type == SCR_TYPE_CODEPOS ||
            (value.type == SCR_TYPE_DEVELOPER_CODEPOS && cs.codeMode == SCR_CODE_DEVELOPER))
        {
            memcpy(placeholder, &value.value, 4);
            return;
        }
        if (value.type == SCR_TYPE_DEVELOPER_CODEPOS)
            Scr_CompileError(inst, pos, "normal script cannot reference a function in a /# ... #/ comment");
        Scr_CompileError(inst, pos, "unknown function");
    }
    // Set only for a queued reference into another file; a local one keeps the placeholder as it
    // was emitted.
    placeholder[0] = 1;
    Scr_AddPendingRef(inst, Scr_GetFilePendingRefTable(inst, file), name, placeholder);
}
