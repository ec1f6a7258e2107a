// The server game's player records, and stand-ins of the player animation
// playback that only count their calls.
#include "gameshared/bg_clientinfo.h"

BgClientInfoStandin bgClientInfoStandin;

namespace
{
ClientInfo g_serverClientInfo[4];
}

ClientInfo *BG_GetServerClientInfo(int clientNum)
{
    if (clientNum < 0 || clientNum >= 4)
        return nullptr;
    return &g_serverClientInfo[clientNum];
}

// Stand-in: the player animation playback is not built yet.
void BG_UpdatePlayerDObj(DObj *, EntityState *, ClientInfo *, uint32_t)
{
    ++bgClientInfoStandin.updateDObjCalls;
}

void BG_RunPlayerAnimation(ClientInfo *, int, EntityState *)
{
    ++bgClientInfoStandin.runAnimationCalls;
}

void BG_UpdatePlayerControllers(const EntityState *, ClientInfo *, int)
{
    ++bgClientInfoStandin.updateControllerCalls;
}
