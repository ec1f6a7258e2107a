// What freeing an entity asks of the subsystems that hang records off it
// (path links, AI events, actors, sentients, turrets, vehicles, corpses,
// physics, destructibles, scripted animations), of the client
// slots and of the level scripts. Included through game/g_entity_pool.h.
#pragma once

#include <stdint.h>

struct GameEntity;
struct Sentient;

// Takes the entity out of the target list (game/g_targets.cpp).
void G_EntClearTargetListReference(GameEntity *ent);

// Each records its call (the step name and the entity number) in order, then does its subsystem's part.
void G_EntRestorePathLinks(GameEntity *ent);
void G_EntMarkAiEventReferences(GameEntity *ent);
void G_EntFreeScriptedAnim(GameEntity *ent);
void G_EntClearLevelEntityNumbers(GameEntity *ent);
void G_EntFreeDObjAnimInfo(GameEntity *ent);
void G_EntFreeAnimTree(GameEntity *ent);
void G_EntCancelAnimCommands(GameEntity *ent);
void G_EntClearVehicleReferences(GameEntity *ent);
void G_EntClearWeaponListReferences(GameEntity *ent);
void G_EntRemoveAiEventListener(GameEntity *ent);
void G_EntDropScriptedTargetReferences(GameEntity *ent);
void G_EntReleaseCorpseSlot(GameEntity *ent);
void G_EntFreeTurret(GameEntity *ent);
void G_EntFreeVehicle(GameEntity *ent);
void G_EntFreeDestructible(GameEntity *ent);
// Drops the entity's rigid body (game/g_phys_object.cpp); physObjId 0 after.
void G_EntDestroyPhysicsObject(GameEntity *ent);
void G_ReleaseActorHandles();
void G_FreeLevelAnimInfo();
unsigned G_GetDeleteScriptHandle();   // "codescripts/delete" "main"; 0 when not loaded
int G_SentientSlot(const Sentient *sentient);
int G_SoundAliasIndexPermanent(const char *name);

// Driving and reading the stand-ins from tests.
enum
{
    G_FREE_SEAM_LOG_SIZE = 256,
};
struct GFreeSeamCall
{
    const char *step;
    int entnum;
};
// Called at each recorded step with the entity as it is then.
typedef void (*GFreeSeamObserver)(const char *step, GameEntity *ent);
void G_ClearFreeSeamLog();   // and empties the stand-in sound registry
int G_GetFreeSeamCallCount();
const GFreeSeamCall *G_GetFreeSeamCall(int index);
void G_SetFreeSeamObserver(GFreeSeamObserver observer);
void G_SetDeleteScriptHandle(unsigned handle);
void G_SetSentientPool(const Sentient *first, int recordSize);
