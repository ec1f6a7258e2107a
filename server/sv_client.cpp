// The server's client slots: user info, commands, states, drops and voice.
// Every entry point checks its client number against the slots first: a
// number from a packet, a script or a test never indexes past them.
#include "server/sv_local.h"

#include <string.h>

#include "server/sv_client_local.h"
#include "server/sv_local_client.h"

namespace
{
// The slots live in the server-static record.
ServerClient *const sv_clients = svs.clients;
// Kept outside the slot records, because SV_ClearSlot wipes a whole record and the reason has to
// outlast it.
char sv_dropReasons[SV_MAX_CLIENTS][SV_DROP_REASON_SIZE];
// One buffer serves every refusal, so a returned text holds only until the next refused
// connection.
char sv_connectRefusal[SV_DROP_REASON_SIZE];
// Numbering starts at 1 because SV_GetClientLogId answers 0 for a slot without a client.
int sv_nextLogId = 1;

// The entries are matched by position to the members of SvClientGameCalls; a new member needs its
// place here and in sv_noClientGame.
const SvClientGameCalls sv_clientGameModule = {
    ClientConnect,          ClientBegin,         ClientUserinfoChanged,     ClientDisconnect, ClientThink,
    G_SetClientCommandTime, SV_SpawnLocalPlayer, SV_FindGroundedSpawnPoint,
};

// While a test replaces the game module, nothing of the game runs for the
// slots either: the game has no level to put a player in.
const char *SV_AdmitWithoutGame(int, unsigned)
{
    // Null means no refusal, so the connection is admitted.
    return nullptr;
}
void SV_NoClientCall(int) {}
void SV_NoCommandTime(int, int) {}
void SV_NoSpawn(GameEntity *, const float *, const float *) {}
bool SV_NoSpawnPoint(Vec3 *, Vec3 *)
{
    return false;
}
const SvClientGameCalls sv_noClientGame = {
    SV_AdmitWithoutGame, SV_NoClientCall,  SV_NoClientCall, SV_NoClientCall,
    SV_NoClientCall,     SV_NoCommandTime, SV_NoSpawn,      SV_NoSpawnPoint,
};
const SvClientGameCalls *sv_clientGameCalls;

// The slot of a number below SV_MAX_CLIENTS, whatever "sv_maxclients" says.
ServerClient *SV_AnySlot(int clientNum)
{
    // The unsigned compare catches negative numbers too: -1 turns into 4294967295, far above the
    // limit.
    return (unsigned)clientNum < (unsigned)SV_MAX_CLIENTS ? &sv_clients[clientNum] : nullptr;
}

// A slot with a client in it.
ServerClient *SV_UsedSlot(int clientNum)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    // A zombie still counts as used, since its state is not SV_CS_FREE.
    return cl && cl->state != SV_CS_FREE ? cl : nullptr;
}

void SV_ClearSlot(ServerClient *cl)
{
    // The download is closed first, since the memset would wipe the file handle and block pointers
    // needed to release them. The zeroed state is SV_CS_FREE.
    SV_CloseDownload(cl);
    memset(cl, 0, sizeof(*cl));
}

void SV_NextLogId(ServerClient *cl)
{
    cl->logId = sv_nextLogId++;
    if (sv_nextLogId <= 0)
        sv_nextLogId = 1;
}
}   // namespace

// Only the pointer is kept, so the table must live as long as it is set. Null goes back to the
// default choice in SV_ClientGame.
void SV_SetClientGameCalls(const SvClientGameCalls *calls)
{
    sv_clientGameCalls = calls;
}

const SvClientGameCalls *SV_ClientGame()
{
    // A table set explicitly wins even while the game module is replaced.
    if (sv_clientGameCalls)
        return sv_clientGameCalls;
    return SV_IsGameModuleReplaced() ? &sv_noClientGame : &sv_clientGameModule;
}

