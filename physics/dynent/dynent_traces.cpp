// Traces through the dynamic entities' sectors: rays against model props,
// point traces against brush props, client and server sides.
#include <string.h>

#include "animation/animation.h"
#include "collision/collision.h"
#include "core/core.h"
#include "physics/physics.h"

namespace
{
// Clips a trace against the entities linked into a sector tree and keeps only the nearest hit. The
// client and server entry points each walk a brush tree, then a model tree; the walk goes down the
// sectors from the start of the segment towards its end, clipping a sector's own entities before
// its children. One TraceResult is shared by all of it: its fraction comes in from the caller as
// the limit, shrinks with each nearer hit and prunes what follows, so it must be set beforehand.
struct TraceWalk
{
    int tree;
    bool client;   // flag and pose-radius tests, client poses
    const DynEntTrace *trace;
    TraceResult *result;
};

void ClipModel(uint16_t index, const DynEntTrace *trace, const DynEntPose &pose, const DynEntDef &def,
               TraceResult *result)
{
    if (!trace->isRay || !def.model)
        return;
    Axis3 axis;
    UnitQuatToAxis(pose.rotation, axis);
    Vec3 ds = Vec3Sub(trace->start, pose.origin), de = Vec3Sub(trace->end, pose.origin);
    Vec3 ls, le;
    for (int i = 0; i < 3; ++i)
    {
        // Dot products with the prop's axes take the segment into model space; a fraction along it
        // means the same in both spaces.
        ls[i] = Vec3Dot(ds, axis[i]);
        le[i] = Vec3Dot(de, axis[i]);
    }
    XModelTraceResult hit;
    memset(&hit, 0, sizeof(hit));
    // Seeded with the nearest hit so far, so a tie below leaves the earlier hit in place.
    hit.fraction = result->fraction;
    XModelTraceLine(ls, le, def.model, &hit, trace->contents);
    if (!(hit.fraction < result->fraction))
        return;
    Vec3 normal = {0, 0, 0};
    // Back to world space: the local normal's components weight the prop's axes.
    for (int i = 0; i < 3; ++i)
        normal = Vec3Mad(normal, hit.normal[i], axis[i]);
    Vec3Normalize(normal);
    result->fraction = hit.fraction;
    result->normal = normal;
    result->surfaceFlags = hit.surfaceFlags;
    result->contents = hit.contents;
    result->startsolid = hit.startsolid;
    result->allsolid = hit.allsolid;
    result->hitType = CM_TRACE_HIT_DYNENT_MODEL;
    result->hitId = index;
}

void ClipBrush(uint16_t index, const DynEntTrace *trace, const DynEntPose &pose, const DynEntDef &def,
               TraceResult *result)
{
    if (!def.brushModel)
        return;
    // The trace writes straight into the shared result, so only a drop below this value shows that
    // this brush was hit and may claim the hit id.
    float before = result->fraction;
    Vec3 angles, zero = {0, 0, 0};
    QuatToAngles(pose.rotation, angles);
    CM_TransformedBoxTrace(result, trace->start, trace->end, zero, zero, def.brushModel, trace->contents, pose.origin,
                           angles);
    if (result->fraction < before)
    {
        result->hitType = CM_TRACE_HIT_DYNENT_BRUSH;
        result->hitId = index;
    }
}

// The entities of one sector; false once the fraction reached 0.
bool ClipSector(const TraceWalk &w, const DynEntSector &sector)
{
    DynEntLists l = DynEnt_Lists();
    int list = w.tree & 1;
    const DynEntColl *colls = l.colls[w.tree];
    const DynEntDef *defs = l.defs[list];
    // Links hold the index plus one, so entity 0 is stored as 1 and 0 ends the chain.
    for (uint16_t e = sector.entries; e; e = colls[e - 1].nextEntInSector)
    {
        uint16_t index = (uint16_t)(e - 1);
        const DynEntDef &def = defs[index];
        DynEntPose pose;
        if (w.client)
        {
            if ((l.clients[list][index].flags & (DYNENT_CL_ACTIVE | DYNENT_CL_SOLID)) !=
                (DYNENT_CL_ACTIVE | DYNENT_CL_SOLID))
                continue;
            if (!(def.contents & w.trace->contents))
                continue;
            pose = l.poses[list][index];
            // The sphere is tested against the segment only up to the current fraction, so earlier
            // hits cull more props.
            if (CM_PointOutsideSegmentRadius(w.trace->start, w.trace->end, pose.origin, pose.radius,
                                             w.result->fraction))
                continue;
        }
        else
        {
            if (!(def.contents & w.trace->contents))
                continue;
            pose.rotation = def.rotation;
            pose.origin = def.origin;
            pose.radius = 0;
        }
        if (list == DYNENT_LIST_MODEL)
            ClipModel(index, w.trace, pose, def, w.result);
        else
            ClipBrush(index, w.trace, pose, def, w.result);
        if (w.result->fraction == 0)
            return false;
    }
    return true;
}

// Walks the sub-segment [p1, p2] (x, y, z, fraction) down from a sector.
bool WalkSector(const TraceWalk &w, uint16_t s, Vec4 p1, Vec4 p2)
{
    const DynEntCollWorld &world = *DynEnt_GetCollWorld(w.tree);
    while (s)
    {
        const DynEntSector &sector = world.sectors[s];
        // Skips the children too, so a sector's contents must cover everything linked below it.
        if (!(sector.contents & w.trace->contents))
            return true;
        if (!ClipSector(w, sector))
            return false;
        float sd = p1[sector.axis] - sector.dist, ed = p2[sector.axis] - sector.dist;
        if (sd * ed >= 0)
        {
            // An end lying on the plane counts with the other end's side: sd = 0, ed = -5 goes to
            // children[1], sd = 0, ed = 5 to children[0].
            s = (sd < ed ? sd : ed) >= 0 ? sector.children[0] : sector.children[1];
            continue;
        }
        // This piece starts at or past the nearest hit, so its children can't improve it; true
        // lets the rest of the walk go on.
        if (!(p1.w < w.result->fraction))
            return true;
        // The signs differ strictly here, so the divisor is never 0: sd = 30, ed = -10 gives t =
        // 0.75.
        float t = sd / (sd - ed);
        Vec4 cut;
        for (int i = 0; i < 4; ++i)
            cut[i] = p1[i] + t * (p2[i] - p1[i]);
        int nearSide = ed >= 0 ? 1 : 0;
        if (!WalkSector(w, sector.children[nearSide], p1, cut))
            return false;
        // The far part keeps its fraction of the whole trace in w, which the test above compares
        // with hits found on the near side.
        p1 = cut;
        s = sector.children[1 - nearSide];
    }
    return true;
}

void Walk(int tree, bool client, const DynEntTrace *trace, TraceResult *result)
{
    DynEntLists l = DynEnt_Lists();
    // The low bit picks the list, so trees 1 and 3 both read list 1.
    int list = tree & 1;
    if (!l.colls[tree] || !l.defs[list] || (client && (!l.clients[list] || !l.poses[list])))
        return;
    TraceWalk w = {tree, client, trace, result};
    Vec4 p1 = {trace->start.x, trace->start.y, trace->start.z, 0};
    Vec4 p2 = {trace->end.x, trace->end.y, trace->end.z, 1};
    // The root is sector 1, as 0 means no child.
    WalkSector(w, 1, p1, p2);
}
}   // namespace

