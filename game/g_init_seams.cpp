// The parts of the level start, frame and end that other subsystems own.
#include "game/g_init_seams.h"

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "game/client/g_cmds.h"
#include "game/g_configstrings.h"
#include "game/g_anim_cmds.h"
#include "game/g_local.h"
#include "game/save/g_save_local.h"
#include "game/weapon/g_missile.h"
#include "game/weapon/g_turret.h"
#include "gameshared/weapon/bg_weapons.h"
#include "vehicles/vehicles.h"

#include <float.h>
#include <string.h>

LevelScriptSeamCalls g_levelScriptSeamCalls;
FrameSeamCalls g_frameSeamCalls;

bool G_OpenSavedGame(const char *saveName, bool *keepScripts, SaveGame **saveGameOut)
{
    G_OpenLoadGame(saveName, (int)Com_GetBspChecksum(), keepScripts, saveGameOut);
    return *saveGameOut != nullptr;
}

void G_SetupSharedServerCallbacks() {}

// A fresh area tree for the level, with the static models that collide in
// it before any entity links.
void G_LinkWorldAndStaticModels()
{
    CM_LinkWorld();
    CM_LinkAllStaticModels();
}

// The weapon names at the start of the save's segment 1; a retry after the
// weapons are set up again reads them from that start once more.
bool G_ReadSavedWeaponList(SaveGame *save)
{
    MemFile_MoveToSegment(&save->gameFile, 1);
    return G_CheckWeaponList(&save->gameFile);
}

// A save's weapon list that did not match: the loaded weapons are forgotten
// so that the set-up that follows loads them again in the save's order.
void G_FreeWeaponStrings()
{
    BG_ShutdownWeaponDefs();
}

// Segment 1 goes on with the registered items.
void G_SkipToSavedGameSection(SaveGame *save)
{
    G_LoadItemList(&save->gameFile);
}

void GScr_ClearLevelScratchBlock() {}

void BG_ClearMovementScratch() {}

void G_AllocLevelAnimTrees()
{
    ++g_levelScriptSeamCalls.allocAnimTrees;
    Actor_AllocAnimTrees();
    Actor_AllocCorpseAnimTrees();
}

void G_ResetLevelPools()
{
    level.actors = g_actors;
    level.turrets = g_turrets;
    memset(g_turrets, 0, sizeof(g_turrets));
    Actor_ClearAll();
    Actor_InitCorpses();
}


void G_ResetWorldObjectsForLevel()
{
    VEH_ClearVehicles();
}

bool G_UsingFastFiles()
{
    return useFastFile && useFastFile->current.enabled;
}

void G_SetupSpawnersAndVehicles()
{
    VEH_ApplyCollmaps();   // every map entity exists now
}

// Friendlies show on the compass until a level script says otherwise, and
// no fog of an earlier level limits what the actors see.
void G_ResetLevelAiValues()
{
    Actor_SetDrawCompassFriendlies(1);
    g_fogSightLimit = FLT_MAX;
    g_fogSightLimitSquared = FLT_MAX;
}

void G_ClearWeaponEntityList()
{
    G_ClearMissileAttractors();
}

// The rest of segment 1: the saved config strings, then the model map.
void G_ReadSavedConfigStrings(SaveGame *save)
{
    G_LoadConfigStrings(&save->gameFile, save->header.saveVersion);
}


void Path_PrepareForLevelScripts()
{
    Path_InitPaths();
    Actor_FinishSpawningAll();
    Path_DisconnectPathsForAllEntities();
}

void G_CopyAimTargetList() {}

bool G_RestoreSavedGame(SaveGame *save)
{
    G_SetSavedGameSource(&save->gameFile, save->header.saveVersion);
    const bool loaded = G_LoadGame((int)Com_GetBspChecksum());
    SaveGame_FinishLoad(save);
    return loaded;
}

// A load that raised an error leaves its save context reading: the
// entities are then half restored, and the level's end does not free them
// one by one.
bool G_SavedGameFailedToLoad()
{
    for (int i = 0; i < SAVE_CONTEXT_COUNT; ++i)
    {
        if (SaveGame_GetContext(i)->state == SAVE_STATE_READING)
            return true;
    }
    return false;
}

// Every server display object goes back to the pool: no entity keeps one.
void G_ResetServerDObjPool()
{
    for (int i = 0; i < MAX_GENTITIES; ++i)
        Com_ServerDObjRelease(i);
}

void G_FreeLevelObjectsAtShutdown()
{
    HudElem_FreeAll();
    Path_Shutdown();   // the vehicles' script objects are not built yet
}

// The player animation's blends, stance transitions and speed scales on the
// server run on the level's clock.
void BG_SetServerFrameTime(int time, int frameTime)
{
    PlayerAnimScriptData *data = G_GetServerAnimScriptData();
    data->time = time;
    data->frametime = frameTime;
}

void FX_RunServerEffects(int) {}

void G_AdvanceAnimBlendWeights(float seconds)
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        if (!g_entities[i].inUse)
            continue;
        DObj *obj = Com_GetServerDObj(i);
        if (obj && obj->tree && (obj->tree->infoIndex & 0xFFFF))
            XAnimUpdateWeightsOnly(obj, seconds);
    }
}

// The frame's animation passes start past the client slots: the players'
// trees are stepped by the player animation code.
bool G_AdvanceEntityAnimTree(GameEntity *ent)
{
    if (ent->client)
        return false;
    DObj *obj = Com_GetServerDObj(ent->s.number);
    return obj && obj->tree && XAnimUpdateServerFrame(obj, true) != 0;
}

void G_RunDebugDisplays()
{
    Path_DrawDebug();
    VEH_DrawPathDebug();
}

void G_UpdateTimedEffects(GameEntity *) {}


void G_DrawLocationalDamage(GameEntity *) {}

// Looked up without registering: 0 when no script precached it.
int G_FindShellShockIndex(const char *name)
{
    return G_FindConfigstringIndex(name, CS_SHELLSHOCKS, MAX_SHELLSHOCKS, false, nullptr);
}

void Sentient_SetFriendlyChainByName(Sentient *sentient, ScrStringId targetname)
{
    Sentient_SetFriendlyChain(sentient, targetname ? Scr_StringFromId(targetname, SCRIPTINSTANCE_SERVER) : "");
}
