// Landing and footsteps as whole commands see them: a fall onto a floor,
// and running along one.
#include "tests/gameshared/pm_prone_support.h"
#include "tests/gameshared/pm_test_world.h"
#include "tests/support/anim_script_fixture.h"

namespace
{
using pmtest::Box;
using pmtest::EmptyLayout;
using pmtest::EventsSince;
using pmtest::PmoveWorldTest;

constexpr int SURFACE_CONCRETE = 5;

class FootstepsDriverTest : public PmoveWorldTest
{
protected:
    void LoadConcreteFloor()
    {
        mapwriter::WorldLayout layout = EmptyLayout();
        layout.materials.push_back({"concrete", (uint32_t)SURFACE_CONCRETE << 20, 0x1});
        layout.brushes.push_back(Box(-4096, -4096, -16, 4096, 4096, 0, (int16_t)(layout.materials.size() - 1)));
        LoadLayout(layout);
    }
    // Runs commands of msec until the player stands on ground, collecting
    // every event; gives up after limit commands.
    std::vector<pmtest::RaisedEvent> RunUntilLanded(int msec, int limit)
    {
        std::vector<pmtest::RaisedEvent> all;
        for (int i = 0; i < limit; ++i)
        {
            const int first = ps.eventSequence;
            Run(msec);
            for (const pmtest::RaisedEvent &e : EventsSince(ps, first))
                all.push_back(e);
            if (ps.groundEntityNum != CM_ENTITYNUM_NONE && i > 0)
                break;
        }
        return all;
    }
};

TEST_F(FootstepsDriverTest, AFallHurtsByItsHeightAtAnyStepLength)
{
    LoadConcreteFloor();
    for (int msec : {16, 50})
    {
        SCOPED_TRACE(msec);
        memset(ps.origin, 0, sizeof(ps.origin));
        ps.origin[2] = 300;
        memset(ps.velocity, 0, sizeof(ps.velocity));
        ps.groundEntityNum = CM_ENTITYNUM_NONE;
        ps.commandTime = 1000;
        ps.pm_flags = 0;
        ps.pm_time = 0;
        const std::vector<pmtest::RaisedEvent> events = RunUntilLanded(msec, 200);
        ASSERT_NE(CM_ENTITYNUM_NONE, ps.groundEntityNum);
        int damage = -1;
        for (const pmtest::RaisedEvent &e : events)
            if (e.event == EV_LANDING_PAIN_DEFAULT + SURFACE_CONCRETE)
                damage = (int)e.parm;
        // 300 units: two thirds of the way from 200 to 350; velocities kept
        // whole every step make short steps fall a little faster.
        EXPECT_NEAR(66, damage, 4);
        EXPECT_TRUE(ps.pm_flags & PMF_TIME_HARDLANDING);
    }
}

TEST_F(FootstepsDriverTest, RunningRaisesFootstepsOnTheFloorsSurface)
{
    LoadConcreteFloor();
    ps.groundEntityNum = CM_ENTITYNUM_WORLD;
    ps.commandTime = 1000;
    int steps = 0;
    for (int i = 0; i < 40; ++i)
    {
        const int first = ps.eventSequence;
        Run(50, 0, 127, 0);
        for (const pmtest::RaisedEvent &e : EventsSince(ps, first))
        {
            if (e.event == EV_FOOTSTEP_RUN)
            {
                EXPECT_EQ(SURFACE_CONCRETE, (int)e.parm);
                ++steps;
            }
        }
    }
    // Two seconds at running speed: a footstep every quarter cycle.
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 12);
    EXPECT_EQ(ANIM_MT_RUN, animfixture::LegsMoveType(ps.legsAnim));
    EXPECT_GT(pm->xyspeed, 150.0f);
}
}   // namespace
