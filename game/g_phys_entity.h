// What the physics code reads of a game entity beyond its shared record.
// Included through game/game.h.
#pragma once

#include <stdint.h>

struct GameEntity;

// Stand-in until the game entities carry their own fields: the class name of each entity number.
uint16_t G_GetEntityClassName(const GameEntity *ent);   // a script string id of the server's instance, 0 for none
void G_SetEntityClassName(int entnum, uint16_t classname);
