// Layouts of animations ("xanim") and models ("xmodel"): the records below
// them, their counts and alignments, and the mark walkers. A model is walked
// as the model code's own record, which zones fill in place; the animation
// record here only names what the stream needs.
#include "database/db_layout.h"

#include "animation/animation.h"
#include "database/db_stream.h"
#include "physics/physics.h"

namespace
{
// ---- Animations ----

struct XAnimNotetrack
{
    // Load_XAnim rewrites this in place through DB_RemapScriptString, and Mark_XAnim reports it
    // for as long as the animation is in use.
    uint16_t name;                  // script string
    uint8_t plain[6];
};
static_assert(sizeof(XAnimNotetrack) == 8, "XAnimNotetrack layout");

// A translation or rotation track: a 4-byte head, then a body whose size
// depends on the frame count, then (for animated tracks) the frame indexes.
struct XAnimDeltaHead
{
    uint16_t frameCount;
    uint8_t selector;               // translations: non-zero for 3-byte frames
    uint8_t plain;
};
static_assert(sizeof(XAnimDeltaHead) == 4, "XAnimDeltaHead layout");

// Body of a translation track whose head counts at least one frame. The frame indexes come between
// this record and the data behind its pointer, so the pointer is followed only after the indexes
// are read.
struct XAnimDeltaTransFrames
{
    float mins[3];
    float size[3];
    void *values;
};
static_assert(sizeof(XAnimDeltaTransFrames) == 28, "XAnimDeltaTransFrames layout");

struct XAnimDeltaRotFrames
{
    void *values;
};
static_assert(sizeof(XAnimDeltaRotFrames) == 4, "XAnimDeltaRotFrames layout");

struct XAnimDeltas
{
    XAnimDeltaHead *trans;
    XAnimDeltaHead *rot;
};
static_assert(sizeof(XAnimDeltas) == 8, "XAnimDeltas layout");

// Load_XAnim hands the same memory to XAnimIsWellFormed as an XAnimParts, so offsets and total
// size must stay as they are: the last pointer sits at 84 and ends the record at 88. The plain
// runs are bytes the walk does not need but must keep in place.
struct XAnimRecord
{
    const char *name;
    uint16_t dataByteCount;         // 4
    uint16_t dataShortCount;        // 6
    uint16_t dataIntCount;          // 8
    uint16_t randomDataByteCount;   // 10
    uint16_t randomDataIntCount;    // 12
    uint16_t frameCount;            // 14: below 256, frame indexes are bytes
    uint8_t plain16[11];
    uint8_t boneCount;              // 27
    uint8_t notetrackCount;         // 28
    uint8_t plain29[3];
    int32_t randomDataShortCount;   // 32
    int32_t indexCount;             // 36
    uint8_t plain40[8];
    uint16_t *boneNames;            // 48
    uint8_t *dataByte;              // 52
    int16_t *dataShort;             // 56
    int32_t *dataInt;               // 60
    int16_t *randomDataShort;       // 64
    uint8_t *randomDataByte;        // 68
    int32_t *randomDataInt;         // 72
    void *indices;                  // 76
    XAnimNotetrack *notetracks;     // 80
    XAnimDeltas *deltas;            // 84
};
static_assert(sizeof(XAnimRecord) == 88 && sizeof(XAnimRecord) == sizeof(XAnimParts), "XAnimRecord layout");

// Bytes of one frame index of the animation being walked.
uint32_t XAnimIndexSize(const XAnimRecord *anim)
{
    // The result serves as element size and as alignment. A frame count of 255 gives 1 byte, since
    // 255 is the largest value a byte holds; 256 gives 2.
    return anim->frameCount < 256 ? 1 : 2;
}

// The head is in place; the body and the indexes follow it directly.
void Load_XAnimDeltaTrans(XAnimDeltaHead *head, uint32_t indexSize)
{
    if (!head->frameCount)
    {
        // A count of zero means a track that does not move: 12 bytes follow the head, with no
        // indexes and no pointer to follow.
        Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(1, 12));
        return;
    }
    // The position is taken before the read, because the read moves it on; afterwards it names the
    // start of the frame indexes.
    XAnimDeltaTransFrames *frames = (XAnimDeltaTransFrames *)DB_GetStreamPos();
    Load_Stream(true, frames, DB_StreamBytes(1, sizeof(XAnimDeltaTransFrames)));
    // The head's count is one less than the number of entries: 10 stands for 11, which takes 11
    // bytes of indexes in a short animation and 22 in one of 256 frames or more.
    int64_t frameEntries = (int64_t)head->frameCount + 1;
    Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(frameEntries, indexSize));
    // The selector decides both element size and alignment. For 11 entries the stream holds 33
    // unaligned bytes or 66 bytes aligned to 4; reading the wrong form would shift all that
    // follows.
    if (head->selector)
        DB_LoadInline(&frames->values, frameEntries, 3, 1, nullptr);
    else
        DB_LoadInline(&frames->values, frameEntries, 6, 4, nullptr);
}

