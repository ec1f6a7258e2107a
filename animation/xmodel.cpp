// Model registry, the default model, base poses and bounds.
#include "animation/xmodel_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "database/database.h"
#include "script/script.h"

namespace
{
// Shared by every default model: each call of XModelCreateDefault refills these arrays and points
// its model at them, so they must not be changed or freed through a single model.
XModelBoneName xmodel_defaultBoneNames[1];
uint8_t xmodel_defaultPartClassification[1];
Material *xmodel_defaultMaterials[1];
XBoneInfo xmodel_defaultBoneInfo[1];
} // namespace

// Rebuilds the fourth component from the three stored ones, given that the quaternion has length
// 32767. Stored (0, 0, 23170) leaves a radicand of 536827389, whose root rounds to 23170. Rounding
// in the data can push the radicand below zero, which gives 0. The result is not negative, so the
// stored form must be the one with a nonnegative fourth component.
void XModelReadQuat(const int16_t *stored3, int16_t *out4)
{
    int radicand = 32767 * 32767 - stored3[0] * stored3[0] - stored3[1] * stored3[1] - stored3[2] * stored3[2];
    out4[0] = stored3[0];
    out4[1] = stored3[1];
    out4[2] = stored3[2];
    out4[3] = radicand > 0 ? (int16_t)(int)floor(sqrt((double)radicand) + 0.5) : 0;
}

// Sets the factor used to turn the quaternion into a matrix. Dividing by the squared length lets a
// quaternion that is not quite unit length still give a pure rotation: (0, 0, 2, 0) gets 0.5. A
// zero quaternion becomes the identity, which avoids a division by zero.
void BoneMatrix_SetWeight(BoneMatrix *mat)
{
    Quat &q = mat->quat;
    float len2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (len2 == 0.0f)
    {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        mat->transWeight = 2.0f;
        return;
    }
    mat->transWeight = 2.0f / len2;
}

// Rows of the rotation matrix of quat with the factor 2 replaced by s; it
// rotates column vectors.
static void XModel_QuatMatrix(const Quat &q, float s, float m[3][3])
{
    // As a check, z = w = 1 with s = 1 gives the rows (0, -1, 0), (1, 0, 0), (0, 0, 1), a quarter
    // turn about z.
    float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1 - s * (y * y + z * z);
    m[0][1] = s * (x * y - w * z);
    m[0][2] = s * (x * z + w * y);
    m[1][0] = s * (x * y + w * z);
    m[1][1] = 1 - s * (x * x + z * z);
    m[1][2] = s * (y * z - w * x);
    m[2][0] = s * (x * z - w * y);
    m[2][1] = s * (y * z + w * x);
    m[2][2] = 1 - s * (x * x + y * y);
}

// Builds each bone's pose in model space from its pose relative to its parent. One pass is enough
// because parents come before their children. baseMat must already have room for numBones entries.
void XModelCalcBasePose(XModelParts *parts)
{
    int r = parts->numRootBones;
    for (int b = 0; b < r && b < parts->numBones; ++b)
    {
        BoneMatrix *mat = &parts->baseMat[b];
        mat->quat = {0, 0, 0, 1};
        mat->trans = {0, 0, 0};
        mat->transWeight = 2.0f;
    }
    for (int b = r; b < parts->numBones; ++b)
    {
        // Root bones have no entry in parentList, quats or trans, so those arrays are indexed from
        // the first bone after the roots. With one root, bone 3 uses entry 2, and a parentList
        // value of 2 there makes bone 1 its parent.
        int i = b - r;
        const BoneMatrix *p = &parts->baseMat[b - parts->parentList[i]];
        float l[4];
        for (int k = 0; k < 4; ++k)
            l[k] = parts->quats[4 * i + k] / 32767.0f;
        const Quat &pq = p->quat;
        BoneMatrix *mat = &parts->baseMat[b];
        // Parent rotation times local rotation, in that order; swapping them would turn the bone
        // about the wrong axes.
        mat->quat[0] = pq[3] * l[0] + pq[0] * l[3] + pq[1] * l[2] - pq[2] * l[1];
        mat->quat[1] = pq[3] * l[1] - pq[0] * l[2] + pq[1] * l[3] + pq[2] * l[0];
        mat->quat[2] = pq[3] * l[2] + pq[0] * l[1] - pq[1] * l[0] + pq[2] * l[3];
        mat->quat[3] = pq[3] * l[3] - pq[0] * l[0] - pq[1] * l[1] - pq[2] * l[2];
        BoneMatrix_SetWeight(mat);
        float m[3][3];
        XModel_QuatMatrix(pq, p->transWeight, m);
        const float *t = &parts->trans[XMODEL_TRANS_STRIDE * i];
        // The local offset is turned by the parent's rotation and added to the parent's position.
        // The bone's own rotation does not move its origin.
        for (int k = 0; k < 3; ++k)
            mat->trans[k] = p->trans[k] + m[k][0] * t[0] + m[k][1] * t[1] + m[k][2] * t[2];
    }
}

