// The joints of the map's constraints: made once when a prop wakes with its
// partner, broken by damage past their break health, freed with the bodies.
#include "tests/dynent/dynent_test_support.h"

using namespace dynenttest;

namespace
{
std::string Crate(const std::string &origin, const std::string &name)
{
    return Entity("dyn_model", {{"model", "xmodel/crate"},
                                {"origin", origin},
                                {"targetname", name},
                                {"type", "destruct"},
                                {"health", "100"},
                                {"spawnflags", "16"}});
}

class JointTest : public DynEntTest
{
protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        Phys_Init();
        AddModel("crate");
    }
    void TearDown() override
    {
        DynEntCl_Shutdown(0);
        DynEntTest::TearDown();
    }
    // Two crates side by side joined by the constraint entity of the keys.
    void LoadPair(const std::string &constraint)
    {
        cmtest::Raised raised = Load(Crate("0 0 0", "a") + Crate("64 0 0", "b") + constraint);
        ASSERT_EQ(raised.code, -1) << raised.message;
        ASSERT_EQ(*Lists().constraintCount, 1);
        DynEntCl_InitEntities();
    }
    static DynEntDef *Def(const char *name) { return DynEnt_GetDef(Id(name)); }
    static DynEntClient *Client(const char *name) { return &Lists().clients[DYNENT_LIST_MODEL][Id(name)]; }
    static PhysObj *Wake(const char *name)
    {
        return DynEntCl_CreatePhysObj(Def(name), Client(name), DynEnt_GetPose(Id(name)));
    }
    static MapConstraint &Joint() { return (*Lists().constraints)[0]; }
    static int LivePoints() { return VT_GetWorld()->pointConstraints.liveCount; }
};

const char *const kPoint = "dyn_pointconstraint";

TEST_F(JointTest, WakingOnePropWakesItsPartnerAndMakesTheJointOnce)
{
    LoadPair(Entity(kPoint, {{"origin", "32 0 16"}, {"target", "a"}, {"target2", "b"}, {"health", "30"}}));
    ASSERT_EQ(Client("a")->physObj, nullptr);
    ASSERT_EQ(Client("b")->physObj, nullptr);
    int before = LivePoints();
    ASSERT_NE(Wake("a"), nullptr);
    ASSERT_NE(Client("b")->physObj, nullptr) << "the partner wakes with it";
    EXPECT_EQ(LivePoints(), before + 1);
    auto *point = (VT_PointConstraint *)Joint().joint;
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->header.bodyA, Client("a")->physObj->body);
    EXPECT_EQ(point->header.bodyB, Client("b")->physObj->body);
    // Both anchors lie on the pivot between the crates, each in its body's frame.
    const VT_Transform &ta = Client("a")->physObj->body->transform;
    const VT_Transform &tb = Client("b")->physObj->body->transform;
    const float pivot[3] = {32, 0, 16};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(ta[3][k] + point->anchorA[k], tb[3][k] + point->anchorB[k], 0.01f) << k;
        EXPECT_NEAR(ta[3][k] + point->anchorA[k], pivot[k], 0.01f) << k;
    }
    DynEnt_CreateConstraints(Def("b"));
    DynEnt_CreateConstraints(Def("a"));
    EXPECT_EQ(LivePoints(), before + 1);
    EXPECT_EQ(Joint().joint, point);
}

TEST_F(JointTest, BreakHealthHoldsAtItsValueAndBreaksPastIt)
{
    LoadPair(Entity(kPoint, {{"origin", "32 0 16"}, {"target", "a"}, {"target2", "b"}, {"health", "30"}}));
    int before = LivePoints();
    ASSERT_NE(Wake("b"), nullptr);
    ASSERT_NE(Joint().joint, nullptr);
    Client("a")->health = 70;
    DynEntCl_BreakConstraints(Client("a"), Def("a"));
    EXPECT_NE(Joint().joint, nullptr) << "30 damage holds";
    Client("a")->health = 69;
    DynEntCl_BreakConstraints(Client("a"), Def("a"));
    EXPECT_EQ(Joint().joint, nullptr) << "31 damage breaks";
    EXPECT_EQ(LivePoints(), before);

    // Woken again, the damaged partner keeps the joint from being made.
    DynEntCl_DestroyPhysObj(Client("a"), Def("a"));
    DynEntCl_DestroyPhysObj(Client("b"), Def("b"));
    ASSERT_NE(Wake("b"), nullptr);
    EXPECT_NE(Client("a")->physObj, nullptr);
    EXPECT_EQ(Joint().joint, nullptr);
    EXPECT_EQ(LivePoints(), before);
}

