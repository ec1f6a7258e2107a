// Script threads: the saved stack of a waiting thread, waits on a time and
// waits for a notify, end-on registrations, the delivery of notifies, the
// per-frame resumption of waiting threads, killing threads, and what
// becomes of waiters when the object they wait on is freed.
#include "script/scr_vm_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Saved stack header: resume position u32, value count u16, block size u16,
// local object u16, time byte u8; then the values, 5 bytes each.
enum
{
    SAVED_POS = 0,
    SAVED_COUNT = 4,
    SAVED_SIZE = 6,
    SAVED_LOCAL = 8,
    SAVED_TIME = 10,
    SAVED_HEADER = 11,
    SAVED_VALUE_SIZE = 5,
};

inline uint32_t Get32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint16_t Get16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline void Put32(uint8_t *p, uint32_t v)
{
    memcpy(p, &v, 4);
}
inline void Put16(uint8_t *p, unsigned v)
{
    uint16_t w = (uint16_t)v;
    memcpy(p, &w, 2);
}

inline uint8_t *Scr_BlockOf(uint32_t value)
{
    return reinterpret_cast<uint8_t *>((uintptr_t)value);
}
inline const uint8_t *Scr_SavedPos(const uint8_t *block)
{
    return reinterpret_cast<const uint8_t *>((uintptr_t)Get32(block + SAVED_POS));
}
inline unsigned Scr_SavedCount(const uint8_t *block)
{
    return Get16(block + SAVED_COUNT);
}
inline ScrStackValue Scr_SavedValue(const uint8_t *block, unsigned i)
{
    const uint8_t *p = block + SAVED_HEADER + SAVED_VALUE_SIZE * i;
    return ScrStackValue{Get32(p + 1), p[0]};
}
inline void Scr_SetSavedValue(uint8_t *block, unsigned i, ScrStackValue v)
{
    uint8_t *p = block + SAVED_HEADER + SAVED_VALUE_SIZE * i;
    p[0] = (uint8_t)v.type;
    Put32(p + 1, v.value);
}

// A block for count values; the old block's header and values move over
// when the size class changes.
uint8_t *Scr_ResizeSavedStack(int inst, uint8_t *block, unsigned count)
{
    const unsigned oldSize = Get16(block + SAVED_SIZE);
    const unsigned newSize = count * SAVED_VALUE_SIZE + SAVED_HEADER;
    if (MT_GetSize((int)oldSize, inst) != MT_GetSize((int)newSize, inst))
    {
        uint8_t *moved = static_cast<uint8_t *>(MT_AllocBlock((int)newSize, inst));
        const unsigned keep = Scr_SavedCount(block) < count ? Scr_SavedCount(block) : count;
        memcpy(moved, block, SAVED_HEADER + SAVED_VALUE_SIZE * keep);
        MT_Free(block, (int)oldSize, inst);
        block = moved;
    }
    Put16(block + SAVED_COUNT, count);
    Put16(block + SAVED_SIZE, newSize);
    return block;
}

void Scr_FreeSavedStack(int inst, uint8_t *block)
{
    MT_Free(block, Get16(block + SAVED_SIZE), inst);
}

// The saved stack of the thread being resumed, kept while it runs instead
// of going back to the memory tree at once: most threads wait again with a
// stack of the same size class and save into it, which spares a free and a
// carve per wait. Only the per-frame resumption sets it and gives it back
// after each thread; a drop out of a resumed thread leaves it set: the
// level's end gives it back, and the interpreter's reset forgets it (the
// arena may have been rebuilt since).
uint8_t *scr_spareStack[SCRIPTINSTANCE_COUNT];

void Scr_FreeSpareStack(int inst)
{
    if (uint8_t *spare = scr_spareStack[inst])
    {
        scr_spareStack[inst] = nullptr;
        Scr_FreeSavedStack(inst, spare);
    }
}

// A block for a saved stack of the given size: the spare when it is of the
// same size class, else a new one (the spare goes back first).
uint8_t *Scr_AllocSavedStack(int inst, unsigned size)
{
    if (uint8_t *spare = scr_spareStack[inst])
    {
        if (MT_GetSize((int)Get16(spare + SAVED_SIZE), inst) == MT_GetSize((int)size, inst))
        {
            scr_spareStack[inst] = nullptr;
            return spare;
        }
        Scr_FreeSpareStack(inst);
    }
    return static_cast<uint8_t *>(MT_AllocBlock((int)size, inst));
}

inline void Scr_SetObjectKind(int inst, unsigned object, unsigned kind, unsigned name)
{
    ScrVariable *o = Scr_ObjectEntry(inst, object);
    o->typeWord = (o->typeWord & (uint32_t)VAR_STAT_MASK) | kind | (uint32_t)name << VAR_NAME_SHIFT;
}

inline unsigned Scr_ValueOf(int inst, unsigned record)
{
    return Scr_ChildEntry(inst, record)->u.value;
}

inline void Scr_SetRecordValue(int inst, unsigned record, uint32_t value, unsigned type)
{
    Scr_SetVariableValue(inst, ScrStackValue{value, type}, record);
}

// The array under a name of an object, made when missing.
unsigned Scr_GetArrayChild(int inst, unsigned object, unsigned name)
{
    return Scr_GetOrMakeArray(inst, Scr_GetVariable(inst, object, name));
}

unsigned Scr_GetNameList(int inst, unsigned object, ScrStringId name)
{
    unsigned notifyArray = Scr_GetArrayChild(inst, object, VAR_NAME_NOTIFY_LIST);
    return Scr_GetArrayChild(inst, notifyArray, name);
}

// Removes pause[s][thread] and pause[s] when it empties.
void Scr_RemovePauseEntry(int inst, unsigned s, unsigned thread)
{
    const unsigned pause = scr_varPub[inst].pauseArrayId;
    unsigned record = Scr_FindObjectVariable(pause, s, inst);
    if (!record)
        return;
    unsigned list = Scr_ValueOf(inst, record);
    Scr_SafeRemoveVariable(VAR_OBJECT_KEY_BASE + thread, inst, list);
    if (!Scr_ObjectEntry(inst, list)->nextSibling)
        Scr_RemoveVariable(VAR_OBJECT_KEY_BASE + s, inst, pause);
}

// The object that pause[s][thread] names, 0 when none.
unsigned Scr_FindPausedOn(int inst, unsigned s, unsigned thread)
{
    const unsigned pause = scr_varPub[inst].pauseArrayId;
    unsigned record = Scr_FindObjectVariable(pause, s, inst);
    if (!record)
        return 0;
    unsigned element = Scr_FindObjectVariable(Scr_ValueOf(inst, record), thread, inst);
    return element ? Scr_ValueOf(inst, element) : 0;
}

