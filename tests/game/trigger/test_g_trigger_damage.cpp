// Trigger reactions in a started level: the touch notifies and their queue,
// fire-once deletion, trigger_hurt's pace and switches, the hits that
// trigger_damage counts, and the damage that reaches it along a line.
#include "tests/support/actor_test_support.h"
#include "tests/game/g_frame_fixture.h"
#include "tests/game/g_pool_test_support.h"

#include "ai/ai.h"
#include "ai/ai_path.h"
#include "tests/ai/path_graph_fixture.h"
#include "game/weapon/g_combat.h"
#include "game/g_free_seams.h"
#include "game/scr/g_scr_load.h"
#include "game/trigger/g_trigger.h"
#include "tests/support/test_fs.h"

using namespace gframetest;

namespace
{

// Calls the handler table's touch, pain, die and use routines directly on bare entities and
// watches three outcomes: the queue in level.pendingTriggerNotifies, the script log once notifies
// are delivered, and the "ran" dvar, which reads "delete" once the delete script has run.
// TriggerTest needs active scripts, since notifies are queued only while they run. The damage
// dealt by trigger_hurt is counted by g_frameSeamCalls instead of lowering a victim's health.
// DamageLineTest works without scripts on a loaded brush, where a trigger's health returning to
// full is the sign of a reaction.
class TriggerTest : public GameFrameTest
{
protected:
    void SetUp() override
    {
        GameFrameTest::SetUp();
        // Without running scripts no notify would be queued, and the tests that expect an empty
        // queue would pass for the wrong reason.
        ASSERT_TRUE(Scr_IsActive());
        // Points entity deletion at the test script's function; TearDown sets the handle back to 0
        // before the level goes away.
        G_SetDeleteScriptHandle(g_scr_data.deleteMain);
        // Cleared here so that "delete" in it can only come from the running test.
        fstest::SetDvar("ran", "");
    }
    void TearDown() override
    {
        G_SetDeleteScriptHandle(0);
        GameFrameTest::TearDown();
    }
    // Skips the class's spawn function, so keys, health and defaults are not set; a test fills in
    // the fields its handler reads.
    static GameEntity *Trigger(int handler, int spawnflags = 0)
    {
        GameEntity *ent = G_Spawn();
        ent->handler = (uint8_t)handler;
        ent->spawnflags = spawnflags;
        return ent;
    }
    // Gives the text that the script log holds for a delivered "trigger" notify: the trigger's
    // number first, then the toucher's.
    static std::string Line(const GameEntity *ent, const GameEntity *param)
    {
        return "notify " + std::to_string(ent->s.number) + " trigger " + std::to_string(param->s.number);
    }
    // Counts notifies waiting for delivery. One that is sent at once shows up in g_scriptLog and
    // not here.
    static int Pending() { return level.pendingTriggerNotifies.count; }
};

TEST_F(TriggerTest, TwoPlayersInOneTriggerBothGetTheirNotifyTheSecondAPassLater)
{
    GameEntity *trigger = Trigger(ENTITY_HANDLER_TRIGGER);
    GameEntity *first = G_Spawn();
    GameEntity *second = G_Spawn();
    entityHandlers[ENTITY_HANDLER_TRIGGER].touch(trigger, first, 1);
    entityHandlers[ENTITY_HANDLER_TRIGGER].touch(trigger, second, 1);
    EXPECT_TRUE(g_scriptLog.empty()) << "queued, not sent";
    RunFrame();
    // The frame may log more after these, so only the first four entries are compared. "threads"
    // between the two notifies shows that scripts ran on the first toucher before the second was
    // announced.
    ASSERT_GE(g_scriptLog.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{Line(trigger, first), "threads", Line(trigger, second), "threads"}),
              std::vector<std::string>(g_scriptLog.begin(), g_scriptLog.begin() + 4));
    EXPECT_EQ("", std::string(Dvar_GetString("ran"))) << "a trigger that fires again is not deleted";
}

TEST_F(TriggerTest, AFullQueueDeliversAtOnce)
{
    GameEntity *trigger = Trigger(ENTITY_HANDLER_TRIGGER);
    GameEntity *player = G_Spawn();
    GameEntity *filler = G_Spawn();
    // The records belong to another entity, so a line for the tested trigger in the log can only
    // come from its own touch.
    for (int i = 0; i < TRIGGER_NOTIFY_QUEUE_SIZE; ++i)
        G_AddTriggerNotify(filler, player);
    entityHandlers[ENTITY_HANDLER_TRIGGER].touch(trigger, player, 1);
    EXPECT_EQ((std::vector<std::string>{Line(trigger, player)}), g_scriptLog);
    // The late notify bypassed the queue: the earlier records neither gave way to it nor were
    // delivered with it.
    EXPECT_EQ(TRIGGER_NOTIFY_QUEUE_SIZE, Pending());
}

