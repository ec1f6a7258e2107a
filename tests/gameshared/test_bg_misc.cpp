// The shared small services: keyword hash, perks, float helpers, hud colour
// fades, the item pick-up tests, model clipping, vehicle fields, the view
// direction and eye position, and the water height over a water brush.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/weapon_table.h"
#include "database/database.h"
#include "gameshared/bg_item_standins.h"
#include "renderer/renderer.h"
#include "script/script.h"
#include "tests/gameshared/pm_test_world.h"
#include "tests/support/test_errors.h"
#include "tests/support/test_scr_strings.h"

namespace
{
using testerrors::RaiseOf;

// The expected values spell out the formula: each letter, folded to lower case, is multiplied by
// 119 plus its position, and the products are added. "AB" therefore gives 97 * 119 + 98 * 120 =
// 23303.
TEST(BgKeywordHashTest, SumsFoldedCharactersWeightedByPosition)
{
    EXPECT_EQ(0, BG_KeywordHash(""));
    EXPECT_EQ('a' * 119, BG_KeywordHash("a"));
    EXPECT_EQ('a' * 119 + 'b' * 120, BG_KeywordHash("AB"));
    EXPECT_EQ(BG_KeywordHash("weapon"), BG_KeywordHash("WeApOn"));
}

TEST(BgKeywordHashTest, ASumOfMinusOneGivesZero)
{
    // A text of lower-case letters whose weighted sum is exactly 2^32 - 1:
    // every letter starts as 'a' and the rest of the sum is spread greedily
    // from the heaviest position down; a remainder below the lightest weight
    // moves one step from a lighter position to a heavier one.
    const uint64_t target = 0xffffffffull;
    // n is the length of the text and weights the sum of its position weights 119, 120 and so on.
    // The loop stops at the first length at which a text of nothing but 'z' reaches the target,
    // which takes over eight thousand letters. At that length a text of nothing but 'a' is still
    // below the target, so the unsigned subtraction for rest can't wrap.
    size_t n = 1;
    uint64_t weights = 119;
    while ('z' * weights < target)
        weights += 119 + n++;
    std::vector<int> extra(n, 0);
    uint64_t rest = target - 'a' * weights;
    for (size_t i = n; i-- > 0;)
    {
        // A letter can rise by at most 25 steps, from 'a' to 'z', and each step adds the weight of
        // its position.
        extra[i] = (int)std::min<uint64_t>(25, rest / (119 + i));
        rest -= (uint64_t)extra[i] * (119 + i);
    }
    // Taking one step from position j and giving it to position j + rest adds (119 + j + rest) -
    // (119 + j) = rest, which is exactly what is missing. Both letters must stay between 'a' and
    // 'z', hence the two conditions on extra.
    for (size_t j = 0; rest && j + rest < n; ++j)
    {
        if (extra[j] > 0 && extra[j + rest] < 25)
        {
            --extra[j];
            ++extra[j + rest];
            rest = 0;
        }
    }
    ASSERT_EQ(0u, rest);
    std::string text;
    for (int e : extra)
        text += (char)('a' + e);
    EXPECT_EQ(0, BG_KeywordHash(text.c_str()));
    // The last letter has the heaviest weight, so changing it moves the sum well away from 2^32 -
    // 1. This shows that the zero above came from that one sum and not from the length of the
    // text.
    text.back() = text.back() == 'a' ? 'b' : 'a';
    EXPECT_NE(0, BG_KeywordHash(text.c_str()));
}

TEST(BgPerkTest, NamesAreFoundWithoutCase)
{
    EXPECT_EQ(0, BG_GetPerkIndexForName("specialty_gpsjammer"));
    EXPECT_EQ(4, BG_GetPerkIndexForName("SPECIALTY_ROF"));
    EXPECT_EQ(10, BG_GetPerkIndexForName("Specialty_LongerSprint"));
    EXPECT_EQ(31, BG_GetPerkIndexForName("specialty_altmelee"));
    // PERK_COUNT, one past the last valid index, is the answer for an unknown, empty or null name.
    // Zero can't serve for that because it is a real perk.
    EXPECT_EQ(PERK_COUNT, BG_GetPerkIndexForName("specialty_flying"));
    EXPECT_EQ(PERK_COUNT, BG_GetPerkIndexForName(""));
    EXPECT_EQ(PERK_COUNT, BG_GetPerkIndexForName(nullptr));
    // The round trip also proves that no two perks share a name: the lookup would give one index
    // for both, and the other would fail here.
    for (int i = 0; i < PERK_COUNT; ++i)
        EXPECT_EQ(i, BG_GetPerkIndexForName(BG_GetPerkName(i)));
}

TEST(BgFloatTest, RoundClampAndSine)
{
    // The halves tell this rule from two common ones: rounding to even would turn 2.5 into 2, and
    // rounding away from zero would turn -2.5 into -3. 4194304.5 is 2^22 + 0.5, a size at which
    // neighbouring floats are 0.5 apart, so the half is still held exactly.
    const struct
    {
        float x;
        int rounded;
    } cases[] = {
        {0.0f, 0},  {1.4f, 1}, {1.6f, 2},        {-1.6f, -2},       {-0.4f, 0},
        // Halves go up, large or small.
        {0.5f, 1},  {2.5f, 3}, {3.5f, 4},        {-2.5f, -2},       {1000.5f, 1001},
        {-0.5f, 0}, {1.5f, 2}, {4194304.5f, 4194305},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.rounded, FloatRoundToInt(c.x)) << c.x;
    EXPECT_EQ(0.0f, ClampFloat(-1.0f, 0.0f, 1.0f));
    EXPECT_EQ(1.0f, ClampFloat(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(0.25f, ClampFloat(0.25f, 0.0f, 1.0f));
    // The angle is in radians; 1.5707964 is a quarter turn.
    EXPECT_FLOAT_EQ(1.0f, FloatSin(1.5707964f));
}

TEST(BgHudColorTest, AFadeRunsFromTheStartColourToTheTarget)
{
    HudElem elem = {};
    elem.fromColor.rgba = 0;
    elem.color.r = 200;
    elem.color.g = 100;
    elem.color.b = 0;
    elem.color.a = 255;
    // Blue is set after rgba has been cleared, since rgba covers all four channels. It is the one
    // channel that falls during the fade, while the other three rise.
    elem.fromColor.b = 100;
    elem.fadeStartTime = 1000;
    elem.fadeTime = 400;
    HudElemColor out;
    // 100 of 400 ms have passed, a quarter of the way: red is 200 / 4 = 50 and blue is 100 - 100 /
    // 4 = 75. Alpha would be 63.75 and is expected as 63, so the fraction is dropped and not
    // rounded.
    BG_LerpHudColors(&elem, 1100, &out);
    EXPECT_EQ(50, out.r);
    EXPECT_EQ(25, out.g);
    EXPECT_EQ(75, out.b);
    EXPECT_EQ(63, out.a);
    BG_LerpHudColors(&elem, 900, &out);   // before the start: the start colour
    EXPECT_EQ(0, out.r);
    EXPECT_EQ(100, out.b);
    // Exactly fadeTime after the start the fade is complete, and comparing rgba checks all four
    // channels at once.
    BG_LerpHudColors(&elem, 1400, &out);
    EXPECT_EQ(elem.color.rgba, out.rgba);

    elem.fadeTime = 0;   // no fade: the target at once
    // No time has passed of a fade that has no length, so a plain fraction would be 0 / 0 here.
    BG_LerpHudColors(&elem, 1000, &out);
    EXPECT_EQ(elem.color.rgba, out.rgba);
}

TEST(BgEntityClipTest, VehiclesClipWithTheirModelsBrushModelsActorsAndPlayersDoNot)
{
    // A solid value of 0xffffff turns a script mover's answer to false, while 0x1234 leaves it
    // true. A vehicle with the same 0xffffff still gives true, so its type outweighs the solid
    // value.
    const struct
    {
        int eType;
        int solid;
        bool model;
    } cases[] = {
        {ET_VEHICLE, 0xffffff, true}, {ET_VEHICLE_CORPSE, 0, true}, {ET_SCRIPTMOVER, 0xffffff, false},
        {ET_ACTOR, 0, false},         {ET_PLAYER, 0, false},        {ET_SCRIPTMOVER, 0x1234, true},
        {ET_GENERAL, 0, true},
    };
    for (const auto &c : cases)
    {
        EntityState es = {};
        es.eType = c.eType;
        es.solid = c.solid;
        EXPECT_EQ(c.model, BG_EntityClipsWithModel(&es)) << c.eType << " " << c.solid;
    }
}

// A target for the parser, which is given the record as raw bytes and a byte offset. The member at
// that offset must have the C++ type that the field type code stores: int for 12 and 13, float for
// 14 and 15.
struct VehicleRecord
{
    int type;
    int traction;
    float speed;
    float scale;
    ScrStringId name;
};

TEST(BgVehicleFieldTest, NamedTypesSpeedsAndScalesAreStored)
{
    VehicleRecord rec = {};
    unsigned char *bytes = (unsigned char *)&rec;
    EXPECT_TRUE(BG_ParseVehicleField(bytes, "helicopter", 12, offsetof(VehicleRecord, type)));
    EXPECT_EQ(5, rec.type);
    EXPECT_TRUE(BG_ParseVehicleField(bytes, "TRACTION_TYPE_ALL_WD", 13, offsetof(VehicleRecord, traction)));
    EXPECT_EQ(2, rec.traction);
    // Field type 14 scales the number by 17.6 as it stores it, so 10 becomes 176. Field type 15
    // divides by 1000, so 1500 becomes 1.5.
    EXPECT_TRUE(BG_ParseVehicleField(bytes, "10", 14, offsetof(VehicleRecord, speed)));
    EXPECT_FLOAT_EQ(176.0f, rec.speed);
    EXPECT_TRUE(BG_ParseVehicleField(bytes, "1500", 15, offsetof(VehicleRecord, scale)));
    EXPECT_FLOAT_EQ(1.5f, rec.scale);

    const struct
    {
        const char *text;
        int type;
        const char *message;
    } errors[] = {
        {"hovercraft", 12, ERR_LITERAL_MARKER "Unknown vehicle type [hovercraft]\n"},
        {"TRACTION_TYPE_NONE", 13, ERR_LITERAL_MARKER "Unknown traction type [TRACTION_TYPE_NONE]\n"},
        {"1", 17, ERR_LITERAL_MARKER "Bad vehicle field type 17\n"},
    };
    for (const auto &e : errors)
    {
        // Each of these raises ERR_DROP instead of returning false. The third case fails on the
        // field type code itself, whatever its text says.
        testerrors::Raised raised = RaiseOf([&] { BG_ParseVehicleField(bytes, e.text, e.type, 0); });
        EXPECT_EQ(ERR_DROP, raised.code) << e.text;
        EXPECT_EQ(e.message, raised.message);
    }
}

// Items over hand-built weapons: the room for ammunition comes from the real
// rules, so each test gives the player the weapons whose maximum makes room.
class BgItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        weapontest::ResetTestWeaponTable();
        BG_ResetItemStandins();
        bg_weaponTable.count = 5;
        weapontest::testWeaponDefs[1].internalName = "rifle";
        weapontest::testWeaponDefs[1].ammoName = "rifle_ammo";
        weapontest::testWeaponDefs[1].ammoIndex = 1;
        weapontest::testWeaponDefs[2].internalName = "frag";
        weapontest::testWeaponDefs[2].ammoName = "frag";
        weapontest::testWeaponDefs[2].ammoIndex = 2;
        weapontest::testWeaponDefs[2].weaponClass = WEAPCLASS_GRENADE;
        weapontest::testWeaponDefs[2].offhandClass = 1;
        weapontest::testWeaponDefs[3].internalName = "smoke";
        weapontest::testWeaponDefs[3].weaponClass = WEAPCLASS_GRENADE;
        weapontest::testWeaponDefs[3].offhandClass = 2;
        weapontest::testWeaponDefs[4].internalName = "rifle_gl";
        weapontest::testWeaponDefs[4].ammoName = "gl_ammo";
        weapontest::testWeaponDefs[4].ammoIndex = 4;
        // The link runs one way: the rifle names weapon 4 as its alternate, and weapon 4 names
        // none. An item holding the rifle therefore concerns two kinds of ammunition, with indices
        // 1 and 4.
        weapontest::testWeaponDefs[1].altWeaponIndex = 4;
        weapontest::testWeaponDefs[5].internalName = "rifle_scoped";   // shares the rifle's reserve
        weapontest::testWeaponDefs[5].ammoName = "rifle_ammo";
        weapontest::testWeaponDefs[5].ammoIndex = 1;
        memset(&ps, 0, sizeof(ps));
        memset(&item, 0, sizeof(item));
        item.eType = ET_ITEM;
    }
    void TearDown() override
    {
        weapontest::ResetTestWeaponTable();
        BG_ResetItemStandins();
    }
    // Held weapons are a bit set with 32 weapons to a word, so weapon 127 is bit 31 of word 3. The
    // index isn't checked, and no ammunition is given along with the weapon.
    void Give(int weapon) { ps.weapons[weapon >> 5] |= 1u << (weapon & 31); }

    PlayerState ps;
    EntityState item;
};

TEST_F(BgItemTest, AnIndexOutsideTheItemRangeIsAnErrorNotARefusal)
{
    // Valid item indices run from 1 to 2047; the cases are the first value beyond each end and a
    // negative one. Both functions must raise the error, each under its own name.
    for (int index : {0, 2048, -1})
    {
        item.index = index;
        testerrors::Raised raised = RaiseOf([&] { BG_CanItemBeGrabbed(&item, &ps, true); });
        EXPECT_EQ(ERR_DROP, raised.code) << index;
        EXPECT_EQ("BG_CanItemBeGrabbed: index out of range (index is " + std::to_string(index) + ", eType is 3)",
                  raised.message);
        raised = RaiseOf([&] { BG_PlayerHasRoomForAllAmmoTypesOfEnt(&ps, &item); });
        EXPECT_EQ(ERR_DROP, raised.code) << index;
        EXPECT_EQ("BG_PlayerHasRoomForAllAmmoTypesOfEnt: index out of range (index is " + std::to_string(index) +
                      ", eType is 3)",
                  raised.message);
    }
    item.index = 2047;
    // A code of -1 means that nothing was raised. Only that is checked for the last valid index,
    // not whether the item may be grabbed.
    EXPECT_EQ(-1, RaiseOf([&] { BG_CanItemBeGrabbed(&item, &ps, false); }).code);
}

TEST_F(BgItemTest, WhoMayGrabAWeapon)
{
    // An item index is the weapon plus 128 times the model variant, here 385. The steps below
    // build on each other, so the weapons, limits and flags set by one still hold in the next.
    item.index = 1 + 128 * 3;   // the rifle, model variant 3
    EXPECT_TRUE(BG_CanItemBeGrabbed(&item, &ps, false));
    Give(1);
    EXPECT_TRUE(BG_CanItemBeGrabbed(&item, &ps, false)) << "the alternate weapon is not held";
    Give(4);
    EXPECT_FALSE(BG_CanItemBeGrabbed(&item, &ps, false)) << "both held already, no ammo check";
    EXPECT_FALSE(BG_CanItemBeGrabbed(&item, &ps, true)) << "no room for either ammunition";
    // Room for one of the two ammunition kinds is enough here: the rifle's own maximum is still
    // unset.
    weapontest::testWeaponDefs[4].maxAmmo = 5;
    EXPECT_TRUE(BG_CanItemBeGrabbed(&item, &ps, true)) << "the alternate weapon's ammunition fits";
    ps.weapFlags = 0x80;
    EXPECT_FALSE(BG_CanItemBeGrabbed(&item, &ps, true)) << "pick-ups blocked";
    ps.weapFlags = 0;

    // From here on the player holds nothing. The rifle's new maximum of 10 makes no room by
    // itself, because only weapons the player holds count.
    memset(ps.weapons, 0, sizeof(ps.weapons));
    weapontest::testWeaponDefs[1].maxAmmo = 10;
    EXPECT_FALSE(BG_CanWeaponBeGrabbed(1, &item, &ps, true)) << "no weapon held makes room for rifle ammunition";
    weapontest::testWeaponDefs[5].maxAmmo = 10;
    // Weapon 5 uses the same ammunition index as the rifle, so holding it makes room for rifle
    // ammunition. What still stands in the way is the missing free place, which the next step
    // grants.
    Give(5);
    EXPECT_FALSE(BG_CanWeaponBeGrabbed(1, &item, &ps, true)) << "not held and no free place";
    bgItemStandin.hasFreeWeaponPlace = true;
    EXPECT_TRUE(BG_CanWeaponBeGrabbed(1, &item, &ps, true));
    ps.pm_type = 6;
    EXPECT_FALSE(BG_CanWeaponBeGrabbed(1, &item, &ps, true)) << "last stand: grenades only";
    EXPECT_FALSE(BG_CanWeaponBeGrabbed(2, &item, &ps, true)) << "no room for frags";
    // The player is still in the state that refused the frag one step earlier, and there is still
    // no room for it. Only the entity type has changed, from an item to a missile.
    item.eType = ET_MISSILE;
    EXPECT_TRUE(BG_CanWeaponBeGrabbed(2, &item, &ps, true)) << "a live grenade can be thrown back";
    ps.pm_type = 0;
    EXPECT_TRUE(BG_CanWeaponBeGrabbed(3, &item, &ps, false));
    ps.offhandSecondary = 1;
    EXPECT_FALSE(BG_CanWeaponBeGrabbed(3, &item, &ps, false)) << "smoke needs the first secondary";
}

TEST_F(BgItemTest, RoomForAllAmmoTypesCountsTheAlternateWeapon)
{
    // Index 128 is weapon 0 in model variant 1. It passes the range check, yet there is no weapon
    // to have room for, so the answer is false and not an error.
    item.index = 128;   // weapon 0
    EXPECT_FALSE(BG_PlayerHasRoomForAllAmmoTypesOfEnt(&ps, &item));
    item.index = 1;
    Give(1);
    Give(4);
    // Unlike the grab test, where room for either kind is enough, every kind must fit here. Room
    // for rifle ammunition alone gives false.
    weapontest::testWeaponDefs[1].maxAmmo = 10;
    EXPECT_FALSE(BG_PlayerHasRoomForAllAmmoTypesOfEnt(&ps, &item)) << "no room for the alternate's ammunition";
    weapontest::testWeaponDefs[4].maxAmmo = 1;
    EXPECT_TRUE(BG_PlayerHasRoomForAllAmmoTypesOfEnt(&ps, &item));
    // One round in reserve against a maximum of 1 leaves no room, so a full reserve of the
    // alternate alone turns the answer.
    ps.ammo[4] = 1;
    EXPECT_FALSE(BG_PlayerHasRoomForAllAmmoTypesOfEnt(&ps, &item)) << "the alternate's reserve is full";
}

TEST_F(BgItemTest, TouchAndSlots)
{
    item.lerp.pos.trType = TR_LINEAR;
    item.lerp.pos.trTime = 1000;
    item.lerp.pos.trDelta[0] = 100;   // 100 units a second along x
    // The item moves, so its place depends on the time asked for: at 2000 it has travelled 100
    // units, and a player at 136 is again 36 away. The limits themselves still touch: 36 along x,
    // and from 88 below to 18 above the item along z.
    const struct
    {
        float x, z;
        int time;
        bool touches;
    } cases[] = {
        {36, 0, 1000, true}, {37, 0, 1000, false}, {136, 0, 2000, true}, {36, 0, 2000, false},
        {0, 18, 1000, true}, {0, 19, 1000, false}, {0, -88, 1000, true}, {0, -89, 1000, false},
    };
    for (const auto &c : cases)
    {
        ps.origin[0] = c.x;
        ps.origin[2] = c.z;
        EXPECT_EQ(c.touches, BG_PlayerTouchesItem(&ps, &item, c.time)) << c.x << " " << c.z << " " << c.time;
    }

    // The name is matched without case, and the result is packed like an item index: weapon 1 in
    // variant 2 gives 257.
    EXPECT_EQ(1 + 128 * 2, BG_FindItemSlotForWeaponName("RIFLE", 2));
    {
        // A name no zone holds: with fast files only the default weapon answers it, and it is not registered.
        if (!Scr_IsStringTableOpen(SCRIPTINSTANCE_SERVER))
            testscr::InitStrings(SCRIPTINSTANCE_SERVER);
        const Dvar *useFastFile = Dvar_RegisterBool("useFastFile", false, 0, "");
        const bool wasOn = useFastFile->current.enabled;
        Dvar_SetBool(useFastFile, true);
        // The asset header points at this copy, so static storage keeps it valid after the block
        // has ended.
        static WeaponDef defaultWeapon = weapontest::testWeaponDefs[0];
        defaultWeapon.internalName = "defaultweapon";
        XAssetHeader header;
        header.data = &defaultWeapon;
        DB_AddAsset(ASSET_TYPE_WEAPON, header);
        EXPECT_EQ(0, BG_FindItemSlotForWeaponName("cannon", 0));
        // The count is unchanged, so the failed lookup has added no weapon to the table.
        EXPECT_EQ(5, BG_GetNumWeapons());
        Dvar_SetBool(useFastFile, wasOn);
    }
    // Variant 16 would give 1 + 128 * 16 = 2049, beyond the last item index of 2047. The highest
    // variant is 15, and a higher one gives 0 even for a known weapon.
    EXPECT_EQ(0, BG_FindItemSlotForWeaponName("rifle", 16));
    EXPECT_FALSE(BG_PlayerHasWeapon(1, &ps));
    Give(127);
    EXPECT_TRUE(BG_PlayerHasWeapon(127, &ps));
    // Weapon 128 would be bit 0 of a fifth word, so the lookup has to refuse the index.
    EXPECT_FALSE(BG_PlayerHasWeapon(128, &ps));
}

TEST(BgPlayerViewTest, TheGroundTiltTurnsTheViewAxis)
{
    PlayerState ps = {};
    // Index 1 is the yaw. At 90 degrees the player looks along +y, which puts his right side at
    // +x.
    ps.viewangles[1] = 90;
    Vec3 forward, right, up;
    BG_GetPlayerViewDirection(&ps, &forward, &right, &up);
    EXPECT_NEAR(1.0f, forward.y, 1e-5f);
    EXPECT_NEAR(1.0f, right.x, 1e-5f);
    EXPECT_NEAR(1.0f, up.z, 1e-5f);

    ps.viewangles[1] = 0;
    ps.groundTiltAngles[0] = 90;   // tilted a quarter turn forward
    // A positive pitch turns the view down, hence forward.z of -1 although the view angles are
    // zero. The caller may pass null for the axes it doesn't need.
    BG_GetPlayerViewDirection(&ps, &forward, nullptr, nullptr);
    EXPECT_NEAR(-1.0f, forward.z, 1e-5f);
}

class BgEyeTest : public ::testing::Test
{
protected:
    void SetUp() override { BG_RegisterDvars(); }
};

TEST_F(BgEyeTest, TheEyeIsTheViewHeightAboveTheOriginAndNeverBelowEight)
{
    PlayerState ps = {};
    ps.origin[2] = 100;
    ps.viewHeightCurrent = 60;
    ps.viewHeightTarget = 60;
    Vec3 eye;
    BG_GetPlayerEyePosition(&ps, 0, eye);
    EXPECT_FLOAT_EQ(160.0f, eye.z);

    // A view height of 2 is raised to 8, so the eye stands at 100 + 8.
    ps.viewHeightCurrent = 2;
    BG_GetPlayerEyePosition(&ps, 0, eye);
    EXPECT_FLOAT_EQ(108.0f, eye.z);

    // Leaning moves the eye sideways; in a vehicle it does not.
    ps.viewHeightCurrent = 60;
    // The yaw is zero, so sideways is the y axis. fabsf leaves open to which side a positive lean
    // goes.
    ps.leanf = 1.0f;
    BG_GetPlayerEyePosition(&ps, 0, eye);
    EXPECT_GT(fabsf(eye.y), 1.0f);
    // leanf is still 1 here, so the vehicle flag alone takes the sideways shift away.
    ps.eFlags = EF_VEHICLE_ACTIVE;
    BG_GetPlayerEyePosition(&ps, 0, eye);
    EXPECT_FLOAT_EQ(0.0f, eye.y);
}

TEST_F(BgEyeTest, OnALadderTheBobWaitsHalfASecondAfterAJump)
{
    PlayerState ps = {};
    ps.viewHeightCurrent = 60;
    ps.viewHeightTarget = 60;
    ps.pm_flags = PMF_LADDER;
    ps.bobCycle = 32;
    ps.velocity[2] = 200;
    ps.jumpTime = 1000;
    Vec3 eye;
    // 499 ms after the jump the eye is at the plain view height. At 500 ms the bob is back, and
    // the second check only asks that the height differs, not by how much.
    BG_GetPlayerEyePosition(&ps, 1499, eye);
    EXPECT_FLOAT_EQ(60.0f, eye.z);
    BG_GetPlayerEyePosition(&ps, 1500, eye);
    EXPECT_NE(60.0f, eye.z);
}

class BgWaterHeightTest : public pmtest::PmoveWorldTest
{
protected:
    void SetUp() override
    {
        pmtest::PmoveWorldTest::SetUp();
        R_ResetStandInWater();
    }
    void TearDown() override
    {
        R_ResetStandInWater();
        pmtest::PmoveWorldTest::TearDown();
    }
};

TEST_F(BgWaterHeightTest, TheTopOfAWaterBrushIsTheHeightUnlessSomethingSolidHidesIt)
{
    // Two pools have their surface at 64. The first, at positive x, is open; the second, at
    // negative x, has a roof from 100 to 110.
    mapwriter::WorldLayout layout = pmtest::EmptyLayout();
    layout.brushes.push_back(pmtest::Box(-1024, -1024, -16, 1024, 1024, 0));
    layout.brushes.push_back(pmtest::Box(0, 0, 0, 256, 256, 64, pmtest::MAT_WATER));
    layout.brushes.push_back(pmtest::Box(-256, 0, 0, -128, 256, 64, pmtest::MAT_WATER));
    layout.brushes.push_back(pmtest::Box(-256, 0, 100, -128, 256, 110));   // a roof over the second pool
    LoadLayout(layout);

    EXPECT_NEAR(64.0f, BG_GetWaterHeight({128, 128, 30}), 0.25f) << "under the surface";
    // A point 36 units above the surface still finds the water, and one 236 units above it
    // doesn't, so the search reaches down only a limited way.
    EXPECT_NEAR(64.0f, BG_GetWaterHeight({128, 128, 100}), 0.25f) << "above the surface";
    EXPECT_FLOAT_EQ(R_NO_WATER_HEIGHT, BG_GetWaterHeight({128, 128, 300})) << "too far above";
    EXPECT_FLOAT_EQ(R_NO_WATER_HEIGHT, BG_GetWaterHeight({512, 512, 30})) << "dry land";
    EXPECT_NEAR(64.0f, BG_GetWaterHeight({-200, 128, 30}), 0.25f) << "under the roof, in the water";
    EXPECT_FLOAT_EQ(R_NO_WATER_HEIGHT, BG_GetWaterHeight({-200, 128, 150})) << "on the roof";

    // The renderer's water counts when it is the higher one.
    R_GetStandInWater()->height = 80;
    // 80 is above the brush surface at 64 and wins; 40 is below it and loses. The renderer's
    // height is expected exactly, the brush's only to within a quarter unit.
    EXPECT_FLOAT_EQ(80.0f, BG_GetWaterHeight({128, 128, 30}));
    R_GetStandInWater()->height = 40;
    EXPECT_NEAR(64.0f, BG_GetWaterHeight({128, 128, 30}), 0.25f);
}
}   // namespace
