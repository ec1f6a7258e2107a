// What the game's script builtins use of the server: server commands to
// game clients, the snapshot size that limits spawning, and the restart count.
#pragma once

// Queues a text command for client clientNum, or for every client with -1;
// numbers outside 0 .. "sv_maxclients" - 1 are ignored. Type 1 must arrive;
// type 0 may be dropped.
void SV_GameSendServerCommand(int clientNum, int type, const char *text);
// The size in bytes of the largest message of the latest send pass (the
// first client's message starts it): with the frame's spawn count it decides
// whether scripts may spawn more.
int SV_GetMaxSnapshotSize();
// The number of times the current level was restarted.
int SV_GetLevelRestartCount();
// The level script's request that the level end when the server next moves
// on to a map.
void SV_ForceLevelEnd();
bool SV_IsLevelEndForced();
void SV_SetMaxSnapshotSizeForTest(int size);
