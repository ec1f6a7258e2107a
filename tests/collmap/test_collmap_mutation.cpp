// Damaged collision maps: every generated file with dropped, doubled or
// replaced tokens, unbalanced braces or oversized brushes loads, or is refused
// with a message, and what loads holds only indices inside its arrays.
#include <random>
#include <sstream>

#include "tests/collmap/collmap_test_support.h"

namespace collmaptest
{
namespace
{
cw::Brush RandomBrush(std::mt19937 &rng)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    cw::Brush brush = cw::BoxBrush(P(-16, -16, -16), P(16, 16, 16));
    int cuts = (int)(rng() % 40);
    for (int i = 0; i < cuts; ++i)
        brush.sides.push_back(cw::SideOnPlane(P(unit(rng), unit(rng), unit(rng)), 8 + 8 * unit(rng)));
    if (rng() % 3 == 0)
        brush.contents = {"clip"};
    if (rng() % 4 == 0)
        brush.layer = "l";
    return brush;
}

std::string RandomFile(std::mt19937 &rng)
{
    cw::CollmapFile file;
    file.comments = rng() % 2;
    int count = 1 + (int)(rng() % 4);
    for (int i = 0; i < count; ++i)
    {
        switch (rng() % 3)
        {
        case 0:
            file.primitives.push_back(cw::BrushPrimitive(RandomBrush(rng)));
            break;
        case 1:
        {
            cw::Box box;
            box.halfLengths = P(1, 2, 3);
            file.primitives.push_back(cw::BoxPrimitive(box));
            break;
        }
        default:
        {
            cw::Cylinder cylinder;
            cylinder.length = 10;
            cylinder.radius = 2;
            file.primitives.push_back(cw::CylinderPrimitive(cylinder));
            break;
        }
        }
    }
    return cw::WriteCollmap(file);
}

// Tokens with the white space before each, so that lines survive.
std::vector<std::string> Pieces(const std::string &text)
{
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < text.size())
    {
        size_t start = i;
        while (i < text.size() && (unsigned char)text[i] <= ' ')
            ++i;
        while (i < text.size() && (unsigned char)text[i] > ' ')
            ++i;
        pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

std::string Mutate(const std::string &text, std::mt19937 &rng)
{
    static const char *const replacements[] = {"{", "}", "(", ")", "curve", "mesh", "physics_box", "physics_cylinder",
                                               "layer", "contents", "toolFlags", ";", "\\", "\"", "1e39", "-1e30",
                                               "nan", "zqmap", "3", "//", "/*", "\n", "x;", ""};
    std::vector<std::string> pieces = Pieces(text);
    int edits = 1 + (int)(rng() % 3);
    for (int e = 0; e < edits && !pieces.empty(); ++e)
    {
        size_t at = rng() % pieces.size();
        switch (rng() % 4)
        {
        case 0:
            pieces.erase(pieces.begin() + (long)at);
            break;
        case 1:
            pieces.insert(pieces.begin() + (long)at, pieces[at]);
            break;
        case 2:
            pieces[at] = " " + std::string(replacements[rng() % (sizeof(replacements) / sizeof(*replacements))]);
            break;
        default:
            pieces.resize(at);   // the file ends early
            break;
        }
    }
    std::string out;
    for (const std::string &piece : pieces)
        out += piece;
    return out;
}

TEST_F(CollmapTest, DamagedFilesLoadOrAreRefusedWithAMessage)
{
    std::mt19937 rng(20261228);
    int loaded = 0, refused = 0;
    for (int i = 0; i < 1500; ++i)
    {
        std::string text = Mutate(RandomFile(rng), rng);
        testconsole::g_console.clear();
        const PhysCollmap *map = nullptr;
        Raised raised = RaiseOf([&] { map = LoadText(text); });
        Com_ResetParseSessions();
        if (map)
        {
            ++loaded;
            ASSERT_TRUE(PhysCollmap_IsWellFormed(map)) << text;
            continue;
        }
        ++refused;
        // Refusals name themselves; the only silent ones are texts that hold
        // no primitive at all (a lost entity brace, a text that ends first).
        if (raised.code == -1 && Console().empty())
        {
            const char *cursor = text.c_str();
            Com_BeginParseSession("count");
            ASSERT_EQ(ParsePhysicsCollMap(&cursor, "m"), 0) << text;
            Com_EndParseSession();
        }
        else if (raised.code != -1)
        {
            EXPECT_EQ(raised.code, 1) << raised.message;
        }
    }
    EXPECT_GT(loaded, 100);
    EXPECT_GT(refused, 100);
}

TEST_F(CollmapTest, HugeBrushesAreRefusedWithTheirLimit)
{
    // Sides far past the limit, and coordinates out of any range.
    cw::Brush many;
    for (int k = 0; k < 200; ++k)
        many.sides.push_back(cw::SideOnPlane(P(cosf((float)k), sinf((float)k), 0.1f), 50));
    EXPECT_EQ(LoadText(BrushFile({many})), nullptr);
    EXPECT_NE(Console().find("MAX_BUILD_SIDES (32)"), std::string::npos);
    testconsole::g_console.clear();
    cw::Brush far = cw::BoxBrush(P(-1e30f, -1e30f, -1e30f), P(1e30f, 1e30f, 1e30f));
    far.sides[0].p[2] = P(3e38f, -3e38f, 3e38f);
    const PhysCollmap *map = nullptr;
    Raised raised = RaiseOf([&] { map = LoadText(BrushFile({far})); });
    EXPECT_EQ(raised.code, -1);
    EXPECT_TRUE(PhysCollmap_IsWellFormed(map));
}
} // namespace
} // namespace collmaptest
