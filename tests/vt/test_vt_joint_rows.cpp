// Joint, wheel and vehicle rows: their tables, and a shaken chain of joints
// that keeps to its cones and twist limits.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "tests/vt/vt_test_world.h"

namespace
{
class JointRowsTest : public vttest::WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        UseEngineIslandBuffer();
        rows.resize(1 << 18);
        context = VT_SolverContext{};
        context.arenaStart = context.arenaCursor = context.arenaMark = rows.data();
        context.arenaEnd = rows.data() + rows.size();
    }

    int CountAngular() const
    {
        int n = 0;
        for (VT_AngularRow *row = context.angularRows.head; row; row = row->next)
            ++n;
        return n;
    }

    std::vector<char> rows;
    VT_SolverContext context = {};
};

TEST_F(JointRowsTest, DampingBoundsAndSoftness)
{
    VT_Body *a = MakeBody();
    VT_Body *b = MakeBody(1.0f, 1.0f, 0.0f, 0.0f);
    VT_JointConstraint *joint = VT_CreateJointConstraint(a, b, 0);
    float zero[3] = {}, axis[3] = {1, 0, 0};
    VT_JointSetAnchors(joint, zero, zero);
    VT_JointSetAxes(joint, axis, axis);
    VT_JointSetDamping(joint, 2.0f);
    EXPECT_TRUE(joint->flags & 0x40);
    b->angularVelocity[2] = 3.0f;
    VT_AddSolverBody(&context, a);
    VT_AddSolverBody(&context, b);
    const float h = 1.0f / 60.0f;
    ASSERT_TRUE(VT_BuildConstraintRows(&context, joint, 4, h));
    ASSERT_EQ(1, CountAngular());
    VT_AngularRow *row = context.angularRows.head;
    EXPECT_FLOAT_EQ(2.0f / 60.0f, row->upper);
    EXPECT_FLOAT_EQ(-2.0f / 60.0f, row->lower);
    EXPECT_EQ(0.0f, row->softness);

    VT_ResetContextRows(&context);
    VT_AddSolverBody(&context, a);
    VT_AddSolverBody(&context, b);
    joint->flags |= 0x200;
    ASSERT_TRUE(VT_BuildConstraintRows(&context, joint, 4, h));
    row = context.angularRows.head;
    EXPECT_FLOAT_EQ(30.0f, row->softness);
    EXPECT_GE(row->upper, 10000000.0f);
    VT_JointSetDamping(joint, 0.0f);
    EXPECT_FALSE(joint->flags & 0x40);
}

TEST_F(JointRowsTest, ConesActNearTheirBoundaryAndHoldTwo)
{
    VT_Body *a = MakeBody();
    VT_JointConstraint *joint = VT_CreateJointConstraint(a, VT_GetWorldBody(), 0);
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    VT_JointSetSwing(joint, x, x, y, y, -0.5f, 0.5f);
    ASSERT_TRUE(VT_JointAddCone(joint, x, 0.5f));
    EXPECT_FLOAT_EQ(cosf(0.5f - 0.04363323f), joint->cones[0].innerCos);
    ASSERT_TRUE(VT_JointAddCone(joint, y, 0.02f));
    EXPECT_EQ(1.0f, joint->cones[1].innerCos);
    EXPECT_FALSE(VT_JointAddCone(joint, x, 0.3f)) << "the record holds two cones";
    EXPECT_EQ(2, joint->coneCount);
    joint->coneCount = 1;
    // B's axis turned away from the cone's: the bit only near 0.5 rad.
    struct Case
    {
        float angle;
        bool active;
    } cases[] = {{0.0f, false}, {0.3f, false}, {0.44f, false}, {0.47f, true}, {0.6f, true}};
    for (const Case &c : cases)
    {
        float rv[3] = {0, 0, -c.angle};
        PhysMat44_FromRotationVector(rv, 1000.0f, VT_GetWorldBody()->predictedTransform);
        VT_ConstraintBeforeIsland(joint, 4, 0.1f);
        EXPECT_EQ(c.active, (joint->flags & 0x01) != 0) << c.angle;
    }
    PhysMat44_FromRotationVector(x, 0.0f, VT_GetWorldBody()->predictedTransform);
    // With 0x80 every limit acts, far from them too.
    joint->flags |= 0x80;
    VT_ConstraintBeforeIsland(joint, 4, 0.1f);
    EXPECT_EQ(0x31u, joint->flags & 0x33u);
}

