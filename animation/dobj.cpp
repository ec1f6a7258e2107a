// Display objects: merging models into one bone list, attaching and melding,
// bone look-ups, skeletons and levels of detail.
#include "animation/animation.h"
#include "animation/xanim_local.h"
#include "animation/xmodel_local.h"

#include <windows.h>

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "script/script.h"

namespace
{
// Builds one object out of up to DOBJ_MAX_SUBMODELS models by laying their bones end to end, so
// that a merged bone index is the model's base plus the bone's own index. DObjCreate settles how
// later models hang on earlier ones, by an attachment bone or by name-matched duplicates, and the
// skeleton, hierarchy and look-up code reads that layout. Each frame's pose starts as local
// transforms from the DObjSet functions and the animation tree, which DObjCalcSkeleton turns into
// model-space matrices, tracking progress in the skeleton's SET, CONTROL and CALC masks. DObjFree
// ends an object, while DObjArchive and DObjUnarchive carry it over a reload in its own memory.
ScrStringId dobj_emptyDuplicates;

// One block holds numModels model pointers followed by numModels attachment bytes, so this address
// is right only while numModels is the count the block was allocated with.
const uint8_t *DObj_Attachments(const DObj *obj)
{
    return (const uint8_t *)(obj->models + obj->numModels);
}

// Bone 0 is the top bit of word 0, so the bits run from high to low: bone 33 is word 1, bit
// 0x40000000. The bone must lie within the mask, as nothing is checked here.
bool DObj_BitSet(const uint32_t *mask, int bone)
{
    return (mask[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

void DObj_SetBit(uint32_t *mask, int bone)
{
    mask[bone >> 5] |= 0x80000000u >> (bone & 31);
}

// A model without names, or a bone whose name id is 0, gives an empty text, so the result can go
// straight into a message.
const char *DObj_BoneText(const XModel *model, int bone)
{
    return model->boneNames && model->boneNames[bone] ? Scr_StringFromId(model->boneNames[bone], 0) : "";
}

// A null model counts as having no bones. Loops bounded by this count therefore pass over empty
// model slots without a test of their own.
int DObj_ModelBones(const XModel *model)
{
    return model ? model->numBones : 0;
}

namespace
{
// The start of the server string table the empty duplicates string was made
// in. A process that starts the engine again (the test programs do) starts
// the table afresh: the old id then names nothing of ours and must be
// neither used nor released.
uint32_t dobj_emptyDuplicatesTableStart;

void DObj_ForgetStaleEmptyDuplicates()
{
    const ScrStringTable *table = Scr_GetStringTable(0);
    if (dobj_emptyDuplicates && table && table->starts != dobj_emptyDuplicatesTableStart)
        dobj_emptyDuplicates = 0;
}
} // namespace

// Makes the string on first use and hands the same id to all objects without duplicates. Those
// objects hold no reference of their own: DObjFree skips this id and DObjShutdown releases it.
ScrStringId DObj_EmptyDuplicates()
{
    // A stale id has to go before the test below, or an id from an earlier string table would be
    // returned as if it were current.
    DObj_ForgetStaleEmptyDuplicates();
    if (!dobj_emptyDuplicates)
    {
        static const char zeros[DOBJ_EMPTY_DUPLICATES_SIZE] = {};
        dobj_emptyDuplicates = Scr_InternStringOfLength(0, zeros, 0, DOBJ_EMPTY_DUPLICATES_SIZE);
        const ScrStringTable *table = Scr_GetStringTable(0);
        dobj_emptyDuplicatesTableStart = table ? table->starts : 0;
    }
    return dobj_emptyDuplicates;
}

// The duplicate-parts bytes: the mask, then (duplicate + 1, source + 1) pairs.
const uint8_t *DObj_DuplicateBytes(const DObj *obj)
{
    // The shared id is recognised by value, not by content. Callers can therefore take null to
    // mean that no bone of the object is a duplicate.
    if (!obj->duplicateParts || obj->duplicateParts == dobj_emptyDuplicates)
        return nullptr;
    return (const uint8_t *)Scr_StringFromId(obj->duplicateParts, 0);
}

namespace
{
// The source of a duplicate bone in the object's duplicate-parts bytes (null
// for none), or -1.
int DObj_DuplicateSourceIn(const uint8_t *bytes, int bone)
{
    if (!bytes)
        return -1;
    // The pairs start after the 16 mask bytes and end at a zero first byte. Storing index + 1
    // keeps bone 0 apart from that end mark: bone 5 copying bone 2 is stored as 6, 3.
    for (const uint8_t *pair = bytes + 16; pair[0]; pair += 2)
    {
        if (pair[0] - 1 == bone)
            return pair[1] - 1;
    }
    return -1;
}
}   // namespace

// The source of a duplicate bone, or -1.
int DObj_DuplicateSource(const DObj *obj, int bone)
{
    return DObj_DuplicateSourceIn(DObj_DuplicateBytes(obj), bone);
}

// Works out the whole layout in local arrays first, then allocates and stores it. It expects a
// cleared object: collision bits are only added, and with a count of 0 the duplicate fields are
// not written at all.
void DObj_MergeModels(DObj *obj, const DObjModel *list, int count)
{
    if (count < 0 || count > DOBJ_MAX_SUBMODELS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "dobj with %d models: at most %d", count, DOBJ_MAX_SUBMODELS);
    // The bone total is checked before any merging, because the mask and the pair array below have
    // fixed sizes and are filled without further tests.
    int total = 0;
    for (int c = 0; c < count; ++c)
    {
        // A total of exactly DOBJ_MAX_PARTS passes. Beyond it, the bones of all models are listed
        // under running merged indexes before the error is raised.
        if (total + DObj_ModelBones(list[c].model) > DOBJ_MAX_PARTS)
        {
            int running = 0;
            for (int m = 0; m < count; ++m)
            {
                const XModel *model = list[m].model;
                Com_Printf(CON_CHANNEL_ANIM, "Model '%s':\n", model ? model->name : "");
                for (int b = 0; b < DObj_ModelBones(model); ++b)
                    Com_Printf(CON_CHANNEL_ANIM, "Bone %d: '%s'\n", running++, DObj_BoneText(model, b));
            }
            Com_Error(ERR_DROP, ERR_LITERAL_MARKER "dobj for xmodel '%s' has more than %d bones (see console for details)",
                      list[0].model ? list[0].model->name : "", DOBJ_MAX_PARTS);
        }
        total += DObj_ModelBones(list[c].model);
    }

    uint8_t attachments[DOBJ_MAX_SUBMODELS];
    uint32_t duplicateMask[DOBJ_PART_WORDS] = {};
    uint8_t pairs[2 * DOBJ_MAX_PARTS];
    int pairCount = 0;
    int base = 0;
    for (int c = 0; c < count; ++c)
    {
        const XModel *model = list[c].model;
        attachments[c] = DOBJ_NO_ATTACHMENT;
        if (list[c].ignoreCollision)
            obj->ignoreCollision |= 1u << c;
        // The first model has nothing before it to hang from, so it neither attaches nor melds.
        if (c > 0 && model)
        {
            const char *tag = list[c].parentTag ? Scr_StringFromId(list[c].parentTag, 0) : "";
            if (tag[0])
            {
                // Earlier models are searched from the nearest back to the first, and below
                // follows the base of the model being searched. With models of 10, 4 and 3 bones,
                // the third has base 14; its search starts with below at 10 for the second model
                // and then reaches 0 for the first.
                int below = base;
                for (int m = c - 1; m >= 0 && attachments[c] == DOBJ_NO_ATTACHMENT; --m)
                {
                    const XModel *earlier = list[m].model;
                    below -= DObj_ModelBones(earlier);
                    for (int b = 0; b < DObj_ModelBones(earlier); ++b)
                    {
                        // Names are compared as string ids, not as text. The first match in the
                        // nearest model wins, and the stored attachment is a merged index.
                        if (earlier->boneNames[b] == list[c].parentTag)
                        {
                            attachments[c] = (uint8_t)(below + b);
                            break;
                        }
                    }
                }
                // A tag that is not found leaves the model unattached: its roots then stand in
                // model space by themselves, and the merge goes on.
                if (attachments[c] == DOBJ_NO_ATTACHMENT)
                    Com_Printf(CON_CHANNEL_ANIM,
                               "WARNING: Part '%s' not found in model '%s' or any of its descendants\n", tag,
                               list[0].model ? list[0].model->name : "");
            }
            else
            {
                // Without a tag the model is melded: each bone whose name exists in an earlier
                // model becomes a duplicate of that bone. Bones without a match keep their parent
                // in their own model, which may itself be a duplicate.
                for (int i = 0; i < model->numBones; ++i)
                {
                    int found = -1;
                    int below = base;
                    for (int m = c - 1; m >= 0 && found < 0; --m)
                    {
                        const XModel *earlier = list[m].model;
                        below -= DObj_ModelBones(earlier);
                        for (int b = 0; b < DObj_ModelBones(earlier); ++b)
                        {
                            if (earlier->boneNames[b] == model->boneNames[i])
                            {
                                found = below + b;
                                break;
                            }
                        }
                    }
                    if (found >= 0)
                    {
                        // Pairs are added in rising order of the duplicate bone, and a source lies
                        // in an earlier model, so it has a lower index than its duplicate.
                        // DObj_ComposeBones depends on both. Bone 1 of a model with base 10,
                        // matched to merged bone 4, is stored as 12, 5.
                        pairs[2 * pairCount] = (uint8_t)(base + i + 1);
                        pairs[2 * pairCount + 1] = (uint8_t)(found + 1);
                        ++pairCount;
                        DObj_SetBit(duplicateMask, base + i);
                    }
                    else if (i == 0)
                    {
                        Com_Printf(CON_CHANNEL_ANIM,
                                   "WARNING: Attempting to meld model, but root part '%s' of model '%s' not found in "
                                   "model '%s' or any of its descendants\n",
                                   DObj_BoneText(model, 0), model->name, list[0].model ? list[0].model->name : "");
                    }
                }
            }
        }
        base += DObj_ModelBones(model);
    }

    obj->numModels = (uint8_t)count;
    obj->numBones = (uint8_t)total;
    obj->models = nullptr;
    if (count)
    {
        // DObjFree computes the same size again from numModels, so a change to this formula must
        // be made there too.
        int size = count * (int)(sizeof(XModel *) + 1);
        obj->models = (XModel **)MT_AllocBlock(size, 0);
        uint8_t *attachmentBytes = (uint8_t *)(obj->models + count);
        for (int c = 0; c < count; ++c)
        {
            obj->models[c] = list[c].model;
            attachmentBytes[c] = attachments[c];
        }
    }
    if (pairCount)
    {
        // The stored form is the 16 mask bytes, the pairs and one closing zero. Three pairs give
        // 16 + 6 + 1 = 23 bytes, and the length has to be passed along because the mask may itself
        // contain zero bytes.
        char bytes[16 + 2 * DOBJ_MAX_PARTS + 1];
        memcpy(bytes, duplicateMask, 16);
        memcpy(bytes + 16, pairs, (size_t)(2 * pairCount));
        int length = 16 + 2 * pairCount + 1;
        bytes[length - 1] = 0;
        obj->duplicateParts = Scr_InternStringOfLength(0, bytes, 0, length);
        obj->duplicatePartsSize = (uint8_t)length;
    }
    else if (count)
    {
        obj->duplicateParts = DObj_EmptyDuplicates();
        obj->duplicatePartsSize = DOBJ_EMPTY_DUPLICATES_SIZE;
    }
}

// Takes the largest reach of any model, measured from the object's origin. A model of radius 10
// attached to a root model bone at (3, 4, 0) reaches 5 + 10 = 15. Unattached and melded models
// count with their own radius alone.
void DObj_ComputeRadius(DObj *obj)
{
    obj->radius = 0.0f;
    const XModel *root = obj->numModels ? obj->models[0] : nullptr;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (!model)
            continue;
        float extra = 0.0f;
        uint8_t attachment = DObj_Attachments(obj)[c];
        if (attachment != DOBJ_NO_ATTACHMENT)
        {
            // The first model starts at merged bone 0, so an attachment below its bone count is
            // also an index into its own base pose.
            if (!root || attachment >= root->numBones)
                continue;   // hangs from a later model's bone
            if (root->baseMat)
            {
                const Vec3 &t = root->baseMat[attachment].trans;
                extra = sqrtf(t.x * t.x + t.y * t.y + t.z * t.z);
            }
        }
        if (model->radius + extra > obj->radius)
            obj->radius = model->radius + extra;
    }
}

// The product turns by l first and then by p. It is gathered in a local, so out may be the same
// object as p or l, which DObj_ComposeBones makes use of.
void DObj_QuatMul(const Quat &p, const Quat &l, Quat *out)
{
    Quat r;
    r.x = p.w * l.x + p.x * l.w + p.y * l.z - p.z * l.y;
    r.y = p.w * l.y - p.x * l.z + p.y * l.w + p.z * l.x;
    r.z = p.w * l.z + p.x * l.y - p.y * l.x + p.z * l.w;
    r.w = p.w * l.w - p.x * l.x - p.y * l.y - p.z * l.z;
    *out = r;
}

// Stores 2 divided by the squared length, which lets the rotation formulas take a quaternion of
// any nonzero length without normalising it. For (0, 0, 2, 2) the squared length is 8 and the
// weight 0.25, giving an exact quarter turn about z.
void DObj_SetWeight(BoneMatrix *mat)
{
    Quat &q = mat->quat;
    float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // A zero quaternion has no direction and would divide by zero, so it becomes the identity with
    // its weight of 2.
    if (len2 == 0.0f)
    {
        q = {0, 0, 0, 1};
        mat->transWeight = 2.0f;
        return;
    }
    mat->transWeight = 2.0f / len2;
}

// Model-space matrices from local transforms, model by model: duplicates of
// copyMask take their source's matrix (the pair list in order), then every
// bone of work, lowest index first, is composed with the bone it hangs from.
// A bone of control turns about merged bone 0's frame.
void DObj_ComposeBones(const DObj *obj, BoneMatrix *mats, const uint32_t *copyMask, const uint32_t *work,
                       const uint32_t *control)
{
    // Whatever a bone of work hangs from must already be final or be in the masks too. A parent
    // that is in neither is read as it stands, even if it still holds a local transform.
    const uint8_t *duplicates = DObj_DuplicateBytes(obj);
    const uint8_t *pair = duplicates ? duplicates + 16 : nullptr;
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        int bones = DObj_ModelBones(model);
        // Pairs rise by duplicate index, so one cursor serves all models. A model's duplicates are
        // copied before its other bones are composed: their sources in earlier models are final by
        // then, and bones of this model that hang from a duplicate find its finished matrix.
        while (pair && pair[0] && pair[0] - 1 < base + bones)
        {
            if (DObj_BitSet(copyMask, pair[0] - 1))
                mats[pair[0] - 1] = mats[pair[1] - 1];
            pair += 2;
        }
        uint8_t attachment = DObj_Attachments(obj)[c];
        for (int b = 0; b < bones; ++b)
        {
            int bone = base + b;
            if (!DObj_BitSet(work, bone))
                continue;
            BoneMatrix *mat = &mats[bone];
            bool root = b < model->numRootBones;
            // An unattached root has nothing above it, so its local transform already is its
            // model-space one and only the weight is missing.
            if (root && attachment == DOBJ_NO_ATTACHMENT)
            {
                DObj_SetWeight(mat);
                continue;
            }
            // A root hangs from the attachment bone. Other bones store how far back their parent
            // lies: merged bone 7 with a step of 2 hangs from bone 5.
            const BoneMatrix &from = mats[root ? attachment : bone - model->parentList[b - model->numRootBones]];
            // The control turn is wrapped as r0 * local * conjugate(r0) and applied after the
            // parent's rotation, so the angles act about bone 0's axes and not the parent's. Bone
            // 0 is composed first, so r0 is final here. A length other than 1 in r0 is evened out
            // by the weight set at the end.
            if (control && DObj_BitSet(control, bone))
            {
                const Quat &r0 = mats[0].quat;
                Quat conj = {-r0.x, -r0.y, -r0.z, r0.w};
                Quat q;
                DObj_QuatMul(r0, mat->quat, &q);
                DObj_QuatMul(q, conj, &q);
                DObj_QuatMul(q, from.quat, &mat->quat);
            }
            else
                DObj_QuatMul(from.quat, mat->quat, &mat->quat);
            Vec3 local = mat->trans;
            // The model's own offset from the parent is added to the animated translation. The
            // list has no entries for roots, so an attached root uses its local translation alone.
            if (!root && model->trans)
            {
                const float *t = &model->trans[XMODEL_TRANS_STRIDE * (b - model->numRootBones)];
                local = {local.x + t[0], local.y + t[1], local.z + t[2]};
            }
            // This reads the parent's weight, so each bone must have its own weight set before the
            // bones that hang from it are reached.
            BoneMatrix_TransformPoint(&mat->trans, &from, local);
            DObj_SetWeight(mat);
        }
        base += bones;
    }
}

} // namespace

// Rotates by the quaternion scaled with transWeight, then adds the translation. The weight must
// have been set: with 0 the rotation drops out and only the translation is applied. The rotated
// point is complete before out is written, so out may be p itself.
void BoneMatrix_TransformPoint(Vec3 *out, const BoneMatrix *mat, const Vec3 &p)
{
    const Quat &q = mat->quat;
    float s = mat->transWeight;
    Vec3 r;
    r.x = (1 - s * (q.y * q.y + q.z * q.z)) * p.x + s * (q.x * q.y - q.w * q.z) * p.y + s * (q.x * q.z + q.w * q.y) * p.z;
    r.y = s * (q.x * q.y + q.w * q.z) * p.x + (1 - s * (q.x * q.x + q.z * q.z)) * p.y + s * (q.y * q.z - q.w * q.x) * p.z;
    r.z = s * (q.x * q.z - q.w * q.y) * p.x + s * (q.y * q.z + q.w * q.x) * p.y + (1 - s * (q.x * q.x + q.y * q.y)) * p.z;
    out->x = r.x + mat->trans.x;
    out->y = r.y + mat->trans.y;
    out->z = r.z + mat->trans.z;
}

namespace
{
// Bumped by each DObjCreate and DObjFree, so a value read earlier differs once any object has been
// built or freed since. It counts for all objects together and doesn't tell which one changed.
uint64_t dobj_layoutGeneration = 1;
}   // namespace

void DObj_LayoutChanged()
{
    ++dobj_layoutGeneration;
}

uint64_t DObjGetLayoutGeneration()
{
    return dobj_layoutGeneration;
}

// The old contents of obj are overwritten without being released, so a live object has to go
// through DObjFree first. The clearing must come before the merge, which relies on zeroed fields,
// and the tree comes after it, since mapping its animations needs the models in place.
void DObjCreate(DObj *obj, XAnimTree *tree, const DObjModel *list, int modelCount, uint16_t entnum)
{
    DObj_LayoutChanged();
    memset(obj, 0, sizeof(*obj));
    obj->entnum = entnum;
    DObj_MergeModels(obj, list, modelCount);
    DObj_ComputeRadius(obj);
    DObjSetTree(obj, tree);
    obj->flags = 0;
    obj->pad0 = 0;
    obj->ownerClient = 255;
}

// No entry gets a parent tag here, so each model after the first is melded by bone names. The
// count is checked before the fixed list is filled.
void DObjCreate(DObj *obj, XAnimTree *tree, XModel **models, int modelCount, uint16_t entnum)
{
    if (modelCount < 0 || modelCount > DOBJ_MAX_SUBMODELS)
        Com_Error(ERR_DROP, ERR_LITERAL_MARKER "dobj with %d models: at most %d", modelCount, DOBJ_MAX_SUBMODELS);
    DObjModel list[DOBJ_MAX_SUBMODELS] = {};
    for (int c = 0; c < modelCount; ++c)
        list[c].model = models[c];
    DObjCreate(obj, tree, list, modelCount, entnum);
}

void DObjSetTree(DObj *obj, XAnimTree *tree)
{
    obj->tree = tree;
    // A tree that already plays (an object made again over a live tree)
    // maps its animations' bones onto this object's models.
    if (tree && XAnim_TreeRoot(tree))
        XAnimResetAnimMap(obj, XAnim_TreeRoot(tree));
}

// The block's size comes from numModels, so it is freed before the count is cleared. The tree is
// only let go of, not freed. A second call finds null and zero fields and releases nothing more.
void DObjFree(DObj *obj)
{
    DObj_LayoutChanged();
    if (obj->models)
        MT_Free(obj->models, obj->numModels * (int)(sizeof(XModel *) + 1), 0);
    obj->models = nullptr;
    obj->numModels = 0;
    obj->tree = nullptr;
    // The shared string belongs to the file and not to the object; releasing it here would take it
    // from all other objects using it.
    if (obj->duplicateParts && obj->duplicateParts != dobj_emptyDuplicates)
        Scr_ReleaseString(obj->duplicateParts, 0);
    obj->duplicateParts = 0;
    obj->duplicatePartsSize = 0;
}

// Objects should be freed before this. Once the shared id is cleared, DObjFree can no longer tell
// it from an object's own string and would release it again.
void DObjShutdown()
{
    DObj_ForgetStaleEmptyDuplicates();
    if (dobj_emptyDuplicates)
        Scr_ReleaseString(dobj_emptyDuplicates, 0);
    dobj_emptyDuplicates = 0;
}

// The index isn't checked, and the result is null for an empty model slot.
XModel *DObjGetModel(const DObj *obj, int modelIndex)
{
    return obj->models[modelIndex];
}

uint8_t DObjGetAttachment(const DObj *obj, int modelIndex)
{
    return DObj_Attachments(obj)[modelIndex];
}

// Sums the bones of the models before modelIndex: with 10, 4 and 3 bones, model 2 starts at 14.
// Passing numModels gives the object's bone total.
int DObjGetModelBoneBase(const DObj *obj, int modelIndex)
{
    int base = 0;
    for (int c = 0; c < modelIndex; ++c)
        base += DObj_ModelBones(obj->models[c]);
    return base;
}

int DObjGetDuplicateSource(const DObj *obj, int bone)
{
    return DObj_DuplicateSource(obj, bone);
}

bool DObjBad(const DObj *obj)
{
    for (int c = 0; c < obj->numModels; ++c)
    {
        if (obj->models[c] && XModelBad(obj->models[c]))
            return true;
    }
    return false;
}

// The caller's cache byte belongs to one name. It holds a merged index that is tried first, or
// DOBJ_BONE_ABSENT after a failed search. Absence is final until the caller resets the byte, so it
// must be reset when the object gets other models, while an outdated index is noticed by its name
// and searched again.
bool DObjGetBoneIndex(const DObj *obj, uint16_t name, uint8_t *cache)
{
    if (*cache == DOBJ_BONE_ABSENT)
        return false;
    int base = 0;
    if (*cache < obj->numBones)
    {
        for (int c = 0; c < obj->numModels; ++c)
        {
            const XModel *model = obj->models[c];
            int bones = DObj_ModelBones(model);
            if (*cache < base + bones)
            {
                if (model->boneNames[*cache - base] == name)
                    return true;
                // The cached bone exists but has another name, so the full search below takes
                // over.
                break;
            }
            base += bones;
        }
    }
    base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        for (int b = 0; b < DObj_ModelBones(model); ++b)
        {
            // The first model with the name wins. For a melded bone this finds an earlier bone of
            // that name and not the duplicate.
            if (model->boneNames[b] == name)
            {
                *cache = (uint8_t)(base + b);
                return true;
            }
        }
        base += DObj_ModelBones(model);
    }
    *cache = DOBJ_BONE_ABSENT;
    return false;
}

