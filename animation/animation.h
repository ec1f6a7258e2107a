// Models and animation: the display-object record and the operations that
// the core services, the asset database and the script machine use of it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "core/core.h"

struct XModel;          // a model asset
struct XAnim;           // an animation list (a tree's entries)
struct XAnimParts;      // the data of one loaded animation

// An object's animation-tree record: the list it plays and, in the low 16
// bits of the second word, the index of its root information node.
struct XAnimTree
{
    XAnim *anims;
    uint32_t infoIndex;
};
static_assert(sizeof(XAnimTree) == 8, "XAnimTree layout");

enum
{
    DOBJ_MAX_SUBMODELS = 32,
    DOBJ_MAX_PARTS = 128,
    DOBJ_PART_WORDS = DOBJ_MAX_PARTS / 32,
};

enum DObjFlags
{
    DOBJ_FLAG_SERVER = 0x2,         // a server object
    DOBJ_FLAG_LOCAL_PLAYER = 0x4,   // the object of the local player's own entity
};

struct BoneMatrix;

// Skeleton state of one frame: partBits[0] bones whose local transform is
// set, [1] bones a controller turned, [2] bones whose model-space matrix is
// finished; the matrices come from the owner's per-frame skeleton memory.
struct DObjSkeleton
{
    uint32_t partBits[3][DOBJ_PART_WORDS];
    uint32_t timeStamp;
    BoneMatrix *mat;
};
static_assert(sizeof(DObjSkeleton) == 56, "DObjSkeleton layout");

enum
{
    DOBJ_SKEL_SET = 0,
    DOBJ_SKEL_CONTROL = 1,
    DOBJ_SKEL_CALC = 2,
    DOBJ_NO_ATTACHMENT = 255,
    DOBJ_BONE_UNKNOWN = 254,        // a bone-index cache before its first look-up
    DOBJ_BONE_ABSENT = 255,
    DOBJ_EMPTY_DUPLICATES_SIZE = 17,
};

// A display object: the posed instance of an entity's models.
struct DObj
{
    XAnimTree *tree;
    uint16_t duplicateParts;        // script string: bone mask then (duplicate + 1, source + 1) pairs
    uint16_t entnum;
    uint8_t duplicatePartsSize;
    uint8_t numModels;
    uint8_t numBones;
    uint8_t pad0;
    uint32_t ignoreCollision;       // bit i: model i is left out of hit boxes
    volatile long lock;             // skeleton spin lock: 0 free, 1 held
    DObjSkeleton skel;
    float radius;
    uint32_t hidePartBits[DOBJ_PART_WORDS];
    uint8_t ownerClient;            // owning local client, 255 for a server object
    uint8_t flags;                  // DObjFlags
    uint8_t pad1[2];
    XModel **models;                // numModels models, then numModels attachment bytes
};
static_assert(sizeof(DObj) == 104, "DObj layout");

// One entry of a creation list.
struct DObjModel
{
    XModel *model;
    uint16_t parentTag;     // script string of the bone to hang from; 0 for none
    uint8_t ignoreCollision;
};

// Builds the object in place (skeleton cleared, models' bones merged, tree
// attached); ownerClient becomes 255 and flags 0. More than 128 merged bones
// is a drop error. The model-array form melds every model after the first.
void DObjCreate(DObj *obj, XAnimTree *tree, const DObjModel *list, int modelCount, uint16_t entnum);
void DObjCreate(DObj *obj, XAnimTree *tree, XModel **models, int modelCount, uint16_t entnum);
void DObjFree(DObj *obj);
// A number that moves on whenever any object is built or freed (archiving and
// rebuilding included) or a model's bone records are released: while it holds,
// every live object keeps its models and bones, so what was found of an
// object's bones (an index, hierarchy bits) still holds.
uint64_t DObjGetLayoutGeneration();
// Attaches the tree (null: none); the bone maps of a tree that has nodes are
// rebuilt for the object's models.
void DObjSetTree(DObj *obj, XAnimTree *tree);
void DObjSaveModelList(DObj *obj);          // before an asset change
void DObjRebuildFromModelList(DObj *obj);   // after an asset change
// Before the asset zones reload: keeps what rebuilds the object (its models,
// attachment bones by name, ignore-collision bits, tree, entity number,
// hidden bones, owner and the server and local-player flags) in the
// object's place and frees the rest; after the reload, rebuilds it.
void DObjArchive(DObj *obj);
void DObjUnarchive(DObj *obj);

// Animation-name table: index 0 stays the empty name.
void XAnim_ResetNameTable();
void XAnim_ReleaseEmptyName();

typedef void *(*XAnimAllocFn)(int size);

