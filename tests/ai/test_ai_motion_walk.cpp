// The path step on a box world: an actor walks a straight path by the
// animation's step through the AI physics, glides onto its end and drops
// the path; the lookahead's step trace runs on the walking frames only.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_path.h"
#include "ai/ai_phys_local.h"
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

class ActorWalkTest : public aitest::FloorActorTest
{
protected:
    void SetUp() override
    {
        FloorActorTest::SetUp();
        GameEntity *ent = actor->ent;
        ent->currentOrigin = Vec3{0, 0, 0.125f};   // where a drop to the floor leaves it
        ent->s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        sentient.team = SENTIENT_TEAM_AXIS;
        actor->type = 0;
        actor->movemode = AI_MOVE_RUN;
        actor->pathFlag = 0;
        actor->sideOffset = 0.0f;
        actor->meleeattackdist = 0.0f;
        actor->requestarrivalnotify = 0;
        Actor_InitPhysics(actor, ent);
        actor->physics.gravity = 800.0f;
        actor->physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        Path_Init(&actor->path);
        Actor_ClearMoveHistory(actor);
    }
    // A straight path along x, goal first.
    void StraightPath(float length)
    {
        ActorPath &p = actor->path;
        const Vec3 start = actor->ent->currentOrigin;
        const Vec3 mid = Vec3{start.x + length * 0.5f, start.y, start.z};
        const Vec3 end = Vec3{start.x + length, start.y, start.z};
        const Vec3 at[3] = {end, mid, start};
        for (int i = 0; i < 3; ++i)
        {
            p.points[i].position = at[i];
            p.points[i].node = -1;
            p.points[i].direction[0] = i < 2 ? -1.0f : 0.0f;
            p.points[i].direction[1] = 0.0f;
            p.points[i].length = i < 2 ? length * 0.5f : 0.0f;
        }
        p.pointCount = p.builtPointCount = 3;
        p.endIndex = 0;
        p.currentPoint = start;
        p.currentSegmentLength = length * 0.5f;
        p.pathgoalpos = end;
        p.lookaheaddir = Vec3{1, 0, 0};
        p.lookaheaddist = 1.0f;
        p.buildTime = level.time;
    }
};

TEST_F(ActorWalkTest, WalksAStraightPathAndGlidesOntoItsEnd)
{
    StraightPath(200.0f);
    const float step = 8.0f;
    Actor_StepAlongPath(actor, step);
    EXPECT_NEAR(step, actor->physics.moveDelta.x, 1e-4f) << "no bend: the whole step";
    EXPECT_NEAR(0.0f, actor->physics.moveDelta.y, 1e-4f);
    EXPECT_NEAR(1.0f, actor->prevMoveDir[0], 1e-5f);
    EXPECT_TRUE(actor->path.flags & PATH_FLAG_LOOKAHEAD_END) << "a straight path sees its end";

    int frames = 0;
    for (; frames < 60 && actor->path.pointCount > 0; ++frames)
    {
        Actor_StepAlongPath(actor, step);
        Actor_UpdatePathEndArrival(actor);
        actor->physics.physicsMode = AIPHYS_WALK;
        Actor_DoMove(actor);
        level.time += 50;
    }
    EXPECT_EQ(0, actor->path.pointCount) << "the glide dropped the path";
    EXPECT_LT(frames, 60);
    EXPECT_NEAR(200.0f, actor->ent->currentOrigin.x, 0.05f);
    EXPECT_NEAR(0.0f, actor->ent->currentOrigin.y, 0.05f);
    EXPECT_GT(Actor_GetMoveHistorySum(actor).x, 0.0f);
}

