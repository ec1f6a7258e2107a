// Services that other subsystems use of the server: start-up, the frame,
// packets, config strings and the state the command layer reads. No level
// runs until the server proper exists.
#include "server/server.h"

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

// Config strings, until the server keeps its own: a fixed pool of the
// non-empty ones by index, so that what is set reads back.
namespace
{
enum
{
    SV_STANDIN_CONFIGSTRINGS = 64,
};
struct StandInConfigString
{
    int index;   // -1 while the entry is free
    char text[SV_CONFIGSTRING_SIZE];
};
StandInConfigString sv_configStrings[SV_STANDIN_CONFIGSTRINGS] = {};
bool sv_configStringsReady;

StandInConfigString *SV_FindConfigString(int index)
{
    if (!sv_configStringsReady)
    {
        for (StandInConfigString &cs : sv_configStrings)
            cs.index = -1;
        sv_configStringsReady = true;
    }
    for (StandInConfigString &cs : sv_configStrings)
    {
        if (cs.index == index)
            return &cs;
    }
    return nullptr;
}
} // namespace

void SV_GetConfigstring(int index, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const StandInConfigString *cs = SV_FindConfigString(index);
    snprintf(buffer, (size_t)size, "%s", cs ? cs->text : "");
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
        const char *text = entries[i].text ? entries[i].text : "";
        StandInConfigString *cs = SV_FindConfigString(entries[i].index);
        if (!text[0])
        {
            if (cs)
                cs->index = -1;
            continue;
        }
        if (!cs)
            cs = SV_FindConfigString(-1);
        if (!cs)
            continue;   // the stand-in pool is full
        cs->index = entries[i].index;
        snprintf(cs->text, sizeof(cs->text), "%s", text);
    }
}
