// The world geometry visitors over the terrain's collision trees as a map
// may give them: the loader lets a tree be a chain as deep as the trees'
// depth limit (one parent each, no loops), and the visitors' walks, which
// follow it level by level on the thread's stack, must reach its end.
#include <gtest/gtest.h>

#include <map>

#include "physics/physics.h"
#include "tests/collision/cm_trace_worlds.h"

namespace
{
using namespace cmtest;

class TreeNodeCounter : public colgeom_visitor_t
{
public:
    void visit_brush(const CollisionBrush *) override {}
    void visit_tree_node(const CollisionAabbTree *node) override { ++nodes[node->u]; }
    void query_box(const Vec3 &, const Vec3 &, int, const Vec3 &) override {}
    std::map<uint32_t, int> nodes;   // by partition
};

// One flat patch whose single top tree is replaced by a chain `levels`
// deep, its leaves one level below.
mw::World ChainedTerrain(int levels)
{
    mw::WorldLayout layout;
    layout.materials = {{"ground", 0x100, 1}};
    layout.patches.push_back(FlatPatch(0, 0, 0, 0));
    mw::World w = mw::BuildWorld(layout);
    EXPECT_EQ(2u, w.aabbTrees.size());
    return TerrainChain(w, levels + 1);
}

class PhysVisitorTreeTest : public TraceTest
{
};

TEST_F(PhysVisitorTreeTest, AChainOfTreesAsDeepAsTheLimitVisitsItsPartitionOnce)
{
    // The chain's leaves lie one level below its links.
    for (int levels : {3, CM_TREE_DEPTH_LIMIT - 1})
    {
        SCOPED_TRACE(levels);
        mw::World w = ChainedTerrain(levels);
        ASSERT_EQ((size_t)(2 * levels), w.aabbTrees.size());
        Load(w);
        TreeNodeCounter box;
        CM_VisitBoxGeometry(V(10, 10, -5), V(20, 20, 5), 1, &box);
        EXPECT_EQ((std::map<uint32_t, int>{{0u, 1}}), box.nodes);

        TreeNodeCounter sweep;
        const Vec3 start = V(10, 50, 20), end = V(90, 50, -20);
        memcpy(sweep.sweepStart, &start, sizeof(start));
        memcpy(sweep.sweepEnd, &end, sizeof(end));
        sweep.radius = 2;
        sweep.contentsMask = 1;
        CM_VisitCapsuleGeometry(&sweep);
        EXPECT_EQ((std::map<uint32_t, int>{{0u, 1}}), sweep.nodes);
        Com_FreeBsp();
    }
}
} // namespace
