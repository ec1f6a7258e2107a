// Integration, rest and the sequential-impulse rows, on contexts built by
// the tests: closed forms, the sweep rules and warm starting, and two small
// physical systems held by rows alone.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "tests/vt/vt_scene.h"
#include "tests/vt/vt_test_boxes.h"
#include "tests/vt/vt_test_world.h"

namespace
{
class SolverTest : public vttest::WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        buffer.resize(1 << 20);
        context = VT_SolverContext{};
        context.arenaStart = buffer.data();
        context.arenaEnd = buffer.data() + buffer.size();
        context.arenaCursor = context.arenaMark = context.arenaStart;
        context.firstSweepBudget = 8;
        context.secondSweepBudget = 4;
        context.firstThreshold = VT_FIRST_THRESHOLD;
        context.secondThreshold = VT_SECOND_THRESHOLD;
    }

    // One island sub-step of length h over the given bodies, rows made by
    // build after the solver bodies exist.
    template <typename Build> void Step(std::vector<VT_Body *> bodies, float h, int frame, Build build)
    {
        VT_ResetContextRows(&context);
        for (VT_Body *body : bodies)
            ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
        context.subStepLength = h;
        context.readFrame = frame;
        context.writeFrame = frame + 1;
        build();
        VT_SolveRows(&context);
        VT_ReleaseSolverBodies(&context);
    }

    VT_Body *Ball(float mass, float radius, float x, float y, float z)
    {
        VT_Body *body = VT_CreateBody();
        VT_Transform t;
        Identity(t, x, y, z);
        float inertia[3], volume, zero[3] = {};
        VT_SphereMassProperties(radius, inertia, &volume);
        for (float &i : inertia)
            i *= mass / volume;
        VT_InitBody(body, mass, inertia, t, zero, zero, 1);
        return body;
    }

    static float RotationalEnergy(const VT_Body *body)
    {
        float e = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            float wb = 0.0f;
            for (int i = 0; i < 3; ++i)
                wb += body->transform[k][i] * body->angularVelocity[i];
            e += wb * wb / body->invInertia[k];
        }
        return e;
    }

    std::vector<char> buffer;
    VT_SolverContext context = {};
};

TEST_F(SolverTest, FreeFallMatchesSemiImplicitEuler)
{
    VT_Body *body = Ball(2.0f, 0.5f, 0.0f, 100.0f, 0.0f);
    const float h = 1.0f / 60.0f;
    for (int n = 1; n <= 120; ++n)
    {
        Step({body}, h, n, [] {});
        double expected = 100.0 + -9.8 * (double)h * h * n * (n + 1) / 2.0;
        ASSERT_NEAR(expected, body->transform[3][1], 1e-4 * fabs(expected - 100.0) + 1e-4) << n;
        ASSERT_NEAR(-9.8 * h * n, body->linearVelocity[1], 1e-4) << n;
    }

    // Force over mass and torque through the world inverse inertia: the body
    // turned a quarter about z, so a torque about world x acts about its
    // second axis, of inverse inertia 0.25.
    VT_Body *box = MakeBody(2.0f);
    box->invInertia[0] = 1.0f;
    box->invInertia[1] = 0.25f;
    box->invInertia[2] = 0.5f;
    float quarter[3] = {0.0f, 0.0f, 1.5707964f};
    PhysMat44_FromRotationVector(quarter, 1000.0f, box->transform);
    box->force[0] = 4.0f;
    box->torque[0] = 6.0f;
    Step({box}, h, 1, [] {});
    EXPECT_FLOAT_EQ(h * 4.0f / 2.0f, box->linearVelocity[0]);
    EXPECT_FLOAT_EQ(-9.8f * h, box->linearVelocity[1]);
    EXPECT_NEAR(h * 0.25f * 6.0f, box->angularVelocity[0], 1e-6);
    EXPECT_NEAR(0.0f, box->angularVelocity[1], 1e-6);
    EXPECT_NEAR(0.0f, box->angularVelocity[2], 1e-6);
}

TEST_F(SolverTest, GyroscopicTermKeepsPrincipalSpinsAndNeverAddsEnergy)
{
    VT_Body *body = MakeBody();
    float inertia[3] = {1.0f, 2.0f, 3.0f};
    VT_SetInertia(body, inertia);
    body->gravityReference[1] = 0.0f;
    body->angularVelocity[1] = 5.0f; // along the second principal axis
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    for (int i = 0; i < 200; ++i)
        VT_IntegrateVelocity(body, 0.01f);
    EXPECT_NEAR(5.0f, sqrtf(body->angularVelocity[0] * body->angularVelocity[0] +
                            body->angularVelocity[1] * body->angularVelocity[1] +
                            body->angularVelocity[2] * body->angularVelocity[2]),
                1e-5f);

    std::mt19937 random(3);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    for (int trial = 0; trial < 200; ++trial)
    {
        float w[3] = {u(random), u(random), u(random)};
        PhysMat44_FromRotationVector(w, 1000.0f, body->transform);
        for (int i = 0; i < 3; ++i)
            body->angularVelocity[i] = u(random);
        float before = RotationalEnergy(body);
        VT_IntegrateVelocity(body, 0.05f);
        ASSERT_LE(RotationalEnergy(body), before * (1.0f + 1e-5f)) << trial;
    }

    body->angularVelocity[0] = 2000.0f;
    body->angularVelocity[1] = body->angularVelocity[2] = 0.0f;
    memset(body->transform, 0, sizeof(float) * 12);
    body->transform[0][0] = body->transform[1][1] = body->transform[2][2] = 1.0f;
    VT_IntegrateVelocity(body, 0.01f);
    EXPECT_NEAR(1000.0f, body->angularVelocity[0], 1e-2f);
}