// Null covers both an index outside the object and a bone without a name, so callers must test the
// result before printing it.
const char *DObjGetBoneName(const DObj *obj, int index)
{
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        int bones = DObj_ModelBones(model);
        if (index >= base && index < base + bones)
            return model->boneNames[index - base] ? Scr_StringFromId(model->boneNames[index - base], 0) : nullptr;
        base += bones;
    }
    return nullptr;
}

namespace
{
// What a bone hangs from, as the completion below reads it: a duplicate's
// source, the attachment bone of a model's root, else its parent in the
// model; -1 for none (also for a bone outside the models' ranges).
int DObj_HierarchyParent(const DObj *obj, const uint8_t *duplicates, int bone)
{
    int base = obj->numBones;
    for (int c = obj->numModels - 1; c >= 0; --c)
    {
        const XModel *model = obj->models[c];
        base -= DObj_ModelBones(model);
        // An empty slot spans no bones and is always skipped here, so the model is non-null in the
        // lines below.
        if (bone < base || bone >= base + DObj_ModelBones(model))
            continue;
        // The source comes before the root test because a duplicate's matrix is copied; its parent
        // within its own model plays no part.
        const int source = DObj_DuplicateSourceIn(duplicates, bone);
        if (source >= 0)
            return source;
        const int b = bone - base;
        if (b < model->numRootBones)
        {
            const uint8_t attachment = DObj_Attachments(obj)[c];
            return attachment != DOBJ_NO_ATTACHMENT ? attachment : -1;
        }
        // With base 10 and one root, merged bone 13 has b = 3 and reads parentList[2]; a step of 1
        // gives bone 12.
        return bone - model->parentList[b - model->numRootBones];
    }
    return -1;
}

// The completion of one start bit, walked up its parents instead of over
// every bone: the completion expands a set bone's parent only when it lies
// below that bone (it is met later in the downward pass), so the walk goes on
// only downward, which also ends it.
void DObj_SetAncestorBits(const DObj *obj, const uint8_t *duplicates, int bone, uint32_t *mask)
{
    for (;;)
    {
        const int parent = DObj_HierarchyParent(obj, duplicates, bone);
        if (parent < 0)
            return;
        DObj_SetBit(mask, parent);
        if (parent >= bone)
            return;
        bone = parent;
    }
}
}   // namespace

