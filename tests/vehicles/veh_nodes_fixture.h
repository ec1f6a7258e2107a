// Vehicle nodes spawned from parsed map blocks into the node table, for the
// node tests: a chain is a list of nodes given by their keys.
#pragma once

#include "tests/script/scr_test_support.h"

#include <string>
#include <utility>
#include <vector>

#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "tests/support/test_errors.h"
#include "vehicles/vehicles.h"

namespace vehnodes
{
using Pairs = std::vector<std::pair<std::string, std::string>>;

// One node of a test path: its keys as the map gives them.
struct NodeKeys
{
    Pairs pairs;
    bool rotate = false;
};

// A parsed spawn block of the pairs.
inline bool ParseBlock(const Pairs &pairs, SpawnVars *vars)
{
    std::string text = "{\n";
    for (const auto &p : pairs)
        text += "\"" + p.first + "\" \"" + p.second + "\"\n";
    text += "}\n";
    G_SetEntityTokenPosition(text.c_str());
    const bool ok = G_ParseSpawnVars(vars);
    G_SetEntityTokenPosition(nullptr);
    return ok;
}

inline testerrors::Raised SpawnNode(const NodeKeys &keys)
{
    static SpawnVars vars;
    EXPECT_TRUE(ParseBlock(keys.pairs, &vars));
    return testerrors::RaiseOf([&] { SP_info_vehicle_node(&vars, keys.rotate); });
}

// Spawns every node and links them; false (with a failure) when one raised.
inline bool SpawnPath(const std::vector<NodeKeys> &nodes)
{
    for (const NodeKeys &keys : nodes)
    {
        const testerrors::Raised raised = SpawnNode(keys);
        if (raised.code != -1)
        {
            ADD_FAILURE() << raised.message;
            return false;
        }
    }
    const testerrors::Raised raised = testerrors::RaiseOf([] { VEH_LinkPathNodes(); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    return raised.code == -1;
}

inline std::string Str(ScrStringId id)
{
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "";
}

// A straight path of three nodes on the x axis at 0, 100 and 200, all at
// 20 mph with a look-ahead of 0.1 s: "a" -> "b" -> "c".
inline std::vector<NodeKeys> StraightPath()
{
    return {
        {{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "20"}, {"lookahead", "0.1"}}},
        {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}, {"speed", "20"}, {"lookahead", "0.1"}}},
        {{{"targetname", "c"}, {"origin", "200 0 0"}, {"speed", "20"}, {"lookahead", "0.1"}}},
    };
}

class NodeTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        g_vehicleNodeCount = 0;
    }
    void TearDown() override
    {
        VEH_FreePathNodes();
        ScrDataTest::TearDown();
    }
};
}   // namespace vehnodes
