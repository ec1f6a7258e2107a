// The actors in use, visited by the team bits of their sentients, and what
// the script library's actor arrays read of each.
#pragma once

#include <stdint.h>

struct Actor;

enum ActorSpecies
{
    ACTOR_SPECIES_HUMAN = 0,
    ACTOR_SPECIES_DOG = 1,
    ACTOR_SPECIES_ALL = 2,   // a filter, never an actor's own
};

// The first actor in use (in pool order) whose team bit (1 << team) is in
// the mask, and the next one after an actor; null when none is left.
Actor *Actor_FirstActor(int teamMask);
Actor *Actor_NextActor(const Actor *actor, int teamMask);
bool Actor_IsAlive(const Actor *actor);
bool Actor_IsMarkedForDelayedDeath(const Actor *actor);
int Actor_GetSpecies(const Actor *actor);

// What the stand-in knows of each actor record, by pool slot; the tests fill
// it in.
struct ActorRosterEntry
{
    bool inUse;
    bool alive;
    bool delayedDeath;
    int species;   // ActorSpecies
    int team;      // 1 axis, 2 allies, 3 neutral
};
extern ActorRosterEntry g_actorRoster[];
void Actor_ClearRoster();
