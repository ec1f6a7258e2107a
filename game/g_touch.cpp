// Touching: triggers, items and what a move ran into.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void G_TouchTriggers(GameEntity *) {}
void G_ClientImpacts(GameEntity *, int, const int *) {}
