// The connected clients that are not on the loopback, as the game's event
// carriers count them.
#include "server/server.h"

#include "server/sv_client_local.h"
#include "server/sv_local.h"

namespace
{
// Remote clients a test asks for on top of the slots' own.
int sv_extraRemoteClients;
}   // namespace

int SV_CountRemoteClients()
{
    int count = sv_extraRemoteClients;
    for (const ServerClient &cl : svs.clients)
        count += cl.state >= SV_CS_CONNECTED && !SV_IsLoopbackClient(&cl);
    return count;
}

void SV_SetRemoteClientCount(int count)
{
    sv_extraRemoteClients = count < 0 ? 0 : count;
}
