// The prone body: turning at its rate and against walls, the view clamps,
// the body's room and pitches on flat ground, slopes and against walls, and
// the checks that force a prone player up.
#include <math.h>

#include "tests/gameshared/pm_test_world.h"
#include "tests/gameshared/pm_prone_support.h"

#include "core/com_math.h"

namespace
{
using pmtest::Box;
using pmtest::EmptyLayout;
using pmtest::PmoveWorldTest;

class ProneTest : public PmoveWorldTest
{
protected:
    void SetUp() override
    {
        PmoveWorldTest::SetUp();
        MakeProne();
    }
    // The floor of the prone tests and one brush on it.
    void LoadFloorWith(const mapwriter::Brush &brush)
    {
        mapwriter::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        layout.brushes.push_back(brush);
        LoadLayout(layout);
    }
    void MakeProne()
    {
        ps.pm_flags |= PMF_PRONE;
        ps.eFlags |= EF_PRONE;
        ps.viewHeightTarget = PM_VIEWHEIGHT_PRONE;
        ps.viewHeightCurrent = PM_VIEWHEIGHT_PRONE;
        ps.groundEntityNum = ENTITYNUM_WORLD;
    }
    PmoveLocals Locals(int msec)
    {
        PmoveLocals pml = {};
        pml.msec = msec;
        pml.frametime = (float)msec * 0.001f;
        pml.previous_origin = Origin();
        return pml;
    }
    // One turning update of msec with the view at yaw.
    void Turn(float viewYaw, int msec, int forward = 0)
    {
        PmoveContext *ctx = Context();
        ctx->cmd.forwardmove = (int8_t)forward;
        ps.viewangles[1] = viewYaw;
        PmoveLocals pml = Locals(msec);
        PM_UpdateProneTurning(ctx, &pml);
    }
    // A wall along -y just outside the player box, from x -80 to 80.
    void LoadSideWall() { LoadFloorWith(Box(-80, -40, 0, 80, -16, 80)); }
};

TEST_F(ProneTest, TurnsTowardTheViewAtItsRate)
{
    LoadFloor();
    struct Case
    {
        float viewYaw;
        int msec;
        int forward;
        float direction;
    } cases[] = {
        {90, 100, 0, 5.5f},                            // beyond cap - 5: turns 0.055 degrees a ms
        {90, 50, 0, 2.75f},   {-90, 100, 0, 354.5f},   // the other way round
        {30, 100, 0, 0.0f},                            // within cap - 5 and still: no turn
        {30, 100, 127, 5.5f},                          // moving: the body follows the view
        {3, 100, 127, 3.0f},                           // never past the view
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.viewYaw);
        ps.proneDirection = 0;
        Turn(c.viewYaw, c.msec, c.forward);
        EXPECT_NEAR(c.direction, ps.proneDirection, 0.001f);
    }
}

TEST_F(ProneTest, YawAndPitchClampsPutTheExcessIntoTheDeltaAngles)
{
    LoadFloor();
    pmtest::DvarScope cap(bgdvar.bg_prone_yawcap, 60);
    ps.proneDirection = 0;
    ps.delta_angles[1] = 0;
    Turn(70, 0);   // no time to turn: the view gives way
    EXPECT_NEAR(60.0f, ps.viewangles[1], 0.001f);
    EXPECT_NEAR(-10.0f, ps.delta_angles[1], 0.001f);

    ps.proneTorsoPitch = 10;
    ps.viewangles[0] = 70;
    Turn(0, 0);
    EXPECT_NEAR(55.0f, ps.viewangles[0], 0.001f);
    EXPECT_NEAR(-15.0f, ps.delta_angles[0], 0.001f);
    ps.viewangles[0] = -50;
    Turn(0, 0);
    EXPECT_NEAR(-35.0f, ps.viewangles[0], 0.001f);
}

