// The movement probes the scripts ask of an actor: whether it may walk from a
// point to another (the ground under the destination, no drop off a ledge,
// the step test of the path code), whether such a walk crosses a friend's
// line of fire, and whether the player sees a teleport.
// Included through ai/ai.h.
#pragma once

#include "core/core.h"

struct Actor;

enum
{
    ACTOR_PROBE_HEIGHT = 72,           // the ground is looked for this far above and below
    ACTOR_PROBE_MAX_DROP = 32,         // a start higher above the ground is a drop
    ACTOR_PROBE_GROUND_CONTENTS = 0x6000,
    ACTOR_PROBE_STEP_CONTENTS = 0x4004,
    ACTOR_FRIENDLY_FIRE_MARGIN = 30,   // a move is tested this far past its end
};

// The step probe from one point to another; the last may-move time is not
// written (the methods write it on success).
bool Actor_MayMoveToPoint(Actor *actor, const Vec3 &from, const Vec3 &to, bool allowStartSolid, bool checkDrop);
bool Actor_MoveCrossesFriendlyFire(const Vec3 &from, const Vec3 &to, const Actor *actor);

// The level time of the actor's last successful may-move test; the most
// negative time before any.
int Actor_GetLastMayMoveTime(const Actor *actor);
void Actor_SetLastMayMoveTime(Actor *actor, int time);
// The squared 2-D radius of the fixed node's safe volume, stored when the
// script sets the volume; 0 without one.
float Actor_GetFixedNodeSafeVolumeRadiusSq(const Actor *actor);
void Actor_SetFixedNodeSafeVolumeRadiusSq(Actor *actor, float radiusSq);

// Whether the player sees where a teleport would put the actor or where it
// stands: 0 neither (or no player), 1 the new origin, 2 the actor.
enum
{
    ACTOR_TELEPORT_UNSEEN = 0,
    ACTOR_TELEPORT_GOAL_SEEN = 1,
    ACTOR_TELEPORT_ACTOR_SEEN = 2,
};
int Actor_PlayerSeesTeleport(const Actor *actor, const Vec3 &newOrigin);
