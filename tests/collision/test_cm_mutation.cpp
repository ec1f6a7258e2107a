// Seeded mutations of generated maps, loaded from buffers fenced by guard
// pages: every one loads or is refused with a drop error, none crashes.
#include "tests/collision/cm_test_support.h"
#include "tests/support/test_guard.h"

using namespace cmtest;
namespace mw = mapwriter;

namespace
{
typedef CollisionTest MapMutationTest;

TEST_F(MapMutationTest, MutatedMapsLoadOrAreRefused)
{
    uint32_t state = 0x5eed1234u;
    auto next = [&state] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7fff;
    };
    int refused = 0, loaded = 0;
    for (uint32_t version : {14u, 31u})
    {
        std::vector<uint8_t> base = version >= 19 ? mw::BuildDirectory(version, mw::WorldLumps(mw::SampleWorld(), version))
                                                  : mw::BuildFixed(version, mw::WorldLumps(mw::SampleWorld(), version));
        for (int round = 0; round < 300; ++round)
        {
            std::vector<uint8_t> bytes = base;
            int kind = (int)(next() % 3);
            if (kind == 0)
                bytes.resize(next() % bytes.size());   // truncated
            int flips = 1 + (int)(next() % 4);
            for (int i = 0; i < flips && !bytes.empty(); ++i)
            {
                size_t at = ((size_t)next() << 15 | next()) % bytes.size();
                if (kind == 2 && at + 4 <= bytes.size())
                {
                    // A forged count, index or length.
                    uint32_t forged = next() % 2 ? 0xffffffffu - next() : next() % 64;
                    memcpy(&bytes[at & ~(size_t)3], &forged, 4);
                }
                else
                    bytes[at] ^= (uint8_t)(1 + next() % 255);
            }
            testguard::GuardedBuffer guarded(bytes);
            ASSERT_TRUE(guarded.ok);
            ASSERT_TRUE(guarded.MakeReadOnly());
            memset(&cm_clipMap, 0, sizeof(cm_clipMap));
            Com_InitHunkMemoryOfSize(32 << 20);
            Raised raised = RaiseOf([&] {
                Com_AdoptBsp("maps/mutant.d3dbsp", guarded.data, (uint32_t)guarded.size, false);
                int checksum;
                CM_LoadMap("mutant", &checksum);
            });
            EXPECT_TRUE(raised.code == -1 || raised.code == ERR_DROP) << raised.code << " " << raised.message;
            (raised.code == -1 ? loaded : refused)++;
            Com_FreeBsp();
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}
} // namespace
