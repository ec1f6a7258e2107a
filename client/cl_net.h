// The client side of the protocol: one connection record per server the
// client talks to (several may live in one process, as the test client
// runs four), connect by the connectionless exchange, the server messages
// with the game state and the snapshots, and the packets of user and client
// commands. The
// record does not care which socket carries its packets: the local game
// runs it on the loopback queues, the test client over UDP. Everything the
// server sends is outside input: a bad message disconnects with a reason.
// Included through client/client.h.
#pragma once

#include <stdint.h>

#include "gameshared/gameshared.h"
#include "net/net.h"

enum
{
    // Client connection states, as the server sees them in the top 4 bits of
    // each packet's reliable-acknowledge word.
    CA_DISCONNECTED = 0,
    CA_CONNECTING = 3,     // asking for a challenge
    CA_CHALLENGING = 4,    // connect sent
    CA_SENDINGSTATS = 7,   // connect accepted; the statistics go up
    CA_LOADING = 8,        // waiting for the game state
    CA_PRIMED = 9,         // game state read; the first move enters the world
    CA_ACTIVE = 10,

    CL_NET_PROTOCOL = 62,
    CL_NET_SERVER_ID_MAP_BITS = 0xF0,   // a server id's spawn count; its low bits count map restarts
    CL_NET_SYSTEM_INFO_SIZE = 8192,
    CL_NET_MAX_CONFIGSTRINGS = 3056,
    CL_NET_CONFIGSTRING_CHARS = 0x20000,
    CL_NET_MAX_BASELINES = 1024,
    CL_NET_MAX_SPAWNER_BASELINES = 1024,
    CL_NET_COMMAND_RING = 128,
    CL_NET_SERVER_COMMAND_SIZE = 512,
    CL_NET_CLIENT_COMMAND_SIZE = 1024,
    CL_NET_MAX_PACKET_MOVES = 32,
    CL_NET_STATS_SIZE = 8192,
    CL_NET_STATS_PACKETS = 7,
    CL_NET_STATS_PACKET_SIZE = 1240,
    CL_NET_USERINFO_SIZE = 1536,
    CL_NET_REASON_SIZE = 256,
    CL_NET_MESSAGE_BUFFER = 0x20000,
    CL_NET_RESEND_MSEC = 3000,   // a connect step not answered goes again

    // Snapshots: the frames kept to decode deltas against (a server deltas
    // at most 12 messages back), and the rings their records live in, as
    // large as the server's, so that a base the server still holds is never
    // overwritten here.
    CL_NET_SNAPSHOT_FRAMES = 16,
    CL_NET_ENTITY_RING = 5376,
    CL_NET_CLIENT_RING = 64,
    CL_NET_ACTOR_RING = 512,
    CL_NET_ANIM_CMD_RING = 16384,
    // What one snapshot holds at most: every entity number below the list's
    // end marker, one record per index of the lists' index widths.
    CL_NET_SNAPSHOT_ENTITIES = 1023,
    CL_NET_SNAPSHOT_CLIENTS = 4,
    CL_NET_SNAPSHOT_ACTORS = 32,
    CL_NET_SNAPSHOT_ANIM_CMDS = 1024,
};

// Server message operations.
enum
{
    SVC_GAMESTATE = 1,
    SVC_CONFIGSTRING = 2,
    SVC_BASELINE = 3,
    SVC_SPAWNER_BASELINE = 4,
    SVC_DYNENTS = 5,
    SVC_DESTRUCTIBLES = 6,
    SVC_CONSTRAINTS = 7,
    SVC_SERVERCOMMAND = 8,
    SVC_DOWNLOAD = 9,
    SVC_SNAPSHOT = 10,
    SVC_EOF = 11,
};

// Client packet operations (3 bits each).
enum
{
    CLC_MOVE = 0,
    CLC_MOVE_NO_DELTA = 1,
    CLC_CLIENT_COMMAND = 2,
    CLC_EOF = 3,
};

// Snapshot flags.
enum
{
    SNAPFLAG_RATE_DELAYED = 1,      // the server stretched the interval for the client's rate
    SNAPFLAG_NOT_ACTIVE = 2,        // the server does not count the client as in the game
    SNAPFLAG_SERVERCOUNT = 4,       // toggled by every map spawn and restart
    SNAPFLAG_RING_REFERENCES = 8,   // the lists are references to the server's rings (loopback only)
};


// One snapshot as the client decoded it. Its records lie in the
// connection's rings: record k of a list at (first + k) mod the ring's size,
// each list in increasing record number.
struct ClNetSnapshot
{
    int valid;        // decoded whole; deltas may be taken against it
    int messageNum;   // the server message that carried it
    int serverTime;
    int deltaNum;     // how many messages back its base was; 0 for a full snapshot
    int flags;        // SNAPFLAG_*
    PlayerState ps;
    int numEntities;
    uint32_t firstEntity;
    int numClients;
    uint32_t firstClient;
    int numActors;
    uint32_t firstActor;
    int numAnimCmds;
    uint32_t firstAnimCmd;
};

// The config strings of the game state: texts in one pool, by offset.
struct ClNetConfigStrings
{
    int offsets[CL_NET_MAX_CONFIGSTRINGS];   // 0: the empty text
    int used;                                // bytes of the pool taken, the first being the empty text
    char pool[CL_NET_CONFIGSTRING_CHARS];
};

struct ClNetConnection
{
    int state;   // CA_*
    NetAdr serverAddress;
    int qport;
    int challenge;
    int lastStepTime;   // milliseconds when the current connect step went out
    char userinfo[CL_NET_USERINFO_SIZE];
    char reason[CL_NET_REASON_SIZE];   // why the connection ended ("" while it lasts)

