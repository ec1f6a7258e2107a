// Crushing at the end of a player's frame: a physics object fast enough that
// its place a moment ahead lies in the player hurts him.
#include "tests/game/trigger/g_touch_world_fixture.h"

using namespace gtouchtest;

namespace
{
using CrushTest = TouchWorldTest;

TEST_F(CrushTest, AFastPhysicsObjectCrushesAPlayerItWillBeInside)
{
    GameEntity *crate = Thing(40, 0, 1, At(40, 0, 10), 10);
    g_clientThinkStandins.hasPhysicsObject[40] = 1;
    struct Case
    {
        Vec3 velocity;
        bool crushes;
    };
    // Its box reaches x 30 to 50; 0.15 s ahead it must reach into x 26 (the
    // crush box's 25 and the trace's 1): -89 units/s is fast enough and gets
    // there, -87 would but is too slow, 200 moves away.
    const Case cases[] = {{{-200, 0, 0}, true}, {{-89, 0, 0}, true},    {{-87, 0, 0}, false},
                          {{200, 0, 0}, false}, {{-20, 0, 100}, false}, {{-150, 0, 30}, true}};
    for (const Case &c : cases)
    {
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        g_clientThinkStandins.physicsVelocity[40] = c.velocity;
        G_CheckPhysicsCrush(player);
        EXPECT_EQ(g_frameSeamCalls.damageCount, c.crushes ? 1 : 0) << c.velocity.x << " " << c.velocity.z;
        if (c.crushes)
        {
            EXPECT_EQ(g_frameSeamCalls.lastDamageTarget, 0);
            EXPECT_EQ(g_frameSeamCalls.lastDamage, 500);
            EXPECT_EQ(g_frameSeamCalls.lastDamageMeansOfDeath, 18);
        }
    }
    g_clientThinkStandins.hasPhysicsObject[40] = 0;
    g_clientThinkStandins.physicsVelocity[40] = {-200, 0, 0};
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    G_CheckPhysicsCrush(player);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 0) << "no physics object";

    // Not solid: outside the query.
    g_clientThinkStandins.hasPhysicsObject[40] = 1;
    crate->contents = 0x2000;
    SV_LinkEntity(crate);
    G_CheckPhysicsCrush(player);
    EXPECT_EQ(g_frameSeamCalls.damageCount, 0);
}
}   // namespace
