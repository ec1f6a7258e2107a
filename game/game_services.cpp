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
    CG_DestructibleBurnCheck(msec);
}

void Destructible_WriteGameState(Msg *msg)
{
    G_WriteDestructibleGamestate(msg);
}

// Stand-in: the saved-game code adds the rest (radius damage, sentients, restart count, seed) before these blocks.
void G_WriteGame(MemoryFile *memFile)
{
    HudElem_WriteSaved(memFile);
    FireMgr_SaveGame(memFile);
}

// Each reader refuses a bad block: the hud reader marks the file as failed
// (or raises a drop error on a fatal file) and leaves the pool empty, the
// fire reader raises a drop error before it changes anything. The fire block
// is not read after a refused hud block, whose end is unknown.
void G_LoadGameState(MemoryFile *memFile)
{
    HudElem_FreeAll();
    if (!HudElem_ReadSaved(memFile))
        return;
    FireMgr_LoadGame(memFile);
}

bool G_LoadGame(int)
{
    return false;
}
