// Internals of the script virtual machine shared by its own files and its
// tests: the variable array of each instance, the per-instance public state
// and the error state. Code outside script/ uses script/script.h.
#pragma once

#include <setjmp.h>

#include "script/script.h"

// Type word of a variable entry: type in bits 0-4, state in 5-6, name in 8-31.
enum
{
    VAR_TYPE_MASK = 0x1F,
    VAR_STAT_MASK = 0x60,
    VAR_STAT_FREE = 0x00,
    VAR_STAT_MOVABLE = 0x20,   // hashed child away from its bucket's head
    VAR_STAT_HEAD = 0x40,      // hashed child heading its bucket's chain
    VAR_STAT_EXTERNAL = 0x60,  // in use outside the hash (objects, loose children)
    VAR_NAME_SHIFT = 8,
    VAR_NAME_MASK = 0xFFFFFF,
};

// Variable array of one instance: objects at entries 0..24,574 (0 heads
// their free list), children from 24,575 on (child 0 heads theirs).
enum
{
    VARIABLELIST_SIZE = 90112,
    VARIABLELIST_OBJECT_BEGIN = 0,
    VARIABLELIST_CHILD_BEGIN = 24575,
    VARIABLELIST_OBJECT_COUNT = 24573,   // ids 1..24,573
    VARIABLELIST_CHILD_COUNT = 65533,    // ids 1..65,533, also the hash slots
    VARIABLELIST_CHILD_HASH = 65533,
};

// Child names: string keys below 0x10000, object keys from there, integer
// keys stored as (i + 0x800000) mod 2^24 from 90,110 up.
enum
{
    VAR_OBJECT_KEY_BASE = 0x10000,
    VAR_INT_KEY_BIAS = 0x800000,
    VAR_INT_KEY_MIN = -8298498,
    VAR_INT_KEY_MAX = 8388607,
    VAR_INT_KEY_NAME_MIN = 90110,
    VAR_NAME_NOTIFY_LIST = 90110,   // reserved for the thread layer
    VAR_NAME_ENDON_LIST = 90111,
};

// One entry of the variable array. A child's id (hash slot) and its record
// may differ, so each entry plays both roles: `index` and `prev` belong to
// the entry as holder of the id equal to its number, the rest to the entry
// as the record of that number. An object's id and record coincide; its
// `prev` is its last child, `u.o.refCount` its count beyond the first
// holder, `next` its own id and `nextSibling` its first child.
struct ScrVariable
{
    uint16_t index;    // id role: record of this id
    uint16_t prev;     // id role: previous sibling id / object: last child record / free: previous free id
    union
    {
        uint32_t value;   // free: next free id in bits 0-15
        int32_t intValue;
        float floatValue;
        struct
        {
            uint16_t refCount;
            uint16_t kindData;   // array size, entity number, thread self, queue link
        } o;
    } u;
    uint32_t typeWord;
    uint16_t next;          // hashed: next id in the chain; otherwise the id mapping here
    uint16_t nextSibling;   // next sibling id / object: first child record
};
static_assert(sizeof(ScrVariable) == 16, "ScrVariable layout");

// A value on the interpreter's stack and in built-in calls.
struct ScrStackValue
{
    uint32_t value;
    uint32_t type;   // ScrVarType
};
static_assert(sizeof(ScrStackValue) == 8, "ScrStackValue layout");

// Vector block: a 16-byte memory-tree block; a vector value points at x.
struct ScrVectorBlock
{
    uint16_t refCount;
    uint8_t spare;
    uint8_t exempt;   // non-zero: the vector is not counted
    float v[3];
};
static_assert(sizeof(ScrVectorBlock) == 16, "ScrVectorBlock layout");

enum
{
    SCR_CLASS_ENTITY = 0,
    SCR_CLASS_HUDELEM = 1,
    SCR_CLASS_PATHNODE = 2,
    SCR_CLASS_VEHICLENODE = 3,
    SCR_CLASS_COUNT = 4,
    SCR_LOCAL_CLIENT_KEY_STRIDE = 2048,
};

struct ScrClassRecord
{
    uint16_t fieldArrayId;
    uint16_t entArrayId;
    char letter;
    const char *name;
};