TEST_F(SolverTest, RotationRowsAreOrthonormalisedEverySixthIntegration)
{
    VT_Body *body = MakeBody();
    for (int i = 0; i < 3; ++i)
        body->transform[0][i] *= 1.01f;
    body->transform[1][0] = 0.02f;
    for (int i = 1; i <= 6; ++i)
    {
        VT_IntegratePosition(body, 0.01f);
        float l0 = sqrtf(body->transform[0][0] * body->transform[0][0] + body->transform[0][1] * body->transform[0][1] +
                         body->transform[0][2] * body->transform[0][2]);
        float d01 = body->transform[0][0] * body->transform[1][0] + body->transform[0][1] * body->transform[1][1];
        if (i < 6)
        {
            EXPECT_NEAR(1.01f, l0, 1e-6f) << i;
        }
        else
        {
            EXPECT_NEAR(1.0f, l0, 1e-6f);
            EXPECT_NEAR(0.0f, d01, 1e-6f);
            EXPECT_EQ(0, body->integrationCount);
        }
    }
    // Rows collapsed to nothing come back as a rotation, not as NaN.
    memset(body->transform, 0, sizeof(float) * 12);
    body->integrationCount = 5;
    VT_IntegratePosition(body, 0.01f);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(1.0f, body->transform[r][0] * body->transform[r][0] + body->transform[r][1] * body->transform[r][1] +
                              body->transform[r][2] * body->transform[r][2],
                    1e-6f)
            << r;
}

// A slow turn is made step by step: the turn is left out only below
// 0.00001 rad/s, not below 0.00001 rad a step (0.0006 rad/s at 60 Hz, where
// a stack rocking that slowly moved its upper boxes sideways with the
// rocking's point velocities while none of them turned, and crept apart).
// The prediction turns the same.
TEST_F(SolverTest, SlowTurnsAreIntegratedAndPredicted)
{
    const float h = 1.0f / 60.0f;
    for (float speed : {0.0003f, 0.002f, 0.5f})
    {
        SCOPED_TRACE(testing::Message() << speed << " rad/s");
        VT_Body *body = MakeBody();
        body->angularVelocity[0] = body->angularVelocity[1] = speed / sqrtf(2.0f);
        for (int i = 0; i < 60; ++i)
            VT_IntegratePosition(body, h);
        // After a second the body's up axis leans by the speed in radians,
        // towards +x and -y for a turn about (1, 1, 0).
        const float *up = body->transform[2];
        auto lean = [](const float *axis) { return asinf(sqrtf(axis[0] * axis[0] + axis[1] * axis[1])); };
        EXPECT_NEAR(speed, lean(up), 0.03f * speed);
        EXPECT_GT(up[0], 0.0f);
        EXPECT_LT(up[1], 0.0f);
        VT_PredictBody(body, h);
        EXPECT_NEAR(speed * h, lean(body->predictedTransform[2]) - lean(up), 0.05f * speed * h);
    }
    // Below the threshold nothing turns.
    VT_Body *still = MakeBody();
    still->angularVelocity[2] = 0.000009f;
    for (int i = 0; i < 60; ++i)
        VT_IntegratePosition(still, h);
    EXPECT_EQ(1.0f, still->transform[0][0]);
    EXPECT_EQ(0.0f, still->transform[0][1]);
}

TEST_F(SolverTest, RestNeedsHalfASecondCalmAndEnoughSupportingRows)
{
    VT_Body *body = MakeBody();
    body->linearVelocity[0] = sqrtf(141.6f);
    body->sleepRowThreshold = 3;
    body->rowCount = 2;
    for (int i = 0; i < 60; ++i)
        VT_UpdateRest(body, 1.0f / 60.0f);
    EXPECT_EQ(0u, body->flags & VT_BODY_AT_REST);
    body->rowCount = 3;
    body->restTime = 0.0f;
    for (int i = 1; i <= 40; ++i)
    {
        VT_UpdateRest(body, 1.0f / 64.0f);
        EXPECT_EQ(i >= 32, (body->flags & VT_BODY_AT_REST) != 0) << i;
    }
    body->linearVelocity[0] = sqrtf(141.62f);
    VT_UpdateRest(body, 1.0f / 64.0f);
    EXPECT_EQ(0u, body->flags & VT_BODY_AT_REST);
    EXPECT_EQ(0.0f, body->restTime);
}

// Two rows on one body at points that couple them: one sweep does not solve
// them exactly, so where a sweep starts shows in its result.
struct CoupledRows
{
    VT_LinearRow *rows[2];
};

CoupledRows AddCoupledRows(VT_SolverContext *context, VT_Body *body, VT_ImpulseSlot *slots)
{
    CoupledRows out;
    float points[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.3f}};
    float dirs[2][3] = {{0.0f, 1.0f, 0.0f}, {0.6f, 0.8f, 0.0f}};
    float zero[3] = {};
    for (int i = 0; i < 2; ++i)
    {
        VT_LinearRow *row = VT_AddLinearRow(context);
        VT_SetupLinearRow(row, body, points[i], VT_GetWorldBody(), zero, dirs[i], &slots[i], nullptr);
        row->lower = -10000000.0f;
        row->upper = 10000000.0f;
        row->target = 1.0f + i;
        out.rows[i] = row;
    }
    return out;
}

