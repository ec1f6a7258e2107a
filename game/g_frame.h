// The game module's start, frame and end: the entity-handler table, the
// per-entity run step, the trigger-notify queue, timed radius damage and the
// level exit. The game's own files and its tests include this.
#pragma once

#include <stdint.h>

#include "collision/collision.h"
#include "game/g_local.h"
#include "game/g_taglink.h"

struct MemoryFile;

enum
{
    ENTITY_HANDLER_COUNT = 30,
    ENTITY_HANDLER_DEFAULT = 0,
    ENTITY_HANDLER_SMOKE_GRENADE = 15,
    ENTITY_HANDLER_TRIGGER_USE = 27,
    ENTITY_HANDLER_FREE_AT_THINK = 29,
    EVENT_CARRIER_LIFETIME = 300,   // ms an event carrier outlives its event
    DEFAULT_CLIPMASK = 0x491,
    CONTENTS_NODROP = (int)0x80000000,
    GAME_FRAME_MSEC = 50,
};

// One row of the entity-handler table, selected by an entity's handler byte.
struct EntityHandlerDef
{
    void (*think)(GameEntity *ent);
    void (*reached)(GameEntity *ent);
    void (*blocked)(GameEntity *ent, GameEntity *other);
    void (*touch)(GameEntity *ent, GameEntity *other, int touched);
    void (*use)(GameEntity *ent, GameEntity *other, GameEntity *activator);
    void (*pain)(GameEntity *ent, GameEntity *attacker, int damage, const float *point, int meansOfDeath,
                 const float *dir, int hitLoc, int weapon);
    void (*die)(GameEntity *ent, GameEntity *inflictor, GameEntity *attacker, int damage, int meansOfDeath, int weapon,
                const float *dir, int hitLoc);
    void (*entinfo)(GameEntity *ent, const float *origin);
    void (*controller)(GameEntity *ent, const uint32_t *partBits);
    int methodOfDeath;
    int splashMethodOfDeath;
};
static_assert(sizeof(EntityHandlerDef) == 44, "EntityHandlerDef layout");

extern const EntityHandlerDef entityHandlers[ENTITY_HANDLER_COUNT];

// What the frame asks of the script machine and the world. The defaults call
// them; tests put recorders in their place and G_ResetFrameHooks restores the
// defaults.
struct GameFrameHooks
{
    // Sends the notify to the entity's script object with one parameter: the
    // entity param when given, else the text stringParam when given, else none.
    void (*notify)(GameEntity *ent, const char *name, GameEntity *param, const char *stringParam);
    void (*runWaitingThreads)();
    void (*trace)(TraceResult *result, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                  int passEntityNum, int contentMask);
    int (*pointContents)(const Vec3 &point, int contentMask);
};
extern GameFrameHooks g_frameHooks;
void G_ResetFrameHooks();

// The per-entity steps of the frame.
void G_RunThink(GameEntity *ent);
void G_RunEntity(GameEntity *ent);
void G_RunEntityWithParents(GameEntity *ent);
void G_RunItem(GameEntity *ent);
void G_UpdateEntityAnimUntilIdle(GameEntity *ent);
void G_EntityWeaponStep(GameEntity *ent);
void G_ClientNotifies(GameEntity *ent);
void G_ResetClientNotifies();
// One slot's, for the next player of the slot: he hears of his own changes, not of the last one's.
void G_ResetClientNotifiesFor(int clientNum);

// Trigger notifies: queued by the triggers, delivered by the frame at most
// once per entity and pass.
void G_AddTriggerNotify(GameEntity *ent, GameEntity *other);
void G_ClearTriggerNotifies();
void G_BeginTriggerNotifies();     // moves the pending queue into the working queue
bool G_ProcessTriggerNotifies();   // true when records wait for another pass

// Timed radius damage.
void G_ClearTimedRadiusDamage();
// G_AddTimedRadiusDamage is in game/game.h.
void G_ApplyTimedRadiusDamage(GameEntity *ent);
// Reads the list from a saved game, or writes it into a file in write mode.
// A bad block (count outside 0 .. 512, short data) keeps the list as it was
// and returns false.
bool G_LoadTimedRadiusDamage(MemoryFile *file);
void G_ArchiveTimedRadiusDamage(MemoryFile *file);

// Once a frame: the actors' corpse limit follows "ai_corpseCount" (the
// level's corpseCount keeps the value in force), unless skinning memory
// runs short, which frees bodies first.
void G_FreeCorpsesForSkinning();

// Level exit.
void G_CheckLevelExit();
void G_BeginLevelExitFade();
// A map or cinematic name that may go into a command line: letters, digits,
// '_', '-' and '/', 1 to 63 characters.
bool G_IsValidLevelExitName(const char *name);

void G_LevelScriptsStart();

// "g_debugLocDamage" and "g_debugLocDamageEntity" as the frame read them.
extern int g_frameDebugLocDamage;
extern int g_frameDebugLocDamageEntity;
