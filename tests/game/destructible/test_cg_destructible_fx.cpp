// What the client shows of its destructibles: damage and break sounds and
// effects at the pieces' bones, the missing-preset message of debris, the
// pristine model's switch, the vehicle's notice, fire that starts and goes
// out, bones that wobble and settle, and the disable-pieces event.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>

#include "tests/support/test_fs.h"

#include "animation/animation.h"
#include "clientgame/clientgame.h"
#include "core/core.h"
#include "game/game.h"
#include "physics/physics.h"
#include "script/script.h"
#include "tests/game/destructible/destructible_entity_fixture.h"
#include "tests/support/test_scr_strings.h"

namespace
{
// Opaque handles: only their addresses are compared.
char g_fxBytes[4], g_soundBytes[4];
const EffectDef *Fx(int i)
{
    return (const EffectDef *)(void *)&g_fxBytes[i];
}
SoundAliasList *Sound(int i)
{
    return (SoundAliasList *)(void *)&g_soundBytes[i];
}
enum
{
    FX_BODY,
    FX_DOOR,
    FX_DOOR_GONE,
    FX_BURN,
};
enum
{
    SND_BODY,
    SND_DOOR,
    SND_DOOR_HIT,
};
enum
{
    CART = 7,
    MOD_PISTOL_BULLET = 1,
    MOD_GRENADE_SPLASH = 4,
    MOD_EXPLOSIVE = 15,
    MOD_BURNED = 17,
};
const Vec3 kCartOrigin = {100, 0, 0};
const Vec3 kDoorBone = {100, 50, 20};

class CgDestructibleFxTest : public fstest::TreeTest
{
protected:
    void SetUp() override
    {
        fstest::TreeTest::SetUp();
        testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        Reset();
        memset(pieces, 0, sizeof(pieces));
        memset(models, 0, sizeof(models));
        models[0].name = "cart_body";
        models[1].name = "cart_door";
        models[2].name = "door_chunk";   // no physics preset
        // The body: state 0 down to half health, then state 1 to the end.
        pieces[0].maxHealth = 100;
        pieces[0].states[0] = {&models[0], 0.5f, 0, Fx(FX_BODY), Sound(SND_BODY), nullptr, nullptr, {}};
        pieces[0].states[1] = {&models[0], 0.0f, 0, nullptr, nullptr, nullptr, nullptr, {}};
        // The door at its bone: 100..50, 49..20, then gone.
        pieces[1].maxHealth = 100;
        pieces[1].attachBone = Scr_InternString("tag_door", SCRIPTINSTANCE_SERVER, 0);
        pieces[1].damageSound = Sound(SND_DOOR_HIT);
        pieces[1].burnEffect = Fx(FX_BURN);
        pieces[1].states[0] = {&models[1], 0.5f, 0, Fx(FX_DOOR), Sound(SND_DOOR), nullptr, nullptr, {&models[2]}};
        pieces[1].states[1] = {&models[1], 0.2f, 0, Fx(FX_DOOR_GONE), nullptr, nullptr, nullptr, {}};
        def = {"cart", nullptr, 2, pieces, 0};
        CgDestructibleView *view = CG_GetDestructibleView();
        view->entities[view->entityCount++] = {CART, kCartOrigin, {0, 90, 0}, false};
        view->bones[view->boneCount++] = {CART, pieces[1].attachBone, kDoorBone, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
    }
    void TearDown() override
    {
        Reset();
        fstest::TreeTest::TearDown();
    }
    static void Reset()
    {
        destructibletest::ClearPool(g_clientDestructibles);
        CG_ResetDestructibleView();
        CG_ResetDestructibleWobble();
        CG_ResetImpactSeam();
        CG_DisableDestructiblePieces(nullptr, 0);
    }
    Destructible *Cart()
    {
        Destructible *r = CG_AllocDestructible(CART, 0);
        r->def = &def;
        r->pieceHealth[0] = r->pieceHealth[1] = 100;
        r->flags |= DESTRUCTIBLE_FLAG_SET_UP;
        return r;
    }
    static const CgDestructibleView &View() { return *CG_GetDestructibleView(); }
    static const CgImpactRecord &Sounds() { return *CG_GetImpactRecord(); }
    XModel models[3];
    DestructiblePiece pieces[2];
    DestructibleDef def;
};

// One shaking constraint with the gains, stiffness and damping.
PhysConstraints *Shake(const Vec3 &gains, float stiffness, float damping)
{
    static PhysConstraints shake;
    memset(&shake, 0, sizeof(shake));
    shake.count = 1;
    shake.data[0].type = PHYS_CONSTRAINT_FAKE_SHAKE;
    for (int i = 0; i < 3; ++i)
        shake.data[0].shakeScale[i] = gains[i];
    shake.data[0].power = stiffness;
    shake.data[0].damp = damping;
    return &shake;
}

bool Near(const Vec3 &a, const Vec3 &b)
{
    return fabsf(a.x - b.x) < 1e-4f && fabsf(a.y - b.y) < 1e-4f && fabsf(a.z - b.z) < 1e-4f;
}

TEST_F(CgDestructibleFxTest, HitsAndBreaksPlayTheirSoundsAndEffectsAtThePieces)
{
    Destructible *r = Cart();
    struct Case
    {
        int piece, damage, time;
        bool changed;
        const EffectDef *effect;   // the break effect, null for none
        uint16_t bone;             // where it is bolted, 0 at the point
        Vec3 point;
        SoundAliasList *sound;     // the sound of the hit or break, null for none
        bool chunkMessage;
    };
    const uint16_t door = pieces[1].attachBone;
    const Case cases[] = {
        {1, 10, 100, false, nullptr, 0, {}, Sound(SND_DOOR_HIT), false},                // a dent: the damage sound
        {1, 45, 200, true, Fx(FX_DOOR), door, kDoorBone, Sound(SND_DOOR), true},         // state 0 breaks at the bone
        {1, 50, 300, true, Fx(FX_DOOR_GONE), door, kDoorBone, nullptr, false},           // state 1 breaks, it is gone
        {0, 60, 400, true, Fx(FX_BODY), 0, kCartOrigin, Sound(SND_BODY), false},         // the body has no bone
        {0, 10, 500, false, nullptr, 0, {}, nullptr, false},                             // no damage sound: none plays
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "piece " << c.piece << " damage " << c.damage);
        const int effects = View().effectCount, sounds = Sounds().soundCount;
        fstest::g_console.clear();
        EXPECT_EQ(c.changed, CG_DestructiblePieceDamage(r, c.piece, c.damage, MOD_PISTOL_BULLET, false, c.time));
        ASSERT_EQ(effects + (c.effect ? 1 : 0), View().effectCount);
        if (c.effect)
        {
            const CgDestructibleEffectCall &call = View().effects[effects];
            EXPECT_EQ(c.effect, call.effect);
            EXPECT_EQ(c.bone, call.bone);
            EXPECT_EQ(CART, call.entityNum);
            EXPECT_TRUE(Near(c.point, call.point));
            EXPECT_EQ(c.time, call.time);
        }
        ASSERT_EQ(sounds + (c.sound ? 1 : 0), Sounds().soundCount);
        if (c.sound)
        {
            EXPECT_EQ(c.sound, Sounds().sounds[sounds].list);
            EXPECT_EQ(CART, Sounds().sounds[sounds].entityNum);
            EXPECT_TRUE(Near(c.piece ? kDoorBone : kCartOrigin, Sounds().sounds[sounds].origin));
        }
        EXPECT_EQ(c.chunkMessage,
                  fstest::g_console.find("Spawn model door_chunk for destructible cart doesn't have physPreset.") !=
                      std::string::npos)
            << fstest::g_console;
    }
    EXPECT_EQ(-1, r->pieceHealth[1]);
    EXPECT_EQ(3, View().rebuildCount) << "each change of state rebuilds the display object";
    EXPECT_EQ(0, View().vehicleCount) << "a cart is no vehicle";
}

TEST_F(CgDestructibleFxTest, ABlowThatPassesStatesPlaysEachBreakInOrderAndTellsTheVehicle)
{
    CG_GetDestructibleView()->entities[0].vehicle = true;
    Destructible *r = Cart();
    EXPECT_TRUE(CG_DestructiblePieceDamage(r, 1, 500, MOD_PISTOL_BULLET, false, 10));
    ASSERT_EQ(2, View().effectCount);
    EXPECT_EQ(Fx(FX_DOOR), View().effects[0].effect);
    EXPECT_EQ(Fx(FX_DOOR_GONE), View().effects[1].effect);
    ASSERT_GE(View().vehicleCount, 1);
    EXPECT_EQ(CART, View().vehicleNotices[0].entityNum);
    EXPECT_EQ(1, View().vehicleNotices[0].piece);
    // Debris is local client 0's alone: another client prints nothing.
    fstest::g_console.clear();
    Destructible *other = CG_AllocDestructible(CART, 1);
    other->def = &def;
    other->pieceHealth[1] = 100;
    CG_DestructiblePieceDamage(other, 1, 60, MOD_PISTOL_BULLET, false, 10);
    EXPECT_EQ(std::string::npos, fstest::g_console.find("physPreset")) << fstest::g_console;
}

TEST_F(CgDestructibleFxTest, HitEventsDamageFromTheBlastTowardsThePiece)
{
    Destructible *r = Cart();
    const uint32_t masks[5] = {0x1, 0x2, 0, 0, 0};   // the door in state 1
    const Vec3 centre = {100, 50, 0};
    CG_DestructibleHitEvent(r, masks, MOD_GRENADE_SPLASH, 50, &centre, nullptr, true);
    EXPECT_EQ(49, r->pieceHealth[1]);
    ASSERT_EQ(1, View().effectCount);
    EXPECT_TRUE(Near(kDoorBone, View().effects[0].point));
}

TEST_F(CgDestructibleFxTest, TheFirstDamageLeavesThePristineModelOnce)
{
    static XModel pristine;
    def.pristineModel = &pristine;
    Destructible *r = Cart();
    DObjModel list[4] = {};
    const char *loop;
    ASSERT_EQ(1, CG_DestructibleUpdateModels(0, CART, &def, list, 0, &loop));
    EXPECT_EQ(&pristine, list[0].model);
    CG_DestructiblePieceDamage(r, 0, 1, MOD_PISTOL_BULLET, false, 0);
    EXPECT_TRUE(r->flags & DESTRUCTIBLE_FLAG_LEFT_PRISTINE);
    ASSERT_EQ(1, View().rebuildCount);
    EXPECT_EQ(CART, View().rebuilds[0].entityNum);
    CG_DestructiblePieceDamage(r, 0, 1, MOD_PISTOL_BULLET, false, 0);
    EXPECT_EQ(1, View().rebuildCount) << "only the first damage switches";
    EXPECT_EQ(2, CG_DestructibleUpdateModels(0, CART, &def, list, 0, &loop));
    EXPECT_EQ(&models[0], list[0].model);
}

TEST_F(CgDestructibleFxTest, FireStartsOnceAndGoesOutSixtySecondsAfterItsStart)
{
    Destructible *r = Cart();
    CG_DestructibleFrame(1000);
    const int start = CG_DestructibleClock();
    CG_DestructiblePieceDamage(r, 1, 1, MOD_EXPLOSIVE, false, start);
    ASSERT_EQ(1, View().effectCount);
    EXPECT_EQ(Fx(FX_BURN), View().effects[0].effect);
    EXPECT_EQ(pieces[1].attachBone, View().effects[0].bone);
    EXPECT_EQ(start, View().effects[0].time);
    EXPECT_EQ(1, r->pieceTimes[1][1]) << "the handle is kept";
    CG_DestructiblePieceDamage(r, 1, 1, MOD_BURNED, false, start + 10);
    EXPECT_EQ(1, View().effectCount) << "already burning: nothing more";
    EXPECT_FLOAT_EQ(0.5f, CG_DestructibleBurnFraction(r, start + 2500));
    EXPECT_FLOAT_EQ(1.0f, CG_DestructibleBurnFraction(r, start + 9000));

    CG_DestructibleFrame(60000);
    EXPECT_TRUE(View().effects[0].alive);
    CG_DestructibleFrame(301);
    EXPECT_FALSE(View().effects[0].alive) << "the fire went out";
    EXPECT_EQ(0, r->burnStartTime);
    EXPECT_EQ(0, r->pieceTimes[1][1]);
    // A new fire plays its effect again.
    CG_DestructiblePieceDamage(r, 1, 1, MOD_EXPLOSIVE, false, CG_DestructibleClock());
    EXPECT_EQ(2, View().effectCount);
}

TEST_F(CgDestructibleFxTest, ShakenBonesGainVelocityAndSpringBackTillTheySettle)
{
    pieces[1].physConstraint = Shake({1, 2, 3}, 40, 4);
    pieces[1].damageSound = nullptr;
    Destructible *r = Cart();
    const uint16_t bone = pieces[1].attachBone;
    const Vec3 east = {1, 0, 0};
    // The lever (0, 50, 20) crossed with east is (0, 20, -50), by the gains.
    struct Case
    {
        int meansOfDeath;
        Vec3 velocity;
    };
    const Case cases[] = {
        {MOD_PISTOL_BULLET, {0, 20 * 2 * 1.4f, -50 * 3 * 1.4f}},
        {MOD_GRENADE_SPLASH, {0, 20 * 2 * 10.0f, -50 * 3 * 10.0f}},
        {MOD_BURNED, {0.75f, 0, 1.5f}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.meansOfDeath);
        CG_ResetDestructibleWobble();
        r->boneRow = 0;
        r->pieceHealth[1] = 100;
        CG_DestructiblePieceDamage(r, 1, 1, c.meansOfDeath, false, 0, &kDoorBone, &east);
        const CgBoneWobbleEntry *entry = CG_DestructibleBoneWobble(r, bone);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(1, r->boneRow);
        EXPECT_TRUE(Near(c.velocity, entry->velocity));
        EXPECT_TRUE(Near(Vec3{}, entry->offset));
    }
    // One 50 ms frame: v -= offset x stiffness x dt; v -= v x damping x dt;
    // offset += v x dt, per axis.
    CG_DestructibleFrame(50);
    const CgBoneWobbleEntry *entry = CG_DestructibleBoneWobble(r, bone);
    ASSERT_NE(nullptr, entry);
    const float v0 = 0.75f * (1 - 4 * 0.05f), v2 = 1.5f * (1 - 4 * 0.05f);
    EXPECT_TRUE(Near(Vec3{v0, 0, v2}, entry->velocity));
    EXPECT_TRUE(Near(Vec3{v0 * 0.05f, 0, v2 * 0.05f}, entry->offset));
    CG_DestructibleFrame(50);
    const float w0 = (v0 - v0 * 0.05f * 40 * 0.05f) * (1 - 4 * 0.05f);
    EXPECT_NEAR(w0, entry->velocity.x, 1e-5f);
    EXPECT_NEAR(v0 * 0.05f + w0 * 0.05f, entry->offset.x, 1e-5f);
    // It dies away: the entry goes and the row is freed.
    for (int i = 0; i < 400 && r->boneRow; ++i)
        CG_DestructibleFrame(50);
    EXPECT_EQ(0, r->boneRow);
    EXPECT_EQ(nullptr, CG_DestructibleBoneWobble(r, bone));
    // A piece without a shaking constraint, or without its bone in the
    // display object, does not wobble.
    CG_GetDestructibleView()->boneCount = 0;
    CG_DestructiblePieceDamage(r, 1, 1, MOD_PISTOL_BULLET, false, 0, &kDoorBone, &east);
    EXPECT_EQ(0, r->boneRow);
    // A change of state of a piece with constraint data asks for its jointed
    // form (none here without a display object) and marks the record.
    EXPECT_EQ(0, r->flags & 1);
    EXPECT_TRUE(CG_DestructiblePieceDamage(r, 1, 60, MOD_PISTOL_BULLET, false, 0, &kDoorBone, &east));
    EXPECT_EQ(1, r->flags & 1);
    EXPECT_EQ(0, r->physObj[1]);
}

TEST_F(CgDestructibleFxTest, AllThirtyTwoRowsTakenLeavesTheNextUnshaken)
{
    pieces[1].physConstraint = Shake({0, 1, 0}, 0, 0);
    const Vec3 east = {1, 0, 0};
    CgDestructibleView *view = CG_GetDestructibleView();
    view->entityCount = view->boneCount = 0;
    for (int i = 0; i <= CG_BONE_WOBBLE_ROWS; ++i)
    {
        view->bones[view->boneCount++] = {100 + i, pieces[1].attachBone, kDoorBone, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
        Destructible *r = CG_AllocDestructible(100 + i, 0);
        r->def = &def;
        r->pieceHealth[1] = 100;
        CG_DestructiblePieceDamage(r, 1, 1, MOD_PISTOL_BULLET, false, 0, &kDoorBone, &east);
        EXPECT_EQ(i < CG_BONE_WOBBLE_ROWS ? i + 1 : 0, r->boneRow) << i;
    }
    // Freeing a record gives its row back.
    Destructible *first = CG_AllocDestructible(100, 0);
    CG_FreeDestructible(first);
    Destructible *last = CG_AllocDestructible(100 + CG_BONE_WOBBLE_ROWS, 0);
    CG_DestructiblePieceDamage(last, 1, 1, MOD_PISTOL_BULLET, false, 0, &kDoorBone, &east);
    EXPECT_EQ(1, last->boneRow);
}

TEST_F(CgDestructibleFxTest, TheDisablePiecesEventNamesTheLabelByItsScriptString)
{
    pieces[1].pieceLabel = Scr_InternString("door", SCRIPTINSTANCE_SERVER, 0);
    Destructible *r = Cart();
    DObjModel list[4] = {};
    const char *loop;
    CG_DestructibleDisablePiecesEvent(0, 0xFFF0);   // a string no one holds: nothing
    EXPECT_EQ(2, CG_DestructibleUpdateModels(0, CART, &def, list, 0, &loop));
    EXPECT_EQ(0, View().rebuildCount);
    CG_DestructibleDisablePiecesEvent(0, pieces[1].pieceLabel);
    ASSERT_EQ(1, View().rebuildCount) << "the cart with a door is rebuilt";
    EXPECT_EQ(CART, View().rebuilds[0].entityNum);
    EXPECT_EQ(1, CG_DestructibleUpdateModels(0, CART, &def, list, 0, &loop));
    EXPECT_EQ(-1, r->pieceHealth[1]);
    CG_DestructibleDisablePiecesEvent(0, 0);   // enable them all: the list is empty
    r->flags &= ~DESTRUCTIBLE_FLAG_SET_UP;
    EXPECT_EQ(2, CG_DestructibleUpdateModels(0, CART, &def, list, 0, &loop));
}
}   // namespace

namespace
{
class CgDestructibleDirectDamageTest : public CgDestructibleFxTest
{
protected:
    void SetUp() override
    {
        CgDestructibleFxTest::SetUp();
        CG_ResetPhysEntities();
        pieces[0].bulletDamageScale = 1.0f;
        pieces[1].bulletDamageScale = 0.5f;
        pieces[1].explosiveDamageScale = 2.0f;
        pieces[1].damageSound = nullptr;
        ent = CG_GetEntity(0, CART);
        ent->destructible = 1;
        cart = Cart();
    }
    void TearDown() override
    {
        CG_ResetPhysEntities();
        CgDestructibleFxTest::TearDown();
    }
    void Hit(int amount, int meansOfDeath, int piece = 0)
    {
        const float point[3] = {100, 50, 20}, dir[3] = {0, 3, 0};
        CG_DestructibleDamage(point, dir, amount, meansOfDeath, piece, ent);
    }
    centity *ent = nullptr;
    Destructible *cart = nullptr;
};

TEST_F(CgDestructibleDirectDamageTest, TheTraceFiveUnitsEachSideOfThePointFindsThePiece)
{
    CgDestructibleView *view = CG_GetDestructibleView();
    struct Case
    {
        int traceHitModel;   // model index + 1, 0 for a miss
        int amount, meansOfDeath;
        int bodyHealth, doorHealth;
    };
    const Case cases[] = {
        {2, 40, MOD_PISTOL_BULLET, 100, 80},   // the door's model, at the bullet scale
        {2, 80, 3 /* grenade */, 100, -1},     // at the explosive scale it is gone
        {1, 40, MOD_PISTOL_BULLET, 60, 100},   // the body's model
        {0, 40, MOD_PISTOL_BULLET, 60, 100},   // a miss: the piece asked for, the body
        {3, 40, MOD_PISTOL_BULLET, 100, 100},  // past the pieces that show a model: nothing
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.traceHitModel);
        cart->pieceHealth[0] = cart->pieceHealth[1] = 100;
        view->traceHitModel = c.traceHitModel;
        view->traceCount = 0;
        Hit(c.amount, c.meansOfDeath);
        EXPECT_EQ(1, view->traceCount);
        EXPECT_TRUE(Near(Vec3{100, 45, 20}, view->traceStart));
        EXPECT_TRUE(Near(Vec3{100, 55, 20}, view->traceEnd));
        EXPECT_EQ(c.bodyHealth, cart->pieceHealth[0]);
        EXPECT_EQ(c.doorHealth, cart->pieceHealth[1]);
    }
    // A miss with another piece asked for damages that one.
    cart->pieceHealth[1] = 100;
    view->traceHitModel = 0;
    Hit(40, MOD_PISTOL_BULLET, 1);
    EXPECT_EQ(80, cart->pieceHealth[1]);
}

// A definition's scale times the blow can leave the int range: it counts in
// whole points held inside +/-1e9, as on the server, so a huge scale breaks
// the piece and not a number does nothing.
TEST_F(CgDestructibleDirectDamageTest, AScaledBlowPastTheIntRangeCountsAsTheServerCountsIt)
{
    CgDestructibleView *view = CG_GetDestructibleView();
    struct Case
    {
        float scale;
        bool breaks;
    };
    const Case cases[] = {{1.0e30f, true}, {INFINITY, true}, {1.0e8f, true}, {NAN, false}, {-1.0e30f, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.scale);
        cart->pieceHealth[0] = cart->pieceHealth[1] = 100;
        pieces[0].bulletDamageScale = c.scale;
        view->traceHitModel = 1;
        Hit(40, MOD_PISTOL_BULLET);
        if (c.breaks)
            EXPECT_GT(0, cart->pieceHealth[0]);
        else
            EXPECT_EQ(100, cart->pieceHealth[0]);
        EXPECT_EQ(100, cart->pieceHealth[1]);
    }
}

TEST_F(CgDestructibleDirectDamageTest, BurnsHurtEveryPieceAndEntitiesWithoutADestructibleNothing)
{
    Hit(10, MOD_BURNED);
    EXPECT_EQ(0, CG_GetDestructibleView()->traceCount) << "a burn traces nothing";
    for (int piece = 0; piece < 2; ++piece)
    {
        EXPECT_LE(90, cart->pieceHealth[piece]) << piece;
        EXPECT_GE(99, cart->pieceHealth[piece]) << piece;
    }
    // Without the entity's destructible flag, or without a record, nothing.
    cart->pieceHealth[0] = 100;
    ent->destructible = 0;
    Hit(40, MOD_PISTOL_BULLET);
    EXPECT_EQ(100, cart->pieceHealth[0]);
    centity *other = CG_GetEntity(0, CART + 1);
    other->destructible = 1;
    const float point[3] = {0, 0, 0};
    CG_DestructibleDamage(point, nullptr, 40, MOD_PISTOL_BULLET, 0, other);
    EXPECT_EQ(100, cart->pieceHealth[0]);
}

TEST_F(CgDestructibleFxTest, AClientOnlyDestructibleSpawnsAsAScriptModelWithItsPose)
{
    CG_ResetPhysEntities();
    centity *ent = CG_GetEntity(0, 1500);
    ent->origin = {10, 20, 30};
    ent->angles = {0, 45, 0};
    ent->groundEntityNum = 0;
    EXPECT_EQ(nullptr, CG_SpawnClientDestructible(0, ent, nullptr));
    EXPECT_EQ(0, ent->destructible);
    Destructible *r = CG_SpawnClientDestructible(0, ent, &def);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r, CG_FindDestructible(1500, 0));
    EXPECT_EQ(1500, r->entityNum);
    EXPECT_EQ(&def, r->def);
    EXPECT_EQ(1, g_clientDestructibles.inUseCount);
    EXPECT_TRUE(Near(ent->origin, ent->posBase));
    EXPECT_TRUE(Near(ent->angles, ent->aposBase));
    EXPECT_EQ(6, ent->eType);
    EXPECT_NE(0, ent->destructible);
    EXPECT_EQ(1023, ent->groundEntityNum);
    // Spawned again, it keeps its one record.
    EXPECT_EQ(r, CG_SpawnClientDestructible(0, ent, &def));
    EXPECT_EQ(1, g_clientDestructibles.inUseCount);
    CG_ResetPhysEntities();
}

