// The mission-failed sequence after the player's death.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void G_MissionFailed() {}
