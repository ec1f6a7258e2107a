// What the map constraint section reads of the game entities: the level's
// entity count and each entity's targetname. Included through game/game.h.
#pragma once

#include <stdint.h>

// Stand-in until the game entities carry their own fields: the entity count and targetnames that tests set.
int G_GetLevelEntityCount();                  // 0 to 1024
uint16_t G_GetEntityTargetname(int entnum);   // a script string id, 0 for none or past the entities
void G_SetLevelEntityCount(int count);        // clamped to 0..1024
void G_SetEntityTargetname(int entnum, uint16_t targetname);
// No entities, no names.
void G_ResetMapConsEntities();
