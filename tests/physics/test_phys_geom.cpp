// Collision shapes: support points and centres of every class, contact
// candidates and their test, bounds, rays, the builders over boxes, models'
// collision maps and inline models, the pools, and gathering that stays
// inside its scratch.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "physics/phys/phys_geom_local.h"
#include "animation/animation.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/physics/phys_test_shapes.h"
#include "tests/support/test_guard.h"

namespace
{
using phystest::kGeomPools;
using phystest::TestArena;

int LiveShapes()
{
    int live = 0;
    for (PhysPoolIndex pool : kGeomPools)
        live += phys_pools[pool].liveCount;
    return live;
}

Matrix44 Identity(float x = 0, float y = 0, float z = 0)
{
    Matrix44 m = {};
    m.row[0].x = m.row[1].y = m.row[2].z = 1.0f;
    m.row[3] = {x, y, z, 1.0f};
    return m;
}

void ExpectPoint(const float *p, float x, float y, float z, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(p[0], x, 1e-5f);
    EXPECT_NEAR(p[1], y, 1e-5f);
    EXPECT_NEAR(p[2], z, 1e-5f);
}

class ShapeTest : public ::testing::Test
{
protected:
    // Empty pools over a physics arena of the given size, and a step arena.
    void Bind(size_t bytes) { pools.Bind(bytes); }
    // A feature set over a scratch of the test's with the given tolerances.
    VT_FeatureSet Set(const float *reference, const float *direction, float distanceTolerance, float angleTolerance)
    {
        scratchArena = {scratch, scratch + sizeof(scratch), scratch};
        VT_FeatureSet set = {};
        memcpy(set.referencePoint, reference, 3 * sizeof(float));
        memcpy(set.gatherDirection, direction, 3 * sizeof(float));
        memcpy(set.planeNormal, direction, 3 * sizeof(float));
        set.distanceTolerance = distanceTolerance;
        set.angleTolerance = angleTolerance;
        set.scratch = &scratchArena;
        set.firstPoint = (VT_FeaturePoint *)scratch;
        return set;
    }
    const VT_FeaturePoint *Points() const { return (const VT_FeaturePoint *)scratch; }

