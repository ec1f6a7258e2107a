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
    static DynEntId Id(const char *name)
    {
        DynEntLists l = Lists();
        for (uint16_t i = 0; i < l.counts[DYNENT_COUNT_MAP_MODELS]; ++i)
            if (l.defs[DYNENT_LIST_MODEL][i].targetname == Scr_InternLowercaseString(name))
                return DynEnt_MakeId(DYNENT_LIST_MODEL, i);
        return DYNENT_ID_NONE;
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