XAnim *XAnimCreateAnims(const char *treeName, int entryCount, XAnimAllocFn alloc);
void XAnimReleaseList(XAnim *anims);
void XAnimFreeInfo(XAnimTree *tree, unsigned infoIndex);
void XAnimBlend(XAnim *anims, unsigned entry, const char *name, unsigned firstChild, unsigned childCount,
                unsigned flags);
void XAnimCreate(XAnim *anims, const char *name, unsigned entry);
XAnimParts *XAnimFindData(const char *name, XAnimAllocFn alloc);
void XAnimSetupSync(XAnim *anims, unsigned entry);
const char *XAnimGetAnimDebugName(unsigned animIndex, const XAnim *anims);
void XAnimReleaseNames(XAnimParts *parts);
void XModelReleaseBoneNames(XModel *model);
void XModelUnload(XModel *model);           // releases the surfaces' device buffers

// ---------------------------------------------------------------------------
// Animation data: one animation's keyed bones packed for the blend pass.

// Storage categories of a bone, in stream order: rotations 0-4, then
// translations 5-8; every bone is in one of each.
enum XAnimStorageCategory
{
    XANIM_ROT_NONE = 0,         // no rotation keys
    XANIM_ROT_SIMPLE = 1,       // two or more keys about the vertical axis (z, w)
    XANIM_ROT_FULL = 2,         // two or more full keys (x, y, z, w)
    XANIM_ROT_SIMPLE_ONE = 3,   // one key (z, w) in shortStream
    XANIM_ROT_FULL_ONE = 4,     // one key (x, y, z, w) in shortStream
    XANIM_TRANS_SMALL = 5,      // two or more 8-bit keys
    XANIM_TRANS_WIDE = 6,       // two or more 16-bit keys
    XANIM_TRANS_ONE = 7,        // one translation in floatStream
    XANIM_TRANS_NONE = 8,       // no translation keys
    XANIM_CATEGORY_COUNT = 9,
};

enum
{
    XANIM_FILE_VERSION = 17,
    XANIM_SMALL_INDEX_FRAMES = 256,     // up to this many frames, frame indices are u8
    XANIM_COARSE_MIN_KEYS = 65,         // with u16 indices, tracks from this many keys get a coarse table
    XANIM_COARSE_STEP = 256,
};

struct XAnimNotifyInfo
{
    uint16_t name;      // script string
    float time;         // 0..1; the appended "end" is 1
};
static_assert(sizeof(XAnimNotifyInfo) == 8, "XAnimNotifyInfo layout");

// A root-motion translation track of two or more keys; the keys + 1 frame
// indices (u8 when the animation's indices are small, else u16) follow this
// body directly.
struct XAnimDeltaPartTransFrames
{
    Vec3 mins;
    Vec3 size;          // already scaled by 1/255 or 1/65535
    void *frames;       // keys x three u8 (smallTrans) or three u16
};
static_assert(sizeof(XAnimDeltaPartTransFrames) == 28, "XAnimDeltaPartTransFrames layout");

struct XAnimDeltaPartTrans
{
    uint16_t size;      // keys - 1
    uint8_t smallTrans; // 1 for 8-bit keys
    uint8_t pad;
    union
    {
        Vec3 frame0;    // size 0: the one translation
        XAnimDeltaPartTransFrames frames;
    } u;
};
static_assert(sizeof(XAnimDeltaPartTrans) == 32, "XAnimDeltaPartTrans layout");

// A root-motion rotation track about the vertical axis; with two or more keys
// the frame indices follow the body directly, as for translations.
struct XAnimDeltaPartQuatFrames
{
    int16_t (*frames)[2];   // keys x (z, w)
};
static_assert(sizeof(XAnimDeltaPartQuatFrames) == 4, "XAnimDeltaPartQuatFrames layout");

struct XAnimDeltaPartQuat
{
    uint16_t size;      // keys - 1
    uint8_t pad[2];
    union
    {
        int16_t frame0[2];  // size 0: z, w
        XAnimDeltaPartQuatFrames frames;
    } u;
};
static_assert(sizeof(XAnimDeltaPartQuat) == 8, "XAnimDeltaPartQuat layout");

struct XAnimDeltaPart
{
    XAnimDeltaPartTrans *trans;     // null when absent
    XAnimDeltaPartQuat *quat;       // null when absent
};
static_assert(sizeof(XAnimDeltaPart) == 8, "XAnimDeltaPart layout");

// The frame indices that follow a delta track's body.
inline const void *XAnimDeltaTransIndices(const XAnimDeltaPartTrans *trans)
{
    return &trans->u.frames + 1;
}
inline const void *XAnimDeltaQuatIndices(const XAnimDeltaPartQuat *quat)
{
    return &quat->u.frames + 1;
}

