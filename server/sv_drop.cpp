// Dropping a client: the slot turns zombie, everyone hears of it, and the
// slot's download, game client and script object end. A zombie slot becomes
// free with the frame's time-outs and then leaves the online session.
#include "server/sv_local.h"

#include <string.h>

#include "net/net.h"
#include "party/party.h"
#include "server/sv_client_local.h"

namespace
{
enum
{
    SV_DISPLAY_NAME_SIZE = 32,
    SV_DROP_TEXT_SIZE = 1024,
};

// "[clan]name", or the name alone, at most 31 characters.
void SV_DisplayName(const ServerClient *cl, char *out)
{
    if (cl->clanAbbrev[0])
        Com_sprintf(out, SV_DISPLAY_NAME_SIZE, "[%s]%s", cl->clanAbbrev, cl->name);
    else
        I_strncpyz(out, cl->name, SV_DISPLAY_NAME_SIZE);
}

// Stand-in for the localization table: a reason is a key when it reads like one (PREFIX_NAME).
bool SV_IsLocalizationKey(const char *text)
{
    bool underscore = false;
    if (!text[0])
        return false;
    for (const char *c = text; *c; ++c)
    {
        if (*c == '_')
            underscore = true;
        else if (!((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    }
    return underscore && text[0] != '_';
}

// 'e' with the display name and the text, to one client.
void SV_TellDrop(ServerClient *to, const char *displayName, bool isKey, const char *text)
{
    SV_SendServerCommand(to, 0, "%c \"\x15%s^7 \x14%s%s\"", 'e', displayName, isKey ? "\x14" : "", text);
}

void SV_TellDroppedClient(ServerClient *cl, int stateBefore, const char *displayName, const char *reason)
{
    if (stateBefore == SV_CS_ACTIVE)
    {
        // The dropped zombie still takes this command with its last messages.
        if (SV_IsLocalizationKey(reason))
            SV_AddServerCommand(cl, 1, va("%c \"%s\"", 'w', reason));
        else
            SV_AddServerCommand(cl, 1, va("%c \"%s^7 %s\"", 'w', displayName, reason));
    }
    else
    {
        char text[SV_DROP_TEXT_SIZE];
        Com_sprintf(text, sizeof(text), "disconnect %s", reason);
        NET_OutOfBandPrint(NS_SERVER, false, cl->netchan.remoteAddress, text);
    }
}
}   // namespace

void SV_DropClient(ServerClient *cl, const char *reason)
{
    if (!cl || cl->state == SV_CS_ZOMBIE || cl->state == SV_CS_FREE || cl->dropping)
        return;
    if (!reason)
        reason = "";
    const int clientNum = SV_ClientNum(cl);
    const int oldState = cl->state;
    cl->pendingDropReason[0] = 0;
    char displayName[SV_DISPLAY_NAME_SIZE];
    SV_DisplayName(cl, displayName);
    SV_RecordDropReason(cl, reason);

    Com_DevPrintf(CON_CHANNEL_SERVER, "Going to CS_ZOMBIE from %i for %s\n", oldState, displayName);
    // The game's disconnect callback may ask to drop the client again.
    cl->dropping = 1;
    SV_FreeClient(cl);
    cl->dropping = 0;
    cl->state = SV_CS_ZOMBIE;
    // A mute was of the player who leaves, not of whoever takes the slot next.
    for (ServerClient &other : svs.clients)
        other.mutedSpeakers[clientNum] = 0;

    if (!cl->gentity)
    {
        for (SvChallenge &challenge : svs.challenges)
        {
            if (NET_CompareAdr(cl->netchan.remoteAddress, challenge.address))
            {
                challenge.connected = 0;
                break;
            }
        }
    }

    const bool isKey = SV_IsLocalizationKey(reason);
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *other = &svs.clients[i];
        if (other->state < SV_CS_CONNECTED)
            continue;
        if (!strcmp(reason, "EXE_DISCONNECTED"))
            SV_TellDrop(other, displayName, true, "EXE_LEFTGAME");
        else if (!strcmp(reason, "EXE_PLAYERKICKED_COOP"))
        {
            if (other != cl && other->state >= SV_CS_LOADING)
                SV_TellDrop(other, displayName, true, "EXE_PLAYERKICKED_COOP_NOTIFICATION");
        }
        else
            SV_TellDrop(other, displayName, isKey, reason);
    }

    Com_Printf(CON_CHANNEL_SERVER, "%i:%s %s\n", clientNum, displayName, reason);
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        if (svs.clients[i].state >= SV_CS_CONNECTED)
            SV_SendServerCommand(&svs.clients[i], 1, "%c %d", 'K', clientNum);
    }

    SV_TellDroppedClient(cl, oldState, displayName, reason);
}

void SV_TellDroppedClient(ServerClient *cl, int stateBefore, const char *reason)
{
    char displayName[SV_DISPLAY_NAME_SIZE];
    SV_DisplayName(cl, displayName);
    SV_TellDroppedClient(cl, stateBefore, displayName, reason ? reason : "");
}

void SV_DropClient(int clientNum, const char *reasonKey)
{
    SV_DropClient(SV_ClientSlot(clientNum), reasonKey);
}

void SV_FreeClient(ServerClient *cl)
{
    const int clientNum = SV_ClientNum(cl);
    SV_CloseDownload(cl);
    if (sv.state == SS_GAME)
        SV_ClientGame()->disconnect(clientNum);
    SV_SetUserinfo(clientNum);
    if (cl->scriptObject)
    {
        if (sv_gameRunning)
            Scr_ReleaseObjectRef(SCRIPTINSTANCE_SERVER, cl->scriptObject);
        cl->scriptObject = 0;
    }
}

void SV_FreeAllClients()
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        if (svs.clients[i].state >= SV_CS_CONNECTED)
            SV_FreeClient(&svs.clients[i]);
    }
}

void SV_RenewClientScriptObjects()
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        // Every client the protocol connected has one; a slot filled without
        // the protocol has none to renew.
        if (cl->state < SV_CS_CONNECTED || !cl->scriptObject)
            continue;
        Scr_ReleaseObjectRef(SCRIPTINSTANCE_SERVER, cl->scriptObject);
        cl->scriptObject = (uint16_t)Scr_AllocObject(SCRIPTINSTANCE_SERVER);
    }
}

void SV_SendNewClientState(int clientNum, int state)
{
    if (clientNum < 0 || clientNum > SV_GetMaxClients())
    {
        Com_Printf(CON_CHANNEL_SERVER, "Unknown client %i\n", clientNum);
        return;
    }
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        const ServerClient *cl = &svs.clients[i];
        if (cl->state != SV_CS_FREE)
            NET_OutOfBandPrint(NS_SERVER, false, cl->netchan.remoteAddress,
                               va("newClientState %i %i", clientNum, state));
    }
}

void SV_RemoveClientFromSession(ServerClient *cl)
{
    Com_Printf(CON_CHANNEL_SERVER, "Removing xuid %llx (clientNum %i) from session\n", (unsigned long long)cl->onlineId,
               SV_ClientNum(cl));
    // In a party game the player should be a member of the party.
    if ((Dvar_GetBool("systemlinkparty") || Dvar_GetBool("onlinegame")) &&
        Party_FindMemberByAddr(Party_GetData(PARTY_INSTANCE_PARTY), cl->netchan.remoteAddress) < 0)
        Com_Printf(CON_CHANNEL_SERVER, "Couldn't find %s in the party list\n",
                   NET_AdrToString(cl->netchan.remoteAddress));
    // Stand-in until the online session exists: the slot forgets the player's identity.
    cl->onlineId = 0;
}
