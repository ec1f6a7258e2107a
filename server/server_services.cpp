// Services that other subsystems use of the server: start-up, the frame,
// packets, config strings and the state the command layer reads. No level
// runs until the server proper exists.
#include "server/server.h"

void SV_Init() {}

int SV_Frame(int msec)
{
    return msec;
}

void SV_Shutdown(const char *) {}

void SV_PacketEvent(NetAdr *, Msg *) {}

void SV_AddChatCommands() {}

void SV_LevelShutdown() {}

void SV_RunGameFrame() {}

bool SV_IsGameFramePending()
{
    return false;
}

int SV_GetState()
{
    return SS_DEAD;
}

int SV_GetRestartState()
{
    return 0;
}

int SV_GetFrameTimeMeasure()
{
    return 0;
}

void SV_SetConfigValueForKey(int, int, const char *, const char *) {}

void SV_GetConfigstring(int, char *buffer, int size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
}

void SV_SetConfigstringBundle(const ConfigStringBundleEntry *, int) {}