bool Scr_HasPauseEntry(int inst, unsigned s)
{
    return Scr_FindObjectVariable(scr_varPub[inst].pauseArrayId, s, inst) != 0;
}

// Removes a waiter or an end-on registration from the object's name list
// for the thread's notify name; the thread's kind goes back to thread.
void Scr_UnlinkNotifyWaiter(int inst, unsigned object, unsigned thread)
{
    const ScrStringId name = (ScrStringId)Scr_EntryName(Scr_ObjectEntry(inst, thread));
    unsigned notifyRecord = Scr_FindVariable(object, VAR_NAME_NOTIFY_LIST, inst);
    if (notifyRecord)
    {
        unsigned notifyArray = Scr_ValueOf(inst, notifyRecord);
        unsigned nameRecord = Scr_FindVariable(notifyArray, name, inst);
        if (nameRecord)
        {
            unsigned nameList = Scr_ValueOf(inst, nameRecord);
            Scr_SafeRemoveVariable(VAR_OBJECT_KEY_BASE + thread, inst, nameList);
            if (!Scr_ObjectEntry(inst, nameList)->nextSibling)
                Scr_RemoveVariable(name, inst, notifyArray);
        }
        if (!Scr_ObjectEntry(inst, notifyArray)->nextSibling)
            Scr_RemoveVariable(VAR_NAME_NOTIFY_LIST, inst, object);
    }
    if (name)
        Scr_ReleaseString(name, inst);
    Scr_SetObjectKind(inst, thread, SCR_TYPE_THREAD, 0);
}

// Saves the running thread's stack above its start slot, unwinding its
// frames; the thread object becomes the running local object with one more
// reference (held by the registration that the caller makes).
uint8_t *Scr_SaveThreadStack(int inst)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned n = (unsigned)(vm.top - vm.threadStart);
    const unsigned size = n * SAVED_VALUE_SIZE + SAVED_HEADER;
    uint8_t *block = Scr_AllocSavedStack(inst, size);
    Put32(block + SAVED_POS, (uint32_t)(uintptr_t)vm.pc);
    Put16(block + SAVED_COUNT, n);
    Put16(block + SAVED_SIZE, size);
    Put16(block + SAVED_LOCAL, vm.localId);
    block[SAVED_TIME] = (uint8_t)scr_varPub[inst].time;
    vm.localTop -= vm.localCount;
    unsigned i = n;
    for (ScrStackValue *v = vm.top; v > vm.threadStart; --v)
    {
        ScrStackValue saved = *v;
        if (v->type == SCR_TYPE_CODEPOS)
        {
            --vm.frameCount;
            const ScrFrame *f = Scr_CurrentFrame(vm);
            saved.value = (uint32_t)(uintptr_t)f->pos;
            vm.localTop -= f->localCount;
            vm.localId = Scr_GetParentThread(inst, vm.localId);
        }
        Scr_SetSavedValue(block, --i, saved);
    }
    --vm.frameCount;
    Scr_AddRefToObject(inst, vm.localId);
    vm.top = vm.threadStart;
    vm.threadStart[1] = ScrStackValue{0, SCR_TYPE_UNDEFINED};
    return block;
}

// Pushes the records of the object's children, the last child first, so
// that the first lies on top. The walk goes forward from the first record:
// the last child's id would take a search of its hash chain.
unsigned Scr_PushLocalVariableIds(int inst, unsigned object)
{
    ScrVm &vm = scr_vm[inst];
    unsigned count = 0;
    for (unsigned record = Scr_ObjectEntry(inst, object)->nextSibling; record; ++count)
    {
        const unsigned next = Scr_ChildEntry(inst, record)->nextSibling;
        record = next ? Scr_ChildEntry(inst, next)->index : 0;
    }
    uint32_t *slot = vm.localTop + count;
    for (unsigned record = Scr_ObjectEntry(inst, object)->nextSibling; record; --slot)
    {
        *slot = Scr_LocalSlotOf(inst, record);
        const unsigned next = Scr_ChildEntry(inst, record)->nextSibling;
        record = next ? Scr_ChildEntry(inst, next)->index : 0;
    }
    vm.localTop += count;
    return count;
}

// Reports a stack that ran past the value stack, at the code position,
// without leaving the running code: the caller ends the thread.
void Scr_StackOverflowError(int inst, const uint8_t *codePos)
{
    Scr_RuntimeError(inst, codePos, 0, "script value stack overflow", nullptr);
}

void Scr_UnwindSavedStack(int inst, unsigned thread, uint8_t *block, unsigned stop);

// False when the saved values do not fit the value stack (a waiter's stack
// with the arguments of its notify appended): the thread ends with all it
// holds instead.
bool Scr_RestoreThreadStack(int inst, unsigned thread, uint8_t *block)
{
    ScrVm &vm = scr_vm[inst];
    const uint8_t *resume = Scr_SavedPos(block);
    // The last slot stays free, as for a stack read from a saved game.
    if (Scr_SavedCount(block) >= (unsigned)(Scr_StackLimit(inst) - vm.threadStart))
    {
        Scr_StackOverflowError(inst, resume);
        Scr_SetObjectKind(inst, thread, SCR_TYPE_THREAD, 0);
        Scr_UnwindSavedStack(inst, thread, block, 0);
        return false;
    }
    Scr_CurrentFrame(vm)->pos = resume;
    const int firstFrame = ++vm.frameCount;
    vm.top = vm.threadStart;
    const unsigned n = Scr_SavedCount(block);
    for (unsigned i = 0; i < n; ++i)
    {
        ScrStackValue v = Scr_SavedValue(block, i);
        *++vm.top = v;
        if (v.type == SCR_TYPE_CODEPOS)
        {
            Scr_CurrentFrame(vm)->pos = reinterpret_cast<const uint8_t *>((uintptr_t)v.value);
            ++vm.frameCount;
        }
    }
    vm.pc = resume;
    vm.localId = Get16(block + SAVED_LOCAL);
    Scr_SetObjectKind(inst, thread, SCR_TYPE_THREAD, 0);
    unsigned id = vm.localId;
    for (int k = vm.frameCount; k >= firstFrame; --k)
    {
        vm.frames[k].localId = id;
        id = Scr_GetParentThread(inst, id);
    }
    for (int k = firstFrame; k <= vm.frameCount; ++k)
    {
        unsigned count = Scr_PushLocalVariableIds(inst, vm.frames[k].localId);
        if (k < vm.frameCount)
            vm.frames[k].localCount = count;
        else
            vm.localCount = count;
    }
    if (block[SAVED_TIME] != (uint8_t)scr_varPub[inst].time)
        Scr_ResetLoopTimer(inst);
    if (scr_spareStack[inst])
        Scr_FreeSavedStack(inst, block);
    else
        scr_spareStack[inst] = block;
    return true;
}

