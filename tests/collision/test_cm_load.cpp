// The collision map built from a generated compiled map: records, the
// leaf-brush trees, default visibility, the filtered entity string, trace
// contexts, and refusals of maps whose records point out of range.
#include "tests/collision/cm_test_support.h"

#include <string.h>

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
// GoogleTest takes the suite name from the fixture's name, so the alias lists these tests under a
// name of their own.
typedef CollisionTest ClipMapTest;

// Versions from 19 on are written with a lump directory, older ones in the fixed layout. The
// versions 14, 18, 22 and 31 below thus take each path twice.
std::vector<uint8_t> MapOf(const mw::World &world, uint32_t version)
{
    std::vector<mw::Lump> lumps = mw::WorldLumps(world, version);
    return version >= 19 ? mw::BuildDirectory(version, lumps) : mw::BuildFixed(version, lumps);
}

TEST_F(ClipMapTest, SampleWorldLoadsFromBothGenerations)
{
    for (uint32_t version : {14u, 18u, 22u, 31u})
    {
        SCOPED_TRACE(version);
        Raised raised = LoadClipMap(MapOf(mw::SampleWorld(), version));
        // A code of -1 means that no error was raised. The checks below read the loaded map, so a
        // failed load has to end the test here.
        ASSERT_EQ(raised.code, -1) << raised.message;
        const ClipMap &c = cm_clipMap;
        EXPECT_EQ(c.isInUse, 1);
        EXPECT_EQ(c.numMaterials, 3);
        EXPECT_EQ(c.materials[1].contentFlags, 1);   // bits 0x4 and 0x20000000 dropped
        // An entry with an empty name can be read just before the first material, so the pointer
        // does not mark the start of its storage.
        EXPECT_EQ(c.materials[-1].name[0], 0);
        // Types 0 to 2 name the axis of an axial plane; 3 stands for a sloped one.
        EXPECT_EQ(c.planes[0].type, 0);
        EXPECT_EQ(c.planes[1].type, 2);
        EXPECT_EQ(c.planes[2].type, 3);
        EXPECT_EQ(c.planes[2].signbits, 1);
        ASSERT_EQ(c.numBrushes, 3);
        // The six axial sides of a brush become its mins and maxs, and just the further sides are
        // stored. The ramp has seven sides, which leaves one; the room is a plain box and its
        // sides pointer stays null.
        EXPECT_EQ(c.numBrushSides, 1);
        EXPECT_EQ(c.brushes[1].numsides, 1u);
        EXPECT_EQ(c.brushes[1].sides->plane, &c.planes[2]);
        EXPECT_EQ(c.brushes[1].maxs.z, 32.0f);
        EXPECT_EQ(c.brushes[1].firstAdjacentSideOffsets[0][1], 1);   // after min x's one edge
        EXPECT_EQ(c.brushes[1].sides->firstAdjacentSideOffset, 3);
        EXPECT_EQ(c.brushes[0].numVerts, 2);
        // Brushes share one vertex array: brush 0 takes two entries, so brush 1 starts at the
        // third.
        EXPECT_EQ(c.brushes[1].verts, c.brushVerts + 2);
        EXPECT_EQ(c.brushes[0].sides, nullptr);
        // The box brush takes one extra entry after the map's own brushes, so the array holds
        // numBrushes + 1 records. It is not part of the count.
        EXPECT_EQ(c.box_brush, &c.brushes[3]);
        EXPECT_EQ(c.box_brush->contents, -1);
        // Leaf 0 holds the room and the ramp; leaf 1 has no brushes.
        EXPECT_EQ(c.leafs[0].brushContents, 1);
        EXPECT_EQ(c.leafs[0].terrainContents, 0x10000);
        EXPECT_EQ(c.leafs[0].mins.x, -64.125f);
        // Node index 0 stands for "no brush list", so a leaf without brushes must not be read as
        // owning node 0.
        EXPECT_EQ(c.leafs[1].leafBrushNode, 0);
        EXPECT_EQ(c.leafs[1].maxs.x, 0.0f);
        const LeafBrushNode &root = c.leafbrushNodes[c.leafs[0].leafBrushNode];
        // Two brushes stay together in one list; a count above zero marks a node that holds
        // brushes instead of children.
        EXPECT_EQ(root.leafBrushCount, 2);
        // The door model: mins and maxs widened by one, its own brush list.
        EXPECT_EQ(c.cmodels[1].mins.x, -9.0f);
        EXPECT_EQ(c.cmodels[1].maxs.z, 97.0f);
        EXPECT_EQ(c.leafbrushNodes[c.cmodels[1].leaf.leafBrushNode].data.leaf.brushes[0], 2);
        float mins[3], maxs[3];
        CM_ModelBounds(1, mins, maxs);
        EXPECT_EQ(maxs[1], 65.0f);
        EXPECT_EQ(CM_GetModelSurfaceFlags(1), 0x100);
        EXPECT_EQ(CM_GetModelSurfaceFlags(9), 0);
        // Terrain.
        EXPECT_EQ(c.triCount, 2);
        EXPECT_EQ(c.partitions[0].borders, c.borders);
        // For a tree with children u is the index of its first child; for one without children it
        // is a partition index.
        EXPECT_EQ(c.aabbTrees[0].u, 1u);
        // No visibility lump: everything sees everything.
        EXPECT_EQ(c.vised, 0);
        EXPECT_EQ(c.numClusters, 1);
        // One cluster would need a single bit, but the row made up for it is eight bytes long, and
        // byte 7 is its last.
        EXPECT_EQ(c.clusterBytes, 8);
        EXPECT_EQ(c.visibility[7], 0xff);
        // Filtered: the light without "pl#", the group and the model.
        EXPECT_STREQ(CM_GetMapEntityString(), "{\n\"classname\" \"worldspawn\"\n}"
                                             "\n{\n\"classname\" \"light\"\n\"pl#\" \"2\"\n}"
                                             "\n{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*1\"\n}");
        // The stored length includes the terminating null, hence the + 1.
        EXPECT_EQ(c.mapEnts->numEntityChars, (int)strlen(c.mapEnts->entityString) + 1);
        Com_FreeBsp();
    }
}

