// The four model files, field by field in file order.
#include "tools/modelwriter/modelwriter.h"

#include <string.h>

namespace mw
{
namespace
{
// Serialises the model, skeleton, surface and pieces descriptions into byte strings. Each writer
// fills one Out from front to back and returns its bytes; no offsets are stored or patched, so the
// order of the calls is the file format. Wider values are broken down to U8, lowest byte first,
// which gives the same bytes on any host. The writers check nothing and rely on consistent input.
struct Out
{
    std::string bytes;
    void Raw(const void *data, size_t size) { bytes.append((const char *)data, size); }
    void U8(uint8_t v) { bytes.push_back((char)v); }
    // Low byte first: 0x1234 becomes 34 12.
    void U16(uint16_t v)
    {
        U8((uint8_t)v);
        U8((uint8_t)(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16((uint16_t)v);
        U16((uint16_t)(v >> 16));
    }
    // Takes the float's bits through memcpy, so 1.0 is written as 00 00 80 3F.
    void F32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Vec(const Vec3f &v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // The extra byte is the terminator that c_str guarantees; an empty string is a single zero
    // byte.
    void Str(const std::string &s) { bytes.append(s.c_str(), s.size() + 1); }
};
} // namespace

std::string WriteModel(const ModelFile &file)
{
    Out out;
    out.U16(file.version);
    out.U8(file.flags);
    for (float f : file.header)
        out.F32(f);
    out.Str(file.physPreset);
    out.Str(file.physConstraints);
    // All four slots are written, used or not. An unused one still takes its distance and an empty
    // name.
    for (const Lod &lod : file.lods)
    {
        out.F32(lod.dist);
        out.Str(lod.name);
    }
    // The cast keeps the bits, so -1 is written as FF FF FF FF.
    out.U32((uint32_t)file.collLod);
    out.U32((uint32_t)file.collSurfs.size());
    for (const CollSurf &surf : file.collSurfs)
    {
        // Each triangle that follows is twelve floats, 48 bytes.
        out.U32((uint32_t)surf.tris.size());
        for (const CollTri &tri : surf.tris)
        {
            for (float f : tri.plane)
                out.F32(f);
            for (float f : tri.svec)
                out.F32(f);
            for (float f : tri.tvec)
                out.F32(f);
        }
        out.Vec(surf.mins);
        out.Vec(surf.maxs);
        out.U32((uint32_t)surf.boneIdx);
        out.U32((uint32_t)surf.contents);
        out.U32((uint32_t)surf.surfFlags);
    }
    for (const Lod &lod : file.lods)
    {
        // Unused slots have no material list at all, so a reader has to go by the names written
        // above to know whose list comes next.
        if (lod.name.empty())
            continue;
        out.U16((uint16_t)lod.materials.size());
        for (const std::string &material : lod.materials)
            out.Str(material);
    }
    // No count is written here; a reader needs the bone count from the skeleton. boneMins sets the
    // length, and a missing maximum is written as zeros.
    for (size_t i = 0; i < file.boneMins.size(); ++i)
    {
        out.Vec(file.boneMins[i]);
        out.Vec(i < file.boneMaxs.size() ? file.boneMaxs[i] : Vec3f());
    }
    return out.bytes;
}

std::string WriteParts(const PartsFile &file)
{
    Out out;
    out.U16(file.version);
    // With five bones of which two are roots, this is 3, the number of records written below.
    int nonRoot = (int)file.bones.size() - file.rootCount;
    out.U16((uint16_t)(file.overrideNonRootCount ? file.nonRootCount : (int16_t)nonRoot));
    out.U16((uint16_t)file.rootCount);
    // Root bones have no record, so a placement set on one would not reach the file. They must
    // fill the first rootCount places.
    for (size_t i = (size_t)file.rootCount; i < file.bones.size(); ++i)
    {
        const Bone &bone = file.bones[i];
        out.U8(bone.parent);
        out.Vec(bone.trans);
        for (int16_t q : bone.quat)
            out.U16((uint16_t)q);
        // A bone record is 25 bytes; the listed fields fill the first 19.
        static const char unused[6] = {};
        out.Raw(unused, sizeof(unused));
    }
    // Names and then classes cover all bones, roots included, in the same order as the bone
    // indices.
    for (const Bone &bone : file.bones)
        out.Str(bone.name);
    for (const Bone &bone : file.bones)
        out.U8(bone.partClass);
    out.U8(file.keepTranslations);
    return out.bytes;
}

std::string WriteSurfs(const SurfsFile &file)
{
    Out out;
    out.U16(file.version);
    // The override changes only the stored count; the surfaces written below are still all of
    // them.
    out.U16((uint16_t)(file.overrideCount ? file.count : (int16_t)file.surfs.size()));
    for (const Surface &surf : file.surfs)
    {
        out.U8(surf.deformed);
        out.U16((uint16_t)surf.verts.size());
        out.U16((uint16_t)(surf.indices.size() / 3));
        for (uint32_t bits : surf.partBits)
            out.U32(bits);
        // A vertex is 32 bytes: the 12-byte position and these 20.
        static const char zeros[20] = {};
        for (const Vec3f &v : surf.verts)
        {
            out.Vec(v);
            out.Raw(zeros, sizeof(zeros));
        }
        // Rounds down to whole triangles to agree with the count above: seven indices give two
        // triangles and six values.
        for (size_t i = 0; i < surf.indices.size() / 3 * 3; ++i)
            out.U16(surf.indices[i]);
        out.U32((uint32_t)surf.vertLists.size());
        for (const VertList &list : surf.vertLists)
        {
            out.U16(list.boneOffset);
            out.U16(list.vertCount);
            out.U16(list.triOffset);
            out.U16(list.triCount);
            out.U8(list.hasTree ? 1 : 0);
            // Without a tree the flag is the list's last byte, and the next list follows at once.
            if (!list.hasTree)
                continue;
            out.Vec(list.treeTrans);
            out.Vec(list.treeScale);
            out.U32((uint32_t)list.nodes.size());
            for (const TreeNode &node : list.nodes)
            {
                for (uint16_t v : node.mins)
                    out.U16(v);
                for (uint16_t v : node.maxs)
                    out.U16(v);
                out.U16(node.childBegin);
                out.U16(node.childCount);
            }
            out.U32((uint32_t)list.leafs.size());
            for (uint16_t leaf : list.leafs)
                out.U16(leaf);
        }
    }
    return out.bytes;
}

std::string WritePieces(const PiecesFile &file)
{
    Out out;
    out.U16(file.version);
    out.U16((uint16_t)file.pieces.size());
    for (const Piece &piece : file.pieces)
    {
        out.Str(piece.model);
        out.Vec(piece.offset);
    }
    return out.bytes;
}
} // namespace mw
