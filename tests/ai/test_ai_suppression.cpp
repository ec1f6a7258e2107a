// Suppression and friendly-fire lines: what passing bullets write into an
// actor's four records, the meter, the notifies a level script sees, how
// records age out, the half-planes that path searches and moves keep to,
// and whose shots count for what.
#include "tests/game/scr/g_scr_builtin_test_support.h"   // first: it brings the system headers

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "core/dvar.h"
#include "game/g_sentient.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/support/test_console.h"

namespace
{
// Thread f starts three watchers and an asker on entity 9. watch logs the notify's name and 1 if
// its argument is entity 20, so a shot by Enemy(0) reads "suppression 1". The literals 9 and 20
// have to match ENT and FIRST_ENEMY_ENT below. Each loop ends on "stopwatching", which TearDown
// sends.
const char kLevel[] = R"(
f()
{
    e = getent(9);
    e thread watch("suppression");
    e thread watch("bulletwhizby");
    e thread watchPlain("suppression_end");
    e thread askWaiting();
}
watch(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name, who);
        log(name, who == getent(20));
    }
}
watchPlain(name)
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill(name);
        log(name);
    }
}
askWaiting()
{
    self endon("stopwatching");
    for (;;)
    {
        self waittill("ask");
        log("waiting", self issuppressionwaiting());
    }
}
)";

// Hands the script compiler the game's own method table, so that issuppressionwaiting in kLevel
// runs the real builtin. The cast only changes the function pointer's type to the one the
// fixture's lookup expects.
ScrBuiltinFunc GameMethods(const char **name, int *developer)
{
    return reinterpret_cast<ScrBuiltinFunc>(Scr_GetMethod(name, developer));
}

// Registers the dvar only if it is absent, then sets it in either case: a dvar found already
// registered may hold a value from an earlier test.
void IntDvar(const char *name, int value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        dvar = Dvar_RegisterInt(name, value, 0, INT_MAX, 0, name);
    Dvar_SetInt(dvar, value, DVAR_SOURCE_INTERNAL);
}

// Same pattern as IntDvar. A dvar registered here accepts 0 to 2048, so a larger distance would
// need a wider range.
void FloatDvar(const char *name, float value)
{
    const Dvar *dvar = Dvar_FindVar(name);
    if (!dvar)
        dvar = Dvar_RegisterFloat(name, value, 0, 2048, 0, name);
    Dvar_SetFloatDirect(dvar, value);
}

// The order of the ends is the bullet's direction of flight. Fire passes the address of each x as
// a float array.
struct Line
{
    Vec3 start, end;
};
// Lines of fire across x = 100 (ahead of the actor at the origin) and x = -100 (behind it).
const Line kAhead = {{100, -500, 40}, {100, 500, 40}};
// It flies the other way from kAhead, so the actor at the origin is on the left of both. Tests
// that need the actor on the right swap start and end.
const Line kBehind = {{-100, 500, 40}, {-100, -500, 40}};