TEST_F(JointRowsTest, HingeLockedSwingJointBuildsItsTwistRowsOnce)
{
    VT_Body *a = MakeBody();
    VT_JointConstraint *joint = VT_CreateJointConstraint(a, VT_GetWorldBody(), 0);
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, zero[3] = {};
    VT_JointSetAnchors(joint, zero, zero);
    VT_JointSetHinge(joint, x, x, y, y, 0.0f, 0.0f);
    VT_JointSetSwing(joint, x, x, y, y, 0.0f, 0.0f);
    joint->flags |= 0x80 | 0x100; // both twist limits on; no cone rows
    VT_ConstraintBeforeIsland(joint, 4, 0.1f);
    VT_AddSolverBody(&context, a);
    ASSERT_TRUE(VT_BuildConstraintRows(&context, joint, 4, 1.0f / 60.0f));
    EXPECT_EQ(2 + 2, CountAngular()); // two hinge locks and the two twist limits
}

TEST_F(JointRowsTest, TwistBitsFollowThePredictedSwingFreeTwist)
{
    VT_Body *a = MakeBody();
    VT_JointConstraint *joint = VT_CreateJointConstraint(a, VT_GetWorldBody(), 0);
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    const float deg = 0.01745329f;
    VT_JointSetSwing(joint, x, x, y, y, -30.0f * deg, 30.0f * deg);
    // A's predicted pose: a twist about its axis, then a swing of that axis
    // about z. Only the twist counts, and only near a limit (2.5 degrees);
    // the current pose (identity) is not looked at.
    struct Case
    {
        float twist, swing;
        uint32_t bits;
    } cases[] = {{0.0f, 0.0f, 0x00},  {27.0f, 0.0f, 0x00},  {28.0f, 0.0f, 0x20}, {31.0f, 0.0f, 0x20},
                 {-27.0f, 0.0f, 0x00}, {-28.0f, 0.0f, 0x10}, {-31.0f, 0.0f, 0x10}, {27.0f, 0.5f, 0x00},
                 {28.0f, 0.5f, 0x20},  {-27.0f, 0.5f, 0x00}, {-31.0f, 0.5f, 0x10}};
    for (const Case &c : cases)
    {
        float tv[3] = {c.twist * deg, 0, 0}, sv[3] = {0, 0, c.swing};
        VT_Transform turn, swing;
        PhysMat44_FromRotationVector(tv, 1000.0f, turn);
        PhysMat44_FromRotationVector(sv, 1000.0f, swing);
        PhysMat44_MultiplyRotation(turn, swing, a->predictedTransform);
        VT_ConstraintBeforeIsland(joint, 4, 0.1f);
        EXPECT_EQ(c.bits, joint->flags & 0x30u) << c.twist << " " << c.swing;
    }
}

// A chain of ten links hung from the world, each joint a 0.5 rad cone with
// twist limits of 30 degrees, its bottom link shaken about for two seconds.
struct ChainShake
{
    float force;         // times the gentle shake's forces
    float maxIslandStep; // the links' longest solver pass
};

void PrintTo(const ChainShake &shake, std::ostream *out)
{
    *out << (shake.maxIslandStep > 0.0f ? "TwiceAsHardInThirdsOfAFrame" : "GentleInWholeFrames");
}

class ShakenChainTest : public JointRowsTest, public ::testing::WithParamInterface<ChainShake>
{
};

