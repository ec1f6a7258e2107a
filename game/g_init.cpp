// The start and end of a level: G_InitGame clears the level, registers the
// game's settings, loads the level's scripts and spawns the map's entities;
// G_LevelScriptsStart runs the level's "main"; G_ShutdownGame frees what the
// level held.
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "animation/animation.h"
#include "core/core.h"
#include "game/g_anim_cmds.h"
#include "game/g_frame.h"
#include "game/g_init_seams.h"
#include "game/g_sentient.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "game/scr/g_scr_objectives.h"
#include "game/g_targets.h"
#include "gameshared/gameshared.h"
#include "net/net.h"
#include "renderer/renderer.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
enum
{
    CONNECT_PATHS_TOOL = 2,
    LOAD_TYPE_NEW = 1,
    LOAD_TYPE_SAVED = 2,
    ENTITY_FLAG_NONE_SLOT = 0x400,
    DVAR_FLAG_EXTERNAL = 0x4000,
};

struct ConfigStringRange
{
    int first;
    int count;
};

// What a first start clears; models, shell shocks and tags stay registered.
const ConfigStringRange kFirstStartConfigStrings[] = {
    {2190, 196},                                                            // effects
    {2386, 256},                                                            // effects on tags
    {1934, 256},                                                            // sound aliases
    {2690, 128},                                                            // materials
    {381, 1023},                                                            // localized strings
    {1413, 1},                                                              // ambience
    {277, 16},                                                              // objectives
    {293, 8},                                                               // battle-map markers
    {1404, 8},   {6, 1}, {7, 1}, {8, 1}, {1415, 1}, {1418, 1}, {301, 32},   // targets
};

void G_ClearConfigStrings(int first, int count)
{
    for (int i = first; i < first + count; ++i)
        SV_SetConfigstring(i, "");
}

void G_LoadLevelScripts(bool restart)
{
    // A quick restart keeps the level's memory and the trees its last load
    // built there: the scripts compile again, but their trees serve again.
    if (restart)
        Scr_ReuseLastAnimTrees(SCRIPTINSTANCE_SERVER);
    GScr_LoadLevelScripts();
    // The player animation script adds the tree "multiplayer" to the level's
    // trees, so the load of the trees ends after it.
    BG_LoadPlayerAnimScript(Dvar_GetString("mapname"));
    Scr_EndLoadAnimTrees(SCRIPTINSTANCE_SERVER);
    if (Dvar_GetInt("g_connectpaths") != CONNECT_PATHS_TOOL)
        G_AllocLevelAnimTrees();
}
}   // namespace

bool G_IsLoadingSavedGame()
{
    return level.loadType == LOAD_TYPE_SAVED;
}

bool G_IsToolMode()
{
    return Dvar_GetInt("g_connectpaths") == CONNECT_PATHS_TOOL || R_IsGeneratingReflectionProbes();
}

