// The game state: the one message that tells a connecting client the level
// (config strings, baselines, the level's moved objects), after which it
// loads; and its entry into the world.
#include "server/sv_local.h"
#include "server/sv_snapshot_local.h"

#include <string.h>

#include "collision/collision.h"
#include "net/net.h"
#include "physics/physics.h"
#include "server/sv_client_local.h"
#include "server/sv_pure_local.h"

namespace
{
// The message is built in one fixed buffer and read back in the order it was written, so the
// operation numbers, the index width and the order of the blocks must change together with the
// reader.
enum
{
    SV_GAMESTATE_BUFFER_SIZE = 131072,
    // Twelve bits hold indexes 0 to 4095; a larger config string table would need a wider field on
    // both ends.
    SV_CONFIGSTRING_INDEX_BITS = 12,
    SV_ENTITY_COUNT = 1024,
    // Server message operations.
    SVC_GAMESTATE = 1,
    SVC_CONFIGSTRINGS = 2,
    SVC_BASELINE = 3,
    SVC_SPAWNER_PRECACHE = 4,
    SVC_DYNENTS = 5,
    SVC_DESTRUCTIBLES = 6,
    SVC_CONSTRAINTS = 7,
};

// Shared by all clients: SV_SendClientGameState starts it afresh on each call, so only one game
// state can be under construction at a time.
uint8_t sv_gamestateBuffer[SV_GAMESTATE_BUFFER_SIZE];

// Whether the config string goes into the game state, and whether its index
// must be written out (an emptied preset always is).
bool SV_ConfigstringInGamestate(int index, const char *text, bool *explicitIndex)
{
    *explicitIndex = false;
    // An index without a preset is sent only when it has text. With a preset, text that equals it
    // is left out, and an emptied string still goes, as it differs from the preset.
    const char *preset = NET_ConfigstringPreset(index);
    if (!preset)
        return text[0] != 0;
    // From NET_CONFIGSTRING_CASE_FOLDED_FIRST on, a difference in case alone does not count as a
    // change.
    const bool same = index < NET_CONFIGSTRING_CASE_FOLDED_FIRST ? !strcmp(text, preset) : !I_stricmp(text, preset);
    if (same)
        return false;
    *explicitIndex = !text[0];
    return true;
}

void SV_WriteGamestateConfigstrings(Msg *msg)
{
    // The count precedes the entries, so the table is walked twice. Both passes must use the same
    // test, or the count would not match what follows.
    int count = 0;
    bool explicitIndex;
    for (int i = 0; i < SV_MAX_CONFIGSTRINGS; ++i)
        count += SV_ConfigstringInGamestate(i, SV_ConfigstringText(i), &explicitIndex);
    MSG_WriteByte(msg, SVC_CONFIGSTRINGS);
    MSG_WriteShort(msg, count);
    // Starting at -1 lets index 0 count as the next in line. With strings 0, 1 and 5 to send, 0
    // and 1 cost a single 1 bit each, while 5 costs a 0 bit and its twelve-bit index.
    int previous = -1;
    for (int i = 0; i < SV_MAX_CONFIGSTRINGS; ++i)
    {
        const char *text = SV_ConfigstringText(i);
        if (!SV_ConfigstringInGamestate(i, text, &explicitIndex))
            continue;
        if (!explicitIndex && i == previous + 1)
            MSG_WriteBit1(msg);
        else
        {
            MSG_WriteBit0(msg);
            MSG_WriteBits(msg, i, SV_CONFIGSTRING_INDEX_BITS);
        }
        MSG_WriteBigString(msg, text);
        previous = i;
    }
}

void SV_WriteGamestateBaselines(Msg *msg)
{
    // Each baseline is a delta from an all-zero state, so it depends on nothing sent before it.
    const EntityState nullState = {};
    for (int i = 0; i < SV_ENTITY_COUNT; ++i)
    {
        const SvEntity *svEnt = SV_SvEntityForNum(i);
        if (!svEnt || !svEnt->baselinePresent)
            continue;
        MSG_WriteByte(msg, SVC_BASELINE);
        MSG_WriteDeltaEntity(msg, 0, &nullState, &svEnt->baseline, MSG_DELTA_FORCE);
    }
    // Spawner baselines are numbered from 1 up to and including the count; numbers without a
    // baseline are skipped.
    for (int n = 1; n <= SV_GetSpawnerBaselineCount(); ++n)
    {
        const EntityState *baseline = SV_GetSpawnerBaseline(n);
        if (!baseline)
            continue;
        MSG_WriteByte(msg, SVC_SPAWNER_PRECACHE);
        MSG_WriteDeltaEntity(msg, 0, &nullState, baseline, MSG_DELTA_FORCE);
    }
}

// Sends what is still queued of an earlier fragmented message: one pass, so
// a peer that never acknowledges cannot hold the server here. What it left
// unacknowledged is given up: the game state supersedes it.
void SV_FlushQueuedMessage(ServerClient *cl)
{
    NetChan &chan = cl->netchan;
    const int pass = chan.resendPass;
    while (chan.unsentFragments && chan.resendPass == pass && cl->state != SV_CS_FREE)
    {
        Netchan_TransmitNextFragment(&chan);
        if (!chan.unsentFragments)
            SV_ClearNextSnapshotFrame(&cl->netchan, cl);
    }
    if (chan.unsentFragments && cl->state != SV_CS_FREE)
    {
        // Giving up still uses a sequence number, as if the message had gone out whole, so the
        // next message does not share its number with the abandoned one.
        chan.unsentFragments = 0;
        chan.fragmentAcksWanted = 0;
        ++chan.outgoingSequence;
        SV_ClearNextSnapshotFrame(&cl->netchan, cl);
    }
}
}   // namespace