// Works like the translation walk, but with one frame format, so the head's selector plays no
// part. A track without frames has 4 bytes after its head in place of 12.
void Load_XAnimDeltaRot(XAnimDeltaHead *head, uint32_t indexSize)
{
    if (!head->frameCount)
    {
        Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(1, 4));
        return;
    }
    // The body is nothing but the pointer to the values. It is still read before the indexes, and
    // followed only after them.
    XAnimDeltaRotFrames *frames = (XAnimDeltaRotFrames *)DB_GetStreamPos();
    Load_Stream(true, frames, DB_StreamBytes(1, sizeof(XAnimDeltaRotFrames)));
    int64_t frameEntries = (int64_t)head->frameCount + 1;
    Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(frameEntries, indexSize));
    DB_LoadInline(&frames->values, frameEntries, 4, 4, nullptr);
}

// The calls follow the order of the data in the stream, not the order of the fields: notetracks
// and deltas, last in the record, come before the plain data arrays. Moving a call would make each
// later one read the wrong bytes. The counts are usable from the start because the record itself
// is already in place.
void Load_XAnim(void *record)
{
    XAnimRecord *anim = (XAnimRecord *)record;
    uint32_t indexSize = XAnimIndexSize(anim);
    DB_LoadXString(&anim->name);
    if (uint16_t *names = (uint16_t *)DB_LoadInline(&anim->boneNames, anim->boneCount, 2, 2, nullptr))
        DB_RemapScriptStringArray(names, anim->boneCount);
    if (XAnimNotetrack *notes = (XAnimNotetrack *)DB_LoadInline(&anim->notetracks, anim->notetrackCount,
                                                                sizeof(XAnimNotetrack), 4, nullptr))
        for (int i = 0; i < anim->notetrackCount; ++i)
            DB_RemapScriptString(&notes[i].name);
    // Three levels may each be absent: the pair, the translation track and the rotation track. A
    // null result skips the level below, and no bytes are taken for it.
    if (XAnimDeltas *deltas = (XAnimDeltas *)DB_LoadInline(&anim->deltas, 1, sizeof(XAnimDeltas), 4, nullptr))
    {
        if (XAnimDeltaHead *trans = (XAnimDeltaHead *)DB_LoadInline(&deltas->trans, 1, 4, 4, nullptr))
            Load_XAnimDeltaTrans(trans, indexSize);
        if (XAnimDeltaHead *rot = (XAnimDeltaHead *)DB_LoadInline(&deltas->rot, 1, 4, 4, nullptr))
            Load_XAnimDeltaRot(rot, indexSize);
    }
    // The arrays from here on hold plain numbers, so nothing in them has to be followed or
    // remapped.
    DB_LoadInline(&anim->dataByte, anim->dataByteCount, 1, 1, nullptr);
    DB_LoadInline(&anim->dataShort, anim->dataShortCount, 2, 2, nullptr);
    DB_LoadInline(&anim->dataInt, anim->dataIntCount, 4, 4, nullptr);
    DB_LoadInline(&anim->randomDataShort, anim->randomDataShortCount, 2, 2, nullptr);
    DB_LoadInline(&anim->randomDataByte, anim->randomDataByteCount, 1, 1, nullptr);
    DB_LoadInline(&anim->randomDataInt, anim->randomDataIntCount, 4, 4, nullptr);
    // Uses the same index width as the delta tracks above, so one frame count governs every frame
    // index of the animation.
    DB_LoadInline(&anim->indices, anim->indexCount, indexSize, indexSize, nullptr);
    // The blend pass walks the streams by the counts inside them, unchecked.
    if (!XAnimIsWellFormed((const XAnimParts *)record))
        DB_ZoneCorrupt();
}

