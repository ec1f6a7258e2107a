// Services that other subsystems use of the server game: console commands,
// the script builtin tables,
// destructibles and saved games. No level runs until the game code exists.
#include "game/game.h"

#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/destructible/g_destructible.h"
#include "game/g_hudelem.h"
#include "gameshared/gameshared.h"

#include <string.h>

int GScr_FrameSpawnCount = 0;

// The game's start-up state is prepared in g_static_init.cpp, which nothing
// else refers to; this reference keeps it in every program that links the game.
extern int g_staticInitAnchor;
int *g_staticInitLink = &g_staticInitAnchor;

void G_ReleaseLevelString() {}

void Com_ServerDObjFree(int entnum)
{
    Com_ServerDObjRelease(entnum);
}

void G_InitScriptLevel() {}

void Destructible_Frame(int msec)
{
    CG_DestructibleFrame(msec);
}

void Destructible_WriteGameState(Msg *msg)
{
    G_WriteDestructibleGamestate(msg);
}

