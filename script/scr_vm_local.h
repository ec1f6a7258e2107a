// Internals of the script interpreter shared by its files: the opcode
// numbers, the value and local-variable stacks, the call frames, the
// registers of one interpreter activation, and the thread layer's entry
// points. Code outside script/ goes through script/script.h.
#pragma once

#include <setjmp.h>
#include <string.h>

#include "script/scr_local.h"

enum ScrOpcode
{
    OP_End = 0,
    OP_Return = 1,
    OP_PushUndefined = 2,
    OP_PushZero = 3,
    OP_PushByte = 4,
    OP_PushNegByte = 5,
    OP_PushShort = 6,
    OP_PushNegShort = 7,
    OP_PushInt = 8,
    OP_PushFloat = 9,
    OP_PushString = 10,
    OP_PushLocString = 11,
    OP_PushVector = 12,
    OP_SelectLevel = 13,
    OP_SelectAnim = 14,
    OP_PushSelf = 15,
    OP_PushLevel = 16,
    OP_PushGame = 17,
    OP_PushAnim = 18,
    OP_PushAnimation = 19,
    OP_TargetGame = 20,
    OP_PushFunction = 21,
    OP_CreateLocal = 22,
    OP_RemoveLocals = 23,
    OP_PushLocal0 = 24,
    OP_PushLocal5 = 29,
    OP_PushLocal = 30,
    OP_PushLocalIndexed = 31,
    OP_Index = 32,
    OP_TargetLocal0Element = 33,
    OP_TargetLocalElement = 34,
    OP_TargetElement = 35,
    OP_ClearElement = 36,
    OP_PushEmptyArray = 37,
    OP_SelectSelf = 38,
    OP_PushLevelField = 39,
    OP_PushAnimField = 40,
    OP_PushSelfField = 41,
    OP_PushField = 42,
    OP_TargetLevelField = 43,
    OP_TargetAnimField = 44,
    OP_TargetSelfField = 45,
    OP_TargetField = 46,
    OP_ClearField = 47,
    OP_CreateLocalFromParam = 48,
    OP_SetLocal0FromParam = 49,
    OP_SetLocalFromParam = 50,
    OP_SetLocalFromNotifyArg = 51,
    OP_DropNotifyArgs = 52,
    OP_CheckParamsUsed = 53,
    OP_TargetLocal0 = 54,
    OP_TargetLocal = 55,
    OP_SetLevelField = 56,
    OP_SetTarget = 57,
    OP_SetAnimField = 58,
    OP_SetSelfField = 59,
    OP_SetLocal0 = 60,
    OP_SetLocal = 61,
    OP_CallBuiltin0 = 62,
    OP_CallBuiltin5 = 67,
    OP_CallBuiltin = 68,
    OP_CallBuiltinMethod0 = 69,
    OP_CallBuiltinMethod5 = 74,
    OP_CallBuiltinMethod = 75,
    OP_Wait = 76,
    OP_WaitTillFrameEnd = 77,
    OP_PushArgMarker = 78,
    OP_CallScriptNoArgs = 79,
    OP_CallScript = 80,
    OP_CallScriptPointer = 81,
    OP_CallScriptMethod = 82,
    OP_CallScriptMethodPointer = 83,
    OP_CallScriptThread = 84,
    OP_CallScriptThreadPointer = 85,
    OP_CallScriptMethodThread = 86,
    OP_CallScriptMethodThreadPointer = 87,
    OP_Pop = 88,
    OP_SelectTopObject = 89,
    OP_SelectLocalObject = 90,
    OP_CastBool = 91,
    OP_Not = 92,
    OP_Complement = 93,
    OP_JumpIfFalse = 94,
    OP_JumpIfTrue = 95,
    OP_JumpIfFalseKeep = 96,
    OP_JumpIfTrueKeep = 97,
    OP_Jump = 98,
    OP_JumpBack = 99,
    OP_Increment = 100,
    OP_Decrement = 101,
    OP_BitOr = 102,
    OP_BitXor = 103,
    OP_BitAnd = 104,
    OP_Equal = 105,
    OP_NotEqual = 106,
    OP_Less = 107,
    OP_Greater = 108,
    OP_LessEqual = 109,
    OP_GreaterEqual = 110,
    OP_ShiftLeft = 111,
    OP_ShiftRight = 112,
    OP_Add = 113,
    OP_Subtract = 114,
    OP_Multiply = 115,
    OP_Divide = 116,
    OP_Modulo = 117,
    OP_Size = 118,
    OP_WaittillMatch = 119,
    OP_Waittill = 120,
    OP_Notify = 121,
    OP_Endon = 122,
    OP_PushNotifyArgMarker = 123,
    OP_Switch = 124,
    OP_EndSwitch = 125,
    OP_MakeVector = 126,
    OP_Nop = 127,
    OP_Halt = 128,
    OP_PushEntityObject = 129,
    OP_PushObject = 130,
    OP_PushLocalByName = 131,
    OP_TargetLocalByName = 132,
    OP_ProfBegin = 133,
    OP_ProfEnd = 134,
    OP_COUNT = 135,
};

