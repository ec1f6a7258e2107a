// Rigid bodies: mass properties, motion from poses, prediction, creation in
// a collision phase, destruction with their links, the contact-pair tree and
// the floors that keep every body field finite.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <random>
#include <set>

#include "tests/vt/vt_test_world.h"

namespace
{
using vttest::WorldTest;

// Mass here equals volume, that is, unit density. A sphere of radius 2 has 0.4 * 33.51032 * 2 * 2
// = 53.6165 about every axis. Box sizes are full edge lengths, not halves: 2 x 4 x 6 gives 48 / 12
// * (4 * 4 + 6 * 6) = 208 about x.
TEST(VtMassTest, SphereAndBoxTable)
{
    struct Case
    {
        bool sphere;
        // A sphere reads its radius from size[0] and leaves the other two unused.
        float size[3];
        float volume;
        float inertia[3];
    } cases[] = {
        {true, {1, 0, 0}, 4.18879f, {1.675516f, 1.675516f, 1.675516f}},
        {true, {2, 0, 0}, 33.51032f, {53.61651f, 53.61651f, 53.61651f}},
        {false, {2, 4, 6}, 48.0f, {208.0f, 160.0f, 80.0f}},
        {false, {1, 1, 1}, 1.0f, {0.16666667f, 0.16666667f, 0.16666667f}},
    };
    for (const Case &c : cases)
    {
        float inertia[3], volume;
        if (c.sphere)
            VT_SphereMassProperties(c.size[0], inertia, &volume);
        else
            VT_BoxMassProperties(c.size, inertia, &volume);
        // Tolerances are relative to the expected value, so small and large solids are held to the
        // same precision.
        EXPECT_NEAR(c.volume, volume, c.volume * 1e-6f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.inertia[i], inertia[i], c.inertia[i] * 1e-5f) << i;
    }
}

// Builds a pose whose rows are the local axes in the world, with row 3 as the position. The array
// parameter decays to a pointer, so the clear has to name the type: sizeof(t) would cover only a
// pointer. Any earlier translation in t is wiped as well.
void RotationZ(VT_Transform t, float angle)
{
    memset(t, 0, sizeof(VT_Transform));
    t[0][0] = cosf(angle);
    t[0][1] = sinf(angle);
    t[1][0] = -sinf(angle);
    t[1][1] = cosf(angle);
    t[2][2] = 1.0f;
}

TEST(VtMotionTest, VelocityFromTransforms)
{
    VT_Transform a, b;
    RotationZ(a, 0.0f);
    RotationZ(b, 0.0f);
    float linear[3], angular[3];
    VT_VelocityFromTransforms(a, b, 0.5f, linear, angular);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0.0f, linear[i]);
        EXPECT_EQ(0.0f, angular[i]);
    }
    // A quarter turn about z in half a second, moving 3 along x.
    RotationZ(b, 1.5707964f);
    b[3][0] = 3.0f;
    VT_VelocityFromTransforms(a, b, 0.5f, linear, angular);
    // 3 units in 0.5 s is 6 per second, and pi / 2 in 0.5 s is pi rad/s.
    EXPECT_FLOAT_EQ(6.0f, linear[0]);
    EXPECT_NEAR(0.0f, angular[0], 1e-5f);
    EXPECT_NEAR(0.0f, angular[1], 1e-5f);
    EXPECT_NEAR(3.1415927f, angular[2], 1e-4f);
    // The same turn from a turned start is the same motion in the world.
    RotationZ(a, 0.7f);
    RotationZ(b, 0.7f + 1.5707964f);
    VT_VelocityFromTransforms(a, b, 0.5f, linear, angular);
    EXPECT_NEAR(3.1415927f, angular[2], 1e-4f);
    // A point away from the axis moves with the turn.
    float point[3] = {1.0f, 0.0f, 0.0f};
    RotationZ(a, 0.0f);
    RotationZ(b, 1.5707964f);
    VT_PointVelocityFromTransforms(a, b, point, 0.5f, linear, angular);
    // The linear result is the angular velocity crossed with the arm at the end pose. The turn
    // carries (1, 0, 0) to (0, 1, 0), and pi about z crossed with that is (-pi, 0, 0). The
    // starting arm would give (0, pi, 0), and the straight chord over the step (-2, 2, 0).
    EXPECT_NEAR(-3.1415927f, linear[0], 1e-4f);
    EXPECT_NEAR(0.0f, linear[1], 1e-4f);
    // Turns past a third of a revolution (no positive trace) are still
    // taken the short way, in either sense.
    for (float turn : {2.0f, 2.6179938f, 3.0f, -2.6179938f})
    {
        // The trace of the relative rotation is 1 + 2 * cos(turn): 0.17 at 2.0, -0.73 at 2.618 and
        // -0.98 at 3.0, so the list covers both sides of the sign change near 2.094. With the 0.3
        // start, the end pose of the 3.0 case lies past pi although the turn itself does not.
        RotationZ(a, 0.3f);
        RotationZ(b, 0.3f + turn);
        VT_VelocityFromTransforms(a, b, 1.0f, linear, angular);
        EXPECT_NEAR(turn, angular[2], 1e-4f) << turn;
        EXPECT_NEAR(0.0f, angular[0], 1e-5f) << turn;
    }
    // A zero step gives no velocity, not an infinite one.
    VT_VelocityFromTransforms(a, b, 0.0f, linear, angular);
    // a and b still hold the loop's last pair. Dividing by the step would make the turn -2.618 /
    // 0, an infinity, and the unmoved position 0 / 0, a NaN, so both kinds are covered.
    EXPECT_TRUE(std::isfinite(angular[2]) && std::isfinite(linear[0]));
}

