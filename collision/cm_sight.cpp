// Cheap questions of the collision map: the leaf of a point, the leaves a
// sphere crosses, sight tests that answer with a blocker number (which the
// caller hands back as the next test's hint), the first surface of a kind
// along a line, and rays and small spheres through a caller's own list.
#include <math.h>
#include <string.h>

#include "collision/cm_local.h"

namespace
{
const ClipMap &cm = cm_clipMap;
// Used in two ways: the tree walks widen each split plane by it so that a sweep grazing a plane
// visits both sides, and CM_SweepSphereThroughBrush stops a contact this far short of the face.
const float SURFACE_CLIP_EPSILON = 0.125f;
const float FLAME_SPHERE_RADIUS = 5.0f;

inline const CollisionBrush *BrushOf(const TraceWork *tw, uint16_t index)
{
    // An index equal to numBrushes is one past the map's own brushes and stands for the box brush
    // held in the trace's context.
    return index == cm.numBrushes ? &tw->context->box_brush : &cm.brushes[index];
}

inline int BrushNumber(const CollisionBrush *brush)
{
    // Numbers start at 1 so that 0 can mean nothing was hit. A brush outside the map's array gets
    // -1, which HintBlocks refuses.
    if (brush >= cm.brushes && brush <= cm.brushes + cm.numBrushes)
        return (int)(brush - cm.brushes) + 1;
    return -1;
}

// The brush blocks when the capsule's sweep crosses it anywhere.
bool SightTraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush)
{
    // The stretch of the sweep that is inside every plane seen so far. Each plane can only shrink
    // it, and the brush is missed once it is empty.
    float enterFrac = 0.0f, leaveFrac = 1.0f;
    // Takes the signed distances of the sweep's start and end from one grown plane, positive
    // meaning outside. False means this plane alone proves a miss.
    auto plane = [&](float d1, float d2) {
        if (d1 > 0.0f && d2 > 0.0f)
            return false;
        if (d1 > 0.0f)
        {
            // The sweep enters here: distances 30 and -10 give 30 / 40 = 0.75. The signs differ,
            // so the divisor can't be zero.
            float f = d1 / (d1 - d2);
            if (f > enterFrac)
                enterFrac = f;
            return enterFrac < leaveFrac;
        }
        if (d2 > 0.0f)
        {
            // The sweep leaves here. A start exactly on the plane that moves outward gives 0,
            // which empties the stretch, so it doesn't block.
            float f = d1 / (d1 - d2);
            if (f < leaveFrac)
                leaveFrac = f;
            return leaveFrac > enterFrac;
        }
        // Both ends are inside or on the plane, so nothing is cut. If this holds for all planes
        // the stretch stays 0 to 1, and a sweep that begins in the brush blocks.
        return true;
    };
    for (int face = 0; face < 2; ++face)
    {
        // The sign makes distances positive outside for both mins and maxs faces. With maxs 64, an
        // extent of 15 and a start at 100, the distance is 100 - 64 - 15 = 21.
        float sign = face ? 1.0f : -1.0f;
        const Vec3 &bound = face ? brush->maxs : brush->mins;
        for (int axis = 0; axis < 3; ++axis)
            if (!plane((tw->start[axis] - bound[axis]) * sign - tw->extents[axis],
                       (tw->end[axis] - bound[axis]) * sign - tw->extents[axis]))
                return false;
    }
    for (uint32_t i = 0; i < brush->numsides; ++i)
    {
        const Plane &p = *brush->sides[i].plane;
        // Pushes the plane out by the capsule's reach along its normal. A normal.z of 0.5, half
        // height 20 and radius 15 move it 10 + 15 = 25 units.
        float dist = p.dist + fabsf(p.normal.z * tw->halfHeight) + tw->radius;
        if (!plane(Vec3Dot(p.normal, tw->start) - dist, Vec3Dot(p.normal, tw->end) - dist))
            return false;
    }
    return true;
}

