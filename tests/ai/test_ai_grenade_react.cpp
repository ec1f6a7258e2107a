// Grenade reactions in a generated room: noticing a grenade (awareness,
// flashbangs, grenades ahead of or behind a running actor, the collectible
// that makes players' grenades harmless to notice), the landing prediction,
// the throw-back decision and its fuse claim, the escapes, and the sub-states
// run frame by frame as traces of their names.
#include "tests/ai/grenade_react_fixture.h"

#include <math.h>

using namespace grenadetest;

namespace
{
class GrenadePingTest : public GrenadeReactTest
{
};

// Whether the ping leaves the grenade with the actor, by awareness, enemy,
// weapon and thrower.
TEST_F(GrenadePingTest, AwarenessFlashbangsAndCollectiblesDecideWhatIsNoticed)
{
    struct Case
    {
        const char *what;
        float awareness;
        bool enemy;
        int weapon;
        bool playerThrew;
        bool collectible;
        bool flashbanged;
        bool noticed;
    } cases[] = {
        {"awareness 0 never notices", 0.0f, false, FRAG, false, false, false, false},
        {"awareness 0 with an enemy", 0.0f, true, FRAG, false, false, false, false},
        {"awareness 1 always notices", 1.0f, true, FRAG, false, false, false, true},
        {"no enemy: always", 0.01f, false, FRAG, false, false, false, true},
        {"a flashbang is safe anywhere", 1.0f, true, FLASH, false, false, false, false},
        {"a player's grenade", 1.0f, true, FRAG, true, false, false, true},
        {"a player's grenade with the card", 1.0f, true, FRAG, true, true, false, false},
        {"the card spares only players' grenades", 1.0f, true, FRAG, false, true, false, true},
        {"flashbanged", 1.0f, true, FRAG, false, false, true, false},
    };
    GameEntity &player = g_entities[0];
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        actor->grenadeawareness = c.awareness;
        actor->flashbanged = c.flashbanged;
        EntHandle_SetEnt(&actor->grenade, nullptr);
        EntHandle_SetEnt(&g_sentients[0].enemy, c.enemy ? &g_entities[ENEMY] : nullptr);
        player = GameEntity{};
        player.s.number = 0;
        g_clients[0] = GameClient{};
        g_clients[0].ps.collectibles = c.collectible ? 1 : 0;
        player.client = &g_clients[0];
        player.inUse = 1;
        player.sentient = &g_sentients[2];
        g_sentients[2] = Sentient{};
        g_sentients[2].inUse = 1;
        g_sentients[2].ent = &player;
        g_sentients[2].team = SENTIENT_TEAM_ALLIES;
        GameEntity *g = Grenade(c.playerThrew ? &player : &g_entities[ENEMY], Vec3{60, -320, 1}, c.weapon);
        Actor_GrenadePing(actor, g);
        EXPECT_EQ(c.noticed ? g : nullptr, EntHandle_GetEnt(&actor->grenade));
        G_FreeEntity(g);
    }
    actor->flashbanged = 0;
    player.client = nullptr;
}

// Scripts hear of the enemies' grenades the soldier notices, with the grenade.
TEST_F(GrenadePingTest, AnEnemysGrenadeIsAnnouncedAsDanger)
{
    Actor *mate = Soldier(1, 30, Vec3{-300, -448, 0});
    scrvm::VmTest::Run("watch_danger");
    for (bool enemy : {false, true})
    {
        SCOPED_TRACE(enemy ? "the enemy's" : "a friend's");
        GameEntity *g = Grenade(enemy ? &g_entities[ENEMY] : mate->ent, Vec3{60, -320, 1});
        scrvm::g_log.clear();
        Actor_GrenadePing(actor, g);
        Scr_RunWaitingThreads(SCRIPTINSTANCE_SERVER);
        EXPECT_EQ(enemy ? "grenade danger " + std::to_string(g->s.number) + "\n" : "", scrvm::g_log);
        EXPECT_EQ(g, EntHandle_GetEnt(&actor->grenade)) << "noticed all the same";
        EntHandle_SetEnt(&actor->grenade, nullptr);
        G_FreeEntity(g);
    }
}

