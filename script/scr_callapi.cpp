// The built-in call interface: how a handler reads its script arguments by
// index, pushes its one result, and how game code pushes the parameters of
// the threads and notifies that it starts.
#include "script/scr_vm_local.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"

namespace
{
// Argument 0 lies on top of the stack and higher indices lie below it: with argTop at slot 10 and
// argCount 3, index 2 is slot 8. Arguments can be read only until the first push, which drops them
// and sets argCount to 0.
ScrStackValue *Scr_Param(int inst, unsigned index)
{
    ScrVm &vm = scr_vm[inst];
    if (index >= vm.argCount)
    {
        char message[64];
        snprintf(message, sizeof(message), "parameter %u does not exist", index + 1);
        Scr_Error(inst, message, false);
    }
    return vm.argTop - index;
}

// "type %s is not <what>" for the parameter's type.
[[noreturn]] void Scr_ParamTypeError(int inst, unsigned index, const char *what, const ScrStackValue *v)
{
    char message[128];
    snprintf(message, sizeof(message), "type %s is not %s", Scr_StackTypeName(inst, v), what);
    Scr_ParamError(index, inst, message);
    // A script error raised from a handler always unwinds into the
    // interpreter; only the notify mode returns, and no handler runs there.
    Com_Error(ERR_DROP, "%s", message);
}

// The animation readers' failures: the message replaces any pending one and
// the argument is released and left undefined before the error is raised.
[[noreturn]] void Scr_AnimParamError(int inst, unsigned index, ScrStackValue *v, const char *message)
{
    scr_varPub[inst].errorMessage = nullptr;
    Scr_SetErrorMessage(inst, message);
    // Callers format the message before this point, since it describes what the slot loses here.
    // Setting the slot to undefined keeps later stack cleanup from releasing the same reference
    // twice.
    Scr_ReleaseStackSlot(inst, v);
    *v = ScrStackValue{0, SCR_TYPE_UNDEFINED};
    Scr_ParamError(index, inst, message);
    Com_Error(ERR_DROP, "%s", message);
}

// The name of the script tree whose list this is, or the list's own name.
const char *Scr_AnimTreeNameOfList(const XAnim *anims)
{
    const char *name;
    for (int slot = 1; anims && slot <= 127; ++slot)
    {
        if (Scr_GetScriptAnimTree(slot, &name) == anims)
            return name;
    }
    return anims && anims->debugName ? anims->debugName : "";
}

// The first push of a handler releases its arguments, so the result takes the place of the lowest
// one: with arguments in slots 8 to 10, argTop falls to 7 and the result lands in 8. Later pushes
// find argCount 0 and go on upwards. The slot comes back with its old contents but already
// counted, so the caller has to fill it.
ScrStackValue *Scr_PushSlot(int inst)
{
    ScrVm &vm = scr_vm[inst];
    Scr_ClearReturnValues(inst);
    if (vm.argTop >= &vm.stack[SCR_VM_STACK_SIZE - 1])
        Sys_Error("Internal script stack overflow");
    ++vm.pushedCount;
    return ++vm.argTop;
}

// The cast changes the argument in place, so the stack slot owns the string. The returned id
// carries no reference of its own and is sure to last only as long as the argument, which the
// first push ends.
ScrStringId Scr_ParamAsString(int inst, unsigned index)
{
    ScrStackValue *v = Scr_Param(inst, index);
    if (!Scr_CastToString(inst, v))
    {
        char message[128];
        snprintf(message, sizeof(message), "cannot cast %s to string", Scr_StackTypeName(inst, v));
        Scr_ParamError(index, inst, message);
    }
    return (ScrStringId)v->value;
}
} // namespace

unsigned Scr_GetNumParam(int inst)
{
    return scr_vm[inst].argCount;
}

