// Ropes without a level: the pool, stepping one fixed step a frame,
// culling, sleeping, drawing, bullets, explosions and the server commands.
#include "tests/rope/rope_test_support.h"

using namespace ropetest;

namespace
{
// Passed as both start and end, this point makes a rope hang straight down from it, since
// coinciding ends give the rope no direction of its own.
const Vec3 kTop = {0, 0, 100};
// How far a point at rest falls in one fixed step at a gravity of 800. It is the whole g * dt *
// dt, without the half of the textbook formula, because the step adds the full acceleration to the
// position.
constexpr float kStepDrop = ROPE_STEP_SECONDS * ROPE_STEP_SECONDS * 800.0f;

// A rope of the length hanging straight down from its world anchor at kTop.
Rope *Hanging(int index, float length)
{
    // EXPECT, not ASSERT: the ASSERT macros return without a value, so they don't compile in a
    // function that returns a pointer. A failed create is reported here and the test carries on
    // with the slot.
    EXPECT_TRUE(Rope_Create(index, kTop, kTop, length, 1, 2, 1, 0));
    Rope_AddConstraint(kTop, ROPE_ANCHOR_WORLD, index, 0, 0, 0);
    return Rope_Get(index);
}

// A rope from a to b held at both ends by world anchors.
Rope *Strung(int index, const Vec3 &a, const Vec3 &b, float length)
{
    EXPECT_TRUE(Rope_Create(index, a, b, length, 1, 2, 1, 0));
    Rope *rope = Rope_Get(index);
    Rope_AddConstraint(a, ROPE_ANCHOR_WORLD, index, 0, 0, 0);
    // The last point's index is read back from the rope because the length, not the caller, sets
    // the point count: a length of 100 gives 4 points, so this anchor goes on point 3.
    Rope_AddConstraint(b, ROPE_ANCHOR_WORLD, index, rope->pointCount - 1, 0, 0);
    return rope;
}

TEST_F(RopeTest, LengthGivesOnePointPer25UnitsWithinFourTo25)
{
    // The count is length / 25 held to 4 to 25: 99 gives 3 and is raised to 4, 125 gives 5, 1000
    // gives 40 and is cut to 25. Zero and negative lengths also end at 4.
    struct Case
    {
        float length;
        int points;
    } cases[] = {{50, 4}, {0, 4}, {-30, 4}, {99, 4}, {125, 5}, {1000, 25}, {5000, 25}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.length);
        // Each pass makes rope 2 again over the live one from the pass before, so the counts below
        // also show that a remade rope starts afresh instead of adding links to the old ones.
        ASSERT_TRUE(Rope_Create(2, Vec3{0, 0, 100}, Vec3{100, 0, 100}, c.length, 1, 1, 1, 0));
        const Rope *rope = Rope_Get(2);
        ASSERT_EQ(rope->pointCount, c.points);
        ASSERT_EQ(rope->constraintCount, c.points - 1);
        // N points have N - 1 segments between them. Points are laid out by the length, not by the
        // distance to the end: at length 1000 the segment is 1000 / 24 and the last point lands at
        // x 1000 though the end is at x 100. At -30 the segment is -10 and the rope runs backwards
        // to x -30.
        float segment = c.length / (float)(c.points - 1);
        EXPECT_FLOAT_EQ(rope->segmentLength, segment);
        for (int i = 0; i < c.points; ++i)
        {
            EXPECT_NEAR(rope->points[i].pos.x, segment * (float)i, 1e-3f) << i;
            EXPECT_EQ(rope->points[i].pos.z, 100.0f);
        }
        for (int i = 0; i + 1 < c.points; ++i)
        {
            EXPECT_EQ(rope->constraints[i].kind, ROPE_LINK);
            EXPECT_EQ(rope->constraints[i].pointA, i);
            EXPECT_EQ(rope->constraints[i].pointB, i + 1);
        }
    }
    // Ends that coincide: the rope hangs straight down from its start.
    const Rope *down = Hanging(3, 300);
    ASSERT_EQ(down->pointCount, 12);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(down->points[i].pos.x, 0.0f);
        EXPECT_NEAR(down->points[i].pos.z, 100.0f - (300.0f / 11.0f) * (float)i, 1e-3f);
    }
    // ropeCount is one past the highest index used, not the number of live ropes: ropes 2 and 3
    // alone give 4.
    EXPECT_EQ(rope_glob.ropeCount, 4);
}

