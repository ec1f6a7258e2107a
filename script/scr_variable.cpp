// Script variables and objects: the fixed variable array of each instance,
// the object and child pools with their free lists, the child hash that
// finds a child by (parent, name), sibling lists, values and references.
//
// A child's id is its hash slot and may change when a chain is rearranged;
// its record, where the value lives, never moves while the variable lives.
// Free ids always map to free records, one to one, so the free list keeps
// its previous links in the id role and its next links in the record role.
// Main thread only: nothing here takes a lock.
#include "script/scr_local.h"

#include <stdlib.h>

#include <algorithm>

#include <string.h>

#include "core/core.h"

ScrVariable scr_variables[SCRIPTINSTANCE_COUNT][VARIABLELIST_SIZE];
ScrFieldCache scr_fieldCache[SCRIPTINSTANCE_COUNT];

void Scr_ForgetFieldCache(int inst)
{
    ScrFieldCache &cache = scr_fieldCache[inst];
    memset(cache.entries, 0, sizeof(cache.entries));
    // No entry holds count 1 now.
    cache.frees = 1;
}

namespace
{
const char SCR_VARIABLES_EXCEEDED[] = "exceeded maximum number of script variables";

const char *const scr_classNames[SCR_CLASS_COUNT] = {"entity", "hudelem", "pathnode", "vehiclenode"};
const char scr_classLetters[SCR_CLASS_COUNT] = {'e', 'h', 'p', 'v'};

inline ScrVariable *Scr_Children(int inst)
{
    return Scr_ChildEntry(inst, 0);
}

inline ScrVariable *Scr_Objects(int inst)
{
    return Scr_ObjectEntry(inst, 0);
}

inline void Scr_SetStat(ScrVariable *v, unsigned stat)
{
    v->typeWord = (v->typeWord & ~(uint32_t)VAR_STAT_MASK) | stat;
}

inline void Scr_SetType(ScrVariable *v, unsigned type)
{
    v->typeWord = (v->typeWord & ~(uint32_t)VAR_TYPE_MASK) | type;
}

inline ScrVariable *Scr_Rec(ScrVariable *pool, unsigned id)
{
    return &pool[pool[id].index];
}

// Free list of a pool (objects or children); pool[0] is its head.
void Scr_FreeListUnlink(ScrVariable *pool, unsigned id)
{
    unsigned prev = pool[id].prev;
    unsigned next = Scr_Rec(pool, id)->u.value & 0xFFFF;
    Scr_Rec(pool, prev)->u.value = next;
    pool[next].prev = (uint16_t)prev;
}

void Scr_FreeListPush(ScrVariable *pool, unsigned id)
{
    unsigned first = pool[0].u.value & 0xFFFF;
    Scr_Rec(pool, id)->u.value = first;
    pool[id].prev = 0;
    pool[first].prev = (uint16_t)id;
    pool[0].u.value = id;
}

unsigned Scr_FreeListTake(int inst, ScrVariable *pool)
{
    unsigned id = pool[0].u.value & 0xFFFF;
    if (!id)
        Scr_VariablesExhausted(inst);
    Scr_FreeListUnlink(pool, id);
    return id;
}

// The variable at id a moves to the free (already unlinked) id b, keeping
// its record; id a is left mapping the record that b mapped. Sibling links
// that named a are pointed at b. Chain and back links are the caller's.
void Scr_MoveVariableId(ScrVariable *c, unsigned a, unsigned b)
{
    unsigned x = c[a].index;
    unsigned prev = c[a].prev;
    unsigned nextSibling = c[x].nextSibling;
    if (prev)
        Scr_Rec(c, prev)->nextSibling = (uint16_t)b;
    if (nextSibling)
        c[nextSibling].prev = (uint16_t)b;
    c[b].prev = (uint16_t)prev;
    c[a].index = c[b].index;
    c[b].index = (uint16_t)x;
}

// Two variables in use exchange their ids; their records and sibling order
// stay, every sibling link is rewritten to the new names.
void Scr_SwapVariableIds(ScrVariable *c, unsigned a, unsigned b)
{
    unsigned x = c[a].index;
    unsigned y = c[b].index;
    unsigned prevX = c[a].prev, nextX = c[x].nextSibling;
    unsigned prevY = c[b].prev, nextY = c[y].nextSibling;
    unsigned prevXRec = prevX ? c[prevX].index : 0, nextXRec = nextX ? c[nextX].index : 0;
    unsigned prevYRec = prevY ? c[prevY].index : 0, nextYRec = nextY ? c[nextY].index : 0;
    c[a].index = (uint16_t)y;
    c[b].index = (uint16_t)x;
    auto idOf = [&](unsigned record, unsigned oldId) -> uint16_t {
        if (!oldId)
            return 0;
        return (uint16_t)(record == x ? b : record == y ? a : oldId);
    };
    c[b].prev = idOf(prevXRec, prevX);
    c[x].nextSibling = idOf(nextXRec, nextX);
    c[a].prev = idOf(prevYRec, prevY);
    c[y].nextSibling = idOf(nextYRec, nextY);
    if (prevX && prevXRec != y)
        c[prevXRec].nextSibling = (uint16_t)b;
    if (nextX && nextXRec != y)
        c[nextX].prev = (uint16_t)b;
    if (prevY && prevYRec != x)
        c[prevYRec].nextSibling = (uint16_t)a;
    if (nextY && nextYRec != x)
        c[nextY].prev = (uint16_t)a;
}

// The chain member whose record's next names id, walking from start.
unsigned Scr_ChainPredecessor(ScrVariable *c, unsigned start, unsigned id)
{
    unsigned q = start;
    while (Scr_Rec(c, q)->next != id)
        q = Scr_Rec(c, q)->next;
    return q;
}

void Scr_AddRefToString(int inst, unsigned id)
{
    Scr_AddRefToStringId((ScrStringId)id, inst);
}

void Scr_ReleaseValueOf(int inst, const ScrVariable *v)
{
    Scr_RemoveRefToValue(inst, Scr_EntryType(v), v->u.value);
}

} // namespace

