// The client think: one user command moves a player and hands on its buttons and events.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
PmoveContext g_clientPmove[MAX_GAME_CLIENTS];
void ClientThink(int) {}
void ClientRunUsercmd(GameEntity *, UserCmd *) {}
int G_CheckClientInactivity(GameClient *) { return 1; }
void G_ClientEvents(GameEntity *, int) {}
void G_UpdateLeanHitbox(GameEntity *) {}
void G_SpawnMantleBlocker(GameEntity *, const float *, int) {}