// The time list of a script time, made when missing.
unsigned Scr_GetTimeList(int inst, unsigned time)
{
    return Scr_GetArrayChild(inst, scr_varPub[inst].timeArrayId, time);
}

void Scr_AddToTimeList(int inst, unsigned time, unsigned thread, uint8_t *block, bool atEnd)
{
    unsigned list = Scr_GetTimeList(inst, time);
    const unsigned name = VAR_OBJECT_KEY_BASE + thread;
    const unsigned bucket = Scr_ChildBucket(list, name);
    unsigned id = atEnd ? Scr_NewChildVariableAtEnd(name, inst, list, bucket)
                        : Scr_NewChildVariable(name, inst, list, bucket);
    Scr_SetRecordValue(inst, Scr_ChildEntry(inst, id)->index, (uint32_t)(uintptr_t)block, SCR_TYPE_STACK);
    Scr_SetObjectKind(inst, thread, SCR_TYPE_TIME_THREAD, time);
}

// Releases a saved stack's values from the top down, ending each function
// as its frame goes, until the function `stop` has ended: its caller then
// resumes at the current time with undefined as the call's result. With
// stop 0, or when stop is the outermost function, the thread ends whole.
void Scr_UnwindSavedStack(int inst, unsigned thread, uint8_t *block, unsigned stop)
{
    unsigned local = Get16(block + SAVED_LOCAL);
    for (unsigned i = Scr_SavedCount(block); i-- > 0;)
    {
        ScrStackValue v = Scr_SavedValue(block, i);
        if (v.type != SCR_TYPE_CODEPOS)
        {
            Scr_ReleaseStackSlot(inst, &v);
            continue;
        }
        const unsigned parent = Scr_GetParentThread(inst, local);
        Scr_EndThreadObject(local, inst);
        Scr_ReleaseObject(local, inst);
        if (local == stop)
        {
            Scr_SetSavedValue(block, i, ScrStackValue{0, SCR_TYPE_UNDEFINED});
            uint8_t *kept = Scr_ResizeSavedStack(inst, block, i + 1);
            Put32(kept + SAVED_POS, v.value);
            Put16(kept + SAVED_LOCAL, parent);
            Scr_AddToTimeList(inst, scr_varPub[inst].time, thread, kept, false);
            return;
        }
        local = parent;
    }
    Scr_EndThreadObject(thread, inst);
    Scr_ReleaseObject(thread, inst);
    Scr_FreeSavedStack(inst, block);
}

// A waiter whose object goes away: its functions end from the innermost
// one out, unless one of them (not the outermost) has end-on
// registrations: the thread then stays frozen there until they fire or go.
void Scr_FreezeSavedStack(int inst, unsigned thread, uint8_t *block, bool first)
{
    unsigned local = Get16(block + SAVED_LOCAL);
    for (unsigned i = Scr_SavedCount(block); i-- > 0;)
    {
        ScrStackValue v = Scr_SavedValue(block, i);
        if (v.type != SCR_TYPE_CODEPOS)
        {
            Scr_ReleaseStackSlot(inst, &v);
            continue;
        }
        if (Scr_HasPauseEntry(inst, local))
        {
            uint8_t *kept = Scr_ResizeSavedStack(inst, block, i + 1);
            Put32(kept + SAVED_POS, 0);
            Put16(kept + SAVED_LOCAL, local);
            Scr_ResetThreadObject(local, inst);
            if (first)
                Scr_SetObjectKind(inst, thread, SCR_TYPE_NOTIFY_THREAD, 0);
            unsigned record = Scr_GetVariable(inst, thread, VAR_NAME_ENDON_LIST);
            Scr_ChildEntry(inst, record)->typeWord =
                (Scr_ChildEntry(inst, record)->typeWord & ~(uint32_t)VAR_TYPE_MASK) | SCR_TYPE_STACK;
            Scr_ChildEntry(inst, record)->u.value = (uint32_t)(uintptr_t)kept;
            return;
        }
        const unsigned parent = Scr_GetParentThread(inst, local);
        Scr_EndThreadObject(local, inst);
        Scr_ReleaseObject(local, inst);
        local = parent;
    }
    if (!first)
        Scr_SafeRemoveVariable(VAR_NAME_ENDON_LIST, inst, thread);
    Scr_EndThreadObject(thread, inst);
    Scr_ReleaseObject(thread, inst);
    Scr_FreeSavedStack(inst, block);
}

bool Scr_IsFrozen(int inst, unsigned thread)
{
    const ScrVariable *t = Scr_ObjectEntry(inst, thread);
    return Scr_EntryType(t) == SCR_TYPE_NOTIFY_THREAD && Scr_EntryName(t) == 0;
}

uint8_t *Scr_TakeFrozenBlock(int inst, unsigned thread)
{
    unsigned record = Scr_FindVariable(thread, VAR_NAME_ENDON_LIST, inst);
    return record ? Scr_BlockOf(Scr_ValueOf(inst, record)) : nullptr;
}

// Checks the object and name operands of waittill, notify and endon.
void Scr_CheckNotifyOperands(int inst, int objectIndex, int nameIndex, const char *nameMessage)
{
    const ScrVm &vm = scr_vm[inst];
    const ScrStackValue *object = vm.top;
    char message[128];
    if (object->type != SCR_TYPE_OBJECT || Scr_GetObjectType(inst, object->value) >= SCR_TYPE_ARRAY)
    {
        snprintf(message, sizeof(message), "%s is not an object", Scr_StackTypeName(inst, object));
        scr_varPub[inst].errorIndex = objectIndex;
        Scr_Error(inst, message, false);
    }
    if (vm.top[-1].type != SCR_TYPE_STRING)
    {
        scr_varPub[inst].errorIndex = nameIndex;
        Scr_Error(inst, nameMessage, false);
    }
}

// Whether a waittillmatch's saved match values equal the notify's first
// arguments.
bool Scr_MatchesNotify(int inst, const uint8_t *block, const uint8_t *resume, const ScrStackValue *argTop)
{
    const unsigned m = *resume;
    const unsigned n = Scr_SavedCount(block);
    if (m > n)
        return false;
    ScrVarPub &pub = scr_varPub[inst];
    for (unsigned j = 0; j < m; ++j)
    {
        const ScrStackValue *arg = argTop - j;
        if (arg->type == SCR_TYPE_PRECODEPOS)
            return false;
        ScrStackValue left = Scr_SavedValue(block, n - m + j);
        ScrStackValue right = *arg;
        Scr_AddRefToValue(inst, left.type, left.value);
        Scr_AddRefToValue(inst, right.type, right.value);
        Scr_EvalEquality(inst, &left, &right);
        if (pub.errorMessage)
        {
            char message[1024];
            snprintf(message, sizeof(message), "%s", pub.errorMessage);
            Scr_ClearErrorMessage(inst);
            Scr_RuntimeError(inst, resume, 4 + (int)j, message, nullptr);
            Scr_ClearErrorMessage(inst);
            return false;
        }
        if (left.type != SCR_TYPE_INT || !left.value)
            return false;
    }
    return true;
}
} // namespace

