// Missiles in flight over the box world: bounces and rest, projectile
// grenades that go off head-on, duds, water, fire bottles, sky and glass,
// the removal far outside the map and the flight prediction.
#include "tests/game/weapon/g_missile_fixture.h"

#include <math.h>
#include <string.h>

#include "ai/ai.h"
#include "game/g_init_seams.h"
#include "game/g_sentient.h"
#include "game/g_taglink.h"
#include "game/weapon/g_missile_local.h"

using namespace gmissiletest;

namespace
{
// A world hit of the floor (or a wall) for the bounce rule alone.
TraceResult SurfaceHit(const Vec3 &normal, int hitEntity = ENTITYNUM_WORLD)
{
    TraceResult trace;
    CM_ClearTraceResult(&trace);
    trace.fraction = 0.5f;
    trace.normal = normal;
    trace.surfaceFlags = SURF_TYPE_WOOD << 20;
    // World hits leave hitType and hitId as the clear left them. An entity hit needs both, or the
    // bounce could not tell another grenade from the floor.
    if (hitEntity != ENTITYNUM_WORLD)
    {
        trace.hitType = CM_TRACE_HIT_ENTITY;
        trace.hitId = (uint16_t)hitEntity;
    }
    return trace;
}

TEST_F(MissileTest, BouncesTakeTheSurfaceFactorsAndSlowGrenadesRestOnFloorsButNeverOnEachOther)
{
    WeaponDef &frag = Weapon(FRAG);
    Bouncy(frag, 0.9f, 0.3f);
    // This grenade is never flown. It only supplies the entity number for the row that lands on
    // another grenade.
    GameEntity *resting = G_FireGrenade(Thrower(), {0, -500, 2}, {0, 0, 0}, FRAG, 0, false, 3000);
    // Bouncy gave 0.9 along the surface and 0.3 into it. So -100 straight down comes back at 30,
    // 100 along the floor keeps 90, and 60 head-on leaves 18, which is under the limit of 20. That
    // last speed rests on a world floor, but not against a wall or on a missile, where the 18 is
    // kept.
    const struct
    {
        Vec3 velocity;
        Vec3 normal;
        bool onMissile;
        bool rests;
        float speedAfter;
        const char *what;
    } cases[] = {
        {{0, 0, -100}, {0, 0, 1}, false, false, 30, "head-on: the perpendicular factor"},
        {{0, 0, -60}, {0, 0, 1}, false, true, 0, "under 20 after the bounce on a floor: at rest"},
        {{100, 0, 0}, {0, 0, 1}, false, false, 90, "glancing: the parallel factor"},
        {{-60, 0, 0}, {1, 0, 0}, false, false, 18, "slow off a wall: no rest"},
        {{0, 0, -60}, {0, 0, 1}, true, false, 18, "on another grenade: no rest"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        GameEntity *grenade = G_FireGrenade(Thrower(), {0, -500, 2}, {0, 0, 0}, FRAG, 0, false, 3000);
        // Cleared first, so that finding the world here after a rest proves the bounce itself
        // wrote it.
        grenade->s.groundEntityNum = ENTITYNUM_NONE;
        Trajectory &pos = grenade->s.lerp.pos;
        // On a linear path the velocity at any time is trDelta itself. Gravity would add to the
        // speed and spoil the exact figures in the table.
        pos.trType = TR_LINEAR;
        pos.trDelta[0] = c.velocity.x;
        pos.trDelta[1] = c.velocity.y;
        pos.trDelta[2] = c.velocity.z;
        G_BounceMissile(grenade, SurfaceHit(c.normal, c.onMissile ? resting->s.number : ENTITYNUM_WORLD));
        EXPECT_EQ(c.rests, pos.trType == TR_STATIONARY);
        if (c.rests)
        {
            EXPECT_EQ(ENTITYNUM_WORLD, grenade->s.groundEntityNum);
            EXPECT_FLOAT_EQ(1.0f, G_MissileState(grenade)->restNormal.z);
        }
        else
        {
            const Vec3 v = {pos.trDelta[0], pos.trDelta[1], pos.trDelta[2]};
            EXPECT_NEAR(c.speedAfter, Vec3Length(v), 0.01f);
        }
        // Checked for the resting row too: whatever the bounce decides, a grenade must never take
        // another grenade as its ground.
        EXPECT_NE(resting->s.number, grenade->s.groundEntityNum);
    }
}

TEST_F(MissileTest, ASurfaceTypePastTheBounceTablesBouncesAsTheDefaultSurface)
{
    WeaponDef &frag = Weapon(FRAG);
    Bouncy(frag, 0.9f, 0.3f);
    GameEntity *grenade = G_FireGrenade(Thrower(), {0, -500, 2}, {0, 0, 0}, FRAG, 0, false, 3000);
    Trajectory &pos = grenade->s.lerp.pos;
    pos.trType = TR_LINEAR;
    pos.trDelta[0] = -100;
    pos.trDelta[1] = pos.trDelta[2] = 0;
    TraceResult hit = SurfaceHit({1, 0, 0});
    // The type sits in the same bits as in SurfaceHit, but 31 lies past the ends of the bounce
    // tables. The lookup has to fall back to the default surface instead of reading beyond them:
    // 100 into the wall times 0.3 comes back as 30.
    hit.surfaceFlags = 31 << 20;
    G_BounceMissile(grenade, hit);
    EXPECT_NEAR(30.0f, pos.trDelta[0], 0.01f);
}

TEST_F(MissileTest, AGrenadeDroppedOnTheFloorComesToRestJustAboveIt)
{
    // The fuse of 10000 equals the 200 frames of 50 ms allowed below, so the grenade has the whole
    // flight to settle before it could go off.
    GameEntity *grenade = G_FireGrenade(Thrower(), {0, -500, 40}, {30, 0, 0}, FRAG, 0, true, 10000);
    Fly(grenade, 200, true);
    ASSERT_EQ(TR_STATIONARY, grenade->s.lerp.pos.trType);
    EXPECT_EQ(ENTITYNUM_WORLD, grenade->s.groundEntityNum);
    EXPECT_NEAR(1.5f, grenade->currentOrigin.z, 0.2f) << "kept clear of the floor";
    EXPECT_FALSE(WithEvent(EV_GRENADE_BOUNCE).empty());
    // The position is copied before flying on, since a resting missile still runs its frames and
    // must not sink or creep during them.
    const Vec3 rested = grenade->currentOrigin;
    Fly(grenade, 5);
    EXPECT_EQ(rested.z, grenade->currentOrigin.z) << "it stays at rest";
}

TEST_F(MissileTest, AProjectileGrenadeGoesOffHeadOnAtSixHundredAndBouncesAtFourHundred)
{
    // At 50 ms a frame these speeds cover 30 and 20 units, so four frames carry either grenade
    // from x 445 past 500. The start at height 200 keeps the floor out of the test.
    const struct
    {
        float speed;
        bool explodes;
    } cases[] = {{600, true}, {400, false}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.speed);
        GameEntity *grenade =
            G_FireGrenade(Thrower(), {445, LANE_WALL, 200}, {c.speed, 0, 0}, PROJECTILE_GRENADE, 0, false, 10000);
        grenade->flags |= MISSILE_FL_NO_DESTABILIZE;
        Fly(grenade, 4);
        if (c.explodes)
        {
            // The exploded missile stays on as a general entity that carries the event and is
            // marked to be freed after it. That is why its pointer can still be read here, and why
            // this branch does not free it.
            EXPECT_EQ(ET_GENERAL, grenade->s.eType);
            EXPECT_TRUE(HasEvent(grenade, EV_GRENADE_EXPLODE));
            EXPECT_TRUE(grenade->eventFlags & EVENTFLAG_FREE_AFTER_EVENT);
        }
        else
        {
            EXPECT_EQ(ET_MISSILE, grenade->s.eType);
            // The flight was along +x, so a negative x speed can only come from the bounce.
            EXPECT_LT(grenade->s.lerp.pos.trDelta[0], 0) << "off the wall";
            G_FreeEntity(grenade);
        }
    }
}

TEST_F(MissileTest, ARocketHittingBeforeItsActivationDistanceIsADudThatHurtsNobody)
{
    Weapon(ROCKET).projectileActivateDist = 300;
    // The target stands at x 450. From 400 that is 50 units away, well short of the activation
    // distance of 300, while from 100 it is 350 away and past it.
    const struct
    {
        float startX;
        int event;
        bool hurts;
    } cases[] = {{400, EV_DUD_EXPLODE, false}, {100, EV_ROCKET_EXPLODE, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.startX);
        GameEntity *target = Target({450, LANE_WALL + 60, 0});
        Vec3 dir = {1, 0, 0};
        GameEntity *rocket =
            G_FireRocket(Thrower(), ROCKET, {c.startX, LANE_WALL, 50}, dir, {0, 0, 0}, nullptr, nullptr);
        Fly(rocket, 20);
        EXPECT_EQ(ET_GENERAL, rocket->s.eType);
        EXPECT_TRUE(HasEvent(rocket, c.event));
        EXPECT_EQ(c.hurts, target->health < 1000);
        // The next row needs a fresh target with its full 1000 health, or damage from an earlier
        // blast would count for it.
        G_FreeEntity(target);
    }
}

TEST_F(MissileTest, ALauncherGrenadeHittingEarlyTurnsDudAtRestAndNeverArms)
{
    Weapon(LAUNCHER_GRENADE).projectileSpeed = 400;
    const WeaponFireParms wp = ShotAlong({420, LANE_WALL, 30}, {1, 0, 0});
    GameEntity *grenade = G_FireGrenadeLauncher(&wp, Thrower(), LAUNCHER_GRENADE, 0);
    // The launcher grenade gets a fuse of 30 seconds, longer than the 300 frames (15 seconds)
    // flown below, so the fuse cannot end the flight.
    EXPECT_EQ(level.time + 30000, grenade->nextthink);
    Fly(grenade, 300, true);
    ASSERT_TRUE(grenade->inUse);
    EXPECT_EQ(TR_STATIONARY, grenade->s.lerp.pos.trType);
    // The travelled distance doubles as the dud mark: a special value replaces the count, and the
    // last check of this test relies on a dud staying below zero.
    EXPECT_EQ(MISSILE_TRAVELLED_DUD, G_MissileState(grenade)->travelled);
    EXPECT_TRUE(HasEvent(grenade, EV_CHANGE_TO_DUD));
    EXPECT_TRUE(grenade->eventFlags & EVENTFLAG_FREE_AFTER_EVENT);
    // Thrown again from the rest, far past the distance, it stays a dud.
    grenade->s.lerp.pos.trType = TR_GRAVITY;
    // A trajectory is evaluated from the time elapsed since trTime. With the old time the first
    // frame would jump ahead by however long the grenade had flown and lain.
    grenade->s.lerp.pos.trTime = level.time;
    grenade->s.lerp.pos.trDelta[0] = -400;
    grenade->s.lerp.pos.trDelta[2] = 300;
    Fly(grenade, 40);
    EXPECT_LT(G_MissileState(grenade)->travelled, 0.0f);
}

TEST_F(MissileTest, UnderWaterTheEffectShowsAtTheSurfaceOnlyWithinTheDepthLimit)
{
    // Depth is measured down from WATER_TOP and compared with the dvar. 70 deep shows nothing with
    // a limit of 60 but does with 80, so the limit decides and not the depth alone.
    const struct
    {
        float depth;
        float limit;
        bool effect;
    } cases[] = {{50, 60, true}, {70, 60, false}, {70, 80, true}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.depth);
        Dvar_SetFloat(missileDvars.missileWaterMaxDepth, c.limit, DVAR_SOURCE_INTERNAL);
        GameEntity *grenade =
            G_FireGrenade(Thrower(), {0, LANE_WATER, WATER_TOP - c.depth}, {0, 0, 0}, FRAG, 0, false, 3000);
        // Called directly, without a flight, so the grenade is still at exactly the depth given in
        // the row.
        G_ExplodeMissile(grenade);
        EXPECT_FALSE(grenade->inUse);
        // The frag is freed and another entity carries its effect, so the effect is looked up by
        // its event and not through the grenade pointer.
        const std::vector<GameEntity *> effects = WithEvent(EV_GRENADE_EXPLODE);
        ASSERT_EQ(c.effect ? 1u : 0u, effects.size());
        if (c.effect)
        {
            EXPECT_NEAR(WATER_TOP, effects[0]->currentOrigin.z, 0.25f) << "at the surface";
            EXPECT_EQ(20, effects[0]->s.surfType);
            // An effect left over from the first row would be counted in the second, which expects
            // none.
            G_FreeEntity(effects[0]);
        }
    }
}

