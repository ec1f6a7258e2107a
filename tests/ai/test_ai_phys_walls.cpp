// Actors against walls: a wall with a doorway (the test level's door wall,
// built by the map writer), its nodes linked by the path builder's walker,
// and actors that walk their paths or push into the wall at an angle for
// many frames. Whatever the move, a body never ends inside a brush.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_path.h"
#include "ai/ai_phys_local.h"
#include "collision/collision.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "server/server.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tests/support/actor_test_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

const float kRunStep = 9.5f;   // 190 units a second
const float kFloorGap = 0.25f; // where a node dropped to the floor stands

mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, 0);
}

// The test level's nodes by the door wall, by their numbers there.
struct NamedNode
{
    int number;
    float x, y;
};
const NamedNode kNodes[] = {
    {3, -40, 220}, {4, 80, 220}, {5, 200, 220}, {6, 320, 220}, {19, 80, 120},
    {20, 0, 250},  {21, 0, 360}, {22, -120, 370}, {23, 120, 360},
};

class ActorDoorWallTest : public cmtest::WorldTest
{
protected:
    enum
    {
        ENT = 10,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        level.time = 1000;

        // The room's floor and the door wall across it at y 296..304, its
        // doorway at x -32..32 under a lintel at 112 (the door stands open).
        mw::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
        layout.brushes.push_back(Box(-1024, 296, 0, -32, 304, 256));
        layout.brushes.push_back(Box(32, 296, 0, 1024, 304, 256));
        layout.brushes.push_back(Box(-32, 296, 112, 32, 304, 256));
        Load(mw::BuildWorld(layout));

        // The graph as the builder links it.
        path_test::Begin();
        for (const NamedNode &n : kNodes)
            path_test::AddNode(NODE_PATHNODE, Vec3{n.x, n.y, kFloorGap});
        const int count = (int)g_path.nodeCount;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j)
            {
                float distance = 0.0f;
                uint8_t negotiation = 0;
                if (i != j && Path_TestLink(&g_path.nodes[i], &g_path.nodes[j], &distance, &negotiation))
                    path_test::Link(i, j, distance);
            }
        path_test::Finish();

        actor = &g_actors[0];
        GameEntity *ent = &g_entities[ENT];
        sentient = &g_sentients[1];
        actortest::SetUpStandingSoldier(actor, ent, ENT, sentient, SENTIENT_TEAM_AXIS);
        actor->pushable = 1;
        Path_Init(&actor->path);
        Actor_InitPhysics(actor, ent);
        actor->physics.gravity = 800.0f;
    }
    void TearDown() override
    {
        actor->inUse = 0;
        actor->ent = nullptr;
        actor->sentient = nullptr;
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        path_test::Begin();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }

    static int Node(int number)
    {
        for (int i = 0; i < (int)(sizeof(kNodes) / sizeof(kNodes[0])); ++i)
            if (kNodes[i].number == number)
                return i;
        return -1;
    }
    static bool Linked(int from, int to)
    {
        const PathNode &n = g_path.nodes[Node(from)];
        for (int i = 0; i < n.totalLinkCount; ++i)
            if (n.links[i].target == Node(to))
                return true;
        return false;
    }
    void Place(float x, float y)
    {
        GameEntity *ent = actor->ent;
        ent->currentOrigin = Vec3{x, y, kFloorGap};
        ent->s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        actor->physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        actor->physics.velocity = Vec3{0, 0, 0};
        sentient->nearestNodeValid = 0;
        SV_LinkEntity(ent);
    }
    // The body's box where it stands starts inside a world brush.
    bool InSolid() const
    {
        const GameEntity *ent = actor->ent;
        TraceResult tr;
        CM_ClearTraceResult(&tr);
        CM_BoxTrace(&tr, ent->currentOrigin, ent->currentOrigin, ent->mins, ent->maxs, 0, 0x1);
        return tr.startsolid || tr.allsolid;
    }
    // One frame of a path walk as the code-driven animation mode moves it.
    void WalkFrame()
    {
        ActorPhysics &phys = actor->physics;
        actor->animMode = AI_ANIM_CODE;
        if (actor->path.pointCount > 0)
        {
            actor->movemode = AI_MOVE_RUN;
            Actor_StepAlongPath(actor, kRunStep);
            Actor_UpdatePathEndArrival(actor);
        }
        else
        {
            actor->movemode = AI_MOVE_STOP;
            phys.moveDelta = Vec3{0, 0, 0};
        }
        phys.physicsMode = AIPHYS_WALK;
        Actor_DoMove(actor);
        SV_LinkEntity(actor->ent);
        // The think refreshes the nearest node once a second.
        if (level.time % 1000 == 0)
            sentient->nearestNodeValid = 0;
        level.time += 50;
    }

    Actor *actor = nullptr;
    Sentient *sentient = nullptr;
};

// A walker re-aimed at its target every step slides along the wall into the
// doorway: the node south-east of the wall links to the one north of the
// doorway, as the walk allows; the nodes on either side of the wall away
// from the doorway do not link through it.
TEST_F(ActorDoorWallTest, TheWalkerSlidesAlongTheWallThroughTheDoorway)
{
    EXPECT_TRUE(Linked(5, 21));
    EXPECT_TRUE(Linked(20, 21));
    EXPECT_TRUE(Linked(21, 20));
    EXPECT_FALSE(Linked(6, 23)) << "the wall between, the doorway out of reach";
}