// Per-instance state that the virtual machine's parts share.
struct ScrVarPub
{
    uint16_t timeArrayId;
    uint16_t pauseArrayId;
    uint16_t levelId;
    uint16_t animId;
    uint16_t gameId;          // loose child holding the "game" array, 0 when absent
    uint16_t tempVariable;    // scratch child outside the hash
    uint16_t freeEntList;     // first removed entity waiting to be freed
    bool varsAllocated;
    bool levelStart;
    bool inNotify;
    bool terminalError;
    const char *errorMessage;   // pending error, null when none
    int errorIndex;             // blamed parameter
    int errorPos;               // operand slot an error points at
    unsigned time;              // 24-bit script time
    int nesting;                // active interpreter activations, -1 when none
    unsigned runMilliseconds;
    uint16_t entityFieldObject;   // entity whose built-in field a lookup found (no variable)
    uint32_t entityFieldName;
    ScrClassRecord classes[SCR_CLASS_COUNT];
};

// The game's built-in field reader: the value of a built-in field of an
// entity object, with a reference, or false when the entity's class has no
// field of that name. Null while no game registers fields.
typedef bool (*ScrBuiltinFieldGetter)(int inst, unsigned object, unsigned name, ScrStackValue *out);
extern ScrBuiltinFieldGetter scr_builtinFieldGetter;

extern ScrVariable scr_variables[SCRIPTINSTANCE_COUNT][VARIABLELIST_SIZE];
extern ScrVarPub scr_varPub[SCRIPTINSTANCE_COUNT];
// Where an error raised inside script code unwinds to: the innermost
// interpreter activation's buffer, null when no script code runs.
extern jmp_buf *scr_errorJump[SCRIPTINSTANCE_COUNT];

inline ScrVariable *Scr_ObjectEntry(int inst, unsigned id)
{
    return &scr_variables[inst][VARIABLELIST_OBJECT_BEGIN + id];
}

inline ScrVariable *Scr_ChildEntry(int inst, unsigned n)
{
    return &scr_variables[inst][VARIABLELIST_CHILD_BEGIN + n];
}

inline unsigned Scr_EntryType(const ScrVariable *v)
{
    return v->typeWord & VAR_TYPE_MASK;
}

inline unsigned Scr_EntryStat(const ScrVariable *v)
{
    return v->typeWord & VAR_STAT_MASK;
}

inline unsigned Scr_EntryName(const ScrVariable *v)
{
    return v->typeWord >> VAR_NAME_SHIFT;
}

inline unsigned Scr_IntKeyName(int key)
{
    return (unsigned)(key + VAR_INT_KEY_BIAS) & VAR_NAME_MASK;
}

inline int Scr_NameIntKey(unsigned name)
{
    return (int)name - VAR_INT_KEY_BIAS;
}

inline bool Scr_IsIntKeyName(unsigned name)
{
    return name >= VAR_INT_KEY_NAME_MIN;
}

inline float *Scr_VectorOf(uint32_t value)
{
    return reinterpret_cast<float *>((uintptr_t)value);
}

inline ScrVectorBlock *Scr_VectorBlockOf(const float *v)
{
    return reinterpret_cast<ScrVectorBlock *>((char *)v - offsetof(ScrVectorBlock, v));
}

// Variables (scr_variable.cpp).
unsigned Scr_AllocChildVariable(int inst);
unsigned Scr_AllocArray(int inst);
unsigned Scr_AllocStruct(int inst);
unsigned Scr_AllocEntityObject(int classNum, int inst, int entnum, int localClient);
unsigned Scr_AllocThread(int inst, unsigned self);
void Scr_FreeUnhashedChild(unsigned record, int inst);
unsigned Scr_GetNewVariable(int inst, unsigned name, unsigned parent);
unsigned Scr_GetObjectVariable(unsigned object, int inst, unsigned parent);
unsigned Scr_GetNewObjectVariable(unsigned object, int inst, unsigned parent);
unsigned Scr_NewChildVariableAtEnd(unsigned name, int inst, unsigned parent, unsigned bucket);
void Scr_UnhashChildVariable(unsigned parent, int inst, unsigned id);
void Scr_FreeChildVariable(unsigned record, int inst, unsigned parent);
void Scr_RemoveVariable(unsigned name, int inst, unsigned parent);
void Scr_SafeRemoveVariable(unsigned name, int inst, unsigned parent);
void Scr_RemoveFirstChild(int inst, unsigned parent);
unsigned Scr_GetLastChildId(unsigned object, int inst);
unsigned Scr_GetFirstChildId(unsigned object, int inst);
unsigned Scr_GetNextSiblingId(int inst, unsigned id);
unsigned Scr_RecordOfId(int inst, unsigned id);
unsigned Scr_IdOfRecord(int inst, unsigned record);
unsigned Scr_GetVariableName(int inst, unsigned record);
void Scr_AddRefToVector(int inst, const float *v);
float *Scr_AllocVector(int inst);
void Scr_ReleaseVector(const float *v, int inst);
void Scr_ClearObjectChildren(int inst, unsigned object);
void Scr_ClearObject(unsigned object, int inst);
unsigned Scr_GetParentThread(int inst, unsigned object);
unsigned Scr_GetSelfThread(unsigned object, int inst);
void Scr_EndThreadObject(unsigned thread, int inst);
void Scr_ResetThreadObject(unsigned thread, int inst);
void Scr_FreeAllStructs(int inst);
void Scr_ClearClassTable(int inst);
int Scr_FreeObjectCount(int inst);
int Scr_FreeChildCount(int inst);
// At least `count` free entries: walks no more of the free list than that.
bool Scr_HasFreeObjects(int inst, int count);
bool Scr_HasFreeChildren(int inst, int count);

