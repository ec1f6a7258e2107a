// The walks of the world geometry visitors over the collision map: the
// leaves under a box or a sphere sweep, their leaf-brush trees and their
// terrain trees. Nothing here allocates; recursion follows the trees' depth.
#include "physics/phys/phys_visitors.h"

#include <math.h>

#include "collision/cm_local.h"

namespace
{
const ClipMap &cm = cm_clipMap;
const float SURFACE_EPSILON = 0.125f;

// Inclusive: boxes that only meet at a face overlap.
bool BoxesMeet(const float *aMins, const float *aMaxs, const Vec3 &bMins, const Vec3 &bMaxs)
{
    for (int axis = 0; axis < 3; ++axis)
        if (aMaxs[axis] < bMins[axis] || bMaxs[axis] < aMins[axis])
            return false;
    return true;
}

// A brush index of a leaf-brush list; the temporary box's index (one past
// the map's brushes) names no world brush.
const CollisionBrush *ListedBrush(uint16_t index)
{
    return index < cm.numBrushes ? &cm.brushes[index] : nullptr;
}

// Takes the calling thread's next trace stamp for the query; false when the
// thread cannot visit (no context, or no partition stamps on a map that has
// partitions).
bool TakeCheckStamp(ColgeomCheckStamp *stamp)
{
    if (!cm.isInUse || !cm.numNodes)
        return false;
    TraceThreadContext *context = CM_CallerTraceContext();
    if (!context)
        return false;
    // The count goes up before use, so marks left in the partition array by this thread's earlier
    // queries no longer match, and the array never has to be cleared between queries.
    stamp->traceCount = ++context->traceCount;
    stamp->partitionTraceCounts = context->partitionTraceCounts;
    return stamp->partitionTraceCounts || !cm.partitionCount;
}

Vec4 Lerp4(const Vec4 &a, const Vec4 &b, float t)
{
    // The w slot is blended along with the position, so a cut point still knows its fraction of
    // the whole sweep.
    return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
}   // namespace

void CM_VisitBoxGeometry(const Vec3 &boxMins, const Vec3 &boxMaxs, int mask, colgeom_visitor_t *visitor)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        visitor->mins[axis] = boxMins[axis];
        visitor->maxs[axis] = boxMaxs[axis];
    }
    visitor->contentsMask = mask;
    ColgeomCheckStamp stamp;
    if (!TakeCheckStamp(&stamp))
        return;
    // The stamp lives in this stack frame, so the pointer has to be cleared before returning. The
    // terrain walk dereferences it and may therefore run only while a query is under way.
    visitor->checkStamp = &stamp;
    // Every leaf under the box is walked, however many there are: a large
    // box must not lose the geometry of the leaves past some count.
    auto visitLeaf = [visitor, mask](int leafnum)
    {
        const CollisionLeaf *leaf = &cm.leafs[leafnum];
        if ((leaf->brushContents & mask) && leaf->leafBrushNode &&
            BoxesMeet(visitor->mins, visitor->maxs, leaf->mins, leaf->maxs))
            CM_VisitLeafBrushNodeBox(visitor, leaf->leafBrushNode);
        if (leaf->terrainContents & mask)
            CM_VisitLeafAabbTreesBox(visitor, leaf);
    };
    CM_WalkBoxLeaves(boxMins, boxMaxs, 0, visitLeaf);
    visitor->checkStamp = nullptr;
}

void CM_VisitLeafBrushNodeBox(colgeom_visitor_t *visitor, int node)
{
    int mask = visitor->contentsMask;
    // Loops on the last child and recurses only for the others, which saves stack depth. A node
    // whose contents miss the mask drops its entire subtree.
    for (;;)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[node];
        if (!(n.contents & mask))
            return;
        // The sign of the count selects the node's form: positive is a list of that many brushes,
        // zero a plane split with two children, negative a split that also has a subtree at the
        // next index, which is walked whichever side the box lies on.
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount; ++i)
            {
                const CollisionBrush *brush = ListedBrush(n.data.leaf.brushes[i]);
                if (brush && (brush->contents & mask) &&
                    BoxesMeet(visitor->mins, visitor->maxs, brush->mins, brush->maxs))
                    visitor->visit_brush(brush);
            }
            return;
        }
        if (n.leafBrushCount < 0)
            CM_VisitLeafBrushNodeBox(visitor, node + 1);
        float dist = n.data.children.dist;
        // Child 0 lies above the plane and child 1 below, with offsets relative to this node.
        // Touching the plane counts as both: with dist 64, a box from 64 to 80 visits both
        // children, one from 65 to 80 only child 0, one from 40 to 63 only child 1.
        if (visitor->mins[n.axis] > dist)
        {
            node += n.data.children.childOffset[0];
            continue;
        }
        if (visitor->maxs[n.axis] >= dist)
            CM_VisitLeafBrushNodeBox(visitor, node + n.data.children.childOffset[0]);
        node += n.data.children.childOffset[1];
    }
}

