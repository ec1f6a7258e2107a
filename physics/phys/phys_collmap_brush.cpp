// Collision-map brushes: side planes checked, corner points from plane
// triples, the six axial planes first, and for every face the ordered list of
// its neighbouring planes. Everything works in fixed local buffers.
#include "physics/phys/phys_collmap_local.h"

#include <math.h>
#include <string.h>

#include "core/core.h"

namespace
{
// Coordinates beyond this lie outside every level.
constexpr float kMaxExtent = 262144.0f;

struct CornerPoint
{
    Vec3 pos;
    int planes[3];
};

struct BrushWork
{
    Plane planes[PHYS_COLLMAP_MAX_SIDES];
    int planeCount;
    CornerPoint points[PHYS_COLLMAP_MAX_POINTS];
    int pointCount;
};

bool SameNormal(const Vec3 &a, const Vec3 &b)
{
    const float tolerance = 1.0000001e-6f;
    for (int i = 0; i < 3; ++i)
    {
        float d = a[i] - b[i];
        if (d * d > tolerance)
            return false;
    }
    return true;
}

// Drops degenerate and repeated planes; false for a brush with a mirrored pair.
bool ValidatePlanes(BrushWork &w, const char *path, int brushIndex)
{
    int kept = 0;
    for (int i = 0; i < w.planeCount; ++i)
    {
        const Plane &plane = w.planes[i];
        // A plane without a unit normal (three points on a line, or numbers
        // out of range) bounds nothing; the first one is checked too so that
        // no corner is built on it.
        if (!(fabsf(Vec3LengthSq(plane.normal) - 1.0f) < 0.002f) || !isfinite(plane.dist))
        {
            Com_PrintWarning(CON_CHANNEL_ANIM, "Collmap for %s, Brush %i: degenerate plane\n", path, brushIndex);
            continue;
        }
        bool repeated = false;
        for (int j = 0; j < kept; ++j)
        {
            const Plane &earlier = w.planes[j];
            if (SameNormal(plane.normal, earlier.normal) && fabsf(plane.dist - earlier.dist) < 0.001f)
            {
                repeated = true;
                break;
            }
            if (SameNormal(plane.normal, Vec3Negate(earlier.normal)) && plane.dist <= -earlier.dist)
            {
                Com_PrintWarning(CON_CHANNEL_ANIM, "Map %s, Brush %i: mirrored plane\n", path, brushIndex);
                return false;
            }
        }
        if (!repeated)
            w.planes[kept++] = plane;
    }
    w.planeCount = kept;
    return true;
}

// The corners of the brush: every triple's common point that lies behind
// (or within 0.01 of) every other plane.
bool GetPlaneIntersections(BrushWork &w)
{
    w.pointCount = 0;
    for (int i = 0; i < w.planeCount; ++i)
        for (int j = i + 1; j < w.planeCount; ++j)
            for (int k = j + 1; k < w.planeCount; ++k)
            {
                const Plane *triple[3] = {&w.planes[i], &w.planes[j], &w.planes[k]};
                Vec3 point;
                if (!PlanesIntersection(triple, point))
                    continue;
                SnapPointToPlanes(triple, point);
                bool inside = true;
                for (int m = 0; m < w.planeCount && inside; ++m)
                    if (m != i && m != j && m != k && Vec3Dot(w.planes[m].normal, point) - w.planes[m].dist > 0.01f)
                        inside = false;
                if (!inside)
                    continue;
                if (w.pointCount == PHYS_COLLMAP_MAX_POINTS)
                {
                    Com_PrintError(CON_CHANNEL_ANIM,
                                   "More than %i points from plane intersections on %i-sided brush.  Simplify the "
                                   "collision geometry.\n",
                                   PHYS_COLLMAP_MAX_POINTS, w.planeCount);
                    return false;
                }
                CornerPoint &corner = w.points[w.pointCount++];
                corner.pos = point;
                corner.planes[0] = i;
                corner.planes[1] = j;
                corner.planes[2] = k;
            }
    return true;
}

// Planes 0 to 5 become min x, max x, min y, max y, min z, max z; a missing
// one is added at the bounds of the corner points.
bool AddAxialPlanes(BrushWork &w, const Vec3 &mins, const Vec3 &maxs, const char *path, int brushIndex)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int slot = 2 * axis + side;
            const float sign = side ? 1.0f : -1.0f;
            int found = -1;
            for (int p = slot; p < w.planeCount && found < 0; ++p)
                if (w.planes[p].normal[axis] == sign)
                    found = p;
            Plane plane;
            if (found >= 0)
            {
                plane = w.planes[found];
                memmove(&w.planes[slot + 1], &w.planes[slot], sizeof(Plane) * (size_t)(found - slot));
            }
            else
            {
                if (w.planeCount == PHYS_COLLMAP_MAX_SIDES)
                {
                    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: MAX_BUILD_SIDES for physics collmap %s, Brush %i\n", path,
                                   brushIndex);
                    return false;
                }
                memset(&plane, 0, sizeof(plane));
                plane.normal[axis] = sign;
                plane.dist = side ? maxs[axis] : -mins[axis];
                memmove(&w.planes[slot + 1], &w.planes[slot], sizeof(Plane) * (size_t)(w.planeCount - slot));
                ++w.planeCount;
            }
            SetPlaneSignbits(plane);
            w.planes[slot] = plane;
        }
    return true;
}

