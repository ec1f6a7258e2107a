// What the jointed model bodies ask of the client game: bone matrices of a
// client display object, whether an entity may still carry an anchor, and
// the world origin base bone translations are kept relative to. Included
// through clientgame/clientgame.h.
#pragma once

#include <stdint.h>

#include "core/core.h"

struct DObj;

enum
{
    CG_ENTITY_FLAG_ANCHOR_FOLLOWS = 0x2,   // the flags byte's bit an anchored body needs
};

// World axis and origin of the display object's bone named tagName (a script
// string); false when its models lack the bone.
bool CG_GetDObjTagMatrix(const DObj *obj, int localClientNum, uint16_t tagName, int entnum, Axis3 *axis, Vec3 *origin);

// The entity's valid word is set and its flags byte has
// CG_ENTITY_FLAG_ANCHOR_FOLLOWS.
bool CG_IsEntityAnchorValid(int localClientNum, int entnum);

// Subtracted from bone translations written into a skeleton.
Vec3 CG_GetWorldOriginBase(int localClientNum);

// Stand-in until the client game exists: tag matrices are the base pose placed at the entity's lerped pose; validity
// and the origin base are set by tests.
void CG_SetEntityAnchorState(int localClientNum, int entnum, int valid, uint8_t flags);
void CG_SetWorldOriginBase(int localClientNum, const Vec3 &base);
// Clears every entity's valid word and flags and the origin base.
void CG_ResetXDollStandIn();