TEST_F(WorldTest, PredictionCapsTheTurnAndSwapsPositions)
{
    VT_Body *body = MakeBody(2.0f, 1.0f, 2.0f, 3.0f);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(0u, body->flags & VT_BODY_MOVED);
    // Until something moves the body, its predicted pose is a bitwise copy of the current one.
    EXPECT_EQ(0, memcmp(body->transform, body->predictedTransform, sizeof(VT_Transform)));
    EXPECT_EQ(-9.8f, body->gravityReference[1]);
    EXPECT_EQ(1000.0f, body->maxSpeed);
    EXPECT_EQ(1000.0f, body->energy);
    EXPECT_FLOAT_EQ(1.0f / 29.5f, body->maxIslandStep);

    body->angularVelocity[2] = 100.0f;
    body->linearVelocity[0] = 10.0f;
    VT_PredictBody(body, 0.05f);
    // 100 rad/s over 0.05 s would be 5 rad: the turn stops at 35 degrees.
    float turned = atan2f(body->predictedTransform[0][1], body->predictedTransform[0][0]);
    EXPECT_NEAR(0.6108652f, turned, 1e-5f);
    // Capping the turn does not shorten the translation: 1 + 10 * 0.05 = 1.5, and motionFraction
    // remains 1.
    EXPECT_FLOAT_EQ(1.5f, body->predictedTransform[3][0]);
    EXPECT_FLOAT_EQ(0.5f, body->displacement[0]);
    EXPECT_EQ(1.0f, body->motionFraction);
    // The start stays in otherPosition's place: the two are exchanged.
    EXPECT_FLOAT_EQ(1.0f, body->otherPosition[0]);
    EXPECT_FLOAT_EQ(1.0f, body->transform[3][0]);

    // A small turn predicted and read back gives the same angular velocity.
    VT_Body *spin = MakeBody();
    spin->angularVelocity[0] = 0.3f;
    spin->angularVelocity[1] = -0.2f;
    spin->angularVelocity[2] = 0.5f;
    // The speed is sqrt(0.09 + 0.04 + 0.25), about 0.62 rad/s, so the turn is about 0.06 rad. That
    // is far below the 35 degree cap, which would otherwise spoil the round trip.
    VT_PredictBody(spin, 0.1f);
    float linear[3], angular[3];
    VT_VelocityFromTransforms(spin->transform, spin->predictedTransform, 0.1f, linear, angular);
    EXPECT_NEAR(0.3f, angular[0], 1e-4f);
    EXPECT_NEAR(-0.2f, angular[1], 1e-4f);
    EXPECT_NEAR(0.5f, angular[2], 1e-4f);
}

