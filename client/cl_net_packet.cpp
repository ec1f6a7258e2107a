// Stand-in of the client's packet writer until the client exists: client commands and moves to the server.
//
// A packet is the server id byte, the last server message received, the
// connection state << 28 | the last server command received, then,
// compressed, the client commands not yet acknowledged (operation 2), one
// batch of moves (operation 0, or 1 when the last message brought no
// snapshot to delta against) and the end (operation 3).
#include "client/cl_net_local.h"

#include <string.h>

#include "core/core.h"

namespace
{
enum
{
    BUTTON_MELEE_CHARGE = 0x4,
    BUTTON_SELECT_VALUES = 0x10000,
    PACKET_HEAD_SIZE = 9,   // server id, message and reliable acknowledgements: never compressed
    STATE_SHIFT = 28,
    RELIABLE_ACK_MASK = 0x0FFFFFFF,
    CL_NET_COMMAND_BUDGET = 1100,   // bytes of client commands a packet carries, the oldest always
};

uint8_t cl_payload[CL_NET_MESSAGE_BUFFER];
uint8_t cl_packet[CL_NET_MESSAGE_BUFFER + PACKET_HEAD_SIZE + 1];

// Only the fields the coding carries: the rest would keep whatever the
// server's side of the delta holds, so they go as zeros, and the values a
// button does not announce go as zeros too.
UserCmd WireCommand(const UserCmd &in)
{
    UserCmd out = {};
    out.serverTime = in.serverTime;
    out.buttons = in.buttons;
    memcpy(out.angles, in.angles, sizeof(out.angles));
    out.weapon = in.weapon;
    out.offHandIndex = in.offHandIndex;
    out.forwardmove = in.forwardmove;
    out.rightmove = in.rightmove;
    memcpy(out.moveValues, in.moveValues, sizeof(out.moveValues));
    memcpy(out.inputValues, in.inputValues, sizeof(out.inputValues));
    if (in.buttons & BUTTON_MELEE_CHARGE)
    {
        out.meleeChargeYaw = in.meleeChargeYaw;
        out.meleeChargeDist = in.meleeChargeDist;
    }
    if (in.buttons & BUTTON_SELECT_VALUES)
        memcpy(out.selectValues, in.selectValues, sizeof(out.selectValues));
    return out;
}

// The server codes a packet's first move against a command made from the
// player state it holds, which this client does not have until snapshots
// are read. A base that differs from the move in every field it carries
// makes every field go explicitly, so the server's base plays no part; its
// time is 0, as the server's is.
UserCmd FirstMoveBase(const UserCmd &cmd)
{
    UserCmd base = cmd;
    base.serverTime = 0;
    base.buttons ^= 0x2;
    for (int i = 0; i < 3; ++i)
        base.angles[i] ^= 1;
    base.weapon ^= 1;
    base.offHandIndex ^= 1;
    base.forwardmove ^= 1;
    base.rightmove ^= 1;
    for (int i = 0; i < 2; ++i)
        base.moveValues[i] ^= 1;
    for (int i = 0; i < 5; ++i)
        base.inputValues[i] ^= 1;
    base.meleeChargeYaw = cmd.meleeChargeYaw + 2.0f;
    base.meleeChargeDist ^= 1;
    for (int i = 0; i < 2; ++i)
        base.selectValues[i] ^= 1;
    return base;
}

void WriteFloat(Msg *msg, float value)
{
    int bits;
    memcpy(&bits, &value, sizeof(bits));
    MSG_WriteLong(msg, bits);
}

void WriteMoves(ClNetConnection *conn, Msg *msg)
{
    if (!conn->moveCount)
    {
        if (!conn->haveLastMove)
            return;
        // Nothing new: the last move again, which the server does not run twice.
        conn->moves[0] = conn->lastMove;
        conn->moveCount = 1;
    }
    const int ack = conn->serverCommandSequence;
    const int key = MSG_UsercmdKey(conn->checksumFeed, conn->serverMessageSequence,
                                   conn->serverCommands[ack & (CL_NET_COMMAND_RING - 1)]);
    // The server takes the acknowledged message as the base of the next
    // snapshot: that is only sound when the message brought one the client
    // holds.
    const ClNetSnapshot *snap = CL_NetLastSnapshot(conn);
    const bool delta = snap && snap->messageNum == conn->serverMessageSequence;
    MSG_WriteBits(msg, delta ? CLC_MOVE : CLC_MOVE_NO_DELTA, 3);
    MSG_WriteByte(msg, conn->moveCount);
    UserCmd old = FirstMoveBase(conn->moves[0]);
    for (int i = 0; i < conn->moveCount; ++i)
    {
        MSG_WriteDeltaUsercmd(msg, key, &old, &conn->moves[i]);
        old = conn->moves[i];
    }
    for (int k = 0; k < 3; ++k)
        WriteFloat(msg, conn->reportedPosition[k]);
    MSG_WriteLong(msg, conn->reportedValue);
    conn->lastMove = conn->moves[conn->moveCount - 1];
    conn->haveLastMove = 1;
    conn->moveCount = 0;
}
}   // namespace

