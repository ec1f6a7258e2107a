// The operator's command table and the map commands "spmap", "map", "devmap"
// and "spdevmap". Each command is a console command whose function is the
// common placeholder, so that the console knows, completes and forwards the
// name, and a server command with the real handler.
#include <string.h>

#include "client/client.h"
#include "database/database.h"
#include "party/party.h"
#include "server/sv_local.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"

namespace
{
void SV_NoEffect_f() {}

void SV_NextLevel_f()
{
    G_RestartMap();
}

void SV_KillServer_f()
{
    SV_ShutdownForRestart("EXE_SERVERKILLED");
}

struct SvOperatorCommand
{
    const char *name;
    ConsoleCommandHandler handler;
    const char *completeDir;   // files the console offers as the argument; null for none
    const char *completeExt;
    bool dedicatedOnly;        // console chat: only a dedicated server has a console to speak from
};

const SvOperatorCommand sv_operatorCommands[] = {
    {"fast_restart", SV_FastRestart_f, nullptr, nullptr, false},
    {"map_restart", SV_FullRestart_f, nullptr, nullptr, false},
    {"checkpoint_restart", SV_CheckpointRestart_f, nullptr, nullptr, false},
    {"spmap", SV_Map_f, "maps", "d3dbsp", false},
    {"map", SV_Map_f, "maps", "d3dbsp", false},
    {"devmap", SV_Map_f, "maps", "d3dbsp", false},
    {"spdevmap", SV_Map_f, "maps", "d3dbsp", false},
    {"loadgame", SV_LoadGame_f, "save", "svg", false},
    {"nextlevel", SV_NextLevel_f, nullptr, nullptr, false},
    {"loadgame_continue", SV_LoadGameContinue_f, nullptr, nullptr, false},
    {"heartbeat", SV_NoEffect_f, nullptr, nullptr, false},
    {"onlykick", SV_OnlyKick_f, nullptr, nullptr, false},
    {"banUser", SV_BanUser_f, nullptr, nullptr, false},
    {"banClient", SV_BanClientNum_f, nullptr, nullptr, false},
    {"kick", SV_Kick_f, nullptr, nullptr, false},
    {"tempBanUser", SV_Kick_f, nullptr, nullptr, false},
    {"tempBanClient", SV_TempBanClient_f, nullptr, nullptr, false},
    {"unbanUser", SV_UnbanUser_f, nullptr, nullptr, false},
    {"clientkick", SV_ClientKick_f, nullptr, nullptr, false},
    {"status", SV_Status_f, nullptr, nullptr, false},
    {"serverinfo", SV_ServerInfo_f, nullptr, nullptr, false},
    {"systeminfo", SV_SystemInfo_f, nullptr, nullptr, false},
    {"dumpuser", SV_DumpUser_f, nullptr, nullptr, false},
    {"map_rotate", SV_MapRotate_f, nullptr, nullptr, false},
    {"gameCompleteStatus", SV_NoEffect_f, nullptr, nullptr, false},
    {"killserver", SV_KillServer_f, nullptr, nullptr, false},
    {"say", SV_ConSay_f, nullptr, nullptr, true},
    {"tell", SV_ConTell_f, nullptr, nullptr, true},
    {"setPerk", SV_SetPerk_f, nullptr, nullptr, false},
    {"collectible_list", SV_CollectibleList_f, nullptr, nullptr, false},
    {"collectible_add", SV_CollectibleAdd_f, nullptr, nullptr, false},
    {"collectible_remove", SV_CollectibleRemove_f, nullptr, nullptr, false},
    {"collectible_clear", SV_CollectibleClear_f, nullptr, nullptr, false},
    {"collectible_reset", SV_NoEffect_f, nullptr, nullptr, false},
};
constexpr int SV_OPERATOR_COMMAND_COUNT = (int)(sizeof(sv_operatorCommands) / sizeof(sv_operatorCommands[0]));
ConsoleCommand sv_operatorConsoleCommands[SV_OPERATOR_COMMAND_COUNT];
ConsoleCommand sv_operatorServerCommands[SV_OPERATOR_COMMAND_COUNT];

void SV_AddOperatorCommand(int index)
{
    const SvOperatorCommand &row = sv_operatorCommands[index];
    Cmd_AddCommand(row.name, Cmd_ServerCommandStub, &sv_operatorConsoleCommands[index]);
    Cmd_AddServerCommand(row.name, row.handler, &sv_operatorServerCommands[index]);
    if (row.completeDir)
        Cmd_SetAutoComplete(row.name, row.completeDir, row.completeExt);
}

bool SV_IsDedicated()
{
    return dedicated && dedicated->current.integer;
}

bool SV_EndsWith(const char *text, const char *tail)
{
    const size_t length = strlen(text);
    const size_t tailLength = strlen(tail);
    return length >= tailLength && !strcmp(text + length - tailLength, tail);
}

// Without fast files the compiled map must open; with them the map's zone
// must exist, in a mod's folders when a mod is set.
bool SV_MapExistsForCommand(const char *map)
{
    if (!useFastFile->current.enabled)
    {
        FileHandle f = 0;
        FS_FOpenFileRead(va("maps/%s.d3dbsp", map), &f);
        if (!f)
        {
            Com_PrintError(CON_CHANNEL_SERVER, "Can't find map %s\n", map);
            return false;
        }
        FS_FCloseFile(f);
        return true;
    }
    if (DB_ZoneFileExists(map, 0))
        return true;
    const char *modFolder = Dvar_GetString("fs_game");
    if (modFolder[0] && (DB_ZoneFileExists(map, 1) || DB_ZoneFileExists(map, 2)))
        return true;
    Com_PrintError(CON_CHANNEL_SERVER, "Can't find map \"%s\".\nA mod is required for custom maps\n", map);
    return false;
}
}   // namespace