TEST_F(WorldTest, BodiesMadeInACollisionPhaseArePredictedAtOnce)
{
    VT_World *world = VT_GetWorld();
    // The phase is set up by hand through the flag and the sub-step length, because creation reads
    // both to decide whether and how far to predict.
    world->flags |= VT_WORLD_IN_COLLISION;
    world->subStepLength = 0.1f;
    VT_Body *body = VT_CreateBody();
    VT_Transform t;
    Identity(t, 0.0f, 5.0f, 0.0f);
    float inertia[3] = {1, 1, 1}, velocity[3] = {0, 0, 20}, zero[3] = {};
    VT_InitBody(body, 1.0f, inertia, t, velocity, zero, 2);
    EXPECT_EQ((uint32_t)VT_BODY_MOVED, body->flags);
    // No prediction is requested explicitly: initialisation alone carries z from 0 to 20 * 0.1 =
    // 2.
    EXPECT_FLOAT_EQ(2.0f, body->predictedTransform[3][2]);
    EXPECT_EQ(2, body->sleepRowThreshold);

    VT_Transform host;
    Identity(host, 1.0f, 0.0f, 0.0f);
    VT_KinematicBody *kinematic = VT_CreateKinematicBody();
    VT_InitKinematicBody(kinematic, host);
    // The flags are compared whole, so a stray extra bit fails as well as a missing one.
    EXPECT_EQ((uint32_t)(VT_BODY_KINEMATIC | VT_BODY_MOVED), kinematic->body.flags);
    EXPECT_EQ(0.0f, kinematic->body.invMass);
    EXPECT_EQ(kinematic, VT_FindKinematicBody(host));
    // Clearing the flags ends the phase, and the change of followed transform below runs outside
    // it.
    world->flags = 0;

    VT_Transform own;
    Identity(own, 7.0f, 0.0f, 0.0f);
    VT_SetKinematicTransform(kinematic, own);
    // This compares pointers. The pose is copied into the body's own storage and followed there,
    // so the caller's local need not outlive the call, and a lookup by host no longer finds the
    // body.
    EXPECT_EQ(kinematic->ownTransform, kinematic->body.kinematic.followedTransform);
    EXPECT_EQ(7.0f, kinematic->body.kinematic.followedTransform[3][0]);
    EXPECT_EQ(nullptr, VT_FindKinematicBody(host));
}

TEST_F(WorldTest, DestroyingABodyFreesEveryLinkThatNamesIt)
{
    VT_Body *a = MakeBody();
    VT_Body *b = MakeBody();
    VT_Body *c = MakeBody();
    VT_HingeConstraint *hinge = VT_CreateHingeConstraint(a, b, 0);
    VT_CreateJointConstraint(c, b, 0);
    VT_CreatePointConstraint(a, VT_GetWorldBody(), 0);
    VT_GetContactPair(b, a);
    VT_GetContactPair(a, c);
    ASSERT_NE(nullptr, hinge);
    // b takes the hinge, the joint and its pair with a along with it. The point between a and the
    // world and the pair of a and c do not name b and must survive.
    VT_DestroyBody(b);
    EXPECT_EQ(0, VT_GetHingeConstraintCount());
    EXPECT_EQ(0, VT_GetJointConstraintCount());
    EXPECT_EQ(1, VT_GetPointConstraintCount());
    EXPECT_EQ(1, VT_GetContactPairCount());
    EXPECT_EQ(nullptr, VT_FindContactPair(a, b));
    // The pair was made as (a, c) and is looked up as (c, a): argument order does not matter to
    // the search.
    EXPECT_NE(nullptr, VT_FindContactPair(c, a));
    // The world body, although usable in constraints, is not in this count.
    EXPECT_EQ(2, VT_GetBodyCount());

    // Links to kinematic bodies: of one body, then of all.
    VT_Transform host;
    Identity(host);
    VT_KinematicBody *k = VT_CreateKinematicBody();
    VT_InitKinematicBody(k, host);
    VT_CreateDistanceConstraint(a, &k->body, 0);
    VT_CreateDistanceConstraint(c, &k->body, 0);
    VT_CreateDistanceConstraint(a, c, 0);
    // Only the link from a to k goes. The link from c to k and the one between a and c remain,
    // which makes the 2 below.
    VT_FreeKinematicLinksOf(a);
    EXPECT_EQ(2, VT_GetDistanceConstraintCount());
    VT_CountBodyConstraints();
    EXPECT_EQ(1, k->body.constraintCount);
    EXPECT_EQ(3, a->constraintCount); // the point, the pair with c, the distance to c
    // k is kept because c still holds it, as the count of 1 just taken shows.
    VT_FreeUnusedKinematicBodies();
    EXPECT_EQ(1, VT_GetKinematicBodyCount());
    VT_FreeKinematicLinks();
    EXPECT_EQ(1, VT_GetDistanceConstraintCount());
    // The counts are refreshed before unused bodies are swept, so that k is seen with no links
    // left and is released.
    VT_CountBodyConstraints();
    VT_FreeUnusedKinematicBodies();
    EXPECT_EQ(0, VT_GetKinematicBodyCount());
    // One distance constraint, one point constraint and one contact pair are still alive here, so
    // each zero below is a real change.
    VT_ClearAll();
    EXPECT_EQ(0, VT_GetDistanceConstraintCount());
    EXPECT_EQ(0, VT_GetPointConstraintCount());
    EXPECT_EQ(0, VT_GetContactPairCount());
    EXPECT_EQ(nullptr, VT_GetWorld()->pairTreeRoot);
}

