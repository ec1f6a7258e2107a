// Launching missiles: the missile dvars, the handler rows, the entity type
// name, launch delays, fuses and their limits, cooked and thrown-back
// grenades, rockets and their acceleration.
#include "tests/game/weapon/g_missile_fixture.h"

#include <float.h>
#include <string.h>

#include <vector>

#include "game/g_entity_pool.h"
#include "game/g_frame.h"

using namespace gmissiletest;

namespace
{
// Registers the tuning and debug dvars in two calls and looks each row up by name afterwards. The
// null lookup must stand between the two calls: it shows that the first call leaves the debug
// dvars alone.
TEST(MissileDvars, TheTwentyTwoAreOneTableOfTuningThenDebugDvars)
{
    struct Row
    {
        const char *name;
        float value;
        // Held as double and cast to float for the comparison, so 0.1 becomes the nearest float
        // and FLT_MAX comes back exactly.
        double min, max;
        // Only bit 0x80 is compared. A row with 0 demands that the bit is clear; other bits may be
        // set without failing.
        int flags;
    };
    const Row rows[] = {
        {"missileHellfireMaxSlope", 0.5f, 0, FLT_MAX, 0x80},
        {"missileHellfireUpAccel", 1000, 0.1, FLT_MAX, 0x80},
        {"missileJavClimbHeightDirect", 10000, 0, FLT_MAX, 0x80},
        {"missileJavClimbHeightTop", 15000, 0, FLT_MAX, 0x80},
        {"missileJavClimbAngleDirect", 85, 0, FLT_MAX, 0x80},
        {"missileJavClimbAngleTop", 50, 0, FLT_MAX, 0x80},
        {"missileJavClimbCeilingDirect", 0, 0, FLT_MAX, 0x80},
        {"missileJavClimbCeilingTop", 3000, 0, FLT_MAX, 0x80},
        {"missileJavTurnRateDirect", 60, 0, FLT_MAX, 0x80},
        {"missileJavTurnRateTop", 100, 0, FLT_MAX, 0x80},
        {"missileJavAccelClimb", 300, 0, FLT_MAX, 0x80},
        {"missileJavAccelDescend", 3000, 0, FLT_MAX, 0x80},
        {"missileJavSpeedLimitClimb", 1000, 0, FLT_MAX, 0x80},
        {"missileJavSpeedLimitDescend", 6000, 0, FLT_MAX, 0x80},
        {"missileJavTurnDecel", 0.05f, 0, 1, 0x80},
        {"missileJavClimbToOwner", 700, 0, FLT_MAX, 0x80},
        {"missileWaterMaxDepth", 60, 0, FLT_MAX, 0x80},
        {"missileMolotovBlobNum", 5, 1, 10, 0x80},
        {"missileMolotovBlobTime", 2, 0.1, 10, 0x80},
        {"missileDebugDraw", 0, 0, 0, 0},
        {"missileDebugText", 0, 0, 0, 0},
        {"missileDebugAttractors", 0, 0, 0, 0},
    };
    // Begins from an empty dvar system, so a dvar left by an earlier test can't answer the lookups
    // below.
    Dvar_Shutdown();
    Dvar_Init();
    G_RegisterMissileDvars();
    EXPECT_EQ(nullptr, Dvar_FindVar("missileDebugDraw")) << "the debug dvars come in the later block";
    G_RegisterMissileDebugDvars();
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        const Dvar *dvar = Dvar_FindVar(row.name);
        ASSERT_NE(nullptr, dvar);
        EXPECT_EQ(row.flags, dvar->flags & 0x80);
        // The table holds no type, so the registered dvar's own type decides which member of
        // current and domain is read. For an int dvar the row's doubles and float are cast back to
        // int.
        if (dvar->type == DVAR_TYPE_FLOAT)
        {
            EXPECT_FLOAT_EQ(row.value, dvar->current.value);
            EXPECT_FLOAT_EQ((float)row.min, dvar->domain.value.min);
            EXPECT_FLOAT_EQ((float)row.max, dvar->domain.value.max);
        }
        else if (dvar->type == DVAR_TYPE_INT)
        {
            EXPECT_EQ((int)row.value, dvar->current.integer);
            EXPECT_EQ((int)row.min, dvar->domain.integer.min);
            EXPECT_EQ((int)row.max, dvar->domain.integer.max);
        }
        else
        {
            // What is neither float nor int must be a bool that starts off; the row's value and
            // range are not read for it.
            EXPECT_EQ(DVAR_TYPE_BOOL, dvar->type);
            EXPECT_FALSE(dvar->current.enabled);
        }
    }
    Dvar_Shutdown();
}

