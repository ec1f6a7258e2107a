// Model registry, the default model, base poses, bounds, segment traces and
// the surface triangle walk.
#include <math.h>

#include <algorithm>

#include "tests/animation/model_test_support.h"

using namespace modeltest;

namespace
{
// Checks how models are loaded, replaced, posed, bounded and traced, and how a surface's collision
// tree is walked. The registry tests write model files through the fixture and load them. The
// trace and walk tests build their records in memory, so each expected number follows from a small
// layout of heights, bones or vertex indices. The trace tests read a returned bone index together
// with a result struct that the call updates. The walk tests pass a callback that records each
// triangle and can end the walk early.
class ModelRegistryTest : public ModelTest
{
};

// A model record in memory with one collision surface per entry of planes:
// the triangle (0,0)-(1,0)-(0,1) lifted to height z, bone b.
struct TraceModel
{
    // The model and its surfaces point into this same object, so a copy would still refer to the
    // arrays of the one it was copied from. The tests build it in place and pass its address.
    XModel model = {};
    XModelCollSurf surfs[2] = {};
    XModelCollTri tris[2] = {};

    // The arrays hold two entries, so count must be 1 or 2.
    explicit TraceModel(int count = 1)
    {
        static const float heights[2] = {0.0f, 0.5f};
        for (int i = 0; i < count; ++i)
        {
            XModelCollTri &tri = tris[i];
            float z = heights[i];
            // Three rows of four: the plane (normal +z, distance z), then one row that yields x
            // and one that yields y. A point's place within the triangle is therefore simply its x
            // and y.
            float values[12] = {0, 0, 1, z, 1, 0, 0, 0, 0, 1, 0, 0};
            memcpy(tri.plane, values, sizeof(values));
            XModelCollSurf &surf = surfs[i];
            surf.tris = &tri;
            surf.numTris = 1;
            // The triangle is flat, so its box is widened by 0.001 on each side to give it some
            // thickness in z.
            surf.mins = {-0.001f, -0.001f, z - 0.001f};
            surf.maxs = {1.001f, 1.001f, z + 0.001f};
            // Bone and flags differ per surface (3 and 0x100, then 4 and 0x200), so a result shows
            // which surface was hit.
            surf.boneIdx = 3 + i;
            surf.contents = 0x1;
            surf.surfFlags = 0x100 * (i + 1);
        }
        model.collSurfs = surfs;
        model.numCollSurfs = count;
    }
};

// A trace that has hit nothing yet: fraction 1 is the whole segment. Both solid flags start true
// so that a test can tell a hit, which clears them, from a miss, which leaves the struct alone.
XModelTraceResult FreshTrace()
{
    XModelTraceResult trace = {};
    trace.fraction = 1.0f;
    trace.startsolid = true;
    trace.allsolid = true;
    return trace;
}
} // namespace

TEST_F(ModelRegistryTest, MissingModelBecomesTheDefaultModelOnce)
{
    XModel *model = Load("ghost");
    EXPECT_TRUE(XModelBad(model));
    EXPECT_STREQ(model->name, "DEFAULT");
    EXPECT_EQ(model->numBones, 1);
    EXPECT_EQ(model->numRootBones, 1);
    EXPECT_EQ(BoneName(model, 0), "");
    EXPECT_EQ(model->quats, nullptr);
    EXPECT_EQ(model->baseMat, nullptr);
    EXPECT_EQ(model->numLods, 1);
    EXPECT_EQ(model->numsurfs, 0);
    EXPECT_FLOAT_EQ(model->boneInfo[0].bounds[0].x, -16.0f);
    EXPECT_FLOAT_EQ(model->boneInfo[0].bounds[1].z, 16.0f);
    EXPECT_EQ(g_materials, std::vector<std::string>{"mc/$default"});
    EXPECT_EQ(model->materialHandles[0], (Material *)(uintptr_t)(0x1000 + 16));

    std::string first = Console();
    EXPECT_NE(first.find("ERROR: Cannot find xmodel 'ghost'.\n"), std::string::npos);
    // The second load must return the same record, so the fallback is registered under the missing
    // name.
    EXPECT_EQ(Load("ghost"), model);
    EXPECT_EQ(Console(), first);    // found registered: nothing printed again
}

