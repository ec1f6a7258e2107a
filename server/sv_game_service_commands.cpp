// The game services' console commands about saved games and script memory.
// Stand-in: the saved-game header check, the commit to the save device and
// the script memory statistics join with the saved-game side; the commands
// exist so that menus and the console find them.
#include <string.h>

#include "server/sv_local.h"

void SV_UpdateSaveGameAvailable_f()
{
    Dvar_SetBoolByName("sv_saveDeviceAvailable", true);
    // No saved game of the current version can be read yet.
    Dvar_SetBoolByName("sv_saveGameAvailable", false);
}

void SV_ScriptUsage_f()
{
    Scr_DumpScriptThreads(SCRIPTINSTANCE_SERVER);
}

void SV_StringUsage_f() {}

void SV_SaveGameLastCommit_f() {}

void SV_DevSave_f()
{
    if (!sv_running->current.enabled || sv.state != SS_GAME)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Game is not running.\n");
        return;
    }
    if (!sv_cheats || !sv_cheats->current.enabled)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Saving games from the console is cheat protected.\n");
        return;
    }
    if (Dvar_FindVar("g_reloading") && Dvar_GetInt("g_reloading"))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "savegame request ignored\n");
        return;
    }
    char name[1024];
    Cmd_ServerArgvBuffer(1, name, sizeof(name));
    if (!name[0])
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "syntax: devsave <name>\n");
        return;
    }
    if (char *dot = strrchr(name, '.'))
        *dot = 0;
    char description[256];
    char third[64];
    Cmd_ServerArgvBuffer(2, description, sizeof(description));
    Cmd_ServerArgvBuffer(3, third, sizeof(third));
    SV_QueueSave(0, name, description, third, 2, 0);
}
