// Calls between script functions, thread calls that run at once, returns,
// the end of a thread inside the interpreter, calls of built-in functions
// and methods, and the guard against loops that never wait.
#include "script/scr_vm_local.h"

#include <stdio.h>

#include "core/core.h"
#include "script/scr_compiler_local.h"

// Tests frameCount before a new frame is taken, so a call made with frameCount already at
// SCR_VM_MAX_CALL_FRAMES is the first one refused.
void Scr_VmCheckCallDepth(int inst)
{
    if (scr_vm[inst].frameCount >= SCR_VM_MAX_CALL_FRAMES)
        Scr_Error(inst, "script stack overflow (too many embedded function calls)", false);
}

void Scr_VmMakeDeferredLocals(int inst)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned count = scr_deferredLocalCount[inst];
    // Emptied first: the making takes ids as any object does.
    scr_deferredLocalCount[inst] = 0;
    // Each takes the id its frame has: the first free one, as nothing took
    // or gave back an object id since the calls.
    for (unsigned i = 0; i < count; ++i)
    {
        // Array order matters: ids are handed out in turn, so entry 0 has to be made before entry
        // 1 for each to land on the id its frame already holds.
        const ScrDeferredLocal &d = vm.deferred[i];
        Scr_AddRefToObject(inst, d.self);
        Scr_AllocChildThread(d.parent, inst, d.self);
    }
}

// Turns each parameter still held in heldParams into a real child variable of its local object,
// then points the local's slot at the new entry.
void Scr_VmPlaceHeldParams(int inst)
{
    ScrVm &vm = scr_vm[inst];
    // A held parameter's local object is made first.
    Scr_MakeDeferredLocals(inst);
    const unsigned count = vm.heldCount;
    // Emptied first: a pool that runs out here raises a terminal error.
    vm.heldCount = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        ScrHeldParam &h = vm.heldParams[i];
        const unsigned name = Scr_EntryName(&h.record);
        const unsigned id = Scr_NewChildVariableAtEnd(name, inst, h.local, Scr_ChildBucket(h.local, name));
        const unsigned record = Scr_ChildEntry(inst, id)->index;
        ScrVariable *v = Scr_ChildEntry(inst, record);
        // ORed in, so that the bits the new entry already carries in its type word are kept.
        v->typeWord |= Scr_EntryType(&h.record);
        v->u.value = h.record.u.value;
        *h.slot = Scr_LocalSlotOf(inst, record);
    }
}

// Starts a thread in place: the caller's state goes into its own frame, and Scr_VmThreadExit reads
// it back from there. The slot under the parameters becomes the thread's marker; with two
// parameters and top at slot 10, that is slot 8.
void Scr_VmCallThread(int inst, const uint8_t *codePos, unsigned self, unsigned paramCount)
{
    ScrVm &vm = scr_vm[inst];
    unsigned thread = Scr_AllocThread(inst, self);
    ScrFrame *f = Scr_CurrentFrame(vm);
    ScrStackValue *start = vm.top - paramCount;
    f->pos = vm.pc;
    f->localCount = vm.localCount;
    f->threadStart = start;
    f->outerThreadStart = vm.threadStart;
    // Only the type is overwritten, so saving it is enough to bring back the caller's value in
    // this slot later.
    f->savedType = start->type;
    start->type = SCR_TYPE_PRECODEPOS;
    vm.threadStart = start;
    vm.localId = thread;
    vm.localCount = 0;
    // From here Scr_CurrentFrame gives the thread's frame; the caller's fields had to be filled
    // before this.
    ++vm.frameCount;
    Scr_CurrentFrame(vm)->localId = thread;
    ++vm.threadDepth;
    vm.pc = codePos;
}

namespace
{
// Leaves exactly one value for the call. If the handler used up no arguments and pushed nothing,
// two arguments in slots 9 and 10 are released, top falls to 8, and undefined goes into slot 9. If
// it pushed something, the slot at argTop is the result.
void Scr_VmFinishBuiltin(int inst)
{
    ScrVm &vm = scr_vm[inst];
    vm.top = vm.argTop;
    vm.pc = Scr_CurrentFrame(vm)->pos;
    if (vm.argCount)
    {
        for (; vm.argCount; --vm.argCount)
        {
            Scr_ReleaseStackSlot(inst, vm.top);
            --vm.top;
        }
        vm.argTop = vm.top;
    }
    if (vm.pushedCount)
    {
        vm.pushedCount = 0;
    }
    else
    {
        ++vm.top;
        vm.top->type = SCR_TYPE_UNDEFINED;
        vm.top->value = 0;
    }
}
} // namespace

