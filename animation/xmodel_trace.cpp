// Segment traces against a model's collision surfaces, and the walk over the
// triangles of a surface's rigid vertex list that lie in a box.
#include "animation/xmodel_local.h"

#include <string.h>

namespace
{
// Uses only the first three floats; callers subtract the fourth themselves.
float XModel_Dot(const float *a, const Vec3 &b)
{
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}

// True when the segment does not enter the box before the fraction.
bool XModel_TraceMissesBox(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs, float fraction)
{
    // Keeps the part of the segment that lies inside all axes looked at so far, cut off at the
    // fraction already reached. The box is missed once that part is empty.
    float enter = 0.0f;
    float leave = fraction;
    for (int k = 0; k < 3; ++k)
    {
        float d = end[k] - start[k];
        // The segment does not move along this axis, so it is either within the slab for its full
        // length or never. This also avoids dividing by zero.
        if (d == 0.0f)
        {
            if (start[k] < mins[k] || start[k] > maxs[k])
                return true;
            continue;
        }
        float t0 = (mins[k] - start[k]) / d;
        float t1 = (maxs[k] - start[k]) / d;
        if (t0 > t1)
        {
            float swap = t0;
            t0 = t1;
            t1 = swap;
        }
        if (t0 > enter)
            enter = t0;
        if (t1 < leave)
            leave = t1;
        if (enter > leave)
            return true;
    }
    return false;
}
} // namespace

// Returns the bone of the nearest hit, or -1 when nothing nearer was found. trace->fraction is
// both input and output: the caller sets how far to look, and only a nearer hit changes the trace,
// so one trace can be carried across several models.
int XModelTraceLine(const Vec3 &start, const Vec3 &end, const XModel *model, XModelTraceResult *trace,
                    int contentsMask)
{
    if (model->collLod < 0)
        return -1;
    int result = -1;
    Vec3 delta = {end.x - start.x, end.y - start.y, end.z - start.z};
    for (int s = 0; s < model->numCollSurfs; ++s)
    {
        const XModelCollSurf &surf = model->collSurfs[s];
        if (!(surf.contents & contentsMask))
            continue;
        if (XModel_TraceMissesBox(start, end, surf.mins, surf.maxs, trace->fraction))
            continue;
        for (int t = 0; t < surf.numTris; ++t)
        {
            const XModelCollTri &tri = surf.tris[t];
            // Triangles are one-sided: the segment must start strictly in front of the plane and
            // end strictly behind it. This also keeps dStart - dEnd above zero for the divisions
            // below.
            float dEnd = XModel_Dot(tri.plane, end) - tri.plane[3];
            if (!(dEnd < 0.0f))
                continue;
            float dStart = XModel_Dot(tri.plane, start) - tri.plane[3];
            if (!(dStart > 0.0f))
                continue;
            // Stops the trace 0.125 units short of the plane. With dStart 4 and dEnd -4 this gives
            // 3.875 / 8 = 0.484375, while the true crossing is at 0.5. A start closer than 0.125
            // gives 0.
            float fraction = (dStart - 0.125f) / (dStart - dEnd);
            if (fraction < 0.0f)
                fraction = 0.0f;
            if (!(fraction < trace->fraction))
                continue;
            // The inside test needs the point on the plane itself, so it uses the crossing without
            // the 0.125 pull-back.
            float cross = dStart / (dStart - dEnd);
            Vec3 hit = {start.x + delta.x * cross, start.y + delta.y * cross, start.z + delta.z * cross};
            float sc = XModel_Dot(tri.svec, hit) - tri.svec[3];
            float tc = XModel_Dot(tri.tvec, hit) - tri.tvec[3];
            // sc and tc are the hit's coordinates along two sides of the triangle; inside, both
            // are at least 0 and their sum is at most 1. The small tolerance keeps a segment from
            // slipping between neighbours along a shared edge.
            if (sc < -0.001f || sc > 1.001f || tc < -0.001f || sc + tc > 1.001f)
                continue;
            trace->fraction = fraction;
            trace->surfaceFlags = surf.surfFlags;
            trace->contents = surf.contents;
            trace->normal = {tri.plane[0], tri.plane[1], tri.plane[2]};
            trace->allsolid = false;
            trace->startsolid = false;
            result = surf.boneIdx;
        }
    }
    return result;
}

