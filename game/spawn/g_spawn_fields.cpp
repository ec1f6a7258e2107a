// The fields a map block gives an entity: the entity field table's typed
// stores and the level editor's script fields, copies of one entity's fields
// and script variables to another, the script structs of the map, and the
// snapshot baseline of an actor spawner.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "server/server.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    SPAWNER_BASELINE_EFLAGS = 0x240000,
    SPAWNER_BASELINE_SOLID = 0x68010F,   // the packed box of a standing actor
    SPAWNFLAG_SPAWNER_FORCE = 0x1,
};

// The offset is in bytes and nothing checks the type, so T must match what the field table says is
// stored there.
template <typename T> T *FieldAt(void *record, int ofs)
{
    return reinterpret_cast<T *>(static_cast<uint8_t *>(record) + ofs);
}

// What is not a map vector reads as (0 0 0); the spawn refuses such blocks
// before it gets here (G_CheckSpawnVectors).
void ParseVector(const char *value, float *out)
{
    G_ParseSpawnVector(value, out);
}

// Whether the key is stored as a vector: an entity field of that type, or a
// script field of that type.
bool IsVectorKey(const char *key)
{
    // The entity table has the last word, as in G_ParseField: a name found there with another type
    // is not a vector key, even if a script field shares the name.
    for (const GameFieldDef *f = g_entityFields; f->name; ++f)
    {
        if (!I_stricmp(f->name, key))
            return f->type == GFT_VECTOR;
    }
    int type = 0;
    return Scr_FindField(kInst, key, &type) && type == SCR_TYPE_VECTOR;
}

// Pushes the value of a script field of that type; false for a type that is
// not taken from the map.
bool PushScriptFieldValue(const char *value, int type)
{
    // On false nothing has been pushed, so the caller must not go on to store a field.
    switch (type)
    {
    case SCR_TYPE_STRING:
        Scr_AddString(kInst, value);
        return true;
    case SCR_TYPE_VECTOR:
    {
        float v[3];
        ParseVector(value, v);
        Scr_AddVector(kInst, v[0], v[1], v[2]);
        return true;
    }
    case SCR_TYPE_FLOAT:
        Scr_AddFloat(kInst, (float)atof(value));
        return true;
    case SCR_TYPE_INT:
        Scr_AddInt(kInst, atoi(value));
        return true;
    default:
        return false;
    }
}

// Stores the key as a variable of the object when it is a listed script field.
void SetScriptField(unsigned object, const char *key, const char *value)
{
    int type = 0;
    const unsigned name = Scr_FindField(kInst, key, &type);
    if (name && PushScriptFieldValue(value, type))
        Scr_PushObjectField(kInst, object, name);
}

// A model name without a leading "xmodel/" (or "xmodel\").
const char *ModelName(const char *value)
{
    // Skips 7 characters, the prefix and its separator: "xmodel/crate" becomes "crate", while
    // "xmodel_crate" stays whole.
    if (!I_strnicmp(value, "xmodel", 6) && (value[6] == '/' || value[6] == '\\'))
        return value + 7;
    return value;
}
}   // namespace

// The first table entry with the key's name, in any case, takes the value and ends the search, so
// a key is never stored both as an entity field and as a script variable.
void G_ParseField(const char *key, const char *value, GameEntity *ent, int noModel)
{
    for (const GameFieldDef *f = g_entityFields; f->name; ++f)
    {
        if (I_stricmp(f->name, key) != 0)
            continue;
        switch (f->type)
        {
        case GFT_INT:
            *FieldAt<int32_t>(ent, f->ofs) = atoi(value);
            break;
        // Values too large for the field are cut to its low bits: 70000 is stored as 4464 here,
        // and 300 as 44 in a byte field.
        case GFT_SHORT:
            *FieldAt<int16_t>(ent, f->ofs) = (int16_t)atoi(value);
            break;
        case GFT_BYTE:
            *FieldAt<uint8_t>(ent, f->ofs) = (uint8_t)atoi(value);
            break;
        case GFT_FLOAT:
            *FieldAt<float>(ent, f->ofs) = (float)atof(value);
            break;
        case GFT_STRING:
        {
            // The slot owns one reference. The new string is made before the old one is released,
            // so setting the same text again cannot drop its last reference in between.
            const ScrStringId id = G_NewString(value);
            ScrStringId *slot = FieldAt<ScrStringId>(ent, f->ofs);
            if (*slot)
                Scr_ReleaseString(*slot, kInst);
            *slot = id;
            break;
        }
        case GFT_VECTOR:
            ParseVector(value, FieldAt<float>(ent, f->ofs));
            break;
        case GFT_MODEL:
            if (noModel)
                break;
            // "*12" names a brush model by number and stores 12 as the index; other values are
            // model names.
            if (value[0] == '*')
                ent->s.index = atoi(value + 1);
            else
                G_SetModel(ent, ModelName(value));
            break;
        default:
            break;   // not taken from the map
        }
        return;
    }
    int type = 0;
    // The key is tested before the entity's script object is asked for, so an unknown key does not
    // bring that object into being.
    if (Scr_FindField(kInst, key, &type))
        SetScriptField(Scr_GetEntityObject(ent->s.number, kInst, 0, 0), key, value);
}