// Copies pointers, not arrays, so the parts' arrays must outlive the model, and a bone name
// cleared through one is cleared for both.
void XModelCopyParts(const XModelParts *parts, XModel *model)
{
    model->numBones = parts->numBones;
    model->numRootBones = parts->numRootBones;
    model->boneNames = parts->boneNames;
    model->parentList = parts->parentList;
    model->quats = parts->quats;
    model->trans = parts->trans;
    model->partClassification = parts->partClassification;
    model->baseMat = parts->baseMat;
}

// Gives back the string references of the bone names and frees no memory. The zeroed slots make a
// second call harmless.
void XModelPartsFree(XModelParts *parts)
{
    for (int b = 0; b < parts->numBones; ++b)
    {
        if (parts->boneNames[b])
            Scr_ReleaseString(parts->boneNames[b], 0);
        parts->boneNames[b] = 0;
    }
}

// The file-data table hands its skeleton records (type 4) back here when it
// is cleared.
void XModelReleaseBoneNames(XModel *model)
{
    DObj_LayoutChanged();
    // The cast relies on XModel beginning with the same layout as XModelParts, at least for the
    // bone count and the bone names.
    XModelPartsFree((XModelParts *)(void *)model);
}

// With fast files the database stands a copy of its default model in for a
// missing name; that copy carries the default's bad byte, not 1.
bool XModelBad(const XModel *model)
{
    if (Dvar_GetBool("useFastFile"))
        return DB_IsDefaultAsset(ASSET_TYPE_XMODEL, model->name);
    return model->bad != 0;
}

void XModelCreateDefault(XModel *model)
{
    memset(model, 0, sizeof(*model));
    model->bad = 1;
    model->name = "DEFAULT";
    model->numBones = 1;
    model->numRootBones = 1;
    xmodel_defaultBoneNames[0] = Scr_InternString("", 0, 0);
    model->boneNames = xmodel_defaultBoneNames;
    xmodel_defaultPartClassification[0] = 0;
    model->partClassification = xmodel_defaultPartClassification;
    model->numLods = 1;
    model->collLod = 0;
    xmodel_defaultMaterials[0] = XModel_RegisterMaterial("mc/$default", 8);
    model->materialHandles = xmodel_defaultMaterials;
    XBoneInfo *info = &xmodel_defaultBoneInfo[0];
    info->bounds[0] = {-16, -16, -16};
    info->bounds[1] = {16, 16, 16};
    info->offset = {0, 0, 0};
    // Squared distance from the centre to a corner of the box, 768, so it has to change along with
    // the bounds.
    info->radiusSquared = 3 * 16 * 16;
    model->boneInfo = xmodel_defaultBoneInfo;
}

