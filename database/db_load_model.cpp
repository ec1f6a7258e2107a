// Layouts of animations ("xanim") and models ("xmodel"): the records below
// them, their counts and alignments, and the mark walkers. The meaning of the
// plain fields belongs to the animation and model code; these records only
// name what the stream needs.
#include "database/db_layout.h"

namespace
{
// ---- Animations ----

struct XAnimNotetrack
{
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

struct XAnim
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
static_assert(sizeof(XAnim) == 88, "XAnim layout");

// Bytes of one frame index of the animation being walked.
uint32_t XAnimIndexSize(const XAnim *anim)
{
    return anim->frameCount < 256 ? 1 : 2;
}

// The head is in place; the body and the indexes follow it directly.
void Load_XAnimDeltaTrans(XAnimDeltaHead *head, uint32_t indexSize)
{
    if (!head->frameCount)
    {
        Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(1, 12));
        return;
    }
    XAnimDeltaTransFrames *frames = (XAnimDeltaTransFrames *)DB_GetStreamPos();
    Load_Stream(true, frames, DB_StreamBytes(1, sizeof(XAnimDeltaTransFrames)));
    int64_t frameEntries = (int64_t)head->frameCount + 1;
    Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(frameEntries, indexSize));
    if (head->selector)
        DB_LoadInline(&frames->values, frameEntries, 3, 1, nullptr);
    else
        DB_LoadInline(&frames->values, frameEntries, 6, 4, nullptr);
}

void Load_XAnimDeltaRot(XAnimDeltaHead *head, uint32_t indexSize)
{
    if (!head->frameCount)
    {
        Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(1, 4));
        return;
    }
    XAnimDeltaRotFrames *frames = (XAnimDeltaRotFrames *)DB_GetStreamPos();
    Load_Stream(true, frames, DB_StreamBytes(1, sizeof(XAnimDeltaRotFrames)));
    int64_t frameEntries = (int64_t)head->frameCount + 1;
    Load_Stream(true, DB_GetStreamPos(), DB_StreamBytes(frameEntries, indexSize));
    DB_LoadInline(&frames->values, frameEntries, 4, 4, nullptr);
}

void Load_XAnim(void *record)
{
    XAnim *anim = (XAnim *)record;
    uint32_t indexSize = XAnimIndexSize(anim);
    DB_LoadXString(&anim->name);
    if (uint16_t *names = (uint16_t *)DB_LoadInline(&anim->boneNames, anim->boneCount, 2, 2, nullptr))
        DB_RemapScriptStringArray(names, anim->boneCount);
    if (XAnimNotetrack *notes = (XAnimNotetrack *)DB_LoadInline(&anim->notetracks, anim->notetrackCount,
                                                                sizeof(XAnimNotetrack), 4, nullptr))
        for (int i = 0; i < anim->notetrackCount; ++i)
            DB_RemapScriptString(&notes[i].name);
    if (XAnimDeltas *deltas = (XAnimDeltas *)DB_LoadInline(&anim->deltas, 1, sizeof(XAnimDeltas), 4, nullptr))
    {
        if (XAnimDeltaHead *trans = (XAnimDeltaHead *)DB_LoadInline(&deltas->trans, 1, 4, 4, nullptr))
            Load_XAnimDeltaTrans(trans, indexSize);
        if (XAnimDeltaHead *rot = (XAnimDeltaHead *)DB_LoadInline(&deltas->rot, 1, 4, 4, nullptr))
            Load_XAnimDeltaRot(rot, indexSize);
    }
    DB_LoadInline(&anim->dataByte, anim->dataByteCount, 1, 1, nullptr);
    DB_LoadInline(&anim->dataShort, anim->dataShortCount, 2, 2, nullptr);
    DB_LoadInline(&anim->dataInt, anim->dataIntCount, 4, 4, nullptr);
    DB_LoadInline(&anim->randomDataShort, anim->randomDataShortCount, 2, 2, nullptr);
    DB_LoadInline(&anim->randomDataByte, anim->randomDataByteCount, 1, 1, nullptr);
    DB_LoadInline(&anim->randomDataInt, anim->randomDataIntCount, 4, 4, nullptr);
    DB_LoadInline(&anim->indices, anim->indexCount, indexSize, indexSize, nullptr);
}

// ---- Models ----

struct XModelSurfBlockData
{
    uint8_t plain[24];
    int32_t vertCount;              // 24
    void *verts;                    // 28: 16-byte elements
    int32_t triCount;               // 32
    uint16_t *tris;                 // 36
};
static_assert(sizeof(XModelSurfBlockData) == 40, "XModelSurfBlockData layout");

struct XModelSurfBlock
{
    uint8_t plain[8];
    XModelSurfBlockData *data;      // 8
};
static_assert(sizeof(XModelSurfBlock) == 12, "XModelSurfBlock layout");

