// The server's static copy of the map's dynamic entities: reset and linked
// at their definitions' poses at game start, worn down by damage and
// radius damage and switched off for good. Included through physics/physics.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

enum
{
    DYNENT_SV_ACTIVE = 0x1,   // DYNENT_SV_LINKED (0x2) is kept by the sector links
    DYNENT_SV_RADIUS_CONTENTS = 0x802011,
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

