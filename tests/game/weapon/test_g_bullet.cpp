// Bullets over a world of thin walls: where a shot without spread goes, the
// pellets' pattern, penetration with its lowered damage, the count of
// penetrations, the simple bullet's 12 segments, passing a player hit at the
// edge of its box, the impact events and the hit flags.
#include "tests/game/weapon/g_bullet_fixture.h"

#include "server/sv_temp_entities.h"

#include <math.h>

#include <algorithm>
#include <set>
#include <utility>

#include "core/com_geometry.h"
#include "core/com_math.h"
#include "game/g_taglink.h"

using namespace gbullettest;

namespace
{
// The player's rifle bullet along the open lane to x 1000, quiet (no gunshot event).
BulletFireParams OpenLaneSegment(const GameEntity *player)
{
    BulletFireParams bp = {};
    bp.weaponEntIndex = player->s.number;
    bp.ignoreEntIndex = player->s.number;
    bp.damageMultiplier = 0.5f;
    bp.methodOfDeath = MOD_RIFLE_BULLET;
    bp.end = {1000, LANE_OPEN, LANE_Z};
    bp.start = bp.origStart = {0, LANE_OPEN, LANE_Z};
    bp.dir = {1, 0, 0};
    return bp;
}

TEST_F(BulletTest, AShotWithoutSpreadGoesExactlyAlongForwardTo8192)
{
    fstest::SetDvar("ai_friendlySuppression", "1");
    GiveShooterSentient();
    // Actors of each team where the bullet ends at 8000, and two beside the
    // muzzle, off the bullet's line.
    Actor *ally = Hearer(0, SENTIENT_TEAM_ALLIES, {7990, LANE_OPEN + 20, 0});
    Actor *axis = Hearer(1, SENTIENT_TEAM_AXIS, {7990, LANE_OPEN - 20, 0});
    Actor *neutral = Hearer(2, SENTIENT_TEAM_NEUTRAL, {7990, LANE_OPEN + 40, 0});
    Actor *axisBeside = Hearer(3, SENTIENT_TEAM_AXIS, {0, LANE_OPEN + 500, 0});
    Actor *allyBeside = Hearer(4, SENTIENT_TEAM_ALLIES, {0, LANE_OPEN - 500, 0});
    Shoot(LANE_OPEN, PISTOL);
    EXPECT_FALSE(HeardBullet(ally)) << "nothing hit within 8192 units, nothing to report";

    // A target at 8000 on the line is met at its face, dead centre.
    GameEntity *target = Target({8016, LANE_OPEN, 0});
    Forget();
    Shoot(LANE_OPEN, PISTOL);
    EXPECT_EQ(1000 - 30, target->health);
    EXPECT_TRUE(HeardBullet(ally));
    EXPECT_TRUE(HeardBullet(axis));
    EXPECT_TRUE(HeardBullet(neutral)) << "friendly suppression: every team";
    // The ally keeps the line as a friendly block: its perpendicular is the
    // line's run from 200 units behind the muzzle to the face, along the lane.
    const ActorSuppressor &block = ally->suppressors[0];
    EXPECT_EQ(1, block.friendly);
    EXPECT_FLOAT_EQ(0.0f, block.normal[0]);
    EXPECT_NEAR(8200.0f, fabsf(block.normal[1]), 0.2f);
    EXPECT_FLOAT_EQ(LANE_OPEN, block.distance / block.normal[1]);
    EXPECT_FLOAT_EQ(0.15f, axis->suppressionmeter) << "the enemy is suppressed";
    EXPECT_TRUE(HeardShot(axisBeside)) << "the enemy hears the shot";
    EXPECT_FALSE(HeardShot(allyBeside));
    EXPECT_EQ(1u << PISTOL, bg_weaponTable.firedWeapons[0][0] & (1u << PISTOL)) << "the weapon counts as fired";
    EXPECT_EQ(0, g_frameSeamCalls.lastDamageFlags);
    EXPECT_EQ(MOD_PISTOL_BULLET, g_frameSeamCalls.lastDamageMeansOfDeath);

    // A silenced, armour-piercing weapon: its shot carries 128 units, not 2048.
    Weapon(PISTOL).silenced = 1;
    Weapon(PISTOL).armorPiercing = 1;
    Actor *axisClose = Hearer(5, SENTIENT_TEAM_AXIS, {0, LANE_OPEN + 110, 0});
    Forget();
    Shoot(LANE_OPEN, PISTOL);
    EXPECT_TRUE(HeardShot(axisClose));
    EXPECT_FALSE(HeardShot(axisBeside));
    EXPECT_EQ(BULLET_DAMAGE_ARMOR_PIERCING, g_frameSeamCalls.lastDamageFlags);
}

TEST_F(BulletTest, PelletsFollowTheSeedOfGameTimeAndIndex)
{
    WeaponDef &shotgun = Weapon(SHOTGUN);
    shotgun.weaponClass = WEAPCLASS_SPREAD;
    shotgun.shotCount = 4;
    shotgun.minDamageRange = 1000;
    shotgun.maxDamageRange = 100;
    shotgun.damage = 10;
    shotgun.minDamage = 10;
    GiveShooterSentient();
    fstest::SetDvar("ai_friendlySuppression", "0");

    // Where each pellet met the wall at x 900, by its impact, sorted.
    auto hits = [&](int gameTime)
    {
        FreeEvents();
        Shoot(LANE_SPREAD, SHOTGUN, 10.0f, gameTime);
        std::vector<std::pair<float, float>> points;
        for (const GameEntity *impact : Events(EV_BULLET_HIT))
        {
            EXPECT_NEAR(900.0f, impact->currentOrigin.x, 1.0f);
            points.push_back({impact->currentOrigin.y - LANE_SPREAD, impact->currentOrigin.z - LANE_Z});
        }
        std::sort(points.begin(), points.end());
        return points;
    };
    const std::vector<std::pair<float, float>> first = hits(7000);
    ASSERT_EQ(4u, first.size());
    EXPECT_EQ(first, hits(7000)) << "the same time repeats the pattern";
    EXPECT_NE(first, hits(7001));
    const float spreadDistance = tanf(10.0f * COM_DEG2RAD) * 1000.0f;
    std::set<std::pair<float, float>> distinct(first.begin(), first.end());
    EXPECT_EQ(4u, distinct.size()) << "every pellet has its own seed";
    for (int i = 0; i < 4; ++i)
    {
        // The pellets reach 1000 units; each meets the wall nine tenths of the way, where its seed says.
        uint32_t seed = 7000u + (uint32_t)i;
        float right, up;
        Bullet_RandomSpread(&seed, &right, &up);
        const std::pair<float, float> expected = {-right * spreadDistance * 0.9f, up * spreadDistance * 0.9f};
        bool found = false;
        for (const auto &p : first)
            found |= fabsf(p.first - expected.first) <= 1.0f && fabsf(p.second - expected.second) <= 1.0f;
        EXPECT_TRUE(found) << "pellet " << i << " at " << expected.first << ", " << expected.second;   // right is -y
    }

    // Without friendly suppression a player's bullet is heard by both sides, not by the neutral.
    Actor *ally = Hearer(0, SENTIENT_TEAM_ALLIES, {890, LANE_SPREAD + 20, 0});
    Actor *axis = Hearer(1, SENTIENT_TEAM_AXIS, {890, LANE_SPREAD - 20, 0});
    Actor *neutral = Hearer(2, SENTIENT_TEAM_NEUTRAL, {890, LANE_SPREAD, 0});
    Shoot(LANE_SPREAD, SHOTGUN, 0.0f, 7000);
    EXPECT_TRUE(HeardBullet(ally));
    EXPECT_TRUE(HeardBullet(axis));
    EXPECT_FALSE(HeardBullet(neutral));
}

TEST_F(BulletTest, APenetratingBulletCrossesAThinWallWithItsDamageLowered)
{
    GameEntity *target = Target({316, LANE_WALLS, 0});
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    Shoot(LANE_WALLS, RIFLE);
    // Medium wood is 12 deep. The traces stop an eighth of a unit short of
    // each face, so the 2 units of wall measure 2.25: 1 - 2.25 / 12 of 60.
    EXPECT_EQ(1, g_frameSeamCalls.damageCount);
    EXPECT_EQ(48, g_frameSeamCalls.lastDamage);
    EXPECT_EQ(BULLET_DAMAGE_PENETRATION, g_frameSeamCalls.lastDamageFlags);
    EXPECT_EQ(MOD_RIFLE_BULLET, g_frameSeamCalls.lastDamageMeansOfDeath);
    EXPECT_EQ(1000 - 48, target->health);
    // The exit is nearer the entry than "bullet_penetrationMinFxDist": only the entry hole is drawn.
    EXPECT_EQ(1u, Events(EV_BULLET_HIT).size());
    FreeEvents();

    // Drawn from 1 unit on: the entry hole, the exit hole and the hit on the target.
    fstest::SetDvar("bullet_penetrationMinFxDist", "1");
    Shoot(LANE_WALLS, RIFLE);
    const std::vector<GameEntity *> impacts = Events(EV_BULLET_HIT);
    ASSERT_EQ(3u, impacts.size());
    EXPECT_EQ(199.0f, impacts[0]->currentOrigin.x) << "carriers stand on whole units";
    EXPECT_EQ(0, impacts[0]->s.un1);
    EXPECT_EQ(202.0f, impacts[1]->currentOrigin.x);
    EXPECT_EQ(BULLET_IMPACT_EXIT, impacts[1]->s.un1);
    EXPECT_EQ(DirToByte({1, 0, 0}), impacts[1]->s.eventParm) << "the exit faces along the bullet";
    EXPECT_EQ(target->s.number, impacts[2]->s.groundEntityNum);

    // The penetration perk doubles the depth ("perk_bulletPenetrationMultiplier" 2): 1 - 2.25 / 24.
    player->client->ps.perks |= 0x40;
    target->health = 1000;
    Shoot(LANE_WALLS, RIFLE);
    EXPECT_EQ(1000 - 54, target->health);
    player->client->ps.perks = 0;
    FreeEvents();

    // Nor does a penetrating bullet reach a player behind the wall.
    GameEntity *other = Begin(1);
    other->client->ps.origin[0] = 260;
    other->client->ps.origin[1] = LANE_WALLS;
    other->currentOrigin = {260, LANE_WALLS, 0};
    SV_LinkEntity(other);
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    Shoot(LANE_WALLS, RIFLE);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);
    SV_UnlinkEntity(other);
    other->client = nullptr;
    FreeEvents();

