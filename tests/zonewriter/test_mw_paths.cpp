// The map writer's path graph: the run-length packing of the visibility
// bytes, the path lump and the node records pinned byte by byte, the flags,
// overlaps, friendly chains and node tree it works out, the description's
// errors, the zone's "game_map_sp" read back through the real loader, and
// the test level's nodes.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "ai/ai_path.h"
#include "tests/support/ff_zone_test.h"
#include "tests/support/test_files.h"
#include "tests/support/test_random.h"
#include "tests/support/test_zones.h"
#include "tools/mapwriter/mapwriter.h"

namespace mapw = mapwriter;

namespace
{
typedef std::vector<uint8_t> Bytes;

// Goes in front of the texts handed to Parse and ParseError, and of the damaged description, so a
// test has to write only its nodes and path statements.
const char kLights[] = "material stone 0 1\nlight 0 0 0 0 0 0 0 0 0 0 1\nlight 1 0 0 0 0 0 0 0 0 0 1\n";

// The extra text is pasted between the origin and 'end', so it has to be whole key lines with
// their newlines.
std::string NodeEntity(const char *classname, const char *origin, const std::string &more = "")
{
    return std::string("entity\n\"classname\" \"") + classname + "\"\n\"origin\" \"" + origin + "\"\n" + more +
           "end\n";
}

mapw::MapSource Parse(const std::string &text)
{
    mapw::MapSource source;
    std::string error;
    EXPECT_TRUE(mapw::ParseMapSource(kLights + text, &source, &error)) << error;
    return source;
}

std::string ParseError(const std::string &text)
{
    mapw::MapSource source;
    std::string error;
    EXPECT_FALSE(mapw::ParseMapSource(kLights + text, &source, &error)) << text;
    return error;
}

Bytes F32(float f)
{
    Bytes b(4);
    memcpy(b.data(), &f, 4);
    return b;
}

// The visibility bytes back from their packed form, decoded from the
// format's two kinds of control byte.
Bytes Unpack(const Bytes &packed)
{
    Bytes out;
    for (size_t at = 0; at < packed.size();)
    {
        const uint8_t c = packed[at++];
        // Below 0x80 the control byte counts zeros, and one literal byte follows them: {2, 5}
        // gives 0, 0, 5. The literal may itself be zero, so {127, 0} stands for 128 zeros.
        if (c < 0x80)
        {
            out.insert(out.end(), c, 0);
            out.push_back(packed.at(at++));
            continue;
        }
        // From 0x80 up the control byte is 255 minus a literal count: 0xFE is 1 byte, 0x80 is 127.
        // 0xFF would mean none, and the packer is not to write it.
        const size_t length = 255u - c;
        EXPECT_GT(length, 0u);
        for (size_t i = 0; i < length; ++i)
            out.push_back(packed.at(at++));
    }
    return out;
}

Bytes Repeat(size_t count, uint8_t value)
{
    return Bytes(count, value);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A zero run takes the byte after it as its literal, or its own last zero when the input ends or
// the run is full: 300 zeros are 127 + 1, 127 + 1 and 43 + 1. In 300 bytes of 0xFF the last run
// holds 300 - 254 = 46, and 255 - 46 is 0xD1.
TEST(MapPathVis, RunsFollowTheWritersRules)
{
    // A lone zero joins a literal run when a byte follows it and both fit within 127. After 125
    // bytes the run becomes 125 + 2 = 127; after 126 it would be 128, so the run is closed and {1,
    // 7} begins.
    static const struct
    {
        const char *name;
        Bytes in, packed;
    } cases[] = {
        {"empty", {}, {}},
        {"a last zero is a literal", {0}, {0xFE, 0}},
        {"two zeros: one zero and the last as its literal", {0, 0}, {1, 0}},
        {"zeros then a byte", {0, 0, 5}, {2, 5}},
        {"one byte", {5}, {0xFE, 5}},
        {"a byte then the last zero", {5, 0}, {0xFE, 5, 0xFE, 0}},
        {"a lone zero between bytes joins the literal run", {5, 0, 7}, {0xFC, 5, 0, 7}},
        {"two zeros end the literal run", {5, 0, 0, 7}, {0xFE, 5, 2, 7}},
        {"all zeros: 127-zero runs, each with a zero literal", Repeat(256, 0), {127, 0, 127, 0}},
        {"all zeros, a short run last", Repeat(300, 0), {127, 0, 127, 0, 43, 0}},
        {"all 0xFF: literal runs of 127", Repeat(300, 0xFF),
         Join({{0x80}, Repeat(127, 0xFF), {0x80}, Repeat(127, 0xFF), {0xD1}, Repeat(46, 0xFF)})},
        {"no zero at 126 bytes into a literal run", Join({Repeat(126, 9), {0, 7}}),
         Join({{0x81}, Repeat(126, 9), {1, 7}})},
        {"a zero at 125 bytes still fits", Join({Repeat(125, 9), {0, 7}}), Join({{0x80}, Repeat(125, 9), {0, 7}})},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes packed = mapw::PackPathVis(c.in);
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(Unpack(packed), c.in);
    }
}

// The stream is seeded, so a failing round comes back on the next run. Lengths below 600 go past
// the 127 limit of a literal run and can be 0.
TEST(MapPathVis, SeededBytesComeBackWhole)
{
    testrandom::Random rng = testrandom::Stream(81, "path vis");
    for (int round = 0; round < 200; ++round)
    {
        Bytes in(rng.Below(600));
        // Mostly zeros, as visibility is, with runs of set bytes.
        for (uint8_t &b : in)
            b = rng.Below(4) == 0 ? (uint8_t)rng.Below(256) : 0;
        ASSERT_EQ(Unpack(mapw::PackPathVis(in)), in) << round;   // no control byte of 0xFF either
    }
}

// The links are stated out of node order, yet node 0's come first in the bytes; within node 1 the
// targets keep the order of their statements, 0 then 2.
TEST(MapPathLump, LinksAndVisibilityPackInNodeOrder)
{
    mapw::MapSource source = Parse(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "64 0 0") +
                                   NodeEntity("node_pathnode", "64 100 0") +
                                   "pathlink 1 0 64\npathlink 0 1 64\npathlink 1 2 100.5\npathvis 3f\n");
    // After the node count each node gives a 16-bit link count and then its links, a 16-bit target
    // and a float; node 2 has none and is just {0, 0}. The packed visibility ends the lump: 3f
    // sets six bits, as many as three nodes have ordered pairs, and packs as one literal.
    Bytes expected = Join({{8, 0, 0, 0, 3, 0},
                           {1, 0, 1, 0}, F32(64),
                           {2, 0, 0, 0}, F32(64), {2, 0}, F32(100.5f),
                           {0, 0},
                           {0xFE, 0x3F}});
    mapw::Lump lump = mapw::PathLump(source.pathGraph);
    EXPECT_EQ(lump.id, 40);
    EXPECT_EQ(lump.bytes, expected);

    // The compiled map carries it as lump 40 of its directory.
    Bytes file = mapw::BuildMapFile(source);
    // The lump count is at byte 8, the directory of 8-byte id and size pairs at 12, and the lump
    // bytes start right behind it.
    uint32_t count;
    memcpy(&count, file.data() + 8, 4);
    size_t at = 12 + 8 * count;
    bool found = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t id, size;
        memcpy(&id, file.data() + 12 + 8 * i, 4);
        memcpy(&size, file.data() + 16 + 8 * i, 4);
        if (id == 40)
        {
            found = true;
            EXPECT_EQ(Bytes(file.begin() + (long)at, file.begin() + (long)(at + size)), expected);
        }
        // Lumps start on four-byte boundaries while the directory gives their bare size, so the
        // step is rounded up: a size of 13 advances by 16. Without it, the lumps after such a one
        // would be read at the wrong place.
        at += (size + 3) & ~3u;
    }
    // Without this, a file lacking the lump would skip the comparison and pass.
    EXPECT_TRUE(found);