TEST_P(ShakenChainTest, KeepsItsConesAndTwistLimits)
{
    const ChainShake shake = GetParam();
    VT_SetMaxSubStep(1.0f);
    std::vector<VT_Body *> bodies;
    std::vector<VT_JointConstraint *> joints;
    const float cone = 0.5f, twist = 0.5235988f;
    for (int i = 0; i < 10; ++i)
    {
        VT_Body *body = MakeBody(1.0f, 0.0f, -1.0f * i, 0.0f);
        float inertia[3] = {0.1f, 0.1f, 0.1f};
        VT_SetInertia(body, inertia);
        if (shake.maxIslandStep > 0.0f)
            body->maxIslandStep = shake.maxIslandStep;
        VT_Body *parent = i == 0 ? VT_GetWorldBody() : bodies.back();
        VT_JointConstraint *joint = VT_CreateJointConstraint(body, parent, 0);
        float down[3] = {0, -1, 0}, x[3] = {1, 0, 0};
        float anchorA[3] = {0, 0.5f, 0};
        float anchorB[3] = {0, i == 0 ? 0.5f : -0.5f, 0};
        VT_JointSetAnchors(joint, anchorA, anchorB);
        VT_JointSetSwing(joint, down, down, x, x, -twist, twist);
        VT_JointAddCone(joint, down, cone);
        bodies.push_back(body);
        joints.push_back(joint);
    }
    float worstCone = 0.0f, worstTwist = 0.0f;
    for (int n = 0; n < 600; ++n)
    {
        // Shake the bottom body about for the first two seconds: forces of 3
        // and 2 units (times the case's factor) that change sign every 20 and 15
        // frames, handed in as the frame's impulses.
        if (n < 120)
        {
            float fx = shake.force * (n % 40 < 20 ? 3.0f : -3.0f), fz = shake.force * (n % 30 < 15 ? 2.0f : -2.0f);
            float f[3] = {fx / 60.0f, 0.0f, fz / 60.0f};
            float at[3] = {bodies.back()->transform[3][0], bodies.back()->transform[3][1] - 0.5f,
                           bodies.back()->transform[3][2] + 0.3f};
            VT_ApplyForceAtPoint(bodies.back(), f, at, 1.0f);
        }
        VT_StepWorld(1.0f / 60.0f);
        for (VT_JointConstraint *joint : joints)
        {
            float a[3], b[3];
            for (int j = 0; j < 3; ++j)
            {
                a[j] = -joint->header.bodyA->transform[1][j];
                b[j] = -joint->header.bodyB->transform[1][j];
            }
            float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            worstCone = fmaxf(worstCone, acosf(fminf(1.0f, fmaxf(-1.0f, c))));
            // Twist: the angle between A's x axis and B's, once A's down
            // axis is turned onto B's.
            VT_Transform turn;
            PhysMat44_FromTwoVectors(a, b, turn);
            float ra[3];
            for (int j = 0; j < 3; ++j)
                ra[j] = joint->header.bodyA->transform[0][0] * turn[0][j] +
                        joint->header.bodyA->transform[0][1] * turn[1][j] +
                        joint->header.bodyA->transform[0][2] * turn[2][j];
            const float *rb = joint->header.bodyB->transform[0];
            float d = ra[0] * rb[0] + ra[1] * rb[1] + ra[2] * rb[2];
            worstTwist = fmaxf(worstTwist, acosf(fminf(1.0f, fmaxf(-1.0f, d))));
        }
    }
    EXPECT_LT(worstCone, cone + 0.0436332f);
    EXPECT_LT(worstTwist, twist + 0.0436332f);
    // The shaking drove the joints to their limits.
    EXPECT_GT(worstCone, cone - 0.0436332f);
    EXPECT_GT(worstTwist, twist - 0.0436332f);
}

