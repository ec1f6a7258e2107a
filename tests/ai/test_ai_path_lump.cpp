// The path lump of a compiled map: the run-length coding of the node
// visibility, the read of a lump (links, negotiation flags, visibility) and
// its refusals, the write and read back through a map file, the largest
// graph, the level-start sequence and the "g_connectpaths" setting.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai_path_local.h"
#include "collision/collision.h"
#include "core/com_main.h"
#include "core/core.h"
#include "core/universal/com_memory.h"
#include "game/g_local.h"
#include "script/script.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/path_graph_damage.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_fs.h"
#include "tests/support/test_random.h"

using testerrors::RaiseOf;
namespace pd = pathdamage;

namespace
{
// Packs a whole buffer with the engine's writer and trims the result to the length Path_PackVis
// returns. The tests below use it both to check the coding and to build lumps with engine-packed
// visibility.
std::vector<uint8_t> Pack(const std::vector<uint8_t> &in)
{
    // Short runs can double the size: {7, 0} packs to the four bytes {254, 7, 254, 0}. Two bytes
    // of room for each input byte covers that, and the extra 2 keep the buffer non-empty for empty
    // input.
    std::vector<uint8_t> out(2 * in.size() + 2);
    out.resize(Path_PackVis(in.data(), (uint32_t)in.size(), out.data()));
    return out;
}

std::vector<uint8_t> Repeat(size_t count, uint8_t value)
{
    return std::vector<uint8_t>(count, value);
}

// Takes a by value, so the caller's vector stays as it was while the copy grows; ff127 below is
// reused that way.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds the packer to exact bytes, not just to a round trip, since several streams can stand for
// the same data. A control byte below 0x80 is a count of zeros followed by one literal byte; one
// from 0x80 to 0xFE opens a run of 255 - control literals.
TEST(PathVisCoding, PacksByTheWriterRulesAndUnpacksBack)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> in, packed;
    };
    const std::vector<uint8_t> ff127 = Repeat(127, 0xFF);
    // The "mixed" row traced: 252 opens 255 - 252 = 3 literals (1, 0, 2), then 2 stands for two
    // zeros followed by the literal 3, and 254 opens the single literal 0. That makes seven bytes
    // again. In "all zeros" the three pairs stand for 128 + 128 + 44 = 300 bytes.
    const Case cases[] = {
        {"nothing", {}, {}},
        // Runs of 127 zeros, each with a zero literal; the last run ends at
        // the last byte.
        {"all zeros", Repeat(300, 0), {127, 0, 127, 0, 43, 0}},
        {"a zero run of 127 and its literal", Repeat(128, 0), {127, 0}},
        {"all 0xFF", Repeat(130, 0xFF), Concat(Concat({128}, ff127), {252, 0xFF, 0xFF, 0xFF})},
        // A literal run takes a zero only when a non-zero byte follows it.
        {"mixed", {1, 0, 2, 0, 0, 3, 0}, {252, 1, 0, 2, 2, 3, 254, 0}},
        {"a last zero is a literal", {0}, {254, 0}},
        {"a zero run stops before the last byte", {0, 0}, {1, 0}},
        {"the last byte is the literal of a zero run", {0, 0, 0, 5}, {3, 5}},
        {"a literal run before a last zero", {7, 0}, {254, 7, 254, 0}},
        // A literal run stops at 127 bytes, and at 126 before a zero.
        {"a literal run of 128", Repeat(128, 9), Concat(Concat({128}, Repeat(127, 9)), {254, 9})},
        {"a literal run of 126 before a zero", Concat(Repeat(126, 9), {0, 9}),
         Concat(Concat({129}, Repeat(126, 9)), {1, 9})},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(c.packed, Pack(c.in)) << c.what;
        // The guard byte also gives the empty case a real buffer to point at, and it must still
        // hold 0xEE after unpacking.
        std::vector<uint8_t> out(c.in.size() + 1, 0xEE);   // one guard byte
        ASSERT_TRUE(Path_UnpackVis(c.packed.data(), (uint32_t)c.packed.size(), out.data(), (uint32_t)c.in.size()))
            << c.what;
        EXPECT_EQ(0xEE, out.back()) << c.what;
        out.pop_back();
        EXPECT_EQ(c.in, out) << c.what;
    }
}

