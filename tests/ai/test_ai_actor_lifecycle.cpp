// The actor pool on a running level: spawning with its defaults, the full
// pool and the forced spawn's eviction passes, the think's order, pain,
// death and delayed death, freeing's cross-references and team iteration.
#include "tests/game/g_frame_fixture.h"

#include <limits.h>
#include <math.h>

#include <string>

#include "ai/ai_actor_life_local.h"
#include "ai/ai_script_anim.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/animation/dobj_test_support.h"

namespace
{
using gframetest::GameFrameTest;

// Each test runs on the level that GameFrameTest prepares and adds three things to it: an empty
// seam log, a captured console and the think hooks. The hooks and the console capture are
// process-wide, so TearDown takes both back before the base fixture goes down.
class ActorLifecycleTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        // Cleared after the base set-up, so a test that compares the step string sees only steps
        // of its own thinks.
        Actor_SeamLogClear();
        testconsole::g_console.clear();
        Sys_SetConsoleCapture(testconsole::CaptureConsole);
    }
    void TearDown() override
    {
        // Tests put lambdas into this global; one left behind would answer the thinks of the next
        // test's actors.
        g_actorThinkHooks = ActorThinkHooks{};
        Sys_SetConsoleCapture(nullptr);
        GameFrameTest::TearDown();
    }
    // An "actor_" entity at the point, spawned as the map's entities are.
    GameEntity *Spawn(const Vec3 &at, int spawnflags = 0)
    {
        // Returns null when Actor_Spawn gives 0, and by then the entity has been freed. The origin
        // is only where the drop to the ground starts: with no floor the actor ends 128 units
        // lower, so z 0 becomes -128. Callers read currentOrigin back instead of relying on the
        // point they passed.
        GameEntity *ent = G_Spawn();
        ent->classname = Scr_InternString("actor_test_soldier", SCRIPTINSTANCE_SERVER, 0);
        ent->currentOrigin = at;
        ent->spawnflags = spawnflags;
        return Actor_Spawn(ent) ? ent : nullptr;
    }
    // A display object, without which an actor does not think.
    void GiveModel(GameEntity *ent)
    {
        // One root bone (parent -1) is enough for a think. The ASSERT leaves only this helper when
        // it fails; the calling test goes on.
        XModel *model = store.Make("soldier", {{"tag_origin", -1, {}, 0}});
        ASSERT_NE(nullptr, Com_ServerDObjCreate(ent->s.number, &model, 1, nullptr));
    }
    modeltest::ModelStore store;
};