TEST_F(MissileTest, ARocketExplodingDeepUnderWaterIsADudEvent)
{
    Vec3 down = {0, 0, -1};
    // The rocket starts 20 units below the surface and points down, so it is under water for its
    // whole flight.
    GameEntity *rocket =
        G_FireRocket(Thrower(), ROCKET, {0, LANE_WATER, WATER_TOP - 20}, down, {0, 0, 0}, nullptr, nullptr);
    Fly(rocket, 10);
    EXPECT_EQ(ET_GENERAL, rocket->s.eType);
    EXPECT_TRUE(HasEvent(rocket, EV_DUD_EXPLODE));
    EXPECT_EQ(20, rocket->s.surfType);
}

TEST_F(MissileTest, AFireBottleFloatsOnWaterAndSpreadsBlobsOnLand)
{
    GameEntity *target = Target({0, LANE_WATER + 50, 0});
    // At 400 down the bottle covers 20 units a frame and meets the surface, 60 below, in about
    // three of the ten frames.
    GameEntity *wet = G_FireGrenade(Thrower(), {0, LANE_WATER, WATER_TOP + 60}, {0, 0, -400}, MOLOTOV, 0, false, 10000);
    Fly(wet, 10);
    EXPECT_TRUE(HasEvent(wet, EV_MOLOTOV_FLOAT));
    EXPECT_EQ(1000, target->health) << "no damage from a bottle in water";
    EXPECT_EQ(0u, Missiles().size()) << "and no blobs";

    // Set only now, for the bottle on land. The count of zero above has to hold whatever the
    // number of blobs is.
    Dvar_SetInt(missileDvars.missileMolotovBlobNum, 3, DVAR_SOURCE_INTERNAL);
    GameEntity *dry = G_FireGrenade(Thrower(), {0, -500, 60}, {0, 0, -400}, MOLOTOV, 0, false, 10000);
    Fly(dry, 10);
    EXPECT_TRUE(HasEvent(dry, EV_FIRE_EXPLODE));
    int blobs = 0;
    // Counted by weapon, so that another missile in the list cannot be taken for a blob.
    for (GameEntity *missile : Missiles())
        blobs += missile->s.weapon == NAPALM_BLOB;
    EXPECT_EQ(3, blobs);
}

