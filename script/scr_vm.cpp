// The script interpreter: one dispatch loop per activation that runs the
// entered thread, and the threads it starts inline, until that thread waits
// or ends. A runtime error long-jumps back into the loop, is reported, and
// the faulting opcode completes neutrally so that the thread goes on.
#include "script/scr_vm_local.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/core.h"

ScrVm scr_vm[SCRIPTINSTANCE_COUNT];
#ifdef SCR_VM_COUNT_OPS
unsigned long long scr_vmOpCount;
#endif
const uint8_t scr_removedThreadPos[1] = {OP_End};

namespace
{
inline uint8_t Scr_ReadU8(ScrVm &vm)
{
    return *vm.pc++;
}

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

inline void Scr_PushValue(ScrVm &vm, ScrStackValue v)
{
    *++vm.top = v;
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

template <unsigned op> inline __attribute__((always_inline)) void Scr_BinaryOperator(int inst, ScrVm &vm)
{
    // The right slot goes only once the operation is through: an error's
    // recovery drops it itself.
    if (!Scr_FastBinaryOperator<op>(vm.top - 1, vm.top))
        Scr_EvalBinaryOperator(inst, (int)op, vm.top - 1, vm.top);
    --vm.top;
}

// The truth of the value on top: an int is read as it stands, anything
// else goes through the cast (which leaves an int 0 or 1, or raises).
inline bool Scr_TopTruth(int inst, ScrVm &vm)
{
    if (vm.top->type != SCR_TYPE_INT)
        Scr_CastBool(inst, vm.top);
    return vm.top->value != 0;
}

inline unsigned Scr_LocalRecord(const ScrVm &vm, unsigned k)
{
    return vm.localTop[-(int)k];
}

inline unsigned Scr_SelfOf(int inst, unsigned localId)
{
    return Scr_ObjectEntry(inst, localId)->u.o.kindData;
}

void Scr_CreateLocal(int inst, ScrVm &vm, unsigned name)
{
    ++vm.localCount;
    unsigned id = Scr_NewChildVariable(name, inst, vm.localId, Scr_ChildBucket(vm.localId, name));
    *++vm.localTop = Scr_ChildEntry(inst, id)->index;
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
    Scr_ForgetSpareStack(inst);
    scr_errorJump[inst] = nullptr;
    scr_varPub[inst].nesting = -1;
}

namespace
{
// The dispatch loop of one activation, made once per instance so that the
// instance's state sits at fixed addresses, and kept apart from the
// activation's setjmp so that its working values may live in registers.
// Returns when the entered thread waits or ends.
template <int kInst> unsigned Scr_ExecuteLoop(int level)
{
    const int inst = kInst;
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    for (;;)
    {
        ScrRegisters &r = vm.regs[level];
        vm.opPos = vm.pc;
        const unsigned op = *vm.pc++;
#ifdef SCR_VM_COUNT_OPS
        ++scr_vmOpCount;
#endif
        switch (op)
        {
        case OP_End:
        case OP_Return:
            if (!Scr_VmReturn(inst, op == OP_Return))
                break;
            if (Scr_VmThreadExit(inst))
            {
                return vm.localId;
            }
            break;
        case OP_PushUndefined:
            Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
            break;
        case OP_PushZero:
            Scr_Push(vm, 0, SCR_TYPE_INT);
            break;
        case OP_PushByte:
            Scr_Push(vm, Scr_ReadU8(vm), SCR_TYPE_INT);
            break;
        case OP_PushNegByte:
            Scr_Push(vm, (uint32_t)-(int32_t)Scr_ReadU8(vm), SCR_TYPE_INT);
            break;
        case OP_PushShort:
            Scr_Push(vm, Scr_ReadU16(vm), SCR_TYPE_INT);
            break;
        case OP_PushNegShort:
            Scr_Push(vm, (uint32_t)-(int32_t)Scr_ReadU16(vm), SCR_TYPE_INT);
            break;
        case OP_PushInt:
            Scr_Push(vm, Scr_ReadU32(vm), SCR_TYPE_INT);
            break;
        case OP_PushFloat:
            Scr_Push(vm, Scr_ReadU32(vm), SCR_TYPE_FLOAT);
            break;
        case OP_PushString:
        case OP_PushLocString:
        {
            ScrStringId id = Scr_ReadU16(vm);
            Scr_AddRefToStringId(id, inst);
            Scr_Push(vm, id, op == OP_PushString ? SCR_TYPE_STRING : SCR_TYPE_ISTRING);
            break;
        }
        case OP_PushVector:
            // In place: the opcode byte before the floats marks it uncounted.
            Scr_Push(vm, (uint32_t)(uintptr_t)vm.pc, SCR_TYPE_VECTOR);
            vm.pc += 12;
            break;
        case OP_SelectLevel:
            r.object = pub.levelId;
            break;
        case OP_SelectAnim:
            r.object = pub.animId;
            break;
        case OP_PushSelf:
        {
            unsigned self = Scr_SelfOf(inst, vm.localId);
            Scr_AddRefToObject(inst, self);
            Scr_Push(vm, self, SCR_TYPE_OBJECT);
            break;
        }
        case OP_PushLevel:
        case OP_PushAnim:
        {
            unsigned object = op == OP_PushLevel ? pub.levelId : pub.animId;
            Scr_AddRefToObject(inst, object);
            Scr_Push(vm, object, SCR_TYPE_OBJECT);
            break;
        }
        case OP_PushGame:
            if (pub.gameId)
                Scr_PushValue(vm, Scr_GetVariableValue(inst, pub.gameId));
            else
                Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
            break;
        case OP_PushAnimation:
            Scr_Push(vm, Scr_ReadU32(vm), SCR_TYPE_ANIMATION);
            break;
        case OP_TargetGame:
            if (!pub.gameId)
                pub.gameId = (uint16_t)Scr_AllocChildVariable(inst);
            r.target = pub.gameId;
            r.object = 0;
            break;
        case OP_PushFunction:
            Scr_Push(vm, Scr_ReadU32(vm), SCR_TYPE_FUNCTION);
            break;
        case OP_CreateLocal:
            Scr_CreateLocal(inst, vm, Scr_ReadU16(vm));
            break;
        case OP_RemoveLocals:
        {
            unsigned n = Scr_ReadU8(vm);
            vm.localCount -= n;
            vm.localTop -= n;
            for (unsigned i = 0; i < n; ++i)
                Scr_RemoveFirstChild(inst, vm.localId);
            break;
        }
        case OP_PushLocal0:
        case OP_PushLocal0 + 1:
        case OP_PushLocal0 + 2:
        case OP_PushLocal0 + 3:
        case OP_PushLocal0 + 4:
        case OP_PushLocal5:
            Scr_PushValue(vm, Scr_GetVariableValue(inst, Scr_LocalRecord(vm, op - OP_PushLocal0)));
            break;
        case OP_PushLocal:
            Scr_PushValue(vm, Scr_GetVariableValue(inst, Scr_LocalRecord(vm, Scr_ReadU8(vm))));
            break;
        case OP_PushLocalIndexed:
            Scr_PushValue(vm, Scr_GetVariableValue(inst, Scr_LocalRecord(vm, Scr_ReadU8(vm))));
            Scr_EvalArray(inst, vm.top - 1, vm.top);
            --vm.top;
            break;
        case OP_Index:
            Scr_EvalArray(inst, vm.top - 1, vm.top);
            --vm.top;
            break;
        case OP_TargetLocal0Element:
            r.target = Scr_LocalRecord(vm, 0);
            Scr_TargetElement(inst, vm, r);
            break;
        case OP_TargetLocalElement:
            r.target = Scr_LocalRecord(vm, Scr_ReadU8(vm));
            Scr_TargetElement(inst, vm, r);
            break;
        case OP_TargetElement:
            Scr_TargetElement(inst, vm, r);
            break;
        case OP_ClearElement:
            Scr_ClearArrayElement(inst, vm.top, r.target);
            --vm.top;
            break;
        case OP_PushEmptyArray:
            Scr_Push(vm, Scr_AllocArray(inst), SCR_TYPE_OBJECT);
            break;
        case OP_SelectSelf:
            r.object = Scr_SelectSelfObject(inst);
            break;
        case OP_PushLevelField:
        case OP_PushAnimField:
        {
            unsigned name = Scr_ReadU16(vm);
            unsigned record = Scr_FindVariable(op == OP_PushLevelField ? pub.levelId : pub.animId, name, inst);
            if (record)
                Scr_PushValue(vm, Scr_GetVariableValue(inst, record));
            else
                Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
            break;
        }
        case OP_PushSelfField:
        {
            unsigned name = Scr_ReadU16(vm);
            unsigned self = Scr_SelectSelfObject(inst);
            Scr_PushValue(vm, Scr_EvalFieldValue(inst, self, name));
            break;
        }
        case OP_PushField:
        {
            unsigned name = Scr_ReadU16(vm);
            Scr_PushValue(vm, Scr_EvalFieldValue(inst, r.object, name));
            break;
        }
        case OP_TargetLevelField:
        case OP_TargetAnimField:
        case OP_TargetSelfField:
        case OP_TargetField:
        {
            unsigned name = Scr_ReadU16(vm);
            if (op == OP_TargetLevelField)
                r.object = pub.levelId;
            else if (op == OP_TargetAnimField)
                r.object = pub.animId;
            else if (op == OP_TargetSelfField)
                r.object = Scr_SelectSelfObject(inst);
            r.target = Scr_GetObjectFieldVariable(inst, r.object, name);
            break;
        }
        case OP_ClearField:
            Scr_ClearFieldVariable(inst, r.object, Scr_ReadU16(vm));
            break;
        case OP_CreateLocalFromParam:
            Scr_CreateLocal(inst, vm, Scr_ReadU16(vm));
            if (vm.top->type != SCR_TYPE_PRECODEPOS)
            {
                Scr_SetVariableValue(inst, *vm.top, Scr_LocalRecord(vm, 0));
                --vm.top;
            }
            break;
        case OP_SetLocal0FromParam:
        case OP_SetLocalFromParam:
        {
            unsigned k = op == OP_SetLocalFromParam ? Scr_ReadU8(vm) : 0;
            if (vm.top->type != SCR_TYPE_PRECODEPOS)
            {
                Scr_SetVariableValue(inst, *vm.top, Scr_LocalRecord(vm, k));
                --vm.top;
            }
            break;
        }
        case OP_SetLocalFromNotifyArg:
        {
            unsigned record = Scr_LocalRecord(vm, Scr_ReadU8(vm));
            if (vm.top->type == SCR_TYPE_CODEPOS)
            {
                Scr_SetVariableValue(inst, ScrStackValue{0, SCR_TYPE_UNDEFINED}, record);
            }
            else
            {
                Scr_SetVariableValue(inst, *vm.top, record);
                --vm.top;
            }
            break;
        }
        case OP_DropNotifyArgs:
            while (vm.top->type != SCR_TYPE_CODEPOS)
                Scr_PopRelease(inst, vm);
            break;
        case OP_CheckParamsUsed:
            if (vm.top->type != SCR_TYPE_PRECODEPOS)
                Scr_Error(inst, "function called with too many parameters", false);
            vm.top->type = SCR_TYPE_CODEPOS;
            break;
        case OP_TargetLocal0:
            r.target = Scr_LocalRecord(vm, 0);
            r.object = 0;
            break;
        case OP_TargetLocal:
            r.target = Scr_LocalRecord(vm, Scr_ReadU8(vm));
            r.object = 0;
            break;
        case OP_SetLevelField:
        case OP_SetAnimField:
        {
            unsigned name = Scr_ReadU16(vm);
            unsigned object = op == OP_SetLevelField ? pub.levelId : pub.animId;
            Scr_SetVariableValue(inst, *vm.top, Scr_GetVariable(inst, object, name));
            --vm.top;
            break;
        }
        case OP_SetSelfField:
        {
            unsigned name = Scr_ReadU16(vm);
            r.object = Scr_SelectSelfObject(inst);
            r.target = Scr_GetObjectFieldVariable(inst, r.object, name);
            vm.argCount = 1;
            Scr_SetTargetValue(inst, r.target, *vm.top, true, r.object);
            vm.argCount = 0;
            --vm.top;
            break;
        }
        case OP_SetTarget:
            vm.argCount = 1;
            Scr_SetTargetValue(inst, r.target, *vm.top, r.object != 0, r.object);
            vm.argCount = 0;
            --vm.top;
            break;
        case OP_SetLocal0:
            Scr_SetVariableValue(inst, *vm.top, Scr_LocalRecord(vm, 0));
            --vm.top;
            break;
        case OP_SetLocal:
            Scr_SetVariableValue(inst, *vm.top, Scr_LocalRecord(vm, Scr_ReadU8(vm)));
            --vm.top;
            break;
        case OP_CallBuiltin0:
        case OP_CallBuiltin0 + 1:
        case OP_CallBuiltin0 + 2:
        case OP_CallBuiltin0 + 3:
        case OP_CallBuiltin0 + 4:
        case OP_CallBuiltin5:
            Scr_VmCallBuiltin(inst, Scr_ReadU16(vm), op - OP_CallBuiltin0);
            break;
        case OP_CallBuiltin:
        {
            unsigned n = Scr_ReadU8(vm);
            Scr_VmCallBuiltin(inst, Scr_ReadU16(vm), n);
            break;
        }
        case OP_CallBuiltinMethod0:
        case OP_CallBuiltinMethod0 + 1:
        case OP_CallBuiltinMethod0 + 2:
        case OP_CallBuiltinMethod0 + 3:
        case OP_CallBuiltinMethod0 + 4:
        case OP_CallBuiltinMethod5:
            Scr_VmCallBuiltinMethod(inst, Scr_ReadU16(vm), op - OP_CallBuiltinMethod0);
            break;
        case OP_CallBuiltinMethod:
        {
            unsigned n = Scr_ReadU8(vm);
            Scr_VmCallBuiltinMethod(inst, Scr_ReadU16(vm), n);
            break;
        }
        case OP_Wait:
        case OP_WaitTillFrameEnd:
        case OP_WaittillMatch:
        case OP_Waittill:
            if (op == OP_Wait)
                Scr_VmWait(inst);
            else if (op == OP_WaitTillFrameEnd)
                Scr_VmWaitTillFrameEnd(inst);
            else
                Scr_VmWaittill(inst, op == OP_WaittillMatch);
            if (Scr_VmThreadExit(inst))
            {
                return vm.localId;
            }
            break;
        case OP_PushArgMarker:
        case OP_PushNotifyArgMarker:
            Scr_Push(vm, 0, SCR_TYPE_PRECODEPOS);
            break;
        case OP_CallScriptNoArgs:
            Scr_Push(vm, 0, SCR_TYPE_PRECODEPOS);
            [[fallthrough]];
        case OP_CallScript:
        {
            const uint8_t *target = Scr_ReadCodePos(vm);
            if (!target)
                Scr_Error(inst, "call to a function that was never linked", false);
            Scr_VmCheckCallDepth(inst);
            unsigned self = Scr_SelfOf(inst, vm.localId);
            Scr_AddRefToObject(inst, self);
            Scr_VmCallFunction(inst, target, self);
            break;
        }
        case OP_CallScriptPointer:
        {
            if (vm.top->type != SCR_TYPE_FUNCTION)
            {
                char message[128];
                snprintf(message, sizeof(message), "%s is not a function pointer", Scr_StackTypeName(inst, vm.top));
                Scr_Error(inst, message, false);
            }
            Scr_VmCheckCallDepth(inst);
            const uint8_t *target = reinterpret_cast<const uint8_t *>((uintptr_t)vm.top->value);
            --vm.top;
            unsigned self = Scr_SelfOf(inst, vm.localId);
            Scr_AddRefToObject(inst, self);
            Scr_VmCallFunction(inst, target, self);
            break;
        }
        case OP_CallScriptMethod:
        case OP_CallScriptMethodPointer:
        {
            const uint8_t *target;
            ScrStackValue *object = vm.top;
            if (op == OP_CallScriptMethod)
            {
                target = Scr_ReadCodePos(vm);
                if (!target)
                    Scr_Error(inst, "call to a function that was never linked", false);
            }
            else
            {
                if (vm.top->type != SCR_TYPE_FUNCTION)
                {
                    char message[128];
                    snprintf(message, sizeof(message), "%s is not a function pointer",
                             Scr_StackTypeName(inst, vm.top));
                    pub.errorIndex = 1;
                    Scr_Error(inst, message, false);
                }
                target = reinterpret_cast<const uint8_t *>((uintptr_t)vm.top->value);
                object = vm.top - 1;
            }
            if (object->type != SCR_TYPE_OBJECT)
            {
                char message[128];
                snprintf(message, sizeof(message), "%s is not an object", Scr_StackTypeName(inst, object));
                pub.errorIndex = op == OP_CallScriptMethod ? 1 : 2;
                Scr_Error(inst, message, false);
            }
            Scr_VmCheckCallDepth(inst);
            unsigned self = object->value;
            vm.top = object - 1;
            Scr_VmCallFunction(inst, target, self);
            break;
        }
        case OP_CallScriptThread:
        case OP_CallScriptThreadPointer:
        case OP_CallScriptMethodThread:
        case OP_CallScriptMethodThreadPointer:
        {
            const bool method = op == OP_CallScriptMethodThread || op == OP_CallScriptMethodThreadPointer;
            const bool pointer = op == OP_CallScriptThreadPointer || op == OP_CallScriptMethodThreadPointer;
            const uint8_t *target = pointer ? nullptr : Scr_ReadCodePos(vm);
            unsigned count = Scr_ReadU32(vm);
            if (!pointer && !target)
                Scr_Error(inst, "call to a function that was never linked", false);
            Scr_VmCheckCallDepth(inst);
            char message[128];
            if (pointer)
            {
                if (vm.top->type != SCR_TYPE_FUNCTION)
                {
                    snprintf(message, sizeof(message), "%s is not a function pointer",
                             Scr_StackTypeName(inst, vm.top));
                    Scr_PopRelease(inst, vm);
                    if (method)
                        Scr_PopRelease(inst, vm);
                    Scr_Error(inst, message, false);
                }
                target = reinterpret_cast<const uint8_t *>((uintptr_t)vm.top->value);
                --vm.top;
            }
            unsigned self;
            if (method)
            {
                if (vm.top->type != SCR_TYPE_OBJECT)
                {
                    snprintf(message, sizeof(message), "%s is not an object", Scr_StackTypeName(inst, vm.top));
                    Scr_PopRelease(inst, vm);
                    pub.errorIndex = 2;
                    Scr_Error(inst, message, false);
                }
                self = vm.top->value;
                --vm.top;
            }
            else
            {
                self = Scr_SelfOf(inst, vm.localId);
                Scr_AddRefToObject(inst, self);
            }
            Scr_VmCallThread(inst, target, self, count);
            break;
        }
        case OP_Pop:
            Scr_PopRelease(inst, vm);
            break;
        case OP_SelectTopObject:
            Scr_SetFieldObject(inst, *vm.top, pub.tempVariable);
            r.object = vm.top->value;
            --vm.top;
            break;
        case OP_SelectLocalObject:
        {
            ScrStackValue v = Scr_GetVariableValue(inst, Scr_LocalRecord(vm, Scr_ReadU8(vm)));
            r.object = Scr_CastFieldObject(inst, &v);
            Scr_ReleaseStackSlot(inst, &v);
            break;
        }
        case OP_CastBool:
            Scr_CastBool(inst, vm.top);
            break;
        case OP_Not:
            Scr_CastBool(inst, vm.top);
            vm.top->value = !vm.top->value;
            break;
        case OP_Complement:
            Scr_BitwiseNot(inst, vm.top);
            break;
        case OP_JumpIfFalse:
        case OP_JumpIfTrue:
        {
            bool value = Scr_TopTruth(inst, vm);
            unsigned offset = Scr_ReadU16(vm);
            --vm.top;
            if (value == (op == OP_JumpIfTrue))
                vm.pc += offset;
            break;
        }
        case OP_JumpIfFalseKeep:
        case OP_JumpIfTrueKeep:
        {
            bool value = Scr_TopTruth(inst, vm);
            unsigned offset = Scr_ReadU16(vm);
            if (value == (op == OP_JumpIfTrueKeep))
            {
                vm.top->value = 1;
                vm.pc += offset;
            }
            else
                --vm.top;
            break;
        }
        case OP_Jump:
        {
            int32_t offset = (int32_t)Scr_ReadU32(vm);
            vm.pc += offset;
            break;
        }
        case OP_JumpBack:
        {
            unsigned offset = Scr_ReadU16(vm);
            if (Scr_VmCheckLoopGuard(inst))
            {
                // The guard killed the thread.
                if (Scr_VmThreadExit(inst))
                {
                    return vm.localId;
                }
                break;
            }
            vm.pc -= offset;
            break;
        }
        case OP_Increment:
        case OP_Decrement:
        {
            if (r.target)
            {
                // An int variable counts in place; the store back that
                // follows is skipped as below.
                ScrVariable *v = Scr_ChildEntry(inst, r.target);
                if (Scr_EntryType(v) == SCR_TYPE_INT)
                {
                    v->u.value += op == OP_Increment ? 1 : (uint32_t)-1;
                    ++vm.pc;
                    break;
                }
            }
            Scr_PushValue(vm, Scr_EvalFieldVariable(inst, r.target));
            if (vm.top->type != SCR_TYPE_INT)
            {
                char message[128];
                snprintf(message, sizeof(message),
                         op == OP_Increment ? "++ must be applied to an int (applied to %s)"
                                            : "-- must be applied to an int (applied to %s)",
                         Scr_StackTypeName(inst, vm.top));
                Scr_Error(inst, message, false);
            }
            vm.top->value += op == OP_Increment ? 1 : (uint32_t)-1;
            ++vm.pc;
            if (r.target)
                Scr_SetVariableValue(inst, *vm.top, r.target);
            else
                Scr_SetEntityFieldValue(inst, *vm.top);
            --vm.top;
            break;
        }
        case OP_BitOr:
            Scr_BinaryOperator<OP_BitOr>(inst, vm);
            break;
        case OP_BitXor:
            Scr_BinaryOperator<OP_BitXor>(inst, vm);
            break;
        case OP_BitAnd:
            Scr_BinaryOperator<OP_BitAnd>(inst, vm);
            break;
        case OP_Equal:
            Scr_BinaryOperator<OP_Equal>(inst, vm);
            break;
        case OP_NotEqual:
            Scr_BinaryOperator<OP_NotEqual>(inst, vm);
            break;
        case OP_Less:
            Scr_BinaryOperator<OP_Less>(inst, vm);
            break;
        case OP_Greater:
            Scr_BinaryOperator<OP_Greater>(inst, vm);
            break;
        case OP_LessEqual:
            Scr_BinaryOperator<OP_LessEqual>(inst, vm);
            break;
        case OP_GreaterEqual:
            Scr_BinaryOperator<OP_GreaterEqual>(inst, vm);
            break;
        case OP_ShiftLeft:
            Scr_BinaryOperator<OP_ShiftLeft>(inst, vm);
            break;
        case OP_ShiftRight:
            Scr_BinaryOperator<OP_ShiftRight>(inst, vm);
            break;
        case OP_Add:
            Scr_BinaryOperator<OP_Add>(inst, vm);
            break;
        case OP_Subtract:
            Scr_BinaryOperator<OP_Subtract>(inst, vm);
            break;
        case OP_Multiply:
            Scr_BinaryOperator<OP_Multiply>(inst, vm);
            break;
        case OP_Divide:
            Scr_BinaryOperator<OP_Divide>(inst, vm);
            break;
        case OP_Modulo:
            Scr_BinaryOperator<OP_Modulo>(inst, vm);
            break;
        case OP_Size:
            Scr_Size(inst, vm.top);
            break;
        case OP_Notify:
            Scr_VmNotify(inst);
            break;
        case OP_Endon:
            Scr_VmEndon(inst);
            break;
        case OP_Switch:
            Scr_Switch(inst, vm);
            break;
        case OP_EndSwitch:
        {
            unsigned n = Scr_ReadU16(vm);
            vm.pc += 8 * n;
            break;
        }
        case OP_MakeVector:
            Scr_BuildVector(inst, vm.top - 2);
            vm.top -= 2;
            break;
        case OP_Nop:
            break;
        case OP_Halt:
            return 0;
        case OP_PushEntityObject:
        {
            unsigned classNum = Scr_ReadU32(vm);
            int entnum = (int32_t)Scr_ReadU32(vm);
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
                Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
                Scr_Error(inst, "unknown object", false);
            }
            Scr_AddRefToObject(inst, object);
            Scr_Push(vm, object, SCR_TYPE_OBJECT);
            break;
        }
        case OP_PushObject:
        {
            unsigned object = Scr_ReadU16(vm);
            if (!object || object > VARIABLELIST_OBJECT_COUNT ||
                Scr_EntryStat(Scr_ObjectEntry(inst, object)) == VAR_STAT_FREE)
            {
                Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
                Scr_Error(inst, "unknown object", false);
            }
            Scr_AddRefToObject(inst, object);
            Scr_Push(vm, object, SCR_TYPE_OBJECT);
            break;
        }
        case OP_PushLocalByName:
        {
            unsigned record = Scr_FindVariable(vm.localId, Scr_ReadU16(vm), inst);
            if (record)
                Scr_PushValue(vm, Scr_GetVariableValue(inst, record));
            else
                Scr_Push(vm, 0, SCR_TYPE_UNDEFINED);
            break;
        }
        case OP_TargetLocalByName:
        {
            unsigned record = Scr_FindVariable(vm.localId, Scr_ReadU16(vm), inst);
            if (!record)
                Scr_Error(inst, "cannot create a new local variable in the debugger", false);
            r.target = record;
            r.object = 0;
            break;
        }
        case OP_ProfBegin:
        case OP_ProfEnd:
            ++vm.pc;
            break;
        default:
            // Not an opcode: skipped.
            break;
        }
    }
}
} // namespace

unsigned Scr_RunInterpreter(int inst)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    const int level = ++pub.nesting;
    if (level >= SCR_VM_MAX_NESTING)
        Sys_Error("script interpreter nested too deeply");
    jmp_buf *const outerJump = scr_errorJump[inst];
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
    --pub.nesting;
    return result;
}
