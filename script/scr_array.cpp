// Script arrays and element access. Arrays behave as values: one that more
// than one holder references is copied before it is changed, nested arrays
// with it. Structures are shared by reference. Also the whole-object
// operations that other code uses: copying fields, stripping the game
// variable's array down to plain data, and name sets.
#include "script/scr_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"

// Element access works on operands in ScrStackValue slots and on variables named by record, with
// record 0 standing for the built-in entity field remembered in scr_varPub. Reads go through
// Scr_EvalArrayGeneral. Writes and removals start at Scr_EvalArrayRef and Scr_ClearArrayElement,
// which get an array with a single holder from Scr_WritableArray before anything is changed. Keys
// pass through Scr_ArrayKeyName, which turns integers and strings into one space of variable
// names. Errors release the operands and raise through Scr_Error, after which the code still
// returns 0 or false, so callers must test the result. The getter below may be null, which reads
// as no built-in field.
ScrBuiltinFieldGetter scr_builtinFieldGetter;

namespace
{
// Takes a record, not an id, and the two are not interchangeable. An object's own entry links to
// its first child by record, but a child links to its next sibling by id, so the loops below call
// Scr_RecordOfId from the second step on.
inline ScrVariable *Scr_Var(int inst, unsigned record)
{
    return Scr_ChildEntry(inst, record);
}

// Marking the slot undefined after the release keeps a later clean-up from dropping the same
// reference twice.
void Scr_ClearSlot(int inst, ScrStackValue *v)
{
    Scr_RemoveRefToValue(inst, v->type, v->value);
    v->type = SCR_TYPE_UNDEFINED;
    v->value = 0;
}

// The type name that messages give a value: an object's kind, else its type.
const char *Scr_ValueTypeName(int inst, const ScrStackValue *v)
{
    if (v->type == SCR_TYPE_OBJECT)
        return Scr_GetTypeName(Scr_GetObjectType(inst, v->value));
    return Scr_GetTypeName(v->type);
}

// Raises with the operands released; errorPos 1 points at the container.
void Scr_FailIndex(int inst, ScrStackValue *key, ScrStackValue *container, int errorPos, const char *message)
{
    // The message must be formatted before this call, since it names operand types that are wiped
    // here. Both slots are already undefined by the time the error is raised.
    Scr_ClearSlot(inst, key);
    if (container)
        Scr_ClearSlot(inst, container);
    // Zero leaves the stored error position as it was.
    if (errorPos)
        scr_varPub[inst].errorPos = errorPos;
    Scr_Error(inst, message, false);
}

// An array key's name, or false after raising (key and container released).
bool Scr_ArrayKeyName(int inst, ScrStackValue *key, ScrStackValue *container, unsigned *name)
{
    char message[128];
    if (key->type == SCR_TYPE_INT)
    {
        // The slot holds the integer unsigned; the cast brings back the sign, so 0xFFFFFFFF is key
        // -1.
        int i = (int32_t)key->value;
        if (i >= VAR_INT_KEY_MIN && i <= VAR_INT_KEY_MAX)
        {
            *name = Scr_IntKeyName(i);
            return true;
        }
        snprintf(message, sizeof(message), "array index %d out of range", i);
    }
    else if (key->type == SCR_TYPE_STRING)
    {
        *name = key->value & 0xFFFF;
        // On success the key keeps its reference, and the caller releases it only after using the
        // name, because a string key's name is the string's own id.
        return true;
    }
    else
    {
        snprintf(message, sizeof(message), "%s is not an array index", Scr_ValueTypeName(inst, key));
    }
    Scr_FailIndex(inst, key, container, 0, message);
    return false;
}

// The variable takes over the one reference the new array starts with, so no reference is added
// and the array counts as unshared.
unsigned Scr_NewArrayIn(int inst, unsigned record)
{
    unsigned array = Scr_AllocArray(inst);
    ScrStackValue value = {array, SCR_TYPE_OBJECT};
    Scr_SetVariableValue(inst, value, record);
    return array;
}

// The array a variable's value lets a write go to, copied when shared; 0
// after raising. The value is the variable's (no reference of its own).
unsigned Scr_WritableArray(int inst, unsigned record, ScrStackValue value)
{
    if (value.type == SCR_TYPE_OBJECT && Scr_GetObjectType(inst, value.value) == SCR_TYPE_ARRAY)
    {
        unsigned array = value.value;
        // The count is of holders beyond the first: 0 means this variable alone has the array, 1
        // means that two share it.
        if (!Scr_GetRefCount(inst, array))
            return array;
        // Shared: this holder gets its own copy.
        unsigned copy = Scr_AllocArray(inst);
        Scr_CopyArray(inst, array, copy);
        ScrStackValue fresh = {copy, SCR_TYPE_OBJECT};
        // The copy is filled before it is stored, because the store replaces this variable's hold
        // on the source. Callers must go on with the returned array, not the one they read
        // earlier.
        Scr_SetVariableValue(inst, fresh, record);
        return copy;
    }
    // A structure ends up here too, as it is an object but not an array, and the message gives its
    // object kind.
    scr_varPub[inst].errorPos = 1;
    char message[128];
    if (value.type == SCR_TYPE_STRING)
        snprintf(message, sizeof(message), "string characters cannot be individually changed");
    else if (value.type == SCR_TYPE_VECTOR)
        snprintf(message, sizeof(message), "vector components cannot be individually changed");
    else
        snprintf(message, sizeof(message), "%s is not an array", Scr_ValueTypeName(inst, &value));
    Scr_Error(inst, message, false);
    return 0;
}

// The container of an element write through a remembered built-in entity
// field (no script variable of that name exists on the entity).
unsigned Scr_BuiltinFieldArray(int inst, bool create)
{
    ScrVarPub &pub = scr_varPub[inst];
    unsigned entity = pub.entityFieldObject;
    unsigned name = pub.entityFieldName;
    ScrStackValue value = {0, SCR_TYPE_UNDEFINED};
    bool builtin = scr_builtinFieldGetter && scr_builtinFieldGetter(inst, entity, name, &value);
    if (!builtin || value.type == SCR_TYPE_UNDEFINED)
    {
        // Removing an element has nothing to create, so it raises; a write instead makes a script
        // variable of that name on the entity, holding a new array.
        if (!create)
        {
            pub.errorPos = 1;
            Scr_Error(inst, "undefined is not an array", false);
            return 0;
        }
        return Scr_NewArrayIn(inst, Scr_GetVariable(inst, entity, name));
    }
    // A built-in field has no variable to take a copy: an array that this
    // read alone holds, or that others share, cannot be written through it.
    if (value.type == SCR_TYPE_OBJECT &&
        (!Scr_GetRefCount(inst, value.value) || Scr_GetObjectType(inst, value.value) == SCR_TYPE_ARRAY))
    {
        Scr_RemoveRefToValue(inst, value.type, value.value);
        pub.errorPos = 1;
        Scr_Error(inst, "read-only array cannot be changed", false);
        return 0;
    }
    // What remains is a plain value or a non-array object that others still hold, so its type can
    // be read after this release. Scr_WritableArray raises for each of these, so record 0 is not
    // stored to.
    Scr_RemoveRefToValue(inst, value.type, value.value);
    return Scr_WritableArray(inst, 0, value);
}

bool Scr_IsPlainData(int inst, const ScrVariable *v)
{
    switch (Scr_EntryType(v))
    {
    case SCR_TYPE_CODEPOS:
    case SCR_TYPE_PRECODEPOS:
    case SCR_TYPE_FUNCTION:
    case SCR_TYPE_STACK:
    case SCR_TYPE_ANIMATION:
        return false;
    case SCR_TYPE_OBJECT:
        // An array passes as a container only; Scr_StripArrayObject then goes through its
        // elements. Other object kinds, structures included, do not count as plain data.
        return Scr_GetObjectType(inst, v->u.value) == SCR_TYPE_ARRAY;
    default:
        return true;
    }
}

void Scr_StripArrayObject(int inst, unsigned array)
{
    for (unsigned record = Scr_ObjectEntry(inst, array)->nextSibling; record;)
    {
        const ScrVariable *v = Scr_Var(inst, record);
        unsigned next = v->nextSibling;
        // The next record is worked out before the removal below, which takes away the entry that
        // holds the link.
        unsigned nextRecord = next ? Scr_RecordOfId(inst, next) : 0;
        if (!Scr_IsPlainData(inst, v))
            Scr_RemoveVariable(Scr_EntryName(v), inst, array);
        else if (Scr_EntryType(v) == SCR_TYPE_OBJECT)
            Scr_StripArrayObject(inst, v->u.value);
        record = nextRecord;
    }
}
} // namespace

