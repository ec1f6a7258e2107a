// The negotiation state on a hand-built graph S - B => E - G (B => E the
// negotiation): the begin node's script carries the actor, the state leaves
// when that script has ended, and the actor searches on from the end node.
#include "tests/ai/ai_state_fixture.h"   // first: it brings the system headers

#include "ai/ai_path.h"

namespace
{
class NegotiationStateTest : public aistatetest::ActorStateTest
{
protected:
    enum
    {
        S,
        B,
        E,
        G,
    };
    void SetUp() override
    {
        ActorStateTest::SetUp();
        path_test::Begin();
        const float z = actor->ent->currentOrigin.z;
        path_test::AddNode(NODE_PATHNODE, Vec3{100, 200, z});
        path_test::AddNode(NODE_NEGOTIATION_BEGIN, Vec3{300, 200, z});
        path_test::AddNode(NODE_NEGOTIATION_END, Vec3{600, 200, z});
        path_test::AddNode(NODE_PATHNODE, Vec3{900, 200, z});
        path_test::LinkBoth(S, B);
        path_test::Link(B, E, 15.0f, true);
        path_test::LinkBoth(E, G);
        path_test::Finish();
        // The fixture's arrival script stands in for the traversal: it logs and holds.
        traversal.func = scripts.named[ANIMSCRIPT_COVER_ARRIVAL].func;
        Path_NodeAt(B)->animscriptFunc = traversal.func;
    }
    // The path over the negotiation, run up to 4 units short of the begin
    // node, where the path end pushes the state with the node's script.
    void EnterAtBeginNode()
    {
        ASSERT_TRUE(Actor_FindPathToPoint(actor, Path_NodeAt(G)->origin, true, false));
        ASSERT_GT(actor->path.endIndex, 0);
        ASSERT_EQ(B, actor->path.points[actor->path.endIndex].node);
        const Vec3 begin = Path_NodeAt(B)->origin;
        actor->ent->currentOrigin = Vec3{begin.x - 4, begin.y, begin.z};
        actor->movemode = AI_MOVE_RUN;
        actor->animMode = AI_ANIM_CODE;
        actor->physics.velocity = Vec3{100, 0, 0};   // reaches 7 units short
        ASSERT_TRUE(Actor_CheckPathEndNegotiation(actor));
        ASSERT_EQ(1, actor->transitionCount);
        EXPECT_EQ(traversal.func, actor->customAnimScript.func);
        EXPECT_FLOAT_EQ(4.0f, actor->physics.moveDelta.x) << "the rest of the way to the node";
        actor->physics.velocity = Vec3{0, 0, 0};
    }
    void KillTraversal()
    {
        Scr_Notify(actor->ent, scr_const.killanimscript, 0);
        Scr_RunWaitingThreads(scrvm::g_inst);
        level.time += 50;
    }

    AnimScript traversal{};
};

TEST_F(NegotiationStateTest, TheBeginNodesScriptCarriesTheActorUntilItEnds)
{
    EnterAtBeginNode();
    EXPECT_EQ(ACTOR_THINK_DONE, Think());
    EXPECT_EQ(AIS_NEGOTIATION, Actor_GetCurrentState(actor));
    EXPECT_STREQ("negotiation", actor->subStateName);
    EXPECT_EQ(&actor->customAnimScript, actor->animScriptEntry);
    EXPECT_EQ(AI_ANIM_NOGRAVITY, actor->animMode) << "the traverse mode starts at nogravity";
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);
    EXPECT_EQ(0, actor->pushable);
    EXPECT_EQ(1, actor->scriptChanged);
    EXPECT_EQ(1, Path_NodeAt(B)->usageCount) << "the path holds the negotiation";

