// Box traces: a vertical capsule fitted into the caller's box swept through
// the world's BSP tree, an inline model, the thread's temporary box or its
// collision-map model. Everything a trace writes lies in the result, on the
// stack or in the calling thread's own context, so traces take no lock.
#include <float.h>
#include <math.h>
#include <string.h>

#include <atomic>

#include "animation/animation.h"
#include "collision/cm_local.h"

namespace
{
const ClipMap &cm = cm_clipMap;
// A hit is reported this far in front of the face, which leaves a gap between the box and what it
// ran into.
const float SURFACE_CLIP_EPSILON = 0.125f;

// -1 means not yet resolved. CM_CallerTraceContext fills it in on a match, unless
// CM_SetTraceThreadSlot has bound a slot beforehand.
thread_local int tls_traceSlot = -1;

inline float MinF(float a, float b)
{
    return a < b ? a : b;
}

inline float MaxF(float a, float b)
{
    return a > b ? a : b;
}

// Position and fraction move together, so frac stays a fraction of the whole sweep however often a
// segment is cut and can be compared with result->fraction.
inline TracePoint LerpPoint(const TracePoint &a, const TracePoint &b, float t)
{
    TracePoint out;
    out.p = Vec3Lerp(a.p, b.p, t);
    out.frac = a.frac + (b.frac - a.frac) * t;
    return out;
}

// The brush behind a leaf-brush index: the extra brush after the last is the
// thread's temporary box.
inline const CollisionBrush *BrushOf(const TraceWork *tw, uint16_t index)
{
    return index == cm.numBrushes ? &tw->context->box_brush : &cm.brushes[index];
}

void TraceThroughLeafBrushNode_r(const TraceWork *tw, int node, TracePoint p1, const TracePoint &p2,
                                 TraceResult *result)
{
    const LeafBrushNode *n = &cm.leafbrushNodes[node];
    if (!(n->contents & tw->contents))
        return;
    for (;;)
    {
        if (n->leafBrushCount > 0)
        {
            for (int i = 0; i < n->leafBrushCount; ++i)
            {
                const CollisionBrush *brush = BrushOf(tw, n->data.leaf.brushes[i]);
                if (brush->contents & tw->contents)
                    CM_TraceThroughBrush(tw, brush, result);
            }
            return;
        }
        if (n->leafBrushCount == -1)
            TraceThroughLeafBrushNode_r(tw, node + 1, p1, p2, result);
        int axis = n->axis;
        float t1 = p1.p[axis] - n->data.children.dist;
        float t2 = p2.p[axis] - n->data.children.dist;
        // Range shrinks the zone around the split in which both children need a visit. With a
        // reach of 15 and a range of 10 the offset is 15 + 0.125 - 10 = 5.125.
        float offset = CM_TraceReach(tw, axis) + SURFACE_CLIP_EPSILON - n->data.children.range;
        int next;
        if (MinF(t1, t2) >= offset)
        {
            // A range larger than the reach makes offset negative, and then both tests can hold.
            // With reach 15, range 40 and a segment lying on the split, 0 >= -24.875 and 0 <=
            // 24.875: it passes through the gap between the two children and needs neither.
            if (MaxF(t1, t2) <= -offset)
                return;
            next = n->data.children.childOffset[0];
        }
        else if (MaxF(t1, t2) <= -offset)
            next = n->data.children.childOffset[1];
        else
        {
            // The hit found so far lies at or before the start of this segment, so nothing in it
            // can be nearer.
            if (result->fraction <= p1.frac)
                return;
            SweepSplit split = CM_SplitSweep(t1, t2, offset);
            int first = node + n->data.children.childOffset[split.side];
            // The near child goes first, so a hit there can cut short the splits in the far one.
            // Child offsets count from this node, so node must not move until both children have
            // been worked out.
            if (cm.leafbrushNodes[first].contents & tw->contents)
                TraceThroughLeafBrushNode_r(tw, first, p1, LerpPoint(p1, p2, split.frac2), result);
            p1 = LerpPoint(p1, p2, split.frac);
            next = n->data.children.childOffset[1 - split.side];
        }
        node += next;
        n = &cm.leafbrushNodes[node];
        if (!(n->contents & tw->contents))
            return;
    }
}

// True means the fraction has reached 0, which tells CM_TraceThroughLeaf that terrain cannot give
// an earlier hit. False covers both a miss and an ordinary hit.
bool TraceThroughLeafBrushes(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result)
{
    Vec3 reach = CM_TraceReach(tw);
    Vec3 mins = Vec3Sub(leaf->mins, reach), maxs = Vec3Add(leaf->maxs, reach);
    if (CM_TraceMissesBoxRaw(tw->start, tw->end, tw->invDelta, mins, maxs, result->fraction))
        return false;
    TracePoint p1 = {tw->start, 0.0f}, p2 = {tw->end, result->fraction};
    TraceThroughLeafBrushNode_r(tw, leaf->leafBrushNode, p1, p2, result);
    return result->fraction == 0.0f;
}

void SetCapsuleHit(const TraceWork *tw, TraceResult *result, float fraction, const Vec3 &normal)
{
    result->fraction = fraction;
    result->normal = normal;
    result->contents = tw->context->box_brush.contents;
    result->surfaceFlags = 0;
    // Clearing walkable makes BoxTrace judge it again from this new normal.
    result->walkable = 0;
}

// R is the sum of the two radii; P1 and P2 the moving sphere's start and end.
bool SweepSphereAgainstSphere(const TraceWork *tw, const Vec3 &p1, const Vec3 &p2, const Vec3 &q, float r,
                              TraceResult *result)
{
    Vec3 d = Vec3Sub(p1, q);
    float c = Vec3LengthSq(d) - r * r;
    if (c <= 0.0f)
    {
        Vec3 normal = d;
        Vec3Normalize(normal);
        SetCapsuleHit(tw, result, 0.0f, normal);
        result->startsolid = 1;
        if (Vec3DistanceSq(p2, q) <= r * r)
            result->allsolid = 1;
        return true;
    }
    float b = Vec3Dot(tw->delta, d);
    // b is negative while the sphere closes in. Leaving at 0 also covers a sweep that does not
    // move, so neither division below is by zero.
    if (b >= 0.0f)
        return false;
    float disc = b * b - tw->deltaLenSq * c;
    if (disc < 0.0f)
        return false;
    // From 100 away, heading straight in over 200 with r 30, b is -20000, c is 9100 and the root
    // 6000, so contact is at 0.35. The second term is -0.000625, which is 0.125 units of travel,
    // giving 0.349375.
    float t = (-b - sqrtf(disc)) / tw->deltaLenSq + SURFACE_CLIP_EPSILON * Vec3Length(d) / b;
    if (t >= result->fraction)
        return false;
    Vec3 normal = d;
    Vec3Normalize(normal);
    SetCapsuleHit(tw, result, MaxF(t, 0.0f), normal);
    return true;
}

bool SweepCylinders(const TraceWork *tw, const Vec3 &centre, float h2, float r, TraceResult *result)
{
    float dx = tw->start.x - centre.x, dy = tw->start.y - centre.y;
    float c = dx * dx + dy * dy - r * r;
    float hsum = tw->halfHeight + h2;
    // When the start is within r sideways but apart in height, the straight parts do not meet
    // there; false leaves the case to the end spheres in CM_TraceCapsuleThroughCapsule.
    if (c <= 0.0f)
    {
        if (fabsf(tw->start.z - centre.z) > hsum)
            return false;
        Vec3 normal = {dx, dy, 0.0f};
        Vec3Normalize(normal);
        SetCapsuleHit(tw, result, 0.0f, normal);
        result->startsolid = 1;
        if (fabsf(tw->end.z - centre.z) <= hsum)
            result->allsolid = 1;
        return true;
    }
    // Works on x and y alone. A purely vertical move gives b 0 and leaves here, so a is not 0 in
    // the division below.
    float b = tw->delta.x * dx + tw->delta.y * dy;
    if (b >= 0.0f)
        return false;
    float a = tw->delta.x * tw->delta.x + tw->delta.y * tw->delta.y;
    float disc = b * b - a * c;
    if (disc < 0.0f)
        return false;
    float t0 = (-b - sqrtf(disc)) / a;
    float t = t0 + SURFACE_CLIP_EPSILON * sqrtf(dx * dx + dy * dy) / b;
    // Height is checked at t0, the moment of contact, not at the slightly earlier t that is
    // reported. If the straight parts are apart in height then, an end sphere may still be hit.
    if (t >= result->fraction || fabsf(t0 * tw->delta.z + tw->start.z - centre.z) > hsum)
        return false;
    Vec3 normal = {dx, dy, 0.0f};
    Vec3Normalize(normal);
    SetCapsuleHit(tw, result, MaxF(t, 0.0f), normal);
    return true;
}

void TraceThroughGeometryList(const TraceWork *tw, const TraceGeometryEntry *list, int count, TraceResult *result)
{
    for (int i = 0; i < count && result->fraction != 0.0f; ++i)
    {
        if (list[i].isBrush)
        {
            if (list[i].brush->contents & tw->contents)
                CM_TraceThroughBrush(tw, list[i].brush, result);
            continue;
        }
        const CollisionAabbTree *tree = list[i].tree;
        const CollisionMaterial &material = cm.materials[tree->materialIndex];
        if (!(material.contentFlags & tw->contents) || CM_TraceBoxMissesTreeNode(tw, tree))
            continue;
        float before = result->fraction;
        CM_TraceThroughPartition(tw, tree, result);
        if (result->fraction < before)
        {
            result->surfaceFlags = material.surfaceFlags;
            result->contents = material.contentFlags;
            result->material = &material;
        }
    }
}

void TraceThroughCollmapModel(const TraceWork *tw, TraceResult *result)
{
    const CollmapGeometryList *list = (const CollmapGeometryList *)*tw->context->collmapSlot;
    if (!list || result->fraction == 0.0f)
        return;
    for (int i = 0; i < list->count && result->fraction != 0.0f; ++i)
        if (list->entries[i].brush)
            CM_TraceThroughBrush(tw, list->entries[i].brush, result);
}

// The standing counterpart of the sweeps in BoxTrace: the handle picks the geometry, and the
// question is whether the box is solid where it is. An allsolid result ends the search, as nothing
// can add to it.
void PositionTest(const TraceWork *tw, ClipHandle handle, TraceResult *result, const TraceGeometryEntry *list,
                  int listCount)
{
    if (handle == 0)
    {
        CM_TestInWorld(tw, result, list, listCount);
        return;
    }
    if (handle == CM_TEMP_BOX_HANDLE)
    {
        if (tw->context->box_brush.contents & tw->contents)
            CM_TestCapsuleInCapsule(tw, result);
        return;
    }
    if (handle == CM_TEMP_COLLMAP_HANDLE)
    {
        const CollmapGeometryList *collmap = (const CollmapGeometryList *)*tw->context->collmapSlot;
        if (!collmap)
            return;
        for (int i = 0; i < collmap->count && !result->allsolid; ++i)
            if (collmap->entries[i].brush)
                CM_TestInBrush(tw, collmap->entries[i].brush, result);
        return;
    }
    const CollisionLeaf *leaf = &CM_ClipHandleToModel(handle, tw)->leaf;
    if (result->allsolid)
        return;
    if (leaf->brushContents & tw->contents)
        CM_TestInLeafBrushes(tw, leaf, result);
    if (!result->allsolid && (leaf->terrainContents & tw->contents))
        CM_TestInAabbTrees(tw, leaf, result);
}
} // namespace

