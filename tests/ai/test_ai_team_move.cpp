// Team moves in a corridor built by the map writer: real actors walk their
// paths through the AI physics, each frame through the move wrapper, and
// make way for each other: the higher entity number gives way head-on, a
// friend ahead at the same pace is followed, a friend standing in its goal
// or playing a scripted animation is waited for, an enemy at arm's length
// stops the path, and "ai_noDodge" keeps every path free of dodge corners.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_phys_local.h"
#include "core/dvar.h"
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

const float kRunStep = 9.5f;    // 190 units a second
const float kWalkStep = 4.0f;

struct Box
{
    float mins[3], maxs[3];
};

class TeamMoveTest : public cmtest::WorldTest
{
protected:
    enum
    {
        FIRST_ENT = 10,
        MAX_ACTORS = 3,
    };
    void SetUp() override
    {
        cmtest::WorldTest::SetUp();
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        level.time = 1000;
        // Nodes down the corridor: the walk follows paths as it does in a
        // level, without falling back to the direct move of a node-less world.
        path_test::Begin();
        for (int x = -448; x <= 448; x += 128)
            path_test::AddNode(NODE_PATHNODE, Vec3{(float)x, 0, 0});
        path_test::Finish();
        noDodge = Dvar_FindVar("ai_noDodge");
        if (!noDodge)
            noDodge = Dvar_RegisterBool("ai_noDodge", false, 0, "AI won't dodge to the side");
        Dvar_SetBool(noDodge, false);
    }
    void TearDown() override
    {
        Dvar_SetBool(noDodge, false);
        for (int i = 0; i < AI_MAX_ACTORS; ++i)
        {
            g_actors[i].inUse = 0;
            g_actors[i].ent = nullptr;
            g_actors[i].sentient = nullptr;
        }
        memset(g_entities, 0, sizeof(g_entities));
        memset(g_sentients, 0, sizeof(g_sentients));
        path_test::Begin();
        level.time = 0;
        CM_SetTraceThreadSlot(-1);
        cmtest::WorldTest::TearDown();
    }

    // A floor and two walls along x: the corridor's inside is |y| < halfWidth.
    // Extra boxes (a wall with a doorway) may stand in it.
    void Corridor(float halfWidth, const std::vector<Box> &extra = {})
    {
        mw::WorldLayout layout;
        layout.materials = {{"floor", 5 << 20, 0x1}};
        std::vector<Box> boxes = {{{-1024, -1024, -16}, {1024, 1024, 0}},
                                  {{-1024, halfWidth, 0}, {1024, halfWidth + 16, 128}},
                                  {{-1024, -halfWidth - 16, 0}, {1024, -halfWidth, 128}}};
        boxes.insert(boxes.end(), extra.begin(), extra.end());
        for (const Box &b : boxes)
            layout.brushes.push_back(mw::BoxBrush(b.mins, b.maxs, 0));
        Load(mw::BuildWorld(layout));
    }

    // Actor i on entity FIRST_ENT + i, standing at (x, y) on the floor.
    Actor *AddActor(int i, float x, float y, int team = SENTIENT_TEAM_AXIS)
    {
        Actor *a = &g_actors[i];
        GameEntity *ent = &g_entities[FIRST_ENT + i];
        Sentient *s = &g_sentients[i + 1];
        actortest::SetUpStandingSoldier(a, ent, FIRST_ENT + i, s, team);
        ent->currentOrigin = Vec3{x, y, 0.125f};
        a->interval = 96.0f;
        a->walkdist = 0.0f;
        a->pathFlag = 0;
        a->dodgeRetryTime = 0;
        a->nododgemove = 0;
        a->codeGoal = ActorGoal{};
        a->codeGoal.pos = Vec3{1e5f, 1e5f, 0};
        a->codeGoal.radius = 16.0f;
        a->codeGoal.height = 80.0f;
        memset(&a->sentient->enemy, 0, sizeof(a->sentient->enemy));
        Actor_InitPhysics(a, ent);
        SV_LinkEntity(ent);
        a->physics.gravity = 800.0f;
        a->physics.groundEntNum = ACTOR_WORLD_ENTNUM;
        Path_Init(&a->path);
        Actor_ClearMoveHistory(a);
        actors[i] = a;
        goals[i] = ent->currentOrigin;   // without a path it is where it wants to be
        count = i + 1 > count ? i + 1 : count;
        return a;
    }