TEST_F(RopeTest, AnIndexOutsideThePoolIsRefusedWithAWarning)
{
    // A rope at index 3 sets ropeCount to 4, so a refused create that still changed the count
    // would show.
    ASSERT_TRUE(Rope_Create(3, kTop, kTop, 100, 1, 1, 1, 0));
    for (int index : {75, 200, -1})
    {
        SCOPED_TRACE(index);
        testconsole::g_console.clear();
        EXPECT_FALSE(Rope_Create(index, kTop, kTop, 100, 1, 1, 1, 0));
        EXPECT_NE(testconsole::g_console.find("WARNING: Ran out of ropes. Max is 75\n"), std::string::npos)
            << testconsole::g_console;
        EXPECT_EQ(rope_glob.ropeCount, 4);
    }
    EXPECT_FALSE(Rope_AddConstraint(kTop, ROPE_ANCHOR_WORLD, 75, 0, 0, 0));
}

TEST_F(RopeTest, FramesOf5And50MsecBothTakeOneFixedStep)
{
    for (int msec : {5, 50})
    {
        SCOPED_TRACE(msec);
        // Pool and clock both start over, so the 50 msec run begins from the same state as the 5
        // msec run.
        Rope_FreeAll();
        time = 0;
        // A loose rope falls freely: one step drops it by g * dt * dt.
        ASSERT_TRUE(Rope_Create(0, Vec3{0, 0, 0}, Vec3{100, 0, 0}, 100, 1, 1, 1, 0));
        // The rope lies level and every point falls by the same amount, so the links stay at their
        // length and add nothing to the drop.
        const Rope *rope = Rope_Get(0);
        Frames(1, msec);
        EXPECT_EQ(rope->stepCount, 1);
        for (int i = 0; i < rope->pointCount; ++i)
            EXPECT_NEAR(rope->points[i].pos.z, -kStepDrop, 1e-4f) << i;
        Rope_UpdateAll(time);
        EXPECT_EQ(rope->stepCount, 1) << "no step without time passing";
        // Three more frames make four steps whether 15 or 150 msec went by: a long frame is not
        // caught up with extra steps, and a short one is not saved up.
        Frames(3, msec);
        EXPECT_EQ(rope->stepCount, 4);
    }
}

TEST_F(RopeTest, APointTouchingTheWorldKeepsAFifthOfItsSpeedAndAFreeOneNearlyAll)
{
    ASSERT_TRUE(Rope_Create(0, Vec3{0, 0, 0}, Vec3{100, 0, 0}, 100, 1, 1, 1, 0));
    Rope *rope = Rope_Get(0);
    // With links in place the slowed point would be dragged on by its neighbours and hold them
    // back, and neither speed could be read off by itself.
    rope->constraintCount = 0;   // the points alone, unlinked
    for (int i = 0; i < rope->pointCount; ++i)
        rope->points[i].prev.x -= 10;   // moving 10 a step along x
    rope->points[1].flags |= ROPE_POINT_TOUCHED;
    // Calling the step directly passes by the clock and the culling of Rope_UpdateAll. A point's
    // speed is pos - prev, here 10: the free point keeps 0.99 of it and moves 9.9, the touched one
    // keeps 0.2 and moves 2, from 33.33 to 35.33. The fall is the same for both.
    Rope_Step(0, ROPE_STEP_SECONDS, true);
    EXPECT_NEAR(rope->points[0].pos.x, 0 + 9.9f, 1e-3f);
    EXPECT_NEAR(rope->points[1].pos.x, 100.0f / 3 + 2.0f, 1e-3f);
    EXPECT_NEAR(rope->points[1].pos.z, -kStepDrop, 1e-4f);
}