TEST_F(MissileTest, AFireBlobLeavesATimedFireEntity)
{
    Dvar_SetFloat(missileDvars.missileMolotovBlobTime, 1.5f, DVAR_SOURCE_INTERNAL);
    GameEntity *blob = G_FireGrenade(Thrower(), {0, -500, 30}, {0, 0, -400}, NAPALM_BLOB, 0, false, 10000);
    Weapon(NAPALM_BLOB).projImpactExplode = 1;
    Fly(blob, 10);
    EXPECT_FALSE(blob->inUse) << "the blob missile is freed at once";
    const std::vector<GameEntity *> fires = WithEvent(EV_FIRE_EXPLODE);
    ASSERT_EQ(1u, fires.size());
    EXPECT_EQ(MISSILE_HANDLER_TIMED_EFFECT, fires[0]->handler);
    // 1.5 seconds become 1500 ms from the impact. The exact match needs level.time to still be the
    // time of the impact, so Fly has to stop as soon as the blob is freed.
    EXPECT_EQ(level.time + 1500, fires[0]->s.time2);
    // An exact comparison and not a bit test: a further flag on the fire entity fails it as well.
    EXPECT_EQ((uint32_t)(MISSILE_EF_HIDDEN | MISSILE_EF_TIMED | MISSILE_EF_NEW_EFFECT),
              (uint32_t)fires[0]->s.lerp.eFlags);
}

