// What actors hear: the reach of point, line and arc events, and what
// footsteps, shots, bullets and bad places change in what an actor knows.
#include <gtest/gtest.h>

#include <float.h>
#include <string.h>

#include "ai/ai.h"
#include "ai/ai_actor_local.h"
#include "ai/ai_state_seams.h"
#include "core/dvar.h"
#include "game/g_entity_pool.h"
#include "game/g_local.h"
#include "game/g_sentient.h"
#include "server/server.h"
#include "tests/ai/path_graph_fixture.h"
#include "tests/game/g_world_entities_support.h"

namespace
{
// Well above every age the tests subtract (5000 at most), so a time left at 0 by the memsets reads
// as ten seconds old and cannot be confused with a stamp of the current time.
const int kNow = 10000;

// Entities, actors and sentients live in global arrays, so the tests share them and the fixture
// wipes them before and after each one. The slots are fixed: the shooter is entity and sentient 1,
// Soldier(n) takes entity and sentient 10 + n, and tests pick loose entities from 40 up. A new
// helper must stay clear of those ranges.
class AIEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The wipe has to come before the shooter is placed at the end of SetUp, or it would erase
        // him. It also leaves every actor knowing nothing: lastKnownTime and lastAttackTime start
        // at 0.
        memset(g_entities, 0, sizeof(g_entities));
        memset(static_cast<void *>(g_actors), 0, sizeof(g_actors));
        memset(g_sentients, 0, sizeof(g_sentients));
        gworldtest::InstallEntityPools();
        EntHandle_Init();
        path_test::Begin();   // no nodes: no actor is at cover
        path_test::Finish();
        level.time = kNow;
        const struct
        {
            const char *name;
            float value;
        } dists[] = {{"ai_eventDistFootstep", 512},  {"ai_eventDistGunShot", 2048}, {"ai_eventDistBullet", 96},
                     {"ai_eventDistPain", 512},      {"ai_eventDistBadPlace", 256}, {"ai_eventDistProjPing", 128},
                     {"ai_eventDistGrenadePing", 512}, {"ai_eventDistNewEnemy", 1024},
                     {"ai_eventDistDeath", 1024},      {"ai_eventDistSilencedShot", 128},
                     {"ai_eventDistProjImpact", 256}};
        // The value is set again after registration because dvars outlive a test: the gunshot test
        // changes ai_eventDistGunShot, and whatever registration does with an existing dvar, the
        // next test starts from this table.
        for (const auto &d : dists)
            Dvar_SetFloatDirect(Dvar_RegisterFloat(d.name, d.value, 0, FLT_MAX, DVAR_CHEAT_PROTECTED, ""), d.value);
        Actor_ClearStateSeamCalls();
        Actor_SetEventWatcher(nullptr);
        // An ally at the origin, so an axis soldier is an enemy who hears him through a mask of 0,
        // and a soldier's x is directly the distance to him.
        shooter = Sentient_(1, SENTIENT_TEAM_ALLIES, Vec3{0, 0, 0});
    }
    void TearDown() override
    {
        memset(static_cast<void *>(g_actors), 0, sizeof(g_actors));
        memset(g_sentients, 0, sizeof(g_sentients));
        memset(g_entities, 0, sizeof(g_entities));
        level.time = 0;
    }

    // The sentient in slot n owned by entity n.
    static Sentient *Sentient_(int n, int team, const Vec3 &origin)
    {
        // Fields not written here keep their values when a slot is used twice. A case loop that
        // calls Soldier(0, ...) repeatedly therefore moves one and the same actor, with the
        // knowledge, meters and flags of the previous case still on it.
        Sentient *s = &g_sentients[n];
        GameEntity *ent = &g_entities[n];
        ent->inUse = 1;
        ent->currentOrigin = origin;
        // Entity and sentient point at each other. Broadcasts are given the entity, while teams,
        // attackers and enemies hang on the sentient, so both directions must be set.
        ent->sentient = s;
        s->ent = ent;
        s->team = team;
        s->inUse = 1;
        return s;
    }
    // Actor slot n on entity 10 + n with sentient 10 + n.
    static Actor *Soldier(int n, int team, const Vec3 &origin)
    {
        Sentient *s = Sentient_(10 + n, team, origin);
        Actor *a = &g_actors[n];
        a->inUse = 1;
        a->ent = s->ent;
        a->sentient = s;
        // A middle value for tests that do not care. Those about arcs and volumes overwrite it
        // with 1 or 0 to take chance out of the result.
        a->badplaceawareness = 0.75f;
        s->ent->actor = a;
        return a;
    }
    // Knowledge is indexed by the sentient's slot, found by pointer subtraction, so s must point
    // into g_sentients. For the shooter the index is 1.
    ActorSentientInfo &KnowsOf(Actor *a, const Sentient *s) { return a->sentientInfo[s - g_sentients]; }
    // How many actors' knowledge of a sentient was refreshed at this level
    // time since the last count (a counted refresh is aged by one step).
    static int Refreshes()
    {
        int n = 0;
        // Slots out of use are walked too, and knowledge of any sentient counts, not just of the
        // shooter. A result of 0 thus means that no actor learned anything at this time.
        for (Actor &a : g_actors)
            for (ActorSentientInfo &info : a.sentientInfo)
                if (info.lastKnownTime == G_LevelTime())
                {
                    ++n;
                    // Ageing 10000 to 9999 keeps the next count from seeing the same refresh. It
                    // also leaves the knowledge 1 ms old, which is too fresh for another gunshot
                    // or footstep to renew, so a test that expects a second refresh from the same
                    // actor must first set the time back.
                    --info.lastKnownTime;
                }
        return n;
    }

    Sentient *shooter = nullptr;
};

