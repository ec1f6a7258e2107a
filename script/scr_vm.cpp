// The script interpreter: one dispatch loop per activation that runs the
// entered thread, and the threads it starts inline, until that thread waits
// or ends. A runtime error long-jumps back into the loop, is reported, and
// the faulting opcode completes neutrally so that the thread goes on.
//
// The loop's values are 8-byte slots moved as two words: paired into one
// SSE register, as the compiler's block vectorizer would, every read of a
// variable goes through a spill to the stack and each following test of a
// slot's type waits for that store. Set before the headers, so that their
// in-line steps are compiled the same way.
#pragma GCC optimize("no-tree-slp-vectorize")
#include "script/scr_vm_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"

ScrVm scr_vm[SCRIPTINSTANCE_COUNT];
unsigned scr_deferredLocalCount[SCRIPTINSTANCE_COUNT];
#ifdef SCR_VM_COUNT_OPS
unsigned long long scr_vmOpCount;
#endif
const uint8_t scr_removedThreadPos[1] = {OP_End};

namespace
{
inline uint16_t Scr_ReadU16(ScrVm &vm)
{
    uint16_t v;
    memcpy(&v, vm.pc, sizeof(v));
    vm.pc += sizeof(v);
    return v;
}

inline uint32_t Scr_ReadU32(ScrVm &vm)
{
    uint32_t v;
    memcpy(&v, vm.pc, sizeof(v));
    vm.pc += sizeof(v);
    return v;
}

inline const uint8_t *Scr_ReadCodePos(ScrVm &vm)
{
    return reinterpret_cast<const uint8_t *>((uintptr_t)Scr_ReadU32(vm));
}

inline void Scr_Push(ScrVm &vm, uint32_t value, uint32_t type)
{
    ++vm.top;
    vm.top->value = value;
    vm.top->type = type;
}

inline void Scr_PopRelease(int inst, ScrVm &vm)
{
    if (Scr_IsRefType(vm.top->type))
        Scr_ReleaseStackSlot(inst, vm.top);
    else
        *vm.top = ScrStackValue{0, SCR_TYPE_UNDEFINED};
    --vm.top;
}

inline float Scr_FloatOf(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

inline uint32_t Scr_BitsOf(float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// The binary operators on two ints or two floats, worked here without the
// general evaluator's pairing; anything else (mixed or other types, a zero
// divisor) goes to Scr_EvalBinaryOperator, which also raises the errors.
// The slots end as the evaluator leaves them: the result in the left one,
// the right one undefined after a comparison or a division.
// Made per opcode and kept inline, so that each case tests its own operation.
template <unsigned op>
inline __attribute__((always_inline)) bool Scr_FastBinaryOperator(ScrStackValue *left, ScrStackValue *right)
{
    if (left->type == SCR_TYPE_INT && right->type == SCR_TYPE_INT)
    {
        const uint32_t a = left->value, b = right->value;
        const int32_t ia = (int32_t)a, ib = (int32_t)b;
        switch (op)
        {
        case OP_BitOr: left->value = a | b; return true;
        case OP_BitXor: left->value = a ^ b; return true;
        case OP_BitAnd: left->value = a & b; return true;
        case OP_ShiftLeft: left->value = a << (b & 31); return true;
        case OP_ShiftRight: left->value = (uint32_t)(ia >> (b & 31)); return true;
        case OP_Add: left->value = a + b; return true;
        case OP_Subtract: left->value = a - b; return true;
        case OP_Multiply: left->value = a * b; return true;
        case OP_Modulo:
            if (!b)
                break;
            left->value = ib == -1 ? 0 : (uint32_t)(ia % ib);
            return true;
        case OP_Divide:
            if (!b)
                break;
            *left = ScrStackValue{Scr_BitsOf((float)ia / (float)ib), SCR_TYPE_FLOAT};
            right->type = SCR_TYPE_UNDEFINED;
            return true;
        case OP_Equal: left->value = a == b; right->type = SCR_TYPE_UNDEFINED; return true;
        case OP_NotEqual: left->value = a != b; right->type = SCR_TYPE_UNDEFINED; return true;
        case OP_Less: left->value = ia < ib; right->type = SCR_TYPE_UNDEFINED; return true;
        case OP_Greater: left->value = ia > ib; right->type = SCR_TYPE_UNDEFINED; return true;
        case OP_LessEqual: left->value = !(ia > ib); right->type = SCR_TYPE_UNDEFINED; return true;
        case OP_GreaterEqual: left->value = !(ia < ib); right->type = SCR_TYPE_UNDEFINED; return true;
        default: break;
        }
    }
    else if (left->type == SCR_TYPE_FLOAT && right->type == SCR_TYPE_FLOAT)
    {
        const float a = Scr_FloatOf(left->value), b = Scr_FloatOf(right->value);
        int result;
        switch (op)
        {
        case OP_Add: left->value = Scr_BitsOf(a + b); return true;
        case OP_Subtract: left->value = Scr_BitsOf(a - b); return true;
        case OP_Multiply: left->value = Scr_BitsOf(a * b); return true;
        case OP_Divide:
            if (b == 0.0f)
                return false;
            left->value = Scr_BitsOf(a / b);
            right->type = SCR_TYPE_UNDEFINED;
            return true;
        // Floats within a millionth are equal; the "or equal" comparisons
        // are the negated strict ones, as for NaN operands.
        case OP_Equal: result = fabsf(a - b) < 1e-6f; break;
        case OP_NotEqual: result = !(fabsf(a - b) < 1e-6f); break;
        case OP_Less: result = a < b; break;
        case OP_Greater: result = a > b; break;
        case OP_LessEqual: result = !(a > b); break;
        case OP_GreaterEqual: result = !(a < b); break;
        default: return false;
        }
        *left = ScrStackValue{(uint32_t)result, SCR_TYPE_INT};
        right->type = SCR_TYPE_UNDEFINED;
        return true;
    }
    return false;
}

inline __attribute__((always_inline)) void Scr_CreateLocal(int inst, ScrVm &vm, unsigned name)
{
    ++vm.localCount;
    unsigned id = Scr_NewChildVariable(name, inst, vm.localId, Scr_ChildBucket(vm.localId, name));
    *++vm.localTop = Scr_LocalSlotOf(inst, Scr_ChildEntry(inst, id)->index);
}

// For a new local that takes the parameter on top (a missing one leaves it
// undefined), when its bucket is empty with its own record free, as most
// are: the bucket's own record is taken off the free list and made the head
// of a chain of one holding the parameter, which is popped. The new child's
// value was undefined, so the store releases nothing; a local object is
// never an array, so its children add no key references. False, with
// nothing done, for any other bucket.
inline __attribute__((always_inline)) bool Scr_TakeEmptyBucketForParam(int inst, unsigned bucket, unsigned name,
                                                                       ScrStackValue *&top)
{
    ScrVariable *c = Scr_ChildEntry(inst, 0);
    ScrVariable *v = &c[bucket];
    if (v->index != bucket || Scr_EntryStat(v) != VAR_STAT_FREE)
        return false;
    const bool param = top->type != SCR_TYPE_PRECODEPOS;
    const unsigned prev = v->prev;
    const unsigned next = v->u.value & 0xFFFF;
    c[c[prev].index].u.value = next;
    c[next].prev = (uint16_t)prev;
    v->prev = 0;
    v->next = (uint16_t)bucket;
    v->typeWord = VAR_STAT_HEAD | (uint32_t)name << VAR_NAME_SHIFT | (param ? top->type : 0);
    v->u.value = param ? top->value : 0;
    if (param)
        --top;
    return true;
}

// Scr_CreateLocal and the parameter's store in one step, linked first among
// the running local object's children.
inline __attribute__((always_inline)) bool Scr_CreateLocalFromParamInline(int inst, ScrVm &vm, unsigned name,
                                                                          ScrStackValue *&top)
{
    const unsigned parent = vm.localId;
    const unsigned bucket = Scr_ChildBucket(parent, name);
    if (!Scr_TakeEmptyBucketForParam(inst, bucket, name, top))
        return false;
    ScrVariable *c = Scr_ChildEntry(inst, 0);
    ScrVariable *v = &c[bucket];
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    const unsigned firstRecord = p->nextSibling;
    if (firstRecord)
    {
        const unsigned firstId = Scr_IdOfChild(inst, parent, firstRecord);
        v->nextSibling = (uint16_t)firstId;
        c[firstId].prev = (uint16_t)bucket;
    }
    else
    {
        v->nextSibling = 0;
        p->prev = (uint16_t)bucket;
    }
    p->nextSibling = (uint16_t)bucket;
    ++vm.localCount;
    *++vm.localTop = Scr_LocalSlotOf(inst, bucket);
    return true;
}

// The first parameter of a function just called in line (a missing one
// leaves it undefined), held in the interpreter (ScrHeldParam) for the
// local object that the call has just made, whose local count is 0. False,
// with nothing done, when no room is left.
inline __attribute__((always_inline)) bool Scr_HoldFirstParam(ScrVm &vm, unsigned local, unsigned name,
                                                              ScrStackValue *&top)
{
    if (__builtin_expect(vm.heldCount >= SCR_VM_MAX_FRAMES, 0))
        return false;
    ScrHeldParam &h = vm.heldParams[vm.heldCount++];
    const bool param = top->type != SCR_TYPE_PRECODEPOS;
    h.record.typeWord = VAR_STAT_EXTERNAL | (uint32_t)name << VAR_NAME_SHIFT | (param ? top->type : 0);
    h.record.u.value = param ? top->value : 0;
    if (param)
        --top;
    h.local = local;
    h.slot = ++vm.localTop;
    *h.slot = (uint32_t)(uintptr_t)&h.record;
    vm.localCount = 1;
    return true;
}

// An array element target: the key on top selects (or makes) the element of
// the array that the target holds.
void Scr_TargetElement(int inst, ScrVm &vm, ScrRegisters &r)
{
    unsigned array = Scr_EvalArrayRef(inst, r.target);
    ScrStackValue *key = vm.top;
    unsigned name = 0;
    char message[128];
    if (key->type == SCR_TYPE_INT)
    {
        int i = (int32_t)key->value;
        if (i < VAR_INT_KEY_MIN || i > VAR_INT_KEY_MAX)
        {
            snprintf(message, sizeof(message), "array index %d out of range", i);
            Scr_Error(inst, message, false);
        }
        name = Scr_IntKeyName(i);
    }
    else if (key->type == SCR_TYPE_STRING)
    {
        name = key->value & 0xFFFF;
    }
    else
    {
        snprintf(message, sizeof(message), "%s is not an array index", Scr_StackTypeName(inst, key));
        Scr_Error(inst, message, false);
    }
    r.target = Scr_GetVariable(inst, array, name);
    r.object = array;
    if (key->type == SCR_TYPE_STRING)
        Scr_ReleaseString((ScrStringId)key->value, inst);
    --vm.top;
}

void Scr_Switch(int inst, ScrVm &vm)
{
    int32_t offset = (int32_t)Scr_ReadU32(vm);
    vm.pc += offset;
    unsigned count = Scr_ReadU16(vm);
    ScrStackValue v = *vm.top;
    --vm.top;
    uint32_t key;
    if (v.type == SCR_TYPE_STRING)
    {
        key = v.value & 0xFFFF;
        Scr_ReleaseString((ScrStringId)key, inst);
    }
    else if (v.type == SCR_TYPE_INT)
    {
        int i = (int32_t)v.value;
        if (i < VAR_INT_KEY_MIN || i > VAR_INT_KEY_MAX)
        {
            char message[64];
            snprintf(message, sizeof(message), "switch index %d out of range", i);
            *++vm.top = {0, SCR_TYPE_UNDEFINED};
            Scr_Error(inst, message, false);
        }
        key = Scr_IntKeyName(i);
    }
    else
    {
        char message[64];
        snprintf(message, sizeof(message), "cannot switch on %s", Scr_StackTypeName(inst, &v));
        Scr_ReleaseStackSlot(inst, &v);
        *++vm.top = {0, SCR_TYPE_UNDEFINED};
        Scr_Error(inst, message, false);
        return;
    }
    for (unsigned i = 0; i < count; ++i)
    {
        uint32_t caseKey = Scr_ReadU32(vm);
        const uint8_t *target = Scr_ReadCodePos(vm);
        if (caseKey == key || (i + 1 == count && caseKey == 0))
        {
            vm.pc = target;
            return;
        }
    }
}

// Completes the faulting opcode neutrally (the table of what each opcode
// leaves behind) and reports the error.
void Scr_RecoverFromError(int inst, int level)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    ScrRegisters &r = vm.regs[level];
    // What the error left held is placed before anything looks at the
    // locals (a terminal error, which ends the level, places nothing: the
    // pool may be what ran out).
    if (!pub.terminalError)
        Scr_VmPlaceHeldParams(inst);
    // The loop keeps only the opcode's position: its byte is the opcode.
    const uint8_t *opPos = vm.opPos;
    const int op = *opPos;
    vm.opcode = op;

    int index = pub.errorIndex ? pub.errorIndex : pub.errorPos;
    if ((op >= OP_TargetLocal0Element && op <= OP_ClearElement) || op == OP_TargetLocalByName)
    {
        if (index < 0)
            index = 1;
    }
    else if (op == OP_PushSelfField || op == OP_PushField || op == OP_ClearField || op == OP_SetTarget ||
             op == OP_SetSelfField || op == OP_Increment || op == OP_Decrement)
    {
        index = 0;
    }
    else if (op >= OP_CallBuiltin0 && op <= OP_CallBuiltin)
    {
        if (index >= 1)
            index = (int)vm.argCount - index + 1;
    }
    else if (op >= OP_CallBuiltinMethod0 && op <= OP_CallBuiltinMethod)
    {
        if (index >= 1)
            index = (int)vm.argCount - index + 2;
        else if (index < 0)
            index = 1;
    }
    const uint8_t *reportPos = opPos;
    if (op >= OP_CallBuiltin0 && op <= OP_CallBuiltinMethod)
        reportPos = Scr_CurrentFrame(vm)->pos ? Scr_CurrentFrame(vm)->pos - 1 : opPos;
    char message[1024];
    snprintf(message, sizeof(message), "%s", pub.errorMessage ? pub.errorMessage : "");
    Scr_RuntimeError(inst, reportPos, index, message, nullptr);
    pub.errorMessage = nullptr;
    pub.errorIndex = 0;
    pub.errorPos = 0;
    pub.terminalError = false;

    const uint8_t *after = opPos + 1;
    switch (op)
    {
    case OP_PushLocalIndexed:
    case OP_Index:
        vm.pc = after + (op == OP_PushLocalIndexed ? 1 : 0);
        Scr_PopRelease(inst, vm);
        Scr_ReleaseStackSlot(inst, vm.top);
        vm.top->type = SCR_TYPE_UNDEFINED;
        break;
    case OP_TargetLocal0Element:
    case OP_TargetLocalElement:
    case OP_TargetElement:
        vm.pc = after + (op == OP_TargetLocalElement ? 1 : 0);
        Scr_ClearScratchVariable(inst);
        r.target = pub.tempVariable;
        r.object = 0;
        Scr_PopRelease(inst, vm);
        break;
    case OP_TargetLocalByName:
        vm.pc = after + 2;
        Scr_ClearScratchVariable(inst);
        r.target = pub.tempVariable;
        r.object = 0;
        break;
    case OP_ClearElement:
    case OP_Wait:
        vm.pc = after;
        Scr_PopRelease(inst, vm);
        break;
    case OP_SelectSelf:
        vm.pc = after;
        r.object = Scr_ScratchObject(inst);
        break;
    case OP_PushSelfField:
    case OP_PushField:
        vm.pc = after + 2;
        Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
        break;
    case OP_TargetSelfField:
    case OP_TargetField:
        vm.pc = after + 2;
        Scr_ClearScratchVariable(inst);
        r.target = pub.tempVariable;
        r.object = 0;
        break;
    case OP_ClearField:
        vm.pc = after + 2;
        vm.argCount = 0;
        break;
    case OP_CheckParamsUsed:
        vm.pc = after;
        while (vm.top->type != SCR_TYPE_PRECODEPOS)
            Scr_PopRelease(inst, vm);
        vm.top->type = SCR_TYPE_CODEPOS;
        break;
    case OP_SetTarget:
        vm.pc = after;
        if (vm.argCount)
            Scr_ReleaseStackSlot(inst, vm.top);
        --vm.top;
        vm.argCount = 0;
        break;
    case OP_SetSelfField:
        vm.pc = after + 2;
        Scr_PopRelease(inst, vm);
        vm.argCount = 0;
        break;
    case OP_CallScriptNoArgs:
    case OP_CallScript:
    case OP_CallScriptMethod:
    case OP_CallScriptPointer:
    case OP_CallScriptMethodPointer:
        vm.pc = after + (op <= OP_CallScript || op == OP_CallScriptMethod ? 4 : 0);
        while (vm.top->type != SCR_TYPE_PRECODEPOS)
            Scr_PopRelease(inst, vm);
        vm.top->type = SCR_TYPE_UNDEFINED;
        vm.top->value = 0;
        break;
    case OP_CallScriptThread:
    case OP_CallScriptMethodThread:
    case OP_CallScriptThreadPointer:
    case OP_CallScriptMethodThreadPointer:
    {
        const uint8_t *p = after + (op == OP_CallScriptThread || op == OP_CallScriptMethodThread ? 4 : 0);
        uint32_t count;
        memcpy(&count, p, sizeof(count));
        vm.pc = p + 4;
        for (uint32_t i = 0; i < count; ++i)
            Scr_PopRelease(inst, vm);
        Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
        break;
    }
    case OP_SelectTopObject:
        vm.pc = after;
        r.object = Scr_ScratchObject(inst);
        --vm.top;
        break;
    case OP_SelectLocalObject:
        vm.pc = after + 1;
        r.object = Scr_ScratchObject(inst);
        break;
    case OP_JumpIfFalse:
    case OP_JumpIfTrue:
    case OP_JumpIfFalseKeep:
    case OP_JumpIfTrueKeep:
        vm.pc = after + 2;
        Scr_PopRelease(inst, vm);
        break;
    case OP_JumpBack:
    {
        uint16_t back;
        memcpy(&back, after, sizeof(back));
        vm.pc = after + 2 - back;
        break;
    }
    case OP_WaittillMatch:
    case OP_Waittill:
    case OP_Endon:
        vm.pc = after + (op == OP_WaittillMatch ? 1 : 0);
        Scr_PopRelease(inst, vm);
        Scr_PopRelease(inst, vm);
        break;
    case OP_Notify:
        vm.pc = after;
        while (vm.top->type != SCR_TYPE_PRECODEPOS)
            Scr_PopRelease(inst, vm);
        --vm.top;
        break;
    case OP_Switch:
    {
        int32_t offset;
        memcpy(&offset, after, sizeof(offset));
        const uint8_t *table = after + 4 + offset;
        uint16_t count;
        memcpy(&count, table, sizeof(count));
        table += 2;
        vm.pc = table + 8 * count;
        if (count)
        {
            uint32_t lastKey;
            memcpy(&lastKey, table + 8 * (count - 1), sizeof(lastKey));
            if (lastKey == 0)
            {
                uint32_t addr;
                memcpy(&addr, table + 8 * (count - 1) + 4, sizeof(addr));
                vm.pc = reinterpret_cast<const uint8_t *>((uintptr_t)addr);
            }
        }
        Scr_PopRelease(inst, vm);
        break;
    }
    default:
        if (op >= OP_CallBuiltin0 && op <= OP_CallBuiltinMethod)
        {
            vm.pc = Scr_CurrentFrame(vm)->pos;
            vm.top = vm.argTop;
            Scr_ClearReturnValues(inst);
            while (vm.pushedCount)
            {
                Scr_ReleaseStackSlot(inst, vm.argTop);
                --vm.argTop;
                --vm.pushedCount;
            }
            vm.top = vm.argTop;
            Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
        }
        else if (op >= OP_BitOr && op <= OP_Modulo)
        {
            vm.pc = after;
            --vm.top;
        }
        else if (op == OP_Increment || op == OP_Decrement)
        {
            // The OP_SetTarget that follows stores the value back unchanged.
            vm.pc = after;
        }
        else
        {
            // Opcodes without a recovery of their own have already left a
            // consistent stack; go on after their operands.
            static const uint8_t operandSizes[OP_COUNT] = {
                0, 0, 0, 0, 1, 1, 2, 2, 4, 4, 2, 2, 12, 0, 0, 0, 0, 0, 0, 4, 0, 4, 2, 1, 0, 0, 0, 0, 0, 0,
                1, 1, 0, 0, 1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 1, 0, 0, 0, 1, 2, 0, 2, 2,
                0, 1, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 3, 0, 0, 0, 4, 4, 0, 4, 0, 8, 4, 8, 4, 0, 0,
                1, 0, 0, 0, 2, 2, 2, 2, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                0, 0, 0, 0, 4, 2, 0, 0, 0, 8, 2, 2, 2, 1, 1,
            };
            vm.pc = after + (op < OP_COUNT ? operandSizes[op] : 0);
        }
        break;
    }
}
} // namespace

void Scr_ReleaseStackSlot(int inst, ScrStackValue *v)
{
    if (v->type >= SCR_TYPE_OBJECT && v->type <= SCR_TYPE_VECTOR)
        Scr_RemoveRefToValue(inst, v->type, v->value);
    v->type = SCR_TYPE_UNDEFINED;
    v->value = 0;
}

const char *Scr_StackTypeName(int inst, const ScrStackValue *v)
{
    if (v->type == SCR_TYPE_OBJECT)
        return Scr_GetTypeName(Scr_GetObjectType(inst, v->value));
    return Scr_GetTypeName(v->type);
}

void Scr_ResetVm(int inst)
{
    ScrVm &vm = scr_vm[inst];
    vm.stack[0].type = SCR_TYPE_CODEPOS;
    vm.stack[0].value = 0;
    vm.top = &vm.stack[0];
    vm.argTop = vm.top;
    vm.threadStart = vm.top;
    vm.argCount = 0;
    vm.pushedCount = 0;
    vm.frameCount = 0;
    vm.threadDepth = 0;
    vm.localTop = &vm.localStack[0];
    vm.localCount = 0;
    vm.localId = 0;
    vm.pc = nullptr;
    vm.frames[0] = ScrFrame();
    vm.heldCount = 0;
    scr_deferredLocalCount[inst] = 0;
    Scr_ForgetSpareStack(inst);
    scr_errorJump[inst] = nullptr;
    scr_varPub[inst].nesting = -1;
}

void Scr_ForgetUnwoundActivations(int inst)
{
    // The jump buffers lay in the frames the error left: a script error of
    // game code must drop the level, not jump into them.
    scr_errorJump[inst] = nullptr;
    scr_varPub[inst].nesting = -1;
    scr_varPub[inst].inNotify = false;
}

namespace
{
// Working values of the loop that live in registers: the program counter
// and the value-stack top. The ScrVm record holds them only around what
// runs out of line (calls, built-ins, waits, thread code, anything that may
// raise an error), which reads them there and may change them: VM_SYNC
// before such a call, VM_RELOAD after it. VM_SYNC also has the next jump back read the loop
// guard's clock.
// VM_SYNC also places the held parameters (ScrHeldParam), which nothing
// out of line knows of; VM_SYNC_HELD keeps them, for the call and the return
// made in line.
#define VM_SYNC_HELD() (vm.pc = pc, vm.top = top, guardCountdown = 0)
#define VM_PLACE_HELD() ((vm.heldCount | scr_deferredLocalCount[inst]) ? Scr_VmPlaceHeldParams(inst) : (void)0)
#define VM_SYNC() (VM_SYNC_HELD(), VM_PLACE_HELD())
#define VM_RELOAD() (pc = vm.pc, top = vm.top)
// The inline store steps whose rare branch may raise an error: the loop's
// registers are written back, but a quick step leaves the loop guard's
// count as it is.
#define VM_CALL_QUICK(call) \
    do \
    { \
        vm.pc = pc; \
        vm.top = top; \
        VM_PLACE_HELD(); \
        call; \
        VM_RELOAD(); \
    } while (0)
// Puts the held parameters back where a quick step reads local objects.
#define VM_PLACE_HELD_QUICK() VM_CALL_QUICK((void)0)
#define VM_CALL(call) \
    do \
    { \
        VM_SYNC(); \
        call; \
        VM_RELOAD(); \
    } while (0)
// An error unwinds into the activation unless a notify is being delivered,
// when it comes back and the opcode goes on.
#define VM_ERROR(message) VM_CALL(Scr_Error(inst, (message), false))
#ifdef SCR_VM_COUNT_OPS
#define VM_COUNT_OP() (++scr_vmOpCount)
#define VM_COUNT_OPS(n) (scr_vmOpCount += (n))
#else
#define VM_COUNT_OP() ((void)0)
#define VM_COUNT_OPS(n) ((void)0)
#endif
// Each opcode ends in its own copy of the dispatch, which keeps the
// position of the opcode about to run for error reports and recovery.
#define VM_NEXT() \
    do \
    { \
        vm.opPos = pc; \
        VM_COUNT_OP(); \
        goto *kDispatch[*pc++]; \
    } while (0)
#define VM_PUSH(v, t) \
    do \
    { \
        ++top; \
        top->value = (v); \
        top->type = (t); \
    } while (0)
#define VM_POP_RELEASE() \
    do \
    { \
        if (Scr_IsRefType(top->type)) \
            Scr_RemoveRefToValue(inst, top->type, top->value); \
        *top = ScrStackValue{0, SCR_TYPE_UNDEFINED}; \
        --top; \
    } while (0)
// Local k's record, and its index for what takes records by number.
#define VM_LOCAL_ENTRY(k) Scr_LocalSlotEntry(vm.localTop[-(int)(k)])
#define VM_LOCAL(k) Scr_LocalSlotRecord(inst, vm.localTop[-(int)(k)])
// The binary operators: ints and floats inline, the rest (and the errors)
// through the general evaluator. The right slot goes only once the
// operation is through: an error's recovery drops it itself.
// A number worked inline that a local store takes at once is stored there
// without a dispatch of its own.
#define VM_BINARY(opcode) \
    do \
    { \
        if (!Scr_FastBinaryOperator<opcode>(top - 1, top)) \
        { \
            VM_CALL(Scr_EvalBinaryOperator(inst, (int)(opcode), top - 1, top)); \
            --top; \
            VM_NEXT(); \
        } \
        --top; \
        VM_STORE_WORKED(); \
        VM_NEXT(); \
    } while (0)
// An int read that an add takes at once with the int under it: the add
// worked here, without a dispatch of its own (slots as OP_Add leaves them).
#define VM_ADD_READ() \
    do \
    { \
        if (*pc == OP_Add && top->type == SCR_TYPE_INT && top[-1].type == SCR_TYPE_INT) \
        { \
            VM_COUNT_OP(); \
            ++pc; \
            --top; \
            top->value += top[1].value; \
        } \
    } while (0)
#define VM_STORE_WORKED() \
    do \
    { \
        if (*pc == OP_SetLocal0) \
        { \
            VM_COUNT_OP(); \
            Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(0)); \
            ++pc; \
            --top; \
        } \
        else if (*pc == OP_SetLocal) \
        { \
            VM_COUNT_OP(); \
            Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(pc[1])); \
            pc += 2; \
            --top; \
        } \
    } while (0)
