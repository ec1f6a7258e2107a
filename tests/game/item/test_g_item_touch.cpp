// A player walking over a weapon item takes its ammunition through the touch
// pass, by the item rows of the handler table.
#include "tests/game/trigger/g_touch_world_fixture.h"

#include "game/item/g_items.h"
#include "tests/support/weapon_table.h"

using namespace gtouchtest;

namespace
{
class ItemTouchTest : public TouchWorldTest
{
};

TEST_F(ItemTouchTest, TheTouchPassTakesTheAmmunitionOfEachItemRow)
{
    weapontest::ResetTestWeaponTable();
    WeaponDef &gun = weapontest::testWeaponDefs[1];
    gun.internalName = "gun";
    gun.ammoIndex = 1;
    gun.clipIndex = 1;
    gun.clipSize = 30;
    gun.maxAmmo = 120;
    PlayerState &ps = player->client->ps;
    player->health = 100;
    ps.weapons[0] |= 1u << 1;
    for (int handler : {ENTITY_HANDLER_DROPPED_WEAPON, ENTITY_HANDLER_ITEM_SETTLING, ENTITY_HANDLER_ITEM})
    {
        SCOPED_TRACE(handler);
        ps.ammo[1] = 0;
        GameEntity *item = Thing(handler + 16, handler, ITEM_CONTENTS, At(0, 0, 100));
        item->s.eType = ET_ITEM;
        item->s.index = 1;
        item->kind.item.slots[0] = {20, 0, 1};
        Place(player, At(0, 0, 90));
        G_TouchTriggers(player);
        EXPECT_EQ(20, ps.ammo[1]);
        EXPECT_FALSE(item->inUse);
    }
}
}   // namespace