void CM_SetTraceThreadSlot(int slot)
{
    tls_traceSlot = slot;
}

TraceThreadContext *CM_CallerTraceContext()
{
    int slot = tls_traceSlot;
    if (slot < 0)
    {
        // Engine threads are known by their id; any other thread traces as
        // the main thread unless it bound a slot of its own.
        unsigned id = Sys_GetCurrentThreadId();
        // The fallback to slot 0 is not stored, so a thread whose id is registered later can still
        // be found then. A match is stored, and the loop is not run again for that thread.
        slot = 0;
        for (unsigned i = 0; i < THREAD_COUNT; ++i)
            if (Sys_GetThreadIdOfSlot(i) == id)
            {
                slot = (int)i;
                tls_traceSlot = slot;
                break;
            }
    }
    return CM_GetTraceThreadContext(slot);
}

// The dvar is looked up once per loaded map: finding it by name takes the
// dvar table's lock, and traces take none.
bool CM_DoubleSidedRaycasts()
{
    static std::atomic<const Dvar *> dvar(nullptr);
    static std::atomic<const char *> lookedUpFor(nullptr);
    // Compares the name's pointer, not its text. The acquire load pairs with the release store
    // below: a thread that sees the new name also sees the dvar stored before it, so the two
    // stores must keep this order.
    if (lookedUpFor.load(std::memory_order_acquire) != cm.name)
    {
        dvar.store(Dvar_FindVar("doublesided_raycasts"), std::memory_order_relaxed);
        lookedUpFor.store(cm.name, std::memory_order_release);
    }
    const Dvar *d = dvar.load(std::memory_order_relaxed);
    return d && d->current.enabled;
}

