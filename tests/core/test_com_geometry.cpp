// Geometry tests, tracking and packing.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "core/core.h"

namespace
{

::testing::AssertionResult Vec3Near(const Vec3 &actual, const Vec3 &expected, float eps = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        if (!(fabsf(actual[i] - expected[i]) <= eps))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != (" << expected.x
                   << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

Plane MakePlane(Vec3 normal, float dist)
{
    Plane p;
    memset(&p, 0, sizeof(p));
    p.normal = normal;
    p.dist = dist;
    SetPlaneSignbits(p);
    return p;
}

// Small deterministic generator so the sweeps do not touch the engine's
// shared random state.
struct TestRng
{
    uint32_t state;
    float Next() // [-1, 1)
    {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 8388608.0f - 1.0f;
    }
};

} // namespace

TEST(ComGeometryPlanes, TypeAndSignbits)
{
    struct Case
    {
        Vec3 normal;
        int type, signbits;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, 0},  {{0, 1, 0}, 1, 0},         {{0, 0, 1}, 2, 0},
        {{-1, 0, 0}, 3, 1}, {{0, -1, 0}, 3, 2},        {{0, 0, -1}, 3, 4},
        {{-0.6f, -0.8f, 0}, 3, 3}, {{0.6f, -0.48f, -0.64f}, 3, 6}, {{-0.48f, -0.6f, -0.64f}, 3, 7},
    };
    for (const Case &c : cases)
    {
        const Plane p = MakePlane(c.normal, 0);
        EXPECT_EQ(p.type, c.type);
        EXPECT_EQ(p.signbits, c.signbits);
    }
}

TEST(ComGeometryPlanes, BoxOnPlaneSide)
{
    const Plane up = MakePlane(Vec3{0, 0, 1}, 0);
    struct Case
    {
        Vec3 mins, maxs;
        int side;
    };
    const Case cases[] = {
        {{-1, -1, 0}, {1, 1, 2}, 1},  // lowest corner exactly on the plane: in front
        {{-1, -1, 1}, {1, 1, 2}, 1},
        {{-1, -1, -2}, {1, 1, -1}, 2},
        {{-1, -1, -1}, {1, 1, 1}, 3},
        {{-1, -1, -1}, {1, 1, 0}, 3}, // highest corner on the plane touches both sides
    };
    for (const Case &c : cases)
        EXPECT_EQ(BoxOnPlaneSide(c.mins, c.maxs, up), c.side);

    // Every sign combination against the corners themselves.
    TestRng rng{12345};
    for (int n = 0; n < 2000; ++n)
    {
        Vec3 normal{rng.Next(), rng.Next(), rng.Next()};
        if (Vec3Normalize(normal) == 0.0f)
            continue;
        const Plane plane = MakePlane(normal, rng.Next() * 4);
        Vec3 centre{rng.Next() * 4, rng.Next() * 4, rng.Next() * 4};
        Vec3 half{fabsf(rng.Next()) * 3, fabsf(rng.Next()) * 3, fabsf(rng.Next()) * 3};
        const Vec3 mins = Vec3Sub(centre, half), maxs = Vec3Add(centre, half);
        float hi = -1e30f, lo = 1e30f;
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vec3 p{corner & 1 ? maxs.x : mins.x, corner & 2 ? maxs.y : mins.y, corner & 4 ? maxs.z : mins.z};
            const float d = Vec3Dot(p, normal);
            hi = d > hi ? d : hi;
            lo = d < lo ? d : lo;
        }
        const int expected = (hi >= plane.dist ? 1 : 0) | (lo < plane.dist ? 2 : 0);
        // Skip the cases that a rounding difference could decide.
        if (fabsf(hi - plane.dist) < 1e-4f || fabsf(lo - plane.dist) < 1e-4f)
            continue;
        ASSERT_EQ(BoxOnPlaneSide(mins, maxs, plane), expected) << n;
    }

    // Invalid sign bits fall back to those of the normal instead of reading
    // past the corner table.
    Plane bad = MakePlane(Vec3{0, 0, -1}, 0);
    bad.signbits = 200;
    EXPECT_EQ(BoxOnPlaneSide(Vec3{-1, -1, -3}, Vec3{1, 1, -1}, bad), 1);
}