TEST_F(AIEventTest, AGunshotReachesTheEnemyTeamWithinItsDistance)
{
    const float at[3] = {0, 0, 0};
    struct Case
    {
        // Distance from the shot along x. The reach is inclusive: exactly 2048 is heard, 2049 is
        // not.
        float x;
        int team;
        bool heard;
    } cases[] = {
        {2048, SENTIENT_TEAM_AXIS, true},
        {2049, SENTIENT_TEAM_AXIS, false},
        {100, SENTIENT_TEAM_ALLIES, false},   // mask 0: only the shooter's enemies
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.x);
        Actor_ClearStateSeamCalls();
        Actor *a = Soldier(0, c.team, Vec3{c.x, 0, 0});
        Actor_BroadcastPointEvent(shooter->ent, AI_EV_GUNSHOT, 0, at);
        EXPECT_EQ(c.heard ? 1 : 0, Refreshes());
        a->inUse = 0;
    }

    Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{10, 0, 0});
    Actor_ClearStateSeamCalls();
    // One millisecond short of the 2000 at which knowledge counts as old. The actor stands 10
    // units from the shot, so age is the one thing that holds the refresh back.
    KnowsOf(a, shooter).lastKnownTime = kNow - 1999;
    Actor_BroadcastPointEvent(shooter->ent, AI_EV_GUNSHOT, 0, at);
    EXPECT_EQ(0, Refreshes()) << "knowledge under two seconds old is kept";
    // The mask names the actor's own team and it stands within reach, so being the source is what
    // excludes it.
    Actor_BroadcastPointEvent(a->ent, AI_EV_GUNSHOT, 1 << SENTIENT_TEAM_AXIS, at);
    EXPECT_EQ(0, Refreshes()) << "an actor does not hear its own shot";
    // A mask of 0 is worked out from the team of the source's sentient. The crate has none, so
    // there is no team whose enemies could be addressed.
    GameEntity *crate = &g_entities[40];
    crate->inUse = 1;
    Actor_BroadcastPointEvent(crate, AI_EV_GUNSHOT, 0, at);
    EXPECT_EQ(0, Refreshes()) << "no sentient and no mask reaches nobody";

    shooter->team = SENTIENT_TEAM_NEUTRAL;
    Actor *free = Soldier(1, SENTIENT_TEAM_FREE, Vec3{20, 0, 0});
    // The axis actor's knowledge is made old again so that it would be refreshed if it heard the
    // shot. The count of 1 then shows that it did not, and that the free soldier alone was
    // reached.
    KnowsOf(a, shooter).lastKnownTime = 0;
    Actor_BroadcastPointEvent(shooter->ent, AI_EV_GUNSHOT, 0, at);
    EXPECT_EQ(1, Refreshes()) << "a neutral's events reach the team free only";
    (void)free;

    // The reach follows its dvar from one event to the next.
    shooter->team = SENTIENT_TEAM_ALLIES;
    // 150 lies between the two reaches tried below, 100 and 2048, so the same actor is first out
    // of range and then in range without moving.
    a->ent->currentOrigin = Vec3{150, 0, 0};
    const Dvar *reach = Dvar_FindVar("ai_eventDistGunShot");
    Dvar_SetFloatDirect(reach, 100.0f);
    // With old knowledge, distance alone decides. The first shot leaves it at 0, so the second can
    // refresh it without another reset.
    KnowsOf(a, shooter).lastKnownTime = 0;
    Actor_BroadcastPointEvent(shooter->ent, AI_EV_GUNSHOT, 0, at);
    EXPECT_EQ(0, Refreshes()) << "out of a reach of 100";
    Dvar_SetFloatDirect(reach, 2048.0f);
    Actor_BroadcastPointEvent(shooter->ent, AI_EV_GUNSHOT, 0, at);
    EXPECT_EQ(1, Refreshes());
}

