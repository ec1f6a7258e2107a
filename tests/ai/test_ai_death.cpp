// The death state: sub-states 200 and 201, the team told of the death 800 ms
// in, the body's contents 500 ms in, the node given up at once, and the end
// when the death script ends.
#include "tests/ai/ai_state_fixture.h"   // first: it brings the system headers

namespace
{
using aistatetest::ActorStateTest;

class ActorDeathTest : public ActorStateTest
{
protected:
    void Die()
    {
        Actor_SetState(actor, AIS_DEATH);
        Actor_ApplyTransitions(actor);
    }
};

TEST_F(ActorDeathTest, TheDeathIsToldAfter800MsAndTheBodyStopsBlockingAfter500)
{
    path_test::Begin();
    path_test::AddNode(NODE_COVER_STAND, {100, 200, 8});
    path_test::Finish();
    PathNode *node = &g_path.nodes[0];
    Sentient_ClaimNode(node, actor->sentient);
    actor->keepclaimednode = 1;
    Die();
    EXPECT_EQ(200, SubState());
    EXPECT_EQ(0, actor->keepclaimednode);
    EXPECT_EQ(nullptr, actor->sentient->node) << "the node is given up at once";
    EXPECT_EQ(node, actor->sentient->prevnode);
    EXPECT_EQ(1, actor->prone.corpseTilt) << "the body's tilt blend starts";
    EXPECT_EQ(500, actor->prone.transitionDuration);

    struct Step
    {
        int at;        // ms since the death began
        int sub;
        int contents;
        int events;
    } steps[] = {
        {0, 200, ACTOR_CONTENTS, 0},
        {450, 200, ACTOR_CONTENTS, 0},
        {500, 200, 0x4002000, 0},
        {750, 200, 0x4002000, 0},
        {800, 201, 0x4002000, 1},
        {1500, 201, 0x4002000, 1},
    };
    const int start = level.time;
    for (const Step &s : steps)
    {
        level.time = start + s.at;
        EXPECT_EQ(ACTOR_THINK_DONE, Think()) << s.at;
        EXPECT_STREQ("death", actor->subStateName);
        EXPECT_EQ(s.sub, SubState()) << s.at;
        EXPECT_EQ(s.contents, actor->ent->contents) << s.at;
        EXPECT_EQ(s.events, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent")) << s.at;
    }
    const ClientThinkStandinCall *event = G_FindClientThinkStandinCall("Actor_BroadcastPointEvent");
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(AI_EV_DEATH, event->arg);
    EXPECT_EQ(1 << SENTIENT_TEAM_AXIS, event->extra[0]) << "its own team";
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_DEATH], actor->animScriptEntry);

    Scr_Notify(actor->ent, scr_const.killanimscript, 0);   // the death script ends
    Scr_RunWaitingThreads(scrvm::g_inst);
    level.time += 50;
    EXPECT_EQ(ACTOR_THINK_FINISHED, Think()) << "the actor is done when its death script is";
    EXPECT_EQ(1, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent")) << "told once";
}

// A death script that ends before 800 ms still tells the team, once.
TEST_F(ActorDeathTest, AShortDeathIsToldWhenItEnds)
{
    aistatetest::Holding() = false;
    Die();
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    Scr_RunWaitingThreads(scrvm::g_inst);
    level.time += 50;
    EXPECT_EQ(ACTOR_THINK_FINISHED, Think());
    EXPECT_EQ(1, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent"));
    EXPECT_EQ(200, SubState());
}
}   // namespace
