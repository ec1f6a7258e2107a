// Threat and enemy choice: the score's terms, the choice over the enemy team
// (ties, favourites, entity targets, pacifists, ignored groups), the "enemy"
// notify on each change, the update schedule and the covering-fire steps.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <limits.h>
#include <string.h>

#include <limits>

#include <string>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_threat_local.h"
#include "client/client.h"
#include "core/dvar.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/weapon_table.h"

namespace
{
const std::string kLevel = gscrtest::WatchNotifyLevel("enemy", "enemy");

const Dvar *IntDvar(const char *name, int value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        dvar = Dvar_RegisterInt(name, value, 0, INT_MAX, 0, name);
    Dvar_SetInt(dvar, value, DVAR_SOURCE_INTERNAL);
    return dvar;
}

class ActorThreatTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        ENT = 9,
        FIRST_ENEMY_ENT = 20,
        ENEMIES = 3,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        ASSERT_TRUE(LoadLevelWithEntities(kLevel.c_str()));
        EntHandle_Init();
        path_test::Begin();
        path_test::Finish();
        if (!Dvar_FindVar("zombiemode"))
            Dvar_RegisterBool("zombiemode", false, 0, "Zombie mode");
        IntDvar("ai_threatUpdateInterval", 0);
        Actor_ClearThreatBiasGroups();
        level.time = 20000;

        memset(g_sentients, 0, sizeof(g_sentients));
        actor = &g_actors[0];
        memset(actor->sentientInfo, 0, sizeof(actor->sentientInfo));
        actor->favoriteenemy = SentientHandle{};
        actor->pacifist = 0;
        actor->pacifistwait = 20000;
        actor->providecoveringfire = 0;
        actor->turret = nullptr;
        actor->type = 0;
        actor->animMode = 0;
        actor->movemode = 0;
        actor->nextThreatUpdate = 0;
        actor->stateLevel = 0;
        actor->stateStack[0] = AIS_EXPOSED;
        ent = &g_entities[ENT];
        ent->inUse = 1;
        ent->actor = actor;
        ent->currentOrigin = Vec3{0, 0, 0};
        actor->ent = ent;
        actor->inUse = 1;
        Sentient &self = g_sentients[0];
        self.inUse = 1;
        self.ent = ent;
        self.team = SENTIENT_TEAM_AXIS;
        ent->sentient = &self;
        actor->sentient = &self;
        for (int i = 1; i <= ENEMIES; ++i)
        {
            GameEntity &e = g_entities[FIRST_ENEMY_ENT + i - 1];
            e.inUse = 1;
            e.health = e.maxhealth = 100;
            e.currentOrigin = Vec3{10000, 0, 0};
            Sentient &s = g_sentients[i];
            s.inUse = 1;
            s.ent = &e;
            s.team = SENTIENT_TEAM_ALLIES;
            e.sentient = &s;
        }
        Run("f");
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        Scr_Notify(ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        EntHandle_SetEnt(&g_sentients[0].enemy, nullptr);
        EntHandle_SetEnt(&g_sentients[0].entityTarget, nullptr);
        memset(g_sentients, 0, sizeof(g_sentients));
        ent->actor = nullptr;
        actor->ent = nullptr;
        actor->sentient = nullptr;
        actor->inUse = 0;
        path_test::Begin();
        GScrTest::TearDown();
    }
    Sentient &Enemy(int i) { return g_sentients[i]; }
    ActorSentientInfo &Info(int i) { return actor->sentientInfo[i]; }
    // Known of, seen now, last known at a distance along x.
    void See(int i, float distance)
    {
        ActorSentientInfo &info = Info(i);
        info.visible = 1;
        info.lastKnownTime = level.time;
        info.lastVisibleTime = level.time;
        info.lastKnownPos = Vec3{distance, 0, 0};
        Enemy(i).ent->currentOrigin = info.lastKnownPos;
    }
    GameEntity *EnemyEnt() { return EntHandle_GetEnt(&g_sentients[0].enemy); }
    // The "enemy" notifies since the last call.
    int EnemyNotifies()
    {
        Scr_RunWaitingThreads(scrvm::g_inst);
        int count = 0;
        for (size_t at = scrvm::g_log.find("enemy"); at != std::string::npos; at = scrvm::g_log.find("enemy", at + 1))
            ++count;
        scrvm::g_log.clear();
        return count;
    }
    Actor *actor = nullptr;
    GameEntity *ent = nullptr;
};

