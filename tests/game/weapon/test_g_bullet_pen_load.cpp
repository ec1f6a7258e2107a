// The level start reads the bullet penetration table of the game folder.
#include "tests/game/g_frame_fixture.h"

#include "gameshared/gameshared.h"
#include "tools/defwriter/defwriter.h"

namespace
{
using gframetest::GameFrameTest;

TEST_F(GameFrameTest, TheLevelStartLoadsTheBulletPenetrationTable)
{
    const bpw::Table table = bpw::DefaultTable();
    WeaponDef weapon = {};
    weapon.penetrateType = PENETRATE_TYPE_MEDIUM;
    EXPECT_EQ(*table.depth[1][9], BG_GetSurfacePenetrationDepth(&weapon, 9));   // medium_glass
    weapon.penetrateType = PENETRATE_TYPE_LARGE;
    EXPECT_EQ(*table.depth[2][13], BG_GetSurfacePenetrationDepth(&weapon, 13));   // large_metal
}
}   // namespace