    // A path from where the actor stands through the given points (the last
    // is the goal), goal first as paths keep it; the goal is the code goal.
    void GivePath(Actor *a, const std::vector<Vec3> &via)
    {
        ActorPath &p = a->path;
        Path_Init(&p);
        std::vector<Vec3> pts(via.rbegin(), via.rend());
        pts.push_back(a->ent->currentOrigin);
        const int n = (int)pts.size();
        for (int i = 0; i < n; ++i)
        {
            pts[i].z = 0.125f;
            PathPoint &pp = p.points[i];
            pp.position = pts[i];
            pp.node = -1;
            if (i + 1 < n)
            {
                const float dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
                const float d = sqrtf(dx * dx + dy * dy);
                pp.length = d;
                pp.direction[0] = dx / d;
                pp.direction[1] = dy / d;
            }
        }
        p.pointCount = p.builtPointCount = (int16_t)n;
        p.endIndex = 0;
        p.currentPoint = a->ent->currentOrigin;
        p.currentSegmentLength = p.points[n - 2].length;
        p.pathgoalpos = pts[0];
        const float dx = pts[n - 2].x - pts[n - 1].x, dy = pts[n - 2].y - pts[n - 1].y;
        const float d = sqrtf(dx * dx + dy * dy);
        p.lookaheaddir = Vec3{dx / d, dy / d, 0};
        p.lookaheaddist = d;
        p.forwardDir[0] = dx / d;
        p.forwardDir[1] = dy / d;
        p.buildTime = level.time;
        p.lookaheadIndex = (int16_t)(n - 2);
        a->codeGoal.pos = pts[0];
        goals[a - g_actors] = pts[0];
        a->walkdist = 0.0f;
        a->movemode = AI_MOVE_RUN;
    }

    // One actor's frame: the move wrapper, then the walk by its move mode.
    int Think(Actor *a)
    {
        int result = -1;
        // The goal driver's part: a dropped path is searched again, here
        // straight to the goal (the floor between is open).
        const Vec3 &goal = goals[a - g_actors];
        if (a->path.pointCount == 0 && level.time >= a->nextPathTime && Dist2(a->ent->currentOrigin, goal) > 16.0f)
            GivePath(a, {goal});
        Actor_UpdatePushingEntity(a);
        if (a->path.pointCount > 0)
        {
            // The wrapper starts the run (or walk), the walk behind a friend, or the stop.
            result = Actor_MoveWithTeam(a, true, true, run);
        }
        else
            a->movemode = AI_MOVE_STOP;
        ActorPhysics &phys = a->physics;
        // As the code-driven animation mode moves: along the path unless pushed.
        if (a->movemode != AI_MOVE_STOP && a->path.pointCount > 0 && !EntHandle_GetEnt(&a->pushEnt))
        {
            Actor_StepAlongPath(a, a->movemode == AI_MOVE_RUN ? kRunStep : kWalkStep);
            Actor_UpdatePathEndArrival(a);
        }
        else
        {
            phys.moveDelta = Vec3{0, 0, 0};
            Actor_UpdatePathWhileStill(a);
        }
        phys.physicsMode = AIPHYS_WALK;
        Actor_DoMove(a);
        SV_LinkEntity(a->ent);   // as the think does after a move
        return result;
    }

