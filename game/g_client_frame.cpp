// The per-frame update of a player and its end of frame.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void G_RunClient(GameEntity *) {}
void ClientEndFrame(GameEntity *) {}
void G_DamageFeedback(GameEntity *) {}
int G_UpdateClientInfo(GameEntity *) { return 0; }
void G_PlayerController(GameEntity *, const uint32_t *) {}
void G_CheckPhysicsCrush(GameEntity *) {}
int G_FirstConnectedClient() { return -1; }
void Actor_BeginProneBlend(Actor *, int) {}
void Actor_EndProneBlend(Actor *, int) {}
