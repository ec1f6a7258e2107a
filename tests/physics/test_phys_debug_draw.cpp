// Physics debug drawing: box corners and the edges in their order under a
// rotation, brush faces (coincident sides draw one face), terrain triangles,
// contact normals (reversed on the world body), map-constraint pivots, the
// pool's readiness and a full pool, and nothing drawn with the switches off.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "client/client.h"
#include "clientgame/clientgame.h"
#include "collision/cm_local.h"
#include "core/core.h"
#include "physics/phys/phys_obj_local.h"
#include "physics/phys/phys_world_local.h"
#include "tests/physics/phys_level_scene.h"

namespace
{
const Axis3 kIdentityAxis = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
// Corner numbers are bit masks: bit 0 picks maxs.x over mins.x, bit 1 does it for y and bit 2 for
// z, so corner 5 (binary 101) is maxs.x, mins.y, maxs.z. The two corners of a pair differ in a
// single bit, which makes them an edge, and the lower number comes first. The tests compare line
// by line, so the order of the rows matters as much as their content.
const int kEdges[12][2] = {{0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3},
                           {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};

// A quarter turn about z, then a move.
void QuarterTurn(VT_Transform t, float x, float y, float z)
{
    // The identity fills the z row and the last column, which the assignments below leave alone.
    PhysMat44_Identity(t);
    t[0][0] = 0.0f;
    // Rows hold the images of the axes: x turns onto +y and y onto -x, so (0, 2, 0) becomes (-2,
    // 0, 0) before the move in row 3 is added.
    t[0][1] = 1.0f;
    t[1][0] = -1.0f;
    t[1][1] = 0.0f;
    t[3][0] = x;
    t[3][1] = y;
    t[3][2] = z;
}

// Multiplies p as a row vector, with the translation in row 3. The expected positions are worked
// out here rather than by the engine's own maths, so an error there can't cancel itself out.
Vec3 Map(const VT_Transform t, const Vec3 &p)
{
    return Vec3{p.x * t[0][0] + p.y * t[1][0] + p.z * t[2][0] + t[3][0],
                p.x * t[0][1] + p.y * t[1][1] + p.z * t[2][1] + t[3][1],
                p.x * t[0][2] + p.y * t[1][2] + p.z * t[2][2] + t[3][2]};
}

void ExpectNear(const Vec3 &a, const Vec3 &b, float eps = 1.0e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Compares exactly, without a tolerance, and prints the index of the channel that differs.
void ExpectColour(const float *expected, const float *actual)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], actual[i]) << i;
}

class PhysDebugDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dvar system outlives a single test, so it is started only if an earlier test of the
        // process hasn't done so.
        if (!Dvar_IsInitialized())
            Dvar_Init();
        Phys_Init();
        // The first argument says whether the line pool can be made, the second whether the client
        // is drawing, the third how many lines fit.
        CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetDebugBoxRecord();
        CG_ResetImpactSeam();
        // Tests that build their own map pieces give the loaded level back.
        memcpy(&savedClipMap, &cm_clipMap, sizeof(cm_clipMap));
        // An empty map means a test sees only the terrain and constraints it puts in itself. The
        // saved copy is shallow: it keeps the level's pointers, not what they point at.
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }

    void TearDown() override
    {
        for (PhysObj *obj : made)
        {
            // An object may be held more than once, so destroying is repeated until its count
            // reaches zero.
            while (obj->refCount > 0)
                Phys_ObjDestroy(obj->kind, obj);
        }
        // The switches are global to the process; one left on would make later tests draw things
        // they don't expect.
        Dvar_SetBool(phys_drawCollisionObj, false);
        Dvar_SetBool(phys_drawcontacts, false);
        Dvar_SetInt(debug_trace, 0, DVAR_SOURCE_INTERNAL);
        // Tests point cm_clipMap at arrays on their own stack, which are gone by the time this
        // runs. Putting the saved map back removes those pointers before other code can follow
        // them.
        memcpy(&cm_clipMap, &savedClipMap, sizeof(cm_clipMap));
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetImpactSeam();
    }

    static const ClDebugLinePool &Lines() { return *CL_GetClientDebugLinePool(); }
    static int Crosses() { return CG_GetImpactRecord()->crossCount; }
    static int Boxes() { return CG_GetDebugBoxRecord()->count; }
    // Dropped lines count as drawn, so a check for zero can't pass merely because the pool was
    // full.
    static int Drawn() { return Lines().count + Lines().dropped + Crosses() + Boxes(); }

    // Makes a box object with the identity axis and registers it in made, so that TearDown
    // destroys it. The result is null when creation fails, and callers have to check it.
    PhysObj *MakeBoxObject(const Vec3 &origin)
    {
        const float h[3] = {1.0f, 2.0f, 3.0f};
        const float c[3] = {0.0f, 0.0f, 0.0f};
        PhysPreset preset = {};
        preset.mass = 2.0f;
        PhysObj *obj = Phys_ObjCreate(0, Vec3{}, &preset, origin, kIdentityAxis, Phys_CreateBoxGeom(h, c, 0, 0, 0), -1);
        if (obj)
            made.push_back(obj);
        return obj;
    }

    std::vector<PhysObj *> made;
    // One copy shared by the whole fixture, overwritten by each SetUp and read back by the
    // TearDown that follows.
    static ClipMap savedClipMap;
};
ClipMap PhysDebugDrawTest::savedClipMap;
}   // namespace

