// Position tests (a trace whose start is its end), point contents and the
// leaves under a box or a point.
#include <math.h>
#include <string.h>

#include "collision/cm_local.h"

namespace
{
const ClipMap &cm = cm_clipMap;

// The index one past the last brush stands for the temporary box, so a trace reads the box in its
// own thread's context.
inline const CollisionBrush *BrushOf(const TraceWork *tw, uint16_t index)
{
    return index == cm.numBrushes ? &tw->context->box_brush : &cm.brushes[index];
}

void TestInLeafBrushNode_r(const TraceWork *tw, int node, TraceResult *result)
{
    for (;;)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[node];
        // Leaving here is right as long as a node's contents hold the bits of every brush beneath
        // it; a tree built otherwise would hide brushes from this test.
        if (!(n.contents & tw->contents))
            return;
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount && !result->allsolid; ++i)
            {
                const CollisionBrush *brush = BrushOf(tw, n.data.leaf.brushes[i]);
                if (brush->contents & tw->contents)
                    CM_TestInBrush(tw, brush, result);
            }
            return;
        }
        // -1 marks a split with a further subtree stored right after it, at node + 1. That subtree
        // is searched whichever side the box is on, and then the split itself is judged.
        if (n.leafBrushCount == -1)
        {
            TestInLeafBrushNode_r(tw, node + 1, result);
            if (result->allsolid)
                return;
        }
        float dist = n.data.children.dist;
        // With the split at 64, bounds of 70 to 90 take child 0 alone, 50 to 90 take both and 20
        // to 40 take child 1 alone. A box that just touches the split takes both. Child offsets
        // count from the current node.
        if (dist < tw->bounds[0][n.axis])
        {
            node += n.data.children.childOffset[0];
            continue;
        }
        if (dist <= tw->bounds[1][n.axis])
        {
            TestInLeafBrushNode_r(tw, node + n.data.children.childOffset[0], result);
            if (result->allsolid)
                return;
        }
        node += n.data.children.childOffset[1];
    }
}

void TestInWorldLeaf(const TraceWork *tw, int leafIndex, TraceResult *result)
{
    const CollisionLeaf &leaf = cm.leafs[leafIndex];
    if (leaf.brushContents & tw->contents)
        CM_TestInLeafBrushes(tw, &leaf, result);
    if (!result->allsolid && (leaf.terrainContents & tw->contents))
        CM_TestInAabbTrees(tw, &leaf, result);
}

// The leaves under the box, tested in the order a leaf list would hold them.
// No list is kept, so a box over more leaves than a list could take is
// tested whole.
void TestInWorldNode_r(const TraceWork *tw, const Vec3 &mins, const Vec3 &maxs, int node, TraceResult *result)
{
    // A negative child is a leaf coded as -1 - index: -1 is leaf 0 and -5 is leaf 4.
    while (node >= 0)
    {
        const CollisionNode &n = cm.nodes[node];
        int side = BoxOnPlaneSide(mins, maxs, *n.plane);
        if (side == 1)
            node = n.children[0];
        else if (side == 2)
            node = n.children[1];
        else
        {
            // The box lies on both sides, so the front child is finished first and the loop goes
            // on with the back one. Since the first solid brush ends the walk, swapping them could
            // change which contents are reported.
            TestInWorldNode_r(tw, mins, maxs, n.children[0], result);
            if (result->allsolid)
                return;
            node = n.children[1];
        }
    }
    TestInWorldLeaf(tw, -1 - node, result);
}

template <typename Note> void BoxLeafnums_r(LeafList *leafList, int node, Note &note)
{
    auto collect = [leafList](int leaf)
    {
        // lastLeaf goes on being updated after the list is full, while a leaf with cluster -1 can
        // enter the list without touching it.
        if (cm.leafs[leaf].cluster != -1)
            leafList->lastLeaf = leaf;
        // A full list keeps its first maxCount leaves and raises overflowed, so a caller must look
        // at that flag before treating the list as complete.
        if (leafList->count < leafList->maxCount)
            leafList->list[leafList->count++] = (uint16_t)leaf;
        else
            leafList->overflowed = 1;
    };
    CM_WalkBoxLeavesNoting(leafList->bounds[0], leafList->bounds[1], node, collect, note);
}