const ClipModel *CM_ClipHandleToModel(ClipHandle handle, const TraceWork *tw)
{
    return handle < (unsigned)cm.numSubModels ? &cm.cmodels[handle] : &tw->context->box_model;
}

bool CM_SetupTraceWork(TraceWork *tw, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                       int mask)
{
    if (!cm.isInUse)
        return false;
    TraceThreadContext *context = CM_CallerTraceContext();
    if (!context)
    {
        // A thread whose slot got no context at load: its traces meet
        // nothing. Said once, so a stray caller is seen.
        static std::atomic<bool> warned(false);
        if (!warned.exchange(true))
            Com_PrintWarning(CON_CHANNEL_DONT_FILTER, "trace from a thread without a trace context ignored\n");
        return false;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // Moves an off-centre box into start and end. For mins.z 0 and maxs.z 70, c is 35, the
        // half size is 35 and both points rise by 35, so later code can treat the box as centred.
        float c = (maxs[axis] + mins[axis]) * 0.5f;
        tw->size[axis] = maxs[axis] - c;
        tw->start[axis] = start[axis] + c;
        tw->end[axis] = end[axis] + c;
        tw->midpoint[axis] = (tw->start[axis] + tw->end[axis]) * 0.5f;
        tw->delta[axis] = tw->end[axis] - tw->start[axis];
        tw->halfDelta[axis] = tw->delta[axis] * 0.5f;
        tw->absHalfDelta[axis] = fabsf(tw->halfDelta[axis]);
        // Divides by start minus end, so that (start - bound) * invDelta is the crossing fraction:
        // from 10 to -10 across 0 it is 10 * 1/20 = 0.5. An axis without movement stores 0 to
        // avoid dividing by zero.
        tw->invDelta[axis] = tw->start[axis] == tw->end[axis] ? 0.0f : 1.0f / (tw->start[axis] - tw->end[axis]);
    }
    tw->deltaLenSq = Vec3LengthSq(tw->delta);
    tw->deltaLen = sqrtf(tw->deltaLenSq);
    // A half size of (15, 15, 35) becomes radius 15 and half height 20. Taking the smaller of the
    // two keeps halfHeight from going negative, and size.y has no say in the capsule.
    tw->radius = MinF(tw->size.x, tw->size.z);
    tw->halfHeight = tw->size.z - tw->radius;
    tw->sizeLength = Vec3Length(tw->size);
    float reach[3] = {tw->radius, tw->radius, tw->halfHeight + tw->radius};
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        tw->bounds[0][axis] = MinF(tw->start[axis], tw->end[axis]) - reach[axis];
        tw->bounds[1][axis] = MaxF(tw->start[axis], tw->end[axis]) + reach[axis];
        volume *= tw->bounds[1][axis] - tw->bounds[0][axis];
    }
    // Judges how loosely the bounds fit the sweep. A half size of (15, 15, 35) moved 100 along x
    // gives 130 * 30 * 70 = 273000 against 16 * 7875 * 100 = 12600000, so it is compact. A trace
    // of zero size compares with 0 and is not.
    tw->sweptBoundsCompact = volume < 16.0f * tw->size.x * tw->size.y * tw->size.z * tw->deltaLen;
    tw->traceCount = ++context->traceCount;
    tw->partitionTraceCounts = context->partitionTraceCounts;
    tw->context = context;
    tw->doubleSided = CM_DoubleSidedRaycasts();
    tw->extents = Vec3Make(reach[0], reach[1], reach[2]);
    tw->contents = mask;
    tw->isPoint = 0;
    return true;
}

