// Script-visible fields of game objects: the generic entity table, the
// class-bit dispatch to the tables of the records behind an entity, and the
// typed reads and writes that every field table shares.
#include "game/g_local.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "ai/ai.h"
#include "core/core.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
// Routes script field access by object class in Scr_GetObjectField and Scr_SetObjectField. Entity
// objects go on to the entity pair, which splits the field index into a table selector and a row
// number. Rows of the entity's own table end in the generic pair, which convert between the bytes
// at an offset and the script stack, unless a write has its own setter. A read that finds no
// record or no entity pushes nothing, and a write that finds no matching record or row returns 0.
// Row numbers given out at registration must stay the ones decoded here.
const int kInst = SCRIPTINSTANCE_SERVER;

enum
{
    // Scr_GetObjectField and Scr_SetObjectField switch on these numbers, and the same values go
    // out when entity fields are registered and path-node objects are made, so both directions
    // must agree.
    SCR_CLASS_ENTITY_OBJECT = 0,
    SCR_CLASS_HUDELEM_OBJECT = 1,
    SCR_CLASS_PATHNODE_OBJECT = 2,
    SCR_CLASS_VEHICLENODE_OBJECT = 3,
};

// The offset counts bytes from the start of the record and nothing is checked: data must be the
// record the offset was taken from, and T must match how the field is stored.
template <typename T> T *G_FieldAt(uint8_t *data, int ofs)
{
    return reinterpret_cast<T *>(data + ofs);
}

// Checks the range only. A slot that is not in use still gives a pointer, so callers test the
// record they need.
GameEntity *G_FieldEntity(int entnum)
{
    if (entnum < 0 || entnum >= MAX_GENTITIES)
        return nullptr;
    return &g_entities[entnum];
}

void G_PushEntityOrNothing(GameEntity *ent)
{
    if (ent)
        Scr_AddEntity(ent);
}
}   // namespace

// A row's position is its field index: registration passes the row number and the accessors index
// the table with it. "count" is row 6 and is registered as 6, with no class bits. A new row
// therefore also needs GENTITY_FIELD_COUNT raised, and the empty last row must stay because the
// registration loop stops on it.
const GameFieldDef g_entityFields[GENTITY_FIELD_COUNT + 1] = {
    {"classname", offsetof(GameEntity, classname), GFT_STRING, G_ReadOnlyEntityField},
    {"origin", offsetof(GameEntity, currentOrigin), GFT_VECTOR, GScr_SetOrigin},
    {"model", offsetof(GameEntity, model), GFT_MODEL, G_ReadOnlyEntityField},
    {"spawnflags", offsetof(GameEntity, spawnflags), GFT_INT, G_ReadOnlyEntityField},
    {"target", offsetof(GameEntity, target), GFT_STRING, nullptr},
    {"targetname", offsetof(GameEntity, targetname), GFT_STRING, nullptr},
    {"count", offsetof(GameEntity, count), GFT_INT, nullptr},
    {"health", offsetof(GameEntity, health), GFT_INT, GScr_SetHealth},
    {"dmg", offsetof(GameEntity, dmg), GFT_INT, nullptr},
    {"angles", offsetof(GameEntity, currentAngles), GFT_VECTOR, GScr_SetAngles},
    {"birthtime", offsetof(GameEntity, birthtime), GFT_INT, G_ReadOnlyEntityField},
    {"script_linkname", offsetof(GameEntity, script_linkname), GFT_STRING, nullptr},
    {"script_noteworthy", offsetof(GameEntity, script_noteworthy), GFT_STRING, nullptr},
    {"maxhealth", offsetof(GameEntity, maxhealth), GFT_INT, nullptr},
    {"anglelerprate", offsetof(GameEntity, anglelerprate), GFT_FLOAT, nullptr},
    {"activator", offsetof(GameEntity, activator), GFT_ENTITY, G_ReadOnlyEntityField},
    {nullptr, 0, 0, nullptr},
};

// Takes no value and leaves the field as it was. Reads never come here, so rows with this setter
// can still be read.
void G_ReadOnlyEntityField(GameEntity *, int)
{
    Scr_Error(kInst, "Tried to set a read only entity field", false);
}