int SV_GetMaxClients()
{
    // The server's start keeps the dvar's record, read directly while it
    // still holds that dvar (a dvar table shut down since holds no name
    // there, or another one).
    const Dvar *kept = svDvars.maxclients;
    int count;
    if (kept && kept->type == DVAR_TYPE_INT && kept->name && !strcmp(kept->name, "sv_maxclients"))
        count = kept->current.integer;
    // The game registers the dvar at its start; until then every slot counts.
    else if (!Dvar_FindVar("sv_maxclients"))
        return SV_MAX_CLIENTS;
    else
        count = Dvar_GetInt("sv_maxclients");
    // The result always lies within the slot array: a dvar of 0 gives 1, one of 64 gives
    // SV_MAX_CLIENTS.
    if (count < 1)
        return 1;
    return count > SV_MAX_CLIENTS ? SV_MAX_CLIENTS : count;
}

// Stricter than SV_AnySlot: with "sv_maxclients" at 2, number 3 is null here although its record
// exists.
ServerClient *SV_ClientSlot(int clientNum)
{
    if (clientNum < 0 || clientNum >= SV_GetMaxClients())
        return nullptr;
    return SV_AnySlot(clientNum);
}

void SV_GetUserinfo(int clientNum, char *buffer, int size)
{
    const ServerClient *cl = SV_ClientSlot(clientNum);
    // The copy below relies on this error not returning, as cl is null here.
    if (!cl)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "SV_GetUserinfo: bad index %i\n", clientNum);
    if (buffer && size > 0)
        I_strncpyz(buffer, cl->userinfo, size);
}

int SV_GetClientState(int clientNum)
{
    const ServerClient *cl = SV_ClientSlot(clientNum);
    return cl ? cl->state : SV_CS_FREE;
}

int SV_GetClientConnectionState(int clientNum)
{
    const ServerClient *cl = SV_ClientSlot(clientNum);
    return cl ? cl->reportedConnectionState : 0;
}

void SV_SetClientConnectionState(int clientNum, int state)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    if (cl)
        cl->reportedConnectionState = state;
}

bool SV_IsClientLocal(int clientNum)
{
    const ServerClient *cl = SV_UsedSlot(clientNum);
    return cl && SV_IsLoopbackClient(cl);
}

bool SV_GetClientAddress(int clientNum, uint8_t out[4])
{
    const ServerClient *cl = SV_UsedSlot(clientNum);
    // On false, out is left untouched.
    if (!cl || cl->netchan.remoteAddress.type != NA_IP)
        return false;
    memcpy(out, cl->netchan.remoteAddress.ip, sizeof(cl->netchan.remoteAddress.ip));
    return true;
}

int SV_GetClientOutgoingSequence(int clientNum)
{
    // Looked up by SV_AnySlot, so the value can be read from a free slot or one above
    // "sv_maxclients" as well.
    const ServerClient *cl = SV_AnySlot(clientNum);
    return cl ? cl->netchan.outgoingSequence : 0;
}

int SV_GetClientLastAcknowledged(int clientNum)
{
    const ServerClient *cl = SV_AnySlot(clientNum);
    return cl ? cl->messageAcknowledge : 0;
}

void SV_SetClientSequences(int clientNum, int outgoing, int acknowledged)
{
    ServerClient *cl = SV_AnySlot(clientNum);
    if (!cl)
        return;
    cl->netchan.outgoingSequence = outgoing;
    cl->messageAcknowledge = acknowledged;
}

int SV_GetClientPing(int clientNum)
{
    const ServerClient *cl = SV_UsedSlot(clientNum);
    return cl ? cl->ping : 0;
}

// The output is always filled: a number outside the slots gives an all-zero command.
void SV_GetUsercmd(int clientNum, UserCmd *out)
{
    const ServerClient *cl = SV_ClientSlot(clientNum);
    if (cl)
        *out = cl->lastUsercmd;
    else
        memset(out, 0, sizeof(*out));
}

void SV_SetUsercmd(int clientNum, const UserCmd *cmd)
{
    ServerClient *cl = SV_UsedSlot(clientNum);
    if (cl && cmd)
        cl->lastUsercmd = *cmd;
}