// The terms one at a time against a seen enemy with no other weight.
TEST_F(ActorThreatTest, ScoreTerms)
{
    const struct
    {
        const char *what;
        float distance;
        int threatbias;
        int attackers;
        int expected;
    } cases[] = {
        {"seen at 0: sight 1000 + distance 3000", 0, 0, 0, 4000},
        {"at 9999 the distance term rounds to 0", 9999, 0, 0, 1000},
        {"at 10000 the distance term is 0", 10000, 0, 0, 1000},
        {"at 5000: 0.00003 * 5000^2 = 750", 5000, 0, 0, 1750},
        {"the sentient's own threatbias adds", 10000, 250, 0, 1250},
        {"three attackers take 450", 10000, 0, 3, 550},
        {"the attacker term stops at -1000", 10000, 0, 10, 0},
    };
    for (const auto &c : cases)
    {
        See(1, c.distance);
        Enemy(1).threatbias = c.threatbias;
        Enemy(1).attackerCount = c.attackers;
        EXPECT_EQ(c.expected, Actor_ThreatOfSentient(actor, &Enemy(1))) << c.what;
    }
    Enemy(1).threatbias = 0;
    Enemy(1).attackerCount = 0;

    // Known but not seen, within 10 s: 500; later, nothing for sight.
    See(1, 10000);
    Info(1).visible = 0;
    Info(1).lastKnownTime = level.time - 9999;
    EXPECT_EQ(500, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Info(1).lastKnownTime = level.time - 10000;
    EXPECT_EQ(0, Actor_ThreatOfSentient(actor, &Enemy(1)));

    // A group bias adds; the smallest integer makes no candidate.
    See(1, 10000);
    Enemy(1).threatbiasgroup = 1;
    g_sentients[0].threatbiasgroup = 2;
    Actor_SetThreatBias(1, 2, 300);
    EXPECT_EQ(1300, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Actor_SetThreatBias(1, 2, THREAT_BIAS_IGNORE);
    EXPECT_EQ(ACTOR_THREAT_NONE, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Actor_SetThreatBias(2, 1, THREAT_BIAS_IGNORE);
    Actor_SetThreatBias(1, 2, 0);
    EXPECT_EQ(1000, Actor_ThreatOfSentient(actor, &Enemy(1))) << "the matrix is read threatener first";
    Enemy(1).threatbiasgroup = 0;
    g_sentients[0].threatbiasgroup = 0;

    // Another's melee target, and a flashbanged actor.
    EntHandle_SetEnt(&Enemy(1).syncedmeleetarget, Enemy(2).ent);
    EXPECT_EQ(1000 - 10000, Actor_ThreatOfSentient(actor, &Enemy(1)));
    EntHandle_SetEnt(&Enemy(1).syncedmeleetarget, ent);
    EXPECT_EQ(1000, Actor_ThreatOfSentient(actor, &Enemy(1))) << "melee with this actor itself";
    EntHandle_SetEnt(&Enemy(1).syncedmeleetarget, nullptr);
    Actor &flashed = g_actors[1];
    flashed.flashbanged = 1;
    Enemy(1).ent->actor = &flashed;
    EXPECT_EQ(1200, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Enemy(1).ent->actor = nullptr;
    flashed.flashbanged = 0;
}

// The accuracy term: the target's fire less the actor's own, each from its
// weapon's graph (an unarmed actor's is 0), times -100 and held to -500 ..
// 1000. The graphs' values come from files: a difference too large for an
// int is held all the same, and two infinite ones make no term.
TEST_F(ActorThreatTest, AccuracyTermIsHeldWhateverTheGraphsHold)
{
    const WeaponTable savedTable = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    float own[2][2] = {}, theirs[2][2] = {};
    const auto arm = [](int index, const char *name, float(*knots)[2])
    {
        WeaponDef &def = weapontest::testWeaponDefs[index];
        def.internalName = name;
        def.weaponType = WEAPTYPE_BULLET;
        def.accuracyGraphKnots[AI_ACCURACY_GRAPH_VS_AI] = knots;
        def.accuracyGraphKnotCount[AI_ACCURACY_GRAPH_VS_AI] = 2;
        knots[1][0] = 1.0f;
    };
    arm(1, "own_gun", own);
    arm(2, "their_gun", theirs);
    Actor &other = g_actors[1];
    Enemy(1).ent->actor = &other;
    Scr_SetStringFromText("their_gun", &other.weapon);
    const float kInfinite = std::numeric_limits<float>::infinity();
    const struct
    {
        const char *what;
        bool armed;
        float ownValue, theirValue;
        int term;
    } cases[] = {
        {"the target fires better", false, 0.0f, 0.5f, 50},
        {"held at 1000", false, 0.0f, 20.0f, 1000},
        {"a target far past an int's reach", false, 0.0f, 1e8f, 1000},
        {"an actor far past it", true, 1e8f, 0.0f, -500},
        {"both infinite", true, kInfinite, kInfinite, 0},
    };
    for (const auto &c : cases)
    {
        Scr_SetStringFromText(c.armed ? "own_gun" : "", &actor->weapon);
        own[0][1] = own[1][1] = c.ownValue;
        theirs[0][1] = theirs[1][1] = c.theirValue;
        See(1, 10000);   // the distance term is 0
        EXPECT_EQ(1000 + c.term, Actor_ThreatOfSentient(actor, &Enemy(1))) << c.what;
    }
    actor->weapon = 0;   // the strings go with the level's
    other.weapon = 0;
    Enemy(1).ent->actor = nullptr;
    bg_weaponTable = savedTable;
}

TEST_F(ActorThreatTest, PacifistScoresOnlyRecentAttackers)
{
    See(1, 10000);
    actor->pacifist = 1;
    actor->pacifistwait = 0;
    Info(1).lastAttackTime = level.time;
    EXPECT_EQ(ACTOR_THREAT_NONE, Actor_ThreatOfSentient(actor, &Enemy(1))) << "pacifistwait 0: never";
    actor->pacifistwait = 2000;
    EXPECT_EQ(1000, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Info(1).lastAttackTime = level.time - 2000;
    EXPECT_EQ(ACTOR_THREAT_NONE, Actor_ThreatOfSentient(actor, &Enemy(1)));

    // Choosing: no sentient, but an entity target still applies.
    actor->pacifistwait = 0;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(nullptr, EnemyEnt());
    GameEntity *crate = &g_entities[30];
    crate->inUse = 1;
    EntHandle_SetEnt(&g_sentients[0].entityTarget, crate);
    g_sentients[0].entityTargetWeight = 0.01f;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(crate, EnemyEnt());
}

// The enemy: as enemy it scores 500 more when known, and the attacker it
// is counts once less.
TEST_F(ActorThreatTest, CurrentEnemyKeepsAnEdge)
{
    See(1, 10000);
    Actor_UpdateThreat(actor);
    ASSERT_EQ(Enemy(1).ent, EnemyEnt());
    EXPECT_EQ(1, Enemy(1).attackerCount);
    EXPECT_EQ(1500, Actor_ThreatOfSentient(actor, &Enemy(1)));
    // A player below 80 % of its health as enemy: 1000 instead of 500.
    Enemy(1).ent->client = &g_clients[1];
    Enemy(1).ent->health = 80;
    const int healthy = Actor_ThreatOfSentient(actor, &Enemy(1));
    Enemy(1).ent->health = 79;
    EXPECT_EQ(healthy + 500, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Enemy(1).ent->client = nullptr;
}

TEST_F(ActorThreatTest, ChoiceOverTheEnemyTeam)
{
    // Equal scores: the earlier sentient of the pool, with one "enemy".
    See(1, 10000);
    See(2, 10000);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    EXPECT_EQ(1, EnemyNotifies());
    EXPECT_EQ(1, actor->lastCandidateAware);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(0, EnemyNotifies()) << "no change, no notify";

    // A later, closer one takes over.
    See(3, 0);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(3).ent, EnemyEnt());
    EXPECT_EQ(1, EnemyNotifies());
    EXPECT_EQ(0, Enemy(1).attackerCount);

    // Skipped outright: ignoreme, no target, a player not playing, an ignoring group.
    Enemy(3).ignoreme = 1;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    Enemy(3).ignoreme = 0;
    Enemy(3).ent->flags |= 0x4;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    Enemy(3).ent->flags = 0;
    Enemy(3).ent->client = &g_clients[1];
    g_clients[1].sessionState = SESSION_DEAD;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    Enemy(3).ent->client = nullptr;
    Enemy(3).threatbiasgroup = 3;
    Actor_SetThreatBias(3, 0, THREAT_BIAS_IGNORE);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    Enemy(3).threatbiasgroup = 0;

    EnemyNotifies();
    // ignoreall clears the enemy with a notify; no candidates clear it too.
    g_sentients[0].ignoreall = 1;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(nullptr, EnemyEnt());
    EXPECT_EQ(1, EnemyNotifies());
    g_sentients[0].ignoreall = 0;
    Actor_UpdateThreat(actor);
    EXPECT_NE(nullptr, EnemyEnt());
    for (int i = 1; i <= ENEMIES; ++i)
        Info(i) = ActorSentientInfo{};
    Actor_UpdateThreat(actor);
    EXPECT_EQ(nullptr, EnemyEnt());
    EXPECT_EQ(0, actor->lastCandidateAware);
}

TEST_F(ActorThreatTest, FavouriteAndAwareness)
{
    // Sentient 1 merely known, and the favourite; sentient 2 seen, further away.
    See(1, 0);
    Info(1).visible = 0;
    Info(1).lastVisibleTime = 0;
    See(2, 10000);
    EntHandle_SetSentient(&actor->favoriteenemy, &Enemy(1));
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt()) << "an aware candidate beats a merely known favourite";
    // Once the favourite has attacked it is aware too, and wins outright.
    Info(1).lastAttackTime = level.time - 9999;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    // An unattackable flag makes the favourite unaware again.
    Actor_FlagEnemyUnattackable(actor);
    EXPECT_EQ(2147483647, Info(1).attackableAfterTime);
    EXPECT_EQ(101, actor->subState[0]);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt());
    Actor_ClearUnattackableFlags(actor);
    EXPECT_EQ(0, Info(1).attackableAfterTime);
    // Outside the exposed state the flag is not set.
    actor->stateStack[0] = AIS_PAIN;
    Actor_FlagEnemyUnattackable(actor);
    EXPECT_EQ(0, Info(2).attackableAfterTime);
    actor->favoriteenemy = SentientHandle{};
}

// Weight 1 is taken at once; below it the weight must beat best * 0.0002.
TEST_F(ActorThreatTest, EntityTargetAgainstTheBestScore)
{
    GameEntity *crate = &g_entities[30];
    crate->inUse = 1;
    EntHandle_SetEnt(&g_sentients[0].entityTarget, crate);
    See(1, 10000);
    const struct
    {
        float weight;
        int threatbias;   // the best score is 1000 above it
        bool targetWins;
    } cases[] = {
        {0.5f, 1000, true},    // 0.4 < 0.5
        {0.5f, 2000, false},   // 0.6
        {1.0f, 100000, true},
    };
    for (const auto &c : cases)
    {
        g_sentients[0].entityTargetWeight = c.weight;
        Enemy(1).threatbias = c.threatbias;
        Actor_UpdateThreat(actor);
        EXPECT_EQ(c.targetWins ? crate : Enemy(1).ent, EnemyEnt()) << c.weight << " against " << c.threatbias + 1000;
    }
    // With nobody known any weight wins; without a target the enemy goes.
    Info(1) = ActorSentientInfo{};
    g_sentients[0].entityTargetWeight = 0.0f;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(crate, EnemyEnt());
    EntHandle_SetEnt(&g_sentients[0].entityTarget, nullptr);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(nullptr, EnemyEnt());

    // A freed sentient gives its target's handle back.
    const int handlesLeft = EntHandle_FreeCount();
    EntHandle_SetEnt(&Enemy(2).entityTarget, crate);
    EXPECT_EQ(handlesLeft - 1, EntHandle_FreeCount());
    Sentient_Free(&Enemy(2));
    EXPECT_EQ(handlesLeft, EntHandle_FreeCount());
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&Enemy(2).entityTarget));
}

TEST_F(ActorThreatTest, ScheduleSpreadsAndKeepsThePhase)
{
    See(1, 10000);
    // Interval 0: every call chooses.
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    See(2, 0);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt());

    IntDvar("ai_threatUpdateInterval", 500);
    level.time = 20250;
    for (int i = 0; i < 20; ++i)
    {
        Actor_InitThreatUpdateTime(actor);
        EXPECT_GE(actor->nextThreatUpdate, 20000);
        EXPECT_LT(actor->nextThreatUpdate, 20500);
    }
    actor->nextThreatUpdate = 20300;
    Info(2) = ActorSentientInfo{};
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt()) << "not due before 20300";
    level.time = 20300;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    EXPECT_EQ(20800, actor->nextThreatUpdate);
    // After a long pause the next update keeps the phase (300 of 500), one
    // slot past the next interval's start.
    level.time = 23000;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(23800, actor->nextThreatUpdate);
    IntDvar("ai_threatUpdateInterval", 0);
    Actor_InitThreatUpdateTime(actor);
    EXPECT_EQ(0, actor->nextThreatUpdate);
}

