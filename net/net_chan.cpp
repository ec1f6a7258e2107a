// The network channel: sequence numbers that drop late and repeated packets,
// fragments for messages too large for one datagram (acknowledged one by one
// when the sender asks, so lost ones are sent again), the client's qport,
// the traffic profile, and the store of reliable command texts.
#include "net/net_chan_local.h"

#include <string.h>

#include "core/core.h"
#include "net/net_sockets.h"

// These stay null until Netchan_Init registers them. The functions here test the pointer before
// reading a value, so a channel can be used earlier, with the diagnostics off.
const Dvar *net_showpackets;
const Dvar *net_showdrop;
const Dvar *net_packetDebug;
const Dvar *net_profile;
const Dvar *net_showprofile;
NetProfileStream net_oobProfile[NS_COUNT];

namespace
{
// The top three bits of a packet's first word are flags and the low 29 are the sequence. For
// sequence 5, a fragment that wants acknowledgement starts with 0xC0000005 and its acknowledgement
// with 0xA0000005; an unfragmented packet carries the plain number.
enum : uint32_t
{
    SEQ_FRAGMENT = 0x80000000u,
    SEQ_ACKS_WANTED = 0x40000000u,
    SEQ_FRAGMENT_ACK = 0x20000000u,
    SEQ_FRAGMENT_MASK = 0x1FFFFFFFu,
};

int netchan_qport;
// One flag for the whole process, so that the on and off messages print once. Each channel has its
// own enabled mark for clearing its figures.
bool netprof_on;
ConsoleCommand netchan_dumpProfileCmd;

void Net_DumpProfile_f()
{
    if (!net_profile || !net_profile->current.integer)
        Com_Printf(CON_CHANNEL_SYSTEM, "Network profiling is not on. Set net_profile to turn on network profiling\n");
}

// One bit per fragment, 32 to a word: index 37 is bit 5 of word 1. The index is not checked here,
// so callers keep it below NETCHAN_MAX_FRAGMENTS.
bool FragmentMarked(const uint32_t *mask, int index)
{
    return (mask[index >> 5] >> (index & 31)) & 1;
}

void MarkFragment(uint32_t *mask, int index)
{
    mask[index >> 5] |= 1u << (index & 31);
}

// Rounds up: with fragments of 1164 bytes, 1164 gives 1, 1165 gives 2 and 2328 gives 2. An exact
// multiple gets no empty fragment at the end.
int FragmentCount(int length)
{
    return (length + NETCHAN_FRAGMENT_SIZE - 1) / NETCHAN_FRAGMENT_SIZE;
}

int MarkedCount(const uint32_t *mask)
{
    int count = 0;
    for (int k = 0; k < NETCHAN_MAX_FRAGMENTS / 32; ++k)
        count += __builtin_popcount(mask[k]);
    return count;
}

// True for a count of 0.
bool AllMarked(const uint32_t *mask, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!FragmentMarked(mask, i))
            return false;
    }
    return true;
}

// Fragments and their acknowledgements always ask for the router; the socket
// layer takes it only for an address of a router peer, so they reach a peer
// on a plain socket as well.
const bool kFragmentsViaRouter = true;

bool ShowPackets(const NetChan *chan)
{
    if (!net_showpackets)
        return false;
    int level = net_showpackets->current.integer;
    // Level 1 leaves loopback traffic out; level 2 shows it too.
    return level >= 2 || (level == 1 && chan->remoteAddress.type != NA_LOOPBACK);
}

// The first fragment from start on that is not acknowledged and was sent no
// more often than this pass allows; count when none. In the first pass that
// is the first fragment never sent, found with one byte search.
int NextEligible(const NetChan *chan, int start, int count)
{
    for (int i = start; i < count; ++i)
    {
        if (chan->resendPass == 0)
        {
            const void *found = memchr(chan->fragmentSendCount + i, 0, (size_t)(count - i));
            if (!found)
                return count;
            i = (int)((const uint8_t *)found - chan->fragmentSendCount);
        }
        // Pass 0 sends what has a count of 0. Once all have gone out, the pass becomes 1 and
        // unacknowledged fragments with a count of 1 qualify; sending one raises its count to 2,
        // so it waits for the next pass while the others get their turn.
        if (!FragmentMarked(chan->fragmentMask, i) && chan->fragmentSendCount[i] <= chan->resendPass)
            return i;
    }
    return count;
}