// A soldier running along +x toward a goal far away: grenades ahead within
// about 45 degrees and beyond 10 units, and any behind, are ignored; inside
// its goal none is.
TEST_F(GrenadePingTest, ARunningActorIgnoresGrenadesAheadAndBehind)
{
    actor->scriptGoal.pos = {400, -320, 0};
    actor->scriptGoal.radius = 16;
    ASSERT_TRUE(Actor_FindPathToPoint(actor, actor->scriptGoal.pos, false, true));
    ASSERT_TRUE(Actor_HasPath(actor));
    actor->path.lookaheaddir = {1, 0, 0};
    struct Case
    {
        Vec3 at;
        bool inGoal;
        bool ignored;
    } cases[] = {
        {{100, -320, 1}, false, true},    // straight ahead
        {{100, -250, 1}, false, true},    // f = 0.82
        {{100, -200, 1}, false, false},   // f = 0.64: off to the side
        {{5, -322, 4}, false, false},     // ahead but within 10 units
        {{-60, -320, 1}, false, true},    // behind
        {{-60, -300, 1}, false, true},    // behind, off to the side
        {{100, -320, 1}, true, false},    // inside the goal
        {{-60, -320, 1}, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.y << (c.inGoal ? " in goal" : ""));
        actor->scriptGoal.pos = c.inGoal ? actor->ent->currentOrigin : Vec3{400, -320, 0};
        GameEntity *g = EnemyGrenade(c.at);
        EXPECT_EQ(c.ignored, Actor_ShouldIgnoreGrenade(actor, g));
        G_FreeEntity(g);
    }
    // A friend's grenade ahead is not ignored for being ahead.
    Actor *friendly = Soldier(1, 30, Vec3{-300, -448, 0});
    GameEntity *g = Grenade(friendly->ent, Vec3{100, -320, 1});
    actor->scriptGoal.pos = {400, -320, 0};
    EXPECT_FALSE(Actor_ShouldIgnoreGrenade(actor, g));
    G_FreeEntity(g);
}

// The landing is where the grenade comes to rest, found on a copy of its
// flight with bodies left out; the grenade's own clip mask is kept.
TEST_F(GrenadePingTest, TheLandingPredictionMatchesTheFlight)
{
    GameEntity *g = G_FireGrenade(&g_entities[ENEMY], Vec3{-300, -320, 40}, Vec3{250, 0, 150}, FRAG, 0, false, 3000);
    const int mask = g->clipmask;
    Actor_GrenadePing(actor, g);
    ASSERT_EQ(g, EntHandle_GetEnt(&actor->grenade)) << "it comes down near the soldier";
    const Vec3 landing = *G_GrenadeClaim(g).landing;
    const int stop = *G_GrenadeClaim(g).stopTime;
    EXPECT_EQ(mask, g->clipmask);
    EXPECT_GT(stop, level.time);
    EXPECT_LT(stop, g->nextthink);
    while (level.time < stop + 50)
    {
        level.time += 50;
        G_RunMissile(g);
    }
    // Within the roll of one frame: the copy is flown from the last frame.
    EXPECT_NEAR(landing.x, g->currentOrigin.x, 8.0f);
    EXPECT_NEAR(landing.y, g->currentOrigin.y, 1.0f);
    EXPECT_NEAR(landing.z, g->currentOrigin.z, 2.0f);

    // A second ping while the landing is known changes nothing.
    *G_GrenadeClaim(g).landing = Vec3{1, 2, 3};
    Actor_GrenadePing(actor, g);
    EXPECT_EQ(1.0f, G_GrenadeClaim(g).landing->x);
}
}   // namespace