    phystest::ShapePools pools;
    std::unique_ptr<TestArena> &physArena = pools.physArena;
    TestArena &stepArena = pools.stepArena;
    alignas(16) char scratch[VT_SCRATCH_BYTES];
    VT_ScratchArena scratchArena = {};
};

const Vec3 kTetra[] = {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {-1, -1, -1}};

TEST_F(ShapeTest, SupportTiesZeroDirectionsAndCentres)
{
    const float he[3] = {1, 1, 1}, c[3] = {1, 2, 3};
    phys_gjk_geom *box = Phys_CreateBoxGeom(he, c, 0, 0, 0);
    phys_gjk_geom *brush = Phys_CreateBrushGeom(kTetra, 4, 0, 0, 0);
    // Vertices 1 and 0 tie along +x: vertex 1, at the earlier index, wins.
    static const uint16_t indices[] = {2, 1, 0, 3};
    phys_gjk_geom *partition = Phys_CreatePartitionGeom(kTetra, indices, 4, nullptr, 0, 0, 0);
    const float c0[3] = {0, 0, 0}, c1[3] = {0, 0, 10};
    phys_gjk_geom *capsule = Phys_CreateCapsuleGeom(c0, c1, 2, 0);
    phys_gjk_geom *cylinder = Phys_CreateCylinderGeom(2, 1, Identity(0, 0, 5), 0, 0, 0);
    // The same cylinder stood up: its own x runs along the owner's z.
    Matrix44 upright = {};
    upright.row[0].z = upright.row[1].x = upright.row[2].y = 1.0f;
    upright.row[3] = {10, 0, 0, 1};
    phys_gjk_geom *standing = Phys_CreateCylinderGeom(2, 1, upright, 0, 0, 0);
    for (phys_gjk_geom *g : {box, brush, partition, capsule, cylinder, standing})
        ASSERT_NE(g, nullptr);

    struct Case
    {
        const char *name;
        phys_gjk_geom *geom;
        float d[3];
        float expect[3];
    };
    const Case cases[] = {
        {"box, zero direction: +half", box, {0, 0, 0}, {2, 3, 4}},
        {"box, -x", box, {-1, 0, 0}, {0, 3, 4}},
        {"box, -x -y -z", box, {-1, -2, -3}, {0, 1, 2}},
        {"brush, tie along +x: first in the array", brush, {1, 0, 0}, {1, 0, 0}},
        {"brush, zero direction: first vertex", brush, {0, 0, 0}, {1, 0, 0}},
        {"brush, -x", brush, {-1, 0, 0}, {-1, -1, -1}},
        {"partition, tie along +x: earliest index", partition, {1, 0, 0}, {1, 1, 0}},
        {"partition, zero direction: first index", partition, {0, 0, 0}, {0, 0, 1}},
        {"capsule, along the segment: second", capsule, {0, 0, 1}, {0, 0, 10}},
        {"capsule, against it: first", capsule, {0, 0, -1}, {0, 0, 0}},
        {"capsule, across it: first", capsule, {1, 0, 0}, {0, 0, 0}},
        {"capsule, zero direction: first", capsule, {0, 0, 0}, {0, 0, 0}},
        {"cylinder, along the axis: on the axis", cylinder, {1, 0, 0}, {2, 0, 5}},
        {"cylinder, across the axis: rim at -half", cylinder, {0, 3, 0}, {-2, 1, 5}},
        {"cylinder, zero direction", cylinder, {0, 0, 0}, {-2, 0, 5}},
        {"cylinder, slanted", cylinder, {1, 0, -1}, {2, 0, 4}},
        {"standing cylinder, up", standing, {0, 0, 1}, {10, 0, 2}},
        {"standing cylinder, +x", standing, {1, 0, 0.001f}, {11, 0, 2}},
    };
    for (const Case &k : cases)
    {
        float out[3];
        k.geom->support(k.d, out);
        ExpectPoint(out, k.expect[0], k.expect[1], k.expect[2], k.name);
    }

    float out[3];
    box->center(out);
    ExpectPoint(out, 1, 2, 3, "box centre");
    brush->center(out);
    ExpectPoint(out, 0, 0, 0, "brush centre");
    partition->center(out);
    ExpectPoint(out, 0, 0, 0, "partition centre");
    capsule->center(out);
    ExpectPoint(out, 0, 0, 5, "capsule centre");
    standing->center(out);
    ExpectPoint(out, 10, 0, 0, "cylinder centre");

    EXPECT_EQ(capsule->get_margin(), 2.0f);
    capsule->set_margin(1.8f);
    EXPECT_EQ(capsule->get_margin(), 1.8f);
    for (phys_gjk_geom *g : {box, brush, partition, cylinder})
    {
        g->set_margin(3.0f);
        EXPECT_EQ(g->get_margin(), 0.0f);
    }
    EXPECT_EQ(capsule->surface_type, 7);
}

// The engine names its boxes to the rigid-body library, so that two crates
// take its box-box path: a box with its centre and half extents, no other
// class (a brush may be box-shaped, but its corners are the map's).
TEST_F(ShapeTest, OnlyBoxesAreNamedToTheLibraryAsBoxes)
{
    const VT_BoxShapeFn boxOf = VT_GetBoxShapeCallback();
    ASSERT_NE(boxOf, nullptr);
    const float he[3] = {1, 2, 3}, c[3] = {4, 5, 6}, c1[3] = {0, 0, 10};
    phys_gjk_geom *box = Phys_CreateBoxGeom(he, c, 0, 0, 0);
    ASSERT_NE(box, nullptr);
    float centre[3] = {}, half[3] = {};
    EXPECT_TRUE(boxOf(box, centre, half));
    ExpectPoint(centre, 4, 5, 6, "centre");
    ExpectPoint(half, 1, 2, 3, "half extents");
    phys_gjk_geom *others[] = {Phys_CreateBrushGeom(kTetra, 4, 0, 0, 0), Phys_CreateCapsuleGeom(c, c1, 2, 0),
                               Phys_CreateCylinderGeom(2, 1, Identity(), 0, 0, 0)};
    for (phys_gjk_geom *g : others)
    {
        ASSERT_NE(g, nullptr);
        EXPECT_FALSE(boxOf(g, centre, half)) << "type " << g->get_type();
    }
}

TEST_F(ShapeTest, SphereCapsuleAndAxialCapsule)
{
    const float centre[3] = {1, 2, 3};
    phys_gjk_geom *capsule = Phys_CreateAxialCapsuleGeom(centre, 1, 0.5f, 4, 9);
    ASSERT_NE(capsule, nullptr);
    float up[3] = {0, 1, 0}, down[3] = {0, -1, 0}, out[3];
    capsule->support(up, out);
    ExpectPoint(out, 1, 6, 3, "second centre");
    capsule->support(down, out);
    ExpectPoint(out, 1, -2, 3, "first centre");
    ExpectPoint(capsule->local_mins, 0.5f, -2.5f, 2.5f, "local mins");
    ExpectPoint(capsule->local_maxs, 1.5f, 6.5f, 3.5f, "local maxs");
    static_cast<gjk_double_sphere_t *>(capsule)->sphere_count = 1;
    capsule->support(up, out);
    ExpectPoint(out, 1, -2, 3, "a sphere is its first centre");
    EXPECT_EQ(Phys_CreateAxialCapsuleGeom(centre, 3, 0.5f, 4, 9), nullptr);
}

TEST_F(ShapeTest, CylinderCandidatesByTheAngleOfTheGatherDirection)
{
    // Axis x, half height 2, radius 1, centred at (0, 0, 5).
    phys_gjk_geom *cylinder = Phys_CreateCylinderGeom(2, 1, Identity(0, 0, 5), 0, 0, 0);
    ASSERT_NE(cylinder, nullptr);
    const float deg = 3.14159265f / 180.0f;
    struct Case
    {
        const char *name;
        float angle;   // from the axis, in the x-y plane
        std::vector<std::vector<float>> points;
    };
    const Case cases[] = {
        {"40 degrees: the cap at -half", 40, {{-2, 1, 0}, {-2, 0, -1}, {-2, -1, 0}, {-2, 0, 1}}},
        {"50 degrees: the rim line on the -n side", 50, {{2, -1, 0}, {-2, -1, 0}}},
        {"along the axis: the cap's own axes", 0, {{-2, 1, 0}, {-2, 0, 1}, {-2, -1, 0}, {-2, 0, -1}}},
        {"5 degrees: still the cap's own axes", 5, {{-2, 1, 0}, {-2, 0, 1}, {-2, -1, 0}, {-2, 0, -1}}},
    };
    const float reference[3] = {0, 0, 5};
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.name);
        float n[3] = {cosf(k.angle * deg), sinf(k.angle * deg), 0};
        VT_FeatureSet set = Set(reference, n, 1e30f, 1e30f);
        cylinder->gather_contact_points(&set);
        ASSERT_EQ(set.pointCount, (int)k.points.size());
        for (int i = 0; i < set.pointCount; ++i)
            ExpectPoint(Points()[i].offset, k.points[i][0], k.points[i][1], k.points[i][2], "point");
    }
    // Against the axis: all four on the cap at +half.
    float n[3] = {-1, 0, 0};
    VT_FeatureSet set = Set(reference, n, 1e30f, 1e30f);
    cylinder->gather_contact_points(&set);
    ASSERT_EQ(set.pointCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Points()[i].offset[0], 2.0f, 1e-5f);
}