// One animation. Bones are in rotation order (category, then file index);
// translations are listed by category, then bone index. The streams are
// filled category by category: see the loader for the exact order.
struct XAnimParts
{
    const char *name;
    uint16_t byteStreamCount;
    uint16_t shortStreamCount;
    uint16_t floatStreamCount;
    uint16_t byteKeysCount;
    uint16_t reserved12;
    uint16_t numframes;         // frames - 1
    uint8_t looping;
    uint8_t hasDelta;
    uint8_t categoryCounts[XANIM_CATEGORY_COUNT];
    uint8_t numBones;
    uint8_t notetrackCount;     // with the final "end"
    uint8_t assetType;
    uint8_t isDefault;          // a copy of "void" standing for a missing animation
    uint8_t pad31;
    int32_t shortKeysCount;
    int32_t frameIndicesCount;
    float framerate;
    float frequency;            // framerate / numframes; 0 when numframes is 0
    uint16_t *names;            // script strings, numBones
    uint8_t *byteStream;
    int16_t *shortStream;
    float *floatStream;
    int16_t *shortKeys;
    uint8_t *byteKeys;
    void *reserved72;
    uint16_t *frameIndices;     // long tracks' indices when they are u16; null when indices are small
    XAnimNotifyInfo *notetracks;
    XAnimDeltaPart *delta;
};
static_assert(sizeof(XAnimParts) == 88, "XAnimParts layout");
static_assert(offsetof(XAnimParts, numframes) == 14 && offsetof(XAnimParts, numBones) == 27 &&
                  offsetof(XAnimParts, shortKeysCount) == 32 && offsetof(XAnimParts, names) == 48 &&
                  offsetof(XAnimParts, frameIndices) == 76 && offsetof(XAnimParts, delta) == 84,
              "XAnimParts layout");

// Small frame indices (u8) when the animation has at most 256 frames.
inline bool XAnimHasSmallIndices(const XAnimParts *parts)
{
    return parts->numframes < XANIM_SMALL_INDEX_FRAMES;
}

// Whether a record that came whole from outside (a zone) holds together as
// the blend pass and the root-motion code walk it: the category counts on
// the bones, every track's key count, frame indices (ascending, inside the
// animation), coarse table and keys inside their streams; every bone's
// translation once; notetracks and the delta part's tracks present and in
// range.
bool XAnimIsWellFormed(const XAnimParts *parts);

// Builds an animation from "xanim/<name>"; null (after an error on the "anim"
// channel) when the file is missing, out of date or damaged. The record and
// its arrays come from alloc; the caller names and registers it.
XAnimParts *XAnimLoadFile(const char *name, XAnimAllocFn alloc);

// ---------------------------------------------------------------------------
// Models: the shared, read-only description of a skinned or rigid mesh.

struct Material;
struct PhysCollmap;                 // a physics collision map (physics/phys/phys_collmap.h)
typedef uint16_t XModelBoneName;    // a script string of instance 0

struct XModelCollTri
{
    float plane[4];     // normal, distance
    float svec[4];      // svec, sdist
    float tvec[4];      // tvec, tdist
};
static_assert(sizeof(XModelCollTri) == 48, "XModelCollTri layout");

struct XModelCollSurf
{
    XModelCollTri *tris;
    int32_t numTris;
    Vec3 mins;
    Vec3 maxs;
    int32_t boneIdx;
    int32_t contents;
    int32_t surfFlags;
};
static_assert(sizeof(XModelCollSurf) == 44, "XModelCollSurf layout");

struct XBoneInfo
{
    Vec3 bounds[2];
    Vec3 offset;
    float radiusSquared;
};
static_assert(sizeof(XBoneInfo) == 40, "XBoneInfo layout");

struct XSurfaceCollisionNode
{
    uint16_t mins[3];
    uint16_t maxs[3];
    uint16_t childBeginIndex;
    uint16_t childCount;
};
static_assert(sizeof(XSurfaceCollisionNode) == 16, "XSurfaceCollisionNode layout");

struct XSurfaceCollisionTree
{
    Vec3 trans;
    Vec3 scale;
    uint32_t nodeCount;
    XSurfaceCollisionNode *nodes;
    uint32_t leafCount;
    uint16_t *leafs;
};
static_assert(sizeof(XSurfaceCollisionTree) == 40, "XSurfaceCollisionTree layout");

struct XRigidVertList
{
    uint16_t boneOffset;
    uint16_t vertCount;
    uint16_t triOffset;
    uint16_t triCount;
    XSurfaceCollisionTree *collisionTree;
};
static_assert(sizeof(XRigidVertList) == 12, "XRigidVertList layout");

enum { XSURFACE_VERTEX_SIZE = 32 };     // position first