// Heights are of the bullet's path above the actor's origin: a path through
// the body (9 to 81 units up) reaches it.
TEST_F(AIEventTest, ABulletLineReachesTheBodyItPasses)
{
    struct Case
    {
        Vec3 origin;
        // The z of a level path. Each origin here has z 0, so it is also the height above the
        // actor. Sideways the limit is the bullet's 96: an actor 50 off the path is reached, one
        // 97 off is not.
        float pathHeight;
        bool reached;
    } cases[] = {
        {{500, 50, 0}, 50, true},  {{500, 50, 0}, 10, true},  {{500, 50, 0}, 90, false},
        {{500, 50, 0}, -10, false}, {{500, 97, 0}, 36, false}, {{-30, 0, 0}, 36, false},   // behind the muzzle
        {{1050, 0, 0}, 36, true},   // past the end: measured from the end
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.origin.x << " " << c.origin.y << " " << c.pathHeight);
        Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, c.origin);
        // The slot is shared by the cases. Without this and the meter's reset, a miss would still
        // show the attack time and suppression of the hit before it.
        KnowsOf(a, shooter) = ActorSentientInfo{};
        a->suppressionmeter = 0.0f;
        const float start[3] = {0, 0, c.pathHeight};
        const float end[3] = {1000, 0, c.pathHeight};
        Actor_BroadcastLineEvent(shooter->ent, AI_EV_BULLET, 0, start, end);
        // A passing enemy bullet raises the meter of the actor it reaches.
        EXPECT_FLOAT_EQ(c.reached ? 0.15f : 0.0f, a->suppressionmeter);
        // The stamp comes from the same broadcast as the meter. Since kNow is not 0, a hit cannot
        // be mistaken for the cleared value.
        EXPECT_EQ(c.reached ? kNow : 0, KnowsOf(a, shooter).lastAttackTime);
    }
}

TEST_F(AIEventTest, AFootstepRefreshesOnlyOldKnowledge)
{
    // 100 units from the step, well inside the footstep's 512, so the age of the knowledge and the
    // turret decide the outcome.
    Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{100, 0, 0});
    GameEntity *turret = &g_entities[50];
    turret->inUse = 1;
    GameEntity *other = &g_entities[51];
    other->inUse = 1;
    const float at[3] = {0, 0, 0};
    enum Gun
    {
        NONE,
        IDLE,     // given, not manned: it hears as any actor
        MANNED,   // manned by the actor: only knowledge of the last 3 s is refreshed
        OTHERS,   // manned by someone else
    };
    struct Case
    {
        // Milliseconds since the shooter was last known. 3500 tells the two rules apart: an actor
        // with an idle gun refreshes such knowledge as older than 2 s, while one manning its gun
        // ignores the step because the knowledge is past 3 s.
        int age;
        Gun gun;
        bool refreshed;
    } cases[] = {
        {1500, NONE, false}, {2500, NONE, true},   {1500, IDLE, false},  {3500, IDLE, true},
        {2500, MANNED, true}, {3500, MANNED, false}, {3500, OTHERS, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.age << " gun " << c.gun);
        Actor_ClearStateSeamCalls();
        KnowsOf(a, shooter).lastKnownTime = kNow - c.age;
        a->turret = c.gun == NONE ? nullptr : turret;
        // Manning takes both an active turret and the actor as its owner. OTHERS sets active with
        // a different owner, and the actor then hears normally.
        turret->active = c.gun == MANNED || c.gun == OTHERS;
        EntHandle_SetEnt(&turret->ownerNum, c.gun == MANNED ? a->ent : c.gun == OTHERS ? other : nullptr);
        Actor_BroadcastPointEvent(shooter->ent, AI_EV_FOOTSTEP, 0, at);
        EXPECT_EQ(c.refreshed ? 1 : 0, Refreshes());
    }
    // The handle sits inside the turret's entity, which TearDown overwrites with zeros, so it is
    // released through its own function first.
    EntHandle_SetEnt(&turret->ownerNum, nullptr);
}