    // Without nodes there is no lump; without pathvis the bits are clear.
    EXPECT_TRUE(Parse("").pathGraph.nodes.empty());
    mapw::MapSource bare = Parse(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "64 0 0"));
    EXPECT_EQ(mapw::PathLump(bare.pathGraph).bytes, Bytes({8, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xFE, 0}));
}

TEST(MapPathNodes, RecordBytesArePinned)
{
    // The keys are there to be altered or ignored: pitch 10 leaves no trace, yaw 720 wraps to 0,
    // RADIUS is read in capitals, the missing z is 0, and "type" 7 loses to the class's own type
    // 2. Of spawnflags 5 = 1 + 4, the 4 goes and ANGLE_VALID, 0x8000, comes in, giving 0x8001.
    mapw::MapSource source = Parse(
        NodeEntity("node_cover_stand", "1.5 -2",
                   "\"angles\" \"10 720 0\"\n\"spawnflags\" \"5\"\n\"RADIUS\" \"64\"\n\"minusedistsq\" \"4096\"\n"
                   "\"targetname\" \"cover\"\n\"script_noteworthy\" \"east\"\n\"type\" \"7\"\n\"color\" \"red\"\n") +
        NodeEntity("node_pathnode", "100 0 0") + "pathlink 0 1 98.5\n");
    uint8_t raw[128];
    mapw::PathNodeRecordBytes(source.pathGraph.nodes[0], raw);
    // Type 2; spawnflags DONTLINK and ANGLE_VALID (the cover stand drops
    // DONTSTAND); script strings left to the zone; origin (1.5, -2, 0); yaw 0
    // with forward (1, 0); radius 64; minusedistsq 4096; overlap nodes none;
    // not in a chain (parent -1); one link; the dynamic part zero.
    Bytes expected = Join({{2, 0, 0, 0, 0x01, 0x80}, Repeat(14, 0), F32(1.5f), F32(-2), F32(0), F32(0), F32(1), F32(0),
                           F32(64), F32(4096), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 1, 0},
                           Repeat(64, 0)});
    ASSERT_EQ(expected.size(), 128u);
    EXPECT_EQ(Bytes(raw, raw + 128), expected);
    EXPECT_EQ(source.pathGraph.nodes[0].targetname, "cover");
    EXPECT_EQ(source.pathGraph.nodes[0].scriptNoteworthy, "east");
}