// Walking traces the lookahead (a clear trace marks it and grows the budget);
// standing still skips the trace and the budget shrinks by 0.5625.
TEST_F(ActorWalkTest, OnlyWalkingFramesTraceTheLookahead)
{
    StraightPath(200.0f);
    actor->path.lookaheadArea = 1000.0f;
    actor->movemode = AI_MOVE_STOP;
    ASSERT_TRUE(Actor_PathSkipTrace(actor));
    Actor_UpdatePathWhileStill(actor);
    EXPECT_FALSE(actor->path.flags & PATH_FLAG_LOOKAHEAD_CLEAR);
    EXPECT_NEAR(1000.0f * 0.5625f, actor->path.lookaheadArea, 0.01f);

    actor->movemode = AI_MOVE_RUN;
    ASSERT_FALSE(Actor_PathSkipTrace(actor));
    const float before = actor->path.lookaheadArea;
    Actor_StepAlongPath(actor, 8.0f);
    EXPECT_TRUE(actor->path.flags & PATH_FLAG_LOOKAHEAD_CLEAR) << "the walking frame traced";
    EXPECT_NEAR(before * 1.1764705f + 6.4f, actor->path.lookaheadArea, 0.01f);
}
}   // namespace

namespace
{
// The animation-mode step turns the actor every frame, in the code-driven
// mode as in the animation-driven ones.
TEST_F(ActorWalkTest, TheAnimationModeStepTurnsTowardTheDesiredYaw)
{
    actor->codeOrient.mode = AI_ORIENT_FIXED;
    actor->scriptOrient.mode = AI_ORIENT_NONE;
    Actor_SetOrientDesiredYaw(&actor->codeOrient, 40.0f);
    actor->ent->currentAngles.y = 0.0f;
    for (int mode : {AI_ANIM_CODE, AI_ANIM_GRAVITY, AI_ANIM_ANGLE_DELTAS})
    {
        actor->animMode = mode;
        actor->movemode = AI_MOVE_STOP;
        Actor_UpdateAnimMode(actor);
    }
    EXPECT_NEAR(40.0f, actor->ent->currentAngles.y, 1e-3f) << "15 + 15 + 10";
    EXPECT_NEAR(40.0f, actor->desiredangle, 1e-3f);
}
}   // namespace

namespace
{
// A dog on a path that allows momentum keeps some of its previous direction:
// straight on it steps the whole length, at right angles 0.75 of it, turned
// toward where it came from by "ai_pathMomentum"; near the last corner but
// one it does not lean.
TEST_F(ActorWalkTest, DogMomentumLeansIntoTheTurn)
{
    actor->type = ACTOR_SPECIES_DOG;
    actor->pathFlag = ACTOR_PATHFLAG_MOMENTUM;
    const Dvar *momentum = Dvar_FindVar("ai_pathMomentum");
    if (!momentum)
        momentum = Dvar_RegisterFloat("ai_pathMomentum", 0.78f, 0.0f, 0.9f, 0, "momentum of a dog's path");
    const float m = momentum->current.value;
    const struct
    {
        float prevX, prevY, length, scale, lean;
    } cases[] = {
        {1, 0, 400, 1.0f, 1.0f},
        {0, 1, 400, 0.75f, 0.0f},
        {0.6f, 0.8f, 150, 0.75f, 0.0f},   // within 100 of the middle corner
    };
    for (const auto &c : cases)
    {
        Path_Init(&actor->path);
        StraightPath(c.length);
        actor->prevMoveDir[0] = c.prevX;
        actor->prevMoveDir[1] = c.prevY;
        Actor_StepAlongPath(actor, 20.0f);
        const Vec3 d = actor->physics.moveDelta;
        EXPECT_NEAR(20.0f * c.scale, sqrtf(d.x * d.x + d.y * d.y), 1e-3f) << c.prevY;
        EXPECT_NEAR(c.lean, actor->leanamount, 1e-4f) << c.prevY;
        float ex = 1.0f + (c.prevX - 1.0f) * m, ey = c.prevY * m;
        const float l = sqrtf(ex * ex + ey * ey);
        EXPECT_NEAR(ey / l, actor->prevMoveDir[1], 1e-4f) << "stored as the next frame's previous direction";
    }
    EXPECT_GT(m, 0.0f);
}
}   // namespace