    struct Trace
    {
        std::vector<int> results[MAX_ACTORS];
        bool dodged[MAX_ACTORS] = {};
        float minDist = 1e9f;
        int frames = 0;
    };
    // Runs every actor's frame until all are done or the frames run out.
    Trace Run(int maxFrames)
    {
        Trace t;
        for (; t.frames < maxFrames; ++t.frames)
        {
            bool any = false;
            for (int i = 0; i < count; ++i)
            {
                any = any || actors[i]->path.pointCount > 0 || !Arrived(actors[i]);
                t.results[i].push_back(Think(actors[i]));
                t.dodged[i] = t.dodged[i] || actors[i]->path.dodgePointCount > 0;
            }
            for (int i = 0; i < count; ++i)
                for (int j = i + 1; j < count; ++j)
                    t.minDist = fminf(t.minDist, Dist2(actors[i], actors[j]));
            level.time += 50;
            if (!any)
                break;
        }
        return t;
    }
    static float Dist2(const Vec3 &a, const Vec3 &b)
    {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return sqrtf(dx * dx + dy * dy);
    }
    static float Dist2(const Actor *a, const Actor *b) { return Dist2(a->ent->currentOrigin, b->ent->currentOrigin); }
    bool Arrived(const Actor *a) const { return Dist2(a->ent->currentOrigin, goals[a - g_actors]) <= 16.0f; }
    static int CountOf(const std::vector<int> &v, int what)
    {
        int n = 0;
        for (int r : v)
            n += r == what;
        return n;
    }

    const Dvar *noDodge = nullptr;
    bool run = true;   // the actors run (else they walk)
    Vec3 goals[AI_MAX_ACTORS] = {};
    Actor *actors[MAX_ACTORS] = {};
    int count = 0;
};

// Head-on in a corridor wide enough to dodge, walking and running: the higher
// entity number gives way (it steps aside by dodge corners, or first waits
// while the lower one is still far) and the lower walks straight on; both
// reach their goals, passing shoulder to shoulder at worst. With "ai_noDodge"
// no path ever holds a corner.
TEST_F(TeamMoveTest, HeadOnTheHigherEntityNumberGivesWay)
{
    Corridor(96.0f);
    for (int pass = 0; pass < 4; ++pass)
    {
        const bool off = pass & 1;
        run = pass >= 2;
        SCOPED_TRACE(off ? "ai_noDodge" : "dodging");
        SCOPED_TRACE(run ? "running" : "walking");
        Dvar_SetBool(noDodge, off);
        level.time = 1000;
        count = 0;
        Actor *low = AddActor(0, -300, 0);
        Actor *high = AddActor(1, 300, 0);
        GivePath(low, {Vec3{300, 0, 0}});
        GivePath(high, {Vec3{-300, 0, 0}});
        const Trace t = Run(600);
        EXPECT_LT(t.frames, 600);
        EXPECT_TRUE(Arrived(low));
        EXPECT_TRUE(Arrived(high));
        EXPECT_FALSE(t.dodged[0]) << "the lower one keeps its path";
        EXPECT_EQ(0, CountOf(t.results[0], TEAM_MOVE_WAIT)) << "and never waits";
        EXPECT_EQ(!off, t.dodged[1]) << "the higher one stepped aside";
        if (!off)
        {
            EXPECT_GT(t.minDist, 15.0f) << "they never walked through each other";
        }
        for (int i = 0; i < 2; ++i)
            actors[i]->inUse = 0;
    }
}

