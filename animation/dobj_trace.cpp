// Hit boxes and model traces of posed display objects, and the bounds used
// to link them.
#include "animation/animation.h"

#include <math.h>
#include <string.h>

namespace
{
// Bits run from the top of each word down: bone 0 is 0x80000000 of word 0, and bone 33 is
// 0x40000000 of word 1. DObjTrace_SetBit must keep the same order, as masks built here are tested
// against hidePartBits.
bool DObjTrace_BitSet(const uint32_t *mask, int bone)
{
    return (mask[bone >> 5] & (0x80000000u >> (bone & 31))) != 0;
}

void DObjTrace_SetBit(uint32_t *mask, int bone)
{
    mask[bone >> 5] |= 0x80000000u >> (bone & 31);
}

bool DObjTrace_HasHitVolume(const XBoneInfo &info)
{
    // A squared radius below 4, a sphere of radius under 2, counts as no volume; exactly 4 is
    // accepted.
    return info.radiusSquared != 0.0f && !(info.radiusSquared < 4.0f);
}

float Dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Sub(const Vec3 &a, const Vec3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The rotation part alone.
Vec3 Rotate(const BoneMatrix &mat, const Vec3 &v)
{
    BoneMatrix rotation = mat;
    // With the translation cleared in the copy, the transform turns the vector without moving it,
    // as a direction such as a normal needs.
    rotation.trans = {0, 0, 0};
    Vec3 out;
    BoneMatrix_TransformPoint(&out, &rotation, v);
    return out;
}

// Undoes Rotate for the same matrix; XModelTraceLineAnimated pairs the two to carry a normal from
// one pose to another.
Vec3 InverseRotate(const BoneMatrix &mat, const Vec3 &v)
{
    BoneMatrix rotation = mat;
    rotation.trans = {0, 0, 0};
    Vec3 out;
    BoneMatrix_InverseTransformPoint(&rotation, &out, v);
    return out;
}

// Effective hit-location class of a bone: priority 1 takes the class of the
// duplicated bone, the attachment bone (for a root) or the parent; classes
// of lower bones are already known.
int DObjTrace_Class(const DObj *obj, const uint8_t *hitTable, const uint8_t *classes, int model, int b, int bone)
{
    const XModel *m = obj->models[model];
    int v = m->partClassification ? m->partClassification[b] : 0;
    // Only priority 1 inherits. Any other priority, 0 included, keeps the bone's own class.
    if (hitTable[v] != 1)
        return v;
    // The duplicate source is asked first, so it wins over the attachment and the parent.
    int source = DObjGetDuplicateSource(obj, bone);
    if (source >= 0)
        return classes[source];
    // Root bones have no entry in parentList, so they must be dealt with before it is indexed.
    if (b < m->numRootBones)
    {
        uint8_t attachment = DObjGetAttachment(obj, model);
        return attachment == DOBJ_NO_ATTACHMENT ? 0 : classes[attachment];
    }
    // parentList starts at the first non-root bone and holds the distance back to the parent. With
    // one root, bone 7 of a model whose bones start at 10 is object bone 17; if parentList[6] is
    // 2, it takes classes[15].
    return classes[bone - m->parentList[b - m->numRootBones]];
}
} // namespace

// Subtracts the translation, then applies the transposed rotation. The transpose is the inverse
// only while the matrix holds a pure rotation; a scale would be applied a second time rather than
// removed.
void BoneMatrix_InverseTransformPoint(const BoneMatrix *mat, Vec3 *out, const Vec3 &point)
{
    // Rows of R are the images' components; R transposed applied to the
    // offset undoes the rotation.
    Vec3 d = Sub(point, mat->trans);
    BoneMatrix rotation = *mat;
    rotation.trans = {0, 0, 0};
    Vec3 ex, ey, ez;
    // The images of the three unit axes give the rotation's rows through BoneMatrix_TransformPoint
    // itself, so the inverse follows that function's convention whatever it is.
    BoneMatrix_TransformPoint(&ex, &rotation, {1, 0, 0});
    BoneMatrix_TransformPoint(&ey, &rotation, {0, 1, 0});
    BoneMatrix_TransformPoint(&ez, &rotation, {0, 0, 1});
    *out = {Dot(ex, d), Dot(ey, d), Dot(ez, d)};
}

// Marks the visible bones with a large enough hit sphere, leaving out models flagged in
// ignoreCollision. The mask goes through DObjCompleteHierarchyBits once, after the last model.
void DObjGetHitBoneMask(const DObj *obj, uint32_t *mask)
{
    // Sixteen bytes are four words, or 128 bones; the caller's mask must have room for them.
    memset(mask, 0, 16);
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        int bones = model ? model->numBones : 0;
        if (!(obj->ignoreCollision & (1u << c)))
        {
            for (int b = 0; b < bones; ++b)
            {
                if (model->boneInfo && DObjTrace_HasHitVolume(model->boneInfo[b]) &&
                    !DObjTrace_BitSet(obj->hidePartBits, base + b))
                    DObjTrace_SetBit(mask, base + b);
            }
        }
        // Skipped models still advance base, because bone numbers count every model's bones. If an
        // ignored model has 20 bones, bone 3 of the next one is bit 23.
        base += bones;
    }
    DObjCompleteHierarchyBits(obj, mask);
}

