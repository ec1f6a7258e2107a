// Every index and count the collision loader checks, tried at exactly its
// limit and one past it, one field of a map that loads damaged at a time:
// the limit loads (or is refused by the next check, with that check's own
// message) and one past it is refused with the message of the check that
// guards it.
#include "tests/collision/cm_test_support.h"

#include "tests/support/test_heap.h"

#include <functional>

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
typedef CollisionTest MapLimitsTest;

struct LimitCase
{
    const char *what;
    std::function<void(mw::World &, long long)> forge;
    long long limit;
    const char *atLimit;   // null: the map loads
    long long past;
    const char *pastLimit;
};

// On the world whose trees come out of order (cm_test_support.h): three
// materials, planes, brushes, nodes and collision trees; two leaves, leaf
// brushes, triangles and models; four vertices and one partition.
TEST_F(MapLimitsTest, EachCheckHoldsAtItsLimitAndRefusesOnePast)
{
    const LimitCase cases[] = {
        {"node plane", [](mw::World &w, long long v) { w.nodes[0].plane = (uint32_t)v; }, 2, nullptr, 3,
         "CMod_LoadNodes: plane 3 out of range (3)"},
        {"node child node", [](mw::World &w, long long v) { w.nodes[0].children[0] = (int32_t)v; }, 2, nullptr, 3,
         "CMod_LoadNodes: child 3 out of range (3)"},
        {"node child leaf", [](mw::World &w, long long v) { w.nodes[1].children[0] = (int32_t)v; }, -2, nullptr, -3,
         "CMod_LoadNodes: child -3 out of range (2)"},
        {"node child in 16 bits", [](mw::World &w, long long v) { w.nodes[1].children[1] = (int32_t)v; }, 32767,
         "CMod_LoadNodes: child 32767 out of range (3)", 32768, "CMod_LoadNodes: children exceeded"},
        {"node leaf child in 16 bits", [](mw::World &w, long long v) { w.nodes[1].children[1] = (int32_t)v; }, -32768,
         "CMod_LoadNodes: child -32768 out of range (2)", -32769, "CMod_LoadNodes: children exceeded"},
        {"brush material", [](mw::World &w, long long v) { w.brushes[0].material = (int16_t)v; }, 2, nullptr, 3,
         "CMod_LoadBrushes: bad materialNum: 3 in map"},
        {"axial side material", [](mw::World &w, long long v) { w.brushes[0].axialMaterial[5] = (uint32_t)v; }, 2,
         nullptr, 3, "CMod_LoadBrushes: bad materialNum: 3 in map"},
        {"side plane", [](mw::World &w, long long v) { w.brushes[1].sides[0].plane = (uint32_t)v; }, 2, nullptr, 3,
         "CMod_LoadBrushes: plane 3 out of range (3)"},
        {"leaf brush list", [](mw::World &w, long long v) { w.leaves[0].leafBrushCount = (uint32_t)v; }, 2, nullptr, 3,
         "CMod_LoadLeafs: leaf brushes 3 out of range (2)"},
        {"leaf brush", [](mw::World &w, long long v) { w.leafBrushes[1] = (uint32_t)v; }, 2, nullptr, 3,
         "CMod_LoadLeafBrushes: brush 3 out of range (3)"},
        {"leaf brush in 16 bits", [](mw::World &w, long long v) { w.leafBrushes[1] = (uint32_t)v; }, 65535,
         "CMod_LoadLeafBrushes: brush 65535 out of range (3)", 65536, "CMod_LoadLeafBrushes: brushIndex exceeded"},
        {"leaf trees", [](mw::World &w, long long v) { w.leaves[0].aabbCount = (uint32_t)v; }, 1, nullptr, 2,
         "CMod_LoadLeafs: collision trees 4 out of range (3)"},
        {"leaf first tree", [](mw::World &w, long long v) { w.leaves[1].firstAabb = (uint32_t)v; }, 3, nullptr, 4,
         "CMod_LoadLeafs: collision trees 4 out of range (3)"},
        {"leaf first tree in 16 bits", [](mw::World &w, long long v) { w.leaves[1].firstAabb = (uint32_t)v; }, 65535,
         "CMod_LoadLeafs: collision trees 65535 out of range (3)", 65536,
         "CMod_LoadLeafs: firstCollAabbIndex exceeded"},
        {"leaf tree count in 16 bits", [](mw::World &w, long long v) { w.leaves[1].aabbCount = (uint32_t)v; }, 65535,
         "CMod_LoadLeafs: collision trees 65535 out of range (3)", 65536, "CMod_LoadLeafs: collAabbCount exceeded"},
        {"leaf cluster in 16 bits", [](mw::World &w, long long v) { w.leaves[1].cluster = (int32_t)v; }, -32768,
         nullptr, -32769, "CMod_LoadLeafs: cluster exceeded"},
        {"tree material", [](mw::World &w, long long v) { w.aabbTrees[0].material = (uint16_t)v; }, 2, nullptr, 3,
         "CMod_LoadCollisionAabbTrees: material 3 out of range (3)"},
        // The last tree is within range as a child, and refused only as its
        // own child; the next is out of range.
        {"tree child",
         [](mw::World &w, long long v)
         {
             w.aabbTrees[2].u = (uint32_t)v;
             w.aabbTrees[2].childCount = 1;
         },
         2, "CMod_LoadCollisionAabbTrees: tree 2 lies on a loop", 3,
         "CMod_LoadCollisionAabbTrees: children 4 out of range (3)"},
        {"tree children", [](mw::World &w, long long v) { w.aabbTrees[2].childCount = (uint16_t)v; }, 2, nullptr, 4,
         "CMod_LoadCollisionAabbTrees: children 4 out of range (3)"},
        {"tree partition", [](mw::World &w, long long v) { w.aabbTrees[0].u = (uint32_t)v; }, 0, nullptr, 1,
         "CMod_LoadCollisionAabbTrees: partition 1 out of range (1)"},
        {"partition triangles", [](mw::World &w, long long v) { w.partitions[0].triCount = (uint8_t)v; }, 2, nullptr, 3,
         "CMod_LoadCollisionPartitions: triangles 3 out of range (2)"},
        {"partition borders", [](mw::World &w, long long v) { w.partitions[0].borderCount = (uint8_t)v; }, 1, nullptr,
         2, "CMod_LoadCollisionPartitions: borders 2 out of range (1)"},
        {"partition vertex indices", [](mw::World &w, long long v) { w.partitions[0].nuinds = (uint32_t)v; }, 4,
         nullptr, 5, "CMod_LoadCollisionPartitions: vertex indices 5 out of range (4)"},
        {"triangle vertex", [](mw::World &w, long long v) { w.triIndices[4] = (uint16_t)v; }, 3, nullptr, 4,
         "CMod_LoadCollisionTriangles: vertex 4 out of range (4)"},
        {"vertex index", [](mw::World &w, long long v) { w.vertexIndices[0] = (uint16_t)v; }, 3, nullptr, 4,
         "CMod_LoadVertexIndices: vertex 4 out of range (4)"},
        {"model brushes", [](mw::World &w, long long v) { w.models[1].brushCount = (uint32_t)v; }, 1, nullptr, 2,
         "CMod_LoadSubmodels: brushes 4 out of range (3)"},
        {"model first tree", [](mw::World &w, long long v) { w.models[1].firstAabb = (uint32_t)v; }, 3, nullptr, 4,
         "CMod_LoadSubmodels: collision trees 4 out of range (3)"},
        {"model trees",
         [](mw::World &w, long long v)
         {
             w.models[1].firstAabb = 2;
             w.models[1].aabbCount = (uint32_t)v;
         },
         1, nullptr, 2, "CMod_LoadSubmodels: collision trees 4 out of range (3)"},
        {"model first tree in 16 bits", [](mw::World &w, long long v) { w.models[1].firstAabb = (uint32_t)v; }, 65535,
         "CMod_LoadSubmodels: collision trees 65535 out of range (3)", 65536,
         "CMod_LoadSubmodels: firstCollAabbIndex exceeded"},
        {"model tree count in 16 bits", [](mw::World &w, long long v) { w.models[1].aabbCount = (uint32_t)v; }, 65535,
         "CMod_LoadSubmodels: collision trees 65535 out of range (3)", 65536,
         "CMod_LoadSubmodels: collAabbCount exceeded"},
    };
    for (const LimitCase &c : cases)
    {
        for (bool past : {false, true})
        {
            long long value = past ? c.past : c.limit;
            const char *expected = past ? c.pastLimit : c.atLimit;
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(value));
            mw::World w = ReorderedTreesWorld();
            c.forge(w, value);
            Raised raised = LoadClipMap(mw::BuildDirectory(31, mw::WorldLumps(w, 31)), "mp_limits");
            if (!expected)
            {
                EXPECT_EQ(raised.code, -1) << raised.message;
            }
            else
            {
                EXPECT_EQ(raised.code, ERR_DROP);
                EXPECT_NE(raised.message.find(expected), std::string::npos) << raised.message;
            }
            Com_FreeBsp();
        }
    }
}