namespace
{
class GrenadeStateTest : public GrenadeReactTest
{
protected:
    // An enemy grenade 80 units ahead of the soldier, toward the enemy's far side.
    GameEntity *Near() { return EnemyGrenade(Vec3{80, -320, 1}); }
};

// The throw-back claim: the soldier walks to stand 29.5 units behind the
// grenade as seen from the thrower, takes him for its enemy, and the fuse
// gets one second more, only for the first claim.
TEST_F(GrenadeStateTest, AThrowBackClaimsTheGrenadeAndAddsASecondToItsFuseOnce)
{
    GameEntity *g = Near();
    const int fuse = g->nextthink;
    EntHandle_SetEnt(&actor->grenade, g);
    EXPECT_EQ("exposed grenade_acquire", Frame());
    EXPECT_EQ(AI_GRENADE_ACQUIRE, SubState());
    EXPECT_EQ(actor->ent, Claimant(g));
    EXPECT_EQ(fuse + 1000, g->nextthink);
    EXPECT_EQ(1, actor->throwValid);
    EXPECT_EQ(80.0f, actor->throwStart.x) << "from where it lies";
    EXPECT_NEAR(109.5f, actor->path.pathgoalpos.x, 0.01f);
    EXPECT_NEAR(-320.0f, actor->path.pathgoalpos.y, 0.01f);
    EXPECT_EQ(&g_entities[ENEMY], EntHandle_GetEnt(&g_sentients[0].enemy)) << "the thrower";
    EXPECT_TRUE(Actor_Grenade_TryThrowBack(actor));
    EXPECT_EQ(fuse + 1000, g->nextthink) << "the claimant's own second decision";
}

// Grenades that are not thrown back: the soldier runs from them instead and
// the fuse is left alone.
TEST_F(GrenadeStateTest, FarGrenadesProjectilesAndFriendsGrenadesAreNotThrownBack)
{
    struct Case
    {
        const char *what;
        Vec3 at;
        int weapon;
        bool friendly;
    } cases[] = {
        {"151 units away", {151, -320, 1}, FRAG, false},
        {"a projectile", {80, -320, 1}, LAUNCHER, false},
        {"a friend's", {80, -320, 1}, FRAG, true},
    };
    Actor *mate = Soldier(1, 30, Vec3{-300, -448, 0});
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        GameEntity *g = Grenade(c.friendly ? mate->ent : &g_entities[ENEMY], c.at, c.weapon);
        const int fuse = g->nextthink;
        EntHandle_SetEnt(&actor->grenade, g);
        ASSERT_TRUE(Actor_CallStateStart(actor, AIS_GRENADE));
        EXPECT_NE(AI_GRENADE_ACQUIRE, SubState());
        EXPECT_EQ(nullptr, Claimant(g));
        EXPECT_EQ(fuse, g->nextthink);
        EXPECT_EQ(0, actor->throwValid);
        EntHandle_SetEnt(&actor->grenade, nullptr);
        G_FreeEntity(g);
    }
}

// From the claim to the throw: the soldier waits over a grenade still
// rolling, then plays the return throw, which sends the grenade back; the
// state ends with the script.
TEST_F(GrenadeStateTest, TheThrowBackRunsFromAcquireToTheReturnScript)
{
    GameEntity *g = Near();
    *G_GrenadeClaim(g).stopTime = level.time + 100;
    EntHandle_SetEnt(&actor->grenade, g);
    EXPECT_EQ("exposed grenade_acquire", Frame());
    Arrive();
    level.time += 50;
    EXPECT_EQ("grenade_acquire", Frame()) << "still rolling";
    EXPECT_EQ(AI_GRENADE_ACQUIRE, SubState());
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);
    EXPECT_EQ(0, *G_GrenadeClaim(g).pickupStarted);
    const Vec3 velocity = actor->throwVelocity;
    level.time += 50;
    scrvm::g_log.clear();
    const std::string trace = Frame();
    EXPECT_EQ("grenade_throwback exposed grenade_flee", trace);
    EXPECT_EQ(0u, scrvm::g_log.find("grenade_return_throw\n")) << scrvm::g_log;
    EXPECT_EQ(1, *G_GrenadeClaim(g).pickupStarted);
    EXPECT_EQ(TR_GRAVITY, g->s.lerp.pos.trType) << "thrown";
    EXPECT_EQ(velocity.x, g->s.lerp.pos.trDelta[0]);
    EXPECT_EQ(nullptr, Claimant(g));
    EXPECT_EQ(0, actor->throwValid);
    EXPECT_NE(0.0f, G_GrenadeClaim(g).landing->x) << "predicted again before the next escape";
}

