// Field reads and writes of the interpreter: script variables of objects
// first, then the built-in fields that the game keeps for entity objects,
// the instance's scratch variable and object that failed opcodes fall back
// on, and the store of a set opcode.
#include "script/scr_vm_local.h"

#include <stdio.h>

// A field access runs in two steps: a look-up gives a target, then a read or a store uses it. A
// target of 0 means a built-in entity field, whose object and name wait in scr_varPub. There is
// one such pair per instance, so another look-up in between can redirect the access.
ScrBuiltinFieldSetter scr_builtinFieldSetter;

namespace
{
bool Scr_IsEntity(int inst, unsigned object)
{
    return object && Scr_GetObjectType(inst, object) == SCR_TYPE_ENTITY;
}

// Whether the game has a built-in field of that name for the entity.
bool Scr_HasBuiltinField(int inst, unsigned object, unsigned name)
{
    // Existence is tested by really reading the field, so each test costs a call of the game's
    // getter.
    if (!scr_builtinFieldGetter || !Scr_IsEntity(inst, object))
        return false;
    ScrStackValue v = {0, SCR_TYPE_UNDEFINED};
    if (!scr_builtinFieldGetter(inst, object, name, &v))
        return false;
    // The value read came with its own reference, which would leak if it were not given back.
    Scr_ReleaseStackSlot(inst, &v);
    return true;
}
} // namespace

ScrStackValue Scr_EvalBuiltinFieldValue(int inst, unsigned object, unsigned name)
{
    ScrStackValue v = {0, SCR_TYPE_UNDEFINED};
    if (scr_builtinFieldGetter && Scr_IsEntity(inst, object) && scr_builtinFieldGetter(inst, object, name, &v))
        return v;
    // A fresh undefined is returned, so that nothing a failed getter left in v gets out.
    return ScrStackValue{0, SCR_TYPE_UNDEFINED};
}

// Returns the record to write, made if absent, or 0 after remembering a built-in field. A script
// variable of the same name is found first and hides the built-in one.
unsigned Scr_GetObjectFieldVariable(int inst, unsigned object, unsigned name)
{
    // Object 0 has no type to read, so it is named as undefined in the message.
    unsigned kind = object ? Scr_GetObjectType(inst, object) : (unsigned)SCR_TYPE_UNDEFINED;
    if (!object || kind == SCR_TYPE_ARRAY || kind == SCR_TYPE_REMOVED_THREAD || kind == SCR_TYPE_REMOVED_ENTITY)
    {
        char message[128];
        snprintf(message, sizeof(message), "cannot set field of %s", Scr_GetTypeName(kind));
        Scr_Error(inst, message, false);
    }
    unsigned record = Scr_FindVariable(object, name, inst);
    if (record)
        return record;
    if (kind != SCR_TYPE_ENTITY)
        return Scr_GetNewVariable(inst, name, object);   // known to be absent
    // Only entities get this far, so the remembered pair names an entity that has the field.
    if (Scr_HasBuiltinField(inst, object, name))
    {
        ScrVarPub &pub = scr_varPub[inst];
        pub.entityFieldObject = (uint16_t)object;
        pub.entityFieldName = name;
        return 0;
    }
    return Scr_GetVariable(inst, object, name);
}

// Removes the script variable if there is one and leaves a built-in field of that name alone;
// otherwise the built-in field is set to undefined. Object 0 or an unknown name does nothing.
void Scr_ClearFieldVariable(int inst, unsigned object, unsigned name)
{
    if (!object)
        return;
    if (Scr_FindVariable(object, name, inst))
    {
        Scr_RemoveVariable(name, inst, object);
        return;
    }
    if (Scr_HasBuiltinField(inst, object, name))
    {
        ScrVarPub &pub = scr_varPub[inst];
        pub.entityFieldObject = (uint16_t)object;
        pub.entityFieldName = name;
        Scr_SetEntityFieldValue(inst, ScrStackValue{0, SCR_TYPE_UNDEFINED});
    }
}

// Takes over the value's reference: the setter keeps it when it returns true, and in all other
// cases it is released here. The caller must not release it again.
void Scr_SetEntityFieldValue(int inst, ScrStackValue value)
{
    const ScrVarPub &pub = scr_varPub[inst];
    if (scr_builtinFieldSetter && scr_builtinFieldSetter(inst, pub.entityFieldObject, pub.entityFieldName, value))
        return;
    Scr_ReleaseStackSlot(inst, &value);
}

// Target 0 reads the remembered built-in field, so a look-up must have stored the pair before.
ScrStackValue Scr_EvalFieldVariable(int inst, unsigned target)
{
    if (target)
        return Scr_GetVariableValue(inst, target);
    const ScrVarPub &pub = scr_varPub[inst];
    ScrStackValue v = {0, SCR_TYPE_UNDEFINED};
    if (scr_builtinFieldGetter && scr_builtinFieldGetter(inst, pub.entityFieldObject, pub.entityFieldName, &v))
        return v;
    return ScrStackValue{0, SCR_TYPE_UNDEFINED};
}

// The object must be the one that holds the target, because removal goes by the target's name
// within that object. Target 0 is handled first, as it has no record to take a name from.
void Scr_SetTargetValue(int inst, unsigned target, ScrStackValue value, bool throughSlot, unsigned object)
{
    if (!target)
    {
        Scr_SetEntityFieldValue(inst, value);
        return;
    }
    if (throughSlot && value.type == SCR_TYPE_UNDEFINED)
    {
        // Undefined removes a field or an element; a local stays, undefined.
        Scr_SafeRemoveVariable(Scr_GetVariableName(inst, target), inst, object);
        return;
    }
    Scr_SetVariableValue(inst, value, target);
}

// Reads self from the local object's record, so that object must already be made; while it is
// deferred, Scr_VmRunningSelf has the answer. A removed entity passes here and is refused only
// when a field is looked up for writing.
unsigned Scr_SelectSelfObject(int inst)
{
    const ScrVm &vm = scr_vm[inst];
    unsigned self = Scr_ObjectEntry(inst, vm.localId)->u.o.kindData;
    unsigned kind = Scr_GetObjectType(inst, self);
    if (kind == SCR_TYPE_ARRAY || kind == SCR_TYPE_REMOVED_THREAD)
    {
        char message[128];
        snprintf(message, sizeof(message), "%s is not an object", Scr_GetTypeName(kind));
        Scr_Error(inst, message, false);
    }
    return self;
}

void Scr_ClearScratchVariable(int inst)
{
    // 0 means the instance has no scratch variable, and there is nothing to clear.
    unsigned scratch = scr_varPub[inst].tempVariable;
    if (scratch)
        Scr_SetVariableValue(inst, ScrStackValue{0, SCR_TYPE_UNDEFINED}, scratch);
}

unsigned Scr_ScratchObject(int inst)
{
    // Clearing first keeps what an earlier failed opcode stored from showing up in the object
    // handed out now.
    Scr_ClearScratchVariable(inst);
    return Scr_GetOrMakeObject(inst, scr_varPub[inst].tempVariable);
}