// Checks the handler table by its row constants, then runs the timed effect's think on a zeroed
// local entity, which needs no spawned missile.
TEST(MissileRows, GrenadeAndRocketRowsExplodeAndTheTimedEffectRowOnlyClearsItsNewFlag)
{
    EXPECT_EQ(&G_ExplodeMissile, entityHandlers[MISSILE_HANDLER_GRENADE].think);
    EXPECT_NE(nullptr, entityHandlers[MISSILE_HANDLER_GRENADE].touch);
    EXPECT_EQ(MOD_GRENADE, entityHandlers[MISSILE_HANDLER_GRENADE].methodOfDeath);
    EXPECT_EQ(MOD_GRENADE_SPLASH, entityHandlers[MISSILE_HANDLER_GRENADE].splashMethodOfDeath);
    EXPECT_EQ(&G_ExplodeMissile, entityHandlers[MISSILE_HANDLER_ROCKET].think);
    EXPECT_EQ(nullptr, entityHandlers[MISSILE_HANDLER_ROCKET].touch);
    EXPECT_EQ(MOD_PROJECTILE, entityHandlers[MISSILE_HANDLER_ROCKET].methodOfDeath);
    EXPECT_EQ(MOD_PROJECTILE_SPLASH, entityHandlers[MISSILE_HANDLER_ROCKET].splashMethodOfDeath);
    const EntityHandlerDef &timed = entityHandlers[MISSILE_HANDLER_TIMED_EFFECT];
    EXPECT_EQ(0, timed.methodOfDeath);
    ASSERT_NE(nullptr, timed.think);
    GameEntity ent = {};
    // 0x4010 is 0x4000 and 0x10 together. The think must clear 0x10 and leave 0x4000, so a think
    // that zeroed the whole word would fail.
    ent.s.lerp.eFlags = 0x4010;
    timed.think(&ent);
    EXPECT_EQ(0x4000, ent.s.lerp.eFlags);
    // The spelling is part of the expected value: changing it on one side alone fails here.
    EXPECT_STREQ("Missle", BG_GetEntityTypeName(ET_MISSILE)) << "the name the tools know it by";
}

// Throws the same grenade by the player and by another entity. The player's delay stays between 50
// and 20 ms: speeds 100 and 600 both give 50, 1200 and 5000 both give 20, and 1050 lands between
// them at 23.
TEST_F(MissileTest, AClientsGrenadeShowsLaterTheSlowerItFlies)
{
    const struct
    {
        float speed;
        int delay;
    } cases[] = {{600, 50}, {1050, 23}, {1200, 20}, {100, 50}, {5000, 20}};
    for (const auto &c : cases)
    {
        GameEntity *grenade = G_FireGrenade(player, {0, 0, 50}, {c.speed, 0, 0}, FRAG, 0, true, 3000);
        EXPECT_EQ(level.time + c.delay, grenade->s.lerp.u.missile.launchTime) << c.speed;
        GameEntity *byActor = G_FireGrenade(Thrower(), {0, 0, 50}, {c.speed, 0, 0}, FRAG, 0, true, 3000);
        EXPECT_EQ(level.time, byActor->s.lerp.u.missile.launchTime) << "not for other throwers";
    }
}

