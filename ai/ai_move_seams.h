// What actor movement asks of goals (re-planning and the animation's frame
// delta), answered by stand-ins until those land.
#pragma once

#include "core/core.h"

struct Actor;

// Plans the path to the current goal again.
void Actor_Repath(Actor *actor);
// The translation (actor frame) and yaw the animation tree moves this frame.
void Actor_GetMoveDelta(Actor *actor, Vec3 *delta, float *yaw);