// The stance bits are 4, 8 and 16. A path node that sets all three, 28, has them cleared, while
// node_cover_prone drops its own 16 and keeps 12. 65552 is 0x10010, which 16 bits cut to 0x10, and
// the prone concealment class then drops that too, leaving 0.
TEST(MapPathNodes, FlagsAndYawFollowTheSpawnRules)
{
    static const struct
    {
        const char *classname;
        const char *keys;
        int type;
        uint16_t spawnflags;
        // Yaw is wrapped into one turn: -90 becomes 270 and 400.5 becomes 40.5. An angles key, in
        // either spelling used here, also sets 0x8000.
        float yaw;
    } cases[] = {
        {"node_pathnode", "", 1, 0, 0},
        {"node_pathnode", "\"spawnflags\" \"28\"\n", 1, 0, 0},             // no stance left: all allowed
        {"node_pathnode", "\"spawnflags\" \"12\"\n", 1, 12, 0},
        {"node_cover_crouch", "\"spawnflags\" \"8\"\n", 3, 0, 0},          // its own stance, silently
        {"node_cover_prone", "\"spawnflags\" \"28\"\n", 5, 12, 0},
        {"node_negotiation_begin", "\"spawnflags\" \"1\"\n", 16, 2, 0},   // DONTLINK cleared, NOT_CHAIN set
        {"node_negotiation_end", "", 17, 2, 0},
        {"node_turret", "", 18, 0x40, 0},
        {"node_guard", "\"angles\" \"0 -90 0\"\n", 19, 0x8000, 270},
        {"node_balcony", "\"Angles\" \"0 400.5 0\"\n", 14, 0x8000, 40.5f},
        {"node_concealment_prone", "\"spawnflags\" \"65552\"\n", 12, 0, 0},   // 16 bits
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.classname) + " " + c.keys);
        mapw::MapSource source = Parse(NodeEntity(c.classname, "0 0 0", c.keys));
        ASSERT_EQ(source.pathGraph.nodes.size(), 1u);
        const mapw::PathNodeRecord &node = source.pathGraph.nodes[0];
        EXPECT_EQ(node.type, c.type);
        EXPECT_EQ(node.spawnflags, c.spawnflags);
        EXPECT_FLOAT_EQ(node.yaw, c.yaw);
        // forward is the unit vector of a yaw given in degrees. The tolerance is needed because
        // cosf of 270 degrees in float radians is not exactly 0.
        EXPECT_NEAR(node.forward[0], cosf(c.yaw * 3.14159265f / 180), 1e-6);
        EXPECT_NEAR(node.forward[1], sinf(c.yaw * 3.14159265f / 180), 1e-6);
    }
}