    // A simple bullet stops at the wall.
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    Shoot(LANE_WALLS, RIFLE);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_MEDIUM;
    fstest::SetDvar("bullet_penetrationEnabled", "0");
    Shoot(LANE_WALLS, RIFLE);
    EXPECT_EQ(0, g_frameSeamCalls.damageCount) << "penetration switched off";
}

TEST_F(BulletTest, PenetrationCountLimitsTheSurfacesCrossed)
{
    GameEntity *target = Target({716, LANE_WALLS, 0});
    struct Case
    {
        const char *count;
        int damage;   // to the target behind three walls (each takes 2.25 / 12); 0: not reached
    } cases[] = {{"0", 0}, {"2", 0}, {"3", 26}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.count);
        fstest::SetDvar("penetrationCount", c.count);
        target->health = 1000;
        FreeEvents();
        Shoot(LANE_WALLS, RIFLE);
        EXPECT_EQ(1000 - c.damage, target->health);
    }
    // With no penetration the bullet stops at the first wall like a simple
    // one: its line runs from 200 behind the muzzle to the wall at 200, and
    // nobody past the wall hears a bullet go on.
    fstest::SetDvar("penetrationCount", "0");
    GiveShooterSentient();
    Actor *nearWall = Hearer(0, SENTIENT_TEAM_ALLIES, {190, LANE_WALLS + 20, 0});
    Actor *pastWall = Hearer(1, SENTIENT_TEAM_ALLIES, {390, LANE_WALLS + 20, 0});
    Shoot(LANE_WALLS, RIFLE);
    EXPECT_TRUE(HeardBullet(nearWall));
    EXPECT_NEAR(400.0f, fabsf(nearWall->suppressors[0].normal[1]), 0.2f);
    EXPECT_FALSE(HeardBullet(pastWall));
}

