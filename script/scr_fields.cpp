// Fields, entity objects and class arrays: the game records that scripts see
// as objects (entities, hud elements, path nodes, vehicle nodes), the table
// of built-in field names of each class, the objects of freed records that
// wait for the end of the script frame, field reads and writes that go
// either to a script variable or to the game's own record, and the typed
// key names that the game uses when it turns map entity keys into script
// variables.
#include "script/scr_compiler_local.h"
#include "script/scr_vm_local.h"

#include <stdio.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"

ScrFieldHandlers scr_fieldHandlers[SCRIPTINSTANCE_COUNT];

namespace
{
// The keys table of each instance: entries of (name, zero, u16 canonical
// index, u8 type) in the program's user hunk, ended by an empty name.
struct ScrKeysTable
{
    char *start;   // null while no table exists
    char *end;     // the terminating zero, not allocated until the table is finished
};
ScrKeysTable scr_keys[SCRIPTINSTANCE_COUNT];

int Scr_EntityKey(int inst, int entnum, int localClient)
{
    return inst == SCRIPTINSTANCE_CLIENT ? entnum + localClient * SCR_LOCAL_CLIENT_KEY_STRIDE : entnum;
}

// The built-in field index of a canonical field name for a class, -1 when
// the class has no such field (or no field array).
int Scr_BuiltinFieldIndex(int inst, unsigned classNum, unsigned name)
{
    if (classNum >= SCR_CLASS_COUNT)
        return -1;
    unsigned array = scr_varPub[inst].classes[classNum].fieldArrayId;
    if (!array || name >= VAR_OBJECT_KEY_BASE)
        return -1;
    unsigned record = Scr_FindArrayVariable(array, (int)name, inst);
    if (!record)
        return -1;
    return Scr_ChildEntry(inst, record)->u.intValue;
}

// The game's value of a built-in field, with a reference. The client
// instance has built-in fields for client entities only.
ScrStackValue Scr_GameFieldValue(int inst, unsigned classNum, int field, int entnum, int localClient)
{
    ScrStackValue value = {0, SCR_TYPE_UNDEFINED};
    if (inst == SCRIPTINSTANCE_CLIENT && classNum != SCR_CLASS_ENTITY)
        return value;
    const ScrFieldHandlers &h = scr_fieldHandlers[inst];
    if (h.getField)
        value = h.getField((int)classNum, field, entnum, localClient);
    // A shared array read through a field is the reader's own copy, as a
    // read of a variable would be once it is written.
    if (value.type == SCR_TYPE_OBJECT && Scr_GetObjectType(inst, value.value) == SCR_TYPE_ARRAY &&
        Scr_GetRefCount(inst, value.value))
    {
        unsigned copy = Scr_AllocArray(inst);
        Scr_CopyArray(inst, value.value, copy);
        Scr_ReleaseObject(value.value, inst);
        value.value = copy;
    }
    return value;
}

// Hands the value (with its reference) to the game's setter; true when the
// field took it, in which case the reference is gone.
bool Scr_GameFieldSet(int inst, unsigned classNum, int field, int entnum, int localClient, ScrStackValue value)
{
    bool taken;
    if (inst == SCRIPTINSTANCE_CLIENT && classNum != SCR_CLASS_ENTITY)
        taken = true;
    else if (scr_fieldHandlers[inst].setField)
        taken = scr_fieldHandlers[inst].setField((int)classNum, field, entnum, localClient, value);
    else
        taken = false;
    if (taken)
        Scr_RemoveRefToValue(inst, value.type, value.value);
    return taken;
}

// The remembered built-in field of an entity, for element writes through
// a field that has no script variable.
bool Scr_RememberedFieldValue(int inst, unsigned object, unsigned name, ScrStackValue *out)
{
    int entnum, classNum, localClient;
    if (Scr_GetObjectType(inst, object) != SCR_TYPE_ENTITY)
        return false;
    Scr_DecodeEntityObject(inst, object, &entnum, &classNum, &localClient);
    int field = Scr_BuiltinFieldIndex(inst, (unsigned)classNum, name);
    if (field < 0)
        return false;
    *out = Scr_GameFieldValue(inst, (unsigned)classNum, field, entnum, localClient);
    return true;
}

// An assignment to a remembered entity field: the game's field when the
// class has one and the game takes the value, else a script variable of
// that name on the entity. The value's reference is always used up.
bool Scr_SetRememberedField(int inst, unsigned object, unsigned name, ScrStackValue value)
{
    if (Scr_GetObjectType(inst, object) == SCR_TYPE_ENTITY)
    {
        int entnum, classNum, localClient;
        Scr_DecodeEntityObject(inst, object, &entnum, &classNum, &localClient);
        int field = Scr_BuiltinFieldIndex(inst, (unsigned)classNum, name);
        if (field >= 0 && Scr_GameFieldSet(inst, (unsigned)classNum, field, entnum, localClient, value))
            return true;
    }
    if (value.type == SCR_TYPE_UNDEFINED)
        return true;   // clearing a field the game refused leaves no variable
    Scr_SetVariableValue(inst, value, Scr_GetVariable(inst, object, name));
    return true;
}

bool Scr_UseFastFile()
{
    return Dvar_GetBool("useFastFile");
}

// The keys table grows in the program's user hunk: each entry goes where
// the unallocated terminator stood, and a new terminator follows it.
char *Scr_KeysAppend(int inst, int size)
{
    ScrKeysTable &keys = scr_keys[inst];
    HunkUser *program = scr_compile[inst].program;
    if (!program)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "keys files read while no scripts are loading");
    char *at = static_cast<char *>(Hunk_UserAlloc(program, size + 1, 1));
    if (at != keys.end)
    {
        // The hunk moved on to a new block: the table follows it whole.
        int used = (int)(keys.end - keys.start);
        char *moved = static_cast<char *>(Hunk_UserAlloc(program, used + size + 1, 1));
        memcpy(moved, keys.start, (size_t)used);
        keys.start = moved;
        at = moved + used;
    }
    at[size] = 0;
    program->current->pos -= 1;   // the terminator stays unallocated
    keys.end = at + size;
    return at;
}