// Fixes what counts as a refusal: a run that lacks its input fails, while a run that is merely
// longer than the buffer is cut and succeeds. The caller must not read the output as valid after a
// false result.
TEST(PathVisCoding, UnpackingRefusesBadStreamsAndNeverWritesPastTheBuffer)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> in;
        uint32_t outSize;
        bool ok;
    };
    // 0x85 asks for 255 - 133 = 122 literals with only two present. In the last row the one-byte
    // buffer is full after {254, 1}, so the 0xFF that follows is not looked at and cannot cause a
    // refusal.
    const Case cases[] = {
        {"a literal run of no bytes (0xFF)", {0xFF, 1}, 4, false},
        {"a literal run past the input", {0x85, 1, 2}, 4, false},
        {"a zero run without its literal", {3}, 8, false},
        {"no input for the bytes", {}, 1, false},
        {"zeros past the buffer are cut", {127, 9}, 10, true},
        {"literals past the buffer are cut", Concat({128}, Repeat(127, 4)), 5, true},
        {"bytes after a full buffer are left", {254, 1, 0xFF, 0xFF}, 1, true},
    };
    for (const Case &c : cases)
    {
        // Four guard bytes follow the buffer; they are checked for the refused streams as well as
        // for the accepted ones.
        std::vector<uint8_t> out(c.outSize + 4, 0xEE);
        EXPECT_EQ(c.ok, Path_UnpackVis(c.in.data(), (uint32_t)c.in.size(), out.data(), c.outSize)) << c.what;
        for (uint32_t i = c.outSize; i < out.size(); ++i)
            ASSERT_EQ(0xEE, out[i]) << c.what << " wrote at " << i;
    }
}

// The visibility unpacked one byte at a time into a zeroed buffer, as the
// format reads: the reference the reader's wide runs are held to.
bool PlainUnpack(const std::vector<uint8_t> &in, uint32_t outSize, std::vector<uint8_t> &out)
{
    // Because the buffer starts as zeros, a zero run needs no writes and only moves the output
    // position on.
    out.assign(outSize, 0);
    size_t p = 0;
    uint32_t o = 0;
    while (o < outSize)
    {
        if (p >= in.size())
            return false;
        uint8_t control = in[p++];
        if (control < 0x80)
        {
            // The run is cut at the end of the buffer. When the zeros alone fill it, the literal
            // is not asked for: {3} is a good stream for three bytes but a bad one for four.
            o += std::min<uint32_t>(control, outSize - o);
            if (o == outSize)
                break;
            if (p >= in.size())
                return false;
            out[o++] = in[p++];
            continue;
        }
        if (control == 0xFF)
            return false;
        // With 0xFF already refused, the length lies between 1 and 127, so each pass of the loop
        // makes progress.
        uint32_t length = 255u - control;
        // The whole run must be in the input even when the buffer has room for only part of it:
        // {0x85, 1, 2} is refused for a one-byte buffer too.
        if (in.size() - p < length)
            return false;
        // The input position moves over the whole run while writing stops at the end of the
        // buffer.
        for (uint32_t k = 0; k < length; ++k, ++p)
            if (o < outSize)
                out[o++] = in[p];
    }
    return true;
}

// A random stream of runs of every length, zero literals and not, literal
// runs with zeros inside; now and then a 0xFF control or a cut. *decoded is
// the length the runs stand for.
std::vector<uint8_t> RandomRuns(testrandom::Random &rng, uint32_t runs, uint32_t *decoded)
{
    std::vector<uint8_t> in;
    *decoded = 0;
    for (uint32_t r = 0; r < runs; ++r)
    {
        if (rng.Below(2))
        {
            // Three in four zero runs have the full 127 zeros. Followed by a zero literal, as two
            // in three are, they join into the long zero stretches that sparse visibility packs
            // to.
            uint32_t zeros = rng.Below(4) ? 127 : rng.Below(128);
            in.push_back((uint8_t)zeros);
            in.push_back(rng.Below(3) ? 0 : (uint8_t)rng.Next());
            *decoded += zeros + 1;
        }
        else
        {
            // A length from 1 to 127 gives a control from 254 down to 128, so the 0xFF control
            // does not arise here, only from the damage below.
            uint32_t length = 1 + rng.Below(127);
            in.push_back((uint8_t)(255 - length));
            for (uint32_t k = 0; k < length; ++k)
                in.push_back(rng.Below(4) ? (uint8_t)rng.Next() : 0);
            *decoded += length;
        }
    }
    // The 0xFF may land on a control byte, which spoils the stream, or on a literal, which only
    // changes a value. *decoded is left as it was for this and for the cut, so it describes the
    // stream before any damage.
    if (!in.empty() && rng.Below(8) == 0)
        in[rng.Below((uint32_t)in.size())] = 0xFF;
    if (!in.empty() && rng.Below(8) == 0)
        in.resize(rng.Below((uint32_t)in.size()));
    return in;
}

