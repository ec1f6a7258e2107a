// Services that other subsystems use of the client game: level marks, cloud
// layers, the own-player entity number, level start and frame, and the client
// script builtin and field tables. No client game runs yet.
#include "clientgame/clientgame.h"

#include "game/game.h"
#include "gameshared/gameshared.h"
#include "physics/physics.h"

// The client game's start-up state is prepared in cg_static_init.cpp, which
// nothing else refers to; this reference keeps it linked.
extern int cg_staticInitAnchor;
int *cg_staticInitLink = &cg_staticInitAnchor;

void CG_ClearLevelMarks() {}

void CG_ClearLoadedMediaTable() {}

void Clouds_Frame(int) {}

int CG_GetOwnPlayerEntityNumber(int)
{
    return -1;
}

void CG_Init(int localClientNum)
{
    Ragdoll_InitOnce();
    CG_SharedFrameInit(localClientNum, CG_GetImpactView()->time);
}

void CG_Shutdown(int localClientNum)
{
    CG_SharedFrameShutdown(localClientNum);
    BG_ShutdownWeaponDefs();
}

void CG_MapRestart(int) {}

namespace
{
int cg_lastFrameTime = -1;   // the client time of the last frame drawn, -1 before the first
}   // namespace

// Stand-in until the client game draws: a frame moves the script curves on and runs the shared game logic.
void CG_DrawFrame(int localClientNum)
{
    const int time = CG_GetImpactView()->time;
    const int msec = cg_lastFrameTime >= 0 && time > cg_lastFrameTime ? time - cg_lastFrameTime : 0;
    cg_lastFrameTime = time;
    Curve_AdvanceClient((float)msec * 0.001f);
    CG_SharedFrame(localClientNum, time);
}

void CG_AllocAnimTrees(int) {}

XAnim *CG_GetGenericHumanAnims()
{
    return nullptr;
}

void CScr_InitEntityFields() {}

void CScr_AddEntityFields() {}

void CScr_LoadClientScriptCallbacks() {}

ClientBuiltinFunction CScr_GetFunction(const char **, int *developerOnly)
{
    if (developerOnly)
        *developerOnly = 0;
    return nullptr;
}

ClientBuiltinMethod CScr_GetMethod(const char **, int *developerOnly)
{
    if (developerOnly)
        *developerOnly = 0;
    return nullptr;
}

int CScr_SetEntityField(int, int, int)
{
    return 1;
}

void CScr_GetEntityField(int, int, int) {}
