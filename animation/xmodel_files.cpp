// Loose model files: the model, its skeleton, one LOD's surfaces and a
// breakable object's pieces. Every count, index and string is checked against
// the file's length before use; a bad file is refused with its loader's error.
#include "animation/xmodel_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"
#include "physics/physics.h"
#include "renderer/renderer.h"
#include "script/script.h"

namespace
{
// Longer than any name that fits a physics file's 64-byte path.
constexpr int XMODEL_PHYS_NAME_SIZE = 256;

// A null hook means the engine's own function is used. Reading and freeing have separate hooks but
// belong together, since a buffer from one reader has to go back to the matching release.
XModelReadFileFn xmodel_readFile = nullptr;
XModelFreeFileFn xmodel_freeFile = nullptr;
XModelMaterialFn xmodel_materialHook = nullptr;

int XModel_ReadFile(const char *path, void **buffer)
{
    return xmodel_readFile ? xmodel_readFile(path, buffer) : FS_ReadFile(path, buffer);
}

// Accepts null, so an error path can call it without knowing whether the read ever filled in a
// buffer.
void XModel_FreeFile(void *buffer)
{
    if (!buffer)
        return;
    if (xmodel_freeFile)
        xmodel_freeFile(buffer);
    else
        FS_FreeFile(buffer);
}

// What each loader calls its file in its messages: the surfaces' loader
// says "xmodelsurf" when the file is missing or empty.
struct XModelFileKind
{
    const char *folder;
    const char *word;           // not found, 0 length
    const char *versionWord;    // out of date, corrupt
    // Compared for equality in XModel_OpenFile, so a newer file is refused just as an older one
    // is.
    int version;
};

const XModelFileKind xmodel_kindModel = {"xmodel", "xmodel", "xmodel", 25};
const XModelFileKind xmodel_kindParts = {"xmodelparts", "xmodelparts", "xmodelparts", 25};
const XModelFileKind xmodel_kindSurfs = {"xmodelsurfs", "xmodelsurf", "xmodelsurfs", 25};
const XModelFileKind xmodel_kindPieces = {"xmodelpieces", "xmodelpieces", "xmodelpieces", 1};

void XModel_PrintCorrupt(const XModelFileKind &kind, const char *name)
{
    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' is corrupt\n", kind.versionWord, name);
}

// An open file image: the buffer to release and a reader past the version.
struct XModelFile
{
    // Owned by whichever loader opened the file. The reader only points into it, as do the strings
    // and byte ranges taken from the reader, so whatever must outlive the file is copied or
    // interned before the release.
    void *buffer;
    XModelReader reader;
};

// On true the caller owns file->buffer and must release it on every way out; on false there is
// nothing left to release and the reason has been printed. The reader is left just past the
// two-byte version, at the first field of the loader's own format.
bool XModel_OpenFile(const XModelFileKind &kind, const char *name, XModelFile *file)
{
    file->buffer = nullptr;
    char path[XMODEL_PATH_SIZE];
    // A negative result is taken as a path that did not fit its 64 bytes. The folder and slash
    // count too: for "xmodelparts/" they use 12 of them.
    if (Com_sprintf(path, sizeof(path), "%s/%s", kind.folder, name) < 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: filename '%s' too long\n", path);
        return false;
    }
    void *buffer = nullptr;
    int length = XModel_ReadFile(path, &buffer);
    if (length < 0)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' not found\n", kind.word, name);
        return false;
    }
    if (length == 0)
    {
        // An empty file may still have come with a buffer, so it is released here, unlike in the
        // not-found case above.
        XModel_FreeFile(buffer);
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' has 0 length\n", kind.word, name);
        return false;
    }
    file->buffer = buffer;
    XModelReader_Init(&file->reader, buffer, length);
    int version = XModelReader_U16(&file->reader);
    // Has to come before the version test: a one-byte file makes the read yield 0, which would
    // otherwise be reported as version 0 and out of date instead of corrupt.
    if (file->reader.bad)
    {
        XModel_PrintCorrupt(kind, name);
        XModel_FreeFile(buffer);
        file->buffer = nullptr;
        return false;
    }
    if (version != kind.version)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' out of date (version %d, expecting %d).\n", kind.versionWord,
                       name, version, kind.version);
        XModel_FreeFile(buffer);
        file->buffer = nullptr;
        return false;
    }
    return true;
}