bool CarriesPlane(const CornerPoint &point, int plane)
{
    return point.planes[0] == plane || point.planes[1] == plane || point.planes[2] == plane;
}

bool SamePosition(const Vec3 &a, const Vec3 &b)
{
    for (int i = 0; i < 3; ++i)
    {
        float d = a[i] - b[i];
        if (d * d > 1e-4f)
            return false;
    }
    return true;
}

// A corner of a face: one position, and every plane other than the face's
// that passes through it (from all the triples met there).
struct FaceCorner
{
    Vec3 pos;
    float u, v;
    uint32_t planeBits;
};

float Cross2(const FaceCorner &o, const FaceCorner &a, const FaceCorner &b)
{
    return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

// The neighbouring planes of face b in winding order; 0 when the face is
// degenerate. The winding is that of the plane through the loop's widest
// corner triple by the sides' own three-point rule, normal (r - p) x (q - p),
// turned to face along b: clockwise seen from in front of the face, as the
// zones' brushes are laid out. The corners are
// the distinct positions of the points that carry b, taken round their convex
// hull so that points where more than three planes meet count once and
// collinear ones drop out.
int BuildFaceEdges(const BrushWork &w, int b, uint8_t *edges, const char *path)
{
    FaceCorner corners[PHYS_COLLMAP_MAX_POINTS];
    int count = 0;
    int carried = 0;
    for (int i = 0; i < w.pointCount; ++i)
    {
        const CornerPoint &point = w.points[i];
        if (!CarriesPlane(point, b))
            continue;
        ++carried;
        uint32_t bits = 0;
        for (int k = 0; k < 3; ++k)
            if (point.planes[k] != b)
                bits |= 1u << point.planes[k];
        int c = 0;
        while (c < count && !SamePosition(corners[c].pos, point.pos))
            ++c;
        if (c == count)
        {
            corners[count].pos = point.pos;
            corners[count].planeBits = 0;
            ++count;
        }
        corners[c].planeBits |= bits;
    }
    if (carried < 3 || count < 3)
        return 0;

    // Project onto the face and walk the hull (monotone chain).
    const Vec3 &normal = w.planes[b].normal;
    Vec3 tangent, bitangent;
    Vec3PerpendicularBasis(tangent, normal, bitangent);
    for (int i = 0; i < count; ++i)
    {
        corners[i].u = Vec3Dot(corners[i].pos, tangent);
        corners[i].v = Vec3Dot(corners[i].pos, bitangent);
    }
    for (int i = 1; i < count; ++i)
    {
        FaceCorner key = corners[i];
        int j = i - 1;
        while (j >= 0 && (corners[j].u > key.u || (corners[j].u == key.u && corners[j].v > key.v)))
        {
            corners[j + 1] = corners[j];
            --j;
        }
        corners[j + 1] = key;
    }
    static FaceCorner hull[2 * PHYS_COLLMAP_MAX_POINTS]; // main thread only, as model loading is
    int h = 0;
    const float collinear = 1e-3f;
    for (int i = 0; i < count; ++i)
    {
        while (h >= 2 && Cross2(hull[h - 2], hull[h - 1], corners[i]) <= collinear)
            --h;
        hull[h++] = corners[i];
    }
    for (int i = count - 2, lower = h + 1; i >= 0; --i)
    {
        while (h >= lower && Cross2(hull[h - 2], hull[h - 1], corners[i]) <= collinear)
            --h;
        hull[h++] = corners[i];
    }
    --h;   // the first corner closes the loop
    if (h < 3)
        return 0;
    if (h > PHYS_COLLMAP_MAX_FACE_EDGES)
    {
        Com_PrintError(CON_CHANNEL_ERROR,
                       "Brush face has too many edges. Approx pos(%7.2f,%7.2f,%7.2f). Map file %s.\n", hull[0].pos.x,
                       hull[0].pos.y, hull[0].pos.z, path ? path : "");
        return 0;
    }

    // Each hull edge lies on the lowest plane its two ends share.
    int loop[PHYS_COLLMAP_MAX_FACE_EDGES];
    for (int i = 0; i < h; ++i)
    {
        uint32_t shared = hull[i].planeBits & hull[(i + 1) % h].planeBits;
        if (!shared)
            return 0;
        int g = 0;
        while (!(shared & (1u << g)))
            ++g;
        loop[i] = g;
    }

    float best = 0.0f;
    Vec3 turn = {0, 0, 0};
    for (int p = 0; p < h; ++p)
        for (int q = p + 1; q < h; ++q)
            for (int r = q + 1; r < h; ++r)
            {
                Vec3 c = Vec3Cross(Vec3Sub(hull[q].pos, hull[p].pos), Vec3Sub(hull[r].pos, hull[p].pos));
                float measure = fabsf(Vec3Dot(normal, c));
                if (measure > best)
                {
                    best = measure;
                    turn = c;
                }
            }
    if (best < 0.001f)
        return 0;
    // turn is (q - p) x (r - p): the triple's plane faces against b when
    // turn faces along it.
    const bool reversed = Vec3Dot(turn, normal) > 0.0f;
    for (int i = 0; i < h; ++i)
        edges[i] = (uint8_t)loop[reversed ? h - 1 - i : i];
    return h;
}

void *AllocZeroed(PhysCollmapAllocFn alloc, int size)
{
    void *block = alloc(size > 0 ? size : 1);
    if (block)
        memset(block, 0, (size_t)(size > 0 ? size : 1));
    return block;
}
}   // namespace

