// Zone writer: animations ("xanim") and models ("xmodel"), field by field
// from their stream layouts.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

namespace
{
// Checks that a plain array holds count elements of elemSize bytes.
bool Sized(ZwZone *zone, const char *what, size_t bytes, uint64_t count, uint32_t elemSize)
{
    // A mismatch is recorded on the zone and building goes on. Most callers ignore the result;
    // ZW_BuildXModel uses it to skip copying a collision volume's plain bytes of the wrong size.
    if (bytes == count * elemSize)
        return true;
    ZW_Fail(zone, std::string(what) + " holds " + std::to_string(bytes) + " bytes, its count needs " +
                      std::to_string(count * elemSize));
    return false;
}

ZwRec Bytes(ZwZone *zone, const void *data, size_t size)
{
    return ZW_Data(zone, data, static_cast<uint32_t>(size));
}

// Frame indexes at the animation's width.
std::vector<uint8_t> Indexes(const std::vector<uint16_t> &indices, bool wide)
{
    std::vector<uint8_t> out;
    for (uint16_t index : indices)
    {
        // Low byte first: index 300 becomes 2C 01 when wide. When narrow just the low byte is
        // kept, so the caller must choose the width by the largest index.
        out.push_back(static_cast<uint8_t>(index));
        if (wide)
            out.push_back(static_cast<uint8_t>(index >> 8));
    }
    return out;
}

// XAnimDeltaTrans / XAnimDeltaRot: the 4-byte head, the body and the frame
// indexes are one run of bytes; the values pointer is the body's last word.
ZwRec Track(ZwZone *zone, const ZwXAnimTrack &track, bool trans, bool wide)
{
    // Body sizes do not include the 4-byte head, while pointerAt does: the values pointer lies at
    // 28 in a translation track and at 4 in a rotation track.
    uint32_t stillBody = trans ? 12 : 4;
    uint32_t animatedBody = trans ? 28 : 4;
    uint32_t pointerAt = trans ? 4 + 24 : 4 + 0;
    const char *what = trans ? "a translation track" : "a rotation track";
    std::vector<uint8_t> bytes(4, 0);
    bytes[0] = static_cast<uint8_t>(track.frameCount);
    bytes[1] = static_cast<uint8_t>(track.frameCount >> 8);
    bytes[2] = trans ? track.selector : 0;
    // A frame count of zero means a still track: head and body only, with no frame indexes and no
    // values pointer. An empty body is replaced by zeros.
    if (!track.frameCount)
    {
        std::vector<uint8_t> body = track.body.empty() ? std::vector<uint8_t>(stillBody, 0) : track.body;
        Sized(zone, what, body.size(), 1, stillBody);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return Bytes(zone, bytes.data(), bytes.size());
    }
    // The body's plain part (without the values pointer), then the pointer.
    std::vector<uint8_t> body = track.body.empty() ? std::vector<uint8_t>(animatedBody - 4, 0) : track.body;
    // The description gives the body without its pointer, so 24 bytes are expected for a
    // translation and none for a rotation.
    Sized(zone, what, body.size(), 1, animatedBody - 4);
    // The stored count is one less than the number of keys: a frameCount of 9 needs 10 indexes and
    // 10 values.
    uint64_t frames = static_cast<uint64_t>(track.frameCount) + 1;
    Sized(zone, "the frame indexes of a track", track.indices.size() * 2, frames, 2);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.resize(4 + animatedBody, 0); // the values pointer ends the body (a rotation body is only that)
    std::vector<uint8_t> indexes = Indexes(track.indices, wide);
    bytes.insert(bytes.end(), indexes.begin(), indexes.end());
    ZwRec rec = Bytes(zone, bytes.data(), bytes.size());
    // Translation values take 3 bytes a key with a selector and 6 without, rotation values 4. Ten
    // keys therefore need 30, 60 or 40 bytes.
    uint32_t frameSize = trans ? (track.selector ? 3 : 6) : 4;
    uint32_t align = trans ? (track.selector ? 1 : 4) : 4;
    Sized(zone, "the values of a track", track.values.size(), frames, frameSize);
    // The frame indexes are inside the track record behind its body, but the values are a separate
    // block, attached through the pointer left zero above.
    ZW_Inline(rec, pointerAt, Bytes(zone, track.values.data(), track.values.size()), align);
    return rec;
}

template <typename T>
ZwRec Array(ZwZone *zone, const std::vector<T> &values)
{
    // The elements go out as they lie in memory, so T must be plain data already in the layout the
    // zone expects.
    return Bytes(zone, values.data(), values.size() * sizeof(T));
}

// A rule-1 field: null when empty.
template <typename T>
void InlineArray(ZwRec rec, uint32_t offset, const std::vector<T> &values, uint32_t align)
{
    // Leaves the field untouched, so the record must already hold null there. The zone is taken
    // from the record's node, which must not be null.
    if (values.empty())
        return;
    ZW_Inline(rec, offset, Array(rec.node->zone, values), align);
}

ZwRec ScriptStrings(ZwZone *zone, const std::vector<const char *> &names)
{
    // Names go through ZW_SetScriptString one at a time, as each 2-byte element stands for a
    // string and not for its text.
    ZwRec rec = ZW_Array(zone, 2, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        ZW_SetScriptString(rec, static_cast<uint32_t>(2 * i), names[i]);
    return rec;
}
} // namespace

// XAnim (88): walk order 0 name, 48 bone names, 80 notetracks, 84 deltas,
// 52, 56, 60, 64, 68, 72, 76.
ZwRec ZW_BuildXAnim(ZwZone *zone, const ZwXAnimDesc &desc)
{
    ZwRec rec = ZW_Asset(zone, 88);
    // One width serves the animation's own index table and both delta tracks. At a frame count of
    // 255 an index of 255 still fits one byte; from 256 on, indexes take two.
    bool wide = desc.frameCount >= 256;
    if (desc.boneNames.size() > 255 || desc.notetracks.size() > 255)
        ZW_Fail(zone, "an animation has at most 255 bones and 255 notetracks");
    // The counts are in elements, not bytes, and must match the arrays attached further down.
    ZW_SetU16(rec, 4, static_cast<uint16_t>(desc.dataByte.size()));
    ZW_SetU16(rec, 6, static_cast<uint16_t>(desc.dataShort.size()));
    ZW_SetU16(rec, 8, static_cast<uint16_t>(desc.dataInt.size()));
    ZW_SetU16(rec, 10, static_cast<uint16_t>(desc.randomDataByte.size()));
    ZW_SetU16(rec, 12, static_cast<uint16_t>(desc.randomDataInt.size()));
    ZW_SetU16(rec, 14, desc.frameCount);
    ZW_SetU8(rec, 27, static_cast<uint8_t>(desc.boneNames.size()));
    ZW_SetU8(rec, 28, static_cast<uint8_t>(desc.notetracks.size()));
    ZW_SetI32(rec, 32, static_cast<int32_t>(desc.randomDataShort.size()));
    ZW_SetI32(rec, 36, static_cast<int32_t>(desc.indices.size()));
    ZW_SetBytes(rec, 16, desc.plain16, sizeof(desc.plain16));
    ZW_SetBytes(rec, 29, desc.plain29, sizeof(desc.plain29));
    ZW_SetBytes(rec, 40, desc.plain40, sizeof(desc.plain40));

    // From here on the calls follow the walk order given above, not the offsets: notetracks at 80
    // and deltas at 84 come before the data arrays at 52 to 76. New fields have to be placed by
    // that order too.
    ZW_String(rec, 0, desc.name);
    if (!desc.boneNames.empty())
        ZW_Inline(rec, 48, ScriptStrings(zone, desc.boneNames), 2);
    if (!desc.notetracks.empty())
    {
        ZwRec notes = ZW_Array(zone, 8, static_cast<uint32_t>(desc.notetracks.size()));
        for (size_t i = 0; i < desc.notetracks.size(); ++i)
        {
            ZwRec note = ZW_Elem(notes, static_cast<uint32_t>(i), 8);
            ZW_SetScriptString(note, 0, desc.notetracks[i].name);
            ZW_SetBytes(note, 2, desc.notetracks[i].plain, 6);
        }
        ZW_Inline(rec, 80, notes, 4);
    }
    // With hasDeltas set, the 8-byte record is written even if neither track is present; its
    // pointers are then not set.
    if (desc.hasDeltas)
    {
        ZwRec deltas = ZW_Record(zone, 8);
        if (desc.trans.present)
            ZW_Inline(deltas, 0, Track(zone, desc.trans, true, wide), 4);
        if (desc.rot.present)
            ZW_Inline(deltas, 4, Track(zone, desc.rot, false, wide), 4);
        ZW_Inline(rec, 84, deltas, 4);
    }
    InlineArray(rec, 52, desc.dataByte, 1);
    InlineArray(rec, 56, desc.dataShort, 2);
    InlineArray(rec, 60, desc.dataInt, 4);
    InlineArray(rec, 64, desc.randomDataShort, 2);
    InlineArray(rec, 68, desc.randomDataByte, 1);
    InlineArray(rec, 72, desc.randomDataInt, 4);
    // The count at 36 is the number of indexes whatever their width: ten wide indexes store 10
    // there but attach 20 bytes, aligned to 2.
    if (!desc.indices.empty())
    {
        std::vector<uint8_t> indexes = Indexes(desc.indices, wide);
        ZW_Inline(rec, 76, Array(zone, indexes), wide ? 2 : 1);
    }
    return rec;
}

void ZW_AddXAnim(ZwZone *zone, const ZwXAnimDesc &desc)
{
    ZW_AddAsset(zone, ZW_TYPE_XANIM, ZW_BuildXAnim(zone, desc));
}

namespace
{
// XModelSurf (64): 24 weights, 28 verts, 40 blocks, 12 vertex list; all rule 2.
void Surf(ZwZone *zone, ZwRec surf, const ZwXModelSurf &desc)
{
    // The plain bytes go in first because they span the whole surface; the counts and the four
    // pointers are then overwritten with values derived from the description.
    ZW_SetBytes(surf, 0, desc.plain, 64);
    ZW_SetU16(surf, 2, static_cast<uint16_t>(desc.verts.size() / 32));
    ZW_SetU16(surf, 4, static_cast<uint16_t>(desc.vertList.size() / 6));
    for (int i = 0; i < 4; ++i)
        ZW_SetU16(surf, 16 + 2 * i, static_cast<uint16_t>(desc.weightCounts[i]));
    ZW_SetI32(surf, 36, static_cast<int32_t>(desc.blocks.size()));
    for (uint32_t off : {12u, 24u, 28u, 40u})
        ZW_SetU32(surf, off, 0);

    // The four counts stand for groups that use 1, 3, 5 and 7 weight values per entry. Counts of
    // 2, 1, 0 and 1 need 2 + 3 + 0 + 7 = 12 values.
    int64_t weights = desc.weightCounts[0] + 3 * desc.weightCounts[1] + 5 * desc.weightCounts[2] +
                      7 * desc.weightCounts[3];
    if (weights < 0 || static_cast<uint64_t>(weights) != desc.weights.size())
        ZW_Fail(zone, "a surface's weight counts do not match its weights");
    // The count comes from a division that rounds down, so this check fails exactly when a partial
    // vertex is left over: 70 bytes give 2 vertices, which need 64.
    Sized(zone, "a surface's vertices", desc.verts.size(), desc.verts.size() / 32, 32);
    Sized(zone, "a surface's vertex list", desc.vertList.size(), desc.vertList.size() / 6, 6);
    if (!desc.weights.empty())
        ZW_Shared(surf, 24, Array(zone, desc.weights), 2);
    if (!desc.verts.empty())
        ZW_Shared(surf, 28, Array(zone, desc.verts), 16);
    if (!desc.blocks.empty())
    {
        ZwRec blocks = ZW_Array(zone, 12, static_cast<uint32_t>(desc.blocks.size()));
        for (size_t i = 0; i < desc.blocks.size(); ++i)
        {
            const ZwXModelSurfBlock &b = desc.blocks[i];
            ZwRec block = ZW_Elem(blocks, static_cast<uint32_t>(i), 12);
            ZW_SetBytes(block, 0, b.plain, 8);
            // A block without data keeps its place in the array, so the block count at 36 still
            // holds; its pointer at 8 is not set.
            if (!b.hasData)
                continue;
            // XModelSurfBlockData (40): 28 verts (16 bytes, align 16), 36 tris (2 bytes).
            ZwRec data = ZW_Record(zone, 40);
            ZW_SetBytes(data, 0, b.dataPlain, 24);
            ZW_SetI32(data, 24, static_cast<int32_t>(b.verts.size() / 16));
            // Counts the 2-byte entries of b.tris, unlike the vertex count above, which is derived
            // from raw bytes.
            ZW_SetI32(data, 32, static_cast<int32_t>(b.tris.size()));
            Sized(zone, "a surface block's vertices", b.verts.size(), b.verts.size() / 16, 16);
            if (!b.verts.empty())
                ZW_Inline(data, 28, Array(zone, b.verts), 16);
            if (!b.tris.empty())
                ZW_Inline(data, 36, Array(zone, b.tris), 2);
            ZW_Shared(block, 8, data, 4);
        }
        ZW_Shared(surf, 40, blocks, 4);
    }
    // Attached last although its field has the lowest offset of the four, in line with the order
    // listed above the function.
    if (!desc.vertList.empty())
        ZW_Shared(surf, 12, Array(zone, desc.vertList), 16);
}

// XModelShapeSet (20): 0 count, 4 the shapes (68 bytes each), each with its
// XModelShapeData (96) at 0.
ZwRec ShapeSet(ZwZone *zone, const ZwXModelShapeSet &desc)
{
    ZwRec set = ZW_Record(zone, 20);
    ZW_SetBytes(set, 8, desc.centre, sizeof(desc.centre));
    ZW_SetI32(set, 0, static_cast<int32_t>(desc.shapes.size()));
    // An empty set is still a valid record: its centre is kept, the count is 0 and no shape array
    // is attached.
    if (desc.shapes.empty())
        return set;
    ZwRec shapes = ZW_Array(zone, 68, static_cast<uint32_t>(desc.shapes.size()));
    for (size_t i = 0; i < desc.shapes.size(); ++i)
    {
        const ZwXModelShape &s = desc.shapes[i];
        // The plain part starts at 4, leaving the first word free for the pointer to the shape's
        // data.
        ZW_SetBytes(ZW_Elem(shapes, static_cast<uint32_t>(i), 68), 4, s.plain, sizeof(s.plain));
        if (!s.hasData)
            continue;
        ZwRec data = ZW_Record(zone, 96);
        ZW_SetBytes(data, 0, s.dataPlain, sizeof(s.dataPlain));
        ZW_SetI32(data, 28, static_cast<int32_t>(s.faces.size()));
        ZW_SetI32(data, 72, static_cast<int32_t>(s.points.size() / 12));
        ZW_SetI32(data, 80, static_cast<int32_t>(s.bytes.size()));
        Sized(zone, "a shape's points", s.points.size(), s.points.size() / 12, 12);
        // Face information may be left out, but when given it needs 20 bytes for each face,
        // including faces that are empty.
        if (!s.faceInfo.empty())
            Sized(zone, "a shape's face information", s.faceInfo.size(), s.faces.size(), 20);
        if (!s.faces.empty())
        {
            ZwRec faces = ZW_Array(zone, 12, static_cast<uint32_t>(s.faces.size()));
            for (size_t f = 0; f < s.faces.size(); ++f)
            {
                // An empty face keeps its 12-byte element, so face numbers still line up with the
                // count at 28 and with the face information.
                if (s.faces[f].empty())
                    continue;
                Sized(zone, "a shape face", s.faces[f].size(), 1, 20);
                ZW_Shared(ZW_Elem(faces, static_cast<uint32_t>(f), 12), 0, Array(zone, s.faces[f]), 4);
            }
            ZW_Inline(data, 32, faces, 4);
        }
        InlineArray(data, 48, s.bytes, 1);
        if (!s.points.empty())
            ZW_Shared(data, 76, Array(zone, s.points), 4);
        if (!s.faceInfo.empty())
            ZW_Shared(data, 84, Array(zone, s.faceInfo), 4);
        ZW_Shared(ZW_Elem(shapes, static_cast<uint32_t>(i), 68), 0, data, 4);
    }
    ZW_Inline(set, 4, shapes, 4);
    return set;
}
} // namespace

// XModel (228): walk order 0 name, 8, 12, 16, 20, 24, 28 (bone arrays, rule
// 2), 32 surfaces, 36 materials, 152 collision volumes, 164 bone info,
// 212 physics preset, 216 and 220 shape sets, 224 physics constraints.
ZwRec ZW_BuildXModel(ZwZone *zone, const ZwXModelDesc &desc)
{
    ZwRec rec = ZW_Asset(zone, 228);
    size_t bones = desc.boneNames.size();
    size_t surfs = desc.surfs.size();
    if (bones > 255 || surfs > 255 || desc.rootBoneCount > bones)
        ZW_Fail(zone, "a model has at most 255 bones and surfaces, and no more root bones than bones");
    if (desc.materials.size() != surfs)
        ZW_Fail(zone, "a model needs one material link for each surface");
    // Root bones have no parent, rotation or translation entry. A model with 20 bones, 2 of them
    // roots, needs 18 parents, 144 bytes of rotations and 288 bytes of translations. The other
    // bone arrays cover all 20.
    size_t animated = bones - desc.rootBoneCount;
    ZW_SetBytes(rec, 0, desc.plain, 228);
    // Clears the pointers copied with the plain bytes, so that parts skipped below stay null: bone
    // arrays without bones, shape sets not present and links without a target.
    for (uint32_t off : {0u, 8u, 12u, 16u, 20u, 24u, 28u, 32u, 36u, 152u, 164u, 212u, 216u, 220u, 224u})
        ZW_SetU32(rec, off, 0);
    ZW_SetU8(rec, 4, static_cast<uint8_t>(bones));
    ZW_SetU8(rec, 5, desc.rootBoneCount);
    ZW_SetU8(rec, 6, static_cast<uint8_t>(surfs));
    ZW_SetI32(rec, 156, static_cast<int32_t>(desc.collVolumes.size()));

    ZW_String(rec, 0, desc.name);
    if (bones)
    {
        Sized(zone, "a model's parent list", desc.parents.size(), animated, 1);
        Sized(zone, "a model's rotations", desc.quats.size(), animated, 8);
        Sized(zone, "a model's translations", desc.trans.size(), animated, 16);
        Sized(zone, "a model's part classification", desc.partClassification.size(), bones, 1);
        Sized(zone, "a model's base matrices", desc.baseMats.size(), bones, 32);
        Sized(zone, "a model's bone information", desc.boneInfo.size(), bones, 40);
        ZW_Shared(rec, 8, ScriptStrings(zone, desc.boneNames), 2);
        ZW_Shared(rec, 12, Array(zone, desc.parents), 1);
        ZW_Shared(rec, 16, Array(zone, desc.quats), 2);
        ZW_Shared(rec, 20, Array(zone, desc.trans), 4);
        ZW_Shared(rec, 24, Array(zone, desc.partClassification), 1);
        ZW_Shared(rec, 28, Array(zone, desc.baseMats), 4);
    }
    if (surfs)
    {
        ZwRec surfArray = ZW_Array(zone, 64, static_cast<uint32_t>(surfs));
        // Surfaces are filled in place inside one array, and the array is attached once they are
        // done.
        for (size_t i = 0; i < surfs; ++i)
            Surf(zone, ZW_Elem(surfArray, static_cast<uint32_t>(i), 64), desc.surfs[i]);
        ZW_Inline(rec, 32, surfArray, 4);
        ZwRec materials = ZW_Array(zone, 4, static_cast<uint32_t>(surfs));
        // Link i belongs to surface i. The second bound keeps the loop inside a list that is too
        // short, which was already reported above.
        for (size_t i = 0; i < surfs && i < desc.materials.size(); ++i)
            ZW_Link(materials, static_cast<uint32_t>(4 * i), desc.materials[i]);
        ZW_Inline(rec, 36, materials, 4);
    }
    if (!desc.collVolumes.empty())
    {
        ZwRec volumes = ZW_Array(zone, 44, static_cast<uint32_t>(desc.collVolumes.size()));
        for (size_t i = 0; i < desc.collVolumes.size(); ++i)
        {
            ZwRec volume = ZW_Elem(volumes, static_cast<uint32_t>(i), 44);
            // Plain bytes are optional for a volume and are copied only if they are exactly 44
            // bytes long.
            if (i < desc.collVolumePlain.size() &&
                Sized(zone, "a collision volume's plain bytes", desc.collVolumePlain[i].size(), 1, 44))
            {
                ZW_SetBytes(volume, 0, desc.collVolumePlain[i].data(), 44);
                // Needed because InlineArray does not touch the field when the volume has no
                // planes, and the copied word would remain as a pointer.
                ZW_SetU32(volume, 0, 0);
            }
            const std::vector<uint8_t> &planes = desc.collVolumes[i];
            Sized(zone, "a collision volume's planes", planes.size(), planes.size() / 48, 48);
            // Set after the plain copy, so the real number of planes wins: 96 bytes store 2.
            ZW_SetI32(volume, 4, static_cast<int32_t>(planes.size() / 48));
            InlineArray(volume, 0, planes, 4);
        }
        ZW_Inline(rec, 152, volumes, 4);
    }
    // Its size was checked with the other bone arrays, but it is attached here because 164 comes
    // after the collision volumes in the walk order.
    if (bones)
        ZW_Inline(rec, 164, Array(zone, desc.boneInfo), 4);
    ZW_Link(rec, 212, desc.physPreset);
    // The two shape sets use the pointers at 216 and 220, and either can be present without the
    // other.
    for (int i = 0; i < 2; ++i)
        if (desc.shapeSets[i].present)
            ZW_Shared(rec, 216 + 4 * i, ShapeSet(zone, desc.shapeSets[i]), 4);
    ZW_Link(rec, 224, desc.physConstraints);
    return rec;
}

void ZW_AddXModel(ZwZone *zone, const ZwXModelDesc &desc)
{
    ZW_AddAsset(zone, ZW_TYPE_XMODEL, ZW_BuildXModel(zone, desc));
}
