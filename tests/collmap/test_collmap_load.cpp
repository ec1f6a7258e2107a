// The collision-map loader: brushes built into polytopes, boxes and
// cylinders, and the file's refusals with their messages.
#include <math.h>

#include <algorithm>
#include <set>

#include "tests/collmap/collmap_test_support.h"

namespace collmaptest
{
namespace
{
// The six planes of face f's neighbours must be the four of the other axes.
void ExpectCube(const PhysCollmap *map, float half)
{
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->count, 1u);
    const PhysCollmapGeom &geom = map->geoms[0];
    EXPECT_EQ(geom.type, PHYS_COLLMAP_BRUSH);
    ASSERT_NE(geom.brush, nullptr);
    const CollisionBrush &b = geom.brush->brush;
    EXPECT_EQ(b.numsides, 0u);
    EXPECT_EQ(geom.brush->totalEdgeCount, 24u);
    EXPECT_EQ(b.numVerts, 8);
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(b.mins[a], -half);
        EXPECT_EQ(b.maxs[a], half);
    }
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const int axis = face >> 1, side = face & 1;
        ASSERT_EQ(b.edgeCount[side][axis], 4);
        std::set<int> neighbours;
        for (int e = 0; e < 4; ++e)
            neighbours.insert(b.baseAdjacentSide[b.firstAdjacentSideOffsets[side][axis] + e]);
        std::set<int> want;
        for (int p = 0; p < 6; ++p)
            if (p >> 1 != axis)
                want.insert(p);
        EXPECT_EQ(neighbours, want);
    }
}

TEST_F(CollmapTest, CubeInAnyFaceOrderKeepsTheAxialPlanesInOrder)
{
    const cw::Brush cube = cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8));
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    int tried = 0;
    do
    {
        if (++tried % 97 != 1)
            continue;
        cw::Brush shuffled;
        for (int i : order)
            shuffled.sides.push_back(cube.sides[i]);
        SCOPED_TRACE(tried);
        ExpectCube(LoadText(BrushFile({shuffled})), 8);
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(Console(), "");
}

TEST_F(CollmapTest, RepeatedSideIsKeptOnce)
{
    cw::Brush cube = cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8));
    cube.sides.push_back(cube.sides[2]);
    cube.sides.insert(cube.sides.begin(), cube.sides[4]);
    ExpectCube(LoadText(BrushFile({cube})), 8);
    EXPECT_EQ(Console(), "");
}

TEST_F(CollmapTest, MirroredSideRefusesTheMap)
{
    cw::Brush cube = cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8));
    // +x at 8 reversed and pushed past it: x >= 12 and x <= 8 hold nothing.
    cube.sides.push_back(cw::SideOnPlane(P(-1, 0, 0), -12));
    // z >= 0 and z <= 0: the mirrored pair at the same distance holds a
    // brush of no thickness, which is refused too.
    const cw::Brush flat = cw::BoxBrush(P(-8, -8, 0), P(8, 8, 0));
    for (const cw::Brush &brush : {cube, flat})
    {
        testconsole::g_console.clear();
        EXPECT_EQ(LoadText(BrushFile({brush})), nullptr);
        EXPECT_NE(Console().find("Map collmaps/m.map, Brush 0: mirrored plane\n"), std::string::npos) << Console();
    }
}

TEST_F(CollmapTest, DegenerateSideIsDroppedWithAWarning)
{
    cw::Brush cube = cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8));
    cw::Side line;
    line.p[0] = P(0, 0, 0);
    line.p[1] = P(1, 1, 1);
    line.p[2] = P(2, 2, 2);
    // First in the brush: the first side is checked like the others.
    cube.sides.insert(cube.sides.begin(), line);
    ExpectCube(LoadText(BrushFile({cube})), 8);
    EXPECT_NE(Console().find("Collmap for collmaps/m.map, Brush 0: degenerate plane\n"), std::string::npos);

    // A slanted side so far out that its distance overflows bounds nothing
    // either.
    testconsole::g_console.clear();
    cube.sides.erase(cube.sides.begin());
    cw::Side far;
    far.p[0] = P(3e38f, 0, 3e38f);
    far.p[1] = P(3e38f, 1e-20f, 3e38f);
    far.p[2] = P(3e38f + 8e35f, 0, 3e38f - 6e35f);
    cube.sides.push_back(far);
    ExpectCube(LoadText(BrushFile({cube})), 8);
    EXPECT_NE(Console().find("Collmap for collmaps/m.map, Brush 0: degenerate plane\n"), std::string::npos);
}