// Flag 0x40 marks the trigger as fire-once. The delete script has already run when touch returns,
// while the notify is still waiting in the queue.
TEST_F(TriggerTest, AFireOnceTriggerRunsTheDeleteScriptAfterItsNotify)
{
    GameEntity *trigger = Trigger(ENTITY_HANDLER_TRIGGER, 0x40);
    GameEntity *player = G_Spawn();
    entityHandlers[ENTITY_HANDLER_TRIGGER].touch(trigger, player, 1);
    EXPECT_EQ(1, Pending());
    EXPECT_EQ("delete", std::string(Dvar_GetString("ran")));
}

TEST_F(TriggerTest, AFriendlyChainTriggerPutsTheToucherSentientOnItsTarget)
{
    // A chain of two nodes whose second one the trigger names.
    path_test::Begin();
    const int head = path_test::AddNode(NODE_PATHNODE, {0, 0, 0});
    const int named = path_test::AddNode(NODE_PATHNODE, {64, 0, 0});
    // The link is made by equal names: the head's target and the second node's targetname. They
    // must be set before Path_BuildChains, and the trigger then finds the second node by the same
    // name.
    g_path.nodes[head].target = scr_const.trigger;   // any name
    g_path.nodes[named].targetname = scr_const.trigger;
    Path_BuildChains();
    GameEntity *trigger = Trigger(ENTITY_HANDLER_FRIENDLY_CHAIN);
    trigger->target = scr_const.trigger;
    GameEntity *toucher = G_Spawn();
    Sentient sentient = {};
    sentient.ent = toucher;
    entityHandlers[ENTITY_HANDLER_FRIENDLY_CHAIN].touch(trigger, toucher, 1);
    // The sentient exists but is not attached to the toucher yet, so its chain stays null although
    // the touch still notifies.
    EXPECT_EQ(nullptr, sentient.friendlyChainNode) << "no sentient, no chain";
    toucher->sentient = &sentient;
    entityHandlers[ENTITY_HANDLER_FRIENDLY_CHAIN].touch(trigger, toucher, 1);
    EXPECT_EQ(&g_path.nodes[named], sentient.friendlyChainNode);
    EXPECT_EQ(2, Pending()) << "both touches notify";
    // The sentient is local to this test, so the entity must not keep a pointer to it.
    toucher->sentient = nullptr;
    path_test::Begin();
}

// With no flags each of the 20 frames (1000 / 50) hurts. With 0x10 the hit at 0 blocks those up to
// 950, and the next one lands at 1000. With 0x20 the first hit switches the trigger off, and use
// then toggles it on and off.
TEST_F(TriggerTest, HurtPacesItsDamageAndSwitchesOffAndOn)
{
    struct Case
    {
        int spawnflags;
        int hurts;   // in one second of 50 ms frames
    } cases[] = {{0, 20}, {0x10, 1}, {0x20, 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.spawnflags);
        GameEntity *hurt = Trigger(ENTITY_HANDLER_TRIGGER_HURT_ON, c.spawnflags);
        hurt->dmg = 5;
        GameEntity *victim = G_Spawn();
        victim->takedamage = 1;
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        // Each hit queues a notify, so the queue is emptied to let Pending match this case's hits
        // alone.
        level.pendingTriggerNotifies.count = 0;
        const int start = level.time;
        for (int t = 0; t < 1000; t += GAME_FRAME_MSEC)
        {
            level.time = start + t;
            // Looked up anew on each step because the 0x20 trigger changes its handler during the
            // loop, and the new row may have no touch routine.
            if (const auto touch = entityHandlers[hurt->handler].touch)
                touch(hurt, victim, 1);
        }
        EXPECT_EQ(c.hurts, g_frameSeamCalls.damageCount);
        EXPECT_EQ(c.hurts, Pending());
        EXPECT_EQ(5, g_frameSeamCalls.lastDamage);
        EXPECT_EQ(MOD_TRIGGER_HURT, g_frameSeamCalls.lastDamageMeansOfDeath);
        EXPECT_EQ(victim->s.number, g_frameSeamCalls.lastDamageTarget);
        level.time = start + 1000;
        if (c.spawnflags == 0x10)
        {
            entityHandlers[hurt->handler].touch(hurt, victim, 1);
            EXPECT_EQ(2, g_frameSeamCalls.damageCount) << "again a second later";
        }
        if (c.spawnflags == 0x20)
        {
            EXPECT_EQ(ENTITY_HANDLER_TRIGGER_HURT_OFF, hurt->handler);
            entityHandlers[hurt->handler].use(hurt, victim, victim);
            EXPECT_EQ(ENTITY_HANDLER_TRIGGER_HURT_ON, hurt->handler);
            entityHandlers[hurt->handler].use(hurt, victim, victim);
            EXPECT_EQ(ENTITY_HANDLER_TRIGGER_HURT_OFF, hurt->handler);
        }
        // Puts the clock back, so the next case starts from the same time.
        level.time = start;
    }
}

