// Stand-in until the client game exists: bones come from the skeleton pass of the object's own skeleton memory (the base pose without it), placed at the entity table's pose; calls are counted.
#include "clientgame/clientgame.h"

#include <string.h>

#include "animation/animation.h"
#include "core/core.h"

namespace
{
int s_calcCount;

// a then b: the rotation of b applied first.
Quat QuatProduct(const Quat &a, const Quat &b)
{
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
}   // namespace

bool CG_CalcDObjBone(DObj *obj, int entnum, int bone, BoneMatrix *out)
{
    ++s_calcCount;
    const centity *ent = CG_GetEntity(0, entnum);
    if (!obj || !ent || bone < 0 || bone >= obj->numBones)
        return false;
    uint32_t mask[DOBJ_PART_WORDS] = {};
    DObjGetHierarchyBits(obj, bone, mask);
    BoneMatrix local;
    if (obj->skel.mat)
    {
        DObjCalcSkeleton(obj, mask);
        local = obj->skel.mat[bone];
    }
    else
    {
        BoneMatrix mats[DOBJ_MAX_PARTS];
        DObjCalcBaseSkeleton(obj, mask, mats);
        local = mats[bone];
    }
    Axis3 entityAxis;
    AnglesToAxis(ent->angles, entityAxis);
    Quat entityQuat;
    AxisToQuat(entityAxis, entityQuat);
    const Vec3 base = CG_GetWorldOriginBase(0);
    for (int j = 0; j < 3; ++j)
    {
        out->trans[j] = ent->origin[j] + local.trans.x * entityAxis[0][j] + local.trans.y * entityAxis[1][j] +
                        local.trans.z * entityAxis[2][j] - base[j];
    }
    out->quat = QuatProduct(entityQuat, local.quat);
    float lengthSq = out->quat.x * out->quat.x + out->quat.y * out->quat.y + out->quat.z * out->quat.z +
                     out->quat.w * out->quat.w;
    out->transWeight = lengthSq > 0.0f ? 2.0f / lengthSq : 2.0f;
    return true;
}

int CG_GetCalcDObjBoneCount()
{
    return s_calcCount;
}

void CG_ResetRagdollStandIn()
{
    s_calcCount = 0;
}
