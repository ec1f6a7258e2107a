// AI physics on small box worlds: the move's steps, slopes, planes and
// creases, then the actor movement built on it (unstick, pushes, ground
// changes and footsteps).
#include <gtest/gtest.h>

#include <math.h>

#include <functional>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_path.h"
#include "ai/ai_phys_local.h"
#include "game/client/g_client_think_standins.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/collision/cm_world_support.h"
#include "tests/game/g_world_entities_support.h"
#include "tools/mapwriter/mapwriter.h"

namespace
{
namespace mw = mapwriter;

// The values index layout.materials in Layout(), so the order here and the order there must stay
// the same.
enum
{
    MAT_FLOOR = 0,   // ground type 5
    MAT_WALL = 1,
};

// The floor's surface flags carry 5 shifted up by 20 bits, and MovesOnBoxWorlds reads that 5 back
// as phys->groundtype. The wall's flags are 0, so a body that took its ground from a wall brush
// would not report type 5.
mw::WorldLayout Layout()
{
    mw::WorldLayout layout;
    layout.materials = {{"floor", 5 << 20, 0x1}, {"wall", 0, 0x1}};
    return layout;
}

// The material defaults to the floor, so a step built without naming one also reports ground type
// 5 when the body ends on top of it.
mw::Brush Box(float x0, float y0, float z0, float x1, float y1, float z1, int16_t material = MAT_FLOOR)
{
    const float mins[3] = {x0, y0, z0};
    const float maxs[3] = {x1, y1, z1};
    return mw::BoxBrush(mins, maxs, material);
}

// The top face lies at z 0. The walks start at z 1, a unit above it, and are expected to end at z
// 0, so they also show that the move sets the body down.
void AddFloor(mw::WorldLayout &layout)
{
    layout.brushes.push_back(Box(-1024, -1024, -16, 1024, 1024, 0));
}

class AIPhysTest : public cmtest::WorldTest
{
protected:
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        CM_SetTraceThreadSlot(0);
        phys.reset(new ActorPhysics());
        // The box is 30 wide with its origin at the centre of the base. Most expected positions
        // follow from the half width of 15: a wall face at x 20 stops the origin at 20 - 15 = 5.
        AIPhys_InitRecord(phys.get(), 40, Vec3{-15, -15, 0}, Vec3{15, 15, 72});
        phys->gravity = 800.0f;
    }
    void TearDown() override
    {
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    void LoadLayout(const mw::WorldLayout &layout) { Load(mw::BuildWorld(layout)); }
    // One move from the origin given by the delta in the mode given.
    int MoveOnce(const Vec3 &from, const Vec3 &delta, int mode = AIPHYS_WALK)
    {
        // Just the origin, the delta and the mode are written. Velocity, ground entity, prone flag
        // and gathered geometry stay as the last move or the test left them, so a second call in
        // one test continues from that state.
        phys->origin = from;
        phys->moveDelta = delta;
        phys->physicsMode = mode;
        return AIPhys_Move(phys.get());
    }
    std::unique_ptr<ActorPhysics> phys;
};

// One row of MovesOnBoxWorlds: a world, one move in it and where the body must end. The build
// function adds its brushes to a layout that already has the floor.
struct MoveCase
{
    const char *name;
    std::function<void(mw::WorldLayout &)> build;
    Vec3 from;
    Vec3 delta;
    int mode;
    bool prone;
    Vec3 expected;     // where the move ends
    // Applies to each axis. The noclip row uses 0, so its end has to be exactly the start plus the
    // delta.
    float tolerance;
    // Also decides whether the ground entity and ground type are checked, since a body in the air
    // has no ground to compare.
    int onGround;
};

TEST_F(AIPhysTest, MovesOnBoxWorlds)
{
    // The step rows come in pairs on both sides of a limit: standing, 18 is climbed and 19 blocks;
    // prone, 10 is climbed and 11 blocks. A climbed step lets the whole delta of 40 through and
    // ends at the step's height, while a blocked one ends at x 5, where the box front meets the
    // face at 20.
    const MoveCase cases[] = {
        {"flat", [](mw::WorldLayout &) {}, {0, 0, 1}, {10, 0, 0}, AIPHYS_WALK, false, {10, 0, 0}, 0.2f, 1},
        {"step of 18 is climbed", [](mw::WorldLayout &l) { l.brushes.push_back(Box(20, -100, 0, 200, 100, 18)); },
         {0, 0, 1}, {40, 0, 0}, AIPHYS_WALK, false, {40, 0, 18}, 0.2f, 1},
        {"step of 19 blocks", [](mw::WorldLayout &l) { l.brushes.push_back(Box(20, -100, 0, 200, 100, 19)); },
         {0, 0, 1}, {40, 0, 0}, AIPHYS_WALK, false, {5, 0, 0}, 0.2f, 1},
        {"prone steps 10", [](mw::WorldLayout &l) { l.brushes.push_back(Box(20, -100, 0, 200, 100, 10)); },
         {0, 0, 1}, {40, 0, 0}, AIPHYS_WALK, true, {40, 0, 10}, 0.2f, 1},
        {"prone is blocked by 11", [](mw::WorldLayout &l) { l.brushes.push_back(Box(20, -100, 0, 200, 100, 11)); },
         {0, 0, 1}, {40, 0, 0}, AIPHYS_WALK, true, {5, 0, 0}, 0.2f, 1},
        {"corner of two walls stops a walk",
         [](mw::WorldLayout &l) {
             // The inner faces are at x 30 and y 30, so the origin can reach 30 - 15 = 15 on both
             // axes. With each horizontal direction closed, a walk has nothing left to slide
             // along.
             l.brushes.push_back(Box(30, -200, 0, 100, 200, 200, MAT_WALL));
             l.brushes.push_back(Box(-200, 30, 0, 200, 100, 200, MAT_WALL));
         },
         {0, 0, 1}, {40, 40, 0}, AIPHYS_WALK, false, {15, 15, 0}, 0.2f, 1},
        {"crease of two walls is slid along",
         [](mw::WorldLayout &l) {
             // The two wall normals are horizontal, so their crease runs straight up. Of the delta
             // (40, 40, 20) the vertical 20 survives: z goes from 100 to 120 while x and y stop at
             // 15. The mode has no gravity, so the body is expected to end off the ground.
             l.brushes.push_back(Box(30, -200, 0, 100, 200, 400, MAT_WALL));
             l.brushes.push_back(Box(-200, 30, 0, 200, 100, 400, MAT_WALL));
         },
         {0, 0, 100}, {40, 40, 20}, AIPHYS_NOGRAVITY, false, {15, 15, 120}, 0.3f, 0},
        {"noclip passes walls", [](mw::WorldLayout &l) { l.brushes.push_back(Box(20, -100, 0, 200, 100, 100)); },
         {0, 0, 0}, {40, 0, 5}, AIPHYS_NOCLIP, false, {40, 0, 5}, 0.0f, 0},
    };
    for (const MoveCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        mw::WorldLayout layout = Layout();
        AddFloor(layout);
        c.build(layout);
        LoadLayout(layout);
        // The record is shared by all rows, so it is set up afresh after each load. Otherwise
        // ground, hits and geometry gathered from the previous row's world would reach into this
        // one. Gravity and the prone flag are then written on top of the init.
        AIPhys_InitRecord(phys.get(), 40, Vec3{-15, -15, 0}, Vec3{15, 15, 72});
        phys->gravity = 800.0f;
        phys->prone = c.prone ? 1 : 0;
        // A blocked move still returns 1, as the rows that end against a wall show. The return of
        // 0 belongs to a body that starts in solid, see StuckInSolidReportsStuck.
        EXPECT_EQ(1, MoveOnce(c.from, c.delta, c.mode));
        EXPECT_NEAR(c.expected.x, phys->origin.x, c.tolerance);
        EXPECT_NEAR(c.expected.y, phys->origin.y, c.tolerance);
        EXPECT_NEAR(c.expected.z, phys->origin.z, c.tolerance);
        EXPECT_EQ(c.onGround, phys->onGround);
        if (c.onGround)
        {
            EXPECT_EQ(ACTOR_WORLD_ENTNUM, phys->groundEntNum);
            // Holds on the steps as well as on the floor, because both use the default material of
            // Box().
            EXPECT_EQ(5, phys->groundtype);
        }
    }
}

// The wall is 40 high, well above the 18 that a standing body climbs, so the walk has to stop at
// it. The second half repeats the move with a step of 16 to show that a climbed obstacle leaves no
// hit behind.
TEST_F(AIPhysTest, BlockedWalkRecordsTheWallAsTheHit)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    layout.brushes.push_back(Box(20, -100, 0, 200, 100, 40, MAT_WALL));
    LoadLayout(layout);
    MoveOnce({0, 0, 1}, {40, 0, 0});
    EXPECT_EQ(ACTOR_WORLD_ENTNUM, phys->hitEntity);
    // The face at x 20 looks back along the move, so its normal is -x.
    EXPECT_NEAR(-1.0f, phys->hitNormal[0], 1e-4f);
    // The position is that of the body's origin at the hit, 20 - 15 = 5, and not the point on the
    // wall's face.
    EXPECT_NEAR(5.0f, phys->hitPos[0], 0.2f);
    EXPECT_EQ(0, phys->hitStuck);
    EXPECT_EQ(1, phys->collided);
    EXPECT_EQ(0, phys->touchCount);   // the world is never listed