// A friend walking ahead the same way at the same speed is followed at its
// pace (result 2), never dodged, and the follower stays behind it.
TEST_F(TeamMoveTest, AFriendAheadAtTheSameSpeedIsFollowed)
{
    Corridor(96.0f);
    Actor *ahead = AddActor(0, -200, 0);
    Actor *behind = AddActor(1, -320, 0);
    GivePath(ahead, {Vec3{400, 0, 0}});
    GivePath(behind, {Vec3{400, 0, 0}});
    // The leader is already running at the follower's speed.
    ahead->physics.velocity = Vec3{190, 0, 0};
    behind->physics.velocity = Vec3{190, 0, 0};
    const Trace t = Run(40);
    EXPECT_GT(CountOf(t.results[1], TEAM_MOVE_FOLLOW), 0);
    EXPECT_EQ(0, CountOf(t.results[0], TEAM_MOVE_FOLLOW)) << "nobody is ahead of the leader";
    EXPECT_FALSE(t.dodged[1]);
    EXPECT_LT(behind->ent->currentOrigin.x, ahead->ent->currentOrigin.x);
}

// In a corridor too narrow to dodge, a friend that stands in its goal, or
// plays a scripted animation, is waited for (500 ms at a time) without the
// waiting actor heading a queue; any other standing friend makes it the head
// of a queue (blocked by itself).
TEST_F(TeamMoveTest, AStandingFriendIsWaitedFor)
{
    const struct
    {
        const char *what;
        int state;
        bool inGoal;
        bool heads;   // the waiting actor records itself as blocked
    } cases[] = {
        {"in its goal", AIS_EXPOSED, true, false},
        {"animscripted", AIS_ANIMSCRIPTED, false, false},
        {"animcustom", AIS_ANIMCUSTOM, false, false},
        {"standing elsewhere", AIS_EXPOSED, false, true},
    };
    Corridor(40.0f);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        level.time = 1000;
        Actor *friendly = AddActor(0, 0, 0);
        friendly->stateStack[0] = c.state;
        friendly->codeGoal.pos = c.inGoal ? friendly->ent->currentOrigin : Vec3{500, 0, 0};
        Actor *walker = AddActor(1, -200, 0);
        GivePath(walker, {Vec3{300, 0, 0}});
        const Trace t = Run(80);
        EXPECT_GT(walker->path.pointCount, 0) << "still on its way";
        EXPECT_LT(walker->ent->currentOrigin.x, -25.0f) << "it never walked through";
        EXPECT_GT(walker->ent->currentOrigin.x, -100.0f) << "it came close first";
        EXPECT_GT(CountOf(t.results[1], TEAM_MOVE_WAIT), 0);
        EXPECT_FALSE(t.dodged[1]) << "no room to dodge";
        EXPECT_EQ(c.heads, walker->blockedBy == walker);
        EXPECT_LE(walker->nextPathTime, level.time + TEAM_MOVE_WAIT_MSEC);
        friendly->inUse = walker->inUse = 0;
        count = 0;
    }
}

// Three in a corridor too narrow to dodge: the first waits behind a friend
// that stands away from its goal and heads the queue; the one after it
// queues behind the first (it copies the first one's blocker) and waits.
TEST_F(TeamMoveTest, AQueueFormsBehindABlockedFriend)
{
    run = false;
    Corridor(40.0f);
    Actor *stander = AddActor(0, 0, 0);
    stander->codeGoal.pos = Vec3{500, 0, 0};
    Actor *first = AddActor(1, -150, 0);
    Actor *second = AddActor(2, -300, 0);
    GivePath(first, {Vec3{300, 0, 0}});
    GivePath(second, {Vec3{300, 0, 0}});
    const Trace t = Run(120);
    EXPECT_EQ(first, first->blockedBy) << "the head of the queue";
    EXPECT_EQ(stander->ent, first->blockedByEntity);
    EXPECT_EQ(first, second->blockedBy) << "queued behind the first";
    EXPECT_EQ(stander->ent, second->blockedByEntity);
    EXPECT_LT(second->ent->currentOrigin.x, first->ent->currentOrigin.x - 25.0f);
    EXPECT_LT(first->ent->currentOrigin.x, -25.0f);
    EXPECT_GT(CountOf(t.results[2], TEAM_MOVE_WAIT), 0);
}