TEST_F(ActorLifecycleTest, ASpawnedActorHasTheEntitySentientAndRecordDefaults)
{
    GameEntity *ent = Spawn({10, 20, 300});
    ASSERT_NE(nullptr, ent);
    Actor *actor = ent->actor;
    ASSERT_NE(nullptr, actor);
    // The first spawn into an empty pool takes slot 0, which is why the actor numbers checked
    // below are 0 as well.
    EXPECT_EQ(&g_actors[0], actor);
    EXPECT_EQ(16, ent->s.eType);
    EXPECT_EQ(ACTOR_HANDLER_THINK, ent->handler);
    EXPECT_EQ(100, ent->health);
    EXPECT_EQ(100, ent->maxhealth);
    EXPECT_EQ(0x2820011, ent->clipmask);
    EXPECT_EQ(0x4000, ent->contents);
    // Masked comparison: both bits of 0x2800 must be set, and other flags may be set beside them.
    EXPECT_EQ(0x2800, ent->flags & 0x2800);
    EXPECT_EQ(0x2, ent->svFlags & 0x2);
    EXPECT_EQ(-15.0f, ent->mins.x);
    EXPECT_EQ(72.0f, ent->maxs.z);
    EXPECT_EQ(0, ent->s.lerp.u.actor.index.actorNum);
    // 300 + 1 - 128 - 1 is 172: the origin ends exactly 128 below the spawn point.
    EXPECT_FLOAT_EQ(300.0f + 1.0f - 128.0f - 1.0f, ent->currentOrigin.z + 0.0f)
        << "nothing below: the drop goes the whole 128 units";

    Sentient *sentient = ent->sentient;
    ASSERT_NE(nullptr, sentient);
    EXPECT_EQ(sentient, actor->sentient);
    EXPECT_EQ(SENTIENT_TEAM_NEUTRAL, sentient->team);
    EXPECT_EQ(8192.0f, sentient->maxvisibledist);
    EXPECT_EQ(1.0f, sentient->attackeraccuracy);

    EXPECT_FLOAT_EQ(0.2f, actor->accuracy);
    EXPECT_EQ(-6969.0f, actor->finalaccuracy);
    EXPECT_FLOAT_EQ(0.01f, actor->fovcosine);
    // 67108864 is 8192 squared, the same reach as the sentient's maxvisibledist above, kept
    // squared.
    EXPECT_EQ(67108864.0f, actor->maxsightdistsqrd);
    EXPECT_EQ(4.0f, actor->scriptGoal.radius);
    EXPECT_EQ(80.0f, actor->scriptGoal.height);
    // Compared with the dropped height, 172, and not with the 300 asked for, so the goal has to be
    // taken after the drop.
    EXPECT_EQ(ent->currentOrigin.z, actor->codeGoal.pos.z) << "the goal is the spawn point";
    EXPECT_EQ(20000, actor->pacifistwait);
    EXPECT_EQ(AIS_EXPOSED, actor->stateStack[0]);
    EXPECT_EQ(1, actor->allowpain);
    EXPECT_EQ(1, actor->pushable);
    EXPECT_EQ(-1, actor->field24);
    EXPECT_EQ(INT_MIN, actor->exposedStartTime);
    // 1023 means no entity in these number fields; 0 would be a real entity number, so a zeroed
    // record is not enough here.
    EXPECT_EQ(1023, actor->path.dodgeEntity);
    EXPECT_EQ(32768.0f, actor->path.lookaheadArea);
    EXPECT_EQ(0, actor->state.actorIndex);
    EXPECT_EQ(ent->s.number, actor->state.entityNum);
    EXPECT_EQ(1023, actor->state.lookAtEntNum);
    EXPECT_EQ(1, actor->physics.physicsActive);
}

TEST_F(ActorLifecycleTest, SpawnRefusalsFreeTheEntity)
{
    Dvar_SetBoolByName("g_spawnai", false);
    GameEntity *ent = G_Spawn();
    ent->classname = Scr_InternString("actor_test_soldier", SCRIPTINSTANCE_SERVER, 0);
    EXPECT_EQ(0, Actor_Spawn(ent));
    EXPECT_FALSE(ent->inUse);
    // Must be on again before the pool is filled below, or those spawns would be refused for the
    // wrong reason.
    Dvar_SetBoolByName("g_spawnai", true);

    GameEntity *spawner = G_Spawn();
    spawner->spawnflags = ACTOR_SPAWNFLAG_SPAWNER;
    // A return of 1 does not promise an actor: a spawner succeeds, keeps its entity and has a null
    // actor pointer.
    EXPECT_EQ(1, Actor_Spawn(spawner));
    EXPECT_EQ(17, spawner->s.eType) << "a spawner takes no slot";
    EXPECT_EQ(nullptr, spawner->actor);

    Dvar_SetIntByName("developer", 1);
    // This also shows that neither the refused actor nor the spawner holds a slot, because all
    // AI_MAX_ACTORS spawns have to succeed.
    for (int i = 0; i < AI_MAX_ACTORS; ++i)
        ASSERT_NE(nullptr, Spawn({(float)i, 0, 0}));
    // Emptied right before the failing spawn, so the message found below can only come from that
    // spawn.
    testconsole::g_console.clear();
    EXPECT_EQ(nullptr, Spawn({0, 0, 0})) << "the 33rd";
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Actor allocation failed\n"));
    Dvar_SetIntByName("developer", 0);
}