TEST_F(BulletTest, ASimpleBulletStopsAfterTwelveSegments)
{
    // Eleven pass-through sheets and the target make twelve segments; a
    // twelfth sheet in front leaves the target unhurt.
    GameEntity *nearTarget = Target({100.0f + 50.0f * (SHEET_COUNT - 1) - 20, LANE_SHEETS, 0}, 1000, 4);
    Shoot(LANE_SHEETS, PISTOL);
    EXPECT_EQ(1000 - 30, nearTarget->health);
    SV_UnlinkEntity(nearTarget);
    GameEntity *farTarget = Target({100.0f + 50.0f * SHEET_COUNT, LANE_SHEETS, 0}, 1000, 4);
    Shoot(LANE_SHEETS, PISTOL);
    EXPECT_EQ(1000, farTarget->health);
}

TEST_F(BulletTest, APlayerHitAtTheEdgeOfItsBoxIsPassed)
{
    GameEntity *other = Begin(1);
    Sentient otherSentient = {};
    otherSentient.team = SENTIENT_TEAM_ALLIES;
    other->sentient = &otherSentient;
    other->client->ps.origin[0] = 500;
    other->client->ps.origin[1] = LANE_OPEN;
    other->currentOrigin = {500, LANE_OPEN, 0};
    SV_LinkEntity(other);
    struct Case
    {
        float offset;   // of the bullet's line from the eye, sideways
        bool passed;
    } cases[] = {{0, false}, {7.5f, false}, {-7.5f, false}, {8.5f, true}, {-12, true}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.offset);
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        Shoot(LANE_OPEN + c.offset, PISTOL);
        EXPECT_EQ(c.passed ? 0 : 1, g_frameSeamCalls.damageCount);
        if (!c.passed)
        {
            EXPECT_EQ(other->s.number, g_frameSeamCalls.lastDamageTarget);
        }
        FreeEvents();
    }
    // The hit on the player is the client event with the bullet's start.
    Shoot(LANE_OPEN, PISTOL);
    const std::vector<GameEntity *> hits = Events(EV_BULLET_HIT_CLIENT_SMALL);
    ASSERT_EQ(1u, hits.size());
    const float *start = reinterpret_cast<const float *>(hits[0]->s.lerp.u.anonymous.data);
    EXPECT_EQ(0.0f, start[0]);
    EXPECT_EQ(LANE_OPEN, start[1]);
    EXPECT_EQ(PISTOL, hits[0]->s.weapon);
    EXPECT_EQ(player->s.number, hits[0]->s.otherEntityNum);
    EXPECT_EQ(other->s.number, hits[0]->s.groundEntityNum);
    EXPECT_EQ(SURF_TYPE_FLESH, hits[0]->s.surfType) << "a sentient without surface flags is flesh";
    other->client = nullptr;
}