TEST_F(ClipMapTest, TraceContextsAreGivenToTracingSlotsOnly)
{
    // Registered before the load, so that the count of three workers is in place when the contexts
    // are given out.
    Dvar_RegisterInt("r_smp_worker_threads", 3, 2, 8, 0, "workers");
    ASSERT_EQ(LoadClipMap(MapOf(mw::SampleWorld(), 31)).code, -1);
    for (int slot = 0; slot < CM_TRACE_THREAD_SLOTS; ++slot)
    {
        // With three workers, slots 0 to 4 and slot 10 have a context. The others return null, so
        // callers have to check before they use it.
        bool expected = slot <= 4 || slot == 10;
        TraceThreadContext *context = CM_GetTraceThreadContext(slot);
        EXPECT_EQ(context != nullptr, expected) << slot;
        if (context)
        {
            // The context holds a box brush of its own by value, set up with all content bits like
            // the map's.
            EXPECT_EQ(context->box_brush.contents, -1);
            EXPECT_EQ(context->partitionTraceCounts[0], 0);
        }
    }
}

TEST_F(ClipMapTest, SameNameAgainIsANoOp)
{
    ASSERT_EQ(LoadClipMap(MapOf(mw::SampleWorld(), 31), "Test").code, -1);
    const Plane *planes = cm_clipMap.planes;
    int checksum;
    // Names are compared without regard to case, so "tEST" matches the loaded "Test". The
    // unchanged planes pointer shows that nothing was built again.
    ASSERT_EQ(RaiseOf([&] { CM_LoadMap("tEST", &checksum); }).code, -1);
    EXPECT_EQ(cm_clipMap.planes, planes);
    ASSERT_EQ(RaiseOf([&] { CM_LoadMap("other", &checksum); }).code, -1);
    EXPECT_NE(cm_clipMap.planes, planes);
    Raised empty = RaiseOf([&] { CM_LoadMap("", &checksum); });
    // The literal is split because a hex escape takes in every hex digit that follows: "\x15C"
    // would swallow the C of the function name.
    EXPECT_EQ(empty.message, "\x15" "CM_LoadMap: NULL name");
    EXPECT_EQ(RaiseOf([&] { CM_LoadMap("../../x", &checksum); }).code, ERR_DROP);
}

TEST_F(ClipMapTest, FourBrushesSplitOnceOnX)
{
    mw::World w = mw::SampleWorld();
    mw::Brush box = w.brushes[2];
    w.brushes.clear();
    // Two boxes span 0 to 10 on x and two span 20 to 30. Their y and z extents are the same, so x
    // is the one axis that can separate them.
    for (float x : {0.0f, 0.0f, 20.0f, 20.0f})
    {
        box.mins[0] = x;
        box.maxs[0] = x + 10;
        w.brushes.push_back(box);
    }
    // The ranges that refer to brushes have to fit the new list: leaf 0 takes all four entries,
    // and the empty leaf 1 starts at 4, the end of the list.
    w.leafBrushes = {0, 1, 2, 3};
    w.leaves[0].leafBrushCount = 4;
    w.leaves[1].firstLeafBrush = 4;
    w.models[1].firstBrush = 0;
    ASSERT_EQ(LoadClipMap(MapOf(w, 31)).code, -1);
    const LeafBrushNode *nodes = cm_clipMap.leafbrushNodes;
    int rootIndex = cm_clipMap.leafs[0].leafBrushNode;
    const LeafBrushNode &root = nodes[rootIndex];
    EXPECT_EQ(root.axis, 0);
    // A count of 0 marks an inner node, whose data holds children and not a brush list.
    EXPECT_EQ(root.leafBrushCount, 0);
    // The gap between the pairs runs from 10 to 20: dist is its middle, 15, and range is half its
    // width, 5.
    EXPECT_EQ(root.data.children.dist, 15.0f);
    EXPECT_EQ(root.data.children.range, 5.0f);
    // Child offsets are relative to the node's own index, not to the start of the array. Offset 0
    // leads to the side above dist, offset 1 to the side below.
    const LeafBrushNode &above = nodes[rootIndex + root.data.children.childOffset[0]];
    const LeafBrushNode &below = nodes[rootIndex + root.data.children.childOffset[1]];
    EXPECT_EQ(above.leafBrushCount, 2);
    EXPECT_EQ(cm_clipMap.brushes[above.data.leaf.brushes[0]].mins.x, 20.0f);
    EXPECT_EQ(below.leafBrushCount, 2);
    EXPECT_EQ(cm_clipMap.brushes[below.data.leaf.brushes[1]].maxs.x, 10.0f);
}