enum
{
    SCR_VM_STACK_SIZE = 2048,
    // Slots of room after the value stack's 2048 (see ScrVm::stack).
    SCR_VM_STACK_RESERVE = 2 * SCR_VM_STACK_SIZE,
    SCR_VM_MAX_FRAMES = 32,
    SCR_VM_MAX_CALL_FRAMES = 31,    // a script call at this frame count overflows
    SCR_VM_MAX_GAME_FRAMES = 30,    // a thread from game code at this count overflows
    SCR_VM_LOCAL_STACK_SIZE = 2048,
    SCR_VM_MAX_NESTING = 33,
    SCR_VM_LOOP_GUARD_MS = 2500,
    SCR_SERVER_TICKS_PER_SECOND = 20,
    SCR_CLIENT_TICKS_PER_SECOND = 60,
    SCR_TIME_MASK = 0xFFFFFF,
};

// One call frame: where this frame goes on when the frame above returns,
// its local object, and what a thread started from it needs restored.
struct ScrFrame
{
    const uint8_t *pos;
    uint32_t localId;
    uint32_t localCount;
    ScrStackValue *threadStart;
    ScrStackValue *outerThreadStart;
    uint32_t savedType;
};
static_assert(sizeof(ScrFrame) == 24, "ScrFrame layout");

// The first parameter of a function called in line, held in the interpreter
// instead of as a child of the function's local object while only in-line
// steps run: such a call and its return make no child record. Anything
// that may look at local objects' children (every step out of line, an
// error's recovery, a target made of the local) first places each held
// parameter as the last child of its local object, where the plain call
// puts it (Scr_VmPlaceHeldParams). One per frame at most, the newest on top.
struct ScrHeldParam
{
    ScrVariable record;   // the name and the value as a child record holds them
    unsigned local;       // the local object the parameter belongs to
    uint32_t *slot;       // its local-variable slot
};

// A function called in line whose local object is not made yet: the
// object's parent and self. Its id, the next one on the object free list
// after those of the calls before it that are not made either, is already
// the frame's; while only in-line steps run nothing else reads the object.
// Anything that may look at local objects (every step out of line, a self
// read from its record, a local made, an object id taken or given back, an
// error) makes them all first, in call order (Scr_MakeDeferredLocals,
// scr_local.h): they are always the newest frames. A return that finds its
// own not made makes and frees nothing (Scr_VmReturnDeferred).
struct ScrDeferredLocal
{
    uint16_t parent;
    uint16_t self;
};

// Registers of one interpreter activation: the object the next field opcode
// works on and the record the next set opcode writes (0 with a remembered
// built-in entity field).
struct ScrRegisters
{
    unsigned object;
    unsigned target;
};