// Links 0 to 1 and 0 to 2 both run from a begin node to an end node, so it is the name that
// decides: 'over' matches node 1 alone. The way back, 1 to 0, stays unflagged.
TEST(MapPathNodes, NegotiationLinksAreFlaggedByName)
{
    mapw::MapSource source =
        Parse(NodeEntity("node_negotiation_begin", "0 0 0", "\"target\" \"over\"\n\"animscript\" \"jump\"\n") +
              NodeEntity("node_negotiation_end", "500 0 0", "\"targetname\" \"over\"\n") +
              NodeEntity("node_negotiation_end", "0 500 0", "\"targetname\" \"other\"\n") +
              "pathlink 0 1 15\npathlink 0 2 15\npathlink 1 0 500\n");
    const auto &nodes = source.pathGraph.nodes;
    ASSERT_EQ(nodes[0].links.size(), 2u);
    EXPECT_EQ(nodes[0].links[0].negotiation, 1);
    EXPECT_EQ(nodes[0].links[1].negotiation, 0);
    EXPECT_EQ(nodes[1].links[0].negotiation, 0);
    EXPECT_EQ(nodes[0].animscript, "jump");
}

// Slots fill in node order, and a pair is written into both nodes. Node 3 is about 20 from node 1,
// so nodes 0, 1 and 3 overlap one another and have both slots full, while node 2 has -1 for none.
TEST(MapPathNodes, OverlapsFillTwoSlotsAndDuplicatesAreRefused)
{
    // 0 and 1 are 20 apart, 2 is 30 from 0 but 74 above: only the first pair overlaps.
    mapw::MapSource source = Parse(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "20 0 0") +
                                   NodeEntity("node_pathnode", "0 30 74") +
                                   NodeEntity("node_pathnode", "0 0.5 0", "\"spawnflags\" \"1\"\n"));
    const auto &nodes = source.pathGraph.nodes;
    EXPECT_EQ(nodes[0].overlap[0], 1);
    EXPECT_EQ(nodes[0].overlap[1], 3);   // a DONTLINK node half a unit away only overlaps
    EXPECT_EQ(nodes[1].overlap[0], 0);
    EXPECT_EQ(nodes[1].overlap[1], 3);
    EXPECT_EQ(nodes[2].overlap[0], -1);
    EXPECT_EQ(nodes[3].overlap[0], 0);
    EXPECT_EQ(nodes[3].overlap[1], 1);

    // Half a unit apart without DONTLINK is an error; node 3 above has the same gap and is let
    // through by its flag.
    EXPECT_NE(ParseError(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "0.5 0 0"))
                  .find("duplicate linking nodes"),
              std::string::npos);
    // The corners of a 10-unit square are at most 14.2 apart, so each has three neighbours for two
    // slots.
    EXPECT_NE(ParseError(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "10 0 0") +
                         NodeEntity("node_pathnode", "0 10 0") + NodeEntity("node_pathnode", "10 10 0"))
                  .find("overlaps more than 2 other nodes"),
              std::string::npos);
}