void Scr_VariablesExhausted(int inst)
{
    Scr_DumpScriptThreads(inst);
    Scr_Error(inst, SCR_VARIABLES_EXCEEDED, true);
    Sys_Error("%s", SCR_VARIABLES_EXCEEDED);   // a terminal error never comes back
}

namespace
{
// Freeing an object frees what only it held, one call inside the other: a
// chain of objects each holding the next (a list a script links up, nested
// arrays, a saved game's) would go as deep as it is long. Past this many
// objects freed inside each other the rest wait, and the outermost free
// frees them once its own are done; every object goes before that free
// returns. No script reaches an object that waits: nothing holds it.
enum
{
    SCR_FREE_NESTING_LIMIT = 1024,
};
struct ScrFreeNesting
{
    unsigned depth;
    unsigned waiting;
    uint16_t ids[VARIABLELIST_OBJECT_COUNT];   // each object waits once at most
};
ScrFreeNesting scr_freeNesting[SCRIPTINSTANCE_COUNT];
} // namespace

void Scr_InitVariableFreeList(unsigned first, unsigned end, int inst)
{
    ScrVariable *pool = &scr_variables[inst][first - 1];
    unsigned count = end - first - 1;
    pool[0].index = 0;
    pool[0].prev = (uint16_t)count;
    pool[0].u.value = 1;
    pool[0].typeWord = 0;
    pool[0].next = 0;
    pool[0].nextSibling = 0;
    for (unsigned i = 1; i <= count; ++i)
    {
        pool[i].index = (uint16_t)i;
        pool[i].prev = (uint16_t)(i - 1);
        pool[i].u.value = i < count ? i + 1 : 0;
        pool[i].typeWord = 0;
        pool[i].next = (uint16_t)i;
        pool[i].nextSibling = 0;
    }
    // The spare entries behind the range are never used.
    unsigned stop = first - 1 < VARIABLELIST_CHILD_BEGIN ? VARIABLELIST_CHILD_BEGIN : VARIABLELIST_SIZE;
    for (unsigned e = end - 1; e < stop; ++e)
        memset(&scr_variables[inst][e], 0, sizeof(ScrVariable));
    Scr_ForgetFieldCache(inst);
    // A fresh pool holds nothing that the instance's records could name.
    ScrVarPub &pub = scr_varPub[inst];
    if (first - 1 < VARIABLELIST_CHILD_BEGIN)
    {
        scr_freeNesting[inst].depth = scr_freeNesting[inst].waiting = 0;
        pub.timeArrayId = pub.pauseArrayId = pub.levelId = pub.animId = 0;
        pub.freeEntList = 0;
        for (ScrClassRecord &rec : pub.classes)
            rec.fieldArrayId = rec.entArrayId = 0;
    }
    else
    {
        pub.tempVariable = pub.gameId = 0;
    }
}

