// Spawners: a map entity placed like an actor but carrying spawnflag 0x1
// waits, invisible and without contents, until a script asks it for a new
// actor; each request either makes a copy of the spawner into an actor or is
// refused with a developer message saying why.
#include "ai/ai_actor_local.h"
#include "ai/ai_spawner.h"

#include <string.h>

#include "core/core.h"
#include "game/game.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;
const int kPlayerSlots = 4;

const char *NameOf(const GameEntity *spawner)
{
    return spawner->targetname ? Scr_StringFromId(spawner->targetname, kInst) : "<unnamed>";
}

bool MapBlockHasKey(const char *key)
{
    const SpawnVars *vars = G_LevelSpawnVars();
    const int count = G_SpawnVarCount(vars);
    for (int i = 0; i < count; ++i)
    {
        const char *k = G_SpawnVarKey(vars, i);
        if (k && !I_stricmp(k, key))
            return true;
    }
    return false;
}

int ActorsInUse()
{
    int n = 0;
    for (const Actor &actor : g_actors)
        n += actor.inUse ? 1 : 0;
    return n;
}

// Whether a player's eye sees the body box the new actor would stand in.
bool PlayerSeesSpawnPoint(const GameEntity *spawner)
{
    if (!G_EntityArrayReady())
        Scr_Error(kInst, "Attempt to spawn actor before player setup.", false);
    for (int i = 0; i < kPlayerSlots; ++i)
    {
        const GameEntity *player = &g_entities[i];
        if (!player->sentient)
            continue;
        Vec3 eye;
        Sentient_GetEyePosition(player->sentient, &eye);
        if (Actor_PointSeesBodyBox(eye, spawner->currentOrigin, i, spawner->s.number))
            return true;
    }
    return false;
}

// The refusals in their order; true when the spawn may go ahead.
bool MaySpawn(const GameEntity *spawner, bool force)
{
    if (Dvar_GetBool("ai_disableSpawn"))
    {
        Com_DevPrintf(CON_CHANNEL_AI, "Attempted spawn prevented by ai_disableSpawn.\n");
        return false;
    }
    if (spawner->count == 0)
    {
        Com_DevPrintf(CON_CHANNEL_AI, "^3Warning: SpawnActor( %s ) failed due to 0 count.\n", NameOf(spawner));
        return false;
    }
    // A limit of N allows N actors: with N in use, no further one.
    const int limit = G_GetAILimit();
    if (limit && ActorsInUse() >= limit)
        return false;
    if (force)
        return true;
    if (G_SpotWouldTelefrag(spawner))
    {
        Com_DevPrintf(CON_CHANNEL_AI, "^3couldn't spawn from %s because spawnpoint would telefrag\n", NameOf(spawner));
        return false;
    }
    if (!G_LevelIsLoading() && PlayerSeesSpawnPoint(spawner))
    {
        Com_DevPrintf(CON_CHANNEL_AI, "^3couldn't spawn from %s because player can see spawnpoint\n", NameOf(spawner));
        return false;
    }
    return true;
}

void ShareTeamKnowledge(Actor *actor)
{
    const int team = actor->sentient->team;
    for (Actor *other = Actor_FirstActor(1 << team); other; other = Actor_NextActor(other, 1 << team))
    {
        if (other == actor)
            continue;
        for (int i = 0; i < ACTOR_SENTIENT_INFOS; ++i)
            Actor_ShareSentientInfo(i, actor, other);
    }
}
}   // namespace

int Actor_SetupSpawner(GameEntity *ent)
{
    ent->clipmask = 0;
    ent->contents = 0;
    ent->kindFlags = ENTITY_KIND_SPAWNER;
    ent->s.eType = ET_ACTOR_SPAWNER;
    ent->kind.spawner.lastSpawnTime = -1;
    ent->kind.spawner.spawned = 0;
    // A spawner without a count makes one actor; an explicit "count" "0" none.
    if (ent->count == 0 && !MapBlockHasKey("count"))
        ent->count = 1;
    return 1;
}

void Actor_CheckSpawnersInSolid()
{
    const int entityCount = G_EntityCount();
    int savedContents[MAX_GENTITIES];
    for (int i = 0; i < entityCount && i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse)
            continue;
        savedContents[i] = ent->contents;
        // What may move off the paths later does not hold a spawner in solid.
        if (ent->flags & FL_DISCONNECTED_PATHS)
            ent->contents = 0;
    }
    for (int i = 0; i < entityCount && i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        const Vec3 placed = ent->currentOrigin;
        if (Actor_DropToFloor(ent))
        {
            Com_Printf(CON_CHANNEL_AI, "^3Spawner at (%g %g %g) is in solid\n", placed.x, placed.y, placed.z);
            ent->kindFlags &= (uint16_t)~ENTITY_KIND_SPAWNER;
        }
    }
    for (int i = 0; i < entityCount && i < MAX_GENTITIES; ++i)
    {
        if (g_entities[i].inUse)
            g_entities[i].contents = savedContents[i];
    }
}

GameEntity *SpawnActor(GameEntity *spawner, ScrStringId targetname, bool force, bool share)
{
    if (!MaySpawn(spawner, force))
        return nullptr;

    GameEntity *ent = G_Spawn();
    G_CopyEntityFields(ent, spawner);
    G_CopyEntityScriptVariables(ent, spawner);
    Scr_ReplaceString(kInst, targetname, &ent->targetname);
    ent->spawnflags &= ~ACTOR_SPAWNFLAG_SPAWNER;
    if (!Actor_Spawn(ent))
    {
        Com_DevPrintf(CON_CHANNEL_AI, "^3couldn't spawn from %s because there are no free actors\n", NameOf(spawner));
        return nullptr;
    }
    Actor *actor = ent->actor;

    if (spawner->spawnflags & ACTOR_SPAWNFLAG_KNOWS_ALL)
    {
        for (Sentient *s = Sentient_FirstSentient(SENTIENT_ALL_TEAMS); s;
             s = Sentient_NextSentient(s, SENTIENT_ALL_TEAMS))
            Actor_UpdateLastKnownPos(actor, s);
    }
    Actor_RunTypeScript(actor);
    // A type script may delete its own actor at once.
    if (!ent->inUse || ent->actor != actor)
        return nullptr;
    if (share)
        ShareTeamKnowledge(actor);
    Actor_UpdateVisibility(actor);
    Actor_UpdateThreat(actor);
    Actor_StartFirstThink(actor, ent);

    Scr_AddEntity(ent);
    Scr_NotifyEntity(kInst, spawner->s.number, 0, scr_const.spawned, 1);

    if (spawner->count > 0)
        --spawner->count;
    return ent;
}