TEST_F(MissileTest, SkyLetsMissilesThroughAndGlassBreaksOnTheirWay)
{
    Vec3 dir = {1, 0, 0};
    GameEntity *skyward = G_FireRocket(Thrower(), ROCKET, {460, LANE_SKY, 100}, dir, {0, 0, 0}, nullptr, nullptr);
    Fly(skyward, 3);
    // Still being a missile tells passing through the sky apart from exploding against it.
    ASSERT_EQ(ET_MISSILE, skyward->s.eType);
    EXPECT_GT(skyward->currentOrigin.x, 501) << "through the sky";

    // The pane has 100 health and the rocket takes 30, which leaves 70. The glass survives the hit
    // and the rocket flies on all the same.
    Weapon(ROCKET).damage = 30;
    GameEntity *pane = GlassPane(100);
    dir = {1, 0, 0};
    GameEntity *rocket = G_FireRocket(Thrower(), ROCKET, {220, LANE_GLASS, 100}, dir, {0, 0, 0}, nullptr, nullptr);
    Fly(rocket, 3);
    ASSERT_EQ(ET_MISSILE, rocket->s.eType);
    EXPECT_GT(rocket->currentOrigin.x, 302) << "through the glass";
    EXPECT_EQ(70, pane->health);
    // With its contents left at zero the pane would no longer stop later traces.
    EXPECT_NE(0, pane->contents) << "the pane's contents are put back";
}

