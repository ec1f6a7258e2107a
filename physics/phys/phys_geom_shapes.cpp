// The six collision shape classes and their ten operations: support points,
// centres, contact candidates, margins, bounds and (never hitting) rays.
#include "physics/phys/phys_geom_local.h"

#include <math.h>
#include <string.h>

namespace
{
// Offsets of up to 0.0034 units count as lying at the reference point, where their direction means
// nothing.
const float kAtReferenceSq = 1.156e-5f;   // 0.0034 squared
// The cosine of 45 degrees: a direction farther than that from the axis meets the side, otherwise
// a cap.
const float kCylinderSideLimit = 0.70710677f;
// The cosine of about 8 degrees. Closer to the axis than this, the sideways part of the direction
// is too small to orient the cap points by.
const float kCylinderNearAxis = 0.99f;

inline float Dot3(const float *a, const float *b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Copy3(float *out, const float *v)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

inline void Zero3(float *out)
{
    out[0] = out[1] = out[2] = 0.0f;
}

// p.x row0 + p.y row1 + p.z row2 + row3.
inline void TransformPoint(const Matrix44 &m, const float *p, float *out)
{
    // The result is gathered in a local array so that p and out may be the same, as the bounds
    // functions below rely on.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = p[0] * m.row[0][i] + p[1] * m.row[1][i] + p[2] * m.row[2][i] + m.row[3][i];
    Copy3(out, r);
}

// A direction taken into a frame: its dot products with the rotation rows.
inline void IntoFrame(const Matrix44 &m, const float *d, float *out)
{
    // For rows that are perpendicular unit vectors this undoes the rotation of TransformPoint. Row
    // 3 plays no part, because a direction has no position.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m.row[i][0] * d[0] + m.row[i][1] * d[1] + m.row[i][2] * d[2];
    Copy3(out, r);
}

// Bounds grown point by point; the first point starts them.
struct Bounds
{
    float mins[3];
    float maxs[3];
    bool any = false;

    void Add(const float *p)
    {
        for (int i = 0; i < 3; ++i)
        {
            // The arrays hold nothing until the first point, so the flag is tested before the
            // comparison reads them.
            if (!any || p[i] < mins[i])
                mins[i] = p[i];
            if (!any || p[i] > maxs[i])
                maxs[i] = p[i];
        }
        any = true;
    }
    // Adds the cube around a sphere, by way of its two opposite corners.
    void AddWidened(const float *p, float by)
    {
        float lo[3] = {p[0] - by, p[1] - by, p[2] - by};
        float hi[3] = {p[0] + by, p[1] + by, p[2] + by};
        Add(lo);
        Add(hi);
    }
    // A shape with nothing to bound sits at the origin of its frame.
    void Store(float *outMins, float *outMaxs) const
    {
        for (int i = 0; i < 3; ++i)
        {
            outMins[i] = any ? mins[i] : 0.0f;
            outMaxs[i] = any ? maxs[i] : 0.0f;
        }
    }
};

// The result is stored in the shape as well as copied out, and either output pointer may be null.
void StoreBounds(const Bounds &b, float *mins, float *maxs, float *outMins, float *outMaxs)
{
    b.Store(mins, maxs);
    if (outMins)
        Copy3(outMins, mins);
    if (outMaxs)
        Copy3(outMaxs, maxs);
}

// Corner k of a box: the signs (x, y, z) run (+,+,+), (+,+,-), (+,-,+) ...
// (-,-,-).
inline void BoxCorner(const gjk_aabb_t &box, int k, float *out)
{
    for (int i = 0; i < 3; ++i)
    {
        // Bit 2 of k decides x, bit 1 y and bit 0 z. Corner 5 is binary 101, so x and z are
        // negative and y is positive.
        bool negative = (k >> (2 - i)) & 1;
        out[i] = box.center_point[i] + (negative ? -box.half_extents[i] : box.half_extents[i]);
    }
}

// The farthest of a vertex array along d; the first of equal values wins.
template <typename VertexAt> void SupportOver(int count, const VertexAt &vertexAt, const float *d, float *out)
{
    // An empty shape answers with the origin of its frame, the same place Bounds::Store puts it.
    if (count <= 0)
    {
        Zero3(out);
        return;
    }
    const float *best = vertexAt(0);
    float bestDot = Dot3(best, d);
    for (int i = 1; i < count; ++i)
    {
        const float *v = vertexAt(i);
        float dot = Dot3(v, d);
        if (dot > bestDot)
        {
            bestDot = dot;
            best = v;
        }
    }
    Copy3(out, best);
}

// All eight corners are transformed one by one, because after a rotation any of them may be the
// extreme on some axis.
void BoxBounds(const gjk_aabb_t &box, const Matrix44 *transform, Bounds *b)
{
    for (int k = 0; k < 8; ++k)
    {
        float corner[3];
        BoxCorner(box, k, corner);
        if (transform)
            TransformPoint(*transform, corner, corner);
        b->Add(corner);
    }
}

template <typename VertexAt>
void VertexBounds(int count, const VertexAt &vertexAt, const Matrix44 *transform, Bounds *b)
{
    for (int i = 0; i < count; ++i)
    {
        float p[3];
        // The point is copied first, as transforming it in place would change the vertex array
        // shared with the map or model.
        Copy3(p, vertexAt(i));
        if (transform)
            TransformPoint(*transform, p, p);
        b->Add(p);
    }
}

void CapsuleBounds(const gjk_double_sphere_t &capsule, const Matrix44 *transform, Bounds *b)
{
    // Any sphere count other than 1 is read as two, here and in the contact points.
    int count = capsule.sphere_count == 1 ? 1 : 2;
    for (int i = 0; i < count; ++i)
    {
        float p[3];
        Copy3(p, capsule.centers[i]);
        if (transform)
            TransformPoint(*transform, p, p);
        // The reach is added after the transform, so it stays the same in each frame and is not
        // scaled by the matrix. Centres at -10 and 10 with a reach of 4 give -14 to 14.
        b->AddWidened(p, capsule.radii[i] + capsule.margin);
    }
}

// An axis out of range reads as 0. Bounds, support and contact points all ask here, so they agree
// on the axis and index within their arrays.
int CylinderAxis(const gjk_cylinder_t &cylinder)
{
    return cylinder.axis >= 0 && cylinder.axis <= 2 ? cylinder.axis : 0;
}

// Each end is bounded as a sphere of the cylinder's radius, which encloses the cylinder at any
// tilt but is loose along its axis: half height 10 and radius 3 give -13 to 13 there.
void CylinderBounds(const gjk_cylinder_t &cylinder, const Matrix44 *transform, Bounds *b)
{
    int axis = CylinderAxis(cylinder);
    for (int end = 0; end < 2; ++end)
    {
        float p[3] = {0.0f, 0.0f, 0.0f};
        p[axis] = end == 0 ? cylinder.half_height : -cylinder.half_height;
        // The cylinder's own transform takes the point into the owner's frame, and the optional
        // one then takes it on to the world. The order matters.
        TransformPoint(cylinder.transform, p, p);
        if (transform)
            TransformPoint(*transform, p, p);
        b->AddWidened(p, cylinder.radius);
    }
}

// The cylinder's candidates in its own frame, mapped into the owner's frame
// and tested.
void GatherCylinder(const gjk_cylinder_t &cylinder, VT_FeatureSet *set)
{
    int axis = CylinderAxis(cylinder);
    float n[3];
    IntoFrame(cylinder.transform, set->gatherDirection, n);
    float r[3] = {n[0], n[1], n[2]};
    // With the axis component removed, r is the sideways part of the direction. For a direction of
    // unit length, h is then the cosine of its angle to the axis.
    r[axis] = 0.0f;
    float rLength = sqrtf(Dot3(r, r));
    float h = fabsf(n[axis]);
    float points[4][3];
    int count;
    if (h < kCylinderSideLimit)
    {
        // The side faces the other shape: the rim line on the -n side.
        float scale = rLength > 0.0f ? -cylinder.radius / rLength : 0.0f;
        // One point at each end of the line. With axis 0, radius 3, half height 10 and n = (0, 1,
        // 0), the points are (10, -3, 0) and (-10, -3, 0).
        for (int k = 0; k < 2; ++k)
        {
            for (int i = 0; i < 3; ++i)
                points[k][i] = r[i] * scale;
            points[k][axis] = k == 0 ? cylinder.half_height : -cylinder.half_height;
        }
        count = 2;
    }
    else
    {
        float capCentre[3] = {0.0f, 0.0f, 0.0f};
        // The cap on the side opposite to n is the one that faces the other shape.
        capCentre[axis] = n[axis] > 0.0f ? -cylinder.half_height : cylinder.half_height;
        float u[3] = {0.0f, 0.0f, 0.0f}, w[3] = {0.0f, 0.0f, 0.0f};
        if (h < kCylinderNearAxis && rLength > 0.0f)
        {
            // On a tilted cap, u follows the sideways part of the direction, so the point at 180
            // degrees, along -u, is the rim point lying farthest against n.
            for (int i = 0; i < 3; ++i)
                u[i] = r[i] / rLength;
            float e[3] = {0.0f, 0.0f, 0.0f};
            e[axis] = 1.0f;
            // The cross product of u and the axis. Both have unit length and are perpendicular, so
            // w is a unit vector in the cap's plane.
            w[0] = u[1] * e[2] - u[2] * e[1];
            w[1] = u[2] * e[0] - u[0] * e[2];
            w[2] = u[0] * e[1] - u[1] * e[0];
        }
        else
        {
            // Nearly head-on, the two other frame axes serve instead: for axis 2, u is x and w is
            // y.
            u[(axis + 1) % 3] = 1.0f;
            w[(axis + 2) % 3] = 1.0f;
        }
        // 0, 90, 180 and 270 degrees round the cap.
        static const float kCos[4] = {1.0f, 0.0f, -1.0f, 0.0f};
        static const float kSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i)
                points[k][i] = capCentre[i] + cylinder.radius * (kCos[k] * u[i] + kSin[k] * w[i]);
        count = 4;
    }
    for (int k = 0; k < count; ++k)
    {
        float p[3];
        // The set's reference point and gather direction are in the owner's frame, so the points
        // must be brought there before the test.
        TransformPoint(cylinder.transform, points[k], p);
        Phys_GatherTestPoint(set, p);
    }
}
}   // namespace

