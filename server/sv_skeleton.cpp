// Skeleton memory of the server's display objects, renewed every game frame.
// Bones are posed at most once a frame: an object stamped with the current
// frame keeps what it calculated, an older stamp means its matrices lie in
// memory that has since been handed out again.
#include "server/sv_local.h"

#include <string.h>

#include "animation/animation.h"

namespace
{
enum
{
    SV_SKELETON_MEMORY_SIZE = 1 << 20,   // room for a few hundred posed objects a frame
    SV_SKELETON_ALIGN = 16,
};

alignas(SV_SKELETON_ALIGN) uint8_t sv_skeletonMemory[SV_SKELETON_MEMORY_SIZE];
int sv_skeletonUsed;
uint32_t sv_skeletonFrame = 1;
}   // namespace

void SV_AdvanceSkeletonFrame()
{
    // 0 is the stamp of an object that was never posed; it must never look current.
    if (!++sv_skeletonFrame)
        sv_skeletonFrame = 1;
    sv_skeletonUsed = 0;
}

uint32_t SV_GetSkeletonFrame()
{
    return sv_skeletonFrame;
}

void *SV_AllocSkeletonMemory(int size)
{
    if (size < 0)
        return nullptr;
    const int start = (sv_skeletonUsed + SV_SKELETON_ALIGN - 1) & ~(SV_SKELETON_ALIGN - 1);
    if (size > SV_SKELETON_MEMORY_SIZE - start)
        return nullptr;
    sv_skeletonUsed = start + size;
    return sv_skeletonMemory + start;
}

int SV_GetSkeletonMemoryUsed()
{
    return sv_skeletonUsed;
}

bool SV_DObjCreateSkelForBones(DObj *obj, const uint32_t *partBits)
{
    DObjSkeleton &skel = obj->skel;
    if (skel.timeStamp == sv_skeletonFrame && skel.mat)
    {
        for (int k = 0; k < DOBJ_PART_WORDS; ++k)
        {
            if (partBits[k] & ~skel.partBits[DOBJ_SKEL_CALC][k])
                return false;
        }
        return true;
    }
    memset(&skel, 0, sizeof(skel));
    skel.mat = static_cast<BoneMatrix *>(SV_AllocSkeletonMemory(obj->numBones * (int)sizeof(BoneMatrix)));
    if (!skel.mat)
        return true;   // nothing can be posed this frame: callers read no bones
    skel.timeStamp = sv_skeletonFrame;
    return false;
}

int SV_DObjGetBoneIndex(const GameEntity *ent, uint16_t tagName)
{
    const DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj || !tagName)
        return -1;
    uint8_t bone = DOBJ_BONE_UNKNOWN;
    if (!DObjGetBoneIndex(obj, tagName, &bone))
        return -1;
    return bone;
}
