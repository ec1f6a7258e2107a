// The skeleton the animation benchmarks pose: a chain of bones named
// "<prefix><first>".."<prefix><first + count - 1>" as one model record.
#pragma once

#include <string>

#include "animation/xanim_local.h"
#include "bench/bench_anim_file.h"
#include "script/script.h"

namespace benchanim
{
inline XModel *ChainModel(const char *prefix, int first, int count)
{
    XModelParts *parts = (XModelParts *)Alloc(sizeof(XModelParts));
    // The count is kept in eight bits, so it must stay within 1 to 255; 256 would be stored as 0.
    parts->numBones = (uint8_t)count;
    parts->numRootBones = 1;
    parts->boneNames = (XModelBoneName *)Alloc(2 * count);
    parts->parentList = (uint8_t *)Alloc(count);
    parts->partClassification = (uint8_t *)Alloc(count);
    parts->quats = (int16_t *)Alloc(8 * count);
    parts->trans = (float *)Alloc(12 * count);
    parts->baseMat = (BoneMatrix *)Alloc((int)sizeof(BoneMatrix) * count);
    for (int b = 0; b < count; ++b)
    {
        parts->boneNames[b] = Scr_InternString((prefix + std::to_string(first + b)).c_str(), 0, 0);
        // The root has no parent, rotation or translation entry, so bone b fills slot b - 1: bone
        // 3 writes parentList[2], quats[11] and trans[6].
        if (b == 0)
            continue;
        // A distance back to the parent, not an index, hence the same 1 for every bone of the
        // chain.
        parts->parentList[b - 1] = 1;
        // Full-scale w with x, y and z left zero by Alloc: no rotation.
        parts->quats[4 * (b - 1) + 3] = 32767;
        parts->trans[3 * (b - 1)] = 1;
    }
    // Needs the parents, rotations and translations filled in above.
    XModelCalcBasePose(parts);
    XModel *model = (XModel *)Alloc(sizeof(XModel));
    XModelCopyParts(parts, model);
    model->name = "bench";
    return model;
}
} // namespace benchanim