namespace
{
// The offset of a candidate from the set's reference point, its depth along
// the gather direction and its squared length; true when it passes the
// depth or the angle test.
bool PassesGatherTest(const VT_FeatureSet *set, const float *point, float *d, float *a, float *b)
{
    for (int k = 0; k < 3; ++k)
        d[k] = point[k] - set->referencePoint[k];
    *a = Dot3(set->gatherDirection, d);
    *b = Dot3(d, d);
    // The second test compares squares to avoid a root and a division. With an angle tolerance of
    // 0.01, a point 10 away at depth 0.5 passes, as 0.25 is below 0.01 * 100. Depth is signed, so
    // with a distance tolerance of zero or more a point at negative depth passes the first test.
    return *a <= set->distanceTolerance || *a * *a <= set->angleTolerance * *b;
}

void FillFeaturePoint(VT_FeatureSet *set, VT_FeaturePoint *out, const float *d, float a, float b)
{
    Copy3(out->offset, d);
    out->spare = 0.0f;
    out->distanceSq = b;
    // For a unit gather direction the measure is the squared sine of the angle between it and the
    // offset: depth 3 at squared distance 25 gives 1 - 9 / 25 = 0.64. The near case is kept apart
    // to avoid dividing by almost zero.
    if (b > kAtReferenceSq)
        out->measure = 1.0f - a * a / b;
    else
    {
        // Outside the 0 to 1 range of a squared sine, so the value marks a point at the reference.
        // GatherVertices recognises such points by it when it replaces one.
        out->measure = 2.0f;
        ++set->pointsAtReference;
    }
    out->contact[0] = out->contact[1] = 0;
}

// Needs at least one point to give a usable index. Of equally far points the first is returned.
int FarthestFeaturePoint(const VT_FeaturePoint *points, int count)
{
    int farthest = 0;
    for (int i = 1; i < count; ++i)
    {
        if (points[i].distanceSq > points[farthest].distanceSq)
            farthest = i;
    }
    return farthest;
}

// The candidates of a vertex array. Once the scratch is full, a later
// candidate that passes takes the place of the set's farthest point when it
// lies nearer the reference point: a shape of more vertices than fit keeps
// those nearest the contact, not those that come first in its array.
template <typename VertexAt> void GatherVertices(VT_FeatureSet *set, int count, const VertexAt &vertexAt)
{
    // The loop stops at the first candidate dropped for want of room. The index stays on it, so
    // the replacement pass below considers it again.
    int i = 0;
    while (i < count && Phys_GatherTestPoint(set, vertexAt(i)))
        ++i;
    VT_FeaturePoint *points = set->firstPoint;
    // Replacing needs the set's points to be one unbroken array ending exactly at the scratch's
    // current position. If something else lies there, the remaining candidates are left out.
    if (i >= count || !points || set->pointCount <= 0 || (char *)(points + set->pointCount) != set->scratch->current)
        return;
    int farthest = FarthestFeaturePoint(points, set->pointCount);
    for (; i < count; ++i)
    {
        float d[3], a, b;
        // Written as a negated less-than so that a distance that is not a number is skipped too.
        if (!PassesGatherTest(set, vertexAt(i), d, &a, &b) || !(b < points[farthest].distanceSq))
            continue;
        // The record about to be overwritten may be counted as a point at the reference. Its count
        // is taken back first, since FillFeaturePoint counts the new point afresh.
        if (points[farthest].measure == 2.0f && points[farthest].distanceSq <= kAtReferenceSq)
            --set->pointsAtReference;
        FillFeaturePoint(set, &points[farthest], d, a, b);
        // The replaced record need no longer be the farthest. With squared distances 4, 9 and 1, a
        // candidate of 5 takes the place of the 9 and is itself the next to go. The point count
        // does not change.
        farthest = FarthestFeaturePoint(points, set->pointCount);
    }
}
}   // namespace