// Writes the low byte first whatever the host's byte order, and returns the position behind the
// value so that calls can be chained. 1164 in two bytes becomes 8C 04.
int PutLittle(uint8_t *out, int at, uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out[at + k] = (uint8_t)(value >> (8 * k));
    return at + bytes;
}

// A fragment's index, last index, size and length: read straight from the
// datagram when all six bytes are there, else through the readers (which
// flag the shortage).
void ReadFragmentHeader(Msg *msg, int *index, int *lastIndex, int *size, int *length)
{
    if (!msg->splitData && msg->readCount >= 0 && msg->curSize - msg->readCount >= 6)
    {
        // The two 16-bit fields are sign-extended, so a length of FF FF arrives as -1 and
        // ProcessPacket's range check rejects it.
        const uint8_t *p = msg->data + msg->readCount;
        *index = p[0];
        *lastIndex = p[1];
        *size = (int)(int16_t)(p[2] | (p[3] << 8));
        *length = (int)(int16_t)(p[4] | (p[5] << 8));
        // Moves on as the readers would, since ProcessPacket compares the bytes left after the
        // header with the stated length.
        msg->readCount += 6;
        return;
    }
    *index = MSG_ReadByte(msg);
    *lastIndex = MSG_ReadByte(msg);
    *size = MSG_ReadShort(msg);
    *length = MSG_ReadShort(msg);
}

// All fragments of a message share one sequence number, so it moves on only here. With
// unsentFragments cleared, ReadAck ignores acknowledgements that arrive late.
void FinishUnsent(NetChan *chan)
{
    ++chan->outgoingSequence;
    chan->unsentFragments = 0;
    chan->fragmentAcksWanted = 0;
}

void Drop(const NetChan *chan, int sequence, const char *why)
{
    // Only reports; the channel is not changed. Callers pair it with false in one return
    // statement.
    if ((net_showdrop && net_showdrop->current.enabled) || ShowPackets(chan))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] %s: Dropped fragment of %i: %s\n", NET_SocketName(chan->sock),
                   NET_AdrToString(chan->remoteAddress), sequence, why);
}

void SendAck(NetChan *chan, int sequence, int index, int lastIndex, int size, int length, bool complete)
{
    uint8_t buffer[2048];
    Msg ack;
    MSG_Init(&ack, buffer, sizeof(buffer));
    MSG_WriteLong(&ack, (int)((uint32_t)sequence | SEQ_FRAGMENT | SEQ_FRAGMENT_ACK));
    // Only the client side adds the qport, because a server channel reads a short after the
    // sequence word of every packet. The two must stay in step.
    if (chan->sock == NS_CLIENT)
        MSG_WriteShort(&ack, chan->qport);
    MSG_WriteByte(&ack, index);
    MSG_WriteByte(&ack, lastIndex);
    MSG_WriteShort(&ack, size);
    MSG_WriteShort(&ack, length);
    // The whole mask goes out each time, so a later acknowledgement makes up for a lost one. For a
    // completed message all bits are sent, because the channel's own mask was cleared when the
    // message was handed over.
    for (int k = 0; k < NETCHAN_MAX_FRAGMENTS / 32; ++k)
        MSG_WriteLong(&ack, complete ? -1 : (int)chan->fragmentMask[k]);
    NET_SendPacket(chan->sock, kFragmentsViaRouter, ack.curSize, ack.data, chan->remoteAddress);
}

void ReadAck(NetChan *chan, Msg *msg, uint32_t word)
{
    // The sequence word, and the qport on a server, are already read. Index, last index and length
    // are read only to reach the mask behind them.
    MSG_ReadByte(msg);
    MSG_ReadByte(msg);
    int size = MSG_ReadShort(msg);
    MSG_ReadShort(msg);
    uint32_t mask[NETCHAN_MAX_FRAGMENTS / 32];
    for (int k = 0; k < NETCHAN_MAX_FRAGMENTS / 32; ++k)
        mask[k] = (uint32_t)MSG_ReadLong(msg);
    // Checked after the last read and before anything is applied, so a mask that was cut short
    // marks nothing.
    if (msg->overflowed)
        return;
    if (size != NETCHAN_FRAGMENT_SIZE)
        Com_Printf(CON_CHANNEL_SYSTEM, "%08d: [%s] Warning: Invalid fragment size %d\n", Sys_Milliseconds(),
                   NET_AdrToString(chan->remoteAddress), size);
    // The mask's bits mean something only for the message now going out. One for sequence 8 that
    // arrives while 9 is being sent would otherwise mark fragments of 9 as delivered.
    if ((int)(word & SEQ_FRAGMENT_MASK) != chan->outgoingSequence || !chan->unsentFragments ||
        !chan->fragmentAcksWanted)
        return;
    // Bits are only added, so an older acknowledgement that arrives after a newer one cannot take
    // a mark back.
    for (int k = 0; k < NETCHAN_MAX_FRAGMENTS / 32; ++k)
        chan->fragmentMask[k] |= mask[k];
}
}   // namespace

