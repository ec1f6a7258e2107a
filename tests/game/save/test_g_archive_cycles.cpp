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
}   // namespace
}   // namespace archivetest