// Picks bones by their collision surfaces instead of their hit spheres: a bone is marked when a
// surface on it shares any content bit with contentsMask. ignoreCollision plays no part here.
void DObjGetCollisionBoneMask(const DObj *obj, int contentsMask, uint32_t *mask)
{
    memset(mask, 0, 16);
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (!model)
            continue;
        if (model->collLod >= 0)
        {
            for (int s = 0; s < model->numCollSurfs; ++s)
            {
                const XModelCollSurf &surf = model->collSurfs[s];
                int bone = base + surf.boneIdx;
                // The range tests on boneIdx stand before the hidePartBits lookup, so a surface
                // without a valid bone never indexes the mask.
                if ((surf.contents & contentsMask) && surf.boneIdx >= 0 && surf.boneIdx < model->numBones &&
                    !DObjTrace_BitSet(obj->hidePartBits, bone))
                    DObjTrace_SetBit(mask, bone);
            }
        }
        base += model->numBones;
    }
    DObjCompleteHierarchyBits(obj, mask);
}

// Traces a segment, given in the space of the skeleton matrices, against each bone's oriented box.
// trace->fraction is input as well as output: hits must come before it, and a miss leaves it as it
// was. hitTable maps a class to a priority, and a higher priority wins even over a nearer hit.
void DObjTraceHitBoxes(const DObj *obj, const Vec3 &start, const Vec3 &end, const uint8_t *hitTable,
                       DObjTrace *trace)
{
    trace->surfaceFlags = 0;
    trace->normal = {0, 0, 0};
    trace->modelIndex = 0;
    trace->partName = 0;
    trace->partGroup = 0;
    trace->boneIndex = DOBJ_BONE_UNKNOWN;
    // Hits overwrite trace->fraction, so the caller's limit is kept for boxes of higher priority,
    // which compete against it and not against the current hit.
    const float limit = trace->fraction;
    Vec3 delta = Sub(end, start);
    float len2 = Dot(delta, delta);
    const BoneMatrix *mats = obj->skel.mat;
    // A zero length would divide by zero in the closest-point step below.
    if (len2 == 0.0f || !mats)
        return;

    uint8_t classes[DOBJ_MAX_PARTS] = {};
    // Starting at 2 shuts out priorities 0 and 1. If a priority 2 box is hit at 0.3 and a priority
    // 3 box is then entered at 0.6, the result moves back to 0.6, and later priority 2 boxes are
    // passed over.
    int best = 2;
    int hitAxis = -1;
    float hitSign = 0.0f;
    const BoneMatrix *hitMat = nullptr;
    // Holds the models still to be tested. The walk ends when none is left, since classes of later
    // bones could serve no further test.
    uint32_t remaining = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        if (!(obj->ignoreCollision & (1u << c)))
            remaining |= 1u << c;
    }
    int base = 0;
    for (int c = 0; c < obj->numModels && remaining; ++c)
    {
        const XModel *model = obj->models[c];
        int bones = model ? model->numBones : 0;
        bool tested = !(obj->ignoreCollision & (1u << c));
        remaining &= ~(1u << c);
        for (int b = 0; b < bones; ++b)
        {
            int bone = base + b;
            // The class is worked out before any skip, even for ignored models and hidden bones,
            // because later bones may inherit it.
            int v = DObjTrace_Class(obj, hitTable, classes, c, b, bone);
            classes[bone] = (uint8_t)v;
            int p = hitTable[v];
            if (!tested || !model->boneInfo)
                continue;
            const XBoneInfo &info = model->boneInfo[b];
            if (!DObjTrace_HasHitVolume(info) || DObjTrace_BitSet(obj->hidePartBits, bone) || p < best)
                continue;
            const BoneMatrix &mat = mats[bone];
            Vec3 centre;
            BoneMatrix_TransformPoint(&centre, &mat, info.offset);
            // Parameter of the segment point nearest the sphere's centre, clamped to the ends.
            // From x = 0 to x = 10 with the centre at x = 4, it is 40 / 100 = 0.4.
            float t = -Dot(Sub(start, centre), delta) / len2;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            Vec3 closest = {start.x + t * delta.x - centre.x, start.y + t * delta.y - centre.y,
                            start.z + t * delta.z - centre.z};
            float L = info.radiusSquared - Dot(closest, closest);
            if (L <= 0)
                continue;
            // L is the squared half chord through the sphere, so this estimates the earliest
            // possible entry: with t = 0.4, L = 4 and len2 = 100 it is 0.4 - 0.2 = 0.2. A box of
            // equal priority that cannot beat the current hit is dropped before the costlier box
            // test.
            if (p == best && !(t - sqrtf(L / len2) < trace->fraction))
                continue;

            Vec3 s, e;
            // In the bone's space the box is axis-aligned. Fractions along the segment are
            // unchanged by a rigid transform, so they need no conversion back.
            BoneMatrix_InverseTransformPoint(&mat, &s, start);
            BoneMatrix_InverseTransformPoint(&mat, &e, end);
            float entry = 0.0f;
            float exitFraction = p == best ? trace->fraction : limit;
            bool startInside = true, endInside = true, rejected = false;
            int axis = -1;
            float sign = 0.0f;
            for (int face = 0; face < 6 && !rejected; ++face)
            {
                // Faces 0 to 2 are the lower sides and 3 to 5 the upper ones: face 4 is the upper
                // y side. A positive d0 or d1 means that end lies outside the face.
                int k = face % 3;
                float faceSign = face < 3 ? -1.0f : 1.0f;
                float bound = info.bounds[face < 3 ? 0 : 1][k];
                float d0 = faceSign * (s[k] - bound);
                float d1 = faceSign * (e[k] - bound);
                if (d1 > 0)
                    endInside = false;
                if (d0 > 0 && d1 > 0)
                    rejected = true;
                else if (d0 > 0)
                {
                    startInside = false;
                    // Distances 2 outside and 6 inside give 2 / 8 = 0.25. The segment is in the
                    // box only after crossing the last face it enters, so the largest such
                    // fraction is the hit and that face supplies the normal.
                    float f = d0 / (d0 - d1);
                    if (f > entry)
                    {
                        entry = f;
                        axis = k;
                        sign = faceSign;
                    }
                }
                else if (d1 > 0)
                {
                    float f = d0 / (d0 - d1);
                    if (f < exitFraction)
                        exitFraction = f;
                }
                // Entering no earlier than leaving, or than the fraction to beat, means a miss.
                if (entry >= exitFraction)
                    rejected = true;
            }
            if (rejected)
                continue;
            if (startInside)
            {
                // A start inside a box normally hits nothing. The exception is a segment wholly
                // inside that heads horizontally towards the z axis of the object's space: it
                // stops at fraction 0 at once, whatever hits or priorities came before, with a
                // horizontal normal away from that axis. A start at (3, 4) gives (0.6, 0.8, 0).
                if (endInside && start.x * delta.x + start.y * delta.y < 0)
                {
                    trace->fraction = 0.0f;
                    float h = sqrtf(start.x * start.x + start.y * start.y);
                    trace->normal = h > 0 ? Vec3{start.x / h, start.y / h, 0} : Vec3{0, 0, 0};
                    trace->modelIndex = (uint16_t)c;
                    trace->partName = model->boneNames[b];
                    trace->partGroup = (uint16_t)v;
                    trace->boneIndex = b;
                    return;
                }
                continue;
            }
            if (p == best && !(entry < trace->fraction))
                continue;
            best = p;
            trace->fraction = entry;
            trace->modelIndex = (uint16_t)c;
            trace->partName = model->boneNames[b];
            trace->partGroup = (uint16_t)v;
            // The index is local to the model and means something only together with modelIndex.
            trace->boneIndex = b;
            hitAxis = axis;
            hitSign = sign;
            hitMat = &mat;
        }
        base += bones;
    }
    // The normal is built once, for the winning box, by turning its face direction out of bone
    // space.
    if (hitMat && hitAxis >= 0)
    {
        Vec3 unit = {0, 0, 0};
        unit[hitAxis] = hitSign;
        trace->normal = Rotate(*hitMat, unit);
    }
}