// Returns the model registered under the name, loading it on first use. When loading fails, a
// default model is registered under the requested name, so later requests find it without trying
// the file or printing the error again.
XModel *XModelLoad(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl)
{
    XModel *model = (XModel *)Hunk_FindDataForFile(name, XMODEL_FILE_DATA_MODEL);
    if (model)
        return model;
    model = XModelLoadFile(name, alloc, allocColl);
    if (model)
    {
        model->name = Hunk_SetDataForFile(name, XMODEL_FILE_DATA_MODEL, model, alloc);
        return model;
    }
    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Cannot find xmodel '%s'.\n", name);
    model = (XModel *)alloc(sizeof(XModel));
    XModelCreateDefault(model);
    Hunk_SetDataForFile(name, XMODEL_FILE_DATA_MODEL, model, alloc);
    return model;
}

// Overwrites a model in place, so pointers to it stay valid, and keeps its own name. The copy is
// shallow: both models then share the replacement's arrays.
void XModelReplace(const XModel *replacement, XModel *model)
{
    if (XModelBad(replacement))
        Com_Error(ERR_DROP, "Could not load replacement model.");
    const char *name = model->name;
    *model = *replacement;
    model->name = name;
}

void XModelGetBounds(const XModel *model, Vec3 *mins, Vec3 *maxs)
{
    *mins = model->mins;
    *maxs = model->maxs;
}

// Bounds of the first level of detail after rotation by axis9, whose three rows are the images of
// the x, y and z axes. With a first row of (0, 1, 0), the point (2, 0, 0) lands on (0, 2, 0). If
// there are no vertices the bounds stay inverted, with mins above maxs.
void XModelCalcBounds(const XModel *model, Vec3 *mins, const float *axis9, Vec3 *maxs)
{
    for (int k = 0; k < 3; ++k)
    {
        (*mins)[k] = 3.4028235e38f;
        (*maxs)[k] = -3.4028235e38f;
    }
    const XModelLodInfo &lod = model->lodInfo[0];
    for (int s = lod.surfIndex; s < lod.surfIndex + lod.numsurfs && s < model->numsurfs; ++s)
    {
        const XSurface &surf = model->surfs[s];
        for (int v = 0; v < surf.vertCount; ++v)
        {
            float p[3];
            // Each vertex starts with its position as three floats; the rest of the
            // XSURFACE_VERTEX_SIZE bytes is skipped.
            memcpy(p, surf.verts + XSURFACE_VERTEX_SIZE * v, sizeof(p));
            for (int k = 0; k < 3; ++k)
            {
                float c = p[0] * axis9[k] + p[1] * axis9[3 + k] + p[2] * axis9[6 + k];
                if (c < (*mins)[k])
                    (*mins)[k] = c;
                if (c > (*maxs)[k])
                    (*maxs)[k] = c;
            }
        }
    }
}

// Looks a bone up by its interned name and writes its index offset by first: first 20 and local
// bone 3 give 23. The sum has to fit in a byte. If the name is not found, out is left unchanged.
bool XModelGetBoneIndex(const XModel *model, XModelBoneName name, uint8_t first, uint8_t *out)
{
    for (int b = 0; b < model->numBones; ++b)
    {
        if (model->boneNames[b] == name)
        {
            *out = (uint8_t)(first + b);
            return true;
        }
    }
    return false;
}

// Forgets the buffer pointers of all surfaces without destroying the buffers, and returns the
// number of surfaces.
int XModelReleaseSurfaceBuffers(XModel *model)
{
    for (int s = 0; s < model->numsurfs; ++s)
    {
        model->surfs[s].vertexBuffer = nullptr;
        model->surfs[s].indexBuffer = nullptr;
    }
    return model->numsurfs;
}

// Only the buffer pointers go; bone names and the model's memory are left as they are.
void XModelUnload(XModel *model)
{
    XModelReleaseSurfaceBuffers(model);
}

