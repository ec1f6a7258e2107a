// The collision map and world record as the engine keeps them after loading,
// worked out from a world's records. Written from the description of the
// loading steps, apart from the engine's loader, so that a map loaded from
// its file and the same world put in a zone can be compared.
#include "tools/mapwriter/mapwriter.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <utility>

namespace mapwriter
{
namespace
{
// Works out loaded records in two independent conversions, CompileClipMap for collision data and
// CompileWorldRecord for lights, grid and burn data. In CompileClipMap the order matters:
// materials are masked before brushes copy their contents, and brushes are complete before trees
// are built over them. Each leaf or model list passes through Contents and LeafTree, and Partition
// appends every tree to one shared node array, so node indices depend on the order of the calls.
// The entity text is parsed once into blocks that serve both the kept string and the static
// models.
const uint32_t CONTENT_MASK = 0xDFFFFFFBu;

struct TreeBuilder
{
    const std::vector<ClipBrush> *brushes;
    std::vector<ClipLeafBrushNode> *nodes;
    std::vector<uint16_t> *leafBrushes;   // when the list lies in it
};

// The split tree of one brush list, stored at list[0 .. count) of `store`
// (reordered in place); at is the list's position in leafBrushes, or -1.
int Partition(TreeBuilder &b, std::vector<uint16_t> &store, size_t first, int count, int64_t at,
              const float mins[3], const float maxs[3])
{
    const std::vector<ClipBrush> &brushes = *b.brushes;
    // The node takes its place before its children, so their indices are higher. The array can
    // move as it grows, so the node is looked up by index again after recursive calls.
    int index = (int)b.nodes->size();
    b.nodes->emplace_back();
    int axisBest = 0;
    float scoreBest = 0, distBest = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < count; ++i)
            for (int face = 0; face < 2; ++face)
            {
                const ClipBrush &c = brushes[store[first + i]];
                float d = face ? c.maxs[axis] : c.mins[axis];
                // Starting at -1 means that a score above 0 needs at least two brushes wholly on
                // each side.
                int above = -1, below = -1;
                float lo = FLT_MAX, hi = -FLT_MAX;
                for (int j = 0; j < count; ++j)
                {
                    const ClipBrush &o = brushes[store[first + j]];
                    if (o.mins[axis] >= d)
                    {
                        ++above;
                        lo = std::min(lo, o.mins[axis]);
                    }
                    if (o.maxs[axis] <= d)
                    {
                        ++below;
                        hi = std::max(hi, o.maxs[axis]);
                    }
                }
                int fewer = std::min(above, below);
                // With brushes at 0..10, 20..30, 40..50 and 60..70 on one axis, the face at 30 has
                // two on each side: fewer is 1, lo is 40 and hi is 30. The score is min(40 - 0, 70
                // - 30) = 40, and the split lies in the middle of the gap, at 35.
                float score = fewer < 1 ? 0.0f : (float)fewer * std::min(lo - mins[axis], maxs[axis] - hi);
                // Strictly greater, so the first of equal scores stays: lower axis, then earlier
                // brush, then its lower face.
                if (score > scoreBest)
                {
                    scoreBest = score;
                    axisBest = axis;
                    distBest = (lo + hi) / 2;
                }
            }
    // No split scores, so this is a leaf node. It copies its brush numbers, so a temporary list
    // need not outlive the building of the tree.
    if (scoreBest <= 0)
    {
        ClipLeafBrushNode &node = (*b.nodes)[(size_t)index];
        node.count = (int16_t)count;
        node.leafBrushesAt = at;
        for (int i = 0; i < count; ++i)
        {
            node.brushes.push_back(store[first + i]);
            node.contents |= brushes[store[first + i]].contents;
        }
        return index;
    }
    // The list is overwritten in place below, so the passes read from a copy.
    std::vector<uint16_t> copy(store.begin() + (long)first, store.begin() + (long)first + count);
    // A brush no thicker than nothing at the split lies on both sides; the
    // sides then fill a list of their own rather than outgrow this one.
    size_t needed = 0;
    for (uint16_t brush : copy)
    {
        float lo = brushes[brush].mins[axisBest], hi = brushes[brush].maxs[axisBest];
        // A brush lying flat exactly at distBest passes the last two tests and counts twice; any
        // other counts once.
        needed += (size_t)(lo < distBest && distBest < hi) + (lo >= distBest) + (hi <= distBest);
    }
    std::vector<uint16_t> own, *target = &store;
    size_t base = first;
    int64_t targetAt = at;
    if (needed > (size_t)count)
    {
        own.resize(needed);
        target = &own;
        base = 0;
        // Positions in the temporary list mean nothing in leafBrushes, so the subtrees get -1.
        targetAt = -1;
    }
    // The list is laid out as crossing brushes, then side 0, then side 1, which gives each subtree
    // one unbroken run.
    int placed = 0;
    for (uint16_t brush : copy)
        if (brushes[brush].mins[axisBest] < distBest && distBest < brushes[brush].maxs[axisBest])
            (*target)[base + placed++] = brush;
    int32_t contents = 0;
    if (placed)
    {
        // The crossing subtree starts right behind this node, at index + 1, and a count of -1
        // marks that it is there. It reorders only its own run, so the sides can still be written
        // after it.
        int crossing = Partition(b, *target, base, placed, targetAt, mins, maxs);
        contents |= (*b.nodes)[(size_t)crossing].contents;
        (*b.nodes)[(size_t)index].count = -1;
    }
    float range = FLT_MAX, rangeAfter[2];
    int start[2], n[2];
    for (int side = 0; side < 2; ++side)
    {
        start[side] = placed;
        for (uint16_t brush : copy)
        {
            const ClipBrush &c = brushes[brush];
            if (side == 0 ? !(c.mins[axisBest] >= distBest) : !(c.maxs[axisBest] <= distBest))
                continue;
            (*target)[base + placed++] = brush;
            range = std::min(range, side == 0 ? c.mins[axisBest] - distBest : distBest - c.maxs[axisBest]);
        }
        n[side] = placed - start[side];
        // The first value covers side 0 alone, the second both sides. With the split at 35 both
        // are 5, so side 0's box starts at 40 and side 1's ends at 30. If side 0 comes nearer to
        // the split than side 1, the box of side 1 is looser than its brushes.
        rangeAfter[side] = range;
    }
    for (int side = 0; side < 2; ++side)
    {
        float childMins[3] = {mins[0], mins[1], mins[2]}, childMaxs[3] = {maxs[0], maxs[1], maxs[2]};
        if (side == 0)
            childMins[axisBest] = distBest + rangeAfter[0];
        else
            childMaxs[axisBest] = distBest - rangeAfter[1];
        // The child is stored as a distance from this node, in 16 bits.
        int child = Partition(b, *target, base + (size_t)start[side], n[side],
                              targetAt < 0 ? -1 : targetAt + start[side], childMins, childMaxs);
        (*b.nodes)[(size_t)index].childOffset[side] = (uint16_t)(child - index);
        contents |= (*b.nodes)[(size_t)child].contents;
    }
    ClipLeafBrushNode &node = (*b.nodes)[(size_t)index];
    node.axis = (uint8_t)axisBest;
    node.dist = distBest;
    node.range = range;
    // Crossing brushes and both sides are merged, so a node's contents cover everything below it.
    node.contents |= contents;
    return index;
}

// Partition gets the exact bounds, since its scores depend on them; only the leaf's stored bounds
// are widened. A brush at 0..64 gives -0.125..64.125. An empty list leaves the leaf's bounds and
// node as they were.
void LeafTree(TreeBuilder &b, ClipLeaf &leaf, std::vector<uint16_t> &store, size_t first, int count, int64_t at)
{
    if (!count)
        return;
    float mins[3], maxs[3];
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = FLT_MAX;
        maxs[k] = -FLT_MAX;
        for (int i = 0; i < count; ++i)
        {
            mins[k] = std::min(mins[k], (*b.brushes)[store[first + (size_t)i]].mins[k]);
            maxs[k] = std::max(maxs[k], (*b.brushes)[store[first + (size_t)i]].maxs[k]);
        }
        leaf.mins[k] = mins[k] - 0.125f;
        leaf.maxs[k] = maxs[k] + 0.125f;
    }
    leaf.leafBrushNode = Partition(b, store, first, count, at, mins, maxs);
}