TEST_F(CollmapTest, DistanceWithinAThousandthOfAnIntegerIsRounded)
{
    cw::Brush brush = cw::BoxBrush(P(-100, -100, -100), P(100, 100, 100));
    brush.sides.push_back(cw::SideOnPlane(P(0.6f, 0, 0.8f), 63.9995f));
    const PhysCollmap *map = LoadText(BrushFile({brush}));
    ASSERT_NE(map, nullptr);
    const PhysCollmapBrush *b = map->geoms[0].brush;
    ASSERT_EQ(b->brush.numsides, 1u);
    EXPECT_EQ(b->planes[0].dist, 64.0f);
    EXPECT_EQ(b->brush.sides[0].plane, &b->planes[0]);
    // The cut corner: faces +x and +z lose a corner to the slanted side,
    // which has four edges of its own.
    EXPECT_EQ(b->brush.sides[0].edgeCount, 4);
    EXPECT_EQ(b->brush.maxs.x, 100.0f);
    EXPECT_EQ(b->brush.maxs.z, 100.0f);
}

// A prism of n slanted sides round z (none of them axial) and its two caps.
cw::Brush Prism(int n, float radius)
{
    cw::Brush brush;
    for (int k = 0; k < n; ++k)
    {
        float angle = (float)((k + 0.5) * 6.283185307179586 / n);
        brush.sides.push_back(cw::SideOnPlane(P(cosf(angle), sinf(angle), 0), radius));
    }
    brush.sides.push_back(cw::SideOnPlane(P(0, 0, 1), 16));
    brush.sides.push_back(cw::SideOnPlane(P(0, 0, -1), 16));
    return brush;
}

TEST_F(CollmapTest, SideLimits)
{
    // 32 sides: the four axial planes of x and y do not fit.
    EXPECT_EQ(LoadText(BrushFile({Prism(30, 50)})), nullptr);
    EXPECT_NE(Console().find("ERROR: MAX_BUILD_SIDES for physics collmap collmaps/m.map, Brush 0\n"), std::string::npos)
        << Console();
    testconsole::g_console.clear();
    // A 33rd side line.
    EXPECT_EQ(LoadText(BrushFile({Prism(31, 50)})), nullptr);
    EXPECT_NE(Console().find("ERROR: MAX_BUILD_SIDES (32) -- brush too many sides.  Simplify the collision geometry."),
              std::string::npos)
        << Console();
    // 26 sides round z, two of them (at 90 and 270 degrees) the y planes,
    // leave room for the x planes: a cap of 26 edges is too many.
    testconsole::g_console.clear();
    const PhysCollmap *map = LoadText(BrushFile({Prism(26, 50)}));
    ASSERT_NE(map, nullptr);
    const CollisionBrush &b = map->geoms[0].brush->brush;
    EXPECT_EQ(b.numsides, 24u);
    EXPECT_EQ(b.edgeCount[1][2], 0);   // top and bottom lose their edges
    EXPECT_EQ(b.edgeCount[0][2], 0);
    EXPECT_EQ(b.sides[0].edgeCount, 4);
    EXPECT_NE(Console().find("Brush face has too many edges. Approx pos("), std::string::npos) << Console();
    EXPECT_NE(Console().find("). Map file collmaps/m.map.\n"), std::string::npos);
}

