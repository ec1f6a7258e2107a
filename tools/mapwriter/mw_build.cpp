// A world's records from its shapes: brushes with their sides and corner
// points, an axial BSP tree whose leaves list the brushes they touch, terrain
// triangles in partitions under collision trees, and inline models.
#include "tools/mapwriter/mapwriter.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace mapwriter
{
namespace
{
// Turns described shapes into the flat, index-linked records of a World. BuildWorld drives one
// Builder, whose methods append to the shared World w, so a record's index is its position when it
// was added and the order of calls matters. World brushes come first, then terrain, then the BSP
// tree, which reads the brush and terrain bounds gathered by the two earlier steps. Inline models
// come last: their brushes follow the world's in the same list but stay out of the tree.
const int PARTITION_TRIANGLES = 8;
const int TREE_FANOUT = 4;
const int MAX_DEPTH = 48;

// Starts inside out, with mins above maxs, so that the first point added sets both ends on all
// three axes.
struct Bounds
{
    float mins[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float maxs[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    void Add(const float *p)
    {
        for (int k = 0; k < 3; ++k)
        {
            mins[k] = std::min(mins[k], p[k]);
            maxs[k] = std::max(maxs[k], p[k]);
        }
    }
    void Add(const Bounds &b)
    {
        Add(b.mins);
        Add(b.maxs);
    }
    // One axis is enough, since adding a point changes all three together.
    bool Empty() const { return mins[0] > maxs[0]; }
    // Limits count as part of the box, so two boxes that share just a face touch.
    bool Touches(const Bounds &b) const
    {
        for (int k = 0; k < 3; ++k)
            if (b.mins[k] > maxs[k] || b.maxs[k] < mins[k])
                return false;
        return true;
    }
};

struct Builder
{
    World w;
    std::map<std::tuple<float, float, float, float>, uint32_t> planeIndex;
    std::vector<Bounds> brushBounds;   // of the world's brushes
    std::vector<Bounds> rootBounds;    // of each terrain patch's root tree
    int leafBrushLimit = 8;

    // Gives equal planes one index, for brush sides and tree nodes alike. The match is exact, with
    // no tolerance, and a plane facing the other way is a separate record.
    uint32_t Plane(float nx, float ny, float nz, float dist)
    {
        auto key = std::make_tuple(nx, ny, nz, dist);
        auto it = planeIndex.find(key);
        if (it != planeIndex.end())
            return it->second;
        uint32_t index = (uint32_t)w.planes.size();
        w.planes.push_back({{nx, ny, nz}, dist});
        planeIndex[key] = index;
        return index;
    }

    // Corner points: where three of the brush's planes meet inside all of them.
    static std::vector<float> Corners(const BrushDesc &b)
    {
        // An uncut box needs no plane work: its eight corners are known.
        if (b.sides.empty())
            return {b.mins[0], b.mins[1], b.mins[2], b.maxs[0], b.maxs[1], b.maxs[2],
                    b.mins[0], b.maxs[1], b.mins[2], b.maxs[0], b.mins[1], b.maxs[2],
                    b.mins[0], b.mins[1], b.maxs[2], b.maxs[0], b.maxs[1], b.mins[2],
                    b.mins[0], b.maxs[1], b.maxs[2], b.maxs[0], b.mins[1], b.mins[2]};
        std::vector<std::array<double, 4>> planes;
        for (int k = 0; k < 3; ++k)
        {
            // Each plane is a normal and a distance, with the inside where normal . p <= dist. The
            // lower limit is therefore negated: x >= 16 becomes -x <= -16.
            std::array<double, 4> lo = {0, 0, 0, -b.mins[k]}, hi = {0, 0, 0, b.maxs[k]};
            lo[k] = -1;
            hi[k] = 1;
            planes.push_back(lo);
            planes.push_back(hi);
        }
        for (const SideDesc &s : b.sides)
            planes.push_back({s.normal[0], s.normal[1], s.normal[2], s.dist});
        std::vector<float> corners;
        size_t n = planes.size();
        // Tries each set of three planes once. A box with one sloped side has 7 planes and so 35
        // sets.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                for (size_t k = j + 1; k < n; ++k)
                {
                    const auto &a = planes[i], &c = planes[j], &d = planes[k];
                    double det = a[0] * (c[1] * d[2] - c[2] * d[1]) - a[1] * (c[0] * d[2] - c[2] * d[0]) +
                                 a[2] * (c[0] * d[1] - c[1] * d[0]);
                    // Parallel planes, or three that share a direction, meet in no single point,
                    // and the division below would fail.
                    if (fabs(det) < 1e-9)
                        continue;
                    double p[3];
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        // Cramer's rule: the column of the wanted axis is replaced by the three
                        // distances, and that determinant is divided by det.
                        double m[3][3] = {{a[0], a[1], a[2]}, {c[0], c[1], c[2]}, {d[0], d[1], d[2]}};
                        m[0][axis] = a[3];
                        m[1][axis] = c[3];
                        m[2][axis] = d[3];
                        p[axis] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                                   m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                                   m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
                                  det;
                    }
                    bool inside = true;
                    // The slack of 0.01 keeps a point from being rejected by its own three planes
                    // through rounding. It is a true distance when the normals have unit length.
                    for (const auto &q : planes)
                        if (q[0] * p[0] + q[1] * p[1] + q[2] * p[2] - q[3] > 0.01)
                            inside = false;
                    bool known = false;
                    // Where more than three planes meet, several sets give the same corner, which
                    // is kept once.
                    for (size_t at = 0; inside && at < corners.size(); at += 3)
                        if (fabs(corners[at] - p[0]) < 0.01 && fabs(corners[at + 1] - p[1]) < 0.01 &&
                            fabs(corners[at + 2] - p[2]) < 0.01)
                            known = true;
                    // A brush keeps at most 255 corners, three floats each; further ones are
                    // dropped.
                    if (inside && !known && corners.size() < 3 * 255)
                        for (int axis = 0; axis < 3; ++axis)
                            corners.push_back((float)p[axis]);
                }
        return corners;
    }

    void AddBrush(const BrushDesc &b)
    {
        Brush out{};
        memcpy(out.mins, b.mins, sizeof(out.mins));
        memcpy(out.maxs, b.maxs, sizeof(out.maxs));
        // The six box faces all take the brush's own material; a sloped side brings its own.
        for (uint32_t &m : out.axialMaterial)
            m = b.material;
        out.material = (int16_t)b.material;
        for (const SideDesc &s : b.sides)
            out.sides.push_back({Plane(s.normal[0], s.normal[1], s.normal[2], s.dist), s.material, 0});
        out.corners = Corners(b);
        w.brushes.push_back(out);
    }

    // A patch of triangles: its vertices, partitions of a few triangles each
    // and a tree of collision boxes over them, whose root is rootIndex.
    void AddTerrain(const TerrainDesc &t, uint32_t rootIndex)
    {
        // Vertices are shared within one patch, on exact coordinates; another patch adds its own
        // copy of an equal point.
        std::map<std::tuple<float, float, float>, uint16_t> vertexIndex;
        auto vertex = [&](const float *p) {
            auto key = std::make_tuple(p[0], p[1], p[2]);
            auto it = vertexIndex.find(key);
            if (it != vertexIndex.end())
                return it->second;
            // Counts the vertices of the whole world, so the indexes of a later patch carry on
            // from the earlier ones.
            uint16_t index = (uint16_t)(w.collisionVerts.size() / 3);
            w.collisionVerts.insert(w.collisionVerts.end(), p, p + 3);
            vertexIndex[key] = index;
            return index;
        };
        std::vector<Bounds> partBounds;
        std::vector<uint32_t> parts;
        // Twenty triangles make partitions of 8, 8 and 4.
        for (size_t first = 0; first < t.triangles.size(); first += PARTITION_TRIANGLES)
        {
            size_t count = std::min<size_t>(PARTITION_TRIANGLES, t.triangles.size() - first);
            Partition p{};
            p.triCount = (uint8_t)count;
            // Both starts are read before this partition's triangles and vertex list are appended,
            // so they point at its first entries.
            p.firstTri = (uint32_t)(w.triIndices.size() / 3);
            p.fuind = (uint32_t)w.vertexIndices.size();
            Bounds bounds;
            // The partition's vertices without repeats, in the order first met: two triangles that
            // share an edge give six triangle indexes but four entries here.
            std::vector<uint16_t> distinct;
            for (size_t i = first; i < first + count; ++i)
            {
                const TriangleDesc &tri = t.triangles[i];
                for (int c = 0; c < 3; ++c)
                {
                    uint16_t v = vertex(tri.v[c]);
                    w.triIndices.push_back(v);
                    if (std::find(distinct.begin(), distinct.end(), v) == distinct.end())
                        distinct.push_back(v);
                    bounds.Add(tri.v[c]);
                }
                // Edges of a floor-like triangle can be walked on.
                float e1[3], e2[3];
                for (int k = 0; k < 3; ++k)
                {
                    e1[k] = tri.v[1][k] - tri.v[0][k];
                    e2[k] = tri.v[2][k] - tri.v[0][k];
                }
                // The cross product of two edges, whose length is 0 for a triangle without area.
                float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
                float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // Takes slopes up to about 45 degrees. The absolute value makes the winding
                // irrelevant, and the length test comes first so that a triangle without area is
                // not divided by 0.
                if (len > 0 && fabsf(n[2]) / len > 0.7f)
                {
                    // The triangle just appended, counted over the whole world as the bits are.
                    size_t tri3 = w.triIndices.size() / 3 - 1;
                    // Three bits a triangle, lowest bit first: triangle 5 has bits 15 to 17, which
                    // are bit 7 of byte 1 and bits 0 and 1 of byte 2.
                    for (size_t bit = 3 * tri3; bit < 3 * tri3 + 3; ++bit)
                    {
                        if (w.walkable.size() <= bit / 8)
                            w.walkable.resize(bit / 8 + 1, 0);
                        w.walkable[bit / 8] |= (uint8_t)(1 << (bit % 8));
                    }
                }
            }
            w.vertexIndices.insert(w.vertexIndices.end(), distinct.begin(), distinct.end());
            p.nuinds = (uint32_t)distinct.size();
            parts.push_back((uint32_t)w.partitions.size());
            w.partitions.push_back(p);
            partBounds.push_back(bounds);
        }
        size_t triangles = w.triIndices.size() / 3;
        // Steep triangles at the end have not grown the array, so it is filled up with zeros to
        // cover them: 3 triangles need 9 bits and so 2 bytes.
        if (w.walkable.size() < (3 * triangles + 7) / 8)
            w.walkable.resize((3 * triangles + 7) / 8, 0);
        Bounds all;
        for (const Bounds &b : partBounds)
            all.Add(b);
        // Must stay in step with the root trees: entry r is the box of tree r, which MakeLeaf
        // relies on.
        rootBounds.push_back(all);
        Tree(rootIndex, t.material, parts, partBounds, 0, parts.size());
    }

    void SetTree(uint32_t index, const Bounds &b, uint32_t material)
    {
        // The reference holds because nothing here grows aabbTrees.
        AabbTree &t = w.aabbTrees[index];
        for (int k = 0; k < 3; ++k)
        {
            t.origin[k] = (b.mins[k] + b.maxs[k]) * 0.5f;
            t.halfSize[k] = (b.maxs[k] - b.mins[k]) * 0.5f;
        }
        t.material = (uint16_t)material;
    }

    // The tree node at index over partitions [first, last): a leaf for one
    // partition, else up to four children laid out together after it.
    void Tree(uint32_t index, uint32_t material, const std::vector<uint32_t> &parts,
              const std::vector<Bounds> &partBounds, size_t first, size_t last)
    {
        Bounds b;
        for (size_t i = first; i < last; ++i)
            b.Add(partBounds[i]);
        SetTree(index, b, material);
        // The meaning of u depends on childCount: with 0 it is a partition index, otherwise the
        // index of the first child.
        if (last - first == 1)
        {
            w.aabbTrees[index].childCount = 0;
            w.aabbTrees[index].u = parts[first];
            return;
        }
        size_t n = last - first;
        size_t children = std::min<size_t>(TREE_FANOUT, n);
        // All children are reserved before any of them is filled in, so siblings lie side by side
        // and deeper levels follow them. The resize may move the array, which is why the node is
        // reached by index afterwards.
        uint32_t firstChild = (uint32_t)w.aabbTrees.size();
        w.aabbTrees.resize(w.aabbTrees.size() + children);
        w.aabbTrees[index].childCount = (uint16_t)children;
        w.aabbTrees[index].u = firstChild;
        // Shares the partitions out evenly: 6 over 4 children gives 1, 2, 1 and 2. There are never
        // more children than partitions, so none is empty and the recursion ends.
        for (size_t c = 0; c < children; ++c)
            Tree(firstChild + (uint32_t)c, material, parts, partBounds, first + n * c / children,
                 first + n * (c + 1) / children);
    }

    Leaf MakeLeaf(const std::vector<uint32_t> &items, const Bounds &region)
    {
        // The start of the brush list is read before the insert below moves the end.
        Leaf leaf{0, 0, 0, (uint32_t)w.leafBrushes.size(), (uint32_t)items.size()};
        w.leafBrushes.insert(w.leafBrushes.end(), items.begin(), items.end());
        // The terrain roots that reach into the leaf, as one range.
        int lo = -1, hi = -1;
        // A leaf stores one start and one count, so gaps are filled: if roots 1 and 3 touch it,
        // the range is 1 to 3 and root 2 is listed as well.
        for (size_t r = 0; r < rootBounds.size(); ++r)
            if (region.Touches(rootBounds[r]))
            {
                if (lo < 0)
                    lo = (int)r;
                hi = (int)r;
            }
        if (lo >= 0)
        {
            leaf.firstAabb = (uint32_t)lo;
            leaf.aabbCount = (uint32_t)(hi - lo + 1);
        }
        return leaf;
    }

    // Returns the child value of what it made: a node index, or -1 - leaf.
    int32_t Split(std::vector<uint32_t> items, const Bounds &region, int depth, bool mustSplit)
    {
        // The longest axis of the region; on a tie the lower one.
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (region.maxs[k] - region.mins[k] > region.maxs[axis] - region.mins[axis])
                axis = k;
        float dist = 0;
        bool found = false;
        // mustSplit is set for the root alone and overrides both limits. Elsewhere a short enough
        // list or the greatest depth makes a leaf.
        if (!mustSplit && ((int)items.size() <= leafBrushLimit || depth >= MAX_DEPTH))
            found = false;
        else
        {
            // The face of the median brush on the longest axis that separates
            // the brushes: a plane along brush faces cuts few of them.
            for (int tries = 0; tries < 3 && !found; ++tries, axis = (axis + 1) % 3)
            {
                std::vector<float> faces;
                for (uint32_t i : items)
                    faces.push_back(brushBounds[i].mins[axis]);
                std::sort(faces.begin(), faces.end());
                // Three brushes 10 wide with lower faces at 0, 100 and 200 give 100: two in front,
                // one behind. Without brushes, the middle of the region is used, rounded down.
                dist = faces.empty() ? floorf((region.mins[axis] + region.maxs[axis]) * 0.5f) : faces[faces.size() / 2];
                size_t front = 0, back = 0;
                for (uint32_t i : items)
                {
                    // A brush that crosses the plane counts on both sides, by the same tests that
                    // fill the lists below.
                    front += brushBounds[i].maxs[axis] >= dist;
                    back += brushBounds[i].mins[axis] < dist;
                }
                // Both sides must get fewer brushes than there are now, or splitting would gain
                // nothing. If no axis manages that, the leaf holds more brushes than the limit.
                found = mustSplit || (front < items.size() && back < items.size());
                // Leaves before the loop steps axis on, so axis and dist still belong together.
                if (found)
                    break;
            }
        }
        if (!found)
        {
            w.leaves.push_back(MakeLeaf(items, region));
            // The size after the push is the leaf's index plus 1, so leaf 0 gives -1 and cannot be
            // confused with node 0.
            return -(int32_t)w.leaves.size();
        }
        int32_t index = (int32_t)w.nodes.size();
        float normal[3] = {0, 0, 0};
        normal[axis] = 1;
        // Takes its place before the children are made, so the root is node 0. The child values
        // are filled in below.
        w.nodes.push_back({Plane(normal[0], normal[1], normal[2], dist), {0, 0}});
        std::vector<uint32_t> front, back;
        for (uint32_t i : items)
        {
            if (brushBounds[i].maxs[axis] >= dist)
                front.push_back(i);
            if (brushBounds[i].mins[axis] < dist)
                back.push_back(i);
        }
        items.clear();
        Bounds frontRegion = region, backRegion = region;
        frontRegion.mins[axis] = dist;
        backRegion.maxs[axis] = dist;
        // The recursion appends to w.nodes and may move it, so the result is held in a local and
        // the node is looked up again by index.
        int32_t frontChild = Split(front, frontRegion, depth + 1, false);
        w.nodes[(size_t)index].children[0] = frontChild;
        int32_t backChild = Split(back, backRegion, depth + 1, false);
        w.nodes[(size_t)index].children[1] = backChild;
        return index;
    }
};
} // namespace

World BuildWorld(const WorldDesc &desc)
{
    Builder b;
    b.leafBrushLimit = desc.leafBrushLimit;
    b.w.materials = desc.materials;
    b.w.entities = desc.entities;
    Bounds worldBounds;
    // Must run before any other brush is added: the tree uses one index for both brushes and
    // brushBounds, and the world model's range starts at 0.
    for (const BrushDesc &brush : desc.brushes)
    {
        b.AddBrush(brush);
        Bounds bounds;
        bounds.Add(brush.mins);
        bounds.Add(brush.maxs);
        b.brushBounds.push_back(bounds);
        worldBounds.Add(bounds);
    }
    // One root tree for each patch, together at the start.
    b.w.aabbTrees.resize(desc.terrain.size());
    // With the roots reserved first, child blocks land behind them: two patches have roots 0 and
    // 1, and the first child block starts at 2.
    for (size_t t = 0; t < desc.terrain.size(); ++t)
    {
        b.AddTerrain(desc.terrain[t], (uint32_t)t);
        worldBounds.Add(b.rootBounds[t]);
    }
    // With no shapes at all, the world becomes a point at the origin instead of keeping its
    // inside-out limits.
    if (worldBounds.Empty())
    {
        const float origin[3] = {0, 0, 0};
        worldBounds.Add(origin);
    }
    // Just the tree's region gets the margin of 1, which gives even a single point some extent to
    // split; the world model keeps the exact bounds.
    Bounds region = worldBounds;
    for (int k = 0; k < 3; ++k)
    {
        region.mins[k] -= 1;
        region.maxs[k] += 1;
    }
    std::vector<uint32_t> items;
    for (uint32_t i = 0; i < (uint32_t)desc.brushes.size(); ++i)
        items.push_back(i);
    // A map has at least one node.
    b.Split(items, region, 0, true);
    // Zeroed, so firstBrush is 0 and the terrain range is empty. It is pushed first, which leaves
    // inline model 1 at index 1.
    Model world{};
    memcpy(world.mins, worldBounds.mins, sizeof(world.mins));
    memcpy(world.maxs, worldBounds.maxs, sizeof(world.maxs));
    world.brushCount = (uint32_t)desc.brushes.size();
    b.w.models.push_back(world);
    for (const std::vector<BrushDesc> &model : desc.models)
    {
        Model m{};
        // Read before the model's brushes are added. After 5 world brushes, a first model of 2
        // takes 5 and 6, and the next starts at 7.
        m.firstBrush = (uint32_t)b.w.brushes.size();
        m.brushCount = (uint32_t)model.size();
        Bounds bounds;
        for (const BrushDesc &brush : model)
        {
            b.AddBrush(brush);
            bounds.Add(brush.mins);
            bounds.Add(brush.maxs);
        }
        // A model without brushes still gets a valid box, a point at the origin.
        if (bounds.Empty())
        {
            const float origin[3] = {0, 0, 0};
            bounds.Add(origin);
        }
        memcpy(m.mins, bounds.mins, sizeof(m.mins));
        memcpy(m.maxs, bounds.maxs, sizeof(m.maxs));
        b.w.models.push_back(m);
    }
    return b.w;
}
} // namespace mapwriter
