// User commands: each runs once in the game for its client.
#include "server/sv_local.h"

#include "server/sv_client_local.h"

// Stand-in until the user-command path exists: the command is kept and run as it comes.
void SV_ClientThink(ServerClient *cl, const UserCmd *cmd)
{
    cl->lastUsercmd = *cmd;
    if (cl->state != SV_CS_ACTIVE)
        return;
    const int clientNum = SV_ClientNum(cl);
    SV_ClientGame()->setCommandTime(clientNum, cmd->serverTime);
    SV_ClientGame()->think(clientNum);
}
