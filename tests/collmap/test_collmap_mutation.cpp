// Damaged collision maps: every generated file with dropped, doubled or
// replaced tokens, unbalanced braces or oversized brushes loads, or is refused
// with a message, and what loads holds only indices inside its arrays. A box
// or cylinder line that lost a number is refused too, so a few thousand files
// are needed to load a hundred.
#include <math.h>

#include "tests/collmap/collmap_test_support.h"
#include "tests/support/collmap_damage.h"
#include "tests/support/test_random.h"

namespace collmaptest
{
namespace
{
using collmapdamage::Mutate;
using collmapdamage::RandomFile;

TEST_F(CollmapTest, DamagedFilesLoadOrAreRefusedWithAMessage)
{
    int loaded = 0, refused = 0;
    for (int i = 0; i < 2000; ++i)
    {
        testrandom::Random rng = testrandom::Stream(20261228, "collision map", i);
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
}   // namespace
}   // namespace collmaptest