// ---- Models ----
// The model record and its surfaces, collision surfaces and surface trees
// are the model code's own (zones load them in place); only the two
// physics shape sets below are described here.

// A model's two shape sets are physics collision maps: the zone holds the
// records of physics/phys/phys_collmap.h as they are in memory.
DB_DEFINE_RECORD_KIND(PhysCollmapBrush);
DB_DEFINE_RECORD_KIND(PhysCollmap);

// Records that stream references may name.
struct XModelBoneNameRecord
{
    // Nothing reads this field by name. The struct gives the bone name array a kind of its own,
    // while the element size in Load_XModel comes from XModelBoneName.
    uint16_t id;
};
// In this file a shared load names a kind when its records need more work after loading, such as
// remapping or following pointers. Shared loads of flat data pass null.
DB_DEFINE_RECORD_KIND(XModelBoneNameRecord);
DB_DEFINE_RECORD_KIND(XRigidVertList);
DB_DEFINE_RECORD_KIND(XSurfaceCollisionTree);

// Runs only for a tree that DB_LoadShared hands back. Nodes and leafs hold no pointers that are
// followed here, but nodes need 16-byte alignment and leafs only 2.
void Load_XSurfaceCollisionTree(XSurfaceCollisionTree *tree)
{
    // The stream's counts are signed.
    DB_LoadInline(&tree->nodes, (int32_t)tree->nodeCount, sizeof(XSurfaceCollisionNode), 16, nullptr);
    DB_LoadInline(&tree->leafs, (int32_t)tree->leafCount, 2, 2, nullptr);
}

// All arrays of a surface are shared loads, so a surface may name data that is already in the
// zone. The vertex lists are the only ones with records below them.
void Load_XSurface(XSurface *surf)
{
    // The four blend counts are signed; their weighted sum is the entry count.
    int64_t blend = 7 * (int64_t)surf->blendCounts[3] + 5 * (int64_t)surf->blendCounts[2] +
                    3 * (int64_t)surf->blendCounts[1] + (int64_t)surf->blendCounts[0];
    // Blend counts of 4, 3, 2 and 1 give 4 + 9 + 10 + 7 = 30 entries of 2 bytes, or 60 bytes.
    DB_LoadShared(&surf->blendVerts, blend, 2, 2, nullptr);
    DB_LoadShared(&surf->verts, surf->vertCount, XSURFACE_VERTEX_SIZE, 16, nullptr);
    int32_t listCount = (int32_t)surf->vertListCount;
    // The walk goes depth first: the nodes and leafs of one list's tree are read before the tree
    // of the next list. Reading all trees first would break the stream order.
    if (XRigidVertList *lists = (XRigidVertList *)DB_LoadShared(&surf->vertList, listCount, sizeof(XRigidVertList),
                                                                4, &db_kindXRigidVertList))
        for (int32_t i = 0; i < listCount; ++i)
            if (XSurfaceCollisionTree *tree = (XSurfaceCollisionTree *)DB_LoadShared(
                    &lists[i].collisionTree, 1, sizeof(XSurfaceCollisionTree), 4, &db_kindXSurfaceCollisionTree))
                Load_XSurfaceCollisionTree(tree);
    // Each triangle takes 6 bytes, so 12 triangles take 72.
    DB_LoadShared(&surf->triIndices, surf->triCount, 6, 16, nullptr);
}

