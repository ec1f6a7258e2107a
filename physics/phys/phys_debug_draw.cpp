// Physics debug drawing. Nothing is kept between frames: every switch
// redraws what it shows each frame while it is set, into the client's
// debug-line pool and through the client game's crosses and boxes.
#include "physics/physics.h"

#include <math.h>
#include <string.h>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "physics/phys/phys_obj_local.h"

// Turns collision shapes, contacts and joints into coloured lines, crosses and boxes. Lines made
// here all pass through Phys_AddDebugLine, which drops them while debug drawing is inactive. A
// brush stores planes and not corners, so each face is rebuilt by cutting a huge square with the
// brush's other planes, then drawn as a closed loop. Phys_DrawAllContacts, Phys_DrawMapConstraints
// and Phys_DebugTraceDraw test their own settings, while the other draw functions leave that
// choice to the caller. Brush and nearby-world drawing work in static buffers, so they must not
// run on two threads at once.
const float phys_debugRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float phys_debugGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float phys_debugBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float phys_debugYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float phys_debugWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float phys_debugBrushGreen[4] = {0.0f, 0.7f, 0.0f, 1.0f};

namespace
{
// Half the side of the starting square, centred on the plane's point nearest the map origin. A
// face reaching further than this from that point, along either side direction, would be cut
// short.
constexpr float kBaseSquareHalfSize = 131072.0f;
// Points within this distance of a plane count as lying on it, so rounding does not split an edge
// at a corner that already touches the plane.
constexpr float kClipEpsilon = 0.01f;
// A dot product of 0.9999 allows unit normals about 0.8 degrees apart to count as equal.
constexpr float kSamePlaneDot = 0.9999f;
constexpr float kSamePlaneDist = 0.001f;
constexpr float kContactNormalLength = 20.0f;
constexpr float kWorldViewReach = 50.0f;

// The corner pairs of a box's twelve edges; corner i takes maxs on axis k
// when bit k of i is set.
const int kBoxEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                              {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

// A setting whose pointer is still null counts as off.
bool SettingOn(const Dvar *dvar)
{
    return dvar && dvar->current.enabled;
}

// Rows 0 to 2 of a transform hold the rotation and row 3 the position, so the point is rotated
// first and then moved.
Vec3 TransformPoint(const VT_Transform t, const float *p)
{
    float r[3];
    VT_RotateVector(t, p, r);
    return Vec3{r[0] + t[3][0], r[1] + t[3][1], r[2] + t[3][2]};
}

Vec3 TransformPoint(const VT_Transform t, const Vec3 &p)
{
    const float v[3] = {p.x, p.y, p.z};
    return TransformPoint(t, v);
}

void Identity(VT_Transform out)
{
    PhysMat44_Identity(out);
}

float Dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3 &a, const Vec3 &b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The huge square of plane (n, d) that the other planes cut into a face.
void BaseSquareForPlane(const Vec3 &n, float d, Vec3 *out)
{
    // The helper axis must not be parallel to the normal, or nothing is left once its part along
    // the normal is removed. A normal of (0, 0, 1) therefore starts from X, and one of (1, 0, 0)
    // from Z.
    Vec3 up = fabsf(n.z) > fabsf(n.x) && fabsf(n.z) > fabsf(n.y) ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
    float along = Dot(up, n);
    up = Vec3{up.x - n.x * along, up.y - n.y * along, up.z - n.z * along};
    float length = sqrtf(Dot(up, up));
    if (length != 0.0f)
        up = Vec3{up.x / length, up.y / length, up.z / length};
    Vec3 right = Cross(up, n);
    Vec3 c = {n.x * d, n.y * d, n.z * d};
    const float s = kBaseSquareHalfSize;
    // The corners run around the rim, not across it: the clipper and DrawPolygon both treat
    // neighbouring entries as an edge.
    const float signs[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};   // right, up
    for (int i = 0; i < 4; ++i)
    {
        float r = signs[i][0] * s, u = signs[i][1] * s;
        out[i] = Vec3{c.x + right.x * r + up.x * u, c.y + right.y * r + up.y * u, c.z + right.z * r + up.z * u};
    }
}

bool SamePlane(const PhysDebugPlane &a, const PhysDebugPlane &b)
{
    return Dot(a.normal, b.normal) > kSamePlaneDot && fabsf(a.dist - b.dist) < kSamePlaneDist;
}

void DrawPolygon(const Vec3 *points, int count, const VT_Transform transform)
{
    for (int k = 0; k < count; ++k)
    {
        const Vec3 &a = points[k];
        // The last point joins back to the first, which closes the loop.
        const Vec3 &b = points[k + 1 < count ? k + 1 : 0];
        Phys_AddDebugLine(phys_debugBrushGreen, TransformPoint(transform, a), TransformPoint(transform, b), 0, 1);
    }
}

// The three corners of a terrain triangle; false when the map's indices do
// not reach them.
bool TriangleCorners(int tri, Vec3 *out)
{
    const ClipMap &cm = cm_clipMap;
    if (tri < 0 || tri >= cm.triCount || !cm.triIndices || !cm.verts)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        int v = cm.triIndices[3 * tri + k];
        // On failure, out may already hold one or two corners, so callers must not use it after a
        // false return.
        if (v >= cm.vertCount)
            return false;
        out[k] = cm.verts[v];
    }
    return true;
}
}   // namespace

