// What the physics world query asks of the client game: its entities, the
// entity tree's box query and the damage of destructibles. Included through
// clientgame/clientgame.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

enum
{
    CG_PHYS_ENTITY_COUNT = 2048,   // below 1024 the game's, then the client-side ones
    CG_INLINE_MODEL_MARKER = 0xFFFFFF,
};

// Stand-in for the client game's entities until it exists: the fields the physics query reads, in a table tests fill.
struct centity
{
    int number;
    int eType;
    uint32_t modelMarker;   // CG_INLINE_MODEL_MARKER for an inline-model entity
    uint16_t inlineModel;
    Vec3 origin;   // the lerped pose
    Vec3 angles;
    int contents;
    Vec3 absmin;   // what the entity tree holds of it
    Vec3 absmax;
    int destructible;   // non-zero when the entity has a destructible
    int ownPhysics;     // non-zero when the entity simulates itself
    void *physObj;
    int poseTrType;      // the pose's trajectory type
    int currentTrType;   // the current state's
    uint8_t linked;      // in the entity tree
    Vec3 posBase;        // the trajectories' bases
    Vec3 aposBase;
    int groundEntityNum;
};

// The entity of a number (0 to 2047), or null.
centity *CG_GetEntity(int localClientNum, int number);

struct CgEntityQuery
{
    const float *mins;
    const float *maxs;
    int contentsMask;
    int *list;
    int capacity;
    int count;
};
// The numbers of linked entities whose bounds touch the box and whose
// contents meet the mask, up to the capacity; returns the count.
int CG_QueryEntityTree(int localClientNum, CgEntityQuery *query);

// Direct damage to the destructible of a client entity: the piece is the
// model that a trace of its display object along the direction, from 5
// units before the point to 5 past it, hits, else the given piece; a burn
// hurts every piece by a random 1..amount. Entities without a destructible
// take nothing.
void CG_DestructibleDamage(const float *origin, const float *direction, int amount, int meansOfDeath, int piece,
                           centity *ent);

// Unlinks and clears every entity (numbers kept).
void CG_ResetPhysEntities();
