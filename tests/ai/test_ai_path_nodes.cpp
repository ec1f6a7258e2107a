// Path nodes from map entities: the classname's type and the spawn keys, the
// forced stance flags and the no-stances rule, the node limit, the per-level
// set-up of negotiation nodes, the drop to the floor on a box world, node
// numbers of saved games, the small lookups and the fast-file switch of the
// level start.
#include "tests/script/scr_test_support.h"

#include <string>
#include <utility>
#include <vector>

#include "ai/ai_path_local.h"
#include "core/sys_console.h"
#include "game/g_init_seams.h"
#include "game/g_local.h"
#include "game/spawn/g_spawn.h"
#include "game/weapon/g_turret.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/gameshared/pm_test_world.h"
#include "tests/support/test_console.h"
#include "tests/support/test_errors.h"

namespace
{
using Pairs = std::vector<std::pair<std::string, std::string>>;
using testerrors::Raised;
using testerrors::RaiseOf;

// A parsed spawn block of the pairs, as the map's entity string gives it.
struct Block
{
    std::string text;
    SpawnVars vars;
    // Keys and values go in unescaped, so a quote inside either one would end its token early. The
    // pairs keep their order and their duplicates, because a test below gives "targetname" twice
    // and expects the second value to win.
    explicit Block(const Pairs &pairs)
    {
        text = "{\n";
        for (const auto &p : pairs)
            text += "\"" + p.first + "\" \"" + p.second + "\"\n";
        text += "}\n";
        G_SetEntityTokenPosition(text.c_str());
        EXPECT_TRUE(G_ParseSpawnVars(&vars));
        // The token position is global and was set to this block's own text, so it is cleared
        // before the block can go away. Otherwise a later parse could start from freed memory.
        G_SetEntityTokenPosition(nullptr);
    }
};

// An id of 0 stands for no string and gives "", so a key that was not given can be compared like
// any other.
std::string Str(ScrStringId id)
{
    return id ? Scr_StringFromId(id, SCRIPTINSTANCE_SERVER) : "";
}

// Registers the dvar on first use with the range 0 to 2, since a test may run before anything else
// has created it. A dvar that already exists keeps its own range and takes just the new value.
void SetDvar(const char *name, int value)
{
    if (!Dvar_FindVar(name))
        Dvar_RegisterInt(name, 0, 0, 2, 0, name);
    Dvar_SetIntByName(name, value);
}

// Runs on the script data fixture because the node's string keys are script string ids, which Str
// turns back into text through the server instance.
class PathNodeSpawnTest : public ScrDataTest
{
protected:
    void SetUp() override
    {
        ScrDataTest::SetUp();
        if (!Dvar_IsInitialized())
            Dvar_Init();
        path_test::Begin();
        // The captured text is one global shared by the tests, so it is emptied before capture
        // starts. Several tests compare the whole of it and would fail on leftovers.
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        // Some tests set this to 2, which turns off the animscript check for negotiation nodes.
        // Without the return to 0, the test that expects those errors would depend on the order in
        // which tests run.
        SetDvar("g_connectpaths", 0);
        path_test::Begin();
        ScrDataTest::TearDown();
    }
    // Runs both steps of a node's life, the spawn from the map entity and then the level set-up,
    // on the same spawn vars. The new node is found by position: with 5 nodes before the call it
    // is nodes[5]. The result is null if the count did not grow. A node that set-up turned into a
    // bad node is still returned, so tests can look at its type.
    PathNode *Spawn(const char *classname, const Pairs &pairs)
    {
        Block block(pairs);
        const uint32_t before = g_path.nodeCount;
        Path_SpawnNode(classname, &block.vars);
        Path_SpawnLevelNode(&block.vars);
        return g_path.nodeCount > before ? &g_path.nodes[before] : nullptr;
    }
};

// Each row pairs the spawnflags in the map with the flags left on the node. A type drops the flag
// that would forbid its own stance: crouch cover given 28 (4 + 8 + 16) loses the 8 and keeps 20,
// no standing and no prone. As one stance is left, the no-stances rule does not apply. A plain
// node given 28 forbids all three and ends at 0. For the guard, 65537 is 65536 + 1, and the low 16
// bits leave 1.
TEST_F(PathNodeSpawnTest, ClassnamesGiveTypesAndTheTypesForceTheirFlags)
{
    struct Case
    {
        const char *classname;
        const char *spawnflags;
        int type;
        int flags;
    } cases[] = {
        {"node_pathnode", "0", NODE_PATHNODE, 0},
        {"node_pathnode", "28", NODE_PATHNODE, 0},   // no stances: all allowed again
        {"node_cover_stand", "4", NODE_COVER_STAND, 0},
        {"node_cover_crouch", "8", NODE_COVER_CROUCH, 0},   // silently
        {"node_cover_crouch", "28", NODE_COVER_CROUCH, PNF_DONTSTAND | PNF_DONTPRONE},
        {"node_cover_crouch_window", "8", NODE_COVER_CROUCH_WINDOW, 0},
        {"node_cover_prone", "16", NODE_COVER_PRONE, 0},
        {"node_cover_right", "4", NODE_COVER_RIGHT, PNF_DONTSTAND},
        {"node_cover_left", "0", NODE_COVER_LEFT, 0},
        {"node_cover_wide_right", "0", NODE_COVER_WIDE_RIGHT, 0},
        {"node_cover_wide_left", "0", NODE_COVER_WIDE_LEFT, 0},
        {"node_concealment_stand", "4", NODE_CONCEALMENT_STAND, 0},
        {"node_concealment_crouch", "8", NODE_CONCEALMENT_CROUCH, 0},
        {"node_concealment_prone", "16", NODE_CONCEALMENT_PRONE, 0},
        {"node_reacquire", "0", NODE_REACQUIRE, 0},
        {"node_balcony", "4", NODE_BALCONY, 0},
        {"node_scripted", "64", NODE_SCRIPTED, PNF_PRIORITY},
        {"node_negotiation_begin", "1", NODE_NEGOTIATION_BEGIN, PNF_NOT_CHAIN},
        {"node_negotiation_end", "1", NODE_NEGOTIATION_END, PNF_NOT_CHAIN},
        {"node_turret", "8", NODE_TURRET, PNF_PRIORITY},
        {"node_guard", "65537", NODE_GUARD, PNF_DONTLINK},   // 16 bits kept
    };
    SetDvar("g_connectpaths", 2);   // the negotiation node needs no animscript loaded
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.classname) + " " + c.spawnflags);
        // Each row gets the "animscript" key, although it matters just for the negotiation rows.
        // The nodes pile up in the same array over the loop, so the count check after it covers
        // the whole table.
        PathNode *node =
            Spawn(c.classname, {{"classname", c.classname}, {"spawnflags", c.spawnflags}, {"animscript", "jump"}});
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.type, node->type);
        EXPECT_EQ(c.flags, node->spawnflags);
    }
    EXPECT_EQ(g_path.nodeCount, g_pathLevel.spawnedNodeCount);
}