// Returns the number (index plus one) of the first blocking brush met, or 0. One child is handled
// by recursion and the other by looping, which is why p1 is a copy that can be moved forward.
int SightTraceThroughLeafBrushNode_r(const TraceWork *tw, int node, Vec3 p1, const Vec3 &p2)
{
    for (;;)
    {
        const LeafBrushNode &n = cm.leafbrushNodes[node];
        // The node's contents cover its whole subtree here, so one failed mask test drops
        // everything below it.
        if (!(n.contents & tw->contents))
            return 0;
        if (n.leafBrushCount > 0)
        {
            for (int i = 0; i < n.leafBrushCount; ++i)
            {
                uint16_t index = n.data.leaf.brushes[i];
                const CollisionBrush *brush = BrushOf(tw, index);
                if ((brush->contents & tw->contents) && SightTraceThroughBrush(tw, brush))
                    return index + 1;
            }
            return 0;
        }
        // A count of -1 marks a node with a further subtree at node + 1, which has to be searched
        // as well as the two split children. A miss there must fall through to the split.
        if (n.leafBrushCount == -1)
            if (int hit = SightTraceThroughLeafBrushNode_r(tw, node + 1, p1, p2))
                return hit;
        int axis = n.axis;
        float t1 = p1[axis] - n.data.children.dist, t2 = p2[axis] - n.data.children.dist;
        // The range works against the reach and can make the offset negative, which leaves a gap
        // between the children. With reach 0 and range 8 the offset is -7.875.
        float offset = CM_TraceReach(tw, axis) + SURFACE_CLIP_EPSILON - n.data.children.range;
        float lo = t1 < t2 ? t1 : t2, hi = t1 < t2 ? t2 : t1;
        if (lo >= offset)
        {
            // The sweep fits in the gap and touches neither child. With offset -7.875, distances
            // of -3 and 3 pass both tests.
            if (hi <= -offset)
                return 0;
            // Child offsets are relative to the current node, so they are added and not assigned.
            node += n.data.children.childOffset[0];
            continue;
        }
        if (hi <= -offset)
        {
            node += n.data.children.childOffset[1];
            continue;
        }
        SweepSplit split = CM_SplitSweep(t1, t2, offset);
        // The part on the starting side runs from p1 to frac2 and goes first. It has to use p1
        // before the line below moves it to frac, where the other side's part begins.
        if (int hit = SightTraceThroughLeafBrushNode_r(tw, node + n.data.children.childOffset[split.side], p1,
                                                       Vec3Lerp(p1, p2, split.frac2)))
            return hit;
        p1 = Vec3Lerp(p1, p2, split.frac);
        node += n.data.children.childOffset[1 - split.side];
    }
}

int SightTraceThroughLeaf(const TraceWork *tw, const CollisionLeaf *leaf)
{
    // Brushes are tried before terrain, so a leaf with both kinds in the way answers with the
    // brush, whose number can serve as a hint.
    if (leaf->brushContents & tw->contents)
    {
        // Growing the leaf's box by the trace's reach lets the sweep be tested as a plain line. A
        // miss skips only the brush walk; terrain below is still tried.
        Vec3 reach = CM_TraceReach(tw);
        Vec3 mins = Vec3Sub(leaf->mins, reach), maxs = Vec3Add(leaf->maxs, reach);
        if (!CM_TraceMissesBoxRaw(tw->start, tw->end, tw->invDelta, mins, maxs, 1.0f))
            if (int hit = SightTraceThroughLeafBrushNode_r(tw, leaf->leafBrushNode, tw->start, tw->end))
                return hit;
    }
    if (!(leaf->terrainContents & tw->contents))
        return 0;
    // One result serves all the trees: the function returns as soon as the fraction drops, so each
    // call starts from an untouched result.
    TraceResult local;
    CM_ClearTraceResult(&local);
    for (int i = 0; i < leaf->collAabbCount; ++i)
    {
        int index = leaf->firstCollAabbIndex + i;
        const CollisionAabbTree *tree = &cm.aabbTrees[index];
        if (!(cm.materials[tree->materialIndex].contentFlags & tw->contents))
            continue;
        CM_TraceThroughAabbTree(tw, tree, &local);
        // Lies above every map brush number, so HintBlocks ignores it if the caller hands it back.
        // With 1000 brushes, tree 5 answers 1006.
        if (local.fraction < 1.0f)
            return cm.numBrushes + 1 + index;
    }
    return 0;
}