// Uses up the key on every path. The result is 0 both for a missing element, which raises nothing,
// and for a bad key, which has already raised and been released.
unsigned Scr_GetArrayIndex(int inst, unsigned array, ScrStackValue *key)
{
    unsigned name;
    if (!Scr_ArrayKeyName(inst, key, nullptr, &name))
        return 0;
    unsigned record = Scr_FindVariable(array, name, inst);
    // The reference goes after the lookup, since the name searched for is this string's id. An
    // integer key holds no reference.
    if (key->type == SCR_TYPE_STRING)
        Scr_ReleaseString((ScrStringId)key->value, inst);
    key->type = SCR_TYPE_UNDEFINED;
    return record;
}

// The result replaces the key in its slot, and the container's slot ends undefined. On an error
// both are cleared.
void Scr_EvalArrayGeneral(int inst, ScrStackValue *key, ScrStackValue *container)
{
    char message[128];
    switch (container->type)
    {
    case SCR_TYPE_OBJECT:
    {
        unsigned object = container->value;
        if (Scr_GetObjectType(inst, object) != SCR_TYPE_ARRAY)
        {
            snprintf(message, sizeof(message), "%s is not an array", Scr_ValueTypeName(inst, container));
            Scr_FailIndex(inst, key, container, 1, message);
            return;
        }
        unsigned name;
        if (!Scr_ArrayKeyName(inst, key, container, &name))
            return;
        // A missing element is no error: record 0 leaves the result undefined.
        unsigned record = Scr_FindVariable(object, name, inst);
        ScrStackValue result = {0, SCR_TYPE_UNDEFINED};
        if (record)
            result = Scr_GetVariableValue(inst, record);
        // The result must be in hand before this point, since clearing the container can free the
        // array and its elements.
        Scr_ClearSlot(inst, key);
        Scr_ClearSlot(inst, container);
        *key = result;
        return;
    }
    case SCR_TYPE_STRING:
    {
        ScrStringId id = (ScrStringId)container->value;
        if (key->type != SCR_TYPE_INT)
        {
            snprintf(message, sizeof(message), "%s is not a string index", Scr_ValueTypeName(inst, key));
            Scr_FailIndex(inst, key, container, 0, message);
            return;
        }
        int i = (int32_t)key->value;
        // A string of length 3 takes indexes 0 to 2; an empty one takes none.
        if (i < 0 || i >= Scr_GetStringLength(id, inst))
        {
            snprintf(message, sizeof(message), "string index %d out of range", i);
            Scr_FailIndex(inst, key, container, 0, message);
            return;
        }
        // The character is copied out before the container is released. Index 1 of "abc" gives the
        // new string "b", and the length 2 passed below counts the terminating zero.
        char text[2] = {Scr_StringFromId(id, inst)[i], 0};
        key->type = SCR_TYPE_STRING;
        key->value = Scr_InternStringOfLength(inst, text, 0, 2);
        Scr_ClearSlot(inst, container);
        return;
    }
    case SCR_TYPE_VECTOR:
    {
        if (key->type != SCR_TYPE_INT)
        {
            snprintf(message, sizeof(message), "%s is not a vector index", Scr_ValueTypeName(inst, key));
            Scr_FailIndex(inst, key, container, 0, message);
            return;
        }
        // The value is unsigned, so one comparison covers both ends: -1 reads as 4294967295 and
        // fails as well.
        if (key->value > 2)
        {
            snprintf(message, sizeof(message), "vector index %d out of range", (int32_t)key->value);
            Scr_FailIndex(inst, key, container, 0, message);
            return;
        }
        // The component is read before the container is cleared, as that can free the vector.
        float f = Scr_VectorOf(container->value)[key->value];
        key->type = SCR_TYPE_FLOAT;
        // Stores the float's bits, not a converted number: 1.0 becomes 0x3F800000.
        memcpy(&key->value, &f, sizeof(f));
        Scr_ClearSlot(inst, container);
        return;
    }
    default:
        snprintf(message, sizeof(message), "%s is not an array, string, or vector",
                 Scr_ValueTypeName(inst, container));
        Scr_FailIndex(inst, key, container, 1, message);
        return;
    }
}

