// A player's eye position and keeping players and friendly actors apart.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void G_GetPlayerViewOrigin(const PlayerState *, float *out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
void G_PlayerTouch(GameEntity *, GameEntity *, int) {}
int G_PushAwayFromActor(GameEntity *, GameEntity *) { return 0; }
