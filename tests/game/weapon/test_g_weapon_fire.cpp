// Weapon fire over the box world of thin walls: the fire parameters of each
// kind of shooter, the player's shot by weapon type, the rocket cone and the
// push a player takes, the melee probes and the blow's rules, and the heat of
// overheating weapons.
#include "tests/game/weapon/g_bullet_fixture.h"

#include <math.h>

#include "ai/ai.h"
#include "ai/ai_badplace_local.h"
#include "core/com_math.h"
#include "game/weapon/g_turret.h"
#include "game/weapon/g_weapon_fire.h"
#include "game/weapon/g_weapons.h"
#include "game/weapon/g_missile_local.h"
#include "script/script.h"
#include "server/sv_client_local.h"
#include "server/sv_commands_local.h"
#include "server/sv_local.h"
#include "tests/support/test_errors.h"

using namespace gbullettest;

namespace
{
// Indexes into the weapon definitions that Weapon() hands out. The napalm test also takes 13 and
// 14 by number, so a constant added here has to keep clear of both.
enum
{
    LAUNCHER = 8,
    FRAG = 9,
    KNIFE = 10,
    MINIGUN = 11,
    BINOCULARS = 12,
};

// SetUp fills in one definition per way of firing. A test then either puts a weapon in the
// player's hand and goes through G_FireWeapon or G_MeleeAttack, or builds the parameters with
// Parms and calls a single fire function directly.
class WeaponFireTest : public BulletTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the lines below already go through
        // player->client and Weapon().
        BulletTest::SetUp();
        WeaponDef &launcher = Weapon(LAUNCHER);
        launcher.internalName = "launcher";
        launcher.weaponType = WEAPTYPE_PROJECTILE;
        launcher.weaponClass = WEAPCLASS_ROCKETLAUNCHER;
        launcher.projectileSpeed = 1000;
        WeaponDef &frag = Weapon(FRAG);
        frag.weaponType = WEAPTYPE_GRENADE;
        frag.weaponClass = WEAPCLASS_GRENADE;
        frag.projectileSpeed = 600;
        frag.projectileSpeedUp = 100;
        // The two fuses differ so that a grenade's nextthink shows which one was used: 3000 ms for
        // the player, 2000 ms for other throwers.
        frag.fuseTime = 3000;
        frag.aifuseTime = 2000;
        frag.timedDetonation = 1;   // a player's grenade without it waits out the missile's 30 s think
        WeaponDef &knife = Weapon(KNIFE);
        knife.meleeDamage = 50;
        Weapon(BINOCULARS).internalName = "binoculars";
        Weapon(BINOCULARS).weaponType = WEAPTYPE_BINOCULARS;
        PlayerState &ps = player->client->ps;
        // Level angles make the view run along +x. The velocity is zeroed because a throw adds the
        // thrower's own motion to the missile.
        ps.viewangles[0] = ps.viewangles[1] = ps.viewangles[2] = 0;
        ps.velocity[0] = ps.velocity[1] = ps.velocity[2] = 0;
        Badplace_Forget();
    }

    // Player 0 at x in the lane looking along +x, the melee weapon in hand.
    void Stand(float x, float lane)
    {
        // The position is held twice: the eye is worked out from the player state, while the
        // entity is linked into the world by currentOrigin. Setting only one would make the swing
        // start away from the body.
        PlayerState &ps = player->client->ps;
        ps.origin[0] = x;
        ps.origin[1] = lane;
        ps.origin[2] = 0;
        player->currentOrigin = {x, lane, 0};
        // Linking comes after the origin is written, because the link files the entity under the
        // bounds it has at that moment.
        SV_LinkEntity(player);
    }
    // Builds the parameters by hand, so a test of one fire function does not depend on view angles
    // or tags. With +x forward and +z up, right is -y, so a step to the right lowers y.
    WeaponFireParms Parms(int weapon, float x = 0, float lane = LANE_OPEN, float z = LANE_Z)
    {
        WeaponFireParms wp = {};
        wp.weapDef = &Weapon(weapon);
        wp.muzzleTrace = {x, lane, z};
        wp.forward = {1, 0, 0};
        wp.right = {0, -1, 0};
        wp.up = {0, 0, 1};
        wp.gunForward = wp.forward;
        return wp;
    }
    static std::vector<GameEntity *> Missiles()
    {
        // The scan starts past the client slots and gives the missiles in entity order. The
        // pointers hold only until the next FreeMissiles.
        std::vector<GameEntity *> found;
        for (int i = MAX_GAME_CLIENTS; i < level.num_entities; ++i)
            if (g_entities[i].inUse && g_entities[i].s.eType == ET_MISSILE)
                found.push_back(&g_entities[i]);
        return found;
    }
    static void FreeMissiles()
    {
        // Missiles() returns a finished list, so freeing entities does not disturb the walk. Tests
        // that fire repeatedly call this between shots, so that each count covers the new shot
        // alone.
        for (GameEntity *m : Missiles())
            G_FreeEntity(m);
    }
    static Vec3 Delta(const GameEntity *ent)
    {
        // trDelta is the launch velocity, before gravity has any effect on a falling trajectory.
        const float *d = ent->s.lerp.pos.trDelta;
        return Vec3{d[0], d[1], d[2]};
    }
    // The draw the next G_RandomDraw returns, without taking it.
    static int NextDraw()
    {
        // Repeats the generator's step, so it must change together with G_RandomDraw. The 32-bit
        // product wraps, and the shift by 17 leaves 15 bits, 0 to 32767. For seed 1234: 1234 *
        // 214013 + 2531011 = 266623053, and shifted right by 17 that is 2034.
        return (int)((G_GetRandomSeed() * 214013u + 2531011u) >> 17);
    }
};

