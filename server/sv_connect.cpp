// Joining the server: the challenge a peer must echo, the connect request
// with its refusals, and what the server reads of a client's user info.
// Every text here comes from a peer: it is cut to its field and cleaned
// before a command or a record carries it.
#include "server/sv_local.h"

#include <stdlib.h>
#include <string.h>

#include <windows.h>
#include <ntsecapi.h>

#include "net/net.h"
#include "party/party.h"
#include "server/sv_client_local.h"
#include "server/sv_operator_local.h"

namespace
{
enum
{
    SV_PROTOCOL_VERSION = 62,
    SV_DEFAULT_RATE = 5000,
    SV_MIN_RATE = 1000,
    SV_MAX_RATE = 90000,
    SV_LAN_RATE = 99999,
    SV_DEFAULT_SNAPSHOT_MSEC = 50,
    SV_MAX_SNAPS = 30,
    SV_REFUSAL_SIZE = 1100,
};

// A connectionless reply to the peer.
void SV_Reply(NetAdr to, const char *text)
{
    NET_OutOfBandPrint(NS_SERVER, false, to, text);
}

// The slot the reconnect limit looks at: the peer's host with its qport or its port.
ServerClient *SV_PreviousSlotOf(NetAdr from, int qport)
{
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (!NET_CompareBaseAdr(from, cl->netchan.remoteAddress))
            continue;
        if (cl->netchan.qport == qport || cl->netchan.remoteAddress.port == from.port)
            return cl;
    }
    return nullptr;
}

// Compares two texts in a time that depends on their lengths only.
bool SV_SecretsEqual(const char *a, const char *b)
{
    const size_t lengthA = strlen(a);
    const size_t lengthB = strlen(b);
    unsigned diff = lengthA != lengthB;
    for (size_t i = 0; i < lengthA; ++i)
        diff |= (unsigned)(uint8_t)a[i] ^ (unsigned)(uint8_t)b[i % (lengthB ? lengthB : 1)];
    return diff == 0;
}

// The first slot a connect may take: private slots only with the private password.
int SV_FirstOpenSlot(const char *userinfo)
{
    const char *privatePassword = SV_DvarText("sv_privatePassword");
    const char *password = Info_ValueForKey(userinfo, "password");
    int first = Dvar_FindVar("sv_privateClients") ? Dvar_GetInt("sv_privateClients") : 0;
    if (privatePassword[0] && SV_SecretsEqual(password, privatePassword))
        first = 0;
    if (first < 0)
        first = 0;
    return first;
}

// A peer's text cut to size - 1 characters, without the bytes that would end
// or split a command, a quoted argument or an info string, or colour the
// console.
void SV_CleanName(const char *text, char *out, int size)
{
    int length = 0;
    for (const char *c = text; *c && length < size - 1; ++c)
    {
        const uint8_t b = (uint8_t)*c;
        if (b < 0x20 || b == 0x7F || b == '"' || b == '\\' || b == ';')
            continue;
        out[length++] = (char)b;
    }
    out[length] = 0;
}

int SV_RateOf(const ServerClient *cl)
{
    const bool dedicatedInternet = Dvar_FindVar("dedicated") && Dvar_GetInt("dedicated") == 2;
    if (Sys_IsLANAddress(cl->netchan.remoteAddress) && !dedicatedInternet)
        return SV_LAN_RATE;
    const char *text = Info_ValueForKey(cl->userinfo, "rate");
    if (!text[0])
        return SV_DEFAULT_RATE;
    const int rate = atoi(text);
    if (rate < SV_MIN_RATE)
        return SV_MIN_RATE;
    return rate > SV_MAX_RATE ? SV_MAX_RATE : rate;
}