void SV_SetUserinfo(int clientNum, const char *userinfo)
{
    ServerClient *cl = SV_UsedSlot(clientNum);
    if (!cl)
        return;
    I_strncpyz(cl->userinfo, userinfo ? userinfo : "", sizeof(cl->userinfo));
    // The slot's own fields are re-read from the new text before the game is told, so its callback
    // finds them up to date.
    SV_UserinfoChanged(cl);
    SV_ClientGame()->userinfoChanged(clientNum);
}

void SV_ExecuteClientCommand(int clientNum, const char *text)
{
    const ServerClient *cl = SV_UsedSlot(clientNum);
    // A zombie ranks below SV_CS_CONNECTED and is ignored. The replaced-module test is needed
    // because ClientCommand is called directly and not through the SV_ClientGame table.
    if (!cl || cl->state < SV_CS_CONNECTED || !text || SV_IsGameModuleReplaced())
        return;
    // ClientCommand gets only the number; the words reach it through the tokenizer, so the
    // tokenized string must stay open until it returns.
    Cmd_TokenizeServerString(text);
    ClientCommand(clientNum);
    Cmd_EndTokenizedServerString();
}

void SV_RecordDropReason(const ServerClient *cl, const char *reason)
{
    const int clientNum = SV_ClientNum(cl);
    // Longer reasons are cut to 63 characters and the terminator.
    if (clientNum >= 0)
        I_strncpyz(sv_dropReasons[clientNum], reason ? reason : "", sizeof(sv_dropReasons[clientNum]));
}

int SV_ClientNum(const ServerClient *cl)
{
    const ptrdiff_t index = cl - svs.clients;
    return cl && index >= 0 && index < SV_MAX_CLIENTS ? (int)index : -1;
}

const char *SV_GetDropReason(int clientNum)
{
    return SV_AnySlot(clientNum) ? sv_dropReasons[clientNum] : "";
}

int SV_GetClientLogId(int clientNum)
{
    const ServerClient *cl = SV_UsedSlot(clientNum);
    return cl ? cl->logId : 0;
}

bool SV_ClientHearsVoiceFrom(int listener, int speaker)
{
    const ServerClient *cl = SV_UsedSlot(listener);
    // The speaker needs only a valid number, since it indexes mutedSpeakers; the listener's slot
    // must hold a client.
    if (!cl || !SV_ClientSlot(speaker))
        return false;
    return cl->acceptsVoice && !cl->mutedSpeakers[speaker];
}

void SV_SetClientVoiceFlags(int listener, int speaker, bool muted, bool acceptsVoice)
{
    ServerClient *cl = SV_UsedSlot(listener);
    if (!cl)
        return;
    // This applies even when the speaker is outside the slots, so a speaker of -1 changes the
    // listener's voice wish alone.
    cl->acceptsVoice = acceptsVoice;
    if (SV_ClientSlot(speaker))
        cl->mutedSpeakers[speaker] = muted;
}

void SV_QueueVoicePacket(int listener, const VoicePacket *packet, int speakerEntnum)
{
    ServerClient *cl = SV_UsedSlot(listener);
    // A full queue turns the new packet away and keeps the older ones. The size limits also guard
    // the memcpy below.
    if (!cl || !packet || packet->dataSize < 1 || packet->dataSize > SV_VOICE_DATA_SIZE ||
        cl->voicePacketCount >= SV_VOICE_QUEUE_SIZE)
        return;
    VoicePacket &queued = cl->voicePackets[cl->voicePacketCount++];
    // The talker comes from the argument; the packet's own talker field is ignored.
    queued.talker = (uint8_t)speakerEntnum;
    queued.dataSize = packet->dataSize;
    memcpy(queued.data, packet->data, (size_t)packet->dataSize);
}

