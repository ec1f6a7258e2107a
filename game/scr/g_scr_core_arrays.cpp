// The array builtins over actors and actor spawners: actors by team and
// species, spawners by team.
#include "ai/ai.h"
#include "core/core.h"
#include "game/g_local.h"
#include "game/scr/g_scr_handlers.h"

namespace
{
const int kInst = SCRIPTINSTANCE_SERVER;

// The living actors of the masked teams that are not about to die, of one
// species or of all; read every parameter first, the array drops them.
void PushActorArray(int teamMask, int species)
{
    Scr_MakeArray(kInst);
    for (Actor *actor = Actor_FirstActor(teamMask); actor; actor = Actor_NextActor(actor, teamMask))
    {
        if (!Actor_IsAlive(actor) || Actor_IsMarkedForDelayedDeath(actor))
            continue;
        if (species != ACTOR_SPECIES_ALL && Actor_GetSpecies(actor) != species)
            continue;
        GameEntity *ent = Actor_GetEntity(actor);
        if (!ent)
            continue;
        Scr_AddEntity(ent);
        Scr_AddArrayElement(kInst);
    }
}
}   // namespace

void GScr_GetAIArray()
{
    const char *const builtin = "getaiarray";
    const int mask =
        Scr_GetNumParam(kInst) ? GScr_TeamMaskFromParams(0, builtin) : GScr_TeamMaskFromName("all", builtin);
    PushActorArray(mask, ACTOR_SPECIES_HUMAN);
}

void GScr_GetAISpeciesArray()
{
    const char *const builtin = "getaispeciesarray";
    const unsigned count = Scr_GetNumParam(kInst);
    const int mask = GScr_TeamMaskFromName(count > 0 ? Scr_GetString(kInst, 0) : "all", builtin);
    const int species = count > 1 ? GScr_SpeciesFromName(Scr_GetConstString(kInst, 1)) : ACTOR_SPECIES_ALL;
    PushActorArray(mask, species);
}

void GScr_GetSpawnerTeamArray()
{
    if (!Scr_GetNumParam(kInst))
    {
        Scr_Error(kInst, "no team was specified - use getspawnerarray instead", false);
        return;
    }
    const int mask = GScr_TeamMaskFromParams(0, "getspawnerteamarray");
    Scr_MakeArray(kInst);
    for (int i = 0; i < level.num_entities && i < MAX_GENTITIES; ++i)
    {
        GameEntity *ent = &g_entities[i];
        if (!ent->inUse || ent->s.eType != ET_ACTOR_SPAWNER)
            continue;
        const int team = ent->kind.spawner.team;
        if (team < 0 || team >= 32 || !(mask & (1 << team)))
            continue;
        Scr_AddEntity(ent);
        Scr_AddArrayElement(kInst);
    }
}