TEST_F(CollmapTest, HexagonalPrismWindsEveryFace)
{
    const PhysCollmap *map = LoadText(BrushFile({Prism(6, 20)}));
    ASSERT_NE(map, nullptr);
    const PhysCollmapBrush *brush = map->geoms[0].brush;
    const CollisionBrush &b = brush->brush;
    // The six slanted sides: two of them stand on x (angles 30 and 210 degrees
    // are not axial), so x and y get planes of their own at the bounds.
    const int planeCount = 6 + (int)b.numsides;
    for (int face = 0; face < planeCount; ++face)
    {
        int count = face < 6 ? b.edgeCount[face & 1][face >> 1] : b.sides[face - 6].edgeCount;
        int first =
            face < 6 ? b.firstAdjacentSideOffsets[face & 1][face >> 1] : b.sides[face - 6].firstAdjacentSideOffset;
        for (int e = 0; e < count; ++e)
        {
            int g = b.baseAdjacentSide[first + e];
            EXPECT_LT(g, planeCount);
            EXPECT_NE(g, face);
        }
    }
    // The top face's neighbours run clockwise seen from above: the sides at
    // 90 and 270 degrees are the y planes 3 and 2.
    ASSERT_EQ(b.edgeCount[1][2], 6);
    int first = b.firstAdjacentSideOffsets[1][2];
    std::vector<int> angles;
    for (int e = 0; e < 6; ++e)
    {
        int g = b.baseAdjacentSide[first + e];
        Vec3 n = g == 2 ? Vec3{0, -1, 0} : g == 3 ? Vec3{0, 1, 0} : brush->planes[g - 6].normal;
        ASSERT_TRUE(g >= 6 || g == 2 || g == 3) << g;
        angles.push_back((int)lroundf(atan2f(n.y, n.x) * 57.29578f + 360.0f) % 360);
    }
    auto start = std::min_element(angles.begin(), angles.end());
    std::rotate(angles.begin(), start, angles.end());
    EXPECT_EQ(angles, (std::vector<int>{30, 330, 270, 210, 150, 90}));
}

TEST_F(CollmapTest, CylinderAndBox)
{
    cw::CollmapFile file;
    cw::Cylinder cylinder;
    cylinder.direction = P(0, 0, 1);
    cylinder.origin = P(10, 0, 0);
    cylinder.length = 20;
    cylinder.radius = 4;
    file.primitives.push_back(cw::CylinderPrimitive(cylinder));
    cw::Box box;
    box.axis[0] = P(0, 1, 0);
    box.axis[1] = P(-1, 0, 0);
    box.origin = P(0, 0, 5);
    box.halfLengths = P(1, 2, 3);
    file.primitives.push_back(cw::BoxPrimitive(box));
    const PhysCollmap *map = LoadText(cw::WriteCollmap(file));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->count, 2u);
    const PhysCollmapGeom &c = map->geoms[0];
    EXPECT_EQ(c.type, PHYS_COLLMAP_CYLINDER);
    EXPECT_EQ(c.brush, nullptr);
    EXPECT_NEAR(c.axis[0].x, 0, 1e-6);
    EXPECT_NEAR(c.axis[0].y, 0, 1e-6);
    EXPECT_NEAR(c.axis[0].z, 1, 1e-6);
    EXPECT_EQ(c.origin.x, 10);
    EXPECT_EQ(c.halfLengths.x, 10);
    EXPECT_EQ(c.halfLengths.y, 4);
    EXPECT_EQ(c.halfLengths.z, 0);
    Vec3 mins, maxs;
    PhysCollmap_GetGeomBounds(&c, maxs, mins);
    EXPECT_NEAR(mins.x, 6, 1e-4);
    EXPECT_NEAR(maxs.x, 14, 1e-4);
    EXPECT_NEAR(mins.z, -10, 1e-4);
    EXPECT_NEAR(maxs.z, 10, 1e-4);

    const PhysCollmapGeom &g = map->geoms[1];
    EXPECT_EQ(g.type, PHYS_COLLMAP_BOX);
    EXPECT_EQ(g.axis[0].y, 1);
    EXPECT_EQ(g.axis[2].z, 1);
    EXPECT_EQ(g.halfLengths.z, 3);
    PhysCollmap_GetGeomBounds(&g, maxs, mins);
    EXPECT_EQ(maxs.x, 2);   // the second row (-1, 0, 0) carries half length 2
    EXPECT_EQ(maxs.y, 1);
    EXPECT_EQ(mins.z, 2);
    // The middle of both: x from -2 to 14, z from -10 to 10.
    EXPECT_NEAR(map->centre.x, 6, 1e-4);
    EXPECT_NEAR(map->centre.z, 0, 1e-4);
}