// A plane whose side of a finite box is the box's corners on its axis against
// its distance: the unit normal along the axis, nothing of the others (a
// nearly axial normal may read 1 on its axis). Its sign bits may only swap
// which corner is tested for which side, and that changes no walk: a box on
// neither side of a plane is walked as one on both.
bool ExactlyAxial(const Plane &plane)
{
    if (plane.type >= 3)
        return false;
    for (int axis = 0; axis < 3; ++axis)
        if (plane.normal[axis] != (axis == plane.type ? 1.0f : 0.0f))
            return false;
    return true;
}

bool BrushHoldsPoint(const CollisionBrush &brush, const Vec3 &point)
{
    for (int axis = 0; axis < 3; ++axis)
        if (point[axis] < brush.mins[axis] || point[axis] > brush.maxs[axis])
            return false;
    for (uint32_t i = 0; i < brush.numsides; ++i)
        if (Vec3Dot(brush.sides[i].plane->normal, point) > brush.sides[i].plane->dist)
            return false;
    return true;
}

// The first brush of a leaf-brush tree for which the visit returns true,
// searching the whole tree; null when none does.
template <typename Visit> const CollisionBrush *FindBrush_r(int node, const Visit &visit)
{
    // The order is fixed: a leaf's list front to back, or else node + 1, child 0 and child 1.
    // CM_ModelSurfaceFlagsOfTree relies on it for what counts as first.
    for (;;)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[node];
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount; ++i)
                if (visit(cm.brushes[n.data.leaf.brushes[i]]))
                    return &cm.brushes[n.data.leaf.brushes[i]];
            return nullptr;
        }
        if (n.leafBrushCount == -1)
            if (const CollisionBrush *found = FindBrush_r(node + 1, visit))
                return found;
        if (const CollisionBrush *found = FindBrush_r(node + n.data.children.childOffset[0], visit))
            return found;
        node += n.data.children.childOffset[1];
    }
}
} // namespace

void CM_TestInBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResult *result)
{
    // Touching is not overlap: a trace box whose bottom is at 0 is clear of a brush whose top is
    // at 0.
    for (int axis = 0; axis < 3; ++axis)
        if (tw->bounds[0][axis] >= brush->maxs[axis] || tw->bounds[1][axis] <= brush->mins[axis])
            return;
    for (uint32_t i = 0; i < brush->numsides; ++i)
    {
        const Plane &plane = *brush->sides[i].plane;
        // Pushes the plane out by the capsule's reach along the normal, so the centre can be
        // tested as a point. With dist 100, normal.z 0.6, half height 20 and radius 15 the plane
        // moves to 100 + 12 + 15 = 127.
        float dist = plane.dist + fabsf(plane.normal.z * tw->halfHeight) + tw->radius;
        if (Vec3Dot(plane.normal, tw->start) - dist > 0.0f)
            return;
    }
    // Start and end are the same point here, so solid at the start is solid throughout. No face
    // was crossed, which leaves no surface to report.
    result->allsolid = result->startsolid = 1;
    result->fraction = 0.0f;
    result->contents = brush->contents;
    result->surfaceFlags = 0;
}

void CM_TestInLeafBrushes(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(tw->bounds[0][axis] < leaf->maxs[axis] && tw->bounds[1][axis] > leaf->mins[axis]))
            return;
    TestInLeafBrushNode_r(tw, leaf->leafBrushNode, result);
}

void CM_TestInWorld(const TraceWork *tw, TraceResult *result, const TraceGeometryEntry *list, int listCount)
{
    // A list with entries stands in for the whole BSP walk: the tree is not consulted afterwards,
    // even if none of the entries is hit.
    if (listCount > 0 && list)
    {
        for (int i = 0; i < listCount && !result->allsolid; ++i)
        {
            if (!list[i].isBrush)
                CM_TestInPartition(tw, list[i].tree, result);
            else if (list[i].brush->contents & tw->contents)
                CM_TestInBrush(tw, list[i].brush, result);
        }
        return;
    }
    if (result->allsolid)
        return;
    // The extra unit makes the walk visit leaves the box barely misses. It adds no false brush
    // hits, because CM_TestInBrush goes by the unwidened bounds in tw.
    Vec3 reach = Vec3Add(CM_TraceReach(tw), Vec3Make(1.0f, 1.0f, 1.0f));
    TestInWorldNode_r(tw, Vec3Sub(tw->start, reach), Vec3Add(tw->start, reach), 0, result);
}