// Fixture with one axis actor under test, an axis actor and an axis player as friends, and five
// allied enemies. All live in the game's global arrays, so SetUp must build them afresh and
// TearDown must unlink them, or one test would leak into the next.
class ActorSuppressionTest : public gscrtest::GScrTest
{
protected:
    enum
    {
        ENT = 9,
        FIRST_ENEMY_ENT = 20,   // enemies 0..4 on entities 20..24, sentients 1..5
        // One more than the four records an actor holds, so the last enemy has to take over a
        // record in use.
        ENEMIES = 5,
        FRIEND_ENT = 30,        // a friendly actor in slot 1, sentient 6
        PLAYER_ENT = 1,         // a friendly player, sentient 7
        // Nodes: 0 under the actor, 1 behind it, 2 beyond the line ahead.
        HERE = 0,
        // Node numbers follow the order of the AddNode calls in SetUp. Adding a node before these
        // shifts them.
        BEHIND = 1,
        BEYOND = 2,
    };
    void SetUp() override
    {
        GScrTest::SetUp();
        methodLookup = GameMethods;
        ASSERT_TRUE(LoadLevelWithEntities(kLevel));
        // Registering is skipped when another test in the same process has already done it.
        if (!Dvar_FindVar("zombiemode"))
            Dvar_RegisterBool("zombiemode", false, 0, "Zombie mode");
        // The tests count on these two values: 128 units separates the "at the reach" and "past
        // the reach" cases, and 2000 ms is 40 thinks. They are set again for each test because one
        // test lowers the duration to 500.
        FloatDvar("ai_friendlySuppressionDist", 128.0f);
        IntDvar("ai_friendlyFireBlockDuration", 2000);
        EntHandle_Init();
        // A row of three nodes along x at -200, 0 and 400. The sole link to BEYOND crosses kAhead
        // at x = 100 and the sole link to BEHIND crosses kBehind at x = -100, so a blocked line
        // leaves no way round.
        path_test::Begin();
        path_test::AddNode(NODE_PATHNODE, Vec3{0, 0, 0});
        path_test::AddNode(NODE_PATHNODE, Vec3{-200, 0, 0});
        path_test::AddNode(NODE_PATHNODE, Vec3{400, 0, 0});
        path_test::LinkBoth(HERE, BEHIND);
        path_test::LinkBoth(HERE, BEYOND);
        path_test::Finish();
        // The clock must not start at 0: a record with time 0 counts as free, and
        // suppressionstarttime 0 means not suppressed, so a shot at time 0 would look like no
        // shot.
        level.time = 1000;
        memset(g_sentients, 0, sizeof(g_sentients));

        actor = MakeActor(0, ENT, 0, Vec3{0, 0, 0});
        friendActor = MakeActor(1, FRIEND_ENT, 6, Vec3{0, 100, 0});
        for (int i = 0; i < ENEMIES; ++i)
            MakeSentient(1 + i, FIRST_ENEMY_ENT + i, SENTIENT_TEAM_ALLIES, Vec3{500, 100.0f * i, 0});
        GameEntity &player = g_entities[PLAYER_ENT];
        // The client pointer marks this entity as a player. The other friend has an actor pointer
        // instead, and the two are judged by different rules.
        player.client = &g_clients[PLAYER_ENT];
        MakeSentient(7, PLAYER_ENT, SENTIENT_TEAM_AXIS, Vec3{5000, 0, 0});
        // Cover is the default because an enemy's shot writes no record without it. Tests of the
        // other case call TakeCover(false).
        TakeCover(true);
        // Run only once the entities are set up, since f looks up entity 9 once and hangs its
        // threads on it. The log is then emptied so a test sees only its own events.
        Run("f");
        scrvm::g_log.clear();
    }
    void TearDown() override
    {
        // The script threads have to end while the actor's entity is still linked and the script
        // system is still up, so this comes before the unlinking and before the base class's
        // TearDown.
        Scr_Notify(actor->ent, Scr_FindString("stopwatching", scrvm::g_inst), 0);
        Scr_RunWaitingThreads(scrvm::g_inst);
        for (Actor *a : {actor, friendActor})
        {
            // Both directions of the link are cut, because g_actors and g_entities outlive the
            // test.
            a->ent->actor = nullptr;
            a->ent = nullptr;
            a->sentient = nullptr;
            a->inUse = 0;
        }
        g_entities[PLAYER_ENT].client = nullptr;
        memset(g_sentients, 0, sizeof(g_sentients));
        path_test::Begin();
        GScrTest::TearDown();
    }
    // Links entity and sentient both ways and overwrites the whole slot, so no claimed node or
    // cached nearest node is left from before. Slot and entity number must each be unused, or the
    // earlier owner is silently replaced.
    static Sentient *MakeSentient(int slot, int entnum, int team, const Vec3 &origin)
    {
        GameEntity &ent = g_entities[entnum];
        ent.inUse = 1;
        ent.health = 100;
        ent.currentOrigin = origin;
        Sentient &s = g_sentients[slot];
        s = Sentient{};
        s.inUse = 1;
        s.ent = &ent;
        s.team = team;
        ent.sentient = &s;
        return &s;
    }
    // Unlike the sentient, the actor is not wiped as a whole: just the fields listed here are
    // reset. A test that changes another field must add it here or restore it itself.
    static Actor *MakeActor(int slot, int entnum, int sentientSlot, const Vec3 &origin)
    {
        Sentient *s = MakeSentient(sentientSlot, entnum, SENTIENT_TEAM_AXIS, origin);
        Actor *a = &g_actors[slot];
        GameEntity &ent = g_entities[entnum];
        ent.actor = a;
        a->ent = &ent;
        a->sentient = s;
        a->inUse = 1;
        a->type = 0;
        memset(a->suppressors, 0, sizeof(a->suppressors));
        a->ignoresuppression = 0;
        // The wait is shorter than the duration, so an actor can be suppressed without waiting. At
        // 50 ms a think, 5000 ms is 100 thinks; tests of expiry lower it to 1000.
        a->suppressionwait = 2000;
        a->suppressionduration = 5000;
        a->suppressionstarttime = 0;
        a->suppressionmeter = 0.0f;
        memset(a->stateStack, 0, sizeof(a->stateStack));
        a->stateStack[0] = AIS_EXPOSED;
        a->stateLevel = 0;
        a->animMode = AI_ANIM_CODE;
        // A standing friend is needed for its shots to block; a friend walking its path writes no
        // block.
        a->movemode = AI_MOVE_STOP;
        memset(&a->path, 0, sizeof(a->path));
        a->path.lookaheadArea = PATH_LOOKAHEAD_AREA_START;
        // The memset above left 0 here, which is a real entity number, so "none" has to be written
        // explicitly.
        a->path.dodgeEntity = ACTOR_NONE_ENTNUM;
        memset(a->sentientInfo, 0, sizeof(a->sentientInfo));
        a->badplaceawareness = 0.75f;
        return a;
    }
    // The node under the actor is a plain path node: the actor is at cover
    // only while it holds that node as its claimed one.
    void TakeCover(bool atCover) { actor->sentient->node = atCover ? Path_NodeAt(HERE) : nullptr; }
    // Valid for 0 to ENEMIES - 1. Enemy(5) would be slot 6, which is the friendly actor.
    Sentient *Enemy(int i) { return &g_sentients[1 + i]; }
    Sentient *Friend() { return friendActor->sentient; }
    Sentient *Player() { return &g_sentients[7]; }
    // Calls the handler directly, with no trace and no distance check beforehand, so whatever a
    // test sees was decided by Actor_OnBulletPassed.
    void Fire(Sentient *shooter, const Line &line)
    {
        Actor_OnBulletPassed(actor, shooter, &line.start.x, &line.end.x);
    }
    // Time moves before the update, so from 1000 a single think runs at 1050 and Think(39) ends at
    // 2950. Only suppression is updated; the rest of the actor's think does not run.
    void Think(int thinks = 1)
    {
        for (int i = 0; i < thinks; ++i)
        {
            level.time += 50;
            Actor_UpdateSuppression(actor);
        }
    }
    // Counts friends' blocks and enemies' records alike, with a nonzero time as the mark of use.
    int RecordsInUse() const
    {
        int n = 0;
        for (const ActorSuppressor &r : actor->suppressors)
            n += r.time != 0;
        return n;
    }
    // What the level script saw since the last call, in sorted order.
    std::string Scripts()
    {
        // Clearing the log loses no notify: those raised since the last call are logged when the
        // waiting threads run on the next line.
        scrvm::g_log.clear();
        Scr_RunWaitingThreads(scrvm::g_inst);
        std::vector<std::string> lines = testconsole::Lines(scrvm::g_log);
        // Sorted so that an expected string does not depend on the order in which the threads
        // wake.
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string &line : lines)
            out += line + "\n";
        scrvm::g_log.clear();
        return out;
    }
    // "issuppressionwaiting" asked by the level script.
    std::string AskWaiting()
    {
        // The result also holds any notify still pending, so call Scripts() first when only the
        // answer is wanted.
        Scr_Notify(actor->ent, Scr_FindString("ask", scrvm::g_inst), 0);
        return Scripts();
    }
    Actor *actor = nullptr;
    Actor *friendActor = nullptr;
};

