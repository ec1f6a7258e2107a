// Actor spawners: invisible map entities of type 17 that scripts ask for new
// actors, copies of themselves, as often as their count allows. Included
// through ai/ai.h.
#pragma once

#include "script/script.h"

struct GameEntity;

enum
{
    ACTOR_SPAWNFLAG_KNOWS_ALL = 0x8,   // the new actor starts knowing where every sentient is
    ENTITY_KIND_SPAWNER = 0x1,         // the kind-flag bit of a spawner standing clear of solid
};

// Once the map's entities have spawned: every spawner drops to the floor; one
// whose box starts in solid is reported with its map position and loses its
// kind-flag bit.
void Actor_CheckSpawnersInSolid();

// One actor from the spawner, or null when refused (ai_disableSpawn, a count
// of 0, the AI limit, or, unless forced, a telefrag or a player's sight);
// targetname (0 none) names the new entity, share makes it take over its
// team-mates' knowledge.
GameEntity *SpawnActor(GameEntity *spawner, ScrStringId targetname, bool force, bool share);
