// World geometry visitors over generated maps: what a box or a sphere sweep
// hands to a visitor, how the static and inline visitors keep it, and when
// a cached box query walks the map again.
#include <map>
#include <set>

#include "physics/physics.h"
#include "tests/collision/cm_trace_worlds.h"
#include "tests/collision/cm_world_support.h"

namespace
{
using namespace cmtest;

// Counts every brush and terrain node handed to it, with no capacity.
class CountingVisitor : public colgeom_visitor_t
{
public:
    void visit_brush(const CollisionBrush *brush) override { ++brushes[brush]; }
    void visit_tree_node(const CollisionAabbTree *node) override { ++nodes[node]; }
    void query_box(const Vec3 &, const Vec3 &, int, const Vec3 &) override {}
    std::map<const CollisionBrush *, int> brushes;
    std::map<const CollisionAabbTree *, int> nodes;
};

// A row of count boxes along x, each 8 wide with 8 between, one per leaf.
mw::WorldLayout BrushRow(int count)
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}};
    for (int i = 0; i < count; ++i)
        layout.brushes.push_back(Box(16.0f * i, 0, 0, 16.0f * i + 8, 8, 8, 0));
    layout.leafBrushes = 1;
    return layout;
}

// A grid of side x side boxes in the x-y plane, spaced like the row (the
// writer's tree puts a few in each leaf).
mw::WorldLayout BrushGrid(int side)
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}};
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            layout.brushes.push_back(Box(16.0f * i, 16.0f * j, 0, 16.0f * i + 8, 16.0f * j + 8, 8, 0));
    layout.leafBrushes = 1;
    return layout;
}

class VisitorTest : public TraceTest
{
protected:
    int TraceCount() const { return CM_GetTraceThreadContext(0)->traceCount; }
};

TEST_F(VisitorTest, BoxMeetingABrushOnlyAtAFaceVisitsIt)
{
    Load(BrushRow(2));   // boxes x 0..8 and 16..24
    struct Case
    {
        const char *name;
        Vec3 mins, maxs;
        int expected;
    };
    const Case cases[] = {
        {"meets the first's +x face", V(8, 0, 0), V(12, 8, 8), 1},
        {"meets the second's -x face", V(12, 0, 0), V(16, 8, 8), 1},
        {"meets both faces", V(8, 0, 0), V(16, 8, 8), 2},
        {"meets the top edge only", V(0, 8, 8), V(4, 12, 12), 1},
        {"in the gap", V(8.5f, 0, 0), V(15.5f, 8, 8), 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        static_colgeom_visitor_t visitor;
        CM_VisitBoxGeometry(c.mins, c.maxs, 1, &visitor);
        EXPECT_EQ(c.expected, visitor.brushCount);
        EXPECT_EQ(nullptr, visitor.checkStamp);
    }
}

TEST_F(VisitorTest, BrushInTwoLeavesIsListedOnceStaticallyAndPerLeafInline)
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}};
    layout.brushes.push_back(Box(-100, 0, 0, -90, 8, 8, 0));
    layout.brushes.push_back(Box(-50, 0, 0, 50, 8, 8, 0));   // the wide one
    layout.brushes.push_back(Box(90, 0, 0, 100, 8, 8, 0));
    layout.leafBrushes = 1;
    mw::World world = mw::BuildWorld(layout);
    int leavesOfWide = 0;
    for (const mw::Leaf &leaf : world.leaves)
        for (uint32_t k = 0; k < leaf.leafBrushCount; ++k)
            leavesOfWide += world.leafBrushes[leaf.firstLeafBrush + k] == 1;
    ASSERT_EQ(2, leavesOfWide);
    Load(world);
    const CollisionBrush *wide = &cm_clipMap.brushes[1];

    static_colgeom_visitor_t single;
    colgeom_visitor_inlined_t<200> inlined;
    const Vec3 extent = V(0, 0, 0);
    single.query_box(V(-200, -10, -10), V(200, 20, 20), 1, extent);
    inlined.query_box(V(-200, -10, -10), V(200, 20, 20), 1, extent);

    EXPECT_EQ(3, single.brushCount);
    int listed = 0, listedInline = 0;
    for (int i = 0; i < single.brushCount; ++i)
        listed += single.brushes[i] == wide;
    for (int i = 0; i < inlined.count; ++i)
    {
        EXPECT_EQ(1, inlined.entries[i].isBrush);
        listedInline += inlined.entries[i].brush == wide;
    }
    EXPECT_EQ(1, listed);
    EXPECT_EQ(2, listedInline);
    EXPECT_EQ(4, inlined.count);
}

