// Geometry tests: planes, boxes, sectors, cones, the 2-D convex hull, and
// smooth value tracking.
#include "core/com_geometry.h"

#include <math.h>

#include <vector>

#include "core/com_float.h"
#include "core/com_math.h"

// ---------------------------------------------------------------------------
// Planes and boxes
// ---------------------------------------------------------------------------

int PlaneTypeForNormal(const Vec3 &normal)
{
    if (normal.x == 1.0f)
        return PLANE_X;
    if (normal.y == 1.0f)
        return PLANE_Y;
    if (normal.z == 1.0f)
        return PLANE_Z;
    return PLANE_NON_AXIAL;
}

int SignbitsForNormal(const Vec3 &normal)
{
    int bits = 0;
    for (int i = 0; i < 3; ++i)
        if (normal[i] < 0.0f)
            bits |= 1 << i;
    return bits;
}

void SetPlaneSignbits(Plane &plane)
{
    plane.type = (uint8_t)PlaneTypeForNormal(plane.normal);
    plane.signbits = (uint8_t)SignbitsForNormal(plane.normal);
}

// For each sign-bit pattern, per axis: whether the corner that maximises
// normal . p takes the box's mins (1) or maxs (0) in that axis.
struct BoxCornerCase
{
    bool useMins[3];
};

static BoxCornerCase s_boxCornerCases[8];
static bool s_boxCornerCasesReady;

static void BoxOnPlaneSide_Init()
{
    for (int bits = 0; bits < 8; ++bits)
        for (int i = 0; i < 3; ++i)
            s_boxCornerCases[bits].useMins[i] = (bits >> i) & 1;
    s_boxCornerCasesReady = true;
}

int BoxOnPlaneSide(const Vec3 &mins, const Vec3 &maxs, const Plane &plane)
{
    if (!s_boxCornerCasesReady)
        BoxOnPlaneSide_Init();

    // Sign bits outside 0..7 are not a valid record; rather than index past
    // the table, fall back to the bits the normal itself gives.
    const int bits = plane.signbits < 8 ? plane.signbits : SignbitsForNormal(plane.normal);
    const BoxCornerCase &cc = s_boxCornerCases[bits];

    float d1 = 0.0f, d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float n = plane.normal[i];
        if (cc.useMins[i])
        {
            d1 += n * mins[i];
            d2 += n * maxs[i];
        }
        else
        {
            d1 += n * maxs[i];
            d2 += n * mins[i];
        }
    }
    int sides = 0;
    if (d1 >= plane.dist)
        sides = SIDE_FRONT;
    if (d2 < plane.dist)
        sides |= SIDE_BACK;
    return sides;
}

int PlaneFromPoints(const Vec3 &a, const Vec3 &b, Plane &plane, const Vec3 &c)
{
    const Vec3 ac = Vec3Sub(a, c);
    const Vec3 bc = Vec3Sub(b, c);
    Vec3 n = Vec3Cross(ac, bc);
    float lenSq = Vec3LengthSq(n);

    if (lenSq < 2.0f)
    {
        if (lenSq == 0.0f)
            return 0;
        // A short normal may only be cancellation: retry from another corner
        // before giving up on nearly collinear points.
        if (lenSq <= Vec3LengthSq(ac) * Vec3LengthSq(bc) * 1.0000001e-6f)
        {
            const Vec3 cb = Vec3Sub(c, b);
            const Vec3 ab = Vec3Sub(a, b);
            n = Vec3Cross(cb, ab);
            lenSq = Vec3LengthSq(n);
            if (lenSq <= Vec3LengthSq(cb) * Vec3LengthSq(ab) * 1.0000001e-6f)
                return 0;
        }
    }

    Vec3Normalize(n);
    plane.normal = n;
    plane.dist = Vec3Dot(n, c);
    SetPlaneSignbits(plane);
    return 1;
}

int PlanesIntersection(const Plane *const planes[3], Vec3 &point)
{
    double n[3][3];
    double d[3];
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            n[i][j] = planes[i]->normal[j];
        d[i] = planes[i]->dist;
    }
    auto cross = [](const double *u, const double *v, double *out) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    double bc[3], ca[3], ab[3];
    cross(n[1], n[2], bc);
    cross(n[2], n[0], ca);
    cross(n[0], n[1], ab);

    const double det = n[0][0] * bc[0] + n[0][1] * bc[1] + n[0][2] * bc[2];
    if (fabs(det) < 0.001)
        return 0;

    for (int j = 0; j < 3; ++j)
        point[j] = (float)((d[0] * bc[j] + d[1] * ca[j] + d[2] * ab[j]) / det);
    return 1;
}