DynEntTrace DynEnt_MakeTrace(const Vec3 &start, const Vec3 &end, int contents, bool isRay)
{
    DynEntTrace trace;
    trace.start = start;
    trace.end = end;
    // An axis without movement gets 0 instead of a division by zero; 10 to 30 gives 0.05.
    for (int i = 0; i < 3; ++i)
        trace.invDelta[i] = end[i] != start[i] ? 1.0f / (end[i] - start[i]) : 0.0f;
    trace.size = 0;
    trace.contents = contents;
    trace.isRay = isRay;
    return trace;
}

void DynEntCl_Trace(const DynEntTrace *trace, TraceResult *result)
{
    if (result->fraction == 0)
        return;
    Walk(DYNENT_TREE_CLIENT_BRUSH, true, trace, result);
    if (result->fraction != 0)
        Walk(DYNENT_TREE_CLIENT_MODEL, true, trace, result);
}

void DynEntSv_Trace(const DynEntTrace *trace, TraceResult *result)
{
    if (result->fraction > 1)
        result->fraction = 1;
    // Written negated so that a NaN fraction is turned away along with zero and negative ones.
    if (!(result->fraction > 0))
        return;
    Walk(DYNENT_TREE_SERVER_BRUSH, false, trace, result);
    if (result->fraction != 0)
        Walk(DYNENT_TREE_SERVER_MODEL, false, trace, result);
}
