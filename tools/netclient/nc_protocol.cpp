/*
 * Reads server messages into an NcServerView and writes client packets from it.
 * NC_ParseServerMessage expands a message's compressed part, then handles it operation by
 * operation, handing a game state to ReadGameState. The command ring, reliable sequence, server id
 * and checksum feed gathered there are what NC_WritePacket needs for its head and its move key, so
 * a game state has to be read before moves are written. Both directions work in static buffers, so
 * calls must not overlap.
 */
#include "tools/netclient/nc_protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/core.h"
#include "gameshared/gameshared.h"

namespace
{
enum
{
    SVC_GAMESTATE = 1,
    SVC_CONFIGSTRINGS = 2,
    SVC_BASELINE = 3,
    SVC_SPAWNER_PRECACHE = 4,
    SVC_SERVER_COMMAND = 8,
    SVC_SNAPSHOT = 10,
    SVC_END = 11,
    CLC_MOVE = 0,
    CLC_CLIENT_COMMAND = 2,
    CLC_END = 3,
    CONFIGSTRING_INDEX_BITS = 12,
    CONFIGSTRING_SYSTEM_INFO = 1,
    MAX_CONFIGSTRINGS = 3056,
    PACKET_HEAD_SIZE = 9,
};

uint8_t g_expanded[NC_MESSAGE_SIZE];

void Fault(NcServerView *view, const char *text)
{
    snprintf(view->fault, sizeof(view->fault), "%s", text);
}

// The config strings of a game state: only the system info matters here.
bool ReadConfigStrings(NcServerView *view, Msg *msg)
{
    const int count = MSG_ReadShort(msg);
    if (count < 0 || count > MAX_CONFIGSTRINGS)
    {
        Fault(view, "bad config-string count");
        return false;
    }
    int index = -1;
    for (int i = 0; i < count; ++i)
    {
        // A set bit means the index after the previous one; a clear bit is followed by an explicit
        // index. Starting from -1, a first set bit gives index 0. Twelve bits reach 4095, past the
        // table's 3056 entries, hence the range check below.
        if (MSG_ReadBit(msg))
            ++index;
        else
            index = MSG_ReadBits(msg, CONFIGSTRING_INDEX_BITS);
        if (index < 0 || index >= MAX_CONFIGSTRINGS || msg->overflowed)
        {
            Fault(view, "bad config-string index");
            return false;
        }
        // Read for every index, wanted or not, since the next entry starts behind this string.
        const char *text = MSG_ReadBigString(msg);
        if (index == CONFIGSTRING_SYSTEM_INFO)
            view->serverId = atoi(Info_ValueForKey(text, "sv_serverid"));
    }
    return !msg->overflowed;
}

// The game state up to its client number and checksum feed; the sections
// behind them (dynamic entities, destructibles, constraints) are not read.
bool ReadGameState(NcServerView *view, Msg *msg)
{
    // Later server commands count as new only when numbered above this value.
    view->reliableSequence = MSG_ReadLong(msg);
    for (;;)
    {
        const int op = MSG_ReadByte(msg);
        if (msg->overflowed)
        {
            Fault(view, "game state breaks off");
            return false;
        }
        if (op == SVC_CONFIGSTRINGS)
        {
            if (!ReadConfigStrings(view, msg))
                return false;
        }
        else if (op == SVC_BASELINE || op == SVC_SPAWNER_PRECACHE)
        {
            // The decoded entity is thrown away; decoding it against a zeroed one just moves the
            // reading position to the next section.
            EntityState from, to;
            memset(&from, 0, sizeof(from));
            const int number = MSG_ReadEntityIndex(msg, 10);
            MSG_ReadDeltaEntity(msg, 0, &from, &to, number);
        }
        else if (op == SVC_END)
        {
            view->clientNum = MSG_ReadLong(msg);
            view->checksumFeed = MSG_ReadLong(msg);
            view->gotGameState = !msg->overflowed;
            return view->gotGameState;
        }
        else
        {
            Fault(view, "unknown game-state section");
            return false;
        }
    }
}
}   // namespace