void Scr_VmCallBuiltin(int inst, unsigned index, unsigned argCount)
{
    // The handler is called without parameters, so the argument count and position must be in vm
    // before it runs.
    ScrVm &vm = scr_vm[inst];
    vm.argCount = argCount;
    Scr_CurrentFrame(vm)->pos = vm.pc;
    vm.argTop = vm.top;
    vm.pushedCount = 0;
    ScrBuiltinFunc handler = reinterpret_cast<ScrBuiltinFunc>(Scr_GetBuiltinHandler(inst, index));
    if (!handler)
        Scr_Error(inst, "unknown builtin function", false);
    handler();
    Scr_VmFinishBuiltin(inst);
}

void Scr_VmCallBuiltinMethod(int inst, unsigned index, unsigned argCount)
{
    ScrVm &vm = scr_vm[inst];
    vm.argCount = argCount;
    Scr_CurrentFrame(vm)->pos = vm.pc;
    vm.pushedCount = 0;
    ScrStackValue *object = vm.top;
    // The object lies above the arguments and is not one of them, so argTop starts one slot lower.
    vm.argTop = vm.top - 1;
    unsigned kind = object->type == SCR_TYPE_OBJECT ? Scr_GetObjectType(inst, object->value) : 0;
    if (kind != SCR_TYPE_ENTITY)
    {
        char message[128];
        // The text is built before the slot is released, as the type name is read from that slot.
        snprintf(message, sizeof(message), "%s is not an entity", Scr_StackTypeName(inst, object));
        Scr_ReleaseStackSlot(inst, object);
        scr_varPub[inst].errorIndex = -1;
        Scr_Error(inst, message, false);
    }
    const ScrVariable *e = Scr_ObjectEntry(inst, object->value);
    ScrEntRef ref;
    // kindData packs two numbers: the low 14 bits are entnum, the rest client. 0x4005 gives entnum
    // 5 and client 1. Both are copied out before the object's reference is given up, which may
    // free the entry.
    ref.entnum = (uint16_t)(e->u.o.kindData & 0x3FFF);
    ref.classnum = (uint16_t)Scr_EntryName(e);
    ref.client = (uint16_t)(e->u.o.kindData >> 14);
    Scr_ReleaseObject(object->value, inst);
    // Marked undefined because its reference is gone; a later release of this slot must not drop
    // it twice.
    object->type = SCR_TYPE_UNDEFINED;
    ScrBuiltinMethod handler = reinterpret_cast<ScrBuiltinMethod>(Scr_GetBuiltinHandler(inst, index));
    if (!handler)
        Scr_Error(inst, "unknown builtin method", false);
    handler(ref);
    Scr_VmFinishBuiltin(inst);
}

namespace
{
// The caller's local object of a called function's one, 0 for a thread's
// outermost function (as Scr_GetParentThread, without the call).
inline unsigned Scr_CallerLocal(int inst, unsigned local)
{
    const ScrVariable *o = Scr_ObjectEntry(inst, local);
    // A child thread's object keeps its parent's id in the name field.
    return Scr_EntryStat(o) != VAR_STAT_FREE && Scr_EntryType(o) == SCR_TYPE_CHILD_THREAD ? Scr_EntryName(o) : 0;
}

// Gives back an ended local object: straight to the free list when nothing
// else holds it (it has no children left).
inline void Scr_ReleaseEndedLocal(int inst, unsigned local)
{
    const ScrVariable *o = Scr_ObjectEntry(inst, local);
    if (!o->u.o.refCount && !o->nextSibling)
        Scr_FreeObjectEntry(local, inst);
    else
        Scr_ReleaseObject(local, inst);
}
} // namespace

