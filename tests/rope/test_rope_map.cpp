// The map's ropes: made from the level's rope constraints, settled, kept
// above the floor by world collision, asleep when still; and the joints of
// ropes hung from props, broken by damage or released by index.
#include "tests/dynent/dynent_test_support.h"
#include "tests/rope/rope_test_support.h"

using namespace dynenttest;
using namespace ropetest;

namespace
{
std::string Crate(const std::string &origin, const std::string &name, const std::string &health = "")
{
    Keys keys = {{"model", "xmodel/crate"}, {"origin", origin}, {"targetname", name}, {"spawnflags", "16"}};
    if (!health.empty())
    {
        keys.push_back({"type", "destruct"});
        keys.push_back({"health", health});
    }
    return Entity("dyn_model", keys);
}

std::string Null(const std::string &name, const std::string &origin)
{
    return Entity("info_null", {{"targetname", name}, {"origin", origin}});
}

class MapRopeTest : public DynEntTest
{
protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        Phys_Init();
        AddModel("crate");
        ResetRopeWorld();
    }
    void TearDown() override
    {
        Rope_FreeAll();
        DynEntCl_Shutdown(0);
        DynEntTest::TearDown();
    }
    void LoadRopes(const std::string &entities)
    {
        cmtest::Raised raised = Load(entities);
        ASSERT_EQ(raised.code, -1) << raised.message;
        DynEntCl_InitEntities();
        DynEntCl_CreateMapRopes();
    }
    static MapConstraint &Constraint(int i) { return (*Lists().constraints)[i]; }
    static DynEntClient *Client(const char *name) { return &Lists().clients[DYNENT_LIST_MODEL][Id(name)]; }
    static PhysObj *Wake(const char *name)
    {
        return DynEntCl_CreatePhysObj(DynEnt_GetDef(Id(name)), Client(name), DynEnt_GetPose(Id(name)));
    }
    // The lowest point of the rope, where it is or where it was a step ago.
    static float Lowest(const Rope *rope)
    {
        float low = 1e30f;
        for (int i = 0; i < rope->pointCount; ++i)
            low = fminf(low, fminf(rope->points[i].pos.z, rope->points[i].prev.z));
        return low;
    }
    int time = 0;
    void Frame()
    {
        time += 50;
        Rope_UpdateAll(time);
    }
};

// Over the sample world's floor (its top at z 0, 64 units each way).
TEST_F(MapRopeTest, ARopeBetweenTwoNullsSettlesStaysAboveTheFloorAndSleeps)
{
    LoadRopes(Null("left", "-48 0 48") + Null("right", "48 0 48") +
              Entity("rope", {{"origin", "0 0 48"},
                              {"target", "left"},
                              {"target2", "right"},
                              {"distance", "110"},
                              {"spawnflags", "1"}}));
    const Rope *rope = Rope_Get(0);
    ASSERT_TRUE(rope->live);
    EXPECT_EQ(Constraint(0).ropeIndex, 0);
    EXPECT_EQ(rope->mapRope, 1);
    EXPECT_EQ(rope->pointCount, 4);
    EXPECT_FLOAT_EQ(rope->tension, 0.9f);
    EXPECT_FLOAT_EQ(rope->width, 1.8f);
    EXPECT_TRUE(rope->flags & ROPE_COLLIDE_WORLD);
    EXPECT_EQ(rope->stepCount, ROPE_SETTLE_STEPS);
    EXPECT_GT(rope->settledCount, ROPE_SLEEP_STEPS) << "settled in its 200 steps";
    EXPECT_FALSE(rope->flags & ROPE_ASLEEP) << "no curve drawn yet";
    const RopeConstraint *left = AnchorAt(rope, 0), *right = AnchorAt(rope, 3);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->kind, ROPE_ANCHOR_WORLD);
    EXPECT_EQ(right->point.x, 48.0f);
    float sag = Lowest(rope);
    EXPECT_LT(sag, 40.0f);
    EXPECT_GT(sag, 0.0f);

    // A blast from above throws it onto the floor, which holds it.
    Rope_ExplosionImpulseAll(Vec3{0, 0, 120}, 50, 200, 600, 300);
    bool touched = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        Frame();
        ASSERT_GE(Lowest(rope), -0.01f) << "frame " << frame;
        for (int i = 0; i < rope->pointCount; ++i)
            touched |= (rope->points[i].flags & ROPE_POINT_TOUCHED) != 0;
    }
    EXPECT_TRUE(touched) << "it reached the floor";

    // Drawn twice and still, it sleeps after 30 settled steps.
    Rope_DrawAll(0);
    Rope_DrawAll(0);
    int frames = 0;
    while (!(rope->flags & ROPE_ASLEEP) && frames < 300)
    {
        Frame();
        ++frames;
        ASSERT_GE(Lowest(rope), -0.01f);
    }
    ASSERT_TRUE(rope->flags & ROPE_ASLEEP);
    EXPECT_GE(frames, ROPE_SLEEP_STEPS + 1);
    int steps = rope->stepCount;
    Frame();
    EXPECT_EQ(rope->stepCount, steps);
}