struct ScrVm
{
    // Execution state of the running thread.
    const uint8_t *pc;
    unsigned localId;
    unsigned localCount;
    ScrStackValue *top;
    ScrStackValue *threadStart;
    // Built-in call state.
    ScrStackValue *argTop;
    unsigned argCount;
    unsigned pushedCount;
    // Frames.
    ScrFrame frames[SCR_VM_MAX_FRAMES];
    int frameCount;
    int threadDepth;
    const uint8_t *opPos;   // the opcode being executed
    int opcode;
    ScrRegisters regs[SCR_VM_MAX_NESTING];
    jmp_buf jumps[SCR_VM_MAX_NESTING];
    // Stacks. localStack[0] is the loop timer's start time; local k is
    // localTop[-k]. The slots hold the addresses of child records, which
    // stay put while the hash moves ids about, or of a held parameter's
    // (heldParams): a local read is the slot's load and then the record's
    // (Scr_LocalSlotRecord, Scr_LocalSlotOf).
    uint32_t localStack[SCR_VM_LOCAL_STACK_SIZE + 1];
    uint32_t *localTop;
    // The game's field getters push into fieldScratch[1]; kept before the
    // value stack so that the pushers' limit check passes for it.
    ScrStackValue fieldScratch[2];
    // The value stack: SCR_VM_STACK_SIZE slots, then room that the pushes
    // of compiled code may run into, as they test no limit of their own.
    // The compiler keeps each function below SCR_VM_STACK_SIZE slots and a
    // function waiting on a call (or a built-in, whose arguments go before
    // it runs a thread) below SCR_VM_STACK_SIZE / 33. Game code pushes, and
    // a resumed thread restores its saved stack, within the
    // SCR_VM_STACK_SIZE slots only, so on top of those values lie at most
    // SCR_VM_MAX_FRAMES waiting functions and one running one: the room
    // holds them. A notify's arguments, which waiters keep, and a saved
    // stack being restored must lie within the SCR_VM_STACK_SIZE slots
    // ("script value stack overflow", Scr_StackLimit).
    ScrStackValue stack[SCR_VM_STACK_SIZE + SCR_VM_STACK_RESERVE];
    unsigned runTime;   // milliseconds spent resuming threads
    ScrHeldParam heldParams[SCR_VM_MAX_FRAMES];
    unsigned heldCount;
    // Local objects not made yet, oldest first; their count is
    // scr_deferredLocalCount (scr_local.h).
    ScrDeferredLocal deferred[SCR_VM_MAX_FRAMES];
};

static_assert(SCR_VM_STACK_SIZE + SCR_VM_MAX_FRAMES * (SCR_VM_STACK_SIZE / 33) + SCR_VM_STACK_SIZE <=
                  SCR_VM_STACK_SIZE + SCR_VM_STACK_RESERVE,
              "the room past the value stack holds the deepest chain of calls the compiler lets through");

extern ScrVm scr_vm[SCRIPTINSTANCE_COUNT];

// A local-variable slot and the child record it holds: the record's address,
// 32 bits on this target.
static_assert(sizeof(ScrVariable *) == sizeof(uint32_t), "a local slot holds a record's address");
// An operand of the byte code, which keeps no alignment.
inline uint16_t Scr_Fetch16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline uint32_t Scr_Fetch32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, sizeof(v));
    return v;
}

inline uint32_t Scr_LocalSlotOf(int inst, unsigned record)
{
    return (uint32_t)(uintptr_t)Scr_ChildEntry(inst, record);
}
inline ScrVariable *Scr_LocalSlotEntry(uint32_t slot)
{
    return reinterpret_cast<ScrVariable *>((uintptr_t)slot);
}
inline unsigned Scr_LocalSlotRecord(int inst, uint32_t slot)
{
    return (unsigned)(Scr_LocalSlotEntry(slot) - Scr_ChildEntry(inst, 0));
}

// The last slot of the value stack proper: a notify or a restored thread
// reaching past it overflows.
inline ScrStackValue *Scr_StackLimit(int inst)
{
    return &scr_vm[inst].stack[SCR_VM_STACK_SIZE - 1];
}
#ifdef SCR_VM_COUNT_OPS
// Opcodes dispatched, in a build of the interpreter made to count them.
extern unsigned long long scr_vmOpCount;
#endif

// The game's field setter with the value slot as its one argument: true
// when the game took the field (a value it did not take is released), false
// when it refused it (the value stays with the caller).
bool Scr_SetEntityFieldFromStack(int inst, unsigned classNum, int entnum, int localClient, int fieldIndex,
                                 ScrStackValue *value);
// The game's field getter: the value it pushed, with its reference.
ScrStackValue Scr_GetEntityFieldValue(int inst, unsigned classNum, int entnum, int localClient, int fieldIndex);