void CM_VisitLeafAabbTreesBox(colgeom_visitor_t *visitor, const CollisionLeaf *leaf)
{
    for (int k = 0; k < leaf->collAabbCount; ++k)
    {
        const CollisionAabbTree *tree = &cm.aabbTrees[leaf->firstCollAabbIndex + k];
        // The mask is checked only here, at the root; the nodes below are filtered by their boxes
        // alone.
        if (cm.materials[tree->materialIndex].contentFlags & visitor->contentsMask)
            CM_VisitAabbTreeBox(visitor, tree);
    }
}

// The stamp keeps a partition that several leaves share to one visit.
static void VisitPartitionOnce(colgeom_visitor_t *visitor, const CollisionAabbTree *tree)
{
    int *stamp = &visitor->checkStamp->partitionTraceCounts[tree->u];
    if (*stamp == visitor->checkStamp->traceCount)
        return;
    *stamp = visitor->checkStamp->traceCount;
    visitor->visit_tree_node(tree);
}

void CM_VisitAabbTreeBox(colgeom_visitor_t *visitor, const CollisionAabbTree *tree)
{
    for (int axis = 0; axis < 3; ++axis)
        if (visitor->mins[axis] > tree->origin[axis] + tree->halfSize[axis] ||
            tree->origin[axis] - tree->halfSize[axis] > visitor->maxs[axis])
            return;
    // The field u has two readings: without children it is the partition's index into the stamps,
    // otherwise the index of the first child in a consecutive run.
    if (!tree->childCount)
    {
        VisitPartitionOnce(visitor, tree);
        return;
    }
    for (int c = 0; c < tree->childCount; ++c)
        CM_VisitAabbTreeBox(visitor, &cm.aabbTrees[tree->u + c]);
}

void CM_VisitCapsuleGeometry(colgeom_visitor_t *visitor)
{
    for (int i = 0; i < 4; ++i)
    {
        // These bounds enclose only the path of the sphere's centre; CM_CapsuleTouchesBox adds the
        // radius to the box it tests against them.
        float s = visitor->sweepStart[i], e = visitor->sweepEnd[i];
        visitor->mins[i] = s < e ? s : e;
        visitor->maxs[i] = s < e ? e : s;
        visitor->sweepDelta[i] = e - s;
        visitor->radius4[i] = visitor->radius;
    }
    ColgeomCheckStamp stamp;
    if (!TakeCheckStamp(&stamp))
        return;
    visitor->checkStamp = &stamp;
    int mask = visitor->contentsMask;
    // As the box query: every leaf the sweep passes is walked.
    auto visitLeaf = [visitor, mask](int leafnum)
    {
        const CollisionLeaf *leaf = &cm.leafs[leafnum];
        if (leaf->brushContents & mask)
            CM_VisitLeafBrushesCapsule(visitor, leaf);
        if (leaf->terrainContents & mask)
            CM_VisitLeafAabbTreesCapsule(visitor, leaf);
    };
    Vec3 start = {visitor->sweepStart[0], visitor->sweepStart[1], visitor->sweepStart[2]};
    Vec3 end = {visitor->sweepEnd[0], visitor->sweepEnd[1], visitor->sweepEnd[2]};
    CM_WalkSphereLeaves(start, end, visitor->radius, 0, visitLeaf);
    visitor->checkStamp = nullptr;
}

// Conservative: only two separating axes besides the boxes are tried, so a
// box the sweep passes near may be accepted; none it touches is refused.
bool CM_CapsuleTouchesBox(const colgeom_visitor_t *visitor, const Vec3 &boxMins, const Vec3 &boxMaxs)
{
    float r = visitor->radius;
    Vec3 c, h;
    for (int axis = 0; axis < 3; ++axis)
    {
        float lo = boxMins[axis] - r, hi = boxMaxs[axis] + r;
        if (hi < visitor->mins[axis] || lo > visitor->maxs[axis])
            return false;
        c[axis] = (lo + hi) * 0.5f;
        h[axis] = (hi - lo) * 0.5f;
    }
    const float *s = visitor->sweepStart;
    const float *d = visitor->sweepDelta;
    // Seen along z, this compares the line's distance from the box centre with the box's reach,
    // both scaled by the sweep's length, so no square root is needed. With d (10, 10), start (0,
    // 0), centre (8, 0) and grown half sizes of 2, 80 exceeds 40 and the box is refused. A sweep
    // of zero length gives 0 on both sides and passes.
    if (fabsf(d[1] * (s[0] - c.x) - d[0] * (s[1] - c.y)) > h.x * fabsf(d[1]) + h.y * fabsf(d[0]))
        return false;
    if (fabsf((s[1] - c.y) * d[2] - d[1] * (s[2] - c.z)) > h.y * fabsf(d[2]) + h.z * fabsf(d[1]))
        return false;
    return true;
}