void Netchan_Init(int seed)
{
    // Sixteen bits, because the qport travels as a two-byte field.
    netchan_qport = seed & 0xFFFF;
    net_showpackets = Dvar_RegisterInt("showpackets", 0, 0, 2, 0, "Show packets");
    net_showdrop = Dvar_RegisterBool("showdrop", false, 0, "Show dropped packets");
    net_packetDebug = Dvar_RegisterBool("packetDebug", false, 0, "Enable packet debugging information");
    net_profile = Dvar_RegisterInt("net_profile", 0, 0, 2, 0, "Profile network performance");
    net_showprofile = Dvar_RegisterInt("net_showprofile", 0, 0, 3, 0, "Show network profiling display");
    Dvar_RegisterBool("net_minigraph", false, 0, "Show the small network profile display");
    Dvar_RegisterBool("msg_printEntityNums", false, 0, "Print entity numbers");
    Dvar_RegisterBool("msg_dumpEnts", false, 0, "Print snapshot entity info");
    Dvar_RegisterBool("msg_hudelemspew", false, 0, "Debug hudelem fields changing");
    // Keeps a second call from adding the command again.
    if (!Cmd_FindCommand("net_dumpprofile"))
        Cmd_AddCommand("net_dumpprofile", Net_DumpProfile_f, &netchan_dumpProfileCmd);
}

int Netchan_GetQport()
{
    return netchan_qport;
}

// The channel keeps pointers to both buffers without copying or freeing them, so they must outlive
// its use. Netchan_Transmit checks against the size of the first, ProcessPacket against that of
// the second.
void Netchan_Setup(int sock, NetChan *chan, NetAdr adr, int qport, uint8_t *unsentBuffer, int unsentBufferSize,
                   uint8_t *fragmentBuffer, int fragmentBufferSize)
{
    memset(chan, 0, sizeof(*chan));
    chan->sock = sock;
    chan->remoteAddress = adr;
    chan->qport = qport;
    chan->unsentBuffer = unsentBuffer;
    chan->unsentBufferSize = unsentBufferSize;
    chan->fragmentBuffer = fragmentBuffer;
    chan->fragmentBufferSize = fragmentBufferSize;
    // Sending starts one above the incoming 0, so that the first packet counts as new at the other
    // end; 0 would be dropped there as a repeat.
    chan->outgoingSequence = 1;
    chan->incomingSequence = 0;
    NetProf_PrepProfiling(&chan->prof);
}

void Netchan_SendFragment(NetChan *chan, int length, int index, int lastIndex)
{
    // The header goes in front of the data straight from the unsent copy.
    uint8_t header[12];
    // The client's header fills all 12 bytes: 4 for the word, 2 for the qport, 1 and 1 for the
    // indexes, 2 and 2 for size and length. The server's takes 10. ReadFragmentHeader reads the
    // last six in this order.
    int at = 0;
    uint32_t word = (uint32_t)chan->outgoingSequence | SEQ_FRAGMENT;
    if (chan->fragmentAcksWanted)
        word |= SEQ_ACKS_WANTED;
    at = PutLittle(header, at, word, 4);
    if (chan->sock == NS_CLIENT)
        at = PutLittle(header, at, (uint32_t)chan->qport, 2);
    at = PutLittle(header, at, (uint32_t)index, 1);
    at = PutLittle(header, at, (uint32_t)lastIndex, 1);
    at = PutLittle(header, at, NETCHAN_FRAGMENT_SIZE, 2);
    at = PutLittle(header, at, (uint32_t)length, 2);
    // The offset uses the full fragment size even for a short last fragment: index 2 starts at
    // byte 2328.
    NET_SendPacketParts(chan->sock, kFragmentsViaRouter, header, at, chan->unsentBuffer + index * NETCHAN_FRAGMENT_SIZE,
                        length, chan->remoteAddress);
    const int size = at + length;
    if (net_profile && net_profile->current.integer)
        NetProf_AddPacket(&chan->prof.send, size, 1);
    if (net_showprofile && (net_showprofile->current.integer & 2))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send%s: %i\n", NET_SocketName(chan->sock), " fragment", size);
    if (ShowPackets(chan))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send %4i : s=%i fragment=%i,%i\n", NET_SocketName(chan->sock), size,
                   chan->outgoingSequence, index, length);
}

