// The death of a player over a started level: what the level script hears
// ("death", the killed callback), the corpse, the killer's yaw, the respawn
// time, the death animation's draw and suicide.
#include "tests/game/client/g_client_fixture.h"

#include "ai/ai.h"
#include "game/g_sentient.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "tests/support/weapon_table.h"
#include "game/scr/g_scr_core.h"
#include "game/scr/g_scr_handlers.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
// Kills a player on a started level and checks what the death leaves behind. The fixture writes a
// level script that records what it hears in two dvars: "killed" is set by the callback during the
// call, while "death" comes from a waiting thread and fills once Scr_RunWaitingThreads has run.
// Each test prepares the player, calls G_PlayerDie or the suicide command, then reads the entity,
// the client's PlayerState and those dvars. A player who is already dead ignores a further death,
// so a test that kills twice must put pm_type back in between.
const int kLivingPlayerHandler = 19;   // a spawned player's
const int kDeadPlayerHandler = 20;

class PlayerDeathTest : public gclienttest::ClientTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        // The watcher appends to "death", so two deaths would leave two entries, while "killed"
        // holds the latest call alone. An undefined weapon becomes the text "undefined" before it
        // is joined to the string.
        std::string setup;
        for (const char *label : gloadtest::kCallbackLabels)
        {
            // strcmp gives nonzero for a difference, so markers go to the labels that are neither
            // of these two. Those get real bodies below, and a marker as well would define them
            // twice.
            if (strcmp(label, "CodeCallback_PlayerKilled") && strcmp(label, "CodeCallback_PlayerConnect"))
                setup += gloadtest::Marker(label, label);
        }
        // The connecting player listens for its death from then on.
        setup += "CodeCallback_PlayerConnect()\n{\n\tself thread watch();\n}\n"
                 "watch()\n{\n\tfor (;;)\n\t{\n"
                 "\t\tself waittill(\"death\", attacker, mod, weapon);\n"
                 "\t\tif (!isdefined(weapon))\n\t\t\tweapon = \"undefined\";\n"
                 "\t\twho = \"other\";\n"
                 "\t\tif (attacker == self)\n\t\t\twho = \"self\";\n"
                 "\t\tsetdvar(\"death\", getdvar(\"death\") + who + \" \" + mod + \" \" + weapon + \";\");\n"
                 "\t}\n}\n"
                 "CodeCallback_PlayerKilled(eInflictor, eAttacker, iDamage, sMeansOfDeath, sWeapon, vDir, sHitLoc, "
                 "iTimeOffset, iDeathAnim)\n{\n"
                 "\tsetdvar(\"killed\", iDamage + \" \" + sMeansOfDeath + \" \" + sWeapon + \" \" + sHitLoc + "
                 "\" \" + iDeathAnim);\n}\n";
        levelFiles.Write({{"maps/_callbacksetup.gsc", setup}});
    }
    void SetUp() override
    {
        ClientTest::SetUp();
        G_ResetCombatStandins();
        // Empty at the start, so an empty string later means that the script heard nothing.
        for (const char *name : {"killed", "death"})
            Dvar_RegisterString(name, "", DVAR_EXTERNAL, "test");
        Spawn(player);
        // Set after the spawn, so these hold whatever state the spawn left: a playing, unlinked,
        // living player that can be damaged.
        client->sessionState = SESSION_PLAYING;
        client->ps.pm_type = PM_NORMAL;
        player->takedamage = 1;
        other = G_Spawn();
        // Straight along +y as seen from x = y = 0, which makes the yaw towards it 90.
        other->currentOrigin = {0.0f, 100.0f, 0.0f};
    }
    // Each such death has damage 40, no direction and hit location 2, which the callback hears as
    // "head". Weapon 0 reaches the callback as "none" and the "death" waiter as undefined.
    void Die(GameEntity *inflictor, GameEntity *attacker, int mod = MOD_RIFLE_BULLET, int weapon = 0)
    {
        G_PlayerDie(player, inflictor, attacker, 40, mod, weapon, nullptr, 2);
    }
    GameEntity *other = nullptr;
};