const char *SV_ConnectRemoteClient(int clientNum, const uint8_t address[4], const char *userinfo)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    if (!cl)
    {
        Com_sprintf(sv_connectRefusal, sizeof(sv_connectRefusal), ERR_LITERAL_MARKER "bad client slot %i", clientNum);
        return sv_connectRefusal;
    }
    // A zombie slot is refused too; it has to become free first.
    if (cl->state != SV_CS_FREE)
    {
        Com_sprintf(sv_connectRefusal, sizeof(sv_connectRefusal), ERR_LITERAL_MARKER "client slot %i is in use",
                    clientNum);
        return sv_connectRefusal;
    }
    // The slot is filled before the game is asked, so the connect call can already read the user
    // info by client number.
    SV_OccupySlot(cl, false, address, userinfo);
    const char *refusal = SV_ClientGame()->connect(clientNum, 0);
    if (refusal)
    {
        // The text is copied out before the slot is emptied, and the refused slot is free again.
        I_strncpyz(sv_connectRefusal, refusal, sizeof(sv_connectRefusal));
        SV_ClearSlot(cl);
        return sv_connectRefusal;
    }
    // The game's begin call runs while the slot is still SV_CS_CONNECTED and its gentity is null;
    // both change only afterwards.
    SV_ClientGame()->begin(clientNum);
    cl->state = SV_CS_ACTIVE;
    // The entity exists only when the count exceeds the number: client 2 needs at least 3
    // entities.
    cl->gentity = SV_GetGameEntityCount() > clientNum ? SV_GentityNum(clientNum) : nullptr;
    cl->lastPacketTime = SV_GetServerTime();
    return nullptr;
}

void SV_OccupySlot(ServerClient *cl, bool local, const uint8_t address[4], const char *userinfo)
{
    NetAdr from = {};
    from.routerSlot = NET_ROUTER_SLOT_SOCKET;
    if (local)
    {
        from.type = NA_LOOPBACK;
        // The slot number serves as the port, which tells loopback addresses of different slots
        // apart.
        from.port = (uint16_t)SV_ClientNum(cl);
    }
    else
    {
        from.type = NA_IP;
        if (address)
            memcpy(from.ip, address, sizeof(from.ip));
        // The port is kept in network byte order, hence the swap.
        from.port = (uint16_t)BigShort(NET_DEFAULT_PORT);
    }
    SV_TakeSlot(cl, from, Netchan_GetQport(), userinfo);
    // This must follow SV_TakeSlot, whose clearing resets the state to free.
    cl->state = SV_CS_CONNECTED;
    cl->lastConnectTime = cl->lastPacketTime = cl->nextSnapshotTime = SV_GetServerTime();
    SV_UserinfoChanged(cl);
}

void SV_TakeSlot(ServerClient *cl, NetAdr from, int qport, const char *userinfo)
{
    // Clearing comes first, so userinfo must not point into this slot: its text would be gone
    // before the copy below.
    SV_ClearSlot(cl);
    // The channel is given buffers inside the slot record itself, so they last exactly as long as
    // the slot.
    Netchan_Setup(NS_SERVER, &cl->netchan, from, qport, cl->netchanOutgoingBuffer,
                  (int)sizeof(cl->netchanOutgoingBuffer), cl->netchanFragmentBuffer,
                  (int)sizeof(cl->netchanFragmentBuffer));
    I_strncpyz(cl->userinfo, userinfo ? userinfo : "", sizeof(cl->userinfo));
    cl->acceptsVoice = 1;
    // Zero could be a real message number, so the "none yet" marks are set to -1 after the memset.
    cl->deltaMessage = -1;
    cl->gamestateMessageNum = -1;
    SV_NextLogId(cl);
}

// The slot is emptied directly: no disconnect call to the game and no drop reason recorded here.
void SV_FreeClientSlot(int clientNum)
{
    ServerClient *cl = SV_ClientSlot(clientNum);
    if (cl)
        SV_ClearSlot(cl);
}

void SV_ClearClientSlots()
{
    // The whole array is walked, not just SV_GetMaxClients() slots, so those above a lowered
    // "sv_maxclients" are emptied too. The log id counter runs on.
    for (ServerClient &cl : svs.clients)
        SV_ClearSlot(&cl);
    memset(sv_dropReasons, 0, sizeof(sv_dropReasons));
}