inline ScrFrame *Scr_CurrentFrame(ScrVm &vm)
{
    return &vm.frames[vm.frameCount];
}

// The one-byte code location that ends a killed frame when control comes
// back to it.
extern const uint8_t scr_removedThreadPos[1];

// True for a local slot's record that is a held parameter's.
inline bool Scr_IsHeldEntry(const ScrVm &vm, const ScrVariable *v)
{
    return (uintptr_t)v - (uintptr_t)vm.heldParams < sizeof(vm.heldParams);
}
// Places every held parameter among its local object's children (a no-op
// when none is held).
void Scr_VmPlaceHeldParams(int inst);

// Interpreter (scr_vm.cpp).
unsigned Scr_RunInterpreter(int inst);
void Scr_ResetVm(int inst);   // empty stacks and frames, no activation
void Scr_ReleaseStackSlot(int inst, ScrStackValue *v);
const char *Scr_StackTypeName(int inst, const ScrStackValue *v);

// Calls, returns and thread calls (scr_vm_calls.cpp).
// Raises "script stack overflow" when no frame is left for a call.
void Scr_VmCheckCallDepth(int inst);
void Scr_VmCallThread(int inst, const uint8_t *codePos, unsigned self, unsigned paramCount);
void Scr_VmCallBuiltin(int inst, unsigned index, unsigned argCount);
void Scr_VmCallBuiltinMethod(int inst, unsigned index, unsigned argCount);
// Returns true when the running thread is over (thread exit follows).
bool Scr_VmReturn(int inst, bool withValue);

// The running function's self: its local object's, or the one kept for it
// while that object is not made.
inline unsigned Scr_VmRunningSelf(int inst)
{
    const ScrVm &vm = scr_vm[inst];
    const unsigned d = scr_deferredLocalCount[inst];
    return d ? vm.deferred[d - 1].self : Scr_ObjectEntry(inst, vm.localId)->u.o.kindData;
}

// The frame of a call, whose local object is `child`.
inline __attribute__((always_inline)) void Scr_VmPushCallFrame(ScrVm &vm, const uint8_t *codePos, unsigned child)
{
    ScrFrame *f = Scr_CurrentFrame(vm);
    f->pos = vm.pc;
    f->localCount = vm.localCount;
    f[1].localId = child;
    vm.localId = child;
    vm.localCount = 0;
    ++vm.frameCount;
    vm.pc = codePos;
}

// A call of a script function, in line in the dispatch loop: the self's
// reference passes to the new local object, whose id it returns.
inline __attribute__((always_inline)) unsigned Scr_VmCallFunction(int inst, const uint8_t *codePos, unsigned self)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned child = Scr_AllocChildThread(vm.localId, inst, self);
    Scr_VmPushCallFrame(vm, codePos, child);
    return child;
}

// Scr_VmCallFunction with the local object left to be made when something
// needs it (ScrDeferredLocal), the running function's self its self. The
// reference the object takes on the self is taken when it is made: until
// then the caller's local object (or the newest made one below it, whose
// self all the calls above share) holds the self, so that only the count
// differs, and only where nothing reads it but the release of a last
// reference but one, which makes the objects first (Scr_ReleaseObject).
// With no free id left, the plain call (which raises the error there).
inline __attribute__((always_inline)) unsigned Scr_VmCallDeferred(int inst, const uint8_t *codePos, unsigned self)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned d = scr_deferredLocalCount[inst];
    // The free list's first id, or the one after the newest call's.
    const unsigned child = Scr_ObjectEntry(inst, d ? vm.localId : 0)->u.value & 0xFFFF;
    if (__builtin_expect(!child, 0))
    {
        Scr_AddRefToObject(inst, self);
        return Scr_VmCallFunction(inst, codePos, self);
    }
    vm.deferred[d] = ScrDeferredLocal{(uint16_t)vm.localId, (uint16_t)self};
    scr_deferredLocalCount[inst] = d + 1;
    Scr_VmPushCallFrame(vm, codePos, child);
    return child;
}