void Phys_AddDebugLine(const float *colour, const Vec3 &start, const Vec3 &end, int depthTest, int duration)
{
    if (!CL_InitDebugLines() || !CL_IsDebugDrawActive())
        return;
    CL_AddDebugLineToPool(CL_GetClientDebugLinePool(), colour, start, end, depthTest, duration);
}

void Phys_DrawObjGeom(PhysObj *obj)
{
    if (!obj || !obj->body)
        return;
    // geomWorld is brought up to date first because the shape is drawn from it; the yellow cross
    // marks the body's own position instead.
    Phys_ObjCurrentTransform(obj, obj->geomWorld);
    const VT_Transform &body = obj->body->transform;
    CG_DebugCross(Vec3{body[3][0], body[3][1], body[3][2]}, 1, phys_debugYellow);
    Phys_DrawGeom(obj->geom, obj->geomWorld);
}

// Picks the drawing by shape type. Boxes, double spheres and cylinders all appear as their local
// bounding box, and a list recurses into its members with the same transform.
void Phys_DrawGeom(const phys_gjk_geom *geom, const VT_Transform transform)
{
    if (!geom)
        return;
    switch (geom->get_type())
    {
    case PHYS_GEOM_AABB:
    case PHYS_GEOM_DOUBLE_SPHERE:
    case PHYS_GEOM_CYLINDER:
        Phys_DrawBox(transform, geom->local_maxs, phys_debugRed, geom->local_mins);
        break;
    case PHYS_GEOM_BRUSH:
        if (geom->source_brush)
            Phys_DrawBrush(geom->source_brush, transform);
        break;
    case PHYS_GEOM_LIST:
        for (const phys_gjk_geom *member = static_cast<const gjk_geom_list_t *>(geom)->first; member;
             member = member->next)
        {
            // A list that meets itself among its members is skipped, since drawing it again would
            // recurse without end.
            if (member != geom)
                Phys_DrawGeom(member, transform);
        }
        break;
    default:   // terrain partitions are drawn with the world
        break;
    }
}

void Phys_DrawBox(const VT_Transform transform, const float *maxs, const float *colour, const float *mins)
{
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i)
    {
        const float p[3] = {(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1], (i & 4) ? maxs[2] : mins[2]};
        corners[i] = TransformPoint(transform, p);
    }
    for (const int *edge : kBoxEdges)
        Phys_AddDebugLine(colour, corners[edge[0]], corners[edge[1]], 1, 2);
}

