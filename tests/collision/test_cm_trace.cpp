// Box and capsule traces on generated worlds: the surface epsilon, start and
// all solid, the capsule's rounded ends, the walkable rule, position tests,
// rotated models, the temporary box, a sweep along a split plane, and the
// triangle meshes' faces, edges, corners, borders and one-sided rays.
#include "tests/collision/cm_trace_worlds.h"

#include "animation/animation.h"

#include <string.h>

using namespace cmtest;

namespace
{
const int SOLID = 1;
const float NO_CHECK = -1.0f;

struct TraceCase
{
    const char *name;
    Vec3 start, end, mins, maxs;
    ClipHandle model;
    int mask;
    float fraction;
    Vec3 normal;   // checked when the fraction is below 1 and the start is clear
    int startsolid, allsolid, walkable;
    int surfaceFlags;   // -1: not checked
};

const Vec3 kPoint = {0, 0, 0};
const Vec3 kPlayerMins = {-15, -15, -36}, kPlayerMaxs = {15, 15, 36};   // radius 15, half height 21
const Vec3 kSphereMins = {-8, -8, -8}, kSphereMaxs = {8, 8, 8};         // radius 8, no height

void Check(const TraceCase &c, const TraceResult &r)
{
    SCOPED_TRACE(c.name);
    if (c.fraction != NO_CHECK)
    {
        EXPECT_NEAR(r.fraction, c.fraction, 2e-4f);
    }
    if (r.fraction < 1.0f && !c.startsolid)
    {
        EXPECT_NEAR(r.normal.x, c.normal.x, 2e-3f);
        EXPECT_NEAR(r.normal.y, c.normal.y, 2e-3f);
        EXPECT_NEAR(r.normal.z, c.normal.z, 2e-3f);
    }
    EXPECT_EQ(r.startsolid, c.startsolid);
    EXPECT_EQ(r.allsolid, c.allsolid);
    EXPECT_EQ(r.walkable, c.walkable);
    if (c.surfaceFlags >= 0)
    {
        EXPECT_EQ(r.surfaceFlags, c.surfaceFlags);
    }
}

// The centre height at which the lower sphere of a capsule (radius r, half
// height h) at x sits 0.125 from the 45-degree ramp through (-200, 0).
float RampContactHeight(float x, float r, float h)
{
    const float s = 0.70710678f;
    float dist = s * 200.0f;
    return (r + 0.125f + dist) / s + x + h;
}

// The earliest time t at which |p + d t - q| = R.
float SphereEntry(const Vec3 &p, const Vec3 &d, const Vec3 &q, float r)
{
    Vec3 w = Vec3Sub(p, q);
    float a = Vec3Dot(d, d), b = 2 * Vec3Dot(d, w), c = Vec3Dot(w, w) - r * r;
    return (-b - sqrtf(b * b - 4 * a * c)) / (2 * a);
}

TEST_F(TraceTest, RoomTraces)
{
    Load(RoomLayout());
    const float s = 0.70710678f;
    float rampZ = RampContactHeight(-150, 15, 21);
    const TraceCase cases[] = {
        {"a point stops 0.125 short of the floor", V(0, 0, 10), V(0, 0, -10), kPoint, kPoint, 0, SOLID,
         9.875f / 20, V(0, 0, 1), 0, 0, 1, 0x10},
        {"0.1 in front of a face gives fraction 0, never less", V(0, 0, 0.1f), V(0, 0, -5), kPoint, kPoint, 0,
         SOLID, 0.0f, V(0, 0, 1), 0, 0, 1, 0x10},
        {"from inside the floor out: start solid only", V(0, 0, -8), V(0, 0, 10), kPoint, kPoint, 0, SOLID, 1.0f,
         V(0, 0, 0), 1, 0, 0, -1},
        {"inside the floor all the way: all solid", V(0, 0, -8), V(10, 0, -8), kPoint, kPoint, 0, SOLID, 0.0f,
         V(0, 0, 0), 1, 1, 0, 0},
        {"position test inside a brush", V(0, 0, -8), V(0, 0, -8), kSphereMins, kSphereMaxs, 0, SOLID, 0.0f,
         V(0, 0, 0), 1, 1, 0, 0},
        {"position test in the open leaves the result alone", V(0, 0, 50), V(0, 0, 50), kSphereMins, kSphereMaxs,
         0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0},
        {"position test touching the floor is not solid", V(0, 0, 8), V(0, 0, 8), kSphereMins, kSphereMaxs, 0,
         SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0},
        {"a box against an axial face behaves as the box", V(0, 0, 32), V(200, 0, 32), kSphereMins, kSphereMaxs,
         0, SOLID, (100 - 8 - 0.125f) / 200, V(-1, 0, 0), 0, 0, 0, 0x10},
        {"30x30x72 on a 45-degree ramp touches with its lower sphere", V(-150, 0, 200), V(-150, 0, 0),
         kPlayerMins, kPlayerMaxs, 0, SOLID, (200 - rampZ) / 200, V(-s, 0, s), 0, 0, 1, 0x20},
        {"normal z 0.7 is walkable", V(-150, 250, 200), V(-150, 250, 0), kPoint, kPoint, 0, SOLID, NO_CHECK,
         V(-0.71414284f, 0, 0.7f), 0, 0, 1, 0x40},
        {"normal z 0.69 is not", V(-150, 400, 200), V(-150, 400, 0), kPoint, kPoint, 0, SOLID, NO_CHECK,
         V(-0.72373857f, 0, 0.69f), 0, 0, 0, 0x40},
        {"water is passed by a solid mask", V(350, 350, 100), V(350, 350, 10), kPoint, kPoint, 0, SOLID, 1.0f,
         V(0, 0, 0), 0, 0, 0, 0},
        {"and met by a water mask", V(350, 350, 100), V(350, 350, 10), kPoint, kPoint, 0, 0x20,
         (100 - 64.125f) / 90, V(0, 0, 1), 0, 0, 1, 0},
        {"an inline model by its handle", V(0, -100, 50), V(0, 100, 50), kPoint, kPoint, 1, SOLID,
         (36 - 0.125f) / 200, V(0, -1, 0), 0, 0, 0, 0x80},
        {"a model leaves the world out", V(50, 0, 10), V(50, 0, -10), kPoint, kPoint, 1, SOLID, 1.0f, V(0, 0, 0), 0,
         0, 0, 0},
    };
    for (const TraceCase &c : cases)
    {
        TraceResult r = Fresh();
        CM_BoxTrace(&r, c.start, c.end, c.mins, c.maxs, c.model, c.mask);
        Check(c, r);
    }
    // The ramp contact lies below where the box's edge would touch (centre 101).
    EXPECT_LT(rampZ, 95.0f);
}

TEST_F(TraceTest, RotatedModelAndItsNormal)
{
    Load(RoomLayout());
    // The door (thin in x, long in y) turned 90 degrees about z is thin in y.
    TraceResult r = Fresh();
    CM_TransformedBoxTrace(&r, V(500, -100, 50), V(500, 100, 50), kPoint, kPoint, 1, SOLID, V(500, 0, 0),
                           V(0, 90, 0));
    EXPECT_NEAR(r.fraction, (92 - 0.125f) / 200, 1e-4f);
    EXPECT_NEAR(r.normal.y, -1.0f, 1e-4f);
    EXPECT_NEAR(r.normal.x, 0.0f, 1e-4f);
    r = Fresh();
    CM_TransformedBoxTrace(&r, V(500, -100, 50), V(500, 100, 50), kPoint, kPoint, 1, SOLID, V(500, 0, 0),
                           V(0, 0, 0));
    EXPECT_NEAR(r.fraction, (36 - 0.125f) / 200, 1e-4f);
    // Point contents in the placed frame.
    EXPECT_EQ(CM_TransformedPointContents(V(540, 0, 50), 1, V(500, 0, 0), V(0, 90, 0)), 1);
    EXPECT_EQ(CM_TransformedPointContents(V(500, 40, 50), 1, V(500, 0, 0), V(0, 90, 0)), 0);
}

TEST_F(TraceTest, TemporaryBoxIsACapsule)
{
    Load(RoomLayout());
    // Radius 16, half height 16: sphere centres at z 0 and 32.
    ClipHandle box = CM_TempBoxModel(V(-16, -16, -16), V(16, 16, 48), SOLID);
    ASSERT_EQ(box, (ClipHandle)CM_TEMP_BOX_HANDLE);
    float mins[3], maxs[3];
    CM_ModelBounds(box, mins, maxs);
    EXPECT_EQ(maxs[2], 48.0f);

    TraceResult r = Fresh();
    CM_BoxTrace(&r, V(10, 0, 40), V(10, 0, 80), kSphereMins, kSphereMaxs, box, SOLID);
    EXPECT_EQ(r.startsolid, 1);
    EXPECT_EQ(r.allsolid, 0);
    EXPECT_EQ(r.fraction, 0.0f);
    EXPECT_NEAR(r.normal.x, 10 / sqrtf(164), 1e-5f);   // from the top sphere centre towards the trace
    EXPECT_NEAR(r.normal.z, 8 / sqrtf(164), 1e-5f);

    // Falling onto the top sphere: centre stops 0.125 short of R = 24.
    r = Fresh();
    CM_BoxTrace(&r, V(0, 0, 100), V(0, 0, 0), kSphereMins, kSphereMaxs, box, SOLID);
    EXPECT_NEAR(r.fraction, 0.44f - 0.125f * 68 / 6800, 1e-5f);
    EXPECT_NEAR(r.normal.z, 1.0f, 1e-6f);
    EXPECT_EQ(r.walkable, 1);
    EXPECT_EQ(r.surfaceFlags, 0);

    // From the side against the cylinder, at a box corner a box would hit.
    r = Fresh();
    CM_BoxTrace(&r, V(100, 0, 16), V(0, 0, 16), kSphereMins, kSphereMaxs, box, SOLID);
    EXPECT_NEAR(r.fraction, (100 - 24) / 100.0f - 0.125f / 100, 1e-5f);
    EXPECT_NEAR(r.normal.x, 1.0f, 1e-6f);
    r = Fresh();
    CM_BoxTrace(&r, V(30, 30, 60), V(30, 30, -20), kSphereMins, kSphereMaxs, box, SOLID);
    EXPECT_EQ(r.fraction, 1.0f);   // a box of the same bounds would be struck

    // Position tests; a mask it does not share passes.
    r = Fresh();
    CM_BoxTrace(&r, V(0, 0, 16), V(0, 0, 16), kSphereMins, kSphereMaxs, box, SOLID);
    EXPECT_EQ(r.allsolid, 1);
    r = Fresh();
    CM_BoxTrace(&r, V(0, 0, 16), V(0, 0, 16), kSphereMins, kSphereMaxs, box, 0x20);
    EXPECT_EQ(r.allsolid, 0);
    EXPECT_EQ(CM_BoxSightTrace(0, V(100, 0, 16), V(-100, 0, 16), kPoint, kPoint, box, SOLID), 1);
    EXPECT_EQ(CM_BoxSightTrace(0, V(100, 0, 100), V(-100, 0, 100), kPoint, kPoint, box, SOLID), 0);
}

TEST_F(TraceTest, SweepAlongASplitPlaneSeesBothSides)
{
    // One node on x = 0; a brush in each leaf, both touching the plane. A
    // point moving exactly in the plane must meet the nearer one behind it.
    mw::World w;
    w.materials = {{"a", 1, 1}, {"b", 2, 1}};
    w.planes = {{{1, 0, 0}, 0}};
    w.brushes = {Box(0, 150, 0, 50, 160, 50, 0), Box(-50, 100, 0, 0, 110, 50, 1)};
    w.nodes = {{0, {-1, -2}}};
    w.leaves = {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 1}};
    w.leafBrushes = {0, 1};
    w.models = {{{-64, -64, -64}, {64, 200, 64}, 0, 0, 0, 2}};
    w.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    Load(w);
    TraceResult r = Fresh();
    CM_BoxTrace(&r, V(0, 0, 20), V(0, 200, 20), kPoint, kPoint, 0, SOLID);
    EXPECT_NEAR(r.fraction, (100 - 0.125f) / 200, 1e-5f);
    EXPECT_EQ(r.surfaceFlags, 2);
    EXPECT_EQ(CM_PointLeafnum(V(0, 0, 0)), 0);   // on the plane: the front child
    EXPECT_EQ(CM_PointLeafnum(V(-0.01f, 0, 0)), 1);
}

