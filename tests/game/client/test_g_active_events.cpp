// The events a move raised: landing damage, the count across the wrap of the
// 8-bit sequence, weapon and grenade events and the footsteps the AI hears.
#include "tests/support/weapon_table.h"
#include "tests/game/client/g_client_think_fixture.h"

#include <string.h>

#include <vector>

#include "game/weapon/g_combat.h"
#include "game/g_sentient.h"
#include "tests/support/actor_test_support.h"

using namespace gthinktest;

namespace
{
// Events sit in a ring of four slots picked by the low two bits of an 8-bit sequence. Raise sets
// the sequence and lets each added event advance it; G_ClientEvents then handles what lies between
// the old sequence it is given and the current one.
class ClientEventsTest : public ClientThinkTest
{
protected:
    // The events raised since old, with the sequence started at first.
    void Raise(int first, std::initializer_list<std::pair<int, int>> events)
    {
        PlayerState &ps = player->client->ps;
        // With first at 10, the next event goes into slot 10 & 3 = 2 and the sequence becomes 11.
        ps.eventSequence = first;
        for (const auto &e : events)
            BG_AddPredictableEventToPlayerstate(e.first, e.second, &ps);
    }
    // first serves both as the starting sequence and as the old one, so exactly the events listed
    // here count as new, up to the four the ring can hold.
    void Hand(int first, std::initializer_list<std::pair<int, int>> events)
    {
        Raise(first, events);
        G_ClientEvents(player, first);
    }
};

TEST_F(ClientEventsTest, PainfulLandingsHurtByTheirParameterUpToOnePointOneTimesTheMaximum)
{
    struct Case
    {
        int maxHealth;
        int parm;
        int damage;   // 0: none
    };
    // Below 100 the parameter is a percentage of the maximum health: 40 of 75 gives 30. From 100
    // up the damage is 1.1 times the maximum, whatever the parameter: 75 gives 82.5, cut to 82.
    const Case cases[] = {{100, 50, 50}, {100, 99, 99}, {100, 100, 110}, {100, 250, 110},
                          {75, 100, 82}, {75, 40, 30},  {100, 0, 0}};
    for (const Case &c : cases)
    {
        // The recorder adds up over calls, so each case starts it from zero.
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        player->client->ps.stats[PS_STAT_MAX_HEALTH] = c.maxHealth;
        Hand(10, {{EV_LANDING_PAIN_DEFAULT + 3, c.parm}});
        // A parameter of 0 must not reach the damage code at all, not even as a hit for 0 points.
        EXPECT_EQ(g_frameSeamCalls.damageCount, c.damage ? 1 : 0) << c.parm;
        if (c.damage)
        {
            EXPECT_EQ(g_frameSeamCalls.lastDamage, c.damage) << c.maxHealth << " " << c.parm;
            EXPECT_EQ(g_frameSeamCalls.lastDamageMeansOfDeath, 12);
            EXPECT_EQ(g_frameSeamCalls.lastDamageFlags, 0);
        }
    }
    // The last of the range, and only players are hurt: another type ends the pass.
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    player->client->ps.stats[PS_STAT_MAX_HEALTH] = 100;
    Hand(10, {{EV_LANDING_PAIN_TALLGRASS, 20}});
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 20);
    player->s.eType = ET_GENERAL;
    // The reload event is queued behind the landing to show where the pass stops: its notify would
    // appear if the loop went on after the landing. The damage count of 1 is the tall grass
    // landing's.
    Hand(10, {{EV_LANDING_PAIN_DEFAULT, 20}, {EV_RELOAD_START_NOTIFY, 0}});
    EXPECT_EQ(g_frameSeamCalls.damageCount, 1);
    EXPECT_EQ(Notified("notify 0 reload_start"), 0);
}

TEST_F(ClientEventsTest, EventsAcrossTheWrapOfTheSequenceAreHandedOn)
{
    // 254, 255 and 0 were raised: the sequence now reads 1.
    Hand(254, {{EV_LANDING_PAIN_DEFAULT, 10}, {EV_LANDING_PAIN_DEFAULT, 20}, {EV_LANDING_PAIN_DEFAULT, 30}});
    ASSERT_EQ(player->client->ps.eventSequence, 1);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 3);
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 30);

    // More than the ring holds: the last four.
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    // 252 + 6 wraps to 2. The fifth and sixth events overwrote the first two, so 3, 4, 5 and 6 are
    // handled, in that order.
    Hand(252, {{EV_LANDING_PAIN_DEFAULT, 1},
               {EV_LANDING_PAIN_DEFAULT, 2},
               {EV_LANDING_PAIN_DEFAULT, 3},
               {EV_LANDING_PAIN_DEFAULT, 4},
               {EV_LANDING_PAIN_DEFAULT, 5},
               {EV_LANDING_PAIN_DEFAULT, 6}});
    EXPECT_EQ(g_frameSeamCalls.damageCount, 4);
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 6);

    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    // An empty list leaves the sequence equal to the old one. The ring still holds earlier events,
    // and they must not be handled twice.
    Raise(7, {});
    G_ClientEvents(player, 7);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 0) << "nothing new";
}

