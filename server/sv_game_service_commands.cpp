// The game services' console commands: difficulty, developer saves, saved
// games and script memory.
// Stand-in: the saved-game header check, the commit to the save device, the
// script memory statistics and the skill's scaling join with the game
// services; the commands exist so that menus and the console find them.
#include <string.h>

#include "server/sv_local.h"

namespace
{
void SV_SetDifficulty(int skill)
{
    Dvar_SetIntByName("g_gameskill", skill);
    SV_ApplyGameSkill();
}

void SV_DifficultyEasy_f()
{
    SV_SetDifficulty(0);
}

void SV_DifficultyMedium_f()
{
    SV_SetDifficulty(1);
}

void SV_DifficultyHard_f()
{
    SV_SetDifficulty(2);
}

void SV_DifficultyFu_f()
{
    SV_SetDifficulty(3);
}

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

struct SvCommandDef
{
    const char *name;
    ConsoleCommandHandler handler;
};

// In registration order.
const SvCommandDef kGameServiceCommands[] = {
    {"update_sv_savegameavailable", SV_UpdateSaveGameAvailable_f},
    {"scriptUsage", SV_ScriptUsage_f},
    {"difficultyEasy", SV_DifficultyEasy_f},
    {"difficultyMedium", SV_DifficultyMedium_f},
    {"difficultyHard", SV_DifficultyHard_f},
    {"difficultyFu", SV_DifficultyFu_f},
    {"stringUsage", SV_StringUsage_f},
    {"devsave", SV_DevSave_f},
    {"savegame_lastcommit", SV_SaveGameLastCommit_f},
};
enum
{
    SV_GAME_SERVICE_COMMANDS = sizeof(kGameServiceCommands) / sizeof(kGameServiceCommands[0]),
};
ConsoleCommand sv_gameServiceConsoleCommands[SV_GAME_SERVICE_COMMANDS];
ConsoleCommand sv_gameServiceServerCommands[SV_GAME_SERVICE_COMMANDS];
}   // namespace

void SV_AddGameServiceCommands()
{
    // Each command is a console placeholder, so that the console knows and
    // completes the name, and the server command with the handler.
    for (int i = 0; i < SV_GAME_SERVICE_COMMANDS; ++i)
    {
        Cmd_AddCommand(kGameServiceCommands[i].name, Cmd_ServerCommandStub, &sv_gameServiceConsoleCommands[i]);
        Cmd_AddServerCommand(kGameServiceCommands[i].name, kGameServiceCommands[i].handler,
                             &sv_gameServiceServerCommands[i]);
    }
}