// The renderer's surface record, as far as models use it.
struct XSurface
{
    uint8_t tileMode;
    uint8_t deformed;
    uint16_t vertCount;
    uint16_t triCount;
    uint16_t baseTriIndex;
    uint16_t baseVertIndex;
    uint16_t triIndices16Pad;
    uint16_t *triIndices;
    int16_t blendCounts[4];     // vertices blended over 1, 2, 3 and 4 bones
    uint16_t *blendVerts;       // blendCounts[0] + 3 x [1] + 5 x [2] + 7 x [3] entries
    uint8_t *verts;
    void *vertexBuffer;
    uint32_t vertListCount;
    XRigidVertList *vertList;
    void *indexBuffer;
    uint32_t partBits[4];
};
static_assert(sizeof(XSurface) == 64, "XSurface layout");

struct XModelLodInfo
{
    float dist;
    uint16_t numsurfs;
    uint16_t surfIndex;
    uint32_t partBits[4];
    uint8_t lod;
    uint8_t smcIndex;
};
static_assert(sizeof(XModelLodInfo) == 28, "XModelLodInfo layout");

enum
{
    XMODEL_MAX_BONES = 127,
    XMODEL_MAX_LODS = 4,
    XMODEL_TRANS_STRIDE = 4,    // floats per non-root bone in trans: x, y, z and one unused
};

struct XModel
{
    const char *name;
    uint8_t numBones;
    uint8_t numRootBones;
    uint8_t numsurfs;
    uint8_t skinnedLodRamp;
    XModelBoneName *boneNames;
    uint8_t *parentList;
    int16_t *quats;
    float *trans;                   // XMODEL_TRANS_STRIDE floats per non-root bone
    uint8_t *partClassification;
    BoneMatrix *baseMat;
    XSurface *surfs;
    Material **materialHandles;
    XModelLodInfo lodInfo[XMODEL_MAX_LODS];
    XModelCollSurf *collSurfs;
    int32_t numCollSurfs;
    int32_t contents;
    XBoneInfo *boneInfo;
    float radius;
    Vec3 mins;
    Vec3 maxs;
    int16_t numLods;
    int16_t collLod;
    int32_t memUsage;
    uint8_t flags;
    uint8_t bad;
    uint8_t pad[2];
    uint32_t reserved;              // stored zones carry four plain bytes here; loose files leave 0
    void *physPreset;
    PhysCollmap *physCollmap;
    PhysCollmap *collmap;
    void *physConstraints;
};
// Zones load this record and the arrays below it in place, so it must keep
// the stored layout.
static_assert(sizeof(XModel) == 228, "XModel layout");
static_assert(offsetof(XModel, trans) == 20 && offsetof(XModel, lodInfo) == 40 &&
                  offsetof(XModel, collSurfs) == 152 && offsetof(XModel, boneInfo) == 164 &&
                  offsetof(XModel, physPreset) == 212 && offsetof(XModel, physConstraints) == 224,
              "XModel layout");

// The bone part shared by a model and its skeleton file.
struct XModelParts
{
    uint8_t numBones;
    uint8_t numRootBones;
    XModelBoneName *boneNames;
    uint8_t *parentList;
    int16_t *quats;
    float *trans;                   // XMODEL_TRANS_STRIDE floats per non-root bone
    uint8_t *partClassification;
    BoneMatrix *baseMat;
};
static_assert(sizeof(XModelParts) == 28, "XModelParts layout");

struct XModelSurfs
{
    XSurface *surfs;
    uint32_t partBits[4];
    int numsurfs;   // surfaces in the file, checked again by every model sharing it
};

struct XModelPiece
{
    XModel *model;
    Vec3 offset;
};

struct XModelPieces
{
    const char *name;
    int32_t numpieces;
    XModelPiece *pieces;
};

// The part of a trace result a model trace fills.
struct XModelTraceResult
{
    float fraction;
    int32_t surfaceFlags;
    int32_t contents;
    Vec3 normal;
    bool startsolid;
    bool allsolid;
};

typedef void *(*XModelAllocFn)(int size);

// Registry (loose files; the asset database stands in with fast files on).
XModel *XModelLoad(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl);
XModel *XModelLoadFile(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl);
XModelParts *XModelPartsLoad(const char *name, XModel *model, XModelAllocFn alloc);
bool XModelSurfsLoad(const char *name, XModel *model, XModelAllocFn alloc, int expectedCount,
                     const char *modelName, XModelSurfs *out);
XModelPieces *XModelPiecesLoad(const char *name);
void XModelPartsFree(XModelParts *parts);
void XModelCopyParts(const XModelParts *parts, XModel *model);
bool XModelBad(const XModel *model);
void XModelCreateDefault(XModel *model);
void XModelReplace(const XModel *replacement, XModel *model);
void XModelGetBounds(const XModel *model, Vec3 *mins, Vec3 *maxs);
void XModelCalcBounds(const XModel *model, Vec3 *mins, const float *axis9, Vec3 *maxs);
bool XModelGetBoneIndex(const XModel *model, XModelBoneName name, uint8_t first, uint8_t *out);
// Whether a record that came whole from outside (a zone) keeps every index
// and count inside its arrays: parents before their bones, triangles on
// their vertices, trees on their nodes, leaves and triangles, LODs on the
// surfaces, collision surfaces on bones.
bool XModelIsWellFormed(const XModel *model);
int XModelReleaseSurfaceBuffers(XModel *model);