// The cached query: only a box strictly inside the grown box, with the same
// mask, keeps the lists without a walk; for both list kinds.
TEST_F(VisitorTest, QueryBoxReusesOnlyStrictlyInsideWithTheSameMask)
{
    Load(BrushRow(4));   // boxes at x 0, 16, 32, 48
    struct Case
    {
        const char *name;
        Vec3 mins, maxs;
        int mask;
        bool walks;
    };
    // The first query: x 20..28 grown by 4 on each axis gives x 16..32, y -4..12, z -4..12.
    const Case cases[] = {
        {"strictly inside", V(17, -3, -3), V(31, 11, 11), 1, false},
        {"strictly inside, far from the first box", V(30, 10, 10), V(31, 11, 11), 1, false},
        {"touches the grown mins on x", V(16, 0, 0), V(24, 8, 8), 1, true},
        {"touches the grown maxs on z", V(20, 0, 0), V(28, 8, 12), 1, true},
        {"reaches out on y", V(20, 0, 0), V(28, 13, 8), 1, true},
        {"same box, another mask", V(20, 0, 0), V(28, 8, 8), 3, true},
    };
    const Vec3 extent = V(4, 4, 4);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        static_colgeom_visitor_t single;
        colgeom_visitor_inlined_t<500> inlined;
        single.query_box(V(20, 0, 0), V(28, 8, 8), 1, extent);
        inlined.query_box(V(20, 0, 0), V(28, 8, 8), 1, extent);
        ASSERT_EQ(2, single.brushCount);   // the grown box meets the boxes at 16 and 32
        ASSERT_EQ(2, inlined.count);
        EXPECT_EQ(16.0f, single.mins[0]);
        EXPECT_EQ(12.0f, inlined.maxs[2]);

        int before = TraceCount();
        single.query_box(c.mins, c.maxs, c.mask, extent);
        EXPECT_EQ(before + (c.walks ? 1 : 0), TraceCount());
        inlined.query_box(c.mins, c.maxs, c.mask, extent);
        EXPECT_EQ(before + (c.walks ? 2 : 0), TraceCount());
        if (!c.walks)
        {
            EXPECT_EQ(16.0f, single.mins[0]);
            EXPECT_EQ(2, single.brushCount);
            EXPECT_EQ(2, inlined.count);
        }
        else
        {
            EXPECT_EQ(c.mins.x - 4, single.mins[0]);
            EXPECT_EQ(c.maxs.z + 4, inlined.maxs[2]);
            EXPECT_EQ(c.mask, inlined.contentsMask);
        }
    }
}

TEST_F(VisitorTest, ListsDropWhatDoesNotFit)
{
    Load(BrushGrid(23));   // 529 brushes
    const Vec3 mins = V(-10, -10, -10), maxs = V(400, 400, 20);
    CountingVisitor all;
    CM_VisitBoxGeometry(mins, maxs, 1, &all);
    ASSERT_EQ(529u, all.brushes.size());

    static_colgeom_visitor_t single;
    single.query_box(mins, maxs, 1, V(0, 0, 0));
    EXPECT_EQ(COLGEOM_STATIC_BRUSHES, single.brushCount);
    std::set<const CollisionBrush *> distinct(single.brushes, single.brushes + single.brushCount);
    EXPECT_EQ(512u, distinct.size());

    // The 513th is dropped and nothing after it takes a place.
    const CollisionBrush *last = single.brushes[511];
    single.visit_brush(&cm_clipMap.brushes[0] == last ? &cm_clipMap.brushes[1] : &cm_clipMap.brushes[0]);
    std::set<const CollisionBrush *> held(single.brushes, single.brushes + 512);
    for (int i = 0; i < 529; ++i)
        if (!held.count(&cm_clipMap.brushes[i]))
        {
            single.visit_brush(&cm_clipMap.brushes[i]);
            break;
        }
    EXPECT_EQ(512, single.brushCount);
    EXPECT_EQ(last, single.brushes[511]);

    colgeom_visitor_inlined_t<500> inlined;
    inlined.query_box(mins, maxs, 1, V(0, 0, 0));
    EXPECT_EQ(500, inlined.count);
}