// Fills planes with outward normals, the brush's own sides first and its six bounding-box planes
// last, and returns the count. The array needs room for PHYS_DEBUG_MAX_BRUSH_PLANES entries; six
// are kept back for the box, so sides beyond the rest are left out.
int Phys_BrushPlanes(const CollisionBrush *brush, PhysDebugPlane *planes)
{
    int count = 0;
    int sides = brush->sides ? (int)brush->numsides : 0;
    if (sides < 0 || sides > PHYS_DEBUG_MAX_BRUSH_PLANES - 6)
        sides = PHYS_DEBUG_MAX_BRUSH_PLANES - 6;
    for (int i = 0; i < sides; ++i)
    {
        const Plane *plane = brush->sides[i].plane;
        if (plane)
            planes[count++] = PhysDebugPlane{plane->normal, plane->dist};
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        Vec3 n = {0.0f, 0.0f, 0.0f};
        n[axis] = -1.0f;
        // A lower bound of x >= -16 becomes normal (-1, 0, 0) with distance 16, so that inside is
        // again dot(normal, p) <= dist.
        planes[count++] = PhysDebugPlane{n, -brush->mins[axis]};
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        Vec3 n = {0.0f, 0.0f, 0.0f};
        n[axis] = 1.0f;
        planes[count++] = PhysDebugPlane{n, brush->maxs[axis]};
    }
    return count;
}

// Cuts a convex polygon in place, keeping the part in front of the plane, and returns the new
// point count. A polygon with no point clearly in front gives 0, even if it lies on the plane; one
// with no point clearly behind is left unchanged.
int Phys_ClipPolygonToPlane(Vec3 *points, int count, const Vec3 &normal, float dist)
{
    float d[PHYS_DEBUG_MAX_FACE_POINTS];
    int side[PHYS_DEBUG_MAX_FACE_POINTS];   // 1 front, -1 behind, 0 on the plane
    if (count > PHYS_DEBUG_MAX_FACE_POINTS)
        count = PHYS_DEBUG_MAX_FACE_POINTS;
    int front = 0, behind = 0;
    for (int k = 0; k < count; ++k)
    {
        d[k] = Dot(normal, points[k]) - dist;
        side[k] = d[k] > kClipEpsilon ? 1 : (d[k] < -kClipEpsilon ? -1 : 0);
        front += side[k] > 0;
        behind += side[k] < 0;
    }
    if (!front)
        return 0;
    if (!behind)
        return count;
    Vec3 out[PHYS_DEBUG_MAX_FACE_POINTS];
    int n = 0;
    for (int k = 0; k < count && n < PHYS_DEBUG_MAX_FACE_POINTS; ++k)
    {
        const Vec3 &p = points[k];
        if (side[k] >= 0)
            out[n++] = p;
        int next = k + 1 < count ? k + 1 : 0;
        // Only an edge whose ends lie strictly on opposite sides gains a new point. An end on the
        // plane is kept by the test above, and splitting there would duplicate it.
        if (side[k] == 0 || side[next] == 0 || side[k] == side[next] || n >= PHYS_DEBUG_MAX_FACE_POINTS)
            continue;
        const Vec3 &q = points[next];
        // With the ends 3 in front and 1 behind, t is 3 / (3 + 1) = 0.75, three quarters of the
        // way from p to q.
        float t = d[k] / (d[k] - d[next]);
        Vec3 mid;
        for (int axis = 0; axis < 3; ++axis)
        {
            // On a plane square to an axis the coordinate is known exactly, so it is set directly
            // and does not pick up rounding error from the interpolation.
            if (normal[axis] == 1.0f)
                mid[axis] = dist;
            else if (normal[axis] == -1.0f)
                mid[axis] = -dist;
            else
                mid[axis] = p[axis] + (q[axis] - p[axis]) * t;
        }
        out[n++] = mid;
    }
    memcpy(points, out, sizeof(Vec3) * n);
    return n;
}

// Builds the outline of face j in points, which must hold PHYS_DEBUG_MAX_FACE_POINTS entries. A
// result below 3 means that there is no face to draw.
int Phys_BrushFacePolygon(const PhysDebugPlane *planes, int planeCount, int j, Vec3 *points)
{
    BaseSquareForPlane(planes[j].normal, planes[j].dist, points);
    int count = 4;
    for (int i = 0; i < planeCount; ++i)
    {
        if (i == j)
            continue;
        // Equal planes must not cut each other, as the whole face lies on both. If planes 2 and 7
        // match, the call for 2 returns 0 on reaching 7, while the call for 7 skips 2 and yields
        // the face, so it is drawn once.
        if (SamePlane(planes[i], planes[j]))
        {
            // Only the first of two equal planes draws the face.
            if (j < i)
                return 0;
            continue;
        }
        const Vec3 &n = planes[i].normal;
        // The clipper keeps the front, but the brush lies behind its outward planes, so normal and
        // distance are both negated.
        count = Phys_ClipPolygonToPlane(points, count, Vec3{-n.x, -n.y, -n.z}, -planes[i].dist);
        if (count < 3)
            return count;
    }
    return count;
}