TEST_F(MapRopeTest, ARopeWhoseEndsMeetIsAnchoredAtItsFirstPointOnly)
{
    LoadRopes(Entity("rope", {{"origin", "0 0 200"}}) +
              Entity("rope", {{"origin", "0 0 200"}, {"width", "3"}, {"force_scale", "2"}}));
    for (int index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        const Rope *rope = Rope_Get(index);
        ASSERT_TRUE(rope->live);
        EXPECT_EQ(rope->pointCount, 4) << "length 100";
        EXPECT_EQ(rope->constraintCount, 3 + 1);
        ASSERT_NE(AnchorAt(rope, 0), nullptr);
        EXPECT_EQ(AnchorAt(rope, 3), nullptr);
        EXPECT_NEAR(rope->points[3].pos.z, 200.0f - 90.0f, 2.0f) << "hangs straight down";
        EXPECT_EQ(Constraint(index).ropeIndex, index);
    }
    EXPECT_FLOAT_EQ(Rope_Get(1)->width, 3.0f);
    EXPECT_EQ(rope_glob.ropeCount, 2);
}

// Two point joints first, then a rope from a null down to a crate: three map
// constraints, one map rope.
std::string PropsAndRope(const std::string &ropeHealth)
{
    Keys rope = {{"origin", "0 128 128"}, {"target", "top"}, {"target2", "hung"}};
    if (!ropeHealth.empty())
        rope.push_back({"health", ropeHealth});
    return Crate("-160 0 0", "a") + Crate("-112 0 0", "b") +
           Entity("dyn_pointconstraint", {{"origin", "-136 0 16"}, {"target", "a"}, {"target2", "b"}}) +
           Entity("dyn_pointconstraint", {{"origin", "-136 0 24"}, {"target", "a"}, {"target2", "b"}}) +
           Null("top", "0 128 248") + Crate("0 128 96", "hung", "100") + Entity("rope", rope);
}

TEST_F(MapRopeTest, FreeingARopeConstraintTellsMapRopesFromCommandRopesByTheMapRopeCount)
{
    LoadRopes(PropsAndRope(""));
    ASSERT_EQ(*Lists().constraintCount, 3);
    MapConstraint &rope = Constraint(2);
    ASSERT_EQ(rope.kind, MAP_CONSTRAINT_ROPE);
    ASSERT_EQ(rope.ropeIndex, 0);
    const Rope *made = Rope_Get(0);
    const RopeConstraint *onCrate = AnchorAt(made, made->pointCount - 1);
    ASSERT_NE(onCrate, nullptr);
    EXPECT_EQ(onCrate->kind, ROPE_ANCHOR_DYNENT);
    EXPECT_EQ(onCrate->id, Id("hung"));

    ASSERT_NE(Wake("hung"), nullptr);
    ASSERT_NE(rope.joint, nullptr) << "the rope's distance joint between the crate and the world";
    int joints = VT_GetWorld()->distanceConstraints.liveCount;

    // Rope 1 is the first command rope: its joint is the ragdolls'.
    G_FreeRopeConstraint(1);
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 1);
    EXPECT_EQ(Ragdoll_LastFreedRopeJoint(), 2);
    EXPECT_NE(rope.joint, nullptr);

    G_FreeRopeConstraint(0);
    EXPECT_EQ(rope.joint, nullptr);
    EXPECT_EQ(VT_GetWorld()->distanceConstraints.liveCount, joints - 1);
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 1);
}

TEST_F(MapRopeTest, DamagePastTheBreakHealthDropsTheRopesFirstAnchor)
{
    LoadRopes(PropsAndRope("30"));
    MapConstraint &rope = Constraint(2);
    ASSERT_NE(Wake("hung"), nullptr);
    ASSERT_NE(rope.joint, nullptr);
    const Rope *made = Rope_Get(0);
    int constraints = made->constraintCount;
    ASSERT_NE(AnchorAt(made, 0), nullptr);

    Client("hung")->health = 70;
    DynEntCl_BreakConstraints(Client("hung"), DynEnt_GetDef(Id("hung")));
    EXPECT_EQ(made->constraintCount, constraints) << "30 damage holds";
    Client("hung")->health = 69;
    DynEntCl_BreakConstraints(Client("hung"), DynEnt_GetDef(Id("hung")));
    EXPECT_EQ(rope.joint, nullptr);
    EXPECT_EQ(rope.ropeIndex, -1);
    EXPECT_EQ(made->constraintCount, constraints - 1);
    EXPECT_EQ(AnchorAt(made, 0), nullptr) << "the rope lets go of the null";
    EXPECT_NE(AnchorAt(made, made->pointCount - 1), nullptr);
}

