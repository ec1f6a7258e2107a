// Internals of the server's client slots: the slot record, the calls the
// slots make into the game module (replaceable so tests can watch them) and
// what tests read back of drops and voice.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "net/net.h"
#include "server/server.h"
#include "server/sv_commands_local.h"

enum
{
    SV_DROP_REASON_SIZE = 64,
    SV_CLIENT_NAME_SIZE = 32,
    SV_CLAN_ABBREV_SIZE = 5,
    SV_CLIENT_COMMAND_SIZE = 1024,
    SV_DOWNLOAD_NAME_SIZE = 64,
    SV_DOWNLOAD_WINDOW = 8,   // blocks read ahead of the client's acknowledge
    SV_DOWNLOAD_BLOCK_SIZE = 2048,
    SV_NETCHAN_OUTGOING_SIZE = 131072,
    SV_NETCHAN_FRAGMENT_SIZE = 2048,
    SV_STATS_PACKET_COUNT = 7,   // the statistics travel in packets 0 .. 6
    SV_STATS_PACKET_SIZE = 1240,
    SV_STATS_COMPLETE = 0x7F,   // every packet's bit set
    SV_PURE_UNCHECKED = 0,
    SV_PURE_VALID = 1,
    SV_PURE_INVALID = 2,
};

enum
{
    SV_SNAPSHOT_FRAME_COUNT = 16,
    SV_SNAPSHOT_MAX_ENTITY_NUMS = 1024,   // entity numbers a snapshot may name
    SV_SNAPSHOT_ANIM_SLOTS = 1024,        // the game's anim-command slots
    SV_VOICE_QUEUE_SIZE = 40,
};

// One of a client's snapshot frames: the frame of message n is frames[n & 15].
// Its records lie in the client slot's rings (ServerStatic) from each first
// counter on, for its count, at (first + k) mod the ring's size.
struct ClientSnapshotFrame
{
    PlayerState ps;
    int numEntities;
    int numClients;
    int numActors;
    int firstEntity;
    int firstClient;
    int firstActor;
    int numAnimCmds;
    int firstAnimCmd;
    int messageSent;    // Sys_Milliseconds when the message went out
    int messageAcked;   // Sys_Milliseconds of the acknowledge; -1 (sent) or 0 (cleared) until then
    int messageSize;    // bytes sent, compressed, with the four raw bytes
    int serverTime;     // the server time written into the snapshot
};
static_assert(sizeof(ClientSnapshotFrame) == 8412, "ClientSnapshotFrame layout");
static_assert(offsetof(ClientSnapshotFrame, numEntities) == sizeof(PlayerState) &&
                  offsetof(ClientSnapshotFrame, firstAnimCmd) == sizeof(PlayerState) + 28 &&
                  offsetof(ClientSnapshotFrame, serverTime) == sizeof(PlayerState) + 44,
              "ClientSnapshotFrame field offsets");

// The engine clock turns negative after 24.8 days and wraps after 49.7, so
// an acknowledge time may be any value but the two that mean "not yet".
inline bool SV_IsFrameAcknowledged(const ClientSnapshotFrame &frame)
{
    return frame.messageAcked != 0 && frame.messageAcked != -1;
}

// The acknowledge time to store for a clock reading: one of the "not yet"
// values moves on to the next millisecond.
inline int SV_AcknowledgeTime(int now)
{
    return now == 0 || now == -1 ? 1 : now;
}

// A file the client fetches through its messages: block n lives in buffer
// n % SV_DOWNLOAD_WINDOW until the client acknowledges it.
struct SvClientDownload
{
    char name[SV_DOWNLOAD_NAME_SIZE];   // "" while nothing is asked for
    int file;                           // open file handle; 0 before the first block is read
    int size;
    int count;          // bytes read so far
    int clientBlock;    // next block the client expects
    int currentBlock;   // next block to read
    int xmitBlock;      // next block to send
    uint8_t *blocks[SV_DOWNLOAD_WINDOW];
    int blockSizes[SV_DOWNLOAD_WINDOW];
    int eof;   // the empty end block is queued
    int lastSendTime;
};
static_assert(sizeof(SvClientDownload) == 160, "SvClientDownload layout");