// Geometry.
void XModelReadQuat(const int16_t *stored3, int16_t *out4);
void XModelCalcBasePose(XModelParts *parts);
void BoneMatrix_SetWeight(BoneMatrix *mat);
int XModelTraceLine(const Vec3 &start, const Vec3 &end, const XModel *model, XModelTraceResult *trace,
                    int contentsMask);

// Visits the triangles of one rigid vertex list whose tree leaves meet the
// box, however many tree ranges are pending at once. The result tells a
// callback's stop from a finished walk, and both from a tree the walk could
// not follow (a child range outside the tree, or a loop).
enum XSurfaceVisitResult
{
    XSURFACE_VISIT_STOPPED = 0,     // the callback returned false
    XSURFACE_VISIT_DONE = 1,        // every triangle in the box was visited
    XSURFACE_VISIT_BAD_TREE = 2,    // the tree is malformed; the walk gave up
};
typedef bool (*XSurfaceTriangleFn)(void *context, const uint8_t *v0, const uint8_t *v1, const uint8_t *v2);
XSurfaceVisitResult XSurfaceVisitTrianglesInBounds(int listIndex, const XSurface *surface, const Vec3 &mins, const Vec3 &maxs,
                                    XSurfaceTriangleFn callback, void *context);

// ---------------------------------------------------------------------------
// Display objects: bones, skeletons, levels of detail.

XModel *DObjGetModel(const DObj *obj, int modelIndex);
uint8_t DObjGetAttachment(const DObj *obj, int modelIndex);    // 255: not attached
int DObjGetModelBoneBase(const DObj *obj, int modelIndex);     // first merged bone of the model
int DObjGetDuplicateSource(const DObj *obj, int bone);          // -1 for a bone that duplicates none
bool DObjBad(const DObj *obj);
void DObjShutdown();

// cache: the caller's byte, DOBJ_BONE_UNKNOWN before the first look-up.
bool DObjGetBoneIndex(const DObj *obj, uint16_t name, uint8_t *cache);
const char *DObjGetBoneName(const DObj *obj, int index);
// Bone 0, the bone and every bone it hangs from (through duplicates,
// attachments and parents); empty for a bone beyond the object's.
void DObjGetHierarchyBits(const DObj *obj, int bone, uint32_t *mask);
void DObjCompleteHierarchyBits(const DObj *obj, uint32_t *mask);
// As DObjGetBoneIndex, among the bones of models of that name (any case).
bool DObjGetModelBoneIndex(const DObj *obj, const char *modelName, uint16_t name, uint8_t *cache);
bool DObjFindModelForBone(const DObj *obj, uint16_t name, int *outModel);
// Within model 0 only; DOBJ_BONE_ABSENT when it has no such bone.
bool DObjGetRootModelBoneIndex(const DObj *obj, uint16_t name, uint8_t *outIndex);
// The parent of a merged bone as an index within the bone's own model; -1
// for a root bone or an index beyond the bones.
int DObjGetParentBone(const DObj *obj, int index);
enum { DOBJ_MAX_CHILD_BONES = 4 };
// Merged indices of at most four children of the bone in its model, in order.
int DObjGetChildBones(const DObj *obj, int index, int *out);
void DObjGetModelBoneInfos(const DObj *obj, const XBoneInfo **out);    // one per merged bone
// For a ragdoll that writes the bone's matrix itself: false for a bone
// outside the object or one already set this frame, true for a bone outside
// partBits (unchanged) or once claimed.
bool DObjClaimBone(int bone, DObj *obj, const uint32_t *partBits);
// Surfaces of the chosen LODs (lods[i] < 0: model i not drawn); partBits gets
// their bones in merged numbering.
int DObjGetLodSurfaceBits(const DObj *obj, uint32_t *partBits, const int *lods);
// The base pose of the bones of mask in a caller's buffer of numBones
// matrices, attached models on their tags; the mask must hold the bones they
// hang from (DObjCompleteHierarchyBits).
void DObjCalcBaseSkeleton(const DObj *obj, const uint32_t *mask, BoneMatrix *mats);
// One bone's base-pose matrix; identity for a bone beyond the object's.
void DObjGetBasePoseMatrix(BoneMatrix *out, const DObj *obj, int bone);
void BoneMatrix_TransformPointInPlace(Vec3 *point, const BoneMatrix *mat);
// Rows that take a model-space row vector into the bone's space.
void BoneMatrix_ToInverseAxis(Matrix43 *axis, const BoneMatrix *mat);