bool Phys_GatherTestPoint(VT_FeatureSet *set, const float *point)
{
    float d[3], a, b;
    // A point rejected by the test also returns true: false is kept for lack of room, which is
    // what stops the loop in GatherVertices.
    if (!PassesGatherTest(set, point, d, &a, &b))
        return true;
    VT_ScratchArena *scratch = set->scratch;
    // A scratch whose pointers are missing or out of order counts as full. The check must come
    // before the subtractions below, whose unsigned results would otherwise wrap to huge sizes.
    if (!scratch || !scratch->current || scratch->current < scratch->start || scratch->current > scratch->end)
        return false;
    // Every point in the scratch will need its list entries behind the
    // points, and the builder its fixed share, so this one fits only when
    // the room left holds it, the entries of all the points so far and its
    // own, and that share.
    size_t used = (size_t)(scratch->current - scratch->start);
    // Counted from the bytes used, not from the set's own count: with two records' worth of bytes
    // in use, this point is the third.
    size_t pointsAfter = used / sizeof(VT_FeaturePoint) + 1;
    size_t room = (size_t)(scratch->end - scratch->current);
    if (room < sizeof(VT_FeaturePoint) + pointsAfter * VT_GATHER_LIST_BYTES_PER_POINT + VT_GATHER_RESERVED_BYTES)
        return false;
    VT_FeaturePoint *out = (VT_FeaturePoint *)scratch->current;
    // Moving on by exactly one record keeps the points contiguous, as GatherVertices requires for
    // replacing them.
    scratch->current += sizeof(VT_FeaturePoint);
    ++set->pointCount;
    FillFeaturePoint(set, out, d, a, b);
    return true;
}