void Scr_ResetLoopTimer(int inst)
{
    scr_vm[inst].localStack[0] = Scr_LoopClockMs();
}

void Scr_VmWait(int inst)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    const int rate = inst == SCRIPTINSTANCE_SERVER ? SCR_SERVER_TICKS_PER_SECOND : SCR_CLIENT_TICKS_PER_SECOND;
    const ScrStackValue *v = vm.top;
    long long ticks;
    if (v->type == SCR_TYPE_FLOAT)
    {
        float f;
        memcpy(&f, &v->value, sizeof(f));
        if (f < 0.0f)
        {
            pub.errorIndex = 2;
            Scr_Error(inst, "negative wait is not allowed", false);
        }
        const float product = f * (float)rate;
        // Rounded to the nearest: the floor of the sum, which for a sum
        // within the time's range is its 32-bit truncation (far cheaper here
        // than floor and a 64-bit conversion); a NaN counts as negative.
        const double sum = (double)product + 1.0 / 1073741824.0 + 0.5;
        ticks = sum >= (double)SCR_TIME_MASK ? (long long)SCR_TIME_MASK
                : sum >= 0.0                 ? (long long)(int32_t)sum
                                             : -1;
        if (ticks == 0 && f != 0.0f)
            ticks = 1;
    }
    else if (v->type == SCR_TYPE_INT)
    {
        ticks = (int32_t)((uint32_t)v->value * (uint32_t)rate);
    }
    else
    {
        char message[128];
        snprintf(message, sizeof(message), "type %s is not a float", Scr_StackTypeName(inst, v));
        pub.errorIndex = 2;
        Scr_Error(inst, message, false);
        return;
    }
    if (ticks >= SCR_TIME_MASK)
    {
        pub.errorIndex = 2;
        Scr_Error(inst, "wait is too long", false);
    }
    if (ticks < 0)
    {
        pub.errorIndex = 2;
        Scr_Error(inst, "negative wait is not allowed", false);
    }
    --vm.top;
    if (ticks > 0)
        Scr_ResetLoopTimer(inst);
    const unsigned wake = (pub.time + (unsigned)ticks) & SCR_TIME_MASK;
    uint8_t *block = Scr_SaveThreadStack(inst);
    Scr_AddToTimeList(inst, wake, vm.localId, block, false);
}

void Scr_VmWaitTillFrameEnd(int inst)
{
    ScrVm &vm = scr_vm[inst];
    const unsigned now = scr_varPub[inst].time;
    uint8_t *block = Scr_SaveThreadStack(inst);
    Scr_AddToTimeList(inst, now, vm.localId, block, true);
}

void Scr_VmWaittill(int inst, bool match)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    Scr_CheckNotifyOperands(inst, 2, 3, "first parameter of waittill must evaluate to a string");
    const unsigned object = vm.top->value;
    const ScrStringId name = (ScrStringId)vm.top[-1].value;
    vm.top -= 2;
    uint8_t *block = Scr_SaveThreadStack(inst);
    const unsigned thread = vm.localId;
    (void)match;   // the count byte is read when a notify arrives
    unsigned nameList = Scr_GetNameList(inst, object, name);
    unsigned id = Scr_GetNewObjectVariable(thread, inst, nameList);
    Scr_SetRecordValue(inst, Scr_ChildEntry(inst, id)->index, (uint32_t)(uintptr_t)block, SCR_TYPE_STACK);
    const unsigned self = Scr_ObjectEntry(inst, thread)->u.o.kindData;
    unsigned paused = Scr_GetOrMakeArray(inst, Scr_ChildEntry(inst, Scr_GetObjectVariable(self, inst, pub.pauseArrayId))->index);
    unsigned element = Scr_GetNewObjectVariable(thread, inst, paused);
    Scr_SetRecordValue(inst, Scr_ChildEntry(inst, element)->index, object, SCR_TYPE_OBJECT);
    Scr_SetObjectKind(inst, thread, SCR_TYPE_NOTIFY_THREAD, name);
}

void Scr_VmEndon(int inst)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    Scr_CheckNotifyOperands(inst, 1, 0, "first parameter of endon must evaluate to a string");
    const unsigned object = vm.top->value;
    const ScrStringId name = (ScrStringId)vm.top[-1].value;
    Scr_AddRefToObject(inst, vm.localId);
    const unsigned e = Scr_AllocThread(inst, vm.localId);
    unsigned nameList = Scr_GetNameList(inst, object, name);
    Scr_GetNewObjectVariable(e, inst, nameList);
    Scr_ReleaseObject(e, inst);
    unsigned paused =
        Scr_GetOrMakeArray(inst, Scr_ChildEntry(inst, Scr_GetObjectVariable(vm.localId, inst, pub.pauseArrayId))->index);
    unsigned element = Scr_GetNewObjectVariable(e, inst, paused);
    Scr_SetRecordValue(inst, Scr_ChildEntry(inst, element)->index, object, SCR_TYPE_OBJECT);
    Scr_SetObjectKind(inst, e, SCR_TYPE_NOTIFY_THREAD, name);
    vm.top -= 2;
}

bool Scr_VmNotify(int inst)
{
    ScrVm &vm = scr_vm[inst];
    if (vm.top > Scr_StackLimit(inst))
    {
        // The arguments were pushed past the value stack by the calls that
        // led here: the thread ends with all it holds, before a waiter's
        // saved stack takes any of them.
        Scr_StackOverflowError(inst, vm.opPos);
        Scr_VmKillRunningThread(inst);
        return true;
    }
    Scr_CheckNotifyOperands(inst, 2, 1, "first parameter of notify must evaluate to a string");
    const unsigned object = vm.top->value;
    const ScrStringId name = (ScrStringId)vm.top[-1].value;
    ScrFrame *f = Scr_CurrentFrame(vm);
    f->pos = vm.pc;
    Scr_DeliverNotify(inst, object, name, vm.top - 2);
    vm.pc = Scr_CurrentFrame(vm)->pos;
    Scr_ReleaseObject(object, inst);
    Scr_ReleaseString(name, inst);
    vm.top -= 2;
    while (vm.top->type != SCR_TYPE_PRECODEPOS)
    {
        Scr_ReleaseStackSlot(inst, vm.top);
        --vm.top;
    }
    --vm.top;
    return false;
}

