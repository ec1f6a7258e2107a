// What freeing an entity asks of the subsystems that own records hanging
// off it (path links, AI events, actors, sentients, turrets, vehicles,
// corpses, physics objects, destructibles, scripted animations),
// of the level scripts and of the sound-alias registry.
// Each step records its call in order (the tests read the log), then asks
// the subsystem that owns the record. Two steps only record: no debug view
// here keeps last-looked-at entity numbers, and a display object's animation
// state lives in the entity's tree, which a step of its own frees.
#include "game/g_local.h"

#include <string.h>

#include "ai/ai.h"
#include "ai/ai_events.h"
#include "ai/ai_path.h"
#include "core/com_dobj.h"
#include "game/destructible/g_destructible.h"
#include "game/g_anim_cmds.h"
#include "game/weapon/g_missile.h"
#include "server/server.h"
#include "vehicles/vehicles.h"

namespace
{
GFreeSeamCall g_freeSeamLog[G_FREE_SEAM_LOG_SIZE];
int g_freeSeamCallCount;
GFreeSeamObserver g_freeSeamObserver;
unsigned g_deleteScriptHandle;
const uint8_t *g_sentientPoolFirst;
int g_sentientRecordSize;


void Record(const char *step, GameEntity *ent)
{
    if (g_freeSeamCallCount < G_FREE_SEAM_LOG_SIZE)
        g_freeSeamLog[g_freeSeamCallCount] = {step, ent ? ent->s.number : -1};
    ++g_freeSeamCallCount;
    if (g_freeSeamObserver)
        g_freeSeamObserver(step, ent);
}
}   // namespace

// The links the entity cut come back with it gone.
void G_EntRestorePathLinks(GameEntity *ent)
{
    Record("restore path links", ent);
    Path_ConnectPathsForEntity(ent);
}

// Events hold no entity past their broadcast; the listener entry is the one
// reference an entity leaves in them.
void G_EntMarkAiEventReferences(GameEntity *ent)
{
    Record("mark ai events", ent);
    Actor_RemoveEventListener(ent->s.number);
    Badplace_RemoveForEntity(ent);
}

void G_EntFreeScriptedAnim(GameEntity *ent)
{
    Record("free scripted anim", ent);
    G_FreeAnimScripted(ent);
}

void G_EntClearLevelEntityNumbers(GameEntity *ent)
{
    Record("clear level entity numbers", ent);
}

void G_EntFreeDObjAnimInfo(GameEntity *ent)
{
    Record("free dobj anim info", ent);
}

// The tree and the animation state it holds go back to the script memory
// they came from.
void G_EntFreeAnimTree(GameEntity *ent)
{
    Record("free anim tree", ent);
    if (ent->animTree)
        Com_FreeAnimTree(ent->animTree);
}

void G_EntCancelAnimCommands(GameEntity *ent)
{
    Record("cancel anim commands", ent);
    G_ClearEntityAnimCommands(ent);
}

void G_EntClearVehicleReferences(GameEntity *ent)
{
    Record("clear vehicle references", ent);
    VEH_ClearTargetEntity(ent);
}

void G_EntClearWeaponListReferences(GameEntity *ent)
{
    Record("clear weapon list references", ent);
    G_RemoveEntityAttractors(ent);
}

void G_EntRemoveAiEventListener(GameEntity *ent)
{
    Record("remove ai event listener", ent);
    Actor_RemoveEventListener(ent->s.number);
}

// An actor handed this entity as its turret forgets it; one already manning
// it gets off first.
void G_EntDropScriptedTargetReferences(GameEntity *ent)
{
    Record("drop scripted target references", ent);
    for (Actor *actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
    {
        if (actor->turret != ent)
            continue;
        if (ent->turret && Actor_IsUsingTurret(actor))
            Actor_StopUsingTurret(actor);
        actor->turret = nullptr;
    }
}

void G_EntReleaseCorpseSlot(GameEntity *ent)
{
    Record("release corpse slot", ent);
    ActorCorpse_ReleaseSlot(ent);
}

void G_EntFreeTurret(GameEntity *ent)
{
    Record("free turret", ent);
    G_FreeTurret(ent);
    ent->turret = nullptr;
}

void G_EntFreeVehicle(GameEntity *ent)
{
    Record("free vehicle", ent);
    VEH_FreeVehicle(ent);
}

void G_EntFreeDestructible(GameEntity *ent)
{
    Record("free destructible", ent);
    if (ent->destructible)
        G_FreeDestructible(ent->destructible);
    ent->destructible = nullptr;
}

void G_ReleaseActorHandles()
{
    Record("release actor handles", nullptr);
}

void G_FreeLevelAnimInfo()
{
    Record("free level anim info", nullptr);
}

unsigned G_GetDeleteScriptHandle()
{
    return g_deleteScriptHandle;
}

int G_SentientSlot(const Sentient *sentient)
{
    if (!g_sentientPoolFirst || g_sentientRecordSize <= 0)
        return -1;
    const ptrdiff_t bytes = reinterpret_cast<const uint8_t *>(sentient) - g_sentientPoolFirst;
    const int slot = (int)(bytes / g_sentientRecordSize);
    return bytes >= 0 && slot < MAX_SENTIENTS ? slot : -1;
}

void G_ClearFreeSeamLog()
{
    g_freeSeamCallCount = 0;
}

int G_GetFreeSeamCallCount()
{
    return g_freeSeamCallCount;
}

const GFreeSeamCall *G_GetFreeSeamCall(int index)
{
    return index >= 0 && index < g_freeSeamCallCount && index < G_FREE_SEAM_LOG_SIZE ? &g_freeSeamLog[index] : nullptr;
}

void G_SetFreeSeamObserver(GFreeSeamObserver observer)
{
    g_freeSeamObserver = observer;
}

void G_SetDeleteScriptHandle(unsigned handle)
{
    g_deleteScriptHandle = handle;
}

void G_SetSentientPool(const Sentient *first, int recordSize)
{
    g_sentientPoolFirst = reinterpret_cast<const uint8_t *>(first);
    g_sentientRecordSize = recordSize;
}