void G_InitGame(int randomSeed, bool restart, const char *saveName, bool keepScripts, bool loadingSave,
                SaveGame **saveGameOut)
{
    G_ClearTimedRadiusDamage();
    CM_ResetMapConstraintRefs();
    EntHandle_Init();
    memset(&level, 0, sizeof(level));
    // Transient sound names take the ring after the permanent slots: from 0
    // they would overwrite the level's permanent sounds and then fill those
    // slots until a permanent sound overflows.
    level.soundRingHead = SOUND_RING_FIRST;
    level.soundRingTail = SOUND_RING_FIRST;
    // A level without setmapcenter sends its origins about the world's origin,
    // not about the last level's centre.
    MSG_SetMapCenter(&level.mapCenter.x);
    G_InitAnimCommands();

    level.runningEntity = -1;
    level.initializing = 1;
    level.nextMap[0] = 0;
    G_ClearTriggerNotifies();
    G_ResetClientNotifies();
    GScr_ResetPrintChannel();
    // Pieces the last level's script disabled are there again.
    G_EnableAllDestructiblePieces();

    if (!restart)
    {
        G_RegisterDvars();
        for (const ConfigStringRange &range : kFirstStartConfigStrings)
            G_ClearConfigStrings(range.first, range.count);
    }
    else
    {
        G_ClearConfigStrings(7, 2);
    }

    Dvar_SetIntByName("g_reloading", 0);
    G_OpenGameLog();
    Path_InitLevel(restart);
    Actor_ClearGrenadeHints();
    // With fast files the graph comes whole from the level's zone, before
    // the map's node entities are spawned over it.
    if (!restart && G_UsingFastFiles())
        Path_LoadFromZone(Dvar_GetString("mapname"));

    SaveGame *save = nullptr;
    if (loadingSave)
        G_OpenSavedGame(saveName, &keepScripts, &save);
    else
        G_ClearSavedGameBuffers();
    if (saveGameOut)
        *saveGameOut = save;

    Scr_CreateConstStrings();
    // A new level: every display object of the last one is gone, so the
    // anim-tree node pool starts whole (and the end mark's name is taken
    // from this level's strings).
    if (!restart)
        XAnimInit();
    G_SetupWeaponDef();
    G_SetupSharedServerCallbacks();
    G_InstallPmoveCallbacks();
    G_LinkWorldAndStaticModels();

    G_SetRandomSeed((uint32_t)randomSeed);   // the shared game generator; the engine's is the wind's
    level.loadType = save ? LOAD_TYPE_SAVED : LOAD_TYPE_NEW;

    if (save)
    {
        if (!G_ReadSavedWeaponList(save))
        {
            G_FreeWeaponStrings();
            G_SetupWeaponDef();
            if (!G_ReadSavedWeaponList(save))
                Com_Error(ERR_DROP, "Failed to load weapons.\n");
        }
        G_SkipToSavedGameSection(save);
    }

    if (!keepScripts)
        GScr_ClearLevelScriptHandles();
    GScr_ClearLevelScratchBlock();

    // The mantle list lies in the level's memory, which a quick restart keeps.
    if (!restart)
        Mantle_CreateAnims();
    BG_ClearMovementScratch();
    VEH_InitForLevel(restart);

    level.corpseCount = Dvar_GetInt("ai_corpseCount");
    GScr_LoadEntityTurretWeapons();

    BG_SetServerAnimScriptData(true);
    if (!keepScripts)
    {
        BG_ClearServerAnimScriptData();
        G_LoadLevelScripts(restart);
    }

    if (save && !G_SavedScriptChecksumsMatch(save))
    {
        if (!Dvar_FindVar("error_menu_info"))
            Dvar_RegisterString("error_menu_info", "", DVAR_FLAG_EXTERNAL, "External Dvar");
        Dvar_SetStringByName("error_menu_info", "PATCH_SCRIPTS_OUT_OF_DATE");
        Com_Error(ERR_DROP, "PATCH_SCRIPTS_OUT_OF_DATE");
    }

    G_ResetEntityPool();   // every slot free with use count 1, the player slots taken, the server told
    g_entities[ENTITYNUM_NONE].flags |= ENTITY_FLAG_NONE_SLOT;

    memset(g_clients, 0, sizeof(g_clients));
    Sentient_InitPool();
    G_ResetLevelPools();
    for (int i = 0; i < MAX_GAME_CLIENTS; ++i)
    {
        g_entities[i].client = &g_clients[i];
        g_clients[i].ps.clientNum = i;
    }

    BG_LoadBulletPenetrationTable();
    G_LoadDamageTables();
    G_ResetWorldObjectsForLevel();
    DynEntSv_InitEntities();
    if (!restart)
    {
        // The nodes a fast file brought start the level as stored.
        for (uint32_t i = 0; i < g_path.nodeCount; ++i)
            Path_ResetNodeDynamicState(&g_path.nodes[i]);
        Path_ResetLinks();
        Path_InitBaseNodes();
    }
    G_SpawnEntitiesFromString();
    VEH_LinkPathNodes();
    Actor_CheckSpawnersInSolid();
    G_CheckPlayerStart();
    if (!restart && !G_UsingFastFiles())
        Path_InitBaseNodes();
    G_SetupSpawnersAndVehicles();

    G_MarkRegisteredWeaponsChanged();
    G_ResetLevelAiValues();

    GScr_ClearObjectives();
    Target_Init();
    G_ClearWeaponEntityList();

    if (Scr_IsActive())
        Scr_FreeEntityList(0);

    Com_Printf(CON_CHANNEL_SERVER, "-----------------------------------\n");

    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, DVAR_WRITE_PROTECTED, "Connect paths");
    if (Dvar_GetInt("g_connectpaths") != CONNECT_PATHS_TOOL)
        G_LevelScriptsStart();

    if (save)
        G_ReadSavedConfigStrings(save);

    BG_SetServerAnimScriptData(false);
    level.initializing = 0;
}