void SV_SendClientGameState(ServerClient *cl)
{
    // The flush loop allows for the slot becoming free while it sends, hence the second look at
    // the state before anything else touches the client.
    if (cl->state != SV_CS_FREE)
        SV_FlushQueuedMessage(cl);
    if (cl->state == SV_CS_FREE)
        return;
    if (cl->statPacketsReceived != SV_STATS_COMPLETE)
    {
        SV_DropClient(cl, "EXE_NEEDSTATS");
        return;
    }
    Com_DevPrintf(CON_CHANNEL_SERVER, "SV_SendClientGameState() for %s\n", cl->name);
    Com_DevPrintf(CON_CHANNEL_SERVER, "Going from CS_CONNECTED to CS_CLIENTLOADING for %s\n", cl->name);
    cl->state = SV_CS_LOADING;
    SV_BeginPureCheck(cl);   // the pure state goes back to unchecked, with a fresh nonce
    // Taken after the flush, which may advance the outgoing sequence, and before the send, so that
    // it is the number current when this message is built.
    cl->gamestateMessageNum = cl->netchan.outgoingSequence;

    Msg msg;
    MSG_Init(&msg, sv_gamestateBuffer, (int)sizeof(sv_gamestateBuffer));
    msg.lastEntityRef = -1;
    MSG_WriteLong(&msg, cl->lastClientCommand);
    SV_ResendUnackedCommands(&msg, cl);
    MSG_WriteByte(&msg, SVC_GAMESTATE);
    MSG_WriteLong(&msg, cl->reliable.sequence);
    SV_WriteGamestateConfigstrings(&msg);
    SV_WriteGamestateBaselines(&msg);
    // This first end mark closes the config strings and baselines. The client number and checksum
    // feed follow bare, without an operation byte; then come the three object blocks and a second
    // end mark.
    MSG_WriteByte(&msg, SVC_EOF);
    MSG_WriteLong(&msg, SV_ClientNum(cl));
    MSG_WriteLong(&msg, sv.checksumFeed);
    MSG_WriteByte(&msg, SVC_DYNENTS);
    DynEnt_WriteGameState(&msg);
    MSG_WriteByte(&msg, SVC_DESTRUCTIBLES);
    Destructible_WriteGameState(&msg);
    MSG_WriteByte(&msg, SVC_CONSTRAINTS);
    CM_WriteMapConstraintEntities(&msg);
    MSG_WriteByte(&msg, SVC_EOF);
    // One test after the last write covers the whole message; a game state that did not fit is
    // never sent cut short, and the client is dropped instead.
    if (msg.overflowed)
    {
        SV_DropClient(cl, "EXE_SERVERMESSAGEOVERFLOW");
        return;
    }
    Com_DevPrintf(CON_CHANNEL_SERVER, "Sending %i bytes in gamestate to client: %i\n", msg.curSize, SV_ClientNum(cl));
    SV_SendMessageToClient(&msg, cl, SV_MessageWantsFragmentAcks(&msg));
}

void SV_ClientEnterWorld(ServerClient *cl, const UserCmd *cmd)
{
    const int clientNum = SV_ClientNum(cl);
    Com_DevPrintf(CON_CHANNEL_SERVER, "Going from CS_CLIENTLOADING to CS_ACTIVE for %s\n", cl->name);
    cl->state = SV_CS_ACTIVE;
    // A slot number beyond the game's entities leaves the client's entity pointer as it was.
    if (clientNum < SV_GetGameEntityCount())
    {
        GameEntity *ent = SV_GentityNum(clientNum);
        ent->s.number = clientNum;
        cl->gentity = ent;
    }
    cl->deltaMessage = -1;
    // A snapshot time of now makes the first snapshot due at once.
    cl->nextSnapshotTime = SV_GetServerTime();
    cl->lastUsercmd = *cmd;
    // Comes last, so the game finds the client active, linked to its entity and holding its first
    // command.
    SV_ClientGame()->begin(clientNum);
}
