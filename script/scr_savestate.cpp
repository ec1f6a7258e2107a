// Saving script state: marking every object that can still be reached from
// the instance's roots (and from the game's records), numbering them breadth
// first so that references mostly hit the recent-index cache, and writing
// each object with its named children, the game variable and the roots.
#include "script/scr_savestate_local.h"

#include <string.h>

#include "core/core.h"

// Turns the live object graph into a flat record in two passes. Scr_SavePrepare clears the tables
// and follows the roots, Scr_MarkObject adds what the caller names, and each object reached gets a
// save index. Scr_SaveState then writes the objects in index order, followed by the game value and
// the roots. References are stored as save indices, so marking must end before writing starts: an
// object marked later gets an index whose object is not in the file. Marking and writing must
// cover the same references, since an unmarked object is written as 0.
ScrSaveTables scr_saveTables[SCRIPTINSTANCE_COUNT];
ScrIndexCache scr_indexCache;

namespace
{
// Values in a stack block lie at 11, 16, 21 and so on with a type byte in front, so their 32 bits
// are unaligned and are copied out, not read through a cast pointer.
inline uint32_t StackGet32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline uint16_t StackGet16(const uint8_t *p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}
inline const uint8_t *StackBlockOf(uint32_t value)
{
    return reinterpret_cast<const uint8_t *>((uintptr_t)value);
}

// Gives the object the next save index unless it has one already, which is also what ends the
// marking of objects that refer to each other in a circle. Its own references are not followed
// here; Scr_ProcessMarked does that later.
void Scr_AddSaveObject(int inst, unsigned object)
{
    ScrSaveTables &t = scr_saveTables[inst];
    if (!object || object > SCR_SAVE_MAX_OBJECTS || t.indexOfObject[object])
        return;
    // Counting up first makes the first index 1, which leaves 0 to mean "not saved".
    ++t.count;
    t.indexOfObject[object] = (uint16_t)t.count;
    t.objectOfIndex[t.count] = (uint16_t)object;
}

// Stack blocks get no save index: they are written inline with the value that holds them, so only
// the objects inside are added, and a nested block is entered at once by recursion.
void Scr_MarkStack(int inst, const uint8_t *block)
{
    Scr_AddSaveObject(inst, StackGet16(block + SCR_STACK_LOCAL));
    const unsigned n = StackGet16(block + SCR_STACK_COUNT);
    for (unsigned i = 0; i < n; ++i)
    {
        const uint8_t *p = block + SCR_STACK_HEADER + SCR_STACK_VALUE_SIZE * i;
        if (p[0] == SCR_TYPE_OBJECT)
            Scr_AddSaveObject(inst, StackGet32(p + 1));
        else if (p[0] == SCR_TYPE_STACK)
            Scr_MarkStack(inst, StackBlockOf(StackGet32(p + 1)));
    }
}

// Adds everything one object refers to: its children's values, object keys if it is an array, and
// the objects its own entry names.
void Scr_ProcessSaveObject(int inst, unsigned object)
{
    const ScrVariable *o = Scr_ObjectEntry(inst, object);
    const unsigned kind = Scr_EntryType(o);
    const bool array = kind == SCR_TYPE_ARRAY;
    for (unsigned id = Scr_GetLastChildId(object, inst); id; id = Scr_ChildEntry(inst, id)->prev)
    {
        // Two steps: the entry at id carries the chain link (prev), while its index field leads to
        // the entry that holds the child's name and value.
        const ScrVariable *c = Scr_ChildEntry(inst, Scr_ChildEntry(inst, id)->index);
        const unsigned name = Scr_EntryName(c);
        // An array's names fall into three ranges: strings below the base, objects above it,
        // integers from VAR_INT_KEY_NAME_MIN. An object used as a key must be marked too, or its
        // key would be written as reference 0.
        if (array && name > VAR_OBJECT_KEY_BASE && name < VAR_INT_KEY_NAME_MIN)
            Scr_AddSaveObject(inst, name - VAR_OBJECT_KEY_BASE);
        if (Scr_EntryType(c) == SCR_TYPE_OBJECT)
            Scr_AddSaveObject(inst, c->u.value);
        else if (Scr_EntryType(c) == SCR_TYPE_STACK)
            Scr_MarkStack(inst, StackBlockOf(c->u.value));
    }
    switch (kind)
    {
    // A child thread's name field is itself an object id, unlike that of a notify thread (a
    // string) or a time thread (a number), so it is followed as well.
    case SCR_TYPE_CHILD_THREAD:
        Scr_AddSaveObject(inst, Scr_EntryName(o));
        Scr_AddSaveObject(inst, o->u.o.kindData);
        break;
    case SCR_TYPE_THREAD:
    case SCR_TYPE_NOTIFY_THREAD:
    case SCR_TYPE_TIME_THREAD:
    case SCR_TYPE_REMOVED_ENTITY:
        Scr_AddSaveObject(inst, o->u.o.kindData);
        break;
    default:
        break;
    }
}

// The index table doubles as the work queue: t.count grows while objects are processed, and the
// loop ends when processed catches up. Taking objects in index order is what makes the walk
// breadth first.
void Scr_ProcessMarked(int inst)
{
    ScrSaveTables &t = scr_saveTables[inst];
    while (t.processed < t.count)
        Scr_ProcessSaveObject(inst, t.objectOfIndex[++t.processed]);
}

void Scr_MarkRoot(int inst, unsigned object)
{
    Scr_AddSaveObject(inst, object);
    Scr_ProcessMarked(inst);
}

// ---------------------------------------------------------------------------
// Writing.

inline void WriteByte(MemoryFile *file, unsigned b)
{
    uint8_t v = (uint8_t)b;
    MemFile_AppendBytes(file, 1, &v);
}
inline void WriteShort(MemoryFile *file, unsigned s)
{
    uint8_t v[2] = {(uint8_t)s, (uint8_t)(s >> 8)};
    MemFile_AppendBytes(file, 2, v);
}
inline void WriteFloat(MemoryFile *file, float f)
{
    int32_t v;
    memcpy(&v, &f, 4);
    MemFile_AppendInt(file, v);
}

// A reference: the tag low3 + 8 x cache code, the u16 index after code 0.
void Scr_WriteIndex(MemoryFile *file, unsigned low3, unsigned v)
{
    // Slots are searched from the newest, at writePos + 1, to the oldest. An odd code means "slot
    // value plus one", an even one "same as slot". After a reset all slots are 0, so index 1
    // matches the newest slot plus one and gets code 1; with 1 pushed, index 2 gets code 1 again.
    unsigned code = 0;
    for (unsigned k = 0; k < SCR_SAVE_CACHE_SLOTS && !code; ++k)
    {
        const unsigned slot = scr_indexCache.slots[(scr_indexCache.writePos + 1 + k) % SCR_SAVE_CACHE_SLOTS];
        // The code has five bits of the tag byte. The oldest slot (k = 15) can still give 31, but
        // its even code would be 32, and 8 x 32 no longer fits, so that match is left out.
        if (slot + 1 == v)
            code = 2 * k + 1;
        else if (slot == v && 2 * k + 2 < SCR_SAVE_CACHE_CODES)
            code = 2 * k + 2;
    }
    WriteByte(file, low3 + 8 * code);
    if (!code)
        WriteShort(file, v);
    // Pushed after a hit as well as a miss, and only once the code is chosen: codes are relative
    // to writePos, so a decoder must push the same indices in the same order.
    Scr_PushIndexCache(v);
}

void Scr_WriteObjectRef(MemoryFile *file, int inst, unsigned low3, unsigned object)
{
    Scr_WriteIndex(file, low3, object ? scr_saveTables[inst].indexOfObject[object] : 0);
}

// Stored as an offset from the program start, which stays valid when the code is loaded at another
// address. Null becomes -1 because offset 0 is a real position.
void Scr_WriteCodePos(MemoryFile *file, int inst, uint32_t value)
{
    if (!value)
    {
        MemFile_AppendInt(file, -1);
        return;
    }
    const uint8_t *pos = reinterpret_cast<const uint8_t *>((uintptr_t)value);
    MemFile_AppendInt(file, (int32_t)(pos - Scr_GetProgramStart(inst)));
}

void Scr_WriteValue(MemoryFile *file, int inst, unsigned type, uint32_t value);

// Writes the block without its size field; the value count is enough to know how many values
// follow. Calls Scr_WriteValue for each value, which comes back here for a nested block.
void Scr_WriteStack(MemoryFile *file, int inst, const uint8_t *block)
{
    const unsigned n = StackGet16(block + SCR_STACK_COUNT);
    WriteShort(file, n);
    Scr_WriteCodePos(file, inst, StackGet32(block + SCR_STACK_POS));
    Scr_WriteObjectRef(file, inst, 0, StackGet16(block + SCR_STACK_LOCAL));
    WriteByte(file, block[SCR_STACK_TIME]);
    for (unsigned i = 0; i < n; ++i)
    {
        const uint8_t *p = block + SCR_STACK_HEADER + SCR_STACK_VALUE_SIZE * i;
        Scr_WriteValue(file, inst, p[0], StackGet32(p + 1));
    }
}

// The low three bits of the first byte tell the two forms apart: 1 is an object reference with the
// cache code above it, 0 a plain value with its type above. Types without a case, such as
// undefined, consist of that byte alone.
void Scr_WriteValue(MemoryFile *file, int inst, unsigned type, uint32_t value)
{
    if (type == SCR_TYPE_OBJECT)
    {
        Scr_WriteObjectRef(file, inst, 1, value);
        return;
    }
    WriteByte(file, type * 8);
    switch (type)
    {
    case SCR_TYPE_STRING:
    case SCR_TYPE_ISTRING:
        MemFile_WriteCString(file, Scr_StringFromId((ScrStringId)value, inst));
        break;
    case SCR_TYPE_VECTOR:
    {
        const float *v = Scr_VectorOf(value);
        WriteFloat(file, v[0]);
        WriteFloat(file, v[1]);
        WriteFloat(file, v[2]);
        break;
    }
    case SCR_TYPE_FLOAT:
    case SCR_TYPE_INT:
    case SCR_TYPE_ANIMATION:
        MemFile_AppendInt(file, (int32_t)value);
        break;
    case SCR_TYPE_CODEPOS:
    case SCR_TYPE_FUNCTION:
        Scr_WriteCodePos(file, inst, value);
        break;
    case SCR_TYPE_STACK:
        Scr_WriteStack(file, inst, StackBlockOf(value));
        break;
    default:
        break;
    }
}

void Scr_WriteChild(MemoryFile *file, int inst, bool array, const ScrVariable *child)
{
    Scr_WriteValue(file, inst, Scr_EntryType(child), child->u.value);
    const unsigned name = Scr_EntryName(child);
    if (!array)
    {
        // Outside arrays the name is a plain 24-bit number, low byte first, and needs no tag.
        WriteByte(file, name);
        WriteByte(file, name >> 8);
        WriteByte(file, name >> 16);
        return;
    }
    if (name < VAR_OBJECT_KEY_BASE)
    {
        WriteByte(file, 4);
        MemFile_WriteCString(file, Scr_StringFromId((ScrStringId)name, inst));
        return;
    }
    if (name < VAR_INT_KEY_NAME_MIN)
    {
        Scr_WriteObjectRef(file, inst, 5, name - VAR_OBJECT_KEY_BASE);
        return;
    }
    // Integer keys take the smallest form that holds them, tagged 0 to 3. Key 0 is the tag alone,
    // -5 is tag 1 and the byte 251, 200 is tag 2 and two bytes. The short forms keep the low bits
    // only, so reading them back needs sign extension.
    const int key = Scr_NameIntKey(name);
    if (key == 0)
    {
        WriteByte(file, 0);
    }
    else if (key >= -128 && key <= 127)
    {
        WriteByte(file, 1);
        WriteByte(file, (unsigned)key);
    }
    else if (key >= -32768 && key <= 32767)
    {
        WriteByte(file, 2);
        WriteShort(file, (unsigned)key);
    }
    else
    {
        WriteByte(file, 3);
        MemFile_AppendInt(file, key);
    }
}

// Here low bits 1 to 5 stand for the kinds that carry an object reference, and 0 means the kind
// itself is in the upper bits. These tags are separate from those of Scr_WriteValue, where 1 means
// any object.
void Scr_WriteObject(MemoryFile *file, int inst, unsigned object)
{
    const ScrVariable *o = Scr_ObjectEntry(inst, object);
    const unsigned kind = Scr_EntryType(o);
    switch (kind)
    {
    case SCR_TYPE_THREAD:
        Scr_WriteObjectRef(file, inst, 1, o->u.o.kindData);
        break;
    case SCR_TYPE_NOTIFY_THREAD:
        Scr_WriteObjectRef(file, inst, 2, o->u.o.kindData);
        if (Scr_EntryName(o))
        {
            WriteByte(file, 1);
            MemFile_WriteCString(file, Scr_StringFromId((ScrStringId)Scr_EntryName(o), inst));
        }
        else
        {
            WriteByte(file, 0);
        }
        break;
    case SCR_TYPE_TIME_THREAD:
        Scr_WriteObjectRef(file, inst, 3, o->u.o.kindData);
        MemFile_AppendInt(file, (int32_t)Scr_EntryName(o));
        break;
    case SCR_TYPE_CHILD_THREAD:
        Scr_WriteObjectRef(file, inst, 4, o->u.o.kindData);
        Scr_WriteObjectRef(file, inst, 0, Scr_EntryName(o));
        break;
    case SCR_TYPE_REMOVED_ENTITY:
        Scr_WriteObjectRef(file, inst, 5, o->u.o.kindData);
        break;
    case SCR_TYPE_ENTITY:
        WriteByte(file, kind * 8);
        // An entity's two fields are plain numbers, not object ids, which is why marking does not
        // follow them.
        WriteShort(file, o->u.o.kindData);
        WriteShort(file, Scr_EntryName(o));
        break;
    default:
        WriteByte(file, kind * 8);
        break;
    }
    // The count stands before the children, so the chain is walked twice; nothing may add or
    // remove a child in between.
    unsigned count = 0;
    for (unsigned id = Scr_GetLastChildId(object, inst); id; id = Scr_ChildEntry(inst, id)->prev)
        ++count;
    WriteShort(file, count);
    const bool array = kind == SCR_TYPE_ARRAY;
    for (unsigned id = Scr_GetLastChildId(object, inst); id; id = Scr_ChildEntry(inst, id)->prev)
        Scr_WriteChild(file, inst, array, Scr_ChildEntry(inst, Scr_ChildEntry(inst, id)->index));
}
} // namespace