// Rather than posing the collision surfaces, moves the segment into each bone's base pose and uses
// the plain trace there. The same trace result is handed from surface to surface. Returns the
// model's own bone index for the last surface that reported a hit, or -1.
int XModelTraceLineAnimated(const DObj *obj, int modelIndex, int boneBase, XModelTraceResult *trace,
                            const BoneMatrix *mats, const Vec3 &start, const Vec3 &end, int contentsMask)
{
    const XModel *model = obj->models[modelIndex];
    if (!model || model->collLod < 0)
        return -1;
    int result = -1;
    for (int s = 0; s < model->numCollSurfs; ++s)
    {
        const XModelCollSurf &surf = model->collSurfs[s];
        if (!(surf.contents & contentsMask) || surf.boneIdx < 0 || surf.boneIdx >= model->numBones)
            continue;
        int bone = boneBase + surf.boneIdx;
        if (DObjTrace_BitSet(obj->hidePartBits, bone))
            continue;
        const BoneMatrix &posed = mats[bone];
        BoneMatrix base = {{0, 0, 0, 1}, {0, 0, 0}, 2.0f};
        if (model->baseMat)
            base = model->baseMat[surf.boneIdx];
        // An exact match lets the segment be used untouched, without rounding from a round trip.
        // The normal must be skipped or turned back under the same flag.
        bool unmoved = posed.quat.x == base.quat.x && posed.quat.y == base.quat.y && posed.quat.z == base.quat.z &&
                       posed.quat.w == base.quat.w && posed.trans.x == base.trans.x &&
                       posed.trans.y == base.trans.y && posed.trans.z == base.trans.z;
        Vec3 s0 = start, s1 = end;
        if (!unmoved)
        {
            // Out of the posed bone, then into its base pose. Without rotation, a posed x of 10
            // and a base x of 4 take a start at x = 12 to 2 and then to 6.
            Vec3 local;
            BoneMatrix_InverseTransformPoint(&posed, &local, start);
            BoneMatrix_TransformPoint(&s0, &base, local);
            BoneMatrix_InverseTransformPoint(&posed, &local, end);
            BoneMatrix_TransformPoint(&s1, &base, local);
        }
        // One surface at a time through the plain trace.
        XModel single = *model;
        // The copy is shallow: only its surface pointer, count and collLod change, while the
        // surface stays the model's own.
        single.collSurfs = const_cast<XModelCollSurf *>(&surf);
        single.numCollSurfs = 1;
        single.collLod = 0;
        if (XModelTraceLine(s0, s1, &single, trace, contentsMask) < 0)
            continue;
        result = surf.boneIdx;
        // The triangle's normal is in the base pose: turn it back into the
        // posed frame, as the segment was turned out of it.
        if (!unmoved)
            trace->normal = Rotate(posed, InverseRotate(base, trace->normal));
    }
    return result;
}