// A return script that ends with the grenade still in the hand is the
// script's error.
TEST_F(GrenadeStateTest, AReturnScriptThatKeepsTheGrenadeIsAnError)
{
    Mode() = RETURN_KEEP;
    GameEntity *g = Near();
    EntHandle_SetEnt(&actor->grenade, g);
    Frame();
    Arrive();
    const testerrors::Raised raised = testerrors::RaiseOf([&] { Frame(); });
    EXPECT_EQ(1, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("ai classname 'actor_axis' at (109.5 -320 1)"))
        << raised.message;
    EXPECT_NE(std::string::npos,
              raised.message.find(") finished the grenade return script without throwing a grenade"));
    EXPECT_TRUE(g->svFlags & GRENADE_SVF_HELD) << "picked up";
    EXPECT_EQ(&g_entities[SOLDIER], EntHandle_GetEnt(&g->parent));
}

// An actor told not to throw back still walks to the grenade it chose and
// thinks again on arrival: it leaves the state when safe there, else runs.
TEST_F(GrenadeStateTest, WithoutThrowBackTheActorReconsidersOnArrival)
{
    for (bool safe : {true, false})
    {
        SCOPED_TRACE(safe ? "safe there" : "not safe there");
        GameEntity *g = Near();
        EntHandle_SetEnt(&actor->grenade, g);
        actor->grenadethrowback = 0;
        EXPECT_EQ("exposed grenade_acquire", Frame());
        Arrive();
        weapontest::testWeaponDefs[FRAG].explosionRadius = safe ? 10.0f : 256.0f;
        level.time += 50;
        const std::string trace = Frame();
        if (safe)
        {
            EXPECT_EQ("grenade_acquire exposed", trace.substr(0, 23)) << trace;
            EXPECT_EQ(nullptr, EntHandle_GetEnt(&actor->grenade));
            EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor));
        }
        else
        {
            EXPECT_EQ("grenade_acquire", trace);
            EXPECT_TRUE(SubState() == AI_GRENADE_FLEE || SubState() == AI_GRENADE_COWER) << SubState();
            EXPECT_EQ(g, EntHandle_GetEnt(&actor->grenade));
        }
        EXPECT_EQ(nullptr, Claimant(g));
        weapontest::testWeaponDefs[FRAG].explosionRadius = 256.0f;
        StartOver(g);
        actor->grenadethrowback = 1;
    }
}

// The pick-up point lies 29.5 units beyond the landing, away from the
// reference, at the landing's height; a reference on the landing keeps x.
TEST_F(GrenadeStateTest, ThePickupPointLiesBehindTheGrenade)
{
    GameEntity *g = EnemyGrenade(Vec3{10, 20, 5});
    EntHandle_SetEnt(&actor->grenade, g);
    const Vec3 p = Actor_GetGrenadePickupPoint(actor, Vec3{10, -80, 100});
    EXPECT_FLOAT_EQ(10.0f, p.x);
    EXPECT_FLOAT_EQ(49.5f, p.y);
    EXPECT_FLOAT_EQ(5.0f, p.z);
    const Vec3 q = Actor_GetGrenadePickupPoint(actor, Vec3{10, 20, 0});
    EXPECT_FLOAT_EQ(10.0f, q.x);
    EXPECT_FLOAT_EQ(20.0f, q.y);
}
}   // namespace