// A JumpIfFalse right after an int comparison is taken with it: the
// comparison's result slot is dropped and the jump made, without a dispatch.
#define VM_TAKE_JUMP_IF_FALSE(result) \
    do \
    { \
        if (*pc == OP_JumpIfFalse) \
        { \
            VM_COUNT_OP(); \
            const unsigned offset = Scr_Fetch16(pc + 1); \
            pc += 3; \
            --top; \
            if (!(result)) \
                pc += offset; \
        } \
    } while (0)
// A comparison of two ints followed by a conditional jump takes the jump
// at once; the slots end as the two opcodes leave them.
#define VM_COMPARE(opcode, expr) \
    do \
    { \
        ScrStackValue *right = top--; \
        if (top->type == SCR_TYPE_INT && right->type == SCR_TYPE_INT) \
        { \
            const int32_t a = (int32_t)top->value, b = (int32_t)right->value; \
            const bool result = (expr); \
            top->value = result; \
            right->type = SCR_TYPE_UNDEFINED; \
            VM_TAKE_JUMP_IF_FALSE(result); \
            VM_NEXT(); \
        } \
        ++top; \
        VM_BINARY(opcode); \
    } while (0)

// A loop's test as a jump back finds it at its target: an int local
// compared with an int constant or another local, and the jump out when the
// comparison is false (the condition of for (i = 0; i < n; i++)), read once
// from the code at that position. The jump back takes it at once when both
// operands hold ints; anything else runs the plain opcodes from the site.
struct ScrLoopTest
{
    const uint8_t *site;   // the position it was read at; null: none read
    const uint8_t *body;   // past the conditional jump
    const uint8_t *exit;   // where the jump out goes
    uint32_t right;        // the constant, or the right local's index
    uint8_t left;          // the left local's index
    bool rightIsLocal;
    // 4 x (comparison - OP_Equal), or 0xFF when the site holds no such test.
    uint8_t shift;
    // The loop read into register steps at the site, or null when it is not
    // of that form.
    ScrLoopBlock *block;
    // Whether this activation has emptied its kept loops (ScrLoopBlockCache).
    bool blocksKept;
};