void G_RegisterScriptFields()
{
    for (int row = 0; g_entityFields[row].name; ++row)
        Scr_AddClassField(SCR_CLASS_ENTITY_OBJECT, kInst, g_entityFields[row].name, row);
    // The other tables are added by their own modules. Their indexes must carry the class bits
    // that Scr_SetEntityField and Scr_GetEntityField switch on, or an access would land in the
    // entity's own table.
    Actor_AddScriptFields();
    Sentient_RegisterFields();
    G_RegisterPlayerFields();
    VEH_AddVehicleFields();
    Scr_UseGameFieldRoutines(kInst);
}

int Scr_SetEntityField(int entnum, int fieldIndex)
{
    GameEntity *ent = G_FieldEntity(entnum);
    if (!ent)
        return 0;
    // The upper bits pick the table and the rest is the row: 0x4003 gives class 0x4000, the actor
    // table, and row 3.
    const int row = fieldIndex & ~GFIELD_CLASS_MASK;
    switch (fieldIndex & GFIELD_CLASS_MASK)
    {
    case GFIELD_CLASS_SENTIENT:
        if (!ent->sentient)
            return 0;
        Sentient_SetField(row, ent->sentient);
        return 1;
    case GFIELD_CLASS_ACTOR:
        if (!ent->actor)
            return 0;
        Actor_SetField(row, ent->actor);
        return 1;
    case GFIELD_CLASS_PLAYER:
        if (!ent->client)
            return 0;
        G_SetPlayerField(row, ent->client);
        return 1;
    case GFIELD_CLASS_VEHICLE:
        if (!ent->vehicle)
            return 0;
        VEH_SetVehicleField(row, ent->vehicle);
        return 1;
    // Entity fields have class bits 0 and arrive here. Unassigned classes do too: 0xA003 matches
    // no case and then fails the range check, being far above 15. A negative index such as -1
    // masks to 0xE000 and ends the same way.
    default:
        break;
    }
    // Indexes the table has no row for are no field of the entity.
    if (fieldIndex < 0 || fieldIndex >= GENTITY_FIELD_COUNT)
        return 0;
    const GameFieldDef &def = g_entityFields[fieldIndex];
    // A setter replaces the typed store completely, including taking the value from the stack. The
    // mask can be 0 because the entity table has no bit-flag row.
    if (def.setter)
        def.setter(ent, fieldIndex);
    else
        Scr_SetGenericField(reinterpret_cast<uint8_t *>(ent), def.type, def.ofs, 0);
    return 1;
}

// Follows the same index split as the write, but a missing record is shown only by an empty
// result: nothing is pushed and nothing is returned.
void Scr_GetEntityField(int entnum, int fieldIndex)
{
    GameEntity *ent = G_FieldEntity(entnum);
    if (!ent)
        return;
    const int row = fieldIndex & ~GFIELD_CLASS_MASK;
    switch (fieldIndex & GFIELD_CLASS_MASK)
    {
    case GFIELD_CLASS_SENTIENT:
        if (ent->sentient)
            Sentient_GetField(row, ent->sentient);
        return;
    case GFIELD_CLASS_ACTOR:
        if (ent->actor)
            Actor_GetField(row, ent->actor);
        return;
    case GFIELD_CLASS_PLAYER:
        if (ent->client)
            G_GetPlayerField(row, ent->client);
        return;
    case GFIELD_CLASS_VEHICLE:
        if (ent->vehicle)
            VEH_GetVehicleField(row, ent->vehicle);
        return;
    default:
        break;
    }
    if (fieldIndex < 0 || fieldIndex >= GENTITY_FIELD_COUNT)
        return;
    const GameFieldDef &def = g_entityFields[fieldIndex];
    Scr_GetGenericField(reinterpret_cast<uint8_t *>(ent), def.type, def.ofs, 0);
}

void Scr_GetObjectField(unsigned classnum, int entnum, int fieldIndex)
{
    switch (classnum)
    {
    case SCR_CLASS_ENTITY_OBJECT:
        Scr_GetEntityField(entnum, fieldIndex);
        break;
    case SCR_CLASS_HUDELEM_OBJECT:
        HudElem_GetField(entnum, fieldIndex);
        break;
    case SCR_CLASS_PATHNODE_OBJECT:
        Scr_GetPathnodeField((unsigned)entnum, fieldIndex);
        break;
    case SCR_CLASS_VEHICLENODE_OBJECT:
        // The arguments are the other way round from the neighbouring calls: field first, then
        // node.
        VEH_GetNodeField(fieldIndex, entnum);
        break;
    default:
        break;
    }
}