// A rope made by server command on an entity that carries a physics object
// holds the body by a distance joint of the rope's length; freeing or
// remaking the rope lets go of it.
TEST_F(MapRopeTest, ACommandRopeOnAPhysicsEntityHoldsItsBodyByAJoint)
{
    LoadRopes("");
    physTime = physPrevTime = 0;
    PhysPreset preset = {};
    preset.mass = 1.0f;
    const Axis3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const float half[3] = {2, 2, 2}, centre[3] = {0, 0, 0};
    PhysObj *obj = Phys_ObjCreate(PHYS_OBJ_KIND_GENERAL, Vec3{}, &preset, Vec3{0, 0, 100}, identity,
                                  Phys_CreateBoxGeom(half, centre, 0, 0, 0), -1);
    ASSERT_NE(obj, nullptr);
    centity *hung = CG_GetEntity(0, 40);
    hung->origin = Vec3{0, 0, 100};
    hung->angles = Vec3{};
    hung->physObj = obj;
    centity *plain = CG_GetEntity(0, 41);
    plain->origin = Vec3{50, 0, 100};
    plain->physObj = nullptr;
    int joints = VT_GetWorld()->distanceConstraints.liveCount;

    ASSERT_TRUE(Command({"#", "76", "7", "80", "0", "0", "180", "0", "0", "0", "41", "0", "0"}));
    EXPECT_EQ(Rope_Get(7)->hasJoint, 0) << "no body, no joint";
    ASSERT_TRUE(Command({"#", "76", "5", "80", "0", "0", "180", "0", "0", "0", "40", "0", "0"}));
    const Rope *rope = Rope_Get(5);
    ASSERT_EQ(rope->hasJoint, 1);
    ASSERT_EQ(VT_GetWorld()->distanceConstraints.liveCount, joints + 1);
    const VT_DistanceConstraint *joint = rope->joint;
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->header.bodyA, obj->body);
    EXPECT_EQ(joint->header.bodyB, VT_GetWorldBody());
    EXPECT_FLOAT_EQ(joint->maxLength, 80.0f);
    EXPECT_FLOAT_EQ(joint->minLength, 0.0f);
    EXPECT_NEAR(joint->anchorB[2], 180.0f, 1e-3f) << "the world end at the rope's start";
    // The body end, placed by the body's frame, is the rope's end.
    const VT_Transform &t = obj->body->transform;
    for (int k = 0; k < 3; ++k)
    {
        float placed = t[3][k];
        for (int r = 0; r < 3; ++r)
            placed += joint->anchorA[r] * t[r][k];
        EXPECT_NEAR(placed, rope->end[k], 1e-3f) << k;
    }

    // A second of falling: the joint keeps the box at the rope's length
    // below its start, far above the floor it would land on.
    for (int frame = 1; frame <= 20; ++frame)
        Phys_RunToTime(frame * 50);
    EXPECT_GT(obj->body->transform[3][2], 90.0f);

    // Remade over the same index, to a world end: the old joint goes with the old rope.
    ASSERT_TRUE(Command({"#", "76", "5", "80", "0", "0", "180", "0", "0", "100", "1023", "0", "0"}));
    EXPECT_EQ(Rope_Get(5)->hasJoint, 0);
    EXPECT_EQ(VT_GetWorld()->distanceConstraints.liveCount, joints);
    ASSERT_TRUE(Command({"#", "76", "5", "80", "0", "0", "180", "0", "0", "0", "40", "0", "0"}));
    ASSERT_TRUE(Command({"#", "76", "5", "80", "0", "0", "180", "0", "0", "0", "40", "0", "0"}));
    EXPECT_EQ(VT_GetWorld()->distanceConstraints.liveCount, joints + 1) << "one joint for the rope made twice";
    ASSERT_TRUE(Command({"#", "80", "5"}));
    EXPECT_EQ(Rope_Get(5)->hasJoint, 0);
    EXPECT_EQ(Rope_Get(5)->joint, nullptr);
    EXPECT_EQ(VT_GetWorld()->distanceConstraints.liveCount, joints);
    EXPECT_EQ(Ragdoll_FreedRopeJointCount(), 1) << "the ragdolls are still asked";
    for (int frame = 21; frame <= 40; ++frame)
        Phys_RunToTime(frame * 50);
    EXPECT_LT(obj->body->transform[3][2], 50.0f) << "let go, the box falls";

    hung->physObj = nullptr;
    Phys_ObjDestroy(PHYS_OBJ_KIND_GENERAL, obj);
}
}   // namespace