// Bit (4 x (op - OP_Equal) + 2 x (a < b) + (a == b)) of this constant is
// the int comparison's result, for op from OP_Equal to OP_GreaterEqual: the
// nibbles of ==, !=, <, >, <= and >= in turn, each over the three outcomes
// "greater", "equal" and "less".
const uint32_t kIntCompareTable = 0x2 | 0x5 << 4 | 0x4 << 8 | 0x1 << 12 | 0x6 << 16 | 0x3 << 20;
static_assert(OP_NotEqual == OP_Equal + 1 && OP_Less == OP_Equal + 2 && OP_Greater == OP_Equal + 3 &&
                  OP_LessEqual == OP_Equal + 4 && OP_GreaterEqual == OP_Equal + 5,
              "the comparisons' nibbles follow their opcodes");

inline bool Scr_IntCompare(unsigned shift, uint32_t a, uint32_t b)
{
    const unsigned outcome = ((int32_t)a < (int32_t)b) * 2u + (a == b);
    return (kIntCompareTable >> (shift + outcome)) & 1;
}

// A push of a local at p: its index and the opcode's length, or 0.
inline unsigned Scr_LocalPushAt(const uint8_t *p, unsigned *index)
{
    const unsigned op = p[0];
    if (op == OP_PushLocal)
    {
        *index = p[1];
        return 2;
    }
    if (op - OP_PushLocal0 <= (unsigned)(OP_PushLocal5 - OP_PushLocal0))
    {
        *index = op - OP_PushLocal0;
        return 1;
    }
    return 0;
}

// A push of an int constant at p: its value and the opcode's length, or 0.
inline unsigned Scr_IntPushAt(const uint8_t *p, uint32_t *value)
{
    switch (p[0])
    {
    case OP_PushZero: *value = 0; return 1;
    case OP_PushByte: *value = p[1]; return 2;
    case OP_PushNegByte: *value = (uint32_t) - (int32_t)p[1]; return 2;
    case OP_PushShort: *value = Scr_Fetch16(p + 1); return 3;
    case OP_PushNegShort: *value = (uint32_t) - (int32_t)Scr_Fetch16(p + 1); return 3;
    case OP_PushInt: *value = Scr_Fetch32(p + 1); return 5;
    default: return 0;
    }
}

__attribute__((noinline)) void Scr_ReadLoopTest(const uint8_t *site, ScrLoopTest &t)
{
    t.site = site;
    t.shift = 0xFF;
    unsigned left, right = 0;
    const uint8_t *p = site;
    unsigned n = Scr_LocalPushAt(p, &left);
    if (!n)
        return;
    p += n;
    t.rightIsLocal = (n = Scr_LocalPushAt(p, &right)) != 0;
    if (!n && !(n = Scr_IntPushAt(p, &t.right)))
        return;
    p += n;
    const unsigned op = p[0];
    if (op - OP_Equal > (unsigned)(OP_GreaterEqual - OP_Equal) || p[1] != OP_JumpIfFalse)
        return;
    if (t.rightIsLocal)
        t.right = right;
    t.left = (uint8_t)left;
    t.body = p + 4;
    t.exit = t.body + Scr_Fetch16(p + 2);
    t.shift = (uint8_t)(4 * (op - OP_Equal));
}

// Loops read into register steps, kept per activation.
const int kLoopBlockCacheSize = 4;
struct ScrLoopBlockCache
{
    ScrLoopBlock blocks[kLoopBlockCacheSize];
    unsigned next;   // the one read over next
};

// The loop read into register steps at site, from those the activation
// keeps or read now over the oldest (its steps' handlers from the
// interpreter's table); null when it is not of that form. The kept ones
// are emptied at the activation's first call (kept false).
__attribute__((noinline)) ScrLoopBlock *Scr_FindLoopBlock(const uint8_t *site, ScrLoopBlockCache &cache, bool &kept,
                                                          const void *const *handlers)
{
    // The loop's test begins with a push of a local or an int constant.
    const unsigned op = site[0];
    if (op - OP_PushZero > (unsigned)(OP_PushInt - OP_PushZero) &&
        op - OP_PushLocal0 > (unsigned)(OP_PushLocal - OP_PushLocal0))
        return nullptr;
    if (!kept)
    {
        kept = true;
        for (ScrLoopBlock &b : cache.blocks)
            b.site = nullptr;
        cache.next = 0;
    }
    for (ScrLoopBlock &b : cache.blocks)
        if (b.site == site)
            return b.usable ? &b : nullptr;
    ScrLoopBlock &b = cache.blocks[cache.next];
    cache.next = (cache.next + 1) % kLoopBlockCacheSize;
    Scr_ReadLoopBlock(site, b);
    for (unsigned i = 0; i < b.stepCount; ++i)
        b.steps[i].handler = handlers[b.steps[i].kind];
    return b.usable ? &b : nullptr;
}

