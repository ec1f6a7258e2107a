// Missiles and the damage triggers they reach without a trace stopping at
// them: a grenade's path through a trigger's brush, the line from a shooter
// to a missile's impact, and a blast near the brush. A trigger's brush lies
// far from its origin (the world's), and its absolute bounds are a sphere's
// box about that origin: what counts is the brush.
#include "tests/game/weapon/g_missile_fixture.h"

#include "game/trigger/g_trigger.h"

using namespace gmissiletest;

namespace
{
class MissileTriggerTest : public MissileTest
{
protected:
    // A trigger_damage over inline model 1 (x 300 to 302, y 1900 to 2100,
    // z 0 to 200), which missiles fly through; reached when its health is
    // back at the full count.
    GameEntity *DamageTrigger()
    {
        GameEntity *ent = G_Spawn();
        ent->s.index = 1;
        Scr_SetStringFromText("trigger_damage", &ent->classname);
        EXPECT_TRUE(SV_SetBrushModel(ent));
        ent->contents = TRIGGER_CONTENTS_ALL;
        ent->takedamage = 1;
        ent->handler = ENTITY_HANDLER_TRIGGER_DAMAGE;
        SV_LinkEntity(ent);
        Unreached(ent);
        return ent;
    }
    static void Unreached(GameEntity *trigger) { trigger->health = TRIGGER_DAMAGE_HEALTH - 500; }
    static bool Reached(const GameEntity *trigger) { return trigger->health == TRIGGER_DAMAGE_HEALTH; }
    GameEntity *Rocket(const Vec3 &from, Vec3 dir)
    {
        return G_FireRocket(Thrower(from), ROCKET, from, dir, {0, 0, 0}, nullptr, nullptr);
    }
};

TEST_F(MissileTriggerTest, ARocketFarFromTheBrushReachesItNeitherByItsLineNorByItsBlast)
{
    GameEntity *trigger = DamageTrigger();
    ASSERT_LT(trigger->absmin.x, -1000.0f) << "the bounds take in far more than the brush";
    Weapon(ROCKET).damage = 100;
    // Into the wall at x 500 on the lane y 0, 1900 units from the brush:
    // the shooter's line and the blast of radius 200 stay far from it.
    GameEntity *rocket = Rocket({200, LANE_WALL, 50}, {1, 0, 0});
    Fly(rocket, 20);
    ASSERT_NE(ET_MISSILE, rocket->s.eType);
    EXPECT_FALSE(Reached(trigger));
    EXPECT_GT(G_EntityDistance(trigger, &rocket->currentOrigin.x), 1800.0f);
}

TEST_F(MissileTriggerTest, ARocketReachesTheBrushAlongItsLineAndByItsBlast)
{
    GameEntity *trigger = DamageTrigger();
    Weapon(ROCKET).damage = 100;
    // Down through the brush into the floor beyond it: the line from the
    // shooter to the impact crosses it, with the direct hit's damage alone.
    Weapon(ROCKET).explosionInnerDamage = 0;
    GameEntity *rocket = Rocket({250, LANE_GLASS, 60}, {1, 0, -0.5f});
    Fly(rocket, 10);
    ASSERT_NE(ET_MISSILE, rocket->s.eType);
    EXPECT_NEAR(rocket->currentOrigin.z, 0, 0.5f);
    EXPECT_GT(rocket->currentOrigin.x, 302) << "beyond the brush";
    EXPECT_TRUE(Reached(trigger));

    // A blast 40 units beside the brush, whose line from the shooter
    // misses it: the blast reaches it, counting the distance to the brush.
    Unreached(trigger);
    Weapon(ROCKET).damage = 0;
    Weapon(ROCKET).explosionInnerDamage = 300;
    rocket = Rocket({340, LANE_GLASS, 60}, {0, 0, -1});
    Fly(rocket, 10);
    ASSERT_NE(ET_MISSILE, rocket->s.eType);
    EXPECT_NEAR(G_EntityDistance(trigger, &rocket->currentOrigin.x), 38.0f, 1.5f);
    EXPECT_TRUE(Reached(trigger));
}

TEST_F(MissileTriggerTest, AGrenadeReachesOnlyATriggerThatTakesGrenadeTouchesAndOnlyThroughItsBrush)
{
    GameEntity *trigger = DamageTrigger();
    struct Case
    {
        float y;
        bool touches, reached;
    };
    const Case cases[] = {
        {LANE_GLASS, false, false},       // through the brush, touches not taken
        {LANE_GLASS, true, true},         // through the brush, touches taken
        {LANE_GLASS - 400, true, false},  // beside it, within its bounds
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.y);
        Unreached(trigger);
        if (c.touches)
            trigger->flags |= FL_GRENADE_TOUCH_DAMAGE;
        else
            trigger->flags &= ~FL_GRENADE_TOUCH_DAMAGE;
        GameEntity *grenade = G_FireGrenade(Thrower(), {250, c.y, 60}, {600, 0, 0}, FRAG, 0, false, 20000);
        for (int frame = 0; frame < 4; ++frame)
            Step(grenade);
        EXPECT_GT(grenade->currentOrigin.x, 302);
        EXPECT_EQ(c.reached, Reached(trigger));
        G_FreeEntity(grenade);
    }
}
}   // namespace