// Replaces the mask with what is needed to pose one bone. A bone out of range leaves it wholly
// clear, without even bone 0.
void DObjGetHierarchyBits(const DObj *obj, int bone, uint32_t *mask)
{
    memset(mask, 0, sizeof(uint32_t) * DOBJ_PART_WORDS);
    if (bone < 0 || bone >= obj->numBones)
        return;
    // The same bits as DObjCompleteHierarchyBits of bone 0 and the bone.
    DObj_SetBit(mask, 0);
    DObj_SetBit(mask, bone);
    const uint8_t *duplicates = DObj_DuplicateBytes(obj);
    DObj_SetAncestorBits(obj, duplicates, bone, mask);
    DObj_SetAncestorBits(obj, duplicates, 0, mask);
}

// Adds to the caller's mask everything its bones depend on, which DObj_ComposeBones needs. Take
// models of 10 and 4 bones, the second with one root attached to bone 4 and steps of 1: bit 12
// sets 11, 11 sets 10, root 10 sets 4, and the first model's pass goes on from 4.
void DObjCompleteHierarchyBits(const DObj *obj, uint32_t *mask)
{
    if (!obj->numBones)
        return;
    DObj_SetBit(mask, 0);
    // Walk from the last bone down: whatever a bone hangs from has a lower
    // index, so one pass reaches every ancestor.
    int base = obj->numBones;
    for (int c = obj->numModels - 1; c >= 0; --c)
    {
        const XModel *model = obj->models[c];
        base -= DObj_ModelBones(model);
        for (int b = DObj_ModelBones(model) - 1; b >= 0; --b)
        {
            int bone = base + b;
            if (!DObj_BitSet(mask, bone))
                continue;
            int source = DObj_DuplicateSource(obj, bone);
            if (source >= 0)
                DObj_SetBit(mask, source);
            else if (b < model->numRootBones)
            {
                uint8_t attachment = DObj_Attachments(obj)[c];
                if (attachment != DOBJ_NO_ATTACHMENT)
                    DObj_SetBit(mask, attachment);
            }
            else
                DObj_SetBit(mask, bone - model->parentList[b - model->numRootBones]);
        }
    }
}