// Treats the temporary box as an upright capsule. Two such capsules overlap when a pair of end
// spheres meets, or when the straight parts share some height and lie closer sideways than the
// summed radii.
void CM_TestCapsuleInCapsule(const TraceWork *tw, TraceResult *result)
{
    const ClipModel &box = tw->context->box_model;
    Vec3 centre = Vec3Scale(Vec3Add(box.mins, box.maxs), 0.5f);
    float halfWidth = box.maxs.x - centre.x, halfTall = box.maxs.z - centre.z;
    // A box 32 wide and 72 tall has half sizes 16 and 36, giving radius 16 and straight half
    // height 20. Taking the smaller half size keeps h2 from going negative for a flat box. Width
    // is read from x alone.
    float r2 = halfWidth < halfTall ? halfWidth : halfTall;
    float h2 = halfTall - r2;
    float r = tw->radius + r2;
    bool inside = false;
    for (int a = 0; a < 2 && !inside; ++a)
        for (int b = 0; b < 2 && !inside; ++b)
        {
            Vec3 p = tw->start, q = centre;
            p.z += a ? tw->halfHeight : -tw->halfHeight;
            q.z += b ? h2 : -h2;
            inside = Vec3DistanceSq(p, q) < r * r;
        }
    if (!inside)
    {
        float dx = tw->start.x - centre.x, dy = tw->start.y - centre.y;
        if (fabsf(tw->start.z - centre.z) > tw->halfHeight + h2 || dx * dx + dy * dy >= r * r)
            return;
    }
    result->allsolid = result->startsolid = 1;
    result->fraction = 0.0f;
    result->surfaceFlags = 0;
}

int CM_PointLeafnum(const Vec3 &point)
{
    if (!cm.numNodes)
        return 0;
    int node = 0;
    while (node >= 0)
    {
        const CollisionNode &n = cm.nodes[node];
        const Plane &plane = *n.plane;
        // An axial plane needs one coordinate instead of a dot product. A point exactly on the
        // plane has d 0 and goes to the front child.
        float d = (plane.type < 3 ? point[plane.type] : Vec3Dot(plane.normal, point)) - plane.dist;
        node = n.children[d < 0.0f ? 1 : 0];
    }
    return -1 - node;
}

void CM_BoxLeafnums(LeafList *leafList, int node)
{
    if (!cm.numNodes)
        return;
    auto none = [](const Plane &, int) {};
    BoxLeafnums_r(leafList, node, none);
}

// Collects the leaves and notes how far the box's corners could move before a plane on the walk
// would answer differently. CM_BoxWithinReach checks a later box against those ranges, so a caller
// can tell whether the old list still holds.
void CM_BoxLeafnumsWithReach(LeafList *leafList, CmLeafReach *reach)
{
    // Null nodes mark a reach as unusable. Setting it first covers the early return below and a
    // reach filled by an earlier call.
    reach->nodes = nullptr;
    if (!cm.numNodes)
        return;
    const Vec3 &mins = leafList->bounds[0], &maxs = leafList->bounds[1];
    // Finite bounds: a box the checks let through is finite, and an axial
    // plane's zero components leave its corner's coordinate as it is.
    const float big = 3.4028235e38f;
    reach->minsLo = reach->maxsLo = Vec3{-big, -big, -big};
    reach->minsHi = reach->maxsHi = Vec3{big, big, big};
    bool exact = true;
    // A side is (maxs >= dist ? front : 0) | (mins < dist ? back : 0) on the
    // plane's axis; each test found bounds that corner the way it went.
    auto note = [reach, &exact, &mins, &maxs](const Plane &plane, int)
    {
        // One plane that is not exactly axial spoils the reach, since its answer mixes axes and no
        // per-axis range can describe it. The walk still goes on to complete the leaf list.
        if (!exact || !ExactlyAxial(plane))
        {
            exact = false;
            return;
        }
        const int axis = plane.type;
        const float dist = plane.dist;
        // For a plane at 64 and a box from 50 to 80, maxsLo rises to 64 and minsHi falls to 64:
        // another box that starts below 64 and reaches at least 64 still straddles the plane.
        if (maxs[axis] >= dist)
            reach->maxsLo[axis] = fmaxf(reach->maxsLo[axis], dist);
        else
            reach->maxsHi[axis] = fminf(reach->maxsHi[axis], dist);
        if (mins[axis] < dist)
            reach->minsHi[axis] = fminf(reach->minsHi[axis], dist);
        else
            reach->minsLo[axis] = fmaxf(reach->minsLo[axis], dist);
    };
    BoxLeafnums_r(leafList, 0, note);
    reach->nodes = cm.nodes;
    reach->leafs = cm.leafs;
    reach->nodeCount = cm.numNodes;
    reach->checksum = cm.checksum;
    // The box itself outside its bounds: it was not finite.
    if (!exact || !CM_BoxWithinReach(*reach, mins, maxs))
        reach->nodes = nullptr;
}

