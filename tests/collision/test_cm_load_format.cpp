// The collision loader takes every map the file format allows: the largest
// brush count, a triangle index list with a partial triangle at its end,
// inline models without brushes, and trees whose children lie anywhere in
// their arrays; and it refuses what the format does not allow with the
// loader's messages.
#include "tests/collision/cm_test_support.h"
#include "tests/collision/cm_trace_probe.h"

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
typedef CollisionTest MapFormatTest;

std::vector<uint8_t> MapOf(const mw::World &world)
{
    return mw::BuildDirectory(31, mw::WorldLumps(world, 31));
}

TEST_F(MapFormatTest, BrushCountUpToSixteenBitsLoads)
{
    for (int count : {65535, 65536})
    {
        SCOPED_TRACE(count);
        mw::World w = mw::SampleWorld();
        const float mins[3] = {0, 0, 0}, maxs[3] = {8, 8, 8};
        w.brushes.resize((size_t)count, mw::BoxBrush(mins, maxs, 0));
        Raised raised = LoadClipMap(MapOf(w));
        if (count == 65535)
        {
            ASSERT_EQ(raised.code, -1) << raised.message;
            EXPECT_EQ(cm_clipMap.numBrushes, 65535);
            EXPECT_EQ(cm_clipMap.box_brush, &cm_clipMap.brushes[65535]);
            EXPECT_EQ(cm_clipMap.box_brush->contents, -1);
            EXPECT_EQ(cm_clipMap.brushes[65534].maxs.z, 8.0f);
        }
        else
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            EXPECT_EQ(raised.message, "\x15" "CMod_LoadBrushes: cm.numBrushes exceeded");
        }
    }
}

// A brush whose side count takes the axial sides of the brushes after it is
// refused at that brush, before its further sides are stored: those would
// not fit the array sized by the side lump for all brushes. The door is
// flattened to the origin so that its axial distances read as plane 0.
TEST_F(MapFormatTest, BrushTakingTheSidesOfLaterBrushesIsRefused)
{
    mw::World w = mw::SampleWorld();
    mw::Brush &door = w.brushes[2];
    for (int axis = 0; axis < 3; ++axis)
        door.mins[axis] = door.maxs[axis] = 0;
    std::vector<mw::Lump> lumps = mw::WorldLumps(w, 31);
    for (mw::Lump &lump : lumps)
        if (lump.id == 8)
            lump.bytes[4] = 13;   // the ramp's 7 sides and the door's 6
    Raised raised = LoadClipMap(mw::BuildDirectory(31, lumps));
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("CMod_LoadBrushes: side count 13 out of range (7)"), std::string::npos)
        << raised.message;
}

// Indices after the last whole triangle are not read, whatever they hold.
TEST_F(MapFormatTest, PartialTriangleAtTheEndIsIgnored)
{
    for (std::vector<uint16_t> extra : {std::vector<uint16_t>{0}, std::vector<uint16_t>{3, 60000}})
    {
        SCOPED_TRACE(extra.size());
        mw::World w = mw::SampleWorld();
        w.triIndices.insert(w.triIndices.end(), extra.begin(), extra.end());
        Raised raised = LoadClipMap(MapOf(w));
        ASSERT_EQ(raised.code, -1) << raised.message;
        EXPECT_EQ(cm_clipMap.triCount, 2);
        EXPECT_EQ(cm_clipMap.triIndices[5], 3);
    }
}

TEST_F(MapFormatTest, InlineModelWithoutBrushesLoadsWhateverItsFirstBrush)
{
    for (uint32_t first : {3u, 65536u, 0xffffffffu})
    {
        SCOPED_TRACE(first);
        mw::World w = mw::SampleWorld();
        w.models[1].firstBrush = first;
        w.models[1].brushCount = 0;
        Raised raised = LoadClipMap(MapOf(w));
        ASSERT_EQ(raised.code, -1) << raised.message;
        EXPECT_EQ(cm_clipMap.cmodels[1].leaf.leafBrushNode, 0);
        EXPECT_EQ(cm_clipMap.cmodels[1].leaf.brushContents, 0);
    }
}

TEST_F(MapFormatTest, ModelBrushListBeyondSixteenBitsIsRefused)
{
    struct Case
    {
        uint32_t first, count;
        const char *expected;
    } cases[] = {
        {0, 70000, "\x15" "CMod_LoadSubmodelBrushNodes: leafBrushes exceeded"},
        {65535, 2, "\x15" "CMod_LoadSubmodelBrushNodes: leafBrushes exceeded"},
        {0xfffffff0u, 0x20, "\x15" "CMod_LoadSubmodelBrushNodes: leafBrushes exceeded"},
        // Within 16 bits but past the map's brushes: the range error.
        {2, 2, "CMod_LoadSubmodels: brushes"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.first);
        mw::World w = mw::SampleWorld();
        w.models[1].firstBrush = c.first;
        w.models[1].brushCount = c.count;
        Raised raised = LoadClipMap(MapOf(w));
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find(c.expected), std::string::npos) << raised.message;
    }
}

