// The network channel: sequenced messages between a client and the server,
// cut into fragments when too large for one datagram. Included through
// net/net.h.
#pragma once

#include <stdint.h>

enum
{
    NETCHAN_FRAGMENT_SIZE = 1164,
    NETCHAN_MAX_FRAGMENTS = 128,
    NETCHAN_MAX_MESSAGE = 0x20000,   // bytes Netchan_Transmit takes at most
    NETCHAN_DATAGRAM_SIZE = 1264,
    NETCHAN_RELIABLE_COMMAND_SIZE = 512,
    NETPROF_PACKET_COUNT = 60,
};

struct NetProfilePacket
{
    int time;       // milliseconds
    int size;       // bytes
    int fragment;   // 1 for a fragment
};

struct NetProfileStream
{
    NetProfilePacket packets[NETPROF_PACKET_COUNT];
    int currentPacket;
    // Summary values the profile display computes.
    int bytesPerSecond;
    int lastBytesPerSecondTime;
    int countedPackets;
    int countedFragments;
    int fragmentPercentage;
    int largestPacket;
    int smallestPacket;
};

struct NetProfileInfo
{
    NetProfileStream send;
    NetProfileStream receive;
    int enabled;   // recording since net_profile was last switched on
};

struct NetChan
{
    int outgoingSequence;
    int sock;   // NetSrc of this end
    int incomingSequence;
    NetAdr remoteAddress;
    int qport;
    int fragmentSequence;
    int fragmentLength;
    uint8_t *fragmentBuffer;
    int fragmentBufferSize;
    int unsentFragments;
    int unsentLength;
    uint8_t *unsentBuffer;
    int unsentBufferSize;
    int fragmentAcksWanted;
    uint8_t fragmentSendCount[NETCHAN_MAX_FRAGMENTS];
    uint32_t fragmentMask[NETCHAN_MAX_FRAGMENTS / 32];
    int resendPass;
    NetProfileInfo prof;
    int fragmentLastIndex;   // last index of the message being reassembled
};

// Registers the channel's variables; the client's qport is the seed's low 16 bits.
void Netchan_Init(int seed);
int Netchan_GetQport();
void Netchan_Setup(int sock, NetChan *chan, NetAdr adr, int qport, uint8_t *unsentBuffer, int unsentBufferSize,
                   uint8_t *fragmentBuffer, int fragmentBufferSize);
// Sends a message whole or starts sending it in fragments; more than
// NETCHAN_MAX_MESSAGE bytes is a dropping error.
bool Netchan_Transmit(NetChan *chan, int length, const uint8_t *data, bool fragmentAcksWanted, bool viaRouter);
bool Netchan_TransmitNextFragment(NetChan *chan);
int Netchan_NextFragmentLength(const NetChan *chan);
void Netchan_SendFragment(NetChan *chan, int length, int index, int lastIndex);
// True when msg holds a whole message to read (its reading position behind
// the sequence word, or behind the qport on the server side).
bool Netchan_Process(NetChan *chan, Msg *msg);
// Stores a reliable command's text in a slot of NETCHAN_RELIABLE_COMMAND_SIZE bytes.
void Netchan_CopyReliableCommand(const char *text, char *slot);

void NetProf_PrepProfiling(NetProfileInfo *prof);
void NetProf_AddPacket(NetProfileStream *stream, int size, int fragment);
void NetProf_AddRecv(NetChan *chan, int fragment, int size);