int SV_SnapshotMsecOf(const ServerClient *cl)
{
    const char *text = Info_ValueForKey(cl->userinfo, "snaps");
    if (!text[0])
        return SV_DEFAULT_SNAPSHOT_MSEC;
    const int snaps = atoi(text);
    if (snaps > SV_MAX_SNAPS)
        return 1000 / SV_MAX_SNAPS;
    return snaps > 0 ? 1000 / snaps : 1000;
}

// The challenge record this peer obtained with that number; null when none.
SvChallenge *SV_ChallengeOf(NetAdr from, int challenge)
{
    for (SvChallenge &record : svs.challenges)
    {
        if (NET_CompareAdr(from, record.address) && record.challenge == challenge)
            return &record;
    }
    return nullptr;
}

// The ping checks of a challenged peer; false after a refusal.
bool SV_CheckChallenge(NetAdr from, int challenge)
{
    SvChallenge *record = SV_ChallengeOf(from, challenge);
    if (!record)
    {
        SV_Reply(from, "error\nEXE_BAD_CHALLENGE");
        return false;
    }
    const int index = (int)(record - svs.challenges);
    if (!record->ping)
        record->ping = SV_GetServerTime() - record->pingTime;
    Com_Printf(CON_CHANNEL_SERVER, "Client %i connecting with %i challenge ping from %s\n", index, record->ping,
               NET_AdrToString(from));
    record->connected = 1;
    if (Sys_IsLANAddress(from))
        return true;
    const int minPing = Dvar_FindVar("sv_minPing") ? Dvar_GetInt("sv_minPing") : 0;
    const int maxPing = Dvar_FindVar("sv_maxPing") ? Dvar_GetInt("sv_maxPing") : 0;
    if (minPing && record->ping < minPing)
    {
        Com_DevPrintf(CON_CHANNEL_SERVER, "Client %i rejected on a too low ping\n", index);
        SV_Reply(from, "error\nEXE_ERR_HIGH_PING_ONLY");
        return false;
    }
    if (maxPing && record->ping > maxPing)
    {
        Com_DevPrintf(CON_CHANNEL_SERVER, "Client %i rejected on a too high ping: %i\n", index, record->ping);
        SV_Reply(from, "error\nEXE_ERR_LOW_PING_ONLY");
        return false;
    }
    return true;
}

// The slot a connect takes, or null after a refusal.
ServerClient *SV_ChooseSlot(NetAdr from, int qport, const char *userinfo)
{
    const bool joinInProgress = SV_DvarIsSet("party_joinInProgressAllowed");
    if (joinInProgress)
    {
        // A reconnect is the same peer: host, port and qport.
        ServerClient *cl = SV_FindClientByAddress(from, qport);
        if (cl)
        {
            Com_Printf(CON_CHANNEL_SERVER, "%s:reconnect\n", NET_AdrToString(from));
            if (cl->state == SV_CS_ZOMBIE)
                return cl;
            // The same connect again (its challenge too) while the slot waits
            // for the statistics: the answer was lost on the way, so it goes
            // again instead of a refusal that would end a join under way.
            if (cl->state == SV_CS_CONNECTED && cl->challenge == atoi(Info_ValueForKey(userinfo, "challenge")))
            {
                SV_Reply(from, va("connectResponse %s", SV_DvarText("fs_game")));
                return nullptr;
            }
            SV_Reply(from, "error\nEXE_ERR_QPORT");
            return nullptr;
        }
    }
    if (!SV_DvarIsSet("onlinegame") && !SV_DvarIsSet("systemlink") && from.type == NA_LOOPBACK)
    {
        ServerClient *cl = &svs.clients[0];
        if (cl->state != SV_CS_FREE)
        {
            SV_Reply(from, "error\nEXE_ERR_HOSTALREADYCONNECTED");
            return nullptr;
        }
        cl->reliable.sequence = cl->reliable.acknowledge = 0;
        return cl;
    }
    const int member = Party_FindMemberByAddr(Party_GetData(PARTY_INSTANCE_PARTY), from);
    if (member >= 0 && member < SV_GetMaxClients())
    {
        ServerClient *cl = &svs.clients[member];
        if (cl->state >= SV_CS_CONNECTED)
            SV_FreeClient(cl);
        return cl;
    }
    if (!joinInProgress)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Client connect ignored because join in progress isn't allowed in COOP\n");
        SV_Reply(from, "error\nEXE_ERR_CANNOTJOININPROGRESS");
        return nullptr;
    }
    for (int i = SV_FirstOpenSlot(userinfo); i < SV_GetMaxClients(); ++i)
    {
        ServerClient *cl = &svs.clients[i];
        if (cl->state == SV_CS_FREE)
        {
            cl->reliable.sequence = cl->reliable.acknowledge = 0;
            return cl;
        }
    }
    SV_Reply(from, "error\nEXE_SERVERISFULL");
    Com_DevPrintf(CON_CHANNEL_SERVER, "Rejected a connection.\n");
    return nullptr;
}
}   // namespace

