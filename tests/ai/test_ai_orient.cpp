// Orientation: the angle normalisation, the limited per-frame turn and its
// "orientdone" (watched by a level script), facing directions and points,
// the orient records, the likely enemy path's choice of sentient and the
// head look-at controller's limits, speed and limit blend.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"

namespace
{
const std::string kLevel = gscrtest::WatchNotifyLevel("orientdone", "orientdone");

class ActorOrientTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        ENT = 9,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        ASSERT_TRUE(LoadLevelWithEntities(kLevel.c_str()));
        level.time = 1000;
        actor = &g_actors[0];
        actor->scriptOrient = ActorOrient{};
        actor->prone = ActorProne{};
        actor->animMode = 0;
        actor->movemode = 0;
        actor->type = 0;
        for (ActorSentientInfo &info : actor->sentientInfo)
            info = ActorSentientInfo{};
        ent = &g_entities[ENT];
        ent->inUse = 1;
        ent->actor = actor;
        ent->currentOrigin = Vec3{0, 0, 0};
        ent->currentAngles = Vec3{0, 0, 0};
        actor->ent = ent;
        actor->inUse = 1;
        actor->codeOrient.mode = AI_ORIENT_FIXED;
        actor->path.pointCount = 0;
        memset(&actor->pushEnt, 0, sizeof(actor->pushEnt));
        Actor_InitOrientation(actor, 0.0f);
        Actor_InitLookAt(actor);
        Run("f");
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        Scr_Notify(actor->ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        ent->actor = nullptr;
        actor->ent = nullptr;
        actor->inUse = 0;
        actor->sentient = nullptr;
        GScrTest::TearDown();
    }
    std::string Scripts()
    {
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        return scrvm::g_log;
    }
    Actor *actor = nullptr;
    GameEntity *ent = nullptr;
};

TEST(AiAngles, NormaliseInto360And180)
{
    const struct
    {
        float in, n360, n180;
    } cases[] = {
        {0, 0, 0},        {360, 0, 0},       {-90, 270, -90},      {450, 90, 90},
        {190, 190, -170}, {-180, 180, -180}, {720.5f, 0.5f, 0.5f},
    };
    for (const auto &c : cases)
    {
        EXPECT_NEAR(c.n360, AI_Normalize360(c.in), 1e-4f) << c.in;
        EXPECT_NEAR(c.n180, AI_Normalize180(c.in), 1e-4f) << c.in;
        EXPECT_LT(AI_Normalize360(c.in), 360.0f);
    }
    EXPECT_LT(AI_Normalize360(-1e-6f), 360.0f) << "a tiny negative angle must not round up to 360";
}

// 100 degrees away: 15 a frame for six frames, then the last 10; "orientdone"
// only in the frame that starts at zero difference, and only once.
TEST_F(ActorOrientTest, TurnsFifteenDegreesAFrameAndSendsOrientDoneOnceAtZero)
{
    Actor_SetOrientDesiredYaw(&actor->codeOrient, 100.0f);
    actor->orientDoneRequested = 1;
    const float expected[] = {15, 30, 45, 60, 75, 90, 100, 100, 100};
    std::string log;
    for (int frame = 0; frame < 9; ++frame)
    {
        Actor_TurnTowardDesiredYaw(actor);
        EXPECT_NEAR(expected[frame], ent->currentAngles.y, 1e-3f) << frame;
        EXPECT_FLOAT_EQ(100.0f, actor->desiredangle);
        log += Scripts();
        if (frame < 7)
        {
            EXPECT_EQ("", log) << "not before the difference is zero, frame " << frame;
        }
        level.time += 50;
    }
    EXPECT_EQ("orientdone 1350\n", log);
    EXPECT_EQ(0, actor->orientDoneRequested);

    // Without a request nothing is sent.
    Actor_TurnTowardDesiredYaw(actor);
    EXPECT_EQ("", Scripts());
}