// The object's skeleton lock: a compare-exchange from 0 to 1 in a spin loop;
// held while the skeleton memory is secured and computed, since renderer
// workers and the main thread may pose the same object.
void DObjLockSkeleton(DObj *obj);
void DObjUnlockSkeleton(DObj *obj);

// Makes every bone of partBits finished this frame; skel.mat must hold
// numBones matrices (the owner's per-frame skeleton memory).
void DObjCalcSkeleton(DObj *obj, const uint32_t *partBits);
void DObjSetControlBoneAngles(int bone, DObj *obj, const uint32_t *partBits, const Vec3 &angles);
void DObjSetLocalBone(const Vec3 *angles, DObj *obj, int bone, const uint32_t *partBits, const Vec3 &trans);
void DObjSetLocalBoneAngles(Quat *quat, const Vec3 &angles);
void BoneMatrix_TransformPoint(Vec3 *out, const BoneMatrix *mat, const Vec3 &point);

// LOD per model for a view at viewOrigin; ramps[0] rigid, ramps[1] skinned
// (factor, bias), chosen by each model's skinnedLodRamp. warm: -1 becomes 0.
struct DObjLodRamp
{
    float factor, bias;
};
void DObjSelectLods(const Vec3 &viewOrigin, const DObjLodRamp *ramps, bool warm, const Vec3 &origin,
                    const DObj *obj, float scale, int *out);

void DObjDumpInfo(const DObj *obj);

// ---------------------------------------------------------------------------
// Hit boxes and model traces, in the entity's own space.

struct DObjTrace
{
    float fraction;         // in: the largest fraction of interest
    int32_t surfaceFlags;
    Vec3 normal;
    uint16_t modelIndex;
    uint16_t partName;      // script string of the bone hit
    uint16_t partGroup;     // effective hit-location class (hit boxes only)
    uint16_t pad;
    int32_t boneIndex;      // within its model; 254 when nothing was hit
};
static_assert(sizeof(DObjTrace) == 32, "DObjTrace layout");

void DObjGetHitBoneMask(const DObj *obj, uint32_t *mask);
void DObjGetCollisionBoneMask(const DObj *obj, int contentsMask, uint32_t *mask);
// hitTable: a priority per hit-location class; 1 inherits the class of the
// bone hung from; 0 and 1 never hit; higher wins.
void DObjTraceHitBoxes(const DObj *obj, const Vec3 &start, const Vec3 &end, const uint8_t *hitTable,
                       DObjTrace *trace);
void DObjTraceModels(DObjTrace *trace, const DObj *obj, const Vec3 &start, const Vec3 &end, int contentsMask);
// The hit normal comes back in the posed bone's frame.
int XModelTraceLineAnimated(const DObj *obj, int modelIndex, int boneBase, XModelTraceResult *trace,
                            const BoneMatrix *mats, const Vec3 &start, const Vec3 &end, int contentsMask);
bool DObjHasContents(const DObj *obj, int contentsMask);
void DObjGetBounds(const DObj *obj, Vec3 *mins, Vec3 *maxs);
void DObjCalcLinkBounds(const DObj *obj, Vec3 *mins, Vec3 *maxs);
bool XModelGetCollSurfBounds(const float *axis9, Vec3 *maxs, Vec3 *mins, const XModel *model);
bool XModelGetCollBounds(const XModel *model, Vec3 *maxs, Vec3 *mins);
void BoneMatrix_InverseTransformPoint(const BoneMatrix *mat, Vec3 *out, const Vec3 &point);

// ---------------------------------------------------------------------------
// Anim trees: the live, per-object instance of an animation list, a tree of
// nodes from one process-wide pool of 4096. The tree operations take the
// object (whose first field is its tree) and an entry index of the list.

void XAnimInit();                   // builds the node pool and interns "end"
XAnimTree *XAnimCreateTree(XAnim *anims, XAnimAllocFn alloc);
// The node of an entry, searched depth first from start (0: the root); the
// newest of several nodes of one entry; 0 when none.
unsigned XAnimFindInfo(const XAnimTree *tree, unsigned animIndex, unsigned start);
// The entry's node, made with its missing ancestors when absent; obj gives
// the bone names of an animation node's map (null: no bones).
unsigned XAnimCreateInfo(XAnimTree *tree, const DObj *obj, unsigned animIndex);
void XAnimResetAnimMap(const DObj *obj, unsigned info);
void XAnimCloneTree(XAnimTree *to, const XAnimTree *from);
void XAnimCopyTreeWeights(DObj *obj, const XAnimTree *from);