// A result of 1 means the object's class dealt with the write, even when it only raised an error.
// Both node classes return 1 for that reason, as 0 would tell the script that the field is not the
// object's own.
int Scr_SetObjectField(unsigned classnum, int entnum, int fieldIndex)
{
    switch (classnum)
    {
    case SCR_CLASS_ENTITY_OBJECT:
        return Scr_SetEntityField(entnum, fieldIndex);
    case SCR_CLASS_HUDELEM_OBJECT:
        HudElem_SetField(entnum, fieldIndex);
        return 1;
    case SCR_CLASS_PATHNODE_OBJECT:
    {
        // snprintf cuts the text at 127 characters, so a long property name shortens the message
        // and cannot overrun the buffer.
        char message[128];
        snprintf(message, sizeof(message), "pathnode property '%s' is read-only", Path_GetScriptFieldName(fieldIndex));
        Scr_Error(kInst, message, false);
        return 1;
    }
    case SCR_CLASS_VEHICLENODE_OBJECT:
        Scr_Error(kInst, "vehicle node is read-only", false);
        return 1;
    default:
        return 0;
    }
}

// Pushes at most one value. Empty references push nothing, so the caller must not count on a
// result; numbers, vectors, text and model names do push one.
void Scr_GetGenericField(uint8_t *data, int type, int ofs, int mask)
{
    switch (type)
    {
    case GFT_INT:
        Scr_AddInt(kInst, *G_FieldAt<int32_t>(data, ofs));
        break;
    // Narrow integers widen by their own sign: a short holding 0xFFFF reads as -1, while a byte
    // holding 0xFF reads as 255.
    case GFT_SHORT:
        Scr_AddInt(kInst, *G_FieldAt<int16_t>(data, ofs));
        break;
    case GFT_BYTE:
        Scr_AddInt(kInst, *G_FieldAt<uint8_t>(data, ofs));
        break;
    case GFT_FLOAT:
        Scr_AddFloat(kInst, *G_FieldAt<float>(data, ofs));
        break;
    // The characters sit in the record itself, so the field's address is passed on without loading
    // a pointer from it. The text must be terminated inside the record.
    case GFT_TEXT:
        Scr_AddString(kInst, G_FieldAt<const char>(data, ofs));
        break;
    case GFT_STRING:
        if (const ScrStringId id = *G_FieldAt<ScrStringId>(data, ofs))
            Scr_AddConstString(kInst, id);
        break;
    case GFT_VECTOR:
    {
        const float *v = G_FieldAt<float>(data, ofs);
        Scr_AddVector(kInst, v[0], v[1], v[2]);
        break;
    }
    case GFT_ENTITY:
        G_PushEntityOrNothing(*G_FieldAt<GameEntity *>(data, ofs));
        break;
    case GFT_ENTHANDLE:
    {
        const EntHandle *handle = G_FieldAt<EntHandle>(data, ofs);
        // Handles store the entity number plus one, which leaves 0 for "none": number 5 means
        // g_entities[4]. G_FieldEntity turns away numbers beyond the pool.
        if (handle->number)
            G_PushEntityOrNothing(G_FieldEntity(handle->number - 1));
        break;
    }
    case GFT_ACTOR:
        if (const Actor *actor = *G_FieldAt<Actor *>(data, ofs))
            G_PushEntityOrNothing(Actor_GetEntity(actor));
        break;
    case GFT_SENTIENT:
        if (const Sentient *sentient = *G_FieldAt<Sentient *>(data, ofs))
            G_PushEntityOrNothing(Sentient_GetEntity(sentient));
        break;
    case GFT_SENTIENTHANDLE:
        if (const Sentient *sentient = Sentient_FromHandle(G_FieldAt<SentientHandle>(data, ofs)))
            G_PushEntityOrNothing(Sentient_GetEntity(sentient));
        break;
    case GFT_PATHNODE:
    {
        if (const PathNode *node = *G_FieldAt<PathNode *>(data, ofs))
            Scr_AddObject(kInst, Scr_GetEntityObject(Path_NodeIndex(node), kInst, SCR_CLASS_PATHNODE_OBJECT, 0));
        break;
    }
    case GFT_YAW:
        Scr_AddVector(kInst, 0.0f, *G_FieldAt<float>(data, ofs), 0.0f);
        break;
    case GFT_MODEL:
    {
        const int model = *G_FieldAt<uint16_t>(data, ofs);
        char name[1024] = "";
        // Index 0 and indexes past the model range skip the lookup, but the buffer is still
        // pushed, so a model field gives a string even without a model.
        if (model > 0 && model < MAX_MODELS)
            SV_GetConfigstring(CS_MODELS + model, name, sizeof(name));
        Scr_AddString(kInst, name);
        break;
    }
    case GFT_OBJECT:
        if (const unsigned object = *G_FieldAt<uint16_t>(data, ofs))
            Scr_AddObject(kInst, object);
        break;
    case GFT_BITFLAG:
        // The comparison brings the result down to 0 or 1 wherever the bit lies: 0x14 with mask
        // 0x4 leaves 4, which is pushed as 1.
        Scr_AddInt(kInst, (*G_FieldAt<int32_t>(data, ofs) & mask) != 0);
        break;
    default:
        break;   // reserved codes and 19 upwards read as nothing
    }
}