TEST_F(ActorOrientTest, ProneTurnsAtMostOnePointEightAFrameAndTheScriptRecordWins)
{
    actor->prone.active = 1;
    actor->prone.transitionDuration = 0;
    Actor_SetOrientDesiredYaw(&actor->codeOrient, 100.0f);
    Actor_TurnTowardDesiredYaw(actor);
    EXPECT_NEAR(1.8f, ent->currentAngles.y, 1e-4f);
    actor->prone.active = 0;

    // The script record overrides while its mode is set; the short way round.
    actor->scriptOrient.mode = AI_ORIENT_FIXED;
    Actor_SetOrientDesiredYaw(&actor->scriptOrient, -10.0f);
    Actor_TurnTowardDesiredYaw(actor);
    EXPECT_FLOAT_EQ(350.0f, actor->desiredangle);
    EXPECT_NEAR(350.0f, ent->currentAngles.y, 1e-3f) << "1.8 - 11.8 = -10";
}

TEST_F(ActorOrientTest, FacingDirectionsAndPoints)
{
    ActorOrient &r = actor->codeOrient;
    Actor_SetOrientYaw(&r, 0.0f, 30.0f);
    Actor_FaceDirection(Vec3{0, 0, 0}, &r);
    EXPECT_FLOAT_EQ(30.0f, r.yaw) << "a zero vector has no yaw";
    Actor_FaceDirection(Vec3{0, 0, -5}, &r);
    EXPECT_FLOAT_EQ(30.0f, r.yaw) << "nor has a vertical one";
    EXPECT_FLOAT_EQ(30.0f, r.desiredYaw);
    Actor_FaceDirection(Vec3{-1, -1, 0}, &r);
    EXPECT_NEAR(225.0f, r.yaw, 1e-3f);
    EXPECT_NEAR(225.0f, r.desiredYaw, 1e-3f);

    ent->currentOrigin = Vec3{100, 50, 0};
    Actor_FacePoint(actor, Vec3{100, 50, 40}, &r);
    EXPECT_NEAR(225.0f, r.yaw, 1e-3f) << "a point at the actor's own origin changes nothing";
    Actor_FacePoint(actor, Vec3{100.5f, 50.5f, 0}, &r);
    EXPECT_NEAR(225.0f, r.yaw, 1e-3f) << "nearer than 1 unit";
    Actor_FacePoint(actor, Vec3{100, 80, 0}, &r);
    EXPECT_NEAR(90.0f, r.yaw, 1e-3f);
}

TEST_F(ActorOrientTest, RecordsRotateWithTheAnimationAndFaceDefaultSwapsThem)
{
    Actor_SetOrientYaw(&actor->codeOrient, 0.0f, 350.0f);
    Actor_SetOrientYaw(&actor->scriptOrient, 0.0f, 10.0f);
    ent->currentAngles.y = 355.0f;
    Actor_SetLookAngles(actor, 0.0f, 355.0f);
    Actor_RotateOrientation(actor, 20.0f);
    EXPECT_NEAR(10.0f, actor->codeOrient.desiredYaw, 1e-3f);
    EXPECT_NEAR(30.0f, actor->scriptOrient.desiredYaw, 1e-3f);
    EXPECT_NEAR(15.0f, ent->currentAngles.y, 1e-3f);
    EXPECT_NEAR(15.0f, actor->lookYaw, 1e-3f);
    EXPECT_NEAR(cosf(15.0f * COM_DEG2RAD), actor->lookforward.x, 1e-4f);

    // The look follows the active record's yaw by at most 40 a call.
    Actor_SetOrientYaw(&actor->codeOrient, 0.0f, 100.0f);
    Actor_LookTowardOrientYaw(actor);
    EXPECT_NEAR(55.0f, actor->lookYaw, 1e-3f);

    // "face default": a set script record hands its mode and yaw to the code record.
    actor->scriptOrient.mode = AI_ORIENT_ENEMY;
    Actor_SetOrientYaw(&actor->scriptOrient, 0.0f, 200.0f);
    Actor_SetDefaultOrient(actor);
    EXPECT_EQ(AI_ORIENT_ENEMY, actor->codeOrient.mode);
    EXPECT_FLOAT_EQ(200.0f, actor->codeOrient.yaw);
    EXPECT_EQ(0, actor->scriptOrient.mode);
    // Without one the script record takes the code record's.
    Actor_SetOrientYaw(&actor->codeOrient, 0.0f, 60.0f);
    Actor_SetDefaultOrient(actor);
    EXPECT_FLOAT_EQ(60.0f, actor->scriptOrient.yaw);
    EXPECT_EQ(0, actor->scriptOrient.mode);
    EXPECT_EQ(AI_ORIENT_ENEMY, actor->codeOrient.mode);
}

