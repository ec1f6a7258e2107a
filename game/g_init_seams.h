// The parts of the level's start, frame and end that belong to subsystems
// built later: weapons, level scripts, the player animation script, path
// nodes, AI, vehicles, turrets, damage tables, sentients, actors, objectives,
// targets, clients, items and movers. Each does nothing until its subsystem
// exists; the level-script, damage and missile ones record their calls for
// the tests.
#pragma once

#include "game/g_local.h"
#include "game/weapon/g_weapons.h"

struct PlayerAnimScriptData;

struct SaveGame;

struct LevelScriptSeamCalls
{
    int allocAnimTrees;   // the level's animation trees allocated
};
extern LevelScriptSeamCalls g_levelScriptSeamCalls;

// What the damage stand-in was given, for the tests.
enum
{
    SEAM_ORDER_KEEP = 64,
};
struct FrameSeamCalls
{
    int damageCount;
    int lastDamageTarget;
    int lastDamage;
    int lastDamageFlags;
    int lastDamageMeansOfDeath;
    int lastDamagePartIndex;
};
extern FrameSeamCalls g_frameSeamCalls;

bool G_OpenSavedGame(const char *saveName, bool *keepScripts, SaveGame **saveGameOut);
void G_ClearSavedGameBuffers();
void G_SetupSharedServerCallbacks();   // display objects, models and animation memory for the shared code
void G_LinkWorldAndStaticModels();
bool G_ReadSavedWeaponList(SaveGame *save);   // false when a weapon's index differs
void G_FreeWeaponStrings();   // forgets the loaded weapons before they are set up again
void G_SkipToSavedGameSection(SaveGame *save);
void GScr_ClearLevelScratchBlock();
void BG_ClearMovementScratch();
void BG_SetServerAnimScriptData(bool set);   // the shared code's global record pointer
void BG_ClearServerAnimScriptData();         // and install its sound callbacks
void G_AllocLevelAnimTrees();
bool G_SavedScriptChecksumsMatch(SaveGame *save);
void G_ResetLevelPools();             // sentients, actors, the 1024 animation commands, the handle area
void G_LoadDamageTables();            // hit locations
void G_ResetWorldObjectsForLevel();   // vehicle nodes, vehicles, turrets, dynamic entities, path nodes
void G_SpawnEntitiesFromString();
bool G_UsingFastFiles();   // the "useFastFile" dvar
void G_SetupSpawnersAndVehicles();
void G_MarkRegisteredWeaponsChanged();
void G_ResetLevelAiValues();   // compass friendlies 1, the AI's two distances the largest float
void G_ClearWeaponEntityList();   // the missile attractor and repulsor slots
void G_ReadSavedConfigStrings(SaveGame *save);
void GScr_CreateLevelObjects();   // the script instance's objects of the level
void G_SpawnScriptStructs();
void Path_PrepareForLevelScripts();   // path data, actors and path nodes
void G_CopyAimTargetList();
void G_SetRegisteredWeaponsConfigString();
void G_SetWeaponNamesConfigString();
bool G_RestoreSavedGame(SaveGame *save);   // true when the level came from it

// End of a level.
void G_ResetMovementGatherers();   // the client movement contexts and the constraints' run-time word
bool G_SavedGameFailedToLoad();
void G_ResetServerDObjPool();
void G_FreeLevelObjectsAtShutdown();   // hud elements, path nodes' and vehicles' script objects
void G_FreeLevelScriptStateAtShutdown(bool freeScripts);

// The frame.
void BG_SetServerFrameTime(int time, int frameTime);
void FX_RunServerEffects(int time);
void G_AdvanceAnimBlendWeights(float seconds);
bool G_AdvanceEntityAnimTree(GameEntity *ent);   // false when the tree reports nothing
void G_ExpireAnimCommands();
void G_RunDebugDisplays();   // AI paths, expired bad places and vehicle paths
void G_RunScriptMoverEntity(GameEntity *ent);
void G_UpdateTimedEffects(GameEntity *ent);
void G_DrawLocationalDamage(GameEntity *ent);
void G_Damage(GameEntity *targ, GameEntity *inflictor, GameEntity *attacker, const float *dir, const float *point,
              int damage, int dflags, int meansOfDeath, int weapon, int hitLoc, int partIndex, ScrStringId partName);
int G_FindShellShockIndex(const char *name);   // 0 when not registered

// A friendly-chain trigger puts its toucher on the chain node it targets.
void Sentient_SetFriendlyChainByName(Sentient *sentient, ScrStringId targetname);
