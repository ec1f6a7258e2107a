// The map commands "spmap", "map", "devmap" and "spdevmap": each is a console
// command whose function is the common placeholder, so that the console knows
// and completes the name, and a server command with the real handler.
// Stand-in: the other operator commands (restarts, saved games, kicks and
// bans, status) come with the clients; no player profiles exist yet, so a
// map starts without one.
#include <string.h>

#include "database/database.h"
#include "server/sv_local.h"

namespace
{
// Unlocks cheats on any map command while "developer" is 2.
const int SV_CHEAT_UNLOCK_NUMBER = 4711;

const char *const sv_mapCommandNames[] = {"spmap", "map", "devmap", "spdevmap"};
ConsoleCommand sv_mapConsoleCommands[4];
ConsoleCommand sv_mapServerCommands[4];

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

bool SV_CheatsUnlocked()
{
    const Dvar *cow = Dvar_FindVar("thereisacow");
    return cow && Dvar_GetInt("thereisacow") == SV_CHEAT_UNLOCK_NUMBER && Dvar_GetInt("developer") == 2;
}
}   // namespace

void SV_MapNameFromArgument(const char *argument, char *out)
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
}

void SV_Map_f()
{
    if (Cmd_ServerArgc() < 2)
        return;
    char argument[SV_MAP_NAME_SIZE * 4];
    I_strncpyz(argument, Cmd_ServerArgv(1), sizeof(argument));
    I_strlwr(argument);
    // No saved game can be read yet, so none can name its map.
    if (strstr(argument, ".svg"))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unable to extract map string name from save game.");

    char map[SV_MAP_NAME_SIZE];
    SV_MapNameFromArgument(argument, map);
    if (!SV_MapExistsForCommand(map))
        return;
    for (char *c = map; *c; ++c)
    {
        if (*c == '\\' || *c == ':')
            *c = '/';
    }
    // The command's name is read before the spawn runs other commands.
    const bool devmap = !strcmp(Cmd_ServerArgv(0), "devmap");
    SV_SpawnServer(map, false, false);
    Dvar_SetBool(Dvar_FindVar("sv_cheats"), devmap || SV_CheatsUnlocked());
    if (com_introPlayed)
        Dvar_SetBool(com_introPlayed, true);
    // The command ends here without the load error that would open the
    // interface's error menu: with no interface to open it, that error would
    // end the level just started.
}

void SV_AddMapCommands()
{
    for (int i = 0; i < 4; ++i)
    {
        Cmd_AddCommand(sv_mapCommandNames[i], Cmd_ServerCommandStub, &sv_mapConsoleCommands[i]);
        Cmd_AddServerCommand(sv_mapCommandNames[i], SV_Map_f, &sv_mapServerCommands[i]);
        Cmd_SetAutoComplete(sv_mapCommandNames[i], "maps", "d3dbsp");
    }
}