// The steps every call, field and element access makes, kept inline: a
// call per step costs as much as the step itself. The rare branches go to
// the out-of-line functions after them.

// No free id left in a pool: the threads are dumped and a terminal error
// raised.
[[noreturn]] void Scr_VariablesExhausted(int inst);
// The general cases of the inline functions below.
unsigned Scr_GetNewVariableIdMoving(int inst, unsigned parent, unsigned name, unsigned bucket);
void Scr_ReleaseLastEntityRef(unsigned id, int inst);
void Scr_FreeObjectWithChildren(unsigned id, int inst);

inline unsigned Scr_GetObjectType(int inst, unsigned id)
{
    return Scr_EntryType(Scr_ObjectEntry(inst, id));
}

inline unsigned Scr_GetRefCount(int inst, unsigned id)
{
    return Scr_ObjectEntry(inst, id)->u.o.refCount;
}

inline unsigned Scr_GetArraySize(int inst, unsigned id)
{
    return Scr_ObjectEntry(inst, id)->u.o.kindData;
}

inline void Scr_AddRefToObject(int inst, unsigned id)
{
    ++Scr_ObjectEntry(inst, id)->u.o.refCount;
}

// Local objects of functions called in line that are not made yet (the
// interpreter's, scr_vm_local.h): their ids are the next ones on the object
// free list, which is why anything that takes an object id or gives one
// back makes them first (Scr_VmMakeDeferredLocals), in call order: every
// object then gets the id it would get had each call made its own at once.
extern unsigned scr_deferredLocalCount[SCRIPTINSTANCE_COUNT];
// Kept out of the callers' hot paths: most object ids are taken and given
// back while all local objects are made.
__attribute__((cold)) void Scr_VmMakeDeferredLocals(int inst);
inline void Scr_MakeDeferredLocals(int inst)
{
    if (__builtin_expect(scr_deferredLocalCount[inst] != 0, 0))
        Scr_VmMakeDeferredLocals(inst);
}

// Takes the first free object id for an object with that type word. An
// object's id is its own record, so the free list needs no mapping from ids
// to records here.
inline unsigned Scr_AllocObjectEntry(int inst, uint32_t typeWord)
{
    Scr_MakeDeferredLocals(inst);
    ScrVariable *o = Scr_ObjectEntry(inst, 0);
    const unsigned id = o[0].u.value & 0xFFFF;
    if (!id)
        Scr_VariablesExhausted(inst);
    ScrVariable *v = &o[id];
    const unsigned prev = v->prev;
    const unsigned next = v->u.value & 0xFFFF;
    o[prev].u.value = next;
    o[next].prev = (uint16_t)prev;
    v->index = (uint16_t)id;
    v->prev = 0;
    v->u.value = 0;
    v->typeWord = typeWord;
    v->next = (uint16_t)id;
    v->nextSibling = 0;
    return id;
}

inline unsigned Scr_AllocObjectVariable(int inst)
{
    return Scr_AllocObjectEntry(inst, VAR_STAT_EXTERNAL);
}

// Every script call makes a local object: its record is written once.
inline unsigned Scr_AllocChildThread(unsigned parentThread, int inst, unsigned self)
{
    const unsigned id = Scr_AllocObjectEntry(
        inst, VAR_STAT_EXTERNAL | SCR_TYPE_CHILD_THREAD | (uint32_t)parentThread << VAR_NAME_SHIFT);
    Scr_ObjectEntry(inst, id)->u.o.kindData = (uint16_t)self;
    return id;
}