TEST_F(RopeTest, ThePlayerAndEntitiesPushThePointsAtTheirHeightAside)
{
    // The kick is (1 - 0.05 * distance) * 5, directed away from the pusher and measured level: 5
    // units from the player gives 3.75 along +x, 10 units from the entity gives 2.5 along -y.
    struct Case
    {
        const char *name;
        Vec3 player;
        bool entity;
        Vec3 kick;   // of a point 10 to 60 units above the pusher and 5 (player) or 10 (entity) from it
    } cases[] = {
        {"the player", {0, 0, 0}, false, {(1 - 0.05f * 5) * 5, 0, 0}},
        {"an entity", {0, -1000, 0}, true, {0, -(1 - 0.05f * 10) * 5, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // SetUp ran once for both cases, so the world is reset here again. It has to come before
        // the player is placed, since it moves the player to y -1000, which is where the entity
        // case leaves him.
        ResetRopeWorld();
        CG_ResetPhysEntities();
        CG_GetRopeView()->localPlayerPosition = c.player;
        if (c.entity)
        {
            centity *ent = CG_GetEntity(0, 7);
            ent->origin = Vec3{5, 10, 0};
            ent->contents = 0x2000000;
            ent->absmin = Vec3{-10, 0, 0};
            ent->absmax = Vec3{20, 20, 70};
            ent->linked = 1;
        }
        // Unlinked points hanging at x 5 from z 100 down to z 0.
        ASSERT_TRUE(Rope_Create(0, Vec3{5, 0, 100}, Vec3{5, 0, 100}, 100, 1, 1, 1, 0));
        Rope *rope = Rope_Get(0);
        ASSERT_EQ(rope->pointCount, 4);
        rope->constraintCount = 0;
        time = 0;
        Frames(1);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            // The starting heights are 100, 66.7, 33.3 and 0, so just point 2 is in the band and
            // the other three check both of its edges. Heights after the step are not compared,
            // because gravity has changed them.
            float z0 = 100 - 100.0f / 3 * (float)i;
            bool inBand = z0 > 10 && z0 < 60;
            EXPECT_NEAR(rope->points[i].pos.x, 5 + (inBand ? c.kick.x : 0), 1e-3f);
            EXPECT_NEAR(rope->points[i].pos.y, inBand ? c.kick.y : 0, 1e-3f);
        }
    }
    CG_ResetPhysEntities();
}

TEST_F(RopeTest, FarAndHiddenRopesAreNotStepped)
{
    const RFrustumPlane behind250 = {{1, 0, 0}, -250};   // x = 0 and x = 100 lie 250 and 150 behind
    const RFrustumPlane behind150 = {{1, 0, 0}, -150};   // only x = 0 lies more than 100 behind
    // A point's distance from a plane is its dot product with the normal plus the last number. For
    // firstOnly the ends lie at -150 and -50, for lastOnly at -50 and -150. Each end is more than
    // 100 behind some plane, but no single plane has both behind it, so the rope must still step:
    // its middle could be in view.
    const RFrustumPlane firstOnly = {{1, 0, 0}, -150}, lastOnly = {{-1, 0, 0}, -50};
    struct Case
    {
        const char *name;
        int hasPlayer;
        Vec3 player;
        std::vector<RFrustumPlane> planes;
        bool stepped;
    } cases[] = {
        {"no local player", 0, {50, 0, 0}, {}, false},
        {"7999 units from the rope", 1, {50, 7999, 0}, {}, true},
        {"8000 units from the rope", 1, {50, 8000, 0}, {}, false},
        {"8001 units beyond its first end", 1, {-8001, 0, 0}, {}, false},
        {"both ends far behind one plane", 1, {50, 0, 0}, {behind250}, false},
        {"one end far behind the plane", 1, {50, 0, 0}, {behind150}, true},
        {"each end behind another plane", 1, {50, 0, 0}, {firstOnly, lastOnly}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetRopeWorld();
        CG_GetRopeView()->hasLocalPlayer = c.hasPlayer;
        CG_GetRopeView()->localPlayerPosition = c.player;
        R_SetRopeFrustumPlanes(c.planes.data(), (int)c.planes.size());
        const Rope *rope = Strung(0, Vec3{0, 0, 0}, Vec3{100, 0, 0}, 100);
        time = 0;
        Frames(2);
        EXPECT_EQ(rope->stepCount, c.stepped ? 2 : 0);
        EXPECT_EQ(rope->culled, c.stepped ? 0 : 1);
    }
}

TEST_F(RopeTest, ASettledRopeSleepsAfter30SettledStepsOnceBothCurvesAreDrawn)
{
    // Settling alone is not enough for sleep. These direct steps take settledCount past 30, yet
    // the rope stays awake until two draws have filled both sample buffers, and the change to
    // asleep comes in the update after the second draw, not in the draw.
    Rope *rope = Hanging(0, 200);
    for (int i = 0; i < ROPE_SETTLE_STEPS; ++i)
        Rope_Step(0, ROPE_STEP_SECONDS, true);
    EXPECT_GT(rope->settledCount, 30);
    Frames(3);
    EXPECT_FALSE(rope->flags & ROPE_ASLEEP) << "no curve drawn yet";
    Rope_DrawAll(0);
    Frames(1);
    EXPECT_FALSE(rope->flags & ROPE_ASLEEP) << "one curve drawn";
    Rope_DrawAll(0);
    EXPECT_TRUE(rope->flags & ROPE_SAMPLES_FULL);
    Frames(1);
    ASSERT_TRUE(rope->flags & ROPE_ASLEEP);
    int steps = rope->stepCount;
    Frames(5);
    EXPECT_EQ(rope->stepCount, steps);
    // The record's count runs on from one frame to the next, so the draw is checked by the
    // difference.
    int drawn = R_GetRopeListRecord()->count;
    Rope_DrawAll(0);
    EXPECT_EQ(R_GetRopeListRecord()->count, drawn + 1) << "asleep, it draws its last curve";

    // A blast wakes it; it needs more than 30 settled steps to sleep again.
    Rope_ExplosionImpulseAll(Vec3{5000, 0, 0}, 1, 2, 10, 10);
    // The blast is about 5000 units off with an outer radius of 2, so it moves no point, yet it
    // wakes the rope and clears the count. As the rope is still at rest, each frame adds one: 30
    // frames reach 30, which is not yet more than 30, and the 31st puts it to sleep. The buffers
    // stay full, so no new draws are needed.
    EXPECT_FALSE(rope->flags & ROPE_ASLEEP);
    EXPECT_EQ(rope->settledCount, 0);
    Frames(30);
    EXPECT_FALSE(rope->flags & ROPE_ASLEEP);
    Frames(1);
    EXPECT_TRUE(rope->flags & ROPE_ASLEEP);
}

TEST_F(RopeTest, NinetySixRopesAreDrawnAFrameAtMost)
{
    // Lengths run from 100 to 840, which covers point counts from 4 up to the limit of 25.
    for (int i = 0; i < ROPE_COUNT; ++i)
        Strung(i, Vec3{0, (float)i, 0}, Vec3{100 + (float)i * 10, (float)i, 0}, 100 + (float)i * 10);
    Rope_DrawAll(0);
    const RRopeListRecord *list = R_GetRopeListRecord();
    ASSERT_EQ(list->count, ROPE_COUNT);
    for (int i = 0; i < ROPE_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const Rope *rope = Rope_Get(i);
        // Three segments per point, at most 49: 4 points give 12, 16 give 48, and from 17 points
        // on the limit applies.
        int segments = rope->pointCount * 3 < 49 ? rope->pointCount * 3 : 49;
        EXPECT_EQ(list->ropes[i].segmentCount, segments);
        EXPECT_FLOAT_EQ(list->ropes[i].halfWidthStart, 1.0f);
        // The curve runs from the first point to the last.
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(list->endSamples[i][0][k], rope->points[0].pos[k], 1e-3f);
            EXPECT_NEAR(list->endSamples[i][1][k], rope->points[rope->pointCount - 1].pos[k], 1e-3f);
        }
    }
    // 75 ropes are drawn already, so of these 30 the first 21 fill the frame's 96 and the other 9
    // are dropped. Rope_Draw leaves the frame's count running; Rope_DrawAll starts it again, while
    // the recorded list keeps growing.
    for (int i = 0; i < 30; ++i)
        Rope_Draw(0, i);
    EXPECT_EQ(list->count, ROPE_MAX_DRAWN);
    Rope_DrawAll(0);
    EXPECT_EQ(list->count, ROPE_MAX_DRAWN + ROPE_COUNT) << "the next frame starts its count again";

    // The ropes lie at z 0, just 10 units behind this plane. That is enough to skip drawing, while
    // stepping goes on until both ends are more than 100 behind.
    const RFrustumPlane away = {{0, 0, 1}, -10};   // everything lies below z = 10
    R_SetRopeFrustumPlanes(&away, 1);
    Rope_DrawAll(0);
    EXPECT_EQ(list->count, ROPE_MAX_DRAWN + ROPE_COUNT) << "culled bounds draw nothing";
}

// Fires through the middle sample of the rope's newest curve, across it.
void ShootMiddle(const Rope *rope)
{
    // sampleIndex names the buffer the next draw will fill, so the other one, reached by ^ 1,
    // holds the newest curve. The rope must have been drawn at least once before this is called.
    const Vec3 &mid = rope->samples[rope->sampleIndex ^ 1][rope->sampleCount / 2];
    Rope_TraceHit(Vec3{mid.x, mid.y - 100, mid.z}, Vec3{mid.x, mid.y + 100, mid.z});
}

TEST_F(RopeTest, ThreeHitsLeftBreakTheRopeOnTheThirdAndItHangsFromItsOtherEnd)
{
    // The tokens after 76, which makes a rope, are its index, length, start, end, entity, tag and
    // hits. With entity 1023 the end is a plain world position. A length of 200 gives 8 points and
    // 7 links, plus an anchor at each end.
    ASSERT_TRUE(Command({"#", "76", "3", "200", "0", "0", "100", "100", "0", "100", "1023", "0", "3"}));
    const Rope *rope = Rope_Get(3);
    ASSERT_TRUE(rope->live);
    ASSERT_EQ(rope->pointCount, 8);
    ASSERT_EQ(rope->hitsLeft, 3);
    Frames(300);   // settled into its curve
    for (int hit = 1; hit <= 3; ++hit)
    {
        SCOPED_TRACE(hit);
        // The rope has moved since its last draw, and hits are tested against the drawn curve, so
        // it is drawn again before each shot.
        Rope_DrawAll(0);
        Vec3 before = rope->points[4].pos;
        ShootMiddle(rope);

        EXPECT_GT(Vec3Distance(before, rope->points[4].pos), 1.0f) << "the middle point is kicked";
        EXPECT_EQ(rope->hitsLeft, 3 - hit);
        // The first two hits leave all 9 constraints, 7 links and 2 anchors. The third takes away
        // one anchor and no link, so the rope stays in one piece.
        EXPECT_EQ(rope->constraintCount, hit < 3 ? 7 + 2 : 7 + 1);
        Frames(100);
    }
    EXPECT_EQ(AnchorAt(rope, 0), nullptr) << "the first point's world anchor lets go";
    ASSERT_NE(AnchorAt(rope, 7), nullptr);
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 1);
    EXPECT_EQ(Ragdoll_LastFreedRopeJoint(), 4) << "a command rope's joint is the ragdolls' link index + 1";
    Frames(300);
    EXPECT_NEAR(rope->points[7].pos.x, 100.0f, 1e-3f);
    EXPECT_NEAR(rope->points[7].pos.z, 100.0f, 1e-3f);
    // At full stretch the free end would be at 100 - 200 = -100. Asking for less than -50 leaves
    // room for it to swing or bunch.
    EXPECT_LT(rope->points[0].pos.z, 100.0f - 150.0f) << "it hangs down from its last point";
    EXPECT_NEAR(rope->points[0].pos.x, 100.0f, 20.0f);

    // More hits kick it on and break nothing more.
    Rope_DrawAll(0);
    ShootMiddle(rope);
    EXPECT_EQ(rope->constraintCount, 8);
}