// Returns whether the value was stored. The push is the last test, so a refused key or a vector
// that the caller does not allow leaves nothing pushed.
bool G_StoreSpawnScriptField(int classNum, int number, const char *key, const char *value, bool vectors)
{
    int type = 0;
    const unsigned name = Scr_FindField(kInst, key, &type);
    if (!name || (type == SCR_TYPE_VECTOR && !vectors) || !PushScriptFieldValue(value, type))
        return false;
    Scr_PushObjectField(kInst, Scr_GetEntityObject(number, kInst, classNum, 0), name);
    return true;
}

bool G_CheckSpawnVectors()
{
    const SpawnVars &vars = level.spawnVars;
    for (int i = 0; i < vars.numSpawnVars; ++i)
    {
        const char *key = vars.spawnVars[i][0];
        const char *value = vars.spawnVars[i][1];
        float v[3];
        // The parsed vector is thrown away; only its validity counts. A script vector of "0 0
        // 2000000" is refused because its last number is past the limit, and the first such key
        // refuses the whole block.
        if (!IsVectorKey(key) || G_ParseSpawnVector(value, v))
            continue;
        const char *classname, *targetname;
        G_LevelSpawnString("classname", "", &classname);
        G_LevelSpawnString("targetname", "", &targetname);
        Com_DevPrintf(CON_CHANNEL_SERVER,
                      "Map entity \"%s\"%s%s%s not spawned: key \"%s\" value \"%s\" is not a vector of finite numbers "
                      "within %d\n",
                      classname, targetname[0] ? " (targetname \"" : "", targetname, targetname[0] ? "\")" : "", key,
                      value, (int)MAP_VECTOR_LIMIT);
        return false;
    }
    return true;
}

void G_ParseSpawnFields(GameEntity *ent, int noModel)
{
    const SpawnVars &vars = level.spawnVars;
    // Keys are applied in block order, so if an entity field is given twice the later value stays.
    for (int i = 0; i < vars.numSpawnVars; ++i)
        G_ParseField(vars.spawnVars[i][0], vars.spawnVars[i][1], ent, noModel);
    // Run once all keys are in, so the setters receive the final origin and angles wherever those
    // keys stood in the block.
    G_SetOrigin(ent, &ent->currentOrigin.x);
    G_SetAngle(ent, &ent->currentAngles.x);
}

// Each field is copied at the width of its type. A model is copied as its 2-byte index, without
// going through G_SetModel as a parsed one does.
void G_CopyEntityFields(GameEntity *dst, const GameEntity *src)
{
    GameEntity *from = const_cast<GameEntity *>(src);
    for (const GameFieldDef *f = g_entityFields; f->name; ++f)
    {
        switch (f->type)
        {
        case GFT_INT:
        case GFT_FLOAT:
            memcpy(FieldAt<uint8_t>(dst, f->ofs), FieldAt<uint8_t>(from, f->ofs), 4);
            break;
        case GFT_SHORT:
        case GFT_MODEL:
            memcpy(FieldAt<uint8_t>(dst, f->ofs), FieldAt<uint8_t>(from, f->ofs), 2);
            break;
        case GFT_BYTE:
            *FieldAt<uint8_t>(dst, f->ofs) = *FieldAt<uint8_t>(from, f->ofs);
            break;
        case GFT_VECTOR:
            memcpy(FieldAt<uint8_t>(dst, f->ofs), FieldAt<uint8_t>(from, f->ofs), 12);
            break;
        case GFT_STRING:
            // String ids are counted references, so they are replaced through the script system; a
            // raw copy would leave the counts wrong.
            Scr_ReplaceString(kInst, *FieldAt<ScrStringId>(from, f->ofs), FieldAt<uint16_t>(dst, f->ofs));
            break;
        default:
            break;
        }
    }
}