TEST_F(MissileTest, AMissileFarOutsideTheMapIsRemoved)
{
    GameEntity *grenade = G_FireGrenade(Thrower(), {0, 0, 50}, {0, 0, 0}, FRAG, 0, false, 3000);
    // Only currentOrigin is moved; the trajectory still starts at the origin. The position printed
    // is the one set here, so the removal is decided on currentOrigin before the missile moves.
    grenade->currentOrigin = {140000, 5, 50};
    Step(grenade);
    EXPECT_FALSE(grenade->inUse);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("Removing missile at position  ( 140000.000000, 5.000000, 50.000000 )\n"));
}

TEST_F(MissileTest, ThePredictionLandsWhereTheFlightLandsAndLeavesTheMissileAsItWas)
{
    GameEntity *grenade = G_FireGrenade(Thrower(), {0, -500, 100}, {150, 40, 120}, FRAG, 0, false, 20000);
    GameEntity before;
    // The whole entity is copied byte by byte, so the memcmp below catches a change in any field
    // the prediction might forget to restore.
    memcpy(&before, grenade, sizeof(before));
    Vec3 landing = {0, 0, 0};
    int stopTime = 0;
    // 15000 ms is the span of the 300 frames flown below, and the fuse of 20000 outlasts both, so
    // prediction and flight can only end by coming to rest.
    const int next = G_PredictMissile(grenade, 15000, &landing, &stopTime);
    EXPECT_EQ(0, memcmp(&before, grenade, sizeof(before)));
    EXPECT_EQ(grenade->nextthink, next);
    const int startTime = level.time;
    Fly(grenade, 300, true);
    ASSERT_EQ(TR_STATIONARY, grenade->s.lerp.pos.trType);
    EXPECT_NEAR(grenade->currentOrigin.x, landing.x, 0.5f);
    EXPECT_NEAR(grenade->currentOrigin.y, landing.y, 0.5f);
    EXPECT_NEAR(grenade->currentOrigin.z, landing.z, 0.5f);
    EXPECT_GT(stopTime, startTime);
    // The allowance of 50 ms is one frame.
    EXPECT_NEAR(level.time, stopTime, 50) << "the frame the flight came to rest in";

    // Into the sky there is no landing.
    Vec3 untouched = {7, 7, 7};
    GameEntity *lob = G_FireGrenade(Thrower(), {460, LANE_SKY, 100}, {600, 0, 0}, FRAG, 0, false, 20000);
    // Without a landing the result is 0 and the output vector is not written, so a caller has to
    // test the result before using the position. The sevens make a write visible.
    EXPECT_EQ(0, G_PredictMissile(lob, 2000, &untouched, &stopTime));
    EXPECT_EQ(7, untouched.x);
}

