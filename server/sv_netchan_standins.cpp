// Stand-in: message numbers per client slot, set by tests, until the network channel keeps them.
#include "server/server.h"

namespace
{
int s_outgoing[SV_MAX_CLIENTS];
int s_acknowledged[SV_MAX_CLIENTS];

bool InSlots(int clientNum)
{
    return clientNum >= 0 && clientNum < SV_MAX_CLIENTS;
}
}   // namespace

int SV_GetClientOutgoingSequence(int clientNum)
{
    return InSlots(clientNum) ? s_outgoing[clientNum] : 0;
}

int SV_GetClientLastAcknowledged(int clientNum)
{
    return InSlots(clientNum) ? s_acknowledged[clientNum] : 0;
}

void SV_SetClientSequences(int clientNum, int outgoing, int acknowledged)
{
    if (!InSlots(clientNum))
        return;
    s_outgoing[clientNum] = outgoing;
    s_acknowledged[clientNum] = acknowledged;
}