int SightTraceThroughTree(const TraceWork *tw, int node, Vec3 p1, const Vec3 &p2)
{
    for (;;)
    {
        // Negative children are leaves: -1 is leaf 0 and -5 is leaf 4.
        if (node < 0)
            return SightTraceThroughLeaf(tw, &cm.leafs[-1 - node]);
        const CollisionNode &n = cm.nodes[node];
        const Plane &plane = *n.plane;
        float t1, t2, offset;
        // Types 0 to 2 name the axis the plane is perpendicular to, so one coordinate replaces the
        // dot product and the reach along that axis is enough.
        if (plane.type < 3)
        {
            t1 = p1[plane.type] - plane.dist;
            t2 = p2[plane.type] - plane.dist;
            offset = CM_TraceReach(tw, plane.type) + SURFACE_CLIP_EPSILON;
        }
        else
        {
            t1 = Vec3Dot(plane.normal, p1) - plane.dist;
            t2 = Vec3Dot(plane.normal, p2) - plane.dist;
            // A slanted plane has no single axis to take a reach from, so the length of the whole
            // size is used. It may visit a child needlessly.
            offset = tw->isPoint ? SURFACE_CLIP_EPSILON : tw->sizeLength + SURFACE_CLIP_EPSILON;
        }
        // Both ends must clear the widened plane before a child is dropped; anything within the
        // offset goes to both sides.
        if (t1 >= offset && t2 >= offset)
        {
            node = n.children[0];
            continue;
        }
        if (t1 <= -offset && t2 <= -offset)
        {
            node = n.children[1];
            continue;
        }
        SweepSplit split = CM_SplitSweep(t1, t2, offset);
        // The starting side is searched first and its hit returned at once. The answer is a
        // blocker, not necessarily the nearest one.
        if (int hit = SightTraceThroughTree(tw, n.children[split.side], p1, Vec3Lerp(p1, p2, split.frac2)))
            return hit;
        p1 = Vec3Lerp(p1, p2, split.frac);
        node = n.children[1 - split.side];
    }
}

// A hint is tried first only when it names a brush this mask would see.
bool HintBlocks(const TraceWork *tw, int hint)
{
    // Turns away 0, the -1 of brushes outside the map, and terrain numbers, all of which a sight
    // test may have returned earlier.
    if (hint < 1 || hint > cm.numBrushes)
        return false;
    const CollisionBrush *brush = &cm.brushes[hint - 1];
    return (brush->contents & tw->contents) && SightTraceThroughBrush(tw, brush);
}

inline bool BoxesOverlap(const Vec3 &amins, const Vec3 &amaxs, const Vec3 &bmins, const Vec3 &bmaxs)
{
    // The comparisons are strict, so boxes that only touch count as overlapping.
    for (int axis = 0; axis < 3; ++axis)
        if (amins[axis] > bmaxs[axis] || amaxs[axis] < bmins[axis])
            return false;
    return true;
}

void SegmentBounds(const Vec3 &start, const Vec3 &end, Vec3 *mins, Vec3 *maxs)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        (*mins)[axis] = start[axis] < end[axis] ? start[axis] : end[axis];
        (*maxs)[axis] = start[axis] < end[axis] ? end[axis] : start[axis];
    }
}

inline bool TreeOverlaps(const CollisionAabbTree *tree, const Vec3 &mins, const Vec3 &maxs)
{
    return BoxesOverlap(Vec3Sub(tree->origin, tree->halfSize), Vec3Add(tree->origin, tree->halfSize), mins, maxs);
}

// Calls visit(partition index) for each partition under the tree whose
// boxes meet the bounds, children in order.
template <typename Visit> void VisitPartitions(const CollisionAabbTree *tree, const Vec3 &mins, const Vec3 &maxs,
                                               const Visit &visit)
{
    if (!TreeOverlaps(tree, mins, maxs))
        return;
    // The field u has two meanings: without children it is a partition index, otherwise the index
    // of the first of childCount consecutive trees.
    if (!tree->childCount)
    {
        visit(tree->u);
        return;
    }
    for (int i = 0; i < tree->childCount; ++i)
        VisitPartitions(&cm.aabbTrees[tree->u + i], mins, maxs, visit);
}

inline void TriangleVerts(int tri, Vec3 *v)
{
    for (int k = 0; k < 3; ++k)
        v[k] = cm.verts[cm.triIndices[3 * tri + k]];
}

