// Client game (world, view and client scripts): what the core services and
// the script machine use of it.
#pragma once

#include <stdint.h>
#include "clientgame/cg_phys_impacts.h"

#include "clientgame/cg_phys_query.h"

struct scr_entref_t;
struct XAnim;

enum
{
    CLIENT_SNAPSHOT_ENTITY_COUNT = 2048,    // indices 0..2047
    CLIENT_DOBJ_HANDLE_COUNT = 2176,        // own objects at 2048..2175
    CG_LOADED_MEDIA_TABLE_SIZE = 2568,
};

typedef void (*ClientBuiltinFunction)();
typedef void (*ClientBuiltinMethod)(scr_entref_t entref);

// The HUD's performance-counter rate: counter ticks per millisecond, taken
// once at start-up.
extern float cg_hudCounterTicksPerMsec;

void CG_ClearLevelMarks();
void CG_ClearLoadedMediaTable();
void Clouds_Frame(int msec);
int CG_GetOwnPlayerEntityNumber(int localClientNum);   // -1 when no client game runs

void CG_Init(int localClientNum);
void CG_Shutdown(int localClientNum);   // the level's end
void CG_MapRestart(int localClientNum);
void CG_DrawFrame(int localClientNum);
// Writes the client's part of the saved game that waits for it, if any.
void CG_WriteClientSave();
// Reads the client's part of the save the last load restored, once: a part
// that does not read whole is a drop error.
void CG_ReadClientSave();
void CG_AllocAnimTrees(int localClientNum);
XAnim *CG_GetGenericHumanAnims();

void CScr_InitEntityFields();
void CScr_AddEntityFields();
void CScr_LoadClientScriptCallbacks();
ClientBuiltinFunction CScr_GetFunction(const char **name, int *developer);
ClientBuiltinMethod CScr_GetMethod(const char **name, int *developer);
int CScr_SetEntityField(int fieldIndex, int entnum, int localClientNum);
void CScr_GetEntityField(int fieldIndex, int entnum, int localClientNum);

#include "clientgame/cg_phys_water.h"
#include "clientgame/cg_xdoll.h"
#include "clientgame/cg_phys_debug.h"
#include "clientgame/cg_rope.h"
#include "clientgame/cg_dynent.h"
#include "clientgame/cg_ragdoll.h"
#include "clientgame/cg_dynent_hits.h"
#include "clientgame/cg_entinfo_view.h"
#include "clientgame/cg_shared_frame.h"
#include "clientgame/cg_destructible.h"