    // The traversal's script picks how its animation moves the actor.
    const struct
    {
        int traverseMode, forced, animMode;
    } modes[] = {{1, 0, AI_ANIM_GRAVITY}, {3, 0, AI_ANIM_NOCLIP}, {2, 0, AI_ANIM_NOGRAVITY}, {1, 8, 8}};
    for (const auto &m : modes)
    {
        actor->traverseMode = m.traverseMode;
        actor->forcedAnimMode = m.forced;
        level.time += 50;
        Think();
        EXPECT_EQ(m.animMode, actor->animMode) << m.traverseMode << " forced " << m.forced;
    }
    actor->forcedAnimMode = 0;
    const std::string &log = scrvm::g_log;
    const size_t first = log.find("cover_arrival");
    ASSERT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find("cover_arrival", first + 1)) << "started once: " << log;
}

// Killed in mid-traversal (the actor still stands at the begin node): the state
// is left at the next think, the nearest node is the end node, and the new
// route starts there.
TEST_F(NegotiationStateTest, AKilledTraversalLeavesAndSearchesOnFromTheEndNode)
{
    EnterAtBeginNode();
    Think();
    ASSERT_EQ(AIS_NEGOTIATION, Actor_GetCurrentState(actor));
    actor->desiredangle = 90.0f;
    KillTraversal();

    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_CallStateThink(actor));
    ASSERT_EQ(1, actor->transitionCount);
    EXPECT_EQ(AI_TRANSITION_POP, actor->transitions[0].kind);
    Sentient *sentient = actor->sentient;
    EXPECT_EQ(Path_NodeAt(E), sentient->nearestNode);
    EXPECT_EQ(1, sentient->nearestNodeValid);
    EXPECT_EQ(0, sentient->nearestNodeFallback);
    EXPECT_EQ(Path_NodeAt(E), Sentient_NearestNode(sentient)) << "still at the begin node, the end node counts";

    const ActorPath &path = actor->path;
    ASSERT_GT(path.pointCount, 0);
    EXPECT_EQ(E, path.points[path.pointCount - 1].node) << "the new route starts at the end node";
    EXPECT_EQ(0, path.endIndex);
    EXPECT_EQ(0, Path_NodeAt(B)->usageCount) << "the crossed negotiation is given back";
    EXPECT_NEAR(0.0f, actor->prevMoveDir[0], 1e-5f);
    EXPECT_NEAR(1.0f, actor->prevMoveDir[1], 1e-5f) << "the stored direction faces the desired angle";
    EXPECT_EQ(0.0f, actor->physics.moveDelta.x);

    Actor_ApplyTransitions(actor);
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor));
}

// With no route on from the end node the old path, which leads back to the
// begin node, is dropped rather than walked back over the negotiation.
TEST_F(NegotiationStateTest, NoRouteOnFromTheEndNodeDropsThePathBehind)
{
    EnterAtBeginNode();
    Think();
    ASSERT_EQ(AIS_NEGOTIATION, Actor_GetCurrentState(actor));
    Path_NodeAt(E)->enabledLinkCount = 0;   // E - G is cut
    KillTraversal();

    EXPECT_EQ(ACTOR_THINK_AGAIN, Actor_CallStateThink(actor));
    EXPECT_EQ(0, actor->path.pointCount);
    EXPECT_EQ(0, Path_NodeAt(B)->usageCount);
    EXPECT_EQ(Path_NodeAt(E), actor->sentient->nearestNode);
}

// The start refuses an actor whose path no longer ends at a negotiation.
TEST_F(NegotiationStateTest, APathClearedBeforeTheStartKeepsTheActorOutOfTheState)
{
    EnterAtBeginNode();
    Actor_ClearPath(actor);
    Think();
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor));
    EXPECT_EQ(0, actor->stateLevel);

    // A path without a negotiation (end index 0) is refused as well.
    ASSERT_TRUE(Actor_FindPathToPoint(actor, Path_NodeAt(B)->origin, true, false));
    ASSERT_EQ(0, actor->path.endIndex);
    ASSERT_EQ(1, Actor_PushState(actor, AIS_NEGOTIATION));
    Think();
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor));
}
}   // namespace
