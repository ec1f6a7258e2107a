// The server's client slots as the game sees them: user info, the latest
// user command, the connection state, dropping, per-client server commands,
// voice and the skeleton memory of server display objects. Peers join through
// the protocol (the server's connectionless packets); slot 0 is the
// in-process player on the loopback queues.
#pragma once

#include <stdint.h>

#include "gameshared/gameshared.h"

enum
{
    SV_MAX_CLIENTS = 4,
    SV_USERINFO_SIZE = 1536,
    SV_VOICE_DATA_SIZE = 256,
    // ServerClient states.
    SV_CS_FREE = 0,
    SV_CS_CONNECTING = 1,
    SV_CS_ZOMBIE = 1,   // a dropped client waits "sv_zombietime" seconds before its slot is free
    SV_CS_CONNECTED = 2,
    SV_CS_LOADING = 3,
    SV_CS_ACTIVE = 4,
};

// One voice packet: who spoke (a client slot or an entity number), the
// data and its size (1 .. 256 when queued).
struct VoicePacket
{
    uint8_t talker;
    uint8_t data[SV_VOICE_DATA_SIZE];
    int dataSize;
};
static_assert(sizeof(VoicePacket) == 264, "VoicePacket layout");

// "sv_maxclients": how many client slots the server has (1 .. 4).
int SV_GetMaxClients();
// The client's user info; "SV_GetUserinfo: bad index %i\n" (drop error) for
// a number outside the slots.
void SV_GetUserinfo(int clientNum, char *buffer, int size);
// The slot's state (SV_CS_*); 0 outside the slots.
int SV_GetClientState(int clientNum);
// The connection state the client last reported (0 disconnected .. 10
// active, 11 map restart); 0 outside the slots. The setter is the client
// packets' side.
int SV_GetClientConnectionState(int clientNum);
void SV_SetClientConnectionState(int clientNum, int state);
// The loopback client or a test client.
bool SV_IsClientLocal(int clientNum);
// The peer's IPv4 address; false for a local client or a free slot.
bool SV_GetClientAddress(int clientNum, uint8_t out[4]);
int SV_GetClientPing(int clientNum);
// The latest user command the client sent.
void SV_GetUsercmd(int clientNum, UserCmd *out);
// The number of the last message the server sent to the client (its
// channel's outgoing sequence) and of the last one the client acknowledged;
// 0 outside the slots. The setter is for tests.
int SV_GetClientOutgoingSequence(int clientNum);
int SV_GetClientLastAcknowledged(int clientNum);
void SV_SetClientSequences(int clientNum, int outgoing, int acknowledged);
// Drops the client with a reason (a localization key or a text): the slot
// turns zombie and every client hears of it.
void SV_DropClient(int clientNum, const char *reasonKey);
// The per-slot value game-log lines start with; 0 outside the slots.
int SV_GetClientLogId(int clientNum);
// Whether the listener takes voice at all and has not muted the speaker.
bool SV_ClientHearsVoiceFrom(int listener, int speaker);
void SV_QueueVoicePacket(int listener, const VoicePacket *packet, int speakerEntnum);

// The loopback seam: after each map spawn slot 0 connects and begins; every
// server frame takes the next command of the command file that
// "sv_localCommandFile" names (the movement runner's format) and runs it.
void SV_ConnectLocalClient();
void SV_RunLocalClientCommands();
// The test door, beside the protocol: a slot as a remote peer with an
// address and user info, admitted by ClientConnect and in the world at once
// (a refusal is returned), or freed again.
const char *SV_ConnectRemoteClient(int clientNum, const uint8_t address[4], const char *userinfo);
void SV_FreeClientSlot(int clientNum);
// Tests and the fuzz program: the slot's next user command and user info.
void SV_SetUsercmd(int clientNum, const UserCmd *cmd);
void SV_SetUserinfo(int clientNum, const char *userinfo);
// A text command the client sent that the server does not handle itself:
// split into words and handed to the game. Ignored for a slot without a
// connected client.
void SV_ExecuteClientCommand(int clientNum, const char *text);

// Skeleton memory of server display objects: a frame counter (never 0) that
// the game frame advances, and per-frame memory emptied at each advance.
void SV_AdvanceSkeletonFrame();
uint32_t SV_GetSkeletonFrame();
// The bytes of this frame's skeleton memory handed out (SV_AllocSkelMemory).
int SV_GetSkeletonMemoryUsed();
// Readies the object's skeleton for the bones of the mask: an object posed in
// an older frame (or never) is cleared and given fresh memory of this frame.
// True when there is nothing to calculate: every bone of the mask is already
// finished this frame, or the frame's memory is used up (skel.mat stays null).
struct DObj;
struct GameEntity;
bool SV_DObjCreateSkelForBones(DObj *obj, const uint32_t *partBits);
// The bone of the tag in the entity's display object; -1 without an object or such a bone.
int SV_DObjGetBoneIndex(const GameEntity *ent, uint16_t tagName);
// In developer mode: the models and bones of the entity's display object, or
// "no model." when it has none.
void SV_DObjDumpInfo(const GameEntity *ent);