// Jump backs until the loop guard reads the clock again.
const int kLoopGuardStride = 64;

// Where the plain opcodes go on after a loop's register steps (null when
// the loop's locals do not all hold ints: nothing was run), and the loop
// guard's count of jump backs; guardDue when the guard is due at the jump
// back, pc then past its operand.
struct ScrLoopBlockRun
{
    const uint8_t *pc;
    int guardCountdown;
    bool guardDue;
    const void *const *handlers;   // for a null block: the steps' handlers
};

// Runs a loop's register steps from its test (ScrLoopBlock) while they go
// on, a call per run of the loop and not per statement, so that the
// dispatch loop's working values keep their registers. Its start sits on
// a cache line, so that where its steps' jumps land does not move with the
// code placed before it (the loop ran 12-15 % slower at some placements).
template <int kInst>
__attribute__((noinline, aligned(64))) ScrLoopBlockRun Scr_RunLoopBlock(const ScrLoopBlock *block, int level,
                                                                        int guardCountdown)
{
    const int inst = kInst;
    ScrVm &vm = scr_vm[inst];
    static const void *const kBlockHandlers[BK_COUNT] = {
        &&B_BitOr, &&B_BitXor, &&B_BitAnd, &&B_Equal, &&B_NotEqual, &&B_Less, &&B_Greater, &&B_LessEqual,
        &&B_GreaterEqual, &&B_ShiftLeft, &&B_ShiftRight, &&B_Add, &&B_Subtract, &&B_Multiply, &&B_Leave,
        &&B_Modulo, &&B_Move, &&B_ExitIfZero, &&B_ExitUnlessEqual, &&B_ExitUnlessNotEqual, &&B_ExitUnlessLess,
        &&B_ExitUnlessGreater, &&B_ExitUnlessLessEqual, &&B_ExitUnlessGreaterEqual, &&B_Increment,
        &&B_Decrement, &&B_JumpBack,
    };
    ScrLoopBlockRun run{nullptr, guardCountdown, false, kBlockHandlers};
    if (!block)
        return run;
    ScrRegisters &r = vm.regs[level];
    uint32_t blockRegs[SCR_BLOCK_REGS];
    ScrVariable *blockLocals[SCR_BLOCK_MAX_LOCALS];
    const uint32_t *const localTop = vm.localTop;
    for (unsigned i = 0; i < block->localCount; ++i)
    {
        ScrVariable *v = Scr_LocalSlotEntry(localTop[-(int)block->localIndex[i]]);
        // A counter is targeted, which places a held parameter first: the
        // plain opcodes do that.
        if (Scr_EntryType(v) != SCR_TYPE_INT || ((block->counted >> i & 1) && Scr_IsHeldEntry(vm, v)))
            return run;
        blockLocals[i] = v;
        blockRegs[SCR_BLOCK_LOCAL_BASE + i] = v->u.value;
    }
    memcpy(&blockRegs[SCR_BLOCK_CONST_BASE], block->constants, block->constCount * sizeof(uint32_t));
    const ScrBlockStep *step = block->steps;
    goto *step->handler;
// The steps of a loop read into registers (ScrLoopBlock): each goes on to
// the next through its own jump. No step raises an error or calls out;
// one that cannot go on leaves at its statement's start, where the plain
// opcodes take over with nothing of the statement done.
#define BLOCK_NEXT() \
    do \
    { \
        ++step; \
        goto *step->handler; \
    } while (0)
#define BLOCK_BINARY(expr) \
    do \
    { \
        const uint32_t x = blockRegs[step->a], y = blockRegs[step->b]; \
        const int32_t ix = (int32_t)x, iy = (int32_t)y; \
        (void)ix; \
        (void)iy; \
        blockRegs[step->dst] = (expr); \
        BLOCK_NEXT(); \
    } while (0)
#define BLOCK_EXIT_UNLESS(expr) \
    do \
    { \
        const int32_t ix = (int32_t)blockRegs[step->a], iy = (int32_t)blockRegs[step->b]; \
        (void)iy; \
        if (expr) \
            BLOCK_NEXT(); \
        run.pc = block->exit; \
        VM_COUNT_OPS(block->opsBefore[1]); \
        goto B_WriteBack; \
    } while (0)
B_BitOr:
    BLOCK_BINARY(x | y);
B_BitXor:
    BLOCK_BINARY(x ^ y);
B_BitAnd:
    BLOCK_BINARY(x & y);
B_Equal:
    BLOCK_BINARY(x == y);
B_NotEqual:
    BLOCK_BINARY(x != y);
B_Less:
    BLOCK_BINARY(ix < iy);
B_Greater:
    BLOCK_BINARY(ix > iy);
B_LessEqual:
    BLOCK_BINARY(!(ix > iy));
B_GreaterEqual:
    BLOCK_BINARY(!(ix < iy));
B_ShiftLeft:
    BLOCK_BINARY(x << (y & 31));
B_ShiftRight:
    BLOCK_BINARY((uint32_t)(ix >> (y & 31)));
B_Add:
    BLOCK_BINARY(x + y);
B_Subtract:
    BLOCK_BINARY(x - y);
B_Multiply:
    BLOCK_BINARY(x * y);
B_Modulo:
{
    const int32_t ix = (int32_t)blockRegs[step->a], iy = (int32_t)blockRegs[step->b];
    // A zero divisor is the plain opcode's error.
    if (!iy)
        goto B_Leave;
    blockRegs[step->dst] = iy == -1 ? 0 : (uint32_t)(ix % iy);
    BLOCK_NEXT();
}
B_Move:
    blockRegs[step->dst] = blockRegs[step->a];
    BLOCK_NEXT();
B_ExitIfZero:
    BLOCK_EXIT_UNLESS(ix != 0);
B_ExitUnlessEqual:
    BLOCK_EXIT_UNLESS(ix == iy);
B_ExitUnlessNotEqual:
    BLOCK_EXIT_UNLESS(ix != iy);
B_ExitUnlessLess:
    BLOCK_EXIT_UNLESS(ix < iy);
B_ExitUnlessGreater:
    BLOCK_EXIT_UNLESS(ix > iy);
B_ExitUnlessLessEqual:
    BLOCK_EXIT_UNLESS(!(ix > iy));
B_ExitUnlessGreaterEqual:
    BLOCK_EXIT_UNLESS(!(ix < iy));
B_Increment:
B_Decrement:
{
    // As the target opcode and the count in place leave the registers.
    const unsigned reg = step->a;
    blockRegs[reg] += step->kind == BK_Increment ? 1 : (uint32_t)-1;
    r.target = (unsigned)(blockLocals[reg - SCR_BLOCK_LOCAL_BASE] - Scr_ChildEntry(inst, 0));
    r.object = 0;
    BLOCK_NEXT();
}
B_JumpBack:
    // The loop guard's count and clock as at the plain jump back; when it
    // is due, the plain jump back's guard runs.
    VM_COUNT_OPS(block->opsBefore[block->statementCount]);
    if (--guardCountdown <= 0 &&
        (guardCountdown = kLoopGuardStride, Scr_LoopClockMs() - vm.localStack[0] >= SCR_VM_LOOP_GUARD_MS))
    {
        run.pc = block->back + 3;
        run.guardDue = true;
        vm.opPos = block->back;
        goto B_WriteBack;
    }
    step = block->steps;
    goto *step->handler;
B_Leave:
    // At the start of the step's statement.
    run.pc = block->statementPos[block->stepStatement[step - block->steps]];
    VM_COUNT_OPS(block->opsBefore[block->stepStatement[step - block->steps]]);
B_WriteBack:
    // Every local the steps name held an int and holds one still: only the
    // values go back.
    for (unsigned i = 0; i < block->localCount; ++i)
        if (block->stored >> i & 1 || block->counted >> i & 1)
            blockLocals[i]->u.value = blockRegs[SCR_BLOCK_LOCAL_BASE + i];
    run.guardCountdown = guardCountdown;
    return run;
#undef BLOCK_NEXT
#undef BLOCK_BINARY
#undef BLOCK_EXIT_UNLESS
}