TEST_F(SolverTest, SweepBudgetsAndSlotsOfAnotherFrame)
{
    VT_Body *body = MakeBody();
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    VT_ImpulseSlot slots[2] = {};
    AddCoupledRows(&context, body, slots);
    // Budget 0 still sweeps once; a budget of 8 sweeps at most 9 times.
    EXPECT_EQ(1, VT_IterateRows(&context, 0, 1.0e30f));
    EXPECT_EQ(1, VT_IterateRows(&context, 0, 1.0e-30f));
    EXPECT_EQ(0, VT_IterateRows(&context, 8, 0.0f)); // nothing can exceed a threshold of 0
    // Two rows that want different velocities of one point never settle.
    VT_LinearRow *clash = VT_AddLinearRow(&context);
    float point[3] = {0.5f, 0.0f, 0.0f}, up[3] = {0, 1, 0}, zero[3] = {};
    VT_SetupLinearRow(clash, body, point, VT_GetWorldBody(), zero, up, nullptr, nullptr);
    clash->lower = -10000000.0f;
    clash->upper = 10000000.0f;
    clash->target = -50.0f;
    EXPECT_EQ(9, VT_IterateRows(&context, 8, 1.0e-30f));

    // Warm starts: a slot of another frame starts the row from 0 and is
    // zeroed; a slot of the read frame starts it from h times its impulse.
    const float h = 0.02f;
    float results[3][2];
    struct Case
    {
        int frame;
        float impulse;
    } cases[3] = {{7, 40.0f}, {6, 40.0f}, {7, 0.0f}};
    for (int c = 0; c < 3; ++c)
    {
        VT_ReleaseSolverBodies(&context);
        VT_ResetContextRows(&context);
        body->linearVelocity[0] = body->linearVelocity[1] = 0.0f;
        body->angularVelocity[2] = 0.0f;
        ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
        VT_ImpulseSlot s[2] = {{cases[c].frame, cases[c].impulse}, {cases[c].frame, cases[c].impulse}};
        CoupledRows rows = AddCoupledRows(&context, body, s);
        context.subStepLength = h;
        context.readFrame = 7;
        VT_WarmStartRows(&context);
        if (c == 1)
        {
            EXPECT_EQ(0.0f, rows.rows[0]->lambda);
            EXPECT_EQ(0.0f, s[0].impulse);
        }
        if (c == 0)
        {
            EXPECT_FLOAT_EQ(h * 40.0f, rows.rows[0]->lambda);
        }
        VT_IterateRows(&context, 0, 1.0e30f);
        results[c][0] = rows.rows[0]->lambda;
        results[c][1] = rows.rows[1]->lambda;
    }
    EXPECT_EQ(results[2][0], results[1][0]);
    EXPECT_EQ(results[2][1], results[1][1]);
    EXPECT_NE(results[2][0], results[0][0]);
}

// Set-up of the rows from their formulas: a point block held softly (a
// spring: softness on K's diagonal, the error in the target) or rigidly (the
// error in the position bias), a linear row whose lever offset lengthens the
// arm of its turn, and an angular row whose warm start keeps to its bounds.
TEST_F(SolverTest, RowSetUpFollowsItsFormulas)
{
    const float mass = 2.0f, h = 1.0f / 60.0f, k = 400.0f, c = 30.0f;
    VT_Body *body = MakeBody(mass);
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    float centre[3] = {}, world[3] = {0.3f, -0.2f, 0.1f};
    VT_ImpulseSlot slots[3] = {};
    for (bool soft : {true, false})
    {
        SCOPED_TRACE(soft ? "soft" : "rigid");
        VT_PointBlock *block = VT_AddPointRows(&context, body, centre, VT_GetWorldBody(), world, slots, h, soft, k, c);
        ASSERT_NE(nullptr, block);
        float s = soft ? 1.0f / (h * (h * k) + h * c) : 0.0f;
        EXPECT_FLOAT_EQ(s, block->softness);
        for (int i = 0; i < 3; ++i)
        {
            float error = -world[i];
            EXPECT_FLOAT_EQ(1.0f / mass + s, block->diagK[i]) << i;
            EXPECT_FLOAT_EQ(soft ? -(h * k * s) * error : 0.0f, block->target[i]) << i;
            EXPECT_FLOAT_EQ(soft ? 0.0f : -0.5f / h * error, block->bias[i]) << i;
        }
    }

    // r1 = y, n = x: the arm y + lever y is twice r1, and so is w1; K takes
    // w1 x r1 with r1 itself, 1/m + 2.
    float r1[3] = {0.0f, 1.0f, 0.0f}, n[3] = {1.0f, 0.0f, 0.0f};
    for (bool withLever : {false, true})
    {
        VT_LinearRow *row = VT_AddLinearRow(&context);
        ASSERT_NE(nullptr, row);
        VT_SetupLinearRow(row, body, r1, VT_GetWorldBody(), centre, n, nullptr, withLever ? r1 : nullptr);
        float arm = withLever ? 2.0f : 1.0f;
        EXPECT_FLOAT_EQ(-arm, row->w1[2]) << withLever;
        EXPECT_FLOAT_EQ(1.0f / mass + arm, row->K) << withLever;
    }

    // A one-sided angular row warm-started from an impulse of the wrong sign
    // starts at its bound; one of the right sign is taken whole.
    VT_ResetContextRows(&context);
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    float zero[3] = {}, axis[3] = {0.0f, 0.0f, 1.0f};
    VT_ImpulseSlot pushes[2] = {{3, 50.0f}, {3, -50.0f}};
    VT_AngularRow *rows[2];
    for (int i = 0; i < 2; ++i)
    {
        rows[i] = VT_AddAngularRow(&context, body, zero, VT_GetWorldBody(), zero, axis, &pushes[i]);
        ASSERT_NE(nullptr, rows[i]);
        rows[i]->lower = -10000000.0f;
        rows[i]->upper = 0.0f;
    }
    context.subStepLength = h;
    context.readFrame = 3;
    VT_WarmStartRows(&context);
    EXPECT_EQ(0.0f, rows[0]->lambda);
    EXPECT_FLOAT_EQ(-50.0f * h, rows[1]->lambda);
    EXPECT_FLOAT_EQ(-50.0f * h * body->invInertia[2], body->solverRecord->dw[2]);
    VT_ReleaseSolverBodies(&context);
}