// A row of count leaves along x, 8 wide, each holding one box of its own
// (brush 3 + k in leaf k) and nothing else.
mw::World LeafChainWorld(int count)
{
    mw::World w = LeafRowWorld(std::vector<int>((size_t)count, 0), 8.0f);
    for (int k = 0; k < count; ++k)
    {
        const float mins[3] = {8.0f * k + 2, -4, -4}, maxs[3] = {8.0f * k + 6, 4, 4};
        w.leaves[(size_t)k] = {0, 0, 0, (uint32_t)w.leafBrushes.size(), 1};
        w.leafBrushes.push_back((uint32_t)w.brushes.size());
        w.brushes.push_back(mw::BoxBrush(mins, maxs, 0));
    }
    return w;
}

// A box over more than 1,024 leaves and a sweep through more than 256 hand
// over the geometry of every leaf, not of the first ones only.
TEST_F(VisitorTest, EveryLeafOfALargeQueryIsWalked)
{
    const int count = 1100;
    mw::World world = LeafChainWorld(count);
    const int first = (int)world.brushes.size() - count;
    TraceTest::Load(world);
    ASSERT_EQ(count, cm_clipMap.numLeafs);
    auto expectEveryBrush = [&](const CountingVisitor &v)
    {
        EXPECT_EQ((size_t)count, v.brushes.size());
        for (int k = 0; k < count; k += 99)
            EXPECT_EQ(1u, v.brushes.count(&cm_clipMap.brushes[first + k])) << k;
        EXPECT_EQ(1u, v.brushes.count(&cm_clipMap.brushes[first + count - 1]));
    };

    CountingVisitor box;
    CM_VisitBoxGeometry(V(-10, -1, -1), V(8.0f * count + 10, 1, 1), 1, &box);
    expectEveryBrush(box);

    CountingVisitor sweep;
    sweep.sweepStart[0] = -10;
    sweep.sweepEnd[0] = 8.0f * count + 10;
    sweep.radius = 1;
    sweep.contentsMask = 1;
    CM_VisitCapsuleGeometry(&sweep);
    expectEveryBrush(sweep);

    // Past the leaf lists' own limits, the leaf enumerations still stop
    // where their callers' lists end.
    uint16_t leaves[1024];
    LeafList list = {0, 1024, 0, leaves, {V(-10, -1, -1), V(8.0f * count + 10, 1, 1)}, 0};
    CM_BoxLeafnums(&list, 0);
    EXPECT_EQ(1024, list.count);
    EXPECT_EQ(1, list.overflowed);
    int sphereLeaves[256];
    SphereLeafList sphere = {0, 256, sphereLeaves};
    CM_SphereTraceLeafnums(V(-10, 0, 0), V(8.0f * count + 10, 0, 0), 1, 0, &sphere);
    EXPECT_EQ(256, sphere.count);
}