TEST_F(ClientEventsTest, WeaponEventsFireTheWeaponAndThrowTheOffhand)
{
    static WeaponTable saved;
    // The table is global, so it is kept and put back at the end of the weapon part. Weapons 5 and
    // 6 are set up in the test table in between.
    saved = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    // A gas weapon without a flame table fires nothing into the world (no traces here), yet it fires.
    WeaponDef &gas = weapontest::testWeaponDefs[5];
    gas.weaponType = WEAPTYPE_GAS;
    WeaponDef &frag = weapontest::testWeaponDefs[6];
    frag.weaponType = WEAPTYPE_GRENADE;
    frag.projectileSpeed = 600;
    frag.fuseTime = 3000;
    frag.timedDetonation = 1;   // a player's grenade without it waits out the missile's 30 s think
    PlayerState &ps = player->client->ps;
    ps.weapon = 5;
    ps.offHandIndex = 6;
    // Both the normal and the last shot notify; the finished deployment does not, hence 2.
    Hand(0, {{EV_FIRE_WEAPON, 0}, {EV_FIRE_WEAPON_LASTSHOT, 0}, {EV_WEAPON_FINISH_DEPLOYING, 0}});
    EXPECT_EQ(Notified("notify 0 weapon_fired"), 2);
    EXPECT_TRUE(G_HasUsedWeapon(0, 5));

    // The other barrel's event brings the weapon_fired count to 3, while the offhand throw adds
    // none. The offhand weapon comes from offHandIndex, 6, not from ps.weapon.
    Hand(4, {{EV_FIRE_QUADBARREL_2, 0}, {EV_USE_OFFHAND, 0}});
    EXPECT_EQ(Notified("notify 0 weapon_fired"), 3);
    GameEntity *grenade = nullptr;
    // The throw hands nothing back to the test, so the grenade is found by its type and weapon
    // among the entities behind the client slots.
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
        if (g_entities[i].inUse && g_entities[i].s.eType == ET_MISSILE && g_entities[i].s.weapon == 6)
            grenade = &g_entities[i];
    ASSERT_NE(grenade, nullptr) << "the offhand grenade is thrown";
    EXPECT_EQ(grenade->nextthink, level.time + 3000) << "a player's fuse";
    EXPECT_FALSE(G_HasUsedWeapon(0, 6)) << "a grenade sets no use bit";
    // Freed while the table that defines its weapon is still in place.
    G_FreeEntity(grenade);
    bg_weaponTable = saved;

    Hand(8, {{EV_RELOAD_START_NOTIFY, 0}, {EV_RELOAD_ADDAMMO, 0}, {EV_DETONATE, 0}, {EV_PREP_OFFHAND, 3}});
    EXPECT_EQ(Notified("notify 0 reload_start"), 1);
    EXPECT_EQ(Notified("notify 0 reload"), 1);
    EXPECT_EQ(Notified("notify 0 detonate"), 1);
    EXPECT_EQ(Notified("notify 0 grenade_pullback none"), 1);
}

