// The client's dynamic entities: joints bound at load, the check of the lists
// before use, the limit of spawned extras, the timed list, and the test level
// with its props through the real loader.
#include <fstream>
#include <sstream>

#include "tests/dynent/dynent_test_support.h"

#include "clientgame/clientgame.h"

using namespace dynenttest;

namespace
{
// The targetname is what the joint entities' target keys and the lookups by name refer to. No type
// or health is given, unlike the crates of DestructCrate.
std::string Crate(const std::string &origin, const std::string &name)
{
    return Entity("dyn_model", {{"model", "xmodel/crate"}, {"origin", origin}, {"targetname", name}});
}

TEST_F(DynEntTest, JointsAndRopesBindToTheProps)
{
    // Must come before Load: the model key of each Crate is looked up among the files this call
    // puts in memory.
    AddModel("crate");
    // The order of the joints here fixes their indexes in the constraint list: point 0, rope 1,
    // hinge 2, the bare rope 3. The info_null only gives the rope a point to hang from and takes
    // no index, so moving a joint means renumbering the checks below.
    std::string entities =
        Crate("0 0 0", "a") + Crate("64 0 0", "b") + Crate("0 128 0", "hung") +
        Entity("dyn_pointconstraint", {{"origin", "32 0 16"}, {"target", "a"}, {"target2", "b"}, {"health", "30"}}) +
        Entity("info_null", {{"targetname", "top"}, {"origin", "0 128 300"}}) +
        Entity("rope", {{"origin", "0 128 32"},
                        {"target", "top"},
                        {"target2", "hung"},
                        {"distance", "200"},
                        {"length_scale", "0.5"},
                        {"width", "2"},
                        {"spawnflags", "1"}}) +
        Entity("dyn_hingeconstraint",
               {{"origin", "0 0 8"}, {"target", "a"}, {"min_angle", "-45"}, {"max_angle", "90"}, {"damp", "0.5"}}) +
        Entity("rope", {{"origin", "5 5 5"}});
    cmtest::Raised raised = Load(entities);
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntLists l = Lists();
    ASSERT_EQ(*l.constraintCount, 4);
    const MapConstraint *c = *l.constraints;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c[0].kind, MAP_CONSTRAINT_POINT);
    EXPECT_EQ(c[0].breakHealth, 30);
    EXPECT_EQ(c[1].kind, MAP_CONSTRAINT_ROPE);
    // The distance of 200 times the length_scale of 0.5.
    EXPECT_FLOAT_EQ(c[1].length, 100.0f);
    EXPECT_FLOAT_EQ(c[1].minAngleOrWidth, 2.0f);
    EXPECT_EQ(c[1].flags, 1);
    EXPECT_EQ(c[1].point1.z, 300.0f);   // the info_null the rope's target names
    EXPECT_EQ(c[2].kind, MAP_CONSTRAINT_HINGE);
    EXPECT_FLOAT_EQ(c[2].maxAngle, 90.0f);
    // The hinge names a target but no target2, so its second end is held by the world.
    EXPECT_EQ(c[2].ends[1].attachKind, MAP_CONSTRAINT_ATTACH_WORLD);
    EXPECT_FLOAT_EQ(c[3].length, 100.0f);   // ends that coincide
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[i].ropeIndex, -1);

    // Each end bound to a prop carries the prop's id and lies in its frame.
    auto byName = [&](const char *name) -> DynEntId
    {
        // Targetnames are compared as interned values, so the name looked up has to be interned in
        // the same lowercase form first.
        for (uint16_t i = 0; i < l.counts[DYNENT_COUNT_MAP_MODELS]; ++i)
            if (l.defs[DYNENT_LIST_MODEL][i].targetname == Scr_InternLowercaseString(name))
                return DynEnt_MakeId(DYNENT_LIST_MODEL, i);
        return DYNENT_ID_NONE;
    };
    EXPECT_EQ(c[0].ends[0].attachKind, MAP_CONSTRAINT_ATTACH_DYNENT);
    EXPECT_EQ(c[0].ends[0].id, byName("a"));
    EXPECT_EQ(c[0].ends[1].id, byName("b"));
    // The joint sits at x 32 and crate b at x 64, so in b's frame the point is 32 - 64 = -32.
    EXPECT_EQ(c[0].point2.x, -32.0f);
    EXPECT_EQ(c[1].ends[1].id, byName("hung"));
    const DynEntDef *a = DynEnt_GetDef(byName("a"));
    ASSERT_NE(a, nullptr);
    // A prop lists its joints as indexes into the constraint list, in list order: a is in the
    // point joint (0) and the hinge (2), and the next slot holds the end mark.
    EXPECT_EQ(a->constraints[0], 0);
    EXPECT_EQ(a->constraints[1], 2);
    EXPECT_EQ(a->constraints[2], DYNENT_CONSTRAINT_NONE);
}