// The return of a call whose local object is not made, in line, where
// Scr_VmReturnInline would take the return had it been made: what that
// does less the object's making and freeing and the self's reference,
// which leave the free list and the count as they were. (No end-on was
// registered for the thread of an object not made: the pause table has
// nothing of it.) The loop's top and pc, which the record need not hold
// for it, go on to the caller's. False, with nothing done, for any other
// return, and where the release could free an object (whose id would then
// come before the local's on the free list): a held parameter holding an
// object.
inline __attribute__((always_inline)) bool Scr_VmReturnDeferred(int inst, ScrStackValue *&top, const uint8_t *&pc,
                                                                bool withValue)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue *marker = withValue ? top - 1 : top;
    const unsigned d = scr_deferredLocalCount[inst] - 1;
    if (__builtin_expect(marker->type != SCR_TYPE_CODEPOS, 0))
        return false;
    // A held parameter is its only local.
    if (vm.heldCount && vm.heldParams[vm.heldCount - 1].local == vm.localId)
    {
        const ScrVariable *held = &vm.heldParams[vm.heldCount - 1].record;
        const unsigned type = Scr_EntryType(held);
        if (__builtin_expect(type == SCR_TYPE_OBJECT, 0))
            return false;
        --vm.heldCount;
        if (__builtin_expect(Scr_IsRefType(type), 0))
            Scr_RemoveRefToValue(inst, type, held->u.value);
    }
    vm.localTop -= vm.localCount;
    *marker = withValue ? *top : ScrStackValue{0, SCR_TYPE_UNDEFINED};
    top = marker;
    --vm.frameCount;
    scr_deferredLocalCount[inst] = d;
    const ScrFrame *f = Scr_CurrentFrame(vm);
    vm.localCount = f->localCount;
    vm.localId = vm.deferred[d].parent;
    pc = f->pos;
    return true;
}

// The return of most calls, in line: a called function whose frame holds
// nothing but its result above the codepos marker, whose local object
// nothing else holds, while no thread is paused. Does what Scr_VmReturn
// does then (same frees in the same order) and gives the caller's position;
// null, with nothing done, for any other return.
inline __attribute__((always_inline)) const uint8_t *Scr_VmReturnInline(int inst, ScrStackValue *&top,
                                                                        bool withValue)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue *marker = withValue ? top - 1 : top;
    const unsigned local = vm.localId;
    ScrVariable *o = Scr_ObjectEntry(inst, local);
    if (marker->type != SCR_TYPE_CODEPOS || (o->typeWord & (VAR_STAT_MASK | VAR_TYPE_MASK)) !=
                                                (VAR_STAT_EXTERNAL | SCR_TYPE_CHILD_THREAD) ||
        o->u.o.refCount)
        return nullptr;
    const unsigned parent = Scr_EntryName(o);
    const unsigned pause = scr_varPub[inst].pauseArrayId;
    // Releasing values never pauses a thread: an empty pause table stays so.
    if (!parent || (pause && Scr_ObjectEntry(inst, pause)->nextSibling))
        return nullptr;
    // The local variables: plain values go in line, the rest as the
    // general clear takes them, from the same first child on.
    ScrVariable *c = Scr_ChildEntry(inst, 0);
    for (unsigned record = o->nextSibling; record; record = o->nextSibling)
    {
        if (Scr_EntryType(&c[record]) == SCR_TYPE_OBJECT || !Scr_FreeLoneFirstChild(inst, c, o, record))
        {
            Scr_ClearObjectChildren(inst, local);
            break;
        }
    }
    // A held parameter is the oldest local, the last child.
    if (vm.heldCount && vm.heldParams[vm.heldCount - 1].local == local)
    {
        const ScrVariable *held = &vm.heldParams[--vm.heldCount].record;
        if (Scr_IsRefType(Scr_EntryType(held)))
            Scr_RemoveRefToValue(inst, Scr_EntryType(held), held->u.value);
    }
    Scr_ReleaseObject(o->u.o.kindData, inst);
    vm.localTop -= vm.localCount;
    *marker = withValue ? *top : ScrStackValue{0, SCR_TYPE_UNDEFINED};
    top = marker;
    --vm.frameCount;
    // Nothing holds the ended local object and it has no children left.
    Scr_FreeObjectEntry(local, inst);
    const ScrFrame *f = Scr_CurrentFrame(vm);
    vm.localCount = f->localCount;
    vm.localId = parent;
    return f->pos;
}
// Scr_FindVariable for a field opcode at a code site: the record that site
// found last for the same object and name, while no child was freed since
// (scr_local.h); else the look-up, remembered when it finds one. A miss is
// not remembered: a field added later must be found.
inline __attribute__((always_inline)) unsigned Scr_FindFieldAtSite(int inst, const uint8_t *site, unsigned object,
                                                                   unsigned name)
{
    ScrFieldCache &cache = scr_fieldCache[inst];
    ScrFieldCacheEntry &e = cache.entries[(uintptr_t)site & (SCR_FIELD_CACHE_SIZE - 1)];
    const uint32_t key = object | name << 16;
    if (e.key == key && e.frees == cache.frees)
        return e.record;
    const unsigned record = Scr_FindVariable(object, name, inst);
    if (record)
    {
        e.key = key;
        e.frees = cache.frees;
        e.record = record;
    }
    return record;
}