TEST_F(MapFormatTest, ChildrenMayComeBeforeTheirParents)
{
    // The ramp lies at x >= 0 in leaf 0; the descent through node 2 and
    // node 1 must find it as the single node of the sample world does.
    const Vec3 inRamp = {8, 0, 4};
    ASSERT_EQ(LoadClipMap(MapOf(mw::SampleWorld())).code, -1);
    int expected = CM_PointContents(inRamp, 0);
    ASSERT_NE(expected, 0);
    Com_FreeBsp();
    Raised raised = LoadClipMap(MapOf(ReorderedTreesWorld()), "reordered");
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(cm_clipMap.nodes[2].children[0], 1);
    EXPECT_EQ(cm_clipMap.aabbTrees[2].u, 0u);
    EXPECT_EQ(CM_PointContents(inRamp, 0), expected);
}

// The walks down the world's nodes recurse once a level and go both ways
// at a split: a node named twice as a child would make a chain of them cost
// twice as much at each link, and a chain longer than the depth limit would
// outrun the stack. A chain of the sample's one split as long as the limit
// finds what the sample does.
TEST_F(MapFormatTest, NodesHaveOneParentAndBoundedDepth)
{
    auto chain = [](int length) {
        mw::World w = mw::SampleWorld();
        w.nodes.clear();
        for (int i = 0; i < length; ++i)
            w.nodes.push_back({0, {i + 1 < length ? i + 1 : -1, -2}});
        return w;
    };
    const Vec3 inRamp = {8, 0, 4};
    ASSERT_EQ(LoadClipMap(MapOf(mw::SampleWorld())).code, -1);
    int expected = CM_PointContents(inRamp, 0);
    Com_FreeBsp();
    Raised raised = LoadClipMap(MapOf(chain(CM_TREE_DEPTH_LIMIT)), "mp_chain");
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(CM_PointContents(inRamp, 0), expected);
    (void)TraceProbe();   // every walk down the whole chain and back
    Com_FreeBsp();

    struct Case
    {
        const char *what;
        mw::World world;
        const char *expected;
    } cases[] = {
        {"a level too deep", chain(CM_TREE_DEPTH_LIMIT + 1), "CMod_LoadNodes: node 1024 lies deeper than 1024 levels"},
        {"one node both children", chain(3), "CMod_LoadNodes: child 2 has two parents"},
        {"two parents of one node", chain(3), "CMod_LoadNodes: child 2 has two parents"},
    };
    cases[1].world.nodes[1].children[1] = 2;
    cases[2].world.nodes[0].children[1] = 2;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        raised = LoadClipMap(MapOf(c.world), "mp_forged");
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find(c.expected), std::string::npos) << raised.message;
        EXPECT_NE(raised.message.find("mp_forged"), std::string::npos) << raised.message;
    }
}

// The terrain trees' walks in the physics world queries recurse once a
// level too: a chain as deep as the limit loads and answers, one level more
// is refused.
TEST_F(MapFormatTest, TerrainTreesHaveBoundedDepth)
{
    Raised raised = LoadClipMap(MapOf(TerrainChainWorld(CM_TREE_DEPTH_LIMIT)), "mp_chain");
    ASSERT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(cm_clipMap.aabbTreeCount, 2 * CM_TREE_DEPTH_LIMIT - 2);
    (void)TraceProbe();
    Com_FreeBsp();
    raised = LoadClipMap(MapOf(TerrainChainWorld(CM_TREE_DEPTH_LIMIT + 1)), "mp_forged");
    EXPECT_EQ(raised.code, ERR_DROP);
    EXPECT_NE(raised.message.find("CMod_LoadCollisionAabbTrees: tree "), std::string::npos) << raised.message;
    EXPECT_NE(raised.message.find(" lies deeper than 1024 levels in map mp_forged"), std::string::npos)
        << raised.message;
}

TEST_F(MapFormatTest, LoopsInTreesAreRefused)
{
    struct Case
    {
        const char *what;
        std::function<void(mw::World &)> forge;
        const char *expected;
    } cases[] = {
        {"node on itself", [](mw::World &w) { w.nodes[1].children[1] = 1; }, "CMod_LoadNodes: node 1 lies on a loop"},
        {"nodes round", [](mw::World &w) { w.nodes[1].children[0] = 0; }, "CMod_LoadNodes: node"},
        {"tree on itself", [](mw::World &w) { w.aabbTrees[0].childCount = 1, w.aabbTrees[0].u = 0; },
         "CMod_LoadCollisionAabbTrees: "},
        {"trees round",
         [](mw::World &w) {
             w.aabbTrees[1].childCount = 1;
             w.aabbTrees[1].u = 2;
         },
         "CMod_LoadCollisionAabbTrees: tree"},
        {"tree twice a child", [](mw::World &w) { w.aabbTrees[1].childCount = 1, w.aabbTrees[1].u = 0; },
         "CMod_LoadCollisionAabbTrees: "},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        mw::World w = ReorderedTreesWorld();
        c.forge(w);
        Raised raised = LoadClipMap(MapOf(w), "mp_looped");
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find(c.expected), std::string::npos) << raised.message;
        EXPECT_NE(raised.message.find("mp_looped"), std::string::npos) << raised.message;
    }
}
} // namespace