// Sends at most one fragment per call, so the caller keeps calling while unsentFragments is set. A
// true result does not mean that a datagram went out: a call may only finish the message or start
// the next pass.
bool Netchan_TransmitNextFragment(NetChan *chan)
{
    int count = FragmentCount(chan->unsentLength);
    if (AllMarked(chan->fragmentMask, count))
    {
        FinishUnsent(chan);
        return true;
    }
    const int i = NextEligible(chan, 0, count);
    if (i < count)
    {
        // Held at 255, since wrapping to 0 would make the fragment look as if it had never been
        // sent.
        if (chan->fragmentSendCount[i] < 255)
            ++chan->fragmentSendCount[i];
        // A message of 3000 bytes goes out as 1164, 1164 and 672.
        int rest = chan->unsentLength - i * NETCHAN_FRAGMENT_SIZE;
        Netchan_SendFragment(chan, rest < NETCHAN_FRAGMENT_SIZE ? rest : NETCHAN_FRAGMENT_SIZE, i, count - 1);
        // Without acknowledgements each fragment goes out once, so the message is done with the
        // last one.
        if (!chan->fragmentAcksWanted && i == count - 1)
            FinishUnsent(chan);
        return true;
    }
    // Everything has been sent as often as this pass allows but some of it is not acknowledged.
    // This call sends nothing; the next one starts again from the lowest unacknowledged fragment.
    if (chan->fragmentAcksWanted)
        ++chan->resendPass;
    else
        FinishUnsent(chan);
    return true;
}

// Repeats the choice of Netchan_TransmitNextFragment without changing the channel, so the two must
// be kept alike. The result counts data bytes without the header, and 0 means that the next call
// only finishes the message.
int Netchan_NextFragmentLength(const NetChan *chan)
{
    int count = FragmentCount(chan->unsentLength);
    if (AllMarked(chan->fragmentMask, count))
        return 0;
    const int i = NextEligible(chan, 0, count);
    if (i < count)
    {
        int rest = chan->unsentLength - i * NETCHAN_FRAGMENT_SIZE;
        return rest < NETCHAN_FRAGMENT_SIZE ? rest : NETCHAN_FRAGMENT_SIZE;
    }
    // Nothing qualifies in this pass, so a full fragment is reported as the upper bound.
    return NETCHAN_FRAGMENT_SIZE;
}