TEST_F(ActorOrientTest, FaceGoalTakesTheClaimedNodesAngleOnlyWhenValid)
{
    path_test::Begin();
    const int valid = path_test::AddNode(NODE_COVER_STAND, Vec3{0, 0, 0}, PNF_ANGLE_VALID, 135.0f);
    const int plain = path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0}, 0, 45.0f);
    path_test::Finish();
    Sentient sentient = {};
    sentient.ent = ent;
    actor->sentient = &sentient;
    actor->codeOrient.mode = AI_ORIENT_GOAL;
    Actor_SetOrientYaw(&actor->codeOrient, 0.0f, 10.0f);
    sentient.node = &g_path.nodes[plain];
    Actor_UpdateOrientation(actor);
    EXPECT_FLOAT_EQ(10.0f, actor->codeOrient.desiredYaw);
    sentient.node = &g_path.nodes[valid];
    Actor_UpdateOrientation(actor);
    EXPECT_FLOAT_EQ(135.0f, actor->codeOrient.desiredYaw);
    actor->sentient = nullptr;
    path_test::Begin();
}

// Walking the path the actor faces the path's facing direction exactly;
// otherwise its velocity turns it only when more than about 25.8 degrees off.
TEST_F(ActorOrientTest, FaceMotionFollowsThePathExactlyAndTheVelocityLoosely)
{
    ActorOrient &r = actor->codeOrient;
    r.mode = AI_ORIENT_MOTION;
    Actor_SetOrientYaw(&r, 0.0f, 0.0f);
    Actor_UpdateOrientation(actor);
    EXPECT_FLOAT_EQ(0.0f, r.desiredYaw) << "no path: nothing to face";

    actor->animMode = AI_ANIM_CODE;
    actor->movemode = AI_MOVE_RUN;
    actor->path.pointCount = 2;
    actor->path.flags = 0;
    actor->path.lookaheaddir = Vec3{0, 1, 0};
    actor->path.lookaheaddist = 100.0f;
    actor->path.forwardDir[0] = 0.0f;
    actor->path.forwardDir[1] = 1.0f;
    Actor_UpdateOrientation(actor);
    EXPECT_NEAR(90.0f, r.desiredYaw, 1e-3f);

    // Stopped on the path: the velocity decides, with a dead zone around the wanted yaw.
    actor->movemode = AI_MOVE_STOP;
    ent->currentAngles.y = 80.0f;
    actor->physics.velocity = Vec3{1, 10, 0};   // 5.7 degrees off 90
    Actor_UpdateOrientation(actor);
    EXPECT_NEAR(80.0f, r.desiredYaw, 1e-3f) << "kept the entity's yaw";
    Actor_SetOrientYaw(&r, 0.0f, 90.0f);
    actor->physics.velocity = Vec3{10, 0, 0};   // 90 off
    Actor_UpdateOrientation(actor);
    EXPECT_NEAR(0.0f, r.desiredYaw, 1e-3f);
    actor->physics.velocity = Vec3{0, 0, 0};
    Actor_UpdateOrientation(actor);
    EXPECT_NEAR(80.0f, r.desiredYaw, 1e-3f) << "no motion keeps the entity's yaw";

    // Arriving at an end that lies behind the look direction keeps the yaw.
    actor->movemode = AI_MOVE_RUN;
    actor->path.flags = PATH_FLAG_LOOKAHEAD_END;
    actor->path.lookaheaddist = 30.0f;
    actor->path.lookaheaddir = Vec3{-1, 0, 0};
    Actor_SetLookAngles(actor, 0.0f, 0.0f);
    Actor_UpdateOrientation(actor);
    EXPECT_NEAR(80.0f, r.desiredYaw, 1e-3f);
    actor->path.pointCount = 0;
}

