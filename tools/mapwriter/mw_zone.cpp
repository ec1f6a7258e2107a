// A world in a zone: the collision map ("col_map_mp", 332 bytes), its map
// entities and the common map ("com_map", 64 bytes), written field by field
// from the zone layouts of those assets. Records that the layout shares
// (planes of sides and nodes, sides, adjacency bytes and corners of brushes,
// borders of partitions, brush lists of leaf-brush nodes) are stream
// references into the arrays written before them.
#include "tools/mapwriter/mapwriter.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "tools/zonewriter/zonewriter.h"

namespace mapwriter
{
namespace
{
// A word of a record's plain bytes, little-endian.
void PutU32(uint8_t *at, uint32_t bits)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (uint8_t)(bits >> (8 * i));
}

void PutF32(uint8_t *at, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    PutU32(at, bits);
}

void SetVec(ZwRec rec, uint32_t offset, const float *v)
{
    for (int k = 0; k < 3; ++k)
        ZW_SetF32(rec, offset + 4 * (uint32_t)k, v[k]);
}

// Little-endian floats appended to a run of bytes.
void AppendF32(std::vector<uint8_t> *out, std::initializer_list<float> values)
{
    for (float value : values)
    {
        out->resize(out->size() + 4);
        PutF32(out->data() + out->size() - 4, value);
    }
}

// XModelCollTri (48): the triangle's plane, then the two edge planes whose
// values at a point are its barycentric coordinates.
void AppendCollTri(std::vector<uint8_t> *out, const float *a, const float *b, const float *c)
{
    auto sub = [](const float *p, const float *q) {
        return std::array<float, 3>{p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    };
    auto cross = [](const std::array<float, 3> &p, const std::array<float, 3> &q) {
        return std::array<float, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    auto dot = [](const std::array<float, 3> &p, const float *q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    std::array<float, 3> e1 = sub(b, a), e2 = sub(c, a), n = cross(e1, e2);
    const float length = sqrtf(dot(n, n.data()));
    for (float &v : n)
        v /= length;
    std::array<float, 3> s = cross(e2, n), t = cross(n, e1);
    const float ds = dot(s, e1.data()), dt = dot(t, e2.data());
    for (int k = 0; k < 3; ++k)
    {
        s[k] /= ds;
        t[k] /= dt;
    }
    AppendF32(out, {n[0], n[1], n[2], dot(n, a), s[0], s[1], s[2], dot(s, a), t[0], t[1], t[2], dot(t, a)});
}

// A static model's asset carries what the map knows of the model: its
// collision box, as the bounds and as one solid collision surface (twelve
// triangles facing out) on a single root bone, so that bullets and sight
// lines meet the level's static models and script models of that model.
void StaticModelAsset(ZwXModelDesc *desc, const float *mins, const float *maxs)
{
    float radiusSquared = 0;
    for (int k = 0; k < 3; ++k)
    {
        PutF32(desc->plain + 172 + 4 * k, mins[k]);
        PutF32(desc->plain + 184 + 4 * k, maxs[k]);
        const float extent = std::max(fabsf(mins[k]), fabsf(maxs[k]));
        radiusSquared += extent * extent;
    }
    PutF32(desc->plain + 168, sqrtf(radiusSquared));
    if (!(mins[0] < maxs[0] && mins[1] < maxs[1] && mins[2] < maxs[2]))
        return;                    // a flat box has no surface to trace
    const uint32_t contents = 1;   // solid
    PutU32(desc->plain + 160, contents);
    desc->boneNames = {"tag_origin"};
    desc->rootBoneCount = 1;
    desc->partClassification = {0};
    AppendF32(&desc->baseMats, {0, 0, 0, 1, 0, 0, 0, 2});
    desc->boneInfo.assign(40, 0);
    auto corner = [&](int i, float *p)
    {
        for (int k = 0; k < 3; ++k)
            p[k] = (i >> k) & 1 ? maxs[k] : mins[k];
    };
    // Each face as four corners going round it counter-clockwise seen from
    // outside, split into two triangles.
    static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    std::vector<uint8_t> tris;
    for (const auto &face : faces)
    {
        float p[4][3];
        for (int i = 0; i < 4; ++i)
            corner(face[i], p[i]);
        AppendCollTri(&tris, p[0], p[1], p[2]);
        AppendCollTri(&tris, p[0], p[2], p[3]);
    }
    desc->collVolumes = {tris};
    // XModelCollSurf (44): 0 triangles, 4 count, 8 mins, 20 maxs, 32 bone,
    // 36 contents, 40 surface flags; the bounds a little wider, as a model
    // file's are when loaded.
    std::vector<uint8_t> plain(8, 0);
    AppendF32(&plain, {mins[0] - 0.001f, mins[1] - 0.001f, mins[2] - 0.001f, maxs[0] + 0.001f, maxs[1] + 0.001f,
                       maxs[2] + 0.001f});
    plain.resize(44, 0);
    PutU32(plain.data() + 36, contents);
    desc->collVolumePlain = {plain};
}

ZwRec FloatArray(ZwZone *zone, const std::vector<float> &values, uint32_t elemSize)
{
    ZwRec array = ZW_Array(zone, elemSize, (uint32_t)(values.size() * 4 / elemSize));
    for (size_t i = 0; i < values.size(); ++i)
        ZW_SetF32(array, (uint32_t)(4 * i), values[i]);
    return array;
}

ZwRec U16Array(ZwZone *zone, const std::vector<uint16_t> &values, uint32_t elemSize)
{
    ZwRec array = ZW_Array(zone, elemSize, (uint32_t)(values.size() * 2 / elemSize));
    for (size_t i = 0; i < values.size(); ++i)
        ZW_SetU16(array, (uint32_t)(2 * i), values[i]);
    return array;
}

// CollisionLeaf (44): 0 firstCollAabbIndex, 2 collAabbCount, 4 brushContents,
// 8 terrainContents, 12 mins, 24 maxs, 36 leafBrushNode, 40 cluster.
void SetLeaf(ZwRec rec, uint32_t at, const ClipLeaf &leaf)
{
    ZW_SetU16(rec, at, leaf.firstAabb);
    ZW_SetU16(rec, at + 2, leaf.aabbCount);
    ZW_SetI32(rec, at + 4, leaf.brushContents);
    ZW_SetI32(rec, at + 8, leaf.terrainContents);
    SetVec(rec, at + 12, leaf.mins);
    SetVec(rec, at + 24, leaf.maxs);
    ZW_SetI32(rec, at + 36, leaf.leafBrushNode);
    ZW_SetU16(rec, at + 40, (uint16_t)leaf.cluster);
}

// ClipModel (72): 0 mins, 12 maxs, 24 radius, 28 the leaf.
void SetModel(ZwRec rec, uint32_t at, const ClipModel &model)
{
    SetVec(rec, at, model.mins);
    SetVec(rec, at + 12, model.maxs);
    ZW_SetF32(rec, at + 24, model.radius);
    SetLeaf(rec, at + 28, model.leaf);
}

// CollisionBrush (80): 0 mins, 12 contents, 16 maxs, 28 numsides, 32 sides,
// 36 axial materials, 48 adjacency bytes, 52 axial offsets, 64 axial edge
// counts, 72 numVerts, 76 verts.
void SetBrush(ZwRec rec, const ClipBrush &brush)
{
    SetVec(rec, 0, brush.mins);
    ZW_SetI32(rec, 12, brush.contents);
    SetVec(rec, 16, brush.maxs);
    ZW_SetU32(rec, 28, brush.numSides);
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
        {
            uint32_t i = (uint32_t)(3 * face + axis);
            ZW_SetU16(rec, 36 + 2 * i, (uint16_t)brush.axialMaterial[face][axis]);
            ZW_SetU16(rec, 52 + 2 * i, (uint16_t)brush.firstAdjacent[face][axis]);
            ZW_SetU8(rec, 64 + i, brush.edgeCount[face][axis]);
        }
    ZW_SetU32(rec, 72, brush.numVerts);
}

uint32_t BrushEdgeBytes(const ClipRecords &clip, const ClipBrush &brush)
{
    uint32_t n = 0;
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
            n += brush.edgeCount[face][axis];
    for (uint32_t s = 0; s < brush.numSides; ++s)
        n += clip.sides[brush.firstSide + s].edges;
    return n;
}

ZwRec BuildMapEnts(ZwZone *zone, const ClipRecords &clip)
{
    // MapEnts (12): 0 name (rule 3), 4 the text (rule 1), 8 its length with the terminator.
    ZwRec rec = ZW_Asset(zone, 12);
    ZW_SetU32(rec, 8, (uint32_t)clip.entityString.size() + 1);
    ZW_String(rec, 0, clip.name.c_str());
    ZW_InlineBytes(rec, 4, clip.entityString.c_str(), (uint32_t)clip.entityString.size() + 1, 1);
    return rec;
}

ZwRec BuildColMap(ZwZone *zone, const ClipRecords &clip)
{
    ZwRec rec = ZW_Asset(zone, 332);
    const uint32_t brushCount = (uint32_t)clip.brushes.size();
    ZW_SetU32(rec, 8, (uint32_t)clip.planes.size());
    ZW_SetU32(rec, 16, (uint32_t)clip.staticModels.size());
    ZW_SetU32(rec, 24, (uint32_t)clip.materials.size());
    ZW_SetU32(rec, 32, (uint32_t)clip.sides.size());
    ZW_SetU32(rec, 40, (uint32_t)clip.brushEdges.size());
    ZW_SetU32(rec, 48, (uint32_t)clip.nodes.size());
    ZW_SetU32(rec, 56, (uint32_t)clip.leaves.size());
    ZW_SetU32(rec, 64, (uint32_t)clip.leafBrushNodes.size());
    ZW_SetU32(rec, 72, (uint32_t)clip.leafBrushes.size());
    ZW_SetU32(rec, 80, (uint32_t)clip.leafSurfaces.size());
    ZW_SetU32(rec, 88, (uint32_t)(clip.verts.size() / 3));
    ZW_SetU32(rec, 96, (uint32_t)(clip.brushVerts.size() / 3));
    ZW_SetU32(rec, 104, (uint32_t)clip.vertexIndices.size());
    const uint32_t triCount = (uint32_t)(clip.triIndices.size() / 3);
    ZW_SetU32(rec, 112, triCount);
    ZW_SetU32(rec, 124, (uint32_t)(clip.borders.size() / 7));
    ZW_SetU32(rec, 132, (uint32_t)clip.partitions.size());
    ZW_SetU32(rec, 140, (uint32_t)clip.aabbTrees.size());
    ZW_SetU32(rec, 148, (uint32_t)clip.models.size());
    ZW_SetU16(rec, 156, (uint16_t)brushCount);
    ZW_SetI32(rec, 164, clip.numClusters);
    ZW_SetI32(rec, 168, clip.clusterBytes);
    ZW_SetI32(rec, 176, clip.vised ? 1 : 0);
    SetModel(rec, 188, clip.boxModel);

    ZW_String(rec, 0, clip.name.c_str());
    // 12: planes (20 bytes: normal, distance, type, sign bits), rule 2.
    ZwRec planes = ZW_Array(zone, 20, (uint32_t)clip.planes.size());
    for (size_t i = 0; i < clip.planes.size(); ++i)
    {
        ZwRec p = ZW_Elem(planes, (uint32_t)i, 20);
        SetVec(p, 0, clip.planes[i].normal);
        ZW_SetF32(p, 12, clip.planes[i].dist);
        ZW_SetU8(p, 16, clip.planes[i].type);
        ZW_SetU8(p, 17, clip.planes[i].signbits);
    }
    if (!clip.planes.empty())
        ZW_Shared(rec, 12, planes, 4);
    // 20: static models (80 bytes: 0 the area-sector word, 4 the model, 8
    // origin, 20 inverse scaled axis, 56 absmin, 68 absmax).
    if (!clip.staticModels.empty())
    {
        ZwRec models = ZW_Array(zone, 80, (uint32_t)clip.staticModels.size());
        std::vector<std::pair<std::string, ZwRec>> written;
        for (size_t i = 0; i < clip.staticModels.size(); ++i)
        {
            const ClipStaticModel &m = clip.staticModels[i];
            ZwRec e = ZW_Elem(models, (uint32_t)i, 80);
            SetVec(e, 8, m.origin);
            for (int r = 0; r < 3; ++r)
                SetVec(e, 20 + 12 * (uint32_t)r, m.invScaledAxis[r]);
            SetVec(e, 56, m.absmin);
            SetVec(e, 68, m.absmax);
            bool earlier = false;
            for (const auto &w : written)
                if (w.first == m.model)
                {
                    ZW_AliasRef(e, 4, w.second);
                    earlier = true;
                }
            if (!earlier)
            {
                // The model's bounds (172 mins, 184 maxs) are its collision box: what
                // the game sizes the model's entities by (mover pushes, physics bodies).
                ZwXModelDesc desc;
                desc.name = m.model.c_str();
                StaticModelAsset(&desc, m.mins, m.maxs);
                ZwRec model = ZW_BuildXModel(zone, desc);
                ZW_AssetRef(e, 4, model, true);
                written.emplace_back(m.model, model);
            }
        }
        ZW_Inline(rec, 20, models, 4);
    }
    // 28: materials (72 bytes).
    if (!clip.materials.empty())
    {
        ZwRec materials = ZW_Array(zone, 72, (uint32_t)clip.materials.size());
        for (size_t i = 0; i < clip.materials.size(); ++i)
        {
            ZwRec e = ZW_Elem(materials, (uint32_t)i, 72);
            const Material &m = clip.materials[i];
            ZW_SetBytes(e, 0, m.name.c_str(), (uint32_t)std::min<size_t>(m.name.size(), 63));
            ZW_SetU32(e, 64, m.surfaceFlags);
            ZW_SetU32(e, 68, m.contentFlags);
        }
        ZW_Inline(rec, 28, materials, 4);
    }
    // 36: brush sides (12 bytes: 0 the plane, rule 2; 4 material, 8 first
    // adjacent side offset, 10 edge count).
    ZwRec sides = ZW_Array(zone, 12, (uint32_t)clip.sides.size());
    for (size_t i = 0; i < clip.sides.size(); ++i)
    {
        ZwRec e = ZW_Elem(sides, (uint32_t)i, 12);
        ZW_Ref(e, 0, ZW_Elem(planes, clip.sides[i].plane, 20));
        ZW_SetU32(e, 4, clip.sides[i].material);
        ZW_SetU16(e, 8, (uint16_t)clip.sides[i].firstAdjacent);
        ZW_SetU8(e, 10, clip.sides[i].edges);
    }
    if (!clip.sides.empty())
        ZW_Inline(rec, 36, sides, 4);
    // 44: adjacency bytes.
    ZwRec edges = ZW_Array(zone, 1, (uint32_t)clip.brushEdges.size());
    if (!clip.brushEdges.empty())
    {
        ZW_SetBytes(edges, 0, clip.brushEdges.data(), (uint32_t)clip.brushEdges.size());
        ZW_Inline(rec, 44, edges, 1);
    }
    // 52: nodes (8 bytes: the plane, rule 2; two 16-bit children).
    if (!clip.nodes.empty())
    {
        ZwRec nodes = ZW_Array(zone, 8, (uint32_t)clip.nodes.size());
        for (size_t i = 0; i < clip.nodes.size(); ++i)
        {
            ZwRec e = ZW_Elem(nodes, (uint32_t)i, 8);
            ZW_Ref(e, 0, ZW_Elem(planes, clip.nodes[i].plane, 20));
            ZW_SetU16(e, 4, (uint16_t)clip.nodes[i].children[0]);
            ZW_SetU16(e, 6, (uint16_t)clip.nodes[i].children[1]);
        }
        ZW_Inline(rec, 52, nodes, 4);
    }
    // 60: leaves (44 bytes).
    if (!clip.leaves.empty())
    {
        ZwRec leaves = ZW_Array(zone, 44, (uint32_t)clip.leaves.size());
        for (size_t i = 0; i < clip.leaves.size(); ++i)
            SetLeaf(ZW_Elem(leaves, (uint32_t)i, 44), 0, clip.leaves[i]);
        ZW_Inline(rec, 60, leaves, 4);
    }
    // 76 before 68: the leaf brushes, then the leaf-brush nodes (20 bytes: 0
    // axis, 2 count, 4 contents, 8 the brush list (rule 2) or dist, 12
    // range, 16 and 18 child offsets).
    ZwRec leafBrushes = U16Array(zone, clip.leafBrushes, 2);
    if (!clip.leafBrushes.empty())
        ZW_Inline(rec, 76, leafBrushes, 2);
    {
        ZwRec nodes = ZW_Array(zone, 20, (uint32_t)clip.leafBrushNodes.size());
        for (size_t i = 0; i < clip.leafBrushNodes.size(); ++i)
        {
            const ClipLeafBrushNode &n = clip.leafBrushNodes[i];
            ZwRec e = ZW_Elem(nodes, (uint32_t)i, 20);
            ZW_SetU8(e, 0, n.axis);
            ZW_SetU16(e, 2, (uint16_t)n.count);
            ZW_SetI32(e, 4, n.contents);
            if (n.count > 0)
            {
                if (n.leafBrushesAt >= 0)
                    ZW_Ref(e, 8, ZW_Elem(leafBrushes, (uint32_t)n.leafBrushesAt, 2));
                else
                    ZW_Shared(e, 8, U16Array(zone, n.brushes, 2), 2);
            }
            else
            {
                ZW_SetF32(e, 8, n.dist);
                ZW_SetF32(e, 12, n.range);
                ZW_SetU16(e, 16, n.childOffset[0]);
                ZW_SetU16(e, 18, n.childOffset[1]);
            }
        }
        ZW_Inline(rec, 68, nodes, 4);
    }
    if (!clip.leafSurfaces.empty())
    {
        ZwRec surfaces = ZW_Array(zone, 4, (uint32_t)clip.leafSurfaces.size());
        for (size_t i = 0; i < clip.leafSurfaces.size(); ++i)
            ZW_SetU32(surfaces, (uint32_t)(4 * i), clip.leafSurfaces[i]);
        ZW_Inline(rec, 84, surfaces, 4);
    }
    if (!clip.verts.empty())
        ZW_Inline(rec, 92, FloatArray(zone, clip.verts, 12), 4);
    ZwRec brushVerts = FloatArray(zone, clip.brushVerts, 12);
    if (!clip.brushVerts.empty())
        ZW_Inline(rec, 100, brushVerts, 4);
    if (!clip.vertexIndices.empty())
        ZW_Inline(rec, 108, U16Array(zone, clip.vertexIndices, 2), 2);
    if (triCount)
    {
        ZW_Inline(rec, 116, U16Array(zone, clip.triIndices, 6), 2);
        // Three bits for each triangle, whole bytes rounded down to whole words.
        uint32_t bitBytes = ((3 * triCount + 31) >> 3) & ~3u;
        std::vector<uint8_t> bits(bitBytes, 0);
        memcpy(bits.data(), clip.walkable.data(), std::min<size_t>(bits.size(), clip.walkable.size()));
        ZW_InlineBytes(rec, 120, bits.data(), bitBytes, 1);
    }
    ZwRec borders = FloatArray(zone, clip.borders, 28);
    if (!clip.borders.empty())
        ZW_Inline(rec, 128, borders, 4);
    // 136: partitions (20 bytes: 0 triangle count, 1 border count, 4 first
    // triangle, 8 vertex index count, 12 first vertex index, 16 the borders).
    if (!clip.partitions.empty())
    {
        ZwRec partitions = ZW_Array(zone, 20, (uint32_t)clip.partitions.size());
        for (size_t i = 0; i < clip.partitions.size(); ++i)
        {
            const Partition &p = clip.partitions[i];
            ZwRec e = ZW_Elem(partitions, (uint32_t)i, 20);
            ZW_SetU8(e, 0, p.triCount);
            ZW_SetU8(e, 1, p.borderCount);
            ZW_SetU32(e, 4, p.firstTri);
            ZW_SetU32(e, 8, p.nuinds);
            ZW_SetU32(e, 12, p.fuind);
            if (p.borderCount)
                ZW_Ref(e, 16, ZW_Elem(borders, p.firstBorder, 28));
        }
        ZW_Inline(rec, 136, partitions, 4);
    }
    // 144: collision trees (32 bytes), 16-byte aligned.
    if (!clip.aabbTrees.empty())
    {
        ZwRec trees = ZW_Array(zone, 32, (uint32_t)clip.aabbTrees.size());
        for (size_t i = 0; i < clip.aabbTrees.size(); ++i)
        {
            const AabbTree &t = clip.aabbTrees[i];
            ZwRec e = ZW_Elem(trees, (uint32_t)i, 32);
            SetVec(e, 0, t.origin);
            ZW_SetU16(e, 12, t.material);
            ZW_SetU16(e, 14, t.childCount);
            SetVec(e, 16, t.halfSize);
            ZW_SetU32(e, 28, t.u);
        }
        ZW_Inline(rec, 144, trees, 16);
    }
    if (!clip.models.empty())
    {
        ZwRec models = ZW_Array(zone, 72, (uint32_t)clip.models.size());
        for (size_t i = 0; i < clip.models.size(); ++i)
            SetModel(ZW_Elem(models, (uint32_t)i, 72), 0, clip.models[i]);
        ZW_Inline(rec, 152, models, 4);
    }
    // 160: brushes (80 bytes, 16-byte aligned; sides, adjacency bytes and
    // corners are references into their arrays).
    if (brushCount)
    {
        ZwRec brushes = ZW_Array(zone, 80, brushCount);
        for (uint32_t i = 0; i < brushCount; ++i)
        {
            const ClipBrush &b = clip.brushes[i];
            ZwRec e = ZW_Elem(brushes, i, 80);
            SetBrush(e, b);
            if (b.numSides)
                ZW_Ref(e, 32, ZW_Elem(sides, b.firstSide, 12));
            if (BrushEdgeBytes(clip, b))
                ZW_Ref(e, 48, ZW_Elem(edges, b.firstEdge, 1));
            if (b.numVerts)
                ZW_Ref(e, 76, ZW_Elem(brushVerts, b.firstVert, 12));
        }
        ZW_Inline(rec, 160, brushes, 16);
    }
    if (!clip.visibility.empty())
        ZW_InlineBytes(rec, 172, clip.visibility.data(), (uint32_t)clip.visibility.size(), 1);
    ZW_AssetRef(rec, 180, BuildMapEnts(zone, clip));
    ZwRec box = ZW_Record(zone, 80);
    SetBrush(box, clip.boxBrush);
    ZW_Shared(rec, 184, box, 16);
    // 260: the dynamic-entity counts; 272, 276: the two lists of definitions;
    // 280 to 316: poses (32 bytes), client records (16), server records (8)
    // and collision links (32) in block 1, as long as their counts say.
    for (int i = 0; i < 5; ++i)
        ZW_SetU16(rec, 260 + 2 * i, clip.dynEntCounts[i]);
    for (int list = 0; list < 2; ++list)
    {
        const std::vector<std::vector<uint8_t>> &defs = clip.dynEntDefs[list];
        if (defs.empty())
            continue;
        ZwRec array = ZW_Array(zone, 84, (uint32_t)defs.size());
        for (size_t i = 0; i < defs.size(); ++i)
            ZW_SetBytes(ZW_Elem(array, (uint32_t)i, 84), 0, defs[i].data(),
                        (uint32_t)(defs[i].size() < 84 ? defs[i].size() : 84));
        ZW_Inline(rec, 272 + 4 * list, array, 4);
    }
    static const uint32_t runtime[10][3] = {{280, 32, 1}, {284, 32, 2}, {288, 16, 1}, {292, 16, 2}, {296, 8, 3},
                                            {300, 8, 4},  {304, 32, 1}, {308, 32, 2}, {312, 32, 3}, {316, 32, 4}};
    for (const auto &table : runtime)
    {
        uint32_t count = clip.dynEntCounts[table[2]];
        if (count)
            ZW_Inline(rec, table[0], ZW_Reserve(zone, table[1] * count), 4, ZW_BLOCK_RUNTIME);
    }
    return rec;
}

// ComMap (64): 0 name, 8 light count, 12 lights (72 bytes, the definition
// name at 68), 16 grid bounds, 32 cell count, 36 cells (8 bytes), 40 burn
// bounds, 56 burn cell count, 60 burn cells (12 bytes, the bitmap at 8).
ZwRec BuildComMap(ZwZone *zone, const ComRecords &com, const std::string &name)
{
    ZwRec rec = ZW_Asset(zone, 64);
    ZW_SetU32(rec, 8, (uint32_t)com.lights.size());
    ZW_SetI32(rec, 16, com.gridMins[0]);
    ZW_SetI32(rec, 20, com.gridMins[1]);
    ZW_SetI32(rec, 24, com.gridMaxs[0]);
    ZW_SetI32(rec, 28, com.gridMaxs[1]);
    ZW_SetU32(rec, 32, (uint32_t)com.gridCells.size());
    ZW_SetI32(rec, 40, com.burnMins[0]);
    ZW_SetI32(rec, 44, com.burnMins[1]);
    ZW_SetI32(rec, 48, com.burnMaxs[0]);
    ZW_SetI32(rec, 52, com.burnMaxs[1]);
    ZW_SetU32(rec, 56, (uint32_t)com.burnCells.size());
    ZW_String(rec, 0, name.c_str());
    if (!com.lights.empty())
    {
        ZwRec lights = ZW_Array(zone, 72, (uint32_t)com.lights.size());
        for (size_t i = 0; i < com.lights.size(); ++i)
        {
            const ComLight &l = com.lights[i];
            ZwRec e = ZW_Elem(lights, (uint32_t)i, 72);
            ZW_SetU8(e, 0, l.type);
            ZW_SetU8(e, 1, l.flagA);
            ZW_SetU8(e, 2, l.flagB);
            ZW_SetU8(e, 3, l.flagD);
            ZW_SetU16(e, 4, l.valueC);
            SetVec(e, 8, l.vectorV);
            SetVec(e, 20, l.dir);
            SetVec(e, 32, l.origin);
            ZW_SetF32(e, 44, l.radius);
            ZW_SetF32(e, 48, l.cosOuter);
            ZW_SetF32(e, 52, l.cosInner);
            ZW_SetF32(e, 56, l.cosExpanded);
            ZW_SetF32(e, 60, l.rotationLimit);
            ZW_SetF32(e, 64, l.floatE);
            if (l.type != 0 && l.type != 1)
                ZW_String(e, 68, l.defName.c_str());
        }
        ZW_Inline(rec, 12, lights, 4);
    }
    if (!com.gridCells.empty())
    {
        ZwRec cells = ZW_Array(zone, 8, (uint32_t)com.gridCells.size());
        for (size_t i = 0; i < com.gridCells.size(); ++i)
        {
            ZwRec e = ZW_Elem(cells, (uint32_t)i, 8);
            ZW_SetU16(e, 0, com.gridCells[i].value);
            ZW_SetU8(e, 2, com.gridCells[i].a);
            ZW_SetU8(e, 3, com.gridCells[i].b);
            ZW_SetU32(e, 4, com.gridCells[i].word);
        }
        ZW_Inline(rec, 36, cells, 4);
    }
    if (!com.burnCells.empty())
    {
        ZwRec cells = ZW_Array(zone, 12, (uint32_t)com.burnCells.size());
        for (size_t i = 0; i < com.burnCells.size(); ++i)
        {
            const BurnCell &c = com.burnCells[i];
            ZwRec e = ZW_Elem(cells, (uint32_t)i, 12);
            ZW_SetI32(e, 0, c.column);
            ZW_SetI32(e, 4, c.row);
            ZW_InlineBytes(e, 8, com.burnBitmaps[c.bitmap].data(), 32, 1);
        }
        ZW_Inline(rec, 60, cells, 4);
    }
    return rec;
}
} // namespace

void AddWorldToZone(ZwZone *zone, int colMapType, const ClipRecords &clip, const ComRecords &com,
                    const std::string &name)
{
    ClipRecords named = clip;
    named.name = name;
    ZW_AddAsset(zone, colMapType, BuildColMap(zone, named));
    ZW_AddAsset(zone, ZW_TYPE_COM_MAP, BuildComMap(zone, com, name));
}
} // namespace mapwriter

namespace mapwriter
{
// GameMap (44): node count at 4, the nodes at 8 (each with its links), room
// for the base nodes at 12 (filled at level start), chain node count at 16,
// chain slot by node at 20, chain order at 24, visibility byte count at 28
// and the bytes at 32, node tree count at 36 and the tree at 40 (16-byte
// records: axis at 0; an inner one its split at 4 and two children at 8 and
// 12, a leaf its count at 8 and its node indexes at 12).
void AddPathGraphToZone(ZwZone *zone, const PathGraph &graph, const std::string &name)
{
    ZwGameMap map{};
    map.name = name.c_str();
    const uint32_t n = (uint32_t)graph.nodes.size();
    PutU32(map.record + 4, n);
    PutU32(map.record + 16, graph.chainNodeCount);
    PutU32(map.record + 28, (uint32_t)graph.vis.size());
    PutU32(map.record + 36, (uint32_t)graph.tree.size());
    for (const PathNodeRecord &node : graph.nodes)
    {
        ZwPathNode out{};
        PathNodeRecordBytes(node, out.raw);
        const std::string *strings[5] = {&node.targetname, &node.scriptLinkname, &node.scriptNoteworthy,
                                         &node.target, &node.animscript};
        for (int i = 0; i < 5; ++i)
            out.scriptStrings[i] = strings[i]->empty() ? nullptr : strings[i]->c_str();
        for (const PathLinkRecord &link : node.links)
        {
            uint8_t bytes[12] = {};
            PutF32(bytes, link.cost);
            bytes[4] = (uint8_t)link.target;
            bytes[5] = (uint8_t)(link.target >> 8);
            bytes[7] = link.negotiation;
            out.links.insert(out.links.end(), bytes, bytes + 12);
        }
        map.pathNodes.push_back(out);
    }
    auto words = [](const std::vector<uint16_t> &values) {
        std::vector<uint8_t> bytes;
        for (uint16_t v : values)
        {
            bytes.push_back((uint8_t)v);
            bytes.push_back((uint8_t)(v >> 8));
        }
        return bytes;
    };
    if (n)
    {
        map.tables.Reserve(12);
        map.tables.Set(20, words(graph.chainSlotByNode));
        map.tables.Set(24, words(graph.chainOrder));
    }
    if (!graph.vis.empty())
        map.tables.Set(32, graph.vis);
    for (const PathTreeRecord &record : graph.tree)
    {
        ZwGameMapNode out{};
        PutU32(out.raw, (uint32_t)record.axis);
        if (record.axis >= 0)
        {
            PutF32(out.raw + 4, record.value);
            for (int c = 0; c < 2; ++c)
                out.children[c] = {ZW_CHILD_REF, record.children[c]};
        }
        else
        {
            PutU32(out.raw + 8, (uint32_t)record.nodes.size());
            out.indices = record.nodes;
        }
        map.tree.push_back(out);
    }
    ZW_AddGameMap(zone, ZW_TYPE_GAME_MAP_SP, map);
}
} // namespace mapwriter
