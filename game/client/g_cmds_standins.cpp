// What the client commands use of the path graph and the AI console until
// those parts exist.
#include "game/client/g_cmds.h"

CmdStandinCalls g_cmdStandinCalls;

// Stand-in: the path graph has no numbered node list yet, so jumptonode finds no node.
int G_CmdPathNodeCount()
{
    return 0;
}

bool G_CmdPathNodePlacement(int, float *, float *)
{
    return false;
}

// Stand-in: the AI console command only counts its calls until the AI code answers it.
void G_CmdAIConsoleCommand(GameEntity *)
{
    ++g_cmdStandinCalls.aiCommands;
}