// No conversion takes place: a float argument such as 2.0 is an error here, whereas Scr_GetFloat
// accepts an int.
int Scr_GetInt(int inst, unsigned index)
{
    ScrStackValue *v = Scr_Param(inst, index);
    if (v->type != SCR_TYPE_INT)
        Scr_ParamTypeError(inst, index, "an int", v);
    return (int32_t)v->value;
}

float Scr_GetFloat(int inst, unsigned index)
{
    ScrStackValue *v = Scr_Param(inst, index);
    // An int is converted by value, so 3 reads as 3.0; past 16,777,216 a float can't hold every
    // int and the result may be rounded.
    if (v->type == SCR_TYPE_INT)
        return (float)(int32_t)v->value;
    if (v->type != SCR_TYPE_FLOAT)
        Scr_ParamTypeError(inst, index, "a float", v);
    float f;
    memcpy(&f, &v->value, sizeof(f));
    return f;
}

void Scr_GetVector(int inst, unsigned index, float *out)
{
    ScrStackValue *v = Scr_Param(inst, index);
    if (v->type != SCR_TYPE_VECTOR)
        Scr_ParamTypeError(inst, index, "a vector", v);
    memcpy(out, Scr_VectorOf(v->value), 3 * sizeof(float));
}

ScrStringId Scr_GetConstString(int inst, unsigned index)
{
    return Scr_ParamAsString(inst, index);
}

const char *Scr_GetString(int inst, unsigned index)
{
    return Scr_StringFromId(Scr_ParamAsString(inst, index), inst);
}

// Undefined is an accepted value here and gives 0, but a missing argument still fails in
// Scr_Param.
ScrStringId Scr_GetConstStringOrUndefined(int inst)
{
    if (Scr_Param(inst, 0)->type == SCR_TYPE_UNDEFINED)
        return 0;
    return Scr_ParamAsString(inst, 0);
}

// Replaces the argument itself with its lowercase form, so that the stack slot owns the new string
// and the returned id lasts as long as the argument.
ScrStringId Scr_GetConstLowercaseString(int inst, unsigned index)
{
    ScrStringId id = Scr_ParamAsString(inst, index);
    const char *text = Scr_StringFromId(id, inst);
    const int length = Scr_GetStringLength(id, inst);
    // Refused before copying: the buffer holds 8,191 characters.
    if (length > SCR_MAX_LOWERCASE_LENGTH - 1)
    {
        Scr_ParamError(index, inst, "max string length exceeded");
    }
    char lower[SCR_MAX_LOWERCASE_LENGTH];
    for (int i = 0; i < length; ++i)
        lower[i] = (char)tolower((unsigned char)text[i]);
    lower[length] = 0;
    ScrStringId lowered = Scr_InternString(lower, inst, 0);
    ScrStackValue *v = scr_vm[inst].argTop - index;
    v->value = lowered;
    // Released only after the text was copied and the slot holds the new id. If the text was
    // already lowercase, both ids are the same and this gives back just the extra reference that
    // interning took.
    Scr_ReleaseString(id, inst);
    return lowered;
}

const char *Scr_GetDebugString(int inst, unsigned index)
{
    ScrStackValue *v = Scr_Param(inst, index);
    Scr_CastDebugString(inst, v);
    return v->value ? Scr_StringFromId((ScrStringId)v->value, inst) : nullptr;
}

ScrStringId Scr_GetLocalizedString(unsigned index)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStackValue *v = Scr_Param(inst, index);
    if (v->type != SCR_TYPE_ISTRING)
        Scr_ParamTypeError(inst, index, "a localized string", v);
    return (ScrStringId)v->value;
}

// The slot holds the function's address; the handle is its offset in the program: start 0x1000 and
// address 0x1234 give 0x234.
unsigned Scr_GetFunctionHandle()
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStackValue *v = Scr_Param(inst, 0);
    if (v->type != SCR_TYPE_FUNCTION)
        Scr_ParamTypeError(inst, 0, "a function", v);
    return (unsigned)(reinterpret_cast<const uint8_t *>((uintptr_t)v->value) - Scr_GetProgramStart(inst));
}