struct XModelSurf
{
    uint8_t plain0[2];
    uint16_t vertCount;             // 2
    uint16_t vertListCount;         // 4: 6-byte elements at 12
    uint8_t plain6[6];
    void *vertList;                 // 12
    int16_t weightCounts[4];        // 16, 18, 20, 22
    int16_t *weights;               // 24
    void *verts;                    // 28: 32-byte elements
    uint8_t plain32[4];
    int32_t blockCount;             // 36
    XModelSurfBlock *blocks;        // 40
    uint8_t plain44[20];
};
static_assert(sizeof(XModelSurf) == 64, "XModelSurf layout");

struct XModelCollVolume
{
    void *planes;                   // 48-byte elements
    int32_t planeCount;             // 4
    uint8_t plain[36];
};
static_assert(sizeof(XModelCollVolume) == 44, "XModelCollVolume layout");

struct XModelShapeData
{
    uint8_t plain0[28];
    int32_t faceCount;              // 28: the faces at 32 and the 20-byte elements at 84
    XModelShapeFace *faces;         // 32
    uint8_t plain36[12];
    uint8_t *bytes;                 // 48
    uint8_t plain52[20];
    int32_t pointCount;             // 72
    void *points;                   // 76: 12-byte elements
    int32_t byteCount;              // 80: the bytes at 48
    void *faceInfo;                 // 84: 20-byte elements
    uint8_t plain88[8];
};
static_assert(sizeof(XModelShapeData) == 96, "XModelShapeData layout");

struct XModelShape
{
    XModelShapeData *data;
    uint8_t plain[64];
};
static_assert(sizeof(XModelShape) == 68, "XModelShape layout");

struct XModelShapeSet
{
    int32_t shapeCount;
    XModelShape *shapes;            // 4
    uint8_t plain[12];
};
static_assert(sizeof(XModelShapeSet) == 20, "XModelShapeSet layout");

struct XModel
{
    const char *name;
    uint8_t boneCount;              // 4: B
    uint8_t rootBoneCount;          // 5: R
    uint8_t surfCount;              // 6: S
    uint8_t plain7;
    uint16_t *boneNames;            // 8
    uint8_t *parents;               // 12: B - R
    void *quats;                    // 16: B - R, 8 bytes each
    void *trans;                    // 20: B - R, 16 bytes each
    uint8_t *partClassification;    // 24: B
    void *baseMats;                 // 28: B, 32 bytes each
    XModelSurf *surfs;              // 32
    void **materials;               // 36
    uint8_t plain40[112];
    XModelCollVolume *collVolumes;  // 152
    int32_t collVolumeCount;        // 156
    uint8_t plain160[4];
    void *boneInfo;                 // 164: B, 40 bytes each
    uint8_t plain168[44];
    void *physPreset;               // 212
    XModelShapeSet *shapeSets[2];   // 216, 220
    void *physConstraints;          // 224
};
static_assert(sizeof(XModel) == 228, "XModel layout");

// Records that stream references may name.
struct XModelBoneName
{
    uint16_t id;
};
DB_DEFINE_RECORD_KIND(XModelBoneName);
DB_DEFINE_RECORD_KIND(XModelSurfBlock);
DB_DEFINE_RECORD_KIND(XModelSurfBlockData);
DB_DEFINE_RECORD_KIND(XModelShapeData);
DB_DEFINE_RECORD_KIND(XModelShapeSet);

void Load_XModelSurfBlockData(XModelSurfBlockData *data)
{
    DB_LoadInline(&data->verts, data->vertCount, 16, 16, nullptr);
    DB_LoadInline(&data->tris, data->triCount, 2, 2, nullptr);
}

void Load_XModelSurf(XModelSurf *surf)
{
    // The four weight counts are signed; their weighted sum is the element count.
    int64_t weights = 7 * (int64_t)surf->weightCounts[3] + 5 * (int64_t)surf->weightCounts[2] +
                      3 * (int64_t)surf->weightCounts[1] + (int64_t)surf->weightCounts[0];
    DB_LoadShared(&surf->weights, weights, 2, 2, nullptr);
    DB_LoadShared(&surf->verts, surf->vertCount, 32, 16, nullptr);
    if (XModelSurfBlock *blocks = (XModelSurfBlock *)DB_LoadShared(&surf->blocks, surf->blockCount,
                                                                   sizeof(XModelSurfBlock), 4,
                                                                   &db_kindXModelSurfBlock))
        for (int32_t i = 0; i < surf->blockCount; ++i)
            if (XModelSurfBlockData *data = (XModelSurfBlockData *)DB_LoadShared(
                    &blocks[i].data, 1, sizeof(XModelSurfBlockData), 4, &db_kindXModelSurfBlockData))
                Load_XModelSurfBlockData(data);
    DB_LoadShared(&surf->vertList, surf->vertListCount, 6, 16, nullptr);
}