TEST_F(PlayerDeathTest, APlayerAlreadyDeadDoesNotDieAgain)
{
    for (int pmType : {PM_DEAD, PM_DEAD_LINKED})
    {
        client->ps.pm_type = pmType;
        // Read anew on each pass, so each pm_type is judged by its own call.
        const int deaths = g_combatTallies[0].deaths;
        const int contents = player->contents;
        Die(other, other);
        EXPECT_EQ(kLivingPlayerHandler, player->handler) << pmType;
        EXPECT_EQ(contents, player->contents) << pmType;
        EXPECT_EQ(deaths, g_combatTallies[0].deaths) << pmType;
        EXPECT_STREQ("", Dvar_GetString("death")) << pmType;
        EXPECT_STREQ("", Dvar_GetString("killed")) << pmType;
    }
}

TEST_F(PlayerDeathTest, TheDeadPlayerIsACorpseThatRespawnsLater)
{
    PlayerState &ps = client->ps;
    // Nonzero beforehand, so the zeros expected after the death show that it cleared them.
    player->s.weapon = 3;
    player->s.loopSound = 4;
    player->currentAngles = {10.0f, 33.7f, 5.0f};
    const int deaths = g_combatTallies[0].deaths;
    Die(other, other);
    EXPECT_EQ(PM_DEAD, ps.pm_type);
    EXPECT_EQ(0, ps.stats[PS_STAT_HEALTH]);
    // The corpse can still be damaged.
    EXPECT_EQ(1, player->takedamage);
    EXPECT_EQ(0x4000000, player->contents);
    EXPECT_EQ(0, player->s.weapon);
    EXPECT_EQ(0, player->s.loopSound);
    EXPECT_EQ(16.0f, player->maxs.z);
    // The dvar's integer is added to level.time unscaled, so both count in the same unit.
    EXPECT_EQ(level.time + gdvar.g_playerRespawnTime->current.integer, client->respawnTime);
    EXPECT_EQ(kDeadPlayerHandler, player->handler);
    EXPECT_EQ(deaths + 1, g_combatTallies[0].deaths);
    // Pitch and roll go; the view follows the body.
    EXPECT_EQ(0.0f, player->currentAngles.x);
    EXPECT_EQ(0.0f, player->currentAngles.z);
    // The view takes the body's yaw with its fraction, 33.7, whereas the dead yaw in the stats is
    // a separate whole number and points at the killer.
    EXPECT_EQ(33.7f, ps.viewangles[1]);
    EXPECT_EQ(0.0f, ps.viewangles[0]);
    EXPECT_EQ(90, ps.stats[PS_STAT_DEAD_YAW]);   // towards the inflictor
    // The script hears of it: the killed callback at once, "death" when the
    // waiting threads run; no death animation entries: -1.
    Scr_RunWaitingThreads(0);
    EXPECT_STREQ("other MOD_RIFLE_BULLET undefined;", Dvar_GetString("death"));
    EXPECT_STREQ("40 MOD_RIFLE_BULLET none head -1", Dvar_GetString("killed"));
}

TEST_F(PlayerDeathTest, TheKillerYawLooksAtTheInflictorElseTheAttackerElseAhead)
{
    // The world is an entity too, but as inflictor or attacker it counts as nobody to look at.
    GameEntity *world = &g_entities[ENTITYNUM_WORLD];
    GameEntity *behind = G_Spawn();
    behind->currentOrigin = {-100.0f, 0.0f, 0.0f};
    struct Case
    {
        const char *what;
        GameEntity *inflictor, *attacker;
        int yaw;
    };
    // The first candidate that is neither null, the player itself nor the world gives the yaw: 90
    // for the one on +y, 180 for the one on -x. With no candidate left the player's own yaw is
    // used, and 247.9 is cut to 247, not rounded to 248.
    const Case cases[] = {
        {"inflictor", other, behind, 90},
        {"self inflicted: the attacker", player, behind, 180},
        {"world: the attacker", world, behind, 180},
        {"none: the attacker", nullptr, behind, 180},
        {"nobody else: ahead", player, world, 247},
        {"nobody at all: ahead", nullptr, nullptr, 247},
    };
    for (const Case &c : cases)
    {
        // The previous row left the player dead. Without this reset the next call would be ignored
        // and the row would read the old yaw.
        client->ps.pm_type = PM_NORMAL;
        player->currentAngles = {0.0f, 247.9f, 0.0f};
        G_PlayerDie(player, c.inflictor, c.attacker, 40, MOD_RIFLE_BULLET, 0, nullptr, 0);
        EXPECT_EQ(c.yaw, client->ps.stats[PS_STAT_DEAD_YAW]) << c.what;
    }
}