TEST_F(ModelRegistryTest, ReplacementKeepsTheNameAndRefusesTheDefaultModel)
{
    AddSimpleModel("good");
    AddSimpleModel("weapon");
    XModel *weapon = Load("weapon");
    XModel *good = Load("good");
    // The first argument is the source and the second the target: weapon keeps its own name but
    // afterwards shares the bone names and surfaces of good.
    XModelReplace(good, weapon);
    EXPECT_STREQ(weapon->name, "weapon");
    EXPECT_EQ(weapon->boneNames, good->boneNames);
    EXPECT_EQ(weapon->surfs, good->surfs);

    XModel *ghost = Load("ghost");
    Raised raised = RaiseOf([&] { XModelReplace(ghost, weapon); });
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_EQ(raised.message, "Could not load replacement model.");
    // The refusal must come before anything is written: weapon still has the surfaces from the
    // earlier replacement.
    EXPECT_EQ(weapon->surfs, good->surfs);
}

TEST_F(ModelRegistryTest, BasePoseMatchesAHandComputation)
{
    // Bone 1 turns 90 degrees about z and stands at (1, 0, 0); bone 2 hangs
    // from it 2 units along its own y, so in model space it lies along -x.
    mw::PartsFile parts;
    parts.rootCount = 1;
    // The rotation is given as 16-bit parts of a quaternion: 23170 / 32767 is about 0.7071, the
    // sine of 45 degrees, which is a turn of 90 degrees about z.
    parts.bones = {Root("root"), Child("turn", 0, {1, 0, 0}, 0, 0, 23170), Child("tip", 1, {0, 2, 0})};
    mw::SurfsFile surfs;
    surfs.surfs = {Square()};
    AddModel("pose", SimpleModel("pose", parts), parts, surfs);
    XModel *model = Load("pose");
    ASSERT_FALSE(XModelBad(model)) << Console();

    const BoneMatrix &root = model->baseMat[0];
    EXPECT_EQ(root.quat.w, 1.0f);
    EXPECT_EQ(root.transWeight, 2.0f);
    const float s = 23170.0f / 32767.0f;
    // The file holds no w, so it is derived from the unit length and rounded to a whole number of
    // 1/32767 steps: the root is about 23169.54, which rounds to 23170.
    const float w = (float)floor(sqrt(32767.0 * 32767.0 - 23170.0 * 23170.0) + 0.5) / 32767.0f;
    const BoneMatrix &turn = model->baseMat[1];
    EXPECT_NEAR(turn.quat.z, s, 1e-6f);
    EXPECT_NEAR(turn.quat.w, w, 1e-6f);
    // Rounding leaves the quaternion slightly longer than 1 (squared length about 1.00002), so the
    // weight is 2 divided by that length and not exactly 2 as for the root.
    EXPECT_NEAR(turn.transWeight, 2.0f / (s * s + w * w), 1e-5f);
    EXPECT_NEAR(turn.trans.x, 1.0f, 1e-6f);
    const BoneMatrix &tip = model->baseMat[2];
    EXPECT_NEAR(tip.quat.z, s * 1.0f, 1e-6f);    // the parent's rotation, times the identity
    // The quarter turn takes the offset (0, 2, 0) to (-2, 0, 0); adding the parent's position (1,
    // 0, 0) gives (-1, 0, 0).
    EXPECT_NEAR(tip.trans.x, -1.0f, 1e-4f);
    EXPECT_NEAR(tip.trans.y, 0.0f, 1e-4f);

    uint8_t index = 0;
    // The third argument is an offset added to the bone's own index: bone 2 with offset 10 gives
    // 12.
    EXPECT_TRUE(XModelGetBoneIndex(model, model->boneNames[2], 10, &index));
    EXPECT_EQ(index, 12);
    EXPECT_FALSE(XModelGetBoneIndex(model, Scr_InternString("nothing", 0, 0), 0, &index));
}