namespace
{
class GrenadeEscapeTest : public GrenadeReactTest
{
protected:
    // An enemy grenade 160 units from the soldier: too far to throw back.
    GameEntity *Beyond() { return EnemyGrenade(Vec3{160, -320, 1}); }
};

// Running from a grenade: the flee path leads out of its reach, and once
// there the soldier fights when it has an enemy and cowers when not.
TEST_F(GrenadeEscapeTest, TheFleeEndsInCombatOrCowering)
{
    for (bool enemy : {false, true})
    {
        SCOPED_TRACE(enemy ? "with an enemy" : "without one");
        // A neutral thrower is nobody's enemy.
        g_sentients[1].team = enemy ? SENTIENT_TEAM_ALLIES : SENTIENT_TEAM_NEUTRAL;
        EntHandle_SetEnt(&g_sentients[0].enemy, enemy ? &g_entities[ENEMY] : nullptr);
        GameEntity *g = Beyond();
        EntHandle_SetEnt(&actor->grenade, g);
        EXPECT_EQ("exposed grenade_flee", Frame());
        ASSERT_TRUE(Actor_HasPath(actor));
        const Vec3 end = actor->path.pathgoalpos;
        const float dx = end.x - 160.0f, dy = end.y + 320.0f;
        EXPECT_GT(dx * dx + dy * dy, 281.6f * 281.6f) << "out of reach";
        if (enemy)
        {
            EXPECT_GE(end.x, -15.0f) << "not toward the enemy";
        }
        Arrive();
        level.time += 50;
        scrvm::g_log.clear();
        EXPECT_EQ(enemy ? "grenade_combat" : "grenade_cower", Frame());
        EXPECT_EQ(enemy ? "combat\n" : "grenade_cower\n", scrvm::g_log);
        EXPECT_EQ(enemy ? AI_ORIENT_ENEMY : AI_ORIENT_FIXED, actor->codeOrient.mode);
        StartOver(g);
    }
}

// A path that stays clear of the grenade is kept; one that passes it is
// replaced by a flight.
TEST_F(GrenadeEscapeTest, APathClearOfTheGrenadeIsKept)
{
    for (bool clear : {true, false})
    {
        SCOPED_TRACE(clear ? "clear" : "passing");
        const Vec3 goal = clear ? Vec3{-448, -448, 0} : Vec3{448, -320, 0};
        ASSERT_TRUE(Actor_FindPathToPoint(actor, goal, false, true));
        const Vec3 before = actor->path.pathgoalpos;
        GameEntity *g = EnemyGrenade(Vec3{clear ? 300.0f : 160.0f, clear ? -200.0f : -320.0f, 1});
        EntHandle_SetEnt(&actor->grenade, g);
        ASSERT_TRUE(Actor_CallStateStart(actor, AIS_GRENADE));
        EXPECT_EQ(AI_GRENADE_FLEE, SubState());
        const Vec3 end = actor->path.pathgoalpos;
        EXPECT_EQ(clear, end.x == before.x && end.y == before.y) << end.x << " " << end.y;
        EntHandle_SetEnt(&actor->grenade, nullptr);
        Actor_ClearPath(actor);
        G_FreeEntity(g);
    }
}

// The soldier's own grenade fell short on its way: it keeps going when the
// way's end is out of the grenade's reach.
TEST_F(GrenadeEscapeTest, AnActorsOwnShortGrenadeKeepsAPathWithASafeEnd)
{
    actor->scriptGoal.pos = {448, -320, 0};
    actor->scriptGoal.radius = 16;
    actor->codeGoal = actor->scriptGoal;
    ASSERT_TRUE(Actor_FindPathToPoint(actor, actor->scriptGoal.pos, false, true));
    GameEntity *g = Grenade(actor->ent, Vec3{100, -320, 1});
    EntHandle_SetEnt(&actor->grenade, g);
    ASSERT_TRUE(Actor_CallStateStart(actor, AIS_GRENADE));
    EXPECT_EQ(AI_GRENADE_FLEE, SubState());
    EXPECT_NEAR(448.0f, actor->path.pathgoalpos.x, 1.0f) << "still the goal";
}

// The flee plane: without an enemy there is none; with one, the route may
// lead at most 15 units toward it beyond the nearer of soldier and grenade.
TEST_F(GrenadeEscapeTest, TheFleePlaneBoundsTheWayTowardTheEnemy)
{
    GameEntity *g = EnemyGrenade(Vec3{-100, -320, 1});
    EntHandle_SetEnt(&actor->grenade, g);
    float n[2], d;
    EXPECT_FALSE(Actor_GetGrenadeFleePlane(actor, n, &d));
    EXPECT_EQ(0.0f, d);
    SetEnemy();
    ASSERT_TRUE(Actor_GetGrenadeFleePlane(actor, n, &d));
    EXPECT_FLOAT_EQ(-400.0f, n[0]);
    EXPECT_FLOAT_EQ(0.0f, n[1]);
    // The grenade lies nearer the enemy: -400 * -100 + 15 * 400.
    EXPECT_FLOAT_EQ(46000.0f, d);
    g->currentOrigin = {100, -320, 1};
    *G_GrenadeClaim(g).landing = {100, -320, 1};
    ASSERT_TRUE(Actor_GetGrenadeFleePlane(actor, n, &d));
    EXPECT_FLOAT_EQ(6000.0f, d) << "the soldier is the nearer";
}

// With no way out at all the soldier cowers where it stands.
TEST_F(GrenadeEscapeTest, WithNoWayOutTheActorCowers)
{
    path_test::Begin();
    path_test::Finish();
    GameEntity *g = Beyond();
    EntHandle_SetEnt(&actor->grenade, g);
    scrvm::g_log.clear();
    EXPECT_EQ("exposed grenade_cower", Frame());
    EXPECT_EQ(AI_GRENADE_COWER, SubState());
    EXPECT_EQ("grenade_cower\n", scrvm::g_log);
    EXPECT_EQ(AI_MOVE_STOP, actor->movemode);
    EXPECT_EQ(AI_ORIENT_FIXED, actor->codeOrient.mode);
}

// A grenade that bounces off a body is predicted again, and the actors
// reacting to it think again: the claimant safe where it stands lets it be.
TEST_F(GrenadeEscapeTest, ABounceOffABodyMakesItsActorsThinkAgain)
{
    GameEntity *g = EnemyGrenade(Vec3{80, -320, 1});
    EntHandle_SetEnt(&actor->grenade, g);
    Frame();
    ASSERT_EQ(actor->ent, Claimant(g));
    // It bounced far away, where it now lies.
    g->currentOrigin = {-448, -448, 1};
    g->s.lerp.pos.trBase[0] = -448;
    g->s.lerp.pos.trBase[1] = -448;
    g->s.lerp.pos.trBase[2] = 1;
    weapontest::testWeaponDefs[FRAG].explosionRadius = 64;
    Actor_GrenadeBounced(g);
    EXPECT_NEAR(-448.0f, G_GrenadeClaim(g).landing->x, 1.0f);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&actor->grenade));
    EXPECT_EQ(nullptr, Claimant(g));
    EXPECT_EQ(AIS_EXPOSED, actor->queuedStack[actor->queuedLevel]);
}
}   // namespace