    // A step that is climbed is no block.
    layout = Layout();
    AddFloor(layout);
    layout.brushes.push_back(Box(20, -100, 0, 200, 100, 16));
    LoadLayout(layout);
    AIPhys_InitRecord(phys.get(), 40, Vec3{-15, -15, 0}, Vec3{15, 15, 72});   // nothing gathered of the old map
    phys->gravity = 800.0f;
    MoveOnce({0, 0, 1}, {40, 0, 0});
    // The init above set the hit aside, so this value comes from the second move alone.
    EXPECT_EQ(ACTOR_NONE_ENTNUM, phys->hitEntity);
}

TEST_F(AIPhysTest, ClosedBoxStopsTheMoveInside)
{
    // Walls on every side 5 units off the box, a floor and a ceiling: every
    // bump meets a new plane until the planes run out.
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    // The inner faces at -20 and 20 leave the origin a range of -5 to 5 on x and y. The ceiling at
    // 80 leaves 80 - 72 = 8 on z.
    layout.brushes.push_back(Box(20, -100, 0, 60, 100, 200, MAT_WALL));
    layout.brushes.push_back(Box(-60, -100, 0, -20, 100, 200, MAT_WALL));
    layout.brushes.push_back(Box(-100, 20, 0, 100, 60, 200, MAT_WALL));
    layout.brushes.push_back(Box(-100, -60, 0, 100, -20, 200, MAT_WALL));
    layout.brushes.push_back(Box(-100, -100, 80, 100, 100, 120, MAT_WALL));
    LoadLayout(layout);
    // The delta is far larger than the room on each axis, so an escape through any one plane would
    // show up in the bounds below. The move still counts as done and returns 1.
    EXPECT_EQ(1, MoveOnce({0, 0, 2}, {300, 200, 150}, AIPHYS_NOGRAVITY));
    // The test asks for containment, not for an exact resting place, as that depends on which
    // plane is met first. The extra 0.01 allows for rounding at the faces.
    EXPECT_GE(phys->origin.x, -5.01f);
    EXPECT_LE(phys->origin.x, 5.01f);
    EXPECT_GE(phys->origin.y, -5.01f);
    EXPECT_LE(phys->origin.y, 5.01f);
    EXPECT_GE(phys->origin.z, -0.01f);
    EXPECT_LE(phys->origin.z, 8.01f);
    EXPECT_EQ(1, phys->collided);
}