void Scr_BeginKeysTable(int inst)
{
    HunkUser *program = scr_compile[inst].program;
    if (!program)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "keys files read while no scripts are loading");
    ScrKeysTable &keys = scr_keys[inst];
    keys.start = keys.end = static_cast<char *>(Hunk_UserAlloc(program, 1, 1));
    *keys.end = 0;
    program->current->pos -= 1;
}

void Scr_FinishKeysTable(int inst)
{
    ScrKeysTable &keys = scr_keys[inst];
    char *at = static_cast<char *>(Hunk_UserAlloc(scr_compile[inst].program, 1, 1));
    if (at != keys.end)
    {
        int used = (int)(keys.end - keys.start);
        char *moved = static_cast<char *>(Hunk_UserAlloc(scr_compile[inst].program, used + 1, 1));
        memcpy(moved, keys.start, (size_t)used);
        keys.start = moved;
        at = moved + used;
        keys.end = at;
    }
    *at = 0;
}

// A keys file's text from the zones or the file system; null when absent.
// The release matches where it came from.
const char *(*scr_keysFileHook)(const char *path);

const char *Scr_LoadKeysText(const char *path, void **fileBuffer)
{
    *fileBuffer = nullptr;
    if (scr_keysFileHook)
        return scr_keysFileHook(path);
    if (Scr_UseFastFile())
    {
        RawFile *raw = DB_FindAssetHeader(ASSET_TYPE_RAWFILE, path, false).rawfile;
        return raw ? raw->buffer : nullptr;
    }
    if (FS_ReadFile(path, fileBuffer) < 0)
        return nullptr;
    return static_cast<const char *>(*fileBuffer);
}

[[noreturn]] void Scr_KeysError(void *fileBuffer, const char *message)
{
    Com_EndParseSession();
    if (fileBuffer)
        FS_FreeFile(fileBuffer);
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "%s", message);
}