TEST_F(RopeTest, BulletsMeetTheNewestCurveOnly)
{
    Rope *rope = Strung(0, Vec3{0, 0, 100}, Vec3{100, 0, 100}, 100);
    Rope_DrawAll(0);   // buffer 0: the rope at z 100
    // Move the rope 200 up and draw it there into buffer 1.
    for (int c = 0; c < rope->constraintCount; ++c)
        rope->constraints[c].point.z += 200;
    // Moving pos and prev by the same amount keeps each point's speed as it was; moving pos alone
    // would read as a jump of 200 in one step.
    for (int i = 0; i < rope->pointCount; ++i)
    {
        rope->points[i].pos.z += 200;
        rope->points[i].prev.z += 200;
    }
    // No step runs in this test, so the bounds are brought up to date by hand before the draw and
    // the shots.
    Rope_UpdateBounds(rope);
    Rope_DrawAll(0);
    // Two draws filled buffer 0, then buffer 1, and the next would go to 0 again. Buffer 0 still
    // holds the old curve at z 100, which is what the first shot passes through.
    ASSERT_EQ(rope->sampleIndex, 0);

    Vec3 before = rope->points[1].pos;
    Rope_TraceHit(Vec3{35, -50, 100}, Vec3{35, 50, 100});
    EXPECT_TRUE(Vec3Compare(rope->points[1].pos, before)) << "where the rope was drawn before";
    Rope_TraceHit(Vec3{35, -50, 300}, Vec3{35, 50, 300});
    EXPECT_FALSE(Vec3Compare(rope->points[1].pos, before)) << "where it is drawn now";

    // The curve's last sample counts too: a shot at the far end kicks the last point.
    Vec3 last = rope->points[3].pos;
    Rope_DrawAll(0);
    // Point 3 is held by a world anchor, but a kick changes its position at once and an anchor
    // pulls it back in a step. None runs before the check, so the kick can still be seen.
    Rope_TraceHit(Vec3{100, -50, 300}, Vec3{100, 50, 300});
    EXPECT_FALSE(Vec3Compare(rope->points[3].pos, last));
}

