// The game's traces through the world and its entities: box traces for
// movement and item physics, point traces that report where an entity was
// hit, and line-of-sight tests. A pass entity of ENTITYNUM_NONE passes
// nothing; the pass entity's owner is passed with it.
#pragma once

#include <stdint.h>

#include "collision/collision.h"
#include "core/core.h"

enum
{
    // Everything a bullet stops at, with the hit boxes of characters.
    G_LOCATIONAL_CHILDREN_MASK = 0x280E833,
};

// A box trace; the list is the collision gathered by the movement code
// around the trace (null and 0 elsewhere).
void G_TraceCapsule(TraceResult *results, const Vec3 &start, const Vec3 &mins, const Vec3 &maxs, const Vec3 &end,
                    int passEntityNum, int contentMask, const TraceGeometryEntry *collisionList = nullptr,
                    int collisionCount = 0);
// A point trace that reports the hit location on entities with display
// objects; the priority map orders the hit locations.
void G_LocationalTrace(TraceResult *results, const Vec3 &start, const Vec3 &end, int passEntityNum, int contentMask,
                       const uint8_t *priorityMap);
// The same with the fixed mask, hitting the entities linked to the pass
// entity.
void G_LocationalTraceAllowChildren(TraceResult *results, const Vec3 &start, const Vec3 &end, int passEntityNum,
                                    const uint8_t *priorityMap);
// 1 when nothing blocks the line (world and brush models, static models,
// then the entities along it), 0 on the first blocker.
int G_SightTrace(const Vec3 &start, const Vec3 &end, int passEntityNum, int passEntityNum2, int contentMask);
// The missiles' point trace (also the actors' grenade aim): passes the pass
// entity and its owner; a start in solid gives fraction 0 and the normal from
// end toward start.
void G_MissileTrace(TraceResult *results, const Vec3 &start, const Vec3 &end, int passEntityNum, int contentMask);