    NetChan netchan;
    uint8_t unsentBuffer[CL_NET_MESSAGE_BUFFER];
    uint8_t fragmentBuffer[CL_NET_MESSAGE_BUFFER];

    // Statistics uploaded after the connect, and the packets the server
    // still wants (its "statResponse" bits).
    uint8_t stats[CL_NET_STATS_SIZE];
    int statsMissing;

    // Server commands received: the last number, the texts by number & 127.
    int serverCommandSequence;
    char serverCommands[CL_NET_COMMAND_RING][CL_NET_SERVER_COMMAND_SIZE];
    // Client commands to send: the last queued and the last the server ran.
    int reliableSequence;
    int reliableAcknowledge;
    char reliableCommands[CL_NET_COMMAND_RING][CL_NET_CLIENT_COMMAND_SIZE];

    // The game state.
    int serverId;                // the map the client knows; 0 before the first game state
    // The system info while it arrives in pieces ('x', 'y', 'z'); -1: none.
    int systemInfoLength;
    char systemInfo[CL_NET_SYSTEM_INFO_SIZE];
    int serverMessageSequence;   // the last server message received
    int gameStateMessageNum;     // the message that carried the game state, -1 before
    int gameStateSize;           // its bytes, compressed, as they arrived
    int clientNum;
    int checksumFeed;
    ClNetConfigStrings configStrings;
    EntityState baselines[CL_NET_MAX_BASELINES];
    uint8_t baselineSet[CL_NET_MAX_BASELINES];
    int spawnerBaselineCount;
    EntityState spawnerBaselines[CL_NET_MAX_SPAWNER_BASELINES];   // the entity cache, 1-based on the wire

    // Snapshots: the frames by message number & 15, the last one decoded
    // (-1 before the first of this game state), how many were decoded, and
    // the rings with their write counters.
    ClNetSnapshot snapshots[CL_NET_SNAPSHOT_FRAMES];
    int lastSnapshotMessage;
    int snapshotCount;
    uint32_t nextEntity;
    uint32_t nextClient;
    uint32_t nextActor;
    uint32_t nextAnimCmd;
    EntityState entities[CL_NET_ENTITY_RING];
    ClientState clients[CL_NET_CLIENT_RING];
    ActorState actors[CL_NET_ACTOR_RING];
    NetAnimCommand animCmds[CL_NET_ANIM_CMD_RING];

    // Moves waiting for the next packet, the last one sent, the weapon the
    // server's "a" commands select, and what follows each batch.
    UserCmd moves[CL_NET_MAX_PACKET_MOVES];
    int moveCount;
    UserCmd lastMove;
    int haveLastMove;
    int selectedWeapon;
    float reportedPosition[3];
    int reportedValue;
    int packetsSent;
};

// Clears the record and starts the connect to the address: "getchallenge"
// goes out at once. The user info gets the protocol, challenge and qport
// keys when the connect is sent; a name is added when the given info has
// none.
void CL_NetConnect(ClNetConnection *conn, NetAdr server, int qport, const char *userinfo, int time);
// Ends the connection with a reason; "disconnect" goes to a connected server.
void CL_NetDisconnect(ClNetConnection *conn, const char *reason);
// Forgets the connection without a word to the server.
void CL_NetReset(ClNetConnection *conn);
// A packet that came from the connection's server: a connectionless text or
// a channel message. False when it is not for this record (another address).
bool CL_NetPacketEvent(ClNetConnection *conn, NetAdr from, Msg *msg, int time);
// Per frame: repeats an unanswered connect step; once connected, sends a
// packet (moves, client commands) each call.
void CL_NetFrame(ClNetConnection *conn, int time);

// Queues a client command; false when 128 wait unacknowledged already.
bool CL_NetAddReliableCommand(ClNetConnection *conn, const char *text);
// Queues a move for the next packet (the oldest goes when 32 wait).
void CL_NetAddMove(ClNetConnection *conn, const UserCmd *cmd);
// Writes and sends the next packet: the server id, the message and reliable
// acknowledgements, the client commands not yet acknowledged, the moves (or
// the last move again) and the end. The moves ask for a delta against the
// last message only when that message brought a snapshot the client holds;
// otherwise the next snapshot comes whole.
void CL_NetWritePacket(ClNetConnection *conn);

// A config string of the game state ("" for none or an index outside).
const char *CL_NetConfigString(const ClNetConnection *conn, int index);
// A server message (the channel's header already read): false, with the
// connection ended and its reason, when it is not sound.
bool CL_NetParseServerMessage(ClNetConnection *conn, Msg *msg);

// The last snapshot decoded since the game state, or null.
const ClNetSnapshot *CL_NetLastSnapshot(const ClNetConnection *conn);
// Record k of a snapshot's list; null when k is outside its count.
const EntityState *CL_NetSnapshotEntity(const ClNetConnection *conn, const ClNetSnapshot *snap, int k);
const ClientState *CL_NetSnapshotClient(const ClNetConnection *conn, const ClNetSnapshot *snap, int k);
const ActorState *CL_NetSnapshotActor(const ClNetConnection *conn, const ClNetSnapshot *snap, int k);
const NetAnimCommand *CL_NetSnapshotAnimCmd(const ClNetConnection *conn, const ClNetSnapshot *snap, int k);
// The entity of a number in a snapshot, or null when the snapshot has none.
const EntityState *CL_NetSnapshotFindEntity(const ClNetConnection *conn, const ClNetSnapshot *snap, int number);
