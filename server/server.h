// Server: the operations and state that the core services and the script
// machine use of it.
#pragma once

struct NetAdr;
struct Msg;

enum ServerState
{
    SS_DEAD = 0,
    SS_LOADING = 1,
    SS_GAME = 2,        // a level runs
};

enum
{
    SV_CONFIGSTRING_SIZE = 1024,
    CS_ANIMTREE_FIRST = 2979,
    CS_ANIMTREE_LAST = 2994,
    SV_MAP_RESTART_IN_PROGRESS = 2,
};

struct ConfigStringBundleEntry
{
    int index;
    const char *text;
};

void SV_Init();
int SV_Frame(int msec);
void SV_Shutdown(const char *reason);
void SV_PacketEvent(NetAdr *from, Msg *msg);
void SV_AddChatCommands();
void SV_LevelShutdown();
void SV_RunGameFrame();
bool SV_IsGameFramePending();
int SV_GetState();                  // ServerState
int SV_GetRestartState();           // SV_MAP_RESTART_IN_PROGRESS while a map restart runs
int SV_GetFrameTimeMeasure();       // milliseconds of the last server frame
void SV_SetConfigValueForKey(int firstIndex, int count, const char *key, const char *value);
void SV_GetConfigstring(int index, char *buffer, int size);
void SV_SetConfigstringBundle(const ConfigStringBundleEntry *entries, int count);