TEST(MapPathChains, ChainsAreNumberedFromTheirHeadsAndOrdered)
{
    auto named = [](const char *name, const char *target) {
        std::string keys = std::string("\"targetname\" \"") + name + "\"\n";
        if (*target)
            keys += std::string("\"target\" \"") + target + "\"\n";
        return keys;
    };
    // Chain 1: a -> b -> c; nodes 3 and 6 stand apart; chain 2: x -> y.
    mapw::MapSource source = Parse(
        NodeEntity("node_pathnode", "0 0 0", named("a", "b")) + NodeEntity("node_pathnode", "100 0 0", named("b", "c")) +
        NodeEntity("node_cover_stand", "200 0 0", named("c", "")) + NodeEntity("node_pathnode", "300 0 0") +
        NodeEntity("node_pathnode", "400 0 0", named("x", "y")) + NodeEntity("node_pathnode", "500 0 0", named("y", "")) +
        NodeEntity("node_cover_crouch", "600 0 0"));
    const mapw::PathGraph &g = source.pathGraph;
    // chainPos counts from 1, with 0 for no chain. chainParent is the index of the node before,
    // and since node 0 can be a parent, -1 stands for none, both at a head and outside the chains.
    // The arrays stop at node 5; node 6 shows in the order below.
    const int16_t ids[] = {1, 1, 1, 0, 2, 2}, positions[] = {1, 2, 3, 0, 1, 2}, parents[] = {-1, 0, 1, -1, -1, 4};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(g.nodes[i].chainId, ids[i]) << i;
        EXPECT_EQ(g.nodes[i].chainPos, positions[i]) << i;
        EXPECT_EQ(g.nodes[i].chainParent, parents[i]) << i;
    }
    // Chain ids descending, positions ascending; outside the chains the
    // higher type first.
    EXPECT_EQ(g.chainOrder, std::vector<uint16_t>({4, 5, 0, 1, 2, 6, 3}));
    // The inverse of chainOrder: slot 0 holds node 4, so entry 4 is 0. Node 6, of type 3, comes
    // before node 3, of type 1, which leaves node 3 the last slot, 6.
    EXPECT_EQ(g.chainSlotByNode, std::vector<uint16_t>({2, 3, 4, 6, 0, 1, 5}));
    EXPECT_EQ(g.chainNodeCount, 5u);

    // Numbering needs at most one parent for a node and a head to start from. Two parents break
    // the first rule; a node that targets itself, or a loop, has no head.
    static const struct
    {
        const char *name;
        std::string text;
        const char *message;
    } errors[] = {
        {"two parents", NodeEntity("node_pathnode", "0 0 0", named("a", "")) +
                            NodeEntity("node_pathnode", "100 0 0", named("b", "a")) +
                            NodeEntity("node_pathnode", "200 0 0", named("c", "a")),
         "multiple nodes target node with name 'a'"},
        {"itself", NodeEntity("node_pathnode", "0 0 0", named("a", "a")), "node with name 'a' targets itself"},
        {"a loop", NodeEntity("node_pathnode", "0 0 0", named("a", "b")) +
                       NodeEntity("node_pathnode", "100 0 0", named("b", "a")),
         "found chain loop including node with name 'a'"},
    };
    for (const auto &e : errors)
        EXPECT_NE(ParseError(e.text).find(e.message), std::string::npos) << e.name;
}

// Tree nodes are stored depth first: the whole lower subtree, 1 to 3, comes before the upper child
// at 4. A path node on the split value goes to the lower half, as those at 300 and 150 do here.
TEST(MapPathTree, LeavesHoldFewOrCloseNodesAndSplitsHalveTheLongerSide)
{
    // x spans 0..600, y 0..100: split on x at 300; the lower half (0, 100,
    // 300 and 150) spans 300 > 192 and splits at 150; its halves are leaves.
    mapw::MapSource source =
        Parse(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "100 100 0") +
              NodeEntity("node_pathnode", "300 0 0") + NodeEntity("node_pathnode", "600 0 0") +
              NodeEntity("node_pathnode", "500 50 0") + NodeEntity("node_pathnode", "150 50 0"));
    const auto &tree = source.pathGraph.tree;
    ASSERT_EQ(tree.size(), 5u);
    EXPECT_EQ(tree[0].axis, 0);
    EXPECT_FLOAT_EQ(tree[0].value, 300);
    EXPECT_EQ(tree[0].children[0], 1u);
    EXPECT_EQ(tree[1].axis, 0);
    EXPECT_FLOAT_EQ(tree[1].value, 150);
    EXPECT_EQ(tree[2].nodes, std::vector<uint16_t>({0, 1, 5}));   // up to the split, order kept
    EXPECT_EQ(tree[3].nodes, std::vector<uint16_t>({2}));
    EXPECT_EQ(tree[0].children[1], 4u);
    EXPECT_EQ(tree[4].nodes, std::vector<uint16_t>({3, 4}));

    // A tie of extents splits on x; 192 across is a leaf.
    mapw::MapSource square = Parse(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "400 400 0") +
                                   NodeEntity("node_pathnode", "0 400 0") + NodeEntity("node_pathnode", "400 0 0"));
    EXPECT_EQ(square.pathGraph.tree[0].axis, 0);
    // Four nodes, as many as in the lower half above that did split, so it is the extent of 192
    // that makes this a leaf and not the count. An axis of -1 marks a leaf.
    mapw::MapSource close = Parse(NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "192 0 0") +
                                  NodeEntity("node_pathnode", "0 100 0") + NodeEntity("node_pathnode", "100 50 0"));
    ASSERT_EQ(close.pathGraph.tree.size(), 1u);
    EXPECT_EQ(close.pathGraph.tree[0].axis, -1);
}