// Fires one grenade per row and reads the fuse back as nextthink minus the current time. The first
// row shows that a given fuse of 3000 is ignored without timed detonation: 30000 is used instead.
TEST_F(MissileTest, GrenadeFusesAreCappedAndDefaulted)
{
    const struct
    {
        int weapon;
        bool timed;
        bool byPlayer;
        int fuse;
        // Milliseconds from now to the expected think; 0 means the grenade is due already.
        int thinkIn;
        const char *what;
    } cases[] = {
        {FRAG, false, true, 3000, 30000, "a client's grenade without timed detonation"},
        {LAUNCHER_GRENADE, true, false, 0, 30000, "a launcher grenade without a fuse"},
        {FRAG, true, false, 90000, 60000, "a fuse beyond 60 s"},
        {FRAG, true, false, 0, 0, "no fuse and no activation distance: at once"},
        {FRAG, true, false, 2500, 2500, "the fuse given"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The weapon record is shared between rows, and FRAG appears in several, so each row sets
        // the switch again.
        Weapon(c.weapon).timedDetonation = c.timed;
        // Time left from cooking would take the place of the row's fuse, as the next test shows,
        // so it is cleared before each throw.
        player->client->ps.grenadeTimeLeft = 0;
        GameEntity *grenade =
            G_FireGrenade(c.byPlayer ? player : Thrower(), {0, 0, 50}, {100, 0, 0}, c.weapon, 0, false, c.fuse);
        EXPECT_EQ(level.time + c.thinkIn, grenade->nextthink);
        EXPECT_EQ(level.time, G_MissileState(grenade)->spawnTime);
    }
}

// Covers both uses of grenadeTimeLeft: a positive rest replaces the fuse argument, and a negative
// one on a thrown-back grenade makes it due at once.
TEST_F(MissileTest, ACookedGrenadeKeepsWhatWasLeftOfItsFuse)
{
    PlayerState &ps = player->client->ps;
    ps.grenadeTimeLeft = 1200;
    GameEntity *cooked = G_FireGrenade(player, {0, 0, 50}, {100, 0, 0}, FRAG, 0, false, 3000);
    EXPECT_EQ(level.time + 1200, cooked->nextthink) << "regardless of the fuse";
    // The throw uses up the rest, so the next grenade does not inherit the 1200 ms.
    EXPECT_EQ(0, ps.grenadeTimeLeft);

    // A thrown-back grenade that cooked away in the hand goes off at once and
    // is its first thrower's.
    GameEntity *first = Thrower();
    ps.throwBackGrenadeOwner = first->s.number;
    ps.grenadeTimeLeft = -1;
    GameEntity *back = G_FireGrenade(player, {0, 0, 50}, {100, 0, 0}, FRAG, 0, false, 3000);
    // The player makes this throw, yet owner, parent and target handles name the first thrower.
    EXPECT_EQ(first, EntHandle_GetEnt(&back->ownerNum));
    EXPECT_EQ(first, EntHandle_GetEnt(&back->parent));
    EXPECT_EQ(first, EntHandle_GetEnt(&back->missileTarget));
    // With -1 left the think time may be now or already past; either way the next step runs it.
    EXPECT_LE(back->nextthink, level.time);
    Step(back);
    EXPECT_FALSE(back->inUse) << "it explodes at the next frame";
    ps.throwBackGrenadeOwner = ENTITYNUM_NONE;
}

// Reads back the fields a fired frag grenade starts with, then fires a smoke grenade for the
// values that differ by weapon: its contents lack the 0x200000 bit and its box is another size.
TEST_F(MissileTest, AFragGrenadeIsAPickupWithTheMissileRecord)
{
    GameEntity *grenade = G_FireGrenade(Thrower(), {0, 0, 50}, {100, 0, 0}, FRAG, 2, false, 3000);
    EXPECT_EQ(ET_MISSILE, grenade->s.eType);
    EXPECT_EQ((uint32_t)MISSILE_EF_BOUNCE, (uint32_t)grenade->s.lerp.eFlags);
    EXPECT_EQ(MISSILE_CLIPMASK, grenade->clipmask);
    EXPECT_EQ(MISSILE_HANDLER_GRENADE, grenade->handler);
    EXPECT_EQ(4, grenade->svFlags);
    EXPECT_EQ(0x2100 | 0x200000, grenade->contents);
    EXPECT_EQ(-1, grenade->mins.x);
    EXPECT_EQ(4, grenade->s.clientNum);
    // The index packs two arguments: the weapon number plus 128 times the fifth argument, here 2,
    // which gives FRAG + 256.
    EXPECT_EQ(FRAG + 128 * 2, grenade->s.index);
    EXPECT_EQ(TR_GRAVITY, grenade->s.lerp.pos.trType);
    EXPECT_EQ(TR_STATIONARY, grenade->s.lerp.apos.trType) << "not asked to tumble";
    GameEntity *smoke = G_FireGrenade(Thrower(), {0, 0, 50}, {100.7f, 0, -3.9f}, SMOKE, 0, false, 3000);
    EXPECT_EQ(0x2100, smoke->contents);
    EXPECT_EQ(1.5f, smoke->maxs.z);
    // Truncation goes toward zero: 100.7 becomes 100 and -3.9 becomes -3, where rounding down
    // would give -4.
    EXPECT_EQ(100, smoke->s.lerp.pos.trDelta[0]) << "the velocity is truncated";
    EXPECT_EQ(-3, smoke->s.lerp.pos.trDelta[2]);
}

// A saved game keeps an entity's handles, the rows of its reference table, as
// entity number + 1 in the whole 4 bytes; the load reads them over the record
// and sets each again, so that it joins its target's list. A rocket's parent
// is the entity's creator handle, one of those three.
TEST_F(MissileTest, ARocketsOwnerParentAndTargetComeBackFromTheirSavedWords)
{
    // Collects the byte offsets of the handle rows, walking the table until its REF_END row.
    std::vector<int> handleRows;
    for (const RecordRefField *row = g_entityRefFields; row->kind != REF_END; ++row)
        if (row->kind == REF_ENTHANDLE)
            handleRows.push_back(row->offset);
    // These are byte offsets into the entity record in table order, so moving a handle field or
    // reordering the rows fails here, before the offsets are used for raw access.
    ASSERT_EQ((std::vector<int>{376, 448, 696}), handleRows) << "the handle rows of the saved entity table";

    GameEntity *owner = Thrower();
    GameEntity *target = Thrower({0, 0, 0});
    Vec3 dir = {1, 0, 0};
    GameEntity *rocket = G_FireRocket(owner, ROCKET, {0, 0, 50}, dir, {0, 0, 0}, target, nullptr);
    auto handleAt = [rocket](int offset) { return reinterpret_cast<EntHandle *>(reinterpret_cast<uint8_t *>(rocket) + offset); };
    // Counted while the rocket holds its three handles, so letting them go must add 3 and setting
    // them again must return to this number.
    const int freeBefore = EntHandle_FreeCount();
    std::vector<int32_t> saved;
    for (int offset : handleRows)
    {
        // The word must be copied before the handle is cleared in the next statement, or there
        // would be nothing to restore.
        saved.push_back(handleAt(offset)->number);
        EntHandle_SetEnt(handleAt(offset), nullptr);   // the level goes
    }
    EXPECT_EQ(freeBefore + 3, EntHandle_FreeCount()) << "the three handles let go";
    for (size_t i = 0; i < handleRows.size(); ++i)
    {
        EntHandle *handle = handleAt(handleRows[i]);
        memcpy(handle, &saved[i], sizeof(saved[i]));   // the saved word, read over the record
        memset(handle, 0, sizeof(*handle));             // cleared, then set
        // A saved word of 5 means g_entities[4]; 0 means the handle named no entity, which is why
        // the number is stored one higher.
        EntHandle_SetEnt(handle, saved[i] ? &g_entities[saved[i] - 1] : nullptr);
    }
    EXPECT_EQ(freeBefore, EntHandle_FreeCount());
    EXPECT_EQ(owner, EntHandle_GetEnt(&rocket->parent));
    EXPECT_EQ(owner, EntHandle_GetEnt(&rocket->ownerNum));
    EXPECT_EQ(target, EntHandle_GetEnt(&rocket->missileTarget));
    // Linked again: freeing the thrower clears the rocket's parent and owner.
    G_FreeEntity(owner);
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&rocket->parent));
    EXPECT_EQ(nullptr, EntHandle_GetEnt(&rocket->ownerNum));
    EXPECT_EQ(target, EntHandle_GetEnt(&rocket->missileTarget));
}