void G_CopyEntityScriptVariables(GameEntity *dst, const GameEntity *src)
{
    // The source's object is only looked up, not created. Without one there is nothing to copy,
    // and the target gets no object either.
    const unsigned from = Scr_FindEntityObject(0, src->s.number, kInst);
    if (from)
        Scr_CopyFields(from, Scr_GetEntityObject(dst->s.number, kInst, 0, 0));
}

void G_SpawnScriptStructs()
{
    int initStructs = 0, createStruct = 0;
    GScr_GetStructHandles(&initStructs, &createStruct);
    // Both handles are needed. Leaving here reads nothing, so the position in the entity string
    // does not move.
    if (!initStructs || !createStruct)
        return;   // no level scripts
    // The scripts' own set-up has to run before the first struct is created.
    Scr_FreeThread(Scr_ExecLevelThread(kInst, (unsigned)initStructs, 0), kInst);
    while (G_ParseSpawnVars(&level.spawnVars))
    {
        const char *classname, *label;
        G_LevelSpawnString("classname", "", &classname);
        // This pass takes only script structs; other blocks are left to G_CallSpawn.
        if (strcmp(classname, "script_struct") != 0)
            continue;
        G_LevelSpawnString("script_label", "", &label);
        if (!I_stricmp(label, "random") || !I_stricmp(label, "looper") || !I_stricmp(label, "line_emitter"))
            continue;
        if (!G_CheckSpawnVectors())
            continue;
        const unsigned object = Scr_ExecLevelThreadReturningObject(kInst, (unsigned)createStruct, 0);
        if (!object)
            continue;
        // Only keys that are listed script fields become variables of the struct; the rest are
        // passed over.
        for (int i = 0; i < level.spawnVars.numSpawnVars; ++i)
            SetScriptField(object, level.spawnVars.spawnVars[i][0], level.spawnVars.spawnVars[i][1]);
        // Gives back the reference that came with the returned object. It must come after the
        // fields are stored.
        Scr_ReleaseObjectRef(kInst, object);
    }
    G_ResetEntityParsePoint();
}

void G_CreateSpawnerBaseline(GameEntity *spawner)
{
    // A temporary entity is changed in place of the spawner, which keeps its own spawnflags and
    // state.
    GameEntity *ent = G_Spawn();
    G_CopyEntityFields(ent, spawner);
    ent->spawnflags &= ~SPAWNFLAG_SPAWNER_FORCE;
    // Numbers start at 1, leaving 0 to mean no baseline: with 3 in the list this one is 4. It is
    // set before the actor code runs and replaced below by the number actually given.
    const int baselineNum = SV_GetSpawnerBaselineCount() + 1;
    spawner->kind.spawner.baselineNum = baselineNum;
    Actor_PrepareSpawnerBaseline(ent);
    G_SetOrigin(ent, &spawner->currentOrigin.x);
    G_SetAngle(ent, &spawner->currentAngles.x);
    SV_LinkEntity(ent);
    // The state is copied after linking, so the values set below replace whatever preparing and
    // linking left there. Being a copy, it also outlives the temporary entity.
    EntityState state = ent->s;
    state.number = baselineNum;
    state.lerp.eFlags = SPAWNER_BASELINE_EFLAGS;
    state.lerp.pos.trType = TR_INTERPOLATE;
    state.lerp.apos.trType = TR_INTERPOLATE;
    state.solid = SPAWNER_BASELINE_SOLID;
    state.groundEntityNum = ENTITYNUM_WORLD;
    spawner->kind.spawner.baselineNum = SV_AddSpawnerBaseline(state);   // 0 when the list is full
    G_FreeEntity(ent);
}