unsigned Scr_AllocChildVariable(int inst)
{
    ScrVariable *c = Scr_Children(inst);
    unsigned id = Scr_FreeListTake(inst, c);
    ScrVariable *v = Scr_Rec(c, id);
    c[id].prev = 0;
    v->u.value = 0;
    v->typeWord = VAR_STAT_EXTERNAL;
    v->next = (uint16_t)id;
    v->nextSibling = 0;
    return c[id].index;
}

namespace
{
inline unsigned Scr_AllocObjectOfType(int inst, unsigned type)
{
    return Scr_AllocObjectEntry(inst, VAR_STAT_EXTERNAL | type);
}
} // namespace

unsigned Scr_AllocArray(int inst)
{
    return Scr_AllocObjectOfType(inst, SCR_TYPE_ARRAY);
}

unsigned Scr_AllocStruct(int inst)
{
    return Scr_AllocObjectOfType(inst, SCR_TYPE_STRUCT);
}

unsigned Scr_AllocEntityObject(int classNum, int inst, int entnum, int localClient)
{
    unsigned id = Scr_AllocObjectOfType(inst, SCR_TYPE_ENTITY);
    ScrVariable *v = Scr_ObjectEntry(inst, id);
    v->typeWord |= (uint32_t)classNum << VAR_NAME_SHIFT;
    v->u.o.kindData = (uint16_t)((unsigned)entnum | (unsigned)localClient << 14);
    return id;
}

unsigned Scr_AllocThread(int inst, unsigned self)
{
    unsigned id = Scr_AllocObjectVariable(inst);
    ScrVariable *v = Scr_ObjectEntry(inst, id);
    v->typeWord = VAR_STAT_EXTERNAL | SCR_TYPE_THREAD;
    v->u.o.kindData = (uint16_t)self;
    return id;
}

void Scr_FreeUnhashedChild(unsigned record, int inst)
{
    ScrVariable *c = Scr_Children(inst);
    ScrVariable saved = c[record];
    c[record].typeWord = 0;
    Scr_FreeListPush(c, c[record].next);
    Scr_ReleaseValueOf(inst, &saved);
}

// Every case of placing a new child, the rearranging ones among them.
unsigned Scr_GetNewVariableIdMoving(int inst, unsigned parent, unsigned name, unsigned bucket)
{
    ScrVariable *c = Scr_Children(inst);
    const unsigned h = bucket;
    unsigned r = c[h].index;
    unsigned id = h;
    unsigned stat = VAR_STAT_HEAD;
    switch (Scr_EntryStat(&c[r]))
    {
    case VAR_STAT_FREE:
        // Id h is free: take it, with record h when that one is free too.
        Scr_FreeListUnlink(c, h);
        if (r != h && Scr_EntryStat(&c[h]) == VAR_STAT_FREE)
        {
            unsigned m = c[h].next;
            c[r].u.value = c[h].u.value;   // m's next free link moves with its record
            c[m].index = (uint16_t)r;
            c[r].next = (uint16_t)m;
            c[h].index = (uint16_t)h;
            r = h;
        }
        c[r].next = (uint16_t)h;
        break;
    case VAR_STAT_HEAD:
        if (Scr_EntryStat(&c[h]) != VAR_STAT_FREE)
        {
            // A new member right behind the head.
            unsigned f = Scr_FreeListTake(inst, c);
            r = c[f].index;
            c[r].next = c[c[h].index].next;
            c[c[h].index].next = (uint16_t)f;
            id = f;
            stat = VAR_STAT_MOVABLE;
        }
        else
        {
            // Record h is free: the old head moves to its free id m and
            // the new variable heads the chain in its own record.
            unsigned m = c[h].next;
            Scr_FreeListUnlink(c, m);
            unsigned oldHead = c[h].index;
            Scr_MoveVariableId(c, h, m);
            Scr_SetStat(&c[oldHead], VAR_STAT_MOVABLE);
            r = h;
            c[h].next = (uint16_t)m;
        }
        break;
    default:
    {
        // Id h belongs to another chain's member or to a loose variable:
        // the occupant moves to a new id and keeps its record.
        unsigned g;
        if (Scr_EntryStat(&c[h]) != VAR_STAT_FREE)
        {
            g = Scr_FreeListTake(inst, c);
        }
        else
        {
            g = c[h].next;
            Scr_FreeListUnlink(c, g);
        }
        if (Scr_EntryStat(&c[r]) == VAR_STAT_MOVABLE)
            Scr_Rec(c, Scr_ChainPredecessor(c, c[r].next, h))->next = (uint16_t)g;
        else
            c[r].next = (uint16_t)g;
        Scr_MoveVariableId(c, h, g);
        r = c[h].index;
        c[r].next = (uint16_t)h;
        break;
    }
    }
    ScrVariable *v = &c[r];
    v->typeWord = stat | (uint32_t)name << VAR_NAME_SHIFT;
    v->u.value = 0;
    v->nextSibling = 0;
    c[id].prev = 0;

    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    if (Scr_EntryType(p) == SCR_TYPE_ARRAY)
    {
        ++p->u.o.kindData;
        if (name < VAR_OBJECT_KEY_BASE)
            Scr_AddRefToString(inst, name);
        else if (name < VAR_INT_KEY_NAME_MIN)
            Scr_AddRefToObject(inst, name - VAR_OBJECT_KEY_BASE);
    }
    return id;
}