TEST_F(RopeTest, ABlastPushesWithFullForceWithinItsInnerRadiusAndLessTowardsItsOuter)
{
    const Vec3 origin = {0, -10, 50};
    struct Case
    {
        const char *name;
        float inner, outer;
    } cases[] = {{"equal radii", 40, 40}, {"falling off", 20, 60}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // No frame runs after this, so whatever moves a point is the blast alone. The points hang
        // 300 / 11 = 27.3 apart.
        ASSERT_TRUE(Rope_Create(0, kTop, kTop, 300, 1, 1, 2, 0));   // force scale 2
        Rope *rope = Rope_Get(0);
        std::vector<Vec3> before;
        for (int i = 0; i < rope->pointCount; ++i)
            before.push_back(rope->points[i].pos);
        Rope_ExplosionImpulseAll(origin, c.inner, c.outer, 100, 20);
        int pushed = 0;
        for (int i = 0; i < rope->pointCount; ++i)
        {
            SCOPED_TRACE(i);
            float dist = Vec3Distance(before[i], origin);
            float moved = Vec3Distance(before[i], rope->points[i].pos);
            if (dist >= c.outer)
            {
                EXPECT_EQ(moved, 0.0f);
                continue;
            }
            ++pushed;
            // The force scale multiplies just the part above the outer force: (10 - 2) * 2 + 2 =
            // 18 within the inner radius. With radii 20 and 60, point 1 is 24.8 away, so the scale
            // is 2 * 35.2 / 40 = 1.76 and it moves about 16.1. Close to the outer radius the push
            // is still 2, then drops to nothing. With equal radii each pushed point takes the
            // first branch, which avoids dividing by zero.
            float scale = dist <= c.inner ? 2.0f : 2.0f * (dist - c.outer) / (c.inner - c.outer);
            EXPECT_NEAR(moved, (100 * 0.1f - 20 * 0.1f) * scale + 20 * 0.1f, 1e-3f);
            Vec3 away = Vec3Sub(before[i], origin);
            EXPECT_GT(Vec3Dot(away, Vec3Sub(rope->points[i].pos, before[i])), 0.0f);
        }
        EXPECT_GE(pushed, 3);

        // A culled rope takes no blast.
        rope->culled = 1;
        // Point 3 is 33.4 from the blast, within the outer radius in both cases, so it would move
        // if the culled rope were not passed over.
        Vec3 held = rope->points[3].pos;
        Rope_ExplosionImpulseAll(origin, c.inner, c.outer, 100, 20);
        EXPECT_TRUE(Vec3Compare(rope->points[3].pos, held));
    }
}