TEST_F(ProneTest, AWallStopsTheLegsSwingingIntoIt)
{
    // Turning toward yaw 170 swings the legs (behind the origin) toward -y.
    LoadSideWall();
    ps.proneDirection = 0;
    for (int i = 0; i < 30; ++i)
        Turn(170, 100);
    // The legs keep enough length up to about 15 degrees; backing off a
    // degree at a time from a refused step brings them close to the wall.
    EXPECT_GT(ps.proneDirection, 13.0f);
    EXPECT_LT(ps.proneDirection, 20.0f);
    EXPECT_TRUE(ps.pm_flags & PMF_STANCE_REFUSED);
    // The view is held within the cap of the body.
    EXPECT_LE(AngleDelta(ps.viewangles[1], ps.proneDirection), 85.001f);

    // Unchecked turning passes through.
    ps.pm_flags = (ps.pm_flags | PMF_PRONE_TURN_UNCHECKED) & ~PMF_STANCE_REFUSED;
    for (int i = 0; i < 30; ++i)
        Turn(170, 100);
    EXPECT_NEAR(90.0f, ps.proneDirection, 5.6f);
}

TEST_F(ProneTest, CheckProneOnFlatGroundASlopeAndAgainstAWall)
{
    {
        LoadFloor();
        float torso = 99, waist = 99;
        EXPECT_TRUE(BG_CheckProne(0, {0, 0, 0}, 0, &torso, &waist, false));
        EXPECT_NEAR(0.0f, torso, 0.5f);   // traces stop a hair short of the floor
        EXPECT_NEAR(0.0f, waist, 0.01f);
    }
    {
        // A 15-degree slope rising toward +x through the origin.
        mapwriter::WorldLayout layout = EmptyLayout();
        mapwriter::Brush ramp = Box(-300, -300, -200, 300, 300, 200);
        const float s = sinf(15 * COM_DEG2RAD), c = cosf(15 * COM_DEG2RAD);
        const float n[3] = {-s, 0, c};
        mapwriter::AddSide(layout, ramp, n, 0, 0);
        layout.brushes.push_back(ramp);
        LoadLayout(layout);
        float torso = 0, waist = 0;
        // Facing up the slope: the legs lie below, the body points up.
        ASSERT_TRUE(BG_CheckProne(0, {0, 0, 0}, 0, &torso, &waist, false));
        EXPECT_LT(torso, -8.0f);
        EXPECT_GT(torso, -18.0f);
        EXPECT_NEAR(-15.0f, waist, 1.0f);
        // Facing down it, the other way.
        ASSERT_TRUE(BG_CheckProne(0, {0, 0, 0}, 180, &torso, &waist, false));
        EXPECT_GT(torso, 8.0f);
        EXPECT_NEAR(15.0f, waist, 1.0f);
    }
    {
        // A wall 30 units behind: no room for the legs, even raised.
        LoadFloorWith(Box(-60, -100, 0, -30, 100, 200));
        float torso = 0, waist = 0;
        EXPECT_FALSE(BG_CheckProne(0, {0, 0, 0}, 0, &torso, &waist, false));
        EXPECT_TRUE(BG_CheckProne(0, {0, 0, 0}, 180, &torso, &waist, false));
        // No ground under the waist: over the edge of a drop.
        EXPECT_FALSE(BG_CheckProne(0, {-1040, 0, 0}, 0, &torso, &waist, true));
    }
    {
        // The waist over a 50-degree bank down to a lower floor where the
        // feet would rest: the bank cannot carry it.
        mapwriter::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-6, -300, -100, 300, 300, 0));
        mapwriter::Brush bank = Box(-30, -300, -100, -6, 300, 0);
        const float s = sinf(50 * COM_DEG2RAD), c = cosf(50 * COM_DEG2RAD);
        const float n[3] = {-s, 0, c};
        mapwriter::AddSide(layout, bank, n, 6 * s, 0);
        layout.brushes.push_back(bank);
        layout.brushes.push_back(Box(-300, -300, -100, -30, 300, -24 * tanf(50 * COM_DEG2RAD)));
        LoadLayout(layout);
        float torso = 0, waist = 0;
        EXPECT_FALSE(BG_CheckProne(0, {0, 0, 0}, 0, &torso, &waist, false));
        EXPECT_TRUE(BG_CheckProne(0, {0, 0, 0}, 180, &torso, &waist, false));
    }
}