// Compares Path_UnpackVis with PlainUnpack on random streams: the verdict must agree, the bytes
// must agree when the stream is good, and nothing may be written past the buffer in either case.
TEST(PathVisCoding, WideUnpackingMatchesAPlainReader)
{
    int refused = 0;
    for (uint32_t i = 0; i < 400; ++i)
    {
        // The generator is made anew from the case number, so the case named in a failure message
        // can be run again without the ones before it.
        testrandom::Random rng = testrandom::Stream(81, "wide unpack", i);
        uint32_t decoded = 0;
        // One case in four has only 1 to 3 runs, so that the ends of the input and of the buffer
        // are met close to the start; the others have up to 60.
        const std::vector<uint8_t> in = RandomRuns(rng, 1 + rng.Below(i % 4 ? 60 : 3), &decoded);
        // The buffer as long as the runs, shorter (runs cut) or longer (the
        // stream runs out).
        const uint32_t outSize = rng.Below(3) ? decoded - std::min(decoded, rng.Below(300)) : decoded + rng.Below(40);
        std::vector<uint8_t> expected;
        const bool plain = PlainUnpack(in, outSize, expected);
        // 160 guard bytes are more than the 128 that the longest zero run and its literal stand
        // for, so a run written out whole at the end of the buffer would still be caught here.
        std::vector<uint8_t> out(outSize + 160, 0xEE);   // guard bytes
        ASSERT_EQ(plain, Path_UnpackVis(in.data(), (uint32_t)in.size(), out.data(), outSize)) << "case " << i;
        for (uint32_t k = outSize; k < out.size(); ++k)
            ASSERT_EQ(0xEE, out[k]) << "case " << i << " wrote at " << k;
        out.resize(outSize);
        // A refused stream may leave any part of the buffer filled, so its contents are compared
        // only when both readers accept it.
        if (plain)
        {
            ASSERT_EQ(expected, out) << "case " << i;
        }
        refused += !plain;
    }
    // Keeps the comparison from becoming hollow: of the 400 cases at least 21 must be refused and
    // at least 21 accepted, or a change to RandomRuns has removed one side of the test.
    EXPECT_GT(refused, 20);
    EXPECT_LT(refused, 380);
}

// Gives each test dvars, a fresh hunk and an empty graph. A test places its nodes first and then
// reads a lump, because the lump carries links and visibility for nodes that must already exist in
// the same number.
class PathLumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _putenv("VARNHOLD_UNATTENDED=1");
        if (!Dvar_IsInitialized())
            Dvar_Init();
        // The global pointer is usable only while a lookup by name finds the same dvar. If it is
        // null, or left from a dvar set that has since been shut down, the dvars are registered
        // again before Dvar_SetBool uses it.
        if (!useFastFile || Dvar_FindVar("useFastFile") != useFastFile)
            Com_InitDvars();
        Dvar_SetBool(useFastFile, false);
        // Clears the global error state, so that an error raised by an earlier test does not carry
        // over into this one.
        com_errorEntered = 0;
        Com_InitHunkMemoryOfSize(96 << 20);
        path_test::Begin();
        g_path.mapName = "pathtest";
    }
    void TearDown() override
    {
        // The hunk goes last: the map and the graph are dropped first, so that neither is left
        // pointing into memory that is gone.
        Com_FreeBsp();
        path_test::Begin();
        Hunk_ShutdownMemory();
    }
    // Reads the lump as lump 40 of a loaded map.
    int Read(const std::vector<uint8_t> &lump)
    {
        // The result is 1 when the lump was read and 0 when it was refused and the graph cleared,
        // with the reason in g_pathLevel.clearMessage.
        return pd::ReadThroughMap(lump);
    }
};

// Checks each field of a read link against the lump's source. Of node 0's links only the first may
// carry the negotiation flag: it leads to node 1, whose targetname equals node 0's target. Node 5
// is an end node too, but the type alone does not make a pair.
TEST_F(PathLumpTest, ReadsLinksNegotiationFlagsAndVisibility)
{
    pd::Graph g = pd::SampleGraph();
    pd::PlaceNodes(6);
    // Node 0 begins a negotiation that its target names: node 1.
    g_path.nodes[0].type = NODE_NEGOTIATION_BEGIN;
    g_path.nodes[0].target = 77;
    g_path.nodes[1].type = NODE_NEGOTIATION_END;
    g_path.nodes[1].targetname = 77;
    g_path.nodes[5].type = NODE_NEGOTIATION_END;   // linked from 0, not named
    ASSERT_EQ(1, Read(pd::Lump(g)));
    EXPECT_EQ("", pd::CheckGraph());
    EXPECT_EQ(13u, g_pathLevel.totalLinkCount);
    for (uint32_t i = 0; i < 6; ++i)
    {
        const PathNode *node = &g_path.nodes[i];
        ASSERT_EQ(g.links[i].size(), node->totalLinkCount) << i;
        for (uint32_t l = 0; l < node->totalLinkCount; ++l)
        {
            EXPECT_EQ(g.links[i][l].target, node->links[l].target);
            EXPECT_EQ(g.links[i][l].distance, node->links[l].cost);
            EXPECT_EQ(0, node->links[l].disconnectCount);
            EXPECT_EQ(i == 0 && l == 0 ? 1 : 0, node->links[l].negotiation) << i << " " << l;
        }
    }
    ASSERT_EQ(pd::VisBytes(6), g_path.visBytes);
    EXPECT_EQ(g.vis, std::vector<uint8_t>(g_path.vis, g_path.vis + g_path.visBytes));
    EXPECT_NE(nullptr, g_path.nodeTree);

    // The engine's own packing reads the same.
    path_test::Begin();
    pd::PlaceNodes(6);
    ASSERT_EQ(1, Read(pd::Lump(g, Pack(g.vis))));
    EXPECT_EQ(g.vis, std::vector<uint8_t>(g_path.vis, g_path.vis + g_path.visBytes));
}