// Must not be called while unsentFragments is set: a new long message would overwrite the one
// still going out, and a short one would move the sequence number its remaining fragments use.
bool Netchan_Transmit(NetChan *chan, int length, const uint8_t *data, bool fragmentAcksWanted, bool viaRouter)
{
    if (length > NETCHAN_MAX_MESSAGE || length < 0)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Netchan_Transmit: length = %i", length);
    NetProf_PrepProfiling(&chan->prof);
    // A message of exactly one fragment's size already takes this path, as a single fragment; 1163
    // bytes is the longest sent whole.
    if (length >= NETCHAN_FRAGMENT_SIZE)
    {
        if (length > chan->unsentBufferSize)
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Netchan_Transmit: length = %i", length);
        chan->unsentFragments = 1;
        chan->unsentLength = length;
        chan->fragmentAcksWanted = fragmentAcksWanted;
        chan->resendPass = 0;
        chan->fragmentLength = 0;
        memset(chan->fragmentMask, 0, sizeof(chan->fragmentMask));
        memset(chan->fragmentSendCount, 0, sizeof(chan->fragmentSendCount));
        // Later calls send the remaining fragments from this copy, so the caller may reuse data at
        // once.
        memcpy(chan->unsentBuffer, data, (size_t)length);
        Netchan_TransmitNextFragment(chan);
        return true;
    }
    uint8_t buffer[NETCHAN_DATAGRAM_SIZE];
    Msg send;
    MSG_Init(&send, buffer, sizeof(buffer));
    MSG_WriteLong(&send, chan->outgoingSequence);
    // The number is used up whether or not the send below succeeds. The copy is for the log line.
    int sequence = chan->outgoingSequence++;
    if (chan->sock == NS_CLIENT)
        MSG_WriteShort(&send, chan->qport);
    MSG_WriteData(&send, data, length);
    bool packetDebug = net_packetDebug && net_packetDebug->current.enabled;
    if (packetDebug)
    {
        Com_Printf(CON_CHANNEL_SYSTEM, "Adding %i byte payload to packet\n", length);
        Com_Printf(CON_CHANNEL_SYSTEM, "Sending %i byte packet\n", send.curSize);
    }
    bool sent = NET_SendPacket(chan->sock, viaRouter, send.curSize, send.data, chan->remoteAddress);
    if (net_profile && net_profile->current.integer)
        NetProf_AddPacket(&chan->prof.send, send.curSize, 0);
    if (net_showprofile && (net_showprofile->current.integer & 2))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send%s: %i\n", NET_SocketName(chan->sock), "", send.curSize);
    if (ShowPackets(chan))
    {
        const uint8_t *ip = chan->remoteAddress.ip;
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] send->%u.%u.%u.%u (%4i bytes) : s=%i ack=%i\n", NET_SocketName(chan->sock),
                   ip[0], ip[1], ip[2], ip[3], send.curSize, sequence, chan->incomingSequence);
    }
    return sent;
}