unsigned Scr_NewChildVariableAtEnd(unsigned name, int inst, unsigned parent, unsigned bucket)
{
    unsigned id = Scr_GetNewVariableId(inst, parent, name, bucket);
    ScrVariable *c = Scr_Children(inst);
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    unsigned record = c[id].index;
    unsigned lastRecord = p->prev;
    if (lastRecord)
    {
        unsigned lastId = Scr_IdOfChild(inst, parent, lastRecord);
        c[lastRecord].nextSibling = (uint16_t)id;
        c[id].prev = (uint16_t)lastId;
    }
    else
    {
        p->nextSibling = (uint16_t)record;
    }
    p->prev = (uint16_t)record;
    return id;
}

unsigned Scr_GetNewVariable(int inst, unsigned name, unsigned parent)
{
    unsigned id = Scr_NewChildVariable(name, inst, parent, Scr_ChildBucket(parent, name));
    return Scr_ChildEntry(inst, id)->index;
}

unsigned Scr_GetObjectVariable(unsigned object, int inst, unsigned parent)
{
    unsigned name = VAR_OBJECT_KEY_BASE + object;
    unsigned bucket = Scr_ChildBucket(parent, name);
    unsigned id = Scr_FindChildVariable(inst, name, bucket);
    return id ? id : Scr_NewChildVariable(name, inst, parent, bucket);
}

unsigned Scr_GetNewObjectVariable(unsigned object, int inst, unsigned parent)
{
    unsigned name = VAR_OBJECT_KEY_BASE + object;
    return Scr_NewChildVariable(name, inst, parent, Scr_ChildBucket(parent, name));
}

void Scr_UnhashChildVariable(unsigned parent, int inst, unsigned id)
{
    ScrVariable *c = Scr_Children(inst);
    unsigned x = c[id].index;
    unsigned name = Scr_EntryName(&c[x]);
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    bool array = Scr_EntryType(p) == SCR_TYPE_ARRAY;
    if (array)
        --p->u.o.kindData;

    if (Scr_EntryStat(&c[x]) == VAR_STAT_HEAD)
    {
        unsigned y = c[x].next;
        if (y != id)
        {
            // The next member heads the chain under the bucket's id; the
            // removed variable takes the member's former id.
            Scr_SetStat(Scr_Rec(c, y), VAR_STAT_HEAD);
            Scr_SwapVariableIds(c, id, y);
            id = y;
        }
    }
    else
    {
        unsigned bucket = Scr_ChildBucket(parent, name);
        Scr_Rec(c, Scr_ChainPredecessor(c, bucket, id))->next = c[x].next;
    }
    Scr_SetStat(&c[x], VAR_STAT_EXTERNAL);
    c[x].next = (uint16_t)id;

    // Released last: freeing a key object may free further objects.
    if (array)
    {
        if (name < VAR_OBJECT_KEY_BASE)
            Scr_ReleaseString((ScrStringId)name, inst);
        else if (name < VAR_INT_KEY_NAME_MIN)
            Scr_ReleaseObject(name - VAR_OBJECT_KEY_BASE, inst);
    }
}