TEST_F(ProneTest, BodyPitchesFollowTheGroundAndAlwaysAnswer)
{
    LoadFloor();
    float torso = 99, waist = 99;
    BG_GetProneBodyPitches(PMOVE_SIDE_SERVER, &ps, 0, 50, &torso, &waist);
    EXPECT_NEAR(0.0f, torso, 0.5f);
    EXPECT_NEAR(0.0f, waist, 0.01f);

    // Lying over an edge: the legs hang; the waist is bent no further than
    // 70 degrees from the torso.
    ps.origin[0] = -1020;
    ps.origin[2] = 0;
    BG_GetProneBodyPitches(PMOVE_SIDE_SERVER, &ps, 0, 50, &torso, &waist);
    EXPECT_LT(torso, -50.0f);
    EXPECT_NEAR(-50.0f, AngleNormalize180(torso - waist), 0.01f);

    // Over a ridge under the waist the body bends the other way, no more
    // than 70 degrees.
    LoadFloorWith(Box(-24, -100, 0, -12, 100, 20));
    ps.origin[0] = 0;
    BG_GetProneBodyPitches(PMOVE_SIDE_SERVER, &ps, 0, 50, &torso, &waist);
    EXPECT_GT(torso, 40.0f);
    EXPECT_NEAR(70.0f, AngleNormalize180(torso - waist), 0.01f);
}