TEST_F(CgDestructibleFxTest, TheSkeletonPassTurnsAWobblingBoneByItsOffsets)
{
    // Only the gain about the bone's up axis: a bullet from the east turns
    // the door about up (a yaw) by 70 degrees a second.
    pieces[1].physConstraint = Shake({0, 0, 1}, 0, 0);
    pieces[1].damageSound = nullptr;
    Destructible *r = Cart();
    const uint16_t tagLid = Scr_InternString("tag_lid", SCRIPTINSTANCE_SERVER, 0);
    CgDestructibleView *view = CG_GetDestructibleView();
    const Axis3 lidAxis = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    view->bones[view->boneCount++] = {CART, tagLid, {0, 0, 0}, lidAxis};
    CG_DrawDestructibleSkeleton(0, CART);
    ASSERT_EQ(2, view->drawnCount);
    EXPECT_TRUE(Near(Vec3{1, 0, 0}, view->drawn[0].axis[0])) << "at rest before any hit";
    const Vec3 east = {1, 0, 0};
    CG_DestructiblePieceDamage(r, 1, 1, MOD_PISTOL_BULLET, false, 0, &kDoorBone, &east);
    CG_DestructibleFrame(50);
    const CgBoneWobbleEntry *entry = CG_DestructibleBoneWobble(r, pieces[1].attachBone);
    ASSERT_NE(nullptr, entry);
    ASSERT_NEAR(-50 * 1.4f * 0.05f, entry->offset.z, 1e-4f);
    CG_DrawDestructibleSkeleton(0, CART);
    ASSERT_EQ(2, view->drawnCount);
    const float yaw = entry->offset.z * 3.14159265f / 180.0f;
    EXPECT_EQ(pieces[1].attachBone, view->drawn[0].bone);
    EXPECT_TRUE(Near(Vec3{cosf(yaw), sinf(yaw), 0}, view->drawn[0].axis[0]));
    EXPECT_TRUE(Near(Vec3{-sinf(yaw), cosf(yaw), 0}, view->drawn[0].axis[1]));
    EXPECT_TRUE(Near(Vec3{0, 0, 1}, view->drawn[0].axis[2]));
    EXPECT_TRUE(Near(kDoorBone, view->drawn[0].origin));
    // The bone that does not wobble is drawn as it stands.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Near(lidAxis[i], view->drawn[1].axis[i])) << i;
}
}   // namespace
