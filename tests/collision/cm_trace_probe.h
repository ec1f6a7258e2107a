// A fixed round of traces, position tests, sight tests and point queries
// over whatever collision map is loaded, for the mutation tests and the map
// fuzz program: a damaged map that loaded must answer them without a fault.
#pragma once

#include <math.h>

#include "collision/cm_local.h"

namespace cmtest
{
// NaN fails v == v, and infinities and values at or past 1e5 fail the range check. They all become
// 0 rather than the nearest bound: 2e5 gives 0, not 1e5.
inline float ProbeClamp(float v)
{
    return v == v && v > -1e5f && v < 1e5f ? v : 0.0f;
}

// Folds query answers into one number. It returns 0 without running a query when no map is in use
// or the map has no submodels, since the bounds below come from submodel 0.
inline unsigned TraceProbe()
{
    const ClipMap &c = cm_clipMap;
    if (!c.isInUse || !c.numSubModels)
        return 0;
    Vec3 lo = c.cmodels[0].mins, hi = c.cmodels[0].maxs;
    // Each bound is clamped on its own, so lo may end up above hi (lo 50 with a NaN hi gives 50
    // and 0). The points derived from them stay finite either way.
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = ProbeClamp(lo[a]);
        hi[a] = ProbeClamp(hi[a]);
    }
    const Vec3 point = {0, 0, 0}, cubeMins = {-8, -8, -8}, cubeMaxs = {8, 8, 8};
    const Vec3 playerMins = {-15, -15, -36}, playerMaxs = {15, 15, 36};
    // Unsigned, so large or negative answers wrap instead of overflowing.
    unsigned sum = 0;
    // Must come before the loop, whose model list includes the temp box handle.
    CM_TempBoxModel(Vec3{-16, -16, -16}, Vec3{16, 16, 48}, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // Centres of a 3 by 3 grid at mid height: x bounds of 0 and 30 give 5, 15 and 25.
            Vec3 p = {lo.x + (hi.x - lo.x) * (i + 0.5f) / 3, lo.y + (hi.y - lo.y) * (j + 0.5f) / 3,
                      (lo.z + hi.z) * 0.5f};
            Vec3 below = {p.x, p.y, lo.z - 8}, across = {hi.x + 8, hi.y - p.y, p.z};
            ClipHandle models[] = {0, 1, 2, (ClipHandle)CM_TEMP_BOX_HANDLE, (ClipHandle)CM_TEMP_COLLMAP_HANDLE};
            for (ClipHandle m : models)
            {
                TraceResult r;
                // Cleared once for the five traces, so each later one starts with what the former
                // left in r, and only the final state is summed.
                CM_ClearTraceResult(&r);
                CM_BoxTrace(&r, p, below, point, point, m, -1);
                CM_BoxTrace(&r, p, across, playerMins, playerMaxs, m, -1);
                CM_BoxTrace(&r, p, p, cubeMins, cubeMaxs, m, -1);
                CM_BoxTrace(&r, p, p, playerMins, playerMaxs, m, -1);
                CM_TransformedBoxTrace(&r, p, across, cubeMins, cubeMaxs, m, -1, Vec3{1, 2, 3}, Vec3{10, 20, 30});
                // A damaged map's planes may give a NaN fraction: it counts as 0.
                sum += (unsigned)(int)(ProbeClamp(r.fraction) * 100) + r.startsolid;
                sum += (unsigned)CM_BoxSightTrace((int)(i * 3 + j), p, across, cubeMins, cubeMaxs, m, -1);
                sum += (unsigned)CM_PointContents(p, m);
            }
            sum += (unsigned)CM_PointSightTrace(i + 1, p, below, -1, nullptr, 0);
            Vec3 hit;
            float fraction;
            sum += CM_PointTraceForSurface(p, below, -1, -1, &hit, &fraction);
            // The 32 in each list is the length of the array behind it; change them together.
            int leaves[32];
            SphereLeafList sphere = {0, 32, leaves};
            CM_SphereTraceLeafnums(p, across, 8.0f, 0, &sphere);
            uint16_t boxLeaves[32];
            LeafList box = {0, 32, 0, boxLeaves, {Vec3Sub(p, Vec3{64, 64, 64}), Vec3Add(p, Vec3{64, 64, 64})}, 0};
            CM_BoxLeafnums(&box, 0);
            sum += (unsigned)(sphere.count + box.count);
        }
    for (int m = 0; m < c.numSubModels && m < 4; ++m)
        sum += (unsigned)CM_GetModelSurfaceFlags((unsigned)m) + CM_PointInModelBrush((unsigned)m, lo, point);
    // A caller's list of the first brushes and trees.
    TraceGeometryEntry list[4];
    // At most two brushes, then childless trees until the four slots are full. With five brushes
    // and trees 0 (two children), 1 and 2 (none), the list is brushes 0 and 1, then trees 1 and 2.
    int count = 0;
    for (int b = 0; b < c.numBrushes && b < 2; ++b, ++count)
    {
        list[count].isBrush = 1;
        list[count].brush = &c.brushes[b];
    }
    for (int t = 0; t < c.aabbTreeCount && count < 4; ++t)
        if (!c.aabbTrees[t].childCount)
        {
            list[count].isBrush = 0;
            list[count++].tree = &c.aabbTrees[t];
        }
    Vec3 from = {lo.x - 8, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f}, to = {hi.x + 8, from.y, from.z};
    TraceResult r;
    CM_ClearTraceResult(&r);
    CM_BoxTrace(&r, from, to, cubeMins, cubeMaxs, 0, -1, list, count);
    CM_BoxTrace(&r, from, from, cubeMins, cubeMaxs, 0, -1, list, count);
    int index;
    CM_RayTraceBrushList(&r, from, to, list, count, &index);
    sum += (unsigned)index + CM_SegmentHitsGeometryList(from, to, list, count);
    sum += (unsigned)CM_PointSightTrace(0, from, to, -1, list, count);
    for (int e = 0; e < count; ++e)
    {
        Vec3 normal;
        int flags = 0;
        // Reset for each entry, so a hit on one does not shorten the next sweep.
        float f = 1.0f;
        if (list[e].isBrush)
            CM_SweepSphereThroughBrush(from, Vec3Sub(to, from), &f, 5.0f, list[e].brush, &normal, &flags);
        else
            CM_SweepSphereThroughPartition(from, Vec3Sub(to, from), &f, list[e].tree, &normal, &flags);
        sum += (unsigned)(f * 10);
    }
    return sum;
}
} // namespace cmtest
