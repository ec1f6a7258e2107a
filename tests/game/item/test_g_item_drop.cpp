// Dropped weapons: what a player's drop takes along and leaves him, the
// launch, actors' random ammunition, and the 32 dropped-weapon slots.
#include "tests/game/item/g_item_fixture.h"

#include <limits.h>
#include <math.h>

#include "game/scr/g_scr_core.h"
#include "tests/support/test_sv_ring.h"

using namespace gitemtest;

namespace
{
// Drops weapons through Drop_Weapon and Item_Launch and checks both sides: the entity that appears
// and what the dropper has left. Definitions and counts come from the fixture's helpers, and
// weapons sharing an ammoIndex decide how much of the reserve leaves with the item. Tests that
// check the launch speed set the drop dvars first, and one replays the random generator to predict
// it. DroppedSlotsTest fills the 32 slots, so that a further launch has to free an item or fail.
TEST_F(ItemTest, APlayersDropTakesTheClipAndTheReserveHisOtherWeaponsCannotHold)
{
    Weapon(1, "rifle", 10, 60);
    Weapon(2, "pistol", 8, 40, 1);
    Own(1);
    Own(2);
    Clip(1) = 6;
    // The pistol shares this reserve and may hold 40, so 55 - 40 = 15 rounds leave with the rifle
    // and 40 stay.
    Reserve(1) = 55;
    // With the forward speed and the random parts at 0, the launch speed upwards is exactly the
    // base of 10.
    Dvar_SetFloatByName("g_dropForwardSpeed", 0.0f);
    Dvar_SetFloatByName("g_dropHorzSpeedRand", 0.0f);
    Dvar_SetFloatByName("g_dropUpSpeedRand", 0.0f);
    Dvar_SetFloatByName("g_dropUpSpeedBase", 10.0f);
    GameEntity *item = Drop_Weapon(player, 1, 3, 0, 0.0f, 0.0f);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(ET_ITEM, item->s.eType);
    // The entity's index packs the variant above the weapon number, 1 + 384 = 385, while the
    // ammunition slot below keeps the plain weapon number 1.
    EXPECT_EQ(1 + 128 * 3, item->s.index);
    EXPECT_EQ(ENTITY_HANDLER_DROPPED_WEAPON, item->handler);
    EXPECT_EQ(FL_DROPPED_ITEM, item->flags);
    EXPECT_EQ(ITEM_CONTENTS, item->contents);
    EXPECT_STREQ("weapon_rifle", Scr_StringFromId(item->classname, SCRIPTINSTANCE_SERVER));
    EXPECT_EQ((ItemAmmoSlot{15, 6, 1}.reserveAmmo), item->kind.item.slots[0].reserveAmmo);
    EXPECT_EQ(6, item->kind.item.slots[0].clipAmmo);
    EXPECT_EQ(1, item->kind.item.slots[0].itemIndex);
    EXPECT_FALSE(Owns(1));
    EXPECT_EQ(40, Reserve(1));
    EXPECT_EQ(0, Clip(1));
    EXPECT_EQ(TR_GRAVITY, item->s.lerp.pos.trType);
    EXPECT_FLOAT_EQ(10.0f, item->s.lerp.pos.trDelta[2]);
    // The item starts half the height of the player's box above his origin.
    EXPECT_FLOAT_EQ(player->currentOrigin.z + (player->maxs.z - player->mins.z) * 0.5f, item->currentOrigin.z);
}

// A null result does not mean that nothing changed. The rifle's clip is empty and its 50 rounds
// fit under the pistol's 60, so there is nothing to put in an item, yet the player still loses the
// rifle.
TEST_F(ItemTest, NothingToDropTakesTheWeaponAway)
{
    Weapon(1, "rifle", 10, 60);
    Weapon(2, "pistol", 8, 60, 1);
    Grenade(3, "frag", OFFHAND_CLASS_FRAG_GRENADE, 4);
    Own(1);
    Own(2);
    Reserve(1) = 50;   // all of it fits the pistol
    EXPECT_EQ(nullptr, Drop_Weapon(player, 1, 0, 0, 0.0f, 0.0f));
    EXPECT_FALSE(Owns(1));
    EXPECT_EQ(50, Reserve(1));
    EXPECT_EQ(nullptr, Drop_Weapon(player, 1, 0, 0, 0.0f, 0.0f)) << "not held";
    Own(3);
    EXPECT_EQ(nullptr, Drop_Weapon(player, 3, 0, 0, 0.0f, 0.0f)) << "an empty clip-only weapon";
    EXPECT_FALSE(Owns(3));
    EXPECT_TRUE(Items().empty());
}

// The two definitions point at each other through altWeaponIndex, which is how a drop of weapon 2
// becomes a drop of weapon 1. The item then carries the base weapon's rounds in slot 0 and the
// alternate's in slot 1.
TEST_F(ItemTest, AnAlternateModeDropsItsBaseWeaponOrNothing)
{
    Weapon(1, "rifle", 10, 60).altWeaponIndex = 2;
    WeaponDef &gl = Weapon(2, "gl", 1, 3);
    gl.inventoryType = WEAPINVENTORY_ALTMODE;
    gl.altWeaponIndex = 1;
    Own(1);
    Own(2);
    Clip(1) = 4;
    Clip(2) = 1;
    GameEntity *item = Drop_Weapon(player, 2, 0, 0, 0.0f, 0.0f);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(1, item->s.index);
    EXPECT_EQ(4, item->kind.item.slots[0].clipAmmo);
    EXPECT_EQ(2, item->kind.item.slots[1].itemIndex) << "the alternate's ammunition goes along";
    EXPECT_EQ(1, item->kind.item.slots[1].clipAmmo);

    gl.altWeaponIndex = 0;
    // Owned again, so that the refusal comes from the missing link and not from a weapon the
    // player does not hold.
    Own(2);
    EXPECT_EQ(nullptr, Drop_Weapon(player, 2, 0, 0, 0.0f, 0.0f));
    EXPECT_NE(
        std::string::npos,
        testconsole::g_console.find(
            "Drop_Weapon(): Trying to drop alt-type weapon, \"gl\", but it has no corresponding altWeapon set.\n"))
        << testconsole::g_console;
}

TEST_F(ItemTest, AnActorsDropCarriesRandomAmmunitionWithinItsRange)
{
    WeaponDef &rifle = Weapon(1, "rifle", 10, 60);
    rifle.dropAmmoMin = 12;
    rifle.dropAmmoMax = 30;
    // An entity that is no player has no counted rounds to hand over, so the total is drawn
    // between dropAmmoMin and dropAmmoMax.
    GameEntity *actor = G_Spawn();
    actor->currentOrigin = {0, 0, 0};
    for (int i = 0; i < 20; ++i)
    {
        GameEntity *item = Drop_Weapon(actor, 1, 0, 0, 0.0f, 0.0f);
        ASSERT_NE(nullptr, item);
        const ItemAmmoSlot &slot = item->kind.item.slots[0];
        EXPECT_GE(slot.clipAmmo + slot.reserveAmmo, 12);
        EXPECT_LE(slot.clipAmmo + slot.reserveAmmo, 30);
        // The clip is filled no further than clipSize; the rest of the total goes to the reserve.
        EXPECT_LE(slot.clipAmmo, 10);
        EXPECT_EQ(ITEM_NOBODY, item->s.clientNum) << "only players are remembered as droppers";
        G_FreeEntity(item);
    }
    // Swapped limits, and a clip of one.
    rifle.dropAmmoMin = 5;
    // Limits of 5 and 2 work as 2 to 5. One round goes into the clip, so a total of 2 leaves 1 for
    // the reserve and a total of 5 leaves 4.
    rifle.dropAmmoMax = 2;
    rifle.clipSize = 1;
    GameEntity *item = Drop_Weapon(actor, 1, 0, 0, 0.0f, 0.0f);
    ASSERT_NE(nullptr, item);
    const ItemAmmoSlot &slot = item->kind.item.slots[0];
    EXPECT_EQ(1, slot.clipAmmo);
    EXPECT_GE(slot.reserveAmmo, 1);
    EXPECT_LE(slot.reserveAmmo, 4);
}

// A weapon file may give limits that span the whole int range: the number of
// totals to draw from is then 2^32, which must not wrap to a divisor of 0.
TEST_F(ItemTest, ADropRangeAsWideAsTheIntRangeStillDrawsATotal)
{
    WeaponDef &rifle = Weapon(1, "rifle", 10, 60);
    GameEntity *actor = G_Spawn();
    actor->currentOrigin = {0, 0, 0};
    const struct
    {
        int low, high;
    } kRanges[] = {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {0, INT_MAX}, {-1, INT_MAX}};
    // The first two pairs span the whole range in both orders. The others hold 2^31 and 2^31 + 1
    // totals, which a signed int cannot count either.
    for (const auto &range : kRanges)
    {
        rifle.dropAmmoMin = range.low;
        rifle.dropAmmoMax = range.high;
        GameEntity *item = Drop_Weapon(actor, 1, 0, 0, 0.0f, 0.0f);
        ASSERT_NE(nullptr, item) << range.low << " " << range.high;
        const ItemAmmoSlot &slot = item->kind.item.slots[0];
        // From INT_MIN even the largest draw leaves the total negative, and that has to come out
        // as no rounds, not as a negative count.
        EXPECT_GE(slot.clipAmmo, 0) << range.low << " " << range.high;
        EXPECT_LE(slot.clipAmmo, 10) << range.low << " " << range.high;
        EXPECT_GE(slot.reserveAmmo, 0) << range.low << " " << range.high;
        EXPECT_LT(slot.clipAmmo + slot.reserveAmmo, 32768) << "a total is the low end plus a draw";
        G_FreeEntity(item);
    }
}

TEST_F(ItemTest, TheLaunchDrawsTheUpSpeedFirstThenTheTwoSideways)
{
    Weapon(1, "rifle", 10, 60);
    GameEntity *actor = G_Spawn();
    actor->currentOrigin = {0, 0, 0};
    actor->currentAngles = {0, 90, 0};
    Dvar_SetFloatByName("g_dropForwardSpeed", 100.0f);
    Dvar_SetFloatByName("g_dropHorzSpeedRand", 50.0f);
    Dvar_SetFloatByName("g_dropUpSpeedBase", 10.0f);
    Dvar_SetFloatByName("g_dropUpSpeedRand", 5.0f);
    // Seeded last before the drop, so that the drop's own draws are the first three after the
    // seed.
    G_SetRandomSeed(12345u);
    uint32_t seed = 12345u;
    float draws[3];
    for (float &draw : draws)
    {
        // Repeats the game's generator in unsigned arithmetic, which wraps at 2^32. The 15 bits
        // taken, 0 to 32767, become -1 to just under 1: 24576 / 16384 - 1 = 0.5.
        seed = seed * 214013u + 2531011u;
        draw = (float)((seed >> 17) & 0x7fff) / 16384.0f - 1.0f;
    }
    GameEntity *item = Drop_Weapon(actor, 1, 0, 0, 0.0f, 0.0f);
    ASSERT_NE(nullptr, item);
    const float *v = item->s.lerp.pos.trDelta;
    EXPECT_NEAR(10.0f + draws[0] * 5.0f, v[2], 1e-3f);
    // A yaw of 90 points forward along y, so x gets practically only its random part, at most 50
    // either way, and y gets the full 100.
    EXPECT_NEAR(cosf(90.0f * COM_DEG2RAD) * 100.0f + draws[1] * 50.0f, v[0], 1e-3f);
    EXPECT_NEAR(100.0f + draws[2] * 50.0f, v[1], 1e-3f);
    EXPECT_NEAR(90.0f, item->currentAngles.y, 1e-3f);
}

// slots keeps the items in launch order, so slots[i] is also the item behind
// level.entityHandles[i], which the tests below rely on.
class DroppedSlotsTest : public ItemTest
{
protected:
    // 32 dropped weapons, the n-th at x = 10 n from player 0.
    void FillSlots()
    {
        Weapon(1, "rifle", 10, 60);
        // The distance that decides which item goes is taken from the player; with him at the
        // origin a higher index is always farther away.
        player->currentOrigin = {0, 0, 0};
        for (int i = 0; i < MAX_DROPPED_WEAPONS; ++i)
        {
            GameEntity *item = Item_Launch(1, {10.0f * (float)i, 0, 0}, {0, 0, 0}, {0, 0, 0}, ENTITYNUM_NONE);
            // A failed ASSERT returns from this helper only; the calling test would go on.
            ASSERT_NE(nullptr, item);
            slots[i] = item;
        }
    }
    GameEntity *slots[MAX_DROPPED_WEAPONS] = {};
};

TEST_F(DroppedSlotsTest, The33rdDropFreesTheFarthestThatMayGo)
{
    FillSlots();
    slots[31]->flags |= FL_ITEM_BEING_TAKEN;   // farthest, but being picked up
    // The freed entity may be handed straight to the new item and be in use again, so the use
    // count has to show that it changed hands.
    const int freedUseCount = slots[30]->s.lerp.useCount;
    GameEntity *item = Item_Launch(1, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}, ENTITYNUM_NONE);
    ASSERT_NE(nullptr, item);
    EXPECT_TRUE(slots[31]->inUse);
    EXPECT_TRUE(!slots[30]->inUse || slots[30]->s.lerp.useCount != freedUseCount) << "the next farthest went";
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(slots[i]->inUse) << i;
    // The new item takes over the handle of the one that was freed, and the total stays at 31 + 1
    // = 32.
    EXPECT_EQ(item, EntHandle_GetEnt(&level.entityHandles[30]));
    EXPECT_EQ(MAX_DROPPED_WEAPONS + 0u, Items().size());
}