TEST_F(VisitorTest, SweepVisitsWhatItsSphereReaches)
{
    Load(BrushRow(8));   // boxes at x 0, 16, ..., 112; y and z 0..8
    struct Case
    {
        const char *name;
        Vec3 start, end;
        float radius;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"standing still inside the third box's grown bounds", V(36, 4, 12), V(36, 4, 12), 5, {2}},
        {"standing still beyond the grown bounds", V(36, 4, 14), V(36, 4, 14), 5, {}},
        {"along the row above it", V(-20, 4, 10), V(60, 4, 10), 3, {0, 1, 2, 3}},
        {"across the row over one gap", V(12, -20, 4), V(12, 30, 4), 2, {}},
        {"across the row, wide enough to reach both neighbours", V(12, -20, 4), V(12, 30, 4), 4, {0, 1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingVisitor v;
        memcpy(v.sweepStart, &c.start, sizeof(c.start));
        memcpy(v.sweepEnd, &c.end, sizeof(c.end));
        v.radius = c.radius;
        v.contentsMask = 1;
        CM_VisitCapsuleGeometry(&v);
        std::set<int> seen;
        for (const auto &b : v.brushes)
        {
            seen.insert((int)(b.first - cm_clipMap.brushes));
            EXPECT_EQ(1, b.second);
        }
        EXPECT_EQ(c.expected, seen);
        EXPECT_EQ(c.radius, v.radius4[3]);
    }
    // The other contents visit nothing.
    CountingVisitor other;
    other.sweepEnd[0] = 100;
    other.radius = 10;
    other.contentsMask = 0x20;
    CM_VisitCapsuleGeometry(&other);
    EXPECT_TRUE(other.brushes.empty());
}

// One leaf (and the empty half of the root's split) holding a row of eight
// boxes and a long box beside them that crosses every split of the leaf's
// brush tree: the tree walks must reach exactly the boxes the query meets.
class LeafBrushTreeTest : public VisitorTest
{
protected:
    void SetUp() override
    {
        VisitorTest::SetUp();
        mw::WorldLayout layout = BrushRow(8);   // brush i: x 16i .. 16i + 8, y and z 0 .. 8
        layout.brushes.push_back(Box(0, 20, 0, 120, 28, 8, 0));
        layout.leafBrushes = 64;
        Load(layout);
        ASSERT_LE(cm_clipMap.numLeafs, 2);   // the writer always splits the root once
        bool crossing = false;
        for (int i = 0; i < cm_clipMap.leafbrushNodesCount; ++i)
            crossing = crossing || cm_clipMap.leafbrushNodes[i].leafBrushCount < 0;
        ASSERT_TRUE(crossing);
    }

public:
    template <typename Visitor> static std::set<int> Seen(const Visitor &v)
    {
        std::set<int> seen;
        for (const auto &b : v.brushes)
            seen.insert((int)(b.first - cm_clipMap.brushes));
        return seen;
    }
};

TEST_F(LeafBrushTreeTest, BoxesMeetingFacesReachTheirBrushes)
{
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        CountingVisitor below, above;
        CM_VisitBoxGeometry(V(16.0f * i - 4, 0, 0), V(16.0f * i, 8, 8), 1, &below);
        EXPECT_EQ(std::set<int>({i}), Seen(below));
        CM_VisitBoxGeometry(V(16.0f * i + 8, 0, 0), V(16.0f * i + 12, 8, 8), 1, &above);
        EXPECT_EQ(std::set<int>({i}), Seen(above));
    }
    CountingVisitor across;
    CM_VisitBoxGeometry(V(30, 10, 0), V(90, 20, 8), 1, &across);
    EXPECT_EQ(std::set<int>({8}), Seen(across));
}

// Abutting boxes in one leaf: the brush tree splits on their shared faces,
// and a box that ends on such a face meets the brushes on both sides.
TEST_F(VisitorTest, BoxEndingOnASplitFaceMeetsBothSides)
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 0x10, 1}};
    for (int i = 0; i < 8; ++i)
        layout.brushes.push_back(Box(8.0f * i, 0, 0, 8.0f * i + 8, 8, 8, 0));
    layout.leafBrushes = 64;
    Load(layout);
    for (int k = 1; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        CountingVisitor below, above;
        CM_VisitBoxGeometry(V(8.0f * k - 2, 2, 2), V(8.0f * k, 6, 6), 1, &below);
        EXPECT_EQ(std::set<int>({k - 1, k}), LeafBrushTreeTest::Seen(below));
        CM_VisitBoxGeometry(V(8.0f * k, 2, 2), V(8.0f * k + 2, 6, 6), 1, &above);
        EXPECT_EQ(std::set<int>({k - 1, k}), LeafBrushTreeTest::Seen(above));
    }
}