// Brush and terrain contents are gathered apart, both from the clip records, so the material flags
// must already be masked.
void Contents(const ClipRecords &clip, ClipLeaf &leaf, const std::vector<uint16_t> &list)
{
    for (uint16_t brush : list)
        leaf.brushContents |= clip.brushes[brush].contents;
    for (int i = 0; i < leaf.aabbCount; ++i)
        leaf.terrainContents |= (int32_t)clip.materials[clip.aabbTrees[leaf.firstAabb + (size_t)i].material].contentFlags;
}

// Entity blocks: the text of each { } block with the spawn variables in it.
struct Block
{
    size_t begin, end;   // from the end of the previous block to this one's '}'
    std::vector<std::pair<std::string, std::string>> vars;
};

// Moves p past the token it reads and returns false only when no token is left. Control characters
// separate tokens just as spaces do. Quoted text comes back without its quotes, and an unquoted
// brace is a token of its own even when it touches a word.
bool Token(const std::string &text, size_t &p, std::string &out)
{
    while (p < text.size() && (unsigned char)text[p] <= ' ')
        ++p;
    if (p >= text.size())
        return false;
    out.clear();
    if (text[p] == '"')
    {
        size_t close = text.find('"', p + 1);
        out = text.substr(p + 1, close - p - 1);
        p = close + 1;
    }
    else if (text[p] == '{' || text[p] == '}')
        out = text[p++];
    else
        while (p < text.size() && (unsigned char)text[p] > ' ' && text[p] != '"' && text[p] != '{' && text[p] != '}')
            out += text[p++];
    return true;
}