// A spin lock: the exchange returns the old value, and 0 means this thread took it. It keeps no
// owner or depth, so a thread that locks twice waits for ever, and each lock needs one
// DObjUnlockSkeleton.
void DObjLockSkeleton(DObj *obj)
{
    while (InterlockedCompareExchange(&obj->lock, 1, 0) != 0)
        YieldProcessor();
}

void DObjUnlockSkeleton(DObj *obj)
{
    InterlockedExchange(&obj->lock, 0);
}

// Angles are in degrees, and the constant is pi / 360, which halves them and turns them into
// radians. The turn about x by angles.z comes first, then about y by angles.x, then about z by
// angles.y. Angles of (0, 90, 0) give about (0, 0, 0.707, 0.707).
void DObjSetLocalBoneAngles(Quat *quat, const Vec3 &angles)
{
    const float half = 0.008726646f;
    float sp = sinf(angles.x * half), cp = cosf(angles.x * half);
    float sy = sinf(angles.y * half), cy = cosf(angles.y * half);
    float sr = sinf(angles.z * half), cr = cosf(angles.z * half);
    quat->x = sr * cp * cy - cr * sy * sp;
    quat->y = sr * cp * sy + cr * cy * sp;
    quat->z = cr * cp * sy - sr * cy * sp;
    quat->w = cr * cp * cy + sr * sy * sp;
}

