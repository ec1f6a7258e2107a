// What ragdolls ask of the client game: a bone of a display object computed
// through the skeleton pass and placed in the world. Included through
// clientgame/clientgame.h.
#pragma once

#include "core/core.h"

struct DObj;

// The bone's matrix: the entity's pose applied to the bone's model-space
// matrix, its translation relative to the world origin base. False for a bone
// outside the object or an entity that does not exist.
bool CG_CalcDObjBone(DObj *obj, int entnum, int bone, BoneMatrix *out);

// Stand-in until the client game exists: bones come from the skeleton pass of the object's own skeleton memory (the base pose without it), placed at the entity table's pose; calls are counted.
int CG_GetCalcDObjBoneCount();
void CG_ResetRagdollStandIn();
