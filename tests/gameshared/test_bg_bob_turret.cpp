// The turret animation offset: a player riding an animated seat moves and
// turns with the root motion of his current animation.
#include <gtest/gtest.h>

#include "gameshared/gameshared.h"
#include "tests/animation/xanim_tree_test_support.h"
#include "tests/support/anim_samples.h"

namespace
{
using namespace treetest;

class BgTurretAnimOffsetTest : public TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        Sys_InitMainThread();
    }

    // Entry 1 of the list: 30 frames, 30 units along x over the whole
    // animation and a quarter turn over its first half.
    void BuildSeat()
    {
        aw::AnimFile file = Cycle(true);
        file.hasDelta = true;
        file.deltaRot.frames = {0, 15, 30};
        file.deltaRot.z = {0, 23170, 23170};   // sin 45 degrees
        const float mins[3] = {0, 0, 0}, size[3] = {30, 0, 0};
        file.deltaTrans =
            aw::Trans({0, 30}, true, mins, size, {animsamples::TKey(0, 0, 0), animsamples::TKey(255, 0, 0)});
        list = List(2);
        list.Blend(0, 1, 1);
        list.Anim(1, 0, Parts("seat", file));
        XModel *model = store.Make("m", {{"root", -1, {}, 0}});
        Create(list, {{model, 0, 0}});
        XAnimSetGoalWeight(&obj, 1, 1.0f, 0, 1, 0, 0, false);
        XAnimSetTime(obj.tree, 1, 0.5f);
    }

    List list;
};

TEST_F(BgTurretAnimOffsetTest, TheRootMotionIsTurnedByThePlayersAnglesAndAddsItsYaw)
{
    BuildSeat();
    Vec3 t;
    float r[2];
    BG_GetTurretAnimDelta(&obj, 1, &t, r);
    EXPECT_NEAR(15.0f, t.x, 1e-3f);

    EntityState es = {};
    es.un2.anim.legsAnim = 1 | 0x200;   // the toggle bit is not part of the animation
    Vec3 origin = {100, 0, 0}, angles = {0, 90, 0};
    BG_ApplyTurretAnimOffset(&obj, &es, origin, angles);
    EXPECT_NEAR(100.0f, origin.x, 1e-3f);
    EXPECT_NEAR(15.0f, origin.y, 1e-3f);
    EXPECT_NEAR(180.0f, AngleNormalize360(angles.y), 0.01f);

    // An index past the list moves nothing.
    BG_GetTurretAnimDelta(&obj, 7, &t, r);
    EXPECT_EQ(0.0f, t.x);
    EXPECT_EQ(1.0f, r[1]);
}
} // namespace