TEST_F(RopeTest, TheWindOfItsEntryBlowsARopeAlongX)
{
    // A rope takes the wind entry at its index modulo the table's size. Neighbouring ropes 16 and
    // 17 use different entries, so 16 serves as the calm one.
    CG_GetRopeView()->wind[17 % CG_ROPE_WIND_VECTORS] = Vec3{1000, 0, 0};
    for (int index : {16, 17})
        ASSERT_TRUE(Rope_Create(index, Vec3{0, 0, 0}, Vec3{100, 0, 0}, 100, 1, 1, 2, 0));
    float most = ROPE_STEP_SECONDS * ROPE_STEP_SECONDS * 2 * 1000;
    float blown = 0;
    for (int frame = 0; frame < 20; ++frame)
    {
        float x0 = Rope_Get(17)->points[0].pos.x, v0 = x0 - Rope_Get(17)->points[0].prev.x;
        Frames(1);
        // What is left after taking off the coasting, 0.99 of the last step's move, is this step's
        // wind. It is a random fraction of the full push, so it must lie between 0 and most.
        float dx = Rope_Get(17)->points[0].pos.x - x0 - 0.99f * v0;
        EXPECT_GE(dx, -1e-3f);
        EXPECT_LE(dx, most + 1e-3f);
        blown += dx;
        EXPECT_NEAR(Rope_Get(16)->points[0].pos.x, 0.0f, 0.01f) << "another entry is calm";
    }
    EXPECT_GT(blown, most * 2) << "random fractions of the wind, not none";
}

