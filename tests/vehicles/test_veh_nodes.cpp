// Vehicle nodes from map blocks: the keys a node takes, its two errors, and
// the level start's links and derived speeds, look-ahead times and angles;
// freeing lets go of every string.
#include "tests/vehicles/veh_nodes_fixture.h"

#include <math.h>
#include <string.h>

namespace
{
using namespace vehnodes;

// SpawnNode's code is -1 when no error was raised. The records are read straight after the spawn,
// before any linking, so values not given still show as their unset marks: -1 for links and
// look-ahead, VEH_NODE_ANGLES_UNSET for angles.
TEST_F(NodeTest, TheKeysFillTheRecordAndTheRestStaysUnset)
{
    ASSERT_EQ(-1, SpawnNode({{{"targetname", "first"},
                              {"targetname", "n1"},   // replaces the first, which goes
                              {"target", "n2"},
                              {"script_linkname", "link"},
                              {"script_noteworthy", "note"},
                              {"origin", "5 6"},
                              {"angles", "1 2 3"},
                              {"speed", "10"},
                              {"lookahead", "0.5"},
                              {"unknownkey", "x"}},
                             true})
                      .code);
    ASSERT_EQ(-1, SpawnNode({{{"targetname", "n2"}, {"speed", "-3"}}}).code);
    ASSERT_EQ(2, g_vehicleNodeCount);
    const VehicleNode &a = g_vehicleNodes[0];
    EXPECT_EQ("n1", Str(a.targetname));
    // An id of 0 means the string table no longer has the name, so the second targetname must have
    // given back the reference taken for the first.
    EXPECT_EQ(0, Scr_FindString("first", SCRIPTINSTANCE_SERVER));
    EXPECT_EQ("n2", Str(a.target));
    EXPECT_EQ("link", Str(a.script_linkname));
    EXPECT_EQ("note", Str(a.script_noteworthy));
    EXPECT_EQ(0, a.index);
    EXPECT_EQ(1, a.rotate);
    // The origin key gave only two numbers, so z stays 0.
    EXPECT_TRUE(Vec3Compare(Vec3{5, 6, 0}, a.origin));
    EXPECT_TRUE(Vec3Compare(Vec3{1, 2, 3}, a.angles));
    EXPECT_FLOAT_EQ(176.0f, a.speed);   // mph to units per second
    EXPECT_FLOAT_EQ(0.5f, a.lookahead);
    const VehicleNode &b = g_vehicleNodes[1];
    EXPECT_EQ(1, b.index);
    EXPECT_EQ(0, b.rotate);
    EXPECT_EQ(0, b.target);
    // 10 becomes 10 x 17.6 = 176, but -3 is stored as it came and not as -52.8.
    EXPECT_FLOAT_EQ(-3.0f, b.speed);   // a negative speed is left as not given
    EXPECT_FLOAT_EQ(-1.0f, b.lookahead);
    EXPECT_TRUE(Vec3Compare(Vec3{VEH_NODE_ANGLES_UNSET, VEH_NODE_ANGLES_UNSET, VEH_NODE_ANGLES_UNSET}, b.angles));
    EXPECT_EQ(-1, b.next);
    EXPECT_EQ(-1, b.prev);
}

TEST_F(NodeTest, ANamelessNodeAndAFullTableAreDropErrors)
{
    // The origin is given so that the message has coordinates to print; the target alone does not
    // make up for the missing targetname.
    testerrors::Raised raised = SpawnNode({{{"origin", "1 2 3"}, {"target", "x"}}});
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Vehicle path node( 1.000000, 2.000000, 3.000000 ) found with no name\n",
              raised.message);
    // The fill below counts on an empty table: a node left over from the drop would bring the
    // limit one spawn early.
    VEH_FreePathNodes();   // as the level's end after the drop