TEST_F(PathNodeSpawnTest, TheSpawnKeysFillTheNodeAndNoStancesIsReported)
{
    // The odd spelling of "ORIGIN" and "Angles" shows that keys match without regard to case. The
    // unknown key "mystery" must be passed over without an error.
    PathNode *node = Spawn("node_cover_left", {{"classname", "node_cover_left"},
                                               {"ORIGIN", "10 -20.5"},
                                               {"Angles", "30 -90 0"},
                                               {"targetname", "a"},
                                               {"target", "b"},
                                               {"script_noteworthy", "c"},
                                               {"script_linkname", "d"},
                                               {"radius", "64"},
                                               {"minusedistsq", "100.5"},
                                               {"type", "3"},
                                               {"targetname", "e"},
                                               {"spawnflags", "28"},
                                               {"mystery", "x"}});
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(NODE_COVER_LEFT, node->type) << "the classname's type wins";
    EXPECT_EQ(10.0f, node->origin.x);
    EXPECT_EQ(-20.5f, node->origin.y);
    EXPECT_EQ(0.0f, node->origin.z) << "missing parts are 0";
    // The yaw is the middle number of "angles", brought into 0 to 360: -90 becomes 270. The
    // forward vector follows from it as cosine and sine, here (0, -1).
    EXPECT_EQ(270.0f, node->yaw);
    EXPECT_NEAR(0.0f, node->forward[0], 1e-6f);
    EXPECT_NEAR(-1.0f, node->forward[1], 1e-6f);
    // The 28 forbade all three stances, so those bits were cleared again. What remains is the bit
    // that comes from having an "angles" key.
    EXPECT_EQ(PNF_ANGLE_VALID, node->spawnflags) << "the stances came back";
    EXPECT_EQ("e", Str(node->targetname)) << "a later key replaces the string";
    EXPECT_EQ("b", Str(node->target));
    EXPECT_EQ("c", Str(node->script_noteworthy));
    EXPECT_EQ("d", Str(node->script_linkname));
    EXPECT_EQ(64.0f, node->radius);
    EXPECT_EQ(100.5f, node->minusedistsq);
    // Here -1 means no node, as 0 is a valid node index.
    EXPECT_EQ(-1, node->overlapNode[0]);
    EXPECT_EQ(-1, node->chainParent);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("node at (10 -20 0) has no allowed stances; allowing all instead\n"))
        << testconsole::g_console;

    // Without "angles" the yaw is 0 and the angle is not valid.
    node = Spawn("node_pathnode", {{"classname", "node_pathnode"}});
    EXPECT_EQ(0.0f, node->yaw);
    EXPECT_EQ(0, node->spawnflags);
    EXPECT_EQ(1.0f, node->forward[0]);
    // 7 is the three stance bits together. The result is the opposite of the flags, which name
    // what is forbidden: forbidding standing and prone leaves crouch alone.
    EXPECT_EQ(7, Path_NodeAllowedStances(node));
    node->spawnflags = PNF_DONTSTAND | PNF_DONTPRONE;
    EXPECT_EQ(PATH_STANCE_CROUCH, Path_NodeAllowedStances(node));
}