// Returns an object entry to the front of the free list.
inline void Scr_FreeObjectEntry(unsigned id, int inst)
{
    Scr_MakeDeferredLocals(inst);
    ScrVariable *o = Scr_ObjectEntry(inst, 0);
    const unsigned first = o[0].u.value & 0xFFFF;
    o[id].typeWord = 0;
    o[id].u.value = first;
    o[id].prev = 0;
    o[first].prev = (uint16_t)id;
    o[0].u.value = id;
}

// Drops one reference: the last one frees the object (its children first);
// a field-less entity object left to its class array leaves the array.
inline void Scr_ReleaseObject(unsigned id, int inst)
{
    ScrVariable *o = Scr_ObjectEntry(inst, id);
    if (o->u.o.refCount)
    {
        if (--o->u.o.refCount || Scr_EntryType(o) != SCR_TYPE_ENTITY || o->nextSibling)
            return;
        Scr_ReleaseLastEntityRef(id, inst);
        return;
    }
    if (o->nextSibling)
        Scr_FreeObjectWithChildren(id, inst);
    else
        Scr_FreeObjectEntry(id, inst);
}

// True for the types whose values hold a reference: objects, strings,
// localized strings and vectors.
inline bool Scr_IsRefType(unsigned type)
{
    return type - SCR_TYPE_OBJECT <= (unsigned)(SCR_TYPE_VECTOR - SCR_TYPE_OBJECT);
}

// One reference more for objects, strings, localized strings and vectors;
// nothing for the other types.
inline void Scr_AddRefToValue(int inst, unsigned type, uint32_t value)
{
    switch (type)
    {
    case SCR_TYPE_OBJECT:
        Scr_AddRefToObject(inst, value);
        break;
    case SCR_TYPE_STRING:
    case SCR_TYPE_ISTRING:
        Scr_AddRefToStringId((ScrStringId)(value & 0xFFFF), inst);
        break;
    case SCR_TYPE_VECTOR:
        Scr_AddRefToVector(inst, Scr_VectorOf(value));
        break;
    default:
        break;
    }
}

// The matching release.
inline void Scr_RemoveRefToValue(int inst, unsigned type, uint32_t value)
{
    switch (type)
    {
    case SCR_TYPE_OBJECT:
        Scr_ReleaseObject(value, inst);
        break;
    case SCR_TYPE_STRING:
    case SCR_TYPE_ISTRING:
        Scr_ReleaseString((ScrStringId)value, inst);
        break;
    case SCR_TYPE_VECTOR:
        Scr_ReleaseVector(Scr_VectorOf(value), inst);
        break;
    default:
        break;
    }
}

// The interpreter's field sites remember the record they found last (see
// Scr_FindFieldAtSite in scr_vm_local.h). Records stay put while their
// variable lives, so such a record stays right until some hashed child
// record is freed: every such free moves `frees`, and an entry taken at
// another count is not used (a loose child is never found by name, so its
// free needs no move). A count that comes round to 0 empties the table
// first, so that no entry from a lap before can match; so does a pool made
// anew.
enum
{
    SCR_FIELD_CACHE_SIZE = 256,
};
struct ScrFieldCacheEntry
{
    uint32_t key;      // object | name << 16
    uint32_t frees;    // the count when the record was found
    uint32_t record;
    uint32_t spare;
};
struct ScrFieldCache
{
    uint32_t frees;
    ScrFieldCacheEntry entries[SCR_FIELD_CACHE_SIZE];
};
extern ScrFieldCache scr_fieldCache[SCRIPTINSTANCE_COUNT];
void Scr_ForgetFieldCache(int inst);

inline void Scr_NoteChildFreed(int inst)
{
    if (!++scr_fieldCache[inst].frees)
        Scr_ForgetFieldCache(inst);
}

// The first child of a parent that is not an array, when it is alone in its
// bucket (its chain links its id to itself), leaves the hash and the
// sibling list in one step, its id to the front of the free list and its
// value released last; false (nothing done) for any other child. Kept in
// line in every caller: the interpreter's return frees each local this way.
inline __attribute__((always_inline)) bool Scr_FreeLoneFirstChild(int inst, ScrVariable *c, ScrVariable *p,
                                                                  unsigned record)
{
    ScrVariable *v = &c[record];
    const unsigned id = v->next;
    if (Scr_EntryStat(v) != VAR_STAT_HEAD || c[id].index != record)
        return false;
    const unsigned next = v->nextSibling;
    if (next)
    {
        p->nextSibling = c[next].index;
        c[next].prev = 0;
    }
    else
    {
        p->nextSibling = 0;
        p->prev = 0;
    }
    const unsigned type = Scr_EntryType(v);
    const uint32_t value = v->u.value;
    Scr_NoteChildFreed(inst);
    const unsigned firstFree = c[0].u.value & 0xFFFF;
    v->u.value = firstFree;
    v->typeWord = 0;
    v->nextSibling = 0;
    c[id].prev = 0;
    c[firstFree].prev = (uint16_t)id;
    c[0].u.value = id;
    if (Scr_IsRefType(type))
        Scr_RemoveRefToValue(inst, type, value);
    return true;
}