TEST_F(SolverTest, FrictionRowsFollowTheirNormalAndTheCone)
{
    VT_Body *body = MakeBody();
    body->linearVelocity[0] = 3.0f; // sliding along x
    body->linearVelocity[1] = 2.0f; // and leaving the ground
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    context.subStepLength = 0.02f;
    float point[3] = {0.0f, -0.5f, 0.0f}, ground[3] = {0.0f, 0.0f, 0.0f};
    float down[3] = {0, -1, 0}, x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    VT_ImpulseSlot slots[3] = {};
    VT_FrictionRowSet *set = VT_AddFrictionRowSet(&context);
    VT_SetupLinearRow(&set->normal, body, point, VT_GetWorldBody(), ground, down, &slots[0], nullptr);
    set->normal.lower = -10000000.0f;
    set->normal.upper = 0.0f;
    VT_LinearRow *rows[2];
    float *dirs[2] = {x, z};
    for (int i = 0; i < 2; ++i)
    {
        rows[i] = (VT_LinearRow *)VT_ContextAlloc(&context, sizeof(VT_LinearRow));
        VT_SetupLinearRow(rows[i], body, point, VT_GetWorldBody(), ground, dirs[i], &slots[1 + i], nullptr);
        rows[i]->flags = VT_ROW_FRICTION_BOUNDS;
        rows[i]->mu = 0.5f;
        rows[i]->normalRow = &set->normal;
    }
    // Separating: the normal row holds 0, so a lone friction row clamps to
    // 0 (with a second row the cone would zero them anyway).
    set->friction1 = rows[0];
    context.readFrame = -5;
    VT_WarmStartRows(&context);
    VT_IterateRows(&context, 4, 1.0e-30f);
    EXPECT_EQ(0.0f, set->normal.lambda);
    EXPECT_EQ(0.0f, rows[0]->lambda);
    EXPECT_TRUE(rows[0]->flags & VT_ROW_CLAMPED);
    set->friction2 = rows[1];

    // Warm-started outside the cone: scaled onto it, bit 2 set on row 2.
    VT_ReleaseSolverBodies(&context);
    slots[0] = {3, -10.0f};
    slots[1] = {3, 40.0f};
    slots[2] = {3, 30.0f};
    body->linearVelocity[1] = 0.0f;
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    set->normal.body1 = rows[0]->body1 = rows[1]->body1 = body->solverRecord;
    set->normal.target = rows[0]->target = rows[1]->target = 0.0f;
    rows[0]->flags = rows[1]->flags = VT_ROW_FRICTION_BOUNDS;
    context.readFrame = 3;
    VT_WarmStartRows(&context);
    float N = set->normal.lambda;
    ASSERT_LT(N, 0.0f);
    float cone = powf(rows[0]->lambda / (0.5f * N), 2) + powf(rows[1]->lambda / (0.5f * N), 2);
    EXPECT_NEAR(1.0f, cone, 1e-4f);
    EXPECT_TRUE(rows[1]->flags & VT_ROW_CONE_SCALED);
}