TEST_F(RopeTest, TheServerCommandsMakeCutDetachAndFreeRopes)
{
    centity *ent = CG_GetEntity(0, 40);
    ent->origin = Vec3{200, 0, 50};
    ent->angles = Vec3{0, 90, 0};   // forward along +y
    // With a real entity the end tokens are an offset in its own frame: 10 forward, turned by a
    // yaw of 90, becomes 10 along y, giving 200, 10, 50.
    ASSERT_TRUE(Command({"#", "76", "5", "100", "0", "0", "100", "10", "0", "0", "40", "0", "0"}));
    const Rope *rope = Rope_Get(5);
    ASSERT_TRUE(rope->live);
    EXPECT_EQ(rope->tension, 1.0f);
    EXPECT_EQ(rope->mapRope, 0);
    // The end is the entity's origin plus the offset turned by its angles.
    EXPECT_NEAR(rope->end.x, 200.0f, 1e-3f);
    EXPECT_NEAR(rope->end.y, 10.0f, 1e-3f);
    EXPECT_NEAR(rope->end.z, 50.0f, 1e-3f);
    const RopeConstraint *tagged = AnchorAt(rope, rope->pointCount - 1);
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->kind, ROPE_ANCHOR_ENTITY);
    EXPECT_EQ(tagged->id, 40);
    EXPECT_EQ(rope_glob.entityRopeCount, 1);
    Frames(3);
    EXPECT_NEAR(rope->points[rope->pointCount - 1].pos.y, 10.0f, 1e-3f) << "held at the entity";

    ASSERT_TRUE(Command({"#", "78", "41"}));
    EXPECT_NE(AnchorAt(rope, rope->pointCount - 1), nullptr) << "another entity";
    ASSERT_TRUE(Command({"#", "78", "40"}));
    EXPECT_EQ(AnchorAt(rope, rope->pointCount - 1), nullptr);
    // entityAnchor is an index into the rope's constraints, with -1 for none, and has to be
    // cleared along with the anchor it names.
    EXPECT_EQ(rope->entityAnchor, -1);
    EXPECT_EQ(rope_glob.entityRopeCount, 0);

    // Operation 79 takes a fraction of the rope's length. 0.5 frees neither end, 0.0 frees the
    // first point and 0.995 the last.
    ASSERT_TRUE(Command({"#", "79", "5", "0.5"}));
    EXPECT_NE(AnchorAt(rope, 0), nullptr) << "a cut in the middle holds";
    ASSERT_TRUE(Command({"#", "79", "5", "0.0"}));
    EXPECT_EQ(AnchorAt(rope, 0), nullptr);
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 2);

    ASSERT_TRUE(Command({"#", "80", "5"}));
    // The pointer is to a slot in the pool, so it can still be read after the rope is freed. Both
    // anchors were gone already, yet freeing the rope asks for its joint's release once more.
    EXPECT_FALSE(rope->live);
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 3);

    // A cut near the far end lets go of the last point.
    ASSERT_TRUE(Command({"#", "76", "6", "100", "0", "0", "100", "90", "0", "100", "1023", "0", "0"}));
    ASSERT_TRUE(Command({"#", "79", "6", "0.995"}));
    EXPECT_NE(AnchorAt(Rope_Get(6), 0), nullptr);
    EXPECT_EQ(AnchorAt(Rope_Get(6), 3), nullptr);
}