float XAnimGetWeight(const XAnimTree *tree, unsigned animIndex);
// A number that moves on whenever a node of the tree changes its weight, goal
// weight or blend time, or the tree gains, loses or reloads a node; times
// alone (the frame's advance) leave it. Values never repeat, also across
// trees; 0 for an empty tree. Equal values mean the tree's weights and nodes
// are as they were.
uint64_t XAnimGetTreeGeneration(const XAnimTree *tree);
// The node XAnimFindInfo finds from the root for a child entry, given the
// one it finds for the entry's parent (0: none): a node's children are kept
// in entry order and the search enters only the first node of an entry, so
// it is the parent node's first child of that entry.
unsigned XAnimFindChildInfo(unsigned parentInfo, unsigned animIndex);
// The weight of a node found by XAnimFindInfo (0: none, weight 0).
float XAnimGetInfoWeight(unsigned info);
// Whether the consecutive entries first .. first + count - 1 under a node
// weigh what is given, each as XAnimGetInfoWeight of its XAnimFindChildInfo
// (an entry without a node weighs 0); infos, when given, gets those nodes
// (complete only when true).
bool XAnimChildWeightsAre(unsigned parentInfo, unsigned first, unsigned count, const float *weights, unsigned *infos);
float XAnimGetTime(const XAnimTree *tree, unsigned animIndex);
bool XAnimIsFinished(const XAnimTree *tree, unsigned animIndex);
bool XAnimIsOff(const XAnimTree *tree, unsigned animIndex);
bool XAnimIsFadingOut(unsigned info);
bool XAnimHasChildren(const XAnimTree *tree, unsigned animIndex);
bool XAnimIsAncestorOf(const XAnimTree *tree, unsigned ancestor, unsigned animIndex);
bool XAnimIsLooped(const XAnim *anims, unsigned animIndex);
bool XAnimHasNotetrack(const XAnim *anims, unsigned animIndex, uint16_t name);
// A leaf animation (not a blend node); its frame count (the frame intervals)
// and its length in seconds, frame count / frame rate: 0 for an animation
// without data or without a positive frame rate.
bool XAnimIsPrimitive(const XAnim *anims, unsigned animIndex);
// The children of a blend entry of the list: their number (0 for an
// animation or an index past the list) and the entry of one by its place
// among them (0 for a place past the last).
unsigned XAnimGetNumChildren(const XAnim *anims, unsigned animIndex);
unsigned XAnimGetChildAt(const XAnim *anims, unsigned animIndex, unsigned childIndex);
int XAnimGetNumFrames(const XAnim *anims, unsigned animIndex);
float XAnimGetLength(const XAnim *anims, unsigned animIndex);

// An animation entry checked against its sync group's looping: the missing
// default of the wrong kind becomes "void_loop"; any other mismatch is a
// drop error.
void XAnimCheckSyncAnimation(XAnim *anims, unsigned entry, bool looping, XAnimAllocFn alloc);

enum { XANIM_DISPLAY_SIZE = 2048 };
void XAnimDisplay(const XAnimTree *tree, const char *prefix, char *buffer, int size);
void XAnimDisplayToConsole(const XAnimTree *tree, const char *prefix);

// Goal weights, rates and time. The setters give 0, or 2 when a notify was
// asked of a sync node without a weighted animation under it; the KnobAll
// forms 1 when rootAnim is not an ancestor.
int XAnimSetGoalWeight(DObj *obj, unsigned anim, float goal, float blendTime, float rate, uint16_t notifyName,
                       uint16_t notifyType, bool restart);
int XAnimSetGoalWeightLimited(DObj *obj, unsigned anim, float goal, float blendTime, float rate,
                              uint16_t notifyName, uint16_t notifyType, bool restart);
int XAnimSetGoalWeightKnob(DObj *obj, unsigned anim, float goal, float blendTime, float rate, uint16_t notifyName,
                           bool restart);
int XAnimSetGoalWeightKnobLimited(DObj *obj, unsigned anim, float goal, float blendTime, float rate,
                                  uint16_t notifyName, uint16_t notifyType, bool restart);
int XAnimSetGoalWeightKnobAll(DObj *obj, unsigned anim, unsigned rootAnim, float goal, float blendTime, float rate,
                              uint16_t notifyName, uint16_t notifyType, bool restart);
int XAnimSetGoalWeightKnobAllLimited(DObj *obj, unsigned anim, unsigned rootAnim, float goal, float blendTime,
                                     float rate, uint16_t notifyName, uint16_t notifyType, bool restart);
void XAnimClearGoalWeight(XAnimTree *tree, unsigned info, float blendTime, bool force);
void XAnimClearGoalWeightByIndex(XAnimTree *tree, unsigned anim, float blendTime);
void XAnimClearTreeGoalWeights(unsigned entry, XAnimTree *tree, float blendTime);
void XAnimSetTime(XAnimTree *tree, unsigned anim, float time);
void XAnimStartAtMsec(DObj *obj, unsigned anim, int msec);
float XAnimGetAverageRateFrequency(const XAnimTree *tree, unsigned info);