TEST_F(PathLumpTest, DamagedLumpsReadAsNoGraphAndTheLevelGoesOn)
{
    const pd::Graph good = pd::SampleGraph();
    // Each changed lump starts from a fresh copy of the good graph, so it has exactly one fault
    // and the message can be tied to it.
    auto with = [&](auto change) {
        pd::Graph g = good;
        change(g);
        return pd::Lump(g);
    };
    std::vector<uint8_t> goodLump = pd::Lump(good);
    std::vector<uint8_t> badControl = pd::Lump(good, {0xFF});
    // One literal byte and then nothing, where six nodes need (6 * 5 + 7) / 8 = 4 bytes of
    // visibility.
    std::vector<uint8_t> shortVis = pd::Lump(good, {254, 1});
    // The cut falls inside node 1's link count: 6 bytes of header, 2 for node 0's count, 18 for
    // its three links of 6 bytes each, and the first of the two bytes of the next count.
    std::vector<uint8_t> countPastEnd(goodLump.begin(), goodLump.begin() + 6 + 2 + 6 * 3 + 1);
    // Here node 1's count is whole but its first link has only 4 of its 6 bytes, so the reader
    // must notice the missing link data and not the count.
    std::vector<uint8_t> linkPastEnd(goodLump.begin(), goodLump.begin() + 6 + 2 + 6 * 3 + 2 + 4);
    struct Case
    {
        const char *what;
        std::vector<uint8_t> lump;
        const char *message;
    };
    // With six nodes the target 6 is the lowest index that is no node, which tests the exact
    // bound. The cut header is one byte short of the six it needs.
    const Case cases[] = {
        {"no lump", {}, "the map has no path lump"},
        {"version 7", pd::Lump(good, pd::PlainPacked(good.vis), 7), "version 8"},
        {"a cut header", {8, 0, 0, 0, 6}, "ends inside its header"},
        {"a link count past the end", countPastEnd, "link counts run past"},
        {"links past the end", linkPastEnd, "links run past"},
        {"a target that is no node", with([](pd::Graph &g) { g.links[2][1].target = 6; }), "does not exist"},
        {"a distance that is not a number", with([](pd::Graph &g) { g.links[1][0].distance = NAN; }),
         "not a distance"},
        {"a negative distance", with([](pd::Graph &g) { g.links[1][0].distance = -3.0f; }), "not a distance"},
        {"a literal run of no bytes", badControl, "visibility"},
        {"visibility cut short", shortVis, "visibility"},
    };
    for (const Case &c : cases)
    {
        path_test::Begin();
        pd::PlaceNodes(6);
        // Chain values that the read must undo: a refused lump has to leave the nodes with chain 0
        // and parent -1, not with what they held before.
        g_path.nodes[3].chainId = 2;
        g_path.nodes[3].chainParent = 1;
        int outcome = Read(c.lump);
        EXPECT_EQ(0, outcome) << c.what;
        EXPECT_NE(nullptr, strstr(g_pathLevel.clearMessage, c.message)) << c.what << ": " << g_pathLevel.clearMessage;
        for (uint32_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(0, g_path.nodes[i].totalLinkCount) << c.what;
            EXPECT_EQ(nullptr, g_path.nodes[i].links) << c.what;
        }
        EXPECT_EQ(0, g_path.nodes[3].chainId) << c.what;
        EXPECT_EQ(-1, g_path.nodes[3].chainParent) << c.what;
    }
    // No nodes: nothing to read, whatever the map has.
    path_test::Begin();
    // A level without path nodes counts as read even when the lump is missing, unlike the "no
    // lump" case above, where six nodes wait for links.
    EXPECT_EQ(1, Read({}));
}

