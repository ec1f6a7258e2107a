// The server's static copy of the map's dynamic entities: reset and linked
// at their definitions' poses at game start, worn down by damage and
// radius damage and switched off for good. Included through physics/physics.h.
#pragma once

#include <stdint.h>

#include "core/com_types.h"

enum
{
    DYNENT_SV_ACTIVE = 0x1,   // DYNENT_SV_LINKED (0x2) is kept by the sector links
    DYNENT_SV_RADIUS_CONTENTS = 0x802011,
    DYNENT_GATHER_MAX = 4096,
};

// Resets both server lists: every copy active, at full health and linked.
void DynEntSv_InitEntities();
// Link a copy at its definition's pose with its model's (or inline model's)
// bounds.
void DynEntSv_LinkModel(uint16_t index);
void DynEntSv_LinkBrush(uint16_t index);
void DynEntSv_Damage(int list, uint16_t index, int damage, bool isExplosive);
// coneDir null (or coneDot -1) for no cone.
void DynEntSv_RadiusDamage(const Vec3 &origin, float radius, float coneDot, const Vec3 *coneDir, float maxDamage,
                           float minDamage);

// The squared distance from a point to a box, 0 inside; flat counts x and y only.
float DynEnt_BoundsDistanceSq(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs, bool flat);
// The entities of a sector tree (DYNENT_TREE_*) whose bounds touch the box and
// whose contents meet the mask, at most DYNENT_GATHER_MAX; when more than
// maxCount touch it, only the maxCount nearest to origin are kept, nearest
// first. out holds DYNENT_GATHER_MAX entries; returns the count.
int DynEnt_GatherNearest(int tree, const Vec3 &origin, const Vec3 &mins, const Vec3 &maxs, int contentsMask, bool flat,
                         int maxCount, uint16_t *out);
