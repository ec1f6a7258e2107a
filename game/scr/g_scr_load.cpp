// Level script loading. The load pass compiles each (file, label) pair and
// lists the label's handle; once the compiler has finished, the set pass
// walks the same pairs in the same order, takes the handles out of the list
// and stores each where the engine expects it. The list is the only link
// between the passes, so a count check at the end proves that they agreed.
// The code callbacks are looked up once in the load pass and stored at once.
#include "game/scr/g_scr_load_local.h"

#include <string.h>

#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_tables.h"

GameScriptHandles g_scr_data;
AnimScriptList *g_animScriptsBySpecies[ANIMSCRIPT_SPECIES_COUNT];

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int CONNECT_PATHS_ONLY = 2;
const char kCallbackFile[] = "maps/_callbacksetup";
const char kCurveNotifyFile[] = "maps/_callbackglobal";

struct CodeCallback
{
    const char *label;
    int GameScriptHandles::*slot;
};

const CodeCallback kCodeCallbacks[] = {
    {"CodeCallback_SaveRestored", &GameScriptHandles::saveRestored},
    {"CodeCallback_StartGameType", &GameScriptHandles::startGameType},
    {"CodeCallback_PlayerConnect", &GameScriptHandles::playerConnect},
    {"CodeCallback_PlayerDisconnect", &GameScriptHandles::playerDisconnect},
    {"CodeCallback_PlayerDamage", &GameScriptHandles::playerDamage},
    {"CodeCallback_PlayerKilled", &GameScriptHandles::playerKilled},
    {"CodeCallback_PlayerRevive", &GameScriptHandles::playerRevive},
    {"CodeCallback_PlayerLastStand", &GameScriptHandles::playerLastStand},
    {"CodeCallback_LevelNotify", &GameScriptHandles::levelNotify},
    {"CodeCallback_DisconnectedDuringLoad", &GameScriptHandles::disconnectedDuringLoad},
};

struct CodeScript
{
    const char *file;
    const char *label;
    int GameScriptHandles::*slot;
};

const CodeScript kCodeScripts[] = {
    {"codescripts/delete", "main", &GameScriptHandles::deleteMain},
    {"codescripts/struct", "initstructs", &GameScriptHandles::initStructs},
    {"codescripts/struct", "createstruct", &GameScriptHandles::createStruct},
};

// Every code callback is mandatory.
void GScr_LoadCodeCallback(const CodeCallback &callback)
{
    int &slot = g_scr_data.*callback.slot;
    slot = 0;
    if (GScr_IsSkippingScripts())
        return;
    if (!Scr_LoadScriptByName(kCallbackFile, kInst))
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not find script '%s'", kCallbackFile);
    slot = Scr_FindFunctionHandle(kInst, kCallbackFile, callback.label);
    if (!slot)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not find label '%s' in script '%s'", callback.label,
                  kCallbackFile);
}

// Map names "mp/..." (either separator, any case) belong to games that start
// their main themselves.
bool GScr_IsMultiplayerMapName(const char *mapName)
{
    return !I_strnicmp(mapName, "mp", 2) && (mapName[2] == '/' || mapName[2] == '\\');
}

void GScr_LevelScriptName(const char *mapName, char *out, int size)
{
    Com_sprintf(out, size, "maps/%s", mapName);
}

void GScr_SetAnimScripts(ScrFunctionList *list)
{
    for (int i = 0; i < ANIMSCRIPT_NAMED_COUNT; ++i)
    {
        const char *name = Scr_GetAnimScriptName(i);
        char file[64];
        Com_sprintf(file, sizeof(file), "animscripts/%s", name);
        GScr_SetAnimScript(list, &g_scr_data.humanAnimScripts.named[i], name, file);
    }
    g_scr_data.scriptedInit = GScr_SetScriptAndLabel(list, "animscripts/scripted", "init");
    g_animScriptsBySpecies[0] = &g_scr_data.humanAnimScripts;
    g_animScriptsBySpecies[1] = &g_scr_data.dogAnimScripts;
}

// The next handle of the list.
int GScr_TakeHandle(ScrFunctionList *list)
{
    if (list->count >= list->maxSize)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "CODE ERROR: GScr_SetScriptAndLabel: functions->maxSize exceeded");
    return list->handles[list->count++];
}

void GScr_SetLevelScript(ScrFunctionList *list)
{
    // A level without main is no error. Both passes visit "mp/" maps as any
    // other, so that they agree; such a map's main is not started here.
    const int handle = GScr_IsSkippingScripts() ? 0 : GScr_TakeHandle(list);
    g_scr_data.levelMain = GScr_IsMultiplayerMapName(Dvar_GetString("mapname")) ? 0 : handle;
}

void GScr_PrecacheLevelAnimTrees()
{
    // The load of the trees stays open for the player animation script.
    Scr_PrecacheAnimTrees(kInst, Scr_AllocAnimTreeMemory, SCR_ANIM_TREE_USER_LEVEL, true);
    g_scr_data.genericHumanTree = Scr_FindAnimTree("generic_human");
    if (!g_scr_data.genericHumanTree)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not find animation tree '%s'", "generic_human");
}
}   // namespace

