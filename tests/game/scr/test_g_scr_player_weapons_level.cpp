// The weapon methods in a level's main script while the level starts: an
// unknown weapon is loaded from its file by giveweapon, never by hasweapon.
#include "tests/game/client/g_client_fixture.h"

#include "game/item/g_items.h"
#include "gameshared/weapon/bg_weapons.h"

namespace
{
using gclienttest::ClientTest;

class LevelWeaponsTest : public ClientTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        BG_ClearWeaponDefs();
        bg_weaponTable.count = 0;
        levelFiles.Write({
            {"weapons/sp/loadme", "WEAPONFILE\\clipSize\\7\\maxAmmo\\20\\startAmmo\\12\\ammoName\\loadme"},
            {"maps/testmap.gsc", "main()\n{\n"
                                 "\tthread asks();\n"
                                 "\tp = getplayers()[0];\n"
                                 "\tp giveweapon(\"loadme\");\n"
                                 "\tsetdvar(\"given\", p hasweapon(\"loadme\"));\n"
                                 "}\n"
                                 "asks()\n{\n"
                                 "\tsetdvar(\"asked\", getplayers()[0] hasweapon(\"unloaded\"));\n"
                                 "}\n"},
        });
    }
};

TEST_F(LevelWeaponsTest, GiveWeaponLoadsAnUnknownWeaponWhileTheLevelStarts)
{
    // Dvars a script may set.
    Dvar_RegisterString("given", "", DVAR_EXTERNAL, "test");
    Dvar_RegisterString("asked", "", DVAR_EXTERNAL, "test");
    G_LevelScriptsStart();
    // Asking ended its thread at the error and loaded nothing.
    EXPECT_STREQ("", Dvar_GetString("asked"));
    EXPECT_EQ(0, BG_FindWeaponIndexForName("unloaded"));
    const int weapon = BG_FindWeaponIndexForName("loadme");
    ASSERT_NE(0, weapon);
    EXPECT_STREQ("1", Dvar_GetString("given"));
    EXPECT_TRUE((client->ps.weapons[weapon >> 5] >> (weapon & 31)) & 1u);
    EXPECT_TRUE(G_IsWeaponItemRegistered(weapon));
    EXPECT_EQ(12, client->ps.ammo[BG_GetWeaponDef(weapon)->ammoIndex] +
                      client->ps.ammoclip[BG_GetWeaponDef(weapon)->clipIndex]);
}

class PrecacheTest : public ClientTest
{
protected:
    void BeforeInit() override
    {
        ClientTest::BeforeInit();
        BG_ClearWeaponDefs();
        bg_weaponTable.count = 0;
        levelFiles.Write({
            {"weapons/sp/early", "WEAPONFILE\\clipSize\\3"},
            {"weapons/sp/late", "WEAPONFILE\\clipSize\\4"},
            {"maps/testmap.gsc", "main()\n{\n"
                                 "\tprecacheitem(\"early\");\n"
                                 "\tthread unknown();\n"
                                 "\twait 0.05;\n"
                                 "\tprecacheitem(\"late\");\n"
                                 "}\n"
                                 "unknown()\n{\n"
                                 "\tprecacheitem(\"none\");\n"
                                 "}\n"},
        });
    }
};

// Before the first wait a weapon is loaded and registered; "none" is no
// item and loads nothing; after a wait nothing is looked up.
TEST_F(PrecacheTest, ItemsArePrecachedOnlyBeforeTheFirstWait)
{
    G_LevelScriptsStart();
    const int early = BG_FindWeaponIndexForName("early");
    ASSERT_NE(0, early);
    EXPECT_EQ(3, BG_GetWeaponDef(early)->clipSize);
    EXPECT_TRUE(G_IsWeaponItemRegistered(early));
    EXPECT_EQ(early, BG_GetNumWeapons()) << "the refused \"none\" registered nothing";
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    EXPECT_EQ(0, BG_FindWeaponIndexForName("late"));
    EXPECT_EQ(early, BG_GetNumWeapons());
}
}   // namespace