TEST_F(SolverTest, ContactPatchPointsPushAndStayInTheirFrictionBox)
{
    VT_Body *body = MakeBody();
    body->linearVelocity[0] = 4.0f;
    body->linearVelocity[1] = -3.0f;
    body->angularVelocity[2] = 2.0f;
    ASSERT_NE(nullptr, VT_AddSolverBody(&context, body));
    context.subStepLength = 0.02f;
    VT_ContactPatch *patch = VT_AddContactPatch(&context, 4);
    ASSERT_NE(nullptr, patch);
    patch->n[1] = -1.0f;
    patch->mu = 0.6f;
    patch->body1 = body->solverRecord;
    float corners[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    for (int k = 0; k < 4; ++k)
    {
        VT_PatchPoint *p = &patch->points[k];
        float r[3] = {corners[k][0], -0.5f, corners[k][1]};
        float t[3] = {1, 0, 0};
        float ground[3] = {r[0], 0.0f, r[2]};
        VT_SetupPatchPoint(patch, p, body, r, VT_GetWorldBody(), ground, t, nullptr);
        EXPECT_EQ(body->solverRecord, patch->body1);
        EXPECT_EQ(nullptr, patch->body2);
        // Approaching: drive the normal velocity to zero.
        p->targetN = 0.0f;
        float v[4];
        float w[3] = {body->angularVelocity[0], body->angularVelocity[1], body->angularVelocity[2]};
        v[0] = body->linearVelocity[0] + w[1] * r[2] - w[2] * r[1];
        v[1] = body->linearVelocity[1] + w[2] * r[0] - w[0] * r[2];
        v[2] = body->linearVelocity[2] + w[0] * r[1] - w[1] * r[0];
        p->targetN = -(patch->n[1] * v[1]);
        p->targetT = -v[0];
    }
    for (int sweep = 0; sweep < 30; ++sweep)
    {
        VT_IterateRows(&context, 0, 1.0e30f);
        for (int k = 0; k < 4; ++k)
        {
            const VT_PatchPoint &p = patch->points[k];
            ASSERT_LE(p.lambdaN, 0.0f) << sweep << " " << k;
            ASSERT_LE(fabsf(p.lambdaT), -patch->mu * p.lambdaN + 1e-6f) << sweep << " " << k;
        }
    }
    float total = 0.0f;
    for (int k = 0; k < 4; ++k)
        total += patch->points[k].lambdaN;
    EXPECT_LT(total, 0.0f); // the ground pushed

    // Warm starts from slots that hold a pull and friction impulses past the
    // box: the normal impulse is capped at 0 and the tangent boxed by it.
    // The friction impulse is kept as a vector across the contact, in the
    // normal's frame: for n = -y that frame is u = -z, v = +x, and the
    // tangent +x takes only the v part, whichever sign it has; a u part
    // across the tangent brings it nothing.
    VT_ImpulseSlot slots[5][3] = {{{9, 50.0f}, {9, 0.0f}, {9, 5.0f}},
                                  {{9, -50.0f}, {9, 0.0f}, {9, 80.0f}},
                                  {{9, -50.0f}, {9, 0.0f}, {9, -80.0f}},
                                  {{8, -50.0f}, {8, 0.0f}, {8, 5.0f}},
                                  {{9, -50.0f}, {9, 80.0f}, {9, 0.0f}}};
    for (int k = 0; k < 4; ++k)
        patch->points[k].slots = slots[k];
    context.readFrame = 9;
    VT_WarmStartRows(&context);
    const float h = context.subStepLength;
    EXPECT_EQ(0.0f, patch->points[0].lambdaN);
    EXPECT_EQ(0.0f, patch->points[0].lambdaT);
    EXPECT_FLOAT_EQ(-50.0f * h, patch->points[1].lambdaN);
    EXPECT_FLOAT_EQ(50.0f * h * 0.6f, patch->points[1].lambdaT);
    EXPECT_FLOAT_EQ(-50.0f * h * 0.6f, patch->points[2].lambdaT);
    EXPECT_EQ(0.0f, patch->points[3].lambdaN); // a slot of another frame
    EXPECT_EQ(0.0f, slots[3][0].impulse);
    patch->points[1].slots = slots[4];
    VT_WarmStartRows(&context);
    EXPECT_FLOAT_EQ(-50.0f * h, patch->points[1].lambdaN);
    EXPECT_EQ(0.0f, patch->points[1].lambdaT);

    // The store after pass 1 writes the friction impulse back along the
    // frame: a tangent impulse of -0.5 along +x is v = -0.5 / h, u = 0. A
    // face of four points writes its normal impulse after pass 2 and leaves
    // its friction as pass 1 ended it.
    context.writeFrame = 10;
    for (int k = 0; k < 4; ++k)
    {
        patch->points[k].lambdaN = -1.0f;
        patch->points[k].lambdaT = -0.5f;
    }
    VT_StoreRowImpulses(&context, false);
    EXPECT_EQ(10, slots[4][1].frame);
    EXPECT_NEAR(0.0f, slots[4][1].impulse, 1e-6f);
    EXPECT_EQ(10, slots[4][2].frame);
    EXPECT_FLOAT_EQ(-0.5f / h, slots[4][2].impulse);
    EXPECT_FLOAT_EQ(-50.0f, slots[4][0].impulse);   // not yet
    for (int k = 0; k < 4; ++k)
    {
        patch->points[k].lambdaN = -2.0f;
        patch->points[k].lambdaT = 0.25f;
    }
    VT_StoreRowImpulses(&context, true);
    EXPECT_FLOAT_EQ(-2.0f / h, slots[4][0].impulse);
    EXPECT_FLOAT_EQ(-0.5f / h, slots[4][2].impulse);
}

// Pass 2's position corrections never reach a joint's warm-start slots, and
// an island with a kept-awake body never falls asleep.
TEST_F(SolverTest, PassTwoStaysOutOfTheSlotsAndKeepAwakeHoldsTheIsland)
{
    VT_ImpulseSlot slots[2][3];
    float v[2][3];
    for (int run = 0; run < 2; ++run)
    {
        VT_Body *body = Ball(1.0f, 0.1f, 0.0f, -0.25f, 0.0f); // 0.25 below its anchor height
        for (auto &s : slots[run])
            s = {-1, 0.0f};
        float anchor[3] = {0.0f, run == 0 ? -0.25f : 0.0f, 0.0f};
        Step({body}, 0.02f, 0, [&] {
            float at[3] = {0.0f, -0.25f, 0.0f};
            VT_AddPointRows(&context, body, at, VT_GetWorldBody(), anchor, slots[run], 0.02f, false, 0.0f, 0.0f);
        });
        for (int i = 0; i < 3; ++i)
            v[run][i] = body->linearVelocity[i];
        VT_DestroyBody(body);
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(slots[0][i].impulse, slots[1][i].impulse) << i;
        EXPECT_EQ(1, slots[1][i].frame);
    }
    EXPECT_NE(v[0][1], v[1][1]); // the position error did move the body in pass 2

    VT_Body *a = MakeBody();
    VT_Body *b = MakeBody(1.0f, 3.0f, 0.0f, 0.0f);
    for (VT_Body *body : {a, b})
    {
        body->gravityReference[1] = 0.0f;
        body->flags = VT_BODY_AT_REST;
        body->rowCount = 1;
    }
    b->flags |= VT_BODY_KEEP_AWAKE;
    Step({a, b}, 0.02f, 0, [] {});
    EXPECT_EQ(0u, a->flags & VT_BODY_ASLEEP);
    EXPECT_EQ(0u, b->flags & VT_BODY_ASLEEP);
    b->flags &= ~VT_BODY_KEEP_AWAKE;
    Step({a, b}, 0.02f, 1, [] {});
    EXPECT_TRUE(a->flags & VT_BODY_ASLEEP);
    EXPECT_TRUE(b->flags & VT_BODY_ASLEEP);
}

// A box resting on the world with an overlap of 0.3 at each of its
// contact points: pass 2 pushes it out. A face of four points keeps that
// push in its slots, which the next sub-step starts from (the impulse
// without the overlap, plus the push: the body's change of velocity times
// its mass over h, shared by the points); a patch of two points keeps pass
// 1's impulses only.
TEST_F(SolverTest, AContactFaceKeepsPassTwosPushInItsSlots)
{
    const float h = 0.02f;
    for (int points : {4, 2})
    {
        SCOPED_TRACE(testing::Message() << points << " points");
        float slotImpulse[2] = {}, velocity[2] = {};
        for (int run = 0; run < 2; ++run)
        {
            float overlap = run ? 0.3f : 0.0f;
            VT_Body *body = MakeBody();
            body->gravityReference[1] = -10.0f;
            VT_ImpulseSlot slots[4][3] = {};
            auto build = [&]
            {
                VT_ContactPatch *patch = VT_AddContactPatch(&context, points);
                ASSERT_NE(nullptr, patch);
                patch->n[1] = -1.0f;   // from the body down to the world
                patch->mu = 0.5f;
                const float corners[4][2] = {{0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}};
                for (int k = 0; k < points; ++k)
                {
                    // The body's point 0.5 below its centre; the world's
                    // point the overlap above that.
                    float r[3] = {corners[k][0], -0.5f, corners[k][1]};
                    float q[3] = {r[0], body->transform[3][1] - 0.5f + overlap, r[2]};
                    VT_SetupContactPoint(patch, &patch->points[k], body, r, VT_GetWorldBody(), q, slots[k], h, nullptr);
                }
            };
            Step({body}, h, 0, build);
            for (int k = 0; k < points; ++k)
                slotImpulse[run] += slots[k][0].impulse;
            velocity[run] = body->linearVelocity[1];
            VT_DestroyBody(body);
        }
        EXPECT_GT(velocity[1], velocity[0]);   // pass 2 pushed the overlapping box up
        if (points == 4)
            EXPECT_NEAR(slotImpulse[0] - (velocity[1] - velocity[0]) / h, slotImpulse[1], 1e-2f);
        else
            EXPECT_NEAR(slotImpulse[0], slotImpulse[1], 1e-3f);
    }
}

// A block whose effective mass has no inverse (a body of enormous mass and
// inertia on the fixed world) moves nothing and leaves every value finite.
TEST_F(SolverTest, SingularPointBlockStaysFinite)
{
    VT_Body *heavy = MakeBody(1.0e30f);
    float inertia[3] = {1.0e30f, 1.0e30f, 1.0e30f};
    VT_SetInertia(heavy, inertia);
    heavy->linearVelocity[0] = 1.0f;
    VT_ImpulseSlot slots[3] = {{-1, 0}, {-1, 0}, {-1, 0}};
    Step({heavy}, 0.02f, 0, [&] {
        float at[3] = {0.5f, 0.0f, 0.0f}, pivot[3] = {0.0f, 1.0f, 0.0f};
        VT_PointBlock *block = VT_AddPointRows(&context, heavy, at, VT_GetWorldBody(), pivot, slots, 0.02f, false,
                                               0.0f, 0.0f);
        ASSERT_NE(nullptr, block);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_TRUE(std::isfinite(block->invK[i][j]));
    });
    const float *words = (const float *)heavy;
    for (size_t i = 0; i < offsetof(VT_Body, flags) / sizeof(float); ++i)
        EXPECT_TRUE(std::isfinite(words[i])) << i;
    for (const VT_ImpulseSlot &slot : slots)
        EXPECT_TRUE(std::isfinite(slot.impulse));
}

// A ball hung from a fixed point by a point block swings with its physical
// pendulum's period and keeps to its anchor.
TEST_F(SolverTest, PointBlockPendulumKeepsItsPeriodAndAnchor)
{
    const float L = 1.0f, theta = 0.1f, h = 1.0f / 60.0f;
    VT_Body *ball = Ball(1.0f, 0.1f, L * sinf(theta), -L * cosf(theta), 0.0f);
    float local[3] = {-ball->transform[3][0], -ball->transform[3][1], 0.0f};
    float pivot[3] = {0.0f, 0.0f, 0.0f};
    VT_ImpulseSlot slots[3] = {{-1, 0}, {-1, 0}, {-1, 0}};
    std::vector<float> crossings;
    float worst = 0.0f;
    float lastX = ball->transform[3][0];
    for (int n = 0; n < 1000; ++n)
    {
        Step({ball}, h, n, [&] {
            float world[3];
            for (int j = 0; j < 3; ++j)
                world[j] = ball->transform[3][j] + local[0] * ball->transform[0][j] + local[1] * ball->transform[1][j] +
                           local[2] * ball->transform[2][j];
            VT_AddPointRows(&context, ball, world, VT_GetWorldBody(), pivot, slots, h, false, 0.0f, 0.0f);
        });
        float x = ball->transform[3][0];
        if (lastX < 0.0f && x >= 0.0f)
            crossings.push_back((n + (-lastX) / (x - lastX)) * h);
        lastX = x;
        float world[3];
        for (int j = 0; j < 3; ++j)
            world[j] = ball->transform[3][j] + local[0] * ball->transform[0][j] + local[1] * ball->transform[1][j];
        float d = sqrtf(world[0] * world[0] + world[1] * world[1] + world[2] * world[2]);
        worst = std::max(worst, d);
    }
    ASSERT_GE(crossings.size(), 4u);
    float period = (crossings.back() - crossings.front()) / (float)(crossings.size() - 1);
    float inertia = 0.4f * 1.0f * 0.1f * 0.1f;
    float expected = 2.0f * 3.14159265f * sqrtf((inertia + L * L) / (9.8f * L));
    EXPECT_NEAR(expected, period, expected * 0.01f);
    EXPECT_LT(worst, 0.1f);
}

// A box held on the fixed world by one-sided rows at its four lower corners
// stays put, comes to rest and is carried by exactly its weight.
TEST_F(SolverTest, BoxOnFourOneSidedRowsRestsUnderItsWeight)
{
    VT_Body *box = MakeBody(2.0f, 0.0f, 0.5f, 0.0f);
    float size[3] = {1, 1, 1}, inertia[3], volume;
    VT_BoxMassProperties(size, inertia, &volume);
    for (float &i : inertia)
        i *= 2.0f;
    VT_SetInertia(box, inertia);
    box->sleepRowThreshold = 4;
    box->rowCount = 4;
    const float h = 1.0f / 60.0f;
    VT_ImpulseSlot slots[4] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
    float corners[4][3] = {{0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}};
    float worst = 0.0f;
    for (int n = 0; n < 600; ++n)
    {
        Step({box}, h, n, [&] {
            for (int k = 0; k < 4; ++k)
            {
                float r[3], ground[3];
                for (int j = 0; j < 3; ++j)
                    r[j] = corners[k][0] * box->transform[0][j] + corners[k][1] * box->transform[1][j] +
                           corners[k][2] * box->transform[2][j];
                ground[0] = box->transform[3][0] + r[0];
                ground[1] = 0.0f;
                ground[2] = box->transform[3][2] + r[2];
                float down[3] = {0.0f, -1.0f, 0.0f};
                VT_LinearRow *row = VT_AddLinearRow(&context);
                VT_SetupLinearRow(row, box, r, VT_GetWorldBody(), ground, down, &slots[k], nullptr);
                row->lower = -10000000.0f;
                row->upper = 0.0f;
                VT_SetLimitBiasLinear(row, h, 1700.0f);
            }
        });
        float dx = fabsf(box->transform[3][0]), dy = fabsf(box->transform[3][1] - 0.5f),
              dz = fabsf(box->transform[3][2]);
        worst = std::max(worst, std::max(dx, std::max(dy, dz)));
        float t = (n + 1) * h;
        if (t < 0.5f - 1e-4f)
        {
            EXPECT_EQ(0u, box->flags & VT_BODY_AT_REST) << n;
        }
        if (t > 0.5f + h)
        {
            EXPECT_TRUE(box->flags & VT_BODY_AT_REST) << n;
        }
    }
    EXPECT_LT(worst, 0.05f);
    float carried = 0.0f;
    for (const VT_ImpulseSlot &s : slots)
        carried += -s.impulse * h;
    EXPECT_NEAR(2.0f * 9.8f * h, carried, 2.0f * 9.8f * h * 0.01f);
}
} // namespace