bool CM_BoxWithinReach(const CmLeafReach &reach, const Vec3 &mins, const Vec3 &maxs)
{
    if (reach.nodes != cm.nodes || !reach.nodes || reach.leafs != cm.leafs || reach.nodeCount != cm.numNodes ||
        reach.checksum != cm.checksum)
        return false;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Lower limits are inclusive and upper ones exclusive, matching the >= and < by which the
        // sides were noted. A NaN coordinate fails here.
        if (!(mins[axis] >= reach.minsLo[axis] && mins[axis] < reach.minsHi[axis] &&
              maxs[axis] >= reach.maxsLo[axis] && maxs[axis] < reach.maxsHi[axis]))
            return false;
    }
    return true;
}

int CM_LeafCount()
{
    return cm.numLeafs;
}

int CM_LeafCluster(int leafnum)
{
    if (leafnum < 0 || leafnum >= cm.numLeafs || !cm.leafs)
        return -1;
    return cm.leafs[leafnum].cluster;
}

CmClusterVis CM_ClusterVisData()
{
    CmClusterVis vis;
    vis.vised = cm.vised != 0;
    vis.rowBytes = cm.clusterBytes;
    vis.base = cm.visibility;
    return vis;
}

namespace
{
// The extra brush after the last is the temporary box: the calling thread's
// own record when it has one, not the shared template.
int PointContentsLeafBrushNode_r(const Vec3 &point, int node, const CollisionBrush *boxBrush)
{
    // Contents are gathered with no early stop, so two overlapping brushes with contents 1 and 32
    // give 33 for a point inside both.
    int contents = 0;
    for (;;)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[node];
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount; ++i)
            {
                uint16_t index = n.data.leaf.brushes[i];
                const CollisionBrush &brush = index == cm.numBrushes ? *boxBrush : cm.brushes[index];
                if (BrushHoldsPoint(brush, point))
                    contents |= brush.contents;
            }
            return contents;
        }
        if (n.leafBrushCount == -1)
            contents |= PointContentsLeafBrushNode_r(point, node + 1, boxBrush);
        // A point cannot straddle a split, so one child is enough. At a split of 64, a point at 64
        // goes to child 1 and one at 65 to child 0.
        if (n.data.children.dist >= point[n.axis])
            node += n.data.children.childOffset[1];
        else
            node += n.data.children.childOffset[0];
    }
}
} // namespace

int CM_PointContentsLeafBrushNode_r(const Vec3 &point, int node)
{
    return PointContentsLeafBrushNode_r(point, node, &cm.brushes[cm.numBrushes]);
}

int CM_PointContents(const Vec3 &point, ClipHandle model)
{
    if (!cm.isInUse)
        return 0;
    const CollisionLeaf *leaf;
    const CollisionBrush *boxBrush = &cm.brushes[cm.numBrushes];
    if (model == 0)
        leaf = &cm.leafs[CM_PointLeafnum(point)];
    else if (model < (unsigned)cm.numSubModels)
        leaf = &cm.cmodels[model].leaf;
    else if (TraceThreadContext *context = CM_CallerTraceContext())
    {
        leaf = &context->box_model.leaf;
        boxBrush = &context->box_brush;
    }
    else
        leaf = &cm.box_model.leaf;
    if (!leaf->leafBrushNode)
        return 0;
    // These strict compares sit before an inclusive brush test, so the leaf's bounds must be wider
    // than its brushes. For a box reaching to 16, CM_TempBoxModel sets the leaf to 16.125, and a
    // point at 16 passes both.
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] > leaf->mins[axis] && point[axis] < leaf->maxs[axis]))
            return 0;
    return PointContentsLeafBrushNode_r(point, leaf->leafBrushNode, boxBrush);
}

