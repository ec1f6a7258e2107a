// What the map constraint section reads of the game entities: the level's
// entity count and each entity's targetname. Included through game/game.h.
#pragma once

#include <stdint.h>

int G_GetLevelEntityCount();                  // 0 to 1024
uint16_t G_GetEntityTargetname(int entnum);   // a script string id, 0 for none or past the entities
// For tests that give the constraint code entities without spawning them:
// the count and names are written into the level's records as they are
// (no script-string references are taken or released).
void G_SetLevelEntityCount(int count);        // clamped to 0..1024
void G_SetEntityTargetname(int entnum, uint16_t targetname);
// No entities, no names.
void G_ResetMapConsEntities();