TEST(ComGeometryPlanes, PlaneFromPoints)
{
    Plane p;
    ASSERT_EQ(PlaneFromPoints(Vec3{1, 0, 5}, Vec3{0, 1, 5}, p, Vec3{0, 0, 5}), 1);
    EXPECT_TRUE(Vec3Near(p.normal, Vec3{0, 0, 1}));
    EXPECT_FLOAT_EQ(p.dist, 5.0f);
    EXPECT_EQ(p.type, PLANE_Z);
    EXPECT_EQ(p.signbits, 0);

    // Reversed winding flips the normal.
    ASSERT_EQ(PlaneFromPoints(Vec3{0, 1, 5}, Vec3{1, 0, 5}, p, Vec3{0, 0, 5}), 1);
    EXPECT_TRUE(Vec3Near(p.normal, Vec3{0, 0, -1}));
    EXPECT_FLOAT_EQ(p.dist, -5.0f);
    EXPECT_EQ(p.signbits, 4);

    // A small but well-formed triangle is fine.
    ASSERT_EQ(PlaneFromPoints(Vec3{0.1f, 0, 0}, Vec3{0, 0.1f, 0}, p, Vec3{0, 0, 0}), 1);
    EXPECT_TRUE(Vec3Near(p.normal, Vec3{0, 0, 1}));

    EXPECT_EQ(PlaneFromPoints(Vec3{1, 1, 1}, Vec3{2, 2, 2}, p, Vec3{0, 0, 0}), 0);  // collinear
    EXPECT_EQ(PlaneFromPoints(Vec3{3, 3, 3}, Vec3{3, 3, 3}, p, Vec3{3, 3, 3}), 0);  // coincident
    EXPECT_EQ(PlaneFromPoints(Vec3{1000, 0, 0}, Vec3{2000, 1e-4f, 0}, p, Vec3{0, 0, 0}), 0); // sliver
    EXPECT_TRUE(PlaneFromThreePoints(Vec3{1, 0, 5}, Vec3{0, 1, 5}, p, Vec3{0, 0, 5}));
}