namespace
{
// Clamped first because converting a float beyond int's range is undefined, and the caller's box
// may be far larger than the surface.
int XSurface_Quantize(float value)
{
    if (value < -1000000.0f)
        value = -1000000.0f;
    if (value > 1000000.0f)
        value = 1000000.0f;
    return (int)value;
}

enum { XSURFACE_WALK_DEPTH = 256 };

struct XSurfaceWalk
{
    const XSurface *surface;
    XSurfaceTriangleFn callback;
    void *context;
};

// Hands over pointers into the surface's vertex data, in index order; a false result from the
// callback ends the walk.
bool XSurface_EmitTriangle(const XSurfaceWalk &walk, int tri)
{
    const uint16_t *indices = &walk.surface->triIndices[3 * tri];
    const uint8_t *verts = walk.surface->verts;
    return walk.callback(walk.context, verts + XSURFACE_VERTEX_SIZE * indices[0],
                         verts + XSURFACE_VERTEX_SIZE * indices[1], verts + XSURFACE_VERTEX_SIZE * indices[2]);
}
} // namespace

XSurfaceVisitResult XSurfaceVisitTrianglesInBounds(int listIndex, const XSurface *surface, const Vec3 &mins,
                                                   const Vec3 &maxs, XSurfaceTriangleFn callback, void *context)
{
    if (listIndex < 0 || (uint32_t)listIndex >= surface->vertListCount)
        return XSURFACE_VISIT_BAD_TREE;
    const XSurfaceCollisionTree *tree = surface->vertList[listIndex].collisionTree;
    if (!tree || !tree->nodeCount)
        return XSURFACE_VISIT_BAD_TREE;
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
    {
        // Brings the box into the tree's integer units. The half unit on each side widens it
        // against the rounding of the conversion, so a triangle just outside the box may be
        // reported too.
        lo[k] = XSurface_Quantize(tree->scale[k] * (mins[k] + tree->trans[k]) - 0.5f);
        hi[k] = XSurface_Quantize(tree->scale[k] * (maxs[k] + tree->trans[k]) + 0.5f);
    }
    XSurfaceWalk walk = {surface, callback, context};

    // Depth first over node ranges: a range stays on the stack while its
    // first node is expanded, so the stack holds at most one entry per tree
    // level and no pending range is ever dropped.
    struct Range
    {
        uint32_t begin, count;
    };
    Range stack[XSURFACE_WALK_DEPTH];
    int depth = 0;
    // The walk begins with a range of one, the root at index 0.
    stack[depth++] = {0, 1};
    uint32_t visits = 0;
    while (depth)
    {
        Range &top = stack[depth - 1];
        // The index is taken before the range is popped, since pushing children may overwrite that
        // slot.
        uint32_t index = top.begin;
        if (--top.count == 0)
            --depth;
        else
            ++top.begin;
        if (index >= tree->nodeCount || ++visits > tree->nodeCount)
            return XSURFACE_VISIT_BAD_TREE;     // out of the tree, or a loop
        const XSurfaceCollisionNode &node = tree->nodes[index];
        bool overlaps = true;
        for (int k = 0; k < 3; ++k)
        {
            // One separating axis is enough to skip the node and everything below it; touching
            // counts as overlap.
            if (node.maxs[k] < lo[k] || node.mins[k] > hi[k])
                overlaps = false;
        }
        if (!overlaps)
            continue;
        if (node.childCount < 0x8000)
        {
            if (!node.childCount)
                continue;
            if (depth == XSURFACE_WALK_DEPTH)
                return XSURFACE_VISIT_BAD_TREE;
            // Children are taken as a range, so a node with many of them still uses one stack
            // entry.
            stack[depth++] = {node.childBeginIndex, node.childCount};
            continue;
        }
        uint32_t leafBegin = node.childBeginIndex;
        uint32_t leafCount = node.childCount - 0x8000u;
        // Checked before the first leaf of this node is read; triangles from earlier nodes may
        // already have gone to the callback when a bad tree is reported.
        if (leafBegin + leafCount > tree->leafCount)
            return XSURFACE_VISIT_BAD_TREE;
        for (uint32_t l = leafBegin; l < leafBegin + leafCount; ++l)
        {
            uint16_t leaf = tree->leafs[l];
            int first = leaf & 0x7fff;
            int count = leaf & 0x8000 ? 2 : 1;
            if (first + count > surface->triCount)
                return XSURFACE_VISIT_BAD_TREE;
            for (int t = first; t < first + count; ++t)
            {
                const uint16_t *indices = &surface->triIndices[3 * t];
                if (indices[0] >= surface->vertCount || indices[1] >= surface->vertCount ||
                    indices[2] >= surface->vertCount)
                    return XSURFACE_VISIT_BAD_TREE;
                if (!XSurface_EmitTriangle(walk, t))
                    return XSURFACE_VISIT_STOPPED;
            }
        }
    }
    return XSURFACE_VISIT_DONE;
}
