// Damage over a started level with player 0 in it: the player's scaling, the
// actors' hit locations, knockback, the god modes and the health of other
// entities.
#include "tests/game/client/g_client_think_fixture.h"

#include "tests/support/actor_test_support.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_sentient.h"
#include "gameshared/pmove/bg_pmove.h"

namespace
{
using gthinktest::ClientThinkTest;


class CombatTest : public ClientThinkTest
{
protected:
    void SetUp() override
    {
        ClientThinkTest::SetUp();
        G_ResetCombatStandins();
        for (int loc = 0; loc < HITLOC_COUNT; ++loc)
            g_hitLocDamageTable[loc] = 1.0f;
        g_hitLocDamageTable[HITLOC_GUN] = 0.0f;
        Dvar_SetFloat(gdvar.player_damageMultiplier, 1.0f, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(gdvar.player_radiusDamageMultiplier, 1.0f, DVAR_SOURCE_INTERNAL);
        Dvar_SetFloat(gdvar.player_meleeDamageMultiplier, 1.0f, DVAR_SOURCE_INTERNAL);
    }
    void TearDown() override
    {
        for (GameEntity *ent : spawned)
            ent->actor = nullptr;
        actortest::ClearActors();
        ClientThinkTest::TearDown();
    }
    // An entity that takes damage, with no pain or die routine.
    GameEntity *Target(int health, bool actor = false)
    {
        GameEntity *ent = G_Spawn();
        ent->takedamage = 1;
        ent->health = health;
        ent->handler = ENTITY_HANDLER_DEFAULT;
        if (actor)
            actortest::MakeActor((int)spawned.size() % AI_MAX_ACTORS, ent, nullptr);
        spawned.push_back(ent);
        return ent;
    }
    std::vector<GameEntity *> spawned;
};

TEST_F(CombatTest, APlayersDamageIsScaledByItsKindExceptAFall)
{
    struct Case
    {
        const char *what;
        int damage, dflags, mod;
        int blood;
    };
    Dvar_SetFloat(gdvar.player_damageMultiplier, 0.5f, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(gdvar.player_radiusDamageMultiplier, 0.25f, DVAR_SOURCE_INTERNAL);
    Dvar_SetFloat(gdvar.player_meleeDamageMultiplier, 2.0f, DVAR_SOURCE_INTERNAL);
    const Case cases[] = {
        {"bullet", 41, 0, MOD_RIFLE_BULLET, 20},
        {"radius", 40, DAMAGE_RADIUS, MOD_GRENADE_SPLASH, 10},
        {"melee", 40, 0, MOD_MELEE, 80},
        {"a fall is never scaled", 30, 0, MOD_FALLING, 30},
        {"radius fall is not scaled either", 30, DAMAGE_RADIUS, MOD_FALLING, 30},
        {"0.4 after scaling deals 1", 1, 0, MOD_PISTOL_BULLET, 1},
    };
    for (const Case &c : cases)
    {
        player->client->damageBlood = 0;
        player->client->clientState.lastDamageTime = 0;
        G_Damage(player, nullptr, nullptr, nullptr, nullptr, c.damage, c.dflags, c.mod, 0, 0, 0, 0);
        EXPECT_EQ(player->client->damageBlood, c.blood) << c.what;
        EXPECT_EQ(player->client->clientState.lastDamageTime, level.time) << c.what;
        // Without a direction the feedback comes from the player's own place.
        EXPECT_EQ(player->client->damageFromWorld, 1) << c.what;
    }
    // The script finishes a player's damage: the health is its business.
    EXPECT_EQ(player->health, 100);
}

TEST_F(CombatTest, APlayerOutOfReachTakesNothing)
{
    player->client->noclip = 1;
    G_Damage(player, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, 0, 0, 0);
    player->client->noclip = 0;
    player->client->ps.pm_type = PM_DEAD;
    G_Damage(player, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, 0, 0, 0);
    EXPECT_EQ(player->client->damageBlood, 0);
    EXPECT_EQ(player->client->clientState.lastDamageTime, 0);
}

TEST_F(CombatTest, KnockbackPushesAStandingPlayerAndHoldsItsMovementTheLeastTime)
{
    struct Case
    {
        int pmFlags, damage;
        float push;   // knockback before "g_knockback" and the 0.004
        int pmTime;
    };
    const Case cases[] = {
        {0, 100, 5.0f, 50},            // min(60, 5); 2 x 5 is below the least time
        {0, 2000, 60.0f, 120},         // at most 60
        {PMF_DUCKED, 400, 10.0f, 50},  // crouched: 0.025
        {PMF_PRONE, 400, 4.0f, 50},    // prone: 0.01
        {0, 10, 0.0f, 0},              // truncated to 0: nothing
    };
    const float scale = gdvar.g_knockback->current.value * 0.004f;
    for (const Case &c : cases)
    {
        PlayerState &ps = player->client->ps;
        ps.velocity[0] = ps.velocity[1] = ps.velocity[2] = 0.0f;
        ps.pm_time = 0;
        ps.pm_flags = c.pmFlags;
        const float dir[3] = {0.0f, 3.0f, 0.0f};
        float out[3];
        G_Knockback(dir, out, player, nullptr, c.damage, 0, MOD_RIFLE_BULLET);
        EXPECT_EQ(out[1], 1.0f);
        EXPECT_FLOAT_EQ(ps.velocity[1], c.push * scale) << c.damage;
        EXPECT_EQ(ps.pm_time, c.pmTime) << c.damage;
        EXPECT_EQ((ps.pm_flags & PMF_TIME_KNOCKBACK) != 0, c.pmTime != 0) << c.damage;
    }
    // Without a direction, or with flag 0x4: no push.
    PlayerState &ps = player->client->ps;
    ps.velocity[1] = 0.0f;
    float out[3] = {9, 9, 9};
    G_Knockback(nullptr, out, player, nullptr, 1000, 0, MOD_RIFLE_BULLET);
    const float dir[3] = {0.0f, 1.0f, 0.0f};
    G_Knockback(dir, out, player, nullptr, 1000, DAMAGE_NO_KNOCKBACK, MOD_RIFLE_BULLET);
    EXPECT_EQ(ps.velocity[1], 0.0f);
}

// A player's own explosives (grenade to projectile splash) lift him a
// quarter as much; a bullet of his own, the melee after the range and
// another's grenade lift him fully.
TEST_F(CombatTest, OwnExplosionsLiftThePlayerAQuarterAsMuch)
{
    const struct
    {
        int meansOfDeath;
        bool own;
        float lift;
    } cases[] = {
        {MOD_GRENADE, true, 0.25f}, {MOD_PROJECTILE_SPLASH, true, 0.25f}, {MOD_RIFLE_BULLET, true, 1.0f},
        {MOD_MELEE, true, 1.0f},    {MOD_GRENADE, false, 1.0f},
    };
    const float push = 5.0f * gdvar.g_knockback->current.value * 0.004f;   // 100 damage standing
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.meansOfDeath);
        PlayerState &ps = player->client->ps;
        ps.velocity[0] = ps.velocity[1] = ps.velocity[2] = 0.0f;
        ps.pm_time = 0;
        ps.pm_flags = 0;
        const float dir[3] = {0.0f, 0.0f, 1.0f};
        float out[3];
        G_Knockback(dir, out, player, c.own ? player : nullptr, 100, 0, c.meansOfDeath);
        EXPECT_FLOAT_EQ(ps.velocity[2], push * c.lift);
    }
}

TEST_F(CombatTest, AnActorsHitLocationWeighsTheDamageAndTheGunTakesNothing)
{
    GameEntity *actor = Target(100, true);
    g_hitLocDamageTable[HITLOC_HEAD] = 4.0f;
    G_Damage(actor, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_HEAD, 0, 0);
    EXPECT_EQ(actor->health, 60);
    // Melee ignores the table.
    G_Damage(actor, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_MELEE, 0, HITLOC_HEAD, 0, 0);
    EXPECT_EQ(actor->health, 50);
    // "gun" deals nothing; below 1 after the weighing deals 1.
    G_Damage(actor, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_GUN, 0, 0);
    EXPECT_EQ(actor->health, 50);
    g_hitLocDamageTable[HITLOC_NECK] = 0.01f;
    G_Damage(actor, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_NECK, 0, 0);
    EXPECT_EQ(actor->health, 49);
    // A lethal hit in a scripted scene leaves 1 health and marks the death for later.
    actor->actor->queuedStack[0] = AIS_ANIMSCRIPTED;
    G_Damage(actor, nullptr, nullptr, nullptr, nullptr, 100, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    EXPECT_EQ(actor->health, 1);
    EXPECT_EQ(actor->actor->delayeddeath, 1);
}

TEST_F(CombatTest, TheFirstPlayersCollectiblesCutTheAxisDamageByTheirSettings)
{
    // Hard headed: 50 % of the damage; flak jacket: explosives 10 %, at most 25.
    GameEntity *axis = Target(1000, true);
    Sentient sentient = {};
    sentient.team = SENTIENT_TEAM_AXIS;
    axis->sentient = &sentient;
    player->client->ps.collectibles = COLLECTIBLE_HARD_HEADED;
    G_Damage(axis, nullptr, nullptr, nullptr, nullptr, 40, 0, MOD_RIFLE_BULLET, 0, HITLOC_NONE, 0, 0);
    EXPECT_EQ(980, axis->health);
    player->client->ps.collectibles = COLLECTIBLE_FLAK_JACKET;
    G_Damage(axis, nullptr, nullptr, nullptr, nullptr, 400, 0, MOD_GRENADE_SPLASH, 0, HITLOC_NONE, 0, 0);
    EXPECT_EQ(955, axis->health) << "10 % is 40, capped at 25";
    G_Damage(axis, nullptr, nullptr, nullptr, nullptr, 100, 0, MOD_GRENADE_SPLASH, 0, HITLOC_NONE, 0, 0);
    EXPECT_EQ(946, axis->health) << "10 % of 100 in single precision falls just short of 10";
    axis->sentient = nullptr;
}

TEST_F(CombatTest, GodModesAndHealthOfOtherEntities)
{
    GameEntity *god = Target(10);
    god->flags = 0x1;
    G_Damage(god, nullptr, nullptr, nullptr, nullptr, 50, 0, MOD_RIFLE_BULLET, 0, 0, 0, 0);
    EXPECT_EQ(god->health, 10);

    GameEntity *demigod = Target(10);
    demigod->flags = 0x2;
    G_Damage(demigod, nullptr, nullptr, nullptr, nullptr, 50, 0, MOD_RIFLE_BULLET, 0, 0, 0, 0);
    EXPECT_EQ(demigod->health, 1);
    // At 1 the demi-god's damage becomes 0: nothing more.
    G_Damage(demigod, nullptr, nullptr, nullptr, nullptr, 50, 0, MOD_RIFLE_BULLET, 0, 0, 0, 0);
    EXPECT_EQ(demigod->health, 1);

    GameEntity *plain = Target(10);
    G_Damage(plain, nullptr, nullptr, nullptr, nullptr, 5000, 0, MOD_EXPLOSIVE, 0, 0, 0, 0);
    EXPECT_EQ(plain->health, -999);

    GameEntity *untouchable = Target(10);
    untouchable->takedamage = 0;
    G_Damage(untouchable, nullptr, nullptr, nullptr, nullptr, 5, 0, MOD_EXPLOSIVE, 0, 0, 0, 0);
    EXPECT_EQ(untouchable->health, 10);
}

// The part index names an attached model: one that names an empty slot is
// reported to scripts without a model or tag, and the damage is dealt.
TEST_F(CombatTest, APartIndexOfAnEmptyAttachmentSlotIsReportedWithoutAModel)
{
    GameEntity *plain = Target(100);
    for (int part : {0, 3, (int)MAX_ATTACHED_MODELS})
    {
        SCOPED_TRACE(part);
        const int before = plain->health;
        G_Damage(plain, nullptr, nullptr, nullptr, nullptr, 10, 0, MOD_RIFLE_BULLET, 0, HITLOC_HEAD, part, 0);
        EXPECT_EQ(before - 10, plain->health);
    }
}

TEST_F(CombatTest, PlayersDoNotHurtEachOther)
{
    GameEntity *other = Begin(1);
    EXPECT_FALSE(G_DamageAllowed(player, other));
    EXPECT_TRUE(G_DamageAllowed(player, player));
    G_Damage(player, other, other, nullptr, nullptr, 20, 0, MOD_RIFLE_BULLET, 0, 0, 0, 0);
    EXPECT_EQ(player->client->damageBlood, 0);
}

TEST_F(CombatTest, DeathInvulnerabilityHoldsABulletKilledPlayerAtOneForItsTime)
{
    player->health = -5;
    G_CheckDeathInvulnerability(30, MOD_RIFLE_BULLET, player);
    EXPECT_EQ(player->health, 1);
    EXPECT_EQ(player->client->debugHealth, 1);
    EXPECT_EQ(player->client->debugHealthUntil, level.time + gdvar.player_deathInvulnerableTime->current.integer);
    // A fall is not a bullet.
    player->client->debugHealth = 0;
    player->health = -5;
    G_CheckDeathInvulnerability(30, MOD_FALLING, player);
    EXPECT_EQ(player->health, -5);
}
}   // namespace