void Load_XModelShapeData(XModelShapeData *data)
{
    if (XModelShapeFace *faces = (XModelShapeFace *)DB_LoadInline(&data->faces, data->faceCount,
                                                                   sizeof(XModelShapeFace), 4, nullptr))
        for (int32_t i = 0; i < data->faceCount; ++i)
            Load_XModelShapeFace(&faces[i]);
    DB_LoadInline(&data->bytes, data->byteCount, 1, 1, nullptr);
    DB_LoadShared(&data->points, data->pointCount, 12, 4, nullptr);
    DB_LoadShared(&data->faceInfo, data->faceCount, 20, 4, nullptr);
}

void Load_XModelShapeSetPtr(XModelShapeSet **field)
{
    XModelShapeSet *set = (XModelShapeSet *)DB_LoadShared(field, 1, sizeof(XModelShapeSet), 4,
                                                          &db_kindXModelShapeSet);
    if (!set)
        return;
    if (XModelShape *shapes = (XModelShape *)DB_LoadInline(&set->shapes, set->shapeCount, sizeof(XModelShape),
                                                           4, nullptr))
        for (int32_t i = 0; i < set->shapeCount; ++i)
            if (XModelShapeData *data = (XModelShapeData *)DB_LoadShared(
                    &shapes[i].data, 1, sizeof(XModelShapeData), 4, &db_kindXModelShapeData))
                Load_XModelShapeData(data);
}

void Load_XModel(void *record)
{
    XModel *model = (XModel *)record;
    int64_t bones = model->boneCount;
    int64_t animated = (int64_t)model->boneCount - model->rootBoneCount;
    DB_LoadXString(&model->name);
    if (uint16_t *names = (uint16_t *)DB_LoadShared(&model->boneNames, bones, 2, 2, &db_kindXModelBoneName))
        DB_RemapScriptStringArray(names, bones);
    DB_LoadShared(&model->parents, animated, 1, 1, nullptr);
    DB_LoadShared(&model->quats, animated, 8, 2, nullptr);
    DB_LoadShared(&model->trans, animated, 16, 4, nullptr);
    DB_LoadShared(&model->partClassification, bones, 1, 1, nullptr);
    DB_LoadShared(&model->baseMats, bones, 32, 4, nullptr);
    if (XModelSurf *surfs = (XModelSurf *)DB_LoadInline(&model->surfs, model->surfCount, sizeof(XModelSurf), 4,
                                                        nullptr))
        for (int i = 0; i < model->surfCount; ++i)
            Load_XModelSurf(&surfs[i]);
    if (void **materials = (void **)DB_LoadInline(&model->materials, model->surfCount, 4, 4, nullptr))
        Load_MaterialPtrArray(materials, model->surfCount);
    if (XModelCollVolume *volumes = (XModelCollVolume *)DB_LoadInline(
            &model->collVolumes, model->collVolumeCount, sizeof(XModelCollVolume), 4, nullptr))
        for (int32_t i = 0; i < model->collVolumeCount; ++i)
            DB_LoadInline(&volumes[i].planes, volumes[i].planeCount, 48, 4, nullptr);
    DB_LoadInline(&model->boneInfo, bones, 40, 4, nullptr);
    DB_LoadAssetPtrOfType(&model->physPreset, ASSET_TYPE_PHYSPRESET);
    Load_XModelShapeSetPtr(&model->shapeSets[0]);
    Load_XModelShapeSetPtr(&model->shapeSets[1]);
    DB_LoadAssetPtrOfType(&model->physConstraints, ASSET_TYPE_PHYSCONSTRAINTS);
}

const DbAssetLayout db_layoutXAnim = {ASSET_TYPE_XANIM, sizeof(XAnim), Load_XAnim, nullptr, false, nullptr};
const DbAssetLayout db_layoutXModel = {ASSET_TYPE_XMODEL, sizeof(XModel), Load_XModel, nullptr, false, nullptr};
} // namespace

DB_DEFINE_RECORD_KIND(XModelShapeFace);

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

void Mark_XAnim(void *header)
{
    const XAnim *anim = (const XAnim *)header;
    if (anim->boneNames)
        DB_MarkScriptStrings(anim->boneNames, anim->boneCount);
    if (anim->notetracks)
        for (int i = 0; i < anim->notetrackCount; ++i)
            DB_MarkScriptStrings(&anim->notetracks[i].name, 1);
}

void Mark_XModel(void *header)
{
    const XModel *model = (const XModel *)header;
    if (model->boneNames)
        DB_MarkScriptStrings(model->boneNames, model->boneCount);
    if (model->materials)
        Mark_MaterialPtrArray(model->materials, model->surfCount);
    DB_MarkAssetRef(ASSET_TYPE_PHYSPRESET, model->physPreset);
    DB_MarkAssetRef(ASSET_TYPE_PHYSCONSTRAINTS, model->physConstraints);
}