TEST_F(TraceTest, PointContentsCountsFacesAndTheWholeModelTree)
{
    mw::WorldLayout layout = RoomLayout();
    // A model of four brushes far apart: its leaf-brush tree splits, so no
    // brush list hangs at its root.
    layout.models.push_back({Box(0, 0, 0, 10, 10, 10, MAT_FLOOR), Box(20, 0, 0, 30, 10, 10, MAT_FLOOR),
                           Box(100, 0, 0, 110, 10, 10, MAT_DOOR), Box(120, 0, 0, 130, 10, 10, MAT_DOOR)});
    Load(layout);
    EXPECT_EQ(CM_PointContents(V(130, 0, 64), 0), 1);   // on the block's top face
    EXPECT_EQ(CM_PointContents(V(130, 0, 64.01f), 0), 0);
    EXPECT_EQ(CM_PointContents(V(350, 350, 10), 0), 0x20);
    EXPECT_EQ(CM_PointContents(V(0, 0, 50), 1), 1);
    EXPECT_EQ(CM_PointContents(V(0, 0, 100), 1), 0);

    ASSERT_LE(cm_clipMap.leafbrushNodes[cm_clipMap.cmodels[2].leaf.leafBrushNode].leafBrushCount, 0);
    const Vec3 origin = {1000, 0, 0};
    EXPECT_TRUE(CM_PointInModelBrush(2, V(1125, 5, 5), origin));
    EXPECT_TRUE(CM_PointInModelBrush(2, V(1005, 5, 5), origin));
    EXPECT_FALSE(CM_PointInModelBrush(2, V(1015, 5, 5), origin));
    EXPECT_FALSE(CM_PointInModelBrush(2, V(1130, 5, 5), origin));   // on a face is not inside
    EXPECT_FALSE(CM_PointInModelBrush(99, V(0, 0, 0), origin));
    // The first brush in tree order: the higher side of the split comes first.
    EXPECT_EQ(CM_GetModelSurfaceFlags(2), 0x80);
    EXPECT_EQ(CM_GetModelSurfaceFlags(1), 0x80);
    EXPECT_EQ(CM_GetModelSurfaceFlags(99), 0);

    EXPECT_EQ(CM_TraceGetHitEntityNum(&(const TraceResult &)Fresh()), CM_ENTITYNUM_NONE);
    TraceResult hit = Fresh();
    for (int kind : {CM_TRACE_HIT_DYNENT_MODEL, CM_TRACE_HIT_DYNENT_BRUSH})
    {
        hit.hitType = kind;
        EXPECT_EQ(CM_TraceGetHitEntityNum(&hit), CM_ENTITYNUM_WORLD);
    }
    hit.hitType = CM_TRACE_HIT_ENTITY;
    hit.hitId = 17;
    EXPECT_EQ(CM_TraceGetHitEntityNum(&hit), 17);
}