// Numbers no body can be made of refuse the map, each with a message naming
// the file, the number and its text: sizes of nothing or past the float
// range, a place outside the world, an axis that is no rotation, a number
// that is missing, a brush reaching outside the world.
TEST_F(CollmapTest, ShapeNumbersNoBodyCanTakeRefuseTheMap)
{
    const std::string head = "zqmap\n4\n{\n\"classname\" \"worldspawn\"\n";
    auto box = [&](const char *lines) { return head + "{\nphysics_box\n{\n" + lines + "\n}\n}\n}\n"; };
    auto cylinder = [&](const char *line) { return head + "{\nphysics_cylinder\n{\n" + line + "\n}\n}\n}\n"; };
    const std::pair<std::string, const char *> cases[] = {
        {box("1 0 0\n0 1 0\n0 0 1 0 0 0 1 2 0"), "physics box half length '0' is out of range"},
        {box("1 0 0\n0 1 0\n0 0 1 0 0 0 1 1e39 3"), "physics box half length '1e39' is out of range"},
        {box("1 0 0\n0 1 0\n0 0 1 0 0 0 1 2 -3"), "physics box half length '-3' is out of range"},
        {box("1 0 0\n0 1 0\n0 0 1 0 0 0 1 2 }"), "physics box half length '}' is out of range"},
        {box("1 0 0\n0 1 0\n0 0 1 0 1e39 0 1 2 3"), "physics box origin '1e39' is out of range"},
        {box("1 0 0\n0 1 0\n0 0 1 300000 0 0 1 2 3"), "physics box origin '300000' is out of range"},
        {box("3 0 0\n0 1 0\n0 0 1 0 0 0 1 2 3"), "physics box axis '3' is out of range"},
        {box("1 0 0\n1 0 0\n0 0 1 0 0 0 1 2 3"), "physics box axis is not a rotation"},
        {box("0.5 0 0\n0 1 0\n0 0 1 0 0 0 1 2 3"), "physics box axis is not a rotation"},
        {cylinder("0 0 1 0 0 0 20 0"), "physics cylinder radius '0' is out of range"},
        {cylinder("0 0 1 0 0 0 -20 4"), "physics cylinder length '-20' is out of range"},
        {cylinder("0 0 1 0 0 0 1e39 4"), "physics cylinder length '1e39' is out of range"},
        {cylinder("0 1e39 1 0 0 0 20 4"), "physics cylinder direction '1e39' is out of range"},
        {cylinder("0 0 1 0 0 -1e30 20 4"), "physics cylinder origin '-1e30' is out of range"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.first);
        testconsole::g_console.clear();
        EXPECT_EQ(LoadText(c.first), nullptr);
        EXPECT_EQ(Console(), std::string("ERROR: 'collmaps/m.map': ") + c.second + "\n");
    }
    // The ends of the ranges load.
    testconsole::g_console.clear();
    EXPECT_NE(LoadText(box("0 1 0\n-1 0 0\n0 0 1 262144 0 -262144 0.01 262144 3")), nullptr);
    EXPECT_NE(LoadText(cylinder("0 0 0 0 0 0 0.01 262144")), nullptr);
    EXPECT_EQ(Console(), "");
    // A brush whose box reaches a million units out.
    const PhysCollmap *far = LoadText(BrushFile({cw::BoxBrush(P(-8, -8, -8), P(8, 1e6f, 8))}));
    EXPECT_EQ(far, nullptr);
    EXPECT_NE(Console().find("ERROR: Collmap for collmaps/m.map, Brush 0: corner ("), std::string::npos) << Console();
    EXPECT_NE(Console().find(") is outside the world\n"), std::string::npos) << Console();
}

