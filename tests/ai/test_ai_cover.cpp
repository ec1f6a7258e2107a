// Cover choice on hand-placed node sets: the covered arcs by node type, the
// parts of a node's score, the search's treatment of the node the actor
// already holds, its candidate cap, and the script's list taken from its end.
#include "tests/ai/ai_floor_actor_fixture.h"

#include <float.h>
#include <math.h>

#include "client/client.h"
#include "core/dvar.h"

namespace
{
const float kPi = 3.14159265f;

void SetFloatDvar(const char *name, float value)
{
    const Dvar *d = Dvar_FindVar(name);
    if (!d)
        d = Dvar_RegisterFloat(name, value, 0.0f, FLT_MAX, 0, name);
    Dvar_SetFloat(d, value, DVAR_SOURCE_INTERNAL);
}

const char *const kWeights[] = {"ai_coverScore_coverType", "ai_coverScore_distance",  "ai_coverScore_engagement",
                                "ai_coverScore_nodeAngle", "ai_coverScore_playerLos", "ai_coverScore_priority",
                                "ai_coverScore_targetDir", "ai_coverScore_visibility"};
const float kDefaults[] = {2, 16, 4, 4, 8, 8, 4, 8};

Vec3 AtYaw(const Vec3 &from, float yawDeg, float dist)
{
    return {from.x + cosf(yawDeg * kPi / 180.0f) * dist, from.y + sinf(yawDeg * kPi / 180.0f) * dist, from.z};
}

class CoverTest : public aitest::FloorActorTest
{
protected:
    enum
    {
        ENEMY_ENT = 11,
    };
    void SetUp() override
    {
        aitest::FloorActorTest::SetUp();
        for (int i = 0; i < 8; ++i)
            SetFloatDvar(kWeights[i], kDefaults[i]);
        Sentient &self = JoinSentients(SENTIENT_TEAM_AXIS, AIS_EXPOSED);
        actor->ent->currentOrigin = {0, 0, 0};
        actor->codeGoal.pos = {0, 0, 0};
        actor->codeGoal.radius = 1000;
        actor->codeGoal.height = 80;
        actor->engagemindist = 100;
        actor->engageminfalloffdist = 0;
        actor->engagemaxdist = 2000;
        actor->engagemaxfalloffdist = 3000;
        enemy = &g_entities[ENEMY_ENT];
        enemy->inUse = 1;
        enemy->currentOrigin = {1500, 0, 0};
        Sentient &other = g_sentients[1];
        other.inUse = 1;
        other.ent = enemy;
        other.team = SENTIENT_TEAM_ALLIES;
        enemy->sentient = &other;
        EntHandle_SetEnt(&self.enemy, enemy);
        // Known where it stands, seen just now.
        ActorSentientInfo &info = actor->sentientInfo[1];
        info = ActorSentientInfo{};
        info.lastKnownTime = level.time;
        info.lastKnownPos = enemy->currentOrigin;
        info.lastCheckTime = level.time;
        info.visible = 1;
    }
    void TearDown() override
    {
        EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
        memset(g_sentients, 0, sizeof(g_sentients));
        for (int i = 0; i < 8; ++i)
            SetFloatDvar(kWeights[i], kDefaults[i]);
        aitest::FloorActorTest::TearDown();
    }
    // Only the named weight counts.
    void OnlyWeight(const char *name, float value)
    {
        for (const char *w : kWeights)
            SetFloatDvar(w, 0.0f);
        SetFloatDvar(name, value);
    }
    PathNode *Node(int i) { return &g_path.nodes[i]; }