TEST_F(TraceTest, PositionTestBeyondAThousandLeaves)
{
    // Thousands of small brushes of a content outside the mask, each in a
    // leaf of its own, and one solid brush in a leaf far down the box's leaf
    // order: the test must still find it.
    mw::WorldLayout layout;
    layout.materials = {{"detail", 0, 2}, {"solid", 0, 1}};
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            for (int z = 0; z < 12; ++z)
                layout.brushes.push_back(Box(x * 20.0f, y * 20.0f, z * 20.0f, x * 20.0f + 8, y * 20.0f + 8,
                                           z * 20.0f + 8, 0));
    layout.brushes.push_back(Box(2, 2, 2, 6, 6, 6, 1));
    layout.leafBrushes = 1;
    Load(layout);
    // A capsule of radius 170 without height: its box reaches the solid brush.
    const Vec3 start = {160, 160, 120}, mins = {-170, -170, -170}, maxs = {170, 170, 170};
    uint16_t leaves[1024];
    LeafList list = {0, 1024, 0, leaves, {Vec3Sub(start, V(171, 171, 171)), Vec3Add(start, V(171, 171, 171))}, 0};
    CM_BoxLeafnums(&list, 0);
    ASSERT_EQ(list.overflowed, 1);
    int solidLeaf = CM_PointLeafnum(V(4, 4, 4));
    for (int i = 0; i < list.count; ++i)
        ASSERT_NE(leaves[i], solidLeaf);
    TraceResult r = Fresh();
    CM_BoxTrace(&r, start, start, mins, maxs, 0, 1);
    EXPECT_EQ(r.allsolid, 1);
    EXPECT_EQ(r.contents, 1);
    r = Fresh();
    CM_BoxTrace(&r, start, start, mins, maxs, 0, 4);
    EXPECT_EQ(r.allsolid, 0);
}

