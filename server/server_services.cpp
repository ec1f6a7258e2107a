// Services that other subsystems use of the server: start-up, the frame,
// packets, config strings and the state the command layer reads. No level
// runs until the server proper exists.
#include "server/server.h"

#include "core/core.h"

#include <stdio.h>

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

// Config strings, until the server keeps its own: every index's text, so
// that what is set reads back.
namespace
{
enum
{
    SV_STANDIN_CONFIGSTRINGS = 3056,
};
char sv_configStrings[SV_STANDIN_CONFIGSTRINGS][SV_CONFIGSTRING_SIZE];
} // namespace

void SV_GetConfigstring(int index, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    if (index < 0 || index >= SV_STANDIN_CONFIGSTRINGS)
        Com_Error(ERR_DROP, "SV_GetConfigstring: bad index %i", index);
    snprintf(buffer, (size_t)size, "%s", sv_configStrings[index]);
}

void SV_SetConfigstring(int index, const char *text)
{
    const ConfigStringBundleEntry entry = {index, text};
    SV_SetConfigstringBundle(&entry, 1);
}

void SV_SetConfigstringBundle(const ConfigStringBundleEntry *entries, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].index < 0 || entries[i].index >= SV_STANDIN_CONFIGSTRINGS)
            Com_Error(ERR_DROP, "SV_SetConfigstring: bad index %i", entries[i].index);
        snprintf(sv_configStrings[entries[i].index], SV_CONFIGSTRING_SIZE, "%s",
                 entries[i].text ? entries[i].text : "");
    }
}