// ---------------------------------------------------------------------------

TEST_F(PhysDebugDrawTest, ABoxDrawsItsTwelveEdgesInOrderAtTheTransformedCorners)
{
    VT_Transform t;
    QuarterTurn(t, 100.0f, 200.0f, 300.0f);
    // The six extents all differ in size, so a swapped axis, a flipped sign or mins taken for maxs
    // moves a corner and fails the test.
    const float mins[3] = {-1.0f, -2.0f, -3.0f}, maxs[3] = {4.0f, 5.0f, 6.0f};
    // The upper corner is passed before the lower one; both are float pointers, so the compiler
    // wouldn't notice them swapped.
    Phys_DrawBox(t, maxs, phys_debugBlue, mins);
    ASSERT_EQ(12, Lines().count);
    for (int e = 0; e < 12; ++e)
    {
        SCOPED_TRACE(e);
        Vec3 corner[2];
        for (int k = 0; k < 2; ++k)
        {
            // Edge 4 is (1, 5): corner 1 is (4, -2, -3) and corner 5 is (4, -2, 6), which the
            // transform takes to (102, 204, 297) and (102, 204, 306).
            int i = kEdges[e][k];
            corner[k] =
                Map(t, Vec3{(i & 1) ? maxs[0] : mins[0], (i & 2) ? maxs[1] : mins[1], (i & 4) ? maxs[2] : mins[2]});
        }
        const ClDebugLine &line = Lines().lines[e];
        ExpectNear(corner[0], line.start);
        ExpectNear(corner[1], line.end);
        ExpectColour(phys_debugBlue, line.colour);
        EXPECT_EQ(1, line.depthTest);
        EXPECT_EQ(2, line.duration);
    }
    // Corner 1 is maxs.x, mins.y, mins.z: turned onto (2, 4, -3) and moved.
    ExpectNear(Vec3{102.0f, 204.0f, 297.0f}, Lines().lines[0].end);
}

TEST_F(PhysDebugDrawTest, ShapesDrawTheirBoundsOrBrushAndAPartitionDrawsNothing)
{
    VT_Transform t;
    QuarterTurn(t, 5.0f, 0.0f, 0.0f);
    const float h[3] = {1.0f, 1.0f, 1.0f}, c[3] = {2.0f, 0.0f, 0.0f};
    phys_gjk_geom *box = Phys_CreateBoxGeom(h, c, 0, 0, 0);
    ASSERT_NE(nullptr, box);
    Phys_DrawGeom(box, t);
    ASSERT_EQ(12, Lines().count);
    ExpectColour(phys_debugRed, Lines().lines[0].colour);
    // The first line starts at corner 0, the lowest one, and the last line ends at corner 7, the
    // highest. Together they pin down the whole box as the geometry's local bounds.
    ExpectNear(Map(t, Vec3{box->local_mins[0], box->local_mins[1], box->local_mins[2]}), Lines().lines[0].start);
    ExpectNear(Map(t, Vec3{box->local_maxs[0], box->local_maxs[1], box->local_maxs[2]}), Lines().lines[11].end);

    // A list draws its members: the box once more and a capsule.
    const float a[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 10.0f};
    phys_gjk_geom *list = Phys_CreateGeomList(0, 0, 0);
    phys_gjk_geom *capsule = Phys_CreateCapsuleGeom(a, b, 2.0f, 0);
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, capsule);
    Phys_AddToGeomList(list, box);
    Phys_AddToGeomList(list, capsule);
    // Clears the lines of the single box, so that the count below is the list's alone: 12 for the
    // box and 12 for the capsule, which is drawn as the box around its bounds.
    CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
    Phys_DrawGeom(list, t);
    EXPECT_EQ(24, Lines().count);

    const Vec3 verts[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    const uint16_t indices[3] = {0, 1, 2};
    CollisionPartition partition = {};
    phys_gjk_geom *terrain = Phys_CreatePartitionGeom(verts, indices, 3, &partition, 0, 0, 0);
    ASSERT_NE(nullptr, terrain);
    CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
    Phys_DrawGeom(terrain, t);
    // Uses Drawn rather than the line count, so a cross or a debug box for the partition would
    // fail here too.
    EXPECT_EQ(0, Drawn());
    Phys_FreeGeom(terrain);
    Phys_FreeGeom(list);
}