// (name + parent) mod 65,533, plus 1. Every child look-up starts with it and
// the next load waits for it, so the sum is folded instead of divided (a
// division, even made a multiply, takes several times as long): 2^16 is
// 65,533 + 3, so each unit of the high half counts 3. A name has 24 bits and
// a parent 16, so the sum is below 2^24 + 2^16, its high half at most 256 and
// the fold below twice 65,533: one conditional subtraction finishes it.
inline unsigned Scr_ChildBucket(unsigned parent, unsigned name)
{
    static_assert(VARIABLELIST_CHILD_HASH == 65536 - 3, "the fold counts 3 for each 2^16");
    const unsigned sum = name + parent;
    const unsigned folded = (sum >> 16) * 3 + (sum & 0xFFFF);
    return (folded >= VARIABLELIST_CHILD_HASH ? folded - VARIABLELIST_CHILD_HASH : folded) + 1;
}

// The id of the child of that name in the bucket's chain, 0 when none.
inline unsigned Scr_FindChildVariable(int inst, unsigned name, unsigned bucket)
{
    const ScrVariable *c = Scr_ChildEntry(inst, 0);
    const ScrVariable *head = &c[c[bucket].index];
    if (Scr_EntryStat(head) != VAR_STAT_HEAD)
        return 0;
    if (Scr_EntryName(head) == name)
        return bucket;
    for (unsigned id = head->next; id != bucket; id = c[c[id].index].next)
    {
        if (Scr_EntryName(&c[c[id].index]) == name)
            return id;
    }
    return 0;
}

// The record of the child of that name, 0 when none: the walk of
// Scr_FindChildVariable, kept in records so that a hit needs no second
// look-up of its id.
inline unsigned Scr_FindVariable(unsigned parent, unsigned name, int inst)
{
    const ScrVariable *c = Scr_ChildEntry(inst, 0);
    const unsigned bucket = Scr_ChildBucket(parent, name);
    unsigned record = c[bucket].index;
    if (Scr_EntryStat(&c[record]) != VAR_STAT_HEAD)
        return 0;
    if (Scr_EntryName(&c[record]) == name)
        return record;
    for (unsigned id = c[record].next; id != bucket; id = c[record].next)
    {
        record = c[id].index;
        if (Scr_EntryName(&c[record]) == name)
            return record;
    }
    return 0;
}

inline unsigned Scr_FindArrayVariable(unsigned parent, int key, int inst)
{
    return Scr_FindVariable(parent, Scr_IntKeyName(key), inst);
}

inline unsigned Scr_FindObjectVariable(unsigned parent, unsigned object, int inst)
{
    return Scr_FindVariable(parent, VAR_OBJECT_KEY_BASE + object, inst);
}

// The id that names a child record under its parent: a variable outside
// the hash names it in its back link; a hashed one is found in its chain.
// A chain of one links its only id to itself, so when the next id maps
// back to the record that id is the record's own and no hash is needed.
inline unsigned Scr_IdOfChild(int inst, unsigned parent, unsigned record)
{
    const ScrVariable *c = Scr_ChildEntry(inst, 0);
    const unsigned stat = Scr_EntryStat(&c[record]);
    unsigned id = c[record].next;
    if (stat == VAR_STAT_EXTERNAL || stat == VAR_STAT_FREE || c[id].index == record)
        return id;
    id = Scr_ChildBucket(parent, Scr_EntryName(&c[record]));
    while (c[id].index != record)
        id = c[c[id].index].next;
    return id;
}