TEST_F(BulletTest, WorldImpactsCarryTheShotAndClientSideBulletsLeaveThemToTheClients)
{
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    Shoot(LANE_WALLS, RIFLE);
    std::vector<GameEntity *> impacts = Events(EV_BULLET_HIT);
    ASSERT_EQ(1u, impacts.size());
    const GameEntity *hit = impacts[0];
    EXPECT_EQ(199.0f, hit->currentOrigin.x);
    const float *start = reinterpret_cast<const float *>(hit->s.lerp.u.anonymous.data);
    EXPECT_EQ(0.0f, start[0]);
    EXPECT_EQ(LANE_WALLS, start[1]);
    EXPECT_EQ(LANE_Z, start[2]);
    EXPECT_EQ(RIFLE, hit->s.weapon);
    EXPECT_EQ(SURF_TYPE_WOOD, hit->s.surfType);
    EXPECT_EQ(player->s.number, hit->s.otherEntityNum);
    EXPECT_EQ(ENTITYNUM_NONE, hit->s.groundEntityNum) << "the world";
    EXPECT_EQ(DirToByte({-1, 0, 0}), hit->s.eventParm);
    EXPECT_EQ(0, hit->s.un1);
    FreeEvents();

    // With client-side bullets the clients draw world and entity hits; an actor's stays the server's.
    fstest::SetDvar("sv_clientSideBullets", "1");
    GameEntity *box = Target({100, LANE_OPEN, 0});
    Shoot(LANE_WALLS, RIFLE);
    Shoot(LANE_OPEN, RIFLE);
    EXPECT_TRUE(Events(EV_BULLET_HIT).empty());
    alignas(8) static unsigned char fakeActor[64];
    box->actor = reinterpret_cast<Actor *>(fakeActor);
    Shoot(LANE_OPEN, RIFLE);
    box->actor = nullptr;
    ASSERT_EQ(1u, Events(EV_BULLET_HIT).size());
    EXPECT_EQ(box->s.number, Events(EV_BULLET_HIT)[0]->s.groundEntityNum);
}