// Among the known enemies the nearest wins, a player's squared distance
// counting a quarter: a player 190 away beats an actor 100 away.
TEST_F(ActorOrientTest, LikelyEnemyPathWeighsAPlayerAtAQuarter)
{
    path_test::Begin();
    const int own = path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    const int nearActor = path_test::AddNode(NODE_PATHNODE, Vec3{100, 0, 0});
    const int nearPlayer = path_test::AddNode(NODE_PATHNODE, Vec3{0, 190, 0});
    path_test::Finish();
    static uint8_t vis[4];
    memset(vis, 0xff, sizeof(vis));
    g_path.vis = vis;
    g_path.visBytes = sizeof(vis);

    memset(g_sentients, 0, sizeof(Sentient) * 3);
    GameEntity &enemyActorEnt = g_entities[20];
    GameEntity &playerEnt = g_entities[0];
    GameClient *savedClient = playerEnt.client;
    enemyActorEnt.currentOrigin = Vec3{100, 0, 0};
    playerEnt.currentOrigin = Vec3{0, 190, 0};
    playerEnt.client = &g_clients[0];
    struct
    {
        GameEntity *ent;
        int team;
        int node;
    } who[] = {{ent, SENTIENT_TEAM_AXIS, own},
               {&enemyActorEnt, SENTIENT_TEAM_ALLIES, nearActor},
               {&playerEnt, SENTIENT_TEAM_ALLIES, nearPlayer}};
    for (int i = 0; i < 3; ++i)
    {
        Sentient &s = g_sentients[i];
        s.inUse = 1;
        s.ent = who[i].ent;
        s.team = who[i].team;
        s.nearestNode = &g_path.nodes[who[i].node];
        s.nearestNodeValid = 1;
    }
    actor->sentient = &g_sentients[0];
    actor->sentientInfo[1].lastKnownTime = 500;
    actor->sentientInfo[2].lastKnownTime = 500;

    ASSERT_TRUE(Actor_GetAnglesToLikelyEnemyPath(actor));
    EXPECT_EQ(&g_path.nodes[nearPlayer], actor->likelyEnemyNode);
    EXPECT_NEAR(90.0f, actor->likelyEnemyYaw, 1e-3f);
    EXPECT_EQ(level.time + 500, actor->likelyEnemyNextCheck);
    EXPECT_EQ(level.time + 3000, actor->likelyEnemyValidUntil);

    // Beyond twice the distance the actor enemy wins.
    actor->likelyEnemyNode = nullptr;
    playerEnt.currentOrigin = Vec3{0, 210, 0};
    ASSERT_TRUE(Actor_GetAnglesToLikelyEnemyPath(actor));
    EXPECT_EQ(&g_path.nodes[nearActor], actor->likelyEnemyNode);

    // An unknown sentient does not count; with none known the check waits 500 ms.
    actor->likelyEnemyNode = nullptr;
    actor->sentientInfo[1].lastKnownTime = 0;
    actor->sentientInfo[2].lastKnownTime = 0;
    EXPECT_FALSE(Actor_GetAnglesToLikelyEnemyPath(actor));
    EXPECT_EQ(level.time + 500, actor->likelyEnemyNextCheck);
    // No enemy team: nothing at all.
    g_sentients[0].team = SENTIENT_TEAM_NEUTRAL;
    actor->sentientInfo[1].lastKnownTime = 500;
    EXPECT_FALSE(Actor_GetAnglesToLikelyEnemyPath(actor));

    playerEnt.client = savedClient;
    memset(g_sentients, 0, sizeof(Sentient) * 3);
    actor->sentient = nullptr;
    g_path.vis = nullptr;
    g_path.visBytes = 0;
    path_test::Begin();
}

class ActorLookAtTest : public ActorOrientTest
{
protected:
    void SetUp() override
    {
        ActorOrientTest::SetUp();
        memset(&sentient, 0, sizeof(sentient));
        sentient.ent = ent;
        actor->sentient = &sentient;
        ent->s.number = ENT;
        Actor_SetLookAtAnimNodes(actor, 1, 2, 3);
        actor->lookAt.hasTarget = 1;
    }
    // Yaw of the look-at target is measured from the eye; it lies level with it.
    void TargetAtYaw(float yaw)
    {
        Vec3 eye;
        Sentient_GetEyePosition(&sentient, &eye);
        actor->lookAt.target =
            Vec3{eye.x + 100.0f * cosf(yaw * COM_DEG2RAD), eye.y + 100.0f * sinf(yaw * COM_DEG2RAD), eye.z};
    }
    Sentient sentient;
};

