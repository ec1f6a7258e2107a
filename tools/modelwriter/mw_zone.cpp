// A model description as the zone's "xmodel" record (228 bytes), field by
// field at the record's offsets:
//   0 name, 4 bones, 5 root bones, 6 surfaces, 7 skinned LOD ramp,
//   8 bone names, 12 parent offsets, 16 rotations (x y z w, s16),
//   20 translations (16 bytes each), 24 part classes, 28 base pose (32 each),
//   32 surfaces (64 each), 36 materials, 40 four LOD slots (28 each),
//   152 collision surfaces (44 each), 156 their count, 160 contents,
//   164 hit volumes (40 each), 168 radius, 172 mins, 184 maxs, 196 LODs,
//   198 collision LOD, 204 flags, 212 physics preset, 224 constraints.
// The values are those the model code derives from the loose files.
#include "tools/modelwriter/modelzone.h"

#include <math.h>
#include <string.h>

#include <map>

namespace mw
{
namespace
{
const int kMaxBones = 127;
const int kMaxSurfaces = 255;

struct Bytes
{
    std::vector<uint8_t> *out;
    Bytes &U8(uint8_t v)
    {
        out->push_back(v);
        return *this;
    }
    Bytes &U16(uint16_t v)
    {
        out->push_back((uint8_t)v);
        out->push_back((uint8_t)(v >> 8));
        return *this;
    }
    Bytes &U32(uint32_t v)
    {
        U16((uint16_t)v);
        return U16((uint16_t)(v >> 16));
    }
    Bytes &F32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        return U32(bits);
    }
    Bytes &Vec(const Vec3f &v) { return F32(v.x).F32(v.y).F32(v.z); }
};

void PutU16(uint8_t *at, uint16_t v)
{
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
}

void PutU32(uint8_t *at, uint32_t v)
{
    PutU16(at, (uint16_t)v);
    PutU16(at + 2, (uint16_t)(v >> 16));
}

void PutF32(uint8_t *at, float v)
{
    uint32_t bits;
    memcpy(&bits, &v, 4);
    PutU32(at, bits);
}

struct Quat
{
    float x, y, z, w;
};

// A bone of the base pose: its rotation (not necessarily unit length), the
// weight that stands for 2 / |rotation|², and its place in the model.
struct Pose
{
    Quat q{0, 0, 0, 1};
    float weight = 2;
    Vec3f trans;
};

// The stored w of a rotation kept as x, y, z in units of 1/32767.
int16_t StoredW(const int16_t q[3])
{
    double radicand = 32767.0 * 32767.0 - (double)q[0] * q[0] - (double)q[1] * q[1] - (double)q[2] * q[2];
    return radicand > 0 ? (int16_t)floor(sqrt(radicand) + 0.5) : 0;
}

Quat Multiply(const Quat &p, const Quat &l)
{
    return {p.w * l.x + p.x * l.w + p.y * l.z - p.z * l.y, p.w * l.y - p.x * l.z + p.y * l.w + p.z * l.x,
            p.w * l.z + p.x * l.y - p.y * l.x + p.z * l.w, p.w * l.w - p.x * l.x - p.y * l.y - p.z * l.z};
}

// v turned by the pose's rotation, with the pose's weight in place of 2.
Vec3f Rotate(const Pose &p, const Vec3f &v)
{
    const Quat &q = p.q;
    const float w = p.weight;
    return {(1 - w * (q.y * q.y + q.z * q.z)) * v.x + w * (q.x * q.y - q.w * q.z) * v.y +
                w * (q.x * q.z + q.w * q.y) * v.z,
            w * (q.x * q.y + q.w * q.z) * v.x + (1 - w * (q.x * q.x + q.z * q.z)) * v.y +
                w * (q.y * q.z - q.w * q.x) * v.z,
            w * (q.x * q.z - q.w * q.y) * v.x + w * (q.y * q.z + q.w * q.x) * v.y +
                (1 - w * (q.x * q.x + q.y * q.y)) * v.z};
}

// Root bones rest at the origin unturned; every other bone is its parent's
// pose followed by its own rotation and translation.
std::vector<Pose> BasePose(const PartsFile &parts, const std::vector<int16_t> &storedW)
{
    const size_t roots = (size_t)parts.rootCount;
    std::vector<Pose> pose(parts.bones.size());
    for (size_t b = roots; b < parts.bones.size(); ++b)
    {
        const Bone &bone = parts.bones[b];
        const Pose &parent = pose[bone.parent];
        const Quat local = {bone.quat[0] / 32767.0f, bone.quat[1] / 32767.0f, bone.quat[2] / 32767.0f,
                            storedW[b - roots] / 32767.0f};
        Pose &p = pose[b];
        p.q = Multiply(parent.q, local);
        float length = p.q.x * p.q.x + p.q.y * p.q.y + p.q.z * p.q.z + p.q.w * p.q.w;
        if (length == 0)
            p.q = {0, 0, 0, 1};
        p.weight = length == 0 ? 2 : 2 / length;
        const Vec3f turned = Rotate(parent, bone.trans);
        p.trans = {parent.trans.x + turned.x, parent.trans.y + turned.y, parent.trans.z + turned.z};
    }
    return pose;
}

// XSurface (64): 1 deformed, 2 vertices, 4 triangles, 6 and 8 the first
// triangle and vertex in the level's surface set, 12 the triangles (6 bytes
// each), 28 the vertices (32 bytes each, position first), 36 and 40 the
// rigid vertex lists (12 bytes: bone offset, vertices, first triangle,
// triangles, tree), 48 part bits. A list's tree (40 bytes): 0 trans,
// 12 scale, 24 and 28 the nodes (16 bytes each), 32 and 36 the leaves.
ZwXModelSurf ZoneSurface(const mw::Surface &in, uint16_t baseTri, uint16_t baseVert)
{
    ZwXModelSurf surf;
    surf.plain[1] = in.deformed;
    PutU16(surf.plain + 6, baseTri);
    PutU16(surf.plain + 8, baseVert);
    for (int i = 0; i < 4; ++i)
        PutU32(surf.plain + 48 + 4 * i, in.partBits[i]);
    Bytes verts{&surf.verts};
    for (const Vec3f &v : in.verts)
    {
        verts.Vec(v);
        surf.verts.resize(surf.verts.size() + 20, 0);
    }
    Bytes tris{&surf.vertList};
    for (size_t i = 0; i < in.indices.size() / 3 * 3; ++i)
        tris.U16(in.indices[i]);
    for (const VertList &list : in.vertLists)
    {
        ZwXModelSurfBlock block;
        PutU16(block.plain + 0, list.boneOffset);
        PutU16(block.plain + 2, list.vertCount);
        PutU16(block.plain + 4, list.triOffset);
        PutU16(block.plain + 6, list.triCount);
        block.hasData = list.hasTree;
        if (list.hasTree)
        {
            std::vector<uint8_t> head;
            Bytes{&head}.Vec(list.treeTrans).Vec(list.treeScale);
            memcpy(block.dataPlain, head.data(), 24);
            Bytes nodes{&block.verts};
            for (const TreeNode &node : list.nodes)
            {
                for (uint16_t v : node.mins)
                    nodes.U16(v);
                for (uint16_t v : node.maxs)
                    nodes.U16(v);
                nodes.U16(node.childBegin).U16(node.childCount);
            }
            block.tris = list.leafs;
        }
        surf.blocks.push_back(block);
    }
    return surf;
}
} // namespace

