// The test level's path statements against the game's own graph builder:
// its nodes, dropped to the floor of the compiled level as the build made
// it (each out of solid there, as the level's placement check asks),
// connected by the builder, give the links and visibility that the map
// description carries (and that the map compiler packs into its path lump
// and zone). On a difference the test prints the statements the builder
// made, ready to go into data/maps/proving_ground.map.
#include "tests/collision/cm_test_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/collision/cm_world_support.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_path.h"
#include "game/g_local.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_files.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

// A small number a node's name stands for, 0 for none.
uint16_t NameId(const std::string &name)
{
    static std::vector<std::string> names;
    if (name.empty())
        return 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return (uint16_t)(i + 1);
    names.push_back(name);
    return (uint16_t)names.size();
}

class ProvingGroundPathsTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The level's static models stand in the walker's way as they do in the game.
        XModel_SetFileHooks(cmtest::ReadBuiltModelFile, cmtest::FreeModelFile);
        memset(&level, 0, sizeof(level));
        G_ResetEntityPool();
        gworldtest::InstallEntityPools();
        level.time = 1000;
        path_test::Begin();
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        SV_ClearWorld();
        memset(g_entities, 0, sizeof(g_entities));
        path_test::Begin();
        WorldTest::TearDown();
    }
};

TEST_F(ProvingGroundPathsTest, TheBuilderMakesTheMapsPathStatements)
{
    std::ifstream in(std::string(VRN_GAME_DIR) + "/main_shared/maps/proving_ground.d3dbsp", std::ios::binary);
    ASSERT_TRUE(in) << "the build puts the test level in the game folder";
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    CM_SetDynEntLoader(nullptr);
    cmtest::Raised raised = LoadClipMap(std::vector<uint8_t>(data.begin(), data.end()), "proving_ground");
    CM_SetDynEntLoader(DynEnt_LoadEntities);
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_EQ(cm_clipMap.numStaticModels, 3);
    CM_LinkWorld();

    mw::MapSource source;
    std::string error;
    ASSERT_TRUE(mw::ParseMapSource(
        testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/maps/proving_ground.map"), &source, &error))
        << error;
    const mw::PathGraph &graph = source.pathGraph;
    ASSERT_FALSE(graph.nodes.empty());
    // Each node as the level places it: a 30-high box dropped from 1 above
    // to the floor, where a standing box is out of solid.
    auto box = [](const Vec3 &from, const Vec3 &to, float height) {
        const Vec3 mins = {-15, -15, 0}, maxs = {15, 15, height};
        TraceResult r;
        CM_ClearTraceResult(&r);
        CM_BoxTrace(&r, from, to, mins, maxs, 0, 0x820011);
        return r;
    };
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        SCOPED_TRACE("node " + std::to_string(i));
        const mw::PathNodeRecord &node = graph.nodes[i];
        const Vec3 from = {node.origin[0], node.origin[1], node.origin[2] + 1};
        const Vec3 to = {node.origin[0], node.origin[1], node.origin[2] - 256};
        TraceResult drop = box(from, to, 30);
        EXPECT_FALSE(drop.startsolid || drop.allsolid) << "in solid";
        ASSERT_LT(drop.fraction, 1.0f) << "floating";
        const Vec3 floor = {from.x, from.y, from.z + drop.fraction * (to.z - from.z)};
        TraceResult stand = box(floor, floor, 72);
        EXPECT_FALSE(stand.startsolid || stand.allsolid) << "in solid where it stands";
        // On the room's floor; a negotiation begin node on its ledge's top.
        EXPECT_LT(fabsf(floor.z - (node.type == NODE_NEGOTIATION_BEGIN ? 40.0f : 0.0f)), 1.0f) << "on its floor";
        PathNode *added = Path_NodeAt(path_test::AddNode(node.type, floor, node.spawnflags, node.yaw));
        // The builder pairs a begin node with the end node its target names:
        // equal names stand for the level's equal script strings.
        added->targetname = NameId(node.targetname);
        added->target = NameId(node.target);
    }
    Path_ConnectPaths();

    std::string built, written;
    char line[96];
    for (uint32_t i = 0; i < g_path.nodeCount; ++i)
        for (uint32_t l = 0; l < g_path.nodes[i].totalLinkCount; ++l)
        {
            snprintf(line, sizeof(line), "pathlink %u %u %.9g\n", i, (unsigned)g_path.nodes[i].links[l].target,
                     (double)g_path.nodes[i].links[l].cost);
            built += line;
        }
    for (size_t i = 0; i < graph.nodes.size(); ++i)
        for (const mw::PathLinkRecord &link : graph.nodes[i].links)
        {
            snprintf(line, sizeof(line), "pathlink %u %u %.9g\n", (unsigned)i, (unsigned)link.target,
                     (double)link.cost);
            written += line;
        }
    auto visText = [](const uint8_t *vis, size_t size) {
        std::string text;
        char two[4];
        for (size_t i = 0; i < size; ++i)
        {
            if (i % 32 == 0)
                text += i ? "\npathvis " : "pathvis ";
            snprintf(two, sizeof(two), "%02x", vis[i]);
            text += two;
        }
        return text + "\n";
    };
    ASSERT_NE(g_path.vis, nullptr);
    built += visText(g_path.vis, g_path.visBytes);
    written += visText(graph.vis.data(), graph.vis.size());
    EXPECT_EQ(written, built) << "the builder's statements:\n" << built;
}
} // namespace