// Covers the early way out of a move: no delta and the world as ground. The body hangs 300 units
// above the floor, so the unchanged ground entity proves that the ground was not looked for again.
TEST_F(AIPhysTest, ZeroDeltaOnTheWorldDoesNoTrace)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    LoadLayout(layout);
    // Standing on the world in mid-air: a trace would find no ground.
    phys->velocity = Vec3{5, 5, -100};
    phys->groundEntNum = ACTOR_WORLD_ENTNUM;
    EXPECT_EQ(1, MoveOnce({0, 0, 300}, {0, 0, 0}));
    EXPECT_EQ(ACTOR_WORLD_ENTNUM, phys->groundEntNum);
    EXPECT_EQ(300.0f, phys->origin.z);
    // The shortcut also clears the velocity, here (5, 5, -100). Without that an actor at rest
    // would carry an old fall into its next move.
    EXPECT_EQ(0.0f, Vec3Length(phys->velocity));
    // On nothing the same move falls.
    phys->groundEntNum = ACTOR_NONE_ENTNUM;
    // The velocity is already zero from the first call, so gravity alone brings the body below
    // 300. The floor is too far away to become its ground.
    EXPECT_EQ(1, MoveOnce({0, 0, 300}, {0, 0, 0}));
    EXPECT_LT(phys->origin.z, 300.0f);
    EXPECT_EQ(ACTOR_NONE_ENTNUM, phys->groundEntNum);
    EXPECT_EQ(0, phys->onGround);
}

