// Movement prediction and the prone blend on a floor: a predicted step moves
// the actor as the next frame would, and the end of the prediction puts the
// actor, its orientation and its physics back; entering prone measures the
// ground.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "animation/animation.h"
#include "animation/xanim_local.h"
#include "game/client/g_client_think_standins.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/ai/ai_floor_actor_fixture.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

class ActorPredictTest : public aitest::FloorActorTest
{
protected:
    void SetUp() override
    {
        FloorActorTest::SetUp();
        G_ResetClientThinkStandins();
        // No tree a level loaded by an earlier test left behind (its memory
        // went with that level); the test that needs one sets its own.
        Actor_SetSlotAnimTree(0, nullptr);
        GameEntity *ent = actor->ent;
        actor->forcedAnimMode = 0;
        actor->movemode = AI_MOVE_STOP;
        actor->path.pointCount = 0;
        actor->stateStack[0] = AIS_EXPOSED;
        actor->stateLevel = 0;
        actor->pushable = 1;
        actor->prone = ActorProne{};
        Actor_InitPhysics(actor, ent);
        actor->codeOrient = ActorOrient{AI_ORIENT_FIXED, 0, 30, 30};
        actor->scriptOrient = ActorOrient{};
        // In the air over the floor: a gravity step falls.
        ent->currentOrigin = Vec3{0, 0, 100};
        ent->s.groundEntityNum = ACTOR_NONE_ENTNUM;
        actor->physics.groundEntNum = ACTOR_NONE_ENTNUM;
    }
    void TearDown() override
    {
        Actor_EndPrediction(actor);
        G_ResetClientThinkStandins();
        FloorActorTest::TearDown();
    }
};

TEST_F(ActorPredictTest, APredictedStepMovesAndTheEndPutsEverythingBack)
{
    GameEntity *ent = actor->ent;
    ASSERT_TRUE(Actor_BeginPrediction(actor));
    EXPECT_FALSE(Actor_BeginPrediction(actor)) << "one prediction at a time";
    Actor_PredictOriginAndAngles(actor);
    EXPECT_LT(ent->currentOrigin.z, 100.0f) << "the gravity step fell";
    EXPECT_EQ(AI_ANIM_GRAVITY, actor->animMode) << "no forced mode: gravity";
    EXPECT_TRUE(Actor_IsPredicting(actor));
    actor->codeOrient.desiredYaw = 200.0f;
    ASSERT_TRUE(Actor_EndPrediction(actor));
    EXPECT_FLOAT_EQ(100.0f, ent->currentOrigin.z);
    EXPECT_EQ(AI_ANIM_CODE, actor->animMode);
    EXPECT_FALSE(Actor_IsPredicting(actor));
    EXPECT_FLOAT_EQ(30.0f, actor->codeOrient.desiredYaw);
    EXPECT_FALSE(Actor_EndPrediction(actor));
}

TEST_F(ActorPredictTest, EnteringProneStartsTheBlendAndMeasuresTheGround)
{
    actor->ent->currentOrigin = Vec3{0, 0, 0};
    actor->proneok = -1;
    G_ActorEnterProne(actor, 500);
    EXPECT_EQ(1, actor->prone.active);
    EXPECT_EQ(1000, actor->prone.transitionStart);
    EXPECT_EQ(500, actor->prone.transitionDuration);
    EXPECT_EQ(1, actor->physics.prone);
    EXPECT_NE(-1, actor->proneok) << "the ground was measured";
    // Asked again with another time while blending in: rescaled, not restarted.
    level.time = 1250;
    G_ActorEnterProne(actor, 1000);
    EXPECT_EQ(1000, actor->prone.transitionDuration);
    EXPECT_FLOAT_EQ(0.5f, BG_ActorGetProneFraction(&actor->prone, level.time));
    // Leaving and coming back turns around where the blend stands.
    G_ActorExitProne(actor, 1000);
    EXPECT_FLOAT_EQ(0.5f, BG_ActorGetProneFraction(&actor->prone, level.time));
    G_ActorEnterProne(actor, 400);
    EXPECT_EQ(400, actor->prone.transitionDuration);
    EXPECT_FLOAT_EQ(0.5f, BG_ActorGetProneFraction(&actor->prone, level.time));
    level.time = 1500;
    EXPECT_TRUE(BG_ActorIsProne(&actor->prone, level.time));
    EXPECT_EQ(0, actor->prone.transitionDuration) << "the blend-in has settled";
}
void *Alloc(int size)
{
    return calloc(1, (size_t)size);
}