TEST_F(ActorSuppressionTest, SevenEnemyShotsFillTheMeterAndAHundredThinksEmptyIt)
{
    // Each shot adds 0.15. The seventh would make 1.05 and is capped at 1.
    const float expected[] = {0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1.0f};
    for (float value : expected)
    {
        Fire(Enemy(0), kAhead);
        EXPECT_NEAR(value, actor->suppressionmeter, 1e-6f);
    }
    Fire(Player(), kAhead);
    EXPECT_EQ(1.0f, actor->suppressionmeter) << "a friend's shot leaves the meter";
    // Together with the next think this pins the emptying to exactly 100 thinks, or 5000 ms:
    // something is left after 99 and nothing after 100.
    Think(99);
    EXPECT_GT(actor->suppressionmeter, 0.0f);
    Think();
    EXPECT_EQ(0.0f, actor->suppressionmeter);
    Think();
    EXPECT_EQ(0.0f, actor->suppressionmeter) << "never below 0";

    actor->suppressionmeter = 0.5f;
    actor->ignoresuppression = 1;
    Think();
    EXPECT_EQ(0.0f, actor->suppressionmeter) << "ignoresuppression empties it at once";
}

// An enemy's shot: away from cover it is only heard; at cover it suppresses,
// unless the actor ignores suppression, when the record lasts to the next think.
TEST_F(ActorSuppressionTest, AnEnemyShotSuppressesOnlyAnActorAtCover)
{
    struct Case
    {
        const char *what;
        bool atCover;
        int ignore;
        const char *notifies;
        int records;
        bool started;
        int recordsAfterThink;
        const char *notifiesAfterThink;
    } cases[] = {
        {"away from cover", false, 0, "bulletwhizby 1\n", 0, false, 0, ""},
        {"at cover", true, 0, "suppression 1\n", 1, true, 1, ""},
        {"at cover, ignoring suppression", true, 1, "bulletwhizby 1\n", 1, false, 0, ""},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one actor, so each starts by undoing what the last one left.
        memset(actor->suppressors, 0, sizeof(actor->suppressors));
        actor->suppressionstarttime = 0;
        actor->suppressionmeter = 0.0f;
        actor->ignoresuppression = c.ignore;
        TakeCover(c.atCover);
        Fire(Enemy(0), kAhead);
        EXPECT_EQ(c.notifies, Scripts());
        EXPECT_EQ(c.records, RecordsInUse());
        // Four is the most planes that can come back, one for each record.
        float normals[4][2], distances[4];
        EXPECT_EQ(c.records, Actor_GetSuppressionPlanes(actor, normals, distances));
        // The start time is the time of the shot, so it is compared before Think moves the clock.
        EXPECT_EQ(c.started ? level.time : 0, actor->suppressionstarttime);
        EXPECT_EQ(c.records > 0, Actor_IsSuppressed(actor));
        // The meter rises by the same amount in all three cases, even when the actor is out of
        // cover or ignores suppression.
        EXPECT_NEAR(0.15f, actor->suppressionmeter, 1e-6f);
        // In the third case the record goes without a "suppression_end", because no start time had
        // been set.
        Think();
        EXPECT_EQ(c.recordsAfterThink, RecordsInUse());
        EXPECT_EQ(c.notifiesAfterThink, Scripts());
    }
}