TEST_F(ProneTest, GroundCheckForcesCrouchInWaterOnSteepGroundAndInTheAir)
{
    LoadFloor();
    struct Case
    {
        const char *name;
        int waterLevel;
        bool onGround;
        bool walkable;
        int target;
        bool forced;
        bool refused;
    } cases[] = {
        {"flat", 0, true, true, PM_VIEWHEIGHT_PRONE, false, false},
        {"water in the air", 2, false, true, PM_VIEWHEIGHT_PRONE, true, true},
        {"steep", 0, true, false, PM_VIEWHEIGHT_PRONE, true, false},
        {"last stand in the air", 0, false, true, PM_VIEWHEIGHT_LASTSTAND, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ps.pm_flags = PMF_PRONE;
        ps.eventSequence = 0;
        ps.waterLevel = c.waterLevel;
        ps.viewHeightTarget = c.target;
        ps.groundEntityNum = c.onGround ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
        PmoveContext *ctx = Context();
        PmoveLocals pml = Locals(50);
        pml.groundPlane = c.onGround;
        pml.walking = c.onGround && c.walkable;
        pml.groundTrace.normal = c.walkable ? Vec3{0, 0, 1} : Vec3{0.6f, 0, 0.8f};
        pml.groundTrace.walkable = c.walkable;
        PM_CheckProneGround(ctx, &pml);
        EXPECT_EQ(c.forced, ps.eventSequence == 1);
        if (c.forced)
        {
            EXPECT_EQ(EV_STANCE_FORCE_CROUCH, ps.events[0]);
            EXPECT_FALSE(ps.pm_flags & PMF_PRONE);
        }
        EXPECT_EQ(c.refused, (ps.pm_flags & PMF_STANCE_REFUSED) != 0);
    }
}

// A crest under the waist bends the body past its limit: on the ground the
// body keeps lying there with its pitches measured; without ground under it
// the bend forces it up.
TEST_F(ProneTest, ABentBodyIsForcedUpOnlyInTheAir)
{
    LoadFloorWith(Box(-34, -100, 0, -20, 100, 20));
    ps.proneDirection = 0;
    for (bool onGround : {true, false})
    {
        SCOPED_TRACE(onGround);
        ps.pm_flags = PMF_PRONE;
        ps.eventSequence = 0;
        ps.fTorsoPitch = 0;
        ps.groundEntityNum = onGround ? ENTITYNUM_WORLD : ENTITYNUM_NONE;
        PmoveLocals pml = Locals(50);
        pml.groundPlane = onGround;
        pml.walking = onGround;
        pml.groundTrace.normal = {0, 0, 1};
        pml.groundTrace.walkable = 1;
        PM_CheckProneGround(Context(), &pml);
        EXPECT_EQ(onGround, (ps.pm_flags & PMF_PRONE) != 0);
        EXPECT_EQ(onGround ? 0 : 1, ps.eventSequence);
        EXPECT_EQ(onGround, ps.fTorsoPitch > 40.0f);
    }
}

TEST_F(ProneTest, BodyPitchesEaseOntoTheSlopeAtSeventyDegreesASecond)
{
    LoadFloor();
    // The ground plane says 20 degrees up toward +x; the traced body on the
    // flat floor fits, so only the easing is seen.
    const float s = sinf(20 * COM_DEG2RAD), c = cosf(20 * COM_DEG2RAD);
    ps.proneDirection = 0;
    ps.viewangles[1] = 180;
    ps.proneDirectionPitch = 0;
    ps.proneTorsoPitch = 0;
    PmoveContext *ctx = Context();
    PmoveLocals pml = Locals(100);
    pml.groundPlane = 1;
    pml.walking = 1;
    pml.groundTrace.normal = {-s, 0, c};
    pml.groundTrace.walkable = 1;
    PM_CheckProneGround(ctx, &pml);
    EXPECT_NEAR(-7.0f, ps.proneDirectionPitch, 0.01f);   // 70 per second over 0.1 s
    EXPECT_NEAR(7.0f, ps.proneTorsoPitch, 0.01f);        // the view looks down the slope
    for (int i = 0; i < 5; ++i)
        PM_CheckProneGround(ctx, &pml);
    EXPECT_NEAR(-20.0f, ps.proneDirectionPitch, 0.01f);
    EXPECT_NEAR(20.0f, ps.proneTorsoPitch, 0.01f);
}

TEST_F(ProneTest, AMoveThatPutsTheLegsIntoAWallIsUndone)
{
    LoadFloorWith(Box(-100, -100, 0, -56, 100, 200));
    ps.proneDirection = 0;
    PmoveContext *ctx = Context();
    PmoveLocals pml = Locals(50);   // the move started at the origin
    EXPECT_TRUE(PM_ProneMoveCheck(ctx, &pml));

    ps.origin[0] = -20;
    ps.velocity[0] = -40;
    EXPECT_FALSE(PM_ProneMoveCheck(ctx, &pml));
    EXPECT_FLOAT_EQ(0.0f, ps.origin[0]);
    EXPECT_FLOAT_EQ(0.0f, ps.velocity[0]);

    // Standing players are not measured.
    ps.pm_flags &= ~PMF_PRONE;
    ps.origin[0] = -20;
    EXPECT_TRUE(PM_ProneMoveCheck(ctx, &pml));
    EXPECT_FLOAT_EQ(-20.0f, ps.origin[0]);
}
}   // namespace

namespace
{
TEST_F(ProneTest, CrawlingBackwardStopsWhereTheLegsMeetAWall)
{
    for (bool wall : {false, true})
    {
        SCOPED_TRACE(wall);
        mapwriter::WorldLayout layout = EmptyLayout();
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        if (wall)
            layout.brushes.push_back(Box(-200, -100, 0, -56, 100, 200));
        LoadLayout(layout);
        memset(ps.origin, 0, sizeof(ps.origin));
        memset(ps.velocity, 0, sizeof(ps.velocity));
        ps.commandTime = 1000;
        ps.proneDirection = 0;
        MakeProne();
        pm.reset();
        for (int i = 0; i < 60; ++i)
            Run(50, BUTTON_PRONE, -127, 0);   // the prone button keeps the player down
        if (wall)
        {
            // The legs lie 50 units behind the origin.
            EXPECT_GT(ps.origin[0], -12.0f);
            EXPECT_LT(ps.origin[0], -2.0f);
        }
        else
            EXPECT_LT(ps.origin[0], -20.0f);
    }
}
}   // namespace