bool NC_ParseServerMessage(NcServerView *view, Msg *msg)
{
    view->fault[0] = 0;
    view->lastClientCommand = MSG_ReadLong(msg);
    // The acknowledge just read is not compressed; everything behind it is.
    const int head = msg->readCount;
    const int expanded = MSG_DecompressPacket(msg->curSize - head, msg->data + head, g_expanded);
    Msg body;
    MSG_InitReadOnly(&body, g_expanded, expanded);
    body.curSize = expanded;
    for (;;)
    {
        const int op = MSG_ReadByte(&body);
        if (body.overflowed)
        {
            Fault(view, "message breaks off");
            return false;
        }
        switch (op)
        {
        case SVC_SERVER_COMMAND: {
            const int sequence = MSG_ReadLong(&body);
            char text[NC_COMMAND_SIZE];
            MSG_ReadString(&body, text, sizeof(text));
            // A repeated command is read but not stored, so the ring keeps the first copy.
            // Sequence 130 goes to slot 130 & 127 = 2, replacing command 2.
            if (sequence > view->reliableSequence)
            {
                view->reliableSequence = sequence;
                snprintf(view->commands[sequence & (NC_RELIABLE_COMMANDS - 1)], NC_COMMAND_SIZE, "%s", text);
            }
            break;
        }
        case SVC_GAMESTATE:
            if (!ReadGameState(view, &body))
                return false;
            // The uncompressed acknowledge takes 4 bytes, the expanded operations the rest.
            view->gameStateSize = 4 + expanded;
            return true;
        case SVC_END:
            return true;
        default:
            // Snapshots and download blocks are not read by this client.
            return op == SVC_SNAPSHOT;
        }
    }
}

int NC_WritePacket(const NcServerView *view, int messageAcknowledge, int connectionState, int commandSequence,
                   const char *command, UserCmd *last, const UserCmd *moves, int count, uint8_t *out)
{
    static uint8_t payloadData[NC_MESSAGE_SIZE];
    Msg payload;
    MSG_Init(&payload, payloadData, sizeof(payloadData));
    if (command)
    {
        MSG_WriteBits(&payload, CLC_CLIENT_COMMAND, 3);
        MSG_WriteLong(&payload, commandSequence);
        MSG_WriteString(&payload, command);
    }
    if (count > 0)
    {
        // The key mixes in the text of the newest server command, found with the same mask the
        // parser stores it by.
        const char *acknowledged = view->commands[view->reliableSequence & (NC_RELIABLE_COMMANDS - 1)];
        const int key = MSG_UsercmdKey(view->checksumFeed, messageAcknowledge, acknowledged);
        MSG_WriteBits(&payload, CLC_MOVE, 3);
        MSG_WriteByte(&payload, count);
        for (int i = 0; i < count; ++i)
        {
            // Each move is coded against the one before it, and the caller's *last ends as the
            // final move, ready for the next packet.
            MSG_WriteDeltaUsercmd(&payload, key, last, &moves[i]);
            *last = moves[i];
        }
        for (int i = 0; i < 4; ++i)
            MSG_WriteLong(&payload, 0);   // the reported position and value
    }
    MSG_WriteBits(&payload, CLC_END, 3);
    // Only the low byte is sent: server id 300 goes out as 44.
    out[0] = (uint8_t)view->serverId;
    // The state takes the top 4 bits and the sequence the low 28: state 3 with sequence 5 gives
    // 0x30000005, sent low byte first as 05 00 00 30.
    const uint32_t words[2] = {(uint32_t)messageAcknowledge,
                               ((uint32_t)connectionState << 28) | ((uint32_t)view->reliableSequence & 0x0FFFFFFF)};
    for (int w = 0; w < 2; ++w)
    {
        for (int b = 0; b < 4; ++b)
            out[1 + 4 * w + b] = (uint8_t)(words[w] >> (8 * b));
    }
    return PACKET_HEAD_SIZE + MSG_CompressPacket(payload.curSize, payloadData, out + PACKET_HEAD_SIZE);
}