struct Refusal
{
    const char *name;
    std::string text;
    const char *message;
};

std::string Entity(const std::string &body)
{
    return "zqmap\n4\n{\n\"classname\" \"worldspawn\"\n" + body + "}\n";
}

TEST_F(CollmapTest, RefusedFilesSayWhy)
{
    const std::string cube = "{\n( 8 0 0 ) ( 8 0 64 ) ( 8 64 0 ) x\n( -8 0 0 ) ( -8 64 0 ) ( -8 0 64 ) x\n"
                             "( 0 8 0 ) ( 64 8 0 ) ( 0 8 64 ) x\n( 0 -8 0 ) ( 0 -8 64 ) ( 64 -8 0 ) x\n"
                             "( 0 0 8 ) ( 0 64 8 ) ( 64 0 8 ) x\n( 0 0 -8 ) ( 64 0 -8 ) ( 0 64 -8 ) x\n}\n";
    const Refusal cases[] = {
        {"version 3", "zqmap\n3\n{\n}\n", "ERROR: 'collmaps/m.map' is version '3'; should be version '4'\n"},
        {"no version keyword", "iwmap 4\n{\n}\n", "ERROR: 'collmaps/m.map' is missing 'zqmap' version specification\n"},
        {"curve", Entity("{\ncurve\n{\n}\n}\n"), "ERROR: cannot have curves in collision maps"},
        {"mesh", Entity("{\nmesh\n{\n}\n}\n"), "ERROR: cannot have patch terrain in collision maps"},
        {"no closing brace", "zqmap\n4\n{\n" + cube, "ERROR: ParsePhysicsCollMap: EOF without closing brace"},
        {"key ends with backslash", Entity("ab\\ v\n" + cube), "SkipEpair: key 'ab\\' ends with a '\\'\n"},
        {"key with quote", Entity("a\"b v\n" + cube),
         "SkipEpair: key 'a\"b' contains a \" character, will cause parsing errors\n"},
        {"value ends with backslash", Entity("k ab\\\n" + cube), "SkipEpair: value 'ab\\' ends with a '\\'\n"},
        {"value with quote", Entity("k a\"b\n" + cube),
         "SkipEpair: value 'a\"b' contains a \" character, will cause parsing errors\n"},
        {"contents without end", Entity("{\ncontents clip\n" + cube.substr(2) + "}\n"),
         "missing token for 'contents' on collmap\n"},
        {"cylinder closed wrong", Entity("{\nphysics_cylinder\n{\n0 0 1 0 0 0 2 3\n}\n]\n"),
         "MatchToken: got ']', expected '}'\n"},
        {"box closed wrong", Entity("{\nphysics_box\n{\n1 0 0\n0 1 0\n0 0 1 0 0 0 1 1 1\n}\n]\n"),
         "MatchToken: got ']', expected '}'\n"},
        {"brush with a nested brace", Entity("{\n( 8 0 0 ) ( 8 0 64 ) ( 8 64 0 ) x\n{\n}\n}\n"), ""},
    };
    for (const Refusal &c : cases)
    {
        SCOPED_TRACE(c.name);
        testconsole::g_console.clear();
        EXPECT_EQ(LoadText(c.text), nullptr);
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
    }
    // The second pass refuses a shape that does not open with its brace, with
    // the one message of both shapes (a box is called a cylinder too).
    const struct
    {
        const char *shape;
        const char *message;
    } unopened[] = {{"physics_box", "Expecting '{' while parsing physics cylinder"},
                    {"physics_cylinder", "Expecting '{' while parsing physics cylinder"}};
    for (const auto &c : unopened)
    {
        SCOPED_TRACE(c.shape);
        testconsole::g_console.clear();
        const std::string text = Entity(std::string("{\n") + c.shape + "\n1 0 0\n}\n}\n");
        const char *cursor = text.c_str();
        EXPECT_EQ(PhysCollmap_Build(&cursor, "collmaps/m.map", 1, Alloc), nullptr);
        EXPECT_EQ(Console().find("Expecting"), Console().rfind("Expecting")) << Console();
        EXPECT_NE(Console().find(c.message), std::string::npos) << Console();
    }
}

