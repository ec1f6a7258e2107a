// The cover-arrival state: the arrival script runs while the rest of the
// offset is glided, 0.25 units a frame; when it ends the actor stands in the
// exposed state; an arrival suspended by pain is not taken up again.
#include "tests/ai/ai_state_fixture.h"   // first: it brings the system headers

#include <math.h>

namespace
{
class CoverArrivalTest : public aistatetest::ActorStateTest
{
};

TEST_F(CoverArrivalTest, CoverArrivalGlidesWhileItsScriptRunsThenStops)
{
    Actor_StartCoverArrival(actor, Vec3{1, 0, 0}, 90.0f);
    const float x0 = actor->ent->currentOrigin.x;
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_EQ(AIS_COVER_ARRIVAL, Actor_GetCurrentState(actor));
    EXPECT_STREQ("cover_arrival", actor->subStateName);
    EXPECT_EQ(0, actor->pushable);
    EXPECT_EQ(AI_ANIM_ZONLY_PHYSICS, actor->animMode);
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_COVER_ARRIVAL], actor->animScriptEntry);
    EXPECT_NEAR(0.75f, Actor_GetArrivalOffset(actor).x, 1e-5f) << "a quarter unit taken off";
    EXPECT_GT(actor->ent->currentOrigin.x, x0);

    Scr_Notify(actor->ent, scr_const.killanimscript, 0);
    Scr_RunWaitingThreads(scrvm::g_inst);
    level.time += 50;
    Think();
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor)) << "the script ended";
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_STOP], actor->animScriptEntry);
}

TEST_F(CoverArrivalTest, ACoverArrivalSuspendedByPainDoesNotResume)
{
    Actor_StartCoverArrival(actor, Vec3{0, 0, 0}, 0.0f);
    Think();
    ASSERT_EQ(AIS_COVER_ARRIVAL, Actor_GetCurrentState(actor));
    aistatetest::Holding() = false;
    ASSERT_EQ(1, Actor_PushState(actor, AIS_PAIN));
    Think();
    ASSERT_EQ(AIS_PAIN, Actor_GetCurrentState(actor));
    Scr_RunWaitingThreads(scrvm::g_inst);
    level.time += 50;
    Think();
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor)) << "back to the state below the arrival";
    EXPECT_EQ(0, actor->stateLevel);
}
}   // namespace