// An anim value packs the tree's slot in the upper 16 bits and the anim's index in the lower 16:
// 0x00030012 is anim 18 of tree slot 3. Without a tree to compare with, the value is returned
// unchecked.
uint32_t Scr_GetAnim(unsigned index, const XAnimTree *tree)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStackValue *v = Scr_Param(inst, index);
    char message[1024];
    if (v->type != SCR_TYPE_ANIMATION)
    {
        snprintf(message, sizeof(message), "type %s is not an anim", Scr_StackTypeName(inst, v));
        Scr_AnimParamError(inst, index, v, message);
    }
    const uint32_t value = v->value;
    if (!tree)
        return value;
    const char *treeName;
    const XAnim *anims = Scr_GetScriptAnimTree((int)(value >> 16), &treeName);
    if (anims == tree->anims)
        return value;
    const unsigned animIndex = value & 0xFFFF;
    const char *animName = anims && (int)animIndex < anims->size ? XAnimGetAnimDebugName(animIndex, anims) : "";
    snprintf(message, sizeof(message), "anim '%s' in animtree '%s' does not belong to the entity's animtree '%s'",
             animName, treeName, Scr_AnimTreeNameOfList(tree->anims));
    Scr_AnimParamError(inst, index, v, message);
}

// An anim tree arrives as a plain int, its slot number, so every int passes the type check and the
// slot lookup has to catch numbers that have no tree.
XAnim *Scr_GetAnimTree()
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStackValue *v = Scr_Param(inst, 0);
    char message[128];
    if (v->type != SCR_TYPE_INT)
    {
        snprintf(message, sizeof(message), "type %s is not an animtree", Scr_StackTypeName(inst, v));
        Scr_AnimParamError(inst, 0, v, message);
    }
    const char *name;
    XAnim *anims = Scr_GetScriptAnimTree((int32_t)v->value, &name);
    if (!anims)
        Scr_AnimParamError(inst, 0, v, "bad anim tree");
    return anims;
}

void Scr_GetEntityRef(int inst, unsigned index, ScrEntRef *out)
{
    ScrStackValue *v = Scr_Param(inst, index);
    if (v->type != SCR_TYPE_OBJECT || Scr_GetObjectType(inst, v->value) != SCR_TYPE_ENTITY)
        Scr_ParamTypeError(inst, index, "an entity", v);
    const ScrVariable *e = Scr_ObjectEntry(inst, v->value);
    // kindData packs the entity number in the low 14 bits and the client above them: 0x4005 gives
    // entity 5, client 1. The class number is stored as the entry's name.
    out->entnum = (uint16_t)(e->u.o.kindData & 0x3FFF);
    out->classnum = (uint16_t)Scr_EntryName(e);
    out->client = (uint16_t)(e->u.o.kindData >> 14);
}

unsigned Scr_GetObject(int inst)
{
    ScrStackValue *v = Scr_Param(inst, 0);
    if (v->type != SCR_TYPE_OBJECT)
        Scr_ParamTypeError(inst, 0, "an object", v);
    return v->value;
}

unsigned Scr_GetType(int inst, unsigned index)
{
    return Scr_Param(inst, index)->type;
}

const char *Scr_GetTypeNameOfParam(int inst)
{
    return Scr_GetTypeName(Scr_Param(inst, 0)->type);
}

unsigned Scr_GetObjectTypeOfParam(int inst, unsigned index)
{
    ScrStackValue *v = Scr_Param(inst, index);
    if (v->type != SCR_TYPE_OBJECT)
    {
        char message[128];
        snprintf(message, sizeof(message), "type %s is not an object", Scr_StackTypeName(inst, v));
        Scr_Error(inst, message, false);
    }
    return Scr_GetObjectType(inst, v->value);
}

void Scr_AddInt(int inst, int value)
{
    *Scr_PushSlot(inst) = ScrStackValue{(uint32_t)value, SCR_TYPE_INT};
}