namespace
{
// The contact points' sweep, written as the plain component loops: the
// solver's vector form must give the same impulses and corrections to the
// bit.
void PlainPatchSweep(VT_ContactPatch *patch)
{
    VT_SolverBody *b1 = patch->body1;
    VT_SolverBody *b2 = patch->body2;
    for (int k = 0; k < patch->count; ++k)
    {
        VT_PatchPoint *p = &patch->points[k];
        float p1[4];
        VT_PointVelocity(b1->dv, b1->dw, p->r1, p1);
        float jn = VT_Dot3(patch->n, p1);
        float jt = VT_Dot3(p->t, p1);
        if (b2)
        {
            float p2[4];
            VT_PointVelocity(b2->dv, b2->dw, p->r2, p2);
            jn -= VT_Dot3(patch->n, p2);
            jt -= VT_Dot3(p->t, p2);
        }
        float ln = p->lambdaN - (jn - p->targetN) * p->invKn;
        if (ln > 0.0f)
            ln = 0.0f;
        float lt = p->lambdaT - ((ln - p->lambdaN) * p->Knt + jt - p->targetT) * p->invKt;
        float limit = -ln * patch->mu;
        lt = lt < -limit ? -limit : (lt > limit ? limit : lt);
        float dn = ln - p->lambdaN, dt = lt - p->lambdaT;
        p->lambdaN = ln;
        p->lambdaT = lt;
        for (int i = 0; i < 3; ++i)
        {
            b1->dv[i] += b1->invMass * (dn * patch->n[i] + dt * p->t[i]);
            b1->dw[i] += dn * p->i1n[i] + dt * p->i1t[i];
            if (b2)
            {
                b2->dv[i] -= b2->invMass * (dn * patch->n[i] + dt * p->t[i]);
                b2->dw[i] -= dn * p->i2n[i] + dt * p->i2t[i];
            }
        }
    }
}

// Random patches between random solver bodies (a quarter against an
// external body): copies of one start, each side linked into its own list.
struct RandomPatches
{
    std::vector<VT_SolverBody> bodies;
    std::vector<VT_ContactPatch> patches;
    std::vector<std::vector<VT_PatchPoint>> points;
    std::vector<int> ones, twos;