// Parsing ends at the first token that is not an opening brace, so text after the last block
// belongs to no block.
std::vector<Block> Blocks(const std::string &text)
{
    std::vector<Block> blocks;
    size_t p = 0, previous = 0;
    std::string token, key, value;
    while (Token(text, p, token) && token == "{")
    {
        Block block;
        // Starting where the previous block ended keeps the white space between them, so kept
        // blocks can be joined without a separator.
        block.begin = previous;
        // Keys and values are cut to 63 characters; the raw text of the block is not.
        while (Token(text, p, key) && key != "}" && Token(text, p, value))
            block.vars.emplace_back(key.substr(0, 63), value.substr(0, 63));
        block.end = p;
        previous = p;
        blocks.push_back(block);
    }
    return blocks;
}

bool SameText(const std::string &a, const char *b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    // The casts matter because tolower is undefined for negative values other than EOF.
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

// The first matching key wins, whatever its case. The pointer leads into block and lasts only as
// long as it does; null means the key is absent.
const std::string *Var(const Block &block, const char *key)
{
    for (const auto &kv : block.vars)
        if (SameText(kv.first, key))
            return &kv.second;
    return nullptr;
}

// True for entities left out of the kept string. A block without a classname stays, and a light
// goes only when it has no pl# key.
bool Filtered(const Block &block)
{
    static const char *const names[] = {"misc_model",          "misc_prefab",         "dyn_brushmodel",
                                        "dyn_model",           "dyn_pointconstraint", "dyn_distanceconstraint",
                                        "dyn_hingeconstraint", "reflection_probe",    "info_corona",
                                        "info_null",           "func_group"};
    const std::string *classname = Var(block, "classname");
    if (!classname)
        return false;
    for (const char *name : names)
        if (SameText(*classname, name))
            return true;
    return SameText(*classname, "light") && !Var(block, "pl#");
}

// Angles are in degrees. All zeros give the identity, and {0, 90, 0} gives forward (0, 1, 0), left
// (-1, 0, 0) and up (0, 0, 1), apart from rounding.
void AxisOfAngles(const float angles[3], float axis[3][3])
{
    const double toRadians = 3.14159265358979323846 / 180.0;
    float sp = (float)sin(angles[0] * toRadians), cp = (float)cos(angles[0] * toRadians);
    float sy = (float)sin(angles[1] * toRadians), cy = (float)cos(angles[1] * toRadians);
    float sr = (float)sin(angles[2] * toRadians), cr = (float)cos(angles[2] * toRadians);
    float forward[3] = {cp * cy, cp * sy, -sp};
    float left[3] = {sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp};
    float up[3] = {cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp};
    for (int k = 0; k < 3; ++k)
    {
        axis[0][k] = forward[k];
        axis[1][k] = left[k];
        axis[2][k] = up[k];
    }
}

void StaticModels(ClipRecords &clip, const std::vector<Block> &blocks, const std::vector<ModelBox> &boxes)
{
    for (const Block &block : blocks)
    {
        const std::string *classname = Var(block, "classname");
        if (!classname || !SameText(*classname, "misc_model"))
            continue;
        ClipStaticModel m{};
        float angles[3] = {0, 0, 0}, scale = 1;
        // Unlike in Var, the last of several equal keys wins here. Numbers that sscanf cannot read
        // leave the defaults in place.
        for (const auto &kv : block.vars)
        {
            if (SameText(kv.first, "model"))
            {
                m.model = kv.second;
                // Both xmodel/crate and xmodel\crate become crate. The prefix is matched in any
                // case, but the box lookup below compares names exactly.
                if (m.model.size() > 6 && SameText(m.model.substr(0, 6), "xmodel") &&
                    (m.model[6] == '/' || m.model[6] == '\\'))
                    m.model = m.model.substr(7);
            }
            else if (SameText(kv.first, "origin"))
                sscanf(kv.second.c_str(), "%f %f %f", &m.origin[0], &m.origin[1], &m.origin[2]);
            else if (SameText(kv.first, "angles"))
                sscanf(kv.second.c_str(), "%f %f %f", &angles[0], &angles[1], &angles[2]);
            else if (SameText(kv.first, "modelscale"))
                sscanf(kv.second.c_str(), "%f", &scale);
        }
        const ModelBox *box = nullptr;
        for (const ModelBox &b : boxes)
            if (b.name == m.model)
                box = &b;
        if (!box)
            continue;   // a model without collision is not kept
        float axis[3][3];
        AxisOfAngles(angles, axis);
        // The transpose of a rotation is its inverse, and dividing by scale undoes the scaling
        // too. At scale 2 and angles {0, 90, 0}, axis[0][1] is 1, so invScaledAxis[1][0] is 0.5.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m.invScaledAxis[i][j] = axis[j][i] / scale;
        for (int k = 0; k < 3; ++k)
        {
            m.mins[k] = box->mins[k];
            m.maxs[k] = box->maxs[k];
            m.absmin[k] = FLT_MAX;
            m.absmax[k] = -FLT_MAX;
        }
        // Bits 0, 1 and 2 pick the maximum on x, y and z, so corner 5 is max x, min y, max z. All
        // eight are turned, since after a rotation a different corner can be the outermost.
        for (int corner = 0; corner < 8; ++corner)
        {
            float p[3] = {(corner & 1 ? box->maxs : box->mins)[0], (corner & 2 ? box->maxs : box->mins)[1],
                          (corner & 4 ? box->maxs : box->mins)[2]};
            for (int k = 0; k < 3; ++k)
            {
                float v = axis[0][k] * scale * p[0] + axis[1][k] * scale * p[1] + axis[2][k] * scale * p[2];
                m.absmin[k] = std::min(m.absmin[k], v);
                m.absmax[k] = std::max(m.absmax[k], v);
            }
        }
        for (int k = 0; k < 3; ++k)
        {
            m.absmin[k] += m.origin[k];
            m.absmax[k] += m.origin[k];
        }
        clip.staticModels.push_back(m);
    }
}
} // namespace