TEST_F(AIEventTest, PainTellsTheTeamOfTheAttacker)
{
    Actor *victim = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{0, 0, 0});
    Actor *friendNear = Soldier(1, SENTIENT_TEAM_AXIS, Vec3{300, 0, 0});
    // The victim is the source of the event, but what the hearers learn about is its attacker.
    // Without this link the event would have nobody to reveal.
    victim->sentient->attacker = shooter->ent;
    // Unlike a gunshot, pain is also taken in by its source, which is why two refreshes are
    // expected with one friend in reach. The address of x passes the Vec3 as an array of three
    // floats.
    Actor_BroadcastPointEvent(victim->ent, AI_EV_PAIN, 1 << SENTIENT_TEAM_AXIS, &victim->ent->currentOrigin.x);
    EXPECT_EQ(kNow, KnowsOf(friendNear, shooter).lastAttackTime);
    EXPECT_EQ(2, Refreshes()) << "both in reach, the victim too";
}

// A death tells the victim's team where the killer is, as pain does, but
// it is no attack on the hearer.
TEST_F(AIEventTest, DeathRevealsTheKillerWithoutAnAttack)
{
    Actor *victim = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{0, 0, 0});
    Actor *near = Soldier(1, SENTIENT_TEAM_AXIS, Vec3{1024, 0, 0});
    Actor *far = Soldier(2, SENTIENT_TEAM_AXIS, Vec3{1025, 0, 0});
    // 500 units from the victim and so within reach; its fresh knowledge is what protects it from
    // the update.
    Actor *recent = Soldier(3, SENTIENT_TEAM_AXIS, Vec3{0, 500, 0});
    victim->sentient->attacker = shooter->ent;
    // Moves the killer away from the victim, so that a learned y of -700 can come from the
    // killer's position and not from the place of the death.
    shooter->ent->currentOrigin = Vec3{0, -700, 0};
    KnowsOf(recent, shooter).lastKnownTime = kNow - 1999;
    // A marker position that belongs to nobody. Finding its y of 2 afterwards shows that the
    // position was left alone along with the time.
    KnowsOf(recent, shooter).lastKnownPos = Vec3{1, 2, 3};
    Actor_BroadcastPointEvent(victim->ent, AI_EV_DEATH, 1 << SENTIENT_TEAM_AXIS, &victim->ent->currentOrigin.x);
    EXPECT_EQ(kNow, KnowsOf(near, shooter).lastKnownTime) << "the death's reach is 1024";
    EXPECT_FLOAT_EQ(-700.0f, KnowsOf(near, shooter).lastKnownPos.y);
    EXPECT_EQ(0, KnowsOf(near, shooter).lastAttackTime) << "a death is no attack on the hearer";
    EXPECT_EQ(0, KnowsOf(far, shooter).lastKnownTime);
    EXPECT_FLOAT_EQ(2.0f, KnowsOf(recent, shooter).lastKnownPos.y) << "knowledge under two seconds old is kept";

    victim->sentient->attacker = nullptr;
    // The first death stamped this actor with kNow. Cleared, its knowledge is old enough to be
    // refreshed, so a time still at 0 means that nothing was told.
    KnowsOf(near, shooter) = ActorSentientInfo{};
    Actor_BroadcastPointEvent(victim->ent, AI_EV_DEATH, 1 << SENTIENT_TEAM_AXIS, &victim->ent->currentOrigin.x);
    EXPECT_EQ(0, KnowsOf(near, shooter).lastKnownTime) << "a death without a killer tells nothing";
}