namespace
{
// A cover node (24) at (-320, -400) facing +y, linked into the grid, and the
// enemy far off that way, known where he stands.
class GrenadeCoverTest : public GrenadeReactTest
{
protected:
    void AddNodes() override
    {
        path_test::AddNode(NODE_COVER_STAND, {-320, -400, 0}, PNF_ANGLE_VALID, 90.0f);
        path_test::LinkBoth(24, 1);
        path_test::LinkBoth(24, 9);
    }
    void SetUp() override
    {
        GrenadeReactTest::SetUp();
        g_entities[ENEMY].currentOrigin = {-320, 300, 0};
        SetEnemy();
        ActorSentientInfo &info = actor->sentientInfo[1];
        info.lastKnownTime = level.time;
        info.lastKnownPos = g_entities[ENEMY].currentOrigin;
        info.lastCheckTime = level.time;
    }
};

// Running to the escape node and fighting from it with its cover script.
TEST_F(GrenadeCoverTest, TheEscapeNodeIsClaimedRunToAndFoughtFrom)
{
    GameEntity *g = EnemyGrenade(Vec3{160, -320, 1});
    EntHandle_SetEnt(&actor->grenade, g);
    actor->keepclaimednode = 1;
    EXPECT_EQ("exposed grenade_takecover", Frame());
    EXPECT_EQ(AI_GRENADE_TAKECOVER, SubState());
    EXPECT_EQ(&g_path.nodes[24], Actor_GetClaimedNode(actor));
    EXPECT_EQ(0, actor->keepclaimednode);
    Arrive();
    level.time += 50;
    scrvm::g_log.clear();
    EXPECT_EQ("grenade_coverattack", Frame());
    EXPECT_EQ(AI_GRENADE_COVERATTACK, SubState());
    EXPECT_EQ(&scripts.named[ANIMSCRIPT_COVER_STAND], actor->grenadeAnimScript);
    EXPECT_EQ("cover_stand\n", scrvm::g_log);
    EXPECT_EQ(AI_ANIM_GRAVITY, actor->animMode);
}

// On the way to the grenade: a body in the way, or a bump, turns the soldier
// to an escape; a pick-up point it reaches too high above is given up unless
// the grenade has already stopped.
TEST_F(GrenadeCoverTest, BlockedOrBumpedOnTheWayTheActorEscapesInstead)
{
    for (int blocked : {0, 1})
    {
        SCOPED_TRACE(blocked ? "a body in the way" : "a bump");
        GameEntity *g = EnemyGrenade(Vec3{80, -320, 1});
        EntHandle_SetEnt(&actor->grenade, g);
        EXPECT_EQ("exposed grenade_acquire", Frame());
        if (blocked)
            actor->blockedByEntity = &g_entities[ENEMY];
        else
            actor->physics.hitEntity = ENTITYNUM_WORLD;
        level.time += 50;
        const std::string trace = Frame();
        EXPECT_EQ(0u, trace.find("grenade_acquire grenade_")) << trace;
        EXPECT_NE(AI_GRENADE_ACQUIRE, SubState());
        EXPECT_EQ(nullptr, Claimant(g));
        actor->blockedByEntity = nullptr;
        actor->physics.hitEntity = ACTOR_NONE_ENTNUM;
        StartOver(g);
    }
    GameEntity *g = EnemyGrenade(Vec3{80, -320, 1});
    EntHandle_SetEnt(&actor->grenade, g);
    Frame();
    Arrive();
    actor->ent->currentOrigin.z += 40;
    level.time += 50;
    EXPECT_EQ(0u, Frame().find("grenade_throwback")) << "it has stopped: the throw-back starts all the same";
    EXPECT_EQ(1, *G_GrenadeClaim(g).pickupStarted);
}
}   // namespace

namespace
{
// A flashbang ends the reaction at once; a state pushed over the grenade
// state (pain) hands back to it only while a throw-back is pending.
TEST_F(GrenadeStateTest, FlashbangedActorsLeaveAndOnlyAThrowBackResumes)
{
    GameEntity *g = Near();
    EntHandle_SetEnt(&actor->grenade, g);
    Frame();
    ASSERT_EQ(AIS_GRENADE, Actor_GetCurrentState(actor));
    EXPECT_TRUE(Actor_Grenade_Resume(actor, AIS_PAIN)) << "the throw-back is pending";
    actor->throwValid = 0;
    EXPECT_FALSE(Actor_Grenade_Resume(actor, AIS_PAIN));
    actor->throwValid = 1;
    actor->flashbanged = 1;
    level.time += 50;
    Frame();
    EXPECT_EQ(AIS_EXPOSED, Actor_GetCurrentState(actor));
    EXPECT_EQ(nullptr, Claimant(g)) << "let go of on leaving";
    actor->flashbanged = 0;
}
}   // namespace