// An enemy player within 37.5 units that is the actor's own enemy makes it
// drop its path and wait 500 ms; one that is not its enemy only makes it
// wait; one farther away lets it go on.
TEST_F(TeamMoveTest, AnEnemyAtArmsLengthStopsThePath)
{
    Corridor(96.0f);
    GameEntity &player = g_entities[0];
    Sentient *ps = &g_sentients[0];
    const struct
    {
        float distance;
        bool ownEnemy;
        int result;
        bool pathKept;
    } cases[] = {
        {30, true, TEAM_MOVE_WAIT, false},
        {30, false, TEAM_MOVE_WAIT, true},
        {50, true, TEAM_MOVE_GO, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.distance);
        Actor *a = AddActor(0, 0, 0);
        player = GameEntity{};
        player.inUse = 1;
        player.client = &g_clients[0];
        player.sentient = ps;
        player.currentOrigin = Vec3{c.distance, 0, 0.125f};
        player.mins = Vec3{-15, -15, 0};
        player.maxs = Vec3{15, 15, 72};
        *ps = Sentient{};
        ps->ent = &player;
        ps->team = SENTIENT_TEAM_ALLIES;
        ps->inUse = 1;
        memset(&g_clients[0].ps.velocity, 0, sizeof(g_clients[0].ps.velocity));
        GivePath(a, {Vec3{400, 0, 0}});
        a->physics.velocity = Vec3{190, 0, 0};
        memset(&a->sentient->enemy, 0, sizeof(a->sentient->enemy));
        if (c.ownEnemy)
            EntHandle_SetEnt(&a->sentient->enemy, &player);
        a->nextPathTime = 0;
        EXPECT_EQ(c.result, Actor_CheckTeamMove(a, false, true));
        EXPECT_EQ(c.pathKept, a->path.pointCount > 0);
        if (c.result == TEAM_MOVE_WAIT)
        {
            EXPECT_EQ(level.time + 500, a->nextPathTime);
        }
        EntHandle_SetEnt(&a->sentient->enemy, nullptr);
        a->inUse = 0;
    }
    player.client = nullptr;
}

// Two actors given crossing goals through a doorway pass each other, walking
// or running; walking they keep clear of each other's bodies.
TEST_F(TeamMoveTest, TwoActorsPassEachOtherInADoorway)
{
    // A wall across the corridor at x 0 with a doorway 112 wide.
    Corridor(128.0f, {{{-8, 56, 0}, {8, 128, 128}}, {{-8, -128, 0}, {8, -56, 128}}});
    for (bool running : {false, true})
    {
        SCOPED_TRACE(running ? "running" : "walking");
        run = running;
        level.time = 1000;
        count = 0;
        Actor *a = AddActor(0, -250, 0);
        Actor *b = AddActor(1, 250, 0);
        GivePath(a, {Vec3{-30, 0, 0}, Vec3{30, 0, 0}, Vec3{250, 0, 0}});
        GivePath(b, {Vec3{30, 0, 0}, Vec3{-30, 0, 0}, Vec3{-250, 0, 0}});
        const Trace t = Run(600);
        EXPECT_TRUE(Arrived(a)) << "through the door";
        EXPECT_TRUE(Arrived(b)) << "through the door the other way";
        EXPECT_LT(t.frames, 600);
        if (!running)
        {
            EXPECT_GT(t.minDist, 15.0f);
        }
        a->inUse = b->inUse = 0;
    }
}