PhysCollmapBrush *PhysCollmap_BuildBrush(const Plane *sides, int sideCount, const char *path, int brushIndex,
                                         PhysCollmapAllocFn alloc)
{
    if (sideCount < 0 || sideCount > PHYS_COLLMAP_MAX_SIDES)
        return nullptr;
    static BrushWork w; // main thread only, as model loading is
    memcpy(w.planes, sides, sizeof(Plane) * (size_t)sideCount);
    w.planeCount = sideCount;
    if (!ValidatePlanes(w, path, brushIndex) || !GetPlaneIntersections(w) || w.pointCount == 0)
        return nullptr;
    Vec3 mins = w.points[0].pos, maxs = w.points[0].pos;
    for (int i = 0; i < w.pointCount; ++i)
    {
        const Vec3 &p = w.points[i].pos;
        // A corner outside every level: no body is that large.
        if (!(fabsf(p.x) <= kMaxExtent && fabsf(p.y) <= kMaxExtent && fabsf(p.z) <= kMaxExtent))
        {
            Com_PrintError(CON_CHANNEL_ANIM, "ERROR: Collmap for %s, Brush %i: corner (%g %g %g) is outside the world\n",
                           path, brushIndex, p.x, p.y, p.z);
            return nullptr;
        }
        for (int a = 0; a < 3; ++a)
        {
            mins[a] = fminf(mins[a], p[a]);
            maxs[a] = fmaxf(maxs[a], p[a]);
        }
    }
    if (!AddAxialPlanes(w, mins, maxs, path, brushIndex) || !GetPlaneIntersections(w))
        return nullptr;

    uint8_t edges[PHYS_COLLMAP_MAX_SIDES][PHYS_COLLMAP_MAX_FACE_EDGES];
    int edgeCounts[PHYS_COLLMAP_MAX_SIDES];
    int total = 0;
    for (int b = 0; b < w.planeCount; ++b)
    {
        edgeCounts[b] = BuildFaceEdges(w, b, edges[b], path);
        total += edgeCounts[b];
    }
    if (total == 0)
        return nullptr;

    PhysCollmapBrush *out = (PhysCollmapBrush *)AllocZeroed(alloc, sizeof(PhysCollmapBrush));
    const int nonAxial = w.planeCount - 6;
    CollisionBrush &brush = out->brush;
    brush.mins = mins;
    brush.maxs = maxs;
    brush.numsides = (uint32_t)nonAxial;
    brush.baseAdjacentSide = (uint8_t *)AllocZeroed(alloc, total);
    out->totalEdgeCount = (uint32_t)total;
    if (nonAxial > 0)
    {
        brush.sides = (CollisionBrushSide *)AllocZeroed(alloc, (int)sizeof(CollisionBrushSide) * nonAxial);
        out->planes = (Plane *)AllocZeroed(alloc, (int)sizeof(Plane) * nonAxial);
    }
    int offset = 0;
    for (int b = 0; b < w.planeCount; ++b)
    {
        memcpy(brush.baseAdjacentSide + offset, edges[b], (size_t)edgeCounts[b]);
        if (b < 6)
        {
            brush.firstAdjacentSideOffsets[b & 1][b >> 1] = (int16_t)offset;
            brush.edgeCount[b & 1][b >> 1] = (uint8_t)edgeCounts[b];
        }
        else
        {
            Plane &plane = out->planes[b - 6];
            plane.normal = w.planes[b].normal;
            plane.dist = w.planes[b].dist;
            SetPlaneSignbits(plane);
            CollisionBrushSide &side = brush.sides[b - 6];
            side.plane = &plane;
            side.firstAdjacentSideOffset = (int16_t)offset;
            side.edgeCount = (uint8_t)edgeCounts[b];
        }
        offset += edgeCounts[b];
    }
    brush.numVerts = w.pointCount;
    brush.verts = (Vec3 *)AllocZeroed(alloc, (int)sizeof(Vec3) * w.pointCount);
    for (int i = 0; i < w.pointCount; ++i)
        brush.verts[i] = w.points[i].pos;
    return out;
}
