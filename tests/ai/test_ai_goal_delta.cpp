// The animation's move delta of an actor: the translation and the yaw change
// in degrees that its display object's tree moves between the nodes' old and
// new times, and the "ai_debugAnimDeltas" print for the entity it names.
#include <gtest/gtest.h>

#include <math.h>

#include "ai/ai.h"
#include "core/com_dobj.h"
#include "game/g_local.h"
#include "tests/animation/xanim_tree_test_support.h"
#include "tests/support/anim_samples.h"
#include "tests/support/test_console.h"

namespace
{
const double kPi = 3.14159265358979323846;

class ActorMoveDeltaTest : public treetest::TreeTest
{
protected:
    enum
    {
        ENT = 12,
    };
    // 30 looping frames: 30 units along x over the loop, a turn of z from 0
    // to 5000 over the first half.
    static aw::AnimFile Walker()
    {
        aw::AnimFile file = treetest::Cycle(true);
        file.hasDelta = true;
        file.deltaRot.frames = {0, 15, 30};
        file.deltaRot.z = {0, 5000, 5000};
        const float mins[3] = {0, 0, 0}, size[3] = {30, 0, 0};
        file.deltaTrans =
            aw::Trans({0, 30}, true, mins, size, {animsamples::TKey(0, 0, 0), animsamples::TKey(255, 0, 0)});
        return file;
    }
    void SetUp() override
    {
        TreeTest::SetUp();
        if (!Dvar_FindVar("ai_debugAnimDeltas"))
            Dvar_RegisterInt("ai_debugAnimDeltas", 0, 0, 1023, 0, "");
        Dvar_SetIntByName("ai_debugAnimDeltas", 0);
        Com_InitDObjs();
        treetest::List list(2);
        list.Blend(0, 1, 1);
        list.Anim(1, 0, Parts("walk", Walker()));
        XModel *model = store.Make("m", {{"root", -1, {}, 0}, {"j1", 0, {}, 0}});
        tree = XAnimCreateTree(list.anims, modeltest::Alloc);
        DObjModel dm = {model, 0, 0};
        walker = Com_ServerDObjCreate(ENT, &dm, 1, tree);
        XAnimSetGoalWeight(walker, 1, 1.0f, 0, 1, 0, 0, false);
        g_entities[ENT].s.number = ENT;
        actor.ent = &g_entities[ENT];
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        Sys_SetConsoleCapture(nullptr);
        Dvar_SetIntByName("ai_debugAnimDeltas", 0);
        Com_ServerDObjFree(ENT);
        actor.ent = nullptr;
        TreeTest::TearDown();
    }
    void Times(float oldTime, float time)
    {
        XAnimSetTime(tree, 1, time);
        XAnim_Info(XAnimFindInfo(tree, 1, 0))->oldTime = oldTime;
    }
    XAnimTree *tree = nullptr;
    DObj *walker = nullptr;
    Actor actor;
};

// The yaw of the delta part at a time of the first half (z and w interpolated).
double HalfAngleYaw(float time)
{
    const double w15 = floor(sqrt(32767.0 * 32767.0 - 5000.0 * 5000.0) + 0.5);
    const double f = time * 30.0 / 15.0;
    return 2.0 * atan2(f * 5000.0, 32767.0 + f * (w15 - 32767.0)) * 180.0 / kPi;
}

TEST_F(ActorMoveDeltaTest, TheTreesFrameDeltaInTheActorsFrameWithItsYawInDegrees)
{
    Vec3 delta;
    float yaw;
    // Both times after the turn: 9 units straight on, turned with the animation, no yaw change.
    Times(0.6f, 0.9f);
    Actor_GetMoveDelta(&actor, &delta, &yaw);
    const double turned = HalfAngleYaw(0.5f) * kPi / 180.0;
    EXPECT_NEAR(delta.x, 9.0 * cos(turned), 1e-3);
    EXPECT_NEAR(delta.y, -9.0 * sin(turned), 1e-3);
    EXPECT_NEAR(yaw, 0.0f, 1e-3f);
    EXPECT_EQ("", testconsole::g_console);

    // Within the turn: the yaw changes by the difference of the two yaws.
    Times(0.1f, 0.3f);
    Dvar_SetIntByName("ai_debugAnimDeltas", ENT);
    Actor_GetMoveDelta(&actor, &delta, &yaw);
    EXPECT_NEAR(yaw, HalfAngleYaw(0.3f) - HalfAngleYaw(0.1f), 0.01);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("deltas = ")) << testconsole::g_console;
}

TEST_F(ActorMoveDeltaTest, WithoutADisplayObjectNothingMoves)
{
    Com_ServerDObjFree(ENT);
    Vec3 delta = {1, 2, 3};
    float yaw = 5.0f;
    Actor_GetMoveDelta(&actor, &delta, &yaw);
    EXPECT_EQ(0.0f, delta.x);
    EXPECT_EQ(0.0f, delta.y);
    EXPECT_EQ(0.0f, delta.z);
    EXPECT_EQ(0.0f, yaw);
}
} // namespace