// The reach of each kind, the team mask given, and the kinds that reach no
// actor as a point.
TEST_F(AIEventTest, PointEventsReachTheirMaskWithinTheirOwnDistance)
{
    const float at[3] = {0, 0, 0};
    struct Case
    {
        const char *what;
        int kind;
        // 0 stands for the enemies of the source's team. Any other mask is used as it is, and can
        // therefore address the shooter's own side.
        int mask;
        // Where a mask or a kind is under test, the actor stands 10 or 100 units away, so that
        // distance is not what keeps the event from it.
        float x;
        int team;
        bool heard;
    } cases[] = {
        {"a silenced shot within 128", AI_EV_SILENCED_SHOT, 0, 128, SENTIENT_TEAM_AXIS, true},
        {"a silenced shot past 128", AI_EV_SILENCED_SHOT, 0, 129, SENTIENT_TEAM_AXIS, false},
        {"a footstep within 512", AI_EV_FOOTSTEP, 0, 512, SENTIENT_TEAM_AXIS, true},
        {"a footstep past 512", AI_EV_FOOTSTEP, 0, 513, SENTIENT_TEAM_AXIS, false},
        {"a mask of the axis", AI_EV_GUNSHOT, 1 << SENTIENT_TEAM_AXIS, 100, SENTIENT_TEAM_AXIS, true},
        {"a mask without the axis", AI_EV_GUNSHOT, 1 << SENTIENT_TEAM_NEUTRAL, 100, SENTIENT_TEAM_AXIS, false},
        {"a mask of the shooter's own team", AI_EV_GUNSHOT, 1 << SENTIENT_TEAM_ALLIES, 100, SENTIENT_TEAM_ALLIES,
         true},
        {"a bullet is a line, not a point", AI_EV_BULLET, 0, 10, SENTIENT_TEAM_AXIS, false},
        {"a bad-place arc is no point", AI_EV_BADPLACE_ARC, 0, 10, SENTIENT_TEAM_AXIS, false},
        {"an empty row", 12, 0, 10, SENTIENT_TEAM_AXIS, false},
        {"past the table", AI_EV_TYPE_COUNT, 0, 10, SENTIENT_TEAM_AXIS, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Actor *a = Soldier(0, c.team, Vec3{c.x, 0, 0});
        // Refreshes leaves a heard event 1 ms old, which would block the next case's refresh, so
        // every case begins with no knowledge.
        KnowsOf(a, shooter) = ActorSentientInfo{};
        Actor_BroadcastPointEvent(shooter->ent, c.kind, c.mask, at);
        EXPECT_EQ(c.heard ? 1 : 0, Refreshes());
        a->inUse = 0;
    }
}

// A projectile's impact line tells of an attack within 256 across and the
// body's reach in height; it is no passing bullet, so nothing is suppressed.
TEST_F(AIEventTest, AProjectileImpactLineIsAnAttack)
{
    struct Case
    {
        // The path runs at height 36. An origin at z 100 puts it 64 units below the actor's feet,
        // a miss in height although the actor is directly on the line in plan. Across, 256 is
        // still reached and 257 is not.
        Vec3 origin;
        bool reached;
    } cases[] = {
        {{500, 256, 0}, true}, {{500, 257, 0}, false}, {{500, 0, 100}, false}, {{-10, 0, 0}, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.origin.x << " " << c.origin.y << " " << c.origin.z);
        Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, c.origin);
        KnowsOf(a, shooter) = ActorSentientInfo{};
        const float start[3] = {0, 0, 36};
        const float end[3] = {1000, 0, 36};
        Actor_BroadcastLineEvent(shooter->ent, AI_EV_PROJECTILE_IMPACT, 0, start, end);
        EXPECT_EQ(c.reached ? kNow : 0, KnowsOf(a, shooter).lastAttackTime);
        EXPECT_EQ(c.reached ? kNow : 0, KnowsOf(a, shooter).lastKnownTime);
        EXPECT_FLOAT_EQ(0.0f, a->suppressionmeter) << "an impact suppresses nobody";
    }
    // Squarely on the line and far inside a footstep's 512, so the kind of event is the sole
    // reason for hearing nothing.
    Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{500, 0, 0});
    KnowsOf(a, shooter) = ActorSentientInfo{};
    const float start[3] = {0, 0, 36};
    const float end[3] = {1000, 0, 36};
    Actor_BroadcastLineEvent(shooter->ent, AI_EV_FOOTSTEP, 0, start, end);
    EXPECT_EQ(0, Refreshes()) << "a kind without a vertical tolerance reaches nobody along a line";
}