TEST_F(ClipMapTest, RecordsThatPointOutOfRangeAreRefusedNamingTheMap)
{
    // Each forge function damages one field of a valid world. Plane 3 and brush 3 are the first
    // past three records. A negative node child names leaf -1 - child, so -3 means leaf 2, where
    // the sample has leaves 0 and 1.
    struct Case
    {
        const char *what;
        std::function<void(mw::World &)> forge;
        const char *expected;
    } cases[] = {
        {"side plane", [](mw::World &w) { w.brushes[1].sides[0].plane = 3; }, "CMod_LoadBrushes: plane"},
        {"node plane", [](mw::World &w) { w.nodes[0].plane = 9; }, "CMod_LoadNodes: plane"},
        {"node child", [](mw::World &w) { w.nodes[0].children[1] = -3; }, "CMod_LoadNodes: child"},
        {"leaf brushes", [](mw::World &w) { w.leaves[0].leafBrushCount = 3; }, "leaf brushes"},
        {"leaf brush index", [](mw::World &w) { w.leafBrushes[1] = 3; }, "CMod_LoadLeafBrushes: brush"},
        {"tree child", [](mw::World &w) { w.aabbTrees[0].childCount = 2; }, "children"},
        {"tree partition", [](mw::World &w) { w.aabbTrees[1].u = 1; }, "partition"},
        {"partition triangles", [](mw::World &w) { w.partitions[0].triCount = 3; }, "triangles"},
        {"triangle vertex", [](mw::World &w) { w.triIndices[4] = 4; }, "vertex"},
        {"model brushes", [](mw::World &w) { w.models[1].brushCount = 2; }, "CMod_LoadSubmodels: brushes"},
        {"material -1", [](mw::World &w) { w.brushes[0].material = -1; }, "CMod_LoadBrushes: bad materialNum: -1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one forged field does not carry over into the next.
        mw::World w = mw::SampleWorld();
        c.forge(w);
        Raised raised = LoadClipMap(MapOf(w, 31), "mp_forged");
        EXPECT_EQ(raised.code, ERR_DROP);
        // The message is searched, not compared whole, since it holds both the reason and the
        // map's name.
        EXPECT_NE(raised.message.find(c.expected), std::string::npos) << raised.message;
        EXPECT_NE(raised.message.find("mp_forged"), std::string::npos) << raised.message;
    }
}

// Dynamic entities are named by 12-bit ids: 4095 of them load, one more is
// refused whatever the case of their classnames.
TEST_F(ClipMapTest, DynamicEntityCountIsLimited)
{
    for (int count : {4095, 4096})
    {
        mw::World world = mw::SampleWorld();
        // Half the entities spell the key and the classname in mixed case. A count that minded
        // case would see 2048 of the 4096 and let the map load.
        for (int i = 0; i < count; ++i)
            world.entities += i % 2 ? "{ \"classname\" \"dyn_brushmodel\" \"model\" \"*1\" \"spawnflags\" \"16\" }\n"
                                    : "{ \"CLASSNAME\" \"Dyn_BrushModel\" \"model\" \"*1\" \"spawnflags\" \"16\" }\n";
        Raised raised = LoadClipMap(MapOf(world, 31));
        if (count == 4095)
        {
            EXPECT_EQ(raised.code, -1) << raised.message;
            EXPECT_EQ(cm_clipMap.dynEntCount[0], 0);   // no model props
            // The entities use an inline brush model, so they are counted under index 2, all 4095
            // of them.
            EXPECT_EQ(cm_clipMap.dynEntCount[2], 4095);
        }
        else
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            // The message gives the full count found, 4096, so the map is refused as a whole and
            // not cut down to the limit.
            EXPECT_EQ(raised.message, "\x15" "Found [4096] Dyn Entities, Max is [4095]\n");
        }
    }
}
} // namespace