TEST_F(WorldTest, RowCountsFromWheelsAndManifolds)
{
    VT_Body *a = MakeBody();
    VT_Body *b = MakeBody();
    VT_WheelConstraint *wheel = VT_CreateWheelConstraint(a, b, 0);
    wheel->flags = 0x01;
    // A wheel without a second body and with clear flags still counts as a constraint of a, but
    // adds no row.
    VT_CreateWheelConstraint(a, nullptr, 0)->flags = 0;
    VT_ContactPair *pair = VT_GetContactPair(a, b);
    // Zero initialisation leaves the next pointers null, which ends both lists built below: m[0]
    // and m[1] with 2 + 3 points, and m[2] alone with 4.
    VT_Manifold m[3] = {};
    m[0].pointCount = 2;
    m[0].next = &m[1];
    m[1].pointCount = 3;
    m[2].pointCount = 4;
    pair->currentManifolds = &m[0];
    pair->previousManifolds = &m[2];
    VT_CountBodyConstraints();
    EXPECT_EQ(3, a->constraintCount);
    EXPECT_EQ(2, b->constraintCount);
    // One row comes from the flagged wheel, and the pair adds max(2 + 3, 4) = 5 to both of its
    // bodies.
    EXPECT_EQ(1 + 5, a->rowCount);
    EXPECT_EQ(1 + 5, b->rowCount);
    // The larger of the two lists counts, whichever it is.
    pair->currentManifolds = &m[2];
    pair->previousManifolds = &m[0];
    VT_CountBodyConstraints();
    // Each count starts afresh: the result is 6 again, not 6 added to the previous 6.
    EXPECT_EQ(1 + 5, a->rowCount);
    m[2].pointCount = 7;
    VT_CountBodyConstraints();
    EXPECT_EQ(1 + 7, a->rowCount);
}

