// Worlds built from placed brushes and triangle patches: a k-d tree of axial
// split planes over the brushes, brushes listed in every leaf whose cell they
// reach or touch, and one partition under a two-level AABB tree per patch.
#include "tools/mapwriter/mapwriter.h"

#include <algorithm>
#include <float.h>

namespace mapwriter
{
namespace
{
// Turns a layout of brushes, side planes, patches and extra models into the index-linked arrays of
// a world. BuildWorld copies the layout's arrays first, appends patch geometry and its trees, lets
// Builder split the placed brushes into nodes and leaves, and adds the models last. The order
// matters: Builder needs the common patch box and the tree count, and planes and brushes made
// later must go behind the copied ones so that stored indices stay valid.
struct Box
{
    float mins[3], maxs[3];
};

struct Builder
{
    const WorldLayout &layout;
    World &world;
    Box terrain;
    bool hasTerrain;
    // Top-level trees take the first places in world.aabbTrees, so a leaf refers to them as a run
    // of this length from index 0.
    uint32_t topTrees;

    // Returns the new leaf as a child reference: leaf 0 is -1, leaf 1 is -2, so it cannot be
    // mistaken for a node index, which is 0 or more.
    int MakeLeaf(const std::vector<uint32_t> &items, const Box &cell)
    {
        Leaf out = {0, 0, 0, (uint32_t)world.leafBrushes.size(), (uint32_t)items.size()};
        for (uint32_t b : items)
            world.leafBrushes.push_back(b);
        // The test is inclusive, so a cell that just meets the terrain box counts. Such a leaf
        // lists the trees of all patches, not only the near ones.
        bool touches = hasTerrain;
        for (int a = 0; a < 3 && touches; ++a)
            touches = cell.mins[a] <= terrain.maxs[a] && cell.maxs[a] >= terrain.mins[a];
        if (touches)
            out.aabbCount = topTrees;
        world.leaves.push_back(out);
        return -1 - (int)(world.leaves.size() - 1);
    }
    // Returns a node index, or a negative leaf reference when the list is short enough, depth
    // reaches 48 or no useful plane is found. Brushes are not cut, so one brush can be listed in
    // several leaves.
    int Split(const std::vector<uint32_t> &items, const Box &cell, int depth)
    {
        if ((int)items.size() <= layout.leafBrushes || depth >= 48)
            return MakeLeaf(items, cell);
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (cell.maxs[a] - cell.mins[a] > cell.maxs[axis] - cell.mins[axis])
                axis = a;
        std::vector<float> centres;
        for (uint32_t b : items)
            centres.push_back((layout.brushes[b].mins[axis] + layout.brushes[b].maxs[axis]) * 0.5f);
        // An even count takes the upper of the two middle centres. Brushes at 0..10, 20..30 and
        // 40..50 have centres 5, 25 and 45, so d is 25 and the middle brush goes to both sides,
        // two and two.
        std::nth_element(centres.begin(), centres.begin() + centres.size() / 2, centres.end());
        float d = centres[centres.size() / 2];
        std::vector<uint32_t> front, back;
        for (uint32_t b : items)
        {
            if (layout.brushes[b].maxs[axis] >= d)
                front.push_back(b);
            if (layout.brushes[b].mins[axis] <= d)
                back.push_back(b);
        }
        // A side that still holds every brush makes no progress, and a plane on or outside the
        // cell's walls leaves a child without volume; both end in a leaf.
        if (front.size() == items.size() || back.size() == items.size() || d <= cell.mins[axis] ||
            d >= cell.maxs[axis])
            return MakeLeaf(items, cell);
        PlaneRec plane = {{0, 0, 0}, d};
        plane.normal[axis] = 1;
        uint32_t planeIndex = (uint32_t)world.planes.size();
        world.planes.push_back(plane);
        // Storing the node before its children puts the root at index 0. The recursion can
        // reallocate world.nodes, so the children are written through the index afterwards.
        int nodeIndex = (int)world.nodes.size();
        world.nodes.push_back(Node{planeIndex, {0, 0}});
        Box frontCell = cell, backCell = cell;
        frontCell.mins[axis] = d;
        backCell.maxs[axis] = d;
        int frontChild = Split(front, frontCell, depth + 1);
        int backChild = Split(back, backCell, depth + 1);
        world.nodes[nodeIndex].children[0] = frontChild;
        world.nodes[nodeIndex].children[1] = backChild;
        return nodeIndex;
    }
};

void Grow(Box &box, const float *mins, const float *maxs)
{
    for (int a = 0; a < 3; ++a)
    {
        box.mins[a] = std::min(box.mins[a], mins[a]);
        box.maxs[a] = std::max(box.maxs[a], maxs[a]);
    }
}
} // namespace

// The bounds stand for the six axial faces, so sides stays empty until AddSide is used.
Brush BoxBrush(const float mins[3], const float maxs[3], int16_t material)
{
    Brush b = {};
    for (int a = 0; a < 3; ++a)
    {
        b.mins[a] = mins[a];
        b.maxs[a] = maxs[a];
    }
    for (int i = 0; i < 6; ++i)
        b.axialMaterial[i] = (uint32_t)material;
    b.material = material;
    return b;
}

// The side keeps an index into layout.planes. BuildWorld copies that array to the front of
// world.planes, so the index holds there too. The brush's bounds are not adjusted to the plane.
void AddSide(WorldLayout &layout, Brush &brush, const float normal[3], float dist, uint32_t material)
{
    layout.planes.push_back(PlaneRec{{normal[0], normal[1], normal[2]}, dist});
    brush.sides.push_back(SideRec{(uint32_t)layout.planes.size() - 1, material, 0});
}

World BuildWorld(const WorldLayout &layout)
{
    World world;
    world.materials = layout.materials;
    world.planes = layout.planes;
    world.brushes = layout.brushes;
    if (world.planes.empty())
        world.planes.push_back(PlaneRec{{1, 0, 0}, 0});

    // Patches: partition i under top-level tree i, whose one child is the
    // leaf tree P + i.
    Box terrain = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    uint32_t patchCount = (uint32_t)layout.patches.size();
    std::vector<AabbTree> leafTrees;
    std::vector<uint8_t> walkBits;
    for (uint32_t p = 0; p < patchCount; ++p)
    {
        const Patch &patch = layout.patches[p];
        // Patch indices are local, and base shifts them into the shared vertex array. They are 16
        // bits wide, so all patches together have to fit in 65536 vertices.
        uint16_t base = (uint16_t)(world.collisionVerts.size() / 3);
        Box box = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
        for (size_t v = 0; v < patch.verts.size(); v += 3)
        {
            Grow(box, &patch.verts[v], &patch.verts[v]);
            world.collisionVerts.insert(world.collisionVerts.end(), patch.verts.begin() + v,
                                        patch.verts.begin() + v + 3);
            world.vertexIndices.push_back((uint16_t)(base + v / 3));
        }
        uint32_t firstTri = (uint32_t)(world.triIndices.size() / 3);
        for (uint16_t i : patch.tris)
            world.triIndices.push_back((uint16_t)(base + i));
        // One flag per triangle edge. Edges past the end of walkableEdges get 0, which keeps the
        // flags of later patches in line with their triangles.
        for (size_t e = 0; e < patch.tris.size(); ++e)
            walkBits.push_back(e < patch.walkableEdges.size() ? patch.walkableEdges[e] : 0);
        uint32_t firstBorder = (uint32_t)(world.borders.size() / 7);
        world.borders.insert(world.borders.end(), patch.borders.begin(), patch.borders.end());
        world.partitions.push_back(Partition{(uint8_t)(patch.tris.size() / 3), (uint8_t)(patch.borders.size() / 7),
                                             firstTri, firstBorder, (uint32_t)(patch.verts.size() / 3),
                                             (uint32_t)base});
        AabbTree tree = {};
        for (int a = 0; a < 3; ++a)
        {
            // A little slack so that flat patches still have a box.
            tree.origin[a] = (box.mins[a] + box.maxs[a]) * 0.5f;
            tree.halfSize[a] = (box.maxs[a] - box.mins[a]) * 0.5f + 1.0f;
        }
        tree.material = patch.material;
        Grow(terrain, box.mins, box.maxs);
        // With 3 patches, tree 1 has its one child at index 4, and tree 4 is a leaf tree naming
        // partition 1.
        AabbTree top = tree;
        top.childCount = 1;
        top.u = patchCount + p;
        world.aabbTrees.push_back(top);
        tree.childCount = 0;
        tree.u = p;
        leafTrees.push_back(tree);
    }
    world.aabbTrees.insert(world.aabbTrees.end(), leafTrees.begin(), leafTrees.end());
    world.walkable.assign((walkBits.size() + 7) / 8, 0);
    // Lowest bit first: edge 10 is bit 2 of byte 1.
    for (size_t i = 0; i < walkBits.size(); ++i)
        if (walkBits[i])
            world.walkable[i / 8] |= (uint8_t)(1u << (i % 8));

    // The fixed cube gives even an empty layout a volume; with the margin added below it spans
    // -128..128.
    Box all = {{-64, -64, -64}, {64, 64, 64}};
    for (const Brush &b : layout.brushes)
        Grow(all, b.mins, b.maxs);
    if (patchCount)
        Grow(all, terrain.mins, terrain.maxs);
    for (int a = 0; a < 3; ++a)
    {
        all.mins[a] -= 64;
        all.maxs[a] += 64;
    }
    Builder builder{layout, world, terrain, patchCount > 0, patchCount};
    std::vector<uint32_t> items;
    for (uint32_t i = 0; i < layout.brushes.size(); ++i)
        items.push_back(i);
    int root = builder.Split(items, all, 0);
    if (root < 0)
    {
        // A single leaf: a root node whose plane lies below the world puts
        // everything in front of it.
        PlaneRec plane = {{1, 0, 0}, all.mins[0] - 1024};
        world.planes.push_back(plane);
        world.nodes.push_back(Node{(uint32_t)world.planes.size() - 1, {root, 0}});
        // An empty leaf for the back side. It is the second leaf, so the reference becomes -2.
        world.leaves.push_back(Leaf{0, 0, 0, 0, 0});
        world.nodes[0].children[1] = -(int)world.leaves.size();
    }

    world.models.push_back(Model{{all.mins[0], all.mins[1], all.mins[2]}, {all.maxs[0], all.maxs[1], all.maxs[2]},
                                 0, 0, 0, (uint32_t)layout.brushes.size()});
    for (const std::vector<Brush> &model : layout.models)
    {
        Box box = {{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
        // Model brushes go behind the placed ones, so the brush numbers in the leaf lists still
        // hold.
        uint32_t first = (uint32_t)world.brushes.size();
        for (const Brush &b : model)
        {
            Grow(box, b.mins, b.maxs);
            world.brushes.push_back(b);
        }
        // Without brushes the box would stay inverted at FLT_MAX, so it becomes a point at the
        // origin.
        if (model.empty())
            box = Box{{0, 0, 0}, {0, 0, 0}};
        world.models.push_back(Model{{box.mins[0], box.mins[1], box.mins[2]}, {box.maxs[0], box.maxs[1], box.maxs[2]},
                                     0, 0, first, (uint32_t)model.size()});
    }
    world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    return world;
}

std::vector<uint8_t> WorldMapFile(const World &world)
{
    return BuildDirectory(22, WorldLumps(world, 22));
}
} // namespace mapwriter