// Carries one result through all models, so each trace starts from the fraction the previous ones
// left. The caller's surfaceFlags and normal survive a miss, unlike in DObjTraceHitBoxes, and
// partGroup stays 0 even on a hit.
void DObjTraceModels(DObjTrace *trace, const DObj *obj, const Vec3 &start, const Vec3 &end, int contentsMask)
{
    trace->modelIndex = 0;
    trace->partName = 0;
    trace->partGroup = 0;
    trace->boneIndex = DOBJ_BONE_UNKNOWN;
    if (!obj->skel.mat)
        return;
    XModelTraceResult result = {};
    result.fraction = trace->fraction;
    result.surfaceFlags = trace->surfaceFlags;
    result.normal = trace->normal;
    int base = 0;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (!model)
            continue;
        int j = XModelTraceLineAnimated(obj, c, base, &result, obj->skel.mat, start, end, contentsMask);
        // A hit in a later model replaces the names recorded for an earlier one, matching the
        // shared result.
        if (j >= 0)
        {
            trace->modelIndex = (uint16_t)c;
            trace->partName = model->boneNames[j];
            trace->boneIndex = j;
        }
        base += model->numBones;
    }
    trace->fraction = result.fraction;
    trace->surfaceFlags = result.surfaceFlags;
    trace->normal = result.normal;
}

bool DObjHasContents(const DObj *obj, int contentsMask)
{
    for (int c = 0; c < obj->numModels; ++c)
    {
        if (obj->models[c] && (obj->models[c]->contents & contentsMask))
            return true;
    }
    return false;
}

void DObjGetBounds(const DObj *obj, Vec3 *mins, Vec3 *maxs)
{
    // Only model 0 counts; attached models do not widen these bounds.
    XModelGetBounds(obj->models[0], mins, maxs);
}