// The record's half-plane holds the actor's side of the line, whichever way the bullet flew.
TEST_F(ActorSuppressionTest, TheHalfPlaneHoldsTheActorsSideOfTheLine)
{
    const Line lines[] = {kAhead, {kAhead.end, kAhead.start}, kBehind, {kBehind.end, kBehind.start}};
    for (const Line &line : lines)
    {
        SCOPED_TRACE(line.start.y);
        memset(actor->suppressors, 0, sizeof(actor->suppressors));
        Fire(Enemy(0), line);
        const ActorSuppressor &r = actor->suppressors[0];
        const float side = line.start.x;   // the line is x = side
        // The normal is not of unit length: here it is 1000, as long as the line. A point is
        // inside when normal · point <= distance. For kAhead that is normal 1000 and distance
        // 100000: the actor gives 0 and is inside, x = 200 gives 200000 and is outside. For
        // kBehind the normal is -1000 and the distance again 100000.
        EXPECT_EQ(1000.0f, fabsf(r.normal[0]));
        EXPECT_EQ(0.0f, r.normal[1]);
        EXPECT_LE(r.normal[0] * 0.0f, r.distance) << "the actor is inside";
        EXPECT_GT(r.normal[0] * (2.0f * side), r.distance) << "the far side is outside";
        EXPECT_FLOAT_EQ(r.normal[0] * side, r.distance) << "the line itself bounds it";
        EXPECT_EQ(0, r.friendly);
    }
}