struct ServerClient
{
    int state;                     // SV_CS_*
    int reportedConnectionState;   // the connection state (0 .. 11) the client last reported
    int snapshotActive;            // 1 while active; 0 flags the client's snapshots as not in the world
    int deltaMessage;              // message the next snapshot is delta-coded from; -1 none
    int rateDelayed;               // the last snapshot interval was stretched by the rate
    NetChan netchan;               // its remote address and qport identify the client
    float reportedPosition[3];     // sent after each batch of user commands
    int reportedValue;
    // Set when the reliable ring overflows; the frame drops the client with it.
    char pendingDropReason[SV_DROP_REASON_SIZE];
    char userinfo[SV_USERINFO_SIZE];
    // Server commands queued for the client (sequence, sent, acknowledge).
    SvReliableRing reliable;
    int messageAcknowledge;    // last server message the client acknowledged
    int gamestateMessageNum;   // channel sequence of the game state's message; -1 before
    int challenge;
    UserCmd lastUsercmd;
    int lastClientCommand;   // sequence of the last executed client command
    char lastClientCommandText[SV_CLIENT_COMMAND_SIZE];
    GameEntity *gentity;   // the client's game entity once it entered the level
    char name[SV_CLIENT_NAME_SIZE];
    char clanAbbrev[SV_CLAN_ABBREV_SIZE];
    SvClientDownload download;
    int nextReliableTime;   // flood protection
    int lastPacketTime;     // server time of the client's last packet
    int lastConnectTime;
    int nextSnapshotTime;   // -1 sends at once
    int timeoutCount;       // frames in a row past a time-out point
    ClientSnapshotFrame frames[SV_SNAPSHOT_FRAME_COUNT];
    int ping;
    int rate;             // bytes per second
    int snapshotMsec;     // milliseconds between snapshots
    int pureState;        // SV_PURE_*
    uint32_t pureNonce;   // the nonce the client's next pure check must answer
    uint8_t netchanOutgoingBuffer[SV_NETCHAN_OUTGOING_SIZE];
    uint8_t netchanFragmentBuffer[SV_NETCHAN_FRAGMENT_SIZE];
    int guid;                                // the client's user number; 0 when unknown
    uint16_t scriptObject;                   // created at connect, 0 without one
    int lastServerId;                        // the server id the client echoed last
    uint8_t mutedSpeakers[SV_MAX_CLIENTS];   // 1: this client does not hear that one
    uint8_t acceptsVoice;                    // the client wants voice and its rate allows it
    // The player's statistics as uploaded (a 4-byte head, 2000 byte
    // statistics, then 32-bit ones) and which of its packets arrived.
    uint8_t stats[SV_CLIENT_STATS_SIZE];
    uint8_t statPacketsReceived;

    // Further words of the slot.
    uint64_t onlineId;             // the session's identity of the player; 0 none
    int logId;                     // the per-slot value game-log lines start with
    uint8_t dropping;              // the drop runs; a second drop from the game's callbacks waits for it
    uint8_t bot;                   // a test client: the server makes its commands
    SvPositionHistory positions;   // the origins of its last game frames
    // Per entity number, as the latest snapshot found it: 1 when the entity
    // passed the anim-culling test, and its squared distance from the view
    // origin (0 for an entity exempt from culling).
    uint8_t entitySendFlags[SV_SNAPSHOT_MAX_ENTITY_NUMS];
    float entityDistSq[SV_SNAPSHOT_MAX_ENTITY_NUMS];
    // Per anim-command slot: 1 while a due command waits for its entity to be sent.
    uint8_t animCmdPending[SV_SNAPSHOT_ANIM_SLOTS];
    // Voice queued for this client until its next message.
    VoicePacket voicePackets[SV_VOICE_QUEUE_SIZE];
    int voicePacketCount;
};

// The client on the loopback queues (the in-process player).
inline bool SV_IsLoopbackClient(const ServerClient *cl)
{
    return cl->netchan.remoteAddress.type == NA_LOOPBACK;
}

// One peer: the same host and, for a socket address, the same port.
inline bool SV_SamePeer(NetAdr a, NetAdr b)
{
    return NET_CompareAdr(a, b) && (a.type != NA_IP || a.port == b.port);
}

// The slot of a client number below "sv_maxclients"; null for any other.
ServerClient *SV_ClientSlot(int clientNum);
// The reason of the slot's latest drop ("" before the first); kept after the
// slot is freed.
const char *SV_GetDropReason(int clientNum);
// A slot taken for a new client: cleared, its channel set up towards from,
// its user info, log id and voice accepted; still free.
void SV_TakeSlot(ServerClient *cl, NetAdr from, int qport, const char *userinfo);
// The test door: a slot connected without the protocol, as the loopback
// player or a peer at the address (port 28960, this process's qport).
void SV_OccupySlot(ServerClient *cl, bool local, const uint8_t address[4], const char *userinfo);
// Keeps the drop's reason for SV_GetDropReason.
void SV_RecordDropReason(const ServerClient *cl, const char *reason);
void SV_SetClientVoiceFlags(int listener, int speaker, bool muted, bool acceptsVoice);
// Every slot free, the drop reasons forgotten.
void SV_ClearClientSlots();