// The dispatch loop of one activation, made once per instance so that the
// instance's state sits at fixed addresses, and kept apart from the
// activation's setjmp so that its working values may live in registers.
// Returns when the entered thread waits or ends.
template <int kInst> unsigned Scr_ExecuteLoop(int level)
{
    const int inst = kInst;
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    ScrRegisters &r = vm.regs[level];
    // Bytes past the last opcode are skipped.
#define VM_SKIP8 &&L_Skip, &&L_Skip, &&L_Skip, &&L_Skip, &&L_Skip, &&L_Skip, &&L_Skip, &&L_Skip
    static const void *const kDispatch[256] = {
        &&L_End, &&L_Return, &&L_PushUndefined, &&L_PushZero, &&L_PushByte, &&L_PushNegByte,
        &&L_PushShort, &&L_PushNegShort, &&L_PushInt, &&L_PushFloat, &&L_PushString, &&L_PushLocString,
        &&L_PushVector, &&L_SelectLevel, &&L_SelectAnim, &&L_PushSelf, &&L_PushLevel, &&L_PushGame,
        &&L_PushAnim, &&L_PushAnimation, &&L_TargetGame, &&L_PushFunction, &&L_CreateLocal,
        &&L_RemoveLocals, &&L_PushLocal0, &&L_PushLocal1, &&L_PushLocal2, &&L_PushLocal3, &&L_PushLocal4,
        &&L_PushLocal5, &&L_PushLocal, &&L_PushLocalIndexed, &&L_Index, &&L_TargetLocal0Element,
        &&L_TargetLocalElement, &&L_TargetElement, &&L_ClearElement, &&L_PushEmptyArray, &&L_SelectSelf,
        &&L_PushLevelField, &&L_PushAnimField, &&L_PushSelfField, &&L_PushField, &&L_TargetLevelField,
        &&L_TargetAnimField, &&L_TargetSelfField, &&L_TargetField, &&L_ClearField,
        &&L_CreateLocalFromParam, &&L_SetLocal0FromParam, &&L_SetLocalFromParam,
        &&L_SetLocalFromNotifyArg, &&L_DropNotifyArgs, &&L_CheckParamsUsed, &&L_TargetLocal0,
        &&L_TargetLocal, &&L_SetLevelField, &&L_SetTarget, &&L_SetAnimField, &&L_SetSelfField,
        &&L_SetLocal0, &&L_SetLocal, &&L_CallBuiltin0, &&L_CallBuiltin1, &&L_CallBuiltin2,
        &&L_CallBuiltin3, &&L_CallBuiltin4, &&L_CallBuiltin5, &&L_CallBuiltin, &&L_CallBuiltinMethod0,
        &&L_CallBuiltinMethod1, &&L_CallBuiltinMethod2, &&L_CallBuiltinMethod3, &&L_CallBuiltinMethod4,
        &&L_CallBuiltinMethod5, &&L_CallBuiltinMethod, &&L_Wait, &&L_WaitTillFrameEnd, &&L_PushArgMarker,
        &&L_CallScriptNoArgs, &&L_CallScript, &&L_CallScriptPointer, &&L_CallScriptMethod,
        &&L_CallScriptMethodPointer, &&L_CallScriptThread, &&L_CallScriptThreadPointer,
        &&L_CallScriptMethodThread, &&L_CallScriptMethodThreadPointer, &&L_Pop, &&L_SelectTopObject,
        &&L_SelectLocalObject, &&L_CastBool, &&L_Not, &&L_Complement, &&L_JumpIfFalse, &&L_JumpIfTrue,
        &&L_JumpIfFalseKeep, &&L_JumpIfTrueKeep, &&L_Jump, &&L_JumpBack, &&L_Increment, &&L_Decrement,
        &&L_BitOr, &&L_BitXor, &&L_BitAnd, &&L_Equal, &&L_NotEqual, &&L_Less, &&L_Greater, &&L_LessEqual,
        &&L_GreaterEqual, &&L_ShiftLeft, &&L_ShiftRight, &&L_Add, &&L_Subtract, &&L_Multiply, &&L_Divide,
        &&L_Modulo, &&L_Size, &&L_WaittillMatch, &&L_Waittill, &&L_Notify, &&L_Endon,
        &&L_PushNotifyArgMarker, &&L_Switch, &&L_EndSwitch, &&L_MakeVector, &&L_Nop, &&L_Halt,
        &&L_PushEntityObject, &&L_PushObject, &&L_PushLocalByName, &&L_TargetLocalByName, &&L_ProfBegin,
        &&L_ProfEnd,
        // 135 to 255
        VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8,
        VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, VM_SKIP8, &&L_Skip,
    };
#undef VM_SKIP8
    static_assert(OP_ProfEnd == 134 && OP_COUNT == 135, "dispatch table follows the opcode numbers");

    const uint8_t *pc = vm.pc;
    ScrStackValue *top = vm.top;
    int guardCountdown = 0;
    // The operand of a push taken at once after another.
    unsigned chainLocal = 0;
    uint32_t chainOperand = 0;
    // The test at the target of the last jump back taken.
    ScrLoopTest loopTest;
    loopTest.site = nullptr;
    // The loops read into register steps (ScrLoopBlock) in this activation
    // are kept per nesting level, emptied at the first loop of the form, so
    // that an activation that meets none (most resumptions) leaves them
    // alone. Whether they were emptied lives with the loop's test, in
    // memory: nothing of it takes a register of the dispatch loop.
    static ScrLoopBlockCache blockCache[SCR_VM_MAX_NESTING];
    loopTest.blocksKept = false;
    VM_NEXT();

// The two returns have a handler each, so that whether a value goes back is
// known when the handler is compiled rather than read from the opcode byte.
#define VM_RETURN(withValue) \
    do \
    { \
        guardCountdown = 0; \
        if (scr_deferredLocalCount[inst]) \
        { \
            if (Scr_VmReturnDeferred(inst, top, pc, (withValue))) \
                VM_NEXT(); \
            Scr_VmMakeDeferredLocals(inst); \
        } \
        VM_SYNC_HELD(); \
        if (const uint8_t *back = Scr_VmReturnInline(inst, top, (withValue))) \
        { \
            pc = back; \
            VM_NEXT(); \
        } \
        VM_PLACE_HELD(); \
        if (Scr_VmReturn(inst, (withValue)) && Scr_VmThreadExit(inst)) \
            return vm.localId; \
        VM_RELOAD(); \
        VM_NEXT(); \
    } while (0)
L_End:
    VM_RETURN(false);
L_Return:
    VM_RETURN(true);
#undef VM_RETURN
L_PushUndefined:
    VM_PUSH(0, SCR_TYPE_UNDEFINED);
    VM_NEXT();
// An int constant that the next opcode, an int operator, works with the
// int under it at once: the two opcodes in one step, the slots left as
// they leave them. Anything else is a plain push.
#define VM_PUSH_INT_OPERAND(operand, size) \
    do \
    { \
        const uint32_t b = (operand); \
        pc += (size); \
        ScrStackValue *right = top + 1; \
        if (top->type == SCR_TYPE_INT) \
        { \
            const uint32_t a = top->value; \
            const int32_t ia = (int32_t)a, ib = (int32_t)b; \
            switch (*pc) \
            { \
            case OP_Add: top->value = a + b; VM_INT_WORKED(); \
            case OP_Subtract: top->value = a - b; VM_INT_WORKED(); \
            case OP_Multiply: top->value = a * b; VM_INT_WORKED(); \
            case OP_Modulo: \
                if (!b) \
                    break; \
                top->value = ib == -1 ? 0 : (uint32_t)(ia % ib); \
                VM_INT_WORKED(); \
            case OP_Equal: VM_INT_COMPARED(a == b); \
            case OP_NotEqual: VM_INT_COMPARED(a != b); \
            case OP_Less: VM_INT_COMPARED(ia < ib); \
            case OP_Greater: VM_INT_COMPARED(ia > ib); \
            case OP_LessEqual: VM_INT_COMPARED(!(ia > ib)); \
            case OP_GreaterEqual: VM_INT_COMPARED(!(ia < ib)); \
            default: break; \
            } \
        } \
        /* Only a constant that stays on the stack is written there. */ \
        right->value = b; \
        right->type = SCR_TYPE_INT; \
        top = right; \
        VM_PUSH_CHAIN(); \
        VM_NEXT(); \
    } while (0)
// A push of a local or an int constant right after a push is taken at once
// (with what it works with the value under it), without the dispatch. None
// of them raises an error, so the position kept for errors may stay behind.
#define VM_PUSH_CHAIN() \
    do \
    { \
        const unsigned nextOp = *pc; \
        if (nextOp - OP_PushLocal0 <= (unsigned)(OP_PushLocal - OP_PushLocal0)) \
        { \
            VM_COUNT_OP(); \
            if (nextOp == OP_PushLocal) \
            { \
                chainLocal = pc[1]; \
                pc += 2; \
            } \
            else \
            { \
                chainLocal = nextOp - OP_PushLocal0; \
                ++pc; \
            } \
            goto L_PushLocalChained; \
        } \
        if (nextOp == OP_PushByte) \
        { \
            VM_COUNT_OP(); \
            chainOperand = pc[1]; \
            pc += 2; \
            goto L_PushIntChained; \
        } \
        if (nextOp == OP_PushInt) \
        { \
            VM_COUNT_OP(); \
            chainOperand = Scr_Fetch32(pc + 1); \
            pc += 5; \
            goto L_PushIntChained; \
        } \
    } while (0)
#define VM_INT_COMPARED(expr) \
    do \
    { \
        const bool result = (expr); \
        VM_COUNT_OP(); \
        ++pc; \
        top->value = result; \
        right->type = SCR_TYPE_UNDEFINED; \
        VM_TAKE_JUMP_IF_FALSE(result); \
        VM_PUSH_CHAIN(); \
        VM_NEXT(); \
    } while (0)
// An int result that an add, subtract or multiply takes at once with the
// int under it is worked on too, as the operator's own opcode would.
#define VM_INT_WORKED() \
    do \
    { \
        VM_COUNT_OP(); \
        ++pc; \
        if (top[-1].type == SCR_TYPE_INT) \
        { \
            const unsigned nextOp = *pc; \
            if (nextOp == OP_Add || nextOp == OP_Subtract || nextOp == OP_Multiply) \
            { \
                VM_COUNT_OP(); \
                ++pc; \
                const uint32_t x = top[-1].value, y = top->value; \
                --top; \
                top->value = nextOp == OP_Add ? x + y : nextOp == OP_Subtract ? x - y : x * y; \
            } \
        } \
        VM_STORE_WORKED(); \
        VM_PUSH_CHAIN(); \
        VM_NEXT(); \
    } while (0)
L_PushZero:
    VM_PUSH(0, SCR_TYPE_INT);
    VM_NEXT();
L_PushByte:
    VM_PUSH_INT_OPERAND(*pc, 1);
L_PushNegByte:
    VM_PUSH((uint32_t) - (int32_t)*pc, SCR_TYPE_INT);
    ++pc;
    VM_NEXT();
L_PushShort:
    VM_PUSH_INT_OPERAND(Scr_Fetch16(pc), 2);
L_PushNegShort:
    VM_PUSH((uint32_t) - (int32_t)Scr_Fetch16(pc), SCR_TYPE_INT);
    pc += 2;
    VM_NEXT();
L_PushInt:
    VM_PUSH_INT_OPERAND(Scr_Fetch32(pc), 4);

L_PushFloat:
    VM_PUSH(Scr_Fetch32(pc), SCR_TYPE_FLOAT);
    pc += 4;
    VM_NEXT();
L_PushString:
L_PushLocString:
{
    const uint32_t type = *vm.opPos == OP_PushString ? SCR_TYPE_STRING : SCR_TYPE_ISTRING;
    ScrStringId id = Scr_Fetch16(pc);
    pc += 2;
    Scr_AddRefToStringId(id, inst);
    VM_PUSH(id, type);
    VM_NEXT();
}
L_PushVector:
    // In place: the opcode byte before the floats marks it uncounted.
    VM_PUSH((uint32_t)(uintptr_t)pc, SCR_TYPE_VECTOR);
    pc += 12;
    VM_NEXT();
L_SelectLevel:
    r.object = pub.levelId;
    VM_NEXT();
L_SelectAnim:
    r.object = pub.animId;
    VM_NEXT();
L_PushSelf:
{
    unsigned self = Scr_VmRunningSelf(inst);
    Scr_AddRefToObject(inst, self);
    VM_PUSH(self, SCR_TYPE_OBJECT);
    VM_NEXT();
}
L_PushLevel:
L_PushAnim:
{
    unsigned object = *vm.opPos == OP_PushLevel ? pub.levelId : pub.animId;
    Scr_AddRefToObject(inst, object);
    VM_PUSH(object, SCR_TYPE_OBJECT);
    VM_NEXT();
}
L_PushGame:
    if (pub.gameId)
    {
        *++top = Scr_GetVariableValue(inst, pub.gameId);
    }
    else
        VM_PUSH(0, SCR_TYPE_UNDEFINED);
    VM_NEXT();
L_PushAnimation:
    VM_PUSH(Scr_Fetch32(pc), SCR_TYPE_ANIMATION);
    pc += 4;
    VM_NEXT();
L_TargetGame:
    if (!pub.gameId)
        VM_CALL(pub.gameId = (uint16_t)Scr_AllocChildVariable(inst));
    r.target = pub.gameId;
    r.object = 0;
    VM_NEXT();
L_PushFunction:
    VM_PUSH(Scr_Fetch32(pc), SCR_TYPE_FUNCTION);
    pc += 4;
    VM_NEXT();
L_CreateLocal:
{
    const unsigned name = Scr_Fetch16(pc);
    pc += 2;
    VM_CALL(Scr_CreateLocal(inst, vm, name));
    VM_NEXT();
}
L_RemoveLocals:
{
    const unsigned n = *pc++;
    // The children removed are the newest locals: a held parameter among
    // them is placed first.
    if (n && Scr_IsHeldEntry(vm, VM_LOCAL_ENTRY(n - 1)))
        VM_PLACE_HELD_QUICK();
    vm.localCount -= n;
    vm.localTop -= n;
    for (unsigned i = 0; i < n; ++i)
        Scr_RemoveFirstChild(inst, vm.localId);
    VM_NEXT();
}
// A local int is an int operand as a constant is.
#define VM_PUSH_LOCAL(k) \
    do \
    { \
        const ScrVariable *local = VM_LOCAL_ENTRY(k); \
        if (Scr_EntryType(local) == SCR_TYPE_INT) \
            VM_PUSH_INT_OPERAND(local->u.value, 0); \
        *++top = Scr_GetEntryValue(inst, local); \
        VM_PUSH_CHAIN(); \
        VM_NEXT(); \
    } while (0)
L_PushLocal0:
    VM_PUSH_LOCAL(0);
L_PushLocal1:
    VM_PUSH_LOCAL(1);
L_PushLocal2:
    VM_PUSH_LOCAL(2);
L_PushLocal3:
    VM_PUSH_LOCAL(3);
L_PushLocal4:
    VM_PUSH_LOCAL(4);
L_PushLocal5:
    VM_PUSH_LOCAL(5);
L_PushLocal:
{
    const unsigned k = *pc++;
    VM_PUSH_LOCAL(k);
}
L_PushLocalChained:
    VM_PUSH_LOCAL(chainLocal);
L_PushIntChained:
    VM_PUSH_INT_OPERAND(chainOperand, 0);
#undef VM_PUSH_LOCAL
#undef VM_PUSH_INT_OPERAND
#undef VM_INT_COMPARED
#undef VM_INT_WORKED
L_PushLocalIndexed:
{
    const unsigned k = *pc++;
    // An int key into a local array: the element is read through the
    // local's own reference, so the array takes none for the read.
    {
        const ScrVariable *local = VM_LOCAL_ENTRY(k);
        const unsigned array = local->u.value;
        const int i = (int32_t)top->value;
        if (Scr_EntryType(local) == SCR_TYPE_OBJECT && top->type == SCR_TYPE_INT &&
            Scr_GetObjectType(inst, array) == SCR_TYPE_ARRAY && i >= VAR_INT_KEY_MIN && i <= VAR_INT_KEY_MAX)
        {
            const unsigned record = Scr_FindVariable(array, Scr_IntKeyName(i), inst);
            *top = record ? Scr_GetVariableValue(inst, record) : ScrStackValue{0, SCR_TYPE_UNDEFINED};
            VM_ADD_READ();
            VM_NEXT();
        }
    }
    *++top = Scr_GetEntryValue(inst, VM_LOCAL_ENTRY(k));
    if (!Scr_EvalArrayIntKey(inst, top - 1, top))
        VM_CALL_QUICK(Scr_EvalArrayGeneral(inst, top - 1, top));
    --top;
    VM_ADD_READ();
    VM_NEXT();
}
L_Index:
    if (!Scr_EvalArrayIntKey(inst, top - 1, top))
        VM_CALL_QUICK(Scr_EvalArrayGeneral(inst, top - 1, top));
    --top;
    VM_NEXT();
L_TargetLocal0Element:
    // The registers are written back (and a held parameter placed) before
    // the local's record is taken.
    VM_SYNC();
    r.target = VM_LOCAL(0);
    Scr_TargetElement(inst, vm, r);
    VM_RELOAD();
    VM_NEXT();
L_TargetLocalElement:
{
    const unsigned k = *pc++;
    VM_SYNC();
    r.target = VM_LOCAL(k);
    Scr_TargetElement(inst, vm, r);
    VM_RELOAD();
    VM_NEXT();
}
L_TargetElement:
    VM_CALL(Scr_TargetElement(inst, vm, r));
    VM_NEXT();
L_ClearElement:
    VM_CALL(Scr_ClearArrayElement(inst, top, r.target));
    --top;
    VM_NEXT();
L_PushEmptyArray:
{
    unsigned array;
    VM_CALL(array = Scr_AllocArray(inst));
    VM_PUSH(array, SCR_TYPE_OBJECT);
    VM_NEXT();
}
L_SelectSelf:
    VM_CALL(r.object = Scr_SelectSelfObject(inst));
    VM_NEXT();
L_PushLevelField:
L_PushAnimField:
{
    const unsigned name = Scr_Fetch16(pc);
    unsigned record =
        Scr_FindFieldAtSite(inst, pc, *vm.opPos == OP_PushLevelField ? pub.levelId : pub.animId, name);
    pc += 2;
    if (record)
    {
        // A field object selected at once (level.s.y): what
        // OP_SelectTopObject does for it, and on into a field read that
        // follows, without the dispatches. The scratch variable that
        // holds it already (the same object selected again) keeps its
        // reference: taking one and giving the old one up is no change.
        const ScrVariable *field = Scr_ChildEntry(inst, record);
        const unsigned object = field->u.value;
        if (*pc == OP_SelectTopObject && Scr_EntryType(field) == SCR_TYPE_OBJECT &&
            Scr_GetObjectType(inst, object) - SCR_TYPE_THREAD <= (unsigned)(SCR_TYPE_ENTITY - SCR_TYPE_THREAD))
        {
            VM_COUNT_OP();
            ++pc;
            const ScrVariable *scratch = Scr_ChildEntry(inst, pub.tempVariable);
            if (Scr_EntryType(scratch) != SCR_TYPE_OBJECT || scratch->u.value != object)
            {
                Scr_AddRefToObject(inst, object);
                Scr_SetVariableValue(inst, ScrStackValue{object, SCR_TYPE_OBJECT}, pub.tempVariable);
            }
            r.object = object;
            if (*pc == OP_PushField)
            {
                vm.opPos = pc;
                VM_COUNT_OP();
                ++pc;
                goto L_PushField;
            }
            VM_NEXT();
        }
        *++top = Scr_GetVariableValue(inst, record);
    }
    else
        VM_PUSH(0, SCR_TYPE_UNDEFINED);
    VM_PUSH_CHAIN();
    VM_NEXT();
}
L_PushSelfField:
{
    const unsigned name = Scr_Fetch16(pc);
    pc += 2;
    ScrStackValue v;
    VM_SYNC();
    const unsigned self = Scr_SelectSelfObject(inst);
    v = Scr_EvalFieldValue(inst, self, name);
    VM_RELOAD();
    *++top = v;
    VM_NEXT();
}
L_PushField:
{
    const unsigned name = Scr_Fetch16(pc);
    // A script variable is read in place; only the game's built-in fields
    // (which run game code) need the registers written back, so that the
    // loop's pc and top stay in registers on the common path.
    const unsigned record = r.object ? Scr_FindFieldAtSite(inst, pc, r.object, name) : 0;
    pc += 2;
    if (record)
    {
        *++top = Scr_GetVariableValue(inst, record);
        VM_ADD_READ();
        VM_NEXT();
    }
    ScrStackValue v;
    VM_CALL_QUICK(v = Scr_EvalBuiltinFieldValue(inst, r.object, name));
    *++top = v;
    VM_NEXT();
}
L_TargetLevelField:
L_TargetAnimField:
L_TargetSelfField:
L_TargetField:
{
    const unsigned op = *vm.opPos;
    const unsigned name = Scr_Fetch16(pc);
    pc += 2;
    VM_SYNC();
    if (op == OP_TargetLevelField)
        r.object = pub.levelId;
    else if (op == OP_TargetAnimField)
        r.object = pub.animId;
    else if (op == OP_TargetSelfField)
        r.object = Scr_SelectSelfObject(inst);
    r.target = Scr_GetObjectFieldVariable(inst, r.object, name);
    VM_RELOAD();
    VM_NEXT();
}
L_ClearField:
{
    const unsigned name = Scr_Fetch16(pc);
    pc += 2;
    VM_CALL(Scr_ClearFieldVariable(inst, r.object, name));
    VM_NEXT();
}
L_CreateLocalFromParam:
{
    const unsigned name = Scr_Fetch16(pc);
    pc += 2;
    // The new local is a child of the local object.
    Scr_MakeDeferredLocals(inst);
    if (!Scr_CreateLocalFromParamInline(inst, vm, name, top))
    {
        VM_CALL(Scr_CreateLocal(inst, vm, name));
        if (top->type != SCR_TYPE_PRECODEPOS)
        {
            Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(0));
            --top;
        }
    }
}
L_ParamTaken:
{
    // A function's parameters end in the check that all were taken: when
    // they were, it is done here without a dispatch of its own.
    if (*pc == OP_CheckParamsUsed && top->type == SCR_TYPE_PRECODEPOS)
    {
        VM_COUNT_OP();
        top->type = SCR_TYPE_CODEPOS;
        ++pc;
    }
    VM_NEXT();
}
L_SetLocal0FromParam:
    if (top->type != SCR_TYPE_PRECODEPOS)
    {
        Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(0));
        --top;
    }
    VM_NEXT();