TEST_F(LeafBrushTreeTest, SweepsReachWhatTheyPass)
{
    struct Case
    {
        const char *name;
        Vec3 start, end;
        float radius;
        std::set<int> expected;
    };
    const Case cases[] = {
        {"along the row", V(-20, 4, 4), V(140, 4, 4), 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"along the row backwards", V(140, 4, 4), V(-20, 4, 4), 2, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"along the long box", V(-20, 24, 4), V(140, 24, 4), 2, {8}},
        {"from the first box's gap to the last box", V(12, 4, 4), V(116, 4, 4), 1, {1, 2, 3, 4, 5, 6, 7}},
        {"into the fifth box and back out", V(68, -30, 4), V(68, 4, 4), 1, {4}},
        {"across row and long box", V(100, -30, 4), V(100, 40, 4), 1, {6, 8}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingVisitor v;
        memcpy(v.sweepStart, &c.start, sizeof(c.start));
        memcpy(v.sweepEnd, &c.end, sizeof(c.end));
        v.radius = c.radius;
        v.contentsMask = 1;
        CM_VisitCapsuleGeometry(&v);
        EXPECT_EQ(c.expected, Seen(v));
    }
}

// Terrain: each partition the box or sweep reaches, once per query, and
// only for a mask that shares its material's contents.
TEST_F(VisitorTest, TerrainPartitionsComeOncePerQuery)
{
    Load(TerrainLayout({}));   // patches at x 0, 300 (water), 600
    struct Case
    {
        const char *name;
        Vec3 mins, maxs;
        int mask;
        size_t partitions;
    };
    const Case cases[] = {
        {"the first patch", V(10, 10, -1), V(20, 20, 1), 1, 1},
        {"all three", V(-10, -10, -1), V(710, 110, 1), 1, 3},
        {"all three, water only", V(-10, -10, -1), V(710, 110, 1), 0x20, 1},
        {"above them", V(-10, -10, 10), V(710, 110, 12), 1, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingVisitor v;
        CM_VisitBoxGeometry(c.mins, c.maxs, c.mask, &v);
        EXPECT_EQ(c.partitions, v.nodes.size());
        for (const auto &n : v.nodes)
        {
            EXPECT_EQ(1, n.second);
            EXPECT_EQ(0, n.first->childCount);
        }
        static_colgeom_visitor_t single;
        single.query_box(c.mins, c.maxs, c.mask, V(0, 0, 0));
        EXPECT_EQ((int)c.partitions, single.nodeCount);
    }
    CountingVisitor sweep;
    sweep.sweepStart[0] = -50;
    sweep.sweepStart[1] = sweep.sweepEnd[1] = 50;
    sweep.sweepEnd[0] = 750;
    sweep.radius = 2;
    sweep.contentsMask = 1;
    CM_VisitCapsuleGeometry(&sweep);
    EXPECT_EQ(3u, sweep.nodes.size());
}

// The inline list is the form the brush-list traces take: a rope's ray
// meets what its visitor gathered.
TEST_F(VisitorTest, InlineListFeedsTheBrushListTrace)
{
    Load(BrushRow(3));
    colgeom_visitor_inlined_t<200> v;
    v.query_box(V(-10, -10, -10), V(50, 20, 20), 1, V(1, 1, 1));
    ASSERT_GE(v.count, 3);
    TraceResult result = Fresh();
    int hit = -1;
    CM_RayTraceBrushList(&result, V(-20, 4, 4), V(60, 4, 4), v.entries, v.count, &hit);
    EXPECT_LT(result.fraction, 1.0f);
    EXPECT_NEAR(0.25f, result.fraction, 0.01f);

    // A destroyed visitor answers to the root's table only.
    v.destroy(0);
    colgeom_visitor_inlined_t<200> *made = new colgeom_visitor_inlined_t<200>;
    made->destroy(1);
}
}   // namespace