TEST_F(ActorLookAtTest, HeadTurnsWithinTheLimitAtBoundedSpeed)
{
    EXPECT_EQ(1, actor->lookAt.enabled);
    EXPECT_FLOAT_EQ(120.0f, actor->lookAt.maxSpeed);
    TargetAtYaw(180.0f);   // behind: clamped to the 90 limit
    float previous = 0.0f;
    const float maxStep = 0.05f * 0.22f * 120.0f;
    for (int frame = 0; frame < 400; ++frame)
    {
        Actor_UpdateLookAt(actor);
        const float step = fabsf(actor->lookAt.currentYaw - previous);
        ASSERT_LE(step, maxStep + 1e-4f) << frame;
        previous = actor->lookAt.currentYaw;
        level.time += 50;
    }
    EXPECT_FLOAT_EQ(90.0f, fabsf(actor->lookAt.currentYaw)) << "held at the limit";
    EXPECT_FLOAT_EQ(0.0f, actor->lookAt.yawSpeed);

    // Dropping the target brings the head back to 0, and then the controller rests.
    actor->lookAt.hasTarget = 0;
    for (int frame = 0; frame < 400; ++frame)
    {
        Actor_UpdateLookAt(actor);
        level.time += 50;
    }
    EXPECT_FLOAT_EQ(0.0f, actor->lookAt.currentYaw);
}

// From 90 to 30 over 2 s: after 1 s the effective limit is 60, followed
// linearly; the current yaw next to it snaps onto it.
TEST_F(ActorLookAtTest, BlendedLimitIsFollowedLinearly)
{
    TargetAtYaw(-170.0f);
    const float start = 1.0f;   // body yaw 0 minus -170: the positive side
    Actor_SetLookAtYawLimits(actor, 90.0f, 30.0f, 2.0f);
    EXPECT_EQ(level.time + 2000, actor->lookAt.limitBlendEnd);
    EXPECT_NEAR(-60.0f * 0.001f / 2.0f, actor->lookAt.yawLimitRate, 1e-7f);
    const struct
    {
        int after;
        float limit;
    } cases[] = {{500, 75.0f}, {1000, 60.0f}, {1500, 45.0f}, {2000, 30.0f}, {3000, 30.0f}};
    const int t0 = level.time;
    for (const auto &c : cases)
    {
        level.time = t0 + c.after;
        actor->lookAt.currentYaw = start * (c.limit + 0.5f);
        actor->lookAt.yawSpeed = 0.0f;
        Actor_UpdateLookAt(actor);
        EXPECT_NEAR(start * c.limit, actor->lookAt.currentYaw, 1e-3f) << c.after;
    }
    // The same limits again change nothing.
    const int end = actor->lookAt.limitBlendEnd;
    Actor_SetLookAtYawLimits(actor, 90.0f, 30.0f, 5.0f);
    EXPECT_EQ(end, actor->lookAt.limitBlendEnd);
    // A zero blend time moves at once.
    Actor_SetLookAtYawLimits(actor, 90.0f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(9999.0f, actor->lookAt.yawLimitRate);
}

// Late in a level a blend ending past the int range's end still blends: its
// end stops at the last level time instead of wrapping to a time long gone,
// which took the new limit at once.
TEST_F(ActorLookAtTest, ABlendEndingPastTheLevelClocksEndStillBlends)
{
    TargetAtYaw(-170.0f);
    level.time = INT_MAX - 1000;
    Actor_SetLookAtYawLimits(actor, 90.0f, 30.0f, 2.0f);
    EXPECT_EQ(INT_MAX, actor->lookAt.limitBlendEnd);
    // Half a second before that end the limit is 30 + 500 ms of the blend's rate.
    level.time += 500;
    actor->lookAt.currentYaw = 45.5f;
    actor->lookAt.yawSpeed = 0.0f;
    Actor_UpdateLookAt(actor);
    EXPECT_NEAR(45.0f, actor->lookAt.currentYaw, 1e-3f) << "still blending, not at the new 30";
    level.time = 0;
}
}   // namespace