void Scr_AddFloat(int inst, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    *Scr_PushSlot(inst) = ScrStackValue{bits, SCR_TYPE_FLOAT};
}

void Scr_AddUndefined(int inst)
{
    *Scr_PushSlot(inst) = ScrStackValue{0, SCR_TYPE_UNDEFINED};
}

// Taking the slot may release the arguments, and the reference is added only after that, so an
// object that came from an argument needs another holder.
void Scr_AddObject(int inst, unsigned object)
{
    ScrStackValue *slot = Scr_PushSlot(inst);
    Scr_AddRefToObject(inst, object);
    *slot = ScrStackValue{object, SCR_TYPE_OBJECT};
}

void Scr_AddString(int inst, const char *text)
{
    ScrStackValue *slot = Scr_PushSlot(inst);
    // The slot is already part of the stack, so it is marked undefined while the string is made;
    // the string type is set only when value holds the new id.
    slot->type = SCR_TYPE_UNDEFINED;
    slot->value = Scr_InternString(text, inst, 0);
    slot->type = SCR_TYPE_STRING;
}

void Scr_AddConstString(int inst, ScrStringId id)
{
    ScrStackValue *slot = Scr_PushSlot(inst);
    Scr_AddRefToStringId(id, inst);
    *slot = ScrStackValue{id, SCR_TYPE_STRING};
}

void Scr_AddLocalizedString(const char *text)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    ScrStackValue *slot = Scr_PushSlot(inst);
    slot->type = SCR_TYPE_UNDEFINED;
    slot->value = Scr_InternString(text, inst, 0);
    slot->type = SCR_TYPE_ISTRING;
}

void Scr_AddAnimation(uint32_t value)
{
    *Scr_PushSlot(SCRIPTINSTANCE_SERVER) = ScrStackValue{value, SCR_TYPE_ANIMATION};
}

void Scr_AddVector(int inst, float x, float y, float z)
{
    ScrStackValue *slot = Scr_PushSlot(inst);
    slot->type = SCR_TYPE_UNDEFINED;
    float *v = Scr_AllocVector(inst);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    *slot = ScrStackValue{(uint32_t)(uintptr_t)v, SCR_TYPE_VECTOR};
}

void Scr_MakeArray(int inst)
{
    ScrStackValue *slot = Scr_PushSlot(inst);
    slot->type = SCR_TYPE_UNDEFINED;
    *slot = ScrStackValue{Scr_AllocArray(inst), SCR_TYPE_OBJECT};
}

void Scr_AddStruct(int inst)
{
    const unsigned object = Scr_AllocStruct(inst);
    Scr_AddObject(inst, object);
    Scr_ReleaseObject(object, inst);   // the stack's reference is the only one
}

// Expects the array just below the new element, as after Scr_MakeArray and one push. The element
// is popped and the array is on top again, ready for the next one. The current size serves as the
// key: elements appended to an empty array get 0, 1, 2.
void Scr_AddArrayElement(int inst)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue value = *vm.argTop;
    unsigned array = vm.argTop[-1].value;
    --vm.argTop;
    --vm.pushedCount;
    unsigned id = Scr_GetArrayVariable((int)Scr_GetArraySize(inst, array), inst, array);
    Scr_SetVariableValue(inst, value, Scr_ChildEntry(inst, id)->index);
}

