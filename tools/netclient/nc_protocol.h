// The client side of the protocol as the network test client speaks it: the
// packet it writes (server id, message acknowledge, state and reliable
// acknowledge, then the compressed operations) and its reader of the
// server's messages (reliable commands, the game state up to the checksum
// feed), written from the message layouts.
#pragma once

#include <stdint.h>

#include "net/net.h"

enum
{
    NC_RELIABLE_COMMANDS = 128,
    NC_COMMAND_SIZE = 1024,
    NC_MESSAGE_SIZE = 0x20000,
    NC_MAX_MOVES = 32,
};

// What a client knows of its server from the server's messages.
struct NcServerView
{
    int lastClientCommand;     // the client command the server ran last
    int reliableSequence;      // the last server command received
    char commands[NC_RELIABLE_COMMANDS][NC_COMMAND_SIZE];
    bool gotGameState;
    int gameStateSize;         // bytes of the game state's message as the server wrote it
    int serverId;              // from "sv_serverid" of the system info
    int clientNum;
    int checksumFeed;
    char fault[128];           // why the last message was not read to its end; "" when it was
};

// Reads one server message (the channel has accepted it; the reading
// position is behind its sequence word). False, with the fault noted, when
// the message breaks off or holds what this client does not read.
bool NC_ParseServerMessage(NcServerView *view, Msg *msg);

// Writes a client packet's body: the head, then count moves after *last
// (coded against it) and an optional client command, compressed. Returns the
// bytes written into out (NC_MESSAGE_SIZE).
int NC_WritePacket(const NcServerView *view, int messageAcknowledge, int connectionState, int commandSequence,
                   const char *command, UserCmd *last, const UserCmd *moves, int count, uint8_t *out);