// Three runs of the same event: a death, no effect on a demi-god, and, with the suicide switched
// off, a dropped grenade plus heavy damage.
TEST_F(ClientEventsTest, AGrenadeSuicideKillsUnlessSwitchedOffThenTheGrenadeDropsAndHurts)
{
    // The tallies are global and may not start at 0, so the test compares against this reading.
    const int deathsBefore = g_combatTallies[player->s.number].deaths;
    Hand(0, {{EV_GRENADE_SUICIDE, 7}});
    EXPECT_EQ(player->client->ps.pm_type, PM_DEAD);
    EXPECT_EQ(g_combatTallies[player->s.number].deaths, deathsBefore + 1);
    EXPECT_EQ(player->health, 0);
    EXPECT_EQ(player->client->ps.stats[PS_STAT_HEALTH], 0);

    G_ResetClientThinkStandins();
    // Undoes the death by hand; otherwise the next run would begin with a dead player and prove
    // nothing about the flag.
    player->health = 100;
    player->client->ps.pm_type = PM_NORMAL;
    player->flags = 0x2;   // demi-god
    Hand(1, {{EV_GRENADE_SUICIDE, 7}});
    EXPECT_EQ(g_clientThinkStandins.callCount, 0);
    EXPECT_EQ(player->health, 100);

    player->flags = 0;
    level.grenadeSuicideDisabled = 1;
    player->currentOrigin = {100, 200, 300};
    player->client->ps.weapon = 4;
    // The dropped grenade takes this as its fuse: 10000 + 1500 = 11500.
    player->client->ps.grenadeTimeLeft = 1500;
    static WeaponTable saved;
    saved = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    weapontest::testWeaponDefs[4].weaponType = WEAPTYPE_GRENADE;
    weapontest::testWeaponDefs[4].timedDetonation = 1;   // a cooked grenade keeps its fuse only with a timed one
    Hand(2, {{EV_GRENADE_SUICIDE, 7}});
    GameEntity *thrown = nullptr;
    for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
        if (g_entities[i].inUse && g_entities[i].s.eType == ET_MISSILE)
            thrown = &g_entities[i];
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->s.weapon, 4);
    EXPECT_EQ(thrown->nextthink, level.time + 1500) << "the fuse left";
    // The grenade starts 40 units above the player's origin: 300 + 40.
    EXPECT_EQ(thrown->s.lerp.pos.trBase[2], 340.0f);
    // Each component of the velocity is random, so the test checks its range, from -160 up to but
    // not including 160.
    for (float v : thrown->s.lerp.pos.trDelta)
        EXPECT_TRUE(v >= -160.0f && v < 160.0f) << v;
    bg_weaponTable = saved;
    // This path goes through the recorded damage call and not the direct kill, so the deaths stay
    // at one and the player's health stays at 100.
    EXPECT_EQ(g_frameSeamCalls.lastDamage, 10000);
    EXPECT_EQ(g_frameSeamCalls.lastDamageMeansOfDeath, 15);
    EXPECT_EQ(g_combatTallies[player->s.number].deaths, deathsBefore + 1);
    EXPECT_EQ(player->health, 100);
}

TEST_F(ClientEventsTest, FootstepsAreHeardByTheEnemyTeamWalkingQuietly)
{
    // The player's sentient is the pool's first; actors of both sides stand
    // 200 and 400 units off him, within a footstep's 512 and a quiet one's 256.
    Sentient &sentient = g_sentients[0];
    // Slot 0 of the sentient pool matters: the actors keep what they know of him in
    // sentientInfo[0], which forget and heard use.
    memset(&sentient, 0, sizeof(sentient));
    sentient.team = SENTIENT_TEAM_ALLIES;
    sentient.inUse = 1;
    sentient.ent = player;
    player->sentient = &sentient;
    player->currentOrigin = {5, 6, 7};
    std::vector<Actor *> actors;
    auto listener = [&](int team, float x)
    {
        const int n = (int)actors.size();
        GameEntity *ent = G_Spawn();
        ent->currentOrigin = {x, 6, 7};
        // Slots from 10 up keep the listeners clear of the player's sentient in slot 0.
        Sentient *s = &g_sentients[10 + n];
        memset(s, 0, sizeof(*s));
        s->team = team;
        s->inUse = 1;
        ent->sentient = s;
        actors.push_back(actortest::MakeActor(n, ent, s));
        return actors.back();
    };
    // The player stands at x = 5, so 205 and 405 give the 200 and 400 units. The near one is
    // inside both ranges, the far one inside 512 alone.
    Actor *nearAxis = listener(SENTIENT_TEAM_AXIS, 205);
    Actor *farAxis = listener(SENTIENT_TEAM_AXIS, 405);
    Actor *nearAllies = listener(SENTIENT_TEAM_ALLIES, 205);
    // The level time does not move during the test, so a time noted for an earlier step would
    // still equal it and pass as heard.
    auto forget = [&]
    {
        for (Actor *a : actors)
            memset(&a->sentientInfo[0], 0, sizeof(a->sentientInfo[0]));
    };
    auto heard = [](const Actor *a) { return a->sentientInfo[0].lastKnownTime == level.time; };

    const struct
    {
        const char *what;
        int event;
        bool nearHeard, farHeard;
    } cases[] = {
        {"running", EV_FOOTSTEP_RUN, true, true},
        {"walking quietly", EV_FOOTSTEP_WALK, true, false},
        {"prone: no step", EV_FOOTSTEP_PRONE, false, false},
        {"landing", EV_LANDING_DEFAULT + 2, true, true},
        {"jumping", EV_JUMP, true, true},
    };
    int first = 0;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        forget();
        Hand(first, {{c.event, 0}});
        // Steps on by a whole ring, past the one sequence number the last event used.
        first += 4;
        EXPECT_EQ(c.nearHeard, heard(nearAxis));
        EXPECT_EQ(c.farHeard, heard(farAxis));
        EXPECT_FALSE(heard(nearAllies)) << "his own side does not listen";
    }
    forget();
    Hand(first, {{EV_FOOTSTEP_RUN, 0}});
    EXPECT_EQ(7.0f, nearAxis->sentientInfo[0].lastKnownPos.z) << "where he is";

    // An axis player is heard by the allies.
    forget();
    sentient.team = SENTIENT_TEAM_AXIS;
    // With the player's team changed, the same actors swap parts: the allied one at 200 units now
    // hears him and the axis one does not.
    Hand(first + 4, {{EV_FOOTSTEP_RUN, 0}});
    EXPECT_TRUE(heard(nearAllies));
    EXPECT_FALSE(heard(nearAxis));

    // Following someone or holding 0x800: silent.
    forget();
    player->client->cmd.buttons = 0x800;
    // The two conditions are tried one at a time, with the button let go in between, so each has
    // to silence the step by itself. One check after both is enough, because a step heard in
    // either would leave its time behind.
    Hand(first + 8, {{EV_FOOTSTEP_SPRINT, 0}});
    player->client->cmd.buttons = 0;
    player->client->ps.otherFlags = 0x2;
    Hand(first + 12, {{EV_FOOTSTEP_SPRINT, 0}});
    player->client->ps.otherFlags = 0;
    EXPECT_FALSE(heard(nearAllies));

    for (Actor *a : actors)
    {
        // The entity is read from the actor before ClearActor wipes it, and the sentient is zeroed
        // while the entity still points to it. The pools are global, so nothing may stay behind
        // for the next test.
        GameEntity *ent = a->ent;
        memset(ent->sentient, 0, sizeof(*ent->sentient));
        actortest::ClearActor(a);
        ent->actor = nullptr;
        ent->sentient = nullptr;
    }
    memset(&sentient, 0, sizeof(sentient));
    player->sentient = nullptr;
}
}   // namespace

