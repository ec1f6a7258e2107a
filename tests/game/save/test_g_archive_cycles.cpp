// A fighting level saved and loaded back again and again (a player who
// reloads his last save for hours) leaves nothing behind.
#include "tests/game/save/g_archive_fixture.h"

#include <string>

#include "tests/support/test_cycle_counts.h"

#undef LoadImage   // the archive helper's, not the window system's

namespace archivetest
{
namespace
{
TEST_F(ArchiveTest, SavesAndLoadsAgainAndAgainLeaveNothingBehind)
{
    BuildLevel();
    const std::string growth = testcycle::GrowthOver(
        []() -> std::string
        {
            const std::vector<uint8_t> image = Save();
            if (image.empty())
                return "the save failed";
            const testerrors::Raised raised = LoadImage(image);
            return raised.code == -1 ? "" : "the load failed: " + raised.message;
        });
    EXPECT_EQ("", growth);
}

// A load that its file drops part way (cut short in each of its segments:
// the levels and dvars, the entities and records, the script state), then a
// whole load: the dropped one leaves nothing, and the whole one gives the
// level that a load without a drop gives.
TEST_F(ArchiveTest, LoadsDroppedInEachSegmentLeaveTheNextLoadNothing)
{
    BuildLevel();
    const std::vector<uint8_t> image = Save();
    const std::vector<size_t> segments = Segments(image);
    ASSERT_EQ(6u, segments.size());
    ASSERT_EQ(-1, LoadImage(image).code);
    const std::vector<uint8_t> reloaded = Save();   // what a load without a drop saves again
    Sys_SetConsoleCapture([](const char *) {});
    for (size_t s = 1; s < segments.size(); ++s)
    {
        SCOPED_TRACE("cut in segment " + std::to_string(s));
        const size_t end = s + 1 < segments.size() ? segments[s + 1] : image.size();
        const std::vector<uint8_t> cut(image.begin(), image.begin() + (long)(segments[s] + (end - segments[s]) / 2));
        const std::string growth = testcycle::GrowthOver(
            [&]() -> std::string
            {
                const testerrors::Raised dropped = LoadImage(cut);
                if (dropped.code != ERR_DROP)
                    return "the cut load was not dropped: " + std::to_string(dropped.code);
                const testerrors::Raised raised = LoadImage(image);
                if (raised.code != -1)
                    return "the whole load failed: " + raised.message;
                return Save() == reloaded ? "" : "the whole load gives another level";
            });
        EXPECT_EQ("", growth);
    }
    Sys_SetConsoleCapture(nullptr);
}
}   // namespace
}   // namespace archivetest