// Loads a damaged map (load) six times, each refused with the message, and gives the
// C heap's growth over the last five loads (the first may size stores that
// the next loads reuse).
long long HeapGrowthOverRefusedLoads(const std::function<Raised()> &load, const char *message)
{
    size_t before = 0;
    for (int i = 0; i < 6; ++i)
    {
        if (i == 1)
            before = HeapBytesInUse();
        Raised raised = load();
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find(message), std::string::npos) << raised.message;
        Com_FreeBsp();
    }
    return (long long)HeapBytesInUse() - (long long)before;
}

// A leaf whose brushes cannot be split below the 16-bit count is refused
// while its brush tree is being built: the nodes built so far go back, so
// loading the damaged map again and again does not use up the process's
// memory.
TEST_F(MapLimitsTest, RefusedLeafBrushTreeKeepsNoMemory)
{
    mw::World w = ReorderedTreesWorld();
    const uint32_t count = 0x8000;
    w.leafBrushes.assign(count, 0);   // one brush, again and again: no split parts them
    w.leaves[0].firstLeafBrush = 0;
    w.leaves[0].leafBrushCount = count;
    w.leaves[1].firstLeafBrush = 0;
    w.leaves[1].leafBrushCount = 1;
    const std::vector<uint8_t> map = mw::BuildDirectory(31, mw::WorldLumps(w, 31));
    const long long growth = HeapGrowthOverRefusedLoads([&] { return LoadClipMap(map, "mp_limits"); },
                                                        "CMod_PartionLeafBrushes_r: leafBrushCount exceeded");
    EXPECT_LT(growth, 256 * 1024) << growth << " bytes more in use";
}