TEST_F(ModelRegistryTest, BoundsFollowTheAxis)
{
    mw::SurfsFile surfs;
    surfs.surfs = {Square(2.0f)};
    AddModel("box", SimpleModel("box", TwoBones()), TwoBones(), surfs);
    XModel *model = Load("box");
    ASSERT_FALSE(XModelBad(model));
    Vec3 mins, maxs;
    XModelGetBounds(model, &mins, &maxs);
    EXPECT_FLOAT_EQ(mins.x, 0.0f);
    EXPECT_FLOAT_EQ(maxs.y, 1.0f);
    EXPECT_FLOAT_EQ(mins.z, 2.0f);
    // A quarter turn about z: x' = -y, y' = x.
    const float axis[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // The axis goes between the two outputs. With x and y both from 0 to 1, x' = -y covers -1 to 0
    // and y' = x covers 0 to 1, so minimum and maximum must be sorted again after the turn.
    XModelCalcBounds(model, &mins, axis, &maxs);
    EXPECT_FLOAT_EQ(mins.x, -1.0f);
    EXPECT_FLOAT_EQ(maxs.x, 0.0f);
    EXPECT_FLOAT_EQ(maxs.y, 1.0f);
    EXPECT_EQ(XModelReleaseSurfaceBuffers(model), 1);
}

TEST(ModelTraceTest, SegmentsAgainstOneTriangle)
{
    struct Case
    {
        const char *what;
        Vec3 start, end;
        int bone;           // -1: no hit
        float fraction;
    };
    // A hit is reported 0.125 in front of the plane: from z = 1 to -1 that is (1 - 0.125) / 2.
    // Starting 0.1 in front would give a negative fraction, which is clamped to 0. A segment must
    // start in front of the plane and end behind it, so touching it at either end is a miss. The
    // tolerance case has x + y = 1.0005, just over the slanted edge.
    const Case cases[] = {
        {"straight down through it", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, 3, 0.875f / 2},
        {"starting on the plane", {0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}, -1, 1},
        {"ending on the plane", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, -1, 1},
        {"starting 0.1 in front", {0.25f, 0.25f, 0.1f}, {0.25f, 0.25f, -1}, 3, 0},
        {"beside the triangle", {0.9f, 0.9f, 1}, {0.9f, 0.9f, -1}, -1, 1},
        {"within the edge tolerance", {0.5005f, 0.5f, 1}, {0.5005f, 0.5f, -1}, 3, 0.875f / 2},
        {"from behind", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, -1, 1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TraceModel tm;
        XModelTraceResult trace = FreshTrace();
        EXPECT_EQ(XModelTraceLine(c.start, c.end, &tm.model, &trace, 0x1), c.bone);
        EXPECT_FLOAT_EQ(trace.fraction, c.fraction);
        if (c.bone >= 0)
        {
            EXPECT_EQ(trace.normal.z, 1.0f);
            EXPECT_EQ(trace.surfaceFlags, 0x100);
            EXPECT_FALSE(trace.startsolid);
            EXPECT_FALSE(trace.allsolid);
        }
    }
}

TEST(ModelTraceTest, NearestSurfaceWinsAndFiltersApply)
{
    // The lower surface comes first in the array, so the second one has to replace a hit already
    // found: 0.34375 for the upper against 0.46875 for the lower.
    TraceModel tm(2);
    Vec3 start = {0.2f, 0.2f, 2}, end = {0.2f, 0.2f, -2};
    XModelTraceResult trace = FreshTrace();
    EXPECT_EQ(XModelTraceLine(start, end, &tm.model, &trace, 0x1), 4);     // the upper surface
    EXPECT_FLOAT_EQ(trace.fraction, (1.5f - 0.125f) / 4);
    EXPECT_EQ(trace.surfaceFlags, 0x200);

    // A limit closer than any hit keeps the trace as it was.
    trace = FreshTrace();
    // The incoming fraction is a limit: both surfaces lie beyond 0.2, so neither may count.
    trace.fraction = 0.2f;
    EXPECT_EQ(XModelTraceLine(start, end, &tm.model, &trace, 0x1), -1);
    EXPECT_FLOAT_EQ(trace.fraction, 0.2f);

    trace = FreshTrace();
    EXPECT_EQ(XModelTraceLine(start, end, &tm.model, &trace, 0x2), -1);     // contents miss the mask
    // The mask matches again here, so the miss comes from collLod alone: a negative value turns
    // the trace off.
    tm.model.collLod = -1;
    EXPECT_EQ(XModelTraceLine(start, end, &tm.model, &trace, 0x1), -1);
    EXPECT_FLOAT_EQ(trace.fraction, 1.0f);
    EXPECT_TRUE(trace.startsolid);
}

namespace
{
// A surface of n triangles over 3n vertices whose positions are their index.
struct WalkSurface
{
    std::vector<uint8_t> verts;
    std::vector<uint16_t> indices;
    std::vector<XSurfaceCollisionNode> nodes;
    std::vector<uint16_t> leafs;
    XSurfaceCollisionTree tree = {};
    XRigidVertList list = {};
    XSurface surf = {};

    explicit WalkSurface(int triCount)
    {
        // Resizing fills the vertices with zeros; only the position at the start of each one is
        // then written. Triangle t owns vertices 3t to 3t + 2.
        verts.resize((size_t)(XSURFACE_VERTEX_SIZE * 3 * triCount));
        for (int v = 0; v < 3 * triCount; ++v)
        {
            float p[3] = {(float)v, 0, 0};
            memcpy(&verts[(size_t)(XSURFACE_VERTEX_SIZE * v)], p, sizeof(p));
            indices.push_back((uint16_t)v);
        }
        surf.triCount = (uint16_t)triCount;
        surf.vertCount = (uint16_t)(3 * triCount);
        // With scale 1 and no translation, the bounds of a query are already in the units of the
        // node boxes.
        tree.scale = {1, 1, 1};
    }

    // Call this after nodes and leafs are filled: it stores pointers into the vectors, which a
    // later push could move. The result points into this object and is valid only as long as it
    // lives.
    XSurface *Finish()
    {
        tree.nodeCount = (uint32_t)nodes.size();
        tree.nodes = nodes.data();
        tree.leafCount = (uint32_t)leafs.size();
        tree.leafs = leafs.data();
        list.triCount = surf.triCount;
        list.collisionTree = &tree;
        surf.verts = verts.data();
        surf.triIndices = indices.data();
        surf.vertListCount = 1;
        surf.vertList = &list;
        return &surf;
    }

    // Boxes extend in x only. The top bit of count makes begin an index into the leaves, with the
    // low bits as their number; without it, begin and count name child nodes. So 0x8001 is one
    // leaf.
    static XSurfaceCollisionNode Node(uint16_t lo, uint16_t hi, uint16_t begin, uint16_t count)
    {
        return {{lo, 0, 0}, {hi, 0, 0}, begin, count};
    }
};

struct Visits
{
    std::vector<int> firstVerts;    // the first vertex of each triangle
    // The default of -1 never equals the number of visits, so the walk is not stopped.
    int stopAfter = -1;
    // Must be set to the surface's first vertex before the walk, as the callback works out vertex
    // numbers from it.
    const uint8_t *base = nullptr;
};

// Turns the pointer back into a vertex number and checks that the corners are three vertices in a
// row. Returning false asks the walk to stop, which happens on visit number stopAfter, after that
// triangle is recorded.
bool Visit(void *context, const uint8_t *v0, const uint8_t *v1, const uint8_t *v2)
{
    Visits *visits = (Visits *)context;
    int first = (int)((v0 - visits->base) / XSURFACE_VERTEX_SIZE);
    EXPECT_EQ(v1, v0 + XSURFACE_VERTEX_SIZE);
    EXPECT_EQ(v2, v0 + 2 * XSURFACE_VERTEX_SIZE);
    visits->firstVerts.push_back(first);
    return (int)visits->firstVerts.size() != visits->stopAfter;
}

const Vec3 kAll = {0, 0, 0};
const Vec3 kAllMax = {60000, 0, 0};
} // namespace

TEST(SurfaceWalkTest, LeafWithTheTopBitNamesTwoTriangles)
{
    WalkSurface ws(8);
    ws.nodes = {WalkSurface::Node(0, 100, 0, 0x8001)};
    ws.leafs = {0x8005};
    XSurface *surf = ws.Finish();
    Visits visits;
    visits.base = ws.verts.data();
    EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, surf, kAll, kAllMax, Visit, &visits), XSURFACE_VISIT_DONE);
    EXPECT_EQ(visits.firstVerts, (std::vector<int>{15, 18}));   // triangles 5 and 6
}