bool CL_NetAddReliableCommand(ClNetConnection *conn, const char *text)
{
    if (conn->reliableSequence - conn->reliableAcknowledge >= CL_NET_COMMAND_RING)
        return false;
    ++conn->reliableSequence;
    I_strncpyz(conn->reliableCommands[conn->reliableSequence & (CL_NET_COMMAND_RING - 1)], text ? text : "",
               CL_NET_CLIENT_COMMAND_SIZE);
    return true;
}

void CL_NetAddMove(ClNetConnection *conn, const UserCmd *cmd)
{
    if (conn->moveCount == CL_NET_MAX_PACKET_MOVES)
    {
        memmove(conn->moves, conn->moves + 1, sizeof(conn->moves[0]) * (CL_NET_MAX_PACKET_MOVES - 1));
        --conn->moveCount;
    }
    conn->moves[conn->moveCount++] = WireCommand(*cmd);
}

void CL_NetWritePacket(ClNetConnection *conn)
{
    if (conn->state < CA_LOADING)
        return;
    // The game state read, the first move enters the world: from this packet
    // on the client counts as in the game.
    const bool moves = conn->state >= CA_PRIMED;
    if (moves && (conn->moveCount || conn->haveLastMove))
        conn->state = CA_ACTIVE;
    else if (moves && conn->state == CA_PRIMED)
    {
        UserCmd idle = {};
        idle.weapon = (uint8_t)conn->selectedWeapon;
        CL_NetAddMove(conn, &idle);
        conn->state = CA_ACTIVE;
    }

    Msg payload;
    MSG_Init(&payload, cl_payload, (int)sizeof(cl_payload));
    for (int n = conn->reliableAcknowledge + 1; n <= conn->reliableSequence; ++n)
    {
        // The server rebuilds a fragmented packet in 2048 bytes: commands
        // past the budget wait for a later packet, or a packet too long to
        // arrive would repeat them for ever. The oldest always goes.
        const char *text = conn->reliableCommands[n & (CL_NET_COMMAND_RING - 1)];
        if (n > conn->reliableAcknowledge + 1 && payload.curSize + (int)strlen(text) > CL_NET_COMMAND_BUDGET)
            break;
        MSG_WriteBits(&payload, CLC_CLIENT_COMMAND, 3);
        MSG_WriteLong(&payload, n);
        MSG_WriteString(&payload, text);
    }
    if (moves)
        WriteMoves(conn, &payload);
    MSG_WriteBits(&payload, CLC_EOF, 3);
    if (payload.overflowed)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "CL_WritePacket: the packet does not fit; not sent\n");
        return;
    }

    Msg head;
    MSG_Init(&head, cl_packet, (int)sizeof(cl_packet));
    MSG_WriteByte(&head, conn->state >= CA_PRIMED ? conn->serverId : 0);
    MSG_WriteLong(&head, conn->serverMessageSequence);
    MSG_WriteLong(&head, (int)(((uint32_t)conn->state << STATE_SHIFT) |
                               ((uint32_t)conn->serverCommandSequence & RELIABLE_ACK_MASK)));
    const int length = head.curSize + MSG_CompressPacket(payload.curSize, cl_payload, cl_packet + head.curSize);
    if (length > NETCHAN_MAX_MESSAGE)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "CL_WritePacket: the packet does not fit; not sent\n");
        return;
    }
    // A packet longer than a fragment goes out in fragments, all at once: the
    // server asks for no acknowledgements of a client's.
    Netchan_Transmit(&conn->netchan, length, cl_packet, false, false);
    for (int i = 0; conn->netchan.unsentFragments && i < NETCHAN_MAX_FRAGMENTS; ++i)
        Netchan_TransmitNextFragment(&conn->netchan);
    ++conn->packetsSent;
}