L_SetLocalFromParam:
{
    const unsigned k = *pc++;
    if (top->type != SCR_TYPE_PRECODEPOS)
    {
        Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(k));
        --top;
    }
    VM_NEXT();
}
L_SetLocalFromNotifyArg:
{
    ScrVariable *const local = VM_LOCAL_ENTRY(*pc);
    ++pc;
    if (top->type == SCR_TYPE_CODEPOS)
    {
        Scr_SetEntryValue(inst, ScrStackValue{0, SCR_TYPE_UNDEFINED}, local);
    }
    else
    {
        Scr_SetEntryValue(inst, *top, local);
        --top;
    }
    VM_NEXT();
}
L_DropNotifyArgs:
    while (top->type != SCR_TYPE_CODEPOS)
        VM_POP_RELEASE();
    VM_NEXT();
L_CheckParamsUsed:
    if (top->type != SCR_TYPE_PRECODEPOS)
        VM_ERROR("function called with too many parameters");
    top->type = SCR_TYPE_CODEPOS;
    VM_NEXT();
// A local int counter counts in place at once: what OP_Increment and
// OP_Decrement do for it, and the store back that follows them skipped.
// A target is a record by number: a held parameter is placed first.
#define VM_TARGET_LOCAL(k) \
    do \
    { \
        ScrVariable *v = VM_LOCAL_ENTRY(k); \
        if (Scr_IsHeldEntry(vm, v)) \
        { \
            VM_PLACE_HELD_QUICK(); \
            v = VM_LOCAL_ENTRY(k); \
        } \
        r.target = (unsigned)(v - Scr_ChildEntry(inst, 0)); \
        r.object = 0; \
        if (*pc == OP_Increment || *pc == OP_Decrement) \
        { \
            if (Scr_EntryType(v) == SCR_TYPE_INT) \
            { \
                VM_COUNT_OP(); \
                v->u.value += *pc == OP_Increment ? 1 : (uint32_t)-1; \
                pc += 2; \
                /* The loop's jump back follows at once. */ \
                if (*pc == OP_JumpBack) \
                { \
                    vm.opPos = pc; \
                    VM_COUNT_OP(); \
                    ++pc; \
                    goto L_JumpBack; \
                } \
            } \
        } \
        VM_NEXT(); \
    } while (0)
L_TargetLocal0:
    VM_TARGET_LOCAL(0);