void Scr_FreeChildVariable(unsigned record, int inst, unsigned parent)
{
    ScrVariable *c = Scr_Children(inst);
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    unsigned id = c[record].next;
    unsigned prev = c[id].prev;
    unsigned next = c[record].nextSibling;
    if (prev)
        Scr_Rec(c, prev)->nextSibling = (uint16_t)next;
    else
        p->nextSibling = next ? c[next].index : 0;
    if (next)
        c[next].prev = (uint16_t)prev;
    else
        p->prev = prev ? c[prev].index : 0;
    // The value goes after the variable is unlinked: releasing it may free
    // objects that hold this parent.
    ScrVariable saved = c[record];
    c[record].typeWord = 0;
    c[record].nextSibling = 0;
    Scr_NoteChildFreed(inst);
    Scr_FreeListPush(c, id);
    Scr_ReleaseValueOf(inst, &saved);
}

void Scr_RemoveVariable(unsigned name, int inst, unsigned parent)
{
    unsigned id = Scr_FindChildVariable(inst, name, Scr_ChildBucket(parent, name));
    unsigned record = Scr_ChildEntry(inst, id)->index;
    Scr_UnhashChildVariable(parent, inst, id);
    Scr_FreeChildVariable(record, inst, parent);
}

void Scr_SafeRemoveVariable(unsigned name, int inst, unsigned parent)
{
    unsigned id = Scr_FindChildVariable(inst, name, Scr_ChildBucket(parent, name));
    if (!id)
        return;
    unsigned record = Scr_ChildEntry(inst, id)->index;
    Scr_UnhashChildVariable(parent, inst, id);
    Scr_FreeChildVariable(record, inst, parent);
}

void Scr_RemoveFirstChild(int inst, unsigned parent)
{
    ScrVariable *p = Scr_ObjectEntry(inst, parent);
    unsigned record = p->nextSibling;
    if (Scr_EntryType(p) != SCR_TYPE_ARRAY && Scr_FreeLoneFirstChild(inst, Scr_Children(inst), p, record))
        return;
    Scr_UnhashChildVariable(parent, inst, Scr_IdOfChild(inst, parent, record));
    Scr_FreeChildVariable(record, inst, parent);
}

unsigned Scr_GetLastChildId(unsigned object, int inst)
{
    unsigned record = Scr_ObjectEntry(inst, object)->prev;
    return record ? Scr_IdOfChild(inst, object, record) : 0;
}

unsigned Scr_GetFirstChildId(unsigned object, int inst)
{
    unsigned record = Scr_ObjectEntry(inst, object)->nextSibling;
    return record ? Scr_IdOfChild(inst, object, record) : 0;
}

unsigned Scr_GetNextSiblingId(int inst, unsigned id)
{
    return Scr_Rec(Scr_Children(inst), id)->nextSibling;
}

unsigned Scr_RecordOfId(int inst, unsigned id)
{
    return Scr_ChildEntry(inst, id)->index;
}

unsigned Scr_IdOfRecord(int inst, unsigned record)
{
    // Only for loose variables, whose back link names their id.
    return Scr_ChildEntry(inst, record)->next;
}

unsigned Scr_GetVariableName(int inst, unsigned record)
{
    return Scr_EntryName(Scr_ChildEntry(inst, record));
}

void Scr_AddRefToVector(int inst, const float *v)
{
    (void)inst;
    ScrVectorBlock *block = Scr_VectorBlockOf(v);
    if (!block->exempt)
        ++block->refCount;
}

float *Scr_AllocVector(int inst)
{
    ScrVectorBlock *block = static_cast<ScrVectorBlock *>(MT_AllocBlock(sizeof(ScrVectorBlock), inst));
    block->refCount = 0;
    block->spare = 0;
    block->exempt = 0;
    return block->v;
}

void Scr_ReleaseVector(const float *v, int inst)
{
    ScrVectorBlock *block = Scr_VectorBlockOf(v);
    if (block->exempt)
        return;
    if (block->refCount)
        --block->refCount;
    else
        MT_Free(block, sizeof(ScrVectorBlock), inst);
}

void Scr_ReleaseLastEntityRef(unsigned id, int inst)
{
    // Calls whose local objects are not made yet have not taken their
    // references on their self: taken, they may hold this one.
    ScrVariable *o = Scr_ObjectEntry(inst, id);
    if (scr_deferredLocalCount[inst])
    {
        Scr_VmMakeDeferredLocals(inst);
        if (o->u.o.refCount)
            return;
    }
    // A field-less entity object that only its class array holds now
    // leaves the array, which drops the last reference.
    unsigned classNum = Scr_EntryName(o);
    unsigned entnum = o->u.o.kindData & 0x3FFF;
    unsigned localClient = o->u.o.kindData >> 14;
    Scr_SetType(o, SCR_TYPE_REMOVED_ENTITY);
    int key = (int)entnum;
    if (inst == SCRIPTINSTANCE_CLIENT)
        key += (int)localClient * SCR_LOCAL_CLIENT_KEY_STRIDE;
    // Without its class array (being freed) there is no element to drop.
    unsigned array = scr_varPub[inst].classes[classNum].entArrayId;
    if (array)
        Scr_SafeRemoveVariable(Scr_IntKeyName(key), inst, array);
}