// Five placed nodes against six in the lump. This is not treated like a damaged lump, which leaves
// the level running without a graph: it raises ERR_DROP, so the test loads the map itself to catch
// the code and the message.
TEST_F(PathLumpTest, ANodeCountMismatchEndsTheLevel)
{
    pd::PlaceNodes(5);
    std::vector<uint8_t> map = pd::MapWithLump(pd::Lump(pd::SampleGraph()));
    Com_AdoptBsp("maps/pathtest.d3dbsp", map.data(), (uint32_t)map.size(), false);
    testerrors::Raised raised = RaiseOf([] { Path_LoadFromMap(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    // The hex escape ends before the P, which is no hex digit, so the message begins with a single
    // 0x15 byte.
    EXPECT_EQ("\x15Path node count mismatch in bsp file. Recompile the map to fix.", raised.message);
    // Done here because TearDown runs only after map, a local of this test, has been destroyed.
    Com_FreeBsp();
}

TEST_F(PathLumpTest, MoreLinksThanALevelHoldsAreRefusedBeforeAnyIsRead)
{
    // Nine nodes of 65535 links each pass 524288 at the ninth.
    pd::Graph g;
    // Eight such nodes hold 8 * 65535 = 524280 links, still 8 below the limit; the ninth brings
    // the sum to 589815. Target and distance are valid in each link, so only the total can be the
    // reason.
    g.links.assign(9, std::vector<pd::Link>(65535, pd::Link{1, 10.0f}));
    g.vis.assign(pd::VisBytes(9), 0);
    pd::PlaceNodes(9);
    EXPECT_EQ(0, Read(pd::Lump(g)));
    EXPECT_NE(nullptr, strstr(g_pathLevel.clearMessage, "more links than a level can hold"));
    EXPECT_EQ(nullptr, g_pathLevel.links);
}

// The exact limits must pass: 8192 nodes with 64 links each make 524288 links, the full allowance.
TEST_F(PathLumpTest, AGraphOf8192NodesAnd524288LinksIsRead)
{
    const uint32_t n = PATH_MAX_NODES;
    pd::Graph g;
    g.links.resize(n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t l = 0; l < 64; ++l)
            g.links[i].push_back({(uint16_t)((i + l + 1) % n), 1.0f + l});
    g.vis.assign(pd::VisBytes(n), 0);
    // Two lone bytes in more than 8 million zeros, one of them the very last. A run decoded one
    // byte too long or too short would shift them, which the checks on 12345, 12346 and the last
    // byte would show.
    g.vis.back() = 0x40;
    g.vis[12345] = 3;
    pd::PlaceNodes(n);
    ASSERT_EQ(1, Read(pd::Lump(g, Pack(g.vis))));
    EXPECT_EQ((uint32_t)PATH_MAX_TOTAL_LINKS, g_pathLevel.totalLinkCount);
    EXPECT_EQ("", pd::CheckGraph());
    // One bit for each ordered pair of different nodes, rounded up to whole bytes: 67100672 bits
    // are 8387584 bytes.
    EXPECT_EQ((8192u * 8191u + 7) / 8, g_path.visBytes);
    EXPECT_EQ(0x40, g_path.vis[g_path.visBytes - 1]);
    EXPECT_EQ(3, g_path.vis[12345]);
    EXPECT_EQ(0, g_path.vis[12346]);
    EXPECT_EQ(63, g_path.nodes[8191].links[63].target);   // (8191 + 64) % 8192
}

TEST_F(PathLumpTest, SeededDamagedLumpsReadSoundlyOrAsNoGraph)
{
    const std::vector<uint8_t> good = pd::Lump(pd::SampleGraph());
    int read = 0;
    for (uint32_t i = 0; i < 600; ++i)
    {
        testrandom::Random rng = testrandom::Stream(81, "path lump", i);
        std::vector<uint8_t> lump = good;
        pd::Damage(rng, lump);
        path_test::Begin();
        pd::PlaceNodes(6);
        int outcome = Read(lump);
        // Damage must end in a graph that was read or in no graph. In both cases CheckGraph has to
        // find the result consistent, so a half-read graph fails the test as well.
        ASSERT_NE(-1, outcome) << "case " << i;
        ASSERT_EQ("", pd::CheckGraph()) << "case " << i;
        read += outcome == 1;
    }
    // Without at least one accepted lump the soundness check would only have looked at cleared
    // graphs.
    EXPECT_GT(read, 0);
}

// Random graphs read with the byte shuffle and with the plain lane moves,
// each link held to the lump it came from: link counts of every remainder
// by four and eight, negative zeros and the extremes of a length,
// negotiation pairs; and one or two links spoiled, the first of them giving
// the reason.
TEST_F(PathLumpTest, LinksReadAsThePlainReaderWithEitherConversion)
{
    // As float bits: zero, negative zero, the smallest denormal, the largest finite value, 1 and
    // 1000. All of them are accepted as distances, negative zero included.
    const uint32_t lengths[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0x3F800000u, 0x447A0000u};
    // Infinity, a NaN, negative infinity, -1, the negative number closest to zero and a NaN with
    // all bits set.
    const uint32_t notLengths[] = {0x7F800000u, 0x7FC00000u, 0xFF800000u, 0xBF800000u, 0x80000001u, 0xFFFFFFFFu};
    // The call returns the setting it replaces, which is put back at the end so that later tests
    // run with the conversion they expect.
    const bool before = Path_AllowLumpByteShuffle(true);
    int spoiled = 0;
    for (uint32_t i = 0; i < 60; ++i)
    {
        testrandom::Random rng = testrandom::Stream(81, "lump links", i);
        // At least two nodes, so that node 0 and the last node, the two ends of the negotiation,
        // are different.
        const uint32_t n = 2 + rng.Below(40);
        pd::Graph g;
        g.links.resize(n);
        for (uint32_t a = 0; a < n; ++a)
        {
            const uint32_t count = rng.Below(5) == 0 ? 0 : rng.Below(42);
            for (uint32_t l = 0; l < count; ++l)
            {
                // The remainder lies below 0x7F800000, the bits of infinity, so any random value
                // is a finite distance that is not negative.
                uint32_t bits = rng.Below(4) ? (rng.Next() % 0x7F800000u) : lengths[rng.Below(6)];
                float distance;
                memcpy(&distance, &bits, 4);
                g.links[a].push_back({(uint16_t)rng.Below(n), distance});
            }
        }
        g.vis.assign(pd::VisBytes(n), 0);
        for (uint8_t &b : g.vis)
            b = rng.Below(6) ? 0 : (uint8_t)rng.Next();
        // Node 0 begins a negotiation that ends at the last node.
        const bool negotiation = rng.Below(2);
        // The spoiled links, the first of them in lump order giving the reason.
        const char *reason = nullptr;
        // Every third graph gets up to two spoiled links. A pick that falls on a node without
        // links is dropped, so a graph chosen here can still come out good.
        if (i % 3 == 0)
        {
            for (int k = 0; k < 2; ++k)
            {
                uint32_t a = rng.Below(n);
                if (g.links[a].empty())
                    continue;
                pd::Link &link = g.links[a][rng.Below((uint32_t)g.links[a].size())];
                if (rng.Below(2))
                    link.target = (uint16_t)(n + rng.Below(70000 - n));
                else
                    memcpy(&link.distance, &notLengths[rng.Below(6)], 4);
            }
            // The reason is worked out from the finished links, not from what was picked. A target
            // is cut to 16 bits, so 65536 turns into 0, which is a node, and the second pick may
            // overwrite the first.
            for (uint32_t a = 0; a < n && !reason; ++a)
                for (const pd::Link &link : g.links[a])
                {
                    // Compared as unsigned bits, one bound covers infinity, the NaNs and
                    // everything with the sign bit set; negative zero, 0x80000000, is the one
                    // exception. The target is tested first, so it gives the reason for a link
                    // with both faults.
                    uint32_t bits;
                    memcpy(&bits, &link.distance, 4);
                    if (link.target >= n)
                        reason = "does not exist";
                    else if (bits >= 0x7F800000u && bits != 0x80000000u)
                        reason = "not a distance";
                    // This leaves only the inner loop; the outer one stops on its own test of
                    // reason.
                    if (reason)
                        break;
                }
        }
        spoiled += reason != nullptr;
        const std::vector<uint8_t> lump = pd::Lump(g, Pack(g.vis));
        for (bool byteShuffle : {true, false})
        {
            Path_AllowLumpByteShuffle(byteShuffle);
            path_test::Begin();
            pd::PlaceNodes(n);
            // Set in each pass, because the nodes are placed anew for each of the two conversions.
            if (negotiation)
            {
                g_path.nodes[0].type = NODE_NEGOTIATION_BEGIN;
                g_path.nodes[0].target = 0xF001;
                g_path.nodes[n - 1].type = NODE_NEGOTIATION_END;
                g_path.nodes[n - 1].targetname = 0xF001;
            }
            const std::string what = "case " + std::to_string(i) + (byteShuffle ? " shuffled" : " lane moves");
            if (reason)
            {
                ASSERT_EQ(0, Read(lump)) << what;
                EXPECT_NE(nullptr, strstr(g_pathLevel.clearMessage, reason)) << what << ": " << g_pathLevel.clearMessage;
                continue;
            }
            ASSERT_EQ(1, Read(lump)) << what;
            ASSERT_EQ("", pd::CheckGraph()) << what;
            for (uint32_t a = 0; a < n; ++a)
            {
                const PathNode *node = &g_path.nodes[a];
                ASSERT_EQ(g.links[a].size(), node->totalLinkCount) << what << " node " << a;
                for (uint32_t l = 0; l < node->totalLinkCount; ++l)
                {
                    const PathLink &link = node->links[l];
                    // Compares the bits, since a float comparison would take negative zero and
                    // zero as equal and miss a lost sign.
                    EXPECT_EQ(0, memcmp(&g.links[a][l].distance, &link.cost, 4)) << what << " node " << a << " link " << l;
                    EXPECT_EQ(g.links[a][l].target, link.target) << what;
                    EXPECT_EQ(0, link.disconnectCount) << what;
                    // The flag belongs to the pair of nodes, so if node 0 has several links to the
                    // last node each of them must carry it.
                    EXPECT_EQ(negotiation && a == 0 && link.target == n - 1 ? 1 : 0, link.negotiation) << what;
                    const uint8_t clear[4] = {};
                    EXPECT_EQ(0, memcmp(clear, link.badPlaceCount, 4)) << what;
                }
            }
            EXPECT_EQ(g.vis, std::vector<uint8_t>(g_path.vis, g_path.vis + g_path.visBytes)) << what;
        }
    }
    Path_AllowLumpByteShuffle(before);
    // 20 of the 60 graphs are picked for spoiling; more than half of them must really end up with
    // a bad link.
    EXPECT_GT(spoiled, 10);
}

// The lump written into a map file and read back from it.
class PathLumpFileTest : public PathLumpTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the file system below needs the dvars and the hunk.
        PathLumpTest::SetUp();
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            Scr_InitStrings(SCRIPTINSTANCE_SERVER);
        root = fstest::MakeRoot("pathlump");
        saved = root + "\\home\\mods\\pathlump\\maps\\pathsave.d3dbsp";
        fstest::MakeFolders(root + "\\home\\mods\\pathlump\\maps");
        // Three bytes are too short even for the lump's header, so a graph read from this map
        // later can only have come from a save.
        std::vector<uint8_t> map = pd::MapWithLump({1, 2, 3});
        // The shipped map is in an archive of the game's folder; a saved one
        // goes to the mod's folder below the per-user one.
        fstest::WriteZip(root + "\\base\\main\\zq_00.zqd", {{"maps/pathsave.d3dbsp", std::string(map.begin(), map.end())}});
        fs.Start(root);
        // These are set after the start, so the file system is shut down and started again to
        // build its search paths with the new home and mod folders.
        fstest::SetDvar("fs_homepath", (root + "\\home").c_str());
        fstest::SetDvar("fs_game", "mods/pathlump");
        FS_Shutdown();
        FS_InitFilesystem();
    }
    void TearDown() override
    {
        // The file system is stopped before the folders are removed, because Windows does not
        // delete an archive that is held open. The base class comes last since it shuts down the
        // hunk.
        Com_FreeBsp();
        fs.Stop();
        fstest::RemoveTree(root);
        PathLumpTest::TearDown();
    }
    std::string root, saved;
    fstest::OwnFileSystem fs;
};

// Goes the full way round: read a graph from a lump, save it into the shipped map, compare the
// saved lump byte for byte, then read it back twice, first from the loaded map and then from the
// file.
TEST_F(PathLumpFileTest, SavedGraphIsWrittenInTheLumpLayoutAndReadsBack)
{
    pd::Graph g = pd::SampleGraph();
    pd::PlaceNodes(6);
    ASSERT_EQ(-1, RaiseOf([] { Com_LoadBsp("maps/pathsave.d3dbsp"); }).code);
    ASSERT_EQ(1, Read(pd::Lump(g)));   // the graph to save, from a lump of the layout
    // Read put a map of its own in place, so the shipped one has to be loaded again before the
    // save.
    ASSERT_EQ(-1, RaiseOf([] { Com_LoadBsp("maps/pathsave.d3dbsp"); }).code);
    g_path.mapName = "pathsave";
    testerrors::Raised raised = RaiseOf([] { Path_SaveToMap(); });
    ASSERT_EQ(-1, raised.code) << raised.message;

    // The reloaded map holds the lump: the header and links as laid out,
    // the visibility packed by the writer's rules.
    ASSERT_TRUE(Com_IsBspLoaded());
    int count = 0;
    const uint8_t *lump = (const uint8_t *)Com_GetBspLump(PATH_LUMP, 1, &count);
    std::vector<uint8_t> expected = pd::Lump(g, Pack(g.vis));
    ASSERT_EQ(expected, std::vector<uint8_t>(lump, lump + count));
    const uint8_t head[] = {8, 0, 0, 0, 6, 0, 3, 0, 1, 0};   // version, nodes, node 0's count, first target
    EXPECT_EQ(0, memcmp(lump, head, sizeof(head)));
    EXPECT_TRUE(fstest::FileExists(saved));

    // Read back from the reloaded file.
    Path_ClearGraph("cleared by the test");
    ASSERT_TRUE(Path_LoadFromMap());
    EXPECT_EQ("", pd::CheckGraph());
    EXPECT_EQ(3, g_path.nodes[0].totalLinkCount);
    EXPECT_EQ(250.0f, g_path.nodes[0].links[2].cost);
    EXPECT_EQ(g.vis, std::vector<uint8_t>(g_path.vis, g_path.vis + g_path.visBytes));

    // And from the file alone, without a loaded map.
    Com_FreeBsp();
    Path_ClearGraph(nullptr);
    ASSERT_TRUE(Path_LoadFromMap());
    EXPECT_EQ(3, g_path.nodes[0].totalLinkCount);
    EXPECT_EQ(g.vis, std::vector<uint8_t>(g_path.vis, g_path.vis + g_path.visBytes));
}

// The map name becomes part of the path that is written, so separators, a drive prefix, a space
// and an empty name must raise an error before any file is made. Letters, digits, an underscore
// and a hyphen are accepted.
TEST_F(PathLumpFileTest, AMapNameThatIsNotPlainIsNeverWritten)
{
    pd::PlaceNodes(6);
    ASSERT_EQ(-1, RaiseOf([] { Com_LoadBsp("maps/pathsave.d3dbsp"); }).code);
    for (const char *name : {"../pathsave", "maps/pathsave", "c:pathsave", "", "path save", "a\\b"})
    {
        g_path.mapName = name;
        testerrors::Raised raised = RaiseOf([] { Path_SaveToMap(); });
        EXPECT_EQ(ERR_DROP, raised.code) << name;
        EXPECT_NE(std::string::npos, raised.message.find("is not a map name")) << name;
    }
    EXPECT_FALSE(fstest::FileExists(saved));
    for (const char *name : {"pathsave", "Proving_Ground-2"})
        EXPECT_TRUE(Path_IsSafeMapName(name)) << name;
}

// With g_connectpaths at 1, Path_InitPaths builds the graph and saves it into the map. The dvar
// must be back at 0 afterwards, or the next level start would build again.
TEST_F(PathLumpFileTest, AConnectPathsRunBuildsWritesAndSetsTheModeBack)
{
    pd::PlaceNodes(3);
    ASSERT_EQ(-1, RaiseOf([] { Com_LoadBsp("maps/pathsave.d3dbsp"); }).code);
    g_path.mapName = "pathsave";
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, DVAR_WRITE_PROTECTED, "Connect paths");
    Dvar_SetIntByName("g_connectpaths", 1);
    level.loadType = 1;
    testerrors::Raised raised = RaiseOf([] { Path_InitPaths(); });
    ASSERT_EQ(-1, raised.code) << raised.message;
    EXPECT_EQ(0, Dvar_GetInt("g_connectpaths"));
    int count = 0;
    const uint8_t *lump = (const uint8_t *)Com_GetBspLump(PATH_LUMP, 1, &count);
    ASSERT_GE(count, 6);
    // The low two bytes of the version, then the low byte of the node count, which must match the
    // three nodes placed above.
    EXPECT_EQ(8u, lump[0] | (lump[1] << 8));
    EXPECT_EQ(3, lump[4]);

    // Building while a saved game loads is refused.
    Dvar_SetIntByName("g_connectpaths", 1);
    level.loadType = 2;
    raised = RaiseOf([] { Path_InitPaths(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("Attempting to load save game when g_connectpaths is set", raised.message);
    // level and the dvar outlive this test, so both go back to their idle values.
    level.loadType = 0;
    Dvar_SetIntByName("g_connectpaths", 0);
}

TEST_F(PathLumpTest, ConnectPathsIsSetFromTheCommandLineOnly)
{
    // Every registration of the game and the engine gives the flag; a later
    // one without it keeps it.
    const Dvar *dvar = Dvar_RegisterInt("g_connectpaths", 0, 0, 2, DVAR_WRITE_PROTECTED, "Connect paths");
    Dvar_RegisterInt("g_connectpaths", 0, 0, 2, 0, "Connect paths");
    EXPECT_NE(0, dvar->flags & DVAR_WRITE_PROTECTED);
    // Starts from a known 0, so that a value of 1 or 2 afterwards would show that the script or
    // the console had got through.
    Dvar_SetIntByName("g_connectpaths", 0);
    Dvar_SetFromStringByName("g_connectpaths", "2", DVAR_SOURCE_SCRIPT);
    EXPECT_EQ(0, Dvar_GetInt("g_connectpaths"));
    Dvar_SetFromStringByName("g_connectpaths", "1", DVAR_SOURCE_CONSOLE);
    EXPECT_EQ(0, Dvar_GetInt("g_connectpaths"));
}
} // namespace