TEST_F(PlayerDeathTest, ALinkedPlayerStaysAsItIsLinked)
{
    PlayerState &ps = client->ps;
    ps.pm_type = PM_NORMAL_LINKED;
    // Neither the direction to the inflictor (90) nor the body's yaw (33) gives 77, so finding it
    // afterwards means the stat was not written. The view pitch of 12 likewise differs from the
    // body's 10, so clearing and copying would both show.
    ps.stats[PS_STAT_DEAD_YAW] = 77;
    ps.viewangles[0] = 12.0f;
    player->currentAngles = {10.0f, 33.0f, 5.0f};
    Die(other, other);
    EXPECT_EQ(PM_DEAD_LINKED, ps.pm_type);
    EXPECT_EQ(10.0f, player->currentAngles.x);
    EXPECT_EQ(12.0f, ps.viewangles[0]);
    EXPECT_EQ(77, ps.stats[PS_STAT_DEAD_YAW]);
    EXPECT_EQ(kDeadPlayerHandler, player->handler);
}

// Without a death event in the player animation script the callback hears -1.
TEST_F(PlayerDeathTest, WithoutADeathEventTheCallbackHearsMinusOne)
{
    // The same call as in the animation test below, so the two results differ through the
    // animation files alone.
    Die(other, other, MOD_EXPLOSIVE, 0);
    EXPECT_EQ("40 MOD_EXPLOSIVE none head -1", std::string(Dvar_GetString("killed")));
}

// The player animation script's death event plays on the dying player, and
// the killed callback hears what it returned.
class PlayerDeathAnimTest : public PlayerDeathTest
{
protected:
    void BeforeInit() override
    {
        // The base class writes the callback script that fills "killed", so it must run as well.
        PlayerDeathTest::BeforeInit();
        // pb_death stands second in the tree, behind pb_reload, so a death that merely took the
        // first animation would fail the name check.
        levelFiles.Write({{"mp/playeranim.script", "events\nDEATH\n{\n\tdefault\n\t{\n\t\tboth pb_death\n\t}\n}\n"},
                          {"animtrees/multiplayer.atr", "pb_reload\npb_death\n"}});
    }
};

TEST_F(PlayerDeathAnimTest, TheDeathEventPlaysOnTheDyingPlayer)
{
    Die(other, other, MOD_EXPLOSIVE, 0);
    const PlayerState &ps = client->ps;
    // The toggle bit shares the field with the animation index and must be masked off before the
    // index is used.
    const unsigned death = (unsigned)(ps.legsAnim & ~ANIM_TOGGLEBIT);
    const PlayerAnimScriptData *script = G_GetServerAnimScriptData();
    // Stops the test before an index past the end could reach the array below.
    ASSERT_LT(death, (unsigned)script->numAnimations);
    EXPECT_STREQ("pb_death", script->animations[death].name);
    // The callback's last argument is the duration of the animation, not its index.
    EXPECT_EQ("40 MOD_EXPLOSIVE none head " + std::to_string(ps.legsAnimDuration),
              std::string(Dvar_GetString("killed")));
}

// The grenade that left the dying player's hand: its weapon, fuse and start.
GameEntity *DroppedGrenade(int weapon)
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        GameEntity *ent = &g_entities[i];
        // A released slot can lie below num_entities, so inUse is checked before the type and
        // weapon are believed.
        if (ent->inUse && ent->s.eType == ET_MISSILE && ent->s.weapon == weapon)
            return ent;
    }
    return nullptr;
}