TEST_F(ActorSuppressionTest, AShooterRewritesItsOwnRecordAndAFifthShooterTakesTheOldest)
{
    Fire(Enemy(0), kAhead);
    level.time = 1100;
    Fire(Enemy(0), kBehind);
    EXPECT_EQ(1, RecordsInUse()) << "one record a shooter";
    EXPECT_EQ(1100, actor->suppressors[0].time);
    EXPECT_EQ(-100.0f * actor->suppressors[0].normal[0], actor->suppressors[0].distance) << "the new line";

    for (int i = 1; i <= 3; ++i)
    {
        // Enemies 1, 2 and 3 fill records 1, 2 and 3 at 1200, 1300 and 1400. Distinct times leave
        // no doubt about which record is oldest.
        level.time = 1100 + 100 * i;
        Fire(Enemy(i), kAhead);
        EXPECT_EQ(Enemy(i), actor->suppressors[i].sentient);
    }
    level.time = 1500;
    Fire(Enemy(0), kAhead);   // record 0 is the newest again; record 1 (1200) the oldest
    EXPECT_EQ(1500, actor->suppressors[0].time);
    level.time = 1600;
    Fire(Enemy(4), kAhead);
    EXPECT_EQ(Enemy(4), actor->suppressors[1].sentient) << "the fifth shooter took the oldest record";
    EXPECT_EQ(1600, actor->suppressors[1].time);
    // The records now hold the times 1500, 1600, 1300 and 1400, so the third one is replaced.
    level.time = 1700;
    Fire(Enemy(1), kAhead);
    EXPECT_EQ(Enemy(1), actor->suppressors[2].sentient) << "its record gone, it takes the next oldest (1300)";
    EXPECT_EQ(4, RecordsInUse());
}

// An enemy's line written over a friend's old block is no block: with
// "ignoresuppression" it goes at the next think.
TEST_F(ActorSuppressionTest, AnEnemysLineOverAFriendsRecordIsNoBlock)
{
    // The player's block goes into record 0 at 1000, and the three enemies fill the rest at 1050,
    // 1100 and 1150. The fourth enemy's shot at 1200 must then reuse record 0 and reset its
    // friendly mark.
    Fire(Player(), kBehind);
    for (int i = 0; i < 3; ++i)
    {
        level.time += 50;
        Fire(Enemy(i), kAhead);
    }
    actor->ignoresuppression = 1;
    level.time += 50;
    Fire(Enemy(3), kAhead);
    EXPECT_EQ(Enemy(3), actor->suppressors[0].sentient) << "the block was the oldest record";
    EXPECT_FALSE(Actor_HasFriendlyFireBlock(actor));
    // Only 50 ms have passed since the shot, far less than either lifetime, so it is
    // ignoresuppression that frees the record.
    Think();
    EXPECT_EQ(0, actor->suppressors[0].time);
}

// A friend's shots block the actor's moves across the line: a player's from
// any distance, an actor's from within "ai_friendlySuppressionDist" and not
// while it walks its path. They never suppress, and need no cover.
TEST_F(ActorSuppressionTest, AFriendsShotBlocksByWhoAndHowFar)
{
    struct Case
    {
        const char *what;
        bool player;
        float distance;   // from the bullet's start to the actor
        int moveMode;
        int ignore;
        bool blocked;
    } cases[] = {
        {"player far away", true, 5000, AI_MOVE_STOP, 0, true},
        {"actor within reach", false, 100, AI_MOVE_STOP, 0, true},
        {"actor at the reach", false, 128, AI_MOVE_STOP, 0, true},
        {"actor past the reach", false, 129, AI_MOVE_STOP, 0, false},
        {"actor walking its path", false, 100, AI_MOVE_RUN, 0, false},
        {"ignoresuppression", true, 100, AI_MOVE_STOP, 1, false},
    };
    TakeCover(false);
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        memset(actor->suppressors, 0, sizeof(actor->suppressors));
        actor->ignoresuppression = c.ignore;
        Sentient *shooter = c.player ? Player() : Friend();
        friendActor->movemode = c.moveMode;
        // The actor is at the origin, so the start's y is the distance. The friend itself stays at
        // y = 100, which shows that the bullet's start counts and not the shooter's position. The
        // end is shifted to x = 10 because a line straight down x = 0 would pass through the actor
        // and give it no side.
        const Line line = {{0, c.distance, 0}, {10, -1000, 0}};
        Fire(shooter, line);
        EXPECT_EQ(c.blocked, Actor_HasFriendlyFireBlock(actor));
        float normals[4][2], distances[4];
        EXPECT_EQ(c.blocked ? 1 : 0, Actor_GetFriendlyFirePlanes(actor, normals, distances));
        EXPECT_EQ(0, actor->suppressionstarttime);
        EXPECT_EQ(0.0f, actor->suppressionmeter);
        EXPECT_FALSE(Actor_IsSuppressionWaiting(actor)) << "a block is no suppression";
        EXPECT_EQ("", Scripts());
    }
}