void G_BeginScriptOnlyLevel()
{
    EntHandle_Init();
    memset(&level, 0, sizeof(level));
    level.runningEntity = -1;
    G_ClearTriggerNotifies();
    G_ResetClientNotifies();
    GScr_ResetPrintChannel();
    G_RegisterDvars();
    Scr_CreateConstStrings();
    G_ResetEntityPool();
    g_entities[ENTITYNUM_NONE].flags |= ENTITY_FLAG_NONE_SLOT;
    memset(g_clients, 0, sizeof(g_clients));
    Sentient_InitPool();
    GScr_AddFieldsForClasses();
}

void G_AdvanceScriptOnlyLevel(int msec)
{
    level.previousTime = level.time;
    level.time += msec;
    level.frameTime = msec;
}

void G_LevelScriptsStart()
{
    level.initializing = 1;
    GScr_CreateLevelObjects();
    if (!R_IsGeneratingReflectionProbes())
    {
        G_SpawnScriptStructs();
        Path_PrepareForLevelScripts();
        GScr_RunLevelMain();
    }
    level.initializing = 0;
    G_CopyAimTargetList();
    G_SetRegisteredWeaponsConfigString();
}

void G_LevelSpawned(SaveGame *saveGame)
{
    if (saveGame)
        G_RestoreSavedGame(saveGame);
    SV_SendServerCommand(nullptr, 1, "%c 1 0", 'q');
    SV_SendServerCommand(nullptr, 1, "%c 0 0 0", 'U');
    SV_SendServerCommand(nullptr, 1, "%c 0 0 0 0", 'A');
    SV_SendServerCommand(nullptr, 1, "%c 0 1 1", 'X');
    SV_SendServerCommand(nullptr, 1, "%c 0", 'Y');
    SV_SendServerCommand(nullptr, 1, "%c 0 0", '4');
    SV_SendServerCommand(nullptr, 1, "%c 0", '0');
    level.continueDeadline = 0;
    Dvar_SetIntByName("g_reloading", 0);
    level.loadType = 0;
}

void G_ShutdownGame(bool freeScripts)
{
    G_ResetMovementGatherers();
    CM_ClearMapConstraintRefs();
    Com_DevPrintf(CON_CHANNEL_SERVER, "ShutdownGame:\n");
    Com_DevPrintf(CON_CHANNEL_SERVER, "------------------------------------------------------------\n");
    const bool saveFailed = G_SavedGameFailedToLoad();
    if (saveFailed)
    {
        G_ResetServerDObjPool();
        Com_Printf(CON_CHANNEL_SERVER, "G_ShutdownGame: save game failed to load\n");
    }
    else
    {
        G_FreeEntities();
        G_FreeLevelObjectsAtShutdown();
    }
    VEH_FreePathNodes();
    // The group names hold references in the script strings, which a quick
    // restart keeps.
    Actor_ClearThreatBiasGroups();
    GScr_FreeEntityTagCaches();
    G_FreeLevelScriptStateAtShutdown(freeScripts);
    if (saveFailed)
        G_ResetServerDObjPool();
    G_CloseGameLog();
}