TEST_F(MissileTest, AFragGoesOffAtTheEndOfItsFuseHurtingWhatIsNear)
{
    GameEntity *target = Target({100, -500, 0});
    GameEntity *grenade = G_FireGrenade(Thrower(), {0, -500, 2}, {0, 0, 0}, FRAG, 0, false, 200);
    // The fuse of 200 ms runs out in four frames; ten leave some to spare.
    Fly(grenade, 10);
    EXPECT_FALSE(grenade->inUse);
    EXPECT_LT(target->health, 1000);
    EXPECT_EQ(1u, WithEvent(EV_GRENADE_EXPLODE).size());
}

TEST_F(MissileTest, AHeavyExplosiveGrenadeAtTheEndOfItsFuseHurtsAsAnExplosive)
{
    const struct
    {
        int explosionType;
        int meansOfDeath;
    } cases[] = {{PROJ_EXPLODE_HEAVY, MOD_EXPLOSIVE}, {PROJ_EXPLODE_GRENADE, MOD_GRENADE_SPLASH}};
    float y = -500;
    for (const auto &c : cases)
    {
        // Each blast away from the last one's effect entity.
        y -= 600;
        Weapon(FRAG).projExplosionType = c.explosionType;
        GameEntity *target = Target({100, y, 0});
        GameEntity *grenade = G_FireGrenade(Thrower(), {0, y, 2}, {0, 0, 0}, FRAG, 0, false, 200);
        // Reset for each row, so that a value from an earlier blast cannot pass for this one.
        g_frameSeamCalls.lastDamageMeansOfDeath = -1;
        Fly(grenade, 10);
        EXPECT_LT(target->health, 1000);
        EXPECT_EQ(c.meansOfDeath, g_frameSeamCalls.lastDamageMeansOfDeath) << c.explosionType;
    }
}

TEST_F(MissileTest, SmokeWaitsForTheGrenadeToLandUnlessItIsADecoy)
{
    GameEntity *smoke = G_FireGrenade(Thrower(), {0, -500, 300}, {0, 0, 0}, SMOKE, 0, false, 100);
    G_ExplodeMissile(smoke);
    EXPECT_TRUE(smoke->inUse) << "still in the air";
    // In the air the smoke grenade is not exploded but given another think. The value compared is
    // the plain number 50, without level.time added.
    EXPECT_EQ(50, smoke->nextthink);
    // One millisecond over a minute, the point at which waiting for the ground is given up and the
    // grenade removed.
    level.time += 60001;
    G_ExplodeMissile(smoke);
    EXPECT_FALSE(smoke->inUse) << "removed a minute after its fuse was set";

    // Same weapon, height and fuse as before: the name alone makes the difference, and a decoy
    // goes off in the air at the first call.
    Name(SMOKE, "Zombie_Decoy");
    GameEntity *decoy = G_FireGrenade(Thrower(), {0, -500, 300}, {0, 0, 0}, SMOKE, 0, false, 100);
    G_ExplodeMissile(decoy);
    EXPECT_FALSE(decoy->inUse);
}