static float PlanesMaxError(const Plane *const planes[3], const Vec3 &p)
{
    float worst = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float err = fabsf(Vec3Dot(planes[i]->normal, p) - planes[i]->dist);
        if (err > worst)
            worst = err;
    }
    return worst;
}

void SnapPointToPlanes(const Plane *const planes[3], Vec3 &point)
{
    const float snapEpsilon = 0.01f;
    Vec3 snapped = point;
    bool changed = false;
    for (int i = 0; i < 3; ++i)
    {
        const float x = point[i];
        const float s = (float)(rint(4.0 * (double)x + 1.0 / 1073741824.0) / 4.0);
        if (s != x && fabsf(s - x) < snapEpsilon)
        {
            snapped[i] = s;
            changed = true;
        }
    }
    if (!changed)
        return;

    // The snap is a repair of a point that fits its planes poorly: it is
    // taken only when the original strays at least the snap tolerance and the
    // snapped point strays no further. A corner that already lies on its
    // planes stays where they meet.
    float snappedError = PlanesMaxError(planes, snapped);
    if (snappedError < snapEpsilon)
        snappedError = snapEpsilon;
    if (snappedError <= PlanesMaxError(planes, point))
        point = snapped;
}

bool PointInPolygon2D(const Vec3 *verts, int axisU, int axisV, int count, const Vec3 &point)
{
    if (count <= 0)
        return false;
    const float pu = point[axisU];
    const float pv = point[axisV];
    for (int i = 0; i < count; ++i)
    {
        const Vec3 &q = verts[i == 0 ? count - 1 : i - 1];
        const Vec3 &v = verts[i];
        const float side = (pu - q[axisU]) * (q[axisV] - v[axisV]) + (pv - q[axisV]) * (v[axisU] - q[axisU]);
        if (side < 0.0f)
            return false;
    }
    return true;
}

void ProjectionAxesForNormal(int &first, int &second, const Vec3 &normal)
{
    const float x2 = normal.x * normal.x;
    const float y2 = normal.y * normal.y;
    const float z2 = normal.z * normal.z;
    if (z2 >= x2 && z2 >= y2)
    {
        if (normal.z > 0.0f)
        {
            first = 1;
            second = 0;
        }
        else
        {
            first = 0;
            second = 1;
        }
    }
    else if (y2 >= x2)
    {
        if (normal.y > 0.0f)
        {
            first = 0;
            second = 2;
        }
        else
        {
            first = 2;
            second = 0;
        }
    }
    else
    {
        if (normal.x > 0.0f)
        {
            first = 2;
            second = 1;
        }
        else
        {
            first = 1;
            second = 2;
        }
    }
}

bool BoxDistSqExceeds(const Vec3 &point, const Vec3 &mins, const Vec3 &maxs, float limit)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float toMin = point[i] - mins[i];
        const float toMax = point[i] - maxs[i];
        if (toMin * toMax <= 0.0f)
            continue;
        const float a = toMin * toMin;
        const float b = toMax * toMax;
        sum += a < b ? a : b;
    }
    return sum > limit;
}

bool PointInYawSector(const Vec3 &origin, const Vec3 &point, float range, float startYaw,
                      float endYaw, float halfHeight)
{
    Vec2 delta{point.x - origin.x, point.y - origin.y};
    const float slack = Vec2Length(delta) - 15.0f;
    if (slack * slack > range * range)
        return false;
    if (point.z < origin.z - halfHeight || point.z > origin.z + halfHeight)
        return false;

    Vec2Normalize(delta);
    const float yaw = AngleNormalize360(Vec2ToYaw(delta));
    if (endYaw > startYaw)
        return yaw > startYaw && yaw < endYaw;
    return yaw < endYaw || yaw > startYaw;
}

// ---------------------------------------------------------------------------
// Culling tests
// ---------------------------------------------------------------------------

bool SphereOutsideBox(const Vec3 &boxHalfSize, const Vec3 &boxCentre, const Vec3 &sphereCentre,
                      float radius)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float x = fabsf(sphereCentre[i] - boxCentre[i]) - boxHalfSize[i];
        if (x < 0.0f)
            x = 0.0f;
        sum += x * x;
    }
    return sum > radius * radius;
}

