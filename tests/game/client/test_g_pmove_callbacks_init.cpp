// A level start installs the server's row of the movement callbacks.
#include "tests/game/g_frame_fixture.h"

namespace
{
// Blanks the server's row before the level starts, so the pointers the test finds there were put
// in during the start, not left by an earlier test.
class PmoveCallbacksLevelStartTest : public gframetest::GameFrameTest
{
protected:
    void BeforeInit() override
    {
        saved = pmoveCallbacks[PMOVE_SIDE_SERVER];
        pmoveCallbacks[PMOVE_SIDE_SERVER] = PmoveCallbacks{};
    }
    void TearDown() override
    {
        // The row is restored last, so nothing this teardown leaves there outlasts the test.
        GameFrameTest::TearDown();
        pmoveCallbacks[PMOVE_SIDE_SERVER] = saved;
    }
    PmoveCallbacks saved;
};

TEST_F(PmoveCallbacksLevelStartTest, TheServerRowIsInPlaceWhenTheLevelStarts)
{
    const PmoveCallbacks &row = pmoveCallbacks[PMOVE_SIDE_SERVER];
    EXPECT_EQ(row.trace, &G_TraceCapsule);
    EXPECT_EQ(row.linkTo, &G_PlayerLinkToCallback);
    EXPECT_EQ(row.mayStandOn, &G_EntityIsNotPlayerCallback);
}
}   // namespace