// Returns zeroed memory, which the loaders depend on: part bits and contents are built up with |=,
// numLods is counted up from zero, and pointers not filled in later stay null. Sizes are added to
// memUsage when it is given; collision data passes null and so is not counted.
void *XModel_Alloc(XModelAllocFn alloc, int size, int *memUsage)
{
    void *block = alloc(size);
    memset(block, 0, (size_t)size);
    if (memUsage)
        *memUsage += size;
    return block;
}

// True means refused, with the message already printed; the sense is the reverse of
// XModel_IsSafeContentName.
bool XModel_RefuseName(const char *what, const char *owner, const char *name)
{
    if (XModel_IsSafeContentName(name))
        return false;
    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' names a bad path '%s'\n", what, owner, name);
    return true;
}

// Works in two passes. The first walks the whole image and checks it, keeping only pointers into
// the buffer; the second allocates and converts. A file refused in the first pass therefore costs
// no model memory and leaves no interned names behind.
XModelParts *XModelPartsLoadFile(const char *name, XModel *model, XModelAllocFn alloc)
{
    XModelFile file;
    if (!XModel_OpenFile(xmodel_kindParts, name, &file))
        return nullptr;
    XModelReader *reader = &file.reader;
    // Child bones are counted first, then root bones. Both are read as signed, so a stored 0xffff
    // becomes -1 and is refused as corrupt.
    int m = (int16_t)XModelReader_U16(reader);
    int r = (int16_t)XModelReader_U16(reader);
    if (reader->bad || m < 0 || r < 0)
    {
        XModel_PrintCorrupt(xmodel_kindParts, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    int total = r + m;
    // This must precede the name loop, which fills a fixed array of XMODEL_MAX_BONES pointers. It
    // also bounds the sizes computed from the counts below.
    if (total > XMODEL_MAX_BONES)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xmodel '%s' has more than %d bones\n", name, XMODEL_MAX_BONES);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    // Check the whole image before anything is allocated or interned.
    const uint8_t *boneRecords = (const uint8_t *)XModelReader_Bytes(reader, 25 * m);
    const char *names[XMODEL_MAX_BONES];
    for (int i = 0; i < total; ++i)
        names[i] = XModelReader_String(reader);
    const uint8_t *classes = (const uint8_t *)XModelReader_Bytes(reader, total);
    uint8_t keepTranslations = XModelReader_U8(reader);
    // One check covers every read since the counts. After a failed read the names come back as ""
    // and the byte ranges point at a small block of zeros, so neither may be used before this
    // test.
    if (reader->bad)
    {
        XModel_PrintCorrupt(xmodel_kindParts, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    for (int i = 0; i < m; ++i)
    {
        // Bones are numbered roots first, so child i is bone r + i and its parent must have a
        // lower number. With one root, child 0 is bone 1 and can only name parent 0. A file with
        // children but no root always fails here.
        int parent = boneRecords[25 * i];
        if (parent >= r + i)
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xmodelparts '%s' bone %d has parent %d, not an earlier bone\n",
                           name, r + i, parent);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
    }

    int *usage = model ? &model->memUsage : nullptr;
    XModelParts *parts = (XModelParts *)XModel_Alloc(alloc, sizeof(XModelParts), usage);
    // The narrowing is meant to follow the bone limit tested above; both counts are kept as single
    // bytes.
    parts->numBones = (uint8_t)total;
    parts->numRootBones = (uint8_t)r;
    // A count of zero still asks for one element, so the allocator is never given a size of zero.
    parts->boneNames = (XModelBoneName *)XModel_Alloc(alloc, (int)sizeof(XModelBoneName) * (total ? total : 1), usage);
    parts->parentList = (uint8_t *)XModel_Alloc(alloc, m ? m : 1, usage);
    parts->baseMat = (BoneMatrix *)XModel_Alloc(alloc, (int)sizeof(BoneMatrix) * (total ? total : 1), usage);
    // Without child bones, quats and trans stay null from the zeroed block. Later code that
    // touches them must test the child count first, as the memset at the end does.
    if (m)
    {
        parts->quats = (int16_t *)XModel_Alloc(alloc, 8 * m, usage);
        parts->trans = (float *)XModel_Alloc(alloc, 4 * XMODEL_TRANS_STRIDE * m, usage);
    }
    parts->partClassification = (uint8_t *)XModel_Alloc(alloc, total ? total : 1, usage);

    for (int i = 0; i < m; ++i)
    {
        XModelReader bone;
        XModelReader_Init(&bone, boneRecords + 25 * i, 25);
        int parent = XModelReader_U8(&bone);
        // Stored as a distance back, not as an index: bone 5 with parent 2 is kept as 3. The
        // parent check above makes the distance at least 1, so it cannot wrap.
        parts->parentList[i] = (uint8_t)(r + i - parent);
        float *t = &parts->trans[XMODEL_TRANS_STRIDE * i];
        for (int k = 0; k < 3; ++k)
            t[k] = XModelReader_F32(&bone);
        // Each translation takes XMODEL_TRANS_STRIDE floats; the fourth is filler and is kept at
        // zero.
        t[3] = 0.0f;
        int16_t stored[3];
        for (int k = 0; k < 3; ++k)
            stored[k] = (int16_t)XModelReader_U16(&bone);
        // Three stored components go in and four come out, which is why quats holds four 16-bit
        // values, 8 bytes, per child bone.
        XModelReadQuat(stored, &parts->quats[4 * i]);
    }
    // Names and classes still lie in the file's buffer, so they are interned and copied before it
    // is released.
    for (int i = 0; i < total; ++i)
        parts->boneNames[i] = Scr_InternString(names[i], 0, 0);
    memcpy(parts->partClassification, classes, (size_t)total);
    XModel_FreeFile(file.buffer);

    // The order matters: the base pose is computed while trans still holds the file's
    // translations. Only then are they cleared for a file whose flag byte is zero, so clearing
    // first would feed zeros into the pose.
    XModelCalcBasePose(parts);
    if (!keepTranslations && m)
        memset(parts->trans, 0, (size_t)(4 * XMODEL_TRANS_STRIDE * m));
    return parts;
}

void XModel_PrintSurfsConflict(const char *name, const char *modelName)
{
    Com_PrintError(CON_CHANNEL_ANIM,
                   "ERROR: File conflict (between non-zqd and zqd file) on xmodelsurfs '%s' for xmodel '%s'.\n"
                   "Rename the export file to fix.\n",
                   name, modelName);
}

// Reads one LOD's surfaces. expectedCount is the number of materials the model lists for that LOD,
// and the two must agree because XModelLoadFile pairs surface k with material k.
XModelSurfs *XModelSurfsLoadFile(const char *name, XModel *model, XModelAllocFn alloc, int expectedCount,
                                 const char *modelName)
{
    XModelFile file;
    if (!XModel_OpenFile(xmodel_kindSurfs, name, &file))
        return nullptr;
    XModelReader *reader = &file.reader;
    int count = (int16_t)XModelReader_U16(reader);
    if (reader->bad)
    {
        XModel_PrintCorrupt(xmodel_kindSurfs, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    // Also turns away negative counts: a stored 0xffff reads as -1, which cannot equal the
    // non-negative count the model file gave.
    if (count != expectedCount)
    {
        XModel_PrintSurfsConflict(name, modelName);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    int *usage = model ? &model->memUsage : nullptr;
    // Header and surface array share one block, with the array starting right behind the header,
    // so they live and die together.
    int size = (int)sizeof(XModelSurfs) + (int)sizeof(XSurface) * count;
    XModelSurfs *surfs = (XModelSurfs *)XModel_Alloc(alloc, size, usage);
    surfs->surfs = (XSurface *)(surfs + 1);
    surfs->numsurfs = count;
    int baseTri = 0;
    int baseVert = 0;
    for (int i = 0; i < count; ++i)
    {
        XSurface *surf = &surfs->surfs[i];
        // XSurface_Read runs first because the sums need the counts it fills in. Keeping both
        // running totals within 0xffff means the 16-bit bases below lose nothing.
        if (!XSurface_Read(reader, surf, alloc, usage) || baseTri + surf->triCount > 0xffff ||
            baseVert + surf->vertCount > 0xffff)
        {
            XModel_PrintCorrupt(xmodel_kindSurfs, name);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        // Each base is the sum over the surfaces before it: with triangle counts 10, 4 and 7 the
        // bases are 0, 10 and 14.
        surf->baseTriIndex = (uint16_t)baseTri;
        surf->baseVertIndex = (uint16_t)baseVert;
        baseTri += surf->triCount;
        baseVert += surf->vertCount;
        // The set's part bits are the union of its surfaces' bits; XModelLoadFile copies them to
        // the LOD.
        for (int k = 0; k < 4; ++k)
            surfs->partBits[k] |= surf->partBits[k];
    }
    XModel_FreeFile(file.buffer);
    return surfs;
}

// Loads each piece as a full model, so one bad or absent piece fails the entire set. The file
// stays open throughout, since the piece names are read straight from its buffer.
XModelPieces *XModelPiecesLoadFile(const char *name)
{
    XModelFile file;
    if (!XModel_OpenFile(xmodel_kindPieces, name, &file))
        return nullptr;
    XModelReader *reader = &file.reader;
    int count = (int16_t)XModelReader_U16(reader);
    // The smallest piece is 13 bytes: an empty name's terminator and three floats. Testing the
    // count against what is left of the file keeps a corrupt count from driving a huge allocation.
    if (reader->bad || count < 0 || count > (reader->size - reader->pos) / 13)
    {
        XModel_PrintCorrupt(xmodel_kindPieces, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    XModelPieces *pieces = (XModelPieces *)Hunk_AllocAlign(32, sizeof(XModelPieces));
    pieces->numpieces = count;
    pieces->pieces = (XModelPiece *)Hunk_AllocAlign(32, (int)sizeof(XModelPiece) * (count ? count : 1));
    for (int i = 0; i < count; ++i)
    {
        const char *pieceName = XModelReader_String(reader);
        Vec3 offset;
        XModelReader_Vec3(reader, &offset);
        if (reader->bad)
        {
            XModel_PrintCorrupt(xmodel_kindPieces, name);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        // Length and path are both checked before XModelLoad, so a name from the file does not
        // reach it untested.
        if (strlen(pieceName) >= XMODEL_PATH_SIZE)
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: piecename '%s' too long\n", pieceName);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        if (XModel_RefuseName("xmodelpieces", name, pieceName))
        {
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        XModel *model = XModelLoad(pieceName, R_ModelAlloc, R_ModelAlloc);
        if (!model)
        {
            // The message quotes pieceName, which lies in the buffer, so the release has to follow
            // the print.
            Com_PrintError(CON_CHANNEL_ERROR, "ERROR: piece '%s' of 'xmodelpieces/%s' not found\n", pieceName, name);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        pieces->pieces[i].model = model;
        pieces->pieces[i].offset = offset;
    }
    XModel_FreeFile(file.buffer);
    return pieces;
}

// Puts a surface's material under "mc/": "metal" becomes "mc/metal". The one exception is
// "$default", which becomes "mc/$default3d".
void XModel_MaterialName(const char *fileName, char *out, int size)
{
    const char *material = strcmp(fileName, "$default") == 0 ? "$default3d" : fileName;
    Com_sprintf(out, size, "mc/%s", material);
}
} // namespace

void XModel_SetFileHooks(XModelReadFileFn read, XModelFreeFileFn release)
{
    xmodel_readFile = read;
    xmodel_freeFile = release;
}

void XModel_SetMaterialHook(XModelMaterialFn hook)
{
    xmodel_materialHook = hook;
}

Material *XModel_RegisterMaterial(const char *name, int usage)
{
    return xmodel_materialHook ? xmodel_materialHook(name, usage) : Material_Register(name, usage);
}

// A plain text test that does not touch the file system. ".." is refused anywhere, so even "a..b"
// fails, while subfolders such as "props/crate" pass. An empty name passes too, which lets a model
// leave its preset, constraints or a LOD unnamed.
bool XModel_IsSafeContentName(const char *name)
{
    if (name[0] == '/' || name[0] == '\\')
        return false;
    if (strchr(name, ':'))
        return false;       // a drive letter or any other device form
    return strstr(name, "..") == nullptr;
}

// Parts are shared by name. On a hit neither alloc nor model is used, so only the model that first
// loaded the skeleton has its memory counted for it.
XModelParts *XModelPartsLoad(const char *name, XModel *model, XModelAllocFn alloc)
{
    XModelParts *parts = (XModelParts *)Hunk_FindDataForFile(name, XMODEL_FILE_DATA_PARTS);
    if (parts)
        return parts;
    parts = XModelPartsLoadFile(name, model, alloc);
    if (!parts)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Cannot find xmodelparts '%s'.\n", name);
        return nullptr;
    }
    // Registered only after a complete load, so a refused file does not leave a half-built
    // skeleton to be found later.
    Hunk_SetDataForFile(name, XMODEL_FILE_DATA_PARTS, parts, alloc);
    return parts;
}

// Shares surfaces by name as XModelPartsLoad does parts, but must also check the count on a hit.
// out receives a copy of the header only; its surface array is still the shared one and must not
// be changed through it.
bool XModelSurfsLoad(const char *name, XModel *model, XModelAllocFn alloc, int expectedCount, const char *modelName,
                     XModelSurfs *out)
{
    XModelSurfs *surfs = (XModelSurfs *)Hunk_FindDataForFile(name, XMODEL_FILE_DATA_SURFS);
    if (!surfs)
    {
        surfs = XModelSurfsLoadFile(name, model, alloc, expectedCount, modelName);
        if (!surfs)
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Cannot find 'xmodelsurfs '%s'.\n", name);
            return false;
        }
        Hunk_SetDataForFile(name, XMODEL_FILE_DATA_SURFS, surfs, alloc);
    }
    else if (surfs->numsurfs != expectedCount)
    {
        // Another model loaded this file first: its surfaces must still be
        // as many as this model names materials for.
        XModel_PrintSurfsConflict(name, modelName);
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Cannot find 'xmodelsurfs '%s'.\n", name);
        return false;
    }
    *out = *surfs;
    return true;
}

XModelPieces *XModelPiecesLoad(const char *name)
{
    XModelPieces *pieces = (XModelPieces *)Hunk_FindDataForFile(name, XMODEL_FILE_DATA_PIECES);
    if (pieces)
        return pieces;
    pieces = XModelPiecesLoadFile(name);
    if (!pieces)
    {
        Com_PrintError(CON_CHANNEL_PHYSICS, "ERROR: Cannot find xmodel pieces '%s'.\n", name);
        return nullptr;
    }
    // Keeps the string handed back by the registration instead of the caller's pointer.
    pieces->name = Hunk_SetDataForFile(name, XMODEL_FILE_DATA_PIECES, pieces, R_ModelAlloc);
    return pieces;
}

// Reads the file in this order: header, LOD names, collision surfaces, material names, bone
// bounds. The skeleton has to be loaded midway, because the number of bounds is the bone count,
// which this file does not hold. Surfaces and materials come last, from a second walk over the
// material names.
XModel *XModelLoadFile(const char *name, XModelAllocFn alloc, XModelAllocFn allocColl)
{
    // XModel_OpenFile adds the folder itself, so "xmodel/crate" would look in
    // "xmodel/xmodel/crate". A name like "xmodelcrate" is fine, as the seventh character is not a
    // separator.
    if (I_strnicmp(name, "xmodel", 6) == 0 && (name[6] == '/' || name[6] == '\\'))
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Remove xmodel prefix from model name '%s'\n", name);
        return nullptr;
    }
    if (XModel_RefuseName("xmodel", name, name))
        return nullptr;
    XModelFile file;
    if (!XModel_OpenFile(xmodel_kindModel, name, &file))
        return nullptr;
    XModelReader *reader = &file.reader;
    uint8_t flags = XModelReader_U8(reader);
    float header[6];
    for (float &f : header)
        f = XModelReader_F32(reader);
    const char *presetName = XModelReader_String(reader);
    const char *constraintsName = XModelReader_String(reader);
    float dists[XMODEL_MAX_LODS];
    const char *lodNames[XMODEL_MAX_LODS];
    // Every LOD slot is present in the file; an unused one has an empty name, which later loops
    // test for.
    for (int i = 0; i < XMODEL_MAX_LODS; ++i)
    {
        dists[i] = XModelReader_F32(reader);
        lodNames[i] = XModelReader_String(reader);
    }
    int collLod = XModelReader_S32(reader);
    int numCollSurfs = XModelReader_S32(reader);
    // The smallest collision surface is 40 bytes.
    if (reader->bad || numCollSurfs < 0 || numCollSurfs > (reader->size - reader->pos) / 40)
    {
        XModel_PrintCorrupt(xmodel_kindModel, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    // All names are tested before the model is allocated, and the first bad one is kept so that
    // the message can quote it.
    const char *refused = nullptr;
    if (!XModel_IsSafeContentName(presetName))
        refused = presetName;
    else if (!XModel_IsSafeContentName(constraintsName))
        refused = constraintsName;
    for (int i = 0; i < XMODEL_MAX_LODS && !refused; ++i)
    {
        if (!XModel_IsSafeContentName(lodNames[i]))
            refused = lodNames[i];
    }
    if (refused)
    {
        // Called here for its message; the name is already known to fail.
        XModel_RefuseName("xmodel", name, refused);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }

    // The model's own size needs a local counter, since the field it belongs in does not exist
    // until the block does. Later allocations add to model->memUsage directly.
    int memUsage = 0;
    XModel *model = (XModel *)XModel_Alloc(alloc, sizeof(XModel), &memUsage);
    model->memUsage = memUsage;
    if (numCollSurfs)
        model->collSurfs = (XModelCollSurf *)XModel_Alloc(allocColl, (int)sizeof(XModelCollSurf) * numCollSurfs,
                                                          nullptr);
    model->numCollSurfs = numCollSurfs;
    for (int i = 0; i < numCollSurfs; ++i)
    {
        XModelCollSurf *surf = &model->collSurfs[i];
        int numTris = XModelReader_S32(reader);
        // Dividing what is left of the file avoids the overflow that multiplying an unchecked
        // count could cause.
        if (reader->bad || numTris < 0 || numTris > (reader->size - reader->pos) / (int)sizeof(XModelCollTri))
        {
            XModel_PrintCorrupt(xmodel_kindModel, name);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        surf->numTris = numTris;
        if (numTris)
        {
            surf->tris = (XModelCollTri *)XModel_Alloc(allocColl, (int)sizeof(XModelCollTri) * numTris, nullptr);
            for (int t = 0; t < numTris; ++t)
            {
                float *f = surf->tris[t].plane;
                for (int k = 0; k < 12; ++k)
                    f[k] = XModelReader_F32(reader);    // plane, svec, tvec lie in a row
            }
        }
        XModelReader_Vec3(reader, &surf->mins);
        XModelReader_Vec3(reader, &surf->maxs);
        // Widens the box slightly so that a flat surface still has some thickness and rounding
        // does not make the box test in XModelTraceLine reject a hit on its edge.
        for (int k = 0; k < 3; ++k)
        {
            surf->mins[k] -= 0.001f;
            surf->maxs[k] += 0.001f;
        }
        surf->boneIdx = XModelReader_S32(reader);
        // Two content bits are dropped before the value is stored, so they are missing from the
        // model's combined contents as well.
        surf->contents = XModelReader_S32(reader) & ~(0x20000000 | 0x4);
        surf->surfFlags = XModelReader_S32(reader);
        model->contents |= surf->contents;
    }

    int lodSurfCounts[XMODEL_MAX_LODS] = {};
    int totalSurfs = 0;
    // Remembers where the material lists begin. This pass only counts surfaces and steps over the
    // names, to reach the bone bounds behind them; the second pass rereads from here.
    int materialsPos = reader->pos;
    for (int i = 0; i < XMODEL_MAX_LODS; ++i)
    {
        // A stored distance of zero becomes 1000000, and this is done for unnamed LODs too.
        model->lodInfo[i].dist = dists[i] == 0.0f ? 1000000.0f : dists[i];
        if (!lodNames[i][0])
            continue;
        ++model->numLods;
        lodSurfCounts[i] = XModelReader_U16(reader);
        totalSurfs += lodSurfCounts[i];
        for (int k = 0; k < lodSurfCounts[i]; ++k)
            XModelReader_String(reader);
    }
    if (reader->bad)
    {
        XModel_PrintCorrupt(xmodel_kindModel, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    // The total is kept in the 8-bit numsurfs, so 256 would wrap to 0.
    if (totalSurfs > 255)
    {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xmodel '%s' has more than %d surfaces\n", name, 255);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }

    // The skeleton goes by the first LOD's name. XModelCopyParts must follow before
    // model->numBones is used below.
    XModelParts *parts = XModelPartsLoad(lodNames[0], model, alloc);
    if (!parts)
    {
        XModel_FreeFile(file.buffer);
        return nullptr;
    }
    XModelCopyParts(parts, model);
    // Could not be checked while reading, as the bone count was not yet known. XModelTraceLine
    // returns this index to its caller unchecked.
    for (int i = 0; i < numCollSurfs; ++i)
    {
        int bone = model->collSurfs[i].boneIdx;
        if (bone < 0 || bone >= model->numBones)
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: xmodel '%s' collision surface %d names bone %d of %d\n", name, i,
                           bone, model->numBones);
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
    }

    int numBones = model->numBones;
    model->boneInfo = (XBoneInfo *)XModel_Alloc(alloc, (int)sizeof(XBoneInfo) * (numBones ? numBones : 1),
                                                &model->memUsage);
    for (int b = 0; b < numBones; ++b)
    {
        XBoneInfo *info = &model->boneInfo[b];
        XModelReader_Vec3(reader, &info->bounds[0]);
        XModelReader_Vec3(reader, &info->bounds[1]);
        // The offset is the middle of the bounds and the radius reaches a corner. Bounds
        // (-1,-2,-3) to (3,2,5) give offset (1,0,1), half sizes 2, 2 and 4, and a squared radius
        // of 4 + 4 + 16 = 24.
        float r2 = 0;
        for (int k = 0; k < 3; ++k)
        {
            info->offset[k] = (info->bounds[0][k] + info->bounds[1][k]) * 0.5f;
            float d = info->bounds[1][k] - info->offset[k];
            r2 += d * d;
        }
        info->radiusSquared = r2;
    }
    if (reader->bad)
    {
        XModel_PrintCorrupt(xmodel_kindModel, name);
        XModel_FreeFile(file.buffer);
        return nullptr;
    }

    model->numsurfs = (uint8_t)totalSurfs;
    model->skinnedLodRamp = 0;
    model->surfs = (XSurface *)XModel_Alloc(alloc, (int)sizeof(XSurface) * (totalSurfs ? totalSurfs : 1),
                                            &model->memUsage);
    model->materialHandles = (Material **)XModel_Alloc(alloc, (int)sizeof(Material *) * (totalSurfs ? totalSurfs : 1),
                                                       &model->memUsage);
    // A copy of the reader is moved back, leaving the original alone. The names were all read once
    // without error, so this second walk needs no checks.
    XModelReader materials = *reader;
    materials.pos = materialsPos;
    int surfIndex = 0;
    for (int i = 0; i < XMODEL_MAX_LODS; ++i)
    {
        XModelLodInfo *lod = &model->lodInfo[i];
        if (!lodNames[i][0])
            continue;
        XModelSurfs surfs;
        if (!XModelSurfsLoad(lodNames[i], model, alloc, lodSurfCounts[i], name, &surfs))
        {
            XModel_FreeFile(file.buffer);
            return nullptr;
        }
        lod->numsurfs = (uint16_t)lodSurfCounts[i];
        // LODs lie one after another in the model's arrays: with 3 and 2 surfaces, they start at 0
        // and 3.
        lod->surfIndex = (uint16_t)surfIndex;
        memcpy(lod->partBits, surfs.partBits, sizeof(lod->partBits));
        lod->lod = (uint8_t)i;
        lod->smcIndex = 0;
        // Steps over the surface count, already held in lodSurfCounts.
        XModelReader_U16(&materials);
        for (int k = 0; k < lodSurfCounts[i]; ++k)
        {
            char materialName[256];
            XModel_MaterialName(XModelReader_String(&materials), materialName, sizeof(materialName));
            model->materialHandles[surfIndex] = XModel_RegisterMaterial(materialName, 8);
            // One deformed surface in any LOD is enough to set this for the whole model.
            if (surfs.surfs[k].deformed)
                model->skinnedLodRamp = 1;
            // Copies the surface record, not its data: vertices, indices and vertex lists remain
            // those of the shared surfaces.
            model->surfs[surfIndex] = surfs.surfs[k];
            ++surfIndex;
        }
    }

    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    XModelCalcBounds(model, &model->mins, identity, &model->maxs);
    // The names lie in the file's buffer, which goes before they are looked
    // up: a bad constraint file is a drop error and must not strand it.
    char physNames[2][XMODEL_PHYS_NAME_SIZE];
    I_strncpyz(physNames[0], presetName, sizeof(physNames[0]));
    I_strncpyz(physNames[1], constraintsName, sizeof(physNames[1]));
    XModel_FreeFile(file.buffer);
    // Of the six header floats only this one is kept; the others are read to move past them.
    model->radius = header[3];
    // A negative value turns off XModelTraceLine for this model.
    model->collLod = (int16_t)collLod;
    model->flags = flags;
    // A preset or constraint file that cannot be read leaves its field null,
    // as does a missing collision map.
    model->physPreset = physNames[0][0] ? Phys_LoadPreset(physNames[0], Hunk_Alloc) : nullptr;
    model->physConstraints = physNames[1][0] ? Phys_LoadConstraints(physNames[1], Hunk_Alloc) : nullptr;
    model->physCollmap = PhysCollmap_Load(name, true, alloc);
    model->collmap = PhysCollmap_Load(name, false, alloc);
    return model;
}