TEST_F(TriggerTest, HurtSparesWhatCannotTakeDamageAndActorsWithFlag2)
{
    GameEntity *hurt = Trigger(ENTITY_HANDLER_TRIGGER_HURT_ON, 0x2);
    hurt->dmg = 5;
    GameEntity *wall = G_Spawn();
    GameEntity *actor = G_Spawn();
    actor->takedamage = 1;
    actortest::MakeActor(0, actor, nullptr);
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    // The wall never had takedamage set, so it is spared whatever the flags say; the actor can
    // take damage and is spared by 0x2 alone.
    entityHandlers[hurt->handler].touch(hurt, wall, 1);
    entityHandlers[hurt->handler].touch(hurt, actor, 1);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);
    // A touch that does no damage does not notify either.
    EXPECT_EQ(0, Pending());
    // The same actor is hurt once the flag is gone, which shows that the flag was what spared it.
    hurt->spawnflags = 0;
    entityHandlers[hurt->handler].touch(hurt, actor, 1);
    EXPECT_EQ(1, g_frameSeamCalls.damageCount);
    // The entity lets go of its actor before the actor pool is cleared.
    actor->actor = nullptr;
    actortest::ClearActors();
}

// A hit as G_Damage hands it on: health lowered, then the pain routine.
struct Hit
{
    int damage;
    int meansOfDeath;
    bool reacts;
    // Health after the pain routine. 32000 follows both a reaction and a hit that does not count;
    // a lower value means that the damage is being saved up.
    int healthAfter;
};