// The body spans z 50 to 122 within a brush that spans 0 to 200, so the very start is in solid.
// The move must then return 0, flag the hit as stuck and leave the height as it was.
TEST_F(AIPhysTest, StuckInSolidReportsStuck)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    layout.brushes.push_back(Box(-100, -100, 0, 100, 100, 200, MAT_WALL));
    LoadLayout(layout);
    EXPECT_EQ(0, MoveOnce({0, 0, 50}, {10, 0, 0}));
    EXPECT_EQ(1, phys->hitStuck);
    EXPECT_EQ(ACTOR_WORLD_ENTNUM, phys->hitEntity);
    EXPECT_EQ(50.0f, phys->origin.z);
}

// The visitor remembers the capsule it gathered for and is reused while a new request fits inside
// it. Each check sets count to 0 first: a count that stays 0 means the lists were kept, a positive
// one that they were gathered again. The brush lies across the segment, so a new gathering has
// something to find.
TEST_F(AIPhysTest, SightCollisionKeepsAContainedCapsule)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    layout.brushes.push_back(Box(40, -20, 40, 60, 20, 60, MAT_WALL));
    LoadLayout(layout);
    // This is the record's own visitor, the same one that a move fills, which the last check of
    // the test depends on.
    colgeom_visitor_inlined_t<200> &visitor = phys->geomVisitor;
    Actor_GatherSightCollision(Vec3{0, 0, 50}, Vec3{100, 0, 50}, 10.0f, &visitor);
    ASSERT_GT(visitor.count, 0);
    EXPECT_EQ(AIPHYS_SIGHT_CONTENTS, visitor.contentsMask);
    // A marker count shows whether the lists were gathered again.
    visitor.count = 0;
    // The ends lie 2 units off the old axis, and 2 + 4 = 6 fits in the old radius of 10.
    Actor_GatherSightCollision(Vec3{10, 0, 52}, Vec3{90, 0, 48}, 4.0f, &visitor);
    EXPECT_EQ(0, visitor.count) << "inside the old capsule: kept";
    // The same ends with radius 12 need 2 + 12 = 14, more than the old 10. From here on the
    // remembered capsule is this one.
    Actor_GatherSightCollision(Vec3{10, 0, 52}, Vec3{90, 0, 48}, 12.0f, &visitor);
    EXPECT_GT(visitor.count, 0) << "a wider radius gathers again";
    visitor.count = 0;
    // Here the ends are about 2 units off the axis, and 2 + 8 = 10 fits in the radius of 12.
    Actor_GatherSightCollision(Vec3{10, 0, 50}, Vec3{90, 0, 50}, 8.0f, &visitor);
    EXPECT_EQ(0, visitor.count) << "within the slack of radius 12";
    // The far end at x 120 is 30 units past the old end at 90, more than the radius of 12 can
    // cover.
    Actor_GatherSightCollision(Vec3{10, 0, 50}, Vec3{120, 0, 50}, 8.0f, &visitor);
    EXPECT_GT(visitor.count, 0) << "an end past the old segment gathers again";
    // A move's gathering leaves another mask: the sight cache does not take it.
    MoveOnce({0, 0, 1}, {1, 0, 0});
    // The request below is the same as the last one, so geometry alone would allow reuse. The
    // differing contents mask is what has to force a new gathering.
    visitor.count = 0;
    Actor_GatherSightCollision(Vec3{10, 0, 50}, Vec3{120, 0, 50}, 8.0f, &visitor);
    EXPECT_GT(visitor.count, 0);
}