TEST_F(MissileTest, AHolderWithoutAnInhandTagIsToldAndTheGrenadeGoesOffWhereItIs)
{
    GameEntity *holder = Thrower({10, -700, 0});
    holder->actor = &g_actors[0];
    GameEntity *grenade = G_FireGrenade(Thrower(), {10.7f, -700.2f, 40.9f}, {0, 0, 0}, FRAG, 0, false, 3000);
    G_MissileState(grenade)->heldBy = holder;
    grenade->svFlags |= MISSILE_SVF_HELD;
    G_ExplodeMissile(grenade);
    // The actor is taken off the holder before the checks, because a failing ASSERT leaves the
    // test at once and would skip it.
    holder->actor = nullptr;
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Missing tag [tag_inhand] on entity ["))
        << testconsole::g_console;
    EXPECT_FALSE(grenade->inUse);
    const std::vector<GameEntity *> effects = WithEvent(EV_GRENADE_EXPLODE);
    ASSERT_EQ(1u, effects.size()) << "the explosion goes on";
    // The coordinates are cut toward zero: 10.7 gives 10, -700.2 gives -700 (rounding down would
    // give -701) and 40.9 gives 40. The holder stands at 10, -700, 0, so it is the height that
    // shows the grenade's place was used and not his.
    EXPECT_EQ(10, effects[0]->currentOrigin.x) << "at the grenade, in whole units";
    EXPECT_EQ(-700, effects[0]->currentOrigin.y);
    EXPECT_EQ(40, effects[0]->currentOrigin.z);
}
}   // namespace

namespace
{
TEST_F(MissileTest, AProjectileGrenadeGoesOffOnABodyAtAnySpeed)
{
    GameEntity *body = Target({600, -500, 0});
    Sentient sentient = {};
    body->sentient = &sentient;
    // 200 is below even the 400 that bounces off a wall, so speed cannot be what sets it off. At
    // 10 units a frame, ten frames cover the 80 to the body.
    GameEntity *grenade =
        G_FireGrenade(Thrower(), {520, -500, 50}, {200, 0, 0}, PROJECTILE_GRENADE, 0, false, 10000);
    grenade->flags |= MISSILE_FL_NO_DESTABILIZE;
    Fly(grenade, 10);
    // The sentient is a local of this test, so the body must not keep a pointer to it once the
    // test returns.
    body->sentient = nullptr;
    EXPECT_EQ(ET_GENERAL, grenade->s.eType) << "a body counts as flesh";
    EXPECT_TRUE(HasEvent(grenade, EV_GRENADE_EXPLODE));
}

TEST_F(MissileTest, APlayerRidingAVehicleDoesNotHitItWithHisOwnMissile)
{
    GameEntity *vehicle = Target({-2000, -2000, 0});
    ASSERT_TRUE(G_EntLinkTo(player, vehicle, 0));
    Vec3 dir = {1, 0, 0};
    GameEntity *rocket = G_FireRocket(player, ROCKET, {-2000, -2000, 50}, dir, {0, 0, 0}, nullptr, nullptr);
    EXPECT_EQ(player->s.number, G_MissilePassEntity(rocket)) << "on foot (or on a turret) the owner is passed";
    // The link to the vehicle was there for the first call too. This bit is the one thing that
    // changes between the calls, so being linked is not enough to pass the vehicle.
    player->client->ps.eFlags |= 0x4000;
    EXPECT_EQ(vehicle->s.number, G_MissilePassEntity(rocket));
    // Flag and link are both undone, as the player was not made by this test.
    player->client->ps.eFlags &= ~0x4000;
    G_EntUnlink(player);
}
}   // namespace