void Load_PhysCollmapBrush(PhysCollmapBrush *brush)
{
    // A reference, not a copy: the loads below must write their pointers into the record itself.
    CollisionBrush &b = brush->brush;
    // The stream's counts are signed.
    if (CollisionBrushSide *sides =
            (CollisionBrushSide *)DB_LoadInline(&b.sides, (int32_t)b.numsides, sizeof(CollisionBrushSide), 4, nullptr))
        for (int32_t i = 0; i < (int32_t)b.numsides; ++i)
            Load_XModelShapeFace((XModelShapeFace *)&sides[i]);
    // The edge count lies in the outer record, while the pointer it sizes lies in the inner brush.
    DB_LoadInline(&b.baseAdjacentSide, (int32_t)brush->totalEdgeCount, 1, 1, nullptr);
    DB_LoadShared(&b.verts, b.numVerts, sizeof(Vec3), 4, nullptr);
    // The reverse of the edge array: the pointer is in the outer record and the inner brush's side
    // count sizes it.
    DB_LoadShared(&brush->planes, (int32_t)b.numsides, sizeof(Plane), 4, nullptr);
}

// A model's two collision maps.
void Load_PhysCollmapPtr(PhysCollmap **field)
{
    // Null means there is nothing to walk, either because the model has no such map or because the
    // field names one already loaded.
    PhysCollmap *map = (PhysCollmap *)DB_LoadShared(field, 1, sizeof(PhysCollmap), 4, &db_kindPhysCollmap);
    if (!map)
        return;
    if (PhysCollmapGeom *geoms =
            (PhysCollmapGeom *)DB_LoadInline(&map->geoms, (int32_t)map->count, sizeof(PhysCollmapGeom), 4, nullptr))
        for (int32_t i = 0; i < (int32_t)map->count; ++i)
            if (PhysCollmapBrush *brush = (PhysCollmapBrush *)DB_LoadShared(
                    &geoms[i].brush, 1, sizeof(PhysCollmapBrush), 4, &db_kindPhysCollmapBrush))
                Load_PhysCollmapBrush(brush);
}

