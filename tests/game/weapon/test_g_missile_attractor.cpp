// Attractors and repulsors: how one slot bends a projectile's flight, the
// drift of a projectile flying past one, their release with the entity they
// follow, and the pool's saved block.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "game/weapon/g_missile_local.h"
#include "tests/game/weapon/g_missile_fixture.h"

namespace
{
using gmissiletest::MissileTest;

// Tests how slots in the global attractor pool steer a projectile. Slots are filled directly and a
// rocket is put on a known straight path, so that one call of G_MissileApplyAttractors gives a
// result that can be worked out by hand. The last test instead steps a drifting missile over many
// frames past an attractor tied to an entity. This speed is both the weapon's projectile speed and
// the rocket's starting velocity; steering may turn the velocity but must keep its length.
const float kSpeed = 1000;

class AttractorTest : public MissileTest
{
protected:
    void SetUp() override
    {
        MissileTest::SetUp();
        // The pool is global, so it is emptied before and after each test.
        G_ClearMissileAttractors();
        WeaponDef &rocket = Weapon(gmissiletest::ROCKET);
        rocket.projectileSpeed = (int)kSpeed;
    }
    void TearDown() override
    {
        G_ClearMissileAttractors();
        MissileTest::TearDown();
    }

    // Takes the first free slot and returns its index, or -1 when the pool is full. It does not
    // flag the entity, so a caller that wants the slot released with the entity must set
    // MISSILE_FL_ATTRACTED itself.
    static int Place(bool attractor, const Vec3 &point, float strength, float maxDist, int entityNum = ENTITYNUM_NONE)
    {
        for (int i = 0; i < MAX_MISSILE_ATTRACTORS; ++i)
        {
            MissileAttractor &slot = g_missileAttractors[i];
            if (slot.inUse)
                continue;
            slot = MissileAttractor{1, (uint8_t)(attractor ? 1 : 0), {0, 0}, entityNum, point, strength, maxDist};
            return i;
        }
        return -1;
    }
    // A rocket at (0, 0, 100) flying along +x at full speed.
    GameEntity *Rocket()
    {
        Vec3 dir = {1, 0, 0};
        GameEntity *rocket = G_FireRocket(Thrower(), gmissiletest::ROCKET, {0, 0, 100}, dir, {0, 0, 0}, nullptr, nullptr);
        // The launch's own start and velocity are overwritten, so the expected values do not
        // depend on where the thrower stands or how the shot was set up.
        Trajectory &pos = rocket->s.lerp.pos;
        pos.trBase[0] = 0;
        pos.trBase[1] = 0;
        pos.trBase[2] = 100;
        pos.trDelta[0] = kSpeed;
        pos.trDelta[1] = pos.trDelta[2] = 0;
        return rocket;
    }
    static Vec3 Velocity(const GameEntity *rocket)
    {
        const float *v = rocket->s.lerp.pos.trDelta;
        return {v[0], v[1], v[2]};
    }
};

TEST_F(AttractorTest, OneSlotBendsTheFlightAndNeverChangesTheSpeed)
{
    struct Case
    {
        const char *name;
        bool attractor;
        Vec3 point;
        Vec3 sign;   // of the velocity's change on each axis
    };
    // Whatever bends the flight also lowers the x speed: the total stays at 1000, so speed gained
    // sideways is taken from the forward axis. That is the -1 on x in each bending row.
    const Case cases[] = {
        {"attractor on the flight line", true, {500, 0, 100}, {0, 0, 0}},
        {"attractor to the left", true, {500, 200, 100}, {-1, 1, 0}},
        {"attractor below", true, {500, 0, -100}, {-1, 0, -1}},
        {"repulsor on the flight line: straight up", false, {500, 0, 100}, {-1, 0, 1}},
        {"repulsor above: up, not down", false, {500, 0, 300}, {-1, 0, 1}},
        {"repulsor to the left: pushed right", false, {500, 200, 100}, {-1, -1, 0}},
        {"repulsor below: pushed up", false, {500, 0, -100}, {-1, 0, 1}},
        {"attractor behind", true, {-500, 200, 100}, {0, 0, 0}},
        {"repulsor abeam", false, {0, 200, 100}, {0, 0, 0}},
        {"attractor beyond its range", true, {1500, 200, 100}, {0, 0, 0}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        G_ClearMissileAttractors();
        // With a range of 1200 the points about 500 away are within reach. The one behind is too,
        // so its direction rules it out, while the one at x = 1500 is ruled out by distance.
        Place(c.attractor, c.point, 500, 1200);
        GameEntity *rocket = Rocket();
        G_MissileApplyAttractors(rocket);
        const Vec3 v = Velocity(rocket);
        const Vec3 change = {v.x - kSpeed, v.y, v.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            SCOPED_TRACE(axis);
            const float sign = c.sign[axis];
            if (sign == 0)
                EXPECT_NEAR(0.0f, change[axis], 0.001f);
            else
                EXPECT_GT(change[axis] * sign, 0.0f);
        }
        EXPECT_NEAR(kSpeed, Vec3Length(v), 0.01f);
        // The rocket's angles are compared when it was turned; an unbent rocket is not held to
        // them.
        if (c.sign.x || c.sign.y || c.sign.z)
        {
            Vec3 angles;
            Vec3ToAngles(v, angles);
            EXPECT_NEAR(angles.x, rocket->s.lerp.apos.trBase[0], 0.001f);
            EXPECT_NEAR(angles.y, rocket->s.lerp.apos.trBase[1], 0.001f);
        }
        G_FreeEntity(rocket);
    }
}

TEST_F(AttractorTest, ARepulsorOnTheLinePushesWithItsFullStrengthScaledByItsRange)
{
    // k = -1 on the line: the push is strength x (1 - distance / maxDist).
    Place(false, {500, 0, 100}, 400, 1000);
    GameEntity *rocket = Rocket();
    G_MissileApplyAttractors(rocket);
    // 400 x 0.5 x 0.05 = 10 against a forward speed of 1000, a turn of about 0.01 radians. Angles
    // are compared, not components, because the velocity is scaled back to full speed after the
    // push.
    const float push = 400 * (1 - 500.0f / 1000.0f) * 0.05f;
    const Vec3 v = Velocity(rocket);
    EXPECT_NEAR(atan2f(push, kSpeed), atan2f(v.z, v.x), 0.0001f);
}

TEST_F(AttractorTest, AnAttractorNeverTurnsTheMissilePastItInOneFrame)
{
    // A huge strength is capped at projectileSpeed x (l / a) x 20.
    Place(true, {500, 50, 100}, 1e9f, 1000);
    GameEntity *rocket = Rocket();
    G_MissileApplyAttractors(rocket);
    const Vec3 v = Velocity(rocket);
    // 1000 x 0.1 x 20 x 0.05 = 100. The factors 20 and 0.05 cancel, so the angle of 100 to 1000
    // equals that of 50 to 500: the missile points right at the attractor and no further.
    const float capped = kSpeed * (50.0f / 500.0f) * 20 * 0.05f;
    EXPECT_NEAR(atan2f(capped, kSpeed), atan2f(v.y, v.x), 0.0001f);
    EXPECT_LE(atan2f(v.y, v.x), atan2f(50, 500) + 1e-6f) << "at most onto the attractor";
}

TEST_F(AttractorTest, ADriftingProjectileBendsTowardAnAttractorOnAnEntity)
{
    WeaponDef &rocket = Weapon(gmissiletest::ROCKET);
    rocket.destabilizeDistance = 50;
    rocket.destabilizationRateTime = 10;
    // No curvature of its own, so movement to the side is left to the attractor.
    rocket.destabilizationCurvatureMax = 0;
    rocket.projImpactExplode = 0;
    GameEntity *beacon = G_Spawn();
    // The missile starts at y = -2500, so the beacon lies 200 to its side and 3000 ahead.
    const Vec3 at = {1500, -2300, 100};
    G_SetOrigin(beacon, &at.x);
    Place(true, at, 3000, 5000, beacon->s.number);
    // Place fills the slot alone; this flag on the entity goes with its release in G_FreeEntity.
    beacon->flags |= MISSILE_FL_ATTRACTED;
    Vec3 dir = {1, 0, 0};
    GameEntity *missile = G_FireRocket(Thrower(), gmissiletest::ROCKET, {-1500, -2500, 100}, dir, {0, 0, 0}, nullptr,
                                       nullptr);
    float lastY = missile->currentOrigin.y;
    bool bent = false;
    // The loop ends early once the missile is freed or stops being one, as its fields then no
    // longer describe a flight.
    for (int frame = 0; frame < 40 && missile->inUse && missile->s.eType == ET_MISSILE; ++frame)
    {
        Step(missile);
        EXPECT_GE(missile->currentOrigin.y, lastY - 0.001f);
        // Stays true once y has moved by more than 1 unit, so rounding noise does not count as a
        // bend.
        bent = bent || missile->currentOrigin.y > -2500 + 1;
        lastY = missile->currentOrigin.y;
        if (missile->flags & MISSILE_FL_DESTABILIZING)
        {
            EXPECT_NEAR(kSpeed, Vec3Length(Velocity(missile)), 0.01f);
        }
    }
    EXPECT_TRUE(bent);
    // Freed, the beacon takes its slot with it; the slot is the next one taken.
    G_FreeEntity(beacon);
    EXPECT_EQ(0, g_missileAttractors[0].inUse);
    EXPECT_EQ(0, Place(false, at, 1, 1));
}
}   // namespace