TEST(SurfaceWalkTest, OnlyNodesMeetingTheBoxAreOpened)
{
    WalkSurface ws(4);
    // Root over two children: [0, 10] with triangle 0, [20, 30] with 1 and 2.
    ws.nodes = {WalkSurface::Node(0, 30, 1, 2), WalkSurface::Node(0, 10, 0, 0x8001),
                WalkSurface::Node(20, 30, 1, 0x8001)};
    ws.leafs = {0, 0x8001};
    // The offset moves the query and not the nodes: 12 to 18 becomes 12.5 to 18.5, which still
    // falls in the gap between 10 and 20.
    ws.tree.trans = {0.5f, 0, 0};   // quantized x = (x + 0.5) * 1
    XSurface *surf = ws.Finish();
    struct Case
    {
        float lo, hi;
        std::vector<int> firstVerts;
    };
    // Only node boxes are tested, not the triangles: 25 to 26 finds triangles 1 and 2 although
    // their vertices lie at x = 3 to 8.
    const Case cases[] = {
        {0, 5, {0}},
        {25, 26, {3, 6}},
        {12, 18, {}},
        {-100, 100, {0, 3, 6}},
    };
    for (const Case &c : cases)
    {
        Visits visits;
        visits.base = ws.verts.data();
        EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, surf, {c.lo, 0, 0}, {c.hi, 0, 0}, Visit, &visits),
                  XSURFACE_VISIT_DONE);
        std::sort(visits.firstVerts.begin(), visits.firstVerts.end());
        EXPECT_EQ(visits.firstVerts, c.firstVerts) << c.lo << ".." << c.hi;
    }
}