// Speed 2000 reached in 0.5 s is 4000 per second, or 200 in a frame of 0.05 s. The rocket
// therefore gains 200 a step and arrives at full speed in the tenth.
TEST_F(MissileTest, ARocketAcceleratesTwoHundredAFrameToItsSpeedAndIsBrakedBack)
{
    WeaponDef &rocket = Weapon(ROCKET);
    rocket.projectileSpeed = 2000;
    rocket.timeToAccelerate = 0.5f;
    Vec3 dir = {0, 0, 1};
    GameEntity *ent = G_FireRocket(Thrower({0, LANE_WALL, 50}), ROCKET, {0, LANE_WALL, 50}, dir, {0, 0, 0}, nullptr,
                                   nullptr);
    ASSERT_EQ(TR_INTERPOLATE, ent->s.lerp.pos.trType) << "it starts at rest and drives itself";
    for (int frame = 1; frame <= 12; ++frame)
    {
        Step(ent);
        // Frames 10 to 12 check that the speed stays at 2000 and does not run on to 2200.
        const float expected = frame < 10 ? 200.0f * (float)frame : 2000.0f;
        EXPECT_NEAR(expected, ent->s.lerp.pos.trDelta[2], 0.01f) << "frame " << frame;
    }
    // Sets a speed 600 too high by hand. One step must remove all of it, so braking is not held to
    // the 200 a frame of the acceleration.
    ent->s.lerp.pos.trDelta[2] = 2600;
    Step(ent);
    EXPECT_NEAR(2000.0f, ent->s.lerp.pos.trDelta[2], 0.01f) << "braked back to its speed";
}