    RandomPatches(std::mt19937 &random, int bodyCount, int patchCount)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        auto value = [&](float scale) { return scale * u(random); };
        bodies.resize(bodyCount);
        for (VT_SolverBody &b : bodies)
        {
            b = VT_SolverBody{};
            b.invMass = 0.1f + 0.9f * fabsf(u(random));
            for (int i = 0; i < 3; ++i)
            {
                b.dv[i] = value(50.0f);
                b.dw[i] = value(5.0f);
            }
        }
        patches.resize(patchCount);
        points.resize(patchCount);
        for (int k = 0; k < patchCount; ++k)
        {
            VT_ContactPatch &patch = patches[k];
            patch = VT_ContactPatch{};
            float n[3] = {value(1.0f), value(1.0f), value(1.0f)};
            VT_Vec3Normalize(patch.n, n);
            patch.mu = fabsf(u(random));
            patch.count = 1 + (int)(random() % VT_MAX_MANIFOLD_POINTS);
            points[k].resize(patch.count);
            for (VT_PatchPoint &p : points[k])
            {
                p = VT_PatchPoint{};
                for (float *v : {p.r1, p.r2})
                    for (int i = 0; i < 3; ++i)
                        v[i] = value(10.0f);
                float t[3] = {value(1.0f), value(1.0f), value(1.0f)};
                VT_Vec3Normalize(p.t, t);
                for (float *v : {p.i1n, p.i2n, p.i1t, p.i2t})
                    for (int i = 0; i < 3; ++i)
                        v[i] = value(0.01f);
                p.lambdaN = -fabsf(value(20.0f));
                p.lambdaT = value(5.0f);
                p.targetN = value(100.0f);
                p.targetT = value(1.0f);
                p.Kn = 4.0f + fabsf(u(random));
                p.Kt = 4.0f + fabsf(u(random));
                p.Knt = value(0.3f);
                p.invKn = 1.0f / p.Kn;
                p.invKt = 1.0f / p.Kt;
            }
        }
        ones.resize(patchCount);
        twos.resize(patchCount);
        for (int k = 0; k < patchCount; ++k)
        {
            ones[k] = (int)(random() % bodyCount);
            twos[k] = random() % 4 == 0 ? -1 : (ones[k] + 1 + (int)(random() % (bodyCount - 1))) % bodyCount;
        }
        Link();
    }

    RandomPatches(const RandomPatches &other)
        : bodies(other.bodies), patches(other.patches), points(other.points), ones(other.ones), twos(other.twos)
    {
        Link();
    }

    void Link()
    {
        for (size_t k = 0; k < patches.size(); ++k)
        {
            VT_ContactPatch &patch = patches[k];
            patch.points = points[k].data();
            patch.body1 = &bodies[ones[k]];
            patch.body2 = twos[k] < 0 ? nullptr : &bodies[twos[k]];
            patch.next = k + 1 < patches.size() ? &patches[k + 1] : nullptr;
        }
    }

    void Into(VT_SolverContext *context)
    {
        context->contactPatches.head = &patches.front();
        context->contactPatches.tail = &patches.back();
    }

