// The collision-map loader's record sizes against counts a file can carry.
#include <memory>
#include <vector>

#include "tests/collmap/collmap_test_support.h"
#include "tests/support/test_guard.h"

namespace collmaptest
{
namespace
{
std::vector<std::unique_ptr<testguard::GuardedBuffer>> g_fenced;

// Every block ends at a no-access page, so a write past its size faults.
void *FencedAlloc(int size)
{
    g_fenced.push_back(std::make_unique<testguard::GuardedBuffer>((size_t)size));
    return g_fenced.back()->data;
}

// The record of the shapes is sized from the first pass's count: a file of
// so many primitives (four bytes of text each) that the size wraps past
// 4 GB to less than one shape is refused before anything is allocated,
// where the first shape would be written past the record.
TEST_F(CollmapTest, PrimitiveCountPastTheRecordSizeRefusesTheMap)
{
    const uint64_t count = (1ull << 32) / sizeof(PhysCollmapGeom) + 1;
    ASSERT_LT((uint32_t)(count * sizeof(PhysCollmapGeom)), sizeof(PhysCollmapGeom));
    const std::string box = "{\nphysics_box\n{\n1 0 0\n0 1 0\n0 0 1 0 0 0 1 1 1\n}\n}\n";
    std::string text = "zqmap\n4\n{\n" + box + box;
    text.reserve(text.size() + 4 * (size_t)count + 2);
    for (uint64_t i = 2; i < count; ++i)
        text += "{ }\n";
    text += "}\n";
    g_files["collmaps/m.map"] = std::move(text);
    const PhysCollmap *map = PhysCollmap_Load("m", false, FencedAlloc);
    g_files.clear();
    g_fenced.clear();
    EXPECT_EQ(map, nullptr);
    EXPECT_NE(Console().find("ERROR: 'collmaps/m.map' has 63161284 primitives, more than a collision map can hold\n"),
              std::string::npos)
        << Console();
}
}   // namespace
}   // namespace collmaptest