TEST_F(PlayerDeathTest, AHeldGrenadeIsDroppedWithItsFuseRunning)
{
    const WeaponTable saved = bg_weaponTable;
    weapontest::ResetTestWeaponTable();
    // Both weapons are timed grenades, so the choice between them rests on weapFlags alone.
    for (int weapon : {4, 6})
    {
        weapontest::testWeaponDefs[weapon].weaponType = WEAPTYPE_GRENADE;
        weapontest::testWeaponDefs[weapon].timedDetonation = 1;
    }
    PlayerState &ps = client->ps;
    ps.grenadeTimeLeft = 800;
    ps.weapon = 4;
    ps.offHandIndex = 6;
    // With this bit set the offhand weapon, 6, is the one dropped; with it cleared further down it
    // is the main weapon, 4.
    ps.weapFlags = 0x2;
    player->currentOrigin = {10, 20, 30};
    Die(other, other);
    GameEntity *offhand = DroppedGrenade(6);
    ASSERT_NE(nullptr, offhand) << "the offhand in use is the one held";
    EXPECT_EQ(nullptr, DroppedGrenade(4));
    EXPECT_EQ(level.time + 800, offhand->nextthink) << "the cooked fuse keeps running";
    // The origin's z of 30 plus 40 gives 70.
    EXPECT_FLOAT_EQ(70.0f, offhand->s.lerp.pos.trBase[2]) << "from 40 above the origin";
    // Alive again, or the second death would be ignored. The fuse is set again so that a grenade
    // is held whatever the first death left there.
    ps.pm_type = PM_NORMAL;
    ps.weapFlags = 0;
    ps.grenadeTimeLeft = 800;
    Die(other, other);
    // None of weapon 4 existed after the first death, so this one comes from the second.
    EXPECT_NE(nullptr, DroppedGrenade(4));
    bg_weaponTable = saved;
}

TEST_F(PlayerDeathTest, SuicideKillsEvenAGod)
{
    // The two low bits must be gone afterwards, while 0x20 shows that the other flags are kept.
    player->flags = 0x1 | 0x2 | 0x20;
    PlayerCmd_Suicide(scr_entref_t{0, 0, 0});
    EXPECT_EQ(0x20, player->flags);
    // The callback hears a damage of 100000, yet health ends at exactly 0 and not far below it.
    EXPECT_EQ(0, player->health);
    EXPECT_EQ(PM_DEAD, client->ps.pm_type);
    Scr_RunWaitingThreads(0);
    EXPECT_STREQ("self MOD_SUICIDE undefined;", Dvar_GetString("death"));
    EXPECT_STREQ("100000 MOD_SUICIDE none none -1", Dvar_GetString("killed"));
}

// A dead player no longer holds down the actors it was firing at.
TEST_F(PlayerDeathTest, TheDeadPlayersSuppressionOfItsEnemiesEnds)
{
    ASSERT_NE(nullptr, player->sentient);
    player->sentient->team = SENTIENT_TEAM_ALLIES;
    Sentient *enemySentient = Sentient_Alloc();
    ASSERT_NE(nullptr, enemySentient);
    Actor *actor = &g_actors[0];
    // g_actors is a global array, so the slots are emptied before one is filled by hand.
    memset(actor->suppressors, 0, sizeof(actor->suppressors));
    // Entity, actor and sentient point at one another, so the actor can be reached from whichever
    // the code starts with. The teams are opposed, as the case is about enemies.
    other->sentient = enemySentient;
    other->actor = actor;
    enemySentient->ent = other;
    enemySentient->team = SENTIENT_TEAM_AXIS;
    actor->ent = other;
    actor->sentient = enemySentient;
    actor->inUse = 1;
    actor->suppressionstarttime = 1;
    actor->suppressors[1].time = 1;
    // The dying player sits in slot 1, not 0, so clearing just the first slot would not pass.
    actor->suppressors[1].sentient = player->sentient;

    Die(other, other);
    EXPECT_EQ(0, actor->suppressors[1].time);
    // The player was the sole suppressor, so the start time goes along with the slot.
    EXPECT_EQ(0, actor->suppressionstarttime);
    EXPECT_FALSE(Actor_IsSuppressed(actor));

    // The links are taken apart before the sentient is freed, so neither the actor nor the entity
    // keeps a pointer to it.
    actor->inUse = 0;
    actor->ent = nullptr;
    actor->sentient = nullptr;
    other->actor = nullptr;
    other->sentient = nullptr;
    Sentient_Free(enemySentient);
}
}   // namespace