    // All nodes share one name, so a single string collects one reference for each record, which
    // the count below can check.
    for (int i = 0; i < VEH_MAX_PATH_NODES; ++i)
        ASSERT_EQ(-1, SpawnNode({{{"targetname", "n"}}}).code) << i;
    raised = SpawnNode({{{"targetname", "n"}}});
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Hit max vehicle path node count [4000]\n", raised.message);
    EXPECT_EQ(VEH_MAX_PATH_NODES, g_vehicleNodeCount);
    const ScrStringId n = g_vehicleNodes[0].targetname;
    // The refused spawn comes after the table is full, so a count equal to the table size shows
    // that it left no reference of its own behind.
    EXPECT_EQ((unsigned)VEH_MAX_PATH_NODES, Scr_GetStringRefCount(n, SCRIPTINSTANCE_SERVER));
    VEH_FreePathNodes();
    EXPECT_EQ(0, g_vehicleNodeCount);
    EXPECT_EQ(0, Scr_FindString("n", SCRIPTINSTANCE_SERVER)) << "every reference is given back";
}

// Values of one node after the level start. The links are indices into g_vehicleNodes with -1 for
// none, speed is in units per second and look-ahead in seconds.
struct Expect
{
    int next;
    int prev;
    float speed;
    float lookahead;
};

// One path and its result. Entry i of expected belongs to entry i of nodes, since spawn order
// gives the index.
struct LinkCase
{
    const char *what;
    std::vector<NodeKeys> nodes;
    std::vector<Expect> expected;
};

TEST_F(NodeTest, LinksAndDerivedValues)
{
    // Given values are weighted by distance along the links. In the first case b lies 100 of 400
    // units from a: 176 + (352 - 176) x 100 / 400 = 220. In the second it lies 300 of 400 units
    // along: 2 + (4 - 2) x 300 / 400 = 3.5. In the loop b is 100 units from both a and c, which
    // gives 264, the middle of 176 and 352. Where nothing is found the value becomes 1 and next
    // becomes -1, while prev keeps its link.
    const LinkCase cases[] = {
        {"speed between two given ones, by distance",
         {{{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "1"}}},
          {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}, {"lookahead", "1"}}},
          {{{"targetname", "c"}, {"origin", "400 0 0"}, {"speed", "20"}, {"lookahead", "1"}}}},
         {{1, -1, 176, 1}, {2, 0, 220, 1}, {-1, 1, 352, 1}}},
        {"look-ahead between two given ones; one side alone gives its value",
         {{{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "2"}}},
          {{{"targetname", "b"}, {"target", "c"}, {"origin", "0 300 0"}}},
          {{{"targetname", "c"}, {"origin", "0 400 0"}, {"lookahead", "4"}}}},
         {{1, -1, 176, 2}, {2, 0, 176, 3.5f}, {-1, 1, 176, 4}}},
        {"no look-ahead anywhere cuts every link",
         {{{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}}},
          {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}}},
          {{{"targetname", "c"}, {"origin", "200 0 0"}}}},
         {{-1, -1, 176, 1}, {-1, 0, 176, 1}, {-1, 1, 176, 1}}},
        {"no speed anywhere cuts every link",
         {{{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"lookahead", "1"}}},
          {{{"targetname", "b"}, {"origin", "100 0 0"}}}},
         {{-1, -1, 1, 1}, {-1, 0, 1, 1}}},
        {"speed 0 ends the path though the node has a target",
         {{{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "1"}}},
          {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}, {"speed", "0"}}},
          {{{"targetname", "c"}, {"origin", "200 0 0"}, {"speed", "10"}}}},
         {{1, -1, 176, 1}, {-1, 0, 1, 1}, {-1, 1, 176, 1}}},
        {"a self target links nothing",
         {{{{"targetname", "a"}, {"target", "a"}, {"speed", "10"}, {"lookahead", "1"}}}},
         {{-1, -1, 176, 1}}},
        {"two nodes of one name: links find the first",
         {{{{"targetname", "a"}, {"target", "twin"}, {"speed", "10"}, {"lookahead", "1"}}},
          {{{"targetname", "twin"}, {"origin", "10 0 0"}}},
          {{{"targetname", "twin"}, {"origin", "20 0 0"}}}},
         {{1, -1, 176, 1}, {-1, 0, 176, 1}, {-1, 0, 176, 1}}},
        {"a loop finds its values both ways round",
         {{{{"targetname", "a"}, {"target", "b"}, {"origin", "0 0 0"}, {"speed", "10"}, {"lookahead", "1"}}},
          {{{"targetname", "b"}, {"target", "c"}, {"origin", "100 0 0"}}},
          {{{"targetname", "c"}, {"target", "a"}, {"origin", "100 100 0"}, {"speed", "20"}}}},
         {{1, 2, 176, 1}, {2, 0, 264, 1}, {0, 1, 352, 1}}},
    };
    for (const LinkCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases reuse the names a, b and c and expect indices from 0, so the nodes of the case
        // before must go first.
        VEH_FreePathNodes();
        ASSERT_TRUE(SpawnPath(c.nodes));
        // This has to be an ASSERT, because the loop below indexes the table by the size of
        // expected.
        ASSERT_EQ((int)c.expected.size(), g_vehicleNodeCount);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            const VehicleNode &node = g_vehicleNodes[i];
            EXPECT_EQ(c.expected[i].next, node.next);
            EXPECT_EQ(c.expected[i].prev, node.prev);
            EXPECT_NEAR(c.expected[i].speed, node.speed, 1e-3f);
            EXPECT_NEAR(c.expected[i].lookahead, node.lookahead, 1e-5f);
        }
    }
}