int CM_TransformedPointContents(const Vec3 &point, ClipHandle model, const Vec3 &origin, const Vec3 &angles)
{
    Vec3 p = Vec3Sub(point, origin);
    if (angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f)
    {
        Axis3 axis;
        AnglesToAxis(angles, axis);
        // Dotting with the three axes turns the offset into the model's frame. If axis[0] is (0,
        // 1, 0), an offset of (0, 10, 0) becomes 10 on local x.
        p = Vec3Make(Vec3Dot(axis[0], p), Vec3Dot(axis[1], p), Vec3Dot(axis[2], p));
    }
    return CM_PointContents(p, model);
}

// Every brush of the model counts, not only the first one its tree lists.
bool CM_PointInModelBrush(unsigned model, const Vec3 &point, const Vec3 &origin)
{
    if (model >= (unsigned)cm.numSubModels || !cm.cmodels[model].leaf.leafBrushNode)
        return false;
    Vec3 p = Vec3Sub(point, origin);
    auto inside = [&p](const CollisionBrush &brush) {
        // Unlike in BrushHoldsPoint, a point on an axial face is outside here, while one on a side
        // plane is still inside.
        for (int axis = 0; axis < 3; ++axis)
            if (!(p[axis] > brush.mins[axis] && p[axis] < brush.maxs[axis]))
                return false;
        for (uint32_t i = 0; i < brush.numsides; ++i)
            if (Vec3Dot(brush.sides[i].plane->normal, p) > brush.sides[i].plane->dist)
                return false;
        return true;
    };
    return FindBrush_r(cm.cmodels[model].leaf.leafBrushNode, inside) != nullptr;
}

// The material of the minimum-x face of the model's first brush in tree
// order, whatever the shape of its leaf-brush tree; 0 without brushes.
int CM_ModelSurfaceFlagsOfTree(unsigned model)
{
    if (model >= (unsigned)cm.numSubModels || !cm.cmodels[model].leaf.leafBrushNode)
        return 0;
    const CollisionBrush *brush =
        FindBrush_r(cm.cmodels[model].leaf.leafBrushNode, [](const CollisionBrush &) { return true; });
    if (!brush)
        return 0;
    int material = brush->axialMaterialNum[0][0];
    return material >= 0 && material < cm.numMaterials ? cm.materials[material].surfaceFlags : 0;
}

int CM_VisitInlineModelBrushes(unsigned model, bool (*visit)(const CollisionBrush *brush, void *context), void *context)
{
    if (!cm.isInUse)
        return 0;
    if (model >= (unsigned)cm.numSubModels)
    {
        // The temporary box model lists only the box brush, which each
        // tracing thread keeps for itself.
        const TraceThreadContext *trace = CM_CallerTraceContext();
        const CollisionBrush *box = trace ? &trace->box_brush : cm.box_brush;
        if (!box)
            return 0;
        visit(box, context);
        return 1;
    }
    if (!cm.cmodels[model].leaf.leafBrushNode)
        return 0;
    int count = 0;
    auto each = [&count, visit, context](const CollisionBrush &brush)
    {
        ++count;
        // The visitor returns true to go on, whereas FindBrush_r stops on true, hence the
        // negation. The brush that stops the walk is counted too: stopping at the second of three
        // returns 2.
        return !visit(&brush, context);
    };
    FindBrush_r(cm.cmodels[model].leaf.leafBrushNode, each);
    return count;
}

int CM_BrushSurfaceFlags(const CollisionBrush *brush, int fallback)
{
    int material = brush->axialMaterialNum[0][0];
    return material >= 0 && material < cm.numMaterials ? cm.materials[material].surfaceFlags : fallback;
}