TEST_F(ShapeTest, CandidateTestDepthAngleAndTheReferencePoint)
{
    const float he[3] = {1, 1, 1}, c[3] = {0, 0, 0};
    phys_gjk_geom *box = Phys_CreateBoxGeom(he, c, 0, 0, 0);
    ASSERT_NE(box, nullptr);
    const float reference[3] = {1, 1, 1}, down[3] = {0, 0, -1};
    struct Case
    {
        const char *name;
        float distanceTolerance, angleTolerance;
        std::vector<float> measures;   // of the accepted corners, in corner order
        std::vector<float> distancesSq;
    };
    const Case cases[] = {
        // The top corners lie level with the reference point (depth 0); the
        // bottom ones are 2 deep.
        {"depth", 0.5f, 0.0f, {2, 1, 1, 1}, {0, 4, 4, 8}},
        // Depth never passes; a corner passes when depth^2 <= 0.4 |d|^2.
        {"angle", -1.0f, 0.4f, {2, 1, 1, 1, 1.0f - 4.0f / 12.0f}, {0, 4, 4, 8, 12}},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.name);
        VT_FeatureSet set = Set(reference, down, k.distanceTolerance, k.angleTolerance);
        box->gather_contact_points(&set);
        ASSERT_EQ(set.pointCount, (int)k.measures.size());
        EXPECT_EQ(set.pointsAtReference, 1);
        EXPECT_EQ(scratchArena.current, scratch + set.pointCount * sizeof(VT_FeaturePoint));
        for (int i = 0; i < set.pointCount; ++i)
        {
            EXPECT_NEAR(Points()[i].measure, k.measures[i], 1e-6f);
            EXPECT_NEAR(Points()[i].distanceSq, k.distancesSq[i], 1e-5f);
        }
    }
    // A point within 0.0034 of the reference point counts as at it.
    const float closeBy[3] = {1.003f, 1, 1};
    VT_FeatureSet set = Set(reference, down, 0.5f, 0.0f);
    EXPECT_TRUE(Phys_GatherTestPoint(&set, closeBy));
    EXPECT_EQ(Points()[0].measure, 2.0f);
    EXPECT_EQ(set.pointsAtReference, 1);

    // A capsule offers each centre pushed back along the gather direction.
    const float c0[3] = {0, 0, 0}, c1[3] = {0, 0, 10}, zero[3] = {0, 0, 0}, side[3] = {1, 0, 0};
    phys_gjk_geom *capsule = Phys_CreateCapsuleGeom(c0, c1, 2, 0);
    set = Set(zero, side, 1e30f, 0.0f);
    capsule->gather_contact_points(&set);
    ASSERT_EQ(set.pointCount, 2);
    ExpectPoint(Points()[0].offset, -2, 0, 0, "first sphere");
    ExpectPoint(Points()[1].offset, -2, 0, 10, "second sphere");
}

TEST_F(ShapeTest, BoundsOfEveryClass)
{
    Matrix44 turn = {};   // a quarter turn about z, then (10, 0, 0)
    turn.row[0].y = 1.0f;
    turn.row[1].x = -1.0f;
    turn.row[2].z = 1.0f;
    turn.row[3] = {10, 0, 0, 1};
    const float he[3] = {1, 2, 3}, c[3] = {1, 0, 0};
    phys_gjk_geom *box = Phys_CreateBoxGeom(he, c, 0, 0, 0);
    phys_gjk_geom *brush = Phys_CreateBrushGeom(kTetra, 4, 0, 0, 0);
    const float c0[3] = {0, 0, 0}, c1[3] = {0, 0, 10};
    phys_gjk_geom *capsule = Phys_CreateCapsuleGeom(c0, c1, 2, 0);
    phys_gjk_geom *cylinder = Phys_CreateCylinderGeom(2, 1, Identity(0, 0, 5), 0, 0, 0);
    struct Case
    {
        const char *name;
        phys_gjk_geom *geom;
        float localMins[3], localMaxs[3], worldMins[3], worldMaxs[3];
    };
    const Case cases[] = {
        {"box", box, {0, -2, -3}, {2, 2, 3}, {8, 0, -3}, {12, 2, 3}},
        {"brush", brush, {-1, -1, -1}, {1, 1, 1}, {9, -1, -1}, {11, 1, 1}},
        {"capsule", capsule, {-2, -2, -2}, {2, 2, 12}, {8, -2, -2}, {12, 2, 12}},
        {"cylinder", cylinder, {-3, -1, 4}, {3, 1, 6}, {9, -3, 4}, {11, 3, 6}},
    };
    for (const Case &k : cases)
    {
        ASSERT_NE(k.geom, nullptr) << k.name;
        ExpectPoint(k.geom->local_mins, k.localMins[0], k.localMins[1], k.localMins[2], k.name);
        ExpectPoint(k.geom->local_maxs, k.localMaxs[0], k.localMaxs[1], k.localMaxs[2], k.name);
        float mins[3], maxs[3];
        k.geom->get_world_bounds(reinterpret_cast<const float(*)[4]>(&turn), mins, maxs);
        ExpectPoint(mins, k.worldMins[0], k.worldMins[1], k.worldMins[2], k.name);
        ExpectPoint(maxs, k.worldMaxs[0], k.worldMaxs[1], k.worldMaxs[2], k.name);
        ExpectPoint(k.geom->world_maxs, k.worldMaxs[0], k.worldMaxs[1], k.worldMaxs[2], k.name);
    }

    phys_gjk_geom *list = Phys_CreateGeomList(0, 0, 0);
    Phys_AddToGeomList(list, box);
    Phys_AddToGeomList(list, capsule);
    list->update_local_bounds();
    ExpectPoint(list->local_mins, -2, -2, -3, "list local mins");
    ExpectPoint(list->local_maxs, 2, 2, 12, "list local maxs");
    list->update_world_bounds(Identity(0, 0, 100));
    ExpectPoint(list->world_mins, -2, -2, 97, "list world mins");
    ExpectPoint(list->world_maxs, 2, 2, 112, "list world maxs");
    ExpectPoint(box->world_mins, 0, -2, 97, "member world mins");
    // The list's own slot 5 leaves its outputs alone.
    float untouched[3] = {7, 7, 7};
    const Matrix44 identity = Identity();
    list->get_world_bounds(reinterpret_cast<const float(*)[4]>(&identity), untouched, untouched);
    ExpectPoint(untouched, 7, 7, 7, "list get_world_bounds");
}

