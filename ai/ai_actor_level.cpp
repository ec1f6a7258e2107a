// The actors at level start: an empty pool before the map's entities spawn,
// then, once they have, every spawner's and actor's aitype scripts and every
// actor's first think.
#include "ai/ai_actor_life_local.h"

#include <string.h>

#include "core/core.h"
#include "game/game.h"

namespace
{
// Empties the actor slots, then brings the spawned actors to life in two passes that must run in
// this order. The first pass walks all entities, runs each spawner's script and runs the precache
// script of each aitype it meets. The second walks the live actors and, for each, runs the
// aitype's main script, resets its model record, and then starts its init script, first state and
// think.
const int kInst = SCRIPTINSTANCE_SERVER;
const int kCollectibleTanning = 0x8;
const char kActorPrefix[] = "actor_";

// The aitype record of the entity's classname without its "actor_" prefix.
AiTypeScripts *AiTypeOf(const GameEntity *ent)
{
    if (!ent->classname)
        return nullptr;
    const char *classname = Scr_StringFromId(ent->classname, kInst);
    const size_t prefix = sizeof(kActorPrefix) - 1;
    if (strncmp(classname, kActorPrefix, prefix) != 0)
        return nullptr;
    // The lookup key is the rest of the name, so "actor_guard" asks for "guard"; a classname
    // without the prefix has already returned null.
    return static_cast<AiTypeScripts *>(Hunk_FindDataForFile(classname + prefix, FILE_DATA_AITYPE_SCRIPTS));
}

void RunThread(GameEntity *ent, int handle)
{
    // A zero handle means the aitype has no such script. The thread reference is released at once
    // because nothing here waits on the thread.
    if (handle)
        Scr_FreeThread(Scr_ExecEntityThread(kInst, ent->s.number, (unsigned)handle, 0, 0), kInst);
}

ActorModelRecord *ModelRecordOf(const Actor *actor)
{
    return &g_actorModelRecords[Actor_SlotNumber(actor)];
}
}   // namespace

ActorModelRecord g_actorModelRecords[AI_MAX_ACTORS];

void Actor_ClearAll()
{
    // Only the in-use mark is dropped; the slots' other fields keep their contents.
    for (Actor &actor : g_actors)
        actor.inUse = 0;
    Actor_ClearEventListeners();
}

void Actor_RunTypeScript(Actor *actor)
{
    GameEntity *ent = actor->ent;
    if (const AiTypeScripts *scripts = AiTypeOf(ent))
        RunThread(ent, scripts->main);
    ActorModelRecord *record = ModelRecordOf(actor);
    // Records are indexed by actor slot, so the values of a slot's earlier actor must go before
    // this one uses it.
    memset(record, 0, sizeof(*record));
    record->inUse = 1;
    record->none1 = ACTOR_NONE_ENTNUM;
    record->none2 = ACTOR_NONE_ENTNUM;
    // Only axis actors go on to the flag and the tanning event.
    if (actor->sentient->team != SENTIENT_TEAM_AXIS)
        return;
    ent->s.lerp.eFlags |= 0x800;
    const GameEntity *first = &g_entities[0];
    if (first->client && (first->client->ps.collectibles & kCollectibleTanning))
    {
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        GameEntity *event = G_TempEntity(origin, EV_TANNING);
        // The event is placed at the world origin; this number is what ties it to the actor.
        event->s.otherEntityNum = ent->s.number;
    }
}

void Actor_StartFirstThink(Actor *actor, GameEntity *ent)
{
    if (AnimScript *init = Actor_GetAnimScript(actor, ANIMSCRIPT_INIT))
        RunThread(ent, init->func);
    Actor_CallStateStart(actor, actor->stateStack[0]);
    ent->handler = ACTOR_HANDLER_THINK;
    // At level time 0 the think is set to ACTOR_THINK_MSEC, so nextthink is not left at 0.
    ent->nextthink = G_LevelTime() ? G_LevelTime() : ACTOR_THINK_MSEC;
}

void Actor_FinishSpawningAll()
{
    // The count is read again on each turn, so entities that a script adds at the end of the list
    // are still visited.
    for (int i = 0; i < G_EntityCount(); ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || (ent->s.eType != ET_ACTOR && ent->s.eType != ET_ACTOR_SPAWNER))
            continue;
        AiTypeScripts *scripts = AiTypeOf(ent);
        if (!scripts)
            continue;
        if (ent->s.eType == ET_ACTOR_SPAWNER)
            RunThread(ent, scripts->spawner);
        if (scripts->precache)
        {
            Scr_FreeThread(Scr_ExecLevelThread(kInst, (unsigned)scripts->precache, 0), kInst);
            scripts->precache = 0;   // once per aitype
        }
    }
    for (Actor *actor = Actor_FirstActor(ACTOR_TEAM_MASK_ALL); actor;
         actor = Actor_NextActor(actor, ACTOR_TEAM_MASK_ALL))
    {
        Actor_RunTypeScript(actor);
        Actor_StartFirstThink(actor, actor->ent);
    }
}