// ---------------------------------------------------------------------------
// Brushes

namespace
{
// A brush with its planes and sides in one object. It has room for four extra sides, and the
// constructor doesn't check the count. The sides point at this object's planes and the brush at
// its sides, so it must stay where it was built: a copy would still point into the original.
struct TestBrush
{
    Plane planes[4];
    CollisionBrushSide sides[4];
    CollisionBrush brush;

    // The cube from -8 to 8, with the given extra sides.
    explicit TestBrush(const std::vector<Plane> &extra)
    {
        // Must come before the other assignments, as it wipes the whole object, pointers included.
        memset(this, 0, sizeof(*this));
        for (size_t i = 0; i < extra.size(); ++i)
        {
            planes[i] = extra[i];
            sides[i].plane = &planes[i];
        }
        brush.mins = Vec3{-8.0f, -8.0f, -8.0f};
        brush.maxs = Vec3{8.0f, 8.0f, 8.0f};
        // Counts just the extra sides. The six axial faces have no entry of their own and come
        // from mins and maxs, so a plain cube has numsides 0 and still draws six faces.
        brush.numsides = (uint32_t)extra.size();
        brush.sides = sides;
    }
};

// The plane of points p with dot(n, p) = d. A brush side keeps what lies at or below d, so a
// normal points out of the brush.
Plane MakePlane(const Vec3 &n, float d)
{
    Plane p = {};
    p.normal = n;
    p.dist = d;
    return p;
}

// One over the square root of two, which gives (kRoot, 0, kRoot) unit length. The distance has to
// be scaled by it as well: x + z = 8 becomes a distance of 8 * kRoot, about 5.66.
const float kRoot = 0.70710678f;
}   // namespace

TEST_F(PhysDebugDrawTest, ABrushDrawsEachFaceOnceWhenSidesCoincide)
{
    struct Case
    {
        const char *name;
        std::vector<Plane> sides;
        int lines;
    };
    // The cut x + z <= 8 leaves four rectangles, two whole squares and two
    // pentagons: 30 edges, however often a plane is repeated.
    const Plane cut = MakePlane(Vec3{kRoot, 0.0f, kRoot}, 8.0f * kRoot);
    // Lines are counted per face, so an edge shared by two faces is drawn twice. The cube gives 6
    // * 4 = 24. The cut leaves five faces with four sides and two with five, 5 * 4 + 2 * 5 = 30. A
    // repeated plane that drew its face again would add four lines.
    const Case cases[] = {
        {"cube", {}, 24},
        {"a side on the +x face", {MakePlane(Vec3{1.0f, 0.0f, 0.0f}, 8.0f)}, 24},
        {"a side on the -z face", {MakePlane(Vec3{0.0f, 0.0f, -1.0f}, 8.0f)}, 24},
        {"cut", {cut}, 30},
        {"cut twice", {cut, cut}, 30},
        {"cut three times", {cut, cut, cut}, 30},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
        TestBrush brush(c.sides);
        // With a null transform the faces are drawn in the brush's own coordinates, which the
        // limits below rely on.
        Phys_DrawBrush(&brush.brush, nullptr);
        ASSERT_EQ(c.lines, Lines().count);
        for (int i = 0; i < Lines().count; ++i)
        {
            const ClDebugLine &line = Lines().lines[i];
            ExpectColour(phys_debugBrushGreen, line.colour);
            EXPECT_EQ(0, line.depthTest);
            EXPECT_EQ(1, line.duration);
            for (const Vec3 &p : {line.start, line.end})
            {
                // The tenth of slack allows for rounding in the clipping, yet catches a face that
                // was not cut back to the cube.
                EXPECT_LE(fabsf(p.x), 8.1f);
                EXPECT_LE(fabsf(p.y), 8.1f);
                EXPECT_LE(fabsf(p.z), 8.1f);
                // The cut cases are recognised by their 30 lines; a whole cube reaches x + z = 16
                // and would fail this limit.
                if (c.lines == 30)
                {
                    EXPECT_LE(p.x + p.z, 8.1f);
                }
            }
        }
    }
}