// ---------------------------------------------------------------------------
// Operations every class answers the same way.

#define PHYS_GEOM_COMMON_OPERATIONS(Class, type)                                                                       \
    bool Class::raycast(const float *, const float *, float, float *, float *) const                                   \
    {                                                                                                                  \
        return false;                                                                                                  \
    }                                                                                                                  \
    PhysGeomType Class::get_type() const                                                                               \
    {                                                                                                                  \
        return type;                                                                                                   \
    }

// Phys_FreeGeom and the list functions cast by these values, so each class must be paired with its
// own type.
PHYS_GEOM_COMMON_OPERATIONS(gjk_aabb_t, PHYS_GEOM_AABB)
PHYS_GEOM_COMMON_OPERATIONS(gjk_brush_t, PHYS_GEOM_BRUSH)
PHYS_GEOM_COMMON_OPERATIONS(gjk_partition_t, PHYS_GEOM_PARTITION)
PHYS_GEOM_COMMON_OPERATIONS(gjk_double_sphere_t, PHYS_GEOM_DOUBLE_SPHERE)
PHYS_GEOM_COMMON_OPERATIONS(gjk_cylinder_t, PHYS_GEOM_CYLINDER)
PHYS_GEOM_COMMON_OPERATIONS(gjk_geom_list_t, PHYS_GEOM_LIST)

// Only the capsule has a margin.
#define PHYS_GEOM_NO_MARGIN(Class)                                                                                     \
    float Class::get_margin() const                                                                                    \
    {                                                                                                                  \
        return 0.0f;                                                                                                   \
    }                                                                                                                  \
    void Class::set_margin(float) {}

PHYS_GEOM_NO_MARGIN(gjk_aabb_t)
PHYS_GEOM_NO_MARGIN(gjk_brush_t)
PHYS_GEOM_NO_MARGIN(gjk_partition_t)
PHYS_GEOM_NO_MARGIN(gjk_cylinder_t)
PHYS_GEOM_NO_MARGIN(gjk_geom_list_t)