// The gentle shake in passes of a whole frame; twice as hard in passes of a
// third of a frame. (Twice as hard in whole-frame passes the twist passes
// its limit by 5 degrees: a twist row turns about B's axis, and while that
// axis swings round the cone the swing-free twist changes at a rate the row
// does not see; the limit's position correction, 0.3 of the error a pass,
// holds that drift only an error of the drift times the pass over 0.3 past
// the limit.)
INSTANTIATE_TEST_SUITE_P(Shakes, ShakenChainTest,
                         ::testing::Values(ChainShake{1.0f, 0.0f}, ChainShake{2.0f, 0.0083f}));

TEST_F(JointRowsTest, WheelsWithoutContactAddNoRowsAndSpinDown)
{
    VT_Body *car = MakeBody();
    VT_WheelConstraint *wheel = VT_CreateWheelConstraint(car, nullptr, 0);
    float anchor[3] = {1, 0, 0}, axis[3] = {0, -1, 0}, axle[3] = {1, 0, 0};
    float p[8] = {10, 1, 1, 100, 10, 5, 0, 0};
    VT_WheelSetup(wheel, anchor, axis, axle, p);
    VT_AddSolverBody(&context, car);
    ASSERT_TRUE(VT_BuildConstraintRows(&context, wheel, 5, 1.0f / 60.0f));
    EXPECT_EQ(nullptr, context.linearRows.head);
    EXPECT_EQ(nullptr, context.frictionSets.head);
    struct Case
    {
        float brake, spin, step, expected;
    } cases[] = {{0.0f, 10.0f, 1.0f, 9.0f}, {100.0f, 40.0f, 0.05f, 0.0f}, {0.0f, 0.04f, 0.01f, 0.0f}};
    for (const Case &c : cases)
    {
        wheel->brakeTorque = c.brake;
        wheel->spin = c.spin;
        VT_ConstraintAfterIsland(wheel, 5, c.step);
        EXPECT_FLOAT_EQ(c.expected, wheel->spin) << c.brake << " " << c.spin;
    }
}

TEST_F(JointRowsTest, VehicleUprightingBoundsAndTiltRow)
{
    VT_Body *car = MakeBody();
    VT_VehicleWorldConstraint *upright = VT_CreateVehicleWorldConstraint(car, VT_GetWorldBody(), 0);
    upright->flag1 = 1;
    upright->limit1 = 0.0f;
    upright->limit2 = 2.0f;
    // Upside down: both rows at their full bounds.
    float flip[3] = {3.1415927f, 0, 0};
    PhysMat44_FromRotationVector(flip, 1000.0f, car->transform);
    VT_AddSolverBody(&context, car);
    const float h = 1.0f / 60.0f;
    ASSERT_TRUE(VT_BuildConstraintRows(&context, upright, 9, h));
    ASSERT_EQ(2, CountAngular());
    VT_AngularRow *row = context.angularRows.head;
    EXPECT_FLOAT_EQ(h * 30.0f * 2.0f, row->upper);
    EXPECT_FLOAT_EQ(h * 100.0f * 2.0f, row->next->upper);

    // The frame spring's tilt row: none at 50 degrees, one at 70.
    VT_Transform followed;
    Identity(followed);
    VT_KinematicBody *k = VT_CreateKinematicBody();
    VT_InitKinematicBody(k, followed);
    VT_VehicleFrameConstraint *frame = VT_CreateVehicleFrameConstraint(car, &k->body, 0);
    Identity(frame->frame);
    for (float degrees : {50.0f, 70.0f})
    {
        VT_ReleaseSolverBodies(&context);
        VT_ResetContextRows(&context);
        float tilt[3] = {degrees * 3.1415927f / 180.0f, 0, 0};
        PhysMat44_FromRotationVector(tilt, 1000.0f, car->transform);
        VT_AddSolverBody(&context, car);
        ASSERT_TRUE(VT_BuildConstraintRows(&context, frame, 10, h));
        VT_AngularRow *last = nullptr;
        for (VT_AngularRow *r = context.angularRows.head; r; r = r->next)
            last = r;
        ASSERT_NE(nullptr, last);
        context.subStepLength = h;
        context.readFrame = -9;
        VT_WarmStartRows(&context);
        VT_IterateRows(&context, 8, 1.0e-30f);
        if (degrees < 60.0f)
        {
            EXPECT_EQ(0.0f, last->lambda) << degrees;
        }
        else
        {
            EXPECT_LT(last->lambda, 0.0f) << degrees;
        }
    }
    VT_ReleaseSolverBodies(&context);
}

