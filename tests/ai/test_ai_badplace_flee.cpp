// The badplace_flee state over a floor: the escape search to the nearest
// node outside every bad place, and the think's way back to exposed.
#include <gtest/gtest.h>

#include <float.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_badplace_local.h"
#include "tests/ai/ai_floor_actor_fixture.h"

namespace
{
class BadPlaceFleeTest : public aitest::FloorActorTest
{
protected:
    void SetUp() override
    {
        aitest::FloorActorTest::SetUp();
        JoinSentients(SENTIENT_TEAM_AXIS, AIS_BADPLACE_FLEE);
        actor->badplaceawareness = 1.0f;
        actor->codeGoal.pos = {0, 0, 0};
        actor->codeGoal.radius = 4000;
        actor->codeGoal.height = 80;
        const Dvar *d = Dvar_FindVar("ai_enableBadPlaces");
        if (!d)
            d = Dvar_RegisterBool("ai_enableBadPlaces", true, 0, "test");
        Dvar_SetBool(d, true);
        Badplace_Forget();
        // A line of nodes along +x, 100 apart; the actor stands on node 0.
        path_test::Begin();
        for (int i = 0; i < 6; ++i)
            path_test::AddNode(NODE_PATHNODE, Vec3{i * 100.0f, 0, 0});
        for (int i = 0; i + 1 < 6; ++i)
            path_test::LinkBoth(i, i + 1);
        path_test::Finish();
        Place({0, 0, 0});
    }
    void TearDown() override
    {
        Badplace_Forget();
        memset(g_sentients, 0, sizeof(g_sentients));
        aitest::FloorActorTest::TearDown();
    }
    void Place(const Vec3 &at)
    {
        actor->ent->currentOrigin = at;
        actor->ent->absmin = Vec3Add(at, actor->ent->mins);
        actor->ent->absmax = Vec3Add(at, actor->ent->maxs);
    }
    void Lay(float radius)
    {
        BadPlaceArc arc = {{0, 0, 0}, radius, 50, 0, 360};
        Badplace_AddCylinder(&arc, 0, 5000, 1 << SENTIENT_TEAM_AXIS);
    }
};

TEST_F(BadPlaceFleeTest, TheEscapeRunsToTheNearestNodeOutsideAndFailsWithoutABadPlace)
{
    actor->badPlaceFlee = AI_FLEE_BADPLACE;
    EXPECT_FALSE(Badplace_FindEscape(actor)) << "no bad place: nothing to flee";
    EXPECT_TRUE(Actor_BadPlace_Flee_Start(actor, AIS_BADPLACE_FLEE)) << "the start succeeds either way";
    EXPECT_EQ(AI_FLEE_NONE, actor->badPlaceFlee);

    Lay(150);   // covers nodes 0 and 1; node 2, 200 away, lies beyond the 15 units of slack
    actor->badPlaceFlee = AI_FLEE_BADPLACE;
    ASSERT_TRUE(Actor_BadPlace_Flee_Start(actor, AIS_BADPLACE_FLEE));
    EXPECT_EQ(AI_FLEE_BADPLACE, actor->badPlaceFlee);
    ASSERT_NE(nullptr, actor->sentient->node);
    EXPECT_EQ(2, Path_NodeIndex(actor->sentient->node)) << "the nearest node no bad place covers";
    ASSERT_GT(actor->path.pointCount, 0);
    EXPECT_EQ(2, actor->path.points[0].node) << "the path's goal end";
}

TEST_F(BadPlaceFleeTest, TheThinkGoesBackToExposedWhenThereIsNothingLeftToFlee)
{
    actor->badPlaceFlee = AI_FLEE_NONE;
    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_BadPlace_Flee_Think(actor));

    // Asked to flee but outside every bad place and without a path: the request ends.
    Lay(150);
    Place({500, 0, 0});
    actor->badPlaceFlee = AI_FLEE_BADPLACE;
    Actor_ClearPath(actor);
    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_BadPlace_Flee_Think(actor));
    EXPECT_EQ(AI_FLEE_NONE, actor->badPlaceFlee);

    // The bad place's removal ends the flee of those no longer inside one.
    Place({0, 0, 0});
    actor->badPlaceFlee = AI_FLEE_BADPLACE;
    Badplace_Forget();
    path_test::Finish();
    BadPlaceArc arc = {{0, 0, 0}, 150, 50, 0, 360};
    const int expiresAt = level.time + 100;
    Badplace_AddCylinder(&arc, 0, 100, 1 << SENTIENT_TEAM_AXIS);
    level.time = expiresAt;
    Badplace_Think();
    EXPECT_EQ(AI_FLEE_BADPLACE, actor->badPlaceFlee) << "still inside until the update removes it";
    Badplace_Update();
    EXPECT_EQ(AI_FLEE_NONE, actor->badPlaceFlee);
}
}   // namespace