// Path_Dodge on a straight path: two corners (node -1) go in ahead of the
// actor, each pulled back 15 toward the one before it, the path's far part
// kept; a wall in the way of a corner fails the dodge and leaves the path.
TEST_F(TeamMoveTest, PathDodgeInsertsTwoCornersOrFails)
{
    Corridor(96.0f, {{{40, 20, 0}, {60, 30, 128}}});   // a post on the left side, at the corners' height
    Actor *a = AddActor(0, 0, 0);
    GivePath(a, {Vec3{100, 0, 0}, Vec3{200, 0, 0}, Vec3{300, 0, 0}});
    const ActorPath before = a->path;
    const float dir[2] = {1, 0};
    const Vec3 blocker = {50, 0, 0.125f};
    Vec3 corners[2];
    Actor_DodgeCorners(dir, blocker, 0, corners);
    EXPECT_NEAR(12.5f, corners[0].x, 1e-4f);
    EXPECT_NEAR(-37.5f, corners[0].y, 1e-4f) << "right of the motion";
    EXPECT_NEAR(87.5f, corners[1].x, 1e-4f);
    const int self = a->ent->s.number;
    ASSERT_TRUE(Path_Dodge(&a->path, a->ent->currentOrigin, corners, a->path.pointCount - 2, self,
                           AIPHYS_CLIP_MASK | 0x4, nullptr, 0));
    const ActorPath &p = a->path;
    EXPECT_EQ(2, p.dodgePointCount);
    ASSERT_EQ(before.pointCount + 2, p.pointCount) << "the first point is within 37.5 of the second corner";
    const PathPoint &first = p.points[p.pointCount - 2];
    const PathPoint &second = p.points[p.pointCount - 3];
    EXPECT_EQ(-1, first.node);
    EXPECT_EQ(-1, second.node);
    const float d1 = sqrtf(12.5f * 12.5f + 37.5f * 37.5f);
    EXPECT_NEAR(12.5f * (1 - 15 / d1), first.position.x, 1e-3f) << "pulled back 15 toward the actor";
    const float bx = second.position.x - 87.5f, by = second.position.y + 37.5f;
    EXPECT_NEAR(15.0f, sqrtf(bx * bx + by * by), 1e-3f) << "pulled back 15";
    EXPECT_LT(second.position.x, 87.5f) << "toward the first corner";
    EXPECT_NEAR(100.0f, p.points[p.pointCount - 4].position.x, 1e-3f) << "then the path's own next point";
    EXPECT_EQ(before.points[0].position.x, p.points[0].position.x) << "the goal is kept";

    // The left side runs into the post: nothing changes.
    a->path = before;
    Actor_DodgeCorners(dir, blocker, 1, corners);
    EXPECT_FALSE(Path_Dodge(&a->path, a->ent->currentOrigin, corners, a->path.pointCount - 2, self,
                            AIPHYS_CLIP_MASK | 0x4, nullptr, 0));
    EXPECT_EQ(0, memcmp(&before, &a->path, sizeof(before)));

    // A listed actor standing on the right-hand corner's leg fails that side too.
    Actor *other = AddActor(1, 50, -37.5f);
    a->path = before;
    Actor_DodgeCorners(dir, blocker, 0, corners);
    const int list[] = {other->ent->s.number};
    EXPECT_FALSE(Path_Dodge(&a->path, a->ent->currentOrigin, corners, a->path.pointCount - 2, self,
                            AIPHYS_CLIP_MASK | 0x4, list, 1));
}

// A long path keeps at most 32 points with the corners in: the goal end is
// trimmed and the path marked as cut, so it is searched again later.
TEST_F(TeamMoveTest, PathDodgeTrimsALongPathToFit)
{
    Corridor(96.0f);
    Actor *a = AddActor(0, -400, 0);
    std::vector<Vec3> via;
    for (int i = 1; i <= 31; ++i)
        via.push_back(Vec3{-400.0f + 25.0f * (float)i, 0, 0});
    GivePath(a, via);
    ASSERT_EQ(32, a->path.pointCount);
    const float dir[2] = {1, 0};
    Vec3 corners[2];
    Actor_DodgeCorners(dir, Vec3{-350, 0, 0.125f}, 0, corners);
    ASSERT_TRUE(Path_Dodge(&a->path, a->ent->currentOrigin, corners, a->path.pointCount - 2, a->ent->s.number,
                           AIPHYS_CLIP_MASK | 0x4, nullptr, 0));
    EXPECT_LE(a->path.pointCount, ACTOR_PATH_POINTS);
    EXPECT_EQ(a->path.pointCount, a->path.builtPointCount);
    EXPECT_TRUE(a->path.flags & PATH_FLAG_CUT);
    EXPECT_EQ(2, a->path.dodgePointCount);
}