TEST_F(ShapeTest, NoShapeReportsARayHit)
{
    const float he[3] = {1, 1, 1}, c[3] = {0, 0, 0};
    static const uint16_t indices[] = {0, 1, 2};
    phys_gjk_geom *list = Phys_CreateGeomList(0, 0, 0);
    Phys_AddToGeomList(list, Phys_CreateBoxGeom(he, c, 0, 0, 0));
    phys_gjk_geom *shapes[] = {
        Phys_CreateBoxGeom(he, c, 0, 0, 0),
        Phys_CreateBrushGeom(kTetra, 4, 0, 0, 0),
        Phys_CreatePartitionGeom(kTetra, indices, 3, nullptr, 0, 0, 0),
        Phys_CreateCapsuleGeom(c, he, 1, 0),
        Phys_CreateCylinderGeom(1, 1, Identity(), 0, 0, 0),
        list,
    };
    const PhysGeomType types[] = {PHYS_GEOM_AABB,          PHYS_GEOM_BRUSH,    PHYS_GEOM_PARTITION,
                                  PHYS_GEOM_DOUBLE_SPHERE, PHYS_GEOM_CYLINDER, PHYS_GEOM_LIST};
    const float start[3] = {-10, 0, 0}, dir[3] = {20, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(shapes[i], nullptr);
        EXPECT_EQ(shapes[i]->get_type(), types[i]);
        float fraction = 0.25f, normal[3] = {5, 5, 5};
        EXPECT_FALSE(shapes[i]->raycast(start, dir, 1.0f, &fraction, normal));
        EXPECT_EQ(fraction, 0.25f);
        EXPECT_EQ(normal[0], 5.0f);
    }
}

// ---------------------------------------------------------------------------
// Models

struct ModelFixture
{
    XModel model = {};
    XModelCollSurf surf = {};
    PhysCollmapBrush brush = {};
    std::vector<PhysCollmapGeom> records;
    PhysCollmap map = {};

    ModelFixture()
    {
        model.mins = {-4, -4, 0};
        model.maxs = {4, 4, 0};   // flat
        brush.brush.numVerts = 4;
        brush.brush.verts = const_cast<Vec3 *>(kTetra);
    }
    PhysCollmapGeom Box(float x)
    {
        PhysCollmapGeom g = {};
        g.type = PHYS_COLLMAP_BOX;
        g.origin = {x, 0, 0};
        g.halfLengths = {1, 2, 3};
        return g;
    }
    // Brush, box, cylinder.
    void ThreeRecords()
    {
        PhysCollmapGeom b = {};
        b.brush = &brush;
        PhysCollmapGeom cyl = {};
        cyl.type = PHYS_COLLMAP_CYLINDER;
        cyl.axis[0] = {0, 0, 1};
        cyl.axis[1] = {1, 0, 0};
        cyl.axis[2] = {0, 1, 0};
        cyl.origin = {0, 0, 50};
        cyl.halfLengths = {3, 2, 0};   // half height 3, radius 2
        records = {b, Box(20), cyl};
        Use();
    }
    void Use()
    {
        map.count = (uint32_t)records.size();
        map.geoms = records.data();
    }
    // The model's geometry from the three records as its physics collision map.
    phys_gjk_geom *ThreeRecordGeom(uint32_t userData)
    {
        ThreeRecords();
        model.physCollmap = &map;
        return Phys_CreateModelGeom(&model, userData, 0);
    }
};

TEST_F(ShapeTest, ModelFallsBackToItsBoundsOrA10UnitCube)
{
    ModelFixture f;
    phys_gjk_geom *geom = nullptr;
    // Flat on any one axis.
    for (int axis = 0; axis < 3; ++axis)
    {
        f.model.mins = {-4, -4, 0};
        f.model.maxs = {4, 4, 6};
        f.model.maxs[axis] = f.model.mins[axis];
        geom = Phys_CreateModelGeom(&f.model, 40, 0);
        ASSERT_NE(geom, nullptr);
        EXPECT_EQ(geom->get_type(), PHYS_GEOM_AABB);
        ExpectPoint(geom->local_mins, -5, -5, -5, "flat model: 10-unit cube");
        ExpectPoint(geom->local_maxs, 5, 5, 5, "flat model: 10-unit cube");
        EXPECT_EQ(geom->surface_type, 13);
        EXPECT_EQ(geom->user_data, 40u);
    }

    // A plain collision map of 10 records is passed over for the bounds.
    f.model.mins = {-4, -4, 0};
    f.model.maxs = {4, 4, 6};
    for (int i = 0; i < 10; ++i)
        f.records.push_back(f.Box((float)i));
    f.Use();
    f.model.collmap = &f.map;
    f.surf.surfFlags = 0x00500000;
    f.model.collSurfs = &f.surf;
    f.model.numCollSurfs = 1;
    geom = Phys_CreateModelGeom(&f.model, 40, 0);
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(geom->get_type(), PHYS_GEOM_AABB);
    ExpectPoint(geom->local_mins, -4, -4, 0, "bounds box");
    ExpectPoint(geom->local_maxs, 4, 4, 6, "bounds box");
    EXPECT_EQ(geom->surface_type, 5);

    // Nine records are used.
    f.records.pop_back();
    f.Use();
    geom = Phys_CreateModelGeom(&f.model, 40, 0);
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(geom->get_type(), PHYS_GEOM_LIST);

    // A physics collision map without records yields none.
    PhysCollmap empty = {};
    f.model.physCollmap = &empty;
    EXPECT_EQ(Phys_CreateModelGeom(&f.model, 40, 0), nullptr);
}