// With accumulate 100, a hit of 60 leaves 31940 and waits, and 40 more makes 100, which reacts and
// refills to 32000. After that 60 and 50 react at 110, so the total need not match exactly. With
// threshold 50 a hit of 49 is given back at once and 50 reacts. 0x10 ignores grenade splash but
// takes a direct grenade hit, while 0x4 ignores both. 0x169 is the sum of the five flags in its
// case's name.
TEST_F(TriggerTest, DamageTriggersReactToTheHitsTheirKeysAndFlagsAccept)
{
    struct Case
    {
        const char *name;
        int spawnflags, threshold, accumulate;
        std::vector<Hit> hits;
    } cases[] = {
        {"threshold 50", 0, 50, 0, {{49, MOD_RIFLE_BULLET, false, 32000}, {50, MOD_RIFLE_BULLET, true, 32000}}},
        {"accumulate 100",
         0,
         0,
         100,
         {{60, MOD_RIFLE_BULLET, false, 31940},
          {40, MOD_RIFLE_BULLET, true, 32000},
          {60, MOD_RIFLE_BULLET, false, 31940},
          {50, MOD_RIFLE_BULLET, true, 32000}}},
        {"flag 0x4",
         0x4,
         0,
         0,
         {{30, MOD_GRENADE_SPLASH, false, 32000},
          {30, MOD_GRENADE, false, 32000},
          {30, MOD_PROJECTILE_SPLASH, false, 32000},
          {30, MOD_RIFLE_BULLET, true, 32000}}},
        {"flag 0x10", 0x10, 0, 0, {{30, MOD_GRENADE_SPLASH, false, 32000}, {30, MOD_GRENADE, true, 32000}}},
        {"flags 0x1 0x8 0x20 0x40 0x100",
         0x169,
         0,
         0,
         {{30, MOD_PISTOL_BULLET, false, 32000},
          {30, MOD_EXPLOSIVE, false, 32000},
          {30, MOD_MELEE, false, 32000},
          {30, MOD_BURNED, false, 32000},
          {30, MOD_CRUSH, false, 32000},
          {30, MOD_TRIGGER_HURT, false, 32000},
          {30, MOD_RIFLE_BULLET, true, 32000}}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        GameEntity *trigger = Trigger(ENTITY_HANDLER_TRIGGER_DAMAGE, c.spawnflags);
        trigger->kind.trigger.threshold = c.threshold;
        trigger->kind.trigger.accumulate = c.accumulate;
        trigger->health = TRIGGER_DAMAGE_HEALTH;
        GameEntity *attacker = G_Spawn();
        // A case's hits land on one trigger without resetting it, since accumulation depends on
        // what earlier hits left behind.
        for (size_t i = 0; i < c.hits.size(); ++i)
        {
            const Hit &hit = c.hits[i];
            SCOPED_TRACE(i);
            // Emptied before each hit, so that records[0] below belongs to this hit.
            level.pendingTriggerNotifies.count = 0;
            // The pain routine expects health to be lowered already and may put it back, so the
            // test subtracts the damage first.
            trigger->health -= hit.damage;
            entityHandlers[trigger->handler].pain(trigger, attacker, hit.damage, nullptr, hit.meansOfDeath, nullptr, 0,
                                                  0);
            EXPECT_EQ(hit.reacts ? 1 : 0, Pending());
            EXPECT_EQ(hit.healthAfter, trigger->health);
            if (hit.reacts)
            {
                EXPECT_EQ(trigger->s.number, level.pendingTriggerNotifies.records[0].entnum);
                EXPECT_EQ(attacker->s.number, level.pendingTriggerNotifies.records[0].otherEntnum);
            }
        }
        // None of these cases has 0x200, so even repeated reactions do not delete the trigger.
        EXPECT_EQ("", std::string(Dvar_GetString("ran")));
    }
}

// The die routine keeps the same threshold as pain: 10 is below 50 and does nothing, 60 reacts.
// Flag 0x200 then runs the delete script on that reaction.
TEST_F(TriggerTest, ADamageTriggerThatReactsOnceDeletesItselfOnItsFirstReaction)
{
    GameEntity *trigger = Trigger(ENTITY_HANDLER_TRIGGER_DAMAGE, 0x200);
    trigger->kind.trigger.threshold = 50;
    trigger->health = TRIGGER_DAMAGE_HEALTH - 10;
    entityHandlers[trigger->handler].die(trigger, nullptr, nullptr, 10, MOD_RIFLE_BULLET, 0, nullptr, 0);
    EXPECT_EQ("", std::string(Dvar_GetString("ran")));
    trigger->health = TRIGGER_DAMAGE_HEALTH - 60;
    entityHandlers[trigger->handler].die(trigger, nullptr, nullptr, 60, MOD_RIFLE_BULLET, 0, nullptr, 0);
    EXPECT_EQ("delete", std::string(Dvar_GetString("ran")));
    ASSERT_EQ(1, Pending());
    EXPECT_EQ(ENTITYNUM_WORLD, level.pendingTriggerNotifies.records[0].otherEntnum) << "no attacker: the world";
}

// Use succeeds only when the keys allow it. With accumulate 100, 99 taken is too little and 100 is
// enough. With threshold 50, an accumulate of 48 refuses even after 100 taken, while 49 lets it
// through once 49 is taken. With neither key set it always resets.
TEST_F(TriggerTest, UsingADamageTriggerResetsItWithoutANotify)
{
    struct Case
    {
        int threshold, accumulate, taken;
        bool resets;
    } cases[] = {{0, 0, 10, true},    {50, 0, 10, false},  {50, 48, 100, false}, {50, 49, 49, true},
                 {0, 100, 99, false}, {0, 100, 100, true}, {50, 100, 100, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.threshold << " " << c.accumulate << " " << c.taken);
        GameEntity *trigger = Trigger(ENTITY_HANDLER_TRIGGER_DAMAGE, 0x200);
        trigger->kind.trigger.threshold = c.threshold;
        trigger->kind.trigger.accumulate = c.accumulate;
        trigger->health = TRIGGER_DAMAGE_HEALTH - c.taken;
        // An earlier case that reset has left "delete" here, which would hide a missing or
        // unwanted deletion in this one.
        fstest::SetDvar("ran", "");
        entityHandlers[trigger->handler].use(trigger, nullptr, nullptr);
        EXPECT_EQ(c.resets ? TRIGGER_DAMAGE_HEALTH : TRIGGER_DAMAGE_HEALTH - c.taken, trigger->health);
        // A reset counts as the single reaction that 0x200 allows, so it deletes the trigger
        // although no notify is queued.
        EXPECT_EQ(c.resets ? "delete" : "", std::string(Dvar_GetString("ran")));
        EXPECT_EQ(0, Pending());
    }
}

// ---------------------------------------------------------------------------
// Damage along a line, over a loaded world whose inline model 1 gives the
// triggers their brush (no scripts run here, so only the counts show).

class DamageLineTest : public gpooltest::PoolTest
{
protected:
    // Health starts 500 below full, so a reaction shows as a jump back to TRIGGER_DAMAGE_HEALTH.
    // With no threshold or accumulate set, any counted hit is enough. The classname is what tells
    // the triggers apart here, as both get the same brush, contents and health.
    GameEntity *DamageTrigger(const char *classname)
    {
        GameEntity *ent = G_Spawn();
        ent->s.index = 1;
        ent->currentOrigin = {0, 0, 0};
        Scr_SetStringFromText(classname, &ent->classname);
        EXPECT_TRUE(SV_SetBrushModel(ent));
        // Set after the brush model and before linking, so that the trigger is linked with these
        // contents.
        ent->contents = TRIGGER_CONTENTS_ALL;
        ent->health = TRIGGER_DAMAGE_HEALTH - 500;
        SV_LinkEntity(ent);
        return ent;
    }
};

TEST_F(DamageLineTest, ALineThroughTheBrushHitsTriggerDamageOnly)
{
    GameEntity *damage = DamageTrigger("trigger_damage");
    GameEntity *other = DamageTrigger("trigger_multiple");
    float mins[3], maxs[3];
    CM_ModelBounds(1, mins, maxs);
    // The entities sit at the origin, so the model's bounds are also their place in the world. The
    // line runs along x through this centre, 500 to each side, and the missing one runs 50 above
    // the top.
    const Vec3 centre = {(mins[0] + maxs[0]) / 2, (mins[1] + maxs[1]) / 2, (mins[2] + maxs[2]) / 2};
    const Vec3 before = {centre.x - 500, centre.y, centre.z};
    const Vec3 after = {centre.x + 500, centre.y, centre.z};
    const Vec3 aboveStart = {centre.x - 500, centre.y, maxs[2] + 50};
    const Vec3 aboveEnd = {centre.x + 500, centre.y, maxs[2] + 50};

    G_DamageTriggersAlongLine(nullptr, aboveStart, aboveEnd, 30, MOD_RIFLE_BULLET);
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH - 500, damage->health) << "the line passes above";

    G_GrenadeTouchDamageTriggers(nullptr, before, after, 30, MOD_GRENADE);
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH - 500, damage->health) << "not enabled for grenade touches";
    // A grenade's touch counts only on triggers with this flag; the same call without it left the
    // health alone.
    damage->flags |= FL_GRENADE_TOUCH_DAMAGE;
    G_GrenadeTouchDamageTriggers(nullptr, before, after, 30, MOD_GRENADE);
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH, damage->health);

    // The grenade's reaction refilled it, so it is lowered again to make the next one visible.
    damage->health = TRIGGER_DAMAGE_HEALTH - 500;
    G_DamageTriggersAlongLine(nullptr, before, after, 30, MOD_RIFLE_BULLET);
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH, damage->health);
    // This trigger lay on the same line with the same brush, so only its classname kept it from
    // reacting.
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH - 500, other->health);
    EXPECT_EQ(0, level.pendingTriggerNotifies.count) << "no notify is queued while no scripts run";

    // Fire does not count on a trigger that ignores burning.
    damage->health = TRIGGER_DAMAGE_HEALTH - 500;
    damage->spawnflags = 0x40;
    Trigger_DamageBurn(damage, nullptr, 30, centre, {1, 0, 0});
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH - 500, damage->health);
    // The same burn counts once 0x40 is cleared, so the flag alone made the difference.
    damage->spawnflags = 0;
    Trigger_DamageBurn(damage, nullptr, 30, centre, {1, 0, 0});
    EXPECT_EQ(TRIGGER_DAMAGE_HEALTH, damage->health);
}
}   // namespace