// The bounds operations of a class whose bounds come from one function of an
// optional transform (the library's transforms are laid out as Matrix44).
#define PHYS_GEOM_BOUNDS(Class, boundsOf)                                                                              \
    void Class::get_world_bounds(const float (*toWorld)[4], float *mins, float *maxs)                                  \
    {                                                                                                                  \
        Bounds b;                                                                                                      \
        boundsOf(*this, (const Matrix44 *)toWorld, &b);                                                                \
        StoreBounds(b, world_mins, world_maxs, mins, maxs);                                                            \
    }                                                                                                                  \
    void Class::update_world_bounds(const Matrix44 &toWorld)                                                           \
    {                                                                                                                  \
        Bounds b;                                                                                                      \
        boundsOf(*this, &toWorld, &b);                                                                                 \
        b.Store(world_mins, world_maxs);                                                                               \
    }                                                                                                                  \
    void Class::update_local_bounds()                                                                                  \
    {                                                                                                                  \
        Bounds b;                                                                                                      \
        boundsOf(*this, nullptr, &b);                                                                                  \
        b.Store(local_mins, local_maxs);                                                                               \
    }

namespace
{
// The address of a vertex's x is read as three floats in a row, so y and z must follow it
// directly.
void BrushBounds(const gjk_brush_t &brush, const Matrix44 *transform, Bounds *b)
{
    VertexBounds(
        brush.vertex_count, [&brush](int i) { return &brush.vertices[i].x; }, transform, b);
}

// Vertices are looked up through the index array, so points of the vertex array that this
// partition does not name leave its bounds alone.
void PartitionBounds(const gjk_partition_t &partition, const Matrix44 *transform, Bounds *b)
{
    VertexBounds(
        partition.index_count, [&partition](int i) { return &partition.vertices[partition.indices[i]].x; }, transform,
        b);
}
}   // namespace

// A null transform given to get_world_bounds yields the bounds in the shape's own frame. The list
// is absent here because it joins its members' bounds instead.
PHYS_GEOM_BOUNDS(gjk_aabb_t, BoxBounds)
PHYS_GEOM_BOUNDS(gjk_brush_t, BrushBounds)
PHYS_GEOM_BOUNDS(gjk_partition_t, PartitionBounds)
PHYS_GEOM_BOUNDS(gjk_double_sphere_t, CapsuleBounds)
PHYS_GEOM_BOUNDS(gjk_cylinder_t, CylinderBounds)

// ---------------------------------------------------------------------------
// Box

void gjk_aabb_t::support(const float *d, float *out) const
{
    // Each axis is decided by itself, and a zero component takes the positive side. Centre 4 and
    // half extent 6 with a negative direction give -2.
    for (int i = 0; i < 3; ++i)
        out[i] = center_point[i] + (d[i] < 0.0f ? -half_extents[i] : half_extents[i]);
}

void gjk_aabb_t::center(float *out) const
{
    Copy3(out, center_point);
}

void gjk_aabb_t::gather_contact_points(VT_FeatureSet *set) const
{
    for (int k = 0; k < 8; ++k)
    {
        float corner[3];
        BoxCorner(*this, k, corner);
        // The result is ignored: a corner dropped for want of room does not stop the others from
        // being tried, and none is replaced by a nearer one.
        Phys_GatherTestPoint(set, corner);
    }
}

// ---------------------------------------------------------------------------
// Brush

void gjk_brush_t::support(const float *d, float *out) const
{
    SupportOver(
        vertex_count, [this](int i) { return &vertices[i].x; }, d, out);
}

void gjk_brush_t::center(float *out) const
{
    // The origin of the brush's frame is returned, not the middle of its vertices, which may lie
    // far from it.
    Zero3(out);
}

void gjk_brush_t::gather_contact_points(VT_FeatureSet *set) const
{
    GatherVertices(set, vertex_count, [this](int i) { return &vertices[i].x; });
}

// ---------------------------------------------------------------------------
// Partition

void gjk_partition_t::support(const float *d, float *out) const
{
    SupportOver(
        index_count, [this](int i) { return &vertices[indices[i]].x; }, d, out);
}

void gjk_partition_t::center(float *out) const
{
    // As for a brush, the frame's origin stands for the centre and the vertices are not averaged.
    Zero3(out);
}

void gjk_partition_t::gather_contact_points(VT_FeatureSet *set) const
{
    GatherVertices(set, index_count, [this](int i) { return &vertices[indices[i]].x; });
}