TEST_F(PhysDebugDrawTest, ABrushUnderATransformDrawsMovedFaces)
{
    TestBrush brush({});
    VT_Transform t;
    QuarterTurn(t, 0.0f, 0.0f, 100.0f);
    Phys_DrawBrush(&brush.brush, t);
    ASSERT_EQ(24, Lines().count);
    for (int i = 0; i < Lines().count; ++i)
    {
        // A quarter turn maps the cube's outline onto itself, so x stays at 8 or -8, while z moves
        // from -8 and 8 to 92 and 108.
        EXPECT_NEAR(8.0f, fabsf(Lines().lines[i].start.x), 0.01f);
        EXPECT_NEAR(100.0f, Lines().lines[i].start.z, 8.1f);
        EXPECT_GE(Lines().lines[i].start.z, 91.9f);
    }
}

TEST_F(PhysDebugDrawTest, ClippingKeepsTheFrontAndPutsCrossingsOnAxialPlanes)
{
    // Keep x >= 0.113 (and then y <= -0.3): the crossings lie on the plane
    // exactly, where interpolating would miss it by a rounding.
    Vec3 square[8] = {{-0.37f, -1.3f, 0}, {0.91f, -1.3f, 0}, {0.91f, 2.7f, 0}, {-0.37f, 2.7f, 0}};
    // Clips in place and returns the new vertex count. The array has eight slots for four vertices
    // because cutting off one corner adds a vertex. Here two corners go and two crossings on x =
    // 0.113 replace them, so the count stays at 4.
    int n = Phys_ClipPolygonToPlane(square, 4, Vec3{1, 0, 0}, 0.113f);
    ASSERT_EQ(4, n);
    // Keeps points with dot(n, p) >= d. With the normal (0, -1, 0) that is -y >= 0.3, or y <=
    // -0.3. The count from the first clip is passed on, as the array now holds that result.
    n = Phys_ClipPolygonToPlane(square, n, Vec3{0, -1, 0}, 0.3f);
    ASSERT_EQ(4, n);
    int onX = 0, onY = 0;
    for (int i = 0; i < n; ++i)
    {
        EXPECT_GE(square[i].x, 0.113f);
        EXPECT_LE(square[i].y, -0.3f);
        // Exact comparison on purpose: a crossing that is off by a single rounding step is not
        // counted.
        onX += square[i].x == 0.113f;
        onY += square[i].y == -0.3f;
    }
    // The corner (0.113, -0.3) lies on both planes and counts in both sums, so two and two are
    // reached with three different vertices.
    EXPECT_EQ(2, onX);
    EXPECT_EQ(2, onY);
    Vec3 tri[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(0, Phys_ClipPolygonToPlane(tri, 3, Vec3{0, 0, 1}, 0.0f));    // all on the plane: nothing in front
    EXPECT_EQ(3, Phys_ClipPolygonToPlane(tri, 3, Vec3{0, 0, 1}, -1.0f));   // all in front: kept whole
}

// ---------------------------------------------------------------------------
// Terrain and the world list

TEST_F(PhysDebugDrawTest, TerrainTrianglesDrawThreeEdgesAndABoxAtTheCentroid)
{
    // Two triangles share the edge between vertices 1 and 2. Only the last vertex is raised, which
    // gives the second triangle a centroid that differs from the first in all three coordinates.
    Vec3 verts[4] = {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {30, 30, 9}};
    uint16_t tris[6] = {0, 1, 2, 1, 3, 2};
    CollisionPartition partitions[1] = {};
    partitions[0].triCount = 2;
    partitions[0].firstTri = 0;
    CollisionAabbTree tree = {};
    tree.u = 0;
    cm_clipMap.verts = verts;
    cm_clipMap.vertCount = 4;
    cm_clipMap.triIndices = tris;
    cm_clipMap.triCount = 2;
    cm_clipMap.partitions = partitions;
    cm_clipMap.partitionCount = 1;
    TestBrush brush({});
    // isBrush tells which pointer of an entry is in use; the other one stays null.
    TraceGeometryEntry entries[2] = {};
    entries[0].isBrush = 0;
    entries[0].tree = &tree;
    entries[1].isBrush = 1;
    entries[1].brush = &brush.brush;
    Phys_DrawCollisionWorldList(2, entries);

    // The lines follow the order of the entries: two triangles of three lines, then the cube's 24.
    // The loop below depends on the terrain coming first.
    ASSERT_EQ(6 + 24, Lines().count);
    // The edges run from the lower to the higher corner instead of going round the triangle, so
    // the second line is (0, 2) and not (1, 2).
    const int order[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int t = 0; t < 2; ++t)
    {
        for (int e = 0; e < 3; ++e)
        {
            const ClDebugLine &line = Lines().lines[3 * t + e];
            ExpectNear(verts[tris[3 * t + order[e][0]]], line.start);
            ExpectNear(verts[tris[3 * t + order[e][1]]], line.end);
            ExpectColour(phys_debugWhite, line.colour);
            EXPECT_EQ(1, line.depthTest);
            EXPECT_EQ(2, line.duration);
        }
    }
    ASSERT_EQ(2, Boxes());
    const CgDebugBoxCall &box = CG_GetDebugBoxRecord()->boxes[1];
    // The second triangle uses vertices 1, 3 and 2: x is (30 + 30 + 0) / 3 = 20, y is (0 + 30 +
    // 30) / 3 = 20 and z is (0 + 9 + 0) / 3 = 3.
    ExpectNear(Vec3{20.0f, 20.0f, 3.0f}, box.origin);
    ExpectNear(Vec3{-3.0f, -3.0f, -3.0f}, box.mins);
    ExpectNear(Vec3{3.0f, 3.0f, 3.0f}, box.maxs);
    ExpectColour(phys_debugRed, box.colour);
    EXPECT_EQ(1, box.depthTest);
    EXPECT_EQ(3, box.frames);
    EXPECT_FALSE(box.rotated);

    // A partition whose triangles reach past the map's draws what it can and stops.
    partitions[0].triCount = 5;
    CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
    // Five triangles would need 15 indices, but the array holds 6. The map's triCount of 2 is the
    // limit, so two triangles are drawn, making 6 lines.
    Phys_DrawTerrainPartition(&partitions[0]);
    EXPECT_EQ(6, Lines().count);
}

// ---------------------------------------------------------------------------
// Contacts

namespace
{
// A pair's manifold with its points on A, points on B and warm-start slots.
struct TestManifold
{
    // Holds two contact points at most: four floats, or 16 bytes, for each point on each of two
    // bodies, 2 * 2 * 16 = 64. A larger count would write past the end. The alignment suits the
    // vectors that are read from this memory.
    alignas(16) unsigned char bytes[sizeof(VT_Manifold) + 8 + 2 * 2 * 16 + 2 * 24];
    VT_Manifold *m;

    TestManifold(VT_ContactPair *pair, const Vec3 &normal, const Vec3 *pointsA, int count)
    {
        memset(bytes, 0, sizeof(bytes));
        m = (VT_Manifold *)bytes;
        m->normal[0] = normal.x;
        m->normal[1] = normal.y;
        m->normal[2] = normal.z;
        m->pointCount = count;
        m->pair = pair;
        float(*a)[4] = (float(*)[4])VT_ManifoldPointsA(m);
        for (int i = 0; i < count; ++i)
        {
            a[i][0] = pointsA[i].x;
            a[i][1] = pointsA[i].y;
            a[i][2] = pointsA[i].z;
        }
        // The pair now points into this object, so the manifold has to outlive the use of the pair
        // and must not be copied.
        pair->currentManifolds = m;
    }
};
}   // namespace

TEST_F(PhysDebugDrawTest, AContactDrawsItsNormalReversedOnlyWhenTheWorldBodyIsFirst)
{
    VT_Body *world = VT_GetWorldBody();
    ASSERT_NE(nullptr, world);
    static VT_Body body;
    memset(&body, 0, sizeof(body));
    PhysMat44_Identity(body.transform);
    // Moves the body away from the origin, so points placed with the wrong body's transform end up
    // in the wrong spot.
    body.transform[3][0] = 10.0f;

    struct Case
    {
        VT_Body *first;
        float sign;
    } cases[] = {{world, -1.0f}, {&body, 1.0f}};
    // Runs the same contact with the bodies in either order. The points belong to the first body,
    // so its transform is the one that places them.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.sign);
        CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
        VT_ContactPair pair = {};
        pair.bodyA = c.first;
        pair.bodyB = c.first == world ? &body : world;
        const Vec3 points[2] = {{1.0f, 2.0f, 3.0f}, {-1.0f, 0.0f, 0.0f}};
        TestManifold manifold(&pair, Vec3{0.0f, 0.0f, 1.0f}, points, 2);
        Phys_DrawContacts(&pair);
        ASSERT_EQ(2 * 13, Lines().count);
        for (int i = 0; i < 2; ++i)
        {
            const ClDebugLine &line = Lines().lines[13 * i];
            Vec3 start = Map(c.first->transform, points[i]);
            // The normal is drawn 20 units long. With the moved body first, the point (1, 2, 3)
            // starts at (11, 2, 3) and ends at (11, 2, 23); with the world body first the line
            // runs towards -z instead.
            Vec3 end = {start.x, start.y, start.z + 20.0f * c.sign};
            ExpectNear(start, line.start);
            ExpectNear(end, line.end);
            ExpectColour(phys_debugWhite, line.colour);
            EXPECT_EQ(2, line.duration);
            // The box around the end: from end - 1 to end + 1.
            ExpectNear(Vec3{end.x - 1.0f, end.y - 1.0f, end.z - 1.0f}, Lines().lines[13 * i + 1].start);
            // Offset 12 is the box's last edge, which ends at its highest corner; offset 1 is the
            // first edge, which starts at the lowest.
            ExpectNear(Vec3{end.x + 1.0f, end.y + 1.0f, end.z + 1.0f}, Lines().lines[13 * i + 12].end);
        }
    }
}