uint32_t SV_RandomChallenge()
{
    uint32_t value = 0;
    if (!RtlGenRandom(&value, sizeof(value)))
        Com_Error(ERR_FATAL, ERR_LITERAL_MARKER "SV_RandomChallenge: the system's random source failed");
    return value;
}

void SV_GetChallenge(NetAdr from)
{
    SvChallenge *oldest = &svs.challenges[0];
    SvChallenge *record = nullptr;
    for (SvChallenge &candidate : svs.challenges)
    {
        if (!candidate.connected && NET_CompareAdr(from, candidate.address))
        {
            record = &candidate;
            break;
        }
        if (candidate.time < oldest->time)
            oldest = &candidate;
    }
    const int now = SV_GetServerTime();
    if (!record)
    {
        record = oldest;
        record->address = from;
        record->challenge = (int)SV_RandomChallenge();
        record->time = record->firstTime = now;
        record->ping = 0;
        record->connected = 0;
    }
    record->pingTime = now;
    SV_Reply(from, va("challengeResponse %i", record->challenge));
}

void SV_DirectConnect(NetAdr from)
{
    Com_DevPrintf(CON_CHANNEL_SERVER, "SV_DirectConnect()\n");
    char userinfo[SV_USERINFO_SIZE];
    I_strncpyz(userinfo, Cmd_ServerArgc() > 1 ? Cmd_ServerArgv(1) : "", sizeof(userinfo));

    const int version = atoi(Info_ValueForKey(userinfo, "protocol"));
    if (version != SV_PROTOCOL_VERSION)
    {
        SV_Reply(from, "error\nEXE_SERVER_IS_DIFFERENT_VER\x15VRN_Ash\n");
        Com_DevPrintf(CON_CHANNEL_SERVER, "    rejected connect from protocol version %i (should be %i)\n", version,
                      SV_PROTOCOL_VERSION);
        return;
    }
    const int challenge = atoi(Info_ValueForKey(userinfo, "challenge"));
    const int qport = atoi(Info_ValueForKey(userinfo, "qport")) & 0xFFFF;

    const ServerClient *previous = SV_PreviousSlotOf(from, qport);
    const int reconnectLimit = Dvar_FindVar("sv_reconnectlimit") ? Dvar_GetInt("sv_reconnectlimit") : 0;
    if (previous && SV_GetServerTime() - previous->lastConnectTime < reconnectLimit * 1000)
    {
        Com_DevPrintf(CON_CHANNEL_SERVER, "%s:reconnect rejected : too soon\n", NET_AdrToString(from));
        return;
    }
    if (!NET_IsLocalAddress(from) && !SV_CheckChallenge(from, challenge))
        return;

    ServerClient *cl = SV_ChooseSlot(from, qport, userinfo);
    if (!cl)
        return;
    const int clientNum = SV_ClientNum(cl);
    SV_TakeSlot(cl, from, qport, userinfo);
    cl->gentity = clientNum < SV_GetGameEntityCount() ? SV_GentityNum(clientNum) : nullptr;

    // The online layer names the player of a peer outside the local network.
    if (!SV_DvarIsSet("systemlink") && !NET_IsLocalAddress(from) && !Sys_IsLANAddress(from))
    {
        const uint32_t low = (uint32_t)cl->onlineId;
        cl->guid = (int)(low & 0x80000000u ? 0u - low : low);
    }
    if (!cl->guid)
        Com_Printf(CON_CHANNEL_SERVER, "Connecting player #%i has a zero GUID\n", clientNum);
    if (const char *banned = SV_BanRefusal(cl->guid))
    {
        SV_Reply(from, va("error\n%s", banned));
        return;
    }
    cl->scriptObject = sv_gameRunning ? (uint16_t)Scr_AllocObject(SCRIPTINSTANCE_SERVER) : 0;
    cl->challenge = challenge;

    const char *denied = SV_ClientGame()->connect(clientNum, cl->scriptObject);
    if (denied)
    {
        char refusal[SV_REFUSAL_SIZE];
        Com_sprintf(refusal, sizeof(refusal), "error\n%s", denied);
        SV_Reply(from, refusal);
        Com_DevPrintf(CON_CHANNEL_SERVER, "Game rejected a connection: %s.\n", denied);
        if (cl->scriptObject && sv_gameRunning)
            Scr_ReleaseObjectRef(SCRIPTINSTANCE_SERVER, cl->scriptObject);
        cl->scriptObject = 0;
        cl->state = SV_CS_FREE;
        return;
    }

    Com_Printf(CON_CHANNEL_SERVER, "Going from CS_FREE to CS_CONNECTED for %s (num %i guid %i)\n",
               NET_AdrToString(from), clientNum, cl->guid);
    cl->state = SV_CS_CONNECTED;
    cl->nextSnapshotTime = cl->lastPacketTime = cl->lastConnectTime = SV_GetServerTime();
    SV_UserinfoChanged(cl);
    SV_Reply(from, va("connectResponse %s", SV_DvarText("fs_game")));
    cl->gamestateMessageNum = -1;
}