// Compares each component by itself and labels a failure with the given text. A tolerance of 0
// demands equal values, which the tests use where a vector should arrive unchanged.
void ExpectVec(const Vec3 &expected, const Vec3 &actual, float tolerance, const char *what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

TEST_F(WeaponFireTest, FireParmsForEachKindOfShooter)
{
    // A player: the gun angles from the eye.
    PlayerState &ps = player->client->ps;
    // Pitch and yaw are both non-zero and unequal, so swapping or dropping one of them would turn
    // the axes away from the expected ones.
    ps.viewangles[0] = 30;
    ps.viewangles[1] = 90;
    WeaponFireParms wp = {};
    G_CalcWeaponFireParms(player, &wp);
    Vec3 forward, right, up;
    AngleVectors(Vec3{30, 90, 0}, &forward, &right, &up);
    ExpectVec(forward, wp.forward, 1e-6f, "player forward");
    ExpectVec(right, wp.right, 1e-6f, "player right");
    float eye[3];
    G_GetPlayerViewOrigin(&ps, eye);
    ExpectVec(Vec3{eye[0], eye[1], eye[2]}, wp.muzzleTrace, 0, "from the eye");

    // An actor without a flash tag: its look axes from the eye.
    static Actor actor;
    // The record is static and outlives a run of the test, so it is reset here before use.
    actor = Actor{};
    GameEntity *soldier = G_Spawn();
    soldier->currentOrigin = {100, 200, 0};
    actor.ent = soldier;
    actor.lookforward = {0, 1, 0};
    actor.lookright = {1, 0, 0};
    actor.lookup = {0, 0, 1};
    soldier->actor = &actor;
    // Clearing the player's result keeps a field the actor path fails to write from passing with
    // an old value.
    wp = {};
    G_CalcWeaponFireParms(soldier, &wp);
    ExpectVec(actor.lookforward, wp.forward, 0, "actor forward");
    ExpectVec(actor.lookright, wp.right, 0, "actor right");
    ExpectVec(actor.lookforward, wp.gunForward, 0, "no flash: the look");
    // The eye is expected 64 units above the actor's origin at z 0.
    ExpectVec(Vec3{100, 200, 64}, wp.muzzleTrace, 0, "the eye");
    soldier->actor = nullptr;

    // A turret must have "tag_flash"; a vehicle its barrel, named by the targetname.
    static TurretInfo turretInfo;
    GameEntity *turret = G_Spawn();
    turret->turret = &turretInfo;
    // RaiseOf runs the call and hands back the error it raised, so the drop can be checked by code
    // and text instead of ending the test.
    testerrors::Raised raised = testerrors::RaiseOf([&] { G_CalcWeaponFireParms(turret, &wp); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_NE(std::string::npos, raised.message.find("Missing tag [tag_flash]")) << raised.message;
    turret->turret = nullptr;

    static int vehicleRecord[64];
    GameEntity *vehicle = G_Spawn();
    vehicle->vehicle = reinterpret_cast<Vehicle *>(vehicleRecord);
    // Covers both forms of the message: a targetname of 0 prints as empty brackets, and a set one
    // prints its string. tag_flash serves only as a string id that already exists.
    for (ScrStringId name : {(ScrStringId)0, (ScrStringId)scr_const.tag_flash})
    {
        vehicle->targetname = name;
        raised = testerrors::RaiseOf([&] { G_CalcWeaponFireParms(vehicle, &wp); });
        EXPECT_EQ(ERR_DROP, raised.code);
        EXPECT_EQ(name ? ERR_LITERAL_MARKER "No tag_barrel for [tag_flash]\n" : ERR_LITERAL_MARKER "No tag_barrel for []\n",
                  raised.message);
    }
    vehicle->vehicle = nullptr;
    vehicle->targetname = 0;
}

TEST_F(WeaponFireTest, AnUnknownWeaponTypeEndsTheLevelNamingIt)
{
    // The error text holds both the type's number and internalName, so renumbering the weapon
    // types or renaming the definition in SetUp changes the expected message.
    player->client->ps.weapon = BINOCULARS;
    const testerrors::Raised raised = testerrors::RaiseOf([&] { G_FireWeapon(player, 5000); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ(ERR_LITERAL_MARKER "Unknown weapon type 3 for binoculars\n", raised.message);
}

TEST_F(WeaponFireTest, TheShotGoesByTypeAndOnlyNonGrenadesCountAsUsed)
{
    PlayerState &ps = player->client->ps;
    ps.weapon = FRAG;
    // A model number other than 0 shows that the missile takes its weaponModel from the thrower's
    // slot for this weapon.
    ps.weaponmodels[FRAG] = 2;
    ps.velocity[0] = 100;
    // The use bits live in a global table, so they are cleared to keep an earlier shot from
    // setting the answer of G_HasUsedWeapon.
    memset(bg_weaponTable.firedWeapons, 0, sizeof(bg_weaponTable.firedWeapons));
    G_FireWeapon(player, 5000);
    std::vector<GameEntity *> missiles = Missiles();
    ASSERT_EQ(1u, missiles.size());
    EXPECT_FALSE(G_HasUsedWeapon(0, FRAG)) << "a grenade weapon sets no use bit";
    EXPECT_EQ(FRAG, missiles[0]->s.weapon);
    EXPECT_EQ(2, missiles[0]->s.weaponModel);
    EXPECT_EQ(level.time + 3000, missiles[0]->nextthink) << "the player's fuse";
    // 600 along forward, 100 up, then the thrower's motion along the throw.
    Vec3 d = {600, 0, 100};
    // Only the part of the thrower's velocity that lies along the throw is added. The unit throw
    // is (0.986, 0, 0.164), so 100 along x counts for 98.6, and the grenade leaves at about
    // (697.3, 0, 116.2).
    Vec3Normalize(d);
    ExpectVec(Vec3Add(Vec3{600, 0, 100}, Vec3Scale(d, 100 * d.x)), Delta(missiles[0]), 1e-3f, "thrown");
    FreeMissiles();

    // A launcher rocket is used and fired along the view from the eye.
    ps.weapon = LAUNCHER;
    // The velocity from the grenade part is cleared so that the rocket starts from a player at
    // rest.
    ps.velocity[0] = 0;
    G_FireWeapon(player, 5000);
    missiles = Missiles();
    ASSERT_EQ(1u, missiles.size());
    EXPECT_TRUE(G_HasUsedWeapon(0, LAUNCHER));
    EXPECT_EQ(TR_LINEAR, missiles[0]->s.lerp.pos.trType);
    FreeMissiles();

    // Firing from a turret or vehicle that is active leaves the shot to it.
    ps.eFlags |= EF_USING_TURRET;
    // Both the turret flag and the active state are set for this shot, and both are cleared again
    // below.
    player->active = 2;
    G_FireWeapon(player, 5000);
    EXPECT_TRUE(Missiles().empty());
    ps.eFlags &= ~EF_USING_TURRET;
    player->active = 0;
}

TEST_F(WeaponFireTest, ARocketOfNoSpreadFliesAlongForwardAndPushesThePlayerDownNeverUp)
{
    // The push is 64 units against the forward direction, with any upward part dropped. At pitch
    // -30 and yaw 180 forward is (-0.866, 0, 0.5), which gives (55.4, 0, -32). Straight down would
    // give +64 in z, and that becomes 0.
    struct Case
    {
        float pitch, yaw;
        Vec3 push;   // the change of the player's velocity
    } cases[] = {
        {0, 0, {-64, 0, 0}},
        {0, 90, {0, -64, 0}},
        {-90, 0, {0, 0, -64}},   // straight up: pushed down, not back
        {90, 0, {0, 0, 0}},      // straight down: never lifted
        {-30, 180, {64 * cosf(30 * COM_DEG2RAD), 0, -64 * sinf(30 * COM_DEG2RAD)}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.yaw);
        PlayerState &ps = player->client->ps;
        // Starting each case from rest makes the velocity after the shot equal to the push itself.
        ps.velocity[0] = ps.velocity[1] = ps.velocity[2] = 0;
        WeaponFireParms wp = Parms(LAUNCHER);
        AngleVectors(Vec3{c.pitch, c.yaw, 0}, &wp.forward, &wp.right, &wp.up);
        GameEntity *rocket = G_FireRocketLauncher(&wp, 0.0f, player, LAUNCHER, Vec3{0, 0, 0}, nullptr, Vec3{0, 0, 0});
        ASSERT_NE(nullptr, rocket);
        // The launch keeps the exact direction in the angles; the velocity is
        // that direction at full speed, truncated to whole units.
        Vec3 angles;
        Vec3ToAngles(wp.forward, angles);
        ExpectVec(angles, rocket->currentAngles, 1e-4f, "aimed along forward");
        const Vec3 full = Vec3Scale(wp.forward, 1000);
        // The match is exact because the truncation is repeated here. In the last case x is
        // -866.03 before it and -866 after it.
        ExpectVec(Vec3{truncf(full.x), truncf(full.y), truncf(full.z)}, Delta(rocket), 0, "flies along forward");
        ExpectVec(c.push, Vec3{ps.velocity[0], ps.velocity[1], ps.velocity[2]}, 1e-4f, "push");
        EXPECT_LE(ps.velocity[2], 0.0f);
        FreeMissiles();
    }

    // A spread cone of 10 degrees keeps every rocket within 10 degrees; a
    // vehicle's rocket pushes no one.
    for (int i = 0; i < 50; ++i)
    {
        WeaponFireParms wp = Parms(LAUNCHER);
        GameEntity *rocket = G_FireVehicleRocketLauncher(&wp, 10.0f, player, LAUNCHER, Vec3{0, 0, 0}, nullptr,
                                                         Vec3{0, 0, 0});
        ASSERT_NE(nullptr, rocket);
        // The vehicle's rocket falls under gravity, unlike the player's launcher rocket, which the
        // shot test above finds on a linear path.
        EXPECT_EQ(TR_GRAVITY, rocket->s.lerp.pos.trType);
        FreeMissiles();
    }
    GameEntity *shooter = G_Spawn();
    bool offAxis = false;
    for (int i = 0; i < 50; ++i)
    {
        WeaponFireParms wp = Parms(LAUNCHER);
        GameEntity *rocket =
            G_FireRocketLauncher(&wp, 10.0f, shooter, LAUNCHER, Vec3{0, 0, 0}, nullptr, Vec3{0, 0, 0});
        Vec3 dir;
        // The direction is read from the angles and not from the velocity, whose truncation to
        // whole units would bend it slightly and blur the test at the cone's edge.
        AngleVectors(rocket->currentAngles, &dir, nullptr, nullptr);
        // The axis is +x, so dir.x is the cosine of the angle off it, and 10 degrees allows
        // nothing below about 0.985.
        EXPECT_GE(dir.x, cosf(10.0f * COM_DEG2RAD) - 1e-6f) << i;
        // The cone check alone would also pass if every rocket flew dead ahead. Below 0.9999 means
        // at least one left the axis by more than about 0.8 degrees.
        offAxis = offAxis || dir.x < 0.9999f;
        FreeMissiles();
    }
    EXPECT_TRUE(offAxis) << "the cone spreads";
    G_FreeEntity(shooter);
}

TEST_F(WeaponFireTest, TheGeneratorsRangeSignAndDiscDraws)
{
    G_SetRandomSeed(1234);
    // Each peek has to come right before the call it predicts, since every draw moves the seed on.
    const int draw = NextDraw();
    // The draw is scaled into the range and the upper end is never reached. Seed 1234 draws 2034,
    // and 20 * 2034 >> 15 is 1, so the result is 11. The product is taken in 64 bits so that a
    // wide range cannot overflow.
    EXPECT_EQ(10 + (int)(((int64_t)(30 - 10) * draw) >> 15), G_RandomIntRange(10, 30));
    const int signedDraw = NextDraw();
    // Dividing by 16384 maps the draws 0 to 32767 onto -1 up to just under 1.
    EXPECT_EQ((float)signedDraw / 16384.0f - 1.0f, G_RandomSignedFloat());
    for (int i = 0; i < 200; ++i)
    {
        float x, y;
        G_RandomPointInUnitDisc(&x, &y);
        EXPECT_LT(x * x + y * y, 1.0f + 1e-6f);
    }
}

// A post that only one part of the blow reaches, 64 units out.
GameEntity *Post(BulletTest *, const Vec3 &centre, const Vec3 &half)
{
    // The box reaches from -half to +half around the centre. Origin and bounds are set before the
    // link, which uses them. The caller unlinks and frees the post.
    GameEntity *ent = G_Spawn();
    ent->takedamage = 1;
    ent->health = 1000;
    ent->handler = ENTITY_HANDLER_DEFAULT;
    ent->contents = 1;
    ent->mins = Vec3Negate(half);
    ent->maxs = half;
    G_SetOrigin(ent, &centre.x);
    SV_LinkEntity(ent);
    return ent;
}

TEST_F(WeaponFireTest, MeleeProbesTheCentreThenFourCornersThenTwoEdges)
{
    // At size 10 the corner probes end 10 units up or down and 10 to either side at the full reach
    // of 64, and the edge probes end straight above and below the centre. Nothing probes the sides
    // at middle height, so the last post is missed. The near faces lie at 58, 63 or 63.5, all
    // within reach.
    struct Case
    {
        const char *where;
        Vec3 centre, half;
        bool hitWithout;   // width and height 0: the centre ray only
        bool hitWith;      // width and height 10
    } cases[] = {
        {"on the centre line", {60, LANE_OPEN, LANE_Z}, {2, 2, 2}, true, true},
        {"beside it", {60, LANE_OPEN + 6, LANE_Z}, {2, 2, 2}, false, false},
        {"on a corner ray", {64, LANE_OPEN - 10, LANE_Z + 10}, {1, 1, 1}, false, true},
        {"on the top edge only", {64, LANE_OPEN, LANE_Z + 10}, {0.5f, 2, 2}, false, true},
        {"on the bottom edge only", {64, LANE_OPEN, LANE_Z - 10}, {0.5f, 2, 2}, false, true},
        {"on the side between the corners", {64, LANE_OPEN - 10, LANE_Z}, {0.5f, 2, 2}, false, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.where);
        GameEntity *post = Post(this, c.centre, c.half);
        for (float size : {0.0f, 10.0f})
        {
            WeaponFireParms wp = Parms(KNIFE);
            GameEntity *hit = G_MeleeHit(&wp, player, 64, size, size);
            // Comparing with the post covers a null result as well, so a miss and a hit on
            // something else both count as not struck.
            EXPECT_EQ(size > 0 ? c.hitWith : c.hitWithout, hit == post) << size;
            FreeEvents();
        }
        // Unlinked before the next case, since a post left in the world could stop that case's
        // probes.
        SV_UnlinkEntity(post);
        G_FreeEntity(post);
    }
}

TEST_F(WeaponFireTest, AMeleeBlowDealsItsDamagePlusADrawOfFiveAndMissesTheWorld)
{
    GameEntity *target = Target({50, LANE_OPEN, 0}, 1000, 8);
    for (int i = 0; i < 8; ++i)
    {
        // The record of damage calls is wiped before each blow, so lastDamage cannot be left over
        // from the blow before.
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        // Read right before the blow, as any other draw in between would change the outcome. The
        // remainder is 0 to 4, so a blow of 50 deals 50 to 54.
        const int extra = NextDraw() % 5;
        WeaponFireParms wp = Parms(KNIFE);
        EXPECT_EQ(target, G_MeleeHit(&wp, player, 64, 10, 10));
        EXPECT_EQ(50 + extra, g_frameSeamCalls.lastDamage);
        EXPECT_EQ(MOD_MELEE, g_frameSeamCalls.lastDamageMeansOfDeath);
        // The blow does damage and still raises a miss event: which event is sent depends on what
        // was struck, not on whether it was hurt.
        const std::vector<GameEntity *> misses = Events(EV_MELEE_MISS);
        ASSERT_EQ(1u, misses.size()) << "a box that is neither player nor actor";
        EXPECT_EQ(target->s.number, misses[0]->s.otherEntityNum);
        FreeEvents();
    }
    Weapon(KNIFE).bayonet = 1;
    WeaponFireParms wp = Parms(KNIFE);
    G_MeleeHit(&wp, player, 64, 10, 10);
    EXPECT_EQ(MOD_BAYONET, g_frameSeamCalls.lastDamageMeansOfDeath);
    FreeEvents();
    // The box is taken out of the open lane before player 1 is put there further down.
    SV_UnlinkEntity(target);

    // The wall at x 200 of the walls lane: a miss event on the world, no damage.
    memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
    // From x 150 the wall is 50 units away, inside the reach of 64. From x 100, as tried below, it
    // is 100 away.
    wp = Parms(KNIFE, 150, LANE_WALLS);
    EXPECT_EQ(nullptr, G_MeleeHit(&wp, player, 64, 10, 10));
    EXPECT_EQ(0, g_frameSeamCalls.damageCount);
    const std::vector<GameEntity *> misses = Events(EV_MELEE_MISS);
    ASSERT_EQ(1u, misses.size());
    EXPECT_EQ(ENTITYNUM_WORLD, misses[0]->s.otherEntityNum);
    EXPECT_NEAR(200.0f, misses[0]->currentOrigin.x, 1.0f);
    EXPECT_TRUE(Events(EV_MELEE_HIT).empty());
    FreeEvents();
    // Out of reach: nothing at all.
    wp = Parms(KNIFE, 100, LANE_WALLS);
    EXPECT_EQ(nullptr, G_MeleeHit(&wp, player, 64, 10, 10));
    EXPECT_TRUE(Events(EV_MELEE_MISS).empty());

    // Another player struck: a hit event naming him, the knife's parameter for a player's blow.
    GameEntity *other = Begin(1);
    // As with Stand, the player state and the entity both get the position before the link.
    other->client->ps.origin[0] = 40;
    other->client->ps.origin[1] = LANE_OPEN;
    other->currentOrigin = {40, LANE_OPEN, 0};
    SV_LinkEntity(other);
    static XModel knifeModel;
    // An empty model is enough here, since the test only needs the pointer to be set for the event
    // parameter to be 1.
    Weapon(KNIFE).knifeModel = &knifeModel;
    wp = Parms(KNIFE);
    EXPECT_EQ(other, G_MeleeHit(&wp, player, 64, 10, 10));
    const std::vector<GameEntity *> hits = Events(EV_MELEE_HIT);
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(other->s.number, hits[0]->s.otherEntityNum);
    EXPECT_EQ(1, hits[0]->s.eventParm);
    Weapon(KNIFE).knifeModel = nullptr;
    SV_UnlinkEntity(other);
    other->client = nullptr;
    FreeEvents();
}

TEST_F(WeaponFireTest, NoActorStrikesItsOwnTeamWhileAPlayerMay)
{
    GameEntity *target = Target({50, LANE_OPEN, 0}, 1000, 8);
    static Sentient targetSentient, attackerSentient;
    // Static records keep their contents between runs, so both sentients are reset before the
    // teams are set.
    targetSentient = Sentient{};
    targetSentient.team = SENTIENT_TEAM_AXIS;
    target->sentient = &targetSentient;
    GameEntity *soldier = G_Spawn();
    attackerSentient = Sentient{};
    soldier->sentient = &attackerSentient;
    SV_UnlinkEntity(player);   // the soldier strikes from where the player stands
    // The target is on the axis team throughout. The muzzle comes from Parms, so where the
    // attacking entity itself stands does not matter.
    struct Case
    {
        GameEntity *attacker;
        int team;
        bool strikes;
    } cases[] = {
        {soldier, SENTIENT_TEAM_AXIS, false},
        {soldier, SENTIENT_TEAM_ALLIES, true},
        {player, SENTIENT_TEAM_AXIS, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.attacker == player ? "player" : "actor");
        if (c.attacker == player)
            GiveShooterSentient(c.team);
        else
            attackerSentient.team = c.team;
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        WeaponFireParms wp = Parms(KNIFE);
        EXPECT_EQ(c.strikes ? target : nullptr, G_MeleeHit(&wp, c.attacker, 64, 10, 10));
        // A refused blow must deal no damage as well as return null.
        EXPECT_EQ(c.strikes ? 1 : 0, g_frameSeamCalls.damageCount);
        FreeEvents();
    }
    // A player striking a sentient draws blood: 1 with a knife model.
    static XModel knifeModel;
    Weapon(KNIFE).knifeModel = &knifeModel;
    // Taken after the loop, because the player's blow there may already have added events.
    const int before = player->client->ps.eventSequence;
    WeaponFireParms wp = Parms(KNIFE);
    G_MeleeHit(&wp, player, 64, 10, 10);
    const PlayerState &ps = player->client->ps;
    ASSERT_EQ(before + 1, ps.eventSequence);
    // The events form a ring of four, and the sequence number masked with 3 is the slot the next
    // one goes to. A count of 5 before the blow would put the new event in slot 1.
    EXPECT_EQ(EV_MELEE_BLOOD, ps.events[before & 3]);
    EXPECT_EQ(1u, ps.eventParms[before & 3]);
    Weapon(KNIFE).knifeModel = nullptr;
    FreeEvents();
    target->sentient = nullptr;
    soldier->sentient = nullptr;
    SV_LinkEntity(player);
}

TEST_F(WeaponFireTest, TheBlowsDamageByAttacker)
{
    // Enough health to live through all six blows, the largest of which is 204.
    GameEntity *target = Target({50, LANE_OPEN, 0}, 100000, 8);
    GameEntity *dog = G_Spawn();
    static Actor dogActor;
    dogActor = Actor{};
    dogActor.type = 1;   // a dog
    static Sentient attackerSentient;
    SV_UnlinkEntity(player);
    // A melee charge caps the damage at 80: 150 comes down to 80, while 60 is left alone. The
    // charging dog also ends at 80 and not at its usual 150, so the cap covers the dog's raised
    // damage too.
    struct Case
    {
        const char *who;
        bool isDog, charging, altMelee;
        int meleeDamage, damage;
    } cases[] = {
        {"a player", false, false, false, 50, 50},
        {"a player with the alt melee perk", false, false, true, 50, 200},
        {"a player in a melee charge", false, true, false, 150, 80},
        {"a charge below the cap", false, true, false, 60, 60},
        {"a dog", true, false, false, 50, 150},
        {"a charging dog", true, true, false, 50, 80},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.who);
        GameEntity *attacker = c.isDog ? dog : player;
        // Player and dog share one sentient record, so it is reset for each case to keep an
        // earlier charge from carrying over.
        attackerSentient = Sentient{};
        attackerSentient.team = SENTIENT_TEAM_ALLIES;
        attackerSentient.inmeleecharge = c.charging;
        attacker->sentient = &attackerSentient;
        dog->actor = c.isDog ? &dogActor : nullptr;
        // The constant is unsigned because bit 31 is the sign bit of a plain int.
        player->client->ps.perks = c.altMelee ? 1u << 31 : 0;
        Weapon(KNIFE).meleeDamage = c.meleeDamage;
        memset(&g_frameSeamCalls, 0, sizeof(g_frameSeamCalls));
        const int extra = NextDraw() % 5;
        WeaponFireParms wp = Parms(KNIFE);
        EXPECT_EQ(target, G_MeleeHit(&wp, attacker, 64, 10, 10));
        // The random extra goes on top of the cap, so a charge capped at 80 can still deal up to
        // 84.
        EXPECT_EQ(c.damage + extra, g_frameSeamCalls.lastDamage);
        attacker->sentient = nullptr;
        FreeEvents();
    }
    dog->actor = nullptr;
    player->client->ps.perks = 0;
    SV_LinkEntity(player);
}

TEST_F(WeaponFireTest, NapalmBlobsScatterBackOutOfTheFireMissile)
{
    // G_FireNapalmBlobs is given no weapon index. The test sets names and speeds on slots 13 and
    // 14 and then expects missiles carrying those two indexes.
    WeaponDef &blob = Weapon(13);
    blob.internalName = "napalmblob";
    blob.projectileSpeed = 800;
    blob.projectileSpeedUp = 50;
    Weapon(14).internalName = "napalmbloblight";
    GameEntity *bottle = G_Spawn();
    bottle->currentOrigin = {500, LANE_OPEN, 100};
    bottle->currentAngles = {0, 90, 0};   // flying along +y
    for (GameEntity *owner : {(GameEntity *)nullptr, player})
    {
        SCOPED_TRACE(owner ? "thrown by the player" : "nobody's");
        // Owner and parent are set together for each round, and a null owner clears both.
        EntHandle_SetEnt(&bottle->ownerNum, owner);
        EntHandle_SetEnt(&bottle->parent, owner);
        G_FireNapalmBlobs(bottle, 3);
        std::vector<GameEntity *> missiles = Missiles();
        ASSERT_EQ(4u, missiles.size()) << "three blobs and one light";
        int blobs = 0, lights = 0;
        for (GameEntity *m : missiles)
        {
            const float *base = m->s.lerp.pos.trBase;
            EXPECT_LE(fabsf(base[0] - 500), 36.0f);
            EXPECT_LE(fabsf(base[1] - LANE_OPEN), 36.0f);
            EXPECT_LE(fabsf(base[2] - 100), 36.0f);
            const Vec3 v = Delta(m);
            // The blobs move against the bottle's flight at between an eighth and a quarter of the
            // blob speed of 800, so y lies between -200 and -100. The light is held to the same
            // bounds, though no speed is set on its own definition here.
            EXPECT_GT(v.y, -800.0f / 4 - 1e-3f) << "back out of its flight";
            EXPECT_LE(v.y, -800.0f / 8 + 1e-3f);
            EXPECT_NEAR(50.0f, v.z, 1e-3f);
            GameEntity *blobOwner = EntHandle_GetEnt(&m->ownerNum);
            if (m->s.weapon == 13)
            {
                ++blobs;
                EXPECT_EQ(owner, blobOwner) << "a blob of nobody's missile belongs to nobody";
            }
            else
            {
                ++lights;
                EXPECT_EQ(14, m->s.weapon);
                // The light differs from the blobs here: without an owner it belongs to the
                // bottle.
                EXPECT_EQ(owner ? owner : bottle, blobOwner);
            }
        }
        EXPECT_EQ(3, blobs);
        EXPECT_EQ(1, lights);
        FreeMissiles();
    }
    G_FreeEntity(bottle);

    // Who counts as a living other player.
    GameEntity *other = Begin(1);
    // Both arguments have to be players, and different ones, and the first must have health and
    // take damage. Each check below breaks one of these conditions.
    EXPECT_TRUE(G_IsLivingOtherPlayer(other, player));
    EXPECT_FALSE(G_IsLivingOtherPlayer(player, player));
    GameEntity *crate = G_Spawn();
    crate->takedamage = 1;
    EXPECT_FALSE(G_IsLivingOtherPlayer(other, crate));
    EXPECT_FALSE(G_IsLivingOtherPlayer(crate, player));
    other->client->ps.stats[PS_STAT_HEALTH] = 0;
    EXPECT_FALSE(G_IsLivingOtherPlayer(other, player));
    // Health is restored first, so that the next refusal can only come from takedamage.
    other->client->ps.stats[PS_STAT_HEALTH] = 100;
    other->takedamage = 0;
    EXPECT_FALSE(G_IsLivingOtherPlayer(other, player));
    other->client = nullptr;
}

// The player's swing: the view, the melee dvars' reach and the other players
// rewound to the swing's time.
TEST_F(WeaponFireTest, APlayersSwingReachesThePlayerMeleeRangeAtTheAntilagTime)
{
    Stand(0, LANE_OPEN);
    PlayerState &ps = player->client->ps;
    ps.weapon = KNIFE;
    float eye[3];
    G_GetPlayerViewOrigin(&ps, eye);
    GameEntity *target = Target({70, LANE_OPEN, 0}, 1000, 8);   // its face at 62
    G_MeleeAttack(player, 4800);
    EXPECT_LT(target->health, 1000);
    FreeEvents();
    // The near box is removed, since it stands in front of the next one and would take the blow.
    SV_UnlinkEntity(target);
    target = Target({80, LANE_OPEN, 0}, 1000, 8);   // its face at 72, beyond 64
    G_MeleeAttack(player, 4800);
    EXPECT_EQ(1000, target->health);
    fstest::SetDvar("player_meleeRange", "80");
    // The box at 72 has not moved. Only the dvar differs, so the hit shows that the reach is read
    // from it at the time of the swing.
    G_MeleeAttack(player, 4800);
    EXPECT_LT(target->health, 1000);
    // Dvars are global, so the reach is put back for the tests that follow.
    fstest::SetDvar("player_meleeRange", "64");
    FreeEvents();
}

// The swing meets the other players where the server saw them at the swing's
// time, and puts them back after: player 1 walks away along the lane, 20
// units a frame, out of reach now but within it 400 ms ago.
TEST_F(WeaponFireTest, AMeleeBlowMeetsTheOtherPlayersWhereTheyWereAtItsTime)
{
    if (!Dvar_FindVar("sv_fps"))
        Dvar_RegisterInt("sv_fps", 20, 10, 1000, 0, "Server frames per second");
    // At 20 frames a second a frame lasts 50 ms, which matches the step of the recording loop
    // below.
    Dvar_SetIntByName("sv_fps", 20);
    Dvar_SetBool(gdvar.g_antilag, true);
    Stand(0, LANE_OPEN);
    player->client->ps.weapon = KNIFE;
    GameEntity *other = Begin(1);
    // The server clock is moved while the history is recorded, so its value is kept and put back
    // at the end.
    const int savedServerTime = svs.time;
    for (int n = 0; n < 2; ++n)
    {
        SV_ClientSlot(n)->state = SV_CS_ACTIVE;
        // Emptying the history leaves only the ten positions recorded below to rewind to.
        SV_ClientSlot(n)->positions.count = 0;
        g_clients[n].ps.otherFlags = 4;
    }
    for (int frame = 0; frame < 10; ++frame)
    {
        // Frame 0 is 450 ms ago at x 40, frame 1 is 400 ms ago at x 60, and frame 9 is the present
        // at x 220.
        svs.time = level.time - 450 + 50 * frame;
        g_clients[1].ps.origin[0] = 40.0f + 20.0f * (float)frame;
        g_clients[1].ps.origin[1] = LANE_OPEN;
        g_clients[1].ps.origin[2] = 0;
        SV_RecordClientPositions();
    }
    // The extra 0.1 sets the true position apart from the last recorded one of 220, so the check
    // after the swing can tell a real restore from a player left at a rewound spot.
    other->currentOrigin = {220.1f, LANE_OPEN, 0};   // its face at 205, the knife reaches 64
    SV_LinkEntity(other);

    // At 400 ms the player was at x 60 with his face at 45, within reach. At 401 ms the time
    // matches no recorded frame and the blow misses. With antilag off he is met where he stands
    // now.
    struct Case
    {
        bool antilag;
        int age;
        bool hit;
    } cases[] = {{true, 400, true}, {true, 0, false}, {false, 400, false}, {true, 401, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "antilag " << c.antilag << ", " << c.age << " ms old");
        Dvar_SetBool(gdvar.g_antilag, c.antilag);
        G_MeleeAttack(player, level.time - c.age);
        const std::vector<GameEntity *> hits = Events(EV_MELEE_HIT);
        EXPECT_EQ(c.hit ? 1u : 0u, hits.size());
        if (!hits.empty())
        {
            EXPECT_EQ(other->s.number, hits[0]->s.otherEntityNum);
            EXPECT_NEAR(45.0f, hits[0]->currentOrigin.x, 1.0f) << "struck at the face it had then";
        }
        EXPECT_EQ(220.1f, other->currentOrigin.x) << "put back where it is";
        // He must also be linked again after the swing, or later traces would pass through him.
        EXPECT_TRUE(other->linked);
        FreeEvents();
    }
    Dvar_SetBool(gdvar.g_antilag, true);
    for (int n = 0; n < 2; ++n)
    {
        // The recorded positions are dropped so that no later test is rewound into them.
        SV_ClientSlot(n)->positions.count = 0;
        SV_ClientSlot(n)->state = 0;
    }
    svs.time = savedServerTime;
    SV_UnlinkEntity(other);
    other->client = nullptr;
}

TEST_F(WeaponFireTest, HeatRisesWhileFiringAndCoolWhileFiringNeverOverheats)
{
    WeaponDef &gun = Weapon(MINIGUN);
    gun.overheatWeapon = 1;
    gun.overheatRate = 100;   // per second
    gun.cooldownRate = 100;
    gun.overheatEndVal = 20;
    // The heat index picks the slot of heatpercent and overheat that belongs to this gun, hence
    // the [3] in all the checks.
    gun.heatIndex = 3;
    PlayerState &ps = player->client->ps;
    // Owned weapons are bits in 32-bit words. Weapon 11 is bit 11 of word 0.
    ps.weapons[MINIGUN >> 5] |= 1u << (MINIGUN & 31);
    ps.weapon = MINIGUN;
    ps.heatpercent[3] = 0;
    ps.overheat[3] = 0;
    auto frames = [&](int count, bool firing)
    {
        for (int i = 0; i < count; ++i)
        {
            // The frame's length is the gap between the two times, so the old time is saved before
            // the clock moves. At 100 per second, 50 ms changes the heat by 5.
            level.previousTime = level.time;
            level.time += 50;
            ps.weaponstate = firing ? WEAPON_STATE_FIRING : 0;
            G_UpdateWeaponHeat(player);
        }
    };
    gun.coolWhileFiring = 1;
    // Sixty frames would add 300 without the cooling, far more than is needed to overheat.
    frames(60, true);
    EXPECT_EQ(0.0f, ps.heatpercent[3]) << "heats and cools in the same frame";
    EXPECT_EQ(0, ps.overheat[3]);

    gun.coolWhileFiring = 0;
    frames(10, true);
    EXPECT_NEAR(50.0f, ps.heatpercent[3], 1e-3f);
    frames(10, true);
    // Twenty frames of 5 reach 100, which is both the ceiling and the point where the gun
    // overheats.
    EXPECT_EQ(100.0f, ps.heatpercent[3]);
    EXPECT_EQ(1, ps.overheat[3]);
    // Fifteen idle frames take off 75 and leave 25, above the end value of 20. The single frame
    // after them brings it to 20, which is already low enough to clear the overheat.
    frames(15, false);
    EXPECT_NEAR(25.0f, ps.heatpercent[3], 1e-3f);
    EXPECT_EQ(1, ps.overheat[3]) << "still above its end value";
    frames(1, false);
    EXPECT_EQ(0, ps.overheat[3]) << "at 20 it may fire again";
    // Under water it does not heat; a weapon not owned is not touched.
    ps.waterLevel = 3;
    // Four frames of 5 bring the remaining 20 down to 0, so under water the gun cools even with
    // the firing state set.
    frames(4, true);
    EXPECT_EQ(0.0f, ps.heatpercent[3]);
    ps.waterLevel = 0;
    // Takes away every weapon in the first word, the minigun among them. Its heat then stays at
    // exactly 50 through four idle frames.
    ps.weapons[MINIGUN >> 5] = 0;
    ps.heatpercent[3] = 50;
    frames(4, false);
    EXPECT_EQ(50.0f, ps.heatpercent[3]);
}

TEST_F(WeaponFireTest, TheActiveWeaponOfAMountedPlayer)
{
    // A local player state keeps the fixture's player out of these changes. Weapon, off-hand index
    // and turret weapon all differ, so each answer shows its source.
    PlayerState ps = {};
    ps.weapon = 5;
    ps.offHandIndex = 9;
    EXPECT_EQ(5, G_GetPlayerActiveWeapon(&ps, 0));
    ps.weapFlags = 0x2;
    EXPECT_EQ(9, G_GetPlayerActiveWeapon(&ps, 0));
    GameEntity *turret = G_Spawn();
    turret->s.weapon = MINIGUN;
    ps.eFlags = EF_USING_TURRET;
    // The turret's weapon counts only when the turret flag, the view lock and a usable entity
    // number are all present. The 0x2 flag stays set, so the fallback is the off hand's 9 and not
    // 5.
    ps.viewlocked_entNum = turret->s.number;
    ps.viewlocked = 0;
    EXPECT_EQ(9, G_GetPlayerActiveWeapon(&ps, 0)) << "not locked to it: the hand";
    ps.viewlocked = 1;
    EXPECT_EQ(MINIGUN, G_GetPlayerActiveWeapon(&ps, 0));
    ps.viewlocked_entNum = -4;
    EXPECT_EQ(9, G_GetPlayerActiveWeapon(&ps, 0)) << "a bad entity number is no turret";
}

// A grenade an actor throws keeps its own fuse; the stone collectible throws
// farther and higher.
TEST_F(WeaponFireTest, TheThrowersFuseAndTheStone)
{
    // The spawned entity has no client, and the test expects its grenade to take aifuseTime, 2000
    // ms, where a player's would take 3000.
    GameEntity *soldier = G_Spawn();
    WeaponFireParms wp = Parms(FRAG);
    GameEntity *grenade = G_ThrowGrenade(&wp, soldier, FRAG, 0);
    EXPECT_EQ(level.time + 2000, grenade->nextthink);
    FreeMissiles();
    // With the collectible set, the speed along forward doubles from 600 to 1200, while the 100
    // upward is unchanged.
    player->client->ps.collectibles = 1;
    grenade = G_ThrowGrenade(&wp, player, FRAG, 0);
    ExpectVec(Vec3{600 * 2.0f, 0, 100 * 1.0f}, Delta(grenade), 1e-3f, "stone");
    player->client->ps.collectibles = 0;
    FreeMissiles();
    // The boost is added level and in full, not scaled by the downward aim: x is 600 * 0.6 + 50 =
    // 410, and z is -480 + 100 = -380.
    Weapon(FRAG).projectileSpeedForward = 50;
    wp.forward = {0.6f, 0, -0.8f};
    grenade = G_ThrowGrenade(&wp, player, FRAG, 0);
    ExpectVec(Vec3{600 * 0.6f + 50, 0, -480 + 100}, Delta(grenade), 1e-3f, "forward boost");
    FreeMissiles();
    G_FreeEntity(soldier);

    // A launcher grenade: no collectible, no forward boost, never destabilised.
    player->client->ps.collectibles = 1;
    // The collectible is set and projectileSpeedForward is still 50 from above, so a velocity of
    // (360, 0, -380) shows that the launcher uses neither.
    grenade = G_FireGrenadeLauncher(&wp, player, FRAG, 1);
    ExpectVec(Vec3{600 * 0.6f, 0, -480 + 100}, Delta(grenade), 1e-3f, "launched");
    EXPECT_EQ(EF_GRENADE_NO_DESTABILISE, grenade->flags & EF_GRENADE_NO_DESTABILISE);
    player->client->ps.collectibles = 0;
    FreeMissiles();
}
}   // namespace
