// Whether a box touches an entity: the shaped triggers by their shape, the
// rest by their brush model or bounds.
#pragma once

struct GameEntity;

// 1 when the world box mins .. maxs touches the entity: svFlags 0x20 a
// vertical cylinder of radius maxs.x over the entity's height, 0x40 a disk
// ring from radius - 64 to radius, otherwise its brush model or its bounds
// turned with it.
int SV_EntityContact(const float *mins, const float *maxs, const GameEntity *ent);
