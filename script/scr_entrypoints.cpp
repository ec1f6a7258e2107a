// Level entry points: the fixed lists of script files and labels that a
// level start asks for, each label's handle kept at its position in order
// (0 for one that is missing), so that the game can bind them by position.
#include "script/scr_compiler_local.h"

#include <stdio.h>
#include <string.h>

namespace
{
// Loads the scripts named in two fixed tables and appends one function handle per row to the
// caller's list. The server loader adds the "animscripts/" folder to each name, while the client
// loader uses its names as they stand and finishes with the map's script. Both go through
// GScr_LoadScriptAndLabel, which checks the name, loads the file and only then looks up the label.
// Row order is the contract with the code that binds the handles, so rows cannot be reordered here
// alone.
struct ScrLabel
{
    const char *file;
    const char *label;
};

// Files under "animscripts/".
const ScrLabel scr_animScriptLabels[SCR_ANIMSCRIPT_LABEL_COUNT] = {
    {"combat", "main"},
    {"concealment_crouch", "main"},
    {"concealment_prone", "main"},
    {"concealment_stand", "main"},
    {"cover_arrival", "main"},
    {"cover_crouch", "main"},
    {"cover_left", "main"},
    {"cover_prone", "main"},
    {"cover_right", "main"},
    {"cover_stand", "main"},
    {"cover_wide_left", "main"},
    {"cover_wide_right", "main"},
    {"death", "main"},
    {"grenade_return_throw", "main"},
    {"init", "main"},
    {"pain", "main"},
    {"move", "main"},
    {"scripted", "main"},
    {"stop", "main"},
    {"grenade_cower", "main"},
    {"flashed", "main"},
    {"scripted", "init"},
};

// The last entry is the map's own client script.
const ScrLabel scr_clientLabels[SCR_CLIENT_LABEL_COUNT - 1] = {
    {"codescripts/delete", "main"},
    {"codescripts/struct", "initstructs"},
    {"codescripts/struct", "createstruct"},
    {"clientscripts/_callbacks", "statechange"},
    {"clientscripts/_callbacks", "maprestart"},
    {"clientscripts/_callbacks", "localclientconnect"},
    {"clientscripts/_callbacks", "localclientdisconnect"},
    {"clientscripts/_callbacks", "entityspawned"},
    {"clientscripts/_callbacks", "scriptmodelspawned"},
    {"clientscripts/_footsteps", "playFootstep"},
    {"clientscripts/_callbacks", "callback_activate_exploder"},
    {"clientscripts/_callbacks", "callback_deactivate_exploder"},
    {"clientscripts/_callbacks", "level_notify"},
    {"clientscripts/_callbacks", "sound_notify"},
    {"clientscripts/_zombie_mode", "zombie_eye_callback"},
};
} // namespace

// Judges the text alone, without touching the disk. An empty name passes, and ".." is refused
// anywhere, even inside a longer word.
bool Scr_IsSafeScriptName(const char *fileName)
{
    if (fileName[0] == '/' || fileName[0] == '\\')
        return false;
    if (strstr(fileName, "..") || strchr(fileName, ':'))
        return false;
    return strlen(fileName) < SCR_MAX_FILENAME_LENGTH;
}

const char *Scr_GetAnimScriptName(int index)
{
    // The last row is left out because it names "scripted" again, already at index 17, for a
    // second label.
    if (index < 0 || index >= SCR_ANIMSCRIPT_LABEL_COUNT - 1)
        return "";
    return scr_animScriptLabels[index].file;
}

bool GScr_LoadScriptAndLabel(ScrFunctionList *list, const char *fileName, int inst, const char *label)
{
    // A full list is the one failure that stores nothing; the other paths use up exactly one
    // position.
    if (list->count >= list->maxSize)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "CODE ERROR: GScr_LoadScriptAndLabel: functions->maxSize exceeded\n");
        return false;
    }
    // Names that come from content (AI types, traversals, weapons) are
    // refused as missing files when they would leave the script folders.
    if (!Scr_IsSafeScriptName(fileName) || !Scr_LoadScriptByName(fileName, inst))
    {
        // The zero holds the place, so handles added later keep their expected index.
        list->handles[list->count++] = 0;
        Com_PrintError(CON_CHANNEL_SERVER, "Could not find script '%s'\n", fileName);
        return false;
    }
    // Looked up only after the load above succeeded. A zero result is stored as well and then
    // reported as a missing label.
    const int handle = Scr_FindFunctionHandle(inst, fileName, label);
    list->handles[list->count++] = handle;
    if (!handle)
    {
        Com_PrintError(CON_CHANNEL_SERVER, "Could not find label '%s' in script '%s'\n", label, fileName);
        return false;
    }
    return true;
}

// Results are ignored on purpose of position: a missing script leaves a zero and the remaining
// rows still load.
void Scr_LoadAnimScriptLabels(ScrFunctionList *list)
{
    for (const ScrLabel &l : scr_animScriptLabels)
    {
        // The longest table name gives "animscripts/grenade_return_throw", 32 characters and a
        // terminator, so every row fits.
        char fileName[64];
        snprintf(fileName, sizeof(fileName), "animscripts/%s", l.file);
        GScr_LoadScriptAndLabel(list, fileName, SCRIPTINSTANCE_SERVER, l.label);
    }
}

void Scr_LoadClientScriptLabels(ScrFunctionList *list, const char *mapName)
{
    for (const ScrLabel &l : scr_clientLabels)
        GScr_LoadScriptAndLabel(list, l.file, SCRIPTINSTANCE_CLIENT, l.label);
    char fileName[64];
    // A null map name leaves just "clientscripts/", which still goes through the loader and so
    // still takes its position.
    snprintf(fileName, sizeof(fileName), "%s%s", "clientscripts/", mapName ? mapName : "");
    // Appended after the 15 table rows, so in a list that started empty the map's main is at index
    // 15.
    GScr_LoadScriptAndLabel(list, fileName, SCRIPTINSTANCE_CLIENT, "main");
}

void *Scr_AllocAnimTreeMemory(int size)
{
    return Hunk_AllocLowAlign(32, size);
}