bool PointInTriangle(const Vec3 &q, const Vec3 *v, const Vec3 &n)
{
    // Drops the axis where the normal is largest and tests in the other two, where the triangle's
    // projection is biggest. A normal of (0.1, 0.2, 0.97) drops z. The point is taken to lie in
    // the triangle's plane.
    int drop = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (fabsf(n[axis]) >= fabsf(n[drop]))
            drop = axis;
    int a0 = drop == 0 ? 1 : 0, a1 = drop == 2 ? 1 : 2;
    auto cross = [&](const Vec3 &o, const Vec3 &a, const Vec3 &b) {
        return (a[a0] - o[a0]) * (b[a1] - o[a1]) - (a[a1] - o[a1]) * (b[a0] - o[a0]);
    };
    auto sign = [](float x) { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); };
    // For each edge the point must be on the same side as the opposite corner, so winding doesn't
    // matter. On a proper triangle, a point exactly on an edge gives sign 0 and counts as outside.
    return sign(cross(v[0], v[1], q)) == sign(cross(v[0], v[1], v[2])) &&
           sign(cross(v[0], v[2], q)) == sign(cross(v[0], v[2], v[1])) &&
           sign(cross(v[1], v[2], q)) == sign(cross(v[1], v[2], v[0]));
}

// The sphere's radius is 5.0; lowers f at a contact.
bool SweepSphereThroughTriangle(const Vec3 &p, const Vec3 &d, float *f, const Vec3 *v, const Vec3 &n)
{
    // The normal must have unit length, since the heights below are compared with the radius. On
    // entry f is the furthest fraction still of interest.
    const float r = FLAME_SPHERE_RADIUS;
    float k = -Vec3Dot(n, v[0]);
    float s0 = Vec3Dot(n, p) + k;
    float s1 = Vec3Dot(n, Vec3Mad(p, *f, d)) + k;
    // No contact if the centre starts a full radius or more behind the plane, or is still a radius
    // or more in front at fraction f.
    if (s0 <= -r || s1 >= r)
        return false;
    Vec3 q;
    if (s0 > r)
    {
        // The fraction at which the sphere first touches the plane. From height 25, with a delta
        // that drops 40, it is (25 - 5) / 40 = 0.5. The centre is known to descend here, so the
        // divisor is positive.
        float t = (s0 - r) / -Vec3Dot(n, d);
        q = Vec3Mad(Vec3Mad(p, -r, n), t, d);
        if (PointInTriangle(q, v, n))
        {
            *f = t;
            return true;
        }
    }
    else if (s0 > 0.0f)
    {
        // The sphere already reaches the plane from the front. If the centre's projection lies in
        // the face, contact is immediate and the fraction becomes 0.
        q = Vec3Mad(p, -s0, n);
        if (PointInTriangle(q, v, n))
        {
            *f = 0.0f;
            return true;
        }
    }
    else
        q = Vec3Mad(p, s0, n);
    // With no contact inside the face, the closest triangle point is used. Instead of moving the
    // sphere, that point is swept backwards along e against the sphere at its starting place,
    // which gives a quadratic.
    Vec3 c = CM_ClosestPointOnTriangle(v[0], v[1], v[2], q);
    Vec3 e = Vec3Scale(d, -*f);
    float e2 = Vec3LengthSq(e);
    Vec3 w = Vec3Sub(c, p);
    float b = Vec3Dot(w, e);
    float disc = (r * r - Vec3LengthSq(w)) * e2 + b * b;
    // Rejects a path that misses the sphere or has it wholly behind. When e is zero disc is zero
    // too, so this also guards the division by e2 below.
    if (disc <= 0.0f || sqrtf(disc) - b < 0.0f)
        return false;
    // The earlier root, still multiplied by e2.
    float g = -b - sqrtf(disc);
    // e2 squared on the right, as the flame sweeps have always compared it.
    if (!(g <= e2 && g < e2 * e2 + 0.0001f))
        return false;
    // tau is a share of the sweep already cut to f, hence the product: f 0.5 and tau 0.4 give 0.2.
    // A negative tau means the sphere overlapped the point from the start.
    float tau = g / e2;
    *f = tau <= 0.0f ? 0.0f : *f * tau;
    return true;
}

bool SegmentHitsBrush(const Vec3 &start, const Vec3 &end, const CollisionBrush *brush)
{
    // Works like SightTraceThroughBrush but for a bare line, with no growth of the planes and no
    // contents check.
    float enter = 0.0f, exit = 1.0f;
    auto plane = [&](float d1, float d2) {
        if (d1 > 0.0f && d2 > 0.0f)
            return false;
        if (d1 > 0.0f)
        {
            float f = d1 / (d1 - d2);
            if (f > enter)
                enter = f;
        }
        else if (d2 > 0.0f)
        {
            float f = d1 / (d1 - d2);
            if (f < exit)
                exit = f;
        }
        // Equality passes, so a segment that merely touches a face or edge counts as a hit, unlike
        // in SightTraceThroughBrush.
        return enter <= exit;
    };
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!plane(brush->mins[axis] - start[axis], brush->mins[axis] - end[axis]))
            return false;
        if (!plane(start[axis] - brush->maxs[axis], end[axis] - brush->maxs[axis]))
            return false;
    }
    for (uint32_t i = 0; i < brush->numsides; ++i)
    {
        const Plane &p = *brush->sides[i].plane;
        if (!plane(Vec3Dot(p.normal, start) - p.dist, Vec3Dot(p.normal, end) - p.dist))
            return false;
    }
    return true;
}

