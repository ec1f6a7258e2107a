// Stand-in until the client game exists: tag matrices from the base pose at the entity's pose, validity and origin base
// set by tests.
#include "clientgame/clientgame.h"

#include <string.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
// Answers questions about client entities from two file-level stores, the per-entity anchor
// records and a single world origin base, which the setters fill and the reset clears. The tag
// matrix uses neither store: it is worked out on each call from the bone's base pose and the
// entity's current origin and angles.
struct AnchorState
{
    int valid;
    uint8_t flags;
};

AnchorState s_entities[CG_PHYS_ENTITY_COUNT];
Vec3 s_originBase;
}   // namespace

bool CG_GetDObjTagMatrix(const DObj *obj, int localClientNum, uint16_t tagName, int entnum, Axis3 *axis, Vec3 *origin)
{
    const centity *ent = CG_GetEntity(localClientNum, entnum);
    if (!obj || !ent || !tagName)
        return false;
    uint8_t bone = DOBJ_BONE_UNKNOWN;
    // A tag the object lacks ends here, before axis and origin are written, so on false the
    // caller's values are unchanged.
    if (!DObjGetBoneIndex(obj, tagName, &bone))
        return false;
    BoneMatrix pose;
    DObjGetBasePoseMatrix(&pose, obj, bone);
    Axis3 boneAxis, entityAxis;
    BoneMatrix_ToAxis(boneAxis, pose);
    AnglesToAxis(ent->angles, entityAxis);
    MatrixMultiply(boneAxis, entityAxis, *axis);
    // The bone's offset is in entity space, so it is spread along the entity's axes. For an entity
    // at (100, 0, 0) whose first axis is (0, 1, 0), an offset of 10 in x gives (100, 10, 0).
    for (int j = 0; j < 3; ++j)
    {
        (*origin)[j] = ent->origin[j] + pose.trans.x * entityAxis[0][j] + pose.trans.y * entityAxis[1][j] +
                       pose.trans.z * entityAxis[2][j];
    }
    return true;
}

bool CG_IsEntityAnchorValid(int localClientNum, int entnum)
{
    if (localClientNum != 0 || entnum < 0 || entnum >= CG_PHYS_ENTITY_COUNT)
        return false;
    const AnchorState &state = s_entities[entnum];
    return state.valid && (state.flags & CG_ENTITY_FLAG_ANCHOR_FOLLOWS);
}

Vec3 CG_GetWorldOriginBase(int)
{
    return s_originBase;
}

void CG_SetEntityAnchorState(int localClientNum, int entnum, int valid, uint8_t flags)
{
    if (localClientNum != 0 || entnum < 0 || entnum >= CG_PHYS_ENTITY_COUNT)
        return;
    s_entities[entnum].valid = valid;
    s_entities[entnum].flags = flags;
}

void CG_SetWorldOriginBase(int, const Vec3 &base)
{
    s_originBase = base;
}

void CG_ResetXDollStandIn()
{
    memset(s_entities, 0, sizeof(s_entities));
    s_originBase = Vec3{};
}