// The covering-fire term by its numbered steps: a target being suppressed
// (meter above 0.25) is the one marked down.
TEST_F(ActorThreatTest, CoveringFireFollowsItsSteps)
{
    See(1, 1000);
    Actor &target = g_actors[1];
    target = Actor{};
    target.ent = Enemy(1).ent;
    target.sentient = &Enemy(1);
    target.stateStack[0] = AIS_EXPOSED;
    actor->providecoveringfire = 1;
    Enemy(1).ent->actor = &target;
    const struct
    {
        const char *what;
        int ignoresuppression;
        int state;
        float meter;
        int starttime;
        bool targetMoving;
        int expected;
    } cases[] = {
        {"ignores suppression", 1, AIS_EXPOSED, 0.0f, 0, false, -3000},
        {"in pain", 0, AIS_PAIN, 0.0f, 0, false, -3000},
        {"dying", 0, AIS_DEATH, 0.0f, 0, false, -3000},
        {"meter 0.25", 0, AIS_EXPOSED, 0.25f, 0, false, 0},
        {"meter 0.5", 0, AIS_EXPOSED, 0.5f, 100, false, -3000},
        {"meter 0.5, moving and never suppressed", 0, AIS_EXPOSED, 0.5f, 0, true, 0},
        {"meter 0.5, moving after suppression", 0, AIS_EXPOSED, 0.5f, 100, true, -3000},
    };
    for (const auto &c : cases)
    {
        target.ignoresuppression = c.ignoresuppression;
        target.stateStack[0] = c.state;
        target.suppressionmeter = c.meter;
        target.suppressionstarttime = c.starttime;
        target.animMode = c.targetMoving ? AI_ANIM_CODE : 0;
        target.movemode = c.targetMoving ? 3 : 0;
        EXPECT_EQ(c.expected, ai_threat::CoveringFireThreat(actor, &Enemy(1))) << c.what;
    }
    // In the score: only beyond 256 units, and not while the actor moves.
    EXPECT_EQ(1000 - 3000 + 2430, Actor_ThreatOfSentient(actor, &Enemy(1)));
    See(1, 256);
    EXPECT_EQ(1000 + 2848, Actor_ThreatOfSentient(actor, &Enemy(1)));
    See(1, 1000);
    actor->animMode = AI_ANIM_CODE;
    actor->movemode = 3;
    EXPECT_EQ(0, ai_threat::CoveringFireThreat(actor, &Enemy(1)));
    actor->providecoveringfire = 0;
    actor->animMode = 0;
    actor->movemode = 0;
    EXPECT_EQ(0, ai_threat::CoveringFireThreat(actor, &Enemy(1)));
    Enemy(1).ent->actor = nullptr;
    actor->providecoveringfire = 1;
    EXPECT_EQ(-3000, ai_threat::CoveringFireThreat(actor, &Enemy(1))) << "a target that is no actor";
    actor->providecoveringfire = 0;
    target = Actor{};
}
}   // namespace