bool SegmentHitsTriangle(const Vec3 &start, const Vec3 &end, const Vec3 *v)
{
    Vec3 dir = Vec3Sub(end, start);
    Vec3 e1 = Vec3Sub(v[1], v[0]), e2 = Vec3Sub(v[2], v[0]);
    Vec3 back = Vec3Negate(dir);
    float det = Vec3Dot(Vec3Cross(e1, e2), back);
    // The determinant is near zero when the segment runs parallel to the triangle, or when either
    // is degenerate. Its sign is otherwise ignored, so both faces can be hit.
    if (fabsf(det) < 0.0001f)
        return false;
    Vec3 s = Vec3Sub(start, v[0]);
    float t = Vec3Dot(s, Vec3Cross(e1, e2)) / det;
    if (t < 0.0f || t > 1.0f)
        return false;
    // u and w are the weights of the second and third corners. The point is inside when neither is
    // negative and they sum to at most 1, edges included.
    float u = Vec3Dot(back, Vec3Cross(s, e2)) / det;
    float w = Vec3Dot(back, Vec3Cross(e1, s)) / det;
    return u >= 0.0f && w >= 0.0f && u + w <= 1.0f;
}

void SphereTraceLeafnums_r(Vec3 start, Vec3 end, float r, int node, SphereLeafList *list)
{
    auto collect = [list](int leaf)
    {
        // Leaves found after the list is full are dropped without notice. The count is never reset
        // here, so the caller must set it beforehand.
        if (list->count < list->maxCount)
            list->list[list->count++] = leaf;
    };
    CM_WalkSphereLeaves(start, end, r, node, collect);
}

bool SetupPointWork(TraceWork *tw, const Vec3 &start, const Vec3 &end, int mask)
{
    Vec3 zero = {0, 0, 0};
    if (!CM_SetupTraceWork(tw, start, end, zero, zero, mask))
        return false;
    // Must follow the setup call, so that these values are the ones the trace uses.
    tw->isPoint = 1;
    tw->doubleSided = 0;
    return true;
}
} // namespace

void CM_SphereTraceLeafnums(const Vec3 &start, const Vec3 &end, float radius, int node, SphereLeafList *leafList)
{
    if (!cm.numNodes)
        return;
    SphereTraceLeafnums_r(start, end, radius, node, leafList);
}

int CM_BoxSightTrace(int hint, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                     ClipHandle model, int mask)
{
    TraceWork tw;
    if (!CM_SetupTraceWork(&tw, start, end, mins, maxs, mask))
        return 0;
    // Only a moving trace has isPoint worked out here; a stationary one keeps what the setup gave
    // it.
    if (!Vec3Compare(start, end))
        tw.isPoint = tw.size.x + tw.size.y + tw.size.z == 0.0f;
    tw.doubleSided = 0;
    if (model == 0)
    {
        // Only the world uses the hint, because its numbers refer to the map's brushes.
        if (HintBlocks(&tw, hint))
            return hint;
        return SightTraceThroughTree(&tw, 0, tw.start, tw.end);
    }
    // Any other handle past the inline models is the temporary box too.
    if (model == CM_TEMP_BOX_HANDLE || (model != CM_TEMP_COLLMAP_HANDLE && model >= (unsigned)cm.numSubModels))
    {
        if (!(tw.context->box_brush.contents & mask))
            return 0;
        TraceResult local;
        CM_ClearTraceResult(&local);
        // A trace that doesn't move has no path to sweep, so it is answered by an overlap test.
        if (Vec3Compare(start, end))
            CM_TestCapsuleInCapsule(&tw, &local);
        else
            CM_TraceCapsuleThroughCapsule(&tw, &local);
        // A start inside the box blocks as well, whatever the fraction says.
        return local.fraction < 1.0f || local.startsolid ? 1 : 0;
    }
    if (model == CM_TEMP_COLLMAP_HANDLE)
    {
        const CollmapGeometryList *list = (const CollmapGeometryList *)*tw.context->collmapSlot;
        // These brushes come from a separate list, so a hit answers -1, which can't pass as a
        // hint. A null list blocks nothing.
        for (int i = 0; list && i < list->count; ++i)
            if (list->entries[i].brush && SightTraceThroughBrush(&tw, list->entries[i].brush))
                return -1;
        return 0;
    }
    // An inline model is a single leaf with no node tree. Start and end are used as given and must
    // already be in the model's space.
    return SightTraceThroughLeaf(&tw, &CM_ClipHandleToModel(model, &tw)->leaf);
}