// A new enemy announced by an actor hands on its newer knowledge of that enemy.
TEST_F(AIEventTest, ANewEnemySharesTheAnnouncersKnowledge)
{
    Actor *teller = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{0, 0, 0});
    Actor *hearer = Soldier(1, SENTIENT_TEAM_AXIS, Vec3{1024, 0, 0});
    Actor *deaf = Soldier(2, SENTIENT_TEAM_AXIS, Vec3{1025, 0, 0});
    // With every bit set, the mask filters no hearer out.
    teller->shareSpeciesMask = -1;
    // The event call names just the teller and the kind; whom it concerns is read from the
    // teller's current enemy.
    EntHandle_SetEnt(&teller->sentient->enemy, shooter->ent);
    KnowsOf(teller, shooter).lastKnownTime = kNow - 100;
    KnowsOf(teller, shooter).lastKnownPos = Vec3{5, 6, 7};
    KnowsOf(hearer, shooter).lastKnownTime = kNow - 5000;
    Actor_SendSentientEvent(teller->sentient, AI_EV_NEW_ENEMY);
    // The hearer takes over the teller's time, 100 ms ago, instead of being stamped with the
    // current time: second-hand knowledge keeps its age.
    EXPECT_EQ(kNow - 100, KnowsOf(hearer, shooter).lastKnownTime);
    EXPECT_FLOAT_EQ(6.0f, KnowsOf(hearer, shooter).lastKnownPos.y);
    EXPECT_EQ(0, KnowsOf(deaf, shooter).lastKnownTime) << "beyond 1024";
    EntHandle_SetEnt(&teller->sentient->enemy, nullptr);
}

// A ping reaches the grenade reaction: an actor with an enemy and hardly any
// awareness draws from the game's random sequence and notices nothing.
TEST_F(AIEventTest, ProjectilePingsSkipTheirOwner)
{
    Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{0, 0, 0});
    a->grenadeawareness = 1e-6f;
    EntHandle_SetEnt(&a->sentient->enemy, shooter->ent);
    GameEntity *rocket = &g_entities[60];
    rocket->inUse = 1;
    const float at[3] = {50, 0, 0};
    // The seed serves as a probe: each draw advances it, so a seed still at 77 proves that no
    // awareness roll was made.
    G_SetRandomSeed(77);
    EntHandle_SetEnt(&rocket->ownerNum, a->ent);
    Actor_BroadcastPointEvent(rocket, AI_EV_PROJECTILE_PING, ACTOR_TEAM_MASK_ALL, at);
    EXPECT_EQ(77u, G_GetRandomSeed()) << "its own projectile";
    EntHandle_SetEnt(&rocket->ownerNum, shooter->ent);
    Actor_BroadcastPointEvent(rocket, AI_EV_PROJECTILE_PING, ACTOR_TEAM_MASK_ALL, at);
    Actor_BroadcastPointEvent(rocket, AI_EV_GRENADE_PING, ACTOR_TEAM_MASK_ALL, at);
    // Read before reseeding. The two draws that follow replay the sequence from 77, and equal
    // seeds mean that the two pings together cost exactly two draws.
    const uint32_t after = G_GetRandomSeed();
    G_SetRandomSeed(77);
    G_RandomDraw();
    G_RandomDraw();
    EXPECT_EQ(G_GetRandomSeed(), after) << "one awareness roll for each of the other pings";
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&a->grenade)) << "the rolls failed";
    EntHandle_SetEnt(&rocket->ownerNum, nullptr);
    EntHandle_SetEnt(&a->sentient->enemy, nullptr);
}