// The threat-bias builtins live in a table of their own, tried first; none
// of them is developer-only.
BuiltinFunction GScr_LookupFunction(const char **name, int *developerOnly)
{
    if (BuiltinFunction threat = Scr_GetThreatBiasFunction(name))
    {
        if (developerOnly)
            *developerOnly = 0;
        return threat;
    }
    return Scr_GetFunction(name, developerOnly);
}

// Method handlers take the object they run on; the interpreter calls them so.
BuiltinFunction GScr_LookupMethod(const char **name, int *developerOnly)
{
    return reinterpret_cast<BuiltinFunction>(Scr_GetMethod(name, developerOnly));
}

bool GScr_IsSkippingScripts()
{
    return Dvar_GetInt("g_connectpaths") == CONNECT_PATHS_ONLY;
}

bool GScr_LoadLevelScriptAndLabel(ScrFunctionList *list, const char *file, const char *label)
{
    if (GScr_IsSkippingScripts())
        return true;
    return GScr_LoadScriptAndLabel(list, file, kInst, label);
}

int GScr_SetScriptAndLabel(ScrFunctionList *list, const char *file, const char *label)
{
    if (GScr_IsSkippingScripts())
        return 0;
    const int handle = GScr_TakeHandle(list);
    if (!handle)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Could not find label '%s' in script '%s'", label, file);
    return handle;
}

void GScr_SetAnimScript(ScrFunctionList *list, AnimScript *slot, const char *name, const char *file)
{
    slot->func = GScr_SetScriptAndLabel(list, file, "main");
    slot->name = Scr_InternString(name, kInst, SCR_STRING_USER_CONST);
}

void GScr_ClearLevelScriptHandles()
{
    memset(&g_scr_data, 0, sizeof(g_scr_data));
    memset(g_animScriptsBySpecies, 0, sizeof(g_animScriptsBySpecies));
    Curve_SetNotifyHandle(0);
}

void GScr_GetStructHandles(int *initStructs, int *createStruct)
{
    *initStructs = g_scr_data.initStructs;
    *createStruct = g_scr_data.createStruct;
}

void GScr_SetStructHandles(int initStructs, int createStruct)
{
    g_scr_data.initStructs = initStructs;
    g_scr_data.createStruct = createStruct;
}

int GScr_GetCurveNotifyHandle()
{
    return Curve_GetNotifyHandle();
}

void GScr_LoadScripts(const char *mapName, ScrFunctionList *list)
{
    // The level's scripts compile against the game's builtin tables.
    Scr_SetBuiltinLookups(kInst, GScr_LookupFunction, GScr_LookupMethod);
    Scr_BeginLoadScripts(kInst, SCR_ANIM_TREE_USER_LEVEL);
    for (const CodeScript &script : kCodeScripts)
        GScr_LoadLevelScriptAndLabel(list, script.file, script.label);
    for (const CodeCallback &callback : kCodeCallbacks)
        GScr_LoadCodeCallback(callback);
    if (!GScr_IsSkippingScripts())
        Scr_LoadAnimScriptLabels(list);
    char file[128];
    GScr_LevelScriptName(mapName, file, sizeof(file));
    GScr_LoadLevelScriptAndLabel(list, file, "main");
    GScr_LoadScriptsAndAnimsForEntities(list);
}

void GScr_SetScripts(ScrFunctionList *list)
{
    for (const CodeScript &script : kCodeScripts)
        g_scr_data.*script.slot = GScr_SetScriptAndLabel(list, script.file, script.label);
    GScr_SetAnimScripts(list);
    GScr_SetLevelScript(list);
    GScr_SetScriptsAndAnimsForEntities(list);
    if (!Dvar_GetInt("g_connectpaths"))
        Curve_SetNotifyHandle(Scr_FindFunctionHandle(kInst, kCurveNotifyFile, "Callback_CurveNotify"));
    GScr_AddFieldsForClasses();
    Scr_EndLoadScripts(kInst);
    if (!GScr_IsSkippingScripts())
        GScr_PrecacheLevelAnimTrees();
}

void GScr_CheckScriptFunctionCount(const ScrFunctionList *list)
{
    if (list->count != list->maxSize)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "Script function count mismatch");
}

void GScr_LoadLevelScripts()
{
    int handles[LEVEL_SCRIPT_FUNCTION_LIST_SIZE];
    ScrFunctionList list = {LEVEL_SCRIPT_FUNCTION_LIST_SIZE, 0, handles};
    GScr_LoadScripts(Dvar_GetString("mapname"), &list);
    list.maxSize = list.count;
    list.count = 0;
    GScr_SetScripts(&list);
    GScr_CheckScriptFunctionCount(&list);
}

void GScr_RunLevelMain()
{
    if (g_scr_data.levelMain)
        Scr_FreeThread(Scr_ExecLevelThread(kInst, (unsigned)g_scr_data.levelMain, 0), kInst);
}