void Phys_DrawBrush(const CollisionBrush *brush, const VT_Transform transform)
{
    if (!brush)
        return;
    VT_Transform identity;
    // A null transform means that the brush is already in world coordinates, as for entries of the
    // world list.
    if (!transform)
    {
        Identity(identity);
        transform = identity;
    }
    static PhysDebugPlane planes[PHYS_DEBUG_MAX_BRUSH_PLANES];
    static Vec3 points[PHYS_DEBUG_MAX_FACE_POINTS];
    int planeCount = Phys_BrushPlanes(brush, planes);
    for (int j = 0; j < planeCount; ++j)
    {
        int count = Phys_BrushFacePolygon(planes, planeCount, j, points);
        if (count >= 3)
            DrawPolygon(points, count, transform);
    }
}

void Phys_DrawTerrainPartition(const CollisionPartition *partition)
{
    if (!partition)
        return;
    const Vec3 boxMins = {-3.0f, -3.0f, -3.0f}, boxMaxs = {3.0f, 3.0f, 3.0f};
    for (int t = 0; t < partition->triCount; ++t)
    {
        Vec3 v[3];
        // Triangles are consecutive from firstTri, and the first one without usable corners ends
        // the whole partition.
        if (!TriangleCorners(partition->firstTri + t, v))
            return;
        Phys_AddDebugLine(phys_debugWhite, v[0], v[1], 1, 2);
        Phys_AddDebugLine(phys_debugWhite, v[0], v[2], 1, 2);
        Phys_AddDebugLine(phys_debugWhite, v[1], v[2], 1, 2);
        const float third = 0.33333334f;
        Vec3 centre = {(v[0].x + v[1].x + v[2].x) * third, (v[0].y + v[1].y + v[2].y) * third,
                       (v[0].z + v[1].z + v[2].z) * third};
        CG_DebugBox(boxMaxs, centre, boxMins, phys_debugRed, 1, 3);
    }
}

void Phys_DrawCollisionWorldList(int count, const TraceGeometryEntry *entries)
{
    const ClipMap &cm = cm_clipMap;
    for (int i = 0; i < count; ++i)
    {
        const TraceGeometryEntry &entry = entries[i];
        if (entry.isBrush)
        {
            Phys_DrawBrush(entry.brush, nullptr);
        }
        else if (entry.tree && cm.partitions && entry.tree->u < (uint32_t)cm.partitionCount)
        {
            Phys_DrawTerrainPartition(&cm.partitions[entry.tree->u]);
        }
    }
}

void Phys_DrawContacts(const VT_ContactPair *pair)
{
    if (!pair || !pair->bodyA)
        return;
    const VT_Body *first = pair->bodyA;
    // Normals are flipped when the pair's first body is the world, so the drawn line then points
    // the opposite way along the manifold normal.
    float sign = first == VT_GetWorldBody() ? -1.0f : 1.0f;
    VT_Transform identity;
    Identity(identity);
    for (const VT_Manifold *m = pair->currentManifolds; m; m = m->next)
    {
        const float(*pointsA)[4] = VT_ManifoldPointsA(m);
        for (int i = 0; i < m->pointCount; ++i)
        {
            // Contact points are stored relative to the first body and need its transform; the
            // normal is used as it stands, without rotation.
            Vec3 p = TransformPoint(first->transform, pointsA[i]);
            Vec3 end = {p.x + m->normal[0] * kContactNormalLength * sign,
                        p.y + m->normal[1] * kContactNormalLength * sign,
                        p.z + m->normal[2] * kContactNormalLength * sign};
            Phys_AddDebugLine(phys_debugWhite, p, end, 1, 2);
            const float mins[3] = {end.x - 1.0f, end.y - 1.0f, end.z - 1.0f};
            const float maxs[3] = {end.x + 1.0f, end.y + 1.0f, end.z + 1.0f};
            Phys_DrawBox(identity, maxs, phys_debugWhite, mins);
        }
    }
}