// Places a new child in the hash without linking it among its siblings;
// its id. Most buckets are empty with their own record free: that case is
// taken here, the rearranging ones out of line.
inline unsigned Scr_GetNewVariableId(int inst, unsigned parent, unsigned name, unsigned bucket)
{
    ScrVariable *c = Scr_ChildEntry(inst, 0);
    ScrVariable *v = &c[bucket];
    if (v->index != bucket || Scr_EntryStat(v) != VAR_STAT_FREE)
        return Scr_GetNewVariableIdMoving(inst, parent, name, bucket);
    // Id and record h are free and map to each other: out of the free list.
    const unsigned prev = v->prev;
    const unsigned next = v->u.value & 0xFFFF;
    c[c[prev].index].u.value = next;
    c[next].prev = (uint16_t)prev;
    v->prev = 0;
    v->u.value = 0;
    v->typeWord = VAR_STAT_HEAD | (uint32_t)name << VAR_NAME_SHIFT;
    v->next = (uint16_t)bucket;
    v->nextSibling = 0;
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    if (Scr_EntryType(p) == SCR_TYPE_ARRAY)
    {
        ++p->u.o.kindData;
        if (name < VAR_OBJECT_KEY_BASE)
            Scr_AddRefToStringId((ScrStringId)name, inst);
        else if (name < VAR_INT_KEY_NAME_MIN)
            Scr_AddRefToObject(inst, name - VAR_OBJECT_KEY_BASE);
    }
    return bucket;
}

// Creates a child and links it first among its siblings; its id.
inline unsigned Scr_NewChildVariable(unsigned name, int inst, unsigned parent, unsigned bucket)
{
    const unsigned id = Scr_GetNewVariableId(inst, parent, name, bucket);
    ScrVariable *c = Scr_ChildEntry(inst, 0);
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    const unsigned record = c[id].index;
    const unsigned firstRecord = p->nextSibling;
    if (firstRecord)
    {
        const unsigned firstId = Scr_IdOfChild(inst, parent, firstRecord);
        c[record].nextSibling = (uint16_t)firstId;
        c[firstId].prev = (uint16_t)id;
    }
    else
    {
        p->prev = (uint16_t)record;
    }
    p->nextSibling = (uint16_t)record;
    return id;
}

// The record of the child of that name, made (first in sibling order) when
// missing.
inline unsigned Scr_GetVariable(int inst, unsigned parent, unsigned name)
{
    unsigned bucket = Scr_ChildBucket(parent, name);
    unsigned id = Scr_FindChildVariable(inst, name, bucket);
    if (!id)
        id = Scr_NewChildVariable(name, inst, parent, bucket);
    return Scr_ChildEntry(inst, id)->index;
}

// The id of the element of that key, made when missing.
inline unsigned Scr_GetArrayVariable(int key, int inst, unsigned parent)
{
    unsigned name = Scr_IntKeyName(key);
    unsigned bucket = Scr_ChildBucket(parent, name);
    unsigned id = Scr_FindChildVariable(inst, name, bucket);
    return id ? id : Scr_NewChildVariable(name, inst, parent, bucket);
}

// The variable's value with a reference of its own; plain values (numbers,
// undefined, code positions, functions) take none, which spares the hot
// local and field reads a call.
inline ScrStackValue Scr_GetEntryValue(int inst, const ScrVariable *v)
{
    ScrStackValue value = {v->u.value, Scr_EntryType(v)};
    if (Scr_IsRefType(value.type))
        Scr_AddRefToValue(inst, value.type, value.value);
    return value;
}
inline ScrStackValue Scr_GetVariableValue(int inst, unsigned record)
{
    return Scr_GetEntryValue(inst, Scr_ChildEntry(inst, record));
}

// Stores the value (whose reference passes to the variable) and then
// releases the old one; only objects, strings and vectors hold references.
inline void Scr_SetEntryValue(int inst, ScrStackValue value, ScrVariable *v)
{
    unsigned oldType = Scr_EntryType(v);
    uint32_t oldValue = v->u.value;
    v->typeWord = (v->typeWord & ~(uint32_t)VAR_TYPE_MASK) | value.type;
    v->u.value = value.value;
    if (Scr_IsRefType(oldType))
        Scr_RemoveRefToValue(inst, oldType, oldValue);
}
inline void Scr_SetVariableValue(int inst, ScrStackValue value, unsigned record)
{
    Scr_SetEntryValue(inst, value, Scr_ChildEntry(inst, record));
}

// The value of an object's field, with a reference: its script variable,
// else the game's built-in field of an entity, else undefined (also for
// object 0).
ScrStackValue Scr_EvalBuiltinFieldValue(int inst, unsigned object, unsigned name);
inline ScrStackValue Scr_EvalFieldValue(int inst, unsigned object, unsigned name)
{
    const unsigned record = object ? Scr_FindVariable(object, name, inst) : 0;
    if (record)
        return Scr_GetVariableValue(inst, record);
    return Scr_EvalBuiltinFieldValue(inst, object, name);
}