TEST_F(ActorSuppressionTest, AFriendlyBlockLastsItsDurationAndKeepsMovesFromCrossing)
{
    Fire(Player(), kAhead);
    const Vec3 here = {0, 0, 0};
    EXPECT_TRUE(Actor_MoveCrossesFriendlyFire(here, Vec3{200, 0, 0}, actor));
    EXPECT_TRUE(Actor_MoveCrossesFriendlyFire(here, Vec3{80, 0, 0}, actor)) << "30 units past the end cross it";
    EXPECT_FALSE(Actor_MoveCrossesFriendlyFire(here, Vec3{-200, 0, 0}, actor));
    const int written = level.time;
    // The block is written at 1000. After 39 thinks it is 1950 ms old and still held; the next
    // think makes it 2000 and frees it.
    Think(39);
    EXPECT_EQ(written + 1950, level.time);
    EXPECT_TRUE(Actor_HasFriendlyFireBlock(actor));
    Think();
    EXPECT_FALSE(Actor_HasFriendlyFireBlock(actor)) << "freed at 2000 ms";
    EXPECT_FALSE(Actor_MoveCrossesFriendlyFire(here, Vec3{200, 0, 0}, actor));
    EXPECT_EQ("", Scripts()) << "a block ends without a notify";

    IntDvar("ai_friendlyFireBlockDuration", 500);
    // The bullet starts 100 across and 40 up, about 108 units away and so within the reach of 128.
    Fire(Friend(), {{0, 100, 40}, {10, -1000, 40}});
    Think(9);
    EXPECT_TRUE(Actor_HasFriendlyFireBlock(actor));
    Think();
    EXPECT_FALSE(Actor_HasFriendlyFireBlock(actor)) << "the dvar sets the duration";
}

TEST_F(ActorSuppressionTest, SuppressionEndsWithItsLastEnemyRecord)
{
    actor->suppressionduration = 1000;
    actor->suppressionwait = 500;
    Fire(Enemy(0), kAhead);
    const int started = level.time;
    EXPECT_EQ("suppression 1\n", Scripts());
    // Written at the same time as the enemy's record but kept for 2000 ms instead of 1000, so it
    // is still there when the suppression ends.
    Fire(Player(), kBehind);   // a block of its own lifetime
    Think(9);
    EXPECT_EQ("waiting 1\n", AskWaiting()) << "450 ms past the shot";
    // Switched on just for the question. No think may run meanwhile, since it would free the
    // enemy's record.
    actor->ignoresuppression = 1;
    EXPECT_EQ("waiting 0\n", AskWaiting());
    actor->ignoresuppression = 0;
    // The clock is set by hand, without updates. At exactly 500 ms the wait already counts as
    // over.
    level.time = started + 500;
    EXPECT_EQ("waiting 0\n", AskWaiting()) << "suppressionwait is over";

    // 950 ms after the shot the record still holds; the Think below reaches 1000 ms and ends it.
    level.time = started + 950;
    Actor_UpdateSuppression(actor);
    EXPECT_EQ(started, actor->suppressionstarttime);
    EXPECT_EQ("", Scripts());
    Think();
    EXPECT_EQ(0, actor->suppressionstarttime);
    EXPECT_EQ("suppression_end\n", Scripts());
    EXPECT_TRUE(Actor_HasFriendlyFireBlock(actor)) << "the block outlives the suppression";
    // Actor_IsSuppressed goes by records of either kind, while suppressionstarttime follows the
    // enemies' records alone. The two can therefore disagree, as here.
    EXPECT_TRUE(Actor_IsSuppressed(actor)) << "a record is still in use";
    Think();
    EXPECT_EQ("", Scripts()) << "one notify at the end";
}