// The first to set a bone in a frame wins: a bone that is not requested or already has its SET bit
// is left alone. The extra CONTROL bit makes DObj_ComposeBones turn the bone about bone 0's axes.
void DObjSetControlBoneAngles(int bone, DObj *obj, const uint32_t *partBits, const Vec3 &angles)
{
    if (bone == DOBJ_BONE_UNKNOWN || bone == DOBJ_BONE_ABSENT || bone < 0 || bone >= obj->numBones)
        return;
    if (!DObj_BitSet(partBits, bone) || DObj_BitSet(obj->skel.partBits[DOBJ_SKEL_SET], bone))
        return;
    DObj_SetBit(obj->skel.partBits[DOBJ_SKEL_SET], bone);
    DObj_SetBit(obj->skel.partBits[DOBJ_SKEL_CONTROL], bone);
    if (!obj->skel.mat)
        return;
    BoneMatrix *mat = &obj->skel.mat[bone];
    DObjSetLocalBoneAngles(&mat->quat, angles);
    // A zero translation leaves a non-root bone at the model's own offset from its parent. The
    // weight stays 0 until the bone is composed.
    mat->trans = {0, 0, 0};
    mat->transWeight = 0.0f;
}

// Follows the same first-come rule as the control angles, but the rotation is relative to the
// bone's parent. For a non-root bone, trans is added to the model's own offset and doesn't replace
// it. Null angles mean no rotation.
void DObjSetLocalBone(const Vec3 *angles, DObj *obj, int bone, const uint32_t *partBits, const Vec3 &trans)
{
    if (bone < 0 || bone >= obj->numBones)
        return;
    if (!DObj_BitSet(partBits, bone) || DObj_BitSet(obj->skel.partBits[DOBJ_SKEL_SET], bone))
        return;
    DObj_SetBit(obj->skel.partBits[DOBJ_SKEL_SET], bone);
    if (!obj->skel.mat)
        return;
    BoneMatrix *mat = &obj->skel.mat[bone];
    if (angles)
        DObjSetLocalBoneAngles(&mat->quat, *angles);
    else
        mat->quat = {0, 0, 0, 1};
    mat->trans = trans;
    mat->transWeight = 0.0f;
}

