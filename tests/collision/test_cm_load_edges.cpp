// Range checks of the map loader at their edges: the first index past the
// records is refused with the check's own message naming the map, and the
// last index in range loads.
#include "tests/collision/cm_test_support.h"

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
typedef CollisionTest MapRangeEdgeTest;

// The sample world has three materials, three planes, one node and two
// leaves; with visibility it has one cluster.
mw::World VisedSample()
{
    mw::World w = mw::SampleWorld();
    w.vised = true;
    w.numClusters = 1;
    w.clusterBytes = 1;
    w.visibility = {0xFF};
    return w;
}

TEST_F(MapRangeEdgeTest, LastIndexLoadsAndTheNextIsRefused)
{
    struct Case
    {
        const char *what;
        std::function<void(mw::World &)> forge;
        const char *expected;   // nullptr: loads
    } cases[] = {
        {"last material", [](mw::World &w) { w.brushes[0].material = 2; }, nullptr},
        {"material one past", [](mw::World &w) { w.brushes[0].material = 3; }, "CMod_LoadBrushes: bad materialNum: 3"},
        {"node child one past the nodes", [](mw::World &w) { w.nodes[0].children[0] = 1; }, "CMod_LoadNodes: child 1"},
        {"last cluster", [](mw::World &w) { w.leaves[1].cluster = 0; }, nullptr},
        {"cluster one past", [](mw::World &w) { w.leaves[1].cluster = 1; }, "CMod_LoadLeafs: cluster 1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        mw::World w = VisedSample();
        c.forge(w);
        Raised raised = LoadClipMap(mw::BuildDirectory(31, mw::WorldLumps(w, 31)), "mp_edge");
        if (!c.expected)
        {
            EXPECT_EQ(raised.code, -1) << raised.message;
            continue;
        }
        EXPECT_EQ(raised.code, ERR_DROP);
        EXPECT_NE(raised.message.find(c.expected), std::string::npos) << raised.message;
        EXPECT_NE(raised.message.find("mp_edge"), std::string::npos) << raised.message;
    }
}
} // namespace