// A dead or flashbanged shooter's records go from the suppressed actors of
// its enemy team; suppression ends when no other enemy's record is left.
TEST_F(ActorSuppressionTest, ClearingAShooterFreesItsRecordsInItsEnemies)
{
    Fire(Enemy(0), kAhead);
    Fire(Enemy(1), kBehind);
    Fire(Player(), kAhead);
    // Drops the "suppression" notifies of the shots, so that the later checks see only what the
    // clearing raises.
    Scripts();
    Actor_ClearSuppressionFromAll(Player());
    EXPECT_EQ(3, RecordsInUse()) << "a friend's records are not its enemies'";
    Actor_ClearSuppressionFromAll(Enemy(0));
    EXPECT_EQ(2, RecordsInUse());
    EXPECT_EQ(nullptr, actor->suppressors[0].sentient);
    EXPECT_GT(actor->suppressionstarttime, 0);
    EXPECT_EQ("", Scripts()) << "still suppressed by the other enemy";
    Actor_ClearSuppressionFromAll(Enemy(1));
    EXPECT_EQ(0, actor->suppressionstarttime);
    EXPECT_EQ("suppression_end\n", Scripts());
    EXPECT_TRUE(Actor_HasFriendlyFireBlock(actor));

    // Only suppressed actors are visited: a record without a start time stays.
    actor->ignoresuppression = 1;
    // With ignoresuppression set, the shot writes a record but no start time, which is the state
    // the clearing passes over. The two records counted next are this one and the player's block.
    Fire(Enemy(0), kAhead);
    Scripts();
    Actor_ClearSuppressionFromAll(Enemy(0));
    EXPECT_EQ(2, RecordsInUse());
    // The call for a single actor does not ask for a start time, so it frees the record that the
    // call for all left.
    Actor_ClearSuppressionFrom(actor, Enemy(0));
    EXPECT_EQ(1, RecordsInUse());
    EXPECT_EQ("", Scripts());
}

