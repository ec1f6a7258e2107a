// The saved-game loads of the operator: "loadgame" names a save in the
// player's profile folder, "loadgame_continue" the last one saved; either
// leaves its name pending for the next server frame, which takes it out and
// starts the save's map.
#include <string.h>

#include "core/core.h"
#include "game/game.h"
#include "party/party.h"
#include "server/sv_operator_local.h"
#include "server/sv_save_local.h"
#include "server/server.h"

namespace
{
char sv_pendingLoad[SV_SAVE_PATH_SIZE];
char sv_loadingSave[SV_SAVE_PATH_SIZE];

// The load command's name as a path under "save/" with the extension; false
// (with its message) when it does not fit.
bool SV_FormSaveName(const char *argument, char *name)
{
    const bool underSave = !strncmp(argument, "save", 4) && (argument[4] == '/' || argument[4] == '\\');
    int length = underSave ? Com_sprintf(name, SV_SAVE_PATH_SIZE, "%s", argument)
                           : Com_sprintf(name, SV_SAVE_PATH_SIZE, "save/%s", argument);
    if (length < 0)
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, underSave ? "filename '%s' is too long" : "filename 'save/%s' is too long",
                   argument);
        return false;
    }
    if (!SV_HasSaveExtension(name))
    {
        if (Com_sprintf(name + length, SV_SAVE_PATH_SIZE - length, ".svg") < 0)
        {
            name[length] = 0;
            Com_Printf(CON_CHANNEL_DONT_FILTER, "filename '%s' is too long", name);
            return false;
        }
    }
    for (char *c = name; *c; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }
    return true;
}

void SV_RaiseNoSave()
{
    SV_ClearPendingLoad();
    SV_ClearMapRestartRequest();
    Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Unable to find save.");
}
}   // namespace

void SV_SetLoadingSave(const char *path)
{
    I_strncpyz(sv_loadingSave, path ? path : "", (int)sizeof(sv_loadingSave));
}

const char *SV_GetLoadingSave()
{
    return sv_loadingSave;
}

void SV_SetPendingLoad(const char *name)
{
    if (!SV_IsValidSaveName(name))
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Bad savegame name %s\n", name);
        SV_ClearPendingLoad();
        return;
    }
    I_strncpyz(sv_pendingLoad, name, (int)sizeof(sv_pendingLoad));
}

bool SV_HasPendingLoad()
{
    return sv_pendingLoad[0] != 0;
}

void SV_ClearPendingLoad()
{
    sv_pendingLoad[0] = 0;
}

const char *SV_GetPendingLoad()
{
    return sv_pendingLoad;
}

bool SV_TakePendingLoad(char *saveName, int saveNameSize, char *mapName, int mapNameSize)
{
    char name[SV_SAVE_PATH_SIZE];
    I_strncpyz(name, sv_pendingLoad, (int)sizeof(name));
    SV_ClearPendingLoad();
    if (!name[0] || (int)strlen(name) >= saveNameSize)
        return false;
    if (!SV_GetSaveMapName(name, mapName, mapNameSize))
        return false;
    I_strncpyz(saveName, name, saveNameSize);
    return true;
}

void SV_LoadGame_f()
{
    if (Cmd_ServerArgc() < 2 || !Cmd_ServerArgv(1)[0])
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "You must specify a savegame to load\n");
        return;
    }
    const char *profile = Dvar_GetString("com_playerProfile");
    if (Com_PlayerProfilesAvailable() && !profile[0])
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Can't load a savegame without a player profile selected.\n");
        return;
    }
    char name[SV_SAVE_PATH_SIZE];
    if (!SV_FormSaveName(Cmd_ServerArgv(1), name))
        return;
    // Without a profile (none to select, as on a dedicated server) the save
    // lies in the game's own "save" folder.
    char path[SV_SAVE_PATH_SIZE];
    if (profile[0])
        Com_BuildPlayerProfilePath(path, (int)sizeof(path), "%s", name);
    else
        I_strncpyz(path, name, (int)sizeof(path));
    // The profile's folder and the name must fit whole, or another save
    // would load.
    if (profile[0] && strlen("profiles/") + strlen(profile) + 1 + strlen(name) >= sizeof(path))
    {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "filename '%s' is too long", path);
        SV_ClearPendingLoad();
        return;
    }
    SV_SetPendingLoad(path);
    if (SV_HasPendingLoad() && !SV_IsRunning())
        SV_ProcessPendingMapChange();
}

void SV_LoadGameContinue_f()
{
    char name[SV_SAVE_PATH_SIZE];
    I_strncpyz(name, SV_SaveGamesDisabled() ? "dummy" : Dvar_GetString("sv_lastSaveGame"), (int)sizeof(name));
    SV_SetPendingLoad(name);
    if (!SV_HasPendingLoad() ||
        (!SaveGame_HoldsSave(name) && !SaveGame_IsCurrentVersion(name)))
        SV_RaiseNoSave();
    if (!SV_IsRunning() && !SV_ProcessPendingMapChange())
        SV_RaiseNoSave();
}
