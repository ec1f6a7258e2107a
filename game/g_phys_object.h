// Physics-simulated entities beyond the mover step's calls (game/mover/g_movers.h):
// making a body, following its pose, and the map's ropes by name.
#pragma once

#include <stdint.h>

struct GameEntity;

// Makes the entity's body from its launch (trajectory bases and deltas);
// physObjId -1 and a warning when it cannot.
void G_CreatePhysicsObject(GameEntity *ent);
// currentOrigin and currentAngles from the body's interpolated pose.
void G_UpdatePhysicsObjectPose(GameEntity *ent);
// The place of the named rope among the map's ropes (ropes alone counted,
// from 0); -1 for none.
int G_GetRopeConstraintIndex(uint16_t name);