// Fraction 1 means nothing was hit. The sweeps bring it down and do not reset it, so a caller
// clears once and can run several traces into the same result to keep the nearest hit.
void CM_ClearTraceResult(TraceResult *result)
{
    memset(result, 0, sizeof(*result));
    result->fraction = 1.0f;
    result->boneIndex = 254;
}

int CM_TraceMissesBoxRaw(const Vec3 &start, const Vec3 &end, const Vec3 &invDelta, const Vec3 &mins,
                         const Vec3 &maxs, float limit)
{
    // Starting exit at the limit makes a box that is entered after the nearest hit count as
    // missed, which is reported as 1.
    float enter = 0.0f, exit = limit;
    for (int face = 0; face < 2; ++face)
    {
        float sign = face ? 1.0f : -1.0f;
        const Vec3 &bound = face ? maxs : mins;
        for (int axis = 0; axis < 3; ++axis)
        {
            float a = (start[axis] - bound[axis]) * sign;
            float b = (end[axis] - bound[axis]) * sign;
            if (a > 0.0f)
            {
                if (b > 0.0f)
                    return 1;
                // From 20 to -20 over a box from 0 to 10, the mins face gives exit 20 / 40 = 0.5
                // and the maxs face enter (20 - 10) / 40 = 0.25, so the box is met.
                float t = invDelta[axis] * (start[axis] - bound[axis]);
                if (t >= exit)
                    return 1;
                enter = MaxF(enter, t);
            }
            else if (b > 0.0f)
            {
                float t = invDelta[axis] * (start[axis] - bound[axis]);
                if (enter >= t)
                    return 1;
                exit = MinF(exit, t);
            }
        }
    }
    return 0;
}