bool ZoneModelFromSource(const ModelSource &source, const std::string &name, ZoneModel *out, std::string *error)
{
    *out = ZoneModel();
    if (source.isPieces)
    {
        *error = "a description of pieces is not a model";
        return false;
    }
    const ModelFile &model = source.model;
    const PartsFile &parts = source.parts;
    const size_t bones = parts.bones.size();
    const size_t roots = parts.rootCount < 0 ? 0 : (size_t)parts.rootCount;
    if (bones == 0 || bones > (size_t)kMaxBones || roots == 0 || roots > bones)
    {
        *error = "a model has 1 to " + std::to_string(kMaxBones) + " bones, the root bones among them first";
        return false;
    }
    for (size_t b = roots; b < bones; ++b)
        if (parts.bones[b].parent >= b)
        {
            *error = "bone '" + parts.bones[b].name + "' comes before its parent";
            return false;
        }
    out->name = name;
    ZwXModelDesc &desc = out->desc;
    uint8_t *rec = desc.plain;

    // The skeleton: names, parent offsets, rotations with their w, local
    // translations (zero unless the skeleton keeps them), classes, base pose.
    std::vector<int16_t> storedW;
    for (size_t b = roots; b < bones; ++b)
        storedW.push_back(StoredW(parts.bones[b].quat));
    const std::vector<Pose> pose = BasePose(parts, storedW);
    for (const Bone &bone : parts.bones)
        out->boneNames.push_back(bone.name);
    desc.rootBoneCount = (uint8_t)roots;
    Bytes quats{&desc.quats}, trans{&desc.trans}, baseMats{&desc.baseMats}, boneInfo{&desc.boneInfo};
    for (size_t b = roots; b < bones; ++b)
    {
        const Bone &bone = parts.bones[b];
        desc.parents.push_back((uint8_t)(b - bone.parent));
        quats.U16((uint16_t)bone.quat[0]).U16((uint16_t)bone.quat[1]).U16((uint16_t)bone.quat[2]);
        quats.U16((uint16_t)storedW[b - roots]);
        trans.Vec(parts.keepTranslations ? bone.trans : Vec3f()).F32(0);
    }
    for (size_t b = 0; b < bones; ++b)
    {
        desc.partClassification.push_back(parts.bones[b].partClass);
        const Pose &p = pose[b];
        baseMats.F32(p.q.x).F32(p.q.y).F32(p.q.z).F32(p.q.w).Vec(p.trans).F32(p.weight);
        // The hit volume: bounds, their centre, the squared distance from it
        // to the maximum corner.
        const Vec3f lo = b < model.boneMins.size() ? model.boneMins[b] : Vec3f();
        const Vec3f hi = b < model.boneMaxs.size() ? model.boneMaxs[b] : Vec3f();
        const Vec3f mid = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        const Vec3f reach = {hi.x - mid.x, hi.y - mid.y, hi.z - mid.z};
        boneInfo.Vec(lo).Vec(hi).Vec(mid).F32(reach.x * reach.x + reach.y * reach.y + reach.z * reach.z);
    }

    // The levels of detail: every slot's distance (0 stands for 1,000,000);
    // a named slot's surfaces, first surface, part bits and own index.
    size_t named = 0, surfIndex = 0;
    for (int slot = 0; slot < 4; ++slot)
    {
        const Lod &lod = model.lods[slot];
        uint8_t *info = rec + 40 + 28 * slot;
        PutF32(info, lod.dist == 0 ? 1000000.0f : lod.dist);
        if (lod.name.empty())
            continue;
        if (named >= source.surfs.size() || source.surfs[named].surfs.size() != lod.materials.size())
        {
            *error = "lod " + std::to_string(slot) + " has a surface count unlike its material count";
            return false;
        }
        const SurfsFile &set = source.surfs[named++];
        if (surfIndex + set.surfs.size() > (size_t)kMaxSurfaces)
        {
            *error = "a model has at most " + std::to_string(kMaxSurfaces) + " surfaces";
            return false;
        }
        PutU16(info + 4, (uint16_t)set.surfs.size());
        PutU16(info + 6, (uint16_t)surfIndex);
        info[24] = (uint8_t)slot;
        uint32_t bits[4] = {0, 0, 0, 0};
        uint32_t baseTri = 0, baseVert = 0;
        for (size_t s = 0; s < set.surfs.size(); ++s)
        {
            const mw::Surface &surf = set.surfs[s];
            desc.surfs.push_back(ZoneSurface(surf, (uint16_t)baseTri, (uint16_t)baseVert));
            baseTri += (uint32_t)(surf.indices.size() / 3);
            baseVert += (uint32_t)surf.verts.size();
            for (int i = 0; i < 4; ++i)
                bits[i] |= surf.partBits[i];
            if (surf.deformed)
                rec[7] = 1;
            std::string material = lod.materials[s] == "$default" ? "$default3d" : lod.materials[s];
            out->materialNames.push_back(("mc/" + material).substr(0, 255));
        }
        for (int i = 0; i < 4; ++i)
            PutU32(info + 8 + 4 * i, bits[i]);
        surfIndex += set.surfs.size();
    }

    // Collision surfaces: triangles as they are, bounds 0.001 wider, the
    // contents without 0x20000000 and 0x4, their union the model's contents.
    uint32_t contents = 0;
    for (const CollSurf &coll : model.collSurfs)
    {
        std::vector<uint8_t> tris, plain(8, 0);
        Bytes t{&tris};
        for (const CollTri &tri : coll.tris)
            for (const float *row : {tri.plane, tri.svec, tri.tvec})
                for (int k = 0; k < 4; ++k)
                    t.F32(row[k]);
        const uint32_t kept = (uint32_t)coll.contents & ~(0x20000000u | 0x4u);
        Bytes{&plain}
            .F32(coll.mins.x - 0.001f).F32(coll.mins.y - 0.001f).F32(coll.mins.z - 0.001f)
            .F32(coll.maxs.x + 0.001f).F32(coll.maxs.y + 0.001f).F32(coll.maxs.z + 0.001f)
            .U32((uint32_t)coll.boneIdx).U32(kept).U32((uint32_t)coll.surfFlags);
        contents |= kept;
        desc.collVolumes.push_back(tris);
        desc.collVolumePlain.push_back(plain);
    }
    PutU32(rec + 160, contents);

    // Bounds of the first level's vertices; radius, LOD count, collision LOD
    // and flags from the model's header.
    float mins[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float maxs[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    if (!source.surfs.empty())
        for (const mw::Surface &surf : source.surfs[0].surfs)
            for (const Vec3f &v : surf.verts)
            {
                const float p[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; ++k)
                {
                    mins[k] = fminf(mins[k], p[k]);
                    maxs[k] = fmaxf(maxs[k], p[k]);
                }
            }
    for (int k = 0; k < 3; ++k)
    {
        PutF32(rec + 172 + 4 * k, mins[k]);
        PutF32(rec + 184 + 4 * k, maxs[k]);
    }
    PutF32(rec + 168, model.header[3]);
    PutU16(rec + 196, (uint16_t)named);
    PutU16(rec + 198, (uint16_t)(int16_t)model.collLod);
    rec[204] = model.flags;
    out->physPreset = model.physPreset;
    out->physConstraints = model.physConstraints;

    desc.name = out->name.c_str();
    for (const std::string &bone : out->boneNames)
        desc.boneNames.push_back(bone.c_str());
    return true;
}

bool AddDescribedXModel(ZwZone *zone, const char *name, const std::string &text, std::string *error)
{
    ModelSource source;
    if (!ParseModelSource(text, &source, error))
        return false;
    ZoneModel model;
    if (!ZoneModelFromSource(source, name, &model, error))
        return false;
    // A material the zone describes is referred to by its alias slot; any
    // other is asked for by name (",<name>"), once per model.
    std::map<std::string, ZwRec> asked;
    for (const std::string &material : model.materialNames)
    {
        ZwAssetLink link;
        link.asset = ZW_FindDescribedMaterial(zone, material);
        if (link.asset.node)
        {
            link.kind = ZW_LINK_ALIAS_REF;
        }
        else if (asked.count(material))
        {
            link.asset = asked[material];
            link.kind = ZW_LINK_ALIAS_REF;
        }
        else
        {
            ZwMaterialDesc reference;
            const std::string referenceName = "," + material;
            reference.name = referenceName.c_str();
            link.asset = ZW_BuildMaterial(zone, reference);
            asked[material] = link.asset;
        }
        model.desc.materials.push_back(link);
    }
    if (!model.physPreset.empty())
        model.desc.physPreset.asset = ZW_BuildPhysPreset(zone, ("," + model.physPreset).c_str());
    if (!model.physConstraints.empty())
        model.desc.physConstraints.asset = ZW_BuildPhysConstraints(zone, ("," + model.physConstraints).c_str());
    ZW_AddXModel(zone, model.desc);
    if (!ZW_Error(zone).empty())
    {
        *error = ZW_Error(zone);
        return false;
    }
    return true;
}
} // namespace mw