    GameEntity *enemy = nullptr;
};

// The covered arc of each node type, measured from the node's own yaw: the
// minimum distance first (285 units, 800 for Cover Prone), then the yaw band.
TEST_F(CoverTest, CoveredArcsByTypeDistanceAndYaw)
{
    struct Case
    {
        int type;
        float nodeYaw;
        float relYaw;
        float dist;
        bool covered;
    } cases[] = {
        {NODE_COVER_STAND, 0, 0, 200, false},   // never covered below 285
        {NODE_COVER_STAND, 0, 0, 284, false},
        {NODE_COVER_STAND, 0, 0, 286, true},
        {NODE_COVER_STAND, 0, 44, 500, true},
        {NODE_COVER_STAND, 0, 316, 500, true},
        {NODE_COVER_STAND, 0, 50, 500, false},
        {NODE_COVER_LEFT, 0, 10, 500, true},
        {NODE_COVER_LEFT, 0, 355, 500, true},
        {NODE_COVER_LEFT, 0, 90, 500, false},
        {NODE_COVER_LEFT, 90, 10, 500, true},   // relative to a turned node
        {NODE_COVER_LEFT, 90, 90, 500, false},
        {NODE_COVER_WIDE_LEFT, 0, 59, 500, true},
        {NODE_COVER_RIGHT, 0, 13.5f, 500, true},
        {NODE_COVER_RIGHT, 0, 20, 500, false},
        {NODE_COVER_WIDE_RIGHT, 0, 301, 500, true},
        {NODE_COVER_CROUCH_WINDOW, 0, 9, 500, true},
        {NODE_COVER_CROUCH_WINDOW, 0, 15, 500, false},
        {NODE_COVER_PRONE, 0, 0, 700, false},   // prone needs 800
        {NODE_COVER_PRONE, 0, 29, 900, true},
        {NODE_CONCEALMENT_PRONE, 0, 29, 300, true},
        {NODE_CONCEALMENT_STAND, 0, 40, 300, true},
        {NODE_PATHNODE, 0, 54, 1, true},        // any other type: no distance, 305 to 55
        {NODE_PATHNODE, 0, 300, 1, false},
    };
    for (const Case &c : cases)
    {
        path_test::Begin();
        const Vec3 at = {100, 100, 0};
        path_test::AddNode(c.type, at, 0, c.nodeYaw);
        path_test::Finish();
        const Vec3 point = AtYaw(at, c.nodeYaw + c.relYaw, c.dist);
        EXPECT_EQ(c.covered, Actor_NodeCoversPoint(Node(0), point))
            << "type " << c.type << " yaw " << c.relYaw << " at " << c.dist;
    }
}

// A concealment node scores exactly "ai_coverScore_coverType" below an
// equal cover node; an allied actor loses "ai_coverScore_playerLos" for a
// node a player is looking along, an axis actor does not; a priority node
// gains "ai_coverScore_priority".
TEST_F(CoverTest, ScorePartsByTypeTeamAndFlags)
{
    path_test::Begin();
    path_test::AddNode(NODE_COVER_STAND, {300, 200, 0});
    path_test::AddNode(NODE_CONCEALMENT_STAND, {300, -200, 0});
    path_test::AddNode(NODE_COVER_STAND, {300, -200, 0}, PNF_PRIORITY);
    path_test::Finish();
    SetFloatDvar("ai_coverScore_coverType", 3.0f);
    const float cover = Actor_ScoreCoverNode(Node(0), actor);
    EXPECT_NEAR(3.0f, cover - Actor_ScoreCoverNode(Node(1), actor), 1e-4f);
    EXPECT_NEAR(8.0f, Actor_ScoreCoverNode(Node(2), actor) - cover, 1e-4f);

    Node(0)->playerLosTime = level.time;
    EXPECT_NEAR(cover, Actor_ScoreCoverNode(Node(0), actor), 1e-4f) << "axis";
    g_sentients[0].team = SENTIENT_TEAM_ALLIES;
    EXPECT_NEAR(cover - 8.0f, Actor_ScoreCoverNode(Node(0), actor), 1e-4f) << "allies, looked along now";
    Node(0)->playerLosTime = level.time - 1;
    EXPECT_NEAR(cover, Actor_ScoreCoverNode(Node(0), actor), 1e-4f) << "allies, the look is over";
}

// The engagement part: 1 inside the band, falling off linearly to 0 at the
// fall-off distances, 0 beyond them.
TEST_F(CoverTest, EngagementBandAndFalloff)
{
    OnlyWeight("ai_coverScore_engagement", 1.0f);
    actor->engageminfalloffdist = 200;
    actor->engagemindist = 400;
    actor->engagemaxdist = 800;
    actor->engagemaxfalloffdist = 1200;
    struct Case
    {
        float dist;
        float part;
    } cases[] = {{100, 0}, {200, 0}, {300, 0.5f}, {400, 1}, {600, 1}, {800, 1}, {1000, 0.5f}, {1300, 0}};
    for (const Case &c : cases)
    {
        path_test::Begin();
        path_test::AddNode(NODE_COVER_STAND, {1500 - c.dist, 0, 0});
        path_test::Finish();
        EXPECT_NEAR(c.part, Actor_ScoreCoverNode(Node(0), actor), 1e-4f) << c.dist;
    }
}

// The node the actor holds keeps its closeness only when it wins without
// it; alone it is returned all the same. Nodes facing away from a sentient
// enemy are never candidates.
TEST_F(CoverTest, TheHeldNodeEarnsNoClosenessUnlessItIsBestWithout)
{
    for (const char *w : kWeights)
        SetFloatDvar(w, 0.0f);
    SetFloatDvar("ai_coverScore_distance", 16.0f);
    SetFloatDvar("ai_coverScore_coverType", 2.0f);
    path_test::Begin();
    path_test::AddNode(NODE_CONCEALMENT_STAND, {0, 0, 0});   // where the actor stands
    path_test::Finish();
    Path_RecordClaim(Node(0), &g_sentients[0]);
    g_sentients[0].node = Node(0);
    PathNode *out[4] = {};
    ASSERT_EQ(1, Actor_FindCoverNodes(actor, out, 4));
    EXPECT_EQ(Node(0), out[0]) << "a single candidate, the own node";

    path_test::Begin();
    path_test::AddNode(NODE_CONCEALMENT_STAND, {0, 0, 0});
    path_test::AddNode(NODE_COVER_STAND, {500, 0, 0});
    path_test::AddNode(NODE_COVER_STAND, {-500, 0, 0}, 0, 180.0f);   // faces away from the enemy
    path_test::Finish();
    Path_RecordClaim(Node(0), &g_sentients[0]);
    g_sentients[0].node = Node(0);
    ASSERT_EQ(2, Actor_FindCoverNodes(actor, out, 4));
    EXPECT_EQ(2, actor->coverNodesScored);
    EXPECT_EQ(Node(1), out[1]) << "16 x 0.83 + 2 beats the held node's 0 + 0";
    EXPECT_EQ(Node(0), out[0]);

    g_sentients[0].node = nullptr;   // not held: its closeness counts
    ASSERT_EQ(2, Actor_FindCoverNodes(actor, out, 4));
    EXPECT_EQ(Node(0), out[1]) << "16 beats 15.2";
}

// At most 256 candidates are scored, and the search makes no sight trace;
// findcovernode's list is used from its end and emptied by a retry time
// without a path.
TEST_F(CoverTest, AtMost256CandidatesNoTracesAndTheListFromItsEnd)
{
    path_test::Begin();
    for (int i = 0; i < 300; ++i)
        path_test::AddNode(NODE_COVER_CROUCH, {(float)(i % 20) * 20.0f, (float)(i / 20) * 20.0f - 150.0f, 0});
    path_test::Finish();
    const int traces = actor->sightTraceCount;
    Actor_FindCoverNode(actor);
    EXPECT_EQ(256, actor->coverNodesScored);
    EXPECT_EQ(256, actor->coverListCount);
    EXPECT_EQ(traces, actor->sightTraceCount);

    PathNode *last = actor->coverList[255];
    PathNode *before = actor->coverList[254];
    EXPECT_EQ(last, Actor_NextCoverNode(actor));
    EXPECT_EQ(before, Actor_NextCoverNode(actor));
    EXPECT_EQ(254, actor->coverListCount);
    actor->coverRetryTime = level.time + 1;
    EXPECT_EQ(nullptr, Actor_NextCoverNode(actor)) << "held back without a path";
    EXPECT_EQ(0, actor->coverListCount);

    actor->coverRetryTime = 0;
    Actor_FindCoverNode(actor);
    actor->stateStack[0] = AIS_GRENADE;
    EXPECT_EQ(nullptr, Actor_NextCoverNode(actor)) << "only while exposed";
    EXPECT_EQ(0, actor->coverListCount);
    Actor_FindCoverNode(actor);
    EXPECT_EQ(0, actor->coverListCount);
}

// Without an enemy a node is safe; assuming a threat, a live grenade must
// lie in the node's arc. A node of a type without a script but with an
// angle serves, unsafely, with no entry.
TEST_F(CoverTest, SafetyAgainstGrenadesAndScriptlessNodes)
{
    path_test::Begin();
    path_test::AddNode(NODE_COVER_STAND, {0, 0, 0});
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0}, PNF_ANGLE_VALID);
    path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    path_test::Finish();
    EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
    EXPECT_TRUE(Actor_IsNodeSafeFromEnemy(actor, Node(0), false));
    EXPECT_TRUE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true));
    GameEntity *grenade = &g_entities[12];
    grenade->inUse = 1;
    EntHandle_SetEnt(&actor->grenade, grenade);
    grenade->currentOrigin = {400, 0, 0};
    EXPECT_TRUE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true)) << "in front, far enough";
    grenade->currentOrigin = {-400, 0, 0};
    EXPECT_FALSE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true)) << "behind";
    EXPECT_TRUE(Actor_IsNodeSafeFromEnemy(actor, Node(0), false));
    EntHandle_SetEnt(&actor->grenade, nullptr);

    AnimScript *entry = reinterpret_cast<AnimScript *>(1);
    EXPECT_TRUE(Actor_GetCoverScriptForNode(Node(1), actor, &entry));
    EXPECT_EQ(nullptr, entry);
    EXPECT_FALSE(Actor_IsCoverNodeUsable(Node(1), actor)) << "serves without a script";
    EXPECT_FALSE(Actor_GetCoverScriptForNode(Node(2), actor, &entry));
    EXPECT_TRUE(Actor_IsCoverNodeUsable(Node(2), actor));
}