namespace
{
TEST_F(ClientEventsTest, AFragUnderTheCursorIsTakenOverToThrowItBack)
{
    weapontest::ResetTestWeaponTable();
    // Copied after the reset, so putting it back at the end returns the slot to the reset table's
    // state.
    const WeaponDef savedFrag = weapontest::testWeaponDefs[5];
    // Class 1 is what the throw back accepts; class 2 is refused further down.
    weapontest::testWeaponDefs[5].offhandClass = 1;
    GameEntity *missile = G_Spawn();
    missile->s.eType = ET_MISSILE;
    missile->s.weapon = 5;
    // A row with a touch routine: the actor row, whose touch by the player the
    // actor under it answers by dropping its path.
    missile->handler = 2;
    Actor *toucher = actortest::MakeActor(0, missile, nullptr);
    // This state, the player as hitEntity and a path of one point make the touch visible: when it
    // happens, pointCount drops to 0.
    toucher->stateStack[0] = toucher->queuedStack[0] = AIS_BADPLACE_FLEE;
    toucher->physics.hitEntity = player->s.number;
    toucher->path.pointCount = 1;
    PlayerState &ps = player->client->ps;
    // The missile is found through the cursor hint, and its weapon, 5, has to replace the offhand
    // 3 set below.
    ps.cursorHintEntIndex = missile->s.number;
    ps.offHandIndex = 3;
    ps.throwBackGrenadeTimeLeft = 900;

    // The event takes sequence 20. Handling it raises another at 21, in slot 21 & 3 = 1, which
    // leaves the sequence at 22. The missile's remaining 900 ms become the player's grenade time.
    Hand(20, {{EV_SWITCH_OFFHAND, 5}});
    EXPECT_EQ(ps.throwBackGrenadeOwner, ENTITYNUM_WORLD) << "a missile without an owner";
    EXPECT_EQ(ps.grenadeTimeLeft, 900);
    EXPECT_EQ(ps.offHandIndex, 5);
    ASSERT_EQ(ps.eventSequence, 22) << "the switch to the missile's weapon is raised";
    EXPECT_EQ(ps.events[21 & 3], EV_SWITCH_OFFHAND);
    EXPECT_EQ(toucher->path.pointCount, 0) << "the missile is touched by the player";

    // Nothing to throw back: no time left, or not a frag.
    G_ResetClientThinkStandins();
    // Gives the actor a path again, so that a touch in either refused case would show.
    toucher->path.pointCount = 1;
    ps.throwBackGrenadeTimeLeft = 0;
    Hand(30, {{EV_SWITCH_OFFHAND, 5}});
    weapontest::testWeaponDefs[5].offhandClass = 2;
    // The time is restored so that the class alone can be the reason for the second refusal.
    ps.throwBackGrenadeTimeLeft = 900;
    Hand(31, {{EV_SWITCH_OFFHAND, 5}});
    EXPECT_EQ(g_clientThinkStandins.callCount, 0);
    EXPECT_EQ(toucher->path.pointCount, 1) << "nothing touched";
    weapontest::testWeaponDefs[5] = savedFrag;
    // The link from the entity is cut before the actor is cleared, so the missile keeps no pointer
    // to a wiped actor.
    missile->actor = nullptr;
    actortest::ClearActor(toucher);
}
}   // namespace