TEST_F(DynEntTest, ListsAreCheckedBeforeTheClientUsesThem)
{
    // The undamaged map has two model props, one brush prop and one constraint. The damaged values
    // below are to be read against these counts.
    AddModel("crate");
    std::string entities = Crate("0 0 0", "a") + Crate("64 0 0", "b") +
                           Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "0 0 0"}}) +
                           Entity("dyn_pointconstraint", {{"origin", "32 0 16"}, {"target", "a"}, {"target2", "b"}});
    struct Case
    {
        const char *what;
        // DynEntLists is handed out by value, but its members point at the shared lists, so an
        // edit made through this copy is what DynEntCl_InitEntities sees. For example, constraint
        // index 1 is one past the end of a list of one, and a used length of 2 + 257 is one more
        // than the two map props and 256 extra slots can fill.
        std::function<void(DynEntLists &)> damage;
    } cases[] = {
        {"none", [](DynEntLists &) {}},
        {"inline model", [](DynEntLists &l) { l.defs[DYNENT_LIST_BRUSH][0].brushModel = 2; }},
        {"physics inline model", [](DynEntLists &l) { l.defs[DYNENT_LIST_BRUSH][0].physicsBrushModel = 9; }},
        {"constraint slot", [](DynEntLists &l) { l.defs[DYNENT_LIST_MODEL][1].constraints[1] = 1; }},
        {"model count", [](DynEntLists &l) { l.counts[DYNENT_COUNT_MAP_MODELS] = 3; }},
        {"used length", [](DynEntLists &l) { l.counts[DYNENT_COUNT_CLIENT_MODELS] = 2 + 257; }},
        {"brush count", [](DynEntLists &l) { l.counts[DYNENT_COUNT_BRUSHES] = 2; }},
        {"constraint count", [](DynEntLists &l) { *l.constraintCount = -1; }},
        {"type", [](DynEntLists &l) { l.defs[DYNENT_LIST_MODEL][0].type = 3; }},
        {"model", [](DynEntLists &l) { l.defs[DYNENT_LIST_MODEL][0].model = nullptr; }},
    };
    for (const Case &k : cases)
    {
        SCOPED_TRACE(k.what);
        // Loaded anew for each case, since the damage stays in the shared lists and would
        // otherwise carry over into the next case.
        cmtest::Raised raised = Load(entities);
        ASSERT_EQ(raised.code, -1) << raised.message;
        DynEntLists l = Lists();
        k.damage(l);
        raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
        if (!strcmp(k.what, "none"))
        {
            // A code of -1 means that nothing was raised. This case shows that the map itself
            // passes, so the refusals of the others come from their damage.
            EXPECT_EQ(raised.code, -1) << raised.message;
            EXPECT_EQ(l.clients[DYNENT_LIST_MODEL][0].flags, DYNENT_CL_ACTIVE | DYNENT_CL_SOLID | DYNENT_CL_LINKED);
            EXPECT_EQ(l.counts[DYNENT_COUNT_CLIENT_MODELS], 2);
        }
        else
        {
            EXPECT_EQ(raised.code, ERR_DROP);
            // A search from the end limited to position 0 matches only a prefix. The literal is
            // split after \x15 because the D of "Dyn" is a hex digit and would be taken into the
            // escape.
            EXPECT_EQ(raised.message.rfind("\x15"
                                           "Dyn Entity lists: ",
                                           0),
                      0u)
                << raised.message;
        }
        Com_FreeBsp();
    }
}