L_TargetLocal:
{
    const unsigned k = *pc++;
    VM_TARGET_LOCAL(k);
}
#undef VM_TARGET_LOCAL
L_SetLevelField:
L_SetAnimField:
{
    const unsigned name = Scr_Fetch16(pc);
    const unsigned object = *vm.opPos == OP_SetLevelField ? pub.levelId : pub.animId;
    // An existing field is stored in place; only making one (which may find
    // the pool exhausted) writes the registers back.
    unsigned record = Scr_FindFieldAtSite(inst, pc, object, name);
    pc += 2;
    if (!record)
        VM_CALL(record = Scr_GetVariable(inst, object, name));
    Scr_SetVariableValue(inst, *top, record);
    --top;
    VM_NEXT();
}
L_SetSelfField:
{
    const unsigned name = Scr_Fetch16(pc);
    pc += 2;
    VM_SYNC();
    r.object = Scr_SelectSelfObject(inst);
    r.target = Scr_GetObjectFieldVariable(inst, r.object, name);
    vm.argCount = 1;
    Scr_SetTargetValue(inst, r.target, *top, true, r.object);
    vm.argCount = 0;
    VM_RELOAD();
    --top;
    VM_NEXT();
}
L_SetTarget:
    if (r.target && (!r.object || top->type != SCR_TYPE_UNDEFINED))
    {
        // A plain store into a variable: what Scr_SetTargetValue does for
        // it, without the call.
        Scr_SetVariableValue(inst, *top, r.target);
        vm.argCount = 0;
    }
    else
    {
        VM_SYNC();
        vm.argCount = 1;
        Scr_SetTargetValue(inst, r.target, *top, r.object != 0, r.object);
        vm.argCount = 0;
        VM_RELOAD();
    }
    --top;
    VM_NEXT();
L_SetLocal0:
    Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(0));
    --top;
    VM_NEXT();
L_SetLocal:
    Scr_SetEntryValue(inst, *top, VM_LOCAL_ENTRY(*pc));
    ++pc;
    --top;
    VM_NEXT();
// The built-in calls: the count of arguments in the opcode (0 to 5) or in
// the byte before the index.
L_CallBuiltin0:
L_CallBuiltin1:
L_CallBuiltin2:
L_CallBuiltin3:
L_CallBuiltin4:
L_CallBuiltin5:
L_CallBuiltin:
L_CallBuiltinMethod0:
L_CallBuiltinMethod1:
L_CallBuiltinMethod2:
L_CallBuiltinMethod3:
L_CallBuiltinMethod4:
L_CallBuiltinMethod5:
L_CallBuiltinMethod:
{
    const unsigned op = *vm.opPos;
    const bool method = op >= OP_CallBuiltinMethod0;
    const unsigned first = method ? OP_CallBuiltinMethod0 : OP_CallBuiltin0;
    unsigned n = op - first;
    static_assert(OP_CallBuiltin - OP_CallBuiltin0 == OP_CallBuiltinMethod - OP_CallBuiltinMethod0, "one shape");
    if (n == OP_CallBuiltin - OP_CallBuiltin0)
        n = *pc++;
    const unsigned index = Scr_Fetch16(pc);
    pc += 2;
    if (method)
        VM_CALL(Scr_VmCallBuiltinMethod(inst, index, n));
    else
        VM_CALL(Scr_VmCallBuiltin(inst, index, n));
    VM_NEXT();
}
L_Wait:
    VM_SYNC();
    Scr_VmWait(inst);
    goto L_Suspended;
L_WaitTillFrameEnd:
    VM_SYNC();
    Scr_VmWaitTillFrameEnd(inst);
    goto L_Suspended;
L_WaittillMatch:
    VM_SYNC();
    Scr_VmWaittill(inst, true);
    goto L_Suspended;
L_Waittill:
    VM_SYNC();
    Scr_VmWaittill(inst, false);
L_Suspended:
    if (Scr_VmThreadExit(inst))
        return vm.localId;
    VM_RELOAD();
    VM_NEXT();
L_PushArgMarker:
L_PushNotifyArgMarker:
    VM_PUSH(0, SCR_TYPE_PRECODEPOS);
    // The first argument's push follows at once.
    VM_PUSH_CHAIN();
    VM_NEXT();
L_CallScriptNoArgs:
    VM_PUSH(0, SCR_TYPE_PRECODEPOS);
    // and on into OP_CallScript
L_CallScript:
{
    const uint8_t *target = reinterpret_cast<const uint8_t *>((uintptr_t)Scr_Fetch32(pc));
    pc += 4;
    // Both errors are rare: their steps lie apart from the call's.
    if (__builtin_expect(!target, 0))
        VM_ERROR("call to a function that was never linked");
    if (__builtin_expect(vm.frameCount >= SCR_VM_MAX_CALL_FRAMES, 0))
        VM_CALL(Scr_VmCheckCallDepth(inst));
    const unsigned self = Scr_VmRunningSelf(inst);
    // The call leaves top as it is and goes to the target: the registers
    // are written back for its rare error, but not read back, which keeps
    // a store and a load off the next dispatch's path.
    VM_SYNC_HELD();
    const unsigned child = Scr_VmCallDeferred(inst, target, self);
    pc = target;
    // A function with parameters begins by taking the first: on into it
    // without a dispatch, held for the new local object.
    if (*pc == OP_CreateLocalFromParam)
    {
        vm.opPos = pc;
        VM_COUNT_OP();
        if (Scr_HoldFirstParam(vm, child, Scr_Fetch16(pc + 1), top))
        {
            pc += 3;
            goto L_ParamTaken;
        }
        ++pc;
        goto L_CreateLocalFromParam;
    }
    VM_NEXT();
}
L_CallScriptPointer:
{
    if (top->type != SCR_TYPE_FUNCTION)
    {
        char message[128];
        VM_SYNC();
        snprintf(message, sizeof(message), "%s is not a function pointer", Scr_StackTypeName(inst, top));
        VM_ERROR(message);
    }
    if (vm.frameCount >= SCR_VM_MAX_CALL_FRAMES)
        VM_CALL(Scr_VmCheckCallDepth(inst));
    const uint8_t *target = reinterpret_cast<const uint8_t *>((uintptr_t)top->value);
    --top;
    unsigned self = Scr_VmRunningSelf(inst);
    Scr_AddRefToObject(inst, self);
    VM_CALL(Scr_VmCallFunction(inst, target, self));
    VM_NEXT();
}
L_CallScriptMethod:
L_CallScriptMethodPointer:
{
    const unsigned op = *vm.opPos;
    const uint8_t *target;
    ScrStackValue *object = top;
    if (op == OP_CallScriptMethod)
    {
        target = reinterpret_cast<const uint8_t *>((uintptr_t)Scr_Fetch32(pc));
        pc += 4;
        if (!target)
            VM_ERROR("call to a function that was never linked");
    }
    else
    {
        if (top->type != SCR_TYPE_FUNCTION)
        {
            char message[128];
            VM_SYNC();
            snprintf(message, sizeof(message), "%s is not a function pointer", Scr_StackTypeName(inst, top));
            pub.errorIndex = 1;
            VM_ERROR(message);
        }
        target = reinterpret_cast<const uint8_t *>((uintptr_t)top->value);
        object = top - 1;
    }
    if (object->type != SCR_TYPE_OBJECT)
    {
        char message[128];
        VM_SYNC();
        snprintf(message, sizeof(message), "%s is not an object", Scr_StackTypeName(inst, object));
        pub.errorIndex = op == OP_CallScriptMethod ? 1 : 2;
        VM_ERROR(message);
    }
    if (vm.frameCount >= SCR_VM_MAX_CALL_FRAMES)
        VM_CALL(Scr_VmCheckCallDepth(inst));
    const unsigned self = object->value;
    top = object - 1;
    VM_CALL(Scr_VmCallFunction(inst, target, self));
    VM_NEXT();
}
L_CallScriptThread:
L_CallScriptThreadPointer:
L_CallScriptMethodThread:
L_CallScriptMethodThreadPointer:
{
    const unsigned op = *vm.opPos;
    const bool method = op == OP_CallScriptMethodThread || op == OP_CallScriptMethodThreadPointer;
    const bool pointer = op == OP_CallScriptThreadPointer || op == OP_CallScriptMethodThreadPointer;
    const uint8_t *target = nullptr;
    if (!pointer)
    {
        target = reinterpret_cast<const uint8_t *>((uintptr_t)Scr_Fetch32(pc));
        pc += 4;
    }
    const unsigned count = Scr_Fetch32(pc);
    pc += 4;
    if (!pointer && !target)
        VM_ERROR("call to a function that was never linked");
    if (vm.frameCount >= SCR_VM_MAX_CALL_FRAMES)
        VM_CALL(Scr_VmCheckCallDepth(inst));
    char message[128];
    if (pointer)
    {
        if (top->type != SCR_TYPE_FUNCTION)
        {
            VM_SYNC();
            snprintf(message, sizeof(message), "%s is not a function pointer", Scr_StackTypeName(inst, top));
            VM_POP_RELEASE();
            if (method)
                VM_POP_RELEASE();
            VM_ERROR(message);
        }
        target = reinterpret_cast<const uint8_t *>((uintptr_t)top->value);
        --top;
    }
    unsigned self;
    if (method)
    {
        if (top->type != SCR_TYPE_OBJECT)
        {
            VM_SYNC();
            snprintf(message, sizeof(message), "%s is not an object", Scr_StackTypeName(inst, top));
            VM_POP_RELEASE();
            pub.errorIndex = 2;
            VM_ERROR(message);
        }
        self = top->value;
        --top;
    }
    else
    {
        self = Scr_VmRunningSelf(inst);
        Scr_AddRefToObject(inst, self);
    }
    VM_CALL(Scr_VmCallThread(inst, target, self, count));
    VM_NEXT();
}
L_Pop:
    VM_POP_RELEASE();
    VM_NEXT();
L_SelectTopObject:
    // The scratch variable holds the object while its field is read. A
    // field object is stored in line; the rest raise, with the registers
    // written back.
    if (top->type == SCR_TYPE_OBJECT &&
        Scr_GetObjectType(inst, top->value) - SCR_TYPE_THREAD <= (unsigned)(SCR_TYPE_ENTITY - SCR_TYPE_THREAD))
        Scr_SetVariableValue(inst, *top, pub.tempVariable);
    else
        VM_CALL_QUICK(Scr_SetFieldObject(inst, *top, pub.tempVariable));
    r.object = top->value;
    --top;
    VM_NEXT();
L_SelectLocalObject:
{
    ScrStackValue v = Scr_GetEntryValue(inst, VM_LOCAL_ENTRY(*pc));
    ++pc;
    VM_CALL(r.object = Scr_CastFieldObject(inst, &v));
    Scr_ReleaseStackSlot(inst, &v);
    VM_NEXT();
}
L_CastBool:
    VM_CALL(Scr_CastBool(inst, top));
    VM_NEXT();
L_Not:
    VM_CALL(Scr_CastBool(inst, top));
    top->value = !top->value;
    VM_NEXT();
L_Complement:
    VM_CALL(Scr_BitwiseNot(inst, top));
    VM_NEXT();
// The truth of the value on top: an int is read as it stands, anything
// else goes through the cast (which leaves an int 0 or 1, or raises).
#define VM_TOP_TRUTH() \
    do \
    { \
        if (top->type != SCR_TYPE_INT) \
            VM_CALL(Scr_CastBool(inst, top)); \
    } while (0)