// Actors on a box world: slot 0 on entity 10, a player on entity 0.
class ActorMoveTest : public cmtest::WorldTest
{
protected:
    enum
    {
        ENT = 10,
        PLAYER = 0,
    };
    // The actor comes from the global g_actors and outlives the test, so each field these tests
    // depend on is written here instead of being taken as zero.
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        G_ResetClientThinkStandins();
        level.time = 1000;
        // Begin and Finish with nothing between them give an empty node graph; tests that need
        // nodes build their own.
        path_test::Begin();
        path_test::Finish();

        actor = &g_actors[0];
        GameEntity *ent = &g_entities[ENT];
        ent->inUse = 1;
        ent->actor = actor;
        ent->sentient = &sentients[0];
        ent->mins = Vec3{-15, -15, 0};
        ent->maxs = Vec3{15, 15, 72};
        ent->contents = ACTOR_CONTENTS;
        sentients[0] = Sentient{};
        sentients[0].ent = ent;
        sentients[0].team = SENTIENT_TEAM_ALLIES;
        actor->ent = ent;
        actor->sentient = &sentients[0];
        actor->inUse = 1;
        actor->animMode = AI_ANIM_GRAVITY;
        actor->movemode = AI_MOVE_STOP;
        actor->path.pointCount = 0;
        actor->stateStack[0] = AIS_EXPOSED;
        actor->stateLevel = 0;
        // One test sets this to 1, and a value left over would stop the push in the tests after
        // it.
        actor->dontavoidplayer = 0;
        actor->pushable = 1;
        actor->blockedBy = nullptr;
        actor->blockedByEntity = nullptr;
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
        // Runs after the entity's bounds and the links between actor, entity and sentient are in
        // place, as it is handed both the actor and the entity.
        Actor_InitPhysics(actor, ent);
        actor->physics.gravity = 800.0f;
    }
    void TearDown() override
    {
        // The sentients and the client are members of the fixture and go away with it. The global
        // actor and entities must not keep pointers to them, so the links are cut before the next
        // test.
        actor->inUse = 0;
        actor->ent = nullptr;
        actor->sentient = nullptr;
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
        memset(g_entities, 0, sizeof(g_entities));
        path_test::Begin();
        G_ResetClientThinkStandins();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }
    void LoadLayout(const mw::WorldLayout &layout) { Load(mw::BuildWorld(layout)); }
    void Place(const Vec3 &at)
    {
        // Places the entity and marks the world as its ground in both the entity state and the
        // physics record. It does not write physics.origin, so a test that calls a step of the
        // move directly has to copy the origin itself.
        actor->ent->currentOrigin = at;
        actor->ent->s.groundEntityNum = ACTOR_WORLD_ENTNUM;
        actor->physics.groundEntNum = ACTOR_WORLD_ENTNUM;
    }
    // One frame of the move in the mode with the delta given.
    void Frame(int mode, const Vec3 &delta)
    {
        // The mode has to be given again for every frame, because Actor_DoMove leaves it at
        // AIPHYS_NONE.
        actor->physics.physicsMode = mode;
        actor->physics.moveDelta = delta;
        Actor_DoMove(actor);
    }
    // Builds the player afresh on each call. Clearing sentients[1] also drops any node it took
    // earlier, which the enemy's null check in the push test relies on.
    GameEntity *Player(int team, const Vec3 &at, const Vec3 &velocity)
    {
        GameEntity *player = &g_entities[PLAYER];
        player->inUse = 1;
        player->client = &client;
        client = GameClient{};
        for (int i = 0; i < 3; ++i)
            client.ps.velocity[i] = velocity[i];
        player->currentOrigin = at;
        player->mins = Vec3{-15, -15, 0};
        player->maxs = Vec3{15, 15, 70};
        sentients[1] = Sentient{};
        sentients[1].ent = player;
        sentients[1].team = team;
        player->sentient = &sentients[1];
        return player;
    }
    Actor *actor = nullptr;
    Sentient sentients[2];
    GameClient client;
};