// A loop whose test and body are straight-line int statements over locals
// and int constants, read once from the code at its jump back's target into
// steps dst = a OP b over a file of 32-bit registers: locals, constants, and
// a statement's intermediate values. The interpreter runs the steps while
// every local the loop names holds an int (which a step's store keeps so),
// each statement's store its last step, and leaves to the plain opcodes at
// the start of a statement whose step cannot go on (a zero divisor), at the
// loop's exit, or at its jump back when the loop guard reads the clock.
enum
{
    SCR_BLOCK_LOCAL_BASE = 0,    // registers 0..15: the loop's locals
    SCR_BLOCK_CONST_BASE = 16,   // 16..31: its int constants
    SCR_BLOCK_TEMP_BASE = 32,    // 32..63: one statement's intermediate values
    SCR_BLOCK_REGS = 64,
    SCR_BLOCK_MAX_LOCALS = 16,
    SCR_BLOCK_MAX_CONSTS = 16,
    SCR_BLOCK_MAX_STEPS = 40,
    SCR_BLOCK_MAX_STATEMENTS = 16,
};

// What a step does. The operators follow their opcodes from OP_BitOr to
// OP_Modulo (a division, whose result is a float, is never a step).
enum ScrBlockKind : uint8_t
{
    BK_BitOr,
    BK_BitXor,
    BK_BitAnd,
    BK_Equal,
    BK_NotEqual,
    BK_Less,
    BK_Greater,
    BK_LessEqual,
    BK_GreaterEqual,
    BK_ShiftLeft,
    BK_ShiftRight,
    BK_Add,
    BK_Subtract,
    BK_Multiply,
    BK_DivideUnused,
    BK_Modulo,
    BK_Move,            // dst = a
    BK_ExitIfZero,      // the loop's test: out when a is 0
    BK_ExitUnlessEqual, // the loop's test: out unless a == b, ... (as the comparisons)
    BK_ExitUnlessNotEqual,
    BK_ExitUnlessLess,
    BK_ExitUnlessGreater,
    BK_ExitUnlessLessEqual,
    BK_ExitUnlessGreaterEqual,
    BK_Increment,       // local a counted up or down in place, the target register set to it
    BK_Decrement,
    BK_JumpBack,        // the turn's end
    BK_COUNT
};
static_assert(BK_Modulo == OP_Modulo - OP_BitOr && BK_Equal == OP_Equal - OP_BitOr &&
                  BK_ShiftLeft == OP_ShiftLeft - OP_BitOr,
              "operator steps follow their opcodes");

struct ScrBlockStep
{
    const void *handler;   // set by the interpreter from the kind
    uint8_t dst, a, b;
    uint8_t kind;
};
static_assert(sizeof(ScrBlockStep) == 8, "ScrBlockStep layout");