int CM_TransformedBoxSightTrace(const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                                ClipHandle model, int mask, const Vec3 &origin, const Vec3 &angles)
{
    // Moves the box's centre to zero and shifts the points to match. Heights 0 to 70 become -35 to
    // 35, and start and end rise by 35.
    Vec3 c = Vec3Scale(Vec3Add(maxs, mins), 0.5f);
    Vec3 localMins = Vec3Sub(mins, c), localMaxs = Vec3Sub(maxs, c);
    Vec3 p = Vec3Sub(Vec3Add(start, c), origin), q = Vec3Sub(Vec3Add(end, c), origin);
    if (angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f)
    {
        Axis3 axis;
        AnglesToAxis(angles, axis);
        // The dot products with the three axes turn the points into the model's frame. The box
        // itself is not turned.
        p = Vec3Make(Vec3Dot(axis[0], p), Vec3Dot(axis[1], p), Vec3Dot(axis[2], p));
        q = Vec3Make(Vec3Dot(axis[0], q), Vec3Dot(axis[1], q), Vec3Dot(axis[2], q));
    }
    return CM_BoxSightTrace(0, p, q, localMins, localMaxs, model, mask);
}

int CM_PointSightTrace(int hint, const Vec3 &start, const Vec3 &end, int mask, const TraceGeometryEntry *list,
                       int listCount)
{
    TraceWork tw;
    if (!SetupPointWork(&tw, start, end, mask))
        return 0;
    // The hint is looked up in the whole map before the list is read, so a brush that isn't in the
    // list can be returned.
    if (HintBlocks(&tw, hint))
        return hint;
    if (listCount <= 0 || !list)
        return SightTraceThroughTree(&tw, 0, tw.start, tw.end);
    Vec3 mins, maxs;
    SegmentBounds(start, end, &mins, &maxs);
    for (int i = 0; i < listCount; ++i)
    {
        if (list[i].isBrush)
        {
            // Entries are tried in list order and the first blocker ends the search, even if a
            // later one is nearer.
            if ((list[i].brush->contents & mask) && SightTraceThroughBrush(&tw, list[i].brush))
                return BrushNumber(list[i].brush);
            continue;
        }
        const CollisionAabbTree *tree = list[i].tree;
        if (!TreeOverlaps(tree, mins, maxs) || !(cm.materials[tree->materialIndex].contentFlags & mask))
            continue;
        TraceResult local;
        CM_ClearTraceResult(&local);
        CM_TraceThroughAabbTree(&tw, tree, &local);
        // Every terrain entry gives this same number, without the tree's index that
        // SightTraceThroughLeaf adds. It is still too high to be taken for a hint.
        if (local.fraction < 1.0f)
            return cm.numBrushes + 1;
    }
    return 0;
}

bool CM_PointTraceForSurface(const Vec3 &start, const Vec3 &end, int mask, int surfaceFlags, Vec3 *point,
                             float *fraction)
{
    TraceResult result;
    CM_ClearTraceResult(&result);
    TraceWork tw;
    if (SetupPointWork(&tw, start, end, mask))
    {
        TracePoint p1 = {tw.start, 0.0f}, p2 = {tw.end, 1.0f};
        CM_TraceThroughTree(&tw, 0, p1, p2, &result);
    }
    // Written whatever the outcome, so a caller that gets false can still read how far the line
    // went.
    if (fraction)
        *fraction = result.fraction;
    // Only the surface the trace stopped at is judged. If it lacks the flags the answer is false,
    // and nothing behind it is looked for.
    if (result.fraction == 1.0f || !(result.surfaceFlags & surfaceFlags))
        return false;
    if (point)
        *point = Vec3Lerp(start, end, result.fraction);
    return true;
}