namespace
{
// The channel's reading of one packet. in holds the packet; a whole message
// and a completed reassembly end up in out (which is in itself when the
// packet was received into the caller's message), so a fragment's data goes
// from the packet straight into the reassembly buffer.
bool ProcessPacket(NetChan *chan, Msg *in, Msg *out)
{
    Msg *msg = in;
    NetProf_PrepProfiling(&chan->prof);
    MSG_BeginReading(msg);
    uint32_t word = (uint32_t)MSG_ReadLong(msg);
    // Skips the qport that client channels put in; its value is not used here.
    if (chan->sock == NS_SERVER)
        MSG_ReadShort(msg);
    if (msg->overflowed)
        return false;
    const bool fragmented = (word & SEQ_FRAGMENT) != 0;
    const bool acksWanted = fragmented && (word & SEQ_ACKS_WANTED);
    // Handled before the sequence checks, because an acknowledgement carries the number of a
    // message this side sent, which says nothing about incomingSequence.
    if (fragmented && (word & SEQ_FRAGMENT_ACK))
    {
        ReadAck(chan, msg, word);
        return false;
    }
    const int sequence = fragmented ? (int)(word & SEQ_FRAGMENT_MASK) : (int)word;
    const bool repeat = sequence == chan->incomingSequence;
    // Gaps are accepted: after 4, packet 7 is taken, and 5 and 6 are dropped if they come later. A
    // repeat passes only when its sender wants acknowledgements, since it may have missed the last
    // one and would go on resending without an answer.
    if (sequence < chan->incomingSequence || (repeat && !acksWanted))
    {
        if ((net_showdrop && net_showdrop->current.enabled) || ShowPackets(chan))
            Com_Printf(CON_CHANNEL_SYSTEM, "[%s] %s: Out of order packet %i at %i\n", NET_SocketName(chan->sock),
                       NET_AdrToString(chan->remoteAddress), sequence, chan->incomingSequence);
        return false;
    }
    // Counted before the fragment checks, so a fragment rejected below still shows in the profile.
    // Acknowledgements and out-of-order packets do not.
    NetProf_AddRecv(chan, fragmented, msg->curSize);
    if (!fragmented)
    {
        if (in != out)
        {
            // Fails before incomingSequence moves, so the packet does not count as received.
            if (in->curSize > out->maxSize)
                return false;
            memcpy(out->data, in->data, (size_t)in->curSize);
            out->curSize = in->curSize;
            // The read position goes along, so the caller reads on behind the header just as when
            // the packet is in its own message.
            out->readCount = in->readCount;
            out->bit = in->bit;
            out->overflowed = 0;
        }
        chan->incomingSequence = sequence;
        return true;
    }

    int index, lastIndex, size, length;
    ReadFragmentHeader(msg, &index, &lastIndex, &size, &length);
    // Measured after the header is read; the stated length has to match it exactly, so cut or
    // padded datagrams are dropped.
    const int left = msg->curSize - msg->readCount;
    // Each fragment is checked before any of it is kept: only a full-sized
    // fragment may come before the last, so the message holds only bytes
    // that fragments wrote.
    if (msg->overflowed)
        return Drop(chan, sequence, "header cut short"), false;
    if (size != NETCHAN_FRAGMENT_SIZE)
        return Drop(chan, sequence, "fragment size is not 1164"), false;
    if (length < 0 || length > NETCHAN_FRAGMENT_SIZE || length != left)
        return Drop(chan, sequence, "length does not match the data"), false;
    // The limit on lastIndex also keeps the index inside fragmentMask, which is marked further
    // down.
    if (index > lastIndex || lastIndex >= NETCHAN_MAX_FRAGMENTS)
        return Drop(chan, sequence, "index past the last fragment"), false;
    if (index != lastIndex && length != NETCHAN_FRAGMENT_SIZE)
        return Drop(chan, sequence, "short fragment before the last"), false;
    // Computed in 64 bits and checked before the write: index 2 with 672 bytes needs a buffer of
    // at least 3000.
    if ((int64_t)index * NETCHAN_FRAGMENT_SIZE + length > chan->fragmentBufferSize)
        return Drop(chan, sequence, "fragment does not fit the buffer"), false;
    // A newer message replaces a partly assembled older one, whose fragments are then given up.
    // For the message in progress the last index has to stay the same, because completion is
    // judged against it.
    if (sequence > chan->fragmentSequence)
    {
        chan->fragmentSequence = sequence;
        chan->fragmentLength = 0;
        chan->fragmentLastIndex = lastIndex;
        memset(chan->fragmentMask, 0, sizeof(chan->fragmentMask));
    }
    else if (sequence < chan->fragmentSequence && !repeat)
    {
        return Drop(chan, sequence, "older than the message being reassembled"), false;
    }
    else if (!repeat && lastIndex != chan->fragmentLastIndex)
    {
        return Drop(chan, sequence, "last index changed"), false;
    }
    // This message was already delivered, so the data is ignored and the sender is told that every
    // fragment arrived, which lets it finish.
    if (acksWanted && repeat)
    {
        SendAck(chan, sequence, index, lastIndex, size, length, true);
        return false;
    }
    // Read before the mark is set. A duplicate is still acknowledged but adds nothing to
    // fragmentLength.
    const bool already = FragmentMarked(chan->fragmentMask, index);
    // Set before the acknowledgement goes out, so that the mask sent includes this fragment.
    MarkFragment(chan->fragmentMask, index);
    if (acksWanted)
        SendAck(chan, sequence, index, lastIndex, size, length, false);
    if (!already)
    {
        // Placed by index, so fragments may arrive in any order. As only the last may be short,
        // the finished data has no gaps.
        MSG_ReadData(msg, chan->fragmentBuffer + index * NETCHAN_FRAGMENT_SIZE, length);
        chan->fragmentLength += length;
    }
    // Only indexes up to the message's last are ever marked.
    if (MarkedCount(chan->fragmentMask) != lastIndex + 1)
        return false;
    msg = out;
    // Four bytes more than the data, for the sequence word put in front.
    if (chan->fragmentLength + 4 > msg->maxSize)
        return false;
    const int total = chan->fragmentLength;
    // Rebuilds the layout of an unfragmented packet: the sequence, low byte first, then the data.
    // The read below steps over that word, so the caller starts at the data in both cases.
    memcpy(msg->data + 4, chan->fragmentBuffer, (size_t)total);
    msg->data[0] = (uint8_t)sequence;
    msg->data[1] = (uint8_t)(sequence >> 8);
    msg->data[2] = (uint8_t)(sequence >> 16);
    msg->data[3] = (uint8_t)(sequence >> 24);
    msg->curSize = total + 4;
    chan->fragmentLength = 0;
    memset(chan->fragmentMask, 0, sizeof(chan->fragmentMask));
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    // Moved only once the message is whole; earlier, its remaining fragments would be taken for
    // repeats.
    chan->incomingSequence = sequence;
    return true;
}
}   // namespace