// Must run before each save, ahead of any Scr_MarkObject, because it discards all indices given so
// far.
void Scr_SavePrepare(int inst)
{
    ScrSaveTables &t = scr_saveTables[inst];
    memset(t.indexOfObject, 0, sizeof(t.indexOfObject));
    memset(t.objectOfIndex, 0, sizeof(t.objectOfIndex));
    t.count = 0;
    t.processed = 0;
    const ScrVarPub &pub = scr_varPub[inst];
    Scr_MarkRoot(inst, pub.levelId);
    Scr_MarkRoot(inst, pub.animId);
    Scr_MarkRoot(inst, pub.timeArrayId);
    Scr_MarkRoot(inst, pub.pauseArrayId);
    Scr_MarkRoot(inst, pub.freeEntList);
    for (const ScrClassRecord &c : pub.classes)
        Scr_MarkRoot(inst, c.entArrayId);
    if (!pub.gameId)
        return;
    // gameId names a variable, not an object, so what gets marked is the value it holds.
    // Scr_MarkStack only queues objects, hence the separate Scr_ProcessMarked.
    const ScrVariable *game = Scr_ChildEntry(inst, pub.gameId);
    if (Scr_EntryType(game) == SCR_TYPE_OBJECT)
    {
        Scr_MarkRoot(inst, game->u.value);
    }
    else if (Scr_EntryType(game) == SCR_TYPE_STACK)
    {
        Scr_MarkStack(inst, StackBlockOf(game->u.value));
        Scr_ProcessMarked(inst);
    }
}

