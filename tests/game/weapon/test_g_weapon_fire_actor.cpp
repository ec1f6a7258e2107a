// An actor's shots through the game's own bullets, over the bullet world's
// open lane: an axis actor at x 0 (no model, so its muzzle is its eye 64
// up) shoots its rifle at an allied box 300 units along the lane that
// stands from z -20 to 100. Sure shots strike it, hopeless ones pass beside.
#include "tests/game/weapon/g_bullet_fixture.h"

#include <string.h>

#include "ai/ai.h"
#include "script/script.h"
#include "tests/support/actor_test_support.h"
#include "tests/support/test_errors.h"

using namespace gbullettest;

namespace
{
float kSure[2][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}};

class ActorShotFireTest : public BulletTest
{
protected:
    void SetUp() override
    {
        BulletTest::SetUp();
        WeaponDef &rifle = Weapon(RIFLE);
        rifle.internalName = "rifle";
        rifle.weaponType = WEAPTYPE_BULLET;
        for (int graph = 0; graph < 2; ++graph)
        {
            rifle.accuracyGraphKnots[graph] = kSure;
            rifle.accuracyGraphKnotCount[graph] = 2;
        }
        shooterEnt = G_Spawn();
        shooterEnt->currentOrigin = {0, LANE_OPEN + 200, 0};
        shooterSentient = Sentient{};
        shooterSentient.team = SENTIENT_TEAM_AXIS;
        shooterSentient.inUse = 1;
        shooterEnt->sentient = &shooterSentient;
        actor = actortest::MakeActor(0, shooterEnt, &shooterSentient);
        actor->lookforward = {1, 0, 0};
        actor->lookright = {0, -1, 0};
        actor->lookup = {0, 0, 1};
        actor->accuracy = 1.0f;
        actor->playerSightAccuracy = 1.0f;
        Actor_InitAim(actor);
        Scr_SetStringFromText("rifle", &actor->weapon);

        target = Target({300, LANE_OPEN + 200, 40}, 100000);
        target->mins.z = -60;
        target->maxs.z = 60;
        SV_LinkEntity(target);
        targetSentient = Sentient{};
        targetSentient.team = SENTIENT_TEAM_ALLIES;
        targetSentient.inUse = 1;
        targetSentient.ent = target;
        targetSentient.attackeraccuracy = 1.0f;
        target->sentient = &targetSentient;
        EntHandle_SetEnt(&shooterSentient.enemy, target);
        G_SetRandomSeed(4242);
    }
    void TearDown() override
    {
        EntHandle_SetEnt(&shooterSentient.enemy, nullptr);
        if (actor->weapon)
            Scr_ReleaseString(actor->weapon, SCRIPTINSTANCE_SERVER);
        actor->weapon = 0;
        target->sentient = nullptr;
        actortest::ClearActor(actor);
        shooterEnt->sentient = nullptr;
        shooterEnt->actor = nullptr;
        BulletTest::TearDown();
    }
    // Shots at the enemy, one a level time; the damage the box took.
    int Volley(float accuracyMod, int shots)
    {
        const int before = target->health;
        for (int i = 0; i < shots; ++i)
        {
            level.time += 50;
            Actor_Shoot(actor, accuracyMod, nullptr);
            FreeEvents();
        }
        return before - target->health;
    }

    GameEntity *shooterEnt = nullptr;
    GameEntity *target = nullptr;
    Sentient shooterSentient{};
    Sentient targetSentient{};
    Actor *actor = nullptr;
};

TEST_F(ActorShotFireTest, SureShotsStrikeTheEnemyAndHopelessOnesPassBeside)
{
    EXPECT_EQ(20 * 60, Volley(1.0f, 20)) << "every shot a hit of the rifle's full damage";
    EXPECT_EQ(20, actor->hits);
    EXPECT_EQ(RIFLE, shooterEnt->s.weapon);
    EXPECT_EQ(0, Volley(0.0f, 20)) << "every shot a near miss";
    EXPECT_EQ(20, actor->consecutiveMisses);
}

// A shot at a position goes there, whatever the enemy; the clients are
// told once, for the one shot a level time allows.
TEST_F(ActorShotFireTest, AShotAtAPositionAndOneShotALevelTime)
{
    level.time += 50;
    const int sequence = shooterEnt->s.eventSequence;
    const Vec3 above = {300, LANE_OPEN + 200, 400};   // 48 degrees up
    Actor_Shoot(actor, 1.0f, &above);
    Actor_Shoot(actor, 1.0f, &above);
    EXPECT_EQ(100000, target->health) << "pulled to 15 degrees up, the shot clears the box";
    EXPECT_EQ(((sequence + 1) & 0xff), shooterEnt->s.eventSequence);
    EXPECT_EQ(EV_FIRE_WEAPON, shooterEnt->s.events[sequence & (ENTITY_STATE_EVENT_SLOTS - 1)]);
    const Vec3 body = {300, LANE_OPEN + 200, 60};
    level.time += 50;
    Actor_Shoot(actor, 0.0f, &body);
    EXPECT_EQ(100000 - 60, target->health) << "a position is not judged: it is struck";
}
// A blow reaches 64 units towards the enemy's eye: the box within reach is
// struck and returned, once a level time; a heading given turns the blow
// away from it; out of reach nothing is struck.
TEST_F(ActorShotFireTest, TheBlowStrikesTheEnemyWithinReach)
{
    Weapon(RIFLE).meleeDamage = 40;
    const Vec3 closeBy = {40, LANE_OPEN + 200, 40};
    G_SetOrigin(target, &closeBy.x);
    SV_LinkEntity(target);
    level.time += 50;
    EXPECT_EQ(target, Actor_Melee(actor, nullptr));
    EXPECT_LT(target->health, 100000);
    EXPECT_EQ(nullptr, Actor_Melee(actor, nullptr)) << "one blow a level time";
    level.time += 50;
    const Vec3 aside = {0, 1, 0};
    EXPECT_EQ(nullptr, Actor_Melee(actor, &aside)) << "turned to +y, past the box";
    const Vec3 outOfReach = {120, LANE_OPEN + 200, 40};
    G_SetOrigin(target, &outOfReach.x);
    SV_LinkEntity(target);
    level.time += 50;
    EXPECT_EQ(nullptr, Actor_Melee(actor, nullptr)) << "beyond 64 units";
}
// The threat score reads the actor's weapon's graph, and a weapon without
// it ends the level.
TEST_F(ActorShotFireTest, TheThreatScoreReadsTheWeaponsGraph)
{
    EXPECT_FLOAT_EQ(1.0f, Actor_GetAccuracyAtDistance(&shooterSentient, 1000.0f));
    Weapon(RIFLE).accuracyGraphKnotCount[0] = 0;
    const testerrors::Raised raised =
        testerrors::RaiseOf([&] { Actor_GetAccuracyAtDistance(&shooterSentient, 1000.0f); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("No 'AI vs AI' accuracy graph for weapon 'rifle'", raised.message);
}
}   // namespace