struct TerrainCase
{
    const char *name;
    std::vector<uint8_t> walkableEdges;
    bool doubleSided;
    TraceCase trace;
};

TEST_F(TraceTest, TerrainTraces)
{
    const std::vector<uint8_t> none;
    std::vector<uint8_t> edge2OfTri1(6, 0), bothAtCorner(6, 0), oneAtCorner(6, 0);
    edge2OfTri1[5] = 1;                      // triangle 1, edge 2: x = 0
    bothAtCorner[0] = bothAtCorner[1] = 1;   // triangle 0, edges 0 and 1 meet at (100, 0)
    oneAtCorner[1] = 1;
    const Vec3 edgeStart = {-20, 50, 2}, edgeDelta = {40, 0, -4};
    float edgeT = 0;
    {
        // The centre comes within 8.125 of the line x = 0, z = 0.
        float a = 40 * 40 + 4 * 4, b = 2 * (-20 * 40 + 2 * -4), c = 20 * 20 + 2 * 2 - 8.125f * 8.125f;
        edgeT = (-b - sqrtf(b * b - 4 * a * c)) / (2 * a);
    }
    Vec3 edgeCentre = Vec3Mad(edgeStart, edgeT, edgeDelta);
    Vec3 edgeNormal = Vec3Scale(V(edgeCentre.x, 0, edgeCentre.z), 1 / 8.125f);
    const Vec3 cornerStart = {120, -20, 2}, cornerDelta = {-40, 40, -4};
    float cornerT = SphereEntry(cornerStart, cornerDelta, V(100, 0, 0), 8.125f);
    Vec3 cornerNormal = Vec3Scale(Vec3Sub(Vec3Mad(cornerStart, cornerT, cornerDelta), V(100, 0, 0)), 1 / 8.125f);
    const TerrainCase cases[] = {
        {"a capsule settles 0.125 above a flat triangle", none, false,
         {"", V(50, 40, 100), V(50, 40, 0), kPlayerMins, kPlayerMaxs, 0, SOLID, (100 - 36.125f) / 100,
          V(0, 0, 1), 0, 0, 1, 0x100}},
        {"a steep edge contact marked walkable", edge2OfTri1, false,
         {"", edgeStart, Vec3Add(edgeStart, edgeDelta), kSphereMins, kSphereMaxs, 0, SOLID, edgeT, edgeNormal, 0,
          0, 1, 0x100}},
        {"the same edge unmarked: the normal decides", none, false,
         {"", edgeStart, Vec3Add(edgeStart, edgeDelta), kSphereMins, kSphereMaxs, 0, SOLID, edgeT, edgeNormal, 0,
          0, 0, 0x100}},
        {"a corner of two marked edges", bothAtCorner, false,
         {"", cornerStart, Vec3Add(cornerStart, cornerDelta), kSphereMins, kSphereMaxs, 0, SOLID, cornerT,
          cornerNormal, 0, 0, 1, 0x100}},
        {"a corner where one edge is unmarked", oneAtCorner, false,
         {"", cornerStart, Vec3Add(cornerStart, cornerDelta), kSphereMins, kSphereMaxs, 0, SOLID, cornerT,
          cornerNormal, 0, 0, 0, 0x100}},
        {"a point meets the face without an epsilon", none, false,
         {"", V(50, 40, 10), V(50, 40, -10), kPoint, kPoint, 0, SOLID, 0.5f, V(0, 0, 1), 0, 0, 1, 0x100}},
        {"a sweep from behind passes", none, false,
         {"", V(50, 40, -50), V(50, 40, 10), kPlayerMins, kPlayerMaxs, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
        {"a point from behind passes one-sided", none, false,
         {"", V(50, 40, -10), V(50, 40, 10), kPoint, kPoint, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
        {"and hits double-sided, facing the ray", none, true,
         {"", V(50, 40, -10), V(50, 40, 10), kPoint, kPoint, 0, SOLID, 0.5f, V(0, 0, -1), 0, 0, 0, 0x100}},
        {"water stays one-sided", none, true,
         {"", V(350, 40, -10), V(350, 40, 10), kPoint, kPoint, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
        {"a capsule moving sideways meets the border", none, false,
         {"", V(750, 50, 10), V(650, 50, 10), kPlayerMins, kPlayerMaxs, 0, SOLID, (50 - 15.125f) / 100,
          V(1, 0, 0), 0, 0, 0, 0x100}},
        {"a sphere has no height to meet it with", none, false,
         {"", V(750, 50, 10), V(650, 50, 10), kSphereMins, kSphereMaxs, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
        {"a border above the capsule's reach is passed", none, false,
         {"", V(750, 50, 60), V(650, 50, 60), kPlayerMins, kPlayerMaxs, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
        {"a sphere exactly its radius away is clear", none, false,
         {"", V(50, 40, 8), V(50, 40, 8), kSphereMins, kSphereMaxs, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
        {"a little closer it is in solid", none, false,
         {"", V(50, 40, 7.9f), V(50, 40, 7.9f), kSphereMins, kSphereMaxs, 0, SOLID, 0.0f, V(0, 0, 0), 1, 1, 0,
          0x100}},
        {"a capsule crossing the plane is in solid", none, false,
         {"", V(50, 40, 30), V(50, 40, 30), kPlayerMins, kPlayerMaxs, 0, SOLID, 0.0f, V(0, 0, 0), 1, 1, 0, 0x100}},
        {"a capsule beside the patch is clear", none, false,
         {"", V(-20, 40, 10), V(-20, 40, 10), kPlayerMins, kPlayerMaxs, 0, SOLID, 1.0f, V(0, 0, 0), 0, 0, 0, 0}},
    };
    for (const TerrainCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        Load(TerrainLayout(c.walkableEdges));
        Dvar_SetBool(Dvar_FindVar("doublesided_raycasts"), c.doubleSided);
        TraceResult r = Fresh();
        CM_BoxTrace(&r, c.trace.start, c.trace.end, c.trace.mins, c.trace.maxs, c.trace.model, c.trace.mask);
        Check(c.trace, r);
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
}

// One flat triangle per partition, stacked in height, under a tree whose
// shape the case chooses.
mw::World StackedTriangles(int count, bool comb)
{
    mw::WorldLayout layout;
    layout.materials = {{"ground", 0x100, 1}};
    for (int i = 0; i < count; ++i)
    {
        mw::Patch p;
        p.material = 0;
        float z = (float)i;
        p.verts = {0, 0, z, 100, 100, z, 100, 0, z};
        p.tris = {0, 1, 2};
        layout.patches.push_back(p);
    }
    mw::World w = mw::BuildWorld(layout);
    // Replace the trees: node 0 over everything.
    std::vector<mw::AabbTree> trees;
    mw::AabbTree box = {{50, 50, count * 0.5f}, {51, 51, count * 0.5f + 1}, 0, 0, 0};
    if (!comb)
    {
        // One node with every leaf as a child.
        mw::AabbTree root = box;
        root.childCount = (uint16_t)count;
        root.u = 1;
        trees.push_back(root);
        for (int i = 0; i < count; ++i)
        {
            mw::AabbTree leaf = box;
            leaf.u = (uint32_t)i;
            trees.push_back(leaf);
        }
    }
    else
    {
        // A comb: node k has the children {node k + 1, leaf k}, so each level
        // leaves one more leaf waiting on the walk's stack. Node k sits at
        // 2k - 1 (node 0 at 0), its children at 2k + 1 and 2k + 2; the last
        // node is itself a leaf.
        trees.assign(2 * (size_t)count - 1, box);
        for (int k = 0; k < count; ++k)
        {
            size_t at = k ? 2 * (size_t)k - 1 : 0;
            if (k + 1 == count)
            {
                trees[at].u = (uint32_t)k;
                continue;
            }
            trees[at].childCount = 2;
            trees[at].u = (uint32_t)(2 * k + 1);
            trees[2 * (size_t)k + 2].u = (uint32_t)k;
        }
    }
    w.aabbTrees = trees;
    for (mw::Leaf &leaf : w.leaves)
        leaf.aabbCount = leaf.aabbCount ? 1 : 0;
    return w;
}

TEST_F(TraceTest, DeepAndWideTreesAreWalkedWhole)
{
    for (bool comb : {false, true})
    {
        SCOPED_TRACE(comb ? "a comb 300 deep" : "a node of 300 children");
        Load(StackedTriangles(300, comb));
        TraceResult r = Fresh();
        CM_BoxTrace(&r, V(50, 20, 400), V(50, 20, -10), kPoint, kPoint, 0, SOLID);
        EXPECT_NEAR(r.fraction, 101.0f / 410, 1e-5f);   // the top triangle, at z 299
        r = Fresh();
        CM_BoxTrace(&r, V(50, 20, 150.5f), V(50, 20, 150.5f), kSphereMins, kSphereMaxs, 0, SOLID);
        EXPECT_EQ(r.allsolid, 1);
        Com_FreeBsp();
        memset(&cm_clipMap, 0, sizeof(cm_clipMap));
    }
}
} // namespace

namespace
{
TEST_F(TraceTest, StaticModelLineTraces)
{
    Load(RoomLayout());
    // One collision triangle over local (0, 0)..(10, 0)..(0, 10) at z 0,
    // facing up; the model stands at (100, 0, 50) turned 90 degrees, scale 2.
    XModelCollTri tri = {{0, 0, 1, 0}, {0.1f, 0, 0, 0}, {0, 0.1f, 0, 0}};
    XModelCollSurf surf = {};
    surf.tris = &tri;
    surf.numTris = 1;
    surf.mins = V(0, 0, 0);
    surf.maxs = V(10, 10, 0);
    surf.contents = 1;
    surf.surfFlags = 0x300;
    XModel model = {};
    model.collSurfs = &surf;
    model.numCollSurfs = 1;
    model.collLod = 0;
    StaticModel sm = {};
    sm.xmodel = &model;
    sm.origin = V(100, 0, 50);
    Axis3 axis;
    AnglesToAxis(V(0, 90, 0), axis);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sm.invScaledAxis[j][i] = axis[i][j] / 2.0f;
    // Local (2.5, 2.5): forward is +y and left is -x in the world.
    TraceResult r = Fresh();
    CM_TraceStaticModel(V(95, 5, 60), V(95, 5, 40), &r, &sm, 1);
    EXPECT_NEAR(r.fraction, 4.875f / 10, 1e-5f);
    EXPECT_EQ(r.hitType, CM_TRACE_HIT_ENTITY);
    EXPECT_EQ(r.hitId, CM_ENTITYNUM_WORLD);
    EXPECT_EQ(r.surfaceFlags, 0x300);
    EXPECT_NEAR(r.normal.z, 1.0f, 1e-5f);
    EXPECT_EQ(CM_SightTraceStaticModel(V(95, 5, 60), V(95, 5, 40), &sm, 1), 0);
    // Where the triangle would lie unturned, nothing.
    r = Fresh();
    CM_TraceStaticModel(V(105, 5, 60), V(105, 5, 40), &r, &sm, 1);
    EXPECT_EQ(r.fraction, 1.0f);
    EXPECT_EQ(r.hitType, 0);
    EXPECT_EQ(CM_SightTraceStaticModel(V(105, 5, 60), V(105, 5, 40), &sm, 1), 1);
    EXPECT_EQ(CM_SightTraceStaticModel(V(95, 5, 60), V(95, 5, 40), &sm, 2), 1);
}
} // namespace

namespace
{
// The BSP and leaf-brush walks only cull: through a dense world of
// overlapping brushes (whose leaf-brush trees hang crossing brushes under
// split nodes) every trace meets what testing each brush in turn meets.
TEST_F(TraceTest, TreeWalksAgreeWithEveryBrushInTurn)
{
    mw::WorldLayout layout;
    layout.materials = {{"a", 1, 1}, {"b", 2, 1}};
    uint32_t state = 4242;
    auto next = [&state](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 400; ++i)
    {
        float mins[3], maxs[3];
        for (int a = 0; a < 3; ++a)
        {
            mins[a] = next(-500, 480);
            maxs[a] = mins[a] + next(4, i % 7 ? 40 : 200);
        }
        mw::Brush b = mw::BoxBrush(mins, maxs, (int16_t)(i % 2));
        if (i % 4 == 0)
        {
            float n[3] = {next(-1, 1), next(-1, 1), next(0.2f, 1)};
            float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float &c : n)
                c /= len;
            float centre = n[0] * (mins[0] + maxs[0]) * 0.5f + n[1] * (mins[1] + maxs[1]) * 0.5f +
                           n[2] * (mins[2] + maxs[2]) * 0.5f;
            mw::AddSide(layout, b, n, centre, 1);
        }
        layout.brushes.push_back(b);
    }
    layout.leafBrushes = 3;
    Load(layout);
    std::vector<TraceGeometryEntry> all(cm_clipMap.numBrushes);
    for (int i = 0; i < cm_clipMap.numBrushes; ++i)
    {
        all[i].isBrush = 1;
        all[i].brush = &cm_clipMap.brushes[i];
    }
    const Vec3 sizes[3][2] = {{kPoint, kPoint}, {kSphereMins, kSphereMaxs}, {kPlayerMins, kPlayerMaxs}};
    int met = 0, solid = 0;
    for (int i = 0; i < 3000; ++i)
    {
        Vec3 start = V(next(-520, 520), next(-520, 520), next(-520, 520));
        Vec3 end = i % 10 == 0 ? start : Vec3Mad(start, next(20, 300), V(next(-1, 1), next(-1, 1), next(-1, 1)));
        if (i % 13 == 0)
            end = V(start.x, next(-520, 520), start.z);   // along an axis
        const Vec3 *size = sizes[i % 3];
        TraceResult walked = Fresh(), listed = Fresh();
        CM_BoxTrace(&walked, start, end, size[0], size[1], 0, SOLID);
        CM_BoxTrace(&listed, start, end, size[0], size[1], 0, SOLID, all.data(), (int)all.size());
        SCOPED_TRACE(i);
        ASSERT_EQ(walked.fraction, listed.fraction);
        ASSERT_EQ(walked.allsolid, listed.allsolid);
        if (walked.fraction > 0.0f)
        {
            ASSERT_EQ(walked.startsolid, listed.startsolid);
        }
        met += walked.fraction < 1.0f;
        solid += walked.allsolid;
        // A sight test names a brush that the trace of that brush alone
        // meets, and a start in solid is always blocked.
        if (!Vec3Compare(start, end))
        {
            int blocker = CM_BoxSightTrace(0, start, end, size[0], size[1], 0, SOLID);
            if (walked.startsolid)
            {
                ASSERT_NE(blocker, 0);
            }
            if (blocker)
            {
                ASSERT_GE(blocker, 1);
                ASSERT_LE(blocker, (int)all.size());
                TraceResult one = Fresh();
                CM_BoxTrace(&one, start, end, size[0], size[1], 0, SOLID, &all[blocker - 1], 1);
                ASSERT_TRUE(one.fraction < 1.0f || one.startsolid);
            }
        }
    }
    EXPECT_GT(met, 600);
    EXPECT_GT(solid, 10);
}
} // namespace

namespace
{
// A node on a diagonal plane: a box reaches a brush behind the plane from
// a path 10 units in front of it (margin: the box's half-diagonal plus
// 0.125), while a point on that path keeps to the front leaf.
TEST_F(TraceTest, SlopedSplitPlaneMargins)
{
    mw::World w;
    w.materials = {{"a", 1, 1}};
    w.planes = {{{0.70710678f, 0.70710678f, 0}, 0}};
    w.brushes = {Box(-20, -20, -20, 0, 0, 20, 0)};
    w.nodes = {{0, {-1, -2}}};
    w.leaves = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}};
    w.leafBrushes = {0};
    w.models = {{{-64, -64, -64}, {64, 64, 64}, 0, 0, 0, 1}};
    w.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    Load(w);
    const float d = 10 * 1.41421356f;   // x + y on the path
    const Vec3 a = {d + 50, -50, 0}, b = {-50, d + 50, 0};
    TraceResult r = Fresh();
    CM_BoxTrace(&r, a, b, kPlayerMins, kPlayerMaxs, 0, SOLID);
    EXPECT_LT(r.fraction, 1.0f);
    r = Fresh();
    CM_BoxTrace(&r, a, b, kPoint, kPoint, 0, SOLID);
    EXPECT_EQ(r.fraction, 1.0f);
    EXPECT_NE(CM_BoxSightTrace(0, a, b, kPlayerMins, kPlayerMaxs, 0, SOLID), 0);
    EXPECT_EQ(CM_BoxSightTrace(0, a, b, kPoint, kPoint, 0, SOLID), 0);
}
} // namespace