TEST_F(ActorMoveTest, UnstickClimbsTowardTheNearestNode)
{
    struct Case
    {
        const char *name;
        // Height of the near node relative to the actor's origin at z 150.
        float nodeDz;   // nan: no node
        // Expected signed change of height in one frame; the rows show it held to 8 either way.
        float perFrame;
    } cases[] = {
        {"node 30 up rises 8 a frame", 30, 8},
        {"node 5 up rises 5", 5, 5},
        {"node 10 down stays", -10, 0},
        {"node 40 down sinks 8", -40, -8},
        {"no node stays", NAN, 0},
    };
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    // The body spans z 150 to 222 inside this block, so each walk starts stuck and the unstick
    // movement takes over.
    layout.brushes.push_back(Box(-100, -100, 0, 100, 100, 300, MAT_WALL));
    LoadLayout(layout);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        path_test::Begin();
        // A farther node is passed over for the nearest.
        path_test::AddNode(NODE_PATHNODE, Vec3{300, 0, 150});
        // The nan row leaves the far node as the one node in the graph. It is level with the
        // actor, so there is no height to climb or sink toward.
        if (!isnan(c.nodeDz))
            path_test::AddNode(NODE_COVER_STAND, Vec3{20, 0, 150 + c.nodeDz});
        path_test::Finish();
        Place(Vec3{0, 0, 150});
        for (int frame = 1; frame <= 2; ++frame)
        {
            Frame(AIPHYS_WALK, Vec3{4, 0, 0});
            // The change adds up over the frames: the node 30 up gives 158 and then 166, the one
            // 40 down gives 142 and then 134.
            const float expected = 150 + (isnan(c.nodeDz) ? 0.0f : c.perFrame * frame);
            EXPECT_NEAR(expected, actor->ent->currentOrigin.z, 1e-3f) << "frame " << frame;
            EXPECT_EQ(0.0f, actor->ent->currentOrigin.x) << "the stuck actor only moves vertically";
            EXPECT_EQ(0.0f, actor->physics.velocity.z);
            // With the node 5 up the first frame already covers the whole distance, so a second
            // frame would not add another 5 and the formula above would no longer hold.
            if (c.perFrame > 0 && c.perFrame < 8)
                break;   // reached the node's height
        }
    }
}