// ---------------------------------------------------------------------------
// Map constraints, frames and the switches

namespace
{
struct TestJoint
{
    VT_Body a, b;
    VT_DistanceConstraint joint;
    MapConstraint constraints[3];

    TestJoint()
    {
        memset(this, 0, sizeof(*this));
        PhysMat44_Identity(a.transform);
        PhysMat44_Identity(b.transform);
        a.transform[3][2] = 50.0f;
        QuarterTurn(b.transform, 0.0f, 0.0f, 0.0f);
        joint.header.bodyA = &a;
        joint.header.bodyB = &b;
        joint.anchorA[0] = 1.0f;
        joint.anchorB[0] = 2.0f;
        // The hinge gets the same valid joint as the distance constraint, so it would show up as a
        // second line if drawing went by the joint and ignored the kind.
        const int kinds[3] = {MAP_CONSTRAINT_DISTANCE, MAP_CONSTRAINT_HINGE, MAP_CONSTRAINT_ROPE};
        for (int i = 0; i < 3; ++i)
        {
            constraints[i].kind = kinds[i];
            constraints[i].joint = &joint;
        }
        constraints[2].joint = nullptr;   // a rope without its joint
        cm_clipMap.mapConstraints = constraints;
        cm_clipMap.mapConstraintCount = 3;
    }
};
}   // namespace