TEST(MapPathSource, BadPathStatementsAreRefused)
{
    // Nodes 0 and 1 are the valid range, so 2 is the first number too high and -1 falls below it.
    // Two nodes take one visibility byte: '00 00' is one too many, and a map without nodes takes
    // none.
    const std::string two = NodeEntity("node_pathnode", "0 0 0") + NodeEntity("node_pathnode", "100 0 0");
    static const struct
    {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"unknown class", NodeEntity("node_bogus", "0 0 0"), "node_bogus doesn't have a spawn function"},
        {"missing distance", two + "pathlink 0 1\n", "pathlink takes two node numbers and a distance"},
        {"no such node", two + "pathlink 0 2 10\n", "pathlink 0 2: the map has 2 path nodes"},
        {"negative node", two + "pathlink -1 0 10\n", "the map has 2 path nodes"},
        {"to itself", two + "pathlink 1 1 10\n", "a node does not link to itself"},
        {"bad distance", two + "pathlink 0 1 -3\n", "the distance is a finite number"},
        {"odd digits", two + "pathvis abc\n", "pathvis takes bytes of two hexadecimal digits"},
        {"not hexadecimal", two + "pathvis zz\n", "pathvis takes bytes of two hexadecimal digits"},
        {"vis too long", two + "pathvis 00 00\n", "pathvis gives 2 bytes; 2 path nodes take 1"},
        {"vis without nodes", "pathvis 00\n", "pathvis gives 1 bytes; 0 path nodes take 0"},
    };
    for (const auto &c : cases)
        EXPECT_NE(ParseError(c.text).find(c.message), std::string::npos) << c.name << ": " << ParseError(c.text);
}

// Damaged descriptions are read or refused, never more: seeded changes to
// the node entities and path statements of a small graph.
TEST(MapPathSource, DamagedDescriptionsAreReadOrRefused)
{
    const std::string base =
        kLights + NodeEntity("node_pathnode", "0 0 0", "\"targetname\" \"a\"\n\"target\" \"b\"\n") +
        NodeEntity("node_cover_stand", "100 0 0", "\"targetname\" \"b\"\n\"angles\" \"0 90 0\"\n") +
        NodeEntity("node_negotiation_begin", "0 200 0", "\"target\" \"c\"\n") +
        NodeEntity("node_negotiation_end", "300 200 0", "\"targetname\" \"c\"\n") +
        "pathlink 0 1 100\npathlink 1 0 100\npathlink 2 3 15\npathvis ff3f\n";
    // The draws below stop at sizeof - 1 to leave out the terminating zero.
    const char alphabet[] = "0123456789 -.\n\"abcfx";
    for (uint32_t round = 0; round < 400; ++round)
    {
        // A stream per round lets one failing round be replayed by its number.
        testrandom::Random rng = testrandom::Stream(81, "damaged path source", round);
        std::string text = base;
        for (uint32_t edits = 1 + rng.Below(4); edits; --edits)
        {
            // The text cannot run empty: at most four edits take at most eight characters each,
            // far less than it holds. The place is drawn over the whole text, the light lines
            // included.
            const size_t at = rng.Below((uint32_t)text.size());
            switch (rng.Below(3))
            {
            case 0: text[at] = alphabet[rng.Below(sizeof(alphabet) - 1)]; break;
            case 1: text.erase(at, 1 + rng.Below(8)); break;
            default: text.insert(at, 1, alphabet[rng.Below(sizeof(alphabet) - 1)]); break;
            }
        }
        mapw::MapSource source;
        std::string error;
        if (!mapw::ParseMapSource(text, &source, &error))
        {
            EXPECT_FALSE(error.empty()) << round;
            continue;
        }
        // What was accepted has to keep the rules that a reader of the graph indexes by: link
        // targets below the node count, visibility of the right size and a chain slot for each
        // node.
        const mapw::PathGraph &g = source.pathGraph;
        for (const mapw::PathNodeRecord &node : g.nodes)
            for (const mapw::PathLinkRecord &link : node.links)
                ASSERT_LT(link.target, g.nodes.size()) << round;
        ASSERT_EQ(g.vis.size(), mapw::PathVisByteCount((uint32_t)g.nodes.size())) << round;
        ASSERT_EQ(g.chainOrder.size(), g.nodes.size()) << round;
        // Six bytes are the lump's head without nodes; one node adds at least its two-byte link
        // count.
        EXPECT_GE(mapw::PathLump(g).bytes.size(), g.nodes.empty() ? 6u : 8u) << round;
    }
}