// A hundred inner nodes pending at once: no triangle is missed, and a stop
// by the callback reads differently from the end of the walk.
TEST(SurfaceWalkTest, ManyPendingRangesVisitEveryTriangle)
{
    const int inner = 100;
    WalkSurface ws(2 * inner);
    ws.nodes.push_back(WalkSurface::Node(0, 100, 1, inner));
    // Inner node 1 + i has the single child 101 + i, which the next loop adds. The order of the
    // two loops keeps these indices right.
    for (int i = 0; i < inner; ++i)
        ws.nodes.push_back(WalkSurface::Node(0, 100, (uint16_t)(1 + inner + i), 1));
    for (int i = 0; i < inner; ++i)
    {
        ws.nodes.push_back(WalkSurface::Node(0, 100, (uint16_t)i, 0x8001));
        // Leaf i names triangles 2i and 2i + 1, so the hundred leaves cover all 200 triangles
        // once.
        ws.leafs.push_back((uint16_t)(0x8000 + 2 * i));
    }
    XSurface *surf = ws.Finish();
    Visits visits;
    visits.base = ws.verts.data();
    EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, surf, kAll, kAllMax, Visit, &visits), XSURFACE_VISIT_DONE);
    std::sort(visits.firstVerts.begin(), visits.firstVerts.end());
    // Stops the test here on a wrong count, since the loop below indexes that many entries. After
    // sorting, a missing or repeated triangle would break the 3t sequence.
    ASSERT_EQ(visits.firstVerts.size(), (size_t)(2 * inner));
    for (int t = 0; t < 2 * inner; ++t)
        EXPECT_EQ(visits.firstVerts[(size_t)t], 3 * t);

    Visits stopping;
    stopping.base = ws.verts.data();
    // Each leaf holds two triangles, so a stop at the third falls in the middle of a leaf and its
    // second triangle must not be reported.
    stopping.stopAfter = 3;
    EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, surf, kAll, kAllMax, Visit, &stopping), XSURFACE_VISIT_STOPPED);
    EXPECT_EQ(stopping.firstVerts.size(), 3u);
}

