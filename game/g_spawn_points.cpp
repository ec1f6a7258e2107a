// Player spawn points, grounded a moment after the level starts.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void SP_info_player_start(GameEntity *) {}
void SP_info_player_respawn(GameEntity *) {}
void G_DropSpawnPointToFloor(GameEntity *) {}
int G_SpawnPointOccupied(GameEntity *) { return 0; }