void Scr_DeliverNotify(int inst, unsigned object, ScrStringId name, ScrStackValue *argTop)
{
    ScrVarPub &pub = scr_varPub[inst];
    unsigned notifyRecord = Scr_FindVariable(object, VAR_NAME_NOTIFY_LIST, inst);
    if (!notifyRecord)
        return;
    unsigned nameRecord = Scr_FindVariable(Scr_ValueOf(inst, notifyRecord), name, inst);
    if (!nameRecord)
        return;
    const unsigned nameList = Scr_ValueOf(inst, nameRecord);
    Scr_AddRefToObject(inst, nameList);
    const bool outerInNotify = pub.inNotify;
    pub.inNotify = true;
    unsigned argCount = 0;
    while (argTop[-(int)argCount].type != SCR_TYPE_PRECODEPOS)
        ++argCount;

    // From the oldest element, the list's last record; an element's id
    // (a search of its hash chain) is needed only to step past a waiter
    // whose match fails.
    auto newerThan = [&](unsigned record)
    {
        const unsigned newer = Scr_ChildEntry(inst, Scr_IdOfChild(inst, nameList, record))->prev;
        return newer ? Scr_ChildEntry(inst, newer)->index : 0;
    };
    // After a waiter wakes or an end-on fires the walk goes on past the
    // newest waiter it passed over: the ones it passed over stay, and a
    // second look would compare (and report a bad comparison) again. Ending
    // a thread takes no element older than its end-on; should that one be
    // gone all the same, the walk starts over from the oldest.
    unsigned passedOver = 0;
    auto nextAfterRemoval = [&]()
    {
        const unsigned kept = passedOver ? Scr_FindObjectVariable(nameList, passedOver, inst) : 0;
        return kept ? newerThan(kept) : Scr_ObjectEntry(inst, nameList)->prev;
    };
    for (unsigned record = Scr_ObjectEntry(inst, nameList)->prev; record;)
    {
        const ScrVariable *element = Scr_ChildEntry(inst, record);
        const unsigned thread = Scr_EntryName(element) - VAR_OBJECT_KEY_BASE;
        if (Scr_EntryType(element) != SCR_TYPE_STACK)
        {
            // An end-on registration: its maker's function ends.
            const unsigned maker = Scr_ObjectEntry(inst, thread)->u.o.kindData;
            Scr_AddRefToObject(inst, thread);
            Scr_UnlinkNotifyWaiter(inst, object, thread);
            Scr_ReleaseObject(maker, inst);
            Scr_ObjectEntry(inst, thread)->u.o.kindData = 0;
            Scr_SetObjectKind(inst, thread, SCR_TYPE_REMOVED_THREAD, 0);
            Scr_RemovePauseEntry(inst, maker, thread);
            Scr_ReleaseObject(thread, inst);
            Scr_KillThread(inst, maker);
            record = nextAfterRemoval();
            continue;
        }
        uint8_t *block = Scr_BlockOf(element->u.value);
        const uint8_t *resume = Scr_SavedPos(block);
        bool matched = false;
        if (resume[-1] == OP_WaittillMatch)
        {
            if (!Scr_MatchesNotify(inst, block, resume, argTop))
            {
                passedOver = thread;
                record = newerThan(record);
                continue;
            }
            Put32(block + SAVED_POS, (uint32_t)(uintptr_t)(resume + 1));
            matched = true;
        }
        const unsigned self = Scr_ObjectEntry(inst, thread)->u.o.kindData;
        Scr_AddRefToObject(inst, thread);
        Scr_UnlinkNotifyWaiter(inst, object, thread);
        Scr_RemovePauseEntry(inst, self, thread);
        if (argCount && !matched)
        {
            const unsigned n = Scr_SavedCount(block);
            block = Scr_ResizeSavedStack(inst, block, n + argCount);
            for (unsigned j = 0; j < argCount; ++j)
            {
                ScrStackValue arg = argTop[-(int)(argCount - 1 - j)];
                Scr_AddRefToValue(inst, arg.type, arg.value);
                Scr_SetSavedValue(block, n + j, arg);
            }
        }
        Scr_AddToTimeList(inst, pub.time, thread, block, false);
        Scr_ReleaseObject(thread, inst);
        record = nextAfterRemoval();
    }
    Scr_ReleaseObject(nameList, inst);
    pub.inNotify = outerInNotify;
}

void Scr_KillThread(int inst, unsigned localId)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    const unsigned thread = Scr_GetSelfThread(localId, inst);
    const unsigned kind = Scr_GetObjectType(inst, thread);
    if (kind == SCR_TYPE_THREAD)
    {
        int k = vm.frameCount;
        while (k > 0 && vm.frames[k].localId != localId)
            --k;
        if (k <= 0)
            return;
        for (int j = k; j <= vm.frameCount; ++j)
        {
            if (j > k)
            {
                unsigned id = vm.frames[j].localId;
                if (!id || Scr_GetObjectType(inst, id) != SCR_TYPE_CHILD_THREAD)
                    break;
            }
            vm.frames[j].pos = scr_removedThreadPos;
        }
        return;
    }
    uint8_t *block = nullptr;
    if (kind == SCR_TYPE_TIME_THREAD)
    {
        const unsigned wake = Scr_EntryName(Scr_ObjectEntry(inst, thread));
        unsigned listRecord = Scr_FindVariable(pub.timeArrayId, wake, inst);
        if (!listRecord)
            return;
        unsigned list = Scr_ValueOf(inst, listRecord);
        unsigned record = Scr_FindObjectVariable(list, thread, inst);
        if (!record)
            return;
        block = Scr_BlockOf(Scr_ValueOf(inst, record));
        Scr_SetObjectKind(inst, thread, SCR_TYPE_THREAD, 0);
        Scr_AddRefToObject(inst, thread);
        Scr_RemoveVariable(VAR_OBJECT_KEY_BASE + thread, inst, list);
        if (!Scr_ObjectEntry(inst, list)->nextSibling && wake != pub.time)
            Scr_RemoveVariable(wake, inst, pub.timeArrayId);
        Scr_ReleaseObject(thread, inst);
    }
    else if (kind == SCR_TYPE_NOTIFY_THREAD)
    {
        Scr_AddRefToObject(inst, thread);
        if (Scr_IsFrozen(inst, thread))
        {
            block = Scr_TakeFrozenBlock(inst, thread);
            Scr_SafeRemoveVariable(VAR_NAME_ENDON_LIST, inst, thread);
            Scr_SetObjectKind(inst, thread, SCR_TYPE_THREAD, 0);
        }
        else
        {
            const unsigned self = Scr_ObjectEntry(inst, thread)->u.o.kindData;
            const unsigned object = Scr_FindPausedOn(inst, self, thread);
            const ScrStringId name = (ScrStringId)Scr_EntryName(Scr_ObjectEntry(inst, thread));
            unsigned notifyRecord = object ? Scr_FindVariable(object, VAR_NAME_NOTIFY_LIST, inst) : 0;
            unsigned nameRecord = notifyRecord ? Scr_FindVariable(Scr_ValueOf(inst, notifyRecord), name, inst) : 0;
            unsigned element =
                nameRecord ? Scr_FindObjectVariable(Scr_ValueOf(inst, nameRecord), thread, inst) : 0;
            if (element)
                block = Scr_BlockOf(Scr_ValueOf(inst, element));
            if (object)
            {
                Scr_AddRefToObject(inst, object);
                Scr_UnlinkNotifyWaiter(inst, object, thread);
                Scr_RemovePauseEntry(inst, self, thread);
                Scr_ReleaseObject(object, inst);
            }
        }
        Scr_ReleaseObject(thread, inst);
    }
    if (block)
        Scr_UnwindSavedStack(inst, thread, block, localId);
}