// Returns false when control goes back to a calling function, true when the thread's outermost
// function has ended. In the second case localId still names the ended object, which
// Scr_VmThreadExit releases for a thread run in place.
bool Scr_VmReturn(int inst, bool withValue)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned local = vm.localId;
    // Read first, since ending the object may change the entry that holds the parent's id.
    const unsigned parent = Scr_CallerLocal(inst, local);
    Scr_EndThreadObject(local, inst);
    vm.localTop -= vm.localCount;
    ScrStackValue result = {0, SCR_TYPE_UNDEFINED};
    if (withValue)
    {
        // Lifted off before the unwinding below, which would otherwise release it with the
        // leftover values.
        result = *vm.top;
        --vm.top;
    }
    while (vm.top->type != SCR_TYPE_CODEPOS)
    {
        Scr_ReleaseStackSlot(inst, vm.top);
        --vm.top;
    }
    --vm.frameCount;
    if (parent)
    {
        *vm.top = result;
        // The result has just replaced the codepos marker, so the caller finds it on top of its
        // own waiting values.
        Scr_ReleaseEndedLocal(inst, local);
        const ScrFrame *f = Scr_CurrentFrame(vm);
        vm.pc = f->pos;
        vm.localCount = f->localCount;
        vm.localId = parent;
        return false;
    }
    // Placed one above the marker, with top left on the marker.
    vm.top[1] = result;
    return true;
}

// Goes back to the code that started the thread, or returns true with nothing changed when no
// thread was started in place. frameCount is not lowered here: Scr_VmReturn and
// Scr_VmKillRunningThread have already done so.
bool Scr_VmThreadExit(int inst)
{
    ScrVm &vm = scr_vm[inst];
    if (vm.threadDepth > 0)
    {
        --vm.threadDepth;
        Scr_ReleaseObject(vm.localId, inst);
        const ScrFrame *f = Scr_CurrentFrame(vm);
        vm.pc = f->pos;
        vm.localId = f->localId;
        vm.localCount = f->localCount;
        vm.top = f->threadStart;
        vm.threadStart = f->outerThreadStart;
        // Undoes the marking by Scr_VmCallThread. The step up that follows makes the slot above
        // the call's result.
        vm.top->type = f->savedType;
        ++vm.top;
        return false;
    }
    return true;
}

// Unwinds every function of the running thread, innermost first, dropping their values and locals.
// It ends in the state Scr_VmReturn leaves when it returns true, with undefined as the result.
void Scr_VmKillRunningThread(int inst)
{
    ScrVm &vm = scr_vm[inst];
    for (;;)
    {
        const unsigned local = vm.localId;
        const unsigned parent = Scr_GetParentThread(inst, local);
        Scr_EndThreadObject(local, inst);
        vm.localTop -= vm.localCount;
        while (vm.top->type != SCR_TYPE_CODEPOS)
        {
            Scr_ReleaseStackSlot(inst, vm.top);
            --vm.top;
        }
        --vm.frameCount;
        if (!parent)
            break;
        // The function's codepos marker goes too: the caller's values
        // waiting on the call lie under it.
        --vm.top;
        Scr_ReleaseObject(local, inst);
        const ScrFrame *f = Scr_CurrentFrame(vm);
        vm.pc = f->pos;
        vm.localCount = f->localCount;
        vm.localId = parent;
    }
    vm.top[1] = ScrStackValue{0, SCR_TYPE_UNDEFINED};
}

// localStack[0] holds the time the guard counts from, not a local. True means the running thread
// has been unwound, so the caller must not go on executing it.
bool Scr_VmCheckLoopGuard(int inst)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned now = Scr_LoopClockMs();
    if (now - vm.localStack[0] < SCR_VM_LOOP_GUARD_MS)
        return false;
    const ScrVarPub &pub = scr_varPub[inst];
    if (pub.levelStart)
    {
        Scr_ReportText(CON_CHANNEL_PARSERSCRIPT, PRINT_KIND_WARNING,
                       "script runtime warning: potential infinite loop in script.\n");
        Scr_PrintCodePos(inst, vm.opPos, CON_CHANNEL_PARSERSCRIPT, 0);
        // Restarting the count lets the script run on and spaces repeated warnings by at least
        // SCR_VM_LOOP_GUARD_MS.
        vm.localStack[0] = now;
        return false;
    }
    if (!Scr_IsInterpreterDeveloper())
    {
        Scr_ReportText(CON_CHANNEL_PARSERSCRIPT, PRINT_KIND_ERROR,
                       "script runtime error: potential infinite loop in script - killing thread.\n");
        Scr_PrintCodePos(inst, vm.opPos, CON_CHANNEL_PARSERSCRIPT, 0);
        // Restarted here too, or the code that runs after the kill would meet an already expired
        // guard.
        vm.localStack[0] = now;
        Scr_VmKillRunningThread(inst);
        return true;
    }
    Scr_DumpScriptThreads(inst);
    Scr_Error(inst, "potential infinite loop in script", true);
    return false;
}