// Errors (scr_error.cpp; Scr_ParamError and Scr_ObjectError are in script.h).
void Scr_ThrowError(int inst);
void Scr_ClearErrorMessage(int inst);
void Scr_SetErrorMessage(int inst, const char *message);   // pending, without leaving the code

// Value operations (scr_value.cpp).
bool Scr_CastToString(int inst, ScrStackValue *value);
void Scr_CastDebugString(int inst, ScrStackValue *value);
void Scr_CastBool(int inst, ScrStackValue *value);
void Scr_BitwiseNot(int inst, ScrStackValue *value);
void Scr_Size(int inst, ScrStackValue *value);
void Scr_BuildVector(int inst, ScrStackValue *deepest);   // deepest, deepest + 1, deepest + 2 (topmost)
void Scr_EvalBinaryOperator(int inst, int op, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalOr(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalXor(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalAnd(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalEquality(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalLess(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalGreater(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalLessEqual(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalGreaterEqual(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalShiftLeft(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalShiftRight(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalPlus(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalMinus(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalMultiply(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalDivide(int inst, ScrStackValue *left, ScrStackValue *right);
void Scr_EvalMod(int inst, ScrStackValue *left, ScrStackValue *right);

// Arrays (scr_array.cpp).
unsigned Scr_GetArrayIndex(int inst, unsigned array, ScrStackValue *key);
void Scr_EvalArrayGeneral(int inst, ScrStackValue *key, ScrStackValue *container);
unsigned Scr_EvalArrayRef(int inst, unsigned record);
void Scr_ClearArrayElement(int inst, ScrStackValue *key, unsigned record);
unsigned Scr_GetOrMakeObject(int inst, unsigned record);
unsigned Scr_GetOrMakeArray(int inst, unsigned record);
void Scr_MakeArrayVariable(int inst, unsigned record);
void Scr_CopyArray(int inst, unsigned source, unsigned target);   // target: a new, empty array
unsigned Scr_MakeArrayOfKeys(int inst, unsigned array);
unsigned Scr_FailFieldObject(int inst, ScrStackValue *value);   // raises; 0

// The element of a container for a read: the key slot gets the value (with
// a reference), both operands' references are given up. An integer key into
// an array is taken by Scr_EvalArrayIntKey (false, with nothing done, for
// anything else), everything else (and every error) by
// Scr_EvalArrayGeneral. The fast step raises no error, so the interpreter
// takes it without writing its registers back.
inline bool Scr_EvalArrayIntKey(int inst, ScrStackValue *key, ScrStackValue *container)
{
    if (container->type == SCR_TYPE_OBJECT && key->type == SCR_TYPE_INT)
    {
        const unsigned array = container->value;
        const int i = (int32_t)key->value;
        if (Scr_GetObjectType(inst, array) == SCR_TYPE_ARRAY && i >= VAR_INT_KEY_MIN && i <= VAR_INT_KEY_MAX)
        {
            const unsigned record = Scr_FindVariable(array, Scr_IntKeyName(i), inst);
            ScrStackValue result = {0, SCR_TYPE_UNDEFINED};
            if (record)
                result = Scr_GetVariableValue(inst, record);
            container->type = SCR_TYPE_UNDEFINED;
            container->value = 0;
            Scr_ReleaseObject(array, inst);
            *key = result;
            return true;
        }
    }
    return false;
}

inline void Scr_EvalArray(int inst, ScrStackValue *key, ScrStackValue *container)
{
    if (!Scr_EvalArrayIntKey(inst, key, container))
        Scr_EvalArrayGeneral(inst, key, container);
}

// The object of a value that fields can be read from: threads, structures
// and entity objects (live or removed); anything else raises.
inline unsigned Scr_CastFieldObject(int inst, ScrStackValue *value)
{
    if (value->type == SCR_TYPE_OBJECT &&
        Scr_GetObjectType(inst, value->value) - SCR_TYPE_THREAD <= (unsigned)(SCR_TYPE_ENTITY - SCR_TYPE_THREAD))
        return value->value;
    return Scr_FailFieldObject(inst, value);
}

// Stores a field object in a variable (its reference passes there).
inline void Scr_SetFieldObject(int inst, ScrStackValue value, unsigned record)
{
    if (Scr_CastFieldObject(inst, &value))
        Scr_SetVariableValue(inst, value, record);
}
bool Scr_StripArray(int inst, unsigned record);
void Scr_ReleaseGameVariable(bool freeGame, int inst);
bool Scr_AddToNameSet(unsigned object, const char *text);

// Threads (scr_thread.cpp): a thread object that ends gives up the end-on
// registrations it made; freed objects give up their waiters.
void Scr_UnlinkEndon(int inst, unsigned object, unsigned thread);
void Scr_CancelNotifyList(int inst, unsigned object);
void Scr_FreeThreads(int inst);   // level end: every waiting thread ends
void Scr_FreeEntityList(int inst);
// The thread dump's view of a saved stack: its code positions, innermost
// first, and the variables and end-on registrations its functions hold.
enum
{
    SCR_DUMP_MAX_POSITIONS = 32,
};
int Scr_DescribeSavedStack(int inst, uint32_t block, const uint8_t **positions, int max, float *varUsage,
                           float *endonUsage);
void Scr_PrintCodePosition(int inst, const uint8_t *codePos, int channel);
float Scr_ObjectUsage(int inst, unsigned object);
void Scr_ResetVm(int inst);

// Entity objects in their class arrays (the least the variables need).
unsigned Scr_GetEntityObject(int entnum, int inst, int classNum, int localClient);

// Fields, entity objects and class arrays (scr_fields.cpp).

// The game's built-in fields of one instance (the server game's, the client
// game's). setField gets the value with its reference and returns true when
// the field took it (the reference is then released here); false leaves the
// value to a script variable of that name on the entity object. getField
// returns the field's value with a reference. The client instance calls
// them for class 0 only: its other classes take every assignment and read
// as undefined.
struct ScrFieldHandlers
{
    bool (*setField)(int classNum, int fieldIndex, int entnum, int localClient, ScrStackValue value);
    ScrStackValue (*getField)(int classNum, int fieldIndex, int entnum, int localClient);
};
extern ScrFieldHandlers scr_fieldHandlers[SCRIPTINSTANCE_COUNT];
void Scr_SetFieldHandlers(int inst, const ScrFieldHandlers &handlers);
// The interpreter's field reads and writes (scr_vm_fields.cpp) reach the
// game's fields through scr_builtinFieldGetter and scr_builtinFieldSetter;
// Scr_SetFieldHandlers and Scr_AllocClassArrays point them at the class
// field tables here, which hand each field to these handlers.
// (The class arrays, entity objects and keys tables are in script.h.)

void Scr_ForgetKeysTable(int inst);   // the program hunk that held it is gone

// Animation trees (scr_animtree.cpp).
// Records a pending placeholder of an animation name in a reference table
// (the caller keeps its reference to the name).
void Scr_EmitAnimationReference(int inst, uint8_t *placeholder, ScrStringId name, unsigned table);
// Parses a whole tree file's text into the root node against the table of
// referenced names; a fault is a compile error at its offset.
void Scr_AnimTreeParse(int inst, const char *text, unsigned root, unsigned table);
bool Scr_IsLoadingAnimTrees(int inst);
void Scr_ForgetAnimTrees(int inst);   // the variables were started over
// The built lists. (Kept out of script.h: a file of the asset database has
// a record of its own named XAnim.)
struct XAnim;
int Scr_FindAnimTreeSlot(const XAnim *anims);            // server instance, user set 1; 0 when none
XAnim *Scr_GetAnimTreeOfSlot(int inst, int userSet, int slot);
// The same for the animation values of either instance.
XAnim *Scr_GetInstanceAnimTree(int inst, int slot, const char **name);
// Where tree files come from instead of the zones or the file system (tests
// and fuzz runs; null: the usual places). The text stays the hook's.
void Scr_SetAnimTreeFileHook(const char *(*read)(const char *path, int *length));
// Where keys files come from instead of the zones or the file system (tests
// and fuzz runs; null: the usual places). The text stays the hook's.
void Scr_SetKeysFileHook(const char *(*read)(const char *path));
// What the compiler knows of the code it made, for checking positions that
// come from outside (saved states): each function's bounds, and at each
// instruction a thread can resume after (waits and script calls) the number
// of locals alive there and the values its function holds on the value
// stack right after it (a call's result counted). Offsets are from the
// program start.
void Scr_ClearCodeBounds(int inst);
void Scr_AddFunctionBounds(int inst, uint32_t start, uint32_t end);
void Scr_AddResumePoint(int inst, uint32_t opcode, unsigned locals, int depth);
// The function holding the offset: false when none does.
bool Scr_FindFunctionBounds(int inst, uint32_t offset, uint32_t *start, uint32_t *end);
// The locals and stack depth of the resume point whose instruction starts
// at the offset; false when no such point was compiled there.
bool Scr_GetResumePoint(int inst, uint32_t opcode, unsigned *locals, int *depth);
