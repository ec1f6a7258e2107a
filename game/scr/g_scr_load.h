// Level scripts: the two passes that compile a level's scripts and bind the
// script functions the engine starts by itself (the map's main, the code
// callbacks, the animation scripts of actors and turrets, the scripts of AI
// types and traversals), the player code callbacks, and the setters of the
// entity fields origin, angles and health.
#pragma once

#include <stdint.h>

#include "script/script.h"

struct GameEntity;
struct XAnim;

enum
{
    LEVEL_SCRIPT_FUNCTION_LIST_SIZE = 128,
    ANIMSCRIPT_NAMED_COUNT = 21,
    ANIMSCRIPT_TURRET_SLOTS = 128,   // by weapon index
    ANIMSCRIPT_SPECIES_COUNT = 2,    // 0 human, 1 dog
    // File-data table types of the level scripts.
    FILE_DATA_AITYPE_SCRIPTS = 0,
    FILE_DATA_TRAVERSAL_SCRIPT = 1,
};

// The named slots of an animation-script list, in the order of the files
// "animscripts/<name>" that fill them.
enum AnimScriptSlot
{
    ANIMSCRIPT_COMBAT,
    ANIMSCRIPT_CONCEALMENT_CROUCH,
    ANIMSCRIPT_CONCEALMENT_PRONE,
    ANIMSCRIPT_CONCEALMENT_STAND,
    ANIMSCRIPT_COVER_ARRIVAL,
    ANIMSCRIPT_COVER_CROUCH,
    ANIMSCRIPT_COVER_LEFT,
    ANIMSCRIPT_COVER_PRONE,
    ANIMSCRIPT_COVER_RIGHT,
    ANIMSCRIPT_COVER_STAND,
    ANIMSCRIPT_COVER_WIDE_LEFT,
    ANIMSCRIPT_COVER_WIDE_RIGHT,
    ANIMSCRIPT_DEATH,
    ANIMSCRIPT_GRENADE_RETURN_THROW,
    ANIMSCRIPT_INIT,
    ANIMSCRIPT_PAIN,
    ANIMSCRIPT_MOVE,
    ANIMSCRIPT_SCRIPTED,
    ANIMSCRIPT_STOP,
    ANIMSCRIPT_GRENADE_COWER,
    ANIMSCRIPT_FLASHED,
};

struct AnimScript
{
    int func;           // function handle, 0 for none
    ScrStringId name;   // the name it was set under (user flag 1), 0 when unset
};
static_assert(sizeof(AnimScript) == 8, "AnimScript layout");

struct AnimScriptList
{
    AnimScript named[ANIMSCRIPT_NAMED_COUNT];
    AnimScript turret[ANIMSCRIPT_TURRET_SLOTS];
};
static_assert(sizeof(AnimScriptList) == 149 * 8, "AnimScriptList layout");

// The script functions of the level that engine code starts by itself.
struct GameScriptHandles
{
    int levelMain;
    int scriptedInit;
    int saveRestored;
    int startGameType;
    int playerConnect;
    int playerDisconnect;
    int playerDamage;
    int playerKilled;
    int playerRevive;
    int playerLastStand;
    XAnim *genericHumanTree;
    AnimScriptList humanAnimScripts;
    AnimScriptList dogAnimScripts;
    int deleteMain;
    int initStructs;
    int createStruct;
    int levelNotify;
    int disconnectedDuringLoad;
};

extern GameScriptHandles g_scr_data;
// Indexed by species; set by the level load.
extern AnimScriptList *g_animScriptsBySpecies[ANIMSCRIPT_SPECIES_COUNT];

// The scripts of one AI type ("aitype/<type>"), kept in the file-data table
// under the type name.
struct AiTypeScripts
{
    int main;
    int precache;
    int spawner;
};
static_assert(sizeof(AiTypeScripts) == 12, "AiTypeScripts layout");

// The level start's steps: clear the handles (unless the scripts of the last
// start are kept), register the turret weapons the map names, then compile
// and bind the level's scripts ("Script function count mismatch" when the two
// passes disagree).
void GScr_ClearLevelScriptHandles();
void GScr_LoadEntityTurretWeapons();
void GScr_LoadLevelScripts();

// The two passes and their check, for the level load and its tests.
void GScr_LoadScripts(const char *mapName, ScrFunctionList *list);
void GScr_SetScripts(ScrFunctionList *list);
void GScr_CheckScriptFunctionCount(const ScrFunctionList *list);
// The map's entities' scripts: AI types, traversals and turrets.
void GScr_LoadScriptsAndAnimsForEntities(ScrFunctionList *list);
void GScr_SetScriptsAndAnimsForEntities(ScrFunctionList *list);
// One step of the set pass: the next handle of the list (0 in the path
// connecting mode), an error when the load pass found none.
int GScr_SetScriptAndLabel(ScrFunctionList *list, const char *file, const char *label);
void GScr_SetAnimScript(ScrFunctionList *list, AnimScript *slot, const char *name, const char *file);
// True while the passes load nothing ("g_connectpaths" 2).
bool GScr_IsSkippingScripts();
// The script function that curve notifies run (0 when none).
int GScr_GetCurveNotifyHandle();

// Runs the level's main as a level thread.
void GScr_RunLevelMain();

// Player code callbacks: each starts its script function on the player (the
// disconnect during a load on the level) and releases the thread.
void GScr_PlayerDamageCallback(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage, int dflags,
                               int meansOfDeath, int weapon, const float *point, const float *dir, int hitLoc,
                               int modelIndex);
void GScr_PlayerKilledCallback(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage,
                               int meansOfDeath, int weapon, const float *dir, int hitLoc, int deathAnimResult);
void GScr_PlayerLastStandCallback(GameEntity *self, GameEntity *inflictor, GameEntity *attacker, int damage,
                                  int meansOfDeath, int weapon, const float *dir, int hitLoc, int passThrough);
void GScr_DisconnectedDuringLoadCallback(const char *name);

// Setters of the entity field table's origin, angles and health rows.
void GScr_SetOrigin(GameEntity *ent, int row);
void GScr_SetAngles(GameEntity *ent, int row);
void GScr_SetHealth(GameEntity *ent, int row);
