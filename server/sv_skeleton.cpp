// Skeleton memory of the server's display objects, renewed every game frame.
// Bones are posed at most once a skeleton generation (the game frame): an
// object stamped with the current generation keeps what it calculated, an
// older stamp means its matrices lie in memory that has since been handed
// out again. A frame whose memory runs out poses nothing more: the memory
// already handed out this frame stays with the objects that hold it.
#include "server/sv_local.h"

#include <string.h>

#include "animation/animation.h"

namespace
{
enum
{
    SV_SKELETON_ALIGN = 16,
};

uint8_t sv_skeletonRegion[SV_SKEL_MEMORY_SIZE];
int sv_skeletonUsed;
uint32_t sv_skeletonFrame = 1;
uint32_t sv_skeletonWarnedFrame;   // the generation that printed the warning

uint8_t *SV_SkeletonBase()
{
    const uintptr_t at = ((uintptr_t)sv_skeletonRegion + SV_SKELETON_ALIGN - 1) & ~(uintptr_t)(SV_SKELETON_ALIGN - 1);
    return (uint8_t *)at;
}

// 1 when every bone of the mask is calculated this generation, 0 when they
// are to be calculated (the object has a skeleton of this generation), -1
// when there is no memory to pose them in.
int SV_ReadySkeleton(DObj *obj, const uint32_t *mask)
{
    DObjSkeleton &skel = obj->skel;
    if (skel.timeStamp != sv_skeletonFrame)
    {
        memset(&skel, 0, sizeof(skel));
    }
    else if (skel.mat)
    {
        for (int k = 0; k < DOBJ_PART_WORDS; ++k)
        {
            if (mask[k] & ~skel.partBits[DOBJ_SKEL_CALC][k])
                return 0;
        }
        return 1;
    }
    skel.mat = static_cast<BoneMatrix *>(SV_AllocSkelMemory(obj->numBones * (int)sizeof(BoneMatrix)));
    if (!skel.mat)
        return -1;
    skel.timeStamp = sv_skeletonFrame;
    return 0;
}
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

void *SV_AllocSkelMemory(int size)
{
    if (size < 0)
        return nullptr;
    const int rounded = size > SV_SKEL_MEMORY_USABLE ? SV_SKEL_MEMORY_USABLE + 1
                                                     : (size + SV_SKELETON_ALIGN - 1) & ~(SV_SKELETON_ALIGN - 1);
    if (rounded <= SV_SKEL_MEMORY_USABLE - sv_skeletonUsed)
    {
        void *memory = SV_SkeletonBase() + sv_skeletonUsed;
        sv_skeletonUsed += rounded;
        return memory;
    }
    // Starting the region again would hand out matrices that objects posed
    // this frame still read: the request is refused instead.
    if (sv_skeletonWarnedFrame != sv_skeletonFrame)
    {
        sv_skeletonWarnedFrame = sv_skeletonFrame;
        Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: SV_SKEL_MEMORY_SIZE exceeded\n");
    }
    return nullptr;
}

int SV_GetSkeletonMemoryUsed()
{
    return sv_skeletonUsed;
}

bool SV_DObjIsBoneCalculated(int bone, DObj *obj)
{
    if (!obj || bone < 0 || bone >= DOBJ_MAX_PARTS)
        return false;
    uint32_t mask[DOBJ_PART_WORDS] = {};
    mask[bone >> 5] = 1u << (31 - (bone & 31));
    return SV_ReadySkeleton(obj, mask) == 1;
}

bool SV_DObjAreBonesCalculated(DObj *obj, const uint32_t *mask)
{
    return obj && mask && SV_ReadySkeleton(obj, mask) == 1;
}

bool SV_DObjCreateSkelForBones(DObj *obj, const uint32_t *partBits)
{
    return SV_ReadySkeleton(obj, partBits) != 0;
}

bool SV_DObjClaimRootBone(const GameEntity *ent, const uint32_t *mask)
{
    DObj *obj = ent ? Com_GetServerDObj(ent->s.number) : nullptr;
    if (!obj || !mask || !(mask[0] & 0x80000000u) || (obj->skel.partBits[0][0] & 0x80000000u))
        return false;
    obj->skel.partBits[0][0] |= 0x80000000u;
    return true;
}

void SV_DObjDumpInfo(const GameEntity *ent)
{
    if (!developer || !developer->current.integer)
        return;
    if (const DObj *obj = Com_GetServerDObj(ent->s.number))
        DObjDumpInfo(obj);
    else
        Com_Printf(CON_CHANNEL_SERVER, "no model.\n");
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
