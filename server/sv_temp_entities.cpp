// The connected clients that are not on the loopback, as the game's event
// carriers count them.
#include "server/server.h"

namespace
{
// Stand-in until the server keeps client slots: the count a test sets.
int sv_remoteClientCount;
}   // namespace

int SV_CountRemoteClients()
{
    return sv_remoteClientCount;
}

void SV_SetRemoteClientCount(int count)
{
    sv_remoteClientCount = count < 0 ? 0 : count;
}