// The game module's client entry points as the slots and the loopback seam
// call them. A null table (the default) calls the game module itself; while
// the game module's calls are replaced (SV_SetGameModuleCalls) and no client
// table is set, the client calls do nothing and connections are admitted.
struct SvClientGameCalls
{
    const char *(*connect)(int clientNum, unsigned persObject);
    void (*begin)(int clientNum);
    void (*userinfoChanged)(int clientNum);
    void (*disconnect)(int clientNum);
    void (*think)(int clientNum);
    void (*setCommandTime)(int clientNum, int serverTime);
    void (*spawn)(GameEntity *ent, const float *origin, const float *angles);
    bool (*findSpawnPoint)(Vec3 *origin, Vec3 *angles);   // where the loopback player spawns
};
void SV_SetClientGameCalls(const SvClientGameCalls *calls);
const SvClientGameCalls *SV_ClientGame();

// ---------------------------------------------------------------------------
// The connection life cycle.

// "getchallenge": the peer's challenge record (the oldest reused for a new
// peer) and the "challengeResponse %i" reply.
void SV_GetChallenge(NetAdr from);
// "connect": the checks, the slot, the channel and the game's admission; the
// refusals are "error\n..." texts to the peer.
void SV_DirectConnect(NetAdr from);
// Re-reads name, clan abbreviation, rate, snapshot interval and the voice
// wish from the client's user info.
void SV_UserinfoChanged(ServerClient *cl);
// Empties the slot's user info and the name read from it; a number outside
// the slots is a drop error.
void SV_SetUserinfo(int clientNum);
// The client (or its number, -1) whose channel speaks with from's address,
// port and qport.
ServerClient *SV_FindClientByAddress(NetAdr from, int qport);
int SV_FindClientNumByAddress(NetAdr from, int qport);
// The slot's number in the slot array.
int SV_ClientNum(const ServerClient *cl);
// The system's random source: 32 bits no peer can predict.
uint32_t SV_RandomChallenge();

// The game state: its message to the client, which moves to loading; the
// game's entry into the world moves it to active.
void SV_SendClientGameState(ServerClient *cl);
void SV_ClientEnterWorld(ServerClient *cl, const UserCmd *cmd);

// Drops the client to a zombie and tells everyone; a zombie is left alone.
void SV_DropClient(ServerClient *cl, const char *reason);
// Tells the client itself why it goes: a client that was in the world with
// the command 'w', one still on its way in out of band, since it does not
// run server commands yet.
void SV_TellDroppedClient(ServerClient *cl, int stateBefore, const char *reason);
// Ends the client's download, its game client and its script object.
void SV_FreeClient(ServerClient *cl);
void SV_FreeAllClients();
// "newClientState %i %i" to every client that is not free.
void SV_SendNewClientState(int clientNum, int state);
// A zombie slot that becomes free leaves the online session.
void SV_RemoveClientFromSession(ServerClient *cl);

// ---------------------------------------------------------------------------
// Connectionless packets and server info.

void SV_ConnectionlessPacket(NetAdr from, Msg *msg);
// "statusResponse": the server info and the player list.
void SVC_Status(NetAdr from);
// "infoResponse" for the party code's information requests.
void SV_SendInfoResponse(int clientCount, NetAdr to, const char *hostName, const char *mapName, const char *gameType,
                         const char *challenge);
// One of the seven packets of a client's statistics upload.
void SV_ReceiveStats(NetAdr from, Msg *msg);
void SV_VoicePacket(NetAdr from, Msg *msg);
// Offers a connectionless text to the party code; true when it took it.
bool SV_PartyOutOfBand(NetAdr from, const char *text);
// Voice of a client in the world, through the game's routing; voice of a
// loading client, straight to the others.
void SV_ReadClientVoice(ServerClient *cl, Msg *msg);
void SV_RelayVoice(ServerClient *cl, Msg *msg);

// ---------------------------------------------------------------------------
// Client messages (the client-message files).

// The rest of an accepted channel packet, behind its header words.
void SV_ExecuteClientMessage(ServerClient *cl, Msg *msg);
// Runs one user command for the client.
void SV_ClientThink(ServerClient *cl, const UserCmd *cmd);
// Closes the client's download and frees its block buffers.
void SV_CloseDownload(ServerClient *cl);

// ---------------------------------------------------------------------------
// The send path.

// Bytes per second the client gets: its rate, lowered to a non-zero
// "sv_maxRate" (which is first raised to 1000 when below); 1000 for none.
int SV_ClientRate(const ServerClient *cl);
// Compresses the message behind its first four bytes, sends it through the
// client's channel (in fragments when long) and sets the client's next
// message time from its rate.
void SV_SendMessageToClient(Msg *msg, ServerClient *cl, bool fragmentAcks);
// Marks a message long enough for fragments; true when the receiver should
// acknowledge each one.
bool SV_MessageWantsFragmentAcks(Msg *msg);