L_JumpIfFalse:
{
    VM_TOP_TRUTH();
    const bool value = top->value != 0;
    const unsigned offset = Scr_Fetch16(pc);
    pc += 2;
    --top;
    if (!value)
        pc += offset;
    VM_NEXT();
}
L_JumpIfTrue:
{
    VM_TOP_TRUTH();
    const bool value = top->value != 0;
    const unsigned offset = Scr_Fetch16(pc);
    pc += 2;
    --top;
    if (value)
        pc += offset;
    VM_NEXT();
}
L_JumpIfFalseKeep:
L_JumpIfTrueKeep:
{
    VM_TOP_TRUTH();
    const bool value = top->value != 0;
    const unsigned offset = Scr_Fetch16(pc);
    pc += 2;
    if (value == (*vm.opPos == OP_JumpIfTrueKeep))
    {
        // The kept value is the cast left operand: 0 for a false one under
        // &&, 1 for a true one under ||.
        top->value = value;
        pc += offset;
    }
    else
        --top;
    VM_NEXT();
}
#undef VM_TOP_TRUTH
L_Jump:
    pc += 4 + (int32_t)Scr_Fetch32(pc);
    VM_NEXT();
L_JumpBack:
{
    const unsigned offset = Scr_Fetch16(pc);
    pc += 2;
    // The guard reads the clock at the first jump back after anything ran
    // out of line (a built-in, a call, a wait), and otherwise at every
    // kLoopGuardStride-th: a loop of inline opcodes takes microseconds for
    // that many turns, far inside the guard's time. Its own test comes
    // first, so that a loop within its time makes no call beyond the
    // clock's.
    if (--guardCountdown <= 0 &&
        (guardCountdown = kLoopGuardStride, Scr_LoopClockMs() - vm.localStack[0] >= SCR_VM_LOOP_GUARD_MS))
        goto L_LoopGuardDue;
    pc -= offset;
    goto L_LoopTarget;
}
L_LoopGuardDue:
    // pc is past the jump back's operand.
    VM_SYNC();
    if (Scr_VmCheckLoopGuard(inst))
    {
        // The guard killed the thread.
        if (Scr_VmThreadExit(inst))
            return vm.localId;
        VM_RELOAD();
        VM_NEXT();
    }
    VM_RELOAD();
    pc -= Scr_Fetch16(pc - 2);
L_LoopTarget:
{
    // A loop read into register steps runs them while its locals hold ints.
    if (pc != loopTest.site)
    {
        Scr_ReadLoopTest(pc, loopTest);
        loopTest.block = Scr_FindLoopBlock(pc, blockCache[level], loopTest.blocksKept,
                                           Scr_RunLoopBlock<kInst>(nullptr, 0, 0).handlers);
    }
    if (loopTest.block)
    {
        const ScrLoopBlockRun run = Scr_RunLoopBlock<kInst>(loopTest.block, level, guardCountdown);
        if (run.pc)
        {
            pc = run.pc;
            guardCountdown = run.guardCountdown;
            if (run.guardDue)
                goto L_LoopGuardDue;
            VM_NEXT();
        }
    }
    // The loop's test at the target taken at once (ScrLoopTest): the four
    // opcodes of the plain path, with the slots above top left unused.
    if (loopTest.shift != 0xFF)
    {
        const ScrVariable *a = VM_LOCAL_ENTRY(loopTest.left);
        const ScrVariable *b = loopTest.rightIsLocal ? VM_LOCAL_ENTRY(loopTest.right) : nullptr;
        if (Scr_EntryType(a) == SCR_TYPE_INT && (!b || Scr_EntryType(b) == SCR_TYPE_INT))
        {
            VM_COUNT_OP();
            VM_COUNT_OP();
            VM_COUNT_OP();
            VM_COUNT_OP();
            if (!Scr_IntCompare(loopTest.shift, a->u.value, b ? b->u.value : loopTest.right))
            {
                pc = loopTest.exit;
                VM_NEXT();
            }
            pc = loopTest.body;
            VM_PUSH_CHAIN();
        }
    }
    VM_NEXT();
}
L_Increment:
L_Decrement:
{
    const uint32_t delta = *vm.opPos == OP_Increment ? 1 : (uint32_t)-1;
    if (r.target)
    {
        // An int variable counts in place; the store back that follows is
        // skipped as below.
        ScrVariable *v = Scr_ChildEntry(inst, r.target);
        if (Scr_EntryType(v) == SCR_TYPE_INT)
        {
            v->u.value += delta;
            ++pc;
            VM_NEXT();
        }
    }
    ScrStackValue v;
    VM_CALL(v = Scr_EvalFieldVariable(inst, r.target));
    *++top = v;
    if (top->type != SCR_TYPE_INT)
    {
        char message[128];
        VM_SYNC();
        snprintf(message, sizeof(message),
                 *vm.opPos == OP_Increment ? "++ must be applied to an int (applied to %s)"
                                        : "-- must be applied to an int (applied to %s)",
                 Scr_StackTypeName(inst, top));
        VM_ERROR(message);
    }
    top->value += delta;
    ++pc;
    if (r.target)
        Scr_SetVariableValue(inst, *top, r.target);
    else
        VM_CALL(Scr_SetEntityFieldValue(inst, *top));
    --top;
    VM_NEXT();
}
L_BitOr:
    VM_BINARY(OP_BitOr);
L_BitXor:
    VM_BINARY(OP_BitXor);
L_BitAnd:
    VM_BINARY(OP_BitAnd);
L_Equal:
    VM_COMPARE(OP_Equal, a == b);
L_NotEqual:
    VM_COMPARE(OP_NotEqual, a != b);
L_Less:
    VM_COMPARE(OP_Less, a < b);
L_Greater:
    VM_COMPARE(OP_Greater, a > b);
L_LessEqual:
    VM_COMPARE(OP_LessEqual, !(a > b));
L_GreaterEqual:
    VM_COMPARE(OP_GreaterEqual, !(a < b));
L_ShiftLeft:
    VM_BINARY(OP_ShiftLeft);
L_ShiftRight:
    VM_BINARY(OP_ShiftRight);
L_Add:
    VM_BINARY(OP_Add);
L_Subtract:
    VM_BINARY(OP_Subtract);
L_Multiply:
    VM_BINARY(OP_Multiply);
L_Divide:
    VM_BINARY(OP_Divide);
L_Modulo:
    VM_BINARY(OP_Modulo);
L_Size:
    VM_CALL(Scr_Size(inst, top));
    VM_NEXT();
L_Notify:
    VM_SYNC();
    // Arguments pushed past the value stack end the thread.
    if (Scr_VmNotify(inst) && Scr_VmThreadExit(inst))
        return vm.localId;
    VM_RELOAD();
    VM_NEXT();
L_Endon:
    VM_CALL(Scr_VmEndon(inst));
    VM_NEXT();
L_Switch:
    VM_CALL(Scr_Switch(inst, vm));
    VM_NEXT();
L_EndSwitch:
    pc += 2 + 8 * (unsigned)Scr_Fetch16(pc);
    VM_NEXT();
L_MakeVector:
    VM_CALL(Scr_BuildVector(inst, top - 2));
    top -= 2;
    VM_NEXT();
L_Nop:
    VM_NEXT();
L_Halt:
    VM_SYNC();
    return 0;
L_PushEntityObject:
{
    const unsigned classNum = Scr_Fetch32(pc);
    const int entnum = (int32_t)Scr_Fetch32(pc + 4);
    pc += 8;
    unsigned object = 0;
    if (classNum < SCR_CLASS_COUNT && pub.classes[classNum].entArrayId && entnum >= VAR_INT_KEY_MIN &&
        entnum <= VAR_INT_KEY_MAX)
    {
        unsigned record = Scr_FindArrayVariable(pub.classes[classNum].entArrayId, entnum, inst);
        if (record && Scr_EntryType(Scr_ChildEntry(inst, record)) == SCR_TYPE_OBJECT)
            object = Scr_ChildEntry(inst, record)->u.value;
    }
    if (!object)
    {
        VM_PUSH(0, SCR_TYPE_UNDEFINED);
        VM_ERROR("unknown object");
    }
    Scr_AddRefToObject(inst, object);
    VM_PUSH(object, SCR_TYPE_OBJECT);
    VM_NEXT();
}
L_PushObject:
{
    const unsigned object = Scr_Fetch16(pc);
    pc += 2;
    // The id may be a local object's that is not made yet.
    Scr_MakeDeferredLocals(inst);
    if (!object || object > VARIABLELIST_OBJECT_COUNT ||
        Scr_EntryStat(Scr_ObjectEntry(inst, object)) == VAR_STAT_FREE)
    {
        VM_PUSH(0, SCR_TYPE_UNDEFINED);
        VM_ERROR("unknown object");
    }
    Scr_AddRefToObject(inst, object);
    VM_PUSH(object, SCR_TYPE_OBJECT);
    VM_NEXT();
}
L_PushLocalByName:
{
    VM_PLACE_HELD_QUICK();
    const unsigned record = Scr_FindVariable(vm.localId, Scr_Fetch16(pc), inst);
    pc += 2;
    if (record)
    {
        *++top = Scr_GetVariableValue(inst, record);
    }
    else
        VM_PUSH(0, SCR_TYPE_UNDEFINED);
    VM_NEXT();
}
L_TargetLocalByName:
{
    VM_PLACE_HELD_QUICK();
    const unsigned record = Scr_FindVariable(vm.localId, Scr_Fetch16(pc), inst);
    pc += 2;
    if (!record)
        VM_ERROR("cannot create a new local variable in the debugger");
    r.target = record;
    r.object = 0;
    VM_NEXT();
}
L_ProfBegin:
L_ProfEnd:
    ++pc;
    VM_NEXT();
L_Skip:
    // Not an opcode: skipped.
    VM_NEXT();
}
#undef VM_SYNC
#undef VM_SYNC_HELD
#undef VM_PLACE_HELD
#undef VM_RELOAD
#undef VM_CALL
#undef VM_CALL_QUICK
#undef VM_PLACE_HELD_QUICK
#undef VM_ERROR
#undef VM_COUNT_OP
#undef VM_COUNT_OPS
#undef VM_NEXT
#undef VM_PUSH
#undef VM_POP_RELEASE
#undef VM_LOCAL
#undef VM_LOCAL_ENTRY
#undef VM_BINARY
#undef VM_STORE_WORKED
#undef VM_PUSH_CHAIN
#undef VM_ADD_READ
#undef VM_COMPARE
#undef VM_TAKE_JUMP_IF_FALSE
} // namespace

unsigned Scr_RunInterpreter(int inst)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    const int level = ++pub.nesting;
    if (level >= SCR_VM_MAX_NESTING)
        Sys_Error("script interpreter nested too deeply");
    jmp_buf *const outerJump = scr_errorJump[inst];
    // A nested activation (a built-in that runs a thread) gives the
    // caller's opcode position back, so that an error the built-in raises
    // afterwards is recovered as that opcode's.
    const uint8_t *const outerOpPos = vm.opPos;
    vm.regs[level] = ScrRegisters();
    scr_errorJump[inst] = &vm.jumps[level];
    // A runtime error comes back here and the loop goes on after the
    // faulting opcode.
    if (setjmp(vm.jumps[level]))
        Scr_RecoverFromError(inst, level);
    static_assert(SCRIPTINSTANCE_COUNT == 2, "one loop per instance");
    const unsigned result = inst == SCRIPTINSTANCE_CLIENT ? Scr_ExecuteLoop<SCRIPTINSTANCE_CLIENT>(level)
                                                          : Scr_ExecuteLoop<SCRIPTINSTANCE_SERVER>(level);
    scr_errorJump[inst] = outerJump;
    vm.opPos = outerOpPos;
    --pub.nesting;
    return result;
}