TEST_F(NodeTest, SegmentsAndAngles)
{
    // p plain, given angles that its direction replaces; r a rotate node
    // without angles between p's direction and q's given yaw of 350; q a
    // rotate node at the end; e a plain end node that keeps its own.
    ASSERT_TRUE(SpawnPath({
        {{{"targetname", "p"}, {"target", "r"}, {"origin", "0 0 0"}, {"angles", "10 20 30"}, {"speed", "10"},
          {"lookahead", "1"}}},
        {{{"targetname", "r"}, {"target", "q"}, {"origin", "0 100 0"}}, true},
        {{{"targetname", "q"}, {"origin", "0 400 0"}, {"angles", "0 350 0"}}, true},
        {{{"targetname", "e"}, {"origin", "9 9 9"}, {"angles", "0 270 540"}}},
        {{{"targetname", "up"}, {"target", "e"}, {"origin", "9 9 0"}, {"speed", "10"}, {"lookahead", "1"}}},
    }));
    // Indices follow the order of the list above. The fifth node, up, lies straight below e and
    // links to it, which tests a vertical direction.
    const VehicleNode &p = g_vehicleNodes[0], &r = g_vehicleNodes[1], &q = g_vehicleNodes[2];
    const VehicleNode &e = g_vehicleNodes[3], &up = g_vehicleNodes[4];
    EXPECT_FLOAT_EQ(100.0f, p.length);
    EXPECT_TRUE(Vec3Compare(Vec3{0, 1, 0}, p.dir));
    // The given 10 20 30 are gone: the direction (0 1 0) has yaw 90 and neither pitch nor roll.
    EXPECT_NEAR(0.0f, p.angles.x, 1e-4f);
    EXPECT_NEAR(90.0f, p.angles.y, 1e-4f);
    EXPECT_NEAR(0.0f, p.angles.z, 1e-4f);
    // r lies 100 units after p and 300 before q, hence the share of 100 / 400 below. The turn from
    // 90 to 350 is 260, wrapped to -100, so r turns back by 25 and not forward by 65.
    EXPECT_FLOAT_EQ(300.0f, r.length);
    // 90 + wrap(350 - 90) x 100 / 400 = 90 - 25.
    EXPECT_NEAR(65.0f, r.angles.y, 1e-3f);
    EXPECT_NEAR(-10.0f, q.angles.y, 1e-4f) << "wrapped into -180..180";
    // An end node has no segment after it, so its length is 0.
    EXPECT_FLOAT_EQ(0.0f, q.length);
    EXPECT_NEAR(-90.0f, e.angles.y, 1e-4f);
    // 540 wraps to half a turn, which may come out as 180 or -180; the sign is therefore dropped.
    EXPECT_NEAR(180.0f, fabsf(e.angles.z), 1e-4f);
    EXPECT_NEAR(-90.0f, up.angles.x, 1e-4f) << "straight up: pitch 270 wrapped";
    EXPECT_FLOAT_EQ(9.0f, up.length);
}

// With no neighbour to take angles from, the unset mark must not stay in the record, where it
// would be read as a real angle; zeros replace it.
TEST_F(NodeTest, ARotateNodeWithNoAnglesAroundTakesNone)
{
    ASSERT_TRUE(SpawnPath({{{{"targetname", "r"}, {"speed", "10"}, {"lookahead", "1"}}, true}}));
    EXPECT_TRUE(Vec3Compare(Vec3{0, 0, 0}, g_vehicleNodes[0].angles));
}
}   // namespace