// Children run from the first (the newest) to the last, so the keys of an
// array built by appending come out newest first. The walk goes by records:
// the new array's elements may move the source's children to other ids, but
// never their records.
void Scr_AddArrayKeys(int inst, unsigned array)
{
    // The argument that the first push drops may hold the array's only
    // reference.
    Scr_AddRefToObject(inst, array);
    Scr_MakeArray(inst);
    for (unsigned record = Scr_ObjectEntry(inst, array)->nextSibling; record;)
    {
        const unsigned name = Scr_EntryName(Scr_ChildEntry(inst, record));
        // One number codes three kinds of key. What is not an int key is an object id if it lies
        // above VAR_OBJECT_KEY_BASE, which is then subtracted, and a string id otherwise.
        if (Scr_IsIntKeyName(name))
            Scr_AddInt(inst, Scr_NameIntKey(name));
        else if (name > VAR_OBJECT_KEY_BASE)
            Scr_AddObject(inst, name - VAR_OBJECT_KEY_BASE);
        else
            Scr_AddConstString(inst, (ScrStringId)name);
        Scr_AddArrayElement(inst);
        // Read after the append, which may have changed the id that the sibling goes by; an id
        // read earlier could be stale.
        const unsigned next = Scr_ChildEntry(inst, record)->nextSibling;
        record = next ? Scr_RecordOfId(inst, next) : 0;
    }
    Scr_ReleaseObject(array, inst);
}

// Walks from the last child back through prev, the opposite way to Scr_AddArrayKeys, until the
// visitor returns false. String and object keys are reported as -1, and no reference is added for
// the value.
void Scr_ForEachArrayElement(int inst, unsigned array, ScrArrayElementVisit visit, void *context)
{
    for (unsigned id = Scr_GetLastChildId(array, inst); id; id = Scr_ChildEntry(inst, id)->prev)
    {
        const ScrVariable *c = Scr_ChildEntry(inst, Scr_ChildEntry(inst, id)->index);
        const unsigned name = Scr_EntryName(c);
        const int key = Scr_IsIntKeyName(name) ? Scr_NameIntKey(name) : -1;
        if (!visit(context, key, Scr_EntryType(c), c->u.value))
            return;
    }
}

void Scr_AddArrayKeyedElement(int inst, ScrStringId key)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue value = *vm.argTop;
    unsigned array = vm.argTop[-1].value;
    --vm.argTop;
    --vm.pushedCount;
    Scr_SetVariableValue(inst, value, Scr_GetVariable(inst, array, key));
}

// Takes the value from the top of the stack and stores it in a field. A record of 0 means that
// there is no variable to write, and the value goes down the entity field path instead.
void Scr_PushObjectField(int inst, unsigned object, unsigned name)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue value = *vm.argTop;
    --vm.argTop;
    --vm.pushedCount;
    unsigned record = Scr_GetObjectFieldVariable(inst, object, name);
    if (record)
        Scr_SetVariableValue(inst, value, record);
    else
        Scr_SetEntityFieldValue(inst, value);
}

namespace
{
// The game's setter with the value slot as its one argument; *pending tells
// whether the slot still holds the value (the setter did not take it).
bool Scr_CallGameFieldSetter(int inst, unsigned classNum, int entnum, int localClient, int fieldIndex,
                             ScrStackValue *value, bool *pending)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue *savedTop = vm.argTop;
    const unsigned savedCount = vm.argCount;
    vm.argTop = value;
    vm.argCount = 1;
    bool accepted;
    if (inst == SCRIPTINSTANCE_SERVER)
        accepted = Scr_SetObjectField(classNum, entnum, fieldIndex) != 0;
    else if (classNum == SCR_CLASS_ENTITY)
        accepted = CScr_SetEntityField(fieldIndex, entnum, localClient) != 0;
    else
        accepted = true;   // the client instance has entity fields only: the value goes
    *pending = vm.argCount != 0;
    // A push inside the setter, such as a parameter for a thread it starts, runs
    // Scr_ClearReturnValues, which releases the value and brings argCount to 0; that is how
    // pending turns false. Here the surrounding call gets its arguments back.
    vm.argTop = savedTop;
    vm.argCount = savedCount;
    return accepted;
}

// The field handlers of Scr_UseGameFieldRoutines. The caller of a setter
// releases the value it took, so the setter leaves the reference alone.
template <int Inst>
bool Scr_GameFieldSetter(int classNum, int fieldIndex, int entnum, int localClient, ScrStackValue value)
{
    bool pending;
    return Scr_CallGameFieldSetter(Inst, (unsigned)classNum, entnum, localClient, fieldIndex, &value, &pending);
}