TEST_F(WorldTest, ContactPairsKeepTheirFirstOrderAndTheTreeStaysBalanced)
{
    VT_Body *a = MakeBody();
    VT_Body *b = MakeBody();
    VT_ContactPair *ab = VT_GetContactPair(b, a);
    ASSERT_NE(nullptr, ab);
    EXPECT_EQ(ab, VT_GetContactPair(a, b));
    EXPECT_EQ(b, ab->bodyA);
    EXPECT_EQ(a, ab->bodyB);
    EXPECT_EQ(1, VT_GetContactPairCount());
    VT_FreeContactPair(ab);
    // Freeing null is accepted and changes nothing.
    VT_FreeContactPair(nullptr);
    EXPECT_EQ(0, VT_GetContactPairCount());
    EXPECT_EQ(nullptr, VT_FindContactPair(a, b));

    // 2,304 ascending keys: the tree stays within 1.45 log2 n.
    std::vector<VT_ContactPair *> pairs;
    for (int i = 0; i < 2304; ++i)
    {
        // The second bodies are made-up addresses 16 bytes apart with no object behind them.
        // Creating, finding and freeing a pair may therefore use body pointers only as key values;
        // reading through one would crash here.
        VT_ContactPair *pair = VT_GetContactPair(a, (VT_Body *)(uintptr_t)(0x10000000u + 16u * i));
        ASSERT_NE(nullptr, pair);
        pairs.push_back(pair);
    }
    // The limit is (int)(1.45 * 11.17) = 16. Without rebalancing, ascending keys would form a
    // chain 2,304 nodes high.
    int limit = (int)(1.45 * log2(2304.0));
    EXPECT_LE(VT_TreeHeight(VT_GetWorld()->pairTreeRoot), limit);

    // Removing in a shuffled order keeps it balanced and every other pair found.
    std::mt19937 random(7);
    // The fixed seed makes the order repeat from run to run, but std::shuffle may order
    // differently in another standard library, so nothing below depends on a particular order.
    std::shuffle(pairs.begin(), pairs.end(), random);
    std::set<VT_ContactPair *> gone;
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        VT_FreeContactPair(pairs[i]);
        gone.insert(pairs[i]);
        if (i % 97 == 0)
        {
            int n = (int)(pairs.size() - i - 1);
            if (n > 1)
            {
                // The 2 and the extra level are slack for smaller trees. At the last check 72
                // pairs remain and the limit is 9 + 1 = 10.
                EXPECT_LE(VT_TreeHeight(VT_GetWorld()->pairTreeRoot), (int)(1.45 * log2((double)n + 2)) + 1) << i;
            }
            for (VT_ContactPair *p : pairs)
                ASSERT_EQ(gone.count(p) ? nullptr : p, VT_FindContactPair(p->bodyA, p->bodyB)) << i;
        }
    }
    EXPECT_EQ(nullptr, VT_GetWorld()->pairTreeRoot);
    EXPECT_EQ(0, VT_GetContactPairCount());
}

// Mixed inserts and removals with a check of every node's balance.
int CheckBalances(const VT_TreeNode *node, bool *ok)
{
    if (!node)
        return 0;
    int l = CheckBalances(node->left, ok);
    int r = CheckBalances(node->right, ok);
    // The stored balance must equal right height minus left height as measured from the leaves, so
    // a stale value is caught even where the tree's shape is fine. The flag is only ever cleared,
    // so the caller has to start it as true.
    if (node->balance != r - l || r - l > 1 || r - l < -1)
        *ok = false;
    return 1 + std::max(l, r);
}

TEST(VtTreeTest, RandomInsertsAndRemovalsKeepEveryBalanceTrue)
{
    // The tree links these elements in place, so the vector is sized once and must not grow while
    // nodes are in the tree.
    std::vector<VT_TreeNode> nodes(3000);
    VT_TreeNode *root = nullptr;
    std::mt19937 random(11);
    std::vector<int> in;
    for (int round = 0; round < 20000; ++round)
    {
        // Each round toggles one node: it is inserted if absent and removed if present, with `in`
        // as the independent record of what the tree should hold.
        int i = (int)(random() % nodes.size());
        auto at = std::find(in.begin(), in.end(), i);
        if (at == in.end())
        {
            // The first key word takes only seven values, so many nodes tie on it and the second
            // word must decide: 3 and 10 both have 3 first. The index in the second word keeps
            // every key unique.
            nodes[i].key[0] = (uint32_t)(i % 7);
            nodes[i].key[1] = (uint32_t)i;
            ASSERT_TRUE(VT_TreeInsert(&root, &nodes[i]));
            ASSERT_FALSE(VT_TreeInsert(&root, &nodes[i])) << "a key is held once";
            in.push_back(i);
        }
        else
        {
            ASSERT_TRUE(VT_TreeRemove(&root, nodes[i].key));
            ASSERT_FALSE(VT_TreeRemove(&root, nodes[i].key));
            in.erase(at);
        }
        if (round % 500 == 0)
        {
            bool ok = true;
            CheckBalances(root, &ok);
            ASSERT_TRUE(ok) << round;
            for (int j : in)
                ASSERT_EQ(&nodes[j], VT_TreeFind(root, nodes[j].key));
        }
    }
}