// A push starts when the player's box, moved 0.1 s ahead, touches the actor's. The two half widths
// add up to 30: from x -40 at 150 units a second the player gets to -25, which touches, while from
// -80 it gets to -65, which does not.
TEST_F(ActorMoveTest, FriendlyPlayerPushTakesTheNodeAnEnemyDoesNot)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    LoadLayout(layout);
    path_test::Begin();
    const int index = path_test::AddNode(NODE_COVER_STAND, Vec3{5, 0, 0});
    path_test::Finish();
    PathNode *node = Path_NodeAt(index);
    for (int team : {SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_AXIS})
    {
        SCOPED_TRACE(team);
        Place(Vec3{0, 0, 0});
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
        // Given back to the actor on each pass, since the allied player of the first pass takes it
        // over.
        sentients[0].node = node;
        // 40 units off, walking in: 0.1 s ahead it touches the actor.
        GameEntity *player = Player(team, Vec3{-40, 0, 0}, Vec3{150, 0, 0});
        Actor_UpdatePushingEntity(actor);
        if (team == SENTIENT_TEAM_ALLIES)
        {
            EXPECT_EQ(player, EntHandle_GetEnt(&actor->pushEnt));
            EXPECT_EQ(node, sentients[1].node) << "the player takes the node the actor stood at";
        }
        else
        {
            EXPECT_EQ(nullptr, EntHandle_GetEnt(&actor->pushEnt));
            EXPECT_EQ(nullptr, sentients[1].node);
        }
    }
    // Too far to touch even 0.1 s ahead: no push.
    Place(Vec3{0, 0, 0});
    memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
    Player(SENTIENT_TEAM_ALLIES, Vec3{-80, 0, 0}, Vec3{150, 0, 0});
    Actor_UpdatePushingEntity(actor);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&actor->pushEnt));
    // "dontavoidplayer" keeps the actor from making way.
    actor->dontavoidplayer = 1;
    // The same approach that made a push in the first pass, so the flag is the one thing that can
    // hold it back.
    Player(SENTIENT_TEAM_ALLIES, Vec3{-40, 0, 0}, Vec3{150, 0, 0});
    Actor_UpdatePushingEntity(actor);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&actor->pushEnt));
}

TEST_F(ActorMoveTest, PushedActorStepsAsideOfThePlayersWay)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    LoadLayout(layout);
    // The offset of 5 on y decides the side: the player walks along y 0, so the actor has to move
    // further toward +y.
    Place(Vec3{0, 5, 1});
    GameEntity *player = Player(SENTIENT_TEAM_ALLIES, Vec3{-25, 0, 0}, Vec3{150, 0, 0});
    // The handle is set directly, so the test covers the step aside without the detection in
    // Actor_UpdatePushingEntity.
    EntHandle_SetEnt(&actor->pushEnt, player);
    Frame(AIPHYS_ANIM_GRAVITY, Vec3{0, 0, 0});
    // 150 units/s: 7.5 units a frame, to the side of the player's way the actor stands on.
    EXPECT_NEAR(0.0f, actor->ent->currentOrigin.x, 1e-3f);
    // The start at 5 plus 150 * 0.05 = 7.5 gives 12.5. The frame's own delta is zero, so the push
    // makes up the whole movement.
    EXPECT_NEAR(12.5f, actor->ent->currentOrigin.y, 0.01f);
    EXPECT_LT(actor->ent->currentOrigin.z, 1.0f) << "set down on the floor";
}