int Scr_KeysType(const char *word)
{
    if (!strcmp(word, "float"))
        return SCR_TYPE_FLOAT;
    if (!strcmp(word, "int"))
        return SCR_TYPE_INT;
    if (!strcmp(word, "string"))
        return SCR_TYPE_STRING;
    if (!strcmp(word, "vector"))
        return SCR_TYPE_VECTOR;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Class arrays and built-in field names.

void Scr_SetFieldHandlers(int inst, const ScrFieldHandlers &handlers)
{
    scr_fieldHandlers[inst] = handlers;
    scr_builtinFieldGetter = Scr_RememberedFieldValue;
    scr_builtinFieldSetter = Scr_SetRememberedField;
}

void Scr_AllocClassArrays(int inst, int classNum)
{
    // A load over scripts the last level kept (a quick restart reloads them
    // without freeing them first) replaces that level's arrays.
    Scr_FreeClassArrays(classNum, inst);
    ScrClassRecord &rec = scr_varPub[inst].classes[classNum];
    rec.entArrayId = (uint16_t)Scr_AllocArray(inst);
    rec.fieldArrayId = (uint16_t)Scr_AllocArray(inst);
    scr_builtinFieldGetter = Scr_RememberedFieldValue;
    scr_builtinFieldSetter = Scr_SetRememberedField;
}

void Scr_FreeClassArrays(int classNum, int inst)
{
    ScrClassRecord &rec = scr_varPub[inst].classes[classNum];
    if (!rec.entArrayId)
        return;
    // The ids go first: objects freed with the array must not look for
    // their element in it.
    unsigned entities = rec.entArrayId;
    unsigned fields = rec.fieldArrayId;
    rec.entArrayId = 0;
    rec.fieldArrayId = 0;
    Scr_ReleaseObject(entities, inst);
    Scr_ReleaseObject(fields, inst);
}

void Scr_AddClassField(int classNum, int inst, const char *name, int fieldIndex)
{
    unsigned array = scr_varPub[inst].classes[classNum].fieldArrayId;
    ScrStackValue index = {(uint32_t)fieldIndex, SCR_TYPE_INT};
    unsigned canonical = Scr_GetCanonicalId(name, inst);
    Scr_SetVariableValue(inst, index, Scr_GetVariable(inst, array, Scr_IntKeyName((int)canonical)));
    // The string key holds its own reference.
    ScrStringId id = Scr_InternString(name, inst, 0);
    Scr_SetVariableValue(inst, index, Scr_GetVariable(inst, array, id));
    Scr_ReleaseString(id, inst);
}

int Scr_FindClassField(const char *name, int inst, int classNum)
{
    unsigned array = scr_varPub[inst].classes[classNum].fieldArrayId;
    ScrStringId id = Scr_FindString(name, inst);
    if (!array || !id)
        return -1;
    unsigned record = Scr_FindVariable(array, id, inst);
    return record ? Scr_ChildEntry(inst, record)->u.intValue : -1;
}

// ---------------------------------------------------------------------------
// Entity objects.

unsigned Scr_FindEntityObject(int classNum, int entnum, int inst, int localClient)
{
    unsigned array = scr_varPub[inst].classes[classNum].entArrayId;
    if (!array)
        return 0;
    unsigned record = Scr_FindArrayVariable(array, Scr_EntityKey(inst, entnum, localClient), inst);
    if (!record)
        return 0;
    const ScrVariable *v = Scr_ChildEntry(inst, record);
    return Scr_EntryType(v) == SCR_TYPE_OBJECT ? v->u.value : 0;
}

void Scr_DecodeEntityObject(int inst, unsigned object, int *entnum, int *classNum, int *localClient)
{
    const ScrVariable *o = Scr_ObjectEntry(inst, object);
    *entnum = o->u.o.kindData & 0x3FFF;
    *classNum = (int)Scr_EntryName(o);
    *localClient = o->u.o.kindData >> 14;
}

void Scr_RemoveEntityObject(int classNum, int entnum, int inst, int localClient)
{
    ScrVarPub &pub = scr_varPub[inst];
    unsigned array = pub.classes[classNum].entArrayId;
    if (!array)
        return;
    const int key = Scr_EntityKey(inst, entnum, localClient);
    unsigned record = Scr_FindArrayVariable(array, key, inst);
    if (!record)
        return;
    const ScrVariable *v = Scr_ChildEntry(inst, record);
    if (Scr_EntryType(v) == SCR_TYPE_OBJECT)
    {
        unsigned object = v->u.value;
        ScrVariable *o = Scr_ObjectEntry(inst, object);
        o->typeWord = (o->typeWord & ~(uint32_t)VAR_TYPE_MASK) | SCR_TYPE_REMOVED_ENTITY;
        Scr_AddRefToObject(inst, object);   // the queue's
        o->u.o.kindData = pub.freeEntList;
        pub.freeEntList = (uint16_t)object;
    }
    Scr_RemoveVariable(Scr_IntKeyName(key), inst, array);
}

// ---------------------------------------------------------------------------
// Keys files.

void Scr_AddFields(int inst, const char *path)
{
    void *fileBuffer;
    const char *text = Scr_LoadKeysText(path, &fileBuffer);
    if (!text)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "cannot find '%s'", path);
    if (!scr_keys[inst].start)
        Scr_BeginKeysTable(inst);
    Com_BeginParseSession("Scr_AddFields");
    const char *pos = text;
    for (;;)
    {
        const char *token = Com_Parse(&pos);
        if (!token[0])
            break;
        int type = Scr_KeysType(token);
        char message[MAX_TOKEN_CHARS + FS_MAX_OSPATH + 32];
        if (type < 0)
        {
            snprintf(message, sizeof(message), "unknown type '%s' in '%s'", token, path);
            Scr_KeysError(fileBuffer, message);
        }
        token = Com_Parse(&pos);
        if (!token[0])
        {
            snprintf(message, sizeof(message), "missing field name in '%s'", path);
            Scr_KeysError(fileBuffer, message);
        }
        char name[MAX_TOKEN_CHARS];
        snprintf(name, sizeof(name), "%s", token);
        I_strlwr(name);
        unsigned canonical = Scr_GetCanonicalId(name, inst);
        int known;
        if (Scr_FindField(inst, name, &known))
        {
            snprintf(message, sizeof(message), "duplicate key '%s' in '%s'", name, path);
            Scr_KeysError(fileBuffer, message);
        }
        const int length = (int)strlen(name) + 1;
        char *entry = Scr_KeysAppend(inst, length + 3);
        memcpy(entry, name, (size_t)length);
        const uint16_t index16 = (uint16_t)canonical;
        memcpy(entry + length, &index16, 2);
        entry[length + 2] = (char)type;
    }
    Com_EndParseSession();
    if (fileBuffer)
        FS_FreeFile(fileBuffer);
}