int CM_TraceMissesBox(const TraceSegment *segment, const Vec3 &mins, const Vec3 &maxs, float limit)
{
    return CM_TraceMissesBoxRaw(segment->start, segment->end, segment->invDelta, mins, maxs, limit);
}

void CM_CalcTraceInvDelta(TraceSegment *segment)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        float d = segment->start[axis] - segment->end[axis];
        segment->invDelta[axis] = d == 0.0f ? 0.0f : 1.0f / d;
    }
}

void CM_TraceThroughTree(const TraceWork *tw, int node, const TracePoint &start, const TracePoint &p2,
                         TraceResult *result)
{
    TracePoint p1 = start;
    for (;;)
    {
        if (node < 0)
        {
            CM_TraceThroughLeaf(tw, &cm.leafs[-1 - node], result);
            return;
        }
        const CollisionNode &n = cm.nodes[node];
        const Plane &plane = *n.plane;
        float t1, t2, offset;
        if (plane.type < 3)
        {
            t1 = p1.p[plane.type] - plane.dist;
            t2 = p2.p[plane.type] - plane.dist;
            offset = CM_TraceReach(tw, plane.type) + SURFACE_CLIP_EPSILON;
        }
        else
        {
            t1 = Vec3Dot(plane.normal, p1.p) - plane.dist;
            t2 = Vec3Dot(plane.normal, p2.p) - plane.dist;
            // An oblique plane takes the length of the half-size diagonal, which is at least the
            // box's reach in any direction. This may visit a child needlessly but does not skip
            // one the box enters.
            offset = tw->isPoint ? SURFACE_CLIP_EPSILON : tw->sizeLength + SURFACE_CLIP_EPSILON;
        }
        // With an offset of 15.125, distances of 20 and 16 stay in front and take child 0 alone,
        // while 20 and 10 come too near the plane and both children are walked.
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
        if (result->fraction <= p1.frac)
            return;
        SweepSplit split = CM_SplitSweep(t1, t2, offset);
        // The near side goes first: its hits lower the fraction, and the check above can then drop
        // far parts that begin beyond them.
        CM_TraceThroughTree(tw, n.children[split.side], p1, LerpPoint(p1, p2, split.frac2), result);
        p1 = LerpPoint(p1, p2, split.frac);
        node = n.children[1 - split.side];
    }
}

void CM_TraceThroughLeaf(const TraceWork *tw, const CollisionLeaf *leaf, TraceResult *result)
{
    if (result->fraction == 0.0f)
        return;
    if ((leaf->brushContents & tw->contents) && TraceThroughLeafBrushes(tw, leaf, result))
        return;
    if (!(leaf->terrainContents & tw->contents))
        return;
    for (int i = 0; i < leaf->collAabbCount && result->fraction != 0.0f; ++i)
        CM_TraceThroughAabbTree(tw, &cm.aabbTrees[leaf->firstCollAabbIndex + i], result);
}