TEST(SurfaceWalkTest, MalformedTreesEndTheWalk)
{
    struct Case
    {
        const char *what;
        std::vector<XSurfaceCollisionNode> nodes;
        std::vector<uint16_t> leafs;
    };
    // Each tree breaks one range. In the last, leaf 0x8003 names triangles 3 and 4: the first is
    // valid, but the surface has only 0 to 3, so the second one of a pair has to be checked too.
    const Case cases[] = {
        {"a loop back to the root", {WalkSurface::Node(0, 100, 0, 1)}, {}},
        {"children past the nodes", {WalkSurface::Node(0, 100, 1, 5)}, {}},
        {"leaves past the leaves", {WalkSurface::Node(0, 100, 0, 0x8003)}, {0}},
        {"a triangle past the surface", {WalkSurface::Node(0, 100, 0, 0x8001)}, {0x8003}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        WalkSurface ws(4);
        ws.nodes = c.nodes;
        ws.leafs = c.leafs;
        Visits visits;
        visits.base = ws.verts.data();
        EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, ws.Finish(), kAll, kAllMax, Visit, &visits),
                  XSURFACE_VISIT_BAD_TREE);
    }
}

TEST_F(ModelRegistryTest, LoadedSurfaceTreesAreWalked)
{
    mw::SurfsFile surfs;
    surfs.surfs = {Square()};
    mw::VertList list;
    list.vertCount = 4;
    list.triCount = 2;
    list.hasTree = true;
    // Scale 100 spreads the unit square over 0 to 100, the range of the root box set below.
    list.treeScale = {100, 100, 100};
    mw::TreeNode root;
    root.maxs[0] = root.maxs[1] = root.maxs[2] = 100;
    root.childCount = 0x8001;
    list.nodes = {root};
    list.leafs = {0x8000};
    surfs.surfs[0].vertLists = {list};
    AddModel("decal", SimpleModel("decal", TwoBones()), TwoBones(), surfs);
    XModel *model = Load("decal");
    ASSERT_FALSE(XModelBad(model)) << Console();
    std::vector<const uint8_t *> corners;
    // The lambda captures nothing, so the vector reaches it through the context pointer.
    auto collect = [](void *context, const uint8_t *v0, const uint8_t *v1, const uint8_t *v2) {
        auto *out = (std::vector<const uint8_t *> *)context;
        out->insert(out->end(), {v0, v1, v2});
        return true;
    };
    EXPECT_EQ(XSurfaceVisitTrianglesInBounds(0, &model->surfs[0], {0, 0, 0}, {1, 1, 0}, collect, &corners),
              XSURFACE_VISIT_DONE);
    const uint8_t *verts = model->surfs[0].verts;
    // The pointers must lead into the model's own vertices, 32 bytes apart. The square's triangles
    // are 0, 1, 2 and 0, 2, 3, compared unsorted, so the lower triangle of the pair must come
    // first.
    const std::vector<const uint8_t *> expected = {verts, verts + 32, verts + 64, verts, verts + 64, verts + 96};
    EXPECT_EQ(corners, expected);

    // A child range pointing back at its node is refused when loading.
    Hunk_ShutdownMemory();
    surfs.surfs[0].vertLists[0].nodes = {root, root};
    // Without the top bit the count names child nodes instead of leaves, which turns the valid
    // root into a node with one child node.
    surfs.surfs[0].vertLists[0].nodes[0].childCount = 1;
    surfs.surfs[0].vertLists[0].nodes[1].childCount = 1;
    AddModel("decal", SimpleModel("decal", TwoBones()), TwoBones(), surfs);
    // The bad tree costs the whole model: the load falls back to the default one, and the message
    // names the surface file, not the model.
    EXPECT_TRUE(XModelBad(Load("decal")));
    EXPECT_NE(Console().find("ERROR: xmodelsurfs 'decal_lod0' is corrupt\n"), std::string::npos);
}