void Phys_DrawAllContacts()
{
    if (!SettingOn(phys_drawcontacts))
        return;
    VT_World *world = VT_GetWorld();
    if (!world)
        return;
    for (VT_ContactPair *pair = (VT_ContactPair *)world->contactPairs.liveHead; pair;
         pair = (VT_ContactPair *)pair->poolLinks.next)
        Phys_DrawContacts(pair);
}

// Each anchor is local to its own body, so both bodies must be present. The white line between the
// crosses shows how far apart the pivots are.
void Phys_DrawJointPivots(const VT_DistanceConstraint *joint)
{
    if (!joint || !joint->header.bodyA || !joint->header.bodyB)
        return;
    Vec3 a = TransformPoint(joint->header.bodyA->transform, joint->anchorA);
    Vec3 b = TransformPoint(joint->header.bodyB->transform, joint->anchorB);
    CG_DebugCross(a, 2, phys_debugGreen);
    CG_DebugCross(b, 2, phys_debugGreen);
    Phys_AddDebugLine(phys_debugWhite, a, b, 1, 2);
}

void Phys_DrawMapConstraints()
{
    if (!SettingOn(phys_drawCollisionObj))
        return;
    CM_DynEntFields fields = CM_GetDynEntFields();
    if (!fields.constraintCount || !fields.constraints || !*fields.constraints)
        return;
    for (int i = 0; i < *fields.constraintCount; ++i)
    {
        const MapConstraint &c = (*fields.constraints)[i];
        // The joint is read as a distance constraint, so the kind must be checked before the cast;
        // other kinds are not drawn.
        if (c.joint && (c.kind == MAP_CONSTRAINT_DISTANCE || c.kind == MAP_CONSTRAINT_ROPE))
            Phys_DrawJointPivots((const VT_DistanceConstraint *)c.joint);
    }
}

void Phys_DrawBodyFrameBox(const VT_Transform transform)
{
    const float half[3] = {7.0f, 3.0f, 3.0f};
    Phys_DrawRotatedBox(transform, half, phys_debugYellow);
}

void Phys_DrawRotatedBox(const VT_Transform transform, const float *halfExtents, const float *colour)
{
    Axis3 axis;
    for (int r = 0; r < 3; ++r)
        axis[r] = Vec3{transform[r][0], transform[r][1], transform[r][2]};
    Vec3 origin = {transform[3][0], transform[3][1], transform[3][2]};
    Vec3 maxs = {halfExtents[0], halfExtents[1], halfExtents[2]};
    Vec3 mins = {-maxs.x, -maxs.y, -maxs.z};
    CG_DebugRotatedBox(axis, origin, mins, maxs, colour);
}

void Phys_DrawWorldNear(const Vec3 &origin)
{
    static colgeom_visitor_inlined_t<PHYS_DEBUG_WORLD_VIEW_ENTRIES> visitor;
    // The visitor is static and keeps its entries from the last call, so it is set up again before
    // each gathering.
    CM_InitGeomVisitor(&visitor);
    const float r = kWorldViewReach;
    // Gathers geometry around a cube 100 units on a side, centred on origin.
    CM_VisitBoxGeometry(Vec3{origin.x - r, origin.y - r, origin.z - r}, Vec3{origin.x + r, origin.y + r, origin.z + r},
                        -1, &visitor);
    Phys_DrawCollisionWorldList(visitor.count, visitor.entries);
}

void Phys_DebugTraceDraw()
{
    // Only the value 3 draws the world around the player; other values do nothing here.
    if (!debug_trace || debug_trace->current.integer != 3)
        return;
    // The client game's local player position.
    Phys_DrawWorldNear(CG_GetImpactView()->localPlayerPosition);
}