// Clips the sweep face by face against the brush, grown by the capsule's reach so that the centre
// moves as a point. enterFrac is the latest entry and leaveFrac the earliest exit; the brush is
// hit if the start was outside some face and entry still comes before exit.
void CM_TraceThroughBrush(const TraceWork *tw, const CollisionBrush *brush, TraceResult *result)
{
    // Starting leaveFrac at the fraction so far makes a brush that would be hit later than the
    // present one return without writing.
    float enterFrac = 0.0f, leaveFrac = result->fraction;
    bool endOutside = false;
    bool haveLead = false;
    Vec3 leadNormal = {0, 0, 0};
    const CollisionMaterial *leadMaterial = nullptr;
    for (int face = 0; face < 2; ++face)
    {
        float sign = face ? 1.0f : -1.0f;
        const Vec3 &bound = face ? brush->maxs : brush->mins;
        for (int axis = 0; axis < 3; ++axis)
        {
            float d1 = (tw->start[axis] - bound[axis]) * sign - tw->extents[axis];
            float d2 = (tw->end[axis] - bound[axis]) * sign - tw->extents[axis];
            if (d1 <= 0.0f)
            {
                if (d2 > 0.0f)
                {
                    float f = tw->invDelta[axis] * d1 * sign;
                    // The sweep leaves through this face before it has entered the brush, so it
                    // misses. A start exactly on the face and moving out gives f 0 and is a miss
                    // too, not startsolid.
                    if (f <= enterFrac)
                        return;
                    endOutside = true;
                    leaveFrac = MinF(leaveFrac, f);
                }
                continue;
            }
            // Misses unless the sweep nears the face and ends closer than 0.125 to it: from 5 to
            // 0.2 is a miss, from 5 to 0.1 goes on. Passing this also proves movement on the axis,
            // so invDelta is not the stored 0.
            if (d2 >= MinF(d1, SURFACE_CLIP_EPSILON))
                return;
            // From 8 outside to 8 inside, f is (8 - 0.125) / 16 = 0.4921875, just short of the
            // face at 0.5. For a start within the epsilon it is negative, and MaxF below holds the
            // entry at 0.
            float f = (d1 - SURFACE_CLIP_EPSILON) * tw->invDelta[axis] * sign;
            if (f >= leaveFrac)
                return;
            if (d2 > 0.0f)
                endOutside = true;
            // The first face that has the start outside becomes the lead even with a negative f.
            // Otherwise a hit right at the start would have no normal and be taken for startsolid.
            if (f > enterFrac || !haveLead)
            {
                enterFrac = MaxF(enterFrac, f);
                haveLead = true;
                leadNormal = Vec3Make(0, 0, 0);
                leadNormal[axis] = sign;
                leadMaterial = &cm.materials[brush->axialMaterialNum[face][axis]];
            }
        }
    }
    for (uint32_t i = 0; i < brush->numsides; ++i)
    {
        const CollisionBrushSide &side = brush->sides[i];
        const Plane &plane = *side.plane;
        float dist = plane.dist + fabsf(plane.normal.z * tw->halfHeight) + tw->radius;
        float d1 = Vec3Dot(plane.normal, tw->start) - dist;
        float d2 = Vec3Dot(plane.normal, tw->end) - dist;
        if (d1 <= 0.0f)
        {
            if (d2 > 0.0f)
            {
                float f = d1 / (d1 - d2);
                if (f < leaveFrac)
                {
                    leaveFrac = f;
                    if (leaveFrac <= enterFrac)
                        return;
                }
                endOutside = true;
            }
            continue;
        }
        if (d2 >= MinF(d1, SURFACE_CLIP_EPSILON))
            return;
        if (d2 > 0.0f)
            endOutside = true;
        float f = (d1 - SURFACE_CLIP_EPSILON) / (d1 - d2);
        bool raises = f > enterFrac;
        if (!raises && haveLead)
            continue;
        haveLead = true;
        leadNormal = plane.normal;
        leadMaterial = &cm.materials[side.materialNum];
        if (raises)
        {
            enterFrac = f;
            if (f >= leaveFrac)
                return;
        }
    }
    // A brush the sweep starts in and leaves sets no fraction, so it leaves
    // the contents and surface of whatever the sweep does hit alone.
    if (!haveLead)
    {
        // No face had the start outside, so the sweep begins within the brush. endOutside tells
        // whether it gets out again; if not, it is solid all the way and the fraction drops to 0.
        result->startsolid = 1;
        if (!endOutside)
        {
            result->allsolid = 1;
            result->fraction = 0.0f;
            result->surfaceFlags = 0;
            result->contents = brush->contents;
        }
        return;
    }
    result->contents = brush->contents;
    result->fraction = enterFrac;
    result->normal = leadNormal;
    result->material = leadMaterial;
    result->surfaceFlags = leadMaterial->surfaceFlags;
    result->walkable = 0;
}

void CM_TraceCapsuleThroughCapsule(const TraceWork *tw, TraceResult *result)
{
    const ClipModel &box = tw->context->box_model;
    for (int axis = 0; axis < 3; ++axis)
        if (tw->bounds[0][axis] > box.maxs[axis] + 1.0f || tw->bounds[1][axis] < box.mins[axis] - 1.0f)
            return;
    Vec3 centre = Vec3Scale(Vec3Add(box.mins, box.maxs), 0.5f);
    float halfWidth = box.maxs.x - centre.x, halfTall = box.maxs.z - centre.z;
    float r2 = MinF(halfWidth, halfTall);
    float h2 = halfTall - r2;
    float r = tw->radius + r2;
    Vec3 top = {centre.x, centre.y, centre.z + h2}, bottom = {centre.x, centre.y, centre.z - h2};
    Vec3 up = {0, 0, tw->halfHeight};
    Vec3 startBottom = Vec3Sub(tw->start, up), startTop = Vec3Add(tw->start, up);
    Vec3 endBottom = Vec3Sub(tw->end, up), endTop = Vec3Add(tw->end, up);
    // With the lower sphere's centre above the box's top sphere, that sphere is what the sweep can
    // meet first. If it misses and does not move down, the straight parts stay out of reach and
    // the test ends; otherwise they are tried next.
    if (startBottom.z > top.z)
    {
        if (SweepSphereAgainstSphere(tw, startBottom, endBottom, top, r, result) || tw->delta.z >= 0.0f)
            return;
    }
    else if (startTop.z < bottom.z)
    {
        if (SweepSphereAgainstSphere(tw, startTop, endTop, bottom, r, result) || tw->delta.z <= 0.0f)
            return;
    }
    if (SweepCylinders(tw, centre, h2, r, result))
        return;
    if (endBottom.z > top.z)
    {
        // A sweep can miss the straight parts and still rise into the top sphere on its way up.
        // Checking the start height keeps a sphere already tried above from being swept twice.
        if (top.z >= startBottom.z)
            SweepSphereAgainstSphere(tw, startBottom, endBottom, top, r, result);
    }
    else if (bottom.z > endTop.z && startTop.z >= bottom.z)
        SweepSphereAgainstSphere(tw, startTop, endTop, bottom, r, result);
}

