// What actor movement asks of path following and goals (the path step, the
// corner test, re-planning, the lookahead slope and the animation's frame
// delta), answered by stand-ins until those land.
#pragma once

#include "core/core.h"

struct Actor;

// Sets the move delta for this frame along the path.
void Actor_StepAlongPath(Actor *actor, float stepLength);
// Keeps the path up to date when the actor does not walk it this frame.
void Actor_UpdatePathWhileStill(Actor *actor);
// The actor walks between node corners of its path.
bool Path_IsFollowingNodes(const Actor *actor);
// Plans the path to the current goal again.
void Actor_Repath(Actor *actor);
// The slope of the path ahead (rise over run).
float Actor_PathLookaheadSlope(const Actor *actor);
// The translation (actor frame) and yaw the animation tree moves this frame.
void Actor_GetMoveDelta(Actor *actor, Vec3 *delta, float *yaw);
// Turns the actor by the animation's yaw change.
void Actor_TurnByAnimYaw(Actor *actor, float yaw);