class MapPathZone : public ffzone::ZoneTest
{
};

TEST_F(MapPathZone, GameMapLoadsAsTheLevelsPathData)
{
    // The loaded ids stay alive past the load (this user holds them).
    const ScrStringId chainA = Scr_InternString("chain_a", SCRIPTINSTANCE_SERVER, 1);
    const ScrStringId chainB = Scr_InternString("chain_b", SCRIPTINSTANCE_SERVER, 1);
    const ScrStringId east = Scr_InternString("east", SCRIPTINSTANCE_SERVER, 1);
    mapw::MapSource source = Parse(
        NodeEntity("node_pathnode", "0 0 8", "\"targetname\" \"chain_a\"\n\"target\" \"chain_b\"\n") +
        NodeEntity("node_pathnode", "200 0 8", "\"targetname\" \"chain_b\"\n") +
        NodeEntity("node_cover_stand", "400 0 8", "\"script_noteworthy\" \"east\"\n\"angles\" \"0 90 0\"\n") +
        NodeEntity("node_pathnode", "600 40 8") + "pathlink 0 1 200\npathlink 1 0 200\npathlink 1 2 200\n"
                                                  "pathlink 2 1 200\npathlink 2 3 204\npathlink 3 2 204\npathvis ff0f\n");
    testzones::Zone zone;
    mapw::AddPathGraphToZone(zone, source.pathGraph, "maps/paths.d3dbsp");
    ffzone::LoadResult result = LoadZone(zone, "pathzone");
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *asset = Find(ASSET_TYPE_GAME_MAP_SP, "maps/paths.d3dbsp");
    ASSERT_NE(asset, nullptr);
    const PathData &data = *(const PathData *)asset->header;

    ASSERT_EQ(data.nodeCount, 4u);
    const PathNode *nodes = data.nodes;
    // Names come out of the load as string ids. Interning gives equal text the same id, so they
    // can be compared with those taken before the load.
    EXPECT_EQ(nodes[0].targetname, chainA);
    EXPECT_EQ(nodes[0].target, chainB);
    EXPECT_EQ(nodes[1].targetname, chainB);
    EXPECT_EQ(nodes[2].script_noteworthy, east);
    EXPECT_EQ(nodes[2].type, NODE_COVER_STAND);
    EXPECT_EQ(nodes[2].spawnflags, PNF_ANGLE_VALID);
    EXPECT_FLOAT_EQ(nodes[2].yaw, 90);
    EXPECT_FLOAT_EQ(nodes[3].origin.y, 40);
    EXPECT_EQ(nodes[0].chainId, 1);
    EXPECT_EQ(nodes[1].chainPos, 2);
    EXPECT_EQ(nodes[1].chainParent, 0);
    for (int i = 0; i < 4; ++i)
    {
        // The 60 bytes from this offset have to come out of the load as zero; they are compared in
        // one go, with the node's index as the label.
        const char *dynamic = (const char *)&nodes[i] + PATH_NODE_DYNAMIC_OFFSET;
        EXPECT_EQ(std::vector<char>(dynamic, dynamic + 60), std::vector<char>(60, 0)) << i;
    }
    ASSERT_EQ(nodes[1].totalLinkCount, 2);
    ASSERT_NE(nodes[1].links, nullptr);
    EXPECT_EQ(nodes[1].links[1].target, 2);
    EXPECT_FLOAT_EQ(nodes[1].links[1].cost, 200);
    EXPECT_EQ(nodes[1].links[1].disconnectCount, 0);
    EXPECT_FLOAT_EQ(nodes[3].links[0].cost, 204);

    EXPECT_NE(data.baseNodes, nullptr);
    EXPECT_EQ(data.chainNodeCount, 2u);
    // The chain first; then the cover stand before the path node (type descending).
    EXPECT_EQ(std::vector<uint16_t>(data.chainOrder, data.chainOrder + 4), std::vector<uint16_t>({0, 1, 2, 3}));
    EXPECT_EQ(std::vector<uint16_t>(data.chainSlotByNode, data.chainSlotByNode + 4),
              std::vector<uint16_t>({0, 1, 2, 3}));
    // The loaded visibility is unpacked, unlike the lump's: ff0f is two bytes with 12 bits set, as
    // many as the 4 * 3 ordered pairs of four nodes.
    ASSERT_EQ(data.visBytes, 2u);
    EXPECT_EQ(data.vis[0], 0xFF);
    EXPECT_EQ(data.vis[1], 0x0F);

    // 600 across: split on x at 300 into two leaves of two nodes each.
    ASSERT_EQ(data.nodeTreeCount, 3u);
    const PathNodeTree *root = data.nodeTree;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->axis, 0);
    EXPECT_FLOAT_EQ(root->value, 300);
    // Children are pointers into the same array as the root, so the order can be checked by
    // address: the lower child comes next, and the upper right after it because the lower is a
    // leaf.
    ASSERT_EQ(root->child[0], root + 1);
    ASSERT_EQ(root->child[1], root + 2);
    EXPECT_EQ(root->child[0]->axis, -1);
    ASSERT_EQ(root->child[1]->count, 2);
    EXPECT_EQ(root->child[1]->nodes[0], 2);
    EXPECT_EQ(root->child[1]->nodes[1], 3);
    // Gives up user 1's hold on the three ids, after the last comparison that needs them.
    Scr_ReleaseStringsOfUser(SCRIPTINSTANCE_SERVER, 1);
}