namespace
{
// The enemy out of sight stays known while it stands within 64 units of where
// it was last known and the nodes of both see each other.
TEST_F(ActorThreatTest, UnseenEnemyKnownByNodeSight)
{
    const int own = path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
    const int theirs = path_test::AddNode(NODE_PATHNODE, Vec3{10000, 0, 0});
    path_test::Finish();
    static uint8_t vis[4];
    g_path.vis = vis;
    g_path.visBytes = sizeof(vis);
    g_sentients[0].nearestNode = &g_path.nodes[own];
    g_sentients[0].nearestNodeValid = 1;
    Enemy(1).nearestNode = &g_path.nodes[theirs];
    Enemy(1).nearestNodeValid = 1;
    See(1, 10000);
    Actor_UpdateThreat(actor);
    ASSERT_EQ(Enemy(1).ent, EnemyEnt());
    Info(1).visible = 0;
    Info(1).lastKnownTime = level.time - 20000;
    const struct
    {
        const char *what;
        uint8_t vis;
        float offset;
        int expected;   // sight + enemy terms
    } cases[] = {
        {"nodes see each other", 0xff, 63, 500 + 500},
        {"64 units from the last known place", 0xff, 64, 100},
        {"the nodes do not see each other", 0x00, 0, 100},
    };
    for (const auto &c : cases)
    {
        memset(vis, c.vis, sizeof(vis));
        Enemy(1).ent->currentOrigin = Vec3{10000, c.offset, 0};
        EXPECT_EQ(c.expected, Actor_ThreatOfSentient(actor, &Enemy(1))) << c.what;
    }
    // Known within 10 s though unseen: the recent enemy scores 250 and 200.
    memset(vis, 0, sizeof(vis));
    Info(1).lastKnownTime = level.time - 9999;
    EXPECT_EQ(250 + 200, Actor_ThreatOfSentient(actor, &Enemy(1)));
    g_path.vis = nullptr;
    g_path.visBytes = 0;
}

TEST_F(ActorThreatTest, TurretSeesEveryCandidate)
{
    See(1, 0);
    Info(1).visible = 0;
    Info(1).lastVisibleTime = 0;
    See(2, 10000);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt()) << "off the turret only the seen one is aware";
    GameEntity turret{};
    actor->turret = &turret;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt()) << "a turret not yet manned sees nothing for the actor";
    EntHandle_SetEnt(&turret.ownerNum, actor->ent);
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt());
    Enemy(1).turretinvulnerability = 1;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(2).ent, EnemyEnt());
    EntHandle_SetEnt(&turret.ownerNum, nullptr);
    Enemy(1).turretinvulnerability = 0;
    Enemy(2).turretinvulnerability = 1;
    Actor_UpdateThreat(actor);
    EXPECT_EQ(Enemy(1).ent, EnemyEnt()) << "an assigned turret still passes over the invulnerable";
    Enemy(2).turretinvulnerability = 0;
    actor->turret = nullptr;
}

