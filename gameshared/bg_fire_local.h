// Internals of the fire manager, for its own files and tests.
#pragma once

#include <stdint.h>

#include "gameshared/bg_fire.h"

struct ComWorldRecord;
struct EffectDef;

enum
{
    FIRE_CELL_SIZE = 384,
    FIRE_SUBCELL_SIZE = 24,
    FIRE_SUBCELLS = 16,
    FIRE_CELL_BYTES = 32,
    FIRE_MAP_MAX_BYTES = 1048576,
    FIRE_RECORD_COUNT = 256,
    FIRE_RECORD_SIZE = 28,
    FIRE_RECORDS_BYTES = FIRE_RECORD_COUNT * FIRE_RECORD_SIZE,
    FIRE_EFFECT_COUNT = 8,
    FIRE_SOUND_SLOTS = 8,
    FIRE_UPDATE_PERIOD = 33,
    FIRE_FLAME_EFFECT_PERIOD = 501,
    FIRE_MEANS_OF_DEATH = 17,
};

// Saved with this layout, little-endian.
struct FireRecord
{
    float position[3];
    int32_t nextTime;
    int32_t cell;   // -1: free
    float spreadProbability;
    uint8_t subX;
    uint8_t subY;
    uint8_t stage;
    uint8_t pad;
};
static_assert(sizeof(FireRecord) == FIRE_RECORD_SIZE, "FireRecord layout");

struct FireManager
{
    bool initialized;
    float originX, originY;   // lower corner, on the 384-unit grid
    int cellsAcross, cellsDown;
    int cellCount;
    uint8_t *burnMap;         // cellCount x 32 bytes
    int32_t *burnableIndex;   // per cell: the world's burnable cell, -1 for none
    const ComWorldRecord *world;
    FireRecord fires[FIRE_RECORD_COUNT];
    int lastUpdateTime;
    int lastFlameEffectTime;
    EffectDef *effects[FIRE_EFFECT_COUNT];
    EffectDef *flameEffects[2];
    int soundEntities[FIRE_SOUND_SLOTS];   // -1: none
};
extern FireManager fireMgr;

// Sizes the burn map over a horizontal extent and indexes the world's
// burnable cells; the set-up of FireMgr_Init after the effects.
void FireMgr_SetUpMap(const float mins[2], const float maxs[2], const ComWorldRecord *world);
void FireMgr_GetCell(const Vec3 &position, int *cell, int *subX, int *subY);
// The spread of a record in its second stage with a wind vector.
// parent: the fire's record number for the debug log, -1 for a record outside the table.
void FireMgr_Spread(const FireRecord *fire, const Vec3 &wind, int parent = -1);
// The neighbour bits a wind vector chooses (1 .. 128, see the spread).
int FireMgr_SpreadNeighbours(const Vec3 &wind);
// Whether a saved block's record may be taken for a level of this cell count.
bool FireMgr_IsRecordSound(const FireRecord *fire, int cellCount);

// What the fire manager asks of the client game, renderer, effects, sound,
// AI and the server game.
int FireMgr_Random();   // the shared game generator
int FireMgr_Time();
bool FireMgr_ViewOrigin(int localClient, Vec3 *origin);
Vec3 FireMgr_WindVector(int channel);
bool FireMgr_TraceGround(const Vec3 &start, const Vec3 &end, Vec3 *hit);
EffectDef *FireMgr_FindEffect(const char *name);
void FireMgr_PlayEffect(EffectDef *effect, const Vec3 &origin, int time);
void FireMgr_AddScorchMark(const Vec3 &origin, float size);
void FireMgr_CharWorld(const Vec3 &origin, bool fullValue);
void FireMgr_AddDamage(const Vec3 &origin);
// A circle of 96 units, 36 up and down, around the ground under a burning point.
enum
{
    FIRE_BADPLACE_RADIUS = 96,
    FIRE_BADPLACE_HALF_HEIGHT = 36,
};
void FireMgr_QueueFireBadPlace(const Vec3 &ground);
void FireMgr_DrawSubCell(const Vec3 &point, bool burned);
int FireMgr_AllocSoundEntity(int localClient);
void FireMgr_PlaceSound(int entity, const Vec3 &origin, const char *alias, float volume);
void FireMgr_StopSound(int entity);

// The stand-ins' record of calls, and what tests make them answer.
enum
{
    FIRE_STANDIN_LOG = 512,
};
struct FireStandInCall
{
    int kind;   // FireStandInKind
    Vec3 origin;
    float value;
    int number;
};
enum FireStandInKind
{
    FIRE_CALL_EFFECT,
    FIRE_CALL_SCORCH,
    FIRE_CALL_CHAR,
    FIRE_CALL_DAMAGE,
    FIRE_CALL_BADPLACE,
    FIRE_CALL_DEBUG_DRAW,
    FIRE_CALL_SOUND,
    FIRE_CALL_SOUND_STOP,
};
struct FireStandIns
{
    int time;
    bool hasView;
    Vec3 view;
    bool hasGround;   // a flat ground at groundZ answers every trace
    float groundZ;
    unsigned missingEffects;   // bit n: "misc/fx_fire_manager<n+1>" is missing
    int nextSoundEntity;
    int callCount;
    FireStandInCall calls[FIRE_STANDIN_LOG];
};
extern FireStandIns fireStandIns;
void FireMgr_ClearStandIns();
int FireMgr_CountCalls(int kind);