namespace
{
// A trace in a model's own frame; toWorld, when given, turns a new hit's
// normal back into the world before walkable is judged from it.
void BoxTrace(TraceResult *result, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
              ClipHandle model, int mask, const TraceGeometryEntry *list, int listCount, const Axis3 *toWorld)
{
    TraceWork tw;
    if (!CM_SetupTraceWork(&tw, start, end, mins, maxs, mask))
        return;
    // Kept so that the normal is turned below just for a new hit; one left by an earlier trace
    // into the same result must not be turned again.
    float before = result->fraction;
    if (Vec3Compare(start, end))
        PositionTest(&tw, model, result, list, listCount);
    else
    {
        tw.isPoint = tw.size.x + tw.size.y + tw.size.z == 0.0f;
        if (model == 0)
        {
            if (listCount <= 0 || !list)
            {
                TracePoint p1 = {tw.start, 0.0f}, p2 = {tw.end, result->fraction};
                CM_TraceThroughTree(&tw, 0, p1, p2, result);
            }
            else if (result->fraction != 0.0f)
                TraceThroughGeometryList(&tw, list, listCount, result);
        }
        else if (model == CM_TEMP_BOX_HANDLE || (model != CM_TEMP_COLLMAP_HANDLE && model >= (unsigned)cm.numSubModels))
        {
            // Any other handle past the inline models is the temporary box
            // too; its brush has no faces of its own to report.
            if (tw.context->box_brush.contents & mask)
                CM_TraceCapsuleThroughCapsule(&tw, result);
        }
        else if (model == CM_TEMP_COLLMAP_HANDLE)
            TraceThroughCollmapModel(&tw, result);
        else
            CM_TraceThroughLeaf(&tw, &CM_ClipHandleToModel(model, &tw)->leaf, result);
    }
    if (toWorld && result->fraction < before)
    {
        const Axis3 &axis = *toWorld;
        Vec3 n = result->normal;
        result->normal = Vec3Add(Vec3Add(Vec3Scale(axis[0], n.x), Vec3Scale(axis[1], n.y)), Vec3Scale(axis[2], n.z));
    }
    // A 45 degree slope has normal.z 0.707 and is walkable, a 50 degree one has 0.643 and is not.
    // This must follow the turn into world space, as steepness is measured against world z.
    if (!result->startsolid && !result->walkable)
        result->walkable = result->normal.z >= 0.7f;
}
} // namespace

void CM_BoxTrace(TraceResult *result, const Vec3 &start, const Vec3 &end, const Vec3 &mins, const Vec3 &maxs,
                 ClipHandle model, int mask, const TraceGeometryEntry *list, int listCount)
{
    BoxTrace(result, start, end, mins, maxs, model, mask, list, listCount, nullptr);
}

void CM_TransformedBoxTrace(TraceResult *result, const Vec3 &start, const Vec3 &end, const Vec3 &mins,
                            const Vec3 &maxs, ClipHandle model, int mask, const Vec3 &origin, const Vec3 &angles)
{
    // The box is centred before any rotation, so its centre is carried into the model's frame
    // along with the points. The box itself is not turned and stays aligned with the model's axes.
    Vec3 c = Vec3Scale(Vec3Add(maxs, mins), 0.5f);
    Vec3 localMins = Vec3Sub(mins, c), localMaxs = Vec3Sub(maxs, c);
    Vec3 p = Vec3Sub(Vec3Add(start, c), origin), q = Vec3Sub(Vec3Add(end, c), origin);
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
    {
        CM_BoxTrace(result, p, q, localMins, localMaxs, model, mask);
        return;
    }
    Axis3 axis;
    AnglesToAxis(angles, axis);
    Vec3 lp = {Vec3Dot(axis[0], p), Vec3Dot(axis[1], p), Vec3Dot(axis[2], p)};
    Vec3 lq = {Vec3Dot(axis[0], q), Vec3Dot(axis[1], q), Vec3Dot(axis[2], q)};
    BoxTrace(result, lp, lq, localMins, localMaxs, model, mask, nullptr, 0, &axis);
}

