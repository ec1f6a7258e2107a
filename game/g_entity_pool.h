// The game's entity pool: taking, initialising and freeing entities, event
// carriers and events, sound notifies, placement and look-ups; the entity
// handles that cannot dangle and the release of a record's references.
// Included through game/game.h.
#pragma once

#include <stdint.h>

struct GameEntity;
struct Sentient;
struct SoundAliasList;
struct EntHandle;

enum
{
    MAX_SENTIENTS = 36,
    ENT_HANDLE_COUNT = 4096,   // link records; index 0 unused
    MAX_BULLET_HIT_CARRIERS = 6,
    ENTITY_ANGLE_LERP_RATE = 540,
};

// A pointer to a sentient that cannot dangle; number is the sentient slot + 1.
struct SentientHandle
{
    uint16_t number;
    uint16_t infoIndex;
};
static_assert(sizeof(SentientHandle) == 4, "SentientHandle layout");

// ---------------------------------------------------------------------------
// Taking and freeing entities.

GameEntity *G_Spawn();   // never null: a full pool is an error of code 1
void G_InitGentity(GameEntity *ent);
void G_FreeEntity(GameEntity *ent);
void G_FreeEntities();
// Drops the ground, cursor-hint, vehicle, weapon-list and target references
// that name the entity (by the reference bits of its flags).
void G_ClearReferencesToEntity(GameEntity *ent);
// Empties the pool for a new level: no entity handed out past the players'
// slots, an empty free list, every use count 1, the handle pool fresh.
void G_ResetEntityPool();
// A saved game's entities are in: the free list and the server's count again.
void G_RebuildEntityFreeList();

// A temporary entity carrying one event at the origin (truncated to whole
// units). With a remote client connected at most 6 bullet-hit carriers exist
// at once; past that a scratch entity outside the pool is returned, never sent.
GameEntity *G_TempEntity(const float origin[3], int event);
// Frees an event carrier after its event; a bullet-hit carrier gives its
// place back.
void G_FreeEventCarrier(GameEntity *ent);
int G_GetBulletHitCarrierCount();
void G_ResetEventCarriers();   // no bullet-hit carriers live
bool G_IsScratchEntity(const GameEntity *ent);

void G_AddEvent(GameEntity *ent, int event, int eventParm);
void G_AddPlayerStateEvent(GameEntity *ent, int event, int eventParm);
void G_PlaySoundAlias(GameEntity *ent, int aliasIndex);
int G_PlaySoundAliasByName(int entityNumber, SoundAliasList *aliasList);
void G_SetSoundNotify(GameEntity *ent, int aliasIndex, uint16_t notify, bool keep);
void G_SetOrigin(GameEntity *ent, const float origin[3]);
void G_SetAngle(GameEntity *ent, const float angles[3]);

GameEntity *G_FindByClassname(uint16_t classname);
void G_RunDeleteScript(GameEntity *ent);
void G_PrintEntityList();
const char *vtos(const float v[3]);   // "(%i %i %i)" in one of 8 rotating buffers

// ---------------------------------------------------------------------------
// Entity handles.

extern uint16_t g_entHandleListHeads[MAX_GENTITIES];
extern uint16_t g_sentientHandleListHeads[MAX_SENTIENTS];

void EntHandle_Init();
void EntHandle_ClearSentientLists();
void EntHandle_SetEnt(EntHandle *handle, GameEntity *ent);
void EntHandle_SetSentient(SentientHandle *handle, Sentient *sentient);
void EntHandle_DissociateList(uint16_t *listHead);
uint16_t EntHandle_AllocInfo(uint16_t *listHead, void *handle);
void EntHandle_FreeInfo(uint16_t index, uint16_t *listHead);
GameEntity *EntHandle_GetEnt(const EntHandle *handle);   // null for none
int EntHandle_FreeCount();                               // records left in the pool

// ---------------------------------------------------------------------------
// Reference tables: where a record keeps references, one row per field.

enum RecordRefKind
{
    REF_END = 0,
    REF_SCRIPT_STRING = 1,
    REF_ENTITY = 2,
    REF_ENTHANDLE = 3,
    REF_CLIENT = 4,
    REF_ACTOR = 5,
    REF_SENTIENT = 6,
    REF_SENTIENTHANDLE = 7,
    REF_VEHICLE = 8,
    REF_TURRET = 9,
    REF_DESTRUCTIBLE = 10,
    REF_ANIMTREE = 14,
    REF_TAGINFO = 15,
    REF_SCRIPTED_ANIM = 16,
    REF_MODEL = 17,
};

struct RecordRefField
{
    int offset;
    int kind;
};

extern const RecordRefField g_entityRefFields[];
// Releases the script strings, entity handles and sentient handles the
// table names in the record and clears those fields; other kinds are left.
void G_FreeFieldReferences(const RecordRefField *fields, void *record);
// The same release over an entity's own table.
void G_FreeEntityFieldReferences(GameEntity *ent);

#include "game/g_free_seams.h"