// Any local bone settings must be made before this call, as a bone already composed isn't composed
// again. partBits should be complete in the sense of DObjCompleteHierarchyBits. Later calls with
// more bits compose just the bones that are new.
void DObjCalcSkeleton(DObj *obj, const uint32_t *partBits)
{
    // The masks are worked on in copies and stored once: objects lie side by
    // side in their pool, and workers posing neighbours would otherwise
    // fight over the cache lines of each other's skeleton state.
    DObjSkeleton &skel = obj->skel;
    BoneMatrix *mats = skel.mat;
    if (!mats)
        return;
    uint32_t set[DOBJ_PART_WORDS], control[DOBJ_PART_WORDS], calc[DOBJ_PART_WORDS];
    memcpy(set, skel.partBits[DOBJ_SKEL_SET], sizeof(set));
    memcpy(control, skel.partBits[DOBJ_SKEL_CONTROL], sizeof(control));
    memcpy(calc, skel.partBits[DOBJ_SKEL_CALC], sizeof(calc));
    bool done = true;
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        // Only requested bits that CALC lacks mean work, so asking again for bones already posed
        // returns without touching the tree.
        if (partBits[k] & ~calc[k])
            done = false;
    }
    if (done)
        return;
    // The animation tree blends the local transforms of the requested bones
    // that nothing set this frame; bones it does not touch keep the model's
    // own rotation. It marks them set in the skeleton itself.
    XAnimCalc(obj, partBits);
    // The animation tree has just changed the SET mask in the skeleton, so the earlier copy is out
    // of date and must be read again before it is written back.
    memcpy(set, skel.partBits[DOBJ_SKEL_SET], sizeof(set));
    const uint8_t *duplicates = DObj_DuplicateBytes(obj);
    uint32_t work[DOBJ_PART_WORDS];
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        uint32_t dupMask = 0;
        if (duplicates)
            memcpy(&dupMask, duplicates + 4 * k, 4);
        // Duplicates are left out because they are copied, and finished bones because composing
        // one twice would apply its parent twice. Requesting 0xE0000000 with CALC at 0x80000000
        // and duplicates 0x20000000 leaves 0x40000000, bone 1 alone. CALC takes the new bits after
        // this line, or nothing would be left to do.
        work[k] = partBits[k] & ~dupMask & ~calc[k];
        calc[k] |= partBits[k];
    }
    memcpy(skel.partBits[DOBJ_SKEL_SET], set, sizeof(set));
    memcpy(skel.partBits[DOBJ_SKEL_CALC], calc, sizeof(calc));
    // The copy mask is the full request and not just the new bits; copying a duplicate again from
    // its finished source does no harm.
    DObj_ComposeBones(obj, mats, partBits, work, control);
}

// Writes one level per model into out, which needs numModels entries, with -1 for an empty slot or
// a model beyond its last level. The scale divides the distance, so it must not be 0: a larger
// object keeps its detail further out.
void DObjSelectLods(const Vec3 &viewOrigin, const DObjLodRamp *ramps, bool warm, const Vec3 &origin,
                    const DObj *obj, float scale, int *out)
{
    Vec3 d = {viewOrigin.x - origin.x, viewOrigin.y - origin.y, viewOrigin.z - origin.z};
    float dist = sqrtf(d.x * d.x + d.y * d.y + d.z * d.z) / scale;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        out[c] = -1;
        if (!model)
            continue;
        const DObjLodRamp &ramp = ramps[model->skinnedLodRamp ? 1 : 0];
        float adjusted = ramp.factor * dist + ramp.bias;
        for (int j = 0; j < model->numLods; ++j)
        {
            // The first level whose limit lies beyond the adjusted distance is taken. At distance
            // 600 and scale 2, with factor 1 and bias 0, the value is 300, so limits of 200 and
            // 500 choose level 1.
            if (model->lodInfo[j].dist > adjusted)
            {
                out[c] = j;
                break;
            }
        }
        // With warm set, a model that is too far away gets its first level instead of none. Empty
        // slots have already been passed over and stay at -1.
        if (warm && out[c] < 0)
            out[c] = 0;
    }
}

// Accepts null. The number printed before each model is its first merged bone, which matches the
// numbering of the bone list that follows.
void DObjDumpInfo(const DObj *obj)
{
    if (!obj)
    {
        Com_Printf(CON_CHANNEL_ANIM, "No Dobj\n");
        return;
    }
    Com_Printf(CON_CHANNEL_ANIM, "\nModels:\n");
    for (int c = 0; c < obj->numModels; ++c)
        Com_Printf(CON_CHANNEL_ANIM, "%d: '%s'\n", DObjGetModelBoneBase(obj, c),
                   obj->models[c] ? obj->models[c]->name : "");
    Com_Printf(CON_CHANNEL_ANIM, "\nBones:\n");
    for (int b = 0; b < obj->numBones; ++b)
    {
        const char *name = DObjGetBoneName(obj, b);
        Com_Printf(CON_CHANNEL_ANIM, "Bone %d: '%s'\n", b, name ? name : "");
    }
    const uint8_t *duplicates = DObj_DuplicateBytes(obj);
    if (duplicates)
    {
        Com_Printf(CON_CHANNEL_ANIM, "\nPart duplicates:\n");
        for (const uint8_t *pair = duplicates + 16; pair[0]; pair += 2)
        {
            const char *dup = DObjGetBoneName(obj, pair[0] - 1);
            const char *src = DObjGetBoneName(obj, pair[1] - 1);
            Com_Printf(CON_CHANNEL_ANIM, "%d ('%s') -> %d ('%s')\n", pair[0] - 1, dup ? dup : "", pair[1] - 1,
                       src ? src : "");
        }
    }
    else
        Com_Printf(CON_CHANNEL_ANIM, "\nNo part duplicates.\n");
    Com_Printf(CON_CHANNEL_ANIM, "\n");
}

// ---------------------------------------------------------------------------
// Archive: while the asset zones reload, an object keeps only what rebuilds
// it. Models are held by their records, which never move; the attachment
// bones by name, since bone indexes may change with the models' content.

namespace
{
// Lives in the object's own memory between DObjArchive and DObjUnarchive, so no other function
// here may be given the object meanwhile. It owns the list block and one reference to each parent
// tag in it.
struct DObjArchived
{
    XAnimTree *tree;
    DObjModel *list;                // numModels entries from the script memory tree
    uint16_t entnum;
    uint8_t numModels;
    uint8_t ownerClient;
    uint8_t flags;
    uint32_t hidePartBits[DOBJ_PART_WORDS];
};
static_assert(sizeof(DObjArchived) <= sizeof(DObj), "an archived object is kept in the object's place");

// The flags that outlive a reload; the others come back cleared, as DObjCreate leaves them.
const uint8_t dobj_keptFlags = DOBJ_FLAG_SERVER | DOBJ_FLAG_LOCAL_PLAYER;
} // namespace