namespace
{
void Scr_FreeObjectNow(unsigned id, int inst)
{
    ScrVariable *o = Scr_ObjectEntry(inst, id);
    ++o->u.o.refCount;
    Scr_ClearObjectChildren(inst, id);
    --o->u.o.refCount;
    Scr_FreeObjectEntry(id, inst);
}
} // namespace

void Scr_FreeObjectWithChildren(unsigned id, int inst)
{
    ScrFreeNesting &n = scr_freeNesting[inst];
    if (n.depth >= SCR_FREE_NESTING_LIMIT)
    {
        n.ids[n.waiting++] = (uint16_t)id;
        return;
    }
    ++n.depth;
    Scr_FreeObjectNow(id, inst);
    if (n.depth == 1)
    {
        while (n.waiting)
            Scr_FreeObjectNow(n.ids[--n.waiting], inst);
    }
    --n.depth;
}

void Scr_ClearObjectChildren(int inst, unsigned object)
{
    ScrVariable *c = Scr_Children(inst);
    ScrVariable *p = Scr_ObjectEntry(inst, object);
    // Children that hold no object (the locals of most calls) go one by
    // one: releasing their values runs no other code, so nothing
    // can look at the siblings still hashed. The rest go in two passes.
    if (Scr_EntryType(p) != SCR_TYPE_ARRAY)
    {
        for (unsigned record = p->nextSibling; record; record = p->nextSibling)
        {
            if (Scr_EntryType(&c[record]) == SCR_TYPE_OBJECT)
                break;
            if (Scr_FreeLoneFirstChild(inst, c, p, record))
                continue;
            Scr_UnhashChildVariable(object, inst, Scr_IdOfChild(inst, object, record));
            Scr_FreeChildVariable(record, inst, object);
        }
    }
    // First out of the hash, then free: records stay put while ids move.
    for (unsigned record = p->nextSibling; record;)
    {
        Scr_UnhashChildVariable(object, inst, Scr_IdOfChild(inst, object, record));
        unsigned next = c[record].nextSibling;
        record = next ? c[next].index : 0;
    }
    while (p->nextSibling)
        Scr_FreeChildVariable(p->nextSibling, inst, object);
}

void Scr_ClearObject(unsigned object, int inst)
{
    Scr_AddRefToObject(inst, object);
    Scr_ClearObjectChildren(inst, object);
    Scr_ReleaseObject(object, inst);
}

unsigned Scr_GetParentThread(int inst, unsigned object)
{
    const ScrVariable *o = Scr_ObjectEntry(inst, object);
    if (Scr_EntryStat(o) == VAR_STAT_FREE || Scr_EntryType(o) != SCR_TYPE_CHILD_THREAD)
        return 0;
    return Scr_EntryName(o);
}

unsigned Scr_GetSelfThread(unsigned object, int inst)
{
    while (Scr_EntryType(Scr_ObjectEntry(inst, object)) == SCR_TYPE_CHILD_THREAD)
        object = Scr_EntryName(Scr_ObjectEntry(inst, object));
    return object;
}

void Scr_EndThreadObject(unsigned thread, int inst)
{
    ScrVariable *t = Scr_ObjectEntry(inst, thread);
    if (t->nextSibling)
        Scr_ClearObjectChildren(inst, thread);
    Scr_ReleaseObject(t->u.o.kindData, inst);
    // Ended at every return: an empty pause table needs no look-up.
    unsigned pause = scr_varPub[inst].pauseArrayId;
    unsigned entry =
        pause && Scr_ObjectEntry(inst, pause)->nextSibling ? Scr_FindObjectVariable(pause, thread, inst) : 0;
    if (entry)
    {
        // Child threads that this thread paused end with it.
        unsigned list = Scr_ChildEntry(inst, entry)->u.value;
        while (unsigned record = Scr_ObjectEntry(inst, list)->nextSibling)
        {
            unsigned child = Scr_GetVariableName(inst, record) - VAR_OBJECT_KEY_BASE;
            ScrVariable *ct = Scr_ObjectEntry(inst, child);
            if (Scr_EntryType(Scr_ChildEntry(inst, record)) == SCR_TYPE_OBJECT)
                Scr_UnlinkEndon(inst, Scr_ChildEntry(inst, record)->u.value, child);
            Scr_ReleaseObject(ct->u.o.kindData, inst);
            ct->u.o.kindData = 0;
            Scr_SetType(ct, SCR_TYPE_REMOVED_THREAD);
            Scr_RemoveFirstChild(inst, list);
        }
        Scr_RemoveVariable(VAR_OBJECT_KEY_BASE + thread, inst, pause);
    }
    Scr_SetType(t, SCR_TYPE_REMOVED_THREAD);
}