// A map without nodes still yields the asset under its name, with a zero count and null pointers,
// so a reader must look at the count before following them.
TEST_F(MapPathZone, ALevelWithoutNodesHasAnEmptyGraph)
{
    testzones::Zone zone;
    mapw::AddPathGraphToZone(zone, Parse("").pathGraph, "maps/bare.d3dbsp");
    ffzone::LoadResult result = LoadZone(zone, "barezone");
    ASSERT_TRUE(result.loaded) << result.error;
    const ffzone::AddedAsset *asset = Find(ASSET_TYPE_GAME_MAP_SP, "maps/bare.d3dbsp");
    ASSERT_NE(asset, nullptr);
    const PathData &data = *(const PathData *)asset->header;
    EXPECT_EQ(data.nodeCount, 0u);
    EXPECT_EQ(data.nodes, nullptr);
    EXPECT_EQ(data.nodeTree, nullptr);
}

// The test level: about 20 nodes on its floor (a few behind the door wall, one a turret node, a
// negotiation pair at a ledge), a cover
// stand with its names, a friendly chain of four, and a graph in which every node has links.
TEST(MapPathLevel, ProvingGroundCarriesItsGraph)
{
    mapw::MapSource source;
    std::string error;
    ASSERT_TRUE(mapw::ParseMapSource(
        testfiles::ReadWholeFile(std::string(VRN_SOURCE_DIR) + "/data/maps/proving_ground.map"), &source, &error))
        << error;
    const mapw::PathGraph &g = source.pathGraph;
    EXPECT_GE(g.nodes.size(), 18u);
    EXPECT_LE(g.nodes.size(), 28u);
    int covers = 0;
    for (size_t i = 0; i < g.nodes.size(); ++i)
    {
        const mapw::PathNodeRecord &node = g.nodes[i];
        EXPECT_FALSE(node.links.empty()) << i;
        EXPECT_EQ(node.overlap[0], -1) << i;
        // Inside the room, within a drop of the floor.
        EXPECT_LT(fabsf(node.origin[0]), 512 - 16) << i;
        EXPECT_LT(node.origin[1], 512 - 16) << i;
        EXPECT_GT(node.origin[1], -512 + 16) << i;
        EXPECT_GE(node.origin[2], 0) << i;
        EXPECT_LT(node.origin[2], 255) << i;
        if (node.type == 2 && !node.targetname.empty() && !node.scriptNoteworthy.empty())
            ++covers;
    }
    EXPECT_GE(covers, 1);
    EXPECT_EQ(g.chainNodeCount, 4u);
    // Chain nodes fill the first slots of chainOrder, so slots 0 to 3 should be chain 1 at
    // positions 1 to 4, with the names chain_1 to chain_4 in step.
    for (uint32_t slot = 0; slot < g.chainNodeCount; ++slot)
    {
        const mapw::PathNodeRecord &node = g.nodes[g.chainOrder[slot]];
        EXPECT_EQ(node.chainId, 1);
        EXPECT_EQ(node.chainPos, (int16_t)(slot + 1));
        EXPECT_EQ(node.targetname, "chain_" + std::to_string(slot + 1));
    }
    EXPECT_EQ(g.vis.size(), mapw::PathVisByteCount((uint32_t)g.nodes.size()));
}
} // namespace