ClipRecords CompileClipMap(const World &w, const std::vector<ModelBox> &modelBoxes, const std::string &name)
{
    ClipRecords clip;
    clip.name = name;
    clip.materials = w.materials;
    // Clears bits 0x4 and 0x20000000 before brushes and leaves take over the flags.
    for (Material &m : clip.materials)
        m.contentFlags &= CONTENT_MASK;
    for (const PlaneRec &p : w.planes)
    {
        ClipPlane out{{p.normal[0], p.normal[1], p.normal[2]}, p.dist, 3, 0};
        // The type is the axis whose component is exactly 1, otherwise 3. A normal of (-1, 0, 0)
        // therefore keeps type 3 and gets signbits 1.
        for (int k = 2; k >= 0; --k)
            if (p.normal[k] == 1.0f)
                out.type = (uint8_t)k;
        for (int k = 0; k < 3; ++k)
            if (p.normal[k] < 0)
                out.signbits |= (uint8_t)(1 << k);
        clip.planes.push_back(out);
    }
    uint32_t edgeAt = 0, vertAt = 0;
    for (const Brush &b : w.brushes)
    {
        ClipBrush out{};
        out.contents = (int32_t)clip.materials[(size_t)b.material].contentFlags;
        out.numSides = (uint32_t)b.sides.size();
        out.firstSide = (uint32_t)clip.sides.size();
        out.firstEdge = edgeAt;
        out.numVerts = (uint32_t)(b.corners.size() / 3);
        out.firstVert = vertAt;
        vertAt += out.numVerts;
        // Edge offset within the brush, running over the axial faces and then the sides. With 4
        // edges on each axial face they start at 0, 4 and so on to 20, and the first side starts
        // at 24.
        int16_t sum = 0;
        for (int s = 0; s < 6; ++s)
        {
            // The six faces run min x, max x, min y, max y, min z, max z.
            int face = s & 1, axis = s >> 1;
            (face ? out.maxs : out.mins)[axis] = face ? b.maxs[axis] : b.mins[axis];
            out.axialMaterial[face][axis] = (int16_t)b.axialMaterial[s];
            out.edgeCount[face][axis] = b.axialEdges[s];
            out.firstAdjacent[face][axis] = sum;
            sum = (int16_t)(sum + b.axialEdges[s]);
        }
        for (const SideRec &s : b.sides)
        {
            clip.sides.push_back({s.plane, s.material, sum, s.edges});
            sum = (int16_t)(sum + s.edges);
        }
        edgeAt += (uint32_t)sum;
        clip.brushes.push_back(out);
    }
    clip.brushEdges.assign(edgeAt, 0);   // the map writer's adjacency bytes are zeros
    // The brushes are walked in the same order as above, so the firstVert values match.
    for (const Brush &b : w.brushes)
        clip.brushVerts.insert(clip.brushVerts.end(), b.corners.begin(), b.corners.end());
    clip.nodes = w.nodes;
    clip.aabbTrees = w.aabbTrees;
    clip.partitions = w.partitions;
    for (const uint32_t brush : w.leafBrushes)
        clip.leafBrushes.push_back((uint16_t)brush);
    clip.leafSurfaces = w.leafSurfaces;
    clip.verts = w.collisionVerts;
    clip.vertexIndices = w.vertexIndices;
    clip.triIndices = w.triIndices;
    clip.walkable = w.walkable;
    clip.borders = w.borders;

    TreeBuilder b{&clip.brushes, &clip.leafBrushNodes, &clip.leafBrushes};
    clip.leafBrushNodes.emplace_back();   // node 0
    int maxCluster = -1;
    for (const Leaf &l : w.leaves)
    {
        ClipLeaf leaf;
        leaf.cluster = (int16_t)l.cluster;
        leaf.firstAabb = (uint16_t)l.firstAabb;
        leaf.aabbCount = (uint16_t)l.aabbCount;
        maxCluster = std::max(maxCluster, l.cluster);
        std::vector<uint16_t> list(clip.leafBrushes.begin() + l.firstLeafBrush,
                                   clip.leafBrushes.begin() + l.firstLeafBrush + l.leafBrushCount);
        Contents(clip, leaf, list);
        // Partition may reorder this leaf's slice of clip.leafBrushes, so the array can differ in
        // order from the world's.
        LeafTree(b, leaf, clip.leafBrushes, l.firstLeafBrush, (int)l.leafBrushCount, l.firstLeafBrush);
        clip.leaves.push_back(leaf);
    }
    std::vector<std::vector<uint16_t>> modelLists(w.models.size());
    for (size_t i = 0; i < w.models.size(); ++i)
    {
        const Model &m = w.models[i];
        ClipModel out{};
        float extent[3];
        for (int k = 0; k < 3; ++k)
        {
            out.mins[k] = m.mins[k] - 1;
            out.maxs[k] = m.maxs[k] + 1;
            // The radius is measured from the origin, not the box centre, to the farthest possible
            // corner. Model bounds of -64..64 widen to 65 on each axis and give about 112.6.
            extent[k] = std::max(fabsf(out.mins[k]), fabsf(out.maxs[k]));
        }
        out.radius = sqrtf(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]);
        clip.models.push_back(out);
    }
    // Model 0 gets bounds and a radius above but no leaf here. The other models' lists lie outside
    // leafBrushes, hence the position of -1.
    for (size_t i = 1; i < w.models.size(); ++i)
    {
        const Model &m = w.models[i];
        ClipLeaf &leaf = clip.models[i].leaf;
        leaf.firstAabb = (uint16_t)m.firstAabb;
        leaf.aabbCount = (uint16_t)m.aabbCount;
        leaf.cluster = 0;
        std::vector<uint16_t> &list = modelLists[i];
        for (uint32_t j = 0; j < m.brushCount; ++j)
            list.push_back((uint16_t)(m.firstBrush + j));
        Contents(clip, leaf, list);
        LeafTree(b, leaf, list, 0, (int)list.size(), -1);
    }
    // The box hull: a brush of every content after the last, in a model of its own.
    clip.boxBrush = ClipBrush{};
    // All bits set, so the box matches any content mask that is not zero.
    clip.boxBrush.contents = -1;
    for (int face = 0; face < 2; ++face)
        for (int axis = 0; axis < 3; ++axis)
            clip.boxBrush.axialMaterial[face][axis] = -1;
    clip.boxModel = ClipModel{};
    clip.boxModel.leaf.brushContents = -1;
    clip.boxModel.leaf.cluster = 0;
    for (int k = 0; k < 3; ++k)
    {
        clip.boxModel.leaf.mins[k] = FLT_MAX;
        clip.boxModel.leaf.maxs[k] = -FLT_MAX;
    }
    ClipLeafBrushNode box;
    box.count = 1;
    box.contents = -1;
    // boxBrush is not in clip.brushes; its number is one past the last brush there.
    box.brushes = {(uint16_t)clip.brushes.size()};
    clip.boxModel.leaf.leafBrushNode = (int32_t)clip.leafBrushNodes.size();
    clip.leafBrushNodes.push_back(box);

    if (w.vised)
    {
        clip.vised = true;
        clip.numClusters = (int32_t)w.numClusters;
        clip.clusterBytes = (int32_t)w.clusterBytes;
        clip.visibility = w.visibility;
    }
    else
    {
        int clusters = maxCluster + 1;
        // One row of cluster bits, rounded up to a multiple of 8 bytes: 1 cluster takes 8 bytes,
        // 65 take 16 and none takes 0. Every bit is set, so nothing is hidden in a world without
        // visibility data.
        clip.clusterBytes = ((clusters + 63) >> 3) & ~7;
        clip.numClusters = 1;
        clip.visibility.assign((size_t)clip.clusterBytes, 0xFF);
    }
    std::vector<Block> blocks = Blocks(w.entities);
    for (const Block &block : blocks)
        if (!Filtered(block))
            clip.entityString += w.entities.substr(block.begin, block.end - block.begin);
    // This gets the unfiltered blocks, because Filtered drops the misc_model entities it looks
    // for.
    StaticModels(clip, blocks, modelBoxes);
    return clip;
}