enum XAnimUpdateFlags
{
    XANIM_UPDATE_SERVER_NOTIFY = 1,     // script notifies
    XANIM_UPDATE_CLIENT_NOTIFY = 2,     // the client notetrack queue
};
// One 50 ms server step; 1 when it stopped early at a notetrack (run it
// again to finish the step).
int XAnimUpdateServerFrame(DObj *obj, bool stopAtNotetrack);
void XAnimUpdateClientFrame(DObj *obj, float step, int flags);
void XAnimUpdateWeightsOnly(DObj *obj, float step);
void XAnimUpdateTimeAndNotetrack(DObj *obj, unsigned info, float step, int flags);

// Notetracks and root motion.
typedef void (*XAnimNotifyFn)(int entnum, uint16_t notifyName, uint16_t markName);
typedef void (*XAnimRunThreadsFn)();
// Stand-ins for the server script instance's entity notify and
// waiting-thread run (null: the server instance's own, which is what the
// game uses; the stand-ins let the animation tests record the order).
void XAnimSetNotifyHooks(XAnimNotifyFn notify, XAnimRunThreadsFn runThreads);
int XAnimGetNextNotifyIndex(const XAnimParts *parts, float time);
// The times of an animation entry's marks of that name, each appended to the
// script array being built on the server instance's stack (a stand-in
// adder instead when one is set; null: the script side's float and
// array-element adds).
typedef void (*XAnimAddTimeFn)(float time);
void XAnimSetNotetrackTimeHook(XAnimAddTimeFn add);
void XAnimAddNotetrackTimes(const XAnim *anims, unsigned animIndex, uint16_t name);

struct XAnimClientNotify
{
    const char *name;   // null for a mark without a name
    int type;
    float fraction;
};
int XAnimGetClientNotifyCount();
const XAnimClientNotify *XAnimGetClientNotify(int index);

void XAnimCalcDelta(unsigned anim, const XAnim *anims, Vec3 *trans, float *yaw2, float time);
void XAnimCalcRelDelta(unsigned anim, const XAnim *anims, Vec3 *trans, float *yaw2, float time1, float time2);
void XAnimCalcAbsDelta(const DObj *obj, unsigned anim, Vec3 *trans, float *yaw2);
void XAnimCalcTreeRelDelta(const DObj *obj, Vec3 *trans, float *yaw2, bool useGoalWeight);

// Blend calculation: the local transforms of the bones of mask that nothing
// set this frame, marked set in the skeleton.
void XAnimCalc(DObj *obj, const uint32_t *mask);

// Saving and restoring a tree through a memory file: nodes in pre-order, the
// caller writing the 0xFFFF terminator. Loading gives false (after an error
// on the "anim" channel) for a stream that names an entry past the list.
struct MemoryFile;
enum { XANIM_SAVE_END = 0xFFFF };
void XAnimSaveInfos(const XAnimTree *tree, MemoryFile *file, unsigned info);
bool XAnimLoadInfos(MemoryFile *file, XAnimTree *tree);

// Animation lists: the static description of an animation set, a flat array
// of entries; entry 0 is the root. An entry is one animation or a blend node
// over the numChildren consecutive entries from firstChild.

enum XAnimBlendFlags
{
    XANIM_FLAG_SYNC_LOOP = 0x01,
    XANIM_FLAG_SYNC_NONLOOP = 0x02,
    XANIM_FLAG_SYNC_ROOT = 0x04,
    XANIM_FLAG_ADDITIVE = 0x10,
};

struct XAnimEntry
{
    uint16_t isAnim;        // 1 animation, 0 blend node
    uint16_t numChildren;   // 0 for an animation
    uint16_t parent;        // the parent blend entry (0 for the root and its children)
    union
    {
        XAnimParts *parts;   // animation: its data
        struct
        {
            uint16_t flags;        // XAnimBlendFlags
            uint16_t firstChild;
        } blend;
    } u;
};

struct XAnim
{
    const char *debugName;          // the set's name, only while names are kept
    int size;                       // number of entries
    const char **debugAnimNames;    // entry names, only while names are kept (else null)
    XAnimEntry entries[1];          // size entries
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(XAnimEntry) == 12, "XAnimEntry layout");
static_assert(offsetof(XAnim, entries) == 12, "XAnim layout");
#endif

// Whether lists built from now on keep their set and entry names (the
// animation system latches it from "developer" when it starts).
void XAnimSetKeepNames(bool keep);
bool XAnimKeepsNames();
// The data of an animation entry by name, for XAnimCreate. Until the
// animation data lands it finds nothing and the entry's parts stay null.
XAnimParts *XAnimFindPartsForList(const char *name);