TEST_F(PathNodeSpawnTest, NodesPastTheArrayAreCountedAndAnUnknownClassIsAnError)
{
    Block block(Pairs{{"classname", "node_pathnode"}});
    // Both counts are moved to 8191 by hand, so the next node takes the last slot, index 8191,
    // without spawning thousands first. They must move together, since the spawn and the level
    // set-up each keep their own count.
    g_path.nodeCount = PATH_MAX_NODES - 1;
    g_pathLevel.spawnedNodeCount = PATH_MAX_NODES - 1;
    Path_SpawnNode("node_pathnode", &block.vars);
    Path_SpawnLevelNode(&block.vars);
    EXPECT_EQ((uint32_t)PATH_MAX_NODES, g_path.nodeCount);
    EXPECT_EQ("", testconsole::g_console);
    for (int i = 0; i < 2; ++i)
    {
        Path_SpawnNode("node_pathnode", &block.vars);
        Path_SpawnLevelNode(&block.vars);
    }
    EXPECT_EQ((uint32_t)PATH_MAX_NODES, g_path.nodeCount);
    EXPECT_EQ((uint32_t)PATH_MAX_NODES, g_pathLevel.spawnedNodeCount);
    const std::string first = "PATH_MAX_NODES (8192) exceeded.  Nodecount: 8193\n";
    const std::string second = "PATH_MAX_NODES (8192) exceeded.  Nodecount: 8194\n";
    // Each round past the limit prints its line twice, once more than a single report. The number
    // in the message goes on to 8193 and 8194 while nodeCount stays at 8192, so the stored count
    // remains a valid bound for the array.
    EXPECT_EQ(first + first + second + second, testconsole::g_console);

    // The type lookup fails before any slot is needed, so this error is raised even though the
    // array is already full.
    Raised raised = RaiseOf([&] { Path_SpawnNode("node_cover", &block.vars); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("node_cover doesn't have a spawn function", raised.message);
    raised = RaiseOf([&] { Path_SpawnNode("Node_Pathnode", &block.vars); });
    EXPECT_EQ("Node_Pathnode doesn't have a spawn function", raised.message) << "classnames match exactly";
}

TEST_F(PathNodeSpawnTest, LevelSetUpChecksNegotiationAnimscriptsAndHonoursSpawnAi)
{
    const Pairs begin = {{"classname", "node_negotiation_begin"}, {"origin", "1 2 3"}};
    PathNode *node = Spawn("node_negotiation_begin", begin);
    // A failed check changes the node's type but leaves the node in the array, so the indices of
    // other nodes do not shift.
    EXPECT_EQ(NODE_BADNODE, node->type);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("ERROR: Pathnode (Begin) at (1 2 3) has no animscript specified\n"));

    testconsole::g_console.clear();
    Pairs named = begin;
    named.push_back({"animscript", "no_such_traverse"});
    node = Spawn("node_negotiation_begin", named);
    EXPECT_EQ(NODE_BADNODE, node->type);
    EXPECT_NE(std::string::npos, testconsole::g_console.find(
                                     "ERROR: Pathnode (Begin) at (1 2 3) cannot find animscript 'no_such_traverse'\n"));

    SetDvar("g_connectpaths", 2);   // building paths loads no animscripts
    node = Spawn("node_negotiation_begin", named);
    EXPECT_EQ(NODE_NEGOTIATION_BEGIN, node->type);
    EXPECT_EQ(0, node->animscriptFunc);

    // A traversal as the level load sets it: its file data is the script's
    // function handle itself, which the node keeps and a path hands on.
    SetDvar("g_connectpaths", 0);
    // The allocator below hands out this one buffer, and null if the entry would not fit. It is
    // static so that the file entry's storage outlives the test body. It has room for one
    // registration; a second through the same allocator would overwrite the first.
    static uint8_t entryBytes[64];
    Hunk_SetDataForFile("pg_node_drop", 1, reinterpret_cast<void *>((intptr_t)0x1234), [](int size) {
        return size <= (int)sizeof(entryBytes) ? static_cast<void *>(entryBytes) : nullptr;
    });
    // The animscript pair was pushed last, so back() is that pair and the origin and classname
    // stay as they were.
    named.back().second = "pg_node_drop";
    node = Spawn("node_negotiation_begin", named);
    EXPECT_EQ(NODE_NEGOTIATION_BEGIN, node->type);
    EXPECT_EQ(0x1234, node->animscriptFunc);

    // A turret node serves no turret yet; its dynamic part starts clear.
    node = Spawn("node_turret", {{"classname", "node_turret"}});
    EXPECT_EQ(-1, node->turretEntNumber);

    // Without "g_spawnai" nodes are not set up for the level.
    const bool registered = Dvar_FindVar("g_spawnai") != nullptr;
    if (!registered)
        Dvar_RegisterBool("g_spawnai", true, 0, "Enable AI spawning");
    const Dvar *saved = gdvar.g_spawnai;
    // The game reads the dvar through this pointer while the test sets it by name. Both must mean
    // the same dvar, or the change to false would go unseen. The old pointer is put back at the
    // end.
    gdvar.g_spawnai = Dvar_FindVar("g_spawnai");
    Dvar_SetBoolByName("g_spawnai", false);
    const uint32_t spawned = g_pathLevel.spawnedNodeCount;
    Spawn("node_pathnode", {{"classname", "node_pathnode"}});
    EXPECT_EQ(spawned, g_pathLevel.spawnedNodeCount);
    Dvar_SetBoolByName("g_spawnai", true);
    gdvar.g_spawnai = saved;
}

TEST_F(PathNodeSpawnTest, SavedNodeNumbersAreOneBasedAndCheckedOnLoad)
{
    for (int i = 0; i < 3; ++i)
        path_test::AddNode(NODE_PATHNODE, Vec3{i * 100.0f, 0, 0});
    // Number 0 is kept for no node, so index 2 is saved as 3. With three nodes the valid numbers
    // on load are 0 to 3, and 4 and -1 are the nearest ones outside.
    EXPECT_EQ(0, Path_SaveNodeIndex(nullptr));
    EXPECT_EQ(3, Path_SaveNodeIndex(&g_path.nodes[2]));
    EXPECT_EQ(nullptr, Path_LoadNode(0));
    EXPECT_EQ(&g_path.nodes[2], Path_LoadNode(3));
    for (int number : {4, -1})
    {
        Raised raised = RaiseOf([&] { Path_LoadNode(number); });
        EXPECT_EQ(ERR_DROP, raised.code);
        // The escape ends after 15 because P is not a hex digit, so the message starts with the
        // single character 0x15.
        EXPECT_EQ("\x15Path_LoadNode: node out of range (" + std::to_string(number) + ")", raised.message);
    }
    // Iteration runs over the spawned nodes.
    std::vector<PathNode *> seen;
    for (PathNode *n = Path_FirstNode(); n; n = Path_NextNode(n))
        seen.push_back(n);
    EXPECT_EQ((std::vector<PathNode *>{&g_path.nodes[0], &g_path.nodes[1], &g_path.nodes[2]}), seen);
    // Iteration is bounded by the level's spawned count and not by g_path.nodeCount, which is
    // still 3 here.
    g_pathLevel.spawnedNodeCount = 0;
    EXPECT_EQ(nullptr, Path_FirstNode());
}

TEST_F(PathNodeSpawnTest, VisibilityBitsBadPlaceLinksAndTheTurretArc)
{
    for (int i = 0; i < 4; ++i)
        path_test::AddNode(NODE_PATHNODE, Vec3{i * 100.0f, 0, 0});
    path_test::Link(1, 3);
    path_test::Finish();
    EXPECT_FALSE(Path_NodesVisible(0, 1)) << "no visibility data";
    // A node sees itself even without a table, because the table has no bits for a node paired
    // with itself.
    EXPECT_TRUE(Path_NodesVisible(2, 2));
    EXPECT_TRUE(Path_NodesNearlyVisible(2, 2));
    uint8_t vis[2] = {};
    // Four nodes need 4 * 3 = 12 bits, rounded up to 2 bytes. For a pair a < b, full sight is bit
    // a * n + b and near sight is bit (b - 1) * n + a, so the two kinds share one table without
    // overlap. Nodes 1 and 3 give bit 7, the top bit of byte 0. Nodes 0 and 3 give bit 2 * 4 + 0 =
    // 8, the lowest bit of byte 1.
    g_path.visBytes = (4 * 3 + 7) / 8;
    g_path.vis = vis;
    const int n = 4;
    const int sight = 1 * n + 3;        // nodes 1 and 3 see each other
    const int near = (3 - 1) * n + 0;   // nodes 0 and 3 nearly do
    vis[sight >> 3] |= (uint8_t)(1 << (sight & 7));
    vis[near >> 3] |= (uint8_t)(1 << (near & 7));
    // The nodes are given in the reverse order here, so the lookup has to sort the pair before it
    // works out the bit. The next check shows that full sight does not imply the near bit.
    EXPECT_TRUE(Path_NodesVisible(3, 1));
    EXPECT_FALSE(Path_NodesNearlyVisible(3, 1));
    EXPECT_TRUE(Path_NodesNearlyVisible(3, 0));
    EXPECT_FALSE(Path_NodesVisible(0, 3));
    EXPECT_FALSE(Path_NodesVisible(0, 9)) << "not a node";
    // The table is a local array, so the global pointer must be dropped before the test returns.
    g_path.vis = nullptr;

    EXPECT_FALSE(Path_IsLinkInBadPlace(1, 3, 2));
    // The count belongs to one link and one counter index. Raising index 2 on node 1's link to
    // node 3 leaves index 1 unaffected, and resetting the links clears it.
    g_path.nodes[1].links[0].badPlaceCount[2] = 1;
    EXPECT_TRUE(Path_IsLinkInBadPlace(1, 3, 2));
    EXPECT_FALSE(Path_IsLinkInBadPlace(1, 3, 1));
    EXPECT_FALSE(Path_IsLinkInBadPlace(1, 2, 2)) << "no such link";
    Path_ResetLinks();
    EXPECT_FALSE(Path_IsLinkInBadPlace(1, 3, 2));

    // A node without a gun has the arc of 315 to 45; a node's gun gives its yaw arcs in [0, 360).
    struct ArcCase
    {
        const char *what;
        int gunEnt;
        bool isTurret;
        float yaw1, yaw2;
    };
    const ArcCase arcs[] = {
        {"no gun", -1, false, 315.0f, 45.0f},
        {"a gun of right arc 45 and left arc 30", 60, true, 315.0f, 30.0f},
        {"an entity that is no turret", 60, false, 315.0f, 45.0f},
        {"an entity number past the pool", MAX_GENTITIES, false, 315.0f, 45.0f},
    };
    TurretInfo info{};
    // Index 1 of the arc limits is yaw. The right limit of -45 wraps to 315, which equals the
    // default, so it is the left limit of 30 against the default 45 that proves the gun's own arc
    // was read.
    info.arcMin[1] = -45.0f;
    info.arcMax[1] = 30.0f;
    GameEntity &gun = g_entities[60];
    for (const ArcCase &c : arcs)
    {
        SCOPED_TRACE(c.what);
        gun.inUse = 1;
        gun.turret = c.isTurret ? &info : nullptr;
        g_path.nodes[0].turretEntNumber = (int16_t)c.gunEnt;
        float yaw1 = 0, yaw2 = 0;
        Path_GetTurretNodeArc(&g_path.nodes[0], &yaw1, &yaw2);
        EXPECT_EQ(c.yaw1, yaw1);
        EXPECT_EQ(c.yaw2, yaw2);
    }
    // The entity pool is global and info is local to this test, so the pointer is cleared before
    // info goes out of scope.
    gun.turret = nullptr;
    gun.inUse = 0;
    g_path.nodes[0].turretEntNumber = -1;
}

TEST_F(PathNodeSpawnTest, TheLevelResetKeepsTheArraysAndFreesTheDisconnectRecords)
{
    Path_InitLevel(0);
    ASSERT_NE(nullptr, g_path.nodes);
    ASSERT_NE(nullptr, g_path.baseNodes);
    EXPECT_EQ(0u, g_path.nodeCount);
    Spawn("node_pathnode", {{"classname", "node_pathnode"}, {"origin", "5 5 5"}});
    PathNode *nodes = g_path.nodes;
    Path_InitLevel(1);   // a restart spawns the nodes again into the same array
    EXPECT_EQ(nodes, g_path.nodes);
    EXPECT_EQ(0u, g_path.nodeCount);
    EXPECT_EQ(0u, g_pathLevel.spawnedNodeCount);

    Path_InitDisconnectRecords();
    // The records form a ring linked by index, with record 0 as its head: its prev is the last
    // record and the last one's next is 0. Neighbours in between differ by one, as record 100 and
    // its prev of 99 show.
    EXPECT_EQ(PATH_MAX_DISCONNECT_RECORDS - 1, g_pathLevel.disconnects[0].prev);
    EXPECT_EQ(1, g_pathLevel.disconnects[0].next);
    EXPECT_EQ(0, g_pathLevel.disconnects[PATH_MAX_DISCONNECT_RECORDS - 1].next);
    EXPECT_EQ(99, g_pathLevel.disconnects[100].prev);

    // The node count is 0 after the restart, but the array was kept, so slot 0 is still valid
    // memory to work on.
    PathNode &node = g_path.nodes[0];
    node.freeTime = 5;
    node.usageCount = 2;
    node.searchId = 7;
    node.yaw = 90.0f;
    Path_ResetNodeDynamicState(&node);
    EXPECT_EQ(0, node.freeTime);
    EXPECT_EQ(0, node.usageCount);
    EXPECT_EQ(0, node.searchId);
    EXPECT_EQ(-1, node.turretEntNumber);
    // The reset also works out the forward vector again from the yaw: 90 degrees gives a y part of
    // 1.
    EXPECT_NEAR(1.0f, node.forward[1], 1e-6f);
    path_test::Begin();
}

TEST_F(PathNodeSpawnTest, TheLevelStartReadsUseFastFile)
{
    const Dvar *saved = useFastFile;
    if (!Dvar_FindVar("useFastFile"))
        Dvar_RegisterBool("useFastFile", false, 0, "Load assets from fast files");
    // G_UsingFastFiles reads through this global pointer, so it has to name the dvar that the
    // calls below change.
    useFastFile = Dvar_FindVar("useFastFile");
    const bool was = useFastFile->current.enabled;
    Dvar_SetBoolByName("useFastFile", true);
    EXPECT_TRUE(G_UsingFastFiles());
    Dvar_SetBoolByName("useFastFile", false);
    EXPECT_FALSE(G_UsingFastFiles());
    // The value goes back first, then the pointer. The saved pointer may itself be null if the
    // dvar was registered by this test.
    Dvar_SetBoolByName("useFastFile", was);
    useFastFile = nullptr;
    EXPECT_FALSE(G_UsingFastFiles()) << "before the dvar exists";
    useFastFile = saved;
}

// Nodes dropped onto a box world: a floor at z 0 with a pillar and a low
// ceiling.
class PathNodeFloorTest : public pmtest::PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        path_test::Begin();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
        pmtest::mw::WorldLayout layout = pmtest::EmptyLayout();
        // The slab is 16 thick with its top at z 0, so a node that lands on it ends at height 0.
        layout.brushes.push_back(pmtest::Box(-1024, -1024, -16, 1024, 1024, 0));
        layout.brushes.push_back(pmtest::Box(200, -32, 0, 264, 32, 128));   // pillar
        layout.brushes.push_back(pmtest::Box(400, -64, 50, 528, 64, 70));   // ceiling 50 up
        LoadLayout(layout);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        path_test::Begin();
        PmoveWorldTest::TearDown();
    }
};