// With the pool full, a forced spawn evicts the farthest actor of the first
// pass that finds one: unseen, behind the view, outside its cone, any.
TEST_F(ActorLifecycleTest, AForcedSpawnEvictsByItsFourPasses)
{
    struct Placed
    {
        // An index into the pool. It equals the spawn order because the pool is emptied before
        // each case.
        int slot;
        Vec3 at;
        bool undeletable;
    };
    struct Case
    {
        const char *name;
        std::vector<Placed> placed;   // the others stand at the eye
        int evicted;
    };
    // The eye is at the origin looking along +x. In the second case (-60, -80) is also 100 away,
    // so slot 5 and slot 7 tie. In the third, (0, 100) lies square to the view: not behind it, but
    // outside the cone, so slot 3 goes although slot 9 is three times as far. In the last, slot 8
    // would win the tie as the later one if its flag did not exclude it.
    const Case cases[] = {
        {"behind: the farthest", {{5, {-100, 0, 0}, false}, {7, {-200, 0, 0}, false}}, 7},
        {"behind: equals take the earlier", {{5, {-100, 0, 0}, false}, {7, {-60, -80, 0}, false}}, 5},
        {"outside the cone before a farther one inside", {{3, {0, 100, 0}, false}, {9, {300, 0, 0}, false}}, 3},
        {"any: equals take the later", {{4, {100, 0, 0}, false}, {8, {100, 0, 0}, false}}, 8},
        {"never the undeletable", {{4, {100, 0, 0}, false}, {8, {100, 0, 0}, true}}, 4},
    };
    // With loadType 0 a full pool leads to eviction; the end of this test sets 1 and gets an error
    // from the same call.
    level.loadType = 0;   // the level runs
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // Entities, entity pool and actors are all reset, so the i-th spawn below lands in slot i
        // again and slots[] can be indexed by pool slot.
        G_FreeEntities();
        G_ResetEntityPool();
        Actor_ClearAll();
        GameEntity *slots[AI_MAX_ACTORS] = {};
        for (int i = 0; i < AI_MAX_ACTORS; ++i)
            slots[i] = Spawn({0, 0, 128});   // dropped to the eye at the world origin
        for (const Placed &p : c.placed)
        {
            // Moved after spawning, since a spawn at this point would drop the actor 128 units and
            // change its distance and direction from the eye.
            slots[p.slot]->currentOrigin = p.at;
            if (p.undeletable)
                slots[p.slot]->spawnflags |= ACTOR_SPAWNFLAG_UNDELETABLE;
        }
        GameEntity *forced = Spawn({0, 0, 128}, ACTOR_SPAWNFLAG_FORCE);
        ASSERT_NE(nullptr, forced);
        // Either outcome counts as evicted: the entity is freed, or it stays without an actor.
        EXPECT_FALSE(slots[c.evicted]->inUse && slots[c.evicted]->actor) << "evicted";
        EXPECT_EQ(&g_actors[c.evicted], forced->actor) << "its slot goes to the new actor";
    }

    G_FreeEntities();
    G_ResetEntityPool();
    Actor_ClearAll();
    for (int i = 0; i < AI_MAX_ACTORS; ++i)
        Spawn({0, 0, 0}, ACTOR_SPAWNFLAG_UNDELETABLE);
    // All slots are undeletable, so no pass finds a victim. The spawn then raises a drop error
    // instead of returning null as an unforced spawn does.
    testerrors::Raised raised = testerrors::RaiseOf([&] { Spawn({0, 0, 0}, ACTOR_SPAWNFLAG_FORCE); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Tried to force spawning of an AI when all AI slots are used by undeletable AI\n", raised.message);

    // The pool is still full of undeletable actors; only loadType differs, and it alone selects
    // the other message.
    level.loadType = 1;
    raised = testerrors::RaiseOf([&] { Spawn({0, 0, 0}, ACTOR_SPAWNFLAG_FORCE); });
    EXPECT_EQ(ERR_LITERAL_MARKER "too many actors in bsp file", raised.message);
    level.loadType = 0;
}

TEST_F(ActorLifecycleTest, TheThinkRunsItsStepsInOrderAndRepeatsWhatAThinkAgainAsks)
{
    GameEntity *ent = Spawn({0, 0, 0});
    ASSERT_NE(nullptr, ent);
    GiveModel(ent);
    // Static so that the lambda can count without capturing anything. It is set to 0 separately
    // because the initial value would not return if the test ran twice in one process.
    static int rounds;
    rounds = 0;
    // Asks for another round at counts 1 and 2 and is done at 3, so the state think runs three
    // times within one Actor_Think.
    g_actorThinkHooks.stateThink = [](Actor *) { return ++rounds < 3 ? (int)ACTOR_THINK_AGAIN : (int)ACTOR_THINK_DONE; };
    ent->currentOrigin.x += 5;   // moved since the sentient last saw it
    Actor_SeamLogClear();
    Actor_Think(ent);
    // The three OK pairs are the three rounds; the S before them and the LNUG after them come once
    // per think, however often the state think repeats.
    EXPECT_STREQ("SOKOKOKLNUG", g_actorSeamLog.steps);
    EXPECT_EQ(level.time + 50, ent->nextthink);
    EXPECT_EQ(5.0f, ent->sentient->lastPosition.x);

    Dvar_SetBoolByName("g_ai", false);
    Actor_SeamLogClear();
    // Time moves on so that the nextthink check below cannot pass on the value left by the first
    // think.
    level.time += 50;
    Actor_Think(ent);
    EXPECT_STREQ("", g_actorSeamLog.steps) << "g_ai 0: nothing but the next think";
    EXPECT_EQ(level.time + 50, ent->nextthink);
    Dvar_SetBoolByName("g_ai", true);

    // This actor gets no GiveModel, so its first think frees it. The pointer is still readable
    // afterwards because entities live in a fixed pool.
    GameEntity *bare = Spawn({0, 0, 0});
    testconsole::g_console.clear();
    Actor_Think(bare);
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Deleting AI without a model.\n"));
    EXPECT_FALSE(bare->inUse);
}

// The sentient's node cache is looked at only on its turn, once a second by
// its entity number: a move seen off its turn is kept for it, and a cached
// node that nobody holds is searched for again even without a move.
TEST_F(ActorLifecycleTest, TheNearestNodeIsSearchedForAgainOnlyOnTheSentientsTurn)
{
    GameEntity *ent = Spawn({0, 0, 0});
    ASSERT_NE(nullptr, ent);
    GiveModel(ent);
    g_actorThinkHooks.stateThink = [](Actor *) { return (int)ACTOR_THINK_DONE; };
    // Finds the next frame at which number * 50 + time is a multiple of 1000. Entity 72 gives
    // 3600, so its turns are the times ending in 400. The loop steps by 50 and ends only if
    // level.time is itself a multiple of 50.
    int turn = level.time + 50;
    while ((ent->s.number * 50 + turn) % 1000)
        turn += 50;
    Sentient *sentient = ent->sentient;
    // Static storage starts zeroed, so the node counts as not held until freeTime is set further
    // down.
    static PathNode cached;
    const Vec3 marker = {-7, -7, -7};
    // Plants a valid cache with a marker position, runs one think and returns true only if valid
    // flag, node and marker are all untouched, that is, if no new search took place. The marker is
    // a place where the actor never stands.
    auto thinkAt = [&](int time, float move)
    {
        level.time = time;
        ent->currentOrigin.x += move;
        sentient->nearestNode = &cached;
        sentient->nearestNodeValid = 1;
        sentient->nearestNodePos = marker;
        Actor_Think(ent);
        return sentient->nearestNodeValid && sentient->nearestNode == &cached && sentient->nearestNodePos.x == marker.x;
    };
    // These four calls build on each other and must keep their order: the move made here is what
    // the next call, with a move of 0, has to react to.
    EXPECT_TRUE(thinkAt(turn - 50, 5)) << "moved, but not its turn";
    EXPECT_FALSE(thinkAt(turn, 0)) << "its turn: the earlier move counts";
    // 1000 later is the same entity's next turn. No move is pending any more, so the unheld node
    // alone causes the search.
    EXPECT_FALSE(thinkAt(turn + 1000, 0)) << "still, but its cached node is held by nobody";
    cached.freeTime = PATH_FREE_TIME_HELD;
    EXPECT_TRUE(thinkAt(turn + 2000, 0)) << "still, and its cached node is held";
}

TEST_F(ActorLifecycleTest, PainRecordsTheDamageAndLethalHitsInAScriptedSceneWaitForTheNextThink)
{
    GameEntity *ent = Spawn({0, 0, 0});
    ASSERT_NE(nullptr, ent);
    GiveModel(ent);
    Actor *actor = ent->actor;
    GameEntity *attacker = Spawn({100, 0, 0});
    // The hit runs along +y, which is the yaw of 90 expected in damageyaw.
    const float dir[3] = {0, 1, 0};
    G_Damage(ent, attacker, attacker, dir, &ent->currentOrigin.x, 10, 0, 2 /* MOD_RIFLE_BULLET */, 0, 4, 0, 0);
    EXPECT_EQ(90, ent->health);
    EXPECT_EQ(10, actor->damagetaken);
    EXPECT_EQ(90, actor->damageyaw);
    EXPECT_STREQ("torso_upper", Scr_StringFromId(actor->damagelocation, SCRIPTINSTANCE_SERVER));
    EXPECT_STREQ("MOD_RIFLE_BULLET", Scr_StringFromId(actor->damagemod, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(attacker, ent->sentient->attacker);
    // sentientInfo has one entry per sentient, indexed by the attacker's position in the
    // g_sentients array.
    EXPECT_EQ(level.time, actor->sentientInfo[attacker->sentient - g_sentients].lastAttackTime);
    ASSERT_GT(actor->transitionCount, 0) << "pain is pushed";
    // Transitions are pushed at the end, so the newest is at transitionCount - 1; the assertion
    // before keeps that index from being -1.
    EXPECT_EQ(AIS_PAIN, actor->transitions[actor->transitionCount - 1].state);

    // Without allowpain the record is kept but nothing is pushed.
    actor->transitionCount = 0;
    // Only the state change is switched off: health still falls from 90 to 80.
    actor->allowpain = 0;
    G_Damage(ent, attacker, nullptr, dir, &ent->currentOrigin.x, 10, 0, 2, 0, 4, 0, 0);
    EXPECT_EQ(0, actor->transitionCount);
    EXPECT_EQ(80, ent->health);

    // The state machine stays out of it: the queued stack is the test's.
    g_actorThinkHooks.stateThink = [](Actor *) { return (int)ACTOR_THINK_DONE; };
    // The scripted state at the bottom of the queued stack is what defers the death. The blow of
    // 500 against 80 health leaves 1 and sets delayeddeath, and thinks keep it so until this entry
    // changes.
    actor->queuedStack[0] = AIS_ANIMSCRIPTED;
    G_Damage(ent, attacker, attacker, dir, &ent->currentOrigin.x, 500, 0, 2, 0, 4, 0, 0);
    EXPECT_EQ(1, ent->health) << "held at 1 health";
    EXPECT_EQ(1, actor->delayeddeath);
    Actor_Think(ent);
    EXPECT_EQ(1, ent->health) << "still scripted";
    actor->queuedStack[0] = AIS_EXPOSED;
    Actor_Think(ent);
    EXPECT_LE(ent->health, 0) << "the next think kills";
    // The deferred death is dealt as a new hit, so the location and means of the 500 blow are
    // replaced by head and MOD_UNKNOWN.
    EXPECT_STREQ("head", Scr_StringFromId(actor->damagelocation, SCRIPTINSTANCE_SERVER));
    // The amount is the 1 health left plus 1, which takes health to -1.
    EXPECT_EQ(2, g_frameSeamCalls.lastDamage) << "health + 1";
    EXPECT_STREQ("MOD_UNKNOWN", Scr_StringFromId(actor->damagemod, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ(AIS_DEATH, actor->queuedStack[0]) << "the death state is set";
    EXPECT_EQ(0, actor->physics.physicsActive);

    // The death state ends the actor once its script is over: the body stays as a corpse.
    // Its first think sets the death script; the next finds it over.
    g_actorThinkHooks = ActorThinkHooks{};
    Actor_Think(ent);
    ASSERT_TRUE(ent->inUse);
    EXPECT_EQ(AIS_DEATH, Actor_GetCurrentState(actor));
    level.time += 50;
    Actor_Think(ent);
    EXPECT_TRUE(ent->inUse);
    EXPECT_EQ(ET_ACTOR_CORPSE, ent->s.eType);
    // The record is read through the pointer saved at the start, because the entity has already
    // let go of it.
    EXPECT_EQ(0, actor->inUse);
    EXPECT_EQ(nullptr, ent->actor);
}

// A dying actor no longer holds down the enemies it was firing at.
TEST_F(ActorLifecycleTest, DeathEndsTheSuppressionTheActorCaused)
{
    GameEntity *shooter = Spawn({0, 0, 0});
    GameEntity *target = Spawn({300, 0, 0});
    ASSERT_TRUE(shooter && target);
    GiveModel(shooter);
    // The two are put on opposing teams, as spawned actors are neutral.
    shooter->sentient->team = SENTIENT_TEAM_ALLIES;
    target->sentient->team = SENTIENT_TEAM_AXIS;
    Actor *suppressed = target->actor;
    suppressed->suppressionstarttime = level.time;
    // Entry 2 and not 0, so the clearing has to look through the array. It is the only suppressor,
    // so its removal must also reset suppressionstarttime.
    suppressed->suppressors[2].time = level.time;
    suppressed->suppressors[2].sentient = shooter->sentient;
    const float dir[3] = {0, 1, 0};
    G_Damage(shooter, target, target, dir, &shooter->currentOrigin.x, 500, 0, 2, 0, 4, 0, 0);
    ASSERT_LE(shooter->health, 0);
    EXPECT_EQ(0, suppressed->suppressors[2].time);
    EXPECT_EQ(0, suppressed->suppressionstarttime);
}

// A player's kill with a grenade he threw back names the grenade's first
// thrower; a grenade nobody threw back, or one he threw first, names nobody.
TEST_F(ActorLifecycleTest, AKillWithAThrownBackGrenadeNamesItsFirstThrower)
{
    GameEntity *first = Spawn({300, 0, 0});
    GameEntity *player = G_Spawn();
    ASSERT_TRUE(first && player);
    // A client is what makes this plain entity count as a player; the attacker has to be one for
    // the first thrower to be named.
    player->client = &g_clients[0];
    const struct
    {
        GameEntity *firstThrower;
        GameEntity *named;
    } cases[] = {{first, first}, {nullptr, nullptr}, {player, nullptr}};
    const float dir[3] = {0, 1, 0};
    for (const auto &c : cases)
    {
        // A fresh victim per case, since the last one is dead and already carries its result.
        GameEntity *victim = Spawn({0, 0, 0});
        GameEntity *grenade = G_Spawn();
        ASSERT_TRUE(victim && grenade);
        // The grenade keeps its first thrower in missileTarget, which has to be set before the
        // death reads it. Null stands for a grenade nobody threw back.
        EntHandle_SetEnt(&grenade->missileTarget, c.firstThrower);
        Actor_Die(victim, grenade, player, 500, 2, 0, dir, 0);
        EXPECT_EQ(c.named, EntHandle_GetEnt(&victim->actor->throwbackgrenadekilledoriginalowner))
            << (c.firstThrower == first ? "another's grenade"
                : c.firstThrower        ? "his own"
                                        : "not thrown back");
    }
    // The client slot belongs to the shared g_clients array, so the entity gives it up before the
    // fixture is torn down.
    player->client = nullptr;
}

TEST_F(ActorLifecycleTest, FreeingClearsOtherActorsReferencesAndTheSlot)
{
    GameEntity *a = Spawn({0, 0, 0});
    GameEntity *b = Spawn({50, 0, 0});
    GameEntity *c = Spawn({90, 0, 0});
    ASSERT_TRUE(a && b && c);
    // Saved before the free, as a's own pointers cannot be followed afterwards. The records sit in
    // pools and can still be inspected.
    Actor *gone = a->actor;
    // b refers to the freed actor by pointers and c by entity number. The two kinds are cleared
    // differently: to null and to 1023.
    b->actor->blockedBy = gone;
    b->actor->blockedByEntity = a;
    c->actor->path.dodgeEntity = (int16_t)a->s.number;
    c->actor->physics.hitEntity = a->s.number;
    Sentient *sentient = a->sentient;
    G_FreeEntity(a);
    EXPECT_EQ(0, gone->inUse);
    EXPECT_EQ(nullptr, gone->sentient);
    EXPECT_EQ(0, sentient->inUse);
    EXPECT_EQ(nullptr, b->actor->blockedBy);
    EXPECT_EQ(nullptr, b->actor->blockedByEntity);
    EXPECT_EQ(1023, c->actor->path.dodgeEntity);
    EXPECT_EQ(1023, c->actor->physics.hitEntity);
    // b and c still hold slots 1 and 2, so the new actor must come back to slot 0.
    GameEntity *again = Spawn({0, 0, 0});
    EXPECT_EQ(gone, again->actor) << "the slot is free again";
}

// The next actor of a freed slot keeps nothing of the last one's aim
// animations or cover arrival, which sit beside the record.
TEST_F(ActorLifecycleTest, ASlotsNextActorStartsWithoutTheLastOnesAimAnimationsAndArrivalOffset)
{
    GameEntity *last = Spawn({0, 0, 0});
    ASSERT_NE(nullptr, last);
    Actor *slot = last->actor;
    // All values are nonzero, so any entry carried over differs from the 0 expected below.
    const unsigned anims[ACTOR_AIM_ANIMS] = {1, 2, 3, 4, 5, 6};
    Actor_SetAimAnims(slot, anims);
    Actor_SetArrivalOffset(slot, Vec3{3, 4, 5});
    G_FreeEntity(last);
    GameEntity *next = Spawn({0, 0, 0});
    ASSERT_NE(nullptr, next);
    // Without the same slot the checks below would prove nothing about leftovers, hence an ASSERT.
    ASSERT_EQ(slot, next->actor);
    for (int i = 0; i < ACTOR_AIM_ANIMS; ++i)
        EXPECT_EQ(0u, Actor_GetAimAnim(slot, i)) << i;
    const Vec3 offset = Actor_GetArrivalOffset(slot);
    // Absolute values keep components of opposite sign from cancelling, so the sum is 0 only if
    // all three are.
    EXPECT_EQ(0.0f, fabsf(offset.x) + fabsf(offset.y) + fabsf(offset.z));
}

TEST_F(ActorLifecycleTest, IterationTakesTheTeamsOfTheMask)
{
    // The spawn order fixes the slots: 0 axis, 1 allies, 2 dead, 3 neutral. The digits in the
    // table below are these slots.
    const int teams[] = {SENTIENT_TEAM_AXIS, SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_DEAD, SENTIENT_TEAM_NEUTRAL};
    for (int team : teams)
        Spawn({0, 0, 0})->sentient->team = team;
    struct Case
    {
        // Bit 1 << team selects a team. 0xE is bits 1, 2 and 3, which leaves out only the dead
        // actor in slot 2; -1 has all bits set, and 0 matches nobody, so the first call already
        // returns null.
        int mask;
        std::string slots;
    } cases[] = {{-1, "0123"}, {1 << 1, "0"}, {(1 << 2) | (1 << 3), "13"}, {0xE, "013"}, {1 << 4, "2"}, {0, ""}};
    for (const auto &c : cases)
    {
        std::string slots;
        for (Actor *a = Actor_FirstActor(c.mask); a; a = Actor_NextActor(a, c.mask))
            slots += std::to_string(Actor_SlotNumber(a));
        EXPECT_EQ(c.slots, slots) << c.mask;
    }
    EXPECT_EQ(SENTIENT_TEAM_ALLIES, Actor_GetEnemyTeam(SENTIENT_TEAM_AXIS));
    EXPECT_EQ(SENTIENT_TEAM_AXIS, Actor_GetEnemyTeam(SENTIENT_TEAM_ALLIES));
    EXPECT_EQ(0, Actor_GetEnemyTeam(SENTIENT_TEAM_NEUTRAL));
}
}   // namespace

namespace
{
// "goal" needs the actor in its goal and, at a node that faces a way (flag
// 0x8000, not a cover type) while the orientation follows the node, a yaw
// within 20 degrees of the node's; "runto_arrived" 2 units across, 80 up.
TEST_F(ActorLifecycleTest, GoalNotifiesWaitForTheNodesFacingAndTheRunToPoint)
{
    GameEntity *ent = Spawn({0, 0, 0});
    ASSERT_NE(nullptr, ent);
    Actor *actor = ent->actor;
    path_test::Begin();
    // A guard node under the actor (the claimed-node rule of the goal holds): not a cover type.
    PathNode *node = Path_NodeAt(path_test::AddNode(NODE_GUARD, ent->currentOrigin, PNF_ANGLE_VALID, 90.0f));
    // Has to follow the last AddNode, as it fills in the base nodes and builds the node tree. It
    // works on the nodes in place, so the pointer taken above stays valid.
    path_test::Finish();
    ent->sentient->node = node;
    // The node faces 90. Yaws 105 and 75 are 15 off and pass, 111 is 21 off and fails, and -100 is
    // 170 off the short way round. At 180 the yaw is ignored, once because the code mode is not 6
    // and once because a script request is set. The last case faces correctly but its goal is 50
    // units away.
    struct Case
    {
        float yaw;
        int orientMode;
        int request;
        float goalX;
        bool atGoal;
    } cases[] = {
        {105, 6, 0, 0, true},  {75, 6, 0, 0, true},     {111, 6, 0, 0, false}, {-100, 6, 0, 0, false},
        {180, 1, 0, 0, true},  {180, 6, 1, 0, true},    {90, 6, 0, 50, false},
    };
    for (const Case &c : cases)
    {
        ent->currentAngles.y = c.yaw;
        actor->codeOrient.mode = c.orientMode;
        actor->scriptOrient.mode = c.request;
        // The height is the actor's own, because the drop at spawn left it at -128 and a goal at 0
        // would be out of reach vertically.
        actor->codeGoal.pos = Vec3{c.goalX, 0, ent->currentOrigin.z};
        EXPECT_EQ(c.atGoal, Actor_IsAtGoalForNotify(actor)) << c.yaw << " " << c.orientMode << " " << c.goalX;
    }
    node->type = NODE_COVER_STAND;   // cover: its facing does not count
    ent->currentAngles.y = -100;
    actor->codeGoal.pos.x = 0;
    EXPECT_TRUE(Actor_IsAtGoalForNotify(actor));
    // Released before Begin wipes the node storage, or the sentient would keep a claim on a zeroed
    // node.
    ent->sentient->node = nullptr;
    path_test::Begin();

    struct RunTo
    {
        Vec3 at;
        // Each limit is tested from both sides: 1.9 and 2.1 across, 79 and 81 up.
        bool arrived;
    } runs[] = {{{1.9f, 0, 79}, true}, {{2.1f, 0, 0}, false}, {{0, 0, 81}, false}};
    for (const RunTo &r : runs)
    {
        // Set again each round, because an arrival clears it. A flag still at 1 after the check
        // means the actor has not arrived.
        actor->runToFlag = 1;
        actor->runToPos = Vec3{ent->currentOrigin.x + r.at.x, ent->currentOrigin.y, ent->currentOrigin.z + r.at.z};
        Actor_CheckGoalNotifies(actor);
        EXPECT_EQ(r.arrived ? 0 : 1, actor->runToFlag) << r.at.x << " " << r.at.z;
    }
}
}   // namespace