// Everything is gathered in a local first, because DObjFree drops the models and the tree and the
// record is then written over the object itself. The pose, radius and duplicates are not kept,
// since they are rebuilt or computed anew.
void DObjArchive(DObj *obj)
{
    DObjArchived saved = {};
    saved.tree = obj->tree;
    saved.entnum = obj->entnum;
    saved.numModels = obj->numModels;
    saved.ownerClient = obj->ownerClient;
    saved.flags = (uint8_t)(obj->flags & dobj_keptFlags);
    memcpy(saved.hidePartBits, obj->hidePartBits, sizeof(saved.hidePartBits));
    if (obj->numModels)
    {
        saved.list = (DObjModel *)MT_AllocBlock((int)sizeof(DObjModel) * obj->numModels, 0);
        for (int c = 0; c < obj->numModels; ++c)
        {
            DObjModel &entry = saved.list[c];
            entry.model = obj->models[c];
            entry.ignoreCollision = (obj->ignoreCollision >> c) & 1;
            entry.parentTag = 0;
            uint8_t attachment = DObj_Attachments(obj)[c];
            if (attachment == DOBJ_NO_ATTACHMENT)
                continue;
            // Turns the merged attachment index back into a name. With models of 10 and 4 bones,
            // attachment 12 fails 12 < 10, passes 12 < 14 and names bone 2 of the second model.
            for (int m = 0, base = 0; m < c; base += DObj_ModelBones(obj->models[m]), ++m)
            {
                const XModel *model = obj->models[m];
                if (attachment < base + DObj_ModelBones(model))
                {
                    entry.parentTag = model->boneNames[attachment - base];
                    break;
                }
            }
            // The archive takes its own reference so that the name lasts even if the model's
            // content is replaced. DObjUnarchive gives it back.
            if (entry.parentTag)
                Scr_AddRefToStringId(entry.parentTag, 0);
        }
    }
    DObjFree(obj);
    memset(obj, 0, sizeof(*obj));
    memcpy((void *)obj, &saved, sizeof(saved));
}

// The record is copied out first, because DObjCreate clears the memory it lies in. The models are
// then merged afresh, so attachments and duplicates follow the bones the models have now.
void DObjUnarchive(DObj *obj)
{
    DObjArchived saved;
    memcpy(&saved, (const void *)obj, sizeof(saved));
    DObjModel list[DOBJ_MAX_SUBMODELS] = {};
    int count = saved.list && saved.numModels <= DOBJ_MAX_SUBMODELS ? saved.numModels : 0;
    if (saved.list)
    {
        memcpy(list, saved.list, sizeof(DObjModel) * count);
        // The size must be the one DObjArchive allocated, so it uses the saved count and not the
        // bounded one.
        MT_Free(saved.list, (int)sizeof(DObjModel) * saved.numModels, 0);
    }
    DObjCreate(obj, saved.tree, list, count, saved.entnum);
    // The tags are released only after DObjCreate, which looks them up by id and text while
    // merging.
    for (int c = 0; c < count; ++c)
        if (list[c].parentTag)
            Scr_ReleaseString(list[c].parentTag, 0);
    // These fields are restored last because DObjCreate has just reset them.
    obj->flags = (uint8_t)((obj->flags & ~dobj_keptFlags) | saved.flags);
    obj->ownerClient = saved.ownerClient;
    memcpy(obj->hidePartBits, saved.hidePartBits, sizeof(obj->hidePartBits));
}

// ---------------------------------------------------------------------------
// More bone queries.

namespace
{
// The model holding merged bone index, and the bone's index in it; -1 when
// the index is beyond the object's bones.
int DObj_ModelOfBone(const DObj *obj, int index, int *local)
{
    if (index < 0)
        return -1;
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        int bones = DObj_ModelBones(obj->models[c]);
        // An empty slot adds no bones and can't match, so a returned index always names a non-null
        // model. On -1, local is left unset.
        if (index < base + bones)
        {
            *local = index - base;
            return c;
        }
        base += bones;
    }
    return -1;
}
} // namespace

// Works like DObjGetBoneIndex but accepts only bones of models with this name, compared without
// regard to case. The cache byte thus belongs to the pair of model and bone name and should not be
// shared with a look-up of the bone name alone.
bool DObjGetModelBoneIndex(const DObj *obj, const char *modelName, uint16_t name, uint8_t *cache)
{
    if (*cache == DOBJ_BONE_ABSENT)
        return false;
    int local;
    // The second operand yields -1 for a cached value beyond the bones, and the test on c then
    // keeps the unset local from being read.
    int c = *cache < obj->numBones ? DObj_ModelOfBone(obj, *cache, &local) : -1;
    if (c >= 0 && obj->models[c]->boneNames[local] == name && !I_stricmp(obj->models[c]->name, modelName))
        return true;
    int base = 0;
    for (c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (model && !I_stricmp(model->name, modelName))
        {
            for (int b = 0; b < model->numBones; ++b)
            {
                if (model->boneNames[b] == name)
                {
                    *cache = (uint8_t)(base + b);
                    return true;
                }
            }
        }
        base += DObj_ModelBones(model);
    }
    *cache = DOBJ_BONE_ABSENT;
    return false;
}

// Gives the first model that has the name, so a melded bone is credited to an earlier model. On
// failure outModel keeps its old value.
bool DObjFindModelForBone(const DObj *obj, uint16_t name, int *outModel)
{
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        for (int b = 0; b < DObj_ModelBones(model); ++b)
        {
            if (model->boneNames[b] == name)
            {
                *outModel = c;
                return true;
            }
        }
    }
    return false;
}

// The result is also a merged index, as the first model starts at bone 0. Unlike the cached
// look-ups, it doesn't read the byte first; it searches on each call.
bool DObjGetRootModelBoneIndex(const DObj *obj, uint16_t name, uint8_t *outIndex)
{
    const XModel *model = obj->numModels ? obj->models[0] : nullptr;
    for (int b = 0; b < DObj_ModelBones(model); ++b)
    {
        if (model->boneNames[b] == name)
        {
            *outIndex = (uint8_t)b;
            return true;
        }
    }
    *outIndex = DOBJ_BONE_ABSENT;
    return false;
}

// The result counts within the bone's own model and is not a merged index: with base 10, bone 13
// and a step of 1, it is 2. Model roots give -1 even when they are attached or duplicates.
int DObjGetParentBone(const DObj *obj, int index)
{
    int local;
    int c = DObj_ModelOfBone(obj, index, &local);
    if (c < 0)
        return -1;
    const XModel *model = obj->models[c];
    if (local < model->numRootBones)
        return -1;
    return local - model->parentList[local - model->numRootBones];
}

// Finds direct children within the same model and returns them as merged indexes; models attached
// to the bone are not looked at. It stops at DOBJ_MAX_CHILD_BONES, so out needs room for that
// many.
int DObjGetChildBones(const DObj *obj, int index, int *out)
{
    int local;
    int c = DObj_ModelOfBone(obj, index, &local);
    if (c < 0)
        return 0;
    const XModel *model = obj->models[c];
    int base = index - local;
    int count = 0;
    for (int b = model->numRootBones; b < model->numBones && count < DOBJ_MAX_CHILD_BONES; ++b)
    {
        if (b - model->parentList[b - model->numRootBones] == local)
            out[count++] = base + b;
    }
    return count;
}

