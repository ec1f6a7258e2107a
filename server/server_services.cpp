// Services that other subsystems use of the server: packets, chat commands,
// the level's shutdown and the state the command layer reads. No client
// connects until the server's network side exists.
#include "server/server.h"

void SV_PacketEvent(NetAdr *, Msg *) {}

void SV_AddChatCommands() {}

void SV_LevelShutdown() {}

bool SV_IsGameFramePending()
{
    return false;
}

namespace
{
int sv_restartStateForTest;
} // namespace

int SV_GetRestartState()
{
    return sv_restartStateForTest;
}

void SV_SetRestartStateForTest(int state)
{
    sv_restartStateForTest = state;
}