TEST_F(ShapeTest, CollisionMapOfThreeRecordsIsAListInReverse)
{
    ModelFixture f;
    f.ThreeRecords();
    f.model.physCollmap = &f.map;
    phys_gjk_geom *geom = Phys_CreateModelGeom(&f.model, 100, 0);
    ASSERT_NE(geom, nullptr);
    ASSERT_EQ(geom->get_type(), PHYS_GEOM_LIST);
    EXPECT_EQ(geom->user_data, 100u);
    const phys_gjk_geom *members[3];
    const phys_gjk_geom *m = static_cast<gjk_geom_list_t *>(geom)->first;
    for (int i = 0; i < 3; ++i, m = m->next)
    {
        ASSERT_NE(m, nullptr);
        members[i] = m;
        EXPECT_EQ(m->surface_type, 13);
    }
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(members[0]->get_type(), PHYS_GEOM_CYLINDER);
    EXPECT_EQ(members[0]->user_data, 103u);
    EXPECT_EQ(members[1]->get_type(), PHYS_GEOM_AABB);
    EXPECT_EQ(members[1]->user_data, 102u);
    EXPECT_EQ(members[2]->get_type(), PHYS_GEOM_BRUSH);
    EXPECT_EQ(members[2]->user_data, 101u);
    EXPECT_EQ(members[2]->source_brush, &f.brush.brush);
    ExpectPoint(members[1]->local_mins, 19, -2, -3, "box record: origin less half lengths");

    // Support and centre come from the last record, the cylinder: its own x
    // runs along the owner's z.
    float up[3] = {0, 0, 1}, out[3];
    geom->support(up, out);
    ExpectPoint(out, 0, 0, 53, "the cylinder's top");
    geom->center(out);
    ExpectPoint(out, 0, 0, 50, "the cylinder's centre");
    ExpectPoint(geom->local_mins, -2, -2, -3, "union of the members");
    ExpectPoint(geom->local_maxs, 21, 2, 55, "union of the members");
}

TEST_F(ShapeTest, FreeingAPooledListFreesEveryRecordForReuse)
{
    ModelFixture f;
    f.ThreeRecords();
    f.model.physCollmap = &f.map;
    phys_gjk_geom *geom = Phys_CreateModelGeom(&f.model, 1, 0);
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(LiveShapes(), 4);
    const phys_gjk_geom *cylinder = static_cast<gjk_geom_list_t *>(geom)->first;
    const phys_gjk_geom *box = cylinder->next;
    const phys_gjk_geom *brush = box->next;
    size_t carved = physArena->Used();

    Phys_FreeGeom(geom);
    EXPECT_EQ(LiveShapes(), 0);
    for (PhysPoolIndex pool : kGeomPools)
        EXPECT_EQ(phys_pools[pool].liveHead, nullptr);
    EXPECT_EQ(Phys_AllocGeomList(), geom);
    EXPECT_EQ(Phys_AllocCylinderGeom(), cylinder);
    EXPECT_EQ(Phys_AllocAabbGeom(), box);
    EXPECT_EQ(Phys_AllocBrushGeom(), brush);
    EXPECT_EQ(physArena->Used(), carved);
    EXPECT_EQ(LiveShapes(), 4);

    // The in-use list (newest first) stays linked both ways as records in
    // its middle go.
    gjk_aabb_t *a = Phys_AllocAabbGeom(), *b = Phys_AllocAabbGeom(), *c = Phys_AllocAabbGeom();
    Phys_ReleaseAabbGeom(b);
    Phys_ReleaseAabbGeom(a);
    Phys_ReleaseAabbGeom(nullptr);
    std::vector<const void *> live;
    for (PhysPoolLinks *l = phys_pools[PHYS_POOL_GEOM_BOX].liveHead; l; l = l->next)
        live.push_back(PhysPooledGeomOf<gjk_aabb_t>(l));
    EXPECT_EQ((int)live.size(), phys_pools[PHYS_POOL_GEOM_BOX].liveCount);
    EXPECT_EQ(live, (std::vector<const void *>{c, box}));
    EXPECT_EQ(Phys_AllocAabbGeom(), a);
    EXPECT_EQ(Phys_AllocAabbGeom(), b);
}

// The vehicle marks of a shape and, for a list, of its members in order.
std::vector<int> VehicleMarks(const phys_gjk_geom *geom)
{
    std::vector<int> marks = {geom->is_vehicle};
    if (geom->get_type() == PHYS_GEOM_LIST)
        for (const phys_gjk_geom *m = static_cast<const gjk_geom_list_t *>(geom)->first; m; m = m->next)
            marks.push_back(m->is_vehicle);
    return marks;
}