// Whatever a host hands in, no body field becomes NaN or infinite.
TEST_F(WorldTest, ZeroAndBadInputsLeaveEveryBodyFieldFinite)
{
    struct Case
    {
        const char *name;
        float mass;
        float inertia[3];
        float vector[3];
    } cases[] = {
        {"zero mass", 0.0f, {1, 1, 1}, {1, 0, 0}},
        {"negative mass", -3.0f, {1, 1, 1}, {1, 0, 0}},
        {"NaN mass", NAN, {1, 1, 1}, {1, 0, 0}},
        {"zero inertia", 1.0f, {0, 0, 0}, {1, 0, 0}},
        {"NaN inertia", 1.0f, {NAN, 1, -1}, {1, 0, 0}},
        {"zero vector", 1.0f, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        VT_Body *body = VT_CreateBody();
        ASSERT_NE(nullptr, body);
        VT_Transform t;
        Identity(t);
        float zero[3] = {};
        VT_InitBody(body, c.mass, c.inertia, t, zero, zero, 1);
        // The same bad values go in again through the setters, so initialisation and later changes
        // must both keep them out.
        VT_SetMass(body, c.mass);
        VT_SetInertia(body, c.inertia);
        float normal[4], perpendicular[4];
        VT_Vec3Normalize(normal, c.vector);
        VT_Vec3Perpendicular(perpendicular, c.vector);
        VT_ApplyForceAtPoint(body, normal, perpendicular, 1.0f);
        VT_PredictBody(body, 0.05f);
        const float *words = (const float *)body;
        // Everything ahead of flags is read as raw floats. A pointer or integer placed there could
        // look like a NaN, and a float field added after flags would escape the check.
        for (size_t i = 0; i < offsetof(VT_Body, flags) / sizeof(float); ++i)
            EXPECT_TRUE(std::isfinite(words[i])) << c.name << " word " << i;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(std::isfinite(normal[i])) << c.name;
            EXPECT_TRUE(std::isfinite(perpendicular[i])) << c.name;
        }
        // Zero, negative and NaN masses must still leave a movable body; an inverse mass of 0 is
        // what the kinematic body has.
        EXPECT_GT(body->invMass, 0.0f) << c.name;
        VT_DestroyBody(body);
    }
    float centre[3], momentum[3], mass;
    // Neither the world body nor a null entry contributes mass, so the centre must not come from
    // dividing by the zero total.
    VT_Body *group[2] = {VT_GetWorldBody(), nullptr};
    VT_GroupCentreOfMass(group, 2, centre, momentum, &mass);
    EXPECT_EQ(0.0f, mass);
    EXPECT_TRUE(std::isfinite(centre[0]));
}

TEST(VtVectorTest, PerpendicularFallsBackAcrossAxes)
{
    struct Case
    {
        float v[3];
        float expected[3];
    } cases[] = {
        {{1, 0, 0}, {0, 0, 1}},  // (0, z, -y) too short: (-z, 0, x)
        {{0, 1, 0}, {0, 0, -1}}, // (0, z, -y)
        {{0, 0, 2}, {0, 1, 0}},
    };
    for (const Case &c : cases)
    {
        float out[3];
        VT_Vec3Perpendicular(out, c.v);
        // The result has unit length whatever the input's: (0, 0, 2) gives (0, 2, 0), scaled to
        // (0, 1, 0).
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.expected[i], out[i], 1e-6f) << i;
    }
    // Points are four floats apart with the fourth ignored, so these are (1, 2, 3) and (-1, 4, 0).
    float points[8] = {1, 2, 3, 0, -1, 4, 0, 0};
    float mins[3], maxs[3], centre[3], radius;
    VT_PointsBounds(points, 2, mins, maxs);
    EXPECT_EQ(-1.0f, mins[0]);
    EXPECT_EQ(4.0f, maxs[1]);
    VT_PointsBoundingSphere(points, 2, &radius, centre);
    EXPECT_FLOAT_EQ(1.5f, centre[2]);
    // The sphere is centred on the bounds' middle, with z at (3 + 0) / 2 = 1.5, and reaches the
    // corners of the half extents 1, 1 and 1.5.
    EXPECT_NEAR(sqrtf(1 + 1 + 2.25f), radius, 1e-5f);
}
} // namespace