// As with animations, the order of the calls is the order of the stream. Bone arrays come first,
// then surfaces and their materials, collision surfaces and the physics references.
void Load_XModel(void *record)
{
    XModel *model = (XModel *)record;
    int64_t bones = model->numBones;
    // Root bones have no parent, so the parent, rotation and translation arrays leave them out. A
    // model of 40 bones with 1 root has 39 entries in each of these, but 40 names, part classes,
    // base matrices and bone infos.
    int64_t animated = (int64_t)model->numBones - model->numRootBones;
    DB_LoadXString(&model->name);
    // The remap runs only on names this load brought in. Names shared with an earlier record were
    // remapped with it, and a second pass would take the translated value for a zone index.
    if (uint16_t *names = (uint16_t *)DB_LoadShared(&model->boneNames, bones, sizeof(XModelBoneName), 2,
                                                    &db_kindXModelBoneNameRecord))
        DB_RemapScriptStringArray(names, bones);
    DB_LoadShared(&model->parentList, animated, 1, 1, nullptr);
    DB_LoadShared(&model->quats, animated, 8, 2, nullptr);
    DB_LoadShared(&model->trans, animated, 4 * XMODEL_TRANS_STRIDE, 4, nullptr);
    DB_LoadShared(&model->partClassification, bones, 1, 1, nullptr);
    DB_LoadShared(&model->baseMat, bones, sizeof(BoneMatrix), 4, nullptr);
    if (XSurface *surfs = (XSurface *)DB_LoadInline(&model->surfs, model->numsurfs, sizeof(XSurface), 4, nullptr))
        for (int i = 0; i < model->numsurfs; ++i)
            Load_XSurface(&surfs[i]);
    // There is one material per surface, so the surface count sizes this array too.
    if (void **materials = (void **)DB_LoadInline(&model->materialHandles, model->numsurfs, 4, 4, nullptr))
        Load_MaterialPtrArray(materials, model->numsurfs);
    // The whole array of collision surfaces is read first, then the triangles of each in turn.
    if (XModelCollSurf *colls = (XModelCollSurf *)DB_LoadInline(&model->collSurfs, model->numCollSurfs,
                                                                sizeof(XModelCollSurf), 4, nullptr))
        for (int32_t i = 0; i < model->numCollSurfs; ++i)
            DB_LoadInline(&colls[i].tris, colls[i].numTris, sizeof(XModelCollTri), 4, nullptr);
    DB_LoadInline(&model->boneInfo, bones, sizeof(XBoneInfo), 4, nullptr);
    DB_LoadAssetPtrOfType(&model->physPreset, ASSET_TYPE_PHYSPRESET);
    Load_PhysCollmapPtr(&model->physCollmap);
    Load_PhysCollmapPtr(&model->collmap);
    // The last data the model takes from the stream. The checks below look through the loaded
    // arrays and both shape sets, so they must stay after every load.
    DB_LoadAssetPtrOfType(&model->physConstraints, ASSET_TYPE_PHYSCONSTRAINTS);
    // The model code indexes these arrays by the record's own numbers.
    if (!XModelIsWellFormed(model) || !PhysCollmap_IsWellFormed(model->physCollmap) ||
        !PhysCollmap_IsWellFormed(model->collmap))
        DB_ZoneCorrupt();
}

// The first null is the place for an add function of the type's own, such as technique sets have;
// animations and models name none.
const DbAssetLayout db_layoutXAnim = {ASSET_TYPE_XANIM, sizeof(XAnimRecord), Load_XAnim, nullptr, false, nullptr};
const DbAssetLayout db_layoutXModel = {ASSET_TYPE_XMODEL, sizeof(XModel), Load_XModel, nullptr, false, nullptr};
} // namespace

DB_DEFINE_RECORD_KIND(XModelShapeFace);

// Load_PhysCollmapBrush passes its brush sides through here by a cast, so the plane pointer must
// lie at the same offset in both records.
void Load_XModelShapeFace(XModelShapeFace *face)
{
    DB_LoadShared(&face->plane, 1, 20, 4, nullptr);
}

void Load_XAnimPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutXAnim);
}

void Load_XModelPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutXModel);
}

// Must cover the strings Load_XAnim remaps: bone names and notetrack names. A script string added
// to the loader needs its mark here as well.
void Mark_XAnim(void *header)
{
    const XAnimRecord *anim = (const XAnimRecord *)header;
    if (anim->boneNames)
        DB_MarkScriptStrings(anim->boneNames, anim->boneCount);
    // Marked one at a time, because each name is followed by 6 other bytes and the names do not
    // form an array.
    if (anim->notetracks)
        for (int i = 0; i < anim->notetrackCount; ++i)
            DB_MarkScriptStrings(&anim->notetracks[i].name, 1);
}

// The shape sets are left out because their walkers load neither script strings nor asset
// references. A reference added to them would need a mark here.
void Mark_XModel(void *header)
{
    const XModel *model = (const XModel *)header;
    if (model->boneNames)
        DB_MarkScriptStrings(model->boneNames, model->numBones);
    if (model->materialHandles)
        Mark_MaterialPtrArray((void *const *)model->materialHandles, model->numsurfs);
    DB_MarkAssetRef(ASSET_TYPE_PHYSPRESET, model->physPreset);
    DB_MarkAssetRef(ASSET_TYPE_PHYSCONSTRAINTS, model->physConstraints);
}