// An exposed actor walking its path stops when a friend's line of fire lies
// ahead of it, not when it lies behind or the actor is in another state.
TEST_F(ActorSuppressionTest, AFriendsLineAheadClearsAnExposedActorsPath)
{
    struct Case
    {
        const char *what;
        Line line;
        int state;
        bool cleared;
    } cases[] = {
        {"ahead", kAhead, AIS_EXPOSED, true},
        {"behind", kBehind, AIS_EXPOSED, false},
        {"ahead, in pain", kAhead, AIS_PAIN, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        memset(actor->suppressors, 0, sizeof(actor->suppressors));
        actor->stateStack[0] = c.state;
        // The path is requested before the shot, with the records cleared, so no line can affect
        // the search and the shot alone can empty the path.
        ASSERT_TRUE(Actor_FindPathToPoint(actor, Path_NodeAt(BEYOND)->origin, false, false));
        ASSERT_GT(actor->path.pointCount, 0);
        // Nothing here follows the path, so the direction of travel is set by hand. Facing +x puts
        // kAhead in front and kBehind at the back.
        actor->path.lookaheaddir = Vec3{1, 0, 0};
        Fire(Player(), c.line);
        EXPECT_EQ(c.cleared, actor->path.pointCount == 0);
        // The block is recorded in all three cases; the state and the direction decide only
        // whether the path is dropped.
        EXPECT_TRUE(Actor_HasFriendlyFireBlock(actor));
        Actor_ClearPath(actor);
    }
}

// A real path request: the enemy's line ahead keeps the search on the
// actor's side until the record expires.
TEST_F(ActorSuppressionTest, AHalfPlaneKeepsAPathRequestFromCrossingTheLine)
{
    actor->suppressionduration = 1000;
    Fire(Enemy(0), kAhead);
    ASSERT_EQ(1, RecordsInUse());
    // The one link to BEYOND runs from x = 0 to x = 400 and so leaves the half-plane at x = 100.
    // BEHIND, at x = -200, stays inside it and can still be reached.
    EXPECT_FALSE(Actor_FindPathToPoint(actor, Path_NodeAt(BEYOND)->origin, false, false))
        << "the only way there crosses the line";
    EXPECT_EQ(0, actor->path.pointCount);
    ASSERT_TRUE(Actor_FindPathToPoint(actor, Path_NodeAt(BEHIND)->origin, false, false));
    for (int i = 0; i < actor->path.pointCount; ++i)
        EXPECT_LE(actor->path.points[i].position.x, 100.0f) << "point " << i;
    Actor_ClearPath(actor);
    EXPECT_TRUE(Actor_FindPathToPoint(actor, Path_NodeAt(BEYOND)->origin, false, true)) << "planes ignored";
    Actor_ClearPath(actor);

    // 20 thinks are 1000 ms, the duration set above, so the record expires on the last one.
    Think(20);
    EXPECT_EQ(0, RecordsInUse());
    EXPECT_TRUE(Actor_FindPathToPoint(actor, Path_NodeAt(BEYOND)->origin, false, false)) << "the line expired";
}

TEST_F(ActorSuppressionTest, EnemyTeamsAndCover)
{
    const struct
    {
        int actorTeam, otherTeam;
        bool enemy;
    } teams[] = {
        {SENTIENT_TEAM_AXIS, SENTIENT_TEAM_ALLIES, true},  {SENTIENT_TEAM_ALLIES, SENTIENT_TEAM_AXIS, true},
        {SENTIENT_TEAM_AXIS, SENTIENT_TEAM_AXIS, false},   {SENTIENT_TEAM_AXIS, SENTIENT_TEAM_NEUTRAL, false},
        {SENTIENT_TEAM_NEUTRAL, SENTIENT_TEAM_AXIS, false}, {SENTIENT_TEAM_NEUTRAL, SENTIENT_TEAM_FREE, true},
        {SENTIENT_TEAM_DEAD, SENTIENT_TEAM_FREE, true},    {SENTIENT_TEAM_DEAD, SENTIENT_TEAM_ALLIES, false},
    };
    // Each pair is read from the actor's side.
    for (const auto &t : teams)
    {
        SCOPED_TRACE(testing::Message() << t.actorTeam << " " << t.otherTeam);
        actor->sentient->team = t.actorTeam;
        Enemy(0)->team = t.otherTeam;
        EXPECT_EQ(t.enemy, Actor_IsEnemyTeam(actor, Enemy(0)));
    }
    actor->sentient->team = SENTIENT_TEAM_AXIS;
    Enemy(0)->team = SENTIENT_TEAM_ALLIES;

    // Cover: the claimed node of any type, or a cover, concealment or turret
    // node nearest, within 32 units across and 80 high.
    const struct
    {
        const char *what;
        bool claimed;
        int nearestType;
        Vec3 origin;
        bool atCover;
    } cover[] = {
        {"claimed path node", true, NODE_PATHNODE, {31, 0, 0}, true},
        {"claimed node too far", true, NODE_PATHNODE, {0, 33, 0}, false},
        {"claimed node too low", true, NODE_PATHNODE, {0, 0, 81}, false},
        {"nearest cover node", false, NODE_COVER_STAND, {20, 0, 0}, true},
        {"nearest concealment", false, NODE_CONCEALMENT_PRONE, {0, 0, 0}, true},
        {"nearest turret node", false, NODE_TURRET, {0, 0, 0}, true},
        {"nearest reacquire node", false, NODE_REACQUIRE, {0, 0, 0}, false},
        {"nearest plain node", false, NODE_PATHNODE, {0, 0, 0}, false},
        {"nearest cover too far", false, NODE_COVER_CROUCH, {33, 0, 0}, false},
    };
    for (const auto &c : cover)
    {
        SCOPED_TRACE(c.what);
        // The node stays at the origin, so the actor's position is also its offset from it: 31
        // across is in reach and 33 is not, and 81 up is past the limit of 80. In the claimed
        // cases the type is a plain path node, so only the claim can give cover.
        Path_NodeAt(HERE)->type = c.nearestType;
        TakeCover(c.claimed);
        actor->ent->currentOrigin = c.origin;
        // Drops the cached nearest node, which was found from the previous case's position, so
        // that it is looked up again.
        actor->sentient->nearestNodeValid = 0;
        EXPECT_EQ(c.atCover, Actor_IsAtCover(actor));
    }
}
}   // namespace