// An actor sent from a node south of the wall to a goal north of it walks
// straight at the wall first: it never ends inside it, and slides along it
// through the doorway. From node 4 to node 23 the path's current point
// passes the doorway's corner while the actor is still south of the wall,
// so it presses into the wall below node 23: it stays out of the wall, but
// does not get through.
TEST_F(ActorDoorWallTest, AnActorWalkingALinkPastTheWallNeverEntersIt)
{
    const struct
    {
        const char *what;
        int from;
        Vec3 goal;
        bool through;
    } cases[] = {
        {"5 to north of the doorway", 5, {0, 400, kFloorGap}, true},
        {"5 to 21", 5, {0, 360, kFloorGap}, true},
        {"4 to 23", 4, {120, 360, kFloorGap}, false},
        {"3 to 22", 3, {-120, 370, kFloorGap}, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const PathNode &start = g_path.nodes[Node(c.from)];
        Place(start.origin.x, start.origin.y);
        Path_Init(&actor->path);
        ASSERT_TRUE(Actor_FindPathToPoint(actor, c.goal, true, true));
        int frames = 0;
        for (; frames < 400 && actor->path.pointCount > 0; ++frames)
        {
            WalkFrame();
            ASSERT_FALSE(InSolid()) << "frame " << frames << " at " << actor->ent->currentOrigin.x << " "
                                    << actor->ent->currentOrigin.y << " " << actor->ent->currentOrigin.z;
        }
        if (c.through)
        {
            EXPECT_GT(actor->ent->currentOrigin.y, 304.0f + 15.0f) << "through the doorway";
        }
    }
}

// Pushing into the wall at an angle, frame after frame, by every kind of
// move: the path walk (with and without nodes near), the animation delta
// with gravity and the vertical-from-physics mode. The body slides or
// stops; it never ends inside the wall.
TEST_F(ActorDoorWallTest, PushingIntoTheWallAtAnAngleNeverEndsInSolid)
{
    const struct
    {
        const char *what;
        bool pathWalk;
        bool nodes;
        int animMode;
        int physicsMode;
    } cases[] = {
        {"path walk among nodes", true, true, AI_ANIM_CODE, AIPHYS_WALK},
        {"path walk far from nodes", true, false, AI_ANIM_CODE, AIPHYS_WALK},
        {"animation delta with gravity", false, true, AI_ANIM_GRAVITY, AIPHYS_ANIM_GRAVITY},
        {"vertical from physics", false, true, AI_ANIM_ZONLY_PHYSICS, AIPHYS_ZONLY},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.nodes)
        {
            path_test::Begin();
            path_test::Finish();
        }
        for (float angle : {90.0f, 60.0f, 30.0f, 10.0f})
        {
            SCOPED_TRACE(angle);
            // Against the wall east of the doorway, pressed into it.
            Place(113, 280.5f);
            const float yaw = angle * 3.14159265f / 180.0f;
            const Vec3 step = {cosf(yaw) * kRunStep, sinf(yaw) * kRunStep, 0};
            for (int frame = 0; frame < 60; ++frame)
            {
                ActorPhysics &phys = actor->physics;
                actor->animMode = c.animMode;
                if (c.pathWalk)
                {
                    // A path straight on through the wall: the walk keeps
                    // pushing into it whatever the repath finds.
                    const Vec3 &at = actor->ent->currentOrigin;
                    ActorPath &p = actor->path;
                    Path_Init(&p);
                    p.points[0].position = Vec3{at.x + step.x * 40, at.y + step.y * 40, kFloorGap};
                    p.points[0].node = -1;
                    p.points[1].position = at;
                    p.points[1].node = -1;
                    p.points[1].length = kRunStep * 40;
                    p.points[1].direction[0] = step.x / kRunStep;
                    p.points[1].direction[1] = step.y / kRunStep;
                    p.pointCount = p.builtPointCount = 2;
                    p.currentPoint = at;
                    p.pathgoalpos = p.points[0].position;
                    p.lookaheaddir = Vec3{step.x / kRunStep, step.y / kRunStep, 0};
                    p.lookaheaddist = kRunStep * 40;
                    p.buildTime = level.time;
                    actor->movemode = AI_MOVE_RUN;
                    phys.moveDelta = step;
                }
                else
                {
                    // The animation's delta is in the actor's frame: it faces along x.
                    actor->desiredangle = 0.0f;
                    actor->movemode = AI_MOVE_STOP;
                    Path_Init(&actor->path);
                    phys.moveDelta = step;
                }
                phys.physicsMode = c.physicsMode;
                Actor_DoMove(actor);
                SV_LinkEntity(actor->ent);
                level.time += 50;
                ASSERT_FALSE(InSolid()) << "frame " << frame << " at " << actor->ent->currentOrigin.x << " "
                                        << actor->ent->currentOrigin.y;
            }
            EXPECT_LT(actor->ent->currentOrigin.y, 296.0f - 14.0f) << "still south of the wall";
        }
    }
}
} // namespace