TEST_F(BulletTest, AHitOnWaterMakesARippleWhileTheWaterDebugIsOn)
{
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    Shoot(LANE_WATER, RIFLE);
    EXPECT_EQ(0, G_CountClientThinkStandinCalls("R_WaterSimAddRipple"));
    fstest::SetDvar("r_watersim_debug", "1");
    Shoot(LANE_WATER, RIFLE);
    Shoot(LANE_WALLS, RIFLE);
    ASSERT_EQ(1, G_CountClientThinkStandinCalls("R_WaterSimAddRipple")) << "wood makes none";
    EXPECT_NEAR(300.0f, G_FindClientThinkStandinCall("R_WaterSimAddRipple")->point[0], 0.2f);
    ASSERT_EQ(3u, Events(EV_BULLET_HIT).size());
    EXPECT_EQ(SURF_TYPE_WATER, Events(EV_BULLET_HIT)[0]->s.surfType);
}

TEST_F(BulletTest, HitFlagsMarkHeadHitsAndKills)
{
    struct Case
    {
        int hitLoc, health, flags;
    } cases[] = {{HITLOC_HEAD, 1000, BULLET_HIT_HEAD},
                 {HITLOC_HELMET, 10, BULLET_HIT_HEAD | BULLET_HIT_KILLED},
                 {HITLOC_NECK, 10, BULLET_HIT_KILLED},
                 {HITLOC_NECK, 1000, 0},
                 {HITLOC_NECK, 0, 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.hitLoc);
        GameEntity *target = Target({200, LANE_OPEN, 0}, c.health);
        const BulletFireParams bp = OpenLaneSegment(player);
        BulletTraceResult br;
        ASSERT_TRUE(Bullet_Trace(&bp, &Weapon(RIFLE), player, &br, 0));
        ASSERT_EQ(target, br.hitEnt);
        br.trace.partGroup = (uint16_t)c.hitLoc;
        int hitFlags = -1;
        Bullet_Process(&bp, &Weapon(RIFLE), player, 0, &br, true, &hitFlags);
        EXPECT_EQ(c.flags, hitFlags);
        const std::vector<GameEntity *> impacts = Events(EV_BULLET_HIT);
        ASSERT_EQ(1u, impacts.size());
        EXPECT_EQ(c.flags, impacts[0]->s.un1) << "the impact carries the flags";
        EXPECT_EQ(c.hitLoc, impacts[0]->s.index);
        FreeEvents();
        if (target->inUse)
            G_FreeEntity(target);
    }
}

// The damage's part is the number of the model struck (0 the entity's own,
// n its n-th attachment), whichever of its bones the trace met.
TEST_F(BulletTest, TheDamagesPartIsTheModelStruckNotItsBone)
{
    GameEntity *target = Target({200, LANE_OPEN, 0});
    const BulletFireParams bp = OpenLaneSegment(player);
    for (int model : {0, 2})
    {
        SCOPED_TRACE(model);
        BulletTraceResult br;
        ASSERT_TRUE(Bullet_Trace(&bp, &Weapon(RIFLE), player, &br, 0));
        ASSERT_EQ(target, br.hitEnt);
        br.trace.modelIndex = (uint16_t)model;
        br.trace.boneIndex = 7;
        int hitFlags = 0;
        g_frameSeamCalls.lastDamagePartIndex = -1;
        Bullet_Process(&bp, &Weapon(RIFLE), player, 0, &br, false, &hitFlags);
        EXPECT_EQ(target->s.number, g_frameSeamCalls.lastDamageTarget);
        EXPECT_EQ(model, g_frameSeamCalls.lastDamagePartIndex);
    }
    G_FreeEntity(target);
}