int ConeBoxTest(const Vec3 &boxCentre, const Vec3 &axis, const Vec3 &boxHalfSize, const Vec3 &apex,
                float cosHalfAngle)
{
    const float k = cosHalfAngle;
    const Vec3 rel = Vec3Sub(boxCentre, apex);

    // The box corner that lies farthest back along the axis.
    Vec3 q;
    for (int i = 0; i < 3; ++i)
        q[i] = rel[i] - (axis[i] >= 0.0f ? boxHalfSize[i] : -boxHalfSize[i]);
    const float f = Vec3Dot(axis, q);
    if (f >= 0.0f)
        return 1;

    const Vec3 across = Vec3Mad(q, -f, axis);
    const float h = Vec3LengthSq(across);
    const float sinSq = 1.0f - k * k;
    if (f * f * sinSq >= k * k * h)
        return 0;

    // Normal of the cone's side plane nearest that corner. The test below
    // only depends on its direction, so a needle-thin cone (no side slope)
    // uses the limit direction instead of dividing by zero.
    Vec3 w;
    const float denom = sinSq * h;
    if (denom > 0.0f)
        w = Vec3Mad(axis, k / sqrtf(denom), across);
    else
        w = across;

    const float dist = Vec3Dot(rel, w) - fabsf(boxHalfSize.x * w.x) - fabsf(boxHalfSize.y * w.y) -
                       fabsf(boxHalfSize.z * w.z);
    return dist >= 0.0f ? 1 : 0;
}

int ConeSphereBoxTest(const Vec3 &boxCentre, const Vec3 &apex, const Vec3 &boxHalfSize,
                      const Vec3 &axis, float cosHalfAngle, float radius)
{
    if (SphereOutsideBox(boxHalfSize, apex, boxCentre, radius))
        return 1;
    return ConeBoxTest(boxCentre, axis, boxHalfSize, apex, cosHalfAngle);
}

int ConeSphereTest(const Vec3 &sphereCentre, const Vec3 &axis, const Vec3 &apex,
                   float cosHalfAngle, float radius)
{
    const float k = cosHalfAngle;
    const Vec3 rel = Vec3Sub(sphereCentre, apex);
    const float h = Vec3Dot(axis, rel);
    if (radius <= h)
        return 1;
    const float g = sqrtf(1.0f - k * k) * h - radius;
    const Vec3 p = Vec3Mad(rel, -h, axis);
    return k * k * Vec3LengthSq(p) >= g * g ? 1 : 0;
}

void AnglesProjectedOntoPlane(const Vec3 &angles, const Vec3 &normal, Vec3 &out)
{
    const float pitch = angles.x * COM_DEG2RAD;
    const float yaw = angles.y * COM_DEG2RAD;
    const float cp = cosf(pitch);
    const Vec3 f{cp * cosf(yaw), cp * sinf(yaw), -sinf(pitch)};
    const Vec3 projected = Vec3Mad(f, -Vec3Dot(normal, f), normal);
    Vec3ToAngles(projected, out);
}

// ---------------------------------------------------------------------------
// Convex hull (quickhull)
// ---------------------------------------------------------------------------

namespace
{
struct HullLine
{
    Vec2 normal;
    float offset;
};

// The line from 'from' to 'to'; distances are positive to its right.
HullLine HullLineFor(const Vec2 &from, const Vec2 &to)
{
    Vec2 n{to.y - from.y, from.x - to.x};
    float len = Vec2Length(n);
    if (len == 0.0f)
        len = 1.0f;
    n.x /= len;
    n.y /= len;
    return HullLine{n, Vec2Dot(n, from)};
}

float HullDistance(const HullLine &line, const Vec2 &p)
{
    return Vec2Dot(line.normal, p) - line.offset;
}

const float HULL_EPSILON = 0.001f;

struct HullBuilder
{
    const Vec2 *points;
    std::vector<int> hull; // indices into points, clockwise

    // Index in 'candidates' of the point farthest beyond the line (first of
    // equals), or -1 when none lies beyond the epsilon.
    int Farthest(const HullLine &line, const std::vector<int> &candidates) const
    {
        int best = -1;
        float bestDist = HULL_EPSILON;
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const float d = HullDistance(line, points[candidates[i]]);
            if (d > bestDist)
            {
                bestDist = d;
                best = (int)i;
            }
        }
        return best;
    }

    // Grows the hull outward across the edge from hull[pos] to its successor.
    // Of the candidates only those strictly outside the edge take part.
    void Expand(size_t pos, const std::vector<int> &candidates)
    {
        if (candidates.empty())
            return;
        const int from = hull[pos];
        const int to = hull[(pos + 1) % hull.size()];
        // The clockwise hull has its outside to the left of each edge, which is
        // the right of the edge taken backwards.
        const HullLine line = HullLineFor(points[to], points[from]);
        std::vector<int> outside;
        for (int idx : candidates)
            if (HullDistance(line, points[idx]) > 0.0f)
                outside.push_back(idx);
        const int pick = Farthest(line, outside);
        if (pick < 0)
            return;
        const int apex = outside[pick];
        hull.insert(hull.begin() + (pos + 1), apex);
        outside.erase(outside.begin() + pick);

        // The edge apex -> to comes after from -> apex; grow the later one
        // first so that 'pos' stays valid for the earlier one.
        Expand(pos + 1, outside);
        Expand(pos, outside);
    }
};
} // namespace