TEST_F(PhysDebugDrawTest, DistanceConstraintsDrawTheirPivotsAndNothingElseDoes)
{
    static TestJoint joints;
    joints = TestJoint();
    Phys_DrawMapConstraints();
    EXPECT_EQ(0, Drawn());   // switch off

    Dvar_SetBool(phys_drawCollisionObj, true);
    Phys_DrawMapConstraints();
    ASSERT_EQ(1, Lines().count);
    // The pivot on A is (1, 0, 0) lifted by 50. The pivot on B is (2, 0, 0), which the quarter
    // turn takes to (0, 2, 0).
    ExpectNear(Vec3{1.0f, 0.0f, 50.0f}, Lines().lines[0].start);
    ExpectNear(Vec3{0.0f, 2.0f, 0.0f}, Lines().lines[0].end);
    ExpectColour(phys_debugWhite, Lines().lines[0].colour);
    // One cross for each pivot, A first, so index 1 below is the pivot on B.
    ASSERT_EQ(2, Crosses());
    const CgCrossCall &cross = CG_GetImpactRecord()->crosses[1];
    ExpectNear(Vec3{0.0f, 2.0f, 0.0f}, cross.point);
    EXPECT_EQ(2, cross.frames);
    ExpectColour(phys_debugGreen, cross.colour);
}