// Actors are 100 units from the centre at the given yaw; awareness 1 always notices.
TEST_F(AIEventTest, ArcsHoldTheYawsBetweenTheirEnds)
{
    const float centre[3] = {0, 0, 0};
    struct Case
    {
        // An arc runs from start to end with rising yaw and wraps at 360, so 300 to 60 holds 10
        // but not 180. The arc from 60 to 300 does hold 180, so its two cases turn on the kind and
        // on the flashbang, not on the yaw.
        float start, end, yaw;
        int kind;
        bool flashbanged;
        int flee;
    } cases[] = {
        {300, 60, 10, AI_EV_BADPLACE_ARC, false, AI_FLEE_BADPLACE},
        {300, 60, 180, AI_EV_BADPLACE_ARC, false, AI_FLEE_NONE},
        {0, 360, 180, AI_EV_REALLY_BADPLACE_ARC, false, AI_FLEE_REALLY_BADPLACE},
        {90, 90, 90, AI_EV_BADPLACE_ARC, false, AI_FLEE_NONE},   // an empty arc
        {60, 300, 180, AI_EV_BADPLACE_LIMITED_ARC, false, AI_FLEE_NONE},
        {60, 300, 180, AI_EV_BADPLACE_ARC, true, AI_FLEE_NONE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.yaw);
        Vec3 dir;
        YawVectors(c.yaw, &dir, nullptr);
        // Half of the arc's radius of 200 away, so that the yaw and not the distance is tested.
        Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{dir.x * 100, dir.y * 100, 20});
        a->badplaceawareness = 1.0f;
        a->flashbanged = c.flashbanged;
        // The flee value stays on the actor once set, so it is cleared before each broadcast for
        // the check to see this arc's effect alone.
        a->badPlaceFlee = AI_FLEE_NONE;
        Actor_BroadcastArcEvent(1 << SENTIENT_TEAM_AXIS, c.kind, centre, 200, c.start, c.end, 64);
        EXPECT_EQ(c.flee, a->badPlaceFlee);
    }
    // 14 units beyond the radius of 200, and still warned, because the actor's width counts
    // towards the reach.
    Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, Vec3{0, 214, 0});
    // The last case left this actor flashbanged, and it would miss the arc.
    a->flashbanged = 0;
    a->badplaceawareness = 1.0f;
    a->badPlaceFlee = AI_FLEE_NONE;
    Actor_BroadcastArcEvent(1 << SENTIENT_TEAM_AXIS, AI_EV_BADPLACE_ARC, centre, 200, 0, 360, 64);
    EXPECT_EQ(AI_FLEE_BADPLACE, a->badPlaceFlee) << "an actor's half width reaches in";
    a->badplaceawareness = 0.0f;
    a->badPlaceFlee = AI_FLEE_NONE;
    int noticed = 0;
    for (int i = 0; i < 50; ++i)
    {
        Actor_BroadcastArcEvent(1 << SENTIENT_TEAM_AXIS, AI_EV_BADPLACE_ARC, centre, 200, 0, 360, 64);
        // Adds the flee value itself, which counts notices as long as AI_FLEE_NONE is 0 and
        // AI_FLEE_BADPLACE is 1.
        noticed += a->badPlaceFlee;
        a->badPlaceFlee = AI_FLEE_NONE;
    }
    EXPECT_LE(noticed, 1) << "no awareness notices only a draw of 0";
}
// A volume warns the actors inside it and within its radius; the flashbanged miss it.
TEST_F(AIEventTest, AVolumeWarnsTheActorsItHolds)
{
    GameEntity *volume = &g_entities[70];
    volume->inUse = 1;
    volume->svFlags = 0x20;   // a cylinder of radius maxs.x: no collision model needed
    volume->mins = Vec3{-50, -50, -50};
    volume->maxs = Vec3{50, 50, 50};
    // The world bounds equal the local ones because the volume's origin is zero. A volume placed
    // elsewhere would need them shifted by its origin.
    volume->absmin = volume->mins;
    volume->absmax = volume->maxs;
    struct Case
    {
        // The actor must pass two tests. At x 80 it is within the radius of 100 but outside the
        // cylinder of 50; at x 10 it is inside the cylinder, yet a radius of 10 does not reach it.
        Vec3 origin;
        float radius;
        int flashbanged;
        int flee;
    } cases[] = {
        {{10, 0, 0}, 100, 0, AI_FLEE_BADPLACE},
        {{10, 0, 0}, 100, 1, AI_FLEE_NONE},
        {{10, 0, 0}, 10, 0, AI_FLEE_NONE},   // strictly within the radius
        {{80, 0, 0}, 100, 0, AI_FLEE_NONE},  // outside the volume
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.origin.x << " " << c.radius);
        Actor *a = Soldier(0, SENTIENT_TEAM_AXIS, c.origin);
        a->badplaceawareness = 1.0f;
        a->flashbanged = c.flashbanged;
        a->badPlaceFlee = AI_FLEE_NONE;
        Actor_BroadcastVolumeEvent(1 << SENTIENT_TEAM_AXIS, c.radius, volume);
        EXPECT_EQ(c.flee, a->badPlaceFlee);
    }
}
}   // namespace