void CM_RayTraceBrushList(TraceResult *result, const Vec3 &start, const Vec3 &end, const TraceGeometryEntry *list,
                          int listCount, int *hitIndex)
{
    // Only the fraction and index are reset. On a miss the normal and surface flags keep whatever
    // the caller had in them.
    result->fraction = 1.0f;
    *hitIndex = -1;
    Vec3 mins, maxs;
    SegmentBounds(start, end, &mins, &maxs);
    Vec3 dir = Vec3Sub(end, start);
    for (int i = 0; i < listCount; ++i)
    {
        if (list[i].isBrush)
        {
            const CollisionBrush *brush = list[i].brush;
            if (!BoxesOverlap(brush->mins, brush->maxs, mins, maxs))
                continue;
            float before = result->fraction;
            CM_SweepSphereThroughBrush(start, dir, &result->fraction, 0.0f, brush, &result->normal,
                                       &result->surfaceFlags);
            // Only a strictly nearer hit takes over the index. It is zero-based, as
            // CM_BrushForHitIndex expects; a brush outside the map gives -2, distinct from the -1
            // of no hit.
            if (result->fraction < before)
                *hitIndex = BrushNumber(brush) - 1;
            continue;
        }
        const CollisionAabbTree *tree = list[i].tree;
        const CollisionMaterial &material = cm.materials[tree->materialIndex];
        float before = result->fraction;
        VisitPartitions(tree, mins, maxs, [&](uint32_t partition) {
            const CollisionPartition &part = cm.partitions[partition];
            for (int t = 0; t < part.triCount; ++t)
            {
                int tri = part.firstTri + t;
                Vec3 v[3];
                TriangleVerts(tri, v);
                // This order makes the front the side from which the corners run clockwise:
                // (0,0,0), (1,0,0), (0,1,0) gives (0,0,-1).
                Vec3 n = Vec3Cross(Vec3Sub(v[0], v[2]), Vec3Sub(v[0], v[1]));
                // Keeps only triangles the ray meets from the front. The sign alone matters, so
                // normalising can wait until there is a hit.
                if (!(Vec3Dot(n, dir) < 0.0f))
                    continue;
                float f;
                // Passing the best fraction so far limits the test to hits that improve on it.
                if (CM_RayTriangleIntersect(v[0], v[1], v[2], start, dir, result->fraction, &f))
                {
                    result->fraction = f;
                    Vec3Normalize(n);
                    result->normal = n;
                    *hitIndex = cm.numBrushes + tri;
                }
            }
        });
        // A tree has one material, so its flags are set once after all its partitions, and only if
        // one of its triangles became the nearest hit.
        if (result->fraction < before)
            result->surfaceFlags = material.surfaceFlags;
    }
    if (result->fraction < 1.0f)
    {
        result->hitType = CM_TRACE_HIT_ENTITY;
        result->hitId = CM_ENTITYNUM_WORLD;
    }
    else
    {
        result->hitType = CM_TRACE_HIT_NONE;
        result->hitId = 0;
    }
}

const CollisionBrush *CM_BrushForHitIndex(int index)
{
    // Triangle hits, numbered from numBrushes up, and negative indices both give null.
    return index >= 0 && index < cm.numBrushes ? &cm.brushes[index] : nullptr;
}