TEST_F(PhysDebugDrawTest, VehicleFramesDrawRotatedBoxes)
{
    VT_Transform t;
    QuarterTurn(t, 1.0f, 2.0f, 3.0f);
    Phys_DrawBodyFrameBox(t);
    const float half[3] = {4.0f, 5.0f, 6.0f};
    Phys_DrawRotatedBox(t, half, phys_debugBlue);
    ASSERT_EQ(2, Boxes());
    const CgDebugBoxCall &frame = CG_GetDebugBoxRecord()->boxes[0];
    EXPECT_TRUE(frame.rotated);
    // The extents stay in the frame's own space; the turn and the move are passed separately as
    // axis and origin. A box with its extents already turned would have 3 and 7 swapped here.
    ExpectNear(Vec3{-7.0f, -3.0f, -3.0f}, frame.mins);
    ExpectNear(Vec3{7.0f, 3.0f, 3.0f}, frame.maxs);
    ExpectNear(Vec3{1.0f, 2.0f, 3.0f}, frame.origin);
    // The box's axes are the rows of the transform, and row 1 is where y went: (-1, 0, 0).
    ExpectNear(Vec3{-1.0f, 0.0f, 0.0f}, frame.axis[1]);
    ExpectColour(phys_debugYellow, frame.colour);
    ExpectNear(Vec3{-4.0f, -5.0f, -6.0f}, CG_GetDebugBoxRecord()->boxes[1].mins);
    ExpectColour(phys_debugBlue, CG_GetDebugBoxRecord()->boxes[1].colour);
}

TEST_F(PhysDebugDrawTest, AnObjectsStepDrawsItsGeometryOnlyWhileTheSwitchIsSet)
{
    PhysObj *obj = MakeBoxObject(Vec3{10.0f, 20.0f, 30.0f});
    ASSERT_NE(nullptr, obj);
    // Steps once with the switch off, so the lines found later must come from the switch and not
    // from the step itself.
    Phys_ObjPreStep(obj, 0.01f);
    EXPECT_EQ(0, Drawn());

    Dvar_SetBool(phys_drawCollisionObj, true);
    Phys_ObjPreStep(obj, 0.01f);
    ASSERT_EQ(1, Crosses());
    const CgCrossCall &cross = CG_GetImpactRecord()->crosses[0];
    ExpectNear(Vec3{obj->body->transform[3][0], obj->body->transform[3][1], obj->body->transform[3][2]}, cross.point);
    EXPECT_EQ(1, cross.frames);
    ExpectColour(phys_debugYellow, cross.colour);
    ASSERT_EQ(12, Lines().count);
    VT_Transform world;
    Phys_ObjCurrentTransform(obj, world);
    for (int r = 0; r < 4; ++r)
    {
        // Exact equality: the step has to store the very transform that Phys_ObjCurrentTransform
        // returns, not one recomputed another way. The fourth column is not compared.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(world[r][c], obj->geomWorld[r][c]) << r << c;
    }
    const phys_gjk_geom *g = obj->geom;
    ExpectNear(Map(world, Vec3{g->local_mins[0], g->local_mins[1], g->local_mins[2]}), Lines().lines[0].start);
}

TEST_F(PhysDebugDrawTest, NothingIsDrawnWithTheSwitchesOffOrThePoolsMissing)
{
    static TestJoint joints;
    joints = TestJoint();
    TestBrush brush({});
    TraceGeometryEntry entry = {};
    entry.isBrush = 1;
    entry.brush = &brush.brush;
    // Switches off.
    Phys_DrawAllContacts();
    Phys_DrawMapConstraints();
    Phys_DebugTraceDraw();
    // Value 2 is set but still draws nothing; the world view needs 3, as the level test further
    // down shows.
    Dvar_SetInt(debug_trace, 2, DVAR_SOURCE_INTERNAL);
    Phys_DebugTraceDraw();
    EXPECT_EQ(0, Drawn());

    // Pools that cannot be made, then a client not drawing: the lines go nowhere.
    for (bool available : {false, true})
    {
        CL_ResetDebugLineStandIn(available, !available, CL_DEBUG_LINE_POOL_CAPACITY);
        Phys_DrawCollisionWorldList(1, &entry);
        // These lines are not counted as dropped either, unlike those that meet a full pool.
        EXPECT_EQ(0, Lines().count + Lines().dropped);
    }
}

TEST_F(PhysDebugDrawTest, AFullPoolDropsTheLinesThatDoNotFit)
{
    CL_ResetDebugLineStandIn(true, true, 5);
    VT_Transform t;
    PhysMat44_Identity(t);
    const float mins[3] = {0, 0, 0}, maxs[3] = {1, 1, 1};
    Phys_DrawBox(t, maxs, phys_debugRed, mins);
    // The box has 12 edges: the first five are kept and the other seven counted as dropped. Later
    // lines don't overwrite earlier ones.
    EXPECT_EQ(5, Lines().count);
    EXPECT_EQ(7, Lines().dropped);
    ExpectNear(Vec3{1.0f, 0.0f, 1.0f}, Lines().lines[4].end);   // edge (1, 5)
}