TEST_F(ActorMoveTest, BlockedPathWalkStepsTowardThePathSide)
{
    // A wall across the way at x 20. The actor walks the segment from
    // (-100, 0) to (200, 0) after a corner it came down from the north; its
    // progress point lies 10 units to the left of where it meets the wall.
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    layout.brushes.push_back(Box(20, -200, 0, 100, 200, 200, MAT_WALL));
    LoadLayout(layout);
    Place(Vec3{0, 0, 1});
    ActorPath &path = actor->path;
    path = ActorPath{};
    // Path points run from the goal back to the start, so the last entry is the oldest corner.
    const Vec3 corners[] = {{200, 200, 0}, {200, 0, 0}, {-100, 0, 0}, {-100, 100, 0}};
    for (int i = 0; i < 4; ++i)
    {
        path.points[i].position = corners[i];
        path.points[i].node = i;
    }
    path.points[0].direction[1] = 1.0f;    // (200, 0) -> (200, 200)
    path.points[1].direction[0] = 1.0f;    // the segment being walked
    path.points[2].direction[1] = -1.0f;   // the one already walked
    // Three of the four built points are still in use: the actor is between points[2] and
    // points[1], and points[3] is behind it.
    path.pointCount = 3;
    path.builtPointCount = 4;
    // The actor heads along +x, so this point at y 10 lies to its left and the side-step has to go
    // toward +y.
    path.currentPoint = Vec3{0, 10, 0};
    path.lookaheadArea = 100.0f;
    path.buildTime = level.time;
    actor->physics.physicsMode = AIPHYS_WALK;
    actor->physics.moveDelta = Vec3{10, 0, 0};
    // Actor_MoveAlongPath is called here without Actor_DoMove, so the physics origin must be
    // filled by hand.
    actor->physics.origin = actor->ent->currentOrigin;

    EXPECT_TRUE(Actor_MoveAlongPath(actor));
    EXPECT_NEAR(0.0f, actor->physics.origin.x, 0.01f) << "the side-step takes the place of the step into the wall";
    // The delta is 10 long, and 0.75 * 10 = 7.5 toward +y.
    EXPECT_NEAR(7.5f, actor->physics.origin.y, 0.2f) << "a side-step of 0.75 of the delta toward the path";
    EXPECT_EQ(ACTOR_SIDESTEP_SECOND, actor->ent->flags & ACTOR_SIDESTEP_FLAGS);
}

// Twenty frames of 50 ms make one second, in which the three modes with gravity or physics height
// give two footsteps and the mode without gravity gives none. Since the move has already reset
// physicsMode when the footstep code runs, that code cannot tell the modes apart by this field.
TEST_F(ActorMoveTest, FootstepsFollowTheFramesMode)
{
    mw::WorldLayout layout = Layout();
    AddFloor(layout);
    LoadLayout(layout);
    Place(Vec3{0, 0, 1});
    struct Case
    {
        int mode;
        int events;
    } cases[] = {{AIPHYS_WALK, 2}, {AIPHYS_ANIM_GRAVITY, 2}, {AIPHYS_ZONLY, 2}, {AIPHYS_NOGRAVITY, 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        G_ResetClientThinkStandins();
        // Starts each mode from zero, so time gathered under the previous mode cannot bring a step
        // forward.
        actor->physics.footstepAccum = 0;
        // One second of walking: twenty frames, as the think runs them.
        for (int frame = 0; frame < 20; ++frame)
        {
            level.time += 50;
            Frame(c.mode, Vec3{5, 0, 0});
            EXPECT_EQ(AIPHYS_NONE, actor->physics.physicsMode) << "the move resets the mode";
            g_aiPhysCurrent = &actor->physics;
            AIPhys_FootstepEvent(actor);
        }
        EXPECT_EQ(c.events, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent"));
        // The mode without gravity makes no call, so there is nothing to look at in that row.
        if (const ClientThinkStandinCall *call = G_FindClientThinkStandinCall("Actor_BroadcastPointEvent"))
        {
            EXPECT_EQ(2, call->arg) << "a footstep";
            EXPECT_EQ(1 << SENTIENT_TEAM_AXIS, call->extra[0]) << "to the allied actor's enemies";
        }
    }
    // A frame without a move of this record walks no step.
    G_ResetClientThinkStandins();
    // Nearly half a second is already gathered, but this time no move runs and g_aiPhysCurrent is
    // not set. The gathered time must be dropped, not kept for the next walk.
    actor->physics.footstepAccum = 450;
    level.time += 50;
    AIPhys_FootstepEvent(actor);
    EXPECT_EQ(0, actor->physics.footstepAccum);
    EXPECT_EQ(0, G_CountClientThinkStandinCalls("Actor_BroadcastPointEvent"));
}
}   // namespace