TEST_F(DroppedSlotsTest, WithNothingThatMayGoTheDropIsNotMade)
{
    FillSlots();
    // The setting belongs to the definition, so one write protects all 32 rifles at once.
    weapontest::testWeaponDefs[1].avoidDropCleanup = 1;
    Weapon(2, "pistol", 8, 40);
    Own(2);
    Clip(2) = 8;
    EXPECT_EQ(nullptr, Drop_Weapon(player, 2, 0, 0, 0.0f, 0.0f));
    EXPECT_NE(std::string::npos, testconsole::g_console.find("Could not find a suitable weapon entity to free out of "
                                                             "32 possible.  Using index zero.\n"));
    for (GameEntity *slot : slots)
        EXPECT_TRUE(slot->inUse);
    // The message speaks of index zero, but the item there stays and keeps its handle.
    EXPECT_EQ(slots[0], EntHandle_GetEnt(&level.entityHandles[0]));
    // The player keeps the weapon that could not be dropped.
    EXPECT_TRUE(Owns(2));
    EXPECT_EQ(8, Clip(2));

    // Nor is a third primary swapped in for it.
    Weapon(3, "smg", 30, 100);
    Own(3);
    // Two primaries are held and the pistol is in hand, so taking the rifle means dropping the
    // pistol first. That drop finds no slot, and the whole swap has to be called off with both
    // weapons still held.
    ps->weapon = 2;
    ps->weaponmodels[2] = 0;
    weapontest::testWeaponDefs[1].avoidDropCleanup = 1;
    slots[0]->kind.item.slots[0] = {10, 5, 1};
    testsvring::Clear();
    slots[0]->active = 1;
    Item_TryPickup(slots[0], player, 0);
    EXPECT_TRUE(slots[0]->inUse);
    EXPECT_FALSE(Owns(1));
    EXPECT_TRUE(Owns(2));
    EXPECT_TRUE(Owns(3));
    EXPECT_EQ(std::vector<std::string>{"f \"GAME_CANT_GET_PRIMARY_WEAP_MESSAGE\""}, Sent());

    // Every candidate being picked up is the same.
    weapontest::testWeaponDefs[1].avoidDropCleanup = 0;
    // The definition permits removal again, so now the flag on each item is what blocks it.
    for (GameEntity *slot : slots)
        slot->flags |= FL_ITEM_BEING_TAKEN;
    EXPECT_EQ(nullptr, Item_Launch(1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, ENTITYNUM_NONE));
    EXPECT_TRUE(slots[0]->inUse);
}

TEST_F(ItemTest, ALandedItemLiesOnTheGround)
{
    Weapon(1, "rifle", 10, 60);
    GameEntity *item = Item(1, 1, 1);
    item->currentAngles = {0, 90, 0};
    Item_OrientToGround({0, 0, 1}, item);
    // An angle may come back as 360 rather than 0; normalizing makes both compare as 0.
    EXPECT_NEAR(0.0f, AngleNormalize180(item->currentAngles.x), 1e-3f);
    EXPECT_NEAR(90.0f, item->currentAngles.y, 1e-3f);
    EXPECT_NEAR(90.0f, item->currentAngles.z, 1e-3f) << "a weapon lies on its side";
    EXPECT_EQ(TR_STATIONARY, item->s.lerp.apos.trType);
    // Something that is not an item is not turned on its side.
    item->s.index = 0;
    // Reset because the first call left a roll of 90, which would hide whether the second one
    // added it.
    item->currentAngles = {0, 0, 0};
    Item_OrientToGround({0, 0, 1}, item);
    EXPECT_NEAR(0.0f, AngleNormalize180(item->currentAngles.z), 1e-3f);
}
}   // namespace