ComRecords CompileWorldRecord(const WorldRecord &record, uint32_t version)
{
    ComRecords com;
    // Up to version 14 the record's lights are not read; the result is two fixed lights, a zeroed
    // one and one of type 1.
    if (version <= 14)
    {
        com.lights.resize(2);
        for (ComLight &l : com.lights)
            l = ComLight{};
        com.lights[1].type = 1;
    }
    else
    {
        // Versions 15 and 16 take fixed values for the longer fields.
        bool longForm = version >= 17;
        for (const PrimaryLight &in : record.lights)
        {
            ComLight l{};
            l.type = in.type;
            l.flagB = in.flagB;
            l.flagA = longForm ? in.flagA : 0;
            l.flagD = longForm ? in.flagD : 0;
            l.valueC = longForm ? in.valueC : 1000;
            l.rotationLimit = longForm ? in.rotationLimit : 1.0f;
            l.floatE = longForm ? in.floatE : 0;
            memcpy(l.vectorV, in.vectorV, sizeof(l.vectorV));
            memcpy(l.dir, in.dir, sizeof(l.dir));
            memcpy(l.origin, in.origin, sizeof(l.origin));
            l.radius = in.radius;
            l.cosOuter = in.cosOuter;
            l.cosInner = in.cosInner;
            l.cosExpanded = in.cosOuter;
            if (l.type != 0 && l.type != 1)
            {
                l.defName = in.defName;
                if (longForm)
                {
                    // The inner cone has to be the narrower one, so its cosine must be larger. If
                    // not, it is set a quarter of the way from the outer cosine to 1: 0.8 gives
                    // 0.85.
                    if (l.cosOuter >= l.cosInner)
                        l.cosInner = l.cosOuter * 0.75f + 0.25f;
                    // cosExpanded is the cosine of the outer angle plus the rotation angle, by the
                    // addition formula. Two cosines of 0.5 are 60 degrees each and give 0.25 -
                    // 0.75 = -0.5, which is 120 degrees. From a sum of 180 degrees on it is held
                    // at -1, as the cosine would rise again.
                    if (l.rotationLimit == 1.0f)
                        l.cosExpanded = l.cosOuter;
                    else if (-l.cosOuter >= l.rotationLimit)
                        l.cosExpanded = -1.0f;
                    else
                        l.cosExpanded = l.cosOuter * l.rotationLimit -
                                        sqrtf((1 - l.cosOuter * l.cosOuter) * (1 - l.rotationLimit * l.rotationLimit));
                }
            }
            com.lights.push_back(l);
        }
    }
    // The bounds come as both minimums, then both maximums. The grid is taken from version 27 on
    // and the burn map from 24 on; otherwise their fields keep their defaults.
    if (version > 26 && record.hasGrid)
    {
        com.gridMins[0] = record.gridBounds[0];
        com.gridMins[1] = record.gridBounds[1];
        com.gridMaxs[0] = record.gridBounds[2];
        com.gridMaxs[1] = record.gridBounds[3];
        com.gridCells = record.gridCells;
    }
    if (version >= 24 && record.hasBurnMap)
    {
        com.burnMins[0] = record.burnBounds[0];
        com.burnMins[1] = record.burnBounds[1];
        com.burnMaxs[0] = record.burnBounds[2];
        com.burnMaxs[1] = record.burnBounds[3];
        com.burnCells = record.burnCells;
        // Sorted by row, then column; cells at the same place keep the record's order. The bitmaps
        // are not moved along with them.
        std::stable_sort(com.burnCells.begin(), com.burnCells.end(), [](const BurnCell &a, const BurnCell &c) {
            return a.row != c.row ? a.row < c.row : a.column < c.column;
        });
        com.burnBitmaps = record.burnBitmaps;
        // Each bitmap ends up at exactly 32 bytes, with short ones padded by zeros and longer ones
        // cut.
        for (std::vector<uint8_t> &bitmap : com.burnBitmaps)
            bitmap.resize(32, 0);
    }
    return com;
}
} // namespace mapwriter