bool Netchan_Process(NetChan *chan, Msg *msg)
{
    // Packet and result may share a message, because a fragment's data is already in the
    // reassembly buffer when the result is written over it.
    return ProcessPacket(chan, msg, msg);
}

bool Netchan_ProcessPacket(NetChan *chan, const uint8_t *packet, int length, Msg *msg)
{
    Msg in;
    memset(&in, 0, sizeof(in));
    // The cast only fits the Msg field; the packet is read, not written. What the caller gets is
    // copied into msg, so the packet need not outlive the call.
    MSG_InitReadOnly(&in, const_cast<uint8_t *>(packet), length);
    in.readCount = 0;
    in.bit = 0;
    return ProcessPacket(chan, &in, msg);
}

// The slot must hold NETCHAN_RELIABLE_COMMAND_SIZE bytes. Longer text is cut to one less, leaving
// room for the terminator, and empty text gives an empty slot; both are still stored after the
// warning.
void Netchan_CopyReliableCommand(const char *text, char *slot)
{
    int length = (int)strlen(text);
    if (length >= NETCHAN_RELIABLE_COMMAND_SIZE)
        Com_PrintWarning(CON_CHANNEL_SYSTEM,
                         "WARNING: Reliable command is too long (%i/%i) and will be truncated: '%s'\n", length,
                         NETCHAN_RELIABLE_COMMAND_SIZE, text);
    else if (!length)
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "WARNING: Empty reliable command\n");
    int i = 0;
    for (; i < length && i < NETCHAN_RELIABLE_COMMAND_SIZE - 1; ++i)
    {
        uint8_t c = (uint8_t)text[i];
        // Replacement is one for one, so the length stays the same, and no '%' is left in the
        // stored text: "50%" becomes "50.". Without the unsigned copy, 0x92 would not match where
        // char is signed.
        slot[i] = c == 0x92 ? '\'' : c == '%' ? '.' : (char)c;
    }
    slot[i] = 0;
}

// Follows the variable without a change callback: setup, sending and receiving each call it, so a
// channel notices a switch at its next use.
void NetProf_PrepProfiling(NetProfileInfo *prof)
{
    if (!net_profile)
        return;
    if (net_profile->current.integer)
    {
        if (!netprof_on)
        {
            const Dvar *running = Dvar_FindVar("sv_running");
            bool server = running && running->current.enabled;
            // A value of 2 reports the client even while a server runs.
            const char *mode = server && net_profile->current.integer != 2 ? "server" : "client1";
            Com_Printf(CON_CHANNEL_SYSTEM, "Net Profiling turned on: %s\n", mode);
            netprof_on = true;
        }
        // Clears each channel once, at its first call after profiling comes on, so old figures do
        // not mix with new ones.
        if (!prof->enabled)
        {
            memset(prof, 0, sizeof(*prof));
            prof->enabled = 1;
        }
    }
    else
    {
        if (netprof_on)
        {
            Com_Printf(CON_CHANNEL_SYSTEM, "Net Profiling turned off\n");
            netprof_on = false;
        }
        if (prof->enabled)
            memset(prof, 0, sizeof(*prof));
    }
}

void NetProf_AddPacket(NetProfileStream *stream, int size, int fragment)
{
    // Advances before writing, so currentPacket names the newest entry. After a clear the first
    // packet lands in slot 1, and when the ring is full the oldest entry is overwritten.
    stream->currentPacket = (stream->currentPacket + 1) % NETPROF_PACKET_COUNT;
    NetProfilePacket &packet = stream->packets[stream->currentPacket];
    packet.time = Sys_Milliseconds();
    packet.size = size;
    packet.fragment = fragment;
}

void NetProf_AddRecv(NetChan *chan, int fragment, int size)
{
    // Tested here, whereas the senders test it themselves before calling NetProf_AddPacket, which
    // records without asking.
    if (!net_profile || !net_profile->current.integer)
        return;
    NetProf_AddPacket(&chan->prof.receive, size, fragment);
    if (net_showprofile && (net_showprofile->current.integer & 2))
        Com_Printf(CON_CHANNEL_SYSTEM, "[%s] recieve%s: %i\n", NET_SocketName(chan->sock), fragment ? " fragment" : "",
                   size);
}