void CM_VisitLeafBrushesCapsule(colgeom_visitor_t *visitor, const CollisionLeaf *leaf)
{
    if (!leaf->leafBrushNode || !CM_CapsuleTouchesBox(visitor, leaf->mins, leaf->maxs))
        return;
    Vec4 p1 = {visitor->sweepStart[0], visitor->sweepStart[1], visitor->sweepStart[2], 0.0f};
    Vec4 p2 = {visitor->sweepEnd[0], visitor->sweepEnd[1], visitor->sweepEnd[2], 1.0f};
    CM_VisitLeafBrushNodeCapsule(visitor, leaf->leafBrushNode, p1, p2);
}

void CM_VisitLeafBrushNodeCapsule(colgeom_visitor_t *visitor, int node, const Vec4 &start, const Vec4 &end)
{
    int mask = visitor->contentsMask;
    Vec4 p1 = start, p2 = end;
    for (;;)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[node];
        if (!(n.contents & mask))
            return;
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount; ++i)
            {
                const CollisionBrush *brush = ListedBrush(n.data.leaf.brushes[i]);
                // The brush is tested against the whole sweep, not the piece from p1 to p2, which
                // only chooses nodes. A brush reached through several nodes is handed over each
                // time.
                if (brush && (brush->contents & mask) && CM_CapsuleTouchesBox(visitor, brush->mins, brush->maxs))
                    visitor->visit_brush(brush);
            }
            return;
        }
        if (n.leafBrushCount < 0)
            CM_VisitLeafBrushNodeCapsule(visitor, node + 1, p1, p2);
        const LeafBrushNodeChildren &split = n.data.children;
        float t1 = p1[n.axis] - split.dist;
        float t2 = p2[n.axis] - split.dist;
        // Distance from the plane within which both children matter; the split's range narrows it.
        // Radius 15 and range 5 give 10.125, so end points at distances 11 and 20 go to child 0
        // alone.
        float offset = visitor->radius + SURFACE_EPSILON - split.range;
        if ((t1 < t2 ? t1 : t2) >= offset)
        {
            node += split.childOffset[0];
            continue;
        }
        if ((t1 > t2 ? t1 : t2) <= -offset)
        {
            node += split.childOffset[1];
            continue;
        }
        if (p1.w >= 1.0f)
            return;
        int side = 0;
        float frac = 1.0f, frac2 = 0.0f;
        // A sweep almost parallel to the plane skips the division and sends its full piece down
        // both children.
        if (fabsf(t1 - t2) > 4.7683716e-7f)
        {
            side = t1 < t2 ? 1 : 0;
            float idist = 1.0f / (t1 - t2);
            // frac2 is where the sweep first reaches the far child, frac where it leaves the near
            // one. With t1 30, t2 -50 and offset 10 they are 0.25 and 0.5, so the near child gets
            // 0 to 0.5 and the far child 0.25 to 1 of the piece. The two early exits above already
            // keep frac above 0 and frac2 below 1, so only the opposite ends are clamped.
            frac2 = (t1 + (side ? offset : -offset)) * idist;
            frac = (t1 + (side ? -offset : offset)) * idist;
        }
        if (frac > 1.0f)
            frac = 1.0f;
        CM_VisitLeafBrushNodeCapsule(visitor, node + split.childOffset[side], p1, Lerp4(p1, p2, frac));
        if (frac2 < 0.0f)
            frac2 = 0.0f;
        // p1 moves only after the near child has taken its piece, which starts at the old p1.
        p1 = Lerp4(p1, p2, frac2);
        node += split.childOffset[1 - side];
    }
}

void CM_VisitLeafAabbTreesCapsule(colgeom_visitor_t *visitor, const CollisionLeaf *leaf)
{
    for (int k = 0; k < leaf->collAabbCount; ++k)
    {
        const CollisionAabbTree *tree = &cm.aabbTrees[leaf->firstCollAabbIndex + k];
        if (cm.materials[tree->materialIndex].contentFlags & visitor->contentsMask)
            CM_VisitAabbTreeCapsule(visitor, tree);
    }
}

void CM_VisitAabbTreeCapsule(colgeom_visitor_t *visitor, const CollisionAabbTree *tree)
{
    Vec3 lo = {tree->origin.x - tree->halfSize.x, tree->origin.y - tree->halfSize.y, tree->origin.z - tree->halfSize.z};
    Vec3 hi = {tree->origin.x + tree->halfSize.x, tree->origin.y + tree->halfSize.y, tree->origin.z + tree->halfSize.z};
    // The test is repeated at every level reached, so a missed parent spares its whole subtree.
    if (!CM_CapsuleTouchesBox(visitor, lo, hi))
        return;
    if (!tree->childCount)
    {
        VisitPartitionOnce(visitor, tree);
        return;
    }
    for (int c = 0; c < tree->childCount; ++c)
        CM_VisitAabbTreeCapsule(visitor, &cm.aabbTrees[tree->u + c]);
}