TEST_F(BulletTest, ASurfaceOfTypeZeroTakesTheDefaultUnlessFlaggedTypeless)
{
    struct Case
    {
        float lane;
        int defaultType, expected;
    } cases[] = {{LANE_PLAIN, SURF_TYPE_GLASS, SURF_TYPE_GLASS},
                 {LANE_PLAIN, 0, SURF_TYPE_DEFAULT},
                 {LANE_NO_TYPE, SURF_TYPE_GLASS, SURF_TYPE_DEFAULT},
                 {LANE_OPEN, SURF_TYPE_GLASS, SURF_TYPE_WOOD}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.lane);
        BulletFireParams bp = {};
        bp.ignoreEntIndex = player->s.number;
        bp.start = {0, c.lane, LANE_Z};
        bp.end = {20000, c.lane, LANE_Z};
        bp.dir = {1, 0, 0};
        BulletTraceResult br;
        ASSERT_TRUE(Bullet_Trace(&bp, &Weapon(RIFLE), player, &br, c.defaultType));
        EXPECT_EQ(c.expected, br.depthSurfaceType);
        EXPECT_EQ(nullptr, br.hitEnt) << "the world";
        EXPECT_NEAR(c.lane == LANE_OPEN ? 10000.0f : 300.0f, br.hitPos.x, 0.2f);
    }
    // The impact the clients draw shows the same type: none on the typeless wall.
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    Shoot(LANE_NO_TYPE, RIFLE);
    ASSERT_EQ(1u, Events(EV_BULLET_HIT).size());
    EXPECT_EQ(SURF_TYPE_DEFAULT, Events(EV_BULLET_HIT)[0]->s.surfType);
    FreeEvents();
    BulletFireParams bp = {};
    bp.ignoreEntIndex = player->s.number;
    bp.start = {0, LANE_OPEN, LANE_Z};
    bp.end = {5000, LANE_OPEN, LANE_Z};
    BulletTraceResult br;
    EXPECT_FALSE(Bullet_Trace(&bp, &Weapon(RIFLE), player, &br, 0));
}
TEST_F(BulletTest, ARifleBulletGoesOnThroughASentientAtHalfDamage)
{
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    GameEntity *front = Target({100, LANE_OPEN, 0}, 1000, 8);
    Sentient frontSentient = {};
    frontSentient.team = SENTIENT_TEAM_AXIS;
    front->sentient = &frontSentient;
    GameEntity *back = Target({300, LANE_OPEN, 0}, 1000, 8);
    Shoot(LANE_OPEN, RIFLE);
    EXPECT_EQ(1000 - 60, front->health);
    EXPECT_EQ(1000 - 30, back->health);
    // A pistol's bullet stays in the first body.
    front->health = back->health = 1000;
    Shoot(LANE_OPEN, PISTOL);
    EXPECT_EQ(1000 - 30, front->health);
    EXPECT_EQ(1000, back->health);
    // Nor does a rifle pass what is no sentient.
    front->sentient = nullptr;
    front->health = 1000;
    Shoot(LANE_OPEN, RIFLE);
    EXPECT_EQ(1000 - 60, front->health);
    EXPECT_EQ(1000, back->health);
}