// ---------------------------------------------------------------------------
// Capsule

void gjk_double_sphere_t::support(const float *d, float *out) const
{
    // Only a sphere's centre is returned, without its radius; whoever uses the result has to add
    // get_margin. Equal dot products choose the first sphere.
    if (sphere_count != 1 && Dot3(centers[1], d) > Dot3(centers[0], d))
        Copy3(out, centers[1]);
    else
        Copy3(out, centers[0]);
}

void gjk_double_sphere_t::center(float *out) const
{
    Copy3(out, mid_point);
}

void gjk_double_sphere_t::gather_contact_points(VT_FeatureSet *set) const
{
    int count = sphere_count == 1 ? 1 : 2;
    for (int i = 0; i < count; ++i)
    {
        float reach = radii[i] + margin;
        float p[3];
        // Unlike support, this goes out to the surface, stepping the full reach against the gather
        // direction. A centre at z = 5 with direction +z and reach 2 gives z = 3.
        for (int k = 0; k < 3; ++k)
            p[k] = centers[i][k] - set->gatherDirection[k] * reach;
        Phys_GatherTestPoint(set, p);
    }
}

float gjk_double_sphere_t::get_margin() const
{
    return margin;
}

void gjk_double_sphere_t::set_margin(float value)
{
    // The bounds include the margin, so the stored ones keep the old reach until they are updated
    // again.
    margin = value;
}

// ---------------------------------------------------------------------------
// Cylinder

void gjk_cylinder_t::support(const float *d, float *out) const
{
    int a = CylinderAxis(*this);
    float local[3];
    IntoFrame(transform, d, local);
    float along = local[a];
    // The part along the axis is set aside so that the length below measures the sideways part
    // alone.
    local[a] = 0.0f;
    float length = sqrtf(Dot3(local, local));
    // A direction almost along the axis has no usable sideways part, so the centre of the cap is
    // returned instead of a rim point.
    float scale = length > 0.001f ? radius / length : 0.0f;
    for (int i = 0; i < 3; ++i)
        local[i] *= scale;
    // Written last, since the scaling loop runs over this component too. With an identity
    // transform, axis 0, half height 10 and radius 3, the direction (1, 1, 0) gives (10, 3, 0).
    local[a] = along > 0.0f ? half_height : -half_height;
    TransformPoint(transform, local, out);
}

void gjk_cylinder_t::center(float *out) const
{
    out[0] = transform.row[3].x;
    out[1] = transform.row[3].y;
    out[2] = transform.row[3].z;
}

void gjk_cylinder_t::gather_contact_points(VT_FeatureSet *set) const
{
    GatherCylinder(*this, set);
}

// ---------------------------------------------------------------------------
// List: the distance and contact questions go to the first member; an empty
// list answers as a point at the origin with no candidates.

void gjk_geom_list_t::support(const float *d, float *out) const
{
    // The first member is the one added last, because Phys_AddToGeomList pushes at the front. The
    // others are not consulted here.
    if (first)
        first->support(d, out);
    else
        Zero3(out);
}

void gjk_geom_list_t::center(float *out) const
{
    if (first)
        first->center(out);
    else
        Zero3(out);
}

void gjk_geom_list_t::gather_contact_points(VT_FeatureSet *set) const
{
    if (first)
        first->gather_contact_points(set);
}

void gjk_geom_list_t::get_world_bounds(const float (*)[4], float *, float *) {}

void gjk_geom_list_t::update_world_bounds(const Matrix44 &transform)
{
    Bounds b;
    for (phys_gjk_geom *member = first; member; member = member->next)
    {
        // The members are updated on the way, so their own world bounds are current after this
        // call as well as the list's.
        member->update_world_bounds(transform);
        b.Add(member->world_mins);
        b.Add(member->world_maxs);
    }
    // An empty list keeps the world bounds it had, while update_local_bounds below resets the
    // local ones to zero.
    if (b.any)
        b.Store(world_mins, world_maxs);
}

void gjk_geom_list_t::update_local_bounds()
{
    Bounds b;
    for (phys_gjk_geom *member = first; member; member = member->next)
    {
        // The members' stored bounds are joined without being recomputed, so each member must be
        // up to date first. The builders see to that on creation, but a nested list needs its own
        // update before the outer one. Members from -2 to 1 and from 0 to 5 give -2 to 5.
        b.Add(member->local_mins);
        b.Add(member->local_maxs);
    }
    b.Store(local_mins, local_maxs);
}
