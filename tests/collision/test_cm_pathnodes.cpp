// The test level's path nodes against its collision world, as the build
// made it: each stands within a drop of the floor and out of solid, as the
// level's placement check asks.
#include <math.h>

#include <fstream>
#include <sstream>

#include "tests/collision/cm_test_support.h"
#include "tests/support/test_files.h"

using namespace cmtest;
namespace mapw = mapwriter;

namespace
{
// Loads the compiled level into the collision world, parses the source map for its path graph, and
// puts the nodes through two box traces apiece, both made by Box. The first drops a low box to
// find the floor; the second holds a taller box still at the point found. The level must load
// before the first trace, and the test needs both the game folder and the source tree.
typedef CollisionTest PathNodePlacementTest;

TraceResult Box(const Vec3 &from, const Vec3 &to, const Vec3 &mins, const Vec3 &maxs, int mask)
{
    TraceResult r;
    CM_ClearTraceResult(&r);
    CM_BoxTrace(&r, from, to, mins, maxs, 0, mask);
    return r;
}

TEST_F(PathNodePlacementTest, ProvingGroundNodesStandOnTheFloor)
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main/maps/proving_ground.d3dbsp", std::ios::binary);
    ASSERT_TRUE(in) << "the build puts the test level in the game folder";
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    // The loader is off only for this load, and is put back before the result is asserted because
    // a failing ASSERT leaves the test at once.
    CM_SetDynEntLoader(nullptr);
    Raised raised = LoadClipMap(std::vector<uint8_t>(data.begin(), data.end()), "proving_ground");
    CM_SetDynEntLoader(DynEnt_LoadEntities);
    ASSERT_EQ(raised.code, -1) << raised.message;

    mapw::MapSource source;
    std::string error;
    ASSERT_TRUE(mapw::ParseMapSource(
        testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/maps/proving_ground.map"), &source, &error))
        << error;
    const mapw::PathGraph &graph = source.pathGraph;
    ASSERT_FALSE(graph.nodes.empty());

    const int placementMask = 0x820011;
    const Vec3 footMins = {-15, -15, 0}, footMaxs = {15, 15, 30};
    const Vec3 standMins = {-15, -15, 0}, standMaxs = {15, 15, 72};
    std::vector<Vec3> floor(graph.nodes.size());
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        SCOPED_TRACE("node " + std::to_string(i));
        const float *o = graph.nodes[i].origin;
        const Vec3 from = {o[0], o[1], o[2] + 1}, to = {o[0], o[1], o[2] - 256};
        TraceResult drop = Box(from, to, footMins, footMaxs, placementMask);
        EXPECT_FALSE(drop.startsolid || drop.allsolid) << "in solid";
        ASSERT_LT(drop.fraction, 1.0f) << "floating";
        // For a node at z 0 the drop runs from 1 to -256, so a stop at 0.125 is fraction 0.875 /
        // 257, which gives z 0.125 here.
        floor[i] = {from.x, from.y, from.z + drop.fraction * (to.z - from.z)};
        // With equal ends nothing moves, so only the solid flags of the result matter.
        TraceResult stand = Box(floor[i], floor[i], standMins, standMaxs, placementMask);
        EXPECT_FALSE(stand.startsolid || stand.allsolid) << "in solid where it stands";
        EXPECT_LT(fabsf(floor[i].z), 1.0f) << "on the room's floor";
    }
}
} // namespace