bool CM_SweepSphereThroughBrush(const Vec3 &start, const Vec3 &delta, float *fraction, float radius,
                                const CollisionBrush *brush, Vec3 *normal, int *surfaceFlags)
{
    // The fraction is both input and output: starting leaveFrac from it means a brush no nearer
    // than the best hit so far is rejected.
    float enterFrac = 0.0f, leaveFrac = *fraction;
    // Stays false while the start is inside or on every plane, which is how a sweep that begins in
    // the brush is told apart.
    bool haveLead = false;
    Vec3 leadNormal = {0, 0, 0};
    int leadFlags = 0;
    Vec3 end = Vec3Add(start, delta);
    // False on a miss.
    auto plane = [&](const Vec3 &n, float dist, int materialNum) {
        float d1 = Vec3Dot(n, start) - dist, d2 = Vec3Dot(n, end) - dist;
        if (d1 <= 0.0f)
        {
            if (d2 > 0.0f)
            {
                float f = d1 / (d1 - d2);
                if (f < leaveFrac)
                    leaveFrac = f;
                if (leaveFrac <= enterFrac)
                    return false;
            }
            return true;
        }
        // A miss when the end stays at least the epsilon outside, or when a start nearer than that
        // doesn't get closer. What passes has d1 above d2, so the division below is sound.
        if (d2 >= (d1 < SURFACE_CLIP_EPSILON ? d1 : SURFACE_CLIP_EPSILON))
            return false;
        // Stops short of the face: distances 10 and -10 give 9.875 / 20 = 0.49375.
        float f = (d1 - SURFACE_CLIP_EPSILON) / (d1 - d2);
        if (f >= leaveFrac)
            return false;
        // A start within the epsilon gives a negative f. The first such plane still has to lead,
        // or the contact would have no normal; enterFrac stays 0.
        if (f > enterFrac || !haveLead)
        {
            if (f > enterFrac)
                enterFrac = f;
            haveLead = true;
            leadNormal = n;
            leadFlags = cm.materials[materialNum].surfaceFlags;
        }
        return true;
    };
    for (int face = 0; face < 2; ++face)
    {
        float sign = face ? 1.0f : -1.0f;
        const Vec3 &bound = face ? brush->maxs : brush->mins;
        for (int axis = 0; axis < 3; ++axis)
        {
            Vec3 n = {0, 0, 0};
            n[axis] = sign;
            // For a mins face both normal and bound are negated: mins -64 with radius 5 gives 69,
            // and a start at -100 is 100 - 69 = 31 outside.
            if (!plane(n, bound[axis] * sign + radius, brush->axialMaterialNum[face][axis]))
                return false;
        }
    }
    for (uint32_t i = 0; i < brush->numsides; ++i)
    {
        const Plane &p = *brush->sides[i].plane;
        if (!plane(p.normal, p.dist + radius, (int)brush->sides[i].materialNum))
            return false;
    }
    // The sweep starts inside, so no face was entered. The normal is zero and surfaceFlags is left
    // as it was.
    if (!haveLead)
    {
        *fraction = 0.0f;
        *normal = Vec3Make(0, 0, 0);
        return true;
    }
    *fraction = enterFrac;
    *normal = leadNormal;
    *surfaceFlags = leadFlags;
    return true;
}

bool CM_SweepSphereThroughPartition(const Vec3 &start, const Vec3 &delta, float *fraction,
                                    const CollisionAabbTree *tree, Vec3 *normal, int *surfaceFlags)
{
    // Only a tree without children names a partition; the caller has to descend to such trees
    // itself.
    if (tree->childCount)
        return false;
    Vec3 d = delta;
    float len = Vec3Length(d);
    // The unit direction serves only the facing test below. A zero delta stays zero, fails that
    // test for every triangle and so finds no contact.
    d = Vec3Scale(d, 1.0f / (len != 0.0f ? len : 1.0f));
    const CollisionPartition &part = cm.partitions[tree->u];
    bool contact = false;
    for (int t = 0; t < part.triCount; ++t)
    {
        Vec3 v[3];
        TriangleVerts(part.firstTri + t, v);
        Vec3 n = Vec3Cross(Vec3Sub(v[0], v[2]), Vec3Sub(v[0], v[1]));
        float nlen = Vec3Length(n);
        n = Vec3Scale(n, 1.0f / (nlen != 0.0f ? nlen : 1.0f));
        if (!(Vec3Dot(n, d) < 0.0f))
            continue;
        // Takes the full delta, not the unit direction, since fractions are measured along it.
        // Each contact shortens the sweep for the next triangle, so the last normal stored goes
        // with the final fraction.
        if (SweepSphereThroughTriangle(start, delta, fraction, v, n))
        {
            *normal = n;
            contact = true;
        }
    }
    if (contact)
        *surfaceFlags = cm.materials[tree->materialIndex].surfaceFlags;
    return contact;
}

bool CM_SegmentHitsGeometryList(const Vec3 &start, const Vec3 &end, const TraceGeometryEntry *list, int listCount)
{
    Vec3 mins, maxs;
    SegmentBounds(start, end, &mins, &maxs);
    for (int i = 0; i < listCount; ++i)
    {
        if (list[i].isBrush)
        {
            if (SegmentHitsBrush(start, end, list[i].brush))
                return true;
            continue;
        }
        // VisitPartitions can't be stopped early, so the flag makes the triangle loop of any later
        // partition end at once.
        bool hit = false;
        VisitPartitions(list[i].tree, mins, maxs, [&](uint32_t partition) {
            const CollisionPartition &part = cm.partitions[partition];
            for (int t = 0; t < part.triCount && !hit; ++t)
            {
                Vec3 v[3];
                TriangleVerts(part.firstTri + t, v);
                hit = SegmentHitsTriangle(start, end, v);
            }
        });
        if (hit)
            return true;
    }
    return false;
}
