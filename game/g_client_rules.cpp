// Command times, voice, the game log and the level exit.
#include "game/g_local.h"

#include <string.h>

#include "server/server.h"

// CLIENT_STUB: the bodies below are filled by the work on this file.
void G_SetClientCommandTime(int, int) {}
void G_SendVoiceToClients(GameEntity *, const VoicePacket *) {}
void G_LogPrintf(const char *, ...) {}
void G_OpenGameLog() {}
void G_CloseGameLog() {}
void ExitLevel() {}