void SV_AddOperatorCommands()
{
    for (int i = 0; i < SV_OPERATOR_COMMAND_COUNT; ++i)
    {
        if (!sv_operatorCommands[i].dedicatedOnly || SV_IsDedicated())
            SV_AddOperatorCommand(i);
    }
}

void SV_AddChatCommands()
{
    if (!SV_IsDedicated())
        return;
    for (int i = 0; i < SV_OPERATOR_COMMAND_COUNT; ++i)
    {
        if (sv_operatorCommands[i].dedicatedOnly && !Cmd_FindCommand(sv_operatorCommands[i].name))
            SV_AddOperatorCommand(i);
    }
}

bool SV_MapNameFromArgument(const char *argument, char *out)
{
    char lower[SV_MAP_NAME_SIZE * 4];
    I_strncpyz(lower, argument, sizeof(lower));
    I_strlwr(lower);
    const char *name = lower;
    if (!strncmp(name, "maps/mp/", 8))
        name += 8;
    char *end = lower + strlen(lower);
    if (SV_EndsWith(name, ".d3dbsp"))
        end -= 7;
    *end = 0;
    I_strncpyz(out, name, SV_MAP_NAME_SIZE);
    for (char *c = out; *c; ++c)
    {
        if (*c == '%')
            *c = '_';
    }
    return strlen(name) < SV_MAP_NAME_SIZE;
}

void SV_Map_f()
{
    if (Cmd_ServerArgc() < 2)
        return;
    // A dedicated server has no player to select a profile; a program with a
    // local player needs one once profiles can be selected.
    if (!SV_IsDedicated() && Com_PlayerProfilesAvailable() && !Dvar_GetString("com_playerProfile")[0])
    {
        Com_Printf(CON_CHANNEL_SERVER, "Can't load a map without a player profile selected.\n");
        return;
    }
    char argument[SV_MAP_NAME_SIZE * 4];
    I_strncpyz(argument, Cmd_ServerArgv(1), sizeof(argument));
    I_strlwr(argument);
    // A saved game names its map in its header.
    const bool fromSave = strstr(argument, ".svg") != nullptr;
    // The game loads the save by the name kept here: a cut name is another save.
    if (fromSave && strlen(argument) >= SV_SAVE_PATH_SIZE)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Refused saved game name \"%s\": too long\n", argument);
        return;
    }
    SV_SetLoadingSave(fromSave ? argument : "");
    if (fromSave)
    {
        char saveMap[SV_MAP_NAME_SIZE];
        if (!SV_GetSaveMapName(argument, saveMap, sizeof(saveMap)))
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unable to extract map string name from save game.");
        I_strncpyz(argument, saveMap, sizeof(argument));
    }

    char map[SV_MAP_NAME_SIZE];
    if (!SV_MapNameFromArgument(argument, map))
    {
        // A cut name would start another map.
        Com_PrintError(CON_CHANNEL_SERVER, "Refused map name \"%s\": too long\n", argument);
        return;
    }
    // The name becomes a path and a command line of its own at restarts.
    if (!SV_IsValidGameName(map))
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Refused map name \"%s\": only letters, digits, '_', '-' and '/'\n", map);
        return;
    }
    if (!SV_MapExistsForCommand(map))
        return;
    // The command's name is read before the spawn runs other commands.
    const bool devmap = !strcmp(Cmd_ServerArgv(0), "devmap");
    SV_SpawnServer(map, fromSave, false);
    SV_NoteMapStartFrame();
    Dvar_SetBool(Dvar_FindVar("sv_cheats"), devmap);
    if (com_introPlayed)
        Dvar_SetBool(com_introPlayed, true);
    // The command ends here without the load error that would open the
    // interface's error menu: with no interface to open it, that error would
    // end the level just started.
}