// Fills out in merged order and needs numBones entries. The pointers lead into the models' own
// data and hold only as long as that data stays in place.
void DObjGetModelBoneInfos(const DObj *obj, const XBoneInfo **out)
{
    int bone = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        for (int b = 0; b < DObj_ModelBones(model); ++b)
            out[bone++] = &model->boneInfo[b];
    }
}

// True means the caller may go on, either because the bone isn't requested, in which case nothing
// is marked, or because it has just been claimed. False means it is out of range or already set.
bool DObjClaimBone(int bone, DObj *obj, const uint32_t *partBits)
{
    if (bone < 0 || bone >= obj->numBones)
        return false;
    if (!DObj_BitSet(partBits, bone))
        return true;
    if (DObj_BitSet(obj->skel.partBits[DOBJ_SKEL_SET], bone))
        return false;
    DObj_SetBit(obj->skel.partBits[DOBJ_SKEL_SET], bone);
    // Marking CALC as well keeps DObjCalcSkeleton from composing the bone, so whoever claims it
    // must supply a finished model-space matrix and not a local one.
    DObj_SetBit(obj->skel.partBits[DOBJ_SKEL_CALC], bone);
    return true;
}

// Takes the levels as DObjSelectLods writes them and returns their surface count, gathering in
// partBits the bones those surfaces use. A model with level -1 adds neither, but its bones still
// count towards the base. Parents are not added here.
int DObjGetLodSurfaceBits(const DObj *obj, uint32_t *partBits, const int *lods)
{
    memset(partBits, 0, sizeof(uint32_t) * DOBJ_PART_WORDS);
    int surfaces = 0;
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        int bones = DObj_ModelBones(model);
        if (model && lods[c] >= 0 && lods[c] < XMODEL_MAX_LODS)
        {
            const XModelLodInfo &lod = model->lodInfo[lods[c]];
            surfaces += lod.numsurfs;
            // The first model's bones have the same numbers in the merged list, so its mask is
            // copied whole.
            if (c == 0)
            {
                memcpy(partBits, lod.partBits, sizeof(lod.partBits));
                base += bones;
                continue;
            }
            // The model's bone b is merged bone base + b: its bit moves down
            // the mask by base places.
            for (int b = 0; b < bones && base + b < DOBJ_MAX_PARTS; ++b)
                if (DObj_BitSet(lod.partBits, b))
                    DObj_SetBit(partBits, base + b);
        }
        base += bones;
    }
    return surfaces;
}

// ---------------------------------------------------------------------------
// Base poses of merged objects.

void DObjCalcBaseSkeleton(const DObj *obj, const uint32_t *mask, BoneMatrix *mats)
{
    // Gives all bones a local start pose and then composes those in mask, so mats needs numBones
    // entries and entries outside the mask are not finished matrices. The mask must include the
    // bones that others hang from.
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        for (int b = 0; b < DObj_ModelBones(model); ++b)
        {
            BoneMatrix *mat = &mats[base + b];
            mat->quat = {0, 0, 0, 1};
            if (b >= model->numRootBones && model->quats && DObj_BitSet(mask, base + b))
            {
                // Stored rotations are four 16-bit values for each non-root bone, scaled so that
                // 32767 stands for 1. Roots have none and keep the identity.
                const int16_t *q = &model->quats[4 * (b - model->numRootBones)];
                mat->quat = {q[0] / 32767.0f, q[1] / 32767.0f, q[2] / 32767.0f, q[3] / 32767.0f};
            }
            // Zero is enough here because DObj_ComposeBones adds the model's own offset for
            // non-root bones.
            mat->trans = {0, 0, 0};
            mat->transWeight = 0.0f;
        }
        base += DObj_ModelBones(model);
    }
    const uint8_t *duplicates = DObj_DuplicateBytes(obj);
    uint32_t work[DOBJ_PART_WORDS];
    for (int k = 0; k < DOBJ_PART_WORDS; ++k)
    {
        uint32_t dupMask = 0;
        if (duplicates)
            memcpy(&dupMask, duplicates + 4 * k, 4);
        work[k] = mask[k] & ~dupMask;
    }
    // There are no control bones in a base pose, hence the null mask.
    DObj_ComposeBones(obj, mats, mask, work, nullptr);
}

// A bone outside the object gives the identity at the origin, so out is always filled.
void DObjGetBasePoseMatrix(BoneMatrix *out, const DObj *obj, int bone)
{
    *out = {{0, 0, 0, 1}, {0, 0, 0}, 2.0f};
    int local;
    int c = DObj_ModelOfBone(obj, bone, &local);
    if (c < 0)
        return;
    if (c == 0)
    {
        // The default model has no base pose: its one bone stays at the origin.
        if (obj->models[0]->baseMat)
            *out = obj->models[0]->baseMat[local];
        return;
    }
    // A later model's place depends on what it hangs from, so its stored base pose can't be used
    // alone. The bone is composed along with just its ancestors, in a local array that leaves the
    // object's live skeleton alone.
    uint32_t mask[DOBJ_PART_WORDS];
    DObjGetHierarchyBits(obj, bone, mask);
    BoneMatrix mats[DOBJ_MAX_PARTS];
    DObjCalcBaseSkeleton(obj, mask, mats);
    *out = mats[bone];
}

void BoneMatrix_TransformPointInPlace(Vec3 *point, const BoneMatrix *mat)
{
    Vec3 in = *point;
    BoneMatrix_TransformPoint(point, mat, in);
}

// The matrix must have its weight set, as for BoneMatrix_TransformPoint.
void BoneMatrix_ToInverseAxis(Matrix43 *axis, const BoneMatrix *mat)
{
    // Column j of the three rows is the bone's axis j in model space, so a
    // model-space row vector times them, plus the origin row, lands in the
    // bone's space.
    const Quat &q = mat->quat;
    float s = mat->transWeight;
    float r[3][3] = {
        {1 - s * (q.y * q.y + q.z * q.z), s * (q.x * q.y - q.w * q.z), s * (q.x * q.z + q.w * q.y)},
        {s * (q.x * q.y + q.w * q.z), 1 - s * (q.x * q.x + q.z * q.z), s * (q.y * q.z - q.w * q.x)},
        {s * (q.x * q.z - q.w * q.y), s * (q.y * q.z + q.w * q.x), 1 - s * (q.x * q.x + q.y * q.y)},
    };
    const Vec3 &t = mat->trans;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            (*axis)[i][j] = r[i][j];
    // The origin row is the bone's position turned into bone space and negated, so that the bone's
    // own position lands on zero. With no rotation and a position of (5, 0, 0) the row is (-5, 0,
    // 0).
    for (int j = 0; j < 3; ++j)
        (*axis)[3][j] = -(t.x * r[0][j] + t.y * r[1][j] + t.z * r[2][j]);
}