unsigned Scr_EvalArrayRef(int inst, unsigned record)
{
    if (!record)
        return Scr_BuiltinFieldArray(inst, true);
    const ScrVariable *v = Scr_Var(inst, record);
    // Writing an element into an undefined variable turns it into an array, which lets nested
    // element writes build each level as they go.
    if (Scr_EntryType(v) == SCR_TYPE_UNDEFINED)
        return Scr_NewArrayIn(inst, record);
    ScrStackValue value = {v->u.value, Scr_EntryType(v)};
    return Scr_WritableArray(inst, record, value);
}

// The key is released on every path, whether the removal works or an error is raised.
void Scr_ClearArrayElement(int inst, ScrStackValue *key, unsigned record)
{
    unsigned array;
    if (!record)
    {
        array = Scr_BuiltinFieldArray(inst, false);
    }
    else
    {
        const ScrVariable *v = Scr_Var(inst, record);
        ScrStackValue value = {v->u.value, Scr_EntryType(v)};
        if (value.type == SCR_TYPE_UNDEFINED)
        {
            scr_varPub[inst].errorPos = 1;
            Scr_ClearSlot(inst, key);
            Scr_Error(inst, "undefined is not an array", false);
            return;
        }
        // A shared array is split before the removal, so the other holders keep the element.
        array = Scr_WritableArray(inst, record, value);
    }
    // The error has been raised already; only the key is left to release.
    if (!array)
    {
        Scr_ClearSlot(inst, key);
        return;
    }
    unsigned name;
    if (!Scr_ArrayKeyName(inst, key, nullptr, &name))
        return;
    Scr_SafeRemoveVariable(name, inst, array);
    // Released last, because a string key's id serves as the name during the removal.
    Scr_ClearSlot(inst, key);
}