namespace
{
// A surface tree is laid out parents before children, its leaves name
// triangles of the surface.
bool XModel_TreeIsWellFormed(const XSurfaceCollisionTree *tree, int triCount)
{
    if (!tree->nodeCount || !tree->nodes || (tree->leafCount && !tree->leafs))
        return false;
    for (uint32_t i = 0; i < tree->nodeCount; ++i)
    {
        const XSurfaceCollisionNode &node = tree->nodes[i];
        uint32_t begin = node.childBeginIndex;
        // Counts below 0x8000 refer to child nodes, the others to leaves with 0x8000 added: 0x8003
        // with begin 5 means leaves 5, 6 and 7.
        if (node.childCount < 0x8000)
        {
            // Children must lie after their parent, which rules out cycles, so a walk down the
            // tree comes to an end.
            if (node.childCount && (begin <= i || begin + node.childCount > tree->nodeCount))
                return false;
        }
        else if (begin + (node.childCount - 0x8000u) > tree->leafCount)
            return false;
    }
    for (uint32_t i = 0; i < tree->leafCount; ++i)
    {
        // The low 15 bits give the first triangle, and the top bit adds the one after it: 0x8004
        // covers triangles 4 and 5.
        int first = tree->leafs[i] & 0x7fff;
        int last = tree->leafs[i] & 0x8000 ? first + 1 : first;
        if (last >= triCount)
            return false;
    }
    return true;
}

bool XModel_SurfaceIsWellFormed(const XSurface *surf)
{
    // A null array is accepted only with a count of zero. This comes first because the loops below
    // read the arrays.
    if ((surf->vertCount && !surf->verts) || (surf->triCount && !surf->triIndices) ||
        (surf->vertListCount && !surf->vertList))
        return false;
    for (int i = 0; i < 3 * surf->triCount; ++i)
        if (surf->triIndices[i] >= surf->vertCount)
            return false;
    for (uint32_t i = 0; i < surf->vertListCount; ++i)
    {
        const XRigidVertList &list = surf->vertList[i];
        if (list.triOffset + list.triCount > surf->triCount)
            return false;
        if (list.collisionTree && !XModel_TreeIsWellFormed(list.collisionTree, surf->triCount))
            return false;
    }
    return true;
}
} // namespace

// Checks that the counts, pointers and indices in a model agree, changing nothing. Each array is
// tested for null before its contents are read, so the order of the checks matters. A model
// without bones or surfaces can pass.
bool XModelIsWellFormed(const XModel *model)
{
    int bones = model->numBones, roots = model->numRootBones;
    if (roots > bones || bones > XMODEL_MAX_BONES)
        return false;
    if (bones && (!model->boneNames || !model->partClassification || !model->baseMat || !model->boneInfo))
        return false;
    if (bones > roots && !model->parentList)
        return false;
    for (int i = 0; i < bones - roots; ++i)
    {
        // The parent stands parentList[i] bones back, and before the bone.
        if (model->parentList[i] == 0 || model->parentList[i] > roots + i)
            return false;
    }
    if (model->numsurfs && (!model->surfs || !model->materialHandles))
        return false;
    for (int s = 0; s < model->numsurfs; ++s)
        if (!XModel_SurfaceIsWellFormed(&model->surfs[s]))
            return false;
    if (model->numLods < 0 || model->numLods > XMODEL_MAX_LODS)
        return false;
    // Covers every slot of lodInfo, not just the first numLods, so unused slots need a valid range
    // too.
    for (const XModelLodInfo &lod : model->lodInfo)
        if (lod.surfIndex + lod.numsurfs > model->numsurfs)
            return false;
    if (model->numCollSurfs < 0 || (model->numCollSurfs && !model->collSurfs))
        return false;
    for (int i = 0; i < model->numCollSurfs; ++i)
    {
        const XModelCollSurf &coll = model->collSurfs[i];
        // Each collision surface must belong to an existing bone, so a model without bones can
        // have none.
        if (coll.numTris < 0 || (coll.numTris && !coll.tris) || coll.boneIdx < 0 || coll.boneIdx >= bones)
            return false;
    }
    return true;
}