// A level that brought no lists (a zone without props) resets and spawns nothing.
TEST_F(DynEntTest, ALevelWithoutListsHasNoProps)
{
    CM_SetDynEntLoader(nullptr);
    cmtest::Raised raised = Load("");
    // Put back before the first assertion, so that a failure here can't leave later tests without
    // the loader.
    CM_SetDynEntLoader(DynEnt_LoadEntities);
    ASSERT_EQ(raised.code, -1) << raised.message;
    ASSERT_EQ(Lists().defs[DYNENT_LIST_MODEL], nullptr);
    raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
    EXPECT_EQ(raised.code, -1) << raised.message;
    EXPECT_EQ(DynEntCl_Spawn({0, 0, 0, 1}, nullptr, {5, 0, 0}, {}, {}, 0, nullptr), DYNENT_ID_NONE);
    EXPECT_EQ(DynEnt_GetDef(0), nullptr);
}

// Spawned extras on a map with one brush prop and no model props. The extras therefore start at
// model index 0, and the client model count is the used length of the extra slots alone.
class SpawnTest : public DynEntTest
{
protected:
    void SetUp() override
    {
        DynEntTest::SetUp();
        cmtest::Raised raised = Load(Entity("dyn_brushmodel", {{"model", "*1"}, {"origin", "0 0 0"}}));
        ASSERT_EQ(raised.code, -1) << raised.message;
        DynEntCl_InitEntities();
        // With the view at the origin, the x given to Spawn is the extra's distance from the view.
        DynEntCl_SetViewOrigin({0, 0, 0});
    }
    void TearDown() override
    {
        // The dvar outlives the test, and the base SetUp registers it only when it is missing, so
        // a changed limit would reach the next test.
        Dvar_SetInt(Dvar_FindVar("dynEnt_spawnedLimit"), 50, DVAR_SOURCE_INTERNAL);
        DynEntCl_Shutdown(0);
        DynEntTest::TearDown();
    }
    static DynEntId Spawn(float x) { return DynEntCl_Spawn({0, 0, 0, 1}, nullptr, {x, 0, 0}, {}, {}, 7, nullptr); }
    static void SetLimit(int limit) { Dvar_SetInt(Dvar_FindVar("dynEnt_spawnedLimit"), limit, DVAR_SOURCE_INTERNAL); }
};

TEST_F(SpawnTest, TheLimitCapsTheLiveExtras)
{
    SetLimit(2);
    EXPECT_EQ(Spawn(10), 0);
    EXPECT_EQ(Spawn(30), 1);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 2);
    // At the limit the farthest goes first and its slot is taken again.
    EXPECT_EQ(Spawn(20), 1);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 2);
    // The extra at 30 gave up slot 1 to the one at 20, while the nearer one at 10 kept slot 0.
    EXPECT_EQ(DynEnt_GetPose(1)->origin.x, 20.0f);
    EXPECT_EQ(DynEnt_GetPose(0)->origin.x, 10.0f);

    // A freed last slot shortens the used length; a freed middle one does not.
    DynEntLists l = Lists();
    EXPECT_EQ(l.counts[DYNENT_COUNT_CLIENT_MODELS], 2);
    DynEntCl_FreeSpawned(0);
    EXPECT_EQ(l.counts[DYNENT_COUNT_CLIENT_MODELS], 2);
    EXPECT_EQ(l.clients[DYNENT_LIST_MODEL][0].health, -1);
    DynEntCl_FreeSpawned(1);
    // The length drops by one only, from 2 to 1, although slot 0 is already free: it isn't cut
    // back over free slots further down.
    EXPECT_EQ(l.counts[DYNENT_COUNT_CLIENT_MODELS], 1);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 0);
}

TEST_F(SpawnTest, ALimitOfZeroAllowsNoLiveExtra)
{
    SetLimit(0);
    EXPECT_EQ(Spawn(10), DYNENT_ID_NONE);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 0);
    // One spawned under a larger limit goes at the next spawn, and none comes.
    SetLimit(1);
    ASSERT_EQ(Spawn(10), 0);
    SetLimit(0);
    EXPECT_EQ(Spawn(20), DYNENT_ID_NONE);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 0);
    // Cleared flags show that the old extra was removed even though the new one was refused.
    EXPECT_EQ(Lists().clients[DYNENT_LIST_MODEL][0].flags, 0);
}