// An undefined variable gets a new structure. An object of whatever kind is returned as it is, and
// other values give 0 without raising.
unsigned Scr_GetOrMakeObject(int inst, unsigned record)
{
    const ScrVariable *v = Scr_Var(inst, record);
    if (Scr_EntryType(v) == SCR_TYPE_UNDEFINED)
    {
        unsigned object = Scr_AllocStruct(inst);
        ScrStackValue value = {object, SCR_TYPE_OBJECT};
        Scr_SetVariableValue(inst, value, record);
        return object;
    }
    return Scr_EntryType(v) == SCR_TYPE_OBJECT ? v->u.value : 0;
}

// Hands back the held object without splitting a shared one, unlike Scr_EvalArrayRef. A value that
// is not an object gives 0 and raises nothing.
unsigned Scr_GetOrMakeArray(int inst, unsigned record)
{
    const ScrVariable *v = Scr_Var(inst, record);
    if (Scr_EntryType(v) == SCR_TYPE_UNDEFINED)
        return Scr_NewArrayIn(inst, record);
    return Scr_EntryType(v) == SCR_TYPE_OBJECT ? v->u.value : 0;
}

// Replaces whatever the variable held, where Scr_GetOrMakeArray would keep it.
void Scr_MakeArrayVariable(int inst, unsigned record)
{
    Scr_NewArrayIn(inst, record);
}

// The target is a new, empty array: the source's keys are all new there.
void Scr_CopyArray(int inst, unsigned source, unsigned target)
{
    for (unsigned record = Scr_ObjectEntry(inst, source)->nextSibling; record;)
    {
        const ScrVariable *v = Scr_Var(inst, record);
        unsigned targetRecord = Scr_GetNewVariable(inst, Scr_EntryName(v), target);
        ScrStackValue value = {v->u.value, Scr_EntryType(v)};
        if (value.type == SCR_TYPE_OBJECT && Scr_GetObjectType(inst, value.value) == SCR_TYPE_ARRAY)
        {
            // The nested copy's first reference passes to the target element, so none is added.
            // Other values, structures included, end up held by both arrays and need the extra
            // reference taken in the other branch.
            unsigned nested = Scr_AllocArray(inst);
            Scr_CopyArray(inst, value.value, nested);
            value.value = nested;
        }
        else
        {
            Scr_AddRefToValue(inst, value.type, value.value);
        }
        Scr_SetVariableValue(inst, value, targetRecord);
        unsigned next = v->nextSibling;
        record = next ? Scr_RecordOfId(inst, next) : 0;
    }
}

