// Whether a box touches an entity: the shaped triggers by their shape, the
// rest by their brush model or bounds.
#pragma once

struct GameEntity;

// 1 when the world box mins .. maxs touches the entity: svFlags 0x20 a
// vertical cylinder of radius maxs.x over the entity's height, which the
// box's centre must come within its half width of; 0x40 a disk, touched by a
// box within its bounds whose centre lies at least its half width outside
// the circle of radius maxs.x - 64; otherwise its brush model or its bounds
// turned with it.
int SV_EntityContact(const float *mins, const float *maxs, const GameEntity *ent);