void Scr_UnlinkEndon(int inst, unsigned object, unsigned thread)
{
    Scr_UnlinkNotifyWaiter(inst, object, thread);
}

void Scr_CancelNotifyList(int inst, unsigned object)
{
    ScrVarPub &pub = scr_varPub[inst];
    Scr_AddRefToObject(inst, object);
    for (;;)
    {
        unsigned notifyRecord = Scr_FindVariable(object, VAR_NAME_NOTIFY_LIST, inst);
        if (!notifyRecord)
            break;
        unsigned notifyArray = Scr_ValueOf(inst, notifyRecord);
        unsigned nameRecord = Scr_ObjectEntry(inst, notifyArray)->nextSibling;
        if (!nameRecord)
        {
            Scr_RemoveVariable(VAR_NAME_NOTIFY_LIST, inst, object);
            break;
        }
        unsigned nameList = Scr_ValueOf(inst, nameRecord);
        unsigned record = Scr_ObjectEntry(inst, nameList)->nextSibling;
        if (!record)
        {
            Scr_RemoveVariable(Scr_EntryName(Scr_ChildEntry(inst, nameRecord)), inst, notifyArray);
            continue;
        }
        const ScrVariable *element = Scr_ChildEntry(inst, record);
        const unsigned thread = Scr_EntryName(element) - VAR_OBJECT_KEY_BASE;
        Scr_AddRefToObject(inst, thread);
        if (Scr_EntryType(element) == SCR_TYPE_STACK)
        {
            uint8_t *block = Scr_BlockOf(element->u.value);
            const unsigned self = Scr_ObjectEntry(inst, thread)->u.o.kindData;
            Scr_RemovePauseEntry(inst, self, thread);
            Scr_UnlinkNotifyWaiter(inst, object, thread);
            Scr_ReleaseObject(thread, inst);
            Scr_FreezeSavedStack(inst, thread, block, true);
            continue;
        }
        const unsigned maker = Scr_ObjectEntry(inst, thread)->u.o.kindData;
        Scr_RemovePauseEntry(inst, maker, thread);
        Scr_UnlinkNotifyWaiter(inst, object, thread);
        const unsigned owner = Scr_GetSelfThread(maker, inst);
        if (Scr_IsFrozen(inst, owner))
        {
            uint8_t *block = Scr_TakeFrozenBlock(inst, owner);
            if (block)
                Scr_FreezeSavedStack(inst, owner, block, false);
        }
        Scr_ReleaseObject(maker, inst);
        Scr_ObjectEntry(inst, thread)->u.o.kindData = 0;
        Scr_SetObjectKind(inst, thread, SCR_TYPE_REMOVED_THREAD, 0);
        Scr_ReleaseObject(thread, inst);
    }
    Scr_ReleaseObject(object, inst);
    (void)pub;
}

void Scr_KillTimeList(int inst, unsigned list)
{
    while (unsigned record = Scr_ObjectEntry(inst, list)->nextSibling)
    {
        const ScrVariable *element = Scr_ChildEntry(inst, record);
        const unsigned thread = Scr_EntryName(element) - VAR_OBJECT_KEY_BASE;
        uint8_t *block = Scr_EntryType(element) == SCR_TYPE_STACK ? Scr_BlockOf(element->u.value) : nullptr;
        Scr_AddRefToObject(inst, thread);
        Scr_SetObjectKind(inst, thread, SCR_TYPE_THREAD, 0);
        Scr_RemoveFirstChild(inst, list);
        Scr_ReleaseObject(thread, inst);
        if (block)
            Scr_UnwindSavedStack(inst, thread, block, 0);
    }
}

void Scr_ForgetSpareStack(int inst)
{
    scr_spareStack[inst] = nullptr;
}

void Scr_FreeThreads(int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    if (!pub.timeArrayId)
        return;
    Scr_FreeSpareStack(inst);
    while (unsigned record = Scr_ObjectEntry(inst, pub.timeArrayId)->nextSibling)
    {
        const unsigned name = Scr_EntryName(Scr_ChildEntry(inst, record));
        unsigned list = Scr_ValueOf(inst, record);
        Scr_AddRefToObject(inst, list);
        Scr_KillTimeList(inst, list);
        Scr_SafeRemoveVariable(name, inst, pub.timeArrayId);
        Scr_ReleaseObject(list, inst);
    }
    for (int guard = 0; guard < VARIABLELIST_CHILD_COUNT; ++guard)
    {
        unsigned record = Scr_ObjectEntry(inst, pub.pauseArrayId)->nextSibling;
        if (!record)
            break;
        unsigned list = Scr_ValueOf(inst, record);
        unsigned element = Scr_ObjectEntry(inst, list)->nextSibling;
        if (!element)
        {
            Scr_RemoveVariable(Scr_EntryName(Scr_ChildEntry(inst, record)), inst, pub.pauseArrayId);
            continue;
        }
        Scr_CancelNotifyList(inst, Scr_ValueOf(inst, element));
    }
}

int Scr_DescribeSavedStack(int inst, uint32_t value, const uint8_t **positions, int max, float *varUsage,
                           float *endonUsage)
{
    const uint8_t *block = Scr_BlockOf(value);
    const unsigned pause = scr_varPub[inst].pauseArrayId;
    int count = 0;
    positions[count++] = Scr_SavedPos(block);
    float var = 0.0f, endon = 0.0f;
    unsigned local = Get16(block + SAVED_LOCAL);
    auto addLocal = [&](unsigned object) {
        if (!object)
            return;
        var += Scr_ObjectUsage(inst, object);
        unsigned record = pause ? Scr_FindObjectVariable(pause, object, inst) : 0;
        if (record)
            endon += Scr_ObjectUsage(inst, Scr_ValueOf(inst, record));
    };
    addLocal(local);
    for (unsigned i = Scr_SavedCount(block); i-- > 0;)
    {
        ScrStackValue v = Scr_SavedValue(block, i);
        if (v.type == SCR_TYPE_CODEPOS)
        {
            if (count < max)
                positions[count++] = reinterpret_cast<const uint8_t *>((uintptr_t)v.value);
            local = Scr_GetParentThread(inst, local);
            addLocal(local);
        }
        else if (v.type == SCR_TYPE_OBJECT && Scr_GetObjectType(inst, v.value) == SCR_TYPE_ARRAY)
        {
            var += Scr_ObjectUsage(inst, v.value) / (float)(Scr_GetRefCount(inst, v.value) + 1);
        }
    }
    *varUsage = var;
    *endonUsage = endon;
    return count;
}

