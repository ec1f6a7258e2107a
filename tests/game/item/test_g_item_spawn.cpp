// Map, script and give-command weapon items: their ammunition, the drop to
// the floor, the registration of weapons with their hint strings, and the two
// config strings that list the weapons.
#include "tests/game/item/g_item_fixture.h"

#include "game/g_init_seams.h"
#include "game/trigger/g_trigger.h"

using namespace gitemtest;

namespace
{
// The buffer has to hold the longest weapon name list as well, which a test below reads back as
// 8191 characters plus the terminator.
std::string Configstring(int index)
{
    char text[WEAPON_NAMES_CONFIGSTRING_SIZE + 16];
    SV_GetConfigstring(index, text, sizeof(text));
    return text;
}

// A count of 500 is cut to the weapon's maximum of 120. The test pins only the total and the
// clip's range of 0 to 30, not the split between clip and reserve, so it looks at ten spawns.
TEST_F(ItemTest, ACountAboveTheMaximumCarriesTheMaximum)
{
    Weapon(1, "rifle", 30, 120);
    for (int round = 0; round < 10; ++round)
    {
        GameEntity *item = G_Spawn();
        item->count = 500;
        Item_SpawnWeapon(1, item);
        const ItemAmmoSlot &slot = item->kind.item.slots[0];
        EXPECT_EQ(120, slot.clipAmmo + slot.reserveAmmo);
        EXPECT_GE(slot.clipAmmo, 0);
        EXPECT_LE(slot.clipAmmo, 30);
        EXPECT_EQ(1, slot.itemIndex);
        G_FreeEntity(item);
    }
    // Fewer rounds than a clip go to the clip alone.
    weapontest::testWeaponDefs[1].clipSize = 200;
    // With a clip of 200 the whole allowance of 120 can fit in the clip, so the clip size no
    // longer limits the split.
    GameEntity *item = G_Spawn();
    item->count = 500;
    Item_SpawnWeapon(1, item);
    const ItemAmmoSlot &slot = item->kind.item.slots[0];
    EXPECT_EQ(120, slot.clipAmmo + slot.reserveAmmo);
    // The sum alone would also accept 200 in the clip and -80 in reserve. This line rejects that
    // pair.
    EXPECT_TRUE(slot.reserveAmmo == 0 || slot.clipAmmo < 120);
}

// No spawn variables are valid here, unlike in MapItem, so the item gets its resting handler
// within the spawn call and no trace is made.
TEST_F(ItemTest, AScriptItemRestsAtOnceTurnedOnItsSide)
{
    Weapon(1, "rifle", 30, 120);
    GameEntity *item = G_Spawn();
    item->currentOrigin = {1, 2, 3};
    item->currentAngles = {0, 45, 0};
    Item_SpawnWeapon(1 + 128 * 2, item);
    EXPECT_EQ(ENTITY_HANDLER_ITEM, item->handler);
    EXPECT_EQ(ET_ITEM, item->s.eType);
    // The index 1 + 128 * 2 = 257 is kept whole in the entity state, not cut down to weapon 1.
    EXPECT_EQ(1 + 128 * 2, item->s.index);
    EXPECT_EQ(ITEM_NOBODY, item->s.clientNum);
    EXPECT_EQ(FL_PLACED_ITEM, item->flags & FL_PLACED_ITEM);
    EXPECT_EQ(ENTITYNUM_NONE, item->s.groundEntityNum);
    EXPECT_FLOAT_EQ(90.0f, item->currentAngles.z);
    EXPECT_EQ(TR_STATIONARY, item->s.lerp.pos.trType);
    EXPECT_TRUE(g_traces.empty());
}

class SettlingItemTest : public ItemTest
{
protected:
    // The spawn variables are valid only around the spawn call. That is what makes this a map
    // item, which waits in the settling handler instead of resting at once. The class name is set
    // because the startsolid message prints it.
    GameEntity *MapItem(int spawnflags = 0)
    {
        Weapon(1, "rifle", 30, 120);
        GameEntity *item = G_Spawn();
        item->currentOrigin = {1, 2, 3};
        item->currentAngles = {0, 90, 0};
        item->spawnflags = spawnflags;
        Scr_SetStringFromText("weapon_rifle", &item->classname);
        level.spawnVars.spawnVarsValid = 1;
        Item_SpawnWeapon(1, item);
        level.spawnVars.spawnVarsValid = 0;
        return item;
    }
    // Moves the clock to the item's own think time, 100 ms on, and runs that think. The drop's
    // traces happen in here, so a test must queue g_traceResults before calling it.
    void Settle(GameEntity *item)
    {
        EXPECT_EQ(ENTITY_HANDLER_ITEM_SETTLING, item->handler);
        EXPECT_EQ(level.time + 100, item->nextthink);
        level.time = item->nextthink;
        G_RunThink(item);
    }
};

TEST_F(SettlingItemTest, AMapItemDropsToTheFloorAndLiesOnIt)
{
    GameEntity *item = MapItem();
    g_traceResults = {Hit(0.25f, {0, 0, 1})};
    Settle(item);
    ASSERT_TRUE(item->inUse);
    EXPECT_EQ(ENTITY_HANDLER_ITEM, item->handler);
    ASSERT_EQ(1u, g_traces.size());
    EXPECT_FLOAT_EQ(3.0f - 4096.0f, g_traces[0].end.z);
    EXPECT_EQ(0x491, g_traces[0].mask);
    EXPECT_EQ(item->s.number, g_traces[0].pass);
    // The trace is 4096 units long and stops at a quarter of that, 1024 units down, so the item
    // comes to rest at 3 - 1024 = -1021.
    EXPECT_FLOAT_EQ(3.0f - 1024.0f, item->currentOrigin.z);
    EXPECT_EQ(ENTITYNUM_WORLD, item->s.groundEntityNum);
    EXPECT_EQ(FL_SUPPORTS_LINKTO, g_entities[ENTITYNUM_WORLD].flags & FL_SUPPORTS_LINKTO);
    // The yaw of 90 from the map survives the fit to the flat floor, and the roll of 90 lays the
    // item on its side.
    EXPECT_NEAR(90.0f, item->currentAngles.y, 1e-3f);
    EXPECT_NEAR(90.0f, item->currentAngles.z, 1e-3f);
    EXPECT_EQ(TR_STATIONARY, item->s.lerp.pos.trType);
}

TEST_F(SettlingItemTest, StartingInSolidTriesLowerThenFreesTheItem)
{
    GameEntity *item = MapItem();
    // The first trace starts in solid. The second starts 15 units lower, at 3 - 15 = -12, and hits
    // entity 7, which becomes the ground.
    g_traceResults = {Hit(0.0f, {0, 0, 1}, ENTITYNUM_WORLD, true), Hit(0.5f, {0, 0, 1}, 7)};
    Settle(item);
    ASSERT_TRUE(item->inUse);
    ASSERT_EQ(2u, g_traces.size());
    EXPECT_FLOAT_EQ(3.0f - 15.0f, g_traces[1].start.z);
    EXPECT_EQ(7, item->s.groundEntityNum);

    item = MapItem();
    g_traces.clear();
    g_traceResults = {Hit(0.0f, {0, 0, 1}, ENTITYNUM_WORLD, true), Hit(0.0f, {0, 0, 1}, ENTITYNUM_WORLD, true)};
    Settle(item);
    // Two solid starts are the end of it: the entity is freed and the console names the class and
    // the place.
    EXPECT_FALSE(item->inUse);
    EXPECT_NE(std::string::npos,
              testconsole::g_console.find("FinishSpawningItem: weapon_rifle startsolid at (1 2 3)\n"))
        << testconsole::g_console;
}

// The item still goes through the settling think, but that think makes no trace and leaves the
// roll at 0 instead of 90.
TEST_F(SettlingItemTest, ASuspendedItemStaysWhereTheMapPutIt)
{
    GameEntity *item = MapItem(SPAWNFLAG_ITEM_SUSPENDED);
    Settle(item);
    EXPECT_TRUE(g_traces.empty());
    EXPECT_EQ(ENTITY_HANDLER_ITEM, item->handler);
    EXPECT_FLOAT_EQ(3.0f, item->currentOrigin.z);
    EXPECT_FLOAT_EQ(0.0f, item->currentAngles.z);
}

TEST_F(ItemTest, TheWeaponConfigStringsListNamesAndRegisteredWeapons)
{
    Weapon(1, "rifle", 30, 120);
    Weapon(2, "pistol", 8, 40);
    Weapon(5, "frag", 1, 4);
    bg_weaponTable.count = 5;
    G_ResetRegisteredWeapons();
    for (int weapon : {1, 2, 5})
        G_RegisterWeaponAssets(weapon);
    G_SetWeaponNamesConfigString();
    G_SetRegisteredWeaponsConfigString();
    // Weapons 3 and 4 are not defined and show as "none", which keeps each name at its weapon's
    // position.
    EXPECT_EQ("rifle pistol none none frag", Configstring(CS_WEAPON_NAMES));
    // Each hex digit covers four weapons, the lowest bit first. Weapons 1 and 2 give 2 + 4, and
    // bit 0 is set as well, making 7; weapon 5 is bit 1 of the second digit, making 2.
    EXPECT_EQ("72000000000000000000000000000000", Configstring(CS_REGISTERED_WEAPONS));
    // Written again only after another registration.
    G_ResetRegisteredWeapons();
    G_SetRegisteredWeaponsConfigString();
    EXPECT_EQ("72000000000000000000000000000000", Configstring(CS_REGISTERED_WEAPONS));
    G_RegisterWeaponAssets(127);
    G_SetRegisteredWeaponsConfigString();
    // Weapon 127 is bit 3 of the last digit, 8. The leading 1 is bit 0, set although only weapon
    // 127 was registered.
    EXPECT_EQ("10000000000000000000000000000008", Configstring(CS_REGISTERED_WEAPONS));
}

TEST_F(ItemTest, AWeaponNameListThatCannotFitEndsTheLevel)
{
    // 127 names of 64 characters and their blanks: 8255 characters.
    static std::string names[MAX_WEAPONS];
    for (int i = 1; i < MAX_WEAPONS; ++i)
    {
        names[i] = std::string(63, 'w') + (char)('0' + i % 10);
        // The definition holds a bare pointer into the string, so the strings are static and the
        // pointer is taken anew after each change of a name.
        weapontest::testWeaponDefs[i].internalName = names[i].c_str();
    }
    // Editing a definition registers nothing, so the change is marked by hand before each call.
    G_MarkRegisteredWeaponsChanged();
    testerrors::Raised raised = testerrors::RaiseOf([] { G_SetWeaponNamesConfigString(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15I_strncat: already overflowed", raised.message);

    // 8191 characters fit with the terminator.
    const int rest = 8191 - (126 * 64 + 126);
    names[MAX_WEAPONS - 1] = std::string((size_t)rest, 'x');
    weapontest::testWeaponDefs[MAX_WEAPONS - 1].internalName = names[MAX_WEAPONS - 1].c_str();
    G_MarkRegisteredWeaponsChanged();
    raised = testerrors::RaiseOf([] { G_SetWeaponNamesConfigString(); });
    EXPECT_EQ(-1, raised.code) << raised.message;
    EXPECT_EQ(8191u, Configstring(CS_WEAPON_NAMES).size());
    // One character more makes 8192 and leaves no room for the terminator.
    names[MAX_WEAPONS - 1] += 'x';
    weapontest::testWeaponDefs[MAX_WEAPONS - 1].internalName = names[MAX_WEAPONS - 1].c_str();
    G_MarkRegisteredWeaponsChanged();
    raised = testerrors::RaiseOf([] { G_SetWeaponNamesConfigString(); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15I_strncat: already overflowed", raised.message);
}

TEST_F(ItemTest, WeaponHintStringsShareTheFortyEightSlots)
{
    for (int i = 0; i < CS_HINT_STRINGS + 48; ++i)
        if (i >= CS_HINT_STRINGS)
            SV_SetConfigstring(i, "");
    static std::string hints[50];
    for (int i = 1; i <= 48; ++i)
    {
        hints[i] = "HINT_" + std::to_string(i);
        WeaponDef &def = Weapon(i, "w", 1, 1);
        def.useHintString = hints[i].c_str();
        def.dropHintString = hints[1].c_str();   // one text, one slot
        G_RegisterWeaponAssets(i);
        // Weapon i brings one new text and takes slot i - 1, while the shared drop text keeps
        // finding slot 0.
        EXPECT_EQ(i - 1, def.useHintStringIndex);
        EXPECT_EQ(0, def.dropHintStringIndex);
    }
    EXPECT_EQ("HINT_48", Configstring(CS_HINT_STRINGS + 47));
    hints[49] = "HINT_49";
    Weapon(49, "w", 1, 1).useHintString = hints[49].c_str();
    testerrors::Raised raised = testerrors::RaiseOf([] { G_RegisterWeaponAssets(49); });
    EXPECT_EQ(ERR_DROP, raised.code);
    EXPECT_EQ("\x15Too many different hintstring values on weapons. Max allowed is 48 different strings",
              raised.message);
    // The refused text was not stored, so looking it up gives -1. Indexes count from 0, which puts
    // HINT_6 in slot 5.
    EXPECT_EQ(-1, G_GetHintStringIndex("HINT_49"));
    EXPECT_EQ(5, G_GetHintStringIndex("HINT_6"));
}

// A weapon file's hint may be longer than any name: the same text still
// finds its own slot, and one that differs only past the first thousand
// characters takes another.
TEST_F(ItemTest, ALongHintStringIsFoundByItsWholeText)
{
    for (int i = CS_HINT_STRINGS; i < CS_HINT_STRINGS + 48; ++i)
        SV_SetConfigstring(i, "");
    static std::string hints[3];
    hints[1] = std::string(1500, 'h');
    hints[2] = hints[1] + "x";
    for (int i = 1; i <= 2; ++i)
    {
        WeaponDef &def = Weapon(i, "w", 1, 1);
        def.useHintString = hints[1].c_str();
        def.dropHintString = hints[i].c_str();
        G_RegisterWeaponAssets(i);
        EXPECT_EQ(0, def.useHintStringIndex) << i;
        EXPECT_EQ(i - 1, def.dropHintStringIndex) << i;
    }
    EXPECT_EQ(0, G_GetHintStringIndex(hints[1].c_str()));
    EXPECT_EQ(1, G_GetHintStringIndex(hints[2].c_str()));
    EXPECT_TRUE(hints[2] == Configstring(CS_HINT_STRINGS + 1));
    // Four registrations used two texts, so the third slot stays empty.
    EXPECT_TRUE(Configstring(CS_HINT_STRINGS + 2).empty());
}

TEST_F(ItemTest, TheGiveCommandHandsTheWeaponOverAsAnItem)
{
    Dvar_SetBoolByName("sv_cheats", true);
    Weapon(1, "rifle", 30, 120);
    Grenade(2, "flash", OFFHAND_CLASS_FLASH_GRENADE, 2);
    bg_weaponTable.count = 2;
    // Equal minimum and maximum fix the ammunition at 40, so the sum of reserve and clip can be
    // checked exactly.
    weapontest::testWeaponDefs[1].dropAmmoMin = 40;
    weapontest::testWeaponDefs[1].dropAmmoMax = 40;
    SV_ExecuteClientCommand(0, "give rifle");
    EXPECT_TRUE(Owns(1));
    EXPECT_EQ(40, Reserve(1) + Clip(1));
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(0, level.initializing);

    // Held already: refused, and the item goes anyway.
    SV_ExecuteClientCommand(0, "give rifle");
    EXPECT_TRUE(Items().empty());

    ps->offhandSecondary = 0;
    weapontest::testWeaponDefs[2].dropAmmoMax = 2;
    SV_ExecuteClientCommand(0, "give flash");
    EXPECT_EQ(1, ps->offhandSecondary);
    EXPECT_TRUE(Owns(2));
    EXPECT_TRUE(Items().empty());
    Dvar_SetBoolByName("sv_cheats", false);
}
}   // namespace
