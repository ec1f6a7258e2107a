// What the client commands use of the path graph, the AI console and the
// weapon items until those parts exist.
#include "game/g_cmds.h"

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

// Stand-in: spawning a weapon item for the player to pick up is recorded until items spawn.
void G_CmdGiveWeaponItem(GameEntity *, int itemIndex)
{
    ++g_cmdStandinCalls.weaponItemsGiven;
    g_cmdStandinCalls.lastWeaponItem = itemIndex;
}