struct ScrLoopBlock
{
    const uint8_t *site;   // the jump back's target it was read at; null: none
    const uint8_t *exit;   // where the test's jump out goes
    const uint8_t *back;   // the jump back opcode
    bool usable;           // false: the loop is not of this form
    uint8_t stepCount;
    uint8_t localCount;
    uint8_t constCount;
    uint8_t statementCount;   // the test is statement 0
    uint8_t localIndex[SCR_BLOCK_MAX_LOCALS];   // register r holds local localIndex[r]
    uint16_t counted;   // registers of locals counted in place (a held parameter is placed first)
    uint16_t stored;    // registers of locals stored into
    uint32_t constants[SCR_BLOCK_MAX_CONSTS];
    const uint8_t *statementPos[SCR_BLOCK_MAX_STATEMENTS];
    // Opcodes of the statements before each one, and of the whole turn with
    // its jump back: what a build of the interpreter that counts opcodes adds.
    uint16_t opsBefore[SCR_BLOCK_MAX_STATEMENTS + 1];
    uint8_t stepStatement[SCR_BLOCK_MAX_STEPS];
    ScrBlockStep steps[SCR_BLOCK_MAX_STEPS];
};

// Reads the loop at a jump back's target into b (scr_vm_block.cpp); b.usable
// tells whether it is of the form. The handlers are left to the caller.
void Scr_ReadLoopBlock(const uint8_t *site, ScrLoopBlock &b);

// Thread exit; true when the activation returns to its caller.
bool Scr_VmThreadExit(int inst);
// True when the guard killed the running thread (thread exit follows).
bool Scr_VmCheckLoopGuard(int inst);
// Ends every function of the running thread back to its outermost one.
void Scr_VmKillRunningThread(int inst);

// Fields and targets (scr_vm_fields.cpp). Entity objects' built-in fields
// go through the game: scr_builtinFieldGetter (scr_local.h) reads one,
// scr_builtinFieldSetter writes one (taking the value, or refusing with
// false so that a script variable of that name holds it).
typedef bool (*ScrBuiltinFieldSetter)(int inst, unsigned object, unsigned name, ScrStackValue value);
extern ScrBuiltinFieldSetter scr_builtinFieldSetter;
ScrStackValue Scr_EvalFieldValue(int inst, unsigned object, unsigned name);
unsigned Scr_GetObjectFieldVariable(int inst, unsigned object, unsigned name);
void Scr_ClearFieldVariable(int inst, unsigned object, unsigned name);
void Scr_SetEntityFieldValue(int inst, ScrStackValue value);
ScrStackValue Scr_EvalFieldVariable(int inst, unsigned target);
void Scr_SetTargetValue(int inst, unsigned target, ScrStackValue value, bool throughSlot, unsigned object);
unsigned Scr_SelectSelfObject(int inst);
unsigned Scr_ScratchObject(int inst);
void Scr_ClearScratchVariable(int inst);

// Threads (scr_thread.cpp).
void Scr_VmWait(int inst);
void Scr_VmWaitTillFrameEnd(int inst);
void Scr_VmWaittill(int inst, bool match);
void Scr_VmEndon(int inst);
// True when the notify's values ran past the value stack: the running
// thread was ended (thread exit follows).
bool Scr_VmNotify(int inst);
void Scr_DeliverNotify(int inst, unsigned object, ScrStringId name, ScrStackValue *argTop);
void Scr_KillThread(int inst, unsigned localId);
void Scr_UnlinkEndon(int inst, unsigned object, unsigned thread);
void Scr_CancelNotifyList(int inst, unsigned object);
void Scr_KillTimeList(int inst, unsigned list);
void Scr_ResetLoopTimer(int inst);
// Drops the kept saved stack of a resumption that a drop error left (the
// memory tree it came from may have been rebuilt); for the interpreter's reset.
void Scr_ForgetSpareStack(int inst);
// Runs a new thread object from a code position with the parameters pushed
// before; leaves one result value counted as pushed.
unsigned Scr_ExecuteThread(int inst, unsigned thread, const uint8_t *codePos, unsigned paramCount);

// Runtime error reports (scr_vm_error.cpp).
void Scr_RuntimeError(int inst, const uint8_t *codePos, int index, const char *message, const char *dialog);
void Scr_PrintRuntimeError(int inst, const char *message, int channel, const uint8_t *codePos, int index);
void Scr_PrintCodePos(int inst, const uint8_t *codePos, int channel, int index);
void Scr_ReportText(int channel, int kind, const char *text);
unsigned Scr_LoopClockMs();
// Test hook: every text of a runtime error report and of the loop guard,
// whatever its channel.
typedef void (*ScrReportCapture)(int channel, const char *text);
void Scr_SetReportCapture(ScrReportCapture capture);
