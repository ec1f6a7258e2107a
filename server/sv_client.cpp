// The server's client slots: user info, commands, states, drops and voice.
#include "server/sv_local.h"

#include <string.h>

// SV_CLIENT_STUB: every body below is filled by the client-slot work.
int SV_GetMaxClients() { return 1; }
void SV_GetUserinfo(int, char *buffer, int size)
{
    if (size > 0)
        buffer[0] = 0;
}
int SV_GetClientState(int) { return 0; }
bool SV_IsClientLocal(int clientNum) { return clientNum == 0; }
bool SV_GetClientAddress(int, uint8_t *) { return false; }
int SV_GetClientPing(int) { return 0; }
void SV_GetUsercmd(int, UserCmd *out) { memset(out, 0, sizeof(*out)); }
void SV_DropClient(int, const char *) {}
int SV_GetClientLogId(int) { return 0; }
bool SV_ClientHearsVoiceFrom(int, int) { return false; }
void SV_QueueVoicePacket(int, const VoicePacket *, int) {}
void SV_ConnectLocalClient() {}
void SV_RunLocalClientCommands() {}
const char *SV_ConnectRemoteClient(int, const uint8_t *, const char *) { return nullptr; }
void SV_FreeClientSlot(int) {}
void SV_SetUsercmd(int, const UserCmd *) {}
void SV_SetUserinfo(int, const char *) {}