TEST_F(JointTest, AJointIsFreedWhenEitherBodyGoes)
{
    for (const char *gone : {"a", "b"})
    {
        SCOPED_TRACE(gone);
        LoadPair(Entity(kPoint, {{"origin", "32 0 16"}, {"target", "a"}, {"target2", "b"}}));
        int before = LivePoints();
        ASSERT_NE(Wake("a"), nullptr);
        ASSERT_EQ(LivePoints(), before + 1);
        DynEntCl_DestroyPhysObj(Client(gone), Def(gone));
        EXPECT_EQ(Joint().joint, nullptr);
        EXPECT_EQ(LivePoints(), before) << "the library's constraint is freed with the body";
        DynEntCl_Shutdown(0);
    }
}

TEST_F(JointTest, AHingeOnTheWorldKeepsTheWorldSecond)
{
    for (const char *key : {"target", "target2"})
    {
        SCOPED_TRACE(key);
        LoadPair(Entity("dyn_hingeconstraint",
                        {{"origin", "0 0 32"}, {key, "a"}, {"min_angle", "-45"}, {"max_angle", "90"}}));
        ASSERT_NE(Wake("a"), nullptr);
        auto *hinge = (VT_HingeConstraint *)Joint().joint;
        ASSERT_NE(hinge, nullptr);
        EXPECT_EQ(hinge->header.bodyA, Client("a")->physObj->body);
        EXPECT_EQ(hinge->header.bodyB, VT_GetWorldBody());
        EXPECT_EQ(Client("b")->physObj, nullptr) << "an unjoined prop sleeps on";
        DynEntCl_Shutdown(0);
    }
}
}   // namespace

namespace
{
// Where a joint's anchor is in the world, through its body's transform.
Vec3 AnchorInWorld(const VT_Body *body, const float *anchor)
{
    Vec3 p;
    for (int k = 0; k < 3; ++k)
        p[k] = body->transform[3][k] + anchor[0] * body->transform[0][k] + anchor[1] * body->transform[1][k] +
               anchor[2] * body->transform[2][k];
    return p;
}

// Launches b upward and steps the world for 0.3 s: the largest distance the
// point joint's anchors came apart. The anchors are in their bodies' frames,
// so they are compared through the bodies' whole transforms: the crates
// turn toward each other as b lifts a.
float WorstGapUnderALaunch(PhysObj *b, const VT_PointConstraint *point)
{
    b->body->linearVelocity[2] = 400;
    float worst = 0;
    for (int t = 0; t < 300; t += 10)
    {
        Phys_RunToTime(physTime + 10);
        Vec3 d = Vec3Sub(AnchorInWorld(point->header.bodyA, point->anchorA),
                         AnchorInWorld(point->header.bodyB, point->anchorB));
        float gap = sqrtf(Vec3Dot(d, d));
        worst = gap > worst ? gap : worst;
    }
    return worst;
}

// The test level's crates name no preset; without a "default" one they
// stay static when woken, and with it they wake.
TEST_F(JointTest, APropWithoutAnyPresetStaysStatic)
{
    cmtest::Raised raised = LoadTestLevel();
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_EQ(Def("joined_a")->physPreset, nullptr);
    DynEntCl_InitEntities();
    fstest::g_console.clear();
    EXPECT_EQ(Wake("joined_a"), nullptr);
    EXPECT_NE(fstest::g_console.find("DynEntCl_CreatePhysObj: Unable to create physics object.\n"), std::string::npos)
        << fstest::g_console;
    EXPECT_EQ(Client("joined_b")->physObj, nullptr);
    EXPECT_EQ(Joint().joint, nullptr);
}

TEST_F(JointTest, TheTestLevelsJoinedCratesHoldUnderALaunch)
{
    pw::Preset preset;
    preset.mass = 50;
    tree.Write("physic/default", pw::WritePresetFile(preset));
    cmtest::Raised raised = LoadTestLevel();
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntCl_InitEntities();
    ASSERT_NE(Wake("joined_a"), nullptr);
    auto *point = (VT_PointConstraint *)Joint().joint;
    ASSERT_NE(point, nullptr);
    PhysObj *b = Client("joined_b")->physObj;
    ASSERT_NE(b, nullptr);
    float startZ = b->body->transform[3][2];
    EXPECT_LT(WorstGapUnderALaunch(b, point), 0.5f);
    EXPECT_GT(b->body->transform[3][2], startZ + 40) << "b went up";
    EXPECT_GT(Client("joined_a")->physObj->body->transform[3][2], 20.0f) << "and took a with it";
}
}   // namespace