// A tree of one blend node over one animation of 20 frames, its infos made.
XAnimTree *OneAnimTree(XAnimParts &parts)
{
    XAnimInit();
    parts = {};
    parts.name = "test";
    parts.numframes = 20;
    parts.framerate = 20.0f;
    parts.frequency = 1.0f;
    const int size = (int)offsetof(XAnim, entries) + 2 * (int)sizeof(XAnimEntry);
    XAnim *anims = (XAnim *)Alloc(size);
    anims->size = 2;
    anims->entries[0].numChildren = 1;
    anims->entries[0].u.blend.firstChild = 1;
    anims->entries[1].isAnim = 1;
    anims->entries[1].u.parts = &parts;
    XAnimTree *tree = XAnimCreateTree(anims, Alloc);
    XAnimCreateInfo(tree, nullptr, 1);
    return tree;
}

// The animation tree is copied at the start and copied back at the end: what
// the prediction did to it is gone.
TEST_F(ActorPredictTest, TheEndPutsTheAnimationTreeBack)
{
    XAnimParts parts;
    XAnimTree *tree = OneAnimTree(parts);
    XAnimSetTime(tree, 1, 0.25f);
    Actor_SetSlotAnimTree(0, tree);

    ASSERT_TRUE(Actor_BeginPrediction(actor));
    XAnimSetTime(tree, 1, 0.75f);
    ASSERT_FLOAT_EQ(0.75f, XAnimGetTime(tree, 1));
    ASSERT_TRUE(Actor_EndPrediction(actor));
    EXPECT_FLOAT_EQ(0.25f, XAnimGetTime(tree, 1));
    Actor_SetSlotAnimTree(0, nullptr);
    const XAnimTree empty = {nullptr, 0};
    XAnimCloneTree(tree, &empty);
}

// A prediction the actor never ended (its level ended, or an error dropped
// it, between the two calls) goes with the actor: the next actor may begin
// one, and the copied tree's nodes go back to the pool.
TEST_F(ActorPredictTest, TheActorsEndTakesItsOpenPredictionWithIt)
{
    const XAnimTree empty = {nullptr, 0};
    XAnimParts parts;
    XAnimTree *tree = OneAnimTree(parts);
    XAnim *const anims = tree->anims;
    Actor_SetSlotAnimTree(0, tree);
    const int freeInfos = XAnim_FreeInfoCount();

    ASSERT_TRUE(Actor_BeginPrediction(actor));
    EXPECT_LT(XAnim_FreeInfoCount(), freeInfos) << "the prediction copies the tree";
    Actor_SetSlotAnimTree(0, nullptr);
    // The fixture's sentient is not one of the pool's.
    actor->sentient = nullptr;
    Actor_Free(actor);
    EXPECT_EQ(freeInfos, XAnim_FreeInfoCount());

    // The slot's next actor begins and ends its own; nothing of the first
    // one's is left to put back.
    actor->inUse = 1;
    actor->ent = &g_entities[ENT];
    actor->sentient = &sentient;
    g_entities[ENT].actor = actor;
    EXPECT_TRUE(Actor_BeginPrediction(actor));
    EXPECT_TRUE(Actor_EndPrediction(actor));
    EXPECT_FALSE(Actor_EndPrediction(actor));

    // A pool started afresh since (a new level's) holds none of the copy's
    // nodes: the trees of the new level that took their places keep them.
    Actor_SetSlotAnimTree(0, tree);
    ASSERT_TRUE(Actor_BeginPrediction(actor));
    Actor_SetSlotAnimTree(0, nullptr);
    XAnimInit();
    XAnimTree *others[2];
    for (XAnimTree *&other : others)
    {
        other = XAnimCreateTree(anims, Alloc);
        XAnimCreateInfo(other, nullptr, 1);
    }
    const int freshInfos = XAnim_FreeInfoCount();
    actor->sentient = nullptr;
    Actor_Free(actor);
    EXPECT_EQ(freshInfos, XAnim_FreeInfoCount());
    for (XAnimTree *other : others)
        XAnimCloneTree(other, &empty);
    tree = XAnimCreateTree(anims, Alloc);
    XAnimCloneTree(tree, &empty);
}
}   // namespace