TEST_F(CollmapTest, ShapeWithoutItsClosingBraceIsAParseError)
{
    // The first pass counts the shape (its braces balance); the second finds
    // a number where the shape's "}" belongs.
    for (const char *shape :
         {"physics_cylinder\n{\n0 0 1 0 0 0 2 3 9\n}\n", "physics_box\n{\n1 0 0\n0 1 0\n0 0 1 0 0 0 1 1 1 9\n}\n"})
    {
        SCOPED_TRACE(shape);
        const PhysCollmap *map = nullptr;
        Raised raised = RaiseOf([&] { map = LoadText(Entity(std::string("{\n") + shape + "}\n")); });
        Com_ResetParseSessions();
        EXPECT_EQ(map, nullptr);
        EXPECT_EQ(raised.code, 1);
        EXPECT_NE(raised.message.find("MatchToken: got '9', expected '}'"), std::string::npos) << raised.message;
        EXPECT_NE(raised.message.find("collmaps/m.map"), std::string::npos) << raised.message;
        // The error unwinds past the loader: the file is released first.
        EXPECT_EQ(g_openFiles, 0);
    }
    // Files refused without a raise are released too.
    EXPECT_EQ(LoadText("zqmap 3\n{\n}\n"), nullptr);
    EXPECT_EQ(g_openFiles, 0);
}

TEST_F(CollmapTest, NewlineInKeyOrValueIsRefused)
{
    const std::string brush = "{\n( 8 0 0 ) ( 8 0 64 ) ( 8 64 0 ) x\n}\n";
    for (const char *pair : {"\"a\rb\" v\n", "k \"a\rb\"\n"})
    {
        testconsole::g_console.clear();
        EXPECT_EQ(LoadText(Entity(pair + brush)), nullptr);
        EXPECT_NE(Console().find("contains a newline character"), std::string::npos) << Console();
    }
}

TEST_F(CollmapTest, WhatGivesNoMap)
{
    // Key/value pairs alone: nothing counted, nothing said.
    const std::string keysOnly = Entity("\"model\" \"x\"\n");
    const char *cursor = keysOnly.c_str();
    EXPECT_EQ(ParsePhysicsCollMap(&cursor, "collmaps/m.map"), 0);
    EXPECT_EQ(LoadText(keysOnly), nullptr);
    // No entity at all, and a file that is not there.
    EXPECT_EQ(LoadText("zqmap 4\n// nothing\n"), nullptr);
    EXPECT_EQ(PhysCollmap_Load("absent", true, Alloc), nullptr);
    EXPECT_EQ(Console(), "");
    // An empty file names the model.
    EXPECT_EQ(LoadText(""), nullptr);
    EXPECT_EQ(Console(), "ERROR: physics collmap 'm' has 0 length\n");
    testconsole::g_console.clear();
    std::string longName(1100, 'n');
    EXPECT_EQ(PhysCollmap_Load(longName.c_str(), false, Alloc), nullptr);
    EXPECT_NE(Console().find("ERROR: filename 'collmaps/nnn"), std::string::npos);
    EXPECT_NE(Console().find("' too long\n"), std::string::npos);
}

TEST_F(CollmapTest, BrushStatementsAndCommentsAreSkipped)
{
    cw::CollmapFile file;
    file.comments = true;
    cw::Brush cube = cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8));
    cube.layer = "phys";
    cube.contents = {"clip", "detail"};
    cube.toolFlags = {"noshadow"};
    file.primitives.push_back(cw::BrushPrimitive(cube));
    file.keys.push_back({"note", "two words"});
    ExpectCube(LoadText(cw::WriteCollmap(file)), 8);
    EXPECT_EQ(Console(), "");
}