// A vehicle's mark reaches every member of a compound, and a record given
// back and built again (pooled or carved) comes without it.
TEST_F(ShapeTest, AVehicleMarkCoversEveryPartAndNoReusedRecordKeepsIt)
{
    ModelFixture f;
    phys_gjk_geom *geom = f.ThreeRecordGeom(1);
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(VehicleMarks(geom), (std::vector<int>{0, 0, 0, 0})) << "the list and its three members";
    Phys_MarkVehicleGeom(geom);
    EXPECT_EQ(VehicleMarks(geom), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(geom->is_temporary, 0) << "the mark stands beside the storage flag, not on it";
    EXPECT_EQ(geom->surface_type, 13);
    Phys_MarkVehicleGeom(nullptr);

    // The same records come back from their pools for the next owner.
    Phys_FreeGeom(geom);
    phys_gjk_geom *again = Phys_CreateModelGeom(&f.model, 2, 0);
    ASSERT_EQ(again, geom);
    EXPECT_EQ(VehicleMarks(again), (std::vector<int>{0, 0, 0, 0}));

    // A single box, temporary: marked alone.
    const float half[3] = {1, 1, 1}, centre[3] = {0, 0, 0};
    phys_gjk_geom *box = Phys_CreateBoxGeom(half, centre, 3, 0, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(VehicleMarks(box), (std::vector<int>{0}));
    Phys_MarkVehicleGeom(box);
    EXPECT_EQ(VehicleMarks(box), (std::vector<int>{1}));
    EXPECT_EQ(box->is_temporary, 1);
}

TEST_F(ShapeTest, TemporaryShapesComeFromTheStepArena)
{
    ModelFixture f;
    f.ThreeRecords();
    f.model.physCollmap = &f.map;
    phys_gjk_geom *geom = Phys_CreateModelGeom(&f.model, 1, 1);
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(LiveShapes(), 0);
    EXPECT_EQ(physArena->Used(), 0u);
    EXPECT_GT(stepArena.Used(), 0u);
    for (const phys_gjk_geom *m = geom; m; m = m == geom ? static_cast<gjk_geom_list_t *>(geom)->first : m->next)
    {
        EXPECT_EQ(m->is_temporary, 1);
        EXPECT_EQ((uintptr_t)m % 16, 0u);
    }
    size_t used = stepArena.Used();
    Phys_FreeGeom(geom);
    EXPECT_EQ(stepArena.Used(), used);
    EXPECT_EQ(LiveShapes(), 0);

    // Without a step arena there is no temporary shape.
    Phys_SetStepArena(nullptr);
    const float he[3] = {1, 1, 1};
    EXPECT_EQ(Phys_CreateBoxGeom(he, he, 0, 0, 1), nullptr);
    EXPECT_EQ(Phys_CreateModelGeom(&f.model, 1, 1), nullptr);
}

// A builder that runs out of records part-way gives back what it took and
// returns null.
TEST_F(ShapeTest, BuildersWithoutRecordsReturnNull)
{
    ModelFixture f;
    f.ThreeRecords();
    f.model.physCollmap = &f.map;
    // Room for the list, the brush and the box, not for the cylinder.
    const uint32_t kSlack = 15;   // each record is carved at a multiple of 16
    Bind(PhysPooledGeomBytes<gjk_geom_list_t>() + PhysPooledGeomBytes<gjk_brush_t>() +
         PhysPooledGeomBytes<gjk_aabb_t>() + 3 * kSlack);
    EXPECT_EQ(Phys_CreateModelGeom(&f.model, 1, 0), nullptr);
    EXPECT_EQ(LiveShapes(), 0);
    // The records it took are on their free lists and serve the next build.
    const float he[3] = {1, 1, 1};
    EXPECT_NE(Phys_CreateBoxGeom(he, he, 0, 0, 0), nullptr);
    EXPECT_EQ(Phys_CreateCylinderGeom(1, 1, Identity(), 0, 0, 0), nullptr);
    const float c0[3] = {0, 0, 0};
    EXPECT_EQ(Phys_CreateCapsuleGeom(c0, he, 1, 0), nullptr);

    // A step arena with room for nothing.
    TestArena tiny(8);
    Phys_SetStepArena(&tiny.arena);
    EXPECT_EQ(Phys_CreateModelGeom(&f.model, 1, 1), nullptr);
    EXPECT_EQ(Phys_CreateGeomList(0, 0, 1), nullptr);

    // Empty pools bound to no arena.
    Phys_InitObjectPools();
    EXPECT_EQ(Phys_CreateBrushGeom(kTetra, 4, 0, 0, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Gathering that would not fit its scratch

TEST_F(ShapeTest, LargePartitionKeepsThePointsThatFitTheScratch)
{
    const int kVerts = 4000;
    std::vector<Vec3> verts(kVerts);
    std::vector<uint16_t> indices(kVerts);
    for (int i = 0; i < kVerts; ++i)
    {
        verts[i] = {(float)(i % 64), (float)(i / 64), 0.0f};
        indices[i] = (uint16_t)(kVerts - 1 - i);
    }
    phys_gjk_geom *partition = Phys_CreatePartitionGeom(verts.data(), indices.data(), kVerts, nullptr, 0, 0, 1);
    phys_gjk_geom *brush = Phys_CreateBrushGeom(verts.data(), kVerts, 0, 0, 1);
    const float he[3] = {1, 1, 1}, c[3] = {0, 0, 0};
    phys_gjk_geom *box = Phys_CreateBoxGeom(he, c, 0, 0, 1);
    ASSERT_NE(partition, nullptr);
    ASSERT_NE(brush, nullptr);
    ASSERT_NE(box, nullptr);

    // Each point keeps room for itself and its list entries, and the contact
    // builder keeps its share.
    const int kFit = (VT_SCRATCH_BYTES - VT_GATHER_RESERVED_BYTES) / PHYS_GATHER_BYTES_PER_POINT;
    ASSERT_EQ(kFit, 318);
    const float reference[3] = {0, 0, 0}, n[3] = {0, 0, 1};
    for (phys_gjk_geom *big : {partition, brush})
    {
        testguard::GuardedBuffer block(VT_SCRATCH_BYTES);
        ASSERT_TRUE(block.ok);
        memset(block.data, 0xcd, VT_SCRATCH_BYTES);
        VT_ScratchArena scratchOf = {(char *)block.data, (char *)block.data + VT_SCRATCH_BYTES, (char *)block.data};
        // The box's set first, then the big shape's, as a pair's two sets
        // share one scratch.
        VT_FeatureSet boxSet = Set(reference, n, 1e30f, 0.0f);
        boxSet.scratch = &scratchOf;
        box->gather_contact_points(&boxSet);
        EXPECT_EQ(boxSet.pointCount, 8);
        VT_FeatureSet set = Set(reference, n, 1e30f, 0.0f);
        set.scratch = &scratchOf;
        big->gather_contact_points(&set);
        EXPECT_EQ(boxSet.pointCount + set.pointCount, kFit);
        EXPECT_EQ(scratchOf.current, (char *)block.data + kFit * sizeof(VT_FeaturePoint));
        // The room behind the points is left for the lists.
        for (char *p = scratchOf.current; p < scratchOf.end; ++p)
            ASSERT_EQ((uint8_t)*p, 0xcd) << (p - (char *)block.data);
        // The last point kept is the one its place says.
        const VT_FeaturePoint *last = (const VT_FeaturePoint *)scratchOf.current - 1;
        int lastIndex = set.pointCount - 1;
        const Vec3 &v = big == partition ? verts[indices[lastIndex]] : verts[lastIndex];
        ExpectPoint(last->offset, v.x, v.y, v.z, "last point kept");
        // A full scratch takes nothing more.
        float p[3] = {0, 0, 0};
        EXPECT_FALSE(Phys_GatherTestPoint(&set, p));
    }
}

// Past the room, a nearer candidate takes the place of the farthest kept
// point: a partition far larger than the scratch keeps the vertices nearest
// the reference point, wherever they stand in its index order.
TEST_F(ShapeTest, LargePartitionKeepsTheNearestPointsOnceFull)
{
    const int kVerts = 4000;
    std::vector<Vec3> verts(kVerts);
    std::vector<uint16_t> indices(kVerts);
    for (int i = 0; i < kVerts; ++i)
    {
        verts[i] = {(float)(i % 64), (float)(i / 64), 0.0f};
        indices[i] = (uint16_t)i;
    }
    phys_gjk_geom *partition = Phys_CreatePartitionGeom(verts.data(), indices.data(), kVerts, nullptr, 0, 0, 1);
    ASSERT_NE(partition, nullptr);
    testguard::GuardedBuffer block(VT_SCRATCH_BYTES);
    ASSERT_TRUE(block.ok);
    memset(block.data, 0xcd, VT_SCRATCH_BYTES);
    VT_ScratchArena scratchOf = {(char *)block.data, (char *)block.data + VT_SCRATCH_BYTES, (char *)block.data};
    // The reference point on a vertex in the middle of the grid.
    const float reference[3] = {31, 30, 0}, n[3] = {0, 0, 1};
    VT_FeatureSet set = Set(reference, n, 1e30f, 0.0f);
    set.scratch = &scratchOf;
    set.firstPoint = (VT_FeaturePoint *)block.data;
    partition->gather_contact_points(&set);
    const int kFit = (VT_SCRATCH_BYTES - VT_GATHER_RESERVED_BYTES) / PHYS_GATHER_BYTES_PER_POINT;
    ASSERT_EQ(set.pointCount, kFit);
    EXPECT_EQ(scratchOf.current, (char *)block.data + kFit * sizeof(VT_FeaturePoint));
    for (char *p = scratchOf.current; p < scratchOf.end; ++p)
        ASSERT_EQ((uint8_t)*p, 0xcd) << (p - (char *)block.data);
    // The kept points are the nearest ones: no vertex left out lies nearer
    // than the farthest kept, and the vertex at the reference is among them.
    float farthestKept = 0.0f;
    for (int i = 0; i < kFit; ++i)
        farthestKept = std::max(farthestKept, set.firstPoint[i].distanceSq);
    int nearer = 0;
    for (const Vec3 &v : verts)
    {
        float dx = v.x - reference[0], dy = v.y - reference[1];
        nearer += dx * dx + dy * dy < farthestKept;
    }
    EXPECT_LE(nearer, kFit);
    EXPECT_LT(farthestKept, 11.0f * 11.0f);
    EXPECT_EQ(set.pointsAtReference, 1);
}

// ---------------------------------------------------------------------------
// Inertia

TEST_F(ShapeTest, BodyInertiaIsABoxOfTheBodysMass)
{
    const float he[3] = {1, 2, 3}, c[3] = {0, 0, 0};
    phys_gjk_geom *box = Phys_CreateBoxGeom(he, c, 0, 0, 0);
    ASSERT_NE(box, nullptr);
    VT_Body body = {};
    VT_SetMass(&body, 6.0f);
    memset(body.transform, 0, sizeof(body.transform));
    // A quarter turn about z at (100, 0, 0).
    body.transform[0][1] = 1.0f;
    body.transform[1][0] = -1.0f;
    body.transform[2][2] = 1.0f;
    body.transform[3][0] = 100.0f;
    VT_Transform local = {}, world;
    local[0][0] = local[1][1] = local[2][2] = 1.0f;
    local[3][0] = 10.0f;   // ten along the body's x: the world's y
    Phys_SetBodyInertiaFromGeom(&body, box, local, world);
    ExpectPoint(world[3], 100, 10, 0, "world translation");
    ExpectPoint(world[0], 0, 1, 0, "world x row");
    ExpectPoint(box->world_mins, 98, 9, -3, "world bounds");
    ExpectPoint(box->world_maxs, 102, 11, 3, "world bounds");
    // Size 2 x 4 x 6, mass 6: I = m/12 (y^2 + z^2) ...
    EXPECT_NEAR(1.0f / body.invInertia[0], 6.0f / 12 * (16 + 36), 1e-3f);
    EXPECT_NEAR(1.0f / body.invInertia[1], 6.0f / 12 * (4 + 36), 1e-3f);
    EXPECT_NEAR(1.0f / body.invInertia[2], 6.0f / 12 * (4 + 16), 1e-3f);
}

// ---------------------------------------------------------------------------
// Inline models of a loaded collision map

namespace mw = mapwriter;

// A box brush with its eight corners, which shapes are built over.
mw::Brush CornerBox(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material)
{
    mw::Brush b = cmtest::Box(x0, y0, z0, x1, y1, z1, material);
    for (int k = 0; k < 8; ++k)
        b.corners.insert(b.corners.end(), {k & 4 ? x0 : x1, k & 2 ? y0 : y1, k & 1 ? z0 : z1});
    return b;
}

class BrushModelShapeTest : public cmtest::TraceTest
{
protected:
    void SetUp() override
    {
        cmtest::TraceTest::SetUp();
        memcpy(saved, phys_pools, sizeof(saved));   // the engine's, back at the end
        Phys_InitObjectPools();
        for (PhysPoolIndex pool : kGeomPools)
            phys_pools[pool].arena = &physArena.arena;
    }
    void TearDown() override
    {
        memcpy(phys_pools, saved, sizeof(saved));
        cmtest::TraceTest::TearDown();
    }
    TestArena physArena{1 << 16};
    PhysPool saved[PHYS_POOL_COUNT];
};

TEST_F(BrushModelShapeTest, InlineModelsGiveABrushOrAListOfTheirBrushes)
{
    mw::WorldLayout layout;
    layout.materials = {{"stone", 0x00300000, 1}, {"wood", 0x00500000, 1}};
    layout.brushes.push_back(CornerBox(-512, -512, -16, 512, 512, 0, 0));
    layout.models.push_back({CornerBox(-8, -64, 0, 8, 64, 96, 1)});
    // Four brushes far apart: the model's leaf-brush tree splits, so its root
    // holds no brush list of its own.
    layout.models.push_back({CornerBox(0, 0, 0, 10, 10, 10, 0), CornerBox(20, 0, 0, 30, 10, 10, 0),
                             CornerBox(100, 0, 0, 110, 10, 10, 1), CornerBox(120, 0, 0, 130, 10, 10, 1)});
    layout.leafBrushes = 1;
    Load(layout);
    ASSERT_LE(cm_clipMap.leafbrushNodes[cm_clipMap.cmodels[2].leaf.leafBrushNode].leafBrushCount, 0);

    phys_gjk_geom *door = Phys_CreateBrushModelGeom(1, 50, 0);
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->get_type(), PHYS_GEOM_BRUSH);
    EXPECT_EQ(door->user_data, 50u);
    EXPECT_EQ(door->surface_type, 5);
    ASSERT_NE(door->source_brush, nullptr);
    EXPECT_EQ(static_cast<gjk_brush_t *>(door)->vertex_count, door->source_brush->numVerts);
    ExpectPoint(door->local_mins, -8, -64, 0, "door bounds");
    ExpectPoint(door->local_maxs, 8, 64, 96, "door bounds");

    phys_gjk_geom *blocks = Phys_CreateBrushModelGeom(2, 60, 0);
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->get_type(), PHYS_GEOM_LIST);
    std::vector<const phys_gjk_geom *> members;
    for (const phys_gjk_geom *m = static_cast<gjk_geom_list_t *>(blocks)->first; m; m = m->next)
        members.push_back(m);
    ASSERT_EQ(members.size(), 4u);
    // Members in reverse of the tree's order, numbered by their place in it;
    // the list takes the first brush's surface type.
    std::vector<float> lowX;
    for (size_t i = 0; i < members.size(); ++i)
    {
        EXPECT_EQ(members[i]->user_data, 60u + 4u - (uint32_t)i);
        EXPECT_NE(members[i]->source_brush, nullptr);
        lowX.push_back(members[i]->local_mins[0]);
    }
    std::vector<float> sorted = lowX;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<float>{0, 20, 100, 120}));
    EXPECT_EQ(blocks->surface_type, members.back()->surface_type);
    ExpectPoint(blocks->local_mins, 0, 0, 0, "list bounds");
    ExpectPoint(blocks->local_maxs, 130, 10, 10, "list bounds");
    EXPECT_EQ(LiveShapes(), 6);

    // Past the inline models: the thread's temporary box, a brush named by
    // no material that keeps only its bounds, not its corners.
    const Vec3 mins = {-1, -2, -3}, maxs = {1, 2, 3};
    CM_TempBoxModel(mins, maxs, 1);
    phys_gjk_geom *box = Phys_CreateBrushModelGeom(999, 70, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_type(), PHYS_GEOM_AABB);
    EXPECT_EQ(box->surface_type, 13);
    ASSERT_NE(box->source_brush, nullptr);
    EXPECT_EQ(box->source_brush->maxs.x, 1.0f);
    ExpectPoint(box->local_mins, -1, -2, -3, "temporary box");
    ExpectPoint(box->local_maxs, 1, 2, 3, "temporary box");
    float out[3], d[3] = {-1, 1, -1};
    box->support(d, out);
    ExpectPoint(out, -1, 2, -3, "temporary box support");

    Phys_FreeGeom(blocks);
    Phys_FreeGeom(door);
    Phys_FreeGeom(box);
    EXPECT_EQ(LiveShapes(), 0);
}
}   // namespace
