// Spectators following players, the scoreboard and the player state handed to snapshots.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void StopFollowing(GameEntity *) {}
int Cmd_FollowCycle_f(GameEntity *, int) { return 0; }
void G_SendScoreboardMessage(GameEntity *) {}
int G_GetClientPlayerState(int, PlayerState *out)
{
    memset(out, 0, sizeof(*out));
    return 0;
}