void SV_UserinfoChanged(ServerClient *cl)
{
    SV_CleanName(Info_ValueForKey(cl->userinfo, "name"), cl->name, (int)sizeof(cl->name));
    SV_CleanName(Info_ValueForKey(cl->userinfo, "clanAbbrev"), cl->clanAbbrev, (int)sizeof(cl->clanAbbrev));
    cl->rate = SV_RateOf(cl);
    cl->snapshotMsec = SV_SnapshotMsecOf(cl);
    if (Dvar_FindVar("cl_voice"))
        cl->acceptsVoice = Dvar_GetInt("cl_voice") > 0 && cl->rate >= SV_DEFAULT_RATE;
}

void SV_SetUserinfo(int clientNum)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    if (!cl)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_SetUserinfo: bad index %i\n", clientNum);
    cl->userinfo[0] = 0;
    SV_CleanName(Info_ValueForKey(cl->userinfo, "name"), cl->name, (int)sizeof(cl->name));
}

ServerClient *SV_FindClientByAddress(NetAdr from, int qport)
{
    const int clientNum = SV_FindClientNumByAddress(from, qport);
    return clientNum >= 0 ? &svs.clients[clientNum] : nullptr;
}

int SV_FindClientNumByAddress(NetAdr from, int qport)
{
    // Host, port and qport together: a peer on another port is another peer,
    // whatever qport it claims.
    for (int i = 0; i < SV_GetMaxClients(); ++i)
    {
        const ServerClient *cl = &svs.clients[i];
        if (cl->state != SV_CS_FREE && SV_SamePeer(from, cl->netchan.remoteAddress) &&
            cl->netchan.qport == (qport & 0xFFFF))
            return i;
    }
    return -1;
}