// A thread's context has one temporary box, which the next call overwrites, and the handle is the
// same each time. Trace against it from the same thread, before setting another.
ClipHandle CM_TempBoxModel(const Vec3 &mins, const Vec3 &maxs, int contents)
{
    TraceThreadContext *context = CM_CallerTraceContext();
    if (context)
    {
        context->box_model.mins = mins;
        context->box_model.maxs = maxs;
        context->box_brush.mins = mins;
        context->box_brush.maxs = maxs;
        context->box_brush.contents = contents;
        // Point contents look at the leaf's bounds before its brush; widened
        // like a built leaf's so a point on the box's face still counts.
        for (int axis = 0; axis < 3; ++axis)
        {
            context->box_model.leaf.mins[axis] = mins[axis] - SURFACE_CLIP_EPSILON;
            context->box_model.leaf.maxs[axis] = maxs[axis] + SURFACE_CLIP_EPSILON;
        }
    }
    return CM_TEMP_BOX_HANDLE;
}

ClipHandle CM_TempCollmapModel(const CollmapGeometryList *list)
{
    TraceThreadContext *context = CM_CallerTraceContext();
    // Stores the pointer, not a copy, so the list must live as long as traces use the handle. A
    // null list makes those traces meet nothing.
    if (context && context->collmapSlot)
        *context->collmapSlot = (void *)list;
    return CM_TEMP_COLLMAP_HANDLE;
}

int CM_TraceGetHitEntityNum(const TraceResult *result)
{
    if (result->hitType == CM_TRACE_HIT_ENTITY)
        return result->hitId;
    if (result->hitType == CM_TRACE_HIT_DYNENT_MODEL || result->hitType == CM_TRACE_HIT_DYNENT_BRUSH)
        return CM_ENTITYNUM_WORLD;
    return CM_ENTITYNUM_NONE;
}

namespace
{
Vec3 StaticModelLocal(const StaticModel *model, const Vec3 &point)
{
    // The axis is stored transposed: row j holds the j components of
    // forward, left and up, divided by the scale.
    Vec3 d = Vec3Sub(point, model->origin);
    // Because the stored axis is already divided by the scale, an offset of 10 along forward on a
    // model of scale 2 becomes 5 in model space.
    Vec3 local;
    for (int i = 0; i < 3; ++i)
        local[i] = d.x * model->invScaledAxis[0][i] + d.y * model->invScaledAxis[1][i] +
                   d.z * model->invScaledAxis[2][i];
    return local;
}
} // namespace

void CM_TraceStaticModel(const Vec3 &start, const Vec3 &end, TraceResult *result, const StaticModel *model, int mask)
{
    if (!model->xmodel)
        return;
    XModelTraceResult trace = {};
    trace.fraction = result->fraction;
    if (XModelTraceLine(StaticModelLocal(model, start), StaticModelLocal(model, end), model->xmodel, &trace, mask) < 0)
        return;
    result->fraction = trace.fraction;
    result->surfaceFlags = trace.surfaceFlags;
    result->contents = trace.contents;
    result->startsolid = trace.startsolid;
    result->allsolid = trace.allsolid;
    result->hitType = CM_TRACE_HIT_ENTITY;
    result->hitId = CM_ENTITYNUM_WORLD;
    // The columns of the stored axis are forward, left and up.
    Vec3 n = trace.normal, normal;
    for (int j = 0; j < 3; ++j)
        normal[j] = n.x * model->invScaledAxis[j].x + n.y * model->invScaledAxis[j].y + n.z * model->invScaledAxis[j].z;
    // The columns of the axis have length 1 / scale, so at scale 2 the turned normal comes out 0.5
    // long and has to be brought back to unit length.
    Vec3Normalize(normal);
    result->normal = normal;
}

// Returns 1 for a clear line and 0 for a blocked one, the reverse of a hit flag. A model without
// an xmodel blocks nothing.
int CM_SightTraceStaticModel(const Vec3 &start, const Vec3 &end, const StaticModel *model, int mask)
{
    if (!model->xmodel)
        return 1;
    XModelTraceResult trace = {};
    trace.fraction = 1.0f;
    return XModelTraceLine(StaticModelLocal(model, start), StaticModelLocal(model, end), model->xmodel, &trace,
                           mask) < 0;
}