// Queueing: an actor meeting a friend that is itself blocked copies its
// blocker and waits 500 ms; never the grenade state, never its own blocker.
TEST_F(TeamMoveTest, ShareBlockerCopiesTheQueue)
{
    Corridor(96.0f);
    Actor *head = AddActor(0, 0, 0);
    Actor *friendly = AddActor(1, -60, 0);
    Actor *last = AddActor(2, -120, 0);
    friendly->blockedBy = head;
    friendly->blockedByEntity = head->ent;
    last->path.dodgePointCount = -1;
    EXPECT_TRUE(Actor_ShareBlocker(friendly, last));
    EXPECT_EQ(head, last->blockedBy);
    EXPECT_EQ(head->ent, last->blockedByEntity);
    EXPECT_EQ(0, last->path.dodgePointCount);
    EXPECT_EQ(level.time + 500, last->nextPathTime);
    EXPECT_FALSE(Actor_ShareBlocker(friendly, head)) << "the head is not queued behind itself";
    last->blockedBy = nullptr;
    last->stateStack[0] = AIS_GRENADE;
    EXPECT_FALSE(Actor_ShareBlocker(friendly, last));
    EXPECT_EQ(nullptr, last->blockedBy);
}

// Never knowing a sentient: "ignoreme", or no awareness of it ever.
TEST_F(TeamMoveTest, NeverKnewASentient)
{
    Actor *a = AddActor(0, 0, 0);
    Sentient *s = &g_sentients[5];
    s->inUse = 1;
    EXPECT_TRUE(Actor_NeverKnewSentient(a, s));
    a->sentientInfo[5].lastKnownTime = 900;
    EXPECT_FALSE(Actor_NeverKnewSentient(a, s));
    s->ignoreme = 1;
    EXPECT_TRUE(Actor_NeverKnewSentient(a, s));
}
}   // namespace

namespace
{
// Right of way for one coming head-on within arm's length: a moving actor
// with the lower entity number walks on, the higher one gives way; one that
// stands still (its own velocity, not the lookahead's fallback) always gives
// way, whatever its number.
TEST_F(TeamMoveTest, HeadOnWithinReachRightOfWay)
{
    const struct
    {
        const char *what;
        float actorSpeed;
        int actorSlot;   // the one asked about: 0 the lower entity number
        bool blocks;
    } cases[] = {
        {"moving, lower number", 120.0f, 0, false},
        {"moving, higher number", 120.0f, 1, true},
        {"standing, lower number", 0.0f, 0, true},
        {"standing, higher number", 0.0f, 1, true},
    };
    Corridor(96.0f);
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        count = 0;
        Actor *actor = AddActor(c.actorSlot, 0, 0);
        Actor *other = AddActor(1 - c.actorSlot, 25, 0);
        GivePath(actor, {Vec3{300, 0, 0}});
        actor->movemode = c.actorSpeed > 0.0f ? AI_MOVE_RUN : AI_MOVE_STOP;
        actor->physics.velocity = Vec3{c.actorSpeed, 0, 0};
        other->physics.velocity = Vec3{-100, 0, 0};
        MoveCheck check;
        ASSERT_TRUE(Actor_InitMoveCheck(actor, false, &check));
        EXPECT_EQ(c.actorSpeed == 0.0f, check.standing);
        MoveObstacle obstacle;
        Actor_InitMoveObstacle(other->sentient, &check, &obstacle);
        EXPECT_EQ(c.blocks, Actor_SentientBlocksMove(&obstacle, &check));
        actor->inUse = other->inUse = 0;
    }
}
}   // namespace