// An actor's bullets pass its own parent and its team mates, and draw no
// impact on them; the shooter itself is always passed.
TEST_F(BulletTest, WhatABulletPassesThrough)
{
    alignas(8) static unsigned char fakeActor[64];
    GameEntity *shooter = Target({-100, LANE_OPEN, 0}, 100, 8);
    Sentient shooterSentient = {};
    shooterSentient.team = SENTIENT_TEAM_AXIS;
    shooter->sentient = &shooterSentient;
    GameEntity *hit = Target({100, LANE_OPEN, 0}, 100, 8);
    Sentient hitSentient = {};
    TagLinkInfo link = {};
    struct Case
    {
        const char *what;
        bool actorShooter, hitIsShooter, hitIsParent, hitSentient;
        int hitTeam;
        bool passed;
    } cases[] = {
        {"a box", true, false, false, false, 0, false},
        {"the shooter itself", false, true, false, false, 0, true},
        {"an actor's team mate", true, false, false, true, SENTIENT_TEAM_AXIS, true},
        {"an actor's enemy", true, false, false, true, SENTIENT_TEAM_ALLIES, false},
        {"a player's team mate is hit", false, false, false, true, SENTIENT_TEAM_AXIS, false},
        {"the actor's parent", true, false, true, false, 0, true},
        {"a player's parent is hit", false, false, true, false, 0, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        shooter->actor = c.actorShooter ? reinterpret_cast<Actor *>(fakeActor) : nullptr;
        link.parent = hit;
        shooter->tagInfo = c.hitIsParent ? &link : nullptr;
        hitSentient.team = c.hitTeam;
        hit->sentient = c.hitSentient ? &hitSentient : nullptr;
        BulletFireParams bp = {};
        bp.ignoreEntIndex = player->s.number;   // standing at the start
        bp.start = {0, LANE_OPEN, LANE_Z};
        bp.end = {1000, LANE_OPEN, LANE_Z};
        bp.dir = {1, 0, 0};
        BulletTraceResult br;
        ASSERT_TRUE(Bullet_Trace(&bp, &Weapon(PISTOL), shooter, &br, 0));
        ASSERT_EQ(hit, br.hitEnt);
        if (c.hitIsShooter)
            br.hitEnt = shooter;
        EXPECT_EQ(c.passed, Bullet_ShouldPassThrough(shooter, &bp, &br));
        br.ignoreHitEnt = Bullet_ShouldPassThrough(shooter, &bp, &br);
        const bool sameTeamActor = c.actorShooter && c.hitSentient && c.hitTeam == SENTIENT_TEAM_AXIS;
        EXPECT_EQ(!c.passed && !sameTeamActor, Bullet_ImpactEvent(shooter, &br, &bp, &Weapon(PISTOL), 0) != nullptr);
        FreeEvents();
    }
    shooter->actor = nullptr;
    shooter->tagInfo = nullptr;
    shooter->sentient = nullptr;
    hit->sentient = nullptr;
}

TEST_F(BulletTest, TheShootersLeanBoxIsOutOfTheWayForTheShotOnly)
{
    GameEntity *lean = Target({20, LANE_OPEN, 0}, 1000, 8);
    lean->takedamage = 0;
    player->client->leanHitbox = lean;
    GameEntity *target = Target({300, LANE_OPEN, 0}, 1000, 8);
    Shoot(LANE_OPEN, PISTOL);
    EXPECT_EQ(1000 - 30, target->health);
    EXPECT_EQ(1, lean->contents);
    player->client->leanHitbox = nullptr;
    Shoot(LANE_OPEN, PISTOL);
    EXPECT_EQ(1000 - 30, target->health) << "without its lean box the shooter's bullet stops at it";
}

// The player's weapon fire: a bullet weapon fires from the eye along the
// view, the clients rewound to the time of the shot.
TEST_F(BulletTest, ThePlayersWeaponFireShootsBulletsFromTheEye)
{
    Weapon(RIFLE).penetrateType = PENETRATE_TYPE_NONE;
    PlayerState &ps = player->client->ps;
    ps.weapon = RIFLE;
    ps.origin[1] = LANE_WALLS;
    ps.viewangles[0] = ps.viewangles[1] = ps.viewangles[2] = 0;
    G_FireWeapon(player, 4321);
    const std::vector<GameEntity *> impacts = Events(EV_BULLET_HIT);
    ASSERT_EQ(1u, impacts.size());
    EXPECT_EQ(199.0f, impacts[0]->currentOrigin.x);
    const float *start = reinterpret_cast<const float *>(impacts[0]->s.lerp.u.anonymous.data);
    EXPECT_EQ(LANE_WALLS, start[1]);
    EXPECT_EQ((float)ps.viewHeightCurrent, start[2]) << "from the eye";
    EXPECT_EQ(RIFLE, impacts[0]->s.weapon);
    FreeEvents();

    Weapon(RIFLE).weaponType = WEAPTYPE_GRENADE;
    G_FireWeapon(player, 4400);
    EXPECT_TRUE(Events(EV_BULLET_HIT).empty()) << "a grenade weapon throws, it shoots no bullet";
}
}   // namespace

// With a remote client connected only six bullet impacts of one moment are
// sent; the pellets beyond them still hit, their events go nowhere.
TEST_F(BulletTest, AShotgunBlastSendsSixImpactsWhileARemoteClientIsConnected)
{
    WeaponDef &shotgun = Weapon(SHOTGUN);
    shotgun.weaponClass = WEAPCLASS_SPREAD;
    shotgun.shotCount = 8;
    shotgun.minDamageRange = 1000;
    shotgun.maxDamageRange = 100;
    shotgun.penetrateType = PENETRATE_TYPE_NONE;
    for (int remote = 0; remote <= 1; ++remote)
    {
        SV_SetRemoteClientCount(remote);
        Shoot(LANE_SPREAD, SHOTGUN, 5.0f);
        EXPECT_EQ(remote ? 6u : 8u, Events(EV_BULLET_HIT).size()) << remote << " remote clients";
        FreeEvents();
    }
    SV_SetRemoteClientCount(0);
}