void Scr_ResetThreadObject(unsigned thread, int inst)
{
    ScrVariable *t = Scr_ObjectEntry(inst, thread);
    Scr_ClearObjectChildren(inst, thread);
    Scr_ReleaseObject(t->u.o.kindData, inst);
    unsigned level = scr_varPub[inst].levelId;
    t->u.o.kindData = (uint16_t)level;
    Scr_AddRefToObject(inst, level);
}

void Scr_FreeAllStructs(int inst)
{
    for (unsigned id = 1; id <= VARIABLELIST_OBJECT_COUNT; ++id)
    {
        const ScrVariable *o = Scr_ObjectEntry(inst, id);
        if (Scr_EntryStat(o) == VAR_STAT_FREE)
            continue;
        unsigned type = Scr_EntryType(o);
        if (type != SCR_TYPE_STRUCT && type != SCR_TYPE_REMOVED_ENTITY)
            continue;
        Scr_ClearObject(id, inst);
    }
}

void Scr_ClearClassTable(int inst)
{
    for (int i = 0; i < SCR_CLASS_COUNT; ++i)
    {
        ScrClassRecord &rec = scr_varPub[inst].classes[i];
        rec.fieldArrayId = 0;
        rec.entArrayId = 0;
        rec.letter = scr_classLetters[i];
        rec.name = scr_classNames[i];
    }
}

unsigned Scr_GetEntityObject(int entnum, int inst, int classNum, int localClient)
{
    int key = entnum;
    if (inst == SCRIPTINSTANCE_CLIENT)
        key += localClient * SCR_LOCAL_CLIENT_KEY_STRIDE;
    unsigned array = scr_varPub[inst].classes[classNum].entArrayId;
    unsigned record = Scr_RecordOfId(inst, Scr_GetArrayVariable(key, inst, array));
    ScrVariable *v = Scr_ChildEntry(inst, record);
    if (Scr_EntryType(v) == SCR_TYPE_OBJECT)
        return v->u.value;
    unsigned object = Scr_AllocEntityObject(classNum, inst, entnum, localClient);
    Scr_SetType(v, SCR_TYPE_OBJECT);
    v->u.value = object;
    return object;
}

namespace
{
// Walks the free list no further than `limit` entries: a check for room
// needs only as many as it asks for, not the whole list.
int Scr_CountFree(const ScrVariable *pool, int limit = VARIABLELIST_CHILD_COUNT + 1)
{
    int count = 0;
    for (unsigned id = pool[0].u.value & 0xFFFF; id && count < limit; id = pool[pool[id].index].u.value & 0xFFFF)
        ++count;
    return count;
}
} // namespace

// Usage of an object for the thread dump: one for itself, one per child,
// plus a shared share of every array a child holds.
float Scr_ObjectUsage(int inst, unsigned object)
{
    const ScrVariable *c = Scr_ChildEntry(inst, 0);
    float usage = 1.0f;
    for (unsigned record = Scr_ObjectEntry(inst, object)->nextSibling; record;)
    {
        usage += 1.0f;
        const ScrVariable *v = &c[record];
        if (Scr_EntryType(v) == SCR_TYPE_OBJECT && Scr_GetObjectType(inst, v->u.value) == SCR_TYPE_ARRAY)
            usage += Scr_ObjectUsage(inst, v->u.value) / (float)(Scr_GetRefCount(inst, v->u.value) + 1);
        unsigned next = v->nextSibling;
        record = next ? c[next].index : 0;
    }
    return usage;
}

int Scr_FreeObjectCount(int inst)
{
    return Scr_CountFree(Scr_ObjectEntry(inst, 0));
}

int Scr_FreeChildCount(int inst)
{
    return Scr_CountFree(Scr_ChildEntry(inst, 0));
}