// A sentient enemy seen where it stands: a node is safe only when it covers
// the enemy, unless the actor's group ignores the enemy's group (the bias
// matrix read threatener first) or the enemy is no target.
TEST_F(CoverTest, SafetyFromASentientEnemyFollowsTheIgnoreBias)
{
    path_test::Begin();
    path_test::AddNode(NODE_COVER_STAND, {0, 0, 0}, 0, 180.0f);   // covers the other way
    path_test::Finish();
    g_sentients[1].threatbiasgroup = 1;
    g_sentients[0].threatbiasgroup = 2;
    EXPECT_FALSE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true));
    Actor_SetThreatBias(2, 1, THREAT_BIAS_IGNORE);
    EXPECT_FALSE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true)) << "the enemy ignores the actor, not the reverse";
    Actor_SetThreatBias(1, 2, THREAT_BIAS_IGNORE);
    EXPECT_TRUE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true)) << "the actor's group ignores the enemy's";
    Actor_SetThreatBias(1, 2, 0);
    Actor_SetThreatBias(2, 1, 0);
    g_sentients[1].threatbiasgroup = 0;
    g_sentients[0].threatbiasgroup = 0;
    enemy->flags |= 0x4;
    EXPECT_TRUE(Actor_IsNodeSafeFromEnemy(actor, Node(0), true)) << "no target";
    enemy->flags &= ~0x4;
}