// "zombiemode": a dog passes over a target that has its fill of attackers.
TEST_F(ActorThreatTest, ZombieDogsSpreadOverTargets)
{
    const Dvar *zombie = Dvar_FindVar("zombiemode");
    IntDvar("ai_maxAttackerCount", 2);
    See(1, 10000);
    Enemy(1).attackerCount = 2;
    actor->type = 1;
    EXPECT_EQ(1000 - 300, Actor_ThreatOfSentient(actor, &Enemy(1))) << "not in zombiemode";
    Dvar_SetBool(zombie, true);
    EXPECT_EQ(1000 - 300 - 10000, Actor_ThreatOfSentient(actor, &Enemy(1)));
    Enemy(1).attackerCount = 1;
    EXPECT_EQ(1000 - 150, Actor_ThreatOfSentient(actor, &Enemy(1)));
    actor->type = 0;
    Enemy(1).attackerCount = 2;
    EXPECT_EQ(1000 - 300, Actor_ThreatOfSentient(actor, &Enemy(1))) << "a human";
    Dvar_SetBool(zombie, false);
}
}   // namespace

namespace
{
// "ai_showPotentialThreatDir": a line 32 units along the potential threat at
// eye height, else "No Threat" at the eye.
TEST_F(ActorThreatTest, PotentialThreatDisplay)
{
    const Dvar *show = Dvar_FindVar("ai_showPotentialThreatDir");
    if (!show)
        show = Dvar_RegisterBool("ai_showPotentialThreatDir", false, 0, "Show the potential threat direction");
    Dvar_SetBool(show, true);
    CL_ResetDebugLineStandIn(true, false, CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
    actor->potentialThreatSet = 0;
    Actor_UpdateThreat(actor);
    const ClDebugStringPool &strings = *CL_GetServerDebugStringPool();
    ASSERT_EQ(1, strings.count);
    EXPECT_STREQ("No Threat", strings.strings[0].text);
    EXPECT_FLOAT_EQ(1.0f, strings.strings[0].scale);

    actor->potentialThreatSet = 1;
    actor->potentialThreatDir[0] = 0.0f;
    actor->potentialThreatDir[1] = 1.0f;
    Actor_UpdateThreat(actor);
    const ClDebugLinePool &lines = *CL_GetServerDebugLinePool();
    ASSERT_EQ(1, lines.count);
    EXPECT_FLOAT_EQ(32.0f, lines.lines[0].end.y - lines.lines[0].start.y);
    EXPECT_FLOAT_EQ(lines.lines[0].start.z, lines.lines[0].end.z);
    EXPECT_EQ(1, strings.count);
    actor->potentialThreatSet = 0;
    Dvar_SetBool(show, false);
    CL_ResetServerDebugLineStandIn(CL_DEBUG_LINE_POOL_CAPACITY);
    CL_ResetServerDebugStringStandIn(true, CL_DEBUG_STRING_POOL_CAPACITY);
}
}   // namespace