void Scr_AddFieldsFromFile(int inst, const char *folder, const char *extension)
{
    Scr_BeginKeysTable(inst);
    char path[FS_MAX_OSPATH];
    snprintf(path, sizeof(path), "%s/%s.%s", folder, inst == SCRIPTINSTANCE_SERVER ? "keys" : "clientkeys",
             extension);
    Scr_AddFields(inst, path);
    Scr_FinishKeysTable(inst);
}

void Scr_AddFieldsFromFolder(int inst, const char *folder, const char *extension)
{
    Scr_BeginKeysTable(inst);
    static char list[65536];
    const int count = FS_GetFileList(folder, extension, true, list, (int)sizeof(list));
    const char *name = list;
    for (int i = 0; i < count; ++i, name += strlen(name) + 1)
    {
        const bool client = strlen(name) > 6 && !strncmp(name, "client", 6);
        if (client != (inst == SCRIPTINSTANCE_CLIENT))
            continue;
        char path[FS_MAX_OSPATH];
        snprintf(path, sizeof(path), "%s/%s", folder, name);
        Scr_AddFields(inst, path);
    }
    Scr_FinishKeysTable(inst);
}

unsigned Scr_FindField(int inst, const char *name, int *type)
{
    const ScrKeysTable &keys = scr_keys[inst];
    if (!keys.start)
        return 0;
    for (const char *p = keys.start; *p;)
    {
        const size_t length = strlen(p) + 1;
        if (!I_stricmp(p, name))
        {
            uint16_t index;
            memcpy(&index, p + length, 2);
            *type = (unsigned char)p[length + 2];
            return index;
        }
        p += length + 3;
    }
    return 0;
}

void Scr_SetKeysFileHook(const char *(*read)(const char *path))
{
    scr_keysFileHook = read;
}

void Scr_ForgetKeysTable(int inst)
{
    scr_keys[inst] = ScrKeysTable();
}