// Keys come out in sibling order under indexes from 0: a chain of "a" then 7 gives [0] = "a" and
// [1] = 7. The source array is not changed.
unsigned Scr_MakeArrayOfKeys(int inst, unsigned array)
{
    unsigned keys = Scr_AllocArray(inst);
    for (unsigned record = Scr_ObjectEntry(inst, array)->nextSibling; record;)
    {
        const ScrVariable *v = Scr_Var(inst, record);
        unsigned name = Scr_EntryName(v);
        ScrStackValue key;
        if (Scr_IsIntKeyName(name))
        {
            key = {(uint32_t)Scr_NameIntKey(name), SCR_TYPE_INT};
        }
        else
        {
            key = {name, SCR_TYPE_STRING};
            // The source's name and the new element both hold the string from here on, so the
            // element needs its own reference.
            Scr_AddRefToValue(inst, key.type, key.value);
        }
        // The size is read before the element is added, so it is the next free index: 0 for the
        // first key, then 1.
        unsigned element = Scr_GetNewVariable(inst, Scr_IntKeyName((int)Scr_GetArraySize(inst, keys)), keys);
        Scr_SetVariableValue(inst, key, element);
        unsigned next = v->nextSibling;
        record = next ? Scr_RecordOfId(inst, next) : 0;
    }
    return keys;
}

// Returns 0 so that a caller can raise and return in one statement. The message is built first,
// while the slot still has its type.
unsigned Scr_FailFieldObject(int inst, ScrStackValue *value)
{
    char message[128];
    snprintf(message, sizeof(message), "%s is not a field object", Scr_ValueTypeName(inst, value));
    Scr_ClearSlot(inst, value);
    Scr_Error(inst, message, false);
    return 0;
}

// A shallow copy, unlike Scr_CopyArray: a nested array is only referenced once more, and the
// raised count makes the next element write split it.
void Scr_CopyFields(unsigned source, unsigned target)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    for (unsigned record = Scr_ObjectEntry(inst, source)->nextSibling; record;)
    {
        const ScrVariable *v = Scr_Var(inst, record);
        unsigned name = Scr_EntryName(v);
        // The notify list stays with the source, and the target's own is left alone.
        if (name != VAR_NAME_NOTIFY_LIST)
        {
            ScrStackValue value = {v->u.value, Scr_EntryType(v)};
            Scr_AddRefToValue(inst, value.type, value.value);
            // The target may already have this field, so it is found or made, and an old value is
            // overwritten.
            Scr_SetVariableValue(inst, value, Scr_GetVariable(inst, target, name));
        }
        unsigned next = v->nextSibling;
        record = next ? Scr_RecordOfId(inst, next) : 0;
    }
}

// Returns false, changing nothing, when the variable holds no array.
bool Scr_StripArray(int inst, unsigned record)
{
    const ScrVariable *v = Scr_Var(inst, record);
    if (Scr_EntryType(v) != SCR_TYPE_OBJECT || Scr_GetObjectType(inst, v->u.value) != SCR_TYPE_ARRAY)
        return false;
    Scr_StripArrayObject(inst, v->u.value);
    return true;
}

void Scr_ReleaseGameVariable(bool freeGame, int inst)
{
    ScrVarPub &pub = scr_varPub[inst];
    // Zero means there is no game variable, so a second call after freeing does nothing.
    if (!pub.gameId)
        return;
    if (freeGame)
    {
        Scr_FreeUnhashedChild(pub.gameId, inst);
        pub.gameId = 0;
        return;
    }
    // The variable itself is kept for later use, with only its plain data left in it.
    Scr_StripArray(inst, pub.gameId);
}

// Returns true when the name was added and false when it was there already.
bool Scr_AddToNameSet(unsigned object, const char *text)
{
    const int inst = SCRIPTINSTANCE_SERVER;
    // Lowercasing makes "Foo" and "foo" the same member. Interning also gives this call a string
    // reference, which each path below must release or hand over.
    ScrStringId id = Scr_InternLowercaseString(text);
    bool array = Scr_GetObjectType(inst, object) == SCR_TYPE_ARRAY;
    if (Scr_FindVariable(object, id, inst))
    {
        Scr_ReleaseString(id, inst);
        return false;
    }
    unsigned record = Scr_GetNewVariable(inst, id, object);
    // The value is a placeholder; membership is the presence of the name, not the number stored.
    ScrStackValue zero = {0, SCR_TYPE_INT};
    Scr_SetVariableValue(inst, zero, record);
    // An array's key holds its own reference; a structure's field name
    // holds none, so the name keeps this one.
    if (array)
        Scr_ReleaseString(id, inst);
    return true;
}
