// Stand-in: the actor pool's use, life, species and team until the actor records keep their own; tests fill the roster.
#include "ai/ai.h"

ActorRosterEntry g_actorRoster[AI_MAX_ACTORS];

namespace
{
Actor *FirstFrom(int slot, int teamMask)
{
    for (int i = slot; i < AI_MAX_ACTORS; ++i)
    {
        const ActorRosterEntry &e = g_actorRoster[i];
        if (e.inUse && e.team >= 0 && e.team < 32 && (teamMask & (1 << e.team)))
            return &g_actors[i];
    }
    return nullptr;
}

const ActorRosterEntry &EntryOf(const Actor *actor)
{
    return g_actorRoster[actor - g_actors];
}
}   // namespace

Actor *Actor_FirstActor(int teamMask)
{
    return FirstFrom(0, teamMask);
}

Actor *Actor_NextActor(const Actor *actor, int teamMask)
{
    return FirstFrom((int)(actor - g_actors) + 1, teamMask);
}

bool Actor_IsAlive(const Actor *actor)
{
    return EntryOf(actor).alive;
}

bool Actor_IsMarkedForDelayedDeath(const Actor *actor)
{
    return EntryOf(actor).delayedDeath;
}

int Actor_GetSpecies(const Actor *actor)
{
    return EntryOf(actor).species;
}

void Actor_ClearRoster()
{
    for (ActorRosterEntry &e : g_actorRoster)
        e = ActorRosterEntry{};
}