// The uprighting constraint's rows by its flags and the body's lean: two soft
// dampers from limit1, and the anti-roll rows, one-sided by the way the body
// leans when the second flag is set, two-sided and aimed at the error without it.
TEST_F(JointRowsTest, VehicleWorldRowsFollowTheirFlagsAndLean)
{
    VT_Body *car = MakeBody();
    VT_VehicleWorldConstraint *upright = VT_CreateVehicleWorldConstraint(car, VT_GetWorldBody(), 0);
    const float h = 1.0f / 60.0f, limit1 = 4.0f, limit2 = 2.0f;
    upright->flag1 = 1;
    upright->limit1 = limit1;
    upright->limit2 = limit2;
    struct Case
    {
        uint8_t oneSided;
        float lean;   // the sign of both a_0's and a_1's z
    } cases[] = {{1, 1.0f}, {1, -1.0f}, {0, 1.0f}, {0, -1.0f}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "one-sided " << int(c.oneSided) << " lean " << c.lean);
        float rv[3] = {0.3f * c.lean, -0.4f * c.lean, 0.0f};
        PhysMat44_FromRotationVector(rv, 1000.0f, car->transform);
        const float(*a)[4] = car->transform;
        ASSERT_GT(a[0][2] * c.lean, 0.05f);
        ASSERT_GT(a[1][2] * c.lean, 0.05f);
        ASSERT_GT(a[2][2], 0.0f);
        upright->flag2 = c.oneSided;
        VT_ReleaseSolverBodies(&context);
        VT_ResetContextRows(&context);
        VT_AddSolverBody(&context, car);
        ASSERT_TRUE(VT_BuildConstraintRows(&context, upright, 9, h));
        ASSERT_EQ(4, CountAngular());
        VT_AngularRow *row = context.angularRows.head;
        const float *axes[4] = {a[1], a[0], a[1], a[0]};
        for (int k = 0; k < 4; ++k, row = row->next)
        {
            EXPECT_EQ(&upright->caches[k], row->slot) << k;
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(axes[k][i], row->a[i]) << k;
            EXPECT_EQ(0.0f, row->bias) << k;
        }
        row = context.angularRows.head;
        for (int k = 0; k < 2; ++k, row = row->next)
        {
            EXPECT_FLOAT_EQ(1.0f / (10.0f * limit1 * h), row->softness);
            EXPECT_EQ(0.0f, row->target);
            EXPECT_GE(row->upper, 10000000.0f);
            EXPECT_LE(row->lower, -10000000.0f);
        }
        VT_AngularRow *roll = row, *pitch = row->next;
        float c1 = h * 30.0f * limit2 * fabsf(a[0][2]);
        float f = h * 100.0f * limit2 * fabsf(a[1][2]);
        EXPECT_EQ(0.0f, roll->softness);
        EXPECT_EQ(0.0f, pitch->softness);
        if (c.oneSided)
        {
            EXPECT_FLOAT_EQ(c.lean > 0.0f ? 0.0f : -c1, roll->lower);
            EXPECT_FLOAT_EQ(c.lean > 0.0f ? c1 : 0.0f, roll->upper);
            EXPECT_FLOAT_EQ(c.lean > 0.0f ? -f / 2 : 0.0f, pitch->lower);
            EXPECT_FLOAT_EQ(c.lean > 0.0f ? 0.0f : f / 2, pitch->upper);
            EXPECT_EQ(0.0f, roll->target);
            EXPECT_EQ(0.0f, pitch->target);
        }
        else
        {
            EXPECT_FLOAT_EQ(-c1, roll->lower);
            EXPECT_FLOAT_EQ(c1, roll->upper);
            EXPECT_FLOAT_EQ(-f, pitch->lower);
            EXPECT_FLOAT_EQ(f, pitch->upper);
            for (VT_AngularRow *r : {roll, pitch})
            {
                float cross[3];
                VT_Cross3(r->u1, r->u2, cross);
                float error = -VT_Dot3(r->a, cross);
                EXPECT_GT(fabsf(error), 0.01f);
                EXPECT_FLOAT_EQ(-error / h, r->target);
            }
        }
    }
    VT_ReleaseSolverBodies(&context);
}

