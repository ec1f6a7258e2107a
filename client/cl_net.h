// The client side of the protocol: one connection record per server the
// client talks to (several may live in one process, as the test client
// runs four), connect by the connectionless exchange, the server messages
// with the game state, and the packets of user and client commands. The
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
    int serverMessageSequence;   // the last server message received
    int gameStateMessageNum;     // the message that carried the game state, -1 before
    int gameStateSize;           // its bytes, compressed, as they arrived
    int clientNum;
    int checksumFeed;
    ClNetConfigStrings configStrings;
    EntityState baselines[CL_NET_MAX_BASELINES];
    uint8_t baselineSet[CL_NET_MAX_BASELINES];
    int spawnerBaselineCount;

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
// the last move again) and the end.
void CL_NetWritePacket(ClNetConnection *conn);

// A config string of the game state ("" for none or an index outside).
const char *CL_NetConfigString(const ClNetConnection *conn, int index);
// A server message (the channel's header already read): false, with the
// connection ended and its reason, when it is not sound.
bool CL_NetParseServerMessage(ClNetConnection *conn, Msg *msg);
