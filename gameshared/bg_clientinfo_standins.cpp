// The server game's player records.
#include "gameshared/bg_clientinfo.h"

namespace
{
ClientInfo g_serverClientInfo[4];
}

ClientInfo *BG_GetServerClientInfo(int clientNum)
{
    // Slots outside 0 to 3 yield null, so callers must test the result.
    if (clientNum < 0 || clientNum >= 4)
        return nullptr;
    return &g_serverClientInfo[clientNum];
}