// Field handlers get no instance argument, so the instance is fixed as a template parameter.
template <int Inst> ScrStackValue Scr_GameFieldGetter(int classNum, int fieldIndex, int entnum, int localClient)
{
    return Scr_GetEntityFieldValue(Inst, (unsigned)classNum, entnum, localClient, fieldIndex);
}
}   // namespace

bool Scr_SetEntityFieldFromStack(int inst, unsigned classNum, int entnum, int localClient, int fieldIndex,
                                 ScrStackValue *value)
{
    bool pending;
    const bool accepted = Scr_CallGameFieldSetter(inst, classNum, entnum, localClient, fieldIndex, value, &pending);
    // A refused value is not released here and stays the caller's concern; an accepted one is
    // released unless a push in the setter did so already.
    if (accepted && pending)
        Scr_ReleaseStackSlot(inst, value);
    return accepted;
}

void Scr_UseGameFieldRoutines(int inst)
{
    // The else branch takes every instance but the server for the client, so a third one would
    // silently get the client's handlers.
    static_assert(SCRIPTINSTANCE_COUNT == 2, "one pair of handlers per instance");
    if (inst == SCRIPTINSTANCE_SERVER)
        Scr_SetFieldHandlers(inst,
                             {Scr_GameFieldSetter<SCRIPTINSTANCE_SERVER>, Scr_GameFieldGetter<SCRIPTINSTANCE_SERVER>});
    else
        Scr_SetFieldHandlers(inst,
                             {Scr_GameFieldSetter<SCRIPTINSTANCE_CLIENT>, Scr_GameFieldGetter<SCRIPTINSTANCE_CLIENT>});
}

ScrStackValue Scr_GetEntityFieldValue(int inst, unsigned classNum, int entnum, int localClient, int fieldIndex)
{
    ScrVm &vm = scr_vm[inst];
    ScrStackValue *savedTop = vm.argTop;
    const unsigned savedCount = vm.argCount;
    const unsigned savedPushed = vm.pushedCount;
    // The getter runs on a scratch area, so its push can't overwrite the arguments of the call in
    // progress. With argCount at 0 that push has no arguments to release.
    vm.argTop = &vm.fieldScratch[0];
    vm.argCount = 0;
    vm.fieldScratch[1] = ScrStackValue{0, SCR_TYPE_UNDEFINED};
    if (inst == SCRIPTINSTANCE_SERVER)
        Scr_GetObjectField(classNum, entnum, fieldIndex);
    else if (classNum == SCR_CLASS_ENTITY)
        CScr_GetEntityField(fieldIndex, entnum, localClient);
    // argTop tells whether a value came: it stands at fieldScratch[1] after one push and still at
    // fieldScratch[0] after none, which gives undefined. Nothing here releases the value, so its
    // reference passes to the caller.
    ScrStackValue result = vm.argTop == &vm.fieldScratch[1] ? vm.fieldScratch[1] : ScrStackValue{0, SCR_TYPE_UNDEFINED};
    vm.argTop = savedTop;
    vm.argCount = savedCount;
    vm.pushedCount = savedPushed;
    return result;
}

// Releases the arguments still on the stack, top first, and leaves argTop just below the lowest.
// As argCount ends at 0, a repeated call does nothing, and results pushed since then are kept.
void Scr_ClearReturnValues(int inst)
{
    ScrVm &vm = scr_vm[inst];
    for (; vm.argCount; --vm.argCount)
    {
        Scr_ReleaseStackSlot(inst, vm.argTop);
        --vm.argTop;
    }
}

void Scr_ErrorWithThreadDump(int inst, const char *message)
{
    Scr_DumpScriptThreads(inst);
    Scr_Error(inst, message, true);
}