void Scr_PrintCodePosition(int inst, const uint8_t *codePos, int channel)
{
    Scr_PrintCodePos(inst, codePos, channel, 0);
}

// ---------------------------------------------------------------------------
// Threads started and notifies sent by game code.

unsigned Scr_ExecuteThread(int inst, unsigned thread, const uint8_t *codePos, unsigned paramCount)
{
    ScrVm &vm = scr_vm[inst];
    Scr_ClearReturnValues(inst);
    ScrStackValue *start = vm.argTop - paramCount;
    const unsigned savedPushed = vm.pushedCount - paramCount;
    if (vm.frameCount >= SCR_VM_MAX_GAME_FRAMES)
    {
        Scr_EndThreadObject(thread, inst);
        for (; vm.argTop > start; --vm.argTop)
            Scr_ReleaseStackSlot(inst, vm.argTop);
        start[1] = ScrStackValue{0, SCR_TYPE_UNDEFINED};
        vm.argTop = start + 1;
        vm.pushedCount = savedPushed + 1;
        Scr_SetErrorMessage(inst, "script stack overflow (too many embedded function calls)");
        char message[128];
        snprintf(message, sizeof(message), "%s", scr_varPub[inst].errorMessage);
        Scr_RuntimeError(inst, codePos, 0, message, nullptr);
        Scr_ClearErrorMessage(inst);
        return thread;
    }
    const uint8_t *savedPc = vm.pc;
    const unsigned savedLocal = vm.localId;
    const unsigned savedCount = vm.localCount;
    ScrStackValue *savedTop = vm.top;
    ScrStackValue *savedStart = vm.threadStart;
    const int savedDepth = vm.threadDepth;
    const bool separator = vm.frameCount > 0;
    if (separator)
    {
        ++vm.frameCount;
        Scr_CurrentFrame(vm)->localId = 0;
    }
    Scr_CurrentFrame(vm)->pos = codePos;
    ++vm.frameCount;
    Scr_CurrentFrame(vm)->localId = thread;
    const uint32_t savedType = start->type;
    start->type = SCR_TYPE_PRECODEPOS;
    vm.pushedCount = 0;
    vm.pc = codePos;
    vm.localId = thread;
    vm.localCount = 0;
    vm.top = vm.argTop;
    vm.threadStart = start;
    vm.threadDepth = 0;
    Scr_RunInterpreter(inst);
    vm.pc = savedPc;
    vm.localId = savedLocal;
    vm.localCount = savedCount;
    vm.top = savedTop;
    vm.threadStart = savedStart;
    vm.threadDepth = savedDepth;
    start->type = savedType;
    vm.argTop = start + 1;
    vm.pushedCount = savedPushed + 1;
    Scr_ClearScratchVariable(inst);
    if (separator)
        --vm.frameCount;
    return thread;
}

namespace
{
const uint8_t *Scr_HandleCodePos(int inst, unsigned handle)
{
    const uint8_t *start = Scr_GetProgramStart(inst);
    if (!start || !handle || start + handle >= Scr_GetProgramEnd(inst))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "bad script function handle %u", handle);
    return start + handle;
}

// returnedObject, when given, receives the object the thread returned (with
// a reference) or 0.
unsigned Scr_StartThread(int inst, unsigned self, unsigned handle, unsigned paramCount,
                         unsigned *returnedObject = nullptr)
{
    ScrVm &vm = scr_vm[inst];
    const uint8_t *codePos = Scr_HandleCodePos(inst, handle);
    if (!vm.frameCount)
        Scr_ResetLoopTimer(inst);
    Scr_AddRefToObject(inst, self);
    unsigned thread = Scr_AllocThread(inst, self);
    Scr_ExecuteThread(inst, thread, codePos, paramCount);
    if (returnedObject)
    {
        *returnedObject = vm.argTop->type == SCR_TYPE_OBJECT ? vm.argTop->value : 0;
        if (*returnedObject)
            Scr_AddRefToObject(inst, *returnedObject);
    }
    Scr_ReleaseStackSlot(inst, vm.argTop);
    --vm.argTop;
    --vm.pushedCount;
    return thread;
}

unsigned Scr_EntityObjectFor(int inst, int entnum, int classNum, int localClient, bool create)
{
    ScrClassRecord &rec = scr_varPub[inst].classes[classNum];
    if (!rec.entArrayId)
    {
        if (!create)
            return 0;
        rec.entArrayId = (uint16_t)Scr_AllocArray(inst);
    }
    if (create)
        return Scr_GetEntityObject(entnum, inst, classNum, localClient);
    int key = entnum + (inst == SCRIPTINSTANCE_CLIENT ? localClient * SCR_LOCAL_CLIENT_KEY_STRIDE : 0);
    unsigned record = Scr_FindArrayVariable(rec.entArrayId, key, inst);
    if (!record || Scr_EntryType(Scr_ChildEntry(inst, record)) != SCR_TYPE_OBJECT)
        return 0;
    return Scr_ValueOf(inst, record);
}

// The running built-in's own arguments stay below the notify's parameters
// (none when it pushed any, since a push clears them), so that a built-in
// may notify and then still read its arguments.
void Scr_NotifyObject(int inst, unsigned object, ScrStringId name, unsigned paramCount)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue *start = vm.argTop - paramCount;
    if (object)
    {
        const uint32_t savedType = start->type;
        start->type = SCR_TYPE_PRECODEPOS;
        Scr_DeliverNotify(inst, object, name, vm.argTop);
        start->type = savedType;
    }
    for (; vm.argTop > start; --vm.argTop)
        Scr_ReleaseStackSlot(inst, vm.argTop);
    vm.pushedCount -= paramCount;
}
} // namespace

unsigned Scr_ExecLevelThread(int inst, unsigned handle, unsigned paramCount)
{
    return Scr_StartThread(inst, scr_varPub[inst].levelId, handle, paramCount);
}

unsigned Scr_ExecLevelThreadReturningObject(int inst, unsigned handle, unsigned paramCount)
{
    unsigned object = 0;
    Scr_ReleaseObject(Scr_StartThread(inst, scr_varPub[inst].levelId, handle, paramCount, &object), inst);
    return object;
}

void Scr_ReleaseObjectRef(int inst, unsigned object)
{
    Scr_ReleaseObject(object, inst);
}

unsigned Scr_AllocObject(int inst)
{
    return Scr_AllocObjectVariable(inst);
}