// The frame constraint's springs: the held point pulled to the followed
// body's centre along world x and y at 50 and 12 per unit of mass, and the
// heading held at 100 and 5 per unit of the body's inertia about the row's axis.
TEST_F(JointRowsTest, VehicleFrameSpringsScaleWithMassAndInertia)
{
    const float mass = 2.0f, h = 1.0f / 60.0f, heading = 0.3f;
    VT_Body *car = MakeBody(mass, 1.0f, 2.0f, 0.0f);
    car->invInertia[0] = 1.0f;
    car->invInertia[1] = 0.5f;
    car->invInertia[2] = 0.25f;   // 4 about z, the heading row's axis
    float turn[3] = {0.0f, 0.0f, heading};
    VT_Transform rotation;
    PhysMat44_FromRotationVector(turn, 1000.0f, rotation);
    for (int k = 0; k < 3; ++k)   // the rows turn; the translation stays
    {
        for (int i = 0; i < 3; ++i)
            car->transform[k][i] = rotation[k][i];
    }
    VT_Transform followed;
    Identity(followed);
    VT_KinematicBody *k = VT_CreateKinematicBody();
    VT_InitKinematicBody(k, followed);
    VT_VehicleFrameConstraint *frame = VT_CreateVehicleFrameConstraint(car, &k->body, 0);
    Identity(frame->frame, 0.5f, 0.0f, 0.0f);
    VT_AddSolverBody(&context, car);
    ASSERT_TRUE(VT_BuildConstraintRows(&context, frame, 10, h));

    float s = 1.0f / (h * h * 50.0f * mass + h * 12.0f * mass);
    float held[2] = {1.0f + 0.5f * cosf(heading), 2.0f + 0.5f * sinf(heading)};
    int n = 0;
    for (VT_LinearRow *row = context.linearRows.head; row; row = row->next, ++n)
    {
        ASSERT_LT(n, 2);
        EXPECT_EQ(&frame->caches[n], row->slot);
        EXPECT_FLOAT_EQ(n == 0 ? 1.0f : 0.0f, row->n[0]);
        EXPECT_FLOAT_EQ(n == 1 ? 1.0f : 0.0f, row->n[1]);
        EXPECT_FLOAT_EQ(s, row->softness);
        EXPECT_NEAR(-(h * 50.0f * mass * s) * held[n], row->target, 1.0e-5f);
        EXPECT_EQ(0.0f, row->bias);
        EXPECT_LE(row->lower, -10000000.0f);
        EXPECT_GE(row->upper, 10000000.0f);
    }
    EXPECT_EQ(2, n);

    // Upright: no tilt row, only the heading row.
    VT_AngularRow *row = context.angularRows.head;
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(nullptr, row->next);
    EXPECT_EQ(&frame->caches[2], row->slot);
    const float N = 4.0f;
    float s1 = 1.0f / (h * h * 100.0f * N + h * 5.0f * N);
    EXPECT_FLOAT_EQ(s1, row->softness);
    float cross[3];
    VT_Cross3(row->u1, row->u2, cross);
    float error = -VT_Dot3(row->a, cross);
    EXPECT_NEAR(fabsf(sinf(heading)), fabsf(error), 1.0e-5f);
    EXPECT_FLOAT_EQ(-(h * 100.0f * N * s1) * error, row->target);
    VT_ReleaseSolverBodies(&context);
}
} // namespace
