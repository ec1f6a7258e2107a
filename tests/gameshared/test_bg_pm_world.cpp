// The movement tests' world: the test row's trace meets the floor and the
// entities linked into the world.
#include "tests/gameshared/pm_test_world.h"

namespace
{
using pmtest::PmoveWorldTest;

TEST_F(PmoveWorldTest, TheTestRowTracesTheFloorAndLinkedEntities)
{
    LoadFloor();
    TraceResult tr;
    pmoveCallbacks[PMOVE_SIDE_SERVER].trace(&tr, {0, 0, 100}, playerMins, playerStandMaxs, {0, 0, -100}, 0, 0x2810011,
                                            nullptr, 0);
    EXPECT_NEAR(0.5f, tr.fraction, 0.001f);
    EXPECT_FLOAT_EQ(1.0f, tr.normal.z);

    GameEntity &box = entities[10];
    box.inUse = 1;
    box.mins = {-16, -16, 0};
    box.maxs = {16, 16, 32};
    box.contents = 1;
    box.currentOrigin = {0, 0, 0};
    SV_LinkEntity(&box);
    pmoveCallbacks[PMOVE_SIDE_SERVER].trace(&tr, {0, 0, 100}, playerMins, playerStandMaxs, {0, 0, -100}, 0, 0x2810011,
                                            nullptr, 0);
    EXPECT_NEAR(0.34f, tr.fraction, 0.001f);
    EXPECT_EQ(10, tr.hitId);
    SV_UnlinkEntity(&box);
}
} // namespace