unsigned Scr_ExecEntityThread(int inst, int entnum, unsigned handle, unsigned paramCount, int localClient)
{
    unsigned self = Scr_EntityObjectFor(inst, entnum, SCR_CLASS_ENTITY, localClient, true);
    return Scr_StartThread(inst, self, handle, paramCount);
}

void Scr_ExecDetachedLevelThread(int inst, unsigned handle)
{
    Scr_ReleaseObject(Scr_ExecLevelThread(inst, handle, 0), inst);
}

void Scr_FreeThread(unsigned thread, int inst)
{
    Scr_ReleaseObject(thread, inst);
}

bool Scr_IsThreadAlive(unsigned thread, int inst)
{
    if (!thread || thread > VARIABLELIST_OBJECT_COUNT)
        return false;
    const unsigned type = Scr_GetObjectType(inst, thread);
    return type >= SCR_TYPE_THREAD && type <= SCR_TYPE_CHILD_THREAD;
}

void Scr_NotifyLevel(int inst, ScrStringId name, unsigned paramCount)
{
    Scr_NotifyObject(inst, scr_varPub[inst].levelId, name, paramCount);
}

void Scr_NotifyEntity(int inst, int entnum, int classNum, ScrStringId name, unsigned paramCount)
{
    unsigned object = (classNum >= 0 && classNum < SCR_CLASS_COUNT)
                          ? Scr_EntityObjectFor(inst, entnum, classNum, 0, false)
                          : 0;
    Scr_NotifyObject(inst, object, name, paramCount);
}

// ---------------------------------------------------------------------------
// Per-frame resumption.

namespace
{
// Whether a saved stack's functions fit the frames left above the running
// ones (its thread's own frame, one per codepos marker, and a separator).
bool Scr_SavedStackFitsFrames(const ScrVm &vm, const uint8_t *block)
{
    int needed = vm.frameCount + 2;
    const unsigned n = Scr_SavedCount(block);
    for (unsigned i = 0; i < n; ++i)
        if (Scr_SavedValue(block, i).type == SCR_TYPE_CODEPOS)
            ++needed;
    return needed < SCR_VM_MAX_FRAMES;
}
} // namespace

void Scr_RunWaitingThreads(int inst)
{
    ScrVm &vm = scr_vm[inst];
    ScrVarPub &pub = scr_varPub[inst];
    if (!pub.timeArrayId)
        return;
    const unsigned time = pub.time;
    unsigned listRecord = Scr_FindVariable(pub.timeArrayId, time, inst);
    if (!listRecord)
        return;
    // Game code may resume the threads of the time from inside a built-in
    // (an old animation script's handlers finish before a new one starts):
    // they then run above the running functions' frames and values and the
    // built-in's arguments, which all come back as they were.
    const bool nested = vm.frameCount > 0;
    const uint8_t *savedPc = vm.pc;
    const unsigned savedLocal = vm.localId;
    const unsigned savedCount = vm.localCount;
    uint32_t *savedLocalTop = vm.localTop;
    ScrStackValue *savedTop = vm.top;
    ScrStackValue *savedStart = vm.threadStart;
    ScrStackValue *savedArgTop = vm.argTop;
    const unsigned savedArgCount = vm.argCount;
    const unsigned savedPushed = vm.pushedCount;
    const int savedDepth = vm.threadDepth;
    const int savedFrames = vm.frameCount;
    ScrStackValue *base = &vm.stack[0];
    if (nested)
    {
        base = (vm.top > vm.argTop ? vm.top : vm.argTop) + 1;
        if (base >= Scr_StackLimit(inst))
            return;
        *base = ScrStackValue{0, SCR_TYPE_CODEPOS};
        ++vm.frameCount;
        Scr_CurrentFrame(vm)->localId = 0;
        vm.argCount = 0;
        vm.pushedCount = 0;
    }
    else
    {
        // Inside a built-in the running thread keeps its own loop timer.
        Scr_ResetLoopTimer(inst);
    }
    const unsigned list = Scr_ValueOf(inst, listRecord);
    Scr_AddRefToObject(inst, list);
    vm.threadStart = base;
    vm.threadDepth = 0;
    while (unsigned record = Scr_ObjectEntry(inst, list)->nextSibling)
    {
        const ScrVariable *element = Scr_ChildEntry(inst, record);
        const unsigned thread = Scr_EntryName(element) - VAR_OBJECT_KEY_BASE;
        uint8_t *block = Scr_BlockOf(element->u.value);
        // Too deep to resume here: the rest wait for the frame's own drain.
        if (nested && !Scr_SavedStackFitsFrames(vm, block))
            break;
        Scr_AddRefToObject(inst, thread);
        Scr_RemoveFirstChild(inst, list);
        Scr_ReleaseObject(thread, inst);
        vm.threadStart = base;
        if (!Scr_RestoreThreadStack(inst, thread, block))
            continue;
        unsigned done = Scr_RunInterpreter(inst);
        Scr_FreeSpareStack(inst);
        if (done)
            Scr_ReleaseObject(done, inst);
        Scr_ReleaseStackSlot(inst, base + 1);
        vm.top = base;
    }
    Scr_ReleaseObject(list, inst);
    Scr_ClearScratchVariable(inst);
    if (!nested)
    {
        vm.argTop = &vm.stack[0];
        vm.top = &vm.stack[0];
        Scr_SafeRemoveVariable(time, inst, pub.timeArrayId);
        return;
    }
    // The drain that runs this time, or the frame's, removes its list.
    *base = ScrStackValue{0, SCR_TYPE_UNDEFINED};
    vm.frameCount = savedFrames;
    vm.pc = savedPc;
    vm.localId = savedLocal;
    vm.localCount = savedCount;
    vm.localTop = savedLocalTop;
    vm.top = savedTop;
    vm.threadStart = savedStart;
    vm.argTop = savedArgTop;
    vm.argCount = savedArgCount;
    vm.pushedCount = savedPushed;
    vm.threadDepth = savedDepth;
}

void Scr_RunWaitingThreadsTimed(int inst)
{
    const unsigned start = (unsigned)Sys_Milliseconds();
    Scr_RunWaitingThreads(inst);
    scr_vm[inst].runTime += (unsigned)Sys_Milliseconds() - start;
}

void Scr_RunFrame(int inst)
{
    Scr_RunWaitingThreadsTimed(inst);
    Scr_FreeEntityList(inst);
    ScrVarPub &pub = scr_varPub[inst];
    pub.time = (pub.time + 1) & SCR_TIME_MASK;
}

unsigned Scr_GetScriptTime(int inst)
{
    return scr_varPub[inst].time;
}

void Scr_SetScriptTime(int inst, unsigned time)
{
    scr_varPub[inst].time = time & SCR_TIME_MASK;
}

unsigned Scr_GetRunMilliseconds(int inst)
{
    return scr_vm[inst].runTime;
}