// Compares the two ways to fire: a rocket adds the extra velocity to its direction times speed,
// while a gravity rocket takes the given velocity as it is.
TEST_F(MissileTest, ARocketFliesAlongItsDirectionWithTheAddedVelocityAndALifetimeCap)
{
    // The lifetime is in seconds: 100 would be 100000 ms, and the think time checked below is cut
    // to 60000.
    Weapon(ROCKET).projectileLifetime = 100;
    // Length 2 on purpose: unless it is normalised, the y speed below would come out as 2000 and
    // not 1000.
    Vec3 dir = {0, 2, 0};
    GameEntity *owner = Thrower();
    GameEntity *ent = G_FireRocket(owner, ROCKET, {0, 0, 50}, dir, {10, 0, 0}, nullptr, nullptr);
    EXPECT_FLOAT_EQ(1.0f, dir.y) << "the direction is normalised in place";
    EXPECT_EQ(TR_LINEAR, ent->s.lerp.pos.trType);
    EXPECT_EQ(10, ent->s.lerp.pos.trDelta[0]);
    EXPECT_EQ(1000, ent->s.lerp.pos.trDelta[1]);
    EXPECT_EQ(level.time + 60000, ent->nextthink) << "a lifetime past 60 s is cut";
    EXPECT_EQ(MISSILE_HANDLER_ROCKET, ent->handler);
    EXPECT_EQ(8, ent->svFlags);
    EXPECT_TRUE(ent->s.lerp.eFlags & MISSILE_EF_ROCKET);
    EXPECT_EQ(owner, EntHandle_GetEnt(&ent->parent));
    EXPECT_TRUE(ent->flags & MISSILE_FL_NO_DESTABILIZE) << "no destabilisation rate";

    Vec3 up = {0, 0, 1};
    GameEntity *lobbed = G_FireGravityRocket(owner, ROCKET, {0, 0, 50}, up, {5, 6, 7}, nullptr, nullptr);
    EXPECT_EQ(TR_GRAVITY, lobbed->s.lerp.pos.trType);
    // The direction adds nothing here: z is 7, although the rocket was fired straight up.
    EXPECT_EQ(5, lobbed->s.lerp.pos.trDelta[0]) << "the given velocity itself";
    EXPECT_EQ(7, lobbed->s.lerp.pos.trDelta[2]);
}

// The push is 64 against the shot's direction with any upward part dropped. A shot along +x gives
// -64 in x and one straight up gives -64 in z, but one straight down, which would give +64, gives
// 0.
TEST_F(MissileTest, AMagicBulletRocketPushesAPlayerBackAndDownNeverUp)
{
    const struct
    {
        Vec3 dir;
        Vec3 push;
    } cases[] = {
        {{1, 0, 0}, {-64, 0, 0}},
        {{0, 0, 1}, {0, 0, -64}},
        {{0, 0, -1}, {0, 0, 0}},
    };
    for (const auto &c : cases)
    {
        float *v = player->client->ps.velocity;
        // Each case starts at rest, so the velocity read afterwards is this shot's push alone and
        // not the last one's as well.
        v[0] = v[1] = v[2] = 0;
        const WeaponFireParms wp = ShotAlong({0, 0, 50}, c.dir);
        G_FireRocketLauncher(&wp, 0.0f, player, ROCKET, {0, 0, 0}, nullptr, {0, 0, 0});
        EXPECT_FLOAT_EQ(c.push.x, v[0]);
        EXPECT_FLOAT_EQ(c.push.z, v[2]) << c.dir.z;
    }
}
}   // namespace
