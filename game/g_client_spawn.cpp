// The client spawn: a player placed at a point with a fresh record.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void ClientSpawn(GameEntity *, const float *, const float *) {}