// Leaves may share their brush lists, so a map of a few thousand leaves over
// one list of a few hundred brushes asks the loader for more brush-tree
// nodes than it builds: the map is refused as any other bad map is, the
// level dropped, not the program ended, and a good map loads after it.
TEST_F(MapLimitsTest, LeavesSharingOneLongBrushListAreRefusedPastTheTreeNodeLimit)
{
    mw::World w = ReorderedTreesWorld();
    const uint32_t first = (uint32_t)w.brushes.size();
    const uint32_t count = 256;
    for (uint32_t i = 0; i < count; ++i)
        w.brushes.push_back(mw::BoxBrush(16.0f * (float)i, 0, 0, 16.0f * (float)i + 8, 8, 8, 0));
    const uint32_t listStart = (uint32_t)w.leafBrushes.size();
    for (uint32_t i = 0; i < count; ++i)
        w.leafBrushes.push_back(first + i);
    mw::Leaf shared = w.leaves[1];
    shared.firstLeafBrush = listStart;
    shared.leafBrushCount = count;
    w.leaves.insert(w.leaves.end(), 4000, shared);
    const std::vector<uint8_t> map = mw::BuildDirectory(31, mw::WorldLumps(w, 31));
    ASSERT_LT(map.size(), 256u * 1024);
    for (int i = 0; i < 2; ++i)
    {
        Raised raised = LoadClipMap(map, "mp_limits");
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find("out of memory"), std::string::npos) << raised.message;
        Com_FreeBsp();
    }
    const std::vector<uint8_t> good = mw::BuildDirectory(31, mw::WorldLumps(ReorderedTreesWorld(), 31));
    EXPECT_EQ(LoadClipMap(good, "mp_limits").code, -1);
    Com_FreeBsp();
}

// An entity text refused while it is parsed (a quote that never closes, a
// block without its end) gives back the copy the parse works on.
TEST_F(MapLimitsTest, RefusedEntityTextKeepsNoMemory)
{
    const std::string filler(128 * 1024, 'a');
    const struct
    {
        const char *name;
        std::string entities;
        const char *message;
    } cases[] = {
        {"open quote", "{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"" + filler,
         "CMod_LoadEntityString: unterminated text"},
        {"open block", "{ \"classname\" \"worldspawn\" \"message\" \"" + filler + "\"",
         "CMod_LoadEntityString: EOF without closing brace"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        mw::World w = ReorderedTreesWorld();
        w.entities = c.entities;
        const std::vector<uint8_t> map = mw::BuildDirectory(31, mw::WorldLumps(w, 31));
        const long long growth = HeapGrowthOverRefusedLoads([&] { return LoadClipMap(map, "mp_limits"); }, c.message);
        EXPECT_LT(growth, (long long)filler.size()) << growth << " bytes more in use";
    }
}
}   // namespace