bool Scr_HasFreeObjects(int inst, int count)
{
    return count <= 0 || Scr_CountFree(Scr_ObjectEntry(inst, 0), count) >= count;
}

bool Scr_HasFreeChildren(int inst, int count)
{
    return count <= 0 || Scr_CountFree(Scr_ChildEntry(inst, 0), count) >= count;
}

namespace
{
struct ScrThreadDumpRecord
{
    const uint8_t *positions[SCR_DUMP_MAX_POSITIONS];
    int count;
    float varUsage;
    float endonUsage;
};

bool Scr_DumpRecordLess(const ScrThreadDumpRecord &a, const ScrThreadDumpRecord &b)
{
    for (int i = 0; i < a.count && i < b.count; ++i)
    {
        if (a.positions[i] != b.positions[i])
            return a.positions[i] < b.positions[i];
    }
    return a.count < b.count;
}

bool Scr_DumpRecordSame(const ScrThreadDumpRecord &a, const ScrThreadDumpRecord &b)
{
    return !Scr_DumpRecordLess(a, b) && !Scr_DumpRecordLess(b, a);
}
} // namespace

// Waiting threads keep their saved stacks in child variables of type stack:
// they are grouped by their chains of code positions, each group printed
// once with its count and the variables its threads hold.
void Scr_DumpScriptThreads(int inst)
{
    const ScrVariable *c = Scr_ChildEntry(inst, 0);
    int count = 0;
    for (unsigned r = 1; r <= VARIABLELIST_CHILD_COUNT; ++r)
        if (Scr_EntryStat(&c[r]) != VAR_STAT_FREE && Scr_EntryType(&c[r]) == SCR_TYPE_STACK)
            ++count;
    if (!count)
        return;
    ScrThreadDumpRecord *records =
        static_cast<ScrThreadDumpRecord *>(malloc(sizeof(ScrThreadDumpRecord) * (size_t)count));
    if (!records)
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "Cannot dump script threads: out of memory\n");
        return;
    }
    int n = 0;
    for (unsigned r = 1; r <= VARIABLELIST_CHILD_COUNT && n < count; ++r)
    {
        if (Scr_EntryStat(&c[r]) == VAR_STAT_FREE || Scr_EntryType(&c[r]) != SCR_TYPE_STACK)
            continue;
        ScrThreadDumpRecord &rec = records[n++];
        rec.count = Scr_DescribeSavedStack(inst, c[r].u.value, rec.positions, SCR_DUMP_MAX_POSITIONS, &rec.varUsage,
                                           &rec.endonUsage);
    }
    std::sort(records, records + n, Scr_DumpRecordLess);
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "********************************\n");
    float totalVar = 0.0f, totalEndon = 0.0f;
    for (int i = 0; i < n;)
    {
        int j = i;
        float var = 0.0f, endon = 0.0f;
        while (j < n && Scr_DumpRecordSame(records[i], records[j]))
        {
            var += records[j].varUsage;
            endon += records[j].endonUsage;
            ++j;
        }
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "count: %d, var usage: %d, endon usage: %d\n", j - i, (int)var,
                   (int)endon);
        for (int k = 0; k < records[i].count; ++k)
        {
            if (k)
                Com_Printf(CON_CHANNEL_PARSERSCRIPT, "called from:\n");
            Scr_PrintCodePosition(inst, records[i].positions[k], CON_CHANNEL_PARSERSCRIPT);
        }
        totalVar += var;
        totalEndon += endon;
        i = j;
    }
    free(records);
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "********************************\n");
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "var usage: %d, endon usage: %d\n", (int)totalVar, (int)totalEndon);
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "\n");
    for (int i = 0; i < SCR_CLASS_COUNT; ++i)
    {
        const ScrClassRecord &rec = scr_varPub[inst].classes[i];
        if (!rec.entArrayId)
            continue;
        int entities = 0;
        float usage = 0.0f;
        for (unsigned record = Scr_ObjectEntry(inst, rec.entArrayId)->nextSibling; record;)
        {
            const ScrVariable *v = &c[record];
            if (Scr_EntryType(v) == SCR_TYPE_OBJECT)
            {
                ++entities;
                usage += Scr_ObjectUsage(inst, v->u.value);
            }
            unsigned next = v->nextSibling;
            record = next ? c[next].index : 0;
        }
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "ent type '%s'... count: %d, var usage: %d\n", rec.name, entities,
                   (int)usage);
    }
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "********************************\n");
}