// The drop reaches 256 units down. From 255 that passes the floor, while from 258 it stops 2 units
// above it and the node is floating. The point (464 0 10) lies in open space between the floor and
// the ceiling at 50, yet it counts as solid, so the check tests a volume with height and not a
// bare point. A node that fails keeps its old z.
TEST_F(PathNodeFloorTest, NodesDropToTheFloorOrBecomeBadNodes)
{
    struct Case
    {
        Vec3 origin;
        int type;   // after the check
        float z;    // where it ends
        const char *message;
    } cases[] = {
        {{0, 0, 40}, NODE_COVER_STAND, 0.0f, nullptr},
        {{0, 0, 255}, NODE_COVER_STAND, 0.0f, nullptr},   // 256 down reaches the floor
        {{0, 0, 258}, NODE_BADNODE, 258.0f, "ERROR: Pathnode (Cover Stand) at (0 0 258) is floating\n"},
        {{232, 0, 64}, NODE_BADNODE, 64.0f, "ERROR: Pathnode (Cover Stand) at (232 0 64) is in solid\n"},
        {{464, 0, 10}, NODE_BADNODE, 10.0f, "ERROR: Pathnode (Cover Stand) at (464 0 10) is in solid\n"},
        {{232, 0, 160}, NODE_COVER_STAND, 128.0f, nullptr},   // onto the pillar
    };
    for (const Case &c : cases)
    {
        // The six heights all differ, so z alone tells which row failed.
        SCOPED_TRACE(c.origin.z);
        path_test::Begin();
        testconsole::g_console.clear();
        const int index = path_test::AddNode(NODE_COVER_STAND, c.origin, PNF_DONTLINK);
        Path_InitBaseNodes();
        const PathNode &node = g_path.nodes[index];
        EXPECT_EQ(c.type, node.type);
        // The tolerance allows the node to rest slightly above the surface. The base node below
        // must match the node's z exactly, as it has to be filled after the drop.
        EXPECT_NEAR(c.z, node.origin.z, 0.2f);
        EXPECT_EQ(node.origin.z, g_path.baseNodes[index].origin.z);
        // The type bit is one shifted by the type after the check, so a failed node carries the
        // bad node bit and not the one for stand cover. The extra bit comes from the PNF_DONTLINK
        // flag given to AddNode.
        EXPECT_EQ((1u << c.type) | (uint32_t)PATH_NODE_DONTLINK_BIT, g_path.baseNodes[index].typeBits);
        if (c.message)
            EXPECT_NE(std::string::npos, testconsole::g_console.find(c.message)) << testconsole::g_console;
        else
            EXPECT_EQ("", testconsole::g_console);
    }
}
}   // namespace