void Scr_MarkObject(unsigned object, int inst)
{
    Scr_MarkRoot(inst, object);
}

unsigned Scr_GetSaveIndex(unsigned object, int inst)
{
    return object && object <= SCR_SAVE_MAX_OBJECTS ? scr_saveTables[inst].indexOfObject[object] : 0;
}

unsigned Scr_GetObjectOfSaveIndex(unsigned index, int inst)
{
    const ScrSaveTables &t = scr_saveTables[inst];
    return index && index <= t.count ? t.objectOfIndex[index] : 0;
}

void Scr_SaveState(MemoryFile *file, int inst)
{
    const ScrVarPub &pub = scr_varPub[inst];
    const ScrSaveTables &t = scr_saveTables[inst];
    // The first codes depend on the cache contents, so each save starts from zeroed slots.
    Scr_ResetIndexCache();
    MemFile_AppendInt(file, (int32_t)pub.time);
    WriteShort(file, t.count);
    // No index is stored with an object: its place in the sequence is its index. References to
    // objects written further on are therefore normal.
    for (unsigned i = 1; i <= t.count; ++i)
        Scr_WriteObject(file, inst, t.objectOfIndex[i]);
    if (pub.gameId)
    {
        const ScrVariable *game = Scr_ChildEntry(inst, pub.gameId);
        Scr_WriteValue(file, inst, Scr_EntryType(game), game->u.value);
    }
    else
    {
        Scr_WriteValue(file, inst, SCR_TYPE_UNDEFINED, 0);
    }
    // The roots carry no names and are known by position alone, so this order is part of the
    // format.
    Scr_WriteObjectRef(file, inst, 0, pub.levelId);
    Scr_WriteObjectRef(file, inst, 0, pub.animId);
    Scr_WriteObjectRef(file, inst, 0, pub.timeArrayId);
    Scr_WriteObjectRef(file, inst, 0, pub.pauseArrayId);
    Scr_WriteObjectRef(file, inst, 0, pub.freeEntList);
    for (const ScrClassRecord &c : pub.classes)
        Scr_WriteObjectRef(file, inst, 0, c.entArrayId);
}

// ReadDebugFlags takes these two bytes back: the first tells whether source texts follow in the
// save file, matching Scr_WriteSourceTexts, which writes them only for a developer instance.
void Scr_WriteScriptDebugFlags(MemoryFile *file)
{
    uint8_t flags[2] = {(uint8_t)Scr_IsDeveloper(SCRIPTINSTANCE_SERVER),
                        (uint8_t)Scr_IsDeveloperScript(SCRIPTINSTANCE_SERVER)};
    MemFile_AppendBytes(file, 2, flags);
}

// A game record restored from a save holds the object again.
void Scr_AddRefToSavedObject(unsigned object, int inst)
{
    if (object)
        Scr_AddRefToObject(inst, object);
}