TEST_F(CollmapTest, WriterOutputIsPinned)
{
    cw::CollmapFile file;
    cw::Brush brush;
    cw::Side side;
    side.p[0] = P(8, 0, 0);
    side.p[1] = P(8, 0, 64);
    side.p[2] = P(8, 64, 0.5f);
    side.rest = "clip";
    brush.layer = "l";
    brush.contents = {"clip"};
    brush.sides = {side};
    file.primitives.push_back(cw::BrushPrimitive(brush));
    cw::Cylinder cylinder;
    cylinder.direction = P(0, 0, 1);
    cylinder.length = 20;
    cylinder.radius = 4;
    file.primitives.push_back(cw::CylinderPrimitive(cylinder));
    cw::Box box;
    box.halfLengths = P(1, 2, 3);
    file.primitives.push_back(cw::BoxPrimitive(box));
    EXPECT_EQ(cw::WriteCollmap(file), "zqmap\n4\n{\n\"classname\" \"worldspawn\"\n"
                                      "{\nlayer \"l\"\ncontents clip;\n( 8 0 0 ) ( 8 0 64 ) ( 8 64 0.5 ) clip\n}\n"
                                      "{\nphysics_cylinder\n{\n0 0 1 0 0 0 20 4\n}\n}\n"
                                      "{\nphysics_box\n{\n1 0 0\n0 1 0\n0 0 1 0 0 0 1 2 3\n}\n}\n}\n");
    // The writer's plane sides face the way their normal says.
    cw::Side up = cw::SideOnPlane(P(0, 0, 2), 10);
    EXPECT_EQ(up.p[0].z, 5);
    EXPECT_EQ(up.p[1].z, 5);
    EXPECT_EQ(up.p[2].z, 5);
    float cz = (up.p[2].x - up.p[0].x) * (up.p[1].y - up.p[0].y) - (up.p[2].y - up.p[0].y) * (up.p[1].x - up.p[0].x);
    EXPECT_GT(cz, 0);
}

TEST_F(CollmapTest, PhysicsAndTraceMapsComeFromTheirFolders)
{
    g_files["phys_collmaps/crate.map"] = BrushFile({cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8))});
    g_files["collmaps/crate.map"] = BrushFile({cw::BoxBrush(P(-4, -4, -4), P(4, 4, 4))});
    const PhysCollmap *physics = PhysCollmap_Load("crate", true, Alloc);
    const PhysCollmap *trace = PhysCollmap_Load("crate", false, Alloc);
    ExpectCube(physics, 8);
    ExpectCube(trace, 4);
    EXPECT_TRUE(PhysCollmap_IsWellFormed(physics));
    EXPECT_TRUE(PhysCollmap_IsWellFormed(trace));
}

// Every primitive closes with one brace, a brush too: brushes followed by
// further primitives all load, in file order.
TEST_F(CollmapTest, BrushesFollowedByMorePrimitivesAllLoad)
{
    cw::CollmapFile file;
    file.primitives.push_back(cw::BrushPrimitive(cw::BoxBrush(P(-8, -8, -8), P(8, 8, 8))));
    file.primitives.push_back(cw::BrushPrimitive(cw::BoxBrush(P(20, -4, -4), P(28, 4, 4))));
    cw::Box box;
    box.origin = P(0, 0, 40);
    box.halfLengths = P(1, 2, 3);
    file.primitives.push_back(cw::BoxPrimitive(box));
    const PhysCollmap *map = LoadText(cw::WriteCollmap(file));
    EXPECT_EQ(Console(), "");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->count, 3u);
    ASSERT_NE(map->geoms[0].brush, nullptr);
    ASSERT_NE(map->geoms[1].brush, nullptr);
    EXPECT_EQ(map->geoms[0].brush->brush.maxs.x, 8.0f);
    EXPECT_EQ(map->geoms[1].brush->brush.mins.x, 20.0f);
    EXPECT_EQ(map->geoms[2].type, PHYS_COLLMAP_BOX);
    EXPECT_EQ(map->geoms[2].origin.z, 40.0f);
}
}   // namespace
}   // namespace collmaptest