// Bounds of all collision surfaces after a rotation, where a holds the images of the x, y and z
// axes in turn. Note that maxs comes before mins. Without surfaces it returns false and leaves
// both untouched.
bool XModelGetCollSurfBounds(const float *a, Vec3 *maxs, Vec3 *mins, const XModel *model)
{
    if (!model->numCollSurfs)
        return false;
    *mins = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    *maxs = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (int s = 0; s < model->numCollSurfs; ++s)
    {
        const XModelCollSurf &surf = model->collSurfs[s];
        // Any corner of a turned box may be the extreme one, so all eight are tried; bits 0, 1 and
        // 2 pick the upper x, y and z, making corner 5 upper x, lower y, upper z.
        for (int corner = 0; corner < 8; ++corner)
        {
            Vec3 p = {(corner & 1 ? surf.maxs : surf.mins).x, (corner & 2 ? surf.maxs : surf.mins).y,
                      (corner & 4 ? surf.maxs : surf.mins).z};
            for (int k = 0; k < 3; ++k)
            {
                // A quarter turn about z, {0,1,0, -1,0,0, 0,0,1}, takes a box from (0,0,0) to
                // (2,1,1) into one from (-1,0,0) to (0,2,1).
                float v = a[k] * p.x + a[3 + k] * p.y + a[6 + k] * p.z;
                if (v < (*mins)[k])
                    (*mins)[k] = v;
                if (v > (*maxs)[k])
                    (*maxs)[k] = v;
            }
        }
    }
    return true;
}

// The unrotated counterpart of XModelGetCollSurfBounds, with the same argument order and the same
// false result when there are no surfaces.
bool XModelGetCollBounds(const XModel *model, Vec3 *maxs, Vec3 *mins)
{
    if (!model->numCollSurfs)
        return false;
    *mins = model->collSurfs[0].mins;
    *maxs = model->collSurfs[0].maxs;
    // Surface 0 has already seeded the bounds.
    for (int s = 1; s < model->numCollSurfs; ++s)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (model->collSurfs[s].mins[k] < (*mins)[k])
                (*mins)[k] = model->collSurfs[s].mins[k];
            if (model->collSurfs[s].maxs[k] > (*maxs)[k])
                (*maxs)[k] = model->collSurfs[s].maxs[k];
        }
    }
    return true;
}

// Starts from a minimum box that add can only widen, so even an object without models gets usable
// bounds. Attached models are placed by the first model's base pose, not the current one, so no
// posed skeleton is needed.
void DObjCalcLinkBounds(const DObj *obj, Vec3 *mins, Vec3 *maxs)
{
    *mins = {-4, -4, 0};
    *maxs = {4, 4, 10};
    auto add = [&](const Vec3 &lo, const Vec3 &hi) {
        for (int k = 0; k < 3; ++k)
        {
            if (lo[k] < (*mins)[k])
                (*mins)[k] = lo[k];
            if (hi[k] > (*maxs)[k])
                (*maxs)[k] = hi[k];
        }
    };
    const XModel *first = obj->numModels ? obj->models[0] : nullptr;
    for (int c = 0; c < obj->numModels; ++c)
    {
        const XModel *model = obj->models[c];
        if (!model)
            continue;
        uint8_t attachment = DObjGetAttachment(obj, c);
        if (c == 0 || attachment == DOBJ_NO_ATTACHMENT)
        {
            add(model->mins, model->maxs);      // each model's own bounds
            continue;
        }
        // Model 0's bones are numbered first, so an attachment below its bone count indexes its
        // baseMat directly. A model attached to a bone beyond those adds nothing.
        if (!first || attachment >= first->numBones || !first->baseMat)
            continue;
        const BoneMatrix &mat = first->baseMat[attachment];
        float axis[9];
        // Each row is the image of one axis, the layout XModelGetCollSurfBounds reads.
        Vec3 ex = Rotate(mat, {1, 0, 0}), ey = Rotate(mat, {0, 1, 0}), ez = Rotate(mat, {0, 0, 1});
        const Vec3 rows[3] = {ex, ey, ez};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                axis[3 * i + j] = rows[i][j];
        Vec3 lo, hi;
        // The bounds come back rotated only, so the bone's translation is added to both ends
        // afterwards.
        if (!XModelGetCollSurfBounds(axis, &hi, &lo, model))
            continue;
        add({lo.x + mat.trans.x, lo.y + mat.trans.y, lo.z + mat.trans.z},
            {hi.x + mat.trans.x, hi.y + mat.trans.y, hi.z + mat.trans.z});
    }
}