TEST_F(RopeTest, AMalformedServerCommandIsRefusedWithADeveloperWarning)
{
    // Each case below changes one token of this valid command, so the refusal can be put down to
    // that token. Tokens 4 to 6 are the start, 7 to 9 the end.
    const std::vector<std::string> good = {"#", "76", "5", "100", "0", "0", "100", "10", "0", "0", "1023", "0", "0"};
    struct Case
    {
        const char *name;
        int token;
        const char *text;
    } cases[] = {
        {"index -1", 2, "-1"},           {"index 75", 2, "75"},
        {"index not a number", 2, "5x"}, {"negative length", 3, "-5"},
        {"huge length", 3, "1e9"},       {"length not a number", 3, "nan"},
        {"start not finite", 5, "inf"},  {"start out of float range", 4, "1e40"},
        {"end not a number", 9, "nan"},  {"entity 2048", 10, "2048"},
        {"entity -1", 10, "-1"},         {"tag past the strings", 11, "70000"},
        {"negative hits", 12, "-2"},     {"unknown operation", 1, "77"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> tokens = good;
        tokens[c.token] = c.text;
        testconsole::g_console.clear();
        EXPECT_FALSE(Command(tokens));
        // The warning appears because ResetRopeWorld sets developer to 1.
        EXPECT_NE(testconsole::g_console.find("WARNING: rope command: bad"), std::string::npos);
        EXPECT_FALSE(Rope_Get(5)->live);
        EXPECT_EQ(rope_glob.ropeCount, 0);
    }
    const std::vector<std::vector<std::string>> others = {
        {"#", "76", "5"},                                    // too short
        {"#", "79", "75", "0.0"}, {"#", "79", "5", "nan"},   // cut
        {"#", "80", "-3"},        {"#", "80", "5", "1"},     // free
        {"#", "78", "2048"},      {"#", "78"},               // detach
        {"x", "80", "5"},
    };
    for (const auto &tokens : others)
    {
        SCOPED_TRACE(tokens[1]);
        EXPECT_FALSE(Command(tokens));
    }
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 0);
    // The unchanged command is accepted at the end, which shows that the refusals came from the
    // changed tokens and that they left slot 5 usable.
    EXPECT_TRUE(Command(good));
    EXPECT_TRUE(Rope_Get(5)->live);
}

TEST_F(RopeTest, RemovingTheOtherAnchorKeepsTheEntityAnchorFound)
{
    // Entity anchor at the first point, world anchor at the last.
    ASSERT_TRUE(Rope_Create(0, Vec3{0, 0, 0}, Vec3{100, 0, 0}, 100, 1, 1, 1, 0));
    ASSERT_TRUE(Rope_AddConstraint(Vec3{0, 0, 0}, ROPE_ANCHOR_ENTITY, 0, 0, 12, 0));
    ASSERT_TRUE(Rope_AddConstraint(Vec3{100, 0, 0}, ROPE_ANCHOR_WORLD, 0, 3, 0, 0));
    const Rope *rope = Rope_Get(0);
    Rope_RemoveAnchorAt(3, 0);
    ASSERT_GE(rope->entityAnchor, 0);
    // The anchor is looked up through the stored index, so the test holds wherever removal leaves
    // the entry, as long as entityAnchor follows it.
    EXPECT_EQ(rope->constraints[rope->entityAnchor].kind, ROPE_ANCHOR_ENTITY);
    Rope_DetachEntity(12);
    EXPECT_EQ(AnchorAt(rope, 0), nullptr) << "detaching by entity still finds it";
    // Three links and two anchors made five constraints; with both anchors removed the links
    // remain.
    EXPECT_EQ(rope->constraintCount, 3);
    EXPECT_EQ(rope_glob.entityRopeCount, 0);
}
}   // namespace
