// Script-visible fields of game objects: the field tables' rows and type
// codes, the routines the script machine reads and writes object fields
// through, and the helpers that move entities between the game and the
// script stack. Values come from and go to the server instance's stack.
#pragma once

#include <stdint.h>

#include "script/script.h"

struct GameEntity;
struct GameHudElem;

// How a field is stored and converted; codes 19 and above are ignored.
enum GameFieldType
{
    GFT_INT = 0,     // s32
    GFT_SHORT = 1,   // s16, written truncated
    GFT_BYTE = 2,    // u8, written truncated
    GFT_FLOAT = 3,
    GFT_TEXT = 4,     // inline text; not writable
    GFT_STRING = 5,   // ScrStringId; reads nothing when 0
    GFT_VECTOR = 6,
    GFT_ENTITY = 7,   // GameEntity pointer; reads nothing when null
    GFT_ENTHANDLE = 8,
    GFT_ACTOR = 9,       // Actor pointer, seen as the actor's entity
    GFT_SENTIENT = 10,   // Sentient pointer, seen as the sentient's entity
    GFT_SENTIENTHANDLE = 11,
    GFT_RESERVED_12 = 12,
    GFT_PATHNODE = 13,   // path-node pointer, seen as the node's object
    GFT_YAW = 14,        // float, seen as the vector (0, yaw, 0)
    GFT_MODEL = 15,      // u16 model index, seen as the model's name
    GFT_OBJECT = 16,     // u16 script object id; not writable
    GFT_RESERVED_17 = 17,
    GFT_BITFLAG = 18,   // s32 with the row's mask
    GFT_COUNT = 19,
};

// The routine that writes one row of the entity table instead of the typed
// store: it takes the value from the script stack.
typedef void (*GameEntityFieldSetter)(GameEntity *ent, int row);

// One row of the generic entity table; a table ends with an empty name.
struct GameFieldDef
{
    const char *name;
    int ofs;                        // position in GameEntity
    int type;                       // GameFieldType
    GameEntityFieldSetter setter;   // null: the typed store
};

enum
{
    GENTITY_FIELD_COUNT = 16,
    // The upper three bits of an entity field index select its table.
    GFIELD_CLASS_MASK = 0xE000,
    GFIELD_CLASS_ENTITY = 0x0000,
    GFIELD_CLASS_SENTIENT = 0x2000,
    GFIELD_CLASS_ACTOR = 0x4000,
    GFIELD_CLASS_PLAYER = 0x6000,
    GFIELD_CLASS_VEHICLE = 0x8000,
};

extern const GameFieldDef g_entityFields[GENTITY_FIELD_COUNT + 1];

// Registers the entity fields of every table with the server instance (its
// class arrays must exist) and points its built-in fields at the routines
// below.
void G_RegisterScriptFields();

// 1 when the entity's field took the value; 0 when the entity lacks the
// record the field belongs to (the script then keeps a plain variable).
int Scr_SetEntityField(int entnum, int fieldIndex);
void Scr_GetEntityField(int entnum, int fieldIndex);
// Typed read (pushes) and write (from the stack's one argument) of a field
// of any record; the mask serves the bit-flag type, in both directions.
void Scr_GetGenericField(uint8_t *data, int type, int ofs, int mask);
void Scr_SetGenericField(uint8_t *data, int type, int ofs, int mask);

// The setter of the read-only rows.
void G_ReadOnlyEntityField(GameEntity *ent, int row);

// Whether builtin argument index is the script object of a record of that
// class (its reference in *out); a missing argument is a script error.
bool G_GetClassObjectParam(unsigned index, int classNum, ScrEntRef *out);
void Scr_AddEntity(GameEntity *ent);
GameEntity *Scr_GetEntity(unsigned index);
GameEntity *Scr_GetEntityOrNull();
void Scr_Notify(GameEntity *ent, uint16_t notify, unsigned paramCount);
void HudElem_Free(GameHudElem *hud);

#include "game/client/g_client_fields.h"
#include "game/g_fields_seams.h"
