// Radius damage in a generated world: the falloff, the radius's edge, the
// ignored entity, walls, the hurt-another-player answer and what the
// explosion tells the AI. The targets are players: their damage stops at the
// level script's callback (none here), so the damage feedback shows what
// each was dealt.
#include "tests/game/trigger/g_touch_world_fixture.h"

#include "game/client/g_client_think_standins.h"
#include "game/weapon/g_combat.h"
#include "game/weapon/g_combat_standins.h"
#include "game/g_dvars.h"

namespace
{
const int kRadiusMask = 0x802013;

class RadiusDamageTest : public gtouchtest::TouchWorldTest
{
protected:
    void SetUp() override
    {
        TouchWorldTest::SetUp();
        G_RegisterDvars();
        G_ResetCombatStandins();
        player->sentient = nullptr;
        player->takedamage = 1;
        player->health = 100;
        blast = At(0, 0, 0);
        target = Player(1, At(0, 300, 0));
    }
    static GameEntity *Player(int n, const Vec3 &origin)
    {
        GameEntity *ent = Thing(n, 19, 0x2000000, origin);
        ent->client = &g_clients[n];
        ent->s.eType = ET_PLAYER;
        ent->takedamage = 1;
        ent->health = 100;
        return ent;
    }
    // The damage the target was dealt by one blast of 100 to 20 with the
    // target dx in front of it.
    int DealtAt(float dx, float radius = 100.0f)
    {
        Place(target, At(dx, 0, 0));
        target->client->damageBlood = 0;
        Blast(radius);
        return target->client->damageBlood;
    }
    int Blast(float radius, GameEntity *attacker = nullptr, GameEntity *ignore = nullptr)
    {
        return G_RadiusDamage(&blast.x, nullptr, attacker, 100.0f, 20.0f, radius, -1.0f, nullptr, ignore,
                              MOD_GRENADE_SPLASH, 0);
    }
    Vec3 blast;
    GameEntity *target = nullptr;
};

TEST_F(RadiusDamageTest, DamageFallsOffToTheEdgeAndStopsAtTheRadius)
{
    struct Case
    {
        float dx, radius;
        int dealt;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 100}, {50.0f, 100.0f, 60}, {-75.0f, 100.0f, 40},
        {99.0f, 100.0f, 20}, {100.0f, 100.0f, 0},   // exactly at the radius: untouched
        {150.0f, 100.0f, 0}, {0.5f, 0.5f, 60},      // a radius below 1 acts as 1: 20 + 80 x 0.5
        {1.0f, 0.5f, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.dealt, DealtAt(c.dx, c.radius)) << c.dx << " " << c.radius;
    // Radius damage, never a push.
    DealtAt(10.0f);
    EXPECT_EQ(DAMAGE_RADIUS | DAMAGE_NO_KNOCKBACK, g_frameSeamCalls.lastDamageFlags);
    EXPECT_EQ(MOD_GRENADE_SPLASH, g_frameSeamCalls.lastDamageMeansOfDeath);
    EXPECT_EQ(0.0f, target->client->ps.velocity[0]);
    // The AI hear an explosion, every team.
    const ClientThinkStandinCall *event = G_FindClientThinkStandinCall("Actor_BroadcastPointEvent");
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(7, event->arg);
    EXPECT_EQ(0xe, event->extra[0]);
    EXPECT_EQ(blast.x, event->point[0]);
}

TEST_F(RadiusDamageTest, TheIgnoredTheUntouchableAndSparedPlayersTakeNothing)
{
    Place(target, At(10, 0, 0));
    Blast(100.0f, nullptr, target);
    EXPECT_EQ(0, target->client->damageBlood);
    target->takedamage = 0;
    Blast(100.0f);
    EXPECT_EQ(0, target->client->damageBlood);
    target->takedamage = 1;
    g_combatStandins.ignorePlayerRadiusDamage = 1;
    Blast(100.0f);
    EXPECT_EQ(0, target->client->damageBlood);
}

TEST_F(RadiusDamageTest, AWallShieldsWhatIsBehindIt)
{
    GameEntity *open = Player(2, At(-40, 0, 0));
    Place(target, At(80, 0, 0));
    // A solid block between the blast and the target (entities are clipped as
    // capsules: this one is about a ball of radius 20).
    Thing(100, 0, 1, At(30, 0, -20), 20.0f);
    Blast(100.0f);
    EXPECT_GT(open->client->damageBlood, 0);
    EXPECT_EQ(0, target->client->damageBlood);
    EXPECT_EQ(0, G_CanRadiusDamage(nullptr, target, &target->currentOrigin.x, &blast.x, 100.0f, -1.0f, nullptr, 0.0f, 1,
                                   kRadiusMask));
    EXPECT_EQ(1, G_CanRadiusDamage(nullptr, open, &open->currentOrigin.x, &blast.x, 100.0f, -1.0f, nullptr, 0.0f, 1,
                                   kRadiusMask));
    // A wall of contents outside the mask does not shield.
    EXPECT_EQ(1, G_CanRadiusDamage(nullptr, target, &target->currentOrigin.x, &blast.x, 100.0f, -1.0f, nullptr, 0.0f, 1,
                                   0x2));
    // A cone that looks away sees nothing; one that looks at it does.
    const float away[3] = {0.0f, 1.0f, 0.0f};
    const float toward[3] = {-1.0f, 0.0f, 0.0f};
    EXPECT_EQ(0, G_CanRadiusDamage(nullptr, open, &open->currentOrigin.x, &blast.x, 100.0f, 0.9f, away, 0.0f, 1,
                                   kRadiusMask));
    EXPECT_EQ(1, G_CanRadiusDamage(nullptr, open, &open->currentOrigin.x, &blast.x, 100.0f, 0.9f, toward, 0.0f, 1,
                                   kRadiusMask));
}

TEST_F(RadiusDamageTest, TheAnswerIsWhetherAPlayerHitAnotherLivingPlayer)
{
    Place(player, At(-500, 0, 0));   // the thrower, out of reach
    Place(target, At(30, 0, 0));
    EXPECT_EQ(1, Blast(100.0f, player));
    // Players do not hurt each other: the answer comes before the damage.
    EXPECT_EQ(0, target->client->damageBlood);
    EXPECT_EQ(0, Blast(100.0f, nullptr));
    EXPECT_EQ(0, Blast(100.0f, &g_entities[ENTITYNUM_WORLD]));
    EXPECT_EQ(0, Blast(100.0f, player, target));
    target->health = 0;
    EXPECT_EQ(0, Blast(100.0f, player));
    // The thrower in its own blast is no other player.
    target->health = 100;
    Place(target, At(-500, 0, 0));
    Place(player, At(30, 0, 0));
    EXPECT_EQ(0, Blast(100.0f, player));
    EXPECT_GT(player->client->damageBlood, 0);
}
}   // namespace