// The goal-volume view draws the cover nodes of the goal radius that lie in
// the goal volume, each as a box in its type's colour under its type's name;
// without a volume it draws nothing.
TEST_F(CoverTest, TheGoalCoverViewDrawsTheCoverNodesInTheGoalVolume)
{
    path_test::Begin();
    path_test::AddNode(NODE_COVER_STAND, {100, 0, 0});    // in the volume
    path_test::AddNode(NODE_COVER_CROUCH, {500, 0, 0});   // in the goal radius only
    path_test::AddNode(NODE_PATHNODE, {50, 50, 0});       // in the volume, no cover
    path_test::AddNode(NODE_COVER_LEFT, {0, 150, 0}, 0, 90.0f);
    path_test::Finish();
    GameEntity &volume = g_entities[13];
    volume.inUse = 1;
    volume.svFlags = 0x20;   // a cylinder of radius 200, 100 high
    volume.currentOrigin = {0, 0, 0};
    volume.mins = {-200, -200, 0};
    volume.maxs = {200, 200, 100};
    const auto draw = [this](GameEntity *goalVolume) {
        CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
        CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
        actor->codeGoal.volume = goalVolume;
        Actor_DebugDrawGoalCover(actor);
        actor->codeGoal.volume = nullptr;
    };
    draw(nullptr);
    EXPECT_EQ(0, CL_GetServerDebugLinePool()->count);

    draw(&volume);
    const ClDebugLinePool &lines = *CL_GetServerDebugLinePool();
    const ClDebugStringPool &strings = *CL_GetServerDebugStringPool();
    ASSERT_EQ(24, lines.count) << "two boxes of 12 edges";
    ASSERT_EQ(2, strings.count);
    const struct
    {
        int node;
        float colour[3];
    } shown[] = {{0, {0, 0.54f, 0.66f}}, {3, {1, 0.7f, 0}}};
    for (const auto &row : shown)
    {
        SCOPED_TRACE(row.node);
        const PathNode *node = Node(row.node);
        int box = -1;
        for (int i = 0; i < 2; ++i)
            if (!strcmp(strings.strings[i].text, Path_NodeTypeName(node->type)))
                box = i;
        ASSERT_GE(box, 0) << "labelled with its type";
        EXPECT_NEAR(node->origin.x, strings.strings[box].origin.x, 1e-3f);
        EXPECT_NEAR(8.0f, strings.strings[box].origin.z, 1e-3f) << "above the node";
        for (int e = 0; e < 12; ++e)
        {
            const ClDebugLine &line = lines.lines[box * 12 + e];
            for (int k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(row.colour[k], line.colour[k]);
            EXPECT_LE(fabsf(line.start.x - node->origin.x), 16.01f);
            EXPECT_LE(fabsf(line.start.y - node->origin.y), 16.01f);
        }
    }
    memset(&volume, 0, sizeof(volume));
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
}
}   // namespace
