// Hud elements: the server game's pool of 1024 elements that scripts create,
// change and destroy, the copy of the ones a client may see into its player
// state, their script fields (script class 1) and their saved-game block.
#pragma once

#include <stdint.h>

#include "gameshared/gameshared.h"

struct GameClient;
struct GameEntity;
struct MemoryFile;

enum
{
    MAX_HUDELEMS = 1024,
    HUDELEM_OWNER_ALL = 1023,   // every client sees the element
    HUDELEM_UPDATE_ARCHIVAL = 0x1,
    HUDELEM_UPDATE_CURRENT = 0x2,
    HUDELEM_UPDATE_ARCHIVAL_AND_CURRENT = 0x3,
    HUDELEM_FIELD_COUNT = 20,
};

enum HudElemType
{
    HE_TYPE_FREE = 0,
    HE_TYPE_TEXT = 1,
    HE_TYPE_VALUE = 2,
    HE_TYPE_PLAYERNAME_SCORE = 3,   // shows value like a value element; setvalue keeps it
    HE_TYPE_MATERIAL = 4,
    HE_TYPE_TIMER_DOWN = 5,
    HE_TYPE_TIMER_UP = 6,
    HE_TYPE_TENTHS_TIMER_DOWN = 7,
    HE_TYPE_TENTHS_TIMER_UP = 8,
    HE_TYPE_CLOCK_DOWN = 9,
    HE_TYPE_CLOCK_UP = 10,
    HE_TYPE_WAYPOINT = 11,
    HE_TYPE_COUNT = 12,
};

enum
{
    HUDELEM_FLAG_FOREGROUND = 0x1,
    HUDELEM_FLAG_HIDEWHENDEAD = 0x2,
    HUDELEM_FLAG_HIDEWHENINMENU = 0x4,
    HUDELEM_FLAG_SHADOWED = 0x8,
    HUDELEM_FLAG_SHADOWEDMORE = 0x10,
    HUDELEM_FLAG_FONT3DUSEGLOWCOLOR = 0x20,
};

// A pool record: in use while elem.type is not 0.
struct GameHudElem
{
    HudElem elem;
    int ownerNum;   // the one client's entity number, HUDELEM_OWNER_ALL for every client
};
static_assert(sizeof(GameHudElem) == 176, "GameHudElem layout");

extern GameHudElem g_hudelems[MAX_HUDELEMS];

// An empty white text element; ownerNum is kept.
void HudElem_SetDefaults(GameHudElem *hud);
// The first free record after HudElem_SetDefaults, owned by ownerNum; null
// when every record is in use.
GameHudElem *HudElem_Alloc(int ownerNum);
// Frees (HudElem_Free, type 0) every record the entity owns.
void HudElem_FreeForClient(GameEntity *ent);
// Frees every record in use, then clears the whole pool.
void HudElem_FreeAll();
// With which & HUDELEM_UPDATE_CURRENT: the records in use that every client
// or clientNum sees, in pool order, into client's hud array (31 at most).
void HudElem_CopyForClient(GameClient *client, int clientNum, int which);
// The end-of-frame copy for every client in use.
void G_UpdateHudElemsForPlayers();

// The saved-game block: each record in use as an int16 pool index and the
// record's bytes, then int16 -1. The reader clears the pool first and
// refuses (false, with a message on the error channel) an index outside the
// pool, a type outside 0..11 or a block cut short.
void HudElem_WriteSaved(MemoryFile *file);
bool HudElem_ReadSaved(MemoryFile *file);

// Script fields of class 1 by pool index: the row's getter or setter, else
// the typed read or write; a record's pool index (-1 when it is none of the
// pool's); the release of its script-string fields.
void HudElem_GetField(int hudIndex, int fieldIndex);
void HudElem_SetField(int hudIndex, int fieldIndex);
int HudElem_IndexOf(const GameHudElem *hud);
void HudElem_ReleaseStringFields(GameHudElem *hud);
// Registers each field row's name with its row number for script class 1.
void HudElem_AddClassFields();
// The name of field row n (null past the table), for tests and tools.
const char *HudElem_FieldName(int row);