// Takes argument 0 from the stack and stores it in the field's own format. The reference types
// that fetch an entity or node keep their old value when the fetch gives null, so a null result
// does not clear them.
void Scr_SetGenericField(uint8_t *data, int type, int ofs, int mask)
{
    switch (type)
    {
    case GFT_INT:
        *G_FieldAt<int32_t>(data, ofs) = Scr_GetInt(kInst, 0);
        break;
    // The cast keeps the low 16 bits: 70000 is stored as 4464. The byte case keeps 8, so 300
    // becomes 44.
    case GFT_SHORT:
        *G_FieldAt<int16_t>(data, ofs) = (int16_t)Scr_GetInt(kInst, 0);
        break;
    case GFT_BYTE:
        *G_FieldAt<uint8_t>(data, ofs) = (uint8_t)Scr_GetInt(kInst, 0);
        break;
    case GFT_FLOAT:
        *G_FieldAt<float>(data, ofs) = Scr_GetFloat(kInst, 0);
        break;
    case GFT_STRING:
        // The field owns a reference to its string, which the release walk gives back when an
        // entity is freed. A plain store would leave the counts wrong for both the old and the new
        // string.
        Scr_ReplaceString(kInst, Scr_GetConstString(kInst, 0), G_FieldAt<uint16_t>(data, ofs));
        break;
    case GFT_VECTOR:
        Scr_GetVector(kInst, 0, G_FieldAt<float>(data, ofs));
        break;
    case GFT_ENTITY:
        if (GameEntity *ent = Scr_GetEntity(0))
            *G_FieldAt<GameEntity *>(data, ofs) = ent;
        break;
    case GFT_ENTHANDLE:
        // A handle is also linked into a list kept for its target, which ReleaseHandle later
        // unlinks it from, so it has to be set through the helper and not by copying a number.
        if (GameEntity *ent = Scr_GetEntity(0))
            EntHandle_SetEnt(G_FieldAt<EntHandle>(data, ofs), ent);
        break;
    case GFT_ACTOR:
        // An entity that is no actor has a null pointer here, and that null is stored: passing
        // such an entity empties the field. The sentient case works alike.
        if (GameEntity *ent = Scr_GetEntity(0))
            *G_FieldAt<Actor *>(data, ofs) = ent->actor;
        break;
    case GFT_SENTIENT:
        if (GameEntity *ent = Scr_GetEntity(0))
            *G_FieldAt<Sentient *>(data, ofs) = ent->sentient;
        break;
    case GFT_SENTIENTHANDLE:
        if (GameEntity *ent = Scr_GetEntity(0))
            EntHandle_SetSentient(G_FieldAt<SentientHandle>(data, ofs), ent->sentient);
        break;
    case GFT_PATHNODE:
        if (PathNode *node = Scr_GetPathnode(0))
            *G_FieldAt<PathNode *>(data, ofs) = node;
        break;
    case GFT_YAW:
    {
        // The script hands over a whole vector but only its middle part is kept: (10, 90, 5)
        // stores 90 and reads back as (0, 90, 0).
        float v[3];
        Scr_GetVector(kInst, 0, v);
        *G_FieldAt<float>(data, ofs) = v[1];
        break;
    }
    case GFT_BITFLAG:
    {
        int32_t *word = G_FieldAt<int32_t>(data, ofs);
        // Any non-zero value sets every bit of the mask, and bits outside it are kept: 0x11 with
        // mask 0x10 and value 0 becomes 0x01.
        if (Scr_GetInt(kInst, 0))
            *word |= mask;
        else
            *word &= ~mask;
        break;
    }
    default:
        break;   // text, model, object, reserved codes and 19 upwards are not written here
    }
}