TEST_F(SpawnTest, AllSlotsTakenAndNoneAwayFromTheViewFails)
{
    // As high as the number of slots, so that the slots run out and not a lower limit.
    SetLimit(256);
    // Each extra sits exactly at the view origin. None is at a distance, so none can be chosen to
    // make room and the next spawn fails.
    for (int i = 0; i < DYNENT_EXTRA_SLOTS; ++i)
        ASSERT_EQ(Spawn(0), i);
    EXPECT_EQ(Spawn(0), DYNENT_ID_NONE);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 256);
    EXPECT_EQ(Lists().counts[DYNENT_COUNT_CLIENT_MODELS], 256);
}

TEST_F(SpawnTest, TimedExtrasFadeAndTheOldestMakesRoom)
{
    SetLimit(256);
    for (int i = 0; i < DYNENT_MAX_TIMED; ++i)
    {
        // DynEntCl_AddTimed takes the start time from the impact view, so slot i starts at 1000 +
        // i and slot 0 is the oldest.
        CG_GetImpactView()->time = 1000 + i;
        DynEntCl_AddTimed(Spawn(5));
    }
    EXPECT_EQ(DynEntCl_TimedCount(), 32);
    // Added in a frame before that frame's update: its life runs from this frame.
    DynEntCl_UpdateTimed(1950);
    CG_GetImpactView()->time = 2000;
    // Slots 0 to 31 are still taken at this point, so the new extra gets an index of its own. Slot
    // 0 is freed only by the DynEntCl_AddTimed that follows.
    DynEntId newest = Spawn(5);
    DynEntCl_AddTimed(newest);   // the 33rd frees the oldest
    EXPECT_EQ(DynEntCl_TimedCount(), 32);
    EXPECT_EQ(Lists().clients[DYNENT_LIST_MODEL][0].flags, 0);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 32);
    // 25 s of life, 1 s of fading.
    DynEntCl_UpdateTimed(2000 + 26000);
    // Started at 2000, the newest is 26000 old here: 25000 of life and 1000 of fading, the last
    // moment it exists. The others started at 1031 or earlier and were over by 27031. One
    // millisecond more removes this one too.
    EXPECT_EQ(Lists().clients[DYNENT_LIST_MODEL][newest].fadeTime, 1000);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 1);
    DynEntCl_UpdateTimed(2000 + 26001);
    EXPECT_EQ(DynEntCl_SpawnedCount(), 0);
    EXPECT_EQ(DynEntCl_TimedCount(), 0);
}

// The test level of the game folder, as the build wrote it with our map
// writer, loads its props, joints and rope through the collision map.
TEST_F(DynEntTest, TheTestLevelLoadsItsProps)
{
    cmtest::Raised raised = LoadTestLevel();
    ASSERT_EQ(raised.code, -1) << raised.message;
    DynEntLists l = Lists();
    EXPECT_GE(l.counts[DYNENT_COUNT_MAP_MODELS], 4);
    for (int i = 0; i < l.counts[DYNENT_COUNT_MAP_MODELS]; ++i)
        EXPECT_STREQ(l.defs[DYNENT_LIST_MODEL][i].model->name, "crate");
    ASSERT_EQ(*l.constraintCount, 2);
    const MapConstraint *c = *l.constraints;
    EXPECT_EQ(c[0].kind, MAP_CONSTRAINT_POINT);
    EXPECT_EQ(c[0].ends[0].attachKind, MAP_CONSTRAINT_ATTACH_DYNENT);
    EXPECT_EQ(c[0].ends[1].attachKind, MAP_CONSTRAINT_ATTACH_DYNENT);
    // The point joint has to tie two different props together, not one to itself.
    EXPECT_NE(c[0].ends[0].id, c[0].ends[1].id);
    EXPECT_EQ(c[1].kind, MAP_CONSTRAINT_ROPE);
    EXPECT_EQ(c[1].ends[1].attachKind, MAP_CONSTRAINT_ATTACH_DYNENT);
    EXPECT_GT(c[1].length, 0.0f);
    // The level as built must pass the same list check that refuses the damaged lists above.
    raised = cmtest::RaiseOf([] { DynEntCl_InitEntities(); });
    EXPECT_EQ(raised.code, -1) << raised.message;
}
}   // namespace