TEST(ComGeometryPlanes, IntersectionAndSnapping)
{
    const float r = sqrtf(0.5f);
    {
        const Plane a = MakePlane(Vec3{1, 0, 0}, 1), b = MakePlane(Vec3{0, 1, 0}, 2), c = MakePlane(Vec3{0, 0, 1}, 3);
        const Plane *planes[3] = {&a, &b, &c};
        Vec3 p;
        ASSERT_EQ(PlanesIntersection(planes, p), 1);
        EXPECT_TRUE(Vec3Near(p, Vec3{1, 2, 3}));
    }
    {
        // Slanted planes meeting at (2, 1, -1).
        const Plane a = MakePlane(Vec3{1, 0, 0}, 2), b = MakePlane(Vec3{0, r, r}, 0),
                    c = MakePlane(Vec3{r, 0, -r}, 3 * r);
        const Plane *planes[3] = {&a, &b, &c};
        Vec3 p;
        ASSERT_EQ(PlanesIntersection(planes, p), 1);
        EXPECT_TRUE(Vec3Near(p, Vec3{2, 1, -1}, 1e-4f));
        EXPECT_TRUE(IntersectPlanes(planes, p));
    }
    {
        const Plane a = MakePlane(Vec3{1, 0, 0}, 1), b = MakePlane(Vec3{1, 0, 0}, 2), c = MakePlane(Vec3{0, 0, 1}, 3);
        const Plane *planes[3] = {&a, &b, &c};
        Vec3 p;
        EXPECT_EQ(PlanesIntersection(planes, p), 0);
    }

    struct Case
    {
        Plane a, b, c;
        Vec3 point, expected;
    };
    const Case cases[] = {
        // A point that lies on its planes stays where they meet, though a
        // quarter unit is within reach and would stray only 0.003.
        {MakePlane(Vec3{1, 0, 0}, 1.003f),
         MakePlane(Vec3{0, 1, 0}, 2.2499f),
         MakePlane(Vec3{0, 0, 1}, 3),
         {1.003f, 2.2499f, 3},
         {1.003f, 2.2499f, 3}},
        // Too far from a quarter unit: unchanged.
        {MakePlane(Vec3{1, 0, 0}, 1.1f),
         MakePlane(Vec3{0, 1, 0}, 2),
         MakePlane(Vec3{0, 0, 1}, 3),
         {1.1f, 2, 3},
         {1.1f, 2, 3}},
        // 0.0127 off a slanted plane that runs through the quarter unit: snapped.
        {MakePlane(Vec3{r, r, 0}, 2 * r),
         MakePlane(Vec3{r, -r, 0}, 0),
         MakePlane(Vec3{0, 0, 1}, 0),
         {1.009f, 1.009f, 0},
         {1, 1, 0}},
        // 0.0127 off, but the snapped point would be 0.0255 off: refused.
        {MakePlane(Vec3{r, r, 0}, 2.036f * r),
         MakePlane(Vec3{r, -r, 0}, 0),
         MakePlane(Vec3{0, 0, 1}, 0),
         {1.009f, 1.009f, 0},
         {1.009f, 1.009f, 0}},
    };
    for (const Case &c : cases)
    {
        const Plane *planes[3] = {&c.a, &c.b, &c.c};
        Vec3 p = c.point;
        SnapPointToPlanes(planes, p);
        EXPECT_TRUE(Vec3Near(p, c.expected, 0)) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST(ComGeometryTests, PolygonAxesAndBoxDistance)
{
    // Counter-clockwise in (x, y), and the same square in (y, z).
    const Vec3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vec3 wall[4] = {{5, 0, 0}, {5, 1, 0}, {5, 1, 1}, {5, 0, 1}};
    struct Case
    {
        float u, v;
        bool inside;
    };
    const Case cases[] = {
        {0.5f, 0.5f, true}, {0, 0.5f, true}, {1, 1, true}, {2, 0.5f, false}, {0.5f, -0.1f, false}, {-0.01f, 0.5f, false},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(PointInPolygon2D(square, 0, 1, 4, Vec3{c.u, c.v, 99}), c.inside) << c.u << " " << c.v;
        EXPECT_EQ(PointInPolygon2D(wall, 1, 2, 4, Vec3{-7, c.u, c.v}), c.inside) << c.u << " " << c.v;
    }

    struct AxesCase
    {
        Vec3 normal;
        int first, second;
    };
    const AxesCase axes[] = {
        {{0, 0, 1}, 1, 0},  {{0, 0, -1}, 0, 1}, {{0, 1, 0}, 0, 2},  {{0, -1, 0}, 2, 0},
        {{1, 0, 0}, 2, 1},  {{-1, 0, 0}, 1, 2}, {{1, 1, 1}, 1, 0},  {{1, -1, 0}, 2, 0}, // z wins ties, then y
        {{0, 0, 0}, 0, 1},  {{0.5f, 0.2f, -0.3f}, 2, 1},
    };
    for (const AxesCase &c : axes)
    {
        int first = -1, second = -1;
        ProjectionAxesForNormal(first, second, c.normal);
        EXPECT_EQ(first, c.first) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        EXPECT_EQ(second, c.second) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    }

    const Vec3 mins{-1, -1, -1}, maxs{1, 1, 1};
    EXPECT_FALSE(BoxDistSqExceeds(Vec3{0, 0, 0}, mins, maxs, 0));
    EXPECT_FALSE(BoxDistSqExceeds(Vec3{1, 0, 0}, mins, maxs, 0)); // on a face
    EXPECT_TRUE(BoxDistSqExceeds(Vec3{5, 0, 0}, mins, maxs, 15.9f));
    EXPECT_FALSE(BoxDistSqExceeds(Vec3{5, 0, 0}, mins, maxs, 16));
    EXPECT_TRUE(BoxDistSqExceeds(Vec3{-2, 2, -2}, mins, maxs, 2.9f));
    EXPECT_FALSE(BoxDistSqExceeds(Vec3{-2, 2, -2}, mins, maxs, 3));
}

TEST(ComGeometryTests, PointInYawSector)
{
    const Vec3 o{100, 200, 50};
    struct Case
    {
        Vec3 offset;
        float start, end;
        bool inside;
    };
    const Case cases[] = {
        {{50, 50, 0}, 0, 90, true},
        {{50, -50, 0}, 0, 90, false},
        {{100, 0, 0}, 0, 90, false},    // on the start edge: outside
        {{50, -50, 0}, 270, 90, true},  // the sector wraps through 0
        {{-50, 50, 0}, 270, 90, false},
        {{0, 114, 0}, 0, 180, true},    // range 100 plus 15 units of slack
        {{0, 116, 0}, 0, 180, false},
        {{50, 50, 10}, 0, 90, true},
        {{50, 50, -10.5f}, 0, 90, false}, // beyond the half height
    };
    for (const Case &c : cases)
        EXPECT_EQ(PointInYawSector(o, Vec3Add(o, c.offset), 100, c.start, c.end, 10), c.inside)
            << c.offset.x << " " << c.offset.y << " " << c.offset.z;
}

TEST(ComGeometryCull, SphereAndCones)
{
    const Vec3 half{1, 1, 1}, centre{0, 0, 0};
    EXPECT_TRUE(SphereOutsideBox(half, centre, Vec3{3, 0, 0}, 1.9f));
    EXPECT_FALSE(SphereOutsideBox(half, centre, Vec3{3, 0, 0}, 2.1f));
    EXPECT_TRUE(SphereOutsideBox(half, centre, Vec3{2, 2, 0}, 1.4f));
    EXPECT_FALSE(SphereOutsideBox(half, centre, Vec3{2, 2, 0}, 1.42f));
    EXPECT_FALSE(SphereOutsideBox(half, centre, Vec3{0.5f, 0, 0}, 0.1f));

    // The cone opens from the apex against the axis, 45 degrees wide.
    const Vec3 apex{0, 0, 0}, axis{1, 0, 0};
    const float k = cosf(45 * COM_DEG2RAD);
    struct Case
    {
        Vec3 centre, half;
        int outside;
    };
    const Case boxes[] = {
        {{5, 0, 0}, {1, 1, 1}, 1},    // wholly ahead of the apex
        {{-5, 0, 0}, {1, 1, 1}, 0},   // on the cone's axis
        {{-2, 6, 0}, {1, 1, 1}, 1},   // behind the apex but beside the cone
        {{-5, 4, 0}, {1, 1, 1}, 0},   // reaches across the cone's side
        {{0, 0, 0}, {1, 1, 1}, 0},    // holds the apex
    };
    for (const Case &c : boxes)
        EXPECT_EQ(ConeBoxTest(c.centre, axis, c.half, apex, k), c.outside) << c.centre.x << " " << c.centre.y;

    // Whenever a box is reported outside, no point of it lies inside the cone.
    TestRng rng{777};
    int outsideCount = 0;
    for (int n = 0; n < 300; ++n)
    {
        const Vec3 c{rng.Next() * 10, rng.Next() * 10, rng.Next() * 10};
        const Vec3 h{fabsf(rng.Next()) * 2 + 0.1f, fabsf(rng.Next()) * 2 + 0.1f, fabsf(rng.Next()) * 2 + 0.1f};
        if (!ConeBoxTest(c, axis, h, apex, k))
            continue;
        ++outsideCount;
        for (int s = 0; s < 200; ++s)
        {
            const Vec3 p{c.x + rng.Next() * h.x, c.y + rng.Next() * h.y, c.z + rng.Next() * h.z};
            const float len = Vec3Length(p);
            ASSERT_FALSE(len > 0 && -Vec3Dot(p, axis) / len > k + 1e-4f) << n;
        }
    }
    EXPECT_GT(outsideCount, 50);

    // A needle-thin cone does not divide by zero.
    EXPECT_EQ(ConeBoxTest(Vec3{-5, 3, 0}, axis, Vec3{1, 1, 1}, apex, 1.0f), 1);
    EXPECT_EQ(ConeBoxTest(Vec3{-5, 0.5f, 0}, axis, Vec3{1, 1, 1}, apex, 1.0f), 0);

    // The sphere about the apex decides first.
    EXPECT_EQ(ConeSphereBoxTest(Vec3{-5, 0, 0}, apex, Vec3{1, 1, 1}, axis, k, 2.0f), 1);
    EXPECT_EQ(ConeSphereBoxTest(Vec3{-5, 0, 0}, apex, Vec3{1, 1, 1}, axis, k, 10.0f), 0);
    EXPECT_EQ(ConeSphereBoxTest(Vec3{5, 0, 0}, apex, Vec3{1, 1, 1}, axis, k, 10.0f), 1);

    struct SphereCase
    {
        Vec3 centre;
        float radius;
        int outside;
    };
    const SphereCase spheres[] = {
        {{5, 0, 0}, 1, 1},     // ahead of the apex
        {{0.5f, 0, 0}, 0.5f, 1},
        {{-5, 0, 0}, 1, 0},    // on the axis
        {{-2, 6, 0}, 1, 1},    // beside the cone
        {{-2, 3, 0}, 1.5f, 0}, // overlaps the side
        {{0, 0, 0}, 1, 0},
    };
    for (const SphereCase &c : spheres)
        EXPECT_EQ(ConeSphereTest(c.centre, axis, apex, k, c.radius), c.outside) << c.centre.x << " " << c.centre.y;
}

TEST(ComGeometryTests, AnglesProjectedOntoPlane)
{
    Vec3 out;
    AnglesProjectedOntoPlane(Vec3{30, 45, 0}, Vec3{0, 0, 1}, out);
    EXPECT_TRUE(Vec3Near(out, Vec3{0, 45, 0}, 1e-3f));
    AnglesProjectedOntoPlane(Vec3{0, 45, 0}, Vec3{1, 0, 0}, out);
    EXPECT_TRUE(Vec3Near(out, Vec3{0, 90, 0}, 1e-3f));
    // Along a 45-degree slope rising toward +x.
    const float r = sqrtf(0.5f);
    AnglesProjectedOntoPlane(Vec3{0, 0, 0}, Vec3{-r, 0, r}, out);
    EXPECT_TRUE(Vec3Near(out, Vec3{315, 0, 0}, 1e-3f));
}

TEST(ComGeometryHull, SquareWithCentre)
{
    Vec2 points[5] = {{10, 20}, {11, 20}, {11, 21}, {10, 21}, {10.5f, 20.5f}};
    Vec2 hull[5];
    ASSERT_EQ(ConvexHull2D(points, 5, hull), 4);
    const Vec2 expected[4] = {{10, 20}, {10, 21}, {11, 21}, {11, 20}}; // clockwise from the lowest
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(hull[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(hull[i].y, expected[i].y) << i;
    }
    // The input stays translated by minus its first point.
    EXPECT_FLOAT_EQ(points[0].x, 0);
    EXPECT_FLOAT_EQ(points[2].x, 1);
    EXPECT_FLOAT_EQ(points[2].y, 1);
}

TEST(ComGeometryHull, DegenerateInputs)
{
    Vec2 hull[8];
    Vec2 one[1] = {{3, 4}};
    ASSERT_EQ(ConvexHull2D(one, 1, hull), 1);
    EXPECT_FLOAT_EQ(hull[0].x, 3);
    EXPECT_EQ(ConvexHull2D(one, 0, hull), 0);

    Vec2 line[4] = {{0, 0}, {1, 1}, {3, 3}, {2, 2}};
    ASSERT_EQ(ConvexHull2D(line, 4, hull), 2);
    EXPECT_FLOAT_EQ(hull[0].x, 0);
    EXPECT_FLOAT_EQ(hull[1].x, 3);

    Vec2 flat[3] = {{5, 1}, {0, 1}, {9, 1}}; // all at one height
    EXPECT_EQ(ConvexHull2D(flat, 3, hull), 2);

    // A point on an edge is not a hull point.
    Vec2 tri[4] = {{0, 0}, {4, 0}, {2, 0}, {2, 3}};
    ASSERT_EQ(ConvexHull2D(tri, 4, hull), 3);
}

TEST(ComGeometryHull, RandomCloudsAreConvexAndEnclosing)
{
    TestRng rng{4242};
    for (int cloud = 0; cloud < 20; ++cloud)
    {
        const int count = 5 + cloud * 10;
        std::vector<Vec2> input(count), work(count), hull(count);
        for (int i = 0; i < count; ++i)
            input[i] = Vec2{rng.Next() * 100 + 50, rng.Next() * 60 - 20};
        work = input;
        const int n = ConvexHull2D(work.data(), count, hull.data());
        ASSERT_GE(n, 3);

        // Starts at the lowest point and every hull point is an input point.
        float lowest = input[0].y;
        for (const Vec2 &p : input)
            lowest = p.y < lowest ? p.y : lowest;
        EXPECT_FLOAT_EQ(hull[0].y, lowest);
        for (int i = 0; i < n; ++i)
        {
            bool found = false;
            for (const Vec2 &p : input)
                found = found || (fabsf(p.x - hull[i].x) < 1e-3f && fabsf(p.y - hull[i].y) < 1e-3f);
            EXPECT_TRUE(found) << i;
        }
        // Clockwise and convex: every input point lies on or right of each edge.
        for (int i = 0; i < n; ++i)
        {
            const Vec2 &a = hull[i], &b = hull[(i + 1) % n];
            const float ex = b.x - a.x, ey = b.y - a.y;
            const float len = sqrtf(ex * ex + ey * ey);
            ASSERT_GT(len, 0.0f);
            for (const Vec2 &p : input)
            {
                const float leftDist = (ex * (p.y - a.y) - ey * (p.x - a.x)) / len;
                ASSERT_LE(leftDist, 2e-3f) << "cloud " << cloud << " edge " << i;
            }
        }
    }

    // Every point of a circle is on the hull.
    const int count = 64;
    Vec2 circle[count], hull[count];
    for (int i = 0; i < count; ++i)
        circle[i] = Vec2{cosf(i * 0.0981747704f) * 50, sinf(i * 0.0981747704f) * 50};
    EXPECT_EQ(ConvexHull2D(circle, count, hull), count);
}

TEST(ComGeometryTrack, DiffAndLinear)
{
    struct Case
    {
        float target, current, rate, time, expected;
    };
    const Case diff[] = {
        {10, 9.9995f, 1, 1, 10}, // within 0.001
        {10, 0, 0.5f, 1, 5},
        {10, 0, 2, 1, 10},       // would overshoot
        {-10, 0, 0.5f, 0.5f, -2.5f},
        {-10, 0, 2, 1, -10},     // would overshoot downwards
        {-10, -9.9995f, 1, 1, -10},
    };
    for (const Case &c : diff)
        EXPECT_FLOAT_EQ(DiffTrack(c.target, c.current, c.rate, c.time), c.expected);

    const Case linear[] = {
        {10, 0, 100, 1, 10}, // no overshoot
        {10, 0, 5, 1, 5},
        {-10, 0, 5, 1, -5},
        {10, 10, 5, 1, 10},
        {10, 9.9995f, 0, 1, 10},
        {-10, 0, 100, 1, -10}, // no overshoot downwards
    };
    for (const Case &c : linear)
        EXPECT_FLOAT_EQ(LinearTrack(c.target, c.current, c.rate, c.time), c.expected);

    // Angles go the short way round and wrap into [-180, 180).
    EXPECT_NEAR(DiffTrackAngle(170, -170, 0.5f, 1), -180.0f, 1e-3f);
    EXPECT_NEAR(DiffTrackAngle(3610, 0, 0.5f, 1), 5.0f, 1e-3f);
    EXPECT_NEAR(DiffTrackAngle(-350, 350, 1, 0.5f), 0.0f, 1e-3f);
    EXPECT_NEAR(LinearTrackAngle(350, 10, 100), 5.0f, 1e-3f); // 0.05 s steps
    EXPECT_NEAR(LinearTrackAngle(-170, 170, 1000), -170.0f, 1e-3f);
    EXPECT_NEAR(LinearTrackAngle(90, 0, 100), 5.0f, 1e-3f);
}

TEST(ComGeometryPacking, DirectionTable)
{
    Vec3 d;
    EXPECT_EQ(DirToByte(Vec3{0, 0, 1}), 5);
    EXPECT_EQ(DirToByte(Vec3{0, 0, 0}), 0);
    ByteToDir(200, d);
    EXPECT_TRUE(Vec3Near(d, Vec3{0, 0, 0}, 0));
    ByteToDir(-1, d);
    EXPECT_TRUE(Vec3Near(d, Vec3{0, 0, 0}, 0));

    const Vec3 first[6] = {{-0.525731f, 0, 0.850651f}, {-0.442863f, 0.238856f, 0.864188f},
                           {-0.295242f, 0, 0.955423f}, {-0.309017f, 0.5f, 0.809017f},
                           {-0.16246f, 0.262866f, 0.951056f}, {0, 0, 1}};
    for (int i = 0; i < 6; ++i)
    {
        ByteToDir(i, d);
        EXPECT_TRUE(Vec3Near(d, first[i], 0)) << i;
    }
    ByteToDir(160, d);
    EXPECT_TRUE(Vec3Near(d, Vec3{-0.587785f, -0.425325f, -0.688191f}, 0));
    ByteToDir(161, d);
    EXPECT_TRUE(Vec3Near(d, Vec3{-0.688191f, -0.587785f, -0.425325f}, 0));

    // Unit length, and every direction is its own nearest one.
    for (int i = 0; i < NUMVERTEXNORMALS; ++i)
    {
        ByteToDir(i, d);
        EXPECT_NEAR(Vec3Length(d), 1.0f, 2e-6f) << i;
        EXPECT_EQ(DirToByte(d), i);
        EXPECT_EQ(DirToByte(Vec3Scale(d, 40.0f)), i); // length does not matter
    }
}

TEST(ComGeometryPacking, UnitVectors)
{
    EXPECT_EQ(PackUnitVector(Vec3{0, 0, 0}), 0u);
    // Scale 63 is exactly 1/127 a step.
    EXPECT_EQ(PackUnitVector(Vec3{1, 0, 0}), 0x3F7F7FFEu);
    EXPECT_EQ(PackUnitVector(Vec3{0, 0, -5}), 0x3F007F7Fu);
    EXPECT_EQ(Vec3PackUnitVec(Vec3{1, 0, 0}), 0x3F7F7FFEu);

    // Directions with one large component: small scales cannot hold them in
    // a byte and must not be chosen.
    TestRng rng{99};
    for (int n = 0; n < 400; ++n)
    {
        Vec3 v{rng.Next(), rng.Next(), rng.Next()};
        if (n < 100)
            v[n % 3] = n & 4 ? 20.0f : -20.0f;
        if (Vec3Normalize(v) == 0.0f)
            continue;
        const uint32_t code = PackUnitVector(v);
        ASSERT_NE(code, 0u) << n;
        Vec3 back;
        UnpackUnitVector(code, back);
        EXPECT_NEAR(Vec3Length(back), 1.0f, 0.001f) << n;
        EXPECT_GT(Vec3Dot(back, v) / Vec3Length(back), 0.9999f) << n;
    }
}

TEST(ComGeometryPacking, HalfFloatPairs)
{
    EXPECT_EQ(PackHalfFloatPair(1.0f, -2.0f), 0x3c00c000u);

    float x, y;
    UnpackHalfFloatPair(0x80000000u | 0x0000u, x, y);
    EXPECT_EQ(x, -ldexpf(1.0f, -15)); // not -0
    EXPECT_EQ(y, 0.0f);

    const float exact[] = {1.0f, -2.0f, 0.5f, 3.25f, -100.0f, 1.0009765625f, 65504.0f};
    for (float f : exact)
    {
        UnpackHalfFloatPair(PackHalfFloatPair(f, -f), x, y);
        EXPECT_EQ(x, f);
        EXPECT_EQ(y, -f);
    }

    // Mantissas truncate, large values saturate, small ones flush.
    UnpackHalfFloatPair(PackHalfFloatPair(1.0f + ldexpf(1.0f, -11), 1e-6f), x, y);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(PackHalfFloatPair(1e10f, 0.0f) >> 16, 0x7fffu);
    EXPECT_EQ(PackHalfFloatPair(-1e10f, 0.0f) >> 16, 0xffffu);
    UnpackHalfFloatPair(PackHalfFloatPair(1e10f, -1e10f), x, y);
    EXPECT_EQ(x, 131008.0f);
    EXPECT_EQ(y, -131008.0f);
}