int ConvexHull2D(Vec2 *points, int count, Vec2 *hull)
{
    if (count <= 0)
        return 0;

    const Vec2 origin = points[0];
    for (int i = 0; i < count; ++i)
    {
        points[i].x -= origin.x;
        points[i].y -= origin.y;
    }

    int lowest = 0, highest = 0;
    for (int i = 1; i < count; ++i)
    {
        if (points[i].y < points[lowest].y)
            lowest = i;
        if (points[i].y >= points[highest].y)
            highest = i;
    }

    HullBuilder builder;
    builder.points = points;
    builder.hull.push_back(lowest);
    if (highest != lowest)
    {
        builder.hull.push_back(highest);

        const HullLine line = HullLineFor(points[lowest], points[highest]);
        std::vector<int> right, left;
        for (int i = 0; i < count; ++i)
        {
            if (i == lowest || i == highest)
                continue;
            if (HullDistance(line, points[i]) >= 0.0f)
                right.push_back(i);
            else
                left.push_back(i);
        }

        // Rightmost point after the highest one.
        const int r = builder.Farthest(line, right);
        // Leftmost point between the lowest and the highest one.
        int l = -1;
        {
            float bestDist = -HULL_EPSILON;
            for (size_t i = 0; i < left.size(); ++i)
            {
                const float d = HullDistance(line, points[left[i]]);
                if (d < bestDist)
                {
                    bestDist = d;
                    l = (int)i;
                }
            }
        }

        std::vector<int> rightRest, leftRest;
        if (r >= 0)
        {
            builder.hull.push_back(right[r]);
            for (int idx : right)
                if (idx != right[r])
                    rightRest.push_back(idx);
        }
        if (l >= 0)
        {
            builder.hull.insert(builder.hull.begin() + 1, left[l]);
            for (int idx : left)
                if (idx != left[l])
                    leftRest.push_back(idx);
        }

        // Hull now: lowest, [left], highest, [right]. Grow the later edges
        // first so that earlier positions stay valid.
        if (r >= 0)
        {
            const size_t rightPos = builder.hull.size() - 1;
            builder.Expand(rightPos, rightRest);     // right -> lowest
            builder.Expand(rightPos - 1, rightRest); // highest -> right
        }
        if (l >= 0)
        {
            builder.Expand(1, leftRest); // left -> highest
            builder.Expand(0, leftRest); // lowest -> left
        }
    }

    const int n = (int)builder.hull.size();
    for (int i = 0; i < n; ++i)
    {
        const Vec2 &p = points[builder.hull[i]];
        hull[i] = Vec2{p.x + origin.x, p.y + origin.y};
    }
    return n;
}

// ---------------------------------------------------------------------------
// Tracking
// ---------------------------------------------------------------------------

float DiffTrack(float target, float current, float rate, float time)
{
    const float delta = target - current;
    if (FloatAbs(delta) <= 0.001f)
        return target;
    const float step = delta * rate * time;
    if (FloatAbs(step) > FloatAbs(delta))
        return target;
    return current + step;
}

float LinearTrack(float target, float current, float speed, float time)
{
    const float delta = target - current;
    float step = speed * time;
    if (delta <= 0.0f)
        step = -step;
    if (FloatAbs(delta) <= 0.001f || FloatAbs(step) > FloatAbs(delta))
        return target;
    return current + step;
}

// Moves the target by whole turns so that it lies within half a turn of the
// current angle.
static inline float NearestTurnOf(float target, float current)
{
    const float delta = target - current;
    if (delta > 180.0f || delta < -180.0f)
        target -= 360.0f * floorf((delta + 180.0f) / 360.0f);
    // Rounding may leave it a turn out either way.
    if (target - current > 180.0f)
        target -= 360.0f;
    else if (target - current < -180.0f)
        target += 360.0f;
    return target;
}

float DiffTrackAngle(float target, float current, float rate, float time)
{
    return AngleNormalize180(DiffTrack(NearestTurnOf(target, current), current, rate, time));
}

float LinearTrackAngle(float target, float current, float speed)
{
    return AngleNormalize180(LinearTrack(NearestTurnOf(target, current), current, speed, 0.05f));
}