// ---------------------------------------------------------------------------
// The "debug_trace" world view on the test level

namespace
{
class PhysDebugWorldViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Asks for 64 MiB (64 << 20 bytes).
        physlevel::StartEngine(64 << 20);
        CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetDebugBoxRecord();
        CG_ResetImpactSeam();
        // The level stays loaded between tests. The resets stand above this return so that they
        // also run when loading is skipped.
        if (cm_clipMap.name && strstr(cm_clipMap.name, "proving_ground"))
            return;
        // The level is loaded again when an earlier test of the process
        // freed it, and with it the hunk it lay in: a hunk of its own.
        Com_InitHunkMemoryOfSize(64 << 20);
        static std::vector<uint8_t> level;
        // Binary mode keeps the bytes as they are; text mode would translate line endings on some
        // platforms and damage the level.
        std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
        ASSERT_TRUE(in) << "the build puts the test level in the game folder";
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::string data = bytes.str();
        level.assign(data.begin(), data.end());
        // The level's props name models this test does not serve.
        CM_SetDynEntLoader(nullptr);
        ComRestartPoint restartPoint;
        // A zero result runs the load. Any other result takes the else branch, which clears
        // com_errorEntered so that the error state doesn't carry over into later tests.
        if (Com_SetRestartPoint(restartPoint) == 0)
            physlevel::LoadLevel(level, "proving_ground");
        else
            com_errorEntered = 0;
        // Stands after both branches, so the loader is put back whether or not the load succeeded.
        CM_SetDynEntLoader(DynEnt_LoadEntities);
        // Stops the test if the level isn't in place, since the line counts expected below belong
        // to this level.
        ASSERT_EQ(51, cm_clipMap.numBrushes);   // 44 of the world (a hedge, a glass pane, a ledge and its slope), the
                                                // door, five triggers, the jeeps' collision map
    }

    void TearDown() override
    {
        Dvar_SetInt(debug_trace, 0, DVAR_SOURCE_INTERNAL);
        CG_GetImpactView()->localPlayerPosition = Vec3{};
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CG_ResetDebugBoxRecord();
    }

    static const ClDebugLinePool &Lines() { return *CL_GetClientDebugLinePool(); }
};
}   // namespace

TEST_F(PhysDebugWorldViewTest, ValueThreeDrawsTheBrushesAndTerrainNearThePlayer)
{
    // On the ramp: the floor and the ramp's brushes, no terrain.
    CG_GetImpactView()->localPlayerPosition = Vec3{128.0f, 0.0f, 40.0f};
    Dvar_SetInt(debug_trace, 2, DVAR_SOURCE_INTERNAL);
    Phys_DebugTraceDraw();
    EXPECT_EQ(0, Lines().count);
    Dvar_SetInt(debug_trace, 3, DVAR_SOURCE_INTERNAL);
    Phys_DebugTraceDraw();
    // The floor's six faces and the ramp's wedge (the slope, bottom and high
    // end, two triangles; its low end and top close to nothing).
    ASSERT_EQ(24 + 18, Lines().count);
    for (int i = 0; i < Lines().count; ++i)
    {
        ExpectColour(phys_debugBrushGreen, Lines().lines[i].colour);
        EXPECT_LE(Lines().lines[i].start.z, 272.1f);
    }
    // Terrain triangles bring a box each, so no boxes means that no terrain was drawn.
    EXPECT_EQ(0, CG_GetDebugBoxRecord()->count);

    // In the terrain corner: its triangles in white, each with its red box.
    CL_ResetDebugLineStandIn(true, true, CL_DEBUG_LINE_POOL_CAPACITY);
    CG_GetImpactView()->localPlayerPosition = Vec3{-448.0f, -448.0f, 60.0f};
    Phys_DebugTraceDraw();
    // Lines with red and green both at full are taken as terrain, which tells them from the brush
    // lines that may be drawn in the same view.
    int white = 0;
    for (int i = 0; i < Lines().count; ++i)
        white += Lines().lines[i].colour[1] == 1.0f && Lines().lines[i].colour[0] == 1.0f;
    EXPECT_GT(white, 0);
    EXPECT_EQ(0, white % 3);
    // Three white lines make one triangle and one box, so 6 lines would need 2 boxes. The box
    // record isn't cleared before this second draw; it was still empty at the check above, so
    // these boxes all come from here.
    EXPECT_EQ(white / 3, CG_GetDebugBoxRecord()->count);
}