    // Every correction and impulse equal to the other side's, to the bit
    // (a zero's sign too), and the fourth floats of the corrections kept.
    void ExpectSame(const RandomPatches &other, int trial) const
    {
        for (size_t b = 0; b < bodies.size(); ++b)
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_TRUE(isfinite(bodies[b].dv[i]));
                ASSERT_EQ(Bits(other.bodies[b].dv[i]), Bits(bodies[b].dv[i])) << trial << " body " << b;
                ASSERT_EQ(Bits(other.bodies[b].dw[i]), Bits(bodies[b].dw[i])) << trial << " body " << b;
            }
        for (size_t k = 0; k < patches.size(); ++k)
            for (int i = 0; i < patches[k].count; ++i)
            {
                ASSERT_EQ(Bits(other.points[k][i].lambdaN), Bits(points[k][i].lambdaN)) << trial << " patch " << k;
                ASSERT_EQ(Bits(other.points[k][i].lambdaT), Bits(points[k][i].lambdaT)) << trial << " patch " << k;
            }
    }

    static uint32_t Bits(float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // Bodies at rest and points with nothing to do, their zeros of either
    // sign: a lane that subtracted an absent body's zero instead of leaving
    // it out would turn a -0 into +0.
    void Quieten(std::mt19937 &random)
    {
        auto zero = [&] { return random() % 2 ? -0.0f : 0.0f; };
        for (VT_SolverBody &b : bodies)
            for (int i = 0; i < 4; ++i)
            {
                b.dv[i] = zero();
                b.dw[i] = zero();
            }
        for (std::vector<VT_PatchPoint> &list : points)
            for (VT_PatchPoint &p : list)
            {
                p.lambdaN = zero();
                p.lambdaT = zero();
                p.targetN = random() % 2 ? zero() : p.targetN;
                p.targetT = zero();
            }
    }
};

// Swept by the solver and by the plain loops from the same start.
TEST(SolverPatchSweepTest, TheVectorSweepIsThePlainSweepToTheBit)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 50; ++trial)
    {
        RandomPatches solved(random, 6, 12);
        RandomPatches plain(solved);
        VT_SolverContext context = {};
        solved.Into(&context);
        const int sweeps = 3;
        ASSERT_EQ(sweeps + 1, VT_IterateRows(&context, sweeps, 1e-30f));
        for (int s = 0; s <= sweeps; ++s)
            for (VT_ContactPatch &patch : plain.patches)
                PlainPatchSweep(&patch);
        solved.ExpectSame(plain, trial);
    }
}

// The sub-step's sweeps, with patches that share no body solved side by
// side, against the list order: the same sweeps, corrections and impulses.
// Few bodies make long runs of patches that share one, many make groups of
// four; a threshold the changes fall under ends both on the same sweep.
TEST(SolverPatchSweepTest, PatchesSolvedSideBySideGiveTheListOrdersImpulses)
{
    std::mt19937 random(5);
    std::vector<char> arena(1 << 20);
    for (int trial = 0; trial < 80; ++trial)
    {
        const int bodyCount = trial % 3 == 0 ? 4 : (trial % 3 == 1 ? 12 : 60);
        RandomPatches grouped(random, bodyCount, 10 + trial % 50);
        if (trial % 5 == 4)
            grouped.Quieten(random);
        RandomPatches listed(grouped);
        VT_SolverContext contexts[2] = {};
        grouped.Into(&contexts[0]);
        listed.Into(&contexts[1]);
        // Room for every group's lanes, for some of them (the rest solved
        // from their points), or for the grouping alone.
        const size_t room[] = {arena.size(), 12000, 1500};
        contexts[0].arenaStart = contexts[0].arenaCursor = arena.data();
        contexts[0].arenaEnd = arena.data() + room[trial % 4 == 3 ? 1 + trial / 4 % 2 : 0];
        const float threshold = trial % 2 ? 1e-30f : 40.0f;
        int sweeps = VT_IterateRowsSideBySide(&contexts[0], 6, threshold);
        EXPECT_EQ(arena.data(), contexts[0].arenaCursor);
        ASSERT_EQ(VT_IterateRows(&contexts[1], 6, threshold), sweeps) << trial;
        grouped.ExpectSame(listed, trial);
    }
}
// Every box's pose and velocities, bit by bit, folded into one number.
uint64_t PileChecksum(const vttest::Scene &scene)
{
    uint64_t sum = 1469598103934665603ull;
    for (const VT_Body *b : scene.bodies)
    {
        const float *parts[] = {b->transform[0], b->transform[1], b->transform[2], b->transform[3],
                                b->linearVelocity, b->angularVelocity};
        for (const float *v : parts)
            for (int i = 0; i < 3; ++i)
            {
                uint32_t bits;
                memcpy(&bits, &v[i], sizeof(bits));
                sum = (sum ^ bits) * 1099511628211ull;
            }
    }
    return sum;
}

// The 200-box pile for 300 frames with the patch groups solved from their
// points, lane by lane in the thread's lane memory, and lane by lane with
// that memory held to 40 KB (the rest of the groups in the context's slice
// and, past its room, from their points), on both contact paths: the same
// poses and velocities at every frame, to the bit.
TEST(SolverPatchSweepTest, APileSolvedLaneByLaneIsThePileSolvedPointByPoint)
{
    VT_Callbacks saved = *VT_GetCallbacks();
    vttest::UseTestCallbacks();
    const uint32_t kLimits[] = {8u << 20, 8u << 20, 40u << 10};
    for (bool boxBox : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "box-box " << boxBox);
        vttest::UseBoxBoxPath(boxBox);
        std::vector<uint64_t> sums[3];
        for (int mode = 0; mode < 3; ++mode)
        {
            VT_SetPatchLanes(mode > 0);
            VT_SetLaneBlockLimit(kLimits[mode]);
            vttest::Scene scene;
            scene.AddPile();
            ASSERT_TRUE(scene.ok);
            for (int frame = 0; frame < 300; ++frame)
            {
                vttest::Scene::Step();
                sums[mode].push_back(PileChecksum(scene));
            }
        }
        VT_SetPatchLanes(true);
        VT_SetLaneBlockLimit(8u << 20);
        for (int mode = 1; mode < 3; ++mode)
        {
            for (size_t frame = 0; frame < sums[0].size(); ++frame)
                ASSERT_EQ(sums[0][frame], sums[mode][frame]) << "mode " << mode << " frame " << frame + 1;
        }
    }
    vttest::UseBoxBoxPath(false);
    VT_SetCallbacks(&saved);
}
} // namespace
